// The in-cell buttons of combo, date, button and spin cells under
// vgoAlwaysShowButton: their painting and hit tests, the stepping of spin
// values, the held spin button, the grid's own pick list and calendar.

#include <algorithm>
#include <cmath>

#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/CellPopups.h"
#include "grid/GridPainter.h"
#include "grid/edit/ButtonPaint.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/PopupDataList.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/edit/SpinValue.h"
#include "platform/db/DataSet.h"
#include "platform/system/DateUtils.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

namespace {

// Tells whether the cell offers choices. A null or empty list of its own falls back to the
// column's, and a missing column means no choices.
bool ComboWithItems(TCellInfo* Cell, TVeltColumn* Column) {
  if (Cell->GetCellType() != ctCombo) return false;
  TVeltStrings* Items = Cell->PeekItems();
  if (Items && Items->GetCount() > 0) return true;
  return Column && Column->GetItems() && Column->GetItems()->GetCount() > 0;
}

// Stores a text in a cell the way the cell's own setter does (dependants
// evaluated again) without the change events the setter fires.
void QuietSetText(TCustomVeltGrid* Grid, TCellInfo* Cell, const UnicodeString& Text) {
  // Holds the two handlers while the text is stored; its destructor returns them, also when
  // SetText throws.
  struct Restore {
    TCustomVeltGrid* G;
    TGridCellEvent Change, Update;
    ~Restore() {
      G->OnChange = std::move(Change);
      G->OnUpdateData = std::move(Update);
    }
  } Saved{Grid, std::move(Grid->OnChange), std::move(Grid->OnUpdateData)};
  Grid->OnChange = nullptr;
  Grid->OnUpdateData = nullptr;
  Cell->SetText(Text);
}

}  // namespace

// Sets up the held-button timer, created stopped with the grid as its owner, and the button width.
// The lists and the calendar are made only when first needed.
TCellPopups::TCellPopups(TCustomVeltGrid& Grid) : FGrid(Grid) {
  FSpinTimer = new plat::TTimer(&Grid);
  FSpinTimer->SetInterval(100);
  FSpinTimer->SetEnabled(false);
  FSpinTimer->OnTimer = [this](plat::TObject* Sender) { OnSpinTimer(Sender); };
  // Buttons are as wide as a vertical scroll bar, so they follow the system's setting as it was
  // when the grid was made.
  FButtonWidth = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
}

// ---- Painting and hit tests ----

TRect TCellPopups::CellButtonRect(const TRect& Rect) const {
  // The left edge lies FButtonWidth - 1 pixels from the right one: for Rect.Right 200 and width 17
  // that is 184. Painting and OverCellButton share this rectangle, so a change here moves both.
  return TRect(Rect.Right - FButtonWidth + 1, Rect.Top + 1, Rect.Right, Rect.Bottom);
}

// Uses the full FButtonWidth, so for Rect.Right 200 and width 17 it starts at 183.
TRect TCellPopups::CellSpinButtonRect(const TRect& Rect) const {
  return TRect(Rect.Right - FButtonWidth, Rect.Top + 1, Rect.Right, Rect.Bottom);
}

void TCellPopups::PaintButton(plat::TCanvas* Canvas, const TRect& Rect, TEditStyle EditStyle, bool Pressed) {
  TRect B = CellButtonRect(Rect);
  if (EditStyle == esPickList)
    buttons::PaintDropDown(Canvas, B, FGrid.Painter().DownArrowBmp(), Pressed);
  else if (EditStyle == esEllipsis)
    buttons::PaintEllipsis(Canvas, B, FButtonWidth, Pressed);
}

void TCellPopups::PaintSpinButton(plat::TCanvas* Canvas, const TRect& Rect, bool UpPressed, bool DownPressed) {
  TRect S = CellSpinButtonRect(Rect);
  // The lower half ends at 2 * M - S.Top, not at S.Bottom, to match the upper one. For S from 1 to
  // 24, M is 12, and the halves cover 1 to 12 and 12 to 23.
  int M = S.Top + (S.Bottom - S.Top) / 2;
  buttons::PaintSpinHalf(Canvas, TRect(S.Left, S.Top, S.Right, M), true, UpPressed);
  buttons::PaintSpinHalf(Canvas, TRect(S.Left, M, S.Right, 2 * M - S.Top), false, DownPressed);
}

