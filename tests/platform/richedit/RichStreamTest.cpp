/*
 * Checks that rich text written as RTF or plain text reads back the same, and that odd or broken
 * input gives a known result. Many tests build a RichDocument from a UTF-16 string, set a format
 * on a range, pass it through WriteRtf and ReadRtf, and compare the two documents. Others hand
 * literal RTF to ReadRtf and look at the text, links, pictures and objects that come out. The
 * streaming tests drive RichStreamOut and RichStreamIn through callbacks that keep their bytes and
 * position in a Cookie. The stream chunk size outlasts the test that changes it, so that test has
 * to set it again before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/richedit/RichOle.h"
#include "platform/richedit/RichStream.h"
#include "platform/system/AnsiStrings.h"

using namespace plat;

namespace {

// Replacing the empty range 0 to 0 of a new document inserts the text. Each \r ends a paragraph,
// so "first\rsecond\rthird" gives three.
RichDocument Doc(const std::u16string& text) {
  RichDocument d;
  d.ReplaceText(0, 0, text, RichCharFormat());
  return d;
}

// Reads into a fresh document, so what comes back can only stem from the RTF. The checks here do
// not stop the test: a failed read prints the RTF and still returns the document for the caller to
// compare.
RichDocument RoundTrip(const RichDocument& d) {
  RichDocument back;
  std::string rtf = WriteRtf(d, 0, d.GetLength());
  EXPECT_TRUE(ReadRtf(rtf, back, RichCharFormat())) << rtf;
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there and pass
  // the comparison.
  for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is written in 7 bits";
  return back;
}

// One attribute to try: set fills both dwMask and the fields the mask names, since a field without
// its mask bit is not applied. The name labels a failure.
struct CharCase {
  const char* name;
  std::function<void(CHARFORMAT2W&)> set;
};

// The same for paragraphs: set has to name its fields in dwMask.
struct ParaCase {
  const char* name;
  std::function<void(PARAFORMAT2&)> set;
};

// A stream over a string for the EDITSTREAM callbacks.
struct Cookie {
  // The bytes CALLBACK_In hands out, or those CALLBACK_Out has collected.
  std::string data;
  // The next byte CALLBACK_In hands out; it never passes data.size(), so the subtraction there
  // cannot wrap round.
  std::size_t pos = 0;
  LONG accept = -1;  // stream out: bytes taken per call (-1 all)
  // When not zero, CALLBACK_In returns it at once and leaves the buffer and the count alone.
  // CALLBACK_Out does not look at it.
  DWORD fail = 0;
};

// Copies at most cb bytes and moves pos on. Five bytes read two at a time come as 2, 2, 1 and then
// 0; the return value stays 0 at the end, which tells the end of the data from an error.
DWORD CALLBACK_In(DWORD_PTR c, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* k = reinterpret_cast<Cookie*>(c);
  if (k->fail) return k->fail;
  std::size_t n = std::min<std::size_t>(std::size_t(cb), k->data.size() - k->pos);
  std::memcpy(buf, k->data.data() + k->pos, n);
  k->pos += n;
  *pcb = LONG(n);
  return 0;
}

// Reports success even when it takes less than it was given, so a short write shows in *pcb alone.
// With accept at 1 and cb at 6 it keeps one byte and reports 1.
DWORD CALLBACK_Out(DWORD_PTR c, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* k = reinterpret_cast<Cookie*>(c);
  LONG n = k->accept < 0 ? cb : std::min(cb, k->accept);
  k->data.append(reinterpret_cast<const char*>(buf), std::size_t(n));
  *pcb = n;
  return 0;
}

}  // namespace

// Each case formats places 6 to 12 of the text, which hold "中文 tex". The run thus covers both
// scripts, ends inside a word and has plain text on both sides.
TEST(RichStream, EveryCharacterAttributeReadsBackEqual) {
  const CharCase cases[] = {
      {"bold", [](CHARFORMAT2W& c) { c.dwMask = CFM_BOLD | CFM_WEIGHT; c.dwEffects = CFE_BOLD; c.wWeight = FW_BOLD; }},
      {"italic", [](CHARFORMAT2W& c) { c.dwMask = CFM_ITALIC; c.dwEffects = CFE_ITALIC; }},
      {"strike", [](CHARFORMAT2W& c) { c.dwMask = CFM_STRIKEOUT; c.dwEffects = CFE_STRIKEOUT; }},
      {"underline wave", [](CHARFORMAT2W& c) { c.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE; c.dwEffects = CFE_UNDERLINE; c.bUnderlineType = CFU_UNDERLINEWAVE; }},
      {"underline double", [](CHARFORMAT2W& c) { c.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE; c.dwEffects = CFE_UNDERLINE; c.bUnderlineType = CFU_UNDERLINEDOUBLE; }},
      {"underline word", [](CHARFORMAT2W& c) { c.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE; c.dwEffects = CFE_UNDERLINE; c.bUnderlineType = CFU_UNDERLINEWORD; }},
      {"underline dotted", [](CHARFORMAT2W& c) { c.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE; c.dwEffects = CFE_UNDERLINE; c.bUnderlineType = CFU_UNDERLINEDOTTED; }},
      {"protected", [](CHARFORMAT2W& c) { c.dwMask = CFM_PROTECTED; c.dwEffects = CFE_PROTECTED; }},
      {"hidden", [](CHARFORMAT2W& c) { c.dwMask = CFM_HIDDEN; c.dwEffects = CFE_HIDDEN; }},
      {"disabled", [](CHARFORMAT2W& c) { c.dwMask = CFM_DISABLED; c.dwEffects = CFE_DISABLED; }},
      {"link", [](CHARFORMAT2W& c) { c.dwMask = CFM_LINK; c.dwEffects = CFE_LINK; }},
      {"subscript", [](CHARFORMAT2W& c) { c.dwMask = CFM_SUBSCRIPT | CFM_SUPERSCRIPT; c.dwEffects = CFE_SUBSCRIPT; }},
      {"superscript", [](CHARFORMAT2W& c) { c.dwMask = CFM_SUBSCRIPT | CFM_SUPERSCRIPT; c.dwEffects = CFE_SUPERSCRIPT; }},
      {"size", [](CHARFORMAT2W& c) { c.dwMask = CFM_SIZE; c.yHeight = 440; }},
      {"offset up", [](CHARFORMAT2W& c) { c.dwMask = CFM_OFFSET; c.yOffset = 60; }},
      {"offset down", [](CHARFORMAT2W& c) { c.dwMask = CFM_OFFSET; c.yOffset = -100; }},
      {"colour", [](CHARFORMAT2W& c) { c.dwMask = CFM_COLOR; c.crTextColor = RGB(200, 10, 30); }},
      {"back colour", [](CHARFORMAT2W& c) { c.dwMask = CFM_BACKCOLOR; c.crBackColor = RGB(0, 128, 255); }},
      {"face and charset", [](CHARFORMAT2W& c) {
         // The name can be written in the code page of its charset;
         // FontNamesOutsideTheirCodePageKeptWhole covers names that cannot.
         c.dwMask = CFM_FACE | CFM_CHARSET;
         std::u16string f = u"宋体";
         std::copy(f.begin(), f.end(), c.szFaceName);
         c.bCharSet = GB2312_CHARSET;
       }},
      {"latin face", [](CHARFORMAT2W& c) {
         c.dwMask = CFM_FACE | CFM_CHARSET;
         std::u16string f = u"Courier New";
         std::copy(f.begin(), f.end(), c.szFaceName);
         c.bCharSet = ANSI_CHARSET;
         // CHARFORMAT2W has no mask bit for the pitch and family, so the value travels with the
         // face.
         c.bPitchAndFamily = 0x31;
       }},
      {"rev author", [](CHARFORMAT2W& c) { c.dwMask = CFM_REVAUTHOR; c.bRevAuthor = 3; }},
      {"language", [](CHARFORMAT2W& c) { c.dwMask = CFM_LCID; c.lcid = 2052; }},
      {"spacing", [](CHARFORMAT2W& c) { c.dwMask = CFM_SPACING; c.sSpacing = 40; }},
      {"kerning", [](CHARFORMAT2W& c) { c.dwMask = CFM_KERNING; c.wKerning = 240; }},
      {"weight", [](CHARFORMAT2W& c) { c.dwMask = CFM_WEIGHT; c.wWeight = 300; }},
      {"style", [](CHARFORMAT2W& c) { c.dwMask = CFM_STYLE; c.sStyle = 2; }},
      {"animation", [](CHARFORMAT2W& c) { c.dwMask = CFM_ANIMATION; c.bAnimation = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RichDocument d = Doc(u"plain 中文 text\rsecond");
    CHARFORMAT2W cf;
    c.set(cf);
    d.SetCharFormat(6, 12, cf);
    RichDocument back = RoundTrip(d);
    // Stops the case here, because formats compared by place mean nothing once the texts differ.
    ASSERT_EQ(back.WholeText(), d.WholeText());
    // The wanted values are read from the source document, not taken from cf, so the fields a case
    // leaves alone are compared as well.
    CHARFORMAT2W want, got;
    d.GetCharFormat(6, 12, want);
    back.GetCharFormat(6, 12, got);
    // By the rich edit convention a mask bit is set where the attribute is the same over the whole
    // range, so equal masks also show that the range did not come back in differing pieces.
    EXPECT_EQ(got.dwMask, want.dwMask);
    // The link bit is compared apart from the other effects, so a failure tells which of the two
    // went wrong.
    EXPECT_EQ(got.dwEffects & ~CFE_LINK, want.dwEffects & ~CFE_LINK);
    EXPECT_EQ(got.dwEffects & CFE_LINK, want.dwEffects & CFE_LINK);
    EXPECT_EQ(got.yHeight, want.yHeight);
    EXPECT_EQ(got.yOffset, want.yOffset);
    EXPECT_EQ(got.crTextColor, want.crTextColor);
    EXPECT_EQ(got.crBackColor, want.crBackColor);
    EXPECT_EQ(got.bCharSet, want.bCharSet);
    EXPECT_EQ(got.bPitchAndFamily, want.bPitchAndFamily);
    EXPECT_EQ(std::u16string(got.szFaceName), std::u16string(want.szFaceName));
    EXPECT_EQ(got.wWeight, want.wWeight);
    EXPECT_EQ(got.sSpacing, want.sSpacing);
    EXPECT_EQ(got.lcid, want.lcid);
    EXPECT_EQ(got.sStyle, want.sStyle);
    EXPECT_EQ(got.wKerning, want.wKerning);
    EXPECT_EQ(got.bUnderlineType, want.bUnderlineType);
    EXPECT_EQ(got.bAnimation, want.bAnimation);
    EXPECT_EQ(got.bRevAuthor, want.bRevAuthor);
    // The text around keeps the plain format.
    EXPECT_EQ(back.CharFormatAt(0).Effects, d.CharFormatAt(0).Effects);
  }
}

// Puts each format on the first, the middle and the last paragraph in turn. The last has no \r
// after it, so its format must be written without relying on a closing mark.
TEST(RichStream, EveryParagraphAttributeReadsBackEqual) {
  const ParaCase cases[] = {
      {"right", [](PARAFORMAT2& p) { p.dwMask = PFM_ALIGNMENT; p.wAlignment = PFA_RIGHT; }},
      {"centre", [](PARAFORMAT2& p) { p.dwMask = PFM_ALIGNMENT; p.wAlignment = PFA_CENTER; }},
      {"justify", [](PARAFORMAT2& p) { p.dwMask = PFM_ALIGNMENT; p.wAlignment = PFA_JUSTIFY; }},
      {"indents", [](PARAFORMAT2& p) {
         // dxOffset counts from the first line: 720 with -360 puts the other lines at 360. RTF
         // counts the other way round, the first line from the rest, so both values have to be
         // converted in each direction.
         p.dwMask = PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT;
         p.dxStartIndent = 720; p.dxOffset = -360; p.dxRightIndent = 200;
       }},
      {"hanging", [](PARAFORMAT2& p) { p.dwMask = PFM_STARTINDENT | PFM_OFFSET; p.dxStartIndent = 0; p.dxOffset = 400; }},
      {"spacing", [](PARAFORMAT2& p) { p.dwMask = PFM_SPACEBEFORE | PFM_SPACEAFTER; p.dySpaceBefore = 120; p.dySpaceAfter = 240; }},
      {"one and a half", [](PARAFORMAT2& p) { p.dwMask = PFM_LINESPACING; p.bLineSpacingRule = 1; }},
      {"double", [](PARAFORMAT2& p) { p.dwMask = PFM_LINESPACING; p.bLineSpacingRule = 2; }},
      {"at least", [](PARAFORMAT2& p) { p.dwMask = PFM_LINESPACING; p.bLineSpacingRule = 3; p.dyLineSpacing = 300; }},
      {"exactly", [](PARAFORMAT2& p) { p.dwMask = PFM_LINESPACING; p.bLineSpacingRule = 4; p.dyLineSpacing = 300; }},
      {"multiple", [](PARAFORMAT2& p) { p.dwMask = PFM_LINESPACING; p.bLineSpacingRule = 5; p.dyLineSpacing = 60; }},
      {"tabs", [](PARAFORMAT2& p) {
         // An entry holds the position in its low 24 bits and the stop's kind and leader above
         // them. Both parts have to come back, and the first entry shows a stop with nothing in
         // the upper bits.
         p.dwMask = PFM_TABSTOPS; p.cTabCount = 4;
         p.rgxTabs[0] = 720; p.rgxTabs[1] = 1440 | 0x02000000; p.rgxTabs[2] = 2000 | 0x11000000; p.rgxTabs[3] = 3000 | 0x04000000;
       }},
      {"bullet", [](PARAFORMAT2& p) { p.dwMask = PFM_NUMBERING | PFM_NUMBERINGTAB; p.wNumbering = PFN_BULLET; p.wNumberingTab = 360; }},
      {"numbers", [](PARAFORMAT2& p) {
         p.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTART | PFM_NUMBERINGSTYLE;
         p.wNumbering = PFN_UCROMAN; p.wNumberingStart = 3; p.wNumberingStyle = PFNS_PERIOD;
       }},
      {"numbering style as ordinal", [](PARAFORMAT2& p) { p.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTYLE; p.wNumbering = PFN_ARABIC; p.wNumberingStyle = 2; }},
      {"table cell", [](PARAFORMAT2& p) { p.dwMask = PFM_TABLE; p.wEffects = PFE_TABLE; }},
      {"table cell end", [](PARAFORMAT2& p) { p.dwMask = PFM_TABLE; p.wEffects = PFE_TABLECELLEND; }},
      {"table row", [](PARAFORMAT2& p) { p.dwMask = PFM_TABLE; p.wEffects = kParaTableBits; }},
      {"heading style", [](PARAFORMAT2& p) { p.dwMask = PFM_STYLE; p.sStyle = 3; p.bOutlineLevel = 2; }},
      {"keep and rtl", [](PARAFORMAT2& p) { p.dwMask = PFM_KEEP | PFM_KEEPNEXT | PFM_RTLPARA | PFM_DONOTHYPHEN; p.wEffects = 0x47; }},
  };
  for (const auto& c : cases)
    for (int which : {0, 1, 2}) {  // first, middle and last paragraph
      SCOPED_TRACE(std::string(c.name) + " in paragraph " + std::to_string(which));
      RichDocument d = Doc(u"first\rsecond\rthird");
      PARAFORMAT2 pf;
      c.set(pf);
      int at = d.ParaStart(which);
      // An empty range formats the whole paragraph it lies in.
      d.SetParaFormat(at, at, pf);
      RichDocument back = RoundTrip(d);
      ASSERT_EQ(back.WholeText(), d.WholeText());
      // Compares the neighbours too: RTF paragraph settings last until they are reset, so a
      // missing reset would show in the paragraph after the formatted one.
      for (int p = 0; p < 3; ++p) EXPECT_TRUE(SameParaFormat(back.ParaFormat(p), d.ParaFormat(p))) << "paragraph " << p;
    }
}

TEST(RichStream, TextRoundTripsIncludingSpecialCharacters) {
  // The line break's literal is split because \x0B followed directly by "end" would take the e as
  // another hex digit.
  const std::u16string texts[] = {u"", u"a", u"a\r", u"\r\r", u"braces { } and \\ backslash", u"tab\tline\x0B" u"end",
                                  u"中文 and ünïcödé \U0001F600", u"ends\rin an empty paragraph\r"};
  for (const auto& t : texts) {
    RichDocument back = RoundTrip(Doc(t));
    // Texts that end in \r have an empty last paragraph, so the reader may neither drop that mark
    // nor add one of its own: "a\r" must not become "a" or "a\r\r".
    EXPECT_EQ(back.WholeText(), t);
  }
}

TEST(RichStream, ReadsCodePagesFieldsAndPictures) {
  RichDocument d;
  // GBK bytes through the font's charset, \u with a two-byte fallback, and a link field.
  const char* rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\f1\\'c4\\'e3\\uc2\\u22909\\'ba\\'c3\\f0  caf\\'e9 "
      "{\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\"}}{\\fldrslt{\\cf1 site}}} "
      "{\\pict\\pngblip\\picw2\\pich3\\picwgoal30\\pichgoal45 89504e47}"
      "{\\*\\unknown ignored}{\\info{\\title skipped}}\\par}";
  ASSERT_TRUE(ReadRtf(rtf, d, RichCharFormat()));
  EXPECT_EQ(d.WholeText(), u"你好 café site \xFFFC");
  EXPECT_EQ(d.CharFormatAt(0).Face, u"宋体");
  EXPECT_EQ(d.CharFormatAt(0).CharSet, GB2312_CHARSET);
  // The places count UTF-16 units: "site" takes 8 to 11, the space before the link is 7 and the
  // picture is 13.
  const RichCharFormat& link = d.CharFormatAt(9);
  EXPECT_TRUE(link.Effects & CFE_LINK);
  EXPECT_EQ(link.LinkTarget, u"http://example.com/");
  EXPECT_EQ(link.TextColor, RGB(255, 0, 0));
  EXPECT_FALSE(d.CharFormatAt(7).Effects & CFE_LINK);
  const RichCharFormat& obj = d.CharFormatAt(13);
  ASSERT_TRUE(obj.Picture);
  EXPECT_EQ(obj.Picture->Kind, RichPicture::pkPng);
  // The eight hex digits make four bytes.
  EXPECT_EQ(obj.Picture->Data, std::string("\x89PNG", 4));
  EXPECT_EQ(obj.Picture->GoalHeight, 45);
  // Written back: the picture's bytes and the link come through.
  RichDocument back = RoundTrip(d);
  EXPECT_EQ(back.WholeText(), d.WholeText());
  ASSERT_TRUE(back.CharFormatAt(13).Picture);
  // Compares with the picture read first, so this has to come before d is read again below.
  EXPECT_EQ(back.CharFormatAt(13).Picture->Data, obj.Picture->Data);
  EXPECT_EQ(back.CharFormatAt(9).LinkTarget, u"http://example.com/");
  // Other picture kinds are kept as bytes with their words.
  ASSERT_TRUE(ReadRtf("{\\rtf1{\\pict\\wmetafile8\\picw10\\pich10 0102}}", d, RichCharFormat()));
  // ReadRtf replaces what the document held, so place 0 is now the metafile picture.
  ASSERT_TRUE(d.CharFormatAt(0).Picture);
  EXPECT_NE(WriteRtf(d, 0, 1).find("\\wmetafile8"), std::string::npos);
}

// A failed ReadRtf leaves the document empty, even one that held text before. RichStreamIn
// differs: there the old text stays.
TEST(RichStream, MalformedRtfFailsWithoutHarm) {
  // The inputs fail in different ways: no header, a group left open, a bad or cut-off hex pair, a
  // \bin count that is negative or larger than the data, a minus without digits, and a backslash
  // at the very end. The last one opens 100000 groups and must fail without using up the stack.
  const std::string bad[] = {
      "",
      "plain text",
      "{\\rtf1 unbalanced",
      "{\\rtf1 {\\b bold}",
      "{\\rtf1 \\'zz bad hex}",
      "{\\rtf1 \\'4",
      "{\\rtf1 \\bin99999 short}",
      "{\\rtf1 \\bin-5 x}",
      "{\\rtf1 \\b- minus without digits}",
      "{\\rtf1 \\",
      std::string("{\\rtf1 ") + std::string(100000, '{'),
  };
  for (const auto& s : bad) {
    // Cut to 40 characters because the last input is over 100000 long.
    SCOPED_TRACE(s.substr(0, 40));
    RichDocument d;
    d.ReplaceText(0, 0, u"kept?", RichCharFormat());
    EXPECT_FALSE(ReadRtf(s, d, RichCharFormat()));
    EXPECT_EQ(d.GetLength(), 0);
  }
  // Readable though odd: indexes outside the tables, unknown code pages, \bin in text.
  const std::string odd[] = {
      "{\\rtf1\\ansicpg4242 {\\colortbl;\\red1\\green2\\blue3;}\\cf77\\f99\\highlight-3 x\\'e9}",
      "{\\rtf1 \\bin3 abcx}",
      "{\\rtf1 \\uc0\\u-1 \\u65535 x}",
      "{\\rtf1 " + std::string(500, '{') + "deep" + std::string(500, '}') + "}",
  };
  // Only the success of the read is checked here, not the text. The last input nests 501 groups,
  // counting the outer one, so a limit on depth has to allow at least that many.
  for (const auto& s : odd) {
    RichDocument d;
    EXPECT_TRUE(ReadRtf(s, d, RichCharFormat())) << s.substr(0, 40);
  }
}

TEST(RichStream, OddEndsAndNumbersReadAsTheDocument) {
  struct Case {
    std::string rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {"{\\rtf1 too many}}", u"too many"},
      {"{\\rtf1 text}after the end {\\b x}", u"text"},
      {"{\\rtf1 a}}}} {", u"a"},
      {"{\\rtf1 \\fs99999999999 huge}", u"huge"},
      {"{\\rtf1 \\li-99999999999999999999 left}", u"left"},
      {"{\\rtf1 \\u128512? \\u-10179?\\u-8704?}", u"\U0001F600 \U0001F600"},
      {"{\\rtf1 \\uc0\\u9999999 x}", u"\xFFFD" u"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    RichDocument d;
    ASSERT_TRUE(ReadRtf(c.rtf, d, RichCharFormat()));
    EXPECT_EQ(d.WholeText(), c.text);
  }
  RichDocument d;
  ASSERT_TRUE(ReadRtf("{\\rtf1 \\fs99999999999 huge}", d, RichCharFormat()));
  // \fs counts half points of 10 twips each, so 32760 twips equals \fs3276. A larger number is
  // held to that limit instead of wrapping round.
  EXPECT_EQ(d.CharFormatAt(0).Height, 32760);
}

// Destinations inside destinations: each group ends its own picture or
// object and no other's, whatever the nesting.
TEST(RichStream, NestedDestinationsEndTheirOwnState) {
  // The text has one U+FFFC for each picture that should appear.
  struct Case {
    const char* rtf;
    std::u16string text;
  };
  // A picture inside another picture's group adds no character of its own, and of the two in the
  // field one character remains. New cases belong at the end, as the third is used again below by
  // its index.
  const Case cases[] = {
      {"{\\rtf1{\\pict{\\object{\\result{\\pict}}}\\picw1}}", u"\xFFFC"},
      {"{\\rtf1{\\pict\\picw2 {\\pict 01}0a}b}", u"\xFFFC" u"b"},
      {"{\\rtf1{\\object{\\*\\objdata 01}{\\result{\\object{\\*\\objdata 02}{\\result{\\pict 03}}}"
       "{\\pict 04}}}z}", u"\xFFFC\xFFFC" u"z"},
      {"{\\rtf1{\\field{\\*\\fldinst{\\pict\\picw3}}{\\fldrslt{\\pict\\picw4 05}}}}", u"\xFFFC"},
      {"{\\rtf1{\\shp{\\*\\shpinst{\\pict{\\shpinst{\\sp{\\sn pib}{\\sv{\\pict 06}}}}}}}}", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    RichDocument d;
    ASSERT_TRUE(ReadRtf(c.rtf, d, RichCharFormat()));
    EXPECT_EQ(d.WholeText(), c.text);
    // Some of these pictures have a width but no bytes, or nothing at all; they must still be
    // written so that their U+FFFC comes back.
    RichDocument back = RoundTrip(d);
    EXPECT_EQ(back.WholeText(), d.WholeText());
  }
  // The outer picture keeps its own words and bytes after an inner one ended.
  RichDocument d;
  ASSERT_TRUE(ReadRtf("{\\rtf1{\\pict\\pngblip{\\pict 01}\\picw7 0a0b}}", d, RichCharFormat()));
  ASSERT_TRUE(d.CharFormatAt(0).Picture);
  // \picw7 follows the inner group, so a width of 7 shows that the outer picture was current
  // again. The inner byte 01 must not turn up in the outer data.
  EXPECT_EQ(d.CharFormatAt(0).Picture->Width, 7);
  EXPECT_EQ(d.CharFormatAt(0).Picture->Data, std::string("\x0a\x0b", 2));
  // An object's result picture carries the object, the inner object's the inner one.
  ASSERT_TRUE(ReadRtf(cases[2].rtf, d, RichCharFormat()));
  ASSERT_TRUE(d.CharFormatAt(0).Object && d.CharFormatAt(1).Object);
  // The inner group closes first, so its object comes first in the text: place 0 has the data 02
  // and place 1 the outer 01.
  EXPECT_EQ(d.CharFormatAt(0).Object->Data, "\x02");
  EXPECT_EQ(d.CharFormatAt(1).Object->Data, "\x01");
  EXPECT_EQ(d.CharFormatAt(1).Picture->Data, "\x04");
}

TEST(RichStream, ShapesKeepTheirTextAndPictureNotTheirProperties) {
  const char* rtf =
      "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0{\\sp{\\sn shapeType}{\\sv 202}}"
      "{\\sp{\\sn fillColor}{\\sv 16777215}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89504e47}}}"
      "{\\shptxt box text}}{\\shprslt fallback}}b}";
  RichDocument d;
  ASSERT_TRUE(ReadRtf(rtf, d, RichCharFormat()));
  // Property names and values such as 202 leave no text, and \shprslt is skipped because the shape
  // itself was read. The literal is split so that the b of "box" is not read as part of the hex
  // escape.
  EXPECT_EQ(d.WholeText(), u"a\xFFFC" u"box textb");
  ASSERT_TRUE(d.CharFormatAt(1).Picture);
  EXPECT_EQ(d.CharFormatAt(1).Picture->Data, std::string("\x89PNG", 4));
}

// The charset stays ANSI_CHARSET for all three names, though Western code page 1252 cannot hold
// them in full, so the writer needs another way to spell them in 7 bits.
TEST(RichStream, FontNamesOutsideTheirCodePageKeptWhole) {
  // A Greek face in a Western font and a name from beyond the first plane.
  for (std::u16string face : {std::u16string(u"Ωμέγα Sans"), std::u16string(u"\U0001D4D0 Script"),
                              std::u16string(u"宋体")}) {
    SCOPED_TRACE(UnicodeToUtf8(face));
    RichDocument d = Doc(u"x");
    CHARFORMAT2W cf;
    cf.dwMask = CFM_FACE | CFM_CHARSET;
    cf.bCharSet = ANSI_CHARSET;
    std::copy(face.begin(), face.end(), cf.szFaceName);
    // The copy does not bring a terminator. It does not check the size either, so a name added
    // above has to fit szFaceName with this zero.
    cf.szFaceName[face.size()] = 0;
    d.SetCharFormat(0, 1, cf);
    RichDocument back = RoundTrip(d);
    EXPECT_EQ(back.CharFormatAt(0).Face, face);
  }
}

TEST(RichStream, PlainTextInAnsiAndUtf16) {
  RichDocument d = Doc(u"第一行\r二 line\r");
  std::string ansi = WritePlainText(d, 0, d.GetLength(), false, 936);
  EXPECT_EQ(ansi, UnicodeToAnsi(u"第一行\r\n二 line\r\n", 936));
  EXPECT_EQ(ReadPlainText(ansi, false, 936, RichCharFormat()).WholeText(), d.WholeText());
  std::string wide = WritePlainText(d, 0, d.GetLength(), true, 0);
  // The text has 13 units with its two \r\n pairs, so 26 bytes: no byte order mark and no closing
  // zero are written.
  EXPECT_EQ(wide.size(), 2 * std::u16string(u"第一行\r\n二 line\r\n").size());
  EXPECT_EQ(ReadPlainText(wide, true, 0, RichCharFormat()).WholeText(), d.WholeText());
  // Characters outside the code page become '?'; LF and lone CR end lines; zeros are dropped.
  EXPECT_EQ(WritePlainText(Doc(u"a中b"), 0, 3, false, 1252), "a?b");
  // The length is given because the text contains a zero byte, where a plain literal would end.
  EXPECT_EQ(ReadPlainText(std::string("a\nb\rc\0d", 7), false, 1252, RichCharFormat()).WholeText(), u"a\rb\rcd");
}

TEST(RichStream, EditStreamsInChunks) {
  RichDocument src = Doc(u"Hello 世界\rsecond line");
  CHARFORMAT2W bold;
  bold.dwMask = CFM_BOLD;
  bold.dwEffects = CFE_BOLD;
  src.SetCharFormat(0, 5, bold);
  // Sizes 3 and 5 are no multiple of a two-byte UTF-16 unit, and 2 is shorter than an RTF control
  // word, so pieces have to be joined across calls.
  for (int chunk : {2, 3, 5, 4096}) {
    SCOPED_TRACE(chunk);
    RichEditSetStreamChunkSize(chunk);
    // For SF_TEXT the code page in use has to hold 世界, otherwise the two would become '?' and the
    // comparison below would fail.
    for (UINT format : {UINT(SF_RTF), UINT(SF_TEXT), UINT(SF_TEXT | SF_UNICODE)}) {
      Cookie out;
      EDITSTREAM es;
      es.dwCookie = DWORD_PTR(&out);
      es.pfnCallback = CALLBACK_Out;
      // Without SFF_SELECTION the range 0 to 0 is not used and the whole document goes out.
      LRESULT n = RichStreamOut(src, 0, 0, format, 0, es);
      EXPECT_EQ(es.dwError, 0u);
      // The result is the number of bytes the callback took.
      EXPECT_EQ(std::size_t(n), out.data.size());
      Cookie in;
      in.data = out.data;
      RichDocument dst;
      es.dwCookie = DWORD_PTR(&in);
      es.pfnCallback = CALLBACK_In;
      RichStreamIn(dst, 0, 0, format, 0, RichCharFormat(), es);
      EXPECT_EQ(es.dwError, 0u);
      EXPECT_EQ(dst.WholeText(), src.WholeText());
      // Plain text carries no formats, so bold is looked for in RTF alone.
      if (format == SF_RTF) {
        EXPECT_TRUE(dst.CharFormatAt(1).Effects & CFE_BOLD);
      }
    }
  }
  // Later tests in this process stream with this size.
  RichEditSetStreamChunkSize(4096);
}

TEST(RichStream, SelectionStreamsAndFailures) {
  RichDocument d = Doc(u"abcdef");
  Cookie out;
  EDITSTREAM es;
  es.dwCookie = DWORD_PTR(&out);
  es.pfnCallback = CALLBACK_Out;
  // The end of the range is not included: 1 to 3 of "abcdef" is "bc".
  RichStreamOut(d, 1, 3, SF_TEXT | SFF_SELECTION, 0, es);
  EXPECT_EQ(out.data, "bc");
  // A stream that takes fewer bytes than it is given fails the transfer.
  Cookie shortOut;
  // The callback takes one of the bytes offered and still returns 0, so RichStreamOut has to
  // compare the counts to notice.
  shortOut.accept = 1;
  es.dwCookie = DWORD_PTR(&shortOut);
  RichStreamOut(d, 0, 0, SF_TEXT, 0, es);
  EXPECT_NE(es.dwError, 0u);
  // Stream in replaces the selection only; bad RTF leaves the document as it was.
  Cookie in;
  in.data = "{\\rtf1 XY}";
  es.dwCookie = DWORD_PTR(&in);
  es.pfnCallback = CALLBACK_In;
  CHARRANGE r;
  // Replaces "cd" at 2 to 4 with "XY" and reports in r where the new text lies.
  RichStreamIn(d, 2, 4, SF_RTF | SFF_SELECTION, 0, RichCharFormat(), es, &r);
  EXPECT_EQ(d.WholeText(), u"abXYef");
  EXPECT_EQ(r.cpMin, 2);
  EXPECT_EQ(r.cpMax, 4);
  Cookie bad;
  bad.data = "not rtf";
  es.dwCookie = DWORD_PTR(&bad);
  RichStreamIn(d, 0, 0, SF_RTF, 0, RichCharFormat(), es);
  EXPECT_NE(es.dwError, 0u);
  // The old text survives a failed read, so RichStreamIn must not change the document before the
  // whole input has been read.
  EXPECT_EQ(d.WholeText(), u"abXYef");
  // A callback error stops the transfer.
  Cookie failing;
  failing.fail = 7;
  es.dwCookie = DWORD_PTR(&failing);
  RichStreamIn(d, 0, 0, SF_TEXT, 0, RichCharFormat(), es);
  // The callback's own code reaches the caller unchanged.
  EXPECT_EQ(es.dwError, 7u);
  EXPECT_EQ(d.WholeText(), u"abXYef");
}
