// The structure of compound-file bytes, checked before anything reads them
// as a tree: sector chains inside the file, each sector used once, directory
// references inside the directory and free of cycles, stream sizes that the
// file can hold.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ole/Storage.h"
#include "platform/ole/StorageTree.h"

namespace plat::ole {

namespace {

constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kEntrySize = 128;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

class Checker {
 public:
  Checker(const std::uint8_t* Bytes, std::size_t Size) : FBytes(Bytes), FSize(Size) {}

  bool Run() {
    if (FSize < 512) return false;
    const std::uint16_t major = U16(FBytes + 26);
    const std::uint16_t shift = U16(FBytes + 30);
    if (U16(FBytes + 28) != 0xFFFE || (major != 3 && major != 4) || (shift != 9 && shift != 12) ||
        U16(FBytes + 32) != 6)
      return false;
    FVersion3 = major == 3;
    FSectorSize = std::size_t{1} << shift;
    if (FSize < FSectorSize) return false;
    FSectorCount = (FSize - FSectorSize + FSectorSize - 1) / FSectorSize;
    FUsed.assign(FSectorCount, false);
    if (U32(FBytes + 56) != 4096) return false;  // the mini stream cutoff is fixed
    return ReadFat() && ReadDirectory() && ReadMiniFat() && CheckTree();
  }

 private:
  const std::uint8_t* Sector(std::uint32_t s) const { return FBytes + FSectorSize * (std::size_t{s} + 1); }
  // The bytes of sector s that the file holds (the last one may be short).
  std::size_t SectorBytes(std::uint32_t s) const {
    const std::size_t start = FSectorSize * (std::size_t{s} + 1);
    return std::min(FSectorSize, FSize - start);
  }
  bool Valid(std::uint32_t s) const { return s <= kMaxRegSect && s < FSectorCount; }
  // Marks a sector as taken; false when it was taken already.
  bool Claim(std::uint32_t s) {
    if (!Valid(s) || FUsed[s]) return false;
    FUsed[s] = true;
    return true;
  }

  bool ReadFat() {
    const std::uint32_t fatSectors = U32(FBytes + 44);
    if (fatSectors > FSectorCount) return false;
    std::vector<std::uint32_t> fatList;
    for (std::size_t i = 0; i < kHeaderDifat && fatList.size() < fatSectors; ++i)
      fatList.push_back(U32(FBytes + 76 + 4 * i));
    std::uint32_t difat = U32(FBytes + 68);
    const std::size_t perSector = FSectorSize / 4 - 1;
    while (fatList.size() < fatSectors) {
      if (!Claim(difat) || SectorBytes(difat) < FSectorSize) return false;
      const std::uint8_t* p = Sector(difat);
      for (std::size_t i = 0; i < perSector && fatList.size() < fatSectors; ++i) fatList.push_back(U32(p + 4 * i));
      difat = U32(p + 4 * perSector);
    }
    FFat.reserve(fatList.size() * (FSectorSize / 4));
    for (std::uint32_t s : fatList) {
      if (!Claim(s)) return false;
      const std::uint8_t* p = Sector(s);
      const std::size_t n = SectorBytes(s) / 4;
      for (std::size_t i = 0; i < FSectorSize / 4; ++i) FFat.push_back(i < n ? U32(p + 4 * i) : kFreeSect);
    }
    return true;
  }

  // Follows a chain of the big sectors, claiming each; Count sectors at most
  // (all of them when Count is 0). False for a sector outside the file, one
  // taken already (another chain, or a cycle) or a chain shorter than Count.
  bool Chain(std::uint32_t Start, std::size_t Count, std::vector<std::uint32_t>& Out) {
    std::uint32_t s = Start;
    while (Count == 0 ? s != kEndOfChain : Out.size() < Count) {
      if (!Claim(s) || s >= FFat.size()) return false;
      Out.push_back(s);
      s = FFat[s];
    }
    return true;
  }

  bool ReadDirectory() {
    std::vector<std::uint32_t> sectors;
    if (!Chain(U32(FBytes + 48), 0, sectors) || sectors.empty()) return false;
    for (std::uint32_t s : sectors) {
      if (SectorBytes(s) < FSectorSize) return false;
      for (std::size_t off = 0; off < FSectorSize; off += kEntrySize) FEntries.push_back(Sector(s) + off);
    }
    return FEntries.size() <= std::size_t{MaxStorageElements} * 2 && EntryType(0) == 5;
  }

