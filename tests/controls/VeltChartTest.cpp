// The chart wrapper: series kinds and their lists, index bounds, adapters,
// title copies and the frame of the chart control.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/VeltChart.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"

using namespace plat;
using namespace velt;

namespace {

// Checks the chart wrapper against the engine chart underneath it: the tests mostly set something
// through TVeltChart or its series, title and list wrappers, then read the engine objects it
// should have reached. The fixture gives a test its own chart on the headless host, and TearDown
// releases that chart before the window system is reset. Recorder objects take the place of
// adapters and write to one log, so the order of attach and detach can be compared. ChartFrameTest
// extends the fixture with a shown form, because its tests read painted pixels and axis positions.
class VeltChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  void TearDown() override {
    // Fixture members would otherwise live until after TearDown; releasing the chart here lets its
    // pending work run in RunUntilIdle while the window system still has its state.
    chart.reset();
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // The initializer runs when the fixture object is constructed, which GoogleTest does anew for
  // each test and before it calls SetUp.
  std::unique_ptr<TVeltChart> chart = std::make_unique<TVeltChart>();
};

// Which of the ten list wrappers each kind binds (X and Y always).
struct KindLists {
  // The eight flags stand in the same order as the extras array in the test below, which pairs
  // them with getters by hand.
  TSeriesType Type;
  bool StartX, StartY, EndX, EndY, Start, End, Radius, Pie;
};
// Row order matters: the first test adds one series per row and later passes a kind as the index
// to Series(), so a row's position must equal its enum value. stArrows, the ninth row, is found at
// index 8.
const KindLists kKindLists[] = {
    {stLine, 0, 0, 0, 0, 0, 0, 0, 0},   {stArea, 0, 0, 0, 0, 0, 0, 0, 0},     {stPoint, 0, 0, 0, 0, 0, 0, 0, 0},
    {stVertBar, 0, 0, 0, 0, 0, 0, 0, 0}, {stHorzBar, 0, 0, 0, 0, 0, 0, 0, 0}, {stPie, 0, 0, 0, 0, 0, 0, 0, 1},
    {stShape, 0, 0, 0, 0, 0, 0, 0, 0},  {stFastLine, 0, 0, 0, 0, 0, 0, 0, 0}, {stArrows, 1, 1, 1, 1, 0, 0, 0, 0},
    {stGantt, 0, 0, 0, 0, 1, 1, 0, 0},  {stBubble, 0, 0, 0, 0, 0, 0, 1, 0},
};

TEST_F(VeltChartTest, AddSeriesMakesItsKindAndBindsItsLists) {
  for (const KindLists& k : kKindLists) {
    SCOPED_TRACE(static_cast<int>(k.Type));
    TVeltSeries* s = chart->AddSeries(k.Type);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetSeriesStyle(), k.Type);
    EXPECT_EQ(SeriesKindOf(s->GetSeries()), static_cast<int>(k.Type)) << "each kind has its own class";
    // A new series goes to the end of the engine's list, so the last entry must be the one just
    // wrapped.
    EXPECT_EQ(chart->GetChart()->GetSeries(chart->GetChart()->SeriesCount() - 1), s->GetSeries());
    // Pointer comparison: the wrapper must refer to the engine's own list, not to a copy of its
    // values.
    EXPECT_EQ(s->GetXValues()->GetValueList(), s->GetSeries()->GetXValues());
    EXPECT_EQ(s->GetYValues()->GetValueList(), s->GetSeries()->GetYValues());
    const std::pair<TVeltChartValueList*, bool> extras[] = {
        {s->GetStartXValues(), k.StartX}, {s->GetStartYValues(), k.StartY}, {s->GetEndXValues(), k.EndX},
        {s->GetEndYValues(), k.EndY},     {s->GetStartValues(), k.Start},   {s->GetEndValues(), k.End},
        {s->GetRadiusValues(), k.Radius}, {s->GetPieValues(), k.Pie}};
    // The getters are called for lists a kind lacks as well; there the wrapper object exists but
    // its GetValueList() is null.
    for (const auto& [list, bound] : extras) EXPECT_EQ(list->GetValueList() != nullptr, bound);
  }
  EXPECT_EQ(chart->SeriesCount(), 11);
  // The kind-specific adds land in the right lists.
  chart->Series(stArrows)->AddArrow(1, 2, 3, 4, u"a", clRed);
  // The arguments of AddArrow are start X, start Y, end X, end Y, so the 4 ends up in the end Y
  // list and the 1 in the start X list.
  EXPECT_EQ(chart->Series(stArrows)->GetEndYValues()->Value(0), 4);
  EXPECT_EQ(chart->Series(stArrows)->GetStartXValues()->Value(0), 1);
  // Start, end and then the row: 5 and 9 go to the start and end lists, 2 becomes the Y value.
  chart->Series(stGantt)->AddGantt(5, 9, 2, u"g");
  EXPECT_EQ(chart->Series(stGantt)->GetStartValues()->Value(0), 5);
  EXPECT_EQ(chart->Series(stGantt)->GetEndValues()->Value(0), 9);
  EXPECT_EQ(chart->Series(stGantt)->GetYValues()->Value(0), 2);
  chart->Series(stBubble)->AddBubble(1, 2, 7, u"b", clBlue);
  EXPECT_EQ(chart->Series(stBubble)->GetRadiusValues()->Value(0), 7);
  // ... and are ignored by the other kinds.
  chart->Series(stLine)->AddArrow(1, 2, 3, 4, u"", clRed);
  chart->Series(stLine)->AddBubble(1, 2, 3, u"", clRed);
  chart->Series(stLine)->AddGantt(1, 2, 3, u"");
  // The three calls above must not fall back to adding a plain point either.
  EXPECT_EQ(chart->Series(stLine)->Count(), 0);
}

