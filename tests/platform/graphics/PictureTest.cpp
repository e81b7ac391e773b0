// JPEG and icon pictures, TPicture with its registry, image lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/classes/Streams.h"
#include "platform/graphics/Graphics.h"

using namespace plat;

namespace {

// A file name in a fresh temporary folder, removed with the fixture.
class TempDir {
 public:
  // The object's address is part of the name, so two of these alive at once in one process get
  // different folders; the seed alone is the same for both. The tests declare it before any stream
  // on its files, so the folder is removed after those streams have closed.
  TempDir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("velt_graphics_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  UnicodeString File(const char* name) const { return Utf8ToUnicode((dir_ / name).string()); }

 private:
  std::filesystem::path dir_;
};

// Fills the whole area and then paints the left half white over it. The half is w / 2 rounded
// down: for a width of 5, columns 0 and 1 are white and 2 to 4 coloured. The colour has red in its
// low byte, so 0x3060C0 is red C0, green 60, blue 30.
void Paint(TBitmap& b, int w, int h) {
  b.SetPixelFormat(pf24bit);
  b.SetSize(w, h);
  b.GetCanvas()->GetBrush()->SetColor(TColor(0x3060C0));
  b.GetCanvas()->FillRect(TRect(0, 0, w, h));
  b.GetCanvas()->GetBrush()->SetColor(clWhite);
  b.GetCanvas()->FillRect(TRect(0, 0, w / 2, h));
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// JPEG is lossy, so its pixels are compared by a limit on this sum and not for equality.
int Distance(COLORREF a, COLORREF b) {
  return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
         std::abs(int(GetBValue(a)) - int(GetBValue(b)));
}

// A two-image icon: 16 x 16 and 32 x 32, 32-bit, each with a transparent
// top-left pixel.
std::vector<BYTE> IconFile() {
  std::vector<TIconImage> images;
  for (int size : {16, 32}) {
    TIconImage ii;
    ii.Image.Allocate(size, size, 32);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Four bytes a pixel in the order blue, green, red, alpha. Blue and green are not written
        // here, and the exact colour check after drawing relies on them being zero.
        BYTE* p = ii.Image.Row(y) + 4 * x;
        p[2] = size == 32 ? 255 : 0;  // the big one red, the small one black
        p[3] = (x == 0 && y == 0) ? 0 : 255;
      }
    images.push_back(std::move(ii));
  }
  return WriteIco(images);
}

}  // namespace

TEST(Jpeg, StreamRoundTripAndDraw) {
  TBitmap src;
  Paint(src, 32, 16);
  TJPEGImage jpg;
  jpg.Assign(&src);
  jpg.SetCompressionQuality(95);
  TMemoryStream s;
  jpg.SaveToStream(&s);
  ASSERT_GT(s.GetSize(), 100);
  // Saving leaves the position at the end, and loading reads from the current position.
  s.SetPosition(0);
  TJPEGImage back;
  back.LoadFromStream(&s);
  EXPECT_EQ(back.GetWidth(), 32);
  EXPECT_EQ(back.GetHeight(), 16);
  TBitmap target;
  target.SetSize(32, 16);
  target.GetCanvas()->Draw(0, 0, &back);
  // Columns 4 and 28 lie well inside the white half (0 to 15) and the coloured half (16 to 31),
  // away from the edge where compression blurs the two.
  EXPECT_LE(Distance(target.PixelColor(4, 8), 0xFFFFFF), 12);
  EXPECT_LE(Distance(target.PixelColor(28, 8), 0x3060C0), 24);
  // The size of a JPEG comes from its data, so setting the width is refused.
  EXPECT_THROW(back.SetWidth(10), EInvalidGraphicOperation);
}

TEST(Jpeg, CorruptStreamRaisesAndLeavesThePictureAlone) {
  TBitmap src;
  Paint(src, 16, 16);
  TJPEGImage jpg;
  jpg.Assign(&src);
  TMemoryStream good;
  jpg.SaveToStream(&good);
  TMemoryStream bad;
  // The first third keeps the start of a real JPEG, so the load fails for want of data and not for
  // an unknown signature.
  bad.WriteBuffer(good.Memory(), good.GetSize() / 3);
  bad.SetPosition(0);
  TJPEGImage other;
  EXPECT_THROW(other.LoadFromStream(&bad), EInvalidGraphic);
  EXPECT_TRUE(other.GetEmpty());
}

TEST(Icon, PicksTheBestImageAndDrawsTransparently) {
  std::vector<BYTE> file = IconFile();
  TMemoryStream s;
  s.WriteBuffer(file.data(), static_cast<Int64>(file.size()));
  s.SetPosition(0);
  TIcon icon;
  icon.LoadFromStream(&s);
  EXPECT_EQ(icon.GetImageCount(), 2);
  EXPECT_EQ(icon.GetWidth(), 32);  // 32 x 32 is wanted by default
  icon.SetSize(16, 16);
  EXPECT_EQ(icon.GetWidth(), 16);
  // There is no 20 x 20 image: the small one is 4 pixels off and the big one 12, so the small one
  // stays chosen.
  icon.SetSize(20, 20);
  EXPECT_EQ(icon.GetWidth(), 16);

  TBitmap target;
  target.SetSize(40, 40);
  target.GetCanvas()->GetBrush()->SetColor(clLime);
  target.GetCanvas()->FillRect(TRect(0, 0, 40, 40));
  // Back to the big red image. Drawn at (4, 4) it covers 4 to 35 both ways, which makes (4, 4) its
  // transparent corner and 36 the first pixel outside.
  icon.SetSize(32, 32);
  target.GetCanvas()->Draw(4, 4, &icon);
  EXPECT_EQ(target.PixelColor(4, 4), 0x00FF00u);  // transparent pixel
  EXPECT_EQ(target.PixelColor(5, 5), 0x0000FFu);
  EXPECT_EQ(target.PixelColor(36, 36), 0x00FF00u);  // outside

  // Saved as read.
  TMemoryStream out;
  icon.SaveToStream(&out);
  // The sizes must agree before memcmp reads that many bytes. Choosing sizes and drawing in
  // between must not change what is saved: both images are written, not just the chosen one.
  ASSERT_EQ(out.GetSize(), static_cast<Int64>(file.size()));
  EXPECT_EQ(std::memcmp(out.Memory(), file.data(), file.size()), 0);
}

TEST(Picture, LoadsByExtensionAndRejectsUnknownOnes) {
  TempDir tmp;
  TBitmap b;
  Paint(b, 8, 8);
  b.SaveToFile(tmp.File("a.bmp"));
  TJPEGImage j;
  j.Assign(&b);
  // The upper-case extension checks that the later lookup ignores case.
  j.SaveToFile(tmp.File("a.JPG"));
  {
    std::vector<BYTE> ico = IconFile();
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the picture loads it.
    std::ofstream(UnicodeToUtf8(tmp.File("a.ico")), std::ios::binary)
        .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  }

  TPicture p;
  int changes = 0;
  // Counts one change for each successful load, three in all; a load that fires twice would show
  // up here.
  p.OnChange = [&](TObject*) { ++changes; };
  p.LoadFromFile(tmp.File("a.bmp"));
  EXPECT_NE(dynamic_cast<TBitmap*>(p.GetGraphic()), nullptr);
  EXPECT_EQ(p.GetWidth(), 8);
  p.LoadFromFile(tmp.File("a.JPG"));
  EXPECT_NE(dynamic_cast<TJPEGImage*>(p.GetGraphic()), nullptr);
  p.LoadFromFile(tmp.File("a.ico"));
  EXPECT_NE(dynamic_cast<TIcon*>(p.GetGraphic()), nullptr);
  EXPECT_EQ(changes, 3);

  try {
    // This file does not exist either, so getting EInvalidGraphic shows that the extension is
    // judged before the file is opened.
    p.LoadFromFile(tmp.File("a.xyz"));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Unknown picture file extension (.xyz)");
  }
  EXPECT_NE(dynamic_cast<TIcon*>(p.GetGraphic()), nullptr);  // unchanged
  EXPECT_THROW(p.LoadFromFile(tmp.File("missing.bmp")), EFOpenError);
}

TEST(Picture, RegistryAddsAndRemovesClasses) {
  class TPlain : public TBitmap {
   public:
    // Makes new instances TPlain as well, so that the registered type and the created one agree.
    std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TPlain>(); }
  };
  // Registered with a dot and in capitals, yet found as "pln" and listed as "*.pln": the registry
  // brings extensions to one form.
  TPicture::RegisterFileFormat<TPlain>(u".PLN", u"Plain pictures");
  ASSERT_NE(TPicture::FindFileFormat(u"pln"), nullptr);
  EXPECT_EQ(TPicture::FindFileFormat(u"pln")->Type, std::type_index(typeid(TPlain)));
  EXPECT_NE(TPicture::GraphicFilter().find(u"Plain pictures (*.pln)|*.pln"), UnicodeString::npos);
  TPicture::RegisterClipboardFormat(0xC123, TGraphicClass::Of<TPlain>());
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(0xC123));
  // One call drops both the extension and the clipboard format. The registry is static, so an
  // entry left behind would be seen by later tests in the same process.
  TPicture::UnregisterGraphicClass(typeid(TPlain));
  EXPECT_EQ(TPicture::FindFileFormat(u"pln"), nullptr);
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));

  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_BITMAP));
  EXPECT_TRUE(TPicture::SupportsClipboardFormat(CF_DIB));
  EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC999));
  for (const char16_t* ext : {u"bmp", u"jpg", u"jpeg", u"ico", u".BMP"}) EXPECT_NE(TPicture::FindFileFormat(ext), nullptr);
}

