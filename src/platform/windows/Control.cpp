// TControl and the functions about controls in general: shift states, finding
// controls, mouse capture.

#include "platform/windows/ControlsState.h"

#include "platform/windows/Forms.h"
#include "platform/windows/Menus.h"

#include <algorithm>

namespace plat {

namespace ctlstate {

std::unordered_map<HWND, TWinControl*>& ControlMap() {
  // Lives as long as the process: exit handlers still destroy windows.
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}

// The control that asked for the mouse. A graphic control has no window, so the system's capture
// names its parent's window and this pointer tells which control inside it is meant. It can be
// stale; GetCaptureControl checks it against the system.
TControl* gCaptureControl = nullptr;
bool gStaticParams = false;

}  // namespace ctlstate

using namespace ctlstate;

bool NewStyleControls = true;

// Mouse messages carry Shift, Ctrl and the buttons in their key mask but not Alt, so Alt is asked
// from the keyboard. A negative GetKeyState means the key is down.
TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s.Include(ssShift);
  if (keys & MK_CONTROL) s.Include(ssCtrl);
  if (keys & MK_LBUTTON) s.Include(ssLeft);
  if (keys & MK_RBUTTON) s.Include(ssRight);
  if (keys & MK_MBUTTON) s.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) s.Include(ssAlt);
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) s.Include(ssCtrl);
  // Bit 29 of a key message's lParam is the Alt flag, so Alt is taken as it was for this message
  // rather than from the key state.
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

// Null for a window that no control in the map owns, such as a system window. Callers must expect
// that.
TWinControl* FindControl(HWND h) {
  auto& m = ControlMap();
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second;
}

// The remembered control counts only while the system's capture window is its own, or its parent's
// for a graphic control. If the capture has moved elsewhere, the control owning the capturing
// window is returned, which may be null.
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

// The old capture goes first, even when the new control cannot take one. A graphic control
// captures through its parent's window; with no parent it returns before the last line, so no
// capture is recorded for it.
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
  gCaptureControl = Control;
}

// The window under the point may belong to no control, so the search climbs the window parents to
// the first that does. A child found at that point then wins over the windowed control itself.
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
  // Messages sent by Perform go through this function object, so code that replaces WindowProc
  // sees them before WndProc does.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  FFont->OnChange = [this](TObject* s) { FontChanged(s); };
  FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// The alive flag drops first, so handlers further up the stack that hold a token stop touching the
// control. The system capture is released only if it is still this control's, but the global
// pointer is cleared either way so that it never dangles.
TControl::~TControl() {
  *FAlive = false;
  Destroying();
  if (gCaptureControl == this) {
    if (GetCaptureControl() == this) ReleaseCapture();
    gCaptureControl = nullptr;
  }
  ApplicationControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
}

// The self-parent test comes before the old parent is left, so a refused call changes nothing. The
// anchor base is taken anew at the end because it refers to the new parent's client size.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  UpdateAnchorRules();
}

void TControl::SetAnchors(TAnchors Value) {
  FAnchors = Value;
  UpdateAnchorRules();
}

// Records the bounds and the parent's client size that later moves are measured from. A size of -1
// means it is not known yet, as when the parent has no window; left and top anchors alone need no
// parent size.
void TControl::UpdateAnchorRules() {
  if (FAnchorMoving) return;
  FAnchorBounds = GetBoundsRect();
  FAnchorParentSize = TPoint(-1, -1);
  if (!FAnchors.Contains(akRight) && !FAnchors.Contains(akBottom)) return;
  if (FParent && FParent->HandleAllocated()) {
    TRect r;
    ::plat::GetClientRect(FParent->FHandle, &r);
    FAnchorParentSize = TPoint(r.Width(), r.Height());
  }
}

void TControl::AnchorTo(int ParentWidth, int ParentHeight) {
  if (FAlign != alNone || (!FAnchors.Contains(akRight) && !FAnchors.Contains(akBottom))) return;
  // With no known parent size there is nothing to measure a change from: this first call only
  // records the base, and the control moves from the next one on.
  if (FAnchorParentSize.X < 0) {
    FAnchorBounds = GetBoundsRect();
    FAnchorParentSize = TPoint(ParentWidth, ParentHeight);
    return;
  }
  // The change is taken from the recorded base, not from the last position. With a base parent
  // width of 200, Left 10 and Width 100, a parent of 250 gives dx 50: anchored left and right, the
  // width becomes 150; anchored right only, Left becomes 60.
  const int dx = ParentWidth - FAnchorParentSize.X;
  const int dy = ParentHeight - FAnchorParentSize.Y;
  int l = FAnchorBounds.Left, t = FAnchorBounds.Top, w = FAnchorBounds.Width(), h = FAnchorBounds.Height();
  if (FAnchors.Contains(akRight)) (FAnchors.Contains(akLeft) ? w : l) += dx;
  if (FAnchors.Contains(akBottom)) (FAnchors.Contains(akTop) ? h : t) += dy;
  // SetBounds calls UpdateAnchorRules, which this flag stops from replacing the base. Otherwise a
  // width clamped to 0 in a narrow parent would become the new base, and the control would not get
  // its old width back when the parent grows.
  FAnchorMoving = true;
  try {
    SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  } catch (...) {
    FAnchorMoving = false;
    throw;
  }
  FAnchorMoving = false;
}

