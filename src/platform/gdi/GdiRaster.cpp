// The raster painter: pixel access, brush patterns, painting regions with raster
// operations, and turning pen strokes into pixel regions.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

Raster OpenRaster(cairo_surface_t* s) {
  Raster r;
  if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return r;
  cairo_format_t f = cairo_image_surface_get_format(s);
  if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return r;
  cairo_surface_flush(s);
  r.Surface = s;
  r.Data = cairo_image_surface_get_data(s);
  r.Stride = cairo_image_surface_get_stride(s);
  r.Width = cairo_image_surface_get_width(s);
  r.Height = cairo_image_surface_get_height(s);
  r.Alpha = f == CAIRO_FORMAT_ARGB32;
  return r;
}

void CloseRaster(const Raster& r) {
  if (r.Surface) cairo_surface_mark_dirty(r.Surface);
}

namespace {
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xff, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

inline int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}
}  // namespace

// For hatch brushes `bit` tells whether the pixel is on a hatch line; for mono
// patterns whether the pattern bit is 1 (white).
Pixel BrushPatternPixel(const BrushObj* b, int px, int py, bool& bit) {
  if (b->Style == BS_HATCHED) {
    bit = (kHatch[b->Hatch][Mod(py, 8)] >> (7 - Mod(px, 8))) & 1;
    return 0;
  }
  Pixel p = b->PatPixels[std::size_t(Mod(py, b->PatHeight)) * b->PatWidth + Mod(px, b->PatWidth)];
  bit = p != 0;
  return p;
}

PaintSource SolidSource(HDC dc, COLORREF c) {
  PaintSource s;
  s.Color = ResolveColor(dc, c);
  return s;
}

std::optional<PaintSource> BrushSource(HDC dc, const BrushObj* b) {
  if (!b || b->Style == BS_NULL) return std::nullopt;
  if (b->Style == BS_SOLID) return SolidSource(dc, b->IsDcBrush ? dc->St.DcBrushColor : b->Color);
  PaintSource s;
  s.Solid = false;
  s.Brush = b;
  s.Org = dc->St.BrushOrg;
  if (b->Style == BS_HATCHED) {
    s.Fg = ResolveColor(dc, b->Color);
    s.Bg = ResolveColor(dc, dc->St.BkColor);
    s.TransparentBg = dc->St.BkMode == TRANSPARENT;
  } else if (b->PatMono) {
    s.Fg = ResolveColor(dc, dc->St.TextColor);  // 0 bits
    s.Bg = ResolveColor(dc, dc->St.BkColor);    // 1 bits
  }
  return s;
}

namespace {
// One pixel of a paint source; false when the source leaves it alone.
inline bool SourcePixel(const PaintSource& src, bool mono, int x, int y, Pixel& out) {
  if (src.Solid) {
    out = src.Color;
    return true;
  }
  bool bit = false;
  Pixel p = BrushPatternPixel(src.Brush, x - src.Org.X, y - src.Org.Y, bit);
  if (src.Brush->Style == BS_HATCHED) {
    if (bit) {
      out = src.Fg;
      return true;
    }
    if (src.TransparentBg) return false;
    out = src.Bg;
    return true;
  }
  if (src.Brush->PatMono) {
    out = bit ? src.Bg : src.Fg;
    return true;
  }
  out = mono ? MonoQuantize(p) : p;
  return true;
}

// A hatch or pattern brush as a repeating Cairo pattern whose tile lies at
// the brush origin, so that vector surfaces (a PDF page, a recording) keep
// the pattern rather than a solid fill. Invert gives R2_NOTCOPYPEN.
cairo_pattern_t* BrushTilePattern(const PaintSource& src, bool mono, bool invert) {
  const BrushObj* b = src.Brush;
  const bool hatch = b->Style == BS_HATCHED;
  const int w = hatch ? 8 : b->PatWidth, h = hatch ? 8 : b->PatHeight;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  Raster r = OpenRaster(tile);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Pixel p = 0;
      const bool on = SourcePixel(src, mono, x + src.Org.X, y + src.Org.Y, p);
      if (invert) p = ~p & 0xFFFFFF;
      r.Row(y)[x] = on ? 0xFF000000u | p : 0;  // premultiplied: transparent is all zero
    }
  CloseRaster(r);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -double(src.Org.X), -double(src.Org.Y));
  cairo_pattern_set_matrix(pat, &m);
  return pat;
}

