// Hostile handlers in operations the event tables do not drive: automatic
// row height, width changes during auto width, pasting tab-separated text
// and cell blocks, copying, sorting formula cells, saving to a compressed
// stream. Each test states what must hold afterwards, beyond "no crash".
// The cases that fit the operations' table (automatic height measured with
// OnGetText or OnGetCellData, pasting tab-separated text, a block's
// recalculation, typing and a combo's pick raising OnChange) are rows
// there: OperationEventTableTest.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "grid_panels/PanelFixture.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace {

// The using declarations make fixture members public, because the free helpers below work on an
// AttackTest from outside. Most handlers share one pattern: Struck++ == 0 lets the first call do
// the damage, while later calls just count.
class AttackTest : public PanelFixture {
 public:
  using PanelFixture::Form;
  using PanelFixture::Grid;
  using PanelFixture::Advance;
  using PanelFixture::Option;
  void SetUp() override {
    PanelFixture::SetUp();
    Resize(6, 4);
    // The texts go in before any test sets a handler, so filling the grid strikes nothing.
    for (int R = 0; R < 6; ++R)
      for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(Id(R, C));
    plat::ResetClipboard();
    Option(vgoEditing, true);
    Option(vgoMultiSelect, true);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
    // The flag is shared between the fixture and the watcher on the form, so it outlasts the form.
    // TearDown needs it because the raw Form pointer does not change when the form is destroyed.
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
  }
  // Queued answers and the clipboard are not part of the fixture, so they are cleared before the
  // early return; otherwise they would reach the next test. The base teardown is skipped when
  // EndWhereGone reports that it has dealt with a missing form or grid.
  void TearDown() override {
    plat::ClearMenuAnswers();
    plat::ClearModalAnswers();
    plat::ResetClipboard();
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    PanelFixture::TearDown();
  }
  // The first digit names the row and the second the column: row 2, column 1 gives (2 + 1) * 10 +
  // 1 = "31". This holds for rows 0 to 8 and columns 0 to 9, enough for the 6 x 4 grid.
  static std::u16string Id(int R, int C) {
    const std::string S = std::to_string((R + 1) * 10 + C);
    return std::u16string(S.begin(), S.end());
  }
  void Select(int R1, int C1, int R2, int C2) {
    Grid->SetRow(R1);
    Grid->SetCol(C1);
    Grid->SelectCells(R1, C1, R2, C2);
  }
  // Drops the block left by an earlier Select, so that a following paste starts from this one
  // cell.
  void At(int R, int C) {
    Grid->ClearSelection();
    Grid->SetRow(R);
    Grid->SetCol(C);
  }
  // The pointer is cleared so that later checks and TearDown can tell that the grid is gone. An
  // event handler belongs to the grid it destroys here, so this call has to be its last step: its
  // captures may no longer exist afterwards.
  void FreeGrid() {
    delete Grid;
    Grid = nullptr;
  }
  // Every row still holds only its own texts.
  void RowsKeepTheirTexts() {
    if (!Grid) return;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      // -1 means that no original text has been met in this row yet; the first one found sets the
      // digit for the rest.
      int Origin = -1;
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        const std::u16string T = Cell ? Cell->GetText() : std::u16string();
        // Empty cells and texts a test wrote itself, such as "a", "one" or a formula, say nothing
        // about the row and are passed over. A row holding "20" and "31" fails, because '2' and
        // '3' differ.
        if (T.size() != 2 || T[0] < u'1' || T[0] > u'9') continue;
        if (Origin < 0) Origin = T[0];
        EXPECT_EQ(Origin, T[0]) << "row " << R << " mixes rows";
      }
    }
  }
  std::shared_ptr<bool> FormGone;
  // Counts handler calls, or dialogs shown. Tests that require the event check it; others print
  // it, since they must hold whether or not the event is raised.
  int Struck = 0;
};

// ---- Automatic row height.

void MakeTall(TCustomVeltGrid* G) {
  // Four lines in column 1 make each row need more than one line's height, so measuring has work
  // to do. Row 2 ends in "d 31", which keeps its origin readable.
  for (int R = 0; R < G->GetRows(); ++R) {
    TCellInfo* Cell = G->Cells(R, 1);
    Cell->SetAutoHeight(true);
    Cell->SetText(u"a\r\nb\r\nc\r\nd " + AttackTest::Id(R, 1));
  }
}

