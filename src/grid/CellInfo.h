#pragma once
// TCellInfo: one cell object of a grid. A position carries an object only
// once something about it differs from its column: its text, its font,
// items, picture or rich text, or its own style. The style lives in a packed
// record (TCellRec), made by the first style write and shared by cells of
// equal style after an import (writes copy a shared one first); until then
// the column (or the grid, or a constant) answers. Reading a property never
// creates the record; Font, Items and Graphic make theirs on first read.
//
// Setters compare with what the getter reads now and do nothing on an equal
// value; otherwise they create the record (CheckNil), store, and then, as
// each says: close the grid's editor on this cell first (HideEditor), pass
// the value to an open in-place editor on this cell, and repaint the cell
// (DrawSelf, suppressed while the grid has an update block open).
//
// Sides: a cell stores both sides of each of its edges. A grid line, frame,
// frame width, colour or style set on one side is also stored on the
// opposite side of the neighbour across it; the neighbour's object is
// created for that only when the value differs from a bare cell's default.

#include <memory>

#include "grid/CellFont.h"
#include "grid/CellList.h"
#include "grid/CellPool.h"
#include "grid/CellRec.h"
#include "grid/GridTypes.h"
#include "platform/graphics/Graphics.h"
#include "platform/classes/Streams.h"

namespace velt {

class TVeltCustomRichEdit;

class TCellInfo : public plat::TPersistent {
 public:
  // A cell of Grid at (ARow, ACol); no record, no font, items or picture.
  TCellInfo(TCustomVeltGrid* AGrid, int ARow, int ACol);
  // Outside the grid's own destruction, leaves the merge and formula lists;
  // frees its name from the grid's name table, its record and own objects.
  ~TCellInfo() override;
  // Cells come from the cell pool (CellPool.h): a grid makes them by the
  // million, all of one size.
  static void* operator new(std::size_t Size) { return cell_pool::Allocate(Size); }
  static void operator delete(void* P, std::size_t Size) noexcept { cell_pool::Release(P, Size); }

  // ---- Position and owner ----
  TCustomVeltGrid* GetOwner() const { return FOwner; }
  // A cell held by the grid's cell list knows the key of its row there, and
  // its row follows every row edit without being written.
  int GetRow() const { return FHolder ? FHolder->RowOfKey(FRowKey) : FRowKey; }
  int GetCol() const { return FCol; }
  // Sets the row of a cell no list holds; a held cell's row is its slot's,
  // and setting it does nothing.
  void SetRow(int Value) {
    if (!FHolder) FRowKey = Value;
  }
  // Structure edits move the object (the slot index must follow).
  void SetCol(int Value) { FCol = Value; }
  bool GetLoading() const { return FLoading; }
  void SetLoading(bool Value) { FLoading = Value; }

  // ---- Neighbours: slot indexes (-1 none) and objects (nil, never created)
  int LeftCell() const;    // (Row, Col - 1)
  int RightCell() const;   // (Row, Col + Cols): first column after the span
  int TopCell() const;     // (Row - 1, Col)
  int BottomCell() const;  // (Row + Rows, Col): first row below the span
  int LeftCellByIndex(int Index) const;
  int RightCellByIndex(int Index) const;
  int TopCellByIndex(int Index) const;
  int BottomCellByIndex(int Index) const;
  TCellInfo* GetLeftCell() const;
  TCellInfo* GetRightCell() const;
  TCellInfo* GetTopCell() const;
  TCellInfo* GetBottomCell() const;

  // ---- Geometry and state ----
  // The rectangle the cell shows in: the whole span for a merge owner (cut
  // to what the frozen bands show), the owner's for a covered position.
  plat::TRect GetRect() const;
  // The same on the printed sheet (no frozen bands).
  plat::TRect GetPrintRect() const;
  // The rectangle of this single position.
  plat::TRect GetFR() const;
  bool GetSelected() const;
  plat::UnicodeString GetDisplayText() const;
  bool GetCellIsNumber() const { return FData && FData->IsNumber(); }
  int GetMergeRow() const { return FData ? FData->FMergeRow : -1; }
  int GetMergeCol() const { return FData ? FData->FMergeCol : -1; }
  bool GetNeedDraw() const { return FData ? FData->Bool(TCellRec::bNeedDraw) : true; }

