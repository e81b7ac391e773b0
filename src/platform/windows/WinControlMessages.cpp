// TWinControl's message handling: the window procedure, painting, keys, focus,
// cursor and control messages.

#include "platform/windows/ControlsState.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Forms.h"

namespace plat {

using namespace ctlstate;

// Receives a window's messages, filters focus, capture and mouse traffic, and maps the rest to
// handlers by message number. Notifications that the system sends to a parent go back to the child
// they concern. Painting runs from the window's own drawing to the controls held in FControls, on
// one shared DC. A key is offered to the parent form first when it previews keys, then to the
// control's own events, and reaches the default window procedure only if none of them consumed it.
// Event handlers may free the control, so several paths hold an alive token and test it before
// touching a member again.
void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // The form raises OnEnter, whose handler may free this control.
      const std::shared_ptr<const bool> alive = AliveToken();
      // The form itself skips this call. A false answer ends the message here, so it never reaches
      // the base class.
      if (form && static_cast<TWinControl*>(form) != this && !form->SetFocusedControl(this)) return;
      if (!*alive) return;
      break;
    }
    case WM_KILLFOCUS:
      // While csFocusing is set the loss of focus is dropped here, so WMKillFocus and the default
      // window procedure do not see it.
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_CANCELMODE: {
      TControl* cc = gCaptureControl;
      // Passed on only when this window holds the capture on behalf of one of its direct children.
      // The window then goes on to handle the message for itself as well.
      if (FHandle && GetCapture() == FHandle && cc && cc->FParent == this) cc->Perform(WM_CANCELMODE, 0, 0);
      break;
    }
    default:
      // The wheel message is left out because its position is in screen coordinates, while
      // IsControlMouseMsg works in this window's client coordinates.
      if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
        if (IsControlMouseMsg(Message)) return;
      }
      break;
  }
  TControl::WndProc(Message);
}

