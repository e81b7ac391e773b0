// Random charts (fixed seeds) of what the first random marks test leaves
// out: several series overlapping, series of equal values (identical
// boxes stacked exactly), inverted and logarithmic axes, texts turned by
// any angle, texts of several lines, marks at the clip's edges and outside
// the panel, pictures of 8, 16, 24 and 32 bits and charts recorded into a
// metafile. The marks painted in one pass show the pixels drawing each
// mark in turn shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/charts/Chart.h"
#include "platform/charts/MarksOneByOne.h"
#include "platform/graphics/Metafile.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace chart_marks_attack {

using plat::testing::MarksOneByOne;

struct TAttackChart {
  int W = 0, H = 0;
  std::string Name;
  std::unique_ptr<TChart> Chart;
  std::vector<TChartSeries*> Series;
};

void RandomMarks(std::mt19937& rng, TSeriesMarks* m, int points) {
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  const TSeriesMarksStyle styles[] = {smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue,
                                      smsLegend, smsPercentTotal, smsLabelPercentTotal, smsXValue};
  m->SetStyle(styles[pick(9)]);
  m->SetTransparent(pick(2) == 0);
  m->GetFrame()->SetVisible(pick(3) != 0);
  m->GetFrame()->SetStyle(TPenStyle(pick(7)));
  m->GetFrame()->SetWidth(pick(2) ? 1 : 1 + pick(5));
  m->GetFrame()->SetColor(pick(2) ? clBlue : clBlack);
  if (pick(6) == 0) m->GetFrame()->SetMode(pmXor);
  m->SetArrowLength(pick(3) == 0 ? 0 : pick(40));
  m->GetArrow()->SetWidth(pick(2) ? 1 : 1 + pick(4));
  m->GetArrow()->SetStyle(TPenStyle(pick(6)));
  if (pick(6) == 0) m->GetArrow()->SetMode(pmXor);
  if (pick(8) == 0) m->GetArrow()->SetVisible(false);
  m->SetBackColor(pick(2) ? clYellow : clWhite);
  const int fontSizes[] = {8, 8, 10, 14, 36};
  m->GetFont()->SetSize(fontSizes[pick(5)]);
  const int angles[] = {0, 0, 900, 1800, 2700, 450, 1234, 3150, -900, 3600};
  m->GetFont()->SetOrientation(angles[pick(10)]);
  if (pick(3) == 0) m->GetFont()->SetStyle(TFontStyles{fsBold, fsItalic});
  m->SetClip(pick(2) == 0);
  if (pick(3) == 0) {
    // Boxes at the clip's edges and past the panel.
    auto& places = m->Positions();
    places.resize(size_t(points));
    for (size_t i = 0; i < places.size(); i += 2) {
      places[i].Custom = true;
      const int xs[] = {-30, -1, 0, 1, 200, 399, 400, 419, 420, 500};
      const int ys[] = {-20, -1, 0, 1, 150, 299, 300, 319, 320, 400};
      places[i].LeftTop = TPoint(xs[pick(10)], ys[pick(10)]);
    }
  }
}

