// The library's own named pictures: the drop-down arrow of combo cells, the
// sort marks of the column headings, and the grid's cross cursor (and the
// printing dialogs' pictures of PrinterPictures.cpp).

#include <array>
#include <functional>
#include <string_view>

#include "platform/graphics/Resources.h"

namespace plat::detail {

// The pictures of the printing dialogs (PrinterPictures.cpp).
void AddPrinterPictures(const std::function<void(const UnicodeString&, std::function<TDibImage()>)>& addBitmap);

namespace {

// Glyphs are black on silver (the drop-down arrow on fuchsia); the colour
// of the bottom-left pixel makes them transparent when drawn with automatic
// transparency.
constexpr std::array<TArtColor, 4> kGlyphColors{{
    {'.', 0xC0C0C0},  // silver, the transparent surround
    {'#', 0x000000},  // black
    {'+', 0x808080},  // grey shading
    {'f', 0xFF00FF},  // fuchsia, the surround of glyphs copied with it transparent
}};

// Exactly the 7 x 4 cell the drop-down buttons copy it into.
constexpr std::array<std::string_view, 4> kDownArrow{
    "#######",
    "f#####f",
    "ff###ff",
    "fff#fff",
};

constexpr std::array<std::string_view, 8> kSortUp{
    "..........",
    "....##....",
    "....##....",
    "...#++#...",
    "...#++#...",
    "..#++++#..",
    "..########",
    "..........",
};

constexpr std::array<std::string_view, 8> kSortDown{
    "..........",
    "..########",
    "..#++++#..",
    "...#++#...",
    "...#++#...",
    "....##....",
    "....##....",
    "..........",
};

// A thin cross with a white rim so that it shows on dark cells too; the hot
// spot is the centre pixel (15, 15).
constexpr std::array<std::string_view, 32> kCross{
    "................................",
    "................................",
    "................................",
    "................................",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "....ooooooooooo#ooooooooooo.....",
    "....###########.###########.....",
    "....ooooooooooo#ooooooooooo.....",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "..............o#o...............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// The drop-down button's arrow (5 x 3); its bottom-left pixel is the
// transparent colour.
constexpr std::array<std::string_view, 3> kDown{
    "#####",
    ".###.",
    "..#..",
};

// The colour button's paint bucket (15 x 13), pouring to the right; its
// top-left pixel is the transparent colour.
constexpr std::array<std::string_view, 13> kBrush{
    "...............",
    "......#........",
    ".....#+#.......",
    "....#+++#......",
    "...#+++++#.....",
    "..#+++++++#....",
    ".#+++++++++#...",
    "..#+++++++#.#..",
    "...#+++++#..##.",
    "....#+++#...##.",
    ".....#+#....##.",
    "......#......#.",
    "...............",
};

// The mark of outline (TrueType) fonts in font lists: two overlapping T's.
constexpr std::array<std::string_view, 12> kTrueType{
    "+++++++.......",
    "+..+..+.......",
    "...+..........",
    "...+.#######..",
    "...+.#..#..#..",
    "...+....#.....",
    "..+++...#.....",
    "........#.....",
    "........#.....",
    ".......###....",
    "..............",
    "..............",
};

constexpr std::array<TArtColor, 3> kCursorColors{{
    {'.', 0x000000, true},
    {'#', 0x000000},
    {'o', 0xFFFFFF},
}};

template <std::size_t N>
std::function<TDibImage()> Glyph(const std::array<std::string_view, N>& rows) {
  return [&rows] { return ImageFromArt(rows, kGlyphColors); };
}

constexpr int kShapeCross = 32515;  // IDC_CROSS of the window layer

}  // namespace

void AddLibraryResources(const std::function<void(const UnicodeString&, std::function<TDibImage()>)>& addBitmap,
                         const std::function<void(const UnicodeString&, TCursorResource)>& addCursor) {
  addBitmap(u"DownArrow", Glyph(kDownArrow));
  addBitmap(u"SortUp", Glyph(kSortUp));
  addBitmap(u"SortDown", Glyph(kSortDown));
  addBitmap(u"Down", Glyph(kDown));
  addBitmap(u"Brush", Glyph(kBrush));
  addBitmap(u"TRUETYPE", Glyph(kTrueType));
  addCursor(u"CROSS", TCursorResource{ImageFromArt(kCross, kCursorColors, 32), 15, 15, kShapeCross});
  AddPrinterPictures(addBitmap);
}

}  // namespace plat::detail
