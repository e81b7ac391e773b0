#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdi/GdiCairo.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichStream.h"

using namespace plat;

namespace {

RichDocument Doc(const std::u16string& text) {
  RichDocument d;
  d.ReplaceText(0, 0, text, RichCharFormat());
  return d;
}

void SetPara(RichDocument& d, int cp, DWORD mask, std::function<void(PARAFORMAT2&)> f) {
  PARAFORMAT2 pf;
  pf.dwMask = mask;
  f(pf);
  d.SetParaFormat(cp, cp, pf);
}

const std::u16string kLong =
    u"The quick brown fox jumps over the lazy dog and keeps running through the fields until the sun sets.";

// Pixels of a DC in a rectangle that are not white.
int InkIn(HDC dc, TRect r) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (GetPixel(dc, x, y) != RGB(255, 255, 255)) ++n;
  return n;
}

}  // namespace

TEST(RichLayout, WrapsAtTheWidthOrNot) {
  RichDocument d = Doc(kLong + u"\rshort");
  RichLayout l(d, 96, 96);
  l.SetWidth(200, true);
  int lines = l.LineCount();
  EXPECT_GT(lines, 3);
  for (int i = 1; i < lines; ++i) EXPECT_GT(l.LineIndex(i), l.LineIndex(i - 1));
  EXPECT_EQ(l.LineIndex(lines - 1), int(kLong.size()) + 1);
  EXPECT_EQ(l.LineIndex(lines), -1);
  for (int i = 0; i + 1 < lines; ++i) EXPECT_LE(l.Line(i).Right, 200.5);
  l.SetWidth(200, false);
  EXPECT_EQ(l.LineCount(), 2);
  EXPECT_GT(l.MaxLineWidth(), 400);
  // Line from char and back.
  l.SetWidth(200, true);
  for (int i = 0; i < lines; ++i) EXPECT_EQ(l.LineFromChar(l.LineIndex(i)), i);
}

TEST(RichLayout, OnlyChangedParagraphsAreLaidOutAgain) {
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"paragraph " + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r";
  RichDocument d = Doc(text);
  RichLayout l(d, 96, 96);
  l.SetWidth(300, true);
  double h = l.Height();
  int before = l.LaidOutCount();
  EXPECT_EQ(before, d.ParaCount());
  d.ReplaceText(30, 30, u"x", d.CharFormatAt(30));
  EXPECT_DOUBLE_EQ(l.Height(), h);
  EXPECT_EQ(l.LaidOutCount(), before + 1);
  d.ReplaceText(30, 30, u"\r", d.CharFormatAt(30));  // splits one paragraph in two
  l.Height();
  EXPECT_EQ(l.LaidOutCount(), before + 3);
}

// Typing in an item of a numbered list lays out that item alone; a new item
// renumbers (lays out again) the items after it.
TEST(RichLayout, TypingInANumberedItemKeepsTheOthersNumbers) {
  std::u16string text;
  for (int i = 0; i < 2000; ++i) text += u"item\r";
  RichDocument d = Doc(text);
  SetPara(d, 0, PFM_NUMBERING, [](PARAFORMAT2& p) { p.wNumbering = PFN_ARABIC; });
  PARAFORMAT2 pf;
  pf.dwMask = PFM_NUMBERING;
  pf.wNumbering = PFN_ARABIC;
  d.SetParaFormat(0, d.GetLength(), pf);
  RichLayout l(d, 96, 96);
  l.SetWidth(300, true);
  double h = l.Height();
  int before = l.LaidOutCount();
  d.ReplaceText(2, 2, u"x", d.CharFormatAt(2));
  EXPECT_DOUBLE_EQ(l.Height(), h);
  EXPECT_EQ(l.LaidOutCount(), before + 1);
  d.ReplaceText(3, 3, u"\r", d.CharFormatAt(3));
  l.Height();
  EXPECT_GE(l.LaidOutCount(), before + 1 + 2000);
}

