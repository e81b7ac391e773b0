// The cell-format dialog on odd blocks: merged areas, empty positions, the
// current cell at the block's end, column blocks and a large block. OK
// without edits leaves every cell and the saved document as they were; a
// setting the user gives a value reaches every cell of the block.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "designer/EntityStyleForm.h"
#include "designgrid/DocumentBytes.h"
#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace block_edges {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

TScriptedSession::TTarget Control(plat::TWinControl* C) {
  return [C] { return C; };
}

std::string N(long long V) { return std::to_string(V); }

// Every setting of a cell the pages show, in one line.
std::string CellLine(TCellInfo* C) {
  if (!C) return "none";
  const plat::TFont* F = C->PeekFont() ? C->PeekFont() : C->GetOwner()->GetFont();
  std::string S = plat::UnicodeToUtf8(C->GetText()) + "|" + (C->PeekFont() ? "own " : "grid ") +
                  plat::UnicodeToUtf8(F->GetName()) + " " + N(F->GetSize()) + " " + N(F->GetCharset()) + " " +
                  N(F->GetColor()) + " " + N(F->GetStyle().Contains(plat::fsBold)) +
                  N(F->GetStyle().Contains(plat::fsItalic)) + N(F->GetStyle().Contains(plat::fsUnderline)) +
                  N(F->GetStyle().Contains(plat::fsStrikeOut));
  for (long long V :
       {(long long)C->GetValueType(), (long long)C->GetDigits(), (long long)C->GetTrimZero(),
        (long long)C->GetThousandSeparators(), (long long)C->GetHorAlignment(), (long long)C->GetVerAlignment(),
        (long long)C->GetGraphicHorAlign(), (long long)C->GetGraphicVerAlign(), (long long)C->GetTextLMargin(),
        (long long)C->GetTextRMargin(), (long long)C->GetTextTMargin(), (long long)C->GetTextBMargin(),
        (long long)C->GetGraphicLMargin(), (long long)C->GetGraphicRMargin(), (long long)C->GetGraphicTMargin(),
        (long long)C->GetGraphicBMargin(), (long long)C->GetWordWrap(), (long long)C->GetVerticalText(),
        (long long)C->GetShrinkToFit(), (long long)C->GetBackColor(), (long long)C->GetBrushStyle(),
        (long long)C->GetCellType(), (long long)C->GetFixCell(), (long long)C->GetReadOnly(),
        (long long)C->GetDirectInput(), (long long)C->GetPrintable(), (long long)C->GetLeftLine(),
        (long long)C->GetTopLine(), (long long)C->GetRightLine(), (long long)C->GetBottomLine(),
        (long long)C->GetLeftFrame(), (long long)C->GetTopFrame(), (long long)C->GetRightFrame(),
        (long long)C->GetBottomFrame(), (long long)C->GetLeftFrameWidth(), (long long)C->GetTopFrameWidth(),
        (long long)C->GetLeftFrameStyle(), (long long)C->GetLeftFrameColor()})
    S += " " + N(V);
  return S + " " + std::to_string(C->GetIncrement());
}

// Every position of the grid: its cell's settings, or "none".
std::vector<std::string> AllCells(TCustomVeltGrid* G) {
  std::vector<std::string> Out;
  for (int R = 0; R < G->GetRows(); ++R)
    for (int C = 0; C < G->GetCols(); ++C) Out.push_back(N(R) + "," + N(C) + ": " + CellLine(G->PeekCell(R, C)));
  return Out;
}

