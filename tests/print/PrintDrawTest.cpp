// The canvas-free pieces of page drawing: the crossing rule in device
// pixels, printed number text, money-grid columns, vertical text columns,
// page macros and the device mapping.

#include <gtest/gtest.h>

#include "platform/system/SysUtils.h"
#include "print/PrintDraw.h"

using namespace velt;
using plat::UnicodeString;

namespace {

TCrossArm Grid() { return TCrossArm{}; }
TCrossArm Frame(int W) { return TCrossArm{true, true, W, false}; }
TCrossArm None() { return TCrossArm{false, false, 1, false}; }
TCrossArm Outside() { return TCrossArm{false, false, -2, true}; }

}  // namespace

TEST(PrintCrossing, AtFactorOneItIsTheScreensRule) {
  // Every combination of arms from grid line, no line, outside and frames
  // 1 to 3: the print rule at factor 1 gives the screen's offsets.
  const TCrossArm kinds[] = {Grid(), None(), Outside(), Frame(1), Frame(2), Frame(3)};
  int checked = 0;
  for (const auto& w : kinds)
    for (const auto& n : kinds)
      for (const auto& e : kinds)
        for (const auto& s : kinds) {
          const TCrossArm arms[5] = {{}, w, n, e, s};
          for (int named = 1; named <= 4; ++named) {
            ASSERT_EQ(CrossOffsetScaled(named, arms, 1.0), CrossOffset(named, arms))
                << "arm " << named << " weights " << CrossArmWeight(w) << CrossArmWeight(n) << CrossArmWeight(e)
                << CrossArmWeight(s);
            ++checked;
          }
        }
  EXPECT_EQ(checked, 6 * 6 * 6 * 6 * 4);
}

TEST(PrintCrossing, WideLinesAndScales) {
  // A vertical frame 3 wide through the corner (N and S), a horizontal frame
  // of 1 ending there from the west, no line to the east.
  const TCrossArm arms[5] = {{}, Frame(1), Frame(3), None(), Frame(3)};
  EXPECT_EQ(CrossOffsetScaled(1, arms, 1.0), -2) << "the horizontal line stops before the wide one";
  EXPECT_EQ(CrossOffsetScaled(2, arms, 1.0), 0) << "the upper line wins the tie and runs through";
  EXPECT_EQ(CrossOffsetScaled(4, arms, 1.0), 1) << "the lower line starts after the crossing line";
  // At 600 dpi (factor 6.25) the 3-wide line is 18 device pixels.
  EXPECT_EQ(CrossOffsetScaled(1, arms, 6.25), -(18 / 2) - 1);
  // Below factor 1 a line across is still one pixel wide.
  EXPECT_EQ(CrossOffsetScaled(1, arms, 0.1), -(1 / 2) - 1);
  EXPECT_EQ(CrossOffsetScaled(3, arms, 0.1), 1) << "the east arm has no line and loses";
  // Nothing across: a losing line of a straight run is shortened by one.
  const TCrossArm straight[5] = {{}, Frame(2), None(), Frame(2), None()};
  EXPECT_EQ(CrossOffsetScaled(1, straight, 6.25), 0);
  EXPECT_EQ(CrossOffsetScaled(3, straight, 6.25), 1);
  // Ties go W over N over E over S.
  const TCrossArm equal[5] = {{}, Frame(2), Frame(2), Frame(2), Frame(2)};
  EXPECT_EQ(CrossWidestArm(std::array<int, 5>{0, 2, 2, 2, 2}.data()), 1);
  EXPECT_EQ(CrossOffsetScaled(1, equal, 1.0), (2 + 1) / 2 - 1);
  EXPECT_EQ(CrossOffsetScaled(2, equal, 1.0), -(2 / 2) - 1);
}

