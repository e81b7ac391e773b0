#pragma once
// Building record bytes by hand for the record tests: little-endian integers,
// texts as UTF-16LE or ANSI items, 80-bit extended values.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "grid/GridTypes.h"
#include "platform/classes/Streams.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Extended.h"

namespace velt::testing {

class RecordBytes {
 public:
  RecordBytes& Raw(const std::string& S) {
    Bytes.insert(Bytes.end(), S.begin(), S.end());
    return *this;
  }
  RecordBytes& U8(int V) {
    Bytes.push_back(static_cast<std::uint8_t>(V));
    return *this;
  }
  RecordBytes& I16(int V) {
    for (int I = 0; I < 2; ++I) Bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(V) >> (8 * I)));
    return *this;
  }
  RecordBytes& I32(long long V) {
    for (int I = 0; I < 4; ++I) Bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned long long>(V) >> (8 * I)));
    return *this;
  }
  // A text item: byte count, then UTF-16LE.
  RecordBytes& Text(const std::u16string& S) {
    I32(static_cast<long long>(S.size() * 2));
    for (char16_t C : S) I16(C);
    return *this;
  }
  // A text item of a document before version 9: byte count, ANSI bytes.
  RecordBytes& AnsiText(const std::u16string& S) {
    std::string A = plat::UnicodeToAnsi(S);
    I32(static_cast<long long>(A.size()));
    return Raw(A);
  }
  RecordBytes& Ext(double V) {
    plat::TExtendedBytes B = plat::DoubleToExtended(V);
    Bytes.insert(Bytes.end(), B.begin(), B.end());
    return *this;
  }
  RecordBytes& Dbl(double V) {
    std::uint8_t B[8];
    std::memcpy(B, &V, 8);
    Bytes.insert(Bytes.end(), B, B + 8);
    return *this;
  }
  RecordBytes& Zeros(std::size_t N) {
    Bytes.insert(Bytes.end(), N, 0);
    return *this;
  }
  std::size_t Size() const { return Bytes.size(); }

  // A memory stream holding the bytes, at position 0.
  void Into(plat::TMemoryStream& S) const {
    S.Clear();
    if (!Bytes.empty()) S.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
    S.SetPosition(0);
  }

  std::vector<std::uint8_t> Bytes;
};

// The bytes a stream holds.
inline std::vector<std::uint8_t> StreamBytes(plat::TMemoryStream& S) {
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}

// Sets GridStreamVersion for a scope.
class StreamVersionScope {
 public:
  explicit StreamVersionScope(int Version) : FOld(velt::GridStreamVersion) { velt::GridStreamVersion = Version; }
  ~StreamVersionScope() { velt::GridStreamVersion = FOld; }

 private:
  int FOld;
};

}  // namespace velt::testing
