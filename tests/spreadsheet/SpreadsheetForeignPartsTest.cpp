// Exports into workbooks that hold charts, pivot tables and conditional
// formats: the sheet exported into is rewritten, every part of the others
// stays byte for byte; a sheet holding such parts is not rewritten.

#include <gtest/gtest.h>

#include "platform/spreadsheet/XlsxArchive.h"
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
grid = wb.create_sheet("Grid"); grid["A1"] = "old"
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

class ForeignPartsTest : public ExchangeFixture {
 protected:
  std::map<std::string, std::string> Parts(const std::string& File) {
    auto bytes = ReadBytes(File);
    TXlsArchive zip(bytes.data(), bytes.size(), XlsReadLimits());
    std::map<std::string, std::string> out;
    for (const auto& n : zip.Names()) out[n] = zip.Read(n);
    return out;
  }
};

TEST_F(ForeignPartsTest, ExportsKeepChartsPivotTablesAndConditionalFormats) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  std::string file = NewFile();
  RunPython(kMakeBook, file);
  const auto before = Parts(file);
  ASSERT_TRUE(before.count("xl/pivotTables/pivotTable1.xml")) << "the workbook was not made";
  const auto bytesBefore = ReadBytes(file);
  Resize(2, 2);
  Text(0, 0, u"from the grid");
  Text(1, 1, u"42");
  // The data sheet holds them: it is not rewritten, and the file stays.
  EXPECT_FALSE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 0, u""));
  EXPECT_EQ(ReadBytes(file), bytesBefore);
  // The sheet beside it is.
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const auto after = Parts(file);
  for (const char* kept : {"xl/worksheets/sheet1.xml", "xl/worksheets/_rels/sheet1.xml.rels", "xl/charts/chart1.xml",
                           "xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels",
                           "xl/pivotTables/pivotTable1.xml", "xl/pivotTables/_rels/pivotTable1.xml.rels",
                           "xl/pivotCache/pivotCacheDefinition1.xml", "xl/pivotCache/pivotCacheRecords1.xml",
                           "xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels"}) {
    ASSERT_TRUE(after.count(kept)) << kept;
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  }
  if (!RereadWithTools()) return;
  std::string out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
d, g = wb["Data"], wb["Grid"]
print("pivots", len(d._pivots), "charts", len(d._charts), "cf", len(list(d.conditional_formatting)))
print("grid", g["A1"].value, g["B2"].value, "data", d["B3"].value)
)",
                              file);
  EXPECT_NE(out.find("pivots 1 charts 1 cf 1"), std::string::npos) << out;
  EXPECT_NE(out.find("grid from the grid 42 data 3"), std::string::npos) << out;
}

}  // namespace
}  // namespace velt::testing
