// An imported workbook's cells of equal style share one style record. Each
// kind of write to one cell of a sharing group leaves the group's other
// cells as they were: the grid reads and saves exactly what a twin whose
// cells each hold a record of their own reads and saves after the same
// write.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "grid/CellAttributes.h"
#include "platform/system/SysUtils.h"
#include "support/SharedStylesFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

// Fonts 0 plain, 1 bold; fill 2 yellow; border 1 on every side; styles:
// 1 bold, 2 yellow and centred, 3 framed.
const char* const Styles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
    R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/></patternFill></fill></fills>)"
    R"(<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>)"
    R"(<border><left style="thin"><color rgb="FFFF0000"/></left><right style="medium"/><top style="thin"/>)"
    R"(<bottom style="thick"/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1" applyAlignment="1"><alignment horizontal="center"/></xf>)"
    R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="1" xfId="0" applyBorder="1"/></cellXfs></styleSheet>)";

constexpr int Rows = 8, Cols = 5;
// The cell every write goes to: B3, yellow and centred like the rest of
// column B below the first row.
constexpr int WR = 2, WC = 1;

class ImportSharedStylesTest : public SharedStylesFixture {
 protected:
  void SetUp() override {
    SharedStylesFixture::SetUp();
    File = Workbook();
  }
  // Row 1 bold, column B yellow and centred below it, C4 framed, D6:E7
  // merged; numbers in column A, texts elsewhere.
  std::string Workbook() {
    std::string data;
    for (int r = 1; r <= Rows; ++r) {
      data += "<row r=\"" + std::to_string(r) + "\">";
      for (int c = 0; c < Cols; ++c) {
        const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
        const int style = r == 1 ? 1 : c == 1 ? 2 : ref == "C4" ? 3 : 0;
        data += "<c r=\"" + ref + "\" s=\"" + std::to_string(style) + "\"";
        data += c == 0 ? "><v>" + std::to_string(r * 10) + "</v></c>"
                       : " t=\"inlineStr\"><is><t>" + ref + "</t></is></c>";
      }
      data += "</row>";
    }
    return StyledWorkbook(data, Styles, R"(<mergeCells count="1"><mergeCell ref="D6:E7"/></mergeCells>)");
  }
  std::string File;
};

// The import gives equal styles one record, whatever the cells' texts.
TEST_F(ImportSharedStylesTest, CellsOfEqualStyleShareOneRecord) {
  ASSERT_TRUE(Grid->ImportFromExcel(U(File), nullptr));
  ASSERT_EQ(Grid->GetRows(), Rows);
  ASSERT_EQ(Grid->GetCols(), Cols);
  std::set<const TCellRec*> records;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      ASSERT_NE(Grid->PeekCell(r, c), nullptr);
      ASSERT_NE(Grid->PeekCell(r, c)->GetData(), nullptr) << r << "," << c;
      records.insert(Grid->PeekCell(r, c)->GetData());
    }
  EXPECT_LT(records.size(), 16u) << "40 cells of a few styles";
  EXPECT_EQ(Grid->PeekCell(WR, WC)->GetData(), Grid->PeekCell(6, WC)->GetData());
  EXPECT_EQ(Grid->PeekCell(1, 4)->GetData(), Grid->PeekCell(3, 4)->GetData());
  EXPECT_NE(Grid->PeekCell(0, 0)->GetData(), Grid->PeekCell(1, 0)->GetData()) << "bold and plain";
  // What the workbook holds, read through the shared records.
  EXPECT_EQ(Grid->PeekCell(6, WC)->GetBackColor(), 0x00FFFF);
  EXPECT_EQ(Grid->PeekCell(6, WC)->GetHorAlignment(), taCenter);
  EXPECT_EQ(Grid->PeekCell(6, WC)->GetText(), u"B7");
  EXPECT_EQ(Grid->PeekCell(5, 3)->GetCols(), 2);
  EXPECT_FALSE(Grid->PeekCell(6, 4)->GetNeedDraw());
  EXPECT_TRUE(Grid->PeekCell(3, 2)->GetLeftFrame());
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetBottomFrameWidth(), 3);
}

