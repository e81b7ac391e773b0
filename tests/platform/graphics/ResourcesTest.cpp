/*
 * Loads bitmaps by resource name, both those the library brings and those the tests register as a
 * drawing function or as BMP bytes, and checks their pixels. Small pictures come from character
 * art, where each string is a row and a colour table gives each character its pixel. A cursor
 * lookup is checked the same way, by size and alpha. The last tests follow an image list as it
 * tells its registered links of changes, including links and lists that are freed on the way.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageList.h"
#include "platform/graphics/Resources.h"

using namespace plat;

TEST(ResourcesTest, LibraryBitmapsLoadByNameInAnyCase) {
  for (const char16_t* name : {u"DownArrow", u"SortDown", u"SortUp", u"downarrow", u"SORTUP"}) {
    SCOPED_TRACE(UnicodeToUtf8(name));
    TBitmap bmp;
    bmp.LoadFromResourceName(HInstance, name);
    // An empty bitmap must stop the test here, since the corner is read at height - 1.
    ASSERT_FALSE(bmp.GetEmpty());
    EXPECT_LE(bmp.GetWidth(), 16);
    EXPECT_LE(bmp.GetHeight(), 16);
    // Transparent surround in the bottom-left corner, some black glyph pixels.
    EXPECT_EQ(bmp.PixelColor(0, bmp.GetHeight() - 1), bmp.GetTransparentColor() & 0xFFFFFF);
    int black = 0;
    for (int y = 0; y < bmp.GetHeight(); ++y)
      for (int x = 0; x < bmp.GetWidth(); ++x) black += bmp.PixelColor(x, y) == 0;
    EXPECT_GE(black, 7);
  }
}

TEST(ResourcesTest, SortMarksPointOppositeWays) {
  TBitmap up, down;
  up.LoadFromResourceName(HInstance, u"SortUp");
  down.LoadFromResourceName(HInstance, u"SortDown");
  ASSERT_EQ(up.GetHeight(), down.GetHeight());
  // Counts the black pixels of one row. The callers compare the second row from the top with the
  // second from the bottom.
  auto blackIn = [](TBitmap& b, int y) {
    int n = 0;
    for (int x = 0; x < b.GetWidth(); ++x) n += b.PixelColor(x, y) == 0;
    return n;
  };
  // The ascending mark is wide at the bottom, the descending one at the top.
  EXPECT_GT(blackIn(up, up.GetHeight() - 2), blackIn(up, 1));
  EXPECT_GT(blackIn(down, 1), blackIn(down, down.GetHeight() - 2));
}

TEST(ResourcesTest, MissingNameRaisesAndKeepsThePicture) {
  TBitmap bmp;
  bmp.LoadFromResourceName(HInstance, u"DownArrow");
  const int w = bmp.GetWidth();
  try {
    // The bitmap already holds a picture, so the failed load can be seen to leave its width as it
    // was.
    bmp.LoadFromResourceName(HInstance, u"NoSuchGlyph");
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), u"Resource NoSuchGlyph not found");
  }
  EXPECT_EQ(bmp.GetWidth(), w);
}

TEST(ResourcesTest, OtherModulesRegisterBitmapsByArtOrBmpBytes) {
  constexpr std::array<std::string_view, 2> rows{"ab", "ba"};
  constexpr std::array<TArtColor, 2> colors{{{'a', 0x0000FF}, {'b', 0x00FF00}}};
  // The rows "ab" and "ba" give red then green on top, green then red below.
  RegisterBitmapResource(u"TestArt", [&] { return ImageFromArt(rows, colors); });
  TBitmap bmp;
  bmp.LoadFromResourceName(HInstance, u"testart");
  EXPECT_EQ(bmp.PixelColor(0, 0), 0x0000FFu);
  EXPECT_EQ(bmp.PixelColor(1, 0), 0x00FF00u);

  // The same art as file bytes. Pixel (0, 1) is the 'b' that starts the second row; a picture with
  // its rows turned over would show red there.
  std::vector<BYTE> file = WriteBmp(ImageFromArt(rows, colors));
  RegisterBitmapResource(u"TestBmp", file);
  file.clear();  // the registry keeps its own copy
  TBitmap fromFile;
  fromFile.LoadFromResourceName(HInstance, u"TestBmp");
  EXPECT_EQ(fromFile.PixelColor(0, 1), 0x00FF00u);

  // A later registration replaces the picture.
  RegisterBitmapResource(u"TESTART", [&] { return ImageFromArt(std::span(rows).first(1), colors); });
  bmp.LoadFromResourceName(HInstance, u"TestArt");
  EXPECT_EQ(bmp.GetHeight(), 1);

  const BYTE junk[] = {1, 2, 3};
  // Registering bytes that are no bitmap passes; the error comes when the name is loaded.
  RegisterBitmapResource(u"TestJunk", junk);
  EXPECT_THROW(bmp.LoadFromResourceName(HInstance, u"TestJunk"), EInvalidGraphic);
}

TEST(ResourcesTest, CharacterArtRejectsBadInput) {
  // The third field marks '.' as transparent.
  constexpr std::array<TArtColor, 2> colors{{{'a', 0x0000FF}, {'.', 0, true}}};
  constexpr std::array<std::string_view, 2> ragged{"aa", "a"};
  constexpr std::array<std::string_view, 1> unknown{"ax"};
  constexpr std::array<std::string_view, 1> fine{"a."};
  EXPECT_THROW(ImageFromArt(ragged, colors), EInvalidGraphic);
  EXPECT_THROW(ImageFromArt(unknown, colors), EInvalidGraphic);
  // The last argument is the bit depth: 8 is refused although the same art is fine at 32.
  EXPECT_THROW(ImageFromArt(fine, colors, 8), EInvalidGraphic);
  TDibImage alpha = ImageFromArt(fine, colors, 32);
  // Alpha is the fourth byte of a pixel: 0 * 4 + 3 = 3 for the opaque 'a', 1 * 4 + 3 = 7 for the
  // transparent '.'.
  EXPECT_EQ(alpha.Row(0)[3], 255);
  EXPECT_EQ(alpha.Row(0)[7], 0);
}

TEST(ResourcesTest, CrossCursorHasItsHotSpotOnTheCross) {
  std::optional<TCursorResource> cross = FindCursorResource(u"cross");
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->Image.Width, 32);
  EXPECT_EQ(cross->Image.Height, 32);
  EXPECT_EQ(cross->Image.BitCount, 32);
  // Opaque black just beside the hot spot on both arms, transparent corners.
  auto alpha = [&](int x, int y) { return cross->Image.Row(y)[x * 4 + 3]; };
  EXPECT_EQ(alpha(cross->HotX - 2, cross->HotY), 255);
  EXPECT_EQ(alpha(cross->HotX, cross->HotY + 2), 255);
  EXPECT_EQ(alpha(0, 0), 0);
  // An unknown cursor gives an empty result, whereas an unknown bitmap raises.
  EXPECT_FALSE(FindCursorResource(u"NoCursor"));
}

// ---- Image list change links ----------------------------------------------

TEST(ImageListChangeLinkTest, LinksHearChangesUntilTheyLeave) {
  TImageList list;
  TChangeLink a, b;
  std::vector<std::string> heard;
  a.OnChange = [&](TObject* s) { heard.push_back(s == &list ? "a" : "a?"); };
  b.OnChange = [&](TObject*) { heard.push_back("b"); };
  list.RegisterChanges(&a);
  // Registering a link again has no effect: "a" is heard once below, and a single unregistering
  // silences it.
  list.RegisterChanges(&a);
  list.RegisterChanges(&b);
  EXPECT_EQ(a.GetSender(), &list);
  TBitmap img;
  img.SetSize(16, 16);
  // One call is one change, told to the links in the order they registered.
  list.AddMasked(&img, clWhite);
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
  list.UnRegisterChanges(&a);
  EXPECT_EQ(a.GetSender(), nullptr);
  heard.clear();
  list.Clear();
  EXPECT_EQ(heard, std::vector<std::string>{"b"});
}

TEST(ImageListChangeLinkTest, HandlerThatDropsAnotherLinkAndFreedPartners) {
  auto list = std::make_unique<TImageList>();
  auto first = std::make_unique<TChangeLink>();
  auto second = std::make_unique<TChangeLink>();
  int secondCalls = 0;
  first->OnChange = [&](TObject*) { second.reset(); };  // frees a link still to be told
  second->OnChange = [&](TObject*) { ++secondCalls; };
  list->RegisterChanges(first.get());
  list->RegisterChanges(second.get());
  // The first handler frees the second link while the list is still going through its links, so
  // the list must notice that and not call it.
  list->Clear();
  EXPECT_EQ(secondCalls, 0);

  // A link moves between lists; a freed list leaves its links without sender.
  TImageList other;
  other.RegisterChanges(first.get());
  EXPECT_EQ(first->GetSender(), &other);
  // Registering with another list is enough to move a link; it need not leave the old one first.
  // Freeing this list then clears the sender.
  list->RegisterChanges(first.get());
  list.reset();
  EXPECT_EQ(first->GetSender(), nullptr);
  first.reset();  // must not reach the freed list
}