TEST_F(AttackTest, AutoHeightRowHeightChangedFreesGrid) {
  MakeTall(Grid);
  Grid->OnRowHeightChanged = [this](plat::TObject*, int) {
    if (Struck++ == 0) FreeGrid();
  };
  Grid->CalAutoHeight();
  // The height change raises no handler today; the case only guards it.
}

TEST_F(AttackTest, AutoHeightRowHeightChangedDeletesAllRows) {
  MakeTall(Grid);
  Grid->OnRowHeightChanged = [this](plat::TObject*, int) {
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->CalAutoHeight();
  // A repaint walks the rows again, so a leftover reference to a deleted row would show up here
  // and not in a later test.
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
}

TEST_F(AttackTest, AutoHeightColGetTextDeletesAllRows) {
  MakeTall(Grid);
  Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) {
    // The request comes while the column is being measured, so the pass has to finish on the rows
    // it started with before they go.
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->CalAutoHeight_Col(1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
  EXPECT_EQ(Grid->GetRows(), 0) << "the deferred delete ran once the pass ended";
}

TEST_F(AttackTest, AutoHeightGetCellDataClears) {
  MakeTall(Grid);
  Grid->OnGetCellData = [this](plat::TObject*, int, int, TCellData*) {
    // Clear is asked for from inside the reading of a cell's data, with the remaining rows still
    // to be measured.
    if (Struck++ == 0) Grid->Clear();
  };
  Grid->CalAutoHeight();
  EXPECT_GE(Struck, 1);
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
}

TEST_F(AttackTest, AutoHeightRowHeightChangedReleasesForm) {
  MakeTall(Grid);
  Grid->OnRowHeightChanged = [this](plat::TObject*, int) {
    // Release lets the current call finish before the form goes, unlike delete, so the
    // RunUntilIdle below belongs to the case.
    if (Struck++ == 0) Form->Release();
  };
  Grid->CalAutoHeight();
  plat::HeadlessHost::RunUntilIdle();
}

// ---- Auto width: the width change itself raises a handler.

TEST_F(AttackTest, AutoWidthColWidthChangedFreesGrid) {
  Grid->Cells(2, 1)->SetText(u"a rather long text that widens the column");
  Grid->OnColWidthChanged = [this](plat::TObject*, int) {
    if (Struck++ == 0) FreeGrid();
  };
  // One pixel inside the right edge of column 1's header is where a double click asks for auto
  // width. The position is taken beforehand because the grid may be gone once the click returns.
  const int Edge = Top()->TopCellRect(1).Right - 1;
  plat::HeadlessHost::DoubleClick(Top(), Edge, 8);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
}

TEST_F(AttackTest, AutoWidthColWidthChangedShrinksColumns) {
  Grid->Cells(2, 3)->SetText(u"a rather long text that widens the column");
  Grid->OnColWidthChanged = [this](plat::TObject*, int) {
    // Column 3 is removed while its own AutoWidth is still running.
    if (Struck++ == 0) Grid->SetCols(1);
  };
  Grid->Columns(3)->AutoWidth();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
  EXPECT_EQ(Grid->GetCols(), 1);
}

// ---- Paste of tab-separated text: each written cell raises OnChange.

void PutText(const std::u16string& T) { plat::Clipboard()->SetAsText(T); }

TEST_F(AttackTest, PasteTabbedChangeDeletesAllRows) {
  // Three lines of two values cover rows 1 to 3 and columns 1 to 2. The handler strikes at the
  // first written cell, with up to five still to come.
  PutText(u"a\tb\r\nc\td\r\ne\tf\r\n");
  At(1, 1);
  Grid->OnChange = [this](plat::TObject*, int, int) {
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->PasteFromClipBoard(true);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
}

TEST_F(AttackTest, PasteTabbedChangeFreesGrid) {
  PutText(u"a\tb\r\nc\td\r\n");
  At(1, 1);
  Grid->OnChange = [this](plat::TObject*, int, int) {
    // The paste still has values to write when its grid disappears, so it must notice that before
    // the next cell.
    if (Struck++ == 0) FreeGrid();
  };
  Grid->PasteFromClipBoard(true);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
}

// ---- The combo editor's drop-down.

void Combo(AttackTest& T) {
  // Makes cell (2, 1) a combo with two items, then clicks it and presses F2 to edit it. Callers
  // set their handlers after this, so the set-up cannot use up the one strike.
  TCellInfo* Cell = T.Grid->Cells(2, 1);
  Cell->SetCellType(ctCombo);
  for (auto I : {u"one", u"two"}) Cell->GetItems()->Add(I);
  plat::HeadlessHost::Click(T.Grid, T.Grid->CellRect(2, 1).Left + 5, T.Grid->CellRect(2, 1).Top + 5);
  T.Advance(1000);
  plat::HeadlessHost::KeyPress(plat::VK_F2);
}

TEST_F(AttackTest, DropDownDrawCellColorFreesGrid) {
  Combo(*this);
  Grid->OnDrawCellColor = [this](plat::TObject*, int, int, plat::TColor&) {
    if (Struck++ == 0) FreeGrid();
  };
  // Alt+Down opens the list, and the handler may free the grid while the list is being shown.
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
  plat::HeadlessHost::RunUntilIdle();
  std::printf("DropDownDrawCellColorFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, DropDownGetTextDeletesRow) {
  Combo(*this);
  Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) {
    // Row 2 is the row whose list is being opened, so the editor loses its cell in the middle of
    // the action.
    if (Struck++ == 0) Grid->DeleteRow(2);
  };
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
  plat::HeadlessHost::RunUntilIdle();
  if (Grid) {
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
  std::printf("DropDownGetTextDeletesRow: raised %d\n", Struck);
}

TEST_F(AttackTest, TypingChangeDeletesRow) {
  plat::HeadlessHost::Click(Grid, Grid->CellRect(2, 1).Left + 5, Grid->CellRect(2, 1).Top + 5);
  Advance(1000);
  plat::HeadlessHost::KeyPress(plat::VK_F2);
  // Set once the editor is open, so the first change it sees comes from the typed character.
  Grid->OnChange = [this](plat::TObject*, int, int) {
    if (Struck++ == 0) Grid->DeleteRow(2);
  };
  plat::HeadlessHost::TypeText(u"q");
  plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_GE(Struck, 1);
  RowsKeepTheirTexts();
  // After the deletion, old row 3 sits at index 2. A commit that went by the stored row number
  // would write "q" there, so every cell is searched.
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < Grid->GetCols(); ++C)
      if (TCellInfo* Cell = Grid->PeekCell(R, C)) {
        const std::u16string T = Cell->GetText();
        EXPECT_TRUE(T.find(u'q') == std::u16string::npos) << "typed text in " << R << "," << C;
      }
}

TEST_F(AttackTest, DropDownPickSetTextDeletesRow) {
  Combo(*this);
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssAlt});
  // Set after the list is open, so the strike falls on storing the picked item rather than on
  // opening the list.
  Grid->OnSetText = [this](plat::TObject*, int, int, plat::UnicodeString&) {
    if (Struck++ == 0) Grid->DeleteRow(2);
  };
  plat::HeadlessHost::KeyPress(plat::VK_DOWN);
  plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("DropDownPickSetTextDeletesRow: raised %d\n", Struck);
  RowsKeepTheirTexts();
  // The picked text went nowhere: its row is gone.
  for (int R = 0; R < Grid->GetRows(); ++R)
    for (int C = 0; C < Grid->GetCols(); ++C) {
      TCellInfo* Cell = Grid->PeekCell(R, C);
      if (!Cell) continue;
      // Both items are checked, so the result does not depend on which one the keys picked.
      EXPECT_NE(Cell->GetText(), u"one") << R << "," << C;
      EXPECT_NE(Cell->GetText(), u"two") << R << "," << C;
    }
}

// ---- Copy and paste of a cell block.

TEST_F(AttackTest, CopyBlockGetTextShrinksGrid) {
  Select(1, 0, 4, 3);
  Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) {
    if (Struck++ == 0) {
      // Most of the selected block lies outside the 2 x 1 grid asked for here, yet the copy must
      // still hold all 16 cells.
      Grid->SetCols(1);
      Grid->SetRows(2);
    }
  };
  Grid->CopyToClipBoard();
  EXPECT_GE(Struck, 1);
  // The copy holds the area as it was when it began; the handler's resize
  // ran after it.
  std::u16string Want;
  // Builds the expected text with tabs between columns and a line break after column 3, starting
  // with "20\t21\t22\t23" for row 1.
  for (int R = 1; R <= 4; ++R)
    for (int C = 0; C <= 3; ++C) Want += Id(R, C) + (C == 3 ? u"\r\n" : u"\t");
  EXPECT_EQ(plat::Clipboard()->GetAsText(), Want);
  EXPECT_EQ(Grid->GetRows(), 2);
  EXPECT_EQ(Grid->GetCols(), 1);
}