// Negative sizes count as 0, and unchanged bounds return before any repaint or event.
// UpdateAnchorRules makes the new position the anchor base, unless AnchorTo is the one moving the
// control.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // Must be worked out before the fields are overwritten; a plain move must not fire Resize.
  bool sized = AWidth != FWidth || AHeight != FHeight;
  // The area being left is invalidated with the old bounds, and as not opaque, so the parent
  // erases its background there. The Invalidate after the assignments covers the new area.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  Invalidate();
  UpdateAnchorRules();
  RequestAlign();
  if (sized && !GetComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() { return TRect(0, 0, FWidth, FHeight); }

// The frame, which is the width less the client width, is kept: with Width 100 and client width
// 96, asking for 50 sets Width to 54.
void TControl::SetClientWidth(int Value) { SetWidth(FWidth - GetClientWidth() + Value); }
void TControl::SetClientHeight(int Value) { SetHeight(FHeight - GetClientHeight() + Value); }

// Adds up the offsets through the chain of parents. Without a parent, Left and Top already count
// as screen coordinates.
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

// The parent lays out its children again only if this control is aligned or the parent follows its
// children's bounds, so moving an unaligned control normally costs no layout.
void TControl::RequestAlign() {
  if (FParent && (FAlign != alNone || FParent->FAlignOnChildBounds)) FParent->Realign();
}

namespace {

// Moves a control to the top (end) or the bottom (start) of its parent's list.
template <class T>
void MoveInZOrder(std::vector<T*>& list, T* control, bool toTop) {
  // The list may not hold the control, in which case the order stays as it is.
  auto it = std::find(list.begin(), list.end(), control);
  if (it == list.end()) return;
  list.erase(it);
  if (toTop)
    list.push_back(control);
  else
    list.insert(list.begin(), control);
}

}  // namespace

void TControl::BringToFront() {
  if (!FParent) {
    if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
      BringWindowToTop(static_cast<TWinControl*>(this)->GetHandle());
    return;
  }
  // The parent keeps windowed and graphic children in two lists, so a control changes place only
  // among its own kind. For a control with a window, the system's order is then changed to match
  // the list; the flags leave place, size and activation alone.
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
  // Runs while FVisible still has its old value, so an exception raised here leaves the control as
  // it was.
  VisibleChanging();
  FVisible = Value;
  // Showing a form runs its OnShow, which may free it.
  const std::shared_ptr<const bool> alive = AliveToken();
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  if (*alive) RequestAlign();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  // A colour set directly ends the following of the parent. CMParentColorChanged also comes
  // through here and turns the flag on again afterwards.
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* Value) { FFont->Assign(Value); }

// Reached through the font's OnChange, so editing a property of the font cuts the link to the
// parent's font just as assigning a whole font does.
void TControl::FontChanged(TObject*) {
  FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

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
  // Cleared before the comparison, so setting the value the control already has still detaches it
  // from the parent.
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

// Once a window exists it holds the current text, since the user may have typed into it; FText
// serves controls without one.
UnicodeString TControl::GetText() {
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    return GetWindowTextW(static_cast<TWinControl*>(this)->FHandle);
  return FText;
}

void TControl::SetText(const UnicodeString& Value) {
  if (GetText() == Value) return;
  FText = Value;
  // The window's change notice runs the control's OnChange, which may free
  // the control: nothing of it is touched then.
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (FWindowed && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowTextW(static_cast<TWinControl*>(this)->FHandle, Value);
  if (!*Alive) return;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetName(const UnicodeString& NewName) {
  // Decided before the rename, while the old name can still be compared. A control named Button1
  // with the text Button1 takes its new name as text; one whose text is Save keeps it.
  bool changeText = FControlStyle.Contains(csSetCaption) && !GetComponentState().Contains(csLoading) &&
                    GetName() == GetText();
  TComponent::SetName(NewName);
  if (changeText) SetText(NewName);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

// A control without a window is painted on its parent's, so the rectangle is in the parent's
// coordinates. An opaque control covers its whole area, so the background need not be erased,
// which avoids flicker.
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

// Runs the handlers at once and returns their result. They may free the control, so a caller that
// goes on using it needs an alive token.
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
    // Without csDoubleClicks the second press becomes an ordinary one before anything else looks
    // at it, so two quick clicks give two Click events and no DblClick.
    if (!FControlStyle.Contains(csDoubleClicks)) {
      if (Message.Msg == WM_LBUTTONDBLCLK) Message.Msg = WM_LBUTTONDOWN;
      if (Message.Msg == WM_RBUTTONDBLCLK) Message.Msg = WM_RBUTTONDOWN;
      if (Message.Msg == WM_MBUTTONDBLCLK) Message.Msg = WM_MBUTTONDOWN;
    }
    // Tracks the button apart from csClicked, so that WMCancelMode knows whether a release is
    // still owed.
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
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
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

// Climbs to the topmost parent and tells it only if it is a form; the sender goes along in lParam
// so that receivers can tell who asked.
void TControl::SendCancelMode(TControl* Sender) {
  TControl* c = this;
  while (c->FParent) c = c->FParent;
  if (c->FWindowed && static_cast<TWinControl*>(c)->IsFormWindow())
    c->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Asking to release while another control has the capture does nothing, so a control cannot take
  // the mouse away from another by accident.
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

// Fine-grained wheels send small deltas: they add up, and every whole
// WHEEL_DELTA gives one step down or up.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  auto alive = AliveToken();
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  // True is also the answer when the event freed the control, so that the caller hands nothing
  // more to it.
  if (handled || !*alive) return true;
  // With a WHEEL_DELTA of 120, three deltas of 50 add up to 150: one step up, and 30 stays for the
  // next message. A delta of 240 gives two steps. The remainder is stored before each event, and
  // the result is that of the last step.
  FWheelAccumulator += WheelDelta;
  while (*alive && (FWheelAccumulator <= -WHEEL_DELTA || FWheelAccumulator >= WHEEL_DELTA)) {
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += WHEEL_DELTA;
      handled = DoMouseWheelDown(Shift, MousePos);
    } else {
      FWheelAccumulator -= WHEEL_DELTA;
      handled = DoMouseWheelUp(Shift, MousePos);
    }
  }
  return handled || !*alive;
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
  // Controls with csNoStdEvents still get the default handling and capture from the callers; only
  // the mouse events are left out.
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  MouseDown(Button, KeysToShiftState(m.Keys) + Shift, m.XPos, m.YPos);
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
  if (FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  MouseUp(Button, KeysToShiftState(m.Keys), m.XPos, m.YPos);
}

// Each mouse handler lets the default procedure see the message first (a
// control over a system class gets its behaviour there). The default
// procedure, the cancel mode and every event may free the control: each step
// goes on only while the control lives.
void TControl::WMLButtonDown(TMessage& Message) {
  auto alive = AliveToken();
  SendCancelMode(this);
  if (!*alive) return;
  DefaultHandler(Message);
  if (!*alive) return;
  // The capture makes the release arrive here even when the mouse has left the control. csClicked
  // marks a press begun here, which WMLButtonUp turns into Click.
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  DoMouseDown(Message, mbLeft, {});
}

void TControl::WMLButtonDblClk(TMessage& Message) {
  auto alive = AliveToken();
  SendCancelMode(this);
  if (!*alive) return;
  DefaultHandler(Message);
  if (!*alive) return;
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // csClicked is not set here, so the release after a double click gives no second Click. The
  // order of events is MouseDown, Click, MouseUp, DblClick, MouseDown with ssDouble, MouseUp.
  if (FControlStyle.Contains(csClickEvents)) DblClick();
  if (!*alive) return;
  DoMouseDown(Message, mbLeft, {ssDouble});
}

void TControl::WMLButtonUp(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive) return;
  if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (!*alive) return;
  if (FControlState.Contains(csClicked)) {
    // Cleared before Click runs, so a message handled inside the event, as when it shows a dialog,
    // cannot click a second time.
    FControlState.Exclude(csClicked);
    TWMMouse m(Message);
    // Releasing outside the control cancels the click, but MouseUp still follows below.
    if (PtInRect(GetClientRect(), m.Pos())) Click();
    if (!*alive) return;
  }
  DoMouseUp(Message, mbLeft);
}

void TControl::WMRButtonDown(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive) return;
  DoMouseDown(Message, mbRight, Message.Msg == WM_RBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
}
void TControl::WMRButtonUp(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive) return;
  DoMouseUp(Message, mbRight);
  // A windowed control's default procedure asked for its context menu; a
  // graphic control asks itself.
  if (!*alive || FWindowed || !FParent || !FParent->HandleAllocated()) return;
  TWMMouse m(Message);
  // Mouse messages carry client coordinates, while WM_CONTEXTMENU carries screen coordinates.
  TPoint p = ClientToScreen(m.Pos());
  Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FParent->GetHandle()), MAKELPARAM(p.X, p.Y));
}
void TControl::WMMButtonDown(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive) return;
  DoMouseDown(Message, mbMiddle, Message.Msg == WM_MBUTTONDBLCLK ? TShiftState{ssDouble} : TShiftState{});
}
void TControl::WMMButtonUp(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive) return;
  DoMouseUp(Message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& Message) {
  auto alive = AliveToken();
  DefaultHandler(Message);
  if (!*alive || FControlStyle.Contains(csNoStdEvents)) return;
  TWMMouse m(Message);
  MouseMove(KeysToShiftState(m.Keys), m.XPos, m.YPos);
}

