#pragma once
// Small helpers shared by the sources of this module; not part of its
// interface.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes/Encoding.h"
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

// Text <-> bytes in an encoding, without byte order mark. Never throws on
// bad input: undecodable bytes become U+FFFD, characters without an ANSI form
// become '?'. UTF-16 input of odd length loses its last byte.
std::string EncodeText(const UnicodeString& s, TEncoding e);
UnicodeString DecodeText(std::string_view bytes, TEncoding e);
// The byte order mark of an encoding (empty for Default).
std::string EncodingPreamble(TEncoding e);

// Quick sort of the index range L..R by index: Compare(I, P) compares the
// items at two indexes, Swap(I, J) exchanges them. Hoare partition around the
// middle item, whose index is followed as it moves. The scans stay inside
// L..R, so a comparison that is not a consistent order gives some order but
// never a fault; the smaller part is sorted recursively, which bounds the
// depth. Not stable.
template <class Compare, class Swap>
void QuickSortIndexes(int L, int R, Compare&& compare, Swap&& swap) {
  while (L < R) {
    int I = L, J = R, P = L + (R - L) / 2;
    do {
      while (I < R && compare(I, P) < 0) ++I;
      while (J > L && compare(J, P) > 0) --J;
      if (I <= J) {
        if (I != J) {
          swap(I, J);
          if (P == I)
            P = J;
          else if (P == J)
            P = I;
        }
        ++I;
        --J;
      }
    } while (I <= J);
    if (J - L < R - I) {
      if (L < J) QuickSortIndexes(L, J, compare, swap);
      L = I;
    } else {
      if (I < R) QuickSortIndexes(I, R, compare, swap);
      R = J;
    }
  }
}

}  // namespace plat::classes_detail