class EntityStyleBlockEdges : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(8, 6);
    Show();
    Option(vgoMultiSelect, true);
  }
  int Run(const std::function<void(TfrmEntityStyle&)>& Load,
          const std::function<void(TfrmEntityStyle&, TScriptedSession&)>& Steps) {
    TfrmEntityStyle D(nullptr);
    Load(D);
    TScriptedSession S;
    Steps(D, S);
    return D.ShowModal();
  }
  // Every page shown in turn, then OK.
  static void VisitAndOk(TfrmEntityStyle& D, TScriptedSession& S) {
    for (plat::TTabSheet* P : {D.tsNumber, D.tsAlign, D.tsFont, D.tsFrame, D.tsPattern, D.tsCellType, D.tsProtect})
      S.Do([&D, P] {
        D.PageControl1->SetActivePage(P);
        HeadlessHost::RunUntilIdle();
      });
    S.Click(Control(D.btnOK), 5, 5);
  }
  // A block of differing cells with a hole (2, 2) and, when asked, a merged
  // area over (3, 1)..(4, 2).
  void MakeBlock(bool Merged) {
    Resize(1, 1);
    Resize(8, 6);
    Grid->Cells(1, 1)->SetText(u"a");
    Grid->Cells(1, 1)->SetLeftFrame(true);
    Grid->Cells(1, 1)->SetReadOnly(true);
    Grid->Cells(1, 2)->SetValueType(vtFloat);
    Grid->Cells(1, 2)->SetDigits(4);
    Grid->Cells(1, 2)->SetText(u"1.25");
    Grid->Cells(1, 3)->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
    Grid->Cells(1, 3)->SetBackColor(plat::clYellow);
    Grid->Cells(2, 1)->SetCellType(ctCheckBox);
    Grid->Cells(2, 3)->SetTopLine(true);
    Grid->Cells(2, 3)->SetText(u"z");
    if (Merged) {
      Grid->MergeCells(3, 1, 4, 2);
      Grid->Cells(3, 1)->SetText(u"merged");
    }
    HeadlessHost::RunUntilIdle();
  }
  void Select(int Row, int Col, int R1, int C1, int R2, int C2) {
    Grid->SetRow(Row);
    Grid->SetCol(Col);
    Grid->SelectCells(R1, C1, R2, C2);
    HeadlessHost::RunUntilIdle();
  }
};

// OK with nothing touched, over blocks with a merged area, empty positions
// and the current cell at either end: no cell changes, no cell object is
// made, and the saved document is byte for byte the same.
TEST_F(EntityStyleBlockEdges, UntouchedOkChangesNoCellAndNoByte) {
  struct {
    const char* Name;
    bool Merged;
    int Row, Col;
  } Cases[] = {
      {"current cell at the start", false, 1, 1},
      {"current cell at the end", false, 4, 3},
      {"a merged area, current cell at the start", true, 1, 1},
      {"a merged area, current cell inside it", true, 4, 2},
      {"a merged area, current cell at the end", true, 4, 3},
      {"current cell on an empty position", false, 2, 2},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MakeBlock(Case.Merged);
    Select(Case.Row, Case.Col, 1, 1, 4, 3);
    const auto Before = AllCells(Grid);
    const std::string Doc = Bytes(Grid);
    EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetCell(Case.Row, Case.Col, Grid); }, VisitAndOk), plat::mrOk);
    EXPECT_TRUE(plat::MessageBoxCalls().empty());
    const auto After = AllCells(Grid);
    for (std::size_t K = 0; K < Before.size(); ++K) EXPECT_EQ(After[K], Before[K]);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Doc));
  }
}

// Cancel after edits on every kind of control of a mixed block, with a
// merged area: no cell and no byte changes.
TEST_F(EntityStyleBlockEdges, CancelAfterEditsChangesNoCellAndNoByte) {
  MakeBlock(true);
  Select(1, 1, 1, 1, 4, 3);
  const auto Before = AllCells(Grid);
  const std::string Doc = Bytes(Grid);
  EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetCell(1, 1, Grid); },
                [](TfrmEntityStyle& D, TScriptedSession& S) {
                  S.Do([&D] { D.PageControl1->SetActivePage(D.tsProtect); });
                  S.Click(Control(D.chkReadOnly), 3, 3);
                  S.Do([&D] { D.PageControl1->SetActivePage(D.tsAlign); });
                  S.Do([&D] {
                    D.edtMargin[0]->SetFocus();
                    HeadlessHost::TypeText(u"9");
                  });
                  S.Do([&D] { D.PageControl1->SetActivePage(D.tsFrame); });
                  S.Click(Control(D.btnFrames[0]), 5, 5);
                  S.Click(Control(D.btnCancel), 5, 5);
                }),
            plat::mrCancel);
  const auto After = AllCells(Grid);
  for (std::size_t K = 0; K < Before.size(); ++K) EXPECT_EQ(After[K], Before[K]);
  EXPECT_TRUE(SameDoc(Bytes(Grid), Doc));
}

