#pragma once
// The designer keeps its inspector's place in the user's settings store. A
// benchmark program keeps its settings in a folder of its own, made at its
// start and removed at its exit: a run changes nothing that the user, the
// demo or another program reads.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/classes/Registry.h"
#include "platform/system/SysUtils.h"

namespace bench_settings {

inline std::string& Folder() {
  static std::string F;
  return F;
}

inline bool UseScratchSettings() {
  if (!Folder().empty()) return true;
  std::string Template = (std::filesystem::temp_directory_path() / "velt-bench-settings-XXXXXX").string();
  if (!::mkdtemp(Template.data())) return false;
  Folder() = Template;
  plat::SetRegistryFolder(plat::Utf8ToUnicode(Template));
  std::atexit([] {
    std::error_code Ec;
    std::filesystem::remove_all(Folder(), Ec);
  });
  return true;
}

// Made when the program starts, before any benchmark opens the designer.
inline const bool ScratchSettingsInUse = UseScratchSettings();

}  // namespace bench_settings
