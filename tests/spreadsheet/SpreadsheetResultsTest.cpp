// Workbooks show what the grid showed: exported formulas store the grid's
// results, an export into one sheet leaves no stale result in another,
// texts with control characters travel whole both ways, and the results a
// spreadsheet program stores as logicals or errors are imported as shown.

#include <gtest/gtest.h>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class ResultsTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
  // One part of a workbook file, as stored.
  static std::string Part(const std::string& File, const std::string& Name) {
    auto bytes = ReadBytes(File);
    TXlsArchive zip(bytes.data(), bytes.size(), XlsReadLimits());
    return zip.Read(Name);
  }
  // The <c> element of cell Ref in a sheet's XML, "" when none.
  static std::string CellXml(const std::string& Sheet, const std::string& Ref) {
    auto at = Sheet.find("<c r=\"" + Ref + "\"");
    if (at == std::string::npos) return "";
    auto end = Sheet.find("</c>", at);
    return Sheet.substr(at, end == std::string::npos ? std::string::npos : end + 4 - at);
  }
  std::string Package(const std::string& SheetData, const std::string& Strings = "") {
    std::string f = NewFile();
    WriteBytes(f, ZipParts(WorkbookParts(SheetData, Strings)));
    return f;
  }
};

// Every formula used to be stored with the result 0: readers that do not
// calculate showed 0 for =A1*2 and =SUM(A1:B1). AVG is the grid's own
// function: only the grid's result can be stored for it.
TEST_F(ResultsTest, ExportedFormulasStoreTheGridsResults) {
  Resize(2, 6);
  Text(0, 0, u"5");
  Text(0, 1, u"10");
  Text(0, 2, u"=A1*2");
  Text(0, 3, u"=SUM(A1:B1)");
  Text(0, 4, u"=(C1+D1)/4-A1");
  Text(0, 5, u"=AVG(A1:B1)*C1");
  ASSERT_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 10);
  ASSERT_EQ(Grid->Cells(0, 3)->GetFormulaValue().AsDouble(), 15);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  const std::pair<const char*, const char*> expected[] = {
      {"C1", "<v>10</v>"}, {"D1", "<v>15</v>"}, {"E1", "<v>1.25</v>"}, {"F1", "<v>75</v>"}};
  for (const auto& [ref, v] : expected) {
    const std::string c = CellXml(sheet, ref);
    EXPECT_NE(c.find("<f>"), std::string::npos) << ref << ": " << c;
    EXPECT_NE(c.find(v), std::string::npos) << ref << ": " << c;
  }
  if (!RereadWithTools()) return;
  if (HaveOpenpyxl()) {
    std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print([ws.cell(1, c).value for c in range(3, 7)])
)",
                                file);
    EXPECT_NE(out.find("[10, 15, 1.25, 75]"), std::string::npos) << out;
  } else {
    ToolMissing("python3-openpyxl");
  }
  if (HaveLibreOffice()) {
    // At its default settings LibreOffice shows the stored results.
    std::string csv = LibreOfficeCsv(file);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "5,10,10,15,1.25,75") << csv;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
}

// Sum!A1 sums Target!A1:A3; the grid exports 10, 20, 30 into Target. The
// sum's stored 6 is stale: the book asks to be calculated on loading.
TEST_F(ResultsTest, AnExportIntoOneSheetLeavesNoStaleResultInAnother) {
  std::string file = NewFile();
  {
    TXlsWorkbook book;
    auto sum = std::make_shared<TXlsSheet>(u"Sum");
    auto target = std::make_shared<TXlsSheet>(u"Target");
    sum->At(0, 0).Formula = u"SUM(Target!A1:A3)";
    for (int r = 0; r < 3; ++r) target->At(r, 0).Value = Variant(double(r + 1));
    book.Sheets = {sum, target};
    SaveXlsx(book, U(file));
  }
  ASSERT_NE(CellXml(Part(file, "xl/worksheets/sheet1.xml"), "A1").find("<v>6</v>"), std::string::npos);
  Resize(3, 1);
  Text(0, 0, u"10");
  Text(1, 0, u"20");
  Text(2, 0, u"30");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const std::string workbook = Part(file, "xl/workbook.xml");
  EXPECT_NE(workbook.find("fullCalcOnLoad=\"1\""), std::string::npos) << workbook;
  if (!RereadWithTools()) return;
  if (HaveLibreOffice()) {
    std::string csv = LibreOfficeCsv(file);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "60") << csv;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
}

