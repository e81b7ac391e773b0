// The cell-format dialog driven through its real modal loop: loading from
// cells and columns, what OK writes and where, Cancel, bad texts, the
// border page's pictures and the number examples. The grid's document is
// compared byte for byte where nothing may change.
#include <gtest/gtest.h>

#include "designgrid/DocumentBytes.h"

#include "designer/EntityStyleForm.h"
#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

// The lambda holds the pointer by value, so the target outlives this call, but the control itself
// has to exist until the session has run the step that uses it.
TScriptedSession::TTarget Control(plat::TWinControl* C) {
  return [C] { return C; };
}

// Every test starts on a shown grid with rows 0 to 7 and columns 0 to 5. Scripted steps are queued
// before ShowModal and run inside its loop, so whatever a step captures by reference must still be
// alive when the loop runs. Tests that look at loaded values or call handlers directly use the
// dialog without showing it first.
class EntityStyleTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(8, 6);
    Show();
    // The list of message boxes is kept outside the fixture, so entries from an earlier test would
    // otherwise still be in it.
    plat::ClearMessageBoxCalls();
  }
  // Opens a dialog on (Row, Col), runs Steps inside its modal loop and
  // returns the modal result.
  int RunOnCell(int Row, int Col, const std::function<void(TfrmEntityStyle&, TScriptedSession&)>& Steps) {
    // The dialog is declared before the session, so the session is destroyed first and its queued
    // steps never outlive the controls they point to.
    TfrmEntityStyle D(nullptr);
    D.SetCell(Row, Col, Grid);
    TScriptedSession S;
    // This call only fills the queue. Steps returns before any click happens, so its lambdas may
    // capture the dialog or variables of the calling test by reference, but not plain locals of
    // Steps.
    Steps(D, S);
    return D.ShowModal();
  }
  static void ClickItem(TScriptedSession& S, plat::TListBox* List, int Index) {
    // List and Index are copied because the step runs after this function has returned. The item's
    // rectangle is asked for inside the step, so it reflects the list as earlier steps left it,
    // for instance after a page switch.
    S.Do([List, Index] {
      const plat::TRect R = List->ItemRect(Index);
      HeadlessHost::Click(List, R.Left + 3, R.Top + 2);
    });
  }
  // This ends the modal loop only if OK accepts the page texts. With a text it refuses, the dialog
  // stays open and the steps queued after this one still run.
  static void Ok(TfrmEntityStyle& D, TScriptedSession& S) { S.Click(Control(D.btnOK), 5, 5); }
};

// A cell carrying a bit of everything the pages show.
struct TCellCase {
  const char* Name;
  // Runs on a cell that already has its own font, before the reference bytes are taken.
  std::function<void(TCellInfo*)> Setup;
};

