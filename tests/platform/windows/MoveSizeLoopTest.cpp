// The move and size loop: a left press where a child window's WM_NCHITTEST
// answers HTCAPTION or a sizing code moves it or drags that border with the
// pointer, with WM_WINDOWPOSCHANGED on the way; Escape puts it back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// The form holds one 60 by 40 panel whose window procedure is wrapped, so a test picks the hit
// code through Hit and reads back the bounds and the loop's start and end counts. The panel is
// owned by the form and goes with it in TearDown.
class MoveSizeLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Panel = new TPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(100, 80, 60, 40);
    // The old procedure is copied before it is replaced and captured by value; calling
    // Panel->WindowProc inside the wrapper would call the wrapper itself again.
    auto Inherited = Panel->WindowProc;
    Panel->WindowProc = [this, Inherited](TMessage& M) {
      // The inherited handling runs first, so the forced hit code overwrites its answer and the
      // bounds stored in Moves are read after it has dealt with the message.
      Inherited(M);
      if (M.Msg == WM_NCHITTEST) M.Result = Hit;
      if (M.Msg == WM_WINDOWPOSCHANGED) Moves.push_back(Panel->GetBoundsRect());
      if (M.Msg == WM_ENTERSIZEMOVE) ++Entered;
      if (M.Msg == WM_EXITSIZEMOVE) ++Exited;
    };
    Form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // Presses at a point of the panel (form client coordinates) and moves the
  // pointer by (dx, dy) in two steps.
  void PressAndMove(int x, int y, int dx, int dy) {
    // The button is left down on return, so the caller can look at the panel mid-loop and must
    // send the MouseUp itself. For (10, 7) integer division gives steps at (5, 3) and (10, 7).
    HeadlessHost::MouseDown(Form, x, y);
    HeadlessHost::MouseMove(Form, x + dx / 2, y + dy / 2);
    HeadlessHost::MouseMove(Form, x + dx, y + dy);
    HeadlessHost::RunUntilIdle();
  }

  TForm* Form = nullptr;
  TPanel* Panel = nullptr;
  LRESULT Hit = HTCLIENT;
  std::vector<TRect> Moves;
  int Entered = 0, Exited = 0;
};

TEST_F(MoveSizeLoopTest, EachCodeMovesItsEdges) {
  struct Case {
    LRESULT Hit;
    TRect Expected;  // after the pointer moved by (+10, +7)
  } Cases[] = {
      {HTCAPTION, TRect(110, 87, 170, 127)},    {HTLEFT, TRect(110, 80, 160, 120)},
      {HTRIGHT, TRect(100, 80, 170, 120)},      {HTTOP, TRect(100, 87, 160, 120)},
      {HTBOTTOM, TRect(100, 80, 160, 127)},     {HTTOPLEFT, TRect(110, 87, 160, 120)},
      {HTTOPRIGHT, TRect(100, 87, 170, 120)},   {HTBOTTOMLEFT, TRect(110, 80, 160, 127)},
      {HTBOTTOMRIGHT, TRect(100, 80, 170, 127)},
  };
  // Each pass starts from edges 100, 80, 160, 120. HTTOPLEFT, for example, adds 10 to the left and
  // 7 to the top, giving 110, 87, 160, 120. The press is at the panel's middle each time, as the
  // forced code and not the place decides what is dragged.
  for (const Case& C : Cases) {
    Panel->SetBounds(100, 80, 60, 40);
    // Cleared after SetBounds, since putting the panel back can itself send WM_WINDOWPOSCHANGED
    // and would spoil the count of two.
    Moves.clear();
    Entered = Exited = 0;
    Hit = C.Hit;
    PressAndMove(130, 100, 10, 7);
    EXPECT_EQ(Panel->GetBoundsRect(), C.Expected) << C.Hit;
    EXPECT_EQ(Moves.size(), 2u) << C.Hit;  // one WM_WINDOWPOSCHANGED per step
    EXPECT_EQ(Entered, 1);
    HeadlessHost::MouseUp(Form, 140, 107);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Exited, 1);
    EXPECT_EQ(Panel->GetBoundsRect(), C.Expected) << C.Hit;
  }
}

TEST_F(MoveSizeLoopTest, TheLoopEndsWithTheButtonAndEscapeRestores) {
  Hit = HTCAPTION;
  PressAndMove(130, 100, 20, 20);
  HeadlessHost::MouseUp(Form, 150, 120);
  HeadlessHost::MouseMove(Form, 200, 200);  // after the release: nothing moves
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(120, 100, 180, 140));

  Hit = HTBOTTOMRIGHT;
  // The panel now spans 120, 100 to 180, 140, so the press falls 5 pixels inside its corner.
  // Adding 30 to the right and bottom gives 210, 170.
  PressAndMove(175, 135, 30, 30);
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(120, 100, 210, 170));
  HeadlessHost::KeyPress(VK_ESCAPE);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(120, 100, 180, 140));
  // One exit comes from the release and one from Escape; the counter is not cleared between the
  // two drags.
  EXPECT_EQ(Exited, 2);
  // No MouseUp was sent for the second drag, so this move shows that Escape ended the loop even
  // with the button still held.
  HeadlessHost::MouseMove(Form, 300, 250);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(120, 100, 180, 140));
}

TEST_F(MoveSizeLoopTest, SizingStopsAtOnePixelAndClientPressesDoNothing) {
  Hit = HTRIGHT;
  // The right edge would go from 160 to -40, past the left one. It stops at 101, which leaves the
  // left edge at 100 and the width at 1.
  PressAndMove(155, 100, -200, 0);
  EXPECT_EQ(Panel->GetWidth(), 1);
  EXPECT_EQ(Panel->GetLeft(), 100);
  HeadlessHost::MouseUp(Form, 0, 100);
  Panel->SetBounds(100, 80, 60, 40);
  Hit = HTCLIENT;
  PressAndMove(130, 100, 10, 10);
  HeadlessHost::MouseUp(Form, 140, 110);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Panel->GetBoundsRect(), TRect(100, 80, 160, 120));
}

TEST_F(MoveSizeLoopTest, AWindowDestroyedDuringTheLoopEndsIt) {
  Hit = HTCAPTION;
  PressAndMove(130, 100, 5, 5);
  // The button is still down and the loop under way when its window goes. The move and release
  // that follow must not reach the freed panel.
  delete Panel;
  Panel = nullptr;
  HeadlessHost::MouseMove(Form, 200, 200);
  HeadlessHost::MouseUp(Form, 200, 200);
  HeadlessHost::RunUntilIdle();
  // The form takes clicks again.
  int Clicks = 0;
  Form->OnClick = [&](TObject*) { ++Clicks; };
  // A loop or mouse capture left over from the deleted panel would take this click away from the
  // form.
  HeadlessHost::Click(Form, 20, 20);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Clicks, 1);
}

}  // namespace
