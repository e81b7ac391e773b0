/*
 * Checks that documents of older layouts still load, and that the trailer and the record lengths
 * steer the reading. The old documents are put together byte by byte: Items1To19 appends the
 * shared properties, OldCell makes a cell record and Chunk frames it. From version 4 on the
 * properties sit in a block of their own, built first because its byte count is written in front
 * of it. The last three tests start from a document saved by Grid instead, with a setting or some
 * bytes changed. Each result is read from Other.
 */
#include <gtest/gtest.h>

#include "foundation/zlib_Veltlib.h"
#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

class GridDocumentVersionsTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
  }
  using DocumentFixture::Load;
  // The using declaration above keeps the inherited overloads visible; this one alone would hide
  // them, and the tests that load saved bytes would not compile.
  static void Load(TCustomVeltGrid* G, const RecordBytes& B) { DocumentFixture::Load(G, B.Bytes); }
};

// Grid properties 1-19 (every document of version 4 on holds them).
void Items1To19(RecordBytes& B, int GridType = gtInvoice) {
  B.U8(GridType).I32(0xFFFFFF).U8(1).I32(0).I32(0);
  B.I32(30).I32(30).I32(30).I32(30);  // margins
  B.I32(0x808080).I32(0xC0C0C0).U8(1);
  B.I32(10).I32(10).I32(10).I32(10);  // spaces
  B.I32(0).I32(0).I32(0);
}

// An old cell record: the tag and the text, as ANSI bytes below version 9.
RecordBytes OldCell(const std::u16string& Text, bool Ansi) {
  RecordBytes R;
  R.Raw("Cell");
  return Ansi ? R.AnsiText(Text) : R.Text(Text);
}

// Index counts cells row by row: in a grid of 2 columns, 3 is row 1, column 1. The length covers
// the tag as well as the text, so a reader can step over a record it does not know.
void Chunk(RecordBytes& B, int Index, const RecordBytes& Record) {
  B.I32(Index).I32(static_cast<long long>(Record.Size()));
  B.Bytes.insert(B.Bytes.end(), Record.Bytes.begin(), Record.Bytes.end());
}

TEST_F(GridDocumentVersionsTest, Version3HasNoGridBlockAndUntaggedRows) {
  // Legacy (no trailer), first int32 3: plain.
  RecordBytes B = PlainHeader(3);
  B.I32(2).I32(2);                    // 2 rows, 2 columns
  // These records carry neither index nor tag, so their order alone tells which row or column they
  // describe: both rows first, then both columns. Each takes 16 bytes: three int32, the visible
  // flag and three bytes of padding.
  B.I32(25).I32(25).I32(25).U8(1).Zeros(3);  // row 0: 25 pixels
  B.I32(0).I32(25).I32(18).U8(0).Zeros(3);   // row 1: hidden, kept at 18
  B.I32(70).I32(70).I32(70).U8(1).Zeros(3);  // columns
  B.I32(50).I32(120).I32(50).U8(1).Zeros(3);
  Chunk(B, 3, OldCell(u"旧文本", true));
  // Set before the load, so that a load resetting the properties would show.
  Other->SetBackColor(plat::clLime);
  Load(Other, B);
  EXPECT_EQ(Other->GetRows(), 2);
  EXPECT_EQ(Other->GetRowHeight(0), 25);
  EXPECT_FALSE(Other->GetRowVisible(1));
  EXPECT_EQ(Other->GetColWidth(1), 50);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"旧文本");
  EXPECT_EQ(Other->GetBackColor(), plat::clLime) << "properties keep their values below version 4";
  EXPECT_EQ(GridFileVersion, 14);
}

