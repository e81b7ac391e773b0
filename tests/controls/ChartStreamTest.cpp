// The chart stream: golden bytes of the 0121h writer, hand-made 0120h
// streams, round trips of every kind, and broken or hostile streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "ChartStreamBuilder.h"
#include "controls/VeltChart.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/AnsiStrings.h"

using namespace plat;
using namespace velt;
using namespace chart_test;

namespace {

// Copies the bytes out of the stream's own buffer, so the result outlives the local stream and two
// saves can be compared as plain vectors.
std::vector<std::uint8_t> Saved(TVeltChart& chart) {
  TMemoryStream s;
  chart.SaveToStream(&s);
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return std::vector<std::uint8_t>(p, p + s.GetSize());
}

// An empty vector skips WriteBuffer, as its data() may be null. The position must go back to 0
// because writing leaves it at the end and the load starts at the current position. An exception
// from the load passes on to the caller, which the tests of cut streams rely on.
void Load(TVeltChart& chart, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  s.SetPosition(0);
  chart.LoadFromStream(&s);
}

// Fixture with one chart under test. The charset is asked from the chart's own title font, so the
// expected blocks carry whatever charset a new chart gets on this machine instead of a fixed
// number. gtest builds a new fixture for each test, so changes to the chart don't carry over.
class ChartStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { HeadlessHost::Use(); }
  int Charset() const { return chart.GetChart()->GetTitle()->GetFont()->GetCharset(); }
  TVeltChart chart;
};

// Compares a saved chart with bytes put together independently by the builder: header, chart block
// with its length, series count, series block with its length, then the point data. A change to
// the order or width of a written field shows up here, even when the reader was changed to match.
TEST_F(ChartStreamTest, WritesTheGoldenBytesOfASmallChart) {
  TVeltSeries* bars = chart.AddSeries(stVertBar);
  bars->GetSeries()->SetSeriesColor(clBlue);
  bars->SetTitle(u"Q1");
  bars->Add(10, u"A", clTeeColor);
  bars->Add(20, u"", clTeeColor);
  Bytes want = Header(0x121);
  // The builder functions take just the Wide flag from their first argument, through Sub(), so
  // `want` can be passed while it is itself being filled.
  want.Block(ChartBlock(want, ChartValues{.Charset = Charset()}));
  // Kind 3 is stVertBar. The colour 0xFF0000 is clBlue, since a TColor holds red in its lowest
  // byte and blue in its third.
  want.I32(1).Block(SeriesBlock(want, 3, u"Q1", 0xFF0000, Charset()));
  // Point data written out by hand: labels only, X are the indexes.
  const std::vector<std::uint8_t> points = {
      0x04, 0x02, 0x00, 0x00, 0x00,                    // flags tfLabel, 2 points
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,  // 10.0
      0x01, 0x00, 0x00, 0x00, 0x41, 0x00,              // "A"
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x34, 0x40,  // 20.0
      0x00, 0x00, 0x00, 0x00};                         // ""
  // The point data has no length in front of it, unlike the two blocks, so it is appended as it
  // stands: 5 + (8 + 6) + (8 + 4) = 31 bytes.
  want.b.insert(want.b.end(), points.begin(), points.end());
  const std::vector<std::uint8_t> got = Saved(chart);
  // The sizes must match before the loop, which indexes both vectors with one counter. The ASSERT
  // inside the loop stops at the first differing byte, as a shifted field would make nearly all
  // later bytes differ too.
  ASSERT_EQ(got.size(), want.b.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want.b[i]) << "first difference at byte " << i;
}

// Uses values that the narrow 0120h form can't hold, and checks that a 0121h save and load brings
// them back unchanged: X values that aren't the point indexes, a label longer than one length byte
// can count, texts outside ASCII and full doubles on the axes.
TEST_F(ChartStreamTest, WriterKeepsTextsValuesXAndColoursWhole) {
  TVeltSeries* line = chart.AddSeries(stLine);
  line->SetTitle(u"季度Q1");
  line->AddXY(1.5, 10, u"x", clTeeColor);
  line->AddXY(4.0, 20, UnicodeString(300, u'中'), clTeeColor);
  chart.GetTitle()->SetText(u"销售 Sales");
  // 100.0 is 0x4059000000000000, and its low four bytes are zero. An axis limit stored in the
  // 0120h width would therefore come back as 0, which makes this a telling value for the full
  // eight bytes.
  chart.GetChart()->GetBottomAxis()->SetMaximum(100.0);
  chart.GetChart()->GetLeftAxis()->SetDesiredIncrement(0.25);
  TVeltChart back;
  back.AddSeries(stPie)->Add(1, u"", clTeeColor);  // replaced by the load
  Load(back, Saved(chart));
  ASSERT_EQ(back.SeriesCount(), 1);
  TVeltSeries* s = back.Series(0);
  EXPECT_EQ(s->GetSeriesStyle(), stLine);
  EXPECT_EQ(s->GetTitle(), u"季度Q1");
  EXPECT_EQ(s->GetXValues()->Value(0), 1.5);
  EXPECT_EQ(s->GetXValues()->Value(1), 4.0);
  EXPECT_EQ(s->GetYValues()->Value(1), 20);
  EXPECT_EQ(s->GetSeries()->GetXLabel(1), UnicodeString(300, u'中'));
  EXPECT_EQ(back.GetTitle()->GetText(), u"销售 Sales") << "the wrapper reads the engine's title";
  EXPECT_EQ(back.GetChart()->GetBottomAxis()->GetMaximum(), 100.0);
  EXPECT_EQ(back.GetChart()->GetLeftAxis()->GetDesiredIncrement(), 0.25);
}

