// The message queue, sending and dispatching, default window handling and
// window timers.

#include "platform/windows/WinState.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/system/Exceptions.h"
#include "platform/system/Threads.h"

namespace plat {

namespace winsys {

// Both bounds are inclusive, and the pair 0, 0 means no filter.
bool InFilter(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND msgWnd, HWND filter) {
  if (!filter) return true;
  // A filter of -1 selects messages that belong to no window, such as those from
  // PostThreadMessage.
  if (reinterpret_cast<std::intptr_t>(filter) == -1) return msgWnd == nullptr;
  return msgWnd == filter || IsChild(filter, msgWnd);
}

// Windows with a pending paint, parents before children, front first.
HWND FindPaintWindow(HWND filter) {
  std::function<HWND(HWND)> visit = [&](HWND h) -> HWND {
    Wnd* w = Find(h);
    // A hidden window, or one with redraw switched off, hides its whole subtree from the search,
    // so its children are not painted either until it shows again.
    if (!w || !(w->style & WS_VISIBLE) || !w->redraw) return nullptr;
    // A dirty frame alone is enough to ask for a paint, unless the frame is known to be the
    // default one.
    if ((HasUpdate(*w) || (w->ncDirty && !w->ncKnownDefault)) && MatchesWindow(h, filter)) return h;
    for (HWND c : w->children)
      if (HWND r = visit(c)) return r;
    return nullptr;
  };
  for (HWND t : Sys().topLevels)
    if (HWND r = visit(t)) return r;
  return nullptr;
}

}  // namespace winsys

using namespace winsys;

// ============================================================================
// Messages

LRESULT SendMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Wnd* w = Find(h);
  if (!w) return 0;
  WNDPROC proc = w->proc;  // the window may go away during the call
  if (!proc) return DefWindowProc(h, msg, wp, lp);
  return proc(h, msg, wp, lp);
}

BOOL PostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // A null window is accepted and makes a thread message; only a handle that no longer exists
  // fails.
  if (h && !Find(h)) return FALSE_;
  MSG m;
  m.hwnd = h;
  m.message = msg;
  m.wParam = wp;
  m.lParam = lp;
  m.time = GetTickCount();
  m.pt = Sys().cursorPos;
  Sys().posted.push_back(m);
  return TRUE_;
}

BOOL PostThreadMessage(UINT msg, WPARAM wp, LPARAM lp) { return PostMessage(nullptr, msg, wp, lp); }

void PostQuitMessage(int code) {
  // Quit is a flag and not a queue entry, so PeekMessage hands out the matching posted messages
  // before it reports WM_QUIT.
  Sys().quit = true;
  Sys().quitCode = code;
}

