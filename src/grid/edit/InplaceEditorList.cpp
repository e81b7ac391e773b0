/*
 * Adds a button at the right edge of the in-place editor and a list that drops from it: a pick
 * list, a lookup list or a month calendar. UpdateContents fills the pick list from the cell or its
 * column and has ChooseActiveList decide which list the cell gets; DropDown sizes and shows it,
 * CloseUp hides it and stores the pick through ChooseValue or, for a lookup, UpdateDataList. The
 * keyboard focus stays in the editor, so WndProc sends keys on to the dropped list. FActiveList,
 * FListVisible and FTracking tie the key, mouse and focus handling together. Handlers may free the
 * grid, so code after them first checks that it is alive.
 */
#include "grid/edit/InplaceEditorList.h"

#include <algorithm>

#include "grid/CellInfo.h"
#include "grid/GridPainter.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/VeltColumn.h"
#include "grid/edit/ButtonPaint.h"
#include "grid/edit/PopupDataList.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/db/DataSet.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/DateUtils.h"
#include "platform/windows/Forms.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

TInplaceEditorList::TInplaceEditorList(plat::TComponent* AOwner) : TInplaceEditor(AOwner) {
  // The row count DropDown falls back on when neither the OnGetCellData handler nor a cell object
  // gives one.
  FDropDownRows = 7;
  FNextToItem = true;
  FButtonWidth = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
  FEditStyle = esSimple;
  FLookupSource = new plat::TDataSource(this);
  // With this state set, painting goes through PaintWindow, which draws the button; a plain edit
  // control would paint itself.
  FControlState.Include(plat::csCustomPaint);
}

// Makes the pick list and the calendar on first use, both at once, so ChooseActiveList calls it
// for a date cell too. The list is made for the cell bound at that moment; UpdateContents binds it
// again for each cell it loads.
TPopupEditListbox* TInplaceEditorList::GetPickList() {
  if (!FPickList) {
    FPickList = TPopupEditListbox::Make(
        this, FGrid, this, FRow, FCol,
        [this](plat::TObject* S, plat::TMouseButton B, plat::TShiftState Sh, int X, int Y) {
          ListMouseUp(S, B, Sh, X, Y);
        });
  }
  if (!FMonthCalendar) {
    FMonthCalendar = TPopupMonthCalendar::Make(this);
  }
  return FPickList;
}

// The cell's own items count first, then its column's. True therefore guarantees that at least one
// of the two lists is there and not empty, which KeyUp relies on. For a combo cell without items
// of its own FGrid is used unchecked, so the editor must be bound.
bool TInplaceEditorList::ComboWithItems(TCellInfo* Cell) {
  if (!Cell || Cell->GetCellType() != ctCombo) return false;
  if (Cell->PeekItems() && Cell->PeekItems()->GetCount() > 0) return true;
  TVeltColumn* Column = FGrid->Columns(FCol);
  return Column && Column->GetItems() && Column->GetItems()->GetCount() > 0;
}

// The order of the tests is the precedence: a lookup list wins over a combo's items, and these
// over the calendar. Without a cell, or when no test fits, FActiveList stays null and DropDown
// does nothing.
void TInplaceEditorList::ChooseActiveList(TCellInfo* Cell) {
  FActiveList = nullptr;
  if (!Cell) return;
  GetPickList();
  if (FUseDataList) {
    if (!FDataList)
      FDataList = TPopupDataList::Make(
          this, this, [this](plat::TObject* S, plat::TMouseButton B, plat::TShiftState Sh, int X, int Y) {
            ListMouseUp(S, B, Sh, X, Y);
          });
    FActiveList = FDataList;
  } else if (ComboWithItems(Cell)) {
    FActiveList = FPickList;
  } else if (Cell->GetCellType() == ctDate) {
    FActiveList = FMonthCalendar;
  }
}

