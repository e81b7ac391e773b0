// Frames and grid lines as painted: which of nothing, a grid line or a frame
// each side of a position carries (override, cell object, default), how far
// each line end moves at its crossings (FrameCrossing.h), and the drawing of
// the four sides of a cell, a merged block or a position without an object.

#include <cstdlib>

#include "grid/FrameCrossing.h"
#include "grid/GridAxis.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/CellPaintGuard.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"

namespace velt {

namespace {

// The order is a contract: it indexes the flag tables below and the rows of Moved, and LineTo gets
// the side as S + 1. Changing it means changing all of these together.
enum TSideIx { sL, sT, sR, sB };
constexpr std::uint8_t LineFlag[4] = {CellDataFlag::LeftLine, CellDataFlag::TopLine, CellDataFlag::RightLine,
                                      CellDataFlag::BottomLine};
constexpr std::uint8_t FrameFlag[4] = {CellDataFlag::LeftFrame, CellDataFlag::TopFrame, CellDataFlag::RightFrame,
                                       CellDataFlag::BottomFrame};
constexpr std::uint8_t WidthFlag[4] = {CellDataFlag::LeftFrameWidth, CellDataFlag::TopFrameWidth,
                                       CellDataFlag::RightFrameWidth, CellDataFlag::BottomFrameWidth};
constexpr std::uint8_t ColorFlag[4] = {CellDataFlag::LeftFrameColor, CellDataFlag::TopFrameColor,
                                       CellDataFlag::RightFrameColor, CellDataFlag::BottomFrameColor};
constexpr std::uint8_t StyleFlag[4] = {CellDataFlag::LeftFrameStyle, CellDataFlag::TopFrameStyle,
                                       CellDataFlag::RightFrameStyle, CellDataFlag::BottomFrameStyle};

// True when the override exists, holds some flag and answers for this one. Callers test it before
// they read a value from D, so a null override falls through to the cell or the default.
bool Has(const TCellData* D, std::uint8_t Flag) { return D && (D->GetData() | D->GetData2()) && D->TestSet(Flag); }

// The Data readers take a value from an override and the Cell readers below take it from the cell
// object. In both, any S other than left, top and right reads the bottom side.
bool DataLine(const TCellData& D, int S) {
  switch (S) {
    case sL: return D.GetLeftLine();
    case sT: return D.GetTopLine();
    case sR: return D.GetRightLine();
    default: return D.GetBottomLine();
  }
}
bool DataFrame(const TCellData& D, int S) {
  switch (S) {
    case sL: return D.GetLeftFrame();
    case sT: return D.GetTopFrame();
    case sR: return D.GetRightFrame();
    default: return D.GetBottomFrame();
  }
}
int DataWidth(const TCellData& D, int S) {
  switch (S) {
    case sL: return D.GetLeftFrameWidth();
    case sT: return D.GetTopFrameWidth();
    case sR: return D.GetRightFrameWidth();
    default: return D.GetBottomFrameWidth();
  }
}
TColor DataColor(const TCellData& D, int S) {
  switch (S) {
    case sL: return D.GetLeftFrameColor();
    case sT: return D.GetTopFrameColor();
    case sR: return D.GetRightFrameColor();
    default: return D.GetBottomFrameColor();
  }
}
TPenStyle DataStyle(const TCellData& D, int S) {
  switch (S) {
    case sL: return D.GetLeftFrameStyle();
    case sT: return D.GetTopFrameStyle();
    case sR: return D.GetRightFrameStyle();
    default: return D.GetBottomFrameStyle();
  }
}
bool CellLineOf(const TCellInfo& C, int S) {
  switch (S) {
    case sL: return C.GetLeftLine();
    case sT: return C.GetTopLine();
    case sR: return C.GetRightLine();
    default: return C.GetBottomLine();
  }
}
bool CellFrameOf(const TCellInfo& C, int S) {
  switch (S) {
    case sL: return C.GetLeftFrame();
    case sT: return C.GetTopFrame();
    case sR: return C.GetRightFrame();
    default: return C.GetBottomFrame();
  }
}
int CellWidthOf(const TCellInfo& C, int S) {
  switch (S) {
    case sL: return C.GetLeftFrameWidth();
    case sT: return C.GetTopFrameWidth();
    case sR: return C.GetRightFrameWidth();
    default: return C.GetBottomFrameWidth();
  }
}
TColor CellColorOf(const TCellInfo& C, int S) {
  switch (S) {
    case sL: return C.GetLeftFrameColor();
    case sT: return C.GetTopFrameColor();
    case sR: return C.GetRightFrameColor();
    default: return C.GetBottomFrameColor();
  }
}
TPenStyle CellStyleOf(const TCellInfo& C, int S) {
  switch (S) {
    case sL: return C.GetLeftFrameStyle();
    case sT: return C.GetTopFrameStyle();
    case sR: return C.GetRightFrameStyle();
    default: return C.GetBottomFrameStyle();
  }
}

}  // namespace

// The override that answers for (Row, Col): the caller's, else the scratch
// object filled by the event, else none.
static TCellData* SideData(TCustomVeltGrid& G, int ARow, int ACol, TCellData* CellData) {
  // The caller's override wins and the event is then not raised. Otherwise the scratch object is
  // initialised and filled anew for this position, so an answer should be read before SideData is
  // called for another one.
  if (CellData) return CellData;
  if (!G.OnGetCellData) return nullptr;
  TCellData* D = G.GetCellDataGet();
  D->Init();
  RaiseInCellPaint(G, G.OnGetCellData, &G, ARow, ACol, D);
  return D;
}

// Whether side S of (Row, Col) lies on the edge of the position's merged
// block (always for a position without an object or outside any block).
static bool OnBlockEdge(TCustomVeltGrid& G, TCellInfo* Cell, int ARow, int ACol, int S) {
  if (!Cell) return true;
  TCellInfo* Block = Cell;
  // A covered position of a merged block has no extent of its own, so the test is made against the
  // block's owner. If the owner cannot be found, the position counts as standing alone and each
  // side is an edge.
  if (!Cell->GetNeedDraw()) {
    Block = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
    if (!Block) return true;
  }
  switch (S) {
    case sL: return ACol == Block->GetCol();
    case sT: return ARow == Block->GetRow();
    // The extent includes the owner: a block at column 2 that is 3 columns wide has its right edge
    // at column 2 + 3 - 1 = 4.
    case sR: return ACol == Block->GetCol() + Block->GetCols() - 1;
    default: return ARow == Block->GetRow() + Block->GetRows() - 1;
  }
}

namespace {
// Answers line, frame and width of one side in the same order: the override if it sets the flag,
// then the cell object, then a default. Without either source a position has a grid line, no frame
// and width 1.
struct TSideQuery {
  TCustomVeltGrid& G;
  bool Line(int R, int C, int S, TCellData* CD) {
    TCellInfo* Cell = G.PeekCell(R, C);
    // Sides inside a merged block end here, before any override is asked, so neither an override
    // nor an event handler can put a line through the block.
    if (!OnBlockEdge(G, Cell, R, C, S)) return false;
    TCellData* D = SideData(G, R, C, CD);
    if (Has(D, LineFlag[S])) return DataLine(*D, S);
    return Cell ? CellLineOf(*Cell, S) : true;
  }
  bool Frame(int R, int C, int S, TCellData* CD) {
    TCellData* D = SideData(G, R, C, CD);
    if (Has(D, FrameFlag[S])) return DataFrame(*D, S);
    TCellInfo* Cell = G.PeekCell(R, C);
    return Cell ? CellFrameOf(*Cell, S) : false;
  }
  int Width(int R, int C, int S, TCellData* CD) {
    TCellData* D = SideData(G, R, C, CD);
    if (Has(D, WidthFlag[S])) return DataWidth(*D, S);
    TCellInfo* Cell = G.PeekCell(R, C);
    return Cell ? CellWidthOf(*Cell, S) : 1;
  }
  // One arm of a crossing: side S of (R, C); beyond the grid's edge there is
  // no line.
  TCrossArm Arm(int R, int C, int S, TCellData* CD) {
    // The range test comes first, so that neither the cell lookup nor the event sees a position
    // outside the grid.
    if (G.ErrorRowCol(R, C)) return TCrossArm{false, false, 1, true};
    TCrossArm A;
    A.Line = Line(R, C, S, CD);
    if (A.Line) {
      // Frame is asked for an existing line and width for an existing frame; otherwise the arm
      // keeps the values it was created with. This also spares the events those questions would
      // raise.
      A.Frame = Frame(R, C, S, CD);
      if (A.Frame) A.Width = Width(R, C, S, CD);
    }
    return A;
  }
};
}  // namespace

bool TCustomVeltGrid::CellLeftLine(int R, int C, TCellData* D) { return TSideQuery{*this}.Line(R, C, sL, D); }
bool TCustomVeltGrid::CellTopLine(int R, int C, TCellData* D) { return TSideQuery{*this}.Line(R, C, sT, D); }
bool TCustomVeltGrid::CellRightLine(int R, int C, TCellData* D) { return TSideQuery{*this}.Line(R, C, sR, D); }
bool TCustomVeltGrid::CellBottomLine(int R, int C, TCellData* D) { return TSideQuery{*this}.Line(R, C, sB, D); }
bool TCustomVeltGrid::CellLeftFrame(int R, int C, TCellData* D) { return TSideQuery{*this}.Frame(R, C, sL, D); }
bool TCustomVeltGrid::CellTopFrame(int R, int C, TCellData* D) { return TSideQuery{*this}.Frame(R, C, sT, D); }
bool TCustomVeltGrid::CellRightFrame(int R, int C, TCellData* D) { return TSideQuery{*this}.Frame(R, C, sR, D); }
bool TCustomVeltGrid::CellBottomFrame(int R, int C, TCellData* D) { return TSideQuery{*this}.Frame(R, C, sB, D); }
int TCustomVeltGrid::CellLeftFrameWidth(int R, int C, TCellData* D) { return TSideQuery{*this}.Width(R, C, sL, D); }
int TCustomVeltGrid::CellTopFrameWidth(int R, int C, TCellData* D) { return TSideQuery{*this}.Width(R, C, sT, D); }
int TCustomVeltGrid::CellRightFrameWidth(int R, int C, TCellData* D) { return TSideQuery{*this}.Width(R, C, sR, D); }
int TCustomVeltGrid::CellBottomFrameWidth(int R, int C, TCellData* D) {
  return TSideQuery{*this}.Width(R, C, sB, D);
}

// ---- End offsets: the four arms of one crossing, then the rule for the
// arm that is the side's own.

namespace {
enum TCorner { cTopLeft, cTopRight, cBottomLeft, cBottomRight };
// Fills the arms by direction from the crossing point: 1 goes left, 2 up, 3 right and 4 down; slot
// 0 is not filled. At the top left corner, for example, the cell's own top line leaves to the
// right (3) and its left line goes down (4). D goes to the cell's own two sides alone; the
// neighbours get null, so that the event answers for them at their own positions.
void GatherArms(TSideQuery& Q, TCorner K, int R, int C, TCellData* D, TCrossArm A[5]) {
  switch (K) {
    case cTopLeft:
      A[1] = Q.Arm(R, C - 1, sT, nullptr);
      A[2] = Q.Arm(R - 1, C, sL, nullptr);
      A[3] = Q.Arm(R, C, sT, D);
      A[4] = Q.Arm(R, C, sL, D);
      break;
    case cTopRight:
      A[1] = Q.Arm(R, C, sT, D);
      A[2] = Q.Arm(R - 1, C, sR, nullptr);
      A[3] = Q.Arm(R, C + 1, sT, nullptr);
      A[4] = Q.Arm(R, C, sR, D);
      break;
    case cBottomLeft:
      A[1] = Q.Arm(R, C - 1, sB, nullptr);
      A[2] = Q.Arm(R, C, sL, D);
      A[3] = Q.Arm(R, C, sB, D);
      A[4] = Q.Arm(R + 1, C, sL, nullptr);
      break;
    case cBottomRight:
      A[1] = Q.Arm(R, C, sB, D);
      A[2] = Q.Arm(R, C, sR, D);
      A[3] = Q.Arm(R, C + 1, sB, nullptr);
      A[4] = Q.Arm(R + 1, C, sR, nullptr);
      break;
  }
}
// Named is the slot of the side whose end is wanted, seen from corner K. It has to match the
// layout of GatherArms, or the offset of another line is returned.
int EndOffset(TCustomVeltGrid& G, TCorner K, int Named, int R, int C, TCellData* D) {
  TSideQuery Q{G};
  TCrossArm A[5];
  GatherArms(Q, K, R, C, D, A);
  return CrossOffset(Named, A);
}
}  // namespace

// A side uses a different slot at each of its ends. The top line leaves the top left corner to the
// right, slot 3, and reaches the top right corner from the left, slot 1.
int TCustomVeltGrid::TopLine_LeftOff(int R, int C, TCellData* D) { return EndOffset(*this, cTopLeft, 3, R, C, D); }
int TCustomVeltGrid::LeftLine_TopOff(int R, int C, TCellData* D) { return EndOffset(*this, cTopLeft, 4, R, C, D); }
int TCustomVeltGrid::TopLine_RightOff(int R, int C, TCellData* D) { return EndOffset(*this, cTopRight, 1, R, C, D); }
int TCustomVeltGrid::RightLine_TopOff(int R, int C, TCellData* D) { return EndOffset(*this, cTopRight, 4, R, C, D); }
int TCustomVeltGrid::BottomLine_LeftOff(int R, int C, TCellData* D) {
  return EndOffset(*this, cBottomLeft, 3, R, C, D);
}
int TCustomVeltGrid::LeftLine_BottomOff(int R, int C, TCellData* D) {
  return EndOffset(*this, cBottomLeft, 2, R, C, D);
}
int TCustomVeltGrid::BottomLine_RightOff(int R, int C, TCellData* D) {
  return EndOffset(*this, cBottomRight, 1, R, C, D);
}
int TCustomVeltGrid::RightLine_BottomOff(int R, int C, TCellData* D) {
  return EndOffset(*this, cBottomRight, 2, R, C, D);
}

// ---- Drawing the sides ----

namespace {

// The pen of one side: saved at entry, set per side, restored after.
struct TPenState {
  // Mode is kept along with colour, width and style. The reset after each side sets the latter
  // three; Restore sets all four.
  TColor Color;
  int Width;
  TPenStyle Style;
  plat::TPenMode Mode;
  explicit TPenState(plat::TPen* P) : Color(P->GetColor()), Width(P->GetWidth()), Style(P->GetStyle()), Mode(P->GetMode()) {}
  void Restore(plat::TPen* P) const {
    P->SetColor(Color);
    P->SetWidth(Width);
    P->SetStyle(Style);
    P->SetMode(Mode);
  }
};

// The two end points of side S of R (inclusive pixels), with end offsets.
void SidePoints(int S, const plat::TRect& R, int Off1, int Off2, plat::TPoint& P1, plat::TPoint& P2) {
  // Offsets are signed and are added along the side. For the rectangle 10, 20, 50, 40 the top side
  // with offsets 1 and -1 runs from (11, 20) to (49, 20).
  switch (S) {
    case sL: P1 = {R.Left, R.Top + Off1}; P2 = {R.Left, R.Bottom + Off2}; break;
    case sT: P1 = {R.Left + Off1, R.Top}; P2 = {R.Right + Off2, R.Top}; break;
    case sR: P1 = {R.Right, R.Top + Off1}; P2 = {R.Right, R.Bottom + Off2}; break;
    default: P1 = {R.Left + Off1, R.Bottom}; P2 = {R.Right + Off2, R.Bottom}; break;
  }
}

// O1 belongs to the top or left end and O2 to the bottom or right end, the order SidePoints and
// Moved expect. Each offset looks at four arms, so a call may raise the cell data event for
// neighbours.
void EndOffsets(TCustomVeltGrid& G, int S, int R, int C, TCellData* D, int& O1, int& O2) {
  switch (S) {
    case sL: O1 = G.LeftLine_TopOff(R, C, D); O2 = G.LeftLine_BottomOff(R, C, D); break;
    case sT: O1 = G.TopLine_LeftOff(R, C, D); O2 = G.TopLine_RightOff(R, C, D); break;
    case sR: O1 = G.RightLine_TopOff(R, C, D); O2 = G.RightLine_BottomOff(R, C, D); break;
    default: O1 = G.BottomLine_LeftOff(R, C, D); O2 = G.BottomLine_RightOff(R, C, D); break;
  }
}

// Copies the colour of each outer corner pixel whose two lines both moved
// by 2 or more one step diagonally inward.
void FixCorners(plat::TCanvas* Canvas, const plat::TRect& B, const int Moved[4][2]) {
  // Moved[side][end]: the absolute end offsets; sides L, T, R, B.
  auto Copy = [Canvas](int X, int Y, int DX, int DY) { Canvas->SetPixel(X + DX, Y + DY, Canvas->GetPixel(X, Y)); };
  // Both lines that meet at the corner must have moved by 2 or more. With the corner at (10, 20),
  // the pixel there is read and written to (11, 21). The second index of Moved is the end: 0 for
  // top or left, 1 for bottom or right.
  if (Moved[sL][0] >= 2 && Moved[sT][0] >= 2) Copy(B.Left, B.Top, 1, 1);
  if (Moved[sR][0] >= 2 && Moved[sT][1] >= 2) Copy(B.Right, B.Top, -1, 1);
  if (Moved[sR][1] >= 2 && Moved[sB][1] >= 2) Copy(B.Right, B.Bottom, -1, -1);
  if (Moved[sL][1] >= 2 && Moved[sB][0] >= 2) Copy(B.Left, B.Bottom, 1, -1);
}

}  // namespace

// The colour a painted-out left or top side takes from the neighbour across
// it (its merge owner when covered); at the grid's edge the own colour.
static TColor NeighbourColor(TCustomVeltGrid& G, int R, int C, TCellInfo* Own) {
  if (G.ErrorRowCol(R, C)) return G.GetCellDrawColor(Own);
  TCellInfo* N = G.PeekCell(R, C);
  if (N) {
    // A covered neighbour shows its owner's colour on screen, so the owner is asked; if it cannot
    // be found the neighbour itself answers.
    if (!N->GetNeedDraw())
      if (TCellInfo* O = G.PeekCell(N->GetMergeRow(), N->GetMergeCol())) N = O;
    return G.GetCellDrawColor(N);
  }
  // Without a cell object the position's background colour is the start, and OnDrawCellColor is
  // raised for it in rows of type 0 alone.
  TColor Color = G.GetCellBackColor(R, C);
  if (G.OnDrawCellColor && G.RowAxis().RowType(R) == 0)
    RaiseInCellPaint(G, G.OnDrawCellColor, &G, R, C, Color);
  return Color;
}

// Draws the four sides of the cell or merged block whose owner has slot
// CellIndex, and of a position without a cell object.
void TCustomVeltGrid::Rectangle(plat::TCanvas* Canvas, const plat::TRect& Bounds, int CellIndex, int XOff, int YOff,
                                bool, bool PlainColors, bool ASelected, bool Focused, TColor BackColor) {
  if (Bounds.Left >= Bounds.Right || Bounds.Top >= Bounds.Bottom) return;
  // The slot must lie in the cell list, but it may hold no object: Owner is then null and the
  // block counts as one row by one column.
  if (CellIndex < 0 || CellIndex >= FCellList->GetCount()) return;
  TCellInfo* Owner = PeekCell(CellIndex);
  int R0 = GetRowByIndex(CellIndex), C0 = GetColByIndex(CellIndex);
  int Rows = Owner ? Owner->GetRows() : 1, Cols = Owner ? Owner->GetCols() : 1;
  // The block's extent is cut at the grid's last row and column, so the loops below stay on valid
  // positions.
  int R1 = std::min(R0 + Rows - 1, FRows - 1), C1 = std::min(C0 + Cols - 1, FCols - 1);
  plat::TPen* Pen = Canvas->GetPen();
  const TPenState Entry(Pen);
  const bool OwnCanvas = Canvas == GetCanvas();
  TSideQuery Q{*this};
  // This override goes with every position of the block when its own sides are asked. While it is
  // not null, SideData returns it at once and raises no event for them.
  TCellData* D = FCellData.get();
  int Moved[4][2] = {};
  // Cell rectangles are moved into the canvas's coordinates. The margins are taken off as well on
  // a foreign canvas: with XOff 5 and a left margin of 3, 8 is subtracted from each X.
  const int DX = XOff + (OwnCanvas ? 0 : FGeometry->LeftMargin), DY = YOff + (OwnCanvas ? 0 : FGeometry->TopMargin);
  // Only the block's outer positions carry sides, and only those shown
  // inside Bounds: a position scrolled out under the frozen rows or
  // columns draws nothing there. Runs of hidden rows are stepped over; the
  // last row is always visited for the bottom side.
  for (int R = R0; R <= R1; R = R == R1 ? R1 + 1 : std::min(FGeometry->NextShownRow(R, R1), R1))
    for (int C = C0; C <= C1; ++C) {
      if (C != C0 && C != C1 && R != R0 && R != R1) {
        // The loop's own increment then lands on the last column. In an inner row of a block over
        // columns 2 to 9, C goes from 3 to 8 and the next pass is at 9.
        C = C1 - 1;  // the inner positions have no sides of the block
        continue;
      }
      const plat::TRect Cr = GetCellRect(R, C);
      const plat::TRect Raw(Cr.Left - DX, Cr.Top - DY, Cr.Right - DX, Cr.Bottom - DY);
      if (Raw.Right < Bounds.Left || Raw.Left > Bounds.Right || Raw.Bottom < Bounds.Top || Raw.Top > Bounds.Bottom)
        continue;
      // A side is drawn only where its true place lies inside Bounds. Without this test a position
      // cut by Bounds would get a line along the cut, where the block has no edge.
      const bool Where[4] = {Raw.Left >= Bounds.Left, Raw.Top >= Bounds.Top, Raw.Right <= Bounds.Right,
                             Raw.Bottom <= Bounds.Bottom};
      const bool Edge[4] = {C == C0 && Where[sL], R == R0 && Where[sT], C == C1 && Where[sR], R == R1 && Where[sB]};
      if (!Edge[sL] && !Edge[sT] && !Edge[sR] && !Edge[sB]) continue;
      Entry.Restore(Pen);
      // The override describes the owner's position, so it takes part in the end offsets there
      // alone. At the other positions null lets the event answer for the position itself.
      TCellData* EndData = R == R0 && C == C0 ? D : nullptr;
      // The clipped rectangle gives the end points. The sides that are drawn keep their place,
      // since Edge has already dropped those outside Bounds; their ends may be shortened.
      const plat::TRect PR(std::max(Raw.Left, Bounds.Left), std::max(Raw.Top, Bounds.Top),
                           std::min(Raw.Right, Bounds.Right), std::min(Raw.Bottom, Bounds.Bottom));
      TCellInfo* Cell = PeekCell(R, C);
      for (int S = sL; S <= sB; ++S) {
        if (!Edge[S]) continue;
        bool Line = Q.Line(R, C, S, D);
        // A frame needs its line: when the line is switched off, the frame is not asked for and
        // the side is painted out. A line without a frame matches neither branch below and keeps
        // the pen as it was at entry.
        bool Frame = Line && Q.Frame(R, C, S, D);
        if (Frame) {
          if (!PlainColors) {
            // Colour and style are each looked up separately: an override that sets only the
            // colour leaves the style to the cell. Without an override or a cell the colour is 0
            // and the style solid.
            TColor FC = Has(D, ColorFlag[S]) ? DataColor(*D, S) : (Cell ? CellColorOf(*Cell, S) : 0);
            Pen->SetColor(ASelected ? GetTransColor(FC) : FC);
          }
          TPenStyle St = Has(D, StyleFlag[S]) ? DataStyle(*D, S) : (Cell ? CellStyleOf(*Cell, S) : plat::psSolid);
          Pen->SetWidth(Q.Width(R, C, S, D));
          // This style is drawn as a solid line in the painter's line colour, which replaces the
          // frame colour chosen above. The width stays that of the frame.
          if (St == plat::psClear) {
            St = plat::psSolid;
            Pen->SetColor(FPainter->LineColor);
          }
          Pen->SetStyle(St);
        } else if (!Line) {
          // A missing line is still drawn, one pixel wide and in a background colour, so that
          // whatever stood on those pixels is covered. Left and top take the colour across the
          // side, right and bottom that of the brush; a selected or focused cell uses BackColor on
          // all four.
          Pen->SetWidth(1);
          Pen->SetStyle(plat::psSolid);
          if (ASelected || Focused)
            Pen->SetColor(BackColor);
          else if (S == sR || S == sB)
            Pen->SetColor(Canvas->GetBrush()->GetColor());
          else
            Pen->SetColor(S == sL ? NeighbourColor(*this, R, C - 1, Owner ? Owner : Cell)
                                  : NeighbourColor(*this, R - 1, C, Owner ? Owner : Cell));
        }
        // Comes after the colours above so that it overrides them, the painter's line colour
        // included. Painted-out sides keep their background colour.
        if (Line && PlainColors) Pen->SetColor(plat::clBlack);
        int O1 = 0, O2 = 0;
        EndOffsets(*this, S, R, C, EndData, O1, O2);
        plat::TPoint P1, P2;
        SidePoints(S, PR, O1, O2, P1, P2);
        LineTo(Canvas, P1, P2, S + 1);
        // A side of a block is drawn in pieces, one for each position along it, so the largest
        // move of each end is kept for the corner step.
        Moved[S][0] = std::max(Moved[S][0], std::abs(O1));
        Moved[S][1] = std::max(Moved[S][1], std::abs(O2));
        // The next side may be a plain grid line, which sets no pen values itself and relies on
        // finding those of entry.
        Pen->SetColor(Entry.Color);
        Pen->SetWidth(Entry.Width);
        Pen->SetStyle(Entry.Style);
      }
    }
  // Runs after all sides are drawn, because it reads corner pixels back from the canvas.
  FixCorners(Canvas, Bounds, Moved);
  Entry.Restore(Pen);
}

// Draws one position from FCellData and the defaults, without looking for a cell object there. Its
// own lines, frames and colours raise no event; the end offsets and the neighbours' colours still
// may. The steps match those of Rectangle, but Bounds is used whole, without moving or clipping.
void TCustomVeltGrid::RectangleEmptyCell(plat::TCanvas* Canvas, const plat::TRect& Bounds, int ARow, int ACol,
                                         bool DrawBottomLine, bool DrawTopLine, int, int, bool, bool PlainColors,
                                         bool ASelected, bool, TColor) {
  if (Bounds.Left >= Bounds.Right || Bounds.Top >= Bounds.Bottom || ErrorRowCol(ARow, ACol)) return;
  plat::TPen* Pen = Canvas->GetPen();
  const TPenState Entry(Pen);
  TCellData* D = FCellData.get();
  const bool Any = (D->GetData() | D->GetData2()) != 0;
  const TColor BrushColour = Canvas->GetBrush()->GetColor();
  int Moved[4][2] = {};
  for (int S = sL; S <= sB; ++S) {
    // A line is present unless the override sets the flag and answers no; a frame is absent unless
    // the override sets the flag and answers yes.
    bool Line = !(Any && D->TestSet(LineFlag[S])) || DataLine(*D, S);
    bool Frame = Line && Any && D->TestSet(FrameFlag[S]) && DataFrame(*D, S);
    if (Frame) {
      if (!PlainColors) {
        TColor FC = D->TestSet(ColorFlag[S]) ? DataColor(*D, S) : 0;
        Pen->SetColor(ASelected ? GetTransColor(FC) : FC);
      }
      TPenStyle St = D->TestSet(StyleFlag[S]) ? DataStyle(*D, S) : plat::psSolid;
      Pen->SetWidth(D->TestSet(WidthFlag[S]) ? DataWidth(*D, S) : 1);
      if (St == plat::psClear) {
        St = plat::psSolid;
        Pen->SetColor(FPainter->LineColor);
      }
      Pen->SetStyle(St);
    } else if (!Line) {
      Pen->SetWidth(1);
      Pen->SetStyle(plat::psSolid);
      TColor C = BrushColour;
      if (!ASelected) {
        if (S == sL && D->TestSet(CellDataFlag::BackColor)) C = D->GetBackColor();
        // The edge is tested here because NeighbourColor would otherwise fall back to the own
        // cell's colour, and there is no own cell to pass. Beyond the grid the brush colour is
        // used.
        if (S == sR) C = ErrorRowCol(ARow, ACol + 1) ? BrushColour : NeighbourColor(*this, ARow, ACol + 1, nullptr);
        if (S == sB) C = ErrorRowCol(ARow + 1, ACol) ? BrushColour : NeighbourColor(*this, ARow + 1, ACol, nullptr);
      }
      Pen->SetColor(C);
    }
    if (Line && PlainColors) Pen->SetColor(plat::clBlack);
    // Must follow the black of PlainColors: a top or bottom line the caller does not want is drawn
    // in the brush colour, even when colours are plain.
    if (Line && ((S == sT && !DrawTopLine) || (S == sB && !DrawBottomLine))) Pen->SetColor(BrushColour);
    int O1 = 0, O2 = 0;
    EndOffsets(*this, S, ARow, ACol, D, O1, O2);
    plat::TPoint P1, P2;
    SidePoints(S, Bounds, O1, O2, P1, P2);
    LineTo(Canvas, P1, P2, S + 1);
    // Each side is drawn once here, so the offsets are stored directly instead of keeping a
    // maximum.
    Moved[S][0] = std::abs(O1);
    Moved[S][1] = std::abs(O2);
    Pen->SetColor(Entry.Color);
    Pen->SetWidth(Entry.Width);
    Pen->SetStyle(Entry.Style);
  }
  FixCorners(Canvas, Bounds, Moved);
  Entry.Restore(Pen);
}

// ---- Printing, raised neighbours, re-applying frames ----

bool TCustomVeltGrid::GetCellTopLine(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  TVeltColumn* Column = Columns(ACol);
  const TRowInfo Info = FRowAxis->Fields(ARow);
  // Inside the grouped range the row's type decides first, and a false here returns before the
  // cell or the event is asked. GroupedCol counts from 1: with G = 3, a row of type 1 may have top
  // lines from column 2 on and one of type 2 from column 3 on. Rows of type 0 have none.
  if (Column->GetColGrouped() && ARow >= RowOrder().GroupHeaderRow() && ARow <= RowOrder().GroupFooterRow()) {
    int G = Info.GroupedCol;
    if (Info.RowType == 0) return false;
    if (Info.RowType == 1 && ACol < G - 1) return false;
    if (Info.RowType == 2 && ACol <= G - 1) return false;
  }
  bool Result = true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) Result = Cell->GetTopLine();
  if (OnGetCellData) {
    // The scratch object is initialised before the event, and its answer replaces the cell's only
    // if the handler set this flag.
    FTempCellData->Init();
    RaiseInCellPaint(*this, OnGetCellData, this, ARow, ACol, FTempCellData.get());
    if (FTempCellData->TestSet(CellDataFlag::TopLine)) Result = FTempCellData->GetTopLine();
  }
  return Result;
}

