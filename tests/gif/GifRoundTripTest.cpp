// GIF files through giflib both ways, and the stream rules shown by small files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "gif/GIFImage.h"
#include "platform/graphics/Bitmap.h"
#include "gif/GIFInternal.h"
#include "gif/GifTestUtil.h"

using namespace velt;
using namespace giftest;

namespace {

// Runs the library's initialisation before the first test. GoogleTest takes ownership of the
// object, so nothing here deletes it.
class GifEnv : public ::testing::Environment {
 public:
  void SetUp() override { GIFImageInitialize(); }
};
// Environments must be registered before the tests are started; initialising a variable at
// namespace scope does that ahead of `main`.
const auto* const gEnv = ::testing::AddGlobalTestEnvironment(new GifEnv);

// A hand-made file: header, global table of 2^(n+1) colours, blocks.
Bytes Header(int w, int h, int tableBits, const char* sig = "GIF89a") {
  // Builds the first 13 bytes, signature, size and three more, then the table if there is one.
  // Sizes are stored low byte first. `tableBits` may be 0 to 7, or negative for no table; with 0
  // the table has 2 colours and the result is 13 + 6 = 19 bytes.
  Bytes b(sig, sig + 6);
  b.insert(b.end(), {BYTE(w), BYTE(w >> 8), BYTE(h), BYTE(h >> 8)});
  if (tableBits < 0) {
    b.insert(b.end(), {0x00, 0, 0});
    return b;
  }
  // The top bit announces the table and the low three bits hold its size exponent, which is why
  // the loop below runs to `2 << tableBits`.
  b.insert(b.end(), {BYTE(0x80 | tableBits), 0, 0});
  for (int i = 0; i < (2 << tableBits); ++i) b.insert(b.end(), {BYTE(i * 40), BYTE(i), BYTE(255 - i)});
  return b;
}

// A 2x2 frame (image descriptor and LZW data) with pixels 0,1,1,0.
void Append2x2(Bytes& b) {
  // Ten bytes: separator, left, top, width and height as 16-bit values, then flags. Zero flags
  // mean no local table and no interlacing, so the file needs a global table.
  b.insert(b.end(), {',', 0, 0, 0, 0, 2, 0, 2, 0, 0});
  // Code size 2: clear(4) 0 1 1 at 3 bits, then 0 eoi(5) at 4 bits.
  b.insert(b.end(), {0x02, 0x03, 0x44, 0x02, 0x05, 0x00});
}

}  // namespace

TEST(GifCodec, TwoByTwoFixtureDecodes) {
  Bytes b = Header(2, 2, 0);
  Append2x2(b);
  b.push_back(';');
  TGIFImage img;
  Warnings w;
  w.Attach(img);
  Load(img, b);
  ASSERT_EQ(img.GetImages()->Count(), 1);
  TGIFSubImage* f = img.GetImages()->GetImage(0);
  EXPECT_EQ(f->GetPixel(0, 0), 0);
  EXPECT_EQ(f->GetPixel(1, 0), 1);
  EXPECT_EQ(f->GetPixel(0, 1), 1);
  EXPECT_EQ(f->GetPixel(1, 1), 0);
  // A well-formed file must load without a single warning, not just with the right pixels.
  EXPECT_TRUE(w.List.empty());
}