void TInplaceEditorList::UpdateContents() {
  TCellInfo* Cell = BoundCell();
  // Cleared before anything can return early, so a list chosen for the previous cell cannot drop
  // for this one.
  FActiveList = nullptr;
  FPickListLoaded = false;
  if (Cell && FGrid) {
    FEditStyle = FGrid->GetEditStyle(FGrid->GetRealCol(), FGrid->GetRealRow());
    // The list outlives a single cell, so it is pointed at the present row and column before its
    // items are filled in.
    GetPickList()->Bind(FGrid, this, FRow, FCol);
    // The cell's own items, else its column's.
    TVeltStrings* Items = Cell->PeekItems();
    if (!Items || Items->GetCount() == 0) {
      TVeltColumn* Column = FGrid->Columns(FCol);
      Items = Column ? Column->GetItems() : nullptr;
    }
    // An owner-drawn list measures its items as they come (OnMeasureComboItem):
    // the handler may free the grid, and this editor with it.
    const TEventToken Token = FGrid->EventToken();
    FPickList->GetItems()->BeginUpdate();
    FPickList->GetItems()->Clear();
    // The token is tested before Items is touched on each pass, because adding the previous item
    // may have run a handler that freed the grid and the items with it.
    for (int I = 0; Token.GridAlive() && Items && I < Items->GetCount(); ++I)
      FPickList->GetItems()->AddObject(Items->Get(I), Items->GetObject(I));
    // EndUpdate is left out here on purpose: the list belongs to this editor, which went with the
    // grid.
    if (!Token.GridAlive()) return;
    FPickList->GetItems()->EndUpdate();
    ChooseActiveList(Cell);
  }
  // The text is loaded last, once the button style and the list fit the cell.
  TInplaceEditor::UpdateContents();
}

// The editor's side of a lookup pick: its text, the store with the grid's
// change flag (OnSetText, OnUpdateData), then the key. A handler that frees
// the grid (this editor lets go of it) ends it.
void TInplaceEditorList::UpdateDataList(const UnicodeString& Value) {
  if (!FGrid || FGrid->ErrorRowCol(FRow, FCol)) return;
  bool Master = false;
  std::vector<plat::Variant> Keys;
  // Finds the key values behind the key text; when there are none, nothing is stored. CloseUp
  // calls the other overload directly, since it reads the keys before the list is released.
  if (!lookuplist::ChosenKeys(FDataList, lookuplist::BoundField(*FGrid, FRow, FCol, Master), Value, Keys)) return;
  UpdateDataList(Value, Keys);
}

void TInplaceEditorList::UpdateDataList(const UnicodeString& Value, const std::vector<plat::Variant>& Keys) {
  if (!FGrid || FGrid->ErrorRowCol(FRow, FCol)) return;
  // Grid, row and column are copied because the handlers below may free the grid, after which the
  // members can no longer be relied on.
  TCustomVeltGrid* Grid = FGrid;
  const int Row = FRow, Col = FCol;
  bool Master = false;
  plat::TField* Field = lookuplist::BoundField(*Grid, Row, Col, Master);
  // Only a lookup field has a result text to show and key fields to write; for other cells the
  // call changes nothing.
  if (!Field || Field->GetFieldKind() != plat::fkLookup) return;
  TOperationScope Scope(*Grid);
  // The result field's OnGetText may free the grid, and this editor with it.
  const UnicodeString Shown = lookuplist::ResultText(*Grid, Field, Keys);
  if (!Scope.GridAlive()) return;
  SetText(Shown);
  if (!Scope.GridAlive()) return;
  SetModified(true);
  UnicodeString Stored = Value;
  // The flag stays up for the whole store and is lowered on both ways out, after an exception too,
  // but only while there is still a grid to hold it.
  Grid->EditSession().SetChanging(true);
  try {
    if (Grid->OnSetText) Grid->OnSetText(Grid, Row, Col, Stored);
    // The grid keeps the text the editor shows, which the lookup field
    // takes back (Escape, a post); the key's own text names no record.
    if (Stored == Value) Stored = Shown;
    if (Scope.GridAlive()) Grid->SetEditText(Col, Row, Stored, false);
    // The stored text also becomes the text the editor opened with, so a later comparison with it
    // sees no pending edit. It comes before OnUpdateData, so that handler finds both in step.
    if (Scope.GridAlive()) Grid->EditSession().SetBeforeText(Stored);
    if (Scope.GridAlive() && Grid->OnUpdateData) Grid->OnUpdateData(Grid, Row, Col);
  } catch (...) {
    if (Scope.GridAlive()) Grid->EditSession().SetChanging(false);
    throw;
  }
  if (!Scope.GridAlive()) return;
  Grid->EditSession().SetChanging(false);
  // The chosen key itself, not what a handler made of the stored text.
  if (!lookuplist::WriteKey(*Grid, Row, Col, Keys) || !Scope.GridAlive()) return;
  Grid->Invalidate();
}