TEST_F(VeltChartTest, KindClassesStandApartAndPieIsCircled) {
  std::vector<std::unique_ptr<TChartSeries>> all;
  // A null owner leaves the series to the unique_ptr in the vector.
  for (int k = 0; k <= 10; ++k) all.emplace_back(CreateSeriesOfKind(k, nullptr));
  for (int k = 0; k <= 10; ++k) EXPECT_EQ(SeriesKindOf(all[k].get()), k);
  EXPECT_NE(dynamic_cast<TCircledSeries*>(all[stPie].get()), nullptr);
  EXPECT_EQ(CreateSeriesOfKind(11, nullptr), nullptr);
  // The wrapper passes the refusal on as null. 11 is the first value past stBubble, the last kind.
  EXPECT_EQ(chart->AddSeries(static_cast<TSeriesType>(11)), nullptr);
  EXPECT_EQ(chart->GetChart()->SeriesCount(), 0) << "nothing created for a kind above 10";
}

// An unbound list behaves differently from a bound one: the same index 0 that would raise on an
// empty bound list is accepted here and has no effect.
TEST_F(VeltChartTest, UnboundListsAnswerNeutrally) {
  TVeltSeries* line = chart->AddSeries(stLine);
  line->Add(3, u"", clTeeColor);
  TVeltChartValueList* pie = line->GetPieValues();
  EXPECT_EQ(pie->Count(), 0);
  // The line does hold a 3, so -1 shows that the pie list does not answer from the series' own
  // values.
  EXPECT_EQ(pie->Locate(3), -1);
  EXPECT_EQ(pie->Value(0), 0.0);
  EXPECT_EQ(pie->Total(), 0.0);
  EXPECT_NO_THROW(pie->SetValue(0, 1));
  EXPECT_NO_THROW(pie->Delete(0));
  EXPECT_EQ(line->Count(), 1);
}

