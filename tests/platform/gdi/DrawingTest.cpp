/*
 * Exercises GDI line, shape, raster-operation and edge drawing on small in-memory canvases and
 * checks the result pixel by pixel. The tests share one pattern: create an ImageDC, select pens or
 * brushes into it, draw, then read the pixels back with At, CountNot and InkBox. Where a test
 * selects its own pen or brush, it puts the previous object back before deleting its own, because
 * GDI objects must not be deleted while a DC still holds them. Rectangles are half-open
 * throughout: right and bottom name the first column and row outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

TEST(Lines, LineToLeavesOutItsLastPixel) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 2, 5, nullptr);
  LineTo(dc, 12, 5);  // horizontal
  MoveToEx(dc, 15, 2, nullptr);
  LineTo(dc, 15, 10);  // vertical
  MoveToEx(dc, 2, 10, nullptr);
  LineTo(dc, 8, 16);  // diagonal
  SelectObject(dc, old);
  DeleteObject(pen);
  EXPECT_EQ(dc.At(2, 5), kRed);
  EXPECT_EQ(dc.At(11, 5), kRed);
  EXPECT_EQ(dc.At(12, 5), kWhite);
  EXPECT_EQ(dc.At(1, 5), kWhite);
  EXPECT_EQ(dc.At(15, 9), kRed);
  EXPECT_EQ(dc.At(15, 10), kWhite);
  EXPECT_EQ(dc.At(7, 15), kRed);
  EXPECT_EQ(dc.At(8, 16), kWhite);
  // Width-1 lines are exact: one pixel thick, no anti-aliased neighbours.
  EXPECT_EQ(dc.CountNot(kWhite, {0, 4, 20, 5}), 1);  // only the vertical line crosses row 4
  // The rectangle {0, 6, 20, 7} is row 6 alone. It lies just below the horizontal line, so a line
  // that was too thick would raise the count above the vertical line's single pixel.
  EXPECT_EQ(dc.CountNot(kWhite, {0, 6, 20, 7}), 1);
  // The lines share no pixel, so their lengths add up: x 2..11 gives 10, y 2..9 gives 8, and the
  // diagonal from (2, 10) to (7, 15) gives 6.
  EXPECT_EQ(dc.CountNot(kWhite), 10 + 8 + 6);
}

TEST(Shapes, RectangleCoversRightAndBottomExclusive) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
  HBRUSH br = CreateSolidBrush(kRed);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, br);
  Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(dc.At(0, 0), kBlack);
  EXPECT_EQ(dc.At(9, 9), kBlack);
  EXPECT_EQ(dc.At(9, 0), kBlack);
  EXPECT_EQ(dc.At(10, 5), kWhite);
  EXPECT_EQ(dc.At(5, 10), kWhite);
  EXPECT_EQ(dc.At(1, 1), kRed);
  EXPECT_EQ(dc.At(8, 8), kRed);
  // Without a pen the fill stops one pixel short on the right and bottom.
  SelectObject(dc, GetStockObject(NULL_PEN));
  // The red brush is still selected, so this fills 10..18 on both axes and leaves column 19 and
  // row 19 white.
  Rectangle(dc, 10, 10, 20, 20);
  EXPECT_EQ(dc.At(10, 10), kRed);
  EXPECT_EQ(dc.At(18, 18), kRed);
  EXPECT_EQ(dc.At(19, 18), kWhite);
  EXPECT_EQ(dc.At(18, 19), kWhite);
  // op holds the pen the DC started with, not the null pen, so this also releases `pen` for
  // deletion.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(br);
}

TEST(Shapes, FillRectHonoursOriginsAndSystemColourBrushes) {
  ImageDC dc(20, 20);
  // Logical (5, 5) now maps to device (0, 0), so the 3 x 3 rectangle below lands on pixels 0..2.
  SetWindowOrgEx(dc, 5, 5, nullptr);
  RECT r(5, 5, 8, 8);
  // FillRect accepts a system colour index plus one in place of a brush handle; the added one
  // keeps index 0 from looking like a null handle.
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1)));
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_BTNFACE));  // logical coordinates
  POINT org;
  // Resetting the origin returns the old one through org and makes logical and device coordinates
  // coincide for the At checks that follow.
  SetWindowOrgEx(dc, 0, 0, &org);
  EXPECT_EQ(org, POINT(5, 5));
  EXPECT_EQ(dc.At(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc.At(2, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc.At(3, 3), kWhite);
}

TEST(Lines, GeometricPenWithSquareEndsCoversItsEnds) {
  // A frame line as cells draw it: width 3, square ends, from x = 11 to 19 at y = 10:
  // it covers x 10..20 and y 9..11.
  ImageDC dc(40, 30);
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, 3, &lb, 0, nullptr);
  ASSERT_NE(pen, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 11, 10, nullptr);
  LineTo(dc, 19, 10);
  EXPECT_EQ(dc.InkBox(kWhite), RECT(10, 9, 21, 12));
  EXPECT_EQ(dc.CountNot(kWhite), 11 * 3);
  // Even widths put the extra row above: width 4 at y = 20 covers rows 18..21.
  HPEN pen4 = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 4, &lb, 0, nullptr);
  // The return value can be dropped: it is `pen`, and the DC's original object is already kept in
  // old.
  SelectObject(dc, pen4);
  MoveToEx(dc, 5, 20, nullptr);
  LineTo(dc, 15, 20);
  // Only Bottom is compared, because the first line's ink is still on the canvas and sets the top
  // of the box.
  EXPECT_EQ(dc.InkBox(kWhite).Bottom, 22);
  EXPECT_EQ(dc.CountNot(kWhite, {0, 18, 40, 22}), 10 * 4);  // flat ends: x 5..14
  EXPECT_EQ(dc.At(15, 20), kWhite);
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteObject(pen4);
}

TEST(Lines, DashedGeometricPenWithSquareEnds) {
  ImageDC dc(60, 10);
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE, 2, &lb, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 1, 5, nullptr);
  LineTo(dc, 49, 5);
  SelectObject(dc, old);
  DeleteObject(pen);
  // Dashes of 3 widths and gaps of 1 width, laid from the square end at x = 0.
  std::string row;
  for (int x = 0; x < 52; ++x) row += dc.At(x, 5) == kBlack ? '#' : '.';
  EXPECT_EQ(row.substr(0, 24), "######..######..######..");
  // The pattern repeats every 8 pixels, and 50 % 8 = 2 would fall inside a dash, so white here
  // shows that the line itself ends after x = 49.
  EXPECT_EQ(dc.At(50, 5), kWhite);
  EXPECT_EQ(dc.At(2, 4), kBlack);  // two rows thick: 4 and 5
  EXPECT_EQ(dc.At(2, 6), kWhite);
}

TEST(Lines, CosmeticDotsAndOpaqueGaps) {
  ImageDC dc(30, 5);
  HPEN pen = CreatePen(PS_DOT, 1, kBlack);
  HGDIOBJ old = SelectObject(dc, pen);
  SetBkColor(dc, kRed);
  SetBkMode(dc, OPAQUE);
  MoveToEx(dc, 0, 2, nullptr);
  LineTo(dc, 12, 2);
  // Row 2 had its gaps painted in the background colour; from here gaps leave the canvas alone, so
  // row 3 shows white where row 2 shows red.
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 12, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
  for (int x = 0; x < 12; ++x) {
    // Dots and gaps are 3 pixels each: x 0..2 is on, 3..5 off, 6..8 on, 9..11 off.
    bool on = (x / 3) % 2 == 0;
    EXPECT_EQ(dc.At(x, 2), on ? kBlack : kRed) << x;
    EXPECT_EQ(dc.At(x, 3), on ? kBlack : kWhite) << x;
  }
}

TEST(RasterOps, XorDrawnTwiceRestoresTheCanvas) {
  ImageDC dc(40, 40);
  HBRUSH br = CreateSolidBrush(RGB(10, 200, 30));
  RECT r(5, 5, 30, 30);
  FillRect(dc, &r, br);
  DeleteObject(br);
  std::vector<COLORREF> before;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) before.push_back(dc.At(x, y));
  HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 128, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  // With a hollow brush, Rectangle and Ellipse draw just their outlines.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // XOR with the same colour twice cancels out: a white channel of 255 becomes 127 with pen value
  // 128, and 255 again on the second pass. Pixels where shapes cross also come back, since both
  // passes touch them equally often.
  SetROP2(dc, R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 39, 25);
    LineTo(dc, 2, 38);
    Rectangle(dc, 3, 3, 33, 20);
    Ellipse(dc, 10, 10, 35, 35);
    if (pass == 0) {
      // Proves that the first pass really drew something; otherwise the final comparison would
      // pass on an untouched canvas.
      EXPECT_NE(dc.At(0, 0), before[0]);
    }
  }
  SetROP2(dc, R2_COPYPEN);
  SelectObject(dc, old);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  // Walks the snapshot in the same row-by-row order in which it was filled.
  std::size_t i = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(dc.At(x, y), before[i++]) << x << "," << y;
}

TEST(RasterOps, DrawFocusRectTwiceRestores) {
  ImageDC dc(20, 20, RGB(30, 60, 90));
  RECT r(2, 3, 15, 12);
  DrawFocusRect(dc, &r);
  EXPECT_EQ(dc.At(2, 4), RGB(255 - 30, 255 - 60, 255 - 90));  // every other border pixel inverted
  EXPECT_EQ(dc.At(3, 4), RGB(30, 60, 90));
  // This is r shrunk by one pixel on each side, which leaves out the border.
  EXPECT_EQ(dc.CountNot(RGB(30, 60, 90), {3, 4, 14, 11}), 0);  // inside untouched
  DrawFocusRect(dc, &r);
  EXPECT_EQ(dc.CountNot(RGB(30, 60, 90)), 0);
}

TEST(Shapes, HatchBrushUsesBackgroundByMode) {
  ImageDC dc(16, 16);
  HBRUSH hb = CreateHatchBrush(HS_CROSS, kBlue);
  SetBkColor(dc, kRed);
  SetBkMode(dc, OPAQUE);
  RECT r(0, 0, 8, 8);
  FillRect(dc, &r, hb);
  EXPECT_EQ(dc.At(4, 0), kBlue);  // vertical line at x = 4 (pattern 0x08)
  EXPECT_EQ(dc.At(0, 3), kBlue);  // horizontal line at y = 3
  EXPECT_EQ(dc.At(0, 0), kRed);
  SetBkMode(dc, TRANSPARENT);
  RECT r2(8, 8, 16, 16);
  // The hatch repeats every 8 pixels, so the line at x = 4 shows up again at x = 12; in
  // transparent mode the gaps keep the canvas white.
  FillRect(dc, &r2, hb);
  EXPECT_EQ(dc.At(12, 8), kBlue);
  EXPECT_EQ(dc.At(8, 8), kWhite);
  DeleteObject(hb);
}

TEST(Shapes, PolygonFillsCentresAndOutlinesVertices) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH br = CreateSolidBrush(kRed);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, br);
  // The cell hint marker: a small right triangle in the top-right corner.
  POINT pts[] = {{15, 1}, {19, 1}, {19, 5}};
  Polygon(dc, pts, 3);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(br);
  // Vertices are part of the outline, so the ink reaches column 19 and row 5, and the exclusive
  // box ends at 20 and 6.
  EXPECT_EQ(dc.InkBox(kWhite), RECT(15, 1, 20, 6));
  EXPECT_EQ(dc.At(19, 5), kRed);
  EXPECT_EQ(dc.At(15, 1), kRed);
  EXPECT_EQ(dc.At(15, 5), kWhite);
  EXPECT_EQ(dc.At(18, 2), kRed);
}

TEST(Edges, RaisedAndSunkenEdgesUseTheClassicColours) {
  ImageDC dc(20, 20);
  RECT r(0, 0, 10, 10);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
  // BF_ADJUST moves r in past the two one-pixel edge lines on every side, leaving the area that
  // BF_MIDDLE filled.
  EXPECT_EQ(r, RECT(2, 2, 8, 8));
  EXPECT_EQ(dc.At(0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(dc.At(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(dc.At(9, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(dc.At(9, 0), GetSysColor(COLOR_3DDKSHADOW));  // right side owns the corner
  EXPECT_EQ(dc.At(0, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(dc.At(8, 8), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(dc.At(5, 5), GetSysColor(COLOR_BTNFACE));
  RECT s(10, 10, 20, 20);
  DrawEdge(dc, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(dc.At(10, 10), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(dc.At(11, 11), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(dc.At(19, 19), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(dc.At(18, 18), GetSysColor(COLOR_3DLIGHT));
}

TEST(Edges, CheckBoxFrameControlShowsItsState) {
  // As cells draw a flat check box: clip to the box shrunk by 1 and draw the control
  // grown by 1, so only the inside shows.
  ImageDC dc(30, 30);
  RECT box(5, 5, 16, 16);
  HRGN clip = CreateRectRgn(6, 6, 15, 15);
  SelectClipRgn(dc, clip);
  // Selecting a clip region copies it, so the handle can go at once.
  DeleteObject(clip);
  RECT grown(4, 4, 17, 17);
  DrawFrameControl(dc, &grown, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(dc.At(5, 5), kWhite);  // outside the clip nothing changed
  EXPECT_EQ(dc.At(6, 6), GetSysColor(COLOR_WINDOW));
  int mark = dc.CountNot(GetSysColor(COLOR_WINDOW), {6, 6, 15, 15});
  EXPECT_GT(mark, 10);  // the check mark
  ImageDC un(30, 30);
  DrawFrameControl(un, &grown, DFC_BUTTON, DFCS_BUTTONCHECK);
  // Without the check mark the inside is entirely window colour, so the pixels counted in `mark`
  // come from the mark and not from the frame.
  EXPECT_EQ(un.CountNot(GetSysColor(COLOR_WINDOW), {6, 6, 15, 15}), 0);
  (void)box;
}

TEST(Shapes, OutlinesStayWithinTheirBoxes) {
  struct Case {
    const char* name;
    int penStyle, penWidth;
    RECT expect;  // ink of a shape drawn in (10, 10, 30, 24)
  } cases[] = {
      {"thin", PS_SOLID, 1, {10, 10, 30, 24}},
      {"wide pen straddles the edge", PS_SOLID, 3, {9, 9, 31, 25}},
      {"inside frame", PS_INSIDEFRAME, 3, {10, 10, 30, 24}},
  };
  for (auto& c : cases) {
    for (int shape = 0; shape < 3; ++shape) {
      // Each shape gets a fresh canvas, as InkBox would otherwise include the ink of the previous
      // one.
      ImageDC dc(40, 40);
      HPEN pen = CreatePen(c.penStyle, c.penWidth, kBlack);
      HBRUSH br = CreateSolidBrush(kRed);
      HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, br);
      if (shape == 0) Rectangle(dc, 10, 10, 30, 24);
      if (shape == 1) Ellipse(dc, 10, 10, 30, 24);
      if (shape == 2) RoundRect(dc, 10, 10, 30, 24, 6, 6);
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(pen);
      DeleteObject(br);
      EXPECT_EQ(dc.InkBox(kWhite), c.expect) << c.name << " shape " << shape;
      // (20, 17) is the centre of the box, so it must show the brush whatever the pen width.
      EXPECT_EQ(dc.At(20, 17), kRed) << c.name << " shape " << shape;
      if (shape == 1) {
        EXPECT_EQ(dc.At(10, 10), kWhite);  // corners of an ellipse stay empty
      }
    }
  }
}

TEST(Shapes, MonochromePatternBrushTakesTextAndBackgroundColours) {
  // 2 x 2 checker: 1 bits (white) at (0,0) and (1,1).
  const BYTE bits[] = {0x80, 0, 0x40, 0};
  HBITMAP bm = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH br = CreatePatternBrush(bm);
  DeleteObject(bm);  // the brush keeps its own copy
  ImageDC dc(4, 4);
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  RECT r(0, 0, 4, 4);
  // The monochrome bits are coloured by the DC: 1 bits take the background colour and 0 bits the
  // text colour. The 2 x 2 pattern repeats, so (3, 3) matches (1, 1).
  FillRect(dc, &r, br);
  DeleteObject(br);
  EXPECT_EQ(dc.At(0, 0), kBlue);
  EXPECT_EQ(dc.At(1, 0), kRed);
  EXPECT_EQ(dc.At(3, 3), kBlue);
  EXPECT_EQ(dc.At(2, 3), kRed);
}

TEST(Shapes, AbsurdCoordinatesAreSafe) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_DASH, 1, kBlack);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, -1000000, 5, nullptr);
  LineTo(dc, 1000000, 5);
  EXPECT_EQ(dc.CountNot(kWhite, {0, 5, 20, 6}) > 10, true);
  // All ink must lie in row 5, however far outside the canvas the end points are.
  EXPECT_EQ(dc.CountNot(kWhite), dc.CountNot(kWhite, {0, 5, 20, 6}));
  // The pixels left by this line, the ellipse and the polygon are not checked; the calls only have
  // to return. The black fill afterwards gives the canvas a known state again.
  MoveToEx(dc, INT32_MIN, INT32_MIN, nullptr);
  LineTo(dc, INT32_MAX, INT32_MAX);
  Ellipse(dc, -100000000, -100000000, 100000000, 100000000);
  POINT pts[] = {{INT32_MIN, 0}, {INT32_MAX, 3}, {0, INT32_MAX}};
  Polygon(dc, pts, 3);
  // The width of this rectangle is 4294967295, which does not fit in 32 signed bits, yet the fill
  // must still cover the whole canvas.
  RECT r(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(dc.CountNot(kBlack), 0);
  // Translating x = 0 by this origin gives 2147483648, one more than INT32_MAX.
  SetWindowOrgEx(dc, INT32_MIN, INT32_MAX, nullptr);
  Rectangle(dc, 0, 0, 10, 10);
  // Each corner fits in an int, but the diameter of 4000000000 does not.
  HRGN e = CreateEllipticRgn(-2000000000, -2000000000, 2000000000, 2000000000);
  EXPECT_NE(e, nullptr);
  DeleteObject(e);
  SelectObject(dc, old);
  DeleteObject(pen);
}
