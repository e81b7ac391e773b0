#pragma once
// A grid's document as bytes, for comparing a grid before and after a
// designer session, dialog or command.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {

inline std::string Bytes(TCustomVeltGrid* G) {
  plat::TMemoryStream S;
  G->SaveToStream(&S, false, true);
  return std::string(static_cast<const char*>(S.GetMemory()), std::size_t(S.GetSize()));
}

// A file's bytes ("" when it cannot be read).
inline std::string FileBytes(const plat::UnicodeString& Name) {
  std::string Out;
  if (FILE* F = std::fopen(plat::UnicodeToUtf8(Name).c_str(), "rb")) {
    char Buf[4096];
    for (std::size_t N; (N = std::fread(Buf, 1, sizeof Buf, F)) > 0;) Out.append(Buf, N);
    std::fclose(F);
  }
  return Out;
}

// The offset of the first byte where two documents differ; -1 when they
// are equal (keeps a failure's message short).
inline long long FirstDifference(const std::string& A, const std::string& B) {
  const std::size_t N = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < N; ++I)
    if (A[I] != B[I]) return static_cast<long long>(I);
  return A.size() == B.size() ? -1 : static_cast<long long>(N);
}

// Equal documents, or where they first differ.
inline ::testing::AssertionResult SameDoc(const std::string& A, const std::string& B) {
  const long long K = FirstDifference(A, B);
  if (K < 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "documents differ at byte " << K << " (sizes " << A.size() << ", "
                                       << B.size() << ")";
}

}  // namespace velt::testing
