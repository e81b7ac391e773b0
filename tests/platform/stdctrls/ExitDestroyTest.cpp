// Forms still standing when the process ends are destroyed by exit handlers
// (the application's, or a program's own), after the function statics of
// the window classes have gone: their controls must go without reading
// freed tables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace exit_destroy_test {

using namespace plat;

TForm* gForm = nullptr;

[[noreturn]] void MakeAFormAndExit() {
  // Registered before any window class keeps a table: it runs after their
  // destructors would have.
  std::atexit([] { delete gForm; });
  HeadlessHost::Use();
  gForm = new TForm(nullptr);
  gForm->SetBounds(10, 10, 300, 200);
  auto* Edit = new TEdit(gForm);
  Edit->SetParent(gForm);
  Edit->SetText(u"typed");
  auto* Combo = new TComboBox(gForm);
  Combo->SetParent(gForm);
  Combo->SetTop(40);
  Combo->GetItems()->Add(u"one");
  gForm->Show();
  HeadlessHost::RunUntilIdle();
  std::exit(0);
}

TEST(ExitDestroyDeathTest, AFormDestroyedByAnExitHandlerTakesItsControlsDown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(MakeAFormAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace exit_destroy_test
