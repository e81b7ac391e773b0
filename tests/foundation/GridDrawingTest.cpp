// The grid unit's drawing routines, checked on bitmap canvases.

#include <gtest/gtest.h>

#include "foundation/GridDrawing.h"

#include <cstring>

#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"
#include "support/WhiteBitmapTest.h"

using namespace plat;
using namespace velt;

namespace {

class GridDrawingTest : public test_support::WhiteBitmapTest {
 protected:
  GridDrawingTest() : WhiteBitmapTest(80, 40) {}
  void SetUp() override {
    Win32PlatformIsUnicode = true;
    WhiteBitmapTest::SetUp();
  }
  void TearDown() override { Win32PlatformIsUnicode = true; }
};

}  // namespace

TEST_F(GridDrawingTest, WideAndAnsiPathsMeasureAndDrawAlike) {
  const UnicodeString text = u"Grid 42";
  const int wideW = CanvasTextWidth(c, text), wideH = CanvasTextHeight(c, text);
  TRect wideR(0, 0, 200, 0);
  VeltDrawText(c->GetHandle(), text.c_str(), -1, &wideR, DT_CALCRECT | DT_SINGLELINE);
  TRect cut(0, 0, 200, 0);
  VeltDrawText(c->GetHandle(), text.c_str(), 4, &cut, DT_CALCRECT | DT_SINGLELINE);

  Win32PlatformIsUnicode = false;
  EXPECT_EQ(CanvasTextWidth(c, text), wideW);
  EXPECT_EQ(CanvasTextHeight(c, text), wideH);
  TRect ansiR(0, 0, 200, 0);
  VeltDrawText(c->GetHandle(), text.c_str(), -1, &ansiR, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(ansiR, wideR);
  // Count limits the ANSI text too.
  TRect ansiCut(0, 0, 200, 0);
  VeltDrawText(c->GetHandle(), text.c_str(), 4, &ansiCut, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(ansiCut, cut);
  EXPECT_LT(cut.Right, wideR.Right);

  // Chinese text goes through the ANSI code page and still shows.
  CanvasTextOut(c, 2, 2, U("合计"));
  EXPECT_GT(Inked(TRect(0, 0, 80, 40)), 0);
}

TEST_F(GridDrawingTest, CanvasTextOutMovesThePenAndTextRectClips) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    Win32PlatformIsUnicode = unicode;
    Whiten();
    c->GetBrush()->SetStyle(bsClear);
    CanvasTextOut(c, 3, 5, u"Wide");
    EXPECT_EQ(c->GetPenPos(), TPoint(3 + CanvasTextWidth(c, u"Wide"), 5));
    EXPECT_GT(Inked(TRect(3, 5, 3 + CanvasTextWidth(c, u"Wide"), 5 + CanvasTextHeight(c, u"Wide"))), 0);

    Whiten();
    c->GetBrush()->SetColor(clYellow);
    CanvasTextRect(c, TRect(10, 10, 20, 20), 5, 5, u"WWWWWWWW");
    EXPECT_EQ(At(19, 19), 0x00FFFFu);  // opaque brush fills the rectangle
    EXPECT_EQ(Inked(TRect(0, 0, 80, 10)), 0);
    EXPECT_EQ(Inked(TRect(20, 0, 80, 40)), 0);
  }
}

TEST_F(GridDrawingTest, RightToLeftCanvasStartsTextOneWidthFurther) {
  for (bool unicode : {true, false}) {
    SCOPED_TRACE(unicode);
    Win32PlatformIsUnicode = unicode;
    const int w = CanvasTextWidth(c, u"Wide");
    SetTextAlign(c->GetHandle(), TA_RTLREADING);
    ASSERT_EQ(c->GetCanvasOrientation(), coRightToLeft);
    CanvasTextOut(c, 3, 5, u"Wide");
    EXPECT_EQ(c->GetPenPos(), TPoint(3 + w + 1 + w, 5));
    SetTextAlign(c->GetHandle(), 0);
    CanvasTextOut(c, 3, 5, u"Wide");
    EXPECT_EQ(c->GetPenPos(), TPoint(3 + w, 5));
  }
}

