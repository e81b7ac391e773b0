// The seed files of the cell-block fuzz driver (fuzz/corpus/cell_block):
// blocks saved from real sheets, each led by the byte that chooses the
// driver's load and paste position. Every seed must read whole and load
// into a grid, so that the fuzzer starts past the header, showing what the
// sheet it was saved from showed. With
// VELT_WRITE_SEEDS set the test writes the seeds from the sheets below.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "grid/CellAttributes.h"
#include "grid/GridFixture.h"
#include "grid/data/CellBlocks.h"
#include "platform/graphics/Jpeg.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BlockOf(TCustomVeltGrid* G, int Row, int Col, int Rows, int Cols) {
  plat::TMemoryStream S;
  G->SaveCellsToStream(Row, Col, Rows, Cols, &S);
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return Bytes(P, P + S.GetSize());
}

// The driver's first byte: load mode (0 plain, 1 sizes applied, 2 hidden
// rows and columns skipped, 3 texts only) and the paste row and column.
std::uint8_t Lead(int Mode, int Row, int Col) { return static_cast<std::uint8_t>(Mode | (Row << 2) | (Col << 5)); }

struct TSeed {
  const char* Name;
  int Mode, Row, Col;
  std::function<void(TCustomVeltGrid*)> Fill;
  int Rows, Cols;  // the block saved from (0, 0)
};

void Pictures(TCustomVeltGrid* G) {
  plat::TBitmap Bmp;
  Bmp.SetPixelFormat(plat::pf24bit);
  Bmp.SetSize(5, 4);
  Bmp.GetCanvas()->GetBrush()->SetColor(plat::clBlue);
  Bmp.GetCanvas()->FillRect(plat::TRect(0, 0, 5, 4));
  G->Cells(0, 0)->GetGraphic()->Assign(&Bmp);
  plat::TJPEGImage Jpeg;
  Jpeg.Assign(&Bmp);
  Jpeg.Compress();
  G->Cells(0, 1)->GetGraphic()->SetGraphic(&Jpeg);
  GIFImageInitialize();
  plat::TBitmap Eight;
  Eight.Assign(&Bmp);
  Eight.SetPixelFormat(plat::pf8bit);
  TGIFImage Gif;
  Gif.Assign(&Eight);
  G->Cells(1, 0)->GetGraphic()->SetGraphic(&Gif);
  G->Cells(1, 1)->SetStretch(true);
  G->Cells(1, 1)->SetText(u"beside the pictures");
}

const std::vector<TSeed>& Seeds() {
  static const std::vector<TSeed> List = {
      {"every_attribute", 0, 0, 0, [](TCustomVeltGrid* G) { velt::testing::DressCell(G, G->Cells(1, 1)); }, 4, 4},
      {"every_attribute_sizes_applied", 1, 1, 1,
       [](TCustomVeltGrid* G) {
         velt::testing::DressCell(G, G->Cells(0, 0));
         G->SetColWidth(0, 91);
         G->SetRowHeight(1, 37);
       },
       3, 3},
      {"merges_and_formulas", 0, 0, 0,
       [](TCustomVeltGrid* G) {
         G->Cells(0, 0)->SetText(u"7");
         G->Cells(0, 1)->SetText(u"=A1*3");
         G->Cells(1, 0)->SetText(u"=SUM(A1:B1)");
         G->MergeCells(2, 0, 3, 2);
         G->Cells(2, 0)->SetText(u"merged 合并");
         G->MergeCells(0, 3, 2, 3);
       },
       4, 4},
      {"pictures", 0, 0, 0, Pictures, 2, 2},
      {"rich_lists_and_checks_hidden_skipped", 2, 0, 1,
       [](TCustomVeltGrid* G) {
         G->Cells(0, 0)->SetText(u"rich 文本");
         G->Cells(0, 0)->SetCellType(ctRichEdit);
         G->Cells(0, 1)->GetItems()->SetText(u"one\r\ntwo\r\n");
         G->Cells(0, 1)->SetCellType(ctCombo);
         G->Cells(0, 1)->SetItemIndex(1);
         G->Cells(1, 0)->SetCellType(ctCheckBox);
         G->Cells(1, 0)->SetChecked(true);
         G->SetRowHeight(1, 0);
         G->Cells(2, 1)->SetValueType(vtFloat);
         G->Cells(2, 1)->SetText(u"1234.5");
       },
       3, 2},
      {"texts_only", 3, 2, 0,
       [](TCustomVeltGrid* G) {
         G->Cells(0, 0)->SetText(u"first");
         G->Cells(0, 1)->SetLeftText(u"left");
         G->Cells(0, 1)->SetRightText(u"right");
         G->Cells(1, 1)->SetText(u"第二行");
       },
       2, 2},
      {"lines_and_frames", 0, 1, 0,
       [](TCustomVeltGrid* G) {
         G->Cells(0, 0)->SetTopLine(false);
         G->Cells(0, 1)->SetLeftFrame(true);
         G->Cells(0, 1)->SetLeftFrameWidth(3);
         G->Cells(1, 0)->SetBottomFrameColor(plat::clRed);
         G->Cells(1, 1)->SetCtl3D(true);
       },
       2, 2},
  };
  return List;
}

class CellBlockSeedsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
  }
  // A fresh grid of 8 x 6.
  void Fresh() {
    Grid->SetRows(0);
    Grid->SetCols(0);
    Resize(8, 6);
  }
};

// A position as a paste shows it. A pasted position takes the record's
// effective style as a style of its own (a position that followed its
// column has a style record after, "Cel_" turns "Cell", and its font shows),
// and a cell bound to a field keeps no text of its own, so the item index
// of such a drop-down cell, which follows its text, is not carried. The
// bytes of rich text name the font of the grid the seed was saved in (its
// text is compared).
std::string Shown(TCellInfo* C) {
  std::string D = velt::testing::Describe(C);
  auto Drop = [&D](const std::string& Key) {
    std::size_t At = D.find(" " + Key + "=");
    if (At == std::string::npos) return;
    std::size_t End = D.find(' ', At + 1);
    D.erase(At, End == std::string::npos ? std::string::npos : End - At);
  };
  Drop("Rec");
  Drop("Font");
  Drop("Rich");
  if (!C->GetFieldName().empty()) Drop("Idx");
  return D;
}

std::string SeedPath(const TSeed& S) { return std::string("../fuzz/corpus/cell_block/") + S.Name; }

}  // namespace

TEST_F(CellBlockSeedsTest, EverySeedIsARealBlockThatLoadsBackWhole) {
  const bool Write = std::getenv("VELT_WRITE_SEEDS") != nullptr;
  for (const TSeed& S : Seeds()) {
    SCOPED_TRACE(S.Name);
    Bytes Seed;
    if (Write) {
      Fresh();
      S.Fill(Grid);
      Seed = BlockOf(Grid, 0, 0, S.Rows, S.Cols);
      Seed.insert(Seed.begin(), Lead(S.Mode, S.Row, S.Col));
      std::ofstream(SeedPath(S), std::ios::binary).write(reinterpret_cast<const char*>(Seed.data()), Seed.size());
    }
    std::ifstream In(SeedPath(S), std::ios::binary);
    ASSERT_TRUE(In.good()) << SeedPath(S) << " is missing";
    Seed.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    ASSERT_GT(Seed.size(), 1u);
    EXPECT_EQ(Seed[0], Lead(S.Mode, S.Row, S.Col));
    const Bytes Block(Seed.begin() + 1, Seed.end());
    TCellBlock Parsed;
    ASSERT_TRUE(TCellBlock::Parse(Block, Parsed, S.Mode == 3)) << "the seed does not read whole";
    EXPECT_EQ(Parsed.RowCount(), S.Rows);
    EXPECT_EQ(Parsed.ColCount(), S.Cols);
    // Loaded at the top left of a fresh grid, every position shows what the
    // sheet it was saved from showed, attribute by attribute.
    auto LoadAt = [&](const Bytes& B) {
      Fresh();
      plat::TMemoryStream Input;
      Input.WriteBuffer(B.data(), static_cast<plat::Int64>(B.size()));
      Input.SetPosition(0);
      Grid->LoadCellsFromStream(&Input, 0, 0, true, false);
    };
    Fresh();
    S.Fill(Grid);
    std::vector<std::string> Sheet;
    for (int R = 0; R < S.Rows; ++R)
      for (int C = 0; C < S.Cols; ++C) Sheet.push_back(Shown(Grid->Cells(R, C)));
    LoadAt(Block);
    for (int R = 0; R < S.Rows; ++R)
      for (int C = 0; C < S.Cols; ++C)
        EXPECT_EQ(Shown(Grid->Cells(R, C)), Sheet[static_cast<std::size_t>(R * S.Cols + C)])
            << "(" << R << ", " << C << ")";
    // What a paste gives saves as it reads: the block saved from the loaded
    // sheet, loaded again, saves the same bytes (the seed itself need not,
    // as Shown tells).
    const Bytes Once = BlockOf(Grid, 0, 0, S.Rows, S.Cols);
    TCellBlock Again;
    ASSERT_TRUE(TCellBlock::Parse(Once, Again, false));
    EXPECT_EQ(Again.Entries.size(), Parsed.Entries.size());
    LoadAt(Once);
    const Bytes Twice = BlockOf(Grid, 0, 0, S.Rows, S.Cols);
    EXPECT_TRUE(Twice == Once) << "saved again, the block changed";
  }
}
