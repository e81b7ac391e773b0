#pragma once
// TVeltColumn: one column of a grid. It holds the default style and
// behaviour of the cells of the column (the attributes a cell's style record
// holds), its width in pixels and in the grid's unit, its visibility, its
// heading title, its data field, its automatic filter settings, a
// group-footer formula kind and a unique name.
//
// A cell without its own style record reads each attribute from its column.
// When a style attribute of the column changes, the column writes the new
// value into the record of every cell of the column that already has one, so
// column-wide formatting overrides earlier per-cell values of that attribute;
// cells without a record are not touched (they read the column anyway).
// Setters that run their loop inside an update block repaint once at the
// block's end.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/ObjList.h"
#include "grid/CellList.h"
#include "grid/ColumnTitle.h"
#include "grid/GridTypes.h"
#include "grid/SortData.h"
#include "platform/db/Fields.h"

namespace velt {

class TOperationScope;

struct TCellRec;
struct TColumnField;

// Style attributes of a column that share one setter pattern: compare,
// store, write into every existing cell record of the column.
// X(Property, Type, Field, InUpdateBlock, RecordWrite) - RecordWrite stores V
// into the cell record R.
#define VELT_COLUMN_PLAIN_STYLES(X)                                                        \
  X(HorAlignment, TAlignment, FAlignment, true, R.SetHorAlignment(V))                     \
  X(VerAlignment, TVerAlignment, FVerAlignment, true, R.SetVerAlignment(V))               \
  X(BiasColor, TColor, FBiasColor, true, R.FBiasColor = V)                                \
  X(BiasDirection, TBiasDirection, FBiasDirection, true, R.SetBiasDirection(V))           \
  X(BiasWidth, int, FBiasWidth, true, R.SetBiasWidth(V))                                  \
  X(BiasStyle, TPenStyle, FBiasStyle, true, R.SetBiasStyle(V))                            \
  X(BrushStyle, TBrushStyle, FBrushStyle, true, R.SetBrushStyle(V))                       \
  X(Digits, int, FDigits, true, R.SetDigits(V))                                           \
  X(ValueType, TValueType, FValueType, true, R.SetValueType(V))                           \
  X(ThousandSeparators, bool, FThousandSeparators, true, R.SetBool(TCellRec::bThousandSeparators, V)) \
  X(TileGraphic, bool, FTileGraphic, true, R.SetBool(TCellRec::bTileGraphic, V))          \
  X(Stretch, bool, FStretch, true, R.SetBool(TCellRec::bStretch, V))                      \
  X(StretchFine, bool, FStretchFine, true, R.SetBool(TCellRec::bStretchFine, V))          \
  X(Transparent, bool, FTransparent, true, R.SetBool(TCellRec::bTransparent, V))          \
  X(TransparentColor, TColor, FTransparentColor, true, R.FTransparentColor = V)           \
  X(VerticalText, bool, FVerticalText, true, R.SetBool(TCellRec::bVerticalText, V))       \
  X(WordWrap, bool, FWordWrap, true, R.SetBool(TCellRec::bWordWrap, V))                   \
  X(TrimZero, bool, FTrimZero, true, R.SetTrimZero(V))                                    \
  X(ShrinkToFit, bool, FShrinkToFit, true, R.SetShrinkToFit(V))                           \
  X(ShowCurrencyLine, bool, FShowCurrencyLine, true, R.SetShowCurrencyLine(V))            \
  X(FontAngle, int, FFontAngle, true, R.FFontAngle = V)                                   \
  X(VerticalTextSpace, int, FVerticalTextSpace, true, R.FVerticalTextSpace = V)           \
  X(TextLMargin, std::uint16_t, FTextLMargin, true, R.SetTextLMargin(V))                  \
  X(TextTMargin, std::uint16_t, FTextTMargin, true, R.SetTextTMargin(V))                  \
  X(TextRMargin, std::uint16_t, FTextRMargin, true, R.SetTextRMargin(V))                  \
  X(TextBMargin, std::uint16_t, FTextBMargin, true, R.SetTextBMargin(V))                  \
  X(GraphicLMargin, std::uint16_t, FGraphicLMargin, true, R.SetGraphicLMargin(V))         \
  X(GraphicTMargin, std::uint16_t, FGraphicTMargin, true, R.SetGraphicTMargin(V))         \
  X(GraphicRMargin, std::uint16_t, FGraphicRMargin, true, R.SetGraphicRMargin(V))         \
  X(GraphicBMargin, std::uint16_t, FGraphicBMargin, true, R.SetGraphicBMargin(V))         \
  X(GraphicHorAlign, TAlignment, FGraphicHorAlignment, true, R.SetGraphicHorAlign(V))     \
  X(GraphicVerAlign, TVerAlignment, FGraphicVerAlignment, true, R.SetGraphicVerAlign(V))  \
  X(ValueChecked, const plat::UnicodeString&, FValueChecked, true, R.FValueChecked = V)   \
  X(ValueUnChecked, const plat::UnicodeString&, FValueUnChecked, true, R.FValueUnChecked = V) \
  X(ComboItemHeight, int, FComboItemHeight, false, R.FComboItemHeight = static_cast<std::uint16_t>(V)) \
  X(Cursor, std::int16_t, FCursor, false, R.FCursor = V)                                  \
  X(Hint, const plat::UnicodeString&, FHint, false, R.FHint = V)                          \
  X(Increment, double, FIncrement, false, R.FIncrement = V)                               \
  X(Printable, bool, FPrintable, false, R.SetPrintable(V))                                \
  X(PrintCurrencyLine, bool, FPrintCurrencyLine, false, R.SetPrintCurrencyLine(V))        \
  X(CharCase, TEditCharCase, FCharCase, false, R.SetCharCase(V))                          \
  X(DropDownCount, int, FDropDownCount, false, R.FDropDownCount = V)                      \
  X(Tag, const plat::UnicodeString&, FTag, false, R.FTag = V)

class TVeltColumn : public plat::TPersistent {
 public:
  // A column of Grid (nil gives a detached column with the built-in
  // defaults). FormulaType ftNone, filter ftAll, style SetDefault; Width 0
  // and not visible until the grid places it.
  explicit TVeltColumn(TCustomVeltGrid* Grid);
  ~TVeltColumn() override;

