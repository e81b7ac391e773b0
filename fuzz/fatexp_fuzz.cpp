// Feeds arbitrary texts to the expression evaluator: the first line is the
// expression, further lines are user-defined functions. Errors of the
// evaluator are expected; anything else (a crash, a hang, a sanitizer
// report, a foreign exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/FatExp.h"
#include "platform/classes/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t nl = input.find('\n');
  std::string text = input.substr(0, nl);
  velt::TFatExpression exp(nullptr);
  if (nl != std::string::npos) {
    plat::TStringList lines;
    std::size_t start = nl + 1;
    while (start <= input.size()) {
      std::size_t end = input.find('\n', start);
      if (end == std::string::npos) end = input.size();
      lines.Add(plat::Utf8ToUnicode(input.substr(start, end - start)));
      start = end + 1;
    }
    exp.SetFunctions(&lines);
  }
  // Unknown functions answered by the event too, so its path is covered.
  if (size % 2) {
    exp.OnEvaluate = [](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>& args, int,
                        plat::Variant& value, bool& done) {
      value = args.empty() ? plat::Variant(u"x") : args[0];
      done = true;
    };
    exp.SetEvaluateOrder(size % 4 == 1 ? velt::eoEventFirst : velt::eoInternalFirst);
  }
  exp.SetText(text);
  try {
    exp.GetValue();
  } catch (const plat::Exception&) {
  }
  return 0;
}