// In client coordinates. With a width of 100 and a button width of 17 it runs from 84 up to 100,
// the right edge excluded, so the button covers 16 pixels.
TRect TInplaceEditorList::ButtonRect() { return TRect(GetWidth() - FButtonWidth + 1, 0, GetWidth(), GetHeight()); }

bool TInplaceEditorList::OverButton(const TPoint& P) { return plat::PtInRect(ButtonRect(), P); }

// Does the base's work with the button's width taken off the text area as well. For a 100 by 20
// editor with a 17 pixel button and no extra margins, the text gets left 2, top 2, right 81,
// bottom 20, clear of the button at 84.
void TInplaceEditorList::BoundsChanged() {
  if (!HandleAllocated()) return;
  TRect R(2, 2, GetWidth() - 2, GetHeight());
  if (FEditStyle != esSimple) R.Right -= FButtonWidth;
  R.Left += FLeftMargin;
  R.Right -= FRightMargin;
  plat::SendMessage(GetHandle(), plat::EM_SETRECTNP, 0, reinterpret_cast<plat::LPARAM>(&R));
  // A dropped list is a window of its own and does not move with the editor, so it is placed again
  // here, by the same rule as in DropDown.
  if (FListVisible && FActiveList && FActiveList->HandleAllocated()) {
    TPoint P = ClientToScreen(TPoint(0, GetHeight()));
    if (P.Y + FActiveList->GetHeight() > plat::GetSystemMetrics(plat::SM_CYSCREEN))
      P.Y = ClientToScreen(TPoint(0, 0)).Y - FActiveList->GetHeight();
    plat::SetWindowPos(FActiveList->GetHandle(), plat::HWND_TOP, P.X, P.Y, 0, 0,
                       plat::SWP_NOSIZE | plat::SWP_NOACTIVATE);
  }
}

void TInplaceEditorList::DoEditButtonClick() {
  if (FGrid && FGrid->OnButtonClick) FGrid->OnButtonClick(FGrid, FRow, FCol);
}

void TInplaceEditorList::RestoreContents() {
  UpdateContents();
  // FGrid is tested after the reload, not before, because the reload runs text handlers that may
  // free the grid.
  if (FGrid) FGrid->UpdateText();
}

void TInplaceEditorList::StopTracking() {
  if (!FTracking) return;
  // The point (-1, -1) lies outside the button, so this lifts a pressed button and has it
  // repainted.
  TrackButton(-1, -1);
  FTracking = false;
  // Capture is given up only if this window holds it; another window's capture is left alone.
  if (HandleAllocated() && plat::GetCapture() == GetHandle()) plat::ReleaseCapture();
}

// Repaints the button only when the mouse crosses its edge. MouseUp reads the FPressed left here
// to tell whether the button was let go over it.
void TInplaceEditorList::TrackButton(int X, int Y) {
  bool Pressed = plat::PtInRect(ButtonRect(), TPoint(X, Y));
  if (Pressed == FPressed) return;
  FPressed = Pressed;
  if (!HandleAllocated()) return;
  TRect R = ButtonRect();
  plat::InvalidateRect(GetHandle(), &R, plat::FALSE_);
}

// ---- Dropping and closing ----

