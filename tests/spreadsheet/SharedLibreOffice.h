#pragma once
// LibreOffice for the spreadsheet tests with one user profile per test
// program: the first conversion makes it (the slow part), later ones reuse
// it; it is removed when the program ends. Conversions run one at a time.

#include <cstdlib>
#include <mutex>
#include <string>

#include "support/XlsxTools.h"

namespace test_support {

inline const std::string& SharedLibreOfficeProfile() {
  static const std::string profile = [] {
    std::string p = TempName("_lo_profile");
    RunCapture("mkdir -p '" + p + "'");
    static std::string toRemove = p;
    std::atexit([] { RunCapture("rm -rf '" + toRemove + "'"); });
    return p;
  }();
  return profile;
}

// Converts File with the filter Filter ("csv", "xlsx", ...) into a fresh
// folder and returns the converted file's bytes ("" when it failed).
inline std::string LibreOfficeConvert(const std::string& File, const std::string& Filter,
                                      const std::string& Extension) {
  static std::mutex one;
  std::lock_guard<std::mutex> lock(one);
  std::string dir = TempName("_lo_out");
  RunCapture("soffice -env:UserInstallation=file://" + SharedLibreOfficeProfile() + " --headless --convert-to '" +
             Filter + "' --outdir '" + dir + "' '" + File + "' >/dev/null 2>&1");
  std::string base = File.substr(File.rfind('/') + 1);
  base = base.substr(0, base.rfind('.'));
  auto b = ReadBytes(dir + "/" + base + "." + Extension);
  RunCapture("rm -rf '" + dir + "'");
  return std::string(b.begin(), b.end());
}

// The first sheet as CSV at LibreOffice's default settings (stored results
// shown, not recalculated).
inline std::string SharedLibreOfficeCsv(const std::string& File) { return LibreOfficeConvert(File, "csv", "csv"); }

}  // namespace test_support
