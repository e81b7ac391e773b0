/*
 * Wraps the Win32 LISTBOX control and keeps its contents usable while no window exists. With a
 * window, items, selection and scroll position live in the control and are reached by LB_
 * messages; without one they live in FSaveItems, FSaveItemIndex and FSaveTopIndex. CreateWnd moves
 * that state into a new window and DestroyWnd copies it back, so the items outlast a rebuilt
 * window. Creating the window can run handlers that free the list, so callers of UseWindow take
 * the alive token first. Owner-drawn rows arrive as CN_DRAWITEM and pass through OwnerDrawItem to
 * DrawItem.
 */
#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace plat {

// Bit n of itemState becomes the flag with ordinal n, so the enumeration has to keep the order of
// the Win32 ODS_ bits. For example, 0x11 has bits 0 and 4 set and gives the flags with ordinals 0
// and 4, matching ODS_SELECTED and ODS_FOCUS.
TOwnerDrawState OwnerDrawStateOf(UINT itemState) {
  TOwnerDrawState s;
  for (int bit = 0; bit <= static_cast<int>(odComboBoxEdit); ++bit)
    if (itemState & (1u << bit)) s.Include(static_cast<TOwnerDrawStateFlag>(bit));
  return s;
}

// Lends the item's device context to Canvas for the length of one DrawItem call. The context
// belongs to the sender of the message, so the canvas has to let go of it on both the normal and
// the throwing path.
void OwnerDrawItem(TControlCanvas& Canvas, TFont& Font, TBrush& Brush, const DRAWITEMSTRUCT& Item,
                   const std::function<void(int, TRect, TOwnerDrawState)>& DrawItem) {
  TOwnerDrawState state = OwnerDrawStateOf(Item.itemState);
  Canvas.SetHandle(Item.hDC);
  // Font and brush are copied in afresh for each item, because the highlight colours set below
  // change the canvas's own copies and would otherwise carry over to the next row.
  Canvas.GetFont()->Assign(&Font);
  Canvas.GetBrush()->Assign(&Brush);
  // Windows sends itemID as 0xFFFFFFFF for an empty list that has the focus. The cast turns it
  // into -1, which skips DrawItem and leaves just the background and the focus rectangle.
  int index = static_cast<int>(Item.itemID);
  if (index >= 0 && state.Contains(odSelected)) {
    Canvas.GetBrush()->SetColor(clHighlight);
    Canvas.GetFont()->SetColor(clHighlightText);
  }
  try {
    if (index >= 0)
      DrawItem(index, Item.rcItem, state);
    else
      Canvas.FillRect(Item.rcItem);
    // DrawFocusRect works by XOR, so it has to come after the item is painted; drawn earlier, the
    // rectangle would be covered by the row's background.
    if (state.Contains(odFocused)) DrawFocusRect(Item.hDC, &Item.rcItem);
  } catch (...) {
    Canvas.SetHandle(nullptr);
    throw;
  }
  Canvas.SetHandle(nullptr);
}

namespace {

// Asks for the length first, then fetches the text into a buffer of that size. The message numbers
// are parameters, so the routine is not tied to one kind of control. A negative length, which is
// how the control reports a bad index, gives an empty string.
UnicodeString ItemText(HWND h, UINT lenMsg, UINT textMsg, int index) {
  LRESULT len = SendMessage(h, lenMsg, static_cast<WPARAM>(index), 0);
  if (len < 0) return UnicodeString();
  // The control writes a terminating null after the text, hence the extra element. A
  // five-character item needs six.
  UnicodeString s(static_cast<std::size_t>(len) + 1, u'\0');
  LRESULT got = SendMessage(h, textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  // Cuts off the terminator, and treats an error result (negative) as no text. The upper bound
  // keeps the string within the length announced before.
  s.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, len)));
  return s;
}

}  // namespace

// ============================================================================
// TListBoxStrings

int TListBoxStrings::GetCount() const {
  // UseWindow returns false in two cases: no window can be created yet, or the list was freed
  // while creating one. The token, taken beforehand, tells them apart, and when it reads false
  // FListBox must not be touched. The other methods here use the same pattern.
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) return *Alive ? FListBox->FSaveItems->GetCount() : 0;
  return static_cast<int>(SendMessage(FListBox->FHandle, LB_GETCOUNT, 0, 0));
}

