/*
 * Implements the control tree and ties its windowed members to system windows. A window message
 * enters through the closure handed to CreateWindowExW, passes MainWndProc and WindowProc to
 * WndProc, which filters it, and then Dispatch, which picks a handler or falls back on
 * DefaultHandler. Property setters use the same path by sending CM_ messages to their own control
 * with Perform. Controls without a window depend on their parent, which forwards mouse messages to
 * them and paints them on its own device context. The window map and the capture pointer are
 * shared by all controls and have no lock, so they must be used from one thread.
 */
#include "platform/windows/Controls.h"

#include <algorithm>
#include <unordered_map>

#include "platform/gdi/Gdi.h"
#include "platform/windows/ControlPaint.h"
#include "platform/windows/Forms.h"

namespace plat {

// Defined with the application object.
void ApplicationHandleException(TObject* Sender);
void ApplicationControlDestroyed(TControl* Control);

namespace {

// Maps window handles back to controls for FindControl. An entry is made with the first message of
// a new window and erased when the window is destroyed. As a local static the map is built on
// first use, whichever code comes first.
std::unordered_map<HWND, TWinControl*>& ControlMap() {
  static std::unordered_map<HWND, TWinControl*> m;
  return m;
}

// The system knows only which window has the mouse capture; this tells which control asked for it,
// which matters for controls without a window. It may be out of date when the capture has moved
// elsewhere, so GetCaptureControl checks it against the system.
TControl* gCaptureControl = nullptr;
bool gStaticParams = false;  // CreateParams only to measure: do not make parent windows

}  // namespace

bool NewStyleControls = true;

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  // The key flags of a mouse message have no bit for Alt, so it is read from the keyboard. A
  // negative GetKeyState result means the key is down.
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a key message's lParam is set while Alt is held: 0x20380001 gives ssAlt, 0x00380001
  // does not.
  if (static_cast<std::uint32_t>(keyData) & 0x20000000u) s.Include(ssAlt);
  return s;
}

TShiftState KeyboardStateToShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) s.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) s.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) s.Include(ssMiddle);
  return s;
}

TWinControl* FindControl(HWND h) {
  auto& m = ControlMap();
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second;
}

// Trusts gCaptureControl only if its window, or its parent's window when it has none of its own,
// holds the capture right now. Otherwise the answer comes from the window map, and is null for a
// window that belongs to no control. HandleAllocated is asked before GetHandle because GetHandle
// would create a window.
TControl* GetCaptureControl() {
  HWND h = GetCapture();
  if (!h) return nullptr;
  if (gCaptureControl) {
    if (gCaptureControl->IsWindowed()) {
      if (static_cast<TWinControl*>(gCaptureControl)->HandleAllocated() &&
          static_cast<TWinControl*>(gCaptureControl)->GetHandle() == h)
        return gCaptureControl;
    } else if (TWinControl* p = gCaptureControl->GetParent()) {
      if (p->HandleAllocated() && p->GetHandle() == h) return gCaptureControl;
    }
  }
  return FindControl(h);
}

void SetCaptureControl(TControl* Control) {
  ReleaseCapture();
  gCaptureControl = nullptr;
  if (!Control) return;
  if (Control->IsWindowed()) {
    SetCapture(static_cast<TWinControl*>(Control)->GetHandle());
  } else if (TWinControl* p = Control->GetParent()) {
    SetCapture(p->GetHandle());
  } else {
    return;
  }
  // Set last, once a window really has the capture. A control with neither a window nor a parent
  // has nothing to capture with and leaves the pointer null.
  gCaptureControl = Control;
}

// Climbs from the window under the point to the nearest one that belongs to a control, then looks
// for a child of that control at the same spot. AllowDisabled affects only the search among the
// children, not the control that was climbed to.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
  HWND h = WindowFromPoint(Pos);
  TWinControl* wc = nullptr;
  while (h && !(wc = FindControl(h))) h = GetParent(h);
  if (!wc) return nullptr;
  TPoint p = wc->ScreenToClient(Pos);
  if (TControl* c = wc->ControlAtPos(p, AllowDisabled)) return c;
  return wc;
}

// ============================================================================
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // WindowProc can be replaced to see messages ahead of WndProc, so messages have to be sent
  // through it or through Perform. The closure holds the address of this control.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  // Editing the font object in place therefore has the same effect as SetFont.
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
  Destroying();
  // The system capture is released only if this control still holds it, but the pointer is cleared
  // in either case, as it would otherwise lead to a freed control.
  if (gCaptureControl == this) {
    if (GetCaptureControl() == this) ReleaseCapture();
    gCaptureControl = nullptr;
  }
  ApplicationControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
}