// Edits that change paragraphs' heights here and there (a paragraph that
// wraps onto more lines, one that shrinks, paragraphs that come and go)
// keep every paragraph's top, first line and the paragraph found at a
// height in step with the heights above it.
TEST(RichLayout, TopsAndLinesFollowEditsThatChangeHeights) {
  std::u16string text;
  for (int i = 0; i < 400; ++i) text += (i % 3 ? u"short" : kLong) + std::u16string(u"\r");
  RichDocument d = Doc(text);
  RichLayout l(d, 96, 96);
  l.SetWidth(250, true);
  l.Height();
  auto check = [&](int step) {
    double top = 0;
    int line = 0;
    for (int p = 0; p < d.ParaCount(); ++p) {
      ASSERT_NEAR(l.ParaTop(p), top, 1e-6) << "step " << step << " paragraph " << p;
      ASSERT_EQ(l.LineFromChar(d.ParaStart(p)), line) << "step " << step << " paragraph " << p;
      ASSERT_EQ(l.LineFromY(top + 0.5), line) << "step " << step << " paragraph " << p;
      top += l.ParaHeight(p);
      line += l.LineFromChar(d.ParaEnd(p)) - l.LineFromChar(d.ParaStart(p)) + 1;
    }
    ASSERT_NEAR(l.Height(), top, 1e-6);
    ASSERT_EQ(l.LineCount(), line);
  };
  const int places[] = {5, 390, 200, 1, 399, 120};
  for (int step = 0; step < 6; ++step) {
    int p = places[step];
    if (step % 3 == 0) d.ReplaceText(d.ParaStart(p), d.ParaStart(p), kLong + kLong, RichCharFormat());
    else if (step % 3 == 1) d.ReplaceText(d.ParaStart(p), d.ParaEnd(p), u"x", RichCharFormat());
    else d.ReplaceText(d.ParaStart(p), d.ParaStart(p), u"new\rparas\r", RichCharFormat());
    // A position asked before everything is laid out again lays out the
    // paragraph alone; the tops below it follow.
    l.PosFromChar(d.ParaStart(p));
    check(step);
  }
}

// Painting, positions and hit tests lay out only the paragraphs they meet;
// what they give agrees with the whole layout.
TEST(RichLayout, LaysOutOnlyWhatIsShownOrAskedFor) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i) text += (i % 5 ? u"short line " : kLong) + std::u16string(1, char16_t(u'A' + i % 26)) + u"\r";
  RichDocument d = Doc(text);
  RichLayout l(d, 96, 96);
  l.SetWidth(250, true);
  EXPECT_GT(l.EstimatedHeight(), 3000 * 10.0);
  EXPECT_EQ(l.LaidOutCount(), 0);
  HDC dc = CreateImageDC(250, 300);
  l.Paint(dc, 0, 0, 0, 300, RichPaintOptions());
  int shown = l.LaidOutCount();
  EXPECT_GT(shown, 5);
  EXPECT_LT(shown, 60);
  EXPECT_GT(InkIn(dc, TRect(0, 0, 250, 300)), 0);
  // A place near the end: a few paragraphs there, none between.
  int cp = d.ParaStart(2500) + 3;
  TPoint p = l.PosFromChar(cp);
  EXPECT_EQ(l.CharFromPos(p.X, p.Y + 2), cp);
  EXPECT_LT(l.LaidOutCount(), shown + 10);
  RichLine near = l.LineAt(p.Y + 2);
  EXPECT_LE(near.Start, cp);
  EXPECT_GE(near.End, cp);
  // The whole layout: positions above a laid-out paragraph were estimates
  // and now are exact; the first screen's did not move.
  TPoint first = l.PosFromChar(d.ParaStart(3) + 2);
  double h = l.Height();
  EXPECT_EQ(l.LaidOutCount(), d.ParaCount());
  EXPECT_DOUBLE_EQ(l.EstimatedHeight(), h);
  EXPECT_EQ(l.PosFromChar(d.ParaStart(3) + 2), first);
  TPoint exact = l.PosFromChar(cp);
  EXPECT_EQ(exact.Y, int(std::lround(l.Line(l.LineFromChar(cp)).Top)));
  EXPECT_EQ(l.CharFromPos(exact.X, exact.Y + 2), cp);
  DeleteDC(dc);
}

