// The "COMBOBOX" window class: a selection field (an inner "EDIT" child for
// CBS_DROPDOWN, drawn text for CBS_DROPDOWNLIST), a drop-down button, and a
// popup list of class "ComboLBox" made at the first drop-down and announced
// to the combo box by WM_PARENTNOTIFY.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/stdctrls/ItemText.h"
#include "platform/windows/WinClass.h"
#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/ClassProcs.h"
#include "platform/stdctrls/ComboPrivate.h"
#include "platform/stdctrls/ControlMessages.h"

namespace plat {

namespace {

constexpr int kButtonWidth = 17;

using itemtext::CompareNoCase;
using itemtext::StartsNoCase;

// Message parameters arrive unsigned, so the value goes through the signed type of the same width
// first: a WPARAM holding -1 comes out as -1, the "none" or "append" index of several CB_
// messages.
int AsInt(std::uintptr_t v) { return static_cast<int>(static_cast<std::intptr_t>(v)); }

// State and behaviour of one combo box window. Messages of the combo enter at Proc and those of
// the inner edit at EditProc; both act on one selection, sel_, and one item vector, items_. The
// popup holds only a copy of the items, refilled by FillList, and reports a choice back as
// CBLB_PICK. Calls to the parent can destroy the window in the middle of a method, so code that
// goes on after Notify has to look at destroyed first.
class ComboControl {
 public:
  // The memory DC is there only to measure fonts. font_ is still null here, so the first item
  // height comes from the default GUI font.
  explicit ComboControl(HWND h) : h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    itemHeight_ = FontHeight();
  }
  ~ComboControl() {
    if (dc_) DeleteDC(dc_);
  }
  ComboControl(const ComboControl&) = delete;
  ComboControl& operator=(const ComboControl&) = delete;

  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT EditProc(UINT msg, WPARAM wp, LPARAM lp);
  void Destroy();
  // Set by Destroy. The window procedures hold a shared_ptr during a call, so the flag can still
  // be read after a handler has destroyed the window.
  bool destroyed = false;

