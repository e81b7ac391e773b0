/*
 * Holds a grid column's default cell attributes and carries changes of them into the cells that
 * have records of their own. Most setters compare, store and then walk the column's cells; those
 * that affect an open editor first hand it the value or close it. Width and visibility changes
 * mark the running totals stale, measure automatic heights, lay the sheet out and recalculate
 * formulas, in that order. Handlers run on the way may free the grid and this column with it, so
 * these paths ask whether the grid is alive before they touch a member again.
 */
#include "grid/VeltColumn.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

#include "foundation/Veltconsts.h"
#include "grid/GridAxis.h"
#include "grid/GridRichPool.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltGrid.h"
#include "grid/edit/EditSession.h"
#include "platform/db/DataSet.h"
#include "platform/system/SysMath.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::UnicodeString;

namespace {
// Atomic, so that columns made on different threads still draw different numbers. Counting starts
// at 1, which keeps the first numbers apart from the 0 a column holds before it has drawn one.
std::atomic<std::uint32_t> NextColumnIdentity{1};
}  // namespace

// The items and the picture report changes through handlers that capture this column, which is why
// the destructor unhooks them. SetDefault runs last and calls back into Grid for its colour, so a
// grid that creates columns while it is itself being built must already be able to answer.
TVeltColumn::TVeltColumn(TCustomVeltGrid* Grid)
    : FGraphic(std::make_unique<plat::TPicture>()), FItems(std::make_unique<TVeltStrings>()), FGrid(Grid) {
  FItems->OnChange = [this](plat::TObject* Sender) { ItemsChange(Sender); };
  FGraphic->OnChange = [this](plat::TObject* Sender) { PictureChange(Sender); };
  FTitle = std::make_unique<TVeltColumnTitle>(this);
  FIdentity = NextColumnIdentity++;
  SetDefault();
}

// Takes the name out of the grid's list under the same upper-case key SetName used. Left there,
// the entry would lead later lookups to a column that no longer exists.
TVeltColumn::~TVeltColumn() {
  ClearSortData();
  if (!FName.empty() && FGrid && FGrid->GetColumnNameList())
    FGrid->GetColumnNameList()->Delete(plat::AnsiUpperCase(FName));
  // The items and picture are destroyed after this body ends. With the handlers gone, a change
  // they report while going down cannot call into a column that is half destroyed.
  FItems->OnChange = nullptr;
  FGraphic->OnChange = nullptr;
  // AttachColumn gave the adapter a pointer to this column; this call ends that tie while the
  // column is still whole.
  if (FColumnAdapter) FColumnAdapter->DetachColumn();
}

// Writes the fields directly and not through the setters, so no record is overwritten and no
// editor is closed. The background is the one default taken from the grid; a detached column gets
// white.
void TVeltColumn::SetDefault() {
  FTrimZero = FVerticalText = FFixCell = FReadOnly = false;
  FAlignment = plat::taLeftJustify;
  FBackColor = FGrid ? FGrid->GetColor() : plat::clWhite;
  FAutoHeight = FWordWrap = false;
  // The grid has to hear of each direct write to FAutoHeight; SetAutoHeight and Assign make the
  // same call after theirs.
  if (FGrid) FGrid->ColumnsAskingChanged();
  FCellType = ctEdit;
  FBiasColor = 0;
  FMask.clear();
  FValueType = vtString;
  FDigits = 2;
  FThousandSeparators = true;
  FMaxLength = 0;
  FPasswordChar = 0;
  FDirectInput = true;
  FTileGraphic = FStretch = FStretchFine = false;
  FBiasDirection = bdDown;
  FBiasWidth = 1;
  FBiasStyle = plat::psSolid;
  FVerAlignment = vtaCenter;
  FTransparentColor = 0;
  FTransparent = false;
  FComboItemHeight = 13;
  FGraphicHorAlignment = plat::taCenter;
  FGraphicVerAlignment = vtaCenter;
  FTextLMargin = 3, FTextTMargin = 2, FTextRMargin = 4, FTextBMargin = 2;
  FGraphicLMargin = 4, FGraphicTMargin = 2, FGraphicRMargin = 4, FGraphicBMargin = 2;
  FImageIndex = -1;
  FCursor = 0;
  FHint.clear();
  FIncrement = 1.0;
  FBrushStyle = plat::bsSolid;
  FValueChecked.clear();
  FValueUnChecked.clear();
  FFormulaType = ftNone;
  FTag.clear();
  FFontAngle = 0;
  FShrinkToFit = false;
  FPrintable = true;
  FPrintCurrencyLine = true;
  FVerticalTextSpace = 3;
  FShowCurrencyLine = true;
  FDropDownCount = 7;
  FCharCase = ecNormal;
}