TEST_F(AttackTest, PasteBlockChangeDeletesAllRows) {
  // Three rows copied from the top and pasted at row 3 fill rows 3 to 5, so the block fits without
  // the grid having to grow.
  Select(0, 0, 2, 3);
  Grid->CopyToClipBoard();
  At(3, 0);
  Grid->OnChange = [this](plat::TObject*, int, int) {
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->PasteFromClipBoard(false);
  plat::HeadlessHost::RunUntilIdle();
  RowsKeepTheirTexts();
  std::printf("PasteBlockChangeDeletesAllRows: raised %d\n", Struck);
}

TEST_F(AttackTest, PasteBlockChangeFreesGrid) {
  Select(0, 0, 2, 3);
  Grid->CopyToClipBoard();
  At(3, 0);
  Grid->OnChange = [this](plat::TObject*, int, int) {
    // The strike comes from inside the paste, whose caller is still at work on the grid being
    // deleted.
    if (Struck++ == 0) FreeGrid();
  };
  Grid->PasteFromClipBoard(false);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("PasteBlockChangeFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, PasteBlockEvaluateDeletesAllRows) {
  Option(vgoAutoCalFormula, true);
  // The formulas stand in the copied block, so pasting it creates new formula cells to calculate.
  // OnEvaluate is set after the copy, which leaves the strike for the paste.
  Grid->Cells(0, 3)->SetText(u"=TICK(1)");
  Grid->Cells(1, 3)->SetText(u"=TICK(2)");
  Select(0, 0, 1, 3);
  Grid->CopyToClipBoard();
  At(3, 0);
  Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                            plat::Variant& Value, bool& Done) {
    Value = plat::Variant(0);
    Done = true;
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->PasteFromClipBoard(false);
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  std::printf("PasteBlockEvaluateDeletesAllRows: raised %d\n", Struck);
}

// A row inserted above while a block is pasted: the block's rows land
// together, below the inserted row or above it, never split.
TEST_F(AttackTest, PasteBlockChangeInsertsRowAbove) {
  Select(0, 0, 1, 3);
  Grid->CopyToClipBoard();
  At(3, 0);
  Grid->OnChange = [this](plat::TObject*, int, int) {
    // Inserting at index 0 moves every row down by one, so the paste target that began at row 3
    // now begins at row 4. Writing on by the old numbers would tear the block apart.
    if (Struck++ == 0) Grid->InsertRow(0, 1, false);
  };
  Grid->PasteFromClipBoard(false);
  plat::HeadlessHost::RunUntilIdle();
  RowsKeepTheirTexts();
  // The originals hold one "10" and one "20" in column 0 and the paste adds one of each. A lost,
  // doubled or overwritten row changes a count, and a torn row is caught by RowsKeepTheirTexts.
  int Tens1 = 0, Tens2 = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    TCellInfo* Cell = Grid->PeekCell(R, 0);
    if (Cell && Cell->GetText() == u"10") ++Tens1;
    if (Cell && Cell->GetText() == u"20") ++Tens2;
  }
  EXPECT_EQ(Tens1, 2) << "row 0 and its pasted copy";
  EXPECT_EQ(Tens2, 2) << "row 1 and its pasted copy";
  std::printf("PasteBlockChangeInsertsRowAbove: raised %d\n", Struck);
}

// ---- Sorting formula cells: the recalculation after the sort.

void Formulas(AttackTest& T) {
  // Each formula carries its own row's number: row 0 gets "=TICK(10)" and row 5 "=TICK(60)".
  // Callers set OnEvaluate afterwards, so entering the formulas does not strike.
  T.Option(vgoAutoCalFormula, true);
  for (int R = 0; R < T.Grid->GetRows(); ++R) T.Grid->Cells(R, 3)->SetText(u"=TICK(" + AttackTest::Id(R, 0) + u")");
}

TEST_F(AttackTest, SortEvaluateDeletesAllRows) {
  Formulas(*this);
  Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                            plat::Variant& Value, bool& Done) {
    Value = plat::Variant(0);
    Done = true;
    // The rows are asked to go while their formulas are being recalculated, when the sort has
    // already put them in order.
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  Grid->Sort(0, false);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("SortEvaluateDeletesAllRows: handler raised %d times, rows %d\n", Struck, Grid->GetRows());
}

TEST_F(AttackTest, SortEvaluateFreesGrid) {
  Formulas(*this);
  Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                            plat::Variant& Value, bool& Done) {
    // Value and Done are references into the running calculation, so they are filled in before the
    // strike; after it, what they refer to may be gone.
    Value = plat::Variant(0);
    Done = true;
    if (Struck++ == 0) FreeGrid();
  };
  Grid->Sort(0, false);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("SortEvaluateFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, SortEvaluateReSorts) {
  Formulas(*this);
  Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                            plat::Variant& Value, bool& Done) {
    Value = plat::Variant(0);
    Done = true;
    // The counter goes up before the inner sort starts, so evaluations raised by that sort do not
    // start a third one.
    if (Struck++ == 0) Grid->Sort(1, true);
  };
  Grid->Sort(0, false);
  plat::HeadlessHost::RunUntilIdle();
  // Whichever order wins, each row must have moved as a whole.
  RowsKeepTheirTexts();
  std::printf("SortEvaluateReSorts: raised %d\n", Struck);
}

