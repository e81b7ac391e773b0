// Painting of the series kinds.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/charts/Chart.h"
#include "platform/charts/ChartInternal.h"

namespace plat {

using chart_internal::SafeInt;

namespace {

// ColorToRGB first turns a system colour into real channel values, which are then cut to three
// quarters in whole numbers: a channel of 200 becomes 150.
TColor Darker(TColor Color) {
  const COLORREF c = ColorToRGB(Color);
  return static_cast<TColor>(RGB(GetRValue(c) * 3 / 4, GetGValue(c) * 3 / 4, GetBValue(c) * 3 / 4));
}

// Brush and pen stay set on the canvas after the call, so a caller can change one of them and keep
// the rest, as DrawCube does for its darker faces.
void SolidTools(TCanvas* Canvas, TColor Fill, TColor Line) {
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(Fill);
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetWidth(1);
  Canvas->GetPen()->SetColor(Line);
}

// Maps values to pixels without a call per point: pixel = Base + Value * Scale.
struct TLinearMap {
  double Base = 0;
  double Scale = 0;
  // Measures the axis at its two ends and runs a straight line through them, so it holds for
  // linear axes only. With 0 at pixel 300 and 100 at pixel 100, Scale is -2 and Base 300, and the
  // value 25 lands on pixel 250. Offset shifts every result.
  TLinearMap(const TChartAxis& Axis, int Offset) {
    const double p0 = Axis.CalcPosValue(Axis.IMinimum), p1 = Axis.CalcPosValue(Axis.IMaximum);
    const double range = Axis.IMaximum - Axis.IMinimum;
    // An axis without range would divide by zero; with Scale 0 every value falls on the pixel of
    // the minimum.
    Scale = range == 0 ? 0 : (p1 - p0) / range;
    Base = p0 - Axis.IMinimum * Scale + Offset;
  }
  int operator()(double Value) const {
    return SafeInt(std::round(Base + Value * Scale));
  }
};

// The points of a series in pixels, runs of points on one pixel column
// reduced to their first, lowest, highest and last point (the drawn line
// stays the same); a null point ends a run of lines.
std::vector<std::vector<TPoint>> LinePixels(const TChartSeries& S, const TSeriesPaintContext& C) {
  // One run exists from the start, so runs.back() is valid at once. A leading null or two nulls in
  // a row leave empty runs behind, which callers have to skip.
  std::vector<std::vector<TPoint>> runs(1);
  const TChartAxis* hAxis = S.GetHorizAxisObject();
  const TChartAxis* vAxis = S.GetVertAxisObject();
  // A logarithmic axis has no constant pixels per unit, so TLinearMap cannot serve it; each point
  // is mapped by itself and none are merged.
  if (hAxis->GetLogarithmic() || vAxis->GetLogarithmic()) {
    for (int i = 0; i < S.Count(); ++i) {
      if (S.IsNull(i)) { runs.emplace_back(); continue; }
      runs.back().push_back(TPoint(S.CalcXPos(i, C), S.CalcYPos(i, C)));
    }
    return runs;
  }
  // Pixel rows grow downwards, so the upward depth offset is passed as a negative number.
  const TLinearMap mx(*hAxis, C.DepthX), my(*vAxis, -C.DepthY);
  const auto& xs = S.GetXValues()->Values();
  const auto& ys = S.GetYValues()->Values();
  const int n = S.Count();
  runs.back().reserve(std::min<size_t>(static_cast<size_t>(n), 8192));
  for (int i = 0; i < n;) {
    if (S.IsNull(i)) {
      runs.emplace_back();
      ++i;
      continue;
    }
    const int x = mx(xs[static_cast<size_t>(i)]);
    const int first = my(ys[static_cast<size_t>(i)]);
    int lo = first, hi = first, last = first, j = i + 1;
    // Only neighbours in list order are merged: a later return to the same column starts a new
    // group, which keeps the line right for unsorted X values. A null stops the group and is
    // handled by the next pass of the outer loop.
    for (; j < n && !S.IsNull(j) && mx(xs[static_cast<size_t>(j)]) == x; ++j) {
      last = my(ys[static_cast<size_t>(j)]);
      lo = std::min(lo, last);
      hi = std::max(hi, last);
    }
    std::vector<TPoint>& run = runs.back();
    // Points at rows 50, 20, 80, 60 of one column are kept as 50, 20, 80, 60, while 50, 40, 30, 60
    // become 50, 30, 60, 60. The last point must close the group, because the line to the next
    // column leaves from there.
    run.push_back(TPoint(x, first));
    if (j - i > 1) {
      if (lo != first) run.push_back(TPoint(x, lo));
      if (hi != first) run.push_back(TPoint(x, hi));
      run.push_back(TPoint(x, last));
    }
    i = j;
  }
  return runs;
}

// Decides between one stroke for the whole line and a stroke per segment. Both clTeeColor and
// clNone count as no colour of the point's own; without own colours the loop reads the whole list.
bool NeedsPointColours(const TChartSeries& S) {
  if (S.GetColorEachPoint()) return true;
  for (int i = 0; i < S.Count(); ++i)
    if (S.GetStoredColor(i) != clTeeColor && S.GetStoredColor(i) != clNone) return true;
  return false;
}

void DrawPolylineSeries(TChartSeries& S, const TSeriesPaintContext& C, bool Ribbon) {
  TCanvas* c = C.Canvas;
  if (NeedsPointColours(S)) {
    for (int i = 1; i < S.Count(); ++i) {
      // A segment needs both of its ends, so one null point removes the segments before and after
      // it. The segment takes the colour of its end point i.
      if (S.IsNull(i) || S.IsNull(i - 1)) continue;
      SolidTools(c, S.GetValueColor(i), S.GetValueColor(i));
      c->MoveTo(S.CalcXPos(i - 1, C), S.CalcYPos(i - 1, C));
      c->LineTo(S.CalcXPos(i, C), S.CalcYPos(i, C));
    }
    return;
  }
  const TColor color = S.GetValueColor(-1);
  // The line has one colour here, so the reduced runs can stand in for the points; after merging,
  // a run's index no longer matches a point's index.
  for (const std::vector<TPoint>& run : LinePixels(S, C)) {
    if (run.empty()) continue;
    // The band is painted before the line so that the line stays visible on its front edge. Each
    // quad joins a segment to its copy moved right by SliceX and up by SliceY.
    if (Ribbon && (C.SliceX || C.SliceY)) {
      SolidTools(c, color, Darker(color));
      for (size_t i = 1; i < run.size(); ++i) {
        const TPoint q[4] = {run[i - 1], run[i], TPoint(run[i].X + C.SliceX, run[i].Y - C.SliceY),
                             TPoint(run[i - 1].X + C.SliceX, run[i - 1].Y - C.SliceY)};
        c->Polygon(q);
      }
    }
    SolidTools(c, color, color);
    // A polyline needs two points to show anything, so a point standing alone between nulls is set
    // as a pixel.
    if (run.size() == 1)
      c->SetPixel(run[0].X, run[0].Y, color);
    else
      c->Polyline(run);
  }
}

// What Rectangle draws with a one-pixel solid pen, made of filled
// rectangles (the cheapest thing a canvas draws): the outline inside R.
void FramedBox(TCanvas* Canvas, const TRect& R, TColor Fill, TColor Line) {
  TBrush* brush = Canvas->GetBrush();
  brush->SetStyle(bsSolid);
  // At two pixels or less the outline covers the whole box and no inside is left to fill.
  if (R.Width() <= 2 || R.Height() <= 2) {
    brush->SetColor(Line);
    Canvas->FillRect(R);
    return;
  }
  brush->SetColor(Fill);
  Canvas->FillRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
  brush->SetColor(Line);
  Canvas->FillRect(TRect(R.Left, R.Top, R.Right, R.Top + 1));
  Canvas->FillRect(TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom));
  // The side strips leave out the top and bottom rows, which already hold the corners. For a box
  // of 10 by 6 the sides are 4 high and the inside is 8 by 4.
  Canvas->FillRect(TRect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1));
  Canvas->FillRect(TRect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1));
}

