// Colour tables: the global table of the header and the local table of a frame.

#include <algorithm>
#include <cstring>
#include <numeric>

#include "gif/GIFInternal.h"

namespace velt {

using namespace gif;

// Gives up the capacity as well as the entries, so the next Add or import has to grow the table
// again. Changed() is not called here; the imports call it once their new entries are in place.
void TGIFColorMap::Clear() {
  FColorMap.clear();
  FCount = 0;
  FCapacity = 0;
  FOptimized = false;
}

void TGIFColorMap::SetCapacity(int Size) {
  if (Size <= FCapacity) return;
  // Up to 16 entries get 16; beyond that the size is rounded up to a multiple of 32 and capped at
  // 256, so 17 gives 32, 33 gives 64 and 300 gives 256.
  int cap = Size <= 16 ? 16 : std::min(256, (Size + 31) / 32 * 32);
  if (cap <= FCapacity) return;
  FColorMap.resize(cap);
  FCapacity = cap;
}

int TGIFColorMap::Add(TGIFColor Color) {
  if (FCount >= 256) Error(sTooManyColors);
  if (FCount >= FCapacity) SetCapacity(FCount + 1);
  FColorMap[FCount] = Color;
  FOptimized = false;
  int index = FCount++;
  Changed();
  return index;
}

int TGIFColorMap::AddUnique(TGIFColor Color) {
  int i = IndexOf(Color);
  return i >= 0 ? i : Add(Color);
}

// After an optimization the most used colours stand first, so the search starts there; otherwise
// it starts with the latest additions. With duplicate colours the first case returns the lowest
// index, the second the highest.
int TGIFColorMap::IndexOf(TGIFColor Color) const {
  if (FOptimized) {
    for (int i = 0; i < FCount; ++i)
      if (FColorMap[i] == Color) return i;
    return -1;
  }
  for (int i = FCount - 1; i >= 0; --i)
    if (FColorMap[i] == Color) return i;
  return -1;
}

void TGIFColorMap::Delete(int Index) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  FColorMap.erase(FColorMap.begin() + Index);
  // The blank entry keeps the vector as long as FCapacity, which Add relies on when it writes at
  // FCount without resizing. Later colours have moved down by one, but pixel indexes in frames are
  // not adjusted here.
  FColorMap.push_back(TGIFColor{});
  --FCount;
  FOptimized = false;
  Changed();
}

// An empty table is an error, while a bad index in a filled one only warns and yields entry 0.
// SetColor treats a bad index as an error.
TGIFColor TGIFColorMap::GetColor(int Index) {
  if (FCount == 0) Error(sEmptyColorMap);
  if (Index < 0 || Index >= FCount) {
    Warning(gsWarning, sBadColorIndex);
    Index = 0;
  }
  return FColorMap[Index];
}

void TGIFColorMap::SetColor(int Index, TGIFColor Value) {
  if (Index < 0 || Index >= FCount) Error(sBadColorIndex);
  FColorMap[Index] = Value;
  Changed();
}

// The smallest n of at least 1 for which 2^n holds all entries: 1 colour gives 1, 5 give 3, 256
// give 8. An empty table gives 0.
int TGIFColorMap::GetBitsPerPixel() const {
  if (FCount == 0) return 0;
  int n = 1;
  while ((1 << n) < FCount) ++n;
  return n;
}

void TGIFColorMap::ImportPalette(HPALETTE Palette) {
  Clear();
  std::vector<plat::PALETTEENTRY> e = PaletteEntries(Palette);
  int n = std::min<int>(int(e.size()), 256);
  SetCapacity(n);
  for (int i = 0; i < n; ++i) FColorMap[i] = TGIFColor{e[i].peRed, e[i].peGreen, e[i].peBlue};
  FCount = n;
  Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* Map, int Count) {
  Clear();
  // A null Map counts as no colours. Map must not point into this table, whose entries Clear() has
  // just dropped.
  Count = Map ? std::clamp(Count, 0, 256) : 0;
  SetCapacity(Count);
  std::copy_n(Map, Count, FColorMap.begin());
  FCount = Count;
  Changed();
}

