#pragma once
// TCustomVeltGrid: the spreadsheet-like grid control, and TVeltGrid, its
// published form. The grid owns its cell array (cells created on demand in a
// row-major slot array), its columns, row records, heading panels, hint,
// scroll-bar skins, expression evaluator, partial-style scratch objects and
// the lists of its formula, name and merge bookkeeping.
//
// The work sits in the files named for its concern, each a part of this
// class: GridLifetime.cpp (construction, destruction, ownership),
// VeltGrid.cpp (unit start-up, cells by position, window messages),
// GridUpdate.cpp (update blocks and invalidation), GridGeometry.cpp
// (addressing, sizes, running totals, counts), GridView.cpp (scroll range,
// view region, heading panel sizes), GridPaint.cpp (cell rectangles and
// one-cell repaints), GridServices.cpp (what the cell and column model asks
// of editing, data and formula services).
//
// Conventions: rows and columns count from 0; a bad row or column index is
// no error (the call returns without effect, a getter a neutral value); the
// one clamp is ErrorRowCol. Geometry words: a "sheet" coordinate counts from
// the top-left of the cell area; a "client" coordinate adds the margins and
// the scrolled origin (FLeftOff, FTopOff).

#include <functional>
#include <memory>
#include <vector>

#include "foundation/NameList.h"
#include "foundation/ObjList.h"
#include "grid/CellData.h"
#include "grid/CellInfo.h"
#include "grid/CellList.h"
#include "grid/GridEvents.h"
#include "grid/GridTypes.h"
#include "grid/GridViewState.h"
#include "grid/SpreadsheetExchange.h"
#include "grid/PaintTypes.h"
#include "grid/RowRecords.h"
#include "grid/Units.h"
#include "grid/SortData.h"
#include "platform/stdctrls/OwnerDrawEvents.h"
#include "platform/windows/Controls.h"

namespace plat {
class TTimer;
class TDataSet;
class TDataSource;
class TField;
class TGraphic;
class TProgressBar;
}  // namespace plat

namespace velt {

class TZodiHint;
class TFatExpression;
class TInnerPanel;
class TMergeIndex;
class TVeltColumn;
class TRowAxis;
class TFormulaLists;
class TVeltGridDataLink;
class TGridDataBinding;
class TRowOrder;
class TOutline;
class TInnerControl;
class TAnchoredObjects;
class TAutoHeight;
class TAutoFilter;
class TGridPointer;
class TGridNavigation;
class TGridScroll;
class TVeltOleContainer;
class TVeltChart;
class TVeltFindDialog;
class TVeltRichEdit;
class TInplaceEditor;
class TInplaceRichEdit;
class TInplaceMemo;
class TEditSession;
class TCellPopups;
class TKeyTable;
class TRichPools;
class TOperationQueue;
class TScrollSkins;
class TGridPainter;
class TSheetGeometry;
class TStructureEdits;
class TGridDocumentState;
class IGridReportSettings;

// A published property's declared default: a form file stores the property
// only when its value differs from this.
struct TPublishedDefault {
  const char16_t* Name;
  long long Value;
};

class TCustomVeltGrid : public plat::TCustomControl {
 public:
  // A grid of 4 x 4 cells of 60 x 18 pixels, invoice type, margins 30,
  // spaces 10, measuring 324 x 172 pixels, without cell objects.
  explicit TCustomVeltGrid(plat::TComponent* AOwner);
  // Frees everything the grid owns, cells first, in a fixed order.
  ~TCustomVeltGrid() override;

  // ---- Users' events (grid/GridEvents.h states the rule) ----
  // The grid's alive token, to take before raising an event.
  TEventToken EventToken() const { return TEventToken(FAliveFlag.Alive); }
  // Retired editors, operation scopes, deferred structure edits,
  // after-events and the identities queued edits name (OperationQueue.h).
  TOperationQueue& Queue() const { return *FQueue; }

  // ---- Cells and columns ----
  // The cell object at (ARow, ACol), created and stored when the slot is
  // empty; nil outside the grid (nothing created).
  TCellInfo* Cells(int ARow, int ACol);
  // The cell object in slot Index, or nil; never creates.
  TCellInfo* PeekCell(int Index) { return FCellList->Get(Index); }
  TCellInfo* PeekCell(int ARow, int ACol);
  TCellList* GetCellList() const { return FCellList.get(); }
  // The column at Index, nil outside 0..Cols-1.
  TVeltColumn* Columns(int Index) const;
  // Frees every column object and empties the column list.
  void ClearColumnObj();
  // The captions of all columns, or an empty list when all are empty.
  TVeltStrings* GetColumnTitles();
  TNameList* GetNameList() const { return FNameList.get(); }
  TNameList* GetColumnNameList() const { return FColumnNameList.get(); }
  TCellInfo* CellByName(const plat::UnicodeString& Name) const;
  TVeltColumn* ColumnByName(const plat::UnicodeString& Name) const;
  // Whether formulas count hidden rows and columns; a change recalculates.
  bool GetIncludeHiddenData() const { return FIncludeHiddenData; }
  void SetIncludeHiddenData(bool Value);
  int GetLeftCol() const;
  int GetTopRow() const;
  int GetRightCol() const;
  int GetBottomRow() const;
  void SetLeftCol(int ACol);
  void SetTopRow(int ARow);

  // ---- Addressing and sizes (GridGeometry.cpp) ----
  int GetRows() const { return FRows; }
  int GetCols() const { return FCols; }
  int RowType(int ARow) const;
  void SetRows(int Value);
  void SetCols(int Value);
  static void CheckCellCount(long long Rows, long long Cols);
  int GetRowByIndex(int Index) const;
  int GetColByIndex(int Index) const;
  int GetRow();
  int GetCol() const;
  int GetRealRow();
  int GetRealCol();
  TCellInfo* GetSelCell();
  // Whether two slots occupy the same rectangle on the sheet.
  bool EqualCellRect(int Index1, int Index2);
  bool ErrorRow(int ARow) const { return FRows < 1 || FCols < 1 || ARow < 0 || ARow > FRows - 1; }
  bool ErrorCol(int ACol) const { return FRows < 1 || FCols < 1 || ACol < 0 || ACol > FCols - 1; }
  bool ErrorRowCol(int ARow, int ACol) const { return ErrorRow(ARow) || ErrorCol(ACol); }
  int GetRowsH(int ARow) const;
  int GetColsW(int ACol) const;
  int GetMinColsW(int ACol);
  int GetMinRowsH(int ARow);
  void CalTotalWH(int Kind, int From);
  void CalWidth(int ACol);
  void CalHeight(int ARow);
  int GetRowHeight(int ARow) const;
  int GetColWidth(int ACol) const;
  double GetPhyRowHeight(int ARow) const;
  double GetPhyColWidth(int ACol) const;
  // The cell area without margins.
  int GetInnerHeight() const { return GetRowsH(FRows - 1); }
  int GetInnerWidth() const { return GetColsW(FCols - 1); }
  int GetShadowWidth() const;
  int GetGridWidth() const;
  int GetGridHeight() const;
  int GetDefaultRowHeight() const;
  int GetDefaultColWidth() const;
  TUnitType GetUnitType() const;
  // Screen conversions at the screen's resolution (rounding halves to even).
  static int XmmToPixel(double Value) { return velt::XmmToPixel(Value); }
  static int YmmToPixel(double Value) { return velt::YmmToPixel(Value); }
  static int XInchToPixel(double Value) { return velt::XInchToPixel(Value); }
  static int YInchToPixel(double Value) { return velt::YInchToPixel(Value); }
  static double PixelToXmm(int Value) { return velt::PixelToXmm(Value); }
  static double PixelToXInch(int Value) { return velt::PixelToXInch(Value); }
  // Millimetres are kept fractional vertically too, so that sizes survive
  // being converted there and back.
  static double PixelToYmm(int Value) { return velt::PixelToYmm(Value); }
  static double PixelToYInch(int Value) { return velt::PixelToYInch(Value); }
  // Rounds to the nearest integer, halves to even.
  static int RoundToInt(double Value) { return velt::RoundToInt(Value); }

