#include <gtest/gtest.h>

#include "platform/richedit/RichDocument.h"

using namespace plat;

namespace {

CHARFORMAT2W Mask(DWORD mask, DWORD effects = 0) {
  CHARFORMAT2W cf;
  cf.dwMask = mask;
  cf.dwEffects = effects;
  return cf;
}

void SetFace(CHARFORMAT2W& cf, const char16_t* face) {
  cf.dwMask |= CFM_FACE;
  std::u16string f(face);
  std::copy(f.begin(), f.end(), cf.szFaceName);
}

}  // namespace

TEST(RichDocument, ParagraphsFollowTheCarriageReturns) {
  RichDocument d;
  EXPECT_EQ(d.ParaCount(), 1);
  d.ReplaceText(0, 0, u"one\r\ntwo\nthree\rfour", RichCharFormat());
  EXPECT_EQ(d.GetText(), u"one\rtwo\rthree\rfour");
  ASSERT_EQ(d.ParaCount(), 4);
  EXPECT_EQ(d.ParaStart(2), 8);
  EXPECT_EQ(d.ParaEnd(2), 13);
  EXPECT_EQ(d.ParaOf(7), 1);
  EXPECT_EQ(d.ParaOf(8), 2);
  EXPECT_EQ(d.ParaOf(d.GetLength()), 3);
  // Deleting a paragraph mark joins two paragraphs.
  d.ReplaceText(3, 4, u"", RichCharFormat());
  EXPECT_EQ(d.GetText(), u"onetwo\rthree\rfour");
  EXPECT_EQ(d.ParaCount(), 3);
  EXPECT_EQ(d.ParaStart(1), 7);
}

TEST(RichDocument, RangeQueriesMaskWhatDiffers) {
  RichDocument d;
  d.ReplaceText(0, 0, u"abcdef", RichCharFormat());
  d.SetCharFormat(2, 4, Mask(CFM_BOLD, CFE_BOLD));
  CHARFORMAT2W cf;
  d.GetCharFormat(0, 6, cf);
  EXPECT_FALSE(cf.dwMask & CFM_BOLD);
  EXPECT_FALSE(cf.dwMask & CFM_WEIGHT);
  EXPECT_TRUE(cf.dwMask & CFM_ITALIC);
  EXPECT_TRUE(cf.dwMask & CFM_FACE);
  d.GetCharFormat(2, 4, cf);
  EXPECT_TRUE(cf.dwMask & CFM_BOLD);
  EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
  EXPECT_EQ(cf.wWeight, FW_BOLD);

  CHARFORMAT2W face = Mask(0);
  SetFace(face, u"Courier New");
  d.SetCharFormat(4, 6, face);
  d.GetCharFormat(0, 6, cf);
  EXPECT_FALSE(cf.dwMask & CFM_FACE);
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
  EXPECT_FALSE(f.Effects & CFE_AUTOCOLOR);
  EXPECT_FALSE(f.Effects & CFE_BOLD);
  // Underline and its type go together.
  d.SetCharFormat(0, 4, Mask(CFM_UNDERLINETYPE | CFM_UNDERLINE, CFE_UNDERLINE));
  EXPECT_EQ(d.CharFormatAt(0).UnderlineType, CFU_UNDERLINE);
  d.SetCharFormat(0, 4, Mask(CFM_UNDERLINE, 0));
  EXPECT_EQ(d.CharFormatAt(0).UnderlineType, CFU_UNDERLINENONE);
}

TEST(RichDocument, ParagraphFormatsByMask) {
  RichDocument d;
  d.ReplaceText(0, 0, u"a\rb\rc", RichCharFormat());
  PARAFORMAT2 pf;
  pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT;
  pf.wAlignment = PFA_CENTER;
  pf.dxStartIndent = 360;
  d.SetParaFormat(2, 3, pf);  // the second paragraph only
  EXPECT_EQ(d.ParaFormat(0).wAlignment, PFA_LEFT);
  EXPECT_EQ(d.ParaFormat(1).wAlignment, PFA_CENTER);
  EXPECT_EQ(d.ParaFormat(1).dxStartIndent, 360);
  PARAFORMAT2 out;
  d.GetParaFormat(0, 5, out);
  EXPECT_FALSE(out.dwMask & PFM_ALIGNMENT);
  EXPECT_TRUE(out.dwMask & PFM_RIGHTINDENT);
  // Relative indents add to what is there.
  pf.dwMask = PFM_STARTINDENT | PFM_OFFSETINDENT;
  pf.dxStartIndent = 40;
  d.SetParaFormat(2, 2, pf);
  EXPECT_EQ(d.ParaFormat(1).dxStartIndent, 400);
  // The table flags live in wEffects.
  pf.dwMask = PFM_TABLE;
  pf.wEffects = PFE_TABLE;
  d.SetParaFormat(0, 0, pf);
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
  RichDocument frag = d.Extract(0, 4);
  EXPECT_EQ(frag.GetText(), u"one\r");
  EXPECT_EQ(frag.ParaCount(), 2);
  EXPECT_EQ(frag.ParaFormat(0).wAlignment, PFA_RIGHT);
  // Pasted at the end of the second paragraph: "two" + "one" + CR + "".
  d.Replace(7, 7, frag);
  EXPECT_EQ(d.GetText(), u"one\rtwoone\r");
  EXPECT_EQ(d.ParaCount(), 3);
  EXPECT_EQ(d.ParaFormat(1).wAlignment, PFA_RIGHT);  // its CR came with the fragment
  EXPECT_TRUE(d.CharFormatAt(8).Effects & CFE_ITALIC);
  EXPECT_FALSE(d.CharFormatAt(9).Effects & CFE_ITALIC);
}

TEST(RichDocument, ListenersHearWhichParagraphsChanged) {
  RichDocument d;
  d.ReplaceText(0, 0, u"a\rb\rc", RichCharFormat());
  std::vector<std::tuple<int, int, int>> calls;
  int id = d.AddListener([&](int f, int o, int n) { calls.emplace_back(f, o, n); });
  d.ReplaceText(2, 3, u"x\ry", RichCharFormat());  // "b" -> "x" CR "y"
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_tuple(1, 1, 2));
  d.SetCharFormat(4, 5, Mask(CFM_BOLD, CFE_BOLD));
  EXPECT_EQ(calls.back(), std::make_tuple(2, 1, 1));
  d.RemoveListener(id);
  d.Clear();
  EXPECT_EQ(calls.size(), 2u);
}
