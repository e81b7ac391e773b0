// Series marks painted by the chart show the very pixels that drawing each
// mark in turn shows: its arrow, its framed box and its text, one mark after
// the other from the first point to the last. The chart here paints marks in
// one pass; the reference below is that plain loop, on the same chart with
// its marks off and its axes fixed (so that both pictures share one layout).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/charts/Chart.h"
#include "platform/charts/MarksOneByOne.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace {

using plat::testing::MarksOneByOne;

constexpr int kW = 420, kH = 320;

struct MarksCase {
  const char* Name;
  int Points;
  TSeriesMarksStyle Style;
  std::function<void(TChartSeries&)> Setup;
  bool Bars = false;
  // The axes show this part of the values' range (1: all of it).
  double Zoom = 1;
  // The points' values, in place of a random walk.
  double (*Y)(int) = nullptr;
};

void PrintTo(const MarksCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ChartMarksTest : public ::testing::TestWithParam<MarksCase> {
 protected:
  void SetUp() override { HeadlessHost::Use(); }

  std::unique_ptr<TChart> MakeChart(TChartSeries*& series) {
    const MarksCase& k = GetParam();
    auto chart = plat::testing::PlainMarksChart(kW, kH);
    series = k.Bars ? static_cast<TChartSeries*>(new TBarSeries(chart.get())) : new TLineSeries(chart.get());
    chart->AddSeries(series);
    series->SetSeriesColor(clRed);
    double y = 500, lo = 1e300, hi = -1e300;
    unsigned seed = 11;
    for (int i = 0; i < k.Points; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = k.Y ? k.Y(i) : y + static_cast<double>((seed >> 16) % 201) / 10.0 - 10.0;
      lo = std::min(lo, y);
      hi = std::max(hi, y);
      series->AddXY(i, y, i % 3 == 1 ? u"p" + Utf8ToUnicode(std::to_string(i)) : UnicodeString());
    }
    series->GetMarks()->SetStyle(k.Style);
    if (k.Setup) k.Setup(*series);
    // Fixed axes: the layout does not depend on the marks.
    const double mid = (lo + hi) / 2, half = (hi - lo) / 2 * k.Zoom + 1;
    chart->GetLeftAxis()->SetMinMax(k.Bars ? std::min(0.0, mid - half) : mid - half, mid + half);
    chart->GetBottomAxis()->SetMinMax(-0.5, (k.Points - 0.5) * k.Zoom);
    return chart;
  }

  static void Picture(TChart& chart, TBitmap& bmp) {
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(kW, kH);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    bmp.GetCanvas()->FillRect(TRect(0, 0, kW, kH));
    chart.Draw(bmp.GetCanvas(), TRect(0, 0, kW, kH));
  }
};

TEST_P(ChartMarksTest, ShowTheSamePixelsAsEachMarkDrawnInTurn) {
  TChartSeries* series = nullptr;
  auto chart = MakeChart(series);
  TBitmap painted, reference, bare;
  series->GetMarks()->SetVisible(true);
  Picture(*chart, painted);
  series->GetMarks()->SetVisible(false);
  Picture(*chart, bare);
  Picture(*chart, reference);
  series->GetMarks()->SetVisible(true);
  MarksOneByOne(*chart, *series, reference.GetCanvas());
  int differ = 0, marked = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      differ += painted.PixelColor(x, y) != reference.PixelColor(x, y);
      marked += reference.PixelColor(x, y) != bare.PixelColor(x, y);
    }
  EXPECT_GT(marked, 0) << "the case shows marks";
  EXPECT_EQ(differ, 0);
  if (differ) {
    const std::string name = std::string(VELT_TEST_OUTPUT_DIR "/chart_marks_") + GetParam().Name;
    painted.SaveToFile(Utf8ToUnicode(name + "_painted.bmp"));
    reference.SaveToFile(Utf8ToUnicode(name + "_reference.bmp"));
  }
}

