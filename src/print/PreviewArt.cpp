// The preview's pictures, drawn here as character art: the magnifier's two
// cursors ("ZoomIn", "ZoomOut") and the glyphs of its tool buttons.

#include <array>
#include <mutex>
#include <string_view>

#include "platform/graphics/Resources.h"
#include "print/VeltPreview.h"

namespace velt {

namespace {

using plat::TArtColor;

// A magnifying glass with a plus ("ZoomIn") or a minus ("ZoomOut"): the
// plus's upright stroke ('|') is black in one and white in the other. The
// hot spot is the glass's centre.
constexpr std::array<std::string_view, 32> kZoomGlass{
    "......####......................", "....##oooo##....................", "...#oooooooo#...................",
    "..#oooooooooo#..................", "..#oooo||oooo#..................", ".#ooooo||ooooo#.................",
    ".#ooooo||ooooo#.................", ".#oo########oo#.................", ".#oo########oo#.................",
    ".#ooooo||ooooo#.................", ".#ooooo||ooooo#.................", "..#oooo||oooo#..................",
    "..#oooooooooo###................", "...#oooooooo#####...............", "....##oooo##..####..............",
    "......####.....####.............", "................####............", ".................####...........",
    "..................###...........", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................", "................................",
    "................................", "................................",
};

// Colours for the glass with a plus. Both '#' and '|' are black, so the upright in columns 7 and 8
// joins the bar in rows 7 and 8 into a plus 8 pixels wide and 8 high.
constexpr std::array<TArtColor, 4> kZoomInColors{{
    {'.', 0x000000, true},
    {'#', 0x000000},
    {'o', 0xFFFFFF},
    {'|', 0x000000},
}};
// Differs from the table above only in '|', which is white like the lens. The upright vanishes
// into the glass and the bar, 8 pixels by 2, remains as a minus. A change to the other colours
// must be made in both tables to keep the cursors alike.
constexpr std::array<TArtColor, 4> kZoomOutColors{{
    {'.', 0x000000, true},
    {'#', 0x000000},
    {'o', 0xFFFFFF},
    {'|', 0xFFFFFF},
}};

// Tool-button glyphs, 16 x 16; the bottom-left pixel is transparent.
constexpr std::array<std::string_view, 16> kFirst{
    "................", "................", "................", "...##......##...", "...##.....###...",
    "...##....####...", "...##...#####...", "...##..######...", "...##..######...", "...##...#####...",
    "...##....####...", "...##.....###...", "...##......##...", "................", "................",
    "................",
};
// A triangle pointing left. Its ten rows are 2, 3, 4, 5, 6, 6, 5, 4, 3 and 2 pixels wide, all
// ending at column 11, so the tip is two pixels high. The array size is fixed: an extra row would
// not compile, but a forgotten one would silently become an empty string.
constexpr std::array<std::string_view, 16> kPrior{
    "................", "................", "................", "..........##....", ".........###....",
    "........####....", ".......#####....", "......######....", "......######....", ".......#####....",
    "........####....", ".........###....", "..........##....", "................", "................",
    "................",
};
// The mirror image of kPrior; change both together to keep the pair matched.
constexpr std::array<std::string_view, 16> kNext{
    "................", "................", "................", "....##..........", "....###.........",
    "....####........", "....#####.......", "....######......", "....######......", "....#####.......",
    "....####........", "....###.........", "....##..........", "................", "................",
    "................",
};
// The mirror image of kFirst, with the bar on the right in columns 11 and 12.
constexpr std::array<std::string_view, 16> kLast{
    "................", "................", "................", "...##......##...", "...###.....##...",
    "...####....##...", "...#####...##...", "...######..##...", "...######..##...", "...#####...##...",
    "...####....##...", "...###.....##...", "...##......##...", "................", "................",
    "................",
};
// A separate, smaller drawing rather than a reduced kZoomGlass. It has no '|' stroke, so the lens
// is empty and one colour table serves it and the other buttons.
constexpr std::array<std::string_view, 16> kMagnifier{
    "................", "....####........", "..##oooo##......", "..#oooooo#......", ".#oooooooo#.....",
    ".#oooooooo#.....", ".#oooooooo#.....", ".#oooooooo#.....", "..#oooooo#......", "..##oooo###.....",
    "....####.###....", "..........###...", "...........###..", "............##..", "................",
    "................",
};
// A sheet above, the body in the middle and the printed page below. The two '+' pixels, in columns
// 12 and 13 of row 7, are the only use of that character among the glyphs and give the printer a
// green light.
constexpr std::array<std::string_view, 16> kPrinter{
    "................", "....########....", "....#oooooo#....", "....#o####o#....", "....#oooooo#....",
    "..############..", ".#oooooooooooo#.", ".#oooooooooo++#.", ".#oooooooooooo#.", ".##############.",
    ".#oo########oo#.", "..#oooooooooo#..", "..#o######oo#...", "..#oooooooo#....", "..##########....",
    "................",
};
// A page with its top right corner folded and black lines for text. The lines beside the fold are
// shorter, so that they stay clear of it.
constexpr std::array<std::string_view, 16> kPageSetup{
    "................", "..#########.....", "..#ooooooo##....", "..#o#####o#o#...", "..#ooooooo####..",
    "..#o######ooo#..", "..#oooooooooo#..", "..#o########o#..", "..#oooooooooo#..", "..#o########o#..",
    "..#oooooooooo#..", "..#o######ooo#..", "..#oooooooooo#..", "..############..", "................",
    "................",
};
// A diagonal cross, symmetric both ways about the middle of the grid, its strokes meeting in rows
// 7 and 8.
constexpr std::array<std::string_view, 16> kExit{
    "................", "................", "..##........##..", "..###......###..", "...###....###...",
    "....###..###....", ".....######.....", "......####......", "......####......", ".....######.....",
    "....###..###....", "...###....###...", "..###......###..", "..##........##..", "................",
    "................",
};
// Five rows, 2, 4, 6, 8 and 10 pixels wide, in rows 4 to 8.
constexpr std::array<std::string_view, 16> kUp{
    "................", "................", "................", "................", ".......##.......",
    "......####......", ".....######.....", "....########....", "...##########...", "................",
    "................", "................", "................", "................", "................",
    "................",
};
// The rows of kUp in reverse order. Both arrows fill rows 4 to 8, so they sit at the same height
// on their buttons.
constexpr std::array<std::string_view, 16> kDown{
    "................", "................", "................", "................", "...##########...",
    "....########....", ".....######.....", "......####......", ".......##.......", "................",
    "................", "................", "................", "................", "................",
    "................",
};

// Shared by all the button glyphs. A new character in a glyph needs an entry here; '|' has none,
// since it belongs to the cursor art.
constexpr std::array<TArtColor, 4> kGlyphColors{{
    {'.', 0xC0C0C0, true},
    {'#', 0x000000},
    {'o', 0xFFFFFF},
    {'+', 0x00C000},
}};

// Wraps a glyph in a function that draws it on demand, so registering a button picture does not
// build its image. N is deduced from the array, which lets art of another height use the same
// helper.
template <std::size_t N>
std::function<plat::TDibImage()> Glyph(const std::array<std::string_view, N>& rows) {
  // The lambda keeps a reference to the rows, not a copy. That holds because the glyph arrays live
  // at namespace scope for the whole run; a local or temporary array would leave the reference
  // dangling.
  return [&rows] { return plat::ImageFromArt(rows, kGlyphColors); };
}

}  // namespace

// May be called repeatedly and from several threads: the first call registers everything, and
// concurrent callers wait until it is done.
void RegisterPreviewCursors() {
  static std::once_flag once;
  // If a registration throws, the flag stays unset and the next call runs the whole block again
  // from the first cursor.
  std::call_once(once, [] {
    constexpr int kShapeCross = 32515;  // hosts without cursor pictures show a cross
    // Unlike the button glyphs, the cursor images are built right here. The lens spans columns 1
    // to 14 and rows 0 to 15, so its exact centre falls between pixels; the hot spot 7, 7 is the
    // upper left of the four middle ones.
    plat::RegisterCursorResource(u"ZoomIn", plat::TCursorResource{plat::ImageFromArt(kZoomGlass, kZoomInColors, 32),
                                                                  7, 7, kShapeCross});
    // The same art and hot spot as ZoomIn, so the picture does not shift when the preview swaps
    // one cursor for the other.
    plat::RegisterCursorResource(u"ZoomOut", plat::TCursorResource{plat::ImageFromArt(kZoomGlass, kZoomOutColors, 32),
                                                                   7, 7, kShapeCross});
    // The button pictures are found by these names, so a renamed one must also be renamed wherever
    // it is loaded.
    plat::RegisterBitmapResource(u"PreviewFirst", Glyph(kFirst));
    plat::RegisterBitmapResource(u"PreviewPrior", Glyph(kPrior));
    plat::RegisterBitmapResource(u"PreviewNext", Glyph(kNext));
    plat::RegisterBitmapResource(u"PreviewLast", Glyph(kLast));
    plat::RegisterBitmapResource(u"PreviewMagnifier", Glyph(kMagnifier));
    plat::RegisterBitmapResource(u"PreviewPrinter", Glyph(kPrinter));
    plat::RegisterBitmapResource(u"PreviewPageSetup", Glyph(kPageSetup));
    plat::RegisterBitmapResource(u"PreviewExit", Glyph(kExit));
    plat::RegisterBitmapResource(u"PreviewUp", Glyph(kUp));
    plat::RegisterBitmapResource(u"PreviewDown", Glyph(kDown));
  });
}

}  // namespace velt