void PaintVector(HDC dc, const Region& vis, const PaintSource& src, int rop2) {
  if (IsRecording(dc)) return MetaFill(dc, vis, src, rop2);
  cairo_surface_t* s = TargetSurface(dc);
  if (!s) return;
  // Solid fills on the DC's own vector surface (grid lines, frames, plain
  // backgrounds) are gathered while they keep one colour: a page becomes a
  // few paths instead of thousands of small operations.
  // Image surfaces of formats without a raster view are drawn at once, as
  // their texts are (BeginVector keeps no context for them).
  if (s == dc->Surface && dc->Type != OBJ_MEMDC && cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE &&
      (src.Solid || rop2 == R2_BLACK || rop2 == R2_WHITE) &&
      (rop2 == R2_COPYPEN || rop2 == R2_NOTCOPYPEN || rop2 == R2_BLACK || rop2 == R2_WHITE)) {
    const Pixel color = rop2 == R2_BLACK ? 0 : rop2 == R2_WHITE ? 0xFFFFFF
                        : rop2 == R2_COPYPEN ? src.Color & 0xFFFFFF : ~src.Color & 0xFFFFFF;
    if (!dc->FillRects.empty() && dc->FillColor != color) FlushVectorFills(dc);
    dc->FillColor = color;
    vis.ForEachRect([&](const TRect& r) { dc->FillRects.push_back(r); });
    return;
  }
  cairo_pattern_t* tile = nullptr;
  Pixel c = 0;
  switch (rop2) {
    case R2_COPYPEN:
    case R2_NOTCOPYPEN:
      if (src.Solid) c = rop2 == R2_COPYPEN ? src.Color : ~src.Color & 0xFFFFFF;
      else tile = BrushTilePattern(src, TargetIsMono(dc), rop2 == R2_NOTCOPYPEN);
      if (!src.Solid && !tile) return;
      break;
    case R2_BLACK: c = 0; break;
    case R2_WHITE: c = 0xFFFFFF; break;
    default: return;  // raster operations need pixels
  }
  cairo_t* cr = BeginVector(dc, s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (tile) {
    cairo_set_source(cr, tile);
    cairo_pattern_destroy(tile);
  } else {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
  }
  vis.ForEachRect([&](const TRect& r) { cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height()); });
  cairo_fill(cr);
  EndVector(dc, cr);
}

}  // namespace

cairo_t* BeginVector(HDC dc, cairo_surface_t* s) {
  if (s != dc->Surface || dc->Type == OBJ_MEMDC || cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE)
    return cairo_create(s);
  FlushVectorFills(dc);
  if (!dc->Vector) dc->Vector = cairo_create(s);
  cairo_save(dc->Vector);
  return dc->Vector;
}

cairo_t* KeptVector(HDC dc, cairo_surface_t* s) {
  if (s != dc->Surface || dc->Type == OBJ_MEMDC || cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE)
    return nullptr;
  FlushVectorFills(dc);
  if (!dc->Vector) dc->Vector = cairo_create(s);
  return dc->Vector;
}

void EndVector(HDC dc, cairo_t* cr) {
  if (cr == dc->Vector) {
    cairo_new_path(cr);
    cairo_restore(cr);
  } else {
    cairo_destroy(cr);
  }
}