bool TCustomVeltGrid::GetCellBottomLine(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  TVeltColumn* Column = Columns(ACol);
  const TRowInfo Info = FRowAxis->Fields(ARow);
  // As for the top line, with two differences. When Reserved is above 0, columns from Reserved - 1
  // on skip the group rule: with Reserved = 3, columns 2 and up. In a row of type 1, column G - 1
  // has no bottom line while bit 0 of State is set; with G = 3 that is column 2.
  if (Column->GetColGrouped() && ARow >= RowOrder().GroupHeaderRow() && ARow <= RowOrder().GroupFooterRow() &&
      !(Info.Reserved > 0 && ACol >= Info.Reserved - 1)) {
    int G = Info.GroupedCol;
    bool Expanded = (Info.State & 1) != 0;
    if (Info.RowType == 0) return false;
    if (Info.RowType == 1 && (ACol < G - 1 || (ACol == G - 1 && Expanded))) return false;
    if (Info.RowType == 2 && ACol < G - 1) return false;
  }
  bool Result = true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) Result = Cell->GetBottomLine();
  if (OnGetCellData) {
    FTempCellData->Init();
    RaiseInCellPaint(*this, OnGetCellData, this, ARow, ACol, FTempCellData.get());
    if (FTempCellData->TestSet(CellDataFlag::BottomLine)) Result = FTempCellData->GetBottomLine();
  }
  return Result;
}