TEST(Picture, StreamContentChoosesTheClassAndAssignCopies) {
  TBitmap b;
  Paint(b, 6, 4);
  TMemoryStream s;
  b.SaveToStream(&s);
  s.SetPosition(0);
  TPicture p;
  // A stream has no file name, so the class can only come from the first bytes of its content.
  p.LoadFromStream(&s);
  ASSERT_NE(dynamic_cast<TBitmap*>(p.GetGraphic()), nullptr);
  TPicture q;
  q.Assign(&p);
  // Different pointers show that the copy has a graphic of its own.
  ASSERT_NE(q.GetGraphic(), p.GetGraphic());
  EXPECT_EQ(q.GetWidth(), 6);
  // The bitmap of a picture holding something else replaces it.
  TIcon icon;
  q.SetGraphic(&icon);
  EXPECT_NE(dynamic_cast<TIcon*>(q.GetGraphic()), nullptr);
  EXPECT_TRUE(q.GetBitmap()->GetEmpty());
  TMemoryStream junk;
  junk.WriteBuffer("GIF89a", 6);
  junk.SetPosition(0);
  EXPECT_THROW(p.LoadFromStream(&junk), EInvalidGraphic);
}

TEST(ImageList, MaskedImagesDrawOverTheBackground) {
  TImageList list;
  // The size comes first because it decides how the strip is cut: 8 pixels at a width of 4 give
  // two images, and the result is the index of the first one.
  list.SetWidth(4);
  list.SetHeight(4);
  TBitmap strip;  // two images side by side
  strip.SetSize(8, 4);
  strip.GetCanvas()->GetBrush()->SetColor(clFuchsia);
  strip.GetCanvas()->FillRect(TRect(0, 0, 8, 4));
  strip.GetCanvas()->GetBrush()->SetColor(clRed);
  // Leaves image 0 with a one-pixel fuchsia border round a 2 x 2 red square; image 1 becomes blue
  // all over, with nothing masked.
  strip.GetCanvas()->FillRect(TRect(1, 1, 3, 3));
  strip.GetCanvas()->GetBrush()->SetColor(clBlue);
  strip.GetCanvas()->FillRect(TRect(4, 0, 8, 4));
  EXPECT_EQ(list.AddMasked(&strip, clFuchsia), 0);
  EXPECT_EQ(list.GetCount(), 2);

  TBitmap target;
  target.SetSize(10, 10);
  target.GetCanvas()->GetBrush()->SetColor(clLime);
  target.GetCanvas()->FillRect(TRect(0, 0, 10, 10));
  // Drawn at (2, 2), so target (2, 2) is the masked corner and (3, 3) the first red pixel.
  list.Draw(target.GetCanvas(), 2, 2, 0);
  EXPECT_EQ(target.PixelColor(2, 2), 0x00FF00u);
  EXPECT_EQ(target.PixelColor(3, 3), 0x0000FFu);
  list.Draw(target.GetCanvas(), 2, 2, 1, false);  // disabled: grey
  // This is pixel (2, 2) of the blue image. Equal channels rule out both the blue itself and the
  // red left there by the draw before.
  COLORREF g = target.PixelColor(4, 4);
  EXPECT_EQ(GetRValue(g), GetGValue(g));
  EXPECT_EQ(GetGValue(g), GetBValue(g));
  list.Draw(target.GetCanvas(), 0, 0, 7);  // out of range: nothing
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(Bitmap, SaveToPngWritesAReadablePicture) {
  TempDir tmp;
  TBitmap b;
  Paint(b, 5, 3);
  b.SaveToPng(tmp.File("b.png"));
  std::ifstream in(UnicodeToUtf8(tmp.File("b.png")), std::ios::binary);
  // The extra parentheses round the first argument keep this from being read as a function
  // declaration.
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TDibImage img = ReadPng(data);
  ASSERT_EQ(img.Width, 5);
  ASSERT_EQ(img.Height, 3);
  // PNG is lossless, so the colours must match exactly.
  EXPECT_EQ(img.PixelColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(img.PixelColor(4, 2), 0x3060C0u);
  TBitmap empty;
  EXPECT_THROW(empty.SaveToPng(tmp.File("e.png")), EInvalidGraphic);
}
