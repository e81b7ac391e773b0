// Cell blocks: the bytes of a saved block, loading at any position, damaged
// blocks that change nothing, files, and copying an area's structure.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>

#include "grid/GridFixture.h"
#include "grid/data/CellBlocks.h"
#include "support/FileSizeLimit.h"
#include "support/Sanitized.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;
namespace fs = std::filesystem;

namespace cell_blocks {

// Copies the whole stream buffer from its first byte, whatever the stream's current position. The
// result is a copy of its own, so it stays valid after the stream is gone, as SmallBlock needs.
std::vector<std::uint8_t> Bytes(plat::TMemoryStream& S) {
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}
// memcpy, because the header's integers sit right after a 5-byte tag, at 5, 9, 13 and 17, where an
// aligned 4-byte read is not possible. The caller must make sure that At + 4 does not pass the
// end.
std::int32_t IntAt(const std::vector<std::uint8_t>& B, std::size_t At) {
  std::int32_t V;
  std::memcpy(&V, B.data() + At, 4);
  return V;
}
// Overwrites four bytes in place and never grows the block, so the damage cases keep the lengths
// of everything around the changed value.
void PutInt(std::vector<std::uint8_t>& B, std::size_t At, std::int32_t V) { std::memcpy(B.data() + At, &V, 4); }

class CellBlocksTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    // Rows 0 to 7 and columns 0 to 5: the positions near the edge below, such as (7, 5), rely on
    // this size.
    Resize(8, 6);
  }
  // Every position's text, row by row.
  std::vector<UnicodeString> Texts() {
    std::vector<UnicodeString> T;
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        T.push_back(Cell ? Cell->GetText() : UnicodeString(u"<none>"));
      }
    return T;
  }
  int CellObjects() {
    int N = 0;
    // The list can hold null entries, so its count alone is not the number of cell objects.
    for (int I = 0; I < Grid->GetCellList()->GetCount(); ++I) N += Grid->GetCellList()->Get(I) != nullptr;
    return N;
  }
  // The block of a 2 x 2 rectangle holding a, b / c, d.
  std::vector<std::uint8_t> SmallBlock() {
    // The four texts stay in the grid afterwards; some tests rely on that and not only on the
    // returned bytes.
    Grid->Cells(0, 0)->SetText(u"a");
    Grid->Cells(0, 1)->SetText(u"b");
    Grid->Cells(1, 0)->SetText(u"c");
    Grid->Cells(1, 1)->SetText(u"d");
    plat::TMemoryStream S;
    Grid->SaveCellsToStream(0, 0, 2, 2, &S);
    return Bytes(S);
  }
  void Load(const std::vector<std::uint8_t>& B, int Row, int Col, bool SkipHidden = false) {
    plat::TMemoryStream S;
    // An empty vector may have a null data pointer, so nothing is written and the loader gets an
    // empty stream.
    if (!B.empty()) S.WriteBuffer(B.data(), static_cast<std::int64_t>(B.size()));
    // Writing leaves the position at the end; without the rewind the loader would find no data.
    S.SetPosition(0);
    Grid->LoadCellsFromStream(&S, Row, Col, false, SkipHidden);
  }
};