// FParent itself is set by InsertControl and RemoveControl. The old parent is left first, so a
// control is never listed by two parents.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool sized = AWidth != FWidth || AHeight != FHeight;
  // InvalidateControl reads the current bounds, so the old area has to be marked before the fields
  // change and the new one after. The old area is passed as not opaque, so the parent's background
  // is erased where the control stood.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  RequestAlign();
  if (sized && !GetComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() { return TRect(0, 0, FWidth, FHeight); }

// Keeps the frame and changes only the inside: with a width of 200 and a client width of 184 the
// frame takes 16, so asking for 300 sets the width to 316.
void TControl::SetClientWidth(int Value) { SetWidth(FWidth - GetClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(FHeight - GetClientHeight() + Value); }

// Adds up the offsets along the parents until one with a window can ask the system for its
// position. Under a parent whose client area starts at (100, 50), a control at (10, 20) starts at
// (110, 70), and ScreenToClient turns (115, 75) into (5, 5).
TPoint TControl::GetClientOrigin() {
  if (!FParent) return TPoint(FLeft, FTop);
  TPoint p = FParent->GetClientOrigin();
  return TPoint(p.X + FLeft, p.Y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& P) {
  TPoint o = GetClientOrigin();
  return TPoint(P.X + o.X, P.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& P) {
  TPoint o = GetClientOrigin();
  return TPoint(P.X - o.X, P.Y - o.Y);
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::RequestAlign() {
  if (FParent && FAlign != alNone) FParent->Realign();
}

namespace {

// Moves a control to the top (end) or the bottom (start) of its parent's list.
template <class T>
void MoveInZOrder(std::vector<T*>& list, T* control, bool toTop) {
  auto it = std::find(list.begin(), list.end(), control);
  if (it == list.end()) return;
  list.erase(it);
  if (toTop)
    list.push_back(control);
  else
    list.insert(list.begin(), control);
}

}  // namespace

// The list is reordered even when no window exists yet, because CreateHandle reads it to place a
// window made later. Windowed and other children have separate lists, so a control without a
// window can only move among its own kind.
void TControl::BringToFront() {
  if (!FParent) {
    if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
      BringWindowToTop(static_cast<TWinControl*>(this)->GetHandle());
    return;
  }
  if (FWindowed)
    MoveInZOrder(FParent->FWinControls, static_cast<TWinControl*>(this), true);
  else
    MoveInZOrder(FParent->FControls, this, true);
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  if (FWindowed)
    MoveInZOrder(FParent->FWinControls, static_cast<TWinControl*>(this), false);
  else
    MoveInZOrder(FParent->FControls, this, false);
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->GetHandle(), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  VisibleChanging();
  FVisible = Value;
  // Sent after the field is set, because the handlers read FVisible. The alignment that follows
  // lets the siblings take over or give back space, since AlignControls skips hidden controls.
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

// A color of its own cuts the tie to the parent's color. CMParentColorChanged also comes through
// here and therefore sets the flag again afterwards.
void TControl::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* Value) { FFont->Assign(Value); }

// Runs on every change of the font object, including the one made by CMParentFontChanged, which
// has to restore FParentFont once this has cleared it.
void TControl::FontChanged(TObject*) {
  FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

// Switching the flag on fetches the parent's font at once; switching it off keeps the font the
// control has now.
void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (FParent && Value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  if (FParent && Value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  // Cleared before the comparison: setting the value it already has still makes it the control's
  // own, and later changes of the parent no longer reach it.
  FParentShowHint = false;
  if (FShowHint == Value) return;
  FShowHint = Value;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  if (FParent && Value) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// While a window exists it holds the valid text, since the user may have edited it. FText is then
// just a copy, refreshed by DestroyWnd and used by CreateParams for the next window.
UnicodeString TControl::GetText() {
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    return GetWindowTextW(static_cast<TWinControl*>(this)->FHandle);
  return FText;
}

void TControl::SetText(const UnicodeString& Value) {
  if (GetText() == Value) return;
  FText = Value;
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowTextW(static_cast<TWinControl*>(this)->FHandle, Value);
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetName(const UnicodeString& NewName) {
  // Has to be worked out before the base class replaces the name. A caption that still equals the
  // old name follows the change, so Button1 renamed to OkButton shows OkButton, while a caption of
  // Save stays.
  bool changeText = FControlStyle.Contains(csSetCaption) && !GetComponentState().Contains(csLoading) &&
                    GetName() == GetText();
  TComponent::SetName(NewName);
  if (changeText) SetText(NewName);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

// A control without a window is part of its parent's picture, so its rectangle is marked in the
// parent's window. For an opaque control the erase flag is off, which avoids flicker because it
// covers its background itself. Without a parent window nothing happens.
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !FParent || !FParent->HandleAllocated()) return;
  TRect r = GetBoundsRect();
  InvalidateRect(FParent->FHandle, &r, IsOpaque ? FALSE_ : TRUE_);
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// Calls the handler directly, with no window or message queue involved, so it also works for
// controls without a handle. Exceptions reach the caller, whereas MainWndProc catches them for
// messages that come from the system.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m(Msg, WParam, LParam);
  if (WindowProc)
    WindowProc(m);
  else
    WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
    // A control that wants no double clicks sees the second press as an ordinary one. Msg is
    // rewritten in place, so the test below and Dispatch both work with the new value.
    if (!FControlStyle.Contains(csDoubleClicks)) {
      if (Message.Msg == WM_LBUTTONDBLCLK) Message.Msg = WM_LBUTTONDOWN;
      if (Message.Msg == WM_RBUTTONDBLCLK) Message.Msg = WM_RBUTTONDOWN;
      if (Message.Msg == WM_MBUTTONDBLCLK) Message.Msg = WM_MBUTTONDOWN;
    }
    // Remembers the pressed button for WMCancelMode, which has to make up the release when the
    // press is broken off.
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) FControlState.Include(csLButtonDown);
    if (Message.Msg == WM_LBUTTONUP) FControlState.Exclude(csLButtonDown);
  }
  Dispatch(Message);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(Message); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(Message); break;
    case WM_LBUTTONUP: WMLButtonUp(Message); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: WMRButtonDown(Message); break;
    case WM_RBUTTONUP: WMRButtonUp(Message); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: WMMButtonDown(Message); break;
    case WM_MBUTTONUP: WMMButtonUp(Message); break;
    case WM_MOUSEMOVE: WMMouseMove(Message); break;
    case WM_MOUSEWHEEL: WMMouseWheel(Message); break;
    case WM_CANCELMODE: WMCancelMode(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_HITTEST: CMHitTest(Message); break;
    default: DefaultHandler(Message); break;
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXTLENGTH:
      Message.Result = static_cast<LRESULT>(FText.size());
      break;
    default:
      break;
  }
}

void TControl::SendCancelMode(TControl* Sender) {
  TControl* c = this;
  while (c->FParent) c = c->FParent;
  // Only a form at the top of the chain is told; the control that was pressed travels in lParam.
  if (c->FWindowed && static_cast<TWinControl*>(c)->IsFormWindow())
    c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Also protects others: a control told to give up a capture it does not hold leaves the present
  // holder alone.
  if (GetMouseCapture() == Value) return;
  if (Value)
    SetCaptureControl(this);
  else
    SetCaptureControl(nullptr);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// OnMouseWheel has the first say. Only if it leaves the event unhandled does the direction decide:
// a delta of -120 goes to DoMouseWheelDown, 120 to DoMouseWheelUp, 0 to neither. The result tells
// WMMouseWheel whether default handling is still due.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled && WheelDelta != 0)
    handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  // Shift brings in what the key flags of the message cannot express, namely ssDouble.
  MouseDown(Button, KeysToShiftState(m.Keys) + Shift, m.XPos, m.YPos);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  MouseUp(Button, KeysToShiftState(m.Keys), m.XPos, m.YPos);
}

void TControl::WMLButtonDown(TMessage& Message) {
  SendCancelMode(this);
  // The capture is taken before the event is raised, so the release comes back to this control
  // even if the mouse has left it by then.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
  SendCancelMode(this);
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // DblClick is raised in place of arming csClicked, so the release that ends a double click does
  // not bring another Click.
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  DoMouseDown(Message, mbLeft, {ssDouble});
}

// A click needs a press on this control, recorded as csClicked, and a release inside its client
// area. The capture and the flag are both given up before Click runs, so a handler that opens a
// dialog starts with the mouse free and no press pending.
void TControl::WMLButtonUp(TMessage& Message) {
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (FControlState.Contains(csClicked)) {
    FControlState.Exclude(csClicked);
    TWMMouse m(Message);
    if (PtInRect(GetClientRect(), m.Pos())) Click();
  }
  DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
  DoMouseDown(Message, mbRight, Message.Msg == WM_RBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
}
void TControl::WMRButtonUp(TMessage& Message) { DoMouseUp(Message, mbRight); }
void TControl::WMMButtonDown(TMessage& Message) {
  DoMouseDown(Message, mbMiddle, Message.Msg == WM_MBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
}
void TControl::WMMButtonUp(TMessage& Message) { DoMouseUp(Message, mbMiddle); }

void TControl::WMMouseMove(TMessage& Message) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  MouseMove(KeysToShiftState(m.Keys), m.XPos, m.YPos);
}

void TControl::WMMouseWheel(TMessage& Message) {
  TWMMouseWheel m(Message);
  if (DoMouseWheel(KeysToShiftState(m.Keys), m.WheelDelta, TPoint(m.XPos, m.YPos)))
    Message.Result = 1;
  else
    DefaultHandler(Message);
}

void TControl::WMCancelMode(TMessage& Message) {
  DefaultHandler(Message);
  if (GetMouseCapture()) {
    SetMouseCapture(false);
    // Finishes the broken press with a release at (-1, -1). That point lies outside the client
    // area, so WMLButtonUp clears the flags and raises MouseUp but no Click.
    if (FControlState.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  } else {
    FControlState.Exclude(csLButtonDown);
  }
}

// Passes true for visibility because a control that was just hidden must still have its area
// redrawn. It counts as opaque only when shown; when hidden, the parent's background has to be
// erased there.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& Message) {
  if (!FParentFont || !FParent) return;
  // A sender may hand its font along (wParam set, lParam the TFont).
  TFont* f = Message.WParam && Message.LParam ? reinterpret_cast<TFont*>(Message.LParam) : FParent->GetFont();
  // Assign triggers FontChanged, which clears FParentFont. Without the next line the control would
  // follow its parent once and then never again; the color and hint handlers below restore their
  // flags for the same reason.
  FFont->Assign(f);
  FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& Message) {
  if (!FParentColor || !FParent) return;
  SetColor(Message.WParam ? static_cast<TColor>(Message.LParam) : FParent->GetColor());
  FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!FParentShowHint || !FParent) return;
  SetShowHint(FParent->GetShowHint());
  FParentShowHint = true;
}

void TControl::CMMouseEnter(TMessage&) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage&) {
  if (OnMouseLeave) OnMouseLeave(this);
}

// ControlAtPos takes any non-zero answer as a hit. A control that answers 0 for a point lets the
// search go on to what lies behind it.
void TControl::CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }

// ============================================================================
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // The casts to TWinControl in this code rely on this flag, so it must be true for windowed
  // controls and for no others.
  FWindowed = true;
  FDefWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
}

TWinControl::~TWinControl() {
  Destroying();
  if (FParent) RemoveFocus(true);
  if (FHandle) DestroyHandle();
  // Children still attached are deleted with their parent, so one that should live on must be
  // moved away first. RemoveControl comes before delete: it shortens the list, which ends the
  // loop, and clears FParent, so the child's destructor does not call back into this control.
  while (!FControls.empty() || !FWinControls.empty()) {
    TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(c);
    delete c;
  }
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return FHandle;
}

// Works from the top down, because a child window can only be created inside a parent window that
// already exists.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// True if the chain of parents ends in a form or in a window given by SetParentWindow.
// GetClientRect asks this before it forces a window into being.
bool TWinControl::CanCreateHandle() const {
  const TWinControl* c = this;
  while (c->FParent) c = c->FParent;
  return c->IsFormWindow() || c->FParentWindow != nullptr;
}

void TWinControl::SetParentWindow(HWND Value) {
  // A control that has a parent control takes its parent window from there, so the call is ignored
  // for it. Otherwise an existing window is moved over, or destroyed if Value is null, and
  // UpdateControlState creates a missing one if the control should show.
  if (FParent || FParentWindow == Value) return;
  if (FHandle && Value) {
    ::plat::SetParent(FHandle, Value);
  } else {
    DestroyHandle();
  }
  FParentWindow = Value;
  UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams();
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) {
    Params.Style |= WS_CLIPCHILDREN;
    Params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  // GetHandle creates the parent's window on demand. When GetClientRect only wants the styles, the
  // handle is taken as it is, even if null.
  if (FParent)
    Params.WndParent = gStaticParams ? FParent->FHandle : FParent->GetHandle();
  else
    Params.WndParent = FParentWindow;
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WinClassName = ClassName();
}

// Throws if no window comes of it, so FHandle is valid after a normal return.
void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (!params.WndParent && (params.Style & WS_CHILD))
    throw EInvalidOperation(u"Control '" + GetName() + u"' has no parent window");
  CreateWindowHandle(params);
  if (!FHandle) throw EOSError(u"Error creating window");
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  FHandle = nullptr;
  // WS_VISIBLE is masked out, so windows start hidden and CMShowingChanged shows them once their
  // children are ready.
  HWND h = CreateWindowExW(
      Params.ExStyle, Params.WinClassName, Params.Caption, Params.Style & ~WS_VISIBLE, Params.X, Params.Y,
      Params.Width, Params.Height, Params.WndParent,
      [this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Messages arrive while CreateWindowExW is still running. The first one records the
        // handle, so handlers can use FHandle during creation. WM_NCDESTROY is excepted, or a
        // window on its way out could be entered in the map again.
        if (!FHandle && msg != WM_NCDESTROY) {
          FHandle = hwnd;
          ControlMap()[hwnd] = this;
        }
        TMessage m(msg, w, l);
        MainWndProc(m);
        return m.Result;
      },
      Params.WindowClassStyle);
  // Also resets the handle to null if the creation failed after the first messages had set it.
  FHandle = h;
  if (h) ControlMap()[h] = this;
}

void TWinControl::MainWndProc(TMessage& Message) {
  // An exception must not unwind through the system code that called the window procedure, so it
  // ends here and goes to the application's handler.
  try {
    if (WindowProc)
      WindowProc(Message);
    else
      WndProc(Message);
  } catch (...) {
    ApplicationHandleException(this);
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  CreateWnd();
  // Later siblings lie in front of earlier ones.
  if (FParent && FHandle) {
    auto& sib = FParent->FWinControls;
    auto it = std::find(sib.begin(), sib.end(), this);
    // SetWindowPos places a window directly behind the one it is given, so the nearest later
    // sibling with a window is looked up. With siblings A, B and C, of which A and C have windows,
    // B goes behind C and so in front of A. Without such a sibling it goes to the top.
    HWND after = HWND_TOP;
    if (it != sib.end()) {
      for (auto j = it + 1; j != sib.end(); ++j)
        if ((*j)->FHandle) {
          after = (*j)->FHandle;
          break;
        }
    }
    SetWindowPos(FHandle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  // The system would destroy child windows along with this one. Going through the children first
  // lets each of them save its text and free its canvas while its window still exists.
  for (TWinControl* c : FWinControls) c->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // Saves what the user typed, so that a window created later starts with the same text.
  if (FHandle) FText = GetWindowTextW(FHandle);
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  FControlState.Include(csDestroyingHandle);
  FreeCanvasHandles();
  // DestroyWindow leads to WMNCDestroy, which clears FHandle, so the handle is kept in a local for
  // the map. Resetting FShowing makes UpdateShowingInternal show the next window again.
  HWND h = FHandle;
  if (h) {
    DestroyWindow(h);
    ControlMap().erase(h);
  }
  FHandle = nullptr;
  FShowing = false;
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

// Stops at the first parent that is not showing, since a control below it needs no window yet.
// When that parent is shown, UpdateShowingInternal comes down to this control by itself.
void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->FParent) {
    c = c->FParent;
    if (!c->FShowing) return;
  }
  if (c->IsFormWindow() || c->FParentWindow) UpdateShowing();
}

void TWinControl::UpdateShowing() { UpdateShowingInternal(FParent ? FParent->FShowing : true); }

// Showing prepares the window and the children before the control itself appears, so they come up
// together; hiding starts with the control and then updates the children. The child lists are
// copied because handlers of CM_SHOWINGCHANGED may change them.
void TWinControl::UpdateShowingInternal(bool ParentShows) {
  bool show = FVisible && ParentShows && !FControlState.Contains(csReadingState);
  if (show) {
    if (!FHandle) CreateHandle();
    std::vector<TWinControl*> kids = FWinControls;
    for (TWinControl* c : kids) c->UpdateShowingInternal(true);
  }
  if (FHandle && FShowing != show) {
    // Set before the message because CMShowingChanged reads it. If a handler throws, the old value
    // returns, so a later update tries again.
    FShowing = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      FShowing = !show;
      throw;
    }
  }
  if (!show) {
    std::vector<TWinControl*> kids = FWinControls;
    for (TWinControl* c : kids) c->UpdateShowingInternal(false);
  }
}

void TWinControl::SetCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  FParentCtl3D = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool Value) {
  if (FParentCtl3D == Value) return;
  FParentCtl3D = Value;
  if (FParent && Value) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMParentCtl3DChanged(TMessage& Message) {
  if (!FParentCtl3D || !FParent) return;
  SetCtl3D(Message.WParam ? Message.LParam != 0 : FParent->FCtl3D);
  FParentCtl3D = true;
}

// Numbers the controls without a window first: with 2 of them and 3 windowed ones, index 3 is the
// second windowed control.
TControl* TWinControl::GetControl(int Index) const {
  int n = static_cast<int>(FControls.size());
  if (Index < 0 || Index >= GetControlCount()) throw EListError(u"List index out of bounds");
  return Index < n ? FControls[Index] : FWinControls[Index - n];
}

void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl) return;
  if (AControl == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    // A control found among the parents of its new parent would close a loop, and code that climbs
    // FParent would never end. The check comes before either list or FParent is changed.
    for (TWinControl* p = this; p; p = p->FParent)
      if (p == w) throw EInvalidOperation(u"A control cannot have one of its children as its parent");
    FWinControls.push_back(w);
  } else {
    FControls.push_back(AControl);
  }
  // Has to precede the messages below, whose handlers fetch color, font and hint settings from
  // FParent.
  AControl->FParent = this;
  AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    // A window moves along if the new parent has one too. If not, it is destroyed, and a new one
    // is created when the parent shows.
    if (w->FHandle && FHandle)
      ::plat::SetParent(w->FHandle, FHandle);
    else if (w->FHandle)
      w->DestroyHandle();
    w->UpdateControlState();
  } else if (FHandle) {
    AControl->Invalidate();
  }
  if (AControl->FAlign != alNone) Realign();
  // Announced with 1 when the control is fully linked; RemoveControl announces with 0 while it
  // still is.
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

// Takes the control out of the tree without freeing it; a control that belongs to another parent
// is ignored.
void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    w->RemoveFocus(true);
    w->DestroyHandle();
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
  } else {
    // Must run before FParent is cleared, because InvalidateControl does nothing without a parent
    // and the old picture would stay on the window.
    if (FHandle) AControl->InvalidateControl(AControl->FVisible, false);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  if (gCaptureControl == AControl) gCaptureControl = nullptr;
  AControl->FParent = nullptr;
  if (AControl->FAlign != alNone) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* c = Control; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

// Searches both lists from the end, since later entries lie in front, and takes windowed children
// first because their windows cover what the parent paints. CM_HITTEST is asked in the child's own
// coordinates: the point (30, 40) on a child at (10, 15) is passed as (20, 25).
TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
  auto hit = [&](TControl* c) {
    if (!c->FVisible || !(c->FEnabled || AllowDisabled)) return false;
    TRect r = c->GetBoundsRect();
    if (!PtInRect(r, Pos)) return false;
    return c->Perform(CM_HITTEST, 0, MAKELPARAM(Pos.X - c->FLeft, Pos.Y - c->FTop)) != 0;
  };
  if (AllowWinControls)
    for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// Hands the same message to the children until one sets Result, so Result must be 0 on entry.
// NotifyControls, in contrast, reaches every child whatever it answers.
void TWinControl::Broadcast(TMessage& Message) {
  for (int i = 0; i < GetControlCount(); ++i) {
    GetControl(i)->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m(Msg, 0, 0);
  // Works on a copy, so a handler that adds or reorders controls does not disturb the loop.
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  for (TControl* c : all) {
    m.Result = 0;
    c->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TWinControl::EnableAlign() {
  // Calls that hold alignment back may be nested; only the last release realigns, and a surplus
  // call at level 0 does nothing.
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0) return;
  TRect r = GetClientRect();
  AlignControls(nullptr, r);
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // SetBounds on an aligned child asks for another Realign. The raised level makes that return at
  // once, where it would otherwise start this layout again from within.
  ++FAlignLevel;
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  // Each group takes its share of what the groups before it left. In an area of 200 x 100, a top
  // control 20 high and a left one 50 wide leave 150 x 80 for alClient. That last group does not
  // shrink the rectangle, so several alClient controls lie on top of each other.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : all) {
      if (c->FAlign != a || !c->FVisible) continue;
      switch (a) {
        case alTop:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->FHeight);
          // The height is read from the control after SetBounds, because the system may have given
          // its window another size than requested.
          Rect.Top += c->FHeight;
          break;
        case alBottom:
          c->SetBounds(Rect.Left, Rect.Bottom - c->FHeight, Rect.Width(), c->FHeight);
          Rect.Bottom -= c->FHeight;
          break;
        case alLeft:
          c->SetBounds(Rect.Left, Rect.Top, c->FWidth, Rect.Height());
          Rect.Left += c->FWidth;
          break;
        case alRight:
          c->SetBounds(Rect.Right - c->FWidth, Rect.Top, c->FWidth, Rect.Height());
          Rect.Right -= c->FWidth;
          break;
        case alClient:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
          break;
        default:
          break;
      }
    }
  }
  --FAlignLevel;
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  // One hidden or disabled control between here and the form is enough to refuse the focus. The
  // form's own state is not looked at.
  for (TWinControl* c = this; c && c != static_cast<TWinControl*>(form); c = c->FParent)
    if (!(c->FVisible && c->GetEnabled())) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && ::plat::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
    // The form keeps track of its focused control, so the request goes through it. A control
    // placed directly in a foreign window has no form and takes the system focus itself.
    form->FocusControl(this);
  } else if (FParentWindow) {
    ::plat::SetFocus(GetHandle());
  } else {
    ValidParentForm(this);
  }
}

