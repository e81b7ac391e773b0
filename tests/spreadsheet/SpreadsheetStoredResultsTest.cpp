// Exported formulas store what the grid shows, of its type, whatever the
// formula (functions the application cannot work out, $ references,
// formulas that came in through an import); an export into one sheet
// leaves no stale result behind a defined name; the styles part stays the
// size it was after the first of many exports; a sheet index the reader
// cannot read back is refused before anything is made.

#include <gtest/gtest.h>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/system/SysUtils.h"
#include "spreadsheet/ExchangeFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

class StoredResultsTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    Show();
  }
  static std::string Part(const std::string& File, const std::string& Name) {
    auto bytes = ReadBytes(File);
    TXlsArchive zip(bytes.data(), bytes.size(), XlsReadLimits());
    return zip.Read(Name, true);
  }
  static std::string CellXml(const std::string& Sheet, const std::string& Ref) {
    auto at = Sheet.find("<c r=\"" + Ref + "\"");
    if (at == std::string::npos) return "";
    auto end = Sheet.find("</c>", at);
    auto empty = Sheet.find("/>", at);
    if (empty < end && Sheet.find('>', at) == empty + 1) return Sheet.substr(at, empty + 2 - at);
    return Sheet.substr(at, end == std::string::npos ? std::string::npos : end + 4 - at);
  }
  // The count attribute of a styles section.
  static int Count(const std::string& Styles, const std::string& Section) {
    auto at = Styles.find("<" + Section + " count=\"");
    if (at == std::string::npos) return -1;
    return std::atoi(Styles.c_str() + at + Section.size() + 9);
  }
  // The first line of LibreOffice's CSV of the first sheet.
  static std::string FirstCsvLine(const std::string& File) {
    std::string csv = LibreOfficeCsv(File);
    return csv.substr(0, csv.find('\n'));
  }
};

struct TFormulaCase {
  const char16_t* Formula;
  const char* Xml;     // what the exported cell's result is stored as
  const char* Python;  // openpyxl's data_only value, as Python prints it
  const char* Csv;     // LibreOffice's CSV field at its default settings
};

// Row 1 holds 5, 3 and 2; row 2 the formulas. The application's own
// calculator knows none of these but the last but one: every one of them
// used to be stored with the result 0, shown as 0 by LibreOffice and
// openpyxl. The grid's AVG and ROUND (to whole numbers) are its own: what
// it shows is what is stored, and a reference to a deleted cell is stored
// as the error it shows.
TEST_F(StoredResultsTest, EveryFormulaStoresTheGridsResultOfItsType) {
  const TFormulaCase cases[] = {
      {u"=INT(5.7)", "<v>5</v>", "5", "5"},
      {u"=MOD(A1,B1)", "<v>2</v>", "2", "2"},
      {u"=POWER(17,2)", "<v>289</v>", "289", "289"},
      {u"=SQRT(16)", "<v>4</v>", "4", "4"},
      {u"=CONCATENATE(\"a\",\"b\")", "t=\"str\"", "'ab'", "ab"},
      {u"=AVG(A1:B1)*C1", "<v>8</v>", "8", "8"},
      {u"=ROUND(2.567,1)", "<v>3</v>", "3", "3"},
      {u"=A1*2", "<v>10</v>", "10", "10"},
      {u"=#REF!+1", "t=\"e\"", "'#REF!'", "#REF!"},
  };
  const int n = static_cast<int>(std::size(cases));
  Resize(2, n);
  Text(0, 0, u"5");
  Text(0, 1, u"3");
  Text(0, 2, u"2");
  for (int c = 0; c < n; ++c) Text(1, c, cases[c].Formula);
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  std::string python = "[", csv;
  for (int c = 0; c < n; ++c) {
    const std::string ref = UnicodeToUtf8(XlsCellLabel(1, c));
    const std::string x = CellXml(sheet, ref);
    EXPECT_NE(x.find("<f>"), std::string::npos) << ref << ": " << x;
    EXPECT_NE(x.find(cases[c].Xml), std::string::npos) << UnicodeToUtf8(cases[c].Formula) << ": " << x;
    python += std::string(c ? ", " : "") + cases[c].Python;
    csv += std::string(c ? "," : "") + cases[c].Csv;
  }
  python += "]";
  if (!RereadWithTools()) return;
  if (HaveOpenpyxl()) {
    std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print([ws.cell(2, c).value for c in range(1, ws.max_column + 1)])
)",
                                file);
    EXPECT_NE(out.find(python), std::string::npos) << out << "\nwanted " << python;
  } else {
    ToolMissing("python3-openpyxl");
  }
  if (HaveLibreOffice()) {
    std::string all = LibreOfficeCsv(file);
    std::string second = all.substr(all.find('\n') + 1);
    EXPECT_EQ(second.substr(0, second.find('\n')), csv) << all;
  } else {
    ToolMissing("LibreOffice (libreoffice-calc-nogui)");
  }
}

