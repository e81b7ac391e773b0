#pragma once
// Menus: TMenuItem (caption, tag, enabled, default, picture, sub-items,
// separators) and TPopupMenu, shown at a point as popup windows of our own
// that the mouse and the keyboard drive. The popups stay on top and are never
// activated: the window that had the focus keeps it while a menu is open.

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/windows/Controls.h"

namespace plat {

class TMenu;

// A menu item's short-cut: a virtual key with scShift, scCtrl and scAlt
// added (Ctrl+O is scCtrl + 'O'; 0 is none).
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD Key, TShiftState Shift);
// A short-cut as a menu shows it: "Shift+", "Ctrl+" and "Alt+" in that
// order before the key's name ("Ctrl+O", "F11", "Shift+Del", "Ctrl+PgDn");
// empty for 0 or for a key without a name.
UnicodeString ShortCutToText(TShortCut Key);

// The access key of a caption ("&Open", "打开(&O)"): the character after a
// single "&", lower-cased; 0 when there is none.
char16_t GetHotkey(const UnicodeString& Caption);

// Accelerator tables: a key (a virtual key, with FSHIFT, FCONTROL and FALT
// for the shift keys it needs) and the command it runs. A table is made
// from a copy of the entries and lives until DestroyAcceleratorTable.
constexpr BYTE FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};
// Null for a count below 1 or nil entries.
HACCEL CreateAcceleratorTableW(const ACCEL* Entries, int Count);
// FALSE for a handle that is no live table.
BOOL DestroyAcceleratorTable(HACCEL Accel);
// Copies at most Count entries and answers how many it copied; with nil
// Entries it answers the table's size (0 for a handle that is no table).
int CopyAcceleratorTableW(HACCEL Accel, ACCEL* Entries, int Count);
// The command of the table's entry for a key with the shift keys down, or 0.
WORD FindAccelerator(HACCEL Accel, WORD Key, TShiftState Shift);

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  // "-" makes the item a separator; "&" marks the next character as the
  // item's key ("&&" is a plain "&").
  // A change of what shows (caption, enabled, visible, checked, the
  // sub-items) redraws the menu bar the item is on.
  const UnicodeString& GetCaption() const { return FCaption; }
  void SetCaption(const UnicodeString& Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetChecked() const { return FChecked; }
  // Checking a radio item clears the check of the other radio items of its
  // group (same parent, same GroupIndex).
  void SetChecked(bool Value);
  // A radio item shows its check as a dot.
  bool GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value);
  BYTE GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(BYTE Value);
  // The default item shows in bold.
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  // The picture drawn beside the caption (created on first use; its
  // bottom-left pixel is transparent).
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* Value);
  bool HasBitmap() const { return FBitmap && !FBitmap->GetEmpty(); }
  bool IsLine() const { return FCaption == u"-"; }
  // Shown right-aligned on the item's row of a popup menu (see
  // ShortCutToText).
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  // The item's command number, unique among the live items (never 0): the
  // command its entry in an accelerator table runs.
  WORD GetCommand() const { return FCommand; }

  // ---- Sub-items (owned) ----
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Raises EMenuError for an index out of range.
  TMenuItem* GetItem(int Index) const;
  TMenuItem* operator[](int Index) const { return GetItem(Index); }
  // Takes the item over (removing it from a former parent); raises
  // EMenuError when it would become its own ancestor.
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  // Removes the item without freeing it.
  void Remove(TMenuItem* Item);
  // Frees the item at Index.
  void Delete(int Index);
  void Clear();
  int IndexOf(const TMenuItem* Item) const;
  TMenuItem* GetParentItem() const { return FParent; }
  int GetMenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  // The item with this key character among the visible sub-items, or null.
  // Under automatic access keys an item without a marked key answers to
  // the first letter or digit of its caption that no earlier item uses.
  TMenuItem* FindByKey(char16_t Key) const;
  // The key an item answers to among its siblings (0 for none).
  char16_t GetKey() const;
  // Whether the item shows: visible, and under automatic line reduction no
  // separator that leads, trails or follows another separator.
  bool GetShown() const;

  // Fires OnClick (only for enabled items).
  virtual void Click();
  TNotifyEvent OnClick;

 private:
  // Tells the menu that holds the item that what it shows changed.
  void Changed();
  UnicodeString FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  bool FRadioItem = false;
  BYTE FGroupIndex = 0;
  TShortCut FShortCut = 0;
  WORD FCommand = 0;
  bool FDefault = false;
  std::unique_ptr<TBitmap> FBitmap;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  friend class TMenu;
  TMenu* FMenu = nullptr;  // set on a menu's root item
};

class EMenuError : public Exception {
 public:
  using Exception::Exception;
};

