#pragma once
// OnLeftTopChange held back while the view is laid out again.

#include <utility>

#include "grid/VeltGrid.h"

namespace velt {

// Holds a grid's OnLeftTopChange back while the view is laid out again, and
// Raise raises it once after, when the view's first row or column moved:
// raised from inside, a handler that frees the grid would leave the layout
// going on over freed memory. Left without Raise (an exception, or the grid
// gone), the handler is put back unless the grid went.
class TLeftTopHold {
 public:
  explicit TLeftTopHold(TCustomVeltGrid& G) : FGrid(G), FToken(G.EventToken()), FOld(G.GetLeftTop()) {
    std::swap(FHeld, G.OnLeftTopChange);
  }
  ~TLeftTopHold() {
    if (FToken.GridAlive()) Restore();
  }
  TLeftTopHold(const TLeftTopHold&) = delete;
  TLeftTopHold& operator=(const TLeftTopHold&) = delete;
  // False when the grid went, before or in the handler.
  bool Raise() {
    if (!FToken.GridAlive()) return false;
    Restore();
    const TRowCol Now = FGrid.GetLeftTop();
    if ((FOld.Row == Now.Row && FOld.Col == Now.Col) || !FGrid.OnLeftTopChange) return true;
    FGrid.OnLeftTopChange(&FGrid);
    return FToken.GridAlive();
  }

 private:
  void Restore() {
    if (!FGrid.OnLeftTopChange) FGrid.OnLeftTopChange = std::move(FHeld);  // unless a handler set another
    FHeld = nullptr;
  }
  TCustomVeltGrid& FGrid;
  const TEventToken FToken;
  const TRowCol FOld;
  plat::TNotifyEvent FHeld;
};

}  // namespace velt
