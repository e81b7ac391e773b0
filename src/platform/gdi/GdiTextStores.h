#pragma once
// The stores of shaped text: words (items) HarfBuzz shaped, kept per
// logical font, and whole texts shaped, kept for every font. Both keep
// their entries in flat arrays found by a hash of the key, so that a text
// or a word met for the first time costs a copy of its glyphs, not a heap
// allocation for its key, its glyphs and its node.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

// A 64-bit hash of UTF-16 units, never 0.
std::uint64_t HashUnits(std::u16string_view s);

// A glyph of an item HarfBuzz shaped, as Pango takes it (Pango units).
struct ItemGlyph {
  unsigned Glyph;
  int Width, Dx, Dy;
};

// Items HarfBuzz shaped by their keys (font, level, script and characters),
// at most kCapacity of them: when full, all go at once and the store fills
// again. Glyphs found or added stay valid until the next Add.
class ItemStore {
 public:
  static constexpr std::size_t kCapacity = 4096;
  // The item's glyphs; none when it is not kept (no item kept is empty).
  std::span<const ItemGlyph> Find(std::u16string_view key) const;
  // Keeps the glyphs under a key not kept yet; the glyphs kept (or, for
  // an item empty or too large to keep, `glyphs` itself).
  std::span<const ItemGlyph> Add(std::u16string_view key, std::span<const ItemGlyph> glyphs);
  std::size_t size() const { return FCount; }

 private:
  struct Slot {
    std::uint64_t Hash = 0;  // 0: free
    std::uint32_t Key = 0, Glyphs = 0;
    std::uint16_t KeyLength = 0, GlyphCount = 0;
  };
  std::size_t SlotOf(std::u16string_view key, std::uint64_t hash) const;
  std::vector<Slot> FSlots;  // twice the capacity, a power of two; linear probing
  std::vector<char16_t> FKeys;
  std::vector<ItemGlyph> FGlyphs;
  std::size_t FCount = 0;
};

// Shaped texts by font and text, so that a text Pango had to shape is
// shaped once. It holds at most kCapacity texts and kGlyphBudget glyphs in
// all, the least recently used going first: long texts (a pasted note of a
// hundred thousand characters) push out others rather than pile up, and
// one longer than half the budget is not kept. The room of a text let go
// serves the next one kept.
class ShapedCache {
 public:
  // The text of the font's table `serial`: texts of a table let go since
  // point at fonts that may be gone.
  const ShapedText* Find(int font, unsigned serial, std::u16string_view text);
  // A copy of the text kept; `shaped` itself when too long to keep.
  const ShapedText* Add(int font, std::u16string_view text, const ShapedText& shaped);

 private:
  static constexpr std::size_t kCapacity = 8192;
  static constexpr std::size_t kGlyphBudget = std::size_t(1) << 19;  // about 16 MB
  static constexpr std::size_t kFreeRooms = 256, kRoomGlyphs = 1024;  // the rooms of texts let go kept at most
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);
  struct Entry {
    std::u16string Key;  // the font (two units) and the text
    std::uint64_t Hash = 0;
    std::size_t Weight = 0;  // its glyphs and its key's share
    ShapedText Text;
    std::uint32_t Newer = kNone, Older = kNone;
  };
  struct Slot {
    std::uint64_t Hash = 0;
    std::uint32_t Entry = kNone;  // kNone: free
  };
  void MakeKey(int font, std::u16string_view text);
  std::size_t SlotOf(std::uint32_t entry) const;
  void Unlink(std::uint32_t e);
  void LinkNewest(std::uint32_t e);
  void Drop(std::uint32_t e);
  std::vector<Entry> FEntries;
  std::vector<std::uint32_t> FFree;  // entries let go, their room kept
  std::vector<Slot> FSlots;          // twice the capacity, a power of two; linear probing
  std::uint32_t FNewest = kNone, FOldest = kNone;
  std::size_t FCount = 0, FGlyphs = 0;
  std::u16string FKey;
  std::uint64_t FHash = 0;
};

}  // namespace plat::gdi
