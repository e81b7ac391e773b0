// The glyphs of texts shaped without a layout, set against those of the
// layout of the same text: every glyph, its font, its place and the width
// must be the layout's, whether the text came from a font's table of
// characters (one glyph per character) or was shaped by Pango because some
// lookup acts on it (ligatures, joining scripts, marks, contextual forms).
// Words with ASCII spaces take the table where no lookup can act on them.

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "TextRunsCompare.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/SysUtils.h"
#include "platform/system/UString.h"

using namespace plat;
using namespace textruns;
using gditest::ImageDC;

namespace {

const char16_t* const kFaces[] = {u"DejaVu Sans", u"DejaVu Serif", u"Nimbus Roman", u"C059", u"URW Bookman",
                                  u"WenQuanYi Micro Hei"};

// Words in several scripts with ASCII spaces; words a font may join into
// ligatures (fi, fl, ff, ffi); Arabic that joins, Hebrew, Devanagari that
// forms conjuncts; marks that combine; i and j before marks above; and
// mixed scripts. CJK words whose spaces, digits and punctuation fall to the
// grid's font or to the fallback font by their neighbours; Hebrew with
// numbers, punctuation, brackets that mirror and points; Arabic with both
// kinds of digits; texts of both directions.
const char16_t* const kTexts[] = {
    u"invoice total 1234",   u"customer balance 17",  u"Zürich façade déjà",  u"счёт итого заказ 5",
    u"τιμολόγιο σύνολο 42",  u"北京 发票 合计 3",      u"송장 합계 고객 8",       u"office fluffy waffle",
    u"fi fl ff ffi ffl",     u"first floor offer",     u"مرحبا بالعالم ١٢٣",     u"فاتورة المجموع 12",
    u"שלום עולם 12",         u"नमस्ते दुनिया",          u"cafe\u0301 au lait",     u"i\u0307 j\u0301 i j ij",
    u"ij jig jiji fijn",     u"Ab 中 1 АΩé",           u"AV To Wa Ty 7.",         u"a\u00A0b c\u00A0d",
    u"x\u2044y 1/2",         u"e\u0301\u0323 o\u0308", u"(a) [b] {c} <d>",        u"1 000 000,00 €",
    // CJK words with the grid's font for spaces, digits and punctuation
    u"客户 付款 12.50",       u"订单，备注。 2024",      u"3 北京 发票",            u"合计 (1) 余额",
    u" 北京  发票 ",          u"余额：100 元",           u"송장 합계 고객 8",       u"北京 3 发票",
    // Hebrew words with spaces, digits, punctuation and points
    u"חשבונית סהכ 3012",      u"לקוח 12 יתרה",           u"תשלום 1,250.00",          u"שָׁלוֹם עוֹלָם 7",
    u"(הזמנה) משלוח!",        u"הערה: 5% הנחה",          u"12 34 יתרה",              u"יתרה 12 34",
    // Arabic words that join, with spaces and digits of both kinds
    u"فاتورة المجموع 3012",   u"عميل دفع رصيد ٤٥",       u"طلب توصيل ملاحظة 7",     u"لا إله (مرحبا)",
    // Mixed directions
    u"Total שלום 12",         u"שלום abc עולם",          u"ABC 123 חשבון",          u"فاتورة invoice 12",
    u"北京 שלום 3",           u"שלום 北京"};

}  // namespace

// Every text in every face: the run's glyphs, fonts, places and width are
// those of the layout, and some texts of each face came from the table with
// ASCII spaces in them.
TEST(TextRunsGlyphs, RunsAreTheLayoutsGlyphForGlyph) {
  int runs = 0, fromTable = 0, joined = 0, itemized = 0;
  for (const char16_t* face : kFaces)
    for (int height : {-13, -17}) {
      TRealFont font(face, height);
      gdi::FontObj* f = font.Obj();
      ASSERT_NE(f, nullptr);
      ASSERT_NE(f->Desc, nullptr);
      for (const char16_t* t : kTexts) {
        const std::u16string text(t);
        const TShaped laid = Layout(f, text);
        // Twice: from what the first call met (a table's characters and
        // pairs, or the shaped texts kept) as from nothing.
        for (int pass = 0; pass < 2; ++pass) {
          const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
          if (!run) continue;  // a layout draws it
          ++runs;
          const TShaped got = FromRun(*run);
          EXPECT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
              << "face " << UnicodeToUtf8(face) << " " << height << ", text \"" << UnicodeToUtf8(text)
              << "\"\n run:    " << Describe(got) << "\n layout: " << Describe(laid);
          if (pass == 0 && run->InOrder && text.find(u' ') != std::u16string::npos) ++fromTable;
          if (pass == 0 && run->FromTable && !run->InOrder) ++itemized;
          if (pass == 0 && !run->InOrder && laid.Glyphs.size() < text.size() &&
              text.find_first_of(u"\u0301\u0307\u0308\u0323") == std::u16string::npos)
            ++joined;
        }
        long long width = 0;
        if (gdi::SimpleTextWidth(f, text, width)) {
          EXPECT_EQ(width, laid.Width) << UnicodeToUtf8(text);
        }
      }
    }
  EXPECT_GT(runs, 400);
  EXPECT_GT(fromTable, 40) << "words with spaces from the table";
  EXPECT_GT(joined, 4) << "ligatures and joined letters shaped by Pango";
  EXPECT_GT(itemized, 100) << "words in a fallback font or from right to left, from the table";
}

