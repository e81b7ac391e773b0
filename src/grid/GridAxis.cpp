// Axis geometry: binary search over running totals, runs of hidden indexes,
// unit conversion and the row records.

#include "grid/GridAxis.h"

#include "grid/VeltGrid.h"

#include <algorithm>

namespace velt {

int AxisFindSpan(int Pos, int First, int Last, int Origin, const TAxisEdge& Far) {
  if (First < 0) First = 0;
  if (First > Last) return -1;
  if (Pos < Origin + Far(First - 1)) return -1;
  if (Pos >= Origin + Far(Last)) return Last;
  // The first index whose far edge lies beyond Pos.
  int Lo = First, Hi = Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Origin + Far(Mid) > Pos)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

int AxisLastInView(int Extent, int First, int Last, int Origin, const TAxisEdge& Far) {
  if (First > Last) return First;
  int Lo = First, Hi = Last;
  // The first index whose far edge reaches Extent; its near edge then lies
  // before Extent unless an earlier index already reached it.
  if (Origin + Far(Last) < Extent) return Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Origin + Far(Mid) >= Extent)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

int AxisNextShown(int Index, int Last, const TAxisEdge& Far) {
  if (Index >= Last) return Last + 1;
  const int Edge = Far(Index);
  if (Far(Last) <= Edge) return Last + 1;
  int Lo = Index + 1, Hi = Last;
  while (Lo < Hi) {
    int Mid = Lo + (Hi - Lo) / 2;
    if (Far(Mid) > Edge)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return Lo;
}

int AxisFirstOfRun(int Index, const TAxisSize& Size, const TAxisShown& Shown) {
  int Result = Index;
  for (int I = Index - 1; I >= 0; --I) {
    if (Size(I) != 0 && Shown(I)) break;
    Result = I;
  }
  return Result;
}

int AxisLastOfRun(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown) {
  int Result = Index;
  for (int I = Index + 1; I < Count; ++I) {
    if (Size(I) != 0 && Shown(I)) break;
    Result = I;
  }
  return Result;
}

int AxisNextVisible(int Index, int Count, const TAxisSize& Size, const TAxisShown& Shown) {
  if (Index >= 0 && Index < Count && Shown(Index) && Size(Index) != 0) return Index;
  for (int I = Index + 1; I < Count; ++I)
    if (Size(I) > 0 && Shown(I)) return I;
  return Index;
}

int AxisPriorVisible(int Index, const TAxisShown& Shown) {
  if (Shown(Index)) return Index;
  for (int I = Index - 1; I >= 0; --I)
    if (Shown(I)) return I;
  return Index;
}

int AxisMovedIndex(int From, int Count, int To, int Index) {
  bool InBlock = Index >= From && Index < From + Count;
  if (To <= From) {
    if (InBlock) return To + Index - From;
    if (Index >= To && Index <= From - 1) return Index + Count;
  } else {
    if (InBlock) return To - Count + 1 + Index - From;
    if (Index >= From + Count && Index <= To) return Index - Count;
  }
  return Index;
}

double TUnitConverter::ToPhyX(int Pixels) const {
  switch (Unit) {
    case utMillimeter: return TCustomVeltGrid::PixelToXmm(Pixels);
    case utInch: return TCustomVeltGrid::PixelToXInch(Pixels);
    default: return Pixels;
  }
}

double TUnitConverter::ToPhyY(int Pixels) const {
  switch (Unit) {
    case utMillimeter: return TCustomVeltGrid::PixelToYmm(Pixels);
    case utInch: return TCustomVeltGrid::PixelToYInch(Pixels);
    default: return Pixels;
  }
}

int TUnitConverter::FromPhyX(double Value) const {
  switch (Unit) {
    case utMillimeter: return TCustomVeltGrid::XmmToPixel(Value);
    case utInch: return TCustomVeltGrid::XInchToPixel(Value);
    default: return TCustomVeltGrid::RoundToInt(Value);
  }
}

int TUnitConverter::FromPhyY(double Value) const {
  switch (Unit) {
    case utMillimeter: return TCustomVeltGrid::YmmToPixel(Value);
    case utInch: return TCustomVeltGrid::YInchToPixel(Value);
    default: return TCustomVeltGrid::RoundToInt(Value);
  }
}

void TRowAxis::CalTotals(int From) {
  if (From < 0) From = 0;
  int Count = static_cast<int>(FRows.size());
  int Sum = From > 0 && From <= Count ? FRows[static_cast<size_t>(From - 1)].TotalHeight : 0;
  for (int R = From; R < Count; ++R) {
    Sum += FRows[static_cast<size_t>(R)].Height;
    FRows[static_cast<size_t>(R)].TotalHeight = Sum;
  }
}

TRowInfo TRowAxis::NewRow(int Height, const TUnitConverter& Units) {
  TRowInfo R{};
  R.Height = R.CloneHeight = Height;
  R.PhyHeight = R.PhyCloneHeight = Units.ToPhyY(Height);
  R.Visible = true;
  return R;
}

void TRowAxis::AppendFresh(int Count, int Height, const TUnitConverter& Units) {
  if (Count <= 0) return;
  size_t From = FRows.size();
  FRows.resize(From + static_cast<size_t>(Count), NewRow(Height, Units));
  CalTotals(static_cast<int>(From));
}

void TRowAxis::AppendCopies(int Count, int DefaultHeight) {
  if (Count <= 0 || FRows.empty()) return;
  TRowInfo Copy = FRows.back();
  Copy.DBRecNo = Copy.RowType = Copy.GroupedCol = Copy.State = Copy.Reserved = 0;
  if (Copy.Height < 2) Copy.Height = Copy.CloneHeight = DefaultHeight;
  size_t From = FRows.size();
  FRows.resize(From + static_cast<size_t>(Count), Copy);
  CalTotals(static_cast<int>(From));
}

void TRowAxis::Insert(int At, int Count, int Height, const TUnitConverter& Units) {
  if (Count <= 0) return;
  int Size = static_cast<int>(FRows.size());
  if (At < 0) At = 0;
  if (At > Size) At = Size;
  FRows.insert(FRows.begin() + At, static_cast<size_t>(Count), NewRow(Height, Units));
  CalTotals(At);
}

void TRowAxis::Delete(int Row, int Count) {
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return;
  Count = std::min(Count, static_cast<int>(FRows.size()) - Row);
  if (Count <= 0) return;
  FRows.erase(FRows.begin() + Row, FRows.begin() + Row + Count);
  CalTotals(Row);
}

void TRowAxis::SetHeight(int Row, int Value) {
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return;
  TRowInfo& R = FRows[static_cast<size_t>(Row)];
  if (FilterHidden(R)) {
    R.CloneHeight = Value < 0 ? 0 : Value;
    return;
  }
  if (Value > 0) R.Visible = true;
  R.Height = R.CloneHeight = Value < 0 ? 0 : Value;
}

void TRowAxis::SetVisible(int Row, bool Value, const TUnitConverter& Units) {
  if (Row < 0 || Row >= static_cast<int>(FRows.size())) return;
  TRowInfo& R = FRows[static_cast<size_t>(Row)];
  R.Visible = Value;
  R.State &= ~RowFilteredBit;
  if (Units.Unit == utPixel) {
    R.Height = Value ? R.CloneHeight : 0;
    if (Value) R.PhyHeight = R.PhyCloneHeight;
  } else {
    R.PhyHeight = Value ? R.PhyCloneHeight : 0;
    R.Height = R.CloneHeight = Units.FromPhyY(R.PhyHeight);
  }
}

void TRowAxis::ConvertUnits(const TUnitConverter& From, const TUnitConverter& To) {
  for (TRowInfo& R : FRows) {
    int Kept = KeptSize(R.Visible, R.Height, R.CloneHeight, R.PhyCloneHeight, From, &TUnitConverter::FromPhyY);
    R.PhyHeight = To.ToPhyY(R.Height);
    R.PhyCloneHeight = To.ToPhyY(Kept);
    // In pixels a hidden row comes back at its pixel clone.
    if (To.Unit == utPixel && !R.Visible) R.CloneHeight = Kept;
  }
}

int KeptSize(bool Visible, int Size, int Clone, double PhyClone, const TUnitConverter& From,
             int (TUnitConverter::*FromPhy)(double) const) {
  if (Visible) return Size;
  // A hidden line keeps its size in the pixel clone, or, in a physical unit,
  // in the physical clone alone.
  return From.Unit == utPixel || Clone > 0 ? Clone : (From.*FromPhy)(PhyClone);
}

}  // namespace velt
