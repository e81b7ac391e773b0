// Importing workbooks of unusual shapes and into grids whose handlers edit
// or free them: cells listed out of order or twice, references that lie,
// rich and inline texts, errors, sheets of one long row or column, and
// handlers of the filling grid that delete rows or the grid itself.

#include <gtest/gtest.h>

#include <functional>

#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"
#include "support/ReloadedGrid.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class ImportShapesTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
  std::string Package(const std::string& SheetData, const std::string& Strings = "", const std::string& Tail = "") {
    std::string f = NewFile();
    WriteBytes(f, ZipParts(WorkbookParts(SheetData, Strings, Tail)));
    return f;
  }
  // A sheet of Rows x Cols inline texts "r,c".
  std::string Block(int Rows, int Cols) {
    std::string data;
    for (int r = 1; r <= Rows; ++r) {
      data += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 0; c < Cols; ++c)
        data += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" +
                std::to_string(r) + "," + std::to_string(c) + "</t></is></c>";
      data += "</row>";
    }
    return Package(data);
  }
  static UnicodeString Label(int Row, int Col) { return Utf8ToUnicode(std::to_string(Row + 1) + "," + std::to_string(Col)); }
};

// A handler the filling grid raises (OnChange, OnSetText, OnGetText) that
// deletes a row or frees the grid: the import never touches a freed cell
// or grid; a deleted row goes after the import's content is in, so every
// other row holds what the workbook holds.
TEST_F(ImportShapesTest, HandlersThatDeleteRowsOrFreeTheGridWhileItFills) {
  const int Rows = 5, Cols = 3;
  const std::string file = Block(Rows, Cols);
  using TInstall = std::function<void(TVeltGrid*, const std::function<void()>&)>;
  const std::pair<const char*, TInstall> Handlers[] = {
      {"Change", [](TVeltGrid* G, const std::function<void()>& H) { G->OnChange = [H](TObject*, int, int) { H(); }; }},
      {"SetText", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnSetText = [H](TObject*, int, int, UnicodeString&) { H(); }; }},
      {"GetText", [](TVeltGrid* G, const std::function<void()>& H) {
         G->OnGetText = [H](TObject*, int, int, UnicodeString&) { H(); }; }},
  };
  int ran = 0;
  for (const auto& [event, install] : Handlers)
    for (const bool free : {false, true}) {
      SCOPED_TRACE(std::string(event) + (free ? " frees the grid" : " deletes the first row"));
      auto host = std::make_unique<TForm>(nullptr);
      auto* target = new TVeltGrid(host.get());
      target->SetParent(host.get());
      target->SetRows(2);
      target->SetCols(2);
      TVeltGrid* alive = target;
      bool armed = false, struck = false;
      install(target, [&] {
        if (!armed || struck || !alive) return;
        struck = true;
        if (free) {
          TVeltGrid* dying = alive;
          alive = nullptr;
          delete dying;
        } else {
          alive->DeleteRow(0);
        }
      });
      armed = true;
      bool answer = false;
      try {
        answer = target->ImportFromExcel(U(file), nullptr);
      } catch (const Exception&) {
        answer = false;
      }
      HeadlessHost::RunUntilIdle();
      if (!struck) continue;
      ++ran;
      if (free) {
        EXPECT_FALSE(answer);
        continue;
      }
      ASSERT_NE(alive, nullptr);
      EXPECT_TRUE(answer);
      // The workbook's rows, less the first.
      ASSERT_EQ(alive->GetRows(), Rows - 1);
      ASSERT_EQ(alive->GetCols(), Cols);
      for (int r = 0; r < Rows - 1; ++r)
        for (int c = 0; c < Cols; ++c) {
          TCellInfo* cell = alive->PeekCell(r, c);
          EXPECT_EQ(cell ? cell->GetText() : UnicodeString(u"<none>"), Label(r + 1, c)) << r << "," << c;
        }
    }
  EXPECT_GT(ran, 0) << "no handler ran while the grid filled";
}

