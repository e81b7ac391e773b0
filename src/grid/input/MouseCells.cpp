// The mouse on the cells: a press selects a cell with its events, starts a
// drag selection (growing every 60 ms under vgoMultiSelect), a border sizing
// or an in-cell button press, toggles check boxes and radio items and opens
// the editor; a release acts on the cell that was pressed (the editor, a
// toggle, a hyperlink) and ends what the press began. While a formula is
// typed in the editor, a click inserts the clicked cell's label instead.
//
// Hyperlink texts come from documents others wrote: they go to the shell's
// "open" operation as one name and nowhere else.

#include <memory>

#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/GridAxis.h"
#include "grid/InnerPanel.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "grid/input/HintPanel.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"
#include "platform/windows/ShellApi.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TPoint;
using plat::TRect;
using plat::TShiftState;
using plat::UnicodeString;

namespace {

// The drag selection's window timer and its period.
constexpr plat::UINT_PTR AutoScrollTimer = 1;
constexpr plat::UINT AutoScrollPeriod = 60;
constexpr plat::WPARAM ScrollSync = 255;  // the grid's own code: position already set

// The characters after which a cell reference may follow in a formula.
bool FormulaOperator(char16_t C) {
  switch (C) {
    case u'!': case u'%': case u'(': case u')': case u'*': case u'+':
    case u',': case u'-': case u'/': case u':': case u'=': case u'^': return true;
    default: return false;
  }
}

bool EditableColumnType(TCellType T) {
  return T == ctEdit || T == ctCombo || T == ctButton || T == ctDate || T == ctRichEdit || T == ctSpinEdit ||
         T == ctMemo;
}

}  // namespace

// ---- Press ----

bool TCustomVeltGrid::FormulaPointMode() {
  if (!FEditorMode || ErrorRowCol(FRow, FCol)) return false;
  int R = FRow, C = FCol;
  GetRealRowCol(R, C);
  if (GetCellType(R, C) == ctRichEdit) return false;
  UnicodeString Text;
  if (FEditing->EditType() == ectEdit && FEditing->Editor())
    Text = FEditing->Editor()->GetText();
  else if (FEditing->EditType() == ectMemo && FEditing->MemoEditor())
    Text = FEditing->MemoEditor()->GetText();
  else
    return false;
  return !Text.empty() && Text[0] == u'=';
}

void TCustomVeltGrid::ClosePopupsOnPress() {
  FPopups->HideCalendar(false);
  if (FPopups->ListVisible()) FPopups->CloseUp(false);
}

