// An application whose user clicked its sheet and then closed its main
// window by the window's close message ends cleanly: at exit the
// application destroys the main form still standing, its focused grid
// repaints as it loses the focus and measures text, after the main
// thread's thread_local tables and the function statics made after the
// application have gone. Each case runs in a process of its own that must
// end with status 0.
#include <gtest/gtest.h>

#include <cstdlib>

#include "designer/DesignGrid.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace application_exit_test {

using namespace plat;
using velt::TVeltGrid;

void ClickCell(TVeltGrid* Grid, int Row, int Col) {
  const TRect R = Grid->CellRect(Row, Col);
  HeadlessHost::Click(Grid, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  HeadlessHost::RunUntilIdle();
}

enum class TDesign { None, Before, Open };

[[noreturn]] void ClickTheSheetAndCloseTheMainWindow(TDesign Design) {
  HeadlessHost::Use();
  velt::DesignGridInitialize();
  auto* Form = Application->CreateForm<TForm>();
  Form->SetBounds(20, 20, 640, 420);
  auto* Grid = new TVeltGrid(Form);
  Grid->SetParent(Form);
  Grid->SetAlign(alClient);
  Grid->SetRows(30);
  Grid->SetCols(6);
  for (int R = 0; R < 30; ++R)
    for (int C = 0; C < 6; ++C) Grid->Cells(R, C)->SetText(u"cell " + IntToStr(R * 6 + C) + u" 中文");
  Form->Show();
  HeadlessHost::RunUntilIdle();
  ClickCell(Grid, 2, 2);
  if (Design == TDesign::Open) {
    // The main window is closed while the designer is open over it: the
    // designer ends with the application, and so does the program.
    TScriptedSession S;
    S.Answer([Form](TCustomForm* F) {
      auto* D = dynamic_cast<velt::TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<velt::TfrmDesign*>(F->GetOwner());
      if (!D) std::exit(3);
      const TRect R = D->VeltGrid1->CellRect(2, 1);
      HeadlessHost::Click(D->VeltGrid1, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
      PostMessage(Form->GetHandle(), WM_CLOSE, 0, 0);
    });
    if (Grid->DesignCells(true, u"")) std::exit(4);
    Application->Run();
    if (!Application->Terminated()) std::exit(6);
    std::exit(0);
  }
  if (Design == TDesign::Before) {
    TScriptedSession S;
    S.Answer([](TCustomForm* F) {
      auto* D = dynamic_cast<velt::TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<velt::TfrmDesign*>(F->GetOwner());
      if (!D) std::exit(3);
      D->VeltGrid1->Cells(1, 1)->SetText(u"designed");
      D->btnOKClick(D);
    });
    if (!Grid->DesignCells(true, u"")) std::exit(4);
    HeadlessHost::RunUntilIdle();
    ClickCell(Grid, 3, 1);
  }
  if (GetFocus() != Grid->GetHandle()) std::exit(5);
  PostMessage(Form->GetHandle(), WM_CLOSE, 0, 0);
  Application->Run();
  if (!Application->Terminated()) std::exit(6);
  // The main form still stands: the application destroys it at exit.
  std::exit(0);
}

TEST(ApplicationExitDeathTest, ClosingTheMainWindowAfterAClickEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ClickTheSheetAndCloseTheMainWindow(TDesign::None), ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationExitDeathTest, ClosingTheMainWindowAfterADesignEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ClickTheSheetAndCloseTheMainWindow(TDesign::Before), ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationExitDeathTest, ClosingTheMainWindowWhileTheDesignerIsOpenEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ClickTheSheetAndCloseTheMainWindow(TDesign::Open), ::testing::ExitedWithCode(0), "");
}

}  // namespace application_exit_test