void TWinControl::RemoveFocus(bool Removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, Removing);
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  // Changes the style of the living window, so it need not be created again. Without a window the
  // field is enough, as CreateParams reads it later.
  if (FHandle) {
    LONG st = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE, Value ? (st | static_cast<LONG>(WS_TABSTOP)) : (st & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

// The tab order is the position in FWinControls, the list that also holds the stacking order, so
// BringToFront makes a control the last tab position too. The result is -1 without a parent.
int TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  auto& v = FParent->FWinControls;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
  if (!FParent) return;
  auto& v = FParent->FWinControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  // Clamped after the control was taken out, when the size equals the last free position. Among 4
  // siblings 3 remain, so 3 or more puts the control at the end and a negative value at the front.
  Value = std::clamp(Value, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + Value, this);
}

// Depth first: each control is followed directly by its own children, then by its next sibling.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  for (TWinControl* c : FWinControls) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), CurControl);
  // A control that is not in the list starts the search so that the first step lands on an end:
  // forward from n - 1 wraps to 0, backward from 0 wraps to n - 1.
  int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  // Goes round the list once. With 4 entries and a start of 3, a forward search visits 0, 1, 2 and
  // 3 and then stops. The continue below jumps to the loop condition, so the search also ends when
  // the start is CurControl.
  do {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[i];
    if (c == CurControl) continue;
    if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus()) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // The last argument is the reverse of CheckTabStop: a search by tab stops covers all levels
  // below this control, one that ignores them stays among the direct children.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, FControlStyle.Contains(csOpaque) ? FALSE_ : TRUE_);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// Draws the control and its windowed children on a foreign device context, for example a bitmap's.
// The offsets are relative and add up from level to level, so each control draws from its own (0,
// 0), and RestoreDC undoes offset and clipping. Later children are drawn over earlier ones, as on
// screen.
void TWinControl::PaintTo(HDC DC, int X, int Y) {
  int saved = SaveDC(DC);
  OffsetViewportOrgEx(DC, X, Y, nullptr);
  IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  for (TWinControl* c : FWinControls)
    if (c->FVisible) c->PaintTo(DC, c->FLeft, c->FTop);
  RestoreDC(DC, saved);
}

void TWinControl::ScrollBy(int DeltaX, int DeltaY) {
  if (FHandle && IsWindowVisible(FHandle)) ScrollWindow(FHandle, DeltaX, DeltaY, nullptr, nullptr);
  for (TControl* c : FControls) {
    c->FLeft += DeltaX;
    c->FTop += DeltaY;
  }
  for (TWinControl* c : FWinControls) {
    if (c->FHandle)
      c->UpdateBounds();
    else {
      c->FLeft += DeltaX;
      c->FTop += DeltaY;
    }
  }
  Realign();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // With a window the fields are not set here: SetWindowPos makes the system send
  // WM_WINDOWPOSCHANGED, and its handler reads the real position back with UpdateBounds. Without
  // one the fields are stored for CreateParams.
  if (FHandle) {
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
  }
  RequestAlign();
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  TRect r;
  ::plat::GetWindowRect(FHandle, &r);
  HWND p = ::plat::GetParent(FHandle);
  if (p) {
    TPoint o(0, 0);
    ::plat::ClientToScreen(p, &o);
    // The system reports screen coordinates, while Left and Top count from the parent's client
    // corner. A window at (350, 220) in a parent whose client area starts at (300, 200) gets 50
    // and 20.
    r = TRect(r.Left - o.X, r.Top - o.Y, r.Right - o.X, r.Bottom - o.Y);
  }
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Width();
  FHeight = r.Height();
}

TRect TWinControl::GetClientRect() {
  if (!FHandle && CanCreateHandle()) HandleNeeded();
  if (FHandle) {
    TRect r;
    ::plat::GetClientRect(FHandle, &r);
    return r;
  }
  // Without any way to a window, the size is worked out from the styles alone. gStaticParams keeps
  // CreateParams from creating the parent's window meanwhile, and it is restored on an exception
  // too, because every later window creation depends on it.
  TCreateParams p;
  bool saved = gStaticParams;
  gStaticParams = true;
  try {
    CreateParams(p);
  } catch (...) {
    gStaticParams = saved;
    throw;
  }
  gStaticParams = saved;
  return CalcClientRect(p.Style, p.ExStyle, (p.Style & WS_CHILD) != 0, FWidth, FHeight);
}

TPoint TWinControl::GetClientOrigin() {
  if (FHandle) {
    TPoint p(0, 0);
    ::plat::ClientToScreen(FHandle, &p);
    return p;
  }
  return TControl::GetClientOrigin();
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      // If the form refuses the change, the message ends here and the control never handles the
      // focus.
      if (form && static_cast<TWinControl*>(form) != this && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_CANCELMODE: {
      TControl* cc = gCaptureControl;
      // A child without a window gets no message from the system, so the cancellation is passed on
      // to it when it holds the capture through this window.
      if (FHandle && GetCapture() == FHandle && cc && cc->FParent == this) cc->Perform(WM_CANCELMODE, 0, 0);
      break;
    }
    default:
      // The wheel message is left out because its position is in screen coordinates, while
      // IsControlMouseMsg reckons with client coordinates.
      if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL) {
        if (IsControlMouseMsg(Message)) return;
      }
      break;
  }
  TControl::WndProc(Message);
}