TAttackChart MakeChart(std::mt19937& rng, int n) {
  TAttackChart out;
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  const int sizes[][2] = {{420, 320}, {420, 320}, {60, 40}, {200, 90}, {3, 3}};
  const auto& sz = sizes[pick(5)];
  out.W = sz[0];
  out.H = sz[1];
  auto chart = plat::testing::PlainMarksChart(out.W, out.H);
  const bool log = pick(4) == 0;
  const int seriesCount = 1 + pick(3);
  const int pointsOf[] = {1, 3, 17, 120, 900};
  const int points = pointsOf[pick(5)];
  const int kind = pick(4);  // 0 walk, 1 all equal, 2 a few values, 3 the first series again
  std::vector<double> first;
  for (int k = 0; k < seriesCount; ++k) {
    const bool bars = pick(3) == 0;
    TChartSeries* s = bars ? static_cast<TChartSeries*>(new TBarSeries(chart.get())) : new TLineSeries(chart.get());
    chart->AddSeries(s);
    s->SetSeriesColor(k == 0 ? clRed : k == 1 ? clGreen : clFuchsia);
    double y = 50;
    for (int i = 0; i < points; ++i) {
      switch (kind) {
        case 0: y = std::max(1.0, y + double(pick(201)) / 10.0 - 10.0); break;
        case 1: y = 42; break;
        case 2: y = double(1 + pick(3)) * 10; break;
        default: y = k == 0 ? double(1 + pick(100)) : first[size_t(i)]; break;
      }
      if (k == 0) first.push_back(y);
      UnicodeString label;
      if (i % 3 == 1) label = pick(2) ? u"p" + Utf8ToUnicode(std::to_string(i)) : u"a\nb" + Utf8ToUnicode(std::to_string(i));
      s->AddXY(i, y, label);
    }
    RandomMarks(rng, s->GetMarks(), points);
    out.Series.push_back(s);
  }
  TChartAxis* left = chart->GetLeftAxis();
  TChartAxis* bottom = chart->GetBottomAxis();
  left->SetLogarithmic(log);
  left->SetInverted(pick(2) == 0);
  bottom->SetInverted(pick(2) == 0);
  const double zooms[] = {1, 1, 0.3, 3};
  const double zoom = zooms[pick(4)];
  const double lo = log ? 1 : 0, hi = log ? 1000 : 120;
  left->SetMinMax(lo, lo + (hi - lo) * zoom);
  const double xfrom = pick(3) == 0 ? points * 0.3 : -0.5;
  bottom->SetMinMax(xfrom, xfrom + (points + 0.5) * zoom);
  out.Name = "case " + std::to_string(n) + ": " + std::to_string(seriesCount) + " series of " + std::to_string(points) +
             " points, kind " + std::to_string(kind) + (log ? ", log" : "") + (left->GetInverted() ? ", inverted" : "") +
             (bottom->GetInverted() ? ", x inverted" : "") + ", font angle " +
             std::to_string(out.Series[0]->GetMarks()->GetFont()->GetOrientation());
  out.Chart = std::move(chart);
  return out;
}

void Blank(TBitmap& bmp, TPixelFormat Format, int W, int H) {
  bmp.SetPixelFormat(Format);
  bmp.SetSize(W, H);
  bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
  bmp.GetCanvas()->FillRect(TRect(0, 0, W, H));
}

void SetMarks(TAttackChart& c, bool Visible) {
  for (TChartSeries* s : c.Series) s->GetMarks()->SetVisible(Visible);
}

// The chart with its marks painted in one pass, and the chart without
// marks with each mark drawn in turn (the last series' first), on Canvas.
void Painted(TAttackChart& c, TCanvas* Canvas) {
  SetMarks(c, true);
  c.Chart->Draw(Canvas, TRect(0, 0, c.W, c.H));
}

void OneByOne(TAttackChart& c, TCanvas* Canvas) {
  SetMarks(c, false);
  c.Chart->Draw(Canvas, TRect(0, 0, c.W, c.H));
  SetMarks(c, true);
  for (size_t k = c.Series.size(); k-- > 0;) MarksOneByOne(*c.Chart, *c.Series[k], Canvas);
}

int Differ(TBitmap& a, TBitmap& b, int W, int H) {
  int differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) differ += a.PixelColor(x, y) != b.PixelColor(x, y);
  return differ;
}

// Draws the chart both ways onto pictures of Format (or into metafiles
// played back onto 24-bit pictures) and counts the cases that differ (in
// more than Share of the picture's pixels).
int WrongCases(unsigned Seed, int Count, TPixelFormat Format, bool Metafile, bool Stretched = false, double Share = 0) {
  HeadlessHost::Use();
  std::mt19937 rng(Seed);
  int wrong = 0;
  for (int n = 0; n < Count; ++n) {
    TAttackChart c = MakeChart(rng, n);
    TBitmap painted, reference;
    const int W = Stretched ? c.W * 9 / 8 : c.W, H = Stretched ? c.H * 9 / 8 : c.H;
    Blank(painted, Metafile ? pf24bit : Format, W, H);
    Blank(reference, Metafile ? pf24bit : Format, W, H);
    if (Metafile) {
      const auto record = [&](TBitmap& Into, const std::function<void(TCanvas*)>& Draw) {
        TMetafile mf;
        // A frame of the chart's size in pixels at 96 per inch.
        mf.SetMMWidth(c.W * 2540 / 96);
        mf.SetMMHeight(c.H * 2540 / 96);
        {
          TMetafileCanvas canvas(&mf, nullptr);
          Draw(&canvas);
        }
        // Played back as recorded, pixel for pixel, or stretched.
        Into.GetCanvas()->StretchDraw(Stretched ? TRect(0, 0, c.W * 9 / 8, c.H * 9 / 8) : TRect(0, 0, mf.GetWidth(), mf.GetHeight()), &mf);
      };
      record(painted, [&](TCanvas* cv) { Painted(c, cv); });
      record(reference, [&](TCanvas* cv) { OneByOne(c, cv); });
    } else {
      Painted(c, painted.GetCanvas());
      OneByOne(c, reference.GetCanvas());
    }
    const int differ = Differ(painted, reference, W, H);
    // A picture of some size holds the chart (its axes at least).
    TBitmap blank;
    Blank(blank, Metafile ? pf24bit : Format, W, H);
    if (W >= 40) {
      EXPECT_GT(Differ(painted, blank, W, H), 0) << c.Name;
    }
    if (differ > Share * W * H && ++wrong <= 6) ADD_FAILURE() << c.Name << ": " << differ << " pixels differ";
  }
  return wrong;
}

