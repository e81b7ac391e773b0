/*
 * Implements a combo box control on top of the system's COMBOBOX window, together with the string
 * list that exposes its items. The items live in one place at a time: in the window once it
 * exists, otherwise in FSaveItems, and the list methods ask UseWindow which one to use. CreateWnd
 * moves the saved items, their objects and the selection into a new window, and DestroyWnd copies
 * them back out, so they outlast a window that is destroyed and made again. Notifications arrive
 * through Dispatch and CNCommand and end in the event handlers, while messages for the inner edit
 * pass through ComboWndProc before the edit's own procedure.
 */
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace plat {

namespace {

// Reads one item's text straight from the window. The buffer has one extra character because
// CB_GETLBTEXT also writes a terminating null, and the final resize drops it again. A negative
// length, which is how the window reports a bad index, gives an empty string.
UnicodeString ComboItemText(HWND h, int index) {
  LRESULT len = SendMessage(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (len < 0) return UnicodeString();
  UnicodeString s(static_cast<std::size_t>(len) + 1, u'\0');
  LRESULT got = SendMessage(h, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, len)));
  return s;
}

}  // namespace

// ============================================================================
// TComboBoxStrings

int TComboBoxStrings::GetCount() const {
  // UseWindow may create the window, so even this const read can move the items from FSaveItems
  // into a new handle.
  if (!FCombo->UseWindow()) return FCombo->FSaveItems->GetCount();
  return static_cast<int>(SendMessage(FCombo->FHandle, CB_GETCOUNT, 0, 0));
}

UnicodeString TComboBoxStrings::Get(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  if (!FCombo->UseWindow()) return FCombo->FSaveItems->Get(Index);
  return ComboItemText(FCombo->FHandle, Index);
}

TObject* TComboBoxStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  if (!FCombo->UseWindow()) return FCombo->FSaveItems->GetObject(Index);
  return reinterpret_cast<TObject*>(SendMessage(FCombo->FHandle, CB_GETITEMDATA, static_cast<WPARAM>(Index), 0));
}

void TComboBoxStrings::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  if (!FCombo->UseWindow()) {
    FCombo->FSaveItems->PutObject(Index, AObject);
    return;
  }
  SendMessage(FCombo->FHandle, CB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject));
}