void DrawCube(TCanvas* Canvas, TRect R, TColor Color, const TSeriesPaintContext& C) {
  // Callers may pass the edges in either order: a bar below its base arrives with Top under
  // Bottom. The box and the faces below need them sorted.
  if (R.Right < R.Left) std::swap(R.Left, R.Right);
  if (R.Bottom < R.Top) std::swap(R.Top, R.Bottom);
  FramedBox(Canvas, R, Color, clBlack);
  // FramedBox leaves the brush in the line colour and does not touch the pen, so both are set
  // again for the two faces.
  SolidTools(Canvas, Color, clBlack);
  if (C.SliceX == 0 && C.SliceY == 0) return;
  const int dx = C.SliceX, dy = C.SliceY;
  // Right and Bottom lie one past the last painted pixel, so the faces start at Right - 1 and
  // Bottom - 1 to meet the front without a gap.
  const TPoint top[4] = {TPoint(R.Left, R.Top), TPoint(R.Left + dx, R.Top - dy), TPoint(R.Right - 1 + dx, R.Top - dy),
                         TPoint(R.Right - 1, R.Top)};
  const TPoint side[4] = {TPoint(R.Right - 1, R.Top), TPoint(R.Right - 1 + dx, R.Top - dy),
                          TPoint(R.Right - 1 + dx, R.Bottom - 1 - dy), TPoint(R.Right - 1, R.Bottom - 1)};
  Canvas->GetBrush()->SetColor(Darker(Color));
  Canvas->Polygon(top);
  Canvas->Polygon(side);
}

