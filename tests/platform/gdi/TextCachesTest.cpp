// The caches behind drawn text: a table per logical font, the texts Pango
// shaped, and the glyph masks of each scaled font. Texts drawn again in the
// fonts the caches hold make nothing anew; past what they hold, the least
// recently used fonts go and come back; and a font made where another was
// freed never draws with what was kept for the other. Every text drawn must
// give the pixels of its layout drawn by Cairo with the caches off.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "platform/gdi/GdiInternal.h"

namespace text_caches_test {

using namespace plat;
using gditest::ImageDC;

namespace {

const char16_t* const kFaces[] = {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono", u"Nimbus Sans",
                                  u"Nimbus Roman", u"Nimbus Mono PS", u"C059",         u"P052",
                                  u"URW Bookman", u"URW Gothic"};

struct FontChoice {
  const char16_t* Face;
  int Height;
  bool Bold, Italic;
};

// The k-th font: faces first, then weights and slants, then heights.
FontChoice FontOf(int K) { return {kFaces[K % 10], -(11 + K / 40), (K / 10) % 2 == 1, (K / 20) % 2 == 1}; }

HFONT MakeFont(const FontChoice& F) {
  LOGFONTW lf{};
  lf.lfHeight = F.Height;
  lf.lfWeight = F.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = F.Italic;
  const std::u16string face(F.Face);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// Texts from a font's table, texts Pango shapes (ligatures), and texts with
// characters of a fallback font.
std::u16string TextOf(int K) {
  switch (K % 8) {
    case 1: case 5: return u"office fifty";
    case 2: return u"Total 中文";
    case 3: case 7: return u"Wavy AVA " + std::u16string(1, char16_t(u'a' + K % 26));
    default: return u"R" + std::u16string(1, char16_t(u'1' + K % 9)) + u"C" + std::u16string(1, char16_t(u'0' + K % 7));
  }
}

// The text of font k drawn as a cell draws it: the font made, selected,
// used and deleted. With `cached` off, through its layout by Cairo alone.
void Draw(HDC Dc, const FontChoice& F, const std::u16string& Text, int X, int Y, bool Cached) {
  gdi::SetSimpleTextRuns(Cached);
  gdi::SetGlyphRuns(Cached);
  HFONT font = MakeFont(F);
  HGDIOBJ old = SelectObject(Dc, font);
  SetBkMode(Dc, TRANSPARENT);
  SetTextColor(Dc, RGB(20, 20, 90));
  ExtTextOutW(Dc, X, Y, 0, nullptr, Text.c_str(), UINT(Text.size()), nullptr);
  SelectObject(Dc, old);
  DeleteObject(font);
  gdi::SetSimpleTextRuns(true);
  gdi::SetGlyphRuns(true);
}

// Pixels that differ between two image DCs of one size, read at once.
int PixelsApart(const ImageDC& A, const ImageDC& B) {
  cairo_surface_t* a = GetDCSurface(A);
  cairo_surface_t* b = GetDCSurface(B);
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const auto* pa = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a));
  const auto* pb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b));
  const int sa = cairo_image_surface_get_stride(a) / 4, sb = cairo_image_surface_get_stride(b) / 4;
  int n = 0;
  for (int y = 0; y < A.H(); ++y)
    for (int x = 0; x < A.W(); ++x) n += (pa[y * sa + x] & 0xFFFFFF) != (pb[y * sb + x] & 0xFFFFFF);
  return n;
}

bool operator==(const gdi::TextCacheCounts& A, const gdi::TextCacheCounts& B) {
  return A.Tables == B.Tables && A.Shaped == B.Shaped && A.Masks == B.Masks;
}

std::string Describe(const gdi::TextCacheCounts& C) {
  return std::to_string(C.Tables) + " tables, " + std::to_string(C.Shaped) + " shaped, " + std::to_string(C.Masks) +
         " masks";
}

}  // namespace