namespace {
// The same pixels in fewer rectangles: those of one row band that touch or
// overlap become one, then those of one column band, also across a gap that
// one of the row rectangles covers whole (the rectangles then overlap, which
// a fill of their union allows). A grid's frame lines (four sides per cell,
// shared sides twice, each line broken where the others cross it) become
// about one rectangle per line.
void JoinFillRects(std::vector<TRect>& v) {
  auto join = [&v](auto sameBand, auto before, auto touches, auto extend) {
    std::sort(v.begin(), v.end(), before);
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (out > 0 && sameBand(v[out - 1], v[i]) && touches(v[out - 1], v[i])) extend(v[out - 1], v[i]);
      else v[out++] = v[i];
    }
    v.resize(out);
  };
  join([](const TRect& a, const TRect& b) { return a.Top == b.Top && a.Bottom == b.Bottom; },
       [](const TRect& a, const TRect& b) {
         return std::tie(a.Top, a.Bottom, a.Left, a.Right) < std::tie(b.Top, b.Bottom, b.Left, b.Right);
       },
       [](const TRect& a, const TRect& b) { return b.Left <= a.Right; },
       [](TRect& a, const TRect& b) { a.Right = std::max(a.Right, b.Right); });
  // The row rectangles, by top: a gap from a.Bottom to b.Top is bridged by
  // one that starts where the gap starts and spans it.
  const std::vector<TRect> rows = v;
  auto covered = [&rows](int Top, int Bottom, int Left, int Right) {
    auto it = std::lower_bound(rows.begin(), rows.end(), Top, [](const TRect& r, int t) { return r.Top < t; });
    for (; it != rows.end() && it->Top == Top; ++it)
      if (it->Bottom >= Bottom && it->Left <= Left && it->Right >= Right) return true;
    return false;
  };
  join([](const TRect& a, const TRect& b) { return a.Left == b.Left && a.Right == b.Right; },
       [](const TRect& a, const TRect& b) {
         return std::tie(a.Left, a.Right, a.Top, a.Bottom) < std::tie(b.Left, b.Right, b.Top, b.Bottom);
       },
       [&covered](const TRect& a, const TRect& b) {
         return b.Top <= a.Bottom || covered(a.Bottom, b.Top, a.Left, a.Right);
       },
       [](TRect& a, const TRect& b) { a.Bottom = std::max(a.Bottom, b.Bottom); });
}
}  // namespace

void FlushVectorFills(HDC dc) {
  if (dc->FillRects.empty() || !dc->Surface) {
    dc->FillRects.clear();
    return;
  }
  if (!dc->Vector) dc->Vector = cairo_create(dc->Surface);
  cairo_t* cr = dc->Vector;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const Pixel c = dc->FillColor;
  cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
  JoinFillRects(dc->FillRects);
  for (const TRect& r : dc->FillRects) cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(cr);
  cairo_restore(cr);
  dc->FillRects.clear();
}

void CloseVector(HDC dc) {
  FlushVectorFills(dc);
  if (dc->Vector) cairo_destroy(dc->Vector);
  dc->Vector = nullptr;
}

namespace {
// Paints the pixels of `rc`, which lies within the raster.
void PaintRasterRect(const Raster& r, const TRect& rc, const PaintSource& src, bool mono, int rop2) {
  for (int y = rc.Top; y < rc.Bottom; ++y) {
    Pixel* row = r.Row(y);
    if (src.Solid && rop2 == R2_COPYPEN) {
      std::fill(row + rc.Left, row + rc.Right, 0xFF000000u | src.Color);
      continue;
    }
    for (int x = rc.Left; x < rc.Right; ++x) {
      Pixel p;
      if (!SourcePixel(src, mono, x, y, p)) continue;
      row[x] = 0xFF000000u | Rop2Apply(rop2, p, row[x] & 0xFFFFFF);
    }
  }
}

TRect IntersectRects(const TRect& a, const TRect& b) {
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom));
  return r.IsEmpty() ? TRect() : r;
}

// Paints `vis`, a rectangle already clipped to the visible region.
void PaintVisibleRect(HDC dc, const TRect& vis, const PaintSource& src, int rop2) {
  if (vis.IsEmpty()) return;
  Raster r = OpenRaster(TargetSurface(dc));
  if (!r.Ok()) {
    PaintVector(dc, Region(vis), src, rop2);
    return;
  }
  TRect rc = IntersectRects(vis, {0, 0, r.Width, r.Height});
  if (!rc.IsEmpty()) PaintRasterRect(r, rc, src, TargetIsMono(dc), rop2);
  CloseRaster(r);
}
}  // namespace

