// Importing workbooks into a grid: files from openpyxl, from our own export
// and hand-built packages; ranges, spans, styles; hostile files and failing
// servers leave the grid as it was.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"
#include "support/ReloadedGrid.h"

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
  std::string dir = LibreOfficeConvert(csv, "xlsx");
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
  RunCapture("rm -rf '" + dir + "' '" + csv + "'");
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
  EXPECT_EQ(TextAt(other, 0, 1), u"3.50");  // the displayed text, through the exported format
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

// Everything the import gives a cell, as text for a readable difference.
std::string Describe(TCellInfo* c) {
  if (!c) return "<none>";
  std::string d = UnicodeToUtf8(c->GetText()) + "|" + UnicodeToUtf8(c->GetHint()) + "|" +
                  std::to_string(c->GetRows()) + "x" + std::to_string(c->GetCols()) + "|" +
                  std::to_string(c->GetNeedDraw()) + std::to_string(c->GetCellType()) + "|" +
                  std::to_string(c->GetHorAlignment()) + std::to_string(c->GetVerAlignment()) +
                  std::to_string(c->GetWordWrap()) + std::to_string(c->GetShrinkToFit()) + "|" +
                  std::to_string(c->GetBackColor()) + "|";
  TFont* f = c->GetFont();
  d += UnicodeToUtf8(f->GetName()) + " " + std::to_string(f->GetSize()) + " " + std::to_string(f->GetColor()) + " ";
  for (TFontStyle st : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) d += f->GetStyle().Contains(st) ? "1" : "0";
  d += "|" + std::to_string(c->GetLeftLine()) + std::to_string(c->GetTopLine()) + std::to_string(c->GetRightLine()) +
       std::to_string(c->GetBottomLine());
  auto frame = [&](bool on, TColor color, int width, TPenStyle style) {
    d += on ? " " + std::to_string(color) + "/" + std::to_string(width) + "/" + std::to_string(style) : " -";
  };
  frame(c->GetLeftFrame(), c->GetLeftFrameColor(), c->GetLeftFrameWidth(), c->GetLeftFrameStyle());
  frame(c->GetTopFrame(), c->GetTopFrameColor(), c->GetTopFrameWidth(), c->GetTopFrameStyle());
  frame(c->GetRightFrame(), c->GetRightFrameColor(), c->GetRightFrameWidth(), c->GetRightFrameStyle());
  frame(c->GetBottomFrame(), c->GetBottomFrameColor(), c->GetBottomFrameWidth(), c->GetBottomFrameStyle());
  return d;
}

// A sheet with a bit of everything the import carries: texts, numbers in
// formats, dates, Booleans, formulas, empty positions, fonts, fills,
// alignments, wrap and shrink, borders of every kind (some only on the
// neighbour across the edge), merges with borders under them, comments,
// column widths and row heights.
void WriteRichWorkbook(const std::string& File) {
  TXlsWorkbook book(1);
  TXlsSheet& s = *book.Sheets[0];
  auto style = [&](auto&& Edit) {
    TXlsStyle st;
    Edit(st);
    return book.AddStyle(st);
  };
  const int styles[] = {
      0,
      style([](TXlsStyle& st) { st.Font = {u"Arial", 12, 0x00FF00, true, false, false, xlUnderlineStyleSingle}; }),
      style([](TXlsStyle& st) {
        st.Fill = 0xFF0000;
        st.HorizontalAlignment = xlRight;
        st.VerticalAlignment = xlTop;
        st.WrapText = true;
      }),
      style([](TXlsStyle& st) {
        st.Borders[0] = {xlContinuous, xlThick, 0x0000FF};
        st.Borders[2] = {xlDash, xlMedium, std::nullopt};
        st.NumberFormat = u"0.00E+00";
      }),
      style([](TXlsStyle& st) {
        st.Borders[3] = {xlDot, xlThin, 0x808080};
        st.Borders[1] = {xlDouble, xlThick, 0x123456};
        st.HorizontalAlignment = xlCenter;
        st.VerticalAlignment = xlCenter;
        st.ShrinkToFit = true;
      }),
      style([](TXlsStyle& st) {
        st.NumberFormat = u"yyyy-mm-dd";
        st.Font.Italic = true;
        st.Font.Strikethrough = true;
        st.Fill = 0xFFFFFF;
      }),
      style([](TXlsStyle& st) {
        st.NumberFormat = u"0.0%";
        st.HorizontalAlignment = xlLeft;
        st.Borders[2] = {xlSlantDashDot, xlHairline, 0x00FF00};
      }),
  };
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 7; ++c) {
      if ((r * 7 + c) % 9 == 4) continue;  // an empty position now and then
      TXlsCell& cell = s.At(r, c);
      cell.Style = styles[(r + 2 * c) % std::size(styles)];
      switch ((r * 3 + c) % 5) {
        case 0: cell.Value = Variant(UnicodeString(u"t") + IntToStr(r) + u"-" + IntToStr(c)); break;
        case 1: cell.Value = Variant(r * 1234.5678 + c); break;
        case 2: cell.Value = Variant((r + c) % 2 == 0); break;
        case 3: cell.Formula = u"A1+" + IntToStr(r + 1); break;
        default: cell.Value = Variant(45000.25 + r); break;
      }
    }
  s.Merge({2, 1, 3, 3});
  s.Merge({8, 5, 10, 5});
  s.Comments[{0, 2}] = u"a comment";
  s.Comments[{5, 6}] = u"another";
  s.ColWidths[1] = 20;
  s.ColWidths[4] = 3.5;
  s.RowHeights[2] = 31;
  s.RowHeights[7] = 9.75;
  SaveXlsx(book, Utf8ToUnicode(File));
}

