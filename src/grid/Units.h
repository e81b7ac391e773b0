#pragma once
// Conversions between screen pixels and millimetres or inches at the
// screen's resolution, and the grid's rounding. The grid's static members of
// the same names call these; code that only converts units includes this
// header and not the grid.

namespace velt {

// Screen conversions at the screen's resolution (rounding halves to even).
int XmmToPixel(double Value);
int YmmToPixel(double Value);
int XInchToPixel(double Value);
int YInchToPixel(double Value);
double PixelToXmm(int Value);
double PixelToXInch(int Value);
// Millimetres are kept fractional vertically too, so that sizes survive
// being converted there and back.
double PixelToYmm(int Value);
double PixelToYInch(int Value);
// Rounds to the nearest integer, halves to even.
int RoundToInt(double Value);

}  // namespace velt
