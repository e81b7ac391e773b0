// The LZW decoder against a plain one written here from the format (data
// sub-blocks read a byte at a time, codes a bit at a time, strings by
// walking their prefixes): the same pixels, warnings, error and stream
// position after the data, on sound data of every code size and on damaged
// data (cut anywhere, bytes changed, a bad first code size, sub-block
// lengths past the end, codes past the last pixel), read from memory and
// from a stream that is not in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gif/GIFImage.h"
#include "gif/GIFInternal.h"
#include "gif/GifTestUtil.h"

namespace gif_decode_lzw_test {

using namespace velt;
using namespace giftest;

constexpr const char* kPremature = "Premature end of data";
constexpr const char* kTooFewBits = "Decoder bit buffer under-run";
constexpr const char* kCircular = "Circular decoder table entry";
constexpr const char* kBadCodeSize = "Invalid LZW code size";

struct Outcome {
  Bytes Pixels;
  std::vector<std::string> Warnings;
  std::string Error;
  std::int64_t End = -1;  // the stream's position after the data (when no error)

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "error '" << o.Error << "', end " << o.End << ", warnings";
  for (const std::string& w : o.Warnings) os << " '" << w << "'";
  return os << ", " << o.Pixels.size() << " pixels";
}

// Sub-blocks a byte at a time; warns of a cut when a byte past it is asked
// for, or when the rest is passed over.
class PlainBits {
 public:
  PlainBits(const Bytes& Data, std::size_t At, std::vector<std::string>& Warnings) : FData(Data), FAt(At), FWarnings(Warnings) {}

  // The next code, or -1 when the data has ended.
  int Read(int Size) {
    int code = 0;
    for (int i = 0; i < Size; ++i) {
      if (FBitsLeft == 0) {
        int b = NextByte();
        if (b < 0) {
          if (FTerminated && !FUnderRun) FWarnings.push_back(kTooFewBits);
          FUnderRun = true;
          return -1;
        }
        FByte = b;
        FBitsLeft = 8;
      }
      code |= ((FByte >> (8 - FBitsLeft)) & 1) << i;
      --FBitsLeft;
    }
    return code;
  }
  // Passes over the rest; the position after the data.
  std::size_t Finish() {
    while (NextByte() >= 0) {
    }
    return FAt;
  }

 private:
  int NextByte() {
    if (FLeft == 0) {
      if (FEnded) return -1;
      if (FAt >= FData.size()) return Cut();
      std::size_t n = FData[FAt++];
      if (n == 0) {
        FTerminated = FEnded = true;
        return -1;
      }
      // A sub-block cut short still gives the bytes it has, after the warning.
      if (FAt + n > FData.size()) {
        n = FData.size() - FAt;
        Cut();
        if (n == 0) return -1;
      }
      FLeft = int(n);
    }
    --FLeft;
    return FData[FAt++];
  }
  int Cut() {
    if (!FWarned) FWarnings.push_back(kPremature);
    FWarned = FEnded = true;
    return -1;
  }

  const Bytes& FData;
  std::size_t FAt;
  std::vector<std::string>& FWarnings;
  int FLeft = 0, FByte = 0, FBitsLeft = 0;
  bool FEnded = false, FTerminated = false, FWarned = false, FUnderRun = false;
};

// The plain decoder: Data holds the first code size, the sub-blocks and
// what follows them.
Outcome PlainDecode(const Bytes& Data, int Width, int Height, bool Interlaced, plat::BYTE Fill) {
  Outcome o;
  const std::size_t total = std::size_t(Width) * Height;
  Bytes seq;
  if (Data.empty()) {
    o.Warnings.push_back(kPremature);
    o.Pixels.assign(total, Fill);
    o.End = 0;
    return o;
  }
  const int S = Data[0];
  if (S < 1 || S > 8) {
    o.Error = kBadCodeSize;
    return o;
  }
  const int clear = 1 << S, eoi = clear + 1;
  std::vector<int> prefix(4096), suffix(4096);
  int codeSize = S + 1, freeCode = clear + 2, old = -1;
  auto String = [&](int code) { return CodeString(prefix, suffix, clear, code); };
  PlainBits bits(Data, 1, o.Warnings);
  try {
    while (seq.size() < total) {
      const int code = bits.Read(codeSize);
      if (code < 0 || code == eoi) break;
      if (code == clear) {
        codeSize = S + 1, freeCode = clear + 2, old = -1;
        continue;
      }
      if (old < 0) {
        if (code > eoi) throw std::string(kCircular);
        seq.push_back(plat::BYTE(code));
        old = code;
        continue;
      }
      if (code > freeCode || (code == freeCode && freeCode >= 4096)) throw std::string(kCircular);
      Bytes s = code < freeCode ? String(code) : String(old);
      if (code == freeCode) s.push_back(s[0]);
      if (freeCode < 4096) {
        prefix[std::size_t(freeCode)] = old;
        suffix[std::size_t(freeCode)] = s[0];
        if (++freeCode >= (1 << codeSize) && codeSize < 12) ++codeSize;
      }
      for (plat::BYTE b : s)
        if (seq.size() < total) seq.push_back(b);
      old = code;
    }
  } catch (const std::string& e) {
    o.Error = e;
    return o;
  }
  o.End = std::int64_t(bits.Finish());
  seq.resize(total, Fill);
  o.Pixels.assign(total, Fill);
  if (!Interlaced) {
    o.Pixels = seq;
  } else {
    std::size_t i = 0;
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int r = start[pass]; r < Height; r += step[pass], ++i)
        std::memcpy(o.Pixels.data() + std::size_t(r) * Width, seq.data() + i * Width, std::size_t(Width));
  }
  return o;
}

