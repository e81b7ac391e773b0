/*
 * Holds trees of menu items and runs them as a form's menu bar or as a popup menu. TMenuTracker
 * keeps a stack of popup windows, one per open level; the windows hand their mouse, key and
 * capture messages to it, and it selects rows, opens and closes levels and picks an item. The
 * click is posted to the tracker's helper window, so it runs after the menus have closed. Handlers
 * may free items or the whole menu at almost any point, so pointers are looked up in the live tree
 * and FAlive is tested before they are used again. Accelerator tables and short-cut texts are made
 * from the same items.
 */
#include "platform/windows/Menus.h"

#include <algorithm>
#include <set>

#include "platform/system/SysUtils.h"
#include "platform/windows/Desktop.h"
#include "platform/windows/Forms.h"

namespace plat {

// ============================================================================
// TMenuItem

namespace {
// The command numbers of the live items.
std::set<WORD>& LiveCommands() {
  static auto* commands = new std::set<WORD>;  // kept past exit for items freed late
  return *commands;
}
// Counts upwards and wraps from 0xFFFF to 0, which is skipped because FindItem takes 0 as no
// command. The number of a freed item comes round again only after the counter has wrapped.
WORD UniqueCommand() {
  static WORD next = 0;
  auto& live = LiveCommands();
  // With all 65535 usable numbers taken, the search below would never end.
  if (live.size() >= 0xFFFF) throw EMenuError(u"Too many menu items");
  do ++next;
  while (next == 0 || live.count(next));
  live.insert(next);
  return next;
}

struct TAccelTable {
  std::vector<ACCEL> Entries;
};
std::set<HACCEL>& LiveTables() {
  static auto* tables = new std::set<HACCEL>;
  return *tables;
}
// A handle is the address of its table. It is looked up among the live ones before the cast is
// used, so a null or already destroyed handle gives null instead of being read.
TAccelTable* TableOf(HACCEL Accel) {
  return LiveTables().count(Accel) ? reinterpret_cast<TAccelTable*>(Accel) : nullptr;
}
}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* Entries, int Count) {
  if (!Entries || Count < 1) return nullptr;
  auto* t = new TAccelTable{std::vector<ACCEL>(Entries, Entries + Count)};
  auto h = reinterpret_cast<HACCEL>(t);
  LiveTables().insert(h);
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL Accel) {
  TAccelTable* t = TableOf(Accel);
  if (!t) return FALSE_;
  LiveTables().erase(Accel);
  delete t;
  return TRUE_;
}

// Without a buffer it returns the number of entries, so a caller can ask for the size first.
// Otherwise it copies what fits: from a table of 5 with Count 3 it copies 3, and a negative Count
// copies none.
int CopyAcceleratorTableW(HACCEL Accel, ACCEL* Entries, int Count) {
  TAccelTable* t = TableOf(Accel);
  if (!t) return 0;
  int n = static_cast<int>(t->Entries.size());
  if (!Entries) return n;
  n = std::min(n, std::max(Count, 0));
  std::copy_n(t->Entries.begin(), n, Entries);
  return n;
}

WORD FindAccelerator(HACCEL Accel, WORD Key, TShiftState Shift) {
  TAccelTable* t = TableOf(Accel);
  if (!t) return 0;
  // The three modifier bits must match exactly: an entry for Ctrl+S is not found while Shift is
  // held too. Entries without FVIRTKEY hold characters rather than virtual keys and are passed
  // over.
  BYTE shift = (Shift.Contains(ssShift) ? FSHIFT : 0) | (Shift.Contains(ssCtrl) ? FCONTROL : 0) |
               (Shift.Contains(ssAlt) ? FALT : 0);
  for (const ACCEL& a : t->Entries)
    if ((a.fVirt & FVIRTKEY) && a.key == Key && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == shift) return a.cmd;
  return 0;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), FCommand(UniqueCommand()) {}

// An item owns its sub-items and deletes them here. Taking itself out of its parent afterwards
// keeps the parent's list free of a dead pointer, and tells the menu of the change.
TMenuItem::~TMenuItem() {
  LiveCommands().erase(FCommand);
  Clear();
  if (FParent) FParent->Remove(this);
}

TBitmap* TMenuItem::GetBitmap() {
  // Made on first request, so even a read allocates a bitmap; drawing code asks HasBitmap before
  // it calls this.
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* Value) { GetBitmap()->Assign(Value); }

TMenuItem* TMenuItem::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EMenuError(u"Menu index out of range");
  return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::SetCaption(const UnicodeString& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Changed();
}

void TMenuItem::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Changed();
}

void TMenuItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  Changed();
}

// The menu is found by climbing to the root. An item outside any menu has nobody to tell, so its
// properties can be set before it is inserted.
void TMenuItem::Changed() {
  if (TMenu* menu = TMenu::MenuOf(this)) menu->MenuChanged();
}

void TMenuItem::Add(TMenuItem* Item) { Insert(GetCount(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) throw EMenuError(u"Menu item is nil");
  // Walks from this item up to the root, so neither the item itself nor one of its ancestors can
  // be put below it. A ring of parents would make MenuOf and the recursive searches run for ever.
  for (const TMenuItem* p = this; p; p = p->FParent)
    if (p == Item) throw EMenuError(u"A menu item cannot contain itself");
  if (Index < 0 || Index > GetCount()) throw EMenuError(u"Menu index out of range");
  if (Item->FParent) Item->FParent->Remove(Item);
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
  Changed();
}

// Detaches without freeing: the caller holds the item from here on. An item that is not a direct
// child is left alone, which makes a repeated call harmless.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
  Changed();
}

void TMenuItem::Delete(int Index) {
  TMenuItem* item = GetItem(Index);
  // Detached first, so that the item's destructor finds no parent and does not come back into this
  // list.
  Remove(item);
  delete item;
}

void TMenuItem::Clear() {
  // Works from the back and reads the list anew each round, so it holds no iterator across a
  // destructor that may change the list.
  while (!FItems.empty()) {
    TMenuItem* item = FItems.back();
    Remove(item);
    delete item;
  }
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// Returns the marked letter in lower case, or 0. A doubled mark stands for a plain ampersand and
// is stepped over as a pair: "Save && &Exit" gives e. A mark at the very end has no letter after
// it and gives 0.
char16_t GetHotkey(const UnicodeString& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    char16_t c = caption[i + 1];
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  return 0;
}

namespace {
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
bool KeyChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }
}  // namespace