// The colours are stored for all points or for none, and a flag bit tells the reader which. The
// writer has to compare the points with the series colour right to the end, or a late difference
// would be lost.
TEST_F(ChartStreamTest, ColourFlagLooksAtEveryPoint) {
  TVeltSeries* bars = chart.AddSeries(stVertBar);
  bars->GetSeries()->SetSeriesColor(clBlue);
  for (int i = 0; i < 20000; ++i) bars->Add(i, u"", clBlue);
  // The flags byte of the only point record, found from the stream's end.
  auto flagsOf = [&](bool colours) {
    // The record is 1 flags byte, 4 count bytes and, per point, 8 value bytes, 4 bytes of empty
    // label length and 4 colour bytes if stored. That makes 240,005 bytes without colours and
    // 320,005 with them. The caller must say which it expects, as a wrong guess makes the offset
    // point at some other byte.
    const std::vector<std::uint8_t> bytes = Saved(chart);
    const size_t pointBytes = 5 + 20000 * (8 + 4 + (colours ? 4 : 0));
    return bytes.size() > pointBytes ? bytes[bytes.size() - pointBytes] : -1;
  };
  // Flag 4 stands for labels and 2 for colours, so 4 means labels alone and 6 means both.
  EXPECT_EQ(flagsOf(false), 4) << "colours equal to the series colour are not stored";
  bars->GetSeries()->SetValueColor(15000, clRed);
  EXPECT_EQ(flagsOf(true), 6) << "one differing colour past point 10,001 stores them all";
  TVeltChart back;
  Load(back, Saved(chart));
  EXPECT_EQ(back.Series(0)->GetSeries()->GetValueColor(15000), clRed);
  EXPECT_EQ(back.Series(0)->GetSeries()->GetValueColor(14999), clBlue);
}

// A 0120h stream with one series block and its point data.
std::vector<std::uint8_t> Stream120(const Bytes& chartBlock, const Bytes& series, const Bytes& points) {
  // The chart block and the series block get a length prefix, while the points are added without
  // one, because a reader finds their end from the flags and the count.
  Bytes s = Header(0x120);
  s.Block(chartBlock).I32(1).Block(series).Add(points);
  return s.b;
}

// Loads a narrow stream and expects the losses of that format to appear exactly as they are: cut
// texts, X values replaced by indexes, axis limits without their high bytes. The fields behind the
// shortened ones must still be read from the right offsets.
TEST_F(ChartStreamTest, ReadsVersion120AsItWasWritten) {
  // Serves as the source of the narrow Wide flag. Its four header bytes don't get into the blocks,
  // since Sub() copies the flag and no bytes.
  Bytes k = Header(0x120);
  // The cursor byte 0xEB is 235 unsigned and 235 - 256 = -21 as a signed byte, the value expected
  // after the load.
  ChartValues values{.TitleText = u"Sales", .DrawFrame = false, .Cursor = 0xEB, .BottomMaximum = 100.0, .Charset = Charset()};
  const Bytes chartBlock = ChartBlock(k, values);
  // The title text is N bytes in the ANSI code page: Sales is 05 00 00 00 53 61 6C 65 73.
  const std::vector<std::uint8_t> sales = {0x05, 0, 0, 0, 0x53, 0x61, 0x6C, 0x65, 0x73};
  // Checks the hand-made bytes before they are loaded, so a slip in the builder isn't mistaken for
  // one in the reader.
  EXPECT_NE(std::search(chartBlock.b.begin(), chartBlock.b.end(), sales.begin(), sales.end()), chartBlock.b.end());
  // Q1 is 02 00 00 00 51 00: its bytes carry one character.
  const Bytes series = SeriesBlock(k, 0, u"Q1", 0x0000FF, Charset(), 0xEB);
  const std::vector<std::uint8_t> q1 = {0x02, 0, 0, 0, 0x51, 0x00};
  EXPECT_NE(std::search(series.b.begin(), series.b.end(), q1.begin(), q1.end()), series.b.end());
  // Points (1.5, 10) and (4.0, 20) lose their X; a 300-character label keeps 44 bytes.
  Bytes points = k.Sub();
  // Flag 4 means labels and no X list, so X becomes 0 and 1. A label's length is a single byte
  // here: 300 % 256 = 44, and the loop below adds 22 characters of two bytes to fill exactly those
  // 44.
  points.U8(4).I32(2).F64(10).U8(0).F64(20).U8(300 % 256);
  for (int i = 0; i < 22; ++i) points.U8(0x2D).U8(0x4E);  // 中 in UTF-16LE
  Load(chart, Stream120(chartBlock, series, points));
  ASSERT_EQ(chart.SeriesCount(), 1);
  TVeltSeries* s = chart.Series(0);
  // N is 2 but counts bytes of UTF-16 here, so 51 00 is all that was kept of Q1.
  EXPECT_EQ(s->GetTitle(), u"Q");
  EXPECT_EQ(s->GetXValues()->Value(0), 0);
  EXPECT_EQ(s->GetYValues()->Value(0), 10);
  EXPECT_EQ(s->GetXValues()->Value(1), 1);
  EXPECT_EQ(s->GetYValues()->Value(1), 20);
  EXPECT_EQ(s->GetSeries()->GetXLabel(1), UnicodeString(22, u'中'));
  EXPECT_EQ(s->GetSeries()->GetCursor(), -21) << "the cursor byte is sign-extended";
  TNewChart* c = chart.GetChart();
  EXPECT_EQ(c->GetCursor(), -21);
  EXPECT_EQ(chart.GetTitle()->GetText(), u"Sales");
  EXPECT_FALSE(chart.GetBorderVisible()) << "NewChart 00";
  EXPECT_EQ(c->GetBottomAxis()->GetMaximum(), 0.0) << "100.0 kept four zero bytes";
  EXPECT_EQ(c->GetTopAxis()->GetVisible(), true);
  // The zoom is the last field of the chart block. It comes out as 100 only if the reader took the
  // right width for the fields in front of it.
  EXPECT_EQ(c->GetView3DOptions()->GetZoom(), 100) << "the fields after it line up";
  EXPECT_EQ(c->GetMargin(3), 4);
}