// A stream that is not a memory stream.
class OtherStream : public plat::TStream {
 public:
  explicit OtherStream(const Bytes& Data) : FData(Data) {}
  int Read(void* Buffer, int Count) override {
    const int n = int(std::min<std::int64_t>(Count, std::int64_t(FData.size()) - FPos));
    if (n <= 0) return 0;
    std::memcpy(Buffer, FData.data() + FPos, std::size_t(n));
    FPos += n;
    return n;
  }
  int Write(const void*, int) override { return 0; }
  plat::Int64 Seek(plat::Int64 Offset, plat::TSeekOrigin Origin) override {
    FPos = (Origin == plat::soBeginning ? 0 : Origin == plat::soCurrent ? FPos : std::int64_t(FData.size())) + Offset;
    return FPos;
  }

 private:
  const Bytes& FData;
  std::int64_t FPos = 0;
};

Outcome Decode(const Bytes& Data, int Width, int Height, bool Interlaced, plat::BYTE Fill, bool InMemory) {
  Outcome o;
  o.Pixels.assign(std::size_t(Width) * Height, Fill);
  plat::TMemoryStream memory;
  if (!Data.empty()) memory.WriteBuffer(Data.data(), std::int64_t(Data.size()));
  memory.SetPosition(0);
  OtherStream trickle(Data);
  plat::TStream* s = InMemory ? static_cast<plat::TStream*>(&memory) : &trickle;
  try {
    gif::DecodeLZW(s, o.Pixels.data(), Width, Height, Interlaced, [&](const char* m) { o.Warnings.push_back(m); });
    o.End = s->GetPosition();
  } catch (const GIFException& e) {
    o.Error = e.what();
    o.Pixels.clear();
    o.Warnings.clear();
  }
  return o;
}

// The data our encoder writes for Pixels, from the first code size on.
Bytes Encoded(const Bytes& Pixels, int Bits, int Width, int Height, bool Interlaced) {
  plat::TMemoryStream s;
  gif::EncodeLZW(&s, Bits, 1 << Bits, Pixels.data(), Interlaced, Height, Width);
  const auto* p = static_cast<const unsigned char*>(s.GetMemory());
  return Bytes(p, p + s.GetSize());
}

void ExpectSame(const Bytes& Data, int Width, int Height, bool Interlaced, const std::string& Name) {
  SCOPED_TRACE(Name);
  const plat::BYTE fill = 3;
  Outcome want = PlainDecode(Data, Width, Height, Interlaced, fill);
  // An error leaves the pixels and warnings unspecified.
  if (!want.Error.empty()) want.Pixels.clear(), want.Warnings.clear(), want.End = -1;
  EXPECT_EQ(Decode(Data, Width, Height, Interlaced, fill, true), want);
  EXPECT_EQ(Decode(Data, Width, Height, Interlaced, fill, false), want);
}

struct Sample {
  const char* Name;
  int Bits, Width, Height;
  bool Interlaced;
};

const Sample kSamples[] = {
    {"1 bit", 1, 97, 41, false},          {"2 bits interlaced", 2, 64, 37, true}, {"4 bits", 4, 300, 200, false},
    {"8 bits", 8, 640, 480, false},       {"8 bits interlaced", 8, 321, 203, true}, {"8 bits one row", 8, 5000, 1, false},
};