template <class F>
void TVeltColumn::ForEachCell(F&& Visit) {
  // Rows that have no cell at this column are skipped, not filled. The row count is read again on
  // each turn, while the list is fetched once, so Visit must not replace the grid's cell list.
  if (!FGrid) return;
  TCellList* List = FGrid->GetCellList();
  for (int R = 0; R < FGrid->GetRows(); ++R)
    if (TCellInfo* Cell = List->Get(R, FIndex)) Visit(Cell);
}

template <class F>
void TVeltColumn::ForEachCellRecord(bool InBlock, F&& Write) {
  if (!FGrid) return;
  auto Loop = [&] {
    ForEachCell([&](TCellInfo* Cell) {
      // A cell without a record is passed over, because it reads the attribute from the column,
      // where the setter has already stored it.
      if (TCellRec* R = Cell->EditData()) Write(*R);
    });
  };
  if (!InBlock) {
    Loop();
    return;
  }
  FGrid->BeginUpdate();
  try {
    // The update count has to come down on the failing path too, or the grid would stay in its
    // update state after the exception.
    Loop();
  } catch (...) {
    FGrid->EndUpdate();
    throw;
  }
  FGrid->EndUpdate();
}

// Generates one setter for each attribute in the header's list. Setting the value the column
// already has returns before the loop, so per-cell values survive it: with FDigits at 2,
// SetDigits(2) leaves a cell whose record says 4 alone, while SetDigits(3) turns that 4 into 3. V
// refers to the stored field, so the records receive exactly what the column now holds.
#define VELT_DEFINE(Prop, Type, Field, Block, Write)             \
  void TVeltColumn::Set##Prop(Type Value) {                      \
    if (Field == Value) return;                                  \
    Field = Value;                                               \
    const auto& V = Field;                                       \
    ForEachCellRecord(Block, [&](TCellRec& R) { Write; });       \
  }
VELT_COLUMN_PLAIN_STYLES(VELT_DEFINE)
#undef VELT_DEFINE

// The setters below pass the value to an editor open in the column first.
void TVeltColumn::SetBackColor(TColor Value) {
  if (FBackColor == Value) return;
  FBackColor = Value;
  if (FGrid) FGrid->EditSession().EditorTakesColor(FGrid->EditSession().EditorRowInColumn(FIndex), FIndex, Value);
  ForEachCellRecord(true, [&](TCellRec& R) { R.FBackColor = Value; });
}

void TVeltColumn::SetPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  if (FGrid)
    FGrid->EditSession().EditorTakesPasswordChar(FGrid->EditSession().EditorRowInColumn(FIndex), FIndex, Value);
  ForEachCellRecord(true, [&](TCellRec& R) { R.SetPasswordChar(Value); });
}

// The column stores the index in any case, but an index set while the grid has no images, or an
// empty image list, stays out of the cell records.
void TVeltColumn::SetImageIndex(int Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  bool HasImages = FGrid && FGrid->GetImages() && FGrid->GetImages()->GetCount() > 0;
  if (HasImages) ForEachCellRecord(true, [&](TCellRec& R) { R.FImageIndex = Value; });
}

void TVeltColumn::SetMask(const UnicodeString& Value) {
  if (FMask == Value) return;
  FMask = Value;
  if (FGrid) FGrid->EditSession().EditorTakesMask(FGrid->EditSession().EditorRowInColumn(FIndex), FIndex, Value);
  // Runs without an update block, so the loop does not itself raise the grid's update count.
  ForEachCellRecord(false, [&](TCellRec& R) { R.FMask = Value; });
}

void TVeltColumn::SetMaxLength(int Value) {
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  if (FGrid) FGrid->EditSession().EditorTakesMaxLength(FGrid->EditSession().EditorRowInColumn(FIndex), FIndex, Value);
  // The record keeps the length unsigned, so Value has to be zero or more: -1 would read there as
  // 4294967295.
  ForEachCellRecord(false, [&](TCellRec& R) { R.FMaxLength = static_cast<std::uint32_t>(Value); });
}

