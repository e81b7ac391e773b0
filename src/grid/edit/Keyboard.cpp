// The grid's keyboard: the key table, Enter, typed characters and the
// dialog code. Keys typed into an open editor reach the editor first, which
// hands the navigation keys back here.
#include "grid/VeltGrid.h"

#include "foundation/Veltconsts.h"
#include "grid/InnerPanel.h"
#include "grid/edit/CellPopups.h"
#include "grid/data/GridDataBinding.h"
#include "grid/edit/InplaceEditor.h"
#include "platform/db/Fields.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TShiftState;
using plat::WORD;

namespace {
const TShiftState kNone{};
const TShiftState kShift{plat::ssShift};
const TShiftState kCtrl{plat::ssCtrl};

// Runs F with Flag set, clearing it again even when an exception passes;
// a grid a handler freed meanwhile is not touched.
template <typename F>
void WithFlag(const velt::TEventToken& Token, bool& Flag, F&& Body) {
  Flag = true;
  try {
    Body();
  } catch (...) {
    if (Token.GridAlive()) Flag = false;
    throw;
  }
  if (Token.GridAlive()) Flag = false;
}
}  // namespace

void TCustomVeltGrid::KeyDown(WORD& Key, TShiftState Shift) {
  if (FPopups->ListVisible()) {  // the grid's own pick list takes the key
    FPopups->DoPopupListKeyDown(Key, Shift);
    return;
  }
  plat::TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  // The data set's handlers (an edit or an append the key opens) may free
  // the grid: nothing of it is touched then.
  const TEventToken Token = EventToken();
  FKeyFired = FChangingCell = true;
  try {
    DoKeyDown(Key, Shift, false);
  } catch (...) {
    if (Token.GridAlive()) FKeyFired = FChangingCell = false;
    throw;
  }
  if (Token.GridAlive()) FKeyFired = FChangingCell = false;
}

void TCustomVeltGrid::KeyUp(WORD& Key, TShiftState Shift) {
  if (FPopups->ListVisible()) {
    DoPopupListKeyUp(Key, Shift);
    return;
  }
  plat::TCustomControl::KeyUp(Key, Shift);
}

void TCustomVeltGrid::KeyPress(plat::WideChar& Key) {
  if (FDoKeyExit) {
    FDoKeyExit = false;
    return;
  }
  plat::TCustomControl::KeyPress(Key);
  WithFlag(EventToken(), FKeyFired, [&] {
    if (Key == 13) EnterKey(Key);
  });
}

void TCustomVeltGrid::EnterKey(plat::WideChar& Key) {
  if (UseTabTarget()) return;
  TCellInfo* Cell = ErrorRowCol(FRow, FCol) ? nullptr : PeekCell(FRow, FCol);
  TCellType Type = GetCellType(FRow, FCol);
  bool TextEditor = Type == ctRichEdit || Type == ctMemo;
  if (FMoveDirEnter == mdNone) {
    if (!FEditorMode) {
      if (!(Cell && Cell->GetFixCell())) Edit();
    } else if (!TextEditor) {
      HideEditor();
    }
    // A check box toggles only when it may be changed, as with the mouse.
    if (Cell && Cell->GetCellType() == ctCheckBox && !CellReadOnly(Cell)) Cell->SetChecked(!Cell->GetChecked());
    Key = 0;
    return;
  }
  if (FEditorMode && TextEditor) return;  // the editor takes the line break
  if (FEditorMode) {
    const TEventToken Token = EventToken();
    HideEditor();  // the commit's handlers may free the grid
    if (!Token.GridAlive()) return;
  }
  static const WORD Arrows[] = {0, plat::VK_LEFT, plat::VK_UP, plat::VK_RIGHT, plat::VK_DOWN};
  WORD Arrow = Arrows[FMoveDirEnter];
  if (FMoveDirEnter == mdLeft && ErrorRowCol(FRow, FCol)) return;
  WithFlag(EventToken(), FChangingCell, [&] { DoKeyDown(Arrow, kNone, true); });
}