namespace {
// The form that was offered the wheel message being handled: when the
// message climbs to it from the focused control, it is not asked again.
TControl* gWheelOfferedForm = nullptr;
}  // namespace

// The wheel goes to the focused control's form first (OnMouseWheel and its
// down and up events); what the form leaves goes to the control and climbs
// its parents.
void TControl::WMMouseWheel(TMessage& Message) {
  TWMMouseWheel m(Message);
  auto alive = AliveToken();
  TControl* form = GetParentForm(this);
  // The form has already been offered this message, before the control that had it first. Asking
  // again would run its wheel events twice for one turn of the wheel.
  if (form == this && gWheelOfferedForm == this) {
    DefaultHandler(Message);
    return;
  }
  TControl* const outerOffer = gWheelOfferedForm;
  // Puts the former value back on every way out, exceptions included, so a wheel message handled
  // inside another does not disturb the outer one.
  struct Restore {
    TControl* was;
    ~Restore() { gWheelOfferedForm = was; }
  } restore{outerOffer};
  if (form && form != this && form != outerOffer) {
    auto formAlive = form->AliveToken();
    if (form->DoMouseWheel(KeysToShiftState(m.Keys), m.WheelDelta, TPoint(m.XPos, m.YPos))) {
      Message.Result = 1;
      return;
    }
    if (!*alive) return;
    // Remembered only while the form lives, since its own event may have freed it.
    if (*formAlive) gWheelOfferedForm = form;
  }
  if (DoMouseWheel(KeysToShiftState(m.Keys), m.WheelDelta, TPoint(m.XPos, m.YPos)))
    Message.Result = 1;
  else if (*alive)
    DefaultHandler(Message);
}