  // ---- Record ----
  // Creates the record filled from the column when there is none.
  void CheckNil();
  // Tells the cell list holding this cell that its record asks for
  // automatic height (TCellList::NoteOwnAutoHeight).
  void NoteOwnAutoHeight();
  // (Re)fills the existing record from the column.
  void SetDefault();
  // The record, or nil before the first style write. It may be shared
  // with cells of equal style: write through EditData.
  const TCellRec* GetData() const { return FData.get(); }
  // The record for writing, first copied when other cells share it; nil
  // before the first style write.
  TCellRec* EditData() { return FData ? &FData.Edit() : nullptr; }
  // Shares the record with Pool's equal one (or enters it there). A named
  // cell keeps a record of its own.
  void ShareRecord(TCellRecPool& Pool) {
    if (FData && FData->FName.empty()) Pool.Share(FData);
  }

  // Whole-cell copy from Source: content only when neither has a record and
  // Source equals a bare cell, else style too. Name, Obj, CellAdapter, the
  // Added flag and the position are never copied. Nil does nothing.
  void Assign(plat::TPersistent* Source) override;
  // True when ACell differs from a bare cell of its column; false for nil.
  static bool notDefaultCell(const TCellInfo* ACell);

  // ---- Content (text, rich text, typed values) ----
  plat::UnicodeString GetText() const;
  // SetText is WriteText(Value, twAll).
  void SetText(const plat::UnicodeString& Value);
  // How WriteText applies the text. twAll: every rule of SetText (the bound
  // field, the formula lists, the side texts, the list index, the paint, an
  // open editor, the sort column, the recalculation and OnChange). twStore
  // stores the text alone, for the paths that do the rest themselves
  // (loading, the commit, grouping rows, formula relabelling, reformatting),
  // with what each of them needs beside it:
  enum TTextWrite : unsigned {
    twAll = 0,
    twStore = 1,
    twMakeRecord = 2,    // the cell stands in the store first (CheckNil)
    twFormulaLists = 4,  // the old formula's readers go, the new one's come
    twNotNumber = 8,     // the cell no longer holds a number
  };
  // The one writer of the cell's text; How is twAll or twStore with any of
  // the flags above.
  void WriteText(const plat::UnicodeString& Value, unsigned How);
  const plat::UnicodeString& GetLeftText() const;
  void SetLeftText(const plat::UnicodeString& Value);
  const plat::UnicodeString& GetRightText() const;
  void SetRightText(const plat::UnicodeString& Value);
  // StrToIntDef(Text, 0); writing stores the text and marks it a number.
  int GetAsInteger() const;
  void SetAsInteger(int Value);
  double GetAsFloat() const;
  void SetAsFloat(double Value);
  plat::Currency GetAsCurrency() const;
  void SetAsCurrency(plat::Currency Value);
  // Raises EConvertError on text that is no date.
  plat::TDateTime GetAsDateTime() const;
  void SetAsDateTime(plat::TDateTime Value);
  // "True"/"False" ignoring case, else a non-zero integer; "1" or "0".
  bool GetAsBoolean() const;
  void SetAsBoolean(bool Value);
  // The rich text stream (the rich edit's own format), or nil.
  plat::TMemoryStream* GetRichStream() const { return FRichStream.get(); }
  // Appends the cell's rich text to S (nothing without one).
  void SaveRichTextToStream(plat::TStream* S) const;
  // Replaces the rich text by all of S.
  void LoadRichTextFromStream(plat::TStream* S);
  void LoadRichTextFromFile(const plat::UnicodeString& FileName);
  void SaveRichTextToFile(const plat::UnicodeString& FileName) const;
  // Stores RichEdit's whole content as the cell's rich text (nil ignored).
  void AssignRich(TVeltCustomRichEdit* RichEdit);
  // Loads the cell's rich text into RichEdit (empty without one).
  void AssignToRich(TVeltCustomRichEdit* RichEdit) const;
  void LoadRichTextFromRichEdit(TVeltCustomRichEdit* RichEdit);
  void SaveRichTextToRichEdit(TVeltCustomRichEdit* RichEdit) const { AssignToRich(RichEdit); }
  // Makes the cell's rich text from plain text in the cell's font.
  void SetRichText(const plat::UnicodeString& Value);
  // Puts clipboard content into the cell: text for most cells, rich
  // content for rich-edit cells.
  void PasteFromClipboard();

