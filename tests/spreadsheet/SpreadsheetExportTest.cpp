// Exporting a grid into workbooks: the members sent and their order, what
// real readers find in the file, rows and columns left out, sheets chosen
// and failures at any step.

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/spreadsheet/XlsxArchive.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

using ExportTest = ExchangeFixture;

TEST_F(ExportTest, SendsTheMembersInTheirOrder) {
  Resize(2, 2);
  Text(0, 0, u"a");
  Text(1, 1, u"12");
  auto log = RecordServer();
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  EXPECT_TRUE(InOrder(log->Calls,
                      {"WorkBooks", "Add", "Sheets", "Count", "Sheets(1)", "Cells", "Delete", "Columns(1)",
                       "ColumnWidth=1", "Width", "ColumnWidth=2", "Width", "Columns(1)", "Columns(2)", "Rows(1)",
                       "RowHeight=14", "Rows(2)",
                       // the cell A1: its whole style made once as a named style of the
                       // workbook, then given to the cell in one call before its value
                       "Cells(1,1)", "Styles", "Add('Velt export 1')", "HorizontalAlignment=-4131",
                       "VerticalAlignment=-4108", "WrapText=false", "Font", "Name='Tahoma'", "Bold=false",
                       "Italic=false", "Strikethrough=false", "ShrinkToFit=false", "Underline=1",
                       "NumberFormatLocal='@'", "Borders(7)", "Borders(8)", "Borders(10)", "Borders(9)",
                       "Style='Velt export 1'", "Value='a'",
                       // B1 holds no cell: member by member, as a merged area is
                       "Cells(1,2)", "Range('B1:B1')", "Merge", "HorizontalAlignment=-4131", "Font",
                       "NumberFormatLocal='@'", "Value=''", "Range('B1:B1')", "Borders(7)", "Borders(9)",
                       // a number gets its format (in its style) before its value
                       "Cells(2,2)", "Add('Velt export 2')", "NumberFormatLocal='0_ '", "Style='Velt export 2'",
                       "Value='12'", "SaveAs('" + file + "')", "Saved=true", "Close", "WorkBooks", "Close", "Quit"}));
  // The integer 64 is never sent as a number format.
  EXPECT_FALSE(log->Contains("NumberFormatLocal=64"));
}

// Cells of equal style share one named style: a grid of 40 cells in two
// looks makes two styles, and each cell costs three calls (the cell, its
// style, its value) where it cost some thirty before.
TEST_F(ExportTest, CellsOfEqualStyleShareOneNamedStyle) {
  Resize(8, 5);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 5; ++c) {
      Text(r, c, U("t" + std::to_string(r * 5 + c)));
      if (c == 2) Grid->Cells(r, c)->SetBackColor(0x00FFFF);
    }
  auto log = RecordServer();
  ASSERT_TRUE(Grid->ExportToExcel(U(NewFile()), nullptr));
  int adds = 0, styles = 0, afterSizes = 0;
  bool cells = false;
  for (const auto& call : log->Calls) {
    adds += call.rfind("Add('", 0) == 0;
    styles += call.rfind("Style='", 0) == 0;
    cells = cells || call == "Cells(1,1)";
    afterSizes += cells;
  }
  EXPECT_EQ(adds, 2);
  EXPECT_EQ(styles, 40);
  // The calls from the first cell on: 40 cells at three, two styles of at
  // most 30 members, and the save.
  EXPECT_LE(afterSizes, 40 * 3 + 2 * 30 + 10);
}