// Chooses the resting button for a cell type. Only spin cells can appear pressed here; the other
// buttons are drawn released, and types without a button draw nothing.
void TCellPopups::PaintCellButtons(plat::TCanvas* Canvas, const TRect& R, TCellType Type) {
  switch (Type) {
    case ctCombo:
    case ctDate: PaintButton(Canvas, R, esPickList, false); break;
    case ctButton: PaintButton(Canvas, R, esEllipsis, false); break;
    case ctSpinEdit: {
      // The held cell is recognised by its rectangle, so R has to be the same rectangle that
      // CellRect gives for that cell. Otherwise both halves are painted released.
      bool Held = FCellButtonPress && FGrid.CellRect(FCellPressRow, FCellPressCol) == R;
      PaintSpinButton(Canvas, R, Held && FCellPressUp, Held && FCellPressDown);
      break;
    }
    default: break;
  }
}

bool TCellPopups::OverCellButton(const TRect& Rect, const TPoint& Point) const {
  return plat::PtInRect(CellButtonRect(Rect), Point);
}

bool TCellPopups::OverCellSpinButton(const TRect& Rect, const TPoint& Point, bool& Up, bool& Down) const {
  // The caller's flags are reset even on a miss, so old values cannot be mistaken for a hit.
  Up = Down = false;
  TRect S = CellSpinButtonRect(Rect);
  if (!plat::PtInRect(S, Point)) return false;
  // The middle row belongs to the up half, and Down is simply the opposite, so a point inside is
  // never in both or neither.
  Up = Point.Y <= S.Top + (S.Bottom - S.Top) / 2;
  Down = !Up;
  return true;
}

// ---- Values ----

long double TCellPopups::GetCellValue(TCellInfo* Cell) {
  // The text is the only store of a spin value: it is turned into a number here and back into text
  // by SetCellValue, both by the cell's value type. A null cell reads as 0.
  return Cell ? SpinTextValue(Cell->GetText(), Cell->GetValueType()) : 0;
}

void TCellPopups::SetCellValue(TCellInfo* Cell, long double Value) {
  if (Cell) Cell->SetText(SpinValueText(Value, Cell->GetValueType()));
}

// Goes through SetText, so the grid's change handlers run on every step. The caller must expect
// them to have changed or freed the grid.
void TCellPopups::IncCellText(TCellInfo* Cell) {
  if (!Cell) return;
  SetCellValue(Cell, GetCellValue(Cell) + static_cast<long double>(Cell->GetIncrement()));
}

void TCellPopups::DecCellText(TCellInfo* Cell) {
  if (!Cell) return;
  SetCellValue(Cell, GetCellValue(Cell) - static_cast<long double>(Cell->GetIncrement()));
}

// ---- The pressed button ----

void TCellPopups::BeginSpinPress(int ARow, int ACol, bool Up) {
  // A position that does not exist or may not be edited is refused before any state changes.
  if (FGrid.ErrorRowCol(ARow, ACol) || !FGrid.CellCanEdit(ARow, ACol)) return;
  FGrid.GetRealRowCol(ARow, ACol);
  FCellButtonPress = true;
  FCellPressRow = ARow;
  FCellPressCol = ACol;
  FCellPressUp = Up;
  FCellPressDown = !Up;
  // This identifies the cell for the whole press. If rows move and another cell takes the
  // position, the pointers differ and OnSpinTimer ends the press.
  FCellPressCell = FGrid.PeekCell(ARow, ACol);
  const TEventToken Token = FGrid.EventToken();  // the step's OnChange may free the grid
  // Called directly for an immediate step; only real timer ticks pass a sender and test the mouse
  // button.
  OnSpinTimer(nullptr);
  if (!Token.GridAlive() || !FCellButtonPress) return;  // the step ended the press (button already up)
  // From here on a held button steps every 100 milliseconds, ten times a second.
  FSpinTimer->SetInterval(100);
  FSpinTimer->SetEnabled(true);
}

