// The cell object's side that asks its grid: its removal from the grid's
// lists, its column's defaults, neighbours, rectangles, selection, the own
// objects that follow the column or repaint, and the editor and repaint.

#include "grid/CellInfo.h"

#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;


// The order matters: the lists are told while the row, the text and the record can still be read,
// since the formula lists are addressed by GetRow() and FText. A grid that is itself being
// destroyed skips that part.
TCellInfo::~TCellInfo() {
  if (!FOwner->GetDestroying()) {
    FOwner->DeleteMergeCell(this);
    FOwner->DeleteFormulaCell(this);
    FOwner->DeleteFormulaCellList(GetRow(), FCol, FText, false);
  }
  // Names are entered without regard to case, so the key is the upper-case name. This runs during
  // the grid's destruction too, hence the test for a name table, and it must come before the
  // record holding FName is released.
  if (FData && !FData->FName.empty() && FOwner->GetNameList())
    FOwner->GetNameList()->Delete(plat::AnsiUpperCase(FData->FName));
  FData.reset();
  FFont.reset();
  // The handlers of items and picture capture this cell. They are taken off before the members are
  // destroyed, so a late change cannot call into a cell that is half gone.
  if (FItems) FItems->OnChange = nullptr;
  if (FGraphic) FGraphic->OnChange = nullptr;
  if (FCellAdapter) FCellAdapter->DetachCell();
}

const TVeltColumn& TCellInfo::Column() const {
  // The fallback is made on the first miss and then shared by the cells of all grids, which is why
  // the result is const. Callers can read defaults without testing for a missing column.
  if (TVeltColumn* C = FOwner->Columns(FCol)) return *C;
  static const TVeltColumn Detached(nullptr);
  return Detached;
}

// ---- Record ----

