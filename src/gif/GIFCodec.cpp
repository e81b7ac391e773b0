// The pixel data of frames: LZW decoding, the LZW and run-length encoders
// and the data sub-block writer.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "gif/GIFInternal.h"

namespace velt::gif {

namespace {

constexpr int kMaxCodes = 4096;

// Rows in the order an interlaced frame carries them.
std::vector<int> InterlaceOrder(int Height) {
  std::vector<int> rows;
  rows.reserve(std::size_t(std::max(Height, 0)));
  static const int start[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int r = start[pass]; r < Height; r += step[pass]) rows.push_back(r);
  return rows;
}

// A frame's data sub-blocks joined into one run of bytes, read up to and
// including the 0 size byte (or the end of the stream), so that the decoder
// takes its codes a machine word at a time. Eight zero bytes follow the
// data: a word read near the end stays inside the buffer.
class TJoinedData {
 public:
  TJoinedData(TStream* Stream, std::size_t Expect) {
    Grow(std::max<std::size_t>(Expect, 256));
    // A stream in memory is walked where it lies.
    if (auto* memory = dynamic_cast<plat::TMemoryStream*>(Stream)) {
      JoinInPlace(memory);
    } else {
      for (;;) {
        const int size = ReadByteOrEOF(Stream);
        if (size <= 0) {
          if (size == 0) FTerminated = true;
          else FCutAt = FSize;
          break;
        }
        if (FSize + std::size_t(size) + 8 > FCapacity) Grow(2 * (FSize + std::size_t(size)));
        const int got = Stream->Read(FBytes.get() + FSize, size);
        if (got < size) {
          FCutAt = FSize;
          FSize += std::size_t(std::max(got, 0));
          break;
        }
        FSize += std::size_t(size);
      }
    }
    std::memset(FBytes.get() + FSize, 0, 8);
  }

  const BYTE* Data() const { return FBytes.get(); }
  std::size_t Size() const { return FSize; }
  // Where the data were cut short (a sub-block or the terminator missing):
  // reading past this point warns of the premature end. Size() + 1 when
  // they were not.
  std::size_t CutAt() const { return FCutAt; }
  bool Cut() const { return FCutAt <= FSize; }
  // Whether the 0 size byte ended the data.
  bool Terminated() const { return FTerminated; }

 private:
  void Grow(std::size_t Capacity) {
    std::unique_ptr<BYTE[]> bytes(new BYTE[Capacity + 8]);
    if (FSize > 0) std::memcpy(bytes.get(), FBytes.get(), FSize);
    FBytes = std::move(bytes);
    FCapacity = Capacity + 8;
  }

  void JoinInPlace(plat::TMemoryStream* Stream) {
    const auto* memory = static_cast<const BYTE*>(Stream->GetMemory());
    const std::int64_t end = Stream->GetSize();
    std::int64_t at = Stream->GetPosition();
    for (;;) {
      if (at >= end) {
        FCutAt = FSize;
        break;
      }
      const int size = memory[at++];
      if (size == 0) {
        FTerminated = true;
        break;
      }
      const std::size_t got = std::size_t(std::min<std::int64_t>(size, end - at));
      if (FSize + got + 8 > FCapacity) Grow(2 * (FSize + got));
      std::memcpy(FBytes.get() + FSize, memory + at, got);
      at += std::int64_t(got);
      if (got < std::size_t(size)) {
        FCutAt = FSize;
        FSize += got;
        break;
      }
      FSize += got;
    }
    Stream->SetPosition(at);
  }

  std::unique_ptr<BYTE[]> FBytes;
  std::size_t FCapacity = 0;
  std::size_t FSize = 0;
  std::size_t FCutAt = std::numeric_limits<std::size_t>::max();
  bool FTerminated = false;
};

// Reads LZW codes, least significant bit first, from the joined data: the
// accumulator is refilled a word at a time, a byte at a time only in the
// last eight bytes before the end or the point where the data were cut.
class BitReader {
 public:
  BitReader(const TJoinedData& Data, const std::function<void(const char*)>& Warn)
      : FData(Data.Data()),
        FSize(Data.Size()),
        FLimit(std::min(Data.CutAt(), Data.Size())),
        FCut(Data.Cut()),
        FTerminated(Data.Terminated()),
        FWarn(Warn) {}

