// The four inspector pages filled from their catalogues.

#include "InspectorFixture.h"
#include "designer/PropertyCatalogues.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;
using plat::Variant;

// Test base for the catalogue pages. The handlers it installs do nothing but append to EditorsRun,
// Dispatched and SetsClicked, so a test drives the inspector and then compares those vectors.
// SetUp fills Lists and Handlers before a page is built, because the fill functions take both as
// arguments.
class Catalogues : public InspectorFixture {
 protected:
  void SetUp() override {
    InspectorFixture::SetUp();
    // Names and values are parallel: A4 at index 1 has value 9 and A5 at index 2 has value 11. The
    // PageSize expectations in the tests below depend on this pairing.
    Lists.SetPageSizes({u"Letter", u"A4", u"A5"}, {1, 9, 11});
    // Every editor name that a catalogue row can carry has to be in this list, or ExpectRows
    // reports a row without its editor. Name is captured by value and points to a string literal,
    // so the callback can still use it after the loop has ended.
    for (const char16_t* Name : {u"SelCellFieldName", u"SelFont", u"SelGraphic", u"SelItems", u"SelMask",
                                 u"SelFieldName", u"SelColumnGraphic", u"SelColumnItems", u"SelColumnMask",
                                 u"SelBackGroundGraphic", u"SelGridFont", u"SelScroll16Bitmap", u"SelScroll18Bitmap"})
      Handlers.Editors[Name] = [this, Name](plat::TObject*) { EditorsRun.push_back(Name); };
    Handlers.Dispatcher = [this](int Item) { Dispatched.push_back(Item); };
    Handlers.OnClickSetsProp = [this](plat::TObject*, int, const UnicodeString& Name, TSetsState&) {
      SetsClicked.push_back(Name);
    };
  }
  // The page's rows as the inspector holds them.
  void ExpectRows(const std::vector<TCatalogueRow>& Table) {
    // The count is asserted first because the loop indexes Table by inspector row. A failure here
    // returns from this helper only; the calling test goes on.
    ASSERT_EQ(Insp->GetCount(), static_cast<int>(Table.size()));
    for (int I = 0; I < Insp->GetCount(); ++I) {
      const TCatalogueRow& R = Table[static_cast<std::size_t>(I)];
      TProp* P = Insp->GetProp(I);
      SCOPED_TRACE(plat::UnicodeToUtf8(R.Name));
      EXPECT_EQ(Insp->GetItems()->Get(I), R.Name);
      EXPECT_EQ(Insp->GetDisplayItems()->Get(I), R.Name);
      EXPECT_EQ(P->DataType, R.Types);
      if (R.Types.Contains(dtSets)) {
        // A set row shows its own name in brackets, so Frame reads "(Frame)", and it starts
        // closed. A row of another type starts as ssOpen.
        EXPECT_EQ(P->Text, u"(" + UnicodeString(R.Name) + u")");
        EXPECT_EQ(P->State, ssClose);
      } else {
        EXPECT_EQ(P->State, ssOpen);
      }
      EXPECT_EQ(static_cast<bool>(P->Editor), R.Editor != nullptr);
      if (R.List != TCatalogueList::None) {
        // Both sides are list pointers, so the row must refer to the very list that Lists holds;
        // an equal copy would fail.
        EXPECT_EQ(P->Enum, Lists.List(R.List));
      }
    }
    EXPECT_EQ(Insp->GetItemIndex(), 0);
    EXPECT_EQ(Insp->GetSplitterPos(), 110);
  }

  TInspectorLists Lists;
  TPageHandlers Handlers;
  std::vector<UnicodeString> EditorsRun;
  std::vector<int> Dispatched;
  std::vector<UnicodeString> SetsClicked;
};