TEST_F(GridDrawingTest, CreateRotatedFontDescribesTheTurnedFont) {
  TFont f;
  f.SetName(u"Default");
  f.SetHeight(-15);
  f.SetStyle(TFontStyles{fsBold, fsUnderline});
  HFONT h = CreateRotatedFont(&f, 90);
  ASSERT_NE(h, nullptr);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(h, sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfOrientation, 0);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(UnicodeString(lf.lfFaceName), DefFontData.Name);
  DeleteObject(h);

  f.SetName(UnicodeString(40, u'x'));
  h = CreateRotatedFont(&f, 0);
  GetObjectW(h, sizeof lf, &lf);
  EXPECT_EQ(UnicodeString(lf.lfFaceName).size(), 31u);
  EXPECT_EQ(lf.lfWeight, 700);
  DeleteObject(h);
}

TEST_F(GridDrawingTest, CreateRotatedFontTakesStylePitchAndCharset) {
  struct {
    TFontStyles style;
    TFontPitch pitch;
    int charset;
    int angle;
    int weight, italic, underline, strike;
    BYTE pitchFamily;
    LONG escapement;
  } cases[] = {
      {TFontStyles{}, fpDefault, 134, 0, 400, 0, 0, 0, DEFAULT_PITCH, 0},
      {TFontStyles{fsItalic}, fpVariable, 0, 45, 400, 1, 0, 0, VARIABLE_PITCH, 450},
      {TFontStyles{fsStrikeOut, fsBold}, fpFixed, 1, -30, 700, 0, 0, 1, FIXED_PITCH, -300},
      {TFontStyles{fsUnderline}, fpDefault, 0, 270, 400, 0, 1, 0, DEFAULT_PITCH, 2700},
      // Far out of range: turns like its remainder mod 360 without overflow.
      {TFontStyles{}, fpDefault, 0, 2147483640, 400, 0, 0, 0, DEFAULT_PITCH, 1200},
  };
  for (auto& t : cases) {
    SCOPED_TRACE(t.angle);
    TFont f;
    f.SetName(u"DEFAULT");  // any letter case names the default font
    f.SetHeight(21);
    f.SetStyle(t.style);
    f.SetPitch(t.pitch);
    f.SetCharset(static_cast<TFontCharset>(t.charset));
    HFONT h = CreateRotatedFont(&f, t.angle);
    ASSERT_NE(h, nullptr);
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(h, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, 21);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, t.escapement);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfWeight, t.weight);
    EXPECT_EQ(lf.lfItalic, t.italic);
    EXPECT_EQ(lf.lfUnderline, t.underline);
    EXPECT_EQ(lf.lfStrikeOut, t.strike);
    EXPECT_EQ(lf.lfCharSet, t.charset);
    EXPECT_EQ(lf.lfPitchAndFamily, t.pitchFamily);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
    EXPECT_EQ(lf.lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(UnicodeString(lf.lfFaceName), DefFontData.Name);
    DeleteObject(h);
  }
}

TEST_F(GridDrawingTest, BitmapToRegionCoversTheOtherPixels) {
  TBitmap m;
  FillBitmap(m, 5, 4, clWhite);
  m.GetCanvas()->SetPixel(1, 0, clBlack);
  m.GetCanvas()->SetPixel(1, 1, clBlack);
  m.GetCanvas()->SetPixel(3, 3, clBlack);  // a run that ends on the bottom row
  HRGN r = BitmapToRegion(&m, clWhite);
  EXPECT_TRUE(PtInRegion(r, 1, 0));
  EXPECT_TRUE(PtInRegion(r, 1, 1));
  EXPECT_FALSE(PtInRegion(r, 1, 2));
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  EXPECT_TRUE(PtInRegion(r, 3, 3));
  EXPECT_FALSE(PtInRegion(r, 4, 3));
  DeleteObject(r);
}

