// Number formats with padding ("_x": a blank as wide as x) and fill ("*x"):
// an imported cell takes the text the sheet shows without the padding, so a
// number stays a number, and the grid's own export of a number comes back
// as the same number under the same format.

#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/SheetModel.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

using PaddingTest = ExchangeFixture;

struct TPadded {
  Variant Value;
  const char16_t* Format;
  const char16_t* Imported;  // the grid cell's text
};

const TPadded kPadded[] = {
    {Variant(42.0), u"0_ ", u"42"},
    {Variant(1234.0), u"#,##0_);(#,##0)", u"1,234"},
    {Variant(-1234.0), u"#,##0_);(#,##0)", u"(1,234)"},
    {Variant(42.0), u"0.00_)", u"42.00"},
    {Variant(UnicodeString(u"abc")), u"@_ ", u"abc"},
    {Variant(5.0), u"0_-;-0_-", u"5"},
    {Variant(-5.0), u"0_-;-0_-", u"-5"},
    {Variant(1234.5), u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", u"1,234.50"},
    {Variant(UnicodeString(u"t")), u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", u"t"},
    {Variant(7.0), u"* 0", u"7"},                   // a fill of blanks
    {Variant(7.0), u"*-0_)", u"7"},                 // a fill of dashes
    {Variant(3.0), u"[Red]0_);[Blue](0)", u"3"},
    {Variant(7.0), u"\"_\"0", u"_7"},               // a quoted underscore is text
    {Variant(7.0), u"0\\_", u"7_"},                 // so is an escaped one
    {Variant(7.0), u"0\" \"", u"7 "},               // and a quoted blank stays
    {Variant(45292.0), u"yyyy-mm-dd_)", u"2024-01-01"},
};

TEST_F(PaddingTest, PaddedFormatsComeInWithoutThePadding) {
  Show();
  const int n = static_cast<int>(std::size(kPadded));
  const std::string file = FormattedColumn(kPadded);
  // Read from the application's own models, and member by member as from
  // another server: both take the same texts.
  for (bool members : {false, true}) {
    SCOPED_TRACE(members ? "member by member" : "from the models");
    if (members) RecordServer();
    ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
    for (int r = 0; r < n; ++r)
      EXPECT_EQ(UnicodeToUtf8(TextAt(Grid, r, 0)), UnicodeToUtf8(kPadded[r].Imported))
          << "format " << UnicodeToUtf8(kPadded[r].Format);
  }
}

TEST_F(PaddingTest, TheGridsExportedNumbersComeBackAsTheSameNumbers) {
  Show();
  Resize(3, 2);
  Text(0, 0, u"42");
  Text(1, 0, u"3.5");
  Text(2, 0, u"-17");
  Grid->Cells(0, 1)->SetValueType(vtInteger);
  Grid->Cells(0, 1)->SetThousandSeparators(true);
  Text(0, 1, u"1234567");
  std::string first = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(first), nullptr));
  auto book = Load(first);
  ASSERT_EQ(UnicodeToUtf8(book->StyleOf(At(*book, 0, 0, 0)).NumberFormat), "0_ ") << "the export pads";

  auto* other = new TVeltGrid(Form);
  other->SetParent(Form);
  ASSERT_TRUE(other->ImportFromExcel(U(first), nullptr));
  EXPECT_EQ(TextAt(other, 0, 0), u"42");
  EXPECT_EQ(TextAt(other, 1, 0), u"3.50");
  EXPECT_EQ(TextAt(other, 2, 0), u"-17");
  EXPECT_EQ(TextAt(other, 0, 1), u"1,234,567") << "shown as the sheet shows it, without the padding";

  // Exported again, the numbers are numbers under the formats they had.
  std::string second = NewFile();
  ASSERT_TRUE(other->ExportToExcel(U(second), nullptr));
  auto again = Load(second);
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    const TXlsCell* was = At(*book, 0, r, 0);
    const TXlsCell* is = At(*again, 0, r, 0);
    ASSERT_TRUE(is);
    EXPECT_FALSE(VarIsStr(is->Value)) << "a number, not a text";
    EXPECT_DOUBLE_EQ(is->Value.AsDouble(), was->Value.AsDouble());
    EXPECT_EQ(UnicodeToUtf8(again->StyleOf(is).NumberFormat), UnicodeToUtf8(book->StyleOf(was).NumberFormat));
    EXPECT_EQ(UnicodeToUtf8(XlsTextOf(*again, is)), UnicodeToUtf8(XlsTextOf(*book, was))) << "shown the same";
  }
}

}  // namespace
}  // namespace velt::testing
