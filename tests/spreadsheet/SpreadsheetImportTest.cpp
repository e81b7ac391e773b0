// Importing workbooks into a grid: files from openpyxl, from our own export
// and hand-built packages; ranges, spans, styles; hostile files and failing
// servers leave the grid as it was.

#include <gtest/gtest.h>

#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class ImportTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
  // A grid of 2 x 2 with a text, to check that a failed import keeps it.
  void Before() {
    Resize(2, 2);
    Text(1, 1, u"kept");
    Grid->SetColor(0x123456);
  }
  void ExpectUnchanged(const char* What) {
    EXPECT_EQ(Grid->GetRows(), 2) << What;
    EXPECT_EQ(Grid->GetCols(), 2) << What;
    EXPECT_EQ(TextAt(Grid, 1, 1), u"kept") << What;
    EXPECT_EQ(Grid->GetColor(), 0x123456) << What;
  }
  std::string Package(const std::string& SheetData, const std::string& Strings = "", const std::string& Tail = "") {
    std::string f = NewFile();
    WriteBytes(f, ZipParts(WorkbookParts(SheetData, Strings, Tail)));
    return f;
  }
};

TEST_F(ImportTest, AFileFromOpenpyxl) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  std::string file = NewFile();
  std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
from openpyxl.comments import Comment
wb = openpyxl.Workbook(); ws = wb.active
ws["C5"] = "first"; ws["E9"] = "last"; ws["D6"] = 2.5; ws["D7"] = "=D6*2"
ws["D6"].font = Font(name="Arial", sz=12, b=False, color="FF00FF00")
ws["D6"].fill = PatternFill("solid", fgColor="FF0000FF")
ws["D6"].border = Border(left=Side("thick", color="FFFF0000"))
ws["D6"].alignment = Alignment(horizontal="right", vertical="top", wrap_text=True)
ws["C5"].comment = Comment("hello", "me")
ws["C5"].font = Font(b=True, u="single")
ws.merge_cells("B2:C3"); ws["B2"] = "merged"
ws.column_dimensions["C"].width = 15
ws.row_dimensions[5].height = 30
wb.save(sys.argv[1]); print("ok")
)",
                              file);
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  TFontStyles bold;
  bold.Include(fsBold);
  Grid->GetFont()->SetStyle(bold);
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  // The used area C5:E9 comes in from A1: rows 1 to 9, columns A to E.
  EXPECT_EQ(Grid->GetRows(), 9);
  EXPECT_EQ(Grid->GetCols(), 5);
  EXPECT_EQ(Grid->GetColor(), 0xFFFFFF);
  EXPECT_EQ(TextAt(Grid, 4, 2), u"first");
  EXPECT_EQ(TextAt(Grid, 8, 4), u"last");
  EXPECT_EQ(TextAt(Grid, 6, 3), u"=D6*2");
  EXPECT_EQ(Grid->PeekCell(4, 2)->GetHint(), u"hello");
  TCellInfo* m = Grid->PeekCell(1, 1);
  EXPECT_EQ(m->GetRows(), 2);
  EXPECT_EQ(m->GetCols(), 2);
  EXPECT_EQ(TextAt(Grid, 2, 2), u"");  // covered: neither text nor style
  TCellInfo* d = Grid->PeekCell(5, 3);
  EXPECT_EQ(d->GetText(), u"2.5");
  EXPECT_EQ(d->GetFont()->GetName(), u"Arial");
  EXPECT_FALSE(d->GetFont()->GetStyle().Contains(fsBold));  // the grid font was bold
  EXPECT_EQ(d->GetFont()->GetColor(), 0x00FF00);
  EXPECT_EQ(d->GetBackColor(), 0xFF0000);
  EXPECT_EQ(d->GetHorAlignment(), plat::taRightJustify);
  EXPECT_EQ(d->GetVerAlignment(), vtaTop);
  EXPECT_TRUE(d->GetWordWrap());
  EXPECT_TRUE(d->GetLeftFrame());
  EXPECT_EQ(d->GetLeftFrameWidth(), 3);
  EXPECT_EQ(d->GetLeftFrameColor(), 0x0000FF);
  EXPECT_TRUE(Grid->PeekCell(4, 2)->GetFont()->GetStyle().Contains(fsUnderline));
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetBackColor(), 0xFFFFFF);  // no fill
  EXPECT_EQ(Grid->GetRowHeight(4), 40 + 3);
  EXPECT_EQ(Grid->GetColWidth(2), 7 * 15 + 3);
}

