// The "BUTTON" window class: push buttons, check boxes (two and three
// states), radio buttons, group boxes and owner-drawn buttons.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/windows/WinClass.h"
#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ClassProcs.h"
#include "platform/stdctrls/ControlMessages.h"

namespace plat {

namespace {

// Keeps the state of a button window and turns messages into state changes, repaints and
// notifications to the parent. Mouse and keyboard input first sets pushed_; a completed press runs
// Click, which updates the mark for the automatic types and then sends BN_CLICKED. Painting reads
// the same fields together with the window's current style, so a state change needs just an
// Invalidate. A press can end without a click when capture or focus goes away, and those paths
// clear the tracking fields.
constexpr int kBoxSize = 13;

class ButtonControl {
 public:
  explicit ButtonControl(HWND h) : h_(h) {}
  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);
  // Read after SetFocus in the button-down case, before members are touched again. Nothing inside
  // this class sets it.
  bool destroyed = false;

 private:
  // Read from the window at each call and not cached, so a BM_SETSTYLE takes effect with the next
  // message or paint.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h_, GWL_STYLE)); }
  DWORD Type() const { return Style() & BS_TYPEMASK; }
  // BS_PUSHLIKE makes a check box or radio button count as a push button too, so these tests
  // overlap and the order in which callers ask them matters.
  bool IsPush() const {
    DWORD t = Type();
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || (Style() & BS_PUSHLIKE);
  }
  bool IsCheck() const {
    DWORD t = Type();
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
  }
  bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }
  bool IsGroup() const { return Type() == BS_GROUPBOX; }
  void Invalidate() { InvalidateRect(h_, nullptr, TRUE_); }
  // The control id travels in the low word and the code in the high word, which is where the
  // components' CN_COMMAND handlers read it. A button without a parent notifies nobody.
  void Notify(WORD code) {
    if (HWND parent = GetParent(h_))
      SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetWindowLong(h_, GWL_ID), code), reinterpret_cast<LPARAM>(h_));
  }
  // The early return keeps repeated mouse moves and key repeats from repainting an unchanged
  // button.
  void SetPushed(bool on) {
    if (pushed_ == on) return;
    pushed_ = on;
    Invalidate();
  }
  void Click();
  void Paint(HDC dc);

  HWND h_;
  HFONT font_ = nullptr;
  int checked_ = BST_UNCHECKED;
  bool pushed_ = false;
  // Set from button down until release or loss of capture. pushed_ may go off and on in between as
  // the pointer leaves and re-enters.
  bool tracking_ = false;
  bool spaceDown_ = false;
  bool focused_ = false;
};

