// Enhanced metafiles: recording, the picture frame, playing back onto image
// DCs (same size, scaled, clipped, offset, monochrome, into another metafile)
// and the lifetimes of the handles.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/GdiCairo.h"
#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);

// The same drawing for a metafile and for a plain image: shapes and a line of text.
void DrawScene(HDC dc) {
  RECT r(10, 10, 30, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &r, red);
  DeleteObject(red);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HBRUSH green = CreateSolidBrush(kGreen);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, green);
  Rectangle(dc, 40, 10, 60, 30);
  Ellipse(dc, 10, 30, 30, 44);
  MoveToEx(dc, 40, 40, nullptr);
  LineTo(dc, 70, 40);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(green);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  TextOutW(dc, 12, 50, u"Metafile", 8);
}

ENHMETAHEADER HeaderOf(HENHMETAFILE m) {
  ENHMETAHEADER h;
  EXPECT_EQ(GetEnhMetaFileHeader(m, sizeof h, &h), sizeof h);
  return h;
}

// A metafile holding one red fill of `r`, made with the given frame.
HENHMETAFILE RedBox(RECT r, const RECT* frame = nullptr, HDC ref = nullptr) {
  HDC dc = CreateEnhMetaFileW(ref, nullptr, frame, nullptr);
  EXPECT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(dc, &r, red);
  DeleteObject(red);
  return CloseEnhMetaFile(dc);
}

}  // namespace

TEST(Metafile, PlayedAtItsOwnPlaceMatchesDrawingDirectly) {
  ImageDC direct(100, 80);
  DrawScene(direct);

  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"Test\0Scene\0");
  ASSERT_NE(rec, nullptr);
  DrawScene(rec);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetObjectType(m), DWORD(OBJ_ENHMETAFILE));

  ENHMETAHEADER h = HeaderOf(m);
  EXPECT_EQ(h.iType, EMR_HEADER);
  EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
  EXPECT_EQ(h.nDescription, 12u);  // "Test", "Scene" and three terminators
  // The bounds are the box of what was drawn: the direct drawing's ink.
  RECT ink = direct.InkBox(kWhite);
  EXPECT_EQ(h.rclBounds, ink);
  // Without a frame, the frame is the bounds in 0.01 mm (96 dpi screen).
  EXPECT_EQ(h.rclFrame.Left, 10 * 2540 / 96 + 1);  // 264.58 rounds up
  EXPECT_EQ(h.rclFrame.Top, 10 * 2540 / 96 + 1);

  ImageDC played(100, 80);
  ASSERT_TRUE(PlayEnhMetaFile(played, m, &h.rclBounds));
  // Shapes are pixel for pixel the same; text may differ in its anti-aliased
  // edges only.
  EXPECT_EQ(played.CountNot(kWhite, {0, 0, 100, 48}), direct.CountNot(kWhite, {0, 0, 100, 48}));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(played.At(x, y), direct.At(x, y)) << x << "," << y;
  EXPECT_EQ(played.InkBox(kWhite), ink);
  EXPECT_GT(played.CountNot(kWhite, {0, 48, 100, 80}), 20);
  EXPECT_TRUE(DeleteEnhMetaFile(m));
}