  bool GetChecked() const;
  void SetChecked(bool Value);
  int GetItemIndex() const;
  void SetItemIndex(int Value);
  const plat::UnicodeString& GetName() const;
  // Unique in the grid, ignoring case: a taken name is refused with the
  // message SDuplicateCellName outside loading; while loading the other cell
  // loses it.
  void SetName(const plat::UnicodeString& Value);
  plat::UnicodeString GetMask() const;
  void SetMask(const plat::UnicodeString& Value);
  TValueType GetValueType() const;
  // Normalises a stored non-formula text for the new type.
  void SetValueType(TValueType Value);
  int GetDigits() const;
  // Reformats a number text of a float-like type with the new digits.
  void SetDigits(int Value);
  TCellType GetCellType() const;
  void SetCellType(TCellType Value);
  bool GetIsNumber() const { return GetCellIsNumber(); }
  // Creates the record only when the value changes.
  void SetNumber(bool Value);

  // ---- Style properties (fall back to the column without record) ----
  bool GetReadOnly() const;
  void SetReadOnly(bool Value);
  const plat::UnicodeString& GetTag() const;
  void SetTag(const plat::UnicodeString& Value);
  TAlignment GetHorAlignment() const;
  void SetHorAlignment(TAlignment Value);
  TVerAlignment GetVerAlignment() const;
  void SetVerAlignment(TVerAlignment Value);
  TColor GetBackColor() const;
  void SetBackColor(TColor Value);
  bool GetFixCell() const;
  void SetFixCell(bool Value);
  bool GetWordWrap() const;
  void SetWordWrap(bool Value);
  bool GetAutoHeight() const;
  void SetAutoHeight(bool Value);
  TColor GetBiasColor() const;
  void SetBiasColor(TColor Value);
  bool GetThousandSeparators() const;
  void SetThousandSeparators(bool Value);
  char GetPasswordChar() const;
  void SetPasswordChar(char Value);
  int GetMaxLength() const;
  // Negative values are ignored.
  void SetMaxLength(int Value);
  bool GetDirectInput() const;
  void SetDirectInput(bool Value);
  bool GetTileGraphic() const;
  void SetTileGraphic(bool Value);
  bool GetStretch() const;
  void SetStretch(bool Value);
  bool GetStretchFine() const;
  void SetStretchFine(bool Value);
  bool GetVerticalText() const;
  void SetVerticalText(bool Value);
  TBiasDirection GetBiasDirection() const;
  void SetBiasDirection(TBiasDirection Value);
  int GetBiasWidth() const;
  // Negative ignored, above 3 stored as 3.
  void SetBiasWidth(int Value);
  TPenStyle GetBiasStyle() const;
  void SetBiasStyle(TPenStyle Value);
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor Value);
  bool GetTransparent() const;
  void SetTransparent(bool Value);
  int GetComboItemHeight() const;
  void SetComboItemHeight(int Value);
  TAlignment GetGraphicHorAlign() const;
  void SetGraphicHorAlign(TAlignment Value);
  TVerAlignment GetGraphicVerAlign() const;
  void SetGraphicVerAlign(TVerAlignment Value);
  std::uint16_t GetTextLMargin() const;
  void SetTextLMargin(std::uint16_t Value);
  std::uint16_t GetTextTMargin() const;
  void SetTextTMargin(std::uint16_t Value);
  std::uint16_t GetTextRMargin() const;
  void SetTextRMargin(std::uint16_t Value);
  std::uint16_t GetTextBMargin() const;
  void SetTextBMargin(std::uint16_t Value);
  std::uint16_t GetGraphicLMargin() const;
  void SetGraphicLMargin(std::uint16_t Value);
  std::uint16_t GetGraphicTMargin() const;
  void SetGraphicTMargin(std::uint16_t Value);
  std::uint16_t GetGraphicRMargin() const;
  void SetGraphicRMargin(std::uint16_t Value);
  std::uint16_t GetGraphicBMargin() const;
  void SetGraphicBMargin(std::uint16_t Value);
  int GetImageIndex() const;
  void SetImageIndex(int Value);
  std::int16_t GetCursor() const;
  void SetCursor(std::int16_t Value);
  const plat::UnicodeString& GetHint() const;
  void SetHint(const plat::UnicodeString& Value);
  double GetIncrement() const;
  void SetIncrement(double Value);
  plat::Variant GetFormulaValue() const;
  TBrushStyle GetBrushStyle() const;
  void SetBrushStyle(TBrushStyle Value);
  const plat::UnicodeString& GetValueChecked() const;
  void SetValueChecked(const plat::UnicodeString& Value);
  const plat::UnicodeString& GetValueUnChecked() const;
  void SetValueUnChecked(const plat::UnicodeString& Value);
  const plat::UnicodeString& GetFieldName() const;
  void SetFieldName(const plat::UnicodeString& Value);
  bool GetTrimZero() const;
  void SetTrimZero(bool Value);
  int GetFontAngle() const;
  void SetFontAngle(int Value);
  bool GetShrinkToFit() const;
  void SetShrinkToFit(bool Value);
  bool GetPrintable() const;
  void SetPrintable(bool Value);
  bool GetPrintCurrencyLine() const;
  void SetPrintCurrencyLine(bool Value);
  int GetVerticalTextSpace() const;
  void SetVerticalTextSpace(int Value);
  int GetTabNextRow() const;
  void SetTabNextRow(int Value);
  int GetTabNextCol() const;
  void SetTabNextCol(int Value);
  bool GetShowCurrencyLine() const;
  void SetShowCurrencyLine(bool Value);
  int GetDropDownCount() const;
  void SetDropDownCount(int Value);
  TEditCharCase GetCharCase() const;
  void SetCharCase(TEditCharCase Value);