// A marked letter wins. Otherwise, with automatic hotkeys, the key is worked out on each call from
// the earlier visible siblings: for "Open" and "Options" the first gets o and the second p. Asking
// only earlier siblings is also what ends the recursion. The result is 0 when every letter and
// digit is taken.
char16_t TMenuItem::GetKey() const {
  if (IsLine()) return 0;
  if (char16_t k = GetHotkey(FCaption)) return k;
  TMenu* menu = TMenu::MenuOf(this);
  if (!FParent || !menu || menu->GetAutoHotkeys() != maAutomatic) return 0;
  // The first letter or digit that no earlier sibling answers to.
  std::vector<char16_t> used;
  for (TMenuItem* item : FParent->FItems) {
    if (item == this) break;
    if (item->FVisible)
      if (char16_t k = item->GetKey()) used.push_back(k);
  }
  for (char16_t c : FCaption) {
    c = Lower(c);
    if (KeyChar(c) && std::find(used.begin(), used.end(), c) == used.end()) return c;
  }
  return 0;
}

// With automatic line reduction a separator shows only between two groups: the nearest visible
// item before it must not be a line, and some visible item after it must not be one. In "A, line,
// line, B" the first line shows and the second does not; a leading or trailing line is hidden.
bool TMenuItem::GetShown() const {
  if (!FVisible) return false;
  TMenu* menu = TMenu::MenuOf(this);
  if (!IsLine() || !FParent || !menu || menu->GetAutoLineReduction() != maAutomatic) return true;
  const auto& all = FParent->FItems;
  auto at = std::find(all.begin(), all.end(), this);
  bool before = false, after = false;
  // Overwritten for each visible item, so the last one before the line decides. FVisible is read
  // here, not GetShown, which would send two neighbouring lines asking each other without end.
  for (auto it = all.begin(); it != at; ++it)
    if ((*it)->FVisible) before = !(*it)->IsLine();
  for (auto it = at + 1; it != all.end(); ++it)
    if ((*it)->FVisible && !(*it)->IsLine()) {
      after = true;
      break;
    }
  return before && after;
}

void TMenuItem::SetChecked(bool Value) {
  FChecked = Value;
  Changed();
  // Checking a radio item unchecks the others of its group among the same siblings. Unchecking one
  // stops here, so a group may have no checked item.
  if (!Value || !FRadioItem || !FParent) return;
  for (TMenuItem* item : FParent->FItems)
    if (item != this && item->FRadioItem && item->FGroupIndex == FGroupIndex) item->FChecked = false;
}

void TMenuItem::SetRadioItem(bool Value) {
  FRadioItem = Value;
  // Run through SetChecked again because a checked item that has just become a radio item must
  // uncheck the others of its group. SetGroupIndex does the same for an item that changes groups.
  if (Value && FChecked) SetChecked(true);
}

void TMenuItem::SetGroupIndex(BYTE Value) {
  FGroupIndex = Value;
  if (FRadioItem && FChecked) SetChecked(true);
}

// The first shown match wins. Disabled items are found as well, so callers test GetEnabled before
// they act on the result.
TMenuItem* TMenuItem::FindByKey(char16_t Key) const {
  Key = Lower(Key);
  for (TMenuItem* item : FItems)
    if (item->GetShown() && !item->IsLine() && item->GetKey() == Key) return item;
  return nullptr;
}

void TMenuItem::Click() {
  if (!FEnabled || !OnClick) return;
  // The handler may free the menu and this item with it: it runs from a copy.
  TNotifyEvent handler = OnClick;
  // Nothing of the item may be read after this call.
  handler(this);
}

// ============================================================================
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  // Marks the root as belonging to this menu; MenuOf climbs to the root and reads the mark there.
  FItems->FMenu = this;
}
TMenu::~TMenu() = default;

TMenu* TMenu::MenuOf(const TMenuItem* Item) {
  while (Item && Item->GetParentItem()) Item = Item->GetParentItem();
  return Item ? Item->FMenu : nullptr;
}

// ============================================================================
// The popup windows and the tracker that runs an open menu.

namespace {
constexpr int kItemHeight = 20;
constexpr int kLineHeight = 8;
constexpr int kImageColumn = 22;
constexpr int kArrowColumn = 20;
constexpr int kBorder = 3;
// The least room between a caption and its short-cut text.
constexpr int kShortCutGap = 16;
// Both go to the tracker's helper window, not to a popup, because by the time they arrive the
// popup may have been hidden or freed.
constexpr UINT kChooseMsg = WM_USER + 1;
constexpr UINT kBuryMsg = WM_USER + 2;
}  // namespace

// One open level of a menu. FRows is a snapshot of the shown items taken by Layout, so it can go
// stale when items are freed; the tracker's Current finds that out. The window decides nothing
// about input: Dispatch turns positions into screen coordinates and leaves the rest to the
// tracker, which also owns the window.
class TMenuPopupWindow : public TCustomControl {
 public:
  TMenuPopupWindow(TMenuTracker* Tracker, TMenuItem* Item) : TCustomControl(nullptr), FTracker(Tracker), FItem(Item) {
    SetColor(clMenu);
    SetParentColor(false);
  }
  TMenuItem* Item() const { return FItem; }
  int Selected() const { return FSelected; }
  void Select(int Index) {
    if (Index == FSelected) return;
    FSelected = Index;
    Invalidate();
  }
  // Visible items with their rectangles (client coordinates).
  const std::vector<std::pair<TMenuItem*, TRect>>& Rows() const { return FRows; }
  // The result counts shown rows, hidden items left out, so it is an index into Rows() and not one
  // for GetItem. It is -1 on the border.
  int RowAt(TPoint ClientPt) const {
    for (size_t i = 0; i < FRows.size(); ++i)
      if (PtInRect(FRows[i].second, ClientPt)) return static_cast<int>(i);
    return -1;
  }
  // Measures the items and returns the window size they need.
  TSize Layout() {
    HandleNeeded();
    TCanvas* c = GetCanvas();
    c->SetFont(GetFont());
    int textWidth = 40, keyWidth = 0;
    int y = kBorder;
    FRows.clear();
    for (int i = 0; i < FItem->GetCount(); ++i) {
      TMenuItem* item = FItem->GetItem(i);
      if (!item->GetShown()) continue;
      int h = item->IsLine() ? kLineHeight : kItemHeight;
      // The right edge stays 0 until the widest caption is known; the loop at the end fills it in.
      FRows.push_back({item, TRect(kBorder, y, 0, y + h)});
      y += h;
      if (!item->IsLine()) {
        // The default item is drawn in bold, which runs wider, so it has to be measured in bold as
        // well.
        c->GetFont()->SetStyle(item->GetDefault() ? TFontStyles{fsBold} : TFontStyles{});
        textWidth = std::max(textWidth, c->TextWidth(StripPrefix(item->GetCaption())));
        const UnicodeString key = ShortCutToText(item->GetShortCut());
        if (!key.empty()) keyWidth = std::max(keyWidth, c->TextWidth(key));
      }
    }
    c->GetFont()->SetStyle({});
    // The short-cuts take a column of their own right of the captions.
    FKeyColumn = keyWidth > 0 ? kShortCutGap + keyWidth : 0;
    textWidth += FKeyColumn;
    // The least width, with captions up to 40 pixels and no short-cuts, is 6 + 22 + 40 + 20 + 8 =
    // 96.
    int width = kBorder * 2 + kImageColumn + textWidth + kArrowColumn + 8;
    // No wider than the work area: a caption too long for it ends in an
    // ellipsis and the short-cuts stay in sight.
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // An empty work area means its size could not be had; the width then stays as measured instead
    // of shrinking to nothing.
    if (work.Width() > 0) width = std::min(width, work.Width());
    for (auto& r : FRows) r.second.Right = width - kBorder;
    // y began at the top border and has passed every row, so three items and a line give 3 + 60 +
    // 8 + 3 = 74.
    return TSize(width, y + kBorder);
  }
  void Dispatch(TMessage& Message) override;

