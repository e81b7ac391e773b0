/*
 * Checks what writing a cell's text brings with it: change events, membership in the formula list,
 * the sort mark, the typed getters, normalising by value type, combo indexes and unique names.
 * Most tests write through one setter and then read the effect through another getter or a list
 * kept by the grid. The last tests cover rich text streams, the clipboard and the shifting of row
 * references in formulas.
 */
#include <stdexcept>

#include "grid/GridFixture.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"

using namespace velt;
using velt::testing::GridFixture;

using CellTextTest = GridFixture;

TEST_F(CellTextTest, SetTextFiresOnlyOnAChange) {
  std::vector<std::pair<int, int>> Changes;
  int Updates = 0;
  Grid->OnChange = [&](plat::TObject* Sender, int R, int C) {
    EXPECT_EQ(Sender, Grid);
    Changes.push_back({R, C});
  };
  Grid->OnUpdateData = [&](plat::TObject*, int, int) { ++Updates; };
  TCellInfo* Cell = Grid->Cells(1, 2);
  Cell->SetText(u"a");
  // The same text again counts as no change, so both handlers stay at one call.
  Cell->SetText(u"a");
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0], std::make_pair(1, 2));
  EXPECT_EQ(Updates, 1);
  Grid->SetAssigning(true);
  Cell->SetText(u"b");
  Grid->SetAssigning(false);
  EXPECT_EQ(Changes.size(), 1u) << "no events while the grid is assigning";
  EXPECT_EQ(Cell->GetText(), u"b");
}

TEST_F(CellTextTest, FormulaCellsEnterAndLeaveTheFormulaList) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetText(u"=A2+1");
  EXPECT_EQ(Grid->GetFormulaList()->IndexOf(Cell), 0);
  // Replacing one formula with another must not enter the cell twice; the count stays 1.
  Cell->SetText(u"=A2+2");
  EXPECT_EQ(Grid->GetFormulaList()->GetCount(), 1);
  Cell->SetText(u"plain");
  EXPECT_EQ(Grid->GetFormulaList()->GetCount(), 0);
  Cell->SetText(u"=B1");
  Grid->SetRows(2);  // frees the cell
  EXPECT_EQ(Grid->GetFormulaList()->GetCount(), 0) << "a freed cell leaves the list";
}

TEST_F(CellTextTest, TextAndTwoPartText) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  // The two-part text and the main text exclude each other: setting the main text empties both
  // parts, and setting a part empties the main text.
  Cell->SetLeftText(u"L");
  Cell->SetRightText(u"R");
  EXPECT_EQ(Cell->GetText(), u"");
  Cell->SetText(u"main");
  EXPECT_EQ(Cell->GetLeftText(), u"");
  EXPECT_EQ(Cell->GetRightText(), u"");
  Cell->SetLeftText(u"again");
  EXPECT_EQ(Cell->GetText(), u"");
}

TEST_F(CellTextTest, ChangingTheSortedColumnClearsTheSortMark) {
  // Only a write to the sorted column matters: column 0 leaves the mark at 1, column 1 resets it
  // to -1.
  Grid->SetSortCol(1);
  Grid->Cells(0, 0)->SetText(u"x");
  EXPECT_EQ(Grid->GetSortCol(), 1);
  Grid->Cells(0, 1)->SetText(u"x");
  EXPECT_EQ(Grid->GetSortCol(), -1);
}

TEST_F(CellTextTest, TypedValues) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  // The words are matched without regard to case, a number is true unless it is zero, and other
  // text, the empty one included, is false.
  struct {
    const char16_t* Text;
    bool Want;
  } Booleans[] = {{u"TRUE", true}, {u"true", true}, {u"False", false}, {u"2", true}, {u"0", false},
                  {u"abc", false}, {u"", false},     {u"-1", true}};
  for (const auto& B : Booleans) {
    Cell->SetText(B.Text);
    EXPECT_EQ(Cell->GetAsBoolean(), B.Want) << plat::UnicodeToUtf8(B.Text);
  }
  Cell->SetAsBoolean(false);
  EXPECT_EQ(Cell->GetText(), u"0");
  Cell->SetAsBoolean(true);
  EXPECT_EQ(Cell->GetText(), u"1");
  // The text is "1" here, yet the cell does not count as a number; after SetAsInteger it does, so
  // the text alone does not decide.
  EXPECT_FALSE(Cell->GetCellIsNumber());
  Cell->SetAsInteger(42);
  EXPECT_EQ(Cell->GetText(), u"42");
  EXPECT_TRUE(Cell->GetCellIsNumber());
  Cell->SetText(u"x");
  EXPECT_FALSE(Cell->GetCellIsNumber());
  EXPECT_EQ(Cell->GetAsInteger(), 0);
  Cell->SetAsFloat(2.5);
  EXPECT_DOUBLE_EQ(Cell->GetAsFloat(), 2.5);
  Cell->SetText(u"12.3456");
  // The raw currency value counts ten-thousandths, so 12.3456 is held as 123456.
  EXPECT_EQ(Cell->GetAsCurrency().GetRaw(), 123456);
  Cell->SetText(u"not a date");
  // A text that is no date throws, whereas GetAsInteger above answers 0 for "x".
  EXPECT_THROW(Cell->GetAsDateTime(), plat::EConvertError);
  Cell->SetAsDateTime(plat::EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(Cell->GetAsDateTime(), plat::EncodeDate(2024, 2, 29));
}