void TCellPopups::EndPress() {
  // Stopping the timer comes first, so that it is off even when no press is recorded.
  FSpinTimer->SetEnabled(false);
  if (!FCellButtonPress) return;
  FCellButtonPress = false;
  FCellPressUp = FCellPressDown = false;
  FCellPressCell = nullptr;
  // The position fields are kept by the reset above because the repaint still needs them. By now
  // the press flags are clear, so the button is drawn released.
  if (!FGrid.GetDestroying()) FGrid.RefreshCell(FCellPressRow, FCellPressCol);
}

// Records a press without stepping or starting the timer. It leaves the halves and FCellPressCell
// alone, so the caller sets the halves through SetPressedHalves.
void TCellPopups::HoldButton(int ARow, int ACol) {
  FCellButtonPress = true;
  FCellPressRow = ARow;
  FCellPressCol = ACol;
}

// Changes only which half is pressed. The cell is not repainted here, so the caller has to do
// that.
void TCellPopups::SetPressedHalves(bool Up, bool Down) {
  FCellPressUp = Up;
  FCellPressDown = Down;
}

// Drops the press without a repaint. A timer still running is stopped by its next tick, which
// finds no press.
void TCellPopups::ForgetPress() { FCellButtonPress = FCellPressUp = FCellPressDown = false; }

void TCellPopups::OnSpinTimer(plat::TObject* Sender) {
  if (!FCellButtonPress) {
    FSpinTimer->SetEnabled(false);
    return;
  }
  // A tick with the left button up (GetKeyState not negative) ends the press instead of stepping
  // once more.
  if (Sender && plat::GetKeyState(plat::VK_LBUTTON) >= 0) {
    EndPress();
    return;
  }
  // A handler that deleted or inserted rows or columns, cleared the grid or
  // made the cell read-only ends the press: the position may now hold
  // another cell, which is never stepped.
  const int R = FCellPressRow, C = FCellPressCol;
  TCellInfo* Cell = FGrid.ErrorRowCol(R, C) ? nullptr : FGrid.PeekCell(R, C);
  TRect Rect;
  // The tests run from cheap to costly and stop at the first failure, so TestCellType and
  // CellCanEdit see only a position that still holds the pressed cell.
  if (!Cell || Cell != FCellPressCell || FGrid.TestCellType(R, C, Rect) != ctSpinEdit || !FGrid.CellCanEdit(R, C)) {
    EndPress();
    return;
  }
  // The step comes last: its handlers may free the grid, and nothing is used after it.
  if (FCellPressUp)
    IncCellText(Cell);
  else
    DecCellText(Cell);
}

// ---- Popups ----

void TCellPopups::PlacePopup(plat::TWinControl* Popup, const TRect& CellRect) {
  // Starts at the cell's bottom left. If the popup would end below the screen, it goes up by its
  // own height from the cell's top: a cell top at 900 and a height of 160 give 740.
  TPoint P = FGrid.ClientToScreen(TPoint(CellRect.Left, CellRect.Bottom));
  if (P.Y + Popup->GetHeight() > plat::GetSystemMetrics(plat::SM_CYSCREEN))
    P.Y = FGrid.ClientToScreen(TPoint(CellRect.Left, CellRect.Top)).Y - Popup->GetHeight();
  // Shows the popup on top without activating it. Its size is not touched, so it must have been
  // set already.
  plat::SetWindowPos(Popup->GetHandle(), plat::HWND_TOP, P.X, P.Y, 0, 0,
                     plat::SWP_NOSIZE | plat::SWP_NOACTIVATE | plat::SWP_SHOWWINDOW);
}

void TCellPopups::CreatePopupCalendar() {
  // The calendar is made on first use and then kept for all cells.
  if (FPopupCalendar) return;
  FPopupCalendar = TPopupMonthCalendar::Make(&FGrid);
}