// Each case gives one cell a set of attributes, opens the dialog and clicks OK with no other
// input. The document must come out byte for byte the same, including for values the lists have no
// entry for, such as percent or memo: a page that wrote back its displayed fallback would fail
// here.
TEST_F(EntityStyleTest, EveryPageRoundTripsUnchanged) {
  const TCellCase Cases[] = {
      {"plain text", [](TCellInfo* C) { C->SetText(u"abc"); }},
      {"currency right bold red",
       [](TCellInfo* C) {
         C->SetValueType(vtCurrency);
         C->SetHorAlignment(plat::taRightJustify);
         C->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
         C->GetFont()->SetColor(plat::clRed);
       }},
      {"float 4 digits trimmed separated",
       [](TCellInfo* C) {
         C->SetValueType(vtFloat);
         C->SetDigits(4);
         C->SetTrimZero(true);
         C->SetThousandSeparators(true);
         C->SetText(u"1234.5");
       }},
      {"percent", [](TCellInfo* C) { C->SetValueType(vtPercent); }},
      {"chinese date", [](TCellInfo* C) { C->SetValueType(vtChineseDate); }},
      {"memo", [](TCellInfo* C) { C->SetCellType(ctMemo); }},
      {"spin with step", [](TCellInfo* C) {
         C->SetCellType(ctSpinEdit);
         // 0.25 is exact in binary, so converting it to the step edit's text and back loses
         // nothing.
         C->SetIncrement(0.25);
       }},
      {"preset back colour", [](TCellInfo* C) { C->SetBackColor(plat::TColor(plat::RGB(255, 204, 0))); }},
      {"custom back colour", [](TCellInfo* C) { C->SetBackColor(plat::TColor(plat::RGB(1, 2, 3))); }},
      {"system back colour", [](TCellInfo* C) { C->SetBackColor(plat::clWindow); }},
      {"frames and lines",
       [](TCellInfo* C) {
         C->SetLeftFrame(true);
         C->SetBottomFrame(true);
         // Width, style and colour are set on the bottom frame only, while the left frame keeps
         // its defaults, so a mix-up between the sides changes the bytes.
         C->SetBottomFrameWidth(3);
         C->SetBottomFrameStyle(plat::psDash);
         C->SetBottomFrameColor(plat::clBlue);
         C->SetTopLine(true);
       }},
      {"margins wrap protection",
       [](TCellInfo* C) {
         // Two of the eight margins get different values, 7 and 12, so swapped margin edits would
         // be noticed.
         C->SetTextLMargin(7);
         C->SetGraphicBMargin(12);
         C->SetWordWrap(true);
         C->SetReadOnly(true);
         C->SetPrintable(false);
         C->SetVerAlignment(vtaBottom);
       }},
      {"underline strike italic system font colour",
       [](TCellInfo* C) {
         C->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic, plat::fsUnderline, plat::fsStrikeOut});
         // A system colour is a symbolic value, not an RGB one. Writing back the colour it
         // resolves to would look the same on screen but change the document.
         C->GetFont()->SetColor(plat::clWindowText);
         C->GetFont()->SetSize(14);
       }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TCellInfo* C = Grid->Cells(2, 3);
    C->GetFont();  // the cell has its own font before the dialog looks
    Case.Setup(C);
    // Taken after Setup, so any difference found later comes from the dialog alone.
    const std::string Before = Bytes(Grid);
    EXPECT_EQ(RunOnCell(2, 3, [](TfrmEntityStyle& D, TScriptedSession& S) { Ok(D, S); }), plat::mrOk);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    // All cases share position (2, 3). Emptying the grid and restoring its size keeps the
    // attributes of one case out of the next, and the cell is fetched anew at the top of the loop.
    Grid->Clear();
    Resize(8, 6);
  }
}

// Shows that nothing else was written by undoing the one expected change and comparing the whole
// document, which covers attributes the test does not name.
TEST_F(EntityStyleTest, OneChangeWritesJustThatAttribute) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
  C->SetText(u"x");
  const std::string Before = Bytes(Grid);
  // Bold on the font page: the cell turns bold italic, nothing else moves.
  RunOnCell(1, 1, [&](TfrmEntityStyle& D, TScriptedSession& S) {
    S.Do([&] { D.PageControl1->SetActivePage(D.tsFont); });
    // The click on entry 3 has to add bold to the italic the cell already has, not replace it.
    ClickItem(S, D.lstFontStyle, 3);
    Ok(D, S);
  });
  // The cell is looked up again after the dialog instead of relying on the earlier pointer.
  C = Grid->PeekCell(1, 1);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->GetFont()->GetStyle().Contains(plat::fsBold));
  EXPECT_TRUE(C->GetFont()->GetStyle().Contains(plat::fsItalic));
  EXPECT_EQ(C->GetText(), u"x");
  // Putting the one attribute back gives the document it had before.
  C->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
  // Had OK also written, say, a size or an alignment, resetting the style alone would not bring
  // these bytes back.
  EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  // Restores bold italic, the state the second dialog has to preserve.
  C->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic, plat::fsBold});

  // The protection page alone: read-only set, the font stays bold italic.
  RunOnCell(1, 1, [&](TfrmEntityStyle& D, TScriptedSession& S) {
    S.Do([&] { D.PageControl1->SetActivePage(D.tsProtect); });
    S.Click(Control(D.chkReadOnly), 3, 3);
    Ok(D, S);
  });
  EXPECT_TRUE(Grid->PeekCell(1, 1)->GetReadOnly());
  EXPECT_TRUE(Grid->PeekCell(1, 1)->GetFont()->GetStyle().Contains(plat::fsBold));
}

