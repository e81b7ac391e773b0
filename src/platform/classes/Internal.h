#pragma once
// Small helpers shared by the sources of this module; not part of its
// interface.

#include <cstdint>
#include <string>

#include "platform/system/UString.h"

namespace plat::classes_detail {

inline UnicodeString IntToUStr(std::int64_t v) {
  std::string s = std::to_string(v);
  return UnicodeString(s.begin(), s.end());
}

// "<prefix>(<value>)", the form of the list errors: "List index out of bounds (5)".
inline UnicodeString WithValue(const char16_t* prefix, std::int64_t v) {
  return UnicodeString(prefix) + u" (" + IntToUStr(v) + u")";
}

}  // namespace plat::classes_detail