TEST_F(VeltChartTest, ValueIndexesOutsideTheListRaise) {
  TVeltSeries* s = chart->AddSeries(stVertBar);
  s->Add(10, u"", clTeeColor);
  s->Add(20, u"", clTeeColor);
  TVeltChartValueList* y = s->GetYValues();
  // With two points the valid indexes are 0 and 1, so -1 and 2 are the nearest bad ones on either
  // side.
  for (int bad : {-1, 2, 1000}) {
    SCOPED_TRACE(bad);
    // Caught by hand rather than with EXPECT_THROW because the message, including the refused
    // index, is compared too.
    try {
      y->Value(bad);
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), u"List index out of bounds (" + IntToStr(bad) + u")");
    }
    EXPECT_THROW(y->SetValue(bad, 1), EListError);
    EXPECT_THROW(y->Delete(bad), EListError);
    EXPECT_THROW(s->Delete(bad), EListError);
  }
  EXPECT_EQ(y->Count(), 2) << "a refused index changes nothing";
  y->SetValue(1, 25);
  EXPECT_EQ(y->Value(1), 25);
  // The figures must be recomputed after SetValue: 10 + 25 = 35, where the values first added gave
  // 30.
  EXPECT_EQ(y->Total(), 35);
  EXPECT_EQ(y->MaxValue(), 25);
  EXPECT_EQ(y->MinValue(), 10);
  EXPECT_EQ(y->First(), 10);
  EXPECT_EQ(y->Last(), 25);
  EXPECT_EQ(y->Locate(25), 1);
  // Deletes through the Y list; the X list is checked afterwards because both must stay the same
  // length.
  y->Delete(0);
  EXPECT_EQ(s->Count(), 1);
  EXPECT_EQ(s->GetXValues()->Count(), 1) << "deleting a value deletes its point";
}

// Unlike value indexes, which raise EListError, a bad series index gives null from Series() and is
// ignored by DeleteSeries().
TEST_F(VeltChartTest, SeriesIndexesOutsideTheListDoNothing) {
  chart->AddSeries(stLine);
  chart->AddSeries(stPie);
  EXPECT_EQ(chart->Series(-1), nullptr);
  EXPECT_EQ(chart->Series(2), nullptr);
  chart->DeleteSeries(5);
  chart->DeleteSeries(-1);
  EXPECT_EQ(chart->SeriesCount(), 2);
  EXPECT_EQ(chart->GetChart()->SeriesCount(), 2);
  chart->DeleteSeries(0);
  EXPECT_EQ(chart->SeriesCount(), 1);
  // The pie moved down from index 1 to 0, so indexes held from before a deletion no longer fit.
  EXPECT_EQ(chart->Series(0)->GetSeriesStyle(), stPie);
  EXPECT_EQ(chart->GetChart()->SeriesCount(), 1);
  // DeleteSeries above took the engine series away with its wrapper; DeleteItems leaves it, so the
  // two counts differ from here on.
  chart->DeleteItems();
  EXPECT_EQ(chart->SeriesCount(), 0);
  EXPECT_EQ(chart->GetChart()->SeriesCount(), 1) << "DeleteItems frees the wrappers only";
}

TEST_F(VeltChartTest, KindSpecificSettingsFallBackOnOtherKinds) {
  TVeltSeries* line = chart->AddSeries(stLine);
  line->SetShapeStyle(ssCircle);
  line->SetShapeColor(clRed);
  line->SetShapeFrameColor(clBlue);
  line->SetShapeX0(5);
  // The getters return fixed fallbacks for a series that is not a shape, not the values just set.
  EXPECT_EQ(line->GetShapeStyle(), ssRectangle);
  EXPECT_EQ(line->GetShapeColor(), 0xFFFFFF);
  EXPECT_EQ(line->GetShapeFrameColor(), 0);
  EXPECT_EQ(line->GetShapeX0(), 0.0);
  // SetShapeX0 must not create a point on a line, although on a shape the corners are points.
  EXPECT_EQ(line->Count(), 0);
  line->Rotate(90);  // not a pie: nothing
  TVeltSeries* shape = chart->AddSeries(stShape);
  shape->SetShapeStyle(ssDiamond);
  shape->SetShapeColor(clRed);
  shape->SetShapeX0(1);
  shape->SetShapeY0(2);
  shape->SetShapeX1(3);
  shape->SetShapeY1(4);
  EXPECT_EQ(shape->GetShapeStyle(), ssDiamond);
  EXPECT_EQ(shape->GetShapeColor(), clRed);
  EXPECT_EQ(shape->GetShapeY1(), 4);
  EXPECT_EQ(shape->Count(), 2) << "the corners are the shape's two points";
  TVeltSeries* pie = chart->AddSeries(stPie);
  pie->Rotate(90);
  // The cast relies on stPie being a TCircledSeries, which KindClassesStandApartAndPieIsCircled
  // checks with dynamic_cast.
  EXPECT_EQ(static_cast<TCircledSeries*>(pie->GetSeries())->GetRotationAngle(), 90);
  pie->SetMarkStyle(msPercentTotal);
  pie->SetMarkVisible(true);
  pie->SetTitle(u"饼");
  // Wrapper and engine have separate mark style enums; msPercentTotal has to arrive as
  // smsPercentTotal.
  EXPECT_EQ(pie->GetSeries()->GetMarks()->GetStyle(), smsPercentTotal);
  EXPECT_TRUE(pie->GetMarkVisible());
  EXPECT_EQ(pie->GetSeries()->GetTitle(), u"饼");
}

