// The grid's published properties, listed once for form files. A form file
// stores a property only when its value differs from the declared default;
// where the constructor sets another value (Options, Rows, Cols) the
// difference decides what a grid left at its constructor values writes.

#include "grid/VeltGrid.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/classes/TypInfo.h"
#include "platform/db/DB.h"
#include "platform/db/DBPublished.h"
#include "platform/graphics/ImageList.h"
#include "platform/windows/ControlsPublished.h"

namespace velt {

// Builds, on its first call, the table through which a grid's properties are reached by name when
// a form is written or read: an entry ties a property name to a getter, in most kinds to a setter,
// and often to a default. The static GridListing object below hands this routine to the class
// registry, so the table can be built before any grid exists. GetChildren settles the other half
// of what a form holds, the child components, and keeps back those the cells' own document writes.
// Property names and enum names are part of the form format, so renaming one here cuts off forms
// already saved.
void RegisterVeltGridProperties() {
  // The static's initialiser is the registration itself. The language runs it once and makes a
  // second thread wait for it, so the routine may be called from several places without a flag or
  // lock. Nothing called inside the lambda may call this routine again, since re-entering a
  // static's own initialisation is undefined.
  static const bool Done = [] {
    // The framework's control classes are entered first, ahead of the Inherits call below that
    // builds on TCustomControl.
    plat::RegisterControlsClasses();
    // The data sources a grid names, so that a form holding them reads back.
    plat::RegisterDBClasses();
    // P is a local builder: the chain and the Publish helpers after it all add to this one object
    // before it goes out of scope.
    plat::TPublished<TVeltGrid> P(u"TVeltGrid");
    // Enum and set names go by position, so each list must keep the order of its C++ enum: in
    // Options vgoShadow is 0 and vgoAlwaysShowButton, the last of 32, is 31. With a default of 20,
    // a TitleHeight of 20 is left out of the form and 24 is written. Object entries take no
    // setter, because their parts are changed in place. Stored acts on the entry just before it.
    // SetGridType overwrites margins and spaces, so the place of GridType among those entries
    // matters wherever properties are applied in list order.
    P.Inherits<plat::TCustomControl>()
        .Integer(u"DefaultRowHeight", &TVeltGrid::GetDefaultRowHeight, &TVeltGrid::SetDefaultRowHeight, 18)
        .Integer(u"DefaultColWidth", &TVeltGrid::GetDefaultColWidth, &TVeltGrid::SetDefaultColWidth, 60)
        .Integer(u"FixRowCount", &TVeltGrid::GetFixRowCount, &TVeltGrid::SetFixRowCount, 0)
        .Integer(u"FixColCount", &TVeltGrid::GetFixColCount, &TVeltGrid::SetFixColCount, 0)
        .Integer(u"LeftMargin", &TVeltGrid::GetLeftMargin, &TVeltGrid::SetLeftMargin, 30)
        .Integer(u"TopMargin", &TVeltGrid::GetTopMargin, &TVeltGrid::SetTopMargin, 30)
        .Integer(u"RightMargin", &TVeltGrid::GetRightMargin, &TVeltGrid::SetRightMargin, 30)
        .Integer(u"BottomMargin", &TVeltGrid::GetBottomMargin, &TVeltGrid::SetBottomMargin, 30)
        .Integer(u"SortBeginRow", &TVeltGrid::GetSortBeginRow, &TVeltGrid::SetSortBeginRow, 0)
        .Integer(u"SortEndRow", &TVeltGrid::GetSortEndRow, &TVeltGrid::SetSortEndRow, -1)
        .Integer(u"FilterBeginRow", &TVeltGrid::GetFilterBeginRow, &TVeltGrid::SetFilterBeginRow, 0)
        .Integer(u"FilterEndRow", &TVeltGrid::GetFilterEndRow, &TVeltGrid::SetFilterEndRow, -1)
        .Integer(u"Rows", &TVeltGrid::GetRows, &TVeltGrid::SetRows, 6)
        .Integer(u"Cols", &TVeltGrid::GetCols, &TVeltGrid::SetCols, 6)
        .Integer(u"BackColor", &TVeltGrid::GetBackColor, &TVeltGrid::SetBackColor, plat::clAppWorkSpace)
        .Integer(u"LineColor", &TVeltGrid::GetLineColor, &TVeltGrid::SetLineColor, plat::clSilver)
        .Enum(u"BorderStyle", &TVeltGrid::GetBorderStyle, &TVeltGrid::SetBorderStyle,
              {u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow", u"bsSizeToolWin"}, plat::bsSingle)
        .Enum(u"ScrollBars", &TVeltGrid::GetScrollBars, &TVeltGrid::SetScrollBars,
              {u"ssNone", u"ssHorizontal", u"ssVertical", u"ssBoth"}, plat::ssBoth)
        .Integer(u"LeftSpace", &TVeltGrid::GetLeftSpace, &TVeltGrid::SetLeftSpace, 10)
        .Integer(u"TopSpace", &TVeltGrid::GetTopSpace, &TVeltGrid::SetTopSpace, 10)
        .Integer(u"RightSpace", &TVeltGrid::GetRightSpace, &TVeltGrid::SetRightSpace, 10)
        .Integer(u"BottomSpace", &TVeltGrid::GetBottomSpace, &TVeltGrid::SetBottomSpace, 10)
        .Enum(u"GridType", &TVeltGrid::GetGridType, &TVeltGrid::SetGridType, {u"gtExcel", u"gtInvoice", u"gtGrid"},
              gtInvoice)
        .Component(u"Images", &TVeltGrid::GetImages, &TVeltGrid::SetImages)
        .Object(u"ColumnTitles", &TVeltGrid::GetColumnTitles)
        .Enum(u"ColumnTitleAlign", &TVeltGrid::GetColumnTitleAlign, &TVeltGrid::SetColumnTitleAlign,
              {u"taLeftJustify", u"taRightJustify", u"taCenter"}, plat::taCenter)
        .Object(u"ColumnTitleFont", &TVeltGrid::GetColumnTitleFont)
        .Integer(u"ShadowColor", &TVeltGrid::GetShadowColor, &TVeltGrid::SetShadowColor, plat::clBlack)
        .Integer(u"ResizeColOnRow", &TVeltGrid::GetResizeColOnRow, &TVeltGrid::SetMovingOnRow, 0)
        .Integer(u"ResizeRowOnCol", &TVeltGrid::GetResizeRowOnCol, &TVeltGrid::SetMovingOnCol, 0)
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
        .Component(u"DataSource", &TVeltGrid::GetDataSource, &TVeltGrid::SetDataSource)
        .Component(u"MasterDataSource", &TVeltGrid::GetMasterDataSource, &TVeltGrid::SetMasterDataSource)
        .Integer(u"TitleRows", &TVeltGrid::GetTitleRows, &TVeltGrid::SetTitleRows, 0)
        .Integer(u"FooterRows", &TVeltGrid::GetFooterRows, &TVeltGrid::SetFooterRows, 0)
        .Float(u"RTFLineSpace", &TVeltGrid::GetRTFLineSpace, &TVeltGrid::SetRTFLineSpace)
        .Object(u"BackGround", &TVeltGrid::GetBackGround)
        .Boolean(u"ShowGroupFooter", &TVeltGrid::GetShowGroupFooter, &TVeltGrid::SetShowGroupFooter, true)
        .Boolean(u"AutoShowBlobField", &TVeltGrid::GetAutoShowBlobField, &TVeltGrid::SetAutoShowBlobField, false)
        .Boolean(u"IncludeHiddenData", &TVeltGrid::GetIncludeHiddenData, &TVeltGrid::SetIncludeHiddenData, false)
        .Boolean(u"ExportHiddenRow", &TVeltGrid::GetExportHiddenRow, &TVeltGrid::SetExportHiddenRow, true)
        .Boolean(u"ExportHiddenCol", &TVeltGrid::GetExportHiddenCol, &TVeltGrid::SetExportHiddenCol, true)
        .String(u"CurrencySymbol", &TVeltGrid::GetCurrencySymbol, &TVeltGrid::SetCurrencySymbol)
        .Integer(u"CurrencyDecimalSeparatorColor", &TVeltGrid::GetCurrencyDecimalSeparatorColor,
                 &TVeltGrid::SetCurrencyDecimalSeparatorColor, plat::clRed)
        .Integer(u"CurrencyThousandSeparatorColor", &TVeltGrid::GetCurrencyThousandSeparatorColor,
                 &TVeltGrid::SetCurrencyThousandSeparatorColor, plat::clGreen)
        .Integer(u"CurrencyCellWidth", &TVeltGrid::GetCurrencyCellWidth, &TVeltGrid::SetCurrencyCellWidth, 12)
        .Integer(u"CurrencyDigits", &TVeltGrid::GetCurrencyDigits, &TVeltGrid::SetCurrencyDigits, 2)
        .Integer(u"CurrencySeparatorColor", &TVeltGrid::GetCurrencySeparatorColor,
                 &TVeltGrid::SetCurrencySeparatorColor, plat::clSilver)
        .Integer(u"TitleColor", &TVeltGrid::GetTitleColor, &TVeltGrid::SetTitleColor)
        .Integer(u"TitleHeight", &TVeltGrid::GetTitleHeight, &TVeltGrid::SetTitleHeight, 20)
        .Integer(u"TitleWidth", &TVeltGrid::GetTitleWidth, &TVeltGrid::SetTitleWidth, 40)
        .Boolean(u"TileBackGround", &TVeltGrid::GetTileBackGround, &TVeltGrid::SetTileBackGround, false)
        .Integer(u"FocusColor", &TVeltGrid::GetFocusColor, &TVeltGrid::SetFocusColor, plat::clHighlight)
        .Boolean(u"LockBackGround", &TVeltGrid::GetLockBackGround, &TVeltGrid::SetLockBackGround, true)
        .Boolean(u"HorzScrollTracking", &TVeltGrid::GetHorzScrollTracking, &TVeltGrid::SetHorzScrollTracking, false)
        .Boolean(u"VertScrollTracking", &TVeltGrid::GetVertScrollTracking, &TVeltGrid::SetVertScrollTracking, false)
        .Enum(u"MoveDirEnter", &TVeltGrid::GetMoveDirEnter, &TVeltGrid::SetMoveDirEnter,
              {u"mdNone", u"mdLeft", u"mdTop", u"mdRight", u"mdBottom"}, mdBottom)
        // Shown by the form designer only (its ellipsis opens the about
        // box); it holds nothing and is never stored.
        .String(
            u"About", [](TVeltGrid*) { return plat::UnicodeString(); }, [](TVeltGrid*, const plat::UnicodeString&) {})
        .Stored([](TVeltGrid*) { return false; })
        // Written as every version writes it; reading ignores it.
        .String(
            u"Version", [](TVeltGrid* G) { return plat::Utf8ToUnicode(G->GetVersion()); },
            [](TVeltGrid*, const plat::UnicodeString&) {})
        .Integer(u"TitleLineColor", &TVeltGrid::GetTitleLineColor, &TVeltGrid::SetTitleLineColor, plat::clGray)
        .Enum(u"UnitType", &TVeltGrid::GetUnitType, &TVeltGrid::SetUnitType, {u"utPixel", u"utMillimeter", u"utInch"},
              utPixel)
        .Object(u"Scroll16Bitmap", &TVeltGrid::GetScroll16Bitmap)
        .Object(u"Scroll18Bitmap", &TVeltGrid::GetScroll18Bitmap);
    // The framework's properties the grid publishes.
    plat::PublishPlacement(P);
    // The helpers receive the same P, so these entries join the grid's own in one table.
    plat::PublishLook(P, plat::clWhite);
    plat::PublishBehaviour(P, true);
    // The value itself carries nothing. Reaching this line marks the registration as done; an
    // exception thrown earlier leaves the static uninitialised, and the next call runs the whole
    // lambda again.
    return true;
  }();
  (void)Done;
}

namespace {
// A program that reads a form before it made a grid still finds the class.
const plat::TClassListing GridListing(&RegisterVeltGridProperties);
}  // namespace

// Hands Proc the children the base class reports, less the OLE containers that belong to this
// grid's cells. A grid with two such containers and a button passes on just the button.
void TCustomVeltGrid::GetChildren(const std::function<void(plat::TComponent*)>& Proc) const {
  // The OLE objects of the cells are written by the document ("GridCells")
  // with their anchors; as children they would come back twice, the second
  // time under a name already taken.
  std::vector<plat::TComponent*> Children;
  // The qualified name calls the base version directly; an unqualified call would come back here
  // without end. The children are gathered before Proc sees one, so Proc runs after the base class
  // has finished its walk and cannot disturb it. The list holds plain pointers, so a child must
  // stay alive until its turn comes.
  plat::TCustomControl::GetChildren([&Children](plat::TComponent* C) { Children.push_back(C); });
  // Children are passed on in the order the base class gave them.
  for (plat::TComponent* C : Children) {
    // For a component of another class the cast gives null, and the component goes through to Proc
    // unchanged.
    auto* Ole = dynamic_cast<TVeltOleContainer*>(C);
    // The owner is compared as well as the class: a container that names another grid, or none, is
    // not in this grid's document and would be lost if it were left out here.
    if (Ole && Ole->FGrid == this) continue;
    Proc(C);
  }
}

}  // namespace velt
