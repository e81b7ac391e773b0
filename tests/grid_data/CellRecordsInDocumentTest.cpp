/*
 * Saves grids to byte vectors, loads them into a second grid and compares texts, sizes and bytes,
 * to pin which cells a document stores and what survives the trip. A grid is shaped first, then
 * saved, then loaded into the other one; saving that one again shows whether anything was lost.
 * CellChanged is also asked directly, since it tells whether a cell differs from its column's
 * defaults. The last tests cover a settings block passed through a linked object and the
 * recognition of a blob header.
 */
#include <gtest/gtest.h>

#include <functional>

#include "grid_data/DocumentFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

class CellRecordsInDocumentTest : public DocumentFixture {
 protected:
  // The base runs first because it creates Other. Three rows and columns give the tests indices 0
  // to 2.
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
    Grid->SetRows(3);
    Grid->SetCols(3);
  }
};

TEST_F(CellRecordsInDocumentTest, ACellIsWrittenWhenAnyStoredAttributeDiffers) {
  using TChange = std::function<void(TCellInfo*)>;
  // Each entry changes one attribute. GetFont belongs here although it is a getter: asking for the
  // font is enough to make the cell count as changed.
  std::vector<std::pair<const char*, TChange>> Cases = {
      {"text", [](TCellInfo* C) { C->SetText(u"x"); }},
      {"digits 3", [](TCellInfo* C) { C->SetDigits(3); }},
      {"combo item height 12", [](TCellInfo* C) { C->SetComboItemHeight(12); }},
      {"own font", [](TCellInfo* C) { C->GetFont(); }},
      {"field name", [](TCellInfo* C) { C->SetFieldName(u"F"); }},
      {"shrink to fit", [](TCellInfo* C) { C->SetShrinkToFit(true); }},
      {"not printable", [](TCellInfo* C) { C->SetPrintable(false); }},
      {"no currency line printed", [](TCellInfo* C) { C->SetPrintCurrencyLine(false); }},
      {"no currency line shown", [](TCellInfo* C) { C->SetShowCurrencyLine(false); }},
      {"vertical text space", [](TCellInfo* C) { C->SetVerticalTextSpace(5); }},
      {"tab next row", [](TCellInfo* C) { C->SetTabNextRow(2); }},
      {"tab next col", [](TCellInfo* C) { C->SetTabNextCol(2); }},
      {"drop-down count", [](TCellInfo* C) { C->SetDropDownCount(9); }},
      {"char case", [](TCellInfo* C) { C->SetCharCase(ecUpperCase); }},
  };
  for (const auto& [Name, Change] : Cases) {
    // Clearing and resizing drops the previous case's change and margins, so one case cannot make
    // the next one pass.
    Grid->Clear();
    Grid->SetRows(3);
    Grid->SetCols(3);
    TCellInfo* Cell = Grid->Cells(1, 1);
    // The column's picture margins differ from an untouched cell's (4 each):
    // its cells are written until the column agrees.
    EXPECT_TRUE(Grid->CellChanged(Cell, 1, 1));
    Grid->Columns(1)->SetGraphicTMargin(4);
    Grid->Columns(1)->SetGraphicBMargin(4);
    // With the margins agreeing, the cell must count as unchanged here, so the true result after
    // Change comes from that one attribute.
    EXPECT_FALSE(Grid->CellChanged(Cell, 1, 1)) << Name << ": an untouched cell";
    Change(Cell);
    EXPECT_TRUE(Grid->CellChanged(Cell, 1, 1)) << Name;
    // A grid read from a document has user-defined columns: compare from there.
    Load(Grid, Save(Grid));
    Bytes Doc = Save(Grid);
    Load(Other, Doc);
    Bytes Again = Save(Other);
    EXPECT_TRUE(Again == Doc) << Name << ": " << Difference(Doc, Again);
  }
}

TEST_F(CellRecordsInDocumentTest, TheFormulaValueAloneIsNoChange) {
  Grid->Columns(1)->SetGraphicTMargin(4);
  Grid->Columns(1)->SetGraphicBMargin(4);
  TCellInfo* Cell = Grid->Cells(1, 1);
  Cell->CheckNil();
  // The value goes straight into the field with no setter, and the cell still compares as
  // unchanged.
  Cell->EditData()->FFormulaValue = plat::Variant(5.0);
  EXPECT_FALSE(Grid->CellChanged(Cell, 1, 1));
  EXPECT_FALSE(Grid->CellChanged(nullptr, 2, 2)) << "no object, no binding, no OnGetText";
}

