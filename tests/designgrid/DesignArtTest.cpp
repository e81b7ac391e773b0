// What the designer's buttons and lists show, read back as pixels: every
// command and format button carries a picture, each preset colour button
// shows its colour, and the owner-drawn lists of the cell-format dialog draw
// swatches, pen and brush pictures and the scalable-font mark.
#include <gtest/gtest.h>

#include <memory>

#include "controls/VeltFlatCombo.h"
#include "designgrid/FileDesigner.h"
#include "designer/EntityStyleForm.h"
#include "grid/GridFixture.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace design_art {

using plat::HeadlessHost;

// Pixels of a control's rectangle (in its parent) that differ from Face.
int Marked(plat::TControl* C, long long Face) {
  auto* Parent = static_cast<plat::TWinControl*>(C->GetParent());
  HeadlessHost::RunUntilIdle();
  int N = 0;
  for (int Y = C->GetTop() + 1; Y < C->GetTop() + C->GetHeight() - 1; ++Y)
    for (int X = C->GetLeft() + 1; X < C->GetLeft() + C->GetWidth() - 1; ++X)
      if (HeadlessHost::PixelAt(Parent, X, Y) != Face) ++N;
  return N;
}

class DesignArtTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    DesignGridInitialize();
  }
  void TearDown() override {
    DesignGridFinalize();
    GridFixture::TearDown();
  }
};

TEST_F(DesignArtTest, EveryCommandAndFormatButtonShowsAPicture) {
  std::unique_ptr<TfrmDesign> D(ShowFileDesigner(5, 5));
  const long long Face = plat::ColorToRGB(plat::clBtnFace);
  plat::TToolButton* Commands[] = {
      D->btnFileNew,  D->btnOpen,      D->btnSave,   D->btnExport,    D->btnImport,      D->btnPrint,
      D->btnPageLine, D->btnShowPro,   D->btnInsertRow, D->btnAppendRow, D->btnDelRow,  D->btnInsertCol,
      D->btnAppendCol, D->btnDelCol,   D->btnMerge,  D->btnAllFrame,  D->btnFrame,       D->btnNoFrame,
      D->btnCopy,     D->btnPaste,     D->btnCellStyle, D->btnColumnStyle,
  };
  for (int K = 0; K < 22; ++K) EXPECT_GT(Marked(Commands[K], Face), 20) << "command button " << K;
  plat::TSpeedButton* Formats[] = {D->btnBold,        D->btnItalic, D->btnUnderLine,
                                   D->btnLeftJustify, D->btnCenter, D->btnRightJustify};
  // The left-justify button is down: its face is the highlight colour.
  for (int K = 0; K < 6; ++K) {
    const long long Back = K == 3 ? plat::ColorToRGB(plat::clBtnHighlight) : Face;
    EXPECT_GT(Marked(Formats[K], Back), 8) << "format button " << K;
  }
}

// The font size box offers the seventeen sizes, the smallest 6.
TEST_F(DesignArtTest, TheFontSizeBoxOffersSeventeenSizes) {
  std::unique_ptr<TfrmDesign> D(ShowFileDesigner(5, 5));
  plat::TStrings* Items = D->cbbFontSize->GetItems();
  const char16_t* Sizes[] = {u"6",  u"8",  u"9",  u"10", u"11", u"12", u"14", u"16", u"18",
                             u"20", u"22", u"24", u"26", u"28", u"36", u"48", u"72"};
  ASSERT_EQ(Items->GetCount(), 17);
  for (int K = 0; K < 17; ++K) EXPECT_EQ(Items->Get(K), plat::UnicodeString(Sizes[K]));
}

class EntityStyleArtTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(4, 4);
    Show();
  }
  // Runs Check inside the dialog's modal loop on page Page, then cancels.
  void WithDialog(const std::function<plat::TTabSheet*(TfrmEntityStyle&)>& Page,
                  const std::function<void(TfrmEntityStyle&)>& Check) {
    TfrmEntityStyle D(nullptr);
    D.SetCell(1, 1, Grid);
    plat::TScriptedSession S;
    S.Do([&] {
      D.PageControl1->SetActivePage(Page(D));
      HeadlessHost::RunUntilIdle();
      Check(D);
      HeadlessHost::Click(D.btnCancel, 5, 5);
    });
    D.ShowModal();
  }
};

