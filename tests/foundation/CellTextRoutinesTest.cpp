/*
 * Pins down the text helpers behind cells and formulas: replacing, searching, recognising numbers
 * and cell labels, splitting, and telling formulas from plain text. The tests call free functions
 * and share no state. Positions count from 1 and 0 means not found.
 */
#include "foundation/CellTextRoutines.h"

#include <gtest/gtest.h>

#include "platform/classes/Strings.h"

using namespace velt;
using plat::UnicodeString;

// An empty search text matches nothing and the input comes back unchanged. An empty replacement
// deletes each hit.
TEST(CellTextRoutinesTest, ReplaceStr) {
  struct Case {
    UnicodeString S, Old, New, Want;
  } Cases[] = {
      {u"aaa", u"aa", u"b", u"ba"},                 // the search resumes behind each hit
      {u"abcabc", u"b", u"XYZXYZXYZ", u"aXYZXYZXYZcaXYZXYZXYZc"},
      {u"abc", u"x", u"y", u"abc"},
      {u"abc", u"", u"y", u"abc"},
      {u"Aba", u"a", u"-", u"Ab-"},                 // case-sensitive
      {u"", u"a", u"b", u""},
      {u"a1a1", u"a1", u"", u""},
  };
  for (const auto& C : Cases) EXPECT_EQ(ReplaceStr(C.S, C.Old, C.New), C.Want);
}

// The start position is included in the search. A start of 0 acts like 1, and one beyond the end
// finds nothing.
TEST(CellTextRoutinesTest, CaseInsensitiveSearch) {
  EXPECT_EQ(UpperCaseWide(u"abcü"), u"ABCÜ");
  EXPECT_EQ(PosFromNoCase(u"B", u"abcb", 1), 2);
  EXPECT_EQ(PosFromNoCase(u"B", u"abcb", 3), 4);
  EXPECT_EQ(PosFromNoCase(u"B", u"abcb", 5), 0);
  EXPECT_EQ(PosFromNoCase(u"x", u"abcb", 1), 0);
  EXPECT_EQ(PosFromNoCase(u"A", u"abc", 0), 1);
}

// In S the "+" stands at 4 and the "*" at 7, of 11 characters. FindCharOf looks to the right from
// its start, FindLastCharOf to the left, and both include the start itself. A start before the
// text or, searching left, behind it is moved to the nearest end: -3 finds 4 and 99 finds 7.
TEST(CellTextRoutinesTest, CharacterSetSearch) {
  const UnicodeString S = u"=A1+B2*(C3)";
  EXPECT_EQ(FindCharOf(S, "+*", 1), 4);
  EXPECT_EQ(FindCharOf(S, "+*", 5), 7);
  EXPECT_EQ(FindCharOf(S, "+*", -3), 4);
  EXPECT_EQ(FindCharOf(S, "+*", 20), 0);
  EXPECT_EQ(FindCharOf(u"", "+", 1), 0);
  EXPECT_EQ(FindLastCharOf(S, "+*", 11), 7);
  EXPECT_EQ(FindLastCharOf(S, "+*", 6), 4);
  EXPECT_EQ(FindLastCharOf(S, "+*", 3), 0);
  EXPECT_EQ(FindLastCharOf(S, "+*", 99), 7);
  EXPECT_EQ(FindCharOf(plat::U("表+"), "+", 1), 2);
}

// A lone "." passes as a number, a lone sign does not. The labels accepted here start with a
// letter, contain a digit and hold only letters and digits, so "A1B2" passes as well.
TEST(CellTextRoutinesTest, NumbersAndLabels) {
  struct {
    const char* S;
    bool Number, Label;
  } Cases[] = {
      {"5", true, false},  {"5.", true, false},  {".", true, false},    {"-1.5", true, false},
      {"+3", true, false}, {"-", false, false},  {"1-2", false, false}, {"1.2.3", false, false},
      {"", false, false},  {"A1", false, true},  {"AB12", false, true}, {"A1B2", false, true},
      {"1A", false, false}, {"AB", false, false}, {"A_1", false, false}, {"a9", false, true},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(IsNumber(C.S), C.Number) << C.S;
    EXPECT_EQ(IsCellLabel(C.S), C.Label) << C.S;
  }
}

// The list is emptied first, so "old" disappears. A delimiter at the end adds no empty item, while
// two in a row do: "a,,b," gives three items.
TEST(CellTextRoutinesTest, ParseString) {
  plat::TStringList L;
  L.Add(u"old");
  ParseString(u"a,,b,", u",", &L);
  ASSERT_EQ(L.GetCount(), 3);
  EXPECT_EQ(L.Get(0), u"a");
  EXPECT_EQ(L.Get(1), u"");
  EXPECT_EQ(L.Get(2), u"b");
  ParseString(u"", u",", &L);
  EXPECT_EQ(L.GetCount(), 0);
  ParseString(u"x--y", u"--", &L);
  ASSERT_EQ(L.GetCount(), 2);
  EXPECT_EQ(L.Get(1), u"y");
}

// A formula is one "=" followed by something other than another "=". ConvertCellText removes one
// leading apostrophe only where it shields a formula or an already shielded one, so "'A1" keeps
// its own.
TEST(CellTextRoutinesTest, FormulaTexts) {
  EXPECT_TRUE(IsFormulaText(u"=A1"));
  EXPECT_FALSE(IsFormulaText(u"="));
  EXPECT_FALSE(IsFormulaText(u"==A1"));
  EXPECT_FALSE(IsFormulaText(u"A1"));
  EXPECT_EQ(ConvertCellText(u"'=A1"), u"=A1");
  EXPECT_EQ(ConvertCellText(u"''=A1"), u"'=A1");
  EXPECT_EQ(ConvertCellText(u"'A1"), u"'A1");
  EXPECT_EQ(ConvertCellText(u"'"), u"'");
  EXPECT_EQ(ConvertCellText(u"=A1"), u"=A1");
}