TEST_F(GridDocumentVersionsTest, Version4TakesColumnTitlesFromTheBlock) {
  RecordBytes Block;
  Block.I32(1).I32(2);
  Block.I32(20).I32(20).I32(20).U8(1).Zeros(3);
  Block.I32(60).I32(60).I32(60).U8(1).Zeros(3);
  Block.I32(80).I32(140).I32(80).U8(1).Zeros(3);
  Items1To19(Block);
  Block.U8(0x01).U8(0x00);                                   // options 0-15 as two bytes: vgoShadow
  // One string holds the titles of all columns, split at the line break: column 0 gets the first
  // part, column 1 the second.
  Block.AnsiText(u"甲\r\n乙");                               // column titles
  Block.U8(plat::taRightJustify);
  Block.AnsiText(u"SimSun").I32(9).U8(134).I32(0xFF).U8(1).U8(0).U8(0).U8(0);
  RecordBytes B = PlainHeader(4);
  B.I32(static_cast<long long>(Block.Size()));
  B.Bytes.insert(B.Bytes.end(), Block.Bytes.begin(), Block.Bytes.end());
  B.Raw("Decrypt");
  Load(Other, B);
  // The block itself says gtInvoice, the default of Items1To19, so the type was changed by the
  // load.
  EXPECT_EQ(Other->GetGridType(), gtGrid) << "titles switch to a plain grid";
  EXPECT_EQ(Other->Columns(1)->GetTitle()->GetCaption(), u"乙");
  EXPECT_EQ(Other->Columns(0)->GetTitle()->GetFont()->GetName(), u"SimSun");
  TVeltGridOptions O = Other->GetOptions();
  EXPECT_TRUE(O.Contains(vgoShadow));
  // The two option bytes set vgoShadow alone, so these were turned on by the load.
  for (TVeltGridOption Added : {vgoAutoCalFormula, vgoAutoSelectRow, vgoAutoSelectCol, vgoShowHintSymbol,
                                vgoShowSizeInfo, vgoAutoNextRowCol})
    EXPECT_TRUE(O.Contains(Added)) << static_cast<int>(Added);
  EXPECT_FALSE(O.Contains(vgoRowSizing)) << "option 2 was off in the two bytes";
}

// A version-11 block: tagged 36-byte rows, column records, items up to the
// unit type.
RecordBytes Version11(TCustomVeltGrid* Source, int FocusColor) {
  RecordBytes Block;
  Block.I32(2).I32(1);
  // Only row 1 has a record, named by the index in front of the tag; row 0 is left to the default
  // height of 18 written further down.
  Block.I32(1).Raw("RowD").I32(33).I32(0).I32(33).U8(1).Zeros(3).I32(0).I32(0).I32(0).I32(0).I32(0);
  plat::TMemoryStream Col;
  // The column record comes from a live column, so its layout is the one SaveToStream writes now.
  Source->Columns(0)->SaveToStream(&Col);
  std::vector<std::uint8_t> C = StreamBytes(Col);
  Block.Bytes.insert(Block.Bytes.end(), C.begin(), C.end());
  Items1To19(Block);
  Block.I32(4).I32(0x1);                                 // options: vgoShadow
  Block.Text(u"").U8(0).Text(u"Arial").I32(8).U8(1).I32(0).U8(0).U8(0).U8(0).U8(0);
  Block.I32(0).I32(-1).U8(0);                            // sort range, ShowHint
  Block.Text(u"MS Sans Serif").I32(9).U8(1).I32(0).U8(0).U8(0).U8(0).U8(0);
  Block.I32(0).I32(0).I32(-1).U8(1).Text(u"").Text(u"").U8(0);
  Block.I32(18).I32(60).Dbl(0).U8(1).U8(0).U8(0).I32(0);  // default sizes, RTF space, flags, no picture
  Block.Text(u"").Text(u"").U8(0).U8(1).U8(0).U8(0).I32(0).I32(-1);
  Block.Text(u"$").I32(12).I32(2).I32(0xFF).I32(0xFF00).I32(0xC0C0C0).I32(20).I32(40).I32(0xC0C0C0).U8(0);
  Block.I32(FocusColor).U8(1).U8(0).U8(0).U8(mdBottom).I32(0x808080).U8(utPixel);
  RecordBytes B = PlainHeader(11);
  B.I32(static_cast<long long>(Block.Size()));
  B.Bytes.insert(B.Bytes.end(), Block.Bytes.begin(), Block.Bytes.end());
  Chunk(B, 1, OldCell(u"eleven", false));
  B.Raw("Decrypt");
  return B;
}

