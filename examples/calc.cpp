// velt_calc: evaluates each expression given on the command line and prints
// its value or its error, one line each. Exits with 1 when any failed.
//
//   velt_calc "SUM(1, 2.5) * 4 - MAX(2, 3)" "LEFT([abc], 2)" "1 / 0"

#include <cstdio>
#include <exception>
#include <string>

#include "foundation/FatExp.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Variant.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EXPRESSION...\n", argv[0]);
    return 2;
  }
  velt::TFatExpression exp(nullptr);
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    try {
      exp.SetText(plat::UnicodeToAnsi(plat::Utf8ToUnicode(argv[i])));
      plat::Variant v = exp.GetValue();
      std::printf("%s\n", plat::UnicodeToUtf8(plat::VarToStr(v)).c_str());
    } catch (const std::exception& e) {
      std::printf("error: %s\n", e.what());
      ++failed;
    }
  }
  return failed ? 1 : 0;
}