  // The caption as it appears on screen, for measuring: "&File" becomes "File" and "A && B"
  // becomes "A & B". A single mark at the end is kept.
  static UnicodeString StripPrefix(const UnicodeString& s) {
    UnicodeString r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'&' && i + 1 < s.size()) ++i;
      r += s[i];
    }
    return r;
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPSIBLINGS;
    Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    Params.WndParent = nullptr;
  }
  void Paint() override;

 private:
  TMenuTracker* FTracker;
  TMenuItem* FItem;
  // An index into FRows, -1 when no row is selected.
  int FSelected = -1;
  std::vector<std::pair<TMenuItem*, TRect>> FRows;
  // The short-cut column's width with its gap; 0 when no item has one.
  int FKeyColumn = 0;
};

// Runs the open levels of one menu. FPopups is a stack with the outermost level first; keys go to
// the last one, mouse positions to whichever level lies under them. A closed window moves to
// FBuried and is deleted later, since it may be the one whose message is being handled. The menu
// owns the tracker, not the other way round.
class TMenuTracker {
 public:
  explicit TMenuTracker(TMenu* Menu) : FMenu(Menu) {
    FHelper = AllocateHWnd([this](TMessage& m) { HelperMessage(m); });
  }
  ~TMenuTracker() {
    // Takes the buried windows too: a level closed a moment ago may still be waiting for its bury
    // message, which cannot arrive once the helper window is gone.
    for (TMenuPopupWindow* p : FPopups) delete p;
    for (TMenuPopupWindow* p : FBuried) delete p;
    DeallocateHWnd(FHelper);
  }

  bool IsOpen() const { return !FPopups.empty(); }

  // Whether every open menu still shows items of the tree: a handler (a
  // timer, a window's message) may have freed items while a menu was open.
  // Only pointers are compared; nothing of a gone item is read.
  bool Current() const {
    for (TMenuPopupWindow* p : FPopups) {
      // Comes before the rows are checked: IndexOf reads the level's item, which is allowed only
      // once that item has been found in the live tree.
      if (!Contains(FMenu->GetItems(), p->Item())) return false;
      for (const auto& row : p->Rows())
        if (p->Item()->IndexOf(row.first) < 0) return false;
    }
    return true;
  }
  // Closes the menus when what they show has gone; true when they stay.
  bool CloseIfStale() {
    if (Current()) return true;
    CloseAll();
    return false;
  }
  std::vector<HWND> Windows() const {
    std::vector<HWND> r;
    for (TMenuPopupWindow* p : FPopups) r.push_back(p->GetHandle());
    return r;
  }

  void Open(TPoint At) { OpenItem(FMenu->GetItems(), At, TRect(At.X, At.Y, At.X, At.Y), false); }

  // Opens the sub-items of Item at a screen point, keeping off Avoid (the
  // menu bar's entry) when it has to flip.
  void OpenItem(TMenuItem* Item, TPoint At, TRect Avoid, bool SelectFirst) {
    CloseAll();
    Bury();
    OpenPopup(Item, At, Avoid);
    if (SelectFirst) Step(FPopups.back(), +1);
  }

  void CloseAll() {
    bool had = !FPopups.empty();
    while (!FPopups.empty()) CloseDeepest();
    // Runs only if something was open, so a second CloseAll does not tell the menu bar again and
    // overwrite what it remembered.
    if (had && OnClosed) OnClosed();
    if (had && GetCapture() && FindPopup(GetCapture()) == nullptr) return;
    if (had) ReleaseCapture();
  }

  // A menu bar's hooks: the menus closed; Left or Right past the outermost
  // menu (-1, +1); a press outside every menu (after they closed).
  std::function<void()> OnClosed;
  std::function<void(int)> OnStep;
  std::function<void(TPoint)> OnPressOutside;

  // ---- Input (screen coordinates) ----
  void MouseMove(TPoint Pt) {
    if (!CloseIfStale()) return;
    int level = LevelAt(Pt);
    // Outside every level the menus stay as they are, selection included, so the pointer may cut a
    // corner on its way to a sub-menu.
    if (level < 0) return;
    TMenuPopupWindow* p = FPopups[static_cast<size_t>(level)];
    int row = p->RowAt(p->ScreenToClient(Pt));
    while (static_cast<int>(FPopups.size()) > level + 1) CloseDeepest();
    // Over the border or a separator nothing is selected; the deeper levels are closed by now.
    if (row < 0 || p->Rows()[static_cast<size_t>(row)].first->IsLine()) {
      p->Select(-1);
      return;
    }
    p->Select(row);
    TMenuItem* item = p->Rows()[static_cast<size_t>(row)].first;
    if (item->GetCount() > 0 && item->GetEnabled()) OpenSub(level, row, false);
  }

  void MouseDown(TPoint Pt) {
    // A press on a menu does nothing yet; the item is chosen on release, in MouseUp.
    if (LevelAt(Pt) >= 0) return;
    // Closed before the hook runs: the menu bar relies on OnClosed having noted which entry was
    // open when it decides what the press means.
    CloseAll();
    if (OnPressOutside) OnPressOutside(Pt);
  }

  void MouseUp(TPoint Pt) {
    if (!CloseIfStale()) return;
    int level = LevelAt(Pt);
    // A release off the menus is ignored, so the button that opened a menu from outside it can
    // come up without closing it.
    if (level < 0) return;
    TMenuPopupWindow* p = FPopups[static_cast<size_t>(level)];
    int row = p->RowAt(p->ScreenToClient(Pt));
    if (row < 0) return;
    TMenuItem* item = p->Rows()[static_cast<size_t>(row)].first;
    // An item with sub-items is not chosen by a click; its sub-menu already opened when the mouse
    // moved over it.
    if (!item->IsLine() && item->GetEnabled() && item->GetCount() == 0) Choose(item);
  }