TEST(GifStream, SignatureAndBlockRules) {
  struct Case {
    const char* Name;
    Bytes Data;
    int Frames;
    // Null means that the load must give no warning.
    const char* Warning;
  };
  // `plain` has no trailer, so that the cases can put something behind the frame and end the file
  // themselves.
  Bytes plain = Header(2, 2, 0);
  Append2x2(plain);
  std::vector<Case> cases;
  {
    Bytes b = plain;
    b.push_back(';');
    cases.push_back({"plain", b, 1, nullptr});
  }
  {
    Bytes b = Header(2, 2, 0, "gif89a");
    Append2x2(b);
    b.push_back(';');
    cases.push_back({"lower-case signature", b, 1, nullptr});
  }
  {
    // The signature does not start the stream here; the reader must find it behind four foreign
    // bytes.
    Bytes b = {1, 2, 3, 4};
    b.insert(b.end(), plain.begin(), plain.end());
    b.push_back(';');
    cases.push_back({"4-byte prefix", b, 1, nullptr});
  }
  {
    Bytes b = Header(2, 2, 0, "GIFxyz");
    // Stray zeros stand both before the first frame and between the two, and neither run may end
    // the reading or cost a frame.
    b.insert(b.end(), {0, 0, 0});
    Append2x2(b);
    b.insert(b.end(), {0, 0});
    Append2x2(b);
    b.push_back(';');
    cases.push_back({"any version, zero bytes between blocks", b, 2, nullptr});
  }
  // The end of the stream after a complete block counts as the end of the image.
  cases.push_back({"no trailer", plain, 1, nullptr});
  {
    Bytes b = plain;
    // The unknown byte is reported, but the frame read before it is kept.
    b.insert(b.end(), {'X', ';'});
    cases.push_back({"unknown block byte", b, 1, "Unknown GIF block type"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage img;
    Warnings w;
    w.Attach(img);
    Load(img, c.Data);
    EXPECT_EQ(img.GetImages()->Count(), c.Frames);
    if (c.Warning) {
      EXPECT_TRUE(w.Has(c.Warning));
    } else {
      // The message is evaluated only when the check fails, so `front()` is not called on an empty
      // list.
      EXPECT_TRUE(w.List.empty()) << w.List.front();
    }
  }
  // The trailer reads the byte before the unknown one: a warning unless it is ";".
  TGIFImage img;
  Warnings w;
  w.Attach(img);
  Bytes b = plain;
  b.push_back('X');
  Load(img, b);
  EXPECT_TRUE(w.Has("Invalid Image trailer"));
}

TEST(GifStream, BadSignatureRaisesAndRestoresPosition) {
  Bytes b = {'N', 'O', 'T', 'G', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  plat::TMemoryStream ms;
  ms.WriteBuffer(b.data(), std::int64_t(b.size()));
  // Starting at 1 tells a restored position from a plain rewind to 0. The letters GIF do occur two
  // bytes further on, and the data is still refused.
  ms.SetPosition(1);
  TGIFImage img;
  try {
    img.LoadFromStream(&ms);
    // Reached only when nothing was thrown; without it a load that succeeds would pass the test
    // unnoticed.
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF signature");
  }
  EXPECT_EQ(ms.GetPosition(), 1);
}

TEST(GifStream, EmptyImageCannotBeSaved) {
  TGIFImage img;
  plat::TMemoryStream ms;
  try {
    img.SaveToStream(&ms);
    FAIL();
  } catch (const GIFException& e) {
    // An image without frames fails with the version message, so callers that look at the text
    // must expect this one.
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
}

TEST(GifStream, ThreeColourTableIsPaddedAndCommentsSplit) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({1, 2, 3});
  img.GetGlobalColorMap()->Add({4, 5, 6});
  img.GetGlobalColorMap()->Add({7, 8, 9});
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(TRect(0, 0, 3, 1));
  // Pixel 2 uses the last real colour, next to the padding entry.
  f->SetPixel(2, 0, 2);
  auto* c = new TGIFCommentExtension(f);
  // A sub-block holds at most 255 bytes, so the 300 characters cannot be written as one.
  c->Text() = {"one", std::string(300, 'x'), "three"};
  f->GetExtensions()->Add(c);
  img.Add(f);
  Bytes out = Save(img);
  // 13 bytes of header and 4 entries of 3 bytes, the padding included. This also guards the fixed
  // offsets read below.
  ASSERT_GT(out.size(), 13u + 12u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF89a");  // a comment needs 89a
  EXPECT_EQ(out[10] & 0x87, 0x81);                                 // table present, 2^(1+1) entries
  // Three colours end at 13 + 3 * 3 = 22, where the padding begins.
  EXPECT_EQ(Bytes(out.begin() + 22, out.begin() + 25), Bytes({0, 0, 0}));  // the fourth entry is black
  TGIFImage back;
  Load(back, out);
  auto* comment = dynamic_cast<TGIFCommentExtension*>(back.GetImages()->GetImage(0)->GetExtensions()->GetExtension(0));
  ASSERT_NE(comment, nullptr);
  // The 300 characters return as two strings of 255 and 45; the reader makes one string of each
  // sub-block and does not join them.
  std::vector<std::string> expect = {"one", std::string(255, 'x'), std::string(45, 'x'), "three"};
  EXPECT_EQ(comment->Text(), expect);
  EXPECT_EQ(back.GetImages()->GetImage(0)->GetPixel(2, 0), 2);
}

TEST(GifStream, FrameWithoutExtensionsIs87a) {
  TGIFImage img;
  img.GetGlobalColorMap()->Add({1, 2, 3});
  img.GetGlobalColorMap()->Add({4, 5, 6});
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(TRect(0, 0, 1, 1));
  img.Add(f);
  Bytes out = Save(img);
  // With no extension in the image, the older version is written.
  EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF87a");
}

TEST(GifStream, LoopExtensionWithShortSubBlockRaises) {
  Bytes b = Header(2, 2, 0);
  // An application extension: introducer, label and the length of the 11-character identifier that
  // follows.
  b.insert(b.end(), {'!', 0xFF, 11});
  for (char ch : std::string("NETSCAPE2.0")) b.push_back(BYTE(ch));
  // The loop sub-block should be 3 bytes long, a 1 and a 16-bit count. This one declares 2 and
  // holds 1 and 5, so the high byte of the count is missing; a valid frame follows, yet the load
  // must raise.
  b.insert(b.end(), {2, 1, 5, 0});
  Append2x2(b);
  b.push_back(';');
  TGIFImage img;
  try {
    Load(img, b);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid GIF data");
  }
}

TEST(GifCodec, InterlacedRowOrderOfSmallFrames) {
  // Each row's pixels carry the row number; encoded interlaced, decoded back.
  for (int h = 1; h <= 9; ++h) {
    SCOPED_TRACE(h);
    TGIFImage img;
    // Row numbers reach 8, so 16 colours keep each of them a valid index.
    for (int i = 0; i < 16; ++i) img.GetGlobalColorMap()->Add({BYTE(i), 0, 0});
    auto* f = new TGIFSubImage(&img);
    f->SetBoundsRect(TRect(0, 0, 3, h));
    f->SetInterlaced(true);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3; ++x) f->SetPixel(x, y, BYTE(y));
    img.Add(f);
    Bytes out = Save(img);
    TGIFImage back;
    Load(back, out);
    TGIFSubImage* g = back.GetImages()->GetImage(0);
    EXPECT_TRUE(g->GetInterlaced());
    // GetPixel counts rows from the top even in an interlaced frame; the stored order must not
    // show here.
    for (int y = 0; y < h; ++y) EXPECT_EQ(g->GetPixel(1, y), y);
  }
}

TEST(GifCodec, LocalTableKeepsInterlaceFlag) {
  TGIFImage img;
  auto* f = new TGIFSubImage(&img);
  f->GetColorMap()->Add({1, 1, 1});
  f->GetColorMap()->Add({2, 2, 2});
  f->SetBoundsRect(TRect(0, 0, 2, 5));
  f->SetInterlaced(true);
  img.Add(f);
  Bytes out = Save(img);
  // Header 13 bytes, no global table; then the descriptor.
  ASSERT_EQ(out[13], ',');
  // The flags are the tenth byte of the descriptor: local table, interlaced, and size exponent 0
  // for two colours. Both flags share this byte, so setting one must not wipe the other.
  EXPECT_EQ(out[13 + 9], 0x80 | 0x40 | 0x00);
}

TEST(GifCodec, LzwAndRleEncodeEveryShape) {
  struct Shape {
    int W, H, Colors;
    bool Interlace;
  };
  for (TGIFCompression comp : {gcLZW, gcRLE})
    for (Shape s : {Shape{1, 1, 2, false}, Shape{7, 5, 2, true}, Shape{64, 64, 4, false}, Shape{37, 11, 8, false},
                    Shape{200, 150, 16, true}, Shape{300, 300, 256, false}, Shape{1000, 1, 256, false}}) {
      SCOPED_TRACE(std::to_string(s.W) + "x" + std::to_string(s.H) + " colours " + std::to_string(s.Colors) +
                   (comp == gcRLE ? " RLE" : " LZW"));
      TGIFImage img;
      img.SetCompression(comp);
      for (const auto& c : Ramp(s.Colors)) img.GetGlobalColorMap()->Add(c);
      auto* f = new TGIFSubImage(&img);
      f->SetBoundsRect(TRect(0, 0, s.W, s.H));
      f->SetInterlaced(s.Interlace);
      auto pix = Noise(s.W * s.H, s.Colors, unsigned(s.W * 31 + s.H));
      std::memcpy(f->GetData(), pix.data(), pix.size());
      img.Add(f);
      Bytes out = Save(img);
      TGIFImage back;
      Warnings w;
      w.Attach(back);
      Load(back, out);
      EXPECT_TRUE(w.List.empty());
      ASSERT_EQ(back.GetImages()->Count(), 1);
      TGIFSubImage* g = back.GetImages()->GetImage(0);
      // The sizes must agree first, because the comparison below reads `pix.size()` bytes from the
      // frame.
      ASSERT_EQ(g->GetDataSize(), std::int64_t(pix.size()));
      EXPECT_EQ(std::memcmp(g->GetData(), pix.data(), pix.size()), 0);
    }
}

TEST(GifCodec, PixelBeyondTheTableRaisesWhenSaving) {
  TGIFImage img;
  auto* f = new TGIFSubImage(&img);
  f->GetColorMap()->Add({1, 1, 1});
  f->GetColorMap()->Add({2, 2, 2});
  f->GetColorMap()->Add({3, 3, 3});
  f->SetBoundsRect(TRect(0, 0, 2, 1));
  // In the file three colours would be padded to four, so index 3 would even be readable there.
  // The check must go by the three colours of the map.
  f->SetPixel(1, 0, 3);
  img.Add(f);
  try {
    Save(img);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
}

TEST(GifColorMap, TableRules) {
  TGIFImage img;
  TGIFColorMap* m = img.GetGlobalColorMap();
  for (int i = 0; i < 256; ++i) m->Add({BYTE(i), 0, 0});
  // 256 colours are the limit. AddUnique still works on the full table, because it finds the
  // colour at index 5 and adds nothing.
  EXPECT_THROW(m->Add({1, 2, 3}), GIFException);
  EXPECT_EQ(m->AddUnique({5, 0, 0}), 5);
  m->Clear();
  for (int i = 0; i < 6; ++i) m->Add({BYTE(i), 0, 0});
  // Entry 5 becomes a duplicate of entry 2. The search then answers with the later one, and once
  // the table is marked as optimized with the earlier one.
  m->SetColor(5, {2, 0, 0});
  EXPECT_EQ(m->IndexOf({2, 0, 0}), 5);
  m->SetOptimized(true);
  EXPECT_EQ(m->IndexOf({2, 0, 0}), 2);
  // Six colours need 3 bits, as 2 bits reach just 4.
  EXPECT_EQ(m->GetBitsPerPixel(), 3);
  EXPECT_THROW(m->Delete(6), GIFException);
}

// Colour tables come in from a palette, a DIB colour table and a device
// context's bitmap with their colours in order (red, green and blue taken
// from the right bytes), and go out as a palette that does not collapse
// entries; an empty table has no colour to give.
TEST(GifColorMap, ImportsAndExportsKeepEveryColourInItsPlace) {
  TGIFImage img;
  TGIFColorMap* m = img.GetGlobalColorMap();
  EXPECT_EQ(m->ExportPalette(), nullptr) << "nothing to export";
  EXPECT_THROW(m->GetColor(0), GIFException) << "the table is empty";
  const plat::TRGBQuad Table[3] = {{10, 20, 30, 0}, {0, 0, 255, 0}, {255, 128, 0, 0}};  // blue, green, red
  const TGIFColor Want[3] = {{30, 20, 10}, {255, 0, 0}, {0, 128, 255}};
  // An ASSERT inside the lambda leaves the lambda, not the test; the trace names the import that
  // failed.
  auto Same = [&](TGIFColorMap* M, const char* What) {
    SCOPED_TRACE(What);
    ASSERT_EQ(M->GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(M->GetColor(i) == Want[i]) << i;
  };
  m->ImportColorTable(Table, 3);
  Same(m, "a DIB colour table");
  plat::HPALETTE Pal = m->ExportPalette();
  ASSERT_NE(Pal, nullptr);
  plat::PALETTEENTRY E[4];
  // Four entries are asked for and three must come back, which shows that the palette was not
  // padded.
  ASSERT_EQ(plat::GetPaletteEntries(Pal, 0, 4, E), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(E[i].peRed, Want[i].Red) << i;
    EXPECT_EQ(E[i].peFlags, plat::PC_NOCOLLAPSE) << i;
  }
  TGIFImage other;
  other.GetGlobalColorMap()->ImportPalette(Pal);
  // The palette is deleted before the colours are checked, so the map must have copied them.
  plat::DeleteObject(Pal);
  Same(other.GetGlobalColorMap(), "a palette");
  plat::TBitmap Bmp;
  Bmp.SetPixelFormat(plat::pf8bit);
  Bmp.SetSize(2, 2);
  plat::RGBQUAD Dib[3];
  for (int i = 0; i < 3; ++i) Dib[i] = plat::RGBQUAD{Table[i].rgbBlue, Table[i].rgbGreen, Table[i].rgbRed, 0};
  // The table is set through the device context of the canvas, which is also where the import
  // reads it from.
  ASSERT_EQ(plat::SetDIBColorTable(Bmp.GetCanvas()->GetHandle(), 0, 3, Dib), 3u);
  TGIFImage third;
  third.GetGlobalColorMap()->ImportDIBColors(Bmp.GetCanvas()->GetHandle());
  // Three entries were set, but an 8-bit bitmap has 256 and the import takes the lot.
  ASSERT_EQ(third.GetGlobalColorMap()->GetCount(), 256) << "the bitmap's whole table";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(third.GetGlobalColorMap()->GetColor(i) == Want[i]) << i;
  // More than a table holds is cut at 256; no table is an empty table.
  std::vector<plat::TRGBQuad> Big(300);
  m->ImportColorTable(Big.data(), 300);
  EXPECT_EQ(m->GetCount(), 256);
  // A null pointer outweighs the count of 5 and empties the map that held 256 colours.
  m->ImportColorTable(nullptr, 5);
  EXPECT_EQ(m->GetCount(), 0);
}

TEST(GifColorMap, OptimizeDropsUnusedKeepsBackground) {
  TGIFImage img;
  TGIFColorMap* m = img.GetGlobalColorMap();
  for (int i = 0; i < 4; ++i) m->Add({BYTE(10 * i), 0, 0});
  img.GetHeader()->SetBackgroundColorIndex(3);  // colour (30,0,0), used by no pixel
  auto* f = new TGIFSubImage(&img);
  f->SetBoundsRect(TRect(0, 0, 4, 1));
  // Index 2 occurs twice, 1 and 0 once, so 2 should move to the front.
  const BYTE pix[4] = {2, 2, 1, 0};
  std::memcpy(f->GetData(), pix, 4);
  img.Add(f);
  ASSERT_TRUE(m->Optimize());
  // By use: 2, then 1 and 0; the background colour stays.
  EXPECT_EQ(m->GetColor(0).Red, 20);
  // The background entry may have moved, so its index is read again and its colour checked, not
  // the old number.
  int bg = img.GetBackgroundColorIndex();
  ASSERT_LT(bg, m->GetCount());
  EXPECT_EQ(m->GetColor(bg).Red, 30);
  // Optimize renumbers the pixels together with the table. Entry i had red 10 * i, so the original
  // index tells which colour the pixel must still show.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(m->GetColor(f->GetPixel(x, 0)).Red, 10 * pix[x]);
}

TEST(GifLookup, LookupCases) {
  BYTE r, g, b;
  gif::TNetscapeColorLookup web;
  // The web palette is numbered 36 * red + 6 * green + blue with levels 0 to 5 in steps of 51: 255
  // is level 5 and 102 level 2, so 180 + 12 + 0 = 192.
  EXPECT_EQ(web.Lookup(254, 128, 0, r, g, b), 192);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 102);
  gif::TMonochromeLookup mono;
  EXPECT_EQ(mono.Lookup(127, 127, 127, r, g, b), 0);
  EXPECT_EQ(mono.Lookup(128, 128, 128, r, g, b), 1);
  std::vector<plat::PALETTEENTRY> e(12);
  for (int i = 0; i < 12; ++i) e[std::size_t(i)] = {BYTE(i * 20), BYTE(i * 20), 0, 0};
  // Entries 3 and 9 are now both (60,60,0), and the lookup must answer with the lower one.
  e[9] = e[3];
  HPALETTE pal = gif::MakePalette(e);
  gif::TFastColorLookup fast(pal);
  EXPECT_EQ(fast.Lookup(60, 60, 0, r, g, b), 3);
  // No entry matches exactly; entry 5, (100,100,0), is the nearest.
  EXPECT_EQ(fast.Lookup(101, 99, 2, r, g, b), 5);
  plat::DeleteObject(pal);
  EXPECT_EQ(BytesPerScanline(1, 1, 32), 4);
  EXPECT_EQ(BytesPerScanline(3, 8, 32), 4);
  // The arguments are pixels, bits per pixel and alignment in bits: 10 * 24 = 240 bits round up to
  // 256, which is 32 bytes. In the same way 1 bit and 24 bits both round up to 4 bytes.
  EXPECT_EQ(BytesPerScanline(10, 24, 32), 32);
}

#ifdef VELT_HAVE_GIFLIB

namespace {

// Compares a loaded image with giflib's reading of a file, frame by frame. A failed ASSERT leaves
// just this helper, so the calling test goes on and can still close `g`.
void ExpectSameAsGiflib(TGIFImage& img, GifFileType* g) {
  ASSERT_EQ(img.GetImages()->Count(), g->ImageCount);
  EXPECT_EQ(img.GetWidth(), g->SWidth);
  EXPECT_EQ(img.GetHeight(), g->SHeight);
  // giflib shows a missing global table as a null pointer, we as a map without colours.
  EXPECT_EQ(img.GetGlobalColorMap()->GetCount() > 0, g->SColorMap != nullptr);
  for (int i = 0; i < g->ImageCount; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const SavedImage& si = g->SavedImages[i];
    TGIFSubImage* f = img.GetImages()->GetImage(i);
    EXPECT_EQ(f->GetLeft(), si.ImageDesc.Left);
    EXPECT_EQ(f->GetTop(), si.ImageDesc.Top);
    // Width and height must match before the pixels are compared, as the comparison relies on
    // giflib's size for our buffer.
    ASSERT_EQ(f->GetWidth(), si.ImageDesc.Width);
    ASSERT_EQ(f->GetHeight(), si.ImageDesc.Height);
    EXPECT_EQ(f->GetInterlaced(), bool(si.ImageDesc.Interlace));
    std::vector<unsigned char> natural(si.RasterBits, si.RasterBits + std::size_t(si.ImageDesc.Width) * si.ImageDesc.Height);
    EXPECT_EQ(std::memcmp(f->GetData(), natural.data(), natural.size()), 0);
    // A local table takes precedence over the global one, the same choice GetActiveColorMap has to
    // make.
    const ColorMapObject* cm = si.ImageDesc.ColorMap ? si.ImageDesc.ColorMap : g->SColorMap;
    TGIFColorMap* ours = f->GetActiveColorMap();
    ASSERT_NE(cm, nullptr);
    // The table in a file is padded to a power of two, while a map built in memory can be shorter:
    // one colour against two. So the comparison ends with the shorter table.
    for (int c = 0; c < ours->GetCount() && c < cm->ColorCount; ++c) {
      TGIFColor col = ours->GetColor(c);
      EXPECT_EQ(col.Red, cm->Colors[c].Red);
      EXPECT_EQ(col.Green, cm->Colors[c].Green);
      EXPECT_EQ(col.Blue, cm->Colors[c].Blue);
    }
    GraphicsControlBlock gcb;
    bool hasGcb = DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK;
    TGIFGraphicControlExtension* gce = f->GetGraphicControlExtension();
    EXPECT_EQ(hasGcb, gce != nullptr);
    // The check above does not stop on a mismatch, so both are tested again before they are used.
    if (hasGcb && gce) {
      EXPECT_EQ(gce->GetDelay(), gcb.DelayTime);
      EXPECT_EQ(int(gce->GetDisposal()), gcb.DisposalMode);
      // giflib reports -1 when no colour is transparent, so ours is mapped to the same value.
      EXPECT_EQ(gce->GetTransparent() ? gce->GetTransparentColorIndex() : -1, gcb.TransparentColor);
    }
  }
}

Picture Sample(int colors, bool local, bool interlace, int w, int h) {
  Picture p;
  p.Width = w;
  p.Height = h;
  // The colours go into exactly one of the two tables, so the readers cannot fall back on the
  // other.
  if (!local) p.Global = Ramp(colors);
  Frame f;
  f.Width = w;
  f.Height = h;
  f.Interlace = interlace;
  if (local) f.Local = Ramp(colors);
  f.Pixels = Noise(w * h, colors, unsigned(colors + w));
  p.Frames.push_back(f);
  return p;
}

}  // namespace

TEST(GifGiflib, FilesFromGiflibLoadWithTheSameIndicesAndTables) {
  std::vector<Picture> pics;
  for (int colors : {2, 16, 256})
    for (bool local : {false, true}) pics.push_back(Sample(colors, local, false, 23, 17));
  // Nine interlaced heights, so that passes with no rows or a single row occur here too.
  for (int h = 1; h <= 9; ++h) pics.push_back(Sample(16, false, true, 5, h));
  pics.push_back(Sample(256, true, true, 41, 301));
  pics.push_back(Sample(2, false, false, 1, 1));
  {
    Picture p = Sample(16, false, false, 20, 10);
    Frame f2 = p.Frames[0];
    f2.Left = 4;
    f2.Top = 2;
    f2.Width = 8;
    f2.Height = 5;
    f2.Pixels = Noise(40, 16, 5);
    f2.Transparent = 3;
    f2.Delay = 25;
    f2.Disposal = 2;
    f2.Local = Ramp(4);
    // The noise was made for 16 colours but the local table has 4. The mask keeps the low two
    // bits, so 13 becomes 1, and leaves no index outside the table.
    for (auto& px : f2.Pixels) px &= 3;
    f2.Comment = "made by giflib";
    p.Frames.push_back(f2);
    p.Loops = 3;
    pics.push_back(p);
  }
  for (std::size_t i = 0; i < pics.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    Bytes file = GiflibWrite(pics[i]);
    ReadState st;
    GifFileType* g = GiflibRead(file, st);
    ASSERT_NE(g, nullptr);
    TGIFImage img;
    Warnings w;
    w.Attach(img);
    Load(img, file);
    EXPECT_TRUE(w.List.empty());
    ExpectSameAsGiflib(img, g);
    // And both read the indices giflib was given, interlaced or not.
    ASSERT_EQ(img.GetImages()->Count(), int(pics[i].Frames.size()));
    for (std::size_t k = 0; k < pics[i].Frames.size(); ++k) {
      const auto& want = pics[i].Frames[k].Pixels;
      // Comparing with the indices that went in catches an error that both readers would share.
      EXPECT_EQ(Bytes(img.GetImages()->GetImage(int(k))->GetData(), img.GetImages()->GetImage(int(k))->GetData() + want.size()), want)
          << "frame " << k;
    }
    int err;
    // Closing frees the saved images as well, so it comes after the last comparison that uses
    // them.
    DGifCloseFile(g, &err);
  }
}

TEST(GifGiflib, FilesWeWriteLoadInGiflibUnchanged) {
  Picture p = Sample(16, false, false, 30, 20);
  {
    Frame f2;
    f2.Left = 3;
    f2.Top = 4;
    f2.Width = 10;
    f2.Height = 9;
    f2.Interlace = true;
    f2.Local = Ramp(2);
    f2.Pixels = Noise(90, 2, 9);
    f2.Transparent = 1;
    f2.Delay = 7;
    f2.Disposal = 3;
    f2.Comment = "second frame";
    p.Frames.push_back(f2);
  }
  // A count of 0 is written into the loop extension, unlike having no loop at all; the check below
  // looks for that zero.
  p.Loops = 0;
  p.UnknownAppData = {1, 2, 3, 4, 5};
  for (const char* loopId : {"NETSCAPE2.0", "ANIMEXTS1.0"})
    for (TGIFCompression comp : {gcLZW, gcRLE}) {
      SCOPED_TRACE(std::string(loopId) + (comp == gcRLE ? " RLE" : " LZW"));
      p.LoopId = loopId;
      Bytes file = GiflibWrite(p);
      TGIFImage img;
      Load(img, file);
      // The same loaded image is saved with either compression, and giflib must read back the same
      // pixels.
      img.SetCompression(comp);
      Bytes ours = Save(img);
      ReadState st;
      GifFileType* g = GiflibRead(ours, st);
      ASSERT_NE(g, nullptr);
      ExpectSameAsGiflib(img, g);
      // Loop count, comment and the unknown application data survive.
      const SavedImage& s0 = g->SavedImages[0];
      bool loop = false, app = false;
      // giflib keeps the identifier and its data as two neighbouring blocks, hence the look at k +
      // 1 and the loop that ends one block early.
      for (int k = 0; k + 1 < s0.ExtensionBlockCount; ++k) {
        const ExtensionBlock& e = s0.ExtensionBlocks[k];
        if (e.Function != APPLICATION_EXT_FUNC_CODE) continue;
        const ExtensionBlock& d = s0.ExtensionBlocks[k + 1];
        // The data is a 1 followed by the 16-bit count, low byte first. The identifier is compared
        // over 11 bytes because it has no terminating zero.
        if (std::memcmp(e.Bytes, loopId, 11) == 0) loop = d.ByteCount == 3 && d.Bytes[0] == 1 && d.Bytes[1] == 0;
        if (std::memcmp(e.Bytes, "VELTTESTAPP", 11) == 0)
          app = d.ByteCount == 5 && std::memcmp(d.Bytes, p.UnknownAppData.data(), 5) == 0;
      }
      EXPECT_TRUE(loop);
      EXPECT_TRUE(app);
      bool comment = false;
      for (int k = 0; k < g->SavedImages[1].ExtensionBlockCount; ++k) {
        const ExtensionBlock& e = g->SavedImages[1].ExtensionBlocks[k];
        // The block is not zero-terminated either, so the string is built from the stored length.
        if (e.Function == COMMENT_EXT_FUNC_CODE)
          comment = std::string((char*)e.Bytes, std::size_t(e.ByteCount)) == "second frame";
      }
      EXPECT_TRUE(comment);
      int err;
      DGifCloseFile(g, &err);
    }
}

namespace {

Bytes ReadFile(const std::string& path) {
  Bytes b;
  // A file that cannot be opened gives an empty result, which CheckPeerFile then reports.
  if (std::FILE* fp = std::fopen(path.c_str(), "rb")) {
    unsigned char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(fp);
  }
  return b;
}

// Loads a file a peer made, with giflib and with us, and compares.
void CheckPeerFile(const std::string& path) {
  SCOPED_TRACE(path);
  Bytes file = ReadFile(path);
  ASSERT_FALSE(file.empty());
  ReadState st;
  GifFileType* g = GiflibRead(file, st);
  ASSERT_NE(g, nullptr);
  TGIFImage img;
  Load(img, file);
  ExpectSameAsGiflib(img, g);
  int err;
  DGifCloseFile(g, &err);
  // A failed ASSERT returns before this point and leaves the file in place to be looked at.
  std::remove(path.c_str());
}

}  // namespace

TEST(GifPeers, FilesFromImageMagickLoadAsGiflibReadsThem) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  // A name of this process: test runs of other builds may share the folder.
  std::string dir = ::testing::TempDir() + "velt" + std::to_string(getpid()) + "_";
  // One run of convert writes all four files.
  const char* names[] = {"im_plasma.gif", "im_anim.gif", "im_interlaced.gif", "im_transparent.gif"};
  // The fixed seed keeps the pictures the same from run to run. Each group deletes its images
  // after writing them, or they would end up in the next file as extra frames; the animation has
  // three, so it deletes the whole range.
  std::string cmd = "MAGICK_THREAD_LIMIT=1 convert -seed 7 \\( -size 37x23 radial-gradient:yellow-purple -colors 64 -write " +
                    dir + names[0] + " +delete \\) \\( -delay 10 -size 20x12 xc:red xc:blue gradient:green-yellow -loop 0 -write " +
                    dir + names[1] + " -delete 0--1 \\) \\( -size 31x29 gradient:white-navy -colors 16 -interlace GIF -write " +
                    dir + names[2] + " +delete \\) -size 30x30 xc:none -fill blue -draw \"circle 15,15 15,5\" " + dir +
                    names[3] + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  for (const char* name : names) CheckPeerFile(dir + name);
}

TEST(GifPeers, FilesFromPilLoadAsGiflibReadsThem) {
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "PIL (python3-pil) is not installed";
  // A name of this process: test runs of other builds may share the folder.
  std::string dir = ::testing::TempDir() + "velt" + std::to_string(getpid()) + "_";
  // `d` is a prefix for file names, not a folder. The palette is 16 colours and 720 zero bytes,
  // 768 in total; adding `i` to the pixels makes the three frames differ.
  std::string script =
      "from PIL import Image\n"
      "import sys\n"
      "d=sys.argv[1]\n"
      "fr=[]\n"
      "for i in range(3):\n"
      "  f=Image.new('P',(19,13))\n"
      "  f.putpalette([(k*37+i)%256 for k in range(48)]+[0]*720)\n"
      "  f.putdata([(x*y+i)%16 for y in range(13) for x in range(19)])\n"
      "  fr.append(f)\n"
      "fr[0].save(d+'pil_anim.gif',save_all=True,append_images=fr[1:],loop=2,duration=70,transparency=5,comment=b'pil')\n"
      "g=Image.linear_gradient('L').resize((40,30))\n"
      "g.save(d+'pil_grey.gif')\n";
  std::string scriptPath = dir + "velt_make_gifs.py";
  std::FILE* fp = std::fopen(scriptPath.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  std::fputs(script.c_str(), fp);
  // The script must be closed, and so written out, before Python starts to read it.
  std::fclose(fp);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + dir).c_str()), 0);
  std::remove(scriptPath.c_str());
  CheckPeerFile(dir + "pil_anim.gif");
  CheckPeerFile(dir + "pil_grey.gif");
}

TEST(GifGiflib, BitmapShowsTheColoursGiflibDecodes) {
  Picture p = Sample(256, true, true, 33, 21);
  // Pixels of index 7 are compared like the others: the bitmap shows their table colour, and
  // transparency does not change it.
  p.Frames[0].Transparent = 7;
  Bytes file = GiflibWrite(p);
  ReadState st;
  GifFileType* g = GiflibRead(file, st);
  ASSERT_NE(g, nullptr);
  TGIFImage img;
  Load(img, file);
  TBitmap* b = img.GetBitmap();
  ASSERT_NE(b, nullptr);
  const SavedImage& si = g->SavedImages[0];
  // The sample has a local table, so this pointer is set and the global table is not needed.
  const ColorMapObject* cm = si.ImageDesc.ColorMap;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x) {
      GifColorType c = cm->Colors[si.RasterBits[y * 33 + x]];
      ASSERT_EQ(b->PixelColor(x, y), plat::COLORREF(c.Red | (c.Green << 8) | (c.Blue << 16))) << x << "," << y;
    }
  int err;
  DGifCloseFile(g, &err);
}