void TVeltColumn::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  // Declared before the editor is closed so that it lives until the method returns. Structure
  // changes made by the commit's handlers therefore wait until the flag is stored and the records
  // are written.
  std::optional<TOperationScope> Scope;
  // The editor goes first, so its text is committed while the old setting still holds. False means
  // that the grid and this column are gone, so the method must leave without touching a member.
  if (!HideGridEditor(Scope)) return;
  FReadOnly = Value;
  ForEachCellRecord(false, [&](TCellRec& R) { R.SetBool(TCellRec::bReadOnly, Value); });
}

// Keeps the order of SetReadOnly, as SetDirectInput does: compare, close the editor, check that
// the grid lives, store, then write the records.
void TVeltColumn::SetFixCell(bool Value) {
  if (FFixCell == Value) return;
  std::optional<TOperationScope> Scope;
  if (!HideGridEditor(Scope)) return;
  FFixCell = Value;
  ForEachCellRecord(false, [&](TCellRec& R) { R.SetBool(TCellRec::bFixCell, Value); });
}

void TVeltColumn::SetDirectInput(bool Value) {
  if (FDirectInput == Value) return;
  std::optional<TOperationScope> Scope;
  if (!HideGridEditor(Scope)) return;
  FDirectInput = Value;
  ForEachCellRecord(false, [&](TCellRec& R) { R.SetBool(TCellRec::bDirectInput, Value); });
}

// There is no comparison with the old value, so storing the same one again still notifies and
// refreshes the grid.
void TVeltColumn::SetAutoHeight(bool Value) {
  FAutoHeight = Value;
  if (FGrid) FGrid->ColumnsAskingChanged();
  if (FGrid) FGrid->Refresh();
}

// Regroups even when the value is unchanged. Assign stores the field directly and so does not set
// off a regrouping.
void TVeltColumn::SetFormulaType(TFormulaType Value) {
  FFormulaType = Value;
  if (FGrid) FGrid->ReGroup();
}

// Switches the type cell by cell and moves the content between plain and rich form where needed. A
// cell is converted by its own former type, not the column's: in a column going from ctRichEdit to
// ctEdit, a cell whose record already said ctEdit takes neither branch and keeps its text.
void TVeltColumn::SetCellType(TCellType Value) {
  if (FCellType == Value) return;
  std::optional<TOperationScope> Scope;
  if (!HideGridEditor(Scope)) return;
  if (FGrid) FGrid->BeginUpdate();
  try {
    ForEachCell([&](TCellInfo* Cell) {
      // Has to be read before the next line overwrites the type in the record, or the change away
      // from rich text would go unnoticed.
      TCellType Old = Cell->GetCellType();
      if (TCellRec* R = Cell->EditData()) R->SetCellType(Value);
      if (Value == ctRichEdit) {
        TPooledRich Edit(FGrid);
        // The font is set before the text goes in, so that the text is made into rich content with
        // the cell's own font, or the grid's when the cell has none.
        UseFont(Edit.Get(), Cell->PeekFont() ? Cell->PeekFont() : FGrid->GetFont());
        Edit->SetText(Cell->FText);
        Cell->AssignRich(Edit.Get());
      } else if (Old == ctRichEdit) {
        plat::UnicodeString Plain;
        {
          // The inner block ends the use of the pooled editor as soon as the plain text is copied
          // out, before the cell is written.
          TPooledRich Edit(FGrid);
          Cell->AssignToRich(Edit.Get());
          Plain = Edit->GetText();
        }
        // A cell without record still reads the old type from the column
        // until the loop ends: it takes the text directly.
        if (Cell->GetData())
          Cell->SetText(Plain);
        else
          Cell->WriteText(Plain, TCellInfo::twStore);
        // Emptied only now, after the rich content has been read out and the plain text stored in
        // its place.
        if (Cell->GetRichStream()) Cell->GetRichStream()->SetSize(0);
      }
    });
  } catch (...) {
    if (FGrid) FGrid->EndUpdate();
    throw;
  }
  // Stored after the loop, because cells without a record take their former type from this field
  // while they are being converted. An exception in the loop leaves the column's type as it was.
  FCellType = Value;
  if (FGrid) FGrid->EndUpdate();
}