  bool Key(WORD Vk) {
    // The one case in which a key is refused. With a menu open every key counts as taken, even if
    // it does nothing or the menus were found stale and closed.
    if (FPopups.empty()) return false;
    if (!CloseIfStale()) return true;
    TMenuPopupWindow* p = FPopups.back();
    switch (Vk) {
      case VK_DOWN: Step(p, +1); break;
      case VK_UP: Step(p, -1); break;
      // Opens the selected item's sub-menu with its first row selected. On an item without one, at
      // any depth, the hook moves on to the next entry of the menu bar; a popup menu sets no hook
      // and stays put.
      case VK_RIGHT: {
        TMenuItem* item = SelectedItem(p);
        if (item && item->GetCount() > 0 && item->GetEnabled())
          OpenSub(static_cast<int>(FPopups.size()) - 1, p->Selected(), true);
        else if (OnStep)
          OnStep(+1);
        break;
      }
      // Goes back one level. At the outermost level the menu bar moves to the entry before; Escape
      // closes everything there instead.
      case VK_LEFT:
        if (FPopups.size() > 1)
          CloseDeepest();
        else if (OnStep)
          OnStep(-1);
        break;
      case VK_ESCAPE:
        if (FPopups.size() > 1)
          CloseDeepest();
        else
          CloseAll();
        break;
      case VK_MENU: CloseAll(); break;
      case VK_RETURN:
      case VK_SPACE: Activate(p, SelectedItem(p)); break;
      default:
        // Every key belongs to the open menu. A key taken here is never
        // translated into a character, so letters and digits choose their
        // access keys straight from the key.
        if ((Vk >= 'A' && Vk <= 'Z') || (Vk >= '0' && Vk <= '9')) Char(static_cast<char16_t>(Vk));
        return true;
    }
    return true;
  }

  void Char(char16_t Ch) {
    if (FPopups.empty() || !CloseIfStale()) return;
    TMenuPopupWindow* p = FPopups.back();
    TMenuItem* item = p->Item()->FindByKey(Ch);
    if (!item) return;
    // Selected first, so that the row stays highlighted in this level while its sub-menu is open.
    for (size_t i = 0; i < p->Rows().size(); ++i)
      if (p->Rows()[i].first == item) p->Select(static_cast<int>(i));
    Activate(p, item);
  }

  void CaptureLost() {
    // Capture moving between our own popups is ours; anything else closes.
    if (FindPopup(GetCapture())) return;
    CloseAll();
  }

  // Looks at open levels only. A buried window is not found, which is how Dispatch tells that a
  // late capture message from it no longer matters.
  TMenuPopupWindow* FindPopup(HWND h) const {
    for (TMenuPopupWindow* p : FPopups)
      if (p->HandleAllocated() && p->GetHandle() == h) return p;
    return nullptr;
  }

 private:
  void OpenPopup(TMenuItem* Item, TPoint At, TRect Avoid) {
    auto* p = new TMenuPopupWindow(this, Item);
    if (Application && Application->GetMainForm()) p->SetFont(Application->GetMainForm()->GetFont());
    TSize size = p->Layout();
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    int x = At.X, y = At.Y;
    // Flip to the other side of the point (or of the parent item) when the
    // menu would leave the work area.
    if (x + size.cx > work.Right) x = std::max(work.Left, (Avoid.Left > Avoid.Right ? At.X : Avoid.Left) - size.cx);
    // With a work area ending at 700, a menu 200 high opened at the point y = 600 would reach 800.
    // Avoid.Bottom is 600 as well, so it moves up to 400 and ends at the point.
    if (y + size.cy > work.Bottom) y = std::max(work.Top, Avoid.Bottom - size.cy);
    HWND h = p->GetHandle();
    SetWindowPos(h, nullptr, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_NOZORDER);
    p->SetBounds(x, y, size.cx, size.cy);
    // Listed before the capture moves to it. The level that loses the capture is told so, and
    // CaptureLost must find the new holder among the open levels or it would close the whole menu.
    FPopups.push_back(p);
    ShowWindow(h, SW_SHOWNA);
    InvalidateRect(h, nullptr, TRUE_);
    SetCapture(h);
  }

  void OpenSub(int Level, int Row, bool SelectFirst) {
    TMenuPopupWindow* p = FPopups[static_cast<size_t>(Level)];
    TMenuItem* item = p->Rows()[static_cast<size_t>(Row)].first;
    if (static_cast<int>(FPopups.size()) > Level + 1 && FPopups[static_cast<size_t>(Level) + 1]->Item() == item) return;
    while (static_cast<int>(FPopups.size()) > Level + 1) CloseDeepest();
    TRect r = p->Rows()[static_cast<size_t>(Row)].second;
    TPoint tl = p->ClientToScreen(TPoint(r.Left, r.Top));
    TPoint br = p->ClientToScreen(TPoint(r.Right, r.Bottom));
    // The row ends kBorder short of its window's right edge, so adding kBorder puts the sub-menu
    // flush against the parent. Its first row starts kBorder down, so going up by kBorder lines
    // that row up with the parent's. If it has to flip, Avoid gives the parent's left edge and the
    // row's bottom.
    OpenPopup(item, TPoint(br.X + kBorder, tl.Y - kBorder), TRect(tl.X - kBorder, br.Y, tl.X, tl.Y));
    if (SelectFirst) Step(FPopups.back(), +1);
  }

  void CloseDeepest() {
    TMenuPopupWindow* p = FPopups.back();
    // Off the stack before it is hidden, so a capture message caused by hiding it no longer counts
    // as coming from an open level and cannot close the others.
    FPopups.pop_back();
    if (p->HandleAllocated()) ShowWindow(p->GetHandle(), SW_HIDE);
    FBuried.push_back(p);
    // The level below becomes the deepest and needs the capture, so that mouse input outside the
    // menus still reaches the tracker.
    if (!FPopups.empty()) SetCapture(FPopups.back()->GetHandle());
    // Freed once the message being handled (maybe its own) is done.
    PostMessage(FHelper, kBuryMsg, 0, 0);
  }

  void Bury() {
    std::vector<TMenuPopupWindow*> dead;
    // Emptied before anything is deleted, so a Bury that runs again meanwhile cannot find the same
    // windows a second time.
    dead.swap(FBuried);
    for (TMenuPopupWindow* p : dead) delete p;
  }

  static TMenuItem* SelectedItem(TMenuPopupWindow* p) {
    int s = p->Selected();
    return s >= 0 && s < static_cast<int>(p->Rows().size()) ? p->Rows()[static_cast<size_t>(s)].first : nullptr;
  }

  static void Step(TMenuPopupWindow* p, int Dir) {
    int n = static_cast<int>(p->Rows().size());
    if (n == 0) return;
    int i = p->Selected();
    for (int k = 0; k < n; ++k) {
      // Without a selection Down starts at the first row and Up at the last. Otherwise it wraps:
      // with 4 rows, Down from row 3 gives (3 + 1 + 4) % 4 = 0. Adding n keeps Up from row 0 from
      // going negative.
      i = i < 0 ? (Dir > 0 ? 0 : n - 1) : (i + Dir + n) % n;
      // Separators are stepped over, while disabled items can be selected. After n tries the loop
      // ends, so a menu made of lines alone selects nothing.
      if (!p->Rows()[static_cast<size_t>(i)].first->IsLine()) {
        p->Select(i);
        return;
      }
    }
  }