// Covers two variants of the narrow chart block: a title stored in a double-byte ANSI code page
// and cut in the middle of its text, and the "OldChart" mark, which has no frame byte behind it.
TEST_F(ChartStreamTest, Reads120AnsiTitlesAndOldCharts) {
  Bytes k = Header(0x120);
  // A title of two UTF-16 units keeps its first two ANSI bytes: one Chinese character.
  ChartValues values{.TitleText = u"", .NewChart = false, .Charset = Charset()};
  Bytes block = ChartBlock(k, values);
  // The case needs a code page with two bytes for each of these characters. The two characters
  // then take 4 bytes, and N = 2 keeps exactly the first one. The assertion also makes sure that
  // ansi[0] and ansi[1] exist.
  const AnsiString ansi = UnicodeToAnsi(u"销售");
  ASSERT_EQ(ansi.size(), 4u);
  // Put N = 2 and the two bytes in place of the empty title text (after 10 fields: 4+1+1+1+1+1+1+4+4+1 = 19 bytes, then 5 title bytes).
  const size_t at = 19 + 1 + 1 + 4 + 1 + 1;
  // The title fields in front of the text take 1 + 1 + 4 + 1 + 1 = 8 bytes, so `at` is 19 + 8 =
  // 27. The four bytes erased are the empty text's length of 0. The patch must come before
  // s.Block(block), which writes the final size as the prefix.
  block.b.erase(block.b.begin() + at, block.b.begin() + at + 4);
  const std::vector<std::uint8_t> text = {0x02, 0, 0, 0, static_cast<std::uint8_t>(ansi[0]), static_cast<std::uint8_t>(ansi[1])};
  block.b.insert(block.b.begin() + at, text.begin(), text.end());
  // Set before the load, so that the later check shows the value was left alone.
  chart.SetBorderVisible(true);
  Bytes s = Header(0x120);
  s.Block(block).I32(0);
  Load(chart, s.b);
  EXPECT_EQ(chart.GetTitle()->GetText(), u"销");
  EXPECT_TRUE(chart.GetBorderVisible()) << "OldChart has no frame byte";
  // The rotation stands near the end of the block, so reading 345 shows that the missing frame
  // byte didn't shift the fields after it.
  EXPECT_EQ(chart.GetChart()->GetView3DOptions()->GetRotation(), 345);
}

// Horizontal bars have their values in X, so with flags 0 the single stored list goes to X and the
// indexes 0 and 1 go to Y. For a line it is the other way round.
TEST_F(ChartStreamTest, Reads120SeriesWhoseMandatoryListIsX) {
  Bytes k = Header(0x120);
  Bytes points = k.Sub();
  points.U8(0).I32(2).F64(7).F64(9);
  // An empty Bytes gives a chart block of length 0, which is valid and leaves the chart's own
  // settings in place.
  Load(chart, Stream120(Bytes{}, SeriesBlock(k, 4, u"", 0xFF, Charset()), points));
  ASSERT_EQ(chart.SeriesCount(), 1);
  TVeltSeries* s = chart.Series(0);
  EXPECT_EQ(s->GetSeriesStyle(), stHorzBar);
  EXPECT_EQ(s->GetXValues()->Value(1), 9);
  EXPECT_EQ(s->GetYValues()->Value(1), 1);
}

