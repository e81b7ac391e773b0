// The grid's side of editing in place: whether the current cell may be
// edited, which editor serves it, opening and placing the editor, the text
// flowing back into the cell while the user types and when the editor
// closes, and what a commit sets off.

#include "grid/VeltGrid.h"
#include "grid/GridAxis.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "grid/OperationQueue.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceSpinEditor.h"
#include "grid/edit/PopupDataList.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/db/DataSet.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::TRect;
using plat::UnicodeString;

namespace {

bool EditableType(TCellType T) {
  return T == ctEdit || T == ctCombo || T == ctButton || T == ctDate || T == ctRichEdit || T == ctSpinEdit ||
         T == ctMemo;
}

bool WindowShown(plat::TWinControl* Control) {
  return Control && Control->HandleAllocated() && plat::IsWindowVisible(Control->GetHandle());
}

}  // namespace

// ---- Read-only rules ----

// Read-only tests: of a cell object; of a position where a position
// without a cell object takes its column's ReadOnly (pasting, cell-block
// loading); of a position for navigation and structure changes (true for
// a bad position, the column not consulted). OnGetReadOnly has the last
// word in each.
bool TCustomVeltGrid::CellReadOnly(TCellInfo* Cell) {
  if (!Cell) return true;
  int R = Cell->GetRow(), C = Cell->GetCol();
  bool ReadOnly = Cell->GetReadOnly() || !FOptions.Contains(vgoEditing) || DataCellReadOnly(R, C) ||
                  CellIsReadOnly(R, C);
  if (OnGetReadOnly && !FEditing->Resuming()) OnGetReadOnly(this, R, C, ReadOnly);
  return ReadOnly;
}

bool TCustomVeltGrid::InternalCellReadOnly(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return CellReadOnly(Cell);
  TVeltColumn* Column = Columns(ACol);
  bool ReadOnly = (Column && Column->GetReadOnly()) || !FOptions.Contains(vgoEditing) ||
                  DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
  if (OnGetReadOnly && !FEditing->Resuming()) OnGetReadOnly(this, ARow, ACol, ReadOnly);
  return ReadOnly;
}

bool TCustomVeltGrid::GetCellReadOnly(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return CellReadOnly(Cell);
  bool ReadOnly = !FOptions.Contains(vgoEditing) || DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
  if (OnGetReadOnly && !FEditing->Resuming()) OnGetReadOnly(this, ARow, ACol, ReadOnly);
  return ReadOnly;
}

bool TEditSession::EmptyPositionEditable(int ARow, int ACol) {
  bool ReadOnly = FGrid.DataCellReadOnly(ARow, ACol) || FGrid.CellIsReadOnly(ARow, ACol);
  if (FGrid.OnGetReadOnly && !Resuming()) FGrid.OnGetReadOnly(&FGrid, ARow, ACol, ReadOnly);
  return FGrid.GetOptions().Contains(vgoEditing) && EditableType(FGrid.GetCellType(ARow, ACol)) && !ReadOnly;
}

TCellInfo* TEditSession::EditCell(int ARow, int ACol) {
  if (FGrid.ErrorRowCol(ARow, ACol)) return nullptr;
  TCellInfo* Cell = FGrid.Cells(ARow, ACol);
  if (Cell && !Cell->GetNeedDraw() && !FGrid.ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol()))
    Cell = FGrid.Cells(Cell->GetMergeRow(), Cell->GetMergeCol());
  return Cell;
}

// ---- Opening ----

void TCustomVeltGrid::Edit() {
  if (GetEditorMode() || ErrorRowCol(FView.Row(), FView.Col())) return;
  if (!PeekCell(FView.Row(), FView.Col()) && !FEditing->EmptyPositionEditable(FView.Row(), FView.Col())) return;
  TCellInfo* Cell = FEditing->EditCell(FView.Row(), FView.Col());
  if (!Cell || CellReadOnly(Cell)) return;
  TCellType T = Cell->GetCellType();
  if (T == ctCheckBox || T == ctRadioButton) return;
  const TEventToken Token = EventToken();
  RestoreFocus();  // the old cell's repaint may free the grid
  if (!Token.GridAlive()) return;
  if (CanFocus() && HandleAllocated() && plat::IsWindowEnabled(GetHandle()) && plat::IsWindowVisible(GetHandle()))
    plat::SetFocus(GetHandle());
  ShowEditor();
}

void TCustomVeltGrid::ShowEditor() {
  if (FEditing->KeyFired() && HandleAllocated()) {
    plat::PostMessage(GetHandle(), WM_SHOWEDITOR, 0, 0);
    FQueue->ExpectShowEditor();  // the key's step goes on until it opens
  } else
    InternalShowEditor();
}

