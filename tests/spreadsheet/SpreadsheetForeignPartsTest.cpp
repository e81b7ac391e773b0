// Exports into workbooks that hold charts, chart sheets, pivot tables and
// conditional formats: the sheet exported into is rewritten (in a book of
// several sheets replaced by an empty one of its name and place, parts of
// its own and all), every part of the others stays byte for byte; a book
// of one sheet keeps that sheet's own settings.

#include <gtest/gtest.h>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

// Sheet "Data" with a bar chart, a conditional format and a pivot table (its
// cache added by hand: openpyxl makes none), sheet "Grid" beside it.
const char* const kMakeBook = R"PY(
import sys, zipfile, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
data = wb.active; data.title = "Data"
for r, (k, v) in enumerate([("a", 1), ("b", 2), ("c", 3)], 1):
    data.cell(r, 1, k); data.cell(r, 2, v)
chart = BarChart(); chart.add_data(Reference(data, min_col=2, min_row=1, max_row=3)); data.add_chart(chart, "D2")
data.conditional_formatting.add("B1:B3", CellIsRule(operator="greaterThan", formula=["1"], fill=PatternFill("solid", fgColor="FFFF00")))
plot = wb.create_chartsheet("Plot"); pc = BarChart(); pc.add_data(Reference(data, min_col=2, min_row=1, max_row=3)); plot.add_chart(pc)
grid = wb.create_sheet("Grid"); grid["A1"] = "old"; grid["B1"] = "=SUM(Data!B1:B3)"
wb.save(sys.argv[1])
# A pivot table on the data sheet, with its cache, added by hand.
src = zipfile.ZipFile(sys.argv[1]); parts = {n: src.read(n) for n in src.namelist()}; src.close()
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
parts["xl/pivotCache/pivotCacheDefinition1.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><pivotCacheDefinition %s r:id="rId1" refreshOnLoad="1" recordCount="0"><cacheSource type="worksheet"><worksheetSource ref="A1:B3" sheet="Data"/></cacheSource><cacheFields count="2"><cacheField name="k" numFmtId="0"><sharedItems/></cacheField><cacheField name="v" numFmtId="0"><sharedItems/></cacheField></cacheFields></pivotCacheDefinition>' % ns).encode()
parts["xl/pivotCache/pivotCacheRecords1.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><pivotCacheRecords %s count="0"/>' % ns).encode()
parts["xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"] = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/pivotCacheRecords" Target="pivotCacheRecords1.xml"/></Relationships>' % R).encode()
parts["xl/pivotTables/pivotTable1.xml"] = ('<?xml version="1.0" encoding="UTF-8"?><pivotTableDefinition %s name="P1" cacheId="7" dataCaption="Values"><location ref="G1:H4" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/><pivotFields count="2"><pivotField showAll="0"/><pivotField dataField="1" showAll="0"/></pivotFields></pivotTableDefinition>' % ns).encode()
parts["xl/pivotTables/_rels/pivotTable1.xml.rels"] = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/pivotCacheDefinition" Target="../pivotCache/pivotCacheDefinition1.xml"/></Relationships>' % R).encode()
rels = parts["xl/worksheets/_rels/sheet1.xml.rels"].decode()
parts["xl/worksheets/_rels/sheet1.xml.rels"] = rels.replace("</Relationships>", '<Relationship Id="rIdPv" Type="%s/pivotTable" Target="../pivotTables/pivotTable1.xml"/></Relationships>' % R).encode()
wrels = parts["xl/_rels/workbook.xml.rels"].decode()
parts["xl/_rels/workbook.xml.rels"] = wrels.replace("</Relationships>", '<Relationship Id="rIdPc" Type="%s/pivotCacheDefinition" Target="pivotCache/pivotCacheDefinition1.xml"/></Relationships>' % R).encode()
wbx = parts["xl/workbook.xml"].decode()
parts["xl/workbook.xml"] = wbx.replace("</workbook>", '<pivotCaches><pivotCache xmlns:r="%s" cacheId="7" r:id="rIdPc"/></pivotCaches></workbook>' % R).encode()
ct = parts["[Content_Types].xml"].decode()
ov = lambda n, t: '<Override PartName="/%s" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.%s+xml"/>' % (n, t)
ct = ct.replace("</Types>", ov("xl/pivotCache/pivotCacheDefinition1.xml", "pivotCacheDefinition") + ov("xl/pivotCache/pivotCacheRecords1.xml", "pivotCacheRecords") + ov("xl/pivotTables/pivotTable1.xml", "pivotTable") + "</Types>")
parts["[Content_Types].xml"] = ct.encode()
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for n, b in parts.items(): out.writestr(n, b)
out.close()
)PY";

// Shared base of the tests below. It adds a way to look at a workbook file part by part, so that a
// test can take one picture before an export and one after it and compare them by part name.
class ForeignPartsTest : public ExchangeFixture {
 protected:
  // Maps each part name the archive lists to what Read returns for it. Because the comparison is
  // made on the parts and not on the zip file, a different order of entries or another compression
  // does not count as a change.
  std::map<std::string, std::string> Parts(const std::string& File) {
    auto bytes = ReadBytes(File);
    // The archive gets a pointer into bytes. That buffer is declared first and so is destroyed
    // after zip, which keeps the pointer valid for the reads in the loop below.
    TXlsArchive zip(bytes.data(), bytes.size(), XlsReadLimits());
    std::map<std::string, std::string> out;
    for (const auto& n : zip.Names()) out[n] = zip.Read(n);
    return out;
  }
};

// Makes the workbook, records its parts, exports into the sheet Grid and records the parts again.
// The parts of the Data and Plot sheets are compared byte for byte first; then openpyxl opens the
// result to show that it still hangs together as a workbook.
TEST_F(ForeignPartsTest, ExportsKeepChartsPivotTablesAndConditionalFormats) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  std::string file = NewFile();
  // The script prints nothing, so its output says nothing about success. The two checks on the
  // parts in before do that instead.
  RunPython(kMakeBook, file);
  // This has to be taken before the export, which writes to the same path.
  const auto before = Parts(file);
  // The pivot table is added in the second half of the script, after openpyxl has saved once.
  // Finding it here shows that the final rewriting of the archive took place as well.
  ASSERT_TRUE(before.count("xl/pivotTables/pivotTable1.xml")) << "the workbook was not made";
  Resize(2, 2);
  Text(0, 0, u"from the grid");
  Text(1, 1, u"42");
  ASSERT_TRUE(before.count("xl/chartsheets/sheet1.xml")) << "the workbook was not made";
  // Into the sheet beside the data (the chart sheet between them is no
  // worksheet of the book's).
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const auto after = Parts(file);
  // The list follows the links from each sheet: Data to its drawing and chart1, Data to the pivot
  // table, its cache and the cache records, and Plot to chart2. The .rels parts are included
  // because they hold the ids and targets that join these parts; a renumbered id would break a
  // link even if both ends were unchanged.
  for (const char* kept : {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/charts/chart1.xml",
                           "xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels",
                           "xl/pivotTables/pivotTable1.xml", "xl/pivotTables/_rels/pivotTable1.xml.rels",
                           "xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheRecords1.xml",
                           "xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels", "xl/chartsheets/sheet1.xml",
                           "xl/chartsheets/_rels/sheet1.xml.rels", "xl/charts/chart2.xml"}) {
    // The presence check must end the test on failure, since at() throws on a name the map does
    // not hold. A part that merely differs is reported and the loop goes on to the next one.
    ASSERT_TRUE(after.count(kept)) << kept;
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  }
  // Without the rereading tools the test ends here, with the byte comparisons already made.
  if (!RereadWithTools()) return;
  std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
d, g = wb["Data"], wb["Grid"]
print("pivots", len(d._pivots), "charts", len(d._charts), "cf", len(list(d.conditional_formatting)))
print("grid", g["A1"].value, g["B2"].value, "data", d["B3"].value)
print("sheets", wb.sheetnames, "plot", len(wb["Plot"]._charts))
)",
                              file);
  // Equal bytes do not prove that the parts are still reachable. These counts come from openpyxl
  // following the workbook's relationships and content types, which the export may rewrite.
  EXPECT_NE(out.find("pivots 1 charts 1 cf 1"), std::string::npos) << out;
  // A1 held "old" before, so the new text shows that the grid was written into this sheet. Data's
  // B3 still holds the 3 of its third row ("c", 3).
  EXPECT_NE(out.find("grid from the grid 42 data 3"), std::string::npos) << out;
  // Index 1 reached Grid although Plot stands second in the list, and the order of the three is
  // unchanged.
  EXPECT_NE(out.find("sheets ['Data', 'Plot', 'Grid'] plot 1"), std::string::npos) << out;
}