// The width of one bar and the offset of this series' bar in its group.
void BarSlot(int Span, int Points, const TSeriesPaintContext& C, int& Width, int& Offset) {
  // A group of bars takes seven tenths of its slot, centred on the point. With a Span of 400, 10
  // points and 2 series, group is 28 and Width 14, and the offsets are -14 and 0. The lower limits
  // keep crowded bars one pixel wide and avoid dividing by zero.
  const int group = std::max(1, Span / std::max(Points, 1) * 7 / 10);
  Width = std::max(1, group / std::max(C.SeriesOfKind, 1));
  Offset = -group / 2 + C.SeriesIndex * Width;
}

}  // namespace

void TLineSeries::Draw(const TSeriesPaintContext& Context) { DrawPolylineSeries(*this, Context, true); }

void TFastLineSeries::Draw(const TSeriesPaintContext& Context) { DrawPolylineSeries(*this, Context, false); }

void TAreaSeries::CalcVertExtent(double& Min, double& Max) const {
  TChartSeries::CalcVertExtent(Min, Max);
  // The fill goes down to the zero line, so values from 5 to 9 need an axis from 0 to 9.
  Min = std::min(Min, 0.0);
}

void TAreaSeries::Draw(const TSeriesPaintContext& Context) {
  const TChartAxis* v = GetVertAxisObject();
  // The fill rests on zero, or on the lower edge of the axis when that lies above zero: an axis
  // starting at 20 gives a base at 20, one starting at -10 a base at 0.
  const int base = CalcYPosValue(std::max(v->IMinimum, 0.0), Context);
  for (const std::vector<TPoint>& run : LinePixels(*this, Context)) {
    if (run.empty()) continue;
    std::vector<TPoint> poly(run);
    // The base corners are added right end first, so that the outline runs back to its start
    // without crossing itself. Each run closes on its own, leaving a gap at null points.
    poly.push_back(TPoint(run.back().X, base));
    poly.push_back(TPoint(run.front().X, base));
    SolidTools(Context.Canvas, GetValueColor(-1), clBlack);
    Context.Canvas->Polygon(poly);
  }
}

// The widest of two margins, side by side.
static TRect Widest(TRect a, const TRect& b) {
  return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom));
}

TRect TPointSeries::AxisMargins(TCanvas* Canvas) const {
  // Draw covers PointerSize pixels on each side of the centre; one more is kept spare, so a size
  // of 4 asks for 5. The clamp keeps an extreme size from claiming the whole axis.
  const int s = std::clamp(FPointerSize, 0, 1000) + 1;
  return Widest(TChartSeries::AxisMargins(Canvas), TRect(s, s, s, s));
}

