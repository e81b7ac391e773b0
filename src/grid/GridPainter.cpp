// The grid's paint steps that are not its own members (GridPainter.h).

#include "grid/GridPainter.h"

#include <algorithm>
#include <vector>

#include "foundation/GridDrawing.h"
#include "foundation/GridRoutines.h"
#include "grid/GridEvents.h"
#include "grid/InnerPanel.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "platform/graphics/Metafile.h"
#include "platform/windows/Forms.h"
#include "platform/windows/ResourceCursors.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TRect;

// ---- What the painters draw with ----

TGridPainter::TGridPainter(TCustomVeltGrid& Grid) : FGrid(Grid) {
  FDrawBmp = std::make_unique<plat::TBitmap>();
  FDownArrowBmp = std::make_unique<plat::TBitmap>();
  FDownArrowBmp->LoadFromResourceName(plat::HInstance, u"DownArrow");
  FBackFocusBmp = std::make_unique<plat::TBitmap>();
  FBackBmp = std::make_unique<plat::TBitmap>();
  FTitleBack = std::make_unique<plat::TBitmap>();
  FSortDownBmp = std::make_unique<plat::TBitmap>();
  FSortDownBmp->LoadFromResourceName(plat::HInstance, u"SortDown");
  FSortUpBmp = std::make_unique<plat::TBitmap>();
  FSortUpBmp->LoadFromResourceName(plat::HInstance, u"SortUp");
  FCursorHandle = plat::LoadCursor(plat::HInstance, u"CROSS");
  // When the resource fails to load, the handle stays null and the screen's cross cursor entry is
  // left as it was.
  if (FCursorHandle) plat::Screen->SetCursors(plat::crCross, FCursorHandle);
  FSavePen = std::make_unique<plat::TPen>();
  FSaveBrush = std::make_unique<plat::TBrush>();
}

// Every pointer and the cursor handle end up null, so a second call does nothing, and the bitmap
// accessors return null from here on.
void TGridPainter::FreeResources() {
  FDrawBmp.reset();
  FDownArrowBmp.reset();
  FTitleBack.reset();
  FBackBmp.reset();
  FBackFocusBmp.reset();
  FSortDownBmp.reset();
  FSortUpBmp.reset();
  if (FCursorHandle) plat::DestroyCursor(FCursorHandle);
  FCursorHandle = nullptr;
  FSavePen.reset();
  FSaveBrush.reset();
}

void TGridPainter::SetTint(TColor Rgb) {
  // The lowest byte is red: 0x00D77800 gives red 0x00, green 0x78 and blue 0xD7. The top byte is
  // dropped.
  FRValue = static_cast<std::uint8_t>(Rgb & 0xFF);
  FGValue = static_cast<std::uint8_t>((Rgb >> 8) & 0xFF);
  FBValue = static_cast<std::uint8_t>((Rgb >> 16) & 0xFF);
}

// ---- Bands ----

bool TGridPainter::DrawBand(plat::TCanvas* Canvas, const TRect& ClipBox, bool OwnCanvas, int R1, int R2, int C1, int C2,
                            int XOff, int YOff, bool PlainColors, bool AutoHeight, bool LeftPanel, int TopPanelRow) {
  R1 = std::max(R1, 0);
  C1 = std::max(C1, 0);
  // An empty grid makes R2 or C2 -1, so the loops paint no cell and the result is false.
  R2 = std::min(R2, FGrid.FRows - 1);
  C2 = std::min(C2, FGrid.FCols - 1);
  // Each merged block once per band, at the first of its positions the walk
  // meets; the rows without height (hidden runs) are stepped over.
  std::vector<TCellInfo*> Blocks;
  // Taken before the first handler can run. Once it reports the grid gone, the code must return
  // without touching FGrid.
  const TEventToken Token = FGrid.EventToken();  // the row's measurement raises handlers
  // R1 itself is visited as given; only the steps after it skip hidden rows.
  for (int R = R1; R <= R2; R = FGrid.FGeometry->NextShownRow(R, R2)) {
    // Measured before the row's heading and cells are drawn, because a new height changes where
    // they lie.
    if (AutoHeight) {
      FGrid.CalAutoHeight_Row(R);
      if (!Token.GridAlive()) return true;
    }
    if (LeftPanel && FGrid.FLeftPanel && !FGrid.FLeftPanel->DrawLeftCell(R))
      return true;  // OnDrawTitle deleted the grid
    for (int C = C1; C <= C2; ++C) {
      // This comes before the merged-block test, so a column whose cell is covered by a block
      // still gets its heading.
      if (R == TopPanelRow && FGrid.FTopPanel && !FGrid.FTopPanel->DrawTopCell(C)) return true;
      TCellInfo* Cell = FGrid.PeekCell(R, C);
      if (Cell && (!Cell->GetNeedDraw() || Cell->GetRows() > 1 || Cell->GetCols() > 1)) {
        // A band may start inside a block. If a 2 by 2 block begins at row 2, column 3 and the
        // band at row 3, cell (3,3) stands for the block and (3,4) is skipped because it has the
        // same owner.
        TCellInfo* Owner = Cell->GetNeedDraw() ? Cell : FGrid.PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
        if (std::find(Blocks.begin(), Blocks.end(), Owner) != Blocks.end()) continue;
        Blocks.push_back(Owner);
      }
      // The clip test applies only with OwnCanvas; otherwise ClipBox is ignored and each cell is
      // drawn.
      if (OwnCanvas && !Meets(Cell ? Cell->GetRect() : FGrid.GetCellRect(R, C), ClipBox)) continue;
      Canvas->GetBrush()->SetStyle(plat::bsSolid);
      bool Stop = Cell ? FGrid.DrawCell(Canvas, Cell, XOff, YOff, PlainColors, false)
                       : FGrid.DrawEmptyCell(Canvas, R, C, XOff, YOff, FGrid.Selected(R, C), PlainColors);
      if (Stop) return true;
    }
  }
  return false;
}