// OK untouched makes no cell object there (the position keeps following its
// column); a change makes one that starts from the column's defaults.
TEST_F(EntityStyleTest, PositionWithoutCellShowsColumnDefaultsAndOkCreatesIt) {
  Grid->Columns(2)->SetValueType(vtInteger);
  Grid->Columns(2)->SetHorAlignment(plat::taCenter);
  TfrmEntityStyle D(nullptr);
  D.SetCell(4, 2, Grid);
  EXPECT_EQ(Grid->PeekCell(4, 2), nullptr);  // loading creates no cell
  // Entry 2 of the class list is integer, the type just given to the column, so the page was
  // loaded from the column.
  EXPECT_EQ(D.lstClass->GetItemIndex(), 2);
  EXPECT_EQ(D.cbbHorAlign->GetItemIndex(), 2);
  EXPECT_EQ(D.edtMargin[0]->GetText(), plat::IntToStr(Grid->Columns(2)->GetTextLMargin()));
  // Unloaded, the margin spinners start at 0.
  TfrmEntityStyle Fresh(nullptr);
  // Position (-1, -1) lies outside the grid, so there is nothing to load and all eight margin
  // edits keep their starting text.
  Fresh.SetCell(-1, -1, Grid);
  for (int K = 0; K < 8; ++K) EXPECT_EQ(Fresh.edtMargin[K]->GetText(), u"0");
  // This session drives D, which was loaded further up from the position without a cell. No page
  // is touched before OK.
  TScriptedSession S;
  S.Click(Control(D.btnOK), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_EQ(Grid->PeekCell(4, 2), nullptr);
  TfrmEntityStyle Changed(nullptr);
  Changed.SetCell(4, 2, Grid);
  TScriptedSession S2;
  S2.Do([&] { Changed.PageControl1->SetActivePage(Changed.tsProtect); });
  S2.Click(Control(Changed.chkReadOnly), 3, 3);
  S2.Click(Control(Changed.btnOK), 5, 5);
  EXPECT_EQ(Changed.ShowModal(), plat::mrOk);
  ASSERT_NE(Grid->PeekCell(4, 2), nullptr);
  // Only read-only was changed in the dialog. The integer type and the centring come from column
  // 2, so the new cell must start from its column and not from general defaults.
  EXPECT_EQ(Grid->PeekCell(4, 2)->GetValueType(), vtInteger);
  EXPECT_EQ(Grid->PeekCell(4, 2)->GetHorAlignment(), plat::taCenter);
  EXPECT_TRUE(Grid->PeekCell(4, 2)->GetReadOnly());
}

// The dialog is opened on one cell, (1, 1), and its change must reach the whole selected block:
// rows 1 to 3 by columns 1 to 2, which is 3 * 2 = 6 cells.
TEST_F(EntityStyleTest, BlockOfThreeByTwoWritesSixCellsAndNoOther) {
  Option(vgoMultiSelect, true);
  Grid->Cells(0, 0)->SetText(u"outside");
  Grid->SetRow(1);
  Grid->SetCol(1);
  Grid->SelectCells(1, 1, 3, 2);
  // Lets pending messages run, so the selection is settled before the dialog opens.
  HeadlessHost::RunUntilIdle();
  RunOnCell(1, 1, [](TfrmEntityStyle& D, TScriptedSession& S) {
    S.Do([&] { D.PageControl1->SetActivePage(D.tsProtect); });
    S.Click(Control(D.chkFixCell), 3, 3);
    Ok(D, S);
  });
  int Written = 0;
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < Grid->GetCols(); ++C) {
      // PeekCell returns null where no cell object exists and creates none, so the check itself
      // does not alter the grid. Outside the block both outcomes are fine: no cell, or one like
      // (0, 0) that has its text but not the fixed flag.
      TCellInfo* Cell = Grid->PeekCell(R, C);
      const bool In = R >= 1 && R <= 3 && C >= 1 && C <= 2;
      if (In) {
        ASSERT_NE(Cell, nullptr) << R << "," << C;
        EXPECT_TRUE(Cell->GetFixCell());
        ++Written;
      } else if (Cell) {
        EXPECT_FALSE(Cell->GetFixCell()) << R << "," << C;
      }
    }
  EXPECT_EQ(Written, 6);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"outside");
}

