// The numeric key filter read through what it keeps of the text, and a
// paste filtered in one pass: both answer as the filter that reads the whole
// text for every key, on every caret position and selection.

#include "foundation/GridRoutines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/system/AnsiStrings.h"

namespace key_filter_paste {

using plat::UnicodeString;
using plat::WideChar;
using velt::MxFilterPaste;
using velt::MxFormatKeyPress;
using velt::TKeyFilterText;
using velt::TValueType;
using namespace velt;

// The filter as it reads the whole text for each key.
bool IsDigitKey(WideChar C) { return C >= u'0' && C <= u'9'; }

bool SignedDecimal(TValueType T) {
  return T == vtFloat || T == vtCurrency || T == vtPercent || T == vtChineseCurrency || T == vtChineseLongCurr ||
         T == vtChineseShortCurr;
}

bool Decimal(TValueType T) { return SignedDecimal(T) || T == vtPosFloat || T == vtNegFloat; }

// Decides by type alone, before caret, signs and decimals count. The text matters for the negative
// types: while it is empty a digit is refused, so "5" cannot begin a vtNegInt cell but "-5" can be
// typed. vtString and vtChineseDate would get false here; the filter lets them through before it
// asks.
bool WholeTextAllows(const UnicodeString& Text, WideChar Key, TValueType T) {
  switch (T) {
    case vtWord: return IsDigitKey(Key);
    case vtInteger: return Key == u'+' || Key == u'-' || IsDigitKey(Key);
    case vtNegInt:
      if (Text.empty()) return Key == u'-' || Key == u'=';
      return Key == u'-' || IsDigitKey(Key);
    case vtPosFloat: return Key == u'+' || Key == u'.' || IsDigitKey(Key);
    case vtNegFloat:
      if (Text.empty()) return Key == u'-' || Key == u'=';
      return Key == u'-' || Key == u'.' || IsDigitKey(Key);
    default:
      return SignedDecimal(T) && (Key == u'+' || Key == u'-' || Key == u'.' || IsDigitKey(Key));
  }
}

// Refuses a key by setting it to 0 and otherwise leaves it as it was. The order counts: control
// codes, formulas and free text leave early, then the type's key set applies, and the sign, point
// and decimals rules judge what is left.
void WholeTextFilter(const UnicodeString& Text, int SelStart, int SelLength, WideChar& Key, TValueType T, int Digits,
                     bool AllowLeadingDot) {
  if (Key < 32) return;
  if (Key == u'=' && Text.empty()) return;
  // One leading = makes a formula, two do not: in "=A1" or "=" a key other than = passes at once,
  // while "==2" is judged by the type's rules.
  bool IsFormula = !Text.empty() && Text[0] == u'=' && !(Text.size() > 1 && Text[1] == u'=');
  if (IsFormula && Key != u'=') return;
  if (Key == 27 || Key == 8 || T == vtString || T == vtChineseDate) return;
  // Typing = in front of "7" gives the formula "=7", so it passes for types whose key set lacks
  // it. In "=A1" the text already begins with =, and the type decides.
  bool StartsFormula = Key == u'=' && SelStart == 0 && (Text.empty() || Text[0] != u'=');
  if (!StartsFormula && !WholeTextAllows(Text, Key, T)) {
    Key = 0;
    return;
  }
  if (Key == u'+' || Key == u'-') {
    bool HasSign = Text.find_first_of(u"+-") != UnicodeString::npos;
    // A sign fits at caret position 0 only. One sign anywhere in the text blocks another, so
    // "12-3" refuses a leading +. A selection lifts that block, whether or not it covers the old
    // sign.
    if ((HasSign && SelLength == 0) || SelStart > 0) {
      Key = 0;
      return;
    }
  }
  if (Key == u'.' && Decimal(T)) {
    // A point in the text refuses another one even if the selection would replace it.
    // AllowLeadingDot concerns the signed types; vtPosFloat and vtNegFloat are not subject to it.
    if (Text.find(u'.') != UnicodeString::npos || (SelStart == 0 && !AllowLeadingDot && SignedDecimal(T))) {
      Key = 0;
      return;
    }
  }
  // Digits of 0 means no limit. With Digits 2, "3.14" and the caret at 4, the point is at 1 and 4
  // - 1 - 1 = 2 characters follow it, so another digit is refused; at caret 1, in front of the
  // point, it passes. A selection skips the check.
  if (Decimal(T) && Digits >= 1 && SelStart + SelLength >= 1 && SelLength == 0) {
    auto Dot = Text.find(u'.');
    if (Dot != UnicodeString::npos && static_cast<long long>(Dot) + 1 <= SelStart) {
      if (Text.size() - Dot - 1 >= static_cast<std::size_t>(Digits)) Key = 0;
    }
  }
}

// A paste as the editor filtered it: the text rebuilt after every key.
bool WholeTextPaste(UnicodeString Text, int Start, int Length, const UnicodeString& Paste, TValueType T, int Digits) {
  for (WideChar C : Paste) {
    WideChar Key = C;
    WholeTextFilter(Text, Start, Length, Key, T, Digits, true);
    if (Key == 0) return false;
    Text.replace(static_cast<std::size_t>(Start), static_cast<std::size_t>(Length), 1, Key);
    ++Start;
    Length = 0;
  }
  return true;
}

const TValueType AllTypes[] = {vtString,   vtWord,         vtInteger,         vtFloat,           vtNegInt,
                               vtPosFloat, vtNegFloat,     vtCurrency,        vtPercent,         vtChineseCurrency,
                               vtChineseLongCurr, vtChineseShortCurr, vtChineseDate};

// Texts with signs, points, exponents, thousands separators and formulas.
const char16_t* const Texts[] = {u"",       u"7",      u"-12",    u"+3.5",     u"3.14",  u"1e5",   u"-1.5E-3",
                                 u"1,234",  u"1,234.56", u"=A1",  u"==2",      u".5",    u"12.",   u"-",
                                 u"1.2.3",  u"=",      u"0.000",  u"12-3",     u" 42",   u"abc",   u"+-1"};

const WideChar Keys[] = {u'0', u'5', u'9', u'+', u'-', u'.', u'e', u'E', u',', u'=', u'x', u' ', 8, 27, u'\n'};

TEST(KeyFilterPasteTest, KeptTextFactsAnswerAsTheWholeText) {
  // Guards against loops that compare nothing. A text of 3 characters alone gives 10 caret and
  // selection pairs, each tried with 13 x 4 x 2 x 15 = 1,560 combinations.
  long long Compared = 0;
  for (const char16_t* T : Texts) {
    const UnicodeString Text = T;
    const TKeyFilterText Facts(Text);
    const int N = static_cast<int>(Text.size());
    for (int Start = 0; Start <= N; ++Start)
      for (int Length = 0; Start + Length <= N; ++Length)
        for (TValueType Type : AllTypes)
          for (int Digits = 0; Digits <= 3; ++Digits)
            for (bool Lead : {false, true})
              for (WideChar K : Keys) {
                WideChar Expected = K, ByText = K, ByFacts = K;
                WholeTextFilter(Text, Start, Length, Expected, Type, Digits, Lead);
                MxFormatKeyPress(Text, Start, Length, ByText, Type, Digits, Lead);
                MxFormatKeyPress(Facts, Start, Length, ByFacts, Type, Digits, Lead);
                if (Expected != ByText || Expected != ByFacts) {
                  ADD_FAILURE() << plat::UnicodeToUtf8(Text) << " key " << int(K) << " at " << Start << "+" << Length
                                << " type " << int(Type) << " digits " << Digits << " lead " << Lead << ": expected "
                                << int(Expected) << ", text " << int(ByText) << ", facts " << int(ByFacts);
                  return;
                }
                ++Compared;
              }
  }
  EXPECT_GT(Compared, 100000);
}

// Insert updates the facts without seeing the text, so they are compared with facts read afresh
// after each key, and a slip shows at the key that caused it. The fixed seed makes a failure
// repeatable.
TEST(KeyFilterPasteTest, InsertedKeysKeepTheFactsOfTheText) {
  std::mt19937 Random(7);
  const UnicodeString Alphabet = u"0123456789+-.eE,= x";
  for (int Round = 0; Round < 2000; ++Round) {
    UnicodeString Text = Texts[Random() % std::size(Texts)];
    TKeyFilterText Facts(Text);
    for (int I = 0; I < 12; ++I) {
      const std::size_t Pos = Random() % (Text.size() + 1);
      const WideChar Key = Alphabet[Random() % Alphabet.size()];
      Text.insert(Pos, 1, Key);
      Facts.Insert(Pos, Key);
      const TKeyFilterText Fresh(Text);
      ASSERT_EQ(Facts.Size, Fresh.Size) << plat::UnicodeToUtf8(Text);
      ASSERT_EQ(Facts.First, Fresh.First) << plat::UnicodeToUtf8(Text);
      ASSERT_EQ(Facts.Second, Fresh.Second) << plat::UnicodeToUtf8(Text);
      ASSERT_EQ(Facts.HasSign, Fresh.HasSign) << plat::UnicodeToUtf8(Text);
      ASSERT_EQ(Facts.Dot, Fresh.Dot) << plat::UnicodeToUtf8(Text);
    }
  }
}

TEST(KeyFilterPasteTest, APasteInOnePassAnswersAsKeyByKey) {
  std::vector<UnicodeString> Pastes = {u"",       u"5",        u"12345",    u"-1.5",   u"+1e5",  u"1,234.56",
                                       u"=SUM(A1)", u".5",     u"3.14159",  u"1.2.3",  u"--1",   u"12\n34",
                                       u"1e-5",   u"-.25",     u"0.0001",   u"==1",    u"+",     u"99.9"};
  std::mt19937 Random(11);
  const UnicodeString Alphabet = u"0123456789+-.eE,=";
  for (int I = 0; I < 40; ++I) {
    UnicodeString P;
    for (std::size_t Len = Random() % 10; Len > 0; --Len) P += Alphabet[Random() % Alphabet.size()];
    Pastes.push_back(P);
  }
  long long Accepted = 0, Refused = 0;
  for (const char16_t* T : Texts) {
    const UnicodeString Text = T;
    const int N = static_cast<int>(Text.size());
    for (int Start = 0; Start <= N; ++Start)
      for (int Length = 0; Start + Length <= N; ++Length)
        for (TValueType Type : AllTypes)
          for (int Digits = 0; Digits <= 3; ++Digits)
            for (const UnicodeString& P : Pastes) {
              const bool Expected = WholeTextPaste(Text, Start, Length, P, Type, Digits);
              if (MxFilterPaste(Text, Start, Length, P, Type, Digits) != Expected) {
                ADD_FAILURE() << "paste " << plat::UnicodeToUtf8(P) << " into " << plat::UnicodeToUtf8(Text) << " at "
                              << Start << "+" << Length << " type " << int(Type) << " digits " << Digits
                              << ": expected " << Expected;
                return;
              }
              // Both counters must pass 1,000 below, because two filters that gave the same
              // constant answer would agree with each other.
              ++(Expected ? Accepted : Refused);
            }
  }
  EXPECT_GT(Accepted, 1000) << "the table takes pastes";
  EXPECT_GT(Refused, 1000) << "and refuses them";
  // A long paste of digits behind a point stops at the cell's decimals.
  EXPECT_TRUE(MxFilterPaste(u"", 0, 0, UnicodeString(200000, u'7'), vtFloat, 2));
  // The limit is met at the third 7: the text is then "1.77" with the caret at 4, and two
  // characters already follow the point. With 0 decimals the same paste passes in full.
  EXPECT_FALSE(MxFilterPaste(u"", 0, 0, u"1." + UnicodeString(200000, u'7'), vtFloat, 2));
  EXPECT_TRUE(MxFilterPaste(u"", 0, 0, u"1." + UnicodeString(200000, u'7'), vtFloat, 0));
}

}  // namespace key_filter_paste