TEST_F(Catalogues, PagesHoldTheirRowsInOrder) {
  struct Page {
    const std::vector<TCatalogueRow>& Rows;
    int Count;
    const char16_t* First;
    const char16_t* Last;
  } Pages[] = {{CellCatalogue(), 67, u"AutoHeight", u"WordWrap"},
               {ColumnCatalogue(), 56, u"AutoHeight", u"WordWrap"},
               {GridCatalogue(), 55, u"AutoShowBlobField", u"VertScrollTracking"},
               {ReportCatalogue(), 27, u"ColorPrinter", u"VertSpaceToBreak"}};
  // One inspector is filled four times with no clearing in between, so each fill has to replace
  // the rows before it. After the 67 cell rows the column page must leave 56, not 123.
  for (const Page& P : Pages) {
    // This must hold before front() and back() are used, which are undefined on an empty vector.
    ASSERT_EQ(static_cast<int>(P.Rows.size()), P.Count);
    // Name is wrapped in a UnicodeString so that the text is compared; two plain char16_t pointers
    // would be compared by address.
    EXPECT_EQ(UnicodeString(P.Rows.front().Name), P.First);
    EXPECT_EQ(UnicodeString(P.Rows.back().Name), P.Last);
    FillPage(Insp, P.Rows, Handlers, Lists, plat::clWhite);
    ExpectRows(P.Rows);
  }
  // Filling selects row 0 four times, yet none of that may count as a change made by the user.
  EXPECT_TRUE(Dispatched.empty());
}

// Initial texts and values of chosen rows, per page.
struct RowCase {
  int Page;  // 0 cell, 1 column, 2 grid, 3 report
  const char16_t* Name;
  UnicodeString Text;
  Variant Value;
  bool Bold;  // differs from its default
};

TEST_F(Catalogues, InitialValuesAndDefaults) {
  const RowCase Cases[] = {
      {0, u"BackColor", u"clYellow", Variant(static_cast<int>(plat::clYellow)), false},
      {0, u"BiasStyle", u"psSolid", Variant(0), false},
      {0, u"GraphicHorAlign", u"taCenter", Variant(2), false},
      {0, u"VerAlignment", u"vtaCenter", Variant(2), false},
      {0, u"TabNextCol", u"-1", Variant(-1), false},
      {0, u"TabNextRow", u"-1", Variant(-1), false},
      {0, u"PasswordChar", u"#0", Variant(u"#0"), false},
      {0, u"Increment", u"1.00", Variant(1.0), false},
      {0, u"Font", u"(TFont)", Variant::MakeNull(), false},
      {0, u"Frame", u"(Frame)", Variant::MakeNull(), false},
      {0, u"DirectInput", u"True", Variant(true), false},
      {1, u"Width", u"60", Variant(60), false},
      {1, u"PhyWidth", u"0.00", Variant(0.0), false},
      {1, u"FormulaType", u"ftNone", Variant(0), false},
      {2, u"BackColor", u"clAppWorkSpace", Variant(static_cast<int>(plat::clAppWorkSpace)), false},
      {2, u"FocusColor", u"$CAB2A9", Variant(0xCAB2A9), false},
      {2, u"BorderStyle", u"bsSingle", Variant(1), false},
      {2, u"GridType", u"gtInvoice", Variant(1), false},
      {2, u"MoveDirEnter", u"mdBottom", Variant(4), false},
      {2, u"TitleColor", u"clBtnFace", Variant(static_cast<int>(plat::clBtnFace)), false},
      {3, u"PageSize", u"A4", Variant(9), false},
      {3, u"Orientation", u"poPortrait", Variant(0), false},
      {3, u"PageHeight", u"297", Variant(297), false},
  };
  // The page is filled afresh for each case, so a case does not depend on the one before it.
  for (const RowCase& C : Cases) {
    switch (C.Page) {
      // The colour argument comes back as the value of the cell page's BackColor row, which is why
      // that case expects clYellow.
      case 0: FillCellPage(Insp, Handlers, Lists, plat::clYellow); break;
      case 1: FillColumnPage(Insp, Handlers, Lists, plat::clYellow); break;
      case 2: FillGridPage(Insp, Handlers, Lists); break;
      default: FillReportPage(Insp, Handlers, Lists); break;
    }
    const int I = Insp->GetItems()->IndexOf(C.Name);
    ASSERT_GE(I, 0) << plat::UnicodeToUtf8(C.Name);
    EXPECT_EQ(Insp->GetItemValue(I), C.Text) << plat::UnicodeToUtf8(C.Name);
    EXPECT_EQ(plat::VarCompareValue(Insp->GetPropValue(I), C.Value), plat::vrEqual) << plat::UnicodeToUtf8(C.Name);
    TProp* P = Insp->GetProp(I);
    // Set rows, and rows whose type set is exactly dtHasEditor, are left out of the comparison
    // with the default. A row that combines dtHasEditor with another type is still compared.
    if (!P->DataType.Contains(dtSets) && P->DataType != TDataTypes{dtHasEditor}) {
      EXPECT_EQ(plat::VarCompareValue(Insp->GetPropValue(I), P->DefaultVal), plat::vrEqual)
          << plat::UnicodeToUtf8(C.Name);
    }
  }
}

