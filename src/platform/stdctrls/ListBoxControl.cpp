// The "LISTBOX" window class and the drop-down list of combo boxes
// ("ComboLBox"): a list of texts with item data, single, multiple or
// extended selection, owner-drawn items of one height or each of its own
// (LBS_OWNERDRAWVARIABLE: measured as they are added), keyboard and mouse.
// Without LBS_NOINTEGRALHEIGHT a list of one item height keeps its client
// height a whole number of items when it is sized.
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

using itemtext::CompareNoCase;
using itemtext::StartsNoCase;

// Takes an index from a message parameter by its low 32 bits, so a -1 sent as 0xFFFFFFFF and one
// sent with every bit of a 64-bit value set both come out as -1.
int AsInt(std::uintptr_t v) { return static_cast<int>(static_cast<std::intptr_t>(v)); }
// The unnamed int just keeps this overload apart from the one above; callers pass 0.
int AsInt(LPARAM v, int) { return static_cast<int>(v); }

// Holds the items, the selection and the scroll position of one list window, with Proc as the way
// in for its messages. A single-selection list is described by cur_ alone, while the multiple and
// extended modes keep a flag in each item and use cur_ as the caret. As a combo box's list it
// reads the styles from the combo box and reports clicks to it with CBLB_PICK instead of notifying
// a parent.
class ListBoxControl {
 public:
  ListBoxControl(HWND h, bool comboList) : h_(h), comboList_(comboList), parent_(GetParent(h)) {
    // Both bars are remembered as created, so UpdateScrollBar goes by what was asked for and not
    // by the style bits of the moment.
    vbar_ = (Style() & WS_VSCROLL) != 0;
    hbar_ = (Style() & WS_HSCROLL) != 0;
    // FontHeight below selects the font into this DC, so it has to exist first.
    dc_ = CreateCompatibleDC(nullptr);
    itemHeight_ = FontHeight();
    // The font height set above is the default offered to the owner. A combo list is not measured
    // here: combo_ is still null, so OwnerDraw() is false until CBLB_SETCOMBO arrives.
    if (OwnerDraw() && !Variable()) MeasureItem();
  }
  ~ListBoxControl() {
    if (dc_) DeleteDC(dc_);
  }
  // The destructor deletes dc_, so a copy would delete the same DC a second time.
  ListBoxControl(const ListBoxControl&) = delete;
  ListBoxControl& operator=(const ListBoxControl&) = delete;

  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);
  // Tested after steps that can run other windows' code, such as a focus change or a notification.
  // Once it is set, the handler has to return without touching the window again.
  bool destroyed = false;

 private:
  struct Item {
    std::u16string text;
    // The caller's value; in a list without strings it is the lParam the item was added with.
    ULONG_PTR data = 0;
    // Used by multiple and extended selection; a single selection is cur_.
    bool sel = false;
    int height = 0;  // of an item of a variable-height list
  };

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h_, GWL_STYLE)); }
  // Gives 0 until the combo box is known, which makes the list count as unsorted, not owner-drawn
  // and holding strings.
  DWORD ComboStyle() const { return combo_ ? static_cast<DWORD>(GetWindowLong(combo_, GWL_STYLE)) : 0; }
  bool OwnerDraw() const {
    if (comboList_) return (ComboStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    return (Style() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  }
  // A list that draws its own items has strings in any case; an owner-drawn one needs the
  // HASSTRINGS style.
  bool HasStrings() const {
    if (comboList_) return !OwnerDraw() || (ComboStyle() & CBS_HASSTRINGS);
    return !OwnerDraw() || (Style() & LBS_HASSTRINGS);
  }
  bool Sorted() const { return comboList_ ? (ComboStyle() & CBS_SORT) != 0 : (Style() & LBS_SORT) != 0; }
  bool MultiSel() const { return !comboList_ && (Style() & LBS_MULTIPLESEL); }
  bool ExtSel() const { return !comboList_ && (Style() & LBS_EXTENDEDSEL); }
  bool AnyMulti() const { return MultiSel() || ExtSel(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The window that gets the notifications and owner-draw messages: the
  // parent at creation, also after the list is re-parented (a drop-down
  // list moved to the desktop still reports to its control).
  HWND NotifyWindow(HWND owner) const {
    // For a combo list the owner passed in is the combo box, so the line below gives the combo
    // box's parent.
    if (owner == h_ && parent_ && IsWindow(parent_)) return parent_;
    return GetParent(owner);
  }
  // False for combo lists, so even a CBS_OWNERDRAWVARIABLE combo box has one height for its rows
  // here.
  bool Variable() const { return !comboList_ && (Style() & LBS_OWNERDRAWVARIABLE) && OwnerDraw(); }
  // An index out of range gets the common height, so ItemRect can also be asked for row 0 of an
  // empty list.
  int H(int i) const { return Variable() && i >= 0 && i < Count() ? items_[i].height : itemHeight_; }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  int FontHeight() {
    SelectObject(dc_, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    // At least 1, because the height is used as a divisor.
    return std::max<int>(1, tm.tmHeight);
  }
  void MeasureItem() {
    HWND owner = comboList_ ? combo_ : h_;
    HWND parent = owner ? NotifyWindow(owner) : nullptr;
    if (!parent) return;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = comboList_ ? ODT_COMBOBOX : ODT_LISTBOX;
    mi.CtlID = static_cast<UINT>(GetWindowLong(owner, GWL_ID));
    // The present height goes out as the default and stays in force if the owner answers 0.
    mi.itemHeight = static_cast<UINT>(itemHeight_);
    mi.hwndItem = owner;
    SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    if (mi.itemHeight > 0) itemHeight_ = static_cast<int>(mi.itemHeight);
  }
  // Asks the owner for the height of one item of a variable-height list.
  void MeasureItemAt(int i) {
    // Set before asking, so the item has a usable height when there is no parent and while the
    // owner handles the message.
    items_[i].height = itemHeight_;
    HWND parent = NotifyWindow(h_);
    if (!parent) return;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_LISTBOX;
    mi.CtlID = static_cast<UINT>(GetWindowLong(h_, GWL_ID));
    mi.itemID = static_cast<UINT>(i);
    mi.itemHeight = static_cast<UINT>(itemHeight_);
    mi.itemData = items_[i].data;
    mi.hwndItem = h_;
    SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // The owner's handler may have removed items meanwhile, so the index is tested again. The
    // range 1 to 255 is the one LB_SETITEMHEIGHT accepts.
    if (Valid(i)) items_[i].height = std::clamp(static_cast<int>(mi.itemHeight), 1, 255);
  }
  // A new size of the window, with its client height cut to whole items.
  void IntegralSize(WINDOWPOS& wp) const {
    if (comboList_ || (Style() & LBS_NOINTEGRALHEIGHT) || Variable() || (wp.flags & SWP_NOSIZE)) return;
    // The frame's height from the styles: a window still without size has
    // no client area to measure it by.
    const DWORD style = static_cast<DWORD>(GetWindowLong(h_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLong(h_, GWL_EXSTYLE));
    // A trial window of 1000 by 1000 shows how much height the frame takes: a client height of 998
    // means 2.
    const TRect client = CalcClientRect(style, exStyle, (style & WS_CHILD) != 0, 1000, 1000);
    int nc = 1000 - client.Height(), inner = wp.cy - nc, ih = std::max(1, itemHeight_);
    // With a frame of 2, items of 13 and a requested height of 100, 98 is left inside, which holds
    // 7 items (91), so the window becomes 93 high. A client area of one item or less is left as it
    // is.
    if (inner > ih && inner % ih != 0) wp.cy = nc + inner / ih * ih;
  }
  int ClientHeight() const {
    TRect r;
    GetClientRect(h_, &r);
    return r.Height();
  }
  // Whole items that show from the top item on (at least 1).
  int Visible() const {
    if (!Variable()) return std::max(1, ClientHeight() / std::max(1, itemHeight_));
    // Takes whole items off the client height: with heights 20, 30 and 40 from the top item on and
    // a client height of 60, two fit and the remaining 10 does not hold the third.
    int room = ClientHeight(), n = 0;
    for (int i = top_; i < Count() && room >= H(i); ++i, ++n) room -= H(i);
    return std::max(1, n);
  }
  // The highest top index that still fills the window: 10 items with 4 showing give 6. For
  // variable heights it walks back from the last item while whole items fit.
  int MaxTop() const {
    if (!Variable()) return std::max(0, Count() - Visible());
    int room = ClientHeight(), i = Count();
    while (i > 0 && room >= H(i - 1)) room -= H(--i);
    // If not even the last item fits, the loop stops at Count(); the last item is then the top
    // one. An empty list gives 0.
    return std::min(i, std::max(0, Count() - 1));
  }
  TRect ItemRect(int i) const {
    TRect r;
    GetClientRect(h_, &r);
    // Rows above the top item get a negative y, so the rectangle is right for items scrolled out
    // of view too.
    int y = (i - top_) * itemHeight_;
    if (Variable()) {
      y = 0;
      // At most one of these loops runs: the first adds the heights from the top item down to i,
      // the second subtracts those from i up to the top item.
      for (int k = top_; k < i; ++k) y += H(k);
      for (int k = i; k < top_; ++k) y -= H(k);
    }
    return TRect(0, y, r.Right, y + H(i));
  }
  // Gives the nearest item even for a point beyond the rows and reports that through outside.
  // Clicks use the flag to ignore such points; dragging leaves it out to select past the edges. An
  // empty list gives -1 and outside.
  int ItemAt(TPoint p, bool* outside = nullptr) const {
    TRect r;
    GetClientRect(h_, &r);
    bool out = !PtInRect(r, p);
    // With top item 5 and rows of 13, y = 30 is row 2, item 7. A point above the client area means
    // the item before the top one, which lets an upward drag scroll.
    int i = p.Y >= 0 ? top_ + p.Y / std::max(1, itemHeight_) : top_ - 1;
    if (Variable() && p.Y >= 0) {
      int y = 0;
      for (i = top_; i < Count() && y + H(i) <= p.Y; ++i) y += H(i);
    }
    if (i >= Count()) {
      i = Count() - 1;
      out = true;
    }
    if (i < 0) {
      i = Count() > 0 ? 0 : -1;
      out = true;
    }
    if (outside) *outside = out;
    return i;
  }

  void Invalidate() { InvalidateRect(h_, nullptr, TRUE_); }
  // Sends nothing for a combo list. A plain list needs LBS_NOTIFY for its notifications, except
  // for LBN_ERRSPACE.
  void Notify(WORD code) {
    if (comboList_) return;
    if (!(Style() & LBS_NOTIFY) && code != LBN_ERRSPACE) return;
    HWND parent = NotifyWindow(h_);
    if (parent)
      SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetWindowLong(h_, GWL_ID), code), reinterpret_cast<LPARAM>(h_));
  }
  // The bars asked for at creation show while they are needed (always, with
  // LBS_DISABLENOSCROLL); the horizontal one follows the horizontal extent.
  void UpdateScrollBar() {
    // Showing or hiding a bar changes the client area and can bring WM_SIZE, whose handler calls
    // this method again; the flag ends that recursion.
    if (inBars_) return;
    inBars_ = true;
    UINT extra = (Style() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0;
    if (vbar_) {
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | extra;
      si.nMin = 0;
      // The range counts items, not pixels. For 10 items with 4 showing, the range 0 to 9 and a
      // page of 4 let the thumb reach 6, the same as MaxTop().
      si.nMax = std::max(0, Count() - 1);
      si.nPage = static_cast<UINT>(Visible());
      si.nPos = top_;
      SetScrollInfo(h_, SB_VERT, &si, TRUE_);
    }
    // Comes after the vertical bar, since that one can change the client width read here. Setting
    // it can also run other code, hence the test that the window still exists.
    if (hbar_ && IsWindow(h_)) {
      TRect r;
      GetClientRect(h_, &r);
      SCROLLINFO si;
      si.fMask = SIF_RANGE | SIF_PAGE | extra;
      si.nMin = 0;
      si.nMax = std::max(0, hExtent_ - 1);
      si.nPage = static_cast<UINT>(std::max(1, r.Width()));
      SetScrollInfo(h_, SB_HORZ, &si, TRUE_);
    }
    inBars_ = false;
  }
  // Callers may pass any index, as it is clamped here; scrolling to where the list already stands
  // costs no repaint.
  void SetTop(int t) {
    t = std::clamp(t, 0, MaxTop());
    if (t == top_) return;
    top_ = t;
    UpdateScrollBar();
    Invalidate();
  }
  // Scrolls no further than needed. With 4 rows of one height showing from item 0, item 6 makes
  // item 3 the top one, so that it becomes the last row.
  void EnsureVisible(int i) {
    if (!Valid(i)) return;
    if (i < top_)
      SetTop(i);
    else if (i >= top_ + Visible())
      SetTop(i - Visible() + 1);
  }
  int AddItem(int at, Item it) {
    if (at < 0 || at > Count()) at = Count();
    items_.insert(items_.begin() + at, std::move(it));
    // Measured after the insertion, because the height is stored in the item and the owner is told
    // its index.
    if (Variable()) MeasureItemAt(at);
    // Keeps the caret and the anchor on the same items: with cur_ at 2, an insertion at 1 moves it
    // to 3.
    if (cur_ >= at) ++cur_;
    if (anchor_ >= at) ++anchor_;
    UpdateScrollBar();
    Invalidate();
    return at;
  }
  // Binary search for the place after the last item not greater than s, so equal texts keep the
  // order they were added in: "b" added to "a", "b", "B" goes to index 3. The items must already
  // be in order; LB_INSERTSTRING does not see to that.
  int SortedPos(const std::u16string& s) const {
    int lo = 0, hi = Count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (CompareNoCase(items_[mid].text, s) <= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  // Searches from the item after start, wraps around and tests start itself last: with 4 items and
  // start 2 the order is 3, 0, 1, 2. A start of -1 begins at the first item. An empty prefix
  // matches the first item tried.
  int Find(int start, const std::u16string& s, bool exact) const {
    int n = Count();
    if (n == 0) return static_cast<int>(LB_ERR);
    int from = (start < -1 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
      int i = (from + k) % n;
      const std::u16string& t = items_[i].text;
      if (exact ? CompareNoCase(t, s) == 0 : StartsNoCase(t, s)) return i;
    }
    return static_cast<int>(LB_ERR);
  }
  // Moves the single selection; true when it changed.
  bool SelectSingle(int i) {
    // An index out of range clears the selection, which counts as a change if there was one.
    if (!Valid(i)) i = -1;
    if (i == cur_) return false;
    cur_ = i;
    anchor_ = i;
    EnsureVisible(i);
    Invalidate();
    return true;
  }
  // Takes the ends in either order and clips them to the list. Items outside the range keep their
  // state, so a caller that wants just this range clears the others first.
  void SelectRange(int a, int b, bool on) {
    if (a > b) std::swap(a, b);
    for (int i = std::max(a, 0); i <= b && i < Count(); ++i) items_[i].sel = on;
    Invalidate();
  }
  void MoveCaret(int to, bool shift, bool ctrl);
  void KeyDown(int vk);
  void Char(char16_t ch);
  void MouseDown(TPoint p, WPARAM keys);
  void Paint(HDC dc);
  void DrawItem(HDC dc, int i, HBRUSH bk, COLORREF fg);

  HWND h_;
  bool comboList_;
  HWND parent_ = nullptr;
  // Set by CBLB_SETCOMBO and null until then.
  HWND combo_ = nullptr;
  HDC dc_ = nullptr;
  // Belongs to whoever sent WM_SETFONT and is not deleted here; null stands for the default GUI
  // font.
  HFONT font_ = nullptr;
  std::vector<Item> items_;
  int cur_ = -1;  // the selected item (single selection) or the caret item
  // The fixed end of an extended selection; cur_ is the moving end.
  int anchor_ = -1;
  // The item in the first row; vertical scrolling goes by whole items.
  int top_ = 0;
  int itemHeight_ = 13;
  int hExtent_ = 0;
  bool focused_ = false;
  // Set while a mouse button pressed on an item is held and the mouse is captured.
  bool tracking_ = false;
  bool noRedraw_ = false;
  bool vbar_ = false;
  bool hbar_ = false;
  bool inBars_ = false;
};

// Shared by keys, typed letters and dragging. The target is clamped, so callers may step past
// either end. In a single-selection list the selection moves along; with LBS_MULTIPLESEL, or with
// Ctrl in an extended list, the caret moves alone.
void ListBoxControl::MoveCaret(int to, bool shift, bool ctrl) {
  if (Count() == 0) return;
  to = std::clamp(to, 0, Count() - 1);
  if (!AnyMulti()) {
    if (SelectSingle(to)) Notify(LBN_SELCHANGE);
    return;
  }
  cur_ = to;
  if (ExtSel() && !ctrl) {
    if (!shift || anchor_ < 0) anchor_ = to;
    // The range is rebuilt from the anchor each time, so it can shrink as well: with the anchor at
    // 2, Shift to 5 selects 2 to 5, and Shift back to 3 leaves 2 to 3.
    for (Item& it : items_) it.sel = false;
    SelectRange(anchor_, to, true);
    Notify(LBN_SELCHANGE);
  }
  EnsureVisible(to);
  Invalidate();
}

void ListBoxControl::KeyDown(int vk) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int c = cur_ < 0 ? -1 : cur_;
  switch (vk) {
    case VK_UP: MoveCaret(c < 0 ? 0 : c - 1, shift, ctrl); break;
    case VK_DOWN: MoveCaret(c + 1, shift, ctrl); break;
    // A page is one row less than shows, so one row of the old page stays in view: with 5 rows it
    // moves by 4. Without a caret it counts from item 0.
    case VK_PRIOR: MoveCaret(std::max(0, c) - (Visible() - 1), shift, ctrl); break;
    case VK_NEXT: MoveCaret(std::max(0, c) + (Visible() - 1), shift, ctrl); break;
    case VK_HOME: MoveCaret(0, shift, ctrl); break;
    case VK_END: MoveCaret(Count() - 1, shift, ctrl); break;
    // The keyboard way to toggle single items in a multiple or extended selection; it also sets
    // the anchor for a following Shift range.
    case VK_SPACE:
      if (AnyMulti() && Valid(cur_)) {
        items_[cur_].sel = !items_[cur_].sel;
        anchor_ = cur_;
        Invalidate();
        Notify(LBN_SELCHANGE);
      }
      break;
    default: break;
  }
}

// Goes to the next item that starts with the typed letter. The search begins after the caret, so
// typing the same letter again steps through the matches and wraps around.
void ListBoxControl::Char(char16_t ch) {
  // Control characters such as Enter or Tab are no search letters, and without strings there is no
  // text to compare.
  if (ch < 0x20 || !HasStrings()) return;
  int i = Find(cur_, std::u16string(1, ch), false);
  if (i >= 0) MoveCaret(i, false, false);
}

void ListBoxControl::MouseDown(TPoint p, WPARAM keys) {
  bool outside = false;
  int i = ItemAt(p, &outside);
  if (i < 0 || outside) return;
  // Each click toggles its item and leaves the others alone; there is no dragging in this mode.
  if (MultiSel()) {
    items_[i].sel = !items_[i].sel;
    cur_ = anchor_ = i;
    Invalidate();
    Notify(LBN_SELCHANGE);
    return;
  }
  if (ExtSel()) {
    bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    // Ctrl toggles one item and makes it the anchor. Without it the click selects one item, or
    // with Shift the range from the anchor.
    if (ctrl && !shift) {
      items_[i].sel = !items_[i].sel;
      cur_ = anchor_ = i;
      Invalidate();
      Notify(LBN_SELCHANGE);
    } else {
      // Ctrl is passed as false so that Ctrl+Shift still selects the range; MoveCaret would
      // otherwise just move the caret.
      MoveCaret(i, shift, false);
    }
    tracking_ = true;
    SetCapture(h_);
    return;
  }
  // A click on an item tells the owner even when the item was selected
  // already (as a click on a list box always does).
  SelectSingle(i);
  if (destroyed) return;
  Notify(LBN_SELCHANGE);
  tracking_ = true;
  SetCapture(h_);
}

// Draws one row, by the owner through WM_DRAWITEM or here as text. Paint has already filled the
// background, chosen the font and asked for the colours.
void ListBoxControl::DrawItem(HDC dc, int i, HBRUSH bk, COLORREF fg) {
  TRect r = ItemRect(i);
  bool sel = AnyMulti() ? items_[i].sel : i == cur_;
  bool enabled = IsWindowEnabled(h_) != FALSE_;
  if (OwnerDraw()) {
    HWND owner = comboList_ ? combo_ : h_;
    HWND parent = owner ? NotifyWindow(owner) : nullptr;
    if (!parent) return;
    DRAWITEMSTRUCT di;
    di.CtlType = comboList_ ? ODT_COMBOBOX : ODT_LISTBOX;
    di.CtlID = static_cast<UINT>(GetWindowLong(owner, GWL_ID));
    di.itemID = static_cast<UINT>(i);
    di.itemAction = ODA_DRAWENTIRE;
    // A combo list reports no focus state, as its rows show just the selection.
    di.itemState = (sel ? ODS_SELECTED : 0) | (focused_ && i == cur_ && !comboList_ ? ODS_FOCUS : 0) |
                   (enabled ? 0 : ODS_DISABLED);
    di.hwndItem = owner;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = items_[i].data;
    // The owner draws clipped to its row, and its changes to the DC, the clipping included, are
    // undone before the next row.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
    SendMessage(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    RestoreDC(dc, saved);
    return;
  }
  FillRect(dc, &r, sel ? GetSysColorBrush(COLOR_HIGHLIGHT) : bk);
  SetBkMode(dc, TRANSPARENT);
  // The grey of a disabled list wins over the highlight colour, also on a selected row.
  SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
  const std::u16string& t = items_[i].text;
  TRect tr(r.Left + 2, r.Top, r.Right, r.Bottom);
  // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next letter.
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
  if (focused_ && i == cur_ && !comboList_) DrawFocusRect(dc, &r);
}

void ListBoxControl::Paint(HDC dc) {
  int saved = SaveDC(dc);
  // The default colours are set before the owner is asked, so that it may change them in the DC
  // during WM_CTLCOLORLISTBOX; the text colour is read back afterwards.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND owner = comboList_ ? combo_ : h_;
  HBRUSH bk = nullptr;
  if (HWND parent = owner ? NotifyWindow(owner) : nullptr)
    bk = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h_)));
  // No parent, or one that gives no brush, leaves the system's window colour.
  if (!bk) bk = GetSysColorBrush(COLOR_WINDOW);
  COLORREF fg = GetTextColor(dc);
  TRect client;
  GetClientRect(h_, &client);
  // Fills the whole client area, which WM_ERASEBKGND leaves to this method.
  FillRect(dc, &client, bk);
  SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  // A row cut off at the bottom is drawn too. The step adds the height of the row just drawn
  // before moving on; the other order would add the next one's. Count() is read anew on each pass,
  // as an owner's drawing code may change the list.
  for (int i = top_, y = 0; i < Count() && y < client.Height(); y += H(i), ++i) DrawItem(dc, i, bk, fg);
  RestoreDC(dc, saved);
}

LRESULT ListBoxControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      UpdateScrollBar();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wp);
      // An owner-drawn list keeps the height its owner gave it.
      if (!OwnerDraw()) itemHeight_ = FontHeight();
      UpdateScrollBar();
      if (lp) Invalidate();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_WINDOWPOSCHANGING:
      // Works on the proposed size before it takes effect, so the window does not have to be sized
      // twice.
      if (lp) IntegralSize(*reinterpret_cast<WINDOWPOS*>(lp));
      return DefWindowProc(h_, msg, wp, lp);
    case WM_SIZE:
      // A taller window lowers MaxTop(); without the clamp a scrolled list would show empty space
      // below its last item.
      top_ = std::clamp(top_, 0, MaxTop());
      UpdateScrollBar();
      Invalidate();
      return 0;
    case WM_SETREDRAW:
      noRedraw_ = wp == 0;
      return DefWindowProc(h_, msg, wp, lp);
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintClassWindow(h_, wp, [this](HDC dc) { Paint(dc); });
    // Reports the background as erased, which avoids a flicker between erasing and painting.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
      focused_ = true;
      Invalidate();
      Notify(LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      tracking_ = false;
      Invalidate();
      Notify(LBN_KILLFOCUS);
      return 0;
    // Keeps a dialog from using the arrow keys and letters for its own navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if (comboList_) return 0;
      KeyDown(AsInt(wp));
      return 0;
    case WM_CHAR:
      if (!comboList_) Char(static_cast<char16_t>(wp));
      return 0;
    case WM_LBUTTONDOWN:
      if (comboList_) {
        bool outside = false;
        int i = ItemAt(LParamToPoint(lp), &outside);
        // The combo box decides what a click means: it gets the item's index with 0, or -1 with 1
        // for a click that hit no item.
        if (!outside && combo_) SendMessage(combo_, CBLB_PICK, static_cast<WPARAM>(i), 0);
        else if (combo_) SendMessage(combo_, CBLB_PICK, static_cast<WPARAM>(-1), 1);
        return 0;
      }
      if (GetFocus() != h_) {
        SetFocus(h_);
        // The focus change notifies the owner, which may destroy the window in response.
        if (destroyed) return 0;
      }
      MouseDown(LParamToPoint(lp), wp);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second click of a quick pair counts as another pick.
      if (comboList_) return Proc(WM_LBUTTONDOWN, wp, lp);
      // The second press is handled as a click first, so the owner hears LBN_SELCHANGE before
      // LBN_DBLCLK.
      MouseDown(LParamToPoint(lp), wp);
      if (destroyed) return 0;
      Notify(LBN_DBLCLK);
      return 0;
    case WM_MOUSEMOVE: {
      TPoint p = LParamToPoint(lp);
      if (comboList_) {
        bool outside = false;
        int i = ItemAt(p, &outside);
        // In a drop-down the highlight follows the mouse without a button held; the choice is made
        // by the click.
        if (!outside && i != cur_) SelectSingle(i);
        return 0;
      }
      if (tracking_) {
        // A point outside still gives the nearest item, so dragging beyond the window's edge
        // scrolls the list.
        int i = ItemAt(p);
        if (i >= 0 && i != cur_) {
          // Passing Shift as true keeps the anchor from the button press, so the range stretches
          // from there to the mouse.
          if (ExtSel())
            MoveCaret(i, true, false);
          else if (!MultiSel() && SelectSingle(i))
            Notify(LBN_SELCHANGE);
        }
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (tracking_) {
        // Cleared before the capture is released, since the release brings WM_CAPTURECHANGED back
        // to this procedure.
        tracking_ = false;
        if (GetCapture() == h_) ReleaseCapture();
      }
      return 0;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      tracking_ = false;
      return DefWindowProc(h_, msg, wp, lp);
    case WM_MOUSEWHEEL:
      // Three items for one wheel notch of 120, upwards for a positive delta. Multiplying first
      // keeps part of a notch: a delta of 40 still moves one item.
      SetTop(top_ - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
    case WM_VSCROLL:
      switch (LOWORD(wp)) {
        case SB_LINEUP: SetTop(top_ - 1); break;
        case SB_LINEDOWN: SetTop(top_ + 1); break;
        case SB_PAGEUP: SetTop(top_ - Visible()); break;
        case SB_PAGEDOWN: SetTop(top_ + Visible()); break;
        case SB_TOP: SetTop(0); break;
        case SB_BOTTOM: SetTop(MaxTop()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(static_cast<SHORT>(HIWORD(wp))); break;
        default: break;
      }
      return 0;
    case CBLB_SETCOMBO:
      // Until this message the combo box's styles are unknown, so it has to come before items are
      // added: they would go in unsorted and as strings.
      combo_ = reinterpret_cast<HWND>(wp);
      if (OwnerDraw()) MeasureItem();
      return 0;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      Item it;
      if (HasStrings())
        it.text = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      else
        it.data = static_cast<ULONG_PTR>(lp);
      int at;
      if (msg == LB_ADDSTRING) {
        // Sorting applies to LB_ADDSTRING; LB_INSERTSTRING puts the item where it is told, even in
        // a sorted list.
        at = Sorted() && HasStrings() ? SortedPos(it.text) : Count();
      } else {
        at = AsInt(wp);
        if (at == -1) at = Count();
        // A position equal to the count is valid and appends.
        if (at < 0 || at > Count()) return LB_ERR;
      }
      return AddItem(at, std::move(it));
    }
    case LB_DELETESTRING: {
      int i = AsInt(wp);
      if (!Valid(i)) return LB_ERR;
      items_.erase(items_.begin() + i);
      // Deleting the selected item leaves no selection; deleting one before it moves the index
      // along, from 5 to 4 when item 2 goes.
      if (cur_ == i) cur_ = -1;
      else if (cur_ > i) --cur_;
      if (anchor_ >= Count()) anchor_ = Count() - 1;
      // With fewer items the old top index may lie beyond the last full page.
      top_ = std::clamp(top_, 0, MaxTop());
      UpdateScrollBar();
      Invalidate();
      return Count();
    }
    case LB_RESETCONTENT:
      items_.clear();
      cur_ = anchor_ = -1;
      top_ = 0;
      UpdateScrollBar();
      Invalidate();
      return 0;
    case LB_GETCOUNT: return Count();
    case LB_GETTEXT: {
      int i = AsInt(wp);
      if (!Valid(i)) return LB_ERR;
      auto* buf = reinterpret_cast<char16_t*>(lp);
      const std::u16string& t = items_[i].text;
      // The buffer needs room for the text and its terminating zero. The returned length leaves
      // the zero out, and a null buffer gives the length alone.
      if (buf) {
        std::copy(t.begin(), t.end(), buf);
        buf[t.size()] = 0;
      }
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETTEXTLEN: {
      int i = AsInt(wp);
      return Valid(i) ? static_cast<LRESULT>(items_[i].text.size()) : LB_ERR;
    }
    case LB_GETITEMDATA: {
      int i = AsInt(wp);
      return Valid(i) ? static_cast<LRESULT>(items_[i].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      int i = AsInt(wp);
      if (!Valid(i)) return LB_ERR;
      items_[i].data = static_cast<ULONG_PTR>(lp);
      return TRUE_;
    }
    case LB_SETCURSEL: {
      if (AnyMulti()) return LB_ERR;
      int i = AsInt(wp);
      if (comboList_) {
        // The combo box places the list's rows itself (LB_SETTOPINDEX).
        cur_ = anchor_ = Valid(i) ? i : -1;
        Invalidate();
        return Valid(i) ? i : LB_ERR;
      }
      SelectSingle(i);
      // A -1 clears the selection and yet returns LB_ERR. The owner gets no LBN_SELCHANGE for a
      // selection made by message.
      return Valid(i) ? i : LB_ERR;
    }
    case LB_GETCURSEL: return Valid(cur_) ? cur_ : LB_ERR;
    case LB_SETSEL: {
      if (!AnyMulti()) return LB_ERR;
      // Here lParam holds the index and wParam the state. An index of -1 means the whole list and
      // leaves the caret where it is.
      int i = AsInt(lp, 0);
      if (i == -1) {
        for (Item& it : items_) it.sel = wp != 0;
      } else if (Valid(i)) {
        items_[i].sel = wp != 0;
        cur_ = i;
      } else {
        return LB_ERR;
      }
      Invalidate();
      return 0;
    }
    case LB_GETSEL: {
      int i = AsInt(wp);
      if (!Valid(i)) return LB_ERR;
      return AnyMulti() ? (items_[i].sel ? 1 : 0) : (i == cur_ ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!AnyMulti()) return LB_ERR;
      return std::count_if(items_.begin(), items_.end(), [](const Item& it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
      if (!AnyMulti()) return LB_ERR;
      int max = AsInt(wp), n = 0;
      auto* buf = reinterpret_cast<int*>(lp);
      // Writes at most max indexes, in ascending order, and returns how many; a null buffer gives
      // 0.
      for (int i = 0; i < Count() && n < max && buf; ++i)
        if (items_[i].sel) buf[n++] = i;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!AnyMulti()) return LB_ERR;
      // LB_SELITEMRANGE packs both ends into the words of lParam and takes the state from wParam.
      int a = LOWORD(static_cast<std::uintptr_t>(lp)), b = HIWORD(static_cast<std::uintptr_t>(lp));
      bool on = msg == LB_SELITEMRANGE ? wp != 0 : true;
      if (msg == LB_SELITEMRANGEEX) {
        a = AsInt(wp);
        b = AsInt(lp, 0);
        // In the EX form the order of the ends carries the state: 2 and 5 select items 2 to 5, 5
        // and 2 deselect them.
        if (a > b) {
          std::swap(a, b);
          on = false;
        }
      }
      SelectRange(a, b, on);
      return 0;
    }
    case LB_SETCARETINDEX: {
      int i = AsInt(wp);
      if (!Valid(i)) return LB_ERR;
      // In a single-selection list the caret and the selection are one, so moving one moves the
      // other.
      if (!AnyMulti())
        SelectSingle(i);
      else
        cur_ = i;
      EnsureVisible(i);
      Invalidate();
      return 0;
    }
    // Without a caret the answer is item 0, not an error.
    case LB_GETCARETINDEX: return cur_ < 0 ? 0 : cur_;
    case LB_SETANCHORINDEX: anchor_ = Valid(AsInt(wp)) ? AsInt(wp) : anchor_; return 0;
    case LB_GETANCHORINDEX: return anchor_;
    case LB_GETTOPINDEX: return top_;
    case LB_SETTOPINDEX: {
      int i = AsInt(wp);
      // An empty list accepts any index that is not negative; SetTop then brings it to 0.
      if (i < 0 || (i >= Count() && Count() > 0)) return LB_ERR;
      SetTop(i);
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      std::u16string s = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      return Find(AsInt(wp), s, msg == LB_FINDSTRINGEXACT);
    }
    case LB_SELECTSTRING: {
      std::u16string s = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
      int i = Find(AsInt(wp), s, false);
      if (i < 0) return LB_ERR;
      if (AnyMulti()) {
        // Adds the found item to the selection and leaves the others selected.
        items_[i].sel = true;
        cur_ = i;
        EnsureVisible(i);
        Invalidate();
      } else {
        SelectSingle(i);
      }
      return i;
    }
    case LB_GETITEMRECT: {
      int i = AsInt(wp);
      // Row 0 of an empty list is allowed, so a caller can learn the size of a row before there
      // are items.
      if (!Valid(i) && !(i == 0 && Count() == 0)) return LB_ERR;
      if (lp) *reinterpret_cast<TRect*>(lp) = ItemRect(i);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside = false;
      int i = ItemAt(LParamToPoint(lp), &outside);
      // The low word is the item, the high word 1 for a point outside; an empty list gives 0 and
      // 1.
      return MAKELRESULT(i < 0 ? 0 : i, outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT: {
      int hgt = LOWORD(static_cast<std::uintptr_t>(lp));
      if (hgt <= 0 || hgt > 255) return LB_ERR;
      // With variable heights wParam names the one item to change; otherwise it is ignored and the
      // height holds for the whole list.
      if (Variable()) {
        if (!Valid(AsInt(wp))) return LB_ERR;
        items_[AsInt(wp)].height = hgt;
        // New heights change how many items fit on the last page, so the top item may have to move
        // back.
        top_ = std::clamp(top_, 0, MaxTop());
        UpdateScrollBar();
        Invalidate();
        return 0;
      }
      itemHeight_ = hgt;
      top_ = std::clamp(top_, 0, MaxTop());
      UpdateScrollBar();
      Invalidate();
      return 0;
    }
    case LB_GETITEMHEIGHT: return Variable() && Valid(AsInt(wp)) ? H(AsInt(wp)) : itemHeight_;
    case LB_SETHORIZONTALEXTENT:
      hExtent_ = std::max(0, AsInt(wp));
      UpdateScrollBar();
      return 0;
    case LB_GETHORIZONTALEXTENT: return hExtent_;
    case LB_SETTABSTOPS:
    case LB_SETCOLUMNWIDTH: return TRUE_;
    default: return DefWindowProc(h_, msg, wp, lp);
  }
}

// The list of a list box or of a combo box's drop-down.
template <bool Combo>
struct ListOf : ListBoxControl {
  // Fixes the mode by type, so either kind of list can be built from the window handle alone.
  explicit ListOf(HWND h) : ListBoxControl(h, Combo) {}
};

}  // namespace

LRESULT ListBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return StateWndProc<ListOf<false>>(h, msg, wp, lp); }
LRESULT ComboLBoxWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return StateWndProc<ListOf<true>>(h, msg, wp, lp); }

}  // namespace plat