void TCustomVeltGrid::MouseDown(plat::TMouseButton Button, TShiftState Shift, int X, int Y) {
  const std::shared_ptr<bool> Alive = FAliveFlag.Alive;
  const TPoint P(X, Y);
  FChangingCell = true;
  ClosePopupsOnPress();
  if (!Shift.Contains(plat::ssDouble)) FMouseDowned = FSelfMouseDowned = true;
  FMouseDownPoint = P;
  FDownVertPosition = Position(plat::SB_VERT);
  FDownHorzPosition = Position(plat::SB_HORZ);
  const bool PointMode = FormulaPointMode();
  if (!PointMode) {
    HideEditor();  // the commit's handlers may free the grid
    if (!*Alive) return;
  }
  if (FEditorMode) {
    // A disabled editor keeps its own presses from the grid.
    plat::TWinControl* E = ActiveEditor();
    if (E && !E->GetEnabled() && PtNearRect(E->GetBoundsRect(), P)) return;
  }
  if (!GetComponentState().Contains(plat::csDesigning)) {
    if (CanFocus() || !plat::GetParentForm(this)) SetFocus();
    if (!*Alive) return;
    if (!IsActiveControl()) {
      SetMouseCapture(false);
      return;
    }
  }
  if ((FLeftPanel && FLeftPanel->HandingPress()) || (FTopPanel && FTopPanel->HandingPress())) {
    // A heading panel's press lies outside the cells: the panel selected
    // what it means, the hit test would clamp the point to a cell, and a
    // double click there is none on the current cell.
    plat::TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button == plat::mbLeft && Shift.Contains(plat::ssDouble)) {
    DblClick();
    if (!*Alive) return;
  }
  // A right (or middle) press inside the selected area keeps it for a
  // context menu; outside it the area is cleared like on any press.
  int Row = -1, Col = -1;
  InternalCellFromPoint(P, Row, Col);
  if (Button != plat::mbLeft && Row >= 0 && Selected(Row, Col)) return;
  if (FOptions.Contains(vgoMultiSelect) && Button == plat::mbLeft && Shift.Contains(plat::ssShift) && !PointMode &&
      !ErrorRowCol(FRow, FCol)) {
    // Rows first: the area from the current cell to the clicked one.
    if (Row >= 0) SelectCells(FRow, FCol, Row, Col);
    return;
  }
  if (Button == plat::mbLeft && !PointMode) {
    int Index = -1;
    if (FOptions.Contains(vgoColSizing) && ToMoveCol(P, Index)) {
      BeginSizing(true, Index, P);
      return;
    }
    if (FOptions.Contains(vgoRowSizing) && ToMoveRow(P, Index)) {
      BeginSizing(false, Index, P);
      return;
    }
  }
  InternalClearSelection();
  FPopups->ForgetPress();
  if (Button == plat::mbLeft && FOptions.Contains(vgoAlwaysShowButton) && PressCellButton(Row, Col, P)) return;
  if (!PointMode && !ErrorRowCol(FRow, FCol)) {
    int R = FRow, C = FCol;
    GetRealRowCol(R, C);
    if (PtNearRect(CellRect(R, C), P) && !OverFrozenCellAbove(Row, Col, R, C)) {
      PressCurrentCell(Button, Shift, P);
      return;
    }
  }
  InternalCellFromPoint(P, Row, Col);
  if (Row < 0 || Col < 0) {
    plat::TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  FLinkDownPoint = TPoint(Row, Col);
  if (PointMode) {
    InsertCellReference(Row, Col);
    return;
  }
  PressCell(Button, Shift, P, Row, Col);
}

bool TCustomVeltGrid::PressCellButton(int ARow, int ACol, const TPoint& P) {
  if (ErrorRowCol(ARow, ACol)) return false;
  TRect Rect;
  const TCellType T = TestCellType(ARow, ACol, Rect);
  bool Up = false, Down = false;
  switch (T) {
    case ctCombo:
    case ctDate:
    case ctButton:
      if (!OverCellButton(Rect, P)) return false;
      if (HandleAllocated()) PaintButton(GetCanvas(), Rect, T == ctButton ? esEllipsis : esPickList, true);
      break;
    case ctSpinEdit:
      if (!OverCellSpinButton(Rect, P, Up, Down)) return false;
      if (CellCanEdit(ARow, ACol)) {
        // One step at once, then every 100 ms while the button is held.
        FPopups->BeginSpinPress(ARow, ACol, Up);
        if (HandleAllocated() && FPopups->Pressed()) PaintSpinButton(GetCanvas(), Rect, Up, Down);
        return true;
      }
      FPopups->SetPressedHalves(Up, Down);
      if (HandleAllocated()) PaintSpinButton(GetCanvas(), Rect, Up, Down);
      break;
    default: return false;
  }
  FPopups->HoldButton(ARow, ACol);
  return true;
}

// The cell under the point (Row, Col) lies in the frozen band while the
// current cell (R, C) does not: the current cell is scrolled beneath the
// frozen cell painted over it.
bool TCustomVeltGrid::OverFrozenCellAbove(int Row, int Col, int R, int C) const {
  if (Row < 0 || Col < 0) return false;
  return (CheckFixRowCount() && Row < FFixRowCount && R >= FFixRowCount) ||
         (CheckFixColCount() && Col < FFixColCount && C >= FFixColCount);
}

bool TCustomVeltGrid::PositionFixed(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return false;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return CellFixed(Cell);
  TVeltColumn* Column = Columns(ACol);
  return Column && Column->GetFixCell();
}

// A press on a fixed cell outside design mode only selects its row.
bool TCustomVeltGrid::PressFixedCell(int ARow, int ACol, plat::TMouseButton Button, TShiftState Shift,
                                     const TPoint& P) {
  if (!PositionFixed(ARow, ACol) || FDesigning) return false;
  const std::shared_ptr<bool> Alive = FAliveFlag.Alive;
  plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
  if (*Alive) SelectRow();
  return true;
}

void TCustomVeltGrid::BeginDragSelection(int ARow, int ACol, const TPoint& P) {
  StartMoveSelection(ARow, ACol);
  MoveDownRowCol = TRowCol{ARow, ACol};
  FOldSelectionArea = TCellArea{ARow, ACol, ARow, ACol};
  MoveDownPoint = OldMovingPoint = P;
  State = gsSelecting;
}

void TCustomVeltGrid::StartAutoScroll() {
  if (HandleAllocated()) plat::SetTimer(GetHandle(), AutoScrollTimer, AutoScrollPeriod);
}

void TCustomVeltGrid::PressCurrentCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  if (PressFixedCell(FRow, FCol, Button, Shift, P)) return;
  const std::shared_ptr<bool> Alive = FAliveFlag.Alive;
  const bool Held = Shift.Contains(plat::ssLeft);
  if (Held) BeginDragSelection(FRow, FCol, P);
  FPtInRect = true;
  FPtIndex = FFocusIndex;
  plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
  if (!*Alive) return;
  SelectRow();
  if (Held && FOptions.Contains(vgoMultiSelect) && FChangingCell) StartAutoScroll();
}