TEST_F(CellRecordsInDocumentTest, OnGetTextWritesEveryPositionWithItsText) {
  Grid->Columns(2)->SetFontAngle(90);
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    Text = plat::Utf8ToUnicode(std::to_string(Row * 10 + Col));
  };
  // The same position without a cell object gives false when no handler is set. With OnGetText
  // assigned it must be written, since its text exists nowhere else.
  EXPECT_TRUE(Grid->CellChanged(nullptr, 2, 2));
  Load(Other, Save(Grid));
  EXPECT_EQ(Other->Cells(2, 1)->GetText(), u"21");
  EXPECT_EQ(Other->Cells(0, 0)->GetText(), u"0");
  EXPECT_EQ(Other->Cells(2, 2)->GetFontAngle(), 0) << "the default record writes angle 0";
  plat::TMemoryStream Record;
  Grid->SaveCellToStream(1, 2, &Record);
  // The record is read straight away without a seek, so SaveCellToStream has to leave the stream
  // at its start.
  EXPECT_EQ(Record.GetPosition(), 0);
  char Tag[4];
  Record.ReadBuffer(Tag, 4);
  EXPECT_EQ(std::string(Tag, 4), "Cell");
}

// Of ten rows, title row 0 and footer rows 8 and 9 are saved and become rows 0, 1 and 2. Row 8's
// text and height therefore turn up at row 1, and the body text of row 5 is left out.
TEST_F(CellRecordsInDocumentTest, FooterRowsWithoutAllRowsFollowTheTitleRows) {
  Grid->SetRows(10);
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(2);
  Grid->SetRowHeight(8, 30);
  Grid->Cells(8, 1)->SetText(u"footer");
  Grid->Cells(5, 1)->SetText(u"body");
  // Indices into rows the document does not hold still load.
  Grid->SetSortBeginRow(6);
  Grid->SetSortEndRow(9);
  Grid->SetFixRowCount(5);
  std::vector<int> Progress;
  Grid->OnSaveProgress = [&](plat::TObject*, int Count, int Pos) {
    // The count is 10 * 3 - 1 = 29, taken from the whole grid, while the handler runs 9 times,
    // once for each cell of the three saved rows.
    EXPECT_EQ(Count, 29);
    Progress.push_back(Pos);
  };
  Bytes B = Save(Grid, false, false);
  EXPECT_EQ(I32At(B, 12), 3) << "title and footer rows only";
  EXPECT_EQ(Progress.size(), 9u);
  Load(Other, B);
  EXPECT_EQ(Other->GetRows(), 3);
  EXPECT_EQ(Other->Cells(1, 1)->GetText(), u"footer");
  EXPECT_EQ(Other->GetRowHeight(1), 30);
  // Row 9 does not exist among three loaded rows, so the sort end reads back as -1. The fixed row
  // count of 5 is kept although it exceeds them.
  EXPECT_EQ(Other->GetSortEndRow(), -1);
  EXPECT_EQ(Other->GetFixRowCount(), 5);
}

TEST_F(CellRecordsInDocumentTest, MillimetreGridsWriteEveryRowAndReadTheSameSizes) {
  Grid->SetUnitType(utMillimeter);
  Grid->SetPhyRowHeight(1, 12.5);
  Grid->SetPhyColWidth(2, 30.25);
  // Reloading the grid from its own document first puts both grids on the same footing, so the
  // final comparison can be byte for byte.
  Load(Grid, Save(Grid));
  Bytes B = Save(Grid);
  Load(Other, B);
  EXPECT_EQ(Other->GetUnitType(), utMillimeter);
  EXPECT_DOUBLE_EQ(Other->GetPhyRowHeight(1), 12.5);
  EXPECT_DOUBLE_EQ(Other->GetPhyColWidth(2), 30.25);
  EXPECT_TRUE(Save(Other) == B);
}