void TVeltColumn::ItemsChange(plat::TObject*) {
  // Assign sets FAssigning while it copies the list and afterwards updates the cells in its own
  // loop, so passing the change on here would do that work twice.
  if (FAssigning || !FGrid || FGrid->GetAssigning()) return;
  FGrid->BeginUpdate();
  try {
    ForEachCell([&](TCellInfo* Cell) {
      // Only cells that already hold a list receive the new content; the others are left without
      // one.
      if (Cell->PeekItems()) Cell->PeekItems()->Assign(FItems.get());
    });
  } catch (...) {
    FGrid->EndUpdate();
    throw;
  }
  FGrid->EndUpdate();
}

// Works as ItemsChange does, for the picture: it stays quiet during an assignment and reaches only
// the cells that have a picture of their own.
void TVeltColumn::PictureChange(plat::TObject*) {
  if (FAssigning || !FGrid || FGrid->GetAssigning()) return;
  FGrid->BeginUpdate();
  try {
    ForEachCell([&](TCellInfo* Cell) {
      if (Cell->PeekGraphic()) Cell->SetGraphic(FGraphic.get());
    });
  } catch (...) {
    FGrid->EndUpdate();
    throw;
  }
  FGrid->EndUpdate();
}

void TVeltColumn::SetName(const UnicodeString& Value) {
  if (Value == FName) return;
  TNameList* Names = FGrid ? FGrid->GetColumnNameList() : nullptr;
  // Without a name list there is nothing to be unique in, so the name is stored unchecked.
  if (!Names) {
    FName = Value;
    return;
  }
  if (!Value.empty()) {
    UnicodeString Key = plat::AnsiUpperCase(Value);
    void* Data = nullptr;
    // The list's data is a block that holds a column pointer, hence the double indirection.
    // Finding this column itself means that only the case of its name changes, which is no
    // conflict.
    if (Names->Find(Key, Data) && Data && *static_cast<TVeltColumn**>(Data) != this) {
      TVeltColumn* Other = *static_cast<TVeltColumn**>(Data);
      if (!FGrid->GetAssigning()) {
        FGrid->MessageBox(plat::Format(SDuplicateColumnName(), {Value}), SErrorCaption(), plat::MB_ICONINFORMATION);
        return;
      }
      // The nested call removes the other column's key from the list, which leaves it free for the
      // insert below.
      Other->SetName(UnicodeString());
    }
    // The old key goes before the new one is added. Renaming Price to PRICE therefore removes the
    // key PRICE and enters it again with a new block.
    if (!FName.empty()) Names->Delete(plat::AnsiUpperCase(FName));
    // After a successful insert the block stays with the list. When the insert is refused it still
    // belongs to this method, which frees it.
    auto* Block = static_cast<TVeltColumn**>(std::malloc(sizeof(TVeltColumn*)));
    *Block = this;
    if (!Names->Insert(Key, Block)) std::free(Block);  // a case variant of our own name
  } else {
    // FName cannot be empty here, since an empty Value equal to it has already returned at the
    // top.
    Names->Delete(plat::AnsiUpperCase(FName));
  }
  FName = Value;
}

void TVeltColumn::SetFieldName(const UnicodeString& Value) {
  FFieldName = Value;
  // Cleared before the lookup, so a failed one leaves no field of the former name bound. GetField
  // then tries again through Rebind for as long as the name is not empty.
  FField = nullptr;
  if (!FGrid) return;
  plat::TDataSource* Source = FGrid->GetDataSource();
  if (Source && Source->GetDataSet() && Source->GetDataSet()->GetActive()) {
    FField = Source->GetDataSet()->FindField(Value);
    // The field belongs to the data set and can go before the column does; this asks for the grid
    // to be notified when it is freed.
    if (FField) FField->FreeNotification(FGrid);
  }
  // Within an update block the repaint is left to the end of the block.
  if (FGrid->GetUpdateCount() == 0) FGrid->Invalidate();
  FGrid->FColumnUserDefined = true;
}

// GetField comes here when a field name is set but no field is bound. The result is kept in the
// mutable FField, so a successful lookup is not repeated; an unsuccessful one is made again on the
// next call.
plat::TField* TVeltColumn::Rebind() const {
  if (!FGrid) return nullptr;
  plat::TDataSource* Source = FGrid->GetDataSource();
  plat::TDataSet* DataSet = Source ? Source->GetDataSet() : nullptr;
  if (!DataSet || DataSet->GetState() == plat::dsInactive) return nullptr;
  FField = DataSet->FindField(FFieldName);
  if (FField) FField->FreeNotification(FGrid);
  return FField;
}

