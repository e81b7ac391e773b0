/*
 * Checks the GDI calls by drawing on small in-memory images and reading single pixels back: raster
 * operations, monochrome conversion, stretching, DIB sections, device capabilities and a PDF
 * surface. Most tests select an object into a DC, draw, select the former object again and only
 * then delete, an order that matters because a selected object outlives its deletion. The lifetime
 * tests probe that rule directly and compare global counts of live objects and DCs.
 */
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

TEST(Blit, RasterOperationsOnChosenPixels) {
  const COLORREF src = RGB(0xF0, 0x0F, 0x55), dst = RGB(0x3C, 0xAA, 0x0F), pat = RGB(0x81, 0x18, 0xFF);
  // Inverting a COLORREF also sets its unused top byte, so results are cut back to 24 bits before
  // they are compared with pixels.
  auto r = [](COLORREF c) { return c & 0xFFFFFF; };
  // Each row pairs an operation with the result worked out by hand. For SRCAND the channels are
  // 0xF0 & 0x3C = 0x30, 0x0F & 0xAA = 0x0A and 0x55 & 0x0F = 0x05. The pattern comes from the
  // brush selected in the destination, and the operations without a source ignore the one passed
  // in.
  struct Case {
    DWORD rop;
    COLORREF expect;
  } cases[] = {
      {SRCCOPY, src},
      {SRCAND, r(src & dst)},
      {SRCPAINT, r(src | dst)},
      {SRCINVERT, r(src ^ dst)},
      {NOTSRCCOPY, r(~src)},
      {DSTINVERT, r(~dst)},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
      {MERGECOPY, r(src & pat)},
      {PATCOPY, pat},
      {PATINVERT, r(pat ^ dst)},
      {SRCERASE, r(src & ~dst)},
  };
  ImageDC s(8, 8, src);
  for (auto& c : cases) {
    ImageDC d(8, 8, dst);
    HBRUSH b = CreateSolidBrush(pat);
    HGDIOBJ old = SelectObject(d, b);
    // The target covers 2 to 4 in both directions, so (3, 3) lies inside and (5, 5) is the first
    // pixel past its corner.
    EXPECT_TRUE(BitBlt(d, 2, 2, 3, 3, s, 0, 0, c.rop));
    SelectObject(d, old);
    DeleteObject(b);
    EXPECT_EQ(d.At(3, 3), c.expect) << std::hex << c.rop;
    EXPECT_EQ(d.At(5, 5), dst) << std::hex << c.rop;  // outside the target
  }
}

