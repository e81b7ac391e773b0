// Pixel regions and the region functions.

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

namespace {
using Spans = std::vector<std::pair<int, int>>;

// Cuts the row at each edge of either operand. Between two neighbouring cuts neither side changes,
// so one test at x0 settles the whole piece. With a = [0,10), b = [4,6) and Diff, the cuts 0, 4,
// 6, 10 give [0,4) and [6,10). Both inputs must be sorted and free of overlaps, because ia and ib
// only move forward.
Spans CombineSpans(const Spans& a, const Spans& b, Region::Op op) {
  std::vector<int> xs;
  xs.reserve((a.size() + b.size()) * 2);
  for (auto& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (auto& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  std::size_t ia = 0, ib = 0;
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    int x0 = xs[i], x1 = xs[i + 1];
    while (ia < a.size() && a[ia].second <= x0) ++ia;
    while (ib < b.size() && b[ib].second <= x0) ++ib;
    bool inA = ia < a.size() && a[ia].first <= x0;
    bool inB = ib < b.size() && b[ib].first <= x0;
    bool in = false;
    switch (op) {
      case Region::And: in = inA && inB; break;
      case Region::Or: in = inA || inB; break;
      case Region::Xor: in = inA != inB; break;
      case Region::Diff: in = inA && !inB; break;
    }
    if (!in) continue;
    // Joins pieces that touch, so a run of pixels always comes out as one span. AppendBand
    // compares span lists directly and ContainsRect looks for a single covering span; both depend
    // on this.
    if (!out.empty() && out.back().second == x0)
      out.back().second = x1;
    else
      out.emplace_back(x0, x1);
  }
  return out;
}

// The caller owns idx and keeps it between calls, so y must not decrease from one call to the
// next. A null result means y falls in a gap between bands or outside them all.
const Spans* SpansAt(const std::vector<Band>& bands, std::size_t& idx, int y) {
  while (idx < bands.size() && bands[idx].Bottom <= y) ++idx;
  if (idx < bands.size() && bands[idx].Top <= y) return &bands[idx].Spans;
  return nullptr;
}
}  // namespace

Region::Region(const TRect& r) {
  if (!r.IsEmpty()) FBands.push_back({r.Top, r.Bottom, {{r.Left, r.Right}}});
}

// Bands must arrive from top to bottom. A band that touches the previous one and has equal spans
// extends it: rows 3-4 and 4-5 with the same spans become one band 3-5.
void Region::AppendBand(int top, int bottom, Spans&& spans) {
  // No band is stored without spans, which lets Box call front() and back() on any band's spans.
  if (spans.empty() || top >= bottom) return;
  if (!FBands.empty() && FBands.back().Bottom == top && FBands.back().Spans == spans) {
    FBands.back().Bottom = bottom;
    return;
  }
  FBands.push_back({top, bottom, std::move(spans)});
}

Region Region::Combine(const Region& a, const Region& b, Op op) {
  if (op == And && (a.IsEmpty() || b.IsEmpty())) return {};
  if ((op == Or || op == Xor) && b.IsEmpty()) return a;
  if ((op == Or || op == Xor) && a.IsEmpty()) return b;
  if (op == Diff && (a.IsEmpty() || b.IsEmpty())) return a;
  if (op == And && a.IsRect() && b.IsRect()) {
    // Two rectangles meet in a rectangle (or nothing).
    const Band& x = a.FBands[0];
    const Band& y = b.FBands[0];
    // Rectangles that don't meet give a left edge at or past the right one, or a top at or past
    // the bottom. The constructor's IsEmpty test then leaves the region without bands.
    return Region(TRect(std::max(x.Spans[0].first, y.Spans[0].first), std::max(x.Top, y.Top),
                        std::min(x.Spans[0].second, y.Spans[0].second), std::min(x.Bottom, y.Bottom)));
  }
  // Same method as CombineSpans, turned vertical: within a strip between two neighbouring band
  // edges both regions keep the same spans, so one merge serves all its rows.
  std::vector<int> ys;
  for (auto& band : a.FBands) ys.insert(ys.end(), {band.Top, band.Bottom});
  for (auto& band : b.FBands) ys.insert(ys.end(), {band.Top, band.Bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  std::size_t ia = 0, ib = 0;
  // Stands in for the operand that has no band in this strip, so Or, Xor and Diff still pass the
  // other side through as the operation demands.
  static const Spans kEmpty;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    const Spans* sa = SpansAt(a.FBands, ia, ys[i]);
    const Spans* sb = SpansAt(b.FBands, ib, ys[i]);
    if (!sa && !sb) continue;
    // Strips cut only because of the other region's edges are joined again here, and strips with
    // no result are dropped.
    out.AppendBand(ys[i], ys[i + 1], CombineSpans(sa ? *sa : kEmpty, sb ? *sb : kEmpty, op));
  }
  return out;
}

// Takes entries of {row, {left, right}} in any order, overlapping or not. Sorting by row and then
// by left edge means a new span can only overlap or touch the last one in its row.
Region Region::FromSpans(std::vector<std::pair<int, std::pair<int, int>>> spans) {
  std::sort(spans.begin(), spans.end());
  Region out;
  std::size_t i = 0;
  while (i < spans.size()) {
    int y = spans[i].first;
    Spans row;
    for (; i < spans.size() && spans[i].first == y; ++i) {
      auto s = spans[i].second;
      if (s.first >= s.second) continue;
      // The max matters when a span lies inside the previous one: after [0,10), the span [2,5)
      // must leave the right edge at 10.
      if (!row.empty() && s.first <= row.back().second)
        row.back().second = std::max(row.back().second, s.second);
      else
        row.push_back(s);
    }
    out.AppendBand(y, y + 1, std::move(row));
  }
  return out;
}

int Region::Complexity() const {
  if (FBands.empty()) return NULLREGION;
  return IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

// The first and last bands give the vertical extent, but any band may be the widest, so left and
// right need the full scan.
TRect Region::Box() const {
  if (FBands.empty()) return {};
  TRect r(FBands.front().Spans.front().first, FBands.front().Top,
          FBands.front().Spans.back().second, FBands.back().Bottom);
  for (auto& b : FBands) {
    r.Left = std::min(r.Left, b.Spans.front().first);
    r.Right = std::max(r.Right, b.Spans.back().second);
  }
  return r;
}

// Bands are sorted and don't overlap, so a binary search finds the first one ending below y. That
// band may still start below y, which means the point is in a gap.
bool Region::Contains(int x, int y) const {
  auto it = std::upper_bound(FBands.begin(), FBands.end(), y,
                             [](int v, const Band& b) { return v < b.Bottom; });
  if (it == FBands.end() || it->Top > y) return false;
  for (auto& s : it->Spans)
    if (x >= s.first && x < s.second) return true;
  return false;
}

// Tests the spans themselves rather than the bounding box, so a rectangle lying wholly in a hole
// does not intersect.
bool Region::Intersects(const TRect& r) const {
  if (r.IsEmpty()) return false;
  for (auto& b : FBands) {
    if (b.Bottom <= r.Top || b.Top >= r.Bottom) continue;
    for (auto& s : b.Spans)
      if (s.second > r.Left && s.first < r.Right) return true;
  }
  return false;
}

bool Region::ContainsRect(const TRect& r) const {
  if (r.IsEmpty()) return true;
  int y = r.Top;  // the first row not yet known to be covered
  for (auto& b : FBands) {
    if (b.Bottom <= y) continue;
    if (b.Top > y) return false;
    // One span has to cover the full width. Touching spans are already merged, so two spans in a
    // band always have a gap between them and can't cover it together.
    bool covered = false;
    for (auto& s : b.Spans)
      if (s.first <= r.Left && s.second >= r.Right) covered = true;
    if (!covered) return false;
    // For rows 2 to 8 over bands 0-5 and 5-9, y goes from 2 to 5 to 9 and the answer is true. A
    // gap between the bands would fail the b.Top > y test.
    y = b.Bottom;
    if (y >= r.Bottom) return true;
  }
  return false;
}

// Every edge moves by the same amount, so order and merging survive and nothing needs rebuilding.
void Region::Offset(int dx, int dy) {
  for (auto& b : FBands) {
    b.Top += dy;
    b.Bottom += dy;
    for (auto& s : b.Spans) {
      s.first += dx;
      s.second += dx;
    }
  }
}

void Region::ForEachRect(const std::function<void(const TRect&)>& f) const {
  for (auto& b : FBands)
    for (auto& s : b.Spans) f(TRect(s.first, b.Top, s.second, b.Bottom));
}

void Region::ForEachRectIn(const TRect& lim, const std::function<void(const TRect&)>& f) const {
  if (lim.IsEmpty()) return;
  for (auto& b : FBands) {
    if (b.Bottom <= lim.Top) continue;
    // Bands are in vertical order, so no later one can reach back into lim.
    if (b.Top >= lim.Bottom) break;
    int t = std::max(b.Top, lim.Top), bo = std::min(b.Bottom, lim.Bottom);
    for (auto& s : b.Spans) {
      int l = std::max(s.first, lim.Left), r = std::min(s.second, lim.Right);
      if (l < r) f(TRect(l, t, r, bo));
    }
  }
}

// ---- rasterisers -----------------------------------------------------------
// Shapes are rasterised within +-2^17 pixels: nothing beyond shows on any
// surface, and the work stays bounded for absurd coordinates.
namespace {
constexpr double kRasterLimit = 1 << 17;
// Clamping comes before the cast because converting a double outside the range of int is
// undefined.
int ClampRow(double v) { return int(std::clamp(v, -kRasterLimit, kRasterLimit)); }
}  // namespace


// Scanline fill: for each row it finds where the edges cross the line through the pixel centres,
// sorts the crossings and fills between them. Each polygon is closed implicitly by an edge from
// its last point to its first.
Region RasterPolygons(const std::vector<std::vector<PointF>>& polys, int fillMode, RowWindow rows) {
  struct Edge {
    double X0, Y0, X1, Y1;
    int Dir;
  };
  std::vector<Edge> edges;
  double ymin = 1e18, ymax = -1e18;
  for (auto& poly : polys) {
    std::size_t n = poly.size();
    if (n < 2) continue;
    for (std::size_t i = 0; i < n; ++i) {
      PointF a = poly[i], b = poly[(i + 1) % n];
      // A horizontal edge adds no crossing, and it would make the slope division below divide by
      // zero.
      if (a.Y == b.Y) continue;
      int dir = 1;
      if (a.Y > b.Y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.X, a.Y, b.X, b.Y, dir});
      ymin = std::min(ymin, a.Y);
      ymax = std::max(ymax, b.Y);
    }
  }
  if (edges.empty()) return {};
  std::vector<std::pair<int, std::pair<int, int>>> spans;
  // Picks rows whose centre lies in the shape, with y1 exclusive. A ymin of 2.6 gives ceil(2.1) =
  // 3, as the centre of row 2, at 2.5, is still above the shape.
  int y0 = std::max(ClampRow(std::ceil(ymin - 0.5)), rows.Top), y1 = std::min(ClampRow(std::ceil(ymax - 0.5)), rows.Bottom);
  std::vector<std::pair<double, int>> xs;
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (auto& e : edges) {
      // The lower end is excluded so that a vertex shared by two stacked edges counts once;
      // counting it twice would upset both fill rules.
      if (yc < e.Y0 || yc >= e.Y1) continue;
      double x = e.X0 + (e.X1 - e.X0) * (yc - e.Y0) / (e.Y1 - e.Y0);
      xs.emplace_back(x, e.Dir);
    }
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      wind += xs[i].second;
      // WINDING fills while the summed edge directions are not zero. Otherwise crossings are taken
      // in pairs, filling from 0 to 1, 2 to 3 and so on.
      bool inside = fillMode == WINDING ? wind != 0 : ((i & 1) == 0);
      if (!inside) continue;
      // The same centre rule across: crossings at 1.2 and 3.7 give columns 1 to 3, whose centres
      // are 1.5, 2.5 and 3.5. Shapes sharing an edge therefore neither overlap nor leave a gap.
      int a = ClampRow(std::ceil(xs[i].first - 0.5)), b = ClampRow(std::ceil(xs[i + 1].first - 0.5));
      if (a < b) spans.push_back({y, {a, b}});
    }
  }
  return Region::FromSpans(std::move(spans));
}

