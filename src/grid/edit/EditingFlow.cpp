// The grid's side of editing in place: whether the current cell may be
// edited, which editor serves it, opening and placing the editor, the text
// flowing back into the cell while the user types and when the editor
// closes, and what a commit sets off.

#include "grid/VeltGrid.h"
#include "grid/GridAxis.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceSpinEditor.h"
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

bool TCustomVeltGrid::CellReadOnly(TCellInfo* Cell) {
  if (!Cell) return true;
  int R = Cell->GetRow(), C = Cell->GetCol();
  bool ReadOnly = Cell->GetReadOnly() || !FOptions.Contains(vgoEditing) || DataCellReadOnly(R, C) ||
                  CellIsReadOnly(R, C);
  if (OnGetReadOnly) OnGetReadOnly(this, R, C, ReadOnly);
  return ReadOnly;
}

bool TCustomVeltGrid::InternalCellReadOnly(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return CellReadOnly(Cell);
  TVeltColumn* Column = Columns(ACol);
  bool ReadOnly = (Column && Column->GetReadOnly()) || !FOptions.Contains(vgoEditing) ||
                  DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
  if (OnGetReadOnly) OnGetReadOnly(this, ARow, ACol, ReadOnly);
  return ReadOnly;
}

bool TCustomVeltGrid::GetCellReadOnly(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return true;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return CellReadOnly(Cell);
  bool ReadOnly = !FOptions.Contains(vgoEditing) || DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
  if (OnGetReadOnly) OnGetReadOnly(this, ARow, ACol, ReadOnly);
  return ReadOnly;
}

bool TCustomVeltGrid::EmptyPositionEditable(int ARow, int ACol) {
  bool ReadOnly = DataCellReadOnly(ARow, ACol) || CellIsReadOnly(ARow, ACol);
  if (OnGetReadOnly) OnGetReadOnly(this, ARow, ACol, ReadOnly);
  return FOptions.Contains(vgoEditing) && EditableType(GetCellType(ARow, ACol)) && !ReadOnly;
}

TCellInfo* TCustomVeltGrid::EditCell(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return nullptr;
  TCellInfo* Cell = Cells(ARow, ACol);
  if (Cell && !Cell->GetNeedDraw() && !ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol()))
    Cell = Cells(Cell->GetMergeRow(), Cell->GetMergeCol());
  return Cell;
}

// ---- Opening ----

void TCustomVeltGrid::Edit() {
  if (FEditorMode || ErrorRowCol(FRow, FCol)) return;
  if (!PeekCell(FRow, FCol) && !EmptyPositionEditable(FRow, FCol)) return;
  TCellInfo* Cell = EditCell(FRow, FCol);
  if (!Cell || CellReadOnly(Cell)) return;
  TCellType T = Cell->GetCellType();
  if (T == ctCheckBox || T == ctRadioButton) return;
  RestoreFocus();
  if (CanFocus() && HandleAllocated() && plat::IsWindowEnabled(GetHandle()) && plat::IsWindowVisible(GetHandle()))
    plat::SetFocus(GetHandle());
  ShowEditor();
}

void TCustomVeltGrid::ShowEditor() {
  if (FKeyFired && HandleAllocated())
    plat::PostMessage(GetHandle(), WM_SHOWEDITOR, 0, 0);
  else
    InternalShowEditor();
}