TEST(RichLayout, AlignmentIndentsAndSpacing) {
  RichDocument d = Doc(u"right\rcentre\r" + kLong + u"\rexact\rafter");
  SetPara(d, 0, PFM_ALIGNMENT, [](PARAFORMAT2& p) { p.wAlignment = PFA_RIGHT; });
  SetPara(d, 6, PFM_ALIGNMENT, [](PARAFORMAT2& p) { p.wAlignment = PFA_CENTER; });
  int longAt = 13;
  SetPara(d, longAt, PFM_STARTINDENT | PFM_OFFSET | PFM_SPACEBEFORE, [](PARAFORMAT2& p) {
    p.dxStartIndent = 1440;  // first line one inch in
    p.dxOffset = -720;       // the others half an inch
    p.dySpaceBefore = 720;
  });
  int exactAt = longAt + int(kLong.size()) + 1;
  SetPara(d, exactAt, PFM_LINESPACING, [](PARAFORMAT2& p) { p.bLineSpacingRule = 4; p.dyLineSpacing = 600; });
  for (bool wrap : {true, false}) {
    SCOPED_TRACE(wrap);
    RichLayout l(d, 96, 96);
    l.SetWidth(400, wrap);
    EXPECT_NEAR(l.Line(0).Right, 400, 1.5);
    double mid = (l.Line(1).Left + l.Line(1).Right) / 2;
    EXPECT_NEAR(mid, 200, 1.5);
    int first = l.LineFromChar(longAt);
    EXPECT_NEAR(l.PosFromChar(longAt).X, 96, 1);
    EXPECT_NEAR(l.Line(first).Top - (l.Line(first - 1).Top + l.Line(first - 1).Height), 48, 0.5);
    if (wrap) {
      EXPECT_NEAR(l.PosFromChar(l.LineIndex(first + 1)).X, 48, 1);
    }
    int ex = l.LineFromChar(exactAt);
    EXPECT_DOUBLE_EQ(l.Line(ex).Height, 40);
    EXPECT_DOUBLE_EQ(l.Line(ex + 1).Top - l.Line(ex).Top, 40);
  }
}

TEST(RichLayout, TabsBulletsAndPositions) {
  RichDocument d = Doc(u"a\tb\ritem\rnext");
  SetPara(d, 0, PFM_TABSTOPS, [](PARAFORMAT2& p) { p.cTabCount = 1; p.rgxTabs[0] = 2880; });
  SetPara(d, 4, PFM_NUMBERING | PFM_OFFSET, [](PARAFORMAT2& p) { p.wNumbering = PFN_BULLET; p.dxOffset = 360; });
  RichLayout l(d, 96, 96);
  l.SetWidth(500, true);
  EXPECT_NEAR(l.PosFromChar(2).X, 192, 1);  // "b" at the two-inch stop
  EXPECT_GE(l.PosFromChar(4).X, 24);        // the bulleted text starts after its bullet
  EXPECT_EQ(l.PosFromChar(9).X, 0);
  // Positions and characters agree both ways.
  for (int cp : {0, 2, 4, 6, 9, 12}) {
    TPoint p = l.PosFromChar(cp);
    EXPECT_EQ(l.CharFromPos(p.X + 1, p.Y + 2), cp) << cp;
  }
  EXPECT_EQ(l.CharFromPos(1000, 1), 3);  // past the end of the first line
}

TEST(RichLayout, PaintsTextAndSelection) {
  RichDocument d = Doc(u"MMMM MMMM");
  CHARFORMAT2W big;
  big.dwMask = CFM_SIZE;
  big.yHeight = 400;
  d.SetCharFormat(0, d.GetLength(), big);
  RichLayout l(d, 96, 96);
  l.SetWidth(300, true);
  HDC dc = CreateImageDC(320, 80);
  RichPaintOptions o;
  o.SelStart = 5;
  o.SelEnd = 9;
  o.ShowSelection = true;
  o.Highlight = RGB(0, 0, 255);
  l.Paint(dc, 10, 10, 0, 80, o);
  TPoint a = l.PosFromChar(1), b = l.PosFromChar(7);
  double h = l.Line(0).Height;
  EXPECT_GT(InkIn(dc, {10 + a.X, 10, 10 + a.X + 10, 10 + int(h)}), 20);
  EXPECT_EQ(InkIn(dc, {0, 0, 320, 9}), 0) << "nothing above the origin";
  // Inside the selection the background is the highlight.
  int blue = 0;
  for (int y = 10; y < 10 + int(h); ++y)
    if (GetPixel(dc, 10 + b.X + 1, y) == RGB(0, 0, 255)) ++blue;
  EXPECT_GT(blue, int(h) / 3);
  DeleteDC(dc);
}

