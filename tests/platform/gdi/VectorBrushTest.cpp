// Brushes, pens and text spacing as reports use them: hatch and pattern
// brushes keep their pattern on surfaces without pixels (a PDF page, a
// recording), user-style and alternate pens, SetTextCharacterExtra and the
// TMPF_ bits of a realised font.

#include <cairo-svg.h>
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using gditest::ImageDC;

namespace {

const COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255);

// Draws the same thing on an image DC and on a DC over a recording surface,
// plays the recording onto a white image and compares every pixel.
void ExpectSameOnVector(const std::function<void(HDC)>& draw, int w = 40, int h = 30) {
  ImageDC image(w, h);
  draw(image);
  cairo_rectangle_t extents{0, 0, double(w), double(h)};
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  HDC vdc = CreateSurfaceDC(rec, nullptr);
  ASSERT_NE(vdc, nullptr);
  draw(vdc);
  GdiFlushDC(vdc);
  ImageDC shot(w, h);
  gditest::PlayRecording(rec, shot, true);
  EXPECT_EQ(gditest::Differences(image, shot), 0);
  EXPECT_GT(image.CountNot(kWhite), 0);
  DeleteDC(vdc);
  cairo_surface_destroy(rec);
}

}  // namespace

TEST(VectorBrushes, HatchesKeepTheirLinesOriginAndBackgroundMode) {
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch)
    for (int mode : {OPAQUE, TRANSPARENT}) {
      SCOPED_TRACE(testing::Message() << "hatch " << hatch << " mode " << mode);
      ExpectSameOnVector([&](HDC dc) {
        HBRUSH hb = CreateHatchBrush(hatch, kBlue);
        SetBkColor(dc, kRed);
        SetBkMode(dc, mode);
        SetBrushOrgEx(dc, 3, 5, nullptr);  // the pattern follows the origin
        RECT r(2, 1, 37, 27);
        FillRect(dc, &r, hb);
        HGDIOBJ old = SelectObject(dc, hb);
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, 5, 20, 30, 29);  // shapes fill with the pattern too
        SelectObject(dc, old);
        DeleteObject(hb);
      });
    }
}

TEST(VectorBrushes, ColourAndMonochromePatternsTile) {
  // A 3 x 2 colour pattern and an 8 x 8 monochrome one (0 bits take the text
  // colour, 1 bits the background).
  ExpectSameOnVector([](HDC dc) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP colour = CreateCompatibleBitmap(dc, 3, 2);
    HGDIOBJ oldBm = SelectObject(mem, colour);
    for (int x = 0; x < 3; ++x)
      for (int y = 0; y < 2; ++y) SetPixel(mem, x, y, RGB(40 * x, 100 * y, 200));
    SelectObject(mem, oldBm);
    DeleteDC(mem);
    HBRUSH pb = CreatePatternBrush(colour);
    RECT r(1, 1, 20, 29);
    FillRect(dc, &r, pb);
    DeleteObject(pb);
    DeleteObject(colour);
    const WORD bits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0xFF, 0x00};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH mb = CreatePatternBrush(mono);
    SetTextColor(dc, kRed);
    SetBkColor(dc, kBlue);
    RECT r2(21, 3, 39, 28);
    FillRect(dc, &r2, mb);
    DeleteObject(mb);
    DeleteObject(mono);
  });
}

TEST(VectorBrushes, InvertedPatternUnderNotCopyPen) {
  ExpectSameOnVector([](HDC dc) {
    HBRUSH hb = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 200, 30));
    SetBkColor(dc, RGB(200, 200, 0));
    SetROP2(dc, R2_NOTCOPYPEN);
    HGDIOBJ old = SelectObject(dc, hb);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, 41, 31);
    SelectObject(dc, old);
    DeleteObject(hb);
  });
}

TEST(Pens, UserStyleAndAlternateCosmeticPens) {
  ImageDC dc(40, 10);
  LOGBRUSH lb{BS_SOLID, kBlue, 0};
  const DWORD style[] = {2, 3};
  HPEN user = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &lb, 2, style);
  ASSERT_NE(user, nullptr);
  HGDIOBJ old = SelectObject(dc, user);
  MoveToEx(dc, 0, 2, nullptr);
  LineTo(dc, 20, 2);
  // Two on, three off, from the line's start.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(dc.At(x, 2), x % 5 < 2 ? kBlue : kWhite) << x;
  HPEN alt = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
  ASSERT_NE(alt, nullptr);
  SelectObject(dc, alt);
  MoveToEx(dc, 0, 6, nullptr);
  LineTo(dc, 20, 6);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(dc.At(x, 6), x % 2 == 0 ? kBlue : kWhite) << x;
  SelectObject(dc, old);
  DeleteObject(user);
  DeleteObject(alt);
}

