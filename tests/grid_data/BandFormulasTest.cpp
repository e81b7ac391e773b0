// Footer formulas over the records of a grid bound to an SQLite table keep
// their span while another connection's changes collapse the band to one
// record, or none, and grow it back.

#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

using namespace velt;

namespace {

class BandFormulasTest : public velt::testing::GridFixture {
 protected:
  // A title row, four records (qty 1..4 in column C), a footer row holding
  // =SUM(C2:C5) and =C2.
  void SetUp() override {
    GridFixture::SetUp();
    File.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT);");
    Fill(4);
    Grid->SetBounds(0, 0, 640, 400);
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"t");
    Source = testsupport::BindFields(Grid, Form, Data, {u"id", u"name", u"qty"}, 1);
    Show();
    Grid->Cells(0, 0)->SetText(u"Title");
    Grid->Cells(Footer(), 2)->SetText(u"=SUM(C2:C5)");
    Grid->Cells(Footer(), 1)->SetText(u"=C2");
    Grid->RefreshFormula();
  }
  void Fill(int N) {
    File.Exec("DELETE FROM t");
    for (int I = 1; I <= N; ++I)
      File.Exec("INSERT INTO t VALUES (" + std::to_string(I) + ", 'r" + std::to_string(I) + "', " + std::to_string(I) + ")");
  }
  // Another connection leaves N records; the data set reads them again.
  void Requery(int N) {
    Fill(N);
    Data->Refresh();
    plat::HeadlessHost::RunUntilIdle();
    Grid->RefreshFormula();
  }
  int Footer() { return Grid->GetRows() - 1; }
  std::string Formula(int Col) { return plat::UnicodeToUtf8(Grid->Cells(Footer(), Col)->GetText()); }
  double Value(int Col) { return Grid->Cells(Footer(), Col)->GetFormulaValue().AsDouble(); }

  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

}  // namespace

TEST_F(BandFormulasTest, FooterFormulasKeepTheirSpanThroughACollapseAndBack) {
  struct TStep {
    int Records;
    const char* Sum;
    double Total;
    const char* First;
  };
  const std::vector<std::vector<TStep>> Paths = {
      {{1, "=SUM(C2:C2)", 1, "=C2"}, {4, "=SUM(C2:C5)", 10, "=C2"}},
      {{0, "=SUM(C2:C2)", 0, "=C2"}, {3, "=SUM(C2:C4)", 6, "=C2"}},
      {{2, "=SUM(C2:C3)", 3, "=C2"}, {1, "=SUM(C2:C2)", 1, "=C2"}, {0, "=SUM(C2:C2)", 0, "=C2"},
       {5, "=SUM(C2:C6)", 15, "=C2"}},
  };
  for (const auto& Path : Paths) {
    Requery(4);
    ASSERT_EQ(Formula(2), "=SUM(C2:C5)");
    for (const TStep& S : Path) {
      SCOPED_TRACE(S.Records);
      Requery(S.Records);
      EXPECT_EQ(Grid->GetRows(), 2 + std::max(S.Records, 1));
      EXPECT_EQ(Formula(2), S.Sum);
      EXPECT_EQ(Formula(1), S.First);
      EXPECT_DOUBLE_EQ(Value(2), S.Total);
    }
  }
}

// A footer reference to the last record (a closing balance) stays on the
// last record through re-queries to one record or none and back, beside a
// reference to the first record that stays on the first.
TEST_F(BandFormulasTest, AReferenceToTheLastRecordStaysOnTheLastRecord) {
  struct TStep {
    int Records;
    const char* Last;
    double LastValue;
  };
  const std::vector<std::vector<TStep>> Paths = {
      {{1, "=C2", 1}, {4, "=C5", 4}},
      {{0, "=C2", 0}, {3, "=C4", 3}},
      {{2, "=C3", 2}, {1, "=C2", 1}, {0, "=C2", 0}, {1, "=C2", 1}, {5, "=C6", 5}},
      {{6, "=C7", 6}, {1, "=C2", 1}, {2, "=C3", 2}},
  };
  for (const auto& Path : Paths) {
    Requery(4);
    Grid->Cells(Footer(), 0)->SetText(u"=C5");
    Grid->RefreshFormula();
    ASSERT_DOUBLE_EQ(Value(0), 4);
    for (const TStep& S : Path) {
      SCOPED_TRACE(S.Records);
      Requery(S.Records);
      EXPECT_EQ(Formula(0), S.Last);
      EXPECT_DOUBLE_EQ(Value(0), S.LastValue);
      EXPECT_EQ(Formula(1), "=C2") << "the first record's reference stays on the first";
    }
  }
  // Typed over while the band is one row, the formula names its rows itself.
  Requery(1);
  Grid->Cells(Footer(), 0)->SetText(u"=C2*2");
  Requery(3);
  EXPECT_EQ(Formula(0), "=C2*2");
}
