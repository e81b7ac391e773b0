/*
 * Stores the points of a chart series as parallel lists of numbers and turns them into colours,
 * labels, mark texts, axis ranges and pixel positions. Lists 0 and 1 hold X and Y, and derived
 * series append further ones, such as an arrow's ends or a bubble's radius. New points go through
 * AddXY, which takes the extra numbers from each list's TempValue, so these must be set just
 * before. Changes to the points end in Changed, which invalidates the parent chart unless an
 * update is open. The pixel methods reach the axes through that chart and need one.
 */
#include "platform/charts/Series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/charts/Chart.h"
#include "platform/charts/ChartInternal.h"
#include "platform/system/RTLConsts.h"
#include "platform/system/SysUtils.h"

namespace plat {

// The base gets no chart because the marks look it up through their series at each change. The
// defaults are set before Watch, so they report nothing while the owning series is still under
// construction.
TSeriesMarks::TSeriesMarks(TChartSeries* ASeries)
    : TChartPart(nullptr),
      FSeries(ASeries),
      FArrow(std::make_unique<TChartPen>()),
      FFrame(std::make_unique<TChartPen>()),
      FFont(std::make_unique<TFont>()) {
  FArrow->SetColor(clWhite);
  FFont->SetName(u"Arial");
  FFont->SetSize(8);
  FFont->SetColor(clBlack);
  Watch(FArrow.get());
  Watch(FFrame.get());
  Watch(FFont.get());
}

void TSeriesMarks::Changed() {
  if (TCustomAxisPanel* chart = FSeries->GetParentChart()) chart->Invalidate();
}

// The order matters: AddXY writes X to list 0 and Y to list 1 by position, and derived
// constructors append theirs from list 2 on.
TChartSeries::TChartSeries(TComponent* AOwner) : TComponent(AOwner), FMarks(std::make_unique<TSeriesMarks>(this)) {
  AddValueList(u"X");
  AddValueList(u"Y");
}

// Leaves the chart while the lists and marks still exist, since members are destroyed only after
// this body.
TChartSeries::~TChartSeries() { SetParentChart(nullptr); }

void TChartSeries::AddValueList(const UnicodeString& Name) {
  FValueLists.push_back(std::make_unique<TChartValueList>(this, Name));
}

// Leaves the old chart before joining the new one. FParentChart is not assigned here; that
// bookkeeping is left to the chart's RemoveSeries and AddSeries.
void TChartSeries::SetParentChart(TCustomAxisPanel* Value) {
  if (FParentChart == Value) return;
  if (FParentChart) FParentChart->RemoveSeries(this);
  if (Value) Value->AddSeries(this);
}

void TChartSeries::Changed() {
  if (FParentChart && FUpdating == 0) FParentChart->Invalidate();
}

// With two updates open, the first call only lowers the count to 1 and the second reports the
// change. A call without an open update does nothing.
void TChartSeries::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0) Changed();
}

TChartValueList* TChartSeries::GetNotMandatoryValueList() const {
  return GetMandatoryValueList() == GetXValues() ? GetYValues() : GetXValues();
}

// The point's index becomes its other coordinate: the third Add(7) on a series whose mandatory
// list is Y stores (2, 7).
int TChartSeries::Add(double Value, const UnicodeString& Label, TColor Color) {
  const double index = Count();
  if (GetMandatoryValueList() == GetXValues()) return AddXY(Value, index, Label, Color);
  return AddXY(index, Value, Label, Color);
}

int TChartSeries::AddXY(double X, double Y, const UnicodeString& Label, TColor Color) {
  const int index = Count();
  FValueLists[0]->FValues.push_back(X);
  FValueLists[1]->FValues.push_back(Y);
  // Each further list must grow by one as well, or the indexes would no longer match. Resetting
  // TempValue keeps one point's extra number from leaking into the next.
  for (size_t i = 2; i < FValueLists.size(); ++i) {
    FValueLists[i]->FValues.push_back(FValueLists[i]->TempValue);
    FValueLists[i]->TempValue = 0.0;
  }
  // Colours are stored only once a point has one of its own. If the third point is the first
  // coloured one, the list is padded to two clTeeColor entries and then gets the new colour, so
  // positions match the values. Labels work the same way.
  if (Color != clTeeColor || !FColors.empty()) {
    FColors.resize(static_cast<size_t>(index), clTeeColor);
    FColors.push_back(Color);
  }
  if (!Label.empty() || !FLabels.empty()) {
    FLabels.resize(static_cast<size_t>(index));
    FLabels.push_back(Label);
  }
  Changed();
  return index;
}