int TComboBoxStrings::Add(const UnicodeString& S) {
  if (!FCombo->UseWindow()) {
    TStringList* list = FCombo->FSaveItems.get();
    int at = list->GetCount();
    // Without a window nothing sorts for us, so the place is found by a linear scan. Because of
    // the <= an equal string goes after those already there: adding "A" to "a", "c" steps over "a"
    // and inserts at 1.
    if (FCombo->FSorted) {
      at = 0;
      while (at < list->GetCount() && AnsiCompareText(list->Get(at), S) <= 0) ++at;
    }
    list->Insert(at, S);
    return at;
  }
  // With CBS_SORT the window picks the position itself, so the result is where the item landed and
  // not necessarily the last index.
  LRESULT r = SendMessage(FCombo->FHandle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
  if (r < 0) throw EOutOfResources(u"Not enough room for the list item");
  return static_cast<int>(r);
}

void TComboBoxStrings::Insert(int Index, const UnicodeString& S) {
  // Index equal to the count is allowed and appends, unlike in the methods that need an existing
  // item.
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  if (!FCombo->UseWindow()) {
    FCombo->FSaveItems->Insert(Index, S);
    return;
  }
  if (SendMessage(FCombo->FHandle, CB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
    throw EOutOfResources(u"Not enough room for the list item");
}

void TComboBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  if (!FCombo->UseWindow()) {
    FCombo->FSaveItems->Delete(Index);
    return;
  }
  SendMessage(FCombo->FHandle, CB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

void TComboBoxStrings::Clear() {
  if (!FCombo->UseWindow()) {
    FCombo->FSaveItems->Clear();
    return;
  }
  // The text has to be read before the reset, because CB_RESETCONTENT empties the edit field along
  // with the list.
  UnicodeString text = FCombo->GetText();
  SendMessage(FCombo->FHandle, CB_RESETCONTENT, 0, 0);
  FCombo->SetText(text);  // clearing the items keeps the edited text
  FCombo->Update();
}

int TComboBoxStrings::IndexOf(const UnicodeString& S) const {
  if (!FCombo->UseWindow()) return FCombo->FSaveItems->IndexOf(S);
  // A start of -1 searches the whole list from the top. The window answers CB_ERR, which is -1,
  // when nothing matches, so the result needs no translation.
  return static_cast<int>(
      SendMessage(FCombo->FHandle, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(S.c_str())));
}

void TComboBoxStrings::SetUpdateState(bool Updating) {
  // Tests for a handle instead of calling UseWindow, so that beginning an update doesn't create a
  // window. Changes made while redrawing is off leave the screen stale, hence the Refresh when it
  // is turned on again.
  if (!FCombo->HandleAllocated()) return;
  SendMessage(FCombo->FHandle, WM_SETREDRAW, Updating ? 0 : 1, 0);
  if (!Updating) FCombo->Refresh();
}

// ============================================================================
// TCustomComboBox

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TComboBoxStrings>(this)),
      FSaveItems(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TControlCanvas>()) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
  FWidth = 145;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FCanvas->SetControl(this);
  AdjustHeight();
}

TCustomComboBox::~TCustomComboBox() {
  // The window is destroyed here because the members, FSaveItems and FItems among them, are still
  // alive in this body; by the time the base destructor runs they are gone.
  Destroying();
  if (FHandle) DestroyHandle();
}

// Derives the height from the font: text height plus 8, so a font 13 pixels high gives 21. It
// measures on the screen's DC, which works before the control has a window, and the old font is
// selected back before the DC is released.
void TCustomComboBox::AdjustHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SetHeight(tm.tmHeight + 8);
}

// Tells whether the items are to be taken from the window, creating it if that is possible now.
// After a true result FHandle is valid; after false callers must work on the saved state.
bool TCustomComboBox::UseWindow() {
  if (FHandle) return true;
  if (!CanCreateHandle()) return false;
  HandleNeeded();
  return FHandle != nullptr;
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"COMBOBOX");
  // Indexed by FStyle, so the order must match the values of TComboBoxStyle; charCases depends on
  // FCharCase in the same way.
  static const DWORD styles[] = {CBS_DROPDOWN, CBS_SIMPLE, CBS_DROPDOWNLIST, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                                 CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE};
  static const DWORD charCases[] = {0, CBS_UPPERCASE, CBS_LOWERCASE};
  // CBS_HASSTRINGS makes the window keep the strings for owner-drawn styles too; without it
  // CB_GETLBTEXT would return the item data instead of the text.
  Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL | styles[FStyle] | charCases[FCharCase];
  if (FSorted) Params.Style |= CBS_SORT;
}

void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessage(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  SendMessage(FHandle, CB_SETMINVISIBLE, static_cast<WPARAM>(FDropDownCount), 0);
  if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable)
    SendMessage(FHandle, CB_SETITEMHEIGHT, 0, FItemHeight);
  FEditHandle = nullptr;
  FListHandle = nullptr;
  COMBOBOXINFO info;
  if (SendMessage(FHandle, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info)) && info.hwndItem) {
    // The inner edit's messages pass through the control first.
    FEditHandle = info.hwndItem;
    // The edit's own procedure must be fetched before it is replaced, since ComboWndProc forwards
    // to it. The lambda holds its own copy of the handle, so it doesn't depend on FEditHandle,
    // which is reset elsewhere.
    FDefEditProc = GetWindowProc(FEditHandle);
    HWND edit = FEditHandle;
    SetWindowProc(FEditHandle, [this, edit](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      TMessage msg(m, w, l);
      // An exception must not travel out through the system's message call, so it is reported
      // here.
      try {
        ComboWndProc(msg, edit, FDefEditProc);
      } catch (...) {
        Application->HandleException(this);
      }
      (void)h;
      return msg.Result;
    });
    SendMessage(FEditHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  }
  int n = FSaveItems->GetCount();
  for (int i = 0; i < n; ++i) {
    // When sorted, an item may land at an index other than i, so its object is attached at the
    // returned one. Saved "b", "a" both land at 0: "b" gets its object first, then "a" pushes it
    // to 1 and gets its own.
    LRESULT at = FSorted ? SendMessage(FHandle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FSaveItems->Get(i).c_str()))
                         : SendMessage(FHandle, CB_INSERTSTRING, static_cast<WPARAM>(i),
                                       reinterpret_cast<LPARAM>(FSaveItems->Get(i).c_str()));
    if (at >= 0)
      SendMessage(FHandle, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(FSaveItems->GetObject(i)));
  }
  FSaveItems->Clear();
  // The selection can be set only now, as the window refuses an index that has no item yet.
  if (FSaveIndex >= 0) SendMessage(FHandle, CB_SETCURSEL, static_cast<WPARAM>(FSaveIndex), 0);
  FSaveIndex = -1;
}