BOOL PeekMessage(MSG* out, HWND filter, UINT lo, UINT hi, UINT remove) {
  // The sources are tried in a fixed order and the first match returns: posted, quit, input,
  // paint, timers. A steady stream of an earlier kind therefore holds back the later ones. The out
  // pointer may be null to only test or discard.
  System& s = Sys();
  // Calls other threads hand to the main thread run from its message loop.
  CheckSynchronize();
  if (s.host) s.host->PollEvents();
  bool rm = (remove & PM_REMOVE) != 0;
  // 1. Posted messages.
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!InFilter(it->message, lo, hi) || !MatchesWindow(it->hwnd, filter)) continue;
    MSG m = *it;
    if (rm) s.posted.erase(it);
    if (out) *out = m;
    return TRUE_;
  }
  // 2. Quit.
  if (s.quit && !filter) {
    // The range lo to hi is not consulted for quit, so a loop that fetches one kind of message
    // still ends. Without PM_REMOVE the flag stays set for the next call.
    if (rm) s.quit = false;
    if (out) {
      *out = MSG();
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(s.quitCode);
    }
    return TRUE_;
  }
  // 3. Input, turned into messages as it is retrieved. Input that the filter
  // leaves stays queued, in its order.
  for (auto it = s.heldInput.begin(); it != s.heldInput.end(); ++it) {
    // These messages were converted earlier, with their effects on key state and focus already
    // done, so they must not be converted again. They go ahead of raw input because they are
    // older.
    if (!InFilter(it->message, lo, hi) || !MatchesWindow(it->hwnd, filter)) continue;
    MSG m = *it;
    if (rm) s.heldInput.erase(it);
    if (out) *out = m;
    return TRUE_;
  }
  for (std::size_t i = 0; i < s.input.size();) {
    const RawInput& ev = s.input[i];
    HWND target = InputTarget(ev);
    // A first, cheap test on the predicted window and message. Events that fail it stay in place
    // unconverted, since conversion changes state and sends messages.
    if (!InputKindInFilter(ev, lo, hi) || (filter && !MatchesWindow(target, filter))) {
      ++i;
      continue;
    }
    if (!rm) {
      // Peeking without removal reports the input, without its effects.
      if (out) {
        *out = MSG();
        out->hwnd = target;
        out->message = InputMessage(ev);
        out->time = ev.time;
        out->pt = ev.kind == RawInput::Mouse ? ev.pt : s.cursorPos;
      }
      return TRUE_;
    }
    // Copied before the erase, because ev refers into the queue. The conversion can also run
    // handlers that inject more input and so move the queue's contents.
    RawInput taken = ev;
    s.input.erase(s.input.begin() + static_cast<std::ptrdiff_t>(i));
    std::optional<MSG> m = taken.kind == RawInput::Mouse ? ConvertMouse(taken) : ConvertKey(taken);
    // The index is not advanced: the erase has moved the next event into position i.
    if (!m) continue;
    if (InFilter(m->message, lo, hi) && MatchesWindow(m->hwnd, filter)) {
      if (out) *out = *m;
      return TRUE_;
    }
    // The conversion gave a message outside the filter, for instance a press that turned out to be
    // non-client. Its effects cannot be undone, so the message waits for a call that accepts it.
    s.heldInput.push_back(*m);
  }
  // 4. Paint.
  if (InFilter(WM_PAINT, lo, hi)) {
    // WM_PAINT is made up on demand from the window's state and nothing is removed, so the same
    // window is offered again until its update region is gone. DispatchMessage sees to that for
    // handlers that do not paint.
    if (HWND ph = FindPaintWindow(filter)) {
      if (out) {
        *out = MSG();
        out->hwnd = ph;
        out->message = WM_PAINT;
        out->time = GetTickCount();
        out->pt = s.cursorPos;
      }
      return TRUE_;
    }
  }
  // 5. Timers: the earliest due one.
  UInt64 now = TestClock::Now();
  if (s.track && s.track->part != SB_THUMBTRACK && now >= s.track->nextRepeat && rm) {
    // Auto-repeat of a held scroll-bar part, every 100 ms and only on removing calls. The next
    // time is set before the step, so a message loop run from inside the step does not find it due
    // again at once.
    s.track->nextRepeat = now + 100;
    BarTrackStep(*s.track);
  }
  if (InFilter(WM_TIMER, lo, hi)) {
    Timer* best = nullptr;
    for (Timer& t : s.timers)
      if (t.due <= now && MatchesWindow(t.h, filter) && (!best || t.due < best->due)) best = &t;
    if (best) {
      MSG m;
      m.hwnd = best->h;
      m.message = WM_TIMER;
      m.wParam = best->id;
      // The callback travels in lParam, where DispatchMessage looks for it; zero sends the message
      // to the window instead.
      m.lParam = reinterpret_cast<LPARAM>(best->proc);
      m.time = static_cast<DWORD>(now);
      m.pt = s.cursorPos;
      // Counted from now and not from the missed due time, so late ticks are not made up: a 50 ms
      // timer due at 1000 but fetched at 1180 is next due at 1230.
      if (rm) best->due = now + best->elapse;
      if (out) *out = m;
      return TRUE_;
    }
  }
  return FALSE_;
}

bool HasPendingMessages() {
  System& s = Sys();
  if (!s.posted.empty() || s.quit || !s.input.empty() || !s.heldInput.empty()) return true;
  if (FindPaintWindow(nullptr)) return true;
  // Zero means due now; with no timers at all the answer is -1, which does not count as pending.
  return NextTimerDue() == 0;
}

void PresentPainted() {
  System& s = Sys();
  if (!s.host) return;
  static std::chrono::steady_clock::time_point last;
  const auto now = std::chrono::steady_clock::now();
  // At most one presentation per 40 ms, that is 25 a second. A call that comes too soon is
  // dropped, but WaitMessage presents without this limit before it waits.
  if (now - last < std::chrono::milliseconds(40)) return;
  last = now;
  s.host->Present();
}