// Records the adapter calls in one shared log.
struct Log {
  std::vector<std::string> Calls;
};
// One template serves the chart, series, title and value list interfaces, since they differ only
// in the wrapper type given to Attach. The name put before each entry tells several recorders in
// one log apart.
template <class Interface, class Wrapper>
class Recorder : public Interface {
 public:
  Recorder(Log& L, std::string N) : FLog(L), FName(std::move(N)) {}
  void Attach(Wrapper* W) override {
    FLog.Calls.push_back(FName + ".Attach");
    Seen = W;
  }
  void Detach() override { FLog.Calls.push_back(FName + ".Detach"); }
  // Left set on Detach, so a test can still see which wrapper was attached after the adapter has
  // been replaced.
  Wrapper* Seen = nullptr;

 private:
  Log& FLog;
  std::string FName;
};

TEST_F(VeltChartTest, AdaptersDetachTheOldOneBeforeAttachingTheNew) {
  Log log;
  auto a = std::make_shared<Recorder<IChartAdapter, TVeltChart>>(log, "a");
  auto b = std::make_shared<Recorder<IChartAdapter, TVeltChart>>(log, "b");
  chart->SetChartAdapter(a);
  chart->SetChartAdapter(b);
  // Null only detaches: b gets its Detach and no further Attach follows.
  chart->SetChartAdapter(nullptr);
  EXPECT_EQ(log.Calls, (std::vector<std::string>{"a.Attach", "a.Detach", "b.Attach", "b.Detach"}));
  EXPECT_EQ(a->Seen, chart.get());
  EXPECT_EQ(a.use_count(), 1) << "the chart let go of it";
  log.Calls.clear();
  TVeltSeries* s = chart->AddSeries(stBubble);
  auto sa = std::make_shared<Recorder<ISeriesAdapter, TVeltSeries>>(log, "s");
  auto ta = std::make_shared<Recorder<IChartTitleAdapter, TVeltChartTitle>>(log, "t");
  auto va = std::make_shared<Recorder<IValueListAdapter, TVeltChartValueList>>(log, "v");
  s->SetSeriesAdapter(sa);
  chart->GetTitle()->SetChartTitleAdapter(ta);
  s->GetRadiusValues()->SetValueListAdapter(va);
  // Setting the adapter that is already there is not skipped; it is detached and attached again,
  // hence the v.Detach and second v.Attach in the log.
  s->GetRadiusValues()->SetValueListAdapter(va);
  EXPECT_EQ(log.Calls, (std::vector<std::string>{"s.Attach", "t.Attach", "v.Attach", "v.Detach", "v.Attach"}));
  EXPECT_EQ(sa->Seen, s);
  EXPECT_EQ(ta->Seen, chart->GetTitle());
  EXPECT_EQ(va->Seen, s->GetRadiusValues());
}