void TPointSeries::Draw(const TSeriesPaintContext& Context) {
  const int s = FPointerSize;
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const int x = CalcXPos(i, Context), y = CalcYPos(i, Context);
    DrawCube(Context.Canvas, TRect(x - s, y - s, x + s + 1, y + s + 1), GetValueColor(i), Context);
  }
}

void TBarSeries::CalcHorizExtent(double& Min, double& Max) const {
  TChartSeries::CalcHorizExtent(Min, Max);
  // Bars are centred on their X, so the outer ones need half a unit more: X values 0 to 4 give
  // -0.5 to 4.5, which Draw counts as 5 slots.
  Min -= 0.5;
  Max += 0.5;
}

void TBarSeries::CalcVertExtent(double& Min, double& Max) const {
  TChartSeries::CalcVertExtent(Min, Max);
  // Bars grow from zero in both directions, so zero has to be within the range whatever the sign
  // of the values.
  Min = std::min(Min, 0.0);
  Max = std::max(Max, 0.0);
}

void TBarSeries::Draw(const TSeriesPaintContext& Context) {
  const TChartAxis* h = GetHorizAxisObject();
  const TChartAxis* v = GetVertAxisObject();
  int width = 0, offset = 0;
  const double range = h->IMaximum - h->IMinimum;
  // A slot is one axis unit, not one point, so the bar width follows the visible range. The number
  // of points is used only when the axis has no range.
  const int slots = range > 0 ? SafeInt(std::ceil(range), 1e6) : Count();
  BarSlot(std::abs(h->IEndPos - h->IStartPos), std::max(slots, 1), Context, width, offset);
  // Bars start at zero or at the axis end nearest to it: 20 on an axis from 20 to 100. std::clamp
  // requires that IMinimum is not above IMaximum.
  const int base = CalcYPosValue(std::clamp(0.0, v->IMinimum, v->IMaximum), Context);
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const int x = CalcXPos(i, Context) + offset;
    DrawCube(Context.Canvas, TRect(x, CalcYPos(i, Context), x + width, base), GetValueColor(i), Context);
  }
}

void TBarSeries::DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex) {
  TChartSeries::DrawLegendSymbol(Canvas, Rect, ValueIndex);
}

void THorizBarSeries::CalcHorizExtent(double& Min, double& Max) const {
  TChartSeries::CalcHorizExtent(Min, Max);
  Min = std::min(Min, 0.0);
  Max = std::max(Max, 0.0);
}

void THorizBarSeries::CalcVertExtent(double& Min, double& Max) const {
  TChartSeries::CalcVertExtent(Min, Max);
  Min -= 0.5;
  Max += 0.5;
}

// The same steps as for upright bars with the axes exchanged: the vertical axis gives slots and
// bar height, the horizontal one the base.
void THorizBarSeries::Draw(const TSeriesPaintContext& Context) {
  const TChartAxis* h = GetHorizAxisObject();
  const TChartAxis* v = GetVertAxisObject();
  int height = 0, offset = 0;
  const double range = v->IMaximum - v->IMinimum;
  const int slots = range > 0 ? SafeInt(std::ceil(range), 1e6) : Count();
  BarSlot(std::abs(v->IEndPos - v->IStartPos), std::max(slots, 1), Context, height, offset);
  const int base = CalcXPosValue(std::clamp(0.0, h->IMinimum, h->IMaximum), Context);
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const int y = CalcYPos(i, Context) + offset;
    DrawCube(Context.Canvas, TRect(base, y, CalcXPos(i, Context), y + height), GetValueColor(i), Context);
  }
}

void THorizBarSeries::DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex) {
  TChartSeries::DrawLegendSymbol(Canvas, Rect, ValueIndex);
}

