// The grid's message dispatch: the messages the grid handles itself, the
// editing messages that come first, and the keys that go to a dropped
// pick list.

#include "grid/CellInfo.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/GridEvents.h"
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridPointer.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/PopupListbox.h"
#include "platform/windows/Forms.h"

namespace velt {

void TCustomVeltGrid::Dispatch(plat::TMessage& Message) {
  if (DispatchEditing(Message)) return;
  switch (Message.Msg) {
    case plat::WM_PAINT:
      WMPaint(Message);
      return;
    case plat::CM_SHOWINGCHANGED:
      CMShowingChanged(Message);
      return;
    case plat::CM_CTL3DCHANGED:
      CMCtl3DChanged(Message);
      return;
    case plat::WM_NCHITTEST:
      WMNCHitTest(Message);
      return;
    case plat::WM_SIZE:
      WMSize(Message);
      return;
    case plat::WM_VSCROLL:
      WMScroll(Message, plat::SB_VERT);
      return;
    case plat::WM_HSCROLL:
      WMScroll(Message, plat::SB_HORZ);
      return;
    case plat::WM_TIMER:
      WMTimer(Message);
      return;
    case plat::WM_SETFOCUS:
      WMSetFocus(Message);
      return;
    case plat::WM_KILLFOCUS:
      WMKillFocus(Message);
      return;
    case plat::WM_SETCURSOR:
      WMSetCursor(Message);
      return;
    case plat::CM_HINTSHOW:
      CMHintShow(Message);
      return;
    case plat::WM_CANCELMODE:
      // The press ends first, so that the release the framework then sends
      // (at -1, -1) finds nothing to finish: no size is set, no click runs.
      if (!FDestroying) CancelMode();
      plat::TCustomControl::Dispatch(Message);
      return;
    case plat::WM_CAPTURECHANGED:
      plat::TCustomControl::Dispatch(Message);
      // Another window took the capture in the middle of a press (the
      // release gives it up only after the button is up).
      if (!FDestroying && GetControlState().Contains(plat::csLButtonDown) &&
          reinterpret_cast<plat::HWND>(Message.LParam) != GetHandle()) {
        ControlState().Exclude(plat::csLButtonDown);
        CancelMode();
      }
      return;
    case plat::CM_COLORCHANGED:
      CMColorChanged(Message);
      return;
    case plat::CM_FONTCHANGED:
      CMFontChanged(Message);
      return;
    case plat::WM_WINDOWPOSCHANGED:
      WMPosChanged(Message);
      return;
    case plat::CM_CONTROLCHANGE:
      CMControlChange(Message);
      return;
    default:
      plat::TCustomControl::Dispatch(Message);
  }
}

// The editing messages: WM_CHAR, WM_GETDLGCODE, WM_COMMAND (EN_CHANGE of
// the editors), CM_CANCELMODE, WM_LBUTTONDOWN and 1134/1135. True when
// the message was handled here (GridMessages.cpp).
bool TCustomVeltGrid::DispatchEditing(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::WM_CHAR:
      WMChar(Message);
      return true;
    case plat::WM_GETDLGCODE:
      WMGetDlgCode(Message);
      return true;
    case plat::WM_COMMAND:
      WMCommand(Message);
      return true;
    case plat::CM_CANCELMODE:
      CMCancelMode(Message);
      return true;
    case WM_SHOWEDITOR:
      InternalShowEditor();
      return true;
    case WM_RELEASEMOUSE:
      return true;
    case WM_GRIDDEFERRED:
      FQueue->RunDeferred();
      return true;
    case plat::WM_LBUTTONDOWN: {
      if (FPointer->FInLButtonDown) return false;
      // The press runs its own handling first; then every editor learns
      // its time, so that a click into the editor right after it is a
      // double click.
      // A handler of the press may free the grid.
      const TEventToken Token = EventToken();
      FPointer->FInLButtonDown = true;
      try {
        Dispatch(Message);
      } catch (...) {
        if (Token.GridAlive()) FPointer->FInLButtonDown = false;
        throw;
      }
      if (!Token.GridAlive()) return true;
      FPointer->FInLButtonDown = false;
      plat::DWORD Time = plat::GetMessageTime();
      if (TInplaceEditor* E = FEditing->Editor()) E->FClickTime = Time;
      if (TInplaceRichEdit* E = FEditing->RichEditor()) E->FClickTime = Time;
      if (TInplaceMemo* E = FEditing->MemoEditor()) E->FClickTime = Time;
      return true;
    }
    default:
      return false;
  }
}

// ---- Keys while the pick list is dropped ----

void TCustomVeltGrid::WndProc(plat::TMessage& Message) {
  const plat::UINT Msg = Message.Msg;
  // A key (or the editor's opening a key posted) is one step: keys typed
  // ahead that a handler's pump brings in meanwhile wait for its end.
  const bool KeyStep = TKeyStep::IsStep(Msg) || Msg == WM_SHOWEDITOR;
  if (KeyStep && TKeyStep::Waits(this, Message)) return;
  if (Msg == WM_SHOWEDITOR) FQueue->ShowEditorArrived();
  const TKeyStep Step(KeyStep ? this : nullptr);
  TCellPopups& P = *FPopups;
  // Type-ahead: a character typed while the list is dropped searches it;
  // the grid would open the editor for it and the list would close.
  if (Msg == plat::WM_CHAR && P.EditStyle() == esPickList && P.ListVisible() && P.ActiveList() &&
      P.ActiveList()->HandleAllocated()) {
    plat::SendMessage(P.ActiveList()->GetHandle(), Msg, Message.WParam, Message.LParam);
    return;
  }
  const TEventToken Token = EventToken();
  plat::TCustomControl::WndProc(Message);
  if (!Token.GridAlive()) return;  // a handler of the message freed the grid, and P with it
  if (Msg != plat::WM_KEYDOWN && Msg != plat::WM_SYSKEYDOWN) return;
  if (P.EditStyle() != esPickList || !P.ListVisible() || !P.ActiveList()) return;
  plat::WORD Key = static_cast<plat::WORD>(Message.WParam);
  if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && !plat::KeyDataToShiftState(Message.LParam).Contains(plat::ssAlt))
    return;
  P.DoDropDownKeys(Key, plat::KeyDataToShiftState(Message.LParam));
  if (!Token.GridAlive()) return;
  if (Key != 0 && P.ListVisible() && P.ActiveList()->HandleAllocated())
    plat::SendMessage(P.ActiveList()->GetHandle(), Msg, Key, Message.LParam);
}

}  // namespace velt
