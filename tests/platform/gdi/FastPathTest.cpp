// Rectangles and solid axis-aligned lines under no clip or a rectangular clip
// are painted straight into the pixels; everything else goes through pixel
// regions. Both ways must give the same pixels.

#include <gtest/gtest.h>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

// `rc` as the clip, with one pixel `hole` taken out of it: the clip is then
// complex (drawing takes the region path) while its bounding box stays `rc`.
void ClipTo(HDC dc, RECT rc, const POINT* hole = nullptr) {
  HRGN r = CreateRectRgn(rc.Left, rc.Top, rc.Right, rc.Bottom);
  if (hole) {
    HRGN h = CreateRectRgn(hole->X, hole->Y, hole->X + 1, hole->Y + 1);
    CombineRgn(r, r, h, RGN_DIFF);
    DeleteObject(h);
  }
  SelectClipRgn(dc, r);
  DeleteObject(r);
}

struct Line {
  POINT A, B;
};
}  // namespace

TEST(FastPaths, AxisLinesMatchTheRegionStroke) {
  const Line lines[] = {
      {{4, 6}, {30, 6}},     // inside, left to right
      {{30, 9}, {4, 9}},     // right to left: the first pixel is the right one
      {{12, 2}, {12, 38}},   // top to bottom across both clip edges
      {{20, 38}, {20, 2}},   // bottom to top
      {{-50, 12}, {90, 12}}, // beyond the surface on both sides
      {{7, -9}, {7, 3}},     // ends above the surface
      {{3, 45}, {33, 45}},   // below the surface
      {{9, 14}, {9, 14}},    // no pixels
      {{0, 30}, {39, 30}},
  };
  const RECT clips[] = {{0, 0, 0, 0}, {5, 4, 27, 33}, {-10, -10, 100, 100}, {50, 50, 60, 60}};
  for (int origin = 0; origin < 2; ++origin) {
    for (std::size_t c = 0; c < std::size(clips); ++c) {
      SCOPED_TRACE(testing::Message() << "clip " << c << " origin " << origin);
      ImageDC fast(40, 40), ref(40, 40);
      HPEN pen = CreatePen(PS_SOLID, 1, kRed);
      for (HDC dc : {fast.dc(), ref.dc()}) {
        if (c > 0) ClipTo(dc, clips[c]);
        if (origin) SetViewportOrgEx(dc, 3, -2, nullptr);
        SelectObject(dc, pen);
      }
      for (const Line& l : lines) {
        MoveToEx(fast, l.A.X, l.A.Y, nullptr);
        LineTo(fast, l.B.X, l.B.Y);
        const POINT pts[2] = {l.A, l.B};
        Polyline(ref, pts, 2);  // always the general stroke
      }
      for (HDC dc : {fast.dc(), ref.dc()}) SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(pen);
      EXPECT_EQ(Differences(fast, ref), 0);
      if (c == 0 && origin == 0) {
        EXPECT_EQ(fast.At(30, 9), kRed);
        EXPECT_EQ(fast.At(4, 9), kWhite);
      }
    }
  }
}

TEST(FastPaths, SolidLinesCarryTheDashPhaseLikeTheGeneralPath) {
  // A clipped solid line followed by a dotted one without a MoveToEx: where
  // the dots fall depends on how far the solid line moved the pattern.
  const RECT clip = {5, 4, 45, 36};
  const POINT hole = {44, 35};  // touched by no line
  ImageDC fast(50, 40), general(50, 40);
  ClipTo(fast, clip);
  ClipTo(general, clip, &hole);
  HPEN solid = CreatePen(PS_SOLID, 1, kBlue);
  HPEN dotted = CreatePen(PS_DOT, 1, kRed);
  for (HDC dc : {fast.dc(), general.dc()}) {
    SelectObject(dc, solid);
    MoveToEx(dc, 0, 10, nullptr);
    LineTo(dc, 41, 10);
    LineTo(dc, 41, 13);
    SelectObject(dc, dotted);
    LineTo(dc, 41, 34);
    LineTo(dc, 8, 34);
    SelectObject(dc, GetStockObject(BLACK_PEN));
  }
  DeleteObject(solid);
  DeleteObject(dotted);
  EXPECT_EQ(Differences(fast, general), 0);
  EXPECT_GT(fast.CountNot(kWhite, {41, 14, 42, 34}), 0);  // some dots,
  EXPECT_GT(fast.CountNot(kRed, {41, 14, 42, 34}), 0);    // some gaps
}