void TPieSeries::Draw(const TSeriesPaintContext& Context) {
  const TRect& r = Context.ChartRect;
  const int radius = std::max(1, std::min(r.Width(), r.Height()) / 2 - 4);
  const TPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  double total = 0;
  // Slices are sized by magnitude, so a negative value takes as much of the circle as its positive
  // twin.
  for (double v : GetPieValues()->Values()) total += std::fabs(v);
  // Without a positive, finite total there are no shares to compute, and the division below would
  // fail.
  if (total <= 0 || !std::isfinite(total)) return;
  // Angles are in radians from the right-hand side and run counter-clockwise, because the sine is
  // subtracted from a Y that grows downwards.
  double angle = GetRotationAngle() * std::numbers::pi / 180.0;
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const double sweep = std::fabs(GetPieValues()->Values()[static_cast<size_t>(i)]) / total * 2 * std::numbers::pi;
    std::vector<TPoint> slice{centre};
    // The arc is cut into chords of about four pixels, at least two of them, so large slices stay
    // round and small ones still have an area. Values 1 and 3 give sweeps of a quarter and three
    // quarters of the circle.
    const int steps = std::max(2, SafeInt(sweep * radius / 4, 1e5));
    for (int k = 0; k <= steps; ++k) {
      const double a = angle + sweep * k / steps;
      slice.push_back(TPoint(centre.X + static_cast<int>(std::lround(radius * std::cos(a))),
                             centre.Y - static_cast<int>(std::lround(radius * std::sin(a)))));
    }
    SolidTools(Context.Canvas, GetValueColor(i), clBlack);
    Context.Canvas->Polygon(slice);
    angle += sweep;
  }
}

void TChartShape::Draw(const TSeriesPaintContext& Context) {
  TCanvas* c = Context.Canvas;
  int x0 = CalcXPosValue(GetX0(), Context), y0 = CalcYPosValue(GetY0(), Context);
  int x1 = CalcXPosValue(GetX1(), Context), y1 = CalcYPosValue(GetY1(), Context);
  // After the swaps (x0, y0) is the top left corner, which the shapes below count on, however the
  // two points were given.
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  c->SetBrush(FBrush.get());
  FPen->ApplyTo(c);
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  switch (FStyle) {
    // Rectangle and Ellipse leave out their right and bottom edge, and LineTo its last pixel; the
    // added 1 brings the corner itself into the shape.
    case chasRectangle: c->Rectangle(x0, y0, x1 + 1, y1 + 1); break;
    case chasCircle: c->Ellipse(x0, y0, x1 + 1, y1 + 1); break;
    case chasVertLine: c->MoveTo(mx, y0); c->LineTo(mx, y1 + 1); break;
    case chasHorizLine: c->MoveTo(x0, my); c->LineTo(x1 + 1, my); break;
    case chasLine: c->MoveTo(x0, y1); c->LineTo(x1, y0); break;
    case chasTriangle: {
      const TPoint p[3] = {TPoint(mx, y0), TPoint(x1, y1), TPoint(x0, y1)};
      c->Polygon(p);
      break;
    }
    case chasInvertTriangle: {
      const TPoint p[3] = {TPoint(x0, y0), TPoint(x1, y0), TPoint(mx, y1)};
      c->Polygon(p);
      break;
    }
    case chasDiamond: {
      const TPoint p[4] = {TPoint(mx, y0), TPoint(x1, my), TPoint(mx, y1), TPoint(x0, my)};
      c->Polygon(p);
      break;
    }
  }
}

void TArrowSeries::Draw(const TSeriesPaintContext& Context) {
  TCanvas* c = Context.Canvas;
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const int x0 = CalcXPos(i, Context), y0 = CalcYPos(i, Context);
    const int x1 = CalcXPosValue(GetEndXValues()->Values()[static_cast<size_t>(i)], Context);
    const int y1 = CalcYPosValue(GetEndYValues()->Values()[static_cast<size_t>(i)], Context);
    SolidTools(c, GetValueColor(i), GetValueColor(i));
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
    // The angle is measured in pixels, after mapping, so the head fits the drawn line whatever the
    // axis scales. An arrow without length gets angle 0.
    const double a = std::atan2(y1 - y0, x1 - x0);
    constexpr double kHead = 8, kSpread = 0.45;
    // The two back corners lie 8 pixels from the tip, turned 0.45 radians to either side. For an
    // arrow pointing right they are at (x1 - 7, y1 + 3) and (x1 - 7, y1 - 3).
    const TPoint head[3] = {TPoint(x1, y1),
                            TPoint(x1 - static_cast<int>(kHead * std::cos(a - kSpread)), y1 - static_cast<int>(kHead * std::sin(a - kSpread))),
                            TPoint(x1 - static_cast<int>(kHead * std::cos(a + kSpread)), y1 - static_cast<int>(kHead * std::sin(a + kSpread)))};
    c->Polygon(head);
  }
}

