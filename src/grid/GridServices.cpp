// What the cell and column model asks of the grid's editing, data, formula
// and merge services. Each routine here is the one the cells call; where the
// service itself belongs to later work, the routine is its least form, in
// place, and that work completes it.

#include "grid/VeltGrid.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

void TCustomVeltGrid::RestoreFocus() {
  if (FOptions.Contains(vgoRowSelect) || FRestoreFocused) return;
  FRestoreFocused = true;
  try {
    if (FSaveIndex >= 0 && FSaveIndex < FCellList->GetCount() && FSaveIndex != FFocusIndex) {
      int R = GetRowByIndex(FSaveIndex), C = GetColByIndex(FSaveIndex);
      TCellInfo* Cell = FCellList->Get(FSaveIndex);
      if (Cell) {
        int Saved = FRow;
        FRow = -1;
        UpdateCell(GetCanvas(), Cell, 0, 0, false, true);
        FRow = Saved;
      } else {
        UpdateEmptyCell(GetCanvas(), R, C, Selected(R, C), 0, 0, false);
      }
    }
  } catch (...) {
    FRestoreFocused = false;
    throw;
  }
  FRestoreFocused = false;
}

void TCustomVeltGrid::Init() {
  FRow = FCol = FSaveIndex = FFocusIndex = FPtIndex = FMovingCol = FMovingRow = -1;
  FPtInRect = false;
  OldMaxMoveSelRowCol = OldMinMoveSelRowCol = MoveDownRowCol = TRowCol{-1, -1};
  FDownPoint = OldPoint = plat::TPoint(-1, -1);
  State = gsNormal;
  if (FEditorMode) HideEditor();
}

// TODO(editors): commits the editor's text and hides it once the in-place
// editors exist; until then no editor is ever open.
void TCustomVeltGrid::HideEditor() { FEditorMode = false; }

bool TCustomVeltGrid::Selected(int ARow, int ACol) const {
  return FMultiSelBegin.Row != -1 && FMultiSelBegin.Row <= ARow && ARow <= FMultiSelEnd.Row &&
         FMultiSelBegin.Col <= ACol && ACol <= FMultiSelEnd.Col;
}

TCellArea TCustomVeltGrid::InternalGetSelection(int Row1, int Col1, int Row2, int Col2) {
  TCellArea A{std::min(Row1, Row2), std::min(Col1, Col2), std::max(Row1, Row2), std::max(Col1, Col2)};
  A.Row1 = std::max(A.Row1, 0);
  A.Col1 = std::max(A.Col1, 0);
  A.Row2 = std::min(A.Row2, FRows - 1);
  A.Col2 = std::min(A.Col2, FCols - 1);
  // Widen until a pass over the merge owners changes nothing.
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (int I = 0; I < FMergeCells->GetCount(); ++I) {
      auto* Owner = static_cast<TCellInfo*>(FMergeCells->Get(I));
      int R1 = Owner->GetRow(), C1 = Owner->GetCol();
      int R2 = R1 + Owner->GetRows() - 1, C2 = C1 + Owner->GetCols() - 1;
      bool Touches = R1 <= A.Row2 && R2 >= A.Row1 && C1 <= A.Col2 && C2 >= A.Col1;
      if (!Touches) continue;
      TCellArea B{std::min(A.Row1, R1), std::min(A.Col1, C1), std::max(A.Row2, R2), std::max(A.Col2, C2)};
      if (B.Row1 != A.Row1 || B.Col1 != A.Col1 || B.Row2 != A.Row2 || B.Col2 != A.Col2) {
        A = B;
        Changed = true;
      }
    }
  }
  return A;
}

UnicodeString TCustomVeltGrid::GetCellLabel(int ARow, int ACol) const {
  if (ARow < 0 || ACol < 0) return UnicodeString();
  return plat::AnsiToUnicode(ColToColText(ACol)) + plat::IntToStr(ARow + 1);
}