void TCustomComboBox::DestroyWnd() {
  // All of this must be read before the base class destroys the window. GetItemIndex still asks
  // the window here because FHandle is set.
  if (FHandle) {
    int n = static_cast<int>(SendMessage(FHandle, CB_GETCOUNT, 0, 0));
    FSaveItems->Clear();
    for (int i = 0; i < n; ++i)
      FSaveItems->AddObject(ComboItemText(FHandle, i),
                            reinterpret_cast<TObject*>(SendMessage(FHandle, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    FSaveIndex = GetItemIndex();
  }
  TWinControl::DestroyWnd();
  FEditHandle = nullptr;
  FListHandle = nullptr;
}

void TCustomComboBox::WndProc(TMessage& Message) {
  // The drop-down list is a separate window, recognised by its class name when its creation is
  // announced. WndProc needs the handle to give the list the control's colours.
  if (Message.Msg == WM_PARENTNOTIFY && LOWORD(Message.WParam) == WM_CREATE) {
    HWND child = reinterpret_cast<HWND>(Message.LParam);
    if (child && child != FEditHandle && GetClassName(child) == u"ComboLBox") FListHandle = child;
  }
  // Colours of the inner edit and the list are the control's.
  if ((Message.Msg == WM_CTLCOLOREDIT || Message.Msg == WM_CTLCOLORLISTBOX || Message.Msg == WM_CTLCOLORSTATIC) &&
      Message.LParam && (reinterpret_cast<HWND>(Message.LParam) == FEditHandle ||
                         reinterpret_cast<HWND>(Message.LParam) == FListHandle)) {
    CNControlColor(Message);
    return;
  }
  TWinControl::WndProc(Message);
}

// Filters the inner edit's messages. A case that returns swallows the message, and one that breaks
// lets it reach ComboProc below.
void TCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, const WNDPROC& ComboProc) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      if (form && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (FControlState.Contains(csFocusing)) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (DoKeyDown(Message)) return;
      break;
    case WM_CHAR:
      if (DoKeyPress(Message)) return;
      // With the list open, Enter and Escape only close it and never reach the edit.
      if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && GetDroppedDown()) {
        SetDroppedDown(false);
        return;
      }
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(Message)) return;
      break;
    case WM_GETDLGCODE:
      // Claiming all keys while the list is open keeps the dialog handling from taking Enter or
      // Escape before the control sees them.
      if (GetDroppedDown()) {
        Message.Result = DLGC_WANTALLKEYS;
        return;
      }
      break;
    default:
      break;
  }
  Message.Result = CallWindowProc(ComboProc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
  if (Message.Msg == WM_LBUTTONDBLCLK && FControlStyle.Contains(csDoubleClicks)) DblClick();
}

