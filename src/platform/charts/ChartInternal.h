#pragma once
// Helpers shared by the chart sources.

#include <algorithm>
#include <cmath>

#include "platform/graphics/Canvas.h"

namespace plat::chart_internal {

// Draws with the canvas clipped to Rect (within any clip it had).
template <class Paint>
void Clipped(TCanvas* Canvas, const TRect& Rect, Paint&& paint) {
  HDC dc = Canvas->GetHandle();
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  const bool had = GetClipRgn(dc, saved) == 1;
  IntersectClipRect(dc, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  try {
    paint();
  } catch (...) {
    SelectClipRgn(dc, had ? saved : nullptr);
    DeleteObject(saved);
    throw;
  }
  SelectClipRgn(dc, had ? saved : nullptr);
  DeleteObject(saved);
}

// Pixels far outside any chart are drawn at this distance instead: shapes
// stay cheap to fill whatever values a series holds.
constexpr double kPixelLimit = 8192;

// A count or pixel from a double that may be huge or not a number.
inline int SafeInt(double Value, double Limit = kPixelLimit) {
  if (!(Value == Value)) return 0;
  return static_cast<int>(std::clamp(Value, -Limit, Limit));
}

}  // namespace plat::chart_internal