TEST(RichLayout, FormatRangeBreaksPagesAtLines) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"Line number " + std::u16string(1, char16_t(u'0' + i % 10)) + u"\r";
  RichDocument d = Doc(text);
  HDC dc = CreateImageDC(400, 300);
  RichFormatCache cache;
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = dc;
  fr.rcPage = {0, 0, 6000, 4500};
  fr.chrg = {0, -1};
  std::vector<int> starts;
  LRESULT at = 0;
  RichPaintOptions o;
  while (at < d.GetLength()) {
    starts.push_back(int(at));
    fr.rc = {720, 720, 5280, 3600};  // 0.5 inch margins: 3.16 x 2 inches = 192 px high
    fr.chrg.cpMin = LONG(at);
    LRESULT next = cache.FormatRange(d, fr, false, o);
    ASSERT_GT(next, at);
    EXPECT_LE(fr.rc.Bottom, 3600);
    at = next;
  }
  ASSERT_GE(starts.size(), 3u);
  // Each page starts at a line start, and lines do not split across pages.
  RichLayout l(d, 96, 96);
  l.SetWidth(double(5280 - 720) * 96 / 1440, true);
  int perPage = int(192 / l.Line(0).Height);
  for (std::size_t p = 0; p < starts.size(); ++p) EXPECT_EQ(starts[p], l.LineIndex(int(p) * perPage)) << p;
  // Rendered: ink only inside the rectangle.
  fr.rc = {720, 720, 5280, 3600};
  fr.chrg = {0, -1};
  cache.FormatRange(d, fr, true, o);
  EXPECT_GT(InkIn(dc, {48, 48, 352, 240}), 100);
  EXPECT_EQ(InkIn(dc, {0, 0, 400, 47}), 0);
  EXPECT_EQ(InkIn(dc, {0, 0, 47, 300}), 0);
  EXPECT_EQ(InkIn(dc, {0, 242, 400, 300}), 0);
  cache.Free();
  EXPECT_TRUE(cache.Empty());
  // An empty document formats one empty page.
  RichDocument empty;
  fr.chrg = {0, -1};
  EXPECT_EQ(cache.FormatRange(empty, fr, true, o), 0);
  DeleteDC(dc);
}

namespace {

// The bytes a graphic saves, as the hex digits of an RTF picture.
std::string HexOf(TGraphic& g, std::size_t skip = 0) {
  TMemoryStream ms;
  g.SaveToStream(&ms);
  std::string hex;
  const auto* p = static_cast<const unsigned char*>(ms.GetMemory());
  for (std::size_t i = skip; i < static_cast<std::size_t>(ms.GetSize()); ++i) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[p[i] >> 4];
    hex += digits[p[i] & 15];
  }
  return hex;
}

// Pixels of the DC whose colour is near the given one.
int NearIn(HDC dc, TRect r, COLORREF c) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      COLORREF p = GetPixel(dc, x, y);
      if (std::abs(int(GetRValue(p)) - int(GetRValue(c))) < 40 && std::abs(int(GetGValue(p)) - int(GetGValue(c))) < 40 &&
          std::abs(int(GetBValue(p)) - int(GetBValue(c))) < 40)
        ++n;
    }
  return n;
}

}  // namespace

