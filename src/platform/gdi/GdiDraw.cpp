// Lines, shapes, rectangles, edges, frame controls, pixels and paths.

#include <algorithm>
#include <cmath>

#include "platform/gdi/GdiInternal.h"

namespace plat {
using namespace gdi;

namespace {
// Extends the last figure with devTo, or starts a new figure when the path is empty or CloseFigure
// has closed the last one. devFrom is used only when a figure starts. Otherwise the figure's last
// point serves as the start.
void PathAddLine(HDC hdc, POINT devFrom, POINT devTo) {
  if (hdc->Path.empty() || hdc->Path.back().Closed) hdc->Path.push_back({{devFrom}, false});
  hdc->Path.back().Pts.push_back(devTo);
}

void PathAddFigure(HDC hdc, std::vector<POINT> dev, bool closed) {
  hdc->Path.push_back({std::move(dev), closed});
}

// A brush argument may be a system colour index plus one in place of a real handle, so a value of
// 6 becomes the brush of index 5. The offset keeps index 0 apart from a null handle, and null
// passes through unchanged.
HBRUSH ResolveBrushHandle(HBRUSH hbr) {
  auto v = reinterpret_cast<std::uintptr_t>(hbr);
  if (v >= 1 && v <= std::uintptr_t(COLOR_MENUBAR) + 1) return GetSysColorBrush(int(v) - 1);
  return hbr;
}

// Paints nothing when BrushSource gives no source for the brush, so callers needn't test for an
// empty brush themselves.
void FillDeviceRegion(HDC hdc, const Region& r, const BrushObj* b, int rop2) {
  auto src = BrushSource(hdc, b);
  if (src) PaintRegion(hdc, r, *src, rop2);
}

void FillDeviceRect(HDC hdc, const TRect& r, COLORREF c) {
  if (r.IsEmpty()) return;
  PaintRect(hdc, r, SolidSource(hdc, c), R2_COPYPEN);
}

// Outline and interior of a closed shape drawn with the DC's pen and brush.
// `shape(l, t, r, b, shrink)` gives the pixels of the shape whose outer edge
// runs along [l, r) x [t, b), pulled in by `shrink` pixels.
template <class Shape>
void DrawClosedShape(HDC hdc, TRect dev, Shape shape) {
  DCState& st = hdc->St;
  const PenObj* pen = st.Pen;
  bool nullPen = !pen || pen->DashStyle() == PS_NULL;
  if (nullPen) {
    // Without a pen the interior reaches one pixel less to the right and bottom.
    Region fill = shape(dev.Left, dev.Top, dev.Right - 1, dev.Bottom - 1, 0);
    FillDeviceRegion(hdc, fill, st.Brush, st.Rop2);
    return;
  }
  int w = PenWidth(pen);
  double l = dev.Left, t = dev.Top, r = dev.Right, b = dev.Bottom;
  // A wide pen is centred on the edge pixels. With w = 3 a side from 10 to 20 widens to 9 to 21
  // and the inner shape starts at 12, so the left side covers 9, 10 and 11. An even width puts its
  // extra pixel outside on the left and top: w = 4 gives 8 to 21. PS_INSIDEFRAME skips this and
  // keeps the whole pen within the box.
  if (w > 1 && pen->DashStyle() != PS_INSIDEFRAME) {
    l -= w / 2;
    t -= w / 2;
    r += (w - 1) / 2;
    b += (w - 1) / 2;
  }
  Region outer = shape(l, t, r, b, 0);
  Region inner = shape(l, t, r, b, w);
  // Interior and ring share no pixel, because the ring is the outer shape minus the inner one. So
  // a raster operation that reads the destination is applied once to a pixel, not twice.
  FillDeviceRegion(hdc, inner, st.Brush, st.Rop2);
  Region ring = Region::Combine(outer, inner, Region::Diff);
  int dash = pen->DashStyle();
  if (w == 1 && dash >= int(PS_DASH) && dash <= int(PS_DASHDOTDOT)) {
    // Dashed outline of a rectangle-like shape: walk the ring's border pixels.
    TRect box = ring.Box();
    std::vector<POINT> pts = {{box.Left, box.Top}, {box.Right - 1, box.Top},
                              {box.Right - 1, box.Bottom - 1}, {box.Left, box.Bottom - 1}};
    Stroke s = StrokePolyline(hdc, pen, pts, true);
    // Cutting both halves of the dash pattern to the ring keeps the stroke off the interior, which
    // is already painted.
    s.On = Region::Combine(s.On, ring, Region::And);
    s.Off = Region::Combine(s.Off, ring, Region::And);
    PaintStroke(hdc, pen, s);
    return;
  }
  PaintRegion(hdc, ring, SolidSource(hdc, pen->IsDcPen ? st.DcPenColor : pen->Color), st.Rop2);
}

// The pixels of a rectangle with whole sides pulled in by `shrink`: what the
// round rectangle without corners rasterises to, made without a raster.
TRect RectPixels(double l, double t, double r, double b, double shrink, RowWindow rows) {
  l += shrink, t += shrink, r -= shrink, b -= shrink;
  if (r <= l || b <= t) return {};
  // Converting a double outside int's range is undefined in C++, so the value is clamped first, to
  // 131072 either side of zero.
  const auto px = [](double v) { return int(std::clamp(v, -double(1 << 17), double(1 << 17))); };
  // Only the vertical extent is cut to the row window, and the cut adds no side of its own: where
  // a rectangle starts above the window, its outer and inner rectangles both begin at rows.Top,
  // which leaves no line row between them.
  const int x0 = px(l), x1 = px(r), y0 = std::max(px(t), rows.Top), y1 = std::min(px(b), rows.Bottom);
  if (x0 >= x1 || y0 >= y1) return {};
  return TRect(x0, y0, x1, y1);
}

// A rectangle with a solid pen or none: its interior and the four sides of
// its outline are rectangles, painted straight, the pixels DrawClosedShape
// paints through regions. False for other pens.
// Paints Outer in Line and Inner, within it, in Fill, both copied, each
// pixel once and under one look at the raster, where the visible part is
// Vis (a rectangle): what painting Outer and then Inner paints. False, with
// nothing painted, where the target is not a raster.
void FillFrame(const Raster& r, const TRect& vis, const TRect& outer, const TRect& inner, Pixel line, Pixel fill) {
  const int left = std::max({outer.Left, vis.Left, 0}), right = std::min({outer.Right, vis.Right, r.Width});
  const int top = std::max({outer.Top, vis.Top, 0}), bottom = std::min({outer.Bottom, vis.Bottom, r.Height});
  // The top byte is set to 0xFF because these pixels are written straight into the raster.
  const Pixel a = 0xFF000000u | line, b = 0xFF000000u | fill;
  // Pulls the inner columns into the visible span so that the three fills of a row meet without
  // gap or overlap. With outer 0 to 10, inner 1 to 9 and a clip starting at 5, the fill colour
  // covers 5 to 9 and the line colour 9 to 10. The max calls keep clamp's bounds in order when
  // nothing is visible and left exceeds right.
  const int innerLeft = std::clamp(inner.Left, left, std::max(left, right)), innerRight = std::clamp(inner.Right, innerLeft, std::max(innerLeft, right));
  for (int y = top; y < bottom && left < right; ++y) {
    Pixel* row = r.Row(y);
    // Rows above or below the inner rectangle belong wholly to the top or bottom side of the
    // outline.
    if (y < inner.Top || y >= inner.Bottom) {
      std::fill(row + left, row + right, a);
      continue;
    }
    std::fill(row + left, row + innerLeft, a);
    std::fill(row + innerLeft, row + innerRight, b);
    std::fill(row + innerRight, row + right, a);
  }
}

// A false result means that nothing was painted, so PaintPlainRectangle can go on to paint the
// same frame through PaintRect.
bool PaintCopiedFrame(HDC hdc, const TRect& vis, const TRect& outer, const TRect& inner, Pixel line, Pixel fill) {
  Raster r = OpenRaster(TargetSurface(hdc));
  if (!r.Ok()) return false;
  FillFrame(r, vis, outer, inner, line, fill);
  CloseRaster(r);
  return true;
}

// Fills the part of Area within Vis and the raster in one copied colour.
void FillVisible(const Raster& r, const TRect& vis, const TRect& area, Pixel colour) {
  const int left = std::max({area.Left, vis.Left, 0}), right = std::min({area.Right, vis.Right, r.Width});
  const int top = std::max({area.Top, vis.Top, 0}), bottom = std::min({area.Bottom, vis.Bottom, r.Height});
  const Pixel p = 0xFF000000u | colour;
  // Without this test an empty or reversed span would hand std::fill a start beyond its end.
  if (left >= right) return;
  for (int y = top; y < bottom; ++y) std::fill(r.Row(y) + left, r.Row(y) + right, p);
}

// PolyRectangle on a raster with a rectangular clip, copied colours, solid
// brushes and a solid pen of one pixel or none: each rectangle painted
// straight, under one look at the raster, the pixels Rectangle and
// FillRect paint. A rectangle of another kind is drawn by them in its
// turn. False, with nothing painted, where the selected tools or the
// target are of another kind.
bool PaintCopiedRects(HDC hdc, const RECT* rects, const HBRUSH* fills, int count) {
  DCState& st = hdc->St;
  const PenObj* pen = st.Pen;
  const bool penless = !pen || pen->DashStyle() == PS_NULL;
  const auto brush = BrushSource(hdc, st.Brush);
  TRect vis;
  // Pixels are overwritten directly here, so the operation must be a plain copy, the brush one
  // colour and the clip one rectangle. VisibleRect also fills in vis, which the loop relies on.
  if (st.Rop2 != R2_COPYPEN || !brush || !brush->Solid || !VisibleRect(hdc, vis)) return false;
  if (!penless && (pen->DashStyle() != PS_SOLID || PenWidth(pen) != 1)) return false;
  Raster r = OpenRaster(TargetSurface(hdc));
  if (!r.Ok()) return false;
  // The row window reaches past the visible rows by the pen width plus two, so cutting a tall
  // rectangle to it changes nothing that shows.
  const int margin = (pen ? PenWidth(pen) : 1) + 2;
  const RowWindow rows{ClampDevice((long long)vis.Top - margin), ClampDevice((long long)vis.Bottom + margin)};
  // Zero is only a filler for the penless case, where the loop moves on before line is read.
  const Pixel line = penless ? 0 : SolidSource(hdc, pen->IsDcPen ? st.DcPenColor : pen->Color).Color;
  // Drawn by the call of its own, the raster closed around it.
  const auto aside = [&](auto draw) {
    // The raster is closed before the other call because that call paints on the same surface
    // itself. It is opened again afterwards since the loop goes on writing through r.
    CloseRaster(r);
    draw();
    r = OpenRaster(TargetSurface(hdc));
  };
  for (int i = 0; i < count; ++i) {
    const RECT& rc = rects[i];
    // A fill brush makes this entry a FillRect: no outline, and the selected pen and brush play no
    // part. A null entry gets the selected pen and brush, as Rectangle does.
    if (fills && fills[i]) {
      const BrushObj* b = AsBrush(ResolveBrushHandle(fills[i]));
      const auto src = b ? BrushSource(hdc, b) : std::nullopt;
      // This rectangle isn't normalised, unlike the outlined ones below. With its sides reversed
      // it is empty to FillVisible and paints nothing.
      if (src && src->Solid) FillVisible(r, vis, ToDevice(hdc, rc), src->Color);
      else aside([&] { FillRect(hdc, &rc, fills[i]); });
      continue;
    }
    const TRect dev = Normalized(ToDevice(hdc, TRect(rc.Left, rc.Top, rc.Right, rc.Bottom)));
    if (dev.IsEmpty()) continue;
    if (penless) {
      // The brush reaches one pixel less to the right and bottom.
      FillVisible(r, vis, RectPixels(dev.Left, dev.Top, dev.Right - 1, dev.Bottom - 1, 0, rows), brush->Color);
      continue;
    }
    const TRect outer = RectPixels(dev.Left, dev.Top, dev.Right, dev.Bottom, 0, rows);
    const TRect inner = RectPixels(dev.Left, dev.Top, dev.Right, dev.Bottom, 1, rows);
    // A rectangle one or two pixels across is all outline: from 10 to 12 the inner span would run
    // from 11 to 11. The same holds when no inner row falls within the row window.
    if (inner.IsEmpty()) {
      FillVisible(r, vis, outer, line);
      continue;
    }
    // FillFrame takes for granted that the inner rectangle lies within the outer one, so anything
    // else goes through Rectangle.
    if (inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right && inner.Bottom <= outer.Bottom)
      FillFrame(r, vis, outer, inner, line, brush->Color);
    else
      aside([&] { Rectangle(hdc, rc.Left, rc.Top, rc.Right, rc.Bottom); });
  }
  CloseRaster(r);
  return true;
}

// Expects a normalised, non-empty device rectangle, which Rectangle provides. It returns false for
// dashed pens before painting anything, and Rectangle then falls back on DrawClosedShape.
bool PaintPlainRectangle(HDC hdc, const TRect& dev) {
  DCState& st = hdc->St;
  const PenObj* pen = st.Pen;
  // With a rectangular clip its box is the visible rows' box, no region made.
  TRect vis;
  const bool plainClip = VisibleRect(hdc, vis);
  const int margin = (pen ? PenWidth(pen) : 1) + 2;
  const RowWindow rows = plainClip ? RowWindow{ClampDevice((long long)vis.Top - margin), ClampDevice((long long)vis.Bottom + margin)}
                                   : VisibleRows(hdc);
  if (!pen || pen->DashStyle() == PS_NULL) {
    // Without a pen the interior reaches one pixel less to the right and bottom.
    const TRect fill = RectPixels(dev.Left, dev.Top, dev.Right - 1, dev.Bottom - 1, 0, rows);
    if (auto src = BrushSource(hdc, st.Brush); src && !fill.IsEmpty()) PaintRect(hdc, fill, *src, st.Rop2);
    return true;
  }
  if (pen->DashStyle() != PS_SOLID && pen->DashStyle() != PS_INSIDEFRAME) return false;
  const int w = PenWidth(pen);
  double l = dev.Left, t = dev.Top, r = dev.Right, b = dev.Bottom;
  // The same widening as in DrawClosedShape. The two must agree, or solid and dashed pens would
  // place their outlines differently.
  if (w > 1 && pen->DashStyle() != PS_INSIDEFRAME) {
    l -= w / 2;
    t -= w / 2;
    r += (w - 1) / 2;
    b += (w - 1) / 2;
  }
  const TRect outer = RectPixels(l, t, r, b, 0, rows), inner = RectPixels(l, t, r, b, w, rows);
  const auto fill = BrushSource(hdc, st.Brush);
  const PaintSource line = SolidSource(hdc, pen->IsDcPen ? st.DcPenColor : pen->Color);
  if (st.Rop2 == R2_COPYPEN && fill && fill->Solid && !inner.IsEmpty()) {
    // Copied colours: the inside painted over the whole leaves the outline.
    const bool within = inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right && inner.Bottom <= outer.Bottom;
    // The direct route needs a single clip rectangle and a target that opens as a raster. If
    // either is lacking, the two PaintRect calls below give the same picture, provided the outer
    // rectangle is painted first.
    if (plainClip && within && PaintCopiedFrame(hdc, vis, outer, inner, line.Color, fill->Color)) return true;
    PaintRect(hdc, outer, line, R2_COPYPEN);
    PaintRect(hdc, inner, *fill, R2_COPYPEN);
    return true;
  }
  // Other raster operations, or a brush that isn't solid, can't use the painting-over trick: a
  // pixel combined twice would come out wrong. From here on the interior and the sides are painted
  // as separate areas.
  if (fill && !inner.IsEmpty()) PaintRect(hdc, inner, *fill, st.Rop2);
  if (outer.IsEmpty()) return true;
  // The pen fills the whole rectangle when no interior is left.
  if (inner.IsEmpty()) {
    PaintRect(hdc, outer, line, st.Rop2);
    return true;
  }
  // The top and bottom sides take the full width with the corners, and the left and right sides
  // only the rows between. For an outer 10 by 10 and an inner 8 by 8 that is 10 + 10 + 8 + 8 = 36
  // pixels, exactly 100 - 64, so none is painted twice.
  PaintRect(hdc, TRect(outer.Left, outer.Top, outer.Right, inner.Top), line, st.Rop2);
  PaintRect(hdc, TRect(outer.Left, inner.Bottom, outer.Right, outer.Bottom), line, st.Rop2);
  PaintRect(hdc, TRect(outer.Left, inner.Top, inner.Left, inner.Bottom), line, st.Rop2);
  PaintRect(hdc, TRect(inner.Right, inner.Top, outer.Right, inner.Bottom), line, st.Rop2);
  return true;
}

// Shrinking moves the sides in and cuts the radii by the same amount, so the inner curve keeps the
// outer one's centre: a radius of 10 shrunk by 3 becomes 7. A radius smaller than the shrink stops
// at zero and leaves a square corner.
Region RoundShape(double l, double t, double r, double b, double rx, double ry, double shrink,
                  RowWindow rows) {
  return RasterRoundRect(l + shrink, t + shrink, r - shrink, b - shrink, std::max(0.0, rx - shrink),
                         std::max(0.0, ry - shrink), rows);
}
}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  PLAT_DC_OR(FALSE_);
  // The start must be worked out before the next line overwrites the current position.
  POINT a = ToDevice(hdc, st.Cur.X, st.Cur.Y), b = ToDevice(hdc, x, y);
  st.Cur = {x, y};
  // The path is tested before the recording: while a path is open, lines are only gathered, and
  // PaintPath later records or draws them as a whole.
  if (hdc->PathOpen) {
    PathAddLine(hdc, a, b);
    return TRUE_;
  }
  if (IsRecording(hdc)) return MetaLine(hdc, a, b), TRUE_;
  // Two direct routes for lines along an axis come first, and each returns false when it doesn't
  // apply. What remains goes through the general stroke. The dash phase lives in the DC state and
  // is handed on, so the pattern can run on across successive LineTo calls.
  if (PaintSolidAxisLine(hdc, st.Pen, a, b, st.DashPhase)) return TRUE_;
  if (PaintSolidAxisGeometricLine(hdc, st.Pen, a, b)) return TRUE_;
  Stroke s = StrokePolyline(hdc, st.Pen, {a, b}, false, &st.DashPhase);
  PaintStroke(hdc, st.Pen, s);
  return TRUE_;
}

