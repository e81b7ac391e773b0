// Compressed documents read as they inflate, at the edges of the reading
// window: cut a byte before, at and after each window's end, with records
// longer than the window and records that straddle its end, and a load
// raised again from the handlers of a load. A compressed document reads as
// its plain twin does, whatever the cut.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <zlib.h>

#include "foundation/zlib_Veltlib.h"
#include "grid_data/DocumentFixture.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace compressed_window_edges {

constexpr std::size_t Window = std::size_t{1} << 18;
const char PlainTrailer[] = "Decrypt";
const char PackedTrailer[] = "Encrypt";

class CompressedWindowEdgesTest : public ShownDocumentFixture {
 protected:
  // A document of more than three windows: many small cells, one cell
  // whose text is longer than a window and cells of odd lengths whose
  // records fall across the windows' ends.
  void FillLarge(TCustomVeltGrid* G) {
    G->SetRows(400);
    G->SetCols(12);
    for (int R = 0; R < 400; ++R)
      for (int C = 0; C < 12; ++C)
        G->Cells(R, C)->SetText(plat::Utf8ToUnicode(std::string(static_cast<std::size_t>((R * 31 + C * 17) % 97), 'a' + C) +
                                                    std::to_string(R)));
    G->Cells(7, 3)->SetText(plat::Utf8ToUnicode(std::string(Window + 12345, 'L')));
    G->Cells(399, 11)->SetText(u"last");
  }
  // The body of a plain document (its trailer taken off).
  static Bytes Body(const Bytes& Plain) {
    const std::size_t N = sizeof PlainTrailer - 1;
    EXPECT_EQ(std::string(Plain.end() - static_cast<std::ptrdiff_t>(N), Plain.end()), PlainTrailer);
    return Bytes(Plain.begin(), Plain.end() - static_cast<std::ptrdiff_t>(N));
  }
  static Bytes AsPlain(Bytes B) {
    B.insert(B.end(), PlainTrailer, PlainTrailer + sizeof PlainTrailer - 1);
    return B;
  }
  static Bytes AsPacked(const Bytes& Plain) {
    plat::TMemoryStream S;
    if (!Plain.empty()) S.WriteBuffer(Plain.data(), static_cast<plat::Int64>(Plain.size()));
    CompressStream(&S);
    Bytes B = StreamBytes(S);
    B.insert(B.end(), PackedTrailer, PackedTrailer + sizeof PackedTrailer - 1);
    return B;
  }
  // What a load of B into a filled Other gives: its document, or "refused".
  std::string Outcome(const Bytes& B) {
    FillOther();
    const std::size_t Boxes = plat::MessageBoxCalls().size();
    try {
      Load(Other, B);
    } catch (const plat::Exception&) {
      EXPECT_TRUE(Save(Other) == Before) << "a refused load changed the grid";
      return "refused";
    }
    if (plat::MessageBoxCalls().size() != Boxes) {
      EXPECT_TRUE(Save(Other) == Before) << "a refused load changed the grid";
      return "refused";
    }
    const Bytes Now = Save(Other);
    return std::string(Now.begin(), Now.end());
  }
};

// Cut a byte before, at and after the end of each of the first windows, and
// inside the long record: the compressed document is refused or read
// exactly as its plain twin is.
TEST_F(CompressedWindowEdgesTest, CutsAroundEachWindowsEndReadAsThePlainTwin) {
  FillLarge(Grid);
  const Bytes Plain = Body(Save(Grid));
  ASSERT_GT(Plain.size(), 3 * Window + 1000);
  std::vector<std::size_t> Cuts;
  for (std::size_t W = 1; W <= 3; ++W)
    for (std::size_t D : {W * Window - 1, W * Window, W * Window + 1}) Cuts.push_back(D);
  Cuts.push_back(Window / 2);  // inside the long record, most likely
  for (std::size_t Cut : Cuts) {
    SCOPED_TRACE("cut at " + std::to_string(Cut));
    const Bytes Part(Plain.begin(), Plain.begin() + static_cast<std::ptrdiff_t>(Cut));
    const std::string Want = Outcome(AsPlain(Part));
    const std::string Got = Outcome(AsPacked(Part));
    EXPECT_TRUE(Got == Want) << (Want == "refused" ? "the plain twin is refused" : "the plain twin loads");
  }
  // Whole, it loads equal to what was saved.
  Load(Other, AsPacked(Plain));
  EXPECT_EQ(Other->Cells(7, 3)->GetText().size(), Window + 12345);
  EXPECT_EQ(Other->Cells(399, 11)->GetText(), u"last");
  EXPECT_TRUE(Save(Other) == AsPlain(Plain));
}

