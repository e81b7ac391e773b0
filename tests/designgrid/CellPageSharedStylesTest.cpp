// The Cell page on a block of an imported workbook whose cells of equal
// style share one record: each edit reaches the block's cells only; every
// other cell of the group reads as imported, and the document saved loads
// back into the same cells.
#include "DesignPagesFixture.h"

#include <set>

#include "grid/CellAttributes.h"
#include "platform/system/SysUtils.h"
#include "support/XlsxTools.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

class CellPageSharedStylesTest : public DesignPagesFixture {
 protected:
  void TearDown() override {
    if (!File.empty()) std::remove(File.c_str());
    DesignPagesFixture::TearDown();
  }
  // Ten rows: A bold numbers, B yellow and centred, C:E framed texts.
  void Import() {
    File = test_support::TempName(".xlsx");
    const std::string out = test_support::RunPython(R"(
import sys, openpyxl
from openpyxl.styles import Font, PatternFill, Border, Side, Alignment
wb = openpyxl.Workbook(); ws = wb.active
thin = Side(style="thin")
for r in range(1, 11):
    ws.cell(row=r, column=1, value=r).font = Font(bold=True)
    b = ws.cell(row=r, column=2, value="B%d" % r)
    b.fill = PatternFill("solid", fgColor="FFFF00"); b.alignment = Alignment(horizontal="center")
    for c in range(3, 6):
        ws.cell(row=r, column=c, value="x").border = Border(left=thin, right=thin, top=thin, bottom=thin)
wb.save(sys.argv[1]); print("ok")
)",
                                                    "'" + File + "'");
    ASSERT_NE(out.find("ok"), std::string::npos) << out;
    ASSERT_TRUE(Grid->ImportFromExcel(plat::Utf8ToUnicode(File), nullptr));
    ASSERT_EQ(Grid->PeekCell(2, 1)->GetData(), Grid->PeekCell(8, 1)->GetData()) << "column B shares";
  }
  std::vector<std::string> Cells() {
    std::vector<std::string> all;
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Grid->GetCols(); ++c) {
        TCellInfo* cell = Grid->PeekCell(r, c);
        all.push_back(cell ? Describe(cell) : "-");
      }
    return all;
  }
  std::string File;
};

// Each edit on the block B3:C5: the cells outside the block and not
// touching it read exactly as before; the block's cells take the value.
TEST_F(CellPageSharedStylesTest, AnEditOnABlockReachesTheBlockAndNoOtherSharingCell) {
  VELT_REQUIRE_TOOL(test_support::HaveOpenpyxl(), "python3-openpyxl");
  Import();
  if (HasFatalFailure()) return;
  struct TCase {
    const char16_t* Row;
    const char16_t* Text;
    std::function<bool(TCellInfo*)> Took;
  };
  const TCase Cases[] = {
      {u"BackColor", u"clRed", [](TCellInfo* C) { return C->GetBackColor() == plat::clRed; }},
      {u"HorAlignment", u"1", [](TCellInfo* C) { return C->GetHorAlignment() == taRightJustify; }},
      {u"Digits", u"4", [](TCellInfo* C) { return C->GetDigits() == 4; }},
      {u"ReadOnly", u"True", [](TCellInfo* C) { return C->GetReadOnly(); }},
      {u"Tag", u"t", [](TCellInfo* C) { return C->GetTag() == u"t"; }},
  };
  const int Cols = Grid->GetCols();
  for (const TCase& K : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(K.Row));
    const std::vector<std::string> Before = Cells();
    Block(2, 1, 4, 2);
    Edit(Ctx.CellInspector, K.Row, K.Text);
    const std::vector<std::string> After = Cells();
    for (int r = 2; r <= 4; ++r)
      for (int c = 1; c <= 2; ++c) EXPECT_TRUE(K.Took(Grid->PeekCell(r, c))) << r << "," << c;
    for (int r = 0; r < Grid->GetRows(); ++r)
      for (int c = 0; c < Cols; ++c) {
        if (r >= 1 && r <= 5 && c <= 3) continue;  // the block and what touches it
        const size_t I = static_cast<size_t>(r * Cols + c);
        EXPECT_EQ(After[I], Before[I]) << r << "," << c;
      }
    Go(9, 0);
  }
  // What was saved loads back into the same cells.
  plat::TMemoryStream S;
  Grid->SaveToStream(&S, false, true);
  const std::vector<std::string> Saved = Cells();
  auto* Other = new TVeltGrid(Form);
  Other->SetParent(Form);
  S.SetPosition(0);
  Other->LoadFromStream(&S);
  std::vector<std::string> Loaded;
  for (int r = 0; r < Other->GetRows(); ++r)
    for (int c = 0; c < Other->GetCols(); ++c) {
      TCellInfo* cell = Other->PeekCell(r, c);
      Loaded.push_back(cell ? Describe(cell) : "-");
    }
  EXPECT_EQ(Loaded, Saved);
  delete Other;
}

}  // namespace
}  // namespace velt::testing
