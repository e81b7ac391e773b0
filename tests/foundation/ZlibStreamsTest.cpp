#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/zlib_Veltlib.h"
#include "platform/classes/Streams.h"
#include "support/ZlibTools.h"

using namespace velt;
using plat::TMemoryStream;
using zlibtools::Bytes;

namespace {

// Text-like bytes that compress well, with some noise.
Bytes Sample(std::size_t Size, unsigned Seed = 1) {
  std::mt19937 Rng(Seed);
  Bytes B(Size);
  for (std::size_t I = 0; I < Size; ++I) B[I] = static_cast<unsigned char>((I % 61 == 0) ? Rng() : 'a' + I % 23);
  return B;
}

Bytes Contents(TMemoryStream& S) {
  auto* P = static_cast<unsigned char*>(S.Memory());
  return Bytes(P, P + S.GetSize());
}

void Put(TMemoryStream& S, const Bytes& B) {
  S.SetSize(0);
  S.SetPosition(0);
  if (!B.empty()) S.WriteBuffer(B.data(), static_cast<plat::Int64>(B.size()));
}

Bytes Deflated(const Bytes& In, TCompressionLevel Level = clMax) {
  TMemoryStream Out;
  {
    TCompressionStream Z(Level, &Out);
    if (!In.empty()) Z.Write(In.data(), static_cast<int>(In.size()));
    Z.Finish();
  }
  return Contents(Out);
}

Bytes Inflated(const Bytes& In) {
  TMemoryStream Src;
  Put(Src, In);
  Src.SetPosition(0);
  TDecompressionStream Z(&Src);
  Bytes Out;
  char Buf[5000];
  while (int Got = Z.Read(Buf, sizeof Buf)) Out.insert(Out.end(), Buf, Buf + Got);
  return Out;
}

TEST(CompressionStream, WritesAZlibStreamThatZlibsToolsInflate) {
  for (std::size_t Size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{400000}}) {
    Bytes In = Sample(Size), Z = Deflated(In);
    ASSERT_GE(Z.size(), 2u);
    EXPECT_EQ(Z[0], 0x78);
    EXPECT_EQ(Z[1], 0xDA) << "level 9 header";
    EXPECT_EQ(Inflated(Z), In);
    Bytes Out;
    if (zlibtools::HavePythonZlib()) {
      ASSERT_TRUE(zlibtools::PythonInflate(Z, Out)) << Size;
      EXPECT_EQ(Out, In);
    }
    if (zlibtools::HaveZlibFlate()) {
      ASSERT_TRUE(zlibtools::FlateInflate(Z, Out)) << Size;
      EXPECT_EQ(Out, In);
    }
  }
  if (!zlibtools::HavePythonZlib() || !zlibtools::HaveZlibFlate())
    GTEST_SKIP() << "python3 zlib or zlib-flate missing: checked against ourselves only";
}

TEST(CompressionStream, SeekRateMisuseAndTheDestructorFinishing) {
  TMemoryStream Out;
  Bytes In = Sample(1000);
  {
    TCompressionStream Z(clDefault, &Out);
    EXPECT_EQ(Z.GetCompressionRate(), 0);
    Z.Write(In.data(), 1000);
    EXPECT_EQ(Z.Seek(0, plat::soCurrent), 1000);
    EXPECT_THROW(Z.Seek(0, plat::soBeginning), ECompressionError);
    char C;
    EXPECT_THROW(Z.Read(&C, 1), ECompressionError);
    // No Finish: the destructor completes the stream.
  }
  EXPECT_EQ(Inflated(Contents(Out)), In);
  // Another user moving the destination does not tear the data.
  TMemoryStream Moved;
  {
    TCompressionStream Z(clFastest, &Moved);
    Z.Write(In.data(), 500);
    Moved.SetPosition(0);
    Z.Write(In.data() + 500, 500);
    Z.Finish();
    EXPECT_GT(Z.GetCompressionRate(), 0);
    EXPECT_THROW(Z.Write(In.data(), 1), ECompressionError);
  }
  EXPECT_EQ(Inflated(Contents(Moved)), In);
}

// A destination that refuses to take bytes.
class TFullStream : public TMemoryStream {
 public:
  int Write(const void*, int) override { return 0; }
};

