// Text typed into a cell while the rows under the editor move: rows deleted
// or inserted above it, the grid sorted, grouped, rows hidden, the edited
// row deleted, from outside while the editor is open (as a timer would) or
// from the grid's own handlers in the middle of the typing or the commit.
// The typed text ends in the cell it was typed into, or nowhere; every other
// cell keeps its text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "EditFixture.h"

namespace velt::testing {
namespace {

constexpr int kRows = 8, kCols = 4;
// The cell typed into.
constexpr int kRow = 4, kCol = 1;

class EditUnderRowEditsTest : public EditFixture {
 protected:
  void Fill() {
    Resize(kRows, kCols);
    for (int R = 0; R < kRows; ++R)
      for (int C = 0; C < kCols; ++C) Grid->Cells(R, C)->SetText(Id(R, C));
  }
  static plat::UnicodeString Id(int R, int C) {
    return plat::UnicodeString(1, static_cast<char16_t>(u'a' + R)) + plat::UnicodeString(1, static_cast<char16_t>(u'0' + C));
  }
  // The origin of a data row by its first column's text, -1 for another.
  static int OriginOf(const plat::UnicodeString& Key) {
    for (int R = 0; R < kRows; ++R)
      if (Key == Id(R, 0)) return R;
    return -1;
  }
  // Every data row holds its own texts, the typed cell the typed text or
  // its old one; the typed text is nowhere else. Returns whether the typed
  // text landed.
  bool ExpectTypedInPlace(const plat::UnicodeString& Typed) {
    bool Landed = false;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      int State = 0, GroupCol = 0;
      const bool DataRow = Grid->RowType(R, State, GroupCol) == 0;
      TCellInfo* KeyCell = Grid->PeekCell(R, 0);
      const int O = DataRow && KeyCell ? OriginOf(KeyCell->GetText()) : -1;
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        const plat::UnicodeString T = Cell ? Cell->GetText() : plat::UnicodeString();
        if (O == kRow && C == kCol && T == Typed) {
          Landed = true;
          continue;
        }
        if (O >= 0) {
          EXPECT_EQ(T, Id(O, C)) << "row " << R << " (was " << O << ") col " << C;
        } else {
          EXPECT_NE(T, Typed) << "typed text in row " << R << " col " << C;
        }
      }
    }
    return Landed;
  }
};

struct TRowChange {
  const char* What;
  std::function<void(TVeltGrid*)> Do;
  bool RowSurvives;
};

const TRowChange kChanges[] = {
    {"nothing", [](TVeltGrid*) {}, true},
    {"a row deleted above", [](TVeltGrid* G) { G->DeleteRow(0); }, true},
    {"two rows inserted above", [](TVeltGrid* G) { G->InsertRow(1, 2, false); }, true},
    {"sorted down by the first column", [](TVeltGrid* G) { G->Sort(0, false); }, true},
    {"sorted down by the typed column", [](TVeltGrid* G) { G->Sort(kCol, false); }, true},
    {"grouped by the first column", [](TVeltGrid* G) { G->Group(u"0", -1, false); }, true},
    {"a row above hidden", [](TVeltGrid* G) { G->SetRowVisible(1, false); }, true},
    {"the rows below dropped", [](TVeltGrid* G) { G->SetRows(kRow + 1); }, true},
    {"the typed row deleted", [](TVeltGrid* G) { G->DeleteRow(kRow); }, false},
    {"the typed row dropped by a smaller row count", [](TVeltGrid* G) { G->SetRows(kRow); }, false},
    {"the rows above dropped and the sheet grown again", [](TVeltGrid* G) {
       G->DeleteRows(0, kRow);
       G->InsertRow(0, kRow, false);
     }, true},
};

