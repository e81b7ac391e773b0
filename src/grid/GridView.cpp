// Scroll range, view region and heading panel sizes.
//
// Least forms: the range covers the whole sheet and the view region is the
// unscrolled one; scrolling, frozen bands and the heading bands of
// spreadsheet-type grids are completed in place by the scrolling work.

#include "grid/VeltGrid.h"

namespace velt {

void TCustomVeltGrid::UpdateScrollRange() {
  // TODO(next): the scroll bars' ranges and pages, and the offsets they move.
}

// The first and last scrolling positions in view, found by binary search
// over the running totals from the current top-left position.
void TCustomVeltGrid::CalViewRegion() {
  if (FRows < 1 || FCols < 1) {
    FLeftTop = FRightBottom = TRowCol{0, 0};
    return;
  }
  if (FLeftTop.Row < 0 || FLeftTop.Row >= FRows) FLeftTop.Row = 0;
  if (FLeftTop.Col < 0 || FLeftTop.Col >= FCols) FLeftTop.Col = 0;
  auto LastInView = [](int First, int Count, int Extent, auto Total) {
    // The last index whose leading edge (Total(i - 1)) lies before Extent.
    int Lo = First, Hi = Count - 1;
    while (Lo < Hi) {
      int Mid = (Lo + Hi + 1) / 2;
      if (Total(Mid - 1) - Total(First - 1) < Extent)
        Lo = Mid;
      else
        Hi = Mid - 1;
    }
    return Lo;
  };
  int Width = GetClientWidth() - FLeftOff - FLeftMargin;
  int Height = GetClientHeight() - FTopOff - FTopMargin;
  FRightBottom.Col = LastInView(FLeftTop.Col, FCols, Width, [this](int C) { return GetColsW(C); });
  FRightBottom.Row = LastInView(FLeftTop.Row, FRows, Height, [this](int R) { return GetRowsH(R); });
  FFixLeftTop = TRowCol{0, 0};
  FFixRightBottom = TRowCol{FFixRowCount - 1, FFixColCount - 1};
}

void TCustomVeltGrid::UpdateTitlePanelSize() {
  // Invoice grids show no heading panels.
  // TODO(next): spreadsheet-type grids place both panels over the title
  // bands; the placement comes with the scrolling work.
  if (FLeftPanel) FLeftPanel->SetBounds(0, 0, 0, 0);
  if (FTopPanel) FTopPanel->SetBounds(0, 0, 0, 0);
}

}  // namespace velt
