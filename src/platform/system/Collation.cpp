// The locale-aware, case-sensitive text order (AnsiCompareStr).
//
// Texts compare in tiers, each deciding only when all before it are equal:
// 1. Character by character, by a primary weight: punctuation and symbols
//    first, then digits, then letters without regard to case (Latin letters
//    before those of other scripts), then the ideographs. A full-width form
//    of an ASCII character weighs as that character. Ideographs follow their
//    code in a double-byte system code page (GBK for 936, Big5 for 950, ...),
//    the order of the country's dictionaries; those without a code there,
//    and all of them in other code pages, follow in code-point order. A text
//    that is a prefix of the other comes first.
// 2. Case: at the first place where the cases differ, the lower-case (or
//    uncased) character comes first, so "a" < "A" < "b".
// 3. Width: at the first place where one text has a full-width form, the
//    ordinary form comes first.
// 4. The code units, so that only identical texts compare equal.

#include <cstdint>

#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace plat {
namespace {

enum : std::uint32_t { kSymbol = 1, kDigit = 2, kLatinLetter = 3, kOtherLetter = 4, kIdeograph = 5 };

// Full-width forms of the ASCII characters ! .. ~ (U+FF01 .. U+FF5E).
WideChar NarrowForm(WideChar c) { return c >= 0xFF01 && c <= 0xFF5E ? static_cast<WideChar>(c - 0xFEE0) : c; }

bool IsIdeograph(WideChar c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool IsDoubleBytePage(int codePage) {
  return codePage == 936 || codePage == 950 || codePage == 932 || codePage == 949;
}

// Punctuation blocks outside ASCII (their characters with a case are
// letters): Latin-1 signs, general punctuation, arrows, maths and technical
// symbols, box drawing and shapes, CJK symbols and punctuation, CJK
// compatibility forms, and the rest of the half- and full-width block.
bool IsSymbolBlock(WideChar c) {
  return (c >= 0x80 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
         (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

std::uint32_t Primary(WideChar c, int codePage) {
  c = NarrowForm(c);
  if (c < 0x80) {
    if (c >= u'0' && c <= u'9') return kDigit << 24 | c;
    if (c >= u'A' && c <= u'Z') return kLatinLetter << 24 | (c + 32u);
    if (c >= u'a' && c <= u'z') return kLatinLetter << 24 | c;
    return kSymbol << 24 | c;
  }
  if (IsIdeograph(c)) {
    if (IsDoubleBytePage(codePage)) {
      const int code = CharCodeInPage(c, codePage);
      if (code > 0xFF) return kIdeograph << 24 | static_cast<std::uint32_t>(code);
    }
    return kIdeograph << 24 | (0x10000u + c);
  }
  const WideChar lower = AnsiLowerChar(c);
  if (lower != c || AnsiUpperChar(c) != c) {
    // A letter whose lower case is an ASCII letter (the Kelvin sign) weighs
    // as that letter.
    if (lower < 0x80) return Primary(lower, codePage);
    return kOtherLetter << 24 | lower;
  }
  if (IsSymbolBlock(c)) return kSymbol << 24 | c;
  // Letters without case (kana, Hangul, ...) and the rest.
  return kOtherLetter << 24 | c;
}

// 1 for a character with a lower-case form other than itself, else 0.
int CaseRank(WideChar c) {
  c = NarrowForm(c);
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? 1 : 0;
  return AnsiLowerChar(c) != c ? 1 : 0;
}

int WidthRank(WideChar c) { return NarrowForm(c) != c ? 1 : 0; }

int Sign(bool less) { return less ? -1 : 1; }

}  // namespace

int AnsiCompareStr(const UnicodeString& a, const UnicodeString& b) {
  const int codePage = GetSystemCodePage();
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const std::uint32_t x = Primary(a[i], codePage), y = Primary(b[i], codePage);
    if (x != y) return Sign(x < y);
  }
  if (a.size() != b.size()) return Sign(a.size() < b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int x = CaseRank(a[i]), y = CaseRank(b[i]);
    if (x != y) return Sign(x < y);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int x = WidthRank(a[i]), y = WidthRank(b[i]);
    if (x != y) return Sign(x < y);
  }
  return CompareStr(a, b);
}

}  // namespace plat