int TGanttSeries::HalfBar(int length) const {
  const TChartAxis* v = GetVertAxisObject();
  const double range = v->IMaximum - v->IMinimum;
  // Rows at both ends of the range count, hence the added 1: a range of 4 has 5 rows. On 300
  // pixels that gives 60 per row and a half bar of 20, leaving a third of the row free.
  const int rows = range > 0 ? SafeInt(std::ceil(range), 1e6) + 1 : 1;
  return std::max(2, length / rows / 3);
}

TRect TGanttSeries::AxisMargins(TCanvas* Canvas) const {
  const TChartAxis* v = GetVertAxisObject();
  // Uses the same HalfBar and axis length as Draw, so the margin matches the painted bars; change
  // the two together.
  const int half = HalfBar(std::abs(v->IEndPos - v->IStartPos)) + 1;
  return Widest(TChartSeries::AxisMargins(Canvas), TRect(0, half, 0, half));
}

void TGanttSeries::Draw(const TSeriesPaintContext& Context) {
  const TChartAxis* v = GetVertAxisObject();
  const int half = HalfBar(std::abs(v->IEndPos - v->IStartPos));
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const int y = CalcYPos(i, Context);
    const int x0 = CalcXPos(i, Context), x1 = CalcXPosValue(GetEndValues()->Values()[static_cast<size_t>(i)], Context);
    DrawCube(Context.Canvas, TRect(x0, y - half, x1, y + half), GetValueColor(i), Context);
  }
}

TRect TBubbleSeries::AxisMargins(TCanvas* Canvas) const {
  // The largest radius in pixels of the vertical axis, on either side; the
  // vertical extent already holds the radii.
  const TChartAxis* v = GetVertAxisObject();
  const double range = v->IMaximum - v->IMinimum;
  double r = 0;
  for (int i = 0; i < Count(); ++i)
    if (!IsNull(i)) r = std::max(r, std::abs(GetRadiusValues()->Values()[static_cast<size_t>(i)]));
  // Turns the radius into pixels with the vertical scale, since bubbles are round: radius 5 on 200
  // pixels for a range of 100 gives 10, plus 1 spare.
  const int px = range > 0 ? SafeInt(r * std::abs(v->IEndPos - v->IStartPos) / range) + 1 : 0;
  return Widest(TChartSeries::AxisMargins(Canvas), TRect(px, 0, px, 0));
}

void TBubbleSeries::Draw(const TSeriesPaintContext& Context) {
  TCanvas* c = Context.Canvas;
  for (int i = 0; i < Count(); ++i) {
    if (IsNull(i)) continue;
    const double y = GetYValues()->Values()[static_cast<size_t>(i)];
    const int cx = CalcXPos(i, Context), cy = CalcYPosValue(y, Context);
    const TRect& area = Context.ChartRect;
    // Twice the width plus height of the plot, 2000 for 600 by 400, caps the radius below. The
    // sums are 64-bit so that extreme coordinates do not overflow.
    const long long reach = 2 * (static_cast<long long>(area.Right) - area.Left + static_cast<long long>(area.Bottom) - area.Top);
    // The radius is the pixel distance between Y and Y + radius, so it follows the vertical axis;
    // the absolute value is needed because larger values have smaller rows.
    const int r = chart_internal::SafeInt(static_cast<double>(std::min(
        std::abs(static_cast<long long>(CalcYPosValue(y + GetRadiusValues()->Values()[static_cast<size_t>(i)], Context)) - cy),
        std::max(reach, 0LL))));
    if (cx + r < area.Left - Context.SliceX || cx - r > area.Right + Context.SliceX || cy + r < area.Top - Context.SliceY ||
        cy - r > area.Bottom + Context.SliceY)
      continue;  // wholly outside the plot
    SolidTools(c, GetValueColor(i), clBlack);
    c->Ellipse(cx - r, cy - r, cx + r + 1, cy + r + 1);
  }
}

}  // namespace plat
