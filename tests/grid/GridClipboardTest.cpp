// The grid's clipboard: the three formats of a copy byte for byte, cuts
// that clear only in the grid that cut, pasted text with quotes.

#include <cstring>

#include "grid/GridFixture.h"
#include "grid/data/GridClipboard.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Clipbrd.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;

namespace {

class GridClipboardTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::ResetClipboard();
    Resize(8, 6);
    Option(vgoEditing, true);
    Option(vgoMultiSelect, true);
    Show();
  }
  void TearDown() override {
    plat::ResetClipboard();
    GridFixture::TearDown();
  }
  void Select(TVeltGrid* G, int R1, int C1, int R2, int C2) {
    G->SetRow(R1);
    G->SetCol(C1);
    G->SelectCells(R1, C1, R2, C2);
  }
  void At(TVeltGrid* G, int R, int C) {
    G->ClearSelection();
    G->SetRow(R);
    G->SetCol(C);
  }
  UnicodeString Text(TVeltGrid* G, int R, int C) {
    TCellInfo* Cell = G->PeekCell(R, C);
    return Cell ? Cell->GetText() : UnicodeString();
  }
  void FillB2C3(TVeltGrid* G) {
    G->Cells(1, 1)->SetText(u"a");
    G->Cells(1, 2)->SetText(u"b");
    G->Cells(2, 1)->SetText(u"c");
    G->Cells(2, 2)->SetText(u"d");
  }
};

}  // namespace

TEST_F(GridClipboardTest, ACopyPutsThreeFormats) {
  FillB2C3(Grid);
  Grid->Cells(2, 2)->SetText(u"say \"hi\"");
  Select(Grid, 1, 1, 2, 2);
  Grid->CopyToClipBoard();
  EXPECT_EQ(plat::Clipboard()->GetAsText(), u"a\tb\r\nc\tsay \"hi\"\r\n");
  std::vector<plat::BYTE> Unicode = plat::Clipboard()->GetBuffer(plat::CF_UNICODETEXT);
  ASSERT_GE(Unicode.size(), 2u);
  EXPECT_EQ(Unicode[Unicode.size() - 1], 0);
  EXPECT_EQ(Unicode[Unicode.size() - 2], 0) << "the text ends with a zero";
  std::vector<plat::BYTE> Csv = plat::Clipboard()->GetBuffer(plat::RegisterClipboardFormat(u"CSV"));
  UnicodeString CsvText(reinterpret_cast<const char16_t*>(Csv.data()), Csv.size() / 2);
  EXPECT_EQ(CsvText, u"\"a\",\"b\"\r\n\"c\",\"say \"\"hi\"\"\"\r\n");
  std::vector<plat::BYTE> Block = plat::Clipboard()->GetBuffer(plat::RegisterClipboardFormat(u"VeltGridFormat"));
  plat::TMemoryStream Saved;
  Grid->SaveCellsToStream(1, 1, 2, 2, &Saved);
  ASSERT_EQ(Block.size(), static_cast<std::size_t>(Saved.GetSize()) + 1);
  EXPECT_EQ(std::memcmp(Block.data(), Saved.GetMemory(), Block.size() - 1), 0);
  EXPECT_EQ(Block.back(), 0) << "a copy";
}

TEST_F(GridClipboardTest, ACutClearsItsSourceOnceAndOnlyInTheGridThatCut) {
  FillB2C3(Grid);
  Grid->Cells(0, 5)->SetText(u"=B2&C2");
  ASSERT_EQ(plat::VarToStr(Grid->PeekCell(0, 5)->GetFormulaValue()), u"ab");
  Select(Grid, 1, 1, 2, 2);
  Grid->CutToClipBoard();
  EXPECT_EQ(Text(Grid, 1, 1), u"a") << "nothing is cleared before the paste";
  // Pasted in another grid it is a copy: neither grid loses cells.
  auto* Other = new TVeltGrid(Form);
  Other->SetParent(Form);
  Other->SetRows(8);
  Other->SetCols(6);
  Other->SetOptions(Grid->GetOptions());
  Other->Cells(1, 1)->SetText(u"other's");
  At(Other, 4, 0);
  Other->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Other, 4, 0), u"a");
  EXPECT_EQ(Text(Other, 1, 1), u"other's") << "the other grid's cells at the source stay";
  EXPECT_EQ(Text(Grid, 1, 1), u"a");
  // Pasted in its own grid: the source clears through the text protocol.
  At(Grid, 5, 3);
  Grid->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Grid, 5, 3), u"a");
  EXPECT_EQ(Text(Grid, 6, 4), u"d");
  EXPECT_EQ(Grid->PeekCell(1, 1), nullptr);
  EXPECT_EQ(plat::VarToStr(Grid->PeekCell(0, 5)->GetFormulaValue()), u"") << "formulas reading the source follow";
  EXPECT_FALSE(plat::Clipboard()->HasFormat(plat::RegisterClipboardFormat(u"VeltGridFormat")));
  // A copy pastes as often as wanted.
  Select(Grid, 5, 3, 5, 4);
  Grid->CopyToClipBoard();
  for (int R : {0, 1}) {
    At(Grid, R, 0);
    Grid->PasteFromClipBoard(false);
    EXPECT_EQ(Text(Grid, R, 1), u"b");
  }
}