// A null point occupies an ordinary index and is told apart only by its clNone colour, which
// IsNull tests. Its value is stored as 0, so it still counts in the minimum and maximum.
int TChartSeries::AddNull(const UnicodeString& Label) {
  const int index = Count();
  const double at = index;
  if (GetMandatoryValueList() == GetXValues()) return AddXY(0.0, at, Label, clNone);
  return AddXY(at, 0.0, Label, clNone);
}

void TChartSeries::Clear() {
  for (auto& list : FValueLists) {
    list->FValues.clear();
    list->TempValue = 0.0;
  }
  FColors.clear();
  FLabels.clear();
  FMarks->Positions().clear();
  Changed();
}

void TChartSeries::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  const auto at = static_cast<size_t>(Index);
  for (auto& list : FValueLists) list->FValues.erase(list->FValues.begin() + static_cast<std::ptrdiff_t>(at));
  // The colour and label lists may be empty or shorter than the values, so each is erased from
  // only if it reaches this index.
  if (at < FColors.size()) FColors.erase(FColors.begin() + static_cast<std::ptrdiff_t>(at));
  if (at < FLabels.size()) FLabels.erase(FLabels.begin() + static_cast<std::ptrdiff_t>(at));
  Changed();
}

void TChartSeries::Reserve(int Count) {
  if (Count <= 0) return;
  for (auto& list : FValueLists) list->FValues.reserve(static_cast<size_t>(Count));
}

void TChartSeries::FillSampleValues(int NumValues) {
  Clear();
  // The fixed seed makes the samples the same on each call. Unsigned arithmetic wraps on overflow,
  // which the generator relies on.
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 100);
  };
  double v = 50;
  for (int i = 0; i < NumValues; ++i) {
    // next gives 0 to 99, so each step moves the value by -4.9 to +5.0, and the floor keeps it at
    // 1 or more.
    v = std::max(1.0, v + next() / 10.0 - 4.9);
    // Further lists: an end a little after the start, a small radius, an
    // end value near the value.
    for (size_t l = 2; l < FValueLists.size(); ++l) {
      const UnicodeString& name = FValueLists[l]->GetName();
      // Set before the AddXY below, which consumes it. A radius is 1 to 5, EndY lies within 4 of
      // the value, and other ends fall 1 to 3 after i.
      FValueLists[l]->TempValue = name == u"Radius" ? 1 + next() % 5 : name == u"EndY" ? v + next() % 9 - 4 : i + 1 + next() % 3;
    }
    if (GetMandatoryValueList() == GetXValues())
      AddXY(v, i);
    else
      AddXY(i, v);
  }
}

namespace {

const TColor kPalette[] = {clRed,   clGreen,  clYellow, clBlue, clWhite, clGray,  clFuchsia, clTeal,
                           clNavy,  clMaroon, clLime,   clOlive, clPurple, clSilver, clAqua,   clBlack};

}  // namespace

// clTeeColor means that the point has no colour of its own; it is also the answer for an index
// outside the stored colours.
TColor TChartSeries::GetStoredColor(int Index) const {
  const auto at = static_cast<size_t>(Index);
  return Index >= 0 && at < FColors.size() ? FColors[at] : clTeeColor;
}

// The point's own colour wins, then the palette, then the series colour, with red as the last
// resort. The palette repeats after its 16 entries, so index 17 gives clGreen again, and a
// negative index counts as 0. A null point returns clNone.
TColor TChartSeries::GetValueColor(int Index) const {
  const TColor stored = GetStoredColor(Index);
  if (stored != clTeeColor) return stored;
  if (FColorEachPoint) return kPalette[static_cast<size_t>(std::max(Index, 0)) % std::size(kPalette)];
  return FSeriesColor == clTeeColor ? clRed : FSeriesColor;
}

void TChartSeries::SetValueColor(int Index, TColor Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  // Pads to the full count first, since the list may still be empty or short.
  FColors.resize(static_cast<size_t>(Count()), clTeeColor);
  FColors[static_cast<size_t>(Index)] = Value;
  Changed();
}

bool TChartSeries::IsNull(int Index) const { return GetStoredColor(Index) == clNone; }

UnicodeString TChartSeries::GetXLabel(int Index) const {
  const auto at = static_cast<size_t>(Index);
  return Index >= 0 && at < FLabels.size() ? FLabels[at] : UnicodeString();
}