void TCustomVeltGrid::GetRealRowCol(int& ARow, int& ACol) {
  TCellInfo* Cell = PeekCell(ARow, ACol);
  if (Cell && !Cell->GetNeedDraw() && !ErrorRowCol(Cell->GetMergeRow(), Cell->GetMergeCol())) {
    ARow = Cell->GetMergeRow();
    ACol = Cell->GetMergeCol();
  }
}

plat::TRect TCustomVeltGrid::CellEditRect(int ACol, int ARow) {
  plat::TRect R = CellRect(ARow, ACol);
  R.Left = std::max(R.Left, 0) + 1;
  R.Top = std::max(R.Top, 0) + 1;
  return R;
}

bool TCustomVeltGrid::CellCanSetFocus(int Index, bool Ask) {
  if (Index < 0 || Index >= FCellList->GetCount()) return false;
  TCellInfo* Cell = PeekCell(Index);
  int R = GetRowByIndex(Index), C = GetColByIndex(Index);
  plat::TRect Rect = Cell ? Cell->GetRect() : GetCellRect(R, C);
  bool Can = Rect.Width() > 1 && Rect.Height() > 1;
  if (Ask && Can && OnBeforeEnterCell) OnBeforeEnterCell(this, R, C, Can);
  return Can;
}

TCustomVeltGrid::TFormatDialogHook TCustomVeltGrid::FormatDialogHook;
TCustomVeltGrid::TPagesRectHook TCustomVeltGrid::PagesRectHook;

void TCustomVeltGrid::CellSetting(int ARow, int ACol) {
  if (FormatDialogHook && !ErrorRowCol(ARow, ACol)) FormatDialogHook(this, ARow, ACol, nullptr);
}

void TCustomVeltGrid::ColumnSetting(TVeltColumn* Column) {
  if (FormatDialogHook && Column) FormatDialogHook(this, -1, -1, Column);
}

void TCustomVeltGrid::GetPages() {
  FPages.clear();
  if (PagesRectHook) PagesRectHook(this, FPages);
}

UnicodeString TCustomVeltGrid::GetCellText(int ARow, int ACol) {
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetText() : UnicodeString();
}

TAlignment TCustomVeltGrid::GetDefaultAlignment(int /*ARow*/, int ACol) const {
  TVeltColumn* Column = Columns(ACol);
  return Column ? Column->GetHorAlignment() : plat::taLeftJustify;
}

namespace {
bool IsDateField(const plat::TField* F) {
  plat::TFieldType T = F->GetDataType();
  return T == plat::ftDate || T == plat::ftTime || T == plat::ftDateTime;
}
}  // namespace

TCellType TCustomVeltGrid::GetDefaultCellType(int ARow, int ACol) const {
  TVeltColumn* Column = Columns(ACol);
  if (!Column) return ctEdit;
  plat::TField* F = const_cast<TCustomVeltGrid*>(this)->MasterDBField(ARow, ACol);
  if (!F && IsBodyDBCell(ARow, ACol)) F = Column->GetField();
  if (F && F->GetDataType() == plat::ftBoolean) return ctCheckBox;
  if (Column->GetValueChecked() != Column->GetValueUnChecked()) return ctCheckBox;
  if (F && IsDateField(F)) return ctDate;
  return Column->GetCellType();
}

plat::TField* TCustomVeltGrid::MasterDBField(int ARow, int ACol) {
  if (!FMasterDataSource || !FMasterDataSource->GetDataSet() || !FMasterDataSource->GetDataSet()->GetActive())
    return nullptr;
  TCellInfo* Cell = PeekCell(ARow, ACol);
  if (!Cell || Cell->GetFieldName().empty()) return nullptr;
  return FMasterDataSource->GetDataSet()->FindField(Cell->GetFieldName());
}

plat::UnicodeString TCustomVeltGrid::GetFieldText(plat::TField* Field) const {
  return Field ? Field->GetDisplayText() : plat::UnicodeString();
}

void TCustomVeltGrid::SetFieldText(plat::TField* Field, const plat::UnicodeString& Text) {
  if (Field) Field->SetText(Text);
}

