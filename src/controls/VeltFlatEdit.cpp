/*
 * Sizes and paints a three-pixel border around an edit control. Dispatch routes the messages:
 * WMNCCalcSize reserves the margins, and DrawNCArea fills them for WMNCPaint, WMPrint, SetFlat and
 * the mouse and focus handlers. DrawNCArea picks the look from MouseInControl and FFlat, so these
 * are set before it is called. The margins, the painted rings and the six pixels added in
 * NewAdjustHeight share one border width and have to change together.
 */
#include "controls/VeltFlatEdit.h"
#include "controls/VeltControlsPublished.h"

#include "platform/gdi/Gdi.h"

namespace velt {

using namespace plat;

TVeltFlatEdit::TVeltFlatEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  RegisterVeltControlClasses();
  FFlat = true;
  // This class handles height and frame itself, so automatic sizing and the built-in border are
  // off. The starting 19 equals a text height of 13 plus 6.
  SetAutoSize(false);
  SetCtl3D(false);
  SetBorderStyle(bsNone);
  ControlStyle().Exclude(csFramed);
  SetHeight(19);
}

TVeltFlatEdit::~TVeltFlatEdit() { Destroying(); }

void TVeltFlatEdit::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  if (HandleAllocated()) DrawNCArea(false, nullptr, nullptr);
}

void TVeltFlatEdit::Loaded() {
  TCustomEdit::Loaded();
  if (!GetComponentState().Contains(csDesigning)) NewAdjustHeight();
}

void TVeltFlatEdit::NewAdjustHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Six covers three border pixels above and three below: a text height of 16 gives 22.
  SetHeight(tm.tmHeight + 6);
}

void TVeltFlatEdit::DrawNCArea(bool UseDC, HDC DC, HRGN Region) {
  if (!HandleAllocated()) return;
  HWND h = GetHandle();
  TRect wr;
  GetWindowRect(h, &wr);
  if (!UseDC) {
    DC = GetWindowDC(h);
    // WM_NCPAINT gives its region in screen coordinates, while a window DC starts at the window's
    // corner. For a window at (100, 50), a region starting at (110, 60) moves to (10, 10). The
    // value 1 is a whole-window marker, not a region handle.
    if (Region && Region != reinterpret_cast<HRGN>(1)) {
      if (SelectClipRgn(DC, Region) != RGN_ERROR) {
        OffsetClipRgn(DC, -wr.Left, -wr.Top);
      } else {
        HRGN whole = CreateRectRgn(0, 0, wr.Width(), wr.Height());
        SelectClipRgn(DC, whole);
        DeleteObject(whole);
      }
    }
  }
  TRect r(0, 0, wr.Width(), wr.Height());
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  HBRUSH window = GetSysColorBrush(COLOR_WINDOW);
  bool sunken;
  if (GetComponentState().Contains(csDesigning))
    sunken = GetEnabled();
  else
    sunken = Focused() || MouseInControl || !FFlat;
  if (sunken) {
    // BF_ADJUST shrinks r by the edge just drawn, so the next lines work on the second ring and
    // the FrameRect after them on the third.
    DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    TRect left(r.Left, r.Top, r.Left + 1, r.Bottom - 1);
    TRect top(r.Left, r.Top, r.Right - 1, r.Top + 1);
    FillRect(DC, &left, face);
    FillRect(DC, &top, face);
    DrawEdge(DC, &r, BDR_SUNKENINNER, BF_BOTTOMRIGHT);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    FrameRect(DC, &r, window);
  } else {
    FrameRect(DC, &r, face);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    FrameRect(DC, &r, face);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    FrameRect(DC, &r, window);
  }
  // A DC handed in by the caller stays the caller's; only the one fetched here is released.
  if (!UseDC) ReleaseDC(h, DC);
}

void TVeltFlatEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_NCCALCSIZE: WMNCCalcSize(Message); break;
    case WM_NCPAINT: WMNCPaint(Message); break;
    case WM_PRINT: WMPrint(Message); break;
    case WM_PRINTCLIENT: WMPrintClient(Message); break;
    default: TCustomEdit::Dispatch(Message); break;
  }
}