void TChartSeries::SetXLabel(int Index, const UnicodeString& Value) {
  if (Index < 0 || Index >= Count()) throw EListError(Format(SListIndexError, {Index}));
  FLabels.resize(static_cast<size_t>(Count()));
  FLabels[static_cast<size_t>(Index)] = Value;
  Changed();
}

// Unlike the settings of the chart parts, this setter and those that follow do not compare with
// the old value, so storing the same value again also reports a change.
void TChartSeries::SetSeriesColor(TColor Value) {
  FSeriesColor = Value;
  Changed();
}
void TChartSeries::SetTitle(const UnicodeString& Value) {
  FTitle = Value;
  Changed();
}
void TChartSeries::SetPercentFormat(const UnicodeString& Value) {
  FPercentFormat = Value;
  Changed();
}
void TChartSeries::SetValueFormat(const UnicodeString& Value) {
  FValueFormat = Value;
  Changed();
}
void TChartSeries::SetShowInLegend(bool Value) {
  FShowInLegend = Value;
  Changed();
}
void TChartSeries::SetVertAxis(TVertAxis Value) {
  FVertAxis = Value;
  Changed();
}
void TChartSeries::SetHorizAxis(THorizAxis Value) {
  FHorizAxis = Value;
  Changed();
}
void TChartSeries::SetActive(bool Value) {
  FActive = Value;
  Changed();
}
void TChartSeries::SetColorEachPoint(bool Value) {
  FColorEachPoint = Value;
  Changed();
}

// Null without a chart. CalcXPosValue and CalcYPosValue use the result untested, so they may be
// called only while the series belongs to a chart.
TChartAxis* TChartSeries::GetHorizAxisObject() const {
  if (!FParentChart) return nullptr;
  return FHorizAxis == aTopAxis ? FParentChart->GetTopAxis() : FParentChart->GetBottomAxis();
}

TChartAxis* TChartSeries::GetVertAxisObject() const {
  if (!FParentChart) return nullptr;
  return FVertAxis == aRightAxis ? FParentChart->GetRightAxis() : FParentChart->GetLeftAxis();
}

// An empty series gives 0 for both limits. Series that reach beyond their X or Y values override
// this or its vertical twin.
void TChartSeries::CalcHorizExtent(double& Min, double& Max) const {
  Min = GetXValues()->MinValue();
  Max = GetXValues()->MaxValue();
}

void TChartSeries::CalcVertExtent(double& Min, double& Max) const {
  Min = GetYValues()->MinValue();
  Max = GetYValues()->MaxValue();
}

int TChartSeries::CalcXPosValue(double Value, const TSeriesPaintContext& Context) const {
  return GetHorizAxisObject()->CalcPosValue(Value) + Context.DepthX;
}

// The depth is subtracted here but added in CalcXPosValue, because pixel rows grow downwards: a
// positive depth shifts a point right and up.
int TChartSeries::CalcYPosValue(double Value, const TSeriesPaintContext& Context) const {
  return GetVertAxisObject()->CalcPosValue(Value) - Context.DepthY;
}

// The index is not checked, here or in CalcYPos; the caller must keep it within 0 to Count() - 1.
int TChartSeries::CalcXPos(int Index, const TSeriesPaintContext& Context) const {
  return CalcXPosValue(GetXValues()->Values()[static_cast<size_t>(Index)], Context);
}

int TChartSeries::CalcYPos(int Index, const TSeriesPaintContext& Context) const {
  return CalcYPosValue(GetYValues()->Values()[static_cast<size_t>(Index)], Context);
}

void TChartSeries::DrawLegendSymbol(TCanvas* Canvas, const TRect& Rect, int ValueIndex) {
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetColor(clBlack);
  Canvas->GetBrush()->SetStyle(bsSolid);
  // A negative index asks for the symbol of the series as a whole; with a colour for each point,
  // that is the first palette colour.
  Canvas->GetBrush()->SetColor(ValueIndex >= 0 ? GetValueColor(ValueIndex) : GetValueColor(-1));
  Canvas->Rectangle(Rect);
}

// Sums the whole mandatory list on each call, so a loop over many marks should work out the total
// once and pass it in.
UnicodeString TChartSeries::MarkText(int Index) const { return MarkText(Index, GetMandatoryValueList()->Total()); }

