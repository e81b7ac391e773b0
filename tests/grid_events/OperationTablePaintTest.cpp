// Painting, the repaint at the end of an update, and filtering: rows of the operations' event table (OperationEventTable.h),
// each against every hostile action.
#include "grid_events/OperationEventTable.h"

namespace velt::testing {
namespace {

const TOpCase PaintCases[] = {
    {"FilteredTopTen",
     [](T_& T) {
       // The column's texts come from OnGetText: its cell objects go.
       for (int R = 0; R < Rows0; ++R) T.Grid->DeleteItem(R * Cols0 + C0);
     },
     [](T_& T, const Hook& H) {
       // The handler comes as the filter's pass begins: no paint asks first.
       T.Grid->OnBeforeFilter = [&T, H](plat::TObject*, bool&) {
         T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       };
       T.ChooseFilter(C0, ftTop10, [](plat::TCustomForm* F) { OperationEventTableTest::Press(F, true); });
     },
     [](T_& T) { T.Grid->DoFilter(); }, Nothing},
    // A paint of the grid's window (the paint message, every visible cell).
    {"PaintGetText", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       Repaint(T);
     },
     [](T_& T) { T.Grid->Repaint(); }, Nothing},
    {"PaintGetCellData", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); };
       Repaint(T);
     },
     [](T_& T) { T.Grid->Repaint(); }, Nothing},
    {"PaintDrawCell", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnDrawCell = [H](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { H(); };
       Repaint(T);
     },
     [](T_& T) { T.Grid->Repaint(); }, Nothing},
    // A position without a cell object painted through the paint message.
    {"PaintEmptyGetText",
     [](T_& T) { T.Grid->DeleteItem(R0 * Cols0 + C0); },
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int R, int C, plat::UnicodeString&) {
         if (R == R0 && C == C0) H();
       };
       Repaint(T);
     },
     [](T_& T) { T.Grid->Repaint(); }, Nothing},
    // One cell repainted at once, outside a paint message.
    {"RefreshCellDrawCell", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnDrawCell = [H](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { H(); };
       T.Grid->RefreshCell(R0, C0);
       EXPECT_TRUE(T.Struck);
     },
     [](T_& T) { T.Grid->RefreshCell(R0, C0); }, Nothing},
    // A formula's repaint at the end of an update.
    {"EndUpdateRepaintDrawCell", PrepareFormula,
     [](T_& T, const Hook& H) {
       EndUpdateAndHook(T, H, [&T](const Hook& H2) {
         T.Grid->OnDrawCell = [H2](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { H2(); };
       });
     },
     [](T_& T) {
       T.Grid->BeginUpdate();
       T.Grid->EndUpdate();
     },
     Nothing},
    {"EndUpdateRepaintGetText", PrepareFormula,
     [](T_& T, const Hook& H) {
       EndUpdateAndHook(T, H, [&T](const Hook& H2) {
         T.Grid->OnGetText = [H2](plat::TObject*, int, int, plat::UnicodeString&) { H2(); };
       });
     },
     [](T_& T) {
       T.Grid->BeginUpdate();
       T.Grid->EndUpdate();
     },
     Nothing},
    {"EndUpdateRepaintCellData", PrepareFormula,
     [](T_& T, const Hook& H) {
       EndUpdateAndHook(T, H, [&T](const Hook& H2) {
         T.Grid->OnGetCellData = [H2](plat::TObject*, int, int, TCellData*) { H2(); };
       });
     },
     [](T_& T) {
       T.Grid->BeginUpdate();
       T.Grid->EndUpdate();
     },
     Nothing},
    {"FilteredShrinks", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnFiltered = [H](plat::TObject*) { H(); };
       T.ChooseFilter(C0, ftNonBlanks);
       if (!T.Gone()) T.ChooseFilter(C0 + 1, ftTop10, [](plat::TCustomForm* F) { OperationEventTableTest::Press(F, true); });
     },
     [](T_& T) { T.Grid->DoFilter(); }, Nothing},
    // The filter's recalculation at its end, which runs with the update
    // count as the filter's caller left it.
    {"FilteredRecalculates",
     [](T_& T) {
       T.Option(vgoAutoCalFormula, true);
       QuietEvaluate(T);
       T.Grid->Cells(R0, 3)->SetText(u"=TICK(1)");
       plat::HeadlessHost::RunUntilIdle();
     },
     [](T_& T, const Hook& H) {
       T.Grid->OnBeforeFilter = [&T, H](plat::TObject*, bool&) { HostileEvaluate(T, H); };
       T.ChooseFilter(C0, ftNonBlanks);
     },
     [](T_& T) { T.Grid->DoFilter(); }, Nothing},
};

VELT_OPERATION_TABLE(OperationTablePaintTest, PaintCases);

}  // namespace
}  // namespace velt::testing