// Draws between the given points alone: the current position is neither read nor moved, and the
// DC's dash phase isn't passed on. In a path the points become an open figure of their own.
BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  PLAT_DC_OR(FALSE_);
  if (!pts || count < 2) return FALSE_;
  std::vector<POINT> dev;
  for (int i = 0; i < count; ++i) dev.push_back(ToDevice(hdc, pts[i].X, pts[i].Y));
  if (hdc->PathOpen) {
    PathAddFigure(hdc, dev, false);
    return TRUE_;
  }
  if (IsRecording(hdc)) return MetaPoly(hdc, dev, MetaPolyKind::Line), TRUE_;
  PaintStroke(hdc, st.Pen, StrokePolyline(hdc, st.Pen, dev, false));
  return TRUE_;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, int count) {
  PLAT_DC_OR(FALSE_);
  // One point is enough here, because the current position supplies the start of the first
  // segment.
  if (!pts || count < 1) return FALSE_;
  std::vector<POINT> dev = {ToDevice(hdc, st.Cur.X, st.Cur.Y)};
  for (int i = 0; i < count; ++i) dev.push_back(ToDevice(hdc, pts[i].X, pts[i].Y));
  st.Cur = pts[count - 1];
  if (hdc->PathOpen) {
    // dev[0] is the current position, so the segments start at index 1. Going through PathAddLine
    // lets them continue the figure that earlier LineTo calls began.
    for (std::size_t i = 1; i < dev.size(); ++i) PathAddLine(hdc, dev[i - 1], dev[i]);
    return TRUE_;
  }
  if (IsRecording(hdc)) return MetaPoly(hdc, dev, MetaPolyKind::LineTo), TRUE_;
  PaintStroke(hdc, st.Pen, StrokePolyline(hdc, st.Pen, dev, false, &st.DashPhase));
  return TRUE_;
}