// Logicals, errors and no result at all: the application's members store
// each as it is given, and the file says which it is.
TEST_F(StoredResultsTest, LogicalsErrorsAndNoResultAreStoredAsSuch) {
  std::string file = NewFile();
  {
    OleVariant app = CreateOleObject(u"Excel.Application");
    OleVariant book = app.Get(u"WorkBooks").Get(u"Add");
    OleVariant sheet = book.Get(u"Sheets", {1});
    struct {
      const char16_t* Formula;
      const char16_t* Member;
      Variant Value;
    } given[] = {
        {u"=NOW()>0", u"FormulaResult", Variant(true)},
        {u"=1>2", u"FormulaResult", Variant(false)},
        {u"=1/0", u"FormulaError", Variant(u"#DIV/0!")},
        {u"=LEFT(\"xyz\",2)", u"FormulaResult", Variant(u"xy")},
        {u"=PI()", u"FormulaResult", Variant(3.25)},
        {u"=RAND()", u"FormulaResult", Variant()},
    };
    int c = 1;
    for (const auto& g : given) {
      OleVariant cell = sheet.Get(u"Cells", {1, c++});
      cell.Set(u"Formula", g.Formula);
      cell.Set(g.Member, g.Value);
    }
    // Not an error value, and not a formula: refused.
    EXPECT_THROW(sheet.Get(u"Cells", {1, 1}).Set(u"FormulaError", u"oops"), EOleError);
    OleVariant plain = sheet.Get(u"Cells", {2, 1});
    plain.Set(u"Value", 4);
    EXPECT_THROW(plain.Set(u"FormulaResult", 5), EOleError);
    book.Call(u"SaveAs", {U(file)});
    book.Call(u"Close");
    app.Call(u"Quit");
  }
  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  const std::pair<const char*, const char*> expected[] = {
      {"A1", "t=\"b\"><f>NOW()&gt;0</f><v>1</v>"}, {"B1", "t=\"b\"><f>1&gt;2</f><v>0</v>"},
      {"C1", "t=\"e\"><f>1/0</f><v>#DIV/0!</v>"}, {"D1", "t=\"str\""},
      {"E1", "<v>3.25</v>"},                      {"F1", "><f>RAND()</f></c>"}};
  for (const auto& [ref, want] : expected) EXPECT_NE(CellXml(sheet, ref).find(want), std::string::npos) << ref << ": " << CellXml(sheet, ref);
  EXPECT_EQ(CellXml(sheet, "F1").find("<v>"), std::string::npos) << CellXml(sheet, "F1");
  // The model reads them back as stored.
  auto back = Load(file);
  EXPECT_EQ(At(*back, 0, 0, 0)->Value.VarType(), varBoolean);
  EXPECT_TRUE(At(*back, 0, 0, 0)->Value.AsBoolean());
  EXPECT_EQ(VarToStr(At(*back, 0, 0, 2)->Value), u"#DIV/0!");
  EXPECT_TRUE(At(*back, 0, 0, 5)->Value.IsEmpty());
  if (!RereadWithTools() || !HaveOpenpyxl()) return;
  std::string out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print([ws.cell(1, c).value for c in range(1, 7)])
)",
                              file);
  EXPECT_NE(out.find("[True, False, '#DIV/0!', 'xy', 3.25, None]"), std::string::npos) << out;
}

