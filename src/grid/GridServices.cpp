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
      DrawPagesLine(GetCanvas());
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


bool TCustomVeltGrid::Selected(int ARow, int ACol) const {
  return FMultiSelBegin.Row != -1 && FMultiSelBegin.Row <= ARow && ARow <= FMultiSelEnd.Row &&
         FMultiSelBegin.Col <= ACol && ACol <= FMultiSelEnd.Col;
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

bool TCustomVeltGrid::DataCellReadOnly(int ARow, int ACol) {
  plat::TField* F = MasterDBField(ARow, ACol);
  if (!F && IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = Columns(ACol)) F = Column->GetField();
  return F && !F->CanModify();
}

// TODO(grouping): the cells of a grouped column between its group header
// and footer rows are read-only too.
bool TCustomVeltGrid::CellIsReadOnly(int ARow, int) const {
  if (ARow < 0 || ARow >= FRows) return false;
  int Type = FRowHeights[static_cast<std::size_t>(ARow)].RowType;
  return Type >= 1 && Type <= 3;
}

TCellType TCustomVeltGrid::GetCellType(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return ctEdit;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return Cell->GetCellType();
  return GetDefaultCellType(ARow, ACol);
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

// ---- Formulas. TODO(formulas): the dependency lists and the full
// recalculation come with the formula services; until then the list of
// formula cells is kept here, and the dependants of a cell are found by
// reading the labels and ranges their formulas name.

void TCustomVeltGrid::AddFormulaCell(TCellInfo* Cell) {
  if (Cell && FFormulaList->IndexOf(Cell) < 0) FFormulaList->Add(Cell);
}

void TCustomVeltGrid::DeleteFormulaCell(TCellInfo* Cell) {
  if (Cell) FFormulaList->Remove(Cell);
}

void TCustomVeltGrid::AddFormulaCellList(int, int, const UnicodeString&) {}
void TCustomVeltGrid::DeleteFormulaCellList(int, int, const UnicodeString&, bool) {}

namespace {

// Whether a formula names one of the positions in Changed, by a label or a
// range of two labels ("A1:B3").
bool NamesAny(const UnicodeString& Formula, const std::vector<TRowCol>& Changed) {
  auto IsTokenChar = [](char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') || C == u'$';
  };
  auto Hit = [&](int R1, int C1, int R2, int C2) {
    for (const TRowCol& P : Changed)
      if (P.Row >= std::min(R1, R2) && P.Row <= std::max(R1, R2) && P.Col >= std::min(C1, C2) &&
          P.Col <= std::max(C1, C2))
        return true;
    return false;
  };
  int PrevRow = -1, PrevCol = -1;
  bool RangeOpen = false;
  std::size_t I = 1;
  while (I < Formula.size()) {
    char16_t Ch = Formula[I];
    if (!IsTokenChar(Ch)) {
      if (Ch == u':' && PrevCol >= 0) {
        RangeOpen = true;
      } else if (Ch != u' ') {
        PrevCol = -1;
        RangeOpen = false;
      }
      ++I;
      continue;
    }
    std::size_t J = I;
    plat::AnsiString Token;
    while (J < Formula.size() && IsTokenChar(Formula[J])) {
      if (Formula[J] != u'$') Token += static_cast<char>(Formula[J]);
      ++J;
    }
    int Col = -1, Row = -1;
    ParseColRow(Token, Col, Row);
    --Row;  // labels count rows from 1
    if (Col >= 0 && Row >= 0) {
      if (RangeOpen ? Hit(PrevRow, PrevCol, Row, Col) : Hit(Row, Col, Row, Col)) return true;
      PrevRow = Row;
      PrevCol = Col;
    } else {
      PrevCol = -1;
    }
    RangeOpen = false;
    I = J;
  }
  return false;
}

}  // namespace

void TCustomVeltGrid::UpdateFormulaFromCell(int ARow, int ACol) {
  if (FUpdateCount != 0 || ErrorRowCol(ARow, ACol) || !FFormulaList) return;
  // The dependants, in the order they become due: those naming the cell,
  // then those naming a dependant, until no formula is added.
  std::vector<TRowCol> Changed{TRowCol{ARow, ACol}};
  std::vector<TCellInfo*> Due;
  for (bool Grew = true; Grew;) {
    Grew = false;
    for (int I = 0; I < FFormulaList->GetCount(); ++I) {
      auto* Cell = static_cast<TCellInfo*>(FFormulaList->Get(I));
      if (!Cell || (Cell->FRow == ARow && Cell->FCol == ACol)) continue;
      if (std::find(Due.begin(), Due.end(), Cell) != Due.end()) continue;
      if (!NamesAny(Cell->FText, Changed)) continue;
      Due.push_back(Cell);
      Changed.push_back(TRowCol{Cell->FRow, Cell->FCol});
      Grew = true;
    }
  }
  for (TCellInfo* Cell : Due) {
    try {
      Cell->EvaluateFormula();
    } catch (const plat::Exception&) {
      // A dependant that does not evaluate keeps its value; the cell that
      // changed is still stored.
    }
  }
}

void TCustomVeltGrid::UpdateFormula(bool Force) {
  if (FUpdateCount != 0 || !(FOptions.Contains(vgoAutoCalFormula) || Force)) return;
  // Each formula cell once, in the order the cells became formulas: a cell
  // already evaluated as an earlier one's reference is in the updated list,
  // so a chain of formulas evaluates in one pass instead of once per link. A
  // cell that no longer holds a formula leaves the list. One whose
  // evaluation fails (a circular reference, a function the evaluator does
  // not know) stays: it is still a formula, and structure edits must go on
  // rewriting its references.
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
      FFormulaUpdatedList->Insert(Key, nullptr);
    }
  }
  FFormulaUpdatedList->Clear();
}

void TCustomVeltGrid::ReGroup() {}

// TODO(grouping): the least form until grouping lands: the rows of the
// group (up to the next outline row) are hidden when they show, else shown
// again, and the header row's expanded bit follows.
void TCustomVeltGrid::ClickGroupHeader() {
  if (ErrorRowCol(FRow, FCol) || FRowHeights[static_cast<size_t>(FRow)].RowType != 1) return;
  if (FRow + 1 >= FRows || FRowHeights[static_cast<size_t>(FRow + 1)].RowType != 0) return;
  const bool Expand = !GetRowVisible(FRow + 1);
  TRowInfo& Header = FRowHeights[static_cast<size_t>(FRow)];
  Header.State = Expand ? (Header.State | 1) : (Header.State & ~1);
  BeginUpdate();
  try {
    for (int R = FRow + 1; R < FRows && FRowHeights[static_cast<size_t>(R)].RowType == 0; ++R) SetRowVisible(R, Expand);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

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