// Keeps the device points twice: as integers for the path, the recording and the outline, and as
// doubles for the rasteriser. Two points are accepted.
BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  PLAT_DC_OR(FALSE_);
  if (!pts || count < 2) return FALSE_;
  std::vector<POINT> dev;
  std::vector<PointF> poly;
  for (int i = 0; i < count; ++i) {
    dev.push_back(ToDevice(hdc, pts[i].X, pts[i].Y));
    poly.push_back({double(dev.back().X), double(dev.back().Y)});
  }
  if (hdc->PathOpen) {
    PathAddFigure(hdc, dev, true);
    return TRUE_;
  }
  if (IsRecording(hdc)) return MetaPoly(hdc, dev, MetaPolyKind::Gon), TRUE_;
  // The interior goes first, so that the outline drawn next covers its edge.
  FillDeviceRegion(hdc, RasterPolygons({poly}, st.PolyFill, VisibleRows(hdc)), st.Brush, st.Rop2);
  PaintStroke(hdc, st.Pen, StrokePolyline(hdc, st.Pen, dev, true));
  return TRUE_;
}

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  PLAT_DC_OR(FALSE_);
  TRect dev = Normalized(ToDevice(hdc, TRect(l, t, r, b)));
  // This comes before the test for an empty rectangle, so even one without area adds its closed
  // figure to the path.
  if (hdc->PathOpen) {
    PathAddFigure(hdc, {{dev.Left, dev.Top}, {dev.Right, dev.Top}, {dev.Right, dev.Bottom}, {dev.Left, dev.Bottom}}, true);
    return TRUE_;
  }
  if (dev.IsEmpty()) return TRUE_;
  if (IsRecording(hdc)) return MetaShape(hdc, dev, MetaShapeKind::Rectangle), TRUE_;
  if (PaintPlainRectangle(hdc, dev)) return TRUE_;
  // Reached only with a dashed pen. The lambda gives DrawClosedShape its outer and inner
  // rectangles, and an empty result has to become an empty Region.
  DrawClosedShape(hdc, dev, [rows = VisibleRows(hdc)](double l, double t, double r, double b, double s) {
    const TRect px = RectPixels(l, t, r, b, s, rows);
    return px.IsEmpty() ? Region() : Region(px);
  });
  return TRUE_;
}