// A mark's text with the series' total given: a paint sums the series once
// for all its marks. Only the numbers that the style shows are formatted.
UnicodeString TChartSeries::MarkText(int Index, double total) const {
  const double value = GetMandatoryValueList()->Value(Index);
  const UnicodeString label = GetXLabel(Index);
  auto valueText = [&] { return FormatFloat(FValueFormat, value); };
  // A total of 0 shows as 0 percent instead of dividing by zero. A value of 30 in a total of 120
  // gives 25.
  auto percent = [&] { return FormatFloat(FPercentFormat, total == 0 ? 0.0 : value * 100.0 / total); };
  switch (FMarks->GetStyle()) {
    case smsValue: return valueText();
    case smsPercent: return percent();
    case smsLabel: return label.empty() ? valueText() : label;
    case smsLabelPercent: return label.empty() ? percent() : label + u" " + percent();
    case smsLabelValue: return label.empty() ? valueText() : label + u" " + valueText();
    case smsLegend: return label.empty() ? valueText() : label;
    case smsPercentTotal: return percent() + u" of " + FormatFloat(FValueFormat, total);
    case smsLabelPercentTotal:
      return (label.empty() ? UnicodeString() : label + u" ") + percent() + u" of " + FormatFloat(FValueFormat, total);
    case smsXValue: return FormatFloat(FValueFormat, GetNotMandatoryValueList()->Value(Index));
  }
  return valueText();
}

TRect TChartSeries::AxisMargins(TCanvas* Canvas) const {
  TRect m;
  if (!FMarks->GetVisible() || FMarks->GetClip()) return m;
  // A mark stands above its point: its arrow, its text and its frame.
  Canvas->SetFont(FMarks->GetFont());
  // An arrow of 8 and a text height of 14 reserve 8 + 14 + 4 = 26 pixels. The clamp keeps a
  // negative or huge arrow length from distorting the margin.
  m.Top = std::clamp(FMarks->GetArrowLength(), 0, 1000) + Canvas->TextHeight(u"0") + 4;
  return m;
}

// A mark stands over its point's pixel.
namespace chart_internal {

// By Pixel's arithmetic, with what stays the same for every value (the
// kind of axis, its direction, the width of its range) worked out once.
void TAxisScale::Pixels(const double* Values, size_t Count, int Offset, int* Out) const {
  // A logarithmic axis has no constant step per value, so each value goes through Pixel on its
  // own.
  if (Logarithmic) {
    for (size_t i = 0; i < Count; ++i) Out[i] = Pixel(Values[i]) + Offset;
    return;
  }
  // A value is first turned into its fraction f of the range, then into base + f * step. With a
  // range of 0 to 10, Start 100, End 300 and Span 200, the value 2 has f = 0.2 and lands on 140,
  // or on 260 when inverted.
  const double lo = Low, range = High - Low;
  // End - f * Span is End + f * -Span to the last bit.
  const double base = Inverted ? End : Start, step = Inverted ? -Span : Span;
  const auto pixel = [&](double f) {
    // A comparison with NaN is false, so NaN and the infinities both become 0 before the cast to
    // int, which would be undefined for them.
    f = std::fabs(f) <= std::numeric_limits<double>::max() ? f : 0.0;  // not finite: 0
    f = std::min(std::max(f, -1e4), 1e4);
    const double pos = std::min(std::max(base + f * step, -kPixelLimit), kPixelLimit);
    // Within the pixel limit, truncating to int is truncating to long long.
    const int whole = static_cast<int>(pos);
    // Rounds halves away from zero: 2.5 truncates to 2 with a rest of 0.5 and becomes 3, and -2.5
    // becomes -3. The offset is added after rounding and is not part of the clamp.
    const double rest = pos - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0) + Offset;
  };
  // An empty range would divide by zero below, so all values share the pixel where the axis
  // begins.
  if (High == Low) {
    const int flat = pixel(0.0);
    std::fill(Out, Out + Count, flat);
    return;
  }
  // The divisions first, in a loop of nothing else, which the compiler runs
  // on several values at once.
  constexpr size_t kRun = 256;
  // Holds one run of fractions on the stack, so any count is handled without allocating.
  double f[kRun];
  for (size_t first = 0; first < Count; first += kRun) {
    const size_t n = std::min(kRun, Count - first);
    for (size_t i = 0; i < n; ++i) f[i] = (Values[first + i] - lo) / range;
    size_t i = 0;
#if defined(__SSE2__)
    // Two at a time without a branch: the halves of a pixel fall as they may.
    const __m128d sign = _mm_set1_pd(-0.0), largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d low = _mm_set1_pd(-1e4), high = _mm_set1_pd(1e4), first2 = _mm_set1_pd(-kPixelLimit), last2 = _mm_set1_pd(kPixelLimit);
    const __m128d from = _mm_set1_pd(base), by = _mm_set1_pd(step), half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
    const __m128i offset = _mm_set1_epi32(Offset);
    // Must give the same pixels as the lambda above, which handles what is left over; a change to
    // one has to be made in the other.
    for (; i + 2 <= n; i += 2) {
      __m128d v = _mm_loadu_pd(f + i);
      // Clearing the sign bit gives the absolute value. The comparison yields an all-zero mask for
      // NaN and infinity, which turns the lane into 0.0.
      v = _mm_and_pd(v, _mm_cmple_pd(_mm_andnot_pd(sign, v), largest));  // not finite: 0
      v = _mm_min_pd(_mm_max_pd(v, low), high);
      const __m128d pos = _mm_min_pd(_mm_max_pd(_mm_add_pd(from, _mm_mul_pd(v, by)), first2), last2);
      // Truncates toward zero like the cast in the lambda, and leaves the two ints in the lower
      // half of the register.
      const __m128i whole = _mm_cvttpd_epi32(pos);
      const __m128d rest = _mm_sub_pd(pos, _mm_cvtepi32_pd(whole));
      // The comparisons' all-ones lanes are -1 as integers.
      const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(rest, half)), _MM_SHUFFLE(2, 0, 2, 0));
      // A double comparison fills 64 bits per lane; the shuffle picks 32 bits of each, so that the
      // flags line up with the two ints of whole.
      const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(rest, minusHalf)), _MM_SHUFFLE(2, 0, 2, 0));
      // Subtracting -1 rounds up and adding -1 rounds down: for 2.5, whole is 2 and up is -1,
      // which gives 3.
      const __m128i px = _mm_add_epi32(_mm_add_epi32(_mm_sub_epi32(whole, up), down), offset);
      // Writes just the lower 8 bytes, the two finished ints, so nothing past the pair is touched.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + first + i), px);
    }