TEST(Metafile, ScaledAndOffsetPlayback) {
  HENHMETAFILE m = RedBox({10, 10, 20, 15});  // frame = bounds: 10 x 5 pixels
  struct Case {
    RECT to;
    POINT inside[2];
    POINT outside[2];
  } cases[] = {
      {{0, 0, 10, 5}, {{0, 0}, {9, 4}}, {{10, 0}, {0, 5}}},
      {{5, 5, 25, 15}, {{5, 5}, {24, 14}}, {{25, 5}, {5, 15}}},    // twice the size
      {{2, 2, 7, 4}, {{2, 2}, {6, 3}}, {{7, 2}, {2, 4}}},          // half, rounded to pixel centres
      {{20, 10, 10, 5}, {{10, 5}, {19, 9}}, {{20, 10}, {9, 5}}},   // reversed: mirrored into 10..20 x 5..10
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.Left << "," << c.to.Top << "," << c.to.Right << "," << c.to.Bottom);
    ImageDC d(40, 30);
    ASSERT_TRUE(PlayEnhMetaFile(d, m, &c.to));
    for (POINT p : c.inside) EXPECT_EQ(d.At(p.X, p.Y), kRed) << p.X << "," << p.Y;
    for (POINT p : c.outside) EXPECT_EQ(d.At(p.X, p.Y), kWhite) << p.X << "," << p.Y;
    EXPECT_EQ(d.CountNot(kWhite), std::abs(c.to.Width() * c.to.Height()));
  }
  DeleteEnhMetaFile(m);

  // A reversed rectangle mirrors: red on the left and blue on the right swap sides.
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT left(0, 0, 5, 5), right(5, 0, 10, 5);
  HBRUSH red = CreateSolidBrush(kRed), blue = CreateSolidBrush(kBlue);
  FillRect(rec, &left, red);
  FillRect(rec, &right, blue);
  DeleteObject(red);
  DeleteObject(blue);
  m = CloseEnhMetaFile(rec);
  ImageDC d(10, 5);
  RECT mirrored(10, 0, 0, 5);
  PlayEnhMetaFile(d, m, &mirrored);
  EXPECT_EQ(d.At(0, 2), kBlue);
  EXPECT_EQ(d.At(4, 2), kBlue);
  EXPECT_EQ(d.At(5, 2), kRed);
  EXPECT_EQ(d.At(9, 2), kRed);
  DeleteEnhMetaFile(m);
}

TEST(Metafile, FrameGivesThePictureSizeAndDrawingOutsideItStaysOut) {
  // A frame of 1 x 0.5 inch at 96 dpi is 96 x 48 pixels; the red fill covers its left half.
  RECT frame(0, 0, 2540, 1270);
  HENHMETAFILE m = RedBox({0, 0, 48, 48}, &frame);
  ENHMETAHEADER h = HeaderOf(m);
  EXPECT_EQ(h.rclFrame, frame);
  EXPECT_EQ(h.rclBounds, RECT(0, 0, 48, 48));
  ImageDC d(40, 30);
  RECT to(0, 0, 20, 10);
  PlayEnhMetaFile(d, m, &to);
  EXPECT_EQ(d.At(0, 0), kRed);
  EXPECT_EQ(d.At(9, 9), kRed);
  EXPECT_EQ(d.At(10, 0), kWhite);
  EXPECT_EQ(d.CountNot(kWhite), 100);
  DeleteEnhMetaFile(m);

  // A fill reaching past the frame is cut at the target rectangle.
  RECT small(0, 0, 1270, 1270);  // 48 x 48 pixels
  m = RedBox({24, 24, 96, 96}, &small);
  ImageDC e(40, 30);
  RECT to2(0, 0, 20, 20);
  PlayEnhMetaFile(e, m, &to2);
  EXPECT_EQ(e.InkBox(kWhite), RECT(10, 10, 20, 20));
  DeleteEnhMetaFile(m);

  // The frame is read in the reference device's resolution.
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 10, 10);
  GdiDeviceInfo printer;
  printer.Technology = DT_RASPRINTER;
  printer.LogPixelsX = printer.LogPixelsY = 300;
  HDC ref = CreateSurfaceDC(page, &printer);
  HDC rec = CreateEnhMetaFileW(ref, nullptr, &small, nullptr);  // 150 x 150 printer pixels
  EXPECT_EQ(GetDeviceCaps(rec, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(rec, TECHNOLOGY), int(DT_RASPRINTER));
  EXPECT_EQ(GetDeviceCaps(rec, HORZRES), 10);
  RECT quarter(0, 0, 75, 75);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(rec, &quarter, red);
  DeleteObject(red);
  m = CloseEnhMetaFile(rec);
  ImageDC f(20, 20);
  PlayEnhMetaFile(f, m, &to2);
  EXPECT_EQ(f.InkBox(kWhite), RECT(0, 0, 10, 10));
  DeleteEnhMetaFile(m);
  DeleteDC(ref);
  cairo_surface_destroy(page);
}

TEST(Metafile, RecordsOnBothSidesOfTheOrigin) {
  HENHMETAFILE m = RedBox({-30, -20, -10, 5});
  EXPECT_EQ(HeaderOf(m).rclBounds, RECT(-30, -20, -10, 5));
  ImageDC d(30, 30);
  RECT to(0, 0, 20, 25);
  PlayEnhMetaFile(d, m, &to);
  EXPECT_EQ(d.InkBox(kWhite), to);
  DeleteEnhMetaFile(m);
}

