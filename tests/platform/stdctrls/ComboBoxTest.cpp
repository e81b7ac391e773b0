// The "COMBOBOX" class driven by messages and the mouse, and TComboBox over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// The tests send messages to a bare combo box or inject mouse input, and the host window collects
// what comes back: notification codes, creation notices and owner-draw requests. Make() must run
// first, since the helpers and the host's filter all work on the combo member.
class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    RegisterStandardClasses();
    parent = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 100, 100, 400, 300, nullptr,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == WM_COMMAND && reinterpret_cast<HWND>(l) == combo) {
                                 notes.push_back(HIWORD(w));
                                 return 0;
                               }
                               if (m == WM_DRAWITEM) {
                                 // One message serves both the selection field and the list rows.
                                 // The ODS_COMBOBOXEDIT flag tells them apart, so that tests can
                                 // count each on its own.
                                 auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                                 (di->itemState & ODS_COMBOBOXEDIT ? fieldDrawn : drawn)
                                     .push_back(static_cast<int>(di->itemID));
                                 return TRUE_;
                               }
                               // The notice is only recorded, then still goes on to DefWindowProc.
                               if (m == WM_PARENTNOTIFY) announced.push_back(reinterpret_cast<HWND>(l));
                               return DefWindowProc(h, m, w, l);
                             });
  }
  void TearDown() override {
    ResetWindowSystem();
    // The screen size is put back because one test shrinks it, and the others count on room below
    // the combo box.
    SetScreenSize(1280, 1024);
  }
  HWND Make(DWORD style, int y = 20) {
    combo = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | WS_VISIBLE | style, 20, y, 150, 22, parent, nullptr);
    // Parent notices of the list come to the combo box itself.
    WNDPROC inner = GetWindowProc(combo);
    // The wrapper is installed after creation, so it sees later notices such as the list's at its
    // first drop-down. Those of the creation itself go to the host's procedure. It keeps the old
    // procedure by value and passes every message on.
    SetWindowProc(combo, [this, inner](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_PARENTNOTIFY) announced.push_back(reinterpret_cast<HWND>(l));
      return CallWindowProc(inner, h, m, w, l);
    });
    for (auto s : {u"apple", u"banana", u"cherry", u"date"})
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    // Filling the list must not count, so each test starts with no notifications recorded.
    notes.clear();
    return combo;
  }
  // Gives null for the drop-down list style, which has no inner edit.
  HWND Edit() {
    COMBOBOXINFO info;
    SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.hwndItem;
  }
  // Gives null until the list has been dropped down once.
  HWND List() {
    COMBOBOXINFO info;
    SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.hwndList;
  }
  // The point is in screen coordinates. The idle run lets the press and release take effect before
  // the caller checks anything.
  void ClickScreen(TPoint p) {
    InjectMouse(MouseAction::Down, p, 1);
    InjectMouse(MouseAction::Up, p, 1);
    HeadlessHost::RunUntilIdle();
  }

  HWND parent = nullptr;
  HWND combo = nullptr;
  std::vector<WORD> notes;
  std::vector<HWND> announced;
  std::vector<int> drawn;
  std::vector<int> fieldDrawn;
};

using Notes = std::vector<WORD>;