void TCustomVeltGrid::PressCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P, int ARow, int ACol) {
  if (PressFixedCell(ARow, ACol, Button, Shift, P)) return;
  const std::shared_ptr<bool> Alive = FAliveFlag.Alive;
  const bool Held = Shift.Contains(plat::ssLeft);
  // The auto-scroll timer starts however the press ends, also when the
  // new cell is refused or a handler raises; not when cancel mode ended
  // the press in between, nor after a handler freed the grid.
  struct TAutoScroll {
    TCustomVeltGrid* Grid;
    std::shared_ptr<bool> Alive;
    bool Start;
    ~TAutoScroll() {
      if (Start && *Alive && Grid->FChangingCell) Grid->StartAutoScroll();
    }
  } AutoScroll{this, Alive, Button == plat::mbLeft && Held && FOptions.Contains(vgoMultiSelect)};
  if (Held) BeginDragSelection(ARow, ACol, P);
  FPtInRect = false;
  if (ARow == FRow && ACol == FCol) {
    FPtInRect = true;
    FPtIndex = ARow * FCols + ACol;
    plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
    return;
  }
  const bool HadCell = !ErrorRowCol(FRow, FCol);
  if (HadCell) {
    LeaveCell(FRow, FCol);
    if (!*Alive) return;
  }
  const bool CanEnter = AskEnterCell(ARow, ACol);
  if (!*Alive) return;
  if (!CanEnter) {
    SelectRow();
    return;
  }
  if (ARow != FRow) {
    // The data set's handlers run (a post, a scroll): they may free the
    // grid, and what they changed of the rows has run by now.
    FollowRecord(ARow, ACol);
    if (!*Alive || ErrorRowCol(ARow, ACol)) return;
  }
  if (HadCell) RestoreFocus();
  FFocusIndex = ARow * FCols + ACol;
  FRow = ARow;
  FCol = ACol;
  SelectRow();
  GetNearSelectCell(true);
  if (Button == plat::mbLeft && FOptions.Contains(vgoAlwaysShowEditor) && !InternalCellReadOnly(FRow, FCol)) {
    ActOnEnteredCell(Shift, P);
    if (!*Alive) return;
  } else if (HandleAllocated()) {
    DrawFocusRect(GetCanvas());  // the repaint's handlers may free the grid
    if (!*Alive) return;
  }
  if (!ErrorRowCol(FRow, FCol)) {
    DrawBoldText();
    if (OnAfterEnterCell) RaiseAfter([this] {
      if (OnAfterEnterCell && !ErrorRowCol(FRow, FCol)) OnAfterEnterCell(this, FRow, FCol);
    });
    if (!*Alive) return;
    ShowBlob();
  }
  if (FOptions.Contains(vgoAlwaysShowEditor)) {
    Click();
    if (!*Alive) return;
  }
  plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
}

// The press on a newly entered cell under vgoAlwaysShowEditor: check boxes
// and radio items act at once, other cells open the editor.
void TCustomVeltGrid::ActOnEnteredCell(TShiftState Shift, const TPoint& P) {
  const int R = FRow, C = FCol;
  const bool Ctrl = Shift.Contains(plat::ssCtrl);
  const bool Editing = FOptions.Contains(vgoEditing);
  TCellInfo* Cell = PeekCell(R, C);
  const TCellType ColumnType = GetCellType(R, C);
  if (!Cell && Editing &&
      (ColumnType == ctCheckBox || ColumnType == ctRadioButton || (ColumnType == ctHyperLink && Ctrl)))
    Cell = Cells(R, C);
  if (!Cell) {
    if (Editing && EditableColumnType(ColumnType)) {
      RestoreFocus();
      ShowEditor();
    }
  } else {
    switch (Cell->GetCellType()) {
      case ctCheckBox: ToggleCheckBox(Cell); break;
      case ctRadioButton: TakeRadioItem(Cell, P); break;
      case ctHyperLink:
        if (Ctrl) {
          RestoreFocus();
          ShowEditor();
        }
        break;
      default: ShowEditor(); break;
    }
  }
  FSaveIndex = FFocusIndex;
}