// The border page's buttons give every cell of the block the lines and
// frames they name, even where the current cell had them already.
TEST_F(EntityStyleBlockEdges, BorderButtonsReachEveryCellOfTheBlock) {
  struct {
    const char* Name;
    bool Frames;
    int Button;     // all, top, bottom, left, right, none
    int Left, Top;  // what every cell shows after; -1 each keeps its own
  } Cases[] = {
      {"all frames", true, 0, 1, 1},  {"left frame", true, 3, 1, -1}, {"no frames", true, 5, 0, 0},
      {"all lines", false, 0, 1, 1},  {"left line", false, 3, 1, -1}, {"no lines", false, 5, 0, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Resize(1, 1);
    Resize(8, 6);
    // The current cell and the third have a left frame and line but no top
    // ones; the middle cell the other way round.
    for (int C : {1, 3}) {
      Grid->Cells(1, C)->SetLeftFrame(true);
      Grid->Cells(1, C)->SetTopLine(false);
    }
    Grid->Cells(1, 2)->SetTopFrame(true);
    Grid->Cells(1, 2)->SetLeftLine(false);
    Select(1, 1, 1, 1, 1, 3);
    std::vector<std::string> Before;
    for (int C = 1; C <= 3; ++C) Before.push_back(CellLine(Grid->PeekCell(1, C)));
    EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetCell(1, 1, Grid); },
                  [&](TfrmEntityStyle& D, TScriptedSession& S) {
                    S.Do([&D] { D.PageControl1->SetActivePage(D.tsFrame); });
                    S.Click(Control(Case.Frames ? D.btnFrames[Case.Button] : D.btnLines[Case.Button]), 5, 5);
                    S.Click(Control(D.btnOK), 5, 5);
                  }),
              plat::mrOk);
    for (int C = 1; C <= 3; ++C) {
      TCellInfo* Cell = Grid->PeekCell(1, C);
      ASSERT_NE(Cell, nullptr);
      if (Case.Left >= 0) {
        EXPECT_EQ(Case.Frames ? Cell->GetLeftFrame() : Cell->GetLeftLine(), Case.Left == 1) << C;
      }
      if (Case.Top >= 0) {
        EXPECT_EQ(Case.Frames ? Cell->GetTopFrame() : Cell->GetTopLine(), Case.Top == 1) << C;
      }
      // The other kind of border is untouched.
      const bool OtherTop = Case.Frames ? Cell->GetTopLine() : Cell->GetTopFrame();
      EXPECT_EQ(OtherTop, C == 2) << C;
    }
  }
}

