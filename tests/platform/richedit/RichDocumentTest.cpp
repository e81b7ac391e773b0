/*
 * Checks the rich text document without a window: its text, its paragraphs, its character and
 * paragraph formats and its change listeners. Positions count UTF-16 units and ranges exclude
 * their end; a paragraph ends with a single carriage return that belongs to it, so the paragraphs
 * number one more than the returns. Formats go in and out through records whose mask says which
 * fields count. The last test compares thousands of pseudo-random edits with a plain string and a
 * list of bold flags kept beside the document.
 */
#include <gtest/gtest.h>

#include "platform/richedit/RichDocument.h"

using namespace plat;

namespace {

// Builds a record in which only the given bits count. A bit in the mask without its effect
// switches that effect off; a bit missing from the mask leaves it as it is.
CHARFORMAT2W Mask(DWORD mask, DWORD effects = 0) {
  CHARFORMAT2W cf;
  cf.dwMask = mask;
  cf.dwEffects = effects;
  return cf;
}

// Adds to the mask, so it can follow Mask. It copies no terminator: the name must fit the array,
// and the rest of the array must already be zero.
void SetFace(CHARFORMAT2W& cf, const char16_t* face) {
  cf.dwMask |= CFM_FACE;
  std::u16string f(face);
  std::copy(f.begin(), f.end(), cf.szFaceName);
}

}  // namespace

TEST(RichDocument, ParagraphsFollowTheCarriageReturns) {
  RichDocument d;
  EXPECT_EQ(d.ParaCount(), 1);
  // CR LF, LF and CR each become one CR, so positions refer to the stored text: the paragraphs
  // start at 0, 4, 8 and 14.
  d.ReplaceText(0, 0, u"one\r\ntwo\nthree\rfour", RichCharFormat());
  EXPECT_EQ(d.WholeText(), u"one\rtwo\rthree\rfour");
  ASSERT_EQ(d.ParaCount(), 4);
  EXPECT_EQ(d.ParaStart(2), 8);
  // The end is the position of the paragraph's CR, not the one after it: "three" fills 8 to 12 and
  // its mark stands at 13.
  EXPECT_EQ(d.ParaEnd(2), 13);
  // Position 7 holds the CR after "two", which still belongs to the paragraph it ends.
  EXPECT_EQ(d.ParaOf(7), 1);
  EXPECT_EQ(d.ParaOf(8), 2);
  // The position after the last character is valid too and belongs to the last paragraph.
  EXPECT_EQ(d.ParaOf(d.GetLength()), 3);
  // Deleting a paragraph mark joins two paragraphs.
  d.ReplaceText(3, 4, u"", RichCharFormat());
  EXPECT_EQ(d.WholeText(), u"onetwo\rthree\rfour");
  EXPECT_EQ(d.ParaCount(), 3);
  // "onetwo" and its mark take 0 to 6, so the starts behind the deletion have moved down by one.
  EXPECT_EQ(d.ParaStart(1), 7);
}