TEST_F(ComboBoxTest, MessagesAndTheirNotifications) {
  // One action on a fresh combo box and all that must hold after it: the return value, the text,
  // the selection (-1 for none) and the exact notifications in order.
  struct Row {
    const char* name;
    std::function<LRESULT(HWND)> act;
    LRESULT result;
    const char16_t* text;
    int sel;
    Notes notes;
  };
  // Builds an action from a message. Without a string, lParam is zero, as the index messages need.
  auto send = [](UINT m, WPARAM w, const char16_t* s = nullptr) {
    return [m, w, s](HWND c) { return SendMessage(c, m, w, reinterpret_cast<LPARAM>(s)); };
  };
  // Searches ignore case and begin after the given index. From 2, "a" is tried on "date" and then
  // wraps round to "apple" at 0, while -1 starts at the first item.
  std::vector<Row> rows = {
      {"setcursel sets the text quietly", send(CB_SETCURSEL, 2), 2, u"cherry", 2, {}},
      {"setcursel -1 clears", send(CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR, u"", -1, {}},
      {"setcursel out of range", send(CB_SETCURSEL, 9), CB_ERR, u"", -1, {}},
      {"findstring by prefix", send(CB_FINDSTRING, static_cast<WPARAM>(-1), u"CH"), 2, u"", -1, {}},
      {"findstringexact", send(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"Date"), 3, u"", -1, {}},
      {"findstring wraps after start", send(CB_FINDSTRING, 2, u"a"), 0, u"", -1, {}},
      {"selectstring selects", send(CB_SELECTSTRING, static_cast<WPARAM>(-1), u"ban"), 1, u"banana", 1, {}},
      {"insertstring moves the selection", [](HWND c) {
         // Inserting at 0 pushes "banana" from 1 to 2, and the selection must follow the item, not
         // the index. The result is the new item's index, 0.
         SendMessage(c, CB_SETCURSEL, 1, 0);
         return SendMessage(c, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
       }, 0, u"banana", 2, {}},
      {"deletestring of the selection", [](HWND c) {
         // Three of four items remain, which is the result. The selection goes, but the edit keeps
         // its text.
         SendMessage(c, CB_SETCURSEL, 1, 0);
         return SendMessage(c, CB_DELETESTRING, 1, 0);
       }, 3, u"banana", -1, {}},
      {"deletestring out of range", send(CB_DELETESTRING, 7), CB_ERR, u"", -1, {}},
      {"settext fills the edit without edit notifications", send(WM_SETTEXT, 0, u"free"), TRUE_, u"free", -1, {}},
      {"typing reports the edit change", [this](HWND) {
         // Taking the focus may notify the parent too, so the notes are cleared between it and the
         // key.
         SetFocus(Edit());
         notes.clear();
         return SendMessage(Edit(), WM_CHAR, u'x', 1);
       }, 0, u"x", -1, {CBN_EDITUPDATE, CBN_EDITCHANGE}},
      {"down key selects the next item", [this](HWND) {
         // Selecting by message is silent, so the one notification expected comes from the key,
         // which moves from item 0 to 1.
         SendMessage(combo, CB_SETCURSEL, 0, 0);
         return SendMessage(Edit(), WM_KEYDOWN, VK_DOWN, 1);
       }, 0, u"banana", 1, {CBN_SELCHANGE}},
      {"resetcontent", send(CB_RESETCONTENT, 0), CB_OKAY, u"", -1, {}},
      {"getlbtext of a bad index", send(CB_GETLBTEXTLEN, 9), CB_ERR, u"", -1, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets its own combo box, destroyed at the end of the loop, so rows don't depend on
    // their order.
    Make(CBS_DROPDOWN);
    EXPECT_EQ(r.act(combo), r.result);
    EXPECT_EQ(GetWindowTextW(combo), UnicodeString(r.text));
    EXPECT_EQ(GetWindowTextW(Edit()), UnicodeString(r.text));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), r.sel < 0 ? CB_ERR : r.sel);
    EXPECT_EQ(notes, r.notes);
    DestroyWindow(combo);
  }
}

TEST_F(ComboBoxTest, TheListIsMadeAtTheFirstDropDownAndPlacedBelow) {
  Make(CBS_DROPDOWN);
  // The edit's creation and the combo box's own, passed on to the parent.
  EXPECT_EQ(announced, (std::vector<HWND>{Edit(), combo}));
  // Cleared so that the list's creation notice stands alone below.
  announced.clear();
  EXPECT_EQ(List(), nullptr);
  SendMessage(combo, CB_SETMINVISIBLE, 3, 0);
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  HWND list = List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetClassName(list), u"ComboLBox");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], list);
  // The list is a top-level window, so the host's edges don't clip it.
  EXPECT_EQ(GetParent(list), nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(notes, (Notes{CBN_DROPDOWN}));
  TRect cr, lr;
  GetWindowRect(combo, &cr);
  GetWindowRect(list, &lr);
  int ih = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
  // The list is as wide as the combo box and touches its bottom edge. Three rows show of the four
  // items, plus a border of one pixel above and below: rows of 16 would give 3 * 16 + 2 = 50.
  EXPECT_EQ(lr, TRect(cr.Left, cr.Bottom, cr.Right, cr.Bottom + 3 * ih + 2));
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 4);
  // Closing and opening again keeps the one list.
  SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
  EXPECT_FALSE(IsWindowVisible(list));
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  EXPECT_EQ(List(), list);
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(ComboBoxTest, AListThatDoesNotFitBelowOpensUpwards) {
  // Only 300 - 292 = 8 pixels are left below the combo box, too few for the list, so its bottom
  // must meet the combo box's top at 270.
  SetScreenSize(800, 300);
  Make(CBS_DROPDOWN, 170);  // the combo box's bottom is at 100 + 170 + 22
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  TRect cr, lr;
  GetWindowRect(combo, &cr);
  GetWindowRect(List(), &lr);
  EXPECT_EQ(lr.Bottom, cr.Top);
  TRect dropped;
  SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped, lr);
}