// Texts no lookup of the face can act on take the table although they hold
// ASCII spaces or the letters i and j; a ligature whose letters all stand
// in the text is shaped by Pango, and the glyphs are the layout's.
TEST(TextRunsGlyphs, WordsWithSpacesTakeTheTableUnlessALookupActs) {
  TRealFont font(u"DejaVu Sans", -15);
  gdi::FontObj* f = font.Obj();
  for (const char16_t* t : {u"invoice total 1234", u"jig jam ink", u"счёт итого", u"τιμή αξία 3", u"R1C1 R2C2"}) {
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, t);
    ASSERT_NE(run, nullptr) << UnicodeToUtf8(t);
    EXPECT_TRUE(run->InOrder) << "from the table: " << UnicodeToUtf8(t);
    EXPECT_TRUE(FromRun(*run).Glyphs == Layout(f, t).Glyphs) << UnicodeToUtf8(t);
  }
  // A serif face that joins f and i: "fi" anywhere in the text takes Pango,
  // "f" and "i" apart in the same text too (the lookup could act), and the
  // glyphs are the layout's either way.
  TRealFont serif(u"Nimbus Roman", -17);
  gdi::FontObj* s = serif.Obj();
  const std::u16string joins = u"fine office";
  const TShaped laid = Layout(s, joins);
  if (laid.Glyphs.size() == joins.size()) GTEST_SKIP() << "the face joins no f and i";
  const gdi::ShapedText* run = gdi::SimpleTextRun(s, joins);
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->InOrder);
  EXPECT_TRUE(FromRun(*run).Glyphs == laid.Glyphs);
  const gdi::ShapedText* apart = gdi::SimpleTextRun(s, u"if a");
  ASSERT_NE(apart, nullptr);
  EXPECT_TRUE(FromRun(*apart).Glyphs == Layout(s, u"if a").Glyphs);
  const gdi::ShapedText* none = gdi::SimpleTextRun(s, u"a total sum");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->InOrder) << "no f: no ligature of f can act";
}

// CJK words in a font without CJK take the table with two fonts: the
// fallback font's letters, and the spaces between them, in runs of their
// own; digits and the spaces before them in the grid's font. Hebrew words
// take the table from right to left with their numbers from left to right.
// Texts the table cannot make exactly (brackets that mirror, points, Arabic
// that joins, mixed directions) are shaped by Pango; every text is glyph
// for glyph, run for run, the layout's.
TEST(TextRunsGlyphs, FallbackFontsAndRightToLeftWordsTakeTheTable) {
  TRealFont font(u"DejaVu Sans", -15);
  gdi::FontObj* f = font.Obj();
  struct Case {
    const char16_t* Text;
    bool Table;  // made from the table
    int Runs;    // the layout's runs
  };
  const Case cases[] = {
      {u"北京 发票 3", true, 2},         {u"3 北京 发票", true, 2},       {u"北京 3 发票", true, 3},
      {u"合计：100 元 ", true, 3},        {u"송장 합계 8", true, 2},        {u"חשבונית סהכ 3012", true, 2},
      {u"לקוח 12 יתרה", true, 3},        {u"הערה: 5% הנחה", true, 3},     {u"תשלום 1,250.00", true, 2},
      {u"(הזמנה) משלוח", false, 1},      {u"שָׁלוֹם 7", false, 2},          {u"فاتورة المجموع 12", false, 2},
      {u"Total שלום 12", false, 3},      {u"北京 שלום", false, 2},       {u"北京 \u0378 3", false, 2},
      {u"3\u0378 北京", false, 2},
  };
  for (const Case& c : cases) {
    const std::u16string text(c.Text);
    const TShaped laid = Layout(f, text);
    ASSERT_FALSE(laid.Glyphs.empty());
    EXPECT_EQ(laid.Glyphs.back().Run + 1, c.Runs) << UnicodeToUtf8(text);
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
    ASSERT_NE(run, nullptr) << UnicodeToUtf8(text);
    EXPECT_EQ(run->FromTable, c.Table) << UnicodeToUtf8(text);
    EXPECT_FALSE(run->InOrder) << "glyphs of several runs or from right to left: " << UnicodeToUtf8(text);
    const TShaped got = FromRun(*run);
    EXPECT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
        << UnicodeToUtf8(text) << "\n run:    " << Describe(got) << "\n layout: " << Describe(laid);
    // Widths come from the same table; the places of a layout's clusters
    // are left to the layout.
    long long width = 0;
    EXPECT_TRUE(gdi::SimpleTextWidth(f, text, width));
    EXPECT_EQ(width, laid.Width) << UnicodeToUtf8(text);
    EXPECT_EQ(gdi::SimpleTableWidth(f, text, width), c.Table) << UnicodeToUtf8(text);
    std::vector<int> prefix;
    EXPECT_FALSE(gdi::SimpleTablePrefixes(f, text, prefix)) << UnicodeToUtf8(text);
  }
}