TEST(FastPaths, XorLinesAndOtherModesKeepTheirRasterOperation) {
  ImageDC dc(30, 20, kRed);
  ClipTo(dc, {0, 0, 25, 20});
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HGDIOBJ old = SelectObject(dc, pen);
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 2, 5, nullptr);
  LineTo(dc, 28, 5);
  EXPECT_EQ(dc.At(2, 5), RGB(255, 0, 255));
  EXPECT_EQ(dc.At(24, 5), RGB(255, 0, 255));
  EXPECT_EQ(dc.At(25, 5), kRed);  // clipped
  MoveToEx(dc, 2, 5, nullptr);
  LineTo(dc, 28, 5);
  EXPECT_EQ(dc.CountNot(kRed), 0);  // drawn twice: gone
  SetROP2(dc, R2_NOTCOPYPEN);
  MoveToEx(dc, 3, 0, nullptr);
  LineTo(dc, 3, 10);
  EXPECT_EQ(dc.At(3, 9), RGB(255, 255, 0));
  EXPECT_EQ(dc.At(3, 10), kRed);
  SelectObject(dc, old);
  DeleteObject(pen);
}

TEST(FastPaths, GeometricAxisLinesMatchTheRegionStroke) {
  const Line lines[] = {
      {{4, 6}, {30, 6}},   {{30, 9}, {4, 9}},   {{12, 2}, {12, 38}}, {{20, 38}, {20, 2}},
      {{-50, 12}, {90, 12}}, {{7, -9}, {7, 3}}, {{9, 14}, {9, 14}},  {{0, 39}, {39, 39}},
  };
  const RECT clips[] = {{0, 0, 0, 0}, {5, 4, 27, 33}, {50, 50, 60, 60}};
  const POINT hole{10, 6};
  const DWORD caps[] = {PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
  const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_MASKPEN};
  for (DWORD cap : caps)
    for (int width : {1, 2, 3, 4, 7})
      for (std::size_t c = 0; c < std::size(clips) * 2; ++c)
        for (int rop : rops) {
          const bool complex = c >= std::size(clips);
          const RECT clip = clips[c % std::size(clips)];
          SCOPED_TRACE(testing::Message() << "cap " << cap << " width " << width << " clip " << c << " rop " << rop);
          ImageDC fast(40, 40, kBlue), ref(40, 40, kBlue);
          LOGBRUSH lb{BS_SOLID, kRed, 0};
          HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | cap | PS_JOIN_MITER, DWORD(width), &lb, 0, nullptr);
          ASSERT_NE(pen, nullptr);
          for (HDC dc : {fast.dc(), ref.dc()}) {
            if (c % std::size(clips) > 0 || complex) ClipTo(dc, complex ? RECT{0, 0, 40, 40} : clip, complex ? &hole : nullptr);
            SetViewportOrgEx(dc, width % 2, -(width % 3), nullptr);
            SetROP2(dc, rop);
            SelectObject(dc, pen);
          }
          for (const Line& l : lines) {
            MoveToEx(fast, l.A.X, l.A.Y, nullptr);
            LineTo(fast, l.B.X, l.B.Y);
            const POINT pts[2] = {l.A, l.B};
            Polyline(ref, pts, 2);  // always the general stroke
          }
          for (HDC dc : {fast.dc(), ref.dc()}) SelectObject(dc, GetStockObject(BLACK_PEN));
          DeleteObject(pen);
          EXPECT_EQ(Differences(fast, ref), 0);
        }
  // Square ends reach half the width beyond both end points.
  ImageDC dc(40, 40);
  LOGBRUSH lb{BS_SOLID, kRed, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 20, 10);
  SelectObject(dc, old);
  DeleteObject(pen);
  EXPECT_EQ(dc.InkBox(kWhite), RECT(9, 9, 22, 12));
}

