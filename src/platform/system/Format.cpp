// Format: the runtime library's printf-like formatting of text.

#include <algorithm>
#include <string>

#include "platform/system/RTLConsts.h"
#include "platform/system/FloatText.h"
#include "platform/system/SysUtils.h"

namespace plat {

using namespace detail;

namespace {

// Widens each char on its own, which suits only ASCII text such as digits.
UnicodeString Ascii(const std::string& s) { return UnicodeString(s.begin(), s.end()); }

// The digit count is a minimum and cuts nothing: 0x1234 with 2 digits stays "1234". A count of -1,
// meaning no precision was given, adds no zeros.
UnicodeString Hex(UInt64 v, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  // The body runs once even for 0, so zero gives "0" and not an empty text.
  do {
    s.insert(s.begin(), kHex[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return Ascii(s);
}

// Applies the precision of %d/%u: at least `prec` digits, the sign in front.
UnicodeString PadDigits(bool neg, std::string digits, int prec) {
  // The sign is not counted: -5 with precision 3 becomes "-005".
  if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
  return (neg ? u"-" : u"") + Ascii(digits);
}

// Walks the format once, copying literal text and replacing each specifier with a converted
// argument. It holds references to the format and settings and a pointer into the argument list,
// so these must outlive Run; Format ensures this by using a temporary within one expression.
class Formatter {
 public:
  Formatter(const UnicodeString& fmt, std::initializer_list<FormatArg> args, const TFormatSettings& fs)
      : FFmt(fmt), FArgs(args.begin()), FCount(args.size()), FFs(fs) {}

  UnicodeString Run() {
    UnicodeString out;
    const std::size_t n = FFmt.size();
    std::size_t i = 0;
    while (i < n) {
      const char16_t c = FFmt[i];
      if (c != u'%') {
        out.push_back(c);
        ++i;
        continue;
      }
      ++i;
      if (i >= n) Invalid();
      if (FFmt[i] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
      // [index ":"] ["-"] [width] ["." prec] type
      bool left = false;
      int width = -1;
      int prec = -1;
      int num = -1;
      // The number may be an argument index or a width, and only a following colon tells which. In
      // "%1:5d" the 1 becomes the index and 5 is read next as the width; in "%5d" the 5 is kept as
      // the width.
      bool haveNum = ReadNumber(i, num);
      if (haveNum && i < n && FFmt[i] == u':') {
        if (num < 0) Invalid();
        // Indexes count from zero and move the running position for later specifiers too: in "%1:s
        // %s" the second one takes argument 2.
        FNext = static_cast<std::size_t>(num);
        ++i;
        haveNum = false;
      }
      if (!haveNum) {
        if (i < n && FFmt[i] == u'-') {
          left = true;
          ++i;
        }
        haveNum = ReadNumber(i, num);
      }
      if (haveNum) width = num;
      if (i < n && FFmt[i] == u'.') {
        ++i;
        // A point without a number means precision 0, unlike -1 for no precision: "%.f" asks for
        // no decimals, "%f" for two.
        if (!ReadNumber(i, prec)) prec = 0;
      }
      if (i >= n) Invalid();
      const char16_t type = FFmt[i] >= u'a' && FFmt[i] <= u'z' ? static_cast<char16_t>(FFmt[i] - 32) : FFmt[i];
      ++i;
      UnicodeString text = Convert(type, prec);
      // Width is a minimum, so longer text is kept whole. A width of -1 or 0 adds nothing.
      if (width > 0 && static_cast<int>(text.size()) < width) {
        const UnicodeString pad(static_cast<std::size_t>(width) - text.size(), u' ');
        text = left ? text + pad : pad + text;
      }
      out += text;
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    // This formats through the same class again. It ends there because the message has a single %s
    // and receives one string.
    throw EConvertError(Format(SInvalidFormat, {FFmt}));
  }

  const FormatArg& NextArg() {
    // Catches both a list that has run out and an explicit index past its end.
    if (FNext >= FCount) throw EConvertError(Format(SArgumentMissing, {FFmt}));
    return FArgs[FNext++];
  }

  // Digits or "*" (an integer argument); false when neither is there.
  bool ReadNumber(std::size_t& i, int& value) {
    const std::size_t n = FFmt.size();
    if (i < n && FFmt[i] == u'*') {
      ++i;
      const FormatArg& a = NextArg();
      if (a.GetKind() != FormatArg::kInt && a.GetKind() != FormatArg::kInt64) Invalid();
      const Int64 v = a.GetInt();
      // A negative argument becomes -1, the mark for "not given" in a width or precision; as an
      // index it is rejected by Run.
      value = static_cast<int>(std::clamp<Int64>(v, -1, 1 << 20));
      return true;
    }
    if (i >= n || FFmt[i] < u'0' || FFmt[i] > u'9') return false;
    long long v = 0;
    while (i < n && FFmt[i] >= u'0' && FFmt[i] <= u'9') {
      // Once v reaches 1048576, further digits are consumed but not added, so a long run cannot
      // overflow and parsing still resumes after it.
      if (v < (1 << 20)) v = v * 10 + (FFmt[i] - u'0');
      ++i;
    }
    value = static_cast<int>(std::min<long long>(v, 1 << 20));
    return true;
  }

  UnicodeString Convert(char16_t type, int prec) {
    switch (type) {
      case u'D': {
        const FormatArg& a = NextArg();
        if (a.GetKind() != FormatArg::kInt && a.GetKind() != FormatArg::kInt64) Invalid();
        const Int64 v = a.GetInt();
        // Negating as unsigned also gives the magnitude of the lowest Int64, 9223372036854775808,
        // which a signed negation could not hold.
        const UInt64 mag = v < 0 ? static_cast<UInt64>(0) - static_cast<UInt64>(v) : static_cast<UInt64>(v);
        return PadDigits(v < 0, std::to_string(mag), prec);
      }
      case u'U': {
        const FormatArg& a = NextArg();
        UInt64 v;
        // A signed 32-bit argument is reread as 32 bits, so -1 gives 4294967295 and is not widened
        // to 64 bits first.
        if (a.GetKind() == FormatArg::kInt)
          v = a.IsUnsigned32() ? static_cast<UInt64>(a.GetInt()) : static_cast<std::uint32_t>(a.GetInt());
        else if (a.GetKind() == FormatArg::kInt64)
          v = static_cast<UInt64>(a.GetInt());
        else
          Invalid();
        return PadDigits(false, std::to_string(v), prec);
      }
      case u'X': {
        const FormatArg& a = NextArg();
        // Narrowing first keeps -1 at "FFFFFFFF" instead of sixteen digits.
        if (a.GetKind() == FormatArg::kInt) return Hex(static_cast<std::uint32_t>(a.GetInt()), prec);
        if (a.GetKind() == FormatArg::kInt64) return Hex(static_cast<UInt64>(a.GetInt()), prec);
        Invalid();
      }
      case u'E':
      case u'F':
      case u'G':
      case u'N':
      case u'M':
        return ConvertFloat(type, prec);
      case u'P': {
        const FormatArg& a = NextArg();
        if (a.GetKind() != FormatArg::kPointer) Invalid();
        // Two digits per byte, so pointers print at a fixed length with leading zeros.
        return Hex(reinterpret_cast<std::uintptr_t>(a.GetPointer()), static_cast<int>(sizeof(void*) * 2));
      }
      case u'S': {
        const FormatArg& a = NextArg();
        if (a.GetKind() != FormatArg::kString) Invalid();
        // For strings the precision is a maximum length in UTF-16 units: "%.2s" turns "abc" into
        // "ab".
        if (prec >= 0 && static_cast<std::size_t>(prec) < a.GetString().size()) return a.GetString().substr(0, static_cast<std::size_t>(prec));
        return a.GetString();
      }
      default:
        Invalid();
    }
  }

  UnicodeString ConvertFloat(char16_t type, int prec) {
    const FormatArg& a = NextArg();
    if (a.GetKind() != FormatArg::kFloat && a.GetKind() != FormatArg::kCurrency) Invalid();
    TFloatFormat format;
    int precision;
    int digits;
    switch (type) {
      case u'E':
        format = ffExponent;
        precision = prec < 0 ? 15 : std::clamp(prec, 1, 18);
        digits = 3;
        break;
      case u'G':
        format = ffGeneral;
        precision = prec < 0 ? 15 : std::clamp(prec, 1, 18);
        digits = 0;
        break;
      case u'F':
        format = ffFixed;
        precision = 18;
        // In the fixed forms the precision of the specifier sets the decimals, at most 18, while
        // the significant digits stay at 18.
        digits = prec < 0 ? 2 : std::min(prec, 18);
        break;
      case u'N':
        format = ffNumber;
        precision = 18;
        digits = prec < 0 ? 2 : std::min(prec, 18);
        break;
      default:
        format = ffCurrency;
        precision = 18;
        digits = prec < 0 ? FFs.CurrencyDecimals : std::min(prec, 18);
        break;
    }
    if (a.GetKind() == FormatArg::kCurrency && format != ffGeneral && format != ffExponent)
      return FormatRec(CurrToDecimal(a.GetCurrency(), digits), format, 19, digits, FFs);
    if (a.GetKind() == FormatArg::kCurrency && format == ffGeneral)
      return FormatRec(CurrToDecimal(a.GetCurrency(), 4), format, std::max(precision, 19), digits, FFs);
    const double v = a.GetKind() == FormatArg::kCurrency ? a.GetCurrency().ToDouble() : a.GetFloat();
    return FloatToStrF(v, format, precision, digits, FFs);
  }

  const UnicodeString& FFmt;
  const FormatArg* FArgs;
  std::size_t FCount;
  const TFormatSettings& FFs;
  // Zero-based position of the next argument; advanced by NextArg, which also serves "*", and
  // reset by an explicit index.
  std::size_t FNext = 0;
};

}  // namespace

UnicodeString Format(const UnicodeString& format, std::initializer_list<FormatArg> args) {
  return Format(format, args, FormatSettings);
}

UnicodeString Format(const UnicodeString& format, std::initializer_list<FormatArg> args, const TFormatSettings& fs) {
  return Formatter(format, args, fs).Run();
}

}  // namespace plat
