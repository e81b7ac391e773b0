#pragma once
// Types shared by the grid control and its cell and column model: the
// enumerations stored in cell and column records, the grid's options and
// modes, the small address and size records, the adapter interfaces and the
// event types. The ordinals of every enumeration are the values that records
// and documents store.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/CellTypes.h"
#include "platform/classes/Interfaces.h"
#include "platform/classes/Set.h"
#include "platform/graphics/StyleTypes.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"

namespace velt {

// The largest row height or column width, in pixels, millimetres or inches:
// the size setters and automatic row heights keep to it, and a record holding
// more is taken for damage (it would overflow the grid's running totals).
inline constexpr int MaxRecordSize = 1000000;
inline int ClampRecordSize(long long Value) { return static_cast<int>(Value > MaxRecordSize ? MaxRecordSize : Value); }

class TCellInfo;
class TCellData;
class TVeltColumn;
class TVeltColumnTitle;
class TCustomVeltGrid;

using plat::TAlignment;
using plat::TBrushStyle;
using plat::TColor;
using plat::TPenStyle;

// ---- Cell and column enumerations ----

// The editing style of a cell.
enum TCellType : std::uint8_t {
  ctEdit, ctCombo, ctButton, ctCheckBox, ctDate, ctRichEdit, ctRadioButton, ctSpinEdit, ctHyperLink, ctMemo
};
enum TVerAlignment : std::uint8_t { vtaTop, vtaBottom, vtaCenter };
// The direction of a cell's diagonal line.
enum TBiasDirection : std::uint8_t { bdDown, bdUp };
// Letter case forced in the editor. One byte in the cell and column records;
// the editors take it as plat::TEditCharCase, whose values are the same.
enum TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
// The group-footer formula of a column.
enum TFormulaType : std::uint8_t { ftNone, ftSum, ftCount, ftMin, ftMax, ftAvg };
// The automatic filter of a column.
enum TFilterType : std::uint8_t { ftAll, ftTop10, ftCustom, ftBlanks, ftNonBlanks };
enum TFilterCondition : std::uint8_t {
  fcNone, fcEquals, fcDoesNotEqual, fcIsGreaterThan, fcIsGreaterThanOrEqual, fcIsLessThan,
  fcIsLessThanOrEqual, fcBeginsWith, fcDoesNotBeginWith, fcEndsWith, fcDoesNotEndWith, fcContains,
  fcDoesNotContain
};

// Settings of a column's top-ten filter: keep the largest (MaxTop) or the
// smallest Value entries (Item) or Value percent of the rows (not Item).
struct TTop10Filter {
  bool MaxTop = true;
  int Value = 10;
  bool Item = true;
};
// Settings of a column's custom filter: one or two conditions.
struct TCustomFilter {
  TFilterCondition Condition1 = fcNone;
  plat::UnicodeString Value1;
  bool And2 = true;
  TFilterCondition Condition2 = fcNone;
  plat::UnicodeString Value2;
  bool IsNumber = false;
};
// Asked before the rows are filtered; clearing CanFilter cancels.
using TFilterEvent = std::function<void(plat::TObject* Sender, bool& CanFilter)>;
// A click on a row or column heading, with the row or column.
using TTitleClickEvent = std::function<void(plat::TObject* Sender, int Index)>;

// ---- Grid enumerations ----

enum TVeltGridOption : std::uint8_t {
  vgoShadow, vgoAlwaysShowEditor, vgoRowSizing, vgoColSizing, vgoHiddenSizing, vgoMultiSelect,
  vgoShowColIndex, vgoShowExcelTitle, vgoEditing, vgoRowMoving, vgoColMoving, vgoSorting,
  vgoShowFilter, vgoRowSelect, vgoCanCopy, vgoCanPaste, vgoCanSelectAll, vgoCanInsert, vgoCanAppend,
  vgoCanDelete, vgoConfirmDelete, vgoCanCut, vgoAutoCalFormula, vgoAutoSelectRow, vgoAutoSelectCol,
  vgoSelAllOnEdit, vgoShowHintSymbol, vgoQuickShowHint, vgoShowSizeInfo, vgoAutoNextRowCol,
  vgoAutoMerge, vgoAlwaysShowButton
};
using TVeltGridOptions = plat::Set<TVeltGridOption>;

// The options a form file leaves out ($15FFC1FC) and those a new grid has
// ($35FFC1FC: the same plus vgoAutoNextRowCol).
inline constexpr TVeltGridOptions DeclaredGridOptions = TVeltGridOptions::FromWords(0x15FFC1FCu);
inline constexpr TVeltGridOptions InitialGridOptions = TVeltGridOptions::FromWords(0x35FFC1FCu);

enum TUnitType : std::uint8_t { utPixel, utMillimeter, utInch };
enum TGridType : std::uint8_t { gtExcel, gtInvoice, gtGrid };
// The grid's mouse interaction state.
enum TState : std::uint8_t { gsNormal, gsRowSizing, gsColSizing, gsSelecting, gsSelection };
// The kind of the open in-place editor.
enum TEditControlType : std::uint8_t { ectEdit, ectRichEdit, ectMemo };
// The button kind of a cell's editor.
enum TEditStyle : std::uint8_t { esSimple, esEllipsis, esPickList };
// Where Enter moves the current cell.
enum TMoveDirectory : std::uint8_t { mdNone, mdLeft, mdTop, mdRight, mdBottom };

// ---- Address and size records ----

struct TRowCol {
  int Row = -1;
  int Col = -1;
};
struct TCellArea {
  int Row1 = 0;
  int Col1 = 0;
  int Row2 = 0;
  int Col2 = 0;
};

// One row of the grid. Grid documents store the record whole, so its layout
// is fixed: 56 bytes, little-endian.
#pragma pack(push, 1)
struct TRowInfo {
  std::int32_t Height = 0;       // effective height in pixels, 0 while hidden
  std::int32_t TotalHeight = 0;  // sum of Height of rows 0 through this one
  std::int32_t CloneHeight = 0;  // kept height, restored when shown again
  bool Visible = false;
  std::uint8_t Pad1[3] = {};
  std::int32_t DBRecNo = 0;     // data-set record shown in the row
  std::int32_t RowType = 0;     // 0 ordinary, 1 group header, 2 group footer
  std::int32_t GroupedCol = 0;  // grouped column of a group row
  std::int32_t State = 0;       // bit 0: group expanded; RowFilteredBit
  std::int32_t Reserved = 0;
  std::uint8_t Pad2[4] = {};
  double PhyHeight = 0;       // effective height in the grid's unit
  double PhyCloneHeight = 0;  // kept height in the grid's unit
};
#pragma pack(pop)
static_assert(sizeof(TRowInfo) == 56);
// The bit of TRowInfo::State of a row the automatic filter hid: a new height
// is kept for it until the filter shows it again.
inline constexpr std::int32_t RowFilteredBit = 2;
inline bool FilterHidden(const TRowInfo& R) { return !R.Visible && (R.State & RowFilteredBit) != 0; }

// The column twin of the first fields of TRowInfo (zoomed print widths).
struct TColInfo {
  std::int32_t Width = 0;
  std::int32_t TotalWidth = 0;
  std::int32_t CloneWidth = 0;
  bool Visible = false;
};

// ---- Adapters ----
// An object accepts an optional adapter through its Set...Adapter method,
// which detaches the old adapter and attaches the new one with the object.
// Adapters are reference-counted interfaces; the object holds a counted
// reference.

struct ICellAdapter : public virtual plat::IInterface {
  virtual void AttachCell(TCellInfo* Cell) = 0;
  virtual void DetachCell() = 0;
};
struct ICellDataAdapter : public virtual plat::IInterface {
  virtual void AttachCellData(TCellData* CellData) = 0;
  virtual void DetachCellData() = 0;
};
struct IColumnAdapter : public virtual plat::IInterface {
  virtual void AttachColumn(TVeltColumn* Column) = 0;
  virtual void DetachColumn() = 0;
};
struct IColumnTitleAdapter : public virtual plat::IInterface {
  virtual void AttachColumnTitle(TVeltColumnTitle* Title) = 0;
  virtual void DetachColumnTitle() = 0;
};
using ICellAdapterRef = plat::TInterfaceRef<ICellAdapter>;
using ICellDataAdapterRef = plat::TInterfaceRef<ICellDataAdapter>;
using IColumnAdapterRef = plat::TInterfaceRef<IColumnAdapter>;
using IColumnTitleAdapterRef = plat::TInterfaceRef<IColumnTitleAdapter>;

// Where a column layout is kept (TColumnLayout): a registry key or an INI
// file section.
enum TLocation { slRegistry, slIniFile };

// ---- Events (sender first) ----

using TGridCellEvent = std::function<void(plat::TObject* Sender, int Row, int Col)>;
using TChangeEvent = std::function<void(plat::TObject* Sender, int Index)>;
using TSetTextEvent = std::function<void(plat::TObject* Sender, int Row, int Col, plat::UnicodeString& Text)>;
using TGetCellDataEvent = std::function<void(plat::TObject* Sender, int Row, int Col, TCellData* CellData)>;
// Asked before each row of a printed page: Break true starts a page at Row.
using TGetPageBreakEvent = std::function<void(plat::TObject* Sender, int Row, bool& Break)>;
using TSelectCellEvent = std::function<void(plat::TObject* Sender, int Row, int Col, bool& CanSelect)>;
using TGetReadOnlyEvent = std::function<void(plat::TObject* Sender, int Row, int Col, bool& ReadOnly)>;
using TGridEvaluateEvent =
    std::function<void(plat::TObject* Sender, const plat::UnicodeString& Eval, const std::vector<plat::Variant>& Args,
                       int ArgCount, plat::Variant& Value, bool& Done)>;

// ---- Unit-wide state of the grid unit ----

// The version of the grid document being read; 14 outside a load. Record
// readers read texts as ANSI below version 9.
inline constexpr int CurrentGridStreamVersion = 14;
extern int GridStreamVersion;

// Set at unit start-up from the system version (5.1 and 5.2 or later).
extern bool Win32PlatformIsXP;
extern bool Win32PlatformIs2003;

// Unit start-up and shut-down of the grid unit, guarded by a counter: the
// first start-up sets the platform flags and the process-wide short date
// format "yyyy-mm-dd" with separator "-"; the last shut-down undoes nothing
// but the counter. Every grid constructor makes sure the unit has started.
void RivaZarovInitialize();
void RivaZarovFinalize();
// Lists TVeltGrid's published properties for form files (once).
void RegisterVeltGridProperties();

}  // namespace velt