TEST_F(GridDocumentVersionsTest, Version11GainsLaterOptionsAndTheSystemFocusColour) {
  Load(Other, Version11(Grid, 0xCAB2A9));
  EXPECT_EQ(Other->GetRows(), 2);
  EXPECT_EQ(Other->GetRowHeight(1), 33);
  EXPECT_EQ(Other->Cells(1, 0)->GetText(), u"eleven");
  EXPECT_TRUE(Other->GetOptions().Contains(vgoShowSizeInfo));
  EXPECT_TRUE(Other->GetOptions().Contains(vgoAutoNextRowCol));
  EXPECT_FALSE(Other->GetOptions().Contains(vgoAutoCalFormula)) << "added below 8 only";
  EXPECT_EQ(Other->GetFocusColor(), plat::clHighlight);
  EXPECT_EQ(Other->GetFont()->GetName(), u"Arial");
  EXPECT_EQ(Other->GetCurrencySymbol(), u"$");
  // A row without record takes the default height.
  EXPECT_EQ(Other->GetRowHeight(0), 18);
}

TEST_F(GridDocumentVersionsTest, Version14GainsNoOptionAndKeepsItsFocusColour) {
  // The same colour that a version 11 document loses to clHighlight; here it has to survive.
  Grid->SetFocusColor(0xCAB2A9);
  TVeltGridOptions O = Grid->GetOptions();
  // Taken out before saving, because an option added by the load shows only if the document lacks
  // it.
  O.Exclude(vgoShowSizeInfo);
  Grid->SetOptions(O);
  Load(Other, Save(Grid));
  EXPECT_EQ(Other->GetFocusColor(), static_cast<plat::TColor>(0xCAB2A9));
  EXPECT_FALSE(Other->GetOptions().Contains(vgoShowSizeInfo));
}

TEST_F(GridDocumentVersionsTest, TheTrailerDecidesNotTheVersion) {
  // A body starting with int32 20 ending in "Decrypt" is plain; without a
  // trailer the same bytes are taken as compressed (and are not zlib).
  Bytes B = Save(Grid);
  std::int32_t V = 20;
  // Overwrites just the version at the start; the trailer at the end stays as saved.
  std::memcpy(B.data(), &V, 4);
  EXPECT_THROW(Load(Other, B), plat::EReadError) << "version 20 is unknown, but read as plain";
  // Cuts off the 7 letters of "Decrypt".
  B.resize(B.size() - 7);
  EXPECT_THROW(Load(Other, B), EZlibError);
}

TEST_F(GridDocumentVersionsTest, UnknownChunksAreSkippedAndOleNamesKeepTheirBytes) {
  Grid->SetRows(2);
  Grid->SetCols(2);
  Bytes B = Save(Grid);
  // The trailer has to stay last, so it is cut off here and put back behind the added chunks.
  B.resize(B.size() - 7);
  RecordBytes Extra;
  RecordBytes Unknown;
  Unknown.Raw("Xtra").I32(1).I32(2);
  Chunk(Extra, 0, Unknown);
  // Placed after the unknown chunk, so its text arrives only if exactly the 12 bytes of that
  // record were skipped.
  Chunk(Extra, 3, OldCell(u"after", false));
  B.insert(B.end(), Extra.Bytes.begin(), Extra.Bytes.end());
  B.insert(B.end(), {'D', 'e', 'c', 'r', 'y', 'p', 't'});
  Load(Other, B);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"after");
}

}  // namespace
}  // namespace velt::testing
