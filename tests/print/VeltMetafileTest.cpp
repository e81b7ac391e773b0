// The report's metafile picture: images shared until changed, sizes in
// pixels and 0.01 mm for pictures from EMF and WMF, the palette an EMF
// carries, the clipboard, the file forms and the recording canvas.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/Clipbrd.h"
#include "print/VeltMetafile.h"

using namespace plat;
using namespace velt;

namespace {

// A picture of a blue box in the left half of a 100 x 50 pixel frame.
void RecordBox(TMetafileEn& M, const UnicodeString& By = {}, const UnicodeString& What = {}) {
  M.SetWidth(100);
  M.SetHeight(50);
  TMetafileCanvasEn canvas(&M, nullptr, By, What);
  canvas.GetBrush()->SetColor(clBlue);
  canvas.FillRect(Rect(0, 0, 50, 50));
}

TColor PixelOf(TGraphic& G, int X, int Y, int W = 100, int H = 50) {
  TBitmap b;
  b.SetSize(W, H);
  b.GetCanvas()->StretchDraw(Rect(0, 0, W, H), &G);
  return b.GetCanvas()->GetPixel(X, Y);
}

// An EMF of a 10 x 10 pixel frame whose end record carries N palette entries.
std::vector<BYTE> EmfWithPalette(uint32_t N) {
  std::vector<BYTE> b;
  auto put = [&](uint32_t v) { b.insert(b.end(), reinterpret_cast<BYTE*>(&v), reinterpret_cast<BYTE*>(&v) + 4); };
  put(1), put(108);
  for (uint32_t v : {0u, 0u, 9u, 9u, 0u, 0u, 264u, 264u}) put(v);
  put(0x464D4520), put(0x10000), put(0), put(2), put(1), put(0), put(0), put(N);
  for (uint32_t v : {960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u}) put(v);
  put(14), put(20 + 4 * N), put(N), put(16);
  for (uint32_t i = 0; i < N; ++i) put(i * 0x010101u);
  put(20 + 4 * N);
  const uint32_t total = uint32_t(b.size());
  std::memcpy(b.data() + 48, &total, 4);
  return b;
}

}  // namespace

TEST(VeltMetafile, CopiesShareTheImageUntilOneChanges) {
  TMetafileEn a, b;
  EXPECT_TRUE(a.GetEmpty()) << "a new picture holds nothing";
  RecordBox(a, u"velt", u"box");
  EXPECT_FALSE(a.GetEmpty());
  EXPECT_EQ(a.GetCreatedBy(), u"velt");
  EXPECT_EQ(a.GetDescription(), u"box");
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  b.Assign(&a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.GetHandle(), a.GetHandle()) << "shared";
  b.SetMMWidth(b.GetMMWidth() * 2);
  EXPECT_NE(b.GetHandle(), a.GetHandle()) << "made its own before changing";
  EXPECT_EQ(b.GetMMWidth(), 2 * a.GetMMWidth());
  EXPECT_EQ(PixelOf(a, 25, 25), clBlue);
  EXPECT_EQ(PixelOf(b, 25, 25), clBlue);
  // The shared image outlives the picture it came from.
  {
    TMetafileEn c;
    c.Assign(&a);
    a.Clear();
    EXPECT_TRUE(a.GetEmpty());
    EXPECT_EQ(PixelOf(c, 25, 25), clBlue);
  }
  // From the platform's picture through its stream; others are refused.
  TMetafile framework;
  framework.SetWidth(100), framework.SetHeight(50);
  {
    TMetafileCanvas canvas(&framework, nullptr);
    canvas.GetBrush()->SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 100, 50));
  }
  a.Assign(&framework);
  EXPECT_EQ(PixelOf(a, 80, 25), clRed);
  TBitmap bitmap;
  EXPECT_THROW(a.Assign(&bitmap), EConvertError);
  a.Assign(nullptr);
  EXPECT_TRUE(a.GetEmpty());
  EXPECT_TRUE(a.GetEnhanced());
}

TEST(VeltMetafile, SizesInPixelsAndHundredthsOfAMillimetre) {
  TMetafileEn m;
  // Without a handle the pixel size is only kept for the recording.
  m.SetWidth(100);
  m.SetHeight(50);
  EXPECT_EQ(m.GetWidth(), 100);
  EXPECT_EQ(m.GetMMWidth(), 0);
  RecordBox(m);
  // The frame came from the pixels on the screen (96 dpi), and back.
  EXPECT_NEAR(m.GetMMWidth(), 100 * 2540 / 96, 30);
  EXPECT_NEAR(m.GetWidth(), 100, 1);
  EXPECT_NEAR(m.GetHeight(), 50, 1);
  m.SetWidth(200);
  EXPECT_NEAR(m.GetMMWidth(), 200 * 2540 / 96, 30);
  // A picture from a WMF converts at the screen's pixels per inch.
  m.SetInch(1440);
  m.SetMMWidth(2540);
  EXPECT_EQ(m.GetWidth(), 96);
  m.SetHeight(48);
  EXPECT_EQ(m.GetMMHeight(), 1270);
  EXPECT_THROW(m.SetMMWidth(-1), EInvalidGraphicOperation);
  EXPECT_THROW(m.SetHandle(reinterpret_cast<HENHMETAFILE>(&m)), EInvalidGraphic);
}

