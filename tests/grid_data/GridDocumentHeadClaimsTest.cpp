// A document's head read before anything is made for it: sound documents,
// plain and compressed, cut at every byte of their head, and compressed
// ones whose stated size lies, read from memory and from files. Each is
// refused (an error or the box) and the grid keeps what it held; the one
// true size loads what was saved.

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "grid_data/DocumentFixture.h"
#include "platform/classes/Filer.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

class GridDocumentHeadClaimsTest : public ShownDocumentFixture {
 protected:
  void SetUp() override {
    ShownDocumentFixture::SetUp();
    Grid->SetRows(6);
    Grid->SetCols(4);
    for (int R = 0; R < 6; ++R)
      for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode(std::to_string(R * 31 + C)));
    Grid->Cells(2, 2)->SetBackColor(plat::clRed);
    Grid->MergeCells(3, 0, 4, 1);
    // A name of this process and test: the suite's tests run side by side
    // in processes of their own.
    File = ::testing::TempDir() + "velt_head_claims_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vgd";
  }
  void TearDown() override {
    std::remove(File.c_str());
    TGridDocumentReader::Limits() = TGridDocumentLimits{};
    ShownDocumentFixture::TearDown();
  }
  void ToFile(const Bytes& B) {
    std::ofstream(File, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
  }
  // The ways a document reaches the reader.
  std::vector<std::pair<const char*, std::function<void(const Bytes&)>>> Routes() {
    return {
        {"memory", [&](const Bytes& B) { Load(Other, B); }},
        {"file stream",
         [&](const Bytes& B) {
           ToFile(B);
           plat::TFileStream S(plat::Utf8ToUnicode(File), plat::fmOpenRead);
           Other->LoadFromStream(&S);
         }},
        {"file",
         [&](const Bytes& B) {
           ToFile(B);
           Other->LoadFromFile(plat::Utf8ToUnicode(File));
         }},
    };
  }
  // Loads B into Other by Route: true when refused (an error or the box).
  static bool Refused(const std::function<void(const Bytes&)>& Route, const Bytes& B, std::string& How) {
    const std::size_t Boxes = plat::MessageBoxCalls().size();
    try {
      Route(B);
    } catch (const plat::Exception& E) {
      How = E.what();
      return true;
    }
    How = "box";
    return plat::MessageBoxCalls().size() != Boxes;
  }
  std::string File;
};

// Every cut of the first 48 bytes of a sound document, plain and
// compressed, with and without the trailer, through memory, a file stream
// and a file: refused, the grid unchanged.
TEST_F(GridDocumentHeadClaimsTest, EveryCutOfTheHeadIsRefusedAndChangesNothing) {
  for (bool Compress : {false, true}) {
    const Bytes Whole = Save(Grid, Compress);
    const Bytes Trailer(Whole.end() - 7, Whole.end());
    const std::string TrailerText(Trailer.begin(), Trailer.end());
    const bool HasTrailer = TrailerText == "Encrypt" || TrailerText == "Decrypt";
    const std::size_t Body = Whole.size() - (HasTrailer ? 7 : 0);
    for (std::size_t Keep = 0; Keep < 48 && Keep < Body; ++Keep) {
      Bytes Cut(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Keep));
      std::vector<std::pair<const char*, Bytes>> Forms = {{"cut", Cut}};
      if (HasTrailer) {
        Cut.insert(Cut.end(), Trailer.begin(), Trailer.end());
        Forms.push_back({"cut with trailer", Cut});
      }
      for (const auto& [Form, B] : Forms)
        for (const auto& [Route, Run] : Routes()) {
          SCOPED_TRACE(std::string(Compress ? "compressed " : "plain ") + Form + " at " + std::to_string(Keep) +
                       " through " + Route);
          FillOther();
          plat::ClearMessageBoxCalls();
          std::string How;
          EXPECT_TRUE(Refused(Run, B, How));
          EXPECT_TRUE(Save(Other) == Before) << How;
        }
    }
  }
}

