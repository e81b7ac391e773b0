// Marks crowded into a few columns (many points at one x, texts of
// different lengths, custom places stacked with overlaps and gaps), so
// that the marks' cover keeps stacks of boxes and columns of arrows that
// boxes of other widths, wide and dashed frames, turned texts and arrows
// of every kind cut into; drawn onto pictures of every depth, through
// clips that are not rectangles or that cut the stack, on right-to-left
// canvases and into metafiles. The marks painted in one pass show the
// pixels drawing each mark in turn shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/charts/Chart.h"
#include "platform/charts/MarksOneByOne.h"
#include "platform/graphics/Metafile.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace chart_marks_columns {

using plat::testing::MarksOneByOne;

constexpr int kW = 360, kH = 280;

struct TColumnChart {
  std::string Name;
  std::unique_ptr<TChart> Chart;
  TChartSeries* Series = nullptr;
};

// A label of Length letters (none for 0), or two lines.
UnicodeString Label(int Length, bool TwoLines) {
  UnicodeString s;
  for (int i = 0; i < Length; ++i) s += char16_t(u'a' + i % 26);
  if (TwoLines && Length > 1) s.insert(s.begin() + Length / 2, u'\n');
  return s;
}

TColumnChart MakeChart(std::mt19937& rng, int n) {
  auto pick = [&](int k) { return int(rng() % unsigned(k)); };
  TColumnChart out;
  auto chart = plat::testing::PlainMarksChart(kW, kH);
  const bool bars = pick(5) == 0;
  TChartSeries* s = bars ? static_cast<TChartSeries*>(new TBarSeries(chart.get())) : new TLineSeries(chart.get());
  chart->AddSeries(s);
  s->SetSeriesColor(clRed);
  const int pointsOf[] = {2, 5, 40, 300, 2500};
  const int points = pointsOf[pick(5)];
  // Points on 1 to 4 columns, their values from a handful (stacked boxes)
  // or a walk; x in order, descending or shuffled.
  const int columns = 1 + pick(4), xorder = pick(3), yKind = pick(3);
  // 0 none, 1 lengths 1..12, 2 lengths by point, 3 two lines, 4 other
  // scripts, marks stacked on letters, tabs and spaces.
  const int labelKind = pick(5);
  const UnicodeString others[] = {u"\u4E2D\u6587\u6807\u7B7E", u"\u0633\u0644\u0627\u0645 ab", u"\u05E9\u05DC\u05D5\u05DD",
                                  u"a\u0303\u0303\u0303\u0323\u0323", u"\tx\ty", u"   ", u"\u00C5\u00C9\u00D1g\u0327",
                                  u"\U0001F600\u200D", u"\u0E01\u0E34\u0E4A"};
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  const bool oddValues = pick(5) == 0, nulls = pick(4) == 0;
  double walk = 50;
  std::vector<double> xs(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) xs[static_cast<size_t>(i)] = (i * columns / points) * 10;
  if (xorder == 1) std::reverse(xs.begin(), xs.end());
  if (xorder == 2) std::shuffle(xs.begin(), xs.end(), rng);
  for (int i = 0; i < points; ++i) {
    double y = yKind == 0 ? 40 : yKind == 1 ? 30 + 5 * pick(4) : (walk += double(pick(21)) / 10.0 - 1.0);
    if (oddValues && pick(9) == 0) y = bad[pick(3)];
    const UnicodeString label = labelKind == 0   ? UnicodeString()
                                : labelKind == 1 ? Label(1 + pick(12), false)
                                : labelKind == 2 ? Label(1 + i % 9, false)
                                : labelKind == 3 ? Label(pick(8), true)
                                                 : others[pick(static_cast<int>(std::size(others)))];
    if (nulls && pick(6) == 0) s->AddNull(label);
    else s->AddXY(xs[static_cast<size_t>(i)], y, label);
  }
  TSeriesMarks* m = s->GetMarks();
  const TSeriesMarksStyle styles[] = {smsValue, smsLabel, smsLabelValue, smsLabelPercentTotal, smsPercentTotal, smsLegend};
  m->SetStyle(styles[pick(6)]);
  m->SetTransparent(pick(4) == 0);
  m->GetFrame()->SetVisible(pick(5) != 0);
  m->GetFrame()->SetStyle(pick(3) == 0 ? TPenStyle(pick(6)) : psSolid);
  m->GetFrame()->SetWidth(pick(2) ? 1 : 2 + pick(4));
  m->GetFrame()->SetColor(pick(2) ? clBlue : clBlack);
  const TPenMode modes[] = {pmCopy, pmCopy, pmCopy, pmCopy, pmXor, pmNot, pmMerge};
  m->GetFrame()->SetMode(modes[pick(7)]);
  const int arrows[] = {0, 0, 6, 15, -12, 400, 1, 2};
  m->SetArrowLength(arrows[pick(8)]);
  m->GetArrow()->SetWidth(pick(2) ? 1 : 2 + pick(4));
  m->GetArrow()->SetStyle(pick(3) == 0 ? TPenStyle(pick(5)) : psSolid);
  m->GetArrow()->SetMode(modes[pick(7)]);
  m->GetArrow()->SetColor(pick(2) ? clBlack : clGreen);
  m->SetBackColor(pick(2) ? clYellow : clWhite);
  m->GetFont()->SetSize(pick(3) ? 8 : 14);
  const int angles[] = {0, 0, 0, 900, 2700, 450};
  m->GetFont()->SetOrientation(angles[pick(6)]);
  const TFontStyles fontStyles[] = {TFontStyles{}, TFontStyles{}, TFontStyles{fsItalic}, TFontStyles{fsBold, fsUnderline},
                                    TFontStyles{fsStrikeOut}, TFontStyles{fsItalic, fsUnderline}};
  m->GetFont()->SetStyle(fontStyles[pick(6)]);
  m->SetClip(pick(3) == 0);
  if (pick(3) == 0) {
    // Custom places in a column or two: each box below the last by its
    // height, a pixel more (a gap) or less (an overlap), or the same place.
    auto& places = m->Positions();
    places.resize(static_cast<size_t>(points));
    const int step = pick(4) == 0 ? 0 : 10 + pick(9), every = 1 + pick(2);
    for (size_t i = 0; i < places.size(); i += static_cast<size_t>(every)) {
      places[i].Custom = true;
      const int k = static_cast<int>(i);
      places[i].LeftTop = TPoint(60 + (k % 2) * pick(3) * 7, 10 + (k * step) % 260);
    }
  }
  chart->GetLeftAxis()->SetMinMax(bars ? 0 : 20, 70);
  chart->GetBottomAxis()->SetMinMax(-5, columns * 10 + 5);
  out.Name = "case " + std::to_string(n) + ": " + std::to_string(points) + " points in " + std::to_string(columns) +
             " columns, x order " + std::to_string(xorder) + ", values " + std::to_string(yKind) + ", labels " +
             std::to_string(labelKind) + ", frame " + std::to_string(m->GetFrame()->GetWidth()) + "/" +
             std::to_string(int(m->GetFrame()->GetStyle())) + "/" + std::to_string(int(m->GetFrame()->GetMode())) +
             ", arrow " + std::to_string(m->GetArrowLength()) + "/" + std::to_string(m->GetArrow()->GetWidth()) + "/" +
             std::to_string(int(m->GetArrow()->GetStyle())) + "/" + std::to_string(int(m->GetArrow()->GetMode())) +
             ", angle " + std::to_string(m->GetFont()->GetOrientation()) + (m->GetTransparent() ? ", transparent" : "") +
             (m->Positions().empty() ? "" : ", custom places");
  out.Chart = std::move(chart);
  out.Series = s;
  return out;
}