Region RasterRoundRect(double l, double t, double r, double b, double rx, double ry, RowWindow rows) {
  if (r <= l || b <= t) return {};
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - t) / 2);
  std::vector<std::pair<int, std::pair<int, int>>> spans;
  int y0 = std::max(ClampRow(std::ceil(t - 0.5)), rows.Top), y1 = std::min(ClampRow(std::ceil(b - 0.5)), rows.Bottom);
  int x0 = ClampRow(std::ceil(l - 0.5)), x1 = ClampRow(std::ceil(r - 0.5));
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    double inset = 0;  // how far the row is pulled in from each side
    if (rx > 0 && ry > 0) {
      double dy = 0;
      // dy is the depth into the corner as a fraction of ry: 0 where the straight side ends, 1 at
      // the top or bottom edge. It stays 0 for rows between the corners.
      if (yc < t + ry) dy = (t + ry - yc) / ry;
      else if (yc > b - ry) dy = (yc - (b - ry)) / ry;
      if (dy > 1) continue;
      // Follows from the ellipse equation: with rx = 10 and dy = 0.6 the half width is 8, so the
      // row is pulled in by 2.
      inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    }
    // The 1e-9 widens both ends slightly, so a pixel centre lying on the curve is not lost to
    // rounding. The limits x0 and x1 stop that from adding a column outside the box.
    int a = std::max(x0, ClampRow(std::ceil(l + inset - 0.5 - 1e-9)));
    int c = std::min(x1, ClampRow(std::ceil(r - inset - 0.5 + 1e-9)));
    if (a < c) spans.push_back({y, {a, c}});
  }
  return Region::FromSpans(std::move(spans));
}

}  // namespace plat::gdi

