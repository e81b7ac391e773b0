#pragma once
// The paint of one position (DrawCell, DrawEmptyCell, DrawFocusSelectCell)
// and users' handlers that free the grid. Internal to the grid library.
//
// The paint's steps raise its handlers (the text, the cell data, the
// colour, the owner drawing, the frames' overrides) through
// RaiseInCellPaint: a handler that frees the grid ends the position's paint
// at once, by TCellPaintEnded, which the paint's entry catches and answers
// "stop" (true) without touching the grid. The steps between hold nothing
// whose unwinding touches the grid (a DC's saved state is the DC's own).

#include <utility>

#include "grid/GridEvents.h"

namespace velt {

class TCellPaint {
 public:
  TCellPaint() { ++Depth(); }
  ~TCellPaint() { --Depth(); }
  TCellPaint(const TCellPaint&) = delete;
  TCellPaint& operator=(const TCellPaint&) = delete;
  static bool Under() { return Depth() > 0; }

 private:
  static int& Depth() {
    thread_local int N = 0;
    return N;
  }
};

struct TCellPaintEnded {};

// Raises Handler(Args...) when one is set; ends the position's paint when
// the handler freed Grid. Outside a position's paint it just returns.
template <class Grid, class Handler, class... Args>
void RaiseInCellPaint(const Grid& G, const Handler& H, Args&&... A) {
  if (!H) return;
  const TEventToken Token = G.EventToken();
  H(std::forward<Args>(A)...);
  if (!Token.GridAlive() && TCellPaint::Under()) throw TCellPaintEnded{};
}

// Runs a position's paint; true ("stop") when a handler freed the grid.
template <class Paint>
bool PaintPosition(Paint&& P) {
  TCellPaint Painting;
  try {
    return P();
  } catch (const TCellPaintEnded&) {
    return true;  // the grid is gone
  }
}

}  // namespace velt