// The non-automatic types match no branch and just notify; their owner then sets the mark with
// BM_SETCHECK. The notification comes last because its handler may do anything to the window, and
// no member is used after it.
void ButtonControl::Click() {
  DWORD t = Type();
  if (t == BS_AUTOCHECKBOX) {
    checked_ = checked_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    Invalidate();
  } else if (t == BS_AUTO3STATE) {
    // Runs through unchecked 0, checked 1 and indeterminate 2, then back: (2 + 1) % 3 is 0.
    checked_ = (checked_ + 1) % 3;
    Invalidate();
  } else if (t == BS_AUTORADIOBUTTON) {
    // The other automatic radio buttons of the same parent go off.
    if (HWND parent = GetParent(h_))
      for (HWND sib : GetChildWindows(parent))
        if (sib != h_ && GetClassName(sib) == GetClassName(h_) &&
            (static_cast<DWORD>(GetWindowLong(sib, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessage(sib, BM_SETCHECK, BST_UNCHECKED, 0);
    // BM_SETCHECK sends no notification, so the siblings go off silently and the parent hears from
    // the clicked button alone. Grouping is by parent: two independent sets need two parents.
    checked_ = BST_CHECKED;
    Invalidate();
  }
  Notify(BN_CLICKED);
}

void ButtonControl::Paint(HDC dc) {
  int saved = SaveDC(dc);
  TRect c;
  GetClientRect(h_, &c);
  bool enabled = IsWindowEnabled(h_) != FALSE_;
  // Defaults for the parent's colour message below, which may replace them in the DC.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  HBRUSH bk = nullptr;
  if (HWND parent = GetParent(h_))
    bk = reinterpret_cast<HBRUSH>(SendMessage(parent, IsPush() ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h_)));
  if (!bk) bk = GetSysColorBrush(COLOR_BTNFACE);
  // Must follow the colour message, since the parent may have set its own text colour there. A
  // disabled button ignores that colour and uses grey.
  COLORREF fg = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fg);
  std::u16string text = GetWindowTextW(h_);
  if (Type() == BS_OWNERDRAW) {
    if (HWND parent = GetParent(h_)) {
      DRAWITEMSTRUCT di;
      di.CtlType = ODT_BUTTON;
      di.CtlID = static_cast<UINT>(GetWindowLong(h_, GWL_ID));
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (pushed_ ? ODS_SELECTED : 0) | (focused_ ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
      di.hwndItem = h_;
      di.hDC = dc;
      di.rcItem = c;
      SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    }
  } else if (IsGroup()) {
    FillRect(dc, &c, bk);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The frame starts at half the text height so that its top line runs through the middle of the
    // caption: a height of 16 puts it 8 below the top.
    TRect frame(c.Left, c.Top + tm.tmHeight / 2, c.Right, c.Bottom);
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      TRect tr(8, 0, c.Right - 8, tm.tmHeight);
      // Shrinks tr to the caption's real size. The gap painted over the frame is two pixels wider
      // on both sides, so a 40 pixel caption spans 8 to 48 and the gap 6 to 50.
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_CALCRECT);
      TRect gap(tr.Left - 2, tr.Top, tr.Right + 2, tr.Bottom);
      FillRect(dc, &gap, bk);
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE);
    }
  } else if (IsPush()) {
    FillRect(dc, &c, bk);
    TRect r = c;
    // The black border takes one pixel, and the button face is drawn inside it.
    if (Type() == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    // A push-like check box or radio button stays down while checked, even with nothing pressing
    // it.
    bool down = pushed_ || ((Style() & BS_PUSHLIKE) && checked_ == BST_CHECKED);
    UINT st = DFCS_BUTTONPUSH;
    if (down) st |= DFCS_PUSHED;
    if (!enabled) st |= DFCS_INACTIVE;
    DrawFrameControl(dc, &r, DFC_BUTTON, st);
    TRect tr = r;
    if (down) {
      tr.Left += 1;
      tr.Top += 1;
      tr.Right += 1;
      tr.Bottom += 1;
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused_) {
      TRect f(r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3);
      DrawFocusRect(dc, &f);
    }
  } else {
    FillRect(dc, &c, bk);
    bool left = (Style() & BS_LEFTTEXT) != 0;
    // Centres the box vertically: in a height of 17 it covers 2 to 15.
    int top = (c.Height() - kBoxSize) / 2;
    TRect box = left ? TRect(c.Right - kBoxSize, top, c.Right, top + kBoxSize) : TRect(0, top, kBoxSize, top + kBoxSize);
    UINT st = IsRadio() ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (checked_ == BST_CHECKED) st |= DFCS_CHECKED;
    // Assigned and not or-ed, because the three-state box replaces the base kind chosen above. The
    // pushed and inactive flags must therefore be added afterwards.
    if (checked_ == BST_INDETERMINATE) st = DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (pushed_) st |= DFCS_PUSHED;
    if (!enabled) st |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, st);
    TRect tr = left ? TRect(0, 0, box.Left - 4, c.Bottom) : TRect(box.Right + 4, 0, c.Right, c.Bottom);
    UINT fmt = DT_VCENTER | DT_SINGLELINE | (left ? DT_RIGHT : DT_LEFT);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, fmt);
    if (focused_ && !text.empty()) {
      TRect calc = tr;
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
      int h = calc.Height();
      // DrawTextW centres the text itself, so its position is worked out again here. With a height
      // of 17 and text 13 high the text starts at 2, and the focus rectangle covers 1 to 16.
      TRect f(tr.Left - 1, (c.Height() - h) / 2 - 1, tr.Left + calc.Width() + 1, (c.Height() - h) / 2 + h + 1);
      if (left) f = TRect(tr.Right - calc.Width() - 1, f.Top, tr.Right + 1, f.Bottom);
      DrawFocusRect(dc, &f);
    }
  }
  RestoreDC(dc, saved);
}