TEST(FastPaths, UnscaledCopiesMatchTheBlitEngine) {
  // The reference copies through the general engine: mirrored on both sides,
  // which maps every pixel where the plain copy does.
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy;
  } cases[] = {
      {"inside", 3, 4, 20, 15, 2, 1},
      {"source partly outside its bitmap", 0, 0, 30, 30, -5, 12},
      {"landing partly outside the destination", 25, -4, 20, 20, 0, 0},
      {"all of it", 0, 0, 40, 40, 0, 0},
      {"nothing of the source", 2, 2, 10, 10, 50, 50},
  };
  const RECT clips[] = {{0, 0, 0, 0}, {5, 6, 30, 28}};
  const POINT hole{10, 10};
  for (const Case& c : cases)
    for (int clip = 0; clip < 3; ++clip)
      for (int origin = 0; origin < 2; ++origin) {
        SCOPED_TRACE(testing::Message() << c.what << " clip " << clip << " origin " << origin);
        ImageDC src(32, 36, kRed);
        for (int i = 0; i < 32; ++i) SetPixelV(src, i, i, RGB(i * 8, 255 - i * 4, i));
        ImageDC fast(40, 40, kBlue), ref(40, 40, kBlue);
        for (HDC dc : {fast.dc(), ref.dc()}) {
          if (clip) ClipTo(dc, clip == 1 ? clips[1] : RECT{0, 0, 40, 40}, clip == 2 ? &hole : nullptr);
          if (origin) SetViewportOrgEx(dc, 2, -3, nullptr);
        }
        if (origin) SetViewportOrgEx(src, -1, 2, nullptr);
        EXPECT_TRUE(BitBlt(fast, c.x, c.y, c.w, c.h, src, c.sx, c.sy, SRCCOPY));
        EXPECT_TRUE(StretchBlt(ref, c.x + c.w, c.y + c.h, -c.w, -c.h, src, c.sx + c.w, c.sy + c.h, -c.w, -c.h, SRCCOPY));
        EXPECT_EQ(Differences(fast, ref), 0);
      }
  // Within one bitmap the copy may overlap itself.
  ImageDC dc(20, 20, kWhite);
  for (int i = 0; i < 20; ++i) SetPixelV(dc, i, 5, RGB(i, 0, 0));
  EXPECT_TRUE(BitBlt(dc, 3, 5, 15, 1, dc, 0, 5, SRCCOPY));
  EXPECT_EQ(dc.At(3, 5), RGB(0, 0, 0));
  EXPECT_EQ(dc.At(17, 5), RGB(14, 0, 0));
}

TEST(FastPaths, FillRectMatchesTheRegionPath) {
  const RECT rects[] = {{2, 3, 20, 15}, {-5, -5, 8, 40}, {30, 25, 60, 60}, {15, 15, 10, 10}, {0, 0, 40, 1}};
  const RECT clip = {4, 2, 35, 30};
  const POINT hole = {34, 29};
  for (int origin = 0; origin < 2; ++origin) {
    SCOPED_TRACE(origin);
    ImageDC fast(40, 32), general(40, 32), unclipped(40, 32), generalUnclipped(40, 32);
    ClipTo(fast, clip);
    ClipTo(general, clip, &hole);
    // The whole surface less the same pixel.
    ClipTo(generalUnclipped, {0, 0, 40, 32}, &hole);
    HBRUSH solid = CreateSolidBrush(kBlue);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kRed);
    for (HDC dc : {fast.dc(), general.dc(), unclipped.dc(), generalUnclipped.dc()}) {
      if (origin) SetViewportOrgEx(dc, -3, 4, nullptr);
      for (std::size_t i = 0; i < std::size(rects); ++i) FillRect(dc, &rects[i], i % 2 ? hatch : solid);
    }
    DeleteObject(solid);
    DeleteObject(hatch);
    // They differ only in the hole, which a rectangle covers.
    EXPECT_EQ(Differences(fast, general), 1);
    EXPECT_EQ(fast.At(hole.X, hole.Y), kBlue);
    EXPECT_EQ(general.At(hole.X, hole.Y), kWhite);
    EXPECT_EQ(Differences(unclipped, generalUnclipped), 1);  // the hole only
    EXPECT_GT(fast.CountNot(kWhite), 0);
  }
}