// The dialog is handed column 5, which lies outside the selected columns 2 to 4. The selection
// wins: columns 2, 3 and 4 become read-only and column 5 does not.
TEST_F(EntityStyleTest, ColumnModeWritesTheBlocksColumnsOnly) {
  Option(vgoMultiSelect, true);
  Grid->SetRow(0);
  Grid->SetCol(2);
  Grid->SelectCells(0, 2, 1, 4);
  HeadlessHost::RunUntilIdle();
  TfrmEntityStyle D(nullptr);
  D.SetColumn(Grid->Columns(5), Grid);
  EXPECT_FALSE(D.btnLines[0]->GetEnabled());  // no frames on a column
  TScriptedSession S;
  S.Do([&] { D.PageControl1->SetActivePage(D.tsProtect); });
  S.Click(Control(D.chkReadOnly), 3, 3);
  S.Click(Control(D.btnOK), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  for (int C = 0; C < Grid->GetCols(); ++C)
    EXPECT_EQ(Grid->Columns(C)->GetReadOnly(), C >= 2 && C <= 4) << C;
  // The block also covered rows 0 and 1, yet column mode must write to the columns and leave no
  // cell objects behind.
  EXPECT_EQ(Grid->PeekCell(0, 2), nullptr);
}

TEST_F(EntityStyleTest, CancelAndBadTextsChangeNothing) {
  Grid->Cells(2, 2)->SetText(u"keep");
  Grid->Cells(2, 2)->GetFont()->SetSize(11);
  // One snapshot serves the Cancel run and all the bad texts, since none of them may write
  // anything.
  const std::string Before = Bytes(Grid);
  // Cancel after changing pages.
  EXPECT_EQ(RunOnCell(2, 2,
                      [](TfrmEntityStyle& D, TScriptedSession& S) {
                        S.Click(Control(D.chkReadOnly), 3, 3);
                        S.Click(Control(D.btnCancel), 5, 5);
                      }),
            plat::mrCancel);
  EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  // A font size or margin that does not convert: the error is shown, the
  // dialog stays open, nothing is written; Cancel then leaves.
  struct {
    const char* Name;
    // A function instead of a pointer, because each run builds its own dialog and its edits do not
    // exist yet when this table is made.
    std::function<plat::TEdit*(TfrmEntityStyle&)> Edit;
    const char16_t* Text;
  } Bad[] = {{"size x", [](TfrmEntityStyle& D) { return D.edtFontSize; }, u"x"},
             {"size 12.5", [](TfrmEntityStyle& D) { return D.edtFontSize; }, u"12.5"},
             {"margin -1", [](TfrmEntityStyle& D) { return D.edtMargin[0]; }, u"-1"},
             {"margin huge", [](TfrmEntityStyle& D) { return D.edtMargin[5]; }, u"99999999999"}};
  for (const auto& B : Bad) {
    SCOPED_TRACE(B.Name);
    // Cleared for each entry, so the count of exactly one box below belongs to this text alone.
    plat::ClearMessageBoxCalls();
    EXPECT_EQ(RunOnCell(2, 2,
                        [&](TfrmEntityStyle& D, TScriptedSession& S) {
                          // A valid change accompanies the bad text, so the byte comparison would
                          // also reveal an OK that writes some attributes before it meets the
                          // error.
                          S.Click(Control(D.chkReadOnly), 3, 3);
                          S.Do([&] { B.Edit(D)->SetText(B.Text); });
                          Ok(D, S);
                          // This step is reached only while the modal loop is still running. The
                          // Cancel after it is needed to end the loop, as the refused OK did not.
                          S.Do([&] { EXPECT_TRUE(D.GetVisible()); });
                          S.Click(Control(D.btnCancel), 5, 5);
                        }),
              plat::mrCancel);
    EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  }
  // A step or colour that does not convert keeps the cell's own.
  Grid->Cells(2, 2)->SetIncrement(2.5);
  Grid->Cells(2, 2)->GetFont()->SetColor(plat::clTeal);
  RunOnCell(2, 2, [](TfrmEntityStyle& D, TScriptedSession& S) {
    S.Do([&] {
      // Well formed but beyond the range of a double, which ends near 1.8e308, so it tests
      // overflow and not just bad syntax.
      D.edtIncrement->SetText(u"1e999");
      D.cbbFontColor->SetText(u"nonsense");
    });
    // No Cancel follows in this script, so OK has to close the dialog in spite of the two texts.
    Ok(D, S);
  });
  EXPECT_EQ(Grid->PeekCell(2, 2)->GetIncrement(), 2.5);
  EXPECT_EQ(Grid->PeekCell(2, 2)->GetFont()->GetColor(), plat::clTeal);
}

// Percent and memo have no list entry and the window colour has no preset button. The test
// separates what the page displays as a fallback from what the user actually chose; only a choice
// may be written.
TEST_F(EntityStyleTest, TypesAndColoursWithoutEntryStayUnlessChosen) {
  TCellInfo* C = Grid->Cells(3, 3);
  C->SetValueType(vtPercent);
  C->SetCellType(ctMemo);
  C->SetBackColor(plat::clWindow);
  TfrmEntityStyle D(nullptr);
  D.SetCell(3, 3, Grid);
  // Both lists fall back to entry 0 although the cell is neither of these types. Writing the
  // selected entry without asking whether the user picked it would lose percent and memo.
  EXPECT_EQ(D.lstClass->GetItemIndex(), 0);
  EXPECT_EQ(D.lstCellType->GetItemIndex(), 0);
  EXPECT_TRUE(D.btnCustom->GetDown());
  TScriptedSession S;
  S.Click(Control(D.btnOK), 5, 5);
  D.ShowModal();
  EXPECT_EQ(C->GetValueType(), vtPercent);
  EXPECT_EQ(C->GetCellType(), ctMemo);
  EXPECT_EQ(C->GetBackColor(), plat::clWindow);
  // Chosen by the user: the entry's value.
  RunOnCell(3, 3, [](TfrmEntityStyle& D2, TScriptedSession& S2) {
    ClickItem(S2, D2.lstClass, 2);
    S2.Do([&] { D2.PageControl1->SetActivePage(D2.tsCellType); });
    ClickItem(S2, D2.lstCellType, 3);
    S2.Do([&] { D2.PageControl1->SetActivePage(D2.tsPattern); });
    S2.Click(Control(D2.tsPattern), 0, 0);
    // The colour button is clicked through its parent window, so the point is given in the
    // parent's coordinates: the button's left and top plus 5 pixels.
    S2.Do([&] { HeadlessHost::Click(static_cast<plat::TWinControl*>(D2.btnColors[10]->GetParent()), D2.btnColors[10]->GetLeft() + 5, D2.btnColors[10]->GetTop() + 5); });
    Ok(D2, S2);
  });
  EXPECT_EQ(C->GetValueType(), vtInteger);
  EXPECT_EQ(C->GetCellType(), ctCheckBox);
  // Compares the resolved colour, so the form in which the cell stores it does not matter.
  EXPECT_EQ(plat::ColorToRGB(C->GetBackColor()), plat::TColor(plat::RGB(128, 128, 0)));
}

// Calls the pictures' mouse handlers directly with picture coordinates, then shows the dialog once
// to have OK write the result to the cell.
TEST_F(EntityStyleTest, FramePictureTogglesLinesAtTheirDistances) {
  TfrmEntityStyle D(nullptr);
  D.SetCell(1, 1, Grid);
  D.btnLines[5]->Click();  // none
  ASSERT_FALSE(D.LeftLine->GetVisible());
  // The line and the picture are both placed relative to their parent, while the handler expects a
  // position inside the picture, so the picture's left edge is subtracted.
  const int LeftX = D.LeftLine->GetLeft() - D.imgLine->GetLeft();
  const int MidY = D.imgLine->GetHeight() / 2;
  D.imgLineMouseDown(LeftX + 5, MidY);  // 5 pixels off the left line
  EXPECT_TRUE(D.LeftLine->GetVisible());
  // The centre is too far from each line to count as a hit, so no line may change, neither the
  // shown one nor the hidden ones.
  D.imgLineMouseDown(D.imgLine->GetWidth() / 2, MidY);  // the middle: nothing
  EXPECT_TRUE(D.LeftLine->GetVisible());
  EXPECT_FALSE(D.RightLine->GetVisible());
  EXPECT_FALSE(D.TopLine->GetVisible());
  // A hidden frame line takes width, style and colour from the page.
  D.udFrameWidth->SetPosition(3);
  D.edtFrameWidth->SetText(u"3");
  D.cbbFrameStyle->SetItemIndex(1);
  D.cbbFrameColor->SetItemIndex(D.cbbFrameColor->GetItems()->IndexOf(u"clRed"));
  // Two pixels below the top frame line, halfway across, which is close enough to the top line and
  // far from the side ones.
  D.imgFrameMouseDown(D.imgFrame->GetWidth() / 2, D.TopFrame->GetTop() - D.imgFrame->GetTop() + 2);
  EXPECT_TRUE(D.TopFrame->GetVisible());
  // For a horizontal line the frame width appears as the height of the preview control.
  EXPECT_EQ(D.TopFrame->GetHeight(), 3);
  EXPECT_EQ(D.TopFrame->GetStyle(), plat::psDash);
  EXPECT_EQ(D.TopFrame->GetPenColor(), plat::clRed);
  TScriptedSession S;
  S.Click(Control(D.btnOK), 5, 5);
  D.ShowModal();
  TCellInfo* C = Grid->PeekCell(1, 1);
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->GetLeftLine());
  EXPECT_TRUE(C->GetTopFrame());
  EXPECT_EQ(C->GetTopFrameWidth(), 3);
  EXPECT_EQ(C->GetTopFrameStyle(), plat::psDash);
  EXPECT_EQ(C->GetTopFrameColor(), plat::clRed);
  EXPECT_FALSE(C->GetBottomFrame());
}