  // Resets the style attributes to the built-in defaults, directly (no cell
  // is touched). Name, field, width, visibility, index, title, items,
  // picture, filters and grouping stay.
  void SetDefault();

  // Copies Source's style, width, visibility and field name (not Name,
  // Index, filters or grouping), pushes the source's style into every cell
  // record of this column and repaints the column. Nil does nothing.
  void Assign(plat::TPersistent* Source) override;

  TCustomVeltGrid* GetGrid() const { return FGrid; }
  TVeltColumnTitle* GetTitle() const { return FTitle.get(); }
  // A number no other column of the program carries, kept whatever moves
  // the column: an edit queued until an operation ends names the column by
  // it (grid/OperationQueue.h).
  std::uint32_t Identity() const { return FIdentity; }
  void SetTitle(TVeltColumnTitle* Value) { FTitle->Assign(Value); }
  int GetIndex() const { return FIndex; }

  // ---- Style attributes of the common pattern ----
#define VELT_DECLARE(Prop, Type, Field, Block, Write) \
  const auto& Get##Prop() const { return Field; }    \
  void Set##Prop(Type Value);
  VELT_COLUMN_PLAIN_STYLES(VELT_DECLARE)
#undef VELT_DECLARE

  // ---- Style attributes with their own rules ----
  TColor GetBackColor() const { return FBackColor; }
  // Also recolours an editor open in the column.
  void SetBackColor(TColor Value);
  char GetPasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char Value);
  // The cell records take it inside an update block only while the grid has
  // images.
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  const plat::UnicodeString& GetMask() const { return FMask; }
  void SetMask(const plat::UnicodeString& Value);
  int GetMaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  // These three close an editor open in the column before they store.
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetFixCell() const { return FFixCell; }
  void SetFixCell(bool Value);
  bool GetDirectInput() const { return FDirectInput; }
  void SetDirectInput(bool Value);
  // Stores and refreshes the grid; cells are not touched.
  bool GetAutoHeight() const { return FAutoHeight; }
  void SetAutoHeight(bool Value);
  // Stores and regroups the grid.
  TFormulaType GetFormulaType() const { return FFormulaType; }
  void SetFormulaType(TFormulaType Value);
  // Converts every cell of the column: cells with a record take the type;
  // rich text is made from or turned back into plain text.
  TCellType GetCellType() const { return FCellType; }
  void SetCellType(TCellType Value);

  // ---- Items and picture (owned; a change reaches cells with their own) ----
  TVeltStrings* GetItems() const { return FItems.get(); }
  void SetItems(plat::TStrings* Value) { FItems->Assign(Value); }
  plat::TPicture* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(plat::TPicture* Value) { FGraphic->Assign(Value); }

  // ---- Name: unique (ignoring case) among the grid's columns ----
  const plat::UnicodeString& GetName() const { return FName; }
  // A name another column holds is refused with the message
  // SDuplicateColumnName (while the grid is not assigning; while it is, the
  // other column loses the name). An empty name frees the old one.
  void SetName(const plat::UnicodeString& Value);