// Whether the position (R, C) is drawn raised: its owner's Ctl3D, the
// override's for the owner's position winning.
static bool Raised(TCustomVeltGrid& G, int R, int C) {
  TCellInfo* Cell = G.PeekCell(R, C);
  bool Result = false;
  if (Cell) {
    if (!Cell->GetNeedDraw())
      if (TCellInfo* O = G.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol())) Cell = O;
    // The position moves to the owner together with the cell, so the event below is asked about
    // the owner and all positions of a block get the same answer.
    R = Cell->GetRow();
    C = Cell->GetCol();
    Result = Cell->GetCtl3D();
  }
  if (G.OnGetCellData) {
    TCellData* D = G.GetTempCellData();
    D->Init();
    RaiseInCellPaint(G, G.OnGetCellData, &G, R, C, D);
    if (D->TestSet(CellDataFlag::Ctl3D)) Result = D->GetCtl3D();
  }
  return Result;
}

bool TCustomVeltGrid::PrecedingCol3D(int ARow, int ACol) {
  // Column 0 has no cell before it; the left panel takes that place and counts as raised while it
  // has a width.
  if (ACol == 0) return FLeftPanel && FLeftPanel->GetWidth() > 0;
  if (ErrorRowCol(ARow, ACol - 1)) return false;
  return Raised(*this, ARow, ACol - 1);
}