// A 4 x 3 grid with most of what a cell can carry.
void FillSample(TCustomVeltGrid* G) {
  G->SetRows(4);
  G->SetCols(3);
  G->Cells(0, 0)->SetText(u"12345678901234567890");
  TCellInfo* n = G->Cells(0, 1);
  n->SetValueType(vtFloat);
  n->SetThousandSeparators(true);
  n->SetDigits(2);
  n->SetText(u"1234.5");
  G->Cells(0, 2)->SetText(u"=B1*2");
  G->MergeCells(1, 0, 2, 1);
  G->Cells(1, 0)->SetText(u"merged");
  TCellInfo* s = G->Cells(3, 2);
  s->SetText(u"styled");
  TFontStyles st;
  st.Include(fsBold);
  st.Include(fsUnderline);
  s->GetFont()->SetStyle(st);
  s->GetFont()->SetColor(0xFF0000);
  s->SetBackColor(0x00FFFF);
  s->SetHorAlignment(plat::taRightJustify);
  s->SetHint(u"a hint");
  s->SetBottomFrame(true);
  s->SetBottomFrameWidth(2);
  s->SetBottomFrameColor(0x0000FF);
  s->SetBottomFrameStyle(psDash);
  G->Cells(3, 0)->SetPasswordChar('*');
  G->Cells(3, 0)->SetText(u"secret");
  G->SetColWidth(1, 110);
  G->SetRowHeight(3, 40);
}

TEST_F(ExportTest, OpenpyxlAndLibreOfficeFindTheCells) {
  Show();
  FillSample(Grid);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto book = Load(file);
  EXPECT_EQ(Str(At(*book, 0, 0, 0)), "12345678901234567890");
  EXPECT_EQ(Str(At(*book, 0, 0, 2)), "=B1*2");
  EXPECT_EQ(Str(At(*book, 0, 3, 0)), "******");
  if (!RereadWithTools()) return;
  if (HaveOpenpyxl()) {
    std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print("A1", repr(ws["A1"].value), ws["A1"].number_format)
print("B1", ws["B1"].value, ws["B1"].number_format)
print("C1", ws["C1"].value)
print("merge", [str(m) for m in ws.merged_cells.ranges])
c = ws["C4"]
print("C4", c.value, c.font.b, c.font.u, c.font.color.rgb, c.fill.fgColor.rgb, c.alignment.horizontal)
print("border", c.border.bottom.style, c.border.bottom.color.rgb)
print("comment", c.comment.text if c.comment else None)
print("width", round(ws.column_dimensions["B"].width, 2), "height", ws.row_dimensions[4].height)
)",
                                file);
    EXPECT_NE(out.find("A1 '12345678901234567890' @"), std::string::npos) << out;
    EXPECT_NE(out.find("B1 1234.5 #,##0.00_ "), std::string::npos) << out;
    EXPECT_NE(out.find("C1 =B1*2"), std::string::npos) << out;
    EXPECT_NE(out.find("merge ['A2:B3']"), std::string::npos) << out;
    EXPECT_NE(out.find("C4 styled True single FF0000FF FFFFFF00 right"), std::string::npos) << out;
    EXPECT_NE(out.find("border mediumDashed FFFF0000"), std::string::npos) << out;
    EXPECT_NE(out.find("comment a hint"), std::string::npos) << out;
    // 110 pixels: (110 - 5) / 7 characters, stored with the padding; 40
    // pixels at 96 per inch are 30 points.
    EXPECT_NE(out.find("width 15.71 height 30"), std::string::npos) << out;
  } else {
    ToolMissing("python3-openpyxl");
  }
  if (HaveLibreOffice()) {
    std::string csv = LibreOfficeCsv(file);
    EXPECT_NE(csv.find("12345678901234567890,1234.5"), std::string::npos) << csv;
    EXPECT_NE(csv.find("merged"), std::string::npos) << csv;
    EXPECT_NE(csv.find("******"), std::string::npos) << csv;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
}