void TCustomVeltGrid::DoKeyDown(WORD& Key, TShiftState Shift, bool FromEnter) {
  using namespace plat;
  if (Key == VK_TAB && Shift == kShift) {
    Key = VK_LEFT;
    Shift = kNone;
  }
  bool Valid = !ErrorRowCol(FRow, FCol);
  bool Extend = Shift == kShift && FOptions.Contains(vgoMultiSelect) && !FOptions.Contains(vgoAlwaysShowEditor);
  bool Editing = FOptions.Contains(vgoEditing);
  switch (Key) {
    case VK_TAB:
      if (!UseTabTarget()) SelectNext();
      break;
    case VK_ESCAPE: EscapeKey(); break;
    case VK_PRIOR: Perform(WM_VSCROLL, SB_PAGEUP, 0); break;
    case VK_NEXT: Perform(WM_VSCROLL, SB_PAGEDOWN, 0); break;
    case VK_END: Perform(WM_VSCROLL, SB_BOTTOM, 0); break;
    case VK_HOME: Perform(WM_VSCROLL, SB_TOP, 0); break;
    case VK_LEFT:
    case VK_UP:
    case VK_DOWN:
      if (Extend)
        ExtendSelection(Key);
      else
        MoveByKey(Key, FromEnter);
      break;
    case VK_RIGHT:
      if (Extend)
        ExtendSelection(Key);
      else
        SelectNext();
      break;
    case VK_INSERT:
      if ((FOptions.Contains(vgoCanInsert) || FOptions.Contains(vgoCanAppend)) && Valid && Editing) InsertKey();
      break;
    case VK_DELETE:
      if (Shift == kCtrl) {
        if (FOptions.Contains(vgoCanDelete) && Editing && Valid) DeleteRowKey();
      } else if (Shift == kNone) {
        DeleteSelection();
      }
      break;
    case 'A':
      // Every cell, from the top-left corner to the bottom-right one.
      if (Shift == kCtrl && FOptions.Contains(vgoCanSelectAll) && FRows > 0 && FCols > 0)
        SelectCells(0, 0, FRows - 1, FCols - 1);
      break;
    case 'C':
      if (Shift == kCtrl && FOptions.Contains(vgoCanCopy)) CopyToClipBoard();
      break;
    case 'F':
      if (Shift == kCtrl && Valid) ShowFindDialog();
      break;
    case 'V':
      if (Shift == kCtrl && FOptions.Contains(vgoCanPaste) && Editing) PasteKey();
      break;
    case 'X':
      if (Shift == kCtrl && FOptions.Contains(vgoCanCut)) CutToClipBoard();
      break;
    case VK_F2:
      if (Valid && !FEditorMode) Edit();
      break;
    default:
      break;
  }
}

bool TCustomVeltGrid::UseTabTarget() {
  if (ErrorRowCol(FRow, FCol)) return false;
  TCellInfo* Cell = PeekCell(FRow, FCol);
  if (!Cell || Cell->GetTabNextRow() == -1 || Cell->GetTabNextCol() == -1) return false;
  int R = Cell->GetTabNextRow(), C = Cell->GetTabNextCol();
  if (ErrorRowCol(R, C)) return false;
  TCellInfo* Target = PeekCell(R, C);
  if (Target && Target->GetFixCell()) return false;
  int Index = R * FCols + C;
  if (EqualCellRect(FRow * FCols + FCol, Index) || !CellCanSetFocus(Index, true)) return false;
  SetFocusCell(R, C);
  return true;
}

// ---- Moving ----

bool TCustomVeltGrid::FindKeyTarget(WORD Key, int& ARow, int& ACol) {
  switch (Key) {
    case plat::VK_LEFT: return FindLeftEnterCell(ARow, ACol);
    case plat::VK_UP: return FindTopEnterCell(ARow, ACol);
    case plat::VK_DOWN: return FindBottomEnterCell(ARow, ACol);
    default: return FindRightEnterCell(ARow, ACol);
  }
}

void TCustomVeltGrid::FocusByKey(WORD Key, int ARow, int ACol, bool Found) {
  int OldR = FRow, OldC = FCol;
  if (Found) {
    if (!LeaveCell(OldR, OldC) || !AskEnterCell(ARow, ACol)) return;
    if (ARow != OldR) {
      if (!FData->CancelUntouchedInsert(Key, ARow, ACol)) return;
      FollowRecord(ARow, ACol);
    }
    if ((ARow != OldR || ACol != OldC) && !HideEditorStaying(ARow, ACol)) return;
    InternalClearSelection();
    FRow = ARow;
    FCol = ACol;
    FFocusIndex = ARow * FCols + ACol;
  }
  GetNearSelectCell(false);
  SelectRow();
  if (FRow == OldR && FCol == OldC) return;
  FKeySelCorner = TRowCol{-1, -1};
  ShowCell(FRow, FCol);
  InternalSetRow(true);
  if (HandleAllocated()) {
    DrawFocusAfterMove();
    Update();
    if (FLeftPanel && FLeftPanel->HandleAllocated()) FLeftPanel->Update();
    if (FTopPanel && FTopPanel->HandleAllocated()) FTopPanel->Update();
    // One more line when the cell is still behind an edge.
    plat::TRect R = CellRect(FRow, FCol);
    if (Key == plat::VK_DOWN && R.Bottom >= GetClientHeight())
      plat::SendMessage(GetHandle(), plat::WM_VSCROLL, plat::SB_LINEDOWN, 0);
    else if (Key == plat::VK_UP && R.Bottom <= GetTopFixSpace())
      plat::SendMessage(GetHandle(), plat::WM_VSCROLL, plat::SB_LINEUP, 0);
    else if (Key == plat::VK_LEFT && R.Right <= GetLeftFixSpace() && FFixColCount <= FCol)
      plat::SendMessage(GetHandle(), plat::WM_HSCROLL, plat::SB_LINELEFT, 0);
  }
  UpdateBoldText();
  if (!Found || ErrorRowCol(FRow, FCol)) return;
  EnteredCell();
}