// Cells listed out of their order, rows listed twice, a cell listed twice
// (the last stands), and a dimension that claims far more than the sheet
// holds: the grid takes the cells the sheet holds, each where it belongs.
TEST_F(ImportShapesTest, CellsOutOfOrderTwiceAndADimensionThatLies) {
  auto parts = WorkbookParts("");
  parts["xl/worksheets/sheet1.xml"] =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
      R"(<dimension ref="A1:XFD1048576"/><sheetData>)"
      R"(<row r="3"><c r="C3" t="inlineStr"><is><t>c3</t></is></c><c r="A3"><v>31</v></c></row>)"
      R"(<row r="1"><c r="B1"><v>12</v></c><c r="A1"><v>11</v></c><c r="A1"><v>99</v></c></row>)"
      R"(<row r="3"><c r="B3" t="b"><v>1</v></c></row>)"
      R"(<row r="2"><c r="C2" t="e"><v>#DIV/0!</v></c><c r="C2" t="inlineStr"><is><t>last</t></is></c></row>)"
      R"(</sheetData></worksheet>)";
  std::string file = NewFile();
  WriteBytes(file, ZipParts(parts));
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  ASSERT_EQ(Grid->GetRows(), 3);
  ASSERT_EQ(Grid->GetCols(), 3);
  const char16_t* expected[3][3] = {{u"99", u"12", u""}, {u"", u"", u"last"}, {u"31", u"TRUE", u"c3"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(TextAt(Grid, r, c), UnicodeString(expected[r][c])) << r << "," << c;
}

// Texts of every kind: shared (plain and rich, with phonetic runs that are
// not shown), inline (plain and rich), formulas' cached strings, errors and
// Booleans; spaces kept.
TEST_F(ImportShapesTest, TextsOfEveryKindComeInAsShown) {
  std::string file = Package(
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c></row>)"
      R"(<row r="2"><c r="A2" t="inlineStr"><is><r><t>in</t></r><r><rPr><b/></rPr><t xml:space="preserve"> line</t></r></is></c>)"
      R"(<c r="B2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="C2" t="e"><v>#N/A</v></c></row>)"
      R"(<row r="3"><c r="A3" t="b"><v>0</v></c><c r="B3"><v>-0.5</v></c><c r="C3" t="s"><v>3</v></c></row>)",
      R"(<si><t>plain</t></si><si><r><t>ri</t></r><r><rPr><i/></rPr><t>ch</t></r></si>)"
      R"(<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si><si><t xml:space="preserve">  spaced  </t></si>)");
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  const char16_t* expected[3][3] = {
      {u"plain", u"rich", u"漢字"}, {u"in line", u"=\"a\"&\"b\"", u"#N/A"}, {u"FALSE", u"-0.5", u"  spaced  "}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(TextAt(Grid, r, c), UnicodeString(expected[r][c])) << r << "," << c;
}

// References a file may hold that point nowhere: the import refuses the
// file and the grid keeps what it held.
TEST_F(ImportShapesTest, SharedStringIndexesOutOfRangeAreRefused) {
  Resize(2, 2);
  Text(1, 1, u"kept");
  for (const char* index : {"-1", "1", "2147483648", "4294967296", "18446744073709551617", "x", "1e0"}) {
    std::string file = Package(std::string(R"(<row r="1"><c r="A1" t="s"><v>)") + index + "</v></c></row>",
                               "<si><t>only</t></si>");
    EXPECT_FALSE(Grid->ImportFromExcel(U(file), nullptr)) << index;
    EXPECT_EQ(Grid->GetRows(), 2) << index;
    EXPECT_EQ(TextAt(Grid, 1, 1), u"kept") << index;
  }
}

// A column whose cells mostly share one alignment and a few differ, from
// openpyxl: each cell shows its own alignment after the import, after a
// save and load of the grid, and in the workbook the grid exports again,
// whose values equal the source's.
TEST_F(ImportShapesTest, MixedAlignmentsAndValuesSurviveImportSaveLoadAndExport) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  const std::string source = NewFile(), exported = NewFile();
  // One line per cell: "coordinate|horizontal|vertical|value".
  const std::string dump = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1]); ws = wb.active
for row in ws.iter_rows(min_row=1, max_row=12, max_col=3):
    for c in row:
        a = c.alignment
        print("%s|%s|%s|%r" % (c.coordinate, a.horizontal or "general", a.vertical or "bottom", c.value))
)";
  std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Alignment
wb = openpyxl.Workbook(); ws = wb.active
for r in range(1, 13):
    ws.cell(r, 1, "t%d" % r)
    ws.cell(r, 2, r * 1.5 if r % 3 else r)
    ws.cell(r, 3, "=A%d&\"x\"" % r if r % 4 == 0 else -r)
    ws.cell(r, 2).alignment = Alignment(horizontal="center", vertical="top")
    ws.cell(r, 3).alignment = Alignment(horizontal="right")