#endif
    // Takes the odd last value of a run, or the whole run where SSE2 is not available.
    for (; i < n; ++i) Out[first + i] = pixel(f[i]);
  }
}

}  // namespace chart_internal

// Writes the pixels of up to Count points, starting with point First at Out[0], and returns how
// many points the series has, not how many were written. With 2500 points, First 2000 and Count
// 1000, it fills Out[0] to Out[499] and returns 2500. Out must have room for the points written.
int TChartSeries::MarkAnchors(const TSeriesPaintContext& Context, int First, int Count, TPoint* Out) const {
  const std::vector<double>& xs = GetXValues()->Values();
  const std::vector<double>& ys = GetYValues()->Values();
  const int placed = static_cast<int>(std::min(xs.size(), ys.size()));
  const int last = std::min(placed, First + std::max(Count, 0));
  // Returns before the axes are looked up, so a request that places nothing works without a chart.
  if (First < 0 || First >= last) return placed;
  const chart_internal::TAxisScale h = GetHorizAxisObject()->Scale(), v = GetVertAxisObject()->Scale();
  // A block of values at a time through each axis, then paired.
  constexpr int kBlock = 1024;
  int px[kBlock], py[kBlock];
  for (int first = First; first < last; first += kBlock) {
    const int count = std::min(kBlock, last - first);
    const auto at = static_cast<size_t>(first);
    h.Pixels(xs.data() + at, static_cast<size_t>(count), Context.DepthX, px);
    // The negated depth matches the subtraction in CalcYPosValue.
    v.Pixels(ys.data() + at, static_cast<size_t>(count), -Context.DepthY, py);
    for (int i = 0; i < count; ++i) Out[first - First + i] = TPoint(px[i], py[i]);
  }
  return placed;
}

void TCircledSeries::Rotate(int Angle) {
  // The remainder of a negative number is negative in C++, so 360 is added and the remainder taken
  // again: turning 10 by -30 gives -20, then 340. The angle stays within 0 to 359.
  FRotationAngle = ((FRotationAngle + Angle) % 360 + 360) % 360;
  Changed();
}

TPieSeries::TPieSeries(TComponent* AOwner) : TCircledSeries(AOwner) {
  // Replaces the Y list that the base constructor made. This has to happen before any point is
  // added, as the new list starts empty and must match the length of list 0.
  FValueLists[1] = std::make_unique<TChartValueList>(this, u"Pie");
  SetColorEachPoint(true);
}