  void SetRowHeight(int ARow, int Value);
  void SetPhyRowHeight(int ARow, double Value);
  void SetColWidth(int ACol, int Value);
  void SetPhyColWidth(int ACol, double Value);
  // True for a bad index.
  bool GetRowVisible(int ARow) const;
  bool GetColVisible(int ACol) const;
  void SetRowVisible(int ARow, bool Value);
  void SetColVisible(int ACol, bool Value);
  // Converts every kept size into the new unit; no pixel size changes.
  void SetUnitType(TUnitType Value);
  void InternalSetRows(int Value);
  void InternalSetCols(int Value);
  bool SetWidthHeight();
  // Margins (invoice grids only; pixels or the unit) and spaces.
  int GetRightMargin() const;
  int GetBottomMargin() const;
  void SetLeftMargin(int Value);
  void SetTopMargin(int Value);
  void SetRightMargin(int Value);
  void SetBottomMargin(int Value);
  double GetPhyLeftMargin() const;
  double GetPhyTopMargin() const;
  double GetPhyRightMargin() const;
  double GetPhyBottomMargin() const;
  void SetPhyLeftMargin(double Value);
  void SetPhyTopMargin(double Value);
  void SetPhyRightMargin(double Value);
  void SetPhyBottomMargin(double Value);
  int GetRightSpace() const;
  int GetBottomSpace() const;
  void SetLeftSpace(int Value);
  void SetTopSpace(int Value);
  void SetRightSpace(int Value);
  void SetBottomSpace(int Value);
  // Heading bands (spreadsheet and plain grids).
  int GetTitleWidth() const;
  int GetTitleHeight() const;
  void SetTitleWidth(int Value);
  void SetTitleHeight(int Value);
  void ChangeTitleWH();
  // Title and footer rows of the data-aware bands, clamped to the rows.
  int GetTitleRows() const { return FTitleRows; }
  int GetFooterRows() const { return FFooterRows; }
  void SetTitleRows(int Value);
  void SetFooterRows(int Value);
  bool GetColumnUserDefined() const { return FColumnUserDefined; }
  // Column letters: 0 "A", 25 "Z", 26 "AA"; "" for a negative column.
  static plat::UnicodeString ColToText(int ACol);
  static int TextToCol(const plat::UnicodeString& Text);
  void SetLineColor(TColor Value);
  TColor GetShadowColor() const;
  void SetShadowColor(TColor Value);
  void SetColumnTitles(plat::TStrings* Value);
  TAlignment GetColumnTitleAlign() const { return FColumnTitleAlign; }
  void SetColumnTitleAlign(TAlignment Value) { FColumnTitleAlign = Value; }
  void TitleChange(plat::TObject*) {}
  // The printed cell area at the print zoom.
  int GetInnerPrintHeight() const;
  int GetInnerPrintWidth() const;
  // Neighbours in runs of hidden or zero-size rows and columns.
  int GetFirstNoHeightRow(int ARow) const;
  int GetFirstNoWidthCol(int ACol) const;
  int GetLastNoHeightRow(int ARow) const;
  int GetLastNoWidthCol(int ACol) const;
  int GetNextVisibleRow(int ARow) const;
  int GetNextVisibleCol(int ACol) const;
  int GetPriorVisibleRow(int ARow) const;
  int GetPriorVisibleCol(int ACol) const;

  // ---- Update blocks (GridUpdate.cpp) ----
  // Opens a block: no repaint, no layout until the outermost EndUpdate.
  void BeginUpdate();
  // Closes a block; the outermost end does the deferred work once. An end
  // without a begin leaves the count at 0 and still does it.
  void EndUpdate();
  // The same, repainting only Rect (the whole grid for an empty Rect).
  void EndUpdate(const plat::TRect& Rect);
  // Lowers the count; at 0 requests the formula recalculation only.
  void DecUpdateCount();
  void ResetUpdate() { FUpdateCount = 0; }
  void InternalEndUpdate();
  bool GetLocking() const { return FUpdateCount > 0; }
  int GetUpdateCount() const { return FUpdateCount; }
  // Hold repaints off around a step without opening a block: no
  // WM_SETREDRAW, and lowering requests no recalculation and no layout.
  void RaiseUpdateCount() { ++FUpdateCount; }
  void LowerUpdateCount() { --FUpdateCount; }
  // Invalidates Rect grown by 2 pixels (the whole window when empty).
  void InvalidateRect(const plat::TRect& Rect, bool Flag = false);
  bool InternalUpdate(plat::HWND Handle, const plat::TRect* PRect, bool Flag);
  void InternalInvalidateRect(plat::HWND Handle, const plat::TRect& Rect, bool Flag);
  // Re-marks every merge owner's span (RestoreNeedDraw), last first.
  void RestoreDraw();

  // ---- View (GridView.cpp) ----
  bool UpdateScrollRange();
  bool CalViewRegion();
  void CalFixViewRegion();
  TCellArea CalPrintViewRegion(int Width, int Height, int OffX, int OffY) const;
  plat::TRect RegionRect(int Row1, int Col1, int Row2, int Col2);
  void UpdateTitlePanelSize();
  void UpdatePanel(int Kind);
  void UpdatePanelRect(int Kind, const plat::TRect& Rect);
  // The first scrolling cell in view (the rest of the view: ViewState()).
  TRowCol GetLeftTop() const { return FView.LeftTop(); }
  // Scroll bars: Kind is SB_HORZ or SB_VERT.
  int Position(int Kind) const;
  int RealRange(int Kind) const;
  void SetPosition(int Value, int Kind);
  plat::TScrollStyle GetScrollBars() const { return FScrollBars; }
  void SetScrollBars(plat::TScrollStyle Value);
  void SetScrollPageSize(int Bar, int Size);
  int GetOffx() const { return FLeftOff; }
  int GetOffy() const { return FTopOff; }
  // Frozen rows and columns (spreadsheet and plain grids only).
  int GetFixRowCount() const { return FView.FixRowCount(); }
  int GetFixColCount() const { return FView.FixColCount(); }
  void SetFixRowCount(int Value);
  void SetFixColCount(int Value);
  bool CheckFixRowCount() const;
  bool CheckFixColCount() const;
  int GetTopFixSpace() const;
  int GetLeftFixSpace() const;
  int GetTSpace() const;
  int GetLSpace() const;
  // Line and page steps of the scroll bars.
  int GetNextRowHeight() const;
  int GetNextColWidth() const;
  int GetUpRowHeight() const;
  int GetUpColWidth() const;
  int GetNext18RowHeight() const;
  int GetNext18ColWidth() const;
  int GetUp18RowHeight() const;
  int GetUp18ColWidth() const;
  bool CalPosition(int Kind);
  void CheckScroll();
  int InternalFirstCell(int Pos, bool Horizontal, int First, int Last) const;
  int GetFirstCell(int Pos, bool Horizontal, int First, int Last) const;
  // Scrolls (ARow, ACol) into view; true when it scrolled.
  bool ShowCell(int ARow, int ACol);
  bool ScrollMessage(plat::TMessage& Message);
  void Timer();
  void SaveBookmark();
  void RestoreBookmark();
  static void GetToNewCol(int From, int Count, int To, int& Index);
  static void GetToNewRow(int From, int Count, int To, int& Index);
  plat::TNotifyEvent OnLeftTopChange;

  // ---- Merged cells (GridMerge.cpp) ----
  void MergeCells(int Row1, int Col1, int Row2, int Col2);
  void MergeSelection();
  // Re-applies every merged area in the current layout; drops 1 x 1 owners.
  void CalMergeCell();
  void DelColOfMergeCell(int First, int Count);
  void DelRowOfMergeCell(int First, int Count);
  // Breaks off the part of an area that a moved block cuts off.
  void ResetColOfMergeCell(int First, int Count);
  void ResetRowOfMergeCell(int First, int Count);
  // True when reordering the rows of the sort range would break an area.
  bool FindErrorMerge();
  bool GetCrossFixRow() const;
  bool GetCrossFixCol() const;
  int GetSortBeginRow() const;
  int GetSortEndRow() const;
  void SetSortBeginRow(int Value);
  void SetSortEndRow(int Value);
  // Forwards of the row order's state (data/RowOrder.h).
  bool GetGrouped() const;
  bool GetSorted() const;

  // ---- Row and column structure (GridStructure.cpp) ----
  void AppendRow(int Count, bool CopyStyle);
  void AppendRow() { AppendRow(1, false); }
  void AppendCol(int Count, bool CopyStyle);
  void AppendCol() { AppendCol(1, false); }
  void InsertRow(int ARow, int Count, bool CopyStyle);
  // Always copies the styles of the column before (column 0: after).
  void InsertCol(int ACol, int Count);
  void DeleteRow(int ARow);
  void DeleteRows(int ARow, int Count);
  void DeleteCol(int ACol);
  // Frees the cell in slot Index; the slot stays, empty.
  void DeleteItem(int Index);
  void DeleteItem2(int Index);
  void Clear();
  void ClearRow();
  void ClearCol();
  void InternalSetRow(bool Redraw);
  // Row count change that ignores the data set (SetRows asks it first).
  void InterSetRows(int Value);
  void ResetFormula(int Index, int Count, int Kind, bool Clamp = false, bool Recalculate = true);
  void ClearSelection();
  void SelectRow();

  // ---- Automatic row height (GridAutoHeight.cpp) ----
  int GetRowAutoHeight(int ARow, int ACol, const plat::UnicodeString& Text);
  bool CalAutoHeight_Row(int ARow);
  bool CalAutoHeight_Col(int ACol);
  void CalAutoHeight();
  int GetMaxRowAutoHeightIndex(int ARow);
  int GetRTFHeight(TVeltRichEdit* RichEdit);

