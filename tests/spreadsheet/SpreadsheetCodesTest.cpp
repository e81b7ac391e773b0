// The value and style codes of the spreadsheet exchange: number texts,
// number formats, alignment codes, and borders in both directions.

#include <gtest/gtest.h>

#include "grid/GridFixture.h"
#include "grid/data/SpreadsheetCodes.h"
#include "platform/spreadsheet/Workbook.h"
#include "spreadsheet/RecordingServer.h"

using namespace plat;

namespace velt::testing {
namespace {

// Pins the conversions between grid values and spreadsheet codes, mostly through tables of inputs
// with literal expected results. The plain tests call the conversion functions directly and share
// no state. The border tests need a live grid: export is judged by the exact sequence of calls
// made on a range object, import by the frame and line properties left on a cell. Codes are
// written out as numbers in many expectations, so a changed constant fails here.
TEST(SpreadsheetCodes, NumberTexts) {
  struct Case {
    const char* Text;
    // The flags are independent. Integer stops at the 32-bit signed range, so 2147483648 is
    // Cardinal but not Integer; Cardinal takes no sign, so +42 is Integer but not Cardinal. A
    // leading blank passes all three, a trailing one only Float.
    bool Float, Cardinal, Integer, TooLong;
  } cases[] = {
      {"4294967295", true, true, false, false},  // beyond 32-bit signed
      {"4294967296", true, false, false, false},
      {" 42", true, true, true, false},
      {"42 ", true, false, false, false},  // the float conversion allows blanks around
      {"+42", true, false, true, false},
      {"$FFFFFFFF", false, true, false, false},
      {"-2147483648", true, false, true, false},
      {"2147483648", true, true, false, false},
      {"-", false, false, false, false},
      {"1234567890123456", true, false, false, true},
      {"-123456789012345", true, false, false, false},
      {"NAN", false, false, false, false},
      {"INF", false, false, false, false},
      {"-inf", false, false, false, false},
      {"1e999", false, false, false, false},
      {"3.14", true, false, false, false},
      {"", false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsFloatText(c.Text), c.Float) << c.Text;
    EXPECT_EQ(IsCardinalText(c.Text), c.Cardinal) << c.Text;
    EXPECT_EQ(IsIntegerText(c.Text), c.Integer) << c.Text;
    // Digits are counted, not characters: sixteen digits are too long, while a minus with fifteen
    // digits is also sixteen characters and still fits.
    EXPECT_EQ(IsTooLongNumber(c.Text), c.TooLong) << c.Text;
  }
}

TEST(SpreadsheetCodes, Int64TextsNeverWrap) {
  struct Case {
    const char* Text;
    // Decimal texts must fit the signed range, but unsigned hexadecimal may fill all 64 bits and
    // is taken as a bit pattern, so sixteen F digits give -1. A seventeenth digit is refused, and
    // so is a minus before $8000000000000000.
    bool Ok;
    std::int64_t Value;
  } cases[] = {
      {"9223372036854775807", true, INT64_MAX},
      {"9223372036854775808", false, 0},
      {"-9223372036854775808", true, INT64_MIN},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"$7FFFFFFFFFFFFFFF", true, INT64_MAX},
      {"$FFFFFFFFFFFFFFFF", true, -1},
      {"$10000000000000000", false, 0},
      {"-$8000000000000000", false, 0},
      {"-$10", true, -16},
      {"  -12", true, -12},
      {"12x", false, 0},
      {"", false, 0},
      {"+", false, 0},
  };
  for (const auto& c : cases) {
    std::int64_t v = 7;
    EXPECT_EQ(TryTextToInt64(c.Text, v), c.Ok) << c.Text;
    // The output is compared only on success; what a refused text leaves in v is not pinned.
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << c.Text;
    }
  }
  // At least two places are reported, even for a text without a decimal point; more digits raise
  // the result, as 1.2345 gives 4.
  EXPECT_EQ(DecimalPlaces("12"), 2);
  EXPECT_EQ(DecimalPlaces("1.5"), 2);
  EXPECT_EQ(DecimalPlaces("1.2345"), 4);
  // Trailing zeros do not count, so 1.2500 has two significant decimals and 1.000 has none.
  EXPECT_EQ(SignificantDecimals("1.2500"), 2);
  EXPECT_EQ(SignificantDecimals("1.000"), 0);
  EXPECT_EQ(SignificantDecimals("10"), 0);
  EXPECT_TRUE(ExportsAsNumber(u"=A1+1"));
  EXPECT_FALSE(ExportsAsNumber(u"12345678901234567890"));
}