TEST_F(AttackTest, SortCompareShrinksColumns) {
  Grid->OnSortCompareFunc = [this](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                   int&) {
    // The sort runs on column 2, which this removes while two of its texts are being compared.
    if (Struck++ == 0) Grid->SetCols(1);
  };
  Grid->Sort(2, false);
  plat::HeadlessHost::RunUntilIdle();
  RowsKeepTheirTexts();
  std::printf("SortCompareShrinksColumns: raised %d\n", Struck);
}

TEST_F(AttackTest, SortCompareFreesGrid) {
  Grid->OnSortCompareFunc = [this](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                   int&) {
    // The comparison result is left as it came, and the sort has to stop without asking the freed
    // grid for more texts.
    if (Struck++ == 0) FreeGrid();
  };
  Grid->Sort(2, false);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("SortCompareFreesGrid: raised %d\n", Struck);
}

// ---- Save into a compressed stream.

TEST_F(AttackTest, SaveCompressedStreamProgressFreesGrid) {
  Grid->OnSaveProgress = [this](plat::TObject*, int, int) {
    if (Struck++ == 0) FreeGrid();
  };
  plat::TMemoryStream S;
  // Giving up the save with a library exception is an accepted outcome; an exception of another
  // type would fail the test. The stream belongs to the test and outlives the grid.
  try {
    Grid->SaveToStream(&S, true, true);
  } catch (const plat::Exception&) {
  }
  EXPECT_GE(Struck, 1);
}

