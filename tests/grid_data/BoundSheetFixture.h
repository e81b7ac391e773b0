// A shown grid bound to a table (or query) of a scratch SQLite file, with
// the keys, the block selection by mouse and the message boxes the bound
// tests use; the file's own connection reads every outcome back.

#pragma once

#include <initializer_list>
#include <string>

#include "grid/GridFixture.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

namespace velt::testing {

class BoundSheetFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetBounds(0, 0, 640, 400);
  }
  void TearDown() override {
    if (Data && Data->GetActive() && Data->GetState() != plat::dsBrowse) Data->Cancel();
    GridFixture::TearDown();
    Data = nullptr;  // the form freed it
  }
  // The data set of the table (or query) of the file, not opened yet.
  void NewData(const char16_t* Table, const char16_t* Sql) {
    Data = new plat::TSQLiteDataSet(Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
    if (Sql)
      Data->SetSQL(Sql);
    else
      Data->SetTableName(Table);
  }
  // Opens the table (or query) and binds the named fields under a title row.
  void Bind(const char16_t* Table, std::initializer_list<const char16_t*> Fields, int FooterRows = 0,
            const char16_t* Sql = nullptr) {
    NewData(Table, Sql);
    Source = testsupport::BindFields(Grid, Form, Data, Fields, FooterRows);
    Show();
    plat::ClearMessageBoxCalls();
  }
  void Ctrl(plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssCtrl});
    plat::HeadlessHost::RunUntilIdle();
  }
  void Press(plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk);
    plat::HeadlessHost::RunUntilIdle();
  }
  void TypeText(const plat::UnicodeString& Text) {
    plat::HeadlessHost::TypeText(Text);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Selects the block from (R1, C1) to (R2, C2) with the mouse.
  void SelectBlock(int R1, int C1, int R2, int C2) {
    ClickCell(R1, C1);
    const plat::TPoint To = Centre(R2, C2);
    plat::HeadlessHost::MouseDown(Grid, To.X, To.Y, plat::mbLeft, plat::TShiftState{plat::ssShift});
    plat::HeadlessHost::MouseUp(Grid, To.X, To.Y, plat::mbLeft, plat::TShiftState{plat::ssShift});
    plat::HeadlessHost::RunUntilIdle();
  }
  std::string Messages() {
    std::string All;
    for (const auto& M : plat::MessageBoxCalls()) All += plat::UnicodeToUtf8(M.text) + "\n";
    return All;
  }

  testsupport::TSQLiteFile File;
  plat::TSQLiteDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

}  // namespace velt::testing
