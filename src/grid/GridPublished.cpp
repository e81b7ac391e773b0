// The grid's published properties, listed once for form files. A form file
// stores a property only when its value differs from the declared default;
// where the constructor sets another value (Options, Rows, Cols) the
// difference decides what a grid left at its constructor values writes.
// Each property joins this listing with the work that gives it its setter.

#include "grid/VeltGrid.h"
#include "platform/classes/TypInfo.h"

namespace velt {

void RegisterVeltGridProperties() {
  static const bool Done = [] {
    plat::TPublished<TVeltGrid>(u"TVeltGrid")
        .Inherits<plat::TComponent>()
        .Integer(u"Rows", &TVeltGrid::GetRows, &TVeltGrid::SetRows, 6)
        .Integer(u"Cols", &TVeltGrid::GetCols, &TVeltGrid::SetCols, 6)
        .Enum(u"GridType", &TVeltGrid::GetGridType, &TVeltGrid::SetGridType, {u"gtExcel", u"gtInvoice", u"gtGrid"},
              gtInvoice)
        .SetOf(u"Options", &TVeltGrid::GetOptions, &TVeltGrid::SetOptions,
               {u"vgoShadow",          u"vgoAlwaysShowEditor", u"vgoRowSizing",      u"vgoColSizing",
                u"vgoHiddenSizing",    u"vgoMultiSelect",      u"vgoShowColIndex",   u"vgoShowExcelTitle",
                u"vgoEditing",         u"vgoRowMoving",        u"vgoColMoving",      u"vgoSorting",
                u"vgoShowFilter",      u"vgoRowSelect",        u"vgoCanCopy",        u"vgoCanPaste",
                u"vgoCanSelectAll",    u"vgoCanInsert",        u"vgoCanAppend",      u"vgoCanDelete",
                u"vgoConfirmDelete",   u"vgoCanCut",           u"vgoAutoCalFormula", u"vgoAutoSelectRow",
                u"vgoAutoSelectCol",   u"vgoSelAllOnEdit",     u"vgoShowHintSymbol", u"vgoQuickShowHint",
                u"vgoShowSizeInfo",    u"vgoAutoNextRowCol",   u"vgoAutoMerge",      u"vgoAlwaysShowButton"},
               DeclaredGridOptions)
        .Integer(u"ResizeColOnRow", &TVeltGrid::GetResizeColOnRow, &TVeltGrid::SetMovingOnRow, 0)
        .Integer(u"ResizeRowOnCol", &TVeltGrid::GetResizeRowOnCol, &TVeltGrid::SetMovingOnCol, 0)
        // Shown by the form designer only (its ellipsis opens the about
        // box); it holds nothing and is never stored.
        .String(
            u"About", [](TVeltGrid*) { return plat::UnicodeString(); }, [](TVeltGrid*, const plat::UnicodeString&) {})
        .Stored([](TVeltGrid*) { return false; });
    return true;
  }();
  (void)Done;
}

}  // namespace velt