 private:
  struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
  };

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h_, GWL_STYLE)); }
  // The low two style bits hold the kind of combo box; only CBS_DROPDOWNLIST goes without an inner
  // edit.
  bool HasEdit() const { return (Style() & 3) != CBS_DROPDOWNLIST; }
  bool OwnerDraw() const { return (Style() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  // An owner-drawn combo box without CBS_HASSTRINGS keeps just the caller's value in Item::data,
  // and its text stays empty.
  bool HasStrings() const { return !OwnerDraw() || (Style() & CBS_HASSTRINGS); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  int FontHeight() {
    SelectObject(dc_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return std::max<int>(1, tm.tmHeight);
  }
  TRect Client() const {
    TRect r;
    GetClientRect(h_, &r);
    return r;
  }
  // Sits 2 pixels inside the client edge. For a client area of 100 by 21 the button spans x 81 to
  // 98 and y 2 to 19, and FieldRect, which ends 1 pixel before it, spans x 3 to 80 and y 3 to 18.
  // The max calls keep a very narrow window from giving a negative left edge or an inverted field.
  TRect ButtonRect() const {
    TRect c = Client();
    return TRect(std::max(c.Left, c.Right - 2 - kButtonWidth), 2, c.Right - 2, c.Bottom - 2);
  }
  TRect FieldRect() const {
    TRect c = Client();
    return TRect(3, 3, std::max(3, ButtonRect().Left - 1), std::max(3, c.Bottom - 3));
  }
  void Notify(WORD code) {
    if (HWND parent = GetParent(h_))
      SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetWindowLong(h_, GWL_ID), code), reinterpret_cast<LPARAM>(h_));
  }
  // The edit is the source of the text where there is one, since the user may have typed something
  // that is no item; otherwise the text is that of the selected item, or empty.
  std::u16string Text() const {
    if (edit_ && IsWindow(edit_)) return GetWindowTextW(edit_);
    return Valid(sel_) ? items_[sel_].text : std::u16string();
  }
  // The combo box's own text follows the field.
  void SyncText() {
    std::u16string t = Text();
    // Goes straight to DefWindowProc: a WM_SETTEXT sent to the window would come back through
    // Proc, which calls SyncText itself, and would recurse without end.
    DefWindowProc(h_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  void SetEditText(const std::u16string& t) {
    if (!edit_ || !IsWindow(edit_)) return;
    // While this is set, the EN_CHANGE branch in Proc still syncs the text but sends no
    // CBN_EDITUPDATE or CBN_EDITCHANGE, so the parent hears of edits by the user and not of text
    // set by code.
    settingEdit_ = true;
    SetWindowTextW(edit_, t);
    settingEdit_ = false;
    SendMessage(edit_, EM_SETSEL, 0, -1);
  }
  // The common path for selecting by code, key or wheel. An index out of range means no selection
  // and empties the edit. CBN_SELCHANGE goes out only when asked for and only for a real change,
  // and it comes last, so that a handler reading the combo box finds the selection, text and list
  // already updated.
  void Select(int i, bool notify) {
    if (!Valid(i)) i = -1;
    bool changed = i != sel_;
    sel_ = i;
    if (HasEdit()) SetEditText(Valid(i) ? items_[i].text : std::u16string());
    SyncText();
    if (dropped_ && list_) {
      SendMessage(list_, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      EnsureListShows(i);
    }
    InvalidateRect(h_, nullptr, FALSE_);
    if (notify && changed) Notify(CBN_SELCHANGE);
  }
  // Scrolls by the least amount that brings row i into view. With top row 2 and 5 visible rows, i
  // = 1 makes row 1 the top, i = 7 makes the top 7 - 5 + 1 = 3 so that rows 3 to 7 show, and i = 4
  // scrolls nothing.
  void EnsureListShows(int i) {
    if (!list_ || i < 0) return;
    int top = static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0));
    int vis = std::max(1, std::min(Count(), minVisible_));
    if (i < top) SendMessage(list_, LB_SETTOPINDEX, static_cast<WPARAM>(i), 0);
    else if (i >= top + vis) SendMessage(list_, LB_SETTOPINDEX, static_cast<WPARAM>(i - vis + 1), 0);
  }
  // The search begins after start and wraps, so start itself is tried last: with 5 items and start
  // 3 the order is 4, 0, 1, 2, 3. A start of -1, or one outside the items, begins at item 0. Both
  // kinds of match ignore case; exact compares the whole text, otherwise s need only be a prefix.
  int Find(int start, const std::u16string& s, bool exact) const {
    int n = Count();
    if (n == 0) return static_cast<int>(CB_ERR);
    int from = (start < -1 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
      int i = (from + k) % n;
      if (exact ? CompareNoCase(items_[i].text, s) == 0 : StartsNoCase(items_[i].text, s)) return i;
    }
    return static_cast<int>(CB_ERR);
  }
  void Layout() {
    if (!edit_ || !IsWindow(edit_)) return;
    TRect want = FieldRect();
    // A subclass that placed the field itself keeps its place.
    TRect now;
    GetWindowRect(edit_, &now);
    TPoint o(now.Left, now.Top);
    ScreenToClient(h_, &o);
    TRect cur(o.X, o.Y, o.X + now.Width(), o.Y + now.Height());
    // The edit's present place is compared with the one last given to it here. If they differ,
    // someone else moved it, and it is left alone from then on.
    if (placedEdit_ && cur != lastEditRect_) return;
    MoveWindow(edit_, want.Left, want.Top, want.Width(), want.Height(), TRUE_);
    lastEditRect_ = want;
    placedEdit_ = true;
  }
  // Screen rectangle of the popup, worked out from the current items whether or not the list is
  // open. The height is a row per item, at least 1 and at most minVisible_, plus 2 for the border:
  // 3 items of 13 pixels give 41. If that would pass the bottom of the screen, the list goes above
  // the combo box instead.
  TRect ListRect() const {
    TRect wr;
    GetWindowRect(h_, &wr);
    int rows = std::max(1, std::min(Count(), minVisible_));
    int cx = std::max(droppedWidth_, wr.Width());
    int cy = itemHeight_ * rows + 2;
    int y = wr.Bottom;
    if (y + cy > GetSystemMetrics(SM_CYSCREEN)) y = wr.Top - cy;
    return TRect(wr.Left, y, wr.Left + cx, y + cy);
  }
  // Rebuilds the popup's copy of the items, and hands it the current item height at the same time.
  // Inserting at explicit indexes keeps list rows and items_ numbered alike, which the selection
  // messages and CBLB_PICK depend on. Needs list_ to be a live window.
  void FillList() {
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    SendMessage(list_, LB_SETITEMHEIGHT, 0, itemHeight_);
    for (int i = 0; i < Count(); ++i) {
      SendMessage(list_, LB_INSERTSTRING, static_cast<WPARAM>(i),
                  HasStrings() ? reinterpret_cast<LPARAM>(items_[i].text.c_str()) : static_cast<LPARAM>(items_[i].data));
      SendMessage(list_, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(items_[i].data));
    }
  }
  void DropDown();
  void CloseUp(bool accept);
  void Pick(int i);
  void Paint(HDC dc);
  bool KeyDown(int vk, bool alt);
  void Char(char16_t ch);
  void Move(int to);

  HWND h_;
  HDC dc_ = nullptr;
  // Null for CBS_DROPDOWNLIST; much of the code tests this handle to tell the two kinds apart.
  HWND edit_ = nullptr;
  // Null until the first drop-down, then kept hidden between drop-downs and destroyed by Destroy.
  HWND list_ = nullptr;
  // The edit's own window procedure, to which EditProc passes on what it does not consume. Set in
  // WM_CREATE when the edit is made.
  WNDPROC editNext_;
  HFONT font_ = nullptr;
  std::vector<Item> items_;
  int sel_ = -1;
  int itemHeight_ = 13;
  int fieldHeight_ = -1;
  // The most rows the popup shows without scrolling, and the base of the Page Up and Page Down
  // step.
  int minVisible_ = 30;
  // The least width of the popup; at 0 it is as wide as the combo box.
  int droppedWidth_ = 0;
  int limit_ = 0;
  bool dropped_ = false;
  bool settingEdit_ = false;
  bool focused_ = false;
  bool placedEdit_ = false;
  TRect lastEditRect_;
};

// Opens the popup, creating it if needed. Each stage that runs foreign code (the creation notice,
// CBN_DROPDOWN, showing the window) is followed by a check that the combo box and the list still
// exist.
void ComboControl::DropDown() {
  if (dropped_) return;
  if (!list_ || !IsWindow(list_)) {
    list_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0,
                            0, 0, nullptr, nullptr);
    if (!list_) return;
    // Tells the list which combo box to report to, as it has no parent or owner window to find it
    // by.
    SendMessage(list_, CBLB_SETCOMBO, reinterpret_cast<WPARAM>(h_), 0);
    SendMessage(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    SendMessage(h_, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, 0), reinterpret_cast<LPARAM>(list_));
    if (destroyed || !IsWindow(list_)) return;
  }
  // Sent before the list is filled and measured, so a parent that adds items in its CBN_DROPDOWN
  // handler sees them in the popup and in its height.
  Notify(CBN_DROPDOWN);
  if (destroyed || !IsWindow(list_)) return;
  FillList();
  // Has to follow FillList, whose reset of the list drops any selection there.
  SendMessage(list_, LB_SETCURSEL, static_cast<WPARAM>(sel_), 0);
  TRect r = ListRect();
  dropped_ = true;
  SetWindowPos(list_, HWND_TOPMOST, r.Left, r.Top, r.Width(), r.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  if (destroyed || !IsWindow(list_)) return;
  if (sel_ >= 0) SendMessage(list_, LB_SETTOPINDEX, static_cast<WPARAM>(sel_), 0);
  // With the capture the list also receives clicks outside itself, which is how such a click can
  // close it.
  SetCapture(list_);
  InvalidateRect(h_, nullptr, FALSE_);
}

// Hides the popup and reports how it ended: CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP.
// accept decides only which of the two is sent; sel_ is left as it is, so a selection moved with
// the arrow keys stays after a cancel.
void ComboControl::CloseUp(bool accept) {
  if (!dropped_) return;
  // Cleared before anything else, so that a nested CloseUp, set off by the lost capture or by a
  // handler, returns at once and the notifications are not sent twice.
  dropped_ = false;
  if (list_ && IsWindow(list_)) {
    if (GetCapture() == list_) ReleaseCapture();
    ShowWindow(list_, SW_HIDE);
  }
  InvalidateRect(h_, nullptr, FALSE_);
  Notify(accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (destroyed) return;
  Notify(CBN_CLOSEUP);
}

// The user chose item i in the list (-1: clicked outside it).
void ComboControl::Pick(int i) {
  if (i < 0) {
    CloseUp(false);
    return;
  }
  // Compared before sel_ is overwritten. Select is not used here because it would send
  // CBN_SELCHANGE at once, while a pick from the list sends it after the closing notifications.
  bool changed = i != sel_;
  sel_ = i;
  if (HasEdit()) SetEditText(items_[i].text);
  SyncText();
  CloseUp(true);
  if (destroyed) return;
  if (changed) Notify(CBN_SELCHANGE);
}

// Clamping lets callers step past an end: from item 0, up asks for -1 and stays at 0, with no
// notification as nothing changed.
void ComboControl::Move(int to) {
  if (Count() == 0) return;
  Select(std::clamp(to, 0, Count() - 1), true);
}

// Returns true when the key is used up and must not go on to the edit or to DefWindowProc. F4 and
// Alt with an arrow toggle the list, so they are tested before the plain arrows. Enter and Escape
// count only while the list is open.
bool ComboControl::KeyDown(int vk, bool alt) {
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    if (dropped_)
      CloseUp(true);
    else
      DropDown();
    return true;
  }
  if (dropped_ && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    CloseUp(vk == VK_RETURN);
    return true;
  }
  int vis = std::max(1, std::min(Count(), minVisible_));
  switch (vk) {
    case VK_UP: Move(sel_ < 0 ? 0 : sel_ - 1); return true;
    case VK_DOWN: Move(sel_ + 1); return true;
    // A page is one row less than the visible rows, so one row stays in common. With 12 items and
    // a limit of 30, the step is 11.
    case VK_PRIOR: Move(std::max(sel_, 0) - (vis - 1)); return true;
    case VK_NEXT: Move(std::max(sel_, 0) + (vis - 1)); return true;
    case VK_HOME:
      // Home and End belong to the caret when there is an edit.
      if (HasEdit()) return false;
      Move(0);
      return true;
    case VK_END:
      if (HasEdit()) return false;
      Move(Count() - 1);
      return true;
    default: return false;
  }
}

// Type-ahead for a combo box without an edit: selects the next item that starts with the
// character. As Find starts after the selection, pressing the same letter again walks through the
// items sharing it and then comes round. Control characters such as Enter and Escape are ignored.
void ComboControl::Char(char16_t ch) {
  if (ch < 0x20 || !HasStrings()) return;
  int i = Find(sel_, std::u16string(1, ch), false);
  if (i >= 0) Select(i, true);
}

// Draws background, edge and button, and the field too when there is no edit to draw it. The DC
// state is saved and restored around it all, as the parent may change colours, font or clipping.
void ComboControl::Paint(HDC dc) {
  int saved = SaveDC(dc);
  bool enabled = IsWindowEnabled(h_) != FALSE_;
  TRect c = Client();
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HBRUSH bk = nullptr;
  if (HWND parent = GetParent(h_))
    bk = reinterpret_cast<HBRUSH>(SendMessage(parent, HasEdit() ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX,
                                              reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h_)));
  if (!bk) bk = GetSysColorBrush(COLOR_WINDOW);
  // Read back after the parent has had its WM_CTLCOLOR message, so a text colour it set is used
  // for the field.
  COLORREF fg = GetTextColor(dc);
  FillRect(dc, &c, enabled ? bk : GetSysColorBrush(COLOR_BTNFACE));
  TRect edge = c;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  TRect b = ButtonRect();
  UINT bs = DFCS_SCROLLDOWN;
  if (dropped_) bs |= DFCS_PUSHED | DFCS_FLAT;
  if (!enabled) bs |= DFCS_INACTIVE;
  DrawFrameControl(dc, &b, DFC_SCROLL, bs);
  if (!HasEdit()) {
    TRect f = FieldRect();
    // While the list is open the highlight is shown there, so the field loses its own.
    bool hot = focused_ && !dropped_;
    SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    if (OwnerDraw()) {
      if (HWND parent = GetParent(h_)) {
        DRAWITEMSTRUCT di;
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = static_cast<UINT>(GetWindowLong(h_, GWL_ID));
        // With no selection this is -1 turned unsigned, the value by which owner-draw handlers
        // recognise an empty field.
        di.itemID = static_cast<UINT>(sel_);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = ODS_COMBOBOXEDIT | (hot ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = h_;
        di.hDC = dc;
        di.rcItem = f;
        di.itemData = Valid(sel_) ? items_[sel_].data : 0;
        int s2 = SaveDC(dc);
        // Keeps the parent's drawing inside the field, off the edge and button; the inner save and
        // restore ends the clipping and undoes what the handler changed.
        IntersectClipRect(dc, f.Left, f.Top, f.Right, f.Bottom);
        SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        RestoreDC(dc, s2);
      }
    } else {
      if (hot) FillRect(dc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
      std::u16string t = Text();
      TRect tr(f.Left + 1, f.Top, f.Right, f.Bottom);
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      if (hot) DrawFocusRect(dc, &f);
    }
  }
  RestoreDC(dc, saved);
}

// Sees the edit's messages before the edit does. Keys that move the selection or work the list go
// to KeyDown; the rest, including Home, End and typed text, reach the edit's own procedure.
LRESULT ComboControl::EditProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool alt = msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
      int vk = AsInt(wp);
      if ((vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || vk == VK_PRIOR || vk == VK_NEXT ||
           (dropped_ && (vk == VK_RETURN || vk == VK_ESCAPE))) &&
          KeyDown(vk, alt))
        return 0;
      break;
    }
    case WM_CHAR:
      if (dropped_ && (wp == u'\r' || wp == 27)) return 0;
      break;
    case WM_SETFOCUS:
      focused_ = true;
      break;
    case WM_KILLFOCUS: {
      HWND to = reinterpret_cast<HWND>(wp);
      // Focus passing to the combo box or to its popup is still inside the control, so it neither
      // closes the list nor counts as losing focus.
      if (to != h_ && to != list_) {
        focused_ = false;
        if (dropped_) CloseUp(false);
        // CloseUp notifies the parent, which may have destroyed the combo box together with this
        // edit.
        if (destroyed) return 0;
        Notify(CBN_KILLFOCUS);
      }
      break;
    }
    default:
      break;
  }
  return CallWindowProc(editNext_, edit_, msg, wp, lp);
}

