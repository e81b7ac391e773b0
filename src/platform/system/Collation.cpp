// The locale-aware, case-sensitive text order (AnsiCompareStr).
//
// Texts compare in tiers, each deciding only when all before it are equal:
// 1. Character by character, by a primary weight: punctuation and symbols
//    first, then digits, then letters without regard to case (Latin letters
//    before those of other scripts), then the ideographs. A full-width form
//    of an ASCII character weighs as that character. A Latin letter with an
//    accent weighs as its base letter ("é" as "e", "Ö" as "o"); the
//    ligatures and the sharp s weigh as two letters ("æ" as "ae", "ß" as
//    "ss"). Ideographs follow their code in a double-byte system code page
//    (GBK for 936, Big5 for 950, ...), the order of the country's
//    dictionaries; those without a code there, and all of them in other
//    code pages, follow in code-point order. A text that is a prefix of the
//    other comes first.
// 2. Accents: at the first place where the accents differ, the letter
//    without one comes first ("e" < "é"); accents follow one another as
//    acute, grave, breve, circumflex, caron, ring, diaeresis, double acute,
//    tilde, dot, stroke, cedilla, ogonek, macron; the two letters of a
//    ligature after all of them.
// 3. Case: at the first place where the cases differ, the lower-case (or
//    uncased) character comes first, so "a" < "A" < "b".
// 4. Width: at the first place where one text has a full-width form, the
//    ordinary form comes first.
// 5. The code units, so that only identical texts compare equal.

#include <cstdint>
#include <string_view>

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

// The accents in their order; a letter's accent rank is its place here + 1.
constexpr std::string_view kAccents = "agbcvrdhtosekm";
constexpr std::uint32_t kLigature = 20;  // the accent rank of a ligature's letters

// The base letter and accent of U+00C0 .. U+017F, two characters each:
// "ea" is e with an acute; "**" a ligature (below); blanks no Latin letter
// with an accent.
constexpr std::string_view kLatin =  // U+00C0 .. U+017F
    "agaaacatadar**ceegeaecedigiaiciddsntogoaocotod  osuguaucudya  **"
    "agaaacatadar**ceegeaecedigiaiciddsntogoaocotod  osuguaucudya  yd"
    "amamababakakcacacccccococvcvdvdvdsdsememebebeoeoekekevevgcgcgbgb"
    "gogogegehchchshsititimimibibikikiois****jcjckeke  lalalelelvlvlo"
    "lolslsnananenenvnvns    omomobobohoh****rararerervrvsasascscsese"
    "svsvtetetvtvtstsututumumububururuhuhukukwcwcycycydzazazozozvzvss";
static_assert(kLatin.size() == 2 * (0x180 - 0xC0));

struct TWeight {
  std::uint32_t Primary = 0, Accent = 0;
};

std::uint32_t BasePrimary(WideChar c, int codePage);

// The weights of one character: one, or two for a ligature.
int Weights(WideChar c, int codePage, TWeight out[2]) {
  if (c >= 0xC0 && c <= 0x17F) {
    const std::string_view e = kLatin.substr((c - 0xC0u) * 2, 2);
    if (e == "**") {
      char first = 's', second = 's';  // the sharp s
      if (c == 0xC6 || c == 0xE6) first = 'a', second = 'e';
      else if (c == 0x132 || c == 0x133) first = 'i', second = 'j';
      else if (c == 0x152 || c == 0x153) first = 'o', second = 'e';
      out[0] = {kLatinLetter << 24 | static_cast<std::uint32_t>(first), kLigature};
      out[1] = {kLatinLetter << 24 | static_cast<std::uint32_t>(second), kLigature};
      return 2;
    }
    if (e[0] != ' ') {
      const auto accent = kAccents.find(e[1]);
      out[0] = {kLatinLetter << 24 | static_cast<std::uint32_t>(e[0]),
                accent == std::string_view::npos ? kLigature : static_cast<std::uint32_t>(accent + 1)};
      return 1;
    }
  }
  out[0] = {BasePrimary(c, codePage), 0};
  return 1;
}

std::uint32_t BasePrimary(WideChar c, int codePage) {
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
    if (lower < 0x80) return BasePrimary(lower, codePage);
    return kOtherLetter << 24 | lower;
  }
  if (IsSymbolBlock(c)) return kSymbol << 24 | c;
  // Letters without case (kana, Hangul, ...) and the rest.
  return kOtherLetter << 24 | c;
}

// The weights of a text one after another.
class TWeights {
 public:
  TWeights(const UnicodeString& s, int codePage) : FText(s), FPage(codePage) {}
  bool Next(TWeight& w) {
    if (FPending < FCount) {
      w = FBuf[FPending++];
      return true;
    }
    if (FAt >= FText.size()) return false;
    FCount = Weights(FText[FAt++], FPage, FBuf);
    FPending = 1;
    w = FBuf[0];
    return true;
  }

 private:
  const UnicodeString& FText;
  int FPage;
  std::size_t FAt = 0;
  int FCount = 0, FPending = 0;
  TWeight FBuf[2];
};

// Compares the texts by one member of their weights; 0 when equal.
template <std::uint32_t TWeight::*Member>
int CompareWeights(const UnicodeString& a, const UnicodeString& b, int codePage) {
  TWeights x(a, codePage), y(b, codePage);
  for (;;) {
    TWeight p, q;
    const bool hp = x.Next(p), hq = y.Next(q);
    if (!hp || !hq) return hp == hq ? 0 : hp ? 1 : -1;
    if (p.*Member != q.*Member) return p.*Member < q.*Member ? -1 : 1;
  }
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
  if (a == b) return 0;
  if (int d = CompareWeights<&TWeight::Primary>(a, b, codePage)) return d;
  if (int d = CompareWeights<&TWeight::Accent>(a, b, codePage)) return d;
  // Equal weights come from texts of one length: each character's accent
  // tells whether it weighed once or twice.
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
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
