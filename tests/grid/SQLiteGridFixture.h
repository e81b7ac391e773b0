#pragma once
// A grid bound to a table of a temporary SQLite file: three records of five
// visible fields (id, name, qty, flag, pic; "hidden" is not shown), on a
// shown form. Writes are checked through the file's own connection.

#include <string>

#include "grid/GridFixture.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/SQLiteFile.h"

namespace velt::testing {

class SQLiteGridFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    File.Exec(
        "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, qty INT, flag CHAR(1), hidden TEXT, pic BLOB);"
        "INSERT INTO items(name, qty, flag) VALUES ('a', 1, 'Y'), (NULL, NULL, 'N'), ('c', 3, 'Y');");
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    Data->SetTableName(u"items");
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
    Grid->SetBounds(0, 0, 640, 400);
    Show();
  }
  void OpenAndBind() {
    Data->Open();
    Data->FieldByName(u"hidden")->SetVisible(false);
    Data->FieldByName(u"qty")->SetDisplayLabel(u"数量");
    Grid->SetDataSource(Source);
  }
  std::string Db(const std::string& Sql) { return File.Value(Sql); }

  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

}  // namespace velt::testing