// The two pictures of the border page show their sample under the preview
// lines: a text in the middle and grey marks at the corners.
TEST_F(EntityStyleTest, TheBorderPicturesShowTheirSample) {
  int Ink[2] = {0, 0}, Marks[2] = {0, 0};
  RunOnCell(1, 1, [&](TfrmEntityStyle& D, TScriptedSession& S) {
    S.Do([&] {
      D.PageControl1->SetActivePage(D.tsFrame);
      // Entry 5 of each button row hides all preview lines, so the pixels counted below come from
      // the sample and not from a line.
      D.btnLines[5]->Click();
      D.btnFrames[5]->Click();
      // Hiding the lines only requests a repaint. It has to be done before pixels are read.
      HeadlessHost::RunUntilIdle();
      plat::TImage* Pictures[2] = {D.imgLine, D.imgFrame};
      for (int K = 0; K < 2; ++K) {
        // The pixels are read from the picture's parent window, so each position is shifted by the
        // picture's left and top.
        auto* P = static_cast<plat::TWinControl*>(Pictures[K]->GetParent());
        const int L = Pictures[K]->GetLeft(), T = Pictures[K]->GetTop();
        const int W = Pictures[K]->GetWidth(), H = Pictures[K]->GetHeight();
        // Counts non-white pixels in the middle third of the height and the middle half of the
        // width. In a picture of 120 by 90 that is X 30 to 89 and Y 30 to 59, 1800 pixels, of
        // which more than 20 must be inked.
        for (int Y = H / 3; Y < 2 * H / 3; ++Y)
          for (int X = W / 4; X < 3 * W / 4; ++X) Ink[K] += HeadlessHost::PixelAt(P, L + X, T + Y) != 0xFFFFFFu;
        // Counts grey pixels in the top left square of 12 by 12, where at least 10 of 144 are
        // expected.
        for (int Y = 0; Y < 12; ++Y)
          for (int X = 0; X < 12; ++X) Marks[K] += HeadlessHost::PixelAt(P, L + X, T + Y) == plat::ColorToRGB(plat::clGray);
      }
    });
    S.Click(Control(D.btnCancel), 5, 5);
  });
  for (int K = 0; K < 2; ++K) {
    EXPECT_GT(Ink[K], 20) << K;
    EXPECT_GE(Marks[K], 10) << K;
  }
}

