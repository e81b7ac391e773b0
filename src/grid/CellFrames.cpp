// Per-side grid lines and frames shared with the neighbours, the 3D preset,
// the repaint of what a reduced frame leaves outside the cell, and merged
// spans.

#include <algorithm>

#include "grid/CellInfo.h"
#include "grid/GridAxis.h"
#include "grid/VeltGrid.h"
#include "grid/MergeIndex.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"

namespace velt {

namespace {

using Side = int;  // 0 left, 1 top, 2 right, 3 bottom
// Sides are numbered clockwise, so the facing side is two steps on: left 0 gives 2, bottom 3 gives
// (3 + 2) % 4 = 1, the top.
constexpr Side Opposite(Side S) { return (S + 2) % 4; }

// The three tables are indexed by side and must keep the order left, top, right, bottom, which the
// TSide values passed as indexes share.
constexpr TCellRec::BoolBit LineBit[4] = {TCellRec::bLeftLine, TCellRec::bTopLine, TCellRec::bRightLine,
                                          TCellRec::bBottomLine};
constexpr TCellRec::BoolBit FrameBit[4] = {TCellRec::bLeftFrame, TCellRec::bTopFrame, TCellRec::bRightFrame,
                                           TCellRec::bBottomFrame};
// Marks a side whose frame became thinner, so that DrawOutCell repaints what lies outside the
// cell. Switching off the line or frame of a thick side sets it. So does a new width: on the left
// and top from 2 or 3 down to 1, on the right and bottom from 3 down to 1 or 2.
constexpr TCellRec::BoolBit RepaintBit[4] = {TCellRec::bLeftLineR, TCellRec::bTopLineR, TCellRec::bRightLineR,
                                             TCellRec::bBottomLineR};

int Width(const TCellRec& R, Side S) {
  switch (S) {
    case 0: return R.LeftFrameWidth();
    case 1: return R.TopFrameWidth();
    case 2: return R.RightFrameWidth();
    default: return R.BottomFrameWidth();
  }
}
void SetWidth(TCellRec& R, Side S, int V) {
  switch (S) {
    case 0: R.SetLeftFrameWidth(V); break;
    case 1: R.SetTopFrameWidth(V); break;
    case 2: R.SetRightFrameWidth(V); break;
    default: R.SetBottomFrameWidth(V); break;
  }
}
// Returns a reference, so the colour setters assign through it; the const overload below serves
// the comparison with the old value.
TColor& Color(TCellRec& R, Side S) {
  switch (S) {
    case 0: return R.FLeftFrameColor;
    case 1: return R.FTopFrameColor;
    case 2: return R.FRightFrameColor;
    default: return R.FBottomFrameColor;
  }
}
TColor Color(const TCellRec& R, Side S) {
  return S == 0 ? R.FLeftFrameColor : S == 1 ? R.FTopFrameColor : S == 2 ? R.FRightFrameColor : R.FBottomFrameColor;
}
TPenStyle Style(const TCellRec& R, Side S) {
  switch (S) {
    case 0: return R.LeftFrameStyle();
    case 1: return R.TopFrameStyle();
    case 2: return R.RightFrameStyle();
    default: return R.BottomFrameStyle();
  }
}
void SetStyle(TCellRec& R, Side S, TPenStyle V) {
  switch (S) {
    case 0: R.SetLeftFrameStyle(V); break;
    case 1: R.SetTopFrameStyle(V); break;
    case 2: R.SetRightFrameStyle(V); break;
    default: R.SetBottomFrameStyle(V); break;
  }
}
// A side shows a thick frame: line and frame on, width 3.
bool ThickFrame(const TCellRec& R, Side S) { return R.Bool(LineBit[S]) && R.Bool(FrameBit[S]) && Width(R, S) == 3; }

}  // namespace

namespace {
// A span as far as the grid reaches from its first row or column (a span
// set while the grid was larger, or claimed by a damaged record).
int SpanInGrid(int Span, int First, int Count) { return std::clamp(Span, 1, std::max(1, Count - First)); }
}  // namespace

// Visits the positions along one side of the merged area, not just the cell's own. A span of 3
// rows and 2 columns at (4, 1) gives (4, 2), (5, 2) and (6, 2) for the right side. In a grid of 6
// rows the span is first cut to 2 rows, so row 6 is not visited.
void TCellInfo::ForEachSidePosition(TSide S, const std::function<void(int Row, int Col)>& Visit) {
  const int Rows = SpanInGrid(GetRows(), GetRow(), FOwner->GetRows());
  const int Cols = SpanInGrid(GetCols(), FCol, FOwner->GetCols());
  switch (S) {
    case sLeft: for (int R = GetRow(); R < GetRow() + Rows; ++R) Visit(R, FCol); break;
    case sRight: for (int R = GetRow(); R < GetRow() + Rows; ++R) Visit(R, FCol + Cols - 1); break;
    case sTop: for (int C = FCol; C < FCol + Cols; ++C) Visit(GetRow(), C); break;
    case sBottom: for (int C = FCol; C < FCol + Cols; ++C) Visit(GetRow() + Rows - 1, C); break;
  }
}

// Steps 4 and 5 of every per-side setter: store on each position of the
// side, and on the opposite side of each neighbour across it (creating the
// neighbour only when the value is not a bare cell's default).
template <class Store, class Neighbour>
void TCellInfo::SetSide(TSide S, bool /*Differs*/, bool /*MarkRepaint*/, bool NeighbourNeeded, Store&& StoreOwn,
                        Neighbour&& StoreOpposite) {
  // The step from a position to its neighbour across the side, indexed by side: left is column -
  // 1, top is row - 1.
  static constexpr int DRow[4] = {0, -1, 0, 1}, DCol[4] = {-1, 0, 1, 0};
  // In this mode only the cell's own record changes; the other positions of its span and the
  // neighbours keep their values.
  if (FOwnSidesOnly) {
    StoreOwn(Rec());
    DrawSelf();
    return;
  }
  ForEachSidePosition(S, [&](int R, int C) {
    TCellInfo* P = FOwner->Cells(R, C);
    if (!P) return;
    StoreOwn(P->Rec());
    int NR = R + DRow[S], NC = C + DCol[S];
    // At the outer edge of the grid there is no neighbour, and the value is stored on this side
    // only.
    if (FOwner->ErrorRowCol(NR, NC)) return;
    TCellInfo* N = FOwner->PeekCell(NR, NC);
    // A neighbour without a cell object already reads as the default. Switching a left line on
    // therefore creates nothing, while switching it off creates the left neighbour, whose right
    // line must go off as well.
    if (!N && NeighbourNeeded) N = FOwner->Cells(NR, NC);
    if (N) StoreOpposite(N->Rec());
  });
  DrawSelf();
}

// ---- Getters ----

bool TCellInfo::GetLeftLine() const { return FData ? FData->Bool(TCellRec::bLeftLine) : true; }
bool TCellInfo::GetRightLine() const { return FData ? FData->Bool(TCellRec::bRightLine) : true; }


// The stored line, unless the cell lies in a grouped column and in a row from the group header row
// to the group footer row. There the row's type may hide the line; the stored bit is not changed,
// so the line returns when the grouping goes.
bool TCellInfo::GetTopLine() const {
  bool Stored = InternalTopLine();
  const TCustomVeltGrid& G = *FOwner;
  if (!Column().GetColGrouped() || GetRow() < G.RowOrder().GroupHeaderRow() ||
      GetRow() > G.RowOrder().GroupFooterRow() || GetRow() >= static_cast<int>(G.RowAxis().Count()))
    return Stored;
  const TRowInfo I = G.RowAxis().Fields(GetRow());
  if (I.RowType == 0) return false;
  // GroupedCol counts from 1, so GroupedCol - 1 is the column's index. With GroupedCol 3, a row of
  // type 2 hides the top line in columns 0 to 2, and a row of type 1, tested next, only in columns
  // 0 and 1.
  if (I.RowType == 2 && FCol <= I.GroupedCol - 1) return false;
  if (I.RowType == 1 && FCol < I.GroupedCol - 1) return false;
  return Stored;
}

// Works like GetTopLine, but with different column limits and with one exception that is tested
// before the row types.
bool TCellInfo::GetBottomLine() const {
  bool Stored = InternalBottomLine();
  const TCustomVeltGrid& G = *FOwner;
  if (!Column().GetColGrouped() || GetRow() < G.RowOrder().GroupHeaderRow() ||
      GetRow() > G.RowOrder().GroupFooterRow() || GetRow() >= static_cast<int>(G.RowAxis().Count()))
    return Stored;
  const TRowInfo I = G.RowAxis().Fields(GetRow());
  // From column Reserved - 1 on, the stored line wins over all the rules below; this test has to
  // stay first.
  if (I.Reserved > 0 && FCol >= I.Reserved - 1) return Stored;
  if (I.RowType == 1 && FCol <= I.GroupedCol - 1) {
    // With GroupedCol 3, an expanded row hides the line in columns 0 to 2. A row that is not
    // expanded hides it in columns 0 and 1 and shows the stored line in column 2.
    if (G.Expanded(GetRow()) || FCol != I.GroupedCol - 1) return false;
    return Stored;
  }
  if (I.RowType == 0) return false;
  // Here column GroupedCol - 1 itself keeps its stored line, whereas GetTopLine hides it for the
  // same row type.
  if (I.RowType == 2 && FCol < I.GroupedCol - 1) return false;
  return Stored;
}

// Without a record the frame getters from here on answer a bare cell's values: no frame, width 1,
// colour 0, solid. notDefaultCell compares with the same values, so the two must change together.
bool TCellInfo::GetLeftFrame() const { return FData && FData->Bool(TCellRec::bLeftFrame); }
bool TCellInfo::GetTopFrame() const { return FData && FData->Bool(TCellRec::bTopFrame); }
bool TCellInfo::GetRightFrame() const { return FData && FData->Bool(TCellRec::bRightFrame); }
bool TCellInfo::GetBottomFrame() const { return FData && FData->Bool(TCellRec::bBottomFrame); }
int TCellInfo::GetLeftFrameWidth() const { return FData ? FData->LeftFrameWidth() : 1; }
int TCellInfo::GetTopFrameWidth() const { return FData ? FData->TopFrameWidth() : 1; }
int TCellInfo::GetRightFrameWidth() const { return FData ? FData->RightFrameWidth() : 1; }
int TCellInfo::GetBottomFrameWidth() const { return FData ? FData->BottomFrameWidth() : 1; }
TColor TCellInfo::GetLeftFrameColor() const { return FData ? FData->FLeftFrameColor : 0; }
TColor TCellInfo::GetTopFrameColor() const { return FData ? FData->FTopFrameColor : 0; }
TColor TCellInfo::GetRightFrameColor() const { return FData ? FData->FRightFrameColor : 0; }
TColor TCellInfo::GetBottomFrameColor() const { return FData ? FData->FBottomFrameColor : 0; }
TPenStyle TCellInfo::GetLeftFrameStyle() const { return FData ? FData->LeftFrameStyle() : plat::psSolid; }
TPenStyle TCellInfo::GetTopFrameStyle() const { return FData ? FData->TopFrameStyle() : plat::psSolid; }
TPenStyle TCellInfo::GetRightFrameStyle() const { return FData ? FData->RightFrameStyle() : plat::psSolid; }
TPenStyle TCellInfo::GetBottomFrameStyle() const { return FData ? FData->BottomFrameStyle() : plat::psSolid; }

// ---- Setters ----

#define VELT_LINE_SETTER(Name, S, BitArray, Default)                                                  \
  void TCellInfo::Set##Name(bool V) {                                                                 \
    CheckNil();                                                                                       \
    if (FData->Bool(BitArray[S]) != V) {                                                              \
      Rec().SetBool(RepaintBit[S], ThickFrame(*FData, S));                                            \
      FOwner->RestoreFocus();                                                                         \
    }                                                                                                 \
    SetSide(                                                                                          \
        S, true, false, V != Default, [&](TCellRec& R) { R.SetBool(BitArray[S], V); },               \
        [&](TCellRec& R) { R.SetBool(BitArray[Opposite(S)], V); });                                  \
  }