  // The next code, or -1 when the data has ended.
  int Read(int CodeSize) {
    if (FBits < CodeSize && !Refill(CodeSize)) return -1;
    const int code = int(FAcc & ((1u << CodeSize) - 1));
    FAcc >>= CodeSize;
    FBits -= CodeSize;
    return code;
  }

  // The rest of the data is passed over: a cut not reached yet is warned of.
  void Finish() { WarnOfCut(); }

 private:
  bool Refill(int CodeSize) {
    if (FPos + 8 <= FLimit) {
      std::uint64_t word;
      std::memcpy(&word, FData + FPos, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      FAcc |= word << FBits;
      FPos += std::size_t(63 - FBits) >> 3;
      FBits |= 56;
      return true;
    }
    for (;;) {
      while (FPos < FLimit && FBits <= 56) {
        FAcc |= std::uint64_t(FData[FPos++]) << FBits;
        FBits += 8;
      }
      if (FBits >= CodeSize) return true;
      if (FLimit < FSize || (FCut && !FWarned)) {
        // The cut is reached: the bytes of a sub-block cut short still count.
        WarnOfCut();
        if (FLimit < FSize) {
          FLimit = FSize;
          continue;
        }
      }
      // The data ended before its end code.
      if (FTerminated && !FUnderRun) FWarn(sDecodeTooFewBits);
      FUnderRun = true;
      return false;
    }
  }
  void WarnOfCut() {
    if (!FCut || FWarned) return;
    FWarned = true;
    FWarn(sPrematureEnd);
  }

  const BYTE* FData;
  std::size_t FSize;
  std::size_t FLimit;
  std::size_t FPos = 0;
  std::uint64_t FAcc = 0;
  int FBits = 0;
  bool FCut;
  bool FTerminated;
  bool FWarned = false;
  bool FUnderRun = false;
  const std::function<void(const char*)>& FWarn;
};

}  // namespace

void DecodeLZW(TStream* Stream, BYTE* Data, int Width, int Height, bool Interlaced,
               const std::function<void(const char*)>& Warn) {
  int S = ReadByteOrEOF(Stream);
  if (S < 0) {
    Warn(sPrematureEnd);
    return;
  }
  if (S < 1 || S > 8) Error(sBadCodeSize);
  const std::int64_t total = std::int64_t(std::max(Width, 0)) * std::max(Height, 0);
  std::vector<BYTE> sequential;
  BYTE* out = Data;
  if (Interlaced && total > 0) {
    sequential.assign(std::size_t(total), Data[0]);
    out = sequential.data();
  }

  // Every string of the table already stands in the output: an entry keeps
  // where its string starts and how long it is, and decoding a code copies
  // those bytes (no chain of prefixes to walk). A string of up to 8 bytes
  // is also kept whole in a word (a longer one its first 8 bytes), written
  // at once whatever its length (the bytes past it are written again by
  // the strings that follow, or refilled below); a longer one is its
  // prefix's bytes in the output and its last byte. Every code, a pixel's or an entry's, is written alike.
  const int clear = 1 << S;
  const int eoi = clear + 1;
  std::uint64_t word[kMaxCodes];
  std::uint32_t start[kMaxCodes];
  std::uint16_t length[kMaxCodes];
  BYTE last[kMaxCodes];
  for (int c = 0; c < clear; ++c) {
    word[c] = std::uint64_t(c);
    length[c] = 1;
    start[c] = 0;
    last[c] = BYTE(c);
  }
  int codeSize = S + 1;
  int maxCode = 2 * clear;
  int freeCode = clear + 2;
  int oldCode = -1;
  std::int64_t oldStart = 0;
  std::int64_t pos = 0;

  const BYTE fill = total > 0 ? out[0] : 0;
  // The data take at most about 12 bits a pixel; a stream with a size says
  // how many bytes can follow.
  std::size_t expect = std::size_t(std::min<std::int64_t>(total + total / 2 + 64, std::int64_t(1) << 26));
  if (const std::int64_t left = Remaining(Stream); left > 0) expect = std::min<std::size_t>(expect, std::size_t(left));
  const TJoinedData joined(Stream, expect);
  BitReader reader(joined, Warn);
  while (pos < total) {
    const int code = reader.Read(codeSize);
    if (code < 0) break;
    if (code == clear) {
      codeSize = S + 1;
      maxCode = 2 * clear;
      freeCode = clear + 2;
      oldCode = -1;
      continue;
    }
    if (code == eoi) break;
    if (oldCode < 0) {
      // The first code after a clear is a pixel.
      if (code > eoi) Error(sDecodeCircular);
      oldStart = pos;
      out[pos++] = BYTE(code);
      oldCode = code;
      continue;
    }
    // A code may name an entry already made or the one this code makes;
    // any later code has no string yet.
    if (code > freeCode || (code == freeCode && freeCode >= kMaxCodes)) Error(sDecodeCircular);
    if (freeCode < kMaxCodes) {
      // The entry this code makes: the previous string and the first byte
      // of this one (of the previous one, when this code names the entry).
      const int oldLength = length[oldCode];
      const BYTE first = BYTE(word[code < freeCode ? code : oldCode]);
      start[freeCode] = std::uint32_t(oldStart);
      length[freeCode] = std::uint16_t(oldLength + 1);
      last[freeCode] = first;
      word[freeCode] = oldLength < 8 ? word[oldCode] | std::uint64_t(first) << (8 * oldLength) : word[oldCode];
      if (++freeCode >= maxCode && maxCode < kMaxCodes) {
        maxCode *= 2;
        ++codeSize;
      }
    }
    const int n = length[code];
    const std::int64_t room = total - pos;
    BYTE* dst = out + pos;
    if (n <= 8 && room >= 8) {
      std::memcpy(dst, &word[code], 8);
      if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < n; ++i) dst[i] = BYTE(word[code] >> (8 * i));
      }
    } else if (n <= 8) {
      for (int i = 0; i < n && i < room; ++i) dst[i] = BYTE(word[code] >> (8 * i));
    } else {
      // The prefix's bytes stand before this string in the output: they do
      // not overlap it.
      std::memcpy(dst, out + start[code], std::size_t(std::min<std::int64_t>(n - 1, room)));
      if (room >= n) dst[n - 1] = last[code];
    }
    oldStart = pos;
    pos += std::min<std::int64_t>(n, room);
    oldCode = code;
  }
  // Data that ended early leaves the fill after the last string.
  if (pos < total) std::memset(out + pos, fill, std::size_t(std::min<std::int64_t>(8, total - pos)));
  // Codes past the last pixel and the rest of the data are skipped up to the terminator.
  reader.Finish();