  // ---- Data field ----
  const plat::UnicodeString& GetFieldName() const { return FFieldName; }
  // Stores the name (always) and binds the field of that name of the grid's
  // body data set when it is active (nil otherwise, or when it has none).
  void SetFieldName(const plat::UnicodeString& Value);
  // The bound field. A field that went (its data set closed) unbinds the
  // column; once the data set is open again the column finds the field of
  // its name anew, however the reopening reached the grid.
  plat::TField* GetField() const { return FField || FFieldName.empty() ? FField : Rebind(); }

  // ---- Width and visibility ----
  int GetWidth() const { return FWidth; }
  // Ignored before the grid has a window. Keeps the physical width in step.
  void SetWidth(int Value);
  double GetPhyWidth() const { return FPhyWidth; }
  void SetPhyWidth(double Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  // The pixel width without the physical bookkeeping (see SetWidth).
  void InternalSetWidth(int Value);

  // ---- Filters ----
  void SetCustomFilter(TFilterCondition Condition1, const plat::UnicodeString& Value1, bool And2,
                       TFilterCondition Condition2, const plat::UnicodeString& Value2, bool IsNumber);
  void SetCustomFilter(TFilterCondition Condition1, const plat::UnicodeString& Value1, bool IsNumber);
  void SetTop10Filter(bool MaxTop, int Value, bool Item);

  // ---- Record (ColumnRecord.cpp) ----
  // The column record: int32 length, the tag "_Col", then the title and
  // every setting of the column (texts as UTF-16).
  void SaveToStream(plat::TStream* Stream);
  // Reads one record ("_Col", or the older "ACol") at Stream's position and
  // leaves the position after the whole record. Texts are ANSI while
  // GridStreamVersion is below 9. A shorter body (an older document) leaves
  // the later settings as they were. The title goes through its setters,
  // the data field and the name through SetFieldName and SetName; the rest
  // is stored without reaching the cells. The record is read and checked
  // before the column changes: a length beyond the stream, an unknown tag,
  // a field cut short, a count beyond the record, an ordinal outside its
  // enumeration or picture bytes of no known kind raise EReadError and leave
  // the column as it was. A picture of a kind without a graphic class here
  // leaves the column's picture as it was.
  void LoadFromStream(plat::TStream* Stream);

  // ---- Automatic filter and width (ColumnFilter.cpp, ColumnAutoWidth.cpp) ----
  // Whether a row whose cell in this column holds Text passes the column's
  // filter. IsNumber (all values of the column are numbers) serves the
  // top-ten test only. A top-ten filter that selects no entry (a count of 0
  // or an empty sort list) passes no row.
  bool Filter(const plat::UnicodeString& Text, bool IsNumber);
  // How many entries the top-ten filter keeps: Top10Filter.Value when it
  // counts items, else that percentage of the rows of the grid's filter
  // range, rounded.
  int GetTop10Count() const;
  // Sets the width (through SetWidth) to the widest displayed text of the
  // column's rows, each measured in its effective font with the
  // application's paint-time overrides, or to the heading's width when that
  // is wider. Rows where a cell spans several columns are left out. A
  // wrapped text widens the cell in steps of 3 pixels until it fits its
  // height, never beyond the text's width on one line.
  void AutoWidth();
  // One entry of the sort list the grid's filter run builds for a top-ten
  // column: a row's text and its numeric value, among the item's fields.
  using TSortData = velt::TSortData;
  // The entries, largest first for MaxTop, else smallest first; owned by
  // the column (nil until the first filter run). During a filter run it
  // holds the first GetTop10Count() entries only, the filter reading no
  // further.
  TObjList* GetSortDataList() const { return FSortDataList.get(); }
  // Replaces the sort list by copies of Items, in their order.
  void SetSortData(const std::vector<TSortData>& Items);
  void ClearSortData();

  // Closes the grid's editor when it is open in this column.
  // Closes the grid's editor when it is open in this column, inside Scope
  // (opened here); false when the commit's handlers freed the grid.
  bool HideGridEditor(std::optional<TOperationScope>& Scope);

  void SetColumnAdapter(IColumnAdapterRef Value);
  const IColumnAdapterRef& GetColumnAdapter() const { return FColumnAdapter; }

  // ---- Fields the grid keeps (geometry, grouping, filters) ----
  int TotalWidth = 0;  // running total of widths through this column
  int CloneWidth = 0;  // the width showing the column restores
  TTop10Filter Top10Filter;
  TCustomFilter CustomFilter;
  TFilterType FilterType = ftAll;
  std::unique_ptr<TObjList> FSortDataList;
  bool FIsAllDigits = false;
  double FPhyCloneWidth = 0;

  // ---- The column's part in the grid's grouping (set by TRowOrder) ----
  // A grouping level: its rows sort ascending, its groups end in footer
  // rows. The grouping run's note of the column's place before it moved
  // the level columns to the front (-1 outside a run).
  bool GetColGrouped() const { return FColGrouped; }
  bool GetGroupedASC() const { return FGroupedASC; }
  bool GetGroupHasFooter() const { return FGroupHasFooter; }
  int GetOriGroupCol() const { return FOriGroupCol; }

 private:
  std::uint32_t FIdentity = 0;
  // After a record is read: the physical width of a record without one,
  // and, outside a document load, the pixel width and totals from it.
  void ApplyLoadedWidth(bool HasPhyWidth);
  friend class TCustomVeltGrid;
  friend class TStructureEdits;
  friend class TGridInternals;
  // The grouping marks follow the column through moves, the record and
  // clears; the row order alone sets them.
  friend class TRowOrder;
  bool FColGrouped = false;
  bool FGroupedASC = false;
  bool FGroupHasFooter = false;
  int FOriGroupCol = -1;
  // Runs Write on the style record of every existing cell of the column that
  // has one; inside a grid update block when InBlock.
  template <class F>
  void ForEachCellRecord(bool InBlock, F&& Write);
  template <class F>
  void ForEachCell(F&& Visit);
  // The record's fields in stream order (ColumnRecord.cpp).
  static const std::vector<TColumnField>& RecordFields();
  void ItemsChange(plat::TObject* Sender);
  void PictureChange(plat::TObject* Sender);
  // Width/visibility aftermath shared by SetVisible and InternalSetWidth.
  void RefreshFormulasOfColumn();
  bool LayOutWidth(bool Heights);

  bool FAssigning = false;
  bool FAutoHeight = false;
  bool FWordWrap = false;
  bool FVerticalText = false;
  bool FThousandSeparators = true;
  bool FDirectInput = true;
  bool FReadOnly = false;
  bool FFixCell = false;
  bool FTileGraphic = false;
  bool FStretch = false;
  bool FStretchFine = false;
  bool FTransparent = false;
  char FPasswordChar = 0;
  double FIncrement = 1.0;
  int FImageIndex = -1;
  int FDigits = 2;
  int FComboItemHeight = 13;
  int FBiasWidth = 1;
  int FMaxLength = 0;
  plat::UnicodeString FMask;
  plat::UnicodeString FHint;
  TAlignment FAlignment = plat::taLeftJustify;
  TAlignment FGraphicHorAlignment = plat::taCenter;
  TBiasDirection FBiasDirection = bdDown;
  TBrushStyle FBrushStyle = plat::bsSolid;
  TCellType FCellType = ctEdit;
  TColor FTransparentColor = 0;
  TColor FBackColor = plat::clWhite;
  std::int16_t FCursor = 0;
  TPenStyle FBiasStyle = plat::psSolid;
  std::unique_ptr<plat::TPicture> FGraphic;
  std::unique_ptr<TVeltStrings> FItems;
  TValueType FValueType = vtString;
  TVerAlignment FGraphicVerAlignment = vtaCenter;
  TVerAlignment FVerAlignment = vtaCenter;
  std::uint16_t FGraphicLMargin = 4, FGraphicRMargin = 4, FTextBMargin = 2, FTextTMargin = 2;
  std::uint16_t FGraphicTMargin = 2, FGraphicBMargin = 2, FTextLMargin = 3, FTextRMargin = 4;
  TColor FBiasColor = 0;
  TCustomVeltGrid* FGrid;
  IColumnAdapterRef FColumnAdapter;
  int FIndex = 0;
  std::unique_ptr<TVeltColumnTitle> FTitle;
  bool FVisible = false;
  int FWidth = 0;
  plat::UnicodeString FFieldName;
  mutable plat::TField* FField = nullptr;
  plat::TField* Rebind() const;
  plat::UnicodeString FTag;
  TFormulaType FFormulaType = ftNone;
  plat::UnicodeString FValueUnChecked, FValueChecked;
  bool FTrimZero = false;
  plat::UnicodeString FName;
  int FFontAngle = 0;
  bool FShrinkToFit = false;
  bool FPrintable = true;
  bool FPrintCurrencyLine = true;
  int FVerticalTextSpace = 3;
  double FPhyWidth = 0;
  bool FShowCurrencyLine = true;
  int FDropDownCount = 7;
  TEditCharCase FCharCase = ecNormal;
};

}  // namespace velt