TEST(Pens, PensTheSystemRefusesFail) {
  LOGBRUSH lb{BS_SOLID, kBlue, 0};
  const DWORD style[] = {2, 3};
  struct Case {
    const char* Name;
    DWORD Style, Width, Count;
    const DWORD* Entries;
  } cases[] = {
      {"geometric alternate", PS_GEOMETRIC | PS_ALTERNATE, 1, 0, nullptr},
      {"geometric alternate, wide", PS_GEOMETRIC | PS_ALTERNATE, 3, 0, nullptr},
      {"user style without entries", PS_COSMETIC | PS_USERSTYLE, 1, 0, nullptr},
      {"user style, entries not given", PS_GEOMETRIC | PS_USERSTYLE, 2, 2, nullptr},
      {"user style, 17 entries", PS_COSMETIC | PS_USERSTYLE, 1, 17, style},
      {"entries for a solid pen", PS_COSMETIC | PS_SOLID, 1, 2, style},
      {"wide cosmetic pen", PS_COSMETIC | PS_ALTERNATE, 2, 0, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtCreatePen(c.Style, c.Width, &lb, c.Count, c.Entries), nullptr) << c.Name;
  HPEN geometricUser = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 3, &lb, 2, style);
  EXPECT_NE(geometricUser, nullptr);
  DeleteObject(geometricUser);
}

TEST(TextSpacing, CharacterExtraWidensExtentsAndOutput) {
  ImageDC dc(200, 30);
  SIZE plain{}, spaced{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ABCD", 4, &plain));
  EXPECT_EQ(GetTextCharacterExtra(dc), 0);
  EXPECT_EQ(SetTextCharacterExtra(dc, 5), 0);
  EXPECT_EQ(GetTextCharacterExtra(dc), 5);
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"ABCD", 4, &spaced));
  EXPECT_EQ(spaced.cx, plain.cx + 4 * 5);
  EXPECT_EQ(spaced.cy, plain.cy);
  int dx[4] = {};
  int fit = 0;
  ASSERT_TRUE(GetTextExtentExPointW(dc, u"ABCD", 4, -1, &fit, dx, nullptr));
  EXPECT_EQ(dx[3], spaced.cx);
  // The ink of the drawn text reaches about as far as the extent says.
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 0, 0, u"ABCD", 4);
  RECT ink = dc.InkBox(kWhite);
  EXPECT_GT(ink.Right, plain.cx + 10);
  EXPECT_LE(ink.Right, spaced.cx);
  // DrawText measures with it.
  RECT calc(0, 0, 500, 0);
  DrawTextW(dc, u"ABCD", 4, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.Right, spaced.cx);
  EXPECT_EQ(SetTextCharacterExtra(dc, 0), 5);
  EXPECT_EQ(SetTextCharacterExtra(nullptr, 1), int(0x80000000u));
}

TEST(TextSpacing, SavedAndRestoredWithTheContext) {
  ImageDC dc(10, 10);
  int saved = SaveDC(dc);
  SetTextCharacterExtra(dc, 3);
  RestoreDC(dc, saved);
  EXPECT_EQ(GetTextCharacterExtra(dc), 0);
}

TEST(FontMetrics, ScalableFacesReportTrueTypeAndVector) {
  ImageDC dc(10, 10);
  for (std::u16string face : {u"Arial", u"Courier New", u"宋体"}) {
    LOGFONTW lf{};
    lf.lfHeight = -16;
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR), TMPF_TRUETYPE | TMPF_VECTOR);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_DEVICE, 0);
    SelectObject(dc, old);
    DeleteObject(f);
  }
}

// A page of grid lines, fills and texts in turn, with clips narrowed and
// widened between them (fills of one colour are drawn together on a page
// without pixels): every pixel is what an image DC shows, so nothing drawn
// later lies under what was drawn before.
TEST(VectorBrushes, FillsLinesAndTextsKeepTheirOrder) {
  ExpectSameOnVector(
      [&](HDC dc) {
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(192, 192, 192)), blue = CreatePen(PS_SOLID, 2, kBlue);
        HBRUSH red = CreateSolidBrush(kRed), green = CreateSolidBrush(RGB(0, 160, 0));
        RECT a(4, 4, 40, 24), b(20, 10, 60, 40), c(30, 2, 50, 30);
        FillRect(dc, &a, red);
        FillRect(dc, &b, green);  // over the red
        FillRect(dc, &c, red);    // the red again, over the green
        HGDIOBJ old = SelectObject(dc, grey);
        for (int x = 0; x <= 70; x += 10) MoveToEx(dc, x, 0, nullptr), LineTo(dc, x, 50);
        SelectObject(dc, blue);
        MoveToEx(dc, 0, 25, nullptr), LineTo(dc, 70, 25);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutW(dc, 6, 8, u"Wg", 2);
        RECT over(8, 12, 18, 20);
        FillRect(dc, &over, green);  // over the text
        HRGN clip = CreateRectRgn(0, 30, 35, 50);
        SelectClipRgn(dc, clip);
        RECT low(0, 28, 70, 48);
        FillRect(dc, &low, red);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        SelectObject(dc, grey);
        MoveToEx(dc, 0, 45, nullptr), LineTo(dc, 70, 45);
        SelectObject(dc, old);
        DeleteObject(grey), DeleteObject(blue), DeleteObject(red), DeleteObject(green);
      },
      70, 50);
}

