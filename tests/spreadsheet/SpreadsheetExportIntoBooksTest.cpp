// An export into a sheet beyond the last of an existing workbook adds the
// sheets it needs after the user's own: every sheet the user had keeps its
// place, name and values, whichever sheet the file left selected.

#include <gtest/gtest.h>

#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class ExportIntoBooksTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
};

struct TIntoCase {
  int UserSheets;  // sheets the file holds ("Mine1".. each with its values)
  int Selected;    // the sheet the file left selected
  int Index;       // the export's sheet index (0 = first)
};

TEST_F(ExportIntoBooksTest, SheetsAddedBeyondTheLastKeepTheUsersSheets) {
  const TIntoCase cases[] = {{1, 0, 1}, {1, 0, 3}, {2, 0, 2}, {2, 1, 2}, {2, 0, 4}, {3, 1, 5}};
  for (const TIntoCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "sheets " << k.UserSheets << " selected " << k.Selected << " into "
                                    << k.Index);
    std::string file = NewFile();
    {
      TXlsWorkbook book(0);
      for (int s = 0; s < k.UserSheets; ++s) {
        auto sheet = std::make_shared<TXlsSheet>(u"Mine" + IntToStr(s + 1));
        for (int r = 0; r < 5; ++r)
          for (int c = 0; c < 3; ++c) sheet->At(r, c).Value = Variant(double(1000 * (s + 1) + 10 * r + c));
        book.Sheets.push_back(sheet);
      }
      book.ActiveSheet = k.Selected;
      SaveXlsx(book, U(file));
    }
    Resize(2, 2);
    Text(0, 0, u"grid");
    Text(1, 1, u"7");
    ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, k.Index, u""));

    auto back = Load(file);
    ASSERT_EQ(back->Sheets.size(), static_cast<size_t>(k.Index + 1));
    for (int s = 0; s < k.UserSheets; ++s) {
      EXPECT_EQ(back->Sheets[static_cast<size_t>(s)]->Name, u"Mine" + IntToStr(s + 1));
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(Str(At(*back, s, r, c)), std::to_string(1000 * (s + 1) + 10 * r + c))
              << "sheet " << s << " row " << r << " col " << c;
    }
    EXPECT_EQ(Str(At(*back, k.Index, 0, 0)), "grid");
    EXPECT_EQ(Str(At(*back, k.Index, 1, 1)), "7");
    for (int s = k.UserSheets; s < k.Index; ++s) EXPECT_EQ(At(*back, s, 0, 0), nullptr);
  }
}

// A workbook openpyxl made with 150 named styles (two of them of names the
// export would give), saved again by LibreOffice: the grid exported twice
// into a second sheet. Each export adds named styles of names the book
// does not hold; openpyxl reads the result: no named style twice, the
// user's sheet whole and the grid's cells in the second.
TEST_F(ExportIntoBooksTest, TwoExportsIntoAForeignBookOfManyNamedStyles) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  const std::string made = NewFile();
  std::string out = RunPython(R"(
import sys, openpyxl
from openpyxl.styles import NamedStyle, Font, PatternFill
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Mine"
for i in range(150):
    name = "Velt export 1" if i == 0 else "velt EXPORT 3" if i == 1 else "Theirs %d" % i
    st = NamedStyle(name=name); st.font = Font(bold=i % 2 == 0, size=8 + i % 10)
    st.fill = PatternFill("solid", fgColor="%06X" % (i * 99991 % 0xFFFFFF))
    wb.add_named_style(st)
for r in range(1, 41):
    for c in range(1, 6):
        x = ws.cell(row=r, column=c, value=r * 100 + c); x.style = "Theirs %d" % (2 + (r * 5 + c) % 148)
wb.save(sys.argv[1]); print("ok")
)",
                              "'" + made + "'");
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  const std::string dir = LibreOfficeConvert(made, "xlsx");
  const std::string file = NewFile();
  RunCapture("mv '" + dir + "/" + made.substr(made.rfind('/') + 1) + "' '" + file + "'; rm -rf '" + dir + "'");
  ASSERT_FALSE(ReadBytes(file).empty()) << "LibreOffice wrote no workbook";

  Resize(3, 3);
  Text(0, 0, u"grid");
  Text(0, 1, u"yellow");
  Grid->Cells(0, 1)->SetBackColor(0x00FFFF);
  Text(1, 1, u"12.5");
  Grid->Cells(1, 1)->GetFont()->SetStyle(TFontStyles() << fsBold);
  Text(2, 2, u"last");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
    if (!RereadWithTools()) continue;
    out = RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
names = [n.upper() for n in wb.named_styles]
assert len(names) == len(set(names)), "duplicate named styles"
theirs = sum(1 for n in wb.named_styles if n.startswith("Theirs "))
mine = wb.worksheets[0]
bad = [(r, c) for r in range(1, 41) for c in range(1, 6) if mine.cell(row=r, column=c).value != r * 100 + c]
g = wb.worksheets[1]
print("sheets", wb.sheetnames[0], len(wb.sheetnames), "theirs", theirs, "bad", len(bad),
      "grid", g["A1"].value, g["B1"].value, g["B2"].value, g["C3"].value)
)",
                    "'" + file + "'");
    EXPECT_NE(out.find("sheets Mine 2 theirs 148 bad 0 grid grid yellow 12.5 last"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace velt::testing
