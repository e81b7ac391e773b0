// The grid in a real X11 window, clicked by screen position while one of
// its mouse handlers deletes it: the click ends without touching the grid,
// the form and its other control stand, and the presses, releases and moves
// that follow at the same spot reach nothing that has gone.
#include <gtest/gtest.h>

#include <string>

#include "grid/RivaZarov.h"
#include "platform/stdctrls/StdCtrls.h"
#include "grid_events/GridScreenTest.h"
#include "support/X11Screen.h"

// Xlib comes last: its macros would clash with names above.
#include <X11/Xlib.h>

namespace velt::testing {
namespace {

class ScreenClickTest : public GridScreenTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenClickTest, AClickWhoseHandlerDeletesTheGridEndsThere) {
  const std::string event = GetParam();
  auto* form = new plat::TForm(nullptr);
  form->SetBounds(40, 40, 400, 300);
  auto* grid = new TVeltGrid(form);
  grid->SetParent(form);
  grid->SetBounds(0, 0, 360, 200);
  grid->SetRows(4), grid->SetCols(3);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) grid->Cells(r, c)->SetText(plat::IntToStr(r * 3 + c));
  auto* edit = new plat::TEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 220, 100, 21);
  edit->SetText(u"kept");
  form->Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form->GetHandle(), 5, 5) >= 0; }));
  const plat::TRect cell = grid->CellRect(2, 1);
  const plat::TPoint at((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  bool struck = false;
  auto Delete = [&] {
    if (struck) return;
    struck = true;
    TVeltGrid* gone = grid;
    grid = nullptr;
    delete gone;
  };
  if (event == "MouseDown")
    grid->OnMouseDown = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { Delete(); };
  if (event == "MouseUp")
    grid->OnMouseUp = [&](plat::TObject*, plat::TMouseButton, plat::TShiftState, int, int) { Delete(); };
  if (event == "Click") grid->OnClick = [&](plat::TObject*) { Delete(); };
  if (event == "BeforeEnterCell") grid->OnBeforeEnterCell = [&](plat::TObject*, int, int, bool&) { Delete(); };
  if (event == "MouseMove")
    grid->OnMouseMove = [&](plat::TObject*, plat::TShiftState, int, int) { Delete(); };
  // The screen point is kept: the grid it named goes.
  TVeltGrid* shown = grid;
  SendAt(form, shown, MotionNotify, at);
  SendAt(form, shown, ButtonPress, at);
  SendAt(form, shown, ButtonRelease, at);
  ASSERT_TRUE(RunUntil([&] { return struck; })) << event << " never came";
  // The spot clicked and crossed again: the form answers, nothing else.
  plat::TRect r;
  plat::GetWindowRect(form->GetHandle(), &r);
  Display* d = static_cast<Display*>(host->GetDisplay());
  for (int type : {MotionNotify, ButtonPress, ButtonRelease, MotionNotify}) {
    XEvent ev{};
    ev.type = type;
    ev.xany.display = d;
    ev.xany.window = host->XWindowOf(form->GetHandle());
    ev.xbutton.button = 1;
    ev.xbutton.x = 60, ev.xbutton.y = 80;
    ev.xbutton.same_screen = True;
    XSendEvent(d, ev.xany.window, True, NoEventMask, &ev);
  }
  XFlush(d);
  for (int i = 0; i < 20; ++i) {
    plat::Application->ProcessMessages();
    host->Present();
    host->WaitForEvents(10);
  }
  EXPECT_EQ(grid, nullptr);
  ASSERT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(form->GetControl(0), edit);
  EXPECT_EQ(edit->GetText(), u"kept");
  delete form;
}

INSTANTIATE_TEST_SUITE_P(Events, ScreenClickTest,
                         ::testing::Values("MouseDown", "MouseUp", "Click", "BeforeEnterCell", "MouseMove"),
                         [](const ::testing::TestParamInfo<const char*>& I) { return std::string(I.param); });

}  // namespace
}  // namespace velt::testing