  // ---- Rectangles and repaints (GridPaint.cpp) ----
  // The client rectangle of the single position (Row, Col).
  plat::TRect GetCellRect(int ARow, int ACol) const;
  // The same with the origin always at the scrolled offsets.
  plat::TRect InternalCellRect(int ARow, int ACol) const;
  // The rectangle of a position on the printed sheet (margins, no offsets).
  plat::TRect GetCellPrintRect(int ARow, int ACol) const;
  plat::TRect CellRect(int ARow, int ACol);
  bool UpdateCell(plat::TCanvas* Canvas, TCellInfo* Cell, int XOffset, int YOffset, bool PlainColors, bool OwnCanvas);
  bool UpdateEmptyCell(plat::TCanvas* Canvas, int ARow, int ACol, bool ASelected, int XOffset, int YOffset,
                       bool PlainColors);
  // Moves the focus look from the cell that carries it to the current cell.
  void DrawFocusRect(plat::TCanvas* Canvas);
  // Repaints one position (one cell object) now, with its focus look.
  void RefreshCell(int ARow, int ACol);
  void RefreshCell(TCellInfo* Cell);
  void DrawSelection(TCellInfo* Cell, int ARow, int ACol);
  // The dotted XOR line of row and column moving; drawn twice it is gone.
  void DrawMovingLine(const plat::TPoint& P1, const plat::TPoint& P2);
  void LineTo(plat::TCanvas* Canvas, const plat::TPoint& P1, const plat::TPoint& P2, int Side);
  void DrawTo(plat::TCanvas* Canvas, int XOff, int YOff, bool PlainColors);
  void DrawPrn(plat::TCanvas* Canvas, int Width, int Height, int X, int Y, bool PlainColors);
  // Fills R with the canvas brush except Excl.
  static void FillExcludeRect(plat::TCanvas* Canvas, const plat::TRect& R, const plat::TRect& Excl);
  // The background colour of a cell under the selection tint.
  TColor BrushColor(TColor Color, bool ASelected);
  // The tint: the two colours mixed and lightened, with contrast.
  static TColor LightenColor(TColor C1, TColor C2, bool Contrast);
  plat::TRect GetTextRect(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& Bounds,
                          TAlignment Alignment, TVerAlignment VerAlignment, int Angle);
  static plat::TRect GetDrawRect(const plat::TRect& Bounds, int Width, int Height, TAlignment Alignment,
                                 TVerAlignment VerAlignment);
  // The background colour a cell is painted with, events included.
  TColor GetCellDrawColor(TCellInfo* Cell);
  bool SaveUpdateRegion(plat::TCanvas* Canvas, int ARow, int ACol, int& HasClip, plat::TRect& Rect, plat::HRGN& Rgn);
  void RestoreUpdateRegion(plat::TCanvas* Canvas, plat::HRGN Rgn, int HasClip);
  // Bands, scrolling areas, text boxes, objects over a drawn window, the
  // paint under way and the count of single-cell paints (GridPainter.h).
  TGridPainter& Painter() const { return *FPainter; }

  // ---- Cell painting (CellPaint.cpp, EmptyCellPaint.cpp) ----
  virtual bool DrawCell(plat::TCanvas* Canvas, TCellInfo* Cell, int XOffset, int YOffset, bool PlainColors,
                        bool Reserved);
  // The same with the selected state given by the caller.
  virtual bool DrawFocusSelectCell(plat::TCanvas* Canvas, TCellInfo* Cell, bool ASelected, int XOffset, int YOffset);
  // Paints a position without a cell object from its column.
  bool DrawEmptyCell(plat::TCanvas* Canvas, int ARow, int ACol, int XOffset, int YOffset, bool ASelected,
                     bool PlainColors);
  // Wrapped text with automatic row height.
  bool DrawAutoText(plat::TCanvas* Canvas, TCellInfo* Cell, const plat::TRect& R);
  bool DrawEmptyCellAutoText(plat::TCanvas* Canvas, int ARow, int ACol, TVeltColumn* Column,
                             const plat::UnicodeString& Text, const plat::TRect& R, TAlignment Alignment);
  // An amount in digit columns with separator lines.
  void DrawCurrenyCell(plat::TCanvas* Canvas, const plat::TRect& R, const plat::TRect& TextR, int Y,
                       TColor DecimalColor, TColor ThousandColor, const plat::UnicodeString& Symbol,
                       const plat::UnicodeString& Text, double Value, char PasswordChar, bool IsChinese);
  // Text stacked top to bottom in columns inside R.
  void DrawVerticalText(int Space, plat::TCanvas* Canvas, const plat::TRect& R, const plat::UnicodeString& Text,
                        TAlignment Alignment, TVerAlignment VerAlignment);
  void DrawBoldText();
  void UpdateBoldText() { DrawBoldText(); }
  double GetRTFLineSpace() const;
  // Line spacing of rich-text cells in millimetres.
  void SetRTFLineSpace(double Value);
  int GetLineSpace() const;

  // ---- Display text (GridDisplayText.cpp) ----
  void AddThousandSept(TCellInfo* Cell, plat::UnicodeString& Text, TCellData* CellData);
  // Removes the thousands separators from a numeric cell's text.
  void DeleteThousandSept(TCellInfo* Cell, plat::UnicodeString& Text);
  static void AddPassWord(char PasswordChar, plat::UnicodeString& Text);
  void AddEmptyCellThousandSept(int ARow, int ACol, TVeltColumn* Column, plat::UnicodeString& Text,
                                TCellData* CellData);
  static void AddEmptyCellPassWord(TVeltColumn* Column, plat::UnicodeString& Text);
  // Whether grouping leaves the position without text.
  bool GroupBlank(int ARow, int ACol) const;
  plat::UnicodeString CellPaintText(TCellInfo* Cell);

  // ---- Frames and grid lines (GridFrames.cpp) ----
  bool CellLeftLine(int ARow, int ACol, TCellData* CellData);
  bool CellTopLine(int ARow, int ACol, TCellData* CellData);
  bool CellRightLine(int ARow, int ACol, TCellData* CellData);
  bool CellBottomLine(int ARow, int ACol, TCellData* CellData);
  bool CellLeftFrame(int ARow, int ACol, TCellData* CellData);
  bool CellTopFrame(int ARow, int ACol, TCellData* CellData);
  bool CellRightFrame(int ARow, int ACol, TCellData* CellData);
  bool CellBottomFrame(int ARow, int ACol, TCellData* CellData);
  int CellLeftFrameWidth(int ARow, int ACol, TCellData* CellData);
  int CellTopFrameWidth(int ARow, int ACol, TCellData* CellData);
  int CellRightFrameWidth(int ARow, int ACol, TCellData* CellData);
  int CellBottomFrameWidth(int ARow, int ACol, TCellData* CellData);
  // End offsets of one side's line at its two crossings.
  int LeftLine_TopOff(int ARow, int ACol, TCellData* CellData);
  int LeftLine_BottomOff(int ARow, int ACol, TCellData* CellData);
  int TopLine_LeftOff(int ARow, int ACol, TCellData* CellData);
  int TopLine_RightOff(int ARow, int ACol, TCellData* CellData);
  int RightLine_TopOff(int ARow, int ACol, TCellData* CellData);
  int RightLine_BottomOff(int ARow, int ACol, TCellData* CellData);
  int BottomLine_LeftOff(int ARow, int ACol, TCellData* CellData);
  int BottomLine_RightOff(int ARow, int ACol, TCellData* CellData);
  void Rectangle(plat::TCanvas* Canvas, const plat::TRect& Bounds, int CellIndex, int XOff, int YOff, bool Reserved,
                 bool PlainColors, bool ASelected, bool Focused, TColor BackColor);
  void RectangleEmptyCell(plat::TCanvas* Canvas, const plat::TRect& Bounds, int ARow, int ACol, bool DrawBottomLine,
                          bool DrawTopLine, int XOff, int YOff, bool Reserved, bool PlainColors, bool ASelected,
                          bool Focused, TColor BackColor);
  // Whether a printed cell has its top (bottom) line, outline rows included.
  bool GetCellTopLine(int ARow, int ACol);
  bool GetCellBottomLine(int ARow, int ACol);
  // Whether the cell left of (above) the position is drawn raised.
  bool PrecedingCol3D(int ARow, int ACol);
  bool PrecedingRow3D(int ARow, int ACol);
  void ResetCellFrame(TCellInfo* Cell);

  // ---- Pictures, check boxes and radio items (CellGraphic.cpp) ----
  bool DrawGraphic(plat::TCanvas* Canvas, TCellInfo* Cell, const plat::TRect& R, plat::TRect& Out, int XOffset,
                   int YOffset);
  // The same for a position without a cell object; returns its kind.
  TCellType DrawEmptyCellGraphic(plat::TCanvas* Canvas, int ARow, int ACol, const plat::TRect& R, bool& FromData,
                                 plat::TRect& Out);
  // Draws radio items in R; returns the width they take.
  int DrawRadioButton(plat::TCanvas* Canvas, const plat::TRect& R, TVeltStrings* Items, int ItemIndex);
  // The radio item under a client point of (Row, Col), -1 for none.
  int GetRadioButton(int ARow, int ACol, const plat::TPoint& P);

  // Digit columns of amounts: width, decimals, symbol and line colours.
  TColor GetDecimalSeparatorColor() const;
  TColor GetThousandSeparatorColor() const;

  // ---- Painting events (OnGetText, with the events above, gives the text
  // a position shows) ----
  TDrawCellColorEvent OnDrawCellColor;
  TGetAlignmentEvent OnGetAlignment;
  TDrawCellEvent OnDrawCell;
  TDrawGridRectEvent OnDrawGridBackground;
  TDrawGridRectEvent OnDrawGridForeground;
  TDrawTitleEvent OnDrawTitle;

  // ---- Pictures in cells (CellGraphic.cpp) ----
  void AlphaBlendColor(plat::TBitmap* Bitmap);