void TCellInfo::SetDefault() {
  const TVeltColumn& C = Column();
  // Needs an existing record; CheckNil is the way in for a cell without one. Edit copies a shared
  // record first, so cells of equal style keep theirs.
  TCellRec& R = FData.Edit();
  // Starts from an empty record, so a field not set below has TCellRec's own initial value and
  // nothing of the old style survives.
  R = TCellRec{};
  for (auto B : {TCellRec::bBottomLine, TCellRec::bLeftLine, TCellRec::bTopLine, TCellRec::bRightLine,
                 TCellRec::bNeedDraw})
    R.SetBool(B, true);
  R.SetBool(TCellRec::bVerticalText, C.GetVerticalText());
  R.SetBool(TCellRec::bFixCell, C.GetFixCell());
  R.SetBool(TCellRec::bReadOnly, C.GetReadOnly());
  R.SetBool(TCellRec::bThousandSeparators, C.GetThousandSeparators());
  R.SetBool(TCellRec::bDirectInput, C.GetDirectInput());
  R.SetBool(TCellRec::bTileGraphic, C.GetTileGraphic());
  R.SetBool(TCellRec::bStretch, C.GetStretch());
  R.SetBool(TCellRec::bStretchFine, C.GetStretchFine());
  R.SetBool(TCellRec::bTransparent, C.GetTransparent());
  R.SetBool(TCellRec::bAutoHeight, C.GetAutoHeight());
  // The flag alone is not enough: the list holding the cell has to hear that one of its records
  // now asks for automatic height.
  if (C.GetAutoHeight()) NoteOwnAutoHeight();
  R.SetBool(TCellRec::bWordWrap, C.GetWordWrap());
  // Alignment comes from the grid's rule for this position, not straight from the column like the
  // settings around it.
  R.SetHorAlignment(FOwner->GetDefaultAlignment(GetRow(), FCol));
  R.SetVerAlignment(C.GetVerAlignment());
  R.SetGraphicHorAlign(C.GetGraphicHorAlign());
  R.SetGraphicVerAlign(C.GetGraphicVerAlign());
  R.SetValueType(C.GetValueType());
  // A bound field decides; otherwise the same rule as a cell without record
  // reads, so the first style write does not change the cell's type (check
  // values that differ mean a check box).
  plat::TField* F = FOwner->MasterDBField(GetRow(), FCol);
  // The master field wins; the column's field counts only for a body data cell. A boolean field
  // then gives a check box, a date, time or date-time field gives ctDate, and another field leaves
  // the column's type.
  if (!F && FOwner->IsBodyDBCell(GetRow(), FCol)) F = C.GetField();
  if (F && F->GetDataType() == plat::ftBoolean)
    R.SetCellType(ctCheckBox);
  else if (F && (F->GetDataType() == plat::ftDate || F->GetDataType() == plat::ftTime ||
                 F->GetDataType() == plat::ftDateTime))
    R.SetCellType(ctDate);
  else if (F)
    R.SetCellType(C.GetCellType());
  else
    R.SetCellType(FOwner->GetDefaultCellType(GetRow(), FCol));
  R.SetBiasStyle(C.GetBiasStyle());
  R.SetBrushStyle(C.GetBrushStyle());
  R.SetBiasDirection(C.GetBiasDirection());
  R.SetTrimZero(C.GetTrimZero());
  R.SetShrinkToFit(C.GetShrinkToFit());
  R.SetPrintable(C.GetPrintable());
  R.SetPrintCurrencyLine(C.GetPrintCurrencyLine());
  R.SetShowCurrencyLine(C.GetShowCurrencyLine());
  // The cell keeps its column's letter case.
  R.SetCharCase(C.GetCharCase());
  R.FBackColor = C.GetBackColor();
  R.FBiasColor = C.GetBiasColor();
  // The same answers as the getters give without a record: a span of 1 by 1 and no merge owner
  // (-1), so creating the record does not change the cell's merge state.
  R.FRows = R.FCols = 1;
  R.FMergeCol = R.FMergeRow = -1;
  R.FMask = C.GetMask();
  R.SetTopFrameWidth(1);
  R.SetDigits(C.GetDigits());
  R.SetBiasWidth(C.GetBiasWidth());
  R.FMaxLength = static_cast<std::uint32_t>(C.GetMaxLength());
  R.SetPasswordChar(C.GetPasswordChar());
  R.SetLeftFrameWidth(1);
  R.SetBottomFrameWidth(1);
  R.SetRightFrameWidth(1);
  R.FTransparentColor = C.GetTransparentColor();
  R.FComboItemHeight = static_cast<std::uint16_t>(C.GetComboItemHeight());
  R.SetTextLMargin(C.GetTextLMargin()), R.SetTextTMargin(C.GetTextTMargin());
  R.SetTextRMargin(C.GetTextRMargin()), R.SetTextBMargin(C.GetTextBMargin());
  R.SetGraphicLMargin(C.GetGraphicLMargin()), R.SetGraphicTMargin(C.GetGraphicTMargin());
  R.SetGraphicRMargin(C.GetGraphicRMargin()), R.SetGraphicBMargin(C.GetGraphicBMargin());
  R.FImageIndex = C.GetImageIndex();
  R.FCursor = C.GetCursor();
  R.FHint = C.GetHint();
  R.FItemIndex = -1;
  R.FIncrement = C.GetIncrement();
  R.FFormulaValue = plat::Variant(0);
  R.FValueChecked = C.GetValueChecked();
  R.FValueUnChecked = C.GetValueUnChecked();
  R.FTag = C.GetTag();
  R.FFontAngle = C.GetFontAngle();
  R.FVerticalTextSpace = C.GetVerticalTextSpace();
  R.FDropDownCount = C.GetDropDownCount();
  R.FTabNextRow = R.FTabNextCol = -1;
}

// ---- Neighbours ----

