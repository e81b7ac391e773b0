#include "foundation/FatExpInternal.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace velt::fatexp_detail {

plat::UnicodeString FromAnsi(const plat::AnsiString& s) { return plat::Utf8ToUnicode(s); }
plat::AnsiString ToAnsi(const plat::UnicodeString& s) { return plat::UnicodeToUtf8(s); }

std::size_t CharLength(const plat::AnsiString& s, std::size_t i) { return 1; }

plat::UnicodeString Num(long long v) { return plat::Utf8ToUnicode(std::to_string(v)); }

plat::UnicodeString UpperText(const plat::UnicodeString& s) {
  plat::UnicodeString r = s;
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return r;
}

plat::UnicodeString LowerText(const plat::UnicodeString& s) {
  plat::UnicodeString r = s;
  for (char16_t& c : r)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return r;
}

plat::UnicodeString TrimText(const plat::UnicodeString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

plat::UnicodeString FloatText(double v) {
  if (std::isnan(v)) return u"NAN";
  if (std::isinf(v)) return v > 0 ? u"INF" : u"-INF";
  if (v == 0) return u"0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  std::size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return plat::Utf8ToUnicode(s);
}

namespace {

std::string Narrow(const plat::UnicodeString& s) {
  std::string r;
  for (char16_t c : s) {
    if (c > 0x7F) return std::string();
    r += static_cast<char>(c);
  }
  return r;
}

}  // namespace

bool TryTextToNumber(const plat::UnicodeString& s, double& value) {
  std::string t = Narrow(TrimText(s));
  if (t.empty()) return false;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') ++i;
  std::size_t start = i, digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t ed = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++ed;
    if (ed == 0) return false;
  }
  if (i != t.size()) return false;
  std::string body = t.substr(start);
  std::size_t ep = body.find_first_of("eE");
  if (ep != std::string::npos && ep + 1 < body.size() && body[ep + 1] == '+') body.erase(ep + 1, 1);
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return false;
  value = t[0] == '-' ? -v : v;
  return true;
}

bool TryTextToInt64(const plat::UnicodeString& s, std::int64_t& value) {
  std::string t = Narrow(TrimText(s));
  if (t.empty()) return false;
  if (t[0] == '+') t.erase(0, 1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool IsText(const Variant& v) { return v.IsStr(); }

bool IntegerOf(const Variant& v, std::int64_t& out) {
  if (!v.IsInt()) return false;
  out = v.Int();
  return true;
}

double NumberOf(const Variant& v) {
  if (v.IsInt()) return static_cast<double>(v.Int());
  if (v.IsFloat()) return v.Float();
  double d = 0;
  if (v.IsStr() && TryTextToNumber(v.Str(), d)) return d;
  return 0;
}

plat::UnicodeString TextOf(const Variant& v) {
  if (v.IsStr()) return v.Str();
  if (v.IsInt()) return Num(v.Int());
  if (v.IsFloat()) return FloatText(v.Float());
  return u"";
}

Variant TextValue(const plat::UnicodeString& s) { return Variant(s); }
Variant IntValue(std::int64_t v) { return Variant(v); }

double CheckFloat(double v) {
  if (std::isnan(v)) throw plat::EInvalidOp(u"Invalid floating point operation");
  if (std::isinf(v)) throw plat::EOverflow(u"Floating point overflow");
  return v;
}

Variant FloatValue(double v) { return Variant(CheckFloat(v)); }

double ToDouble(const Variant& v) {
  if (v.IsStr()) {
    double d;
    if (!TryTextToNumber(v.Str(), d))
      throw plat::EVariantError(u"Could not convert variant of type (UnicodeString) into type (Double)");
    return d;
  }
  return NumberOf(v);
}

std::int64_t ToInt64(const Variant& v) {
  if (v.IsInt()) return v.Int();
  double d = ToDouble(v);
  if (!(std::fabs(d) < 9223372036854775807.0))
    throw plat::EVariantError(u"Could not convert variant of type (Double) into type (Int64)");
  return std::llrint(d);
}

}  // namespace velt::fatexp_detail