void TCellPopups::DropDownPopupCalendar(int ARow, int ACol) {
  if (FGrid.ErrorRowCol(ARow, ACol) || !FGrid.HandleAllocated()) return;
  FGrid.GetRealRowCol(ARow, ACol);
  CreatePopupCalendar();
  // The target cell travels with the calendar: CalendarSelected stores the day in FRow and FCol,
  // whatever cell is current by then.
  FPopupCalendar->FRow = ARow;
  FPopupCalendar->FCol = ACol;
  plat::TDateTime Day = plat::Date();
  TCellInfo* Cell = FGrid.PeekCell(ARow, ACol);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  plat::TDateTime Read = 0;
  // Today stays the choice for an empty cell or one whose text cannot be read as a date.
  if (!Text.empty() && plat::TryStrToDateTime(Text, Read)) Day = Read;
  FPopupCalendar->SetDate(Day);
  PlacePopup(FPopupCalendar, FGrid.CellRect(ARow, ACol));
  FPopupCalendarVisible = true;
}

void TCellPopups::HideCalendar(bool ReleaseCapture) {
  if (!FPopupCalendarVisible) return;
  // The flag is cleared before any message is sent, so a call that comes back in here returns at
  // once.
  FPopupCalendarVisible = false;
  if (!FPopupCalendar || !FPopupCalendar->HandleAllocated()) return;
  // Only on request is the window holding the mouse capture told to release it.
  if (ReleaseCapture)
    if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  plat::SetWindowPos(FPopupCalendar->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
}

// Returns true for a key the calendar used, with Key set to 0 so that the grid does not act on it
// too. Other keys, and combinations with Alt or Ctrl, stay with the grid.
bool TCellPopups::CalendarKeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  if (!FPopupCalendarVisible || !FPopupCalendar || !FPopupCalendar->HandleAllocated()) return false;
  if (Shift.Contains(plat::ssAlt) || Shift.Contains(plat::ssCtrl)) return false;
  switch (Key) {
    case plat::VK_LEFT:
    case plat::VK_RIGHT:
    case plat::VK_UP:
    case plat::VK_DOWN:
    case plat::VK_PRIOR:
    case plat::VK_NEXT:
      // The keyboard focus is not on the calendar, so movement keys are sent to its window. Key
      // must be cleared after this, since the message carries its value.
      plat::SendMessage(FPopupCalendar->GetHandle(), plat::WM_KEYDOWN, Key, 0);
      Key = 0;
      return true;
    case plat::VK_RETURN:
      // The character the key makes is not the grid's either.
      FGrid.EditSession().SetDoKeyExit(true);
      // Everything that touches the grid or the key happens before CalendarSelected, whose
      // handlers may free the grid.
      Key = 0;
      CalendarSelected(FPopupCalendar);
      return true;
    case plat::VK_ESCAPE:
      // Escape closes without storing a day.
      HideCalendar(true);
      Key = 0;
      return true;
    default:
      return false;
  }
}