// Arabic words shaped once serve every text that holds them between
// spaces, digits or the text's ends (their letters join with none of
// these); beside other characters they are shaped again. Each text, in a
// face with Arabic and in one without (its letters from a fallback face),
// is its layout glyph for glyph.
TEST(TextRunsGlyphs, ArabicWordsShapedOnceServeEveryTextTheyStandIn) {
  const char16_t* const words[] = {u"فاتورة", u"المجموع", u"عميل", u"دفع", u"رصيد", u"طلب", u"توصيل", u"ملاحظة"};
  const char16_t* const around[][2] = {{u"", u" 12"},   {u"7 ", u""},     {u"", u""},        {u"", u" ١٢٣"},
                                       {u"(", u")"},    {u"", u"، 5"},    {u"x ", u" 3"},    {u"3012 ", u" 4"},
                                       {u"", u"ـ 1"},   {u"١ ", u" 2"}};
  for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Roman"}) {
    TRealFont font(face, -15);
    gdi::FontObj* f = font.Obj();
    int checked = 0;
    for (int k = 0; k < 48; ++k)
      for (const auto& a : around) {
        const std::u16string text = std::u16string(a[0]) + words[k % 8] + u" " + words[(k / 8 + 3) % 8] + a[1];
        const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
        ASSERT_NE(run, nullptr) << UnicodeToUtf8(text);
        const TShaped got = FromRun(*run), laid = Layout(f, text);
        ASSERT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
            << UnicodeToUtf8(face) << ": " << UnicodeToUtf8(text) << "\n run:    " << Describe(got)
            << "\n layout: " << Describe(laid);
        ++checked;
      }
    EXPECT_EQ(checked, 480);
  }
}

