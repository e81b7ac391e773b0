// Compressed grid documents: cut at any tenth of their bytes, holding size
// claims inside their compressed data, and large sound ones that load
// equal to what was saved.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "foundation/zlib_Veltlib.h"
#include "grid_data/DocumentFixture.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

class GridDocumentCompressedTest : public ShownDocumentFixture {
 protected:
  // Loads B into Other: true when refused (an error or the box).
  bool Refused(const Bytes& B) {
    const std::size_t Boxes = plat::MessageBoxCalls().size();
    try {
      Load(Other, B);
    } catch (const plat::Exception&) {
      return true;
    }
    return plat::MessageBoxCalls().size() != Boxes;
  }
  // Plain bytes as a compressed document: the size, the data, the trailer.
  static Bytes Packed(const Bytes& Plain) {
    plat::TMemoryStream S;
    S.WriteBuffer(Plain.data(), static_cast<plat::Int64>(Plain.size()));
    CompressStream(&S);
    Bytes B = StreamBytes(S);
    B.insert(B.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
    return B;
  }
};

// A compressed document cut after every tenth of its bytes, with and
// without its trailer, or with its claimed size kept or fitted to what is
// left: each is refused and the grid keeps what it held.
TEST_F(GridDocumentCompressedTest, CutAtEveryTenthIsRefusedAndChangesNothing) {
  Grid->SetRows(60);
  Grid->SetCols(8);
  for (int R = 0; R < 60; ++R)
    for (int C = 0; C < 8; ++C) Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode(std::to_string(R * 7919 + C * 104729)));
  Grid->MergeCells(3, 1, 5, 2);
  Grid->SetColWidth(2, 91);
  const Bytes Whole = Save(Grid, true);
  const Bytes Trailer(Whole.end() - 7, Whole.end());
  ASSERT_EQ(std::string(Trailer.begin(), Trailer.end()), "Encrypt");
  for (int Tenth = 1; Tenth <= 9; ++Tenth) {
    const std::size_t Keep = (Whole.size() - 7) * static_cast<std::size_t>(Tenth) / 10;
    Bytes Cut(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Keep));
    Bytes WithTrailer = Cut;
    WithTrailer.insert(WithTrailer.end(), Trailer.begin(), Trailer.end());
    for (const auto& [What, B] : std::vector<std::pair<const char*, Bytes>>{{"cut", Cut}, {"cut with trailer", WithTrailer}}) {
      SCOPED_TRACE(std::string(What) + " at " + std::to_string(Tenth) + "/10");
      FillOther();
      plat::ClearMessageBoxCalls();
      EXPECT_TRUE(Refused(B));
      EXPECT_TRUE(Save(Other) == Before);
    }
  }
}