TEST_F(Catalogues, ListsCarryTheirValues) {
  struct ListCase {
    TCatalogueList List;
    int Count;
    const char16_t* Name;
    int Value;
  } Cases[] = {{TCatalogueList::Align, 3, u"taCenter", 2},        {TCatalogueList::VerAlign, 3, u"vtaBottom", 1},
               {TCatalogueList::ValueType, 13, u"vtChineseDate", 12}, {TCatalogueList::EditType, 10, u"ctMemo", 9},
               {TCatalogueList::LineStyle, 7, u"psInsideFrame", 6}, {TCatalogueList::BiasDirection, 2, u"bdUp", 1},
               {TCatalogueList::BrushStyle, 8, u"bsDiagCross", 7},  {TCatalogueList::CharCase, 3, u"ecLowerCase", 2},
               {TCatalogueList::FormulaType, 6, u"ftAvg", 5},       {TCatalogueList::BorderStyle, 2, u"bsNone", 0},
               {TCatalogueList::BorderStyle, 2, u"bsSingle", 1},    {TCatalogueList::GridType, 3, u"gtExcel", 0},
               {TCatalogueList::GridType, 3, u"gtInvoice", 1},      {TCatalogueList::GridType, 3, u"gtGrid", 2},
               {TCatalogueList::MoveDir, 5, u"mdRight", 3},         {TCatalogueList::UnitType, 3, u"utInch", 2},
               {TCatalogueList::Orientation, 2, u"poLandscape", 1}, {TCatalogueList::Cursor, 23, u"crSize", -22},
               {TCatalogueList::Cursor, 23, u"crSizeAll", -22},     {TCatalogueList::Cursor, 23, u"crIBeam", -4},
               {TCatalogueList::Cursor, 23, u"crHandPoint", -21},   {TCatalogueList::PageSize, 3, u"A5", 11}};
  for (const ListCase& C : Cases) {
    plat::TStringList* L = Lists.List(C.List);
    ASSERT_EQ(L->GetCount(), C.Count);
    // The position of the name in the string list is also the position of its value. For PageSize,
    // "A5" is found at 2 and Values[2] is 11. Values need not be unique: crSize and crSizeAll both
    // give -22.
    const int I = L->IndexOf(C.Name);
    ASSERT_GE(I, 0);
    const TEnumValues Values = Lists.Values(C.List);
    EXPECT_EQ((*Values)[static_cast<std::size_t>(I)].AsInteger(), C.Value) << plat::UnicodeToUtf8(C.Name);
  }
  // No cursor entry carries -5.
  const TEnumValues Cursors = Lists.Values(TCatalogueList::Cursor);
  for (const auto& V : *Cursors) EXPECT_NE(V.AsInteger(), -5);
  EXPECT_EQ(Lists.ItemsList->GetCount(), 0);
}