void TCustomVeltGrid::InternalShowEditor() {
  // Handlers run below while the editor is set up for one cell
  // (OnGetReadOnly, the data set's BeforeEdit and AfterEdit,
  // OnDrawCellColor, OnGetCellData, OnGetText): what they change of the
  // structure waits for the editor to stand, so the cell stays.
  TOperationScope Scope(*this);
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return;
  GetRealRowCol(R, C);
  if (!PeekCell(R, C) && !EmptyPositionEditable(R, C)) return;
  TCellInfo* Cell = Cells(R, C);
  if (!Cell || CellReadOnly(Cell) || !Scope.GridAlive()) return;
  TCellType T = Cell->GetCellType();
  if (T == ctCheckBox || T == ctRadioButton) return;
  FEditorMode = true;
  FBeforeText = Cell->GetText();
  OpenBoundField(R, C);
  if (!Scope.GridAlive()) return;
  FEditType = T == ctRichEdit ? ectRichEdit : T == ctMemo ? ectMemo : ectEdit;
  if (FEditType == ectRichEdit) {
    // A cell without rich text leaves the stream empty: its plain text is
    // as empty as an emptied editor's.
    FBeforeStream->Clear();
    if (Cell->GetRichStream()) Cell->SaveRichTextToStream(FBeforeStream.get());
  }
  FShowingEdit = true;
  try {
    UpdateEdit();
  } catch (...) {
    if (Scope.GridAlive()) FShowingEdit = false;
    throw;
  }
  if (!Scope.GridAlive()) return;
  FShowingEdit = false;
  FDirectInputEdit = false;
  if (OnShowEditor) OnShowEditor(this, R, C);
}

plat::TField* TCustomVeltGrid::BoundField(int ARow, int ACol) {
  if (plat::TField* F = MasterDBField(ARow, ACol)) return F;
  if (IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = Columns(ACol)) return Column->GetField();
  return nullptr;
}

void TCustomVeltGrid::OpenBoundField(int ARow, int ACol) {
  FEditText = UnicodeString();
  bool Master = MasterDBField(ARow, ACol) != nullptr;
  plat::TField* F = BoundField(ARow, ACol);
  if (!F) return;
  FEditText = GetFieldText(F);
  (Master ? FMasterLinkModified : FBodyLinkModified) = false;
  plat::TDataSet* DS = F->GetDataSet();
  bool Blob = F->IsBlob() && F->GetDataType() != plat::ftMemo && F->GetDataType() != plat::ftFmtMemo;
  if (!F->CanModify() || Blob || !DS) return;
  // The data set's handlers may free the grid: nothing of it is touched then.
  const TEventToken Token = EventToken();
  FEditChanging = true;
  try {
    DS->Edit();
  } catch (...) {
    if (Token.GridAlive()) FEditChanging = false;
    throw;
  }
  if (Token.GridAlive()) FEditChanging = false;
}

void TCustomVeltGrid::ShowEditorChar(plat::WideChar Ch) {
  const TEventToken Token = EventToken();
  ShowEditor();
  if (!Token.GridAlive() || !FEditorMode) return;
  FDirectInputEdit = true;
  int R = GetRealRow(), C = GetRealCol();
  if (ErrorRowCol(R, C)) return;
  GetRealRowCol(R, C);
  TCellInfo* Cell = Cells(R, C);
  if (!Cell) return;
  if (Cell->GetCellType() == ctCombo && !Cell->GetDirectInput()) return;
  plat::TWinControl* Target = nullptr;
  if (FEditType == ectEdit) {
    if (FEdit) {
      FEdit->SetText(UnicodeString());
      Target = FEdit;
    }
  } else {
    // The rich-text and memo editors append: the caret goes after the text.
    plat::TCustomMemo* Memo = FEditType == ectRichEdit ? static_cast<plat::TCustomMemo*>(FRichEdit) : FMemoEdit;
    if (Memo && Memo->HandleAllocated()) {
      Memo->SetSelStart(static_cast<int>(Memo->GetText().size()));
      Target = Memo;
    }
  }
  if (Target && Target->HandleAllocated())
    plat::PostMessage(Target->GetHandle(), plat::WM_CHAR, static_cast<plat::WPARAM>(Ch), 0);
  if (OnChange) OnChange(this, R, C);
}

plat::TWinControl* TCustomVeltGrid::ActiveEditor() const {
  switch (FEditType) {
    case ectRichEdit: return FRichEdit;
    case ectMemo: return FMemoEdit;
    default: return FEdit;
  }
}

