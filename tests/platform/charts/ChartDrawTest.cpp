// The charting engine painting onto bitmaps: layout, axes, walls, legend,
// gradient, bevels and each kind of series, checked at chosen pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>
#include <limits>
#include <memory>

#include "platform/charts/Chart.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace {

// Each test starts with its own chart and picture of 400 by 300, with title, legend, bevel and
// depth switched off, so room is lost only to what the test itself turns on. The tests add series,
// call Paint, and then ask the axes where a value landed and read the pixel there. Positions, axis
// limits and the plot's rectangle are read after Paint, so they belong to the picture being
// checked.
class ChartDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    chart = std::make_unique<TChart>(nullptr);
    chart->SetBounds(0, 0, 400, 300);
    chart->SetColor(clWhite);
    chart->SetBevelOuter(bvNone);
    chart->GetTitle()->SetVisible(false);
    chart->GetLegend()->SetVisible(false);
    chart->SetView3D(false);
    // Three full bytes a pixel keep a painted colour exactly, so the tests can compare colours
    // with equality.
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(400, 300);
  }
  void Paint() { chart->Draw(bmp.GetCanvas(), TRect(0, 0, 400, 300)); }
  COLORREF At(int x, int y) { return bmp.PixelColor(x, y); }
  // ColorToRGB turns system colours such as clBtnHighlight into real ones; the mask keeps the
  // three colour bytes, the form the pixels are compared in.
  COLORREF Rgb(TColor c) { return ColorToRGB(c) & 0xFFFFFF; }
  // Keeps the picture of a failed test for a look.
  void TearDown() override {
    // The fixture's members still exist here, so bmp holds the last Paint of the test. A test that
    // paints several times leaves only its final picture.
    if (HasFailure())
      bmp.SaveToFile(Utf8ToUnicode(VELT_TEST_OUTPUT_DIR "/chart_") + Utf8ToUnicode(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u".bmp");
  }
  std::unique_ptr<TChart> chart;
  TBitmap bmp;
};

// Add without an x places the points at 0, 1 and 2 along the bottom axis, which is where the
// checks look. Each bar is probed halfway between the pixel of zero and the pixel of its value,
// well away from its edges.
TEST_F(ChartDrawTest, BarsStandOnZeroInTheirColourBetweenTheAxes) {
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->SetSeriesColor(clBlue);
  bars->Add(10);
  bars->Add(-5);
  bars->Add(20, u"", clLime);
  // A grid line could cross a probed pixel, above all the one at 15 that must be white.
  chart->GetLeftAxis()->GetGrid()->SetVisible(false);
  Paint();
  const TRect& r = chart->GetChartRect();
  TChartAxis* v = chart->GetLeftAxis();
  TChartAxis* h = chart->GetBottomAxis();
  const int zero = v->CalcPosValue(0);
  EXPECT_EQ(At(h->CalcPosValue(0), (zero + v->CalcPosValue(10)) / 2), Rgb(clBlue));
  EXPECT_EQ(At(h->CalcPosValue(1), (zero + v->CalcPosValue(-5)) / 2), Rgb(clBlue)) << "a negative bar hangs from zero";
  EXPECT_EQ(At(h->CalcPosValue(2), (zero + v->CalcPosValue(20)) / 2), Rgb(clLime)) << "a point's own colour";
  // 15 lies above the first bar, which ends at 10, yet inside the axis, which reaches at least 20,
  // so the probe falls on the empty plot.
  EXPECT_EQ(At(h->CalcPosValue(0), v->CalcPosValue(15)), Rgb(clWhite)) << "nothing above the bar";
  // Axis range covers the values and zero; the axis line sits left of the plot.
  EXPECT_LE(v->IMinimum, -5);
  EXPECT_GE(v->IMaximum, 20);
  EXPECT_EQ(At(r.Left - 1, (r.Top + r.Bottom) / 2), Rgb(clBlack));
}

TEST_F(ChartDrawTest, PixelsAndValuesMapBothWays) {
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  for (int i = 0; i <= 10; ++i) line->AddXY(i * 10, i * i);
  Paint();
  for (TChartAxis* a : {chart->GetBottomAxis(), chart->GetLeftAxis()}) {
    // CalcPosValue gives whole pixels, so the way back cannot be exact. The tolerance is a
    // hundredth of the axis range: on a plot 250 pixels long one pixel is 0.4 percent of the
    // range, well within it.
    for (double v : {a->IMinimum, (a->IMinimum + a->IMaximum) / 2, a->IMaximum})
      EXPECT_NEAR(a->CalcPosPoint(a->CalcPosValue(v)), v, (a->IMaximum - a->IMinimum) / 100);
  }
  // Vertical values grow upwards; an inverted axis turns that round.
  TChartAxis* v = chart->GetLeftAxis();
  // Pixel rows count downwards, so the smallest value has the larger pixel.
  EXPECT_GT(v->CalcPosValue(v->IMinimum), v->CalcPosValue(v->IMaximum));
  v->SetInverted(true);
  Paint();
  EXPECT_LT(v->CalcPosValue(v->IMinimum), v->CalcPosValue(v->IMaximum));
}

