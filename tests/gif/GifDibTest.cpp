// DIB support routines, the DIB writer, the grey lookups, the extension
// lookup and tiled drawing.

#include <gtest/gtest.h>

#include "gif/GIFImage.h"
#include "gif/GIFInternal.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using namespace giftest;

// Checks the exact byte counts, offsets, colours and error texts that the bitmap and GIF helpers
// give for inputs small enough to work out by hand. The bitmap tests fill a 3 x 2 picture and look
// at its sizes, rows and colour table; the extension and sub-block tests pass bytes through memory
// streams in both directions. The tests share no state: each makes its own bitmap, image or
// stream, and those that make a palette delete it themselves. Where an object writes its result,
// it lives in an inner block, and the result is examined only after that block has ended.
TEST(GifDib, SizesAndFormats) {
  TBitmap b;
  b.SetPixelFormat(plat::pf8bit);
  b.SetSize(3, 2);
  int info = 0;
  std::int64_t image = 0;
  InternalGetDIBSizes(&b, info, image, plat::pf8bit);
  // A 40-byte header and 256 colours of 4 bytes make 1064. Rows are padded to 4 bytes, so 3
  // one-byte pixels take 4 and two rows take 8.
  EXPECT_EQ(info, 1064);
  EXPECT_EQ(image, 8);
  InternalGetDIBSizes(&b, info, image, plat::pf24bit);
  // 24-bit pixels need no colour table, which leaves the header alone. A row of 3 pixels is 9
  // bytes, padded to 12, and two rows make 24.
  EXPECT_EQ(info, 40);
  EXPECT_EQ(image, 24);
  for (plat::TPixelFormat pf : {plat::pf16bit, plat::pf32bit}) {
    try {
      InternalGetDIBSizes(&b, info, image, pf);
      // Reached only when the call did not throw, so a silently accepted format fails the test
      // too.
      ADD_FAILURE();
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Unsupported PixelFormat");
    }
  }
  EXPECT_EQ(ByteAlignBit(9), 2);
  EXPECT_EQ(WordAlignBit(17), 4);
  EXPECT_EQ(DWordAlignBit(33), 8);
  // The next multiple of 32 bits is 0x80000000, one past the largest int, so the rounding has to
  // throw instead of wrapping to a negative size.
  EXPECT_THROW(DWordAlignBit(0x7FFFFFF0), plat::EIntOverflow);
}

TEST(GifDib, RowsComeBottomUp) {
  TBitmap b;
  b.SetPixelFormat(plat::pf8bit);
  b.SetSize(3, 2);
  plat::TDibImage di = b.GetImage();
  di.SetPixelIndex(0, 0, 7);
  di.SetPixelIndex(0, 1, 9);
  b.SetImage(di);
  std::vector<BYTE> info, bits;
  ASSERT_TRUE(InternalGetDIB(&b, nullptr, info, bits, plat::pf8bit));
  ASSERT_EQ(bits.size(), 8u);
  EXPECT_EQ(bits[0], 9);  // the bottom row first
  // Byte 3 is padding; the second stored row, which is the top one, starts at byte 4.
  EXPECT_EQ(bits[4], 7);
  plat::TMemoryStream ms;
  int header = 0, at = 0;
  WriteBitmapToStream(&b, &ms, header, at);
  EXPECT_EQ(header, 14);
  // Pixels follow the 14-byte file header and the 1064 bytes of header and colours, at 1078. The 8
  // bytes of pixels bring the stream to 1086.
  EXPECT_EQ(at, 14 + 1064);
  EXPECT_EQ(ms.GetSize(), 14 + 1064 + 8);
}

