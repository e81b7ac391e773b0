// The event rule's refinements, each met by the ordinary handler that broke
// it: an after-event's handler that appends a row and fills it, a handler
// that deletes each row the Delete key empties, an import or a grouping's
// removal asked for from inside another operation, a row insert that copies
// styles under an OnChange handler, and typing over a handler that deletes
// the row or the grid. Driven by clicks and keys; each checks what survived.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

constexpr int Rows0 = 7, Cols0 = 2;

// (r, c)'s first text: its row and column, so any cell tells where it came
// from.
std::u16string Origin(int R, int C) { return plat::Utf8ToUnicode("r" + std::to_string(R) + "c" + std::to_string(C)); }

class EventRuleTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(Rows0, Cols0);
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) Grid->Cells(R, C)->SetText(Origin(R, C));
    Option(vgoEditing, true);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    for (const auto& F : Files) std::remove(F.c_str());
    if (!Grid) {
      // A handler freed the grid; the form is left.
      delete Form;
      Form = nullptr;
      plat::HeadlessHost::RunUntilIdle();
      plat::ResetWindowSystem();
      return;
    }
    GridFixture::TearDown();
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : std::u16string();
  }
  // The original rows the grid shows, top down, by their first column.
  std::vector<std::u16string> Column0() {
    std::vector<std::u16string> Out;
    for (int R = 0; R < Grid->GetRows(); ++R) Out.push_back(Text(R, 0));
    return Out;
  }
  // Every original row but the ones listed, in order, each with both its
  // cells.
  void ExpectRowsBut(const std::vector<int>& Gone, const std::vector<std::u16string>& Blank = {}) {
    int At = 0;
    for (int R = 0; R < Rows0; ++R) {
      if (std::find(Gone.begin(), Gone.end(), R) != Gone.end()) continue;
      ASSERT_LT(At, Grid->GetRows()) << "row " << R << " missing";
      for (int C = 0; C < Cols0; ++C) EXPECT_EQ(Text(At, C), Origin(R, C)) << "grid row " << At << ", col " << C;
      ++At;
    }
    EXPECT_EQ(Grid->GetRows(), At);
  }
  void TypeAt(int R, int C, const std::u16string& Typed) {
    ClickCell(R, C);
    Advance(1000);
    Type(Typed);
  }
  std::string NewFile(const char* Ext) {
    Files.push_back("/tmp/velt_rule_" + std::to_string(getpid()) + "_" + std::to_string(Files.size()) + Ext);
    return Files.back();
  }
  std::vector<std::string> Files;
};

// ---- After-events run after the scope has closed ----

TEST_F(EventRuleTest, AnAfterEditHandlerAppendsARowAndFillsIt) {
  int Calls = 0;
  Grid->OnAfterEdit = [&](plat::TObject*, int, int) {
    ++Calls;
    // The common handler: append a row, then fill the last row. The append
    // has run when it returns, so the last row is the new one.
    Grid->AppendRow();
    Grid->Cells(Grid->GetRows() - 1, 0)->SetText(u"NEW");
  };
  TypeAt(2, 1, u"xy");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(Grid->GetRows(), Rows0 + 1);
  EXPECT_EQ(Text(Rows0, 0), u"NEW");
  EXPECT_EQ(Text(Rows0, 1), u"");
  EXPECT_EQ(Text(2, 1), u"xy");
  for (int R = 0; R < Rows0; ++R)
    if (R != 2) {
      EXPECT_EQ(Text(R, 1), Origin(R, 1)) << "row " << R;
    }
  for (int R = 0; R < Rows0; ++R) EXPECT_EQ(Text(R, 0), Origin(R, 0)) << "row " << R;
}

TEST_F(EventRuleTest, AnAfterEditHandlerAppendingOnEveryCommitKeepsEachTypedText) {
  Grid->OnAfterEdit = [&](plat::TObject*, int R, int) {
    Grid->AppendRow();
    Grid->Cells(Grid->GetRows() - 1, 0)->SetText(u"after " + Text(R, 1));
  };
  for (int R : {1, 3, 5}) {
    TypeAt(R, 1, plat::Utf8ToUnicode("t" + std::to_string(R)));
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
  }
  ASSERT_EQ(Grid->GetRows(), Rows0 + 3);
  EXPECT_EQ(Text(Rows0, 0), u"after t1");
  EXPECT_EQ(Text(Rows0 + 1, 0), u"after t3");
  EXPECT_EQ(Text(Rows0 + 2, 0), u"after t5");
  for (int R = 0; R < Rows0; ++R) {
    EXPECT_EQ(Text(R, 0), Origin(R, 0));
    EXPECT_EQ(Text(R, 1), R % 2 ? plat::Utf8ToUnicode("t" + std::to_string(R)) : Origin(R, 1));
  }
}

