// A save of a grid bound to a data set while a field's OnGetText frees the
// grid: whichever call of the handler strikes (the cell's text, a check
// box's state read while its record is laid out), the save ends with an
// error and touches nothing of the freed grid.

#include <string>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/db/MemDataSet.h"
#include "platform/system/SysUtils.h"
#include "support/BoundGrid.h"

using namespace velt;

namespace {

class BoundSaveFreedGridTest : public velt::testing::GridFixture {
 protected:
  // Three records of name and flag under a title row; the flag column is a
  // check box whose states are texts, so its state is read through the
  // field's text.
  void Bind() {
    Data = new plat::TMemDataSet(Form);
    Data->AddFieldDef(u"name", plat::ftString, 10);
    Data->AddFieldDef(u"flag", plat::ftString, 4);
    Data->Open();
    const char16_t* Names[] = {u"a", u"b", u"c"};
    for (int I = 0; I < 3; ++I) {
      Data->Append();
      Data->FieldByName(u"name")->SetAsString(Names[I]);
      Data->FieldByName(u"flag")->SetAsString(I % 2 ? u"yes" : u"no");
      Data->Post();
    }
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
    testsupport::LayOutFields(Grid, {u"name", u"flag"});
    Grid->Columns(1)->SetValueChecked(u"yes");
    Grid->Columns(1)->SetValueUnChecked(u"no");
    Grid->SetDataSource(Source);
    // Styled body cells: they are written through their own records.
    for (int R = 1; R <= 3; ++R) Grid->Cells(R, 1)->SetBackColor(plat::clYellow);
    plat::HeadlessHost::RunUntilIdle();
  }

  plat::TMemDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

// The handler frees the grid on its Strike-th call, for every call a save
// makes, and on every call from the Strike-th on.
TEST_F(BoundSaveFreedGridTest, AFieldHandlerFreeingTheGridOnAnyCallEndsTheSaveWithAnError) {
  for (bool Every : {false, true}) {
    for (int Strike = 1;; ++Strike) {
      SCOPED_TRACE(std::string(Every ? "every call from " : "call ") + std::to_string(Strike));
      Bind();
      int Calls = 0;
      bool Freed = false;
      auto Handler = [&](plat::TField*, plat::UnicodeString& Text, bool) {
        Text = u"t";
        if (++Calls < Strike || Freed || (!Every && Calls != Strike)) return;
        Freed = true;
        delete Grid;
        Grid = nullptr;
      };
      Data->FieldByName(u"name")->OnGetText = Handler;
      Data->FieldByName(u"flag")->OnGetText = [&](plat::TField* F, plat::UnicodeString& Text, bool D) {
        Handler(F, Text, D);
        Text = F->GetAsString();
      };
      plat::TMemoryStream Doc;
      bool Threw = false;
      try {
        Grid->SaveToStream(&Doc, false, true);
      } catch (const plat::Exception&) {
        Threw = true;
      }
      Data->FieldByName(u"name")->OnGetText = nullptr;
      Data->FieldByName(u"flag")->OnGetText = nullptr;
      EXPECT_EQ(Threw, Freed) << "a save is an error exactly when the grid went during it";
      delete Source;
      delete Data;
      Source = nullptr;
      Data = nullptr;
      if (!Freed) {
        ASSERT_GT(Strike, 1) << "the save reads the bound texts";
        break;
      }
      Grid = new TVeltGrid(Form);
      Grid->SetParent(Form);
    }
  }
}

}  // namespace