void TCellPopups::CalendarSelected(TPopupMonthCalendar* Calendar) {
  // Ends a mouse capture still held, for instance by the calendar during a click, before its
  // window is hidden.
  if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  UnicodeString Text = plat::DateToStr(Calendar->GetDate());
  plat::SetWindowPos(Calendar->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
  FPopupCalendarVisible = false;
  int R = Calendar->FRow, C = Calendar->FCol;
  TCustomVeltGrid& G = FGrid;  // this service goes with the grid
  if (G.ErrorRowCol(R, C)) return;
  TCellInfo* Cell = G.Cells(R, C);
  // Choosing the same day again ends here, without events or formula updates.
  if (Text == Cell->GetText()) return;
  // OnChange reports the cell the day went into; the handlers may change
  // the grid, so each step checks it again. A handler that freed the grid
  // took the flag and this service with it: nothing of either is touched.
  // The structure edits they ask for (a sort on every change) wait until
  // OnUpdateData reported this cell and its formulas followed.
  TOperationScope Scope(G);
  const TEventToken Token = G.EventToken();
  // Resets the changing flag on each return below. Locals go in reverse order: the flag is cleared
  // first, then Token goes, and Scope ends last, so waiting structure edits meet a cleared flag.
  struct Flag {
    bool& F;
    const TEventToken& Token;
    ~Flag() {
      if (Token.GridAlive()) F = false;
    }
  } Changing{G.EditSession().ChangingFlag(), Token};
  G.EditSession().SetChanging(true);
  G.EditSession().StoreText(R, C, Text, true, R, C);
  // Repeated after each step that can run handlers, because one of them may have freed the grid or
  // removed the row or column.
  if (!Token.GridAlive() || G.ErrorRowCol(R, C)) return;
  G.RefreshCell(R, C);
  if (G.OnUpdateData) G.OnUpdateData(&G, R, C);
  if (!Token.GridAlive() || G.ErrorRowCol(R, C)) return;
  // The cells that name this one follow, as after a commit.
  G.GetFormulaUpdatedList()->Clear();
  G.UpdateFormulaFromCell(R, C);
  G.GetFormulaUpdatedList()->Clear();
}

TPopupEditListbox* TCellPopups::GetPickList(int ARow, int ACol) {
  // The first call creates the list and later ones bind it to the new cell. Row and column of that
  // binding tell the other methods which cell the popup belongs to, even when the lookup list is
  // the one shown.
  if (!FPickList) {
    FPickList = TPopupEditListbox::Make(
        &FGrid, &FGrid, nullptr, ARow, ACol,
        [this](plat::TObject* S, plat::TMouseButton B, plat::TShiftState Sh, int X, int Y) {
          ListMouseUp(S, B, Sh, X, Y);
        });
  } else {
    FPickList->Bind(&FGrid, nullptr, ARow, ACol);
  }
  // Made once together with the list; lookuplist::Fill and lookuplist::Release receive it for the
  // lookup list.
  if (!FLookupSource) FLookupSource = new plat::TDataSource(&FGrid);
  return FPickList;
}

// Replaces the list's items with the cell's own or, if it has none, the column's. Drawing is reset
// on each fill too, because the same list serves cells one after another.
void TCellPopups::FillPickList(TPopupEditListbox* List, TCellInfo* Cell) {
  TVeltStrings* Items = Cell->PeekItems();
  if (!Items || Items->GetCount() == 0) {
    TVeltColumn* Column = FGrid.Columns(Cell->GetCol());
    Items = Column ? Column->GetItems() : nullptr;
  }
  List->GetItems()->BeginUpdate();
  List->GetItems()->Clear();
  if (Items) List->GetItems()->AddStrings(Items);
  List->GetItems()->EndUpdate();
  if (FGrid.OnDrawComboItem) {
    // Without OnMeasureComboItem nothing could give each item its height, so the items get one
    // fixed height.
    List->SetStyle(FGrid.OnMeasureComboItem ? plat::lbOwnerDrawVariable : plat::lbOwnerDrawFixed);
    List->OnDrawItem = FGrid.OnDrawComboItem;
    List->OnMeasureItem = FGrid.OnMeasureComboItem;
  } else {
    List->SetStyle(plat::lbStandard);
    List->OnDrawItem = nullptr;
    List->OnMeasureItem = nullptr;
  }
}

// Prepares the list inside the in-place editor, which is separate from FPickList. A cell type not
// named in the switch keeps the editor's current style.
void TCellPopups::SetUpPickList(TInplaceEditorList* Editor, TCellInfo* Cell) {
  switch (Cell->GetCellType()) {
    case ctEdit: Editor->FEditStyle = esSimple; break;
    case ctButton: Editor->FEditStyle = esEllipsis; break;
    case ctCombo:
    case ctDate: Editor->FEditStyle = esPickList; break;
    default: break;
  }
  TPopupEditListbox* List = Editor->GetPickList();
  FillPickList(List, Cell);
  List->SetItemHeight(Cell->GetComboItemHeight());
}

// Binds and fills the pick list, then decides which list may open. DropDownPopupList depends on
// this having run for the cell.
void TCellPopups::InitPopupList(int ARow, int ACol) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return;
  FGrid.GetRealRowCol(ARow, ACol);
  TPopupEditListbox* List = GetPickList(ARow, ACol);
  TCellInfo* Cell = FGrid.Cells(ARow, ACol);
  TVeltColumn* Column = FGrid.Columns(ACol);
  FillPickList(List, Cell);
  if (Column) List->SetItemHeight(Column->GetComboItemHeight());
  // Starts from no list, so a plain cell cannot open the one its predecessor used.
  FActiveList = nullptr;
  FEditStyle = FGrid.GetSelfEditStyle(ACol, ARow);
  if (ComboWithItems(Cell, Column) && List->GetCount() > 0) FActiveList = List;
  if (FGrid.EditSession().UseDataList()) {
    // Placed in the grid (the editor it would sit in may be replaced by a
    // spin editor, and a parent takes its children with it).
    if (!FDataList)
      FDataList = TPopupDataList::Make(
          &FGrid, &FGrid, [this](plat::TObject* S, plat::TMouseButton B, plat::TShiftState Sh, int X, int Y) {
            ListMouseUp(S, B, Sh, X, Y);
          });
    // A lookup takes precedence over a pick list chosen above. FPickList still holds the row and
    // column.
    FActiveList = FDataList;
  }
}