TEST_F(ExportTest, PicturesLandInTheirCell) {
  Show();
  Resize(3, 3);
  TBitmap bmp;
  bmp.SetSize(8, 6);
  bmp.GetCanvas()->GetBrush()->SetColor(0x0000FF);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 8, 6));
  Grid->Cells(1, 2)->GetGraphic()->SetGraphic(&bmp);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto book = Load(file);
  ASSERT_EQ(book->Sheets[0]->Pictures.size(), 1u);
  EXPECT_EQ(book->Sheets[0]->Pictures[0].Row, 1);
  EXPECT_EQ(book->Sheets[0]->Pictures[0].Col, 2);
  if (RereadWithTools() && HaveOpenpyxlPictures()) {
    // openpyxl finds the picture in C2, as large as the grid drew it.
    std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for img in ws._images:
    print("picture", img.anchor._from.row, img.anchor._from.col, img.width, img.height)
)",
                                file);
    EXPECT_NE(out.find("picture 1 2 8 6"), std::string::npos) << out;
  } else if (RereadWithTools()) {
    ToolMissing("python3-pil");
  }
  // Without pictures nothing is inserted.
  std::string file2 = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file2), u"", nullptr, false, nullptr, false, 0, u""));
  EXPECT_TRUE(Load(file2)->Sheets[0]->Pictures.empty());
}

TEST_F(ExportTest, TitleAndHeadingsMoveTheRowsAndTheFormulas) {
  Show();
  Resize(3, 2);
  Grid->SetGridType(gtGrid);
  Grid->Columns(0)->GetTitle()->SetCaption(u"Name");
  Text(0, 0, u"5");
  Text(1, 0, u"=A1+1");
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"Report", nullptr, false, nullptr, true, 0, u"Out"));
  auto book = Load(file);
  EXPECT_EQ(book->Sheets[0]->Name, u"Out");
  EXPECT_EQ(Str(At(*book, 0, 0, 0)), "Report");
  EXPECT_EQ(Str(At(*book, 0, 1, 0)), "Name");
  EXPECT_EQ(Str(At(*book, 0, 2, 0)), "5");
  EXPECT_EQ(Str(At(*book, 0, 3, 0)), "=A3+1");
  ASSERT_FALSE(book->Sheets[0]->Merges.empty());
  EXPECT_EQ(book->Sheets[0]->Merges[0], (TXlsArea{0, 0, 0, 1}));
}

TEST_F(ExportTest, SkippedColumnsMoveMergesAndReferences) {
  Show();
  Resize(3, 4);
  Grid->SetExportHiddenCol(false);
  Grid->SetExportHiddenRow(false);
  Text(0, 0, u"1");
  Text(0, 1, u"hidden");
  Text(0, 2, u"3");
  Text(1, 0, u"=A1+C1");   // C1 lands in column B
  Text(1, 1, u"=B1");      // names the skipped cell: exported as its value
  Text(1, 2, u"=SUM(A1:C1)");  // across the skipped column: its value
  Grid->MergeCells(2, 0, 2, 3);
  Text(2, 0, u"wide");
  Grid->SetColVisible(1, false);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto book = Load(file);
  EXPECT_EQ(Str(At(*book, 0, 0, 1)), "3");
  EXPECT_EQ(Str(At(*book, 0, 1, 0)), "=A1+B1");
  EXPECT_NE(Str(At(*book, 0, 1, 1)).substr(0, 1), "=");
  ASSERT_EQ(book->Sheets[0]->Merges.size(), 1u);
  EXPECT_EQ(book->Sheets[0]->Merges[0], (TXlsArea{2, 0, 2, 2}));  // three exported columns
}

TEST_F(ExportTest, SheetIndexChoosesAndAppendsSheets) {
  Resize(1, 1);
  Text(0, 0, u"x");
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, true, 4, u""));
  auto book = Load(file);
  ASSERT_EQ(book->Sheets.size(), 5u);
  EXPECT_EQ(Str(At(*book, 4, 0, 0)), "x");
  // An existing file: sheet 2 is replaced in place, keeping its name.
  Text(0, 0, u"y");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, true, 1, u""));
  book = Load(file);
  ASSERT_EQ(book->Sheets.size(), 5u);
  EXPECT_EQ(book->Sheets[1]->Name, u"Sheet2");
  EXPECT_EQ(Str(At(*book, 1, 0, 0)), "y");
  EXPECT_EQ(Str(At(*book, 4, 0, 0)), "x");
  // Below 1: the first sheet.
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, true, -5, u""));
  EXPECT_EQ(Str(At(*Load(file), 0, 0, 0)), "y");
}