TEST_F(CellTextTest, ValueTypesNormaliseTheText) {
  // The types treat bad input differently: "12.7" is cut to "12" as vtWord but becomes "0" as
  // vtInteger, and "abc" turns empty as vtWord but stays as vtPercent. A formula is kept as it is.
  struct {
    TValueType Type;
    const char16_t* Text;
    const char16_t* Want;
  } Cases[] = {
      {vtWord, u"12.7", u"12"},     {vtWord, u"-3", u""},        {vtWord, u"abc", u""},
      {vtWord, u"7", u"7"},          {vtInteger, u"12.7", u"0"},  {vtInteger, u"-4", u"-4"},
      {vtFloat, u"1.50", u"1.5"},    {vtFloat, u"x", u"0"},       {vtNegInt, u"5", u"0"},
      {vtNegInt, u"-5", u"-5"},      {vtPosFloat, u"-2.5", u"0"}, {vtNegFloat, u"2.5", u"0"},
      {vtNegFloat, u"-2.5", u"-2.5"}, {vtPercent, u"abc", u"abc"}, {vtWord, u"=B1", u"=B1"},
  };
  for (const auto& C : Cases) {
    TCellInfo* Cell = Grid->Cells(0, 0);
    // Back to a string first, so the new text is stored unchanged and not normalised by the type
    // of the case before.
    Cell->SetValueType(vtString);
    Cell->SetText(C.Text);
    Cell->SetValueType(C.Type);
    EXPECT_EQ(Cell->GetText(), C.Want) << plat::UnicodeToUtf8(C.Text) << " as " << int(C.Type);
  }
}

TEST_F(CellTextTest, DigitsReformatFloatTexts) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetValueType(vtFloat);
  Cell->SetText(u"3.14159");
  // The text itself is rewritten and rounded: 3.14159 becomes 3.142, then 3 with no digits. A
  // negative count is held at 0.
  Cell->SetDigits(3);
  EXPECT_EQ(Cell->GetText(), u"3.142");
  Cell->SetDigits(0);
  EXPECT_EQ(Cell->GetText(), u"3");
  Cell->SetDigits(-4);
  EXPECT_EQ(Cell->GetDigits(), 0);
  TCellInfo* Formula = Grid->Cells(1, 0);
  Formula->SetValueType(vtFloat);
  Formula->SetText(u"=A1*2");
  Formula->SetDigits(3);
  EXPECT_EQ(Formula->GetText(), u"=A1*2");
  TCellInfo* Str = Grid->Cells(2, 0);
  Str->SetText(u"3.14159");
  Str->SetDigits(3);
  EXPECT_EQ(Str->GetText(), u"3.14159") << "a string cell keeps its text";
}

TEST_F(CellTextTest, ComboItemIndexIsClampedAndShown) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetCellType(ctCombo);
  Cell->SetItemIndex(1);
  EXPECT_EQ(Cell->GetItemIndex(), -1) << "no items, nothing happens";
  Cell->GetItems()->Add(u"one");
  Cell->GetItems()->Add(u"two");
  Cell->GetItems()->Add(u"three");
  Grid->OnSetText = [](plat::TObject*, int, int, plat::UnicodeString& T) { T += u"!"; };
  Cell->SetItemIndex(10);
  // Index 10 is cut to the last item, 2. The field is read directly because the handler made the
  // text "three!", which matches no item.
  EXPECT_EQ(Cell->GetData()->FItemIndex, 2);
  EXPECT_EQ(Cell->GetText(), u"three!");
  Grid->OnSetText = nullptr;
  Cell->SetText(u"two");
  EXPECT_EQ(Cell->GetItemIndex(), 1) << "a combo's index follows its text";
  // Any index below zero ends as -1, which also empties the text.
  Cell->SetItemIndex(-7);
  EXPECT_EQ(Cell->GetData()->FItemIndex, -1);
  EXPECT_EQ(Cell->GetText(), u"");
}

