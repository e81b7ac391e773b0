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
#include "grid/OperationQueue.h"
#include "grid/VeltGrid.h"
#include "grid/input/GridNavigation.h"
#include "grid/input/GridPointer.h"
#include "grid/GridInternals.h"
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
constexpr plat::WPARAM MouseScrollSync = 255;  // the grid's own code: position already set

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

bool TGridPointer::FormulaPointMode() {
  if (!G.GetEditorMode() || G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return false;
  int R = G.ViewState().Row(), C = G.ViewState().Col();
  G.GetRealRowCol(R, C);
  if (G.GetCellType(R, C) == ctRichEdit) return false;
  UnicodeString Text;
  if (G.FEditing->EditType() == ectEdit && G.FEditing->Editor())
    Text = G.FEditing->Editor()->GetText();
  else if (G.FEditing->EditType() == ectMemo && G.FEditing->MemoEditor())
    Text = G.FEditing->MemoEditor()->GetText();
  else
    return false;
  return !Text.empty() && Text[0] == u'=';
}

void TGridPointer::ClosePopupsOnPress() {
  G.FPopups->HideCalendar(false);
  if (G.FPopups->ListVisible()) G.FPopups->CloseUp(false);
}

void TGridPointer::MouseDown(plat::TMouseButton Button, TShiftState Shift, int X, int Y) {
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  const TPoint P(X, Y);
  G.Navigation().ChangingCell() = true;
  ClosePopupsOnPress();
  if (!Shift.Contains(plat::ssDouble)) FMouseDowned = FSelfMouseDowned = true;
  FMouseDownPoint = P;
  FDownVertPosition = G.Position(plat::SB_VERT);
  FDownHorzPosition = G.Position(plat::SB_HORZ);
  const bool PointMode = FormulaPointMode();
  if (!PointMode) {
    G.HideEditor();  // the commit's handlers may free the grid
    if (!*Alive) return;
  }
  if (G.GetEditorMode()) {
    // A disabled editor keeps its own presses from the grid.
    plat::TWinControl* E = G.EditSession().Active();
    if (E && !E->GetEnabled() && PtNearRect(E->GetBoundsRect(), P)) return;
  }
  if (!G.GetComponentState().Contains(plat::csDesigning)) {
    if (G.CanFocus() || !plat::GetParentForm(&G)) G.SetFocus();
    if (!*Alive) return;
    if (!G.IsActiveControl()) {
      G.SetMouseCapture(false);
      return;
    }
  }
  if ((G.FLeftPanel && G.FLeftPanel->HandingPress()) || (G.FTopPanel && G.FTopPanel->HandingPress())) {
    // A heading panel's press lies outside the cells: the panel selected
    // what it means, the hit test would clamp the point to a cell, and a
    // double click there is none on the current cell.
    G.plat::TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (Button == plat::mbLeft && Shift.Contains(plat::ssDouble)) {
    G.DblClick();
    if (!*Alive) return;
  }
  // A right (or middle) press inside the selected area keeps it for a
  // context menu; outside it the area is cleared like on any press.
  int Row = -1, Col = -1;
  G.InternalCellFromPoint(P, Row, Col);
  if (Button != plat::mbLeft && Row >= 0 && G.Selected(Row, Col)) return;
  if (G.FOptions.Contains(vgoMultiSelect) && Button == plat::mbLeft && Shift.Contains(plat::ssShift) && !PointMode &&
      !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) {
    // Rows first: the area from the current cell to the clicked one.
    if (Row >= 0) G.SelectCells(G.ViewState().Row(), G.ViewState().Col(), Row, Col);
    return;
  }
  if (Button == plat::mbLeft && !PointMode) {
    int Index = -1;
    if (G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(P, Index)) {
      BeginSizing(true, Index, P);
      return;
    }
    if (G.FOptions.Contains(vgoRowSizing) && G.ToMoveRow(P, Index)) {
      BeginSizing(false, Index, P);
      return;
    }
  }
  G.InternalClearSelection();
  G.FPopups->ForgetPress();
  if (Button == plat::mbLeft && G.FOptions.Contains(vgoAlwaysShowButton) && PressCellButton(Row, Col, P)) return;
  if (!PointMode && !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) {
    int R = G.ViewState().Row(), C = G.ViewState().Col();
    G.GetRealRowCol(R, C);
    if (PtNearRect(G.CellRect(R, C), P) && !OverFrozenCellAbove(Row, Col, R, C)) {
      PressCurrentCell(Button, Shift, P);
      return;
    }
  }
  G.InternalCellFromPoint(P, Row, Col);
  if (Row < 0 || Col < 0) {
    G.plat::TCustomControl::MouseDown(Button, Shift, X, Y);
    return;
  }
  FLinkDownPoint = TPoint(Row, Col);
  if (PointMode) {
    InsertCellReference(Row, Col);
    return;
  }
  PressCell(Button, Shift, P, Row, Col);
}

bool TGridPointer::PressCellButton(int ARow, int ACol, const TPoint& P) {
  if (G.ErrorRowCol(ARow, ACol)) return false;
  TRect Rect;
  const TCellType T = G.TestCellType(ARow, ACol, Rect);
  bool Up = false, Down = false;
  switch (T) {
    case ctCombo:
    case ctDate:
    case ctButton:
      if (!G.OverCellButton(Rect, P)) return false;
      if (G.HandleAllocated()) G.PaintButton(G.GetCanvas(), Rect, T == ctButton ? esEllipsis : esPickList, true);
      break;
    case ctSpinEdit:
      if (!G.OverCellSpinButton(Rect, P, Up, Down)) return false;
      if (G.CellCanEdit(ARow, ACol)) {
        // One step at once, then every 100 ms while the button is held.
        const TEventToken Token = G.EventToken();  // the step's OnChange may free the grid
        G.FPopups->BeginSpinPress(ARow, ACol, Up);
        if (!Token.GridAlive()) return true;
        if (G.HandleAllocated() && G.FPopups->Pressed()) G.PaintSpinButton(G.GetCanvas(), Rect, Up, Down);
        return true;
      }
      G.FPopups->SetPressedHalves(Up, Down);
      if (G.HandleAllocated()) G.PaintSpinButton(G.GetCanvas(), Rect, Up, Down);
      break;
    default: return false;
  }
  G.FPopups->HoldButton(ARow, ACol);
  return true;
}

// The cell under the point (Row, Col) lies in the frozen band while the
// current cell (R, C) does not: the current cell is scrolled beneath the
// frozen cell painted over it.
bool TGridPointer::OverFrozenCellAbove(int Row, int Col, int R, int C) const {
  if (Row < 0 || Col < 0) return false;
  return (G.CheckFixRowCount() && Row < G.ViewState().FixRowCount() && R >= G.ViewState().FixRowCount()) ||
         (G.CheckFixColCount() && Col < G.ViewState().FixColCount() && C >= G.ViewState().FixColCount());
}

bool TGridPointer::PositionFixed(int ARow, int ACol) {
  if (G.ErrorRowCol(ARow, ACol)) return false;
  if (TCellInfo* Cell = G.PeekCell(ARow, ACol)) return G.CellFixed(Cell);
  TVeltColumn* Column = G.Columns(ACol);
  return Column && Column->GetFixCell();
}

// A press on a fixed cell outside design mode only selects its row.
bool TGridPointer::PressFixedCell(int ARow, int ACol, plat::TMouseButton Button, TShiftState Shift,
                                     const TPoint& P) {
  if (!PositionFixed(ARow, ACol) || FDesigning) return false;
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  G.plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
  if (*Alive) G.SelectRow();
  return true;
}

void TGridPointer::StartMoveSelection(int ARow, int ACol) {
  OldMoveSelRowCol = TRowCol{ARow, ACol};
  OldMinMoveSelRowCol = OldMaxMoveSelRowCol = TRowCol{-1, -1};
}

void TGridPointer::BeginDragSelection(int ARow, int ACol, const TPoint& P) {
  StartMoveSelection(ARow, ACol);
  MoveDownRowCol = TRowCol{ARow, ACol};
  FOldSelectionArea = TCellArea{ARow, ACol, ARow, ACol};
  FMoveDownPoint = FOldMovingPoint = P;
  State = gsSelecting;
}

void TGridPointer::StartAutoScroll() {
  if (G.HandleAllocated()) plat::SetTimer(G.GetHandle(), AutoScrollTimer, AutoScrollPeriod);
}

void TGridPointer::PressCurrentCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  if (PressFixedCell(G.ViewState().Row(), G.ViewState().Col(), Button, Shift, P)) return;
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  const bool Held = Shift.Contains(plat::ssLeft);
  if (Held) BeginDragSelection(G.ViewState().Row(), G.ViewState().Col(), P);
  FPtInRect = true;
  FPtIndex = G.FView.FocusIndex();
  G.plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
  if (!*Alive) return;
  G.SelectRow();
  if (Held && G.FOptions.Contains(vgoMultiSelect) && G.Navigation().ChangingCell()) StartAutoScroll();
}

void TGridPointer::PressCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P, int ARow, int ACol) {
  if (PressFixedCell(ARow, ACol, Button, Shift, P)) return;
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  const bool Held = Shift.Contains(plat::ssLeft);
  // The auto-scroll timer starts however the press ends, also when the
  // new cell is refused or a handler raises; not when cancel mode ended
  // the press in between, nor after a handler freed the grid.
  struct TAutoScroll {
    TGridPointer* Pointer;
    std::shared_ptr<bool> Alive;
    bool Start;
    ~TAutoScroll() {
      if (Start && *Alive && Pointer->G.Navigation().ChangingCell()) Pointer->StartAutoScroll();
    }
  } AutoScroll{this, Alive, Button == plat::mbLeft && Held && G.FOptions.Contains(vgoMultiSelect)};
  if (Held) BeginDragSelection(ARow, ACol, P);
  FPtInRect = false;
  if (ARow == G.ViewState().Row() && ACol == G.ViewState().Col()) {
    FPtInRect = true;
    FPtIndex = ARow * G.FCols + ACol;
    G.plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
    return;
  }
  const bool HadCell = !G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col());
  if (HadCell) {
    G.Navigation().LeaveCell(G.ViewState().Row(), G.ViewState().Col());
    if (!*Alive) return;
  }
  const bool CanEnter = G.Navigation().AskEnterCell(ARow, ACol);
  if (!*Alive) return;
  if (!CanEnter) {
    G.SelectRow();
    return;
  }
  if (ARow != G.ViewState().Row()) {
    // The data set's handlers run (a post, a scroll): they may free the
    // grid, and what they changed of the rows has run by now.
    G.Navigation().FollowRecord(ARow, ACol);
    if (!*Alive || G.ErrorRowCol(ARow, ACol)) return;
  }
  if (HadCell) {
    G.RestoreFocus();  // the old cell's repaint may free the grid
    if (!*Alive) return;
  }
  G.FView.SetFocusIndex(ARow * G.FCols + ACol);
  TGridInternals::View(G).MoveTo(ARow, ACol);
  G.SelectRow();
  G.GetNearSelectCell(true);
  if (Button == plat::mbLeft && G.FOptions.Contains(vgoAlwaysShowEditor) && !G.InternalCellReadOnly(G.ViewState().Row(), G.ViewState().Col())) {
    ActOnEnteredCell(Shift, P);
    if (!*Alive) return;
  } else if (G.HandleAllocated()) {
    G.DrawFocusRect(G.GetCanvas());  // the repaint's handlers may free the grid
    if (!*Alive) return;
  }
  if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) {
    G.DrawBoldText();
    if (G.OnAfterEnterCell) G.Queue().RaiseAfter([&Grid = G] {
      if (Grid.OnAfterEnterCell && !Grid.ErrorRowCol(Grid.ViewState().Row(), Grid.ViewState().Col()))
        Grid.OnAfterEnterCell(&Grid, Grid.ViewState().Row(), Grid.ViewState().Col());
    });
    if (!*Alive) return;
    G.ShowBlob();
  }
  if (G.FOptions.Contains(vgoAlwaysShowEditor)) {
    G.Click();
    if (!*Alive) return;
  }
  G.plat::TCustomControl::MouseDown(Button, Shift, P.X, P.Y);
}

