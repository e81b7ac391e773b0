#pragma once
// Item texts of the list and combo box classes compare and search as the
// system's list controls do: ignoring the case of the Latin letters, by code
// unit otherwise.

#include <algorithm>
#include <cstddef>
#include <string>

namespace plat::itemtext {

inline char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// <0, 0 or >0 as a sorts before, with or after b.
inline int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool StartsNoCase(const std::u16string& s, const std::u16string& prefix) {
  if (prefix.size() > s.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Fold(s[i]) != Fold(prefix[i])) return false;
  return true;
}

}  // namespace plat::itemtext