BOOL PolyRectangle(HDC hdc, const RECT* rects, const HBRUSH* fills, int count) {
  {
    PLAT_DC_OR(FALSE_);
    if (!rects || count < 0) return FALSE_;
    // The fast route writes pixels at once, so it is barred while a path is open or the DC is
    // recording. When it returns false it has painted nothing, and the loop below can start from
    // the first rectangle.
    if (!hdc->PathOpen && !IsRecording(hdc) && PaintCopiedRects(hdc, rects, fills, count)) return TRUE_;
  }
  // Each in its turn, recorded as drawn.
  for (int i = 0; i < count; ++i) {
    const RECT& rc = rects[i];
    if (fills && fills[i]) FillRect(hdc, &rc, fills[i]);
    else Rectangle(hdc, rc.Left, rc.Top, rc.Right, rc.Bottom);
  }
  return TRUE_;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  TRect dev = Normalized(ToDevice(hdc, TRect(l, t, r, b)));
  if (dev.IsEmpty()) return TRUE_;
  if (IsRecording(hdc)) return MetaShape(hdc, dev, MetaShapeKind::Ellipse), TRUE_;
  DrawClosedShape(hdc, dev, [rows = VisibleRows(hdc)](double l, double t, double r, double b, double s) {
    // The radii are taken from the box passed in, not from the original one, so a wide pen's
    // enlarged box still gives a full ellipse.
    return RoundShape(l, t, r, b, (r - l) / 2, (b - t) / 2, s, rows);
  });
  return TRUE_;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  TRect dev = Normalized(ToDevice(hdc, TRect(l, t, r, b)));
  if (dev.IsEmpty()) return TRUE_;
  if (IsRecording(hdc)) return MetaShape(hdc, dev, MetaShapeKind::RoundRect, std::abs(w), std::abs(h)), TRUE_;
  // w and h are the full width and height of the corner ellipse and may be negative: both 10 and
  // -10 give a radius of 5.
  double rx = std::abs(double(w)) / 2.0, ry = std::abs(double(h)) / 2.0;
  DrawClosedShape(hdc, dev, [rx, ry, rows = VisibleRows(hdc)](double l, double t, double r, double b, double s) {
    return RoundShape(l, t, r, b, rx, ry, s, rows);
  });
  return TRUE_;
}

