#pragma once
// 80-bit extended floating-point values as stored in files: 10 bytes,
// little-endian, the x87 layout (64-bit mantissa with an explicit integer
// bit, 15-bit exponent biased by 16383, sign in the top bit).

#include <array>
#include <cstdint>

namespace plat {

using TExtendedBytes = std::array<std::uint8_t, 10>;

// Reads 10 bytes. Values beyond the range of double become infinities of
// their sign, values below it zeros (or double denormals where they fit);
// NaNs, and the encodings the x87 rejects (an exponent with a clear integer
// bit), give a quiet NaN.
double ExtendedToDouble(const std::uint8_t* bytes);
inline double ExtendedToDouble(const TExtendedBytes& bytes) { return ExtendedToDouble(bytes.data()); }

// Writes a double exactly (every double has an extended form).
void DoubleToExtended(double value, std::uint8_t* bytes);
inline TExtendedBytes DoubleToExtended(double value) {
  TExtendedBytes b{};
  DoubleToExtended(value, b.data());
  return b;
}

}  // namespace plat
