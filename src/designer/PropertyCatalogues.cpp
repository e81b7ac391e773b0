/*
 * Describes as tables the properties an inspector shows for a cell, a column, a grid and a report,
 * and fills an inspector page from a table. Each of the four page functions hands its table to
 * FillPage, which turns the compact row values into Variants, finds the pick list in
 * TInspectorLists and the editor in the handlers, and adds the property. The tables are built once
 * and shared, so whatever can differ from one fill to the next is looked up or passed in at fill
 * time: the grid colour, the editors and the page sizes. Call SetPageSizes before filling the
 * report page.
 */
#include "designer/PropertyCatalogues.h"

#include <array>

namespace velt {

using namespace plat;

namespace {

// Stands for "no value", as in the default of Font, whose shown text "(TFont)" is only a label.
TCatalogueValue Empty() { return TCatalogueValue{}; }
// Stored as 1 or 0 in the integer field; ValueOf turns it back into a boolean Variant, so a Bool
// row and an Int row stay distinct to the inspector.
TCatalogueValue Bool(bool Value) { return TCatalogueValue{TCatalogueValue::vkBool, Value ? 1 : 0, nullptr}; }
TCatalogueValue Int(int Value) { return TCatalogueValue{TCatalogueValue::vkInt, Value, nullptr}; }
// Pass a string literal, as the tables do: the rows are static, so the text has to last as long as
// they do.
TCatalogueValue Text(const char16_t* Value) { return TCatalogueValue{TCatalogueValue::vkText, 0, Value}; }
// A marker without a colour of its own. The static rows cannot hold a colour that changes from
// call to call, so ValueOf puts in the caller's GridColorValue each time a page is filled.
TCatalogueValue GridColor() { return TCatalogueValue{TCatalogueValue::vkGridColor, 0, nullptr}; }

// Mind the order: the starting value comes first, then the default. Both are passed even when
// equal, because editor rows such as Graphic start with a label and have no default. Editor is not
// shown text but the key that FillPage looks up in Handlers.Editors, so it must match the key used
// there exactly.
TCatalogueRow Row(const char16_t* Name, TDataTypes Types, TCatalogueValue Initial, TCatalogueValue Default,
                  TCatalogueList List = TCatalogueList::None, const char16_t* Editor = nullptr) {
  return TCatalogueRow{Name, Types, Initial, Default, List, Editor};
}

// A compound row: closed, showing "(" + its name + ")", no default.
TCatalogueRow Set(const char16_t* Name) {
  // FillPage tests for dtSets and then reads only the name and the types, so the two empty values,
  // the list and the editor are never used for such a row.
  return TCatalogueRow{Name, TDataTypes{dtSets}, Empty(), Empty(), TCatalogueList::None, nullptr};
}

// In these tables the number is the value stored in the property, not the position in the list.
// Rows of the catalogues refer to it: GraphicHorAlign starts at 2, which is taCenter, and
// HorAlignment at 0, which is taLeftJustify.
constexpr TEnumListEntry kAlign[] = {{u"taLeftJustify", 0}, {u"taRightJustify", 1}, {u"taCenter", 2}};
// VerAlignment and GraphicVerAlign both start at 2, vtaCenter, though the list opens with vtaTop.
constexpr TEnumListEntry kVerAlign[] = {{u"vtaTop", 0}, {u"vtaBottom", 1}, {u"vtaCenter", 2}};
constexpr TEnumListEntry kValueType[] = {
    {u"vtString", 0},          {u"vtWord", 1},          {u"vtInteger", 2},           {u"vtFloat", 3},
    {u"vtNegInt", 4},          {u"vtPosFloat", 5},      {u"vtNegFloat", 6},          {u"vtCurrency", 7},
    {u"vtPercent", 8},         {u"vtChineseCurrency", 9}, {u"vtChineseLongCurr", 10}, {u"vtChineseShortCurr", 11},
    {u"vtChineseDate", 12}};
constexpr TEnumListEntry kEditType[] = {{u"ctEdit", 0},     {u"ctCombo", 1},      {u"ctButton", 2},
                                        {u"ctCheckBox", 3}, {u"ctDate", 4},       {u"ctRichEdit", 5},
                                        {u"ctRadioButton", 6}, {u"ctSpinEdit", 7}, {u"ctHyperLink", 8},
                                        {u"ctMemo", 9}};
constexpr TEnumListEntry kLineStyle[] = {{u"psSolid", 0},   {u"psDash", 1},  {u"psDot", 2},
                                         {u"psDashDot", 3}, {u"psDashDotDot", 4}, {u"psClear", 5},
                                         {u"psInsideFrame", 6}};
constexpr TEnumListEntry kBiasDirection[] = {{u"bdDown", 0}, {u"bdUp", 1}};
constexpr TEnumListEntry kBrushStyle[] = {{u"bsSolid", 0},    {u"bsClear", 1},     {u"bsHorizontal", 2},
                                          {u"bsVertical", 3}, {u"bsFDiagonal", 4}, {u"bsBDiagonal", 5},
                                          {u"bsCross", 6},    {u"bsDiagCross", 7}};
constexpr TEnumListEntry kCharCase[] = {{u"ecNormal", 0}, {u"ecUpperCase", 1}, {u"ecLowerCase", 2}};
constexpr TEnumListEntry kFormulaType[] = {{u"ftNone", 0}, {u"ftSum", 1}, {u"ftCount", 2},
                                           {u"ftMin", 3},  {u"ftMax", 4}, {u"ftAvg", 5}};
// Position and value differ here: bsSingle is first in the list but has the value 1. The grid's
// BorderStyle row starts at 1 and so means bsSingle; code that used the list position as the value
// would swap the two styles.
constexpr TEnumListEntry kBorderStyle[] = {{u"bsSingle", 1}, {u"bsNone", 0}};
// Listed out of numeric order as well: gtInvoice, first in the list, is 1 and gtExcel, second, is
// 0. The grid's GridType row starts at 1, so it means gtInvoice.
constexpr TEnumListEntry kGridType[] = {{u"gtInvoice", 1}, {u"gtExcel", 0}, {u"gtGrid", 2}};
// MoveDirEnter in the grid table starts at 4, which is mdBottom.
constexpr TEnumListEntry kMoveDir[] = {{u"mdNone", 0}, {u"mdLeft", 1}, {u"mdTop", 2}, {u"mdRight", 3}, {u"mdBottom", 4}};
constexpr TEnumListEntry kUnitType[] = {{u"utPixel", 0}, {u"utMillimeter", 1}, {u"utInch", 2}};
constexpr TEnumListEntry kOrientation[] = {{u"poPortrait", 0}, {u"poLandscape", 1}};
// The values run downwards from 0 and the list is not in strict numeric order. crSize and
// crSizeAll share -22, so a value of -22 does not tell which name was picked, and a forward search
// by value meets crSize first. No entry has -5.
constexpr TEnumListEntry kCursor[] = {
    {u"crDefault", 0},     {u"crNone", -1},      {u"crArrow", -2},     {u"crCross", -3},   {u"crIBeam", -4},
    {u"crSize", -22},      {u"crSizeNESW", -6},  {u"crSizeNS", -7},    {u"crSizeNWSE", -8}, {u"crSizeWE", -9},
    {u"crUpArrow", -10},   {u"crHourGlass", -11}, {u"crDrag", -12},    {u"crNoDrop", -13}, {u"crHSplit", -14},
    {u"crVSplit", -15},    {u"crMultiDrag", -16}, {u"crSQLWait", -17}, {u"crNo", -18},     {u"crAppStart", -19},
    {u"crHelp", -20},      {u"crHandPoint", -21}, {u"crSizeAll", -22}};

std::unique_ptr<TStringList> MakeList(TCatalogueList Which) {
  auto L = std::make_unique<TStringList>();
  for (const auto& E : CatalogueListEntries(Which)) L->Add(E.Name);
  return L;
}

// Resolves a row value at fill time. GridColorValue matters only for the vkGridColor marker; every
// other kind ignores it, so a page without such rows may be given any colour.
Variant ValueOf(const TCatalogueValue& V, TColor GridColorValue) {
  switch (V.Kind) {
    case TCatalogueValue::vkBool: return Variant(V.Int != 0);
    case TCatalogueValue::vkInt: return Variant(V.Int);
    case TCatalogueValue::vkText: return Variant(UnicodeString(V.Text));
    // Cast to int so that a grid colour has the same Variant type as the colours given through
    // Int, such as BiasColor.
    case TCatalogueValue::vkGridColor: return Variant(static_cast<int>(GridColorValue));
    // Named rather than caught by a default label, so a compiler that checks switches over enums
    // can point at a kind added later. An empty value falls through to the empty Variant below.
    case TCatalogueValue::vkEmpty: break;
  }
  return Variant();
}

}  // namespace

// The spans view constant arrays with static storage, so they stay valid for the whole run and
// nobody has to free them. A new list needs a case here, one in TInspectorLists::List and a member
// to hold its names; Values needs no change, since it reads the entries through this function.
std::span<const TEnumListEntry> CatalogueListEntries(TCatalogueList List) {
  switch (List) {
    case TCatalogueList::Align: return kAlign;
    case TCatalogueList::VerAlign: return kVerAlign;
    case TCatalogueList::ValueType: return kValueType;
    case TCatalogueList::EditType: return kEditType;
    case TCatalogueList::LineStyle: return kLineStyle;
    case TCatalogueList::BiasDirection: return kBiasDirection;
    case TCatalogueList::BrushStyle: return kBrushStyle;
    case TCatalogueList::CharCase: return kCharCase;
    case TCatalogueList::FormulaType: return kFormulaType;
    case TCatalogueList::BorderStyle: return kBorderStyle;
    case TCatalogueList::GridType: return kGridType;
    case TCatalogueList::MoveDir: return kMoveDir;
    case TCatalogueList::UnitType: return kUnitType;
    case TCatalogueList::Orientation: return kOrientation;
    case TCatalogueList::Cursor: return kCursor;
    case TCatalogueList::None:
    // Page sizes are not constant; they are held by a TInspectorLists object, so this function
    // cannot supply them and returns an empty span, the same as for None.
    case TCatalogueList::PageSize: break;
  }
  return {};
}

// ============================================================================
// The lists

TInspectorLists::TInspectorLists()
    : AlignList(MakeList(TCatalogueList::Align)),
      VerAlignList(MakeList(TCatalogueList::VerAlign)),
      ValueTypeList(MakeList(TCatalogueList::ValueType)),
      EditTypeList(MakeList(TCatalogueList::EditType)),
      LineStyleList(MakeList(TCatalogueList::LineStyle)),
      BiasDirection(MakeList(TCatalogueList::BiasDirection)),
      BrushStyleList(MakeList(TCatalogueList::BrushStyle)),
      CharCaseList(MakeList(TCatalogueList::CharCase)),
      FormulaTypeList(MakeList(TCatalogueList::FormulaType)),
      BorderStyleList(MakeList(TCatalogueList::BorderStyle)),
      GridTypeList(MakeList(TCatalogueList::GridType)),
      FMoveDirList(MakeList(TCatalogueList::MoveDir)),
      UnitTypeList(MakeList(TCatalogueList::UnitType)),
      OrientationList(MakeList(TCatalogueList::Orientation)),
      CursorList(MakeList(TCatalogueList::Cursor)),
      PageSizeList(std::make_unique<TStringList>()),
      ItemsList(std::make_unique<TStringList>()) {}

// Defined here, where TStringList is a complete type, as the owning pointers need it to be when
// they delete their lists.
TInspectorLists::~TInspectorLists() = default;

// The pointer is borrowed: this object keeps ownership, so it must outlive every use of the list.
// Null means that the row has no list, and FillPage passes it on to the inspector as it is.
TStringList* TInspectorLists::List(TCatalogueList Which) const {
  switch (Which) {
    case TCatalogueList::Align: return AlignList.get();
    case TCatalogueList::VerAlign: return VerAlignList.get();
    case TCatalogueList::ValueType: return ValueTypeList.get();
    case TCatalogueList::EditType: return EditTypeList.get();
    case TCatalogueList::LineStyle: return LineStyleList.get();
    case TCatalogueList::BiasDirection: return BiasDirection.get();
    case TCatalogueList::BrushStyle: return BrushStyleList.get();
    case TCatalogueList::CharCase: return CharCaseList.get();
    case TCatalogueList::FormulaType: return FormulaTypeList.get();
    case TCatalogueList::BorderStyle: return BorderStyleList.get();
    case TCatalogueList::GridType: return GridTypeList.get();
    case TCatalogueList::MoveDir: return FMoveDirList.get();
    case TCatalogueList::UnitType: return UnitTypeList.get();
    case TCatalogueList::Orientation: return OrientationList.get();
    case TCatalogueList::Cursor: return CursorList.get();
    case TCatalogueList::PageSize: return PageSizeList.get();
    case TCatalogueList::None: break;
  }
  // Reached for None, and for a number cast to the enum that matches no case.
  return nullptr;
}

TEnumValues TInspectorLists::Values(TCatalogueList Which) const {
  // No list and an empty list are different answers: None gives nullopt, while PageSize before any
  // SetPageSizes call gives a vector without elements.
  if (Which == TCatalogueList::None) return std::nullopt;
  std::vector<Variant> Values;
  if (Which == TCatalogueList::PageSize) {
    // The codes come from this object and not from a constant table; SetPageSizes keeps them in
    // the same order as the names in PageSizeList.
    for (int Code : PageSizeValues) Values.emplace_back(Code);
  } else {
    // Takes the stored values in table order, so for GridType the result is 1, 0, 2, matching the
    // names gtInvoice, gtExcel, gtGrid.
    for (const auto& E : CatalogueListEntries(Which)) Values.emplace_back(E.Value);
  }
  return Values;
}

void TInspectorLists::SetPageSizes(const std::vector<UnicodeString>& Names, const std::vector<int>& Codes) {
  // Names and codes are paired by position and the surplus of the longer vector is dropped: three
  // names with two codes give two entries. If either vector is empty, the page size list ends up
  // empty.
  const std::size_t N = std::min(Names.size(), Codes.size());
  // Both halves are cleared together, so a second call replaces the sizes instead of adding to
  // them. The list object itself is kept, so a pointer obtained earlier from List stays valid and
  // sees the new names, whereas a vector returned earlier by Values is a copy and keeps the old
  // codes. Fill the report page again after a change.
  PageSizeList->Clear();
  PageSizeValues.clear();
  for (std::size_t I = 0; I < N; ++I) {
    PageSizeList->Add(Names[I]);
    PageSizeValues.push_back(Codes[I]);
  }
}

// ============================================================================
// The tables

const std::vector<TCatalogueRow>& CellCatalogue() {
  // Built on the first call and shared from then on; the rows reach the inspector in this order.
  // Values must fit the row's type and list: CellType 0 is ctEdit and BiasStyle 0 is psSolid.
  // FieldName and Mask have both dtString and dtHasEditor, while Font, Graphic and Items have the
  // editor type alone and a fixed label as their starting text. BackColor is the one row here that
  // follows the caller's grid colour.
  static const std::vector<TCatalogueRow> Rows{
      Row(u"AutoHeight", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"BackColor", TDataTypes{dtColor}, GridColor(), GridColor()),
      Row(u"BiasColor", TDataTypes{dtColor}, Int(0), Int(0)),
      Row(u"BiasDirection", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::BiasDirection),
      Row(u"BiasStyle", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::LineStyle),
      Row(u"BiasWidth", TDataTypes{dtInteger}, Int(1), Int(1)),
      Row(u"BrushStyle", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::BrushStyle),
      Row(u"CellType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::EditType),
      Row(u"CharCase", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::CharCase),
      Row(u"Checked", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Cols", TDataTypes{dtInteger}, Int(1), Int(1)),
      Row(u"ComboItemHeight", TDataTypes{dtInteger}, Int(13), Int(13)),
      Row(u"Ctl3D", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Cursor", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Cursor),
      Row(u"Digits", TDataTypes{dtInteger}, Int(2), Int(2)),
      Row(u"DirectInput", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"DropDownCount", TDataTypes{dtInteger}, Int(7), Int(7)),
      Row(u"FieldName", TDataTypes{dtString, dtHasEditor}, Text(u""), Text(u""), TCatalogueList::None, u"SelCellFieldName"),
      Row(u"FixCell", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Font", TDataTypes{dtHasEditor}, Text(u"(TFont)"), Empty(), TCatalogueList::None, u"SelFont"),
      Row(u"FontAngle", TDataTypes{dtInteger}, Int(0), Int(0)),
      Set(u"Frame"),
      Set(u"FrameColor"),
      Set(u"FrameStyle"),
      Set(u"FrameWidth"),
      Row(u"Graphic", TDataTypes{dtHasEditor}, Text(u"(TGraphic)"), Empty(), TCatalogueList::None, u"SelGraphic"),
      Row(u"GraphicHorAlign", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::Align),
      Set(u"GraphicMargin"),
      Row(u"GraphicVerAlign", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::VerAlign),
      Row(u"Hint", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"HorAlignment", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Align),
      Row(u"ImageIndex", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"Increment", TDataTypes{dtFloat}, Int(1), Int(1)),
      Row(u"ItemIndex", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"Items", TDataTypes{dtHasEditor}, Text(u"(TStrings)"), Empty(), TCatalogueList::None, u"SelItems"),
      Row(u"LeftText", TDataTypes{dtString}, Text(u""), Text(u"")),
      Set(u"Line"),
      Row(u"Mask", TDataTypes{dtString, dtHasEditor}, Text(u""), Text(u""), TCatalogueList::None, u"SelMask"),
      Row(u"MaxLength", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"Name", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"PasswordChar", TDataTypes{dtString}, Text(u"#0"), Text(u"#0")),
      Row(u"Printable", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"PrintCurrencyLine", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ReadOnly", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"RightText", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"Rows", TDataTypes{dtInteger}, Int(1), Int(1)),
      Row(u"ShowCurrencyLine", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ShrinkToFit", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Stretch", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"StretchFine", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"TabNextCol", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"TabNextRow", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"Tag", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"Text", TDataTypes{dtString}, Text(u""), Text(u"")),
      Set(u"TextMargin"),
      Row(u"ThousandSept", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"TileGraphic", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Transparent", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"TransparentColor", TDataTypes{dtColor}, Int(0), Int(0)),
      Row(u"TrimZero", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"ValueChecked", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"ValueUnChecked", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"ValueType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::ValueType),
      Row(u"VerAlignment", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::VerAlign),
      Row(u"VerticalText", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"VerticalTextSpace", TDataTypes{dtInteger}, Int(3), Int(3)),
      Row(u"WordWrap", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
  };
  // The reference is to the static vector, so it stays valid between calls, and being const it
  // keeps callers from altering rows that other pages will use.
  return Rows;
}

// Close to the cell table but kept separately, so a change to a shared property has to be made in
// both. The editor keys differ on purpose of lookup: Items uses "SelColumnItems" here and
// "SelItems" for a cell, and FieldName, Graphic and Mask differ in the same way, so the handlers
// need entries for both sets. Font, Text, Cols and Rows are absent here, while FormulaType,
// PhyWidth, Title, Visible and Width are found only here.
const std::vector<TCatalogueRow>& ColumnCatalogue() {
  // Increment and PhyWidth are dtFloat but are given through Int, so ValueOf hands the inspector
  // an integer Variant for them. Width starts at 60, the same number as DefaultColWidth in the
  // grid table; nothing in the code ties the two, so a change to one leaves the other as it is.
  static const std::vector<TCatalogueRow> Rows{
      Row(u"AutoHeight", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"BackColor", TDataTypes{dtColor}, GridColor(), GridColor()),
      Row(u"BiasColor", TDataTypes{dtColor}, Int(0), Int(0)),
      Row(u"BiasDirection", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::BiasDirection),
      Row(u"BiasStyle", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::LineStyle),
      Row(u"BiasWidth", TDataTypes{dtInteger}, Int(1), Int(1)),
      Row(u"BrushStyle", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::BrushStyle),
      Row(u"CellType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::EditType),
      Row(u"CharCase", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::CharCase),
      Row(u"ComboItemHeight", TDataTypes{dtInteger}, Int(13), Int(13)),
      Row(u"Cursor", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Cursor),
      Row(u"Digits", TDataTypes{dtInteger}, Int(2), Int(2)),
      Row(u"DirectInput", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"DropDownCount", TDataTypes{dtInteger}, Int(7), Int(7)),
      Row(u"FieldName", TDataTypes{dtString, dtHasEditor}, Text(u""), Text(u""), TCatalogueList::None, u"SelFieldName"),
      Row(u"FixCell", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"FontAngle", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"FormulaType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::FormulaType),
      Row(u"Graphic", TDataTypes{dtHasEditor}, Text(u"(TGraphic)"), Empty(), TCatalogueList::None, u"SelColumnGraphic"),
      Row(u"GraphicHorAlign", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::Align),
      Set(u"GraphicMargin"),
      Row(u"GraphicVerAlign", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::VerAlign),
      Row(u"Hint", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"HorAlignment", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Align),
      Row(u"ImageIndex", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"Increment", TDataTypes{dtFloat}, Int(1), Int(1)),
      Row(u"Items", TDataTypes{dtHasEditor}, Text(u"(TStrings)"), Empty(), TCatalogueList::None, u"SelColumnItems"),
      Row(u"Mask", TDataTypes{dtString, dtHasEditor}, Text(u""), Text(u""), TCatalogueList::None, u"SelColumnMask"),
      Row(u"MaxLength", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"Name", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"PasswordChar", TDataTypes{dtString}, Text(u"#0"), Text(u"#0")),
      Row(u"PhyWidth", TDataTypes{dtFloat}, Int(0), Int(0)),
      Row(u"Printable", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"PrintCurrencyLine", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ReadOnly", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"ShowCurrencyLine", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ShrinkToFit", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Stretch", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"StretchFine", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Tag", TDataTypes{dtString}, Text(u""), Text(u"")),
      Set(u"TextMargin"),
      Row(u"ThousandSept", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Set(u"Title"),
      Row(u"TileGraphic", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"Transparent", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"TransparentColor", TDataTypes{dtColor}, Int(0), Int(0)),
      Row(u"TrimZero", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"ValueChecked", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"ValueUnChecked", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"ValueType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::ValueType),
      Row(u"VerAlignment", TDataTypes{dtEnum}, Int(2), Int(2), TCatalogueList::VerAlign),
      Row(u"VerticalText", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"VerticalTextSpace", TDataTypes{dtInteger}, Int(3), Int(3)),
      Row(u"Visible", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"Width", TDataTypes{dtInteger}, Int(60), Int(60)),
      Row(u"WordWrap", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
  };
  // Static like the cell table, so the reference may be kept.
  return Rows;
}

// Has no GridColor row: BackColor and Color carry constants of their own, which is why
// FillGridPage takes no colour from its caller.
const std::vector<TCatalogueRow>& GridCatalogue() {
  // Enum rows start at stored values, not list positions: BorderStyle 1 is bsSingle and GridType 1
  // is gtInvoice, both at position 0 of their lists. Each of the four graphic and font rows names
  // its own editor key, so the background and the two scroll bitmaps can have separate handlers.
  static const std::vector<TCatalogueRow> Rows{
      Row(u"AutoShowBlobField", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"BackColor", TDataTypes{dtColor}, Int(clAppWorkSpace), Int(clAppWorkSpace)),
      Row(u"BackGround", TDataTypes{dtHasEditor}, Text(u"(TGraphic)"), Empty(), TCatalogueList::None, u"SelBackGroundGraphic"),
      Row(u"BorderStyle", TDataTypes{dtEnum}, Int(1), Int(1), TCatalogueList::BorderStyle),
      Row(u"Color", TDataTypes{dtColor}, Int(clWhite), Int(clWhite)),
      Row(u"Cols", TDataTypes{dtInteger}, Int(4), Int(4)),
      Row(u"Ctl3D", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"CurrencyCellWidth", TDataTypes{dtInteger}, Int(12), Int(12)),
      Row(u"CurrencyDecimalSeparatorColor", TDataTypes{dtColor}, Int(clRed), Int(clRed)),
      Row(u"CurrencyDigits", TDataTypes{dtInteger}, Int(2), Int(2)),
      Row(u"CurrencySeparatorColor", TDataTypes{dtColor}, Int(clSilver), Int(clSilver)),
      Row(u"CurrencySymbol", TDataTypes{dtString}, Text(u""), Text(u"")),
      Row(u"CurrencyThousandSeparatorColor", TDataTypes{dtColor}, Int(clGreen), Int(clGreen)),
      Row(u"Cursor", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Cursor),
      Row(u"DefaultColWidth", TDataTypes{dtInteger}, Int(60), Int(60)),
      Row(u"DefaultRowHeight", TDataTypes{dtInteger}, Int(18), Int(18)),
      Row(u"ExportHiddenCol", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ExportHiddenRow", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"FilterBeginRow", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"FilterEndRow", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Row(u"FixColCount", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"FixRowCount", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"FocusColor", TDataTypes{dtColor}, Int(0xCAB2A9), Int(0xCAB2A9)),
      Row(u"Font", TDataTypes{dtHasEditor}, Text(u"(TFont)"), Empty(), TCatalogueList::None, u"SelGridFont"),
      Row(u"FooterRows", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"GridType", TDataTypes{dtEnum}, Int(1), Int(1), TCatalogueList::GridType),
      Row(u"HorzScrollTracking", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"IncludeHiddenData", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"LineColor", TDataTypes{dtColor}, Int(clSilver), Int(clSilver)),
      Row(u"LockBackGround", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Set(u"Margin"),
      Row(u"MoveDirEnter", TDataTypes{dtEnum}, Int(4), Int(4), TCatalogueList::MoveDir),
      Set(u"Options"),
      Set(u"PhyMargin"),
      Row(u"ResizeColOnRow", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"ResizeRowOnCol", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"Rows", TDataTypes{dtInteger}, Int(4), Int(4)),
      Row(u"RTFLineSpace", TDataTypes{dtFloat}, Int(0), Int(0)),
      Row(u"Scroll16Bitmap", TDataTypes{dtHasEditor}, Text(u"(TGraphic)"), Empty(), TCatalogueList::None, u"SelScroll16Bitmap"),
      Row(u"Scroll18Bitmap", TDataTypes{dtHasEditor}, Text(u"(TGraphic)"), Empty(), TCatalogueList::None, u"SelScroll18Bitmap"),
      Row(u"ShadowColor", TDataTypes{dtColor}, Int(0), Int(0)),
      Row(u"ShowHint", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ShowGroupFooter", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"ShowPagesLine", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"SortBeginRow", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"SortEndRow", TDataTypes{dtInteger}, Int(-1), Int(-1)),
      Set(u"Space"),
      Row(u"TileBackGround", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"TitleColor", TDataTypes{dtColor}, Int(clBtnFace), Int(clBtnFace)),
      Row(u"TitleHeight", TDataTypes{dtInteger}, Int(20), Int(20)),
      Row(u"TitleLineColor", TDataTypes{dtColor}, Int(clGray), Int(clGray)),
      Row(u"TitleRows", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"TitleWidth", TDataTypes{dtInteger}, Int(40), Int(40)),
      Row(u"UnitType", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::UnitType),
      Row(u"VertScrollTracking", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
  };
  return Rows;
}

// The only table with a PageSize row, and so the only one whose page depends on SetPageSizes
// having been called on the lists passed in.
const std::vector<TCatalogueRow>& ReportCatalogue() {
  // PageSize starts at code 9, which matches an entry only if the codes given to SetPageSizes
  // include it. PageWidth and PageHeight are rows of their own with fixed numbers; nothing here
  // derives them from PageSize, so a new starting size means changing all three. Orientation 0 is
  // poPortrait.
  static const std::vector<TCatalogueRow> Rows{
      Row(u"ColorPrinter", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"DirectToPrinter", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"DisablePrint", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"DocumentName", TDataTypes{dtString}, Text(u""), Text(u"")),
      Set(u"Footer"),
      Row(u"FooterColumns", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"FooterRows", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"HorzAutoCenter", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"HorzSpaceToBreak", TDataTypes{dtInteger}, Int(200), Int(200)),
      Row(u"ModalPreview", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"Orientation", TDataTypes{dtEnum}, Int(0), Int(0), TCatalogueList::Orientation),
      Row(u"PageColumns", TDataTypes{dtInteger}, Int(1), Int(1)),
      Set(u"PageFooter"),
      Set(u"PageHeader"),
      Row(u"PageHeight", TDataTypes{dtInteger}, Int(297), Int(297)),
      Set(u"PageMargins"),
      Row(u"PageSize", TDataTypes{dtEnum}, Int(9), Int(9), TCatalogueList::PageSize),
      Row(u"PageWidth", TDataTypes{dtInteger}, Int(210), Int(210)),
      Row(u"PrintGridLine", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Row(u"PrintZoom", TDataTypes{dtInteger}, Int(100), Int(100)),
      Set(u"ReportTitle"),
      Row(u"ShowProgress", TDataTypes{dtBoolean}, Bool(true), Bool(true)),
      Set(u"Summary"),
      Row(u"TitleColumns", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"TitleRows", TDataTypes{dtInteger}, Int(0), Int(0)),
      Row(u"VertAutoCenter", TDataTypes{dtBoolean}, Bool(false), Bool(false)),
      Row(u"VertSpaceToBreak", TDataTypes{dtInteger}, Int(200), Int(200)),
  };
  return Rows;
}

// ============================================================================
// Filling a page

void FillPage(TInspector* Inspector, const std::vector<TCatalogueRow>& Rows, const TPageHandlers& Handlers,
              const TInspectorLists& Lists, TColor GridColorValue) {
  // These handlers, like those set further down, replace whatever the inspector had and are not
  // put back if filling fails.
  Inspector->OnClickSetsPropEvent = Handlers.OnClickSetsProp;
  Inspector->OnEnumItemHeightWidth = Handlers.OnGetItemHeight;
  Inspector->OnDrawEnumItem = Handlers.OnDrawItem;
  // Opens a batch that has to be closed exactly once on each way out, which is the reason for the
  // try block around the filling.
  Inspector->BeginUpdate();
  try {
    Inspector->SetHideProperties(false);
    // Removes the rows of an earlier fill; without it, filling the same inspector twice would add
    // the new rows after the old ones.
    Inspector->ClearProperties();
    // Set before the first AddProperty, so a modify or object request raised while rows are being
    // added already goes to this page's handlers.
    Inspector->OnModify = Handlers.Dispatcher;
    Inspector->OnGetObjects = Handlers.OnGetObj;
    // Set on every fill, so a splitter position from before is not kept.
    Inspector->SetSplitterPos(110);
    for (const TCatalogueRow& R : Rows) {
      const UnicodeString Name = R.Name;
      // A compound row such as Frame is added closed with the text "(Frame)", without list, values
      // or editor. The continue keeps it out of the general path below, which would look those up
      // and add the row a second time.
      if (R.Types.Contains(dtSets)) {
        Inspector->AddProperty(Name, Variant(u"(" + Name + u")"), R.Types, nullptr, std::nullopt, nullptr,
                               Variant(UnicodeString()), ssClose, UnicodeString());
        continue;
      }
      // Starts out unset and stays so when the row names no editor or the handlers have no entry
      // for its key. A mistyped key therefore raises no error here; the property is added without
      // an editor event.
      TNotifyEvent Editor;
      if (R.Editor) {
        // Uses find because the handlers are const and a missing key must not create an entry.
        auto It = Handlers.Editors.find(R.Editor);
        if (It != Handlers.Editors.end()) Editor = It->second;
      }
      // Names and stored values are taken from the same R.List, which keeps them in step. For
      // GridType the names are gtInvoice, gtExcel, gtGrid and the values 1, 0, 2, so the starting
      // value 1 belongs to the first name. A row with list None passes null and nullopt.
      Inspector->AddProperty(Name, ValueOf(R.Initial, GridColorValue), R.Types, Lists.List(R.List),
                             Lists.Values(R.List), Editor, ValueOf(R.Default, GridColorValue), ssOpen,
                             UnicodeString());
    }
    // Selects the first row, so it has to come after the loop; each of the four tables has at
    // least one.
    Inspector->SetItemIndex(0);
  } catch (...) {
    // Closes the batch before the exception goes on, as the inspector would otherwise be left in
    // its updating state. Rows added up to that point remain.
    Inspector->EndUpdate();
    throw;
  }
  // Stands outside the try block, so an exception thrown by EndUpdate itself cannot lead to a
  // second EndUpdate in the handler.
  Inspector->EndUpdate();
  // Comes after EndUpdate, so it runs with all rows in place and the batch closed.
  Inspector->Grow();
}

void FillCellPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists,
                  TColor GridColorValue) {
  // GridColorValue ends up in both the starting value and the default of BackColor.
  FillPage(Inspector, CellCatalogue(), Handlers, Lists, GridColorValue);
}

void FillColumnPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists,
                    TColor GridColorValue) {
  // As on the cell page, only BackColor uses the colour. The handlers should hold the column
  // editor keys, such as "SelColumnMask".
  FillPage(Inspector, ColumnCatalogue(), Handlers, Lists, GridColorValue);
}

void FillGridPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists) {
  // FillPage needs some colour, but no row of this table has the grid colour marker, so clWhite
  // never shows; the grid's own Color row has its clWhite from the table.
  FillPage(Inspector, GridCatalogue(), Handlers, Lists, clWhite);
}

void FillReportPage(TInspector* Inspector, const TPageHandlers& Handlers, const TInspectorLists& Lists) {
  // The colour is again only a filler. If the page sizes were not set on Lists beforehand, the
  // PageSize row is added with an empty list while its value is still 9.
  FillPage(Inspector, ReportCatalogue(), Handlers, Lists, clWhite);
}

}  // namespace velt
