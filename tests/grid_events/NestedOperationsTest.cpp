// Whole operations two deep: a handler starts an operation whose own
// handler starts a third. A save from a save's progress whose progress
// clears the grid; a sort asked for while typing whose OnSorted loads a
// document; a save from OnSorted whose progress imports a workbook; a sort
// from a save's progress whose OnSorted saves again. Each saved file equals
// the grid as its save began, a refusal leaves the grid as it was, and the
// grid ends as the last operation that ran left it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "grid_events/SourcedGridFixture.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {
namespace nested_operations {

class NestedOperationsTest : public SourcedGridFixture {
 protected:
  NestedOperationsTest() : SourcedGridFixture("velt_nested") {}
  // Beside the workbook and the document, the grid's own texts saved.
  void SetUp() override {
    SourcedGridFixture::SetUp();
    Reference = NewFile(".vgd");
    Grid->SaveToFile(plat::Utf8ToUnicode(Reference), true);
    plat::HeadlessHost::RunUntilIdle();
  }
  void Idle() {
    plat::HeadlessHost::RunUntilIdle();
    Grid->OnSaveProgress = nullptr;
    Grid->OnSorted = nullptr;
    Grid->OnChange = nullptr;
    Grid->OnAfterEdit = nullptr;
    plat::HeadlessHost::RunUntilIdle();
  }
  std::string Reference;
};

// A save's progress saves another file, whose progress clears the grid:
// both files are the grid as the first save began; then the grid is empty.
TEST_F(NestedOperationsTest, ASaveInsideASaveWhoseProgressClears) {
  const std::string Outer = NewFile(".vgd"), Inner = NewFile(".vgd");
  int Depth = 0;
  bool Saved = false, Cleared = false;
  Grid->OnSaveProgress = [&](plat::TObject*, int, int) {
    if (Depth == 0 && !Saved) {
      Saved = true;
      ++Depth;
      Grid->SaveToFile(plat::Utf8ToUnicode(Inner), true);
      --Depth;
    } else if (Depth == 1 && !Cleared) {
      Cleared = true;
      Grid->Clear();
    }
  };
  Grid->SaveToFile(plat::Utf8ToUnicode(Outer), true);
  Idle();
  ASSERT_TRUE(Saved && Cleared);
  EXPECT_EQ(Bytes(Inner), Bytes(Reference));
  EXPECT_EQ(Bytes(Outer), Bytes(Reference));
  EXPECT_EQ(CellsOf('g'), 0);
}

// Typing's OnChange sorts; the sort's OnSorted loads a document: the grid
// ends as the document.
TEST_F(NestedOperationsTest, ASortAskedForWhileTypingWhoseOnSortedLoads) {
  bool Sorted = false, Loaded = false;
  Grid->OnChange = [&](plat::TObject*, int, int) {
    if (Sorted) return;
    Sorted = true;
    Grid->Sort(0, false);
  };
  Grid->OnSorted = [&](plat::TObject*, int) {
    if (Loaded) return;
    Loaded = true;
    Grid->LoadFromFile(plat::Utf8ToUnicode(Document));
  };
  ClickCell(2, 1);
  Advance(1000);
  Type(u"typed");
  Key(plat::VK_RETURN);
  Idle();
  ASSERT_TRUE(Sorted && Loaded);
  ASSERT_EQ(Grid->GetRows(), Rows0);
  for (int R = 0; R < Rows0; ++R)
    for (int C = 0; C < Cols0; ++C) EXPECT_EQ(Text(R, C), Text0('d', R, C)) << R << ", " << C;
}

// OnSorted saves; the save's progress imports a workbook: the import is
// refused or runs after the save, the file is the sorted grid, and a true
// answer means the grid is the workbook.
TEST_F(NestedOperationsTest, ASaveFromOnSortedWhoseProgressImports) {
  const std::string Saved = NewFile(".vgd"), Sorted = NewFile(".vgd");
  bool Saving = false, Imported = false, Answer = false, Refused = false;
  Grid->OnSorted = [&](plat::TObject*, int) {
    if (Saving) return;
    Saving = true;
    Grid->SaveToFile(plat::Utf8ToUnicode(Sorted + ".ref"), true);
    Files.push_back(Sorted + ".ref");
    Grid->OnSaveProgress = [&](plat::TObject*, int, int) {
      if (Imported) return;
      Imported = true;
      try {
        Answer = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr);
      } catch (const EGridBusy&) {
        Refused = true;
      }
    };
    Grid->SaveToFile(plat::Utf8ToUnicode(Saved), true);
  };
  Grid->Sort(0, false);
  Idle();
  ASSERT_TRUE(Saving && Imported);
  EXPECT_NE(Answer, Refused);
  EXPECT_EQ(Bytes(Saved), Bytes(Sorted + ".ref")) << "the file is the grid as its save began";
  if (Refused) {
    EXPECT_EQ(CellsOf('g'), Rows0 * Cols0);
    EXPECT_EQ(CellsOf('w'), 0);
  } else {
    EXPECT_EQ(CellsOf('w'), Rows0 * Cols0);
  }
}

// A save's progress sorts; the sort's OnSorted saves a second file: the
// first file is the grid unsorted, the second the grid sorted, and the
// grid ends sorted with every record whole.
TEST_F(NestedOperationsTest, ASortFromASavesProgressWhoseOnSortedSaves) {
  const std::string First = NewFile(".vgd"), Second = NewFile(".vgd"), SortedRef = NewFile(".vgd");
  bool Asked = false, SavedAgain = false;
  Grid->OnSaveProgress = [&](plat::TObject*, int, int) {
    if (Asked) return;
    Asked = true;
    Grid->Sort(0, false);
  };
  Grid->OnSorted = [&](plat::TObject*, int) {
    if (SavedAgain) return;
    SavedAgain = true;
    Grid->OnSaveProgress = nullptr;
    Grid->SaveToFile(plat::Utf8ToUnicode(Second), true);
  };
  Grid->SaveToFile(plat::Utf8ToUnicode(First), true);
  Idle();
  ASSERT_TRUE(Asked && SavedAgain);
  EXPECT_EQ(Bytes(First), Bytes(Reference));
  Grid->SaveToFile(plat::Utf8ToUnicode(SortedRef), true);
  EXPECT_EQ(Bytes(Second), Bytes(SortedRef)) << "the second file is the sorted grid";
  for (int R = 0; R < Rows0; ++R) {
    const int Was = Rows0 - 1 - R;
    for (int C = 0; C < Cols0; ++C) EXPECT_EQ(Text(R, C), Text0('g', Was, C)) << R << ", " << C;
  }
}

}  // namespace nested_operations
}  // namespace velt::testing
