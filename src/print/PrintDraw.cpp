// The canvas-free pieces of the page drawing: device mapping, the crossing
// rule in device pixels, printed number text, money-grid columns, vertical
// text columns and the page macros.

#include "print/PrintDraw.h"

#include <algorithm>
#include <cmath>

#include "foundation/CellTextRoutines.h"
#include "foundation/FatExp.h"
#include "grid/DisplayFormat.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

// Turns a scaled coordinate into a device pixel. NaN, the one value unequal to itself, gives 0,
// since it would pass both limit tests and its cast to int is undefined. Larger values stop at
// 2^27 either way, which leaves room to add offsets without overflowing a 32-bit int.
int RoundDevice(double Value) {
  constexpr double kLimit = double(1 << 27);
  if (!(Value == Value)) return 0;
  if (Value > kLimit) return 1 << 27;
  if (Value < -kLimit) return -(1 << 27);
  return static_cast<int>(RoundHalfAway(Value));
}

// ---- Crossings ----

int CrossOffsetScaled(int Named, const TCrossArm Arms[5], double Factor) {
  // Arms are numbered from 1 to 4, slot 0 is only a filler. The odd numbers face each other, as do
  // the even ones, so the arms across the named one are always the other pair.
  int W[5] = {0, CrossArmWeight(Arms[1]), CrossArmWeight(Arms[2]), CrossArmWeight(Arms[3]), CrossArmWeight(Arms[4])};
  const bool wins = CrossWidestArm(W) == Named;
  // The two arms across the named one; a grid line across counts as 1.
  int a = Named == 1 || Named == 3 ? W[2] : W[1];
  int b = Named == 1 || Named == 3 ? W[4] : W[3];
  if (a == 0) a = 1;
  if (b == 0) b = 1;
  const bool finish = Named == 1 || Named == 2;  // the line's right or bottom end
  // With no width on either side, the winning line runs up to the crossing point itself and a
  // losing one stops a pixel short.
  if (a <= 0 && b <= 0) return finish ? (wins ? 0 : -1) : (wins ? 0 : 1);
  const double scaled = std::trunc(std::max(a, b) * Factor);
  const int w = scaled < 1 ? 1 : scaled > double(1 << 20) ? 1 << 20 : int(scaled);
  // The crossing line is taken as a band of w pixels around the centre. A weight of 2 at Factor
  // 2.5 gives w = 5, a band from -2 to 2. A winning line ends at 2 or starts at -2, covering the
  // band, while a losing one ends at -3 or starts at 3, just outside it.
  if (finish) return wins ? (w + 1) / 2 - 1 : -(w / 2) - 1;
  return wins ? -(w / 2) : (w + 1) / 2;
}

// ---- Number text ----

UnicodeString TPrintNumberText::Format(const UnicodeString& Text, const TNumberTextFormat& F) {
  if (F.ValueType == vtNegInt) return Text;
  // Whole numbers change only through thousand separators, so without them the text is returned as
  // it stands.
  if ((F.ValueType == vtWord || F.ValueType == vtInteger) && !F.ThousandSeparators) return Text;
  TDisplayFormat d;
  d.ValueType = F.ValueType;
  d.ThousandSeparators = F.ThousandSeparators;
  d.Digits = F.Digits;
  d.TrimZero = F.TrimZero;
  return FormatDisplayText(Text, d);
}

// Cuts without rounding: "12.345" with 2 digits keeps 5 characters, "12.34". Text without a point,
// or already short enough, comes back unchanged.
UnicodeString TPrintNumberText::CutDigits(const UnicodeString& Text, int Digits) {
  const auto dot = Text.find(u'.');
  if (dot == UnicodeString::npos) return Text;
  const std::size_t keep = dot + 1 + std::size_t(std::max(Digits, 0));
  return Text.size() > keep ? Text.substr(0, keep) : Text;
}

UnicodeString TPrintNumberText::Mask(const UnicodeString& Text, char PasswordChar) {
  return PasswordText(PasswordChar, Text);
}

// Value is always set. Empty text stays empty with 0, and text that is no number, not finite or
// 1e300 and beyond is printed as zero.
UnicodeString TPrintNumberText::MoneyText(const UnicodeString& Text, int Digits, double& Value) {
  Value = 0;
  if (Text.empty()) return Text;
  double v = 0;
  if (plat::TryStrToFloat(Text, v) && std::isfinite(v) && std::fabs(v) < 1e300) Value = v;
  return plat::Format(u"%." + plat::IntToStr(std::clamp(Digits, 0, 18)) + u"f", {Value});
}

// Characters other than 0 to 9 come back unchanged.
UnicodeString TPrintNumberText::UpperDigit(char16_t Digit) {
  static const char16_t* const kUpper[10] = {u"零", u"壹", u"贰", u"叁", u"肆", u"伍", u"陆", u"柒", u"捌", u"玖"};
  return Digit >= u'0' && Digit <= u'9' ? UnicodeString(kUpper[Digit - u'0']) : UnicodeString(1, Digit);
}

