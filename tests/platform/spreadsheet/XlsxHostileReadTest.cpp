// Workbooks from strangers: shared-string indexes that point nowhere,
// sheets read before their strings, budgets met to the position, bombs and
// truncated entries. Each is read whole or refused with EXlsError.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"
#include "support/XlsxTools.h"

using namespace plat;
using namespace test_support;

namespace {

std::unique_ptr<TXlsWorkbook> ReadBytesAs(const std::string& Bytes, const TXlsReadLimits& L = TXlsReadLimits()) {
  return ReadXlsx(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), L);
}

// The message of the refusal, or "read" when the workbook read.
std::string Outcome(const std::string& Bytes, const TXlsReadLimits& L = TXlsReadLimits()) {
  try {
    ReadBytesAs(Bytes, L);
    return "read";
  } catch (const EXlsError& e) {
    return UnicodeToUtf8(e.Message());
  }
}

// A workbook of two sheets, the second's data given, with shared strings.
std::map<std::string, std::string> TwoSheets(const std::string& First, const std::string& Second,
                                             const std::string& Strings) {
  auto p = WorkbookParts(First, Strings);
  p["xl/workbook.xml"] =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
      R"(<sheets><sheet name="One" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId9"/></sheets></workbook>)";
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.rfind("</Relationships>"),
              R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)");
  p["xl/worksheets/sheet2.xml"] =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
      Second + "</sheetData></worksheet>";
  return p;
}

}  // namespace