TEST(RichDocument, RangeQueriesMaskWhatDiffers) {
  RichDocument d;
  d.ReplaceText(0, 0, u"abcdef", RichCharFormat());
  d.SetCharFormat(2, 4, Mask(CFM_BOLD, CFE_BOLD));
  CHARFORMAT2W cf;
  d.GetCharFormat(0, 6, cf);
  // On reading, the mask reports agreement: a bit is set only if the whole range has one value.
  // Bold on "cd" alone clears both bold and weight for the range 0 to 6.
  EXPECT_FALSE(cf.dwMask & CFM_BOLD);
  EXPECT_FALSE(cf.dwMask & CFM_WEIGHT);
  EXPECT_TRUE(cf.dwMask & CFM_ITALIC);
  EXPECT_TRUE(cf.dwMask & CFM_FACE);
  d.GetCharFormat(2, 4, cf);
  EXPECT_TRUE(cf.dwMask & CFM_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  // Only the bold effect was written, yet the weight follows it; the two must not drift apart.
  EXPECT_EQ(cf.wWeight, FW_BOLD);

  CHARFORMAT2W face = Mask(0);
  SetFace(face, u"Courier New");
  d.SetCharFormat(4, 6, face);
  d.GetCharFormat(0, 6, cf);
  EXPECT_FALSE(cf.dwMask & CFM_FACE);
  // Besides the cleared bit, a mixed face shows a question mark in place of a name.
  EXPECT_EQ(cf.szFaceName[0], u'?');
  d.GetCharFormat(4, 6, cf);
  EXPECT_EQ(std::u16string(cf.szFaceName), u"Courier New");
}

TEST(RichDocument, WritesChangeOnlyTheMaskedFields) {
  RichDocument d;
  d.ReplaceText(0, 0, u"text", RichCharFormat());
  CHARFORMAT2W cf = Mask(CFM_SIZE | CFM_COLOR);
  cf.yHeight = 300;
  cf.crTextColor = RGB(1, 2, 3);
  cf.dwEffects = CFE_BOLD;  // not in the mask: ignored
  d.SetCharFormat(0, 4, cf);
  const RichCharFormat& f = d.CharFormatAt(1);
  EXPECT_EQ(f.Height, 300);
  EXPECT_EQ(f.TextColor, RGB(1, 2, 3));
  // Setting a colour has to switch the automatic colour off, or the colour would have no effect.
  EXPECT_FALSE(f.Effects & CFE_AUTOCOLOR);
  EXPECT_FALSE(f.Effects & CFE_BOLD);
  // Underline and its type go together.
  d.SetCharFormat(0, 4, Mask(CFM_UNDERLINETYPE | CFM_UNDERLINE, CFE_UNDERLINE));
  EXPECT_EQ(d.CharFormatAt(0).UnderlineType, CFU_UNDERLINE);
  d.SetCharFormat(0, 4, Mask(CFM_UNDERLINE, 0));
  // Clearing the underline alone must also reset its type, or the two would contradict each other.
  EXPECT_EQ(d.CharFormatAt(0).UnderlineType, CFU_UNDERLINENONE);
}

TEST(RichDocument, ParagraphFormatsByMask) {
  RichDocument d;
  d.ReplaceText(0, 0, u"a\rb\rc", RichCharFormat());
  PARAFORMAT2 pf;
  pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT;
  pf.wAlignment = PFA_CENTER;
  pf.dxStartIndent = 360;
  // The text is a, CR, b, CR, c, so position 2 is the start of the second paragraph.
  d.SetParaFormat(2, 3, pf);  // the second paragraph only
  EXPECT_EQ(d.ParaFormat(0).wAlignment, PFA_LEFT);
  EXPECT_EQ(d.ParaFormat(1).wAlignment, PFA_CENTER);
  EXPECT_EQ(d.ParaFormat(1).dxStartIndent, 360);
  PARAFORMAT2 out;
  d.GetParaFormat(0, 5, out);
  // The paragraphs differ in alignment, so its bit is cleared; the right indent was never touched
  // and stays common to them.
  EXPECT_FALSE(out.dwMask & PFM_ALIGNMENT);
  EXPECT_TRUE(out.dwMask & PFM_RIGHTINDENT);
  // Relative indents add to what is there.
  pf.dwMask = PFM_STARTINDENT | PFM_OFFSETINDENT;
  pf.dxStartIndent = 40;
  // An empty range still means the paragraph it stands in. The offset bit turns 40 into an
  // addition: 360 + 40 = 400.
  d.SetParaFormat(2, 2, pf);
  EXPECT_EQ(d.ParaFormat(1).dxStartIndent, 400);
  // The table flags live in wEffects.
  pf.dwMask = PFM_TABLE;
  pf.wEffects = PFE_TABLE;
  d.SetParaFormat(0, 0, pf);
  // wEffects holds other flags as well, so just the table bits are compared.
  EXPECT_EQ(d.ParaFormat(0).wEffects & kParaTableBits, PFE_TABLE);
}

TEST(RichDocument, ExtractAndReplaceCarryFormats) {
  RichDocument d;
  d.ReplaceText(0, 0, u"one\rtwo", RichCharFormat());
  d.SetCharFormat(1, 2, Mask(CFM_ITALIC, CFE_ITALIC));
  PARAFORMAT2 pf;
  pf.dwMask = PFM_ALIGNMENT;
  pf.wAlignment = PFA_RIGHT;
  d.SetParaFormat(0, 0, pf);
  // Takes "one" with its CR. The mark brings its paragraph's format along and leaves an empty
  // second paragraph behind it.
  RichDocument frag = d.Extract(0, 4);
  EXPECT_EQ(frag.WholeText(), u"one\r");
  EXPECT_EQ(frag.ParaCount(), 2);
  EXPECT_EQ(frag.ParaFormat(0).wAlignment, PFA_RIGHT);
  // Pasted at the end of the second paragraph: "two" + "one" + CR + "".
  d.Replace(7, 7, frag);
  EXPECT_EQ(d.WholeText(), u"one\rtwoone\r");
  EXPECT_EQ(d.ParaCount(), 3);
  EXPECT_EQ(d.ParaFormat(1).wAlignment, PFA_RIGHT);  // its CR came with the fragment
  // The fragment went in at 7, so its italic "n" moved from 1 to 8.
  EXPECT_TRUE(d.CharFormatAt(8).Effects & CFE_ITALIC);
  EXPECT_FALSE(d.CharFormatAt(9).Effects & CFE_ITALIC);
}

TEST(RichDocument, ListenersHearWhichParagraphsChanged) {
  RichDocument d;
  d.ReplaceText(0, 0, u"a\rb\rc", RichCharFormat());
  std::vector<std::tuple<int, int, int>> calls;
  // A listener gets the first paragraph touched, how many paragraphs the change covered before and
  // how many replace them.
  int id = d.AddListener([&](int f, int o, int n) { calls.emplace_back(f, o, n); });
  d.ReplaceText(2, 3, u"x\ry", RichCharFormat());  // "b" -> "x" CR "y"
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_tuple(1, 1, 2));
  d.SetCharFormat(4, 5, Mask(CFM_BOLD, CFE_BOLD));
  // The text is now a, CR, x, CR, y, CR, c. Position 4 is "y" in paragraph 2, and a format change
  // keeps the count at one for one.
  EXPECT_EQ(calls.back(), std::make_tuple(2, 1, 1));
  d.RemoveListener(id);
  d.Clear();
  // Clear comes after the removal and must not add a third call.
  EXPECT_EQ(calls.size(), 2u);
}