bool VisibleRect(HDC dc, TRect& out) {
  TRect b = SurfaceBounds(dc);
  for (const std::optional<Region>* limit : {&dc->System, &dc->St.Clip}) {
    if (!*limit) continue;
    const Region& clip = **limit;
    if (!clip.IsEmpty() && !clip.IsRect()) return false;
    b = clip.IsEmpty() ? TRect() : IntersectRects(b, clip.Box());
  }
  out = b.IsEmpty() ? TRect() : b;
  return true;
}

void PaintRegion(HDC dc, const Region& area, const PaintSource& src, int rop2) {
  if (rop2 == R2_NOP || area.IsEmpty()) return;
  TRect visRect;
  if (area.IsRect() && VisibleRect(dc, visRect)) {
    PaintVisibleRect(dc, IntersectRects(area.Box(), visRect), src, rop2);
    return;
  }
  Region vis = Region::Combine(area, VisibleRegion(dc), Region::And);
  if (vis.IsEmpty()) return;
  Raster r = OpenRaster(TargetSurface(dc));
  if (!r.Ok()) {
    PaintVector(dc, vis, src, rop2);
    return;
  }
  bool mono = TargetIsMono(dc);
  vis.ForEachRectIn({0, 0, r.Width, r.Height}, [&](const TRect& rc) { PaintRasterRect(r, rc, src, mono, rop2); });
  CloseRaster(r);
}

void PaintRect(HDC dc, const TRect& area, const PaintSource& src, int rop2) {
  if (rop2 == R2_NOP || area.IsEmpty()) return;
  TRect visRect;
  if (VisibleRect(dc, visRect)) PaintVisibleRect(dc, IntersectRects(area, visRect), src, rop2);
  else PaintRegion(dc, Region(area), src, rop2);
}

// ---- pens ----------------------------------------------------------------------
int PenWidth(const PenObj* pen) { return std::max(pen->Width, 1); }

Pixel PenColor(HDC dc, const PenObj* pen) {
  return ResolveColor(dc, pen->IsDcPen ? dc->St.DcPenColor : pen->Color);
}