void TCustomVeltGrid::FollowEditorCell() {
  if (!CanEditShow()) return;
  auto Follow = [this](auto* E) {
    if (E && !ErrorRowCol(E->FRow, E->FCol)) E->UpdatePos(CellEditRect(E->FCol, E->FRow));
  };
  switch (FEditType) {
    case ectRichEdit: Follow(FRichEdit); break;
    case ectMemo: Follow(FMemoEdit); break;
    default: Follow(FEdit); break;
  }
}

bool TCustomVeltGrid::CanEditShow() {
  return FEditorMode && !GetComponentState().Contains(plat::csDesigning) && HandleAllocated() &&
         (FOptions.Contains(vgoAlwaysShowEditor) || IsActiveControl());
}

TInplaceEditor* TCustomVeltGrid::CreateEditor() {
  auto* E = new TInplaceEditorList(this);
  if (!GetComponentState().Contains(plat::csDesigning)) E->GetPickList();
  return E;
}

TInplaceEditor* TCustomVeltGrid::CreateSpinEditor() { return new TInplaceSpinEditor(this); }

TVeltRichEdit* TCustomVeltGrid::GetRichEdit() {
  return FEditorMode && FEditType == ectRichEdit && WindowShown(FRichEdit) ? FRichEdit : nullptr;
}

void TCustomVeltGrid::UpdateEdit() {
  int R = FRow, C = FCol;
  if (ErrorRowCol(R, C)) return;
  GetRealRowCol(R, C);
  if (!CanEditShow()) return;
  TCellInfo* Cell = Cells(R, C);
  if (FEditType == ectRichEdit) {
    UpdateRichEdit(Cell, R, C);
    return;
  }
  if (FEditType == ectMemo) {
    UpdateMemoEdit(Cell, R, C);
    return;
  }
  // A spin cell needs the spin editor and any other cell the other one; an
  // editor of the wrong class is committed before it is freed.
  const bool SpinCell = Cell->GetCellType() == ctSpinEdit;
  if (FEdit && (dynamic_cast<TInplaceSpinEditor*>(FEdit) != nullptr) != SpinCell) {
    // The old editor may be running its own key or step: it goes after
    // this message.
    TInplaceEditor* Old = FEdit;
    const TEventToken Token = EventToken();
    HideEdit();
    if (!Token.GridAlive()) return;
    if (FEdit == Old) FEdit = nullptr;
    RetireEditor(Old);
    Cell = CellAfterEvent(Token, R, C);
    if (!Cell || !FEditorMode) return;
  }
  bool SetUp = false;
  if (!FEdit) {
    FEdit = SpinCell ? CreateSpinEditor() : CreateEditor();
    FEdit->SetGrid(this);
    FEdit->SetParent(this);
    SetUp = true;
  } else if (FEdit->FRow != R || FEdit->FCol != C) {
    HideEdit();
    SetUp = CanEditShow();
  }
  bool UnderMouse = false;
  if (SetUp) {
    if (!SetUpEditor(Cell)) return;
    UnderMouse = !FOptions.Contains(vgoSelAllOnEdit) && FEdit->GetEditMask().empty() && !Cell->GetWordWrap() &&
                 !Cell->GetVerticalText() && !Cell->GetAutoHeight();
  }
  if (auto* Spin = dynamic_cast<TInplaceSpinEditor*>(FEdit)) Spin->SetIncrement(Cell->GetIncrement());
  SkinEditor(FEdit);  // set up (a new window, perhaps) and not yet skinned
  if (!CanEditShow()) return;
  FEdit->Move(CellEditRect(C, R));
  if (UnderMouse) PlaceCaretUnderMouse(FEdit);
}

template <class TEditor>
bool TCustomVeltGrid::SetUpMultiLine(TEditor* E, TCellInfo* Cell, int R, int C) {
  const TEventToken Token = EventToken();
  E->FRow = R;
  E->FCol = C;
  const bool ReadOnly = CellReadOnly(Cell);
  if (!Token.GridAlive()) return false;
  E->SetReadOnly(ReadOnly);
  E->SetEnabled(!ReadOnly);
  E->SetWordWrap(Cell->GetWordWrap());
  E->SetDirectInput(Cell->GetDirectInput());
  E->UpdateContents();
  if (!Token.GridAlive()) return false;
  E->SetHideSelection(false);
  E->SetScrollBars(Cell->GetWordWrap() ? plat::ssVertical : plat::ssBoth);
  const TColor Color = EditorColor(Cell, false);
  if (!Token.GridAlive()) return false;
  E->SetColor(Color);
  return true;
}