int TCustomComboBox::GetItemIndex() {
  if (!FHandle) return FSaveIndex;
  LRESULT r = SendMessage(FHandle, CB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

void TCustomComboBox::SetItemIndex(int Value) {
  if (!UseWindow()) {
    FSaveIndex = Value;
    return;
  }
  if (GetItemIndex() != Value) SendMessage(FHandle, CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int Value) {
  FDropDownCount = Value;
  if (FHandle && Value > 0) SendMessage(FHandle, CB_SETMINVISIBLE, static_cast<WPARAM>(Value), 0);
}

bool TCustomComboBox::GetDroppedDown() { return FHandle && SendMessage(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0; }

void TCustomComboBox::SetDroppedDown(bool Value) {
  if (!UseWindow()) return;
  SendMessage(FHandle, CB_SHOWDROPDOWN, Value ? 1 : 0, 0);
}

int TCustomComboBox::GetItemHeight() {
  if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable || !FHandle) return FItemHeight;
  return static_cast<int>(SendMessage(FHandle, CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  if (FHandle) SendMessage(FHandle, CB_SETITEMHEIGHT, 0, Value);
}

void TCustomComboBox::SetMaxLength(int Value) {
  Value = std::max(Value, 0);
  FMaxLength = Value;
  if (FHandle) SendMessage(FHandle, CB_LIMITTEXT, static_cast<WPARAM>(Value), 0);
}

void TCustomComboBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Saved items must be sorted at once. With a window the order comes from CreateWnd, which adds
  // the items again through CB_ADDSTRING. Turning sorting off leaves the present order.
  if (!FHandle && Value) FSaveItems->Sort();
  RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  RecreateWnd();
}

int TCustomComboBox::GetSelStart() {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(a);
}

void TCustomComboBox::SetSelStart(int Value) {
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

int TCustomComboBox::GetSelLength() {
  DWORD a = 0, b = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return static_cast<int>(b - a);
}

void TCustomComboBox::SetSelLength(int Value) {
  int start = GetSelStart();
  SendMessage(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(start, start + Value));
}

UnicodeString TCustomComboBox::GetSelText() {
  int start = GetSelStart(), len = GetSelLength();
  UnicodeString t = GetText();
  // substr throws when the start lies past the end, so that is ruled out first; a length running
  // past the end is simply cut.
  if (start < 0 || start > static_cast<int>(t.size())) return UnicodeString();
  return t.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(0, len)));
}

void TCustomComboBox::SetSelText(const UnicodeString& Value) {
  // A plain drop-down list has no inner edit, so the call then does nothing.
  if (FEditHandle) SendMessage(FEditHandle, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomComboBox::SelectAll() { SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void TCustomComboBox::Clear() {
  // The text is emptied first because clearing the items puts back whatever text it finds.
  SetText(u"");
  FItems->Clear();
  FSaveIndex = -1;
}

void TCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(Message);
      if (FControlStyle.Contains(csFixedHeight)) AdjustHeight();
      break;
    default: TWinControl::Dispatch(Message); break;
  }
}

void TCustomComboBox::CNCommand(TMessage& Message) {
  switch (HIWORD(Message.WParam)) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN: DropDown(); break;
    case CBN_SELCHANGE: {
      int i = GetItemIndex();
      // The notification comes before the window updates its own text, so FText is set here for
      // handlers that read it.
      if (i >= 0) FText = FItems->Get(i);
      // OnClick may free the combo box.
      const std::shared_ptr<const bool> alive = AliveToken();
      Click();
      // The token is shared, so it can still be read after the object is gone; no member may be
      // touched before this test.
      if (*alive) Select();
      break;
    }
    case CBN_CLOSEUP: CloseUp(); break;
    default: break;
  }
}

void TCustomComboBox::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  // OnSelect replaces the change notification: when it is assigned, Change isn't called and
  // OnChange doesn't fire for a selection.
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::CNDrawItem(TMessage& Message) {
  OwnerDrawItem(*FCanvas, *FFont, *GetBrush(), *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam),
                [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
}

void TCustomComboBox::CNMeasureItem(TMessage& Message) {
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
  mi->itemHeight = static_cast<UINT>(FItemHeight);
  if (FStyle == csOwnerDrawVariable) {
    // The handler starts from FItemHeight and may leave it alone. The floor of 1 is applied before
    // the unsigned cast, so a handler's -5 becomes 1 and not a huge height.
    int h = FItemHeight;
    MeasureItem(static_cast<int>(mi->itemID), h);
    mi->itemHeight = static_cast<UINT>(std::max(h, 1));
  }
}

void TCustomComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  // Index can be -1 when there is no item to show; the background is filled all the same.
  if (Index >= 0 && Index < FItems->GetCount()) FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Get(Index));
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

}  // namespace plat
