// The stores of shaped words and texts: flat arrays found by hash.

#include "platform/gdi/GdiTextStores.h"

#include <algorithm>
#include <cstring>

namespace plat::gdi {

std::uint64_t HashUnits(std::u16string_view s) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (std::uint64_t(s.size()) * 0xC2B2AE3D27D4EB4Full);
  std::size_t i = 0;
  for (; i + 4 <= s.size(); i += 4) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t w = 0;
  if (i < s.size()) std::memcpy(&w, s.data() + i, (s.size() - i) * sizeof(char16_t));
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 32;
  return h ? h : 1;
}

// ---- items ---------------------------------------------------------------------------------
std::size_t ItemStore::SlotOf(std::u16string_view key, std::uint64_t hash) const {
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = FSlots[i];
    if (!s.Hash) return i;
    if (s.Hash == hash && s.KeyLength == key.size() &&
        std::equal(key.begin(), key.end(), FKeys.begin() + std::ptrdiff_t(s.Key)))
      return i;
  }
}

std::span<const ItemGlyph> ItemStore::Find(std::u16string_view key) const {
  if (FSlots.empty() || key.size() > 0xFFFF) return {};
  const Slot& s = FSlots[SlotOf(key, HashUnits(key))];
  if (!s.Hash) return {};
  return {FGlyphs.data() + s.Glyphs, s.GlyphCount};
}

std::span<const ItemGlyph> ItemStore::Add(std::u16string_view key, std::span<const ItemGlyph> glyphs) {
  if (glyphs.empty() || glyphs.size() > 0xFFFF || key.size() > 0xFFFF) return glyphs;
  if (FSlots.empty()) FSlots.resize(2 * kCapacity);
  if (FCount >= kCapacity) {
    std::fill(FSlots.begin(), FSlots.end(), Slot{});
    FKeys.clear();
    FGlyphs.clear();
    FCount = 0;
  }
  const std::uint64_t hash = HashUnits(key);
  Slot& s = FSlots[SlotOf(key, hash)];
  if (s.Hash) return {FGlyphs.data() + s.Glyphs, s.GlyphCount};  // kept already
  s.Hash = hash;
  s.Key = std::uint32_t(FKeys.size());
  s.KeyLength = std::uint16_t(key.size());
  s.Glyphs = std::uint32_t(FGlyphs.size());
  s.GlyphCount = std::uint16_t(glyphs.size());
  FKeys.insert(FKeys.end(), key.begin(), key.end());
  FGlyphs.insert(FGlyphs.end(), glyphs.begin(), glyphs.end());
  ++FCount;
  return {FGlyphs.data() + s.Glyphs, s.GlyphCount};
}

// ---- whole texts -----------------------------------------------------------------------------
void ShapedCache::MakeKey(int font, std::u16string_view text) {
  FKey.assign(1, char16_t(font));
  FKey.push_back(char16_t(unsigned(font) >> 16));
  FKey.append(text);
  FHash = HashUnits(FKey);
}

// The slot of an entry kept.
std::size_t ShapedCache::SlotOf(std::uint32_t entry) const {
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = std::size_t(FEntries[entry].Hash) & mask;
  while (FSlots[i].Entry != entry) i = (i + 1) & mask;
  return i;
}

void ShapedCache::Unlink(std::uint32_t e) {
  Entry& x = FEntries[e];
  (x.Newer != kNone ? FEntries[x.Newer].Older : FNewest) = x.Older;
  (x.Older != kNone ? FEntries[x.Older].Newer : FOldest) = x.Newer;
  x.Newer = x.Older = kNone;
}

void ShapedCache::LinkNewest(std::uint32_t e) {
  Entry& x = FEntries[e];
  x.Newer = kNone;
  x.Older = FNewest;
  if (FNewest != kNone) FEntries[FNewest].Newer = e;
  FNewest = e;
  if (FOldest == kNone) FOldest = e;
}