// ---- Frozen bands ----

bool TGridPainter::ScrollingAreaOf(int ARow, int ACol, TRect& Rect) {
  bool FixRows = FGrid.CheckFixRowCount(), FixCols = FGrid.CheckFixColCount();
  if (!FixRows && !FixCols) return false;
  // A covered cell is judged by its merge owner, so a block that begins in the frozen rows counts
  // as frozen there even when asked about through a lower row.
  FGrid.GetRealRowCol(ARow, ACol);
  int Left = 0, Top = 0;
  // With two frozen rows, a cell in row 5 gets the bottom of row 1 as its top limit, while a cell
  // in row 1 keeps 0.
  if (FixRows && ARow >= FGrid.FView.FixRowCount()) Top = FGrid.GetCellRect(FGrid.FView.FixRowCount() - 1, 0).Bottom;
  if (FixCols && ACol >= FGrid.FView.FixColCount()) Left = FGrid.GetCellRect(0, FGrid.FView.FixColCount() - 1).Right;
  if (Left == 0 && Top == 0) return false;
  Rect = TRect(Left, Top, FGrid.GetClientWidth(), FGrid.GetClientHeight());
  return true;
}

// ---- Text boxes ----

TRect TGridPainter::TextBox(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const TRect& Bounds,
                            TAlignment Alignment, TVerAlignment VerAlignment, int Angle, bool AllWidths) {
  int W = 0, H = 0;
  size_t Start = 0;
  // A line's height is the font's. Without AllWidths the box's width is
  // only right where it places the box (turned, centred or right-aligned
  // text): the painters need only its top-left corner, and then the lines
  // are only counted, not measured, and only while they move it.
  const bool Turned = Angle % 360 != 0;
  const bool NeedWidth = AllWidths || Turned || Alignment != plat::taLeftJustify;
  const bool CornerOnly = !NeedWidth && VerAlignment != vtaBottom;
  // The metrics are read from the device context, so the handle must exist and the font be
  // selected into it first.
  Canvas->RequiredState(plat::TCanvasState{plat::csHandleValid, plat::csFontValid});
  plat::TEXTMETRICW TM{};
  plat::GetTextMetricsW(Canvas->GetHandle(), &TM);
  const size_t N = Text.size();
  // Centred in a box 40 high with lines of 16, counting stops after the third line, at 48.
  while (Start <= N) {
    // Top (or centred once the lines fill the box) the corner stays.
    if (CornerOnly && (VerAlignment == vtaTop || H >= Bounds.Height())) break;
    size_t End = Start;
    while (End < N && Text[End] != u'\r' && Text[End] != u'\n') ++End;
    // Empty lines add no height: two texts split by a blank line measure as two lines.
    if (End > Start) {
      int LW = NeedWidth ? CanvasTextWidth(Canvas, Text.substr(Start, End - Start)) : 0, LH = TM.tmHeight;
      if (Turned) {
        int OX = 0, OY = 0;
        RotateRectBounds(LW, LH, Angle, OX, OY);
      }
      H += LH;
      W = std::max(W, LW);
    }
    if (End >= N) break;
    // A carriage return with its line feed is one break, so both are stepped over; either one
    // alone counts as a break too.
    Start = End + (Text[End] == u'\r' && End + 1 < N && Text[End + 1] == u'\n' ? 2 : 1);
  }
  // If widths were skipped, W is still 0 and H may be partial, so only the top-left corner of this
  // box is meaningful.
  return TCustomVeltGrid::GetDrawRect(Bounds, W, H, Alignment, VerAlignment);
}

// ---- Anchored objects over a window of the sheet ----

void TGridPainter::DrawPrnObject(plat::TCanvas* Canvas, plat::TWinControl* Control, int Row, int Col, int X, int Y,
                                 const TRect& Window, int X0, int Y0) {
  if (!Control || Row < 0 || Col < 0 || Row >= FGrid.FRows || Col >= FGrid.FCols) return;
  const int W = Control->GetWidth(), H = Control->GetHeight();
  if (W <= 0 || H <= 0) return;
  const TRect Cell = FGrid.GetCellRect(Row, Col);
  // The leading 0LL makes the sums 64-bit, so large sheet offsets cannot overflow. A cell at 300
  // with X 10, X0 200 and a left margin of 40 gives L 70.
  const long long L = 0LL + Cell.Left + X - X0 - FGrid.Geometry().LeftMargin,
                  T = 0LL + Cell.Top + Y - Y0 - FGrid.Geometry().TopMargin;
  // Passing this test also bounds L and T to the int range, which the casts below rely on.
  if (L >= Window.Right || T >= Window.Bottom || L + W <= 0 || T + H <= 0) return;
  plat::TMetafile Meta;
  Meta.SetWidth(W);
  Meta.SetHeight(H);
  {
    // The inner scope matters: destroying the recording canvas is what completes the metafile, so
    // it must end before Meta is drawn.
    plat::TMetafileCanvas Rec(&Meta, nullptr);
    Control->PaintTo(Rec.GetHandle(), 0, 0);
  }
  Canvas->StretchDraw(TRect(int(L), int(T), int(L) + W, int(T) + H), &Meta);
}

}  // namespace velt