TEST(GifDib, WriterRules) {
  std::vector<plat::PALETTEENTRY> e(16);
  // Red is i + 1, so no entry is black and a used table slot can be told from a filler one.
  for (int i = 0; i < 16; ++i) e[std::size_t(i)] = {BYTE(i + 1), 2, 3, 0};
  HPALETTE pal = gif::MakePalette(e);
  TBitmap b;
  {
    gif::TDIBWriter w(&b, plat::pf8bit, 3, 2, pal);
    w.ScanLine(0)[2] = 5;
    // With a height of 2 the valid rows are 0 and 1, so 2 is the first one refused.
    EXPECT_THROW(w.ScanLine(2), plat::EInvalidGraphicOperation);
  }
  ASSERT_EQ(b.GetWidth(), 3);
  auto table = b.GetColorTable();
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[15].rgbRed, 16);
  // The palette's 16 colours fill slots 0 to 15, and the slots after them must be zero, not
  // leftovers: 16 and 255 are the two ends of that range.
  EXPECT_EQ(table[16].rgbRed, 0);
  EXPECT_EQ(table[255].rgbRed, 0);
  EXPECT_EQ(b.GetImage().PixelIndex(2, 0), 5);
  plat::DeleteObject(pal);
  try {
    gif::TDIBWriter w(&b, plat::pf16bit, 3, 2, nullptr);
    ADD_FAILURE();
  } catch (const GIFException& x) {
    EXPECT_STREQ(x.what(), "Unsupported PixelFormat");
  }
  try {
    gif::TDIBWriter w(&b, plat::pf8bit, 0, 2, nullptr);
    ADD_FAILURE();
  } catch (const GIFException& x) {
    EXPECT_STREQ(x.what(), "Invalid image dimensions");
  }
}

TEST(GifDib, GreyLookups) {
  BYTE r, g, b;
  gif::TGrayScaleLookup grey;
  // The channels are weighted, with green counting most: a plain mean of 10, 200 and 30 would be
  // 80. The grey level is both the returned index and the colour handed back.
  EXPECT_EQ(grey.Lookup(10, 200, 30, r, g, b), 123);
  EXPECT_EQ(r, 123);
  std::vector<plat::PALETTEENTRY> e = {{0, 0, 0, 0}, {128, 128, 128, 0}, {192, 192, 192, 0}, {255, 255, 255, 0}};
  HPALETTE pal = gif::MakePalette(e);
  gif::TGrayWindowsLookup windows(pal);
  EXPECT_EQ(windows.Colors(), 4);
  // 250 is 5 away from 255 but 58 away from 192, so the last entry wins.
  EXPECT_EQ(windows.Lookup(250, 250, 250, r, g, b), 3);
  EXPECT_EQ(windows.Lookup(130, 126, 128, r, g, b), 1);
  // The colour handed back is the palette entry's, not the 130 that was asked for.
  EXPECT_EQ(r, 128);
  plat::DeleteObject(pal);
}

