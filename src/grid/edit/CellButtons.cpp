// The in-cell buttons of combo, date, button and spin cells under
// vgoAlwaysShowButton: their painting and hit tests, the stepping of spin
// values, the held spin button, the grid's own pick list and calendar, and
// whether a cell may be edited at all.

#include <algorithm>
#include <cmath>

#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/edit/EditSession.h"
#include "grid/GridAxis.h"
#include "grid/VeltGrid.h"
#include "grid/edit/ButtonPaint.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/edit/SpinValue.h"
#include "platform/system/DateUtils.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

namespace {

// The cell's own items come first; the column's list counts only when the cell has none. A cell of
// another type answers false even if its column has items.
bool ComboWithItems(TCellInfo* Cell, TVeltColumn* Column) {
  if (Cell->GetCellType() != ctCombo) return false;
  TVeltStrings* Items = Cell->PeekItems();
  if (Items && Items->GetCount() > 0) return true;
  return Column && Column->GetItems() && Column->GetItems()->GetCount() > 0;
}

// Stores a text in a cell the way the cell's own setter does (dependants
// evaluated again) without the change events the setter fires.
void QuietSetText(TCustomVeltGrid* Grid, TCellInfo* Cell, const UnicodeString& Text) {
  // The destructor puts both handlers back on every way out, including an exception from SetText.
  struct Restore {
    TCustomVeltGrid* G;
    TGridCellEvent Change, Update;
    ~Restore() {
      G->OnChange = std::move(Change);
      G->OnUpdateData = std::move(Update);
    }
  } Saved{Grid, std::move(Grid->OnChange), std::move(Grid->OnUpdateData)};
  // Moving a handler out does not promise that the source is empty, so both are cleared explicitly
  // before the text is set.
  Grid->OnChange = nullptr;
  Grid->OnUpdateData = nullptr;
  Cell->SetText(Text);
}

}  // namespace

// ---- Painting and hit tests ----

TRect TCustomVeltGrid::CellButtonRect(const TRect& Rect) const {
  // The button sits against the right edge, one pixel below the top. With FButtonWidth 17, a cell
  // from 0,0 to 100,20 gives 84,1 to 100,20.
  return TRect(Rect.Right - FButtonWidth + 1, Rect.Top + 1, Rect.Right, Rect.Bottom);
}

// Starts one pixel further left than CellButtonRect: with the same cell and width, at 83 instead
// of 84. Painting and hit test both take this rectangle, so they move together.
TRect TCustomVeltGrid::CellSpinButtonRect(const TRect& Rect) const {
  return TRect(Rect.Right - FButtonWidth, Rect.Top + 1, Rect.Right, Rect.Bottom);
}

// A style other than esPickList or esEllipsis paints nothing, so callers may pass the style of a
// plain cell.
void TCustomVeltGrid::PaintButton(plat::TCanvas* Canvas, const TRect& Rect, TEditStyle EditStyle, bool Pressed) {
  TRect B = CellButtonRect(Rect);
  if (EditStyle == esPickList)
    buttons::PaintDropDown(Canvas, B, FDownArrowBmp.get(), Pressed);
  else if (EditStyle == esEllipsis)
    buttons::PaintEllipsis(Canvas, B, FButtonWidth, Pressed);
}

void TCustomVeltGrid::PaintSpinButton(plat::TCanvas* Canvas, const TRect& Rect, bool UpPressed, bool DownPressed) {
  TRect S = CellSpinButtonRect(Rect);
  // Both halves get the same height. For S from 1 to 20, M is 10 and the halves run from 1 to 10
  // and from 10 to 19; the odd row left at the bottom is not painted.
  int M = S.Top + (S.Bottom - S.Top) / 2;
  buttons::PaintSpinHalf(Canvas, TRect(S.Left, S.Top, S.Right, M), true, UpPressed);
  buttons::PaintSpinHalf(Canvas, TRect(S.Left, M, S.Right, 2 * M - S.Top), false, DownPressed);
}

bool TCustomVeltGrid::OverCellButton(const TRect& Rect, const TPoint& Point) const {
  return plat::PtInRect(CellButtonRect(Rect), Point);
}