  // ---- Own objects: created by the first read ----
  // The cell's own font for reading and writing: a copy of the grid's font
  // on first use, and a copy of its own first when the font is shared with
  // other cells, so a change reaches this cell only.
  plat::TFont* GetFont();
  // The cell's font (nil without one) to read; it may be shared with cells
  // of equal font, so change it through GetFont or SetFont only. Never
  // creates.
  plat::TFont* PeekFont() const { return FFont.get(); }
  void SetFont(plat::TFont* Value);
  // Takes Font (nil: none) as its font, shared with the other cells given
  // it, without repainting: for fills of many cells inside an update block.
  void ShareFont(const TCellFontRef& Font) { FFont.ShareWith(Font); }
  // Whether the font is held by other cells too.
  bool FontShared() const { return FFont.Shared(); }
  // A copy of the column's items on first use.
  TVeltStrings* GetItems();
  TVeltStrings* PeekItems() const { return FItems.get(); }
  void SetItems(plat::TStrings* Value);
  // A copy of the column's picture on first use.
  plat::TPicture* GetGraphic();
  plat::TPicture* PeekGraphic() const { return FGraphic.get(); }
  void SetGraphic(plat::TPicture* Value);

  // ---- Frames, grid lines and spans ----
  bool GetLeftLine() const;
  bool GetRightLine() const;
  // Top and bottom lines follow the grouping rule in grouped columns.
  bool GetTopLine() const;
  bool GetBottomLine() const;
  bool InternalTopLine() const { return FData ? FData->Bool(TCellRec::bTopLine) : true; }
  bool InternalBottomLine() const { return FData ? FData->Bool(TCellRec::bBottomLine) : true; }
  void SetLeftLine(bool Value);
  void SetTopLine(bool Value);
  void SetRightLine(bool Value);
  void SetBottomLine(bool Value);
  bool GetLeftFrame() const;
  bool GetTopFrame() const;
  bool GetRightFrame() const;
  bool GetBottomFrame() const;
  void SetLeftFrame(bool Value);
  void SetTopFrame(bool Value);
  void SetRightFrame(bool Value);
  void SetBottomFrame(bool Value);
  int GetLeftFrameWidth() const;
  int GetTopFrameWidth() const;
  int GetRightFrameWidth() const;
  int GetBottomFrameWidth() const;
  // Widths are clamped to 1..3.
  void SetLeftFrameWidth(int Value);
  void SetTopFrameWidth(int Value);
  void SetRightFrameWidth(int Value);
  void SetBottomFrameWidth(int Value);
  TColor GetLeftFrameColor() const;
  TColor GetTopFrameColor() const;
  TColor GetRightFrameColor() const;
  TColor GetBottomFrameColor() const;
  void SetLeftFrameColor(TColor Value);
  void SetTopFrameColor(TColor Value);
  void SetRightFrameColor(TColor Value);
  void SetBottomFrameColor(TColor Value);
  TPenStyle GetLeftFrameStyle() const;
  TPenStyle GetTopFrameStyle() const;
  TPenStyle GetRightFrameStyle() const;
  TPenStyle GetBottomFrameStyle() const;
  void SetLeftFrameStyle(TPenStyle Value);
  void SetTopFrameStyle(TPenStyle Value);
  void SetRightFrameStyle(TPenStyle Value);
  void SetBottomFrameStyle(TPenStyle Value);
  // Sides whose thick frame was reduced: the next repaint also repaints the
  // neighbours across them. They require an existing record.
  bool GetLeftLineR() const { return FData->Bool(TCellRec::bLeftLineR); }
  bool GetTopLineR() const { return FData->Bool(TCellRec::bTopLineR); }
  bool GetRightLineR() const { return FData->Bool(TCellRec::bRightLineR); }
  bool GetBottomLineR() const { return FData->Bool(TCellRec::bBottomLineR); }
  void SetLeftLineR(bool V) { FData.Edit().SetBool(TCellRec::bLeftLineR, V); }
  void SetTopLineR(bool V) { FData.Edit().SetBool(TCellRec::bTopLineR, V); }
  void SetRightLineR(bool V) { FData.Edit().SetBool(TCellRec::bRightLineR, V); }
  void SetBottomLineR(bool V) { FData.Edit().SetBool(TCellRec::bBottomLineR, V); }
  bool GetCtl3D() const { return FData && FData->Bool(TCellRec::bCtl3D); }
  // Raised (white-grey) or plain frames of width 1 on all four sides.
  void SetCtl3D(bool Value);
  // Merged span (1 = not merged), clipped to the grid.
  int GetRows() const { return FData ? static_cast<int>(FData->FRows) : 1; }
  int GetCols() const { return FData ? static_cast<int>(FData->FCols) : 1; }
  void SetRows(int Value);
  void SetCols(int Value);
  // Marks the covered positions of the span (objects created as needed).
  void CalNeedDraw();
  // Un-marks the positions of the span that have objects.
  void RestoreNeedDraw();

