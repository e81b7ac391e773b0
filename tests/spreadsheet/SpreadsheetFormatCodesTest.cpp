// Imported cells show the texts a spreadsheet program shows for their
// number formats: sections chosen by conditions, a text section, comma
// scaling, elapsed time, day and month names, fractions of a second, "?"
// padding, and rounding of halves away from zero from the shortest decimal
// form of the value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

struct TShown {
  Variant Value;
  const char16_t* Format;
  const char16_t* LibreOffice;  // the text LibreOffice shows
};

// The expected texts are LibreOffice's own, exported "as shown": the same
// values and formats written by openpyxl into formats.xlsx, then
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
  const std::string file = FormattedColumn(kShown);
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  for (int r = 0; r < n; ++r)
    EXPECT_EQ(UnicodeToUtf8(TextAt(Grid, r, 0)), UnicodeToUtf8(kShown[r].LibreOffice))
        << "row " << r + 1 << ", format " << UnicodeToUtf8(kShown[r].Format);
}

// Formats as files from other programs name them: built-in ids without a
// definition (currency, accounting, "mm:ss.0", the short date), empty
// sections, digit placeholders split by literals, literal text around
// General, and the month's first letter. Id 0 means the code is given.
// The grid takes what LibreOffice shows without the padding ("_)", "_(")
// that lines the column up.
struct TNamedFormat {
  int Id;
  const char* Code;
  const char* Number;  // the value: a number in Python's syntax, or nil
  const char* Text;    // else a text
  const char* LibreOffice;
  const char* Grid = nullptr;  // when it differs from LibreOffice's
};

const TNamedFormat kNamedFormats[] = {
    {5, "", "1234.567", nullptr, "$1,235 ", "$1,235"},
    {5, "", "-1234.567", nullptr, "($1,235)"},
    {6, "", "-1234.567", nullptr, "($1,235)"},
    {7, "", "1234.567", nullptr, "$1,234.57 ", "$1,234.57"},
    {8, "", "-0.5", nullptr, "($0.50)"},
    {41, "", "1234.567", nullptr, " 1,235 ", "1,235"},
    {41, "", "-1234.567", nullptr, " (1,235)", "(1,235)"},
    {41, "", "0", nullptr, " - ", "-"},
    {42, "", "1234.567", nullptr, " $1,235 ", "$1,235"},
    {42, "", "0", nullptr, " $- ", "$-"},
    {43, "", "1234.567", nullptr, " 1,234.57 ", "1,234.57"},
    {43, "", "0", nullptr, " -   ", "-  "},
    {43, "", "-2.5", nullptr, " (2.50)", "(2.50)"},
    {44, "", "1234.567", nullptr, " $1,234.57 ", "$1,234.57"},
    {44, "", "0", nullptr, " $-   ", "$-  "},
    {44, "", "-2.5", nullptr, " $(2.50)", "$(2.50)"},
    {47, "", "0.0004", nullptr, "00:34.6"},
    {14, "", "45292.75", nullptr, "1/1/2024"},
    {0, "0;-0;;@", "0", nullptr, ""},
    {0, "0;-0;;@", "5", nullptr, "5"},
    {0, "0;-0;;@", nullptr, "abc", "abc"},
    {0, "#,##0;-#,##0;", "0", nullptr, ""},
    {0, ";;;", "5", nullptr, ""},
    {0, ";;;", "-5", nullptr, ""},
    {0, ";;;", nullptr, "hidden", ""},
    {0, "0;;0", "-5", nullptr, ""},
    {0, "0;;0", "7", nullptr, "7"},
    {0, "General;General;", "0", nullptr, ""},
    {0, "000-00-0000", "123456789", nullptr, "123-45-6789"},
    {0, "000-00-0000", "1234.5", nullptr, "000-00-1235"},
    {0, "(###) ###-####", "5551234567", nullptr, "(555) 123-4567"},
    {0, "(###) ###-####", "1234567", nullptr, "() 123-4567"},
    {0, "00000-0000", "123456789", nullptr, "12345-6789"},
    {0, "00000-0000", "1234", nullptr, "00000-1234"},
    {0, "###-####", "0", nullptr, "-"},
    {0, "General\" units\"", "5", nullptr, "5 units"},
    {0, "General\" units\"", "-5.5", nullptr, "-5.5 units"},
    {0, "\"Total \"General", "3", nullptr, "Total 3"},
    {0, "General;-General", "-3", nullptr, "-3"},
    {0, "mmmmm", "45292", nullptr, "J"},
    {0, "mmmmm d", "45600", nullptr, "N 4"},
};