int TCellInfo::LeftCell() const { return FOwner->ErrorRowCol(GetRow(), FCol - 1) ? -1 : GetRow() * FOwner->GetCols() + FCol - 1; }
// Steps over the whole span: in a grid of 10 columns, a cell at row 1, column 2 with Cols 3 has
// its right neighbour at column 5, index 1 * 10 + 5 = 15.
int TCellInfo::RightCell() const {
  int C = FCol + GetCols();
  return FOwner->ErrorRowCol(GetRow(), C) ? -1 : GetRow() * FOwner->GetCols() + C;
}
int TCellInfo::TopCell() const { return FOwner->ErrorRowCol(GetRow() - 1, FCol) ? -1 : (GetRow() - 1) * FOwner->GetCols() + FCol; }
// Steps over the span downwards: a cell at row 1 with Rows 3 asks for row 4.
int TCellInfo::BottomCell() const {
  int R = GetRow() + GetRows();
  return FOwner->ErrorRowCol(R, FCol) ? -1 : R * FOwner->GetCols() + FCol;
}

namespace {
// Moves by row and column instead of adding to the index, so a step cannot wrap into the next row:
// with 10 columns, index 9 stepped right gives column 10, which is refused, not index 10. Spans
// are ignored here, unlike in RightCell and BottomCell.
int Step(const TCustomVeltGrid* G, int Index, int DRow, int DCol) {
  int R = G->GetRowByIndex(Index), C = G->GetColByIndex(Index);
  if (R < 0 || C < 0) return -1;
  R += DRow, C += DCol;
  return G->ErrorRowCol(R, C) ? -1 : R * G->GetCols() + C;
}
}  // namespace

int TCellInfo::LeftCellByIndex(int Index) const { return Step(FOwner, Index, 0, -1); }
int TCellInfo::RightCellByIndex(int Index) const { return Step(FOwner, Index, 0, 1); }
int TCellInfo::TopCellByIndex(int Index) const { return Step(FOwner, Index, -1, 0); }
int TCellInfo::BottomCellByIndex(int Index) const { return Step(FOwner, Index, 1, 0); }
// These four pass the -1 of a missing neighbour on to PeekCell, which has to answer nil for it.
TCellInfo* TCellInfo::GetLeftCell() const { return FOwner->PeekCell(LeftCell()); }
TCellInfo* TCellInfo::GetRightCell() const { return FOwner->PeekCell(RightCell()); }
TCellInfo* TCellInfo::GetTopCell() const { return FOwner->PeekCell(TopCell()); }
TCellInfo* TCellInfo::GetBottomCell() const { return FOwner->PeekCell(BottomCell()); }

// ---- Rectangles ----

plat::TRect TCellInfo::GetFR() const { return FOwner->GetCellRect(GetRow(), FCol); }

plat::TRect TCellInfo::GetRect() const {
  if (!GetNeedDraw()) {
    TCellInfo* Owner = FOwner->PeekCell(GetMergeRow(), GetMergeCol());
    // A covered position without an owner object answers with its own rectangle. The test against
    // this stops an endless recursion when the merge position names the cell itself.
    if (!Owner || Owner == this) return FOwner->GetCellRect(GetRow(), FCol);
    return Owner->GetRect();
  }
  plat::TRect R = FOwner->GetCellRect(GetRow(), FCol);
  int Rows = GetRows(), Cols = GetCols();
  if (Cols < 2 && Rows < 2) return R;
  const TCustomVeltGrid& G = *FOwner;
  int LastRow = GetRow() + Rows - 1, LastCol = FCol + Cols - 1;
  // A span that starts in the frozen rows and ends in rows scrolled out of view is cut at the last
  // frozen row. With 2 frozen rows, a span over rows 1 to 4 and the top row at 6, LastRow becomes
  // 1; with the top row at 3 it stays 4.
  if (G.ViewState().FixRowCount() > 0 && GetRow() <= G.ViewState().FixRowCount() - 1 && G.ViewState().FixRowCount() - 1 < LastRow && LastRow < G.ViewState().LeftTop().Row)
    LastRow = G.ViewState().FixRowCount() - 1;
  if (G.ViewState().FixColCount() > 0 && FCol <= G.ViewState().FixColCount() - 1 && G.ViewState().FixColCount() - 1 < LastCol && LastCol < G.ViewState().LeftTop().Col)
    LastCol = G.ViewState().FixColCount() - 1;
  plat::TRect Last = G.GetCellRect(LastRow, LastCol);
  R.Right = Last.Right, R.Bottom = Last.Bottom;
  int FirstRow = GetRow(), FirstCol = FCol;
  // The opposite case: the span starts below the frozen rows, in the scrolled-out part, and
  // reaches into view. With 2 frozen rows, a span over rows 3 to 7 and the top row at 5, the
  // rectangle starts at row 5.
  if (G.ViewState().FixRowCount() > 0 && GetRow() > G.ViewState().FixRowCount() - 1 && GetRow() < G.ViewState().LeftTop().Row && GetRow() + Rows - 1 >= G.ViewState().LeftTop().Row)
    FirstRow = G.ViewState().LeftTop().Row;
  if (G.ViewState().FixColCount() > 0 && FCol > G.ViewState().FixColCount() - 1 && FCol < G.ViewState().LeftTop().Col && FCol + Cols - 1 >= G.ViewState().LeftTop().Col)
    FirstCol = G.ViewState().LeftTop().Col;
  // Left and Top are both taken from the new first position; a direction that was not cut still
  // uses the cell's own row or column there.
  if (FirstRow != GetRow() || FirstCol != FCol) {
    plat::TRect First = G.GetCellRect(FirstRow, FirstCol);
    R.Left = First.Left, R.Top = First.Top;
  }
  return R;
}