LRESULT ComboControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCREATE:
      // Scroll-bar styles given to a combo box are meant for its list.
      SetWindowLong(h_, GWL_STYLE, GetWindowLong(h_, GWL_STYLE) & ~static_cast<LONG>(WS_VSCROLL | WS_HSCROLL));
      return DefWindowProc(h_, msg, wp, lp);
    case WM_CREATE: {
      if (OwnerDraw()) {
        // The owner tells the height of the list's items.
        if (HWND parent = GetParent(h_)) {
          MEASUREITEMSTRUCT mi;
          mi.CtlType = ODT_COMBOBOX;
          mi.CtlID = static_cast<UINT>(GetWindowLong(h_, GWL_ID));
          mi.itemHeight = static_cast<UINT>(itemHeight_);
          mi.hwndItem = h_;
          SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
          // An answer of 0 is ignored and the height measured from the font stays.
          if (mi.itemHeight > 0) itemHeight_ = static_cast<int>(mi.itemHeight);
        }
      }
      if (HasEdit()) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL;
        if (Style() & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (Style() & CBS_LOWERCASE) es |= ES_LOWERCASE;
        TRect f = FieldRect();
        edit_ = CreateWindowExW(0, u"EDIT", GetWindowTextW(h_), es, f.Left, f.Top, f.Width(), f.Height(), h_, nullptr);
        if (!edit_) return -1;
        lastEditRect_ = f;
        placedEdit_ = true;
        // Must be read before the next call replaces it, or EditProc would pass messages on to
        // itself.
        editNext_ = GetWindowProc(edit_);
        HWND combo = h_;
        // Captures the handle and not this: each message looks the state up again, and once it is
        // gone the message falls through to DefWindowProc.
        SetWindowProc(edit_, [combo](HWND e, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          return ComboBoxEditProc(combo, e, m, w, l);
        });
      }
      return 0;
    }
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      // An owner-drawn combo box keeps the height its parent gave or a message set, whatever the
      // font.
      if (!OwnerDraw()) itemHeight_ = FontHeight();
      if (edit_) SendMessage(edit_, WM_SETFONT, wp, lp);
      if (list_) SendMessage(list_, WM_SETFONT, wp, 0);
      if (lp) InvalidateRect(h_, nullptr, FALSE_);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      Layout();
      InvalidateRect(h_, nullptr, FALSE_);
      return 0;
    case WM_ENABLE:
      if (edit_) EnableWindow(edit_, wp ? TRUE_ : FALSE_);
      InvalidateRect(h_, nullptr, FALSE_);
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintClassWindow(h_, wp, [this](HDC dc) { Paint(dc); });
    // Paint fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      if (edit_ && IsWindow(edit_)) {
        // The combo box never keeps the focus when it has an edit; it hands it over and selects
        // all the text, as tabbing into a field does.
        SetFocus(edit_);
        SendMessage(edit_, EM_SETSEL, 0, -1);
      } else {
        focused_ = true;
        InvalidateRect(h_, nullptr, FALSE_);
      }
      if (destroyed) return 0;
      Notify(CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS: {
      if (edit_) return 0;  // the field's focus counts
      HWND to = reinterpret_cast<HWND>(wp);
      focused_ = false;
      InvalidateRect(h_, nullptr, FALSE_);
      if (to != list_) {
        if (dropped_) CloseUp(false);
        if (destroyed) return 0;
        Notify(CBN_KILLFOCUS);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      // While the list is open, Enter and Escape have to come here to close it rather than press a
      // dialog's default or cancel button.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped_ ? DLGC_WANTMESSAGE : 0);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (KeyDown(AsInt(wp), msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0)) return 0;
      return DefWindowProc(h_, msg, wp, lp);
    case WM_CHAR:
      if (!edit_) Char(static_cast<char16_t>(wp));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HWND target = edit_ ? edit_ : h_;
      if (GetFocus() != target) {
        SetFocus(h_);
        if (destroyed) return 0;
      }
      TPoint p = LParamToPoint(lp);
      // With an edit only the button toggles the list; without one the whole surface does.
      if (!edit_ || PtInRect(ButtonRect(), p)) {
        if (dropped_)
          CloseUp(false);
        else
          DropDown();
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // An open list scrolls with the wheel; a closed combo box moves its selection by one item
      // per message, up for a positive delta.
      if (dropped_ && list_) return SendMessage(list_, msg, wp, lp);
      if (GET_WHEEL_DELTA_WPARAM(wp) != 0 && Count() > 0) {
        Move(GET_WHEEL_DELTA_WPARAM(wp) > 0 ? sel_ - 1 : sel_ + 1);
        return 0;
      }
      return DefWindowProc(h_, msg, wp, lp);
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lp) == edit_ && edit_) {
        WORD code = HIWORD(wp);
        if (code == EN_CHANGE) {
          // Comes before the settingEdit_ test, so the window text follows changes by code as
          // well.
          SyncText();
          if (settingEdit_) return 0;
          if (dropped_ && list_) {
            std::u16string t = GetWindowTextW(edit_);
            int i = t.empty() ? -1 : Find(-1, t, false);
            if (i >= 0) {
              // Set directly and not through Select, which would replace the half-typed text with
              // the whole item. Typing thus moves the list's highlight without a CBN_SELCHANGE.
              sel_ = i;
              SendMessage(list_, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
              EnsureListShows(i);
            }
          }
          Notify(CBN_EDITUPDATE);
          if (destroyed) return 0;
          Notify(CBN_EDITCHANGE);
        }
      }
      return 0;
    // With an edit any text is taken and the selection stays. Without one the text must equal an
    // item, ignoring case, and selects it; an empty text that matches nothing clears the
    // selection, and any other is refused with CB_ERR.
    case WM_SETTEXT: {
      std::u16string t = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      if (edit_) {
        SetEditText(t);
        SyncText();
        return TRUE_;
      }
      int i = Find(-1, t, true);
      if (i < 0 && !t.empty()) return CB_ERR;
      Select(i, false);
      return TRUE_;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char16_t*>(lp);
      int max = AsInt(wp);
      if (!buf || max <= 0) return 0;
      std::u16string t = Text();
      // The size in wp counts the terminator: for "abcdef" and a size of 5, four characters and
      // the zero are written and 4 is returned.
      int n = std::min(static_cast<int>(t.size()), max - 1);
      std::copy(t.begin(), t.begin() + n, buf);
      buf[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Text().size());
    case WM_CANCELMODE:
      if (dropped_) CloseUp(false);
      return DefWindowProc(h_, msg, wp, lp);
    case CBLB_PICK:
      // A nonzero lp means the click fell outside the list, whatever wp holds.
      Pick(lp ? -1 : AsInt(wp));
      return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      Item it;
      if (HasStrings())
        it.text = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      else
        it.data = static_cast<ULONG_PTR>(lp);
      int at = Count();
      // An explicit index is obeyed even with CBS_SORT, and -1 appends. CB_ADDSTRING in a sorted
      // box goes after its equals: adding "B" to "a", "b", "c" gives index 2.
      if (msg == CB_INSERTSTRING) {
        at = AsInt(wp);
        if (at == -1) at = Count();
        if (at < 0 || at > Count()) return CB_ERR;
      } else if ((Style() & CBS_SORT) && HasStrings()) {
        at = 0;
        while (at < Count() && CompareNoCase(items_[at].text, it.text) <= 0) ++at;
      }
      items_.insert(items_.begin() + at, std::move(it));
      // Keeps the same item selected when one goes in at or before it: with item 2 selected, an
      // insertion at 2 makes it 3.
      if (sel_ >= at) ++sel_;
      if (dropped_) FillList();
      return at;
    }
    case CB_DELETESTRING: {
      int i = AsInt(wp);
      if (!Valid(i)) return CB_ERR;
      items_.erase(items_.begin() + i);
      // Deleting the selected item leaves none selected but does not touch the edit's text;
      // deleting an earlier one moves the index down, from 3 to 2 when item 1 goes.
      if (sel_ == i) sel_ = -1;
      else if (sel_ > i) --sel_;
      if (dropped_) FillList();
      InvalidateRect(h_, nullptr, FALSE_);
      return Count();
    }
    case CB_RESETCONTENT:
      items_.clear();
      sel_ = -1;
      // An edit keeps what it shows, so only a combo box without one has its text change here.
      if (!edit_) SyncText();
      if (dropped_) FillList();
      InvalidateRect(h_, nullptr, FALSE_);
      return CB_OKAY;
    case CB_GETCOUNT: return Count();
    case CB_GETCURSEL: return Valid(sel_) ? sel_ : CB_ERR;
    // An index out of range clears the selection and returns CB_ERR. As with the other selecting
    // messages, the parent is not notified.
    case CB_SETCURSEL: {
      int i = AsInt(wp);
      Select(i, false);
      return Valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
      int i = AsInt(wp);
      if (!Valid(i)) return CB_ERR;
      // No size is passed, so the caller's buffer must hold the text and its terminator:
      // CB_GETLBTEXTLEN plus 1 characters. A null buffer just gets the length.
      if (auto* buf = reinterpret_cast<char16_t*>(lp)) {
        std::copy(items_[i].text.begin(), items_[i].text.end(), buf);
        buf[items_[i].text.size()] = 0;
      }
      return static_cast<LRESULT>(items_[i].text.size());
    }
    case CB_GETLBTEXTLEN: {
      int i = AsInt(wp);
      return Valid(i) ? static_cast<LRESULT>(items_[i].text.size()) : CB_ERR;
    }
    case CB_GETITEMDATA: {
      int i = AsInt(wp);
      return Valid(i) ? static_cast<LRESULT>(items_[i].data) : CB_ERR;
    }
    case CB_SETITEMDATA: {
      int i = AsInt(wp);
      if (!Valid(i)) return CB_ERR;
      items_[i].data = static_cast<ULONG_PTR>(lp);
      // The open list has its own copy of the value; a closed one receives it at the next
      // FillList.
      if (dropped_ && list_) SendMessage(list_, LB_SETITEMDATA, wp, lp);
      return TRUE_;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      std::u16string s = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      return Find(AsInt(wp), s, msg == CB_FINDSTRINGEXACT);
    }
    case CB_SELECTSTRING: {
      std::u16string s = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      int i = Find(AsInt(wp), s, false);
      if (i < 0) return CB_ERR;
      Select(i, false);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wp)
        DropDown();
      else
        CloseUp(false);
      return TRUE_;
    case CB_GETDROPPEDSTATE: return dropped_ ? TRUE_ : FALSE_;
    case CB_GETDROPPEDCONTROLRECT:
      if (lp) *reinterpret_cast<TRect*>(lp) = ListRect();
      return TRUE_;
    // Index -1 means the selection field; any other sets the one height shared by all rows, which
    // the popup takes over when it is next filled. Heights outside 1 to 255 are refused.
    case CB_SETITEMHEIGHT: {
      int hgt = AsInt(lp & 0xFFFF);
      if (hgt <= 0 || hgt > 255) return CB_ERR;
      if (AsInt(wp) == -1)
        fieldHeight_ = hgt;
      else
        itemHeight_ = hgt;
      InvalidateRect(h_, nullptr, FALSE_);
      return 0;
    }
    case CB_GETITEMHEIGHT:
      if (AsInt(wp) == -1) return fieldHeight_ > 0 ? fieldHeight_ : FieldRect().Height();
      return itemHeight_;
    case CB_SETMINVISIBLE: {
      int n = AsInt(wp);
      if (n <= 0) return FALSE_;
      minVisible_ = n;
      return TRUE_;
    }
    case CB_GETMINVISIBLE: return minVisible_;
    case CB_SETDROPPEDWIDTH: droppedWidth_ = std::max(0, AsInt(wp)); return droppedWidth_;
    case CB_GETDROPPEDWIDTH: return std::max(droppedWidth_, Client().Width());
    case CB_GETTOPINDEX: return list_ ? SendMessage(list_, LB_GETTOPINDEX, 0, 0) : 0;
    case CB_SETTOPINDEX: return list_ ? SendMessage(list_, LB_SETTOPINDEX, wp, 0) : CB_ERR;
    case CB_LIMITTEXT:
      limit_ = AsInt(wp);
      if (edit_) SendMessage(edit_, EM_LIMITTEXT, wp, 0);
      return TRUE_;
    case CB_GETEDITSEL:
      return edit_ ? SendMessage(edit_, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
      if (!edit_) return CB_ERR;
      // Start and end are signed 16-bit halves of lp, so 0xFFFF becomes -1: an lp of 0xFFFF0000
      // gives start 0 and end -1, which selects all the text.
      SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lp)))),
                  static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lp))));
      return TRUE_;
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
      if (!info) return FALSE_;
      info->rcItem = FieldRect();
      info->rcButton = ButtonRect();
      info->stateButton = dropped_ ? 8 : 0;
      info->hwndCombo = h_;
      info->hwndItem = edit_;
      info->hwndList = list_;
      return TRUE_;
    }
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI: return 0;
    default: return DefWindowProc(h_, msg, wp, lp);
  }
}