// Whether a menu gives its items access keys and drops needless separators
// by itself (maAutomatic, the default) or leaves the captions as they are.
enum TMenuAutoFlag { maAutomatic, maManual, maParent };

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  // The root item whose sub-items are the menu's items.
  TMenuItem* GetItems() const { return FItems.get(); }
  TMenuAutoFlag GetAutoHotkeys() const { return FAutoHotkeys; }
  void SetAutoHotkeys(TMenuAutoFlag Value) { FAutoHotkeys = Value == maParent ? maAutomatic : Value; }
  TMenuAutoFlag GetAutoLineReduction() const { return FAutoLineReduction; }
  void SetAutoLineReduction(TMenuAutoFlag Value) { FAutoLineReduction = Value == maParent ? maAutomatic : Value; }
  // The menu whose root holds Item (directly or deeper), or null.
  static TMenu* MenuOf(const TMenuItem* Item);
  // What one of its items shows changed (a menu bar redraws itself).
  virtual void MenuChanged() {}
  // The item (at any depth) whose command number this is, or null.
  TMenuItem* FindItem(WORD Command) const;
  // Clicks the enabled, shown item of that command; true when there was one.
  bool DispatchCommand(WORD Command);

 private:
  std::unique_ptr<TMenuItem> FItems;
  TMenuAutoFlag FAutoHotkeys = maAutomatic;
  TMenuAutoFlag FAutoLineReduction = maAutomatic;
};

// The hit-test code of a window's menu bar.
constexpr LRESULT HTMENU = 5;

class TCustomForm;
class TMenuTracker;

// A form's menu bar (TCustomForm::SetMenu): its items are the bar's
// entries, their sub-items the menus that drop from them. The form's keys
// run the enabled, shown item whose short-cut they are.
//
// The bar takes BarHeight pixels of the form's non-client area above the
// client area and shows the shown items left to right in the form's font
// (disabled ones greyed, a checked one sunken, the open one highlighted).
// A left press on an entry, or Alt with its access key, opens the menu
// that drops from it with the popups of TPopupMenu (Left and Right move to
// the neighbouring entries, Escape closes); an entry without sub-items is
// clicked at once. Choosing an item (a click, Enter, its access key) closes
// the menus and runs its OnClick on the next turn of the message loop.
class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  // The enabled item, shown with all its parents, whose short-cut this is;
  // null when none.
  TMenuItem* FindShortCut(TShortCut Key) const;
  // Clicks that item; true when there was one.
  bool IsShortCut(WORD Key, TShiftState Shift);
  // An accelerator table of the short-cuts of the enabled, shown items
  // under the bar entries whose GroupIndex is one of Groups (an in-place
  // object keeps the container's keys of those groups). AccelTable is null
  // and AccelCount 0 when there is none; the caller destroys the table.
  void GetOle2AcceleratorTable(HACCEL& AccelTable, int& AccelCount, std::initializer_list<int> Groups) const;

  // ---- The bar (the form calls these) ----
  static constexpr int BarHeight = 20;
  TCustomForm* GetForm() const { return FForm; }
  // Set by TCustomForm::SetMenu.
  void SetForm(TCustomForm* Form);
  // The bar and its shown entries in the form's window coordinates; empty
  // without a form window.
  TRect BarRect() const;
  std::vector<std::pair<TMenuItem*, TRect>> BarItemRects() const;
  // The shown entry under a screen point, or -1.
  int BarIndexAt(TPoint ScreenPt) const;
  // Draws the bar into the form's frame (its WM_NCPAINT).
  void PaintBar();
  // A left press at a screen point of the bar.
  void BarPress(TPoint ScreenPt);
  // Alt with a key: opens (or clicks) the entry whose access key it is;
  // true when there was one.
  bool BarKey(WORD Key);
  // Opens the menu of the shown entry Index (clicks an entry without
  // sub-items); SelectFirst selects its first item, as a key does.
  void OpenBarItem(int Index, bool SelectFirst);
  void CloseBar();
  // The shown entry whose menu is open, or -1; the open popup windows.
  int GetOpenIndex() const { return FOpenIndex; }
  std::vector<HWND> PopupWindows() const;
  void MenuChanged() override;

 private:
  TCustomForm* FForm = nullptr;
  std::unique_ptr<TMenuTracker> FTracker;
  int FOpenIndex = -1;
  int FClosedIndex = -1;  // the entry whose menu the last press outside closed
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Fires OnPopup, then shows the menu with its top-left corner at the
  // screen point (flipped left or up where it would leave the work area).
  // With a host that shows windows, returns when the menu closed; headless
  // it returns at once and the menu stays open for the input that follows.
  virtual void Popup(int X, int Y);
  // Closes the menu (and its open sub-menus) without choosing.
  void CloseMenu();
  // The open popup windows, outermost first.
  std::vector<HWND> PopupWindows() const;
  bool IsOpen() const;
  TPoint GetPopupPoint() const { return FPopupPoint; }
  TComponent* GetPopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  bool GetAutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }

  TNotifyEvent OnPopup;

 protected:
  virtual void DoPopup(TObject* Sender);

 private:
  friend class TMenuTracker;
  TPoint FPopupPoint{-1, -1};
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  std::unique_ptr<class TMenuTracker> FTracker;
  // Cleared when the menu goes, for a loop whose handler freed it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Tests answer a popup menu from inside its loop: with an answer queued,
// Popup runs the loop headless too; the answer drives the open popup
// windows by messages (Popup gives the menu), and a menu still open when it
// returns is closed without a choice. Headless without an answer, Popup
// returns at once and the menu stays open for the input that follows.
void PushMenuAnswer(std::function<void(TPopupMenu* Menu)> Answer);
void ClearMenuAnswers();
int PendingMenuAnswers();

// The geometry of an open popup, for tests: each visible item's rectangle in
// the popup's client coordinates.
std::vector<std::pair<TMenuItem*, TRect>> MenuItemRects(HWND popup);

}  // namespace plat