std::string FormatHex(const std::string& S) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : S) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// One line of LibreOffice's CSV as its fields (quotes doubled inside
// quoted fields).
std::vector<std::string> ShownCsvFields(const std::string& Line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    if (quoted && c == '"' && i + 1 < Line.size() && Line[i + 1] == '"') out.back() += '"', ++i;
    else if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// The workbook is openpyxl's: it names the built-in ids without defining
// them, as pandas does. LibreOffice's texts "as shown" of the same file:
//   soffice -env:UserInstallation=file:///tmp/profile --headless
//     --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' named.xlsx
// (LibreOffice 7.4, US English); where LibreOffice runs, the test converts
// the file itself and holds the table to that too.
TEST_F(FormatCodesTest, FormatsOtherProgramsNameShowAsTheyShowThem) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  const int n = static_cast<int>(std::size(kNamedFormats));
  std::string rows;
  for (const TNamedFormat& r : kNamedFormats) {
    rows += "(" + std::to_string(r.Id) + ", bytes.fromhex('" + FormatHex(r.Code) + "').decode(), " +
            (r.Number ? std::string(r.Number) : "bytes.fromhex('" + FormatHex(r.Text) + "').decode()") + "),\n";
  }
  std::string file = NewFile();
  std::string out = RunPython(R"PY(
import sys, zipfile, re, openpyxl
from openpyxl.styles.numbers import BUILTIN_FORMATS
rows = [
)PY" + rows + R"PY(]
wb = openpyxl.Workbook(); ws = wb.active
for i, (fid, code, value) in enumerate(rows, start=1):
    c = ws.cell(row=i, column=1, value=value)
    c.number_format = BUILTIN_FORMATS[fid] if fid else code
wb.save(sys.argv[1])
styles = zipfile.ZipFile(sys.argv[1]).read("xl/styles.xml").decode()
used = set(int(x) for x in re.findall(r'<xf numFmtId="(\d+)"', styles))
defined = set(int(x) for x in re.findall(r'<numFmt numFmtId="(\d+)"', styles))
named = sorted(set(f for f, _, _ in rows if f) & used - defined)
print("named", named)
)PY",
                              file);
  ASSERT_NE(out.find("named [5, 6, 7, 8, 14, 41, 42, 43, 44, 47]"), std::string::npos) << out;
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  for (int r = 0; r < n; ++r)
    EXPECT_EQ(UnicodeToUtf8(TextAt(Grid, r, 0)),
              kNamedFormats[r].Grid ? kNamedFormats[r].Grid : kNamedFormats[r].LibreOffice)
        << "row " << r + 1 << ", format " << (kNamedFormats[r].Id ? std::to_string(kNamedFormats[r].Id) : kNamedFormats[r].Code);
  if (!RereadWithTools()) return;
  VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  const std::string dir =
      LibreOfficeConvert(file, "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true'");
  std::string base = file.substr(file.rfind('/') + 1);
  auto bytes = ReadBytes(dir + "/" + base.substr(0, base.rfind('.')) + ".csv");
  RunCapture("rm -rf '" + dir + "'");
  std::string csv(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < csv.size();) {
    std::size_t end = csv.find('\n', at);
    if (end == std::string::npos) end = csv.size();
    lines.push_back(csv.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(static_cast<int>(lines.size()), n) << csv;
  // LibreOffice shows what the table says it shows.
  for (int r = 0; r < n; ++r)
    EXPECT_EQ(kNamedFormats[r].LibreOffice, ShownCsvFields(lines[static_cast<std::size_t>(r)])[0])
        << "row " << r + 1 << ", format " << (kNamedFormats[r].Id ? std::to_string(kNamedFormats[r].Id) : kNamedFormats[r].Code);
}

}  // namespace
}  // namespace velt::testing
