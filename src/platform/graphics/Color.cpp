/*
 * Converts colours to RGB values and to and from text. One constant table serves both directions:
 * ColorToIdent searches it by value, IdentToColor by name. ColorToString and StringToColor try
 * that table first and fall back to a number, so a colour without a name still survives a round
 * trip, written as eight hexadecimal digits.
 */
#include "platform/graphics/Color.h"

#include <cctype>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/system/Exceptions.h"

namespace plat {

// clNone and clDefault do not count as system colours, so they are masked like RGB values: clNone
// (0x1FFFFFFF) gives 0xFFFFFF and clDefault (0x20000000) gives 0. A caller that treats them
// specially has to test for them first.
COLORREF ColorToRGB(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(static_cast<int>(static_cast<std::uint32_t>(color) & 0xFF));
  return static_cast<COLORREF>(static_cast<std::uint32_t>(color) & 0xFFFFFFu);
}

namespace {

struct ColorName {
  TColor Value;
  const char* Name;
};

// Values and names are unique here, so the order of entries does not change a lookup. clLtGray and
// clDkGray have no entry because they equal clSilver and clGray; 0xC0C0C0 is written as clSilver.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

bool SameAscii(const UnicodeString& a, const char* b) {
  std::size_t i = 0;
  for (; b[i]; ++i) {
    // The length test comes first because a may be shorter than b. Characters above 127 must fail
    // before the cast below cuts them to one byte.
    if (i >= a.size() || a[i] > 127) return false;
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  // Rejects a longer text that merely starts with the name, such as "clMenuBar" against "clMenu".
  return i == a.size();
}

}  // namespace

// ident is written only on a match and keeps its old content when the result is false.
bool ColorToIdent(TColor color, UnicodeString& ident) {
  for (const auto& c : kColorNames) {
    if (c.Value == color) {
      ident = U(c.Name);
      return true;
    }
  }
  return false;
}

bool IdentToColor(const UnicodeString& ident, TColor& color) {
  for (const auto& c : kColorNames) {
    if (SameAscii(ident, c.Name)) {
      color = c.Value;
      return true;
    }
  }
  return false;
}

UnicodeString ColorToString(TColor color) {
  UnicodeString s;
  if (ColorToIdent(color, s)) return s;
  static const char kHex[] = "0123456789ABCDEF";
  UnicodeString hex;
  hex.reserve(9);
  hex.push_back(u'$');
  // Unsigned, so the shifts bring in zeros even for system colours, which are negative as TColor.
  // The highest digit comes first: 0x123456 becomes "$00123456".
  auto v = static_cast<std::uint32_t>(color);
  for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(static_cast<char16_t>(kHex[(v >> shift) & 0xF]));
  return hex;
}

// The name is matched against the untrimmed text, so surrounding blanks are accepted around
// numbers only.
TColor StringToColor(const UnicodeString& s) {
  TColor c;
  if (IdentToColor(s, c)) return c;
  std::string t;
  for (char16_t ch : s) {
    // Checked before narrowing, since U+0131 cut to one byte would otherwise pass as the digit '1'
    // (0x31).
    if (ch > 127) throw EConvertError(u"'" + s + u"' is not a valid integer value");
    t.push_back(static_cast<char>(ch));
  }
  std::size_t b = 0, e = t.size();
  while (b < e && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  t = t.substr(b, e - b);
  bool neg = false;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches text with no digits left: an empty string, a lone sign, "$" or "0x".
  if (i >= t.size()) throw EConvertError(u"'" + s + u"' is not a valid integer value");
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    int d;
    char ch = t[i];
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else throw EConvertError(u"'" + s + u"' is not a valid integer value");
    v = v * base + d;
    // Tested after each digit, so v stays below 2^36 and the 64-bit sum cannot wrap, however long
    // the text is.
    if (v > 0xFFFFFFFFull) throw EConvertError(u"'" + s + u"' is not a valid integer value");
  }
  // Decimal input must fit a signed 32-bit integer. Hexadecimal input may use all 32 bits, which
  // system colours need: "$FF00000F" is clBtnFace.
  if (base == 10 && v > (neg ? 0x80000000ull : 0x7FFFFFFFull))
    throw EConvertError(u"'" + s + u"' is not a valid integer value");
  auto r = static_cast<std::uint32_t>(v);
  // Negating as unsigned avoids signed overflow for -2147483648; "-1" becomes 0xFFFFFFFF.
  if (neg) r = 0u - r;
  return static_cast<TColor>(r);
}

}  // namespace plat
