/*
 * Ties the grid's own settings to the inspector rows that show and edit them, through two tables:
 * one of typed values with a getter and a setter, one of on/off options numbered by bit. Loading
 * runs the getters into the inspector. An edit comes back through OnModify, which finds the row by
 * its key, converts and range-checks the value, and only then touches the grid. Both directions
 * share C.Updating: it is raised while the code itself writes to the inspector, so that those
 * writes are not taken for the user's edits. The same range table serves a check of a whole grid,
 * which reports the first value that does not fit.
 */
#include "designer/DesignGridPage.h"

#include <algorithm>
#include <memory>

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/windows/Messages.h"

using namespace plat;

namespace velt {

namespace {

using K = TRowConv;
using G = TCustomVeltGrid;

// The two expressions are pasted into lambdas that capture nothing, so they can use only the names
// g (the grid) and v (the converted value). The lower bound is fixed at 0; Hi is given a value
// only by the enum rows.
#define GRID_ROW(Name, Key, Conv, Hi, GetExpr, SetExpr)                                      \
  TGridRow {                                                                                 \
    Name, Key, Conv, 0, Hi, [](G& g) { return Variant(GetExpr); },                            \
        [](G& g, const TRowValue& v) { SetExpr; }                                             \
  }
// Prop is pasted after Get and Set, so this shorthand works only where the grid has both under the
// same name. A row whose setter is named otherwise, such as ResizeColOnRow with SetMovingOnRow, is
// written out with GRID_ROW.
#define GRID_INT(Name, Key, Prop) GRID_ROW(Name, Key, K::Int, 0, int(g.Get##Prop()), g.Set##Prop(v.I))
#define GRID_FLAG(Name, Key, Prop) GRID_ROW(Name, Key, K::Flag, 0, g.Get##Prop(), g.Set##Prop(v.B))
#define GRID_FLOAT(Name, Key, Prop) GRID_ROW(Name, Key, K::Float, 0, g.Get##Prop(), g.Set##Prop(v.F))
// Hi is the highest ordinal of the enum, passed to the conversion with the lower bound 0 before
// the cast to Type.
#define GRID_ENUM(Name, Key, Prop, Type, Hi) \
  GRID_ROW(Name, Key, K::Enum, Hi, int(g.Get##Prop()), g.Set##Prop(static_cast<Type>(v.I)))

// In the order UpdateGridProperty loads them.
const std::vector<TGridRow> GridRows{
    GRID_FLOAT(u"PhyLeftMargin", u"phyleftmargin", PhyLeftMargin),
    GRID_FLOAT(u"PhyTopMargin", u"phytopmargin", PhyTopMargin),
    GRID_FLOAT(u"PhyRightMargin", u"phyrightmargin", PhyRightMargin),
    GRID_FLOAT(u"PhyBottomMargin", u"phybottommargin", PhyBottomMargin),
    GRID_ENUM(u"UnitType", u"unittype", UnitType, TUnitType, int(utInch)),
    GRID_FLAG(u"ExportHiddenCol", u"exporthiddencol", ExportHiddenCol),
    GRID_FLAG(u"ExportHiddenRow", u"exporthiddenrow", ExportHiddenRow),
    GRID_FLAG(u"AutoShowBlobField", u"autoshowblobfield", AutoShowBlobField),
    GRID_INT(u"LeftMargin", u"leftmargin", LeftMargin),
    GRID_INT(u"TopMargin", u"topmargin", TopMargin),
    GRID_INT(u"RightMargin", u"rightmargin", RightMargin),
    GRID_INT(u"BottomMargin", u"bottommargin", BottomMargin),
    GRID_INT(u"LeftSpace", u"leftspace", LeftSpace),
    GRID_INT(u"TopSpace", u"topspace", TopSpace),
    GRID_INT(u"RightSpace", u"rightspace", RightSpace),
    GRID_INT(u"BottomSpace", u"bottomspace", BottomSpace),
    GRID_INT(u"DefaultRowHeight", u"defaultrowheight", DefaultRowHeight),
    GRID_INT(u"DefaultColWidth", u"defaultcolwidth", DefaultColWidth),
    GRID_FLOAT(u"RTFLineSpace", u"rtflinespace", RTFLineSpace),
    GRID_FLAG(u"ShowGroupFooter", u"showgroupfooter", ShowGroupFooter),
    GRID_FLAG(u"ShowPagesLine", u"showpagesline", ShowPagesLine),
    GRID_INT(u"FooterRows", u"footerrows", FooterRows),
    GRID_INT(u"TitleRows", u"titlerows", TitleRows),
    GRID_FLAG(u"IncludeHiddenData", u"includehiddendata", IncludeHiddenData),
    GRID_INT(u"BackColor", u"backcolor", BackColor),
    GRID_ENUM(u"BorderStyle", u"borderstyle", BorderStyle, plat::TBorderStyle, 1),
    GRID_INT(u"Color", u"color", Color),
    GRID_INT(u"Cols", u"cols", Cols),
    GRID_INT(u"Rows", u"rows", Rows),
    GRID_ENUM(u"ColumnTitleAlign", u"columntitlealign", ColumnTitleAlign, TAlignment, 2),
    GRID_FLAG(u"Ctl3D", u"ctl3d", Ctl3D),
    GRID_ROW(u"Cursor", u"cursor", K::Int, 0, int(g.GetCursor()), g.SetCursor(static_cast<TCursor>(v.I))),
    GRID_INT(u"FixColCount", u"fixcolcount", FixColCount),
    GRID_INT(u"FixRowCount", u"fixrowcount", FixRowCount),
    GRID_ENUM(u"GridType", u"gridtype", GridType, TGridType, int(gtGrid)),
    GRID_INT(u"LineColor", u"linecolor", LineColor),
    GRID_ROW(u"ResizeColOnRow", u"resizecolonrow", K::Int, 0, g.GetResizeColOnRow(), g.SetMovingOnRow(v.I)),
    GRID_ROW(u"ResizeRowOnCol", u"resizerowoncol", K::Int, 0, g.GetResizeRowOnCol(), g.SetMovingOnCol(v.I)),
    GRID_INT(u"ShadowColor", u"shadowcolor", ShadowColor),
    GRID_FLAG(u"ShowHint", u"showhint", ShowHint),
    GRID_INT(u"SortBeginRow", u"sortbeginrow", SortBeginRow),
    GRID_INT(u"SortEndRow", u"sortendrow", SortEndRow),
    GRID_INT(u"FilterBeginRow", u"filterbeginrow", FilterBeginRow),
    GRID_INT(u"FilterEndRow", u"filterendrow", FilterEndRow),
    GRID_ROW(u"CurrencySymbol", u"currencysymbol", K::Text, 0, g.GetCurrencySymbol(), g.SetCurrencySymbol(v.S)),
    GRID_INT(u"CurrencyDecimalSeparatorColor", u"currencydecimalseparatorcolor", CurrencyDecimalSeparatorColor),
    GRID_INT(u"CurrencyThousandSeparatorColor", u"currencythousandseparatorcolor", CurrencyThousandSeparatorColor),
    GRID_INT(u"CurrencyCellWidth", u"currencycellwidth", CurrencyCellWidth),
    GRID_INT(u"CurrencyDigits", u"currencydigits", CurrencyDigits),
    GRID_INT(u"TitleColor", u"titlecolor", TitleColor),
    GRID_INT(u"TitleHeight", u"titleheight", TitleHeight),
    GRID_INT(u"TitleWidth", u"titlewidth", TitleWidth),
    GRID_INT(u"CurrencySeparatorColor", u"currencyseparatorcolor", CurrencySeparatorColor),
    GRID_FLAG(u"TileBackGround", u"tilebackground", TileBackGround),
    GRID_INT(u"FocusColor", u"focuscolor", FocusColor),
    GRID_FLAG(u"LockBackGround", u"lockbackground", LockBackGround),
    GRID_FLAG(u"HorzScrollTracking", u"horzscrolltracking", HorzScrollTracking),
    GRID_FLAG(u"VertScrollTracking", u"vertscrolltracking", VertScrollTracking),
    GRID_ENUM(u"MoveDirEnter", u"movedirenter", MoveDirEnter, TMoveDirectory, int(mdBottom)),
    GRID_INT(u"TitleLineColor", u"titlelinecolor", TitleLineColor),
};

#undef GRID_ROW
#undef GRID_INT
#undef GRID_FLAG
#undef GRID_FLOAT
#undef GRID_ENUM

// What a grid document holds of the numeric rows: sizes in pixels from 0,
// distances and spacings as finite numbers, both up to MaxRecordSize; row
// counts and row indices within the grid's rows. A value beyond is refused
// when typed, so that the design always saves and loads.
enum class TLimitKind { Size, Real, RowCount, RowIndex, Short };

// Keys must be spelled exactly as in GridRows: one that differs matches nothing, and its row then
// goes unchecked. The rows "rows" and "cols" are absent because GridSizeRefusal judges them
// together.
const struct TGridLimit {
  const char16_t* Key;
  TLimitKind Kind;
} GridLimits[] = {
    {u"phyleftmargin", TLimitKind::Real},    {u"phytopmargin", TLimitKind::Real},
    {u"phyrightmargin", TLimitKind::Real},   {u"phybottommargin", TLimitKind::Real},
    {u"rtflinespace", TLimitKind::Real},     {u"leftmargin", TLimitKind::Size},
    {u"topmargin", TLimitKind::Size},        {u"rightmargin", TLimitKind::Size},
    {u"bottommargin", TLimitKind::Size},     {u"leftspace", TLimitKind::Size},
    {u"topspace", TLimitKind::Size},         {u"rightspace", TLimitKind::Size},
    {u"bottomspace", TLimitKind::Size},      {u"defaultrowheight", TLimitKind::Size},
    {u"defaultcolwidth", TLimitKind::Size},  {u"fixcolcount", TLimitKind::Size},
    {u"fixrowcount", TLimitKind::Size},      {u"currencycellwidth", TLimitKind::Size},
    {u"currencydigits", TLimitKind::Size},   {u"titleheight", TLimitKind::Size},
    {u"titlewidth", TLimitKind::Size},       {u"footerrows", TLimitKind::RowCount},
    {u"titlerows", TLimitKind::RowCount},    {u"sortbeginrow", TLimitKind::RowIndex},
    {u"sortendrow", TLimitKind::RowIndex},   {u"cursor", TLimitKind::Short},
};

// The range of a row for Grid; false for a row without one.
bool LimitOf(const UnicodeString& Key, const TCustomVeltGrid& Grid, double& Lo, double& Hi) {
  // Lo and Hi are written only when the key is found; on false they keep the caller's values.
  for (const TGridLimit& L : GridLimits) {
    if (Key != L.Key) continue;
    switch (L.Kind) {
      case TLimitKind::Size: Lo = 0, Hi = MaxRecordSize; break;
      case TLimitKind::Real: Lo = -MaxRecordSize, Hi = MaxRecordSize; break;
      // A count may equal the number of rows: with 10 rows, 0 to 10 is accepted.
      case TLimitKind::RowCount: Lo = 0, Hi = Grid.GetRows(); break;
      // An index stops one short of the row count, and -1 is allowed too: with 10 rows the range
      // is -1 to 9. Without rows the max keeps the upper end at 0 rather than -1.
      case TLimitKind::RowIndex: Lo = -1, Hi = std::max(Grid.GetRows() - 1, 0); break;
      case TLimitKind::Short: Lo = -32768, Hi = 32767; break;
    }
    return true;
  }
  return false;
}

bool Within(double X, double Lo, double Hi) { return X >= Lo && X <= Hi; }  // false for NaN


// The number is cast straight to TVeltGridOption, so it must stay equal to the option's ordinal
// there. The second text is the name without "vgo", in lower case.
const std::vector<TGridOptionRow> OptionRows{
    {u"vgoShadow", u"shadow", 0},
    {u"vgoAlwaysShowEditor", u"alwaysshoweditor", 1},
    {u"vgoRowSizing", u"rowsizing", 2},
    {u"vgoColSizing", u"colsizing", 3},
    {u"vgoHiddenSizing", u"hiddensizing", 4},
    {u"vgoMultiSelect", u"multiselect", 5},
    {u"vgoShowColIndex", u"showcolindex", 6},
    {u"vgoShowExcelTitle", u"showexceltitle", 7},
    {u"vgoEditing", u"editing", 8},
    {u"vgoRowMoving", u"rowmoving", 9},
    {u"vgoColMoving", u"colmoving", 10},
    {u"vgoSorting", u"sorting", 11},
    {u"vgoShowFilter", u"showfilter", 12},
    {u"vgoRowSelect", u"rowselect", 13},
    {u"vgoCanCopy", u"cancopy", 14},
    {u"vgoCanPaste", u"canpaste", 15},
    {u"vgoCanSelectAll", u"canselectall", 16},
    {u"vgoCanInsert", u"caninsert", 17},
    {u"vgoCanAppend", u"canappend", 18},
    {u"vgoCanDelete", u"candelete", 19},
    {u"vgoConfirmDelete", u"confirmdelete", 20},
    {u"vgoCanCut", u"cancut", 21},
    {u"vgoAutoCalFormula", u"autocalformula", 22},
    {u"vgoAutoSelectRow", u"autoselectrow", 23},
    {u"vgoAutoSelectCol", u"autoselectcol", 24},
    {u"vgoSelAllOnEdit", u"selallonedit", 25},
    {u"vgoShowHintSymbol", u"showhintsymbol", 26},
    {u"vgoQuickShowHint", u"quickshowhint", 27},
    {u"vgoShowSizeInfo", u"showsizeinfo", 28},
    {u"vgoAutoNextRowCol", u"autonextrowcol", 29},
    {u"vgoAutoMerge", u"automerge", 30},
    {u"vgoAlwaysShowButton", u"alwaysshowbutton", 31},
};

}  // namespace

// The reference is to a table built during this unit's static initialization, so it must not be
// used from another unit's static initializers, which may run earlier.
const std::vector<TGridRow>& TGridPage::Table() { return GridRows; }
const std::vector<TGridOptionRow>& TGridPage::Options() { return OptionRows; }

// Options are tried first, then the value rows; the first match ends the search. The Updating test
// must stay in front: the write-backs below and the loading of the page would otherwise come in
// here as edits.
void TGridPage::OnModify(int Item) {
  if (C.Updating) return;
  const UnicodeString Key = DispatchKey(C.GridInspector->GetItems()->Get(Item));
  const Variant Value = C.GridInspector->GetPropValue(Item);
  TCustomVeltGrid& Grid = *C.Grid;
  for (const auto& O : OptionRows) {
    // Either form of the key finds the option: "rowsizing" or "vgorowsizing".
    if (Key != O.Short && Key != LowerCase(O.Name)) continue;
    const bool On = Value.AsBoolean();
    C.Modified = true;
    // The set is changed in a local copy and handed back whole, so the other options keep their
    // state and the grid's setter runs once.
    TVeltGridOptions Options = Grid.GetOptions();
    const auto Opt = static_cast<TVeltGridOption>(O.Bit);
    if (On) Options.Include(Opt); else Options.Exclude(Opt);
    Grid.SetOptions(Options);
    return;
  }
  for (const auto& Row : GridRows) {
    if (Key != Row.Key) continue;
    // Conversion and both range checks come before the design is marked changed and before the
    // setter. Nothing after a RefuseRowValue call guards against the refused value, so that call
    // has to leave the method.
    const TRowValue V = ConvertRowValue(Value, Row.Conv, Row.Lo, Row.Hi);
    double Lo = 0, Hi = 0;
    if (LimitOf(Key, Grid, Lo, Hi)) {
      const double X = Row.Conv == K::Float ? V.F : double(V.I);
      if (!Within(X, Lo, Hi))
        RefuseRowValue(C, UnicodeString(Row.Name) + u": " + OutOfRangeText(Value.AsString(), FloatToStr(Lo), FloatToStr(Hi)));
    }
    // A size the document reader refuses is refused here, before the grid
    // grows to it.
    if (Key == u"rows" || Key == u"cols") {
      // The typed dimension is judged together with the grid's present other one: 500 typed for
      // Rows in a grid of 20 columns is checked as 500 by 20.
      const long long Rows = Key == u"rows" ? V.I : Grid.GetRows(), Cols = Key == u"cols" ? V.I : Grid.GetCols();
      const UnicodeString Refusal = GridSizeRefusal(Rows, Cols);
      if (!Refusal.empty()) RefuseRowValue(C, Refusal);
    }
    C.Modified = true;
    // Row and column counts take their own path because they need the user's consent first.
    if (Key == u"cols" || Key == u"rows") {
      ChangeCount(Row, V);
      return;
    }
    Row.Set(Grid, V);
    // A new unit reloads the whole page instead of one row. The hook runs first, so the reload
    // shows the values it leaves behind.
    if (Key == u"unittype") {
      if (OnUnitChanged) OnUnitChanged();
      UpdateGridProperty();
      return;
    }
    // The inspector gets what the getter now reports, not the typed text, so a value the setter
    // adjusted is shown as the grid holds it.
    WithFlag(C.Updating, [&] { C.GridInspector->SetPropValueByName(Row.Name, Row.Get(Grid)); });
    return;
  }
  // A key found in neither table still marks the design changed, but sets nothing on the grid.
  C.Modified = true;
}

// Returns the reason for the first misfit, or an empty string when the grid fits. It is needed
// besides the check on typing because row limits move with the row count: TitleRows 15, accepted
// at 20 rows, is out of range if it still stands at 10 rows.
UnicodeString TGridPage::Unfit(const TCustomVeltGrid& Grid) {
  // The getters in the table take a non-const grid; only they are called here, never a setter.
  auto& G = const_cast<TCustomVeltGrid&>(Grid);
  const UnicodeString Refusal = GridSizeRefusal(Grid.GetRows(), Grid.GetCols());
  if (!Refusal.empty()) return Refusal;
  for (const auto& Row : GridRows) {
    double Lo = 0, Hi = 0;
    if (!LimitOf(Row.Key, Grid, Lo, Hi)) continue;
    const Variant V = Row.Get(G);
    if (!Within(V.AsDouble(), Lo, Hi))
      return UnicodeString(Row.Name) + u": " + OutOfRangeText(V.AsString(), FloatToStr(Lo), FloatToStr(Hi));
  }
  return UnicodeString();
}

// Sets the new count only on Yes. In either case the inspector row is then reloaded from the grid,
// which puts the old count back after a No.
void TGridPage::ChangeCount(const TGridRow& Row, const TRowValue& V) {
  const int Answer = C.Ask(SClearContentTip(), MB_YESNO | MB_ICONINFORMATION);
  // The question may outlive the grid.
  if (!C.Grid) return;
  if (Answer == IDYES) WithFlag(C.Updating, [&] { Row.Set(*C.Grid, V); });
  WithFlag(C.Updating, [&] { C.GridInspector->SetPropValueByName(Row.Name, Row.Get(*C.Grid)); });
}

// The whole load runs under C.Updating. Without it, loading would mark an untouched design as
// changed, and the Cols and Rows rows would bring up the question of ChangeCount.
void TGridPage::UpdateGridProperty() {
  TInspector* I = C.GridInspector;
  if (!C.Grid) return;
  TCustomVeltGrid& Grid = *C.Grid;
  WithFlag(C.Updating, [&] {
    for (const auto& Row : GridRows) I->SetPropValueByName(Row.Name, Row.Get(Grid));
    const TVeltGridOptions Options = Grid.GetOptions();
    for (const auto& O : OptionRows)
      I->SetPropValueByName(O.Name, Variant(Options.Contains(static_cast<TVeltGridOption>(O.Bit))));
    I->ItemsChanged();
  });
}

// The dialog edits a separate copy of the font, so leaving it without confirming changes nothing
// in the grid. The focus hook, if set, runs after either outcome.
void TGridPage::SelGridFont(TObject*) {
  auto Font = std::make_unique<TFont>();
  Font->Assign(C.Grid->GetFont());
  // The grid is asked for again after the dialog: it may have gone.
  if (C.FontDialog && C.FontDialog(Font.get()) && C.Grid) {
    C.Modified = true;
    C.Grid->GetFont()->Assign(Font.get());
  }
  if (C.FocusGrid) C.FocusGrid();
}

}  // namespace velt
