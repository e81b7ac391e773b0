// TBitmap: pixel formats, scan lines, BMP streams, assignment.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/Streams.h"
#include "platform/graphics/Graphics.h"

using namespace plat;

// Draws into bitmaps of each pixel format and reads the result back by a second route: PixelColor,
// the raw bytes from ScanLine, or another bitmap filled from a stream, the clipboard form or
// Assign. The canvas and the scan lines share one store of pixels, so a write through either must
// show in the other. Colours are compared as 0xBBGGRR values, with red in the low byte.
TEST(Bitmap, CanvasDrawsInEveryPixelFormat) {
  struct Case {
    TPixelFormat format;
    int bits;
  };
  for (const Case c : {Case{pf1bit, 1}, Case{pf4bit, 4}, Case{pf8bit, 8}, Case{pf24bit, 24}, Case{pf32bit, 32}}) {
    SCOPED_TRACE(c.bits);
    TBitmap b;
    b.SetPixelFormat(c.format);
    b.SetSize(17, 5);
    TCanvas* cv = b.GetCanvas();
    cv->GetBrush()->SetColor(clWhite);
    cv->FillRect(TRect(0, 0, 17, 5));
    cv->GetBrush()->SetColor(clBlack);
    cv->FillRect(TRect(8, 0, 17, 5));
    EXPECT_EQ(b.PixelColor(7, 2), 0xFFFFFFu);
    EXPECT_EQ(b.PixelColor(8, 2), 0x000000u);
    EXPECT_EQ(b.PixelColor(16, 4), 0x000000u);
    // The raw row bytes are in the bitmap's format.
    const BYTE* row = b.ScanLine(2);
    // Pixel 7 is the last white one and pixel 8 the first black one, so each case looks on both
    // sides of that edge. At 4 bits row[3] >> 4 is pixel 6 and row[4] >> 4 is pixel 8; at 24 bits
    // pixel 7 starts at byte 21 and pixel 8 at byte 24.
    switch (c.bits) {
      case 1: EXPECT_EQ(row[0], 0xFF); EXPECT_EQ(row[1], 0x00); break;   // white is palette index 1
      case 4: EXPECT_EQ(row[3] >> 4, 15); EXPECT_EQ(row[4] >> 4, 0); break;
      case 8: EXPECT_EQ(b.GetColorTable()[row[7]], (TRGBQuad{255, 255, 255, 0})); EXPECT_EQ(row[8], 0); break;
      case 24: EXPECT_EQ(row[3 * 7], 0xFF); EXPECT_EQ(row[3 * 8], 0); break;
      case 32: EXPECT_EQ(row[4 * 7], 0xFF); EXPECT_EQ(row[4 * 8], 0); break;
    }
  }
}

TEST(Bitmap, ScanLineWritesAreSeenByTheCanvas) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 3);
  b.GetCanvas()->GetBrush()->SetColor(clWhite);
  b.GetCanvas()->FillRect(TRect(0, 0, 4, 3));
  BYTE* row = b.ScanLine(1);
  // A 24-bit row stores blue, green, red, so pixel 1 takes bytes 3 to 5. The canvas returns red in
  // the low byte, which makes the same blue 0xFF0000.
  row[3] = 0xFF;  // pixel (1, 1) blue
  row[4] = 0;
  row[5] = 0;
  EXPECT_EQ(static_cast<COLORREF>(b.GetCanvas()->GetPixel(1, 1)) & 0xFFFFFF, 0xFF0000u);
  // With a height of 3 the valid rows are 0 to 2.
  EXPECT_THROW(b.ScanLine(3), EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, SetSizeKeepsPixelsAndConversionKeepsColours) {
  TBitmap b;
  b.SetSize(4, 4);
  b.GetCanvas()->SetPixel(1, 2, clRed);
  b.SetSize(8, 8);
  EXPECT_EQ(b.PixelColor(1, 2), 0x0000FFu);
  b.SetPixelFormat(pf8bit);
  EXPECT_EQ(b.PixelColor(1, 2), 0x0000FFu);  // pure red is in the default palette
  b.SetPixelFormat(pf32bit);
  EXPECT_EQ(b.PixelColor(1, 2), 0x0000FFu);
  b.SetMonochrome(true);
  EXPECT_EQ(b.GetPixelFormat(), pf1bit);
}