// Formulas a spreadsheet program wrote without stored results (openpyxl
// writes none), imported and exported again: the export stores the
// grid's results.
TEST_F(StoredResultsTest, ImportedFormulasGoOutWithTheGridsResults) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  const std::string made = NewFile();
  std::string out = RunPython(R"PY(
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = 6; ws["B1"] = 4; ws["C1"] = "=A1*B1+1"; ws["D1"] = "=SUM(A1:C1)"; ws["E1"] = "=MAX(A1,B1)-MIN(A1,B1)"
wb.save(sys.argv[1]); print("ok")
)PY",
                              made);
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  ASSERT_TRUE(Grid->ImportFromExcel(U(made), nullptr));
  ASSERT_EQ(TextAt(Grid, 0, 2), u"=A1*B1+1");
  const double shown[] = {25, 35, 2};
  for (int c = 2; c < 5; ++c) ASSERT_EQ(Grid->Cells(0, c)->GetFormulaValue().AsDouble(), shown[c - 2]) << c;
  std::string file = NewFile();
  ASSERT_TRUE(Grid->ExportToExcel(U(file), nullptr));
  if (!RereadWithTools()) return;
  out = RunPython(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
print([ws.cell(1, c).value for c in range(1, 6)])
)",
                  file);
  EXPECT_NE(out.find("[6, 4, 25, 35, 2]"), std::string::npos) << out;
  if (HaveLibreOffice()) {
    EXPECT_EQ(FirstCsvLine(file), "6,4,25,35,2");
  }
}

// Sheet "Sum" (first) sums sheet "Target" through the defined name Amounts,
// through Total (a name using Amounts), and through a name local to the
// sheet; "Other" refers to nothing exported. LibreOffice made the book and
// stored the results of its day. The grid exports 100, 200, 300 into
// Target: LibreOffice at its default settings shows the new sums.
TEST_F(StoredResultsTest, ResultsReachedThroughDefinedNamesAreNotLeftStale) {
  VELT_REQUIRE_TOOL(HaveOpenpyxl(), "python3-openpyxl");
  VELT_REQUIRE_TOOL(HaveLibreOffice(), "LibreOffice (libreoffice-calc-nogui)");
  const std::string made = NewFile();
  std::string out = RunPython(R"PY(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook(); s = wb.active; s.title = "Sum"
t = wb.create_sheet("Target"); o = wb.create_sheet("Other")
for r in range(1, 4): t.cell(r, 1, r)
o["A1"] = 7
def name(n, v):
    d = DefinedName(n, attr_text=v)
    if hasattr(wb.defined_names, "append"): wb.defined_names.append(d)
    else: wb.defined_names[n] = d
name("Amounts", "Target!$A$1:$A$3"); name("Total", "SUM(Amounts)"); name("Seven", "Other!$A$1")
s["A1"] = "=SUM(Amounts)"; s["B1"] = "=Total*2"; s["C1"] = "=Seven+1"; s["D1"] = "=SUM(Target!A1:A3)"
wb.save(sys.argv[1]); print("ok")
)PY",
                              made);
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  const std::string dir = LibreOfficeConvert(made, "xlsx", true);
  const std::string file = NewFile();
  RunCapture("mv '" + dir + "/" + made.substr(made.rfind('/') + 1) + "' '" + file + "'; rm -rf '" + dir + "'");
  ASSERT_EQ(FirstCsvLine(file), "6,12,8,6") << "LibreOffice stored no results";
  const std::string otherBefore = Part(file, "xl/worksheets/sheet3.xml");
  Resize(3, 1);
  Text(0, 0, u"100");
  Text(1, 0, u"200");
  Text(2, 0, u"300");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  EXPECT_EQ(FirstCsvLine(file), "600,1200,8,600");
  // The formula that reaches nothing exported keeps its result, and the
  // sheet nothing reached stays as it was.
  EXPECT_NE(CellXml(Part(file, "xl/worksheets/sheet1.xml"), "C1").find("<v>8</v>"), std::string::npos);
  EXPECT_EQ(Part(file, "xl/worksheets/sheet3.xml"), otherBefore);
}