LRESULT ButtonControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      if (lp) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SETTEXT: {
      // The default procedure stores the new text first; Paint reads it back from the window.
      LRESULT r = DefWindowProc(h_, msg, wp, lp);
      Invalidate();
      return r;
    }
    case WM_ENABLE:
      Invalidate();
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintClassWindow(h_, wp, [this](HDC dc) { Paint(dc); });
    // Paint fills the background itself, so reporting it as erased avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that lie within the group's frame.
      if (IsGroup()) return HTTRANSPARENT;
      return DefWindowProc(h_, msg, wp, lp);
    case WM_SETFOCUS:
      focused_ = true;
      Invalidate();
      return 0;
    // Abandons a press in progress, by mouse or space bar, without a click.
    case WM_KILLFOCUS:
      focused_ = false;
      spaceDown_ = false;
      if (tracking_ && GetCapture() == h_) ReleaseCapture();
      tracking_ = false;
      SetPushed(false);
      Invalidate();
      return 0;
    case WM_GETDLGCODE:
      if (IsGroup()) return DLGC_STATIC;
      // Asked before IsPush so that a push-like radio button still reports itself as a radio
      // button to dialog navigation.
      if (IsRadio()) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (IsPush()) return DLGC_BUTTON | (Type() == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so quick clicking loses none.
    case WM_LBUTTONDBLCLK:
      if (IsGroup()) return 0;
      if (GetFocus() != h_) {
        SetFocus(h_);
        // Moving the focus runs other windows' handlers, which may destroy this one.
        if (destroyed) return 0;
      }
      tracking_ = true;
      SetCapture(h_);
      SetPushed(true);
      return 0;
    case WM_MOUSEMOVE:
      if (tracking_) {
        TRect c;
        GetClientRect(h_, &c);
        SetPushed(PtInRect(c, LParamToPoint(lp)));
      }
      return 0;
    case WM_LBUTTONUP:
      if (tracking_) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED. With
        // tracking_ still set, that case would reset pushed_ and the click would be lost.
        tracking_ = false;
        if (GetCapture() == h_) ReleaseCapture();
        bool click = pushed_;
        SetPushed(false);
        if (click) Click();
      }
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (tracking_) {
        tracking_ = false;
        SetPushed(false);
      }
      return DefWindowProc(h_, msg, wp, lp);
    case WM_KEYDOWN:
      if (wp == VK_SPACE && !IsGroup()) {
        spaceDown_ = true;
        SetPushed(true);
      }
      return 0;
    case WM_KEYUP:
      // Requires the key to have gone down here, so a space bar pressed in another window and
      // released in this one does not click.
      if (wp == VK_SPACE && spaceDown_) {
        spaceDown_ = false;
        SetPushed(false);
        Click();
      }
      return 0;
    case BM_CLICK:
      if (!IsGroup() && IsWindowEnabled(h_)) Click();
      return 0;
    case BM_GETCHECK: return checked_;
    case BM_SETCHECK: {
      int v = static_cast<int>(wp);
      // Out-of-range values become unchecked, and indeterminate becomes checked unless the type
      // has three states: 5 gives 0, and 2 on a plain check box gives 1.
      if (v < 0 || v > 2) v = BST_UNCHECKED;
      if (v == BST_INDETERMINATE && Type() != BS_3STATE && Type() != BS_AUTO3STATE) v = BST_CHECKED;
      if (v != checked_) {
        checked_ = v;
        Invalidate();
      }
      return 0;
    }
    // The check state fills the low two bits and the flags lie above it: checked, pushed and
    // focused is 1 | 4 | 8 = 13.
    case BM_GETSTATE: return checked_ | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(wp != 0);
      return 0;
    case BM_SETSTYLE: {
      LONG st = GetWindowLong(h_, GWL_STYLE);
      // The button styles are the low word, replaced as a whole; the general window styles in the
      // high word stay.
      SetWindowLong(h_, GWL_STYLE, (st & ~0xFFFF) | static_cast<LONG>(wp & 0xFFFF));
      if (lp) Invalidate();
      return 0;
    }
    default: return DefWindowProc(h_, msg, wp, lp);
  }
}

}  // namespace

LRESULT ButtonWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return StateWndProc<ButtonControl>(h, msg, wp, lp);
}

}  // namespace plat
