// A sheet's own default sizes come in: the columns and rows that state no
// size of their own take the width and height the sheet declares (Excel
// writes a base width, LibreOffice a default width and a 12.8 pt height),
// as wide and high as a column and row that state the same size.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

struct TSheetSizes {
  const char* FormatPr;   // the sheet's sheetFormatPr, or ""
  const char* SameWidth;  // a column width stated in the file that is as wide
  const char* SameHeight; // a row height stated in the file that is as high
  int Width, Height;      // the grid's pixels (96 dpi) for both
};

const TSheetSizes kSheetSizes[] = {
    {R"(<sheetFormatPr defaultColWidth="25" defaultRowHeight="30" customHeight="1"/>)", "25", "30", 175 + 3, 40 + 3},
    {R"(<sheetFormatPr defaultColWidth="11.52" defaultRowHeight="12.8" zeroHeight="false"/>)", "11.52", "12.8",
     81 + 3, 17 + 3},
    // Base width 10 digits: 75 pixels with the padding, rounded up to 80.
    {R"(<sheetFormatPr baseColWidth="10" defaultRowHeight="15"/>)", "11.43", "15", 80 + 3, 20 + 3},
    {"", "9.14", "15", 64 + 3, 20 + 3},
};

using ImportSizesTest = ExchangeFixture;

TEST_F(ImportSizesTest, ColumnsAndRowsWithoutASizeTakeTheSheetsDefaults) {
  for (const TSheetSizes& t : kSheetSizes) {
    SCOPED_TRACE(t.FormatPr);
    auto parts = WorkbookParts("");
    // Column B and row 2 state the size the defaults stand for; column A,
    // C and rows 1 and 3 state none.
    parts["xl/worksheets/sheet1.xml"] =
        std::string(R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") +
        t.FormatPr + R"(<cols><col min="2" max="2" width=")" + t.SameWidth + R"(" customWidth="1"/></cols>)" +
        R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row><row r="2" ht=")" + t.SameHeight +
        R"(" customHeight="1"><c r="B2"><v>2</v></c></row><row r="3"><c r="C3"><v>3</v></c></row></sheetData></worksheet>)";
    std::string file = NewFile();
    WriteBytes(file, ZipParts(parts));
    ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
    ASSERT_EQ(Grid->GetCols(), 3);
    ASSERT_EQ(Grid->GetRows(), 3);
    EXPECT_EQ(Grid->GetColWidth(1), t.Width);
    EXPECT_EQ(Grid->GetColWidth(0), t.Width);
    EXPECT_EQ(Grid->GetColWidth(2), t.Width);
    EXPECT_EQ(Grid->GetRowHeight(1), t.Height);
    EXPECT_EQ(Grid->GetRowHeight(0), t.Height);
    EXPECT_EQ(Grid->GetRowHeight(2), t.Height);
    // The sheet's defaults reach the cells' texts' places as well: the
    // values stay where they were.
    EXPECT_EQ(TextAt(Grid, 0, 0), u"1");
    EXPECT_EQ(TextAt(Grid, 2, 2), u"3");
  }
}

// A sheet LibreOffice made declares its own default width and its 12.8 pt
// rows: its columns and rows come in at those sizes, not at the 8.43
// characters and 15 pt of a sheet that declares none.
TEST_F(ImportSizesTest, ASheetLibreOfficeMadeKeepsItsSizes) {
  VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  const std::string csv = TempName(".csv");
  WriteBytes(csv, "1,,\n,,\n,,x\n");
  const std::string dir = LibreOfficeConvert(csv, "xlsx");
  std::remove(csv.c_str());
  const std::string base = csv.substr(csv.rfind('/') + 1);
  std::string file = NewFile();
  RunCapture("mv '" + dir + "/" + base.substr(0, base.rfind('.')) + ".xlsx' '" + file + "'; rm -rf '" + dir + "'");
  std::string xml = RunPython(R"PY(
import sys, zipfile, re
s = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(re.search(r'<sheetFormatPr[^>]*>', s).group(0))
)PY",
                              file);
  const std::size_t h = xml.find("defaultRowHeight=\""), w = xml.find("defaultColWidth=\"");
  ASSERT_NE(h, std::string::npos) << xml;
  ASSERT_NE(w, std::string::npos) << xml;
  const double points = std::stod(xml.substr(h + 18)), chars = std::stod(xml.substr(w + 17));
  ASSERT_NE(points, 15.0) << xml;
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  ASSERT_EQ(Grid->GetRows(), 3);
  ASSERT_EQ(Grid->GetCols(), 3);
  const int px = static_cast<int>(std::floor(chars * 7 + 0.5));
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(Grid->GetRowHeight(r), TCustomVeltGrid::RoundToInt(points / 72 * 96) + 3) << xml << " row " << r;
  // LibreOffice fits the columns that hold something to their content;
  // the empty column B states no width of its own.
  EXPECT_EQ(Grid->GetColWidth(1), TCustomVeltGrid::RoundToInt(px * 0.75 / 72 * 96) + 3) << xml;
}

}  // namespace
}  // namespace velt::testing