// The press on a newly entered cell under vgoAlwaysShowEditor: check boxes
// and radio items act at once, other cells open the editor.
void TGridPointer::ActOnEnteredCell(TShiftState Shift, const TPoint& P) {
  const int R = G.ViewState().Row(), C = G.ViewState().Col();
  const bool Ctrl = Shift.Contains(plat::ssCtrl);
  const bool Editing = G.FOptions.Contains(vgoEditing);
  TCellInfo* Cell = G.PeekCell(R, C);
  const TCellType ColumnType = G.GetCellType(R, C);
  if (!Cell && Editing &&
      (ColumnType == ctCheckBox || ColumnType == ctRadioButton || (ColumnType == ctHyperLink && Ctrl)))
    Cell = G.Cells(R, C);
  if (!Cell) {
    if (Editing && EditableColumnType(ColumnType)) {
      G.RestoreFocus();
      G.ShowEditor();
    }
  } else {
    switch (Cell->GetCellType()) {
      case ctCheckBox: ToggleCheckBox(Cell); break;
      case ctRadioButton: TakeRadioItem(Cell, P); break;
      case ctHyperLink:
        if (Ctrl) {
          G.RestoreFocus();
          G.ShowEditor();
        }
        break;
      default: G.ShowEditor(); break;
    }
  }
  G.FView.SetFocusLookIndex(G.FView.FocusIndex());
}

