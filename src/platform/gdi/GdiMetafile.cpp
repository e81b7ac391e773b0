// Enhanced metafiles: recording DCs over Cairo recording surfaces, the
// metafile objects they turn into, and playing them back onto any DC.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

EnhMetaObj::~EnhMetaObj() {
  if (Recording) cairo_surface_destroy(Recording);
}

namespace {
constexpr double kHundredthMmPerInch = 2540.0;

int Dpi(int v) { return v > 0 ? v : 96; }

// The length of a description: two zero-terminated strings and a final zero.
DWORD DescriptionLength(LPCWSTR d) {
  if (!d || !d[0]) return 0;
  std::size_t n = 0;
  for (int strings = 0; strings < 2; ++strings) {
    while (d[n]) ++n;
    ++n;
    if (!d[n]) break;  // the second string is empty: the list ends here
  }
  return DWORD(n + 1);
}

// The largest magnification at which a picture is played as drawing calls.
// Beyond it the picture's text would be larger than the font engine can
// draw, and such a failure stays with the picture's fonts and the picture.
constexpr double kMaxPlaybackScale = 64;

// Plays the part of a picture that falls into Visible (device pixels) at
// kMaxPlaybackScale into an image, and enlarges that image onto Cr: a
// picture stretched far past its target costs what is visible, at a
// resolution the font engine can draw.
void PaintMagnified(cairo_t* Cr, const EnhMetaObj* M, const TRect& Dest, const TRect& Visible, double Sx, double Sy) {
  const TRect n = Normalized(Dest);
  const TRect v(std::max(n.Left, Visible.Left), std::max(n.Top, Visible.Top), std::min(n.Right, Visible.Right),
                std::min(n.Bottom, Visible.Bottom));
  if (v.Right <= v.Left || v.Bottom <= v.Top) return;
  // The visible box in the picture's own units.
  double fx0 = M->FrameLeft + (v.Left - Dest.Left) / Sx, fx1 = M->FrameLeft + (v.Right - Dest.Left) / Sx;
  double fy0 = M->FrameTop + (v.Top - Dest.Top) / Sy, fy1 = M->FrameTop + (v.Bottom - Dest.Top) / Sy;
  if (fx0 > fx1) std::swap(fx0, fx1);
  if (fy0 > fy1) std::swap(fy0, fy1);
  const double cx = std::min(std::fabs(Sx), kMaxPlaybackScale), cy = std::min(std::fabs(Sy), kMaxPlaybackScale);
  const int iw = int(std::ceil((fx1 - fx0) * cx)) + 1, ih = int(std::ceil((fy1 - fy0) * cy)) + 1;
  if (iw > 32767 || ih > 32767) return;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
  cairo_t* c = cairo_create(img);
  cairo_scale(c, cx, cy);
  cairo_translate(c, -fx0, -fy0);
  cairo_set_source_surface(c, M->Recording, 0, 0);
  cairo_paint(c);
  cairo_destroy(c);
  if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS) {
    cairo_save(Cr);
    cairo_translate(Cr, Dest.Left + (fx0 - M->FrameLeft) * Sx, Dest.Top + (fy0 - M->FrameTop) * Sy);
    cairo_scale(Cr, Sx / cx, Sy / cy);
    cairo_set_source_surface(Cr, img, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_NEAREST);
    cairo_paint(Cr);
    cairo_restore(Cr);
  }
  cairo_surface_destroy(img);
}

// Sets a pixel's colour to black or white, as monochrome bitmaps hold them.
void QuantizeMono(HDC dc, const Region& area) {
  Raster r = OpenRaster(TargetSurface(dc));
  if (!r.Ok()) return;
  area.ForEachRectIn({0, 0, r.Width, r.Height}, [&](const TRect& rc) {
    for (int y = rc.Top; y < rc.Bottom; ++y) {
      Pixel* row = r.Row(y);
      for (int x = rc.Left; x < rc.Right; ++x) row[x] = 0xFF000000u | MonoQuantize(row[x] & 0xFFFFFF);
    }
  });
  CloseRaster(r);
}
}  // namespace

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