// Dates, scientific and fraction numbers come in as the spreadsheet shows
// them, in workbooks of either date system.
TEST_F(ImportTest, DatesOfBothSystemsAndScientificAndFractionFormats) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  for (bool mac : {false, true}) {
    std::string file = NewFile();
    std::string out = RunPython(R"(
import sys, datetime, openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb = openpyxl.Workbook(); ws = wb.active
if sys.argv[2] == "1": wb.epoch = CALENDAR_MAC_1904
ws["A1"] = datetime.datetime(2024, 3, 15, 13, 45); ws["A1"].number_format = "yyyy-mm-dd hh:mm"
ws["A2"] = 12345.678; ws["A2"].number_format = "0.00E+00"
ws["A3"] = 0.5; ws["A3"].number_format = "# ?/?"
ws["A4"] = 2.75; ws["A4"].number_format = "# ?/?"
ws["A5"] = datetime.date(1999, 12, 31); ws["A5"].number_format = "d-mmm-yy"
wb.save(sys.argv[1]); print("ok")
)",
                                file + " " + (mac ? "1" : "0"));
    ASSERT_NE(out.find("ok"), std::string::npos) << out;
    ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
    EXPECT_EQ(TextAt(Grid, 0, 0), u"2024-03-15 13:45") << mac;
    EXPECT_EQ(TextAt(Grid, 1, 0), u"1.23E+04") << mac;
    EXPECT_EQ(TextAt(Grid, 2, 0), u"1/2") << mac;
    EXPECT_EQ(TextAt(Grid, 3, 0), u"2 3/4") << mac;
    EXPECT_EQ(TextAt(Grid, 4, 0), u"31-Dec-99") << mac;
  }
}

TEST_F(ImportTest, AFileFromLibreOffice) {
  VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  // LibreOffice writes its own packages: shared strings, its own styles and
  // relationships. A CSV it converts is such a workbook.
  std::string csv = TempName(".csv");
  WriteBytes(csv, "name,amount\nalpha,12\nbeta,2.5\n");
  std::string dir = TempName("_lo"), profile = TempName("_profile");
  RunCapture("soffice -env:UserInstallation=file://" + profile + " --headless --convert-to xlsx --outdir '" + dir +
             "' '" + csv + "' >/dev/null 2>&1");
  std::string base = csv.substr(csv.rfind('/') + 1);
  std::string file = dir + "/" + base.substr(0, base.rfind('.')) + ".xlsx";
  ASSERT_FALSE(ReadBytes(file).empty()) << "LibreOffice wrote no workbook";
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  EXPECT_EQ(Grid->GetRows(), 3);
  EXPECT_EQ(Grid->GetCols(), 2);
  EXPECT_EQ(TextAt(Grid, 0, 0), u"name");
  EXPECT_EQ(TextAt(Grid, 1, 0), u"alpha");
  EXPECT_EQ(TextAt(Grid, 2, 0), u"beta");
  EXPECT_EQ(TextAt(Grid, 1, 1), u"12");
  EXPECT_EQ(TextAt(Grid, 2, 1), u"2.5");
  RunCapture("rm -rf '" + dir + "' '" + profile + "' '" + csv + "'");
}

TEST_F(ImportTest, OurExportComesBack) {
  Resize(3, 3);
  Text(0, 0, u"12345678901234567890");
  Text(0, 1, u"3.5");
  Text(1, 0, u"=B1*2");
  Grid->MergeCells(1, 1, 2, 2);
  Text(1, 1, u"wide");
  Grid->Cells(0, 2)->SetHint(u"note");
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto* other = new TVeltGrid(Form);
  other->SetParent(Form);
  ASSERT_TRUE(other->ImportFromExcel(U(file), nullptr));
  EXPECT_EQ(TextAt(other, 0, 0), u"12345678901234567890");
  EXPECT_EQ(TextAt(other, 0, 1), u"3.50 ");  // the displayed text, through the exported format
  EXPECT_EQ(TextAt(other, 1, 0), u"=B1*2");
  EXPECT_EQ(other->PeekCell(1, 1)->GetRows(), 2);
  EXPECT_EQ(other->PeekCell(0, 2)->GetHint(), u"note");
  EXPECT_EQ(other->GetColWidth(0), Grid->GetColWidth(0) + 3);
}