TEST_F(CellBlocksTest, ABlockIsItsHeaderAndOneRecordPerPosition) {
  Grid->Cells(2, 1)->SetText(u"x");
  const int Before = CellObjects();
  plat::TMemoryStream S;
  Grid->SaveCellsToStream(1, 1, 2, 3, &S);
  std::vector<std::uint8_t> B = Bytes(S);
  ASSERT_GE(B.size(), 21u);
  EXPECT_EQ(std::string(B.begin(), B.begin() + 5), "Cells");
  // After the tag come first row, first column, last row and last column. Two rows and three
  // columns saved from (1, 1) give 1, 1, 1 + 2 - 1 = 2 and 1 + 3 - 1 = 3.
  EXPECT_EQ(IntAt(B, 5), 1);
  EXPECT_EQ(IntAt(B, 9), 1);
  EXPECT_EQ(IntAt(B, 13), 2);
  EXPECT_EQ(IntAt(B, 17), 3);
  std::size_t At = 21;
  int Records = 0;
  // Each record is a 4-byte length followed by that many bytes. The walk must stop exactly at the
  // end of the block: a stray trailing byte or a length that is too large makes At differ from the
  // size.
  while (At + 4 <= B.size()) {
    std::int32_t N = IntAt(B, At);
    ASSERT_GT(N, 0);
    At += 4 + static_cast<std::size_t>(N);
    ++Records;
  }
  EXPECT_EQ(At, B.size());
  EXPECT_EQ(Records, 6);
  // Saving leaves the stream rewound, so it can be handed straight to a load, as the next test
  // does.
  EXPECT_EQ(S.GetPosition(), 0);
  EXPECT_EQ(CellObjects(), Before) << "empty positions write a record without a cell object";
  // A rectangle reaching outside the grid leaves the stream as it was.
  plat::TMemoryStream Kept;
  Kept.WriteBuffer("keep", 4);
  Grid->SaveCellsToStream(7, 5, 2, 1, &Kept);
  // A row count of 0 is refused in the same way, even though its corner lies inside the grid.
  Grid->SaveCellsToStream(0, 0, 0, 1, &Kept);
  EXPECT_EQ(Kept.GetSize(), 4);
}

TEST_F(CellBlocksTest, AColumnOfAHundredThousandEmptyRowsMakesNoCells) {
  // 20,000 rows under the sanitizer: the empty rows cost it time, not checks.
  const int Rows = test_support::SanitizedSize(100000, 20000);
  Resize(Rows, 2);
  Grid->Cells(5, 0)->SetText(u"only");
  plat::TMemoryStream S;
  Grid->SaveCellsToStream(0, 0, Rows, 1, &S);
  // Counted before the load, so this judges the save alone: the one object is the cell that was
  // given a text.
  EXPECT_EQ(CellObjects(), 1);
  Grid->LoadCellsFromStream(&S, 0, 1, false, false);
  EXPECT_EQ(Grid->PeekCell(5, 1)->GetText(), u"only");
}

TEST_F(CellBlocksTest, EveryRowStartsAgainAtThePasteColumnAndWhatFitsIsPlaced) {
  std::vector<std::uint8_t> B = SmallBlock();
  // Only column 5 is left of the pasted width, so b and d fall outside. Their records must still
  // be read past, otherwise b would land at (7, 5) in place of c.
  Load(B, 6, 5);
  EXPECT_EQ(Grid->PeekCell(6, 5)->GetText(), u"a");
  EXPECT_EQ(Grid->PeekCell(7, 5)->GetText(), u"c") << "the second row starts with its own first cell";
  // Height 0 hides row 4. Pasting at row 3 with SkipHidden then puts a and b into row 3 and c and
  // d into row 5.
  Grid->SetRowHeight(4, 0);
  Load(B, 3, 2, true);
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetText(), u"a");
  EXPECT_EQ(Grid->PeekCell(5, 3)->GetText(), u"d") << "the hidden row is passed over";
  EXPECT_EQ(Grid->PeekCell(4, 2), nullptr);
}

