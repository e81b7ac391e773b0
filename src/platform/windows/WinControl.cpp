// TWinControl: its window handle, showing, child controls and alignment, focus
// and tab order, bounds.

#include "platform/windows/ControlsState.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Forms.h"
#include "platform/windows/FreeAfterMessage.h"
#include "platform/windows/WinClass.h"

namespace plat {

using namespace ctlstate;

// ============================================================================
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // InsertControl and RemoveControl choose the list and the cast to TWinControl by this flag.
  FWindowed = true;
  FDefWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
}

// The order matters. Focus is given up while FParent still leads to the form, and the windows go
// before the child objects. RemoveControl takes each child out of its list and clears its FParent,
// so the loop ends and the child's own destructor does not call back into this control.
TWinControl::~TWinControl() {
  Destroying();
  if (FParent) RemoveFocus(true);
  if (FHandle) DestroyHandle();
  while (!FControls.empty() || !FWinControls.empty()) {
    TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(c);
    delete c;
  }
  // Leave the parent while this is still a windowed control: the parent's
  // bookkeeping treats it as one.
  if (FParent) FParent->RemoveControl(this);
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return FHandle;
}

// Ancestors get their windows first, from the root down, because CreateParams needs the parent's
// handle. CreateHandle tests FHandle again, so a window made in the meantime is not made twice.
void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  CreateHandle();
}

// Only the root of the parent chain decides: it must be a form or sit in a window given by
// SetParentWindow. GetClientRect asks this before it forces a window into being.
bool TWinControl::CanCreateHandle() const {
  const TWinControl* c = this;
  while (c->FParent) c = c->FParent;
  return c->IsFormWindow() || c->FParentWindow != nullptr;
}

// Has no effect on a control that has a parent control. An existing window moves to the new parent
// window; with a null Value it is destroyed instead, its text being kept in FText.
void TWinControl::SetParentWindow(HWND Value) {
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
  // With gStaticParams set the parent's handle is taken as it stands, even null. GetHandle would
  // create the parent's window just because GetClientRect wants to know the styles.
  if (FParent)
    Params.WndParent = gStaticParams ? FParent->FHandle : FParent->GetHandle();
  else
    Params.WndParent = FParentWindow;
  Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  // A child style without a parent window is refused before anything is created. A control over a
  // top-level style may pass with a null parent.
  if (!params.WndParent && (params.Style & WS_CHILD))
    throw EInvalidOperation(u"Control '" + GetName() + u"' has no parent window");
  // A control over a system class has that class's procedure as its default.
  WNDCLASSW wc;
  if (GetClassInfoW(params.WinClassName, &wc)) {
    FDefWndProc = wc.lpfnWndProc;
    // The class styles are added to those from CreateParams, so redrawing on resize and double
    // clicks stay on unless CreateParams was overridden to drop them.
    params.WindowClassStyle |= wc.style;
  } else {
    FDefWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); };
  }
  CreateWindowHandle(params);
  if (!FHandle) throw EOSError(u"Error creating window");
  Perform(WM_SETFONT, reinterpret_cast<WPARAM>(FFont->GetHandle()), 1);
}

TBrush* TWinControl::GetBrush() {
  // Made on first use in the colour the control has at that moment.
  if (!FBrush) {
    FBrush = std::make_unique<TBrush>();
    FBrush->SetColor(FColor);
  }
  return FBrush.get();
}

// The window is created without WS_VISIBLE whatever the parameters say; showing it is a separate
// step that starts in UpdateShowingInternal.
void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  FHandle = nullptr;
  HWND h = CreateWindowExW(
      Params.ExStyle, Params.WinClassName, Params.Caption, Params.Style & ~WS_VISIBLE, Params.X, Params.Y,
      Params.Width, Params.Height, Params.WndParent,
      [this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The first messages arrive while CreateWindowExW is still running. Taking the handle from
        // them lets handlers use FHandle and ControlMap already during creation. WM_NCDESTROY is
        // left out so that a dying window is not entered as the control's handle.
        if (!FHandle && msg != WM_NCDESTROY) {
          FHandle = hwnd;
          ControlMap()[hwnd] = this;
        }
        TMessage m(msg, w, l);
        MainWndProc(m);
        return m.Result;
      },
      Params.WindowClassStyle);
  FHandle = h;
  if (h) ControlMap()[h] = this;
}