void TCustomVeltGrid::ShowEditorChar(plat::WideChar Ch, const std::function<void()>& EndKeyScope) {
  const TEventToken Token = EventToken();
  // Keys typed while the editor opens (a handler of its opening pumped
  // messages) are kept, and follow this one.
  FEditing->BeginKeyOpen();
  try {
    ShowEditor();
  } catch (...) {
    if (Token.GridAlive()) FEditing->EndKeyOpen();
    throw;
  }
  if (!Token.GridAlive()) return;
  const std::u16string Following = FEditing->EndKeyOpen();
  if (!GetEditorMode()) return;
  // The key came to the focused grid; a handler of its opening
  // (OnGetReadOnly asked before the editor opens) gave the focus to another
  // control or form for good: the editor commits, and the key reaches no
  // cell.
  if (!FEditing->FocusInGrid()) {
    HideEditor();
    return;
  }
  // The structure edits the opening's handlers asked for (a data set's
  // BeforeEdit or AfterEdit sorting, shrinking the columns) run now, before
  // the character: the editor follows its row through them, and the
  // character goes into it wherever it now stands, or nowhere once its row
  // or column went. The whole typed text lands in one editor, never a part
  // in the cell and the rest elsewhere.
  if (EndKeyScope) {
    EndKeyScope();
    if (!Token.GridAlive() || !GetEditorMode()) return;
  }
  // The structure edits OnChange asks for meanwhile wait until the
  // characters are in the editor, so that a commit they force stores what
  // was typed, in the cell it was typed into.
  TOperationScope Scope(*this);
  FEditing->SetDirectInputEdit(true);
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return;
  GetRealRowCol(R, C);
  TCellInfo* Cell = Cells(R, C);
  if (!Cell) return;
  if (Cell->GetCellType() == ctCombo && !Cell->GetDirectInput()) return;
  plat::TWinControl* Target = nullptr;
  if (FEditing->EditType() == ectEdit) {
    if (TInplaceEditor* E = FEditing->Editor()) {
      // The character replaces the whole text in one change: no handler
      // sees the cell emptied by a key that was typed.
      E->SelectAll();
      Target = E;
    }
  } else {
    // The rich-text and memo editors append: the caret goes after the text.
    plat::TCustomMemo* Memo = FEditing->EditType() == ectRichEdit
                                  ? static_cast<plat::TCustomMemo*>(FEditing->RichEditor())
                                  : FEditing->MemoEditor();
    if (Memo && Memo->HandleAllocated()) {
      Memo->SetSelStart(static_cast<int>(Memo->GetText().size()));
      Target = Memo;
    }
  }
  if (!Target || !Target->HandleAllocated()) {
    if (OnChange) OnChange(this, R, C);
    return;
  }
  // The editor's change reports each character (OnChange). A handler may
  // close or replace the editor meanwhile: the kept keys go to the editor
  // open on this cell, or nowhere.
  plat::SendMessage(Target->GetHandle(), plat::WM_CHAR, static_cast<plat::WPARAM>(Ch), 0);
  for (char16_t Next : Following) {
    if (!Token.GridAlive() || !GetEditorMode()) return;
    plat::TWinControl* E = FEditing->Active();
    if (!E || !E->HandleAllocated()) return;
    plat::SendMessage(E->GetHandle(), plat::WM_CHAR, static_cast<plat::WPARAM>(Next), 0);
  }
}

void TEditSession::FollowEditorCell() {
  if (!FGrid.CanEditShow()) return;
  auto Follow = [this](auto* E) {
    if (E && !FGrid.ErrorRowCol(E->FRow, E->FCol)) E->UpdatePos(FGrid.CellEditRect(E->FCol, E->FRow));
  };
  switch (EditType()) {
    case ectRichEdit: Follow(RichEditor()); break;
    case ectMemo: Follow(MemoEditor()); break;
    default: Follow(Editor()); break;
  }
}

bool TCustomVeltGrid::CanEditShow() {
  return GetEditorMode() && !GetComponentState().Contains(plat::csDesigning) && HandleAllocated() &&
         (FOptions.Contains(vgoAlwaysShowEditor) || IsActiveControl());
}

TInplaceEditor* TCustomVeltGrid::CreateEditor() {
  auto* E = new TInplaceEditorList(this);
  if (!GetComponentState().Contains(plat::csDesigning)) E->GetPickList();
  return E;
}

TInplaceEditor* TCustomVeltGrid::CreateSpinEditor() { return new TInplaceSpinEditor(this); }