// The editor is open with text typed when something outside the grid (a
// timer's handler) moves the rows; the user then presses Enter.
TEST_F(EditUnderRowEditsTest, RowsMovedWhileTheEditorIsOpen) {
  for (const TRowChange& Change : kChanges) {
    SCOPED_TRACE(Change.What);
    Fill();
    ClickCell(kRow, kCol);
    Advance(1000);
    Key(plat::VK_F2);
    ASSERT_TRUE(Grid->GetEditorMode());
    Grid->EditSession().Active()->SetText(u"typed");
    Change.Do(Grid);
    plat::HeadlessHost::RunUntilIdle();
    Key(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
    if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
    const bool Landed = ExpectTypedInPlace(u"typed");
    if (!Change.RowSurvives) {
      EXPECT_FALSE(Landed);
    }
    if (Grid->GetGrouped()) Grid->CancelGroup();
  }
}

// The grid's own handlers move the rows: OnChange while the text is typed,
// OnSetText and OnAfterEdit during the commit.
TEST_F(EditUnderRowEditsTest, RowsMovedByTheGridsHandlersDuringTypingAndCommit) {
  enum { kOnChange, kOnSetText, kOnAfterEdit };
  for (int Where : {kOnChange, kOnSetText, kOnAfterEdit}) {
    for (const TRowChange& Change : kChanges) {
      SCOPED_TRACE(std::string(Change.What) + " from handler " + std::to_string(Where));
      Fill();
      // Each round starts away from the cell typed into: a click on the
      // current cell would open its editor, and the key then appends.
      ClickCell(0, kCols - 1);
      Advance(1000);
      ClickCell(kRow, kCol);
      Advance(1000);
      bool Done = false;
      auto Once = [&] {
        if (Done) return;
        Done = true;
        Change.Do(Grid);
      };
      Grid->OnChange = nullptr;
      Grid->OnSetText = nullptr;
      Grid->OnAfterEdit = nullptr;
      if (Where == kOnChange) Grid->OnChange = [&](plat::TObject*, int, int) { Once(); };
      if (Where == kOnSetText) Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { Once(); };
      if (Where == kOnAfterEdit) Grid->OnAfterEdit = [&](plat::TObject*, int, int) { Once(); };
      // One key: it opens the editor with its character, which OnChange
      // reports at once.
      Type(u"x");
      Key(plat::VK_RETURN);
      plat::HeadlessHost::RunUntilIdle();
      Grid->OnChange = nullptr;
      Grid->OnSetText = nullptr;
      Grid->OnAfterEdit = nullptr;
      if (Grid->GetEditorMode()) Key(plat::VK_RETURN);
      EXPECT_TRUE(Done);
      const bool Landed = ExpectTypedInPlace(u"x");
      if (!Change.RowSurvives) {
      EXPECT_FALSE(Landed);
    }
      if (Grid->GetGrouped()) Grid->CancelGroup();
    }
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A handler that frees the grid on the first key typed (OnChange), or at
// the commit (OnSetText, OnAfterEdit): the keys after it reach no freed
// editor or grid.
TEST_F(EditUnderRowEditsTest, AHandlerFreesTheGridWhileTextIsTyped) {
  enum { kOnChange, kOnSetText, kOnAfterEdit };
  for (int Where : {kOnChange, kOnSetText, kOnAfterEdit}) {
    SCOPED_TRACE(Where);
    if (!Grid) {
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
      plat::HeadlessHost::RunUntilIdle();
    }
    Fill();
    Grid->SetFocus();
    ClickCell(kRow, kCol);
    Advance(1000);
    auto Free = [this] {
      TVeltGrid* G = Grid;
      Grid = nullptr;
      delete G;
    };
    if (Where == kOnChange) Grid->OnChange = [Free](plat::TObject*, int, int) { Free(); };
    if (Where == kOnSetText) Grid->OnSetText = [Free](plat::TObject*, int, int, plat::UnicodeString&) { Free(); };
    if (Where == kOnAfterEdit) Grid->OnAfterEdit = [Free](plat::TObject*, int, int) { Free(); };
    Type(u"xy");
    Key(plat::VK_RETURN);
    Type(u"z");
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Grid, nullptr) << "the handler ran";
  }
}

}  // namespace
}  // namespace velt::testing
