// After all tests of the program: every object and DC the tests made is freed.
#include <gtest/gtest.h>

#include "platform/gdi/Gdi.h"

namespace {
class NoHandleLeaks : public ::testing::Environment {
 public:
  void SetUp() override {
    FObjects = plat::GdiLiveObjectCount();
    FDCs = plat::GdiLiveDCCount();
  }
  void TearDown() override {
    EXPECT_EQ(plat::GdiLiveObjectCount(), FObjects);
    EXPECT_EQ(plat::GdiLiveDCCount(), FDCs);
  }

 private:
  std::size_t FObjects = 0, FDCs = 0;
};
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new NoHandleLeaks);
}  // namespace