TEST_F(ChartStreamTest, ReadsMarkPositionsAndFurtherLists) {
  Bytes k = Header(0x120);
  Bytes points = k.Sub();
  // The flags are 1 for the list that is otherwise filled with indexes, 2 for colours and 8 for
  // mark positions, 11 in all. The radius has no flag: it follows because a bubble series, kind
  // 10, owns a further value list.
  points.U8(1 | 2 | 8).I32(1).F64(3).F64(4).I32(0x00FF00).F64(12);  // X, Y, colour, radius
  // One mark position takes a pair of points, the custom flag, the height, the left top point and
  // the width, in this order. The numbers 1 to 8 are all different, so two swapped fields would be
  // noticed.
  points.I32(1).I32(2).I32(3).I32(4).U8(1).I32(5).I32(6).I32(7).I32(8);
  Load(chart, Stream120(Bytes{}, SeriesBlock(k, 10, u"", 0xFF, Charset()), points));
  TVeltSeries* s = chart.Series(0);
  ASSERT_EQ(s->GetSeriesStyle(), stBubble);
  EXPECT_EQ(s->GetXValues()->Value(0), 3);
  EXPECT_EQ(s->GetRadiusValues()->Value(0), 12);
  EXPECT_EQ(s->GetSeries()->GetValueColor(0), 0x00FF00);
  const auto& marks = s->GetSeries()->GetMarks()->Positions();
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].ArrowTo, TPoint(3, 4));
  EXPECT_TRUE(marks[0].Custom);
  EXPECT_EQ(marks[0].Height, 5);
  EXPECT_EQ(marks[0].LeftTop, TPoint(6, 7));
  EXPECT_EQ(marks[0].Width, 8);
}

// Walks through the series kinds by their ordinals, which are also the kind bytes in the stream. A
// kind added after stBubble needs the loop's upper bound moved to be covered.
TEST_F(ChartStreamTest, EveryKindRoundTrips) {
  for (int kind = stLine; kind <= stBubble; ++kind) {
    SCOPED_TRACE(kind);
    TVeltChart source;
    TVeltSeries* s = source.AddSeries(static_cast<TSeriesType>(kind));
    s->FillSampleValues(12);
    // Label, colour, mark style, axis, 3D switch and legend side are set so that the load has
    // settings to restore besides the sample values.
    s->GetSeries()->SetXLabel(3, u"三");
    s->GetSeries()->SetValueColor(5, clFuchsia);
    s->SetMarkVisible(true);
    s->SetMarkStyle(msLabelValue);
    s->GetSeries()->SetVertAxis(aRightAxis);
    source.GetChart()->SetView3D(false);
    source.GetChart()->GetLegend()->SetAlignment(laBottom);
    const std::vector<std::uint8_t> first = Saved(source);
    TVeltChart copy;
    Load(copy, first);
    ASSERT_EQ(copy.SeriesCount(), 1);
    TVeltSeries* c = copy.Series(0);
    EXPECT_EQ(c->GetSeriesStyle(), kind);
    EXPECT_EQ(c->Count(), 12);
    if (kind == stPie) {
      EXPECT_EQ(c->GetPieValues()->Count(), 12) << "a loaded pie binds its pie values";
    }
    // Goes over the value lists the source series really has, so the extra lists of kinds such as
    // gantt or bubble are compared without naming them.
    for (int l = 0; l < s->GetSeries()->ValueListCount(); ++l)
      EXPECT_EQ(c->GetSeries()->ValueList(l)->Values(), s->GetSeries()->ValueList(l)->Values()) << "list " << l;
    EXPECT_EQ(c->GetSeries()->GetXLabel(3), u"三");
    EXPECT_EQ(c->GetSeries()->GetValueColor(5), clFuchsia);
    // Point 6 was given no colour of its own. It must still look as in the source, although the
    // colour of point 5 causes colours to be stored for the whole series.
    EXPECT_EQ(c->GetSeries()->GetValueColor(6), s->GetSeries()->GetValueColor(6));
    EXPECT_EQ(c->GetMarkStyle(), msLabelValue);
    EXPECT_FALSE(copy.GetChart()->GetView3D());
    // Covers the fields without a check of their own: one that was lost in the load would be saved
    // with another value, unless that value is also the default.
    EXPECT_EQ(Saved(copy), first) << "a second save writes the same bytes";
  }
}

// With a series count of 0 the stream ends right after the count. Loading it must empty both the
// wrapper's list and the engine's, so the target starts with a series.
TEST_F(ChartStreamTest, AChartWithoutSeriesWritesNoPoints) {
  chart.AddSeries(stLine)->Add(1, u"", clTeeColor);
  TVeltChart empty;
  const std::vector<std::uint8_t> bytes = Saved(empty);
  Bytes k = Header(0x121);
  const size_t chartBlock = ChartBlock(k, ChartValues{.Charset = Charset()}).b.size();
  EXPECT_EQ(bytes.size(), 4 + 4 + chartBlock + 4) << "header, chart block, S = 0 and nothing more";
  Load(chart, bytes);
  EXPECT_EQ(chart.SeriesCount(), 0);
  EXPECT_EQ(chart.GetChart()->SeriesCount(), 0) << "the former series are freed";
}