TEST_F(AttackTest, SaveUncompressedStreamProgressClears) {
  Grid->OnSaveProgress = [this](plat::TObject*, int, int) {
    // The grid is emptied between two progress reports, so the save cannot count on the rows it
    // set out to write.
    if (Struck++ == 0) Grid->Clear();
  };
  plat::TMemoryStream S;
  try {
    Grid->SaveToStream(&S, false, true);
  } catch (const plat::Exception&) {
  }
  EXPECT_GE(Struck, 1);
}

// ---- Grouping with footers (subtotals).

void Sales(AttackTest& T) {
  // The keys form three groups: A in rows 1, 3 and 5, B in rows 0 and 2, C in row 4. Column 2
  // holds the numbers "12" to "62", which gives the sum in the footers something to add up.
  const char16_t* Keys[] = {u"B", u"A", u"B", u"A", u"C", u"A"};
  for (int R = 0; R < 6; ++R) T.Grid->Cells(R, 0)->SetText(Keys[R]);
  T.Grid->Columns(2)->SetFormulaType(ftSum);
}

TEST_F(AttackTest, GroupFootersSortedDeletesAllRows) {
  Sales(*this);
  Grid->OnSorted = [this](plat::TObject*, int) {
    if (Struck++ == 0) {
      Grid->DeleteRows(0, Grid->GetRows());
      // The row count is printed right after the request, after Group and after the idle run,
      // which shows at what point a deletion would take effect.
      std::printf("GroupFootersSortedDeletesAllRows: rows right after the request %d\n", Grid->GetRows());
    }
  };
  Grid->Group(u"0:ASC:True", -1, true);
  std::printf("GroupFootersSortedDeletesAllRows: rows after Group %d\n", Grid->GetRows());
  plat::HeadlessHost::RunUntilIdle();
  // A grouped grid refuses DeleteRows outside handlers too (the case
  // below): the grouped rows stand whole.
  EXPECT_EQ(Grid->GetRows(), 13);
  std::printf("GroupFootersSortedDeletesAllRows: raised %d, rows %d, grouped %d\n", Struck, Grid->GetRows(),
              Grid->GetGrouped());
}