  int EntryType(std::size_t i) const { return FEntries[i][66]; }
  std::uint32_t Left(std::size_t i) const { return U32(FEntries[i] + 68); }
  std::uint32_t Right(std::size_t i) const { return U32(FEntries[i] + 72); }
  std::uint32_t Child(std::size_t i) const { return U32(FEntries[i] + 76); }
  std::uint32_t Start(std::size_t i) const { return U32(FEntries[i] + 116); }
  std::uint64_t Size(std::size_t i) const {
    const std::uint64_t low = U32(FEntries[i] + 120);
    return FVersion3 ? low : low | std::uint64_t{U32(FEntries[i] + 124)} << 32;
  }

  bool ReadMiniFat() {
    const std::uint32_t count = U32(FBytes + 64);
    if (count == 0) return true;
    if (count > FSectorCount) return false;
    std::vector<std::uint32_t> sectors;
    if (!Chain(U32(FBytes + 60), count, sectors)) return false;
    for (std::uint32_t s : sectors) {
      const std::uint8_t* p = Sector(s);
      const std::size_t n = SectorBytes(s) / 4;
      for (std::size_t i = 0; i < FSectorSize / 4; ++i) FMiniFat.push_back(i < n ? U32(p + 4 * i) : kFreeSect);
    }
    // The mini stream lies in the root entry's own chain.
    const std::uint64_t miniSize = Size(0);
    if (miniSize > FSize) return false;
    FMiniCount = static_cast<std::size_t>((miniSize + 63) / 64);
    if (FMiniCount > 0 && !Chain(Start(0), (static_cast<std::size_t>(miniSize) + FSectorSize - 1) / FSectorSize, FMiniContainer))
      return false;
    FMiniUsed.assign(FMiniCount, false);
    return true;
  }

  // Every entry reached once from the root, through references inside the
  // directory; every stream's chain inside the file and its own.
  bool CheckTree() {
    std::vector<bool> seen(FEntries.size(), false);
    std::vector<std::uint32_t> pending{0};
    seen[0] = true;
    while (!pending.empty()) {
      const std::uint32_t e = pending.back();
      pending.pop_back();
      const int type = EntryType(e);
      if (e != 0 && type != 1 && type != 2) return false;
      for (std::uint32_t next : {e == 0 ? kNoStream : Left(e), e == 0 ? kNoStream : Right(e),
                                 type == 2 ? kNoStream : Child(e)}) {
        if (next == kNoStream) continue;
        if (next >= FEntries.size() || seen[next]) return false;  // past the directory, or a cycle
        seen[next] = true;
        pending.push_back(next);
      }
      if (type == 2 && !CheckStream(e)) return false;
    }
    return true;
  }

  bool CheckStream(std::uint32_t e) {
    const std::uint64_t size = Size(e);
    if (size == 0) return true;
    if (size > FSize) return false;
    if (size < FMiniCutoff) {
      std::size_t count = static_cast<std::size_t>((size + 63) / 64);
      std::uint32_t s = Start(e);
      for (std::size_t k = 0; k < count; ++k) {
        if (s >= FMiniCount || s >= FMiniFat.size() || FMiniUsed[s]) return false;
        FMiniUsed[s] = true;
        s = FMiniFat[s];
      }
      return true;
    }
    std::vector<std::uint32_t> sectors;
    return Chain(Start(e), static_cast<std::size_t>((size + FSectorSize - 1) / FSectorSize), sectors);
  }

  const std::uint8_t* FBytes;
  std::size_t FSize;
  bool FVersion3 = true;
  std::size_t FSectorSize = 512;
  std::size_t FSectorCount = 0;
  static constexpr std::uint32_t FMiniCutoff = 4096;
  std::vector<bool> FUsed;
  std::vector<std::uint32_t> FFat;
  std::vector<const std::uint8_t*> FEntries;
  std::vector<std::uint32_t> FMiniFat;
  std::vector<std::uint32_t> FMiniContainer;
  std::size_t FMiniCount = 0;
  std::vector<bool> FMiniUsed;
};

}  // namespace

bool CompoundStructureSound(const std::uint8_t* bytes, std::size_t size) {
  return HasCompoundSignature(bytes, size) && Checker(bytes, size).Run();
}

}  // namespace plat::ole
