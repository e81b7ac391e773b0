// The style properties of a cell: each getter reads the record or falls back
// to the column; each setter compares, creates the record, stores and then
// closes the editor (H), passes the value on to an open editor (E) and
// repaints (R) as its line says.

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/VeltColumn.h"

namespace velt {

using plat::UnicodeString;

// Shared body of the boolean setters. Current is the value the cell shows now, from its record or
// its column, so writing what the column already gives ends here and the cell stays without a
// record.
void TCellInfo::SetBoolProp(TCellRec::BoolBit Bit, bool Current, bool Value, bool Hide, bool Repaint) {
  if (Current == Value) return;
  // The record is made before the editor is asked to close. When HideEditor refuses, the new value
  // is dropped but the record stays; it was filled from the column, so the cell still reads as
  // before.
  CheckNil();
  if (Hide && !HideEditor()) return;
  Rec().SetBool(Bit, Value);
  // Drawn after the bit is stored, so that the paint reads the new value.
  if (Repaint) DrawSelf();
}

// Boolean bits: X(Property, Bit, Hide, Repaint).
#define VELT_CELL_BOOLS(X)                                 \
  X(ReadOnly, TCellRec::bReadOnly, true, false)            \
  X(FixCell, TCellRec::bFixCell, true, true)               \
  X(ThousandSeparators, TCellRec::bThousandSeparators, false, true) \
  X(DirectInput, TCellRec::bDirectInput, true, false)      \
  X(TileGraphic, TCellRec::bTileGraphic, false, true)      \
  X(Stretch, TCellRec::bStretch, false, true)              \
  X(StretchFine, TCellRec::bStretchFine, false, true)      \
  X(VerticalText, TCellRec::bVerticalText, false, true)
// Makes one getter and setter pair from a line of the table. Hide and Repaint become constant
// arguments of SetBoolProp, so the table alone decides what a change sets off.
#define VELT_BOOL_PROP(Prop, Bit, Hide, Repaint)                                             \
  bool TCellInfo::Get##Prop() const { return FData ? FData->Bool(Bit) : Column().Get##Prop(); } \
  void TCellInfo::Set##Prop(bool Value) { SetBoolProp(Bit, Get##Prop(), Value, Hide, Repaint); }
// For example, SetReadOnly(true) on a cell with no record, under a column that gives false:
// Current is false, the record is made, the editor is closed, bit 0 is set and nothing is
// repainted.
VELT_CELL_BOOLS(VELT_BOOL_PROP)
#undef VELT_BOOL_PROP

// Packed or plain record fields with a column fallback:
// X(Property, Type, Read, Write, Repaint) where Read/Write use R and V.
#define VELT_CELL_FIELDS(X)                                                                     \
  X(VerAlignment, TVerAlignment, R.VerAlignment(), R.SetVerAlignment(V), true)                  \
  X(BiasColor, TColor, R.FBiasColor, R.FBiasColor = V, true)                                    \
  X(BiasDirection, TBiasDirection, R.BiasDirection(), R.SetBiasDirection(V), true)              \
  X(BiasStyle, TPenStyle, R.BiasStyle(), R.SetBiasStyle(V), true)                               \
  X(ComboItemHeight, int, R.FComboItemHeight, R.FComboItemHeight = static_cast<std::uint16_t>(V), false) \
  X(GraphicHorAlign, TAlignment, R.GraphicHorAlign(), R.SetGraphicHorAlign(V), true)            \
  X(GraphicVerAlign, TVerAlignment, R.GraphicVerAlign(), R.SetGraphicVerAlign(V), true)         \
  X(TextLMargin, std::uint16_t, R.TextLMargin(), R.SetTextLMargin(V), true)                     \
  X(TextTMargin, std::uint16_t, R.TextTMargin(), R.SetTextTMargin(V), true)                     \
  X(TextRMargin, std::uint16_t, R.TextRMargin(), R.SetTextRMargin(V), true)                     \
  X(TextBMargin, std::uint16_t, R.TextBMargin(), R.SetTextBMargin(V), true)                     \
  X(GraphicLMargin, std::uint16_t, R.GraphicLMargin(), R.SetGraphicLMargin(V), true)            \
  X(GraphicTMargin, std::uint16_t, R.GraphicTMargin(), R.SetGraphicTMargin(V), true)            \
  X(GraphicRMargin, std::uint16_t, R.GraphicRMargin(), R.SetGraphicRMargin(V), true)            \
  X(GraphicBMargin, std::uint16_t, R.GraphicBMargin(), R.SetGraphicBMargin(V), true)            \
  X(Cursor, std::int16_t, R.FCursor, R.FCursor = V, false)                                      \
  X(Increment, double, R.FIncrement, R.FIncrement = V, false)                                   \
  X(BrushStyle, TBrushStyle, R.BrushStyle(), R.SetBrushStyle(V), true)                          \
  X(TrimZero, bool, R.TrimZero(), R.SetTrimZero(V), true)                                       \
  X(FontAngle, int, R.FFontAngle, R.FFontAngle = V, true)                                       \
  X(ShrinkToFit, bool, R.ShrinkToFit(), R.SetShrinkToFit(V), true)                              \
  X(Printable, bool, R.Printable(), R.SetPrintable(V), false)                                   \
  X(PrintCurrencyLine, bool, R.PrintCurrencyLine(), R.SetPrintCurrencyLine(V), false)           \
  X(VerticalTextSpace, int, R.FVerticalTextSpace, R.FVerticalTextSpace = V, true)               \
  X(ShowCurrencyLine, bool, R.ShowCurrencyLine(), R.SetShowCurrencyLine(V), true)               \
  X(DropDownCount, int, R.FDropDownCount, R.FDropDownCount = V, false)
#define VELT_FIELD_PROP(Prop, Type, Read, Write, Repaint)              \
  Type TCellInfo::Get##Prop() const {                                   \
    if (!FData) return static_cast<Type>(Column().Get##Prop());         \
    const TCellRec& R = *FData;                                         \
    return static_cast<Type>(Read);                                     \
  }                                                                     \
  void TCellInfo::Set##Prop(Type V) {                                   \
    if (Get##Prop() == V) return;                                       \
    TCellRec& R = Rec();                                                \
    Write;                                                              \
    if (Repaint) DrawSelf();                                            \
  }
VELT_CELL_FIELDS(VELT_FIELD_PROP)
#undef VELT_FIELD_PROP

// Strings with a column fallback: X(Property, Field, Repaint).
#define VELT_CELL_STRINGS(X)     \
  X(Tag, FTag, false)            \
  X(Hint, FHint, true)           \
  X(ValueChecked, FValueChecked, true) \
  X(ValueUnChecked, FValueUnChecked, true)
#define VELT_STRING_PROP(Prop, Field, Repaint)                                              \
  const UnicodeString& TCellInfo::Get##Prop() const { return FData ? FData->Field : Column().Get##Prop(); } \
  void TCellInfo::Set##Prop(const UnicodeString& V) {                                       \
    if (Get##Prop() == V) return;                                                           \
    Rec().Field = V;                                                                        \
    if (Repaint) DrawSelf();                                                                \
  }
VELT_CELL_STRINGS(VELT_STRING_PROP)
#undef VELT_STRING_PROP

TAlignment TCellInfo::GetHorAlignment() const {
  // Without a record the fallback is the grid's default for this row and column, not a plain
  // column property as for the other styles. Once the cell has a record, the grid is no longer
  // asked.
  return FData ? FData->HorAlignment() : FOwner->GetDefaultAlignment(GetRow(), FCol);
}
void TCellInfo::SetHorAlignment(TAlignment Value) {
  if (GetHorAlignment() == Value) return;
  Rec().SetHorAlignment(Value);
  DrawSelf();
}

// BackColor, WordWrap, PasswordChar and MaxLength also reach an editor open
// on this cell.
TColor TCellInfo::GetBackColor() const { return FData ? FData->FBackColor : Column().GetBackColor(); }
// The order is store, editor, repaint: the record already holds the new colour when the edit
// session and the paint run.
void TCellInfo::SetBackColor(TColor Value) {
  if (GetBackColor() == Value) return;
  Rec().FBackColor = Value;
  FOwner->EditSession().EditorTakesColor(GetRow(), FCol, Value);
  DrawSelf();
}

bool TCellInfo::GetWordWrap() const { return FData ? FData->Bool(TCellRec::bWordWrap) : Column().GetWordWrap(); }
void TCellInfo::SetWordWrap(bool Value) {
  if (GetWordWrap() == Value) return;
  Rec().SetBool(TCellRec::bWordWrap, Value);
  // The session is given the cell's position along with the value, since the call is made whether
  // or not an editor is open here.
  FOwner->EditSession().EditorTakesWordWrap(GetRow(), FCol, Value);
  DrawSelf();
}

bool TCellInfo::GetAutoHeight() const { return FData ? FData->Bool(TCellRec::bAutoHeight) : Column().GetAutoHeight(); }
void TCellInfo::SetAutoHeight(bool Value) {
  if (GetAutoHeight() == Value) return;
  // Makes sure the cell has a record before NoteOwnAutoHeight and the drawing test below run.
  CheckNil();
  // Noted when the property is turned on; turning it off takes nothing back here.
  if (Value) NoteOwnAutoHeight();
  if (GetNeedDraw()) {
    // Runs before the bit is written, so RestoreFocus still sees the old AutoHeight, and DrawSelf
    // after it sees the new one. A cell that needs no drawing skips both and just stores the bit.
    FOwner->RestoreFocus();
    Rec().SetBool(TCellRec::bAutoHeight, Value);
    DrawSelf();
  } else {
    Rec().SetBool(TCellRec::bAutoHeight, Value);
  }
}

char TCellInfo::GetPasswordChar() const { return FData ? FData->PasswordChar() : Column().GetPasswordChar(); }
void TCellInfo::SetPasswordChar(char Value) {
  if (GetPasswordChar() == Value) return;
  Rec().SetPasswordChar(Value);
  // The cell is repainted just when the session answers false, that is, when no editor took the
  // character.
  if (!FOwner->EditSession().EditorTakesPasswordChar(GetRow(), FCol, Value)) DrawSelf();
}

// The record keeps the length unsigned. The setter refuses negative values, so a length stored
// through it comes back unchanged from the cast.
int TCellInfo::GetMaxLength() const {
  return FData ? static_cast<int>(FData->FMaxLength) : Column().GetMaxLength();
}
void TCellInfo::SetMaxLength(int Value) {
  // A negative length is ignored and the former limit stays; 0 is accepted and stored. A change
  // goes to the editor but repaints nothing.
  if (Value < 0 || GetMaxLength() == Value) return;
  Rec().FMaxLength = static_cast<std::uint32_t>(Value);
  FOwner->EditSession().EditorTakesMaxLength(GetRow(), FCol, Value);
}

int TCellInfo::GetBiasWidth() const { return FData ? FData->BiasWidth() : Column().GetBiasWidth(); }
void TCellInfo::SetBiasWidth(int Value) {
  if (Value < 0) return;
  // Clamped before the comparison, so that 7 on a cell whose width is already 3 counts as no
  // change and makes no record. Negative widths were dropped above, which leaves 0 to 3, well
  // inside the record's 8 bits.
  if (Value > 3) Value = 3;
  if (GetBiasWidth() == Value) return;
  Rec().SetBiasWidth(Value);
  DrawSelf();
}

namespace {
// Whether the picture has anything to show: it exists, holds a graphic and has a nonzero width and
// height. The tests run in this order, so a null picture is never dereferenced.
bool HasVisiblePicture(plat::TPicture* P) {
  return P && P->GetGraphic() && P->GetWidth() != 0 && P->GetHeight() != 0;
}
}  // namespace

TColor TCellInfo::GetTransparentColor() const {
  return FData ? FData->FTransparentColor : Column().GetTransparentColor();
}
void TCellInfo::SetTransparentColor(TColor Value) {
  if (GetTransparentColor() == Value) return;
  Rec().FTransparentColor = Value;
  // The colour is stored in any case; the repaint is spared when the cell's own picture shows
  // nothing.
  if (HasVisiblePicture(FGraphic.get())) DrawSelf();
}

bool TCellInfo::GetTransparent() const { return FData ? FData->Bool(TCellRec::bTransparent) : Column().GetTransparent(); }
void TCellInfo::SetTransparent(bool Value) {
  if (GetTransparent() == Value) return;
  Rec().SetBool(TCellRec::bTransparent, Value);
  // Same rule as for TransparentColor: without a visible picture the flag changes nothing to
  // redraw.
  if (HasVisiblePicture(FGraphic.get())) DrawSelf();
}

int TCellInfo::GetImageIndex() const { return FData ? FData->FImageIndex : Column().GetImageIndex(); }
void TCellInfo::SetImageIndex(int Value) {
  if (GetImageIndex() == Value) return;
  Rec().FImageIndex = Value;
  // The index is kept even while the grid has no image list; just the repaint depends on one.
  if (FOwner->GetImages()) DrawSelf();
}

// There is no column fallback here: a cell without a record gives a variant holding 0.
plat::Variant TCellInfo::GetFormulaValue() const { return FData ? FData->FFormulaValue : plat::Variant(0); }

// The getter returns a reference, so a cell without a record needs a string that outlives the
// call; the static one is shared by all such cells.
const UnicodeString& TCellInfo::GetFieldName() const {
  static const UnicodeString Empty;
  return FData ? FData->FFieldName : Empty;
}
void TCellInfo::SetFieldName(const UnicodeString& Value) {
  if (GetFieldName() == Value) return;
  Rec().FFieldName = Value;
  DrawSelf();
}

// A cell without a record answers -1, here and for TabNextCol, with no column asked. Setting -1 on
// such a cell is therefore no change and makes no record.
int TCellInfo::GetTabNextRow() const { return FData ? FData->FTabNextRow : -1; }
void TCellInfo::SetTabNextRow(int Value) {
  if (GetTabNextRow() != Value) Rec().FTabNextRow = Value;
}
int TCellInfo::GetTabNextCol() const { return FData ? FData->FTabNextCol : -1; }
void TCellInfo::SetTabNextCol(int Value) {
  if (GetTabNextCol() != Value) Rec().FTabNextCol = Value;
}

TEditCharCase TCellInfo::GetCharCase() const { return FData ? FData->CharCase() : Column().GetCharCase(); }
// Same order as SetBoolProp with Hide set: if the editor refuses to close, the old case stays.
// Nothing is repainted.
void TCellInfo::SetCharCase(TEditCharCase Value) {
  if (GetCharCase() == Value) return;
  CheckNil();
  if (!HideEditor()) return;
  Rec().SetCharCase(Value);
}

}  // namespace velt