// The control for the case above: the same request outside any handler.
TEST_F(AttackTest, GroupFootersThenDeleteAllRowsOutsideAHandler) {
  Sales(*this);
  Grid->Group(u"0:ASC:True", -1, true);
  Grid->DeleteRows(0, Grid->GetRows());
  std::printf("GroupFootersThenDeleteAllRowsOutsideAHandler: rows %d\n", Grid->GetRows());
}

TEST_F(AttackTest, GroupFootersSortedFreesGrid) {
  Sales(*this);
  Grid->OnSorted = [this](plat::TObject*, int) {
    // The grid goes as soon as the sort inside Group reports its end, with the rest of the
    // grouping still ahead.
    if (Struck++ == 0) FreeGrid();
  };
  Grid->Group(u"0:ASC:True", -1, true);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("GroupFootersSortedFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, GroupFootersRowVisibleChangedFreesGrid) {
  Sales(*this);
  Grid->OnRowVisibleChanged = [this](plat::TObject*, int) {
    // A change of row visibility can come from the middle of grouping, so Group must stop using
    // the grid once this returns.
    if (Struck++ == 0) FreeGrid();
  };
  Grid->Group(u"0:ASC:True", -1, true);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("GroupFootersRowVisibleChangedFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, GroupFootersRowVisibleChangedClears) {
  Sales(*this);
  Grid->OnRowVisibleChanged = [this](plat::TObject*, int) {
    // Clear takes away the rows whose visibility is being changed, and the repaint below then has
    // to cope with what is left.
    if (Struck++ == 0) Grid->Clear();
  };
  Grid->Group(u"0:ASC:True", -1, true);
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  std::printf("GroupFootersRowVisibleChangedClears: raised %d\n", Struck);
}

TEST_F(AttackTest, GroupFootersCompareShrinksColumns) {
  Sales(*this);
  Grid->OnSortCompareFunc = [this](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                   int&) {
    // Column 0, which is grouped by, stays, while column 2 with its sum goes during the
    // comparison. The footers must not rely on a column looked up earlier.
    if (Struck++ == 0) Grid->SetCols(1);
  };
  Grid->Group(u"0:ASC:True", -1, true);
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  std::printf("GroupFootersCompareShrinksColumns: raised %d\n", Struck);
}

// ---- The filter menu.

TEST_F(AttackTest, FilterNonBlanksRowVisibleChangedFreesGrid) {
  // Two blank cells give the filter two rows to hide, 2 and 4, so a strike at the first leaves the
  // second still to do.
  Grid->Cells(2, 1)->SetText(u"");
  Grid->Cells(4, 1)->SetText(u"");
  Grid->OnRowVisibleChanged = [this](plat::TObject*, int) {
    if (Struck++ == 0) FreeGrid();
  };
  ChooseFilter(1, ftNonBlanks);
  plat::HeadlessHost::RunUntilIdle();
  std::printf("FilterNonBlanksRowVisibleChangedFreesGrid: raised %d\n", Struck);
}

TEST_F(AttackTest, FilterNonBlanksRowVisibleChangedDeletesAllRows) {
  Grid->Cells(2, 1)->SetText(u"");
  Grid->Cells(4, 1)->SetText(u"");
  Grid->OnRowVisibleChanged = [this](plat::TObject*, int) {
    // With all rows asked to go after the first change, the filter's loop must not run on to row 4
    // by its old count.
    if (Struck++ == 0) Grid->DeleteRows(0, Grid->GetRows());
  };
  ChooseFilter(1, ftNonBlanks);
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  std::printf("FilterNonBlanksRowVisibleChangedDeletesAllRows: raised %d\n", Struck);
}

// The custom filter's dialog is modal; while it shows, something frees
// the grid (a timer, another window), then the user presses OK.
TEST_F(AttackTest, FilterCustomDialogGridFreedThenOk) {
  // The callback runs while the dialog is open. The grid goes first and OK is pressed second, so
  // the filter continues after the modal loop with its grid gone.
  ChooseFilter(1, ftCustom, [this](plat::TCustomForm* F) {
    ++Struck;
    FreeGrid();
    Press(F, true);
  });
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Struck, 1) << "the dialog showed";
}

TEST_F(AttackTest, FilterCustomDialogRowsDeletedThenOk) {
  ChooseFilter(1, ftCustom, [this](plat::TCustomForm* F) {
    ++Struck;
    // Both the filtered column 1 and all rows vanish behind the open dialog, so OK applies a
    // condition to a column that is no longer there.
    Grid->SetCols(1);
    Grid->DeleteRows(0, Grid->GetRows());
    Press(F, true);
  });
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Struck, 1) << "the dialog showed";
}