TEST_F(ChartDrawTest, FixedAxisLimitsWin) {
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  line->AddXY(0, 5);
  line->AddXY(1, 6);
  // The data spans only 5 to 6, so limits of exactly 0 and 100 show that the fixed ones were
  // taken.
  chart->GetLeftAxis()->SetMinMax(0, 100);
  Paint();
  EXPECT_EQ(chart->GetLeftAxis()->IMinimum, 0);
  EXPECT_EQ(chart->GetLeftAxis()->IMaximum, 100);
}

// The first two points and the one after the null have the value 0, so a single pixel row serves
// both checks. Halfway between x 0 and 1 the line must show; x 2, halfway between 1 and 3, is the
// gap. The last point, at 10, gives the vertical axis a range.
TEST_F(ChartDrawTest, LineSeriesDrawsThroughItsPointsAndBreaksAtNulls) {
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  line->SetSeriesColor(clRed);
  line->AddXY(0, 0);
  line->AddXY(1, 0);
  line->AddNull();
  line->AddXY(3, 0);
  line->AddXY(4, 10);
  Paint();
  TChartAxis* h = chart->GetBottomAxis();
  const int y = chart->GetLeftAxis()->CalcPosValue(0);
  EXPECT_EQ(At((h->CalcPosValue(0) + h->CalcPosValue(1)) / 2, y), Rgb(clRed));
  EXPECT_NE(At((h->CalcPosValue(1) + h->CalcPosValue(3)) / 2, y), Rgb(clRed)) << "no line across the null point";
}

// The plot is under 400 pixels wide, so a column holds more than 50 points on average. Drawing
// only some of them could lose the single point of 100 at index 10000.
TEST_F(ChartDrawTest, ManyPointsOnOnePixelColumnKeepTheirExtremes) {
  auto* line = new TFastLineSeries(chart.get());
  chart->AddSeries(line);
  line->SetSeriesColor(clRed);
  // 20,000 points over the plot's width: each column holds many, one spike.
  for (int i = 0; i < 20000; ++i) line->AddXY(i, i == 10000 ? 100 : 0);
  Paint();
  const int x = chart->GetBottomAxis()->CalcPosValue(10000);
  const int top = chart->GetLeftAxis()->CalcPosValue(100);
  // One pixel below the maximum's place is still on the spike, whatever the line's very tip looks
  // like.
  EXPECT_EQ(At(x, top + 1), Rgb(clRed)) << "the spike reaches its maximum";
}

TEST_F(ChartDrawTest, PieFillsItsSlicesWithPointColours) {
  auto* pie = new TPieSeries(chart.get());
  chart->AddSeries(pie);
  pie->Add(1, u"a", clRed);
  pie->Add(1, u"b", clBlue);
  Paint();
  const TRect& r = chart->GetChartRect();
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  // The first slice starts at 3 o'clock and turns anticlockwise: the upper half.
  EXPECT_EQ(At(cx, cy - 20), Rgb(clRed));
  EXPECT_EQ(At(cx, cy + 20), Rgb(clBlue));
  // Two equal values give two half circles, so a turn of 180 degrees swaps the colours above and
  // below the centre.
  pie->Rotate(180);
  Paint();
  EXPECT_EQ(At(cx, cy - 20), Rgb(clBlue));
  EXPECT_EQ(pie->GetRotationAngle(), 180);
}

TEST_F(ChartDrawTest, ThreeDimensionalViewDrawsWallsAndDepth) {
  chart->SetView3D(true);
  chart->SetChart3DPercent(40);
  chart->GetLeftWall()->SetColor(clYellow);
  chart->GetBottomWall()->SetColor(clAqua);
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->Add(10);
  Paint();
  const TRect& r = chart->GetChartRect();
  const int dx = chart->Width3D(), dy = chart->Height3D();
  // The wall is probed at half its depth. With a depth of a few pixels that probe would sit on an
  // edge, so the test stops here instead of reporting a misleading colour.
  ASSERT_GT(dx, 4);
  EXPECT_EQ(At(r.Left + dx / 2, (r.Top + r.Bottom) / 2), Rgb(clYellow)) << "left wall";
  EXPECT_EQ(At(r.Right - 4, r.Bottom - dy / 2), Rgb(clAqua)) << "floor";
  chart->SetView3D(false);
  Paint();
  EXPECT_EQ(chart->Width3D(), 0);
}