TEST_F(GridDrawingTest, TiledGraphicStartsAtTheAreaAndStaysInsideDest) {
  TBitmap tile;
  FillBitmap(tile, 4, 4, clBlue);
  tile.GetCanvas()->SetPixel(0, 0, clRed);
  // The tiling point (2, 2) lands on (10, 10): the next tile corners are at
  // (12, 12), (16, 12), ...
  DrawTiledGraphic(true, c, &tile, 4, 4, TRect(2, 2, 14, 14), TRect(10, 10, 22, 22));
  EXPECT_EQ(At(12, 12), 0x0000FFu);
  EXPECT_EQ(At(16, 20), 0x0000FFu);
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  EXPECT_EQ(At(9, 10), 0xFFFFFFu);   // clipped to Dest
  EXPECT_EQ(At(22, 21), 0xFFFFFFu);
  // An area left of and above the tiling origin still starts with a whole
  // tile: (-2, -2) lands on (30, 10), the tile corner (0, 0) on (32, 12).
  DrawTiledGraphic(true, c, &tile, 4, 4, TRect(-2, -2, 6, 6), TRect(30, 10, 38, 18));
  EXPECT_EQ(At(30, 10), 0xFF0000u);  // blue
  EXPECT_EQ(At(32, 12), 0x0000FFu);  // red
  EXPECT_EQ(At(36, 16), 0x0000FFu);
  EXPECT_EQ(At(37, 17), 0xFF0000u);
  EXPECT_EQ(At(38, 17), 0xFFFFFFu);
  // The canvas clip is as before: none here...
  c->GetBrush()->SetColor(clBlack);
  c->FillRect(TRect(0, 0, 2, 2));
  EXPECT_EQ(At(0, 0), 0x000000u);
  // ... and a clip region the canvas had stays.
  HDC dc = c->GetHandle();
  HRGN clip = CreateRectRgn(0, 0, 30, 30);
  SelectClipRgn(dc, clip);
  DrawTiledGraphic(true, c, &tile, 4, 4, TRect(0, 0, 8, 8), TRect(50, 30, 58, 38));
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(dc, after), 1);
  EXPECT_TRUE(EqualRgn(clip, after));
  EXPECT_EQ(At(50, 30), 0xFFFFFFu);  // outside the caller's clip: nothing drawn
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  DeleteObject(after);

  // Without tiling, what lies outside the picture is the brush; the whole
  // picture shows, its last row and column included.
  c->GetBrush()->SetColor(clLime);
  DrawTiledGraphic(false, c, &tile, 4, 4, TRect(0, 0, 8, 8), TRect(40, 0, 48, 8));
  EXPECT_EQ(At(40, 0), 0x0000FFu);
  EXPECT_EQ(At(43, 3), 0xFF0000u);
  EXPECT_EQ(At(44, 4), 0x00FF00u);
  DrawTiledGraphic(false, c, &tile, 4, 4, TRect(10, 10, 20, 20), TRect(60, 0, 70, 10));
  EXPECT_EQ(At(65, 5), 0x00FF00u);
}

TEST_F(GridDrawingTest, TransparentBitmapColours) {
  TBitmap b;
  FillBitmap(b, 3, 3, clFuchsia);
  b.GetCanvas()->SetPixel(1, 1, clBlack);
  c->GetBrush()->SetColor(clLime);
  c->FillRect(TRect(0, 0, 80, 40));

  DrawBitmapTransparent(c, 0, 0, &b, clNone);  // opaque
  EXPECT_EQ(At(0, 0), 0xFF00FFu);
  DrawBitmapTransparent(c, 10, 0, &b, clDefault);  // bottom-left pixel is the key
  EXPECT_EQ(At(10, 0), 0x00FF00u);
  EXPECT_EQ(At(12, 2), 0x00FF00u);
  EXPECT_EQ(At(11, 1), 0x000000u);
  DrawBitmapTransparent(c, 20, 0, &b, clBlack);
  EXPECT_EQ(At(20, 0), 0xFF00FFu);
  EXPECT_EQ(At(21, 1), 0x00FF00u);
  StretchBitmapRectTransparent(c, 30, 0, 6, 6, TRect(0, 0, 3, 3), &b, clDefault);
  EXPECT_EQ(At(32, 2), 0x000000u);
  EXPECT_EQ(At(33, 3), 0x000000u);
  EXPECT_EQ(At(30, 0), 0x00FF00u);
}