TEST(SpreadsheetCodes, NumberFormats) {
  struct Case {
    TValueType Type;
    bool Thousands;
    int Digits;
    // Trim lowers Digits to the decimals the text really needs: with Digits 3, 1.2500 gives two
    // places and 2.000 gives a bare 0. A vtString row ignores Digits and Thousands and takes its
    // places from the text, five for 3.14159.
    bool Trim;
    const char* Text;
    const char* Reference;
    const char16_t* Symbol;
    const char16_t* Format;
  } cases[] = {
      {vtFloat, true, 2, false, "1234.5", "1234.5", u"", u"#,##0.00_ "},
      {vtString, true, 2, false, "3.14159", "3.14159", u"", u"0.00000_ "},
      {vtString, false, 0, false, "42", "42", u"", u"0_ "},
      {vtFloat, false, 3, true, "1.2500", "1.2500", u"", u"0.00_ "},
      {vtFloat, false, 3, true, "2.000", "2.000", u"", u"0"},
      {vtPosFloat, false, 0, false, "7", "7", u"", u"0_ "},
      {vtCurrency, true, 2, false, "5", "5", u"\uFFE5", u"[$\uFFE5]#,##0.00;[$\uFFE5]-#,##0.00"},
      // Symbols outside the system code page go as themselves.
      {vtCurrency, true, 2, false, "5", "5", u"\u00A5", u"[$\u00A5]#,##0.00;[$\u00A5]-#,##0.00"},
      {vtCurrency, false, 0, false, "5", "5", u"\u00A3", u"[$\u00A3]0;[$\u00A3]-0"},
      {vtCurrency, false, 1, false, "5", "5", u"\u20AC", u"[$\u20AC]0.0;[$\u20AC]-0.0"},
      {vtCurrency, false, 0, false, "5", "5", u"", u"0"},
      {vtInteger, true, 0, false, "12", "12", u"", u"#,##0_ "},
  };
  for (const auto& c : cases) {
    TNumberFormatInput in{c.Type, c.Thousands, c.Digits, c.Trim, c.Text, c.Reference, c.Symbol};
    // Both sides become UTF-8 so that a mismatch prints as readable text.
    EXPECT_EQ(plat::UnicodeToUtf8(ExportNumberFormat(in)), plat::UnicodeToUtf8(c.Format)) << c.Text;
  }
}

// Footers and grand totals count each data row once in a reader that
// recalculates: their aggregates become SUBTOTAL.
TEST(SpreadsheetCodes, GroupingRowFormulas) {
  // Function names match in any letter case but only as whole names, so SUMIF and COUNTA stay as
  // they are, and so does a name inside a quoted string.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"=Sum(C2:C8)", u"=SUBTOTAL(9,C2:C8)"},
      {u"=Min(C2:C8)", u"=SUBTOTAL(5,C2:C8)"},
      {u"=MAX(B1:B3)+sum(A1:A2)", u"=SUBTOTAL(4,B1:B3)+SUBTOTAL(9,A1:A2)"},
      {u"=Average(A1:A4)*Count(A1:A4)", u"=SUBTOTAL(1,A1:A4)*SUBTOTAL(2,A1:A4)"},
      {u"=SUMIF(A1:A4,\">1\")", u"=SUMIF(A1:A4,\">1\")"},
      {u"=COUNTA(A1:A4)&\"Sum(\"", u"=COUNTA(A1:A4)&\"Sum(\""},
      {u"=A1+B1", u"=A1+B1"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(plat::UnicodeToUtf8(GroupingRowFormula(in)), plat::UnicodeToUtf8(out));
}

TEST(SpreadsheetCodes, AlignmentCodesBothWays) {
  EXPECT_EQ(HorAlignmentCode(plat::taLeftJustify), -4131);
  EXPECT_EQ(HorAlignmentCode(plat::taRightJustify), -4152);
  EXPECT_EQ(HorAlignmentCode(plat::taCenter), -4108);
  // The variant's type is pinned as well as its number: top travels as a smallint, centre as an
  // integer.
  EXPECT_EQ(VerAlignmentArg(vtaTop).Value().VarType(), varSmallint);
  EXPECT_EQ(VerAlignmentArg(vtaBottom).Value().AsInteger(), -4107);
  EXPECT_EQ(VerAlignmentArg(vtaCenter).Value().VarType(), varInteger);
  EXPECT_EQ(HorAlignmentFromCode(OleVariant(-4152), plat::taLeftJustify), plat::taRightJustify);
  // An unknown code keeps the fallback passed in, whereas a variant without a value gives centre
  // whatever the fallback is.
  EXPECT_EQ(HorAlignmentFromCode(OleVariant(1), plat::taRightJustify), plat::taRightJustify);
  EXPECT_EQ(HorAlignmentFromCode(OleVariant(), plat::taRightJustify), plat::taCenter);
  EXPECT_EQ(VerAlignmentFromCode(OleVariant(-4160), vtaBottom), vtaTop);
  EXPECT_EQ(VerAlignmentFromCode(OleVariant(7), vtaBottom), vtaBottom);
  EXPECT_EQ(VerAlignmentFromCode(OleVariant(), vtaBottom), vtaCenter);
}

class BorderCodes : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    RestoreOleFactories();
    Resize(4, 4);
    // 0x808080 is 8421504, the colour expected in the export calls and the one import compares
    // borders with.
    Grid->SetLineColor(0x808080);
  }
  void TearDown() override {
    // Undoes the recording server a test may have installed, so that later tests create their
    // objects as usual.
    RestoreOleFactories();
    GridFixture::TearDown();
  }
  // The calls ExportCellBorder makes for the left edge of Cell.
  std::vector<std::string> ExportCalls(TCellInfo* Cell, bool GridLines) {
    auto log = RecordServer();
    OleVariant app = CreateOleObject(u"Excel.Application");
    OleVariant range = app.Get(u"WorkBooks").Get(u"Add").Get(u"Sheets", {1}).Get(u"Range", {u"A1:A1"});
    // Drops the calls spent on reaching the range, leaving only those of the border export.
    log->Calls.clear();
    ExportCellBorder(Cell, 7, range, GridLines);
    return log->Calls;
  }
};