namespace {
// The messages under way on this thread, innermost first, each linked to
// the one it runs inside.
struct TMessageFrame {
  explicit TMessageFrame(TWinControl* C) : Control(C), Alive(C->AliveToken()), Outer(Top()) { Top() = this; }
  // The last thing of MainWndProc: a control handed over during its
  // outermost message goes now.
  ~TMessageFrame() {
    // The frame leaves the chain before any deletion, so messages sent by the control's destructor
    // link to the outer frame and not to this one.
    Top() = Outer;
    if (!FreeAfter || !*Alive) return;
    // An outer frame of the same control still needs it, so the deletion is left to that frame. If
    // a control's message 1 sends it message 2 and both are marked, the end of 2 finds 1 and
    // returns; the end of 1 finds none and deletes.
    for (const TMessageFrame* O = Outer; O; O = O->Outer)
      if (O->Control == Control && *O->Alive) return;
    delete Control;
  }
  // The chain holds the frame's address, so a copy would unlink and delete a second time.
  TMessageFrame(const TMessageFrame&) = delete;
  TMessageFrame& operator=(const TMessageFrame&) = delete;
  static TMessageFrame*& Top() {
    thread_local TMessageFrame* Innermost = nullptr;
    return Innermost;
  }
  TWinControl* Control;
  std::shared_ptr<const bool> Alive;  // a frame of a control freed otherwise names nothing
  TMessageFrame* Outer;
  bool FreeAfter = false;
};
}  // namespace

// Marks every running frame of the control, and the outermost one deletes it when it ends. False
// means that no message of the control is under way: nothing was marked and nothing will be
// deleted here. The Alive test keeps a new control at a reused address from matching an old frame.
bool FreeAfterItsMessage(TWinControl* Control) {
  bool Busy = false;
  for (TMessageFrame* F = TMessageFrame::Top(); F; F = F->Outer)
    if (F->Control == Control && *F->Alive) F->FreeAfter = Busy = true;
  return Busy;
}

void TWinControl::MainWndProc(TMessage& Message) {
  // Declared outside the try block so that it ends last: a control marked for deletion still
  // exists while the catch clause passes it on.
  TMessageFrame frame(this);
  try {
    if (WindowProc)
      WindowProc(Message);
    else
      WndProc(Message);
  } catch (...) {
    // Exceptions stop here and do not travel through the window system's dispatching code.
    ApplicationHandleException(this);
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  // The creation's messages may run handlers that free the control.
  const std::shared_ptr<const bool> Alive = AliveToken();
  CreateWnd();
  if (!*Alive) return;
  // Later siblings lie in front of earlier ones.
  if (FParent && FHandle) {
    auto& sib = FParent->FWinControls;
    auto it = std::find(sib.begin(), sib.end(), this);
    // Finds the nearest later sibling with a window and goes directly behind it. For siblings A,
    // B, C, where B gets its window last, B is put behind C and so stays in front of A. With no
    // later window it goes to the top.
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
  // Children go first, so each saves its text and clears its own FHandle while its window still
  // exists. They stay in FWinControls and can get new windows later.
  for (TWinControl* c : FWinControls) c->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  // The window holds the current text while it exists. Bringing it back to FText lets CreateParams
  // hand it to the next window as its caption.
  if (FHandle) FText = GetWindowTextW(FHandle);
  DestroyWindowHandle();
}

// The map entry goes only after DestroyWindow, so messages sent during the destruction still find
// the control. FShowing is reset because UpdateShowingInternal acts only on a difference: left
// true, it would keep a new window from being shown.
void TWinControl::DestroyWindowHandle() {
  FControlState.Include(csDestroyingHandle);
  FreeCanvasHandles();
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
  // Without a window there is nothing to rebuild; the changed settings are read when one is
  // created.
  if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->FParent) {
    c = c->FParent;
    // Below an ancestor that does not show there is nothing to do now. When that ancestor is
    // shown, UpdateShowingInternal goes down through its children and reaches this control.
    if (!c->FShowing) return;
  }
  if (c->IsFormWindow() || c->FParentWindow) UpdateShowing();
}

void TWinControl::UpdateShowing() { UpdateShowingInternal(FParent ? FParent->FShowing : true); }

// When showing, the own window is created first and the children are shown before it, so it
// appears with its contents in place. When hiding, the control goes first and the children follow.
// A control that is still being read in counts as hidden.
void TWinControl::UpdateShowingInternal(bool ParentShows) {
  bool show = FVisible && ParentShows && !FControlState.Contains(csReadingState);
  if (show) {
    if (!FHandle) CreateHandle();
    // A copy is walked because creating and showing the children runs handlers that may change
    // FWinControls.
    std::vector<TWinControl*> kids = FWinControls;
    for (TWinControl* c : kids) c->UpdateShowingInternal(true);
  }
  if (FHandle && FShowing != show) {
    FShowing = show;
    // A form's OnShow or OnHide may free it.
    const std::shared_ptr<const bool> alive = AliveToken();
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      // Puts the old state back, so that the next update sees the difference again and retries. A
      // control freed by its handler must not be written to.
      if (*alive) FShowing = !show;
      throw;
    }
    if (!*alive) return;
  }
  if (!show) {
    std::vector<TWinControl*> kids = FWinControls;
    for (TWinControl* c : kids) c->UpdateShowingInternal(false);
  }
}