namespace {
// FillRect and FrameRect: `paint(dev, brush)` paints the device rectangle's
// shape with the brush. 0 without a rectangle or brush, else 1.
template <class Paint>
int PaintRectWithBrush(HDC hdc, const RECT* rc, HBRUSH hbr, Paint paint) {
  PLAT_DC_OR(0);
  auto* b = AsBrush(ResolveBrushHandle(hbr));
  if (!rc || !b) return 0;
  TRect dev = ToDevice(hdc, *rc);
  // An empty rectangle counts as success with nothing painted. The sides aren't swapped into order
  // here, unlike in Rectangle.
  if (dev.IsEmpty()) return 1;
  paint(dev, b);
  return 1;
}
}  // namespace

// Copies the brush whatever raster operation is selected in the DC, since R2_COPYPEN is passed
// instead of the DC's own.
int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  return PaintRectWithBrush(hdc, rc, hbr, [hdc](const TRect& dev, const BrushObj* b) {
    if (auto src = BrushSource(hdc, b)) PaintRect(hdc, dev, *src, R2_COPYPEN);
  });
}

// The frame is the rectangle minus itself pulled in by one pixel, so it lies inside the rectangle
// and is one pixel thick whatever pen is selected.
int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr) {
  return PaintRectWithBrush(hdc, rc, hbr, [hdc](const TRect& dev, const BrushObj* b) {
    FillDeviceRegion(hdc,
                     Region::Combine(Region(dev), Region({dev.Left + 1, dev.Top + 1, dev.Right - 1, dev.Bottom - 1}),
                                     Region::Diff),
                     b, R2_COPYPEN);
  });
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!rc) return FALSE_;
  TRect dev = ToDevice(hdc, *rc);
  // R2_NOT inverts the destination and ignores the source colour, so an empty PaintSource will do.
  if (!dev.IsEmpty()) PaintRegion(hdc, Region(dev), PaintSource{}, R2_NOT);
  return TRUE_;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!rc) return FALSE_;
  TRect d = ToDevice(hdc, *rc);
  if (d.IsEmpty()) return TRUE_;
  // Every other pixel of the border, inverted; drawing it again restores it.
  std::vector<std::pair<int, std::pair<int, int>>> px;
  auto add = [&](int x, int y) {
    // The pattern depends on device coordinates, not on the rectangle's corner: (10, 10) is
    // inverted and (11, 10) is not. The same rectangle at the same place therefore yields the same
    // pixels, which lets a second call undo the first.
    if (((x + y) & 1) == 0) px.push_back({y, {x, x + 1}});
  };
  for (int x = d.Left; x < d.Right; ++x) {
    add(x, d.Top);
    // In a rectangle one pixel high the top and bottom rows are the same, and this test keeps its
    // pixels from being listed twice. The loop for the sides does likewise for a width of one.
    if (d.Bottom - 1 != d.Top) add(x, d.Bottom - 1);
  }
  // The corners were added with the top and bottom rows, so the sides leave out both end rows.
  for (int y = d.Top + 1; y < d.Bottom - 1; ++y) {
    add(d.Left, y);
    if (d.Right - 1 != d.Left) add(d.Right - 1, y);
  }
  PaintRegion(hdc, Region::FromSpans(std::move(px)), PaintSource{}, R2_NOT);
  return TRUE_;
}