void TGridPointer::InsertCellReference(int ARow, int ACol) {
  plat::TCustomEdit* Editor = nullptr;
  if (G.FEditing->EditType() == ectEdit)
    Editor = G.FEditing->Editor();
  else if (G.FEditing->EditType() == ectMemo)
    Editor = G.FEditing->MemoEditor();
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
  Editor->SetSelText(G.GetCellLabel(ARow, ACol));
}

// ---- Move ----

void TGridPointer::MouseMove(TShiftState Shift, int X, int Y) {
  if (State == gsRowSizing || State == gsColSizing) {
    TrackSizing(X, Y);
  } else if (FSelfMouseDowned && Shift.Contains(plat::ssLeft) && !G.GetEditorMode() &&
             !G.FOptions.Contains(vgoMultiSelect) && G.HandleAllocated()) {
    // The view follows the pointer by the distance dragged.
    G.SetPosition(FDownVertPosition + FMouseDownPoint.Y - Y, plat::SB_VERT);
    plat::SendMessage(G.GetHandle(), plat::WM_VSCROLL, MouseScrollSync, 0);
    G.SetPosition(FDownHorzPosition + FMouseDownPoint.X - X, plat::SB_HORZ);
    plat::SendMessage(G.GetHandle(), plat::WM_HSCROLL, MouseScrollSync, 0);
  }
  G.plat::TCustomControl::MouseMove(Shift, X, Y);
}

