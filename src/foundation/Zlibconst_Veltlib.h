#pragma once
// The messages of the compression streams.

namespace velt {

inline constexpr const char16_t* sTargetBufferTooSmall = u"ZLib error: target buffer may be too small";
inline constexpr const char16_t* sInvalidStreamOp = u"Invalid stream operation";

}  // namespace velt