bool WaitMessage() {
  System& s = Sys();
  if (s.host) s.host->PollEvents();
  if (HasPendingMessages()) return true;
  long long due = NextTimerDue();
  if (s.track && s.track->part != SB_THUMBTRACK) {
    long long r = static_cast<long long>(s.track->nextRepeat) - static_cast<long long>(TestClock::Now());
    r = std::max<long long>(r, 0);
    // A negative due means no time limit, so it must not go into the minimum. With a timer due in
    // 250 ms and a repeat in 60 the wait is 60; with no timer it is also 60.
    due = due < 0 ? r : std::min(due, r);
  }
  if (s.host) {
    s.host->Present();
    // While threads run, the host waits in short slices for their calls.
    long long hostDue = RunningThreadCount() > 0 ? (due < 0 ? 10 : std::min<long long>(due, 10)) : due;
    if (s.host->WaitForEvents(hostDue)) return true;
  }
  // Waits for the time, or for a call of another thread (see Threads.h).
  return WaitForSynchronize(due);
}

bool GetNestedMessage(MSG* msg) {
  if (GetMessage(msg, nullptr, 0, 0)) return true;
  // The inner loop has consumed the quit, so it is raised again with the same code and the loops
  // around it end too.
  PostQuitMessage(static_cast<int>(msg->wParam));
  return false;
}