  // ---- Services the cell and column model calls (GridServices.cpp) ----
  void RestoreFocus();
  void Init();
  void HideEditor();
  bool GetEditorMode() const;
  bool Selected(int ARow, int ACol) const;
  // The rectangle normalised and widened until no merged area crosses it.
  TCellArea InternalGetSelection(int Row1, int Col1, int Row2, int Col2);
  // The same without the row-select widening: merged areas only.
  TCellArea MergedArea(int Row1, int Col1, int Row2, int Col2);
  plat::UnicodeString GetCellLabel(int ARow, int ACol) const;
  // Replaces a covered position by its merge owner's.
  void GetRealRowCol(int& ARow, int& ACol);
  // The rectangle an in-place editor gets over a position.
  plat::TRect CellEditRect(int ACol, int ARow);
  bool CellCanSetFocus(int Index, bool Ask);
  plat::UnicodeString CellDisplayText(int ARow, int ACol);
  TAlignment GetDefaultAlignment(int ARow, int ACol) const;
  TCellType GetDefaultCellType(int ARow, int ACol) const;
  TColor GetCellBackColor(int ARow, int ACol);
  // ---- Rich-text pools of off-screen rich edits (GridRichPool.h says what
  // each does) ----
  TRichPools& RichPools() const;
  TVeltRichEdit* GetRichEdt(TObjList* List, int MaxCount, bool& New);
  void ClearRichList(TObjList* List);
  // The in-place rich-text editor while it is open and visible, else nil.
  TVeltRichEdit* GetRichEdit();

  // Formula bookkeeping.
  void AddFormulaCell(TCellInfo* Cell);
  void DeleteFormulaCell(TCellInfo* Cell);
  void AddFormulaCellList(int ARow, int ACol, const plat::UnicodeString& Formula);
  void DeleteFormulaCellList(int ARow, int ACol, const plat::UnicodeString& Formula, bool Flag);
  void UpdateFormulaFromCell(int ARow, int ACol);
  void UpdateFormula(bool Force);
  TObjList* GetFormulaList() const { return FFormulaList.get(); }
  TNameList* GetFormulaUpdatedList() const { return FFormulaUpdatedList.get(); }
  // Full recalculation whatever vgoAutoCalFormula says (outside an update
  // block).
  void RefreshFormula() { UpdateFormula(true); }
  TFormulaLists& GetFormulaLists() const { return *FFormulas; }
  plat::Variant Evaluate(const plat::UnicodeString& Text);
  void SaveLayout(const plat::UnicodeString& Path, const plat::UnicodeString& Section, TLocation Location);
  void LoadLayout(const plat::UnicodeString& Path, const plat::UnicodeString& Section, TLocation Location);
  void SaveCellsToStream(int ARow, int ACol, int RowCount, int ColCount, plat::TStream* Stream);
  void SaveSelectionToStream(plat::TStream* Stream);
  void LoadCellsFromStream(plat::TStream* Stream, int ARow, int ACol, bool ApplySizes, bool SkipHidden);
  void LoadCellsFromStream_OnlyText(plat::TStream* Stream, int ARow, int ACol);
  void SaveCellsToFile(int ARow, int ACol, int RowCount, int ColCount, const plat::UnicodeString& FileName);
  void SaveSelectionToFile(const plat::UnicodeString& FileName);
  void LoadCellsFromFile(const plat::UnicodeString& FileName, int ARow, int ACol, bool ApplySizes);
  void CopyStructure(int SrcRow, int SrcCol, int RowCount, int ColCount, int DstRow, int DstCol, bool WithText);
  // A string variant (OLE or native).
  static bool IsStringValue(const plat::Variant& Value);
  // Merge bookkeeping.
  void AddMergeCell(TCellInfo* Cell);
  void DeleteMergeCell(TCellInfo* Cell);
  void UpdateCrossFlag();
  TObjList* GetMergeCells() const;
  void UpdateControlPos();
  void ReGroup();
  // A modal message box over the grid's form.
  int MessageBox(const plat::UnicodeString& Text, const plat::UnicodeString& Caption, plat::UINT Flags);
  bool IsActiveControl();

  // ---- Grid settings (GridSettings.cpp) ----
  void SetBackColor(TColor Value);
  plat::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(plat::TBorderStyle Value);
  TColor GetTitleLineColor() const;
  void SetTitleLineColor(TColor Value);
  void SetTitleColor(TColor Value);
  TColor GetFocusColor() const;
  // Color blended 40 % itself, 60 % the focus colour.
  TColor GetTransColor(TColor Color) const;
  void SetFocusColor(TColor Value);
  plat::TPicture* GetBackGround() const { return FBackGround.get(); }
  void SetBackGround(plat::TPicture* Value);
  // Rebuilds the plain and tinted background bitmaps from the picture.
  void BackGroundChange(plat::TObject* Sender);
  bool GetTileBackGround() const;
  void SetTileBackGround(bool Value);
  bool GetLockBackGround() const;
  void SetLockBackGround(bool Value);
  void CopyBackGround(plat::TCanvas* Canvas, const plat::TRect& AreaRect, const plat::TRect& DestRect, bool Focused);
  void SetCurrencySymbol(const plat::UnicodeString& Value);
  int GetCurrencyDigits() const;
  int GetCurrencyCellWidth() const;
  const plat::UnicodeString& GetCurrencySymbol() const;
  TColor GetCurrencyDecimalSeparatorColor() const;
  TColor GetCurrencyThousandSeparatorColor() const;
  TColor GetCurrencySeparatorColor() const;
  void SetCurrencyDecimalSeparatorColor(TColor Value);
  void SetCurrencyThousandSeparatorColor(TColor Value);
  void SetCurrencySeparatorColor(TColor Value);
  void SetCurrencyCellWidth(int Value);
  void SetCurrencyDigits(int Value);
  // Default sizes: rows (columns) of the old default size take the new one.
  // Values below 1 are ignored.
  void SetDefaultColWidth(int Value);
  void SetDefaultRowHeight(int Value);
  bool GetShowPagesLine() const;
  void SetShowPagesLine(bool Value);
  // Print zoom in percent: the zoomed row heights and column widths.
  int GetPrintZoom() const;
  // Percent from MinPrintZoom to MaxPrintZoom, else ERangeError.
  static constexpr int MinPrintZoom = 1, MaxPrintZoom = 1000;
  void SetZoom(int Percent);
  void SetPrintZoom(int Percent) { SetZoom(Percent); }
  // (The zoomed sizes themselves: SheetGeometry.h.)
  int GetPrintTitleHeight() const;
  int GetPrintTitleWidth() const;
  void ClearPagesList();
  // The page-break lines over the sheet (blue, 2 pixels).
  void DrawPagesLine(plat::TCanvas* Canvas);
  // Ends a row or column sizing drag (erasing its line) or any other state.
  void CancelMode();
  plat::TRect GetRectInClient(const plat::TRect& Rect);
  // The whole content of Stream as ANSI text; empty for nil.
  static plat::UnicodeString GetRichString(plat::TStream* Stream);

  // ---- Stored pictures recognised by content (PictureFormat.h says what
  // each does) ----
  static bool IsBitmap(plat::TStream* Stream);
  static bool IsJpegImage(plat::TStream* Stream);
  static bool IsGifImage(plat::TStream* Stream);
  static bool IsEmfImage(plat::TStream* Stream);
  static bool IsWmfImage(plat::TStream* Stream);
  static bool IsIconImage(plat::TStream* Stream);

  static bool IsParadoxGraphic(plat::TField* Field);

  // ---- Documents (grid/data/GridDocument.h) ----
  // Replaces the whole of Stream by the grid's document, compressed or
  // plain; without AllRows only the title and footer rows are written.
  void SaveToStream(plat::TStream* Stream, bool Compress, bool AllRows);
  void LoadFromStream(plat::TStream* Stream);
  // Document files: always compressed; the old file is replaced only once
  // the new one is complete. A missing file does not load and is no error.
  void SaveToFile(const plat::UnicodeString& FileName, bool AllRows);
  void LoadFromFile(const plat::UnicodeString& FileName);
  bool DesignCells(bool InternalDesign, const plat::UnicodeString& FileName);
  using TDesignCellsHook = std::function<bool(TCustomVeltGrid* Grid, bool InternalDesign,
                                              const plat::UnicodeString& FileName)>;
  // Installs the designer (nullptr removes it).
  static void SetDesignCellsHook(TDesignCellsHook Hook);
  // Whether the writer stores the position (Cell: its object or nil), and
  // the record of a position without a cell object.
  bool CellChanged(TCellInfo* Cell, int ARow, int ACol);
  void SaveCellToStream(int ARow, int ACol, plat::TStream* Stream);
  // The form-file property "GridCells": written compressed; read bytes wait
  // in a temporary file for Loaded.
  void WriteBinaryData(plat::TStream* Stream);
  void ReadBinaryData(plat::TStream* Stream);
  // The report printer whose settings block documents carry (nil: none).
  IGridReportSettings* GetReportSettings() const;
  void SetReportSettings(IGridReportSettings* Value);
  // Called before each position the writer considers: Count is Rows x Cols
  // - 1, Pos the position's cell-list index.
  std::function<void(plat::TObject* Sender, int Count, int Pos)> OnSaveProgress;