HDC CreateEnhMetaFileW(HDC refDC, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
  // A metafile on disk needs the file format, which comes with the printing
  // subsystem; until then only metafiles in memory are made.
  if (fileName) return nullptr;
  std::lock_guard g(Lock());
  HDC ref = refDC;
  HDC screen = nullptr;
  if (!ref) {
    screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ref = screen;
  } else if (!IsLiveDC(ref)) {
    return nullptr;
  }
  // The recording DC reports the reference device's capabilities.
  GdiDeviceInfo info;
  info.Technology = GetDeviceCaps(ref, TECHNOLOGY);
  info.LogPixelsX = GetDeviceCaps(ref, LOGPIXELSX);
  info.LogPixelsY = GetDeviceCaps(ref, LOGPIXELSY);
  info.HorzRes = GetDeviceCaps(ref, HORZRES);
  info.VertRes = GetDeviceCaps(ref, VERTRES);
  info.HorzSizeMM = GetDeviceCaps(ref, HORZSIZE);
  info.VertSizeMM = GetDeviceCaps(ref, VERTSIZE);
  info.PhysicalWidth = GetDeviceCaps(ref, PHYSICALWIDTH);
  info.PhysicalHeight = GetDeviceCaps(ref, PHYSICALHEIGHT);
  info.PhysicalOffsetX = GetDeviceCaps(ref, PHYSICALOFFSETX);
  info.PhysicalOffsetY = GetDeviceCaps(ref, PHYSICALOFFSETY);
  if (screen) DeleteDC(screen);

  // Unbounded: the picture's extent is known only when the recording ends.
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  HDC dc = CreateSurfaceDC(rec, &info);
  cairo_surface_destroy(rec);  // the DC holds its own reference
  if (!dc) return nullptr;
  dc->Type = OBJ_ENHMETADC;
  if (frame) dc->MetaFrame = *frame;
  if (description) dc->MetaDescription.assign(description, DescriptionLength(description));
  return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || hdc->Type != OBJ_ENHMETADC) return nullptr;
  cairo_surface_t* rec = hdc->Surface;
  cairo_surface_flush(rec);
  const GdiDeviceInfo& in = hdc->Info;
  const double dpx = Dpi(in.LogPixelsX), dpy = Dpi(in.LogPixelsY);

  auto* m = new EnhMetaObj;
  m->Recording = cairo_surface_reference(rec);
  ENHMETAHEADER& h = m->Header;
  // What was drawn, in whole pixels.
  double x = 0, y = 0, w = 0, hgt = 0;
  cairo_recording_surface_ink_extents(rec, &x, &y, &w, &hgt);
  if (w > 0 && hgt > 0) {
    h.rclBounds = TRect(ClampDevice((long long)std::floor(x)), ClampDevice((long long)std::floor(y)),
                        ClampDevice((long long)std::ceil(x + w)), ClampDevice((long long)std::ceil(y + hgt)));
  }
  if (hdc->MetaFrame) {
    const TRect f = *hdc->MetaFrame;
    h.rclFrame = f;
    m->FrameLeft = f.Left * dpx / kHundredthMmPerInch;
    m->FrameTop = f.Top * dpy / kHundredthMmPerInch;
    m->FrameRight = f.Right * dpx / kHundredthMmPerInch;
    m->FrameBottom = f.Bottom * dpy / kHundredthMmPerInch;
  } else {
    const TRect& b = h.rclBounds;
    m->FrameLeft = b.Left;
    m->FrameTop = b.Top;
    m->FrameRight = b.Right;
    m->FrameBottom = b.Bottom;
    auto mm = [](int px, double dpi) { return int(std::lround(px * kHundredthMmPerInch / dpi)); };
    h.rclFrame = TRect(mm(b.Left, dpx), mm(b.Top, dpy), mm(b.Right, dpx), mm(b.Bottom, dpy));
  }
  h.nBytes = sizeof(ENHMETAHEADER);
  h.nDescription = DWORD(hdc->MetaDescription.size());
  m->Description = hdc->MetaDescription;
  h.szlDevice = SIZE(in.HorzRes, in.VertRes);
  h.szlMillimeters = SIZE(in.HorzSizeMM, in.VertSizeMM);
  h.szlMicrometers = SIZE(in.HorzSizeMM * 1000, in.VertSizeMM * 1000);
  Register(m);
  DeleteDC(hdc);
  return m;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rc) {
  PLAT_DC_OR(FALSE_);
  EnhMetaObj* m = AsEnhMeta(hemf);
  cairo_surface_t* s = TargetSurface(hdc);
  if (!m || !rc || !s) return FALSE_;
  const double fw = m->FrameRight - m->FrameLeft, fh = m->FrameBottom - m->FrameTop;
  if (fw <= 0 || fh <= 0) return TRUE_;  // an empty picture
  const TRect d = ToDevice(hdc, *rc);  // not normalised: a reversed rectangle mirrors
  if (d.Width() == 0 || d.Height() == 0) return TRUE_;
  const Region vis = Region::Combine(Region(Normalized(d)), VisibleRegion(hdc), Region::And);
  if (vis.IsEmpty()) return TRUE_;
  Raster r = OpenRaster(s);  // flush pending pixel writes
  (void)r;
  cairo_t* cr = cairo_create(s);
  // The picture is drawn into an intermediate of the visible area's size
  // (kept as drawing calls on vector targets) and copied onto the target
  // only when that succeeded: a picture stretched far past the target (a
  // tall merged cell) can fail inside Cairo, and such a failure must not put
  // the target itself into an error state, which would stop all later
  // drawing on it.
  ClipTo(cr, vis);
  cairo_push_group(cr);
  const double sx = d.Width() / fw, sy = d.Height() / fh;
  if (std::max(std::fabs(sx), std::fabs(sy)) > kMaxPlaybackScale) {
    PaintMagnified(cr, m, d, vis.Box(), sx, sy);
  } else {
    cairo_translate(cr, d.Left, d.Top);
    cairo_scale(cr, sx, sy);
    cairo_translate(cr, -m->FrameLeft, -m->FrameTop);
    cairo_set_source_surface(cr, m->Recording, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
  }
  cairo_pattern_t* drawn = cairo_pop_group(cr);
  cairo_surface_t* group = nullptr;
  bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_pattern_status(drawn) == CAIRO_STATUS_SUCCESS &&
            cairo_pattern_get_surface(drawn, &group) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_status(group) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    cairo_set_source(cr, drawn);
    cairo_paint(cr);
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
  cairo_pattern_destroy(drawn);
  cairo_destroy(cr);
  ok = ok && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  cairo_surface_flush(s);
  if (TargetIsMono(hdc)) QuantizeMono(hdc, vis);
  return ok ? TRUE_ : FALSE_;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hemf, LPCWSTR fileName) {
  if (fileName && !WriteEnhMetaFileBits(hemf, fileName)) return nullptr;
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return nullptr;
  auto* copy = new EnhMetaObj;
  copy->Recording = cairo_surface_reference(m->Recording);
  copy->Header = m->Header;
  copy->FrameLeft = m->FrameLeft;
  copy->FrameTop = m->FrameTop;
  copy->FrameRight = m->FrameRight;
  copy->FrameBottom = m->FrameBottom;
  copy->Description = m->Description;
  copy->Bits = m->Bits;
  Register(copy);
  return copy;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return FALSE_;
  Destroy(m);
  return TRUE_;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT size, ENHMETAHEADER* header) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return 0;
  if (!header) return UINT(sizeof(ENHMETAHEADER));
  const UINT n = std::min<UINT>(size, UINT(sizeof(ENHMETAHEADER)));
  std::memcpy(header, &m->Header, n);
  return n;
}

}  // namespace plat
