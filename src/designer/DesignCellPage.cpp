/*
 * Turns an edit made in the Cell inspector into writes on the grid's cells, driven by one constant
 * table that ties each property to its getter, setter, conversion and selection behaviour. An edit
 * runs from OnModify through Find and the conversion to Apply or ApplyPassword, and returns
 * through ReloadRow into the inspector. The steps share the design context, whose Updating flag
 * keeps the page's own inspector writes from being taken for edits. The font editor has a path of
 * its own, since a font comes from a dialog and has no row in the table.
 */
#include "designer/DesignCellPage.h"

#include <memory>
#include <unordered_map>

#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/windows/Messages.h"
#include "platform/graphics/GraphicsObjects.h"

using namespace plat;

namespace velt {

namespace {

using S = TCellShape;
using K = TRowConv;

// The lambdas in these macros capture nothing, which is what lets them convert to the plain
// function pointers Get and Set of TCellRow. Prop is pasted onto Get and Set and must name the
// cell's accessor pair, while Name and Key may differ from it: the ThousandSept row calls
// GetThousandSeparators. The setter reads v.B, so the conversion kind and the member read have to
// be changed together.
#define CELL_FLAG(Name, Key, Prop, Shape)                                                \
  TCellRow {                                                                             \
    Name, Key, K::Flag, 0, 0, Shape, [](TCellInfo& c) { return Variant(c.Get##Prop()); }, \
        [](TCellInfo& c, const TRowValue& v) { c.Set##Prop(v.B); }                        \
  }
// Lo and Hi stay 0 because they bound Enum rows only; a limit on an Int row has to come from
// CheckCellIntRow or from the cell's setter.
#define CELL_INT(Name, Key, Prop, Shape)                                                       \
  TCellRow {                                                                                   \
    Name, Key, K::Int, 0, 0, Shape, [](TCellInfo& c) { return Variant(int(c.Get##Prop())); }, \
        [](TCellInfo& c, const TRowValue& v) { c.Set##Prop(v.I); }                              \
  }
// Hi is the last ordinal accepted, counted from 0: HorAlignment passes 2 and so takes 0, 1 and 2.
// The static_cast checks nothing itself, so Hi must follow when the enum gains a value.
#define CELL_ENUM(Name, Key, Prop, Type, Hi, Shape)                                              \
  TCellRow {                                                                                     \
    Name, Key, K::Enum, 0, Hi, Shape, [](TCellInfo& c) { return Variant(int(c.Get##Prop())); }, \
        [](TCellInfo& c, const TRowValue& v) { c.Set##Prop(static_cast<Type>(v.I)); }            \
  }
// The cast keeps only the low 16 bits, so 65537 would be stored as 1; the range has to be settled
// by the Margin conversion before the setter runs.
#define CELL_MARGIN(Name, Key, Prop)                                                                 \
  TCellRow {                                                                                         \
    Name, Key, K::Margin, 0, 0, S::Locked, [](TCellInfo& c) { return Variant(int(c.Get##Prop())); }, \
        [](TCellInfo& c, const TRowValue& v) { c.Set##Prop(static_cast<std::uint16_t>(v.I)); }       \
  }
#define CELL_TEXT(Name, Key, Prop, Shape)                                                      \
  TCellRow {                                                                                   \
    Name, Key, K::Text, 0, 0, Shape, [](TCellInfo& c) { return Variant(c.Get##Prop()); },       \
        [](TCellInfo& c, const TRowValue& v) { c.Set##Prop(v.S); }                              \
  }

// Find hands out pointers into this vector, so it must not change after start-up. Name has to
// match the inspector's row, because rows are rewritten by name, and Key has to be spelled exactly
// as DispatchKey returns it, since the lookup does not fold case. Each row needs a getter, as
// Refresh calls it without a check.
const std::vector<TCellRow> CellRows{
    CELL_TEXT(u"Text", u"text", Text, S::Locked),
    CELL_ENUM(u"HorAlignment", u"horalignment", HorAlignment, TAlignment, 2, S::Locked),
    CELL_FLAG(u"ReadOnly", u"readonly", ReadOnly, S::CellThenBlock),
    CELL_INT(u"BackColor", u"backcolor", BackColor, S::Locked),
    CELL_INT(u"Rows", u"rows", Rows, S::CellOnly),
    CELL_INT(u"Cols", u"cols", Cols, S::CellOnly),
    CELL_FLAG(u"FixCell", u"fixcell", FixCell, S::Locked),
    CELL_TEXT(u"LeftText", u"lefttext", LeftText, S::Locked),
    CELL_TEXT(u"RightText", u"righttext", RightText, S::Locked),
    CELL_FLAG(u"WordWrap", u"wordwrap", WordWrap, S::Locked),
    CELL_TEXT(u"Name", u"name", Name, S::CellOnly),
    CELL_TEXT(u"Mask", u"mask", Mask, S::Locked),
    CELL_FLAG(u"AutoHeight", u"autoheight", AutoHeight, S::Locked),
    CELL_ENUM(u"CellType", u"celltype", CellType, TCellType, int(ctMemo), S::Locked),
    CELL_ENUM(u"GraphicHorAlign", u"graphichoralign", GraphicHorAlign, TAlignment, 2, S::Locked),
    CELL_ENUM(u"GraphicVerAlign", u"graphicveralign", GraphicVerAlign, TVerAlignment, 2, S::Locked),
    CELL_MARGIN(u"GraphicLMargin", u"graphiclmargin", GraphicLMargin),
    CELL_MARGIN(u"GraphicTMargin", u"graphictmargin", GraphicTMargin),
    CELL_MARGIN(u"GraphicRMargin", u"graphicrmargin", GraphicRMargin),
    CELL_MARGIN(u"GraphicBMargin", u"graphicbmargin", GraphicBMargin),
    CELL_MARGIN(u"TextLMargin", u"textlmargin", TextLMargin),
    CELL_MARGIN(u"TextTMargin", u"texttmargin", TextTMargin),
    CELL_MARGIN(u"TextRMargin", u"textrmargin", TextRMargin),
    CELL_MARGIN(u"TextBMargin", u"textbmargin", TextBMargin),
    CELL_INT(u"BiasColor", u"biascolor", BiasColor, S::Locked),
    CELL_FLAG(u"Checked", u"checked", Checked, S::Locked),
    CELL_FLAG(u"LeftLine", u"leftline", LeftLine, S::Locked),
    CELL_FLAG(u"TopLine", u"topline", TopLine, S::Locked),
    CELL_FLAG(u"RightLine", u"rightline", RightLine, S::Locked),
    CELL_FLAG(u"BottomLine", u"bottomline", BottomLine, S::Locked),
    CELL_FLAG(u"ThousandSept", u"thousandsept", ThousandSeparators, S::Locked),
    CELL_ENUM(u"ValueType", u"valuetype", ValueType, TValueType, int(vtChineseDate), S::Locked),
    CELL_INT(u"Digits", u"digits", Digits, S::Locked),
    TCellRow{u"PasswordChar", u"passwordchar", K::Password, 0, 0, S::Password,
             [](TCellInfo& c) { return Variant(PasswordText(c.GetPasswordChar())); },
             [](TCellInfo& c, const TRowValue& v) { c.SetPasswordChar(v.C); }},
    CELL_INT(u"MaxLength", u"maxlength", MaxLength, S::Locked),
    CELL_FLAG(u"DirectInput", u"directinput", DirectInput, S::Locked),
    CELL_FLAG(u"LeftFrame", u"leftframe", LeftFrame, S::Locked),
    CELL_FLAG(u"TopFrame", u"topframe", TopFrame, S::Locked),
    CELL_FLAG(u"RightFrame", u"rightframe", RightFrame, S::Locked),
    CELL_FLAG(u"BottomFrame", u"bottomframe", BottomFrame, S::Locked),
    CELL_FLAG(u"TileGraphic", u"tilegraphic", TileGraphic, S::Locked),
    CELL_FLAG(u"Stretch", u"stretch", Stretch, S::Locked),
    CELL_FLAG(u"StretchFine", u"stretchfine", StretchFine, S::Locked),
    CELL_TEXT(u"Tag", u"tag", Tag, S::CellThenBlock),
    CELL_FLAG(u"VerticalText", u"verticaltext", VerticalText, S::Locked),
    CELL_INT(u"LeftFrameWidth", u"leftframewidth", LeftFrameWidth, S::Locked),
    CELL_INT(u"TopFrameWidth", u"topframewidth", TopFrameWidth, S::Locked),
    CELL_INT(u"RightFrameWidth", u"rightframewidth", RightFrameWidth, S::Locked),
    CELL_INT(u"BottomFrameWidth", u"bottomframewidth", BottomFrameWidth, S::Locked),
    CELL_INT(u"LeftFrameColor", u"leftframecolor", LeftFrameColor, S::Locked),
    CELL_INT(u"TopFrameColor", u"topframecolor", TopFrameColor, S::Locked),
    CELL_INT(u"RightFrameColor", u"rightframecolor", RightFrameColor, S::Locked),
    CELL_INT(u"BottomFrameColor", u"bottomframecolor", BottomFrameColor, S::Locked),
    CELL_ENUM(u"LeftFrameStyle", u"leftframestyle", LeftFrameStyle, TPenStyle, int(psInsideFrame), S::Locked),
    CELL_ENUM(u"TopFrameStyle", u"topframestyle", TopFrameStyle, TPenStyle, int(psInsideFrame), S::Locked),
    CELL_ENUM(u"RightFrameStyle", u"rightframestyle", RightFrameStyle, TPenStyle, int(psInsideFrame), S::Locked),
    CELL_ENUM(u"BottomFrameStyle", u"bottomframestyle", BottomFrameStyle, TPenStyle, int(psInsideFrame),
              S::Locked),
    CELL_ENUM(u"BiasDirection", u"biasdirection", BiasDirection, TBiasDirection, int(bdUp), S::Locked),
    CELL_ENUM(u"BiasStyle", u"biasstyle", BiasStyle, TPenStyle, int(psInsideFrame), S::Locked),
    CELL_INT(u"BiasWidth", u"biaswidth", BiasWidth, S::Locked),
    CELL_INT(u"TransparentColor", u"transparentcolor", TransparentColor, S::Locked),
    CELL_FLAG(u"Transparent", u"transparent", Transparent, S::Locked),
    CELL_ENUM(u"VerAlignMent", u"veralignment", VerAlignment, TVerAlignment, 2, S::Locked),
    CELL_INT(u"ComboItemHeight", u"comboitemheight", ComboItemHeight, S::CellThenBlock),
    CELL_INT(u"ImageIndex", u"imageindex", ImageIndex, S::ImageIndex),
    CELL_FLAG(u"Ctl3D", u"ctl3d", Ctl3D, S::Locked),
    TCellRow{u"Cursor", u"cursor", K::Int, 0, 0, S::CellThenBlock,
             [](TCellInfo& c) { return Variant(int(c.GetCursor())); },
             [](TCellInfo& c, const TRowValue& v) { c.SetCursor(static_cast<std::int16_t>(v.I)); }},
    CELL_TEXT(u"Hint", u"hint", Hint, S::Unlocked),
    TCellRow{u"Increment", u"increment", K::Float, 0, 0, S::CellThenBlock,
             [](TCellInfo& c) { return Variant(c.GetIncrement()); },
             [](TCellInfo& c, const TRowValue& v) { c.SetIncrement(v.F); }},
    CELL_INT(u"ItemIndex", u"itemindex", ItemIndex, S::Locked),
    CELL_ENUM(u"BrushStyle", u"brushstyle", BrushStyle, TBrushStyle, int(bsDiagCross), S::Locked),
    CELL_TEXT(u"ValueChecked", u"valuechecked", ValueChecked, S::CellThenBlock),
    CELL_TEXT(u"ValueUnChecked", u"valueunchecked", ValueUnChecked, S::CellThenBlock),
    CELL_TEXT(u"FieldName", u"fieldname", FieldName, S::CellOnly),
    CELL_FLAG(u"TrimZero", u"trimzero", TrimZero, S::Locked),
    CELL_INT(u"FontAngle", u"fontangle", FontAngle, S::Locked),
    CELL_FLAG(u"ShrinkToFit", u"shrinktofit", ShrinkToFit, S::Locked),
    CELL_FLAG(u"Printable", u"printable", Printable, S::Unlocked),
    CELL_FLAG(u"PrintCurrencyLine", u"printcurrencyline", PrintCurrencyLine, S::Unlocked),
    CELL_INT(u"VerticalTextSpace", u"verticaltextspace", VerticalTextSpace, S::Locked),
    CELL_INT(u"TabNextRow", u"tabnextrow", TabNextRow, S::Unlocked),
    CELL_INT(u"TabNextCol", u"tabnextcol", TabNextCol, S::Unlocked),
    CELL_FLAG(u"ShowCurrencyLine", u"showcurrencyline", ShowCurrencyLine, S::Unlocked),
    CELL_INT(u"DropDownCount", u"dropdowncount", DropDownCount, S::Unlocked),
    CELL_ENUM(u"CharCase", u"charcase", CharCase, TEditCharCase, int(ecLowerCase), S::Unlocked),
};

#undef CELL_FLAG
#undef CELL_INT
#undef CELL_ENUM
#undef CELL_MARGIN
#undef CELL_TEXT

// Every cell of the block, row by row, each fetched by position.
template <class F>
void ForBlock(TCustomVeltGrid* Grid, const TCellArea& A, F&& Write) {
  // Both ends are inclusive: rows 2 to 3 and columns 1 to 2 give (2,1), (2,2), (3,1), (3,2).
  // Callers must first rule out Row1 == -1, which stands for no block; a position without a cell
  // is skipped.
  for (int R = A.Row1; R <= A.Row2; ++R)
    for (int Col = A.Col1; Col <= A.Col2; ++Col)
      if (TCellInfo* Cell = Grid->Cells(R, Col)) Write(*Cell);
}

// Runs Body inside the grid's update block (closed on every path).
template <class F>
void InUpdate(TCustomVeltGrid* Grid, F&& Body) {
  // This stands before the try so that EndUpdate only ever answers a BeginUpdate that has
  // returned.
  Grid->BeginUpdate();
  try {
    Body();
  } catch (...) {
    Grid->EndUpdate();
    // The rethrow lets the caller still see a setter's failure once the update block is closed.
    throw;
  }
  Grid->EndUpdate();
}

}  // namespace

const std::vector<TCellRow>& TCellPage::Table() { return CellRows; }

const TCellRow* TCellPage::Find(const UnicodeString& Key) {
  // The index is built on the first call and kept. Its pointers stay valid because CellRows is
  // constant, and emplace keeps the first row if two share a key.
  static const auto Index = [] {
    std::unordered_map<std::u16string, const TCellRow*> M;
    for (const auto& R : CellRows)
      if (R.Key) M.emplace(R.Key, &R);
    return M;
  }();
  auto It = Index.find(Key);
  return It == Index.end() ? nullptr : It->second;
}

void TCellPage::OnModify(int Item) {
  // ReloadRow and Refresh write to the inspector while Updating is held; without this return such
  // a write could come back here as a new edit.
  if (C.Updating) return;
  if (!C.HasCurrentCell()) {
    C.Ask(SNeedSelectACell(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Modifing stays set over the whole edit, from reading the row to showing the result.
  WithFlag(C.Modifing, [&] {
    const UnicodeString Key = DispatchKey(C.CellInspector->GetItems()->Get(Item));
    const Variant Value = C.CellInspector->GetPropValue(Item);
    const TCellRow* Row = Find(Key);
    // A row with no table entry still counts as a change to the design, but nothing is converted
    // or written for it here.
    if (!Row) {
      C.SetModifiedTrue();
      return;
    }
    // Conversion and the integer check both come before SetModifiedTrue, so an exception from
    // either leaves the design unmarked and the cells untouched.
    const TRowValue V = ConvertRowValue(Value, Row->Conv, Row->Lo, Row->Hi);
    if (Row->Conv == K::Int) CheckCellIntRow(C, Key, V.I);
    C.SetModifiedTrue();
    if (Row->Shape == S::Password)
      ApplyPassword(V);
    else
      Apply(*Row, V);
    ReloadRow(*Row);
    // Of the keys handled here, only this one also refreshes the tool bar. RefreshToolBar is an
    // optional callback, hence the test before the call.
    if (Key == u"horalignment" && C.RefreshToolBar) C.RefreshToolBar();
  });
}

// Reads the selection once and then picks the targets by the row's shape. If a setter throws
// partway through a block, the cells already written keep the new value, as there is no rollback.
void TCellPage::Apply(const TCellRow& Row, const TRowValue& V) {
  TCustomVeltGrid* G = C.Grid;
  const TCellArea A = G->GetSelectionArea();
  const bool Block = A.Row1 != -1;
  auto Current = [&] {
    if (TCellInfo* Cell = G->GetSelCell()) Row.Set(*Cell, V);
  };
  // The current cell is written first and, when it lies inside the block, a second time in its
  // turn, so setters must tolerate the same value twice.
  auto Both = [&] {
    Current();
    ForBlock(G, A, [&](TCellInfo& Cell) { Row.Set(Cell, V); });
  };
  switch (Row.Shape) {
    case S::Locked:
      if (Block) InUpdate(G, Both); else Current();
      break;
    case S::ImageIndex:
      // There are three outcomes: a block with an image list is written inside an update block, a
      // block without one is written directly, and with no block only the current cell changes.
      if (Block && G->GetImages()) InUpdate(G, Both); else if (Block) Both(); else Current();
      break;
    case S::Unlocked:
    case S::CellThenBlock:
      if (Block) Both(); else Current();
      break;
    // OnModify sends Password rows to ApplyPassword instead; the label here keeps the switch
    // covering every TCellShape.
    case S::CellOnly:
    case S::Password:
      Current();
      break;
  }
}

// Sets the character directly from V.C rather than through the row's setter. The closing
// SetCurrent runs with or without a block, so with no block it is the one write made.
void TCellPage::ApplyPassword(const TRowValue& V) {
  TCustomVeltGrid* G = C.Grid;
  const TCellArea A = G->GetSelectionArea();
  auto SetCurrent = [&] {
    if (TCellInfo* Cell = G->GetSelCell()) Cell->SetPasswordChar(V.C);
  };
  if (A.Row1 != -1) {
    InUpdate(G, [&] {
      SetCurrent();
      ForBlock(G, A, [&](TCellInfo& Cell) { Cell.SetPasswordChar(V.C); });
    });
  }
  SetCurrent();
}

// HasCurrentCell is asked before the grid is touched, and a missing cell leaves the row as it
// stands.
void TCellPage::ReloadRow(const TCellRow& Row) {
  TCellInfo* Cell = C.HasCurrentCell() ? C.Grid->GetSelCell() : nullptr;
  if (!Cell) return;
  WithFlag(C.Updating, [&] { C.CellInspector->SetPropValueByName(Row.Name, Row.Get(*Cell)); });
}

// Works on the Source it is given rather than on the selection, so the caller decides which cell
// the page shows.
void TCellPage::Refresh(TCellInfo& Source) {
  TInspector* I = C.CellInspector;
  for (const auto& Row : CellRows) I->SetPropValueByName(Row.Name, Row.Get(Source));
}

// Without a current cell the user gets the same message as in OnModify, and no dialog opens.
void TCellPage::SelFont(TObject*) {
  if (!C.HasCurrentCell()) {
    C.Ask(SNeedSelectACell(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  TCustomVeltGrid* G = C.Grid;
  TCellInfo* Cell = G->GetSelCell();
  if (!Cell) return;
  // This scratch font is what the dialog edits, so cancelling leaves the cells unchanged; the
  // unique_ptr frees it on every way out.
  auto Font = std::make_unique<TFont>();
  // The dialog starts from the font the cell shows; the cell gets a font of
  // its own only when the dialog is confirmed.
  Font->Assign(Cell->PeekFont() ? Cell->PeekFont() : G->GetFont());
  // The grid is asked for again after the dialog: it may have gone.
  const bool Ok = C.FontDialog && C.FontDialog(Font.get()) && C.HasCurrentCell();
  // Ok is also false when no FontDialog callback is set, and the current cell is checked only
  // after the dialog was confirmed.
  if (Ok) {
    G = C.Grid;
    C.SetModifiedTrue();
    // The selection is read after the dialog, from the grid just fetched again, so the font goes
    // to what is selected now.
    const TCellArea A = G->GetSelectionArea();
    auto Current = [&] {
      if (TCellInfo* Cur = G->GetSelCell()) Cur->GetFont()->Assign(Font.get());
    };
    if (A.Row1 == -1) {
      Current();
    } else {
      // Each target copies from the scratch font by Assign, so no cell depends on it after this
      // method returns.
      InUpdate(G, [&] {
        Current();
        ForBlock(G, A, [&](TCellInfo& Cur) { Cur.GetFont()->Assign(Font.get()); });
      });
    }
    if (C.RefreshToolBar) C.RefreshToolBar();
  }
  // Focus goes back to the grid after a cancelled dialog as well as after a confirmed one.
  if (C.FocusGrid) C.FocusGrid();
}

}  // namespace velt