  // ---- Hooks the higher libraries install (the grid never includes them) ----
  // Opens the cell-format dialog for one cell (Column nil) or for a column
  // (Row and Col -1); installed by the designer library.
  using TFormatDialogHook = std::function<void(TCustomVeltGrid* Grid, int Row, int Col, TVeltColumn* Column)>;
  static TFormatDialogHook FormatDialogHook;
  // Fills the page list with the rectangles of the printed pages; installed
  // by the print library for the grid's linked printer.
  using TPagesRectHook = std::function<void(TCustomVeltGrid* Grid, std::vector<plat::TRect>& Pages)>;
  static TPagesRectHook PagesRectHook;
  // The cell-format dialog for a cell or a column; nothing without a hook.
  void CellSetting(int ARow, int ACol);
  void ColumnSetting(TVeltColumn* Column);
  // Asks the printer for the page rectangles (page-break lines).
  void GetPages();
  const std::vector<plat::TRect>& GetPagesList() const;

  // ---- Settings used by the model ----
  TVeltGridOptions GetOptions() const { return FOptions; }
  // Stores the options and applies what each added or removed one changes.
  void SetOptions(TVeltGridOptions Value);
  TColor GetTitleColor() const;
  TColor GetBackColor() const { return FBackColor; }
  TColor GetLineColor() const;
  TGridType GetGridType() const { return FGridType; }
  void SetGridType(TGridType Value);
  bool GetAssigning() const { return Assigning; }
  void SetAssigning(bool Value) { Assigning = Value; }
  int GetSortCol() const;
  void SetSortCol(int Value);
  bool GetDestroying() const { return FDestroying; }
  bool GetCreating() const { return FCreating; }
  plat::TImageList* GetImages() const { return FImages; }
  // Links the grid to an image list (nil unlinks); a change of the list's
  // images repaints the grid.
  void SetImages(plat::TImageList* Value);
  int GetLeftMargin() const;
  int GetTopMargin() const;
  int GetLeftSpace() const;
  int GetTopSpace() const;
  TInnerPanel* GetLeftPanel() const { return FLeftPanel; }
  TInnerPanel* GetTopPanel() const { return FTopPanel; }
  TZodiHint* GetVeltHint() const { return FVeltHint; }
  // The scroll-bar skins (GridSkins.h says what each does).
  plat::TPicture* GetScroll16Bitmap() const;
  void SetScroll16Bitmap(plat::TPicture* Value);
  plat::TPicture* GetScroll18Bitmap() const;
  void SetScroll18Bitmap(plat::TPicture* Value);
  // The skins and their bar manager; nil while the grid is destroyed.
  TScrollSkins* Skins() const { return FSkins.get(); }
  TVeltFindDialog* GetFindDialog() const { return FFindDialog; }
  TFatExpression* GetFatExp() const { return FFatExp; }
  TCellData* GetCellData() const { return FCellData.get(); }
  TCellData* GetTempCellData() const { return FTempCellData.get(); }
  TCellData* GetCellDataGet() const { return FCellDataGet.get(); }
  plat::WORD GetClipFormat() const { return ClipFormat; }
  plat::WORD GetCsvFormat() const { return CF_CSV; }
  const char* GetVersion() const { return "7.2"; }
  void SetVersion(const char*) {}
  const char* GetAbout() const { return ""; }
  void SetAbout(const char*) {}

  // The declared defaults of the grid's own published properties, by name
  // (the form-file listing takes them from here as the properties join it).
  static const std::vector<TPublishedDefault>& PublishedDefaults();

  // ---- Spreadsheet exchange (data/SpreadsheetExport.cpp, SpreadsheetImport.cpp) ----
  bool ExportToExcel(const plat::UnicodeString& FileName, const plat::UnicodeString& Title, plat::TFont* TitleFont,
                     bool ExportGridLines, plat::TProgressBar* ProgressBar, bool ExportPictures, int SheetIndex,
                     const plat::UnicodeString& SheetName);
  bool ExportToExcel(const plat::UnicodeString& FileName, plat::TProgressBar* ProgressBar);
  bool ImportFromExcel(const plat::UnicodeString& FileName, int StartRow, int StartCol, int EndRow, int EndCol,
                       int SheetIndex, plat::TProgressBar* ProgressBar);
  bool ImportFromExcel(const plat::UnicodeString& FileName, plat::TProgressBar* ProgressBar);
  bool GetExportHiddenRow() const { return FExportHiddenRow; }
  void SetExportHiddenRow(bool Value) { FExportHiddenRow = Value; }
  bool GetExportHiddenCol() const { return FExportHiddenCol; }
  void SetExportHiddenCol(bool Value) { FExportHiddenCol = Value; }
  TExportCellEvent OnExportCell;
  TImportCellEvent OnImportCell;
  TSaveProgressEvent OnImportExportProgress;

  // ---- Events ----
  TGridCellEvent OnChange;
  TGridCellEvent OnUpdateData;
  TSetTextEvent OnSetText;
  // Asked for the text of a cell that has none when the cell is written.
  TSetTextEvent OnGetText;
  TGetCellDataEvent OnGetCellData;
  TGetPageBreakEvent OnGetPageBreak;
  TChangeEvent OnColWidthChanged;
  TChangeEvent OnColVisibleChanged;
  TSelectCellEvent OnBeforeEnterCell;
  TGridEvaluateEvent OnEvaluate;
  TChangeEvent OnRowHeightChanged;
  TChangeEvent OnRowVisibleChanged;
  TGridCellEvent OnAfterEnterCell;

  // ---- The update block and the sheet's geometry, as the grid's services read them ----
  // Where the user stands and what is shown: the current cell, the
  // selection, the first and last cells in view and the frozen band.
  const TGridViewState& ViewState() const { return FView; }
  // The rows: their sizes, visibility, kinds and running totals; the axis
  // is the one writer of a row.
  TRowAxis& RowAxis() { return *FRowAxis; }
  const TRowAxis& RowAxis() const { return *FRowAxis; }
  // The frame, stale totals, pending layout, print-zoom and shown sizes (SheetGeometry.h).
  TSheetGeometry& Geometry() const { return *FGeometry; }
  // The rows seen as records of fields (RowRecords.h).
  const TRowRecords& RowRecords() const { return FRowHeights; }
  // Where the sheet starts in the client area, in pixels.
  int GetLeftOff() const { return FLeftOff; }
  int GetTopOff() const { return FTopOff; }

 private:
  // ---- The update block (GridUpdate.cpp) and the sheet's geometry (GridGeometry.cpp) ----
  int FUpdateCount = 0;
  bool InUpdate = false;
  bool Assigning = false;
  // New cells taking their neighbours' style: they raise no OnChange.
  bool FQuietCellChange = false;
  std::unique_ptr<TRowAxis> FRowAxis;
  TRowRecords FRowHeights{FRowAxis};
  int FLeftOff = 10;
  int FTopOff = 10;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  // A new window of the grid takes the skinned scroll bars when both skin
  // pictures hold a bitmap.
  void CreateWnd() override;
  // "GridCells", the grid's document in form files.
  void DefineProperties(plat::TFiler* Filer) override;
  // Attaches the scroll-bar skins, then reads the document a form file left.
  void Loaded() override;
  // The named components the grid owns, except the OLE objects of its cells,
  // which travel in its document (GridPublished.cpp).
  void GetChildren(const std::function<void(plat::TComponent*)>& Proc) const override;
  // Drops the image list when it is freed.
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;
  void Paint() override;
  // The messages the grid handles itself (GridMessages.cpp).
  void Dispatch(plat::TMessage& Message) override;
  void WMPaint(plat::TMessage& Message);
  void CMShowingChanged(plat::TMessage& Message);
  void CMCtl3DChanged(plat::TMessage& Message);
  void WMNCHitTest(plat::TMessage& Message);
  // Scrolling and sizing messages (GridView.cpp).
  void WMSize(plat::TMessage& Message);
  void WMScroll(plat::TMessage& Message, int Kind);
  void WMTimer(plat::TMessage& Message);

 private:
  friend class TCellInfo;
  friend class TVeltColumn;
  friend class TCellFormula;
  friend class TInnerPanel;
  friend class TGridInternals;
  friend class TGridPainter;
  std::unique_ptr<TGridPainter> FPainter;
  void ConstructOwnedParts();
  // The row and column edits' own steps (StructureEdits.h).
  friend class TStructureEdits;
  std::unique_ptr<TStructureEdits> FStructure;
  // What automatic heights are measured from (AutoHeight.h); the columns
  // tell it when their setting or the columns change.
  friend class TAutoHeight;
  std::unique_ptr<TAutoHeight> FAutoHeight;
  void ColumnsAskingChanged();
  void CMColorChanged(plat::TMessage& Message);
  void CMFontChanged(plat::TMessage& Message);
  void WMPosChanged(plat::TMessage& Message);