  if (Interlaced && total > 0) {
    std::vector<int> rows = InterlaceOrder(Height);
    for (std::size_t i = 0; i < rows.size(); ++i)
      std::memcpy(Data + std::int64_t(rows[i]) * Width, out + std::int64_t(i) * Width, std::size_t(Width));
  }
}

// ---------------------------------------------------------------------------
// The sub-block writer

int TGIFStream::Read(void*, int) { Error(sInvalidStream); }
int TGIFStream::Write(const void*, int) { Error(sInvalidStream); }
plat::Int64 TGIFStream::Seek(plat::Int64, plat::TSeekOrigin) { Error(sInvalidStream); }

TGIFWriter::~TGIFWriter() {
  try {
    Flush();
  } catch (...) {
  }
}

int TGIFWriter::Write(const void* Buffer, int Count) {
  const BYTE* p = static_cast<const BYTE*>(Buffer);
  for (int i = 0; i < Count; ++i) WriteByte(p[i]);
  return Count;
}

void TGIFWriter::Flush() {
  if (FBufferCount <= 1) return;
  FBuffer[0] = BYTE(FBufferCount - 1);
  FStream->WriteBuffer(FBuffer, FBufferCount);
  FBufferCount = 1;
}

int TGIFReader::Read(void* Buffer, int Count) {
  BYTE* out = static_cast<BYTE*>(Buffer);
  int done = 0;
  while (done < Count && !FEnded) {
    if (FPos >= FBufferCount) {
      int size = ReadByteOrEOF(FStream);
      if (size <= 0) {
        FEnded = true;
        break;
      }
      int got = FStream->Read(FBuffer, size);
      if (got < size) {
        if (OnWarning) OnWarning(sPrematureEnd);
        FEnded = true;
        got = std::max(got, 0);
      }
      FPos = 0;
      FBufferCount = got;
      continue;
    }
    int n = std::min(Count - done, FBufferCount - FPos);
    std::memcpy(out + done, FBuffer + FPos, std::size_t(n));
    FPos += n;
    done += n;
  }
  // Bytes of a sub-block cut short are still handed out.
  if (done < Count && FPos < FBufferCount) {
    int n = std::min(Count - done, FBufferCount - FPos);
    std::memcpy(out + done, FBuffer + FPos, std::size_t(n));
    FPos += n;
    done += n;
  }
  return done;
}