// Twelve exports into one workbook: the styles part grows with the first
// and stays as it is after it.
TEST_F(StoredResultsTest, RepeatedExportsReuseTheirStyles) {
  std::string file = NewFile();
  {
    TXlsWorkbook book;
    book.Sheets[0]->At(0, 0).Value = Variant(u"mine");
    SaveXlsx(book, U(file));
  }
  Resize(3, 3);
  Text(0, 0, u"bold");
  Grid->Cells(0, 0)->GetFont()->SetStyle(TFontStyles() << fsBold);
  Text(0, 1, u"filled");
  Grid->Cells(0, 1)->SetBackColor(0x00FFFF);
  Text(1, 1, u"12.5");
  Text(2, 2, u"=B2*2");
  std::string stylesAfterFirst;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, true, nullptr, false, 1, u""));
    const std::string styles = Part(file, "xl/styles.xml");
    if (round == 0) stylesAfterFirst = styles;
    for (const char* sec : {"numFmts", "fonts", "fills", "borders", "cellXfs"})
      EXPECT_EQ(Count(styles, sec), Count(stylesAfterFirst, sec)) << sec;
    if (round == 11) {
      EXPECT_EQ(styles, stylesAfterFirst);
    }
  }
  auto back = Load(file);
  EXPECT_EQ(Str(At(*back, 0, 0, 0)), "mine");
  EXPECT_EQ(Str(At(*back, 1, 0, 0)), "bold");
  EXPECT_TRUE(back->StyleOf(At(*back, 1, 0, 0)).Font.Bold);
  EXPECT_EQ(back->StyleOf(At(*back, 1, 0, 1)).Fill, std::optional<TColor>(0x00FFFF));
  EXPECT_EQ(Str(At(*back, 1, 2, 2)), "=B2*2");
}

// The reader takes at most XlsReadLimits().MaxSheets sheets: an export into
// an index at or past it answers false at once and makes no file; the last
// index it can read is written and read back.
TEST_F(StoredResultsTest, ASheetIndexTheReaderCannotReadBackIsRefused) {
  const std::size_t was = XlsReadLimits().MaxSheets;
  struct TRestore {
    std::size_t Was;
    ~TRestore() { XlsReadLimits().MaxSheets = Was; }
  } restore{was};
  Resize(1, 1);
  Text(0, 0, u"7");
  for (int index : {1000, 2000000000}) {
    std::string file = NewFile();
    EXPECT_FALSE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, index, u"")) << index;
    EXPECT_FALSE(FileExists(U(file))) << index;
  }
  XlsReadLimits().MaxSheets = 6;
  std::string file = NewFile();
  EXPECT_FALSE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 6, u""));
  EXPECT_FALSE(FileExists(U(file)));
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 5, u""));
  auto back = Load(file);
  ASSERT_EQ(back->Sheets.size(), 6u);
  EXPECT_EQ(Str(At(*back, 5, 0, 0)), "7");
  // The application adds no sheet past the limit either.
  OleVariant app = CreateOleObject(u"Excel.Application");
  app.Get(u"WorkBooks").Call(u"Open", {U(file)});
  OleVariant book = app.Get(u"ActiveWorkBook");
  EXPECT_THROW(book.Get(u"Sheets").Get(u"Add"), EOleError);
  EXPECT_EQ(book.Get(u"Sheets").Get(u"Count").Value().AsInteger(), 6);
  book.Set(u"Saved", true);
  book.Call(u"Close");
  app.Call(u"Quit");
}