void TWinControl::SetCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  // A value set directly ends the following of the parent.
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
  // A nonzero WParam means that LParam carries the new value; otherwise it is read from the
  // parent. SetCtl3D clears FParentCtl3D when the value changes, so the flag is set again
  // afterwards.
  SetCtl3D(Message.WParam ? Message.LParam != 0 : FParent->FCtl3D);
  FParentCtl3D = true;
}

TControl* TWinControl::GetControl(int Index) const {
  int n = static_cast<int>(FControls.size());
  if (Index < 0 || Index >= GetControlCount()) throw EListError(u"List index out of bounds");
  // The index runs through the controls without a window first, then the windowed ones. With two
  // in FControls, index 3 gives FWinControls[1].
  return Index < n ? FControls[Index] : FWinControls[Index - n];
}

// FParent is simply overwritten, so a control that has another parent must first leave it through
// RemoveControl. The parent is set before the CM_PARENT messages because their handlers read it.
void TWinControl::InsertControl(TControl* AControl) {
  if (!AControl) return;
  if (AControl == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    // Walking up from here finds the case where the new child is already an ancestor; accepting it
    // would close the parent chain into a ring and make every walk to the root endless.
    for (TWinControl* p = this; p; p = p->FParent)
      if (p == w) throw EInvalidOperation(u"A control cannot have one of its children as its parent");
    FWinControls.push_back(w);
  } else {
    FControls.push_back(AControl);
  }
  AControl->FParent = this;
  AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    // With windows on both sides the child's window is moved over. If only the child has one, it
    // is destroyed, and UpdateControlState or a later request creates it under the new parent.
    if (w->FHandle && FHandle)
      ::plat::SetParent(w->FHandle, FHandle);
    else if (w->FHandle)
      w->DestroyHandle();
    w->UpdateControlState();
  } else if (FHandle) {
    AControl->Invalidate();
  }
  if (AControl->FAlign != alNone) Realign();
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
}

// Only detaches; the caller still owns the control. The notice goes out while the control is still
// in its list, and focus and pixels are dealt with while FParent is set, since both need the way
// up to the parent.
void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->FParent != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
  if (AControl->FWindowed) {
    TWinControl* w = static_cast<TWinControl*>(AControl);
    w->RemoveFocus(true);
    w->DestroyHandle();
    FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), w), FWinControls.end());
  } else {
    if (FHandle) AControl->InvalidateControl(AControl->FVisible, false);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  }
  if (gCaptureControl == AControl) gCaptureControl = nullptr;
  AControl->FParent = nullptr;
  // Runs after the control has left its list, so the remaining controls take over its room.
  if (AControl->FAlign != alNone) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) const {
  for (TControl* c = Control; c; c = c->FParent)
    if (c == this) return true;
  return false;
}

// Later controls lie in front, so both lists are searched backwards, the windowed ones first
// because they cover the others. CM_HITTEST gets the point relative to the control: for one at
// (10, 20), Pos (15, 22) becomes (5, 2).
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

