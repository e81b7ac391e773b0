// The cell object's own side: its making, its record, typed values and the
// own objects set from outside. What asks its grid (removal from the grid's
// lists, the column's defaults, neighbours, rectangles, the editor and
// repaint) is in CellInfoGrid.cpp.

#include "grid/CellInfo.h"

#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "platform/db/Fields.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/DateUtils.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

TCellInfo::TCellInfo(TCustomVeltGrid* AGrid, int ARow, int ACol) : FOwner(AGrid), FRowKey(ARow), FCol(ACol) {}

// ---- Record ----

void TCellInfo::CheckNil() {
  if (FData) return;
  FData.Make();
  SetDefault();
}

void TCellInfo::NoteOwnAutoHeight() {
  if (FHolder) FHolder->NoteOwnAutoHeight(this);
}

// ---- Typed values ----

bool TCellInfo::SetTextStanding(const UnicodeString& Value) {
  // The recalculation raises OnEvaluate, the text OnChange: a handler may
  // free the grid, or delete this cell's row and the cell with it.
  const std::shared_ptr<bool> Standing = FOwner->FAliveFlag.Alive;
  TCustomVeltGrid* const Grid = FOwner;
  const int Row = GetRow(), Col = FCol;
  auto PlacedHere = [&] { return !Grid->ErrorRowCol(Row, Col) && Grid->PeekCell(Row, Col) == this; };
  const bool Placed = PlacedHere();
  SetText(Value);
  return *Standing && (!Placed || PlacedHere());
}

int TCellInfo::GetAsInteger() const { return plat::StrToIntDef(GetText(), 0); }
void TCellInfo::SetAsInteger(int Value) {
  if (SetTextStanding(plat::IntToStr(Value))) SetNumber(true);
}
double TCellInfo::GetAsFloat() const { return plat::StrToFloatDef(GetText(), 0); }
void TCellInfo::SetAsFloat(double Value) {
  if (SetTextStanding(plat::FloatToStr(Value))) SetNumber(true);
}
plat::Currency TCellInfo::GetAsCurrency() const {
  return TextToFloatDef(plat::UnicodeToAnsi(GetText()), plat::Currency());
}
void TCellInfo::SetAsCurrency(plat::Currency Value) {
  if (SetTextStanding(plat::CurrToStr(Value))) SetNumber(true);
}
plat::TDateTime TCellInfo::GetAsDateTime() const { return plat::StrToDateTime(GetText()); }
void TCellInfo::SetAsDateTime(plat::TDateTime Value) { SetText(plat::DateTimeToStr(Value)); }
bool TCellInfo::GetAsBoolean() const {
  UnicodeString T = GetText();
  if (plat::SameText(T, u"True")) return true;
  if (plat::SameText(T, u"False")) return false;
  int V = 0;
  return plat::TryStrToInt(T, V) && V != 0;
}
void TCellInfo::SetAsBoolean(bool Value) { SetText(Value ? u"1" : u"0"); }

void TCellInfo::SetNumber(bool Value) {
  if (GetCellIsNumber() == Value) return;
  Rec().SetIsNumber(Value);
}

void TCellInfo::SetParent_Font(bool Value) { Rec().SetBool(TCellRec::bParentFont, Value); }
void TCellInfo::SetAdded(bool Value) { Rec().SetBool(TCellRec::bAdded, Value); }

// ---- Own objects ----

void TCellInfo::SetFont(plat::TFont* Value) {
  GetFont()->Assign(Value);  // the font's change repaints and reaches the editor
}

void TCellInfo::SetGraphic(plat::TPicture* Value) {
  GetGraphic()->Assign(Value);
  DrawSelf();
}

void TCellInfo::SetCellAdapter(ICellAdapterRef Value) {
  if (FCellAdapter) FCellAdapter->DetachCell();
  FCellAdapter = std::move(Value);
  if (FCellAdapter) FCellAdapter->AttachCell(this);
}

}  // namespace velt
