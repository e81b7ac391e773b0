#pragma once
// The grid document tests' fixture: a grid on a form, documents saved into
// byte vectors and loaded back, and a second grid to load into.

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/RecordBytes.h"
#include "grid/data/GridDocument.h"

namespace velt::testing {

using Bytes = std::vector<std::uint8_t>;

class DocumentFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Other = new TVeltGrid(Form);
    Other->SetParent(Form);
  }
  static Bytes Save(TCustomVeltGrid* G, bool Compress = false, bool AllRows = true) {
    plat::TMemoryStream S;
    G->SaveToStream(&S, Compress, AllRows);
    return StreamBytes(S);
  }
  static void Load(TCustomVeltGrid* G, const Bytes& B) {
    plat::TMemoryStream S;
    if (!B.empty()) S.WriteBuffer(B.data(), static_cast<std::int64_t>(B.size()));
    S.SetPosition(0);
    G->LoadFromStream(&S);
  }
  // Where two documents first differ, for the failure message.
  static std::string Difference(const Bytes& A, const Bytes& B) {
    std::size_t I = 0;
    while (I < A.size() && I < B.size() && A[I] == B[I]) ++I;
    if (I == A.size() && I == B.size()) return "equal";
    if (std::getenv("VELT_DUMP_DOCS")) {
      std::ofstream("/tmp/doc_first.bin", std::ios::binary).write(reinterpret_cast<const char*>(A.data()), A.size());
      std::ofstream("/tmp/doc_again.bin", std::ios::binary).write(reinterpret_cast<const char*>(B.data()), B.size());
    }
    return "first difference at offset " + std::to_string(I) + " (sizes " + std::to_string(A.size()) + " and " +
           std::to_string(B.size()) + ")";
  }
  // The document of G read into Other and saved again equals the first.
  void ExpectRoundTrip(bool Compress) {
    Bytes First = Save(Grid);
    Load(Other, Compress ? Save(Grid, true) : First);
    Bytes Again = Save(Other);
    EXPECT_TRUE(Again == First) << Difference(First, Again);
  }
  static std::int32_t I32At(const Bytes& B, std::size_t At) {
    std::int32_t V;
    std::memcpy(&V, B.data() + At, 4);
    return V;
  }

  TVeltGrid* Other = nullptr;
};

// A shown form whose second grid, Other, holds something of its own; Before
// is its document, for loads that must leave it as it was.
class ShownDocumentFixture : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
  }
  void FillOther() {
    Other->SetRows(2);
    Other->SetCols(2);
    Other->Cells(1, 1)->SetText(u"keep me");
    Before = Save(Other);
  }
  Bytes Before;
};

// A plain version-14 container built by hand: header, a grid block of the
// given rows, columns and property bytes, then chunks and the trailer.
inline RecordBytes PlainHeader(int Version = 14) {
  RecordBytes B;
  B.I32(Version).Raw("VGRD");
  return B;
}

// The largest resident size this process reached, in bytes.
inline long PeakResident() {
  rusage U{};
  ::getrusage(RUSAGE_SELF, &U);
  return U.ru_maxrss * 1024L;
}

}  // namespace velt::testing