  // dimensions and geometry
  int FRows = 0;
  int FCols = 0;
  int FTitleRows = 0;
  int FFooterRows = 0;
  // The sheet's frame, stale totals, the layout an update block's end does,
  // the sizes at print zoom and the shown sizes (SheetGeometry.h).
  friend class TSheetGeometry;
  std::unique_ptr<TSheetGeometry> FGeometry;
  // the scroll-bar state and the steps of a scroll message (input/GridScroll.h)
  friend class TGridScroll;
  std::unique_ptr<TGridScroll> FScroll;
  // cells and columns
  std::unique_ptr<TCellList> FCellList;
  std::unique_ptr<TObjList> FColumns;
  std::unique_ptr<TVeltStrings> FColumnTitles;
  TAlignment FColumnTitleAlign = plat::taCenter;
  std::unique_ptr<plat::TFont> FColumnTitleFont;
  std::unique_ptr<TNameList> FColumnNameList;
  std::unique_ptr<TMergeIndex> FMergeCells;
  std::unique_ptr<TObjList> FAutoHeightRows;
  std::unique_ptr<TCellData> FCellDataGet, FCellData, FTempCellData;
  // update locking
  bool FCreating = false;
  bool FDestroying = false;
  // Users' events: retired editors, operation scopes and the structure
  // edits waiting for the outermost one's end (OperationQueue.h).
  std::unique_ptr<TOperationQueue> FQueue;
  friend class TOperationScope;
  friend class TEditorCall;
  friend class TKeyStep;
  // (the current cell and the focused slot: GridViewState.h; the press,
  // sizing and drag state: input/GridPointer.h)
  // editing (the editors and their texts: edit/EditSession.h)
  bool FPasteReadOnly = true;
  // formulas
  TFatExpression* FFatExp = nullptr;  // owned as a component
  std::unique_ptr<TObjList> FFormulaList, FRefList;
  std::unique_ptr<TNameList> FFormulaUpdatedList, FRefFormulaCell, FNameList;
  std::unique_ptr<TFormulaLists> FFormulas;
  // Formulas read hidden rows and columns too.
  bool FIncludeHiddenData = false;
  // data-aware mode
  bool FExportHiddenRow = true, FExportHiddenCol = true;
  bool FColumnUserDefined = false;
  // heading panels, hint, scroll skins (owned as components)
  TInnerPanel* FLeftPanel = nullptr;
  TInnerPanel* FTopPanel = nullptr;
  TZodiHint* FVeltHint = nullptr;
  TVeltFindDialog* FFindDialog = nullptr;  // owned as a component
  std::unique_ptr<TScrollSkins> FSkins;
  // appearance
  TColor FBackColor = plat::clAppWorkSpace;
  std::unique_ptr<plat::TPicture> FBackGround;
  plat::TImageList* FImages = nullptr;
  std::unique_ptr<plat::TChangeLink> FImageChangeLink;
  // (the bitmaps, pens, cursor, tint, colours, currency look, line spacing
  // and background flags the painters use: GridPainter.h)
  TVeltGridOptions FOptions;
  TGridType FGridType = gtInvoice;
  plat::TScrollStyle FScrollBars = plat::ssBoth;
  plat::TBorderStyle FBorderStyle = plat::bsSingle;
  // clipboard
  plat::WORD ClipFormat = 0;
  plat::WORD CF_CSV = 0;
  // the rich-text pools (GridRichPool.h)
  std::unique_ptr<TRichPools> FRichPools;
  // documents: the linked report printer, the deferred form-file bytes
  // (grid/data/GridDocument.h)
  std::unique_ptr<TGridDocumentState> FDocumentState;

  // ==== Hit testing, scroll messages, selection and find, Enter and Tab navigation, focus and the wheel (input/) ====
 public:
  // ---- Hit testing (input/GridPointer.h says what each does; input/HitTest.cpp) ----
  TCellInfo* InternalCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  TCellInfo* CellFromPoint(const plat::TPoint& Pt);
  TCellInfo* HintCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  void RealCellFromPoint(const plat::TPoint& Pt, int& Row, int& Col);
  bool PeekCell(const plat::TPoint& Pt);
  TCellType TestCellType(int ARow, int ACol, plat::TRect& Rect);
  bool ToMoveCol(const plat::TPoint& Pt, int& ACol);
  bool ToMoveRow(const plat::TPoint& Pt, int& ARow);
  int MoveColIndex(int X, int Col, int Row);
  int MoveRowIndex(int Y, int Row, int Col);
  // Where borders are grabbed without a heading band (input/GridPointer.h).
  int GetResizeColOnRow() const;
  int GetResizeRowOnCol() const;
  void SetMovingOnRow(int Value);
  void SetMovingOnCol(int Value);
  // Asked (Sender, Index, var CanChange) before a border drag may start;
  // answering false vetoes it.
  using TBeforeSizeEvent = std::function<void(plat::TObject* Sender, int Index, bool& CanChange)>;
  TBeforeSizeEvent OnBeforeColumnWidthChange;
  TBeforeSizeEvent OnBeforeRowHeightChange;

  // ---- Scroll messages (input/ScrollMessages.cpp) ----
  // The bar's range maximum (Kind SB_HORZ or SB_VERT).
  int GetRang(int Kind) const;
  // Whether dragging the thumb scrolls live on spreadsheet and plain grids
  // (invoice grids track below 5000 rows or columns).
  bool GetHorzScrollTracking() const;
  void SetHorzScrollTracking(bool Value);
  bool GetVertScrollTracking() const;
  void SetVertScrollTracking(bool Value);
  bool GetUpdateShowCell() const;

  // ---- Selection and find (input/Selection.cpp, input/Find.cpp) ----
  TCellArea GetSelectionArea() const;
  plat::TRect GetSelRect();
  // Invalidates GetSelRect without erasing.
  void UpdateSelection();
  // The same as ClearSelection.
  void InternalClearSelection();
  void SelectCells(int Row1, int Col1, int Row2, int Col2);
  void DeleteSelection();
  // True when the keyboard focus is in the grid's window.
  bool IsSelectionActive();
  // Runs the find dialog; its find command searches the current column.
  bool ShowFindDialog();

  // ---- Focus moves (input/Navigation.cpp) ----
  void SetRow(int Value);
  void SetCol(int Value);
  // Moves the current cell off a hidden row (column) to the next shown one
  // below (right); with Flag the focus index follows.
  void GetNearSelectCell(bool Flag);
  bool FindLeftEnterCell(int& ARow, int& ACol);
  bool FindRightEnterCell(int& ARow, int& ACol);
  bool FindTopEnterCell(int& ARow, int& ACol);
  bool FindBottomEnterCell(int& ARow, int& ACol);
  // The FixCell of the cell's merge owner (of the cell itself).
  bool CellFixed(TCellInfo* Cell);
  bool IsLastTabCell(int ARow, int ACol);
  // Focuses the next cell to the right (Right, Tab, the Enter direction
  // right).
  void SelectNext();
  void InternalSelectNext();
  // Focuses (ARow, ACol) with the cell events; nothing for a bad position.
  void SetFocusCell(int ARow, int ACol);
  TGridCellEvent OnLeaveCell;
  TGridNavigation& Navigation() const;

  // ---- Data services the moves ask (the rest in data/GridDataBinding.h) ----
  // True when the position is bound by the master data link.
  bool IsMasterDBCell(int ARow, int ACol) { return MasterDBField(ARow, ACol) != nullptr; }

 protected:
  // The window focus arrives and leaves: the current cell's look follows,
  // an open editor is committed when the focus goes elsewhere.
  void WMSetFocus(plat::TMessage& Message);
  void WMKillFocus(plat::TMessage& Message);
  // The wheel scrolls one row (one column over the horizontal bar) unless
  // the application handled it or the editor is open.
  bool DoMouseWheelDown(plat::TShiftState Shift, plat::TPoint MousePos) override;
  bool DoMouseWheelUp(plat::TShiftState Shift, plat::TPoint MousePos) override;
  // A dropped pick list (the grid's own or the editor's) takes the wheel
  // first and scrolls its items.
  bool DoMouseWheel(plat::TShiftState Shift, int WheelDelta, plat::TPoint MousePos) override;

 private:
  // The steps of every focus move (input/GridNavigation.h).
  friend class TGridNavigation;
  std::unique_ptr<TGridNavigation> FNavigation;

  // ==== Moving rows and columns (input/MoveRowsCols.cpp) ====
 public:
  bool MoveCol(int FromIndex, int Count, int ToIndex);
  // The row twin; the sort mark is dropped, and data-aware body rows keep
  // their records.
  bool MoveRow(int FromIndex, int Count, int ToIndex);
  TChangeEvent OnColMoved;
  TChangeEvent OnRowMoved;
  // The grid's design mode (the Cell Designer works on it): sizes show their
  // hint and fixed cells take the focus.
  bool GetDesigning() const;
  void SetDesigning(bool Value);

  // ==== The mouse on the cells: presses, border sizing, the cursor and cell hints (input/GridPointer.h, which
  // says what each does; forwarded in input/PointerForwarding.cpp) ====
 public:
  TGridPointer& Pointer() const { return *FPointer; }
  void CheckHintPanel();
  plat::UnicodeString WidthInfo(int Pixels) const;
  plat::UnicodeString HeightInfo(int Pixels) const;
  // Asked for the cursor over a cell (Sender, Row, Col, the cell rectangle,
  // the screen point, var Cursor).
  using TSetCursorEvent = std::function<void(plat::TObject* Sender, int Row, int Col, const plat::TRect& R, int X,
                                             int Y, plat::TCursor& ACursor)>;
  TSetCursorEvent OnSetCursor;
  void Click() override;
  void DblClick() override;
  // Expands or collapses the group whose header row is current.
  void ClickGroupHeader();