// Gives a mouse message to the child control it belongs to and returns true if there was one.
// While this window has the capture the pointer's position is ignored: the capturing child gets
// the message, or, without one, the window keeps it.
bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* control = nullptr;
  TWMMouse m(Message);
  if (FHandle && GetCapture() == FHandle) {
    if (gCaptureControl && gCaptureControl != this && gCaptureControl->FParent == this) control = gCaptureControl;
  } else {
    control = ControlAtPos(m.Pos(), false);
  }
  if (!control) return false;
  // The position is made relative to the child: (50, 30) in the window becomes (10, 20) for a
  // child at left 40, top 10. During a capture a coordinate can be negative, and MAKELPARAM keeps
  // 16 bits of each, so they have to be read back as signed.
  LRESULT r = control->Perform(Message.Msg, Message.WParam, MAKELPARAM(m.XPos - control->FLeft, m.YPos - control->FTop));
  Message.Result = r;
  return true;
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SIZE: WMSize(Message); break;
    case WM_MOVE: WMMove(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(Message); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(Message); break;
    case WM_CHAR: WMChar(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_DESTROY: WMDestroy(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(Message); break;
    case CN_CHAR:
    case CN_SYSCHAR: CNChar(Message); break;
    case CN_KEYUP: Message.Result = 0; break;
    case CM_SHOWINGCHANGED: CMShowingChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_CTL3DCHANGED: CMCtl3DChanged(Message); break;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(Message); break;
    case CM_RECREATEWND: CMRecreateWnd(Message); break;
    case CM_ENTER: CMEnter(Message); break;
    case CM_EXIT: CMExit(Message); break;
    case CM_CHILDKEY: CMChildKey(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_DESIGNHITTEST: CMDesignHitTest(Message); break;
    case CM_CANCELMODE: CMCancelMode(Message); break;
    case WM_COMMAND:
      if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(Message.LParam);
      if (!hdr || !DoControlMsg(hdr->hwndFrom, Message)) DefaultHandler(Message);
      break;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
      // For a menu, hwndItem holds a menu handle and not a window, so no control is looked up for
      // it.
      if (!di || di->CtlType == ODT_MENU || !DoControlMsg(di->hwndItem, Message)) DefaultHandler(Message);
      break;
    }
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<const MEASUREITEMSTRUCT*>(Message.LParam);
      if (!mi || mi->CtlType == ODT_MENU || !DoControlMsg(mi->hwndItem, Message)) DefaultHandler(Message);
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // LParam is zero when the window's own scroll bar sends the message; then there is no child
      // control to ask.
      if (!Message.LParam || !DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (!DoControlMsg(reinterpret_cast<HWND>(Message.LParam), Message)) DefaultHandler(Message);
      break;
    case CN_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORDLG:
    case CN_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNControlColor(Message); break;
    case WM_PRINTCLIENT: WMPrintClient(Message); break;
    case CM_CURSORCHANGED:
      if (FHandle) {
        TPoint p;
        GetCursorPos(&p);
        // With the pointer over this window the new cursor is applied at once, by sending the
        // message a mouse move would cause.
        if (WindowFromPoint(p) == FHandle)
          SendMessage(FHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      }
      break;
    default: TControl::Dispatch(Message); break;
  }
}

// Hands a message about a child window to that child, renumbered by CN_BASE: WM_COMMAND arrives as
// CN_BASE + WM_COMMAND. Returns false if the handle is null, belongs to no known control or is
// this control's own, and the caller then runs the default handling. True means only that the
// child was asked, even if its result is 0.
bool TWinControl::DoControlMsg(HWND ControlHandle, TMessage& Message) {
  TWinControl* c = ControlHandle ? FindControl(ControlHandle) : nullptr;
  if (!c || c == this) return false;
  Message.Result = c->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
  return true;
}

// Answers for the control whose colours are wanted: the text and background colours are set on the
// DC, and the returned brush fills the background. The handle comes from the control's own brush,
// so the receiver must not delete it.
void TWinControl::CNControlColor(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  SetTextColor(dc, ColorToRGB(FFont->GetColor()));
  SetBkColor(dc, ColorToRGB(GetBrush()->GetColor()));
  Message.Result = reinterpret_cast<LRESULT>(GetBrush()->GetHandle());
}

void TWinControl::WMPrintClient(TMessage& Message) {
  if (!(Message.LParam & PRF_CHECKVISIBLE) || FVisible) {
    // With the DC in WParam, PaintHandler draws on it directly and does not call BeginPaint.
    TMessage m(WM_PAINT, Message.WParam, 0);
    PaintHandler(m);
  } else {
    DefaultHandler(Message);
  }
}

// Lets the default window procedure draw on the given DC. It calls DefaultHandler and not Perform,
// which would lead back through WMPaint to PaintHandler and here again.
void TWinControl::PaintWindow(HDC DC) {
  TMessage m(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  DefaultHandler(m);
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // Without a window there is no procedure to call, so the base class handles the message.
  if (FHandle) {
    Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TControl::DefaultHandler(Message);
}

void TWinControl::PaintHandler(TMessage& Message) {
  // A handler the paint raises may free this control: what follows its
  // paint then runs on nothing of it (the window's paint is still ended).
  const std::shared_ptr<const bool> alive = FAlive;
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // A DC passed in belongs to the caller, so it is neither begun nor ended here.
  if (dc) {
    PaintWindow(dc);
    if (*alive) PaintControls(dc, nullptr);
    return;
  }
  PAINTSTRUCT ps;
  // The handle is kept in a local because EndPaint still needs it after a handler has freed the
  // control.
  const HWND wnd = FHandle;
  dc = BeginPaint(wnd, &ps);
  if (!dc) return;
  try {
    // An opaque control paints every pixel of its area itself: erasing first
    // would only fill what the paint fills again.
    if (FDoubleBuffered && ps.fErase == FALSE_ && !FControlStyle.Contains(csOpaque))
      Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
    if (*alive) PaintWindow(dc);
    if (*alive) PaintControls(dc, nullptr);
  } catch (...) {
    // BeginPaint must be matched by EndPaint even when a handler throws.
    EndPaint(wnd, &ps);
    throw;
  }
  EndPaint(wnd, &ps);
}

// Paints the visible controls in list order, so later ones cover earlier ones. Painting starts at
// First, or at the beginning if it is null; a First that is not in the list paints nothing.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto it = FControls.begin();
  if (First) it = std::find(FControls.begin(), FControls.end(), First);
  // Iterates over a copy, since a paint handler that adds or removes controls would invalidate
  // iterators into FControls.
  std::vector<TControl*> list(it, FControls.end());
  for (TControl* c : list) {
    if (!c->FVisible) continue;
    // A control outside what is being painted (the update region, the
    // clip) is left alone.
    const RECT area(c->FLeft, c->FTop, c->FLeft + c->FWidth, c->FTop + c->FHeight);
    if (!RectVisible(DC, &area)) continue;
    int saved = SaveDC(DC);
    // The origin moves before the clip is set, because the clip is given in the child's own
    // coordinates. A 100 x 30 child at (20, 5) draws from (0, 0) and is confined to 20..120 by
    // 5..35 of the parent. RestoreDC undoes both, also after an exception, so the next child
    // starts from the parent's origin.
    OffsetViewportOrgEx(DC, c->FLeft, c->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, c->FWidth, c->FHeight);
    try {
      c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    } catch (...) {
      RestoreDC(DC, saved);
      throw;
    }
    RestoreDC(DC, saved);
  }
}

void TWinControl::WMPaint(TMessage& Message) {
  // With no controls to draw and no custom painting, the default procedure does the whole job,
  // including its own BeginPaint.
  if (!FControlState.Contains(csCustomPaint) && FControls.empty()) {
    DefaultHandler(Message);
    return;
  }
  PaintHandler(Message);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (dc) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(FColor));
    TRect r = GetClientRect();
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // Reports the background as erased, so the system does not erase it again.
  Message.Result = 1;
}

void TWinControl::WMSize(TMessage& Message) {
  FreeCanvasHandles();
  UpdateBounds();
  DefaultHandler(Message);
  // Alignment and the resize event come after UpdateBounds, so that they work with the new size.
  // The event is held back while the component is loading.
  Realign();
  if (!GetComponentState().Contains(csLoading)) Resize();
}

void TWinControl::WMMove(TMessage& Message) {
  UpdateBounds();
  DefaultHandler(Message);
}

void TWinControl::WMWindowPosChanged(TMessage& Message) {
  UpdateBounds();
  DefaultHandler(Message);
}

void TWinControl::WMSetFocus(TMessage& Message) { DefaultHandler(Message); }
void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

namespace {
// A form whose KeyPreview is set sees its controls' keys first, through the
// same handler; true when the form consumed the key.
bool FormPreviewsKey(TWinControl* control, bool (TWinControl::*handler)(TMessage&), TMessage& Message) {
  TCustomForm* form = GetParentForm(control);
  // The test against the control itself ends the recursion: the same handler runs on the form,
  // which must not preview its own key again.
  return form && static_cast<TWinControl*>(form) != control && form->GetKeyPreview() &&
         (static_cast<TWinControl*>(form)->*handler)(Message);
}
}  // namespace

// Returns true when the key is consumed, and WMKeyDown then skips the default handling. The order
// is form preview, form short-cuts, then the control's own event.
bool TWinControl::DoKeyDown(TMessage& Message) {
  if (FormPreviewsKey(this, &TWinControl::DoKeyDown, Message)) return true;
  // The form's menu short-cuts come before the control's own keys.
  if (TCustomForm* form = GetParentForm(this);
      form && form->IsShortCut(LOWORD(Message.WParam), KeyDataToShiftState(Message.LParam)))
    return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  WORD key = LOWORD(Message.WParam);
  KeyDown(key, KeyDataToShiftState(Message.LParam));
  // The handler receives the key by reference, so a replaced key is what the default procedure
  // sees. Setting it to 0 swallows the key.
  Message.WParam = key;
  return key == 0;
}

// Works as DoKeyDown does, but without the short-cut test, so a short-cut fires on the press
// alone.
bool TWinControl::DoKeyUp(TMessage& Message) {
  if (FormPreviewsKey(this, &TWinControl::DoKeyUp, Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  WORD key = LOWORD(Message.WParam);
  KeyUp(key, KeyDataToShiftState(Message.LParam));
  Message.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  if (FormPreviewsKey(this, &TWinControl::DoKeyPress, Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  WideChar ch = static_cast<WideChar>(Message.WParam);
  KeyPress(ch);
  Message.WParam = ch;
  return ch == 0;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(WideChar& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// A key's handlers may free the control: then nothing of it is touched.
void TWinControl::WMKeyDown(TMessage& Message) {
  const auto alive = AliveToken();
  // The order of the operands matters: the token is read after the handlers have run.
  if (!DoKeyDown(Message) && *alive) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
  const auto alive = AliveToken();
  if (!DoKeyUp(Message) && *alive) DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
  const auto alive = AliveToken();
  if (!DoKeyPress(Message) && *alive) DefaultHandler(Message);
}

void TWinControl::WMSetCursor(TMessage& Message) {
  // Only the client area of this very window takes the control's cursor (or
  // the screen's); borders, scroll bars and child windows get the default
  // handling, which asks the parent first.
  TWMSetCursor m(Message);
  if (m.CursorWnd == FHandle && m.HitTest == HTCLIENT) {
    // A cursor set on the screen wins, then that of the child under the pointer, then this
    // control's own. If all are crDefault, the default handling decides. A control being designed
    // shows the arrow in place of its own cursor.
    TCursor cursor = Screen->GetCursor();
    if (cursor == crDefault) {
      TPoint p;
      GetCursorPos(&p);
      p = ScreenToClient(p);
      TControl* c = ControlAtPos(p, false);
      if (c) cursor = c->GetComponentState().Contains(csDesigning) ? crArrow : c->FCursor;
      if (cursor == crDefault) cursor = GetComponentState().Contains(csDesigning) ? crArrow : FCursor;
    }
    if (cursor != crDefault) {
      ::plat::SetCursor(Screen->GetCursors(cursor));
      Message.Result = 1;
      return;
    }
  }
  DefaultHandler(Message);
}

void TWinControl::WMDestroy(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMNCDestroy(TMessage& Message) {
  // Must come first, since DefaultHandler reaches the window procedure only while FHandle is set.
  DefaultHandler(Message);
  if (FHandle) {
    FreeCanvasHandles();
    // The entry is removed while FHandle still holds its key.
    ControlMap().erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
  }
}

// Decides whether a key is used for dialog navigation before the control sees it as ordinary
// input. Result 1 means the key was taken, 0 that it should go on as usual; it is set to 1 up
// front so that the early returns report it as taken.
void TWinControl::CNKeyDown(TMessage& Message) {
  Message.Result = 1;
  if (!GetComponentState().Contains(csDesigning)) {
    WORD key = LOWORD(Message.WParam);
    // The parents are asked first, through CMChildKey, and any of them can take the key.
    if (Perform(CM_CHILDKEY, key, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (key) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN:
      case VK_EXECUTE:
      case VK_ESCAPE:
      case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    }
    // The form gets the key only if the control does not claim it. For Tab, a control whose
    // WM_GETDLGCODE answer contains DLGC_WANTTAB keeps it and Result becomes 0; otherwise the
    // form's CM_DIALOGKEY may take it. Keys outside the switch leave the mask at 0 and skip this
    // step.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, key, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
      TCustomForm* form = GetParentForm(this);
      if (form && form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0) return;
    }
  }
  Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) { Message.Result = 0; }

void TWinControl::CMShowingChanged(TMessage&) {
  if (!FHandle) return;
  // The flags restrict the call to showing or hiding: size, position, stacking order and
  // activation stay as they are.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
  // Focus is given up before the window is hidden, so that a hidden control does not keep the
  // keyboard.
  if (!FVisible && FParent) RemoveFocus(false);
  if (!GetComponentState().Contains(csDesigning)) UpdateControlState();
  (void)Message;
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
  if (!FEnabled && FParent) RemoveFocus(false);
  if (FHandle) EnableWindow(FHandle, FEnabled ? TRUE_ : FALSE_);
  TControl::CMEnabledChanged(Message);
}

void TWinControl::CMFontChanged(TMessage& Message) {
  TControl::CMFontChanged(Message);
  // The zero LParam asks the window not to redraw at once.
  if (FHandle) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
  // The brush follows FColor because CNControlColor takes the background from the brush and not
  // from FColor.
  if (FBrush) FBrush->SetColor(FColor);
  TControl::CMColorChanged(Message);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMRecreateWnd(TMessage&) {
  // Asked before the handle goes, because the new window does not inherit the focus. It is given
  // back only if UpdateControlState really made a window.
  bool wasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  if (wasFocused && FHandle) ::plat::SetFocus(FHandle);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::CMChildKey(TMessage& Message) {
  // Climbs the parent chain until a control overrides the answer; at the top the key counts as not
  // taken.
  Message.Result = FParent ? FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam) : 0;
}

void TWinControl::CMDialogKey(TMessage& Message) {
  // Offered to the children in turn; the first that takes it ends the search.
  for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) {
    // A child with this same handler searches its own children in turn, so the key travels down
    // the tree depth first.
    Message.Result = c->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
    if (Message.Result != 0) return;
  }
  Message.Result = 0;
}

void TWinControl::CMCancelMode(TMessage& Message) { Message.Result = 0; }

}  // namespace plat
