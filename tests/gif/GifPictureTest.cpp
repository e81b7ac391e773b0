// Frames as bitmaps: colours, masks, transparent drawing, and GIF pictures
// through TPicture and the clipboard.

#include <gtest/gtest.h>

#include <cstdio>

#include "gif/GIFImage.h"
#include "gif/GifTestUtil.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/windows/Clipbrd.h"

using namespace velt;
using namespace giftest;

namespace {

// An image of the given screen with one frame of pixels from `pix`.
std::unique_ptr<TGIFImage> MakeImage(int screenW, int screenH, TRect bounds, const std::vector<BYTE>& pix,
                                     int colors, int transparent = -1) {
  // The frame is created with `new` and given to the image by Add at the end; nothing here deletes
  // it, so the image is left as its owner.
  auto img = std::make_unique<TGIFImage>();
  img->GetHeader()->SetWidth(screenW);
  img->GetHeader()->SetHeight(screenH);
  for (const auto& c : Ramp(colors)) img->GetGlobalColorMap()->Add(c);
  auto* f = new TGIFSubImage(img.get());
  // The bounds size the pixel buffer, so they must be set before anything is copied into it. The
  // copy takes `pix.size()` bytes, so `pix` must not hold more than width times height of
  // `bounds`.
  f->SetBoundsRect(bounds);
  std::memcpy(f->GetData(), pix.data(), pix.size());
  // Index 0 is a valid transparent colour, so -1 stands for none, and such a frame gets no graphic
  // control extension.
  if (transparent >= 0) {
    auto* gce = new TGIFGraphicControlExtension(f);
    f->GetExtensions()->Add(gce);
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(transparent);
  }
  img->Add(f);
  return img;
}

// A COLORREF keeps red in its lowest byte: red 1, green 2, blue 3 give 0x030201.
plat::COLORREF RGBOf(const TGIFColor& c) { return plat::COLORREF(c.Red | (c.Green << 8) | (c.Blue << 16)); }

// Reads one pixel of a 32-bit cairo surface as a COLORREF. Cairo keeps red in bits 16 to 23, so
// red and blue change places: 0xFF0000 becomes 0x0000FF. The flush is needed before the memory is
// read directly, and the stride counts bytes, so the row is found before the cast to 32-bit words.
plat::COLORREF SurfacePixel(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const auto* row = cairo_image_surface_get_data(s) + std::size_t(y) * cairo_image_surface_get_stride(s);
  std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
  return plat::COLORREF(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

}  // namespace

TEST(GifBitmap, EmptyImageHasNoBitmap) {
  TGIFImage img;
  EXPECT_EQ(img.GetBitmap(), nullptr);
  EXPECT_TRUE(img.GetEmpty());
}

TEST(GifBitmap, FirstFrameColoursAndOwnership) {
  auto pix = Noise(6 * 4, 16, 3);
  auto img = MakeImage(6, 4, TRect(0, 0, 6, 4), pix, 16);
  TBitmap* b = img->GetBitmap();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(img->GetBitmap(), b);  // cached, owned by the image
  ASSERT_EQ(b->GetWidth(), 6);
  ASSERT_EQ(b->GetHeight(), 4);
  auto colors = Ramp(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(b->PixelColor(x, y), RGBOf(colors[pix[std::size_t(y * 6 + x)]]));
  // A second frame does not change the picture of the first.
  auto* f2 = new TGIFSubImage(img.get());
  // The second frame covers the same area but gets no pixels, so a picture taken from the wrong
  // frame could show up in the comparison.
  f2->SetBoundsRect(TRect(0, 0, 6, 4));
  img->Add(f2);
  // The bitmap is asked for again, because the pointer from before the Add may no longer be the
  // cached one.
  TBitmap* again = img->GetBitmap();
  EXPECT_EQ(again->PixelColor(0, 0), RGBOf(colors[pix[0]]));
}

TEST(GifBitmap, SmallFrameIsDrawnAtItsPlace) {
  std::vector<BYTE> pix(4, 2);
  // The right and bottom edges are exclusive: the 2x2 frame covers columns 3 and 4 and rows 2 and
  // 3. The bitmap still has the screen's 10x8, not the size of the frame.
  auto img = MakeImage(10, 8, TRect(3, 2, 5, 4), pix, 4);
  TBitmap* b = img->GetBitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetWidth(), 10);
  ASSERT_EQ(b->GetHeight(), 8);
  auto colors = Ramp(4);
  EXPECT_EQ(b->PixelColor(3, 2), RGBOf(colors[2]));
  EXPECT_EQ(b->PixelColor(4, 3), RGBOf(colors[2]));
  // Just outside two opposite corners the frame's colour must be missing; which colour stands
  // there instead is left open.
  EXPECT_NE(b->PixelColor(2, 2), RGBOf(colors[2]));
  EXPECT_NE(b->PixelColor(5, 4), RGBOf(colors[2]));
}

TEST(GifBitmap, MaskRowsAndBits) {
  // 17 pixels wide: mask rows of two 16-bit words.
  std::vector<BYTE> pix(17 * 2, 1);
  // The transparent index 3 goes to (0,0), (16,0) and (8,1): the first bit of a row, the first bit
  // of its second word and the first bit of its second byte.
  pix[0] = 3;
  pix[16] = 3;
  pix[17 + 8] = 3;
  auto img = MakeImage(17, 2, TRect(0, 0, 17, 2), pix, 4, 3);
  TGIFSubImage* f = img->GetImages()->GetImage(0);
  ASSERT_TRUE(f->HasMask());
  plat::BITMAP bm{};
  ASSERT_TRUE(plat::GetObjectW(f->GetMask(), sizeof(bm), &bm));
  EXPECT_EQ(bm.bmWidth, 17);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // 17 bits round up to 32, which makes 4 bytes.
  EXPECT_EQ(bm.bmWidthBytes, 4);
  cairo_surface_t* s = plat::GetBitmapSurface(f->GetMask());
  ASSERT_NE(s, nullptr);
  // White in the mask marks a transparent pixel, black one that is drawn.
  const plat::COLORREF white = 0xFFFFFF;
  EXPECT_EQ(SurfacePixel(s, 0, 0), white);
  EXPECT_EQ(SurfacePixel(s, 1, 0), 0u);
  EXPECT_EQ(SurfacePixel(s, 16, 0), white);
  EXPECT_EQ(SurfacePixel(s, 8, 1), white);
  // Column 7 is the last bit of the first byte and column 8 the first of the next, so a mask
  // shifted by one or with reversed bits fails here.
  EXPECT_EQ(SurfacePixel(s, 7, 1), 0u);
}

TEST(GifBitmap, NoMaskWhenTheTransparentIndexNeverOccurs) {
  std::vector<BYTE> pix(9, 1);
  auto img = MakeImage(3, 3, TRect(0, 0, 3, 3), pix, 4, 2);
  TGIFSubImage* f = img->GetImages()->GetImage(0);
  // The frame does carry a transparent index, 2, but its pixels are 1 throughout, so there is
  // nothing to mask out.
  EXPECT_FALSE(f->HasMask());
  EXPECT_EQ(f->GetMask(), nullptr);
}

TEST(GifBitmap, TransparentDrawingSameSizeAndStretched) {
  // Checkerboard of index 1 and the transparent index 0 on a red canvas.
  std::vector<BYTE> pix(16);
  // The parity of column plus row picks the index: i = 1 is (1,0) and gives 1, i = 5 is (1,1) and
  // gives 0.
  for (int i = 0; i < 16; ++i) pix[std::size_t(i)] = BYTE(((i % 4) + (i / 4)) % 2);
  auto img = MakeImage(4, 4, TRect(0, 0, 4, 4), pix, 2, 0);
  TGIFSubImage* f = img->GetImages()->GetImage(0);
  const plat::COLORREF red = 0x0000FF;
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    TBitmap canvas;
    canvas.SetSize(4 * scale, 4 * scale);
    canvas.GetCanvas()->GetBrush()->SetColor(plat::clRed);
    // The canvas is filled first, so a transparent pixel is recognised by the red that drawing
    // left alone.
    canvas.GetCanvas()->FillRect(TRect(0, 0, 4 * scale, 4 * scale));
    f->StretchDraw(canvas.GetCanvas(), TRect(0, 0, 4 * scale, 4 * scale), true, false);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // At scale 2 source column x covers 2x and 2x + 1, and the right one is read. For x = 3
        // that is column 7, the last of the canvas, so a stretch that falls short is noticed.
        plat::COLORREF c = canvas.PixelColor(x * scale + scale - 1, y * scale);
        if (pix[std::size_t(y * 4 + x)] == 0) {
          EXPECT_EQ(c, red) << x << "," << y;
        } else {
          EXPECT_EQ(c, RGBOf(Ramp(2)[1])) << x << "," << y;
        }
      }
  }
}

