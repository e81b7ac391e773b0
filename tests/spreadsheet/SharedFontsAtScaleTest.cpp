// A large import whose cells share a few fonts: a paint handler that
// recolours the font of each cell it draws in one column reaches those
// cells only, and the document saved from the import equals, byte for
// byte, the one saved from a twin whose cells each hold a font of their
// own; it loads back into the same fonts.

#include <gtest/gtest.h>

#include <set>

#include "grid/CellAttributes.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "support/SharedStylesFixture.h"

using namespace plat;
using namespace test_support;

namespace velt::testing {
namespace {

// Fonts: 0 Calibri, 1 bold Calibri, 2 italic Arial 14 in blue; style s
// uses font s.
const char* const FontStyles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font><font><b/><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><i/><sz val="14"/><color rgb="FF0000FF"/><name val="Arial"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/>)"
    R"(<xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs></styleSheet>)";

constexpr int BigRows = 200, BigCols = 40;  // 8,000 cells, 100x the small fixtures

class SharedFontsAtScaleTest : public SharedStylesFixture {
 protected:
  // BigRows alternate bold and blue italic; every fifth column plain.
  static int StyleAt(int R, int C) { return C % 5 == 4 ? 0 : R % 2 == 0 ? 1 : 2; }
  std::string Workbook() {
    std::string data;
    for (int r = 0; r < BigRows; ++r) {
      data += "<row r=\"" + std::to_string(r + 1) + "\">";
      for (int c = 0; c < BigCols; ++c) {
        std::string ref;
        for (int n = c + 1; n > 0; n = (n - 1) / 26) ref.insert(ref.begin(), static_cast<char>('A' + (n - 1) % 26));
        ref += std::to_string(r + 1);
        data += "<c r=\"" + ref + "\" s=\"" + std::to_string(StyleAt(r, c)) + "\"><v>" +
                std::to_string(r * 1000 + c) + "</v></c>";
      }
      data += "</row>";
    }
    return StyledWorkbook(data, FontStyles);
  }
  static std::string FontOf(TCustomVeltGrid* G, int R, int C) {
    TCellInfo* cell = G->PeekCell(R, C);
    TFont* f = cell && cell->PeekFont() ? cell->PeekFont() : G->GetFont();
    return UnicodeToUtf8(f->GetName()) + "/" + std::to_string(f->GetSize()) + "/" +
           std::to_string(static_cast<long long>(f->GetColor())) + "/" + std::to_string(f->GetStyle().Word(0));
  }
  static size_t DistinctFonts(TCustomVeltGrid* G) {
    std::set<const TFont*> fonts;
    for (int r = 0; r < G->GetRows(); ++r)
      for (int c = 0; c < G->GetCols(); ++c)
        if (TCellInfo* cell = G->PeekCell(r, c)) fonts.insert(cell->PeekFont());
    return fonts.size();
  }
};

TEST_F(SharedFontsAtScaleTest, SavedDocumentEqualsTheTwinsAndLoadsBack) {
  const std::string file = Workbook();
  TVeltGrid* Shared = NewGrid();
  TVeltGrid* Own = NewGrid();
  ASSERT_TRUE(Shared->ImportFromExcel(U(file), nullptr));
  ASSERT_TRUE(Own->ImportFromExcel(U(file), nullptr));
  ASSERT_EQ(Shared->GetRows(), BigRows);
  ASSERT_EQ(Shared->GetCols(), BigCols);
  EXPECT_LE(DistinctFonts(Shared), 3u) << "bold, blue italic, and none or the plain one";
  for (int r = 0; r < BigRows; ++r)
    for (int c = 0; c < BigCols; ++c)
      if (TCellInfo* cell = Own->PeekCell(r, c))
        if (cell->PeekFont()) cell->GetFont();
  ASSERT_GT(DistinctFonts(Own), static_cast<size_t>(BigRows * BigCols / 2));
  const std::string doc = Document(Shared);
  EXPECT_TRUE(doc == Document(Own)) << "the import's document differs from its twin's";

  TVeltGrid* Back = NewGrid();
  {
    TMemoryStream s;
    s.WriteBuffer(doc.data(), static_cast<int>(doc.size()));
    s.SetPosition(0);
    Back->LoadFromStream(&s);
  }
  ASSERT_EQ(Back->GetRows(), BigRows);
  for (int r = 0; r < BigRows; r += 7)
    for (int c = 0; c < BigCols; ++c) {
      EXPECT_EQ(FontOf(Back, r, c), FontOf(Shared, r, c)) << r << "," << c;
      EXPECT_EQ(Back->PeekCell(r, c)->GetText(), Shared->PeekCell(r, c)->GetText()) << r << "," << c;
    }
  delete Back;
  delete Own;
  delete Shared;
}

// The handler strikes on every draw: each cell of column B it draws gets a
// red font of its own; the cells of column A and C sharing that font keep
// theirs, painted again and again.
TEST_F(SharedFontsAtScaleTest, APaintHandlerRecolouringOneColumnReachesThatColumnOnly) {
  TVeltGrid* G = NewGrid();
  ASSERT_TRUE(G->ImportFromExcel(U(Workbook()), nullptr));
  std::vector<std::string> before;
  for (int r = 0; r < BigRows; ++r)
    for (int c = 0; c < BigCols; ++c) before.push_back(FontOf(G, r, c));
  int strikes = 0;
  G->OnDrawCell = [G, &strikes](TObject*, int Row, int Col, TCanvas*, const TRect&, bool&) {
    if (Col != 1 || Row >= G->GetRows()) return;
    TCellInfo* cell = G->PeekCell(Row, Col);
    if (!cell || !cell->PeekFont()) return;
    ++strikes;
    cell->GetFont()->SetColor(clRed);
  };
  G->SetBounds(0, 0, 900, 700);
  for (int pass = 0; pass < 3; ++pass) {
    G->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
    G->SetTopRow(std::min(BigRows - 1, G->GetTopRow() + 15));
    plat::HeadlessHost::RunUntilIdle();
  }
  G->OnDrawCell = nullptr;
  ASSERT_GT(strikes, 0);
  int red = 0;
  for (int r = 0; r < BigRows; ++r)
    for (int c = 0; c < BigCols; ++c) {
      const std::string now = FontOf(G, r, c);
      if (c == 1 && now != before[static_cast<size_t>(r * BigCols + c)]) {
        ++red;
        EXPECT_EQ(G->PeekCell(r, c)->PeekFont()->GetColor(), clRed);
      } else {
        EXPECT_EQ(now, before[static_cast<size_t>(r * BigCols + c)]) << r << "," << c;
      }
    }
  EXPECT_GT(red, 0);
  delete G;
}

}  // namespace
}  // namespace velt::testing