TEST(Blit, MonochromeAndColourConversion) {
  // Colour -> mono: pixels of the source background colour become white (1).
  ImageDC colour(4, 1, kBlue);
  SetPixel(colour, 1, 0, kRed);
  SetPixel(colour, 2, 0, RGB(200, 200, 200));
  // The background colour of the source DC decides which pixels turn white, so it has to be set
  // before the copy.
  SetBkColor(colour, kRed);
  HDC monoDC = CreateCompatibleDC(colour);
  HBITMAP mono = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ oldBm = SelectObject(monoDC, mono);
  // The depth is reported for the selected bitmap, hence 1 bit although the DC was made from a
  // colour one.
  EXPECT_EQ(GetDeviceCaps(monoDC, BITSPIXEL), 1);
  BitBlt(monoDC, 0, 0, 4, 1, colour, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(monoDC, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(monoDC, 1, 0), kWhite);
  EXPECT_EQ(GetPixel(monoDC, 2, 0), kBlack);  // light grey is not the background colour
  // Mono -> colour: 0 bits take the destination's text colour, 1 bits its background.
  ImageDC out(4, 1);
  SetTextColor(out, RGB(1, 2, 3));
  SetBkColor(out, RGB(9, 8, 7));
  BitBlt(out, 0, 0, 4, 1, monoDC, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(out.At(1, 0), RGB(9, 8, 7));
  // Colours drawn on a monochrome bitmap become black or white.
  HBITMAP compat = CreateCompatibleBitmap(monoDC, 2, 2);  // a mono DC makes mono bitmaps
  BITMAP bm;
  GetObjectW(compat, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(compat);
  // SetPixel returns the colour that was really stored, not the one asked for.
  EXPECT_EQ(SetPixel(monoDC, 3, 0, RGB(250, 240, 230)), kWhite);
  SelectObject(monoDC, oldBm);
  DeleteObject(mono);
  DeleteDC(monoDC);
}

TEST(Blit, TransparentCopyWithMasks) {
  // The classic mask sequence: mask <- image (bk = transparent colour), then
  // result <- dest AND mask, image AND NOT mask, result OR image.
  const COLORREF magenta = RGB(255, 0, 255);
  ImageDC image(3, 1, kRed);
  SetPixel(image, 1, 0, magenta);
  ImageDC dest(3, 1, kBlue);
  HDC maskDC = CreateCompatibleDC(dest);
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ om = SelectObject(maskDC, mask);
  SetBkColor(image, magenta);
  BitBlt(maskDC, 0, 0, 3, 1, image, 0, 0, SRCCOPY);
  HDC invDC = CreateCompatibleDC(dest);
  HBITMAP inv = CreateBitmap(3, 1, 1, 1, nullptr);
  HGDIOBJ oi = SelectObject(invDC, inv);
  // The mask has 1 where the image is transparent; this inverse has 1 where it is opaque.
  BitBlt(invDC, 0, 0, 3, 1, maskDC, 0, 0, NOTSRCCOPY);
  // Black for 0 and white for 1 turn the mask into all-clear and all-set pixels. The AND then
  // blackens the destination where the image will go and keeps it elsewhere.
  SetTextColor(dest, kBlack);
  SetBkColor(dest, kWhite);
  BitBlt(dest, 0, 0, 3, 1, maskDC, 0, 0, SRCAND);
  SetTextColor(image, kBlack);
  SetBkColor(image, kWhite);
  // The other half: the image keeps its opaque pixels and turns black where it was magenta, so
  // those add nothing to the OR.
  BitBlt(image, 0, 0, 3, 1, invDC, 0, 0, SRCAND);
  // Pixel 0 is black | red = red; pixel 1 is blue | black = blue.
  BitBlt(dest, 0, 0, 3, 1, image, 0, 0, SRCPAINT);
  EXPECT_EQ(dest.At(0, 0), kRed);
  EXPECT_EQ(dest.At(1, 0), kBlue);  // the transparent pixel shows the destination
  EXPECT_EQ(dest.At(2, 0), kRed);
  SelectObject(maskDC, om);
  SelectObject(invDC, oi);
  DeleteObject(mask);
  DeleteObject(inv);
  DeleteDC(maskDC);
  DeleteDC(invDC);
}

TEST(Blit, StretchAndOverlappingCopy) {
  ImageDC dc(20, 10);
  SetPixel(dc, 0, 0, kRed);
  SetPixel(dc, 1, 0, kBlue);
  // Twice the size both ways makes each source pixel a 2 x 2 block: red at x 10 and 11, blue at 12
  // and 13.
  StretchBlt(dc, 10, 0, 4, 2, dc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(dc.At(10, 0), kRed);
  EXPECT_EQ(dc.At(11, 1), kRed);
  EXPECT_EQ(dc.At(12, 0), kBlue);
  EXPECT_EQ(dc.At(13, 1), kBlue);
  // Mirrored by a negative width.
  StretchBlt(dc, 16, 5, -2, 1, dc, 0, 0, 2, 1, SRCCOPY);
  // A width of -2 from x = 16 covers 14 and 15 and reverses the order, so the source's second
  // pixel lands first.
  EXPECT_EQ(dc.At(14, 5), kBlue);
  EXPECT_EQ(dc.At(15, 5), kRed);
  // Overlapping source and destination copy from the original pixels.
  BitBlt(dc, 1, 0, 3, 1, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dc.At(1, 0), kRed);
  // A copy reading its own output would have spread red to x = 2; blue there shows that the source
  // was read first.
  EXPECT_EQ(dc.At(2, 0), kBlue);
}

TEST(Bitmaps, DibSectionBitsFollowDrawingAfterFlush) {
  // The colour table follows the header directly, so the buffer has room for the 256 entries an
  // 8-bit bitmap can have; BITMAPINFO alone declares just one.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
  bmi->bmiHeader = BITMAPINFOHEADER{};
  bmi->bmiHeader.biWidth = 4;
  bmi->bmiHeader.biHeight = 2;  // bottom-up
  bmi->bmiHeader.biBitCount = 8;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  table[0] = {0, 0, 0, 0};
  // An RGBQUAD lists blue, green, red, so the third value makes this entry red.
  table[1] = {0, 0, 255, 0};    // red
  table[2] = {255, 255, 255, 0};
  void* bits = nullptr;
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP dib = CreateDIBSection(screen, bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  BYTE* b = static_cast<BYTE*>(bits);
  // A positive height stores the bottom row first: byte 0 is the pixel at (0, 1).
  b[0] = 1;  // bottom row, x = 0 -> red
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, dib);
  EXPECT_EQ(GetPixel(mem, 0, 1), kRed);
  EXPECT_EQ(GetPixel(mem, 0, 0), kBlack);
  SetPixel(mem, 3, 0, RGB(250, 250, 250));  // top row -> nearest entry 2
  // Drawing may still be pending, so the bits are read only after the flush.
  GdiFlush();
  EXPECT_EQ(b[4 + 3], 2);  // the top row is the second row in memory
  DIBSECTION ds;
  EXPECT_EQ(GetObjectW(dib, sizeof ds, &ds), int(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 4);
  EXPECT_EQ(ds.dsBmih.biBitCount, 8);
  // Bits changed while selected are picked up after telling the module.
  b[1] = 1;
  GdiDibBitsChanged(dib);
  EXPECT_EQ(GetPixel(mem, 1, 1), kRed);
  SelectObject(mem, old);
  // Copied out of the bitmap as 24-bit rows.
  BITMAPINFO out{};
  out.bmiHeader.biWidth = 4;
  // The negative height asks for the top row first, the reverse of the section's own order.
  out.bmiHeader.biHeight = -2;
  out.bmiHeader.biBitCount = 24;
  // Four pixels of three bytes are 12 bytes, already a multiple of four, so the rows need no
  // padding.
  std::vector<BYTE> rows(12 * 2);
  EXPECT_EQ(GetDIBits(screen, dib, 0, 2, rows.data(), &out, DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[12 + 2], 255);  // bottom row first pixel red (B, G, R)
  EXPECT_EQ(rows[9], 255);       // top row, x = 3 is white
  DeleteObject(dib);
  DeleteDC(mem);
  DeleteDC(screen);
}

TEST(Objects, SelectedObjectsSurviveDeletionUntilDeselected) {
  ImageDC dc(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  // Deletion succeeds while the pen is selected, but it keeps drawing and keeps its type until
  // another pen takes its place.
  EXPECT_TRUE(DeleteObject(pen));  // deferred
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 5, 0);
  EXPECT_EQ(dc.At(2, 0), kRed);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  SelectObject(dc, old);
  EXPECT_EQ(GetObjectType(pen), 0u);  // freed now
  // Once freed, the old handle is refused with null.
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  // Stock objects cannot be freed.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
  // A bitmap is selected into one DC at a time.
  HBITMAP bm = CreateCompatibleBitmap(dc, 4, 4);
  HDC a = CreateCompatibleDC(dc), b = CreateCompatibleDC(dc);
  HGDIOBJ oa = SelectObject(a, bm);
  EXPECT_NE(oa, nullptr);
  // The second DC is refused while the first holds the bitmap, and accepted as soon as the first
  // lets go.
  EXPECT_EQ(SelectObject(b, bm), nullptr);
  SelectObject(a, oa);
  EXPECT_NE(SelectObject(b, bm), nullptr);
  DeleteDC(a);
  DeleteDC(b);
  DeleteObject(bm);
}

TEST(Objects, DeviceCapsOfScreenAndImage) {
  ImageDC dc(300, 200);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT, 0);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 640, 480);
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.LogPixelsX = info.LogPixelsY = 300;
  // Only some fields are set. HORZRES below still comes out as 640, the surface's own width.
  info.PhysicalWidth = 700;
  info.PhysicalOffsetX = 30;
  HDC p = CreateSurfaceDC(s, &info);
  cairo_surface_destroy(s);  // the DC keeps its own reference
  EXPECT_EQ(GetDeviceCaps(p, HORZRES), 640);
  EXPECT_EQ(GetDeviceCaps(p, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(p, PHYSICALWIDTH), 700);
  EXPECT_EQ(GetDeviceCaps(p, PHYSICALOFFSETX), 30);
  // In whole millimetres: 640 / 300 * 25.4 = 54.2.
  EXPECT_EQ(GetDeviceCaps(p, HORZSIZE), 54);  // 640 / 300 inch
  RECT r(0, 0, 10, 10);
  EXPECT_EQ(FillRect(p, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(GetPixel(p, 5, 5), kBlack);
  DeleteDC(p);
}

TEST(Objects, VectorSurfacesTakeTheSameCalls) {
  std::string path = ::testing::TempDir() + "gdi_vector_test.pdf";
  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), 200, 100);
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  // The resolution is given to match the size the PDF surface was created with.
  info.HorzRes = 200;
  info.VertRes = 100;
  HDC dc = CreateSurfaceDC(pdf, &info);
  ASSERT_NE(dc, nullptr);
  RECT r(10, 10, 50, 50);
  EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH))), 1);
  MoveToEx(dc, 0, 0, nullptr);
  EXPECT_TRUE(LineTo(dc, 100, 80));
  std::u16string s = u"PDF 文本";
  EXPECT_TRUE(TextOutW(dc, 60, 20, s.c_str(), int(s.size())));
  ImageDC img(4, 4, kRed);
  EXPECT_TRUE(BitBlt(dc, 150, 10, 4, 4, img, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 20, 20), CLR_INVALID);  // no pixels to read back
  // The DC goes first, then the surface is finished: finishing writes out the file, so its size is
  // checked only afterwards.
  DeleteDC(dc);
  cairo_surface_finish(pdf);
  EXPECT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(pdf);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  EXPECT_GT(std::ftell(f), 500);
  std::fclose(f);
  std::remove(path.c_str());
}

TEST(Objects, DeletingADCReleasesWhatItHeld) {
  // The counts are compared with these starting values, not with zero, since stock objects and
  // other tests may account for some.
  std::size_t objects = GdiLiveObjectCount(), dcs = GdiLiveDCCount();
  {
    HDC dc = CreateImageDC(10, 10);  // owns its bitmap
    HPEN pen = CreatePen(PS_SOLID, 3, kRed);
    HBRUSH br = CreateHatchBrush(HS_CROSS, kBlue);
    HFONT font = CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, u"Arial");
    SelectObject(dc, pen);
    SelectObject(dc, br);
    SelectObject(dc, font);
    // The saved state holds on to the pen, brush and font, so replacing the pen afterwards does
    // not release it.
    SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // Deleted while still held by the saved state: freed with the DC.
    DeleteObject(pen);
    DeleteObject(br);
    DeleteObject(font);
    EXPECT_GT(GdiLiveObjectCount(), objects);
    DeleteDC(dc);
  }
  EXPECT_EQ(GdiLiveObjectCount(), objects);
  EXPECT_EQ(GdiLiveDCCount(), dcs);
}