// Each kind of write to B3, made to the imported grid and to a twin whose
// cells were given records of their own: both grids read the same in every
// cell and save the same document.
TEST_F(ImportSharedStylesTest, AWriteToOneCellOfASharingGroupLeavesTheOthersAsTheyWere) {
  TFontStyles bold;
  bold.Include(fsBold);
  const std::vector<std::pair<const char*, std::function<void(TCustomVeltGrid*)>>> writes = {
      {"horizontal alignment", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetHorAlignment(taRightJustify); }},
      {"vertical alignment", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetVerAlignment(vtaTop); }},
      {"word wrap", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetWordWrap(true); }},
      {"font", [&](TCustomVeltGrid* G) { G->Cells(WR, WC)->GetFont()->SetStyle(bold); }},
      {"back colour", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetBackColor(clRed); }},
      {"bias colour", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetBiasColor(clBlue); }},
      {"frame",
       [](TCustomVeltGrid* G) {
         TCellInfo* c = G->Cells(WR, WC);
         c->SetLeftFrame(true), c->SetLeftFrameWidth(3), c->SetLeftFrameColor(clGreen);
         c->SetBottomFrame(true), c->SetBottomFrameStyle(psDot);
       }},
      {"grid lines on", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetTopLine(true), G->Cells(WR, WC)->SetRightLine(true); }},
      {"raised look", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetCtl3D(true); }},
      {"merge across", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetCols(2); }},
      {"merge down", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetRows(3); }},
      {"number format",
       [](TCustomVeltGrid* G) {
         TCellInfo* c = G->Cells(WR, WC);
         c->SetValueType(vtFloat), c->SetDigits(3), c->SetThousandSeparators(true), c->SetTrimZero(true);
       }},
      {"number text", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetAsFloat(2.5); }},
      {"formula", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetText(u"=A1+A2"); }},
      {"side texts",
       [](TCustomVeltGrid* G) {
         G->Cells(WR, WC)->SetLeftText(u"L");
         G->Cells(WR, WC)->SetRightText(u"R");
       }},
      {"text-only fields",
       [](TCustomVeltGrid* G) {
         TCellInfo* c = G->Cells(WR, WC);
         c->SetHint(u"hint"), c->SetTag(u"tag"), c->SetMask(u"000;1;_"), c->SetFieldName(u"Amount");
         c->SetValueChecked(u"yes"), c->SetValueUnChecked(u"no");
       }},
      {"name", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->SetName(u"Total"); }},
      {"check box",
       [](TCustomVeltGrid* G) {
         G->Cells(WR, WC)->SetCellType(ctCheckBox);
         G->Cells(WR, WC)->SetChecked(true);
       }},
      {"margins and increment",
       [](TCustomVeltGrid* G) {
         TCellInfo* c = G->Cells(WR, WC);
         c->SetTextLMargin(5), c->SetGraphicBMargin(2), c->SetIncrement(0.25), c->SetFontAngle(90);
       }},
      {"flags",
       [](TCustomVeltGrid* G) {
         TCellInfo* c = G->Cells(WR, WC);
         c->SetReadOnly(true), c->SetFixCell(true), c->SetAutoHeight(true), c->SetPrintable(false);
         c->SetParent_Font(true);
         c->SetCharCase(ecUpperCase), c->SetTabNextRow(4), c->SetTabNextCol(0);
       }},
      {"copy of another cell", [](TCustomVeltGrid* G) { G->Cells(WR, WC)->Assign(G->Cells(3, 2)); }},
      {"column colour", [](TCustomVeltGrid* G) { G->Columns(WC)->SetBackColor(clLime); }},
      {"column read-only", [](TCustomVeltGrid* G) { G->Columns(WC)->SetReadOnly(true); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    TVeltGrid* shared = NewGrid();
    TVeltGrid* own = NewGrid();
    ASSERT_TRUE(shared->ImportFromExcel(U(File), nullptr));
    ASSERT_TRUE(own->ImportFromExcel(U(File), nullptr));
    ASSERT_EQ(shared->PeekCell(WR, WC)->GetData(), shared->PeekCell(6, WC)->GetData()) << "shared before";
    std::set<const TCellRec*> records;
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < Cols; ++c) records.insert(own->PeekCell(r, c)->EditData());
    ASSERT_EQ(records.size(), static_cast<size_t>(Rows * Cols)) << "the twin's records are its cells' own";
    const std::vector<std::string> before = Cells(shared);
    EXPECT_EQ(before, Cells(own));
    EXPECT_EQ(Document(shared), Document(own));

    write(shared);
    write(own);
    const std::vector<std::string> after = Cells(shared);
    EXPECT_NE(after, before) << "the write changes the grid";
    const std::vector<std::string> twin = Cells(own);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], twin[i]);
    EXPECT_EQ(Document(shared), Document(own));
    // A write to the cell leaves the group's cells away from B3 and its
    // neighbours as imported.
    if (std::string(what).rfind("column", 0) != 0) {
      for (int r : {5, 7}) EXPECT_EQ(after[static_cast<size_t>(r * Cols + WC)], before[static_cast<size_t>(r * Cols + WC)]);
    }
    delete shared;
    delete own;
  }
}

// A document saved after the import loads back into a grid that reads the
// same in every cell.
TEST_F(ImportSharedStylesTest, TheSavedDocumentLoadsBackIntoTheSameCells) {
  ASSERT_TRUE(Grid->ImportFromExcel(U(File), nullptr));
  const std::string doc = Document(Grid);
  TVeltGrid* other = NewGrid();
  TMemoryStream s;
  s.WriteBuffer(doc.data(), static_cast<int>(doc.size()));
  s.SetPosition(0);
  other->LoadFromStream(&s);
  EXPECT_EQ(Cells(other), Cells(Grid));
}

}  // namespace
}  // namespace velt::testing