void TCustomVeltGrid::InsertCellReference(int ARow, int ACol) {
  plat::TCustomEdit* Editor = nullptr;
  if (FEditing->EditType() == ectEdit)
    Editor = FEditing->Editor();
  else if (FEditing->EditType() == ectMemo)
    Editor = FEditing->MemoEditor();
  if (!Editor || !Editor->HandleAllocated()) return;
  // Delete back to the operator the reference follows.
  for (;;) {
    const UnicodeString Text = Editor->GetText();
    const int Caret = Editor->GetSelStart();
    if (Text.empty() || Caret < 1 || Caret > static_cast<int>(Text.size())) break;
    if (FormulaOperator(Text[static_cast<size_t>(Caret - 1)])) break;
    plat::SendMessage(Editor->GetHandle(), plat::WM_CHAR, 8, 0);
    // A Backspace the editor refused ends the loop instead of spinning.
    if (Editor->GetText() == Text) break;
  }
  Editor->SetSelText(GetCellLabel(ARow, ACol));
}

// ---- Move ----

void TCustomVeltGrid::MouseMove(TShiftState Shift, int X, int Y) {
  if (State == gsRowSizing || State == gsColSizing) {
    TrackSizing(X, Y);
  } else if (FSelfMouseDowned && Shift.Contains(plat::ssLeft) && !FEditorMode &&
             !FOptions.Contains(vgoMultiSelect) && HandleAllocated()) {
    // The view follows the pointer by the distance dragged.
    SetPosition(FDownVertPosition + FMouseDownPoint.Y - Y, plat::SB_VERT);
    plat::SendMessage(GetHandle(), plat::WM_VSCROLL, ScrollSync, 0);
    SetPosition(FDownHorzPosition + FMouseDownPoint.X - X, plat::SB_HORZ);
    plat::SendMessage(GetHandle(), plat::WM_HSCROLL, ScrollSync, 0);
  }
  plat::TCustomControl::MouseMove(Shift, X, Y);
}

// ---- Release ----

