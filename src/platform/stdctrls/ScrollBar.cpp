/*
 * Implements a self-drawn scroll bar and a scrolling container. In the scroll bar, mouse, timer
 * and keyboard input becomes a scroll code, which StepFor or a thumb drag turns into a position;
 * Scroll offers it to OnScroll and then stores it. The scroll box uses the window's own scroll
 * bars instead: UpdateScrollBars derives their range from the children, and ScrollTo physically
 * moves the children, with FScroll recording how far.
 */
#include "platform/stdctrls/ScrollBar.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Forms.h"

namespace plat {

namespace {
// Both delays are in milliseconds: the wait before a held step first repeats, then the pace of the
// repeats.
constexpr UINT kRepeatFirstDelay = 500;
constexpr UINT kRepeatRate = 50;
constexpr int kMinThumb = 8;
}  // namespace

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 121;
  FHeight = GetSystemMetrics(SM_CYHSCROLL);
  if (FHeight <= 0) FHeight = 17;
  FControlStyle.Exclude(csDoubleClicks);
  FControlStyle.Include(csOpaque);
  SetTabStop(true);
}

TScrollBar::~TScrollBar() { Destroying(); }

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // Width and height change places, turning the bar on its side.
  SetBounds(FLeft, FTop, FHeight, FWidth);
  Invalidate();
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
  // Thrown before any field changes, so a bad range leaves the bar as it was; a position outside a
  // valid range is clamped instead.
  if (AMax < AMin) throw EScrollBarRange(u"Scroll bar property out of range");
  APosition = std::clamp(APosition, AMin, AMax);
  const bool moved = APosition != FPosition;
  if (!moved && AMin == FMin && AMax == FMax) return;
  FMin = AMin, FMax = AMax, FPosition = APosition;
  Invalidate();
  // The fields are already stored, so an OnChange handler reads the new values; a change of range
  // alone does not call it.
  if (moved) Change();
}

void TScrollBar::Change() {
  if (OnChange) OnChange(this);
}

int TScrollBar::ArrowSize() {
  const int across = FKind == sbHorizontal ? FHeight : FWidth;
  // Arrows are square until the bar gets too short: 17 across but only 20 long gives two arrows of
  // 10 and no track.
  return std::min(across, Length() / 2);
}

// Empty when the bar is disabled, has no range or lacks room for the smallest thumb. For a bar 121
// by 17 at 50 of 0 to 100, the arrows take 17 each, the track is 87, the thumb 17, and it starts
// at 17 + 50 * 70 / 100 = 52.
TRect TScrollBar::ThumbRect() {
  const int arrow = ArrowSize();
  const int track = Length() - 2 * arrow;
  const long long range = static_cast<long long>(FMax) - FMin;
  if (!FEnabled || range <= 0 || track < kMinThumb) return TRect();
  int thumb = std::max(kMinThumb, std::min(track / 2, FKind == sbHorizontal ? FHeight : FWidth));
  if (thumb > track) thumb = track;
  const int start = arrow + static_cast<int>((static_cast<long long>(FPosition) - FMin) * (track - thumb) / range);
  return FKind == sbHorizontal ? TRect(start, 0, start + thumb, FHeight) : TRect(0, start, FWidth, start + thumb);
}

// The inverse of ThumbRect: takes where the thumb should start and rounds to the nearest position.
// In the same 121 pixel bar, 52 lies 35 into a span of 70, and (35 * 100 + 35) / 70 gives 50
// again.
int TScrollBar::PosAt(int Along) {
  const int arrow = ArrowSize();
  TRect t = ThumbRect();
  const int thumb = FKind == sbHorizontal ? t.Width() : t.Height();
  const int span = Length() - 2 * arrow - thumb;
  if (span <= 0) return FMin;
  const long long range = static_cast<long long>(FMax) - FMin;
  const long long at = std::clamp(Along - arrow, 0, span);
  return static_cast<int>(FMin + (at * range + span / 2) / span);
}

TScrollCode TScrollBar::HitCode(TPoint P) {
  const int a = Along(P), arrow = ArrowSize();
  if (a < arrow) return scLineUp;
  if (a >= Length() - arrow) return scLineDown;
  TRect t = ThumbRect();
  const int t0 = FKind == sbHorizontal ? t.Left : t.Top, t1 = FKind == sbHorizontal ? t.Right : t.Bottom;
  // Without a thumb, each half of the track still pages in its own direction.
  if (t.IsEmpty()) return a < Length() / 2 ? scPageUp : scPageDown;
  if (a < t0) return scPageUp;
  if (a >= t1) return scPageDown;
  return scTrack;
}