void TCellPopups::DropDownPopupList() {
  // Without an active list there is nothing to open. FPickList is required even for a lookup,
  // since the cell's position is read from it.
  if (!FActiveList || !FPickList || (FActiveList != FPickList && FActiveList != FDataList)) return;
  TCustomVeltGrid& G = FGrid;  // this service goes with the grid
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (G.ErrorRowCol(R, C)) return;
  // Handlers run while the cell is held: their structure edits wait.
  TOperationScope Scope(G);
  TCellInfo* Cell = G.PeekCell(R, C);
  TCellData* Data = G.GetCellData();
  // Cleared before the handler runs, so that values set for another cell are not taken for this
  // one's.
  Data->Init();
  if (G.OnGetCellData) G.OnGetCellData(&G, R, C, Data);
  if (!Scope.GridAlive()) return;
  // The handler's count wins over the cell's, and 7 is the fallback; a count below 1 also becomes
  // 7.
  int Rows = Data->TestSet(CellDataFlag::DropDownCount) ? Data->GetDropDownCount()
             : Cell                                     ? Cell->GetDropDownCount()
                                                        : 7;
  if (Rows < 1) Rows = 7;
  if (FListVisible) return;
  TColor Color = Cell ? Cell->GetBackColor() : G.GetCellBackColor(R, C);
  // The handler gets the cell's colour and may change it; a back colour from OnGetCellData still
  // overrides the result below.
  if (G.OnDrawCellColor && G.RowType(R) == 0) G.OnDrawCellColor(&G, R, C, Color);
  if (!Scope.GridAlive()) return;
  if (Data->TestSet(CellDataFlag::BackColor)) Color = Data->GetBackColor();
  plat::TFont* Font = Cell && Cell->PeekFont() ? Cell->PeekFont() : G.GetFont();
  TRect CR = G.CellRect(R, C);
  if (FActiveList == FDataList) {
    FDataList->SetColor(Color);
    FDataList->GetFont()->Assign(Font);
    FDataList->SetWidth(CR.Width());
    // If the lookup list cannot be filled, nothing is shown and FListVisible stays false, so the
    // next attempt starts afresh.
    if (!lookuplist::Fill(G, R, C, FDataList, FLookupSource, Rows)) return;
    PlacePopup(FDataList, CR);
    FListVisible = true;
    plat::SetFocus(G.GetHandle());
    return;
  }
  TPopupEditListbox* List = FPickList;
  List->SetWidth(CR.Width());
  List->SetColor(Color);
  List->GetFont()->Assign(Font);
  List->GetCanvas()->GetFont()->Assign(G.GetFont());
  const int Count = List->GetCount(), ItemHeight = List->GetItemHeight();
  // The height covers all items or Rows of them, whichever is less: 5 items of 18 pixels with Rows
  // 7 give 94, and 12 items give 130.
  List->SetHeight(ItemHeight * std::min(Count, Rows) + 4);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  List->SetItemIndex(Text.empty() ? -1 : List->GetItems()->IndexOf(Text));
  int Widest = List->GetClientWidth();
  plat::TCanvas* Canvas = List->GetCanvas();
  // TextWidth measures in the canvas font, so the list's font must be in place before the loop or
  // the width would not fit the text.
  Canvas->GetFont()->Assign(List->GetFont());
  // The list is widened for its longest item but not made narrower than it already is.
  for (int I = 0; I < Count; ++I) Widest = std::max(Widest, Canvas->TextWidth(List->GetItems()->Get(I)));
  List->SetClientWidth(Widest + 5);
  PlacePopup(List, CR);
  FListVisible = true;
  // Keys go on arriving at the grid, which hands them to the list through DoDropDownKeys and
  // DoPopupListKeyDown.
  plat::SetFocus(G.GetHandle());
}