// Claims of a million columns or ten million rows, and a grid block longer
// than its bytes, inside a compressed document: refused without sizing
// anything for them, the grid unchanged.
TEST_F(GridDocumentCompressedTest, SizeClaimsInsideCompressedDataAreRefusedBeforeSizing) {
  struct TCase {
    const char* Name;
    std::int64_t Length, Rows, Cols;  // Length < 0: the block's true length
  } Cases[] = {
      {"a million columns", -1, 1, 1000000},
      {"ten million rows", -1, 10000000, 1},
      {"a block longer than its bytes", 1 << 30, 2, 2},
      {"a block of a negative length", -8, 2, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    RecordBytes Block;
    Block.I32(C.Rows).I32(C.Cols).Zeros(67);
    RecordBytes B = PlainHeader(14);
    B.I32(C.Length == -1 ? static_cast<long long>(Block.Size()) : C.Length);
    B.Bytes.insert(B.Bytes.end(), Block.Bytes.begin(), Block.Bytes.end());
    B.Raw("Decrypt");
    FillOther();
    const long Peak = PeakResident();
    EXPECT_TRUE(Refused(Packed(B.Bytes)));
    EXPECT_LT(PeakResident() - Peak, 64L << 20);
    EXPECT_TRUE(Save(Other) == Before);
  }
}

// A sound compressed document of a hundred thousand cells (fewer under
// the sanitizers; a million take a minute and 1.5 GB here) loads equal to
// what was saved: the same cells, and saved again the same document as its
// plain twin loaded.
TEST_F(GridDocumentCompressedTest, ALargeCompressedDocumentLoadsEqualToWhatWasSaved) {
#ifdef VELT_SANITIZED
  const int Rows = 100, Cols = 100;
#else
  const int Rows = 1000, Cols = 100;
#endif
  Grid->SetRows(Rows);
  Grid->SetCols(Cols);
  auto Label = [](int R, int C) { return plat::Utf8ToUnicode(std::to_string(R) + ":" + std::to_string(C)); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) Grid->Cells(R, C)->SetText(Label(R, C));
  Grid->Cells(Rows - 1, Cols - 1)->SetText(u"last");
  const Bytes Packed = Save(Grid, true);
  // The plain twin, read back: the reference a load of either gives.
  Load(Grid, Save(Grid));
  const Bytes Reference = Save(Grid);
  Load(Other, Packed);
  ASSERT_EQ(Other->GetRows(), Rows);
  ASSERT_EQ(Other->GetCols(), Cols);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      if (R != Rows - 1 || C != Cols - 1) {
        ASSERT_EQ(Other->Cells(R, C)->GetText(), Label(R, C)) << R << "," << C;
      }
  EXPECT_EQ(Other->Cells(Rows - 1, Cols - 1)->GetText(), u"last");
  const Bytes Again = Save(Other);
  EXPECT_TRUE(Again == Reference) << Difference(Reference, Again);
}

// A claim refused from the document's first bytes, wherever they lie:
// plain or compressed, in memory or in a file, each refusal names what the
// reading pass names, and the grid keeps what it held. A compressed claim
// is refused from its head even when the data after it are cut; a sound
// head over cut data leaves the refusal to the inflating.
TEST_F(GridDocumentCompressedTest, AClaimIsRefusedFromTheHeadWhereverTheDocumentLies) {
  // Properties and then bytes that do not compress, so that the head
  // inflates from what is left of the data cut short.
  RecordBytes Block;
  Block.I32(1).I32(1000000).Zeros(67);
  std::uint32_t X = 12345;
  for (int I = 0; I < 2000; ++I) {
    X = X * 1103515245 + 12345;
    Block.U8(static_cast<int>(X >> 24));
  }
  RecordBytes Claim = PlainHeader(14);
  Claim.I32(static_cast<long long>(Block.Size()));
  Claim.Bytes.insert(Claim.Bytes.end(), Block.Bytes.begin(), Block.Bytes.end());
  Bytes Plain = Claim.Bytes;
  Plain.insert(Plain.end(), {'D', 'e', 'c', 'r', 'y', 'p', 't'});
  const Bytes Compressed = Packed(Claim.Bytes);
  Bytes Cut(Compressed.begin(), Compressed.end() - 7 - 200);
  Cut.insert(Cut.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
  const std::string File = ::testing::TempDir() + "velt_claim_document.vgd";
  auto FromFile = [&](const Bytes& B) {
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
    plat::TFileStream S(plat::Utf8ToUnicode(File), plat::fmOpenRead);
    Other->LoadFromStream(&S);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> Loads = {
      {"plain in memory", [&] { Load(Other, Plain); }},
      {"plain in a file", [&] { FromFile(Plain); }},
      {"compressed in memory", [&] { Load(Other, Compressed); }},
      {"compressed in a file", [&] { FromFile(Compressed); }},
      {"compressed and cut after its head", [&] { Load(Other, Cut); }},
  };
  for (const auto& [What, Run] : Loads) {
    SCOPED_TRACE(What);
    FillOther();
    try {
      Run();
      ADD_FAILURE() << "not refused";
    } catch (const plat::EReadError& E) {
      EXPECT_EQ(E.Message(), u"Stream read error: dimension record at offset 12");
    } catch (const plat::Exception& E) {
      ADD_FAILURE() << "refused with " << E.what();
    }
    EXPECT_TRUE(Save(Other) == Before);
  }
  std::remove(File.c_str());

  // A sound head over cut data: the inflating refuses it.
  Other->SetRows(3);
  Bytes Sound = Save(Other, true);
  Bytes SoundCut(Sound.begin(), Sound.end() - 7 - 20);
  SoundCut.insert(SoundCut.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
  FillOther();
  EXPECT_THROW(Load(Other, SoundCut), EZlibError);
  EXPECT_TRUE(Save(Other) == Before);
}

// A compressed document inflates as it is read: records longer than what
// is held at a time (a large picture) and records across its edges load
// equal to the plain twin, from memory and from a file; damage anywhere in
// the zlib data (late in them, their sum, a claimed size one off either
// way, the sum cut off) is refused as zlib's error, even where the cells
// before it were read, and the grid keeps what it held.
TEST_F(GridDocumentCompressedTest, DamageFarIntoTheInflatedDataIsRefusedAndChangesNothing) {
  const int Rows = 300, Cols = 12;
  Grid->SetRows(Rows);
  Grid->SetCols(Cols);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode("cell " + std::to_string(R * 31 + C)));
  plat::TBitmap Bmp;
  Bmp.SetWidth(420);
  Bmp.SetHeight(300);
  for (int Y = 0; Y < 300; Y += 3)
    for (int X = 0; X < 420; X += 7) Bmp.GetCanvas()->SetPixel(X, Y, static_cast<plat::TColor>(X * 7919 + Y * 104729));
  Grid->Cells(150, 3)->GetGraphic()->Assign(&Bmp);
  const Bytes Whole = Save(Grid, true);
  Load(Grid, Save(Grid));
  const Bytes Reference = Save(Grid);

  const std::string File = ::testing::TempDir() + "velt_inflating_document.vgd";
  auto FromFile = [&](const Bytes& B) {
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
    plat::TFileStream S(plat::Utf8ToUnicode(File), plat::fmOpenRead);
    Other->LoadFromStream(&S);
  };
  for (bool InFile : {false, true}) {
    SCOPED_TRACE(InFile ? "in a file" : "in memory");
    if (InFile)
      FromFile(Whole);
    else
      Load(Other, Whole);
    const Bytes Again = Save(Other);
    EXPECT_TRUE(Again == Reference) << Difference(Reference, Again);
  }

  Other->SetRows(2);
  Other->SetCols(2);
  Other->Cells(1, 1)->SetText(u"keep me");
  const Bytes Before = Save(Other);
  const std::size_t Data = Whole.size() - 7;  // the zlib data end here
  auto Damaged = [&](auto Change) {
    Bytes B = Whole;
    Change(B);
    return B;
  };
  auto Claim = [&](int Delta) {
    return Damaged([&](Bytes& B) {
      const std::int32_t Size = I32At(B, 0) + Delta;
      std::memcpy(B.data(), &Size, 4);
    });
  };
  const std::vector<std::pair<const char*, Bytes>> Cases = {
      {"a byte late in the data", Damaged([&](Bytes& B) { B[4 + (Data - 4) * 9 / 10] ^= 0x5A; })},
      {"the sum", Damaged([&](Bytes& B) { B[Data - 1] ^= 1; })},
      {"claims a byte more", Claim(1)},
      {"claims a byte fewer", Claim(-1)},
      {"the sum cut off", Damaged([&](Bytes& B) { B.erase(B.begin() + static_cast<std::ptrdiff_t>(Data) - 4, B.end() - 7); })},
  };
  for (const auto& [What, B] : Cases)
    for (bool InFile : {false, true}) {
      SCOPED_TRACE(std::string(What) + (InFile ? ", in a file" : ", in memory"));
      EXPECT_THROW(InFile ? FromFile(B) : Load(Other, B), EZlibError);
      const Bytes After = Save(Other);
      EXPECT_TRUE(After == Before) << Difference(Before, After);
    }
  std::remove(File.c_str());
}

}  // namespace
}  // namespace velt::testing