void TScrollBar::Scroll(TScrollCode Code, int Pos) {
  auto alive = AliveToken();
  if (OnScroll) OnScroll(this, Code, Pos);
  // The handler may have freed the bar. Until it returns, FPosition still holds the old value.
  if (!*alive) return;
  SetPosition(Pos);
}

void TScrollBar::StepFor(TScrollCode Code) {
  // Wider than the position, so a step near the limits of int cannot overflow before it is
  // clamped.
  long long to = FPosition;
  switch (Code) {
    case scLineUp: to -= FSmallChange; break;
    case scLineDown: to += FSmallChange; break;
    case scPageUp: to -= FLargeChange; break;
    case scPageDown: to += FLargeChange; break;
    case scTop: to = FMin; break;
    case scBottom: to = FMax; break;
    default: return;
  }
  // A step at the end of the range still reaches OnScroll, with an unchanged position.
  Scroll(Code, static_cast<int>(std::clamp<long long>(to, FMin, FMax)));
}

void TScrollBar::KeyDown(WORD& Key, TShiftState Shift) {
  auto alive = AliveToken();
  TCustomControl::KeyDown(Key, Shift);
  if (!*alive || !FEnabled) return;
  const bool horz = FKind == sbHorizontal;
  switch (Key) {
    // Arrow keys work only along the bar's own direction; the paging, Home and End keys work in
    // both.
    case VK_LEFT: if (horz) StepFor(scLineUp); break;
    case VK_RIGHT: if (horz) StepFor(scLineDown); break;
    case VK_UP: if (!horz) StepFor(scLineUp); break;
    case VK_DOWN: if (!horz) StepFor(scLineDown); break;
    case VK_PRIOR: StepFor(scPageUp); break;
    case VK_NEXT: StepFor(scPageDown); break;
    case VK_HOME: StepFor(scTop); break;
    case VK_END: StepFor(scBottom); break;
    default: break;
  }
}

void TScrollBar::StopTracking() {
  const bool was = FHeldCode != -1 || FThumbDrag;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this method; that
  // second pass finds nothing held and does not release again.
  FHeldCode = -1;
  FThumbDrag = false;
  if (!HandleAllocated()) return;
  KillTimer(GetHandle(), kRepeatTimer);
  if (was && GetCapture() == GetHandle()) ReleaseCapture();
  if (was) Invalidate();
}

void TScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!FEnabled) return;
      if (FTabStop && CanFocus()) SetFocus();
      const TPoint p = LParamToPoint(Message.LParam);
      const TScrollCode code = HitCode(p);
      StopTracking();
      // Capture keeps moves and the release coming while the pointer is outside the bar.
      if (HandleAllocated()) SetCapture(GetHandle());
      if (code == scTrack) {
        TRect t = ThumbRect();
        FThumbDrag = true;
        // Remembers where the thumb was gripped so it does not jump. Gripped at 60 with its start
        // at 52, the offset is 8; moving to 67 puts the start at 59, which PosAt turns into 60.
        FDragOffset = Along(p) - (FKind == sbHorizontal ? t.Left : t.Top);
        return;
      }
      // Held down, the step repeats after a first delay while the button
      // stays down.
      FHeldCode = code;
      // Started before the step, because the step runs user handlers and no member is used after
      // it.
      if (HandleAllocated()) SetTimer(GetHandle(), kRepeatTimer, kRepeatFirstDelay);
      StepFor(code);
      return;
    }
    case WM_MOUSEMOVE:
      if (FThumbDrag) {
        const int pos = PosAt(Along(LParamToPoint(Message.LParam)) - FDragOffset);
        if (pos != FPosition) Scroll(scTrack, pos);
      }
      return;
    case WM_LBUTTONUP: {
      // Saved because StopTracking clears the flag; the drag then ends with a scPosition at the
      // place already reached.
      const bool dragged = FThumbDrag;
      StopTracking();
      if (dragged) Scroll(scPosition, FPosition);
      return;
    }
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      StopTracking();
      return;
    case CM_ENABLEDCHANGED:
      if (!GetEnabled()) StopTracking();
      Invalidate();
      break;
    case WM_TIMER:
      if (Message.WParam != kRepeatTimer) break;
      // A tick that arrives after the press ended or the bar was disabled just shuts the timer
      // off.
      if (FHeldCode == -1 || !FEnabled) {
        StopTracking();
        return;
      }
      // Setting the same timer again replaces the long first delay with the short repeat interval.
      SetTimer(GetHandle(), kRepeatTimer, kRepeatRate);
      {
        // The step repeats only while the pointer is over its part.
        TPoint p = ScreenToClient(Mouse->GetCursorPos());
        if (HitCode(p) == FHeldCode) StepFor(static_cast<TScrollCode>(FHeldCode));
      }
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TScrollBar::Paint() {
  TCanvas* c = GetCanvas();
  HDC dc = c->GetHandle();
  const int arrow = ArrowSize();
  // The arrows look disabled when there is nothing to scroll, even on an enabled bar.
  const UINT off = FEnabled && FMax > FMin ? 0u : UINT(DFCS_INACTIVE);
  const bool horz = FKind == sbHorizontal;
  TRect first = horz ? TRect(0, 0, arrow, FHeight) : TRect(0, 0, FWidth, arrow);
  TRect last = horz ? TRect(FWidth - arrow, 0, FWidth, FHeight) : TRect(0, FHeight - arrow, FWidth, FHeight);
  const UINT pushedFirst = FHeldCode == scLineUp ? UINT(DFCS_PUSHED) : 0u;
  const UINT pushedLast = FHeldCode == scLineDown ? UINT(DFCS_PUSHED) : 0u;
  DrawFrameControl(dc, &first, DFC_SCROLL, (horz ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | off | pushedFirst);
  DrawFrameControl(dc, &last, DFC_SCROLL, (horz ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | off | pushedLast);
  TRect track = horz ? TRect(arrow, 0, FWidth - arrow, FHeight) : TRect(0, arrow, FWidth, FHeight - arrow);
  c->GetBrush()->SetColor(clScrollBar);
  c->FillRect(track);
  TRect thumb = ThumbRect();
  if (thumb.IsEmpty()) return;
  c->GetBrush()->SetColor(clBtnFace);
  c->FillRect(thumb);
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

// ---- TScrollBox ----

TScrollBox::TScrollBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle.Include(csAcceptsControls);
  FAlignOnChildBounds = true;
  FWidth = 185;
  FHeight = 41;
}

TScrollBox::~TScrollBox() { Destroying(); }

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border is a window style chosen in CreateParams, so it takes a new window to change it.
  RecreateWnd();
}

void TScrollBox::SetAutoScroll(bool Value) {
  if (FAutoScroll == Value) return;
  FAutoScroll = Value;
  // Returns the children to their unscrolled places before the bars disappear.
  if (!Value) ScrollTo(0, 0);
  UpdateScrollBars();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (FBorderStyle == bsSingle) {
    if (NewStyleControls && FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TScrollBox::AlignControls(TControl* AControl, TRect& Rect) {
  TCustomControl::AlignControls(AControl, Rect);
  UpdateScrollBars();
}

void TScrollBox::UpdateScrollBars() {
  // Showing or hiding a bar resizes the client area, and the resulting WM_SIZE leads back here;
  // the flag stops that recursion.
  if (!HandleAllocated() || FUpdatingBars) return;
  FUpdatingBars = true;
  // The children's extent in unscrolled coordinates; aligned children fill
  // the client area and never make it scroll.
  int right = 0, bottom = 0;
  for (int i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (!c->GetVisible() || c->GetAlign() != alNone) continue;
    // Scrolling moves the children themselves, so the offset is added back: left -30, width 100
    // and offset 50 give an extent of 120.
    right = std::max(right, c->GetLeft() + c->GetWidth() + FScroll.X);
    bottom = std::max(bottom, c->GetTop() + c->GetHeight() + FScroll.Y);
  }
  FRange = FAutoScroll ? TSize(right, bottom) : TSize(0, 0);
  for (int bar : {SB_HORZ, SB_VERT}) {
    // Read afresh for each bar, since the horizontal one may just have taken height from the
    // client area.
    TRect client = GetClientRect();
    const int page = bar == SB_HORZ ? client.Width() : client.Height();
    const int range = bar == SB_HORZ ? FRange.cx : FRange.cy;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // nMax is inclusive: a range of 300 on a page of 200 sets 299, and the last reachable position
    // is 299 - 200 + 1 = 100.
    si.nMax = range > page ? range - 1 : 0;
    si.nPage = range > page ? UINT(page) : 0u;
    si.nPos = bar == SB_HORZ ? FScroll.X : FScroll.Y;
    SetScrollInfo(GetHandle(), bar, &si, TRUE_);
    ShowScrollBar(GetHandle(), bar, range > page ? TRUE_ : FALSE_);
  }
  // The bars may have taken room from the client area: keep the offsets
  // within what can still scroll.
  TRect client = GetClientRect();
  const int maxX = std::max(0, int(FRange.cx) - client.Width()), maxY = std::max(0, int(FRange.cy) - client.Height());
  // Cleared before ScrollTo, so that a realignment it sets off can update the bars again.
  FUpdatingBars = false;
  if (FScroll.X > maxX || FScroll.Y > maxY) ScrollTo(std::min(FScroll.X, maxX), std::min(FScroll.Y, maxY));
}

void TScrollBox::ScrollTo(int X, int Y) {
  // Only the lower bound is enforced here; DoScroll and UpdateScrollBars limit the upper one
  // themselves.
  X = std::max(0, X), Y = std::max(0, Y);
  const int dx = FScroll.X - X, dy = FScroll.Y - Y;
  if (dx == 0 && dy == 0) return;
  // Stored before the children move, with alignment held off until all have moved, so their extent
  // is not computed halfway through.
  FScroll = TPoint(X, Y);
  DisableAlign();
  for (int i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    if (c->GetAlign() != alNone) continue;
    c->SetBounds(c->GetLeft() + dx, c->GetTop() + dy, c->GetWidth(), c->GetHeight());
  }
  EnableAlign();
  if (HandleAllocated()) {
    SetScrollPos(GetHandle(), SB_HORZ, X, TRUE_);
    SetScrollPos(GetHandle(), SB_VERT, Y, TRUE_);
    Invalidate();
  }
}

void TScrollBox::ScrollInView(TControl* AControl) {
  // Works for direct children only, as their positions are relative to this client area.
  if (!AControl || AControl->GetParent() != this) return;
  TRect client = GetClientRect();
  int x = FScroll.X, y = FScroll.Y;
  // Scrolls by the smallest amount that helps. For a control wider than the view, the left edge
  // wins: left 150, width 300, client 200 overshoots by 250, but min picks 150 and the left edge
  // lands at 0. The vertical case works alike.
  if (AControl->GetLeft() < 0) x += AControl->GetLeft();
  else if (AControl->GetLeft() + AControl->GetWidth() > client.Right)
    x += std::min(AControl->GetLeft(), AControl->GetLeft() + AControl->GetWidth() - client.Right);
  if (AControl->GetTop() < 0) y += AControl->GetTop();
  else if (AControl->GetTop() + AControl->GetHeight() > client.Bottom)
    y += std::min(AControl->GetTop(), AControl->GetTop() + AControl->GetHeight() - client.Bottom);
  ScrollTo(x, y);
}

void TScrollBox::DoScroll(int Bar, int Code) {
  TRect client = GetClientRect();
  const int page = Bar == SB_HORZ ? client.Width() : client.Height();
  const int range = Bar == SB_HORZ ? FRange.cx : FRange.cy;
  const int maxPos = std::max(0, range - page);
  int pos = Bar == SB_HORZ ? FScroll.X : FScroll.Y;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  switch (Code) {
    case SB_LINEUP: pos -= 8; break;
    case SB_LINEDOWN: pos += 8; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = maxPos; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // The message itself carries just 16 bits of position, so the full drag position is fetched
      // from the bar.
      if (GetScrollInfo(GetHandle(), Bar, &si)) pos = si.nTrackPos;
      break;
    default: return;
  }
  pos = std::clamp(pos, 0, maxPos);
  if (Bar == SB_HORZ)
    ScrollTo(pos, FScroll.Y);
  else
    ScrollTo(FScroll.X, pos);
}

void TScrollBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The low word holds the scroll code.
    case WM_HSCROLL: DoScroll(SB_HORZ, LOWORD(Message.WParam)); return;
    case WM_VSCROLL: DoScroll(SB_VERT, LOWORD(Message.WParam)); return;
    case WM_SIZE:
      // The base class handles the new size first, so the bars are computed from the settled
      // layout.
      TCustomControl::Dispatch(Message);
      UpdateScrollBars();
      return;
    case CM_CONTROLCHANGE:
      TCustomControl::Dispatch(Message);
      UpdateScrollBars();
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

}  // namespace plat
