// What the cell and column model asks of the grid's editing, data, formula
// and merge services. Each routine here is the one the cells call; where the
// service itself belongs to later work, the routine is its least form, in
// place, and that work completes it.

#include "grid/VeltGrid.h"
#include "grid/GridPainter.h"
#include "grid/SheetGeometry.h"
#include "grid/input/GridPointer.h"
#include "grid/VeltColumn.h"
#include "grid/data/FormulaLists.h"
#include "grid/data/GridDataBinding.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "platform/db/Fields.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

// Repaints the cell that still carries the focus look without it. The
// repaint raises the paint's handlers (OnGetCellData, OnDrawCellColor,
// OnDrawCell): one that frees the grid (or its form) ends it here, with
// nothing of the grid touched; the current row, taken off for the repaint,
// comes back however the repaint ends.
void TCustomVeltGrid::RestoreFocus() {
  if (FOptions.Contains(vgoRowSelect) || FPainter->RestoringFocus) return;
  const int Look = FView.FocusLookIndex();
  if (Look < 0 || Look >= FCellList->GetCount() || Look == FView.FocusIndex()) return;
  struct TRestoring {
    TCustomVeltGrid& G;
    TEventToken Token;
    int Row = -1;
    bool RowTaken = false;
    ~TRestoring() {
      if (!Token.GridAlive()) return;
      if (RowTaken) G.FView.MoveToRow(Row);
      G.FPainter->RestoringFocus = false;
    }
  } Restoring{*this, EventToken()};
  FPainter->RestoringFocus = true;
  const int R = GetRowByIndex(Look), C = GetColByIndex(Look);
  if (TCellInfo* Cell = FCellList->Get(Look)) {
    Restoring.Row = FView.Row();
    Restoring.RowTaken = true;
    FView.MoveToRow(-1);
    UpdateCell(GetCanvas(), Cell, 0, 0, false, true);
  } else {
    UpdateEmptyCell(GetCanvas(), R, C, Selected(R, C), 0, 0, false);
  }
  if (!Restoring.Token.GridAlive()) return;
  if (Restoring.RowTaken) {
    FView.MoveToRow(Restoring.Row);
    Restoring.RowTaken = false;
  }
  DrawPagesLine(GetCanvas());
}

// Resets the interaction state: current cell, focus, move and drag state
// to none; closes an open editor.
void TCustomVeltGrid::Init() {
  FView.Leave();
  FView.SetFocusIndex(-1);
  FView.SetFocusLookIndex(-1);
  FPointer->FPtIndex = FPointer->FMovingCol = FPointer->FMovingRow = -1;
  FPointer->FPtInRect = false;
  FPointer->OldMaxMoveSelRowCol = FPointer->OldMinMoveSelRowCol = FPointer->MoveDownRowCol = TRowCol{-1, -1};
  FPointer->FDownPoint = FPointer->OldPoint = plat::TPoint(-1, -1);
  FPointer->State = gsNormal;
  if (GetEditorMode()) HideEditor();
}


bool TCustomVeltGrid::Selected(int ARow, int ACol) const {
  return FView.SelBegin().Row != -1 && FView.SelBegin().Row <= ARow && ARow <= FView.SelEnd().Row &&
         FView.SelBegin().Col <= ACol && ACol <= FView.SelEnd().Col;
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

// Whether the position of slot Index is large enough to take the focus;
// with Ask, OnBeforeEnterCell may refuse.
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

void TCustomVeltGrid::ClearPagesList() { FGeometry->Pages.clear(); }
const std::vector<plat::TRect>& TCustomVeltGrid::GetPagesList() const { return FGeometry->Pages; }

void TCustomVeltGrid::GetPages() {
  FGeometry->Pages.clear();
  if (PagesRectHook) PagesRectHook(this, FGeometry->Pages);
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

// The field bound to the position cannot be written from the cell: a
// field that cannot be modified, or a blob other than a memo; never a
// lookup field.
bool TCustomVeltGrid::DataCellReadOnly(int ARow, int ACol) {
  if (FData->RecordsReadOnly() &&
      (FData->EmptyBandRow(ARow, ACol) || MasterDBField(ARow, ACol) || IsBodyDBCell(ARow, ACol)))
    return true;
  if (FData->EmptyBandRow(ARow, ACol)) return !FData->CanTakeFirstRecord();
  plat::TField* F = MasterDBField(ARow, ACol);
  if (!F && IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = Columns(ACol)) F = Column->GetField();
  if (!F || F->GetLookup()) return false;
  if (!F->CanModify()) return true;
  // Blobs are edited in the blob viewer; memos also in the cell.
  return F->IsBlob() && F->GetDataType() != plat::ftMemo && F->GetDataType() != plat::ftFmtMemo;
}

TCellType TCustomVeltGrid::GetCellType(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return ctEdit;
  if (TCellInfo* Cell = PeekCell(ARow, ACol)) return Cell->GetCellType();
  return GetDefaultCellType(ARow, ACol);
}

// The horizontal alignment of a position: its cell's own, else its
// column's (GetDefaultAlignment), or, for a column at the default (left)
// in data-aware mode, the bound field's; left outside the grid.
TAlignment TCustomVeltGrid::GetCellAlignment(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return plat::taLeftJustify;
  const TAlignment Own = GetDefaultAlignment(ARow, ACol);
  // A cell made by a click or a typed value holds its column's alignment:
  // it aligns as a position without a cell does.
  if (TCellInfo* Cell = PeekCell(ARow, ACol))
    if (Cell->GetHorAlignment() != Own) return Cell->GetHorAlignment();
  // A column left at its default alignment shows its bound field as the
  // field aligns itself (numbers to the right); a column given an alignment
  // keeps it.
  if (Own != plat::taLeftJustify) return Own;
  plat::TField* F = MasterDBField(ARow, ACol);
  if (!F && IsBodyDBCell(ARow, ACol))
    if (TVeltColumn* Column = Columns(ACol)) F = Column->GetField();
  return F ? F->GetAlignment() : Own;
}

TColor TCustomVeltGrid::GetCellBackColor(int ARow, int ACol) {
  if (ErrorRowCol(ARow, ACol)) return GetColor();
  TCellInfo* Cell = PeekCell(ARow, ACol);
  return Cell ? Cell->GetBackColor() : Columns(ACol)->GetBackColor();
}

// ---- Formulas: the formula lists keep them.

void TCustomVeltGrid::AddFormulaCell(TCellInfo* Cell) { FFormulas->AddFormulaCell(Cell); }
void TCustomVeltGrid::DeleteFormulaCell(TCellInfo* Cell) { FFormulas->DeleteFormulaCell(Cell); }
void TCustomVeltGrid::AddFormulaCellList(int ARow, int ACol, const UnicodeString& Formula) {
  FFormulas->AddFormulaCellList(ARow, ACol, Formula);
}
void TCustomVeltGrid::DeleteFormulaCellList(int ARow, int ACol, const UnicodeString&, bool) {
  FFormulas->DeleteFormulaCellList(ARow, ACol);
}
void TCustomVeltGrid::UpdateFormulaFromCell(int ARow, int ACol) { FFormulas->UpdateFormulaFromCell(ARow, ACol); }
void TCustomVeltGrid::UpdateFormula(bool Force) { FFormulas->UpdateFormula(Force); }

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