TEST_F(EventRuleTest, OnSortedSeesTheSortedRowsAndItsDeletionAppliesAtOnce) {
  std::vector<std::u16string> Seen;
  Grid->OnSorted = [&](plat::TObject*, int) {
    Seen = Column0();
    Grid->DeleteRow(0);
    // Read back at once: the deletion has run.
    Seen.push_back(Text(0, 0));
  };
  Grid->Sort(0, false);
  ASSERT_EQ(Seen.size(), static_cast<std::size_t>(Rows0 + 1));
  EXPECT_EQ(Seen[0], Origin(6, 0));
  EXPECT_EQ(Seen[Rows0], Origin(5, 0)) << "the handler's deletion waited";
  EXPECT_EQ(Grid->GetRows(), Rows0 - 1);
}

// ---- Queued edits follow their rows ----

// The Delete key clears a 2..4 selection: a handler that deletes each row
// it empties (struck on every call) deletes exactly those rows.
TEST_F(EventRuleTest, DeletingEachRowTheDeleteKeyEmptiesDeletesExactlyTheSelectedRows) {
  std::vector<int> Asked;
  Grid->OnChange = [&](plat::TObject*, int R, int) {
    Asked.push_back(R);
    Grid->DeleteRow(R);
  };
  ClickCell(2, 0);
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssShift});
  plat::HeadlessHost::KeyPress(plat::VK_DOWN, plat::TShiftState{plat::ssShift});
  plat::HeadlessHost::KeyPress(plat::VK_RIGHT, plat::TShiftState{plat::ssShift});
  plat::HeadlessHost::RunUntilIdle();
  Key(plat::VK_DELETE);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Asked, (std::vector<int>{2, 2, 3, 3, 4, 4})) << "the handler was asked for each cleared cell";
  ExpectRowsBut({2, 3, 4});
}

// A paste over rows 1..4 empties rows 2 and 4: a handler that deletes each
// row whose first cell a change emptied (struck on every call) deletes
// exactly those two, not the untouched row that moved into 4's place.
TEST_F(EventRuleTest, DeletingEachRowAPasteEmptiesDeletesExactlyThoseRows) {
  plat::ResetClipboard();
  plat::Clipboard()->SetAsText(u"p1\tq1\r\n\t\r\np3\tq3\r\n\t\r\n");
  std::vector<int> Deleted;
  Grid->OnChange = [&](plat::TObject*, int R, int C) {
    if (C != 0 || R < 0 || R >= Grid->GetRows() || !Text(R, 0).empty()) return;
    Deleted.push_back(R);
    Grid->DeleteRow(R);
  };
  Option(vgoCanPaste, true);
  ClickCell(1, 0);
  plat::HeadlessHost::KeyPress('V', plat::TShiftState{plat::ssCtrl});
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  EXPECT_EQ(Deleted, (std::vector<int>{2, 4}));
  ASSERT_EQ(Grid->GetRows(), Rows0 - 2);
  EXPECT_EQ(Column0(), (std::vector<std::u16string>{Origin(0, 0), u"p1", u"p3", Origin(5, 0), Origin(6, 0)}));
  for (int R : {0, 5, 6}) EXPECT_EQ(Text(R == 0 ? 0 : R - 2, 1), Origin(R, 1)) << "row " << R;
  EXPECT_EQ(Text(1, 1), u"q1");
  EXPECT_EQ(Text(2, 1), u"q3");
}

TEST_F(EventRuleTest, AQueuedDeletionFollowsItsRowThroughEarlierQueuedEdits) {
  {
    TOperationScope Scope(*Grid);
    Grid->DeleteRow(2);          // r2
    Grid->DeleteRow(4);          // r4: still the fifth row when asked
    Grid->InsertRow(6, 1, false);  // before r6
    Grid->DeleteRow(2);          // r2 again: gone by then, nothing
    EXPECT_EQ(Grid->GetRows(), Rows0);
  }
  ASSERT_EQ(Grid->GetRows(), Rows0 - 1);
  EXPECT_EQ(Column0(), (std::vector<std::u16string>{Origin(0, 0), Origin(1, 0), Origin(3, 0), Origin(5, 0), u"",
                                                     Origin(6, 0)}));
}