// An export into the sheet that holds the chart, the conditional format
// and the pivot table: in a book of several sheets that sheet is replaced
// by an empty one of its name and place, and they go with it. The chart
// sheet, the other sheet and the pivot cache stay byte for byte.
TEST_F(ForeignPartsTest, AnExportReplacesTheSheetThatHoldsChartsAndPivotTables) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  std::string file = NewFile();
  RunPython(kMakeBook, file);
  const auto before = Parts(file);
  ASSERT_TRUE(before.count("xl/chartsheets/sheet1.xml")) << "the workbook was not made";
  // Three rows in two columns cover the block A1:B3 that Data held before, so column B goes from
  // 1, 2, 3 to 10, 20, 30 and old and new values cannot be confused.
  Resize(3, 2);
  Text(0, 0, u"from the grid");
  for (int r = 0; r < 3; ++r) Text(r, 1, IntToStr(10 * (r + 1)));
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 0, u""));
  const auto after = Parts(file);
  // The pivot cache is joined to the workbook through its own relationship and the pivotCaches
  // element, not just through the pivot table, so it outlives the sheet that used it.
  for (const char* kept : {"xl/chartsheets/sheet1.xml", "xl/chartsheets/_rels/sheet1.xml.rels", "xl/charts/chart2.xml",
                           "xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheRecords1.xml"}) {
    ASSERT_TRUE(after.count(kept)) << kept;
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  }
  // The parts must be absent from the archive itself; dropping the links to them but leaving them
  // behind as orphans would fail here.
  for (const char* gone : {"xl/pivotTables/pivotTable1.xml", "xl/charts/chart1.xml"}) EXPECT_FALSE(after.count(gone)) << gone;
  if (!RereadWithTools()) return;
  std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