// JPEG pictures and packed device-independent bitmaps in rich text show
// their pixels, scaled into their goal size (600 twips = 40 pixels).
TEST(RichLayout, JpegAndDibPicturesShowTheirPixels) {
  TBitmap red;
  red.SetPixelFormat(pf24bit);
  red.SetSize(20, 10);
  red.GetCanvas()->GetBrush()->SetColor(clRed);
  red.GetCanvas()->FillRect(TRect(0, 0, 20, 10));
  TJPEGImage jpeg;
  jpeg.Assign(&red);
  TBitmap blue;
  blue.SetPixelFormat(pf24bit);
  blue.SetSize(20, 10);
  blue.GetCanvas()->GetBrush()->SetColor(clBlue);
  blue.GetCanvas()->FillRect(TRect(0, 0, 20, 10));
  for (bool dib : {false, true}) {
    SCOPED_TRACE(dib ? "dib" : "jpeg");
    std::string rtf = std::string("{\\rtf1\\ansi{\\pict") + (dib ? "\\dibitmap0" : "\\jpegblip") +
                      "\\picw20\\pich10\\picwgoal600\\pichgoal600 " + (dib ? HexOf(blue, 14) : HexOf(jpeg)) + "}}";
    RichDocument d;
    ASSERT_TRUE(ReadRtf(rtf, d, RichCharFormat()));
    RichLayout l(d, 96, 96);
    l.SetWidth(300, true);
    HDC dc = CreateImageDC(320, 80);
    RichPaintOptions o;
    l.Paint(dc, 0, 0, 0, 80, o);
    EXPECT_GT(NearIn(dc, {0, 0, 320, 80}, dib ? RGB(0, 0, 255) : RGB(255, 0, 0)), 1200);
    DeleteDC(dc);
  }
}

// Rich text rendered onto a page without pixels (a PDF page, a recording)
// lies over the fills drawn before it, as on an image DC: the band under the
// text, drawn first, must not come back over the words when the page's
// fills are drawn later.
TEST(RichLayout, FormatRangeOnAVectorPageDrawsOverEarlierFills) {
  const int w = 400, h = 120;
  cairo_rectangle_t extents{0, 0, double(w), double(h)};
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  HDC dc = CreateSurfaceDC(rec, nullptr);
  ASSERT_NE(dc, nullptr);
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT band(0, 0, w, 60), below(0, 90, w, h);
  FillRect(dc, &band, yellow);
  RichDocument d = Doc(u"Words printed over the band");
  RichFormatCache cache;
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = dc;
  fr.rcPage = {0, 0, w * 15, h * 15};
  fr.rc = {150, 150, 5850, 900};  // (10, 10) to (390, 60) at 96 dpi
  fr.chrg = {0, -1};
  RichPaintOptions o;
  cache.FormatRange(d, fr, true, o);
  FillRect(dc, &below, blue);  // a fill of another colour after the text
  GdiFlushDC(dc);
  HDC shot = CreateImageDC(w, h);
  cairo_t* cr = cairo_create(GetDCSurface(shot));
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, rec, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(GetDCSurface(shot));
  int dark = 0, yellowLeft = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = GetPixel(shot, x, y);
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
      yellowLeft += c == RGB(255, 255, 0);
    }
  EXPECT_GT(dark, 50) << "the words over the band";
  EXPECT_GT(yellowLeft, w * 30) << "the band itself";
  EXPECT_EQ(GetPixel(shot, 5, 100), RGB(0, 0, 255));
  cache.Free();
  DeleteDC(shot);
  DeleteDC(dc);
  DeleteObject(yellow), DeleteObject(blue);
  cairo_surface_destroy(rec);
}

// A paragraph of one letter under tens of thousands of marks (a pasted or
// loaded text) lays out and keeps every character's place: the shaper
// would abort on so long a run of marks.
TEST(RichLayout, ALetterUnderTensOfThousandsOfMarksLaysOut) {
  std::u16string text = u"\u0628";
  for (int i = 0; i < 70000; ++i) text += u"\u064E";
  text += u" done";
  RichDocument d = Doc(text);
  RichLayout l(d, 96, 96);
  l.SetWidth(300, true);
  EXPECT_GE(l.LineCount(), 1);
  EXPECT_EQ(l.LineIndex(0), 0);
  EXPECT_GT(l.MaxLineWidth(), 0);
  EXPECT_EQ(l.LineFromChar(int(text.size()) - 1), l.LineCount() - 1);
}