TEST(GifBitmap, AssignFromPaletteBitmapsKeepsTheirTables) {
  for (plat::TPixelFormat pf : {plat::pf1bit, plat::pf4bit, plat::pf8bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap b;
    b.SetPixelFormat(pf);
    b.SetSize(9, 3);
    int colors = pf == plat::pf1bit ? 2 : pf == plat::pf4bit ? 16 : 256;
    std::vector<plat::TRGBQuad> table(static_cast<std::size_t>(colors));
    // The members are blue, green, red. Red is i * 3 cut to a byte (i = 100 gives 300 - 256 = 44);
    // since 3 is odd, no two of the 256 entries share a red, and comparing red alone identifies an
    // entry.
    for (int i = 0; i < colors; ++i) table[std::size_t(i)] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    b.SetColorTable(table);
    plat::TDibImage di = b.GetImage();
    // The sum reaches 8 + 10 = 18, so the indices wrap at 2 and at 16 colours, while the 8-bit
    // bitmap uses just 0 to 18.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) di.SetPixelIndex(x, y, (x + y * 5) % colors);
    b.SetImage(di);
    TGIFImage img;
    img.Assign(&b);
    ASSERT_EQ(img.GetImages()->Count(), 1);
    TGIFSubImage* f = img.GetImages()->GetImage(0);
    // The whole table must arrive, including entries without a pixel, and the indices must not be
    // renumbered.
    ASSERT_EQ(f->GetColorMap()->GetCount(), colors);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) {
        int index = (x + y * 5) % colors;
        EXPECT_EQ(f->GetPixel(x, y), index);
        EXPECT_EQ(f->GetColorMap()->GetColor(index).Red, table[std::size_t(index)].rgbRed);
      }
    // And back: the bitmap of the image shows the same colours.
    TBitmap out;
    out.Assign(&img);
    EXPECT_EQ(out.PixelColor(4, 2), b.PixelColor(4, 2));
  }
}