void TCustomVeltGrid::UpdateRichEdit(TCellInfo* Cell, int R, int C) {
  bool SetUp = false;
  if (!FRichEdit) {
    FRichEdit = new TInplaceRichEdit(this);
    FRichEdit->SetGrid(this);
    FRichEdit->SetParent(this);
    FRichEdit->OnSelectionChange = [this](plat::TObject* Sender) { RichEditSelectionChange(Sender); };
    SetUp = true;
  } else if (FRichEdit->FRow != R || FRichEdit->FCol != C) {
    HideEdit();
    SetUp = CanEditShow();
  }
  if (SetUp) {
    TInplaceRichEdit* E = FRichEdit;
    if (!SetUpMultiLine(E, Cell, R, C)) return;
    if (FOptions.Contains(vgoSelAllOnEdit))
      E->SelectAll();
    else
      E->SetSelStart(static_cast<int>(E->GetText().size()));
  }
  SkinEditor(FRichEdit);
  if (CanEditShow()) FRichEdit->Move(CellEditRect(C, R));
}

void TCustomVeltGrid::UpdateMemoEdit(TCellInfo* Cell, int R, int C) {
  bool SetUp = false;
  if (!FMemoEdit) {
    FMemoEdit = new TInplaceMemo(this);
    FMemoEdit->SetGrid(this);
    FMemoEdit->SetParent(this);
    SetUp = true;
  } else if (FMemoEdit->FRow != R || FMemoEdit->FCol != C) {
    HideEdit();
    SetUp = CanEditShow();
  }
  bool UnderMouse = false;
  if (SetUp) {
    TInplaceMemo* E = FMemoEdit;
    E->GetFont()->Assign(Cell->PeekFont() ? Cell->PeekFont() : GetFont());
    E->SetCharCase(static_cast<plat::TEditCharCase>(Cell->GetCharCase()));
    if (!SetUpMultiLine(E, Cell, R, C)) return;
    if (FOptions.Contains(vgoSelAllOnEdit))
      E->SelectAll();
    else if (Cell->GetWordWrap() || Cell->GetVerticalText() || Cell->GetAutoHeight())
      E->SetSelStart(static_cast<int>(E->GetText().size()));
    else
      UnderMouse = true;
    E->SetAlignment(Cell->GetHorAlignment());
    plat::SendMessage(E->GetHandle(), plat::EM_SETMARGINS, plat::EC_LEFTMARGIN | plat::EC_RIGHTMARGIN,
                      plat::MAKELPARAM(Cell->GetTextLMargin() - 3, Cell->GetTextRMargin() - 4));
  }
  SkinEditor(FMemoEdit);
  if (!CanEditShow()) return;
  FMemoEdit->Move(CellEditRect(C, R));
  if (UnderMouse) PlaceCaretUnderMouse(FMemoEdit);
}

TColor TCustomVeltGrid::EditorColor(TCellInfo* Cell, bool UseCellData) {
  TColor Color = Cell->GetBackColor();
  int R = Cell->GetRow(), C = Cell->GetCol();
  const TEventToken Token = EventToken();  // a handler may free the grid
  if (R >= 0 && R < FRows && FRowAxis->RowType(R) == 0 && OnDrawCellColor)
    OnDrawCellColor(this, R, C, Color);
  if (!Token.GridAlive()) return Color;
  if (UseCellData && OnGetCellData) {
    FCellDataGet->Init();
    OnGetCellData(this, R, C, FCellDataGet.get());
    if (!Token.GridAlive()) return Color;
    if ((FCellDataGet->GetData() || FCellDataGet->GetData2()) && FCellDataGet->TestSet(2))
      Color = FCellDataGet->GetBackColor();
  }
  return Color;
}