TEST(Metafile, PlaybackHonoursTheTargetsClipAndOrigins) {
  HENHMETAFILE m = RedBox({0, 0, 10, 10});
  ImageDC d(40, 40);
  SetViewportOrgEx(d, 5, 5, nullptr);
  SetWindowOrgEx(d, -2, 0, nullptr);  // logical (x, y) lands on device (x + 7, y + 5)
  ExcludeClipRect(d, 0, 0, 5, 20);    // logical 0..5 x 0..20: device 7..12 x 5..25
  RECT to(0, 0, 10, 10);
  PlayEnhMetaFile(d, m, &to);
  EXPECT_EQ(d.At(12, 5), kRed);
  EXPECT_EQ(d.At(16, 14), kRed);
  EXPECT_EQ(d.At(11, 10), kWhite);  // clipped away
  EXPECT_EQ(d.At(17, 5), kWhite);   // right of the picture
  EXPECT_EQ(d.CountNot(kWhite), 50);
  DeleteEnhMetaFile(m);
}

TEST(Metafile, RecordingSurfaceCannotBeReadBack) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT r(0, 0, 10, 10);
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(rec, &r, blue);
  DeleteObject(blue);
  EXPECT_EQ(GetPixel(rec, 1, 1), CLR_INVALID);
  // Raster operations that need the pixels are kept for targets that have
  // them; copies are kept.
  EXPECT_TRUE(PatBlt(rec, 0, 0, 5, 10, DSTINVERT));
  ImageDC probe(4, 4);
  EXPECT_FALSE(BitBlt(probe, 0, 0, 4, 4, rec, 0, 0, SRCCOPY));
  ImageDC src(4, 4, kGreen);
  EXPECT_TRUE(BitBlt(rec, 20, 0, 4, 4, src, 0, 0, SRCCOPY));
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ImageDC d(30, 12);
  RECT to(0, 0, 24, 10);
  PlayEnhMetaFile(d, m, &to);
  EXPECT_EQ(d.At(1, 1), RGB(255, 255, 0)) << "blue inverted";
  EXPECT_EQ(d.At(6, 1), kBlue);
  EXPECT_EQ(d.At(21, 1), kGreen);
  EXPECT_EQ(d.At(15, 1), kWhite);  // nothing recorded between them
  DeleteEnhMetaFile(m);
}

TEST(Metafile, PlaysIntoAnotherMetafileAndOntoMonochromeBitmaps) {
  HENHMETAFILE inner = RedBox({0, 0, 4, 4});
  HDC outer = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT at(10, 10, 18, 18);
  EXPECT_TRUE(PlayEnhMetaFile(outer, inner, &at));
  DeleteEnhMetaFile(inner);  // the outer recording keeps what it needs
  HENHMETAFILE m = CloseEnhMetaFile(outer);
  EXPECT_EQ(HeaderOf(m).rclBounds, at);

  ImageDC d(10, 10);
  RECT to(0, 0, 8, 8);
  PlayEnhMetaFile(d, m, &to);
  EXPECT_EQ(d.At(7, 7), kRed);
  EXPECT_EQ(d.At(8, 8), kWhite);

  // On a monochrome bitmap the colours become black or white.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(10, 10, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mono, bm);
  PatBlt(mono, 0, 0, 10, 10, WHITENESS);
  PlayEnhMetaFile(mono, m, &to);
  EXPECT_EQ(GetPixel(mono, 3, 3), kBlack);
  EXPECT_EQ(GetPixel(mono, 9, 9), kWhite);
  SelectObject(mono, old);
  DeleteObject(bm);
  DeleteDC(mono);
  DeleteEnhMetaFile(m);
}