plat::TRect TCellInfo::GetPrintRect() const {
  // Follows the merge owner as GetRect does, with the same guard against a cell that names itself.
  if (!GetNeedDraw()) {
    TCellInfo* Owner = FOwner->PeekCell(GetMergeRow(), GetMergeCol());
    if (!Owner || Owner == this) return FOwner->GetCellPrintRect(GetRow(), FCol);
    return Owner->GetPrintRect();
  }
  plat::TRect R = FOwner->GetCellPrintRect(GetRow(), FCol);
  if (GetCols() < 2 && GetRows() < 2) return R;
  plat::TRect Last = FOwner->GetCellPrintRect(GetRow() + GetRows() - 1, FCol + GetCols() - 1);
  R.Right = Last.Right, R.Bottom = Last.Bottom;
  return R;
}

bool TCellInfo::GetSelected() const {
  const TCustomVeltGrid& G = *FOwner;
  // A begin row of -1 means no selection. The test below includes both ends and relies on SelBegin
  // not lying after SelEnd in either direction.
  if (G.ViewState().SelBegin().Row == -1) return false;
  return G.ViewState().SelBegin().Row <= GetRow() && GetRow() <= G.ViewState().SelEnd().Row && G.ViewState().SelBegin().Col <= FCol &&
         FCol <= G.ViewState().SelEnd().Col;
}

UnicodeString TCellInfo::GetDisplayText() const { return FOwner->CellDisplayText(GetRow(), FCol); }

// ---- Own objects ----

plat::TFont* TCellInfo::GetFont() {
  if (!FFont) {
    FFont.Make();
    FFont->Assign(FOwner->GetFont());
  }
  // Even a read through here separates a shared font, because the caller may write to the result.
  // The handler captures this cell, so it is attached after the font has become the cell's own.
  FFont.Unshare();
  if (!FFont->OnChange) FFont->OnChange = [this](plat::TObject* Sender) { FontChanged(Sender); };
  return FFont.get();
}

void TCellInfo::FontChanged(plat::TObject*) {
  // Silent while the cell follows the parent font or the grid is assigning, so bulk changes do not
  // repaint cell by cell.
  if (GetSetParentFont() || FOwner->GetAssigning()) return;
  DrawSelf();
  FOwner->EditSession().EditorTakesFont(GetRow(), FCol, FFont.get());
}

TVeltStrings* TCellInfo::GetItems() {
  if (!FItems) {
    FItems = std::make_unique<TVeltStrings>();
    if (Column().GetItems()) FItems->Assign(Column().GetItems());
    // Attached after the column's items are copied in; otherwise the first read would count as a
    // change and reset a combo's choice.
    FItems->OnChange = [this](plat::TObject* Sender) { ItemsChange(Sender); };
  }
  return FItems.get();
}