void TControl::WMCancelMode(TMessage& Message) {
  DefaultHandler(Message);
  if (GetMouseCapture()) {
    SetMouseCapture(false);
    // Ends the press as a release at (-1, -1), outside the client area, so csClicked is cleared
    // and MouseUp fires but Click does not. The capture is already gone by then.
    if (FControlState.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
  } else {
    FControlState.Exclude(csLButtonDown);
  }
}

void TControl::WMContextMenu(TMessage& Message) {
  // A result other than 0 means the menu has already been dealt with.
  if (Message.Result != 0) return;
  // A menu asked for by keyboard has -1 instead of a position; it opens at the control's top left
  // corner and no child is looked up.
  const bool byKey = Message.LParam == -1;
  TPoint p = LParamToPoint(Message.LParam);
  if (FWindowed && !byKey) {
    // A graphic child under the point answers for itself first.
    TControl* child = static_cast<TWinControl*>(this)->ControlAtPos(ScreenToClient(p), false);
    if (child && child->FPopupMenu) {
      // The child gets the same screen position. If it shows no menu, for instance because its
      // AutoPopup is off, this control's own menu is tried next.
      Message.Result = child->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
      if (Message.Result) return;
    }
  }
  if (FPopupMenu && FPopupMenu->GetAutoPopup() && !GetComponentState().Contains(csDesigning)) {
    if (byKey) p = ClientToScreen(TPoint(0, 0));
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(p.X, p.Y);
    Message.Result = 1;
    return;
  }
  DefaultHandler(Message);
}

// Passes true instead of FVisible, because Invalidate would skip a control that has just been
// hidden and leave its picture on the parent. While hiding it also counts as not opaque, so the
// background is erased.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }
void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& Message) {
  if (!FParentFont || !FParent) return;
  // A sender may hand its font along (wParam set, lParam the TFont).
  TFont* f = Message.WParam && Message.LParam ? reinterpret_cast<TFont*>(Message.LParam) : FParent->GetFont();
  FFont->Assign(f);
  // Assigning the font can run FontChanged, which clears the flag; without this line the control
  // would follow its parent only once.
  FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& Message) {
  if (!FParentColor || !FParent) return;
  // With wParam set, the sender hands over the colour itself in lParam; otherwise the parent is
  // asked.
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

// The whole control counts as hit, as the point in the message is not looked at.
void TControl::CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }

}  // namespace plat
