// The designer and its inspector on a real X display: after a click on the
// designer's grid brought the designer forward, a click at the screen point
// of an inspector row reaches the inspector (the X server delivers it to
// the topmost window there), the grid's current cell stays, and the keys
// typed next go to the inspector's editor, not into grid cells.
#include <gtest/gtest.h>

#include <memory>

#include "designer/DesignGrid.h"
#include "designer/InspForm.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"
#include "support/X11Screen.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velt::testing {
namespace {

constexpr int kXButtonPress = ButtonPress;
constexpr int kXButtonRelease = ButtonRelease;
constexpr int kXKeyPress = KeyPress;
constexpr int kXKeyRelease = KeyRelease;

class DesignInspectorScreen : public test_support::X11ScreenTest {
 protected:
  void SetUp() override {
    test_support::X11ScreenTest::SetUp();
    if (IsSkipped()) return;
    DesignGridInitialize();
    D = std::make_unique<TfrmDesign>(nullptr);
    D->SetInternalDesign(false);
    D->SetBounds(0, 0, 780, 560);
    D->Show();
    TVeltGrid* G = D->VeltGrid1;
    G->SetRows(40);
    G->SetCols(12);
    for (int R = 0; R < 40; ++R)
      for (int C = 1; C < 12; ++C) G->Cells(R, C)->SetText(u"55706.69");
    ASSERT_TRUE(RunUntil([&] {
      TfrmInspForm* I = D->GetInspForm();
      return I && I->GetVisible() && host->XWindowOf(I->GetHandle()) && I->GetCellInspector()->GetCount() > 5;
    }));
    // Where a user may have left it: over the grid's cells.
    D->GetInspForm()->SetBounds(100, 120, 235, 370);
    RunUntil([] { return false; }, 10);
  }
  void TearDown() override {
    D.reset();
    DesignGridFinalize();
    test_support::X11ScreenTest::TearDown();
  }
  Display* Dpy() { return static_cast<Display*>(host->GetDisplay()); }
  // The X server's topmost window at a screen point and the point in it.
  ::Window TopAt(plat::TPoint P, int& X, int& Y) {
    ::Window Child = 0;
    XTranslateCoordinates(Dpy(), DefaultRootWindow(Dpy()), DefaultRootWindow(Dpy()), P.X, P.Y, &X, &Y, &Child);
    if (!Child) return 0;
    ::Window Inner = 0;
    XTranslateCoordinates(Dpy(), DefaultRootWindow(Dpy()), Child, P.X, P.Y, &X, &Y, &Inner);
    return Child;
  }
  // A left click as the X server delivers it at a screen point.
  void ClickAt(plat::TPoint P) {
    int X = 0, Y = 0;
    ::Window W = 0;
    ASSERT_TRUE(RunUntil([&] { return (W = TopAt(P, X, Y)) != 0; })) << "nothing at " << P.X << "," << P.Y;
    for (int Type : {kXButtonPress, kXButtonRelease}) {
      XEvent E{};
      E.xbutton.type = Type;
      E.xbutton.display = Dpy();
      E.xbutton.window = W;
      E.xbutton.button = 1;
      E.xbutton.x = X;
      E.xbutton.y = Y;
      E.xbutton.same_screen = True;
      XSendEvent(Dpy(), W, True, NoEventMask, &E);
    }
    XFlush(Dpy());
    RunUntil([] { return false; }, 10);
  }
  void Key(plat::TPoint P, KeySym Sym) {
    int X = 0, Y = 0;
    const ::Window W = TopAt(P, X, Y);
    for (int Type : {kXKeyPress, kXKeyRelease}) {
      XEvent E{};
      E.xkey.type = Type;
      E.xkey.display = Dpy();
      E.xkey.window = W;
      E.xkey.keycode = XKeysymToKeycode(Dpy(), Sym);
      E.xkey.same_screen = True;
      XSendEvent(Dpy(), W, True, NoEventMask, &E);
    }
    XFlush(Dpy());
    RunUntil([] { return false; }, 4);
  }
  template <class F>
  bool RunUntil(F Done, int Rounds = 400) {
    for (int I = 0; I < Rounds; ++I) {
      plat::Application->ProcessMessages();
      host->Present();
      if (Done()) return true;
      host->WaitForEvents(25);
    }
    return Done();
  }
  plat::TPoint Screen(plat::TWinControl* C, int X, int Y) {
    plat::TPoint P(X, Y);
    plat::ClientToScreen(C->GetHandle(), &P);
    return P;
  }

  std::unique_ptr<TfrmDesign> D;
};

TEST_F(DesignInspectorScreen, ARowClickedOnTheScreenReachesTheInspectorAndTakesTheKeys) {
  TVeltGrid* G = D->VeltGrid1;
  TfrmInspForm* Insp = D->GetInspForm();
  TInspector* Cells = Insp->GetCellInspector();
  const plat::TRect Cell = G->CellRect(2, 8);
  ClickAt(Screen(G, (Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2));
  ASSERT_TRUE(RunUntil([&] { return G->GetRow() == 2 && G->GetCol() == 8; }));

  const plat::TPoint RowPoint = Screen(Cells, 10, 3 * Cells->GetRowHeight() + Cells->GetRowHeight() / 2);
  const plat::HWND Hit = plat::WindowFromPoint(RowPoint);
  EXPECT_TRUE(Hit == Insp->GetHandle() || plat::IsChild(Insp->GetHandle(), Hit));
  ClickAt(RowPoint);
  EXPECT_TRUE(RunUntil([&] { return Cells->GetItemIndex() == 3; }));
  EXPECT_EQ(G->GetRow(), 2);
  EXPECT_EQ(G->GetCol(), 8);

  for (KeySym K : {XK_a, XK_b, XK_c}) Key(RowPoint, K);
  EXPECT_TRUE(RunUntil([&] { return plat::Pos(u"abc", Cells->GetEditor()->GetText()) != 0; }));
  Key(RowPoint, XK_Escape);
  for (int R = 0; R < 40; ++R)
    for (int C = 1; C < 12; ++C) ASSERT_EQ(G->Cells(R, C)->GetText(), u"55706.69") << R << "," << C;

  // A tab of the inspector, clicked on the screen, shows its page.
  const plat::TRect Tab = Insp->PageControl1->TabRect(2);
  ClickAt(Screen(Insp->PageControl1, Tab.Left + 4, Tab.Top + 4));
  EXPECT_TRUE(RunUntil([&] { return Insp->PageControl1->GetActivePage() == Insp->PageControl1->GetPage(2); }));
  EXPECT_EQ(G->GetRow(), 2);
}

}  // namespace
}  // namespace velt::testing
