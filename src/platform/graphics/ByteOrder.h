/*
 * Converts 16-bit and 32-bit unsigned values to and from bytes, lowest byte first, by shifting, so
 * the host's byte order never matters.
 */
#pragma once
// Little-endian fields of the image file formats (BMP, ICO, CUR).

#include <cstdint>
#include <vector>

#include "platform/system/Types.h"

namespace plat::graphics_io {

inline std::uint16_t Get16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Bytes are widened before shifting: p[3] << 24 on a promoted int could reach the sign bit.
inline std::uint32_t Get32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Put16(std::vector<BYTE>& v, std::uint16_t x) {
  v.push_back(BYTE(x));
  v.push_back(BYTE(x >> 8));
}
inline void Put32(std::vector<BYTE>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(BYTE(x >> (8 * i)));
}

}  // namespace plat::graphics_io
