// Formula references across structure edits: after rows or columns are
// inserted or deleted, every formula cell's references name the cells they
// named before.

#include "grid/GridFormulaText.h"
#include "grid/VeltGrid.h"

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
  return RewriteFormulaLabels(Text, u"!%&()*+,-/:^<>= ;", [&](int Col, int Row, const UnicodeString& Token) {
    --Row;  // labels count rows from 1
    if (Col >= 0 && Row >= 0 && Shifted(Row, Col, Index, Count, Kind)) return GetCellLabel(Row, Col);
    return Token;
  });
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
