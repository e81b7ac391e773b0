#pragma once
// The "PDF" printer of the printers module as the only installed printer,
// writing its jobs into a folder of the benchmark's own under the temporary
// directory: the stage of the print benchmarks.

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"

namespace velt::bench {

inline std::filesystem::path InstallPdfPrinter(const std::string& Tag, int MarginMM10 = 0) {
  const auto folder = std::filesystem::temp_directory_path() / ("velt_" + Tag + "_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  plat::TPrinterDevice d;
  d.Name = u"PDF";
  d.Dpi = 600;
  d.MarginMM10 = MarginMM10;
  plat::SetPrinterDevices({d});
  plat::SetPrintFolder(plat::Utf8ToUnicode(folder.string()));
  return folder;
}

}  // namespace velt::bench