BOOL GetMessage(MSG* msg, HWND h, UINT lo, UINT hi) {
  for (;;) {
    // False is the signal to leave the loop, given for WM_QUIT alone. The message is read here, so
    // msg must not be null, unlike in PeekMessage.
    if (PeekMessage(msg, h, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE_ : TRUE_;
    if (!WaitMessage())
      throw EInvalidOperation(u"The message loop would wait forever: no input source, timer or message is pending");
  }
}

BOOL TranslateMessage(const MSG* m) {
  // The characters of a key-down go to the window that took the key, queued
  // now: ahead of whatever the key's handler posts, and to that window even
  // when the handler moves the focus.
  System& s = Sys();
  if (!m || (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) || !s.keyChars) return FALSE_;
  const KeyChars& k = *s.keyChars;
  // The stored characters serve only the key-down they came with; any other message leaves them
  // untouched. Translating the same key twice yields nothing the second time, because they are
  // reset on use.
  if (k.h != m->hwnd || k.message != m->message || k.vk != m->wParam || k.time != m->time) return FALSE_;
  // A copy is needed, since k refers into the optional that the next line empties.
  UnicodeString chars = k.chars;
  s.keyChars.reset();
  UINT charMsg = m->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (char16_t c : chars) {
    MSG cm = *m;
    cm.message = charMsg;
    cm.wParam = c;
    // The key-down's flags are kept, while the low word becomes a repeat count of 1 for each
    // character.
    cm.lParam = (m->lParam & ~LPARAM{0xFFFF}) | 1;
    s.posted.push_back(cm);
  }
  return TRUE_;
}

LRESULT DispatchMessage(const MSG* m) {
  if (!m) return 0;
  System& s = Sys();
  // Saved and restored because a handler may run a loop of its own; once that returns,
  // GetMessageTime and GetMessagePos again describe the outer message.
  DWORD savedTime = s.msgTime;
  TPoint savedPos = s.msgPos;
  s.msgTime = m->time;
  s.msgPos = m->pt;
  LRESULT r = 0;
  // A timer with a callback goes straight to it and past the window procedure, which also lets
  // timers without a window work.
  if (m->message == WM_TIMER && m->lParam) {
    reinterpret_cast<TIMERPROC>(m->lParam)(m->hwnd, WM_TIMER, m->wParam, m->time);
  } else if (m->hwnd) {
    if (m->message == WM_PAINT) PaintFrameIfDue(m->hwnd);
    const Wnd* before = m->message == WM_PAINT ? Find(m->hwnd) : nullptr;
    const unsigned begun = before ? before->paintsBegun : 0;
    r = SendMessage(m->hwnd, m->message, m->wParam, m->lParam);
    if (m->message == WM_PAINT) {
      // A window that did not validate its update region would be asked
      // forever; whatever it left is taken as painted. One that began a
      // paint keeps what was made invalid since (a child moved or hidden
      // from inside the paint): that is painted next.
      Wnd* w = Find(m->hwnd);
      // An unchanged count means the handler began no paint. The window was looked up anew above,
      // since the handler may have destroyed it.
      if (w && w->paintsBegun == begun) {
        if (w->update) {
          cairo_region_destroy(w->update);
          w->update = nullptr;
        }
        w->erase = false;
      }
    }
  }
  s.msgTime = savedTime;
  s.msgPos = savedPos;
  return r;
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The pointer holds only while the window lives. Cases that send a message which may destroy it
  // either return right after or look it up again.
  Wnd* w = Find(h);
  if (!w) return 0;
  switch (msg) {
    case WM_SETREDRAW:
      // FindPaintWindow skips the window and its children while this is off.
      w->redraw = wp != 0;
      return 0;
    case WM_SETTEXT:
      w->text = lp ? UnicodeString(reinterpret_cast<const char16_t*>(lp)) : UnicodeString();
      if (!w->parent && Sys().host) Sys().host->WindowTextChanged(h);
      return TRUE_;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->textSource ? w->textSource().size() : w->text.size());
    case WM_PAINT: {
      if (wp) return 0;  // painting into a given DC: nothing to validate
      BeginPaintRegion(h);
      EndPaintRegion(h);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_NCCALCSIZE: {
      if (!lp) return 0;
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lp);
      TRect c = DefaultClientInWindow(*w);
      TRect r = p->rgrc[0];
      // The default client area is relative to the window, so it is shifted to the proposed
      // position. A window at (100, 100, 500, 400) with client (4, 24, 396, 296) yields (104, 124,
      // 496, 396).
      p->rgrc[0] = TRect(r.Left + c.Left, r.Top + c.Top, r.Left + c.Right, r.Top + c.Bottom);
      return 0;
    }
    case WM_NCPAINT:
      w->ncDefault = true;
      DrawDefaultFrame(*w);
      return 0;
    case WM_PRINT:
      return DefPrint(h, reinterpret_cast<HDC>(wp), lp);
    case WM_PRINTCLIENT:
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefControlColor(msg, reinterpret_cast<HDC>(wp));
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    // The context menu: asked for by the right button's release (at the
    // pointer, in screen coordinates), Shift+F10 and the menu key (-1);
    // a child window without one of its own hands the request to its parent.
    case WM_RBUTTONUP: {
      TPoint p = LParamToPoint(lp);
      ClientToScreen(h, &p);
      SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(p.X, p.Y));
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wp == VK_F10 && GetKeyState(VK_SHIFT) < 0) SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), -1);
      return 0;
    case WM_KEYUP:
      if (wp == VK_APPS) SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), -1);
      return 0;
    case WM_CONTEXTMENU:
      if (w->parent && (w->style & WS_CHILD)) return SendMessage(w->parent, WM_CONTEXTMENU, wp, lp);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      if (!lp) return 0;
      UINT flags = reinterpret_cast<const WINDOWPOS*>(lp)->flags;
      if (!(flags & SWP_NOCLIENTMOVE)) {
        TRect c = ClientInWindow(*w);
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(w->rect.Left + c.Left, w->rect.Top + c.Top));
        // The WM_MOVE handler may have destroyed the window, and ClientSize below needs a live
        // one.
        if (!(w = Find(h))) return 0;
      }
      if (!(flags & SWP_NOCLIENTSIZE)) {
        TSize sz = ClientSize(*w);
        SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(sz.cx, sz.cy));
      }
      return 0;
    }
    case WM_CANCELMODE:
      // Ends scroll-bar tracking and the capture this window holds.
      if (Sys().track && Sys().track->h == h) {
        w->bars[Sys().track->bar].tracking = false;
        Sys().track.reset();
      }
      if (Sys().capture == h) ReleaseCapture();
      return 0;
    case WM_NCHITTEST: {
      TPoint p = LParamToPoint(lp);
      TPoint o = WindowOrigin(*w);
      // Screen point to window coordinates: with the origin at (100, 50), the point (110, 60)
      // becomes (10, 10). The client area is tested first, then the bars; what remains inside the
      // window is border.
      TPoint wp2(p.X - o.X, p.Y - o.Y);
      if (!PtInRect(TRect(0, 0, w->rect.Width(), w->rect.Height()), wp2)) return HTNOWHERE;
      if (PtInRect(ClientInWindow(*w), wp2)) return HTCLIENT;
      BarGeom v = GetBarGeom(*w, SB_VERT);
      if (v.present && PtInRect(v.bar, wp2)) return HTVSCROLL;
      BarGeom hz = GetBarGeom(*w, SB_HORZ);
      if (hz.present && PtInRect(hz.bar, wp2)) return HTHSCROLL;
      return HTBORDER;
    }
    case WM_NCLBUTTONDOWN:
      if (wp == static_cast<WPARAM>(HTVSCROLL)) StartBarTrack(h, SB_VERT, LParamToPoint(lp));
      if (wp == static_cast<WPARAM>(HTHSCROLL)) StartBarTrack(h, SB_HORZ, LParamToPoint(lp));
      StartMoveSize(h, static_cast<LRESULT>(wp), LParamToPoint(lp));
      return 0;
    case WM_SETCURSOR: {
      // The parent is asked first and may settle the cursor by answering true. On the way up wp
      // still names the window under the pointer, so the ancestors' default handling does not set
      // the arrow for it.
      if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wp, lp)) return TRUE_;
      // The window's own client area, borders and scroll bars show the arrow
      // (the class cursor); a child's parts are the child's business.
      auto ht = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)));
      if (reinterpret_cast<HWND>(wp) == h && ht != HTERROR && ht != HTNOWHERE) SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return FALSE_;
    }
    case WM_MOUSEWHEEL:
      // Passed up unchanged, which works because the wheel position is in screen coordinates.
      if (w->parent) return SendMessage(w->parent, msg, wp, lp);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND f = Sys().focus;
        // The focus stays where it is if it already lies inside the activated window; otherwise
        // the window takes it itself.
        if (!f || (f != h && !IsChild(h, f))) SetFocus(h);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_GETDLGCODE:
      return 0;
    default:
      return 0;
  }
}