bool TCustomVeltGrid::SetUpEditor(TCellInfo* Cell) {
  // Runs inside the editor's set-up scope: handlers may free the grid (and
  // the editor with it), not the cell.
  const TEventToken Token = EventToken();
  TInplaceEditor* E = FEdit;
  E->FRow = Cell->GetRow();
  E->FCol = Cell->GetCol();
  if (auto* L = dynamic_cast<TInplaceEditorList*>(E)) SetUpPickList(L, Cell);
  if (!Token.GridAlive()) return false;
  const TColor Color = EditorColor(Cell, true);
  if (!Token.GridAlive()) return false;
  E->SetColor(Color);
  E->SetMaxLength(Cell->GetMaxLength());
  E->SetEditMask(Cell->GetMask());
  FLoadText = true;
  try {
    E->SetPasswordChar(static_cast<plat::WideChar>(static_cast<unsigned char>(Cell->GetPasswordChar())));
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
  E->SetCharCase(static_cast<plat::TEditCharCase>(Cell->GetCharCase()));
  E->SetWordWrap(Cell->GetWordWrap());
  E->SetAlignment(Cell->GetHorAlignment());
  E->SetDirectInput(Cell->GetDirectInput());
  bool ReadOnly = CellReadOnly(Cell);
  E->SetReadOnly(ReadOnly);
  E->SetEnabled(!ReadOnly);
  E->GetFont()->Assign(Cell->PeekFont() ? Cell->PeekFont() : GetFont());
  E->UpdateContents();
  if (!Token.GridAlive()) return false;
  if (FOptions.Contains(vgoSelAllOnEdit))
    E->SelectAll();
  else if (!E->GetEditMask().empty())
    E->SetSelStart(0);
  else if (Cell->GetWordWrap() || Cell->GetVerticalText() || Cell->GetAutoHeight())
    E->SetSelStart(static_cast<int>(E->GetEditText().size()));
  E->FLeftMargin = Cell->GetTextLMargin() - 3;
  E->FRightMargin = Cell->GetTextRMargin() - 4;
  plat::SendMessage(E->GetHandle(), plat::EM_SETMARGINS, plat::EC_LEFTMARGIN | plat::EC_RIGHTMARGIN,
                    plat::MAKELPARAM(Cell->GetTextLMargin(), Cell->GetTextRMargin()));
  return true;
}

void TCustomVeltGrid::PlaceCaretUnderMouse(plat::TWinControl* Editor) {
  if (!Editor || !Editor->HandleAllocated()) return;
  plat::TPoint P;
  plat::GetCursorPos(&P);
  plat::ScreenToClient(Editor->GetHandle(), &P);
  plat::LRESULT Pos = plat::SendMessage(Editor->GetHandle(), plat::EM_CHARFROMPOS, 0, plat::MAKELPARAM(P.X, P.Y));
  int Start = plat::LOWORD(static_cast<plat::DWORD>(Pos));
  plat::SendMessage(Editor->GetHandle(), plat::EM_SETSEL, static_cast<plat::WPARAM>(Start), Start);
}

// ---- Closing and storing ----

void TCustomVeltGrid::HideEditor() {
  if (!FEditorMode) return;
  // The commit: what its handlers change of the structure waits until the
  // typed text is in the cell it was typed in and the editor is closed.
  TOperationScope Scope(*this);
  FEditorMode = false;
  FEditHiding = true;
  try {
    HideEdit();
    if (Scope.GridAlive()) {
      // The objects lying over the edited cell are repainted over it.
      UpdateOle();
      UpdateChart();
      UpdateUserControl();
    }
  } catch (...) {
    if (Scope.GridAlive()) {
      FBeforeText = FEditText = UnicodeString();
      FEditHiding = false;
    }
    throw;
  }
  if (!Scope.GridAlive()) return;
  FBeforeText = FEditText = UnicodeString();
  FEditHiding = false;
  if (FOptions.Contains(vgoRowSelect))
    SelectRow();
  else if (!FChangingCell && HandleAllocated())
    DrawFocusRect(GetCanvas());
  if (Scope.GridAlive() && HandleAllocated()) DrawPagesLine(GetCanvas());
}

void TCustomVeltGrid::HideEdit() {
  auto Hide = [this](auto* E) {
    if (!E) return;
    // The editor lets go of its cell and hides also when the commit raises
    // (a formula the evaluator cannot read, stored as typed): what the user
    // types next reaches the cell clicked next.
    // A grid a handler freed took the editor with it.
    struct TLetGo {
      decltype(E) Editor;
      TEventToken Token;
      ~TLetGo() {
        if (!Token.GridAlive()) return;
        Editor->FRow = Editor->FCol = -1;
        if (Editor->HandleAllocated()) plat::ShowWindow(Editor->GetHandle(), plat::SW_HIDE);
      }
    } LetGo{E, EventToken()};
    UpdateText();
  };
  switch (FEditType) {
    case ectEdit: Hide(FEdit); break;
    case ectRichEdit: Hide(FRichEdit); break;
    case ectMemo: Hide(FMemoEdit); break;
  }
}

void TCustomVeltGrid::UpdateText() {
  switch (FEditType) {
    case ectEdit:
      if (FEdit && FEdit->FRow >= 0 && FEdit->FCol >= 0)
        SetEditText(FEdit->FCol, FEdit->FRow, FEdit->GetText(), false);
      break;
    case ectRichEdit:
      if (FRichEdit && FRichEdit->FRow >= 0 && FRichEdit->FCol >= 0) SetRichEditText(FRichEdit->FCol, FRichEdit->FRow);
      break;
    case ectMemo:
      if (FMemoEdit && FMemoEdit->FRow >= 0 && FMemoEdit->FCol >= 0)
        SetMemoText(FMemoEdit->FCol, FMemoEdit->FRow, FMemoEdit->GetText(), false);
      break;
  }
}

void TCustomVeltGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  int ER = FEdit ? FEdit->FRow : -1, EC = FEdit ? FEdit->FCol : -1;
  StoreText(ACol, ARow, Value, Force, ER, EC);
}