TEST_F(ImportTest, RangesAndSpans) {
  std::string file = Package(
      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>a1</t></is></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><t>a2</t></is></c></row>)"
      R"(<row r="4"><c r="D4" t="inlineStr"><is><t>d4</t></is></c></row>)",
      "", R"(<mergeCells><mergeCell ref="A1:B3"/></mergeCells>)");
  // A start beyond the used area is pulled back to the last row.
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), 10, 0, -1, -1, 0, nullptr));
  EXPECT_EQ(Grid->GetRows(), 1);
  EXPECT_EQ(TextAt(Grid, 0, 3), u"d4");
  // Starting inside a merge: no span from a cell that is not its corner.
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), 1, 0, -1, -1, 0, nullptr));
  EXPECT_EQ(TextAt(Grid, 0, 0), u"a2");
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetRows(), 1);
  // A span clipped to the range.
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), 0, 0, 1, 0, 0, nullptr));
  EXPECT_EQ(Grid->GetRows(), 2);
  EXPECT_EQ(Grid->GetCols(), 1);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetRows(), 2);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetCols(), 1);
  // Handled cells take the handler's text; indices are the sheet's.
  std::vector<std::pair<int, int>> seen;
  Grid->OnImportCell = [&](TObject*, int Row, int Col, UnicodeString& Value, bool& Handled) {
    seen.push_back({Row, Col});
    if (Row == 3 && Col == 3) {
      Value = u"handled";
      Handled = true;
    }
  };
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), 3, 2, -1, -1, 0, nullptr));
  EXPECT_EQ(TextAt(Grid, 0, 1), u"handled");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::pair<int, int>{3, 2}));
}

TEST_F(ImportTest, HostileWorkbooksLeaveTheGridAsItWas) {
  Before();
  std::string many;
  for (int r = 1; r <= 3; ++r) many += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
  struct Case {
    const char* What;
    std::string File;
  } cases[] = {
      {"missing file", "/tmp/no/such/file.xlsx"},
      {"not a zip", [&] {
         std::string f = NewFile();
         WriteBytes(f, "plain text");
         return f;
       }()},
      {"DOCTYPE", [&] {
         auto p = WorkbookParts("<row r=\"1\"><c><v>1</v></c></row>");
         p["xl/worksheets/sheet1.xml"] = "<!DOCTYPE w [<!ENTITY x \"y\">]><worksheet><sheetData/></worksheet>";
         std::string f = NewFile();
         WriteBytes(f, ZipParts(p));
         return f;
       }()},
      {"beyond XFD", Package(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")},
      {"string index", Package(R"(<row r="1"><c r="A1" t="s"><v>3</v></c></row>)", "<si><t>a</t></si>")},
      {"overlapping merges",
       Package("<row r=\"1\"><c><v>1</v></c></row>", "",
               R"(<mergeCells><mergeCell ref="A1:B2"/><mergeCell ref="B1:C1"/></mergeCells>)")},
      {"a sheet that is not there", Package("<row r=\"1\"><c><v>1</v></c></row>")},
  };
  for (const auto& c : cases) {
    int sheet = std::string(c.What) == "a sheet that is not there" ? 3 : 0;
    EXPECT_FALSE(Grid->ImportFromExcel(U(c.File), 0, 0, -1, -1, sheet, nullptr)) << c.What;
    ExpectUnchanged(c.What);
  }
  // More cells than the budget, and a start after the end.
  std::string f = Package(many);
  long long saved = SpreadsheetImportCellBudget();
  SpreadsheetImportCellBudget() = 5;
  EXPECT_FALSE(Grid->ImportFromExcel(U(f), nullptr));
  SpreadsheetImportCellBudget() = saved;
  ExpectUnchanged("budget");
  EXPECT_FALSE(Grid->ImportFromExcel(U(f), 2, 0, 1, -1, 0, nullptr));
  ExpectUnchanged("start after end");
}

TEST_F(ImportTest, AFailureAtAnyStepLeavesTheGridAsItWas) {
  std::string file = Package(R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" t="inlineStr"><is><t>x</t></is></c></row>)"
                             R"(<row r="2"><c r="A2"><v>2</v></c></row>)");
  Before();
  auto probe = RecordServer();
  auto* other = new TVeltGrid(Form);
  other->SetParent(Form);
  ASSERT_TRUE(other->ImportFromExcel(U(file), nullptr));
  int total = static_cast<int>(probe->Calls.size());
  ASSERT_GT(total, 40);
  for (int step = 1; step <= total; ++step) {
    RecordServer(step);
    EXPECT_FALSE(Grid->ImportFromExcel(U(file), nullptr)) << "step " << step;
    ExpectUnchanged(("step " + std::to_string(step)).c_str());
  }
}

TEST_F(ImportTest, ANestedImportAnswersFalse) {
  std::string file = Package(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  Before();
  int nested = -1;
  Grid->OnImportExportProgress = [&](TObject*, int, int) {
    if (nested < 0) nested = Grid->ImportFromExcel(U(file), nullptr) ? 1 : 0;
  };
  EXPECT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(TextAt(Grid, 0, 0), u"1");
}

}  // namespace
}  // namespace velt::testing