bool TVeltColumn::HideGridEditor(std::optional<TOperationScope>& Scope) {
  // A detached column has no editor to close. Scope then stays empty, so callers must not look
  // into it without checking for a grid.
  if (!FGrid) return true;
  // What the commit's handlers change of the columns (this one among them)
  // waits for the end of the change; a handler that frees the grid ends it.
  Scope.emplace(*FGrid);
  // Only an editor in this column is closed, but the scope is open either way and covers the rest
  // of the caller's change. The answer comes from the scope because FGrid can no longer be read
  // once a handler has freed the grid.
  if (FGrid->GetEditorMode() && FGrid->ViewState().Col() == FIndex) FGrid->HideEditor();
  return Scope->GridAlive();
}

void TVeltColumn::SetCustomFilter(TFilterCondition Condition1, const UnicodeString& Value1, bool And2,
                                  TFilterCondition Condition2, const UnicodeString& Value2, bool IsNumber) {
  // Replaces both conditions at once. FilterType is not changed here, nor are the rows filtered.
  CustomFilter = TCustomFilter{Condition1, Value1, And2, Condition2, Value2, IsNumber};
}

void TVeltColumn::SetCustomFilter(TFilterCondition Condition1, const UnicodeString& Value1, bool IsNumber) {
  CustomFilter.Condition1 = Condition1;
  CustomFilter.Value1 = Value1;
  CustomFilter.IsNumber = IsNumber;
  // The form with one condition switches the second to fcNone; And2 and Value2 keep what an
  // earlier call left in them.
  CustomFilter.Condition2 = fcNone;
}

void TVeltColumn::SetTop10Filter(bool MaxTop, int Value, bool Item) { Top10Filter = TTop10Filter{MaxTop, Value, Item}; }

void TVeltColumn::SetColumnAdapter(IColumnAdapterRef Value) {
  // The old adapter is detached before the assignment lets go of it. Passing the current adapter
  // again detaches and reattaches it, and passing null only detaches.
  if (FColumnAdapter) FColumnAdapter->DetachColumn();
  FColumnAdapter = std::move(Value);
  if (FColumnAdapter) FColumnAdapter->AttachColumn(this);
}

// ---- Widths and visibility ----

// The recalculation raises OnEvaluate: a handler that frees the grid (and
// this column with it) ends the walk.
void TVeltColumn::RefreshFormulasOfColumn() {
  // The token is a local taken up front, so it can still be asked after a handler has destroyed
  // this column.
  const TEventToken Token = FGrid->EventToken();
  TNameList* Updated = FGrid->GetFormulaUpdatedList();
  // The rows of one walk share this list, so it starts empty and is emptied again at the end. The
  // early return skips that, as the list went with the grid.
  Updated->Clear();
  for (int R = 0; R < FGrid->GetRows(); ++R) {
    FGrid->UpdateFormulaFromCell(R, FIndex);
    if (!Token.GridAlive()) return;
  }
  Updated->Clear();
}

// The sheet's width, scroll range and view after the column's width
// changed (and its rows' heights, when Heights). Inside an update block
// they wait for the block's end, as those of the rows do: a run of width
// changes lays the sheet out once. False when a handler freed the grid.
bool TVeltColumn::LayOutWidth(bool Heights) {
  if (FGrid->FUpdateCount > 0) {
    FGrid->Geometry().WidthPending();
    if (Heights) FGrid->Geometry().HeightPending();
    return true;
  }
  // The token is asked after each of the two calculations, and FGrid is not read again once it
  // says no.
  const TEventToken Token = FGrid->EventToken();
  FGrid->CalWidth(FIndex);
  if (!Token.GridAlive()) return false;
  if (Heights) FGrid->CalHeight(0);
  return Token.GridAlive();
}