UnicodeString TListBoxStrings::Get(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) return *Alive ? FListBox->FSaveItems->Get(Index) : UnicodeString{};
  return ItemText(FListBox->FHandle, LB_GETTEXTLEN, LB_GETTEXT, Index);
}

TObject* TListBoxStrings::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) return *Alive ? FListBox->FSaveItems->GetObject(Index) : nullptr;
  return reinterpret_cast<TObject*>(SendMessage(FListBox->FHandle, LB_GETITEMDATA, static_cast<WPARAM>(Index), 0));
}

void TListBoxStrings::PutObject(int Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) {
    if (!*Alive) return;
    FListBox->FSaveItems->PutObject(Index, AObject);
    return;
  }
  SendMessage(FListBox->FHandle, LB_SETITEMDATA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(AObject));
}

// The object attached to the row is read before the string is replaced and written back
// afterwards. In a sorted list the new text may land on another row, so the row is looked up by
// its text instead of by Index. The item index from before the change is then put back.
void TListBoxStrings::Put(int Index, const UnicodeString& S) {
  int selected = FListBox->GetItemIndex();
  TObject* data = GetObject(Index);
  TStrings::Put(Index, S);
  PutObject(FListBox->FSorted ? IndexOf(S) : Index, data);
  FListBox->SetItemIndex(selected);
}

// Returns the row the string ended up on, which in a sorted list need not be the last one.
int TListBoxStrings::Add(const UnicodeString& S) {
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) {
    if (!*Alive) return int{};
    TStringList* list = FListBox->FSaveItems.get();
    int at = list->GetCount();
    if (FListBox->FSorted) {
      // Repeats the control's sorting for the saved items: the scan passes every entry that
      // compares less or equal. Adding "b" to "a", "c" stops at 1, and a string equal to an
      // existing one goes after it. This relies on FSaveItems being in order already, which
      // SetSorted sees to.
      at = 0;
      while (at < list->GetCount() && AnsiCompareText(list->Get(at), S) <= 0) ++at;
    }
    list->Insert(at, S);
    return at;
  }
  LRESULT r = SendMessage(FListBox->FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(S.c_str()));
  // LB_ADDSTRING answers with a row number, or with a negative code when it fails or runs out of
  // space.
  if (r < 0) throw EOutOfResources(u"Not enough room for the list item");
  return static_cast<int>(r);
}

// Index may equal the count, which appends. Unlike Add, this keeps to the given position even when
// the list is sorted, since LB_INSERTSTRING does not apply LBS_SORT.
void TListBoxStrings::Insert(int Index, const UnicodeString& S) {
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) {
    if (!*Alive) return;
    FListBox->FSaveItems->Insert(Index, S);
    return;
  }
  if (SendMessage(FListBox->FHandle, LB_INSERTSTRING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(S.c_str())) < 0)
    throw EOutOfResources(u"Not enough room for the list item");
}

void TListBoxStrings::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) {
    if (!*Alive) return;
    FListBox->FSaveItems->Delete(Index);
    return;
  }
  SendMessage(FListBox->FHandle, LB_DELETESTRING, static_cast<WPARAM>(Index), 0);
}

void TListBoxStrings::Clear() {
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) {
    if (!*Alive) return;
    FListBox->FSaveItems->Clear();
    return;
  }
  SendMessage(FListBox->FHandle, LB_RESETCONTENT, 0, 0);
}

int TListBoxStrings::IndexOf(const UnicodeString& S) const {
  const std::shared_ptr<const bool> Alive = FListBox->AliveToken();
  if (!FListBox->UseWindow()) return *Alive ? FListBox->FSaveItems->IndexOf(S) : 0;
  // Starting at -1 makes the control search from the first row. A string that is not found gives
  // LB_ERR, which is -1.
  return static_cast<int>(SendMessage(FListBox->FHandle, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(S.c_str())));
}

// Turns painting off while a batch of changes runs, so the rows are not redrawn one by one.
// Changes made meanwhile leave the screen stale, hence the Refresh once painting is back on.
// Without a window there is nothing to hold back.
void TListBoxStrings::SetUpdateState(bool Updating) {
  if (!FListBox->HandleAllocated()) return;
  SendMessage(FListBox->FHandle, WM_SETREDRAW, Updating ? 0 : 1, 0);
  if (!Updating) FListBox->Refresh();
}