// ---------------------------------------------------------------------------
// Encoders

namespace {

// What both encoders share: the code bucket and the pixel walk.
class Encoder {
 public:
  Encoder(TStream* Stream, int BitsPerPixel, int MaxColor, const BYTE* Data, bool Interlaced, int Height, int Width)
      : FStream(Stream), FMaxColor(MaxColor), FData(Data), FWidth(Width), FHeight(Height), FWriter(Stream) {
    FBitsPerPixel = std::clamp(BitsPerPixel, 2, 8);
    FInitialBitsPerCode = FBitsPerPixel + 1;
    WriteByte(Stream, BYTE(FBitsPerPixel));
    FBitsPerCode = FInitialBitsPerCode;
    FMaxCode = (1 << FBitsPerCode) - 1;
    FClearCode = 1 << (FInitialBitsPerCode - 1);
    FEOFCode = FClearCode + 1;
    FBaseCode = FEOFCode + 1;
    if (Interlaced) FRows = InterlaceOrder(Height);
  }

  bool HasPixels() const { return FData && FWidth >= 1 && FHeight >= 1; }

  // Calls Fn for every pixel in the order the decoder fills them.
  template <class F>
  void ForEachPixel(F&& Fn) {
    int rows = FHeight;
    for (int r = 0; r < rows; ++r) {
      const BYTE* row = FData + std::int64_t(FRows.empty() ? r : FRows[std::size_t(r)]) * FWidth;
      for (int x = 0; x < FWidth; ++x) {
        BYTE c = row[x];
        if (c >= FMaxColor) Error(sInvalidColor);
        Fn(c);
      }
    }
  }

  void PutCode(int Code) {
    FBucket |= std::uint32_t(Code) << FBits;
    FBits += FBitsPerCode;
    while (FBits >= 8) {
      FWriter.WriteByte(BYTE(FBucket));
      FBucket >>= 8;
      FBits -= 8;
    }
    if (Code == FEOFCode)
      while (FBits > 0) {
        FWriter.WriteByte(BYTE(FBucket));
        FBucket >>= 8;
        FBits = std::max(FBits - 8, 0);
      }
  }

  void Finish() {
    FWriter.Flush();
    WriteByte(FStream, 0);
  }

 protected:
  TStream* FStream;
  int FMaxColor;
  const BYTE* FData;
  int FWidth;
  int FHeight;
  TGIFWriter FWriter;
  std::vector<int> FRows;
  int FBitsPerPixel = 2;
  std::uint32_t FBucket = 0;
  int FBits = 0;
  bool FClearFlag = false;
  int FBitsPerCode = 0;
  int FInitialBitsPerCode = 0;
  int FMaxCode = 0;
  int FClearCode = 0;
  int FEOFCode = 0;
  int FBaseCode = 0;
};

// Open addressing: an entry is (key shl 12) or code, the all-ones pattern is
// empty. 8192 slots (twice the codes, so probes stay short) with linear
// probing; the home slot folds the prefix code onto the pixel value.
class HashTable {
 public:
  static constexpr int kSize = 8192;
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  HashTable() { Clear(); }
  void Clear() { std::fill(std::begin(FTable), std::end(FTable), kEmpty); }
  void Insert(std::uint32_t Key, int Code) {
    std::uint32_t slot = Home(Key);
    while (FTable[slot] != kEmpty) slot = (slot + 1) & (kSize - 1);
    FTable[slot] = (Key << 12) | std::uint32_t(Code);
  }
  int Lookup(std::uint32_t Key) const {
    std::uint32_t slot = Home(Key);
    for (;;) {
      std::uint32_t e = FTable[slot];
      if (e == kEmpty) return -1;
      if ((e >> 12) == Key) return int(e & 0xFFF);
      slot = (slot + 1) & (kSize - 1);
    }
  }

