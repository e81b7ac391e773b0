/*
 * Implements the parts a chart is painted from: fills, outlines, text blocks and the mapping
 * between axis values and pixels. Edits travel up through Changed to the owning chart, which
 * repaints and marks its layout stale; Watch hooks the tools a part owns to the same path.
 * Painting goes the other way: the caller passes a canvas, the parts leave their pen, brush or
 * font settings on it, and titles shrink the given rectangle for what comes next. Value and pixel
 * conversions read the last layout, so they have the chart refresh it first.
 */
#include "platform/charts/ChartParts.h"

#include <algorithm>
#include <cmath>

#include "platform/charts/Chart.h"
#include "platform/charts/ChartInternal.h"

namespace plat {

// Does nothing for a part without a chart.
void TChartPart::Changed() {
  if (FParentChart) FParentChart->Invalidate();
}

// Replaces the tool's OnChange handler. The handler captures this, so the tool must not report
// changes after the part is gone.
void TChartPart::Watch(TGraphicsObject* Tool) {
  Tool->OnChange = [this](TObject*) { Changed(); };
}

void TChartPen::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

// A hidden pen is applied as psClear, so shapes drawn with it are still filled but get no outline.
void TChartPen::ApplyTo(TCanvas* Canvas) const {
  TPen* pen = Canvas->GetPen();
  pen->SetColor(GetColor());
  pen->SetWidth(GetWidth());
  pen->SetMode(GetMode());
  pen->SetStyle(FVisible ? GetStyle() : psClear);
}

namespace {

// Interpolates in int so that falling channels work: 200 to 100 at step 1 of 4 gives 200 - 25 =
// 175. A Steps of 0, as with a single band, counts as 1 and avoids dividing by zero.
BYTE Mix(BYTE A, BYTE B, int Step, int Steps) {
  return static_cast<BYTE>(A + (static_cast<int>(B) - A) * Step / std::max(Steps, 1));
}

TColor Blend(TColor From, TColor To, int Step, int Steps) {
  const COLORREF a = ColorToRGB(From), b = ColorToRGB(To);
  return static_cast<TColor>(RGB(Mix(GetRValue(a), GetRValue(b), Step, Steps),
                                 Mix(GetGValue(a), GetGValue(b), Step, Steps),
                                 Mix(GetBValue(a), GetBValue(b), Step, Steps)));
}

void FillBand(TCanvas* Canvas, const TRect& R, TColor Color) {
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(R);
}

}  // namespace

// Linear and diagonal directions paint side-by-side bands; the centred ones paint nested shapes
// from the outside in. An empty rectangle paints nothing.
void TChartGradient::Draw(TCanvas* Canvas, const TRect& Rect) const {
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  constexpr int kBands = 256;  // enough for smooth colour steps, and bounded work on large charts
  TColor from = FStartColor, to = FEndColor;
  // Swapping the colours lets the reversed directions share the loop below.
  if (FDirection == gdBottomTop || FDirection == gdRightLeft) std::swap(from, to);
  switch (FDirection) {
    case gdTopBottom:
    case gdBottomTop:
    case gdLeftRight:
    case gdRightLeft: {
      const bool vertical = FDirection == gdTopBottom || FDirection == gdBottomTop;
      const int length = vertical ? h : w, bands = std::min(length, kBands);
      for (int i = 0; i < bands; ++i) {
        // Each band ends where the next begins, so there are no gaps and the last one ends exactly
        // at length. With length 1000 and 256 bands the first two cover 0..3 and 3..7.
        const int a = i * length / bands, b = (i + 1) * length / bands;
        const TRect band = vertical ? TRect(Rect.Left, Rect.Top + a, Rect.Right, Rect.Top + b)
                                    : TRect(Rect.Left + a, Rect.Top, Rect.Left + b, Rect.Bottom);
        // Dividing by bands - 1 makes the last band exactly the end colour.
        FillBand(Canvas, band, Blend(from, to, i, bands - 1));
      }
      break;
    }
    case gdFromTopLeft:
    case gdFromBottomLeft:
    case gdDiagonalUp:
    case gdDiagonalDown: {
      // Strips across the diagonal: x + y (down) or x - y (up) constant.
      const bool down = FDirection == gdFromTopLeft || FDirection == gdDiagonalDown;
      const int length = w + h, bands = std::min(length, kBands / 4);
      FillBand(Canvas, Rect, to);
      Canvas->GetPen()->SetStyle(psClear);
      // The slanted strips reach up to h pixels beyond the sides of Rect, so they must be clipped
      // to it.
      chart_internal::Clipped(Canvas, Rect, [&] {
      for (int i = 0; i < bands; ++i) {
        // The extra pixel makes neighbouring strips overlap, leaving no seam between them.
        const int a = i * length / bands, b = (i + 1) * length / bands + 1;
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(Blend(from, to, i, bands - 1));
        TPoint strip[4];
        if (down) {
          strip[0] = TPoint(Rect.Left + a, Rect.Top);
          strip[1] = TPoint(Rect.Left + b, Rect.Top);
          strip[2] = TPoint(Rect.Left + b - h, Rect.Bottom);
          strip[3] = TPoint(Rect.Left + a - h, Rect.Bottom);
        } else {
          strip[0] = TPoint(Rect.Left + a - h, Rect.Top);
          strip[1] = TPoint(Rect.Left + b - h, Rect.Top);
          strip[2] = TPoint(Rect.Left + b, Rect.Bottom);
          strip[3] = TPoint(Rect.Left + a, Rect.Bottom);
        }
        Canvas->Polygon(strip);
      }
      });
      break;
    }
    case gdFromCenter:
    case gdRadial: {
      // Rings from the edge (end colour) towards the centre (start colour).
      const int rings = std::clamp(std::min(w, h) / 2, 1, kBands / 4);
      FillBand(Canvas, Rect, to);
      Canvas->GetPen()->SetStyle(psClear);
      // Ring 0 is the fill above, so a rectangle too small for two rings stays in the end colour.
      // Later rings cover the middle of earlier ones, so the order matters; for 200 by 100 there
      // are 50 rings and the last is 4 by 2.
      for (int i = 1; i < rings; ++i) {
        const int dx = i * w / 2 / rings, dy = i * h / 2 / rings;
        const TRect r(Rect.Left + dx, Rect.Top + dy, Rect.Right - dx, Rect.Bottom - dy);
        if (FDirection == gdRadial) {
          Canvas->GetBrush()->SetStyle(bsSolid);
          Canvas->GetBrush()->SetColor(Blend(to, from, i, rings - 1));
          Canvas->Ellipse(r);
        } else {
          FillBand(Canvas, r, Blend(to, from, i, rings - 1));
        }
      }
      break;
    }
  }
}

TChartWall::TChartWall(TCustomAxisPanel* AChart)
    : TChartPart(AChart), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TChartPen>()) {
  Watch(FBrush.get());
  Watch(FPen.get());
}

