// Display texts of cells: the formatter's table of value types and values,
// and the grid's routes through cells, columns, overrides and events.

#include <gtest/gtest.h>

#include "foundation/ChineseMoney.h"
#include "grid/DisplayFormat.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/system/SysUtils.h"

namespace velt {
namespace {

using plat::UnicodeString;

// One row of the table below is one call of FormatDisplayText. Type, Separators, Digits and Trim
// go into TDisplayFormat in this order, and Shown is the exact text expected back.
struct FormatCase {
  const char16_t* Text;
  TValueType Type;
  bool Separators;
  // Rows also pass counts out of the usual range: -4 acts like 0, so 1.5 shows as 2, and 99 with
  // Trim on still gives 1.5.
  int Digits;
  bool Trim;
  const char16_t* Shown;
};

TEST(DisplayFormat, ValueTypesTable) {
  // Halves round away from zero: 1234.5 gives 1,235 and -2.5 gives -3. For a percent, Digits
  // counts the places of the fraction before it is multiplied by 100, so two of them are used up
  // by the scaling: 0.256 with 4 digits shows 25.60%, and 0.5 with 2 digits shows 50%. Text that
  // is no number counts as 0 for vtFloat but passes through as it is for vtString and
  // vtChineseDate, and an empty text stays empty instead of becoming 0.00. A percent of 1e307
  // comes back as the text it was given.
  const FormatCase Cases[] = {
      {u"1234.5", vtFloat, true, 2, false, u"1,234.50"},
      {u"1234.5", vtFloat, true, 2, true, u"1,234.5"},
      {u"1234.5", vtFloat, false, 2, false, u"1234.50"},
      {u"100", vtFloat, false, 0, true, u"100"},
      {u"100", vtFloat, true, 2, true, u"100"},
      {u"0.256", vtPercent, false, 4, false, u"25.60%"},
      {u"0.256", vtPercent, false, 4, true, u"25.6%"},
      {u"0.5", vtPercent, true, 2, false, u"50%"},
      {u"70000", vtWord, true, 2, false, u"4,464"},  // a word: modulo 65536
      {u"1234.7", vtInteger, true, 2, false, u"1,235"},
      {u"1234.4", vtInteger, true, 2, false, u"1,234"},
      {u"1234.5", vtInteger, true, 2, false, u"1,235"},
      {u"-2.5", vtNegInt, true, 2, false, u"-3"},
      {u"1234.999", vtInteger, true, 2, false, u"1,235"},
      {u"1234567", vtInteger, false, 2, false, u"1234567"},
      {u"abc", vtFloat, true, 2, false, u"0.00"},
      {u"abc", vtString, true, 2, false, u"abc"},
      {u"", vtFloat, true, 2, false, u""},
      {u"12.5", vtCurrency, true, 2, false, u"12.50"},
      {u"12.5", vtChineseCurrency, true, 2, false, u"12.5"},
      {u"2009-05-21", vtChineseDate, false, 2, false, u"二○○九年五月二十一日"},
      {u"2010-12-31", vtChineseDate, true, 2, false, u"二○一○年十二月三十一日"},
      {u"not a date", vtChineseDate, false, 2, false, u"not a date"},
      {u"", vtChineseDate, false, 2, false, u""},
      {u"-1234.5678", vtFloat, true, 3, false, u"-1,234.568"},
      {u"1.5", vtFloat, false, 99, true, u"1.5"},
      {u"1.5", vtFloat, false, -4, false, u"2"},
      // Huge values are written out in full, never as an exponent or INF.
      {u"100000000000000000000", vtInteger, true, 0, false, u"100,000,000,000,000,000,000"},
      {u"1E20", vtWord, true, 0, false, u"0"},  // a word holds no exponent
      {u"-1e20", vtNegInt, true, 0, false, u"-100,000,000,000,000,000,000"},
      {u"1e16", vtFloat, true, 2, false, u"10,000,000,000,000,000.00"},
      {u"1e16", vtFloat, false, 1, false, u"10000000000000000.0"},
      {u"1e307", vtPercent, false, 2, false, u"1e307"},
      {u"1e307", vtPercent, true, 2, false, u"1e307"},
  };
  // A failing row is known by its text and the number of its type; several rows share both, so
  // compare the shown text as well to find the right one.
  for (const auto& C : Cases) {
    TDisplayFormat F{C.Type, C.Separators, C.Digits, C.Trim};
    EXPECT_EQ(FormatDisplayText(C.Text, F), UnicodeString(C.Shown))
        << "text " << plat::UnicodeToUtf8(C.Text) << " type " << int(C.Type);
  }
}

// A word shows the integer written in the text taken modulo 65536, and 0
// for a text that is no integer; the other number types are pinned at the
// same edges: fractions, negatives, 65536 and beyond, 1e15, 1e300, NaN.
TEST(DisplayFormat, EdgeTextsByValueType) {
  // One text with its two expected results. Only the separators flag differs between them, and
  // that flag decides whether the modulo is applied at all.
  struct TEdge {
    const char16_t* Text;
    const char16_t* Word;      // vtWord, separators on
    const char16_t* WordPlain; // vtWord, separators off: the text as it is
  };
  // Negative values wrap upwards: -1 gives 65,535, and so does -65537, since -65537 + 2 * 65536 =
  // 65535. The 30-digit text does not fit in 64 bits, yet its exact remainder 2,770 is expected,
  // so a conversion that clamps or overflows would fail here. The spelling counts too:
  // 1000000000000000 gives 32,768, while the same number written 1e15 is not taken as an integer
  // and gives 0.
  const TEdge Edges[] = {
      {u"12.5", u"0", u"12.5"},
      {u"-12.5", u"0", u"-12.5"},
      {u"0.4", u"0", u"0.4"},
      {u"7", u"7", u"7"},
      {u"+7", u"7", u"+7"},
      {u"-1", u"65,535", u"-1"},
      {u"65535", u"65,535", u"65535"},
      {u"65536", u"0", u"65536"},
      {u"65537", u"1", u"65537"},
      {u"70000", u"4,464", u"70000"},
      {u"-65536", u"0", u"-65536"},
      {u"-65537", u"65,535", u"-65537"},
      {u"1000000000000000", u"32,768", u"1000000000000000"},
      {u"123456789012345678901234567890", u"2,770", u"123456789012345678901234567890"},
      {u"1e15", u"0", u"1e15"},
      {u"1E300", u"0", u"1E300"},
      {u"NaN", u"0", u"NaN"},
      {u"INF", u"0", u"INF"},
      {u"-", u"0", u"-"},
      {u"12a", u"0", u"12a"},
      {u"", u"", u""},
  };
  for (const TEdge& E : Edges) {
    EXPECT_EQ(FormatDisplayText(E.Text, TDisplayFormat{vtWord, true, 2, false}), UnicodeString(E.Word))
        << plat::UnicodeToUtf8(E.Text);
    // With separators off even texts that are no number, such as 12a or NaN, must come back
    // unchanged, and +7 keeps its sign.
    EXPECT_EQ(FormatDisplayText(E.Text, TDisplayFormat{vtWord, false, 2, false}), UnicodeString(E.WordPlain))
        << plat::UnicodeToUtf8(E.Text);
  }
  // The other number types at the same edges.
  struct TOther {
    const char16_t* Text;
    TValueType Type;
    const char16_t* Shown;
  };
  // These rows run with separators on, 2 digits and no trimming. Unlike vtWord, vtInteger accepts
  // an exponent, so 1e15 is written out in full. NaN and INF count as 0 and then take the form of
  // their type: 0, 0.00 or 0%. The percent of 0.125 has no decimals left at 2 digits, so 12.5
  // rounds up to 13%.
  const TOther Others[] = {
      {u"65536", vtInteger, u"65,536"},
      {u"-1", vtInteger, u"-1"},
      {u"-65537", vtNegInt, u"-65,537"},
      {u"1000000000000000", vtInteger, u"1,000,000,000,000,000"},
      {u"1e15", vtInteger, u"1,000,000,000,000,000"},
      {u"NaN", vtInteger, u"0"},
      {u"NaN", vtFloat, u"0.00"},
      {u"INF", vtFloat, u"0.00"},
      {u"1e15", vtFloat, u"1,000,000,000,000,000.00"},
      {u"-0.4", vtFloat, u"-0.40"},
      {u"65536", vtCurrency, u"65,536.00"},
      {u"1e15", vtCurrency, u"1,000,000,000,000,000.00"},
      {u"NaN", vtPercent, u"0%"},
      {u"0.125", vtPercent, u"13%"},
  };
  for (const TOther& O : Others)
    EXPECT_EQ(FormatDisplayText(O.Text, TDisplayFormat{O.Type, true, 2, false}), UnicodeString(O.Shown))
        << plat::UnicodeToUtf8(O.Text) << " type " << int(O.Type);
}

// The expected texts come from the amount functions themselves, so this pins which function each
// type uses and that text which is no number counts as 0; the wording is not checked here.
TEST(DisplayFormat, ChineseAmountsUseTheAmountWords) {
  EXPECT_EQ(FormatDisplayText(u"12.5", TDisplayFormat{vtChineseShortCurr}), ChineseMoney(plat::Currency(12.5)));
  EXPECT_EQ(FormatDisplayText(u"12.5", TDisplayFormat{vtChineseLongCurr}), ChineseFullMoney(plat::Currency(12.5)));
  EXPECT_EQ(FormatDisplayText(u"x", TDisplayFormat{vtChineseLongCurr}), ChineseFullMoney(plat::Currency(0)));
}

TEST(DisplayFormat, TrimCutPasswordAndSeparators) {
  EXPECT_EQ(TrimDecimalZeros(u"1.500"), u"1.5");
  EXPECT_EQ(TrimDecimalZeros(u"2.000%"), u"2%");
  EXPECT_EQ(TrimDecimalZeros(u"1000"), u"1000");
  EXPECT_EQ(CutDecimals(u"3.14159", 2), u"3.14");
  // Cutting never pads: one decimal stays one when two are allowed. With 0 digits the mark goes
  // too, and 3.9 becomes 3, not 4.
  EXPECT_EQ(CutDecimals(u"3.1", 2), u"3.1");
  EXPECT_EQ(CutDecimals(u"3.9", 0), u"3");
  EXPECT_EQ(PasswordText('*', u"abc"), u"***");
  // A mask character of 0 means no mask.
  EXPECT_EQ(PasswordText(0, u"abc"), u"abc");
  EXPECT_EQ(RemoveThousandSeparators(u"1,234,567"), u"1234567");
}

TEST(DisplayFormat, SeparatorsFollowTheFormatSettings) {
  // FormatSettings is global, so it is copied here and put back before the checks; otherwise the
  // changed separators would leak into the tests that run later.
  const plat::TFormatSettings Saved = plat::FormatSettings;
  plat::FormatSettings.ThousandSeparator = u' ';
  plat::FormatSettings.DecimalSeparator = u',';
  // The comma is the decimal mark on the way in as well: 1234,5 is read as a number, formatted as
  // 1 234,50 and trimmed to 1 234,5.
  UnicodeString Shown = FormatDisplayText(u"1234,5", TDisplayFormat{vtFloat, true, 2, true});
  // This has to run before the settings are restored, because the separator to strip is taken from
  // them at the time of the call.
  UnicodeString Back = RemoveThousandSeparators(Shown);
  plat::FormatSettings = Saved;
  EXPECT_EQ(Shown, u"1 234,5");
  EXPECT_EQ(Back, u"1234,5") << "removed with the separator that was added";
}

class GridDisplayText : public testing::GridFixture {};

TEST_F(GridDisplayText, CellsColumnsOverridesAndEvents) {
  Resize(4, 3);
  TCellInfo* A = Grid->Cells(0, 0);
  A->SetValueType(vtFloat);
  A->SetThousandSeparators(true);
  A->SetText(u"1234.5");
  // No digits were set on the cell, so the two decimals are its default.
  EXPECT_EQ(Grid->CellDisplayText(0, 0), u"1,234.50");
  A->SetPasswordChar('*');
  // The mask covers the formatted text, not the stored one: 1,234.50 has eight characters, while
  // 1234.5 has only six.
  EXPECT_EQ(Grid->CellDisplayText(0, 0), u"********");
  A->SetPasswordChar(0);
  // The override's digits and trim win over the cell's.
  Grid->OnGetCellData = [](plat::TObject*, int R, int C, TCellData* D) {
    if (R == 0 && C == 0) {
      D->SetDigits(3);
      D->SetTrimZero(true);
    }
  };
  EXPECT_EQ(Grid->CellDisplayText(0, 0), u"1,234.5");
  Grid->OnGetCellData = nullptr;
  // A column formats its positions without creating cells.
  Grid->Columns(1)->SetValueType(vtPercent);
  // The event supplies the text of column 1, so there is something to format although no cell
  // there was ever given a text.
  Grid->OnGetText = [](plat::TObject*, int, int C, UnicodeString& T) {
    if (C == 1) T = u"0.125";
  };
  // Three digits leave one decimal for a percent, hence 12.5%; two would round it to 13%.
  Grid->Columns(1)->SetDigits(3);
  EXPECT_EQ(Grid->CellDisplayText(2, 1), u"12.5%");
  // Looks without creating, after the display text was read, so a cell made by that read would
  // show up here.
  EXPECT_EQ(Grid->PeekCell(2, 1), nullptr);
  Grid->Columns(1)->SetPasswordChar('#');
  EXPECT_EQ(Grid->CellDisplayText(2, 1), u"#####");
  // Positions outside the grid give an empty text instead of failing, both for a negative row and
  // for a column past the last.
  EXPECT_EQ(Grid->CellDisplayText(-1, 0), u"");
  EXPECT_EQ(Grid->CellDisplayText(0, 99), u"");
}

TEST_F(GridDisplayText, NumberCellsAreCutNotRoundedAndSeparatorsCanBeRemoved) {
  Resize(2, 2);
  TCellInfo* A = Grid->Cells(0, 0);
  A->SetAsFloat(3.14159);
  A->SetDigits(2);
  EXPECT_EQ(Grid->CellDisplayText(0, 0), u"3.14");
  UnicodeString T = u"1,234,567";
  // The text is edited in place, and only if the cell shows separators. T therefore keeps its
  // commas here and serves as input again below, once the flag is on.
  Grid->DeleteThousandSept(A, T);
  EXPECT_EQ(T, u"1,234,567") << "the cell shows no separators";
  A->SetThousandSeparators(true);
  A->SetValueType(vtInteger);
  Grid->DeleteThousandSept(A, T);
  EXPECT_EQ(T, u"1234567");
}

TEST_F(GridDisplayText, GroupedColumnsAndFooterRowsShowNoText) {
  // Two levels (rows: 0 H A | 1 H x | 2 A x 2 | 3 A x 3 | 4 F | 5 H y |
  // 6 A y 1 | 7 F | 8 F | 9 H B ... | 14 F | 15 grand total).
  const char16_t* Rows[][3] = {{u"B", u"x", u"5"}, {u"A", u"y", u"1"}, {u"A", u"x", u"2"}, {u"B", u"x", u"4"},
                               {u"A", u"x", u"3"}};
  Resize(5, 3);
  for (int R = 0; R < 5; ++R)
    for (int C = 0; C < 3; ++C) Grid->Cells(R, C)->SetText(Rows[R][C]);
  // Set before grouping, so that the footers made by Group carry a count for this column.
  Grid->Columns(1)->SetFormulaType(ftCount);
  // From here on row numbers mean the grouped layout drawn above: five rows have become sixteen,
  // sorted by the group columns.
  Grid->Group(u"0;1", -1, true);
  // The stored text is still there; grouping only keeps it from being displayed.
  EXPECT_EQ(Grid->GetCellText(2, 0), u"A");
  EXPECT_EQ(Grid->CellDisplayText(2, 0), u"") << "a data row's group columns";
  EXPECT_EQ(Grid->CellDisplayText(2, 1), u"");
  EXPECT_EQ(Grid->CellDisplayText(2, 2), u"2");
  // Group A holds three data rows, one with y and two with x, so its footer counts 3.
  EXPECT_EQ(Grid->CellDisplayText(8, 1), u"3") << "the level-1 footer's count";
  // Row 4 is the footer of A x. Giving it a text first makes sure that the blank display comes
  // from the grouping and not from an empty cell.
  Grid->Cells(4, 1)->SetText(u"y");
  EXPECT_EQ(Grid->CellDisplayText(4, 1), u"") << "a level-2 footer up to its column";
  Grid->CancelGroup();
  // The rows keep the sorted order after grouping is cancelled: row 0 is now A x, although B x was
  // entered first.
  EXPECT_EQ(Grid->CellDisplayText(0, 0), u"A") << "ungrouped, the texts show";
  EXPECT_EQ(Grid->CellDisplayText(0, 1), u"x");
}

}  // namespace
}  // namespace velt