// ---- Release ----

void TGridPointer::MouseUp(plat::TMouseButton Button, TShiftState Shift, int X, int Y) {
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  const TPoint P(X, Y);
  G.Navigation().ChangingCell() = false;
  const bool WasDowned = FMouseDowned;
  FMouseDowned = false;
  CheckHintPanel();
  if (G.HandleAllocated()) plat::KillTimer(G.GetHandle(), AutoScrollTimer);
  if (FHintPanel && (FHintPanel->GetParent() || FHintPanel->GetParentWindow())) FHintPanel->HideHintPanel();
  FSelfMouseDowned = false;
  if (G.HandleAllocated()) G.GetCanvas()->GetPen()->SetMode(plat::pmCopy);
  if (G.FPopups->Pressed() && ReleaseCellButton(P)) return;
  if (!*Alive) return;
  if (State == gsRowSizing || State == gsColSizing) {
    if (!FinishSizing(X, Y)) return;
  } else if (WasDowned) {
    G.Click();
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
  if (FPtInRect && FPtIndex >= 0 && FPtIndex < G.FCellList->GetCount())
    ReleaseOnCurrentCell(Button, Shift, P);
  else
    ReleaseOnLinkCell(Button, Shift, P);
  if (!*Alive) return;
  FPtInRect = false;
  FPtIndex = -1;
  FLinkDownPoint = TPoint(-1, -1);
  G.plat::TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TGridPointer::ReleaseCellButton(const TPoint& P) {
  const int R = G.FPopups->PressRow(), C = G.FPopups->PressCol();
  if (G.ErrorRowCol(R, C)) {
    G.FPopups->EndPress();
    return false;
  }
  TRect Rect;
  const TCellType T = G.TestCellType(R, C, Rect);
  if (T == ctSpinEdit) {
    // Stops the spin timer and repaints the button released.
    G.FPopups->EndPress();
    return true;
  }
  G.FPopups->ForgetPress();
  if (T != ctCombo && T != ctButton && T != ctDate) return false;
  G.RefreshCell(R, C);
  if (!G.OverCellButton(Rect, P) || !G.CellCanEdit(R, C)) return true;
  switch (T) {
    case ctCombo: {
      // The drop-down's handlers (OnGetCellData, a lookup list's rows) may
      // free the grid.
      const TEventToken Token = G.EventToken();
      G.InitPopupList(R, C);
      if (!Token.GridAlive()) return true;
      G.DropDownPopupList();
      if (!Token.GridAlive()) return true;
      TCellInfo* Cell = G.PeekCell(R, C);
      TVeltStrings* Items = Cell ? Cell->PeekItems() : nullptr;
      if (G.OnButtonClick && (!Items || Items->GetCount() == 0)) G.OnButtonClick(&G, R, C);
      break;
    }
    case ctButton:
      if (G.OnButtonClick) G.OnButtonClick(&G, R, C);
      break;
    default:
      G.Popups().DropDownPopupCalendar(R, C);
      if (G.HandleAllocated()) plat::SetFocus(G.GetHandle());
      break;
  }
  return true;
}

void TGridPointer::EndDragSelection(const TPoint& P) {
  if (State != gsSelecting) return;
  const TRowCol Anchor = OldMoveSelRowCol;
  MoveDownRowCol = Anchor;
  int R = Anchor.Row, C = Anchor.Col;
  if (G.ErrorRowCol(R, C)) {
    State = G.ViewState().SelBegin().Row != -1 ? gsSelection : gsNormal;
    return;
  }
  G.GetRealRowCol(R, C);
  if (!PtNearRect(G.CellRect(R, C), P)) {
    State = G.ViewState().SelBegin().Row != -1 ? gsSelection : gsNormal;
    return;
  }
  // Released where it began: no area is left, also when the drag went out
  // and came back.
  G.ClearSelection();
  State = gsNormal;
  OldMaxMoveSelRowCol = OldMinMoveSelRowCol = TRowCol{-1, -1};
  G.SelectRow();
}

void TGridPointer::ReleaseOnCurrentCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  int R = G.GetRowByIndex(FPtIndex), C = G.GetColByIndex(FPtIndex);
  G.GetRealRowCol(R, C);
  if (!PtNearRect(G.CellRect(R, C), P)) return;
  FPtInRect = false;
  if (Button != plat::mbLeft) return;
  if (!G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) G.RestoreFocus();
  const bool Ctrl = Shift.Contains(plat::ssCtrl);
  const bool Editing = G.FOptions.Contains(vgoEditing);
  const bool ReadOnly = G.InternalCellReadOnly(R, C);
  const TCellType ColumnType = G.GetCellType(R, C);
  TCellInfo* Cell = G.PeekCell(R, C);
  if (!Cell && !ReadOnly && Editing &&
      (ColumnType == ctCheckBox || ColumnType == ctRadioButton || (ColumnType == ctHyperLink && Ctrl)))
    Cell = G.Cells(R, C);
  if (!Cell) {
    // The column and data part alone, which OnGetReadOnly cannot lift.
    TVeltColumn* Column = G.Columns(C);
    const bool ColumnReadOnly =
        (Column && Column->GetReadOnly()) || G.DataCellReadOnly(R, C) || G.CellIsReadOnly(R, C);
    if (!ReadOnly && Editing && EditableColumnType(ColumnType) && !ColumnReadOnly) {
      G.ShowEditor();
    } else if (ColumnType == ctHyperLink && !Ctrl) {
      if (OpenHyperLinkAt(R, C) && G.HandleAllocated()) G.DrawFocusRect(G.GetCanvas());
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
        G.ShowEditor();
      else if (!Ctrl)
        OpenHyperLinkAt(R, C);
      break;
    default:
      if (!ReadOnly) {
        G.ShowEditor();
      } else if (G.HandleAllocated()) {
        G.UpdateCell(G.GetCanvas(), Cell, 0, 0, false, true);
        G.DrawFocusRect(G.GetCanvas());
      }
      break;
  }
}

void TGridPointer::ReleaseOnLinkCell(plat::TMouseButton Button, TShiftState Shift, const TPoint& P) {
  int R = FLinkDownPoint.X, C = FLinkDownPoint.Y;
  if (Button != plat::mbLeft || Shift.Contains(plat::ssCtrl) || G.ErrorRowCol(R, C)) return;
  G.GetRealRowCol(R, C);
  if (!PtNearRect(G.CellRect(R, C), P)) return;
  TCellInfo* Cell = G.PeekCell(R, C);
  if ((Cell ? Cell->GetCellType() : G.GetCellType(R, C)) == ctHyperLink) OpenHyperLinkAt(R, C);
}

// ---- What a click does to a cell ----

void TGridPointer::ToggleCheckBox(TCellInfo* Cell) {
  // The cell reports the change itself (OnChange and OnUpdateData with its
  // own row and column), once.
  Cell->SetChecked(!Cell->GetChecked());
}

void TGridPointer::TakeRadioItem(TCellInfo* Cell, const TPoint& P) {
  const int Item = G.GetRadioButton(Cell->GetRow(), Cell->GetCol(), P);
  // SetItemIndex reports the change (OnChange and OnUpdateData).
  if (Item != -1 && Item != Cell->GetItemIndex()) Cell->SetItemIndex(Item);
}

UnicodeString TGridPointer::HyperLinkText(int ARow, int ACol) {
  TCellInfo* Cell = G.PeekCell(ARow, ACol);
  UnicodeString Text = Cell ? Cell->GetText() : UnicodeString();
  if (G.OnGetText) G.OnGetText(&G, ARow, ACol, Text);
  return Text;
}

bool TGridPointer::OpenHyperLinkAt(int ARow, int ACol) {
  const TEventToken Token = G.EventToken();
  const UnicodeString Link = HyperLinkText(ARow, ACol);
  if (!Token.GridAlive()) return false;
  OpenHyperLink(Link);
  return true;
}

void TGridPointer::OpenHyperLink(const UnicodeString& Text) {
  if (Text.empty()) return;
  plat::ShellExecuteW(G.HandleAllocated() ? G.GetHandle() : nullptr, u"open", Text, UnicodeString(), UnicodeString(),
                      plat::SW_SHOWNORMAL);
}

// ---- Click and double click ----

void TGridPointer::Click() {
  const TEventToken Token = G.EventToken();
  G.plat::TCustomControl::Click();  // OnClick may free the grid
  if (!Token.GridAlive() || G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  const TRowInfo Info = G.RowAxis().Fields(G.ViewState().Row());
  if (Info.RowType != 1 || G.ViewState().Col() != Info.GroupedCol - 1) return;
  const TRect Cell = G.CellRect(G.ViewState().Row(), G.ViewState().Col());
  const TRect Glyph(Cell.Left + 4, Cell.Top + 4, Cell.Left + 13, Cell.Top + 13);
  TPoint Now;
  plat::GetCursorPos(&Now);
  Now = G.ScreenToClient(Now);
  if (PtNearRect(Glyph, FMouseDownPoint) && PtNearRect(Glyph, Now)) G.ClickGroupHeader();
}

void TGridPointer::DblClick() {
  const TEventToken Token = G.EventToken();
  G.plat::TCustomControl::DblClick();  // OnDblClick may free the grid
  if (!Token.GridAlive()) return;
  TPoint P;
  plat::GetCursorPos(&P);
  P = G.ScreenToClient(P);
  int Col = -1;
  if (G.FOptions.Contains(vgoColSizing) && G.ToMoveCol(P, Col)) {
    if (TVeltColumn* Column = G.Columns(Col)) Column->AutoWidth();
    // The press that follows neither selects nor opens the editor.
    throw plat::EAbort(UnicodeString());
  }
  if (G.ErrorRowCol(G.ViewState().Row(), G.ViewState().Col())) return;
  const TRowInfo Info = G.RowAxis().Fields(G.ViewState().Row());
  if (Info.RowType == 1 && G.ViewState().Col() == Info.GroupedCol - 1) G.ClickGroupHeader();
}

// ---- Cancel mode ----

void TGridPointer::CancelPress() {
  if (G.HandleAllocated()) plat::KillTimer(G.GetHandle(), AutoScrollTimer);
  G.Navigation().ChangingCell() = false;
  FMouseDowned = FSelfMouseDowned = false;
  FPtInRect = false;
  FPtIndex = -1;
  FLinkDownPoint = TPoint(-1, -1);
  G.FPopups->EndPress();
}

}  // namespace velt