TEST(CompressionStream, FinishRaisesAWriteFailureAndTheDestructorStaysQuiet) {
  TFullStream Full;
  Bytes In = Sample(10);
  {
    TCompressionStream Z(clMax, &Full);
    Z.Write(In.data(), 10);
    EXPECT_THROW(Z.Finish(), plat::EWriteError);
  }
  {
    TCompressionStream Z(clMax, &Full);
    Z.Write(In.data(), 10);
  }  // the same failure in the destructor is swallowed
  SUCCEED();
}

TEST(DecompressionStream, ReadsOthersLevelsAndEndsWithAShortCount) {
  if (!zlibtools::HavePythonZlib()) GTEST_SKIP() << "python3 zlib missing";
  Bytes In = Sample(300000, 7);
  std::vector<Bytes> Levels;
  ASSERT_TRUE(zlibtools::PythonDeflateEveryLevel(In, Levels));
  for (int Level = 0; Level <= 9; ++Level) {
    const Bytes& Z = Levels[Level];
    TMemoryStream Src;
    Put(Src, Z);
    Src.WriteBuffer("tail", 4);  // bytes after the zlib data are not read
    Src.SetPosition(0);
    Bytes Out(In.size() + 100);
    {
      TDecompressionStream D(&Src);
      EXPECT_EQ(D.Read(Out.data(), static_cast<int>(Out.size())), static_cast<int>(In.size())) << Level;
      EXPECT_TRUE(D.GetEndOfData());
      EXPECT_EQ(D.Read(Out.data(), 10), 0);
    }
    Out.resize(In.size());
    EXPECT_EQ(Out, In) << Level;
    // Destroying the stream gave the unread input back.
    EXPECT_EQ(Src.GetPosition(), static_cast<plat::Int64>(Z.size())) << Level;
  }
}

TEST(DecompressionStream, SeeksRestartAtTheFirstZlibByteAndSkipForward) {
  Bytes In = Sample(30000, 3);
  TMemoryStream Src;
  Put(Src, Bytes{1, 2, 3, 4});  // a prefix before the zlib data
  Bytes Z = Deflated(In);
  Src.WriteBuffer(Z.data(), static_cast<plat::Int64>(Z.size()));
  Src.SetPosition(4);
  TDecompressionStream D(&Src);
  EXPECT_EQ(D.Seek(10000, plat::soCurrent), 10000);
  unsigned char C;
  D.Read(&C, 1);
  EXPECT_EQ(C, In[10000]);
  EXPECT_THROW(D.Seek(-1, plat::soCurrent), EDecompressionError);
  EXPECT_THROW(D.Seek(5, plat::soBeginning), EDecompressionError);
  EXPECT_THROW(D.Seek(0, plat::soEnd), EDecompressionError);
  EXPECT_EQ(D.Seek(0, plat::soBeginning), 0);
  D.Read(&C, 1);
  EXPECT_EQ(C, In[0]);
  EXPECT_EQ(D.Seek(20000, plat::soBeginning), 20000);
  // Past the end the seek stops there.
  EXPECT_EQ(D.Seek(1000000, plat::soCurrent), 30000);
  char W = 0;
  EXPECT_THROW(D.Write(&W, 1), EDecompressionError);
}

TEST(DecompressionStream, DamagedOrCutDataRaisesNeverSpins) {
  Bytes Z = Deflated(Sample(50000));
  struct TCase {
    const char* Name;
    Bytes Data;
  };
  Bytes Flipped = Z;
  Flipped[Flipped.size() / 2] ^= 0x55;
  Bytes BadAdler = Z;
  BadAdler.back() ^= 1;
  std::vector<TCase> Cases = {{"cut in the middle", Bytes(Z.begin(), Z.begin() + Z.size() / 2)},
                              {"cut before the Adler sum", Bytes(Z.begin(), Z.end() - 2)},
                              {"flipped byte", Flipped},
                              {"wrong Adler sum", BadAdler},
                              {"not zlib at all", Bytes(100, 'x')},
                              {"empty", Bytes()}};
  for (const TCase& C : Cases) EXPECT_THROW(Inflated(C.Data), EDecompressionError) << C.Name;
}