  // Does what Enter or an access key asks of an item: opens its sub-menu or chooses it. Both
  // callers pass the deepest level as p, which is why the sub-menu is opened from the last one on
  // the stack.
  void Activate(TMenuPopupWindow* p, TMenuItem* Item) {
    if (!Item || Item->IsLine() || !Item->GetEnabled()) return;
    if (Item->GetCount() > 0) {
      for (size_t i = 0; i < p->Rows().size(); ++i)
        if (p->Rows()[i].first == Item) OpenSub(static_cast<int>(FPopups.size()) - 1, static_cast<int>(i), true);
      return;
    }
    Choose(Item);
  }

  // The menu closes first; the item's click follows as a posted message, as
  // the system sends a menu's command after its loop ended.
  void Choose(TMenuItem* Item) {
    CloseAll();
    // Held or posted, the item travels as a bare pointer. HelperMessage looks for it in the tree
    // before using it, since it may be freed in the meantime.
    if (FHoldChoice)
      FHeldChoice = Item;
    else
      PostMessage(FHelper, kChooseMsg, 0, reinterpret_cast<LPARAM>(Item));
  }

 public:
  // While a test answers inside Popup, the choice waits for the loop's end.
  void HoldChoice() {
    FHoldChoice = true;
    FHeldChoice = nullptr;
  }
  // Posts what was chosen since HoldChoice, if anything. Later choices are posted at once again.
  void ReleaseChoice() {
    FHoldChoice = false;
    if (FHeldChoice) PostMessage(FHelper, kChooseMsg, 0, reinterpret_cast<LPARAM>(FHeldChoice));
    FHeldChoice = nullptr;
  }

 private:
  bool FHoldChoice = false;
  TMenuItem* FHeldChoice = nullptr;

  // Compares addresses on a walk through the live tree, so Item may point to something already
  // freed. The root counts as contained in itself.
  static bool Contains(TMenuItem* Root, TMenuItem* Item) {
    if (Root == Item) return true;
    for (int i = 0; i < Root->GetCount(); ++i)
      if (Contains(Root->GetItem(i), Item)) return true;
    return false;
  }

  void HelperMessage(TMessage& m) {
    if (m.Msg == kBuryMsg) {
      Bury();
    } else if (m.Msg == kChooseMsg) {
      // Not to be read before Contains has found it. The click comes last because its handler may
      // free the menu, and this tracker with it.
      auto* item = reinterpret_cast<TMenuItem*>(m.LParam);
      // The item may have gone since the choice.
      if (Contains(FMenu->GetItems(), item)) item->Click();
    }
  }

  int LevelAt(TPoint Pt) const {
    // From the deepest level outwards: a sub-menu that had to flip may cover its parent, and the
    // one on top must get the mouse.
    for (int i = static_cast<int>(FPopups.size()) - 1; i >= 0; --i) {
      TRect r;
      if (GetWindowRect(FPopups[static_cast<size_t>(i)]->GetHandle(), &r) && PtInRect(r, Pt)) return i;
    }
    return -1;
  }

  TMenu* FMenu;
  HWND FHelper = nullptr;
  std::vector<TMenuPopupWindow*> FPopups;
  // Hidden windows waiting to be deleted by Bury or by the destructor.
  std::vector<TMenuPopupWindow*> FBuried;
};

void TMenuPopupWindow::Dispatch(TMessage& Message) {
  auto screen = [&] {
    // The window holding the capture also receives the mouse when it is over another level or
    // outside the menus, so its own client coordinates would mean nothing to the tracker.
    TPoint p = LParamToPoint(Message.LParam);
    ::plat::ClientToScreen(GetHandle(), &p);
    return p;
  };
  switch (Message.Msg) {
    case WM_MOUSEMOVE: FTracker->MouseMove(screen()); return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and must count as a press like
    // the first.
    case WM_LBUTTONDBLCLK: FTracker->MouseDown(screen()); return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: FTracker->MouseUp(screen()); return;
    case CN_KEYDOWN:
    // The result 1 marks the key as taken, so that it goes no further.
    case CN_SYSKEYDOWN: Message.Result = FTracker->Key(static_cast<WORD>(Message.WParam)) ? 1 : 0; return;
    case CN_CHAR:
    case CN_SYSCHAR:
      FTracker->Char(static_cast<char16_t>(Message.WParam));
      Message.Result = 1;
      return;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // A closed level still waiting to be deleted may lose the capture late; that must not close
      // the levels that are open now.
      if (FTracker->FindPopup(GetHandle())) FTracker->CaptureLost();
      return;
    case WM_MOUSEACTIVATE: Message.Result = 3; return;  // MA_NOACTIVATE
    default: TCustomControl::Dispatch(Message);
  }
}