// The platform's own application is read straight from its models, another
// server member by member: both give the grid the same cells, sizes and
// progress, for whole sheets and for ranges, with and without a handler.
TEST_F(ImportTest, TheOwnApplicationsModelsGiveWhatItsMembersAnswer) {
  std::string file = NewFile();
  WriteRichWorkbook(file);
  auto* direct = new TVeltGrid(Form);
  direct->SetParent(Form);
  struct TCase {
    int StartRow, StartCol, EndRow, EndCol;
    bool Handler;
  } cases[] = {{0, 0, -1, -1, false}, {3, 2, -1, -1, false}, {1, 1, 9, 4, true}, {0, 0, -1, -1, true}};
  for (const TCase& k : cases) {
    std::vector<std::string> progress[2];
    int g = 0;
    for (TVeltGrid* grid : {direct, Grid}) {
      std::vector<std::string>& seen = progress[g++];
      grid->OnImportExportProgress = [&seen](TObject*, int Count, int Pos) {
        if (Pos % 7 == 0 || Pos == Count) seen.push_back(std::to_string(Pos) + "/" + std::to_string(Count));
      };
      grid->OnImportCell = nullptr;
      if (k.Handler)
        grid->OnImportCell = [&seen](TObject*, int Row, int Col, UnicodeString& Value, bool& Handled) {
          seen.push_back(std::to_string(Row) + "," + std::to_string(Col) + ":" + UnicodeToUtf8(Value));
          if ((Row + Col) % 3 == 0) {
            Value = u"handled " + Value;
            Handled = true;
          }
        };
    }
    RestoreOleFactories();
    ASSERT_TRUE(direct->ImportFromExcel(U(file), k.StartRow, k.StartCol, k.EndRow, k.EndCol, 0, nullptr));
    auto log = RecordServer();
    ASSERT_TRUE(Grid->ImportFromExcel(U(file), k.StartRow, k.StartCol, k.EndRow, k.EndCol, 0, nullptr));
    const std::string at = "range " + std::to_string(k.StartRow) + "," + std::to_string(k.StartCol);
    // The other server was asked member by member, about every position.
    EXPECT_GT(log->Calls.size(), static_cast<size_t>(Grid->GetRows() * Grid->GetCols() * 10)) << at;
    ASSERT_EQ(direct->GetRows(), Grid->GetRows()) << at;
    ASSERT_EQ(direct->GetCols(), Grid->GetCols()) << at;
    EXPECT_EQ(progress[0], progress[1]) << at;
    for (int c = 0; c < Grid->GetCols(); ++c) EXPECT_EQ(direct->GetColWidth(c), Grid->GetColWidth(c)) << at << " col " << c;
    for (int r = 0; r < Grid->GetRows(); ++r) EXPECT_EQ(direct->GetRowHeight(r), Grid->GetRowHeight(r)) << at << " row " << r;
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c)
        EXPECT_EQ(Describe(direct->PeekCell(r, c)), Describe(Grid->PeekCell(r, c))) << at << " cell " << r << "," << c;
  }
  // The cells carry what the sheet holds (a few spot checks of the above).
  TCellInfo* merged = direct->PeekCell(2, 1);
  EXPECT_EQ(merged->GetRows(), 2);
  EXPECT_EQ(merged->GetCols(), 3);
  EXPECT_EQ(direct->PeekCell(0, 2)->GetHint(), u"a comment");
  EXPECT_EQ(direct->GetColWidth(1), TCustomVeltGrid::RoundToInt((std::floor(20 * 7 + 0.5) + 5) * 0.75 / 72 * 96) + 3);
}