// Arabic texts of several words between ASCII spaces (one item of the
// layout) are shaped word by word: each word is shaped once and serves
// every text it stands in, whatever words stand beside it, and each text
// is still its layout glyph for glyph, in a face with Arabic and in one
// whose Arabic comes from a fallback face, at two sizes. A text of words
// none of which is kept is shaped whole, its words kept from its glyphs.
TEST(TextRunsGlyphs, ArabicWordsBetweenSpacesAreShapedOnceWhateverStandsBeside) {
  const char16_t* const words[] = {u"فاتورة", u"المجموع", u"عميل",  u"دفع",    u"رصيد",   u"طلب",
                                   u"توصيل",  u"ملاحظة",  u"الحساب", u"مستودع", u"لا",     u"بيت"};
  constexpr int kWords = 12;
  for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Roman", u"DejaVu Sans Mono"})
    for (int height : {-13, -19}) {
      TRealFont font(face, height);
      gdi::FontObj* f = font.Obj();
      const unsigned long long before = gdi::TextCachesMade().Items;
      for (int k = 0; k < 300; ++k) {
        std::u16string text = std::u16string(words[k % kWords]) + u" " + words[(k / kWords + 5) % kWords] + u"  " +
                              words[(k * 7 + 3) % kWords];
        if (k % 3 == 0) text += u" " + IntToStr(k * 37);
        if (k % 5 == 0) text = IntToStr(k) + u" " + text;
        const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
        ASSERT_NE(run, nullptr) << UnicodeToUtf8(text);
        const TShaped got = FromRun(*run), laid = Layout(f, text);
        ASSERT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
            << UnicodeToUtf8(face) << " " << height << ": " << UnicodeToUtf8(text) << "\n run:    " << Describe(got)
            << "\n layout: " << Describe(laid);
      }
      // The words, one space and two spaces, once each.
      EXPECT_LE(gdi::TextCachesMade().Items - before, unsigned(kWords + 2)) << UnicodeToUtf8(face) << " " << height;
    }
  // Texts of three new words each are shaped whole and their words kept
  // from the whole: texts of the same words in other orders shape nothing.
  const char16_t* const fresh[] = {u"الكتاب", u"مدرسة", u"طالب",  u"قلم",   u"سيارة", u"شجرة",
                                   u"نافذة",  u"باب",   u"مفتاح", u"كرسي",  u"طاولة", u"حديقة"};
  TRealFont font(u"DejaVu Sans", -16);
  auto check = [&](const std::u16string& text) {
    const gdi::ShapedText* run = gdi::SimpleTextRun(font.Obj(), text);
    ASSERT_NE(run, nullptr) << UnicodeToUtf8(text);
    const TShaped got = FromRun(*run), laid = Layout(font.Obj(), text);
    ASSERT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
        << UnicodeToUtf8(text) << "\n run:    " << Describe(got) << "\n layout: " << Describe(laid);
  };
  const unsigned long long before = gdi::TextCachesMade().Items;
  for (int k = 0; k < 12; k += 3) check(std::u16string(fresh[k]) + u" " + fresh[k + 1] + u" " + fresh[k + 2]);
  EXPECT_EQ(gdi::TextCachesMade().Items - before, 4u) << "one shaping a text";
  for (int k = 0; k < 60; ++k)
    check(std::u16string(fresh[k % 12]) + u" " + fresh[(k * 5 + 1) % 12] + u" " + fresh[(k * 7 + 2) % 12] + u" " +
          IntToStr(k));
  EXPECT_EQ(gdi::TextCachesMade().Items - before, 4u) << "the words kept from the texts shaped whole";
}

// Texts of right-to-left words (Hebrew or Arabic), digits of both kinds
// and spaces or tabs, in every order of up to three pieces, with spaces
// before, after or at both ends: the run's glyphs, their order and their
// runs are the layout's, in a face with both scripts and in one whose
// letters come from fallback faces (digits before the first letter, digits
// after letters, spaces between digits, texts ending in spaces).
TEST(TextRunsGlyphs, RightToLeftWordsDigitsAndSpacesInEveryOrderAreTheLayouts) {
  const char16_t* const pieces[] = {u"חשבונית", u"فاتورة", u"12", u"٤٥", u"7", u"שלום", u"عميل"};
  constexpr int kPieces = 7;
  const char16_t* const gaps[] = {u" ", u"  ", u"\t"};
  const char16_t* const ends[][2] = {{u"", u""}, {u" ", u""}, {u"", u" "}, {u"  ", u"\t"}};
  for (const char16_t* face : {u"DejaVu Sans", u"Nimbus Roman"}) {
    TRealFont font(face, -15);
    gdi::FontObj* f = font.Obj();
    int checked = 0;
    for (int n = 1; n <= 3; ++n) {
      int count = 1;
      for (int k = 0; k < n; ++k) count *= kPieces;
      for (int k = 0; k < count; ++k) {
        std::u16string text = ends[k % 4][0];
        for (int i = 0, rest = k; i < n; ++i, rest /= kPieces) {
          if (i) text += gaps[(k + i) % 3];
          text += pieces[rest % kPieces];
        }
        text += ends[k % 4][1];
        const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
        ASSERT_NE(run, nullptr) << UnicodeToUtf8(text);
        const TShaped got = FromRun(*run), laid = Layout(f, text, true);
        ASSERT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
            << UnicodeToUtf8(face) << ": " << UnicodeToUtf8(text) << "\n run:    " << Describe(got)
            << "\n layout: " << Describe(laid);
        ++checked;
      }
    }
    EXPECT_EQ(checked, 7 + 49 + 343);
  }
}