// An image surface in a format the DC cannot address pixel by pixel (16-bit
// colour) is drawn with Cairo as a page is: a text drawn over a fill stays
// over it, however the fills after it go.
TEST(VectorBrushes, TextOverAFillStaysOverItOnA16BitImage) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 60, 30);
  HDC dc = CreateSurfaceDC(s, nullptr);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
  RECT band(0, 0, 60, 20), below(0, 24, 60, 30);
  FillRect(dc, &band, red);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HFONT f = CreateFontW(-16, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
  HGDIOBJ old = SelectObject(dc, f);
  TextOutW(dc, 2, 0, u"WWW", 3);
  SelectObject(dc, old);
  FillRect(dc, &below, blue);  // another colour after the text
  GdiFlushDC(dc);
  cairo_surface_t* target = GetDCSurface(dc);
  cairo_surface_flush(target);
  const unsigned char* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(data + y * stride)[x];
      dark += (p >> 11) < 8 && ((p >> 5) & 0x3F) < 16 && (p & 0x1F) < 8;
    }
  EXPECT_GT(dark, 20) << "the text over the red band";
  EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(data + 27 * stride)[5], 0x001F) << "the blue fill";
  DeleteDC(dc);
  DeleteObject(red), DeleteObject(blue), DeleteObject(f);
  cairo_surface_destroy(s);
}

// GdiFlush finishes every DC's drawing: a page without pixels holds its
// fills after it, as after GdiFlushDC, before the DC goes.
TEST(VectorBrushes, GdiFlushDrawsTheFillsOfEveryPage) {
  cairo_rectangle_t extents{0, 0, 40, 30};
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  HDC dc = CreateSurfaceDC(rec, nullptr);
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT a(5, 5, 25, 20);
  FillRect(dc, &a, red);
  GdiFlush();
  ImageDC shot(40, 30);
  gditest::PlayRecording(rec, shot);
  EXPECT_EQ(shot.CountNot(kRed, {5, 5, 25, 20}), 0);
  EXPECT_EQ(shot.CountNot(kWhite), 20 * 15);
  DeleteDC(dc);
  DeleteObject(red);
  cairo_surface_destroy(rec);
}

// Texts on a page without pixels, cut by ETO_CLIPPED rectangles and clip
// regions at every side and by a pixel or two, or wholly inside them: every
// pixel is what an image DC shows (a text whose glyphs stay inside prints
// without a clip, one that crosses an edge keeps it).
TEST(VectorTexts, ClippedTextsMatchTheImageWhereverTheClipCuts) {
  struct Case {
    const char* Name;
    RECT Box;       // the ETO_CLIPPED rectangle (text at 10, 8)
    RECT Region;    // a clip region as well, when not empty
  };
  const Case cases[] = {
      {"wholly inside", {2, 2, 118, 40}, {}},
      {"cut on the right", {2, 2, 40, 40}, {}},
      {"a pixel short on the right", {2, 2, 0, 40}, {}},  // Right set below to the ink's end - 1
      {"cut on the left", {18, 2, 118, 40}, {}},
      {"cut at the top", {2, 14, 118, 40}, {}},
      {"cut at the bottom", {2, 2, 118, 18}, {}},
      {"inside the box, cut by the region", {2, 2, 118, 40}, {2, 2, 50, 40}},
      {"a region of two parts", {2, 2, 118, 40}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectSameOnVector(
        [&](HDC dc) {
          HFONT f = CreateFontW(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
          HGDIOBJ old = SelectObject(dc, f);
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, RGB(0, 0, 0));
          RECT box = c.Box;
          if (box.Right == 0) {
            SIZE s{};
            GetTextExtentPoint32W(dc, u"WgW", 3, &s);
            box.Right = 10 + s.cx - 1;
          }
          HRGN rgn = nullptr;
          if (c.Region.Right > 0) rgn = CreateRectRgn(c.Region.Left, c.Region.Top, c.Region.Right, c.Region.Bottom);
          if (std::string(c.Name) == "a region of two parts") {
            rgn = CreateRectRgn(0, 0, 30, 45);
            HRGN more = CreateRectRgn(34, 0, 120, 45);
            CombineRgn(rgn, rgn, more, RGN_OR);
            DeleteObject(more);
          }
          if (rgn) SelectClipRgn(dc, rgn);
          ExtTextOutW(dc, 10, 8, ETO_CLIPPED, &box, u"WgW", 3, nullptr);
          SelectClipRgn(dc, nullptr);
          if (rgn) DeleteObject(rgn);
          SelectObject(dc, old);
          DeleteObject(f);
        },
        120, 45);
  }
}

// Fills of one colour that overlap, touch or repeat, as a grid's frame
// lines do, between fills of other colours: every pixel is an image DC's.
TEST(VectorBrushes, TouchingAndRepeatedFillsKeepTheirPixels) {
  ExpectSameOnVector(
      [&](HDC dc) {
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128)), red = CreateSolidBrush(kRed);
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 5; ++c) {
            const int x = 2 + c * 12, y = 2 + r * 9;
            const RECT sides[] = {{x, y, x + 13, y + 1}, {x, y + 9, x + 13, y + 10}, {x, y, x + 1, y + 10},
                                  {x + 12, y, x + 13, y + 10}};
            for (const RECT& s : sides) FillRect(dc, &s, grey);
          }
        RECT wide(5, 20, 30, 24), over(10, 21, 50, 23), gap(52, 21, 58, 23);
        FillRect(dc, &wide, red);
        FillRect(dc, &over, red);
        FillRect(dc, &gap, red);
        RECT later(0, 30, 64, 31);
        FillRect(dc, &later, grey);  // grey again, over the red
        DeleteObject(grey), DeleteObject(red);
      },
      66, 42);
}