TEST_F(Catalogues, ChoicesFromTheDropDownsGiveTheListsValues) {
  FillGridPage(Insp, Handlers, Lists);
  struct Choice {
    const char16_t* Row;
    const char16_t* Item;
    int Value;
  } Choices[] = {{u"GridType", u"gtExcel", 0}, {u"GridType", u"gtGrid", 2}, {u"BorderStyle", u"bsNone", 0},
                 {u"Cursor", u"crSize", -22}};
  // The choices move away from the starting values: GridType begins at 1 and goes to 0 and then 2,
  // and BorderStyle goes from 1 to 0. A drop-down that commits nothing would therefore be noticed.
  for (const Choice& C : Choices) {
    const int Row = Insp->GetItems()->IndexOf(C.Row);
    Insp->SetItemIndex(Row);
    plat::HeadlessHost::RunUntilIdle();
    plat::HeadlessHost::Click(Insp->GetComboPanel(), 7, 5);
    TPopupListBox* L = Insp->GetPopupList();
    ASSERT_TRUE(L->GetVisible());
    const int Item = L->GetItems()->IndexOf(C.Item);
    // The wanted item is scrolled to the top before its rectangle is read. The cursor list has 23
    // entries, and a click aimed at an item outside the visible part would miss it.
    L->SetTopIndex(Item);
    plat::HeadlessHost::RunUntilIdle();
    plat::TRect R = L->ItemRect(Item);
    plat::HeadlessHost::MouseMove(L, R.Left + 20, R.Top + 5);
    plat::HeadlessHost::Click(L, R.Left + 20, R.Top + 5);
    EXPECT_EQ(Insp->GetPropValue(Row).AsInteger(), C.Value) << plat::UnicodeToUtf8(C.Item);
    // The dispatcher is given the index of the row, not the chosen value or its position in the
    // list.
    EXPECT_EQ(Dispatched.back(), Row);
  }
}

TEST_F(Catalogues, EditorsAndSetRowsReachTheirHandlers) {
  FillCellPage(Insp, Handlers, Lists, plat::clWhite);
  const int Font = Insp->GetItems()->IndexOf(u"Font");
  Insp->SetItemIndex(Font);
  plat::HeadlessHost::RunUntilIdle();
  // The Font row is reached through the inspector's edit panel, and the cell page has to map it to
  // SelFont. Comparing the whole vector also proves that the editor ran once.
  plat::HeadlessHost::Click(Insp->GetEditPanel(), 7, 7);
  EXPECT_EQ(EditorsRun, std::vector<UnicodeString>({u"SelFont"}));
  const int Frame = Insp->GetItems()->IndexOf(u"Frame");
  Insp->SetItemIndex(Frame);
  plat::HeadlessHost::RunUntilIdle();
  // A set row has no button to press here; the click goes to the inspector itself, near the left
  // edge at the height of the row.
  plat::HeadlessHost::Click(Insp, 6, RowY(Frame));
  EXPECT_EQ(SetsClicked, std::vector<UnicodeString>({u"Frame"}));
  // A handler the caller does not give leaves the row without an editor.
  Handlers.Editors.erase(u"SelMask");
  // The page is filled again so that its rows are built from the reduced handler table.
  FillCellPage(Insp, Handlers, Lists, plat::clWhite);
  EXPECT_FALSE(Insp->GetProp(Insp->GetItems()->IndexOf(u"Mask"))->Editor);
}

TEST_F(Catalogues, FillingIsRepeatableAndEmptyListsAreHarmless) {
  TInspectorLists NoPapers;  // no printer: the page-size list is empty
  FillReportPage(Insp, Handlers, NoPapers);
  const int Size = Insp->GetItems()->IndexOf(u"PageSize");
  // With no paper names to look the value up in, the row falls back to the number, "9" instead of
  // "A4".
  EXPECT_EQ(Insp->GetItemValue(Size), u"9");
  Insp->SetItemIndex(Size);
  plat::HeadlessHost::RunUntilIdle();
  plat::HeadlessHost::Click(Insp->GetComboPanel(), 7, 5);
  EXPECT_FALSE(Insp->GetPopupList()->GetVisible());
  // Filling over a page that has already been used must give 27 rows again, not 54.
  FillReportPage(Insp, Handlers, NoPapers);
  EXPECT_EQ(Insp->GetCount(), 27);
}

}  // namespace
}  // namespace velt::testing