BOOL DrawEdge(HDC hdc, RECT* rc, UINT edge, UINT flags) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!rc) return FALSE_;
  TRect r = *rc;
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  struct Ring {
    int Lt, Rb;
  };
  // Holds up to two one-pixel rings, outermost first, each with a colour for left and top and one
  // for right and bottom. BF_MONO takes precedence over BF_FLAT when both are set.
  std::vector<Ring> rings;
  if (flags & BF_MONO) {
    if (outer) rings.push_back({COLOR_WINDOWFRAME, COLOR_WINDOWFRAME});
    if (inner) rings.push_back({COLOR_WINDOW, COLOR_WINDOW});
  } else if (flags & BF_FLAT) {
    if (outer) rings.push_back({COLOR_BTNSHADOW, COLOR_BTNSHADOW});
    if (inner) rings.push_back({COLOR_BTNFACE, COLOR_BTNFACE});
  } else {
    if (outer) {
      bool raised = outer & BDR_RAISEDOUTER;
      rings.push_back(raised ? Ring{COLOR_3DLIGHT, COLOR_3DDKSHADOW} : Ring{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT});
    }
    if (inner) {
      bool raised = inner & BDR_RAISEDINNER;
      rings.push_back(raised ? Ring{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW} : Ring{COLOR_3DDKSHADOW, COLOR_3DLIGHT});
    }
  }
  if (!(flags & BF_DIAGONAL)) {
    for (auto& ring : rings) {
      // A small rectangle can be used up by the first ring, and then the second isn't drawn.
      if (r.IsEmpty()) break;
      TRect d = ToDevice(hdc, r);
      COLORREF lt = GetSysColor(ring.Lt), rb = GetSysColor(ring.Rb);
      // Left and top stop one pixel short, which leaves the bottom left and top right corners to
      // the right and bottom colour. In a 10 by 10 box the left side covers rows 0 to 8, and the
      // bottom side covers all of row 9.
      if (flags & BF_LEFT) FillDeviceRect(hdc, {d.Left, d.Top, d.Left + 1, d.Bottom - 1}, lt);
      if (flags & BF_TOP) FillDeviceRect(hdc, {d.Left, d.Top, d.Right - 1, d.Top + 1}, lt);
      if (flags & BF_RIGHT) FillDeviceRect(hdc, {d.Right - 1, d.Top, d.Right, d.Bottom}, rb);
      if (flags & BF_BOTTOM) FillDeviceRect(hdc, {d.Left, d.Bottom - 1, d.Right, d.Bottom}, rb);
      // Only the sides asked for are pulled in, so the next ring, the middle and the rectangle
      // returned through BF_ADJUST still reach the edge where no side was drawn.
      if (flags & BF_LEFT) ++r.Left;
      if (flags & BF_TOP) ++r.Top;
      if (flags & BF_RIGHT) --r.Right;
      if (flags & BF_BOTTOM) --r.Bottom;
    }
  }
  if ((flags & BF_MIDDLE) && !r.IsEmpty())
    FillDeviceRect(hdc, ToDevice(hdc, r), GetSysColor((flags & (BF_MONO | BF_FLAT)) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rc = r;
  return TRUE_;
}

namespace {
// Centres the largest square that fits. In a 20 by 13 rectangle it is 13 wide with 3 columns to
// its left and 4 to its right. The 64-bit arithmetic keeps extreme coordinates from overflowing,
// and a negative width or height gives a square of size zero.
TRect SquareIn(const TRect& r) {
  long long w = (long long)r.Right - r.Left, h = (long long)r.Bottom - r.Top;
  long long s = std::max(0LL, std::min(w, h));
  long long l = r.Left + (w - s) / 2, t = r.Top + (h - s) / 2;
  return {ClampDevice(l), ClampDevice(t), ClampDevice(l + s), ClampDevice(t + s)};
}

void DrawCheckMark(HDC hdc, const TRect& interior, COLORREF color) {
  static const char* kCheck[7] = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
  int x0 = interior.Left + (interior.Width() - 7) / 2, y0 = interior.Top + (interior.Height() - 7) / 2;
  std::vector<std::pair<int, std::pair<int, int>>> px;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (kCheck[y][x] == 'X') px.push_back({y0 + y, {x0 + x, x0 + x + 1}});
  // The mark is always 7 by 7. In an interior 5 wide it would start one pixel outside, so it is
  // cut to the interior to keep the box's edge whole.
  Region mark = Region::Combine(Region::FromSpans(std::move(px)), Region(interior), Region::And);
  PaintRegion(hdc, mark, SolidSource(hdc, color), R2_COPYPEN);
}

void DrawRadio(HDC hdc, TRect box, UINT state) {
  int s = box.Width();
  if (s <= 0) return;
  double l = box.Left, t = box.Top, r = box.Right, b = box.Bottom;
  double cx = (l + r) / 2, cy = (t + b) / 2;
  // The three disks are nested one pixel apart, and the difference between two neighbours is a
  // ring one pixel wide. box must be square, as SquareIn makes it, because one radius serves both
  // directions.
  auto disk = [&](double inset) { return RasterRoundRect(l + inset, t + inset, r - inset, b - inset, s / 2.0 - inset, s / 2.0 - inset); };
  Region d0 = disk(0), d1 = disk(1), d2 = disk(2);
  auto split = [&](const Region& ring, int ltColor, int rbColor) {
    std::vector<std::pair<int, std::pair<int, int>>> lt, rb;
    ring.ForEachRect([&](const TRect& rc) {
      // Sorts pixels by the diagonal from bottom left to top right, measured at their centres. In
      // a box from 0 to 13 the centre is 6.5, so pixel (0, 6) gives -6 and goes to the left and
      // top colour, while (0, 12) gives exactly 0 and goes to the other.
      for (int y = rc.Top; y < rc.Bottom; ++y)
        for (int x = rc.Left; x < rc.Right; ++x)
          ((x + 0.5 - cx) + (y + 0.5 - cy) < 0 ? lt : rb).push_back({y, {x, x + 1}});
    });
    PaintRegion(hdc, Region::FromSpans(std::move(lt)), SolidSource(hdc, GetSysColor(ltColor)), R2_COPYPEN);
    PaintRegion(hdc, Region::FromSpans(std::move(rb)), SolidSource(hdc, GetSysColor(rbColor)), R2_COPYPEN);
  };
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    PaintRegion(hdc, Region::Combine(d0, d1, Region::Diff),
                SolidSource(hdc, GetSysColor((state & DFCS_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW)), R2_COPYPEN);
    // This style has one ring, so the face must grow to the second disk, or the pixels of the
    // missing ring would stay unpainted.
    d2 = d1;
  } else {
    split(Region::Combine(d0, d1, Region::Diff), COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    split(Region::Combine(d1, d2, Region::Diff), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
  PaintRegion(hdc, d2, SolidSource(hdc, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW)), R2_COPYPEN);
  if (state & DFCS_CHECKED) {
    // The dot is a third of the box and at least two pixels. For a box from 0 to 13 it is 4 wide,
    // and its left edge, 4.5, rounds to 5. Rounding the edges keeps the dot on whole pixels.
    double dot = std::max(2.0, std::round(s / 3.0));
    double dl = std::round(cx - dot / 2), dt = std::round(cy - dot / 2);
    Region d = RasterRoundRect(dl, dt, dl + dot, dt + dot, dot / 2, dot / 2);
    PaintRegion(hdc, d, SolidSource(hdc, GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT)), R2_COPYPEN);
  }
}

void DrawArrow(HDC hdc, const TRect& face, int dir, COLORREF color, int shift) {
  int s = std::min(face.Width(), face.Height());
  int ah = std::max(1, (s + 1) / 4);  // arrow height; width 2 * ah - 1
  double cx = face.Left + face.Width() / 2.0 + shift, cy = face.Top + face.Height() / 2.0 + shift;
  std::vector<std::pair<int, std::pair<int, int>>> px;
  int top = int(std::floor(cy - ah / 2.0)), left = int(std::floor(cx - ah / 2.0));
  int mid = int(std::floor(cx)), midy = int(std::floor(cy));
  // For a 16 by 16 face the height is 4, and an upward arrow has rows 1, 3, 5 and 7 pixels wide.
  // dir is 0 for up, 1 for down, 2 for left and 3 for right. The sideways arrows are built the
  // same way, column by column.
  for (int i = 0; i < ah; ++i) {
    int half = (dir == 0 || dir == 2) ? i : ah - 1 - i;  // up/left grow, down/right shrink
    if (dir == 0 || dir == 1)
      px.push_back({top + i, {mid - half, mid + half + 1}});
    else
      for (int y = midy - half; y <= midy + half; ++y) px.push_back({y, {left + i, left + i + 1}});
  }
  PaintRegion(hdc, Region::FromSpans(std::move(px)), SolidSource(hdc, color), R2_COPYPEN);
}
}  // namespace

BOOL DrawFrameControl(HDC hdc, RECT* rc, UINT type, UINT state) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!rc) return FALSE_;
  // Everything below works on copies, so the caller's rectangle is left as it was.
  TRect r = *rc;
  if (type == DFC_BUTTON) {
    // The low byte picks the kind of control, and the flags above it carry its condition, such as
    // pushed or checked.
    UINT kind = state & 0xFF;
    if (kind & DFCS_BUTTONPUSH) {
      UINT f = BF_RECT | BF_MIDDLE | BF_SOFT | ((state & DFCS_FLAT) ? UINT(BF_FLAT) : 0u);
      if (state & (DFCS_PUSHED | DFCS_CHECKED))
        DrawEdge(hdc, &r, EDGE_SUNKEN, f);
      else
        DrawEdge(hdc, &r, EDGE_RAISED, f);
      return TRUE_;
    }
    if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
      DrawRadio(hdc, ToDevice(hdc, SquareIn(r)), state);
      return TRUE_;
    }
    // Check box (two or three states).
    TRect box = SquareIn(r);
    // BF_ADJUST makes DrawEdge shrink box to the interior, and the fill and the check mark below
    // depend on that.
    UINT f = BF_RECT | BF_ADJUST;
    if (state & DFCS_FLAT) f |= BF_FLAT;
    if (state & DFCS_MONO) f |= BF_MONO;
    DrawEdge(hdc, &box, EDGE_SUNKEN, f);
    // A checked three-state box gets the grey face, and below a dimmed mark, to set its third
    // state apart from a plain check.
    bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) || ((kind & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED));
    FillDeviceRect(hdc, ToDevice(hdc, box), GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
      bool dim = (state & DFCS_INACTIVE) || (kind & DFCS_BUTTON3STATE);
      DrawCheckMark(hdc, ToDevice(hdc, box), GetSysColor(dim ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
    }
    return TRUE_;
  }
  if (type == DFC_SCROLL) {
    UINT kind = state & 0xFF;
    UINT f = BF_RECT | BF_MIDDLE | ((state & DFCS_FLAT) ? UINT(BF_FLAT) : 0u);
    TRect face = r;
    DrawEdge(hdc, &face, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, f);
    if (kind == DFCS_SCROLLSIZEGRIP) return TRUE_;
    // Kinds not named here point right.
    int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLDOWN || kind == DFCS_SCROLLCOMBOBOX ? 1
              : kind == DFCS_SCROLLLEFT ? 2 : 3;
    TRect d = ToDevice(hdc, r);
    int shift = (state & DFCS_PUSHED) ? 1 : 0;
    if (state & DFCS_INACTIVE) {
      // The highlight copy, one pixel down and to the right, must come first: the shadow arrow
      // then covers all but its rim, which gives the engraved look of a disabled arrow.
      DrawArrow(hdc, d, dir, GetSysColor(COLOR_BTNHIGHLIGHT), shift + 1);
      DrawArrow(hdc, d, dir, GetSysColor(COLOR_BTNSHADOW), shift);
    } else {
      DrawArrow(hdc, d, dir, GetSysColor(COLOR_BTNTEXT), shift);
    }
    return TRUE_;
  }
  return FALSE_;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  PLAT_DC_OR(CLR_INVALID);
  (void)st;
  POINT p = ToDevice(hdc, x, y);
  // This test also guards the indexing of the raster row below, which has no bounds check of its
  // own.
  if (!VisibleRegion(hdc).Contains(p.X, p.Y)) return CLR_INVALID;
  Raster r = OpenRaster(TargetSurface(hdc));
  if (!r.Ok()) return CLR_INVALID;
  return PixelToRgb(r.Row(p.Y)[p.X] & 0xFFFFFF);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  PLAT_DC_OR(CLR_INVALID);
  (void)st;
  POINT p = ToDevice(hdc, x, y);
  if (!VisibleRegion(hdc).Contains(p.X, p.Y)) return CLR_INVALID;
  PaintSource src = SolidSource(hdc, color);
  PaintRegion(hdc, Region(TRect(p.X, p.Y, p.X + 1, p.Y + 1)), src, R2_COPYPEN);
  // Returns the colour the paint source holds for this DC, which needn't be the exact colour
  // passed in.
  return PixelToRgb(src.Color);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) == CLR_INVALID ? FALSE_ : TRUE_;
}