void TCustomVeltGrid::SetMemoText(int ACol, int ARow, const UnicodeString& Value, bool Force) {
  int ER = FMemoEdit ? FMemoEdit->FRow : -1, EC = FMemoEdit ? FMemoEdit->FCol : -1;
  StoreText(ACol, ARow, Value, Force, ER, EC);
}

void TCustomVeltGrid::StoreText(int ACol, int ARow, UnicodeString Value, bool Force, int EventRow, int EventCol) {
  if (ErrorRowCol(ARow, ACol)) return;
  // Structure edits of the handlers below (OnSetText deleting the row,
  // inserting one above it, sorting) wait for the text to be stored: it
  // lands in the cell it was typed in and follows that row, or goes with it.
  TOperationScope Scope(*this);
  TCellInfo* Cell = Cells(ARow, ACol);
  if (!Cell) return;
  const TEventToken Token = EventToken();
  bool ReadOnly = CellReadOnly(Cell);
  // Each handler may free the cell or change the grid: the cell is read
  // again by its position after each.
  if (!(Token.GridAlive() && (Cell = CellAfterEvent(Token, ARow, ACol)))) return;
  if (!ReadOnly) {
    if (!FChanging && OnSetText) {
      OnSetText(this, ARow, ACol, Value);
      if (!(Token.GridAlive() && (Cell = CellAfterEvent(Token, ARow, ACol)))) return;
    }
    Cell->CheckNil();
    Cell->FText = Value;
    Cell->SetNumber(false);
    if (ACol == FSortCol && Value != FBeforeText) {
      FSortCol = -1;
      if (FTopPanel) FTopPanel->Invalidate();
    }
  }
  if (!FChanging && HandleAllocated()) UpdateRoundCell(GetCanvas(), ARow, ACol);
  if (FChanging && OnChange) {
    OnChange(this, EventRow, EventCol);
    if (!Token.GridAlive()) return;
  }
  FEditText = Value;
  // A read-only cell passes no text on to its bound field.
  if (plat::TField* F = ReadOnly || ErrorRowCol(ARow, ACol) ? nullptr : BoundField(ARow, ACol)) {
    bool& Modified = MasterDBField(ARow, ACol) ? FMasterLinkModified : FBodyLinkModified;
    const bool Differs = GetFieldText(F) != Value;
    if (Differs) Modified = true;
    plat::TDataSet* DS = F->GetDataSet();
    if ((!FChanging || Force) && DS && (DS->GetState() == plat::dsEdit || DS->GetState() == plat::dsInsert)) {
      // The same text written back would mark an untouched new record as
      // changed, and it would be posted empty.
      if (Differs) SetFieldText(F, Value);
      Modified = false;
    }
  }
  if (FChanging) return;
  if (Value == FBeforeText && !IsFormulaText(Value)) return;
  if (!(Token.GridAlive() && (Cell = CellAfterEvent(Token, ARow, ACol)))) return;
  CommitFormula(Cell, Value);
  if (!Token.GridAlive()) return;
  if (OnUpdateData) OnUpdateData(this, EventRow, EventCol);
  if (Token.GridAlive() && OnAfterEdit) OnAfterEdit(this, EventRow, EventCol);
}