// ---- the region functions ----------------------------------------------------
namespace plat {
using namespace gdi;

namespace {
HRGN NewRegion(Region r) {
  auto* o = new RegionObj;
  o->Rgn = std::move(r);
  Register(o);
  return o;
}
}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Region(Normalized({l, t, r, b}))); }
// Runs may overlap and come in any order, since FromSpans sorts and merges them. An empty list
// still yields a handle, to an empty region.
HRGN CreateRegionFromRuns(const std::vector<PixelRun>& runs) {
  std::vector<std::pair<int, std::pair<int, int>>> spans;
  spans.reserve(runs.size());
  for (const PixelRun& r : runs) spans.push_back({r.Y, {r.Left, r.Right}});
  return NewRegion(Region::FromSpans(std::move(spans)));
}
HRGN CreateRectRgnIndirect(const RECT* rc) {
  return rc ? CreateRectRgn(rc->Left, rc->Top, rc->Right, rc->Bottom) : nullptr;
}
// Radii of half the width and height make the corner arcs meet, turning the rounded rectangle into
// an ellipse. Widening to double before subtracting avoids int overflow on far-apart corners.
HRGN CreateEllipticRgn(int l, int t, int r, int b) {
  TRect n = Normalized({l, t, r, b});
  return NewRegion(RasterRoundRect(n.Left, n.Top, n.Right, n.Bottom, (double(n.Right) - n.Left) / 2.0,
                                   (double(n.Bottom) - n.Top) / 2.0));
}
HRGN CreateEllipticRgnIndirect(const RECT* rc) {
  return rc ? CreateEllipticRgn(rc->Left, rc->Top, rc->Right, rc->Bottom) : nullptr;
}
// Null points or a negative count give a null handle, while too few points to enclose anything
// give a handle to an empty region.
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 0) return nullptr;
  std::vector<PointF> poly;
  for (int i = 0; i < count; ++i) poly.push_back({double(pts[i].X), double(pts[i].Y)});
  return NewRegion(RasterPolygons({poly}, fillMode));
}
BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  std::lock_guard g(Lock());
  auto* o = AsRegion(rgn);
  if (!o) return FALSE_;
  o->Rgn = Region(Normalized({l, t, r, b}));
  return TRUE_;
}