TEST_F(EntityStyleArtTest, EachPresetColourButtonShowsItsColour) {
  WithDialog([](TfrmEntityStyle& D) { return D.tsPattern; },
             [](TfrmEntityStyle& D) {
               for (int K = 0; K < 40; ++K) {
                 plat::TSpeedButton* B = D.btnColors[K];
                 const long long Colour = plat::ColorToRGB(D.ButtonColor(B));
                 auto* Parent = static_cast<plat::TWinControl*>(B->GetParent());
                 EXPECT_EQ(HeadlessHost::PixelAt(Parent, B->GetLeft() + B->GetWidth() / 2,
                                                 B->GetTop() + B->GetHeight() / 2),
                           Colour)
                     << "preset " << K;
               }
             });
}

TEST_F(EntityStyleArtTest, OwnerDrawnListsShowSwatchesPicturesAndMarks) {
  // The colour list's face: the chosen colour's swatch at its left.
  WithDialog([](TfrmEntityStyle& D) { return D.tsFont; },
             [](TfrmEntityStyle& D) {
               const int Red = D.cbbFontColor->GetItems()->IndexOf(u"clRed");
               ASSERT_GE(Red, 0);
               D.cbbFontColor->SetItemIndex(Red);
               D.cbbFontColor->Invalidate();
               HeadlessHost::RunUntilIdle();
               EXPECT_EQ(HeadlessHost::PixelAt(D.cbbFontColor, 8, D.cbbFontColor->GetHeight() / 2),
                         plat::ColorToRGB(plat::clRed));
               // A scalable face carries the mark left of its name.
               const int Face = D.lstFontName->GetItems()->IndexOf(u"DejaVu Sans");
               ASSERT_GE(Face, 0);
               D.lstFontName->SetTopIndex(Face);
               HeadlessHost::RunUntilIdle();
               const plat::TRect R = D.lstFontName->ItemRect(Face);
               int Dark = 0;
               for (int Y = R.Top; Y < R.Bottom; ++Y)
                 for (int X = R.Left; X < R.Left + 13; ++X)
                   if (HeadlessHost::PixelAt(D.lstFontName, X, Y) == 0) ++Dark;
               EXPECT_GT(Dark, 10);
             });
  // The pen style list's face: a dashed line, ink and gaps along it; the
  // brush list's: a solid sample.
  WithDialog([](TfrmEntityStyle& D) { return D.tsFrame; },
             [](TfrmEntityStyle& D) {
               D.cbbFrameStyle->SetItemIndex(int(plat::psDash));
               D.cbbFrameStyle->Invalidate();
               HeadlessHost::RunUntilIdle();
               const int Y = D.cbbFrameStyle->GetHeight() / 2;
               int Ink = 0, Gap = 0;
               for (int X = 8; X < 40; ++X)
                 (HeadlessHost::PixelAt(D.cbbFrameStyle, X, Y) == 0 || HeadlessHost::PixelAt(D.cbbFrameStyle, X, Y - 1) == 0 ||
                          HeadlessHost::PixelAt(D.cbbFrameStyle, X, Y + 1) == 0
                      ? Ink
                      : Gap)++;
               EXPECT_GT(Ink, 8);
               EXPECT_GT(Gap, 3);
             });
  WithDialog([](TfrmEntityStyle& D) { return D.tsPattern; },
             [](TfrmEntityStyle& D) {
               D.cbbBrushStyle->SetItemIndex(int(plat::bsSolid));
               D.cbbBrushStyle->Invalidate();
               HeadlessHost::RunUntilIdle();
               EXPECT_EQ(HeadlessHost::PixelAt(D.cbbBrushStyle, 20, D.cbbBrushStyle->GetHeight() / 2), 0);
             });
}

}  // namespace design_art
}  // namespace velt::testing
