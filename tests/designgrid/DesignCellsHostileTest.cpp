// The design round trip under hostile callers and documents: handlers of
// the calling grid that free it or change it while the designer is open
// or while the copy goes back, closing commands in every order, grids of
// no rows or columns, and damaged or foreign documents in file design.
#include <functional>

#include "designgrid/DesignCellsFixture.h"
#include "platform/db/MemDataSet.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

class DesignCellsHostileTest : public DesignCellsTest {
 protected:
  // Frees the calling grid with its form: the fixture forgets both.
  void FreeCaller() {
    plat::TForm* F = Form;
    Form = nullptr;
    Grid = nullptr;
    delete F;
  }
  int OpenForms() const { return plat::Screen->GetFormCount(); }
};

// A handler of the calling grid that frees it before the designer opens
// (the commit of its open editor, its save progress while it is copied):
// the design ends with false, without touching the freed grid, and leaves
// no window and no temporary file behind.
TEST_F(DesignCellsHostileTest, AHandlerThatFreesTheCallerEndsTheDesign) {
  struct TCase {
    const char* Name;
    bool Bound;      // the grid shows a data set's records
    bool ByCommit;   // else by the grid's save progress
  };
  const TCase Cases[] = {
      {"save progress during the copy in", false, false},
      {"save progress of a bound grid during the copy in", true, false},
      {"the commit of the open editor", false, true},
  };
  bool First = true;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) TearDown(), SetUp();
    First = false;
    bool Armed = true;
    auto Fire = [this, &Armed] {
      if (Armed && Form) FreeCaller();
    };
    // The data set outlives the grid's form: it is the caller's, not the
    // form's.
    plat::TMemDataSet Data(nullptr);
    plat::TDataSource Source(nullptr);
    if (C.Bound) {
      Data.AddFieldDef(u"Name", plat::ftString, 20);
      Data.Open();
      for (int I = 0; I < 20; ++I) Data.AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
      Source.SetDataSet(&Data);
      Grid->SetTitleRows(1);
      Grid->Columns(0)->SetFieldName(u"Name");
      Grid->SetDataSource(&Source);
      HeadlessHost::RunUntilIdle();
    }
    if (C.ByCommit) {
      Option(vgoEditing, true);
      ClickCell(2, 2);
      Type(u"typed");
      ASSERT_TRUE(Grid->GetEditorMode());
      Grid->OnSetText = [Fire](plat::TObject*, int, int, UnicodeString&) { Fire(); };
    } else {
      Grid->OnSaveProgress = [Fire](plat::TObject*, int, int) { Fire(); };
    }
    const int Forms = OpenForms();
    TScriptedSession S;
    TVeltGrid* G = Grid;
    bool Result = true;
    EXPECT_NO_THROW(Result = G->DesignCells(true, u""));
    EXPECT_FALSE(Result);
    EXPECT_EQ(S.Pending(), 0);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Form, nullptr) << "the handler never ran";
    EXPECT_EQ(OpenForms(), Forms - 1);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing
