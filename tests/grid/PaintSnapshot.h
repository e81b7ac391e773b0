#pragma once
// A snapshot of a control's top-level window for tests that read many
// pixels: one composition, then reads by the control's client coordinates.

#include <cairo.h>

#include <cstdint>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Controls.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {

using plat::TRect;

// The pixels of a control's top-level window as they are now, read by the
// control's client coordinates (one composition for many reads).
class TSnapshot {
 public:
  explicit TSnapshot(plat::TWinControl* Control) {
    plat::HeadlessHost::RunUntilIdle();
    plat::HWND Top = Control->GetHandle();
    while (plat::GetParent(Top)) Top = plat::GetParent(Top);
    plat::TPoint P(0, 0);
    plat::ClientToScreen(Control->GetHandle(), &P);
    TRect W;
    plat::GetWindowRect(Top, &W);
    FX = P.X - W.Left;
    FY = P.Y - W.Top;
    FSurface = plat::HeadlessHost::Capture(plat::FindControl(Top));
    cairo_surface_flush(FSurface);
  }
  ~TSnapshot() { cairo_surface_destroy(FSurface); }
  TSnapshot(const TSnapshot&) = delete;
  TSnapshot& operator=(const TSnapshot&) = delete;
  long long At(int X, int Y) const {
    int WX = X + FX, WY = Y + FY;
    if (WX < 0 || WY < 0 || WX >= cairo_image_surface_get_width(FSurface) ||
        WY >= cairo_image_surface_get_height(FSurface))
      return -1;
    const unsigned char* D = cairo_image_surface_get_data(FSurface);
    std::uint32_t Px = *reinterpret_cast<const std::uint32_t*>(D + WY * cairo_image_surface_get_stride(FSurface) + WX * 4);
    return static_cast<long long>(((Px >> 16) & 0xFF) | (Px & 0xFF00) | ((Px & 0xFF) << 16));
  }

 private:
  cairo_surface_t* FSurface = nullptr;
  int FX = 0, FY = 0;
};

}  // namespace velt::testing