 protected:
  void WMSetCursor(plat::TMessage& Message);
  // Answers 1: the framework's own hint never shows over the grid.
  void CMHintShow(plat::TMessage& Message);
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  friend class TGridPointer;
  std::unique_ptr<TGridPointer> FPointer;
  // Cleared when the grid is freed (GridEvents.h).
  TAliveFlag FAliveFlag;

  // ==== In-place editing flow, keyboard handling and the editors (edit/) ====
 public:
  // ---- Opening and closing the editor (edit/EditingFlow.cpp; the editors,
  // their set-up and the commit path in edit/EditSession.h) ----
  // Opens the editor on the current cell when it may be edited (a position
  // without a cell object is tested before the object is created).
  void Edit();
  // Opens the editor now, or, inside the grid's own key handling, posts
  // message 1135 so that it opens once the key is done.
  void ShowEditor();
  // Opens the editor and hands it a typed character: the plain editor's
  // text becomes that character, the rich-text and memo editors append it.
  // EndKeyScope (the typed key's operation scope) ends between the two, so
  // that the structure edits the opening's handlers asked for run first.
  void ShowEditorChar(plat::WideChar Ch, const std::function<void()>& EndKeyScope = {});
  // The editing session's members (edit/EditSession.h says what each does):
  // the opening (also the handler of message 1135), the editor's set-up,
  // the commit and hiding, the stores of the three editors' texts.
  void InternalShowEditor();
  void HideEdit();
  void UpdateEdit();
  void UpdateText();
  void SetEditText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  void SetMemoText(int ACol, int ARow, const plat::UnicodeString& Value, bool Force);
  void SetRichEditText(int ACol, int ARow);
  // The text an editor shows for Cell: Text through OnGetText, without
  // thousands separators, then through OnEditText.
  plat::UnicodeString GetEditText(TCellInfo* Cell, plat::UnicodeString Text);
  // Restores the text the editor opened with, then commits it.
  void Cancel();
  // The editor may be visible: open, not designing, the window exists, and
  // vgoAlwaysShowEditor is set or the grid is its form's active control.
  bool CanEditShow();
  // Create the single-line and the spin editor, owned by the grid.
  TInplaceEditor* CreateEditor();
  TInplaceEditor* CreateSpinEditor();
  // Repaints a cell and the neighbours across its frame lines of 2 pixels
  // or more (diagonal ones too).
  void UpdateRoundCell(plat::TCanvas* Canvas, int ARow, int ACol);
  bool CellReadOnly(TCellInfo* Cell);
  bool InternalCellReadOnly(int ARow, int ACol);
  bool GetCellReadOnly(int ARow, int ACol);
  // The button kind of a cell's editor; GetEditStyle sets the editor's
  // FUseDataList, GetSelfEditStyle the editing session's.
  TEditStyle GetEditStyle(int ACol, int ARow);
  TEditStyle GetSelfEditStyle(int ACol, int ARow);
  void RichEditSelectionChange(plat::TObject* Sender);
  // The editing session: the editors and the commit path (edit/EditSession.h).
  TEditSession& EditSession() const { return *FEditing; }
  // The single-line (or spin) editor (the memo editor, the kind in use and
  // the editor of that kind: EditSession()).
  TInplaceEditor* GetEditor() const;
  void SetColumnTitleFont(plat::TFont* Value);
  plat::TFont* GetColumnTitleFont() const { return FColumnTitleFont.get(); }
  void ColumnTitleFontChange(plat::TObject*) {}

  // ---- Keys (edit/Keyboard.cpp; the key table in edit/KeyTable.h) ----
  void DoKeyDown(plat::WORD& Key, plat::TShiftState Shift, bool FromEnter);
  TMoveDirectory GetMoveDirEnter() const;
  void SetMoveDirEnter(TMoveDirectory Value);

  // ---- Data services of editing (GridServices.cpp) ----
  bool DataCellReadOnly(int ARow, int ACol);
  // Outline rows (group header, footer and summary) are read-only.
  bool CellIsReadOnly(int ARow, int ACol) const;
  // The cell type of a position as the grid shows it: the cell's own, else
  // its column's default with the data-aware rules.
  TCellType GetCellType(int ARow, int ACol);
  TAlignment GetCellAlignment(int ARow, int ACol);
  void CopyToClipBoard();
  void CutToClipBoard();
  void PasteFromClipBoard(bool Flag);
  TCellArea ClipboardArea();

  // ---- Events of editing ----
  TGetReadOnlyEvent OnGetReadOnly;
  TGridCellEvent OnShowEditor;
  TSetTextEvent OnEditText;
  TGridCellEvent OnAfterEdit;
  plat::TNotifyEvent OnRichEditSelectionChange;

  // The editing flags (FEditorMode, FChanging, FLoadText, ...) are the
  // editing session's (edit/EditSession.h).

 protected:
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyUp(plat::WORD& Key, plat::TShiftState Shift) override;
  void KeyPress(plat::WideChar& Key) override;
  // Commits the open editor when the focus leaves the grid and its editors,
  // unless vgoAlwaysShowEditor keeps it open.
  void DoExit() override;
  bool DispatchEditing(plat::TMessage& Message);
  void WMChar(plat::TMessage& Message);
  void WMGetDlgCode(plat::TMessage& Message);
  void WMCommand(plat::TMessage& Message);
  void CMCancelMode(plat::TMessage& Message);

 private:
  // The key table (edit/KeyTable.h).
  std::unique_ptr<TKeyTable> FKeys;

  // The current cell, the selection and its key corner, the cells shown and
  // the frozen band (grid/GridViewState.h).
  TGridViewState FView;
  std::unique_ptr<TEditSession> FEditing;
  friend class TInplaceEditor;

  // ==== In-cell buttons, the held spin button, the grid's own pick list and calendar (edit/) ====
 public:
  // ---- Buttons and popups (edit/CellPopups.h says what each does;
  // forwarded in edit/CellPopupForwarding.cpp) ----
  void PaintButton(plat::TCanvas* Canvas, const plat::TRect& Rect, TEditStyle EditStyle, bool Pressed);
  void PaintSpinButton(plat::TCanvas* Canvas, const plat::TRect& Rect, bool UpPressed, bool DownPressed);
  bool OverCellButton(const plat::TRect& Rect, const plat::TPoint& Point) const;
  bool OverCellSpinButton(const plat::TRect& Rect, const plat::TPoint& Point, bool& Up, bool& Down) const;
  long double GetCellValue(TCellInfo* Cell);
  void SetCellValue(TCellInfo* Cell, long double Value);
  void IncCellText(TCellInfo* Cell);
  void DecCellText(TCellInfo* Cell);
  void CreatePopupCalendar();
  class TPopupEditListbox* GetPickList(int ARow, int ACol);
  void InitPopupList(int ARow, int ACol);
  void DropDownPopupList();
  void CloseUp(bool Accept);
  void UpdateDataList(const plat::UnicodeString& Value);
  void ListMouseUp(plat::TObject* Sender, plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y);
  void DoDropDownKeys(plat::WORD& Key, plat::TShiftState Shift);
  void DoPopupListKeyDown(plat::WORD& Key, plat::TShiftState Shift);
  void DoPopupListKeyUp(plat::WORD& Key, plat::TShiftState Shift);
  bool CellCanEdit(int ARow, int ACol);
  // The buttons and popups service (edit/CellPopups.h).
  TCellPopups& Popups() const { return *FPopups; }

  // The ellipsis button of a button cell (or the editor's) was clicked.
  TGridCellEvent OnButtonClick;
  // Owner-drawn pick lists: the item painter, and the item measure for
  // items of their own heights.
  plat::TDrawItemEvent OnDrawComboItem;
  plat::TMeasureItemEvent OnMeasureComboItem;

 protected:
  // Passes the keys to a dropped pick list (GridMessages.cpp).
  void WndProc(plat::TMessage& Message) override;

 private:
  std::unique_ptr<TCellPopups> FPopups;

  // ==== The automatic filter (panels/AutoFilter.cpp; the heading panels in grid/InnerPanel.h) ====
 public:
  int GetFilterBeginRow() const;
  void SetFilterBeginRow(int Value);
  int GetFilterEndRow() const;
  void SetFilterEndRow(int Value);
  // Filtering and clearing the filters (panels/AutoFilter.h says what each
  // does).
  bool DoFilter();
  bool ResetFilter();
  TAutoFilter& AutoFilter() const { return *FFilter; }
  TFilterEvent OnBeforeFilter;
  plat::TNotifyEvent OnFiltered;
  // A click on a column (row) heading, with its column (row).
  TTitleClickEvent OnClickColumnTitle;
  TTitleClickEvent OnClickRowTitle;

 private:
  friend class TAutoFilter;
  std::unique_ptr<TAutoFilter> FFilter;