namespace {
std::vector<int> DashPattern(const PenObj* pen, bool geometric, int width) {
  int dash = pen->DashStyle();
  std::vector<int> p;
  if (dash == PS_USERSTYLE) {
    for (DWORD v : pen->UserStyle) p.push_back(int(std::min<DWORD>(v, 1 << 20)));
    int total = 0;
    for (int v : p) total += v;
    if (total == 0) p.clear();
    return p;
  }
  if (geometric) {
    switch (dash) {
      case PS_DASH: p = {3, 1}; break;
      case PS_DOT: p = {1, 1}; break;
      case PS_DASHDOT: p = {3, 1, 1, 1}; break;
      case PS_DASHDOTDOT: p = {3, 1, 1, 1, 1, 1}; break;
      default: return {};
    }
    for (int& v : p) v *= width;
    return p;
  }
  switch (dash) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

bool DashOn(const std::vector<int>& pat, int total, int pos) {
  pos = Mod(pos, total);
  for (std::size_t i = 0; i < pat.size(); ++i) {
    if (pos < pat[i]) return (i & 1) == 0;
    pos -= pat[i];
  }
  return true;
}

using Spans = std::vector<std::pair<int, std::pair<int, int>>>;

// Pixels of a one-pixel line from a to b, the end point left out. Pixel k
// along the major axis lies at minor offset round(k * dminor / dmajor), so a
// stretch outside `limit` can be skipped without stepping through it.
// The steps k in [lo, hi) of a line from a to b (the end point left out) that
// can reach `limit`; the line has `steps` pixels in all.
struct LineSteps {
  long long Steps = 0, Lo = 0, Hi = 0;
};
LineSteps StepsNear(POINT a, POINT b, const TRect& limit) {
  long long dx = std::llabs((long long)b.X - a.X), dy = std::llabs((long long)b.Y - a.Y);
  int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  bool xMajor = dx >= dy;
  long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  long long steps = major;
  if (steps == 0) return {};
  // Range of k whose major coordinate lies within the limit (with a margin).
  long long lo = 0, hi = steps;
  int amaj = xMajor ? a.X : a.Y, smaj = xMajor ? sx : sy;
  int limLo = xMajor ? limit.Left : limit.Top, limHi = xMajor ? limit.Right : limit.Bottom;
  long long k1 = (long long)(limLo - 1 - amaj) * smaj, k2 = (long long)(limHi + 1 - amaj) * smaj;
  lo = std::max(lo, std::min(k1, k2));
  hi = std::min(hi, std::max(k1, k2) + 1);
  if (minor > 0) {
    int amin = xMajor ? a.Y : a.X, smin = xMajor ? sy : sx;
    int mLo = xMajor ? limit.Top : limit.Left, mHi = xMajor ? limit.Bottom : limit.Right;
    long long m1 = (long long)(mLo - 1 - amin) * smin, m2 = (long long)(mHi + 1 - amin) * smin;
    long long mmin = std::min(m1, m2), mmax = std::max(m1, m2);
    // minor offset m is reached near k = m * major / minor.
    lo = std::max(lo, mmin * major / minor - 2);
    hi = std::min(hi, mmax * major / minor + 3);
  }
  return {steps, lo, hi};
}

// A solid pen still counts the pixels it steps, so that a dashed pen drawn on
// from the same position continues its pattern; the count wraps at a multiple
// of every built-in pattern's length so that it never overflows.
constexpr int kSolidPhaseCycle = 720720;

void Bresenham(POINT a, POINT b, const std::vector<int>& pat, int total, int& phase, Spans& on,
               Spans& off, const TRect& limit) {
  long long dx = std::llabs((long long)b.X - a.X), dy = std::llabs((long long)b.Y - a.Y);
  int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
  bool xMajor = dx >= dy;
  long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  auto [steps, lo, hi] = StepsNear(a, b, limit);
  if (steps == 0) return;
  if (lo >= hi) {
    phase += int(steps % std::max(total, 1));
    return;
  }
  phase += int(lo % std::max(total, 1));
  for (long long k = lo; k < hi; ++k) {
    long long m = (2 * k * minor + major) / (2 * major);
    long long x = xMajor ? a.X + sx * k : a.X + sx * m;
    long long y = xMajor ? a.Y + sy * m : a.Y + sy * k;
    bool isOn = pat.empty() || DashOn(pat, total, phase);
    (isOn ? on : off).push_back({int(y), {int(x), int(x) + 1}});
    ++phase;
  }
  phase += int((steps - hi) % std::max(total, 1));
  phase %= total > 0 ? total : kSolidPhaseCycle;
}

using Poly = std::vector<PointF>;

void Orient(Poly& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    auto& u = p[i];
    auto& v = p[(i + 1) % p.size()];
    a += u.X * v.Y - v.X * u.Y;
  }
  if (a < 0) std::reverse(p.begin(), p.end());
}

void AddDisk(std::vector<Poly>& out, PointF c, double r) {
  int n = std::clamp(int(r * 4), 16, 128);
  Poly p;
  for (int i = 0; i < n; ++i) {
    double t = 2 * M_PI * i / n;
    p.push_back({c.X + r * std::cos(t), c.Y + r * std::sin(t)});
  }
  out.push_back(std::move(p));
}

// A geometric stroke of a polyline (points at pixel centres).
void StrokeGeometric(std::vector<Poly>& out, const std::vector<PointF>& pts, bool closed, double h,
                     DWORD cap, DWORD join) {
  std::size_t n = pts.size();
  if (n == 0) return;
  auto len = [](PointF a, PointF b) { return std::hypot(b.X - a.X, b.Y - a.Y); };
  bool degenerate = true;
  for (std::size_t i = 1; i < n; ++i)
    if (len(pts[i - 1], pts[i]) > 1e-9) degenerate = false;
  if (degenerate) {
    if (closed) return;
    if (cap == PS_ENDCAP_ROUND) AddDisk(out, pts[0], h);
    else if (cap == PS_ENDCAP_SQUARE)
      out.push_back({{pts[0].X - h, pts[0].Y - h}, {pts[0].X + h, pts[0].Y - h},
                     {pts[0].X + h, pts[0].Y + h}, {pts[0].X - h, pts[0].Y + h}});
    return;
  }
  std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs; ++i) {
    PointF a = pts[i], b = pts[(i + 1) % n];
    double l = len(a, b);
    if (l < 1e-9) continue;
    double ux = (b.X - a.X) / l, uy = (b.Y - a.Y) / l;
    double nx = -uy * h, ny = ux * h;
    double e0 = 0, e1 = 0;
    if (!closed && cap == PS_ENDCAP_SQUARE) {
      if (i == 0) e0 = h;
      if (i == segs - 1) e1 = h;
    }
    PointF a2{a.X - ux * e0, a.Y - uy * e0}, b2{b.X + ux * e1, b.Y + uy * e1};
    Poly q = {{a2.X + nx, a2.Y + ny}, {b2.X + nx, b2.Y + ny}, {b2.X - nx, b2.Y - ny}, {a2.X - nx, a2.Y - ny}};
    Orient(q);
    out.push_back(std::move(q));
  }
  if (!closed && cap == PS_ENDCAP_ROUND) {
    AddDisk(out, pts[0], h);
    AddDisk(out, pts[n - 1], h);
  }
  // Joins.
  std::size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
  for (std::size_t i = first; i < last; ++i) {
    PointF v = pts[i], p = pts[(i + n - 1) % n], q = pts[(i + 1) % n];
    double l1 = len(p, v), l2 = len(v, q);
    if (l1 < 1e-9 || l2 < 1e-9) continue;
    if (join == PS_JOIN_ROUND) {
      AddDisk(out, v, h);
      continue;
    }
    PointF n1{-(v.Y - p.Y) / l1, (v.X - p.X) / l1}, n2{-(q.Y - v.Y) / l2, (q.X - v.X) / l2};
    double dot = n1.X * n2.X + n1.Y * n2.Y;
    for (int side : {1, -1}) {
      PointF s1{v.X + side * n1.X * h, v.Y + side * n1.Y * h};
      PointF s2{v.X + side * n2.X * h, v.Y + side * n2.Y * h};
      Poly t;
      if (join == PS_JOIN_MITER && 1 + dot > 0.02) {
        PointF m{v.X + side * h * (n1.X + n2.X) / (1 + dot), v.Y + side * h * (n1.Y + n2.Y) / (1 + dot)};
        t = {v, s1, m, s2};
      } else {
        t = {v, s1, s2};
      }
      Orient(t);
      out.push_back(std::move(t));
    }
  }
}