TEST(Metafile, HandleLifetimesAndFailures) {
  HENHMETAFILE m = RedBox({0, 0, 5, 5});
  HENHMETAFILE copy = CopyEnhMetaFileW(m, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, m);
  EXPECT_FALSE(DeleteObject(m));  // only DeleteEnhMetaFile frees a metafile
  EXPECT_TRUE(DeleteEnhMetaFile(m));
  EXPECT_FALSE(DeleteEnhMetaFile(m));
  RECT to(0, 0, 5, 5);
  ImageDC d(6, 6);
  EXPECT_TRUE(PlayEnhMetaFile(d, copy, &to));  // the copy outlives the original
  EXPECT_EQ(d.At(4, 4), kRed);
  EXPECT_EQ(HeaderOf(copy).rclBounds, to);
  EXPECT_EQ(GetEnhMetaFileHeader(copy, 0, nullptr), UINT(sizeof(ENHMETAHEADER)));
  ENHMETAHEADER part;
  EXPECT_EQ(GetEnhMetaFileHeader(copy, 8, &part), 8u);
  EXPECT_EQ(part.iType, EMR_HEADER);
  EXPECT_EQ(part.nSize, sizeof(ENHMETAHEADER));
  EXPECT_EQ(CopyEnhMetaFileW(copy, u"/no/such/folder/picture.emf"), nullptr);  // the file cannot be written
  EXPECT_TRUE(DeleteEnhMetaFile(copy));

  // Freed and foreign handles fail without touching memory.
  EXPECT_FALSE(PlayEnhMetaFile(d, copy, &to));
  EXPECT_EQ(CopyEnhMetaFileW(copy, nullptr), nullptr);
  EXPECT_EQ(GetEnhMetaFileHeader(copy, 0, nullptr), 0u);
  EXPECT_EQ(CloseEnhMetaFile(d), nullptr);  // not a metafile DC: left alone
  EXPECT_EQ(d.At(4, 4), kRed);
  // The file form writes the bytes on closing; a file that cannot be
  // written fails the close, which still frees the DC.
  const std::string file = ::testing::TempDir() + "recorded_picture.emf";
  HDC named = CreateEnhMetaFileW(nullptr, Utf8ToUnicode(file).c_str(), nullptr, nullptr);
  ASSERT_NE(named, nullptr);
  RECT dot(0, 0, 3, 3);
  FillRect(named, &dot, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HENHMETAFILE written = CloseEnhMetaFile(named);
  ASSERT_NE(written, nullptr);
  HENHMETAFILE read = GetEnhMetaFileW(Utf8ToUnicode(file).c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(GetEnhMetaFileBits(read, 0, nullptr), GetEnhMetaFileBits(written, 0, nullptr));
  DeleteEnhMetaFile(read);
  DeleteEnhMetaFile(written);
  std::remove(file.c_str());
  const size_t dcs = GdiLiveDCCount();
  HDC nowhere = CreateEnhMetaFileW(nullptr, u"/nonexistent-folder/picture.emf", nullptr, nullptr);
  ASSERT_NE(nowhere, nullptr);
  EXPECT_EQ(CloseEnhMetaFile(nowhere), nullptr);
  EXPECT_EQ(GdiLiveDCCount(), dcs);
  HDC dead = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  DeleteDC(dead);  // dropping a recording without closing it frees it
  EXPECT_EQ(CloseEnhMetaFile(dead), nullptr);
  EXPECT_EQ(CreateEnhMetaFileW(dead, nullptr, nullptr, nullptr), nullptr);

  // An empty recording: empty bounds, playing draws nothing.
  HENHMETAFILE empty = CloseEnhMetaFile(CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(HeaderOf(empty).rclBounds.IsEmpty());
  ImageDC e(6, 6);
  EXPECT_TRUE(PlayEnhMetaFile(e, empty, &to));
  EXPECT_EQ(e.CountNot(kWhite), 0);
  EXPECT_FALSE(PlayEnhMetaFile(e, empty, nullptr));
  DeleteEnhMetaFile(empty);
}

// A pen of width 0 is one device pixel however large the picture plays;
// a pen of width 1 or more is as wide as the picture's units scaled, so a
// picture printed at printer resolution shows its lines as wide on paper
// as on the screen. A dashed pen of width 1 keeps its dashes one pixel wide.
TEST(Metafile, CosmeticPensStayOnePixelAndOthersScaleWithThePicture) {
  struct Case {
    int Style, Width;
    int Rows;       // rows the line covers played four times larger
    bool Dashed;    // gaps along the line
  } cases[] = {
      {PS_SOLID, 0, 1, false}, {PS_SOLID, 1, 4, false}, {PS_SOLID, 2, 8, false},
      {PS_DOT, 0, 1, true},    {PS_DASH, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.Style << ", width " << c.Width);
    HPEN pen = CreatePen(c.Style, c.Width, kBlack);
    LOGPEN lp{};
    ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.X, c.Width) << "the pen keeps the width it was made with";
    HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    RECT frame(0, 0, 40, 20);
    FillRect(rec, &frame, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ old = SelectObject(rec, pen);
    MoveToEx(rec, 4, 10, nullptr);
    LineTo(rec, 36, 10);
    SelectObject(rec, old);
    HENHMETAFILE m = CloseEnhMetaFile(rec);
    DeleteObject(pen);
    // Played as recorded: one pixel whatever the width below 2.
    ImageDC same(40, 20);
    ASSERT_TRUE(PlayEnhMetaFile(same, m, &frame));
    EXPECT_EQ(same.InkBox(kWhite).Height(), c.Width < 2 ? 1 : 2);
    // Played four times larger.
    ImageDC large(160, 80);
    RECT to(0, 0, 160, 80);
    ASSERT_TRUE(PlayEnhMetaFile(large, m, &to));
    const RECT ink = large.InkBox(kWhite);
    EXPECT_EQ(ink.Height(), c.Rows);
    EXPECT_GT(ink.Width(), 100);
    int inked = 0;
    for (int x = ink.Left; x < ink.Right; ++x) inked += large.At(x, (ink.Top + ink.Bottom) / 2) != kWhite;
    if (c.Dashed) EXPECT_LT(inked, ink.Width() * 9 / 10);
    else EXPECT_EQ(inked, ink.Width());
    DeleteEnhMetaFile(m);
  }
  // The stock pens are cosmetic.
  LOGPEN lp{};
  ASSERT_EQ(GetObjectW(GetStockObject(BLACK_PEN), sizeof lp, &lp), int(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.X, 0);
}

TEST(Metafile, StretchingFarPastThePageStaysWithinTheClip) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  IntersectClipRect(rec, 0, 0, 30, 20);
  ImageDC src(4, 4, kGreen);
  EXPECT_TRUE(StretchBlt(rec, 0, 0, 400000, 400000, src, 0, 0, 4, 4, SRCCOPY));
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  EXPECT_EQ(HeaderOf(m).rclBounds, RECT(0, 0, 30, 20));
  DeleteEnhMetaFile(m);
}

// A picture stretched into a rectangle of 400,000 pixels (a tall merged
// cell) draws its visible part, and the target stays usable: turned and
// underlined text and later metafiles still paint on it.
TEST(Metafile, HugeStretchesLeaveTheTargetUsable) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  DrawScene(rec);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  ImageDC target(200, 120);
  for (RECT huge : {RECT(0, -200000, 100, 200000), RECT(0, 0, 100, 400000), RECT(-400000, 0, 400000, 60)}) {
    EXPECT_TRUE(PlayEnhMetaFile(target, m, &huge));
    EXPECT_EQ(cairo_surface_status(GetDCSurface(target)), CAIRO_STATUS_SUCCESS);
  }
  // Text turned and underlined, after the huge playback.
  LOGFONTW lf{};
  lf.lfHeight = -16;
  lf.lfEscapement = 900;
  lf.lfUnderline = 1;
  std::memcpy(lf.lfFaceName, u"Arial", 12);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(target, font);
  SetTextColor(target, kBlack);
  SetBkMode(target, TRANSPARENT);
  RECT white(110, 0, 200, 120);
  HBRUSH wb = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(target, &white, wb);
  DeleteObject(wb);
  TextOutW(target, 150, 110, u"Turned", 6);
  SelectObject(target, old);
  DeleteObject(font);
  EXPECT_GT(target.CountNot(RGB(255, 255, 255), RECT(110, 0, 200, 120)), 20);
  // And a metafile at its own size.
  RECT place(0, 0, 100, 80);
  FillRect(target, &place, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(PlayEnhMetaFile(target, m, &place));
  EXPECT_GT(target.CountNot(RGB(255, 255, 255), place), 200);
  DeleteEnhMetaFile(m);
  // What is visible of a huge stretch is drawn.
  HENHMETAFILE red = RedBox(RECT(0, 0, 10, 10));
  RECT around(-200000, -200000, 200000, 200000);
  EXPECT_TRUE(PlayEnhMetaFile(target, red, &around));
  EXPECT_EQ(target.CountNot(kRed), 0);
  DeleteEnhMetaFile(red);
}
