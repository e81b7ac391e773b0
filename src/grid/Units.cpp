// Unit conversions at the screen's resolution.

#include "grid/Units.h"

#include "platform/gdi/Gdi.h"
#include "platform/system/SysMath.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// Asks the whole screen's device context for its pixels per inch along the axis Index names, and
// releases the context again within the call. A result of zero or less becomes 96, so the PixelTo
// functions never divide by zero.
int ScreenDpi(int Index) {
  plat::HDC DC = plat::GetDC(nullptr);
  int Dpi = plat::GetDeviceCaps(DC, Index);
  plat::ReleaseDC(nullptr, DC);
  return Dpi > 0 ? Dpi : 96;
}
}  // namespace

// At 96 pixels per inch, 10 mm gives 96 * 10 / 25.4 = 37.8, which rounds to 38.
int XmmToPixel(double Value) { return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSX) * Value / 25.4)); }
int YmmToPixel(double Value) { return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSY) * Value / 25.4)); }
int XInchToPixel(double Value) { return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSX) * Value)); }
int YInchToPixel(double Value) { return static_cast<int>(plat::Round(ScreenDpi(plat::LOGPIXELSY) * Value)); }
// The cast keeps the division fractional: 38 pixels at 96 per inch give 10.054 mm.
double PixelToXmm(int Value) { return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSX) * 25.4; }
double PixelToXInch(int Value) { return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSX); }
double PixelToYmm(int Value) { return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSY) * 25.4; }
double PixelToYInch(int Value) { return static_cast<double>(Value) / ScreenDpi(plat::LOGPIXELSY); }
int RoundToInt(double Value) { return static_cast<int>(plat::Round(Value)); }

}  // namespace velt
