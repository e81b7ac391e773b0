// Random charts (fixed seeds): series of 1 to 20,000 points with negative,
// huge and missing values, zoomed and scrolled axes, charts from zero size
// to large, marks larger than the chart, every mark style, transparent or
// not, frames of every pen style and width, large and turned fonts. The
// marks painted in one pass show the pixels drawing each mark in turn
// shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "platform/charts/Chart.h"
#include "platform/charts/MarksOneByOne.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace chart_marks_random {

using plat::testing::MarksOneByOne;

// W and H are the size of the pictures and may be 0, while the chart itself is built at least 1 by
// 1. Series is a plain pointer to the series added to Chart, so it is used only while Chart lives.
struct TRandomChart {
  int W = 0, H = 0;
  std::string Name;
  std::unique_ptr<TChart> Chart;
  TChartSeries* Series = nullptr;
};

// Each property takes its value from the next numbers of rng, so adding, dropping or moving a pick
// changes this chart and every later one of the seed. n goes into the name only.
TRandomChart MakeChart(std::mt19937& rng, int n) {
  TRandomChart out;
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  const int sizes[][2] = {{420, 320}, {1, 1}, {0, 0}, {7, 5}, {40, 30}, {160, 90}, {600, 200}};
  const auto& sz = sizes[pick(7)];
  out.W = sz[0];
  out.H = sz[1];
  const int pointsOf[] = {1, 2, 3, 17, 250, 1500, 20000};
  const int points = pointsOf[pick(7)];
  auto chart = plat::testing::PlainMarksChart(std::max(out.W, 1), std::max(out.H, 1));
  const bool bars = pick(4) == 0;
  TChartSeries* s = bars ? static_cast<TChartSeries*>(new TBarSeries(chart.get())) : new TLineSeries(chart.get());
  chart->AddSeries(s);
  s->SetSeriesColor(clRed);
  const int kind = pick(4);
  // The limits start crossed, so the first finite value sets both.
  double y = 0, lo = 1e300, hi = -1e300;
  for (int i = 0; i < points; ++i) {
    switch (kind) {
      case 0: y += double(pick(2001)) / 10.0 - 100.0; break;
      // Either sign, up to 999 * 2^79, about 6e26.
      case 1: y = (pick(2) ? -1 : 1) * std::ldexp(double(pick(1000)), pick(80)); break;
      case 2: y = -double(pick(100000)) / 7.0; break;
      default: y = pick(11) == 0 ? std::numeric_limits<double>::quiet_NaN() : double(pick(50)); break;
    }
    if (std::isfinite(y)) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    s->AddXY(i, y, i % 4 == 1 ? u"p" + Utf8ToUnicode(std::to_string(i)) : UnicodeString());
  }
  // Still crossed when no value was finite, as with a single point that is NaN; the axis is then
  // laid around 0.
  if (!(lo <= hi)) lo = hi = 0;
  TSeriesMarks* m = s->GetMarks();
  const TSeriesMarksStyle styles[] = {smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue,
                                      smsLegend, smsPercentTotal, smsLabelPercentTotal, smsXValue};
  m->SetStyle(styles[pick(9)]);
  m->SetTransparent(pick(2) == 0);
  m->GetFrame()->SetVisible(pick(4) != 0);
  m->GetFrame()->SetStyle(TPenStyle(pick(7)));
  m->GetFrame()->SetWidth(1 + pick(4));
  m->GetFrame()->SetColor(pick(2) ? clBlue : clBlack);
  if (pick(5) == 0) m->GetFrame()->SetMode(pmXor);
  m->SetArrowLength(pick(3) == 0 ? 0 : pick(50));
  m->GetArrow()->SetWidth(1 + pick(3));
  m->GetArrow()->SetStyle(TPenStyle(pick(6)));
  m->SetBackColor(pick(2) ? clYellow : clWhite);
  const int fontSizes[] = {8, 8, 12, 30, 90};
  m->GetFont()->SetSize(fontSizes[pick(5)]);
  if (pick(4) == 0) m->GetFont()->SetOrientation(900 * (1 + pick(3)));
  if (pick(3) == 0) m->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
  m->SetClip(pick(2) == 0);
  if (pick(4) == 0) {
    auto& places = m->Positions();
    places.resize(size_t(points));
    // Every third mark gets a place from -40 to 428 across and -30 to 344 down, so many lie partly
    // or wholly off the smaller charts.
    for (size_t i = 0; i < places.size(); i += 3) {
      places[i].Custom = true;
      places[i].LeftTop = TPoint(int(i % 37) * 13 - 40, int(i % 23) * 17 - 30);
    }
  }
  const double zooms[] = {1, 1, 0.3, 0.01, 4};
  const double zoom = zooms[pick(5)], shift = pick(3) == 0 ? (hi - lo) * 0.5 : 0;
  // Values 0 to 100 at zoom 0.3 without shift give mid 50 and half 16, an axis from 34 to 66. The
  // added 1 gives equal values a range too: 5 alone shows 4 to 6.
  const double mid = (lo + hi) / 2 + shift, half = (hi - lo) / 2 * zoom + 1;
  // For bars the lower end comes down to 0 if it lies above: 34 to 66 becomes 0 to 66.
  chart->GetLeftAxis()->SetMinMax(bars ? std::min(0.0, mid - half) : mid - half, mid + half);
  // Scrolled, 250 points at zoom 1 show 62.5 to 312, past the last point at 249.
  const double xfrom = pick(3) == 0 ? points * 0.25 : -0.5;
  chart->GetBottomAxis()->SetMinMax(xfrom, xfrom + (points - 0.5) * zoom);
  out.Name = "case " + std::to_string(n) + ": " + std::to_string(out.W) + "x" + std::to_string(out.H) + ", " +
             std::to_string(points) + " points, kind " + std::to_string(kind) + (bars ? ", bars" : "");
  out.Chart = std::move(chart);
  out.Series = s;
  return out;
}