void TCellPopups::CloseUp(bool Accept) {
  // A second call, such as one caused by hiding the list, finds the flag clear and does nothing.
  if (!FListVisible || !FPickList) return;
  if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
  const bool Lookup = FDataList && FActiveList == FDataList;
  const int Index = Lookup ? -1 : FPickList->GetItemIndex();
  // The keys are copied out before Release, because they are needed once the list has let go of
  // its data.
  const std::vector<plat::Variant> Keys = Lookup ? lookuplist::KeyValues(FDataList) : std::vector<plat::Variant>();
  UnicodeString Value = Lookup        ? lookuplist::KeyText(Keys)
                        : Index >= 0 ? FPickList->GetItems()->Get(Index)
                                     : UnicodeString();
  plat::TWinControl* List = Lookup ? static_cast<plat::TWinControl*>(FDataList) : FPickList;
  plat::SetWindowPos(List->GetHandle(), nullptr, 0, 0, 0, 0,
                     plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                         plat::SWP_HIDEWINDOW);
  FListVisible = false;
  // The data are released only after the window is hidden, whether or not the choice was accepted.
  if (Lookup) lookuplist::Release(FDataList, FLookupSource);
  FGrid.Invalidate();
  if (Lookup) {
    // The keys are passed along with their text, so the chosen record need not be searched for
    // again.
    if (Accept) UpdateDataList(Value, Keys);
    return;
  }
  // Nothing selected keeps the cell's text.
  if (!Accept || Index < 0) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  TCellInfo* Cell = FGrid.ErrorRowCol(R, C) ? nullptr : FGrid.Cells(R, C);
  // An unchanged text is not stored again, and a position that has gone is left alone.
  if (!Cell || Cell->GetText() == Value) return;
  QuietSetText(&FGrid, Cell, Value);
}

// The cell's text is the result text (a bound cell shows its field, which
// follows the key); the key then goes to the bound record. A data set
// handler that frees the grid ends it.
void TCellPopups::UpdateDataList(const UnicodeString& Value) {
  if (!FPickList) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  bool Master = false;
  std::vector<plat::Variant> Keys;
  // Turns a text into the key values of the record it stands for. If no keys are found, the cell
  // and the record stay as they were.
  if (!lookuplist::ChosenKeys(FDataList, lookuplist::BoundField(FGrid, R, C, Master), Value, Keys)) return;
  UpdateDataList(Value, Keys);
}

void TCellPopups::UpdateDataList(const UnicodeString&, const std::vector<plat::Variant>& Keys) {
  if (!FPickList) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  bool Master = false;
  plat::TField* Field = lookuplist::BoundField(FGrid, R, C, Master);
  // Only a lookup field has a key to write; for other fields, or none, the choice is dropped.
  if (!Field || Field->GetFieldKind() != plat::fkLookup) return;
  TCustomVeltGrid& G = FGrid;  // this service goes with the grid
  TOperationScope Scope(G);
  // The result field's OnGetText may free the grid.
  const UnicodeString Text = lookuplist::ResultText(G, Field, Keys);
  if (!Scope.GridAlive()) return;
  // The cell is fetched again because the handler behind the result text may have changed the
  // grid. A position without a cell object needs no stored text.
  if (TCellInfo* Cell = G.PeekCell(R, C)) Cell->WriteText(Text, TCellInfo::twStore);
  // Writing the key can run data set handlers, so the grid is tested once more before it is
  // repainted.
  if (!lookuplist::WriteKey(G, R, C, Keys) || !Scope.GridAlive()) return;
  // The key's own column and every lookup of the record follow.
  G.Invalidate();
}

void TCellPopups::ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState, int X, int Y) {
  auto* List = dynamic_cast<plat::TControl*>(Sender);
  if (Button != plat::mbLeft || !List) return;
  // The release point decides: inside the client area the item is taken, outside the list closes
  // without a change.
  CloseUp(plat::PtInRect(List->GetClientRect(), TPoint(X, Y)));
}

