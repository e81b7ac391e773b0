#pragma once
// Font tables written byte by byte, big-endian as OpenType stores them.

#include <cstdint>
#include <vector>

namespace layoutbytes {

struct Bytes {
  std::vector<std::uint8_t> V;
  Bytes& U16(unsigned x) {
    V.push_back(std::uint8_t(x >> 8));
    V.push_back(std::uint8_t(x));
    return *this;
  }
  Bytes& U32(std::uint32_t x) { return U16(x >> 16).U16(x & 0xFFFF); }
  Bytes& Tag(const char* t) {
    for (int i = 0; i < 4; ++i) V.push_back(std::uint8_t(t[i]));
    return *this;
  }
  Bytes& Add(const Bytes& b) {
    V.insert(V.end(), b.V.begin(), b.V.end());
    return *this;
  }
};

}  // namespace layoutbytes