TEST(ZlibBuffers, RoundTripCapsAndTooSmallTargets) {
  Bytes In = Sample(100000);
  std::vector<std::uint8_t> Packed, Out;
  CompressBuf(In.data(), static_cast<int>(In.size()), Packed);
  EXPECT_EQ(Packed[1], 0xDA);
  DecompressBuf(Packed.data(), static_cast<int>(Packed.size()), 0, Out);
  EXPECT_EQ(Bytes(Out.begin(), Out.end()), In);
  // The output may not grow past the caller's cap.
  EXPECT_THROW(DecompressBuf(Packed.data(), static_cast<int>(Packed.size()), 0, Out, 50000), EDecompressionError);
  EXPECT_THROW(DecompressBuf(Packed.data(), static_cast<int>(Packed.size()) - 4, 0, Out), EDecompressionError);
  Bytes User(In.size());
  DecompressToUserBuf(Packed.data(), static_cast<int>(Packed.size()), User.data(), static_cast<int>(User.size()));
  EXPECT_EQ(User, In);
  EXPECT_THROW(DecompressToUserBuf(Packed.data(), static_cast<int>(Packed.size()), User.data(), 1000), EZlibError);
}

TEST(ZlibWholeStreams, CompressStreamWritesTheSizeThenLevel9Data) {
  Bytes In = Sample(200000);
  TMemoryStream S;
  Put(S, In);
  CompressStream(&S);
  Bytes Packed = Contents(S);
  std::int32_t Size;
  std::memcpy(&Size, Packed.data(), 4);
  EXPECT_EQ(Size, 200000);
  EXPECT_EQ(Packed[4], 0x78);
  EXPECT_EQ(Packed[5], 0xDA);
  if (zlibtools::HaveZlibFlate()) {
    Bytes Out;
    ASSERT_TRUE(zlibtools::FlateInflate(Bytes(Packed.begin() + 4, Packed.end()), Out));
    EXPECT_EQ(Out, In);
  }
  DecompressStream(&S);
  EXPECT_EQ(Contents(S), In);
  // A file is unpacked through a temporary file, which does not stay.
  {
    std::string Name = ::testing::TempDir() + "zlib_whole_stream.bin";
    plat::TFileStream F(plat::Utf8ToUnicode(Name), plat::fmCreate);
    F.WriteBuffer(In.data(), static_cast<plat::Int64>(In.size()));
    CompressStream(&F);
    EXPECT_EQ(F.GetSize(), static_cast<plat::Int64>(Packed.size()));
    DecompressStream(&F);
    Bytes Back(In.size());
    F.SetPosition(0);
    F.ReadBuffer(Back.data(), static_cast<plat::Int64>(Back.size()));
    EXPECT_EQ(Back, In);
    EXPECT_EQ(F.GetSize(), static_cast<plat::Int64>(In.size()));
    std::remove(Name.c_str());
  }
  // An empty stream packs and unpacks too.
  TMemoryStream Empty;
  CompressStream(&Empty);
  DecompressStream(&Empty);
  EXPECT_EQ(Empty.GetSize(), 0);
}

TEST(ZlibWholeStreams, LyingSizesAndBombsRaiseAndLeaveTheStream) {
  Bytes In = Sample(100000);
  Bytes Z = Deflated(In);
  auto With = [&](std::int32_t Size, const Bytes& Data) {
    Bytes B(4);
    std::memcpy(B.data(), &Size, 4);
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
  };
  Bytes Zeros(50000000, 0);  // a bomb: 50 MB of zeros in about 50 KB
  Bytes Bomb = Deflated(Zeros);
  struct TCase {
    const char* Name;
    Bytes Data;
    std::int64_t Budget;
  };
  std::vector<TCase> Cases = {
      {"negative size", With(-1, Z), 1 << 30},
      {"size one short", With(99999, Z), 1 << 30},
      {"size one long", With(100001, Z), 1 << 30},
      {"size beyond deflate's ceiling", With(0x7FFFFFFF, Z), std::int64_t{1} << 40},
      {"bomb beyond the budget", With(50000000, Bomb), 10000000},
      {"damaged data", With(100000, Bytes(Z.begin(), Z.end() - 10)), 1 << 30},
  };
  for (const TCase& C : Cases) {
    TMemoryStream S;
    Put(S, C.Data);
    EXPECT_THROW(DecompressStream(&S, C.Budget), EDecompressionError) << C.Name;
    EXPECT_EQ(Contents(S), C.Data) << C.Name;
  }
  TMemoryStream Short;
  Put(Short, Bytes{1, 2});
  EXPECT_THROW(DecompressStream(&Short), plat::EReadError);
  // Within the budget the bomb is just data.
  TMemoryStream Ok;
  Put(Ok, With(50000000, Bomb));
  DecompressStream(&Ok, 60000000);
  EXPECT_EQ(Ok.GetSize(), 50000000);
  EXPECT_EQ(Contents(Ok), Zeros);
  // The stream was sized once for the size it claimed, not grown past it
  // (a block this large is rounded up to whole 2 MB pages).
  EXPECT_LE(Ok.GetCapacity(), 50000000 + (2 << 20));
}