// ============================================================================
// TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner),
      FItems(std::make_unique<TListBoxStrings>(this)),
      FSaveItems(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TControlCanvas>()) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks};
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FCanvas->SetControl(this);
}

TCustomListBox::~TCustomListBox() {
  Destroying();
  // The window goes while the members still exist. Saving the contents in DestroyWnd needs
  // FSaveItems, which is gone by the time a base class destructor runs.
  if (FHandle) DestroyHandle();
}

// The window's creation raises the list's handlers (an owner-drawn list
// measures the items it keeps), which may free it: false then, and the
// callers touch nothing of it (they hold its alive token).
bool TCustomListBox::UseWindow() {
  if (FHandle) return true;
  if (!CanCreateHandle()) return false;
  const std::shared_ptr<const bool> Alive = AliveToken();
  HandleNeeded();
  // The token is tested first: FHandle is a member and may be read only if the list still exists.
  return *Alive && FHandle != nullptr;
}

// Translates the properties into window styles. These are read once, at creation, which is why the
// setters of such properties call RecreateWnd.
void TCustomListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, u"LISTBOX");
  // Indexed by FStyle, so the entries have to follow the order of TListBoxStyle; a new style needs
  // an entry here.
  static const DWORD styles[] = {0, LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE, LBS_OWNERDRAWFIXED,
                                 LBS_OWNERDRAWFIXED};
  // LBS_HASSTRINGS makes an owner-drawn list keep its strings too, and LB_GETTEXT depends on that.
  // LBS_NOTIFY is needed for the LBN_ codes handled in CNCommand.
  Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | styles[FStyle];
  if (FSorted) Params.Style |= LBS_SORT;
  if (FMultiSelect) Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!FIntegralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
  if (FBorderStyle == bsSingle) {
    if (NewStyleControls && FCtl3D)
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

// Fills the new window from the saved state. Items go in before the item index and the top index,
// since both refer to rows that have to exist first.
void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (FStyle != lbStandard) SendMessage(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
  // An owner-drawn list measures each item it takes back: the handler may
  // free the list, which then ends here.
  const std::shared_ptr<const bool> Alive = AliveToken();
  int n = FSaveItems->GetCount();
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      // A sorted list chooses the row itself and reports it in the result, so the object below is
      // attached to that row and not to row i. An unsorted list takes each string at its old
      // position.
      LRESULT at = FSorted ? SendMessage(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FSaveItems->Get(i).c_str()))
                           : SendMessage(FHandle, LB_INSERTSTRING, static_cast<WPARAM>(i),
                                         reinterpret_cast<LPARAM>(FSaveItems->Get(i).c_str()));
      if (!*Alive) return;
      if (at >= 0)
        SendMessage(FHandle, LB_SETITEMDATA, static_cast<WPARAM>(at),
                    reinterpret_cast<LPARAM>(FSaveItems->GetObject(i)));
    }
    // From here the window holds the items; DestroyWnd fills the saved list again.
    FSaveItems->Clear();
  }
  if (FSaveItemIndex >= 0) SetItemIndex(FSaveItemIndex);
  if (FSaveTopIndex > 0) SendMessage(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(FSaveTopIndex), 0);
  FSaveItemIndex = -1;
  FSaveTopIndex = 0;
}