bool TCustomVeltGrid::OverCellSpinButton(const TRect& Rect, const TPoint& Point, bool& Up, bool& Down) const {
  // Both results are cleared first, so a miss leaves neither set; a hit sets exactly one of them.
  Up = Down = false;
  TRect S = CellSpinButtonRect(Rect);
  if (!plat::PtInRect(S, Point)) return false;
  // The row at the midpoint counts as up. For S from 1 to 20 that is rows 1 to 10, and 11 to 19
  // are down.
  Up = Point.Y <= S.Top + (S.Bottom - S.Top) / 2;
  Down = !Up;
  return true;
}

// ---- Values ----

long double TCustomVeltGrid::GetCellValue(TCellInfo* Cell) {
  // A null cell counts as 0. The cell's value type decides how its text is read, and SetCellValue
  // uses the same type to write it back.
  return Cell ? SpinTextValue(Cell->GetText(), Cell->GetValueType()) : 0;
}

void TCustomVeltGrid::SetCellValue(TCellInfo* Cell, long double Value) {
  if (Cell) Cell->SetText(SpinValueText(Value, Cell->GetValueType()));
}

// One step up: the text is read as a number, the increment added and the result stored through
// SetText, so unlike QuietSetText the change events fire. The sum is made in long double.
void TCustomVeltGrid::IncCellText(TCellInfo* Cell) {
  if (!Cell) return;
  SetCellValue(Cell, GetCellValue(Cell) + static_cast<long double>(Cell->GetIncrement()));
}

void TCustomVeltGrid::DecCellText(TCellInfo* Cell) {
  if (!Cell) return;
  SetCellValue(Cell, GetCellValue(Cell) - static_cast<long double>(Cell->GetIncrement()));
}

// ---- The held spin button ----

void TCustomVeltGrid::BeginCellSpinPress(int ARow, int ACol, bool Up) {
  // The cell is checked before any press state is set, so a refused press leaves nothing to undo.
  if (ErrorRowCol(ARow, ACol) || !CellCanEdit(ARow, ACol)) return;
  // The coordinates may be replaced here, so the press fields below must be filled after this
  // call.
  GetRealRowCol(ARow, ACol);
  FCellButtonPress = true;
  FCellPressRow = ARow;
  FCellPressCol = ACol;
  FCellPressUp = Up;
  FCellPressDown = !Up;
  // Kept to recognise the cell on later ticks. OnSpinTimer compares this pointer with the cell now
  // at the position and steps only on a match.
  FCellPressCell = PeekCell(ARow, ACol);
  // The first step happens at once; the null sender tells OnSpinTimer that this is no timer tick,
  // so the mouse button is not tested.
  OnSpinTimer(nullptr);
  if (!FCellButtonPress) return;  // the step ended the press (button already up)
  FSpinTimer->SetInterval(100);
  FSpinTimer->SetEnabled(true);
}

void TCustomVeltGrid::EndCellButtonPress() {
  // The timer stops before the press is tested, so this call also halts a timer that runs without
  // a press.
  FSpinTimer->SetEnabled(false);
  if (!FCellButtonPress) return;
  FCellButtonPress = false;
  FCellPressUp = FCellPressDown = false;
  FCellPressCell = nullptr;
  // The flags are cleared before the repaint, so that the cell is drawn released. While the grid
  // is being destroyed nothing is repainted.
  if (!FDestroying) RefreshCell(FCellPressRow, FCellPressCol);
}

// Steps the held cell; a tick that finds the left button released ends
// the press (its release may have gone to another window).
void TCustomVeltGrid::OnSpinTimer(plat::TObject* Sender) {
  // A tick that arrives after the press is over only switches the timer off.
  if (!FCellButtonPress) {
    FSpinTimer->SetEnabled(false);
    return;
  }
  // GetKeyState returns a negative value while the key is down, so zero or more means the button
  // is up.
  if (Sender && plat::GetKeyState(plat::VK_LBUTTON) >= 0) {
    EndCellButtonPress();
    return;
  }
  // A handler that deleted or inserted rows or columns, cleared the grid or
  // made the cell read-only ends the press: the position may now hold
  // another cell, which is never stepped.
  TCellInfo* Cell = ErrorRowCol(FCellPressRow, FCellPressCol) ? nullptr : PeekCell(FCellPressRow, FCellPressCol);
  TRect Rect;
  // The order matters: a null or changed cell is caught before the type and the edit right are
  // asked for, and the latter can run the OnGetReadOnly handler.
  if (!Cell || Cell != FCellPressCell || TestCellType(FCellPressRow, FCellPressCol, Rect) != ctSpinEdit ||
      !CellCanEdit(FCellPressRow, FCellPressCol)) {
    EndCellButtonPress();
    return;
  }
  if (FCellPressUp)
    IncCellText(Cell);
  else
    DecCellText(Cell);
}

