// Random texts of right-to-left letters, both kinds of digits and every
// neutral that may stand between them, set against their layouts: the
// levels a text takes without the bidirectional call, and every text
// shaped without a layout, must be the layout's glyph for glyph, place for
// place; a text found again in the caches is the text first shaped.

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

using namespace plat;
using namespace textruns;

namespace bidirandom {

// The classes the texts are made of, each a few characters.
const std::u16string kHebrew = u"אבגדהוזחטיכלמנסעפצקרשתךםןףץ";
const std::u16string kArabic = u"ابتثجحخدذرسشصضطظعغفقكلمنهويءآأإئؤةىپچژکگیۀ";
const std::u16string kEuropean = u"0123456789";
const std::u16string kArabicIndic = u"٠١٢٣٤٥٦٧٨٩";
const std::u16string kExtended = u"۰۱۲۳۴۵۶۷۸۹";
const std::u16string kSpaces = u" \t\u00A0";
const std::u16string kPunct = u".,:;!?-/'\"\u060C\u061B\u061F\u066B\u066C";
const std::u16string kNumberSigns = u"%\u066A+-\u00B1#\u00B0";
const std::u16string kCurrency = u"$\u20AC\u20AA\u00A3\u00A5\u060B";
const std::u16string kBrackets = u"()[]{}<>«»";
const std::u16string kJoiners = u"\u200C\u200D";
const std::u16string kMarks = u"\u064B\u064E\u0650\u0651\u0652\u0670\u05B4\u05BC";
const std::u16string kTatweel = u"\u0640";
const std::u16string kLatin = u"aZ";

char16_t Pick(TRandom& r, const std::u16string& from) { return from[r.Next(unsigned(from.size()))]; }

// A word of one class, 1 to 6 characters.
std::u16string Word(TRandom& r, const std::u16string& from) {
  std::u16string w;
  for (unsigned n = 1 + r.Next(6), i = 0; i < n; ++i) w += Pick(r, from);
  return w;
}

// A text of up to eight pieces. `plain`: only letters, digits and spaces,
// the texts that take their levels without the call.
std::u16string Text(TRandom& r, bool plain) {
  std::u16string t;
  for (unsigned n = 1 + r.Next(8), i = 0; i < n; ++i) {
    const unsigned k = r.Next(plain ? 6 : 16);
    switch (k) {
      case 0: t += Word(r, kHebrew); break;
      case 1: t += Word(r, kArabic); break;
      case 2: t += Word(r, kEuropean); break;
      case 3: t += Word(r, kArabicIndic); break;
      case 4: t += std::u16string(1 + r.Next(2), u' '); break;
      case 5: t += plain ? std::u16string(1, Pick(r, kSpaces)) : Word(r, kExtended); break;
      case 6: t += Pick(r, kSpaces); break;
      case 7: t += Pick(r, kPunct); break;
      case 8: {  // a separator between digits of one kind
        const std::u16string& d = r.Next(2) ? kEuropean : kArabicIndic;
        t += Word(r, d) + Pick(r, u".,:/\u066B\u066C") + Word(r, d);
        break;
      }
      case 9: t += Pick(r, kNumberSigns); break;
      case 10: t += Pick(r, kCurrency); break;
      case 11: t += Pick(r, kBrackets); break;
      case 12: t += Pick(r, kJoiners); break;
      case 13: t += Pick(r, kMarks); break;  // after whatever came last, or first
      case 14: t += kTatweel; break;
      default: t += Pick(r, kLatin); break;
    }
  }
  return t;
}

// Each text shaped without a layout is its layout, and found again (from
// the caches) is the same text.
int CheckTexts(gdi::FontObj* f, const char16_t* face, std::uint64_t seed, int count, bool plain) {
  TRandom r{seed};
  int checked = 0;
  for (int k = 0; k < count; ++k) {
    const std::u16string text = Text(r, plain);
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
    if (plain) {
      EXPECT_NE(run, nullptr) << Codes(text);
    }
    if (!run) continue;
    const TShaped got = FromRun(*run), laid = Layout(f, text, true);
    EXPECT_TRUE(got == laid) << UnicodeToUtf8(face) << ": " << Codes(text) << "\n run:    " << Describe(got)
                             << "\n layout: " << Describe(laid);
    if (!(got == laid)) return -1;
    const gdi::ShapedText* again = gdi::SimpleTextRun(f, text);
    EXPECT_TRUE(again && FromRun(*again) == got) << "found again: " << Codes(text);
    long long width = 0;
    EXPECT_TRUE(gdi::SimpleTextWidth(f, text, width) && width == laid.Width) << "measured: " << Codes(text);
    ++checked;
  }
  return checked;
}

// Letters of both right-to-left scripts, digits of both kinds and spaces
// in every order: the levels taken without the call are the layout's.
TEST(TextRunsBidiRandom, RightToLeftLettersDigitsAndSpacesAreTheLayouts) {
  for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Roman"}) {
    TRealFont font(face, -15);
    EXPECT_EQ(CheckTexts(font.Obj(), face, 0x9E3779B97F4A7C15ull, 3000, true), 3000) << UnicodeToUtf8(face);
  }
}

// The same with every neutral between (punctuation, number signs, currency,
// brackets that mirror, joiners, marks, tatweel, extended digits, a Latin
// letter): whatever the runs shape is the layout's.
TEST(TextRunsBidiRandom, RightToLeftTextsWithEveryNeutralAreTheLayouts) {
  for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Roman"}) {
    TRealFont font(face, -15);
    // Most are shaped without a layout (3,596 of these); the others need one.
    EXPECT_GT(CheckTexts(font.Obj(), face, 0xC2B2AE3D27D4EB4Full, 4000, false), 3000) << UnicodeToUtf8(face);
  }
}

}  // namespace bidirandom