// Reads everything back while the handle is still valid, so the inherited call that destroys the
// window has to stay last.
void TCustomListBox::DestroyWnd() {
  if (FHandle) {
    int n = static_cast<int>(SendMessage(FHandle, LB_GETCOUNT, 0, 0));
    FSaveItems->Clear();
    for (int i = 0; i < n; ++i)
      FSaveItems->AddObject(ItemText(FHandle, LB_GETTEXTLEN, LB_GETTEXT, i),
                            reinterpret_cast<TObject*>(SendMessage(FHandle, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
    FSaveTopIndex = static_cast<int>(SendMessage(FHandle, LB_GETTOPINDEX, 0, 0));
    FSaveItemIndex = GetItemIndex();
  }
  TWinControl::DestroyWnd();
}

// In a multi-select list this is the row with the caret, whether or not that row is selected. In a
// single-select list it is the selected row, or -1 for none.
int TCustomListBox::GetItemIndex() {
  if (!FHandle) return FSaveItemIndex;
  if (FMultiSelect) return static_cast<int>(SendMessage(FHandle, LB_GETCARETINDEX, 0, 0));
  LRESULT r = SendMessage(FHandle, LB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

// Before a window exists the value is just remembered, and CreateWnd applies it. With a window, -1
// clears a single selection, and in a multi-select list the call moves the caret without selecting
// the row.
void TCustomListBox::SetItemIndex(int Value) {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) {
    if (!*Alive) return;
    FSaveItemIndex = Value;
    return;
  }
  if (GetItemIndex() == Value) return;
  if (FMultiSelect)
    SendMessage(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), 0);
  else
    SendMessage(FHandle, LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

// Without a window at most one row can count as selected, the saved index. With one, the control
// rejects an index out of range and that becomes an EListError.
bool TCustomListBox::GetSelected(int Index) {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) return *Alive && Index == FSaveItemIndex;
  LRESULT r = SendMessage(FHandle, LB_GETSEL, static_cast<WPARAM>(Index), 0);
  if (r < 0) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return r != 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
  if (!UseWindow()) return;
  if (FMultiSelect) {
    // LB_SETSEL takes the state in wParam and the row in lParam, the reverse of most list box
    // messages.
    if (SendMessage(FHandle, LB_SETSEL, Value ? 1 : 0, Index) < 0)
      throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  } else if (Value) {
    // In a single-select list, selecting a row replaces the old selection, while deselecting has
    // an effect only if Index is the current row.
    SetItemIndex(Index);
  } else if (GetItemIndex() == Index) {
    SetItemIndex(-1);
  }
}

int TCustomListBox::GetSelCount() {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) return *Alive && FSaveItemIndex >= 0 ? 1 : 0;
  LRESULT r = SendMessage(FHandle, LB_GETSELCOUNT, 0, 0);
  // LB_GETSELCOUNT fails on a single-select list, so the count is taken from the item index there:
  // 1 or 0.
  if (r < 0) return GetItemIndex() >= 0 ? 1 : 0;
  return static_cast<int>(r);
}

void TCustomListBox::SetMultiSelect(bool Value) {
  if (FMultiSelect == Value) return;
  FMultiSelect = Value;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
  if (FExtendedSelect == Value) return;
  FExtendedSelect = Value;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Without a window the saved items have to be put in order here, because Add relies on it. With
  // a window the rebuilt control sorts them as CreateWnd adds them. Switching sorting off leaves
  // the rows in their sorted order.
  if (!FHandle && Value) FSaveItems->Sort();
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  RecreateWnd();
}

// The control sets the row height of a standard list itself, so it is asked; an owner-drawn list
// uses the height stored here.
int TCustomListBox::GetItemHeight() {
  if (FHandle && FStyle == lbStandard) return static_cast<int>(SendMessage(FHandle, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

// Zero and negative heights are ignored. For a standard list the value is stored but not sent to
// the window.
void TCustomListBox::SetItemHeight(int Value) {
  if (Value <= 0 || FItemHeight == Value) return;
  FItemHeight = Value;
  if (FHandle && FStyle != lbStandard) {
    SendMessage(FHandle, LB_SETITEMHEIGHT, 0, Value);
    Invalidate();
  }
}

int TCustomListBox::GetTopIndex() {
  if (!FHandle) return FSaveTopIndex;
  return static_cast<int>(SendMessage(FHandle, LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int Value) {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) {
    if (!*Alive) return;
    FSaveTopIndex = Value;
    return;
  }
  if (GetTopIndex() != Value) SendMessage(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0);
}

void TCustomListBox::SetIntegralHeight(bool Value) {
  if (FIntegralHeight == Value) return;
  FIntegralHeight = Value;
  RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TCustomListBox::ClearSelection() {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) {
    if (!*Alive) return;
    FSaveItemIndex = -1;
    return;
  }
  if (FMultiSelect)
    SendMessage(FHandle, LB_SETSEL, 0, -1);
  else
    SetItemIndex(-1);
}

void TCustomListBox::DeleteSelected() {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) {
    if (!*Alive) return;
    if (FSaveItemIndex >= 0 && FSaveItemIndex < FSaveItems->GetCount()) FSaveItems->Delete(FSaveItemIndex);
    FSaveItemIndex = -1;
    return;
  }
  if (FMultiSelect) {
    // Runs from the last row down, because a deletion moves the rows after it up by one. With rows
    // 1 and 2 selected, going upward would delete row 1, find old row 2 now at 1, and step past
    // it.
    for (int i = GetCount() - 1; i >= 0; --i)
      if (SendMessage(FHandle, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) FItems->Delete(i);
  } else if (GetItemIndex() >= 0) {
    FItems->Delete(GetItemIndex());
  }
}

void TCustomListBox::SelectAll() {
  if (FMultiSelect && UseWindow()) SendMessage(FHandle, LB_SETSEL, 1, -1);
}

// Walks the rows from the first visible one until one contains the point. With three rows 16
// pixels high in a client area of 90 and no scrolling, y = 20 gives 1. At y = 60, below the rows,
// the result is -1 when Existing is true and 3, the count, otherwise. A point outside the client
// area gives -1.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) return *Alive ? -1 : 0;
  TRect client = GetClientRect();
  if (PtInRect(client, Pos)) {
    int count = GetCount();
    int top = GetTopIndex();
    for (int i = top; i < count; ++i) {
      TRect r;
      if (SendMessage(FHandle, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) < 0) break;
      // Rows further down lie below the visible area, so none of them can contain the point.
      if (r.Top > client.Bottom) break;
      if (PtInRect(r, Pos)) return i;
    }
    if (!Existing) return count;
  }
  return -1;
}

TRect TCustomListBox::ItemRect(int Index) {
  TRect r;
  const std::shared_ptr<const bool> Alive = AliveToken();
  if (!UseWindow()) return *Alive ? r : TRect{};
  int count = GetCount();
  if (Index == 0 || Index < count) {
    SendMessage(FHandle, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r));
  } else if (Index == count) {
    // The position just after the last item has no row of its own, so its rectangle is the last
    // one moved down by its height: a last row from 32 to 48 gives 48 to 64.
    SendMessage(FHandle, LB_GETITEMRECT, static_cast<WPARAM>(Index - 1), reinterpret_cast<LPARAM>(&r));
    int h = r.Height();
    r.Top += h;
    r.Bottom += h;
  }
  return r;
}

void TCustomListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND: CNCommand(Message); break;
    case CN_DRAWITEM: CNDrawItem(Message); break;
    case CN_MEASUREITEM: CNMeasureItem(Message); break;
    default: TWinControl::Dispatch(Message); break;
  }
}

void TCustomListBox::CNCommand(TMessage& Message) {
  switch (HIWORD(Message.WParam)) {
    // The control sends this for selections made by the user, not for LB_SETCURSEL, so
    // SetItemIndex raises neither Changed nor Click.
    case LBN_SELCHANGE:
      Changed();
      Click();
      break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
  }
}

void TCustomListBox::CNDrawItem(TMessage& Message) {
  OwnerDrawItem(*FCanvas, *FFont, *GetBrush(), *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam),
                [this](int Index, TRect Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
}

// Fixed styles get FItemHeight as it stands; with lbOwnerDrawVariable it is the starting value
// that MeasureItem may change for each row.
void TCustomListBox::CNMeasureItem(TMessage& Message) {
  auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
  mi->itemHeight = static_cast<UINT>(FItemHeight);
  if (FStyle == lbOwnerDrawVariable) {
    int h = FItemHeight;
    MeasureItem(static_cast<int>(mi->itemID), h);
    // A handler's zero or negative height is raised to 1; cast to UINT, -5 would become a huge
    // number. Only h and the message's structure are used here, so a handler that freed the list
    // does no harm to this line.
    mi->itemHeight = static_cast<UINT>(std::max(h, 1));
  }
}

// A handler replaces the default drawing completely, background included. The default relies on
// the font and brush that OwnerDrawItem has just put on the canvas.
void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  // Get raises an error for a row out of range, so a draw request for such a row paints only the
  // background.
  if (Index < GetCount()) {
    UnicodeString text = FItems->Get(Index);
    Rect.Left += 2;
    DrawTextW(FCanvas->GetHandle(), text.c_str(), static_cast<int>(text.size()), &Rect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

}  // namespace plat