// ---- Whether a cell may be edited ----

bool TCustomVeltGrid::CellCanEdit(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return false;
  GetRealRowCol(ARow, ACol);
  TCellInfo* Cell = PeekCell(ARow, ACol);
  // Without a cell object the question is answered from the position first, so a read-only or
  // unsuitable position does not get an object just for being asked about.
  if (!Cell) {
    bool ReadOnly = DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
    // The handler receives the answer found so far and may turn it either way.
    if (OnGetReadOnly) OnGetReadOnly(this, ARow, ACol, ReadOnly);
    if (ReadOnly || !FOptions.Contains(vgoEditing)) return false;
    // Only types with an editor go on; check boxes, radio buttons and other types end here.
    switch (GetCellType(ARow, ACol)) {
      case ctEdit:
      case ctCombo:
      case ctButton:
      case ctDate:
      case ctRichEdit:
      case ctSpinEdit:
      case ctMemo: break;
      default: return false;
    }
    // PeekCell found no object; Cells supplies one so that the checks below can treat both cases
    // alike.
    Cell = Cells(ARow, ACol);
  }
  if (CellReadOnly(Cell)) return false;
  // Repeated for cells that already had an object, since those skipped the switch above.
  return Cell->GetCellType() != ctCheckBox && Cell->GetCellType() != ctRadioButton;
}

// ---- Popups ----

void TCustomVeltGrid::PlacePopup(plat::TWinControl* Popup, const TRect& CellRect) {
  // The popup opens under the cell and moves above it when it would pass the bottom of the screen.
  // On a screen 1080 high, a cell at rows 1000 to 1020 and a popup 100 high give 1020 + 100 =
  // 1120, so the popup starts at 900.
  TPoint P = ClientToScreen(TPoint(CellRect.Left, CellRect.Bottom));
  if (P.Y + Popup->GetHeight() > plat::GetSystemMetrics(plat::SM_CYSCREEN))
    P.Y = ClientToScreen(TPoint(CellRect.Left, CellRect.Top)).Y - Popup->GetHeight();
  // SWP_NOACTIVATE shows the popup without activating it, and SWP_NOSIZE keeps the size the caller
  // has set, so sizes must be final before this call.
  plat::SetWindowPos(Popup->GetHandle(), plat::HWND_TOP, P.X, P.Y, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_SHOWWINDOW);
}

void TCustomVeltGrid::CreatePopupCalendar() {
  // One calendar serves the whole grid; later calls keep the first one.
  if (FPopupCalendar) return;
  FPopupCalendar = TPopupMonthCalendar::Make(this);
}

void TCustomVeltGrid::DropDownPopupCalendar(int ARow, int ACol) {
  // A window handle is needed because the popup is placed in screen coordinates.
  if (ErrorRowCol(ARow, ACol) || !HandleAllocated()) return;
  GetRealRowCol(ARow, ACol);
  CreatePopupCalendar();
  // CalendarSelected reads the target cell back from these two fields, so they must be set each
  // time the calendar is dropped.
  FPopupCalendar->FRow = ARow;
  FPopupCalendar->FCol = ACol;
  plat::TDateTime Day = plat::Date();
  TCellInfo* Cell = PeekCell(ARow, ACol);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  plat::TDateTime Read = 0;
  // Empty text, or text that is no date, leaves today selected.
  if (!Text.empty() && plat::TryStrToDateTime(Text, Read)) Day = Read;
  FPopupCalendar->SetDate(Day);
  PlacePopup(FPopupCalendar, CellRect(ARow, ACol));
  FPopupCalendarVisible = true;
}