// CR LF, other control characters, an embedded NUL, a character beyond the
// BMP and a text that looks like an escape, through export and import. The
// NUL used to cut the text short while the export answered true.
TEST_F(ResultsTest, ControlCharactersTravelBothWays) {
  const UnicodeString texts[] = {
      u"first\r\nsecond",
      UnicodeString(u"before\0after", 12),
      u"bell\x07tab\tvt\x0B\x1F",
      u"smile \U0001F600 and \u4E2D",
      u"literal _x0041_ and _x_ kept",
      u"\x01",
  };
  const int n = static_cast<int>(std::size(texts));
  Resize(n, 1);
  for (int r = 0; r < n; ++r) Text(r, 0, texts[r]);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  const std::string strings = Part(file, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("before_x0000_after"), std::string::npos) << strings;
  EXPECT_NE(strings.find("first_x000D_"), std::string::npos) << strings;
  EXPECT_NE(strings.find("literal _x005F_x0041_ and _x_ kept"), std::string::npos) << strings;
  TVeltGrid other(Form);
  other.SetParent(Form);
  ASSERT_TRUE(other.ImportFromExcel(U(file), nullptr));
  for (int r = 0; r < n; ++r) EXPECT_EQ(TextAt(&other, r, 0), texts[r]) << "row " << r;
}

// Escapes written by a spreadsheet program, in shared and inline strings
// and formula results, either case of hexadecimal, a pair for a character
// beyond the BMP, and a lone half, which becomes U+FFFD.
TEST_F(ResultsTest, EscapesAreDecodedOnReading) {
  std::string file = Package(
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
      R"(<c r="C1" t="inlineStr"><is><t>in_x000a_line</t></is></c><c r="D1" t="s"><v>2</v></c></row>)"
      R"(<row r="2"><c r="A2" t="s"><v>3</v></c><c r="B2" t="s"><v>4</v></c><c r="C2" t="s"><v>5</v></c></row>)",
      R"(<si><t>line_x000D_
next</t></si><si><t>_x005F_x0041_</t></si><si><r><t>rich_x0009_</t></r><r><t>run</t></r></si>)"
      R"(<si><t>_xD83D__xDE00_</t></si><si><t>half_xD800_</t></si><si><t>_x00_ _xZZZZ_</t></si>)");
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  EXPECT_EQ(TextAt(Grid, 0, 0), u"line\r\nnext");
  EXPECT_EQ(TextAt(Grid, 0, 1), u"_x0041_");
  EXPECT_EQ(TextAt(Grid, 0, 2), u"in\nline");
  EXPECT_EQ(TextAt(Grid, 0, 3), u"rich\trun");
  EXPECT_EQ(TextAt(Grid, 1, 0), u"\U0001F600");
  EXPECT_EQ(TextAt(Grid, 1, 1), u"half\uFFFD");
  EXPECT_EQ(TextAt(Grid, 1, 2), u"_x00_ _xZZZZ_");
}

// LibreOffice stores =TRUE() as a logical with its formula, and an error
// result as the error's text; both used to import as the grid's own result
// of the formula, 0.
TEST_F(ResultsTest, LogicalAndErrorResultsImportAsShown) {
  std::string file = Package(
      R"(<row r="1"><c r="A1" t="b"><f>TRUE()</f><v>1</v></c><c r="B1" t="b"><f>1&gt;2</f><v>0</v></c>)"
      R"(<c r="C1" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="D1" t="e"><f>NA()</f><v>#N/A</v></c>)"
      R"(<c r="E1" t="b"><v>1</v></c><c r="F1" t="e"><v>#REF!</v></c><c r="G1"><f>2*3</f><v>6</v></c></row>)");
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  const char16_t* expected[] = {u"TRUE", u"FALSE", u"#DIV/0!", u"#N/A", u"TRUE", u"#REF!", u"=2*3"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(TextAt(Grid, 0, c), expected[c]) << "column " << c;
}

}  // namespace
}  // namespace velt::testing