void TChartWall::Draw(TCanvas* Canvas, std::span<const TPoint> Points) const {
  TBrush* b = Canvas->GetBrush();
  // A wall colour other than clNone overrides the brush, including its style.
  if (FColor != clNone) {
    b->SetStyle(bsSolid);
    b->SetColor(FColor);
  } else {
    b->SetColor(FBrush->GetColor());
    b->SetStyle(FBrush->GetStyle());
  }
  FPen->ApplyTo(Canvas);
  Canvas->Polygon(Points);
}

TChartTitle::TChartTitle(TCustomAxisPanel* AChart, bool AIsFoot)
    : TChartPart(AChart),
      FIsFoot(AIsFoot),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()),
      FFrame(std::make_unique<TChartPen>()) {
  // Defaults are set before Watch, so they do not invalidate the chart during construction.
  FBrush->SetStyle(bsClear);
  FFont->SetName(u"Arial");
  FFont->SetSize(8);
  FFont->SetColor(AIsFoot ? clRed : clBlue);
  FFrame->SetVisible(false);
  Watch(FBrush.get());
  Watch(FFont.get());
  Watch(FFrame.get());
}

// Puts the style back after the colour is set, so a clear brush stays clear and a colour alone
// does not fill the title box.
void TChartTitle::SetColor(TColor Value) {
  const TBrushStyle style = FBrush->GetStyle();
  FBrush->SetColor(Value);
  FBrush->SetStyle(style);
}