TEST_F(ChartDrawTest, GradientBevelsAndFrame) {
  chart->GetGradient()->SetVisible(true);
  chart->GetGradient()->SetStartColor(clRed);
  chart->GetGradient()->SetEndColor(clBlue);
  chart->SetBevelOuter(bvRaised);
  chart->SetBevelWidth(2);
  Paint();
  // The gradient has already moved a little from its end colours where it is probed, so red and
  // blue may each be off by up to 7. Green is not compared, as neither end colour has any.
  auto near = [](COLORREF a, COLORREF b) {
    return std::abs(int(GetRValue(a)) - GetRValue(b)) < 8 && std::abs(int(GetBValue(a)) - GetBValue(b)) < 8;
  };
  // A bevel of width 2 covers rows 0, 1, 298 and 299, so rows 2 and 297 are the first and last
  // that show the gradient.
  EXPECT_PRED2(near, At(200, 2), Rgb(clRed));
  EXPECT_PRED2(near, At(200, 297), Rgb(clBlue));
  EXPECT_EQ(At(0, 100), Rgb(clBtnHighlight)) << "raised: light on the top and left";
  EXPECT_EQ(At(399, 100), Rgb(clBtnShadow));
  chart->GetGradient()->SetDirection(gdLeftRight);
  chart->SetBevelOuter(bvLowered);
  Paint();
  EXPECT_PRED2(near, At(3, 150), Rgb(clRed));
  EXPECT_PRED2(near, At(396, 150), Rgb(clBlue));
  EXPECT_EQ(At(0, 100), Rgb(clBtnShadow)) << "lowered: dark on the top and left";
  for (int d = gdTopBottom; d <= gdDiagonalDown; ++d) {
    chart->GetGradient()->SetDirection(static_cast<TGradientDirection>(d));
    EXPECT_NO_THROW(Paint());
  }
}

TEST_F(ChartDrawTest, TitlesAndLegendTakeTheirRoom) {
  Paint();
  // A copy, so that the second Paint cannot change the rectangle the new layout is compared with.
  const TRect plain = chart->GetChartRect();
  chart->GetTitle()->SetVisible(true);
  chart->GetTitle()->SetText(u"Sales\r\n销售");
  chart->GetFoot()->SetText(u"foot");
  chart->GetLegend()->SetVisible(true);
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->SetSeriesColor(clRed);
  bars->SetTitle(u"Q1");
  bars->Add(3);
  auto* more = new TLineSeries(chart.get());
  chart->AddSeries(more);
  more->SetSeriesColor(clGreen);
  more->Add(4);
  Paint();
  const TRect r = chart->GetChartRect();
  EXPECT_GT(r.Top, plain.Top);
  EXPECT_LT(r.Bottom, plain.Bottom);
  EXPECT_LT(r.Right, plain.Right) << "the legend on the right shrinks the plot";
  EXPECT_EQ(chart->GetTitle()->Lines().size(), 2u);
  // Two legend entries with the series colours right of the plot.
  int red = 0, green = 0;
  // Only the strip right of the plot is scanned, so the red bar and the green line inside the plot
  // do not count: the colours found there are the legend's.
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Right + 1; x < 400; ++x) {
      red += At(x, y) == Rgb(clRed);
      green += At(x, y) == Rgb(clGreen);
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(green, 20);
}