// Tries an empty stream, one holding just the first magic byte, and one with the two magic bytes
// swapped. None is treated as an error: the chart is left alone and the stream position returns to
// where it was.
TEST_F(ChartStreamTest, NoMagicNoChange) {
  chart.AddSeries(stPie)->Add(3, u"", clTeeColor);
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x60}, std::vector<std::uint8_t>{0x30, 0x60, 0x21, 0x01, 0, 0, 0, 0}}) {
    // Builds the stream here instead of calling Load, because the position after the call is part
    // of the check.
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    s.SetPosition(0);
    EXPECT_NO_THROW(chart.LoadFromStream(&s));
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.GetChart()->SeriesCount(), 1);
  }
}

// Streams that claim more than they hold: the load raises the stream read
// error and the chart stays as it was.
TEST_F(ChartStreamTest, CountsPastTheEndRaiseAndKeepTheChart) {
  TVeltSeries* kept = chart.AddSeries(stArea);
  kept->Add(5, u"keep", clTeeColor);
  chart.GetTitle()->SetText(u"old");
  const std::vector<std::uint8_t> before = Saved(chart);
  Bytes k = Header(0x121);
  // The title "new" differs from the chart's "old", so a chart block applied before the rest of
  // the stream has been read would change the saved bytes.
  const Bytes block = ChartBlock(k, ChartValues{.TitleText = u"new", .Charset = Charset()});
  const Bytes series = SeriesBlock(k, 0, u"", 0xFF, Charset());
  struct Case {
    const char* What;
    Bytes Stream;
  };
  std::vector<Case> cases;
  {
    Bytes s = Header(0x121);
    s.I32(1000).Add(block);
    cases.push_back({"chart block longer than the stream", s});
  }
  {
    Bytes s = Header(0x121);
    s.Block(block).I32(0x7FFFFFFF);
    cases.push_back({"series count", s});
  }
  {
    Bytes s = Header(0x121);
    s.Block(block).I32(1).I32(100000).Add(series);
    cases.push_back({"series block longer than the stream", s});
  }
  {
    Bytes s = Header(0x121);
    // 0x10000000 points of 8 bytes are 2^31 bytes, more than a signed 32-bit size can hold, while
    // the stream has data for one point.
    s.Block(block).I32(1).Block(series).U8(0).I32(0x10000000).F64(1);
    cases.push_back({"point count", s});
  }
  {
    Bytes s = Header(0x121);
    // 0x40000000 characters of two bytes are again 2^31 bytes, and the stream ends right after the
    // length.
    s.Block(block).I32(1).Block(series).U8(4).I32(1).F64(1).I32(0x40000000);
    cases.push_back({"label length", s});
  }
  {
    Bytes s = Header(0x121);
    s.Block(block).I32(1).Block(series).U8(0).I32(-1);
    cases.push_back({"negative point count", s});
  }
  {
    Bytes s = Header(0x121);
    // A stream may end directly after its last series block, but once point data has begun, each
    // series needs its record. Here the first has an empty one and the second has none.
    s.Block(block).I32(2).Block(series).Block(series).U8(0).I32(0);
    cases.push_back({"point data of the second series missing", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryStream s;
    s.WriteBuffer(c.Stream.b.data(), static_cast<Int64>(c.Stream.b.size()));
    s.SetPosition(0);
    try {
      chart.LoadFromStream(&s);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), u"Stream read error");
    }
    // Compares the whole saved state rather than single fields. The same chart goes through all
    // the cases, so each failed load must leave it fit for the next.
    EXPECT_EQ(Saved(chart), before);
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.Series(0), kept) << "the wrappers stay too";
  }
}