void TCustomVeltGrid::MouseUp(plat::TMouseButton Button, TShiftState Shift, int X, int Y) {
  const std::shared_ptr<bool> Alive = FAliveFlag.Alive;
  const TPoint P(X, Y);
  FChangingCell = false;
  const bool WasDowned = FMouseDowned;
  FMouseDowned = false;
  CheckHintPanel();
  if (HandleAllocated()) plat::KillTimer(GetHandle(), AutoScrollTimer);
  if (FHintPanel && (FHintPanel->GetParent() || FHintPanel->GetParentWindow())) FHintPanel->HideHintPanel();
  FSelfMouseDowned = false;
  if (HandleAllocated()) GetCanvas()->GetPen()->SetMode(plat::pmCopy);
  if (FPopups->Pressed() && ReleaseCellButton(P)) return;
  if (!*Alive) return;
  if (State == gsRowSizing || State == gsColSizing) {
    if (!FinishSizing(X, Y)) return;
  } else if (WasDowned) {
    Click();
    if (!*Alive) return;
  }
  if (State == gsSelecting || State == gsSelection) {
    EndDragSelection(P);
  } else if (Button == plat::mbLeft) {
    FMovingCol = FMovingRow = -1;
    OldMaxMoveSelRowCol = OldMinMoveSelRowCol = OldMoveSelRowCol;
    FDownPoint = OldPoint = TPoint(-1, -1);
    State = gsNormal;
  }
  if (FPtInRect && FPtIndex >= 0 && FPtIndex < FCellList->GetCount())
    ReleaseOnCurrentCell(Button, Shift, P);
  else
    ReleaseOnLinkCell(Button, Shift, P);
  if (!*Alive) return;
  FPtInRect = false;
  FPtIndex = -1;
  FLinkDownPoint = TPoint(-1, -1);
  plat::TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomVeltGrid::ReleaseCellButton(const TPoint& P) {
  const int R = FPopups->PressRow(), C = FPopups->PressCol();
  if (ErrorRowCol(R, C)) {
    FPopups->EndPress();
    return false;
  }
  TRect Rect;
  const TCellType T = TestCellType(R, C, Rect);
  if (T == ctSpinEdit) {
    // Stops the spin timer and repaints the button released.
    FPopups->EndPress();
    return true;
  }
  FPopups->ForgetPress();
  if (T != ctCombo && T != ctButton && T != ctDate) return false;
  RefreshCell(R, C);
  if (!OverCellButton(Rect, P) || !CellCanEdit(R, C)) return true;
  switch (T) {
    case ctCombo: {
      InitPopupList(R, C);
      DropDownPopupList();
      TCellInfo* Cell = PeekCell(R, C);
      TVeltStrings* Items = Cell ? Cell->PeekItems() : nullptr;
      if (OnButtonClick && (!Items || Items->GetCount() == 0)) OnButtonClick(this, R, C);
      break;
    }
    case ctButton:
      if (OnButtonClick) OnButtonClick(this, R, C);
      break;
    default:
      DropDownPopupCalendar(R, C);
      if (HandleAllocated()) plat::SetFocus(GetHandle());
      break;
  }
  return true;
}

void TCustomVeltGrid::EndDragSelection(const TPoint& P) {
  if (State != gsSelecting) return;
  const TRowCol Anchor = OldMoveSelRowCol;
  MoveDownRowCol = Anchor;
  int R = Anchor.Row, C = Anchor.Col;
  if (ErrorRowCol(R, C)) {
    State = FMultiSelBegin.Row != -1 ? gsSelection : gsNormal;
    return;
  }
  GetRealRowCol(R, C);
  if (!PtNearRect(CellRect(R, C), P)) {
    State = FMultiSelBegin.Row != -1 ? gsSelection : gsNormal;
    return;
  }
  // Released where it began: no area is left, also when the drag went out
  // and came back.
  ClearSelection();
  State = gsNormal;
  OldMaxMoveSelRowCol = OldMinMoveSelRowCol = TRowCol{-1, -1};
  SelectRow();
}

void TCustomVeltGrid::ReleaseOnCurrentCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  int R = GetRowByIndex(FPtIndex), C = GetColByIndex(FPtIndex);
  GetRealRowCol(R, C);
  if (!PtNearRect(CellRect(R, C), P)) return;
  FPtInRect = false;
  if (Button != plat::mbLeft) return;
  if (!ErrorRowCol(FRow, FCol)) RestoreFocus();
  const bool Ctrl = Shift.Contains(plat::ssCtrl);
  const bool Editing = FOptions.Contains(vgoEditing);
  const bool ReadOnly = InternalCellReadOnly(R, C);
  const TCellType ColumnType = GetCellType(R, C);
  TCellInfo* Cell = PeekCell(R, C);
  if (!Cell && !ReadOnly && Editing &&
      (ColumnType == ctCheckBox || ColumnType == ctRadioButton || (ColumnType == ctHyperLink && Ctrl)))
    Cell = Cells(R, C);
  if (!Cell) {
    // The column and data part alone, which OnGetReadOnly cannot lift.
    TVeltColumn* Column = Columns(C);
    const bool ColumnReadOnly =
        (Column && Column->GetReadOnly()) || DataCellReadOnly(R, C) || CellIsReadOnly(R, C);
    if (!ReadOnly && Editing && EditableColumnType(ColumnType) && !ColumnReadOnly) {
      ShowEditor();
    } else if (ColumnType == ctHyperLink && !Ctrl) {
      if (OpenHyperLinkAt(R, C) && HandleAllocated()) DrawFocusRect(GetCanvas());
    }
    return;
  }
  switch (Cell->GetCellType()) {
    case ctCheckBox:
      if (!ReadOnly) ToggleCheckBox(Cell);
      break;
    case ctRadioButton:
      if (!ReadOnly) TakeRadioItem(Cell, P);
      break;
    case ctHyperLink:
      if (Ctrl && !ReadOnly)
        ShowEditor();
      else if (!Ctrl)
        OpenHyperLinkAt(R, C);
      break;
    default:
      if (!ReadOnly) {
        ShowEditor();
      } else if (HandleAllocated()) {
        UpdateCell(GetCanvas(), Cell, 0, 0, false, true);
        DrawFocusRect(GetCanvas());
      }
      break;
  }
}