// Each generated setter looks at the old state first: if the value changes, the side's repaint bit
// records whether a thick frame was showing, and only then does SetSide store the new value. The
// last argument is the bare cell's value, which decides whether a missing neighbour is created:
// true for lines, false for frames.
VELT_LINE_SETTER(LeftLine, sLeft, LineBit, true)
VELT_LINE_SETTER(TopLine, sTop, LineBit, true)
VELT_LINE_SETTER(RightLine, sRight, LineBit, true)
VELT_LINE_SETTER(BottomLine, sBottom, LineBit, true)
VELT_LINE_SETTER(LeftFrame, sLeft, FrameBit, false)
VELT_LINE_SETTER(TopFrame, sTop, FrameBit, false)
VELT_LINE_SETTER(RightFrame, sRight, FrameBit, false)
VELT_LINE_SETTER(BottomFrame, sBottom, FrameBit, false)
#undef VELT_LINE_SETTER

#define VELT_WIDTH_SETTER(Name, S)                                                                     \
  void TCellInfo::Set##Name(int Arg) {                                                                 \
    CheckNil();                                                                                        \
    int V = Arg < 1 ? 1 : Arg > 3 ? 3 : Arg;                                                           \
    int Old = Width(*FData, S);                                                                        \
    if (Old != V) {                                                                                    \
      bool Mark = (S == sLeft || S == sTop) ? (Old >= 2 && V == 1) : (Old == 3 && V <= 2);             \
      Rec().SetBool(RepaintBit[S], Mark);                                                              \
      FOwner->RestoreFocus();                                                                          \
    }                                                                                                  \
    SetSide(                                                                                           \
        S, true, false, Arg != 1, [&](TCellRec& R) { SetWidth(R, S, V); },                            \
        [&](TCellRec& R) { SetWidth(R, Opposite(S), V); });                                           \
  }
