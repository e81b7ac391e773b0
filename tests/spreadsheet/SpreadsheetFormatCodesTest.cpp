// Imported cells show the texts a spreadsheet program shows for their
// number formats: sections chosen by conditions, a text section, comma
// scaling, elapsed time, day and month names, fractions of a second, "?"
// padding, and rounding of halves away from zero from the shortest decimal
// form of the value.

#include <gtest/gtest.h>

#include "spreadsheet/ExchangeFixture.h"

using namespace plat;

namespace velt::testing {
namespace {

struct TShown {
  Variant Value;
  const char16_t* Format;
  const char16_t* LibreOffice;  // the text LibreOffice shows
};

// The expected texts are LibreOffice's own, exported "as shown": the same
// values and formats written by openpyxl into formats.xlsx, then (one
// command)
//   soffice -env:UserInstallation=file:///tmp/profile --headless
//     --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' formats.xlsx
// (LibreOffice 7.4; the last token asks for the cells as shown).
const TShown kShown[] = {
    {Variant(1.5), u"[h]:mm:ss", u"36:00:00"},
    {Variant(1234567.0), u"#,##0,", u"1,235"},
    {Variant(1234567890.0), u"0.0,,", u"1234.6"},
    {Variant(150.0), u"[<100]\"low\";\"high\"", u"high"},
    {Variant(50.0), u"[<100]\"low\";\"high\"", u"low"},
    {Variant(45292.0), u"dddd, mmmm d, yyyy", u"Monday, January 1, 2024"},
    {Variant(0.0004), u"mm:ss.0", u"00:34.6"},
    {Variant(2.5), u"0", u"3"},
    {Variant(-2.5), u"0", u"-3"},
    {Variant(-0.125), u"0%", u"-13%"},
    {Variant(1.005), u"0.00", u"1.01"},
    {Variant(UnicodeString(u"txt")), u"0;-0;0;\"pre \"@", u"pre txt"},
    {Variant(1.5), u"0.0?", u"1.5 "},
    {Variant(12.25), u"???.???", u" 12.25 "},
    {Variant(45292.75), u"ddd d mmm yy h:mm AM/PM", u"Mon 1 Jan 24 6:00 PM"},
    {Variant(0.5), u"[mm]:ss", u"720:00"},
    {Variant(1234.5678), u"#,##0.00", u"1,234.57"},
    {Variant(-1234.5), u"#,##0.00;(#,##0.00)", u"(1,234.50)"},
    {Variant(0.0), u"0.00;-0.00;\"zero\"", u"zero"},
    {Variant(0.00123), u"0.00E+00", u"1.23E-03"},
    {Variant(3.75), u"# ?/?", u"3 3/4"},
    {Variant(1234567.0), u"0.0,\"K\"", u"1234.6K"},
    {Variant(2.345), u"0.00", u"2.35"},
    {Variant(45292.0), u"yyyy-mm-dd", u"2024-01-01"},
    {Variant(1.5), u"[h]:mm", u"36:00"},
    {Variant(-5.0), u"[<0]\"neg \"0;0", u"neg 5"},
    {Variant(0.25), u"0.0%", u"25.0%"},
    {Variant(1234.5), u"$#,##0.00", u"$1,234.50"},
};

using FormatCodesTest = ExchangeFixture;

TEST_F(FormatCodesTest, ImportShowsWhatLibreOfficeShows) {
  Show();
  const int n = static_cast<int>(std::size(kShown));
  std::string file = NewFile();
  {
    TXlsWorkbook book(1);
    for (int r = 0; r < n; ++r) {
      TXlsStyle style;
      style.NumberFormat = kShown[r].Format;
      TXlsCell& cell = book.Sheets[0]->At(r, 0);
      cell.Value = kShown[r].Value;
      cell.Style = book.AddStyle(style);
    }
    SaveXlsx(book, U(file));
  }
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  for (int r = 0; r < n; ++r)
    EXPECT_EQ(UnicodeToUtf8(TextAt(Grid, r, 0)), UnicodeToUtf8(kShown[r].LibreOffice))
        << "row " << r + 1 << ", format " << UnicodeToUtf8(kShown[r].Format);
}

}  // namespace
}  // namespace velt::testing
