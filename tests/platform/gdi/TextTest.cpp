/*
 * Checks font selection, text measuring and text drawing through the GDI-style calls, mostly by
 * comparing what a measuring call reports with the ink left on a white image. A drawing test
 * typically makes an image DC, selects a font into it for a scope, asks for the extent or the
 * calculated rectangle, draws, and then reads back the box or the rows of non-white pixels.
 * Measurements depend on the font selected at that moment, so the font has to be in place before
 * the extent or metrics are taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {
// Selects a font for the lifetime of the object.
class Font {
 public:
  // Keeps the font that was selected before, because the destructor has to put it back. Declare
  // the object after its DC, so that it is destroyed first and the DC still exists then.
  Font(HDC dc, int height, const char16_t* face, int escapement = 0, int weight = FW_NORMAL) : FDC(dc) {
    FFont = CreateFontW(height, 0, escapement, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    FOld = SelectObject(dc, FFont);
  }
  ~Font() {
    // The old font goes back first: GDI does not allow a font to be deleted while it is selected
    // into a DC.
    SelectObject(FDC, FOld);
    DeleteObject(FFont);
  }

 private:
  HDC FDC;
  HFONT FFont;
  HGDIOBJ FOld;
};

// Measures on one line in whatever font the DC holds at the time, so a different font or height
// needs a new call.
SIZE Extent(HDC dc, const std::u16string& s) {
  SIZE sz;
  GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &sz);
  return sz;
}
}  // namespace

TEST(Fonts, FaceNamesResolveToInstalledFamilies) {
  struct Case {
    const char16_t* face;
    const char* primary;
  } cases[] = {
      {u"宋体", "WenQuanYi Micro Hei"}, {u"SimSun", "WenQuanYi Micro Hei"}, {u"MS Sans Serif", "DejaVu Sans"},
      {u"Tahoma", "DejaVu Sans"},       {u"Arial", "DejaVu Sans"},          {u"Default", "DejaVu Sans"},
      {u"Courier New", "DejaVu Sans Mono"}, {u"No Such Font 123", "DejaVu Sans"},
  };
  for (auto& c : cases) {
    // The result is a comma-separated list of families in order of preference; the part before the
    // first comma is the one the table names.
    std::string r = GdiResolveFaceName(c.face, DEFAULT_CHARSET);
    EXPECT_EQ(r.substr(0, r.find(',')), c.primary) << UnicodeToUtf8(c.face);
    EXPECT_NE(r.find(','), std::string::npos);  // a fallback family always follows
  }
  // The character set decides for an unknown face: with DEFAULT_CHARSET such a name gave DejaVu
  // Sans above, with GB2312_CHARSET it must give a family with Chinese glyphs.
  std::string unknownChinese = GdiResolveFaceName(u"No Such Font", GB2312_CHARSET);
  EXPECT_EQ(unknownChinese.substr(0, unknownChinese.find(',')), "WenQuanYi Micro Hei");
}

TEST(Fonts, HeightSignSelectsCharacterOrCellHeight) {
  ImageDC dc(10, 10);
  TEXTMETRICW a, b;
  {
    // The braces end this font's life before the next one is selected, so each set of metrics
    // comes from one font alone.
    Font f(dc, -20, u"Arial");
    GetTextMetricsW(dc, &a);
  }
  {
    Font f(dc, 20, u"Arial");
    GetTextMetricsW(dc, &b);
  }
  EXPECT_EQ(a.tmHeight, a.tmAscent + a.tmDescent);
  EXPECT_GT(a.tmHeight, 20);  // character height 20 plus internal leading
  EXPECT_EQ(a.tmInternalLeading, a.tmHeight - 20);
  EXPECT_EQ(b.tmHeight, 20);  // cell height 20
  EXPECT_GT(a.tmAveCharWidth, 0);
  EXPECT_GE(a.tmMaxCharWidth, a.tmAveCharWidth);
}

TEST(Fonts, LogFontRoundTripsThroughGetObject) {
  LOGFONTW lf;
  lf.lfHeight = -15;
  lf.lfEscapement = 900;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = GB2312_CHARSET;
  std::u16string face = u"宋体";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT f = CreateFontIndirectW(&lf);
  LOGFONTW back;
  // GetObjectW returns the number of bytes it stored, so a full structure is the sign of success.
  ASSERT_EQ(GetObjectW(f, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfEscapement, 900);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(back.lfFaceName), face);
  DeleteObject(f);
}

TEST(Text, ExtentsAddUpAndTextLandsWhereMeasured) {
  ImageDC dc(200, 40);
  Font f(dc, -16, u"Tahoma");
  SIZE ab = Extent(dc, u"ab"), a = Extent(dc, u"a"), b = Extent(dc, u"b");
  // Holds only if a letter advances by the same whole number of pixels alone and in a pair;
  // kerning or rounding the sum instead of the parts would show here.
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  EXPECT_EQ(ab.cy, tm.tmHeight);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  std::u16string s = u"Hello 中文";
  SIZE sz = Extent(dc, s);
  TextOutW(dc, 10, 5, s.c_str(), int(s.size()));
  RECT ink = dc.InkBox(kWhite);
  EXPECT_GE(ink.Left, 10);
  // One pixel of slack on the right, where a glyph's edge may reach just past its advance.
  EXPECT_LE(ink.Right, 10 + sz.cx + 1);
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Bottom, 5 + sz.cy);
  // A lower bound as well, since missing glyphs, such as the two Chinese ones at the end, would
  // still pass the checks on the box's edges.
  EXPECT_GT(ink.Right - ink.Left, sz.cx * 3 / 4);
}

TEST(Text, AlignmentAndOpaqueBackground) {
  ImageDC dc(200, 60);
  Font f(dc, -16, u"Arial");
  std::u16string s = u"Wg";
  SIZE sz = Extent(dc, s);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SetBkColor(dc, kBlue);
  SetBkMode(dc, OPAQUE);
  // Makes the point given to ExtTextOutW the right end of the text and its baseline, instead of
  // the top left corner of the cell.
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  ExtTextOutW(dc, 100, 30, 0, nullptr, s.c_str(), UINT(s.size()), nullptr);
  // The opaque cell spans [100 - width, 100) x [30 - ascent, 30 - ascent + height).
  EXPECT_EQ(dc.InkBox(kWhite), RECT(100 - sz.cx, 30 - tm.tmAscent, 100, 30 - tm.tmAscent + tm.tmHeight));
  // ETO_CLIPPED keeps everything inside the rectangle; ETO_OPAQUE fills it.
  ImageDC dc2(200, 60);
  Font f2(dc2, -30, u"Arial");
  SetBkMode(dc2, TRANSPARENT);
  SetBkColor(dc2, kRed);
  RECT clip(20, 10, 40, 25);
  std::u16string big = u"WWWW";
  // The text starts left of and above the rectangle and is taller than its 15 rows, so ink outside
  // it would enlarge the box compared below.
  ExtTextOutW(dc2, 5, 0, ETO_CLIPPED | ETO_OPAQUE, &clip, big.c_str(), UINT(big.size()), nullptr);
  EXPECT_EQ(dc2.InkBox(kWhite), clip);
  // A glyph may cover this corner, so any colour but white counts as filled.
  EXPECT_EQ(dc2.At(20, 10) == kRed || dc2.At(20, 10) != kWhite, true);
}

TEST(Text, TurnedTextLandsInsideItsTurnedBounds) {
  struct Case {
    int angle;
  } cases[] = {{90}, {180}, {270}, {45}};
  for (auto c : cases) {
    ImageDC dc(200, 200);
    // Escapement is in tenths of a degree, so 90 becomes 900.
    Font f(dc, -16, u"Arial", c.angle * 10);
    SetBkMode(dc, TRANSPARENT);
    std::u16string s = u"Turned text";
    SIZE sz = Extent(dc, s);
    double a = c.angle * M_PI / 180;
    // Corners of the text cell turned counter-clockwise about the reference point.
    double xs[4], ys[4];
    double px[4] = {0, double(sz.cx), 0, double(sz.cx)}, py[4] = {0, 0, double(sz.cy), double(sz.cy)};
    for (int i = 0; i < 4; ++i) {
      // Image y grows downwards, so the signs of the sine terms are the reverse of the textbook
      // rotation. At 90 degrees the corner (cx, 0) goes to (100, 100 - cx), straight up, and (0,
      // cy) goes to (100 + cy, 100).
      xs[i] = 100 + px[i] * std::cos(a) + py[i] * std::sin(a);
      ys[i] = 100 - px[i] * std::sin(a) + py[i] * std::cos(a);
    }
    TextOutW(dc, 100, 100, s.c_str(), int(s.size()));
    RECT ink = dc.InkBox(kWhite);
    ASSERT_FALSE(ink.IsEmpty()) << c.angle;
    // Rounded outwards and given one more pixel, because smoothed edges of turned glyphs can touch
    // the pixel next to the exact bound.
    EXPECT_GE(ink.Left, int(std::floor(*std::min_element(xs, xs + 4))) - 1) << c.angle;
    EXPECT_LE(ink.Right, int(std::ceil(*std::max_element(xs, xs + 4))) + 1) << c.angle;
    EXPECT_GE(ink.Top, int(std::floor(*std::min_element(ys, ys + 4))) - 1) << c.angle;
    EXPECT_LE(ink.Bottom, int(std::ceil(*std::max_element(ys, ys + 4))) + 1) << c.angle;
  }
}

namespace {
// Counts rows of ink bands separated by blank rows.
int InkLines(const ImageDC& dc, RECT r) {
  int lines = 0;
  bool in = false;
  for (int y = r.Top; y < r.Bottom; ++y) {
    bool ink = dc.CountNot(kWhite, {r.Left, y, r.Right, y + 1}) > 0;
    // Only a step from a blank row to an inked one counts: blank, ink, ink, blank, ink gives 2. A
    // line of text whose glyphs leave a row blank right across would count twice.
    if (ink && !in) ++lines;
    in = ink;
  }
  return lines;
}
}  // namespace

TEST(DrawText, MeasuringAndDrawingWrapAlike) {
  const std::u16string texts[] = {
      u"The quick brown fox jumps over the lazy dog again and again",
      u"中文文本可以在任意两个汉字之间换行，这是一个测试。",
      u"Mixed 中英文 text with averyveryverylongwordthatmustbecut and more",
      u"Line one\r\nLine two is a little longer\nthree",
  };
  for (const auto& s : texts) {
    for (int width : {40, 73, 120, 260}) {
      ImageDC dc(300, 400);
      Font f(dc, -14, u"宋体");
      SetBkMode(dc, TRANSPARENT);
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      // DT_EDITCONTROL also breaks a word wider than the box, which the long word in the third
      // text needs to stay within the width.
      UINT flags = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
      // Starts with no height; DT_CALCRECT draws nothing and writes the measured size back into
      // the rectangle.
      RECT calc(10, 10, 10 + width, 10);
      int h = DrawTextW(dc, s.c_str(), int(s.size()), &calc, flags | DT_CALCRECT);
      EXPECT_EQ(h, calc.Bottom - calc.Top);
      EXPECT_EQ(h % tm.tmHeight, 0);
      EXPECT_LE(calc.Right - calc.Left, width);
      // Has the same width but far more height than measured, so drawing must find the line breaks
      // by itself and a line too many would show.
      RECT draw(10, 10, 10 + width, 390);
      DrawTextW(dc, s.c_str(), int(s.size()), &draw, flags);
      RECT ink = dc.InkBox(kWhite);
      EXPECT_GE(ink.Left, calc.Left);
      EXPECT_LE(ink.Right, calc.Right + 1);
      EXPECT_GE(ink.Top, calc.Top);
      EXPECT_LE(ink.Bottom, calc.Bottom);
      // Ties the two together: the measured height in whole lines must equal the bands of ink
      // drawn.
      EXPECT_EQ(InkLines(dc, {0, 0, 300, 400}), h / tm.tmHeight) << UnicodeToUtf8(s) << " width " << width;
    }
  }
}

TEST(DrawText, EditControlDrawsNoPartialLastLine) {
  const std::u16string s = u"first\r\nsecond\r\nthird";
  struct Case {
    const char* what;
    UINT flags;
    int boxLines2;  // box height in half lines
    int inkLines;
  } cases[] = {
      {"edit control: the half line stays blank", DT_EDITCONTROL, 3, 1},
      {"edit control: whole lines all show", DT_EDITCONTROL, 4, 2},
      {"edit control: a first line in part still shows", DT_EDITCONTROL, 1, 1},
      {"plain: the half line shows cut", 0, 3, 2},
      {"no clip: everything shows", DT_EDITCONTROL | DT_NOCLIP, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageDC dc(200, 200);
    Font f(dc, -14, u"Arial");
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    // Three half lines give a box one and a half lines high: the second line is dropped with
    // DT_EDITCONTROL and shown cut without it.
    RECT rc(0, 0, 200, c.boxLines2 * tm.tmHeight / 2);
    DrawTextW(dc, s.c_str(), -1, &rc, DT_WORDBREAK | DT_NOPREFIX | c.flags);
    // Counts over the whole image and not just the box, so lines drawn below the box are seen too.
    EXPECT_EQ(InkLines(dc, {0, 0, 200, 200}), c.inkLines);
  }
}

TEST(DrawText, NarrowerNeverGivesSmallerHeight) {
  ImageDC dc(10, 10);
  Font f(dc, -13, u"Tahoma");
  std::u16string s = u"Some words, 一些中文字符 and a loooooooooooooooongword to wrap in many widths";
  int prev = 0;
  // Narrows by one pixel at a time, so each height is compared with that of the next wider box.
  for (int w = 400; w >= 8; --w) {
    RECT r(0, 0, w, 0);
    int h = DrawTextW(dc, s.c_str(), int(s.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    EXPECT_GE(h, prev) << "width " << w;
    prev = h;
  }
}

TEST(DrawText, SingleLineAlignmentAndPrefix) {
  ImageDC dc(200, 50);
  Font f(dc, -14, u"Arial");
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  std::u16string s = u"&Save";
  SIZE sz = Extent(dc, u"Save");
  RECT calc(0, 0, 0, 0);
  DrawTextW(dc, s.c_str(), -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Right, sz.cx);  // the "&" is not measured
  RECT rc(0, 0, 200, 50);
  int h = DrawTextW(dc, s.c_str(), -1, &rc, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  // With DT_BOTTOM the return value is the distance from the top of the rectangle to the bottom of
  // the text, here the full 50, not the line height.
  EXPECT_EQ(h, 50);
  RECT ink = dc.InkBox(kWhite);
  EXPECT_LE(ink.Right, 200);
  EXPECT_GE(ink.Left, 200 - sz.cx);
  EXPECT_GE(ink.Top, 50 - tm.tmHeight);
  // The prefix underline sits under the "S" only.
  EXPECT_LT(ink.Left, 200 - sz.cx + sz.cx / 2);
}

TEST(DrawText, EndEllipsisFitsTheWidth) {
  ImageDC dc(300, 50);
  Font f(dc, -14, u"Arial");
  std::u16string s = u"A rather long single line of text";
  RECT rc(0, 0, 80, 20);
  DrawTextW(dc, s.c_str(), -1, &rc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_LE(rc.Right, 80);
  // Keeps a text cut down to almost nothing from passing.
  EXPECT_GT(rc.Right, 40);
}

TEST(Text, AnsiFormsConvertFromTheSystemCodePage) {
  ImageDC dc(10, 10);
  Font f(dc, -14, u"宋体");
  const char gbk[] = "\xD6\xD0\xCE\xC4 ab";  // "中文 ab" in code page 936
  SIZE a, w;
  // The length counts bytes without the terminator: 7 here, as each Chinese character takes two,
  // against 5 units in the wide text.
  ASSERT_TRUE(GetTextExtentPoint32A(dc, gbk, int(sizeof gbk - 1), &a));
  std::u16string wide = u"中文 ab";
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &w);
  EXPECT_EQ(a.cx, w.cx);
  RECT ra(0, 0, 40, 0), rw(0, 0, 40, 0);
  int ha = DrawTextA(dc, gbk, -1, &ra, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
  int hw = DrawTextW(dc, wide.c_str(), -1, &rw, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
  EXPECT_EQ(ha, hw);
  // Compares the rectangles too, since equal heights alone could hide different line widths.
  EXPECT_EQ(ra, rw);
}
