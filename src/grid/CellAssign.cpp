// Whole-cell copy and the test of a cell against a bare cell.

#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"

namespace velt {

// Compares the cell's effective values, read through its getters, with those of a bare cell. A
// null cell answers false, the same as a bare one. Text, rich text, font, items and picture are
// not tested: a cell that differs only in these still counts as bare, and Assign copies them
// separately through CopyContent.
bool TCellInfo::notDefaultCell(const TCellInfo* A) {
  if (!A) return false;
  // The bare background is the colour of the cell's own grid, so a white cell in a grey grid is
  // not bare.
  const plat::TColor GridColor = A->FOwner->GetColor();
  return A->GetReadOnly() || A->GetHorAlignment() != plat::taLeftJustify || A->GetBackColor() != GridColor ||
         A->GetRows() != 1 || A->GetCols() != 1 || A->GetFixCell() || !A->GetLeftText().empty() ||
         !A->GetRightText().empty() || A->GetWordWrap() || !A->GetName().empty() || !A->GetMask().empty() ||
         A->GetAutoHeight() || A->GetCellType() != ctEdit || A->GetBiasColor() != 0 || A->GetChecked() ||
         !A->GetBottomLine() || !A->GetTopLine() || !A->GetLeftLine() || !A->GetRightLine() ||
         A->GetValueType() != vtString || A->GetDigits() != 2 || !A->GetThousandSeparators() ||
         A->GetPasswordChar() != 0 || A->GetMaxLength() != 0 || !A->GetDirectInput() || A->GetLeftFrame() ||
         A->GetTopFrame() || A->GetRightFrame() || A->GetBottomFrame() || A->GetTileGraphic() ||
         A->GetStretch() || A->GetStretchFine() || !A->GetTag().empty() || A->GetVerticalText() ||
         A->GetLeftFrameWidth() != 1 || A->GetTopFrameWidth() != 1 || A->GetRightFrameWidth() != 1 ||
         A->GetBottomFrameWidth() != 1 || A->GetLeftFrameColor() != 0 || A->GetTopFrameColor() != 0 ||
         A->GetRightFrameColor() != 0 || A->GetBottomFrameColor() != 0 || A->GetLeftFrameStyle() != plat::psSolid ||
         A->GetTopFrameStyle() != plat::psSolid || A->GetRightFrameStyle() != plat::psSolid ||
         A->GetBottomFrameStyle() != plat::psSolid || A->GetBiasDirection() != bdDown || A->GetBiasWidth() != 1 ||
         A->GetBiasStyle() != plat::psSolid || A->GetVerAlignment() != vtaCenter || A->GetTransparentColor() != 0 ||
         A->GetTransparent() || A->GetComboItemHeight() != 13 || A->GetGraphicHorAlign() != plat::taCenter ||
         A->GetGraphicVerAlign() != vtaCenter || A->GetTextLMargin() != 3 || A->GetTextTMargin() != 2 ||
         A->GetTextRMargin() != 4 || A->GetTextBMargin() != 2 || A->GetGraphicLMargin() != 4 ||
         A->GetGraphicTMargin() != 2 || A->GetGraphicRMargin() != 4 || A->GetGraphicBMargin() != 2 ||
         A->GetImageIndex() != -1 || A->GetCtl3D() || A->GetCursor() != 0 || !A->GetHint().empty() ||
         A->GetItemIndex() != -1 || A->GetIncrement() != 1.0 || A->GetBrushStyle() != plat::bsSolid ||
         !A->GetValueChecked().empty() || !A->GetValueUnChecked().empty();
}

// Content: text, rich text, font, items and picture.
namespace {
// Font, items and picture: the source's own replace this cell's; without
// them this cell's go back to the grid font, an empty list, no picture.
void CopyOwnObjects(TCellInfo* Dst, TCellInfo* Src, TCustomVeltGrid* Grid) {
  // When neither cell has a font of its own, nothing is called and the target stays without one.
  // The items and the picture below follow the same three cases.
  if (Src->PeekFont())
    Dst->SetFont(Src->PeekFont());
  else if (Dst->PeekFont())
    Dst->SetFont(Grid->GetFont());
  // Without source items the target's list is emptied in place; the list object itself stays with
  // the cell.
  if (Src->PeekItems())
    Dst->SetItems(Src->PeekItems());
  else if (Dst->PeekItems())
    Dst->PeekItems()->Clear();
  if (Src->PeekGraphic())
    Dst->SetGraphic(Src->PeekGraphic());
  else if (Dst->PeekGraphic())
    Dst->PeekGraphic()->SetGraphic(nullptr);
}

void CopyContent(TCellInfo* Dst, TCellInfo* Src, TCustomVeltGrid* Grid) {
  Dst->SetText(Src->GetText());
  // A source stream of size 0 counts as no rich text. The target's own stream is then cut to size
  // 0 too, so that old rich text does not outlive the new plain text.
  if (Src->GetRichStream() && Src->GetRichStream()->GetSize() > 0) {
    Dst->LoadRichTextFromStream(Src->GetRichStream());
  } else if (Dst->GetRichStream()) {
    Dst->GetRichStream()->SetSize(0);
  }
  CopyOwnObjects(Dst, Src, Grid);
}
}  // namespace

// The effective style values of Src, straight into Dst's packed record.
void TCellInfo::CopyPackedStyle(TCellInfo* S) {
  // The values are written to the record past the setters, so no single value triggers a redraw or
  // reaches a neighbour. Assign and InternalAssign make sure of the record with CheckNil first and
  // call DrawSelf once at their end.
  TCellRec& R = Rec();
  R.SetBool(TCellRec::bReadOnly, S->GetReadOnly());
  R.SetBool(TCellRec::bFixCell, S->GetFixCell());
  R.SetBool(TCellRec::bWordWrap, S->GetWordWrap());
  R.SetBool(TCellRec::bAutoHeight, S->GetAutoHeight());
  // The flag was set directly in the record, so a cell that now asks for automatic height has to
  // be announced here. A copied flag that is off makes no call.
  if (S->GetAutoHeight()) NoteOwnAutoHeight();
  R.SetBool(TCellRec::bParentFont, S->GetSetParentFont());
  R.SetBool(TCellRec::bChecked, S->GetChecked());
  R.SetBool(TCellRec::bThousandSeparators, S->GetThousandSeparators());
  R.SetBool(TCellRec::bDirectInput, S->GetDirectInput());
  R.SetBool(TCellRec::bTileGraphic, S->GetTileGraphic());
  R.SetBool(TCellRec::bStretchFine, S->GetStretchFine());
  R.SetBool(TCellRec::bStretch, S->GetStretch());
  R.SetBool(TCellRec::bVerticalText, S->GetVerticalText());
  R.SetBool(TCellRec::bTransparent, S->GetTransparent());
  R.SetPasswordChar(S->GetPasswordChar());
  R.SetHorAlignment(S->GetHorAlignment());
  R.SetCellType(S->GetCellType());
  R.SetGraphicHorAlign(S->GetGraphicHorAlign());
  R.SetGraphicVerAlign(S->GetGraphicVerAlign());
  R.SetTextLMargin(S->GetTextLMargin()), R.SetTextTMargin(S->GetTextTMargin());
  R.SetTextRMargin(S->GetTextRMargin()), R.SetTextBMargin(S->GetTextBMargin());
  R.SetGraphicLMargin(S->GetGraphicLMargin()), R.SetGraphicTMargin(S->GetGraphicTMargin());
  R.SetGraphicRMargin(S->GetGraphicRMargin()), R.SetGraphicBMargin(S->GetGraphicBMargin());
  R.SetValueType(S->GetValueType());
  R.SetBiasDirection(S->GetBiasDirection());
  R.SetBiasStyle(S->GetBiasStyle());
  R.SetVerAlignment(S->GetVerAlignment());
  R.FBackColor = S->GetBackColor();
  R.FBiasColor = S->GetBiasColor();
  R.FTransparentColor = S->GetTransparentColor();
  R.SetDigits(S->GetDigits());
  R.FMaxLength = static_cast<std::uint32_t>(S->GetMaxLength());
  R.SetBiasWidth(S->GetBiasWidth());
}

// The record's texts and plain fields, then IsNumber and FieldName through
// their setters.
void TCellInfo::CopyRecordFields(TCellInfo* S) {
  TCellRec& D = Rec();
  D.FLeftText = S->GetLeftText();
  D.FRightText = S->GetRightText();
  D.FMask = S->GetMask();
  D.FTag = S->GetTag();
  D.FComboItemHeight = static_cast<std::uint16_t>(S->GetComboItemHeight());
  D.FImageIndex = S->GetImageIndex();
  D.SetBool(TCellRec::bCtl3D, S->GetCtl3D());
  D.FCursor = S->GetCursor();
  D.FHint = S->GetHint();
  // Read from the source's record and not through the getter; a source without a record gives -1,
  // the value notDefaultCell takes as bare.
  D.FItemIndex = S->FData ? S->FData->FItemIndex : -1;
  D.FIncrement = S->GetIncrement();
  D.FFormulaValue = S->GetFormulaValue();
  D.SetBrushStyle(S->GetBrushStyle());
  D.FValueChecked = S->GetValueChecked();
  D.FValueUnChecked = S->GetValueUnChecked();
  D.SetTrimZero(S->GetTrimZero());
  D.FFontAngle = S->GetFontAngle();
  SetNumber(S->GetCellIsNumber());
  D.SetShrinkToFit(S->GetShrinkToFit());
  D.SetPrintable(S->GetPrintable());
  D.SetPrintCurrencyLine(S->GetPrintCurrencyLine());
  D.FVerticalTextSpace = S->GetVerticalTextSpace();
  D.FTabNextRow = S->GetTabNextRow();
  D.FTabNextCol = S->GetTabNextCol();
  D.SetShowCurrencyLine(S->GetShowCurrencyLine());
  D.FDropDownCount = S->GetDropDownCount();
  D.SetCharCase(S->GetCharCase());
  SetFieldName(S->GetFieldName());
}

// Grid lines, frames, frame styles, colours and widths through the setters,
// so that the neighbours across each side follow.
void TCellInfo::CopyLinesAndFrames(TCellInfo* S) {
  // The top and bottom lines are taken as stored. GetTopLine and GetBottomLine answer false for
  // some cells of grouped rows, and copying that answer would turn a line that is only hidden
  // there into one that is off for good. The left and right getters have no such rule.
  SetBottomLine(S->InternalBottomLine()), SetLeftLine(S->GetLeftLine());
  SetTopLine(S->InternalTopLine()), SetRightLine(S->GetRightLine());
  SetTopFrame(S->GetTopFrame()), SetBottomFrame(S->GetBottomFrame());
  SetRightFrame(S->GetRightFrame()), SetLeftFrame(S->GetLeftFrame());
  SetTopFrameStyle(S->GetTopFrameStyle()), SetLeftFrameStyle(S->GetLeftFrameStyle());
  SetRightFrameStyle(S->GetRightFrameStyle()), SetBottomFrameStyle(S->GetBottomFrameStyle());
  SetRightFrameColor(S->GetRightFrameColor()), SetLeftFrameColor(S->GetLeftFrameColor());
  SetTopFrameColor(S->GetTopFrameColor()), SetBottomFrameColor(S->GetBottomFrameColor());
  SetLeftFrameWidth(S->GetLeftFrameWidth()), SetBottomFrameWidth(S->GetBottomFrameWidth());
  SetRightFrameWidth(S->GetRightFrameWidth()), SetTopFrameWidth(S->GetTopFrameWidth());
}

// Copies a whole cell, merged span included. A source that is not a cell goes to the base class,
// and a null source does nothing. Between two cells there is a short way for bare ones and a full
// way that builds a record and holds the grid's update count while it runs.
void TCellInfo::Assign(plat::TPersistent* Source) {
  auto* S = dynamic_cast<TCellInfo*>(Source);
  if (!S) {
    if (Source) plat::TPersistent::Assign(Source);
    return;
  }
  if (S == this) return;
  // The short way creates no record. A source without a record can still look different from a
  // bare cell: in a grouped column, a row of RowType 0 answers false for its top line. Such a
  // source takes the full way.
  if (!S->FData && !notDefaultCell(S) && !FData) {
    CopyContent(this, S, FOwner);
    return;
  }
  // While the count is raised, the many setters below do not each end in a recalculation. Both the
  // catch block and the normal path must lower it exactly once.
  FOwner->RaiseUpdateCount();
  try {
    CheckNil();
    CopyPackedStyle(S);
    // The spans go through their setters, which clamp them to the grid and may pass the merge to
    // another cell. A source of 3 rows copied to the grid's last row gives a span of 1. They come
    // before CopyLinesAndFrames, whose setters walk the sides of the whole span.
    SetRows(S->GetRows());
    SetCols(S->GetCols());
    CopyContent(this, S, FOwner);
    CopyRecordFields(S);
    CopyLinesAndFrames(S);
  } catch (...) {
    FOwner->DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid, or
  // delete this cell's row and the cell with it.
  TCustomVeltGrid* const Grid = FOwner;
  const int Row = GetRow(), Col = FCol;
  // False for a cell that does not stand in its grid's slot. For such a cell the slot cannot tell
  // whether it still exists, so the later test is skipped.
  const bool Placed = !Grid->ErrorRowCol(Row, Col) && Grid->PeekCell(Row, Col) == this;
  const TEventToken Alive = Grid->EventToken();
  Grid->DecUpdateCount();
  // Must come before any use of Grid. The next line then uses only locals and compares this as a
  // bare pointer, because the members may be gone by now.
  if (!Alive.GridAlive()) return;
  if (Placed && (Grid->ErrorRowCol(Row, Col) || Grid->PeekCell(Row, Col) != this)) return;
  DrawSelf();
}

namespace {
// The rich text of InternalAssign: a source stream replaces this cell's
// (made when absent and the source's holds something).
void CopyRichStream(TCellInfo* Src, std::unique_ptr<plat::TMemoryStream>& Own) {
  plat::TMemoryStream* From = Src->GetRichStream();
  // A null source stream leaves the target's stream as it is, unlike CopyContent, which empties
  // it. The second test keeps the Clear below from wiping the very stream that is to be copied.
  if (!From || From == Own.get()) return;
  if (!Own && From->GetSize() > 0) Own = std::make_unique<plat::TMemoryStream>();
  if (!Own) return;
  Own->Clear();
  // The copy has to begin at the start of the source stream; this moves the source's own position.
  From->SetPosition(0);
  if (From->GetSize() > 0) Own->CopyFrom(From, From->GetSize());
}

}  // namespace

// Copies a cell like Assign but leaves the merged span alone. The source's record decides the way:
// with one, this cell gets a record and all values; without one, this cell goes back to its
// defaults and takes over only text, rich text, font, items and picture.
void TCellInfo::InternalAssign(TCellInfo* Source) {
  if (!Source || Source == this) return;
  // With no record on either side there is no style to copy or reset, so the content is enough; no
  // update count is raised and DrawSelf is not called.
  if (!Source->FData && !FData) {
    SetText(Source->GetText());
    CopyRichStream(Source, FRichStream);
    CopyOwnObjects(this, Source, FOwner);
    return;
  }
  if (Source->FData) CheckNil();
  FOwner->RaiseUpdateCount();
  try {
    if (Source->FData) {
      CopyPackedStyle(Source);
      SetText(Source->GetText());
      CopyRichStream(Source, FRichStream);
      CopyRecordFields(Source);
      CopyOwnObjects(this, Source, FOwner);
      CopyLinesAndFrames(Source);
    } else {
      // Reached only when this cell has a record and the source has none. The reset comes first so
      // that it cannot undo the content copied after it.
      SetDefault();
      FObject = nullptr;
      SetText(Source->GetText());
      CopyRichStream(Source, FRichStream);
      CopyOwnObjects(this, Source, FOwner);
    }
  } catch (...) {
    FOwner->DecUpdateCount();
    throw;
  }
  // The count's end recalculates: its handlers may free the grid, or
  // delete this cell's row and the cell with it.
  TCustomVeltGrid* const Grid = FOwner;
  const int Row = GetRow(), Col = FCol;
  // Taken before the count drops, for the same test as in Assign: afterwards the slot is compared
  // with this pointer without reading the cell.
  const bool Placed = !Grid->ErrorRowCol(Row, Col) && Grid->PeekCell(Row, Col) == this;
  const TEventToken Alive = Grid->EventToken();
  Grid->DecUpdateCount();
  if (!Alive.GridAlive()) return;
  if (Placed && (Grid->ErrorRowCol(Row, Col) || Grid->PeekCell(Row, Col) != this)) return;
  DrawSelf();
}

}  // namespace velt