void TCustomVeltGrid::MoveByKey(WORD Key, bool FromEnter) {
  if (ErrorRowCol(FRow, FCol)) return;
  bool Vertical = Key == plat::VK_UP || Key == plat::VK_DOWN;
  if (Vertical && FInCombo) {
    FInCombo = false;
    return;
  }
  if (Vertical && !FromEnter) {
    // A radio cell steps its item instead, when it may be changed.
    TCellInfo* Cell = PeekCell(FRow, FCol);
    TVeltStrings* Items = Cell && Cell->GetCellType() == ctRadioButton ? Cell->GetItems() : nullptr;
    if (Items && Items->GetCount() > 0) {
      if (!CellReadOnly(Cell)) {
        int I = Cell->GetItemIndex();
        if (Key == plat::VK_DOWN && I < Items->GetCount() - 1) Cell->SetItemIndex(I + 1);
        if (Key == plat::VK_UP) Cell->SetItemIndex(I < 1 ? 0 : I - 1);
      }
      return;
    }
  }
  if (Key == plat::VK_DOWN && !FromEnter && AppendAtEnd()) return;
  int R = FRow, C = FCol;
  bool Found = FindKeyTarget(Key, R, C);
  if (!Found) {
    R = FRow;
    C = FCol;
  }
  FocusByKey(Key, R, C, Found);
}

bool TCustomVeltGrid::AppendAtEnd() {
  if (bool Ended; FData->AppendRecordAtEnd(Ended)) return Ended;
  if (FRow != FRows - 1 || !FOptions.Contains(vgoCanAppend) || !FOptions.Contains(vgoEditing)) return false;
  AppendRow();
  SetRow(FRows - 1);
  return true;
}

// ---- Extending the selection ----

bool TCustomVeltGrid::StepCorner(TRowCol& K, WORD Key) {
  TCellInfo* Cell = PeekCell(K.Row, K.Col);
  switch (Key) {
    case plat::VK_DOWN:
      if (Cell && Cell->GetNeedDraw()) K.Row += Cell->GetRows() - 1;
      if (K.Row >= FRows - 1) return false;
      ++K.Row;
      return true;
    case plat::VK_RIGHT:
      if (Cell && Cell->GetNeedDraw()) K.Col += Cell->GetCols() - 1;
      if (K.Col >= FCols - 1) return false;
      ++K.Col;
      return true;
    case plat::VK_UP:
      if (Cell && !Cell->GetNeedDraw()) K.Row = Cell->GetMergeRow();
      if (K.Row <= 0) return false;
      --K.Row;
      return true;
    default:
      if (Cell && !Cell->GetNeedDraw()) K.Col = Cell->GetMergeCol();
      if (K.Col <= 0) return false;
      --K.Col;
      return true;
  }
}

// The area's far corner (the one the keys, the mouse or SelectCells set
// last) moves; the current cell stays its anchor.
void TCustomVeltGrid::ExtendSelection(WORD Key) {
  if (ErrorRowCol(FRow, FCol)) return;
  TRowCol K = FKeySelCorner;
  if (FMultiSelBegin.Row == -1 || K.Row == -1 || ErrorRow(K.Row)) K.Row = FRow;
  if (FMultiSelBegin.Col == -1 || K.Col == -1 || ErrorCol(K.Col)) K.Col = FCol;
  if (!StepCorner(K, Key)) return;
  // Step on while the area stays the same (merged blocks) or the corner
  // stands on a hidden row or column: one press crosses a hidden run.
  const bool Vertical = Key == plat::VK_UP || Key == plat::VK_DOWN;
  auto OnHidden = [&](const TRowCol& P) { return Vertical ? !GetRowVisible(P.Row) : !GetColVisible(P.Col); };
  for (;;) {
    TCellArea A = InternalGetSelection(FRow, FCol, K.Row, K.Col);
    bool Same = FMultiSelBegin.Row == A.Row1 && FMultiSelBegin.Col == A.Col1 && FMultiSelEnd.Row == A.Row2 &&
                FMultiSelEnd.Col == A.Col2;
    TRowCol Next = K;
    if ((!Same && !OnHidden(K)) || !StepCorner(Next, Key)) break;
    K = Next;
  }
  // A hidden run up to the grid's edge: nothing visible lies beyond it.
  if (OnHidden(K)) return;
  ClearSelection();
  SelectCells(FRow, FCol, K.Row, K.Col);
  FKeySelCorner = K;
}