// Writers spell quoted sheet names in formulas differently: LibreOffice
// stores "'Tom''s Q'!A1" as "&apos;Tom&apos;&apos;s Q&apos;!A1", others use
// "&#39;" or the plain quote. Every spelling reaching the sheet exported
// into loses its stale result; a formula reaching another sheet keeps its own.
TEST_F(StoredResultsTest, StaleResultsAreFoundWhateverTheSheetNamesEntities) {
  const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const char* spellings[] = {
      "&apos;Tom&apos;&apos;s Q&apos;!A1*2",
      "&#39;Tom&#39;&#39;s Q&#39;!A1*2",
      "&#x27;tom&#x27;&#x27;S q&#x27;!A1*2",
      "'Tom''s Q'!A1*2",
      "SUM(&apos;Tom&apos;&apos;s Q&apos;!A1:A2)",
  };
  std::string cells;
  char col = 'A';
  for (const char* f : spellings)
    cells += std::string("<c r=\"") + col++ + "1\"><f>" + f + "</f><v>10</v></c>";
  cells += std::string("<c r=\"") + col + "1\"><f>&apos;Tom&apos;&apos;s R&apos;!A1*2</f><v>14</v></c>";
  auto p = WorkbookParts("<row r=\"1\">" + cells + "</row>");
  p["xl/workbook.xml"] =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + R +
      R"("><sheets><sheet name="Sum" sheetId="1" r:id="rId1"/><sheet name="Tom&apos;s Q" sheetId="2" r:id="rId7"/>)"
      R"(<sheet name="Tom&apos;s R" sheetId="3" r:id="rId8"/></sheets></workbook>)";
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.rfind("</Relationships>"), "<Relationship Id=\"rId7\" Type=\"" + R +
                                                   "/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId8\" Type=\"" +
                                                   R + "/worksheet\" Target=\"worksheets/sheet3.xml\"/>");
  for (const char* n : {"2", "3"})
    p[std::string("xl/worksheets/sheet") + n + ".xml"] =
        R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1"><v>)" +
        std::string(*n == '2' ? "5" : "7") + "</v></c></row></sheetData></worksheet>";
  const std::string file = NewFile();
  WriteBytes(file, ZipParts(p));
  Resize(1, 1);
  Text(0, 0, u"50");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const std::string sum = Part(file, "xl/worksheets/sheet1.xml");
  col = 'A';
  for (const char* f : spellings) {
    const std::string c = CellXml(sum, std::string(1, col++) + "1");
    EXPECT_EQ(c.find("<v>"), std::string::npos) << f << ": " << c;
    EXPECT_NE(c.find("<f>"), std::string::npos) << f << ": " << c;
  }
  EXPECT_NE(CellXml(sum, std::string(1, col) + "1").find("<v>14</v>"), std::string::npos) << sum;
}