// ---- Money grid ----

TMoneyColumns::TMoneyColumns(const UnicodeString& Text, double Value, bool Symbol, bool DrawLines, int Right,
                             int Left, int Width, int CurrencyDigits, char MaskChar)
    : FWidth(std::max(Width, 1)) {
  // Line colours: the first special line after CurrencyDigits columns, then
  // every third.
  int count = CurrencyDigits, n = 0;
  TLine special = lnDecimal;
  // Columns are built from right to left, x being the left edge of the latest. "1234.56" with
  // Right 100, Width 10 and CurrencyDigits 2 puts 6 at 90 and 5 at 80 with the decimal line, then
  // 4 at 70, 3 at 60 and 2 at 50 with a thousand line, and 1 at 40.
  int x = Right;
  auto next = [&](char16_t c, bool symbol) {
    ++n;
    x -= FWidth;
    TColumn col{x, lnPlain, c, symbol};
    if (n == count) {
      col.Line = special;
      count = 3, n = 0, special = lnThousand;
    }
    FColumns.push_back(col);
  };
  // A zero amount puts no digits into the grid, but the symbol and the empty ruled columns still
  // follow.
  if (Value != 0)
    for (std::size_t i = Text.size(); i-- > 0;) {
      const char16_t c = Text[i];
      if (c == u'.') {
        // Without ruled lines the point's place is remembered instead, just left of the last
        // decimal column. It takes no column itself.
        if (!DrawLines && FPointX < 0) FPointX = x - 1;
        continue;
      }
      if (c == u',') continue;
      next(MaskChar ? char16_t(static_cast<unsigned char>(MaskChar)) : c, false);
    }
  if (Symbol) next(0, true);
  // A bounded walk: the columns reach the left edge (at most one per unit).
  if (DrawLines)
    while (x > Left && FColumns.size() < 100000) next(0, false);
}

// ---- Vertical text ----

bool IsVerticalTurnChar(char16_t Ch) {
  switch (Ch) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'}': case u'<': case u'>': case u':':
    case 0xFF1A:
      return true;
    default:
      return false;
  }
}

// Fills columns from top to bottom and starts a new one when the next character does not fit. With
// MaxHeight 50, characters 20 high and Spacing 5, two take 45 and a third would need 70, so it
// opens the next column.
TVerticalColumns::TVerticalColumns(const UnicodeString& Text, int MaxHeight, int Spacing, const TMeasure& Measure) {
  const int n = int(Text.size());
  int first = 0, height = 0, gap = 0;
  auto finish = [&](int end) {
    FColumns.push_back({first, end - first, height});
    FBlockHeight = std::max(FBlockHeight, height);
    first = end, height = 0, gap = 0;
  };
  for (int i = 0; i < n; ++i) {
    plat::TSize s = Measure(Text[i]);
    if (Text[i] == u' ') s.cy = 1;
    const int h = std::max<int>(s.cy, 0);
    // Past the height: the column ends before this character.
    if (i > first && (long long)height + h + gap > MaxHeight) finish(i);
    height = int(std::min<long long>((long long)height + h + gap, 1 << 30));
    gap = Spacing;
    FWidth = std::max<int>(FWidth, s.cx);
    // Full (or one character taller than the cell): it ends after it.
    if (height >= MaxHeight && i + 1 < n) finish(i + 1);
  }
  // The last column is still open when the loop ends. Empty text leaves no columns at all.
  if (first < n) {
    FColumns.push_back({first, n - first, height});
    FBlockHeight = std::max(FBlockHeight, height);
  }
}

int TVerticalColumns::BlockWidth() const {
  const int cols = int(FColumns.size());
  // Each column is as wide as the widest character, with 2 units between columns: three columns of
  // 12 take 40.
  return cols == 0 ? 0 : FWidth * cols + 2 * (cols - 1);
}

// ---- Page macros ----

UnicodeString ReplacePageMacros(const UnicodeString& Text, int PageNo, int PageCount, int OwnerPageNo,
                                int OwnerPageCount) {
  if (Text.empty()) return Text;
  // The opening bracket is part of the search text, so [PAGE#] does not match inside [OWNERPAGE#].
  UnicodeString s = ReplaceStr(Text, u"[PAGE#]", plat::IntToStr(PageNo));
  s = ReplaceStr(s, u"[TOTALPAGES]", plat::IntToStr(PageCount));
  s = ReplaceStr(s, u"[OWNERPAGE#]", plat::IntToStr(OwnerPageNo));
  return ReplaceStr(s, u"[OWNERTOTALPAGES]", plat::IntToStr(OwnerPageCount));
}

}  // namespace velt