// ---- Escape, insert, delete, paste ----

void TCustomVeltGrid::EscapeKey() {
  // A cancel runs handlers that may change the grid or free it: what
  // follows each one goes on from the position read again.
  const TEventToken Token = EventToken();
  if (FEditorMode) {
    int R = FRow, C = FCol;
    GetRealRowCol(R, C);
    Cancel();
    if (!Token.GridAlive()) return;
    if (plat::TField* F = FData->BoundField(R, C))
      if (F->GetDataSet()) F->GetDataSet()->Cancel();
  } else if (!ErrorRowCol(FRow, FCol)) {
    if (plat::TField* F = FData->BoundField(FRow, FCol)) {
      if (F->GetDataSet()) F->GetDataSet()->Cancel();
    } else if (GetDataSource() && GetDataSource()->GetDataSet()) {
      plat::TDataSet* DS = GetDataSource()->GetDataSet();
      if (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert) DS->Cancel();
    }
  }
  if (!Token.GridAlive()) return;
  if (State == gsRowSizing || State == gsColSizing)
    CancelMode();
  else if (!ErrorRowCol(FRow, FCol))
    ShowCell(FRow, FCol);
}

bool TCustomVeltGrid::BodyDataSetActive(plat::TDataSet*& DataSet) {
  DataSet = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
  return DataSet && DataSet->GetActive();
}

void TCustomVeltGrid::InsertKey() {
  plat::TDataSet* DS = nullptr;
  if (BodyDataSetActive(DS)) {
    if (FRow >= FTitleRows && FRow < FRows - FFooterRows && DS->CanModify()) {
      if (FOptions.Contains(vgoCanInsert))
        DS->Insert();
      else
        DS->Append();
    }
    return;
  }
  if (FOptions.Contains(vgoCanInsert)) {
    InsertRow(FRow, 1, true);
  } else {
    AppendRow();
    SetRow(FRows - 1);
  }
}

void TCustomVeltGrid::DeleteRowKey() {
  auto Confirmed = [&] {
    if (!FOptions.Contains(vgoConfirmDelete)) return true;
    return MessageBox(SDeleteRecordQuestion(), SErrorCaption(), plat::MB_OKCANCEL | plat::MB_ICONINFORMATION) !=
           plat::IDCANCEL;
  };
  plat::TDataSet* DS = nullptr;
  if (BodyDataSetActive(DS) && DataSetRecordCount(DS)) {
    if (FRow >= FTitleRows && FRow < FRows - FFooterRows && DS->CanModify() && Confirmed()) DS->Delete();
    return;
  }
  if (Confirmed()) DeleteRow(FRow);
}

void TCustomVeltGrid::PasteKey() {
  plat::TDataSet* DS = nullptr;
  if (BodyDataSetActive(DS) && DS->GetRecordCount() != 0 && FRow >= FTitleRows && FRow < FRows - FFooterRows &&
      !DS->CanModify())
    return;
  PasteFromClipBoard(false);
}

// ---- Characters and the dialog code ----

void TCustomVeltGrid::WMChar(plat::TMessage& Message) {
  int R = GetRowByIndex(FFocusIndex), C = GetColByIndex(FFocusIndex);
  auto Ch = static_cast<plat::WideChar>(Message.WParam);
  TCellInfo* Cell = FFocusIndex < 0 ? nullptr : EditCell(R, C);
  bool Default = !Cell;
  if (Cell) {
    TCellType T = Cell->GetCellType();
    Default = T == ctCheckBox || T == ctRadioButton ||
              (Cell->GetFixCell() && !GetComponentState().Contains(plat::csDesigning)) || CellReadOnly(Cell) ||
              (Ch < 32 && Ch != 8);
  }
  if (Default) {
    plat::TCustomControl::Dispatch(Message);
    return;
  }
  if (FFocusIndex >= 0) RestoreFocus();
  ShowCell(Cell->GetRow(), Cell->GetCol());
  ShowEditorChar(Ch);
}

void TCustomVeltGrid::WMGetDlgCode(plat::TMessage& Message) {
  Message.Result = plat::DLGC_WANTARROWS | plat::DLGC_WANTCHARS;
  // Tab on the last Tab position leaves the grid for the form's next control.
  if (!(plat::GetKeyState(plat::VK_TAB) < 0 && IsLastTabCell(FRow, FCol))) Message.Result |= plat::DLGC_WANTTAB;
}

}  // namespace velt