// A block whose cells differ on a side: the border page shows that side as
// a gray checker, not as the current cell's line. OK with the side
// untouched leaves each cell's own line or frame there; the first click on
// the side (on the line or beside it on the picture) shows it for every
// cell, a second one hides it for every cell.
TEST_F(EntityStyleBlockEdges, MixedSidesShowMixedAndKeepEachCellsBorders) {
  enum TWhere { OnLine, BesidePicture };
  struct {
    const char* Name;
    bool Frame;  // the top frame, else the left grid line
    int Clicks;
    TWhere Where;
    int Want;  // every cell's side after; -1 each keeps its own
  } Cases[] = {
      {"frame untouched", true, 0, OnLine, -1},
      {"frame clicked on the line", true, 1, OnLine, 1},
      {"frame clicked on the picture", true, 1, BesidePicture, 1},
      {"frame clicked twice", true, 2, OnLine, 0},
      {"frame clicked twice on the picture", true, 2, BesidePicture, 0},
      {"line untouched", false, 0, OnLine, -1},
      {"line clicked on the line", false, 1, OnLine, 1},
      {"line clicked on the picture", false, 1, BesidePicture, 1},
      {"line clicked twice on the picture", false, 2, BesidePicture, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Resize(1, 1);
    Resize(8, 6);
    // Top frames: red and 2 wide on the current cell, none on the middle
    // one, black and 1 wide on the third. No left grid line on the current
    // cell only. Every cell has the same right frame, which is not mixed.
    for (int C = 1; C <= 3; ++C) {
      Grid->Cells(1, C)->SetRightFrame(true);
      Grid->Cells(1, C)->SetText(u"t" + plat::IntToStr(C));
    }
    Grid->Cells(1, 1)->SetTopFrame(true);
    Grid->Cells(1, 1)->SetTopFrameWidth(2);
    Grid->Cells(1, 1)->SetTopFrameColor(plat::clRed);
    Grid->Cells(1, 1)->SetLeftLine(false);
    Grid->Cells(1, 3)->SetTopFrame(true);
    Select(1, 1, 1, 1, 1, 3);
    const auto Before = AllCells(Grid);
    plat::TColor Top[2] = {}, Left[2] = {}, Right[2] = {};
    EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetCell(1, 1, Grid); },
                  [&](TfrmEntityStyle& D, TScriptedSession& S) {
                    S.Do([&] {
                      D.PageControl1->SetActivePage(D.tsFrame);
                      HeadlessHost::RunUntilIdle();
                      // Two neighbouring pixels along the line's first row
                      // or column.
                      auto Pixels = [](TLine* L, plat::TColor* Out) {
                        const bool Across = L->GetLineShape() == lsTopLine;
                        for (int K = 0; K < 2; ++K)
                          Out[K] = HeadlessHost::PixelAt(L->GetParent(), L->GetLeft() + (Across ? 4 + K : 0),
                                                         L->GetTop() + (Across ? 0 : 4 + K));
                      };
                      Pixels(D.TopFrame, Top);
                      Pixels(D.LeftLine, Left);
                      Pixels(D.RightFrame, Right);
                    });
                    TLine* Side = Case.Frame ? D.TopFrame : D.LeftLine;
                    for (int K = 0; K < Case.Clicks; ++K)
                      S.Do([&Case, Side] {
                        // On the line's first pixel row (or column) at its
                        // middle, or 6 pixels beside it on the picture.
                        const int Off = Case.Where == OnLine ? 0 : 6;
                        const bool Across = Side->GetLineShape() == lsTopLine;
                        const int X = Side->GetLeft() + (Across ? Side->GetWidth() / 2 : Off);
                        const int Y = Side->GetTop() + (Across ? Off : Side->GetHeight() / 2);
                        HeadlessHost::Click(Side->GetParent(), X, Y);
                      });
                    S.Click(Control(D.btnOK), 5, 5);
                  }),
              plat::mrOk);
    // Mixed: gray and the picture's white in turn; the same frame on every
    // cell shows as it is.
    EXPECT_EQ(Top[0], plat::clGray);
    EXPECT_EQ(Top[1], plat::clWhite);
    EXPECT_EQ(Left[0], plat::clGray);
    EXPECT_EQ(Left[1], plat::clWhite);
    EXPECT_EQ(Right[0], plat::clBlack);
    EXPECT_EQ(Right[1], plat::clBlack);
    const auto After = AllCells(Grid);
    for (int C = 1; C <= 3; ++C) {
      TCellInfo* Cell = Grid->PeekCell(1, C);
      ASSERT_NE(Cell, nullptr);
      const bool Has = Case.Frame ? Cell->GetTopFrame() : Cell->GetLeftLine();
      if (Case.Want < 0) {
        EXPECT_EQ(After[std::size_t(1 * 6 + C)], Before[std::size_t(1 * 6 + C)]);
        continue;
      }
      EXPECT_EQ(Has, Case.Want == 1) << C;
      if (Case.Frame && Case.Want == 1) {
        // The page's frame, on the current cell too.
        EXPECT_EQ(Cell->GetTopFrameWidth(), 1) << C;
        EXPECT_EQ(Cell->GetTopFrameColor(), Grid->PeekCell(1, 3)->GetTopFrameColor()) << C;
        EXPECT_EQ(Cell->GetTopFrameStyle(), plat::psSolid) << C;
      }
      // The other sides are untouched.
      EXPECT_TRUE(Cell->GetRightFrame()) << C;
      if (Case.Frame) EXPECT_EQ(Cell->GetLeftLine(), C != 1) << C;
      else EXPECT_EQ(Cell->GetTopFrame(), C != 2) << C;
    }
  }
}