// The commit of an open editor that rewrites the memory stream a compressed
// document is loaded from: the grid reads the checked document, not what
// the handler left (the zlib data are read twice, once for the check).
TEST_F(CompressedWindowEdgesTest, AHandlerRewritingTheCompressedStreamDoesNotReachTheGrid) {
  FillLarge(Other);
  const Bytes Packed = Save(Other, true);
  Load(Other, Packed);
  const Bytes Loaded = Save(Other);
  Other->SetVisible(false);  // the clicks reach Grid
  const Bytes Garbage(Packed.size(), 0x5A);
  const std::vector<std::pair<const char*, std::function<void(plat::TMemoryStream&)>>> Cases = {
      {"emptied and refilled with garbage",
       [&](plat::TMemoryStream& S) {
         S.Clear();
         S.WriteBuffer(Garbage.data(), static_cast<plat::Int64>(Garbage.size()) * 2 / 3);
       }},
      {"garbage in place", [&](plat::TMemoryStream& S) {
         S.SetPosition(4);
         S.WriteBuffer(Garbage.data(), S.GetSize() - 4);
       }}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.first);
    const auto& Rewrite = Case.second;
    Grid->Clear();
    Grid->SetRows(5);
    Grid->SetCols(4);
    ClickCell(1, 1);
    Advance(1000);
    Type(u"typed");
    ASSERT_TRUE(Grid->GetEditorMode());
    plat::TMemoryStream S;
    S.WriteBuffer(Packed.data(), static_cast<plat::Int64>(Packed.size()));
    S.SetPosition(0);
    int Commits = 0;
    Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) {
      if (Commits++ == 0) Rewrite(S);
    };
    Grid->LoadFromStream(&S);
    Grid->OnSetText = nullptr;
    EXPECT_EQ(Commits, 1);
    EXPECT_TRUE(Save(Grid) == Loaded);
  }
}

// Handlers raised at a compressed load's end load again into the same grid:
// from the same stream, from another compressed document, or a damaged
// one they swallow the refusal of. The outer load ends with whatever the
// last load left, and nothing is read from freed memory.
TEST_F(CompressedWindowEdgesTest, ALoadFromTheHandlersOfALoadEndsWithTheInnerDocument) {
  FillLarge(Other);
  const Bytes First = Save(Other, true);
  Other->Clear();
  Other->SetRows(3);
  Other->SetCols(3);
  Other->Cells(2, 2)->SetText(u"second");
  const Bytes Second = Save(Other, true);
  Load(Other, Second);
  const Bytes SecondLoaded = Save(Other);
  Bytes Damaged = First;
  Damaged[Damaged.size() / 2] ^= 0x77;
  for (int Kind = 0; Kind < 3; ++Kind) {
    SCOPED_TRACE(Kind);
    plat::TMemoryStream S;
    S.WriteBuffer(First.data(), static_cast<plat::Int64>(First.size()));
    S.SetPosition(0);
    int Calls = 0;
    Grid->OnLeftTopChange = [&](plat::TObject*) {
      if (Calls++ > 0) return;
      if (Kind == 0) {
        S.Clear();
        S.WriteBuffer(Second.data(), static_cast<plat::Int64>(Second.size()));
        S.SetPosition(0);
        Grid->LoadFromStream(&S);
      } else if (Kind == 1) {
        Load(Grid, Second);
      } else {
        try {
          Load(Grid, Damaged);
        } catch (const plat::Exception&) {
        }
      }
    };
    Grid->LoadFromStream(&S);
    Grid->OnLeftTopChange = nullptr;
    EXPECT_GE(Calls, 1);
    if (Kind < 2) {
      EXPECT_TRUE(Save(Grid) == SecondLoaded);
    } else {
      EXPECT_EQ(Grid->Cells(399, 11)->GetText(), u"last") << "the damaged inner load changed nothing";
    }
  }
}