// A frame of a hundred fonts drawn again makes no table, shapes no text and
// renders no mask, and gives the same pixels as the first.
TEST(TextCaches, AFrameOfAHundredFontsDrawnAgainMakesNothing) {
  constexpr int kFonts = 100, kCols = 8, kRows = 50;
  auto frame = [&](ImageDC& Dc) {
    for (int R = 0; R < kRows; ++R)
      for (int C = 0; C < kCols; ++C) {
        const int K = (R * kCols + C) % kFonts;
        Draw(Dc, FontOf(K), TextOf(R * kCols + C), 4 + C * 110, 2 + R * 20, true);
      }
  };
  ImageDC first(900, 1004), second(900, 1004);
  frame(first);
  const gdi::TextCacheCounts before = gdi::TextCachesMade();
  frame(second);
  const gdi::TextCacheCounts after = gdi::TextCachesMade();
  EXPECT_TRUE(after == before) << "made " << Describe(before) << ", then " << Describe(after);
  EXPECT_EQ(PixelsApart(first, second), 0);
  EXPECT_GT(first.CountNot(RGB(255, 255, 255)), kRows * kCols * 10);
}

// Three hundred fonts drawn in turn, more than the tables and the masks
// keep: each round lets go of fonts and makes them again, and every text
// still gives its layout's pixels, including those of a font drawn between
// the others all along.
TEST(TextCaches, ThreeHundredFontsInTurnDrawTheirOwnGlyphs) {
  constexpr int kFonts = 300;
  const FontChoice held{u"Nimbus Roman", -15, false, true};
  auto same = [&](const FontChoice& F, const std::u16string& Text, int Round) {
    ImageDC cached(200, 24), fresh(200, 24), blank(200, 24);
    Draw(cached, F, Text, 3, 3, true);
    Draw(fresh, F, Text, 3, 3, false);
    const int differences = PixelsApart(cached, fresh);
    EXPECT_GT(PixelsApart(cached, blank), 10) << "something was drawn";
    EXPECT_EQ(differences, 0) << "round " << Round << ", text " << std::string(Text.begin(), Text.end());
    return differences == 0;
  };
  gdi::TextCacheCounts last = gdi::TextCachesMade();
  for (int round = 0; round < 2; ++round) {
    for (int K = 0; K < kFonts; ++K) {
      // Back in the other order: fonts just used come back first, then
      // those let go.
      const int k = round == 1 ? kFonts - 1 - K : K;
      if (!same(FontOf(k), TextOf(k + round), round)) return;
      if (K % 25 == 0 && !same(held, u"office " + TextOf(K), round)) return;
    }
    const gdi::TextCacheCounts now = gdi::TextCachesMade();
    EXPECT_GE(now.Tables - last.Tables, 300u - 256u) << "round " << round << ": fonts were let go and made again";
    EXPECT_GT(now.Masks, last.Masks) << "round " << round;
    last = now;
  }
}