void TInplaceEditorList::DropDown() {
  if (FListVisible || !FActiveList || !FGrid) return;
  // The list is set up from the cell while handlers run: their structure
  // edits wait for the list to drop (a grid they free takes this editor).
  TOperationScope Scope(*FGrid);
  TCellInfo* Cell = FGrid->ErrorRowCol(FRow, FCol) ? nullptr : FGrid->PeekCell(FRow, FCol);
  TCellData* Data = FGrid->GetCellData();
  // The cell data object belongs to the grid, so it is reset before the handler fills it in for
  // this cell.
  Data->Init();
  if (FGrid->OnGetCellData) FGrid->OnGetCellData(FGrid, FRow, FCol, Data);
  // The handler may also have dropped the list itself; going on would set it up a second time.
  if (!Scope.GridAlive() || FListVisible) return;
  // The handler's count comes first, then the cell's, then the editor's default; a result below 1
  // becomes 7.
  int Rows = Data->TestSet(CellDataFlag::DropDownCount) ? Data->GetDropDownCount()
             : Cell                                     ? Cell->GetDropDownCount()
                                                        : FDropDownRows;
  if (Rows < 1) Rows = 7;
  if (FActiveList == FDataList) {
    FDataList->SetColor(GetColor());
    FDataList->GetFont()->Assign(GetFont());
    FDataList->SetWidth(GetWidth());
    if (!lookuplist::Fill(*FGrid, FRow, FCol, FDataList, FLookupSource, Rows)) return;
  } else if (FActiveList == FPickList) {
    FPickList->SetWidth(GetWidth());
    // The items must be in place before the height, selection and width are worked out, as all
    // three depend on them.
    DoGetPickListItems();
    FPickList->SetColor(GetColor());
    FPickList->GetFont()->Assign(GetFont());
    // TextWidth below measures with the canvas, so the canvas needs the editor's font as well as
    // the list does.
    FPickList->GetCanvas()->GetFont()->Assign(GetFont());
    const int Count = FPickList->GetCount(), IH = FPickList->GetItemHeight();
    // No more than Rows items are shown at once. With an item height of 16 and 7 rows, 20 items
    // give 16 * 7 + 4 = 116 pixels, and 3 items give 52.
    FPickList->SetHeight(Count >= Rows ? IH * Rows + 4 : IH * Count + 4);
    UnicodeString Text = GetText();
    FPickList->SetItemIndex(Text.empty() ? -1 : FPickList->GetItems()->IndexOf(Text));
    // The list starts at the editor's width and only grows: if the client width is 96 and the
    // longest item takes 140 pixels, it becomes 145.
    int Widest = FPickList->GetClientWidth();
    for (int I = 0; I < Count; ++I)
      Widest = std::max(Widest, FPickList->GetCanvas()->TextWidth(FPickList->GetItems()->Get(I)));
    FPickList->SetClientWidth(Widest + 5);
  } else if (FActiveList == FMonthCalendar) {
    // A text that is no date opens on today.
    plat::TDateTime Day = plat::Date(), Read = 0;
    UnicodeString Text = GetText();
    if (!Text.empty() && plat::TryStrToDateTime(Text, Read)) Day = Read;
    FMonthCalendar->SetDate(Day);
  }
  // The list hangs under the editor unless it would pass the bottom of the screen. On a screen
  // 1080 high, with the editor from 980 to 1000, a list of 116 would end at 1116, so it goes
  // above, with its top at 864.
  TPoint P = ClientToScreen(TPoint(0, GetHeight()));
  if (P.Y + FActiveList->GetHeight() > plat::GetSystemMetrics(plat::SM_CYSCREEN))
    P.Y = ClientToScreen(TPoint(0, 0)).Y - FActiveList->GetHeight();
  plat::SetWindowPos(FActiveList->GetHandle(), plat::HWND_TOP, P.X, P.Y, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_SHOWWINDOW);
  FListVisible = true;
  Invalidate();
  // The editor keeps the focus while the list is open: keys arrive in WndProc, and losing the
  // focus is what closes the list.
  plat::SetFocus(GetHandle());
}