// A block may be shorter than the reader knows, since its length prefix says where it ends. Fields
// past that end keep their values, and a kind or an enumeration out of range falls back without
// failing the load.
TEST_F(ChartStreamTest, ShortBlocksOddKindsAndEnumerationsDefault) {
  Bytes k = Header(0x121);
  Bytes s = Header(0x121);
  Bytes chartBlock = k.Sub();
  // The block stops after its sixth field, so the width further on isn't in the stream.
  chartBlock.I32(0x00FF00).Bool(false).Bool(true).Bool(false).U8(9).Bool(false);  // bevel 9: no bevel value
  Bytes odd = k.Sub();
  odd.U8(42).Bool(true).U8(77);  // kind 42, marks visible, style 77
  Bytes empty = k.Sub();
  s.Block(chartBlock).I32(3).Block(odd).Block(empty).Block(SeriesBlock(k, 7, u"full", 0xFF, Charset()));
  // Point data comes after all the series blocks, in the order of the series: one point of value 5
  // for the first, empty records for the other two.
  s.U8(0).I32(1).F64(5).U8(0).I32(0).U8(0).I32(0);
  // Taken before the load, as the expected value is whatever the new chart had.
  const TBevelCut bevel = chart.GetChart()->GetBevelOuter();
  Load(chart, s.b);
  TNewChart* c = chart.GetChart();
  EXPECT_EQ(c->GetColor(), 0x00FF00);
  EXPECT_FALSE(c->GetEnabled());
  EXPECT_FALSE(c->GetView3D());
  EXPECT_EQ(c->GetBevelOuter(), bevel) << "an ordinal out of range is skipped";
  EXPECT_FALSE(c->GetAxisVisible());
  EXPECT_EQ(chart.GetWidth(), 185) << "fields past the block's end keep their values";
  ASSERT_EQ(chart.SeriesCount(), 3);
  EXPECT_EQ(chart.Series(0)->GetSeriesStyle(), stLine) << "kind 42";
  EXPECT_TRUE(chart.Series(0)->GetMarkVisible());
  EXPECT_EQ(chart.Series(0)->GetMarkStyle(), msLabel);
  EXPECT_EQ(chart.Series(0)->GetYValues()->Value(0), 5);
  EXPECT_EQ(chart.Series(1)->GetSeriesStyle(), stLine) << "an empty block";
  // The third series follows an odd block and an empty one. It is read correctly only if the
  // reader moves on by each block's length and not by the fields it understood.
  EXPECT_EQ(chart.Series(2)->GetSeriesStyle(), stFastLine);
  EXPECT_EQ(chart.Series(2)->GetTitle(), u"full");
}

// Loads each proper prefix of a valid stream. A cut must either raise the read error and leave the
// target untouched, or be one of three lengths that are accepted.
TEST_F(ChartStreamTest, AStreamCutAtEveryByteFailsCleanly) {
  TVeltSeries* s = chart.AddSeries(stGantt);
  s->AddGantt(1, 3, 0, u"任务");
  s->AddGantt(2, 5, 1, u"");
  const std::vector<std::uint8_t> whole = Saved(chart);
  // Point data: flags, count, then per point start, row, label, end.
  const size_t pointBytes = 1 + 4 + (8 + 8 + 4 + 2 * 2 + 8) + (8 + 8 + 4 + 8);
  std::vector<size_t> accepted;
  auto target = std::make_unique<TVeltChart>();
  target->AddSeries(stPoint)->Add(9, u"", clTeeColor);
  const std::vector<std::uint8_t> before = Saved(*target);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    try {
      Load(*target, std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
      accepted.push_back(cut);
      // Cuts of 0 and 1 bytes are ignored as having no magic and leave the target alone. A longer
      // accepted cut replaces its series, so a new target is made to match `before` again for the
      // cuts that follow.
      if (cut >= 2) {
        ASSERT_EQ(target->SeriesCount(), 1);
        EXPECT_EQ(target->Series(0)->GetSeriesStyle(), stGantt);
        EXPECT_EQ(target->Series(0)->Count(), 0) << "a stream that ends after its series has no points";
        target = std::make_unique<TVeltChart>();
        target->AddSeries(stPoint)->Add(9, u"", clTeeColor);
      }
    } catch (const EReadError&) {
      // As the target is unchanged after an error, it can be used for the next cut without being
      // rebuilt.
      EXPECT_EQ(Saved(*target), before) << "cut at " << cut;
    }
  }
  // Too short for the magic, or whole but for the optional point data.
  EXPECT_EQ(accepted, (std::vector<size_t>{0, 1, whole.size() - pointBytes}));
  // The complete stream must still load into the target that has been through the failed loads.
  Load(*target, whole);
  EXPECT_EQ(target->Series(0)->GetEndValues()->Value(1), 5);
}

// Checks the file functions, which take the engine's chart and not the wrapper, and then the
// stream functions at a position other than 0.
TEST_F(ChartStreamTest, FilesAndStreamPositions) {
  chart.AddSeries(stArrows)->AddArrow(0, 0, 2, 3, u"→", clRed);
  const std::string path = (std::filesystem::temp_directory_path() / "velt_chart_test.cht").string();
  SaveTeeChartToFile(chart.GetChart(), Utf8ToUnicode(path));
  TVeltChart back;
  LoadTeeChartFromFile(back.GetChart(), Utf8ToUnicode(path));
  ASSERT_EQ(back.GetChart()->SeriesCount(), 1);
  EXPECT_EQ(SeriesKindOf(back.GetChart()->GetSeries(0)), stArrows);
  // Deleted first so that the next load finds no file and raises the open error.
  std::remove(path.c_str());
  EXPECT_THROW(LoadTeeChartFromFile(back.GetChart(), Utf8ToUnicode(path)), EFOpenError);
  // Appended at the stream's position, read from it, and the stream left after it.
  TMemoryStream s;
  // Three foreign bytes in front: the save has to start at position 3, and the load from 3 must
  // stop exactly where the save ended, or callers couldn't keep other data around a chart.
  s.WriteBuffer("abc", 3);
  chart.SaveToStream(&s);
  const Int64 end = s.GetPosition();
  s.SetPosition(3);
  back.LoadFromStream(&s);
  EXPECT_EQ(s.GetPosition(), end);
  EXPECT_EQ(back.Series(0)->GetSeriesStyle(), stArrows);
}