// Shared-string cells hold the string's index until the strings are read:
// nothing else a sheet holds may be taken for such an index, and an index
// outside the strings (or strings that are not there) refuses the file.
TEST(XlsxHostileRead, SharedStringIndexesAndWhatLooksLikeThem) {
  const std::string strings = "<si><t>zero</t></si><si><t>one</t></si>";
  struct Case {
    const char* What;
    std::string Cell;
    bool Refused;
  } cases[] = {
      {"the last string", R"(<c r="A1" t="s"><v>1</v></c>)", false},
      {"one past the last", R"(<c r="A1" t="s"><v>2</v></c>)", true},
      {"negative", R"(<c r="A1" t="s"><v>-1</v></c>)", true},
      {"beyond an int", R"(<c r="A1" t="s"><v>4294967296</v></c>)", true},
      {"not a number", R"(<c r="A1" t="s"><v>x</v></c>)", true},
      {"a fraction", R"(<c r="A1" t="s"><v>1.5</v></c>)", true},
  };
  for (const auto& c : cases) {
    const std::string out = Outcome(ZipParts(WorkbookParts("<row r=\"1\">" + c.Cell + "</row>", strings)));
    EXPECT_EQ(out != "read", c.Refused) << c.What << ": " << out;
  }
  // A sheet that names a shared string while the workbook has none.
  EXPECT_NE(Outcome(ZipParts(WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"))), "read");

  // Numbers, booleans, inline strings and formulas beside shared strings
  // keep what they are, on both sheets, whichever part the zip holds first.
  const std::string one =
      R"(<row r="1"><c r="A1"><v>7</v></c><c r="B1" t="b"><v>1</v></c><c r="C1" t="inlineStr"><is><t>3</t></is></c>)"
      R"(<c r="D1" t="s"><v>0</v></c><c r="E1"><f>A1*2</f><v>14</v></c><c r="F1" t="str"><f>"1"</f><v>1</v></c></row>)";
  const std::string two = R"(<row r="2"><c r="B2" t="s"><v>1</v></c><c r="A2"><v>1</v></c></row>)";
  auto parts = TwoSheets(one, two, strings);
  std::vector<std::pair<std::string, std::string>> ordered(parts.begin(), parts.end());
  for (int order = 0; order < 2; ++order) {
    // First as the map orders them (sharedStrings before the sheets), then
    // with the strings as the last entry.
    if (order == 1)
      std::stable_partition(ordered.begin(), ordered.end(), [](const auto& e) { return e.first != "xl/sharedStrings.xml"; });
    auto book = ReadBytesAs(MakeZip(ordered));
    const TXlsSheet& s = *book->Sheets[0];
    EXPECT_EQ(s.Find(0, 0)->Value.VarType(), varDouble) << order;
    EXPECT_EQ(s.Find(0, 0)->Value.AsDouble(), 7.0);
    EXPECT_EQ(s.Find(0, 1)->Value.VarType(), varBoolean);
    EXPECT_EQ(s.Find(0, 2)->Value.AsString(), u"3");
    EXPECT_EQ(s.Find(0, 3)->Value.AsString(), u"zero");
    EXPECT_EQ(s.Find(0, 4)->Value.AsDouble(), 14.0);
    EXPECT_EQ(s.Find(0, 4)->Formula, u"A1*2");
    EXPECT_EQ(s.Find(0, 5)->Value.AsString(), u"1");
    const TXlsSheet& t = *book->Sheets[1];
    EXPECT_EQ(t.Find(1, 1)->Value.AsString(), u"one");
    EXPECT_EQ(t.Find(1, 0)->Value.AsDouble(), 1.0);
  }
}

// The budget of one sheet's range, met to the position and passed by one,
// at the farthest cell a sheet can name, cells and rows out of order; the
// other sheet over the same budget is not the imported one.
TEST(XlsxHostileRead, ABudgetMetExactlyReadsAndOnePastRefuses) {
  const std::string far =
      R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row><row r="2"><c r="C2"><v>2</v></c><c r="A2"><v>3</v></c></row>)";
  const long long all = static_cast<long long>(XlsMaxRows) * XlsMaxCols;
  auto limits = [](int Sheet, long long Positions, TXlsArea Range = {0, 0, XlsMaxRows - 1, XlsMaxCols - 1}) {
    TXlsReadLimits l;
    l.BudgetSheet = Sheet;
    l.BudgetRange = Range;
    l.BudgetPositions = Positions;
    return l;
  };
  const std::string bytes = ZipParts(TwoSheets(far, R"(<row r="1"><c r="A1"><v>1</v></c></row>)", "<si><t>s</t></si>"));
  EXPECT_EQ(Outcome(bytes, limits(0, all)), "read");
  EXPECT_NE(Outcome(bytes, limits(0, all - 1)), "read");
  // From row 2 and column C: the positions left.
  const long long fromC2 = static_cast<long long>(XlsMaxRows - 1) * (XlsMaxCols - 2);
  EXPECT_EQ(Outcome(bytes, limits(0, fromC2, {1, 2, XlsMaxRows - 1, XlsMaxCols - 1})), "read");
  EXPECT_NE(Outcome(bytes, limits(0, fromC2 - 1, {1, 2, XlsMaxRows - 1, XlsMaxCols - 1})), "read");
  // Only the far cell passes a small range's end: the range ends first.
  EXPECT_EQ(Outcome(bytes, limits(0, 6, {0, 0, 1, 2})), "read");
  EXPECT_NE(Outcome(bytes, limits(0, 5, {0, 0, 1, 2})), "read");
  // The second sheet holds one cell: the first, over its budget, is not
  // the one the budget is for.
  EXPECT_EQ(Outcome(bytes, limits(1, 1)), "read");
  EXPECT_NE(Outcome(bytes, limits(1, 0)), "read");
}

// A tiny file inflating far beyond the budget stops at the budget, in a
// sheet or in the shared strings read after it; a cut entry, a flipped
// byte and a doubled entry are refused or read, never a crash.
TEST(XlsxHostileRead, BombsAndCutEntries) {
  TXlsReadLimits small;
  small.MaxInflatedBytes = 1u << 20;
  small.MaxPartBytes = 512u << 10;
  const std::string spaces(8u << 20, ' ');
  {
    auto p = WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)" + spaces);
    const std::string bomb = ZipParts(p, 9);
    ASSERT_LT(bomb.size(), 64u << 10);
    EXPECT_NE(Outcome(bomb, small).find("budget"), std::string::npos);
  }
  {
    auto p = WorkbookParts(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)", "<si><t>a</t></si>" + spaces);
    EXPECT_NE(Outcome(ZipParts(p, 9), small).find("budget"), std::string::npos);
  }
  // Every cut of a sound workbook, and every byte flipped in its sheet's
  // data, answers.
  std::string rows;
  for (int r = 1; r <= 40; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>" + std::to_string(r % 2) + "</v></c><c><v>" +
            std::to_string(r) + "</v></c></row>";
  const std::string sound = ZipParts(WorkbookParts(rows, "<si><t>a</t></si><si><t>b</t></si>"));
  ASSERT_EQ(Outcome(sound), "read");
  for (std::size_t cut = 0; cut < sound.size(); cut += 7) (void)Outcome(sound.substr(0, cut));
  for (std::size_t at = 0; at < sound.size(); ++at) {
    std::string flipped = sound;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    (void)Outcome(flipped);
  }
  // Two entries of one name: one of them is read, whole.
  auto p = WorkbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row>)");
  std::vector<std::pair<std::string, std::string>> twice(p.begin(), p.end());
  twice.emplace_back("xl/worksheets/sheet1.xml", p["xl/worksheets/sheet1.xml"] + "<broken");
  const std::string out = Outcome(MakeZip(twice));
  EXPECT_TRUE(out == "read" || out.find("XML") != std::string::npos) << out;
}

// Workbooks other programs write, with the budget of one sheet set as an
// import sets it: LibreOffice from a CSV, openpyxl with shared strings on
// two sheets. Every value reads as written.
TEST(XlsxHostileRead, WorkbooksOfOtherWritersReadWithABudget) {
  TXlsReadLimits budget;
  budget.BudgetSheet = 0;
  budget.BudgetPositions = 3 * 4;
  if (HaveLibreOffice()) {
    const std::string csv = TempName(".csv");
    WriteBytes(csv, "name,count,share,flag\nalpha,1,0.1,TRUE\n\"b,eta\",-2,1e-310,FALSE\n");
    const std::string dir = LibreOfficeConvert(csv, "xlsx");
    const std::string base = csv.substr(csv.rfind('/') + 1, csv.rfind('.') - csv.rfind('/') - 1);
    const auto bytes = ReadBytes(dir + "/" + base + ".xlsx");
    std::remove(csv.c_str());
    RunCapture("rm -rf '" + dir + "'");
    ASSERT_FALSE(bytes.empty());
    const std::string file(bytes.begin(), bytes.end());
    auto book = ReadBytesAs(file, budget);
    const TXlsSheet& s = *book->Sheets[0];
    EXPECT_EQ(s.Find(0, 0)->Value.AsString(), u"name");
    EXPECT_EQ(s.Find(2, 0)->Value.AsString(), u"b,eta");
    EXPECT_EQ(s.Find(1, 1)->Value.AsDouble(), 1.0);
    EXPECT_EQ(s.Find(2, 1)->Value.AsDouble(), -2.0);
    EXPECT_EQ(s.Find(1, 2)->Value.AsDouble(), 0.1);
    // LibreOffice keeps a CSV's TRUE and its denormal as texts.
    EXPECT_EQ(s.Find(1, 3)->Value.AsString(), u"TRUE");
    EXPECT_EQ(s.Find(2, 2)->Value.AsString(), u"1e-310");
    budget.BudgetPositions = 3 * 4 - 1;
    EXPECT_NE(Outcome(file, budget), "read");
    budget.BudgetPositions = 3 * 4;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
  if (HaveOpenpyxl()) {
    const std::string file = TempName(".xlsx");
    RunPython(R"(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Shared"
ws.append(["t", 1.5, None, "t"]); ws["C3"] = "last"
two = wb.create_sheet("Inline")
two["B2"] = "inline"; two["A1"] = 2
wb.save(sys.argv[1]); print("ok")
)",
              file);
    const auto bytes = ReadBytes(file);
    std::remove(file.c_str());
    auto book = ReadBytesAs(std::string(bytes.begin(), bytes.end()), budget);
    EXPECT_EQ(book->Sheets[0]->Find(0, 0)->Value.AsString(), u"t");
    EXPECT_EQ(book->Sheets[0]->Find(0, 3)->Value.AsString(), u"t");
    EXPECT_EQ(book->Sheets[0]->Find(0, 1)->Value.AsDouble(), 1.5);
    EXPECT_EQ(book->Sheets[0]->Find(2, 2)->Value.AsString(), u"last");
    EXPECT_EQ(book->Sheets[1]->Find(1, 1)->Value.AsString(), u"inline");
  } else {
    ToolMissing("python3-openpyxl");
  }
}

// The workbook view's active tab counts every sheet the book lists, chart
// sheets among them; the model's active sheet counts worksheets alone. A
// tab on a chart sheet selects the worksheet after it (or the last before
// it); one past every sheet selects the first.
TEST(XlsxHostileRead, TheActiveTabCountsChartSheetsToo) {
  const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  struct Case {
    const char* Order;  // 'w' a worksheet, 'c' a chart sheet, in the book's order
    int ActiveTab;
    const char* Selected;
  } cases[] = {
      {"cww", 0, "W1"},  {"cww", 1, "W1"},  {"cww", 2, "W2"}, {"wcw", 1, "W2"}, {"wcw", 2, "W2"},
      {"wwc", 2, "W2"},  {"wwc", 1, "W2"},  {"ccw", 1, "W1"}, {"cww", 3, "W1"}, {"cww", -1, "W1"},
      {"wcwcw", 4, "W3"}, {"ww", 1, "W2"},
  };
  for (const auto& c : cases) {
    auto p = WorkbookParts("");
    std::string sheets, rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int w = 0, k = 0;
    for (const char* o = c.Order; *o; ++o) {
      const std::string id = "rId" + std::to_string(++k);
      if (*o == 'w') {
        const std::string n = std::to_string(++w);
        sheets += "<sheet name=\"W" + n + "\" sheetId=\"" + std::to_string(k) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + R + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        p["xl/worksheets/sheet" + n + ".xml"] =
            R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
      } else {
        sheets += "<sheet name=\"C" + std::to_string(k) + "\" sheetId=\"" + std::to_string(k) + "\" r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + R + "/chartsheet\" Target=\"chartsheets/sheet" +
                std::to_string(k) + ".xml\"/>";
      }
    }
    p["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    p["xl/workbook.xml"] =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + R +
        R"("><bookViews><workbookView activeTab=")" + std::to_string(c.ActiveTab) + R"("/></bookViews><sheets>)" + sheets +
        "</sheets></workbook>";
    auto book = ReadBytesAs(ZipParts(p));
    ASSERT_GE(book->ActiveSheet, 0) << c.Order << " tab " << c.ActiveTab;
    ASSERT_LT(book->ActiveSheet, static_cast<int>(book->Sheets.size())) << c.Order << " tab " << c.ActiveTab;
    EXPECT_EQ(UnicodeToUtf8(book->Sheets[static_cast<std::size_t>(book->ActiveSheet)]->Name), c.Selected)
        << c.Order << " tab " << c.ActiveTab;
  }
}

// A sheet's declared default sizes from strangers: absurd, not numbers,
// negative or zero. What is read is a size a sheet can have, or the
// default kept.
TEST(XlsxHostileRead, AbsurdDefaultSizesReadAsSizes) {
  const char* values[] = {"1e308", "-1e308", "1e309", "nan", "NaN", "inf", "-inf", "-5", "0", "1e-308", "",
                          "0x10", "12abc", "255.0001", "409.5", "99999999999999999999999"};
  for (const char* w : values)
    for (const char* h : values) {
      auto p = WorkbookParts(R"(<row r="1" ht=")" + std::string(h) + R"(" customHeight="1"><c r="A1"><v>1</v></c></row>)");
      std::string& sheet = p["xl/worksheets/sheet1.xml"];
      sheet.insert(sheet.find("<sheetData>"), R"(<sheetFormatPr defaultColWidth=")" + std::string(w) +
                                                  R"(" baseColWidth=")" + w + R"(" defaultRowHeight=")" + h + R"("/>)");
      std::unique_ptr<TXlsWorkbook> book;
      ASSERT_NO_THROW(book = ReadBytesAs(ZipParts(p))) << w << " " << h;
      const TXlsSheet& s = *book->Sheets[0];
      EXPECT_TRUE(std::isfinite(s.StandardWidth) && s.StandardWidth >= 0 && s.StandardWidth <= 255) << w << " " << h;
      EXPECT_TRUE(std::isfinite(s.StandardHeight) && s.StandardHeight >= 0 && s.StandardHeight <= 409) << w << " " << h;
      for (const auto& [row, height] : s.RowHeights)
        EXPECT_TRUE(std::isfinite(height) && height >= 0 && height <= 409) << w << " " << h << " row " << row;
    }
}