// The choice is read first, then the list is hidden and released, and only then is the value
// stored, so handlers of the store run with the list already closed. Without Accept the text stays
// as it was.
void TInplaceEditorList::CloseUp(bool Accept) {
  if (!FListVisible || !FActiveList) return;
  // Ends a mouse operation still under way. If this editor holds the capture, the message comes
  // back to Dispatch, which stops the button tracking.
  if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  UnicodeString Value;
  std::vector<plat::Variant> Keys;
  bool Chosen = false;
  const bool Lookup = FDataList && FActiveList == FDataList;
  if (Lookup) {
    // Must come before Release below, which takes the list off its data.
    Keys = lookuplist::KeyValues(FDataList);
    Value = lookuplist::KeyText(Keys);
  } else if (FActiveList == FPickList) {
    int Index = FPickList->GetItemIndex();
    Chosen = Index >= 0;
    if (Chosen) Value = FPickList->GetItems()->Get(Index);
  } else if (FActiveList == FMonthCalendar) {
    Value = plat::DateToStr(FMonthCalendar->GetDate());
    // A calendar has a date at any time, unlike the pick list, whose index may be -1.
    Chosen = true;
  }
  plat::SetWindowPos(FActiveList->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
  // Cleared before the value is stored, so a CloseUp that a handler or a loss of focus sets off
  // returns at once.
  FListVisible = false;
  if (Lookup) lookuplist::Release(FDataList, FLookupSource);
  Invalidate();
  if (Lookup) {
    if (Accept) UpdateDataList(Value, Keys);
    return;
  }
  // Nothing chosen keeps the text.
  if (Accept && Chosen && Value != GetText()) ChooseValue(Value, true);
}

// A pick is one commit: the editor's change (OnChange), OnSetText and
// OnUpdateData run while the editor's cell is held, so what they change of
// the structure waits for the pick's end and the value lands in that cell. A
// handler that frees the grid (this editor lets go of it) ends the pick.
void TInplaceEditorList::ChooseValue(UnicodeString Value, bool SetWindowText) {
  if (!FGrid || FGrid->ErrorRowCol(FRow, FCol)) return;
  TCustomVeltGrid* Grid = FGrid;
  const int Row = FRow, Col = FCol;
  TOperationScope Scope(*Grid);
  // False when the caller has already put the text in the editor, as KeyDown does when an arrow
  // steps the value.
  if (SetWindowText) {
    SetText(Value);
    if (!Scope.GridAlive()) return;
    SetModified(true);
  }
  Grid->EditSession().SetChanging(true);
  try {
    // The handler may replace Value, which is this method's own copy; the grid then stores the
    // replacement.
    if (Grid->OnSetText) Grid->OnSetText(Grid, Row, Col, Value);
    // SetEditText takes the column first, while the event handlers take the row first.
    if (Scope.GridAlive()) Grid->SetEditText(Col, Row, Value, true);
    if (Scope.GridAlive() && Grid->OnUpdateData) Grid->OnUpdateData(Grid, Row, Col);
  } catch (...) {
    if (Scope.GridAlive()) Grid->EditSession().SetChanging(false);
    throw;
  }
  if (Scope.GridAlive()) Grid->EditSession().SetChanging(false);
}

void TInplaceEditorList::ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState, int X,
                                     int Y) {
  auto* List = dynamic_cast<plat::TControl*>(Sender);
  // Letting go inside the list accepts the item; dragging out of it before letting go closes the
  // list and keeps the text.
  if (Button == plat::mbLeft && List) CloseUp(plat::PtInRect(List->GetClientRect(), TPoint(X, Y)));
}

// ---- Keys ----

// The drop-down keys come first: what they take goes no further, and while
// a list is dropped every other key goes to it.
void TInplaceEditorList::WndProc(plat::TMessage& Message) {
  // Held here as well as in the base, because the drop-down keys below can run handlers that
  // retire the editor before the base is reached.
  const TEditorCall Call(FGrid);
  const plat::UINT Msg = Message.Msg;
  if ((Msg == plat::WM_KEYDOWN || Msg == plat::WM_SYSKEYDOWN || Msg == plat::WM_CHAR) && FEditStyle == esPickList) {
    plat::WORD Key = static_cast<plat::WORD>(Message.WParam);
    plat::TShiftState Shift = plat::KeyDataToShiftState(Message.LParam);
    // Plain arrows step a combo's value; a dropped lookup list takes them,
    // and so does a dropped calendar (a week back or on).
    const bool ListTakesArrows =
        FListVisible && FActiveList &&
        ((FDataList && FActiveList == FDataList) || (FMonthCalendar && FActiveList == FMonthCalendar));
    // WM_CHAR must be excluded because it carries a character, not a key code: '&' is 38, the same
    // number as VK_UP, and '(' is 40, the same as VK_DOWN.
    const bool PlainArrow = Msg != plat::WM_CHAR && (Key == plat::VK_UP || Key == plat::VK_DOWN) &&
                            !Shift.Contains(plat::ssAlt) && !ListTakesArrows;
    if (!PlainArrow) {
      if (Msg != plat::WM_CHAR) DoDropDownKeys(Key, Shift);
      // A zeroed key has opened or closed the list and must not reach the list or the editor as
      // well.
      if (Key == 0) return;
      if (FListVisible && FActiveList && FActiveList->HandleAllocated()) {
        plat::SendMessage(FActiveList->GetHandle(), Msg, Key, Message.LParam);
        return;
      }
    }
  }
  TInplaceEditor::WndProc(Message);
}