// Layout fields from a hostile stream are clamped as they are read, so the
// chart paints quickly and without overflow (a legend margin of millions of
// pixels made each repaint fill them all).
TEST_F(ChartStreamTest, HostileLayoutFieldsAreClampedOnRead) {
  TCustomChart* c = chart.GetChart();
  chart.AddSeries(stBubble)->Add(1, u"a", clTeeColor);
  // The second series, so the copy is asked for GetSeries(1) when the arrow length is checked.
  TVeltSeries* bars = chart.AddSeries(stVertBar);
  bars->Add(2, u"b", clTeeColor);
  TChartLegend* l = c->GetLegend();
  l->SetHorizMargin(9895822);
  l->SetVertMargin(0x7FFFFFFF);
  l->SetShadowSize(-0x7FFFFFFF);
  l->SetColorWidth(0x7FFFFFFF);
  TChartAxis* a = c->GetLeftAxis();
  a->SetTickLength(0x7FFFFFFF);
  a->SetLabelsSize(0x7FFFFFFF);
  a->SetTitleSize(0x7FFFFFFF);
  a->SetMinorTickCount(0x7FFFFFFF);
  a->SetLabelsSeparation(-0x7FFFFFFF);
  a->GetTitle()->SetCaption(u"left");
  c->GetBottomAxis()->SetTickLength(-0x7FFFFFFF);
  c->GetBackWall()->SetSize(0x7FFFFFFF);
  bars->GetSeries()->GetMarks()->SetArrowLength(-0x7FFFFFFF);
  c->GetView3DOptions()->SetHorizOffset(0x7FFFFFFF);
  // Saving carries the huge values into the stream, which gives the load something to limit.
  const std::vector<std::uint8_t> hostile = Saved(chart);

  TVeltChart back;
  Load(back, hostile);
  TCustomChart* b = back.GetChart();
  // Sizes and offsets are held within 1000 either way, so 9895822 becomes 1000 and -0x7FFFFFFF
  // becomes -1000. Two fields have other bounds: minor ticks stop at 100, and a negative label
  // separation becomes 0.
  EXPECT_EQ(b->GetLegend()->GetHorizMargin(), 1000);
  EXPECT_EQ(b->GetLegend()->GetVertMargin(), 1000);
  EXPECT_EQ(b->GetLegend()->GetShadowSize(), -1000);
  EXPECT_EQ(b->GetLegend()->GetColorWidth(), 1000);
  EXPECT_EQ(b->GetLeftAxis()->GetTickLength(), 1000);
  EXPECT_EQ(b->GetLeftAxis()->GetLabelsSize(), 1000);
  EXPECT_EQ(b->GetLeftAxis()->GetTitleSize(), 1000);
  EXPECT_EQ(b->GetLeftAxis()->GetMinorTickCount(), 100);
  EXPECT_EQ(b->GetLeftAxis()->GetLabelsSeparation(), 0);
  EXPECT_EQ(b->GetBottomAxis()->GetTickLength(), -1000);
  EXPECT_EQ(b->GetBackWall()->GetSize(), 1000);
  EXPECT_EQ(b->GetSeries(1)->GetMarks()->GetArrowLength(), -1000);
  EXPECT_EQ(b->GetView3DOptions()->GetHorizOffset(), 1000);
  // Both charts paint: the one read and the one whose program set the huge
  // values itself (its geometry saturates).
  for (TCustomChart* each : {b, c}) {
    TBitmap bmp;
    bmp.SetSize(300, 200);
    EXPECT_NO_THROW(each->Draw(bmp.GetCanvas(), TRect(0, 0, 300, 200)));
  }
}

// A stream that counts what is read from it.
class TCountingStream : public TMemoryStream {
 public:
  Int64 BytesRead = 0;
  // Adds the number of bytes really delivered, not the number asked for, so a short read at the
  // end doesn't inflate the sum. The qualified call reaches the base class and avoids recursion.
  int Read(void* Buffer, int Count) override {
    const int got = TMemoryStream::Read(Buffer, Count);
    BytesRead += got;
    return got;
  }
};