// Passes a mouse message on to a child without a window and reports whether one took it. During a
// capture the capturing child gets it wherever the mouse is; if the capture belongs to this
// control itself, no child does. Otherwise the enabled child under the mouse receives it, with the
// position moved to its own coordinates.
bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  TControl* control = nullptr;
  TWMMouse m(Message);
  if (FHandle && GetCapture() == FHandle) {
    if (gCaptureControl && gCaptureControl != this && gCaptureControl->FParent == this) control = gCaptureControl;
  } else {
    control = ControlAtPos(m.Pos(), false);
  }
  if (!control) return false;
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
    case CM_CURSORCHANGED:
      // The system asks for a cursor when the mouse moves. Sending the message by hand shows the
      // new cursor at once if the mouse already rests on this window.
      if (FHandle) {
        TPoint p;
        GetCursorPos(&p);
        if (WindowFromPoint(p) == FHandle)
          SendMessage(FHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      }
      break;
    default: TControl::Dispatch(Message); break;
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle) {
    Message.Result = CallWindowProc(FDefWndProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
    return;
  }
  TControl::DefaultHandler(Message);
}

void TWinControl::PaintHandler(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  // A device context that comes with the message belongs to the sender, such as PaintTo, so
  // BeginPaint and EndPaint are left out.
  if (dc) {
    PaintWindow(dc);
    PaintControls(dc, nullptr);
    return;
  }
  PAINTSTRUCT ps;
  dc = BeginPaint(FHandle, &ps);
  if (!dc) return;
  try {
    if (FDoubleBuffered && ps.fErase == FALSE_)
      Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dc));
    PaintWindow(dc);
    PaintControls(dc, nullptr);
  } catch (...) {
    // EndPaint has to follow every successful BeginPaint, also when a paint handler throws, as it
    // gives the device context back.
    EndPaint(FHandle, &ps);
    throw;
  }
  EndPaint(FHandle, &ps);
}

