#pragma once
// Helpers shared by the chart sources.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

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

// The pixels of an axis's values as its last layout maps them, taken once
// for many values: Pixel gives what TChartAxis::CalcPosValue gives, by the
// same arithmetic.
struct TAxisScale {
  double Low = 0.0, High = 1.0;  // the value range, or its logarithms
  double LogLow = 0.0, LogHigh = 0.0;
  bool Logarithmic = false, Inverted = false;
  double Start = 0.0, End = 0.0, Span = 0.0;

  int Pixel(double Value) const {
    double lo = Low, hi = High;
    if (Logarithmic && Value > 0) {
      lo = LogLow;
      hi = LogHigh;
      Value = std::log(Value);
    }
    double f = hi == lo ? 0.0 : (Value - lo) / (hi - lo);
    if (!std::isfinite(f)) f = 0.0;
    f = std::clamp(f, -1e4, 1e4);
    // Vertical axes start at their bottom pixel, so values grow upwards.
    const double pos = std::clamp(Inverted ? End - f * Span : Start + f * Span, -kPixelLimit, kPixelLimit);
    // Rounded half away from zero, as lround does, without a library call:
    // pos and its truncation differ by an exact fraction.
    const auto whole = static_cast<long long>(pos);
    const double rest = pos - static_cast<double>(whole);
    return static_cast<int>(whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0));
  }

  // Pixel(Values[i]) + Offset into Out[i] for each of Count values.
  void Pixels(const double* Values, size_t Count, int Offset, int* Out) const;
};

// A count or pixel from a double that may be huge or not a number.
inline int SafeInt(double Value, double Limit = kPixelLimit) {
  if (!(Value == Value)) return 0;
  return static_cast<int>(std::clamp(Value, -Limit, Limit));
}

}  // namespace plat::chart_internal