// A cell in a font that is not installed keeps the font's name on the font
// page and still offers sizes and scripts; an untouched OK leaves the font.
TEST_F(EntityStyleTest, AFontThatIsNotInstalledStillOffersSizesAndScripts) {
  TCellInfo* C = Grid->Cells(2, 2);
  C->GetFont()->SetName(u"No Such Face Here");
  C->GetFont()->SetSize(11);
  // Read after the name and size are set, so it is the value the untouched OK has to preserve.
  const plat::TFontCharset Charset = C->GetFont()->GetCharset();
  int Sizes = 0, Scripts = 0, Listed = 0;
  UnicodeString Name, Size;
  // The dialog is destroyed when RunOnCell returns, so the step copies what the font page shows
  // into locals that are checked afterwards.
  EXPECT_EQ(RunOnCell(2, 2, [&](TfrmEntityStyle& D, TScriptedSession& S) {
              S.Do([&] {
                D.PageControl1->SetActivePage(D.tsFont);
                Listed = D.lstFontName->GetItems()->IndexOf(u"No Such Face Here");
                Name = D.edtFontName->GetText();
                Size = D.edtFontSize->GetText();
                Sizes = D.lstFontSize->GetItems()->GetCount();
                Scripts = D.cbbFontCharset->GetItems()->GetCount();
              });
              Ok(D, S);
            }),
            plat::mrOk);
  // The face is missing from the list, so the name can only survive through the edit's text.
  EXPECT_EQ(Listed, -1);
  EXPECT_EQ(Name, u"No Such Face Here");
  EXPECT_EQ(Size, u"11");
  // The same number of sizes that an installed outline face offers in
  // FontPageListsFacesSizesAndScripts.
  EXPECT_EQ(Sizes, 16);
  EXPECT_GT(Scripts, 0);
  EXPECT_EQ(C->GetFont()->GetName(), u"No Such Face Here");
  EXPECT_EQ(C->GetFont()->GetSize(), 11);
  EXPECT_EQ(C->GetFont()->GetCharset(), Charset);
}