// src2 is not looked at for RGN_COPY. Each error return happens before dest is written, so a
// failed call leaves it unchanged.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  std::lock_guard g(Lock());
  auto* d = AsRegion(dest);
  auto* a = AsRegion(src1);
  if (!d || !a) return ERROR_REGION;
  if (mode == RGN_COPY) {
    d->Rgn = a->Rgn;
    return d->Rgn.Complexity();
  }
  auto* b = AsRegion(src2);
  if (!b) return ERROR_REGION;
  std::optional<Region::Op> op = RegionOpOfMode(mode);
  if (!op) return ERROR_REGION;
  // Combine builds a separate result before the assignment, so dest may be the same region as
  // either source.
  d->Rgn = Region::Combine(a->Rgn, b->Rgn, *op);
  return d->Rgn.Complexity();
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  std::lock_guard g(Lock());
  auto* o = AsRegion(rgn);
  if (!o) return ERROR_REGION;
  o->Rgn.Offset(dx, dy);
  return o->Rgn.Complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  std::lock_guard g(Lock());
  auto* o = AsRegion(rgn);
  return o && o->Rgn.Contains(x, y) ? TRUE_ : FALSE_;
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
  std::lock_guard g(Lock());
  auto* o = AsRegion(rgn);
  return o && rc && o->Rgn.Intersects(Normalized(*rc)) ? TRUE_ : FALSE_;
}

int GetRgnBox(HRGN rgn, RECT* rc) {
  std::lock_guard g(Lock());
  auto* o = AsRegion(rgn);
  if (!o || !rc) return ERROR_REGION;
  *rc = o->Rgn.Box();
  return o->Rgn.Complexity();
}

// Returns copies, so the caller can walk the list after the lock is released. An invalid handle
// and an empty region both give an empty list.
std::vector<TRect> GetRegionRects(HRGN rgn) {
  std::lock_guard g(Lock());
  std::vector<TRect> out;
  if (auto* o = AsRegion(rgn)) o->Rgn.ForEachRect([&](const TRect& r) { out.push_back(r); });
  return out;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  std::lock_guard g(Lock());
  auto* x = AsRegion(a);
  auto* y = AsRegion(b);
  if (!x || !y) return FALSE_;
  return x->Rgn == y->Rgn ? TRUE_ : FALSE_;
}

}  // namespace plat