// Passes one and the same message along and stops at the first control that sets a nonzero Result.
// NotifyControls differs: it reaches all controls in its copied list and ignores their results.
void TWinControl::Broadcast(TMessage& Message) {
  for (int i = 0; i < GetControlCount(); ++i) {
    GetControl(i)->WindowProc(Message);
    if (Message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT Msg) {
  TMessage m(Msg, 0, 0);
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  for (TControl* c : all) {
    m.Result = 0;
    c->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TWinControl::EnableAlign() {
  // Nested blocks count, and only the end of the outermost one realigns. A call without a matching
  // block is ignored.
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0) return;
  TRect r = GetClientRect();
  AlignControls(nullptr, r);
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // While the level is raised, Realign returns at once, so the SetBounds calls below cannot start
  // another alignment.
  ++FAlignLevel;
  std::vector<TControl*> all(FControls.begin(), FControls.end());
  all.insert(all.end(), FWinControls.begin(), FWinControls.end());
  // Each pass takes its strip off Rect and leaves the rest to the next. In a 200 x 100 area, a top
  // control 20 high leaves (0, 20, 200, 100), a left one 50 wide then gets 50 x 80, and a client
  // control gets (50, 20, 200, 100). Hidden controls take no room.
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : all) {
      if (c->FAlign != a || !c->FVisible) continue;
      switch (a) {
        case alTop:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), c->FHeight);
          // The height is read after SetBounds, so the strip taken off is the height the control
          // really has then.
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
  // Anchors are measured against the whole client area, not against what the aligned controls left
  // of Rect.
  if (FHandle) {
    TRect client;
    ::plat::GetClientRect(FHandle, &client);
    for (TControl* c : all) c->AnchorTo(client.Width(), client.Height());
  }
  --FAlignLevel;
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  // The control and each parent below the form must be visible and enabled. The form's own state
  // is not tested.
  for (TWinControl* c = this; c && c != static_cast<TWinControl*>(form); c = c->FParent)
    if (!(c->FVisible && c->GetEnabled())) return false;
  return true;
}

bool TWinControl::Focused() { return FHandle && ::plat::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) {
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
  // An existing window keeps the flag in its style too, so both are changed together; otherwise
  // CreateParams sets it later.
  if (FHandle) {
    LONG st = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE, Value ? (st | static_cast<LONG>(WS_TABSTOP)) : (st & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  auto& v = FParent->FWinControls;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// The tab order is the position in FWinControls, so setting it moves the control within that list.
// The limit is taken after the removal: with A, B, C, D, moving A to 2 gives B, C, A, D, and any
// value above 3 puts it last.
void TWinControl::SetTabOrder(int Value) {
  if (!FParent) return;
  auto& v = FParent->FWinControls;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end()) return;
  v.erase(it);
  Value = std::clamp(Value, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + Value, this);
}

// Each control is followed directly by everything inside it, so tabbing goes through a container
// before it reaches the next sibling.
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
  // A control that is not in the list starts the search just outside it: forward from n - 1, so
  // index 0 is tried first, and backward from 0, so n - 1 is.
  int start = it == list.end() ? (GoForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  do {
    // Adding n keeps the backward step from going below zero: from 0 with n = 4 it gives 3.
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    TWinControl* c = list[i];
    if (c == CurControl) continue;
    if ((!CheckTabStop || c->FTabStop) && (!CheckParent || c->FParent == this) && c->CanFocus()) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  // A search by tab stops goes through all nested controls; one that ignores them stays among the
  // direct children.
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop)) c->SetFocus();
}

void TWinControl::Invalidate() {
  // An opaque control covers its whole area itself, so erasing the background first would only
  // flicker.
  if (FHandle) InvalidateRect(FHandle, nullptr, FControlStyle.Contains(csOpaque) ? FALSE_ : TRUE_);
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// The offsets add up through the recursion: a child at (10, 5) in a control painted at (100, 50)
// lands at (110, 55). Children come after their parent and so lie over it, and they inherit its
// clip. SaveDC and RestoreDC keep one child's origin and clip from reaching the next.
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
  // The shift also moved aligned controls; this puts them back at their edges.
  Realign();
}

// Negative sizes become 0, and unchanged bounds end the call early. With a window this method
// moves only the window; it writes the fields itself only when there is none.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  if (FHandle) {
    // A WM_SIZE or WM_MOVE handler may free the control: nothing is left
    // to align then.
    const std::shared_ptr<const bool> alive = FAlive;
    SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!*alive) return;
  } else {
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
  }
  RequestAlign();
}

// The window's place is read in screen coordinates and made relative to the parent's client area:
// a window at (110, 100) whose parent's client area starts at (100, 80) gets FLeft 10 and FTop 20.
// Without a parent window the screen coordinates stay.
void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  TRect r;
  ::plat::GetWindowRect(FHandle, &r);
  HWND p = ::plat::GetParent(FHandle);
  if (p) {
    TPoint o(0, 0);
    ::plat::ClientToScreen(p, &o);
    r = TRect(r.Left - o.X, r.Top - o.Y, r.Right - o.X, r.Bottom - o.Y);
  }
  FLeft = r.Left;
  FTop = r.Top;
  FWidth = r.Width();
  FHeight = r.Height();
  UpdateAnchorRules();
}

// Asking for the size creates the window where that is possible. Otherwise the size is worked out
// from the styles CreateParams gives.
TRect TWinControl::GetClientRect() {
  if (!FHandle && CanCreateHandle()) HandleNeeded();
  if (FHandle) {
    TRect r;
    ::plat::GetClientRect(FHandle, &r);
    return r;
  }
  TCreateParams p;
  // The old value is put back on both ways out, so a call nested in another one does not switch
  // the flag off for the outer one.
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

}  // namespace plat