TChartShape::TChartShape(TComponent* AOwner)
    : TChartSeries(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TChartPen>()) {
  FBrush->SetColor(clWhite);
  FPen->SetColor(clBlack);
  // The shape is a series, not a chart part, so it has no Watch and hooks its tools itself. As the
  // defaults are already set, they report no change.
  FBrush->OnChange = [this](TObject*) { Changed(); };
  FPen->OnChange = [this](TObject*) { Changed(); };
}

void TChartShape::SetStyle(TChartShapeStyle Value) {
  FStyle = Value;
  Changed();
}

// A corner that has not been stored yet reads as 0. The index must not be negative, as only the
// upper end is checked.
double TChartShape::Corner(int Index, bool IsX) const {
  const TChartValueList* list = IsX ? GetXValues() : GetYValues();
  return Index < list->Count() ? list->Values()[static_cast<size_t>(Index)] : 0.0;
}

// Adds points at (0, 0) until the index exists: setting X of corner 1 on an empty shape creates
// two points and then overwrites one number. SetValue itself reports nothing, hence the call to
// Changed at the end.
void TChartShape::SetCorner(int Index, bool IsX, double Value) {
  while (Count() <= Index) AddXY(0.0, 0.0);
  (IsX ? GetXValues() : GetYValues())->SetValue(Index, Value);
  Changed();
}

TArrowSeries::TArrowSeries(TComponent* AOwner) : TChartSeries(AOwner) {
  AddValueList(u"EndX");
  AddValueList(u"EndY");
}

int TArrowSeries::AddArrow(double X0, double Y0, double X1, double Y1, const UnicodeString& Label, TColor Color) {
  // The end point waits in TempValue until AddXY moves it into its lists, so no other point may be
  // added in between.
  GetEndXValues()->TempValue = X1;
  GetEndYValues()->TempValue = Y1;
  return AddXY(X0, Y0, Label, Color);
}

// An arrow may point either way, so both the starts and the ends are searched for each limit.
void TArrowSeries::CalcHorizExtent(double& Min, double& Max) const {
  Min = std::min(GetXValues()->MinValue(), GetEndXValues()->MinValue());
  Max = std::max(GetXValues()->MaxValue(), GetEndXValues()->MaxValue());
}

void TArrowSeries::CalcVertExtent(double& Min, double& Max) const {
  Min = std::min(GetYValues()->MinValue(), GetEndYValues()->MinValue());
  Max = std::max(GetYValues()->MaxValue(), GetEndYValues()->MaxValue());
}

TGanttSeries::TGanttSeries(TComponent* AOwner) : TChartSeries(AOwner) { AddValueList(u"End"); }

int TGanttSeries::AddGantt(double Start, double End, double Y, const UnicodeString& Label) {
  GetEndValues()->TempValue = End;
  // clTeeColor leaves the bar without a colour of its own, so GetValueColor falls back to the
  // palette or the series colour.
  return AddXY(Start, Y, Label, clTeeColor);
}

void TGanttSeries::CalcHorizExtent(double& Min, double& Max) const {
  Min = std::min(GetXValues()->MinValue(), GetEndValues()->MinValue());
  Max = std::max(GetXValues()->MaxValue(), GetEndValues()->MaxValue());
}

TBubbleSeries::TBubbleSeries(TComponent* AOwner) : TChartSeries(AOwner) { AddValueList(u"Radius"); }

int TBubbleSeries::AddBubble(double X, double Y, double Radius, const UnicodeString& Label, TColor Color) {
  GetRadiusValues()->TempValue = Radius;
  return AddXY(X, Y, Label, Color);
}

// The radius is measured in units of the Y values. Points at y 10 with radius 3 and y 5 with
// radius 1 give 4 to 13. The first point replaces the initial zeros, which would otherwise pull
// the range to 0; they remain only for an empty series.
void TBubbleSeries::CalcVertExtent(double& Min, double& Max) const {
  Min = 0;
  Max = 0;
  for (int i = 0; i < Count(); ++i) {
    const double y = GetYValues()->Values()[static_cast<size_t>(i)], r = GetRadiusValues()->Values()[static_cast<size_t>(i)];
    Min = i == 0 ? y - r : std::min(Min, y - r);
    Max = i == 0 ? y + r : std::max(Max, y + r);
  }
}

}  // namespace plat