Bytes Pixels(const Sample& s, unsigned Seed) {
  // Runs and noise: long strings, short strings and a full table.
  Bytes p(std::size_t(s.Width) * s.Height);
  for (std::size_t i = 0; i < p.size(); ++i) {
    Seed = Seed * 1103515245u + 12345u;
    p[i] = plat::BYTE(((i / 13) % 5 == 0 ? (Seed >> 16) : (i / 37)) & ((1u << s.Bits) - 1));
  }
  return p;
}

TEST(GifDecodeLZW, SoundDataDecodesAsThePlainDecoderAtEveryCodeSize) {
  for (const Sample& s : kSamples) {
    const Bytes pixels = Pixels(s, 7);
    Bytes data = Encoded(pixels, s.Bits, s.Width, s.Height, s.Interlaced);
    ExpectSame(data, s.Width, s.Height, s.Interlaced, s.Name);
    // Our encoder's own pixels come back.
    EXPECT_EQ(Decode(data, s.Width, s.Height, s.Interlaced, 0, true).Pixels, pixels) << s.Name;
    // Whatever follows the terminator stays in the stream.
    data.insert(data.end(), {',', 1, 2, 3});
    ExpectSame(data, s.Width, s.Height, s.Interlaced, std::string(s.Name) + " then more");
  }
}

TEST(GifDecodeLZW, DamagedDataDecodesAsThePlainDecoder) {
  for (const Sample& s : kSamples) {
    const Bytes data = Encoded(Pixels(s, 11), s.Bits, s.Width, s.Height, s.Interlaced);
    const std::string name = s.Name;
    // Cut anywhere (every offset of a small frame, about 300 of a large one).
    const std::size_t step = std::max<std::size_t>(1, data.size() / 300);
    for (std::size_t n = 0; n < data.size(); n += step)
      ExpectSame(Bytes(data.begin(), data.begin() + std::ptrdiff_t(n)), s.Width, s.Height, s.Interlaced,
                 name + " cut at " + std::to_string(n));
    // Bytes changed: codes past the free code, early clears and ends.
    for (std::size_t at = 2; at < data.size(); at += step * 3 + 1) {
      for (plat::BYTE v : {plat::BYTE(data[at] ^ 0xFF), plat::BYTE(0xFF), plat::BYTE(0)}) {
        Bytes d = data;
        d[at] = v;
        ExpectSame(d, s.Width, s.Height, s.Interlaced, name + " byte " + std::to_string(at) + " = " + std::to_string(v));
      }
    }
    // A sub-block length past the end of the data: the last length byte
    // (before the terminator) made 255, and the terminator taken away.
    {
      Bytes d = data;
      std::size_t last = 1;
      while (last + 1 + d[last] < d.size() - 1) last += 1 + d[last];
      d[last] = 255;
      ExpectSame(d, s.Width, s.Height, s.Interlaced, name + " last sub-block past the end");
      ExpectSame(Bytes(data.begin(), data.end() - 1), s.Width, s.Height, s.Interlaced, name + " no terminator");
    }
    for (int size : {0, 9, 12, 255}) {
      Bytes d = data;
      d[0] = plat::BYTE(size);
      ExpectSame(d, s.Width, s.Height, s.Interlaced, name + " first code size " + std::to_string(size));
    }
  }
}

TEST(GifDecodeLZW, CodesOfEveryWidthAcrossSubBlockEdges) {
  // Hand-made code streams: clears, an end code, codes past the last pixel
  // and data that end before an end code, packed at code sizes 2 to 8 so
  // that codes straddle the sub-block boundaries at every bit offset.
  for (int S = 2; S <= 8; ++S) {
    const int clear = 1 << S;
    std::vector<std::pair<int, int>> codes = {{clear, S + 1}};
    int width = S + 1, next = clear + 2;
    for (int i = 0; i < 3000; ++i) {
      const int code = i % 97 == 96 ? clear : (i * 7) % clear;
      codes.push_back({code, width});
      if (code == clear) {
        width = S + 1, next = clear + 2;
        continue;
      }
      if (i > 0 && codes[codes.size() - 2].first != clear && next < 4096 && ++next >= (1 << width) && width < 12)
        ++width;
    }
    Bytes withEnd = PackCodes(S, codes);
    codes.push_back({clear + 1, width});
    Bytes ended = PackCodes(S, codes);
    Bytes unterminated = PackCodes(S, codes, false);
    for (const auto& [what, data] : {std::pair{"without end code", withEnd}, std::pair{"with end code", ended},
                                     std::pair{"unterminated", unterminated}}) {
      ExpectSame(data, 50, 40, false, "code size " + std::to_string(S) + " " + what);
      ExpectSame(data, 20, 10, true, "code size " + std::to_string(S) + " " + what + ", past the last pixel");
    }
  }
}

}  // namespace gif_decode_lzw_test