void TCustomVeltGrid::SetDataSource(plat::TDataSource* Value) {
  if (Value == FDataSource) return;
  FDataSource = Value;
  if (Value) Value->FreeNotification(this);
  for (int C = 0; C < FCols; ++C) Columns(C)->SetFieldName(Columns(C)->GetFieldName());
}

void TCustomVeltGrid::SetMasterDataSource(plat::TDataSource* Value) {
  if (Value == FMasterDataSource) return;
  FMasterDataSource = Value;
  if (Value) Value->FreeNotification(this);
  if (FUpdateCount == 0) Invalidate();
}

TColor TCustomVeltGrid::GetCellBackColor(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return GetColor();
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetBackColor() : Columns(ACol)->GetBackColor();
}

// ---- Formulas. TODO(formulas): dependency lists, recalculation and the
// evaluation of one cell come with the formula services; the list of
// formula cells is kept here already.

void TCustomVeltGrid::AddFormulaCell(TCellInfo* Cell) {
  if (Cell && FFormulaList->IndexOf(Cell) < 0) FFormulaList->Add(Cell);
}

void TCustomVeltGrid::DeleteFormulaCell(TCellInfo* Cell) {
  if (Cell) FFormulaList->Remove(Cell);
}

void TCustomVeltGrid::AddFormulaCellList(int, int, const UnicodeString&) {}
void TCustomVeltGrid::DeleteFormulaCellList(int, int, const UnicodeString&, bool) {}
void TCustomVeltGrid::UpdateFormulaFromCell(int, int) {}

void TCustomVeltGrid::UpdateFormula(bool Force) {
  if (FUpdateCount != 0 || !(FOptions.Contains(vgoAutoCalFormula) || Force)) return;
  // Each formula cell once, in the order the cells became formulas: a cell
  // already evaluated as an earlier one's reference is in the updated list,
  // so a chain of formulas evaluates in one pass instead of once per link. A
  // cell that no longer holds a formula, or whose evaluation fails (a
  // circular reference), leaves the list.
  FFormulaUpdatedList->Clear();
  for (int I = 0; I < FFormulaList->GetCount();) {
    auto* Cell = static_cast<TCellInfo*>(FFormulaList->Get(I));
    if (!Cell) {
      FFormulaList->Delete(I);
      continue;
    }
    UnicodeString Text = Cell->GetText();
    if (!IsFormulaText(Text) || Cell->GetCellType() == ctRichEdit) {
      FFormulaList->Delete(I);
      DeleteFormulaCellList(Cell->GetRow(), Cell->GetCol(), Text, false);
      continue;
    }
    ++I;
    UnicodeString Key = plat::Format(u"%d-%d", {Cell->GetRow(), Cell->GetCol()});
    void* Data = nullptr;
    if (FFormulaUpdatedList->Find(Key, Data)) continue;
    try {
      Cell->EvaluateFormula();
      FFormulaUpdatedList->Insert(Key, nullptr);
    } catch (const plat::Exception&) {
      int At = FFormulaList->IndexOf(Cell);
      if (At >= 0) {
        FFormulaList->Delete(At);
        if (At < I) --I;
      }
      DeleteFormulaCellList(Cell->GetRow(), Cell->GetCol(), Text, false);
    }
  }
  FFormulaUpdatedList->Clear();
}

void TCustomVeltGrid::ReGroup() {}

int TCustomVeltGrid::MessageBox(const UnicodeString& Text, const UnicodeString& Caption, plat::UINT Flags) {
  return plat::MessageBoxW(HandleAllocated() ? GetHandle() : nullptr, Text, Caption, Flags);
}

bool TCustomVeltGrid::IsActiveControl() {
  plat::TCustomForm* Form = plat::GetParentForm(this);
  if (Form) return Form->GetActiveControl() == this;
  if (!HandleAllocated()) return false;
  for (plat::HWND H = plat::GetFocus(); H; H = plat::GetParent(H))
    if (H == GetHandle()) return true;
  return false;
}

}  // namespace velt