void ShapedCache::Drop(std::uint32_t e) {
  // Linear probing: the slots after the one freed that would not be found
  // past the gap move back into it.
  const std::size_t mask = FSlots.size() - 1;
  std::size_t gap = SlotOf(e);
  for (std::size_t j = (gap + 1) & mask; FSlots[j].Entry != kNone; j = (j + 1) & mask) {
    const std::size_t home = std::size_t(FSlots[j].Hash) & mask;
    // Whether home lies cyclically within (gap, j]: then the entry stays.
    const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
    if (!stays) {
      FSlots[gap] = FSlots[j];
      gap = j;
    }
  }
  FSlots[gap] = Slot{};
  Unlink(e);
  Entry& x = FEntries[e];
  FGlyphs -= x.Weight;
  x.Text.Glyphs.clear();
  // The room of a text let go serves the next one kept; a large room, or
  // one beyond the few hundred a run of drops leaves, goes back to the heap.
  if (FFree.size() >= kFreeRooms || x.Text.Glyphs.capacity() > kRoomGlyphs) {
    std::vector<ShapedGlyph>().swap(x.Text.Glyphs);
    std::u16string().swap(x.Key);
  }
  FFree.push_back(e);
  --FCount;
}

const ShapedText* ShapedCache::Find(int font, unsigned serial, std::u16string_view text) {
  MakeKey(font, text);
  if (FSlots.empty()) return nullptr;
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t i = std::size_t(FHash) & mask; FSlots[i].Entry != kNone; i = (i + 1) & mask) {
    if (FSlots[i].Hash != FHash) continue;
    const std::uint32_t e = FSlots[i].Entry;
    if (FEntries[e].Key != FKey) continue;
    if (FEntries[e].Text.Generation != serial) {
      Drop(e);
      return nullptr;
    }
    if (FNewest != e) {
      Unlink(e);
      LinkNewest(e);
    }
    return &FEntries[e].Text;
  }
  return nullptr;
}

const ShapedText* ShapedCache::Add(int font, std::u16string_view text, const ShapedText& shaped) {
  const std::size_t weight = shaped.Glyphs.size() + text.size() / 8;  // the key's share
  if (weight > kGlyphBudget / 2) return &shaped;
  while (FOldest != kNone && (FCount >= kCapacity || FGlyphs + weight > kGlyphBudget)) Drop(FOldest);
  if (FSlots.empty()) {
    FSlots.resize(2 * kCapacity);
    // Every entry stays where it is: a text handed out stays valid while
    // others are kept after it (entries never pass the capacity).
    FEntries.reserve(kCapacity);
  }
  MakeKey(font, text);
  std::uint32_t e;
  if (!FFree.empty()) {
    e = FFree.back();
    FFree.pop_back();
  } else {
    e = std::uint32_t(FEntries.size());
    FEntries.emplace_back();
  }
  Entry& x = FEntries[e];
  // The room of the text let go serves this one, unless far larger.
  if (x.Key.capacity() > 4 * FKey.size() + 64) std::u16string().swap(x.Key);
  if (x.Text.Glyphs.capacity() > 4 * shaped.Glyphs.size() + 64) std::vector<ShapedGlyph>().swap(x.Text.Glyphs);
  x.Key = FKey;
  x.Hash = FHash;
  x.Weight = weight;
  // Some room to spare, so that the entry's next texts fit mostly.
  if (x.Text.Glyphs.capacity() < shaped.Glyphs.size()) x.Text.Glyphs.reserve(shaped.Glyphs.size() * 3 / 2 + 8);
  x.Text.Glyphs.assign(shaped.Glyphs.begin(), shaped.Glyphs.end());
  x.Text.Width = shaped.Width;
  x.Text.Drawable = shaped.Drawable;
  x.Text.FromTable = shaped.FromTable;
  x.Text.InOrder = shaped.InOrder;
  x.Text.Font = shaped.Font;
  x.Text.FontId = shaped.FontId;
  x.Text.Generation = shaped.Generation;
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = std::size_t(FHash) & mask;
  while (FSlots[i].Entry != kNone) i = (i + 1) & mask;
  FSlots[i] = {FHash, e};
  LinkNewest(e);
  FGlyphs += weight;
  ++FCount;
  return &x.Text;
}

}  // namespace plat::gdi