// A width or visibility change measures the automatic row heights of the
// column's rows again, those out of view included.
void TVeltColumn::InternalSetWidth(int Value) {
  if (!FGrid || Value == FWidth || !FGrid->HandleAllocated()) return;
  // Formulas are recalculated only when the width crosses zero: going from 80 to 0 or from 0 to 80
  // does it, going from 80 to 100 does not.
  bool WasZero = FWidth == 0;
  Value = ClampRecordSize(Value);
  FGrid->RestoreFocus();
  // A positive width shows a hidden column again. A width of zero leaves FVisible as it is.
  if (Value > 0) FVisible = true;
  FWidth = CloneWidth = Value < 0 ? 0 : Value;
  // A column's running total includes the widths before it, so the totals from this column on are
  // out of date while the earlier ones still hold.
  FGrid->Geometry().ColTotalsStaleFrom(FIndex);
  // Inside an update block a change that nothing measures, recalculates or
  // is told of is the width alone: the layout waits for the block's end.
  if (FGrid->FUpdateCount > 0 && WasZero == (FWidth == 0) && !FAutoHeight && !FGrid->FCellList->AnyMarked() &&
      (FGrid->GetAssigning() || !FGrid->OnColWidthChanged)) {
    FGrid->Geometry().WidthPending();
    return;
  }
  // The measurement (OnGetText, OnGetCellData), the recalculation
  // (OnEvaluate) and OnColWidthChanged run while this column is held: what
  // they change of the structure waits for the change's end, and a handler
  // that frees the grid takes this column with it.
  TOperationScope Scope(*FGrid);
  const bool Heights = FGrid->CalAutoHeight_Col(FIndex);
  if (!Scope.GridAlive()) return;
  if (!LayOutWidth(Heights)) return;
  if (WasZero != (FWidth == 0)) RefreshFormulasOfColumn();
  if (!Scope.GridAlive()) return;
  // Raised last, when layout and formulas already match the new width. Nothing of the column is
  // read afterwards, since the handler may free it.
  if (!FGrid->GetAssigning() && FGrid->OnColWidthChanged) FGrid->OnColWidthChanged(FGrid, FIndex);
}

void TVeltColumn::SetWidth(int Value) {
  // The same conditions as in InternalSetWidth, tested here as well so that an ignored call does
  // not change the physical width either.
  if (!FGrid || Value == FWidth || !FGrid->HandleAllocated()) return;
  Value = ClampRecordSize(Value);
  // The physical width is derived from the pixels, while the pixels are passed on as they are and
  // not converted back. At 96 pixels per inch, 38 pixels are stored as 10.054 mm and the column
  // stays 38 wide.
  switch (FGrid->GetUnitType()) {
    case utPixel: FPhyWidth = Value; break;
    case utMillimeter: FPhyWidth = TCustomVeltGrid::PixelToXmm(Value); break;
    case utInch: FPhyWidth = TCustomVeltGrid::PixelToXInch(Value); break;
  }
  if (FPhyWidth < 0) FPhyWidth = 0;
  FPhyCloneWidth = FPhyWidth;
  InternalSetWidth(Value);
}

void TVeltColumn::SetPhyWidth(double Value) {
  // This first limit applies to the value in the grid's unit and the one below to the pixels. Both
  // are needed: a width in inches may pass here and still exceed MaxRecordSize after the
  // conversion, in which case the physical width is recomputed from the capped pixels.
  FPhyWidth = Value < 0 ? 0 : std::min(Value, static_cast<double>(MaxRecordSize));
  FPhyCloneWidth = FPhyWidth;
  if (!FGrid) return;
  TUnitConverter Units{FGrid->GetUnitType()};
  int Pixels = Units.FromPhyX(FPhyWidth);
  if (Pixels > MaxRecordSize) {
    Pixels = MaxRecordSize;
    FPhyWidth = FPhyCloneWidth = Units.ToPhyX(Pixels);
  }
  // The physical width is already stored, even if this call finds nothing to do. At 96 pixels per
  // inch, 10.0 mm and 10.1 mm both give 38 pixels, so changing one to the other alters only
  // FPhyWidth.
  InternalSetWidth(Pixels);
}

