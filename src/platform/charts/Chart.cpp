/*
 * Lays out and paints a chart onto a canvas: background, bevels, titles, legend, walls, axes,
 * series and frame. DrawChart hands one shrinking rectangle from step to step until CalcAxes turns
 * what is left into the plot rectangle and gives the axes their value ranges and pixel ends;
 * walls, axes and series are then placed from these, so CalcAxes has to run before them. Setters
 * mark the layout stale through Invalidate, and EnsureLayout renews it by painting onto a
 * throwaway bitmap. A series belongs to the one panel whose list holds it, and that panel deletes
 * it.
 */
#include "platform/charts/Chart.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/charts/ChartInternal.h"
#include "platform/system/SysUtils.h"

namespace plat {

using chart_internal::Clipped;

namespace {

// Ten colours, picked by the length of the list when a series is added, so the eleventh is clRed
// again. After a removal a colour can repeat earlier: with red, green and yellow present and red
// removed, the next series is yellow too.
const TColor kSeriesPalette[] = {clRed, clGreen, clYellow, clBlue, clWhite, clGray, clFuchsia, clTeal, clNavy, clMaroon};

UnicodeString AxisLabel(const TChartAxis* Axis, double Value) {
  // Stepping along an axis can miss zero by a rounding error. A value below 1e-12 of the axis span
  // (taken as at least 1) is therefore labelled as exactly 0.
  if (std::fabs(Value) < 1e-12 * std::max(1.0, std::fabs(Axis->IMaximum - Axis->IMinimum))) Value = 0;
  return FormatFloat(Axis->GetValuesFormat(), Value);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomAxisPanel

TCustomAxisPanel::TCustomAxisPanel(TComponent* AOwner)
    : TCustomControl(AOwner), FView3DOptions(std::make_unique<TView3DOptions>(this)) {
  // The index doubles as the TAxisPlace, so the order of that enumeration and of FAxes must stay
  // the same; CalcAxes compares the index with apTop and apBottom.
  for (int i = 0; i < 5; ++i) FAxes[i] = std::make_unique<TChartAxis>(this, static_cast<TAxisPlace>(i));
  SetBounds(0, 0, 400, 250);
  SetColor(clBtnFace);
}

// The series have to go while the list still exists, since each one removes itself from it as it
// is deleted.
TCustomAxisPanel::~TCustomAxisPanel() { FreeAllSeries(); }

// An index out of range, negative included, gives nullptr instead of raising.
TChartSeries* TCustomAxisPanel::GetSeries(int Index) const {
  return Index >= 0 && Index < SeriesCount() ? FSeriesList[static_cast<size_t>(Index)] : nullptr;
}

int TCustomAxisPanel::SeriesIndexOf(const TChartSeries* ASeries) const {
  const auto it = std::find(FSeriesList.begin(), FSeriesList.end(), ASeries);
  return it == FSeriesList.end() ? -1 : static_cast<int>(it - FSeriesList.begin());
}

// A null series, or one already listed, is ignored, so the list holds no duplicates. The panel
// takes over ownership.
void TCustomAxisPanel::AddSeries(TChartSeries* ASeries) {
  if (!ASeries || SeriesIndexOf(ASeries) >= 0) return;
  // Taken out of its old chart first; otherwise two lists would hold the same pointer and both
  // charts would delete it.
  if (ASeries->FParentChart) ASeries->FParentChart->RemoveSeries(ASeries);
  // clTeeColor marks a series without a colour of its own; a colour chosen beforehand is kept.
  if (ASeries->GetSeriesColor() == clTeeColor)
    ASeries->SetSeriesColor(kSeriesPalette[FSeriesList.size() % std::size(kSeriesPalette)]);
  FSeriesList.push_back(ASeries);
  ASeries->FParentChart = this;
  Invalidate();
}

// Detaches the series without deleting it, so the caller becomes responsible for it. A series that
// is not in this chart is left alone.
void TCustomAxisPanel::RemoveSeries(TChartSeries* ASeries) {
  const int index = SeriesIndexOf(ASeries);
  if (index < 0) return;
  FSeriesList.erase(FSeriesList.begin() + index);
  ASeries->FParentChart = nullptr;
  Invalidate();
}

// The loop ends only because each deletion shortens the list. It reads the last entry afresh every
// time, as iterators into the list would not survive the removal.
void TCustomAxisPanel::FreeAllSeries() {
  while (!FSeriesList.empty()) delete FSeriesList.back();  // its destructor takes it out of the list
  Invalidate();
}

void TCustomAxisPanel::SetAxisVisible(bool Value) {
  FAxisVisible = Value;
  Invalidate();
}
void TCustomAxisPanel::SetView3D(bool Value) {
  FView3D = Value;
  Invalidate();
}
void TCustomAxisPanel::SetChart3DPercent(int Value) {
  FChart3DPercent = std::clamp(Value, 1, 100);
  Invalidate();
}
void TCustomAxisPanel::SetView3DWalls(bool Value) {
  FView3DWalls = Value;
  Invalidate();
}
// The index wraps to 0..3, which DrawChart reads as left, top, right and bottom. The value is a
// percentage of the area inside the bevels, not a number of pixels.
void TCustomAxisPanel::SetMargin(int Index, int Value) {
  FMargins[Index & 3] = std::clamp(Value, 0, 100);
  Invalidate();
}
void TCustomAxisPanel::SetMonochrome(bool Value) {
  FMonochrome = Value;
  Invalidate();
}

// True for an empty chart, which still shows its axes, but false when there are series and none is
// both active and drawn on axes. The walls and the frame depend on it.
bool TCustomAxisPanel::UsesAxes() const {
  if (FSeriesList.empty()) return true;
  for (TChartSeries* s : FSeriesList)
    if (s->GetActive() && s->UsesAxes()) return true;
  return false;
}

// A change that can move anything in the chart has to come through here. The inherited call alone
// would ask for a repaint but let EnsureLayout go on trusting the old positions in the meantime.
void TCustomAxisPanel::Invalidate() {
  FLayoutStale = true;
  TCustomControl::Invalidate();
}

// FPainting is set for the whole paint, and only the outermost call clears it, so a nested paint
// can't end the state early. It is cleared on an exception too; if it stayed set, EnsureLayout
// would never lay out again.
void TCustomAxisPanel::PaintChart(TCanvas* Canvas, const TRect& Rect) {
  const bool outer = !FPainting;
  FPainting = true;
  try {
    DrawChart(Canvas, Rect);
  } catch (...) {
    if (outer) FPainting = false;
    throw;
  }
  if (outer) FPainting = false;
}

// Call before reading positions outside a paint. During a paint it returns at once, since it would
// otherwise start DrawChart again from within itself.
void TCustomAxisPanel::EnsureLayout() {
  if (!FLayoutStale || FPainting) return;
  // Only the positions matter: a one-pixel surface clips away the painting.
  TBitmap scratch;
  scratch.SetSize(1, 1);
  PaintChart(scratch.GetCanvas(), TRect(0, 0, GetWidth(), GetHeight()));
  // Reached only when the paint succeeded; after an exception the layout stays stale and the next
  // call tries again.
  FLayoutStale = false;
}

// Joins the extents of the active, non-empty series tied to this axis, then applies fixed bounds
// and repairs what can't be drawn. Examples: no data gives -1..1, a single value 5 gives 4..6, and
// fixed bounds of 10 and 2 become 2..10.
void TCustomAxisPanel::RangeOf(TChartAxis* Axis, bool Horizontal) {
  double lo = 0, hi = 0;
  bool any = false;
  for (TChartSeries* s : FSeriesList) {
    if (!s->GetActive() || !s->UsesAxes() || s->Count() == 0) continue;
    if ((Horizontal ? s->GetHorizAxisObject() : s->GetVertAxisObject()) != Axis) continue;
    double a = 0, b = 0;
    if (Horizontal)
      s->CalcHorizExtent(a, b);
    else
      s->CalcVertExtent(a, b);
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
  }
  // A fixed bound counts only when both the general automatic flag and the one for that side are
  // off.
  if (!Axis->GetAutomatic() && !Axis->GetAutomaticMinimum()) lo = Axis->GetMinimum();
  if (!Axis->GetAutomatic() && !Axis->GetAutomaticMaximum()) hi = Axis->GetMaximum();
  // The lower bound is repaired first because the upper one falls back on it.
  if (!std::isfinite(lo)) lo = 0;
  if (!std::isfinite(hi)) hi = lo + 1;
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) {
    lo -= 1;
    hi += 1;
  }
  Axis->IMinimum = lo;
  Axis->IMaximum = hi;
}

// The order matters: the ranges come first because the room for vertical labels is measured on the
// texts of the minimum and maximum, and the margins come last because they need the axis length in
// pixels.
void TCustomAxisPanel::CalcAxes(TCanvas* Canvas, TRect Rect) {
  bool axes = false, right = false, top = false;
  for (TChartSeries* s : FSeriesList) {
    if (!s->GetActive() || !s->UsesAxes()) continue;
    axes = true;
    right = right || s->GetVertAxis() == aRightAxis;
    top = top || s->GetHorizAxis() == aTopAxis;
  }
  if (FSeriesList.empty()) axes = true;  // an empty chart shows its axes
  for (int i = 0; i < 4; ++i) RangeOf(FAxes[i].get(), i == apTop || i == apBottom);
  FWidth3D = FHeight3D = 0;
  if (FView3D) {
    // Half the given percentage of the shorter side: 400 x 250 at 15 percent gives 250 * 15 / 100
    // = 37, halved to 18 pixels. Width and height of the depth are equal, so it runs at 45
    // degrees.
    FWidth3D = std::min(Rect.Width(), Rect.Height()) * FChart3DPercent / 100 / 2;
    FHeight3D = FWidth3D;
  }
  if (axes && FAxisVisible) {
    // In 64 bits and kept within the pixel limit: lengths and sizes set by
    // a program or a stream may be anything.
    auto labelSpace = [&](TChartAxis* a) {
      if (!a->GetVisible()) return 0;
      Canvas->SetFont(a->GetLabelsFont());
      // With a tick length of 4 and labels 13 high, a bottom axis takes 4 + 2 + 13 = 19 pixels,
      // plus its title.
      long long size = static_cast<long long>(a->GetTickLength()) + 2;
      if (a->GetLabels()) {
        size += a->IsHorizontal()
                    ? Canvas->TextHeight(u"0")
                    : std::max(Canvas->TextWidth(AxisLabel(a, a->IMinimum)), Canvas->TextWidth(AxisLabel(a, a->IMaximum))) + 2;
        // A fixed label size replaces the measured one together with its gaps: tick length 4 and
        // size 30 give 34.
        if (a->GetLabelsSize() > 0) size = static_cast<long long>(a->GetTickLength()) + a->GetLabelsSize();
      }
      if (!a->GetTitle()->GetCaption().empty()) {
        Canvas->SetFont(a->GetTitle()->GetFont());
        size += a->GetTitleSize() > 0 ? a->GetTitleSize() : Canvas->TextHeight(a->GetTitle()->GetCaption()) + 2;
      }
      return chart_internal::SafeInt(static_cast<double>(size));
    };
    // Left and bottom always get their room, right and top only when an active series uses them.
    // DrawAxes decides by the same tests; if the two differed, an axis would be drawn where no
    // room was kept.
    Rect.Left += labelSpace(GetLeftAxis());
    Rect.Bottom -= labelSpace(GetBottomAxis());
    if (right) Rect.Right -= labelSpace(GetRightAxis());
    if (top) Rect.Top += labelSpace(GetTopAxis());
  }
  // The back plane is shifted right and up by the depth, so the front rectangle gives up that much
  // on those two sides.
  Rect.Right -= FWidth3D;
  Rect.Top += FHeight3D;
  // In a very small window the plot keeps at least one pixel each way instead of turning empty or
  // inside out.
  if (Rect.Right <= Rect.Left) Rect.Right = Rect.Left + 1;
  if (Rect.Bottom <= Rect.Top) Rect.Bottom = Rect.Top + 1;
  FChartRect = Rect;
  for (TChartAxis* a : {GetBottomAxis(), GetTopAxis()}) {
    a->IStartPos = Rect.Left;
    a->IEndPos = Rect.Right - 1;
  }
  // Pixel rows grow downwards, so a vertical axis starts at the bottom and its IStartPos is
  // normally the larger of the two.
  for (TChartAxis* a : {GetLeftAxis(), GetRightAxis()}) {
    a->IStartPos = Rect.Bottom - 1;
    a->IEndPos = Rect.Top;
  }
  GetDepthAxis()->IStartPos = 0;
  GetDepthAxis()->IEndPos = FWidth3D;
  WidenForMargins(Canvas);
}

// Stretches the value ranges so that whatever reaches beyond the points, as told by AxisMargins in
// pixels, still fits the plot. The plot rectangle itself doesn't change.
void TCustomAxisPanel::WidenForMargins(TCanvas* Canvas) {
  // lo: the pixels wanted beyond the axis minimum, hi: beyond its maximum.
  auto widen = [](TChartAxis* a, int lo, int hi) {
    if (a->GetLogarithmic() || (lo <= 0 && hi <= 0)) return;
    // The caller passes the left or bottom side as lo; on an inverted axis the maximum lies there.
    if (a->GetInverted()) std::swap(lo, hi);
    const int length = std::abs(a->IEndPos - a->IStartPos);
    // Each side takes at most a third of the axis.
    lo = std::clamp(lo, 0, length / 3);
    hi = std::clamp(hi, 0, length / 3);
    // The old range is squeezed into the pixels left over. With 100 pixels, 10 wanted on each side
    // and a range of 0..80, 80 pixels remain, one unit each, and the range becomes -10..90.
    const int usable = length - lo - hi;
    // With each side held to a third, this happens only for an axis of length 0, and it keeps the
    // division below from dividing by zero.
    if (usable <= 0) return;
    const double perPixel = (a->IMaximum - a->IMinimum) / usable;
    // A bound fixed by the user stays where it is, even if a point is then cut off at that side.
    if (a->GetAutomatic() || a->GetAutomaticMinimum()) a->IMinimum -= lo * perPixel;
    if (a->GetAutomatic() || a->GetAutomaticMaximum()) a->IMaximum += hi * perPixel;
  };
  // Vertical axes first: a bubble's horizontal reach is its radius in
  // vertical units.
  for (bool horizontal : {false, true}) {
    const std::array<TChartAxis*, 2> axes = horizontal ? std::array<TChartAxis*, 2>{GetBottomAxis(), GetTopAxis()}
                                                       : std::array<TChartAxis*, 2>{GetLeftAxis(), GetRightAxis()};
    for (TChartAxis* a : axes) {
      int lo = 0, hi = 0;
      for (TChartSeries* s : FSeriesList) {
        if (!s->GetActive() || !s->UsesAxes() || s->Count() == 0) continue;
        if ((horizontal ? s->GetHorizAxisObject() : s->GetVertAxisObject()) != a) continue;
        const TRect m = s->AxisMargins(Canvas);
        // The largest wish counts, not the sum, since the series share the same edge.
        lo = std::max(lo, horizontal ? m.Left : m.Bottom);
        hi = std::max(hi, horizontal ? m.Right : m.Top);
      }
      widen(a, lo, hi);
    }
  }
}

// Draws the axis line, then for each step the grid line, tick and label, and last the title. It
// relies on the range and pixel ends left by CalcAxes.
void TCustomAxisPanel::DrawAxis(TCanvas* Canvas, TChartAxis* Axis) {
  if (!Axis->GetVisible()) return;
  const TRect& r = FChartRect;
  const bool horizontal = Axis->IsHorizontal();
  const TAxisPlace place = Axis->GetPlace();
  Canvas->SetFont(Axis->GetLabelsFont());
  const int textHeight = Canvas->TextHeight(u"0");
  // The pixels one label needs along the axis. Horizontally the label of the maximum stands for
  // all the others.
  const int step = horizontal ? Canvas->TextWidth(AxisLabel(Axis, Axis->IMaximum)) + Axis->GetLabelsSeparation() + 8
                              : textHeight + Axis->GetLabelsSeparation();
  const double inc = Axis->CalcIncrement(step);
  // The first multiple of the increment inside the range: minimum 3 and increment 2 give 4. The
  // small slack keeps a tick that lies on the minimum when the division comes out a hair too high.
  const double first = std::ceil(Axis->IMinimum / inc - 1e-9) * inc;
  // The line of the axis.
  const int linePos = place == apLeft ? r.Left - 1 : place == apRight ? r.Right : place == apTop ? r.Top - 1 : r.Bottom;
  Axis->GetAxisPen()->ApplyTo(Canvas);
  if (Axis->GetAxisPen()->GetVisible()) {
    if (horizontal) {
      Canvas->MoveTo(r.Left, linePos);
      Canvas->LineTo(r.Right, linePos);
    } else {
      Canvas->MoveTo(linePos, r.Top);
      Canvas->LineTo(linePos, r.Bottom);
    }
  }
  Canvas->GetBrush()->SetStyle(bsClear);
  int count = 0;
  // Each value is computed from the first one rather than from the previous one, so rounding
  // errors don't pile up. The slack keeps a tick on the maximum, and the limit of 1000 ends the
  // loop for an increment far too small for the range.
  for (double v = first; v <= Axis->IMaximum + inc * 1e-9 && count < 1000; v = first + inc * ++count) {
    const int p = Axis->CalcPosValue(v);
    if (Axis->GetGrid()->GetVisible()) {
      Axis->GetGrid()->ApplyTo(Canvas);
      if (horizontal) {
        // Grid lines lie on the back wall, hence the shift by the depth; ticks and labels stay at
        // the front.
        Canvas->MoveTo(p + FWidth3D, r.Top - FHeight3D);
        Canvas->LineTo(p + FWidth3D, r.Bottom - FHeight3D);
      } else {
        Canvas->MoveTo(r.Left + FWidth3D, p - FHeight3D);
        Canvas->LineTo(r.Right + FWidth3D, p - FHeight3D);
      }
    }
    const int tick = chart_internal::SafeInt(Axis->GetTickLength());
    Axis->GetTicks()->ApplyTo(Canvas);
    const int out = (place == apLeft || place == apTop) ? -1 : 1;
    if (horizontal) {
      Canvas->MoveTo(p, linePos);
      Canvas->LineTo(p, linePos + out * (tick + 1));
    } else {
      Canvas->MoveTo(linePos, p);
      Canvas->LineTo(linePos + out * (tick + 1), p);
    }
    if (!Axis->GetLabels() || Axis->GetLabelStyle() == talNone) continue;
    const UnicodeString text = AxisLabel(Axis, v);
    const int w = Canvas->TextWidth(text);
    Canvas->GetFont()->SetColor(Axis->GetLabelsFont()->GetColor());
    if (horizontal)
      Canvas->TextOut(p - w / 2, place == apTop ? linePos - tick - 2 - textHeight : linePos + tick + 2, text);
    else
      Canvas->TextOut(place == apLeft ? linePos - tick - 3 - w : linePos + tick + 3, p - textHeight / 2, text);
  }
  const UnicodeString caption = Axis->GetTitle()->GetCaption();
  if (!caption.empty()) {
    Canvas->SetFont(Axis->GetTitle()->GetFont());
    const int w = Canvas->TextWidth(caption);
    if (horizontal)
      Canvas->TextOut((r.Left + r.Right - w) / 2,
                      place == apTop ? linePos - 2 * textHeight - 8 : linePos + chart_internal::SafeInt(Axis->GetTickLength()) + textHeight + 4, caption);
    else
      Canvas->TextOut(place == apLeft ? r.Left - 1 - chart_internal::SafeInt(Axis->GetTickLength()) - 4 - Canvas->TextHeight(caption) : r.Right + 30,
                      (r.Top + r.Bottom + w) / 2, caption);
  }
}

void TCustomAxisPanel::DrawAxes(TCanvas* Canvas) {
  if (!FAxisVisible) return;
  bool axes = FSeriesList.empty(), right = false, top = false;
  for (TChartSeries* s : FSeriesList) {
    if (!s->GetActive() || !s->UsesAxes()) continue;
    axes = true;
    right = right || s->GetVertAxis() == aRightAxis;
    top = top || s->GetHorizAxis() == aTopAxis;
  }
  if (!axes) return;
  DrawAxis(Canvas, GetLeftAxis());
  DrawAxis(Canvas, GetBottomAxis());
  if (right) DrawAxis(Canvas, GetRightAxis());
  if (top) DrawAxis(Canvas, GetTopAxis());
  // The depth axis is just a slanted line from the front lower right corner to the back one,
  // without ticks or labels.
  if (FView3D && GetDepthAxis()->GetVisible()) {
    GetDepthAxis()->GetAxisPen()->ApplyTo(Canvas);
    Canvas->MoveTo(FChartRect.Right, FChartRect.Bottom);
    Canvas->LineTo(FChartRect.Right + FWidth3D, FChartRect.Bottom - FHeight3D);
  }
}

// Paints the active series in one pass and their marks in a second, so that no series covers the
// marks of another.
void TCustomAxisPanel::DrawSeries(TCanvas* Canvas) {
  std::vector<TChartSeries*> active;
  for (TChartSeries* s : FSeriesList)
    if (s->GetActive()) active.push_back(s);
  if (active.empty()) return;
  const int n = static_cast<int>(active.size());
  // Each series gets an equal slice of the depth: 18 pixels for three series make slices of 6,
  // starting at 0, 6 and 12. A remainder of the division is left unused at the back.
  const int sliceX = FView3D ? FWidth3D / n : 0, sliceY = FView3D ? FHeight3D / n : 0;
  const TRect clip(FChartRect.Left, FChartRect.Top - FHeight3D, FChartRect.Right + FWidth3D + 1, FChartRect.Bottom + 1);
  // Kept from the first pass so that the marks are drawn with the same depth and position as their
  // series.
  std::vector<TSeriesPaintContext> contexts(active.size());
  auto paint = [&] {
    // From the back to the front: the first series stands in front.
    for (int i = n - 1; i >= 0; --i) {
      TChartSeries* s = active[static_cast<size_t>(i)];
      TSeriesPaintContext c;
      c.Canvas = Canvas;
      c.ChartRect = FChartRect;
      c.DepthX = s->UsesAxes() ? i * sliceX : 0;
      c.DepthY = s->UsesAxes() ? i * sliceY : 0;
      c.SliceX = sliceX;
      c.SliceY = sliceY;
      for (int k = 0; k < n; ++k) {
        const auto& other = *active[static_cast<size_t>(k)];
        // Only series of exactly the same class count as one kind; a derived class is a kind of
        // its own. Among a bar, a line and a bar series, the last one has its SeriesIndex raised
        // once, for the first.
        if (typeid(other) != typeid(*s)) continue;
        if (k < i) ++c.SeriesIndex;
        if (k != i) ++c.SeriesOfKind;
      }
      s->Draw(c);
      contexts[static_cast<size_t>(i)] = c;
    }
  };
  if (FClipPoints)
    Clipped(Canvas, clip, paint);
  else
    paint();
  // Marks go over every series, clipped only when they ask for it.
  for (int i = n - 1; i >= 0; --i) {
    TChartSeries* s = active[static_cast<size_t>(i)];
    if (!s->GetMarks()->GetVisible()) continue;
    if (s->GetMarks()->GetClip())
      Clipped(Canvas, clip, [&] { s->DrawMarks(contexts[static_cast<size_t>(i)]); });
    else
      s->DrawMarks(contexts[static_cast<size_t>(i)]);
  }
}

// ---------------------------------------------------------------------------
// TCustomChart

TCustomChart::TCustomChart(TComponent* AOwner)
    : TCustomAxisPanel(AOwner),
      FTitle(std::make_unique<TChartTitle>(this, false)),
      FFoot(std::make_unique<TChartTitle>(this, true)),
      FLegend(std::make_unique<TChartLegend>(this)),
      FBackWall(std::make_unique<TChartWall>(this)),
      FBottomWall(std::make_unique<TChartWall>(this)),
      FLeftWall(std::make_unique<TChartWall>(this)),
      FGradient(std::make_unique<TChartGradient>(this)),
      FFrame(std::make_unique<TChartPen>()) {
  FTitle->SetText(u"TChart");
  FBackWall->GetBrush()->SetStyle(bsClear);
  FBottomWall->SetColor(clWhite);
  FLeftWall->SetColor(TColor(0x80FFFF));
  // The pen is created without a reference to the chart, so this handler is what makes a change to
  // it repaint.
  FFrame->OnChange = [this](TObject*) { Invalidate(); };
}

// The title, legend, walls and frame are destroyed before the base destructor deletes the series,
// so nothing that runs while a series is deleted may use them.
TCustomChart::~TCustomChart() = default;

void TCustomChart::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  Invalidate();
}
void TCustomChart::SetBevelInner(TBevelCut Value) {
  FBevelInner = Value;
  Invalidate();
}
void TCustomChart::SetBevelWidth(int Value) {
  FBevelWidth = std::clamp(Value, 1, 100);
  Invalidate();
}
void TCustomChart::SetBorderStyle(TBorderStyle Value) {
  FBorderStyle = Value;
  Invalidate();
}
void TCustomChart::SetBorderWidth(int Value) {
  FBorderWidth = std::clamp(Value, 0, 100);
  Invalidate();
}

void TCustomChart::Draw(TCanvas* UserCanvas, const TRect& Rect) {
  PaintChart(UserCanvas, Rect);
  Invalidate();  // the layout belongs to Rect, not to the window
}

// Painted over the client area, the positions fit the window, so unlike Draw this needs no
// Invalidate afterwards.
void TCustomChart::Paint() {
  PaintChart(GetCanvas(), GetClientRect());
  LayoutDone();
}

// Works from the outside in and leaves the inner area in Rect. With an outer bevel of width 2, a
// border line, a border width of 3 and no inner bevel, each side loses 2 + 1 + 3 = 6 pixels.
void TCustomChart::DrawBevels(TCanvas* Canvas, TRect& Rect) {
  auto bevel = [&](TBevelCut Cut) {
    if (Cut == bvNone) return;
    for (int i = 0; i < FBevelWidth; ++i) {
      // bvSpace draws nothing but still takes up its width.
      if (Cut != bvSpace) {
        const TColor light = Cut == bvRaised ? clBtnHighlight : clBtnShadow;
        const TColor dark = Cut == bvRaised ? clBtnShadow : clBtnHighlight;
        Canvas->GetPen()->SetStyle(psSolid);
        Canvas->GetPen()->SetWidth(1);
        Canvas->GetPen()->SetColor(light);
        Canvas->MoveTo(Rect.Left, Rect.Bottom - 1);
        Canvas->LineTo(Rect.Left, Rect.Top);
        Canvas->LineTo(Rect.Right - 1, Rect.Top);
        Canvas->GetPen()->SetColor(dark);
        Canvas->LineTo(Rect.Right - 1, Rect.Bottom - 1);
        Canvas->LineTo(Rect.Left - 1, Rect.Bottom - 1);
      }
      Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
    }
  };
  bevel(FBevelOuter);
  if (FBorderStyle != bsNone) {
    Canvas->GetPen()->SetStyle(psSolid);
    Canvas->GetPen()->SetColor(clBlack);
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->Rectangle(Rect);
    Rect = TRect(Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1);
  }
  Rect = TRect(Rect.Left + FBorderWidth, Rect.Top + FBorderWidth, Rect.Right - FBorderWidth, Rect.Bottom - FBorderWidth);
  bevel(FBevelInner);
}

// Collects the entries, measures them, places and draws the box, then takes its room off Rect for
// the steps that follow. With no active series or no entries, Rect stays as it was.
void TCustomChart::DrawLegend(TCanvas* Canvas, TRect& Rect) {
  if (!FLegend->GetVisible()) return;
  // The entries: the points of the first series, or one per series.
  std::vector<std::pair<UnicodeString, std::pair<TChartSeries*, int>>> items;
  TChartSeries* first = nullptr;
  int activeCount = 0;
  for (int i = 0; i < SeriesCount(); ++i)
    if (GetSeries(i)->GetActive()) {
      if (!first) first = GetSeries(i);
      ++activeCount;
    }
  if (!first) return;
  const TLegendStyle style = FLegend->GetLegendStyle();
  // In automatic style the legend lists points only when a single series is active and its points
  // differ in colour or it has no axes; otherwise it lists the series.
  const bool values = style == lsValues || style == lsLastValues ||
                      (style == lsAuto && activeCount == 1 && (first->GetColorEachPoint() || !first->UsesAxes()));
  if (values) {
    // A negative first value starts at point 0, and the list stops at 100 entries.
    for (int i = std::max(0, FLegend->GetFirstValue()); i < first->Count() && items.size() < 100; ++i) {
      UnicodeString text = first->GetXLabel(i);
      const UnicodeString value = FormatFloat(first->GetValueFormat(), first->GetMandatoryValueList()->Value(i));
      // For a point labelled East with value 12, ltsLeftValue gives "12 East" and ltsRightValue
      // "East 12". Other styles show the label alone, or the value where there is no label.
      if (FLegend->GetTextStyle() == ltsLeftValue) text = text.empty() ? value : value + u" " + text;
      if (FLegend->GetTextStyle() == ltsRightValue) text = text.empty() ? value : text + u" " + value;
      if (text.empty()) text = value;
      items.push_back({text, {first, i}});
    }
  } else {
    for (int i = 0; i < SeriesCount(); ++i) {
      TChartSeries* s = GetSeries(i);
      if (!s->GetActive() || !s->GetShowInLegend()) continue;
      // An untitled series is numbered by its place in the whole list, hidden ones included, so
      // its name doesn't change when another is switched off. The -1 stands for the series as a
      // whole rather than a point.
      items.push_back({s->GetTitle().empty() ? u"Series" + IntToStr(i + 1) : s->GetTitle(), {s, -1}});
    }
  }
  if (FLegend->GetInverted()) std::reverse(items.begin(), items.end());
  if (items.empty()) return;
  Canvas->SetFont(FLegend->GetFont());
  // Margins and the shadow within the pixel limit, whoever set them.
  const int lineHeight = Canvas->TextHeight(u"Wg") + 2 + std::clamp(FLegend->GetVertMargin(), 0, 1000);
  int textWidth = 0;
  for (const auto& item : items) textWidth = std::max(textWidth, Canvas->TextWidth(item.first));
  const int symbol = std::clamp(FLegend->GetColorWidth(), 4, 100);
  const int width = 4 + symbol + 4 + textWidth + 4 + std::clamp(FLegend->GetHorizMargin(), 0, 1000);
  const int height = lineHeight * static_cast<int>(items.size()) + 4;
  TRect box;
  // A percentage of the remaining height, used for the left and right positions only: 10 percent
  // of 200 pixels puts the box 20 below the top.
  const int top = Rect.Top + Rect.Height() * std::clamp(FLegend->GetTopPos(), 0, 100) / 100;
  switch (FLegend->GetAlignment()) {
    case laLeft: box = TRect(Rect.Left + 4, top, Rect.Left + 4 + width, top + height); break;
    case laRight: box = TRect(Rect.Right - 4 - width, top, Rect.Right - 4, top + height); break;
    case laTop: box = TRect((Rect.Left + Rect.Right - width) / 2, Rect.Top + 2, (Rect.Left + Rect.Right + width) / 2, Rect.Top + 2 + height); break;
    case laBottom:
      box = TRect((Rect.Left + Rect.Right - width) / 2, Rect.Bottom - 2 - height, (Rect.Left + Rect.Right + width) / 2, Rect.Bottom - 2);
      break;
  }
  // Drawn before the box, which then covers all but the shadow's offset edge. A size of zero or
  // less draws none.
  if (const int shadowSize = std::min(FLegend->GetShadowSize(), 1000); shadowSize > 0) {
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(FLegend->GetShadowColor());
    TRect shadow = box;
    shadow.Left += shadowSize;
    shadow.Top += shadowSize;
    shadow.Right += shadowSize;
    shadow.Bottom += shadowSize;
    Canvas->FillRect(shadow);
  }
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(FLegend->GetColor());
  FLegend->GetFrame()->ApplyTo(Canvas);
  Canvas->Rectangle(box);
  int y = box.Top + 2;
  for (const auto& item : items) {
    item.second.first->DrawLegendSymbol(Canvas, TRect(box.Left + 4, y + 2, box.Left + 4 + symbol, y + lineHeight - 3), item.second.second);
    // Set again for every row, because the series draws the symbol on the same canvas and may
    // leave its own brush and font behind.
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->SetFont(FLegend->GetFont());
    Canvas->TextOut(box.Left + 8 + symbol, y + 1, item.first);
    y += lineHeight;
    // After the last row y equals box.Bottom - 2, so no line is drawn below it.
    if (FLegend->GetDividingLines()->GetVisible() && y < box.Bottom - 2) {
      FLegend->GetDividingLines()->ApplyTo(Canvas);
      Canvas->MoveTo(box.Left, y);
      Canvas->LineTo(box.Right, y);
    }
  }
  // Without resizing, the box simply lies over the chart area.
  if (!FLegend->GetResizeChart()) return;
  if (FLegend->GetAlignment() == laRight) Rect.Right = box.Left - 8;
  if (FLegend->GetAlignment() == laLeft) Rect.Left = box.Right + 8;
  if (FLegend->GetAlignment() == laTop) Rect.Top = box.Bottom + 4;
  if (FLegend->GetAlignment() == laBottom) Rect.Bottom = box.Top - 4;
}

void TCustomChart::DrawWalls(TCanvas* Canvas) {
  const TRect& r = GetChartRect();
  const int dx = Width3D(), dy = Height3D();
  if (!UsesAxes()) return;
  if (GetView3D() && GetView3DWalls()) {
    const TPoint left[4] = {TPoint(r.Left, r.Bottom), TPoint(r.Left, r.Top), TPoint(r.Left + dx, r.Top - dy),
                            TPoint(r.Left + dx, r.Bottom - dy)};
    const TPoint bottom[4] = {TPoint(r.Left, r.Bottom), TPoint(r.Left + dx, r.Bottom - dy),
                              TPoint(r.Right + dx, r.Bottom - dy), TPoint(r.Right, r.Bottom)};
    FLeftWall->Draw(Canvas, left);
    FBottomWall->Draw(Canvas, bottom);
  }
  // Without 3D both shifts are 0 and the back wall is the plot rectangle itself.
  const TRect back(r.Left + dx, r.Top - dy, r.Right + dx, r.Bottom - dy);
  if (FBackWall->GetColor() != clNone || FBackWall->GetBrush()->GetStyle() != bsClear || FBackWall->GetPen()->GetVisible()) {
    const TPoint pts[4] = {TPoint(back.Left, back.Top), TPoint(back.Right, back.Top), TPoint(back.Right, back.Bottom),
                           TPoint(back.Left, back.Bottom)};
    FBackWall->Draw(Canvas, pts);
  }
}

void TCustomChart::DrawChart(TCanvas* Canvas, const TRect& Rect) {
  TRect r = Rect;
  if (FGradient->GetVisible()) {
    FGradient->Draw(Canvas, r);
  } else {
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->FillRect(r);
  }
  DrawBevels(Canvas, r);
  const int w = r.Width(), h = r.Height();
  // All four margins are taken from the size before any of them is applied: 3 percent of a width
  // of 400 is 12 pixels, whatever the other side takes.
  r = TRect(r.Left + w * GetMargin(0) / 100, r.Top + h * GetMargin(1) / 100, r.Right - w * GetMargin(2) / 100,
            r.Bottom - h * GetMargin(3) / 100);
  FTitle->DrawAndShrink(Canvas, r);
  FFoot->DrawAndShrink(Canvas, r);
  DrawLegend(Canvas, r);
  CalcAxes(Canvas, r);
  DrawWalls(Canvas);
  DrawAxes(Canvas);
  DrawSeries(Canvas);
  // Drawn last, so it lies over the series; it surrounds the back wall, one pixel outside it.
  if (FFrame->GetVisible() && UsesAxes()) {
    const TRect& c = GetChartRect();
    FFrame->ApplyTo(Canvas);
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->Rectangle(c.Left + Width3D() - 1, c.Top - Height3D() - 1, c.Right + Width3D() + 1, c.Bottom - Height3D() + 1);
  }
}

TChart::TChart(TComponent* AOwner) : TCustomChart(AOwner) {}

}  // namespace plat