TEST_F(CellTextTest, CellNamesAreUniqueIgnoringCase) {
  TCellInfo* A = Grid->Cells(0, 0);
  TCellInfo* B = Grid->Cells(1, 1);
  A->SetName(u"Total");
  B->SetName(u"Other");
  // Empties the recorded calls, so the count of one below belongs to the refused name alone.
  plat::ClearMessageBoxCalls();
  B->SetName(u"TOTAL");
  EXPECT_EQ(B->GetName(), u"Other");
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, plat::U("名为 TOTAL 的单元格已经存在"));
  EXPECT_EQ(plat::MessageBoxCalls()[0].caption, plat::U("提示"));
  // While loading, the other cell gives its name up.
  B->SetLoading(true);
  B->SetName(u"total");
  B->SetLoading(false);
  EXPECT_EQ(B->GetName(), u"total");
  EXPECT_EQ(A->GetName(), u"");
  void* Data = nullptr;
  // The list finds "total" under another case, and B's former name has left it, which lets A take
  // "Other" next.
  EXPECT_TRUE(Grid->GetNameList()->Find(u"TOTAL", Data));
  EXPECT_FALSE(Grid->GetNameList()->Find(u"OTHER", Data));
  A->SetName(u"Other");
  EXPECT_EQ(A->GetName(), u"Other") << "the old name was freed";
  B->SetName(u"");
  EXPECT_FALSE(Grid->GetNameList()->Find(u"TOTAL", Data));
}

TEST_F(CellTextTest, RichTextStreamsAndFiles) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  plat::TMemoryStream In;
  const char Rtf[] = "{\\rtf1 hello}";
  // The size less one leaves out the closing zero byte, so 13 bytes are written.
  In.WriteBuffer(Rtf, sizeof Rtf - 1);
  Cell->LoadRichTextFromStream(&In);
  plat::TMemoryStream Out;
  // One byte is already in the target; a total of 14 shows that saving adds to it instead of
  // replacing it.
  Out.WriteBuffer("x", 1);
  Cell->SaveRichTextToStream(&Out);
  EXPECT_EQ(Out.GetSize(), 1 + static_cast<long long>(sizeof Rtf - 1)) << "appended";
  plat::UnicodeString File = plat::U(VELT_TEST_OUTPUT_DIR "/cell-rich.rtf");
  Cell->SaveRichTextToFile(File);
  TCellInfo* Other = Grid->Cells(1, 1);
  Other->LoadRichTextFromFile(File);
  ASSERT_NE(Other->GetRichStream(), nullptr);
  EXPECT_EQ(Other->GetRichStream()->GetSize(), static_cast<long long>(sizeof Rtf - 1));
  // A missing file raises nothing and leaves the rich text loaded before in place.
  Other->LoadRichTextFromFile(plat::U(VELT_TEST_OUTPUT_DIR "/missing.rtf"));
  EXPECT_EQ(Other->GetRichStream()->GetSize(), static_cast<long long>(sizeof Rtf - 1));
}

TEST_F(CellTextTest, PasteTakesClipboardText) {
  plat::ResetClipboard();
  plat::Clipboard()->SetAsText(plat::U("粘贴"));
  Grid->Cells(0, 0)->PasteFromClipboard();
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), plat::U("粘贴"));
  plat::ResetClipboard();
}

TEST_F(CellTextTest, IncFormulaRowMovesRowReferences) {
  EXPECT_EQ(IncFormulaRow(Grid, u"=A1+B1*2", 1), u"=A2+B2*2");
  // Both ends of a range move: rows 1 and 3 plus 2 give 3 and 5.
  EXPECT_EQ(IncFormulaRow(Grid, u"=SUM(A1:B3)", 2), u"=SUM(A3:B5)");
  EXPECT_EQ(IncFormulaRow(Grid, u"=A1+1", -1), u"=+1") << "above the first row the label is empty";
  EXPECT_EQ(IncFormulaRow(Grid, u"A1+B1", 1), u"A1+B1");
  // Neither A1B2 nor X is taken for a cell reference, so the formula comes back unchanged, as does
  // a text without the leading equals sign.
  EXPECT_EQ(IncFormulaRow(Grid, u"=A1B2+X", 1), u"=A1B2+X");
}