VELT_WIDTH_SETTER(LeftFrameWidth, sLeft)
VELT_WIDTH_SETTER(TopFrameWidth, sTop)
VELT_WIDTH_SETTER(RightFrameWidth, sRight)
VELT_WIDTH_SETTER(BottomFrameWidth, sBottom)
#undef VELT_WIDTH_SETTER

#define VELT_COLOR_SETTER(Name, S)                                                                     \
  void TCellInfo::Set##Name(TColor V) {                                                                \
    CheckNil();                                                                                        \
    if (Color(*FData, S) != V) FOwner->RestoreFocus();                                                 \
    SetSide(                                                                                           \
        S, true, false, V != 0, [&](TCellRec& R) { Color(R, S) = V; },                                \
        [&](TCellRec& R) { Color(R, Opposite(S)) = V; });                                             \
  }
VELT_COLOR_SETTER(LeftFrameColor, sLeft)
VELT_COLOR_SETTER(TopFrameColor, sTop)
VELT_COLOR_SETTER(RightFrameColor, sRight)
VELT_COLOR_SETTER(BottomFrameColor, sBottom)
#undef VELT_COLOR_SETTER

#define VELT_STYLE_SETTER(Name, S)                                                                     \
  void TCellInfo::Set##Name(TPenStyle V) {                                                             \
    CheckNil();                                                                                        \
    if (Style(*FData, S) != V) FOwner->RestoreFocus();                                                 \
    SetSide(                                                                                           \
        S, true, false, V != plat::psSolid, [&](TCellRec& R) { SetStyle(R, S, V); },                  \
        [&](TCellRec& R) { SetStyle(R, Opposite(S), V); });                                           \
  }