// A font made right after another was deleted, perhaps at the same handle,
// draws its own glyphs, never those kept for the font freed there.
TEST(TextCaches, AFontMadeWhereAnotherWasFreedDrawsItsOwnGlyphs) {
  int sameHandle = 0;
  for (int K = 0; K < 40; ++K) {
    const FontChoice a = FontOf(K), b = FontOf(K * 13 + 57);
    ImageDC first(220, 26), cached(220, 26), fresh(220, 26);
    HFONT fa = MakeFont(a);
    HGDIOBJ old = SelectObject(first, fa);
    const std::u16string text = TextOf(K);
    ExtTextOutW(first, 3, 3, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    SelectObject(first, old);
    DeleteObject(fa);
    HFONT fb = MakeFont(b);
    if (fb == fa) ++sameHandle;
    old = SelectObject(cached, fb);
    ExtTextOutW(cached, 3, 3, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    SelectObject(cached, old);
    DeleteObject(fb);
    gdi::SetSimpleTextRuns(false);
    gdi::SetGlyphRuns(false);
    HFONT fc = MakeFont(b);
    old = SelectObject(fresh, fc);
    ExtTextOutW(fresh, 3, 3, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    SelectObject(fresh, old);
    DeleteObject(fc);
    gdi::SetSimpleTextRuns(true);
    gdi::SetGlyphRuns(true);
    ASSERT_EQ(PixelsApart(cached, fresh), 0) << "font " << K;
    EXPECT_GT(PixelsApart(first, cached), 0) << "font " << K << ": another font, other pixels";
  }
  // An address sanitizer holds freed memory back from the allocator.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_CACHES_HOLD_FREED 1
#endif
#endif
#if !defined(__SANITIZE_ADDRESS__) && !defined(TEXT_CACHES_HOLD_FREED)
  EXPECT_GT(sameHandle, 0) << "the allocator gave no freed handle back: the case is not met";
#endif
}

// One frame in one device context, as a paint draws it, of over 300 fonts: more
// than the tables and the glyph masks keep, so fonts are let go in the
// middle of the frame, while the font the frame started with is selected
// between them. Every third font is deleted while still selected, freed as
// the first font comes back, and another made at once (mostly at the
// handle just freed) and drawn over the same cell. Drawn twice with the caches, the frame
// gives the pixels of the same frame drawn by Cairo with the caches off.
TEST(TextCaches, FontsFreedAndMadeWithinOneFrameDrawTheirOwnGlyphs) {
  constexpr int kCols = 10, kRows = 30, kFonts = 300;
  std::set<int> used;  // the fonts of a frame (but the first)
  const FontChoice held{u"Nimbus Roman", -15, false, true};
  int sameHandle = 0;
  auto frame = [&](ImageDC& Dc, bool Cached) {
    gdi::SetSimpleTextRuns(Cached);
    gdi::SetGlyphRuns(Cached);
    SetBkMode(Dc, TRANSPARENT);
    SetTextColor(Dc, RGB(20, 20, 90));
    HFONT first = MakeFont(held);
    HGDIOBJ old = SelectObject(Dc, first);
    auto show = [&](const std::u16string& Text, int Cell) {
      ExtTextOutW(Dc, 2 + Cell % kCols * 120, 2 + Cell / kCols * 20, 0, nullptr, Text.c_str(), UINT(Text.size()),
                  nullptr);
    };
    for (int Cell = 0; Cell < kCols * kRows; ++Cell) {
      if (Cell % 20 == 0) {
        SelectObject(Dc, first);
        show(u"office " + TextOf(Cell), Cell);
        continue;
      }
      const int K = Cell * 7 % kFonts;
      used.insert(K);
      HFONT font = MakeFont(FontOf(K));
      SelectObject(Dc, font);
      show(TextOf(K), Cell);
      if (Cell % 3 == 0) {
        // Deleted while selected: freed as the first font is selected
        // again, and the next made at once.
        DeleteObject(font);
        SelectObject(Dc, first);
        used.insert(K + 150);
        HFONT next = MakeFont(FontOf(K + 150));
        SelectObject(Dc, next);
        if (next == font) ++sameHandle;
        show(u"  " + TextOf(K + 3), Cell);
        SelectObject(Dc, first);
        DeleteObject(next);
      } else {
        SelectObject(Dc, first);
        DeleteObject(font);
      }
    }
    SelectObject(Dc, old);
    DeleteObject(first);
    gdi::SetSimpleTextRuns(true);
    gdi::SetGlyphRuns(true);
  };
  ImageDC fresh(1200, 604), cached(1200, 604), again(1200, 604);
  frame(fresh, false);
  const gdi::TextCacheCounts before = gdi::TextCachesMade();
  frame(cached, true);
  frame(again, true);
  const gdi::TextCacheCounts after = gdi::TextCachesMade();
  EXPECT_GT(fresh.CountNot(RGB(255, 255, 255)), kCols * kRows * 10);
  EXPECT_EQ(PixelsApart(cached, fresh), 0);
  EXPECT_EQ(PixelsApart(again, fresh), 0) << "drawn again after the fonts went round";
  ASSERT_GT(used.size(), 256u) << "more fonts than the caches keep";
  EXPECT_GE(after.Tables - before.Tables, 2 * (used.size() - 256)) << "fonts were let go within the frame";
  EXPECT_GT(after.Masks - before.Masks, 0u);
#if !defined(__SANITIZE_ADDRESS__) && !defined(TEXT_CACHES_HOLD_FREED)
  EXPECT_GT(sameHandle, 0) << "the allocator gave no freed handle back: the case is not met";
#endif
}

}  // namespace text_caches_test