// The stored form read where it lies in memory: the same bytes out as the
// whole-stream form, the same refusals, and the source bytes untouched.
TEST(ZlibWholeStreams, BytesInMemoryDecompressAsTheStreamDoes) {
  const Bytes In = Sample(70000, 3);
  const Bytes Z = Deflated(In);
  auto With = [](std::int32_t Size, const Bytes& Data) {
    Bytes B(4);
    std::memcpy(B.data(), &Size, 4);
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
  };
  const Bytes Bomb = Deflated(Bytes(5000000, 0));
  struct TCase {
    const char* Name;
    Bytes Data;
    std::int64_t Budget;
    bool Good;
  };
  const std::vector<TCase> Cases = {
      {"sound", With(70000, Z), 1 << 30, true},
      {"empty", With(0, Deflated(Bytes{})), 1 << 30, true},
      {"negative size", With(-1, Z), 1 << 30, false},
      {"size one short", With(69999, Z), 1 << 30, false},
      {"size one long", With(70001, Z), 1 << 30, false},
      {"size beyond deflate's ceiling", With(0x7FFFFFFF, Z), std::int64_t{1} << 40, false},
      {"bomb beyond the budget", With(5000000, Bomb), 1000000, false},
      {"damaged data", With(70000, Bytes(Z.begin(), Z.end() - 10)), 1 << 30, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream Whole;
    Put(Whole, C.Data);
    bool WholeRaised = false;
    try {
      DecompressStream(&Whole, C.Budget);
    } catch (const EDecompressionError&) {
      WholeRaised = true;
    }
    const Bytes Source = C.Data;
    TMemoryStream Out;
    Put(Out, Bytes{9, 9, 9});
    if (C.Good) {
      DecompressBytes(Source.data(), static_cast<std::int64_t>(Source.size()), &Out, C.Budget);
      EXPECT_FALSE(WholeRaised);
      EXPECT_EQ(Contents(Out), Contents(Whole));
      EXPECT_EQ(Out.GetPosition(), 0);
    } else {
      EXPECT_THROW(DecompressBytes(Source.data(), static_cast<std::int64_t>(Source.size()), &Out, C.Budget),
                   EDecompressionError);
      EXPECT_TRUE(WholeRaised);
    }
    EXPECT_EQ(Source, C.Data);
  }
  TMemoryStream Out;
  const Bytes Short{1, 2};
  EXPECT_THROW(DecompressBytes(Short.data(), 2, &Out), plat::EReadError);
}

// The first bytes of zlib data, inflated without reading on: the head of a
// sound stream, of one damaged only after its head, and nothing (-1) from
// data damaged at once.
TEST(ZlibWholeStreams, TheHeadInflatesWithoutTheRest) {
  const Bytes In = Sample(50000, 5);
  const Bytes Z = Deflated(In);
  unsigned char Head[20];
  ASSERT_EQ(InflateHead(Z.data(), static_cast<std::int64_t>(Z.size()), Head, 20), 20);
  EXPECT_TRUE(std::equal(Head, Head + 20, In.begin()));
  Bytes Cut(Z.begin(), Z.begin() + static_cast<std::ptrdiff_t>(Z.size() / 2));
  ASSERT_EQ(InflateHead(Cut.data(), static_cast<std::int64_t>(Cut.size()), Head, 20), 20);
  EXPECT_TRUE(std::equal(Head, Head + 20, In.begin()));
  const Bytes Few = Deflated(Bytes{7, 8, 9});
  EXPECT_EQ(InflateHead(Few.data(), static_cast<std::int64_t>(Few.size()), Head, 20), 3);
  Bytes Damaged = Z;
  Damaged[0] ^= 0xFF;
  EXPECT_EQ(InflateHead(Damaged.data(), static_cast<std::int64_t>(Damaged.size()), Head, 20), -1);
  EXPECT_EQ(InflateHead(Z.data(), 0, Head, 20), -1);
}

}  // namespace