// A compressed document whose stated size is each of: 0, the smallest a
// compressed one states, one less and one more than the truth, negative,
// 2^31 (read back negative), the largest int32, and the truth itself, under
// the default limit and with the limit set to the true size and one below
// it. Only the truth within the limit loads; the rest are refused and the
// grid keeps what it held.
TEST_F(GridDocumentHeadClaimsTest, StatedSizesOfACompressedDocumentAreRefusedUnlessTrueAndWithinTheLimit) {
  const Bytes Packed = Save(Grid, true);
  // What a load of the plain twin saves: what the truth must save.
  Load(Other, Save(Grid));
  const Bytes Plain = Save(Other);
  const std::int32_t Truth = I32At(Packed, 0);
  ASSERT_GT(Truth, 10);
  const std::int64_t Huge = std::int64_t{1} << 31;
  struct TCase {
    const char* Name;
    std::int64_t Stated;
  };
  const TCase Cases[] = {
      {"zero", 0},
      {"eleven", 11},
      {"one less", Truth - 1},
      {"one more", Truth + 1},
      {"minus one", -1},
      {"2^31", Huge},
      {"2^31 - 1", Huge - 1},
      {"the truth", Truth},
  };
  struct TLimit {
    const char* Name;
    std::int64_t Max;
  };
  const TLimit Limits[] = {{"default limit", TGridDocumentLimits{}.MaxDocumentSize},
                           {"limit at the truth", Truth},
                           {"limit below the truth", Truth - 1}};
  for (const TLimit& L : Limits)
    for (const TCase& C : Cases)
      for (const auto& [Route, Run] : Routes()) {
        SCOPED_TRACE(std::string(C.Name) + ", " + L.Name + ", through " + Route);
        TGridDocumentReader::Limits().MaxDocumentSize = L.Max;
        Bytes B = Packed;
        const auto Stated = static_cast<std::uint32_t>(C.Stated);
        for (int I = 0; I < 4; ++I) B[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(Stated >> (8 * I));
        FillOther();
        plat::ClearMessageBoxCalls();
        std::string How;
        const bool Loads = C.Stated == Truth && L.Max >= Truth;
        EXPECT_EQ(Refused(Run, B, How), !Loads) << How;
        TGridDocumentReader::Limits() = TGridDocumentLimits{};
        if (Loads) {
          const Bytes Again = Save(Other);
          EXPECT_TRUE(Again == Plain) << Difference(Plain, Again);
        } else {
          EXPECT_TRUE(Save(Other) == Before) << How;
        }
      }
}

// The same cuts and stated sizes inside a form file, read into a grid on a
// form of its own: each leaves that grid as a form file without a document
// leaves it (the form's own properties applied, nothing of the document).
TEST_F(GridDocumentHeadClaimsTest, CutsAndLiesInsideAFormFileLeaveWhatAnEmptyDocumentLeaves) {
  Grid->SetName(u"Source");
  const Bytes Doc = Save(Grid, true);
  plat::TMemoryStream Written;
  plat::WriteComponentToStream(&Written, Grid);
  const Bytes Template = StreamBytes(Written);
  const auto At = std::search(Template.begin(), Template.end(), Doc.begin(), Doc.end());
  ASSERT_NE(At, Template.end()) << "the document lies whole in the form file";
  const std::size_t Offset = static_cast<std::size_t>(At - Template.begin());
  ASSERT_EQ(I32At(Template, Offset - 4), static_cast<std::int32_t>(Doc.size()));
  // The form file holding B in place of the document; what a grid on a
  // form of its own, holding something first, saves after reading it.
  auto ReadWith = [&](const Bytes& B) {
    Bytes F(Template.begin(), Template.begin() + static_cast<std::ptrdiff_t>(Offset - 4));
    const auto N = static_cast<std::uint32_t>(B.size());
    for (int I = 0; I < 4; ++I) F.push_back(static_cast<std::uint8_t>(N >> (8 * I)));
    F.insert(F.end(), B.begin(), B.end());
    F.insert(F.end(), Template.begin() + static_cast<std::ptrdiff_t>(Offset + Doc.size()), Template.end());
    auto Host = std::make_unique<plat::TForm>(nullptr);
    auto* Target = new TVeltGrid(Host.get());
    Target->SetParent(Host.get());
    Target->SetRows(2);
    Target->SetCols(2);
    Target->Cells(1, 1)->SetText(u"keep me");
    plat::TMemoryStream S;
    S.WriteBuffer(F.data(), static_cast<std::int64_t>(F.size()));
    S.SetPosition(0);
    try {
      plat::ReadComponentFromStream(&S, Target);
    } catch (const plat::Exception&) {
    }
    plat::HeadlessHost::RunUntilIdle();
    return Save(Target);
  };
  const Bytes Whole = ReadWith(Doc);
  const Bytes Empty = ReadWith(Bytes{});
  ASSERT_FALSE(Whole == Empty) << "the document loads through the form file";
  for (std::size_t Keep = 1; Keep < 48; ++Keep) {
    SCOPED_TRACE("cut at " + std::to_string(Keep));
    Bytes Cut(Doc.begin(), Doc.begin() + static_cast<std::ptrdiff_t>(Keep));
    EXPECT_TRUE(ReadWith(Cut) == Empty);
    Cut.insert(Cut.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
    EXPECT_TRUE(ReadWith(Cut) == Empty);
  }
  const std::int32_t Truth = I32At(Doc, 0);
  for (const std::int64_t Stated : {std::int64_t{0}, std::int64_t{11}, std::int64_t{Truth} - 1, std::int64_t{Truth} + 1,
                                    std::int64_t{-1}, std::int64_t{1} << 31, (std::int64_t{1} << 31) - 1}) {
    SCOPED_TRACE("stated " + std::to_string(Stated));
    Bytes B = Doc;
    for (int I = 0; I < 4; ++I)
      B[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Stated) >> (8 * I));
    EXPECT_TRUE(ReadWith(B) == Empty);
  }
}

}  // namespace
}  // namespace velt::testing