void TCustomVeltGrid::CalendarSelected(TPopupMonthCalendar* Calendar) {
  // WM_CANCELMODE makes the window that holds the mouse capture let go of it before the calendar
  // is hidden.
  if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  UnicodeString Text = plat::DateToStr(Calendar->GetDate());
  plat::SetWindowPos(Calendar->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
  FPopupCalendarVisible = false;
  int R = Calendar->FRow, C = Calendar->FCol;
  if (ErrorRowCol(R, C)) return;
  TCellInfo* Cell = Cells(R, C);
  // Picking the day already shown raises no events.
  if (Text == Cell->GetText()) return;
  // OnChange reports the cell the day went into; the handlers may change
  // the grid, so each step checks it again. A handler that freed the grid
  // took the flag with it.
  const TEventToken Token = EventToken();
  // Clears FChanging on every return below. It refers to Token, which is declared earlier and
  // therefore destroyed later.
  struct Flag {
    bool& F;
    const TEventToken& Token;
    ~Flag() {
      if (Token.GridAlive()) F = false;
    }
  } Changing{FChanging, Token};
  FChanging = true;
  FEditing->StoreText(R, C, Text, true, R, C);
  // StoreText can run handlers. If the grid is gone or the position no longer exists, the
  // remaining steps have no target.
  if (!Token.GridAlive() || ErrorRowCol(R, C)) return;
  RefreshCell(R, C);
  if (OnUpdateData) OnUpdateData(this, R, C);
  if (!Token.GridAlive() || ErrorRowCol(R, C)) return;
  // The cells that name this one follow, as after a commit.
  FFormulaUpdatedList->Clear();
  UpdateFormulaFromCell(R, C);
  FFormulaUpdatedList->Clear();
}

TPopupEditListbox* TCustomVeltGrid::GetPickList(int ARow, int ACol) {
  // One list is shared by all cells: the first call makes it, later calls bind it to another row
  // and column. DropDownPopupList, CloseUp and the key handling take their cell from that binding.
  if (!FPickList) {
    FPickList = TPopupEditListbox::Make(
        this, this, nullptr, ARow, ACol,
        [this](plat::TObject* S, plat::TMouseButton B, plat::TShiftState Sh, int X, int Y) {
          ListMouseUp(S, B, Sh, X, Y);
        });
  } else {
    FPickList->Bind(this, nullptr, ARow, ACol);
  }
  return FPickList;
}

void TCustomVeltGrid::FillPickList(TPopupEditListbox* List, TCellInfo* Cell) {
  // The cell's own items win over the column's, in the same order as in ComboWithItems. With
  // neither, the list ends up empty.
  TVeltStrings* Items = Cell->PeekItems();
  if (!Items || Items->GetCount() == 0) {
    TVeltColumn* Column = Columns(Cell->GetCol());
    Items = Column ? Column->GetItems() : nullptr;
  }
  // BeginUpdate and EndUpdate frame the change so that the list need not repaint for each item.
  List->GetItems()->BeginUpdate();
  List->GetItems()->Clear();
  if (Items) List->GetItems()->AddStrings(Items);
  List->GetItems()->EndUpdate();
  if (OnDrawComboItem) {
    // Items of differing height need a measure handler, so without one the fixed owner-drawn style
    // is used.
    List->SetStyle(OnMeasureComboItem ? plat::lbOwnerDrawVariable : plat::lbOwnerDrawFixed);
    List->OnDrawItem = OnDrawComboItem;
    List->OnMeasureItem = OnMeasureComboItem;
  } else {
    List->SetStyle(plat::lbStandard);
    // The list is reused, so handlers set for an earlier fill must be taken off again.
    List->OnDrawItem = nullptr;
    List->OnMeasureItem = nullptr;
  }
}

void TCustomVeltGrid::SetUpPickList(TInplaceEditorList* Editor, TCellInfo* Cell) {
  // Other cell types leave the editor's style as it was.
  switch (Cell->GetCellType()) {
    case ctEdit: Editor->FEditStyle = esSimple; break;
    case ctButton: Editor->FEditStyle = esEllipsis; break;
    case ctCombo:
    case ctDate: Editor->FEditStyle = esPickList; break;
    default: break;
  }
  // This is the in-place editor's own list, not the grid's FPickList.
  TPopupEditListbox* List = Editor->GetPickList();
  FillPickList(List, Cell);
  List->SetItemHeight(Cell->GetComboItemHeight());
}

void TCustomVeltGrid::InitPopupList(int ARow, int ACol) {
  // Prepares the shared list for a cell and must run before DropDownPopupList, which opens nothing
  // unless FActiveList was set here.
  if (ErrorRowCol(ARow, ACol)) return;
  GetRealRowCol(ARow, ACol);
  TPopupEditListbox* List = GetPickList(ARow, ACol);
  TCellInfo* Cell = Cells(ARow, ACol);
  TVeltColumn* Column = Columns(ACol);
  FillPickList(List, Cell);
  if (Column) List->SetItemHeight(Column->GetComboItemHeight());
  // Cleared first, so a cell without choices does not keep the list that was active for an earlier
  // one.
  FActiveList = nullptr;
  // The style function takes the column first, the reverse of the order used here.
  FEditStyle = GetSelfEditStyle(ACol, ARow);
  if (ComboWithItems(Cell, Column) && List->GetCount() > 0) FActiveList = List;
}

void TCustomVeltGrid::DropDownPopupList() {
  if (!FActiveList || FActiveList != FPickList) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (ErrorRowCol(R, C)) return;
  // Handlers run while the cell is held: their structure edits wait.
  TOperationScope Scope(*this);
  TCellInfo* Cell = PeekCell(R, C);
  FCellData->Init();
  if (OnGetCellData) OnGetCellData(this, R, C, FCellData.get());
  if (!Scope.GridAlive()) return;
  // The row count comes from OnGetCellData if the handler set it, then from the cell, then 7. The
  // next line turns zero or a negative count into 7 as well.
  int Rows = FCellData->TestSet(CellDataFlag::DropDownCount) ? FCellData->GetDropDownCount()
             : Cell                                         ? Cell->GetDropDownCount()
                                                            : 7;
  if (Rows < 1) Rows = 7;
  if (FListVisible) return;
  // The colour is settled in steps, each able to replace the last: the cell's back colour,
  // OnDrawCellColor for rows of type 0, then a back colour set by OnGetCellData.
  TColor Color = Cell ? Cell->GetBackColor() : GetCellBackColor(R, C);
  if (OnDrawCellColor && FRowAxis->RowType(R) == 0) OnDrawCellColor(this, R, C, Color);
  if (!Scope.GridAlive()) return;
  if (FCellData->TestSet(CellDataFlag::BackColor)) Color = FCellData->GetBackColor();
  plat::TFont* Font = Cell && Cell->PeekFont() ? Cell->PeekFont() : GetFont();
  TPopupEditListbox* List = FPickList;
  TRect CR = CellRect(R, C);
  List->SetWidth(CR.Width());
  List->SetColor(Color);
  List->GetFont()->Assign(Font);
  List->GetCanvas()->GetFont()->Assign(GetFont());
  const int Count = List->GetCount(), ItemHeight = List->GetItemHeight();
  // With items 16 high and Rows 7, 20 items give 16 * 7 + 4 = 116, and 3 items give 52.
  List->SetHeight(ItemHeight * std::min(Count, Rows) + 4);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  // Empty text selects nothing, so accepting without a choice leaves the cell as it is.
  List->SetItemIndex(Text.empty() ? -1 : List->GetItems()->IndexOf(Text));
  int Widest = List->GetClientWidth();
  plat::TCanvas* Canvas = List->GetCanvas();
  // Widths must be measured in the list's own font, so it replaces the grid's font assigned to the
  // canvas above.
  Canvas->GetFont()->Assign(List->GetFont());
  // Starting from the current client width keeps the list at least as wide as the cell, while a
  // longer item widens it.
  for (int I = 0; I < Count; ++I) Widest = std::max(Widest, Canvas->TextWidth(List->GetItems()->Get(I)));
  List->SetClientWidth(Widest + 5);
  PlacePopup(List, CR);
  FListVisible = true;
  // The focus stays with the grid, so the keys that move the choice arrive there.
  plat::SetFocus(GetHandle());
}

void TCustomVeltGrid::CloseUp(bool Accept) {
  if (!FListVisible || !FPickList) return;
  if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  // The choice is read before the list is hidden and before anything else can change it.
  const int Index = FPickList->GetItemIndex();
  UnicodeString Value = Index >= 0 ? FPickList->GetItems()->Get(Index) : UnicodeString();
  plat::SetWindowPos(FPickList->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
  FListVisible = false;
  Invalidate();
  // Nothing selected keeps the cell's text.
  if (!Accept || Index < 0) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  TCellInfo* Cell = ErrorRowCol(R, C) ? nullptr : Cells(R, C);
  if (!Cell || Cell->GetText() == Value) return;
  QuietSetText(this, Cell, Value);
}

// Lookup fields have no list here: their cell takes the value as its text.
void TCustomVeltGrid::UpdateDataList(const UnicodeString& Value) {
  // The target is the cell the list is bound to. SetText is called directly, so the change events
  // fire here, unlike in CloseUp.
  if (!FPickList || ErrorRowCol(FPickList->GetRow(), FPickList->GetCol())) return;
  Cells(FPickList->GetRow(), FPickList->GetCol())->SetText(Value);
}

void TCustomVeltGrid::ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState, int X, int Y) {
  auto* List = dynamic_cast<plat::TControl*>(Sender);
  if (Button != plat::mbLeft || !List) return;
  // Releasing the button inside the list accepts the item; releasing it outside closes the list
  // and keeps the text.
  CloseUp(plat::PtInRect(List->GetClientRect(), TPoint(X, Y)));
}

// ---- Keys while the pick list is dropped ----

void TCustomVeltGrid::DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  if (!FPickList) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (ErrorRowCol(R, C)) return;
  TCellInfo* Cell = Cells(R, C);
  TVeltColumn* Column = Columns(C);
  const bool Items = ComboWithItems(Cell, Column);
  if (Key == plat::VK_RETURN && Shift.Contains(plat::ssCtrl) &&
      (Cell->GetCellType() == ctButton || (Cell->GetCellType() == ctCombo && !Items))) {
    plat::MSG M;
    // Takes the character that Ctrl+Enter produced out of the queue. PeekMessage can return
    // WM_QUIT in spite of the filter, and having removed it, the code must post it again or the
    // program would not end.
    if (plat::PeekMessage(&M, GetHandle(), plat::WM_CHAR, plat::WM_CHAR, plat::PM_REMOVE) && M.message == plat::WM_QUIT)
      plat::PostQuitMessage(static_cast<int>(M.wParam));
    return;
  }
  if ((Key != plat::VK_UP && Key != plat::VK_DOWN) || !Items || FActiveList != FPickList) return;
  if (!CellCanEdit(R, C) || FPickList->GetCount() == 0) return;
  int Index = FPickList->GetItemIndex();
  UnicodeString Text = Cell->GetText();
  // The list's selection may lag behind the cell's text. If the two differ, ignoring case, the
  // position is looked up again from the text.
  if (Index < 0 || !plat::SameText(FPickList->GetItems()->Get(Index), Text))
    Index = FPickList->GetItems()->IndexOf(Text);
  int New = Index;
  // The choice stops at both ends. With no match Index is -1: Down goes to item 0, and Up stays at
  // -1 and stores nothing.
  if (Key == plat::VK_UP && Index > 0) --New;
  if (Key == plat::VK_DOWN && Index < FPickList->GetCount() - 1) ++New;
  FPickList->SetItemIndex(New);
  if (New == Index || New < 0) return;
  QuietSetText(this, Cell, FPickList->GetItems()->Get(New));
  RefreshCell(R, C);
}

// ---- Edit styles ----

namespace {
TEditStyle StyleOfCell(TCellInfo* Cell) {
  switch (Cell->GetCellType()) {
    case ctCombo:
    case ctDate: return esPickList;
    case ctButton: return esEllipsis;
    default: return esSimple;
  }
}
}  // namespace

// Lookup fields have no lookup list here, so FUseDataList stays clear and
// the cell decides.
TEditStyle TCustomVeltGrid::GetEditStyle(int ACol, int ARow) {
  if (ErrorRowCol(ARow, ACol)) return esSimple;
  // An open list editor gets its flag cleared too, so that it does not go on using a data list.
  if (auto* L = dynamic_cast<TInplaceEditorList*>(FEditing->Editor())) L->FUseDataList = false;
  return StyleOfCell(Cells(ARow, ACol));
}

TEditStyle TCustomVeltGrid::GetSelfEditStyle(int ACol, int ARow) {
  if (ErrorRowCol(ARow, ACol)) return esSimple;
  FUseDataList = false;
  return StyleOfCell(Cells(ARow, ACol));
}

}  // namespace velt
