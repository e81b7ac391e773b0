// The tracking loops of the skinned bars: arrows and page areas with their
// auto-repeat on a thread timer, and the thumb. Each runs its own message
// loop while the left button is held.

#include <algorithm>
#include <cstdlib>

#include "controls/WScroll.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/ScrollHooks.h"

namespace velt {

using namespace plat;

namespace {

// A quick click gets no repeat at all, because the first one comes after 200 ms. The timer is
// one-shot: after each repeated step the loop arms a new one with 80 ms.
constexpr UINT kFirstRepeat = 200;
constexpr UINT kNextRepeat = 80;
// Pixels across the bar, from the thumb's centre line. At a distance of 150 or more the thumb goes
// back to where the drag began.
constexpr int kNearBand = 150;
constexpr int kGridLineStep = 18;
constexpr int kMaxGridSteps = 1000;

// The auto-repeat timer: fires once and tells the loop by a thread message.
void CALLBACK_RepeatProc(HWND, UINT, UINT_PTR id, DWORD) {
  // Runs when the loop dispatches the timer's message. The step is left to the posted message,
  // which has no window and so comes back to the loop itself. Without the kill the timer would go
  // on firing every interval.
  KillTimer(nullptr, id);
  PostThreadMessage(WM_SKINSCROLL_REPEAT, 0, 0);
}

// A screen point in window coordinates.
TPoint InWindow(HWND Wnd, TPoint Screen) {
  TRect wr;
  GetWindowRect(Wnd, &wr);
  return TPoint(Screen.X - wr.Left, Screen.Y - wr.Top);
}

TPoint CursorInWindow(HWND Wnd) {
  TPoint cur;
  GetCursorPos(&cur);
  return InWindow(Wnd, cur);
}

// Right and bottom edges belong to the part, so a point on the line between two neighbours is
// inside both.
bool Inside(const TRect& r, TPoint p) { return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom; }

int Along(const TRect& r, bool vert) { return vert ? r.Top : r.Left; }
int AlongEnd(const TRect& r, bool vert) { return vert ? r.Bottom : r.Right; }
int Length(const TRect& r, bool vert) { return vert ? r.Height() : r.Width(); }

struct ScrollState {
  SCROLLINFO si;
  // The last position at which a full page still fits: with nMin 0, nMax 99 and nPage 10 it is 90,
  // showing 90 to 99.
  int maxPos() const { return si.nMax - static_cast<int>(si.nPage) + 1; }
  int clamp(int p) const { return std::min(std::max(p, si.nMin), maxPos()); }
};

ScrollState ReadScroll(HWND Wnd, int sb) {
  ScrollState s;
  s.si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  // On failure the state is a fresh SCROLLINFO, so the callers compute with its defaults and not
  // with half-filled fields.
  if (!GetScrollInfo(Wnd, sb, &s.si)) s.si = SCROLLINFO();
  return s;
}

// The message carries just the low 16 bits of the position: 70000 arrives as 4464. ReportTracked
// therefore also leaves the full value in the record while the message is being handled.
void SendScroll(HWND Wnd, bool vert, int code, int pos) {
  SendMessage(Wnd, vert ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
}

// Reports a position to the window as a tracked one.
void ReportTracked(HWND Wnd, bool vert, int code, int pos) {
  if (PSkinSBInfo info = GetSkinSBInfo(Wnd)) {
    info->ThumbTrack = true;
    info->ThumbPos = pos;
  }
  SendScroll(Wnd, vert, code, pos);
  // The record is looked up again because the window's handler may have detached it during the
  // send, which frees the record read above.
  if (PSkinSBInfo info = GetSkinSBInfo(Wnd)) info->ThumbTrack = false;
}

// The loop runs while the window is attached with this record, holds the
// capture and the left button is down.
bool StillTracking(HWND Wnd, PSkinSBInfo Info, const TDrawScroll* Panel) {
  // Info is compared as a pointer and not read, since it may be freed by now. GetKeyState follows
  // the messages already taken from the queue, so a release is still handled in the pass that
  // fetches it and ends the loop at the next test.
  return Panel->GetWnd() == Wnd && IsWindow(Wnd) && GetSkinSBInfo(Wnd) == Info && GetCapture() == Wnd &&
         (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
}

// What one arrow step moves: 18 for a grid; else the positions one pixel
// of free track stands for, at least 1 (and 1 when the thumb has no length
// or fills the track).
int LineStep(TWndType Type, bool Vert, int Range, int ThumbLen, int FreeLen) {
  if (Type == wtGrid) return kGridLineStep;
  if (ThumbLen <= 0 || FreeLen <= 0) return 1;
  // With a range of 1000 and 200 pixels of free track a vertical step is 5 and a horizontal one
  // 2000 / 200 + 1 = 11. A range of 50 would give a vertical 0, which is raised to 1 so that the
  // arrow still moves.
  return std::max(Vert ? Range / FreeLen : 2 * Range / FreeLen + 1, 1);
}

// Runs its action when the scope ends, also through an exception.
template <class F>
struct AtExit {
  F f;
  ~AtExit() { f(); }
};
// An aggregate without a constructor needs this guide so that AtExit done{lambda} can deduce F.
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

// Nothing scrolls at the press itself: steps come from the repeat timer and from the release
// inside the part. The position is counted on in p from where it stood at the press, and p may run
// past the ends, as just the reported value is clamped.
void TDrawScroll::ArrowPageLoop(TBarElem Elem, int Command) {
  HWND wnd = FWnd;
  PSkinSBInfo info = GetSkinSBInfo(wnd);
  if (!info) return;
  bool vert = FVert;
  int sb = vert ? SB_VERT : SB_HORZ;
  TBarElemRects e = GetBarElemRects(wnd, Bar(), false);
  TRect pressed = e[Elem];
  // The pressed area is the track on one side of the thumb. With a track from 18 to 200 and a
  // thumb from 60 to 90, page up covers 18 to 60 and page down 90 to 200. It stays as it was at
  // the press even when the thumb moves into it.
  if (Elem == beBG) {
    if (Command == SB_PAGEUP)
      (vert ? pressed.Bottom : pressed.Right) = Along(e[beThumb], vert);
    else
      (vert ? pressed.Top : pressed.Left) = AlongEnd(e[beThumb], vert);
  }
  ScrollState st = ReadScroll(wnd, sb);
  int p = GetScrollPos(wnd, sb);
  int thumbLen = Length(e[beThumb], vert);
  int freeLen = Length(e[beBG], vert) - thumbLen;
  int range = st.si.nMax - static_cast<int>(st.si.nPage) - st.si.nMin + 1;
  int lineStep = LineStep(info->WndType, vert, range, thumbLen, freeLen);
  int page = st.si.nPage ? static_cast<int>(st.si.nPage) : 20;
  auto advance = [&] {
    switch (Command) {
      case SB_LINEDOWN: p += lineStep; break;
      case SB_LINEUP: p -= lineStep; break;
      case SB_PAGEDOWN: p += page; break;
      default: p -= page; break;
    }
  };
  TBarPosCode code = Elem == beArrow1 ? (vert ? bpcVArrowU : bpcHArrowL)
                   : Elem == beArrow2 ? (vert ? bpcVArrowD : bpcHArrowR)
                   : Command == SB_PAGEUP ? (vert ? bpcVPageU : bpcHPageL)
                                          : (vert ? bpcVPageD : bpcHPageR);
  TPoint origin = GetScrollBarRect(wnd, Bar()).TopLeft();
  bool disabled = NothingToScroll();
  WithCanvas([&](TCanvas* c) {
    DrawPart(c, origin, code, pressed, true, disabled && Elem != beBG);
    DrawPart(c, origin, vert ? bpcVThumb : bpcHThumb, e[beThumb], false, false);
  });
  info->Tracking = true;
  FInLoop = true;
  FLoopPressed = code;
  // The capture goes to the attached window, not to this panel, so the release arrives with that
  // window's handle, which the loop tests for.
  SetCapture(wnd);
  UINT_PTR timer = SetTimer(nullptr, 0, kFirstRepeat, &CALLBACK_RepeatProc);
  // The lambda refers to the variable timer, so it kills the one armed last. The record is written
  // to only after the lookup proves that it still exists.
  AtExit done{[&] {
    KillTimer(nullptr, timer);
    FInLoop = false;
    FLoopPressed = bpcNone;
    if (IsWindow(wnd)) {
      if (GetCapture() == wnd) ReleaseCapture();
      if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, FALSE_);
      if (GetSkinSBInfo(wnd) == info) info->Tracking = false;
    }
  }};
  MSG msg;
  while (StillTracking(wnd, info, this)) {
    if (!GetNestedMessage(&msg)) break;  // a quit ends the loop and stays for the application
    if (!msg.hwnd && msg.message == WM_SKINSCROLL_REPEAT) {
      if (!Inside(pressed, CursorInWindow(wnd))) continue;  // auto-repeat ends for this press
      advance();
      ReportTracked(wnd, vert, info->WndType == wtGrid || info->WndType == wtScollBox ? SB_THUMBPOSITION : SB_THUMBTRACK,
                    st.clamp(p));
      if (!StillTracking(wnd, info, this)) break;
      WithCanvas([&](TCanvas* c) { DrawBar(c, nullptr, code); });
      timer = SetTimer(nullptr, 0, kNextRepeat, &CALLBACK_RepeatProc);
    } else if (msg.message == WM_LBUTTONUP && msg.hwnd == wnd) {
      // A release outside the part adds no step, but steps already repeated stay.
      if (!Inside(pressed, InWindow(wnd, msg.pt))) break;
      for (int i = 0; i < kMaxGridSteps; ++i) {
        advance();
        int before = GetScrollPos(wnd, sb);
        int pos = st.clamp(p);
        if (info->WndType == wtListView) {
          ReportTracked(wnd, vert, SB_THUMBTRACK, pos);
        } else {
          SCROLLINFO si;
          si.fMask = SIF_POS | SIF_TRACKPOS;
          si.nPos = pos;
          si.nTrackPos = pos;
          // The bar is set before the messages go out, so a handler that reads the position from
          // the bar finds the new one. A list view gets the tracked message instead and its bar is
          // not set here.
          SetScrollInfo(wnd, sb, &si, FALSE_);
          SendScroll(wnd, vert, SB_THUMBPOSITION, pos);
          SendScroll(wnd, vert, SB_ENDSCROLL, 0);
        }
        if (!IsWindow(wnd) || GetSkinSBInfo(wnd) != info || info->WndType != wtGrid) break;
        // A grid that did not move under one step keeps stepping.
        int now = GetScrollPos(wnd, sb);
        bool forward = Command == SB_LINEDOWN || Command == SB_PAGEDOWN;
        // The handler may put the old position back when a step is too small for it. As p keeps
        // growing, a grid at 0 is offered 18, then 36, then 54, until it moves or is at its end.
        // With a last position of 100, reaching 82 also ends the stepping.
        if (now != before || (forward ? now >= st.maxPos() : now <= st.si.nMin) || now >= st.maxPos() - kGridLineStep)
          break;
      }
      if (IsWindow(wnd) && GetSkinSBInfo(wnd) == info)
        WithCanvas([&](TCanvas* c) { DrawBar(c, nullptr, bpcNone); });
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

// Each position is computed afresh from the cursor and the state read at the press, so rounding
// does not add up over a long drag and returning the cursor returns the position.
void TDrawScroll::ThumbLoop() {
  HWND wnd = FWnd;
  PSkinSBInfo info = GetSkinSBInfo(wnd);
  if (!info) return;
  bool vert = FVert;
  int sb = vert ? SB_VERT : SB_HORZ;
  TBarElemRects e = GetBarElemRects(wnd, Bar(), false);
  TRect thumb = e[beThumb];
  ScrollState st = ReadScroll(wnd, sb);
  int startPos = st.si.nPos;
  int range = st.si.nMax - static_cast<int>(st.si.nPage) - st.si.nMin + 1;
  int trackStart = AlongEnd(e[beArrow1], vert), trackEnd = Along(e[beArrow2], vert);
  int thumbLen = Length(thumb, vert);
  int freeLen = trackEnd - trackStart - thumbLen;
  auto alongOf = [&](TPoint p) { return vert ? p.Y : p.X; };
  auto acrossOf = [&](TPoint p) { return vert ? p.X : p.Y; };
  int centreAcross = vert ? (thumb.Left + thumb.Right) / 2 : (thumb.Top + thumb.Bottom) / 2;
  auto near = [&](TPoint p) { return std::abs(acrossOf(p) - centreAcross) < kNearBand; };
  TPoint cur = InWindow(wnd, FPressPt);
  // The distance from the thumb's start to the pressed point is kept, so the thumb does not jump
  // to the cursor at the first move.
  int grab = alongOf(cur) - Along(thumb, vert);
  auto posAt = [&](TPoint p) {
    if (freeLen <= 0) return startPos;  // no free track: the thumb cannot move
    // For positions 0 to 90 (range 90), a track from 18 to 218 and a thumb of 20, 180 pixels are
    // free. A thumb start at 108 is 90 pixels along and gives 90 * 90 / 180 = 45. MulDiv rounds
    // and multiplies in 64 bits, so large ranges do not overflow.
    return st.clamp(st.si.nMin + MulDiv(alongOf(p) - grab - trackStart, range, freeLen));
  };
  auto thumbAt = [&](int from) {
    // A vertical thumb stops one pixel before the second arrow: with the track ending at 218 and a
    // length of 20, its top goes no further than 197. The track's start is applied last and wins
    // when there is no room.
    int limit = vert ? trackEnd - 1 : trackEnd;
    from = std::max(std::min(from, limit - thumbLen), trackStart);
    TRect r = thumb;
    if (vert) {
      r.Top = from;
      r.Bottom = from + thumbLen;
    } else {
      r.Left = from;
      r.Right = from + thumbLen;
    }
    return r;
  };
  TPoint origin = GetScrollBarRect(wnd, Bar()).TopLeft();
  TBarPosCode code = vert ? bpcVThumb : bpcHThumb;
  WithCanvas([&](TCanvas* c) { DrawPart(c, origin, code, thumb, true, false); });
  info->Tracking = true;
  FInLoop = true;
  SetCapture(wnd);
  FLoopPressed = code;
  AtExit done{[&] {
    FInLoop = false;
    FLoopPressed = bpcNone;
    FLoopHasThumb = false;
    if (IsWindow(wnd)) {
      if (GetCapture() == wnd) ReleaseCapture();
      if (GetSkinSBInfo(wnd) == info) info->Tracking = false;
      if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, FALSE_);
    }
  }};
  MSG msg;
  TPoint last = cur;
  while (StillTracking(wnd, info, this)) {
    if (!GetNestedMessage(&msg)) break;
    if (msg.message == WM_MOUSEMOVE && msg.hwnd == wnd) {
      // The pressed look goes by the cursor point before this move, while the position and the
      // thumb go by the new one.
      bool wasNear = near(last);
      last = InWindow(wnd, msg.pt);
      int pos = startPos;
      TRect shown = thumb;
      if (near(last)) {
        pos = posAt(last);
        shown = thumbAt(alongOf(last) - grab);
      }
      // The look is stored before the window is told, because its handler may cause the panel to
      // paint while the message is still being handled.
      FLoopThumb = shown;
      FLoopHasThumb = true;
      FLoopPressed = wasNear ? code : bpcNone;
      ReportTracked(wnd, vert, SB_THUMBTRACK, pos);
      if (!StillTracking(wnd, info, this)) break;
      WithCanvas([&](TCanvas* c) { DrawBar(c, &shown, wasNear ? code : bpcNone); });
    } else if (msg.message == WM_LBUTTONUP && msg.hwnd == wnd) {
      last = InWindow(wnd, msg.pt);
      // Moves this far off report the starting position, so the release has nothing to add.
      if (!near(last)) break;
      int pos = posAt(last);
      if (info->WndType == wtListView) {
        ReportTracked(wnd, vert, SB_THUMBTRACK, pos);
      } else {
        SCROLLINFO si;
        si.fMask = SIF_POS | SIF_TRACKPOS;
        si.nPos = pos;
        si.nTrackPos = pos;
        SetScrollInfo(wnd, sb, &si, FALSE_);
        SendScroll(wnd, vert, SB_THUMBPOSITION, pos);
        SendScroll(wnd, vert, SB_ENDSCROLL, 0);
      }
      break;
    } else {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

}  // namespace velt