// More texts Pango has to shape than the shaped texts' cache keeps: those
// drawn all along stay kept (drawn again, nothing is shaped) and are still
// their layouts, while the first of the others were let go (shaped again).
TEST(TextRunsGlyphs, ShapedTextsPastWhatTheCacheKeepsKeepThoseStillDrawn) {
  TRealFont font(u"DejaVu Sans", -14);
  gdi::FontObj* f = font.Obj();
  auto mark = [](const std::u16string& word, int k) { return u"cafe\u0301 " + word + u" " + IntToStr(k); };
  constexpr int kHeld = 24, kOthers = 10000;
  auto shaped = [] { return gdi::TextCachesMade().Shaped; };
  for (int k = 0; k < kOthers; ++k) {
    if (k % 400 == 0) {
      for (int h = 0; h < kHeld; ++h) ASSERT_NE(gdi::SimpleTextRun(f, mark(u"held", h)), nullptr);
    }
    ASSERT_NE(gdi::SimpleTextRun(f, mark(u"other", k)), nullptr);
  }
  const unsigned long long before = shaped();
  for (int h = 0; h < kHeld; ++h) {
    const std::u16string text = mark(u"held", h);
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
    ASSERT_NE(run, nullptr);
    const TShaped got = FromRun(*run), laid = Layout(f, text);
    EXPECT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width)
        << UnicodeToUtf8(text) << "\n run:    " << Describe(got) << "\n layout: " << Describe(laid);
  }
  EXPECT_EQ(shaped(), before) << "the texts drawn all along were kept";
  for (int k = 0; k < 3; ++k) {
    const std::u16string text = mark(u"other", k);
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, text);
    ASSERT_NE(run, nullptr);
    const TShaped got = FromRun(*run), laid = Layout(f, text);
    EXPECT_TRUE(got.Glyphs == laid.Glyphs && got.Width == laid.Width) << UnicodeToUtf8(text);
  }
  EXPECT_EQ(shaped(), before + 3) << "the first texts were let go";
}

// More logical fonts than the tables keep: the least recently used go one
// at a time. The shaped texts of a font still held are kept (the same text
// object comes back), and every text still measures and shapes as its
// layout after its font's table was let go and made again.
TEST(TextRunsGlyphs, ManyFontsKeepTheShapedTextsOfFontsStillHeld) {
  TRealFont held(u"Nimbus Roman", -17);
  const std::u16string text = u"fine office";  // shaped by Pango in a face that joins f and i
  const gdi::ShapedText* first = gdi::SimpleTextRun(held.Obj(), text);
  ASSERT_NE(first, nullptr);
  const bool kept = !first->InOrder;
  std::vector<std::unique_ptr<TRealFont>> others;
  for (int i = 0; i < 100; ++i) {
    others.push_back(std::make_unique<TRealFont>(i % 2 ? u"DejaVu Sans" : u"DejaVu Serif", -8 - i / 2));
    ASSERT_NE(gdi::SimpleTextRun(others.back()->Obj(), u"office total"), nullptr);
    if (i % 10 == 0) {
      EXPECT_NE(gdi::SimpleTextRun(held.Obj(), text), nullptr);
    }
  }
  const gdi::ShapedText* again = gdi::SimpleTextRun(held.Obj(), text);
  ASSERT_NE(again, nullptr);
  if (kept) {
    EXPECT_EQ(again, first) << "the shaped text of a font still held is kept";
  }
  EXPECT_TRUE(gdi::CurrentRun(*again));
  // Past what the tables keep: each font's texts are still its layout's.
  for (int i = 0; i < 180; ++i) {
    others.push_back(std::make_unique<TRealFont>(i % 2 ? u"URW Bookman" : u"C059", -8 - i / 3));
    gdi::FontObj* f = others.back()->Obj();
    const std::u16string t = i % 3 ? u"office total" : u"first floor";
    const gdi::ShapedText* run = gdi::SimpleTextRun(f, t);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(gdi::CurrentRun(*run));
    ASSERT_TRUE(FromRun(*run).Glyphs == Layout(f, t).Glyphs) << "font " << i;
  }
  for (auto& o : others) {
    gdi::FontObj* f = o->Obj();
    long long width = 0;
    ASSERT_TRUE(gdi::SimpleTextWidth(f, u"office total", width));
    EXPECT_EQ(width, Layout(f, u"office total").Width);
  }
  const gdi::ShapedText* last = gdi::SimpleTextRun(held.Obj(), text);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(gdi::CurrentRun(*last));
  EXPECT_TRUE(FromRun(*last).Glyphs == Layout(held.Obj(), text).Glyphs);
}