// Charts one after another in a stream: each read takes only its own bytes,
// so a document of many charts loads in time linear in its size.
TEST_F(ChartStreamTest, EachReadTakesOnlyItsOwnBytes) {
  TCountingStream s;
  std::vector<Int64> ends;
  // The charts have 1, 2 or 3 series in turn, so their sizes differ and a read that ends in the
  // wrong place can't fit the recorded end by chance of equal lengths.
  for (int i = 0; i < 20; ++i) {
    TVeltChart one;
    for (int k = 0; k <= i % 3; ++k) one.AddSeries(stLine)->Add(k, u"p", clTeeColor);
    one.SaveToStream(&s);
    ends.push_back(s.GetPosition());
  }
  s.SetPosition(0);
  for (int i = 0; i < 20; ++i) {
    TVeltChart back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.SeriesCount(), i % 3 + 1);
    EXPECT_EQ(s.GetPosition(), ends[static_cast<std::size_t>(i)]);
  }
  // Matching positions alone would allow a reader that fetches too much and seeks back. The sum
  // rules that out, since bytes fetched twice would push it above the stream's size.
  EXPECT_EQ(s.BytesRead, s.GetSize()) << "every byte read once";
}

}  // namespace

namespace {

// What a shape and a pie hold of their own comes back from the stream; a
// stream of the narrow version keeps the new series' defaults.
TEST_F(ChartStreamTest, ShapesKeepStyleAndColoursAndPiesTheirRotation) {
  TVeltChart source;
  TVeltSeries* shape = source.AddSeries(stShape);
  shape->SetShapeStyle(ssTriangle);
  shape->SetShapeColor(clFuchsia);
  shape->SetShapeFrameColor(clBlue);
  TVeltSeries* pie = source.AddSeries(stPie);
  pie->FillSampleValues(4);
  pie->Rotate(75);
  const std::vector<std::uint8_t> bytes = Saved(source);
  TVeltChart copy;
  Load(copy, bytes);
  ASSERT_EQ(copy.SeriesCount(), 2);
  EXPECT_EQ(copy.Series(0)->GetShapeStyle(), ssTriangle);
  EXPECT_EQ(copy.Series(0)->GetShapeColor(), clFuchsia);
  EXPECT_EQ(copy.Series(0)->GetShapeFrameColor(), clBlue);
  // The rotation angle belongs to TCircledSeries, so the cast also checks that the load created a
  // series of that family.
  auto* circled = dynamic_cast<TCircledSeries*>(copy.Series(1)->GetSeries());
  ASSERT_NE(circled, nullptr);
  EXPECT_EQ(circled->GetRotationAngle(), 75);
  EXPECT_EQ(Saved(copy), bytes);
}


// Bytes changed all over a chart of several kinds: a load either raises
// and keeps the chart, or the wrapper lists exactly the series its chart
// shows, and series added, deleted and saved after it behave as in a new
// chart.
TEST_F(ChartStreamTest, AfterAnyLoadTheWrapperListsTheChartsSeries) {
  chart.AddSeries(stVertBar)->Add(3, u"a", clRed);
  chart.AddSeries(stShape)->Add(2, u"s", clYellow);
  chart.AddSeries(stPie)->Add(4, u"b", clBlue);
  chart.AddSeries(stGantt)->AddGantt(1, 3, 0, u"任务");
  chart.AddSeries(stArrows)->AddArrow(0, 0, 2, 3, u"→", clGreen);
  const std::vector<std::uint8_t> whole = Saved(chart);
  // A fixed seed makes the changes the same in each run, so the round number in a failure message
  // is enough to repeat it. The unsigned multiplication wraps by definition: the first value after
  // 11 is 3548745448.
  std::uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 1500; ++i) {
    std::vector<std::uint8_t> b = whole;
    const std::size_t at = next() % b.size();
    // The rounds alternate between flipping one bit, writing an arbitrary byte, and writing 0xFF
    // or 0, which push counts and lengths to their extremes.
    if (i % 3 == 0) b[at] ^= static_cast<std::uint8_t>(1u << (next() % 8));
    else if (i % 3 == 1) b[at] = static_cast<std::uint8_t>(next() >> 8);
    else b[at] = (next() & 1) ? 0xFF : 0;
    TVeltChart target;
    target.AddSeries(stLine)->Add(1, u"", clTeeColor);
    try {
      // Either outcome is allowed. What matters is the state of the target afterwards, which the
      // checks below examine in both cases.
      Load(target, b);
    } catch (const Exception&) {
    }
    ASSERT_EQ(target.SeriesCount(), target.GetChart()->SeriesCount()) << i;
    for (int k = 0; k < target.SeriesCount(); ++k)
      ASSERT_EQ(target.Series(k)->GetSeries(), target.GetChart()->GetSeries(k)) << i;
    // The load may have left any number of series, even 0. Adding one puts it at index n and
    // deleting the first brings the count back to n. With n = 0 the deleted one is `added` itself,
    // so that pointer must not be used after DeleteSeries.
    const int n = target.SeriesCount();
    TVeltSeries* added = target.AddSeries(stPoint);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(target.Series(n), added);
    added->Add(5, u"", clTeeColor);
    target.DeleteSeries(0);
    EXPECT_EQ(target.SeriesCount(), n);
    EXPECT_EQ(target.GetChart()->SeriesCount(), n);
    TVeltChart again;
    Load(again, Saved(target));
    EXPECT_EQ(again.SeriesCount(), n);
    // Stops after the first failing round, so one fault isn't reported up to 1500 times.
    if (HasFailure()) return;
  }
}

}  // namespace