void TCustomVeltGrid::CommitFormula(TCellInfo* Cell, const UnicodeString& Value) {
  int R = Cell->GetRow(), C = Cell->GetCol();
  if (IsFormulaText(FBeforeText)) {
    DeleteFormulaCell(Cell);
    DeleteFormulaCellList(R, C, FBeforeText, false);
  }
  // The evaluations raise OnEvaluate, whose handler may free the grid.
  const TEventToken Token = EventToken();
  if (IsFormulaText(Value)) {
    AddFormulaCell(Cell);
    AddFormulaCellList(R, C, Value);
    Cell->EvaluateFormula();
    if (!Token.GridAlive()) return;
  }
  FFormulaUpdatedList->Clear();
  UpdateFormulaFromCell(R, C);
  if (!Token.GridAlive()) return;
  FFormulaUpdatedList->Clear();
}

UnicodeString TCustomVeltGrid::RichPlainText(plat::TStream* Stream) {
  if (!Stream || Stream->GetSize() == 0) return UnicodeString();
  bool New = false;
  TVeltRichEdit* Edit = GetRichEdt(FTempRichList.get(), 3, New);
  UnicodeString Text;
  try {
    Stream->SetPosition(0);
    Edit->GetLines()->LoadFromStream(Stream);
    Text = Edit->GetText();
  } catch (const plat::Exception&) {
    Text = GetRichString(Stream);  // unreadable rich text compares as it stands
  }
  ReleaseRichEdt(Edit, New);
  return Text;
}

void TCustomVeltGrid::SetRichEditText(int ACol, int ARow) {
  if (ErrorRowCol(ARow, ACol) || FShowingEdit || !FRichEdit) return;
  // As StoreText: the handlers below (OnGetReadOnly, the repaint's, OnChange,
  // OnUpdateData, OnAfterEdit) run while the cell is held, so what they
  // change of the structure waits; one that frees the grid ends the store.
  TOperationScope Scope(*this);
  TCellInfo* Cell = Cells(ARow, ACol);
  if (!Cell) return;
  int ER = FRichEdit->FRow, EC = FRichEdit->FCol;
  if (!FChanging) {
    const bool ReadOnly = CellReadOnly(Cell);
    if (!Scope.GridAlive()) return;
    if (!ReadOnly) Cell->AssignRich(FRichEdit);
    if (HandleAllocated()) UpdateRoundCell(GetCanvas(), ARow, ACol);
    if (!Scope.GridAlive()) return;
  }
  if (FChanging) {
    if (OnChange) OnChange(this, ER, EC);
    return;
  }
  plat::TMemoryStream* Now = Cell->GetRichStream();
  if ((!Now || Now->GetSize() == 0) && FBeforeStream->GetSize() == 0) return;
  if (RichPlainText(Now) == RichPlainText(FBeforeStream.get())) return;
  if (OnUpdateData) OnUpdateData(this, ER, EC);
  if (Scope.GridAlive() && OnAfterEdit) OnAfterEdit(this, ER, EC);
}