// Splits a polyline into dash pieces along its length.
std::vector<std::vector<PointF>> DashPieces(const std::vector<PointF>& pts, bool closed,
                                            const std::vector<int>& pat) {
  std::vector<PointF> path = pts;
  if (closed && !pts.empty()) path.push_back(pts.front());
  std::vector<std::vector<PointF>> out;
  int total = 0;
  for (int v : pat) total += v;
  if (total <= 0) {
    out.push_back(pts);
    return out;
  }
  std::size_t idx = 0;
  double remain = pat[0];
  bool on = true;
  std::vector<PointF> cur;
  if (!path.empty()) cur.push_back(path[0]);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    PointF a = path[i], b = path[i + 1];
    double l = std::hypot(b.X - a.X, b.Y - a.Y), t = 0;
    while (l - t > 1e-9) {
      double step = std::min(remain, l - t);
      t += step;
      remain -= step;
      PointF p{a.X + (b.X - a.X) * t / l, a.Y + (b.Y - a.Y) * t / l};
      if (on) cur.push_back(p);
      if (remain <= 1e-9) {
        if (on && cur.size() > 1) out.push_back(cur);
        cur.clear();
        on = !on;
        idx = (idx + 1) % pat.size();
        remain = pat[idx];
        if (on) cur.push_back(p);
      }
    }
  }
  if (on && cur.size() > 1) out.push_back(cur);
  return out;
}
}  // namespace

