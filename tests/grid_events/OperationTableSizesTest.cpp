// Automatic width and height, and columns hidden or narrowed: rows of the operations' event table (OperationEventTable.h),
// each against every hostile action.
#include "grid_events/OperationEventTable.h"

namespace velt::testing {
namespace {

const TOpCase SizesCases[] = {
    {"AutoWidthCellData", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); };
       const int Edge = T.Top()->TopCellRect(C0).Right - 1;
       plat::HeadlessHost::DoubleClick(T.Top(), Edge, 8);
     },
     [](T_& T) { T.Grid->Columns(C0)->AutoWidth(); }, Nothing},
    {"AutoWidthGetText", Nothing,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       const int Edge = T.Top()->TopCellRect(C0).Right - 1;
       plat::HeadlessHost::DoubleClick(T.Top(), Edge, 8);
     },
     [](T_& T) { T.Grid->Columns(C0)->AutoWidth(); }, Nothing},
    // Automatic row height: the whole grid, one row, the rows of a column
    // whose width changed, and the paint of rows that take their height.
    {"AutoHeightGetText", PrepareTall,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       T.Grid->CalAutoHeight();
     },
     [](T_& T) { T.Grid->CalAutoHeight(); }, TallRowsFit},
    {"AutoHeightCellData", PrepareTall,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetCellData = [H](plat::TObject*, int, int, TCellData*) { H(); };
       T.Grid->CalAutoHeight();
     },
     [](T_& T) { T.Grid->CalAutoHeight(); }, TallRowsFit},
    {"AutoHeightOfARowGetText", PrepareTall,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       T.Grid->CalAutoHeight_Row(R0);
     },
     [](T_& T) { T.Grid->CalAutoHeight_Row(R0); }, Nothing},
    {"AutoHeightOfAColumnGetText", PrepareTall,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       T.Grid->Columns(C0)->SetWidth(T.Grid->Columns(C0)->GetWidth() + 20);
     },
     [](T_& T) { T.Grid->CalAutoHeight_Col(C0); }, TallRowsFit},
    {"AutoHeightPaintGetText", PrepareTall,
     [](T_& T, const Hook& H) {
       T.Grid->OnGetText = [H](plat::TObject*, int, int, plat::UnicodeString&) { H(); };
       Repaint(T);
     },
     [](T_& T) { T.Grid->Repaint(); }, Nothing},
    // A column hidden, or narrowed to nothing, works out the formulas that
    // read it.
    {"ColumnHideEvaluate", PrepareColumnFormula,
     [](T_& T, const Hook& H) {
       HostileEvaluate(T, H);
       T.Grid->Columns(C0)->SetVisible(false);
     },
     [](T_& T) { T.Grid->Columns(C0)->SetVisible(true); }, Nothing},
    {"ColumnWidthZeroEvaluate", PrepareColumnFormula,
     [](T_& T, const Hook& H) {
       HostileEvaluate(T, H);
       T.Grid->Columns(C0)->SetWidth(0);
     },
     [](T_& T) { T.Grid->Columns(C0)->SetWidth(40); }, Nothing},
};

VELT_OPERATION_TABLE(OperationTableSizesTest, SizesCases);

}  // namespace
}  // namespace velt::testing