void TVeltFlatEdit::CMMouseEnter(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  MouseInControl = true;
  DrawNCArea(false, nullptr, nullptr);
}

void TVeltFlatEdit::CMMouseLeave(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  if (FFlat) MouseInControl = false;
  DrawNCArea(false, nullptr, nullptr);
}

void TVeltFlatEdit::CMEnabledChanged(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  SetColor(GetEnabled() ? clWindow : clBtnFace);
  // RDW_FRAME makes the border repaint along with the client area; invalidating alone would leave
  // it out.
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void TVeltFlatEdit::CMFontChanged(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  TComponentStates st = GetComponentState();
  if (!(st.Contains(csDesigning) && st.Contains(csLoading))) NewAdjustHeight();
}

void TVeltFlatEdit::WMSetFocus(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  if (!GetComponentState().Contains(csDesigning)) DrawNCArea(false, nullptr, nullptr);
}

void TVeltFlatEdit::WMKillFocus(TMessage& Message) {
  TCustomEdit::Dispatch(Message);
  if (!GetComponentState().Contains(csDesigning)) DrawNCArea(false, nullptr, nullptr);
}

void TVeltFlatEdit::WMNCCalcSize(TMessage& Message) {
  auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
  if (!p) return;
  // The proposed rectangle comes first in both forms of this message, so one cast serves either. A
  // 200 by 19 window gets a 194 by 13 client area. Below six pixels the sides would cross, so
  // right or bottom is pulled back to leave an empty area.
  TRect& r = p->rgrc[0];
  r = TRect(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  Message.Result = 0;
}

void TVeltFlatEdit::WMNCPaint(TMessage& Message) {
  DrawNCArea(false, nullptr, reinterpret_cast<HRGN>(Message.WParam));
  Message.Result = 0;
}

// Prints the control by the message's flags: the border, the client area
// (at the client's place), the children and the owned windows.
void TVeltFlatEdit::WMPrint(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  LPARAM flags = Message.LParam;
  Message.Result = 0;
  if (!dc || !HandleAllocated()) return;
  HWND h = GetHandle();
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(h)) {
    Message.Result = 1;
    return;
  }
  if (flags & PRF_NONCLIENT) {
    int saved = SaveDC(dc);
    DrawNCArea(true, dc, nullptr);
    RestoreDC(dc, saved);
  }
  TRect client = GetClientAreaInWindow(h);
  if (flags & PRF_CLIENT) {
    int saved = SaveDC(dc);
    // With the client area at (3, 3), the origin shifts by (-3, -3), so the client's own (0, 0)
    // lands just inside the border. RestoreDC undoes shift and clip before the next part prints.
    OffsetWindowOrgEx(dc, -client.Left, -client.Top, nullptr);
    IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
    if (flags & PRF_ERASEBKGND) SendMessage(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    RestoreDC(dc, saved);
  }
  if (flags & PRF_CHILDREN) {
    std::vector<HWND> kids = GetChildWindows(h);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (!IsWindowVisible(*it)) continue;
      TRect kr;
      GetWindowRect(*it, &kr);
      TPoint o(kr.Left, kr.Top);
      plat::ScreenToClient(h, &o);
      int saved = SaveDC(dc);
      // The child's place is relative to the client area, so the client's offset is added: a child
      // at (5, 2) in a client area at (3, 3) prints at (8, 5).
      OffsetWindowOrgEx(dc, -(client.Left + o.X), -(client.Top + o.Y), nullptr);
      IntersectClipRect(dc, 0, 0, kr.Width(), kr.Height());
      SendMessage(*it, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags & ~PRF_CHECKVISIBLE);
      RestoreDC(dc, saved);
    }
  }
  // Owned windows: top-level windows are never owned by an edit here, so
  // there is nothing to print for PRF_OWNED.
}

void TVeltFlatEdit::WMPrintClient(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  if (!dc) return;
  int saved = SaveDC(dc);
  // Client painting goes through the ordinary WM_PAINT path, with the target DC passed in WParam.
  TMessage paint(WM_PAINT, Message.WParam, 0);
  PaintHandler(paint);
  RestoreDC(dc, saved);
  Message.Result = 0;
}

}  // namespace velt