TEST_F(ComboBoxTest, PickingWithTheMouseAndCancelling) {
  Make(CBS_DROPDOWN);
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  notes.clear();
  HWND list = List();
  TRect item;
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  TPoint p(item.Left + 5, item.Top + 2);
  // Item rectangles are in the list's client coordinates, but injected mouse input takes screen
  // coordinates.
  ClientToScreen(list, &p);
  InjectMouse(MouseAction::Move, p);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);  // hovering highlights
  ClickScreen(p);
  // The list closes before the selection change is reported, so a handler of CBN_SELCHANGE finds
  // it already closed.
  EXPECT_EQ(notes, (Notes{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetWindowTextW(combo), u"cherry");
  EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(GetCapture(), nullptr);
  // A click outside the list closes it without a choice.
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  notes.clear();
  // The host reaches to (500, 400) and the combo box and its list end at x = 270, so this point is
  // on the host and clear of both.
  ClickScreen(TPoint(450, 380));
  EXPECT_EQ(notes, (Notes{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  // Cancelling leaves the earlier choice in place.
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  // Escape in the edit cancels too; F4 drops.
  SetFocus(Edit());
  SendMessage(Edit(), WM_KEYDOWN, VK_F4, 1);
  EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
  notes.clear();
  SendMessage(Edit(), WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(notes, (Notes{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAndTheDropDownListStyle) {
  Make(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  EXPECT_EQ(Edit(), nullptr);
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(GetWindowTextW(combo), u"banana");
  fieldDrawn.clear();
  // Selecting the item may already have drawn the field, so the record was cleared, and this
  // forces exactly one new drawing.
  InvalidateRect(combo, nullptr, TRUE_);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(fieldDrawn, (std::vector<int>{1}));  // the selection field
  drawn.clear();
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3}));
  SendMessage(combo, CB_SHOWDROPDOWN, 0, 0);
  // Typing a letter selects by prefix; WM_SETTEXT selects an exact item.
  SetFocus(combo);
  notes.clear();
  SendMessage(combo, WM_CHAR, u'd', 1);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(notes, (Notes{CBN_SELCHANGE}));
  // The whole item must match, but case does not matter. A text that is no item is refused with
  // CB_ERR, since this style can show nothing else.
  EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"APPLE")), TRUE_);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"none")), CB_ERR);
}

TEST_F(ComboBoxTest, AHandlerThatDestroysTheComboOnDropDownIsSafe) {
  Make(CBS_DROPDOWN);
  HWND c = combo;
  // This replaces the fixture's host procedure for the test. The handle is captured by value, and
  // IsWindow keeps a repeated notification from destroying it twice.
  SetWindowProc(parent, [c](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COMMAND && HIWORD(w) == CBN_DROPDOWN && IsWindow(c)) DestroyWindow(c);
    return DefWindowProc(h, m, w, l);
  });
  SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
  // Getting here at all is half the test: the drop-down code must return after its window has
  // gone.
  EXPECT_FALSE(IsWindow(c));
}

// ---- TComboBox ---------------------------------------------------------------

class TComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
  }
  void TearDown() override {
    // The form frees the combo boxes it owns, and this has to happen before the window system is
    // reset.
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* form = nullptr;
};

