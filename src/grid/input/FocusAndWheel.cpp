// The grid gaining and losing the window focus, and the mouse wheel: the
// wheel scrolls one row, or one column over the horizontal scroll bar,
// unless the editor is open or the application handled it.

#include "grid/GridPainter.h"
#include "grid/input/GridScroll.h"
#include "grid/VeltGrid.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/input/GridNavigation.h"
#include "platform/windows/WinApi.h"

namespace velt {

namespace {
// The screen rectangle of a window's own scroll bar: Kind 0 the
// horizontal bar, 1 the vertical one, 3 the size box where they meet;
// empty when the window lacks the bar.
plat::TRect StdScrollBarRect(plat::HWND Wnd, int Kind) {
  plat::LONG Style = plat::GetWindowLong(Wnd, plat::GWL_STYLE);
  plat::LONG ExStyle = plat::GetWindowLong(Wnd, plat::GWL_EXSTYLE);
  bool Horz = Style & plat::WS_HSCROLL, Vert = Style & plat::WS_VSCROLL;
  if ((Kind == 0 && !Horz) || (Kind == 1 && !Vert) || (Kind == 3 && !(Horz && Vert)) || Kind == 2) return plat::TRect();
  plat::TRect R;
  plat::GetWindowRect(Wnd, &R);
  if (ExStyle & (plat::WS_EX_DLGMODALFRAME | plat::WS_EX_CLIENTEDGE)) {
    int Cx = plat::GetSystemMetrics(plat::SM_CXEDGE), Cy = plat::GetSystemMetrics(plat::SM_CYEDGE);
    R = plat::TRect(R.Left + Cx, R.Top + Cy, R.Right - Cx, R.Bottom - Cy);
  }
  const int BarH = plat::GetSystemMetrics(plat::SM_CYVSCROLL), BarW = plat::GetSystemMetrics(plat::SM_CXHSCROLL);
  const bool Left = ExStyle & plat::WS_EX_LEFTSCROLLBAR;
  plat::TRect HBar(R.Left, R.Bottom - BarH, R.Right, R.Bottom);
  plat::TRect VBar = Left ? plat::TRect(R.Left, R.Top, R.Left + BarW, R.Bottom) : plat::TRect(R.Right - BarW, R.Top, R.Right, R.Bottom);
  if (Kind == 0) {
    if (Vert) {
      if (Left)
        HBar.Left += BarW;
      else
        HBar.Right -= BarW;
    }
    return HBar;
  }
  if (Kind == 1) {
    if (Horz) VBar.Bottom -= BarH;
    return VBar;
  }
  return plat::TRect(VBar.Left, HBar.Top, VBar.Right, HBar.Bottom);
}
}  // namespace

void TCustomVeltGrid::WMSetFocus(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  if (FDestroying) return;
  // With the editor open, it is placed again unless it just lost the focus.
  if (GetEditorMode()) {
    plat::TWinControl* Editor = EditSession().Active();
    if (!Editor || !Editor->HandleAllocated() || reinterpret_cast<plat::HWND>(Message.WParam) != Editor->GetHandle())
      UpdateEdit();
  }
  if (FView.SelBegin().Row != -1) {
    Invalidate();
    return;
  }
  if (ErrorRowCol(FView.Row(), FView.Col()) || GetEditorMode() || FEditing->EditHiding()) return;
  bool Buttons = (plat::GetKeyState(plat::VK_LBUTTON) | plat::GetKeyState(plat::VK_RBUTTON) |
                  plat::GetKeyState(plat::VK_MBUTTON)) & 0x8000;
  if (!Buttons) RefreshCell(FView.Row(), FView.Col());
}

void TCustomVeltGrid::WMKillFocus(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  if (FDestroying) return;
  FPopups->HideCalendar(false);
  if (FPopups->ListVisible()) FPopups->CloseUp(false);
  if (plat::TCustomForm* Form = GetTopParentForm(this))
    if (plat::TWinControl* Active = Form->GetActiveControl(); Active && Active->GetParent() == this) RestoreFocus();
  // The editor commits unless it is the window that takes the focus, or it
  // is still being opened (EditSession.h, Opening).
  if (GetEditorMode() && !FEditing->Opening()) {
    plat::TWinControl* Editor = EditSession().Active();
    if (!Editor || !Editor->HandleAllocated() || reinterpret_cast<plat::HWND>(Message.WParam) != Editor->GetHandle())
      HideEditor();
  }
  if (FView.SelBegin().Row != -1) {
    Invalidate();
    return;
  }
  if (!ErrorRowCol(FView.Row(), FView.Col()) && !Navigation().ChangingCell()) RefreshCell(FView.Row(), FView.Col());
}

bool TCustomVeltGrid::DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) {
  plat::TWinControl* List = FPopups->ListVisible() ? FPopups->ActiveList() : nullptr;
  if (auto* E = dynamic_cast<TInplaceEditorList*>(FEditing->Editor()); !List && E && GetEditorMode() && E->GetListVisible())
    List = E->GetActiveList();
  if (List && List->HandleAllocated()) {
    plat::SendMessage(List->GetHandle(), plat::WM_MOUSEWHEEL,
                      plat::MAKEWPARAM(0, WheelDelta), 0);
    return true;
  }
  return plat::TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}

bool TGridScroll::WheelScroll(const plat::TPoint& MousePos, bool Down) {
  if (FGrid.GetEditorMode() || FGrid.FPainter->Painting() || !FGrid.HandleAllocated()) return false;
  const plat::WPARAM Code = Down ? plat::SB_LINEDOWN : plat::SB_LINEUP;
  plat::TRect HBar = StdScrollBarRect(FGrid.GetHandle(), 0);
  plat::SendMessage(FGrid.GetHandle(), plat::PtInRect(HBar, MousePos) ? plat::WM_HSCROLL : plat::WM_VSCROLL, Code, 0);
  return true;
}

bool TCustomVeltGrid::DoMouseWheelDown(plat::TShiftState Shift, plat::TPoint MousePos) {
  bool Result = plat::TCustomControl::DoMouseWheelDown(Shift, MousePos);
  if (!Result && !GetEditorMode() && !FPainter->Painting()) Result = FScroll->WheelScroll(MousePos, true);
  return Result;
}

bool TCustomVeltGrid::DoMouseWheelUp(plat::TShiftState Shift, plat::TPoint MousePos) {
  bool Result = plat::TCustomControl::DoMouseWheelUp(Shift, MousePos);
  if (!Result && !GetEditorMode() && !FPainter->Painting()) Result = FScroll->WheelScroll(MousePos, false);
  return Result;
}

}  // namespace velt
