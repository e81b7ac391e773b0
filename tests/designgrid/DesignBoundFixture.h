#pragma once
// The designer's fixture over a grid bound to an SQLite table of 30 records
// (id, name "N1" .. "N30"): a title row over the name column, editing on,
// the grid focused and idle.

#include "designgrid/DesignCellsFixture.h"
#include "platform/db/DB.h"
#include "support/SQLiteFile.h"

namespace velt::testing {

class DesignBoundCellsTest : public DesignCellsTest {
 protected:
  void SetUp() override {
    DesignCellsTest::SetUp();
    File.Exec(
        "DROP TABLE IF EXISTS items; CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 30) "
        "INSERT INTO items(name) SELECT 'N' || x FROM c;");
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"items");
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
    Data->Open();
    Grid->SetTitleRows(1);
    Grid->Cells(0, 0)->SetText(u"Title");
    Grid->Columns(0)->SetFieldName(u"name");
    Grid->SetDataSource(Source);
    Option(vgoEditing, true);
    Grid->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

}  // namespace velt::testing