TEST(PrintNumberText, FormatsByValueType) {
  struct Case {
    TValueType Type;
    bool Separators;
    int Digits;
    bool Trim;
    const char16_t* Text;
    const char16_t* Printed;
  } cases[] = {
      {vtPercent, true, 3, false, u"0.125", u"12.5%"},
      {vtPercent, true, 2, false, u"0.125", u"13%"},
      {vtPercent, true, 1, false, u"0.125", u"13%"},
      {vtFloat, true, 4, true, u"1234.5000", u"1,234.5"},
      {vtFloat, false, 2, false, u"1234.5", u"1234.50"},
      {vtFloat, false, 3, true, u"12.000", u"12"},
      {vtCurrency, true, 2, false, u"abc", u"0.00"},
      // Whole numbers print whole: no 16-bit wrap, no cut at the point.
      {vtWord, true, 2, false, u"70000", u"4,464"},  // a word wraps at 16 bits
      {vtInteger, true, 2, false, u"2.7", u"3"},
      {vtInteger, false, 2, false, u"2.7", u"2.7"},
      {vtNegInt, true, 2, false, u"-1234", u"-1234"},
      {vtChineseCurrency, true, 2, false, u"1234.5", u"1234.5"},
      {vtString, true, 2, true, u"1.500", u"1.500"},
      {vtChineseShortCurr, false, 2, false, u"not money", u"零元"},
      {vtChineseDate, false, 2, false, u"2008-05-17", u"二○○八年五月十七日"},
      // A text that is not a date prints as it is (not 30 December 1899).
      {vtChineseDate, false, 2, false, u"next week", u"next week"},
      {vtFloat, true, 2, false, u"", u""},
  };
  for (const Case& c : cases) {
    TNumberTextFormat f{c.Type, c.Separators, c.Digits, c.Trim};
    EXPECT_EQ(TPrintNumberText::Format(c.Text, f), UnicodeString(c.Printed))
        << "type " << int(c.Type) << " text " << plat::UnicodeToUtf8(c.Text);
  }
}

TEST(PrintNumberText, DigitsMaskAndMoneyText) {
  EXPECT_EQ(TPrintNumberText::CutDigits(u"12.34567", 2), u"12.34");
  EXPECT_EQ(TPrintNumberText::CutDigits(u"12.34567", 0), u"12.");
  EXPECT_EQ(TPrintNumberText::CutDigits(u"12", 2), u"12");
  EXPECT_EQ(TPrintNumberText::CutDigits(u"1.5", -3), u"1.");
  EXPECT_EQ(TPrintNumberText::Mask(u"12.5", '*'), u"****");
  EXPECT_EQ(TPrintNumberText::Mask(u"12.5", 0), u"12.5");
  double v = -1;
  EXPECT_EQ(TPrintNumberText::MoneyText(u"1234.5", 2, v), u"1234.50");
  EXPECT_EQ(v, 1234.5);
  EXPECT_EQ(TPrintNumberText::MoneyText(u"x", 2, v), u"0.00");
  EXPECT_EQ(v, 0);
  EXPECT_EQ(TPrintNumberText::MoneyText(u"1e999", 2, v), u"0.00") << "beyond a double: 0";
  EXPECT_EQ(TPrintNumberText::UpperDigit(u'1'), u"壹");
  EXPECT_EQ(TPrintNumberText::UpperDigit(u'-'), u"-");
}

TEST(MoneyColumns, DigitsLinesAndEmptyColumnsToTheLeftEdge) {
  // 1234.56 with two decimal columns, columns 10 wide from x 200 to x 100.
  TMoneyColumns m(u"1234.56", 1234.56, false, true, 200, 100, 10, 2, 0);
  const auto& c = m.Columns();
  ASSERT_EQ(c.size(), 10u) << "six figures, then empty columns up to the left edge";
  const char16_t figures[] = {u'6', u'5', u'4', u'3', u'2', u'1'};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c[i].Char, figures[i]);
    EXPECT_EQ(c[i].X, 200 - 10 * (i + 1));
  }
  EXPECT_EQ(c[1].Line, TMoneyColumns::lnDecimal) << "left of the 5";
  EXPECT_EQ(c[4].Line, TMoneyColumns::lnThousand) << "left of the 2";
  EXPECT_EQ(c[7].Line, TMoneyColumns::lnThousand);
  for (int i : {0, 2, 3, 5, 6, 8}) EXPECT_EQ(c[i].Line, TMoneyColumns::lnPlain) << i;
  EXPECT_EQ(c.back().X, 100);
  EXPECT_EQ(m.PointX(), -1) << "the decimal line stands for the point";
}