// ---- Keys while the pick list is dropped ----

void TCellPopups::DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift) {
  const bool Alt = Shift.Contains(plat::ssAlt);
  // Alt with Up or Down toggles the list, and closing it this way accepts the choice. Key is
  // cleared in both cases.
  if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && Alt) {
    if (FListVisible)
      CloseUp(true);
    else
      DropDownPopupList();
    Key = 0;
    return;
  }
  if ((Key == plat::VK_RETURN || Key == plat::VK_ESCAPE) && !Alt && FListVisible) {
    const bool Enter = Key == plat::VK_RETURN;
    // Key belongs to the caller and is cleared before CloseUp. The comparison with VK_RETURN is
    // saved first, as it could not be made afterwards.
    Key = 0;
    // The pick's handlers may free the grid, and this service with it.
    const TEventToken Token = FGrid.EventToken();
    // Enter accepts and Escape only closes. With no list visible neither key is touched, so both
    // keep their usual meaning.
    CloseUp(Enter);
    if (Enter && Token.GridAlive()) FGrid.EditSession().SetDoKeyExit(true);
  }
}

void TCellPopups::DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift) {
  if (!FPickList) return;
  const int R = FPickList->GetRow(), C = FPickList->GetCol();
  if (FGrid.ErrorRowCol(R, C)) return;
  // The lookup list moves its choice itself; the grid's window procedure
  // hands it the other keys.
  if (FDataList && FActiveList == FDataList) {
    // Alt with an arrow is left out because DoDropDownKeys uses it to open and close the list.
    if ((Key == plat::VK_UP || Key == plat::VK_DOWN) && !Shift.Contains(plat::ssAlt) && FDataList->HandleAllocated())
      plat::SendMessage(FDataList->GetHandle(), plat::WM_KEYDOWN, Key, 0);
    return;
  }
  TCellInfo* Cell = FGrid.Cells(R, C);
  TVeltColumn* Column = FGrid.Columns(C);
  const bool Items = ComboWithItems(Cell, Column);
  if (Key == plat::VK_RETURN && Shift.Contains(plat::ssCtrl) &&
      (Cell->GetCellType() == ctButton || (Cell->GetCellType() == ctCombo && !Items))) {
    plat::MSG M;
    // Removes the character that belongs to Ctrl+Enter. WM_QUIT can be returned whatever the
    // filter says; it is posted again so that the message loop still ends.
    if (plat::PeekMessage(&M, FGrid.GetHandle(), plat::WM_CHAR, plat::WM_CHAR, plat::PM_REMOVE) &&
        M.message == plat::WM_QUIT)
      plat::PostQuitMessage(static_cast<int>(M.wParam));
    return;
  }
  if ((Key != plat::VK_UP && Key != plat::VK_DOWN) || !Items || FActiveList != FPickList) return;
  if (!FGrid.CellCanEdit(R, C) || FPickList->GetCount() == 0) return;
  int Index = FPickList->GetItemIndex();
  UnicodeString Text = Cell->GetText();
  // The text is the authority, not the selection: if they disagree, the step starts from the item
  // that matches the text, or from -1 if none does.
  if (Index < 0 || !plat::SameText(FPickList->GetItems()->Get(Index), Text))
    Index = FPickList->GetItems()->IndexOf(Text);
  int New = Index;
  // The ends do not wrap. In a list of 4, Down from index 3 stays at 3, and Up from 0 stays at 0.
  if (Key == plat::VK_UP && Index > 0) --New;
  if (Key == plat::VK_DOWN && Index < FPickList->GetCount() - 1) ++New;
  FPickList->SetItemIndex(New);
  // At either end, or when the text has no match and Up was pressed, the text is left alone.
  if (New == Index || New < 0) return;
  // Stored without OnChange and OnUpdateData, so moving through the list with the arrows does not
  // report each item passed.
  QuietSetText(&FGrid, Cell, FPickList->GetItems()->Get(New));
  FGrid.RefreshCell(R, C);
}

}  // namespace velt