const MarksCase kMarksCases[] = {
    {"dense_percent", 4000, smsPercent, nullptr},
    {"dense_values", 3000, smsValue, nullptr},
    {"labels_and_nulls", 90, smsLabelValue,
     [](TChartSeries& s) {
       for (int i = 0; i < s.Count(); i += 7) s.SetValueColor(i, clNone);
     }},
    {"percent_of_total", 120, smsLabelPercentTotal, nullptr},
    {"x_values", 600, smsXValue, nullptr},
    {"transparent", 700, smsValue, [](TChartSeries& s) { s.GetMarks()->SetTransparent(true); }},
    {"transparent_no_frame", 300, smsPercent,
     [](TChartSeries& s) {
       s.GetMarks()->SetTransparent(true);
       s.GetMarks()->GetFrame()->SetVisible(false);
     }},
    {"no_frame", 900, smsValue, [](TChartSeries& s) { s.GetMarks()->GetFrame()->SetVisible(false); }},
    {"wide_dashed_frame", 500, smsValue,
     [](TChartSeries& s) {
       s.GetMarks()->GetFrame()->SetWidth(2);
       s.GetMarks()->GetFrame()->SetStyle(psDash);
       s.GetMarks()->GetFrame()->SetColor(clBlue);
     }},
    {"wide_frame", 800, smsPercent, [](TChartSeries& s) { s.GetMarks()->GetFrame()->SetWidth(3); }},
    {"xor_frame", 400, smsValue, [](TChartSeries& s) { s.GetMarks()->GetFrame()->SetMode(pmXor); }},
    {"no_arrow", 1500, smsValue, [](TChartSeries& s) { s.GetMarks()->SetArrowLength(0); }},
    {"long_wide_arrows", 1500, smsPercent,
     [](TChartSeries& s) {
       s.GetMarks()->SetArrowLength(40);
       s.GetMarks()->GetArrow()->SetWidth(3);
       s.GetMarks()->GetArrow()->SetColor(clGreen);
     }},
    {"dense_dark_arrows", 4000, smsValue,
     [](TChartSeries& s) {
       s.GetMarks()->SetArrowLength(12);
       s.GetMarks()->GetArrow()->SetColor(clNavy);
     }},
    {"xor_arrows", 1500, smsPercent,
     [](TChartSeries& s) {
       s.GetMarks()->GetArrow()->SetColor(clBlue);
       s.GetMarks()->GetArrow()->SetMode(pmXor);
     }},
    {"custom_places", 300, smsValue,
     [](TChartSeries& s) {
       auto& places = s.GetMarks()->Positions();
       places.resize(static_cast<size_t>(s.Count()));
       for (size_t i = 0; i < places.size(); i += 5) {
         places[i].Custom = true;
         places[i].LeftTop = TPoint(static_cast<int>(i % 37) * 13 - 40, static_cast<int>(i % 23) * 17 - 30);
       }
     }},
    {"clipped_zoomed", 2000, smsValue, [](TChartSeries& s) { s.GetMarks()->SetClip(true); }, false, 0.4},
    {"zoomed_unclipped", 2000, smsPercent, nullptr, false, 0.3},
    {"big_italic_font", 600, smsLabel,
     [](TChartSeries& s) {
       s.GetMarks()->GetFont()->SetSize(16);
       s.GetMarks()->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
       s.GetMarks()->SetBackColor(clYellow);
     }},
    {"bars", 60, smsValue, nullptr, true},
    // The gaps of dashed arrows show what lies below them, for every mark.
    {"dashed_arrows_over_bars", 40, smsValue,
     [](TChartSeries& s) {
       s.GetMarks()->SetArrowLength(30);
       s.GetMarks()->GetArrow()->SetStyle(psDash);
       s.GetMarks()->GetArrow()->SetColor(clBlue);
       s.GetMarks()->SetBackColor(clYellow);
     },
     true, 1, [](int i) { return (i % 3 == 0 ? -1.0 : 1.0) * (20 + i % 7); }},
    // Turned texts ink on every side of where they are drawn.
    {"texts_turned_left", 800, smsLabelPercent,
     [](TChartSeries& s) { s.GetMarks()->GetFont()->SetOrientation(900); }},
    {"texts_turned_right", 800, smsLabelPercentTotal,
     [](TChartSeries& s) { s.GetMarks()->GetFont()->SetOrientation(2700); }},
    // Values on and beside the halves between two roundings of the picture,
    // of either sign, and their shares.
    {"rounding_halves", 24, smsValue,
     [](TChartSeries& s) { s.SetValueFormat(u"0.00"); }, false, 1,
     [](int i) { return (i % 2 ? -1 : 1) * (0.005 * i + (i % 3 == 0 ? 1e-12 : 0) + 0.125); }},
    {"percent_halves", 40, smsPercent,
     [](TChartSeries& s) { s.SetPercentFormat(u"0.0 %"); }, false, 1,
     [](int i) { return i % 4 == 0 ? 0.5 : 1.0 + (i % 5) * 0.25; }},
};

INSTANTIATE_TEST_SUITE_P(Marks, ChartMarksTest, ::testing::ValuesIn(kMarksCases),
                         [](const ::testing::TestParamInfo<MarksCase>& info) { return std::string(info.param.Name); });

}  // namespace