TEST(FastPaths, TextLayoutsFollowTheirFont) {
  // Layouts are reused between calls; a font made anew after another was
  // deleted (perhaps at the same address) must still get its own size and style.
  auto ink = [](int height, bool underline) {
    ImageDC dc(120, 60);
    HFONT f = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, 2, 2, 0, nullptr, u"Hello", 5, nullptr);
    SelectObject(dc, old);
    DeleteObject(f);
    return dc.InkBox(kWhite);
  };
  RECT small1 = ink(-10, false), big = ink(-30, false), small2 = ink(-10, false), under = ink(-10, true);
  EXPECT_EQ(small1, small2);
  EXPECT_GT(big.Bottom - big.Top, 2 * (small1.Bottom - small1.Top));
  EXPECT_GT(big.Right - big.Left, 2 * (small1.Right - small1.Left));
  EXPECT_GT(under.Bottom, small1.Bottom);  // the underline lies below the glyphs
}

namespace plat::gdi {
void SetGlyphRuns(bool On);
}

// Plain text is drawn by compositing cached glyph masks; Cairo's own glyph
// drawing must give the same pixels, for any font, colour, background and
// clip, overlapping glyphs and cut glyphs included.
TEST(FastPaths, GlyphRunsMatchCairosTextDrawing) {
  struct Font {
    const char16_t* Face;
    int Height, Weight;
    bool Italic;
  };
  const Font fonts[] = {{u"Tahoma", -12, FW_NORMAL, false}, {u"Arial", -17, FW_BOLD, false},
                        {u"Times New Roman", -15, FW_NORMAL, true}, {u"SimSun", -13, FW_NORMAL, false},
                        {u"Courier New", 20, FW_NORMAL, false}};
  const char16_t* texts[] = {u"R12345C50", u"Wavy AVAToy fij", u"中文 汉字，测试", u"¥1,234.56 ÀÉÎõü", u"x"};
  const COLORREF inks[] = {kBlack, RGB(200, 30, 90), RGB(250, 250, 240)};
  const COLORREF backs[] = {kWhite, RGB(40, 60, 200)};
  int cases = 0;
  for (const Font& f : fonts)
    for (const char16_t* text : texts)
      for (int k = 0; k < 3; ++k) {
        RECT clip = k == 0 ? RECT(0, 0, 240, 60) : RECT(7, 9, 61, 19);  // the small one cuts glyphs
        POINT hole{20, 12};
        ImageDC a(240, 60, backs[k % 2]), b(240, 60, backs[k % 2]);
        for (ImageDC* dc : {&a, &b}) {
          plat::gdi::SetGlyphRuns(dc == &a);
          LOGFONTW lf{};
          lf.lfHeight = f.Height;
          lf.lfWeight = f.Weight;
          lf.lfItalic = f.Italic;
          std::u16string face(f.Face);
          std::copy(face.begin(), face.end(), lf.lfFaceName);
          HFONT font = CreateFontIndirectW(&lf);
          HGDIOBJ old = SelectObject(*dc, font);
          SetBkMode(*dc, TRANSPARENT);
          SetTextColor(*dc, inks[k]);
          ClipTo(*dc, clip, k == 2 ? &hole : nullptr);
          std::u16string t(text);
          ExtTextOutW(*dc, 5, 8, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
          RECT r(3, 30, 200, 58);
          DrawTextW(*dc, t.c_str(), int(t.size()), &r, DT_CENTER | DT_SINGLELINE);
          SelectClipRgn(*dc, nullptr);
          SelectObject(*dc, old);
          DeleteObject(font);
        }
        plat::gdi::SetGlyphRuns(true);
        EXPECT_EQ(Differences(a, b), 0) << "font " << (&f - fonts) << ", text " << (&text - texts) << ", case " << k;
        EXPECT_GT(a.CountNot(a.At(0, 59)), 0) << "something was drawn";
        ++cases;
      }
  EXPECT_EQ(cases, 75);
}

// Rectangles with a solid pen or none are painted as rectangles of pixels;
// the round rectangle without corners still takes the raster, and both give
// the same pixels: pens of every width (inside the frame or centred on it),
// solid, hatched and hollow brushes, raster operations, rectangles too small
// for an inside, beyond the surface and under clips simple and complex.
TEST(FastPaths, RectanglesMatchTheRoundRectWithoutCorners) {
  const RECT rects[] = {{4, 5, 30, 19}, {10, 10, 11, 11}, {6, 20, 8, 22}, {12, 3, 15, 34},
                        {-20, -6, 9, 8}, {25, 30, 70, 55}, {33, 2, 31, 12}, {3, 25, 38, 26}};
  const RECT clips[] = {{0, 0, 0, 0}, {5, 4, 27, 33}, {50, 50, 60, 60}};
  const POINT hole{6, 6};
  struct PenCase {
    int Style, Width;
  } const pens[] = {{PS_SOLID, 1}, {PS_SOLID, 0}, {PS_SOLID, 2}, {PS_SOLID, 3}, {PS_SOLID, 6},
                    {PS_INSIDEFRAME, 3}, {PS_NULL, 1}, {PS_DOT, 1}};
  const int rops[] = {R2_COPYPEN, R2_XORPEN};
  for (const PenCase& p : pens)
    for (int brushKind = 0; brushKind < 3; ++brushKind)
      for (std::size_t c = 0; c < std::size(clips) * 2; ++c)
        for (int rop : rops) {
          const bool complex = c >= std::size(clips);
          SCOPED_TRACE(testing::Message() << "pen " << p.Style << "/" << p.Width << " brush " << brushKind << " clip " << c
                                          << " rop " << rop);
          ImageDC fast(40, 40, kBlue), ref(40, 40, kBlue);
          HPEN pen = CreatePen(p.Style, p.Width, kRed);
          HBRUSH brush = brushKind == 0   ? CreateSolidBrush(RGB(0, 200, 0))
                         : brushKind == 1 ? CreateHatchBrush(HS_DIAGCROSS, RGB(0, 200, 0))
                                          : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
          for (HDC dc : {fast.dc(), ref.dc()}) {
            if (c % std::size(clips) > 0 || complex) ClipTo(dc, clips[c % std::size(clips)], complex ? &hole : nullptr);
            SelectObject(dc, pen);
            SelectObject(dc, brush);
            SetROP2(dc, rop);
          }
          for (const RECT& r : rects) {
            Rectangle(fast, r.Left, r.Top, r.Right, r.Bottom);
            RoundRect(ref, r.Left, r.Top, r.Right, r.Bottom, 0, 0);
          }
          for (HDC dc : {fast.dc(), ref.dc()}) {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
          }
          DeleteObject(pen);
          if (brushKind < 2) DeleteObject(brush);
          EXPECT_EQ(Differences(fast, ref), 0);
          if (c == 0 && rop == R2_COPYPEN && p.Style == PS_SOLID && p.Width <= 1) {
            EXPECT_EQ(fast.At(20, 5), kRed);
            EXPECT_EQ(fast.At(29, 18), kRed);
            EXPECT_EQ(fast.At(30, 18), kBlue);
          }
        }
}

// Many rectangles drawn by one call paint what drawing each in its turn
// paints, on a raster and played back from a recording, whatever the tools:
// boxes overlapping, fills between them, some beyond the surface or empty.
TEST(FastPaths, PolyRectangleMatchesEachRectangleInTurn) {
  const RECT rects[] = {{4, 5, 30, 19}, {10, 10, 11, 11}, {6, 20, 8, 22}, {12, 3, 15, 34}, {-20, -6, 9, 8},
                        {25, 30, 70, 55}, {33, 2, 31, 12}, {3, 25, 38, 26}, {8, 8, 24, 16}, {9, 9, 9, 30}};
  const RECT clips[] = {{0, 0, 0, 0}, {5, 4, 27, 33}, {50, 50, 60, 60}};
  const POINT hole{6, 6};
  struct PenCase {
    int Style, Width;
  } const pens[] = {{PS_SOLID, 1}, {PS_SOLID, 0}, {PS_SOLID, 3}, {PS_INSIDEFRAME, 1}, {PS_NULL, 1}, {PS_DOT, 1}};
  HBRUSH solidFill = CreateSolidBrush(RGB(200, 0, 200)), hatchFill = CreateHatchBrush(HS_CROSS, RGB(9, 9, 9));
  for (const PenCase& p : pens)
    for (int brushKind = 0; brushKind < 3; ++brushKind)
      for (std::size_t c = 0; c < std::size(clips) * 2; ++c)
        for (int rop : {R2_COPYPEN, R2_XORPEN})
          for (int fillKind = 0; fillKind < 3; ++fillKind) {
            const bool complex = c >= std::size(clips);
            SCOPED_TRACE(testing::Message() << "pen " << p.Style << "/" << p.Width << " brush " << brushKind << " clip " << c
                                            << " rop " << rop << " fills " << fillKind);
            // Fills: none, solid ones between the boxes, or hatched and solid.
            std::vector<HBRUSH> fills(std::size(rects), nullptr);
            for (std::size_t i = 1; fillKind > 0 && i < fills.size(); i += 3)
              fills[i] = fillKind == 2 && i % 2 ? hatchFill : solidFill;
            ImageDC batch(40, 40, kBlue), ref(40, 40, kBlue);
            HPEN pen = CreatePen(p.Style, p.Width, kRed);
            HBRUSH brush = brushKind == 0   ? CreateSolidBrush(RGB(0, 200, 0))
                           : brushKind == 1 ? CreateHatchBrush(HS_DIAGCROSS, RGB(0, 200, 0))
                                            : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
            for (HDC dc : {batch.dc(), ref.dc()}) {
              if (c % std::size(clips) > 0 || complex) ClipTo(dc, clips[c % std::size(clips)], complex ? &hole : nullptr);
              if (c == 1) SetViewportOrgEx(dc, 2, -3, nullptr);
              SelectObject(dc, pen);
              SelectObject(dc, brush);
              SetROP2(dc, rop);
            }
            EXPECT_TRUE(PolyRectangle(batch, rects, fillKind ? fills.data() : nullptr, static_cast<int>(std::size(rects))));
            for (std::size_t i = 0; i < std::size(rects); ++i) {
              const RECT& r = rects[i];
              if (fills[i]) FillRect(ref, &r, fills[i]);
              else Rectangle(ref, r.Left, r.Top, r.Right, r.Bottom);
            }
            for (HDC dc : {batch.dc(), ref.dc()}) {
              SelectObject(dc, GetStockObject(BLACK_PEN));
              SelectObject(dc, GetStockObject(WHITE_BRUSH));
            }
            DeleteObject(pen);
            if (brushKind < 2) DeleteObject(brush);
            EXPECT_EQ(Differences(batch, ref), 0);
            if (c == 0 && rop == R2_COPYPEN && p.Style == PS_SOLID && p.Width <= 1) {
              EXPECT_EQ(batch.At(4, 12), kRed);
            }
          }

  // Recorded, the call plays back as the rectangles drawn one by one.
  const auto record = [&](bool batched) {
    HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    SelectObject(rec, pen);
    SelectObject(rec, brush);
    std::vector<HBRUSH> fills(std::size(rects), nullptr);
    fills[2] = solidFill;
    fills[5] = hatchFill;
    if (batched) PolyRectangle(rec, rects, fills.data(), static_cast<int>(std::size(rects)));
    else
      for (std::size_t i = 0; i < std::size(rects); ++i)
        fills[i] ? FillRect(rec, &rects[i], fills[i]) : Rectangle(rec, rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom);
    SelectObject(rec, GetStockObject(BLACK_PEN));
    SelectObject(rec, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    return CloseEnhMetaFile(rec);
  };
  HENHMETAFILE batched = record(true), each = record(false);
  ASSERT_NE(batched, nullptr);
  ASSERT_NE(each, nullptr);
  ENHMETAHEADER hb, he;
  ASSERT_EQ(GetEnhMetaFileHeader(batched, sizeof hb, &hb), sizeof hb);
  ASSERT_EQ(GetEnhMetaFileHeader(each, sizeof he, &he), sizeof he);
  EXPECT_EQ(hb.nRecords, he.nRecords);
  EXPECT_EQ(hb.rclBounds, he.rclBounds);
  ImageDC playedBatch(40, 40, kBlue), playedEach(40, 40, kBlue);
  const RECT whole{0, 0, 40, 40};
  ASSERT_TRUE(PlayEnhMetaFile(playedBatch, batched, &whole));
  ASSERT_TRUE(PlayEnhMetaFile(playedEach, each, &whole));
  EXPECT_EQ(Differences(playedBatch, playedEach), 0);
  EXPECT_GT(playedBatch.CountNot(kBlue), 100);
  DeleteEnhMetaFile(batched);
  DeleteEnhMetaFile(each);
  DeleteObject(solidFill);
  DeleteObject(hatchFill);
}