ws["B3"].alignment = Alignment(horizontal="left", vertical="bottom")
ws["B7"].alignment = Alignment(horizontal="right", vertical="center")
ws["C5"].alignment = Alignment(horizontal="center", vertical="top")
ws["A9"].alignment = Alignment(horizontal="right")
wb.save(sys.argv[1]); print("ok")
)",
                              source);
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  const std::string before = RereadWithTools() ? RunPython(dump, source) : std::string();
  if (RereadWithTools()) {
    ASSERT_NE(before.find("A1|"), std::string::npos) << before;
  }
  ASSERT_TRUE(Grid->ImportFromExcel(U(source), nullptr));
  ASSERT_EQ(Grid->GetRows(), 12);
  ASSERT_EQ(Grid->GetCols(), 3);
  auto hor = [](int r, int c) {
    if (c == 0) return r == 8 ? taRightJustify : taLeftJustify;
    if (c == 1) return r == 2 ? taLeftJustify : r == 6 ? taRightJustify : taCenter;
    return r == 4 ? taCenter : taRightJustify;
  };
  auto ver = [](int r, int c) {
    if (c == 1) return r == 2 ? vtaBottom : r == 6 ? vtaCenter : vtaTop;
    return c == 2 && r == 4 ? vtaTop : vtaBottom;
  };
  auto expectAll = [&](TCustomVeltGrid* G, const char* What) {
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 3; ++c) {
        TCellInfo* cell = G->PeekCell(r, c);
        ASSERT_NE(cell, nullptr) << What << r << "," << c;
        EXPECT_EQ(cell->GetHorAlignment(), hor(r, c)) << What << r << "," << c;
        EXPECT_EQ(cell->GetVerAlignment(), ver(r, c)) << What << r << "," << c;
      }
  };
  expectAll(Grid, "imported ");
  TVeltGrid* other = testsupport::ReloadedGrid(Grid, Form);
  expectAll(other, "loaded ");
  ASSERT_TRUE(other->ExportToExcel(U(exported), nullptr));
  if (!RereadWithTools()) return;
  // The grid has no general alignment: the texts it held show left, as
  // they did in the source.
  std::string expected = before;
  for (std::size_t at; (at = expected.find("|general|")) != std::string::npos;) expected.replace(at, 9, "|left|");
  EXPECT_EQ(RunPython(dump, exported), expected);
}

std::string ColumnName(int Col) {
  std::string name;
  for (++Col; Col > 0; Col = (Col - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (Col - 1) % 26));
  return name;
}

// A sheet of one row across all 16,384 columns, and one of a column down
// all 1,048,576 rows (fewer under the sanitizers): the grid takes every
// cell, each where the sheet holds it.
TEST_F(ImportShapesTest, TheWidestRowAndTheLongestColumnComeInWhole) {
  std::string wide = "<row r=\"1\">";
  for (int c = 0; c < 16384; ++c) wide += "<c r=\"" + ColumnName(c) + "1\"><v>" + std::to_string(c) + "</v></c>";
  wide += "</row>";
  ASSERT_TRUE(Grid->ImportFromExcel(U(Package(wide)), nullptr));
  ASSERT_EQ(Grid->GetRows(), 1);
  ASSERT_EQ(Grid->GetCols(), 16384);
  for (int c = 0; c < 16384; ++c) ASSERT_EQ(TextAt(Grid, 0, c), IntToStr(c)) << c;
#ifdef VELT_SANITIZED
  const int Rows = 65536;
#else
  const int Rows = 1048576;
#endif
  std::string tall;
  tall.reserve(static_cast<std::size_t>(Rows) * 40);
  for (int r = 1; r <= Rows; ++r) {
    const std::string n = std::to_string(r);
    tall += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c></row>";
  }
  ASSERT_TRUE(Grid->ImportFromExcel(U(Package(tall)), nullptr));
  ASSERT_EQ(Grid->GetRows(), Rows);
  ASSERT_EQ(Grid->GetCols(), 1);
  for (int r = 0; r < Rows; r += 997) ASSERT_EQ(TextAt(Grid, r, 0), IntToStr(r + 1)) << r;
  EXPECT_EQ(TextAt(Grid, Rows - 1, 0), IntToStr(Rows));
}

// A workbook cut after every tenth of its bytes, or with a byte of a stored
// sheet changed under its checksum: refused, and the grid keeps what it
// held.
TEST_F(ImportShapesTest, CutAndDamagedWorkbooksLeaveTheGridAsItWas) {
  Resize(2, 2);
  Text(1, 1, u"kept");
  std::string rows;
  for (int r = 1; r <= 40; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r * 7) +
            "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>text " + std::to_string(r) + "</t></is></c></row>";
  const std::string whole = ZipParts(WorkbookParts(rows));
  std::vector<std::pair<std::string, std::string>> cases;
  for (int tenth = 1; tenth <= 9; ++tenth) cases.push_back({"cut at " + std::to_string(tenth) + "/10", whole.substr(0, whole.size() * tenth / 10)});
  std::string stored = ZipParts(WorkbookParts(rows), 0);
  stored[stored.find("<v>7") + 3] = '8';
  cases.push_back({"a stored byte changed under its checksum", stored});
  for (const auto& [what, bytes] : cases) {
    std::string file = NewFile();
    WriteBytes(file, bytes);
    EXPECT_FALSE(Grid->ImportFromExcel(U(file), nullptr)) << what;
    EXPECT_EQ(Grid->GetRows(), 2) << what;
    EXPECT_EQ(Grid->GetCols(), 2) << what;
    EXPECT_EQ(TextAt(Grid, 1, 1), u"kept") << what;
  }
  // The whole file comes in.
  std::string file = NewFile();
  WriteBytes(file, whole);
  ASSERT_TRUE(Grid->ImportFromExcel(U(file), nullptr));
  ASSERT_EQ(Grid->GetRows(), 40);
  EXPECT_EQ(TextAt(Grid, 39, 0), u"280");
  EXPECT_EQ(TextAt(Grid, 39, 1), u"text 40");
}

}  // namespace
}  // namespace velt::testing
