// A grid over a real SQLite table, sorted, with text typed into a cell while
// the table or the data set changes under the open editor: another
// connection deletes or adds records and the data set reads them again, the
// data set closes, a handler of the data set sorts or re-queries. The file,
// read through its own connection, holds exactly what was typed, in the
// record it was typed into, or nothing typed at all.

#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "support/BoundGrid.h"

using namespace velt;

namespace {

class GridDataUnderEditTest : public velt::testing::SQLiteGridFixture {
 protected:
  // Four fruit, a title row, columns name and qty, sorted by name: apple
  // (2), fig (3), kiwi (4), pear (1) in rows 1..4.
  void BindSorted() {
    if (Data->GetActive()) Data->Close();
    File.Exec(
        "DELETE FROM items;"
        "INSERT INTO items(id, name, qty, flag) VALUES (1,'pear',3,'B'),(2,'apple',1,'A'),(3,'fig',2,'B'),(4,'kiwi',5,'A');");
    Grid->SetDataSource(nullptr);
    testsupport::LayOutFields(Grid, {u"name", u"qty"});
    Option(vgoSelAllOnEdit, true);
    OpenAndBind();
    plat::HeadlessHost::RunUntilIdle();
    Grid->Sort(0, true);
    ASSERT_EQ(Grid->GetCellText(3, 0), u"kiwi");
  }
  // id -> name of every record.
  std::map<int, std::string> Names() {
    std::map<int, std::string> Out;
    for (const auto& Row : File.Rows("SELECT id, name FROM items ORDER BY id")) Out[std::stoi(Row[0])] = Row[1];
    return Out;
  }
};

struct TUnderEdit {
  const char* What;
  // What another connection runs (or nil), then what the program does,
  // with the editor open on kiwi's name (row 3).
  const char* Sql;
  std::function<void(plat::TSQLiteDataSet*, TVeltGrid*)> Do;
  // The records that must remain as they were (id -> name), kiwi (4)
  // aside, and whether kiwi may be gone.
  std::map<int, std::string> Others;
};

}  // namespace

TEST_F(GridDataUnderEditTest, TypedTextReachesItsOwnRecordOrNone) {
  const std::vector<TUnderEdit> Cases = {
      {"another connection deletes a record shown above, the data set reads again",
       "DELETE FROM items WHERE id = 2", [](plat::TSQLiteDataSet* D, TVeltGrid*) { D->Refresh(); },
       {{1, "pear"}, {3, "fig"}}},
      {"another connection adds records, the data set reads again",
       "INSERT INTO items(id, name, qty) VALUES (5, 'banana', 7), (6, 'cherry', 8)",
       [](plat::TSQLiteDataSet* D, TVeltGrid*) { D->Refresh(); },
       {{1, "pear"}, {2, "apple"}, {3, "fig"}, {5, "banana"}, {6, "cherry"}}},
      {"the grid sorted down",
       nullptr, [](plat::TSQLiteDataSet*, TVeltGrid* G) { G->Sort(0, false); },
       {{1, "pear"}, {2, "apple"}, {3, "fig"}}},
      {"the data set moved to its last record",
       nullptr, [](plat::TSQLiteDataSet* D, TVeltGrid*) { D->Last(); },
       {{1, "pear"}, {2, "apple"}, {3, "fig"}}},
      {"the data set closed and opened again",
       nullptr, [](plat::TSQLiteDataSet* D, TVeltGrid*) {
         D->Close();
         D->Open();
       },
       {{1, "pear"}, {2, "apple"}, {3, "fig"}}},
  };
  for (const TUnderEdit& C : Cases) {
    SCOPED_TRACE(C.What);
    BindSorted();
    plat::ClearMessageBoxCalls();
    ClickCell(3, 0);
    Type(u"KIWI");
    ASSERT_TRUE(Grid->GetEditorMode());
    if (C.Sql) File.Exec(C.Sql);
    C.Do(Data, Grid);
    plat::HeadlessHost::RunUntilIdle();
    Key(plat::VK_RETURN);
    Key(plat::VK_UP);
    if (Data->GetActive() && (Data->GetState() == plat::dsEdit || Data->GetState() == plat::dsInsert)) {
      try {
        Data->Post();
      } catch (...) {
        Data->Cancel();
      }
    }
    std::map<int, std::string> Now = Names();
    for (const auto& [Id, Name] : C.Others) EXPECT_EQ(Now[Id], Name) << "record " << Id;
    EXPECT_TRUE(Now[4] == "kiwi" || Now[4] == "KIWI") << "kiwi holds " << Now[4];
    EXPECT_EQ(Now.size(), C.Others.size() + 1);
    if (Data->GetActive() && Data->GetState() != plat::dsBrowse) Data->Cancel();
  }
}