TEST_F(GridDrawingTest, MonochromeBitmapIsTransparentWhereWhite) {
  TBitmap b;
  b.SetMonochrome(true);
  FillBitmap(b, 3, 3, clWhite);
  b.GetCanvas()->SetPixel(1, 1, clBlack);
  ASSERT_TRUE(b.GetMonochrome());
  c->GetBrush()->SetColor(clLime);
  c->FillRect(TRect(0, 0, 80, 40));
  for (TColor key : {clBlack, clDefault, clRed}) {  // the given colour plays no part
    DrawBitmapTransparent(c, 10, 10, &b, key);
    EXPECT_EQ(At(10, 10), 0x00FF00u) << key;
    EXPECT_EQ(At(12, 12), 0x00FF00u) << key;
    EXPECT_EQ(At(11, 11), 0x000000u) << key;
  }
  DrawBitmapTransparent(c, 20, 10, &b, clNone);  // still opaque on request
  EXPECT_EQ(At(20, 10), 0xFFFFFFu);
}

// A metafile cannot be read back: transparent bitmaps go onto it through a
// clip of their opaque pixels, which leaves what was under the key colour and
// the caller's clip as they were.
TEST_F(GridDrawingTest, TransparentBitmapsOnAMetafileKeepTheBackground) {
  TBitmap b;
  FillBitmap(b, 3, 3, clFuchsia);
  b.GetCanvas()->SetPixel(1, 1, clBlack);
  TBitmap mono;
  mono.SetMonochrome(true);
  FillBitmap(mono, 3, 3, clWhite);
  mono.GetCanvas()->SetPixel(0, 0, clBlack);

  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(rec, nullptr);
  TCanvas mc;
  mc.SetHandle(rec);
  mc.GetBrush()->SetColor(clLime);
  mc.FillRect(TRect(0, 0, 80, 40));
  IntersectClipRect(rec, 0, 0, 70, 40);
  DrawBitmapTransparent(&mc, 10, 5, &b, clDefault);
  StretchBitmapRectTransparent(&mc, 20, 5, 6, 6, TRect(0, 0, 3, 3), &b, clDefault);
  DrawBitmapTransparent(&mc, 30, 5, &mono, clDefault);
  DrawBitmapTransparent(&mc, 68, 5, &b, clNone);  // opaque, cut by the clip at 70
  // The clip is still the caller's.
  mc.GetBrush()->SetColor(clBlue);
  mc.FillRect(TRect(60, 20, 80, 30));
  mc.SetHandle(nullptr);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ASSERT_NE(m, nullptr);

  const TRect all(0, 0, 80, 40);
  ASSERT_TRUE(PlayEnhMetaFile(c->GetHandle(), m, &all));
  DeleteEnhMetaFile(m);
  EXPECT_EQ(At(10, 5), 0x00FF00u);
  EXPECT_EQ(At(11, 6), 0x000000u);
  EXPECT_EQ(At(12, 7), 0x00FF00u);
  EXPECT_EQ(At(20, 5), 0x00FF00u);
  EXPECT_EQ(At(22, 7), 0x000000u);
  EXPECT_EQ(At(23, 8), 0x000000u);
  EXPECT_EQ(At(24, 9), 0x00FF00u);
  EXPECT_EQ(At(30, 5), 0x000000u);
  EXPECT_EQ(At(31, 5), 0x00FF00u);
  EXPECT_EQ(At(69, 5), 0xFF00FFu);
  EXPECT_EQ(At(70, 5), 0x00FF00u);
  EXPECT_EQ(At(69, 25), 0xFF0000u);
  EXPECT_EQ(At(70, 25), 0x00FF00u);
}