// Reads that take the bytes in order, skip ahead, go back and take more
// than the window holds: each hands out the plain bytes at that offset.
TEST(InflatingReader, TakesInOrderSkipsGoesBackAndGrowsForLongRecords) {
  const Bytes Plain = Sample(300000, 5);
  const Bytes Z = Deflated(Plain);
  TInflatingReader R(Z.data(), static_cast<std::int64_t>(Z.size()), static_cast<std::int64_t>(Plain.size()), 4096);
  std::mt19937 Rng(9);
  std::int64_t At = 0;
  auto Expect = [&](std::int64_t From, std::int64_t N) {
    const unsigned char* P = R.Bytes(From, N);
    ASSERT_TRUE(std::equal(P, P + N, Plain.begin() + From)) << From << " + " << N;
  };
  while (At < static_cast<std::int64_t>(Plain.size())) {
    // Mostly records of a few bytes, some longer than the window, some skipped.
    const int Kind = static_cast<int>(Rng() % 20);
    std::int64_t N = Kind == 0 ? 4096 + Rng() % 20000 : Rng() % 300;
    N = std::min<std::int64_t>(N, static_cast<std::int64_t>(Plain.size()) - At);
    if (Kind == 1) At += std::min<std::int64_t>(N * 10, static_cast<std::int64_t>(Plain.size()) - At - N);
    Expect(At, N);
    // A step back inside what was handed out last reads it again.
    if (Kind == 2 && N > 2) Expect(At + 1, N - 1);
    At += N;
  }
  // Back to the beginning: inflated again.
  Expect(0, 20);
  Expect(100000, 5000);
  R.Finish();
  EXPECT_TRUE(TInflatingReader::Sound(Z.data(), static_cast<std::int64_t>(Z.size()), static_cast<std::int64_t>(Plain.size())));
}

// Data that inflate to fewer or more bytes than claimed, damaged or cut:
// the reads that reach the fault, or Finish, raise; a bomb stops at its
// claim, so that its reading holds no more than the window.
TEST(InflatingReader, WrongSizesDamageAndBombsRaise) {
  const Bytes Plain = Sample(100000, 3);
  const Bytes Z = Deflated(Plain);
  const auto Count = static_cast<std::int64_t>(Z.size());
  const auto Size = static_cast<std::int64_t>(Plain.size());
  Bytes Flipped = Z;
  Flipped[Flipped.size() / 2] ^= 0x55;
  Bytes BadAdler = Z;
  BadAdler.back() ^= 1;
  const Bytes Cut(Z.begin(), Z.begin() + static_cast<std::ptrdiff_t>(Z.size() / 2));
  struct TCase {
    const char* Name;
    Bytes Data;
    std::int64_t Size;
  };
  const std::vector<TCase> Cases = {{"claims one byte more", Z, Size + 1},
                                    {"claims one byte fewer", Z, Size - 1},
                                    {"flipped byte", Flipped, Size},
                                    {"wrong Adler sum", BadAdler, Size},
                                    {"cut in the middle", Cut, Size},
                                    {"not zlib at all", Bytes(100, 'x'), Size},
                                    {"empty", Bytes(), 10}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_FALSE(TInflatingReader::Sound(C.Data.data(), static_cast<std::int64_t>(C.Data.size()), C.Size));
    EXPECT_THROW(
        {
          TInflatingReader R(C.Data.data(), static_cast<std::int64_t>(C.Data.size()), C.Size, 4096);
          for (std::int64_t At = 0; At + 1000 <= C.Size; At += 1000) R.Bytes(At, 1000);
          R.Finish();
        },
        EDecompressionError);
  }
  EXPECT_THROW(TInflatingReader(Z.data(), Count, -1), EDecompressionError);
  // 64 MB of zeros claiming 1000 bytes: refused after one byte past them.
  const Bytes Bomb = Deflated(Bytes(64 << 20, 0));
  TInflatingReader R(Bomb.data(), static_cast<std::int64_t>(Bomb.size()), 1000, 4096);
  EXPECT_EQ(R.Bytes(0, 1000)[999], 0);
  EXPECT_THROW(R.Finish(), EDecompressionError);
  // A read past the claim is refused before anything is inflated for it.
  EXPECT_THROW(R.Bytes(990, 11), EDecompressionError);
}
