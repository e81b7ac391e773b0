// Feeds arbitrary bytes to the RTF reader. A document it accepts must write
// back as RTF that reads again to the same text and formats; anything else
// (a crash, a hang, a sanitizer report, an exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/richedit/RichStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  plat::RichDocument doc;
  if (!plat::ReadRtf(input, doc, plat::RichCharFormat())) return 0;
  std::string rtf = plat::WriteRtf(doc, 0, doc.GetLength());
  plat::RichDocument again;
  if (!plat::ReadRtf(rtf, again, plat::RichCharFormat())) std::abort();
  if (again.WholeText() != doc.WholeText()) { fprintf(stderr, "[%s]\n[%s]\n%s\n", plat::UnicodeToUtf8(doc.WholeText()).c_str(), plat::UnicodeToUtf8(again.WholeText()).c_str(), rtf.c_str()); std::abort(); }
  for (int p = 0; p < doc.ParaCount(); ++p)
    if (!plat::SameParaFormat(doc.ParaFormat(p), again.ParaFormat(p))) std::abort();
  // Part of it, as a selection would be written.
  int half = doc.GetLength() / 2;
  plat::RichDocument part;
  if (!plat::ReadRtf(plat::WriteRtf(doc, half / 2, half), part, plat::RichCharFormat())) std::abort();
  if (part.WholeText() != doc.GetTextRange(half / 2, half)) std::abort();
  return 0;
}