// Alt with Up or Down toggles the list, and closing it this way accepts the choice. Enter accepts
// and Escape dismisses, but only while a list is dropped; otherwise the key is left unchanged for
// the editor and the grid.
void TInplaceEditorList::DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift) {
  const bool Alt = Shift.Contains(plat::ssAlt);
  if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && Alt) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDown();
    Key = 0;
  } else if ((Key == plat::VK_RETURN || Key == plat::VK_ESCAPE) && FListVisible && !Alt) {
    CloseUp(Key == plat::VK_RETURN);
    Key = 0;
  }
}

void TInplaceEditorList::KeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  if (FRow < 0 || FCol < 0 || !FGrid) {
    Hide();
    return;
  }
  // Kept for KeyUp, which completes the text only if it changed after this key went down.
  FOldText = GetText();
  TCellInfo* Cell = BoundCell();
  if (!Cell) return;
  const bool Items = ComboWithItems(Cell);
  // Ctrl+Enter is the keyboard's way to press the button, for the same cells whose button MouseUp
  // clicks.
  if (Key == plat::VK_RETURN && Shift.Contains(plat::ssCtrl) &&
      (Cell->GetCellType() == ctButton || (Cell->GetCellType() == ctCombo && !Items))) {
    DoEditButtonClick();
    // The Ctrl+Enter character types nothing.
    plat::MSG M;
    // PeekMessage returns WM_QUIT whatever range it is asked for. Removing it here would keep the
    // program from ending, so it is posted again.
    if (HandleAllocated() && plat::PeekMessage(&M, GetHandle(), plat::WM_CHAR, plat::WM_CHAR, plat::PM_REMOVE) &&
        M.message == plat::WM_QUIT)
      plat::PostQuitMessage(static_cast<int>(M.wParam));
    Key = 0;
    return;
  }
  if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && !Shift.Contains(plat::ssAlt) && Items &&
      FActiveList == FPickList && !FGrid->CellReadOnly(Cell) && FPickList->GetCount() > 0) {
    int Index = FPickList->GetItemIndex();
    UnicodeString Text = GetText();
    // The list's index may be out of date after typing, so it is used only if its item matches the
    // text, case aside. A text that is no item normally gives -1: Down then goes to item 0, and Up
    // changes nothing.
    if (Index < 0 || !plat::SameText(FPickList->GetItems()->Get(Index), Text))
      Index = FPickList->GetItems()->IndexOf(Text);
    int New = Index;
    if (Key == plat::VK_UP && Index > 0) --New;
    // The steps stop at the ends without wrapping: with 3 items, Down on index 2 stays there and
    // stores nothing.
    if (Key == plat::VK_DOWN && Index < FPickList->GetCount() - 1) ++New;
    if (New != Index && New >= 0) {
      FPickList->SetItemIndex(New);
      UnicodeString Item = FPickList->GetItems()->Get(New);
      // The text's change and the pick raise handlers that may free the grid.
      const TEventToken Token = FGrid->EventToken();
      SetText(Item);
      if (!Token.GridAlive()) return;
      ChooseValue(Item, false);
      if (!Token.GridAlive()) return;
    }
    FGrid->EditSession().SetInCombo(true);
  }
  TInplaceEditor::KeyDown(Key, Shift);
}

void TInplaceEditorList::KeyPress(plat::WideChar& Key) {
  // The base zeroes the key when direct input is off, so the typed character is saved for the pick
  // list, which takes it instead.
  plat::WideChar Typed = Key;
  TInplaceEditor::KeyPress(Key);
  if (!FDirectInput && FEditStyle == esPickList && FActiveList == FPickList && FPickList) FPickList->KeyPress(Typed);
}

