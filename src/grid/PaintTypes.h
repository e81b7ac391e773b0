#pragma once
// Event types of the grid's painting: the application's hooks into what a
// cell shows and how the grid block is drawn.

#include <functional>

#include "grid/GridTypes.h"
#include "platform/graphics/Canvas.h"

namespace velt {

// The background colour of a position of a normal row.
using TDrawCellColorEvent = std::function<void(plat::TObject* Sender, int Row, int Col, TColor& Color)>;
// The horizontal and vertical alignment of a position's text.
using TGetAlignmentEvent =
    std::function<void(plat::TObject* Sender, int Row, int Col, TAlignment& HorzAlign, TVerAlignment& VertAlign)>;
// Owner drawing of a position: draws in Rect (clipped to it); Handled true
// leaves out the grid's own picture and text.
using TDrawCellEvent = std::function<void(plat::TObject* Sender, int Row, int Col, plat::TCanvas* Canvas,
                                          const plat::TRect& Rect, bool& Handled)>;
// Drawing behind the grid block (background) or behind the cells
// (foreground); Rect is the client rectangle or the grid block.
using TDrawGridRectEvent = std::function<void(plat::TObject* Sender, plat::TCanvas* Canvas, const plat::TRect& Rect)>;
// Drawing of the heading backdrop: Rect is in grid client coordinates.
using TDrawTitleEvent = TDrawGridRectEvent;

}  // namespace velt