// A workbook from openpyxl holding what the model does not carry: the
// export into its second sheet leaves every other part as it was.
TEST_F(ExportTest, AnExistingWorkbookKeepsWhatTheExportDoesNotTouch) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  Resize(2, 2);
  Text(0, 0, u"grid");
  Text(1, 1, u"42");
  std::string file = NewFile(), before = NewFile();
  std::string made = RunPython(R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook()
keep = wb.active; keep.title = "Keep"
keep["A1"] = "head"; keep["B1"] = 4; keep["C1"] = "=B1*Rate"; keep["B2"] = 5
dn = DefinedName("Rate", attr_text="Keep!$B$1")
try: wb.defined_names["Rate"] = dn
except (TypeError, AttributeError): wb.defined_names.append(dn)
keep.freeze_panes = "B2"
keep["A2"] = "link"; keep["A2"].hyperlink = "https://example.com/"
dv = DataValidation(type="list", formula1='"a,b"'); keep.add_data_validation(dv); dv.add("D1:D5")
keep.auto_filter.ref = "A1:C10"
keep.sheet_properties.tabColor = "FF0000"
keep.print_title_rows = "1:1"
try:
    from openpyxl.worksheet.formula import ArrayFormula
    keep["E1"] = ArrayFormula("E1:E2", "=B1:B2*2")
except ImportError:  # openpyxl before 3.1
    keep["E1"] = "=B1:B2*2"; keep.formula_attributes["E1"] = {"t": "array", "ref": "E1:E2"}
data = wb.create_sheet("Data"); data["A1"] = "old"; data["Z9"] = "old too"
data.print_title_rows = "2:2"
hidden = wb.create_sheet("Hidden"); hidden["A1"] = "secret"; hidden.sheet_state = "hidden"
hidden.print_title_cols = "A:B"
wb.save(sys.argv[1]); wb.save(sys.argv[2]); print("ok")
)",
                               file + " " + before);
  ASSERT_NE(made.find("ok"), std::string::npos) << made;
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  if (!RereadWithTools()) return;
  std::string out = RunPython(R"(
import sys, zipfile, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
keep, data, hidden = wb["Keep"], wb["Data"], wb["Hidden"]
print("sheets", wb.sheetnames, "active", wb.active.title)
print("hidden", hidden.sheet_state, hidden["A1"].value, hidden.print_title_cols)
try: rate = wb.defined_names["Rate"].attr_text
except Exception: rate = [d.attr_text for d in wb.defined_names.definedName if d.name == "Rate"][0]
print("name", rate)
print("formula", keep["C1"].value)
print("freeze", keep.freeze_panes)
print("link", keep["A2"].hyperlink.target)
print("validation", [(str(v.sqref), v.formula1) for v in keep.data_validations.dataValidation])
print("filter", keep.auto_filter.ref)
print("tab", keep.sheet_properties.tabColor.rgb)
print("titles", keep.print_title_rows, data.print_title_rows)
e1 = keep["E1"].value
if hasattr(e1, "ref"): print("array", e1.ref, e1.text)
else: print("array", keep.formula_attributes.get("E1", {}).get("ref"), e1)
print("data", data["A1"].value, data["B2"].value, data["Z9"].value)
# Parts other than the workbook's shared ones and the exported sheet keep
# their bytes.
a, b = zipfile.ZipFile(sys.argv[2]), zipfile.ZipFile(sys.argv[1])
shared = {"[Content_Types].xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml",
          "xl/worksheets/sheet2.xml", "xl/worksheets/_rels/sheet2.xml.rels"}
names = set(b.namelist())
print("changed", sorted(n for n in a.namelist() if n not in shared and (n not in names or a.read(n) != b.read(n))))
)",
                              file + " " + before);
  const std::pair<const char*, const char*> expected[] = {
      {"sheets", "sheets ['Keep', 'Data', 'Hidden'] active Keep"},
      {"hidden sheet", "hidden hidden secret A:B"},
      {"defined name", "name Keep!$B$1"},
      {"formula with the name", "formula =B1*Rate"},
      {"frozen panes", "freeze B2"},
      {"hyperlink", "link https://example.com/"},
      {"data validation", "validation [('D1:D5', '\"a,b\"')]"},
      {"autofilter", "filter A1:C10"},
      {"tab colour", "tab 00FF0000"},
      // The exported sheet is a new sheet: its own print titles go with it.
      {"print titles", "titles 1:1 None"},
      {"array formula", "array E1:E2 =B1:B2*2"},
      {"exported cells", "data grid 42 None"},
      {"untouched parts", "changed []"},
  };
  for (const auto& [what, line] : expected) EXPECT_NE(out.find(line), std::string::npos) << what << "\n" << out;
  // A recalculating reader finds the name: the formula computes 4 * 4.
  if (HaveLibreOffice()) {
    std::string csv = LibreOfficeCsv(file, true);
    EXPECT_NE(csv.find("head,4,16"), std::string::npos) << csv;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
}