void TVeltColumn::SetVisible(bool Value) {
  if (Value == FVisible) return;
  bool WasZero = FWidth == 0;
  // The commit of an open editor runs handlers: what they change of the
  // columns (this one among them) waits for the end of the change.
  std::optional<TOperationScope> Scope;
  if (FGrid) {
    Scope.emplace(*FGrid);
    // Closes the editor whichever column it is in, unlike HideGridEditor.
    if (FGrid->GetEditorMode()) FGrid->HideEditor();
    if (!Scope->GridAlive()) return;
  }
  FVisible = Value;
  TUnitType Unit = FGrid ? FGrid->GetUnitType() : utPixel;
  if (Unit != utPixel) {
    // A hidden column keeps the pixel width it comes back to, as in pixel
    // grids: the document stores it, and a load restores the physical one.
    int Shown = FWidth;
    // FPhyCloneWidth is not touched by hiding and is what showing restores. For 10 mm at 96 pixels
    // per inch, hiding gives FPhyWidth 0, FWidth 0 and CloneWidth 38; showing brings back 10 and
    // 38.
    FPhyWidth = Value ? FPhyCloneWidth : 0;
    FWidth = Unit == utMillimeter ? TCustomVeltGrid::XmmToPixel(FPhyWidth) : TCustomVeltGrid::XInchToPixel(FPhyWidth);
    CloneWidth = Value ? FWidth : Shown;
  } else {
    // Hiding leaves CloneWidth alone, so a column 80 wide goes to 0 and returns to 80.
    FWidth = Value ? CloneWidth : 0;
    if (Value) FPhyWidth = FPhyCloneWidth;
  }
  if (!FGrid) return;
  // From here on the grid is known to be non-null, so Scope holds a value and can be asked
  // directly.
  FGrid->Geometry().ColTotalsStaleFrom(FIndex);
  const bool Heights = FGrid->CalAutoHeight_Col(FIndex);
  if (!Scope->GridAlive()) return;  // a measuring handler freed the grid and this column
  if (!LayOutWidth(Heights)) return;
  if (WasZero != (FWidth == 0)) RefreshFormulasOfColumn();
  if (!Scope->GridAlive()) return;
  if (!FGrid->GetAssigning() && FGrid->OnColVisibleChanged) FGrid->OnColVisibleChanged(FGrid, FIndex);
}

// ---- Assign ----