void TChartTitle::SetText(const UnicodeString& Value) {
  if (FText == Value) return;
  FText = Value;
  Changed();
}

// Splits at CR, LF or a CRLF pair. One trailing line break adds no line, but further ones do:
// "a\n" gives one line, "a\n\n" gives "a" and an empty line.
std::vector<UnicodeString> TChartTitle::Lines() const {
  std::vector<UnicodeString> lines;
  if (FText.empty()) return lines;
  size_t start = 0;
  // Runs one step past the last character so that the final line is stored too.
  for (size_t i = 0; i <= FText.size(); ++i) {
    if (i < FText.size() && FText[i] != u'\r' && FText[i] != u'\n') continue;
    lines.push_back(FText.substr(start, i - start));
    if (i + 1 < FText.size() && FText[i] == u'\r' && FText[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (!lines.empty() && lines.back().empty() && FText.back() != u'\r' && FText.back() != u'\n') lines.pop_back();
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Takes the box from the top of Rect, or from the bottom for a foot, and leaves Rect as the
// remaining area. A hidden or empty title leaves Rect unchanged.
void TChartTitle::DrawAndShrink(TCanvas* Canvas, TRect& Rect) const {
  if (!FVisible) return;
  const std::vector<UnicodeString> lines = Lines();
  if (lines.empty()) return;
  Canvas->SetFont(FFont.get());
  const int lineHeight = Canvas->TextHeight(u"Wg");
  // The 4 extra pixels are 2 above and 2 below the text; two lines of 14 pixels need 32. The font
  // must already be on the canvas for the measurement to fit.
  const int height = lineHeight * static_cast<int>(lines.size()) + 4;
  const TRect box = FIsFoot ? TRect(Rect.Left, Rect.Bottom - height, Rect.Right, Rect.Bottom)
                            : TRect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + height);
  if (FBrush->GetStyle() != bsClear || FFrame->GetVisible()) {
    Canvas->SetBrush(FBrush.get());
    FFrame->ApplyTo(Canvas);
    Canvas->Rectangle(box);
  }
  Canvas->GetBrush()->SetStyle(bsClear);
  int y = box.Top + 2;
  for (const UnicodeString& line : lines) {
    const int w = Canvas->TextWidth(line);
    int x = box.Left + 4;
    // Lines are not wrapped: a 120 pixel line in a 100 pixel box starts 10 pixels left of it.
    if (FAlignment == taCenter) x = box.Left + (box.Width() - w) / 2;
    if (FAlignment == taRightJustify) x = box.Right - 4 - w;
    Canvas->TextOut(x, y, line);
    y += lineHeight;
  }
  if (FIsFoot)
    Rect.Bottom = box.Top;
  else
    Rect.Top = box.Bottom;
}

TChartAxisTitle::TChartAxisTitle(TCustomAxisPanel* AChart) : TChartPart(AChart), FFont(std::make_unique<TFont>()) {
  FFont->SetName(u"Arial");
  FFont->SetSize(8);
  FFont->SetColor(clBlack);
  Watch(FFont.get());
}

TChartAxis::TChartAxis(TCustomAxisPanel* AChart, TAxisPlace APlace)
    : TChartPart(AChart),
      FPlace(APlace),
      FAxisPen(std::make_unique<TChartPen>()),
      FGrid(std::make_unique<TChartPen>()),
      FMinorTicks(std::make_unique<TChartPen>()),
      FTicks(std::make_unique<TChartPen>()),
      FTicksInner(std::make_unique<TChartPen>()),
      FLabelsFont(std::make_unique<TFont>()),
      FTitle(std::make_unique<TChartAxisTitle>(AChart)) {
  FAxisPen->SetWidth(2);
  FGrid->SetColor(clGray);
  FGrid->SetStyle(psDot);
  FMinorTicks->SetColor(clDkGray);
  FTicks->SetColor(clDkGray);
  FTicksInner->SetColor(clDkGray);
  FLabelsFont->SetName(u"Arial");
  FLabelsFont->SetSize(8);
  FLabelsFont->SetColor(clBlack);
  if (APlace == apDepth) FVisible = false;
  for (TGraphicsObject* tool : {static_cast<TGraphicsObject*>(FAxisPen.get()), static_cast<TGraphicsObject*>(FGrid.get()),
                                static_cast<TGraphicsObject*>(FMinorTicks.get()), static_cast<TGraphicsObject*>(FTicks.get()),
                                static_cast<TGraphicsObject*>(FTicksInner.get()), static_cast<TGraphicsObject*>(FLabelsFont.get())})
    Watch(tool);
}

// Fixes both ends, turning automatic scaling off, and accepts them in either order.
void TChartAxis::SetMinMax(double AMin, double AMax) {
  FAutomatic = false;
  FAutomaticMinimum = false;
  FAutomaticMaximum = false;
  FMinimum = std::min(AMin, AMax);
  FMaximum = std::max(AMin, AMax);
  Changed();
}

// Takes a snapshot for converting many values. The layout must be refreshed before the fields are
// read, since it can change them. A minimum of zero or less falls back to linear mapping because
// it has no logarithm.
chart_internal::TAxisScale TChartAxis::Scale() const {
  GetParentChart()->EnsureLayout();
  chart_internal::TAxisScale s;
  s.Low = IMinimum;
  s.High = IMaximum;
  s.Logarithmic = GetLogarithmic() && IMinimum > 0;
  if (s.Logarithmic) {
    s.LogLow = std::log(IMinimum);
    s.LogHigh = std::log(IMaximum);
  }
  s.Inverted = FInverted;
  s.Start = IStartPos;
  s.End = IEndPos;
  s.Span = IEndPos - IStartPos;
  return s;
}

int TChartAxis::CalcPosValue(double Value) const { return Scale().Pixel(Value); }

// Inverse of CalcPosValue, apart from pixel rounding. With values 0..100 on pixels 300..100,
// position 250 gives f = -50 / -200 = 0.25, so 25, or 75 when inverted. Positions beyond the axis
// extrapolate, and an axis of no length gives the minimum.
double TChartAxis::CalcPosPoint(int Position) const {
  GetParentChart()->EnsureLayout();
  const double span = IEndPos - IStartPos;
  if (span == 0) return IMinimum;
  double f = (Position - IStartPos) / span;
  if (FInverted) f = 1.0 - f;
  if (FLogarithmic && IMinimum > 0 && IMaximum > 0)
    return std::exp(std::log(IMinimum) + f * (std::log(IMaximum) - std::log(IMinimum)));
  return IMinimum + f * (IMaximum - IMinimum);
}

// Chooses a round label step from the current range and pixel length, without refreshing the
// layout. A range of 100 over 300 pixels at 40 per label allows 7 labels, so 14.3 becomes 20. An
// empty or infinite range gives 1.
double TChartAxis::CalcIncrement(int PixelsPerLabel) const {
  const double range = IMaximum - IMinimum;
  const int span = std::abs(IEndPos - IStartPos);
  if (range <= 0 || span <= 0 || !std::isfinite(range)) return 1.0;
  const int labels = std::max(1, span / std::max(PixelsPerLabel, 1));
  double step = range / labels;
  // The desired increment is only a lower limit and is rounded up as well: 25 becomes 50.
  if (FDesiredIncrement > 0 && std::isfinite(FDesiredIncrement)) step = std::max(step, FDesiredIncrement);
  // Round up to 1, 2 or 5 times a power of ten.
  const double p = std::pow(10.0, std::floor(std::log10(step)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= step) return m * p;
  return 10 * p;
}

TChartLegend::TChartLegend(TCustomAxisPanel* AChart)
    : TChartPart(AChart),
      FDividingLines(std::make_unique<TChartPen>()),
      FFont(std::make_unique<TFont>()),
      FFrame(std::make_unique<TChartPen>()) {
  // Dividing lines start hidden, but their pen is watched, so showing them later repaints the
  // chart.
  FDividingLines->SetVisible(false);
  FFont->SetName(u"Arial");
  FFont->SetSize(8);
  FFont->SetColor(clBlack);
  Watch(FDividingLines.get());
  Watch(FFont.get());
  Watch(FFrame.get());
}

}  // namespace plat