Stroke StrokePolyline(HDC dc, const PenObj* pen, const std::vector<POINT>& pts, bool closed, int* phase) {
  Stroke s;
  if (!pen || pen->DashStyle() == PS_NULL || pts.empty()) return s;
  int w = PenWidth(pen);
  bool geometric = pen->Geometric() && (w > 1 || pen->Extended);
  if (!geometric) {
    std::vector<int> pat = DashPattern(pen, false, 1);
    int total = 0;
    for (int v : pat) total += v;
    int local = 0;
    int& ph = phase ? *phase : local;
    Spans on, off;
    std::size_t n = pts.size();
    TRect limit = VisibleRegion(dc).Box();
    for (std::size_t i = 0; i + 1 < n; ++i) Bresenham(pts[i], pts[i + 1], pat, total, ph, on, off, limit);
    if (closed && n > 1) Bresenham(pts[n - 1], pts[0], pat, total, ph, on, off, limit);
    s.On = Region::FromSpans(std::move(on));
    if (dc->St.BkMode == OPAQUE) s.Off = Region::Combine(Region::FromSpans(std::move(off)), s.On, Region::Diff);
    return s;
  }
  double h = w / 2.0;
  DWORD cap = pen->Style & PS_ENDCAP_MASK, join = pen->Style & PS_JOIN_MASK;
  std::vector<PointF> fp;
  for (auto& p : pts) fp.push_back({p.X + 0.5, p.Y + 0.5});
  std::vector<int> pat = DashPattern(pen, true, w);
  std::vector<Poly> polys;
  if (pat.empty()) {
    StrokeGeometric(polys, fp, closed, h, cap, join);
  } else {
    if (!closed && cap == PS_ENDCAP_SQUARE && fp.size() >= 2) {
      // Dashes are laid over the whole covered length, caps included.
      auto extend = [h](PointF& end, PointF other) {
        double l = std::hypot(end.X - other.X, end.Y - other.Y);
        if (l < 1e-9) return;
        end.X += (end.X - other.X) / l * h;
        end.Y += (end.Y - other.Y) / l * h;
      };
      extend(fp.front(), fp[1]);
      extend(fp.back(), fp[fp.size() - 2]);
      cap = PS_ENDCAP_FLAT;
    }
    for (auto& piece : DashPieces(fp, closed, pat)) {
      if (cap == PS_ENDCAP_ROUND) {
        // Round ends stay inside the dash.
        double l = 0;
        for (std::size_t i = 1; i < piece.size(); ++i)
          l += std::hypot(piece[i].X - piece[i - 1].X, piece[i].Y - piece[i - 1].Y);
        if (l <= 2 * h) {
          PointF c{(piece.front().X + piece.back().X) / 2, (piece.front().Y + piece.back().Y) / 2};
          AddDisk(polys, c, h);
          continue;
        }
        auto pull = [h](PointF& end, PointF other) {
          double d = std::hypot(end.X - other.X, end.Y - other.Y);
          double k = std::min(h, d) / std::max(d, 1e-9);
          end.X += (other.X - end.X) * k;
          end.Y += (other.Y - end.Y) * k;
        };
        pull(piece.front(), piece[1]);
        pull(piece.back(), piece[piece.size() - 2]);
      }
      StrokeGeometric(polys, piece, false, h, cap, join);
    }
  }
  s.On = RasterPolygons(polys, WINDING);
  return s;
}

