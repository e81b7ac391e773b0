// A style setter that closes an open editor runs the commit's handlers; one
// that frees the grid, or deletes the edited cell's row, ends the setter
// without touching what it freed. The others' rows keep their values.
#include <functional>

#include "grid/VeltColumn.h"
#include "grid_edit/EditFixture.h"

namespace velt::testing {
namespace {

class StyleSetterCommitTest : public EditFixture {
 protected:
  // A new grid of 6 x 4 on the form, shown and focused.
  void Fresh() {
    delete Grid;
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Resize(6, 4);
    Show();
    Grid->SetFocus();
    plat::HeadlessHost::RunUntilIdle();
  }
};

TEST_F(StyleSetterCommitTest, ASetterWhoseCommitFreesTheGridOrTheRowTouchesNothingOfIt) {
  struct Setter {
    const char* Name;
    std::function<void(TVeltGrid*)> Run;
  } Setters[] = {
      {"column ReadOnly", [](TVeltGrid* G) { G->Columns(1)->SetReadOnly(true); }},
      {"column FixCell", [](TVeltGrid* G) { G->Columns(1)->SetFixCell(true); }},
      {"column DirectInput", [](TVeltGrid* G) { G->Columns(1)->SetDirectInput(false); }},
      {"column CellType", [](TVeltGrid* G) { G->Columns(1)->SetCellType(ctCombo); }},
      {"cell ReadOnly", [](TVeltGrid* G) { G->Cells(1, 1)->SetReadOnly(true); }},
      {"cell FixCell", [](TVeltGrid* G) { G->Cells(1, 1)->SetFixCell(true); }},
      {"cell CharCase", [](TVeltGrid* G) { G->Cells(1, 1)->SetCharCase(ecUpperCase); }},
      {"cell LeftText", [](TVeltGrid* G) { G->Cells(1, 1)->SetLeftText(u"L"); }},
      {"cell RightText", [](TVeltGrid* G) { G->Cells(1, 1)->SetRightText(u"R"); }},
      {"cell CellType", [](TVeltGrid* G) { G->Cells(1, 1)->SetCellType(ctCombo); }},
  };
  for (const Setter& S : Setters)
    for (bool FreeGrid : {true, false}) {
      SCOPED_TRACE(std::string(S.Name) + (FreeGrid ? ", grid freed" : ", row deleted"));
      Grid->Cells(2, 1)->SetText(u"keep");
      ClickCell(1, 1);
      Advance(1000);
      Type(u"abc");
      ASSERT_TRUE(Grid->GetEditorMode());
      TVeltGrid** Slot = &Grid;
      Grid->OnSetText = [Slot, FreeGrid](plat::TObject*, int R, int, plat::UnicodeString&) {
        TVeltGrid* G = *Slot;
        G->OnSetText = nullptr;
        if (FreeGrid) {
          *Slot = nullptr;
          delete G;
        } else {
          G->DeleteRow(R);
        }
      };
      S.Run(Grid);
      if (FreeGrid) {
        EXPECT_EQ(Grid, nullptr);
      } else {
        ASSERT_NE(Grid, nullptr);
        EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"keep") << "the row below moved up whole";
      }
      Fresh();
    }
}

}  // namespace
}  // namespace velt::testing