// Edits scattered over a document, each checked against a plain string:
// the text, every paragraph's start and end, the paragraph of every
// position and the formats must agree whichever way the edits wander
// (the text keeps a gap at the last edit, and the paragraph starts after it
// are moved lazily).
TEST(RichDocument, ScatteredEditsAgreeWithAPlainString) {
  RichDocument d;
  std::u16string model;
  std::vector<bool> bold;  // the model's formats: bold or not
  RichCharFormat plain, strong = plain;
  strong.Effects |= CFE_BOLD;
  strong.Weight = FW_BOLD;
  // A fixed seed makes the edits the same on each run, so a failing step can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the upper bits because the low bits of such a generator repeat after a short cycle.
    return n ? (seed >> 8) % n : 0;
  };
  const char16_t* pieces[] = {u"", u"x", u"ab", u"\r", u"one\rtwo", u"\r\r", u"a longer piece of text\rwith a break"};
  for (int step = 0; step < 3000; ++step) {
    int len = int(model.size());
    // Mostly near the last place, as typing is; sometimes anywhere.
    int a = int(next(std::uint32_t(len + 1)));
    // Three edits in four are pure insertions; the rest replace up to 11 characters, cut off at
    // the end of the text.
    int b = std::min(len, a + int(next(4) == 0 ? next(12) : 0));
    std::u16string with = pieces[next(7)];
    bool isBold = next(2) == 1;
    d.ReplaceText(a, b, with, isBold ? strong : plain);
    model.replace(std::size_t(a), std::size_t(b - a), with);
    // The flags go through the same erase and insert as the text, so bold[i] keeps describing
    // model[i].
    bold.erase(bold.begin() + a, bold.begin() + b);
    bold.insert(bold.begin() + a, with.size(), isBold);
    // A full comparison walks the whole text, so it runs at each 97th step and at the last ten. In
    // between, edits pile up unread, which gives work put off until a query the chance to go
    // wrong.
    if (step % 97 != 0 && step < 2990) continue;
    ASSERT_EQ(d.WholeText(), model) << "step " << step;
    std::vector<int> starts{0};
    for (std::size_t i = 0; i < model.size(); ++i)
      if (model[i] == u'\r') starts.push_back(int(i + 1));
    ASSERT_EQ(d.ParaCount(), int(starts.size())) << "step " << step;
    for (int p = 0; p < d.ParaCount(); ++p) {
      ASSERT_EQ(d.ParaStart(p), starts[std::size_t(p)]) << "step " << step << " paragraph " << p;
      // A paragraph ends at its CR, one before the next start; the last one ends with the text.
      int end = p + 1 < int(starts.size()) ? starts[std::size_t(p) + 1] - 1 : int(model.size());
      ASSERT_EQ(d.ParaEnd(p), end);
    }
    // Goes one past the last character, as the end of the text also has a paragraph. Since cp only
    // grows, p moves forward with it.
    for (int cp = 0, p = 0; cp <= int(model.size()); ++cp) {
      while (p + 1 < int(starts.size()) && starts[std::size_t(p) + 1] <= cp) ++p;
      ASSERT_EQ(d.ParaOf(cp), p) << "step " << step << " cp " << cp;
      if (cp < int(model.size())) {
        ASSERT_EQ(d.CharAt(cp), model[std::size_t(cp)]);
        ASSERT_EQ((d.CharFormatAt(cp).Effects & CFE_BOLD) != 0, bold[std::size_t(cp)]) << "cp " << cp;
      }
    }
    // Views and copies of ranges on both sides of the last edit.
    int x = int(next(std::uint32_t(model.size() + 1))), y = int(next(std::uint32_t(model.size() + 1)));
    if (x > y) std::swap(x, y);
    // Random ends let the range fall before, behind or across the place of the last edit; the
    // copy, the view and the extracted document must each agree there.
    ASSERT_EQ(d.GetTextRange(x, y), model.substr(std::size_t(x), std::size_t(y - x)));
    ASSERT_EQ(std::u16string(d.TextView(x, y)), model.substr(std::size_t(x), std::size_t(y - x)));
    RichDocument part = d.Extract(x, y);
    ASSERT_EQ(part.WholeText(), model.substr(std::size_t(x), std::size_t(y - x)));
  }
}
