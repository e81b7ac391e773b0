#pragma once
// The base of tests that show windows on a real X display: connects to
// DISPLAY, else to an Xvfb server of the test's own, installs the X11 host
// for the test and puts the headless host back after it. Skips the test when
// no display can be had.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/X11Host.h"
#include "platform/windows/Forms.h"
#include "support/Xvfb.h"

namespace test_support {

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv("DISPLAY");
    if (env && *env) host = Connect(env);
    if (!host && server.Start()) host = Connect(server.Display.c_str());
    if (!host) GTEST_SKIP() << "no X display: DISPLAY is not set and no Xvfb server could be started";
    plat::ResetWindowSystem();
    host->Install();
  }
  void TearDown() override {
    if (host) host->Uninstall();
    host.reset();
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
  }
  static std::unique_ptr<plat::X11Host> Connect(const char* name) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      try {
        return std::make_unique<plat::X11Host>(name);
      } catch (const plat::EOSError&) {
        usleep(50000);
      }
    }
    return nullptr;
  }
  // Runs the message loop and presents until done() holds (at most ~10 s).
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 400; ++i) {
      plat::Application->ProcessMessages();
      host->Present();
      if (done()) return true;
      host->WaitForEvents(25);
    }
    return done();
  }

  OwnXvfb server;
  std::unique_ptr<plat::X11Host> host;
};

}  // namespace test_support