// Paints the children without a window, from back to front. With First given it starts there; a
// First that is not in the list paints nothing. SaveDC and RestoreDC around each child keep offset
// and clipping from adding up over the siblings.
void TWinControl::PaintControls(HDC DC, TControl* First) {
  auto it = FControls.begin();
  if (First) it = std::find(FControls.begin(), FControls.end(), First);
  std::vector<TControl*> list(it, FControls.end());
  for (TControl* c : list) {
    if (!c->FVisible) continue;
    int saved = SaveDC(DC);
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
  // With neither custom painting nor children to draw, the window class paints itself.
  // TCustomControl sets csCustomPaint around WM_PAINT to get past this test.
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
  // Tells the system that the background is dealt with, so it does not erase it a second time.
  Message.Result = 1;
}

void TWinControl::WMSize(TMessage& Message) {
  FreeCanvasHandles();
  // Comes first so that the default handling, the alignment and Resize all find the new size in
  // the fields.
  UpdateBounds();
  DefaultHandler(Message);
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
  // The form calls its own handler through the same function. Leaving out the case where the
  // control is the form keeps that from recursing without end.
  TCustomForm* form = GetParentForm(control);
  return form && static_cast<TWinControl*>(form) != control && form->GetKeyPreview() &&
         (static_cast<TWinControl*>(form)->*handler)(Message);
}
}  // namespace

