// The faces of the column headings' filter buttons, registered as the named
// bitmaps "FilterUp", "FilterDown", "FilteredUp" and "FilteredDown": a small
// raised (or pressed) button with a down arrow, black while the column
// shows all rows, blue while it filters. The face colour at (2, 2) is drawn
// transparent, so the heading shows through.

#include <array>
#include <mutex>
#include <string>
#include <string_view>

#include "grid/InnerPanel.h"
#include "platform/graphics/Resources.h"

namespace velt {

namespace {

constexpr std::array<plat::TArtColor, 5> kColors{{
    {'.', 0xC0C0C0},  // face (transparent)
    {'w', 0xFFFFFF},  // light edge
    {'g', 0x808080},  // shadow edge
    {'k', 0x000000},  // dark edge, black arrow
    {'b', 0xFF0000},  // blue arrow
}};

constexpr std::array<std::string_view, 13> kUp{
    "wwwwwwwwwwwwk", "w..........gk", "w..........gk", "w..........gk", "w..........gk",
    "w..aaaaaaa.gk", "w...aaaaa..gk", "w....aaa...gk", "w.....a....gk", "w..........gk",
    "w..........gk", "wggggggggggk.", "kkkkkkkkkkkk.",
};

constexpr std::array<std::string_view, 13> kDown{
    "kkkkkkkkkkkkw", "kg..........w", "kg..........w", "kg..........w", "kg..........w",
    "kg...aaaaaaaw", "kg....aaaaa.w", "kg.....aaa..w", "kg......a...w", "kg..........w",
    "kg..........w", "kg..........w", "wwwwwwwwwwwww",
};

// The face with its arrow in Arrow ('k' black, 'b' blue).
plat::TDibImage Face(const std::array<std::string_view, 13>& Rows, char Arrow) {
  std::array<std::string, 13> Copy;
  std::array<std::string_view, 13> Views;
  for (std::size_t I = 0; I < Rows.size(); ++I) {
    Copy[I] = std::string(Rows[I]);
    for (char& C : Copy[I])
      if (C == 'a') C = Arrow;
    Views[I] = Copy[I];
  }
  return plat::ImageFromArt(Views, kColors);
}

}  // namespace

void RegisterFilterGlyphs() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    plat::RegisterBitmapResource(u"FilterUp", [] { return Face(kUp, 'k'); });
    plat::RegisterBitmapResource(u"FilterDown", [] { return Face(kDown, 'k'); });
    plat::RegisterBitmapResource(u"FilteredUp", [] { return Face(kUp, 'b'); });
    plat::RegisterBitmapResource(u"FilteredDown", [] { return Face(kDown, 'b'); });
  });
}

}  // namespace velt
