// Formula references across structure edits: after rows or columns are
// inserted or deleted, every formula cell's references name the cells they
// named before.

#include <string_view>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

using plat::UnicodeString;

namespace {

// The position a reference moves to; false when it named a deleted one,
// which then keeps its label.
bool Shifted(int& Row, int& Col, int Index, int Count, int Kind) {
  switch (Kind) {
    case 1: if (Row >= Index) Row += Count; return true;
    case 2: if (Col >= Index) Col += Count; return true;
    case 3:
      if (Row >= Index && Row < Index + Count) return false;
      if (Row >= Index + Count) Row -= Count;
      return true;
    case 4:
      if (Col >= Index && Col < Index + Count) return false;
      if (Col >= Index + Count) Col -= Count;
      return true;
    default: return true;
  }
}

}  // namespace

UnicodeString TCustomVeltGrid::ShiftFormulaReferences(const UnicodeString& Text, int Index, int Count, int Kind) const {
  if (!IsFormulaText(Text)) return Text;
  static constexpr std::u16string_view Delimiters = u"!%&()*+,-/:^<>= ;";
  UnicodeString Result = u"=";
  UnicodeString Token;
  auto Flush = [&] {
    if (Token.empty()) return;
    plat::AnsiString Ansi = plat::UnicodeToAnsi(Token);
    if (IsCellLabel(Ansi)) {
      int Col = -1, Row = -1;
      ParseColRow(Ansi, Col, Row);
      --Row;  // labels count rows from 1
      if (Col >= 0 && Row >= 0 && Shifted(Row, Col, Index, Count, Kind)) Token = GetCellLabel(Row, Col);
    }
    Result += Token;
    Token.clear();
  };
  for (size_t I = 1; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (Delimiters.find(C) != std::u16string_view::npos) {
      Flush();
      Result += C;
    } else {
      Token += C;
    }
  }
  Flush();
  return Result;
}

void TCustomVeltGrid::ResetFormula(int Index, int Count, bool /*Flag1*/, bool /*Flag2*/, int Kind) {
  if (Count < 1 || !FFormulaList) return;
  for (int I = 0; I < FFormulaList->GetCount(); ++I) {
    auto* Cell = static_cast<TCellInfo*>(FFormulaList->Get(I));
    if (Cell) Cell->FText = ShiftFormulaReferences(Cell->FText, Index, Count, Kind);
  }
  // TODO(formulas): the dependency lists are rebuilt with the references.
}

}  // namespace velt