// Cells take the alignments most cells of their column take from the
// column, without a record of their own; the others keep theirs in one.
// Saved and loaded again, every cell answers the same.
TEST_F(ImportTest, EachCellTakesItsOwnAlignmentAndColumnsKeepTheirs) {
  std::string file = NewFile();
  {
    TXlsWorkbook book(1);
    TXlsSheet& s = *book.Sheets[0];
    TXlsStyle top;
    top.VerticalAlignment = xlTop;
    top.HorizontalAlignment = xlRight;
    const int topStyle = book.AddStyle(top);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 3; ++c) s.At(r, c).Value = Variant(UnicodeString(u"v") + IntToStr(r * 3 + c));
    s.At(4, 1).Style = topStyle;
    // The last column is mostly top and right aligned.
    for (int r = 1; r < 6; ++r) s.At(r, 2).Style = topStyle;
    SaveXlsx(book, Utf8ToUnicode(file));
  }
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  ASSERT_EQ(Grid->GetRows(), 6);
  ASSERT_EQ(Grid->GetCols(), 3);
  auto expectAll = [&](TCustomVeltGrid* G, const char* What) {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 3; ++c) {
        TCellInfo* cell = G->PeekCell(r, c);
        ASSERT_NE(cell, nullptr) << What;
        const bool isTop = (r == 4 && c == 1) || (c == 2 && r > 0);
        EXPECT_EQ(cell->GetText(), UnicodeString(u"v") + IntToStr(r * 3 + c)) << What << r << "," << c;
        EXPECT_EQ(cell->GetVerAlignment(), isTop ? vtaTop : vtaBottom) << What << r << "," << c;
        EXPECT_EQ(cell->GetHorAlignment(), isTop ? plat::taRightJustify : plat::taLeftJustify) << What << r << "," << c;
      }
  };
  expectAll(Grid, "imported ");
  // The columns keep what the cleared grid gives them: a cell added later
  // takes the grid's alignment, not the workbook's.
  auto* fresh = new TVeltGrid(Form);
  fresh->SetParent(Form);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Grid->Columns(c)->GetVerAlignment(), fresh->Columns(0)->GetVerAlignment()) << c;
    EXPECT_EQ(Grid->Columns(c)->GetHorAlignment(), fresh->Columns(0)->GetHorAlignment()) << c;
  }
  TVeltGrid* other = testsupport::ReloadedGrid(Grid, Form);
  expectAll(other, "loaded ");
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

// The reader refuses a workbook while reading it once the range asked for
// passes the cell budget: it answers as the import's own check after the
// whole read does, to the position. A budget of exactly the range's
// positions imports; one fewer leaves the grid as it was.
TEST_F(ImportTest, TheCellBudgetCountsTheRangeAskedForToThePosition) {
  // B1, F1, A3, D5: rows 1-5, columns A-F used.
  const std::string f = Package(R"(<row r="1"><c r="B1"><v>1</v></c><c r="F1"><v>2</v></c></row>)"
                                R"(<row r="3"><c r="A3"><v>3</v></c></row><row r="5"><c r="D5"><v>4</v></c></row>)");
  struct Case {
    int StartRow, StartCol, EndRow, EndCol, Rows, Cols;
  } cases[] = {
      {0, 0, -1, -1, 5, 6}, {2, 1, -1, -1, 3, 5}, {1, 0, 3, 2, 3, 3},
      {0, 2, -1, -1, 5, 4}, {3, 3, -1, -1, 2, 3}, {4, 6, -1, -1, 1, 1},  // a start past the last column: one
  };
  const long long saved = SpreadsheetImportCellBudget();
  for (const auto& c : cases) {
    const std::string what = "from (" + std::to_string(c.StartRow) + ", " + std::to_string(c.StartCol) + ")";
    Before();
    SpreadsheetImportCellBudget() = static_cast<long long>(c.Rows) * c.Cols - 1;
    EXPECT_FALSE(Grid->ImportFromExcel(U(f), c.StartRow, c.StartCol, c.EndRow, c.EndCol, 0, nullptr)) << what;
    ExpectUnchanged(what.c_str());
    SpreadsheetImportCellBudget() = static_cast<long long>(c.Rows) * c.Cols;
    EXPECT_TRUE(Grid->ImportFromExcel(U(f), c.StartRow, c.StartCol, c.EndRow, c.EndCol, 0, nullptr)) << what;
    EXPECT_EQ(Grid->GetRows(), c.Rows) << what;
    EXPECT_EQ(Grid->GetCols(), c.Cols) << what;
  }
  SpreadsheetImportCellBudget() = saved;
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

// An import asked for from inside the import is refused at once with the
// grid's busy exception; the outer import goes on and answers for itself.
TEST_F(ImportTest, ANestedImportIsRefusedAsBusy) {
  std::string file = Package(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  Before();
  int nested = -1;
  Grid->OnImportExportProgress = [&](TObject*, int, int) {
    if (nested >= 0) return;
    try {
      nested = Grid->ImportFromExcel(U(file), nullptr) ? 1 : 2;
    } catch (const EGridBusy&) {
      nested = 0;
    }
  };
  EXPECT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(TextAt(Grid, 0, 0), u"1");
}

}  // namespace
}  // namespace velt::testing