TEST(Blit, StretchDIBitsDrawsBottomUpRows) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biWidth = 2;
  bmi.bmiHeader.biHeight = 2;
  bmi.bmiHeader.biBitCount = 32;
  // Bottom row first: bottom = red, red; top = blue, blue (B, G, R, X).
  const BYTE bits[] = {0, 0, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0};
  ImageDC dc(8, 8);
  // The return value counts source rows, hence 2 although 4 rows are drawn. Each source pixel
  // fills a 2 x 2 block: blue in rows 0 and 1, red in rows 2 and 3.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(dc.At(0, 0), kBlue);
  EXPECT_EQ(dc.At(3, 1), kBlue);
  EXPECT_EQ(dc.At(0, 2), kRed);
  EXPECT_EQ(dc.At(3, 3), kRed);
  EXPECT_EQ(dc.At(4, 4), kWhite);
  // Bad headers fail without touching anything.
  BITMAPINFO bad = bmi;
  bad.bmiHeader.biBitCount = 7;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &bad, DIB_RGB_COLORS, SRCCOPY), 0);
  bad = bmi;
  bad.bmiHeader.biWidth = -5;
  EXPECT_EQ(CreateDIBSection(dc, &bad, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(Blit, HugeRectanglesAreClippedNotAllocated) {
  ImageDC src(4, 4, kRed), dst(8, 8);
  // Source and destination start at the same far corner, so each destination pixel reads the
  // source pixel at its own coordinates. Only 0 to 3 exist in the 4 x 4 source, and the rest stays
  // white.
  EXPECT_TRUE(BitBlt(dst, -1000000000, -1000000000, 2000000000, 2000000000, src, -1000000000, -1000000000, SRCCOPY));
  EXPECT_EQ(dst.InkBox(kWhite), RECT(0, 0, 4, 4));  // only the pixels the source has
  EXPECT_TRUE(StretchBlt(dst, 0, 0, INT32_MAX, INT32_MAX, src, 0, 0, INT32_MAX, INT32_MAX, SRCCOPY));
  // The right and bottom edges come to INT32_MIN + INT32_MAX = -1, just short of the surface:
  // nothing is left to paint, and the call still reports success.
  EXPECT_TRUE(PatBlt(dst, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, WHITENESS));
}
