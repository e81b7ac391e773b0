/*
 * Draws the designer's small bitmaps from rows of characters, one per pixel, and registers a maker
 * function for each under its resource name. The fixed glyphs share one colour table, while the
 * separator builds its row and colours when its function runs.
 */
#include "designer/DesignerGlyphs.h"

#include <array>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Resources.h"

namespace velt {

namespace {

// '.': the transparent face colour (the bottom-left pixel of a button
// glyph), 'k': black, 'g': grey, 'w': white.
constexpr plat::TArtColor kColors[] = {
    {'.', 0xC0C0C0},
    {'k', 0x000000},
    {'g', 0x808080},
    {'w', 0xFFFFFF},
};

constexpr std::array<std::string_view, 3> kDot{
    "k.k.k",
    ".....",
    ".....",
};

constexpr std::array<std::string_view, 4> kDropDownArrow{
    "kkkkkkk",
    ".kkkkk.",
    "..kkk..",
    "...k...",
};

// The picture is a minus sign: the bar fills columns 2 to 6 of the middle row, centred on column
// 4.
constexpr std::array<std::string_view, 11> kExpand{
    ".........",
    "ggggggggg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwkkkkkwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "gwwwwwwwg",
    "ggggggggg",
    ".........",
};

constexpr std::array<std::string_view, 11> kClose{
    ".........",
    "ggggggggg",
    "gwwwwwwwg",
    "gwwwkwwwg",
    "gwwwkwwwg",
    "gwkkkkkwg",
    "gwwwkwwwg",
    "gwwwkwwwg",
    "gwwwwwwwg",
    "ggggggggg",
    ".........",
};

plat::TDibImage Line() {
  std::string Row;
  // Even columns are grey, so the 90 pixels hold 45 dots, from column 0 to column 88, and end on a
  // gap.
  for (int I = 0; I < 90; ++I) Row += (I % 2 == 0) ? 'g' : '.';
  const std::string_view Rows[] = {Row};
  // Grey dots on the face colour of the rows they separate.
  const plat::TArtColor Colors[] = {{'.', plat::ColorToRGB(plat::clBtnFace)}, {'g', 0x808080}};
  return plat::ImageFromArt(Rows, Colors);
}

}  // namespace

// Repeated or concurrent calls register once; if a registration throws, the flag stays unset and
// the next call starts over.
void RegisterDesignerGlyphs() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    plat::RegisterBitmapResource(u"Dot", [] { return plat::ImageFromArt(kDot, kColors); });
    plat::RegisterBitmapResource(u"DropDownArrow", [] { return plat::ImageFromArt(kDropDownArrow, kColors); });
    plat::RegisterBitmapResource(u"Line", Line);
    plat::RegisterBitmapResource(u"Expand", [] { return plat::ImageFromArt(kExpand, kColors); });
    plat::RegisterBitmapResource(u"Close", [] { return plat::ImageFromArt(kClose, kColors); });
  });
}

}  // namespace velt