TEST(Bitmap, StreamRoundTripEveryFormatStopsAfterTheFile) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(f));
    TBitmap a;
    a.SetPixelFormat(f);
    a.SetSize(9, 6);
    a.GetCanvas()->GetBrush()->SetColor(clWhite);
    a.GetCanvas()->FillRect(TRect(0, 0, 9, 6));
    a.GetCanvas()->GetBrush()->SetColor(clBlack);
    a.GetCanvas()->FillRect(TRect(2, 1, 5, 4));
    TMemoryStream s;
    a.SaveToStream(&s);
    // Four foreign bytes after the picture show that loading consumes exactly the picture's own
    // data and leaves the stream at the trailer.
    const std::uint32_t trailer = 0xA5A5A5A5;
    s.WriteBuffer(&trailer, 4);
    s.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&s);
    EXPECT_EQ(s.GetPosition(), s.GetSize() - 4);
    EXPECT_EQ(b.GetPixelFormat(), f);
    EXPECT_EQ(b.GetWidth(), 9);
    EXPECT_EQ(b.GetHeight(), 6);
    const int stride = TDibImage::StrideFor(9, b.GetImage().BitCount);
    // Whole strides are compared, so the padding bytes at the end of each row must match as well.
    for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(stride)), 0);
    // The black rectangle covers columns 2 to 4, as its right edge is exclusive; column 5 is white
    // again.
    EXPECT_EQ(b.PixelColor(2, 1), 0x000000u);
    EXPECT_EQ(b.PixelColor(5, 1), 0xFFFFFFu);
  }
}

TEST(Bitmap, MalformedStreamRaisesAndKeepsTheOldPicture) {
  TBitmap b;
  b.SetSize(3, 3);
  TMemoryStream s;
  // The text starts with the right BMP signature, so it is the header fields after it that must be
  // refused.
  const char junk[] = "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
  s.WriteBuffer(junk, sizeof junk);
  s.SetPosition(0);
  EXPECT_THROW(b.LoadFromStream(&s), EInvalidGraphic);
  EXPECT_EQ(b.GetWidth(), 3);
}

TEST(Bitmap, AssignCopiesIndependently) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(5, 5);
  a.GetCanvas()->SetPixel(2, 2, clRed);
  a.SetTransparent(true);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.PixelColor(2, 2), 0x0000FFu);
  // Painting the source after the assignment must not reach the copy, which stays red.
  a.GetCanvas()->SetPixel(2, 2, clBlue);
  EXPECT_EQ(b.PixelColor(2, 2), 0x0000FFu);
  b.Assign(nullptr);
  EXPECT_TRUE(b.GetEmpty());
}

TEST(Bitmap, ClipboardFormatIsAPackedDib) {
  TBitmap a;
  a.SetSize(3, 2);
  a.GetCanvas()->SetPixel(2, 1, clLime);
  UINT format = 0;
  std::vector<BYTE> data;
  a.SaveToClipboardFormat(format, data);
  EXPECT_EQ(format, CF_DIB);
  TBitmap b;
  b.LoadFromClipboardFormat(format, data);
  EXPECT_EQ(b.PixelColor(2, 1), 0x00FF00u);
  // Ten bytes cannot hold even the 40-byte header that a packed DIB starts with.
  EXPECT_THROW(b.LoadFromClipboardFormat(CF_DIB, std::span<const BYTE>(data.data(), 10)), EInvalidGraphic);
}

TEST(Bitmap, TransparentColourFollowsTheMode) {
  TBitmap b;
  b.SetSize(2, 2);
  // In a bitmap two pixels high, (0, 1) is the bottom-left pixel, the one automatic mode takes its
  // colour from.
  b.GetCanvas()->SetPixel(0, 1, clRed);
  EXPECT_EQ(b.GetTransparentMode(), tmAuto);
  EXPECT_EQ(b.GetTransparentColor() & 0xFFFFFF, 0x0000FF);
  // Setting a colour also switches the mode to fixed, so the red corner no longer counts.
  b.SetTransparentColor(clBlue);
  EXPECT_EQ(b.GetTransparentMode(), tmFixed);
  EXPECT_EQ(b.GetTransparentColor() & 0xFFFFFF, 0xFF0000);
}

TEST(Bitmap, NewPixelsAreWhiteInEveryFormat) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(f));
    TBitmap b;
    b.SetPixelFormat(f);
    b.SetSize(3, 2);
    EXPECT_EQ(b.PixelColor(0, 0), 0xFFFFFFu);
    b.GetCanvas()->SetPixel(0, 0, clBlack);
    // Growing must keep the black pixel and fill the added area with white. Zeroed bits would not
    // do at 1 bit, where white is index 1.
    b.SetSize(6, 4);
    EXPECT_EQ(b.PixelColor(0, 0), 0x000000u);
    EXPECT_EQ(b.PixelColor(5, 3), 0xFFFFFFu);
  }
}