TEST_F(TComboBoxTest, ItemsTextAndEvents) {
  auto* cb = new TComboBox(form);
  // Items and index are set before there is a parent, thus before there is a window. They must be
  // kept and handed over when the window is made.
  cb->GetItems()->Add(u"one");
  cb->GetItems()->Add(u"two");
  cb->SetItemIndex(1);
  cb->SetParent(form);
  cb->SetBounds(10, 10, 120, cb->GetHeight());
  EXPECT_EQ(cb->GetItems()->GetCount(), 2);
  EXPECT_EQ(cb->GetItemIndex(), 1);
  EXPECT_EQ(cb->GetText(), u"two");
  EXPECT_NE(cb->GetEditHandle(), nullptr);
  int changes = 0, selects = 0, drops = 0, closes = 0;
  cb->OnChange = [&](TObject*) { ++changes; };
  cb->OnSelect = [&](TObject*) { ++selects; };
  cb->OnDropDown = [&](TObject*) { ++drops; };
  cb->OnCloseUp = [&](TObject*) { ++closes; };
  cb->SetFocus();
  // The system focus sits in the inner edit, while the form must still name the combo box as its
  // active control.
  EXPECT_EQ(GetFocus(), cb->GetEditHandle());
  EXPECT_EQ(form->GetActiveControl(), cb);
  HeadlessHost::TypeText(u"x");
  EXPECT_EQ(cb->GetText(), u"x");
  EXPECT_EQ(changes, 1);
  cb->SetDroppedDown(true);
  EXPECT_EQ(drops, 1);
  EXPECT_NE(cb->GetListHandle(), nullptr);
  // With the list open, the key changes the selection and text at once, and Enter then only closes
  // the list.
  HeadlessHost::KeyPress(VK_UP);
  EXPECT_EQ(cb->GetText(), u"one");
  EXPECT_EQ(selects, 1);
  HeadlessHost::KeyPress(VK_RETURN);
  EXPECT_FALSE(cb->GetDroppedDown());
  EXPECT_EQ(closes, 1);
  // Keys reach the control's events through the inner edit.
  int downs = 0;
  cb->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    if (key == VK_F2) ++downs;
  };
  HeadlessHost::KeyPress(VK_F2);
  EXPECT_EQ(downs, 1);
  // A new window keeps items and selection.
  cb->SetSorted(true);
  // The two items are already in alphabetical order, so sorting leaves them as they were.
  EXPECT_EQ(cb->GetItems()->GetCommaText(), u"one,two");
  cb->SetItemIndex(1);
  // The change of style removes the inner edit, so the text must now come from the selected item.
  cb->SetStyle(csDropDownList);
  EXPECT_EQ(cb->GetItemIndex(), 1);
  EXPECT_EQ(cb->GetEditHandle(), nullptr);
  EXPECT_EQ(cb->GetText(), u"two");
}

TEST_F(TComboBoxTest, DropDownCountLimitsTheListAndOwnerDrawGoesToOnDrawItem) {
  auto* cb = new TComboBox(form);
  cb->SetParent(form);
  for (int i = 0; i < 12; ++i) cb->GetItems()->Add(u"item " + IntToStr(i));
  cb->SetDropDownCount(5);
  cb->SetStyle(csOwnerDrawFixed);
  cb->SetItemHeight(18);
  std::vector<int> drawn;
  cb->OnDrawItem = [&](TWinControl*, int index, TRect, TOwnerDrawState state) {
    // The selection field is drawn through the same event, so it is left out to count list rows
    // only.
    if (!state.Contains(odComboBoxEdit)) drawn.push_back(index);
  };
  cb->SetDroppedDown(true);
  HeadlessHost::RunUntilIdle();
  TRect lr;
  GetWindowRect(cb->GetListHandle(), &lr);
  // Five of the twelve rows show: 5 * 18 + 2 = 92 pixels with the border. Hidden rows are not
  // drawn, hence five calls.
  EXPECT_EQ(lr.Height(), 5 * 18 + 2);
  EXPECT_EQ(drawn.size(), 5u);
}

}  // namespace