void TMenuPopupWindow::Paint() {
  // Items freed while the menu was open are not drawn: the menu closes.
  if (!FTracker->CloseIfStale()) return;
  TCanvas* c = GetCanvas();
  TRect client = GetClientRect();
  c->GetBrush()->SetStyle(bsSolid);
  c->GetBrush()->SetColor(clMenu);
  c->FillRect(client);
  TRect edge = client;
  DrawEdge(c->GetHandle(), &edge, EDGE_RAISED, BF_RECT);
  c->SetFont(GetFont());
  for (size_t i = 0; i < FRows.size(); ++i) {
    TMenuItem* item = FRows[i].first;
    TRect r = FRows[i].second;
    if (item->IsLine()) {
      // A shadow line with a highlight line right below it gives the separator its engraved look.
      int y = r.Top + r.Height() / 2 - 1;
      c->GetPen()->SetColor(clBtnShadow);
      c->MoveTo(r.Left + 1, y);
      c->LineTo(r.Right - 1, y);
      c->GetPen()->SetColor(clBtnHighlight);
      c->MoveTo(r.Left + 1, y + 1);
      c->LineTo(r.Right - 1, y + 1);
      continue;
    }
    bool selected = static_cast<int>(i) == FSelected;
    c->GetBrush()->SetColor(selected ? clHighlight : clMenu);
    c->FillRect(r);
    if (item->HasBitmap()) {
      TBitmap* b = item->GetBitmap();
      // The bottom left pixel gives the transparent colour, so a bitmap needs its background in
      // that corner.
      COLORREF key = b->PixelColor(0, b->GetHeight() - 1);
      int bx = r.Left + (kImageColumn - b->GetWidth()) / 2, by = r.Top + (r.Height() - b->GetHeight()) / 2;
      DrawImageTransparent(c, TRect(bx, by, bx + b->GetWidth(), by + b->GetHeight()), b->GetImage(),
                           TRect(0, 0, b->GetWidth(), b->GetHeight()), key);
    } else if (item->GetChecked() && item->GetRadioItem()) {
      // A round dot.
      TColor ink = selected ? clHighlightText : clMenuText;
      c->GetPen()->SetColor(ink);
      c->GetBrush()->SetColor(ink);
      int cx = r.Left + 8, cy = r.Top + r.Height() / 2 - 3;
      c->Ellipse(cx, cy, cx + 6, cy + 6);
      c->GetBrush()->SetColor(selected ? clHighlight : clMenu);
    } else if (item->GetChecked()) {
      c->GetPen()->SetColor(selected ? clHighlightText : clMenuText);
      int cx = r.Left + 7, cy = r.Top + 9;
      // The same tick is drawn three times, each one pixel lower, to make it thick.
      for (int k = 0; k < 3; ++k) {
        c->MoveTo(cx, cy + k);
        c->LineTo(cx + 2, cy + 2 + k);
        c->LineTo(cx + 7, cy - 3 + k);
      }
    }
    c->GetFont()->SetStyle(item->GetDefault() ? TFontStyles{fsBold} : TFontStyles{});
    c->GetFont()->SetColor(!item->GetEnabled() ? clGrayText : selected ? clHighlightText : clMenuText);
    c->GetBrush()->SetStyle(bsClear);
    TRect tr(r.Left + kImageColumn, r.Top, r.Right - kArrowColumn, r.Bottom);
    // The caption ends where the short-cut column begins. With a key text 60 wide FKeyColumn is
    // 76, so 76 pixels are kept free; in a narrow menu the caption's width stops at 0 instead of
    // going negative.
    TRect captionRect(tr.Left, tr.Top, std::max(tr.Left, tr.Right - FKeyColumn), tr.Bottom);
    DrawTextW(c->GetHandle(), item->GetCaption().c_str(), -1, &captionRect,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    // The short-cut, right-aligned against the arrow column; taken as it
    // stands, without access-key marks.
    const UnicodeString key = ShortCutToText(item->GetShortCut());
    if (!key.empty())
      DrawTextW(c->GetHandle(), key.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    // The caption was drawn with a clear brush; the next row's background needs a solid one.
    c->GetBrush()->SetStyle(bsSolid);
    if (item->GetCount() > 0) {
      // A small right-pointing triangle.
      c->GetPen()->SetColor(c->GetFont()->GetColor());
      int ax = r.Right - 12, ay = r.Top + r.Height() / 2;
      // Four upright strokes of 7, 5, 3 and 1 pixels, each leaving out its end point, narrow to a
      // tip on the right.
      for (int k = 0; k < 4; ++k) {
        c->MoveTo(ax + k, ay - 3 + k);
        c->LineTo(ax + k, ay + 4 - k);
      }
    }
  }
  c->GetFont()->SetStyle({});
}

std::vector<std::pair<TMenuItem*, TRect>> MenuItemRects(HWND popup) {
  // Any window that is not a menu level gives an empty list. The rows come back as a copy in
  // client coordinates.
  if (auto* p = dynamic_cast<TMenuPopupWindow*>(FindControl(popup))) return p->Rows();
  return {};
}

// ============================================================================
// TPopupMenu

namespace {
std::vector<std::function<void(TPopupMenu*)>>& MenuAnswers() {
  static std::vector<std::function<void(TPopupMenu*)>> answers;
  return answers;
}
}  // namespace

void PushMenuAnswer(std::function<void(TPopupMenu* Menu)> Answer) { MenuAnswers().push_back(std::move(Answer)); }
void ClearMenuAnswers() { MenuAnswers().clear(); }
int PendingMenuAnswers() { return static_cast<int>(MenuAnswers().size()); }

// Packs the virtual key into the low byte and the modifiers into flags above it; ShortCutToText
// and CollectAccels take the two apart again.
TShortCut ShortCut(WORD Key, TShiftState Shift) {
  TShortCut Result = Key & 0xFF;
  if (Shift.Contains(ssShift)) Result |= scShift;
  if (Shift.Contains(ssCtrl)) Result |= scCtrl;
  if (Shift.Contains(ssAlt)) Result |= scAlt;
  return Result;
}

namespace {
UnicodeString KeyName(WORD Key) {
  // The virtual keys of digits and capital letters equal their character codes, so the key can
  // serve as its own name.
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return UnicodeString(1, char16_t(Key));
  // VK_F1 + 4 gives "F5"; the range runs up to F24.
  if (Key >= VK_F1 && Key <= VK_F1 + 23) return u"F" + IntToStr(Key - VK_F1 + 1);
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9) return u"Num " + IntToStr(Key - VK_NUMPAD0);
  switch (Key) {
    case VK_BACK: return u"BkSp";
    case VK_TAB: return u"Tab";
    case VK_RETURN: return u"Enter";
    case VK_ESCAPE: return u"Esc";
    case VK_SPACE: return u"Space";
    case VK_PRIOR: return u"PgUp";
    case VK_NEXT: return u"PgDn";
    case VK_END: return u"End";
    case VK_HOME: return u"Home";
    case VK_LEFT: return u"Left";
    case VK_UP: return u"Up";
    case VK_RIGHT: return u"Right";
    case VK_DOWN: return u"Down";
    case VK_INSERT: return u"Ins";
    case VK_DELETE: return u"Del";
    case VK_MULTIPLY: return u"Num *";
    case VK_ADD: return u"Num +";
    case VK_SUBTRACT: return u"Num -";
    case VK_DECIMAL: return u"Num .";
    case VK_DIVIDE: return u"Num /";
    case VK_OEM_1: return u";";
    case VK_OEM_PLUS: return u"=";
    case VK_OEM_COMMA: return u",";
    case VK_OEM_MINUS: return u"-";
    case VK_OEM_PERIOD: return u".";
    case VK_OEM_2: return u"/";
    case VK_OEM_3: return u"`";
    case VK_OEM_4: return u"[";
    case VK_OEM_5: return u"\\";
    case VK_OEM_6: return u"]";
    case VK_OEM_7: return u"'";
    default: return u"";
  }
}
}  // namespace

// The modifiers come in a fixed order, so F5 with Shift and Ctrl reads "Shift+Ctrl+F5". A key
// without a name gives an empty text even when modifiers are set, and so does 0; Layout and Paint
// then leave the column out.
UnicodeString ShortCutToText(TShortCut Key) {
  UnicodeString Name = KeyName(Key & 0xFF);
  if (Name.empty()) return u"";
  UnicodeString Result;
  if (Key & scShift) Result += u"Shift+";
  if (Key & scCtrl) Result += u"Ctrl+";
  if (Key & scAlt) Result += u"Alt+";
  return Result + Name;
}

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu() {
  *FAlive = false;
  if (FForm && FForm->GetMenu() == this) FForm->SetMenu(nullptr);
  FForm = nullptr;
  // Freed here, while the items its popups point to still exist; those go later, with the base
  // class.
  FTracker.reset();
}

void TMainMenu::SetForm(TCustomForm* Form) {
  if (FForm == Form) return;
  // Closed while FForm is still the old form, so that form's bar is redrawn without an open entry.
  CloseBar();
  FForm = Form;
}

void TMainMenu::MenuChanged() {
  // The bar lies outside the client area, so the frame has to be redrawn; invalidating the client
  // area alone would leave the old bar.
  if (FForm && FForm->HandleAllocated()) RedrawWindow(FForm->GetHandle(), nullptr, RDW_FRAME | RDW_INVALIDATE);
}

TRect TMainMenu::BarRect() const {
  if (!FForm || !FForm->HandleAllocated()) return TRect();
  TRect c = GetClientAreaInWindow(FForm->GetHandle());
  // In window coordinates, directly above the client area: with the client area starting at 42 and
  // a height of 20, the bar would run from 22 to 42. Without a form window the rectangle is empty,
  // which its users test for.
  return TRect(c.Left, std::max(c.Top - BarHeight, 0), c.Right, c.Top);
}

std::vector<std::pair<TMenuItem*, TRect>> TMainMenu::BarItemRects() const {
  std::vector<std::pair<TMenuItem*, TRect>> rects;
  const TRect bar = BarRect();
  if (bar.IsEmpty()) return rects;
  // Measured in the form's font on a memory DC.
  HDC dc = CreateCompatibleDC(nullptr);
  TCanvas c;
  c.SetHandle(dc);
  c.SetFont(FForm->GetFont());
  int x = bar.Left + 2;
  for (int i = 0; i < GetItems()->GetCount(); ++i) {
    TMenuItem* item = GetItems()->GetItem(i);
    // Hidden items and separators take no place, so a bar index is a position in this list and not
    // an index for GetItem.
    if (!item->GetShown() || item->IsLine()) continue;
    // Each entry gets 14 pixels beyond its caption and begins where the last one ended. With the
    // bar at 4, captions 30 and 40 wide take 6 to 50 and 50 to 104.
    const int w = c.TextWidth(TMenuPopupWindow::StripPrefix(item->GetCaption())) + 14;
    rects.push_back({item, TRect(x, bar.Top + 1, x + w, bar.Bottom - 1)});
    x += w;
  }
  // The canvas lets go of the DC before it is deleted and so is not left with a dead handle.
  c.SetHandle(nullptr);
  DeleteDC(dc);
  return rects;
}

int TMainMenu::BarIndexAt(TPoint ScreenPt) const {
  if (!FForm || !FForm->HandleAllocated()) return -1;
  TRect w;
  GetWindowRect(FForm->GetHandle(), &w);
  const TPoint p(ScreenPt.X - w.Left, ScreenPt.Y - w.Top);
  const auto rects = BarItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(rects[i].second, p)) return static_cast<int>(i);
  return -1;
}