TEST_F(CellBlocksTest, ADamagedBlockChangesNothing) {
  const std::vector<std::uint8_t> Good = SmallBlock();
  // The first record's length is at 21, right behind the header. Its data starts at 25, so the
  // second length follows at 25 plus the first length.
  const std::size_t FirstLength = 21, SecondLength = 25 + static_cast<std::size_t>(IntAt(Good, 21));
  // Several cases leave the first record intact and spoil a later one, so a loader that placed
  // records while reading would already have written "a" at (4, 1). Last row 40 claims 41 x 2 = 82
  // positions for 4 records, and last row 0x7FFFFFFF gives a row count that no longer fits 32
  // bits.
  struct {
    const char* Name;
    // std::function and not a plain function pointer, since some of the lambdas capture the two
    // offsets.
    std::function<void(std::vector<std::uint8_t>&)> Damage;
  } Cases[] = {
      {"wrong tag", [](auto& B) { B[4] = 'x'; }},
      {"short header", [](auto& B) { B.resize(19); }},
      {"last row before the first", [](auto& B) { PutInt(B, 13, -1); }},
      {"last column before the first", [](auto& B) { PutInt(B, 9, 5); }},
      {"more positions than entries", [](auto& B) { PutInt(B, 13, 40); }},
      {"a huge rectangle", [](auto& B) { PutInt(B, 13, 0x7FFFFFFF); PutInt(B, 17, 0x7FFFFFFF); }},
      {"a negative count", [&](auto& B) { PutInt(B, SecondLength, -4); }},
      {"a count beyond the data", [&](auto& B) { PutInt(B, FirstLength, 1 << 30); }},
      {"the last record cut short", [](auto& B) { B.resize(B.size() - 3); }},
      {"a record that is no record", [&](auto& B) { std::memcpy(B.data() + SecondLength + 4, "Junk", 4); }},
  };
  // Lies outside the paste target, rows 4 to 5 and columns 1 to 2, so a load that disturbed other
  // cells would show as well.
  Grid->Cells(5, 5)->SetText(u"kept");
  const std::vector<UnicodeString> Before = Texts();
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::uint8_t> B = Good;
    C.Damage(B);
    EXPECT_NO_THROW(Load(B, 4, 1));
    EXPECT_EQ(Texts(), Before);
  }
  EXPECT_NO_THROW(Load({}, 4, 1));
  // The same target accepts the good block, so the cases above were refused for their damage and
  // not for their place.
  Load(Good, 4, 1);
  EXPECT_EQ(Grid->PeekCell(5, 2)->GetText(), u"d") << "the undamaged block loads";
}

TEST_F(CellBlocksTest, FilesAndAFailedSaveThatKeepsTheOldFile) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path Dir = fs::temp_directory_path() / ("velt_blocks_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  const UnicodeString File = plat::Utf8ToUnicode((Dir / "block.cells").string());
  // Called for the texts it leaves in the grid; the returned bytes are not needed.
  SmallBlock();
  Grid->SaveCellsToFile(0, 0, 2, 2, File);
  const auto Size = fs::file_size(Dir / "block.cells");
  // Makes the second save differ from the first, so reading "a" back below proves that the file
  // still has its old contents, which the size alone would not.
  Grid->Cells(0, 0)->SetText(u"changed");
  {
    // Files of more than 8 bytes cannot be written now.
    velt::testing::TFileSizeLimit Limit(8);
    EXPECT_THROW(Grid->SaveCellsToFile(0, 0, 2, 2, File), plat::Exception);
  }
  EXPECT_EQ(fs::file_size(Dir / "block.cells"), Size);
  Grid->LoadCellsFromFile(File, 3, 3, false);
  EXPECT_EQ(Grid->PeekCell(3, 3)->GetText(), u"a");
  EXPECT_EQ(Grid->PeekCell(4, 4)->GetText(), u"d");
  // A file that cannot be opened raises an exception, unlike a damaged block, which is ignored
  // quietly.
  EXPECT_THROW(Grid->LoadCellsFromFile(plat::Utf8ToUnicode((Dir / "missing").string()), 0, 0, false), plat::Exception);
  fs::remove_all(Dir);
}

TEST_F(CellBlocksTest, CopyStructureMovesNamesAndCanLeaveTextsOut) {
  Grid->Cells(0, 0)->SetText(u"total");
  Grid->Cells(0, 0)->SetName(u"Sum");
  Grid->Cells(0, 0)->SetBackColor(plat::clYellow);
  // Source corner, row and column count, target corner, and whether texts come along. With false
  // the target still gets a cell with the format, only its text is empty.
  Grid->CopyStructure(0, 0, 1, 1, 3, 2, false);
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetText(), u"");
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetBackColor(), plat::clYellow);
  EXPECT_EQ(Grid->PeekCell(3, 2)->GetName(), u"Sum") << "the name moved with the copy";
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetName(), u"");
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"total");
  Grid->CopyStructure(0, 0, 1, 1, 7, 5, true);
  EXPECT_EQ(Grid->PeekCell(7, 5)->GetText(), u"total");
  Grid->CopyStructure(0, 0, 2, 2, 7, 5, true);  // the target reaches outside: nothing
  EXPECT_EQ(Grid->PeekCell(7, 5)->GetText(), u"total");
}

}  // namespace cell_blocks