UnicodeString TCustomVeltGrid::GetEditText(TCellInfo* Cell, UnicodeString Text) {
  if (!Cell) return Text;
  TOperationScope Scope(*this);  // the cell stays while the handlers run
  const int R = Cell->GetRow(), C = Cell->GetCol();
  if (OnGetText) OnGetText(this, R, C, Text);
  if (!Scope.GridAlive()) return Text;
  DeleteThousandSept(Cell, Text);
  if (OnEditText) OnEditText(this, R, C, Text);
  return Text;
}

void TCustomVeltGrid::Cancel() {
  if (!FEditorMode) return;
  // The opening text goes back into the editor without being stored.
  plat::TWinControl* Plain = FEditType == ectEdit ? static_cast<plat::TWinControl*>(FEdit)
                             : FEditType == ectMemo ? static_cast<plat::TWinControl*>(FMemoEdit)
                                                    : nullptr;
  if (Plain) {
    FLoadText = true;
    try {
      Plain->SetText(FBeforeText);
    } catch (...) {
      FLoadText = false;
      throw;
    }
    FLoadText = false;
  }
  if (FEditType == ectRichEdit && FRichEdit) {
    FBeforeStream->SetPosition(0);
    if (FBeforeStream->GetSize() == 0)
      FRichEdit->GetLines()->Clear();
    else
      FRichEdit->GetLines()->LoadFromStream(FBeforeStream.get());
  }
  HideEditor();
}

void TCustomVeltGrid::RichEditSelectionChange(plat::TObject*) {
  if (FEditorMode && FEditType == ectRichEdit && GetRichEdit() && OnRichEditSelectionChange)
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
  if (FDestroying || FLoadText) return;
  if (plat::HIWORD(static_cast<plat::DWORD>(Message.WParam)) != plat::EN_CHANGE) return;
  auto From = reinterpret_cast<plat::HWND>(Message.LParam);
  auto From_ = [From](plat::TWinControl* E) { return E && E->HandleAllocated() && From == E->GetHandle() && WindowShown(E); };
  bool Ours = From_(FEdit) || From_(FRichEdit) || From_(FMemoEdit);
  if (!Ours) return;
  // The text flows into the cell and raises OnChange, whose handler may
  // free the grid (and the editor with it): nothing is touched after that.
  const TEventToken Token = EventToken();
  FChanging = true;
  try {
    UpdateText();
  } catch (...) {
    if (Token.GridAlive()) FChanging = false;
    throw;
  }
  if (Token.GridAlive()) FChanging = false;
}

void TCustomVeltGrid::CMCancelMode(plat::TMessage& Message) {
  if (FPopupCalendarVisible && FPopupCalendar) {
    if (plat::HWND Capture = plat::GetCapture()) plat::SendMessage(Capture, plat::WM_CANCELMODE, 0, 0);
    plat::SetWindowPos(FPopupCalendar->GetHandle(), nullptr, 0, 0, 0, 0,
                       plat::SWP_NOZORDER | plat::SWP_NOMOVE | plat::SWP_NOSIZE | plat::SWP_NOACTIVATE |
                           plat::SWP_HIDEWINDOW);
    FPopupCalendarVisible = false;
  }
  if (FListVisible && reinterpret_cast<plat::TControl*>(Message.LParam) != FPickList) CloseUp(false);
  if (FEditorMode) {
    plat::TWinControl* E = ActiveEditor();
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
  if (FEditorMode && !FOptions.Contains(vgoAlwaysShowEditor)) HideEditor();
  plat::TCustomControl::DoExit();
}

}  // namespace velt