TEST_F(ChartDrawTest, EveryKindPaintsSomethingAndOddValuesDoNotHurt) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (int kind = 0; kind < 11; ++kind) {
    chart->FreeAllSeries();
    TChartSeries* s = nullptr;
    switch (kind) {
      case 0: s = new TLineSeries(chart.get()); break;
      case 1: s = new TAreaSeries(chart.get()); break;
      case 2: s = new TPointSeries(chart.get()); break;
      case 3: s = new TBarSeries(chart.get()); break;
      case 4: s = new THorizBarSeries(chart.get()); break;
      case 5: s = new TPieSeries(chart.get()); break;
      case 6: s = new TChartShape(chart.get()); break;
      case 7: s = new TFastLineSeries(chart.get()); break;
      case 8: s = new TArrowSeries(chart.get()); break;
      case 9: s = new TGanttSeries(chart.get()); break;
      default: s = new TBubbleSeries(chart.get()); break;
    }
    chart->AddSeries(s);
    s->SetSeriesColor(clPurple);
    s->SetColorEachPoint(false);
    // A shape fills with its own brush, so the series colour alone would not give the purple
    // counted below.
    if (auto* shape = dynamic_cast<TChartShape*>(s)) shape->GetBrush()->SetColor(clPurple);
    s->FillSampleValues(8);
    s->GetMarks()->SetVisible(true);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    Paint();
    int ink = 0;
    // Every second row and column is read, a quarter of the picture, which is enough to find some
    // purple.
    for (int y = 0; y < 300; y += 2)
      for (int x = 0; x < 400; x += 2) ink += At(x, y) == Rgb(clPurple);
    EXPECT_GT(ink, 0) << "kind " << kind;
    s->GetMarks()->SetVisible(false);
    // These points join the sample values. The span from -1e308 to 1e308 is itself too large for a
    // double and becomes infinite, so the axis range is put to the test as well as the single
    // values.
    for (double odd : {nan, inf, -inf, 1e308, -1e308}) s->AddXY(odd, odd);
    EXPECT_NO_THROW(Paint()) << "kind " << kind;
    chart->GetLeftAxis()->SetLogarithmic(true);
    EXPECT_NO_THROW(Paint()) << "kind " << kind;
    // The axis belongs to the chart and outlives the series, so the next kind would otherwise
    // start on a logarithmic scale.
    chart->GetLeftAxis()->SetLogarithmic(false);
  }
}

}  // namespace