// A printer's settings block, as the report printer keeps it.
class TFakePrinter : public IGridReportSettings {
 public:
  void SaveReportSettings(plat::TStream* S) override {
    if (!Block.empty()) S->WriteBuffer(Block.data(), static_cast<plat::Int64>(Block.size()));
  }
  void LoadReportSettings(plat::TStream* S) override {
    // Sized by the whole stream, so the stream handed over must hold the settings block alone and
    // stand at its start.
    std::string Read(static_cast<std::size_t>(S->GetSize()), '\0');
    S->ReadBuffer(Read.data(), S->GetSize());
    // Thrown before Loaded and Versions change, so a refused block leaves no -1 behind.
    if (Read.find("bad") != std::string::npos) throw plat::EReadError(u"Stream read error");
    Loaded = Read;
    // The -1 marks the moment of the load among the version numbers, which makes the order of
    // calls visible.
    Versions.push_back(-1);
  }
  void SetReportVersion(int Version) override { Versions.push_back(Version); }
  std::string Block, Loaded;
  std::vector<int> Versions;
};

TEST_F(CellRecordsInDocumentTest, TheReportSettingsBlockGoesThroughTheLinkedPrinter) {
  TFakePrinter Printer, Reader;
  Grid->SetReportSettings(&Printer);
  Bytes None = Save(Grid);
  Printer.Block = "PrnD settings";
  Bytes With = Save(Grid);
  // An empty block adds nothing to the first document. The text is 13 bytes long, and the document
  // adds 8 of its own around it.
  EXPECT_EQ(With.size(), None.size() + 8 + 13);
  Other->SetReportSettings(&Reader);
  Load(Other, With);
  EXPECT_EQ(Reader.Loaded, "PrnD settings");
  // The version is set before the block is read and again afterwards.
  EXPECT_EQ(Reader.Versions, (std::vector<int>{14, -1, 14}));
  // A block the printer refuses stops the load before the grid changes.
  Printer.Block = "PrnD bad";
  Grid->Cells(0, 0)->SetText(u"changed");
  Bytes Before = Save(Other);
  EXPECT_THROW(Load(Other, Save(Grid)), plat::EReadError);
  EXPECT_TRUE(Save(Other) == Before);
  EXPECT_EQ(Reader.Versions.back(), 14);
  // The printers are locals of this test and the grids outlive them, so the links are cut before
  // they go.
  Grid->SetReportSettings(nullptr);
  Other->SetReportSettings(nullptr);
}

TEST_F(CellRecordsInDocumentTest, ParadoxGraphicsAreKnownByTheirHeader) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Pic", plat::ftBlob);
  Data->AddFieldDef(u"Name", plat::ftString, 10);
  Data->Open();
  auto Blob = [](std::vector<std::uint8_t> Body, std::uint32_t Size) {
    std::vector<std::uint8_t> B = {1, 0, 0, 1};
    // The size follows the four fixed bytes, low byte first: 3 becomes 3, 0, 0, 0. It must equal
    // the blob's length less the 8 header bytes, so 11 bytes with size 3 match and with size 4 do
    // not.
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(Size >> (8 * I)));
    B.insert(B.end(), Body.begin(), Body.end());
    return B;
  };
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Expected;
  };
  std::vector<TCase> Cases = {{"header and size", Blob({1, 2, 3}, 3), true},
                              {"size off by one", Blob({1, 2, 3}, 4), false},
                              {"eight bytes of header only", Blob({}, 0), true},
                              {"too short", {1, 0, 0}, false}};
  for (const TCase& C : Cases) {
    // Each case gets a record of its own, and the field is tested while that record is still being
    // edited, before Post.
    Data->Append();
    auto* Field = dynamic_cast<plat::TBlobField*>(Data->FindField(u"Pic"));
    ASSERT_NE(Field, nullptr);
    Field->SetBytes(C.Bytes);
    EXPECT_EQ(TCustomVeltGrid::IsParadoxGraphic(Field), C.Expected) << C.Name;
    Data->Post();
  }
  // A field that is no blob, or no field at all, gives false instead of raising.
  EXPECT_FALSE(TCustomVeltGrid::IsParadoxGraphic(Data->FindField(u"Name")));
  EXPECT_FALSE(TCustomVeltGrid::IsParadoxGraphic(nullptr));
}

}  // namespace
}  // namespace velt::testing