void TCustomVeltGrid::ReleaseOnLinkCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  int R = FLinkDownPoint.X, C = FLinkDownPoint.Y;
  if (Button != plat::mbLeft || Shift.Contains(plat::ssCtrl) || ErrorRowCol(R, C)) return;
  GetRealRowCol(R, C);
  if (!PtNearRect(CellRect(R, C), P)) return;
  TCellInfo* Cell = PeekCell(R, C);
  if ((Cell ? Cell->GetCellType() : GetCellType(R, C)) == ctHyperLink) OpenHyperLinkAt(R, C);
}

// ---- What a click does to a cell ----

void TCustomVeltGrid::ToggleCheckBox(TCellInfo* Cell) {
  // The cell reports the change itself (OnChange and OnUpdateData with its
  // own row and column), once.
  Cell->SetChecked(!Cell->GetChecked());
}

void TCustomVeltGrid::TakeRadioItem(TCellInfo* Cell, const TPoint& P) {
  const int Item = GetRadioButton(Cell->GetRow(), Cell->GetCol(), P);
  // SetItemIndex reports the change (OnChange and OnUpdateData).
  if (Item != -1 && Item != Cell->GetItemIndex()) Cell->SetItemIndex(Item);
}

UnicodeString TCustomVeltGrid::HyperLinkText(int ARow, int ACol) {
  TCellInfo* Cell = PeekCell(ARow, ACol);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  if (OnGetText) OnGetText(this, ARow, ACol, Text);
  return Text;
}

bool TCustomVeltGrid::OpenHyperLinkAt(int ARow, int ACol) {
  const TEventToken Token = EventToken();
  const UnicodeString Link = HyperLinkText(ARow, ACol);
  if (!Token.GridAlive()) return false;
  OpenHyperLink(Link);
  return true;
}

void TCustomVeltGrid::OpenHyperLink(const UnicodeString& Text) {
  if (Text.empty()) return;
  plat::ShellExecuteW(HandleAllocated() ? GetHandle() : nullptr, u"open", Text, UnicodeString(), UnicodeString(),
                      plat::SW_SHOWNORMAL);
}

// ---- Click and double click ----

void TCustomVeltGrid::Click() {
  const TEventToken Token = EventToken();
  plat::TCustomControl::Click();  // OnClick may free the grid
  if (!Token.GridAlive() || ErrorRowCol(FRow, FCol)) return;
  const TRowInfo Info = FRowAxis->Fields(FRow);
  if (Info.RowType != 1 || FCol != Info.GroupedCol - 1) return;
  const TRect Cell = CellRect(FRow, FCol);
  const TRect Glyph(Cell.Left + 4, Cell.Top + 4, Cell.Left + 13, Cell.Top + 13);
  TPoint Now;
  plat::GetCursorPos(&Now);
  Now = ScreenToClient(Now);
  if (PtNearRect(Glyph, FMouseDownPoint) && PtNearRect(Glyph, Now)) ClickGroupHeader();
}

void TCustomVeltGrid::DblClick() {
  const TEventToken Token = EventToken();
  plat::TCustomControl::DblClick();  // OnDblClick may free the grid
  if (!Token.GridAlive()) return;
  TPoint P;
  plat::GetCursorPos(&P);
  P = ScreenToClient(P);
  int Col = -1;
  if (FOptions.Contains(vgoColSizing) && ToMoveCol(P, Col)) {
    if (TVeltColumn* Column = Columns(Col)) Column->AutoWidth();
    // The press that follows neither selects nor opens the editor.
    throw plat::EAbort(UnicodeString());
  }
  if (ErrorRowCol(FRow, FCol)) return;
  const TRowInfo Info = FRowAxis->Fields(FRow);
  if (Info.RowType == 1 && FCol == Info.GroupedCol - 1) ClickGroupHeader();
}

// ---- Cancel mode ----

void TCustomVeltGrid::CancelPress() {
  if (HandleAllocated()) plat::KillTimer(GetHandle(), AutoScrollTimer);
  FChangingCell = false;
  FMouseDowned = FSelfMouseDowned = false;
  FPtInRect = false;
  FPtIndex = -1;
  FLinkDownPoint = TPoint(-1, -1);
  FPopups->EndPress();
}

}  // namespace velt