TEST(EntityStyleExample, NumberExamples) {
  // These settings are global and shared with other tests. They are fixed here so the expected
  // texts do not depend on the machine's locale, and put back at the end.
  plat::TFormatSettings& F = plat::FormatSettings;
  const auto OldT = F.ThousandSeparator, OldD = F.DecimalSeparator;
  F.ThousandSeparator = u',';
  F.DecimalSeparator = u'.';
  // Digits pads or rounds the decimals, Trim then drops trailing zeros, and Sep groups thousands.
  // With 5 digits 12345.20000 keeps its zeros unless trimmed to 12345.2. A word holds 16 bits, so
  // 70000 wraps to 70000 - 65536 = 4464 and shows as 4,464.
  struct {
    TValueType Type;
    const char16_t* Text;
    int Digits;
    bool Trim, Sep;
    const char16_t* Out;
  } Cases[] = {{vtFloat, u"12345.20000", 5, false, true, u"12,345.20000"},
               {vtFloat, u"12345.20000", 5, true, false, u"12345.2"},
               {vtInteger, u"12345", 0, false, true, u"12,345"},
               {vtInteger, u"12345", 0, false, false, u"12345"},
               {vtNegFloat, u"-12345.200", 2, false, true, u"-12,345.20"},
               {vtWord, u"70000", 0, false, true, u"4,464"}};
  for (const auto& C : Cases)
    EXPECT_EQ(FormatClassExample(C.Type, C.Text, C.Digits, C.Trim, C.Sep), C.Out) << plat::UnicodeToUtf8(C.Out);
  // Reached even when a case fails, because EXPECT_EQ records the failure without leaving the
  // test.
  F.ThousandSeparator = OldT;
  F.DecimalSeparator = OldD;
}

TEST_F(EntityStyleTest, GridHookOpensTheDialog) {
  // Registers the dialog with the grid, so that CellSetting and ColumnSetting can open it without
  // the grid knowing the form class.
  EntityStyleFormInitialize();
  {
    TScriptedSession S;
    S.Answer([](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmEntityStyle*>(F);
      // A failed ASSERT leaves only this lambda, not the test. It still prevents the lines below
      // from using a null dialog.
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->GetCaption(), u"单元格格式");
      D->chkReadOnly->SetChecked(true);
      HeadlessHost::Click(D->btnOK, 5, 5);
    });
    // Returns only after the dialog has closed, so the answer must be queued beforehand and the
    // session must live until then. The braces end it before the column part starts its own.
    Grid->CellSetting(2, 1);
  }
  EXPECT_TRUE(Grid->PeekCell(2, 1)->GetReadOnly());
  {
    TScriptedSession S;
    S.Answer([](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmEntityStyle*>(F);
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(D->GetCaption(), u"表格列格式");
      D->chkPrintable->SetChecked(false);
      HeadlessHost::Click(D->btnOK, 5, 5);
    });
    Grid->ColumnSetting(Grid->Columns(3));
  }
  EXPECT_FALSE(Grid->Columns(3)->GetPrintable());
  EntityStyleFormFinalize();
  // No session is active to answer a dialog, so one opening here would have nothing to close it.
  Grid->CellSetting(0, 0);  // no dialog without the unit
  EXPECT_EQ(Grid->PeekCell(0, 0), nullptr);
  EntityStyleFormInitialize();  // as the library left it for the tests after this one
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