TEST(GifGiflib, OneAndTwoColourFramesUseCodeSizeTwo) {
  for (int colors : {1, 2}) {
    SCOPED_TRACE(colors);
    TGIFImage img;
    auto* f = new TGIFSubImage(&img);
    for (int i = 0; i < colors; ++i) f->GetColorMap()->Add({BYTE(100 + i), 0, 0});
    f->SetBoundsRect(TRect(0, 0, 5, 3));
    // With a single colour the pixels stay 0, since index 1 would lie outside the table.
    if (colors == 2) f->SetPixel(4, 2, 1);
    img.Add(f);
    Bytes out = Save(img);
    // Header, no global table, descriptor, a 2-entry local table, then the code size.
    ASSERT_GT(out.size(), 13u + 10u + 6u);
    // One bit would do for two colours, but GIF data starts at code size 2. The single colour is
    // padded to two entries, so the offset of 29 holds in both rounds.
    EXPECT_EQ(out[13 + 10 + 6], 2);
    ReadState st;
    GifFileType* g = GiflibRead(out, st);
    ASSERT_NE(g, nullptr);
    ExpectSameAsGiflib(img, g);
    int err;
    DGifCloseFile(g, &err);
  }
}

TEST(GifGiflib, LzwOutputNoLargerThanGiflibAndClearsAfterFullTable) {
  // Noise of 256 colours fills the table many times over.
  Picture p = Sample(256, false, false, 400, 300);
  Bytes theirs = GiflibWrite(p);
  TGIFImage img;
  Load(img, theirs);
  Bytes ours = Save(img);
  // The 120000 noisy pixels make an encoder that wastes codes, or resets its table too early,
  // clearly larger; 16 bytes are allowed for small differences.
  EXPECT_LE(ours.size(), theirs.size() + 16);
  ReadState st;
  GifFileType* g = GiflibRead(ours, st);
  ASSERT_NE(g, nullptr);
  // A small file proves nothing by itself, so giflib must also decode it to the same pixels.
  ExpectSameAsGiflib(img, g);
  int err;
  DGifCloseFile(g, &err);
}

#endif