// A table's frame as a page draws it: full-width lines between the rows,
// and each cell's side broken where those lines cross it. On a vector page
// it keeps an image DC's pixels, and goes out as about one rectangle per
// line, not one per cell side.
TEST(VectorBrushes, AFramesBrokenSidesGoOutAsWholeLines) {
  constexpr int rows = 8, cols = 6, w = 14, h = 9, t = 2;
  auto draw = [&](HDC dc) {
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    for (int r = 0; r <= rows; ++r) {
      const RECT line{2, 2 + r * h, 2 + cols * w + t, 2 + r * h + t};
      FillRect(dc, &line, grey);
    }
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c <= cols; ++c) {
        const RECT side{2 + c * w, 2 + r * h + t, 2 + c * w + t, 2 + (r + 1) * h};
        FillRect(dc, &side, grey);
      }
    DeleteObject(grey);
  };
  ExpectSameOnVector(draw, 2 + cols * w + t + 4, 2 + rows * h + t + 4);
  // The page's path, read from an SVG page: each closed subpath is a rectangle.
  std::string svg;
  cairo_surface_t* page = cairo_svg_surface_create_for_stream(
      [](void* Closure, const unsigned char* Data, unsigned Length) {
        static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
        return CAIRO_STATUS_SUCCESS;
      },
      &svg, 200, 200);
  HDC dc = CreateSurfaceDC(page, nullptr);
  ASSERT_NE(dc, nullptr);
  draw(dc);
  GdiFlushDC(dc);
  DeleteDC(dc);
  cairo_surface_finish(page);
  cairo_surface_destroy(page);
  int subpaths = 0;
  for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1))
    for (size_t i = at + 4; i < svg.size() && svg[i] != '"'; ++i) subpaths += svg[i] == 'Z';
  EXPECT_GT(subpaths, 0);
  EXPECT_LE(subpaths, (rows + 1) + (cols + 1)) << "one rectangle per line";
}

// Frame-like fills at random: lines of two colours and widths crossing,
// overlapping and touching, cut into pieces, with pieces repeated, pieces
// that bridge a gap only in part, and a colour change between pieces of one
// line. Joined on a vector page, every pixel stays as an image DC paints it.
TEST(VectorBrushes, JoinedFillsNeverChangeAPixel) {
  unsigned seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(n));
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<std::pair<RECT, COLORREF>> fills;
    for (int i = 0; i < 60; ++i) {
      const COLORREF colour = next(4) == 0 ? kRed : RGB(128, 128, 128);
      const int l = next(60), t = next(45);
      const bool across = next(2) != 0;
      const int a = 1 + next(30), b = 1 + next(3);
      const RECT r = across ? RECT(l, t, l + a, t + b) : RECT(l, t, l + b, t + a);
      fills.push_back({r, colour});
      if (next(3) == 0) fills.push_back({RECT(r.Left, r.Bottom + next(3), r.Right, r.Bottom + 2 + next(8)), colour});
      if (next(4) == 0) fills.push_back({RECT(r.Left - 1, r.Bottom, r.Right - next(2), r.Bottom + 1 + next(2)), colour});
    }
    ExpectSameOnVector(
        [&](HDC dc) {
          for (const auto& [r, c] : fills) {
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &r, b);
            DeleteObject(b);
          }
        },
        100, 80);
  }
}