// A compressed document loaded from a paint's handler, from a stream gone
// when the handler returns: the grid takes the document when the paint
// ends, whole.
TEST_F(CompressedWindowEdgesTest, ALoadAskedForDuringAPaintTakesTheWholeDocumentAfterIt) {
  FillLarge(Other);
  const Bytes Packed = Save(Other, true);
  Load(Other, Packed);
  const Bytes Loaded = Save(Other);
  Other->SetVisible(false);
  Grid->SetRows(5);
  Grid->SetCols(4);
  int Calls = 0;
  Grid->OnGetText = [&](plat::TObject*, int, int, plat::UnicodeString&) {
    if (Calls++ > 0) return;
    plat::TMemoryStream S;
    S.WriteBuffer(Packed.data(), static_cast<plat::Int64>(Packed.size()));
    S.SetPosition(0);
    Grid->LoadFromStream(&S);
  };
  Grid->Invalidate();
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetText = nullptr;
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GE(Calls, 1);
  EXPECT_TRUE(Save(Grid) == Loaded);
}

// Zlib data of N zeros, deflated a piece at a time (never held whole).
Bytes DeflatedZeros(std::int64_t N) {
  z_stream Z{};
  EXPECT_EQ(deflateInit(&Z, 9), Z_OK);
  std::vector<unsigned char> In(1 << 20, 0), Out(1 << 16);
  Bytes Data;
  for (std::int64_t Left = N;;) {
    const auto Piece = static_cast<uInt>(std::min<std::int64_t>(Left, static_cast<std::int64_t>(In.size())));
    Z.next_in = In.data();
    Z.avail_in = Piece;
    Left -= Piece;
    const int Flush = Left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int Code;
    do {
      Z.next_out = Out.data();
      Z.avail_out = static_cast<uInt>(Out.size());
      Code = deflate(&Z, Flush);
      Data.insert(Data.end(), Out.data(), Out.data() + (Out.size() - Z.avail_out));
    } while (Z.avail_out == 0);
    if (Code == Z_STREAM_END) break;
  }
  deflateEnd(&Z);
  return Data;
}

// A bomb: a third of a gigabyte of zeros in some 300 KB of zlib data,
// claiming its true size or a small one. Refused (it is no document)
// without memory taken for what it inflates to.
TEST_F(CompressedWindowEdgesTest, ABombIsRefusedWithoutMemoryForWhatItInflatesTo) {
  constexpr std::int64_t Zeros = std::int64_t{320} << 20;
  const Bytes Data = DeflatedZeros(Zeros);
  ASSERT_LT(Data.size(), 1u << 20);
  for (std::int64_t Claim : {Zeros, std::int64_t{1000}, Zeros - 1}) {
    SCOPED_TRACE(Claim);
    Bytes B;
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(Claim >> (8 * I)));
    B.insert(B.end(), Data.begin(), Data.end());
    B.insert(B.end(), PackedTrailer, PackedTrailer + sizeof PackedTrailer - 1);
    const long Peak = PeakResident();
    EXPECT_EQ(Outcome(B), "refused");
    EXPECT_LT(PeakResident() - Peak, 64L << 20);
  }
}

}  // namespace compressed_window_edges
}  // namespace velt::testing