// Column mode on a block of columns: OK untouched leaves every column as it
// was; a check box set reaches every column of the block.
TEST_F(EntityStyleBlockEdges, ColumnBlockUntouchedKeepsEveryColumn) {
  Grid->Columns(1)->SetReadOnly(true);
  Grid->Columns(2)->SetHorAlignment(plat::taRightJustify);
  Grid->Columns(3)->SetValueType(vtFloat);
  Grid->Columns(3)->SetDigits(5);
  Select(1, 1, 1, 1, 3, 3);
  const std::string Doc = Bytes(Grid);
  EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetColumn(Grid->Columns(1), Grid); }, VisitAndOk), plat::mrOk);
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_TRUE(SameDoc(Bytes(Grid), Doc));
  EXPECT_TRUE(Grid->Columns(1)->GetReadOnly());
  EXPECT_FALSE(Grid->Columns(2)->GetReadOnly());
  EXPECT_EQ(Grid->Columns(2)->GetHorAlignment(), plat::taRightJustify);
  EXPECT_EQ(Grid->Columns(3)->GetDigits(), 5);
}

// Column mode on a block of columns that differ: the differing settings show
// mixed, and one given a value, even the first column's own, reaches every
// column of the block and nothing else changes.
TEST_F(EntityStyleBlockEdges, ColumnBlockMixedSettingGivenAValueReachesEveryColumn) {
  struct {
    const char* Name;
    int Clicks;  // on the read-only box, from grayed
    int Want;    // every column's read-only after; -1 each keeps its own
  } Cases[] = {{"checked", 1, 1}, {"checked and cleared", 2, 0}, {"round to grayed", 3, -1}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Resize(1, 1);
    Resize(8, 6);
    Grid->Columns(1)->SetReadOnly(true);
    Grid->Columns(2)->SetHorAlignment(plat::taRightJustify);
    Grid->Columns(3)->SetReadOnly(true);
    Select(1, 1, 1, 1, 3, 3);
    plat::TCheckBoxState Shown = plat::cbUnchecked;
    EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetColumn(Grid->Columns(1), Grid); },
                  [&](TfrmEntityStyle& D, TScriptedSession& S) {
                    S.Do([&] {
                      D.PageControl1->SetActivePage(D.tsProtect);
                      Shown = D.chkReadOnly->GetState();
                    });
                    for (int K = 0; K < Case.Clicks; ++K) S.Click(Control(D.chkReadOnly), 3, 3);
                    S.Click(Control(D.btnOK), 5, 5);
                  }),
              plat::mrOk);
    EXPECT_EQ(Shown, plat::cbGrayed);
    for (int C = 1; C <= 3; ++C)
      EXPECT_EQ(Grid->Columns(C)->GetReadOnly(), Case.Want < 0 ? C != 2 : Case.Want == 1) << C;
    EXPECT_EQ(Grid->Columns(2)->GetHorAlignment(), plat::taRightJustify);
    EXPECT_EQ(Grid->Columns(1)->GetHorAlignment(), Grid->Columns(3)->GetHorAlignment());
  }
}

// A block of 1,000 rows by 50 columns, mostly empty: the dialog opens and
// OK untouched ends without making a cell object or changing a byte.
TEST_F(EntityStyleBlockEdges, LargeBlockOpensAndOkChangesNothing) {
  Resize(1002, 52);
  for (int R = 1; R <= 1000; R += 7) Grid->Cells(R, 1 + R % 50)->SetText(u"v" + plat::IntToStr(R));
  Grid->Cells(500, 25)->SetReadOnly(true);
  Select(1, 1, 1, 1, 1000, 50);
  const std::string Doc = Bytes(Grid);
  int Objects = 0;
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < Grid->GetCols(); ++C) Objects += Grid->PeekCell(R, C) != nullptr;
  EXPECT_EQ(Run([&](TfrmEntityStyle& D) { D.SetCell(1, 1, Grid); },
                [](TfrmEntityStyle& D, TScriptedSession& S) { S.Click(Control(D.btnOK), 5, 5); }),
            plat::mrOk);
  int After = 0;
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < Grid->GetCols(); ++C) After += Grid->PeekCell(R, C) != nullptr;
  EXPECT_EQ(After, Objects);
  EXPECT_TRUE(SameDoc(Bytes(Grid), Doc));
}

}  // namespace block_edges
}  // namespace velt::testing