TEST_F(GridDrawingTest, RaisedBoxEdgesAndRestoredTools) {
  c->GetPen()->SetColor(clRed);
  c->GetPen()->SetWidth(3);
  c->GetBrush()->SetColor(clAqua);
  DrawRaisedBox(c, TRect(10, 10, 30, 20), clSilver);
  EXPECT_EQ(At(10, 15), 0xFFFFFFu);  // left edge
  EXPECT_EQ(At(20, 10), 0xFFFFFFu);  // top edge
  EXPECT_EQ(At(30, 15), 0x808080u);  // right edge
  EXPECT_EQ(At(20, 20), 0x808080u);  // bottom edge
  // The bottom line runs to one pixel left of the left edge; as every line,
  // it leaves out its end point.
  EXPECT_EQ(At(10, 20), 0x808080u);
  EXPECT_EQ(At(9, 20), 0xFFFFFFu);
  EXPECT_EQ(At(20, 15), 0xC0C0C0u);
  EXPECT_EQ(c->GetPen()->GetColor(), clRed);
  EXPECT_EQ(c->GetPen()->GetWidth(), 3);
  EXPECT_EQ(c->GetBrush()->GetColor(), clAqua);
}

TEST_F(GridDrawingTest, ShrinkFontToFit) {
  const UnicodeString text = u"A fairly long caption";
  c->GetFont()->SetHeight(-20);
  // Already fitting: unchanged.
  ShrinkFontToFit(c, u"A", TRect(0, 0, 200, 20));
  EXPECT_EQ(c->GetFont()->GetHeight(), -20);
  // Negative and positive heights both shrink in magnitude and end.
  for (int start : {-20, 24}) {
    SCOPED_TRACE(start);
    c->GetFont()->SetHeight(start);
    const TRect r(0, 0, 60, 20);
    ShrinkFontToFit(c, text, r);
    const int h = c->GetFont()->GetHeight();
    EXPECT_NE(h, 0);
    EXPECT_EQ(h < 0, start < 0);
    EXPECT_LT(std::abs(h), std::abs(start));
    EXPECT_TRUE(CanvasTextWidth(c, text) <= r.Width() || std::abs(h) == 1);
  }
  // A rectangle too narrow for anything ends at the smallest height.
  c->GetFont()->SetHeight(30);
  ShrinkFontToFit(c, text, TRect(0, 0, 1, 20));
  EXPECT_GT(c->GetFont()->GetHeight(), 0);
}

TEST_F(GridDrawingTest, HintMarkerIsARedCornerTriangle) {
  DrawHintMarker(c, TRect(10, 10, 40, 30));
  EXPECT_EQ(At(38, 11), 0x0000FFu);
  EXPECT_EQ(At(39, 11), 0x0000FFu);
  EXPECT_EQ(At(39, 14), 0x0000FFu);
  EXPECT_EQ(At(35, 14), 0xFFFFFFu);
  EXPECT_EQ(At(40, 11), 0xFFFFFFu);
}

TEST(GridWindowText, BothPathsSetTheText) {
  HWND h = CreateWindowExW(0, u"Test", u"", 0, 0, 0, 10, 10, nullptr,
                           [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProc(w, m, wp, lp); });
  ASSERT_NE(h, nullptr);
  Win32PlatformIsUnicode = true;
  EXPECT_TRUE(VeltSetWindowText(h, U("合计 1").c_str()));
  EXPECT_EQ(GetWindowTextW(h), U("合计 1"));
  Win32PlatformIsUnicode = false;
  EXPECT_TRUE(VeltSetWindowText(h, U("中文").c_str()));
  EXPECT_EQ(GetWindowTextW(h), U("中文"));  // representable in the ANSI code page
  EXPECT_TRUE(VeltSetWindowText(h, U("한").c_str()));
  EXPECT_NE(GetWindowTextW(h), U("한"));  // not in code page 936: lost on the ANSI path
  Win32PlatformIsUnicode = true;
  DestroyWindow(h);
}

TEST(GridClipboard, ReadsUnicodeOrAnsiTextAndNothing) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(GetClipboardText(), u"");

  Clipboard()->SetAsText(U("合计\t12"));
  EXPECT_EQ(GetClipboardText(), U("合计\t12"));

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const char text[] = "\xD6\xD0\xCE\xC4" "A";  // 中文A in code page 936
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(h), text, sizeof text);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  EXPECT_EQ(GetClipboardText(), U("中文A"));

  // An open clipboard elsewhere is not an error: just no text.
  ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(1)));
  EXPECT_EQ(GetClipboardText(), u"");
  CloseClipboard();
}