 private:
  static std::uint32_t Home(std::uint32_t Key) { return ((Key >> 12) ^ Key) & (kSize - 1); }
  std::uint32_t FTable[kSize];
};

class LZWEncoder : public Encoder {
 public:
  using Encoder::Encoder;

  void Output(int Code) {
    PutCode(Code);
    if (FFreeEntry > FMaxCode || FClearFlag) {
      if (FClearFlag) {
        FBitsPerCode = FInitialBitsPerCode;
        FMaxCode = (1 << FBitsPerCode) - 1;
        FClearFlag = false;
      } else {
        ++FBitsPerCode;
        FMaxCode = FBitsPerCode == 12 ? 4096 : (1 << FBitsPerCode) - 1;
      }
    }
  }

  void Clear() {
    FClearFlag = true;
    Output(FClearCode);
    FHash->Clear();
    FFreeEntry = FClearCode + 2;
  }

  void Compress() {
    FHash = std::make_unique<HashTable>();
    Clear();
    bool started = false;
    ForEachPixel([&](BYTE c) {
      if (!started) {
        FPrefix = c;
        started = true;
        return;
      }
      std::uint32_t key = (std::uint32_t(FPrefix) << 8) | c;
      int code = FHash->Lookup(key);
      if (code >= 0) {
        FPrefix = code;
        return;
      }
      Output(FPrefix);
      FPrefix = c;
      if (FFreeEntry < 4095) FHash->Insert(key, FFreeEntry++);
      else Clear();
    });
    Output(FPrefix);
    FHash.reset();
  }

  void Run() {
    if (HasPixels()) Compress();
    Output(FEOFCode);
    Finish();
  }

 private:
  int FPrefix = 0;
  int FFreeEntry = 0;
  std::unique_ptr<HashTable> FHash;
};

// Runs of one pixel value sent with codes the decoder is known to have made.
class RLEEncoder : public Encoder {
 public:
  using Encoder::Encoder;

  void Run() {
    if (HasPixels()) Compress();
    PutCode(FEOFCode);
    Finish();
  }

 private:
  void Clear() {
    FOutBump = FOutBumpInit;
    FOutClear = FOutClearInit;
    FOutCount = 0;
    FRunLengthTableMax = 0;
    FClearFlag = true;
    PutCode(FClearCode);
    FBitsPerCode = FInitialBitsPerCode;
  }

  void OutputPlain(int Code) {
    FClearFlag = false;
    PutCode(Code);
    ++FOutCount;
    if (FOutCount == FOutBump) {
      ++FBitsPerCode;
      FOutBump += 1 << (FBitsPerCode - 1);
    }
    if (FOutCount == FOutClear) Clear();
  }

  static int TriangleCount(int Count, int RepCodes) {
    int cost = 0;
    int perRep = RepCodes * (RepCodes + 1) / 2;
    while (Count >= perRep) {
      cost += RepCodes;
      Count -= perRep;
    }
    if (Count > 0) {
      int n = ISqrt(Count);
      while (n * (n + 1) >= 2 * Count) --n;
      while (n * (n + 1) < 2 * Count) ++n;
      cost += n;
    }
    return cost;
  }

  static int ISqrt(int x) {
    if (x < 2) return x;
    int v = x / 2, r;
    for (;;) {
      r = (x / v + v) / 2;
      if (r == v || r == v + 1) return v;
      v = r;
    }
  }