TEST_F(EventRuleTest, AQueuedDeletionOfManyRowsTakesTheRowsNamed) {
  Grid->SetRows(40);
  for (int R = 0; R < 40; ++R) Grid->Cells(R, 0)->SetText(Origin(R, 0));
  {
    TOperationScope Scope(*Grid);
    Grid->InsertRow(0, 2, false);
    Grid->DeleteRows(10, 20);  // r10 .. r29, wherever the insert moved them
  }
  ASSERT_EQ(Grid->GetRows(), 22);
  EXPECT_EQ(Text(0, 0), u"");
  EXPECT_EQ(Text(1, 0), u"");
  for (int R = 0; R < 10; ++R) EXPECT_EQ(Text(R + 2, 0), Origin(R, 0));
  for (int R = 30; R < 40; ++R) EXPECT_EQ(Text(R - 18, 0), Origin(R, 0));
}

TEST_F(EventRuleTest, AQueuedColumnDeletionFollowsItsColumn) {
  Grid->SetCols(4);
  for (int C = 0; C < 4; ++C) Grid->Cells(0, C)->SetText(Origin(0, C));
  {
    TOperationScope Scope(*Grid);
    Grid->DeleteCol(0);
    Grid->DeleteCol(3);
  }
  ASSERT_EQ(Grid->GetCols(), 2);
  EXPECT_EQ(Text(0, 0), Origin(0, 1));
  EXPECT_EQ(Text(0, 1), Origin(0, 2));
}

// ---- No operation answers for work it only queued ----

TEST_F(EventRuleTest, AnImportAskedForInsideAnOperationIsRefusedWithTheGridUnchanged) {
  const std::string Book = NewFile(".xlsx");
  ASSERT_TRUE(Grid->ExportToExcel(plat::Utf8ToUnicode(Book), nullptr));
  Grid->Cells(0, 0)->SetText(u"changed");
  bool Refused = false, Answered = false;
  Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) {
    try {
      Answered = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr);
    } catch (const EGridBusy&) {
      Refused = true;
    }
  };
  TypeAt(3, 1, u"typed");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(Refused);
  EXPECT_FALSE(Answered);
  EXPECT_EQ(Grid->GetRows(), Rows0);
  EXPECT_EQ(Text(0, 0), u"changed");
  EXPECT_EQ(Text(3, 1), u"typed");
}

TEST_F(EventRuleTest, AnImportFromOnAfterEditRunsWholeAndItsAnswerIsTrue) {
  const std::string Book = NewFile(".xlsx");
  ASSERT_TRUE(Grid->ExportToExcel(plat::Utf8ToUnicode(Book), nullptr));
  Grid->SetRows(3);
  bool Answered = false, Asked = false;
  Grid->OnAfterEdit = [&](plat::TObject*, int, int) {
    if (Asked) return;  // the import's own commits
    Asked = true;
    Answered = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr);
  };
  TypeAt(1, 1, u"typed");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Answered);
  // A true answer: the grid is the workbook.
  ASSERT_EQ(Grid->GetRows(), Rows0);
  for (int R = 0; R < Rows0; ++R)
    for (int C = 0; C < Cols0; ++C) {
      std::u16string T = Text(R, C);
      while (!T.empty() && T.back() == u' ') T.pop_back();
      EXPECT_EQ(T, Origin(R, C)) << R << ", " << C;
    }
}