TEST(GifPicture, LoadsByExtensionAndByContent) {
  auto img = MakeImage(5, 3, TRect(0, 0, 5, 3), Noise(15, 4, 9), 4);
  Bytes bytes = Save(*img);
  // The upper-case extension checks that the class is found whatever the case of the letters.
  std::string path = ::testing::TempDir() + "velt_gif_picture.GIF";
  {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    // Closing writes out the buffered bytes, so it must come before the picture opens the file.
    std::fclose(fp);
  }
  plat::TPicture pic;
  pic.LoadFromFile(plat::Utf8ToUnicode(path));
  ASSERT_NE(dynamic_cast<TGIFImage*>(pic.GetGraphic()), nullptr);
  EXPECT_EQ(pic.GetWidth(), 5);
  std::remove(path.c_str());
  // A stream has no name, so the signature alone must select the class, in either case.
  for (const char* sig : {"GIF", "gif"}) {
    Bytes b = bytes;
    std::memcpy(b.data(), sig, 3);
    plat::TMemoryStream ms;
    ms.WriteBuffer(b.data(), std::int64_t(b.size()));
    // Writing leaves the position at the end; loading starts from the current position.
    ms.SetPosition(0);
    plat::TPicture p2;
    p2.LoadFromStream(&ms);
    auto* g = dynamic_cast<TGIFImage*>(p2.GetGraphic());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetImages()->Count(), 1);
  }
}

TEST(GifPicture, OneCopyGivesBitmapAndGifFormats) {
  auto img = MakeImage(5, 3, TRect(0, 0, 5, 3), Noise(15, 4, 9), 4);
  plat::ResetClipboard();
  plat::Clipboard()->Open();
  plat::Clipboard()->Clear();
  // A single call inside one open clipboard must supply both formats, with no Clear between them.
  img->SaveToClipboard();
  plat::Clipboard()->Close();
  EXPECT_TRUE(plat::Clipboard()->HasFormat(plat::CF_DIB));
  ASSERT_TRUE(plat::Clipboard()->HasFormat(CF_GIF));
  std::vector<BYTE> data = plat::Clipboard()->GetBuffer(CF_GIF);
  plat::TPicture pic;
  pic.LoadFromClipboardFormat(CF_GIF, data);
  auto* back = dynamic_cast<TGIFImage*>(pic.GetGraphic());
  ASSERT_NE(back, nullptr);
  // Comparing saved bytes covers header, tables, extensions and pixels in one step.
  EXPECT_EQ(Save(*back), Save(*img));
  plat::ResetClipboard();
}

TEST(GifBitmap, NoGdiObjectsAreLeftBehind) {
  // The counts are taken before the block and compared after it, when the images, bitmaps and
  // canvas inside have been destroyed.
  std::size_t objects = plat::GdiLiveObjectCount();
  std::size_t dcs = plat::GdiLiveDCCount();
  {
    std::vector<BYTE> pix(16);
    for (int i = 0; i < 16; ++i) pix[std::size_t(i)] = BYTE(i % 3);
    auto img = MakeImage(6, 6, TRect(1, 1, 5, 5), pix, 4, 0);
    img->GetPalette();
    img->GetBitmap();
    TGIFSubImage* f = img->GetImages()->GetImage(0);
    ASSERT_TRUE(f->HasMask());
    f->GetPalette();
    TBitmap canvas;
    canvas.SetSize(12, 12);
    // The 4x4 frame is drawn at its own size and then stretched threefold, so objects made by
    // either way of drawing are counted.
    f->StretchDraw(canvas.GetCanvas(), TRect(0, 0, 4, 4), true, false);
    f->StretchDraw(canvas.GetCanvas(), TRect(0, 0, 12, 12), true, false);
    f->Draw(canvas.GetCanvas(), TRect(0, 0, 12, 12), true, true);
    img->Pack();
    // The bitmap is asked for again after Pack, so that one replaced on the way is counted too.
    img->GetBitmap();
    TGIFImage copy;
    copy.Assign(img.get());
    copy.GetBitmap();
  }
  EXPECT_EQ(plat::GdiLiveObjectCount(), objects);
  EXPECT_EQ(plat::GdiLiveDCCount(), dcs);
}