TEST_F(GridClipboardTest, ACutReplacedOnTheClipboardIsNoLongerACut) {
  FillB2C3(Grid);
  Select(Grid, 1, 1, 1, 1);
  Grid->CutToClipBoard();
  std::vector<plat::BYTE> Block = plat::Clipboard()->GetBuffer(plat::RegisterClipboardFormat(u"VeltGridFormat"));
  // The same bytes put back by someone else: pasted as a copy.
  plat::Clipboard()->Clear();
  plat::Clipboard()->SetBuffer(plat::RegisterClipboardFormat(u"VeltGridFormat"), Block.data(), Block.size());
  At(Grid, 6, 0);
  Grid->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Grid, 6, 0), u"a");
  EXPECT_EQ(Text(Grid, 1, 1), u"a");
}

TEST_F(GridClipboardTest, TabbedTextKeepsItsQuotes) {
  struct {
    const char16_t* Text;
    std::vector<std::vector<UnicodeString>> Lines;
  } Cases[] = {
      {u"a\tb\r\nc\td\r\n", {{u"a", u"b"}, {u"c", u"d"}}},
      {u"a\tb\nc", {{u"a", u"b"}, {u"c"}}},
      {u"\"say \"\"hi\"\"\"\tx", {{u"say \"hi\"", u"x"}}},
      {u"12\" pipe\t3\" nail", {{u"12\" pipe", u"3\" nail"}}},
      {u"\"a\tb\r\nc\"\td", {{u"a\tb\r\nc", u"d"}}},
      {u"\"open\tnever closed\r\nnext", {{u"\"open", u"never closed"}, {u"next"}}},
      {u"a\t\tc\t", {{u"a", u"", u"c"}}},
      {u"\r\n\r\n", {{}, {}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Text));
    EXPECT_EQ(SplitTabbedText(C.Text), C.Lines);
  }
  // Through a paste: hidden rows are passed over, read-only cells kept.
  Grid->SetRowHeight(3, 0);
  Grid->Cells(4, 1)->SetReadOnly(true);
  plat::Clipboard()->SetAsText(u"\"1\"\"\"\t2\r\n3\t4\r\n");
  At(Grid, 2, 0);
  Grid->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Grid, 2, 0), u"1\"");
  EXPECT_EQ(Text(Grid, 2, 1), u"2");
  EXPECT_EQ(Text(Grid, 3, 0), u"");
  EXPECT_EQ(Text(Grid, 4, 0), u"3");
  EXPECT_EQ(Text(Grid, 4, 1), u"") << "read-only";
  // Text without a TAB goes into the current cell, unless it is read-only.
  plat::Clipboard()->SetAsText(u"plain");
  At(Grid, 4, 1);
  Grid->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Grid, 4, 1), u"");
  At(Grid, 0, 0);
  Grid->PasteFromClipBoard(false);
  EXPECT_EQ(Text(Grid, 0, 0), u"plain");
}

TEST_F(GridClipboardTest, AHandlerThatEditsOrFreesTheGridMidCopy) {
  FillB2C3(Grid);
  Select(Grid, 1, 1, 2, 2);
  // The copy raises OnGetText for every position it writes (the text and
  // the block record): the handler deletes a row once.
  bool Deleted = false;
  Grid->OnGetText = [this, &Deleted](plat::TObject*, int R, int, UnicodeString& Text) {
    if (R == 1 && !Deleted) {
      Deleted = true;
      Grid->DeleteRow(2);
    }
    Text += u"!";
  };
  const int Rows = Grid->GetRows();
  EXPECT_NO_THROW(Grid->CopyToClipBoard());
  EXPECT_EQ(Grid->GetRows(), Rows - 1);
  // The deleted rows went when the copy ended: copy a cell that is still
  // there. Releasing the form frees the grid once the message loop runs,
  // while the copy is still on the stack.
  Select(Grid, 1, 1, 1, 1);
  bool Released = false;
  Grid->OnGetText = [this, &Released](plat::TObject*, int, int, UnicodeString&) {
    Released = true;
    Form->Release();
  };
  EXPECT_NO_THROW(Grid->CopyToClipBoard());
  EXPECT_TRUE(Released);
  plat::HeadlessHost::RunUntilIdle();
  Form = nullptr;
  Grid = nullptr;
}