TEST_F(BorderCodes, ExportTable) {
  using V = std::vector<std::string>;
  TCellInfo* plain = Grid->Cells(0, 0);
  EXPECT_EQ(ExportCalls(plain, false), (V{"Borders(7)", "Color=8421504", "LineStyle=-4142"}));
  EXPECT_EQ(ExportCalls(plain, true), (V{"Borders(7)", "Color=0", "LineStyle=1", "Weight=2"}));
  TCellInfo* none = Grid->Cells(1, 1);
  none->SetLeftLine(false);
  // With the cell's own line off no colour is written, with or without grid lines.
  EXPECT_EQ(ExportCalls(none, false), (V{"Borders(7)", "LineStyle=-4142s"}));
  EXPECT_EQ(ExportCalls(none, true), (V{"Borders(7)", "LineStyle=1", "Weight=2"}));
  TCellInfo* framed = Grid->Cells(2, 2);
  framed->SetLeftFrame(true);
  framed->SetLeftFrameWidth(2);
  framed->SetLeftFrameStyle(psDash);
  framed->SetLeftFrameColor(0x0000FF);
  // Frame width 2 gives weight -4138 and psDash gives style -4115; the frame's colour replaces the
  // grid's line colour.
  EXPECT_EQ(ExportCalls(framed, false), (V{"Borders(7)", "Color=255", "LineStyle=-4115", "Weight=-4138s"}));
  framed->SetLeftFrameWidth(3);
  // psClear does not hide the frame: it still exports as a continuous line, here with weight 4 for
  // width 3.
  framed->SetLeftFrameStyle(psClear);
  EXPECT_EQ(ExportCalls(framed, false), (V{"Borders(7)", "Color=255", "LineStyle=1", "Weight=4"}));
}

TEST_F(BorderCodes, ImportAddsAFrameOnlyForAnotherColour) {
  OleVariant app = CreateOleObject(u"Excel.Application");
  OleVariant s = app.Get(u"WorkBooks").Get(u"Add").Get(u"Sheets", {1});
  // Sets the left edge of one sheet cell and returns its range, ready to import.
  auto edge = [&](const char16_t* cell, int style, int weight, int colour) {
    OleVariant b = s.Get(u"Range", {cell}).Get(u"Borders", {7});
    b.Set(u"LineStyle", style);
    b.Set(u"Weight", weight);
    b.Set(u"Color", colour);
    return s.Get(u"Range", {cell});
  };
  TCellInfo* c = Grid->Cells(0, 0);
  // Thick, but in the grid's own line colour, so it counts as an ordinary line. This must precede
  // the next import, which leaves a frame on the same cell.
  ImportCellBorder(c, 7, edge(u"A1", xlContinuous, xlThick, 0x808080));
  EXPECT_FALSE(c->GetLeftFrame());
  ImportCellBorder(c, 7, edge(u"B1", xlDot, xlMedium, 0x00FF00));
  EXPECT_TRUE(c->GetLeftFrame());
  EXPECT_EQ(c->GetLeftFrameWidth(), 2);
  EXPECT_EQ(c->GetLeftFrameStyle(), psDot);
  EXPECT_EQ(c->GetLeftFrameColor(), 0x00FF00);
  // No line on a filled cell switches the grid line off; unfilled keeps it.
  TCellInfo* d = Grid->Cells(1, 1);
  ImportCellBorder(d, 7, s.Get(u"Range", {u"C3"}));
  EXPECT_TRUE(d->GetLeftLine());
  // The fill alone changes the outcome; the border of C3 is never set.
  s.Get(u"Range", {u"C3"}).Get(u"Interior").Set(u"Color", 0xFF);
  ImportCellBorder(d, 7, s.Get(u"Range", {u"C3"}));
  EXPECT_FALSE(d->GetLeftLine());
}

}  // namespace
}  // namespace velt::testing