d, g = wb["Data"], wb["Grid"]
print("sheets", wb.sheetnames, "plot", len(wb["Plot"]._charts))
print("data", d["A1"].value, d["B3"].value, "pivots", len(d._pivots), "charts", len(d._charts),
      "cf", len(list(d.conditional_formatting)), "grid", g["A1"].value, g["B1"].value)
)",
                              file);
  EXPECT_NE(out.find("sheets ['Data', 'Plot', 'Grid'] plot 1"), std::string::npos) << out;
  // B3 is 10 * (2 + 1) = 30. The formula in Grid refers to the replaced sheet by name, and it
  // reads back unchanged because the new sheet is again called Data.
  EXPECT_NE(out.find("data from the grid 30 pivots 0 charts 0 cf 0 grid old =SUM(Data!B1:B3)"), std::string::npos)
      << out;
  if (!HaveLibreOffice()) return ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  std::string csv = LibreOfficeCsv(file);
  // Compares the first line alone. If the text had no line break, find would give npos and substr
  // would take the whole string, so the comparison still works.
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "from the grid,10") << csv;
}

// A book of one sheet keeps that sheet: only its cells go, and with them
// its conditional format. Its tab colour, panes, zoom, grid lines, page
// orientation, margins, header and footer and its chart stay; LibreOffice
// and openpyxl read them back beside the grid's cells.
TEST_F(ForeignPartsTest, AOneSheetTemplateKeepsItsPageAndView) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  std::string file = NewFile();
  std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Report"
for r in range(1, 6):
    for c in range(1, 4): ws.cell(r, c, "old %d %d" % (r, c))
ws.page_setup.orientation = "landscape"; ws.page_setup.paperSize = ws.PAPERSIZE_A4
ws.page_margins.left = 1.5; ws.page_margins.top = 0.25
ws.oddHeader.center.text = "Head"; ws.oddFooter.right.text = "Foot"
ws.freeze_panes = "B2"; ws.sheet_view.zoomScale = 150; ws.sheet_view.showGridLines = False
ws.sheet_properties.tabColor = "FF0000"
ws.conditional_formatting.add("A1:C5", CellIsRule(operator="equal", formula=['"x"'], fill=PatternFill("solid", fgColor="FFFF00")))
chart = BarChart(); chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=3)); ws.add_chart(chart, "E2")
wb.save(sys.argv[1]); print("ok")
)",
                              file);
  // The script prints "ok" after saving, so this shows that it ran to its end.
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  // The grid is smaller than the 5 by 3 block of old cells, so rows 3 to 5 and column C would show
  // any cell the export failed to clear.
  Resize(2, 2);
  Text(0, 0, u"grid");
  Text(1, 1, u"42");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 0, u""));
  if (!RereadWithTools()) return;
  out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1]); ws = wb["Report"]
print("sheets", wb.sheetnames, "cells", ws["A1"].value, ws["B2"].value, ws["C5"].value)
print("page", ws.page_setup.orientation, ws.page_setup.paperSize, ws.page_margins.left, ws.page_margins.top)
print("hf", ws.oddHeader.center.text, ws.oddFooter.right.text)
print("view", ws.freeze_panes, ws.sheet_view.zoomScale, ws.sheet_view.showGridLines, ws.sheet_properties.tabColor.rgb)
print("cf", len(list(ws.conditional_formatting)), "charts", len(ws._charts))
)",
                  file);
  // C5 held "old 5 3" and lies outside the grid's A1:B2; None shows that it was cleared and not
  // just left unwritten.
  EXPECT_NE(out.find("sheets ['Report'] cells grid 42 None"), std::string::npos) << out;
  // 9 is the paper size code for A4, which the script set by name.
  EXPECT_NE(out.find("page landscape 9 1.5 0.25"), std::string::npos) << out;
  EXPECT_NE(out.find("hf Head Foot"), std::string::npos) << out;
  // The script gave the tab colour as six digits; openpyxl puts 00 in front for the alpha part,
  // hence eight here.
  EXPECT_NE(out.find("view B2 150 False 00FF0000"), std::string::npos) << out;
  // The chart survives here, whereas the test before this one loses Data's chart with its sheet:
  // with one sheet in the book, the sheet is emptied and not replaced.
  EXPECT_NE(out.find("cf 0 charts 1"), std::string::npos) << out;
  if (!HaveLibreOffice()) return ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  std::string csv = LibreOfficeCsv(file);
  // The whole text is compared, so a leftover old cell would show up as an extra line or column.
  // The two lines are A1 with an empty B1, then an empty A2 with 42 in B2.
  EXPECT_EQ(csv, "grid,\n,42\n") << csv;
}

}  // namespace
}  // namespace velt::testing