// Staleness crosses sheets both ways: "Sum" reaches the target directly and
// "Mid" through "Sum"; "Sum" also reads "Mid", so its second result turns
// stale only once "Mid" lost its own. The sheet reaching nothing keeps its.
TEST_F(StoredResultsTest, StaleResultsFollowSheetsThatTurnStaleLater) {
  const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  auto p = WorkbookParts(R"(<row r="1"><c r="A1"><f>Target!A1</f><v>1</v></c><c r="B1"><f>Mid!A1+1</f><v>2</v></c></row>)");
  p["xl/workbook.xml"] =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + R +
      R"("><sheets><sheet name="Sum" sheetId="1" r:id="rId1"/><sheet name="Target" sheetId="2" r:id="rId7"/>)"
      R"(<sheet name="Mid" sheetId="3" r:id="rId8"/><sheet name="Calm" sheetId="4" r:id="rId9"/></sheets></workbook>)";
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  for (int k : {2, 3, 4})
    rels.insert(rels.rfind("</Relationships>"), "<Relationship Id=\"rId" + std::to_string(k + 5) + "\" Type=\"" + R +
                                                     "/worksheet\" Target=\"worksheets/sheet" + std::to_string(k) + ".xml\"/>");
  const std::string head =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">)";
  p["xl/worksheets/sheet2.xml"] = head + R"(<c r="A1"><v>1</v></c></row></sheetData></worksheet>)";
  p["xl/worksheets/sheet3.xml"] = head + R"(<c r="A1"><f>Sum!A1</f><v>1</v></c></row></sheetData></worksheet>)";
  p["xl/worksheets/sheet4.xml"] = head + R"(<c r="A1"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>)";
  const std::string file = NewFile();
  WriteBytes(file, ZipParts(p));
  Resize(1, 1);
  Text(0, 0, u"50");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const std::string sum = Part(file, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CellXml(sum, "A1").find("<v>"), std::string::npos) << sum;
  EXPECT_EQ(CellXml(sum, "B1").find("<v>"), std::string::npos) << sum;
  EXPECT_EQ(CellXml(Part(file, "xl/worksheets/sheet3.xml"), "A1").find("<v>"), std::string::npos);
  EXPECT_EQ(Part(file, "xl/worksheets/sheet4.xml"), p["xl/worksheets/sheet4.xml"]);
}

// Defined names from strangers: a chain of thousands of names listed from
// its far end, and names that refer to each other in a circle. The chain
// reaches the sheet exported into and its formula loses its result; the
// circle reaches nothing and its formula keeps its own.
TEST_F(StoredResultsTest, LongChainsAndCirclesOfDefinedNames) {
  const std::string R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const int n = 3000;
  std::string names;
  for (int k = n - 1; k > 0; --k)
    names += "<definedName name=\"N" + std::to_string(k) + "\">N" + std::to_string(k - 1) + "+1</definedName>";
  names += R"(<definedName name="N0">Target!$A$1</definedName>)";
  names += R"(<definedName name="Ring1">Ring2*2</definedName><definedName name="Ring2">Ring1+1</definedName>)";
  names += R"(<definedName name="Ring3" localSheetId="0">Ring1</definedName>)";
  auto p = WorkbookParts("<row r=\"1\"><c r=\"A1\"><f>N" + std::to_string(n - 1) +
                         R"(*2</f><v>1</v></c><c r="B1"><f>Ring3</f><v>5</v></c></row>)");
  p["xl/workbook.xml"] =
      R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" + R +
      R"("><sheets><sheet name="Sum" sheetId="1" r:id="rId1"/><sheet name="Target" sheetId="2" r:id="rId7"/></sheets><definedNames>)" +
      names + "</definedNames></workbook>";
  std::string& rels = p["xl/_rels/workbook.xml.rels"];
  rels.insert(rels.rfind("</Relationships>"),
              "<Relationship Id=\"rId7\" Type=\"" + R + "/worksheet\" Target=\"worksheets/sheet2.xml\"/>");
  p["xl/worksheets/sheet2.xml"] =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)";
  const std::string file = NewFile();
  WriteBytes(file, ZipParts(p));
  Resize(1, 1);
  Text(0, 0, u"50");
  ASSERT_TRUE(Grid->ExportToExcel(U(file), u"", nullptr, false, nullptr, false, 1, u""));
  const std::string sum = Part(file, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(CellXml(sum, "A1").find("<v>"), std::string::npos) << CellXml(sum, "A1");
  EXPECT_NE(CellXml(sum, "B1").find("<v>5</v>"), std::string::npos) << CellXml(sum, "B1");
}

}  // namespace
}  // namespace velt::testing
