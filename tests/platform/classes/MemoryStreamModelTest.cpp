// Memory streams driven by a fixed-seed run of hostile operations (sizes up
// and down across the 2 MB steps of a mapped block, writes past the end,
// seeks past the end then writes, clears and reuse, a stream saved into and
// loaded from itself) against a plain byte vector doing the same: the bytes,
// size and position always agree.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/classes/Streams.h"

using namespace plat;

namespace {

constexpr Int64 MB = Int64{1} << 20;

// The plain model of a memory stream.
struct TModel {
  std::vector<unsigned char> Bytes;
  Int64 Pos = 0;
  void SetSize(Int64 N) {
    Bytes.resize(static_cast<std::size_t>(N), 0);
    if (Pos > N) Pos = N;
  }
  void Write(const unsigned char* P, Int64 N) {
    if (N <= 0) return;
    if (Pos + N > static_cast<Int64>(Bytes.size())) Bytes.resize(static_cast<std::size_t>(Pos + N), 0);
    std::memcpy(Bytes.data() + Pos, P, static_cast<std::size_t>(N));
    Pos += N;
  }
};

::testing::AssertionResult Same(TMemoryStream& S, const TModel& M) {
  if (S.GetSize() != static_cast<Int64>(M.Bytes.size()))
    return ::testing::AssertionFailure() << "size " << S.GetSize() << " want " << M.Bytes.size();
  if (S.GetPosition() != M.Pos) return ::testing::AssertionFailure() << "position " << S.GetPosition() << " want " << M.Pos;
  if (S.GetCapacity() < S.GetSize()) return ::testing::AssertionFailure() << "capacity below the size";
  if (!M.Bytes.empty() && std::memcmp(S.GetMemory(), M.Bytes.data(), M.Bytes.size()) != 0) {
    const auto* P = static_cast<const unsigned char*>(S.GetMemory());
    std::size_t At = 0;
    while (P[At] == M.Bytes[At]) ++At;
    return ::testing::AssertionFailure() << "bytes differ at " << At;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(MemoryStreamModel, HostileOperationsAcrossMappedStepsKeepEveryByte) {
  std::mt19937_64 Rng(76);
  // Sizes near the boundaries a mapped block lives on.
  const std::vector<Int64> Marks = {0, 1, 8 * MB - 1, 8 * MB, 8 * MB + 1, 10 * MB - 1, 10 * MB, 10 * MB + 1,
                                    12 * MB + 4095, 16 * MB, 2 * MB, 7 * MB + 8191, 30 * MB + 3};
  auto Near = [&] {
    const Int64 M = Marks[Rng() % Marks.size()];
    return std::max<Int64>(0, M + static_cast<Int64>(Rng() % 33) - 16);
  };
  TMemoryStream S;
  TModel M;
  std::vector<unsigned char> Piece(300000);
  for (int Step = 0; Step < 400; ++Step) {
    SCOPED_TRACE(Step);
    for (auto& B : Piece) B = static_cast<unsigned char>(Rng());
    switch (Rng() % 8) {
      case 0: {  // the size set up or down
        const Int64 N = Near();
        S.SetSize(N);
        M.SetSize(N);
        break;
      }
      case 1: {  // a write where the stream stands
        const Int64 N = static_cast<Int64>(Rng() % Piece.size());
        S.WriteBuffer(Piece.data(), N);
        M.Write(Piece.data(), N);
        break;
      }
      case 2: {  // a seek past the end, then a write: the gap reads as zeros
        const Int64 At = Near() + static_cast<Int64>(Rng() % 5);
        S.SetPosition(At);
        M.Pos = At;
        const Int64 N = 1 + static_cast<Int64>(Rng() % 5000);
        S.WriteBuffer(Piece.data(), N);
        M.Write(Piece.data(), N);
        break;
      }
      case 3: {  // cleared and used again
        S.Clear();
        M.Bytes.clear();
        M.Pos = 0;
        break;
      }
      case 4: {  // a capacity asked for, below or above what is held
        S.SetCapacity(Near());
        break;
      }
      case 5: {  // written into space handed out
        const Int64 N = static_cast<Int64>(Rng() % 70000);
        unsigned char* At = S.WriteSpace(N);
        std::memcpy(At, Piece.data(), static_cast<std::size_t>(N));
        M.Write(Piece.data(), N);
        break;
      }
      case 6: {  // copied through another stream and back
        TMemoryStream Other;
        S.SaveToStream(&Other);
        S.LoadFromStream(&Other);
        M.Pos = 0;
        break;
      }
      default: {  // a read from a place inside
        if (M.Bytes.empty()) break;
        const Int64 At = static_cast<Int64>(Rng() % M.Bytes.size());
        S.SetPosition(At);
        M.Pos = At;
        std::vector<unsigned char> Got(std::min<std::size_t>(4096, M.Bytes.size() - static_cast<std::size_t>(At)));
        S.ReadBuffer(Got.data(), static_cast<Int64>(Got.size()));
        ASSERT_EQ(0, std::memcmp(Got.data(), M.Bytes.data() + At, Got.size()));
        M.Pos += static_cast<Int64>(Got.size());
        break;
      }
    }
    ASSERT_TRUE(Same(S, M));
  }
}

// A stream saved into itself appends a copy of what it held, and a stream
// loaded from itself keeps its bytes, whichever block it lives in.
TEST(MemoryStreamModel, AStreamSavedIntoAndLoadedFromItselfKeepsItsBytes) {
  for (Int64 Size : {Int64{5}, Int64{8190}, 5 * MB, 8 * MB - 3, 8 * MB, 12 * MB + 1}) {
    SCOPED_TRACE(Size);
    TMemoryStream S;
    std::vector<unsigned char> Want(static_cast<std::size_t>(Size));
    for (std::size_t I = 0; I < Want.size(); ++I) Want[I] = static_cast<unsigned char>(I * 7 + I / 251);
    S.WriteBuffer(Want.data(), Size);
    S.SetCapacity(Size);  // no room left: the save must grow the block it reads from
    S.SaveToStream(&S);
    const std::vector<unsigned char> Once = Want;
    Want.insert(Want.end(), Once.begin(), Once.end());
    ASSERT_EQ(S.GetSize(), static_cast<Int64>(Want.size()));
    EXPECT_EQ(0, std::memcmp(S.GetMemory(), Want.data(), Want.size()));
    S.LoadFromStream(&S);
    ASSERT_EQ(S.GetSize(), static_cast<Int64>(Want.size()));
    EXPECT_EQ(0, std::memcmp(S.GetMemory(), Want.data(), Want.size()));
    EXPECT_EQ(S.GetPosition(), 0);
  }
}

// A large stream written a piece at a time keeps its block where it is as
// long as the addresses after it are free, and a stream given its capacity
// once never moves while it is filled up to it.
TEST(MemoryStreamModel, AStreamSizedOnceDoesNotMoveWhileFilled) {
  TMemoryStream S;
  S.SetCapacity(40 * MB);
  void* Before = S.GetMemory();
  std::vector<unsigned char> Piece(MB, 0x5A);
  for (int I = 0; I < 40; ++I) S.WriteBuffer(Piece.data(), MB);
  EXPECT_EQ(S.GetMemory(), Before);
  EXPECT_EQ(S.GetSize(), 40 * MB);
  // Shrunk and grown within the capacity: the same block.
  S.SetSize(3 * MB);
  S.SetSize(39 * MB);
  EXPECT_EQ(S.GetMemory(), Before);
  const auto* P = static_cast<const unsigned char*>(S.GetMemory());
  EXPECT_EQ(P[3 * MB - 1], 0x5A);
  EXPECT_EQ(P[3 * MB], 0) << "bytes past a shrink read as zeros when the size grows again";
  EXPECT_EQ(P[39 * MB - 1], 0);
}