void TCellInfo::SetItems(plat::TStrings* Value) { GetItems()->Assign(Value); }

void TCellInfo::ItemsChange(plat::TObject*) {
  TCellType T = GetCellType();
  // The old index pointed into the previous list, so a combo loses its choice. Without a record
  // there is no stored index to reset, and none is created for it.
  if (T == ctCombo && FData) FData.Edit().FItemIndex = -1;
  FOwner->EditSession().EditorTakesItems(this);
  if (T == ctCombo || T == ctRadioButton) DrawSelf();
}

plat::TPicture* TCellInfo::GetGraphic() {
  if (!FGraphic) {
    FGraphic = std::make_unique<plat::TPicture>();
    // The inner test skips a column picture object that holds no image; the cell then starts with
    // an empty picture.
    if (Column().GetGraphic() && Column().GetGraphic()->GetGraphic())
      FGraphic->Assign(Column().GetGraphic());
    FGraphic->OnChange = [this](plat::TObject* Sender) { BmpChange(Sender); };
  }
  return FGraphic.get();
}

void TCellInfo::BmpChange(plat::TObject*) {
  if (!FOwner->GetAssigning()) DrawSelf();
}

// ---- Editor and repaint ----

bool TCellInfo::EditorBoundHere() const { return FOwner->GetEditorMode() && FOwner->ViewState().Row() == GetRow() && FOwner->ViewState().Col() == FCol; }

bool TCellInfo::HideEditor() {
  if (!EditorBoundHere()) return true;
  // Grid, position and token are taken before the call, because closing the editor commits its
  // text and the handlers may free this cell or the whole grid.
  TCustomVeltGrid* const Grid = FOwner;
  const TEventToken Token = Grid->EventToken();
  const int Row = GetRow(), Col = FCol;
  Grid->HideEditor();
  // The order is essential: first that the grid lives, then that the position still exists, then
  // that this same object stands there. The last test compares the pointer without reading the
  // cell.
  return Token.GridAlive() && !Grid->ErrorRowCol(Row, Col) && Grid->PeekCell(Row, Col) == this;
}

void TCellInfo::DrawSelf() {
  TCustomVeltGrid* Grid = FOwner;
  if (Grid->FUpdateCount != 0) return;
  // Each repaint raises the paint's handlers (a bound field's OnGetText
  // among them): one that frees the grid, and this cell with it, ends the
  // drawing.
  const TEventToken Token = Grid->EventToken();
  Grid->RestoreFocus();
  if (!Token.GridAlive()) return;
  plat::TRect R = GetRect();
  plat::TRect Client = Grid->GetClientRect();
  // The comparisons are strict, so a rectangle that merely touches the client area is not painted:
  // with a client width of 300, a cell starting at 300 is skipped.
  bool Visible = R.Left < Client.Right && R.Right > Client.Left && R.Top < Client.Bottom && R.Bottom > Client.Top;
  if (Visible) Grid->UpdateCell(Grid->GetCanvas(), this, 0, 0, false, true);
  if (!Token.GridAlive()) return;
  // Runs even when the cell itself is out of view, since what a reduced frame left lies outside
  // its rectangle.
  DrawOutCell();
  if (!Token.GridAlive()) return;
  Grid->DrawFocusRect(Grid->GetCanvas());
}

void TCellInfo::FireChange() {
  TCustomVeltGrid* Grid = FOwner;
  if (Grid->GetAssigning() || Grid->FQuietCellChange) return;
  // OnChange may free this cell: the second event goes by the position.
  const int Row = GetRow(), Col = FCol;
  const TEventToken Token = Grid->EventToken();
  if (Grid->OnChange) Grid->OnChange(Grid, Row, Col);
  // The token answers for the grid, not for the cell, so this event still goes out when OnChange
  // removed the cell. That is why neither FOwner nor another member is read after the first event.
  if (Token.GridAlive() && Grid->OnUpdateData) Grid->OnUpdateData(Grid, Row, Col);
}

}  // namespace velt
