// An export into a workbook that already holds named styles: the export's
// own named styles take names the workbook's do not hold (in any case),
// the export succeeds, and the workbook's styles stay in the file.

#include <gtest/gtest.h>

#include "platform/spreadsheet/XlsxArchive.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing::export_style_names {
namespace {

// Named styles "Normal", "Velt export 1" and "VELT EXPORT 2", the second
// given to A1 of its one sheet.
const char* const kStyles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0"/><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="1" applyFont="1"/></cellXfs>)"
    R"(<cellStyles count="3"><cellStyle name="Normal" xfId="0" builtinId="0"/><cellStyle name="Velt export 1" xfId="1"/>)"
    R"(<cellStyle name="VELT EXPORT 2" xfId="2"/></cellStyles></styleSheet>)";

class ExportStyleNamesTest : public ExchangeFixture {
 protected:
  std::string Workbook() {
    auto parts = WorkbookParts(R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t>theirs</t></is></c></row>)");
    AddStylesPart(parts, kStyles);
    std::string f = NewFile();
    WriteBytes(f, ZipParts(parts));
    return f;
  }
  static std::string Part(const std::string& File, const std::string& Name) {
    auto bytes = ReadBytes(File);
    TXlsArchive zip(bytes.data(), bytes.size(), XlsReadLimits());
    return zip.Read(Name);
  }
};

// The grid's three looks become "Velt export 3" to "Velt export 5" in the
// workbook holding the first two names; the cells hold what the grid held.
TEST_F(ExportStyleNamesTest, NamesTheWorkbookHoldsAreNotTakenAgain) {
  Show();
  Resize(2, 2);
  Text(0, 0, u"plain");
  Text(0, 1, u"yellow");
  Grid->Cells(0, 1)->SetBackColor(0x00FFFF);
  Text(1, 0, u"12");
  const std::string file = Workbook();
  auto log = RecordServer();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  std::vector<std::string> adds;
  for (const auto& call : log->Calls)
    if (call.rfind("Add('", 0) == 0) adds.push_back(call);
  ASSERT_FALSE(adds.empty());
  for (const auto& add : adds) {
    EXPECT_NE(add, "Add('Velt export 1')");
    EXPECT_NE(add, "Add('Velt export 2')");
  }
  EXPECT_EQ(adds.front(), "Add('Velt export 3')");
  // The workbook's styles are still there; the grid's cells replace the
  // sheet's.
  const std::string styles = Part(file, "xl/styles.xml");
  EXPECT_NE(styles.find(R"(name="Velt export 1")"), std::string::npos);
  EXPECT_NE(styles.find(R"(name="VELT EXPORT 2")"), std::string::npos);
  auto book = Load(file);
  ASSERT_EQ(book->Sheets.size(), 1u);
  EXPECT_EQ(Str(At(*book, 0, 0, 0)), "plain");
  EXPECT_EQ(Str(At(*book, 0, 0, 1)), "yellow");
  EXPECT_EQ(Str(At(*book, 0, 1, 0)), "12");
}

// The stand-in application refuses a second named style of a name the file
// holds, as spreadsheet applications do, and lists the file's by index.
TEST_F(ExportStyleNamesTest, TheApplicationKnowsTheFilesNamedStyles) {
  const std::string file = Workbook();
  OleVariant app = CreateOleObject(u"Excel.Application");
  app.Get(u"WorkBooks").Call(u"Open", {U(file)});
  OleVariant styles = app.Get(u"ActiveWorkBook").Get(u"Styles");
  ASSERT_EQ(styles.Get(u"Count").Value().AsInteger(), 3);
  EXPECT_EQ(styles.Call(u"Item", {2}).Get(u"Name").Value().AsString(), u"Velt export 1");
  EXPECT_ANY_THROW(styles.Call(u"Add", {UnicodeString(u"velt export 1")}));
  EXPECT_ANY_THROW(styles.Call(u"Item", {4}));
  EXPECT_NO_THROW(styles.Call(u"Add", {UnicodeString(u"Velt export 3")}));
  EXPECT_EQ(styles.Get(u"Count").Value().AsInteger(), 4);
  app.Get(u"WorkBooks").Call(u"Close");
}

}  // namespace
}  // namespace velt::testing::export_style_names