  void ResetOutClear() {
    FOutClear = FOutClearInit;
    if (FOutCount >= FOutClear) Clear();
  }

  void FlushFromClear(int Count) {
    FOutClear = FMaxCodes;
    FRunLengthTablePixel = FPrefix;
    int n = 1;
    while (Count > 0) {
      if (n == 1) {
        FRunLengthTableMax = 1;
        OutputPlain(FPrefix);
        --Count;
      } else if (Count >= n) {
        FRunLengthTableMax = n;
        OutputPlain(FBaseCode + n - 2);
        Count -= n;
      } else if (Count == 1) {
        ++FRunLengthTableMax;
        OutputPlain(FPrefix);
        Count = 0;
      } else {
        ++FRunLengthTableMax;
        OutputPlain(FBaseCode + Count - 2);
        Count = 0;
      }
      n = FOutCount == 0 ? 1 : n + 1;
    }
    ResetOutClear();
  }

  void FlushClearOrRepeat(int Count) {
    if (1 + TriangleCount(Count, FMaxCodes) < Count) {
      Clear();
      FlushFromClear(Count);
    } else {
      for (; Count > 0; --Count) OutputPlain(FPrefix);
    }
  }

  void FlushWithTable(int Count) {
    int repMax = Count / FRunLengthTableMax;
    int leftover = Count % FRunLengthTableMax;
    int repLeft = leftover ? 1 : 0;
    if (FOutCount + repMax + repLeft > FMaxCodes) {
      repMax = FMaxCodes - FOutCount;
      leftover = Count - repMax * FRunLengthTableMax;
      repLeft = 1 + TriangleCount(leftover, FMaxCodes);
    }
    if (1 + TriangleCount(Count, FMaxCodes) < repMax + repLeft) {
      Clear();
      FlushFromClear(Count);
      return;
    }
    FOutClear = FMaxCodes;
    for (; repMax > 0; --repMax) OutputPlain(FBaseCode + FRunLengthTableMax - 2);
    if (leftover) {
      if (FClearFlag) FlushFromClear(leftover);
      else if (leftover == 1) OutputPlain(FPrefix);
      else OutputPlain(FBaseCode + leftover - 2);
    }
    ResetOutClear();
  }

  void FlushRun(int Count) {
    if (Count == 1) OutputPlain(FPrefix);
    else if (FClearFlag) FlushFromClear(Count);
    else if (FRunLengthTableMax < 2 || FRunLengthTablePixel != FPrefix) FlushClearOrRepeat(Count);
    else FlushWithTable(Count);
  }

  void Compress() {
    FOutBumpInit = FClearCode - 1;
    FOutClearInit = FBitsPerPixel < 4 ? 9 : FOutBumpInit - 1;
    FMaxCodes = (kMaxCodes - 1) - FBaseCode;
    Clear();
    FPrefix = -1;
    int count = 0;
    ForEachPixel([&](BYTE c) {
      if (count > 0 && c != FPrefix) {
        FlushRun(count);
        count = 0;
      }
      if (c == FPrefix) {
        ++count;
      } else {
        FPrefix = c;
        count = 1;
      }
    });
    if (count > 0) FlushRun(count);
  }

  int FMaxCodes = 0;
  int FOutBumpInit = 0;
  int FOutClearInit = 0;
  int FPrefix = -1;
  int FRunLengthTableMax = 0;
  int FRunLengthTablePixel = 0;
  int FOutCount = 0;
  int FOutClear = 0;
  int FOutBump = 0;
};

}  // namespace

void EncodeLZW(TStream* Stream, int BitsPerPixel, int MaxColor, const BYTE* Data, bool Interlaced, int Height,
               int Width) {
  LZWEncoder(Stream, BitsPerPixel, MaxColor, Data, Interlaced, Height, Width).Run();
}

void EncodeRLE(TStream* Stream, int BitsPerPixel, int MaxColor, const BYTE* Data, bool Interlaced, int Height,
               int Width) {
  RLEEncoder(Stream, BitsPerPixel, MaxColor, Data, Interlaced, Height, Width).Run();
}

}  // namespace velt::gif
