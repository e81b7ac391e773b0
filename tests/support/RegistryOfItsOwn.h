#pragma once
// The designer keeps its inspector window's place in the machine's settings
// store. Each test of a program that includes this runs with a store of its
// own, empty at its start: a place saved by another program, another run or
// an earlier test would put the inspector over the cells a test clicks, and
// no test writes the user's settings.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/classes/Registry.h"
#include "platform/system/SysUtils.h"

namespace registry_of_its_own {

class RegistryOfItsOwn : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string Templ = (std::filesystem::temp_directory_path() / "velt-test-registry-XXXXXX").string();
    if (!mkdtemp(Templ.data())) return;
    Folder = Templ;
    plat::SetRegistryFolder(plat::Utf8ToUnicode(Folder));
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (Folder.empty()) return;
    plat::SetRegistryFolder(plat::UnicodeString());
    std::error_code Ec;
    std::filesystem::remove_all(Folder, Ec);
    Folder.clear();
  }

 private:
  std::string Folder;
};

inline const bool Installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RegistryOfItsOwn);
  return true;
}();

}  // namespace registry_of_its_own