// Handlers of the data set that change the grid or the data set while the
// grid posts what was typed.
TEST_F(GridDataUnderEditTest, DataSetHandlersThatMoveRowsOrRequeryWhilePosting) {
  struct THandler {
    const char* What;
    bool BeforePost;  // else AfterScroll
    std::function<void(plat::TSQLiteDataSet*, TVeltGrid*)> Do;
  };
  const THandler Handlers[] = {
      {"BeforePost sorts the grid down", true, [](plat::TSQLiteDataSet*, TVeltGrid* G) { G->Sort(0, false); }},
      {"BeforePost deletes the row above", true, [](plat::TSQLiteDataSet*, TVeltGrid* G) { G->DeleteRow(1); }},
      {"AfterScroll sorts the grid down", false, [](plat::TSQLiteDataSet*, TVeltGrid* G) { G->Sort(0, false); }},
      {"AfterScroll refreshes the data set", false, [](plat::TSQLiteDataSet* D, TVeltGrid*) { D->Refresh(); }},
  };
  for (const THandler& H : Handlers) {
    SCOPED_TRACE(H.What);
    BindSorted();
    ClickCell(3, 0);
    Type(u"KIWI");
    bool Done = false;
    auto Once = [&](plat::TDataSet*) {
      if (Done) return;
      Done = true;
      H.Do(Data, Grid);
    };
    if (H.BeforePost)
      Data->BeforePost = Once;
    else
      Data->AfterScroll = Once;
    Key(plat::VK_RETURN);
    Key(plat::VK_UP);
    plat::HeadlessHost::RunUntilIdle();
    Data->BeforePost = nullptr;
    Data->AfterScroll = nullptr;
    if (Data->GetState() != plat::dsBrowse) {
      try {
        Data->Post();
      } catch (...) {
        Data->Cancel();
      }
    }
    std::map<int, std::string> Now = Names();
    EXPECT_EQ(Now[1], "pear");
    EXPECT_EQ(Now[2], "apple");
    EXPECT_EQ(Now[3], "fig");
    EXPECT_TRUE(Now[4] == "kiwi" || Now[4] == "KIWI") << "kiwi holds " << Now[4];
    EXPECT_EQ(Now.size(), 4u);
  }
}

// A data set handler frees the grid, or closes the data set, while the grid
// posts what was typed: nothing is written anywhere but the typed record.
TEST_F(GridDataUnderEditTest, DataSetHandlersThatFreeTheGridOrCloseTheDataSet) {
  struct TCase {
    const char* What;
    bool BeforePost;
    bool FreeGrid;  // else close the data set
  };
  const TCase Cases[] = {
      {"BeforePost closes the data set", true, false},
      {"AfterScroll closes the data set", false, false},
      {"BeforePost frees the grid", true, true},
      {"AfterScroll frees the grid", false, true},
  };
  // How the typed record is left: Enter, a click on another row, the
  // program's SetRow, the program's selection of other rows.
  enum { kEnter, kClick, kSetRow, kSelect };
  for (int Leave : {kEnter, kClick, kSetRow, kSelect})
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.What) + ", left by " + std::to_string(Leave));
    if (!Grid) {
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
      Grid->SetBounds(0, 0, 640, 400);
      plat::HeadlessHost::RunUntilIdle();
    }
    BindSorted();
    ClickCell(3, 0);
    Type(u"KIWI");
    bool Done = false;
    auto Once = [&](plat::TDataSet*) {
      if (Done) return;
      Done = true;
      if (C.FreeGrid) {
        TVeltGrid* G = Grid;
        Grid = nullptr;
        delete G;
      } else {
        Data->Close();
      }
    };
    if (C.BeforePost)
      Data->BeforePost = Once;
    else
      Data->AfterScroll = Once;
    try {
      if (Leave == kEnter) Key(plat::VK_RETURN);
      if (Leave == kClick) ClickCell(1, 1);
      if (Leave == kSetRow) Grid->SetRow(1);
      if (Leave == kSelect) Grid->SelectCells(1, 0, 2, 1);
      if (Grid) Key(plat::VK_UP);
    } catch (const std::exception&) {
      // Closing a data set inside its own post may be refused: reported,
      // not a crash.
    }
    plat::HeadlessHost::RunUntilIdle();
    Data->BeforePost = nullptr;
    Data->AfterScroll = nullptr;
    EXPECT_TRUE(Done) << "the handler ran";
    if (Data->GetActive() && Data->GetState() != plat::dsBrowse) Data->Cancel();
    std::map<int, std::string> Now = Names();
    EXPECT_EQ(Now[1], "pear");
    EXPECT_EQ(Now[2], "apple");
    EXPECT_EQ(Now[3], "fig");
    EXPECT_TRUE(Now[4] == "kiwi" || Now[4] == "KIWI") << "kiwi holds " << Now[4];
    EXPECT_EQ(Now.size(), 4u);
    if (!Data->GetActive()) Data->Open();
  }
}