VELT_STYLE_SETTER(LeftFrameStyle, sLeft)
VELT_STYLE_SETTER(TopFrameStyle, sTop)
VELT_STYLE_SETTER(RightFrameStyle, sRight)
VELT_STYLE_SETTER(BottomFrameStyle, sBottom)
#undef VELT_STYLE_SETTER

void TCellInfo::SetCtl3D(bool Value) {
  // An unchanged value returns at once, so setting true again does not restore lines or colours
  // that were altered in between.
  if (GetCtl3D() == Value) return;
  TCellRec& Own = Rec();
  Own.SetBool(TCellRec::bCtl3D, Value);
  Own.SetBrushStyle(plat::bsSolid);
  FOwner->RaiseUpdateCount();
  try {
    // White on the left and top with grey on the right and bottom gives the raised look. The
    // setters also write the facing side of each neighbour. With Value false the frames go off,
    // but the lines are still switched on and widths and colours still reset.
    SetLeftLine(true), SetLeftFrame(Value), SetLeftFrameWidth(1), SetLeftFrameColor(plat::clWhite);
    SetTopLine(true), SetTopFrame(Value), SetTopFrameWidth(1), SetTopFrameColor(plat::clWhite);
    SetRightLine(true), SetRightFrame(Value), SetRightFrameWidth(1), SetRightFrameColor(plat::clGray);
    SetBottomLine(true), SetBottomFrame(Value), SetBottomFrameWidth(1), SetBottomFrameColor(plat::clGray);
    // Switching the preset off sets white; the background from before the preset is not brought
    // back.
    SetBackColor(Value ? plat::clBtnFace : plat::clWhite);
  } catch (...) {
    FOwner->DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid.
  const TEventToken Alive = FOwner->EventToken();
  FOwner->DecUpdateCount();
  if (!Alive.GridAlive()) return;
  DrawSelf();
}

// ---- Repaint of what a reduced frame leaves ----

void TCellInfo::RepaintPosition(int Index) {
  // Callers pass -1 for a neighbour that does not exist.
  if (Index < 0) return;
  plat::TCanvas* C = FOwner->GetCanvas();
  if (TCellInfo* Cell = FOwner->PeekCell(Index)) {
    FOwner->UpdateCell(C, Cell, 0, 0, false, false);
  } else {
    int R = FOwner->GetRowByIndex(Index), Col = FOwner->GetColByIndex(Index);
    FOwner->UpdateEmptyCell(C, R, Col, FOwner->Selected(R, Col), 0, 0, false);
  }
}

// Works in two parts: first the outer edge of the grid, where a frame reached past the last cells,
// then the neighbours inside the grid. The repaint bits steer both parts and are cleared only in
// the second.
void TCellInfo::DrawOutCell() {
  if (!FData) return;
  TCustomVeltGrid& G = *FOwner;
  int LastRow = G.GetRows() - 1, LastCol = G.GetCols() - 1;
  // An existing cell gives its own rectangle; a position without a cell object falls back to the
  // grid's rectangle for it.
  auto RectOf = [&](int R, int C) {
    TCellInfo* Cell = G.PeekCell(R, C);
    return Cell ? Cell->GetRect() : G.GetCellRect(R, C);
  };
  const bool OnEdge[4] = {FCol == 0, GetRow() == 0, FCol == LastCol, GetRow() == LastRow};
  plat::TCanvas* Canvas = G.GetCanvas();
  for (int S = 0; S < 4; ++S) {
    if (!FData->Bool(RepaintBit[S]) || !OnEdge[S]) continue;
    // The old frame is painted over in the grid's colour, with the greatest width the frame
    // setters allow.
    Canvas->GetPen()->SetColor(G.GetColor());
    Canvas->GetPen()->SetWidth(3);
    // A and B are the first and last cells along the whole edge, not along this cell. For the
    // bottom they are (LastRow, 0) and (LastRow, LastCol), and the line runs 2 pixels outside
    // them.
    plat::TRect A = S == 0 || S == 2 ? RectOf(0, S == 0 ? 0 : LastCol) : RectOf(S == 1 ? 0 : LastRow, 0);
    plat::TRect B = S == 0 || S == 2 ? RectOf(LastRow, S == 0 ? 0 : LastCol) : RectOf(S == 1 ? 0 : LastRow, LastCol);
    switch (S) {
      case 0: G.LineTo(Canvas, {A.Left - 2, A.Top - 2}, {B.Left - 2, B.Bottom + 2}, 1); break;
      case 1: G.LineTo(Canvas, {A.Left - 2, A.Top - 2}, {B.Right + 2, B.Top - 2}, 2); break;
      case 2: G.LineTo(Canvas, {A.Right + 2, A.Top - 2}, {B.Right + 2, B.Bottom + 2}, 3); break;
      default: G.LineTo(Canvas, {A.Left - 2, B.Bottom + 2}, {B.Right + 2, B.Bottom + 2}, 4); break;
    }
    if (S == 0 || S == 2) {
      // The line just drawn passed all the cells of the edge, so the visible ones are painted
      // again to bring back their own frames.
      for (int R = G.ViewState().LeftTop().Row; R <= G.ViewState().RightBottom().Row; ++R) RepaintPosition(R * G.GetCols() + (S == 0 ? 0 : LastCol));
    } else {
      for (int C = G.ViewState().LeftTop().Col; C <= G.ViewState().RightBottom().Col; ++C) RepaintPosition((S == 1 ? 0 : LastRow) * G.GetCols() + C);
    }
  }
  bool Any = false;
  for (int S = 0; S < 4; ++S) Any = Any || FData->Bool(RepaintBit[S]);
  if (!Any) return;
  int Left = LeftCell(), Top = TopCell(), Right = RightCell(), Bottom = BottomCell();
  // The four diagonal neighbours, each reached by way of a side neighbour: above the left one,
  // right of the top one, below the right one, left of the bottom one. A thick frame also reaches
  // into these corners.
  RepaintPosition(Left < 0 ? -1 : TopCellByIndex(Left));
  RepaintPosition(Top < 0 ? -1 : RightCellByIndex(Top));
  RepaintPosition(Right < 0 ? -1 : BottomCellByIndex(Right));
  RepaintPosition(Bottom < 0 ? -1 : LeftCellByIndex(Bottom));
  static constexpr int DRow[4] = {0, -1, 0, 1}, DCol[4] = {-1, 0, 1, 0};
  for (int S = 0; S < 4; ++S) {
    if (!FData->Bool(RepaintBit[S])) continue;
    ForEachSidePosition(static_cast<TSide>(S), [&](int R, int C) {
      int NR = R + DRow[S], NC = C + DCol[S];
      // Positions are numbered row by row: with 5 columns, (2, 3) is 2 * 5 + 3 = 13.
      if (!G.ErrorRowCol(NR, NC)) RepaintPosition(NR * G.GetCols() + NC);
    });
    // Cleared once the side is repainted, so the next call does not do the work again.
    Rec().SetBool(RepaintBit[S], false);
  }
}

// ---- Merged spans ----

void TCellInfo::CalNeedDraw() {
  // Marks each position of the span except the first as covered: it is not drawn and records the
  // row and column of this cell as its owner. Reads the span from the record, so the new counts
  // must be stored before the call.
  const int Rows = SpanInGrid(GetRows(), GetRow(), FOwner->GetRows());
  const int Cols = SpanInGrid(GetCols(), FCol, FOwner->GetCols());
  if (Rows <= 1 && Cols <= 1) return;
  for (int R = GetRow(); R < GetRow() + Rows; ++R)
    for (int C = FCol; C < FCol + Cols; ++C) {
      if ((R == GetRow() && C == FCol) || FOwner->ErrorRowCol(R, C)) continue;
      // Creates the cell object where the position has none, because the owner's position is kept
      // in the covered cell's record.
      TCellRec& Rec = FOwner->Cells(R, C)->Rec();
      Rec.SetBool(TCellRec::bNeedDraw, false);
      Rec.FMergeRow = GetRow(), Rec.FMergeCol = FCol;
      // A covered position cannot own a span itself, so whatever span it had ends here.
      Rec.FRows = Rec.FCols = 1;
    }
}

// The reverse of CalNeedDraw: the positions of the current span are drawn again and lose their
// owner, shown by -1. Positions without a cell object hold no mark and are skipped.
void TCellInfo::RestoreNeedDraw() {
  const int Rows = SpanInGrid(GetRows(), GetRow(), FOwner->GetRows());
  const int Cols = SpanInGrid(GetCols(), FCol, FOwner->GetCols());
  if (Rows <= 1 && Cols <= 1) return;
  for (int R = GetRow(); R < GetRow() + Rows; ++R)
    for (int C = FCol; C < FCol + Cols; ++C) {
      TCellInfo* Cell = FOwner->PeekCell(R, C);
      if (!Cell) continue;
      TCellRec& Rec = Cell->Rec();
      Rec.SetBool(TCellRec::bNeedDraw, true);
      Rec.FMergeRow = Rec.FMergeCol = -1;
    }
}

// Sets the column span. The old covered positions are released, the count is clamped to the grid,
// and a growing span is widened to the area the grid returns for it. If that area begins at
// another cell, the merge passes to that cell; otherwise the span is stored and the covered
// positions are marked.
void TCellInfo::SetCols(int N) {
  if (N <= 0) return;
  CheckNil();
  // Must run while the record still holds the old span. When a span goes from 4 columns to 2, the
  // last two positions would otherwise stay marked as covered and not be drawn.
  RestoreNeedDraw();
  TCustomVeltGrid& G = *FOwner;
  // Compared by what is left of the grid: a count near the integer limit
  // is clamped, it never wraps around.
  if (N > G.GetCols() - FCol) N = G.GetCols() - FCol;
  if (N <= 0) return;
  // The row span is cut to the rows the grid still has, because the area asked for below is built
  // from it.
  if (GetRows() != SpanInGrid(GetRows(), GetRow(), G.GetRows()))
    Rec().FRows = static_cast<std::uint32_t>(SpanInGrid(GetRows(), GetRow(), G.GetRows()));
  if (N > 1) G.AddMergeCell(this);
  if (N > GetCols()) {
    // The returned area may be larger than the one asked for. If a cell at (3, 2) asks for 3
    // columns and gets rows 2 to 3 and columns 2 to 4, the area begins at (2, 2), and that cell is
    // given 2 rows and 3 columns.
    TCellArea A = G.InternalGetSelection(GetRow(), FCol, GetRow() + GetRows() - 1, FCol + N - 1);
    N = A.Col2 - A.Col1 + 1;
    if (A.Row1 != GetRow() || A.Col1 != FCol) {
      // This cell was entered in the merge list above but will not be the owner; without a span of
      // its own it leaves the list again.
      if (GetRows() == 1 && GetCols() == 1) G.DeleteMergeCell(this);
      TCellInfo* Owner = G.Cells(A.Row1, A.Col1);
      const TEventToken Token = G.EventToken();
      Owner->SetRows(A.Row2 - A.Row1 + 1);
      // Its recalculation may have freed the grid or the owner's row.
      if (!Token.GridAlive() || G.ErrorRowCol(A.Row1, A.Col1) || G.PeekCell(A.Row1, A.Col1) != Owner) return;
      Owner->SetCols(N);
      return;
    }
    // The area grew downwards from the same first cell. The row count goes straight into the
    // record, and CalNeedDraw below then marks both directions in one pass.
    if (A.Row2 - A.Row1 + 1 > GetRows()) Rec().FRows = static_cast<std::uint32_t>(A.Row2 - A.Row1 + 1);
  }
  // Stored before CalNeedDraw, which takes the span from the record.
  Rec().FCols = static_cast<std::uint32_t>(N);
  G.FMergeCells->Touch(this);
  G.RaiseUpdateCount();
  try {
    CalNeedDraw();
    G.RestoreFocus();
    G.UpdateTitlePanelSize();
  } catch (...) {
    G.DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid, or
  // delete this cell's row and the cell with it.
  const int Row = GetRow(), Col = FCol;
  // Noted before the count drops, since the handlers it may run can delete this cell; the slot is
  // then compared with the pointer alone.
  const bool Placed = !G.ErrorRowCol(Row, Col) && G.PeekCell(Row, Col) == this;
  const TEventToken Alive = G.EventToken();
  G.DecUpdateCount();
  if (!Alive.GridAlive()) return;
  if (Placed && (G.ErrorRowCol(Row, Col) || G.PeekCell(Row, Col) != this)) return;
  // Inside an outer update the count is still above zero and nothing is invalidated here.
  // Otherwise everything from this cell's column to the right edge is, over the full height.
  if (G.GetUpdateCount() == 0)
    G.InvalidateRect(plat::TRect(G.GetMinColsW(FCol - 1) + G.GetLeftMargin() + G.GetLeftOff(), 0, G.GetWidth(), G.GetHeight()));
  // A span set back to one row and one column is no longer a merge and leaves the list.
  if (GetRows() == 1 && GetCols() == 1) G.DeleteMergeCell(this);
  if (G.GetUpdateCount() == 0) G.UpdateCrossFlag();
}

// The counterpart of SetCols for rows, with the same order of steps. A count that reaches past the
// last row is clamped: in a grid of 10 rows, a cell in row 7 that asks for 5 gets 3.
void TCellInfo::SetRows(int N) {
  if (N <= 0) return;
  CheckNil();
  RestoreNeedDraw();
  TCustomVeltGrid& G = *FOwner;
  if (N > G.GetRows() - GetRow()) N = G.GetRows() - GetRow();
  if (N <= 0) return;
  // Here the column span is cut to the grid before it helps to form the area.
  if (GetCols() != SpanInGrid(GetCols(), FCol, G.GetCols()))
    Rec().FCols = static_cast<std::uint32_t>(SpanInGrid(GetCols(), FCol, G.GetCols()));
  if (N > 1) G.AddMergeCell(this);
  if (N > GetRows()) {
    TCellArea A = G.InternalGetSelection(GetRow(), FCol, GetRow() + N - 1, FCol + GetCols() - 1);
    N = A.Row2 - A.Row1 + 1;
    if (A.Row1 != GetRow() || A.Col1 != FCol) {
      if (GetRows() == 1 && GetCols() == 1) G.DeleteMergeCell(this);
      TCellInfo* Owner = G.Cells(A.Row1, A.Col1);
      const TEventToken Token = G.EventToken();
      // The other cell takes the rows first and then the columns; between the two calls it must be
      // shown to be still in place, as its recalculation can run handlers.
      Owner->SetRows(N);
      // Its recalculation may have freed the grid or the owner's row.
      if (!Token.GridAlive() || G.ErrorRowCol(A.Row1, A.Col1) || G.PeekCell(A.Row1, A.Col1) != Owner) return;
      Owner->SetCols(A.Col2 - A.Col1 + 1);
      return;
    }
    if (A.Col2 - A.Col1 + 1 > GetCols()) Rec().FCols = static_cast<std::uint32_t>(A.Col2 - A.Col1 + 1);
  }
  G.RaiseUpdateCount();
  try {
    G.RestoreFocus();
    // The new count has to be in the record before the merge list is touched and CalNeedDraw walks
    // the span.
    Rec().FRows = static_cast<std::uint32_t>(N);
    G.FMergeCells->Touch(this);
    CalNeedDraw();
    G.UpdateTitlePanelSize();
  } catch (...) {
    // Without this a throw would leave the count raised, and the grid would go on waiting for the
    // end of an update.
    G.DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid, or
  // delete this cell's row and the cell with it.
  const int Row = GetRow(), Col = FCol;
  const bool Placed = !G.ErrorRowCol(Row, Col) && G.PeekCell(Row, Col) == this;
  const TEventToken Alive = G.EventToken();
  G.DecUpdateCount();
  if (!Alive.GridAlive()) return;
  if (Placed && (G.ErrorRowCol(Row, Col) || G.PeekCell(Row, Col) != this)) return;
  // Rows below may have changed as well, so the area runs from the top of this cell's row to the
  // bottom of the grid, over its full width.
  if (G.GetUpdateCount() == 0)
    G.InvalidateRect(plat::TRect(0, G.GetMinRowsH(GetRow() - 1) + G.GetTopMargin() + G.GetTopOff(), G.GetWidth(), G.GetHeight()));
  if (GetRows() == 1 && GetCols() == 1) G.DeleteMergeCell(this);
  if (G.GetUpdateCount() == 0) G.UpdateCrossFlag();
}

}  // namespace velt
