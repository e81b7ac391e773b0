#pragma once
// TGridPainter: the steps of the grid's paint pipeline that are no member
// of the grid's own. It paints one band of rows and columns (each merged
// block once, hidden runs stepped over, the heading cells before each row),
// finds the part of the client area a scrolling cell is clipped to under
// the frozen bands, measures the box a multi-line text takes, and draws an
// anchored object into a window of the sheet drawn elsewhere. It keeps
// whether a paint of the grid's window is under way and the count of
// single cells painted outside one, and owns the bitmaps, pens and cursor
// the painters draw with, the focus tint's channels and the colours and
// currency look the grid's appearance settings set. The grid owns it and
// befriends it; the grid's paint (GridPaint.cpp) calls it.

#include <cstdint>
#include <memory>

#include "platform/graphics/Graphics.h"
#include "platform/windows/Controls.h"
#include "grid/GridTypes.h"

namespace velt {

class TCustomVeltGrid;

class TGridPainter {
 public:
  // Makes the bitmaps, pens and cursor; the cross cursor is process-wide:
  // the last grid made installs its own.
  explicit TGridPainter(TCustomVeltGrid& Grid);
  // Frees them (the grid's destruction calls it while the grid is whole).
  void FreeResources();
  TGridPainter(const TGridPainter&) = delete;
  TGridPainter& operator=(const TGridPainter&) = delete;

  // One band of the grid's DrawTo: rows R1..R2 by columns C1..C2; with
  // AutoHeight each row first takes its automatic height, with LeftPanel
  // the row headings before each row, and the column headings in row
  // TopPanelRow. True when a painter changed a row height or a handler
  // freed the grid (the caller stops).
  bool DrawBand(plat::TCanvas* Canvas, const plat::TRect& ClipBox, bool OwnCanvas, int R1, int R2, int C1, int C2,
                int XOff, int YOff, bool PlainColors, bool AutoHeight, bool LeftPanel, int TopPanelRow);
  // The part of the client area a cell of the scrolling part is painted in
  // (below the frozen rows and/or right of the frozen columns); false when
  // no frozen band applies to the cell (its merge owner when covered). The
  // grid's one-cell repaints clip to it inside a plat::DCSaver.
  bool ScrollingAreaOf(int ARow, int ACol, plat::TRect& Rect);
  // The grid's GetTextRect; without AllWidths left-aligned lines are not
  // measured nor counted past what places the box (its top-left corner is
  // still exact).
  plat::TRect TextBox(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& Bounds,
                      TAlignment Alignment, TVerAlignment VerAlignment, int Angle, bool AllWidths);
  // One anchored object over a window drawn by the grid's DrawPrn: recorded
  // into a metafile by its own painting and drawn where its anchor cell
  // lands, when it meets the window.
  void DrawPrnObject(plat::TCanvas* Canvas, plat::TWinControl* Control, int Row, int Col, int X, int Y,
                     const plat::TRect& Window, int X0, int Y0);
  // Whether two rectangles overlap.
  static bool Meets(const plat::TRect& A, const plat::TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
  }

  // Set while the grid's window paints itself.
  bool Painting() const { return FPainting; }
  void SetPainting(bool Value) { FPainting = Value; }
  // How many single cells were painted outside the window's paint (for
  // tests); the window's paint leaves the count as it found it.
  int CellPaintCount() const { return FCellPaintCount; }
  void CountCellPaint() { ++FCellPaintCount; }
  void SetCellPaintCount(int Value) { FCellPaintCount = Value; }

  // ---- What the painters draw with ----
  // The scratch bitmap automatic heights measure on.
  plat::TBitmap* DrawBmp() const { return FDrawBmp.get(); }
  // The drop-down arrow of pick-list buttons and the sort marks.
  plat::TBitmap* DownArrowBmp() const { return FDownArrowBmp.get(); }
  plat::TBitmap* SortDownBmp() const { return FSortDownBmp.get(); }
  plat::TBitmap* SortUpBmp() const { return FSortUpBmp.get(); }
  // The heading backdrop that OnDrawTitle paints (grid-sized).
  plat::TBitmap* TitleBack() const { return FTitleBack.get(); }
  // The background picture drawn plain and tinted with the focus colour.
  plat::TBitmap* BackBmp() const { return FBackBmp.get(); }
  plat::TBitmap* BackFocusBmp() const { return FBackFocusBmp.get(); }
  plat::HCURSOR CursorHandle() const { return FCursorHandle; }
  // The focus colour's channels the tint mixes in (Rgb: the colour as red,
  // green and blue).
  void SetTint(TColor Rgb);
  std::uint8_t TintR() const { return FRValue; }
  std::uint8_t TintG() const { return FGValue; }
  std::uint8_t TintB() const { return FBValue; }

  // ---- The colours and currency look the painters draw with ----
  // The grid's setters change them and repaint; the document stores them.
  TColor LineColor = plat::clSilver;
  TColor ShadowColor = plat::clBlack;
  TColor TitleColor = plat::clBtnFace;
  TColor TitleLineColor = plat::clGray;
  TColor FocusColor = plat::clHighlight;
  // Currency cells: the digit boxes' separators, a box's width, the digits
  // after the point and the symbol put before the text.
  TColor CurrencySeparatorColor = plat::clSilver;
  TColor DecimalSeparatorColor = plat::clRed;
  TColor ThousandSeparatorColor = plat::clGreen;
  int CurrencyCellWidth = 12;
  int CurrencyDigits = 2;
  plat::UnicodeString CurrencySymbol;
  // Rich-text cells' line spacing in millimetres, and in twips as the rich
  // edits take it.
  double RTFLineSpace = 0;
  int LineSpace = 0;
  // The background picture tiled, and locked to the client area.
  bool TileBackGround = false;
  bool LockBackGround = true;
  // Set while the grid invalidates its window (GridUpdate.cpp).
  bool Invalidating = false;
  // Set while RestoreFocus repaints the cell that had the focus look.
  bool RestoringFocus = false;

 private:
  TCustomVeltGrid& FGrid;
  bool FPainting = false;
  int FCellPaintCount = 0;
  std::unique_ptr<plat::TBitmap> FDrawBmp, FDownArrowBmp, FSortDownBmp, FSortUpBmp, FTitleBack, FBackBmp,
      FBackFocusBmp;
  std::unique_ptr<plat::TPen> FSavePen;
  std::unique_ptr<plat::TBrush> FSaveBrush;
  plat::HCURSOR FCursorHandle = nullptr;
  std::uint8_t FRValue = 0, FGValue = 0, FBValue = 0;
};

}  // namespace velt
