/*
 * Turns an edit made in the Column inspector into writes on the grid's columns, using one constant
 * table of getters, setters, conversions and scopes. OnModify looks up the row, converts the
 * value, lets Apply write it to the columns its scope selects, and has ReloadRow show what the
 * current column then holds. A field name edit fans out into two further rows, and the title font
 * is handled apart from the table through a dialog. The context's Updating flag separates the
 * page's own inspector writes from the user's edits.
 */
#include "designer/DesignColumnPage.h"

#include <memory>
#include <unordered_map>

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/windows/Messages.h"

using namespace plat;

namespace velt {

namespace {

using K = TRowConv;
using S = TColumnScope;

// Expr is evaluated with the column in scope as c, and Setter is placed after "c.", so it may be a
// whole call chain: the Caption row passes GetTitle()->SetCaption(v.S) and thus reaches the
// column's title. Lo is fixed at 0.
#define COL_ROW(Name, Key, Conv, Hi, Scope, Expr, Field, Setter)                                 \
  TColumnRow {                                                                                  \
    Name, Key, Conv, 0, Hi, Scope, [](TVeltColumn& c) { return Variant(Expr); },                 \
        [](TVeltColumn& c, const TRowValue& v) { c.Setter; }                                      \
  }
#define COL_FLAG(Name, Key, Prop, Scope) COL_ROW(Name, Key, K::Flag, 0, Scope, c.Get##Prop(), B, Set##Prop(v.B))
#define COL_INT(Name, Key, Prop, Scope) COL_ROW(Name, Key, K::Int, 0, Scope, int(c.Get##Prop()), I, Set##Prop(v.I))
// Enum rows always get the Block scope, and Hi is the last ordinal accepted: FormulaType takes 0
// up to ftAvg.
#define COL_ENUM(Name, Key, Prop, Type, Hi) \
  COL_ROW(Name, Key, K::Enum, Hi, S::Block, int(c.Get##Prop()), I, Set##Prop(static_cast<Type>(v.I)))
#define COL_MARGIN(Name, Key, Prop) \
  COL_ROW(Name, Key, K::Margin, 0, S::Block, int(c.Get##Prop()), I, Set##Prop(static_cast<std::uint16_t>(v.I)))
#define COL_TEXT(Name, Key, Prop, Scope) COL_ROW(Name, Key, K::Text, 0, Scope, c.Get##Prop(), S, Set##Prop(v.S))

// Find builds a string from each Key without a null check, so every row here needs one. Get and
// Set may be null only in a row of scope None, such as Ctl3D, because OnModify stops before Apply
// for that scope.
const std::vector<TColumnRow> ColumnRows{
    COL_ENUM(u"HorAlignment", u"horalignment", HorAlignment, TAlignment, 2),
    COL_FLAG(u"ReadOnly", u"readonly", ReadOnly, S::Block),
    COL_INT(u"BackColor", u"backcolor", BackColor, S::Block),
    COL_FLAG(u"FixCell", u"fixcell", FixCell, S::Block),
    COL_FLAG(u"WordWrap", u"wordwrap", WordWrap, S::Block),
    COL_TEXT(u"Mask", u"mask", Mask, S::Block),
    COL_FLAG(u"AutoHeight", u"autoheight", AutoHeight, S::Block),
    COL_ENUM(u"CellType", u"celltype", CellType, TCellType, int(ctMemo)),
    COL_ENUM(u"GraphicHorAlign", u"graphichoralign", GraphicHorAlign, TAlignment, 2),
    COL_ENUM(u"GraphicVerAlign", u"graphicveralign", GraphicVerAlign, TVerAlignment, 2),
    COL_MARGIN(u"GraphicLMargin", u"graphiclmargin", GraphicLMargin),
    COL_MARGIN(u"GraphicTMargin", u"graphictmargin", GraphicTMargin),
    COL_MARGIN(u"GraphicRMargin", u"graphicrmargin", GraphicRMargin),
    COL_MARGIN(u"GraphicBMargin", u"graphicbmargin", GraphicBMargin),
    COL_MARGIN(u"TextLMargin", u"textlmargin", TextLMargin),
    COL_MARGIN(u"TextTMargin", u"texttmargin", TextTMargin),
    COL_MARGIN(u"TextRMargin", u"textrmargin", TextRMargin),
    COL_MARGIN(u"TextBMargin", u"textbmargin", TextBMargin),
    COL_INT(u"BiasColor", u"biascolor", BiasColor, S::Block),
    COL_FLAG(u"ThousandSept", u"thousandsept", ThousandSeparators, S::Block),
    COL_ENUM(u"ValueType", u"valuetype", ValueType, TValueType, int(vtChineseDate)),
    COL_INT(u"Digits", u"digits", Digits, S::Block),
    TColumnRow{u"PasswordChar", u"passwordchar", K::Password, 0, 0, S::Block,
               [](TVeltColumn& c) { return Variant(PasswordText(c.GetPasswordChar())); },
               [](TVeltColumn& c, const TRowValue& v) { c.SetPasswordChar(v.C); }},
    COL_INT(u"MaxLength", u"maxlength", MaxLength, S::Block),
    COL_FLAG(u"DirectInput", u"directinput", DirectInput, S::Block),
    COL_FLAG(u"TileGraphic", u"tilegraphic", TileGraphic, S::Block),
    COL_FLAG(u"Stretch", u"stretch", Stretch, S::Block),
    COL_FLAG(u"StretchFine", u"stretchfine", StretchFine, S::Block),
    COL_FLAG(u"VerticalText", u"verticaltext", VerticalText, S::Block),
    COL_ENUM(u"BiasDirection", u"biasdirection", BiasDirection, TBiasDirection, int(bdUp)),
    COL_ENUM(u"BiasStyle", u"biasstyle", BiasStyle, TPenStyle, int(psInsideFrame)),
    COL_INT(u"BiasWidth", u"biaswidth", BiasWidth, S::Block),
    COL_INT(u"TransparentColor", u"transparentcolor", TransparentColor, S::Block),
    COL_FLAG(u"Transparent", u"transparent", Transparent, S::Block),
    COL_ENUM(u"VerAlignMent", u"veralignment", VerAlignment, TVerAlignment, 2),
    COL_INT(u"ComboItemHeight", u"comboitemheight", ComboItemHeight, S::Block),
    COL_INT(u"ImageIndex", u"imageindex", ImageIndex, S::Block),
    COL_ROW(u"Cursor", u"cursor", K::Int, 0, S::Block, int(c.GetCursor()), I,
            SetCursor(static_cast<std::int16_t>(v.I))),
    COL_TEXT(u"Hint", u"hint", Hint, S::Block),
    COL_ROW(u"Increment", u"increment", K::Float, 0, S::Block, c.GetIncrement(), F, SetIncrement(v.F)),
    COL_ENUM(u"BrushStyle", u"brushstyle", BrushStyle, TBrushStyle, int(bsDiagCross)),
    COL_FLAG(u"Visible", u"visible", Visible, S::Block),
    COL_INT(u"Width", u"width", Width, S::Block),
    COL_ROW(u"PhyWidth", u"phywidth", K::Float, 0, S::Block, c.GetPhyWidth(), F, SetPhyWidth(v.F)),
    COL_ROW(u"Alignment", u"alignment", K::Enum, 2, S::Block, int(c.GetTitle()->GetAlignment()), I,
            GetTitle()->SetAlignment(static_cast<TAlignment>(v.I))),
    COL_ROW(u"Caption", u"caption", K::Text, 0, S::Block, c.GetTitle()->GetCaption(), S,
            GetTitle()->SetCaption(v.S)),
    COL_ROW(u"Color", u"color", K::Int, 0, S::Block, int(c.GetTitle()->GetColor()), I,
            GetTitle()->SetColor(v.I)),
    COL_TEXT(u"FieldName", u"fieldname", FieldName, S::FieldName),
    COL_ENUM(u"FormulaType", u"formulatype", FormulaType, TFormulaType, int(ftAvg)),
    COL_TEXT(u"ValueChecked", u"valuechecked", ValueChecked, S::Block),
    COL_TEXT(u"ValueUnChecked", u"valueunchecked", ValueUnChecked, S::Block),
    COL_FLAG(u"TrimZero", u"trimzero", TrimZero, S::Block),
    COL_TEXT(u"Tag", u"tag", Tag, S::BlockNoUpdate),
    COL_TEXT(u"Name", u"name", Name, S::Current),
    COL_INT(u"FontAngle", u"fontangle", FontAngle, S::Block),
    COL_FLAG(u"ShrinkToFit", u"shrinktofit", ShrinkToFit, S::Block),
    COL_FLAG(u"Printable", u"printable", Printable, S::BlockNoUpdate),
    COL_FLAG(u"PrintCurrencyLine", u"printcurrencyline", PrintCurrencyLine, S::BlockNoUpdate),
    COL_INT(u"VerticalTextSpace", u"verticaltextspace", VerticalTextSpace, S::Block),
    COL_FLAG(u"ShowCurrencyLine", u"showcurrencyline", ShowCurrencyLine, S::BlockNoUpdate),
    COL_INT(u"DropDownCount", u"dropdowncount", DropDownCount, S::BlockNoUpdate),
    COL_ENUM(u"CharCase", u"charcase", CharCase, TEditCharCase, int(ecLowerCase)),
    TColumnRow{u"Ctl3D", u"ctl3d", K::None, 0, 0, S::None, nullptr, nullptr},
};

#undef COL_ROW
#undef COL_FLAG
#undef COL_INT
#undef COL_ENUM
#undef COL_MARGIN
#undef COL_TEXT

}  // namespace

const std::vector<TColumnRow>& TColumnPage::Table() { return ColumnRows; }

const TColumnRow* TColumnPage::Find(const UnicodeString& Key) {
  // Built once on the first call; the stored pointers rely on ColumnRows never changing.
  static const auto Index = [] {
    std::unordered_map<std::u16string, const TColumnRow*> M;
    for (const auto& R : ColumnRows) M.emplace(R.Key, &R);
    return M;
  }();
  auto It = Index.find(Key);
  return It == Index.end() ? nullptr : It->second;
}

// Tests for a current cell, not for the column itself, which is why callers still check the result
// of Columns for null.
bool TColumnPage::NeedColumn() {
  if (C.HasCurrentCell()) return true;
  C.Ask(SNeedSelectAColumn(), MB_OK | MB_ICONINFORMATION);
  return false;
}

void TColumnPage::OnModify(int Item) {
  if (C.Updating) return;
  if (!NeedColumn()) return;
  WithFlag(C.Modifing, [&] {
    const UnicodeString Key = DispatchKey(C.ColumnInspector->GetItems()->Get(Item));
    const Variant Value = C.ColumnInspector->GetPropValue(Item);
    const TColumnRow* Row = Find(Key);
    if (!Row) {
      C.SetModifiedTrue();
      return;
    }
    // A value that fails to convert, or fails the integer check below, raises before the design is
    // marked or a column is written.
    TRowValue V = ConvertRowValue(Value, Row->Conv, Row->Lo, Row->Hi);
    if (Row->Conv == K::Int) CheckCellIntRow(C, Key, V.I);
    C.SetModifiedTrue();
    // Returning here keeps the null setter of such a row from being called; the design is already
    // marked as changed.
    if (Row->Scope == S::None) return;
    Apply(*Row, V);
    // All three rows are Text, so the value converted once serves them all. Each runs under its
    // own scope: the field name and the name go to the current column only, while the caption also
    // goes to the columns of a selected block. The Find results are used unchecked, so the keys
    // "name" and "caption" must stay in the table.
    if (Row->Scope == S::FieldName) {
      Apply(*Find(u"name"), V);
      Apply(*Find(u"caption"), V);
      ReloadRow(*Find(u"name"));
      ReloadRow(*Find(u"caption"));
    }
    ReloadRow(*Row);
  });
}

// Picks the columns by scope. With the current column 3 and a block over columns 2 to 4, the
// writes go to 3, 2, 3, 4 in that order; without a block only column 3 is written.
void TColumnPage::Apply(const TColumnRow& Row, const TRowValue& V) {
  TCustomVeltGrid* G = C.Grid;
  const int Cur = G->GetRealCol();
  // Columns are fetched by index for each write, and an index that yields no column is skipped.
  auto SetOn = [&](int Index) {
    if (TVeltColumn* Col = G->Columns(Index)) Row.Set(*Col, V);
  };
  const TCellArea A = G->GetSelectionArea();
  // Col1 and Col2 are used only past this point, where Row1 != -1 shows that a block exists.
  if (Row.Scope == S::Current || Row.Scope == S::FieldName || A.Row1 == -1) {
    SetOn(Cur);
    return;
  }
  auto Both = [&] {
    SetOn(Cur);
    for (int I = A.Col1; I <= A.Col2; ++I) SetOn(I);
  };
  if (Row.Scope == S::BlockNoUpdate) {
    Both();
    return;
  }
  G->BeginUpdate();
  try {
    Both();
  } catch (...) {
    // The update block is closed before the exception travels on, so a failing setter does not
    // leave the grid inside it.
    G->EndUpdate();
    throw;
  }
  G->EndUpdate();
}

// Row.Get is tested first because a row may have no getter. Updating is held during the write, so
// an OnModify it sets off returns at once.
void TColumnPage::ReloadRow(const TColumnRow& Row) {
  if (!Row.Get || !C.HasCurrentCell()) return;
  TVeltColumn* Col = C.Grid->Columns(C.Grid->GetRealCol());
  if (!Col) return;
  WithFlag(C.Updating, [&] { C.ColumnInspector->SetPropValueByName(Row.Name, Row.Get(*Col)); });
}

// Rows without a getter are passed over, so their text in the inspector is left alone.
void TColumnPage::Refresh(TVeltColumn& Column) {
  for (const auto& Row : ColumnRows)
    if (Row.Get) C.ColumnInspector->SetPropValueByName(Row.Name, Row.Get(Column));
}

void TColumnPage::SelColumnTitleFont(TObject*) {
  if (!NeedColumn()) return;
  TCustomVeltGrid* G = C.Grid;
  TVeltColumn* Col = G->Columns(G->GetRealCol());
  if (!Col) return;
  // The dialog works on a copy of the title's font; the titles change only after it is confirmed.
  auto Font = std::make_unique<TFont>();
  Font->Assign(Col->GetTitle()->GetFont());
  // The grid is asked for again after the dialog: it may have gone.
  if (C.FontDialog && C.FontDialog(Font.get()) && C.HasCurrentCell()) {
    // The column found before the dialog is not used again: the grid, its current column and the
    // selection are all read afresh.
    G = C.Grid;
    C.SetModifiedTrue();
    const TCellArea A = G->GetSelectionArea();
    auto SetOn = [&](int Index) {
      if (TVeltColumn* Column = G->Columns(Index)) Column->GetTitle()->GetFont()->Assign(Font.get());
    };
    // The update block is opened here even when only the current column's title changes.
    G->BeginUpdate();
    try {
      SetOn(G->GetRealCol());
      if (A.Row1 != -1)
        for (int I = A.Col1; I <= A.Col2; ++I) SetOn(I);
    } catch (...) {
      G->EndUpdate();
      throw;
    }
    G->EndUpdate();
  }
  // Reached after a cancelled dialog too, so focus returns to the grid either way.
  if (C.FocusGrid) C.FocusGrid();
}

}  // namespace velt
