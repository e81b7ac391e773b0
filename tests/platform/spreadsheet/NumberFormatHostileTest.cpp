// Number-format codes from strangers' workbooks: very long, thousands of
// sections, quotes and brackets left open, placeholders by the thousand.
// Each formats a value (or shows it plain) and returns; none crashes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/spreadsheet/Workbook.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace {

UnicodeString Repeat(const UnicodeString& s, std::size_t n) {
  UnicodeString out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(NumberFormatHostile, CodesFromStrangersFormatAndReturn) {
  const UnicodeString codes[] = {
      u"\"unclosed",
      u"0\"unclosed",
      u"[",
      u"[Red",
      u"0[",
      u"[$",
      u"[$-",
      u"[h",
      u"[<",
      u"[>=1000",
      u";;;;;;",
      u";;;;;;0",
      u"\\",
      u"0\\",
      u"_",
      u"0_",
      u"*",
      u"0*",
      u"E+",
      u"0E",
      u"0.0E+",
      u"# ?/",
      u"# /?",
      u"?/0",
      u"0/0/0/0",
      u"mmmmm",
      u"mmmmmmmmmmmmmmmmmm",
      u"[mm]:ss.000000000000",
      u"General General General",
      u"0-0-0-0-0,0,0.0.0",
      u"#,##0-00-0000;(#,##0)-0;\"z\"0-0",
      Repeat(u"0", 1000),
      u"0." + Repeat(u"0", 1000),
      u"0." + Repeat(u"#", 1000),
      Repeat(u"0-", 1000),
      Repeat(u"?", 1000) + u"/" + Repeat(u"?", 1000),
      u"0E+" + Repeat(u"0", 1000),
      Repeat(u"0;", 5000),
      Repeat(u"[", 5000),
      Repeat(u"\"", 5001),
      Repeat(u"x", 100000),
      Repeat(u"%", 400),
      Repeat(u",", 400) ,
      u"0" + Repeat(u",", 400),
  };
  const double values[] = {0,     1,    -1,   1234.5678, -0.5, 1e300, -1e300, 1e-300, 123456789012345678.0,
                           45000, 0.25, 1e15, std::numeric_limits<double>::denorm_min()};
  for (const auto& code : codes)
    for (double v : values) {
      UnicodeString shown;
      ASSERT_NO_THROW(shown = XlsFormatValue(Variant(v), code)) << UnicodeToUtf8(code.substr(0, 40)) << " " << v;
      // Whatever the code, the text stays within reach of its length.
      EXPECT_LE(shown.size(), code.size() * 4 + 400) << UnicodeToUtf8(code.substr(0, 40)) << " " << v;
    }
}