TVeltRichEdit* TCustomVeltGrid::GetRichEdit() {
  TInplaceRichEdit* E = FEditing->RichEditor();
  return GetEditorMode() && FEditing->EditType() == ectRichEdit && WindowShown(E) ? E : nullptr;
}

// ---- The editing session (edit/EditSession.cpp) ----

void TCustomVeltGrid::InternalShowEditor() {
  const TEventToken Token = EventToken();
  FEditing->Open();
  // A handler of the opening gave the focus to another control or form: the
  // editor commits, as on any loss of the grid's focus.
  if (Token.GridAlive() && FEditing->FocusStaysAway()) HideEditor();
}
void TCustomVeltGrid::HideEditor() { FEditing->Close(); }
void TCustomVeltGrid::HideEdit() { FEditing->HideEdit(); }
void TCustomVeltGrid::UpdateEdit() { FEditing->UpdateEdit(); }
void TCustomVeltGrid::UpdateText() { FEditing->UpdateText(); }
void TCustomVeltGrid::Cancel() { FEditing->Cancel(); }
void TCustomVeltGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  FEditing->SetEditText(ACol, ARow, Value, Force);
}
void TCustomVeltGrid::SetMemoText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  FEditing->SetMemoText(ACol, ARow, Value, Force);
}
void TCustomVeltGrid::SetRichEditText(int ACol, int ARow) { FEditing->SetRichEditText(ACol, ARow); }
bool TCustomVeltGrid::GetEditorMode() const { return FEditing->EditorMode(); }
TInplaceEditor* TCustomVeltGrid::GetEditor() const { return FEditing->Editor(); }

// ---- Texts ----

UnicodeString TCustomVeltGrid::GetEditText(TCellInfo* Cell, UnicodeString Text) {
  if (!Cell) return Text;
  TOperationScope Scope(*this);  // the cell stays while the handlers run
  const int R = Cell->GetRow(), C = Cell->GetCol();
  if (OnGetText) OnGetText(this, R, C, Text);
  if (!Scope.GridAlive()) return Text;
  DeleteThousandSept(Cell, Text);
  // An editor that follows its row opens again on the same edit: the
  // handler had its say when it first opened.
  if (OnEditText && !FEditing->Resuming()) OnEditText(this, R, C, Text);
  return Text;
}

void TCustomVeltGrid::RichEditSelectionChange(plat::TObject*) {
  if (GetEditorMode() && FEditing->EditType() == ectRichEdit && GetRichEdit() && OnRichEditSelectionChange)
    OnRichEditSelectionChange(this);
}

void TCustomVeltGrid::SetColumnTitleFont(plat::TFont* Value) { FColumnTitleFont->Assign(Value); }

// ---- Repainting round a committed cell ----

void TCustomVeltGrid::UpdateRoundCell(plat::TCanvas* Canvas, int ARow, int ACol) {
  TCellInfo* Cell = PeekCell(ARow, ACol);
  if (!Cell) return;
  if (!Cell->GetNeedDraw() && !ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol())) {
    ARow = Cell->GetMergeRow();
    ACol = Cell->GetMergeCol();
    Cell = PeekCell(ARow, ACol);
    if (!Cell) return;
  }
  UpdateCell(Canvas, Cell, 0, 0, false, true);
  int LastRow = ARow + Cell->GetRows() - 1, LastCol = ACol + Cell->GetCols() - 1;
  auto Wide = [&](bool Line, bool Frame, int Width) { return Line && Frame && Width >= 2; };
  bool L = Wide(CellLeftLine(ARow, ACol, nullptr), CellLeftFrame(ARow, ACol, nullptr),
                CellLeftFrameWidth(ARow, ACol, nullptr));
  bool T = Wide(CellTopLine(ARow, ACol, nullptr), CellTopFrame(ARow, ACol, nullptr),
                CellTopFrameWidth(ARow, ACol, nullptr));
  bool Rt = Wide(CellRightLine(ARow, LastCol, nullptr), CellRightFrame(ARow, LastCol, nullptr),
                 CellRightFrameWidth(ARow, LastCol, nullptr));
  bool B = Wide(CellBottomLine(LastRow, ACol, nullptr), CellBottomFrame(LastRow, ACol, nullptr),
                CellBottomFrameWidth(LastRow, ACol, nullptr));
  auto Paint = [&](int R, int C) {
    if (ErrorRowCol(R, C)) return;
    if (TCellInfo* N = PeekCell(R, C)) UpdateCell(Canvas, N, 0, 0, false, true);
  };
  if (L && ACol >= 1) Paint(ARow, ACol - 1);
  if (T && ARow >= 1) Paint(ARow - 1, ACol);
  if (Rt && ACol < FCols - 1) Paint(ARow, ACol + 1);
  if (B && ARow < FRows - 1) Paint(ARow + 1, ACol);
  if (L || T) Paint(ARow - 1, ACol - 1);
  if (T || Rt) Paint(ARow - 1, ACol + 1);
  if (Rt || B) Paint(ARow + 1, ACol + 1);
  if (L || B) Paint(ARow + 1, ACol - 1);
}