void TMainMenu::PaintBar() {
  const TRect bar = BarRect();
  if (bar.IsEmpty()) return;
  const HWND h = FForm->GetHandle();
  const auto rects = BarItemRects();
  HDC dc = GetWindowDC(h);
  TCanvas c;
  c.SetHandle(dc);
  c.GetBrush()->SetStyle(bsSolid);
  c.GetBrush()->SetColor(clMenu);
  c.FillRect(bar);
  c.SetFont(FForm->GetFont());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    TMenuItem* item = rects[i].first;
    TRect r = rects[i].second;
    const bool open = static_cast<int>(i) == FOpenIndex;
    c.GetBrush()->SetStyle(bsSolid);
    c.GetBrush()->SetColor(open ? clHighlight : clMenu);
    c.FillRect(r);
    // A checked entry looks pressed in. While its menu is open the highlight takes the place of
    // that edge.
    if (item->GetChecked() && !open) {
      TRect e = r;
      DrawEdge(c.GetHandle(), &e, BDR_SUNKENOUTER, BF_RECT);
    }
    c.GetFont()->SetColor(!item->GetEnabled() ? clGrayText : open ? clHighlightText : clMenuText);
    c.GetBrush()->SetStyle(bsClear);
    // Through the canvas's handle, which takes its font and colour.
    DrawTextW(c.GetHandle(), item->GetCaption().c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  c.SetHandle(nullptr);
  ReleaseDC(h, dc);
}

void TMainMenu::OpenBarItem(int Index, bool SelectFirst) {
  const auto rects = BarItemRects();
  if (Index < 0 || Index >= static_cast<int>(rects.size())) return;
  TMenuItem* item = rects[static_cast<std::size_t>(Index)].first;
  // A disabled entry changes nothing: a menu that is already open stays open.
  if (!item->GetEnabled()) return;
  // An entry without sub-items works like a button and clicks at once, without a popup.
  if (item->GetCount() == 0) {
    CloseBar();
    item->Click();  // may free the form and this menu
    return;
  }
  if (!FTracker) {
    FTracker = std::make_unique<TMenuTracker>(this);
    FTracker->OnClosed = [this] {
      // Remembered because MouseDown closes the menus before it reports the press. If entry 2 was
      // open and the press hits entry 2, it stays closed; a press on entry 0 opens that one.
      FClosedIndex = FOpenIndex;
      FOpenIndex = -1;
      MenuChanged();
    };
    FTracker->OnStep = [this](int Dir) {
      const int n = static_cast<int>(BarItemRects().size());
      if (n == 0 || FOpenIndex < 0) return;
      // Wraps at both ends: with 3 entries, Left from entry 0 gives (0 - 1 + 3) % 3 = 2.
      OpenBarItem((FOpenIndex + Dir + n) % n, true);
    };
    FTracker->OnPressOutside = [this](TPoint Pt) {
      // A press on another entry opens its menu; on the open one it only
      // closed it.
      const int i = BarIndexAt(Pt);
      if (i >= 0 && i != FClosedIndex) OpenBarItem(i, false);
    };
  }
  TRect w;
  GetWindowRect(FForm->GetHandle(), &w);
  const TRect r = rects[static_cast<std::size_t>(Index)].second;
  const TRect onScreen(w.Left + r.Left, w.Top + r.Top, w.Left + r.Right, w.Top + r.Bottom);
  FTracker->OpenItem(item, TPoint(onScreen.Left, onScreen.Bottom), onScreen, SelectFirst);
  // Set after OpenItem, which first closes the menu open until then; OnClosed would put the index
  // back to -1.
  FOpenIndex = Index;
  MenuChanged();
}

void TMainMenu::CloseBar() {
  if (FTracker) FTracker->CloseAll();
  FOpenIndex = -1;
}

void TMainMenu::BarPress(TPoint ScreenPt) {
  const int i = BarIndexAt(ScreenPt);
  if (i < 0) return;
  // A second press on the open entry closes its menu.
  if (i == FOpenIndex) {
    CloseBar();
    return;
  }
  OpenBarItem(i, false);
}

// Takes letters and digits, whose virtual keys equal their characters. True means the key belongs
// to an entry, even if that entry is disabled and nothing opens.
bool TMainMenu::BarKey(WORD Key) {
  if (!((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))) return false;
  TMenuItem* item = GetItems()->FindByKey(static_cast<char16_t>(Key));
  if (!item) return false;
  const auto rects = BarItemRects();
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].first == item) {
      OpenBarItem(static_cast<int>(i), true);
      return true;
    }
  return false;
}