// Footers of a grouped grid: a reader that recalculates finds the totals
// the grid shows, nested footers counted once.
TEST_F(ExportTest, GroupedTotalsRecalculateToTheGridsTotals) {
  if (RereadWithTools()) VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  Show();
  const char16_t* rows[][3] = {{u"B", u"x", u"5"}, {u"A", u"y", u"1"}, {u"A", u"x", u"2"}, {u"B", u"x", u"4"},
                               {u"A", u"x", u"3"}};
  Resize(5, 3);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 3; ++c) Text(r, c, rows[r][c]);
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->Group(u"0;1", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  std::vector<std::string> lines;
  const std::string csv = RereadWithTools() ? LibreOfficeCsv(file, true) : std::string();
  for (std::size_t at = 0; at < csv.size();) {
    std::size_t nl = csv.find('\n', at);
    if (nl == std::string::npos) nl = csv.size();
    lines.push_back(csv.substr(at, nl - at));
    at = nl + 1;
  }
  int footers = 0;
  for (int r = 0; r < Grid->GetRows(); ++r) {
    TCellInfo* cell = Grid->PeekCell(r, 2);
    if (Grid->RowType(r) < 2 || !cell || cell->GetText().empty() || cell->GetText()[0] != u'=') continue;
    ++footers;
    if (!RereadWithTools()) continue;
    ASSERT_LT(static_cast<std::size_t>(r), lines.size()) << csv;
    std::string line = lines[static_cast<std::size_t>(r)];
    std::string shown = line.substr(line.rfind(',') + 1);
    EXPECT_DOUBLE_EQ(std::atof(shown.c_str()), cell->GetFormulaValue().AsDouble())
        << "row " << r << " " << UnicodeToUtf8(cell->GetText()) << "\n" << csv;
  }
  EXPECT_EQ(footers, 6);  // three team and two department footers, the grand total
}

// A currency symbol outside the system's code page lands as itself.
TEST_F(ExportTest, CurrencySymbolsOutsideTheCodePage) {
  if (RereadWithTools()) VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  Show();
  Resize(1, 1);
  TCellInfo* c = Grid->Cells(0, 0);
  c->SetValueType(vtCurrency);
  c->SetDigits(2);
  c->SetText(u"1234.5");
  for (const char16_t* symbol : {u"\u00A5", u"\u00A3", u"\u20AC", u"\u20A9"}) {
    Grid->SetCurrencySymbol(symbol);
    std::string file = NewFile();
    ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
    if (!RereadWithTools()) continue;
    std::string out = RunPython(R"(
import sys, openpyxl
c = openpyxl.load_workbook(sys.argv[1]).active["A1"]
print("format", c.number_format, "value", c.value)
)",
                                file);
    std::string s = UnicodeToUtf8(symbol);
    EXPECT_NE(out.find("format [$" + s + "]#,##0.00;[$" + s + "]-#,##0.00 value 1234.5"), std::string::npos) << out;
  }
}