TEST_F(VeltChartTest, AssigningATitleCopiesItsSettings) {
  TVeltChart other;
  TVeltChartTitle* from = other.GetTitle();
  from->SetText(u"季度\r\nQ1");
  from->SetAlignment(taRightJustify);
  from->SetBrushColor(clYellow);
  from->SetBrushStyle(bsSolid);
  from->SetAdjustFrame(false);
  from->SetVisible(false);
  from->GetFont()->SetColor(clRed);
  from->GetFont()->SetSize(14);
  chart->SetTitle(from);
  TChartTitle* lib = chart->GetChart()->GetTitle();
  // Runs the same six checks twice, first on the wrapper's title and then on the engine's, so a
  // setting stored in only one of them fails.
  for (auto [text, align, colour, style, adjust, visible] :
       {std::tuple(chart->GetTitle()->GetText(), chart->GetTitle()->GetAlignment(), chart->GetTitle()->GetBrushColor(),
                   chart->GetTitle()->GetBrushStyle(), chart->GetTitle()->GetAdjustFrame(), chart->GetTitle()->GetVisible()),
        std::tuple(lib->GetText(), lib->GetAlignment(), lib->GetColor(), lib->GetBrush()->GetStyle(), lib->GetAdjustFrame(),
                   lib->GetVisible())}) {
    EXPECT_EQ(text, u"季度\r\nQ1");
    EXPECT_EQ(align, taRightJustify);
    EXPECT_EQ(colour, clYellow);
    EXPECT_EQ(style, bsSolid);
    EXPECT_FALSE(adjust);
    EXPECT_FALSE(visible);
  }
  EXPECT_EQ(lib->GetFont()->GetColor(), clRed);
  EXPECT_EQ(lib->GetFont()->GetSize(), 14);
  EXPECT_NE(chart->GetTitle(), from) << "the given wrapper is not kept";
  // The foot is separate; a change of the wrapper's own font reaches the engine.
  chart->SetFoot(from);
  EXPECT_EQ(chart->GetChart()->GetFoot()->GetText(), u"季度\r\nQ1");
  chart->GetFoot()->GetFont()->SetColor(clGreen);
  EXPECT_EQ(chart->GetChart()->GetFoot()->GetFont()->GetColor(), clGreen);
  // Title and foot were both filled from the same source, yet recolouring the foot's font must
  // leave the title's red.
  EXPECT_EQ(chart->GetChart()->GetTitle()->GetFont()->GetColor(), clRed);
}

TEST_F(VeltChartTest, NewChartDefaultsAndPropertiesReachTheEngine) {
  TNewChart* c = chart->GetChart();
  EXPECT_EQ(chart->GetWidth(), 185);
  EXPECT_EQ(chart->GetHeight(), 105);
  EXPECT_EQ(chart->GetColor(), 0xFFFFFF);
  EXPECT_EQ(c->GetBevelOuter(), bvNone);
  EXPECT_FALSE(c->GetBackWall()->GetPen()->GetVisible());
  EXPECT_TRUE(chart->GetBorderVisible());
  EXPECT_EQ(chart->GetTitle()->GetDefColor(), c->GetTitle()->GetColor());
  EXPECT_EQ(chart->GetTitle()->GetText(), c->GetTitle()->GetText()) << "the wrapper starts from the engine's title";
  // Horizontal grid lines belong to the left axis and vertical ones to the bottom axis, so the
  // checks look at the axis that crosses them.
  chart->SetHorzGridLine(false);
  chart->SetVertGridLineColor(clRed);
  chart->SetVertGridLineStyle(psDash);
  chart->SetHorzGridLineWidth(3);
  EXPECT_FALSE(c->GetLeftAxis()->GetGrid()->GetVisible());
  EXPECT_EQ(c->GetBottomAxis()->GetGrid()->GetColor(), clRed);
  EXPECT_EQ(c->GetBottomAxis()->GetGrid()->GetStyle(), psDash);
  EXPECT_EQ(c->GetLeftAxis()->GetGrid()->GetWidth(), 3);
  chart->SetGradientDirection(vgdRadial);
  chart->SetGradientVisible(true);
  chart->SetChart3DPercent(30);
  chart->SetLegendVisible(false);
  chart->SetEnable(false);
  EXPECT_EQ(c->GetGradient()->GetDirection(), gdRadial);
  EXPECT_TRUE(c->GetGradient()->GetVisible());
  EXPECT_EQ(c->GetChart3DPercent(), 30);
  EXPECT_FALSE(c->GetLegend()->GetVisible());
  EXPECT_FALSE(c->GetEnabled());
  chart->SetLeft(7);
  chart->SetTop(9);
  // Moving keeps the size: the right edge is 7 + 185 = 192 and the bottom 9 + 105 = 114.
  EXPECT_EQ(c->GetBoundsRect(), TRect(7, 9, 7 + 185, 9 + 105));
}