// colors holds h rows of w entries without padding. Entries equal to key leave the pixel beneath
// as it was, and the rest replace it.
BOOL GdiSetKeyedPixels(HDC hdc, int x, int y, int w, int h, const COLORREF* colors, COLORREF key) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (w <= 0 || h <= 0 || !colors || TargetIsMono(hdc)) return FALSE_;
  Raster r = OpenRaster(TargetSurface(hdc));
  if (!r.Ok() || r.Alpha) return FALSE_;
  const POINT o = ToDevice(hdc, x, y);
  const TRect block(o.X, o.Y, ClampDevice((long long)o.X + w), ClampDevice((long long)o.Y + h));
  VisibleRegion(hdc).ForEachRectIn(block, [&](const TRect& rc) {
    for (int dy = rc.Top; dy < rc.Bottom; ++dy) {
      if (dy < 0 || dy >= r.Height) continue;
      Pixel* row = r.Row(dy);
      // The source row is counted from the block's own origin, not from the clip rectangle, so a
      // partly hidden block stays aligned. With the block at y = 5 and w = 4, device row 7 starts
      // at entry 8.
      const COLORREF* src = colors + std::size_t(dy - o.Y) * std::size_t(w);
      for (int dx = std::max(rc.Left, 0); dx < std::min(rc.Right, r.Width); ++dx) {
        const COLORREF c = src[dx - o.X];
        if (c != key) row[dx] = 0xFF000000u | RgbToPixel(c);
      }
    }
  });
  CloseRaster(r);
  return TRUE_;
}