TEST_F(ExportTest, AFailureAtAnyStepAnswersFalseAndKeepsTheFile) {
  Show();
  FillSample(Grid);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  auto before = ReadBytes(file);
  Text(0, 0, u"changed");
  auto probe = RecordServer();
  ASSERT_TRUE(Grid->ExportToExcel(U(NewFile()), nullptr));
  int total = static_cast<int>(probe->Calls.size());
  ASSERT_GT(total, 50);
  for (int step = 1; step <= total; step += std::max(1, total / 60)) {
    RecordServer(step);
    EXPECT_FALSE(Grid->ExportToExcel(U(file), nullptr)) << "step " << step;
    EXPECT_EQ(ReadBytes(file), before) << "step " << step;
  }
  RegisterOleFactory(u"Excel.Application", nullptr);
  EXPECT_FALSE(Grid->ExportToExcel(U(file), nullptr));
}

TEST_F(ExportTest, AFileWithPartsTheModelCannotSaveIsLeftAlone) {
  Resize(1, 1);
  const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
  const std::pair<const char*, const char*> extras[] = {
      {"xl/charts/chart1.xml", "<chartSpace/>"},
      {"xl/pivotTables/pivotTable1.xml", "<pivotTableDefinition/>"},
      {"xl/vbaProject.bin", "not really a project"},
      {nullptr, nullptr},  // a conditional format in the sheet
  };
  for (const auto& [part, body] : extras) {
    auto parts = part ? WorkbookParts(cell)
                      : WorkbookParts(cell, "", R"(<conditionalFormatting sqref="A1"><cfRule type="cellIs"/></conditionalFormatting>)");
    if (part) parts[part] = body;
    std::string file = NewFile();
    WriteBytes(file, ZipParts(parts));
    auto before = ReadBytes(file);
    // A chart or pivot table part outside the sheet exported into is kept
    // (the export goes ahead); a conditional format in that sheet goes
    // with its cells, which the export deletes; macros are not kept, and
    // the file stays.
    const bool keeps = !part || std::string(part).find("vbaProject") == std::string::npos;
    EXPECT_EQ(Grid->ExportToExcel(U(file), nullptr), keeps) << (part ? part : "conditional format");
    if (keeps) {
      auto saved = ReadBytes(file);
      TXlsArchive zip(saved.data(), saved.size(), XlsReadLimits());
      if (part) {
        EXPECT_EQ(zip.Read(part), body);
      } else {
        EXPECT_EQ(zip.Read("xl/worksheets/sheet1.xml").find("conditionalFormatting"), std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(ReadBytes(file), before) << (part ? part : "conditional format");
  }
}

TEST_F(ExportTest, HandlersThatNestOrCutTheGridAreSurvived) {
  Show();
  Resize(6, 3);
  for (int r = 0; r < 6; ++r) Text(r, 0, IntToStr(r));
  std::string file = NewFile();
  int nested = -1;
  Grid->OnImportExportProgress = [&](TObject*, int, int) {
    if (nested < 0) nested = Grid->ExportToExcel(U(NewFile()), nullptr) ? 1 : 0;
  };
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  EXPECT_EQ(nested, 0);  // a nested export answers false
  Grid->OnImportExportProgress = nullptr;
  // A handler that deletes rows mid-export: the export writes the grid as it
  // began, and the deletes (asked for once per column of row 2, the grid
  // still holding 6 rows each time) run after it, in turn. Each names the
  // same three rows: the first removes them, the others find them gone.
  Grid->OnGetText = [&](TObject*, int Row, int, UnicodeString&) {
    if (Row == 2 && Grid->GetRows() > 3) Grid->DeleteRows(2, 3);
  };
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  ASSERT_EQ(Grid->GetRows(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(TextAt(Grid, r, 0), IntToStr(r < 2 ? r : 5)) << r;
  auto book = Load(file);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Str(At(*book, 0, r, 0)), std::to_string(r));
}

}  // namespace
}  // namespace velt::testing