TEST(GifExtensions, LookupReadsTheSameIdentifierAtEveryStep) {
  // An unregistered application whose data happens to be the loop identifier.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  b.insert(b.end(), {'!', 0xFF, 11});
  for (char c : std::string("VELTTESTAPP")) b.push_back(BYTE(c));
  // The application's own data is a sub-block of 11 bytes, the same length as the identifier
  // block, so a lookup that read on into the data would find a complete loop identifier there.
  b.push_back(11);
  for (char c : std::string("NETSCAPE2.0")) b.push_back(BYTE(c));
  b.push_back(0);
  b.insert(b.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'});
  TGIFImage img;
  Load(img, b);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  TGIFExtensionList* list = img.GetImages()->GetImage(0)->GetExtensions();
  ASSERT_EQ(list->Count(), 1);
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(list->GetExtension(0));
  ASSERT_NE(app, nullptr);
  // The 11 identifying bytes split into 8 of identifier and 3 of authentication.
  EXPECT_EQ(app->GetIdentifier(), "VELTTEST");
  EXPECT_EQ(app->GetAuthentication(), "APP");
  ASSERT_EQ(app->Blocks().size(), 1u);
  EXPECT_EQ(std::string(app->Blocks()[0].FData.begin(), app->Blocks()[0].FData.end()), "NETSCAPE2.0");
  EXPECT_EQ(Save(img), b);  // written back byte for byte
}

TEST(GifExtensions, IdentifierFields) {
  TGIFSubImage f(nullptr);
  TGIFApplicationExtension app(&f);
  app.SetIdentifier("AB");
  EXPECT_EQ(app.GetIdentifier(), "AB");
  // A short identifier is stored with a zero after it and spaces behind that; the getter returns
  // only what precedes the zero.
  EXPECT_EQ(app.Ident()[2], 0);
  EXPECT_EQ(app.Ident()[3], ' ');
  app.SetIdentifier("ABCDEFGHIJ");
  EXPECT_EQ(app.GetIdentifier(), "ABCDEFGH");
  app.SetAuthentication("XYZW");
  EXPECT_EQ(app.GetAuthentication(), "XYZ");
}

TEST(GifBitmap, TilingStepsByTheScreen) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({0, 0, 0});
  img.GetGlobalColorMap()->Add({0, 0, 255});
  img.GetHeader()->SetWidth(3);
  img.GetHeader()->SetHeight(2);
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(TRect(1, 0, 2, 1));  // one pixel at (1, 0) of a 3x2 screen
  f->SetPixel(0, 0, 1);
  img.Add(f);
  TBitmap canvas;
  canvas.SetSize(9, 4);
  canvas.GetCanvas()->GetBrush()->SetColor(plat::clWhite);
  canvas.GetCanvas()->FillRect(TRect(0, 0, 9, 4));
  // Tiles must step by the 3 x 2 screen, not by the 1 x 1 frame. Blue therefore lands in columns
  // 1, 4 and 7 of rows 0 and 2, and the white fill stays everywhere else.
  f->Draw(canvas.GetCanvas(), TRect(0, 0, 9, 4), false, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) {
      bool blue = x % 3 == 1 && y % 2 == 0;
      // Colours hold red in the low byte, so the map's {0, 0, 255} reads back as 0xFF0000.
      EXPECT_EQ(canvas.PixelColor(x, y), blue ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
    }
}

TEST(GifSubBlocks, WriterAndReaderGoOneWayEach) {
  plat::TMemoryStream ms;
  std::vector<BYTE> data(600);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 7);
  {
    gif::TGIFWriter w(&ms);
    w.Write(data.data(), int(data.size()));
    BYTE b;
    EXPECT_THROW(w.Read(&b, 1), GIFException);
    EXPECT_THROW(w.Seek(0, plat::soBeginning), GIFException);
  }
  // The writer does not end the data itself; the caller adds the zero that stops a reader.
  gif::WriteByte(&ms, 0);
  EXPECT_EQ(ms.GetSize(), 600 + 3 + 1);  // 255 + 255 + 90, three size bytes, the terminator
  ms.SetPosition(0);
  gif::TGIFReader r(&ms);
  std::vector<BYTE> back(700);
  // Asking for more than there is shows that the read crosses the sub-block edges and stops at the
  // terminator with 600.
  EXPECT_EQ(r.Read(back.data(), 700), 600);
  back.resize(600);
  EXPECT_EQ(back, data);
  EXPECT_THROW(r.Write(data.data(), 1), GIFException);
  // A sub-block cut short warns and hands out what is there.
  plat::TMemoryStream cut;
  // The size byte promises 5 bytes, but only 3 follow.
  const BYTE bytes[] = {5, 1, 2, 3};
  cut.WriteBuffer(bytes, 4);
  cut.SetPosition(0);
  gif::TGIFReader r2(&cut);
  int warnings = 0;
  r2.OnWarning = [&](const char*) { ++warnings; };
  BYTE buf[8];
  EXPECT_EQ(r2.Read(buf, 8), 3);
  EXPECT_EQ(warnings, 1);
}
