// Sorting and grouping a grid over a real SQLite table: only the rows that
// show records move, each keeps its record, the data set follows the
// current row, edits of a moved row reach its own record (checked through
// the file's own connection), and titles, footers and unbound cells stay
// with what they belong to.

#include <string>
#include <vector>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "support/BoundGrid.h"
#include "grid/data/GridDataLink.h"

using namespace velt;

namespace {

using V = std::vector<plat::UnicodeString>;

class GridDataSortTest : public velt::testing::SQLiteGridFixture {
 protected:
  // Four fruit in two groups, a title and a footer row, columns name, qty,
  // kind and an unbound note.
  void BindFruit() {
    File.Exec(
        "DELETE FROM items;"
        "INSERT INTO items(id, name, qty, flag) VALUES (1,'pear',3,'B'),(2,'apple',1,'A'),(3,'fig',2,'B'),(4,'kiwi',5,'A');");
    testsupport::LayOutFields(Grid, {u"name", u"qty", u"flag"}, 1, 4);
    OpenAndBind();
    ASSERT_EQ(Grid->GetRows(), 6);
    Grid->Cells(0, 0)->SetText(u"Fruit");
    for (int R = 1; R <= 4; ++R) Grid->Cells(R, 3)->SetText(u"note " + plat::IntToStr(R));
    Grid->Cells(5, 0)->SetText(u"Total");
    Grid->Cells(5, 1)->SetText(u"=SUM(B2:B5)");
  }
  V Col(int C) {
    V Out;
    for (int R = 0; R < Grid->GetRows(); ++R) Out.push_back(Grid->GetCellText(R, C));
    return Out;
  }
  std::string CurrentName() { return plat::UnicodeToUtf8(Data->FieldByName(u"name")->GetAsString()); }
};

}  // namespace

TEST_F(GridDataSortTest, SortingMovesRecordRowsWithTheirRecords) {
  BindFruit();
  ClickCell(2, 0);
  ASSERT_EQ(CurrentName(), "apple");
  int Scrolls = 0;
  Data->AfterScroll = [&](plat::TDataSet*) { ++Scrolls; };
  Grid->Sort(0, true);
  EXPECT_EQ(Col(0), (V{u"Fruit", u"apple", u"fig", u"kiwi", u"pear", u"Total"}));
  EXPECT_EQ(Col(3), (V{u"", u"note 2", u"note 3", u"note 4", u"note 1", u""})) << "unbound cells go with their rows";
  EXPECT_EQ(Grid->Cells(5, 1)->GetFormulaValue().AsDouble(), 11);
  // The current row stays where it was; the data set follows what it shows.
  EXPECT_EQ(Grid->GetRow(), 2);
  EXPECT_EQ(CurrentName(), "fig");
  EXPECT_EQ(Scrolls, 1);
  // A click and an edit reach the record a row shows now.
  ClickCell(4, 0);
  EXPECT_EQ(CurrentName(), "pear");
  Type(u"plum");
  ClickCell(1, 1);
  EXPECT_EQ(Db("SELECT name FROM items WHERE id = 1"), "plum");
  EXPECT_EQ(CurrentName(), "apple");
  EXPECT_EQ(Grid->GetCellText(4, 0), u"plum");
  Data->Last();
  EXPECT_EQ(Grid->GetRow(), 3) << "the grid finds the record's row";
  // Numbers sort as numbers, descending.
  Grid->Sort(1, false);
  EXPECT_EQ(Col(1), (V{u"", u"5", u"3", u"2", u"1", u"=SUM(B2:B5)"}));
  EXPECT_EQ(Col(0)[1], u"kiwi");
  EXPECT_EQ(CurrentName(), plat::UnicodeToUtf8(Grid->GetCellText(Grid->GetRow(), 0)));
  // A record added elsewhere lays the band out anew, in the data set's order.
  Data->AppendRecord({plat::Variant(), plat::Variant(u"lime"), plat::Variant(4)});
  ASSERT_EQ(Grid->GetRows(), 7);
  EXPECT_EQ(Col(0), (V{u"Fruit", u"plum", u"apple", u"fig", u"kiwi", u"lime", u"Total"}));
  EXPECT_EQ(Grid->Cells(6, 1)->GetFormulaValue().AsDouble(), 15);
}

TEST_F(GridDataSortTest, GroupingKeepsTitlesFootersAndRecordNumbers) {
  BindFruit();
  Grid->Group(u"2", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  EXPECT_EQ(Grid->Columns(0)->GetFieldName(), u"flag") << "the group column moved to the front";
  EXPECT_EQ(Grid->GetCellText(0, 1), u"Fruit") << "the title row is not grouped";
  const int Last = Grid->GetRows() - 1;
  EXPECT_EQ(Grid->RowType(0), 0);
  EXPECT_EQ(Grid->RowType(Last), 0) << "the footer row is not grouped";
  EXPECT_EQ(Grid->GetCellText(Last, 1), u"Total");
  // Every data row keeps its record: its texts are the record's, and
  // clicking it moves the data set there.
  std::vector<std::string> Names;
  for (int R = 1; R < Last; ++R) {
    SCOPED_TRACE(R);
    if (Grid->RowType(R) == 1) {
      EXPECT_EQ(Grid->GetActiveRow(R), 0) << "a header shows no record";
      continue;
    }
    if (Grid->RowType(R) != 0) continue;
    const int Rec = Grid->GetActiveRow(R);
    ASSERT_GE(Rec, 1);
    const std::string Name = plat::UnicodeToUtf8(Grid->GetCellText(R, 1));
    EXPECT_EQ(Db("SELECT name FROM items WHERE id = " + std::to_string(Rec)), Name);
    Names.push_back(Name);
  }
  EXPECT_EQ(Names, (std::vector<std::string>{"apple", "kiwi", "pear", "fig"}));
  // Expanded, a data row clicked and edited is its record.
  Grid->ExpandAllNode();
  auto RowOf = [&](const char16_t* Name) {
    for (int R = 1; R < Last; ++R)
      if (Grid->RowType(R) == 0 && Grid->GetCellText(R, 1) == Name) return R;
    return -1;
  };
  ASSERT_GE(RowOf(u"kiwi"), 1);
  ClickCell(RowOf(u"kiwi"), 2);
  EXPECT_EQ(CurrentName(), "kiwi");
  Type(u"9");
  ClickCell(RowOf(u"apple"), 2);
  EXPECT_EQ(CurrentName(), "apple");
  EXPECT_EQ(Db("SELECT qty FROM items WHERE name = 'kiwi'"), "9");
  EXPECT_EQ(Grid->GetCellText(RowOf(u"kiwi"), 2), u"9");
}