TEST(VeltMetafile, ThePaletteAnEmfCarries) {
  struct Case {
    uint32_t Entries;
    int PaletteEntries;  // 0: no palette
  } cases[] = {{0, 0}, {2, 2}, {256, 256}, {257, 1}, {512, 0}};
  for (const Case& c : cases) {
    const auto bytes = EmfWithPalette(c.Entries);
    HENHMETAFILE h = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(h, nullptr) << c.Entries;
    TMetafileEn m;
    m.SetHandle(h);
    EXPECT_EQ(m.GetPaletteModified(), c.PaletteEntries > 0) << c.Entries;
    HPALETTE p = m.GetPalette();
    EXPECT_EQ(p != nullptr, c.PaletteEntries > 0) << c.Entries;
    if (p) {
      EXPECT_EQ(int(GetPaletteEntries(p, 0, 0, nullptr)), c.PaletteEntries);
      EXPECT_EQ(m.GetPalette(), p) << "built once";
    }
    TBitmap b;
    b.SetSize(10, 10);
    b.GetCanvas()->Draw(0, 0, &m);  // selected and realised as a background palette
  }
}

TEST(VeltMetafile, TheClipboardHoldsAnEnhancedMetafile) {
  TMetafileEn m;
  RecordBox(m);
  UINT format = 0;
  std::vector<BYTE> data;
  m.SaveToClipboardFormat(format, data);
  EXPECT_EQ(format, CF_ENHMETAFILE);
  ASSERT_GT(data.size(), 100u);
  TMetafileEn back;
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_THROW(back.LoadFromClipboardFormat(CF_ENHMETAFILE, data), EInvalidGraphic) << "none on the clipboard";
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size());
  std::memcpy(GlobalLock(block), data.data(), data.size());
  GlobalUnlock(block);
  SetClipboardData(CF_ENHMETAFILE, block);
  CloseClipboard();
  back.SetInch(96);
  back.LoadFromClipboardFormat(CF_BITMAP, {});  // whatever is passed
  EXPECT_EQ(back.GetInch(), 0);
  EXPECT_TRUE(back.GetEnhanced());
  EXPECT_EQ(back.GetMMWidth(), m.GetMMWidth());
  EXPECT_EQ(PixelOf(back, 25, 25), clBlue);
}

TEST(VeltMetafile, FileFormsAndTheFormFileForm) {
  TMetafileEn m;
  RecordBox(m);
  for (bool enhanced : {true, false}) {
    m.SetEnhanced(enhanced);
    TMemoryStream s;
    m.SaveToStream(&s);
    s.SetPosition(0);
    EXPECT_EQ(TMetafileEn::TestEMF(&s), enhanced);
    TMetafileEn back;
    back.LoadFromStream(&s);
    EXPECT_EQ(back.GetEnhanced(), enhanced);
    EXPECT_EQ(back.GetInch(), enhanced ? 0 : 96);
    EXPECT_NEAR(back.GetMMWidth(), m.GetMMWidth(), 30);
    EXPECT_EQ(PixelOf(back, 25, 25), clBlue);
    EXPECT_EQ(PixelOf(back, 75, 25), clWhite);
  }
  m.SetEnhanced(true);
  TMemoryStream form;
  m.WriteData(&form);
  form.SetPosition(0);
  TMetafileEn read;
  read.ReadData(&form);
  EXPECT_EQ(form.GetPosition(), form.GetSize());
  EXPECT_EQ(PixelOf(read, 25, 25), clBlue);
  // Short and lying data.
  TMemoryStream empty;
  empty.WriteValue<std::int32_t>(4);
  empty.SetPosition(0);
  read.ReadData(&empty);
  EXPECT_TRUE(read.GetEmpty());
  TMemoryStream lying;
  lying.WriteValue<std::int32_t>(1000);
  lying.WriteValue<std::int32_t>(1);
  lying.SetPosition(0);
  EXPECT_THROW(read.ReadData(&lying), EReadError);
  TMemoryStream junk;
  junk.WriteValue<std::int64_t>(0);
  junk.SetPosition(0);
  EXPECT_THROW(read.LoadFromStream(&junk), EInvalidGraphic);
}