bool TCustomVeltGrid::PrecedingRow3D(int ARow, int ACol) {
  // Above row 0 stands the top panel, which counts as raised while it has a height.
  if (ARow == 0) return FTopPanel && FTopPanel->GetHeight() > 0;
  if (ErrorRowCol(ARow - 1, ACol)) return false;
  return Raised(*this, ARow - 1, ACol);
}

// Re-applies the cell's missing lines and present frames through their
// setters, so the neighbours agree with it.
void TCustomVeltGrid::ResetCellFrame(TCellInfo* Cell) {
  if (!Cell) return;
  // The count is raised around the setters and must come back down on each way out, which is why
  // the handler lowers it before it rethrows.
  ++FUpdateCount;
  try {
    // Each setter is called with the opposite value first, so that it sees a real change; the
    // second call puts the cell back as it was. Sides already in their usual state, a line present
    // or a frame absent, are left alone.
    if (!Cell->GetTopLine()) { Cell->SetTopLine(true); Cell->SetTopLine(false); }
    if (!Cell->GetLeftLine()) { Cell->SetLeftLine(true); Cell->SetLeftLine(false); }
    if (!Cell->GetBottomLine()) { Cell->SetBottomLine(true); Cell->SetBottomLine(false); }
    if (!Cell->GetRightLine()) { Cell->SetRightLine(true); Cell->SetRightLine(false); }
    if (Cell->GetTopFrame()) { Cell->SetTopFrame(false); Cell->SetTopFrame(true); }
    if (Cell->GetLeftFrame()) { Cell->SetLeftFrame(false); Cell->SetLeftFrame(true); }
    if (Cell->GetRightFrame()) { Cell->SetRightFrame(false); Cell->SetRightFrame(true); }
  } catch (...) {
    --FUpdateCount;
    throw;
  }
  --FUpdateCount;
  // This last pair runs once the update count is back at its entry value, unlike the setters
  // above. It stands outside the try block because there is no count left to undo.
  if (Cell->GetBottomFrame()) { Cell->SetBottomFrame(false); Cell->SetBottomFrame(true); }
}

}  // namespace velt