struct TPictureCase {
  const char* Name;
  unsigned Seed;
  TPixelFormat Format;
  bool Metafile;
};

class ChartMarksAttack : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(ChartMarksAttack, RandomChartsShowThePixelsOfEachMarkDrawnInTurn) {
  const TPictureCase& p = GetParam();
  EXPECT_EQ(WrongCases(p.Seed, p.Metafile ? 12 : 40, p.Format, p.Metafile), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ChartMarksAttack,
                         ::testing::Values(TPictureCase{"Bits24", 91, pf24bit, false},
                                           TPictureCase{"Bits24Again", 1234, pf24bit, false},
                                           TPictureCase{"Bits32", 92, pf32bit, false},
                                           TPictureCase{"Bits16", 93, pf16bit, false},
                                           TPictureCase{"Bits8", 94, pf8bit, false},
                                           TPictureCase{"Metafile", 95, pf24bit, true}),
                         [](const ::testing::TestParamInfo<TPictureCase>& i) { return i.param.Name; });

// Charts drawn into a larger picture whose canvas is clipped already (as a
// page showing part of a chart): the marks' cover reaches only as far as
// that clip.
TEST(ChartMarksAttackPlaced, ChartsInAClippedPictureShowThePixelsOfEachMarkDrawnInTurn) {
  HeadlessHost::Use();
  std::mt19937 rng(321);
  int wrong = 0;
  for (int n = 0; n < 30; ++n) {
    TAttackChart c = MakeChart(rng, n);
    const TRect at(0, 0, c.W, c.H), shown(10 + n % 5 * 30, 10 + n % 3 * 40, 300 + n % 4 * 60, 250 + n % 2 * 80);
    const auto clipped = [&](TBitmap& Into) {
      HDC dc = Into.GetCanvas()->GetHandle();
      SelectClipRgn(dc, nullptr);
      IntersectClipRect(dc, shown.Left, shown.Top, shown.Right, shown.Bottom);
    };
    TBitmap painted, reference;
    Blank(painted, pf24bit, 520, 420);
    Blank(reference, pf24bit, 520, 420);
    clipped(painted);
    SetMarks(c, true);
    c.Chart->Draw(painted.GetCanvas(), at);
    clipped(reference);
    SetMarks(c, false);
    c.Chart->Draw(reference.GetCanvas(), at);
    SetMarks(c, true);
    for (size_t k = c.Series.size(); k-- > 0;) {
      clipped(reference);
      MarksOneByOne(*c.Chart, *c.Series[k], reference.GetCanvas());
    }
    const int differ = Differ(painted, reference, 520, 420);
    if (differ && ++wrong <= 6) ADD_FAILURE() << c.Name << ": " << differ << " pixels differ";
  }
  EXPECT_EQ(wrong, 0);
}

// A metafile played back larger. The marks painted in one pass leave out
// what does not show at the picture's own size (a text under the boxes
// drawn after it, a box outside the clip, the hidden part of a box), the
// marks drawn in turn record all of it. Played as recorded the two are the
// same pixels; played larger, the edges of what was left out fall between
// the scaled edges of what covered it (a glyph's smoothed edge, a dash of
// a frame, ink a pixel outside the clip showing in the pixel the scaled
// clip edge now reaches), so a few pixels differ by construction: the
// charts whose cases show most of that (texts turned, thousands of equal
// marks stacked, clipped marks) stay the same picture but for those edges.
TEST(ChartMarksAttackMetafile, StretchedPlaybackShowsThePixelsOfEachMarkDrawnInTurnButForHiddenEdges) {
#ifdef VELT_SANITIZED
  // The other seeds run in the normal build.
  const unsigned seeds[] = {95u};
#else
  const unsigned seeds[] = {95u, 80u, 136u, 269u};
#endif
  for (const unsigned seed : seeds) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(WrongCases(seed, 12, pf24bit, true), 0) << "played as recorded";
    EXPECT_EQ(WrongCases(seed, 12, pf24bit, true, true, 0.02), 0) << "played larger";
  }
}

}  // namespace chart_marks_attack