std::vector<HWND> TMainMenu::PopupWindows() const { return FTracker ? FTracker->Windows() : std::vector<HWND>{}; }

namespace {
TMenuItem* FindShortCutIn(TMenuItem* Parent, TShortCut Key) {
  for (int I = 0; I < Parent->GetCount(); ++I) {
    TMenuItem* Item = Parent->GetItem(I);
    // A hidden or disabled item shuts off its whole branch, so a short-cut cannot reach what the
    // user could not open. Among equal short-cuts the first in menu order wins.
    if (!Item->GetVisible() || !Item->GetEnabled()) continue;
    if (Item->GetShortCut() == Key) return Item;
    if (TMenuItem* Found = FindShortCutIn(Item, Key)) return Found;
  }
  return nullptr;
}
}  // namespace

TMenuItem* TMainMenu::FindShortCut(TShortCut Key) const {
  // 0 means no short-cut; searched for, it would match the first item that has none.
  return Key == 0 ? nullptr : FindShortCutIn(GetItems(), Key);
}

namespace {
// Finds disabled and hidden items too; DispatchCommand decides whether they may be clicked.
TMenuItem* FindCommandIn(TMenuItem* Parent, WORD Command) {
  for (int I = 0; I < Parent->GetCount(); ++I) {
    TMenuItem* Item = Parent->GetItem(I);
    if (Item->GetCommand() == Command) return Item;
    if (TMenuItem* Found = FindCommandIn(Item, Command)) return Found;
  }
  return nullptr;
}

void CollectAccels(TMenuItem* Parent, std::vector<ACCEL>& Out) {
  for (int I = 0; I < Parent->GetCount(); ++I) {
    TMenuItem* Item = Parent->GetItem(I);
    if (!Item->GetVisible() || !Item->GetEnabled()) continue;
    if (TShortCut sc = Item->GetShortCut()) {
      // The short-cut's own flags are turned into the table's: Ctrl+S becomes the key S with
      // FVIRTKEY and FCONTROL.
      BYTE virt = FVIRTKEY | ((sc & scShift) ? FSHIFT : 0) | ((sc & scCtrl) ? FCONTROL : 0) | ((sc & scAlt) ? FALT : 0);
      Out.push_back(ACCEL{virt, WORD(sc & 0xFF), Item->GetCommand()});
    }
    CollectAccels(Item, Out);
  }
}
}  // namespace

TMenuItem* TMenu::FindItem(WORD Command) const { return Command ? FindCommandIn(GetItems(), Command) : nullptr; }

bool TMenu::DispatchCommand(WORD Command) {
  TMenuItem* Item = FindItem(Command);
  if (!Item || !Item->GetEnabled() || !Item->GetVisible()) return false;
  // The item's own state is not enough: a disabled or hidden parent anywhere above it blocks the
  // command. The root is no visible entry and is left out.
  for (TMenuItem* p = Item->GetParentItem(); p && p != GetItems(); p = p->GetParentItem())
    if (!p->GetEnabled() || !p->GetVisible()) return false;
  Item->Click();
  return true;
}

void TMainMenu::GetOle2AcceleratorTable(HACCEL& AccelTable, int& AccelCount, std::initializer_list<int> Groups) const {
  std::vector<ACCEL> entries;
  for (int I = 0; I < GetItems()->GetCount(); ++I) {
    TMenuItem* Entry = GetItems()->GetItem(I);
    if (!Entry->GetVisible() || !Entry->GetEnabled()) continue;
    // The group is tested for entries of the bar alone; the items below follow their entry,
    // whatever their own group.
    if (std::find(Groups.begin(), Groups.end(), int(Entry->GetGroupIndex())) == Groups.end()) continue;
    CollectAccels(Entry, entries);
  }
  AccelCount = static_cast<int>(entries.size());
  // Without entries the handle is null and the count 0. Otherwise the table is a new one that
  // stays until DestroyAcceleratorTable.
  AccelTable = entries.empty() ? nullptr : CreateAcceleratorTableW(entries.data(), AccelCount);
}

bool TMainMenu::IsShortCut(WORD Key, TShiftState Shift) {
  TMenuItem* Item = FindShortCut(ShortCut(Key, Shift));
  if (!Item) return false;
  Item->Click();
  return true;
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

// The flag is shared with a Popup call that may still be running, and outlives the menu so that
// the call can see the menu has gone.
TPopupMenu::~TPopupMenu() { *FAlive = false; }

void TPopupMenu::DoPopup(TObject* Sender) {
  if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
  FPopupPoint = TPoint(X, Y);
  // Runs before the items are looked at, so the handler can still add, hide or change them for
  // this opening.
  DoPopup(this);
  bool any = false;
  for (int i = 0; i < GetItems()->GetCount(); ++i) any = any || GetItems()->GetItem(i)->GetShown();
  if (!any) return;
  if (!FTracker) FTracker = std::make_unique<TMenuTracker>(this);
  FTracker->Open(TPoint(X, Y));
  // Kept in a local, because handlers run below may free this menu. After each of them *alive is
  // tested before any member, as FTracker itself would be gone.
  std::shared_ptr<bool> alive = FAlive;
  if (!MenuAnswers().empty()) {
    // A test answers from inside the loop, as a user would.
    auto answer = std::move(MenuAnswers().front());
    // Taken off the queue before it runs, so an answer that opens another popup menu gets the next
    // answer and not itself again.
    MenuAnswers().erase(MenuAnswers().begin());
    FTracker->HoldChoice();
    if (answer) answer(this);
    if (*alive && Application) Application->ProcessMessages();
    if (!*alive || !FTracker) return;
    // Closes what the answer left open, then posts the held choice; the item's click runs when
    // that message is handled, not inside Popup.
    FTracker->CloseAll();
    FTracker->ReleaseChoice();
    return;
  }
  // With a host the menu runs its loop here; headless the input comes later.
  if (!GetWindowHost() || !Application) return;
  while (*alive && FTracker && FTracker->IsOpen() && !Application->Terminated()) Application->HandleMessage();
}

void TPopupMenu::CloseMenu() {
  if (FTracker) FTracker->CloseAll();
}

std::vector<HWND> TPopupMenu::PopupWindows() const { return FTracker ? FTracker->Windows() : std::vector<HWND>{}; }

bool TPopupMenu::IsOpen() const { return FTracker && FTracker->IsOpen(); }

}  // namespace plat