  bool GetSetParentFont() const { return FData && FData->Bool(TCellRec::bParentFont); }
  void SetParent_Font(bool Value);
  bool GetAdded() const { return FData && FData->Bool(TCellRec::bAdded); }
  void SetAdded(bool Value);

  // ---- Records (CellRecord.cpp) ----
  // The cell record: the tag "Cell" (with a style record) or "Cel_"
  // (without), then 85 fields: texts, items, picture, font, the style,
  // sizes, rich text and the formula value, each as the effective value.
  // Empties Stream, writes the record from position 0 and rewinds to 0.
  void SaveToStream(plat::TStream* Stream);
  // Readers of one record at Stream's position. Texts are ANSI while
  // GridStreamVersion is below 9. A record that ends between two fields is
  // an older one: the later fields keep their values. The whole record is
  // read and checked before the cell changes: an unknown tag, a field cut
  // short, a count beyond the record, an ordinal outside its enumeration or
  // picture bytes of no known kind (or damaged) raise EReadError and leave
  // the cell as it was. A picture of a kind without a graphic class here
  // leaves an empty picture.
  // The document reader's path: a "Cel_" record read into a cell without
  // style record takes its texts, content, sizes and rich text only, so the
  // cell keeps following its column. ApplySizes puts the stored column width
  // and row height into the grid.
  void InternalLoadFromStream2(plat::TStream* Stream, bool ApplySizes);
  // The cell-block readers' path: every field through its setter.
  void LoadFromStream(plat::TStream* Stream, bool ApplySizes);
  // Takes the tag and the texts Text, LeftText and RightText only.
  void CopyTextFromStream(plat::TStream* Stream);
  // Whether the record at the stream's position reads whole (its texts only
  // with TextOnly), without applying it anywhere.
  static bool IsReadableRecord(plat::TStream* Stream, bool TextOnly);
  // Copies the content and style of another cell of the same grid (not its
  // name and merge extent). Nil does nothing.
  void InternalAssign(TCellInfo* Source);