TEST_F(EntityStyleTest, FontPageListsFacesSizesAndScripts) {
  TfrmEntityStyle D(nullptr);
  D.SetCell(1, 1, Grid);
  plat::TStrings* Faces = D.lstFontName->GetItems();
  ASSERT_GT(Faces->GetCount(), 0);
  // Each face once (screen and printer together), in order.
  for (int K = 1; K < Faces->GetCount(); ++K)
    EXPECT_LT(plat::AnsiCompareText(Faces->Get(K - 1), Faces->Get(K)), 0) << plat::UnicodeToUtf8(Faces->Get(K));
  // An outline face offers the sixteen sizes and its scripts.
  int Outline = -1;
  // The object slot of each face carries font type flags in place of a pointer, hence the cast to
  // an integer. The search stops at the first face with the TrueType bit set.
  for (int K = 0; K < Faces->GetCount() && Outline < 0; ++K)
    if (reinterpret_cast<std::uintptr_t>(Faces->GetObject(K)) & plat::TRUETYPE_FONTTYPE) Outline = K;
  ASSERT_GE(Outline, 0);
  D.lstFontName->SetItemIndex(Outline);
  // Selecting an entry in code is not a user's click, so the click handler is called by hand to
  // refresh the sizes, scripts and example.
  D.lstFontNameClick(D.lstFontName);
  EXPECT_EQ(D.edtFontName->GetText(), Faces->Get(Outline));
  std::vector<UnicodeString> Sizes;
  for (int K = 0; K < D.lstFontSize->GetItems()->GetCount(); ++K) Sizes.push_back(D.lstFontSize->GetItems()->Get(K));
  EXPECT_EQ(Sizes, (std::vector<UnicodeString>{u"8", u"9", u"10", u"11", u"12", u"14", u"16", u"18", u"20", u"22",
                                               u"24", u"26", u"28", u"36", u"48", u"72"}));
  ASSERT_GT(D.cbbFontCharset->GetItems()->GetCount(), 0);
  EXPECT_EQ(D.cbbFontCharset->GetItemIndex(), 0);
  EXPECT_FALSE(D.cbbFontCharset->GetItems()->Get(0).empty());
  // The example takes the face, the chosen size and style.
  EXPECT_EQ(D.pnlFontExample->GetFont()->GetName(), Faces->Get(Outline));
  // Counting from 0, entry 4 of 8, 9, 10, 11, 12 is size 12.
  D.lstFontSize->SetItemIndex(4);
  D.lstFontSizeClick(D.lstFontSize);
  EXPECT_EQ(D.edtFontSize->GetText(), u"12");
  EXPECT_EQ(D.pnlFontExample->GetFont()->GetSize(), 12);
  // Typing a size selects its entry; one not listed selects none.
  D.edtFontSize->SetText(u"36");
  // Setting the edit's text is enough here, with no handler called by hand. Size 36 is the
  // fourteenth entry, so its index is 13.
  EXPECT_EQ(D.lstFontSize->GetItemIndex(), 13);
  D.edtFontSize->SetText(u"37");
  EXPECT_EQ(D.lstFontSize->GetItemIndex(), -1);
}

// The cell accepts word wrap and shrink to fit together, but the page allows one of its three text
// boxes at a time, so the exclusion must hold on loading as well as on a click.
TEST_F(EntityStyleTest, TextControlBoxesExcludeOneAnother) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetWordWrap(true);
  C->SetShrinkToFit(true);
  TfrmEntityStyle D(nullptr);
  D.SetCell(1, 1, Grid);
  // Loaded with two set, the later of the order stays.
  EXPECT_FALSE(D.chkWordWrap->GetChecked());
  EXPECT_TRUE(D.chkScaleFont->GetChecked());
  D.chkVerticalText->SetChecked(true);
  // The handler receives the box that was just checked, which tells it which one to keep while it
  // clears the others.
  D.TextControlClick(D.chkVerticalText);
  EXPECT_FALSE(D.chkScaleFont->GetChecked());
  EXPECT_FALSE(D.chkWordWrap->GetChecked());
  EXPECT_TRUE(D.chkVerticalText->GetChecked());
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The dialog keeps hold of a grid and a column that it does not own, so it has to notice when
// either is destroyed during its modal loop.
TEST_F(EntityStyleTest, GridOrColumnGoneWhileOpenWritesNothing) {
  // The column the dialog edits is deleted while it is open: OK writes no
  // column, the others keep their settings.
  {
    TfrmEntityStyle D(nullptr);
    D.SetColumn(Grid->Columns(5), Grid);
    TScriptedSession S;
    S.Click(Control(D.chkReadOnly), 3, 3);
    // Column 5 is the last of six, so the remaining columns keep their indexes and the loop below
    // sees each survivor.
    S.Do([this] { Grid->DeleteCol(5); });
    S.Click(Control(D.btnOK), 5, 5);
    EXPECT_EQ(D.ShowModal(), plat::mrOk);
    for (int C = 0; C < Grid->GetCols(); ++C) EXPECT_FALSE(Grid->Columns(C)->GetReadOnly()) << C;
  }
  // The grid itself goes: the dialog ends as cancelled and touches nothing.
  auto* Other = new TVeltGrid(Form);
  Other->SetParent(Form);
  Other->SetRows(3);
  Other->SetCols(3);
  TfrmEntityStyle D(nullptr);
  D.SetCell(1, 1, Other);
  TScriptedSession S;
  S.Click(Control(D.chkReadOnly), 3, 3);
  // Neither OK nor Cancel is scripted after this, so the loss of the grid must end the modal loop
  // by itself.
  S.Do([&] { delete Other; });
  EXPECT_EQ(D.ShowModal(), plat::mrCancel);
  D.btnOKClick(D.btnOK);  // a late OK finds no grid
}

}  // namespace
}  // namespace velt::testing
