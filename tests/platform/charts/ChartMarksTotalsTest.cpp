// Marks that show a share of the series' total, painted over series of no
// point, of zeros, of values that sum to zero, with null points and with
// values that are not finite: the paint ends and no mark divides by zero.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/charts/Chart.h"
#include "platform/hosts/HeadlessHost.h"

namespace chart_marks_totals {

using namespace plat;

class ChartMarksTotalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    chart = std::make_unique<TChart>(nullptr);
    chart->SetBounds(0, 0, 400, 300);
    chart->SetView3D(false);
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(400, 300);
    line = new TLineSeries(chart.get());
    chart->AddSeries(line);
    line->GetMarks()->SetVisible(true);
    line->GetMarks()->SetStyle(smsLabelPercentTotal);
  }
  void Paint() { chart->Draw(bmp.GetCanvas(), TRect(0, 0, 400, 300)); }
  std::unique_ptr<TChart> chart;
  TBitmap bmp;
  TLineSeries* line = nullptr;
};

TEST_F(ChartMarksTotalsTest, SeriesWhoseTotalIsZeroOrNoneShowNoDivision) {
  Paint();  // no point
  for (int I = 0; I < 3; ++I) line->Add(0, u"z");
  Paint();
  EXPECT_EQ(line->MarkText(1), u"z 0 % of 0");
  line->Clear();
  line->Add(5, u"p");
  line->Add(-5, u"m");
  line->AddNull(u"n");
  Paint();
  EXPECT_EQ(line->MarkText(0), u"p 0 % of 0");
  EXPECT_EQ(line->MarkText(1), u"m 0 % of 0");
  // Not finite: the paint ends, the text names what it cannot show.
  line->Clear();
  line->Add(std::numeric_limits<double>::quiet_NaN(), u"a");
  line->Add(std::numeric_limits<double>::infinity(), u"b");
  line->Add(3, u"c");
  Paint();
  const UnicodeString Text = line->MarkText(2);
  EXPECT_EQ(Text.substr(0, 2), u"c ") << plat::UnicodeToUtf8(Text);
  // Many points: each mark's share is of the same total.
  line->Clear();
  for (int I = 1; I <= 2000; ++I) line->Add(I % 2 ? 1 : 3);
  Paint();
  EXPECT_EQ(line->MarkText(1), u"0.07 % of 4,000");
}

}  // namespace chart_marks_totals