  // ---- Formula (CellFormula.cpp) ----
  // For a formula text (not in a rich-edit cell): replaces "Above", ranges
  // and cell labels by the values of the cells they name, evaluating the
  // formula cells they depend on first, computes the result with the grid's
  // evaluator and stores it as the formula value. A cycle raises Exception
  // SCircularReference; the evaluator's errors pass through (the formula
  // value stays 0). A malformed range ends it quietly with the value 0.
  void EvaluateFormula();

  // ---- Others ----
  plat::TObject* GetObj() const { return FObject; }
  void SetObj(plat::TObject* Value) { FObject = Value; }
  const ICellAdapterRef& GetCellAdapter() const { return FCellAdapter; }
  // Detaches the current adapter, stores Value and attaches it.
  void SetCellAdapter(ICellAdapterRef Value);

  // Closes the grid's editor when it is open on this cell. False when the
  // commit's handlers freed the grid or this cell (its row deleted): the
  // caller then touches nothing of either.
  bool HideEditor();
  // Repaints the cell now (nothing inside an update block), then what a
  // reduced frame left in its neighbours, then the focus frame.
  void DrawSelf();
  // Repaints what a reduced thick frame leaves outside the cell.
  void DrawOutCell();

 private:
  // A record or master-bound cell of a grid showing its records read-only:
  // its text, check and choice are left as they are.
  bool HeldDataCell() const;
  // SetText; false when a handler it raised freed the grid or this cell
  // (nothing of the cell may be touched then).
  bool SetTextStanding(const plat::UnicodeString& Value);
  // Stores a side text (left or right) and empties the cell's own text when
  // it is not empty.
  void SetSideText(plat::UnicodeString TCellRec::*Side, const plat::UnicodeString& Value);
  friend class TCustomVeltGrid;
  friend class TStructureEdits;
  friend class TCellList;
  friend class TVeltColumn;
  friend class TCellRecordFormat;
  friend class TCellRecordWriter;
  friend class TCellRecordLayout;
  friend class TCellFormula;
  // The cell's column; a detached default column when out of range.
  const TVeltColumn& Column() const;
  // The one path of every write to the record: made when absent, copied
  // when shared.
  TCellRec& Rec() {
    CheckNil();
    return FData.Edit();
  }
  // The common setter of a boolean record bit: compare, store, then repaint
  // when Repaint, after closing the editor first when Hide.
  void SetBoolProp(TCellRec::BoolBit Bit, bool Current, bool Value, bool Hide, bool Repaint);
  // The parts of the whole-cell copies (CellAssign.cpp).
  void CopyPackedStyle(TCellInfo* Source);
  void CopyRecordFields(TCellInfo* Source);
  void CopyLinesAndFrames(TCellInfo* Source);
  // The per-side scheme of lines and frames (CellFrames.cpp).
  enum TSide { sLeft, sTop, sRight, sBottom };
  template <class Store, class Neighbour>
  void SetSide(TSide Side, bool Differs, bool MarkRepaint, bool NeighbourNeeded, Store&& StoreOwn,
               Neighbour&& StoreOpposite);
  void ForEachSidePosition(TSide Side, const std::function<void(int Row, int Col)>& Visit);
  void RepaintPosition(int Index);
  void FontChanged(plat::TObject* Sender);
  void ItemsChange(plat::TObject* Sender);
  void BmpChange(plat::TObject* Sender);
  bool EditorBoundHere() const;
  void FireChange();

  plat::TObject* FObject = nullptr;
  ICellAdapterRef FCellAdapter;
  TCustomVeltGrid* FOwner;
  TCellFontRef FFont;
  std::unique_ptr<TVeltStrings> FItems;
  std::unique_ptr<plat::TPicture> FGraphic;
  std::unique_ptr<plat::TMemoryStream> FRichStream;
  // The list holding the cell, which answers its row from FRowKey; without
  // one FRowKey is the row itself.
  const TCellList* FHolder = nullptr;
  int FRowKey;
  int FCol;
  bool FLoading = false;
  // A document's record is being read: its sides go into this cell's own
  // record only, as the document holds every neighbour's record itself.
  bool FOwnSidesOnly = false;
  TCellRecRef FData;
  plat::UnicodeString FText;
};

}  // namespace velt