// Completion: the first item that begins with the typed text (matched
// with case) completes it, the completed part selected; an equal item, or
// none that begins with it, leaves the text alone.
void TInplaceEditorList::KeyUp(plat::WORD& Key, plat::TShiftState Shift) {
  // After Delete or Backspace completion would put back what was just removed.
  if (FGrid && !FGrid->ErrorRowCol(FRow, FCol) && Key != plat::VK_DELETE && Key != plat::VK_BACK) {
    UnicodeString Text = GetText();
    TCellInfo* Cell = FGrid->PeekCell(FRow, FCol);
    if (!Text.empty() && Text != FOldText && Cell && ComboWithItems(Cell)) {
      TVeltStrings* Items = Cell->PeekItems();
      // The column needs no null check: ComboWithItems was true, so if the cell has no items the
      // column has.
      if (!Items || Items->GetCount() == 0) Items = FGrid->Columns(FCol)->GetItems();
      int Prefix = -1;
      bool Equal = false;
      for (int I = 0; I < Items->GetCount() && !Equal; ++I) {
        const UnicodeString& S = Items->Get(I);
        if (S == Text) Equal = true;
        // Keeps the first match only, while the loop runs on to look for an equal item, which
        // rules completion out.
        if (Prefix < 0 && S.size() > Text.size() && S.compare(0, Text.size(), Text) == 0) Prefix = I;
      }
      if (!Equal && Prefix >= 0) {
        UnicodeString Item = Items->Get(Prefix);
        SetText(Item);
        // With the items Red and Reed, typing "Re" shows "Red" with the last letter selected
        // (start 2, length 1). Typing "e" replaces it, and "Ree" is completed to "Reed".
        SetSelStart(static_cast<int>(Text.size()));
        SetSelLength(static_cast<int>(Item.size() - Text.size()));
      }
    }
  }
  TInplaceEditor::KeyUp(Key, Shift);
}

// ---- Mouse ----

void TInplaceEditorList::MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (FRow < 0 || FCol < 0 || !FGrid) {
    Hide();
    return;
  }
  TCellInfo* Cell = BoundCell();
  // Chosen again on each click, since the cell's type or items may have changed after the editor
  // was loaded.
  ChooseActiveList(Cell);
  if (Button == plat::mbLeft && FEditStyle != esSimple && OverButton(TPoint(X, Y))) {
    if (FListVisible) {
      CloseUp(false);
    } else {
      // With the capture, MouseMove keeps coming when the mouse leaves the button, so the button
      // can be lifted and the drag can go on into the list.
      plat::SetCapture(GetHandle());
      FTracking = true;
      TrackButton(X, Y);
      // A lookup field's cell counts as a combo cell with items.
      if ((ComboWithItems(Cell) && FActiveList) || (Cell && Cell->GetCellType() == ctDate) ||
          (FDataList && FActiveList == FDataList))
        DropDown();
    }
  }
  TInplaceEditor::MouseDown(Button, Shift, X, Y);
}

void TInplaceEditorList::MouseMove(plat::TShiftState Shift, int X, int Y) {
  if (FTracking) {
    TrackButton(X, Y);
    if (FListVisible && FActiveList && FActiveList->HandleAllocated()) {
      TPoint P = FActiveList->ScreenToClient(ClientToScreen(TPoint(X, Y)));
      if (plat::PtInRect(FActiveList->GetClientRect(), P)) {
        // Press, drag into the list and release is one gesture. The capture is given up first,
        // then the list gets a button press of its own at the same point, so that it handles the
        // rest of the drag.
        StopTracking();
        plat::SendMessage(FActiveList->GetHandle(), plat::WM_LBUTTONDOWN, 0, plat::MAKELPARAM(P.X, P.Y));
        return;
      }
    }
  }
  TInplaceEditor::MouseMove(Shift, X, Y);
}

void TInplaceEditorList::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  if (FRow >= 0 && FCol >= 0 && FGrid) {
    if (FTracking) TrackButton(X, Y);
    // Saved first, because StopTracking clears FPressed.
    const bool WasPressed = FPressed;
    StopTracking();
    TCellInfo* Cell = FGrid->PeekCell(FRow, FCol);
    // Cells with a list already acted when the button went down; only button cells and combos
    // without items wait for the release, so sliding off the button cancels the click.
    if (Button == plat::mbLeft && WasPressed && Cell &&
        (Cell->GetCellType() == ctButton || (Cell->GetCellType() == ctCombo && !ComboWithItems(Cell))))
      DoEditButtonClick();
  }
  TInplaceEditor::MouseUp(Button, Shift, X, Y);
}

