// The designer's modal loop and message box as the calling application sees
// them: the calling form disabled while the designer runs and enabled
// again, the focus, the cursor and the focused form back where they were;
// the box disables the windows while it is open and stands, with the
// application window, on the monitor of the active window.
#include "designgrid/DesignCellsFixture.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/ModalState.h"

namespace velt::testing {
namespace {

class DesignModalTest : public DesignCellsTest {
 protected:
  void TearDown() override {
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetMonitors();
    plat::Screen->SetCursor(plat::crDefault);
    DesignCellsTest::TearDown();
  }
  plat::TRect AppRect() {
    plat::TRect R;
    plat::GetWindowRect(plat::Application->GetHandle(), &R);
    return R;
  }
  // Clicks B2 and types a text into the Cell page: the design changed.
  void ChangeB2(const UnicodeString& Text) {
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", Text);
  }
};

TEST_F(DesignModalTest, TheCallerIsDisabledWhileItRunsAndGetsFocusCursorAndFormBack) {
  Grid->SetFocus();
  plat::Screen->SetCursor(plat::crHourGlass);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(plat::GetFocus(), Grid->GetHandle());
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    EXPECT_FALSE(plat::IsWindowEnabled(Form->GetHandle()));
    EXPECT_TRUE(plat::IsWindowEnabled(D->GetHandle()));
    EXPECT_TRUE(D->GetInspForm()->GetVisible());
    EXPECT_EQ(plat::Screen->GetFocusedForm(), D);
    EXPECT_EQ(plat::Screen->GetCursor(), plat::crDefault);
    EXPECT_EQ(plat::Application->GetModalLevel(), 1);
    // A click on the calling grid reaches nothing.
    const int Row = Grid->GetRow(), Col = Grid->GetCol();
    plat::TRect R = Grid->CellRect(3, 2);
    HeadlessHost::Click(Grid, R.Left + 3, R.Top + 3);
    EXPECT_EQ(Grid->GetRow(), Row);
    EXPECT_EQ(Grid->GetCol(), Col);
    ChangeB2(u"typed");
  });
  S.Do([&] { ClickButton(D->btnOK); });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"typed");
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
  EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
  EXPECT_EQ(plat::GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(plat::GetFocus(), Grid->GetHandle());
  EXPECT_EQ(plat::Screen->GetFocusedForm(), Form);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHourGlass);
  EXPECT_EQ(plat::Application->GetModalLevel(), 0);
  EXPECT_TRUE(plat::Screen->SaveFocusedList().empty());
}

TEST_F(DesignModalTest, ShowingTheOpenDesignerModallyAgainRaisesAndTheDesignGoesOn) {
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    try {
      D->ShowModal();
      ADD_FAILURE() << "shown modally twice";
    } catch (const plat::EInvalidOperation& E) {
      EXPECT_EQ(E.Message(), plat::SCannotShowModal);
    }
    EXPECT_TRUE(D->GetVisible());
    EXPECT_TRUE(plat::IsWindowEnabled(D->GetHandle()));
    ChangeB2(u"after");
  });
  S.Do([&] { ClickButton(D->btnOK); });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"after");
  EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
}

// The question of Cancel after a change, shown with the designer on the
// second monitor: the application window stands at that monitor's centre
// while the box is open, every window is disabled, and afterwards all is
// back; on the screen's own monitor nothing moves.
TEST_F(DesignModalTest, TheMessageBoxMovesTheApplicationWindowToTheOtherMonitorAndBack) {
  const int W = plat::GetSystemMetrics(plat::SM_CXSCREEN);
  plat::AddMonitor(plat::TRect(W, 0, W + 1000, 800));
  const plat::TRect Home = AppRect();
  struct TSeen {
    plat::TRect App;
    bool DesignerEnabled = true, InspectorEnabled = true;
  };
  std::vector<TSeen> Seen;
  plat::SetMessageBoxHandler([&](const UnicodeString&, const UnicodeString&, plat::UINT) {
    Seen.push_back(TSeen{AppRect(), plat::IsWindowEnabled(D->GetHandle()) != 0,
                         plat::IsWindowEnabled(D->GetInspForm()->GetHandle()) != 0});
    return plat::IDCANCEL;
  });
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ChangeB2(u"x");
    ClickButton(D->btnCancel);  // on the screen: asked, nothing moves
  });
  S.Do([&] {
    EXPECT_EQ(AppRect(), Home);
    // The designer maximised on the second monitor.
    D->SetWindowState(plat::wsNormal);
    D->SetBounds(W + 20, 20, 600, 400);
    D->SetWindowState(plat::wsMaximized);
    EXPECT_EQ(D->GetLeft(), W);
    ClickButton(D->btnCancel);
  });
  S.Do([&] {
    EXPECT_EQ(AppRect(), Home);
    EXPECT_TRUE(plat::IsWindowEnabled(D->GetHandle()));
    EXPECT_TRUE(plat::IsWindowEnabled(D->GetInspForm()->GetHandle()));
    EXPECT_EQ(plat::GetFocus(), D->VeltGrid1->GetHandle());
    EXPECT_EQ(D->VeltGrid1->Cells(1, 1)->GetText(), u"x");
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].App, Home);
  EXPECT_EQ(Seen[1].App, plat::TRect(W + 500, 400, W + 500, 400));
  for (const TSeen& One : Seen) {
    EXPECT_FALSE(One.DesignerEnabled);
    EXPECT_FALSE(One.InspectorEnabled);
  }
  EXPECT_EQ(AppRect(), Home);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"x");
  EXPECT_TRUE(plat::IsWindowEnabled(Form->GetHandle()));
}

}  // namespace
}  // namespace velt::testing