// ---- regions painted ------------------------------------------------------------
namespace {
// Takes the region by value, so moving it leaves the one behind the caller's handle alone. The
// shift is the device position of the logical origin.
Region LogicalToDevice(HDC hdc, Region r) {
  POINT o = ToDevice(hdc, 0, 0);
  r.Offset(o.X, o.Y);
  return r;
}
}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH hbr) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  auto* r = AsRegion(rgn);
  auto* b = AsBrush(ResolveBrushHandle(hbr));
  if (!r || !b) return FALSE_;
  FillDeviceRegion(hdc, LogicalToDevice(hdc, r->Rgn), b, R2_COPYPEN);
  return TRUE_;
}

// Uses the DC's selected brush and raster operation, where FillRgn takes a brush and copies it.
BOOL PaintRgn(HDC hdc, HRGN rgn) {
  PLAT_DC_OR(FALSE_);
  auto* r = AsRegion(rgn);
  if (!r) return FALSE_;
  FillDeviceRegion(hdc, LogicalToDevice(hdc, r->Rgn), st.Brush, st.Rop2);
  return TRUE_;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  auto* r = AsRegion(rgn);
  if (!r) return FALSE_;
  PaintRegion(hdc, LogicalToDevice(hdc, r->Rgn), PaintSource{}, R2_NOT);
  return TRUE_;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH hbr, int w, int h) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  auto* r = AsRegion(rgn);
  auto* b = AsBrush(ResolveBrushHandle(hbr));
  if (!r || !b || w < 0 || h < 0) return FALSE_;
  Region eroded = r->Rgn;
  // A pixel stays in eroded only if the region also holds the pixels w to its left and right and h
  // above and below. A 10 by 10 region with w = 2 and h = 1 keeps 6 by 8, so the frame is two
  // pixels wide at the sides and one at top and bottom. With both zero nothing is painted.
  for (auto [dx, dy] : {std::pair{w, 0}, {-w, 0}, {0, h}, {0, -h}}) {
    Region shifted = r->Rgn;
    shifted.Offset(dx, dy);
    eroded = Region::Combine(eroded, shifted, Region::And);
  }
  FillDeviceRegion(hdc, LogicalToDevice(hdc, Region::Combine(r->Rgn, eroded, Region::Diff)), b, R2_COPYPEN);
  return TRUE_;
}

// ---- paths ----------------------------------------------------------------------
BOOL BeginPath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  hdc->Path.clear();
  hdc->PathOpen = true;
  hdc->PathDone = false;
  return TRUE_;
}

BOOL EndPath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!hdc->PathOpen) return FALSE_;
  hdc->PathOpen = false;
  hdc->PathDone = true;
  return TRUE_;
}

BOOL CloseFigure(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!hdc->PathOpen || hdc->Path.empty()) return FALSE_;
  // Besides joining the end to the start when stroked, this makes the next PathAddLine begin a new
  // figure.
  hdc->Path.back().Closed = true;
  return TRUE_;
}

BOOL AbortPath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  hdc->Path.clear();
  hdc->PathOpen = hdc->PathDone = false;
  return TRUE_;
}

namespace {
// The path's area; painting needs only the rows the DC shows.
Region PathRegion(HDC hdc, RowWindow Rows = {}) {
  std::vector<std::vector<PointF>> polys;
  for (auto& f : hdc->Path) {
    std::vector<PointF> p;
    for (auto& pt : f.Pts) p.push_back({double(pt.X), double(pt.Y)});
    polys.push_back(std::move(p));
  }
  return RasterPolygons(polys, hdc->St.PolyFill, Rows);
}

// Draws the finished path; a recording keeps it as a path.
BOOL PaintPath(HDC hdc, MetaPathKind Kind) {
  if (!hdc->PathDone) return FALSE_;
  DCState& st = hdc->St;
  if (IsRecording(hdc)) {
    MetaPath(hdc, Kind);
  } else {
    // Fill before stroke, so that the outline lies over the edge of the interior.
    if (Kind != MetaPathKind::Stroke) FillDeviceRegion(hdc, PathRegion(hdc, VisibleRows(hdc)), st.Brush, st.Rop2);
    if (Kind != MetaPathKind::Fill)
      for (auto& f : hdc->Path)
        PaintStroke(hdc, st.Pen, StrokePolyline(hdc, st.Pen, f.Pts, f.Closed || Kind == MetaPathKind::StrokeAndFill));
  }
  // Painting uses up the path, recorded or drawn. A second call fails until a new path has been
  // begun and ended.
  hdc->Path.clear();
  hdc->PathDone = false;
  return TRUE_;
}
}  // namespace

HRGN PathToRegion(HDC hdc) {
  PLAT_DC_OR(nullptr);
  (void)st;
  if (!hdc->PathDone) return nullptr;
  // No row window is given, because the caller may use the region for more than what this DC shows
  // now.
  Region r = PathRegion(hdc);
  // The region is in device coordinates.
  hdc->Path.clear();
  hdc->PathDone = false;
  // An empty region is created only to obtain a handle, and the real area is then moved into its
  // object. The caller owns the handle.
  HRGN h = CreateRectRgn(0, 0, 0, 0);
  AsRegion(h)->Rgn = std::move(r);
  return h;
}

BOOL FillPath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  return PaintPath(hdc, MetaPathKind::Fill);
}

BOOL StrokePath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  return PaintPath(hdc, MetaPathKind::Stroke);
}

BOOL StrokeAndFillPath(HDC hdc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  return PaintPath(hdc, MetaPathKind::StrokeAndFill);
}

}  // namespace plat