void TInplaceEditorList::DblClick() {
  if (!FNextToItem || !FGrid) return;
  // A handler of the grid's OnDblClick takes precedence over stepping to the next item.
  if (FEditStyle == esSimple || FGrid->OnDblClick) {
    TInplaceEditor::DblClick();
    return;
  }
  TCellInfo* Cell = BoundCell();
  if (!Cell) return;
  if (ComboWithItems(Cell) && FActiveList == FPickList) {
    DoGetPickListItems();
    const int Count = FPickList->GetCount();
    if (Count == 0) return;
    // The next item after the one the editor shows; the list's selection
    // only when the text is none of its items (it is set only while the
    // list drops, so it may be stale or none).
    const UnicodeString Text = GetText();
    int Index = Text.empty() ? -1 : FPickList->GetItems()->IndexOf(Text);
    if (Index < 0) Index = FPickList->GetItemIndex();
    int Next = Index + 1;
    // Wraps round: with 3 items, index 2 gives 3 and so 0. An index of -1 gives 0 without
    // wrapping.
    if (Next >= Count) Next = 0;
    FPickList->SetItemIndex(Next);
    ChooseValue(FPickList->GetItems()->Get(Next), true);
  } else if (Cell->GetCellType() == ctButton || Cell->GetCellType() == ctCombo) {
    DoEditButtonClick();
  }
}

// ---- Messages and painting ----

void TInplaceEditorList::Dispatch(plat::TMessage& Message) {
  switch (Message.Msg) {
    case plat::WM_LBUTTONDBLCLK:
      // Noted before the base passes the message on, because DblClick gets no mouse position. A
      // double click on the button must not step the value.
      FNextToItem = !(FEditStyle != esSimple && OverButton(plat::LParamToPoint(Message.LParam)));
      break;
    case plat::WM_SETCURSOR: {
      TPoint P;
      plat::GetCursorPos(&P);
      P = ScreenToClient(P);
      if (FEditStyle != esSimple && OverButton(P)) {
        plat::SetCursor(plat::LoadCursor(nullptr, plat::IDC_ARROW));
        // A nonzero result marks the cursor as set; otherwise the edit would put its text cursor
        // back over the button.
        Message.Result = 1;
        return;
      }
      break;
    }
    case plat::WM_KILLFOCUS:
      TInplaceEditor::Dispatch(Message);
      CloseUp(false);
      return;
    case plat::CM_CANCELMODE: {
      auto* From = reinterpret_cast<plat::TControl*>(Message.LParam);
      // A click in the editor or in its own list must leave the list open; one on another control
      // dismisses it.
      if (From != this && From != FActiveList) CloseUp(false);
      break;
    }
    case plat::WM_CANCELMODE: StopTracking(); break;
    default: break;
  }
  TInplaceEditor::Dispatch(Message);
}

void TInplaceEditorList::PaintWindow(plat::HDC DC) {
  if (FEditStyle != esSimple) {
    TRect R = ButtonRect();
    plat::TCanvas Canvas;
    Canvas.SetHandle(DC);
    if (FEditStyle == esPickList)
      buttons::PaintDropDown(&Canvas, R, FGrid ? FGrid->Painter().DownArrowBmp() : nullptr, FPressed);
    else
      buttons::PaintEllipsis(&Canvas, R, FButtonWidth, FPressed);
    // The device context belongs to the caller, so the canvas lets go of it before it is
    // destroyed.
    Canvas.SetHandle(nullptr);
    // Keeps the edit's own painting, which follows, off the button. For a button from (84, 0) to
    // (100, 20) the area from (85, 0) to (99, 19) is shut out.
    plat::ExcludeClipRect(DC, R.Left + 1, R.Top, R.Right - 1, R.Bottom - 1);
  }
  TInplaceEditor::PaintWindow(DC);
}

}  // namespace velt