namespace {

TEST_F(ChartDrawTest, MarksShowOverThePlotEdgeUnlessClipped) {
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->Add(10);
  bars->GetMarks()->SetVisible(true);
  bars->GetMarks()->SetBackColor(clAqua);
  bars->GetMarks()->SetArrowLength(4);
  chart->SetMargin(1, 15);  // room above the plot
  chart->GetLeftAxis()->SetMinMax(0, 10);  // the bar reaches the top: its mark stands above the plot
  Paint();
  const TRect& r = chart->GetChartRect();
  auto aquaAbove = [&] {
    int n = 0;
    for (int y = 0; y < r.Top; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == Rgb(clAqua);
    return n;
  };
  EXPECT_GT(aquaAbove(), 20);
  bars->GetMarks()->SetClip(true);
  bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
  Paint();
  EXPECT_EQ(aquaAbove(), 0);
}

// A mark's text in each style that shows a share: of the series' total as
// it stands when asked, after a value changed in place too.
TEST_F(ChartDrawTest, MarkTextsShowTheirShareOfTheSeriesTotal) {
  // The total is 40, so 10 is 25 percent and 30 is 75 percent. The second point has no label, so
  // the styles with a label show only its share.
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  line->Add(10, u"a");
  line->Add(30);
  line->GetMarks()->SetVisible(true);
  struct {
    TSeriesMarksStyle Style;
    const char16_t* First;
    const char16_t* Second;
  } Cases[] = {{smsPercent, u"25 %", u"75 %"},
               {smsLabelPercent, u"a 25 %", u"75 %"},
               {smsPercentTotal, u"25 % of 40", u"75 % of 40"},
               {smsLabelPercentTotal, u"a 25 % of 40", u"75 % of 40"}};
  for (const auto& C : Cases) {
    line->GetMarks()->SetStyle(C.Style);
    EXPECT_EQ(line->MarkText(0), C.First);
    EXPECT_EQ(line->MarkText(1), C.Second);
  }
  Paint();
  // The value changes without a point being added. The total becomes 80 and 10 is now 12.5
  // percent; a total kept from the earlier Paint would still say 25. The style is the last one the
  // loop set, hence the label in front.
  line->GetYValues()->SetValue(1, 70);
  EXPECT_EQ(line->MarkText(0), u"a 12.5 % of 80");
  Paint();
}

}  // namespace

namespace {

// What a series draws at the extremes of automatic axes shows whole: the
// corners of the points' squares, the sides of the bubbles and the edges of
// the Gantt bars at the first and last rows lie inside the plot in their
// colour (each was cut in half at the plot's edge).
TEST_F(ChartDrawTest, ShapesAtTheAxisExtremesAreWhole) {
  struct Probe {
    double x, y;   // the value
    int dx, dy;    // the pixel from the value's place that must be red
  };
  struct Case {
    const char* kind;
    std::function<TChartSeries*(TChart*)> make;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"points",
       [](TChart* c) {
         auto* s = new TPointSeries(c);
         // A probe 4 pixels out from the value's place both ways falls just inside the corner of a
         // square of size 5. That corner is lost if the plot ends at the value itself.
         s->SetPointerSize(5);
         s->AddXY(0, 0);
         s->AddXY(10, 10);
         return s;
       },
       {{0, 0, -4, 4}, {10, 10, 4, -4}, {0, 0, -4, -4}, {10, 10, 4, 4}}},
      {"bubbles",
       [](TChart* c) {
         auto* s = new TBubbleSeries(c);
         s->AddBubble(0, 0, 1, u"", clRed);
         s->AddBubble(10, 20, 1, u"", clRed);
         return s;
       },
       // Two pixels in from the circle's leftmost and rightmost points.
       {{0, 0, -9999, 0}, {10, 20, 9999, 0}}},
      {"gantt bars",
       [](TChart* c) {
         auto* s = new TGanttSeries(c);
         // Both bars cover x 5, the column probed. The walk goes down from row 0 and up from row
         // 3, towards the plot's edges.
         s->AddGantt(0, 10, 0, u"");
         s->AddGantt(2, 8, 3, u"");
         return s;
       },
       {{5, 0, 0, 9999}, {5, 3, 0, -9999}}},
  };
  for (const Case& c : cases) {
    chart->FreeAllSeries();
    TChartSeries* s = c.make(chart.get());
    chart->AddSeries(s);
    s->SetSeriesColor(clRed);
    chart->GetLeftAxis()->GetGrid()->SetVisible(false);
    chart->GetBottomAxis()->GetGrid()->SetVisible(false);
    Paint();
    TChartAxis* h = chart->GetBottomAxis();
    TChartAxis* v = chart->GetLeftAxis();
    for (const Probe& p : c.probes) {
      int x = h->CalcPosValue(p.x), y = v->CalcPosValue(p.y);
      // 9999: walk out from the value's place to the shape's last red pixel;
      // its outline beyond must lie inside the plot, and two pixels in is red.
      int px = x + p.dx, py = y + p.dy;
      const TRect& r = chart->GetChartRect();
      if (std::abs(p.dx) == 9999) {
        int step = p.dx > 0 ? 1 : -1;
        px = x;
        while (At(px + step, y) == Rgb(clRed)) px += step;
        EXPECT_NE(At(px + step, y), Rgb(clWhite)) << c.kind << ": the outline follows the fill";
        EXPECT_TRUE(px + step >= r.Left && px + step < r.Right) << c.kind << " at x " << px;
        // For a walk to the left whose last red pixel is 60, the outline is expected at 59 and the
        // probe moves back to 62, inside the fill.
        px -= 2 * step;
      }
      if (std::abs(p.dy) == 9999) {
        int step = p.dy > 0 ? 1 : -1;
        py = y;
        while (At(x, py + step) == Rgb(clRed)) py += step;
        EXPECT_TRUE(py + step >= r.Top && py + step < r.Bottom) << c.kind << " at y " << py;
        py -= 2 * step;
      }
      EXPECT_EQ(At(px, py), Rgb(clRed)) << c.kind << " at value (" << p.x << ", " << p.y << ")";
      // Right and Bottom lie just past the plot, so its last column is Right - 1. A probe on the
      // outermost row or column fails too.
      EXPECT_TRUE(px > r.Left && px < r.Right - 1 && py > r.Top && py < r.Bottom - 1)
          << c.kind << ": (" << px << ", " << py << ") inside " << r.Left << "," << r.Top << "," << r.Right << ","
          << r.Bottom;
    }
  }
}

// The marks of the highest bar stand inside the plot, below the title,
// when the vertical axis is automatic.
TEST_F(ChartDrawTest, BarMarksStayBelowTheTitle) {
  chart->GetTitle()->SetVisible(true);
  chart->GetTitle()->SetText(u"Title");
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->Add(3);
  bars->Add(10);
  bars->GetMarks()->SetVisible(true);
  bars->GetMarks()->SetBackColor(clAqua);
  Paint();
  const TRect& r = chart->GetChartRect();
  int above = 0, inside = 0;
  // One pass fills both counters: rows above the plot go to the first, the rest of the picture to
  // the second.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) (y < r.Top ? above : inside) += At(x, y) == Rgb(clAqua);
  EXPECT_EQ(above, 0);
  EXPECT_GT(inside, 40) << "both marks show";
}

}  // namespace