// Where the chart is drawn: a picture of some depth, with the canvas
// clipped or turned right to left, or a metafile played back.
enum class TTarget { Plain, ClipEllipse, ClipCut, RightToLeft, Offset, Metafile, MetafileLarger };

struct TTargetCase {
  const char* Name;
  TTarget Target;
  TPixelFormat Format;
  unsigned Seed;
};

void Blank(TBitmap& bmp, TPixelFormat Format, int Scale = 1) {
  bmp.SetPixelFormat(Format);
  bmp.SetSize(kW * Scale, kH * Scale);
  bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
  bmp.GetCanvas()->FillRect(TRect(0, 0, kW * Scale, kH * Scale));
}

// Sets the canvas up as the target asks, before each drawing.
void Prepare(TCanvas* C, TTarget Target) {
  HDC dc = C->GetHandle();
  if (Target == TTarget::ClipEllipse) {
    // An ellipse and a strip across the column: a clip of many rectangles.
    HRGN a = CreateEllipticRgn(20, 10, 300, 250), b = CreateRectRgn(0, 120, kW, 131);
    CombineRgn(a, a, b, RGN_XOR);
    SelectClipRgn(dc, a);
    DeleteObject(a);
    DeleteObject(b);
  } else if (Target == TTarget::ClipCut) {
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 35, 47, 310, 163);
  } else if (Target == TTarget::RightToLeft) {
    SetTextAlign(dc, TA_RTLREADING);
  } else if (Target == TTarget::Offset) {
    // The chart moved on the picture by the origin, part of it cut off.
    SetViewportOrgEx(dc, 37, -23, nullptr);
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 10, 30, 290, 250);
  }
}