  // ==== Controls, OLE objects and charts anchored to cells (objects/AnchoredObjects.h, which says what each
  // does; forwarded in objects/ObjectForwarding.cpp) ====
 public:
  TAnchoredObjects& AnchoredObjects() const { return *FObjects; }
  void InsertUserControl(plat::TWinControl* Control, int ARow, int ACol, bool FixPosSize);
  void InsertUserControlByPos(plat::TWinControl* Control, int X, int Y, bool FixPosSize);
  void SetUserControlPos(plat::TWinControl* Control, int X, int Y);
  void RemoveUserControl(plat::TWinControl* Control);
  int FindUserControl(plat::TWinControl* Control) const;
  plat::TWinControl* GetUserControl(int Index) const;
  int GetUserControlCount() const;
  TInnerControl* GetUserControlAnchor(int Index) const;
  void FixUserControl(plat::TWinControl* Control, bool Fix);
  void FixUserControl(int Index, bool Fix);
  void ClearUserControl();
  // The first anchored control (from the start) that has the focus, and its
  // index; nil and -1 when none. The OLE and chart twins alike.
  plat::TWinControl* ActivedUserControl() const;
  int ActivedUserControl2() const;
  void UpdateUserControl();
  void EndUpdateUserControl();
  // Brings the heading panels to the front, above the anchored controls.
  void ControlChange();
  void AddControl(plat::TWinControl* Control);
  static bool ValidateName(plat::TComponent* Component, const plat::UnicodeString& Name);
  // Anchored to (ARow, ACol) at offset (0, 0); by position, to the cell under
  // the grid client point (X, Y) with the point's offset.
  TVeltOleContainer* InsertOleObject(int ARow, int ACol, const plat::UnicodeString& Name, bool ShowDialog);
  TVeltOleContainer* InsertOleObjectByPos(int X, int Y, const plat::UnicodeString& Name, bool ShowDialog);
  TVeltOleContainer* GetOleObject(int Index) const;
  TVeltOleContainer* GetOleObject(const plat::UnicodeString& Name) const;
  int GetOleObjectCount() const;
  void DeleteOleObject(int Index);
  void DeleteOleObject(const plat::UnicodeString& Name);
  int FindOleObject(plat::TWinControl* Control) const;
  void ClearOleObject();
  TVeltOleContainer* ActivedOleObject() const;
  int ActivedOleObject2() const;
  void UpdateOle();
  void EndUpdateOle();
  TVeltChart* InsertChart(const plat::UnicodeString& Name, int ARow, int ACol, bool FixPosSize);
  TVeltChart* InsertChartByPos(const plat::UnicodeString& Name, int X, int Y, bool FixPosSize);
  TVeltChart* GetChart(int Index) const;
  // The last chart whose control's name equals Name without regard to case.
  TVeltChart* GetChart(const plat::UnicodeString& Name) const;
  int GetVeltChartCount() const;
  TInnerControl* GetChartAnchor(int Index) const;
  int FindChart(TVeltChart* Chart) const;
  int FindChart(const plat::UnicodeString& Name) const;
  int FindVeltChart(plat::TControl* Control) const;
  void SetChartPos(TVeltChart* Chart, int X, int Y);
  void SetChartPos(const plat::UnicodeString& Name, int X, int Y);
  void SetChartPos(int Index, int X, int Y);
  void FixChart(TVeltChart* Chart, bool Fix);
  void FixChart(const plat::UnicodeString& Name, bool Fix);
  void FixChart(int Index, bool Fix);
  void DeleteChart(TVeltChart* Chart);
  void DeleteChart(const plat::UnicodeString& Name);
  void DeleteChart(int Index);
  void ClearChart();
  TVeltChart* ActivedChart() const;
  int ActivedChart2() const;
  void UpdateChart();
  void EndUpdateChart();

 protected:
  // Automatic anchoring of inserted controls, and the bookkeeping of removed
  // ones (CM_CONTROLCHANGE).
  void CMControlChange(plat::TMessage& Message);

 private:
  std::unique_ptr<TAnchoredObjects> FObjects;

 public:
  // ---- Sorting, grouping and the outline (data/RowOrder.h, data/Outline.h
  // say what each does; forwarded in data/RowOrderForwarding.cpp) ----
  void Sort(int ACol, bool ASC);
  // The sort's steps and the filter's sort items (data/RowOrder.h says what
  // each does; IsNumeric holds one flag per key).
  void QuickSort(TObjList* List, int L, int R, const std::vector<bool>& IsNumeric);
  int Compare(const TSortData* Item1, const TSortData* Item2, const std::vector<bool>& IsNumeric);
  bool GetSortData(int ACol, bool ASC, TObjList* List);
  bool CanShowHidden() const;
  int GetSortingColIndex() const;
  bool GetSortingColASC() const;
  TOnCompareFunc OnSortCompareFunc;
  TChangeEvent OnSorted;
  void Group(const plat::UnicodeString& Spec, int SortCol, bool SortASC);
  // Not grouped any more; every column no longer a group column, untagged.
  void SetGroupedFalse();
  bool GetShowGroupFooter() const;
  // Stores a changed value and groups again (adding or dropping the
  // grand-total row).
  void SetShowGroupFooter(bool Value);
  // The outline (data/Outline.h says what each does).
  void ExpandNode(int ARow);
  void CloseNode(int ARow);
  void ExpandAllNode();
  void CloseAllNode();
  bool Expanded(int ARow) const;
  void SetRowState(int ARow, bool AExpanded);
  int SetExpandNode(int ARow);
  int InternalExpandNode(int ARow, bool Show);
  void CancelGroup();
  void SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data);
  int RowType(int ARow, int& State, int& GroupCol) const;
  // The record of a row (a blank one for a bad row).
  TRowInfo GetRowInfo(int ARow) const;
  // False where grouping leaves a position without text: a data row's cell
  // in a group column of the grouped area, a footer row up to its level.
  bool CellTextCanDraw(int ARow, int ACol) const { return !GroupBlank(ARow, ACol); }
  // The sorting and grouping service and the outline service.
  TRowOrder& RowOrder() const { return *FRowOrder; }
  TOutline& Outline() const { return *FOutline; }

 private:
  // A cell's own text as stored (WriteText is its writer).
  static const plat::UnicodeString& CellText(const TCellInfo* Cell) { return Cell->FText; }
  std::unique_ptr<TRowOrder> FRowOrder;
  std::unique_ptr<TOutline> FOutline;

 public:
  // ---- Data-aware mode (data/GridDataBinding.h says what each does;
  // forwarded in data/GridDataForwarding.cpp) ----
  plat::TDataSource* GetDataSource() const;
  void SetDataSource(plat::TDataSource* Value);
  plat::TDataSource* GetMasterDataSource() const;
  void SetMasterDataSource(plat::TDataSource* Value);
  virtual void LinkActive(TVeltGridDataLink* Link, bool Active);
  void DataChanged(TVeltGridDataLink* Link);
  void InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows);
  void DataScroll(TVeltGridDataLink* Link);
  void LayoutChanged(TVeltGridDataLink* Link);
  bool UpdateRows(int OldRows, int OldTitleRows, int OldFooterRows);
  int GetActiveRow(int ARow) const;
  int GetRowByActiveRecord(int ActiveRecord) const;
  int GetDBNo(int ARow, int ACol) const;
  void SetActiveRecNo(int RecNo);
  bool InDBBody(int ARow) const;
  bool IsBodyDBCell(int ARow, int ACol) const;
  bool IsDBCell(int ARow, int ACol) { return IsMasterDBCell(ARow, ACol) || IsBodyDBCell(ARow, ACol); }
  plat::TField* MasterDBField(int ARow, int ACol);
  bool MasterDataSetActive() const;
  static bool DataSetRecordCount(plat::TDataSet* DataSet);
  plat::TField* FindField(const plat::UnicodeString& Name) const;
  plat::TField* GetSelectedField() const;
  void SetSelectedField(plat::TField* Field);
  int RealRows() const;
  void UpdateFields();
  void UpdateDBColumnAutoHeight() {}
  plat::UnicodeString GetFieldText(plat::TField* Field) const;
  void SetFieldText(plat::TField* Field, const plat::UnicodeString& Text);
  plat::UnicodeString GetCellText(int ARow, int ACol);
  void SetCellText(int ARow, int ACol, const plat::UnicodeString& Text);
  bool GetCellChecked(int ARow, int ACol);
  void PostDataSet();
  void ShowBlob();
  bool GetAutoShowBlobField() const;
  void SetAutoShowBlobField(bool Value);
  bool IsGraphiField(plat::TField* Field, plat::TGraphic*& Graphic);
  plat::TGraphic* GetDBCellGraphic(int ARow, int ACol);
  bool GetDrawBmpOfCell(int ARow, int ACol, plat::TBitmap* Bitmap, double& XRatio, double& YRatio);
  // The data-aware service (data/GridDataBinding.h).
  TGridDataBinding& DataBinding() const { return *FData; }

 private:
  std::unique_ptr<TGridDataBinding> FData;
};

// The top-most parent of Control when it is a form, else nil.
plat::TCustomForm* GetTopParentForm(plat::TControl* Control);
// True when Control has a top parent form other than itself, can take the
// focus (not asked while the form loads), and form and control are both
// visible and enabled.
bool ControlCanFocus(plat::TWinControl* Control);

// The published grid: adds no behaviour.
class TVeltGrid : public TCustomVeltGrid {
 public:
  using TCustomVeltGrid::TCustomVeltGrid;
};

}  // namespace velt