bool TWinControl::DoKeyDown(TMessage& Message) {
  if (FormPreviewsKey(this, &TWinControl::DoKeyDown, Message)) return true;
  if (FControlStyle.Contains(csNoStdEvents)) return false;
  WORD key = LOWORD(Message.WParam);
  KeyDown(key, KeyDataToShiftState(Message.LParam));
  // A handler consumes a key by setting it to 0, which makes the result true and skips the default
  // handling. Any other change is written back: if VK_RETURN was turned into VK_TAB,
  // DefaultHandler sees VK_TAB. DoKeyUp and DoKeyPress follow the same rule.
  Message.WParam = key;
  return key == 0;
}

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

void TWinControl::WMKeyDown(TMessage& Message) {
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

void TWinControl::WMKeyUp(TMessage& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}

void TWinControl::WMSetCursor(TMessage& Message) {
  // Only the client area of this very window takes the control's cursor (or
  // the screen's); borders, scroll bars and child windows get the default
  // handling, which asks the parent first.
  TWMSetCursor m(Message);
  if (m.CursorWnd == FHandle && m.HitTest == HTCLIENT) {
    // The screen's cursor wins, then that of the child under the mouse, then this control's own;
    // crDefault means no wish and hands on to the next. If all of them pass, the default handling
    // decides.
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

// Also covers a window that the system destroys on its own, without DestroyWindowHandle. The
// default handling needs FHandle and so runs first; then the map entry goes, because the system
// may give the same handle value to another window.
void TWinControl::WMNCDestroy(TMessage& Message) {
  DefaultHandler(Message);
  if (FHandle) {
    FreeCanvasHandles();
    ControlMap().erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
  }
}

// A result of 1 means the key is used up, 0 that it continues as an ordinary key. Parents are
// asked first through CM_CHILDKEY, then the form may take navigation keys through CM_DIALOGKEY.
void TWinControl::CNKeyDown(TMessage& Message) {
  Message.Result = 1;
  if (!GetComponentState().Contains(csDesigning)) {
    WORD key = LOWORD(Message.WParam);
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
    // The control can keep a navigation key by answering CM_WANTSPECIALKEY or naming the key group
    // in WM_GETDLGCODE. A control that reports DLGC_WANTTAB thus receives Tab itself, while for
    // others Tab goes to the form. Keys outside the groups above have a mask of 0 and skip this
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
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (FShowing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& Message) {
  // The focus moves away while the window is still shown, before UpdateControlState hides it.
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
  // Children with FParentFont set take over the font and then notify their own children, so the
  // change runs down the tree and stops at controls with a font of their own.
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMColorChanged(TMessage& Message) {
  TControl::CMColorChanged(Message);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMCtl3DChanged(TMessage&) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMRecreateWnd(TMessage&) {
  // Must be asked while the old window exists. The text survives through FText, and a new window
  // appears at once only if the control should be showing.
  bool wasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  if (wasFocused && FHandle) ::plat::SetFocus(FHandle);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::CMChildKey(TMessage& Message) {
  // Climbs from parent to parent until a handler answers otherwise; at the top the result is 0.
  Message.Result = FParent ? FParent->Perform(CM_CHILDKEY, Message.WParam, Message.LParam) : 0;
}

void TWinControl::CMDialogKey(TMessage& Message) {
  // Offered to the children in turn; the first that takes it ends the search.
  for (TWinControl* c : std::vector<TWinControl*>(FWinControls)) {
    Message.Result = c->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
    if (Message.Result != 0) return;
  }
  Message.Result = 0;
}

void TWinControl::CMCancelMode(TMessage& Message) { Message.Result = 0; }

// ============================================================================
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  // The device context belongs to the old control's window and must go back before the canvas
  // changes sides.
  FreeHandle();
  FControl = Value;
}

// Gives back only a device context that CreateHandle fetched. One lent by OnCanvas is not recorded
// in FDeviceContext, so it stays with its owner. The canvas lets go of the handle before ReleaseDC
// makes it invalid.
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC dc = FDeviceContext;
  FDeviceContext = nullptr;
  if (HandleAllocated()) SetHandle(nullptr);
  ReleaseDC(FWindowHandle, dc);
  FWindowHandle = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  HDC dc = nullptr;
  HWND h = nullptr;
  if (FControl->IsWindowed()) {
    h = static_cast<TWinControl*>(FControl)->GetHandle();
    dc = GetDC(h);
  } else if (TWinControl* p = FControl->GetParent()) {
    h = p->GetHandle();
    dc = GetDC(h);
    if (dc) {
      // Moves (0, 0) to the control's corner in the parent's window and clips to its size. The
      // origin comes first, because the clipping rectangle is given in the shifted coordinates.
      SetViewportOrgEx(dc, FControl->GetLeft(), FControl->GetTop(), nullptr);
      IntersectClipRect(dc, 0, 0, FControl->GetWidth(), FControl->GetHeight());
    }
  }
  if (!dc) return;
  FDeviceContext = dc;
  FWindowHandle = h;
  SetHandle(dc);
}

void TControlCanvas::Changed() {
  TCanvas::Changed();
  // Both fields are set only while the canvas draws on a device context of its own. During
  // OnCanvas they are null, since it frees that handle first.
  if (FWindowHandle && FDeviceContext) MarkWindowDrawn(FWindowHandle);
}

// ============================================================================
// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() {
  Destroying();
  FCanvas->FreeHandle();
  // Done here and not left to the base class, because the messages sent during destruction can
  // lead to FreeCanvasHandles, which needs FCanvas.
  if (FHandle) DestroyHandle();
}

void TCustomControl::FreeCanvasHandles() { FCanvas->FreeHandle(); }

void TCustomControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    // With csCustomPaint set, WMPaint chooses PaintHandler, which calls PaintWindow and so Paint,
    // even if there are no child controls to draw.
    control_paint::AsCustomPaint(*this, [&] { TWinControl::Dispatch(Message); });
    return;
  }
  TWinControl::Dispatch(Message);
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
  control_paint::OnCanvas(*FCanvas, DC, [this] { Paint(); });
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
  Destroying();
  FCanvas->FreeHandle();
}

void TGraphicControl::Dispatch(TMessage& Message) {
  // The parent's PaintControls sends this with its device context in wParam, origin and clipping
  // already set, so Paint can draw from (0, 0).
  if (Message.Msg == WM_PAINT && Message.WParam) {
    control_paint::OnCanvas(*FCanvas, reinterpret_cast<HDC>(Message.WParam), [this] { Paint(); });
    return;
  }
  TControl::Dispatch(Message);
}

}  // namespace plat