bool PaintSolidAxisLine(HDC dc, const PenObj* pen, POINT a, POINT b, int& phase) {
  if (dc->St.Rop2 != R2_COPYPEN || !pen || pen->DashStyle() == PS_NULL) return false;
  if (a.X != b.X && a.Y != b.Y) return false;
  if (pen->Geometric() && (PenWidth(pen) > 1 || pen->Extended)) return false;
  if (!DashPattern(pen, false, 1).empty()) return false;
  TRect vis;
  if (!VisibleRect(dc, vis)) return false;
  // The pixels the one-pixel line would set, as Bresenham steps them; a solid
  // pattern's phase counts the pixels stepped.
  auto [steps, lo, hi] = StepsNear(a, b, vis);
  if (steps == 0 || lo >= hi) return true;
  phase = int((unsigned(phase) + unsigned(hi - lo)) % unsigned(kSolidPhaseCycle));
  TRect px;
  if (a.Y == b.Y) {
    px = a.X < b.X ? TRect(int(a.X + lo), a.Y, int(a.X + hi), a.Y + 1)
                   : TRect(int(a.X - hi + 1), a.Y, int(a.X - lo + 1), a.Y + 1);
  } else {
    px = a.Y < b.Y ? TRect(a.X, int(a.Y + lo), a.X + 1, int(a.Y + hi))
                   : TRect(a.X, int(a.Y - hi + 1), a.X + 1, int(a.Y - lo + 1));
  }
  PaintVisibleRect(dc, IntersectRects(px, vis), SolidSource(dc, pen->IsDcPen ? dc->St.DcPenColor : pen->Color),
                   R2_COPYPEN);
  return true;
}

bool PaintSolidAxisGeometricLine(HDC dc, const PenObj* pen, POINT a, POINT b) {
  if (!pen || pen->DashStyle() != PS_SOLID || (a.X != b.X && a.Y != b.Y)) return false;
  const int w = PenWidth(pen);
  if (!pen->Geometric() || (w <= 1 && !pen->Extended)) return false;
  const DWORD cap = pen->Style & PS_ENDCAP_MASK;
  if (cap != PS_ENDCAP_SQUARE && cap != PS_ENDCAP_FLAT) return false;
  constexpr int kLimit = 1 << 16;  // well inside the rasteriser's range
  for (POINT p : {a, b})
    if (p.X <= -kLimit || p.X >= kLimit || p.Y <= -kLimit || p.Y >= kLimit) return false;
  if (a.X == b.X && a.Y == b.Y && cap == PS_ENDCAP_FLAT) return true;  // nothing to cover
  // The stroke is one rectangle around the pixel centres, lengthened by half
  // the width at square ends; it takes the pixels whose centres fall inside,
  // as the polygon rasteriser does (left and top edges in, right and bottom out).
  const double h = w / 2.0, ext = cap == PS_ENDCAP_SQUARE ? h : 0;
  const bool horizontal = a.Y == b.Y;
  const double lo = (horizontal ? std::min(a.X, b.X) : std::min(a.Y, b.Y)) + 0.5 - ext;
  const double hi = (horizontal ? std::max(a.X, b.X) : std::max(a.Y, b.Y)) + 0.5 + ext;
  const double mid = (horizontal ? a.Y : a.X) + 0.5;
  auto px = [](double v) { return int(std::ceil(v - 0.5)); };
  TRect r = horizontal ? TRect(px(lo), px(mid - h), px(hi), px(mid + h)) : TRect(px(mid - h), px(lo), px(mid + h), px(hi));
  if (!r.IsEmpty())
    PaintRegion(dc, Region(r), SolidSource(dc, pen->IsDcPen ? dc->St.DcPenColor : pen->Color), dc->St.Rop2);
  return true;
}

void PaintStroke(HDC dc, const PenObj* pen, const Stroke& s) {
  if (!s.On.IsEmpty()) PaintRegion(dc, s.On, SolidSource(dc, pen->IsDcPen ? dc->St.DcPenColor : pen->Color), dc->St.Rop2);
  if (!s.Off.IsEmpty()) PaintRegion(dc, s.Off, SolidSource(dc, dc->St.BkColor), dc->St.Rop2);
}

}  // namespace plat::gdi