void Draw(TColumnChart& c, TCanvas* C, TTarget Target, bool OneByOne) {
  Prepare(C, Target);
  c.Series->GetMarks()->SetVisible(!OneByOne);
  c.Chart->Draw(C, TRect(0, 0, kW, kH));
  c.Series->GetMarks()->SetVisible(true);
  if (!OneByOne) return;
  Prepare(C, Target);
  MarksOneByOne(*c.Chart, *c.Series, C);
}

int Differ(TBitmap& a, TBitmap& b, int Scale = 1) {
  int differ = 0;
  for (int y = 0; y < kH * Scale; ++y)
    for (int x = 0; x < kW * Scale; ++x) differ += a.PixelColor(x, y) != b.PixelColor(x, y);
  return differ;
}

class ChartMarksColumns : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(ChartMarksColumns, CrowdedColumnsShowThePixelsOfEachMarkDrawnInTurn) {
  HeadlessHost::Use();
  const TTargetCase& p = GetParam();
  std::mt19937 rng(p.Seed);
#ifdef VELT_SANITIZED
  const int count = 12;
#else
  const int count = p.Target >= TTarget::Metafile ? 16 : 40;
#endif
  int wrong = 0;
  for (int n = 0; n < count; ++n) {
    TColumnChart c = MakeChart(rng, n);
    // Clipped to the chart, a recording knows where the marks can show.
    if (p.Target >= TTarget::Metafile) c.Series->GetMarks()->SetClip(true);
    TBitmap painted, reference;
    // A metafile plays back as recorded or twice as large (as on a page
    // printed at a finer resolution).
    const bool metafile = p.Target >= TTarget::Metafile;
    const int scale = p.Target == TTarget::MetafileLarger ? 2 : 1;
    Blank(painted, p.Format, scale);
    Blank(reference, p.Format, scale);
    if (metafile) {
      const auto record = [&](TBitmap& Into, bool OneByOne) {
        TMetafile mf;
        mf.SetMMWidth(kW * 2540 / 96);
        mf.SetMMHeight(kH * 2540 / 96);
        {
          TMetafileCanvas canvas(&mf, nullptr);
          Draw(c, &canvas, TTarget::Plain, OneByOne);
        }
        Into.GetCanvas()->StretchDraw(TRect(0, 0, mf.GetWidth() * scale, mf.GetHeight() * scale), &mf);
      };
      record(painted, false);
      record(reference, true);
    } else {
      Draw(c, painted.GetCanvas(), p.Target, false);
      Draw(c, reference.GetCanvas(), p.Target, true);
    }
    const int differ = Differ(painted, reference, scale);
    if (differ && ++wrong <= 6) ADD_FAILURE() << c.Name << ": " << differ << " pixels differ";
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, ChartMarksColumns,
                         ::testing::Values(TTargetCase{"Bits24", TTarget::Plain, pf24bit, 7001},
                                           TTargetCase{"Bits32", TTarget::Plain, pf32bit, 7002},
                                           TTargetCase{"Bits16", TTarget::Plain, pf16bit, 7003},
                                           TTargetCase{"Bits8", TTarget::Plain, pf8bit, 7004},
                                           TTargetCase{"ClipEllipse", TTarget::ClipEllipse, pf24bit, 7005},
                                           TTargetCase{"ClipCut", TTarget::ClipCut, pf24bit, 7006},
                                           TTargetCase{"RightToLeft", TTarget::RightToLeft, pf24bit, 7007},
                                           TTargetCase{"Offset", TTarget::Offset, pf32bit, 7009},
                                           TTargetCase{"Metafile", TTarget::Metafile, pf24bit, 7008},
                                           TTargetCase{"MetafileLarger", TTarget::MetafileLarger, pf24bit, 7010}),
                         [](const ::testing::TestParamInfo<TTargetCase>& i) { return i.param.Name; });

}  // namespace chart_marks_columns