void TVeltColumn::Assign(plat::TPersistent* Source) {
  auto* S = dynamic_cast<TVeltColumn*>(Source);
  if (!S) {
    // A source of another class is left to the base class; a null source is ignored.
    if (Source) plat::TPersistent::Assign(Source);
    return;
  }
  FilterType = S->FilterType;
  FTitle->Assign(S->FTitle.get());
  FReadOnly = S->FReadOnly, FAlignment = S->FAlignment, FVerAlignment = S->FVerAlignment;
  FBackColor = S->FBackColor, FFixCell = S->FFixCell, FWordWrap = S->FWordWrap, FMask = S->FMask;
  FAutoHeight = S->FAutoHeight, FCellType = S->FCellType;
  if (FGrid) FGrid->ColumnsAskingChanged();
  // Keeps ItemsChange and PictureChange quiet during the two copies. The flag is also reset on an
  // exception, or later changes of the items would no longer reach the cells.
  FAssigning = true;
  try {
    FItems->Assign(S->FItems.get());
    FGraphic->Assign(S->FGraphic.get());
  } catch (...) {
    FAssigning = false;
    throw;
  }
  FAssigning = false;
  FBiasColor = S->FBiasColor, FValueType = S->FValueType, FDigits = S->FDigits;
  FThousandSeparators = S->FThousandSeparators, FPasswordChar = S->FPasswordChar, FMaxLength = S->FMaxLength;
  FDirectInput = S->FDirectInput, FTileGraphic = S->FTileGraphic, FStretch = S->FStretch;
  FStretchFine = S->FStretchFine, FVerticalText = S->FVerticalText, FBiasDirection = S->FBiasDirection;
  FBiasWidth = S->FBiasWidth, FBiasStyle = S->FBiasStyle, FTransparentColor = S->FTransparentColor;
  FTransparent = S->FTransparent, FComboItemHeight = S->FComboItemHeight;
  FGraphicHorAlignment = S->FGraphicHorAlignment, FGraphicVerAlignment = S->FGraphicVerAlignment;
  FTextLMargin = S->FTextLMargin, FTextTMargin = S->FTextTMargin, FTextRMargin = S->FTextRMargin;
  FTextBMargin = S->FTextBMargin, FGraphicLMargin = S->FGraphicLMargin, FGraphicTMargin = S->FGraphicTMargin;
  FGraphicRMargin = S->FGraphicRMargin, FGraphicBMargin = S->FGraphicBMargin, FImageIndex = S->FImageIndex;
  FCursor = S->FCursor, FHint = S->FHint, FIncrement = S->FIncrement, FBrushStyle = S->FBrushStyle;
  // The width comes before the visibility because a positive width shows the column; the source's
  // own visibility has to be applied last to prevail.
  SetWidth(S->FWidth);
  SetVisible(S->FVisible);
  SetFieldName(S->FFieldName);
  FTag = S->FTag, FFormulaType = S->FFormulaType, FTrimZero = S->FTrimZero, FFontAngle = S->FFontAngle;
  FPrintable = S->FPrintable, FShrinkToFit = S->FShrinkToFit, FPrintCurrencyLine = S->FPrintCurrencyLine;
  FVerticalTextSpace = S->FVerticalTextSpace, FShowCurrencyLine = S->FShowCurrencyLine;
  FDropDownCount = S->FDropDownCount, FCharCase = S->FCharCase;
  if (!FGrid) return;
  FGrid->RaiseUpdateCount();
  try {
    ForEachCell([&](TCellInfo* Cell) {
      // Done before the record test, so cells without a record still get the new content for a
      // list or picture of their own.
      if (Cell->PeekItems()) Cell->PeekItems()->Assign(FItems.get());
      if (Cell->PeekGraphic()) Cell->SetGraphic(FGraphic.get());
      TCellRec* R = Cell->EditData();
      if (!R) return;
      R->SetBool(TCellRec::bReadOnly, S->FReadOnly);
      R->SetHorAlignment(S->FAlignment);
      R->SetVerAlignment(S->FVerAlignment);
      R->SetBool(TCellRec::bFixCell, S->FFixCell);
      R->FBackColor = S->FBackColor;
      R->SetBool(TCellRec::bWordWrap, S->FWordWrap);
      R->FMask = S->FMask;
      R->SetBool(TCellRec::bAutoHeight, S->FAutoHeight);
      // The record's flag is written directly, so the cell list is told separately that this cell
      // now asks for an automatic height.
      if (S->FAutoHeight) FGrid->GetCellList()->NoteOwnAutoHeight(Cell);
      R->SetCellType(S->FCellType);
      // Called for each cell with a record, whether or not it had a list before.
      Cell->SetItems(S->FItems.get());
      R->FBiasColor = S->FBiasColor;
      R->SetValueType(S->FValueType);
      R->SetDigits(S->FDigits);
      R->SetBool(TCellRec::bThousandSeparators, S->FThousandSeparators);
      R->SetPasswordChar(S->FPasswordChar);
      R->FMaxLength = static_cast<std::uint32_t>(S->FMaxLength);
      R->SetBool(TCellRec::bDirectInput, S->FDirectInput);
      R->SetBool(TCellRec::bTileGraphic, S->FTileGraphic);
      R->SetBool(TCellRec::bStretch, S->FStretch);
      R->SetBool(TCellRec::bStretchFine, S->FStretchFine);
      R->SetBool(TCellRec::bVerticalText, S->FVerticalText);
      R->SetBiasDirection(S->FBiasDirection);
      R->SetBiasWidth(S->FBiasWidth);
      R->SetBiasStyle(S->FBiasStyle);
      R->FTransparentColor = S->FTransparentColor;
      R->SetBool(TCellRec::bTransparent, S->FTransparent);
      R->FComboItemHeight = static_cast<std::uint16_t>(S->FComboItemHeight);
      R->SetGraphicHorAlign(S->FGraphicHorAlignment);
      R->SetGraphicVerAlign(S->FGraphicVerAlignment);
      R->SetTextLMargin(S->FTextLMargin), R->SetTextTMargin(S->FTextTMargin);
      R->SetTextRMargin(S->FTextRMargin), R->SetTextBMargin(S->FTextBMargin);
      R->SetGraphicLMargin(S->FGraphicLMargin), R->SetGraphicTMargin(S->FGraphicTMargin);
      R->SetGraphicRMargin(S->FGraphicRMargin), R->SetGraphicBMargin(S->FGraphicBMargin);
      R->FImageIndex = S->FImageIndex;
      // The column has no such attribute to copy, so the flag is simply cleared.
      R->SetBool(TCellRec::bCtl3D, false);
      R->FCursor = S->FCursor;
      R->FHint = S->FHint;
      R->FIncrement = S->FIncrement;
      R->SetBrushStyle(S->FBrushStyle);
      R->SetTrimZero(S->FTrimZero);
    });
  } catch (...) {
    FGrid->LowerUpdateCount();
    throw;
  }
  FGrid->LowerUpdateCount();
  if (FGrid->HandleAllocated()) {
    // The rectangle runs from the column's left edge to the grid's right edge, because a new width
    // also shifts the columns after it.
    plat::TRect R(FGrid->GetMinColsW(FIndex) + FGrid->GetLeftMargin() + FGrid->GetLeftOff(), 0, FGrid->GetWidth(),
                  FGrid->GetHeight());
    plat::InvalidateRect(FGrid->GetHandle(), &R, false);
  }
}

}  // namespace velt