// Both pictures start from the same white ground, so that only the marks can make them differ.
void Picture(TChart& chart, TBitmap& bmp, int W, int H) {
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(W, H);
  bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
  bmp.GetCanvas()->FillRect(TRect(0, 0, W, H));
  chart.Draw(bmp.GetCanvas(), TRect(0, 0, W, H));
}

// The cases of the seed whose numbers Pick accepts; the number of those
// whose pictures differ.
int WrongCases(const std::function<bool(int)>& Pick, int Count) {
  HeadlessHost::Use();
  std::mt19937 rng(4711);
  int wrong = 0;
  for (int n = 0; n < Count; ++n) {
    // Built even for a case Pick refuses, since building it moves rng on; otherwise case n would
    // be another chart whenever earlier ones are left out.
    TRandomChart c = MakeChart(rng, n);
    if (!Pick(n)) continue;
    TBitmap painted, reference;
    c.Series->GetMarks()->SetVisible(true);
    Picture(*c.Chart, painted, c.W, c.H);
    // The reference is the chart without marks, with the marks then drawn over it one by one. The
    // fixed axes keep the layout the same.
    c.Series->GetMarks()->SetVisible(false);
    Picture(*c.Chart, reference, c.W, c.H);
    c.Series->GetMarks()->SetVisible(true);
    MarksOneByOne(*c.Chart, *c.Series, reference.GetCanvas());
    int differ = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) differ += painted.PixelColor(x, y) != reference.PixelColor(x, y);
    // Every differing case is counted, but only the first 8 are described.
    if (differ && ++wrong <= 8) ADD_FAILURE() << c.Name << ": " << differ << " pixels differ";
  }
  return wrong;
}

TEST(ChartMarksRandom, RandomChartsShowThePixelsOfEachMarkDrawnInTurn) {
  EXPECT_EQ(WrongCases([](int) { return true; }, 60), 0);
}

}  // namespace chart_marks_random
