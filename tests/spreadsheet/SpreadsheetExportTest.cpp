// Exporting a grid into workbooks: the members sent and their order, what
// real readers find in the file, rows and columns left out, sheets chosen
// and failures at any step.

#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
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
                       // the cell A1
                       "Range('A1:A1')", "Merge", "HorizontalAlignment=-4131", "VerticalAlignment=-4108",
                       "WrapText=false", "Font", "Name='Tahoma'", "Bold=false", "Italic=false",
                       "Strikethrough=false", "ShrinkToFit=false", "Underline=1", "Cells(1,1)",
                       "NumberFormatLocal='@'", "Value='a'", "Range('A1:A1')", "Borders(7)", "Borders(8)",
                       "Borders(10)", "Borders(9)",
                       // a number gets its format before its value
                       "NumberFormatLocal='0_ '", "Value='12'", "SaveAs('" + file + "')", "Saved=true", "Close",
                       "WorkBooks", "Close", "Quit"}));
  // The integer 64 is never sent as a number format.
  EXPECT_FALSE(log->Contains("NumberFormatLocal=64"));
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
    std::cout << "python3-openpyxl is missing: the file is checked by our reader only\n";
  }
  if (HaveLibreOffice()) {
    std::string csv = LibreOfficeCsv(file);
    EXPECT_NE(csv.find("12345678901234567890,1234.5"), std::string::npos) << csv;
    EXPECT_NE(csv.find("merged"), std::string::npos) << csv;
    EXPECT_NE(csv.find("******"), std::string::npos) << csv;
  } else {
    std::cout << "LibreOffice is missing: skipping its reading of the file\n";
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
  if (HaveOpenpyxlPictures()) {
    // openpyxl finds the picture in C2, as large as the grid drew it.
    std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for img in ws._images:
    print("picture", img.anchor._from.row, img.anchor._from.col, img.width, img.height)
)",
                                file);
    EXPECT_NE(out.find("picture 1 2 8 6"), std::string::npos) << out;
  } else {
    std::cout << "python3-pil is missing: openpyxl cannot read the picture\n";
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
    EXPECT_FALSE(Grid->ExportToExcel(U(file), nullptr)) << (part ? part : "conditional format");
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
  // still holding 6 rows each time) run after it, in turn.
  Grid->OnGetText = [&](TObject*, int Row, int, UnicodeString&) {
    if (Row == 2 && Grid->GetRows() > 3) Grid->DeleteRows(2, 3);
  };
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  EXPECT_EQ(Grid->GetRows(), 1);
  auto book = Load(file);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Str(At(*book, 0, r, 0)), std::to_string(r));
}

}  // namespace
}  // namespace velt::testing