std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TEST_F(EventRuleTest, CancelGroupFromOnSaveProgressWaitsForTheSave) {
  Grid->Group(u"0:ASC:False", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  const int GroupedRows = Grid->GetRows();
  const std::string Reference = NewFile(".vgd"), Saved = NewFile(".vgd");
  Grid->SaveToFile(plat::Utf8ToUnicode(Reference), true);
  int Calls = 0;
  Grid->OnSaveProgress = [&](plat::TObject*, int, int) {
    ++Calls;
    Grid->CancelGroup();
  };
  Grid->SaveToFile(plat::Utf8ToUnicode(Saved), true);
  Grid->OnSaveProgress = nullptr;
  EXPECT_GT(Calls, 0);
  // The file is the grouped grid as the save began; the grouping went after.
  EXPECT_EQ(ReadFile(Saved), ReadFile(Reference));
  EXPECT_FALSE(Grid->GetGrouped());
  EXPECT_LT(Grid->GetRows(), GroupedRows);
  ExpectRowsBut({});
}

// ---- Handlers that hold a cell, a position or an editor ----

TEST_F(EventRuleTest, InsertingARowWithStylesRaisesNoOnChange) {
  int Changes = 0;
  Grid->OnChange = [&](plat::TObject*, int, int) {
    ++Changes;
    Grid->Clear();
  };
  Grid->InsertRow(3, 2, true);
  Grid->AppendRow(1, true);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Changes, 0);
  ASSERT_EQ(Grid->GetRows(), Rows0 + 3);
  for (int R = 0; R < Rows0; ++R) EXPECT_EQ(Text(R < 3 ? R : R + 2, 0), Origin(R, 0));
  EXPECT_EQ(Text(3, 0), u"");
  EXPECT_EQ(Text(Rows0 + 2, 1), u"");
}

TEST_F(EventRuleTest, TypingOverAnOnGetReadOnlyThatDeletesTheRowKeepsTheOtherRows) {
  bool Deleted = false;
  ClickCell(3, 1);
  Advance(1000);
  Grid->OnGetReadOnly = [&](plat::TObject*, int R, int, bool&) {
    if (Deleted) return;
    Deleted = true;
    Grid->DeleteRow(R);
  };
  Type(u"z");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  EXPECT_TRUE(Deleted);
  // The typed row went (with or without the text); every other row as it was.
  ExpectRowsBut({3});
}

TEST_F(EventRuleTest, TypingOverAnOnGetReadOnlyThatDeletesTheGridEndsTheKey) {
  ClickCell(3, 1);
  Advance(1000);
  // The deletion frees this handler too: what it needs afterwards is read
  // out of it first.
  TVeltGrid** Slot = &Grid;
  Grid->OnGetReadOnly = [Slot](plat::TObject*, int, int, bool&) {
    TVeltGrid** At = Slot;
    delete *At;
    *At = nullptr;
  };
  Type(u"z");
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid, nullptr);
  EXPECT_EQ(Form->GetControlCount(), 0);
}

// ---- Deleting the grid inside its own handler ----

TEST_F(EventRuleTest, DeletingTheGridInOnSetCursorEndsTheMouseMove) {
  int Calls = 0;
  TVeltGrid** Slot = &Grid;
  Grid->OnSetCursor = [Slot, &Calls](plat::TObject*, int, int, const plat::TRect&, int, int, plat::TCursor&) {
    TVeltGrid** At = Slot;
    ++Calls;
    delete *At;
    *At = nullptr;
  };
  const plat::TPoint P = Centre(3, 1);
  plat::HeadlessHost::MouseMove(Grid, P.X, P.Y);
  if (Grid) plat::HeadlessHost::MouseMove(Grid, P.X + 2, P.Y + 1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Grid, nullptr);
  EXPECT_EQ(Form->GetControlCount(), 0);
}

// ---- A retired editor is freed only when none of its calls runs ----

// A spin editor's OnChange moves to another cell, whose editor is of
// another kind, and pumps messages while the spin step still runs: the
// spin editor survives its step, the step's text stays in its cell.
TEST_F(EventRuleTest, ASpinEditorRetiredByItsOwnChangeSurvivesAPumpInsideItsStep) {
  Grid->Cells(2, 1)->SetCellType(ctSpinEdit);
  Grid->Cells(2, 1)->SetText(u"5");
  Grid->Cells(4, 1)->SetCellType(ctMemo);
  ClickCell(2, 1);
  Advance(1000);
  Key(plat::VK_F2);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->GetEditorMode());
  int Changes = 0;
  Grid->OnChange = [&](plat::TObject*, int, int) {
    if (Changes++) return;
    Grid->SetRow(4);
    Grid->ShowEditor();
    plat::Application->ProcessMessages();
  };
  Key(plat::VK_UP);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(Grid->GetRows(), Rows0);
  EXPECT_EQ(Text(2, 1), u"6");
  for (int R = 0; R < Rows0; ++R)
    if (R != 2) {
      EXPECT_EQ(Text(R, 0), Origin(R, 0));
    }
}

}  // namespace
}  // namespace velt::testing