void TGIFColorMap::ImportColorTable(const plat::TRGBQuad* Table, int Count) {
  Clear();
  Count = Table ? std::clamp(Count, 0, 256) : 0;
  SetCapacity(Count);
  for (int i = 0; i < Count; ++i) FColorMap[i] = TGIFColor{Table[i].rgbRed, Table[i].rgbGreen, Table[i].rgbBlue};
  FCount = Count;
  Changed();
}

void TGIFColorMap::ImportDIBColors(plat::HDC DC) {
  plat::RGBQUAD table[256];
  // If no colour table can be read, n is 0 and the import leaves this table empty.
  UINT n = plat::GetDIBColorTable(DC, 0, 256, table);
  std::vector<plat::TRGBQuad> q(n);
  for (UINT i = 0; i < n; ++i) q[i] = plat::TRGBQuad{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
  ImportColorTable(q.data(), int(n));
}

HPALETTE TGIFColorMap::ExportPalette() const {
  if (FCount == 0) return nullptr;
  std::vector<plat::PALETTEENTRY> e(FCount);
  for (int i = 0; i < FCount; ++i)
    e[i] = plat::PALETTEENTRY{FColorMap[i].Red, FColorMap[i].Green, FColorMap[i].Blue, plat::PC_NOCOLLAPSE};
  return MakePalette(e);
}

void TGIFColorMap::SaveToStream(TStream* Stream) const {
  if (FCount == 0) return;
  // A GIF colour table holds a power of two entries, so the rest is padded with zero bytes: 5
  // colours are written as 8 entries, 24 bytes, the last 9 of them zero. The copy below needs
  // TGIFColor to be exactly three bytes.
  int total = 1 << GetBitsPerPixel();
  std::vector<BYTE> bytes(std::size_t(total) * 3, 0);
  std::memcpy(bytes.data(), FColorMap.data(), std::size_t(FCount) * 3);
  Stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

void TGIFColorMap::LoadFromStream(TStream* Stream, int Count) {
  Clear();
  Count = std::clamp(Count, 0, 256);
  SetCapacity(Count);
  ReadCheck(Stream, FColorMap.data(), Count * 3);
  // Set only after the read, so a read that throws leaves the count at 0.
  FCount = Count;
}

void TGIFColorMap::Assign(TPersistent* Source) {
  if (auto* m = dynamic_cast<TGIFColorMap*>(Source)) {
    if (m == this) return;
    FColorMap = m->FColorMap;
    FCapacity = m->FCapacity;
    FCount = m->FCount;
    FOptimized = m->FOptimized;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

// Adds to the histogram without resetting it, so several frames can be summed. Its 256 slots cover
// every byte value, even indexes beyond FCount.
void TGIFColorMap::CountFrame(TGIFSubImage* Frame, std::array<std::int64_t, 256>& Histogram) {
  if (Frame->GetEmpty()) return;
  const BYTE* p = Frame->GetData();
  for (std::int64_t i = 0, n = Frame->GetDataSize(); i < n; ++i) ++Histogram[p[i]];
}

void TGIFColorMap::MapFrame(TGIFSubImage* Frame, const std::array<BYTE, 256>& Map) {
  if (!Frame->GetEmpty()) {
    BYTE* p = Frame->GetData();
    for (std::int64_t i = 0, n = Frame->GetDataSize(); i < n; ++i) p[i] = Map[p[i]];
  }
  // The transparent index names a table entry just as the pixels do, so it has to move with them
  // or another colour would turn transparent.
  if (Frame->GetTransparent() && Frame->GetGraphicControlExtension()) {
    TGIFGraphicControlExtension* gce = Frame->GetGraphicControlExtension();
    gce->SetTransparentColorIndex(Map[gce->GetTransparentColorIndex()]);
  }
  Frame->FreeBitmap();
  Frame->FreeMask();
}

// Reorders the table by falling use; colours that no pixel uses are dropped.
bool TGIFColorMap::DoOptimize() {
  if (FCount < 2) return false;
  FOptimized = true;
  std::array<std::int64_t, 256> histogram{};
  BuildHistogram(histogram);
  std::vector<int> order(FCount);
  std::iota(order.begin(), order.end(), 0);
  // Being stable, the sort leaves equally used colours in place, so a table already in order comes
  // out unchanged and the frames need no rewriting.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return histogram[a] > histogram[b]; });
  bool same = true;
  for (int i = 0; i < FCount; ++i) same = same && order[i] == i;
  if (same) return true;
  // Pixels whose index lies beyond the table keep their place in the map.
  std::array<BYTE, 256> map;
  for (int i = 0; i < 256; ++i) map[i] = BYTE(i);
  // Turns order (new position to old index) into map (old index to new position). Use counts 2, 9,
  // 0 give order 1, 0, 2, hence map[0] = 1, map[1] = 0, map[2] = 2, and used becomes 2 below.
  for (int pos = 0; pos < FCount; ++pos) map[order[pos]] = BYTE(pos);
  MapImages(map);
  std::vector<TGIFColor> colors(FCapacity);
  int used = FCount;
  for (int pos = 0; pos < FCount; ++pos) {
    colors[pos] = FColorMap[order[pos]];
    // Counts fall along the order, so from the first unused colour on all others are unused too.
    if (histogram[order[pos]] == 0 && used == FCount) used = pos;
  }
  // The header's background colour keeps its colour: it is remapped, and kept
  // even when no pixel uses it.
  if (auto* global = dynamic_cast<TGIFGlobalColorMap*>(this)) global->RemapBackground(map, used);
  FColorMap = std::move(colors);
  // At least one entry stays, even when no pixel uses the table.
  FCount = std::max(used, 1);
  Changed();
  return true;
}

// ---------------------------------------------------------------------------

void TGIFGlobalColorMap::Warning(TGIFSeverity Severity, const std::string& Message) {
  if (FHeader->GetImage()) FHeader->GetImage()->Warning(FHeader, Severity, Message);
}

void TGIFGlobalColorMap::BuildHistogram(std::array<std::int64_t, 256>& Histogram) {
  TGIFImage* image = FHeader->GetImage();
  if (!image) return;
  for (int i = 0; i < image->GetImages()->Count(); ++i) {
    TGIFSubImage* f = image->GetImages()->GetImage(i);
    if (f->GetActiveColorMap() == this) CountFrame(f, Histogram);
  }
}

void TGIFGlobalColorMap::MapImages(const std::array<BYTE, 256>& Map) {
  TGIFImage* image = FHeader->GetImage();
  if (!image) return;
  for (int i = 0; i < image->GetImages()->Count(); ++i) {
    TGIFSubImage* f = image->GetImages()->GetImage(i);
    // The same test as in BuildHistogram: frames drawing on another table must keep their indexes.
    if (f->GetActiveColorMap() == this) MapFrame(f, Map);
  }
}

void TGIFGlobalColorMap::RemapBackground(const std::array<BYTE, 256>& Map, int& Used) {
  int bg = FHeader->GetBackgroundColorIndex();
  // Runs before DoOptimize shrinks FCount, so the index is checked against the old table size.
  if (bg >= GetCount()) return;
  int to = Map[bg];
  FHeader->SetBackgroundIndexRaw(BYTE(to));
  // With the background moved to 5 and Used at 3, Used becomes 6; the unused entries 3 and 4 stay
  // as well.
  if (to >= Used) Used = to + 1;
}

bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* image = FHeader->GetImage();
  // Without frames there is no use to sort by, so the table is left alone.
  if (!image || image->GetImages()->Count() == 0) return false;
  return DoOptimize();
}

void TGIFGlobalColorMap::Changed() {
  if (FHeader->GetImage()) FHeader->GetImage()->SetPalette(nullptr);
}

// ---------------------------------------------------------------------------

void TGIFLocalColorMap::Warning(TGIFSeverity Severity, const std::string& Message) {
  FSubImage->Warning(Severity, Message);
}

void TGIFLocalColorMap::BuildHistogram(std::array<std::int64_t, 256>& Histogram) { CountFrame(FSubImage, Histogram); }

void TGIFLocalColorMap::MapImages(const std::array<BYTE, 256>& Map) { MapFrame(FSubImage, Map); }

bool TGIFLocalColorMap::Optimize() { return DoOptimize(); }

void TGIFLocalColorMap::Changed() { FSubImage->SetPalette(nullptr); }

}  // namespace velt