UINT RegisterWindowMessage(const UnicodeString& name) {
  auto& reg = Sys().registered;
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  // Numbers follow the table's size: the first name gets 0xC000, the third 0xC002. They stay
  // unique only as long as no name is removed from the table.
  UINT id = 0xC000 + static_cast<UINT>(reg.size());
  reg.emplace(name, id);
  return id;
}

DWORD GetMessageTime() { return Sys().msgTime; }
TPoint GetMessagePos() { return Sys().msgPos; }

// ============================================================================
// Timers

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  System& s = Sys();
  if (h && !Find(h)) return 0;
  if (!h) {
    // Without a window the caller's id counts only if it names a running thread timer, which is
    // then restarted; otherwise a new id is handed out, and the caller must keep the returned one.
    if (id == 0 || std::none_of(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return !t.h && t.id == id; }))
      id = s.nextThreadTimer++;
  }
  elapse = std::max(elapse, USER_TIMER_MINIMUM);
  for (Timer& t : s.timers) {
    // Window and id together identify a timer. Setting it again replaces its interval and callback
    // and starts the time over, with no second entry.
    if (t.h == h && t.id == id) {
      t.elapse = elapse;
      t.due = TestClock::Now() + elapse;
      t.proc = proc;
      // Zero would read as failure, so a window timer with id 0 answers 1. It is still stored
      // under 0, and that is the id KillTimer has to be given.
      return id ? id : 1;
    }
  }
  Timer t;
  t.h = h;
  t.id = id;
  t.elapse = elapse;
  t.due = TestClock::Now() + elapse;
  t.proc = proc;
  s.timers.push_back(t);
  return id ? id : 1;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
  System& s = Sys();
  auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.h == h && t.id == id; });
  if (it == s.timers.end()) return FALSE_;
  s.timers.erase(it);
  return TRUE_;
}

long long NextTimerDue() {
  System& s = Sys();
  // Gives -1 for no timer, 0 for one already due, else the milliseconds left: due at 1500 with the
  // clock at 1380 gives 120. The comparison below comes before the subtraction because the values
  // are unsigned.
  if (s.timers.empty()) return -1;
  UInt64 now = TestClock::Now();
  UInt64 best = ~UInt64{0};
  for (const Timer& t : s.timers) best = std::min(best, t.due);
  return best <= now ? 0 : static_cast<long long>(best - now);
}

}  // namespace plat