namespace chart_marks_columns {

// One chart each: marks at the far ends of what a mark may be (places and
// arrows far off the picture, up to the ends of int's range, frames and
// arrows of great width, no text, numbers that show as zero), drawn both
// ways on a plain picture.
struct TExtremeCase {
  const char* Name;
  void (*Setup)(TChartSeries&);
};

void PrintTo(const TExtremeCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Values that show as zero, of either sign, and their neighbours, in a
// picture of digits.
void Zeros(TChartSeries& s, const char16_t* Format) {
  const double values[] = {0.0, -0.0, -0.001, 0.001, -0.0049, 0.0049, -0.005, 0.005, -0.4, 0.4, -0.6, 1e-300, -1e-300};
  s.Clear();
  for (int i = 0; i < 400; ++i) s.AddXY(i % 4 * 10, values[static_cast<size_t>(i) % std::size(values)]);
  s.SetValueFormat(Format);
  s.GetMarks()->SetStyle(smsValue);
  s.GetParentChart()->GetLeftAxis()->SetMinMax(-1, 1);
}

class ChartMarksExtremes : public ::testing::TestWithParam<TExtremeCase> {};

TEST_P(ChartMarksExtremes, ShowThePixelsOfEachMarkDrawnInTurn) {
  HeadlessHost::Use();
  std::mt19937 rng(5);
  TColumnChart c = MakeChart(rng, 0);
  TChartSeries& s = *c.Series;
  s.Clear();
  for (int i = 0; i < 400; ++i) s.AddXY(i % 4 * 10, 30 + i % 7 * 5, i % 5 == 0 ? UnicodeString() : Label(1 + i % 11, false));
  TSeriesMarks* m = s.GetMarks();
  m->Positions().clear();
  m->SetStyle(smsLabel);
  m->SetTransparent(false);
  m->GetFrame()->SetVisible(true);
  m->GetFrame()->SetStyle(psSolid);
  m->GetFrame()->SetWidth(1);
  m->GetFrame()->SetMode(pmCopy);
  m->GetArrow()->SetWidth(1);
  m->GetArrow()->SetStyle(psSolid);
  m->GetArrow()->SetMode(pmCopy);
  m->GetFont()->SetOrientation(0);
  m->SetArrowLength(8);
  m->SetClip(false);
  GetParam().Setup(s);
  TBitmap painted, reference;
  Blank(painted, pf24bit);
  Blank(reference, pf24bit);
  Draw(c, painted.GetCanvas(), TTarget::Plain, false);
  Draw(c, reference.GetCanvas(), TTarget::Plain, true);
  EXPECT_EQ(Differ(painted, reference), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ChartMarksExtremes,
    ::testing::Values(
        TExtremeCase{"places_far_off", [](TChartSeries& s) {
                       auto& places = s.GetMarks()->Positions();
                       places.resize(400);
                       const int far[] = {-(1 << 22), -70000, -5, 100, 70000, 1 << 22};
                       for (size_t i = 0; i < places.size(); ++i) {
                         places[i].Custom = i % 3 != 2;
                         places[i].LeftTop = TPoint(far[i % 6], far[(i / 6) % 6]);
                       }
                     }},
        TExtremeCase{"places_one_column_steps", [](TChartSeries& s) {
                       // Boxes of every width from one left edge, each one to three
                       // pixels below the last: stacks cut by wider and narrower boxes.
                       auto& places = s.GetMarks()->Positions();
                       places.resize(400);
                       for (size_t i = 0; i < places.size(); ++i) {
                         places[i].Custom = true;
                         places[i].LeftTop = TPoint(120, 20 + static_cast<int>(i % 120) * (1 + static_cast<int>(i % 3)));
                       }
                     }},
        TExtremeCase{"arrows_a_million_long", [](TChartSeries& s) { s.GetMarks()->SetArrowLength(1000000); }},
        TExtremeCase{"arrows_longest", [](TChartSeries& s) { s.GetMarks()->SetArrowLength(std::numeric_limits<int>::max()); }},
        TExtremeCase{"arrows_longest_below", [](TChartSeries& s) { s.GetMarks()->SetArrowLength(std::numeric_limits<int>::min()); }},
        TExtremeCase{"places_at_the_limits", [](TChartSeries& s) {
                       auto& places = s.GetMarks()->Positions();
                       places.resize(400);
                       const int far[] = {std::numeric_limits<int>::min(), -(1 << 30), 40, std::numeric_limits<int>::max() - 3};
                       for (size_t i = 0; i < places.size(); ++i) {
                         places[i].Custom = i % 5 != 4;
                         places[i].LeftTop = TPoint(far[i % 4], far[(i / 4) % 4]);
                       }
                     }},
        TExtremeCase{"arrows_a_million_below", [](TChartSeries& s) { s.GetMarks()->SetArrowLength(-1000000); }},
        TExtremeCase{"frames_and_arrows_wide", [](TChartSeries& s) {
                       s.GetMarks()->GetFrame()->SetWidth(60);
                       s.GetMarks()->GetArrow()->SetWidth(40);
                     }},
        TExtremeCase{"frames_dotted_arrows_dashed", [](TChartSeries& s) {
                       s.GetMarks()->GetFrame()->SetStyle(psDot);
                       s.GetMarks()->GetArrow()->SetStyle(psDash);
                     }},
        TExtremeCase{"no_frame_no_arrow_pen", [](TChartSeries& s) {
                       s.GetMarks()->GetFrame()->SetVisible(false);
                       s.GetMarks()->GetArrow()->SetVisible(false);
                     }},
        TExtremeCase{"not_frames", [](TChartSeries& s) {
                       s.GetMarks()->GetFrame()->SetMode(pmNot);
                       s.GetMarks()->GetArrow()->SetMode(pmNot);
                     }},
        TExtremeCase{"empty_texts", [](TChartSeries& s) {
                       for (int i = 0; i < s.Count(); ++i) s.SetXLabel(i, i % 2 ? u" " : u"\n");
                     }},
        TExtremeCase{"texts_turned_half", [](TChartSeries& s) { s.GetMarks()->GetFont()->SetOrientation(450); }},
        TExtremeCase{"zeros_default_format", [](TChartSeries& s) { Zeros(s, u"#,##0.###"); }},
        TExtremeCase{"zeros_whole_numbers", [](TChartSeries& s) { Zeros(s, u"0"); }},
        TExtremeCase{"zeros_hashes", [](TChartSeries& s) { Zeros(s, u"#.#"); }},
        TExtremeCase{"zeros_eight_decimals", [](TChartSeries& s) { Zeros(s, u"0.00000000"); }},
        TExtremeCase{"zeros_two_sections", [](TChartSeries& s) { Zeros(s, u"0.0;(0.0)"); }}),
    [](const ::testing::TestParamInfo<TExtremeCase>& i) { return std::string(i.param.Name); });

}  // namespace chart_marks_columns