// ---- Messages ----

void TCustomVeltGrid::WMCommand(plat::TMessage& Message) {
  plat::TCustomControl::Dispatch(Message);
  if (FDestroying || FEditing->LoadText()) return;
  if (plat::HIWORD(static_cast<plat::DWORD>(Message.WParam)) != plat::EN_CHANGE) return;
  auto From = reinterpret_cast<plat::HWND>(Message.LParam);
  auto From_ = [From](plat::TWinControl* E) { return E && E->HandleAllocated() && From == E->GetHandle() && WindowShown(E); };
  bool Ours = From_(FEditing->Editor()) || From_(FEditing->RichEditor()) || From_(FEditing->MemoEditor());
  if (!Ours) return;
  // The text flows into the cell and raises OnChange, whose handler may
  // free the grid (and the editor with it): nothing is touched after that.
  // The structure edits the store's handlers ask for (OnGetReadOnly or
  // OnChange sorting on every call) wait until the live store is over: a
  // queued sort's commit of the editor then stores the whole typed text as
  // a commit, and the editor that follows its row opens again on it, not
  // on the field's value before the last key.
  TOperationScope Scope(*this);
  const TEventToken Token = EventToken();
  FEditing->SetChanging(true);
  try {
    UpdateText();
  } catch (...) {
    if (Token.GridAlive()) FEditing->SetChanging(false);
    throw;
  }
  if (Token.GridAlive()) FEditing->SetChanging(false);
}

void TCustomVeltGrid::CMCancelMode(plat::TMessage& Message) {
  FPopups->HideCalendar(true);
  if (FPopups->ListVisible() && reinterpret_cast<plat::TControl*>(Message.LParam) != FPopups->ActiveList())
    FPopups->CloseUp(false);
  if (GetEditorMode()) {
    plat::TWinControl* E = EditSession().Active();
    if (E && E->HandleAllocated()) {
      plat::TMessage Copy = Message;
      E->WindowProc(Copy);
    }
  }
  plat::TCustomControl::Dispatch(Message);
  if (!FDestroying) CancelMode();
}

void TCustomVeltGrid::DoExit() {
  // The focus has left the grid and its editors: the open editor commits,
  // so that nothing typed waits in an editor while the form saves.
  if (GetEditorMode() && !FOptions.Contains(vgoAlwaysShowEditor)) HideEditor();
  plat::TCustomControl::DoExit();
}

// ---- Whether a cell may be edited, and its editor's button kind ----

// Whether the cell may be edited at all: a valid position that is not
// read-only and whose type takes an editor (a position without a cell
// object also needs vgoEditing; it is created when it passes).
bool TCustomVeltGrid::CellCanEdit(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return false;
  GetRealRowCol(ARow, ACol);
  TCellInfo* Cell = PeekCell(ARow, ACol);
  if (!Cell) {
    bool ReadOnly = DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
    if (OnGetReadOnly && !FEditing->Resuming()) OnGetReadOnly(this, ARow, ACol, ReadOnly);
    if (ReadOnly || !FOptions.Contains(vgoEditing)) return false;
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
    Cell = Cells(ARow, ACol);
  }
  if (CellReadOnly(Cell)) return false;
  return Cell->GetCellType() != ctCheckBox && Cell->GetCellType() != ctRadioButton;
}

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

// A lookup field whose key the grid can write chooses from the lookup list;
// any other cell's type decides.
TEditStyle TCustomVeltGrid::GetEditStyle(int ACol, int ARow) {
  if (ErrorRowCol(ARow, ACol)) return esSimple;
  auto* L = dynamic_cast<TInplaceEditorList*>(FEditing->Editor());
  if (L) L->FUseDataList = false;
  if (lookuplist::ListField(*this, ARow, ACol)) {
    if (L) L->FUseDataList = true;
    return esPickList;
  }
  return StyleOfCell(Cells(ARow, ACol));
}

TEditStyle TCustomVeltGrid::GetSelfEditStyle(int ACol, int ARow) {
  if (ErrorRowCol(ARow, ACol)) return esSimple;
  FEditing->SetUseDataList(false);
  if (lookuplist::ListField(*this, ARow, ACol)) {
    FEditing->SetUseDataList(true);
    return esPickList;
  }
  return StyleOfCell(Cells(ARow, ACol));
}

}  // namespace velt