TEST_F(AttackTest, FilterTop10DialogColumnsShrunkThenOk) {
  ChooseFilter(3, ftTop10, [this](plat::TCustomForm* F) {
    ++Struck;
    // The rows stay this time, but column 3, whose values the filter would rank, is gone before
    // OK.
    Grid->SetCols(1);
    Press(F, true);
  });
  plat::HeadlessHost::RunUntilIdle();
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Struck, 1) << "the dialog showed";
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A cell's own update block (a merge widened or narrowed, a cell's style
// copied, its 3-D look) ends with the grid's recalculation: an OnEvaluate
// handler that frees the grid there ends the edit without touching it.
TEST_F(AttackTest, ACellEditWhoseRecalculationFreesTheGridStopsThere) {
  // Each entry is a single edit that has to reach the recalculation by itself; the name shows up
  // in the trace when a round fails.
  const std::vector<std::pair<const char*, std::function<void(TCustomVeltGrid*)>>> Edits = {
      {"merge widened", [](TCustomVeltGrid* G) { G->Cells(0, 0)->SetCols(2); }},
      {"merge lengthened", [](TCustomVeltGrid* G) { G->Cells(0, 0)->SetRows(2); }},
      {"3-D look", [](TCustomVeltGrid* G) { G->Cells(0, 0)->SetCtl3D(true); }},
      {"style copied", [](TCustomVeltGrid* G) {
         // The set-up below has already made this cell red before the handler is set, so this line
         // repeats the value and the strike is left to Assign.
         G->Cells(1, 1)->SetBackColor(plat::clRed);
         G->Cells(0, 0)->Assign(G->Cells(1, 1));
       }},
  };
  for (const auto& [Name, Edit] : Edits) {
    SCOPED_TRACE(Name);
    // Every round ends with its grid freed, so from the second one on a new grid is built on the
    // same form. The options and cell contents are set again each time for that reason.
    if (!Grid) {
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
      Resize(6, 4);
    }
    Option(vgoAutoCalFormula, true);
    // The formula stands at (5, 3), outside the cells that a merge from (0, 0) over two rows or
    // columns would cover, so it remains there to be calculated.
    Grid->Cells(5, 3)->SetText(u"=TICK(1)");
    Grid->Cells(1, 1)->SetBackColor(plat::clRed);
    // Set last, so that writing the formula above does not free the grid during the set-up. No
    // counter is needed, since the handler goes with the grid at its first call.
    Grid->OnEvaluate = [this](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                              plat::Variant& Value, bool& Done) {
      Value = plat::Variant(0);
      Done = true;
      FreeGrid();
    };
    Edit(Grid);
    // The pointer is cleared in FreeGrid, which the handler alone calls here, so a null pointer
    // proves that the edit led to an evaluation.
    EXPECT_EQ(Grid, nullptr) << "the recalculation ran";
  }
}

}  // namespace
}  // namespace velt::testing