// Places the engine control on a visible form, without which there would be no painted pixels to
// read.
class ChartFrameTest : public VeltChartTest {
 protected:
  void SetUp() override {
    VeltChartTest::SetUp();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 300, 200);
    chart->GetChart()->SetParent(form);
    chart->SetLeft(10);
    chart->SetTop(10);
    form->Show();
  }
  void TearDown() override {
    // Taken off the form first, so the form is deleted without the chart control, which goes later
    // with the chart in the base TearDown.
    chart->GetChart()->SetParent(nullptr);
    delete form;
    VeltChartTest::TearDown();
  }
  // Lets pending painting finish before reading. Coordinates are relative to the chart control,
  // not the form.
  long long At(int x, int y) {
    HeadlessHost::RunUntilIdle();
    return HeadlessHost::PixelAt(chart->GetChart(), x, y);
  }
  TForm* form = nullptr;
};

TEST_F(ChartFrameTest, ANewChartIsWhiteWithABlackFrame) {
  const int w = chart->GetWidth(), h = chart->GetHeight();
  // Offsets stop at w - 1 and h - 1: a 185 by 105 chart has its last column at 184 and its last
  // row at 104.
  for (auto [x, y] : {std::pair(0, 0), std::pair(w / 2, 0), std::pair(w - 1, h / 2), std::pair(w / 2, h - 1),
                      std::pair(0, h - 1), std::pair(w - 1, h - 1)})
    EXPECT_EQ(At(x, y), 0) << x << "," << y;
  // One pixel in from the edge is already white, which fixes the frame's width at one pixel.
  EXPECT_EQ(At(1, h / 2), 0xFFFFFF) << "white inside";
  EXPECT_EQ(At(w / 2, 1), 0xFFFFFF);
}

TEST_F(ChartFrameTest, TheFrameGoesWithBorderVisibleOrABevelOrABorder) {
  const int w = chart->GetWidth(), h = chart->GetHeight();
  chart->SetBorderVisible(false);
  // Requests the repaint explicitly, so that the pixels read next belong to the new setting.
  chart->GetChart()->Invalidate();
  EXPECT_EQ(At(0, h / 2), 0xFFFFFF);
  EXPECT_EQ(At(w - 1, h / 2), 0xFFFFFF);
  chart->SetBorderVisible(true);
  // BorderVisible is on again here, so only the inner bevel can account for the missing frame.
  chart->GetChart()->SetBevelInner(bvSpace);
  EXPECT_EQ(At(0, h / 2), 0xFFFFFF) << "no frame with a bevel";
  chart->GetChart()->SetBevelInner(bvNone);
  chart->GetChart()->SetBorderStyle(bsSingle);
  chart->GetChart()->SetBorderWidth(2);
  EXPECT_NE(At(2, h / 2), 0) << "the border, not the frame";
  // With bevel and border both gone the frame must return by itself, as BorderVisible was never
  // switched off again.
  chart->GetChart()->SetBorderStyle(bsNone);
  chart->GetChart()->SetBorderWidth(0);
  EXPECT_EQ(At(0, h / 2), 0);
}

TEST_F(ChartFrameTest, ScreenPositionsMapToAxisValues) {
  chart->SetWidth(300);
  chart->SetHeight(180);
  TVeltSeries* s = chart->AddSeries(stLine);
  // Eleven points from (0, 0) to (100, 10), which puts the probed values 50 and 7 well inside the
  // axes.
  for (int i = 0; i <= 10; ++i) s->AddXY(i * 10, i, u"", clTeeColor);
  TChartAxis* h = s->GetSeries()->GetHorizAxisObject();
  TChartAxis* v = s->GetSeries()->GetVertAxisObject();
  // A round trip from value to pixel and back. A pixel covers a span of values, so the result is
  // compared with a tolerance, wider for X because its range is ten times that of Y.
  EXPECT_NEAR(s->XScreenToValue(h->CalcPosValue(50)), 50, 1);
  EXPECT_NEAR(s->YScreenToValue(v->CalcPosValue(7)), 7, 0.2);
  EXPECT_LT(s->XScreenToValue(h->IStartPos), s->XScreenToValue(h->IEndPos));
}

}  // namespace