TEST(MoneyColumns, ZeroValueZeroWidthSymbolAndMask) {
  TMoneyColumns zero(u"0.00", 0, false, true, 50, 0, 10, 2, 0);
  EXPECT_EQ(zero.Columns().size(), 5u);
  for (const auto& c : zero.Columns()) EXPECT_EQ(c.Char, 0) << "value 0: lines only";
  // A column width of 0 (or rounded to 0) still reaches the left edge.
  TMoneyColumns thin(u"12.00", 12, false, true, 40, 0, 0, 2, 0);
  EXPECT_EQ(thin.Width(), 1);
  EXPECT_EQ(thin.Columns().size(), 40u);
  // An edge far to the left is reached in bounded steps.
  TMoneyColumns far(u"1.00", 1, false, true, 0, -(1 << 30), 1, 2, 0);
  EXPECT_LE(far.Columns().size(), 100000u);
  TMoneyColumns sym(u"7.00", 7, true, false, 100, 0, 10, 2, '*');
  ASSERT_EQ(sym.Columns().size(), 4u) << "no lines: no empty columns";
  EXPECT_EQ(sym.Columns()[0].Char, u'*');
  EXPECT_TRUE(sym.Columns().back().Symbol);
  EXPECT_EQ(sym.PointX(), 100 - 20 - 1);
}

TEST(VerticalColumns, SplitsAtTheHeight) {
  auto square = [](char16_t) { return plat::TSize{10, 10}; };
  // Three characters exactly fill the height: the fourth starts column 2.
  TVerticalColumns a(u"ABCDE", 30, 0, square);
  ASSERT_EQ(a.Columns().size(), 2u);
  EXPECT_EQ(a.Columns()[0].Count, 3);
  EXPECT_EQ(a.Columns()[1].First, 3);
  EXPECT_EQ(a.BlockHeight(), 30);
  EXPECT_EQ(a.BlockWidth(), 10 * 2 + 2);
  // All fit: one column.
  TVerticalColumns b(u"AB", 100, 2, square);
  ASSERT_EQ(b.Columns().size(), 1u);
  EXPECT_EQ(b.Columns()[0].Height, 22);
  // A character taller than the cell forms a column by itself.
  auto tall = [](char16_t c) { return c == u'T' ? plat::TSize{8, 50} : plat::TSize{10, 10}; };
  TVerticalColumns c(u"ATB", 30, 0, tall);
  ASSERT_EQ(c.Columns().size(), 3u);
  EXPECT_EQ(c.Columns()[1].First, 1);
  EXPECT_EQ(c.Columns()[1].Count, 1);
  // Spaces take one unit; a zero height never loops.
  TVerticalColumns d(u"A B", 21, 0, square);
  EXPECT_EQ(d.Columns().size(), 1u);
  TVerticalColumns e(u"ABC", 0, 0, square);
  EXPECT_EQ(e.Columns().size(), 3u);
  TVerticalColumns none(u"", 10, 0, square);
  EXPECT_TRUE(none.Columns().empty());
  EXPECT_EQ(none.BlockWidth(), 0);
}

TEST(VerticalColumns, TurnedCharacters) {
  for (char16_t c : u"()[]{}<>:\uFF1A") {
    if (c == 0) continue;
    EXPECT_TRUE(IsVerticalTurnChar(c)) << int(c);
  }
  for (char16_t c : u"A1-（中") {
    if (c == 0) continue;
    EXPECT_FALSE(IsVerticalTurnChar(c)) << int(c);
  }
}

TEST(PageMacros, GlobalAndOwnerNumbers) {
  EXPECT_EQ(ReplacePageMacros(u"第[PAGE#]/[TOTALPAGES]页 ([OWNERPAGE#]/[OWNERTOTALPAGES])", 7, 12, 2, 3),
            u"第7/12页 (2/3)");
  EXPECT_EQ(ReplacePageMacros(u"", 1, 1, 1, 1), u"");
  EXPECT_EQ(ReplacePageMacros(u"[PAGE#][PAGE#]", 3, 9, 1, 1), u"33");
}

TEST(PrintMap, EdgesRoundHalfAwayWithoutDrift) {
  TPrintMap m{100, 50, 20, 10, 6.25, 6.25};
  EXPECT_EQ(m.X(100), 20);
  EXPECT_EQ(m.X(101), 26) << "6.25 rounds to 6";
  EXPECT_EQ(m.X(102), 33) << "12.5 rounds away to 13";
  // Row edges deep down a page land at round(offset x scale) from the block:
  // no error grows from one row to the next.
  for (int y = 50; y < 5000; y += 17) EXPECT_EQ(m.Y(y), RoundDevice((y - 50) * 6.25) + 10);
  TPrintMap preview{0, 0, 0, 0, 0.1, 0.1};
  EXPECT_EQ(preview.Rect(plat::TRect(0, 0, 15, 4)), plat::TRect(0, 0, 2, 0));
  EXPECT_EQ(RoundDevice(1e300), 1 << 27);
  EXPECT_EQ(RoundDevice(-2.5), -3);
}