// Called once the state has left the map. The popup is a separate top-level window without an
// owner, so the system does not destroy it along with the combo box and it has to be done here.
void ComboControl::Destroy() {
  destroyed = true;
  if (list_ && IsWindow(list_)) DestroyWindow(list_);
  list_ = nullptr;
}

// Keyed by the combo box's handle and used by both procedures below, so the edit's messages reach
// the same state as the combo box's own.
std::unordered_map<HWND, std::shared_ptr<ComboControl>>& Combos() {
  // Lives as long as the process: exit handlers still destroy windows.
  static auto* m = new std::unordered_map<HWND, std::shared_ptr<ComboControl>>;
  return *m;
}

}  // namespace

LRESULT ComboBoxEditProc(HWND combo, HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  auto it = Combos().find(combo);
  if (it == Combos().end()) return DefWindowProc(edit, msg, wp, lp);
  std::shared_ptr<ComboControl> c = it->second;
  return c->EditProc(msg, wp, lp);
}

LRESULT ComboBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto& m = Combos();
  if (msg == WM_NCDESTROY) {
    auto it = m.find(h);
    if (it != m.end()) {
      // This reference keeps the object alive after the erase, until Destroy is done.
      std::shared_ptr<ComboControl> c = it->second;
      m.erase(it);
      c->Destroy();
    }
    return DefWindowProc(h, msg, wp, lp);
  }
  // Stops a message for a window already gone from making a new state that no WM_NCDESTROY would
  // ever remove.
  if (!IsWindow(h)) return 0;
  auto it = m.find(h);
  std::shared_ptr<ComboControl> c;
  if (it == m.end()) {
    c = std::make_shared<ComboControl>(h);
    // Entered in the map before Proc runs, so messages sent while the first one is handled find
    // this object and do not make a second.
    m.emplace(h, c);
  } else {
    c = it->second;
  }
  return c->Proc(msg, wp, lp);
}

}  // namespace plat
