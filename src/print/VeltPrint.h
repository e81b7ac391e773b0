#pragma once
// TVeltPrint: the report printer. A non-visual component linked both ways to
// one grid: it keeps the report's page setup, bands, repeated title and
// footer rows and columns, page columns, print zoom, copies and page
// selection; it cuts the grid's print area into pages (PageCount); it
// resolves each printed attribute of a cell from the application's override,
// the cell and the column (the Cell... family); and it writes and reads its
// settings as the "PrnD" block of grid documents and settings files.
//
// Print space is the grid at its print zoom (GetCellPrintRect); page sizes
// are taken from the current printer (PrintUnits.h) and turned into print
// space by ScalX / ScalY.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "grid/CellData.h"
#include "grid/data/ReportSettingsLink.h"
#include "platform/classes/Component.h"
#include "print/PrintDraw.h"
#include "print/PrintUnits.h"
#include "print/ReportObj.h"

namespace velt {

class TVeltStrings;

// The per-cell override record the printer hands to the grid's OnGetCellData.
class TPrintCellData : public TCellData {};

enum TPrintPages { pgAll, pgOdd, pgEven };

enum TBandType {
  btReportTitle, btPageHeader, btPageHeaderLeft, btPageHeaderMiddle, btPageHeaderRight,
  btFooterLeft, btFooterMiddle, btFooterRight, btSummaryLeft, btSummaryMiddle, btSummaryRight,
  btPageFooterLeft, btPageFooterMiddle, btPageFooterRight
};

// One page of a record-mode report: the record (from 0), the page within it
// (from 1) and the record's page count.
struct TPageRecordInfo {
  int Index = 0;
  int PageNo = 0;
  int PageCount = 0;
};

using TPrintTextEvent = std::function<void(plat::TObject* Sender, int PageNo, plat::UnicodeString& Text)>;
using TPrintUserControlEvent = std::function<void(plat::TObject* Sender, plat::TWinControl* AControl, bool& NeedPrint)>;
using TPrintPageEvent = std::function<void(plat::TObject* Sender, int PageNo, int PageCount)>;
using TPrintCellEvent = std::function<void(plat::TObject* Sender, const plat::TRect& CellArea)>;
using TGetRecordCountEvent = std::function<void(plat::TObject* Sender, int& RecordCount)>;
using TPrintRecordEvent = std::function<void(plat::TObject* Sender, int RecordIndex)>;
using TDrawTextBandEvent = std::function<void(plat::TObject* Sender, TBandType BandType, plat::TCanvas* Canvas,
                                              const plat::UnicodeString& Text, const plat::TRect& Rect,
                                              bool& Handled)>;

// Messages to a printer's hidden window: print now, open the preview.
constexpr plat::UINT CM_PRINTREPORT = 1025;
constexpr plat::UINT CM_SHOWREPORT = 1026;

// The "PrnD" block's first four bytes.
inline constexpr char PrintDataTag[4] = {'P', 'r', 'n', 'D'};

class TVeltPrint : public plat::TComponent, public IGridReportSettings {
 public:
  // Defaults: A4 (9), margins 15 mm, portrait, zoom 100 %, one page column,
  // break thresholds 200; with a printer installed, paper, bin, orientation
  // and paper size come from the system's default printer.
  explicit TVeltPrint(plat::TComponent* AOwner);
  // A preview or progress dialog of this report whose loop or page is on
  // the stack leaves its loop and goes after it (never under its own
  // members); the others go with the report.
  ~TVeltPrint() override;
  // Reads false once the report is being destroyed. An operation that
  // raises handlers keeps a copy and goes on only while it reads true.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

  // ---- The grid link ----
  TCustomVeltGrid* GetVeltGrid() const { return FVeltGrid; }
  // Links Value both ways (nil unlinks) and gives it the print zoom; the old
  // grid loses its link. The same grid again changes nothing. The grid's
  // documents then carry this printer's settings block.
  void SetVeltGrid(TCustomVeltGrid* Value);
  // The printer linked to Grid, nil for none.
  static TVeltPrint* PrinterOf(const TCustomVeltGrid* Grid);
  // Marks the pagination out of date.
  void Init() { First = true; }

  // ---- Page setup ----
  int GetPageSize() const { return FpgSize; }
  void SetPageSize(int Value) { FpgSize = Value, First = true; }
  int GetPageWidth() const { return FpgWidth; }
  int GetPageHeight() const { return FpgHeight; }
  void SetPageWidth(int Value) { FpgWidth = Value, First = true; }
  void SetPageHeight(int Value) { FpgHeight = Value, First = true; }
  plat::TPrinterOrientation GetOrientation() const { return FOrientation; }
  void SetOrientation(plat::TPrinterOrientation Value) { FOrientation = Value, First = true; }
  int GetBin() const { return FBin; }
  void SetBin(int Value) { FBin = static_cast<std::int16_t>(Value); }
  TPageMargins* GetPageMargins() const { return FPageMargins.get(); }
  // The sheet's margins (left, top, right, bottom) in printer pixels from the
  // paper's edges: the report's margins, moved out of the device's
  // unprintable edge. Pagination and the printed page both keep inside them.
  struct TSheetMargins {
    double Left, Top, Right, Bottom;
  };
  TSheetMargins SheetMargins() const;
  TTitleParams* GetReportTitle() const { return FTitle.get(); }
  TPageHeaderParams* GetPageHeader() const { return FPageHeader.get(); }
  TFooterParams* GetPageFooter() const { return FPageFooter.get(); }
  TFooterParams* GetFooter() const { return FFooter.get(); }
  TFooterParams* GetSummary() const { return FSummary.get(); }
  // Copy into the owned objects (which are never replaced); mark dirty.
  void SetPageMargins(TPageMargins* Value);
  void SetReportTitle(TTitleParams* Value);
  void SetPageHeader(TPageHeaderParams* Value);
  void SetPageFooter(TFooterParams* Value);
  void SetFooter(TFooterParams* Value);
  void SetSummary(TFooterParams* Value);

  // ---- Plain settings ----
  int GetTitleRows() const { return FTitleRows; }
  int GetFooterRows() const { return FFooterRows; }
  int GetTitleColumns() const { return FTitleColumns; }
  int GetFooterColumns() const { return FFooterColumns; }
  void SetTitleRows(int Value) { FTitleRows = Value, First = true; }
  void SetFooterRows(int Value) { FFooterRows = Value, First = true; }
  void SetTitleColumns(int Value) { FTitleColumns = Value, First = true; }
  void SetFooterColumns(int Value) { FFooterColumns = Value, First = true; }
  int GetPageColumns() const { return FPageColumns; }
  void SetPageColumns(int Value) { FPageColumns = Value, First = true; }
  int GetHorzSpaceToBreak() const { return FHorzSpaceToBreak; }
  int GetVertSpaceToBreak() const { return FVertSpaceToBreak; }
  void SetHorzSpaceToBreak(int Value) { FHorzSpaceToBreak = Value, First = true; }
  void SetVertSpaceToBreak(int Value) { FVertSpaceToBreak = Value, First = true; }
  bool GetHorzAutoCenter() const { return FHorzAutoCenter; }
  bool GetVertAutoCenter() const { return FVertAutoCenter; }
  void SetHorzAutoCenter(bool Value) { FHorzAutoCenter = Value; }
  void SetVertAutoCenter(bool Value) { FVertAutoCenter = Value; }
  bool GetColorPrinter() const { return FColorPrinter; }
  void SetColorPrinter(bool Value) { FColorPrinter = Value; }
  const plat::UnicodeString& GetDocumentName() const { return FDocumentName; }
  void SetDocumentName(const plat::UnicodeString& Value) { FDocumentName = Value; }
  bool GetShowProgress() const { return FShowProgress; }
  bool GetModalPreview() const { return FModalPreview; }
  bool GetDisablePrint() const { return FDisablePrint; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  void SetModalPreview(bool Value) { FModalPreview = Value; }
  void SetDisablePrint(bool Value) { FDisablePrint = Value; }
  bool GetDirectToPrinter() const { return FDirectToPrinter; }
  void SetDirectToPrinter(bool Value) { FDirectToPrinter = Value; }
  bool GetPrintGridLine() const { return FDrawGridLine; }
  void SetPrintGridLine(bool Value) { FDrawGridLine = Value; }
  bool GetAutoFillPageFooter() const { return FAutoFillPageFooter; }
  void SetAutoFillPageFooter(bool Value) { FAutoFillPageFooter = Value; }
  int GetCopies() const { return FCopies; }
  void SetCopies(int Value) { FCopies = Value; }
  bool GetCollate() const { return FCollate; }
  void SetCollate(bool Value) { FCollate = Value; }
  const plat::UnicodeString& GetPageNumbers() const { return FPageNumbers; }
  void SetPageNumbers(const plat::UnicodeString& Value) { FPageNumbers = Value; }
  TPrintPages GetPrintPages() const { return FPrintPages; }
  void SetPrintPages(TPrintPages Value) { FPrintPages = Value; }
  // The print zoom in percent (1..1000; others raise ERangeError, so that
  // the grid's 32-bit totals hold); passed on to the linked grid.
  int GetPrintZoom() const { return FPrintZoom; }
  void SetPrintZoom(int Value);
  // Printer over screen scale of the page being drawn; 1.0 otherwise.
  double ScaleX = 1.0, ScaleY = 1.0;
  // True while pages go to the printer.
  bool Printing = false;
  // Set to stop a running pagination (or print) before its next step.
  bool Terminated = false;

  // ---- Printing and preview ----
  // Prints the report on the current printer now: the paper is pushed, the
  // report paginated, then (only when the selection names a page) one
  // document is opened, the selected pages of every copy printed (collated
  // or not, by PageNumbers and PrintPages) and the document closed; under
  // the progress dialog when ShowProgress is set, whose Cancel aborts the
  // document before the next page. Copies below 1 print once (and Copies
  // becomes 1). Any failure (a layout that cannot be paginated, a malformed
  // page list, no printer, a printer error) aborts the document, resets
  // Printing and Terminated, closes the dialog and is raised again. Raises
  // EPrinter while the printer prints another job.
  virtual void PrintReport();
  // Prints on a later turn of the message loop (CM_PRINTREPORT to the
  // hidden window); a request that arrives while this report prints runs
  // after that print.
  virtual void AsyncPrintReport();
  // Opens the preview (modal when ModalPreview is set).
  virtual void ShowReport();
  // Marks pagination dirty and, unless the printer prints, pushes the paper.
  void PrepareReport();
  // What one print of the report sends, from the current pagination
  // (paginating when dirty): the pages, the selection of PageNumbers, the
  // number of steps the progress dialog counts (pages, times copies when
  // collated) and whether any sheet is printed at all. Raises EConvertError
  // for a malformed page list.
  struct TPrintPlan {
    int Pages = 0;
    TPageSelection Selection;
    std::int64_t Steps = 0;
    bool Empty = true;
    bool Selected(int PageNo, TPrintPages Parity) const;
  };
  TPrintPlan PlanPrint();
  // Prints the selected pages of every copy into the open document (the
  // first without a new page); Repaginate paginates first; then raises
  // OnPrintFinish and OnPrintReport. Returns false when a handler or a
  // message freed an object the print stands on before the last page went
  // (the caller aborts the document), else true, even when the report went
  // in OnPrintFinish.
  bool InternalPrint(bool Repaginate);
  // One sheet (1..PageCount, else nothing), on a new printer page when
  // NewPage; placed on the paper as the preview shows it. Ends where it got
  // when a handler frees the report or its grid.
  void PrintPage(int PageNo, bool NewPage);
  // The progress dialog's hook: prints, closes or aborts the document and
  // ends the dialog.
  void BeforeModal(plat::TObject* Sender);
  // The hidden window (CM_PRINTREPORT prints, CM_SHOWREPORT previews).
  plat::HWND GetHandle() const { return FHandle; }
  // The grid's print zoom saved by the preview, given back when it closes.
  int SaveZoom = 100;

  // ---- Events ----
  TPrintTextEvent OnPrintText;
  TPrintUserControlEvent OnPrintUserControl;
  TPrintPageEvent OnBeforePrintPage, OnAfterPrintPage;
  TPrintCellEvent OnPrintCell;
  TGetRecordCountEvent OnGetRecordCount;
  TPrintRecordEvent OnPrintRecord;
  plat::TNotifyEvent OnPrintFinish;
  TDrawTextBandEvent OnDrawTextBand;
  plat::TNotifyEvent OnPrintReport;

  // ---- Printer ----
  // Copies paper code, bin, orientation and paper size from the current
  // printer (nothing without one).
  void GetSettings();
  // Selects printer Index with its default settings.
  void SetPrinter(int Index);
  // Pushes paper, bin and orientation to the printer (not while it prints).
  void SettingPrinter();
  // The paper in screen pixels.
  int GetPageScreenWidth();
  int GetPageScreenHeight();
  // A frame width for the device: a quarter of it when printing directly
  // and it is 4 or more.
  int Line_Scale(int Width) const;

  // ---- Pagination ----
  // The number of printed sheets; paginates when out of date. An empty grid
  // (no rows or columns) has none. Raises SPrintableAreaSmall when the page
  // leaves no printable area, and the "TitleRows"... messages when repeated
  // rows or columns fill a page.
  int GetPageCount();
  // Cuts the grid into pages of at most PageRect's size into List (print
  // space, row-major); returns the pages across.
  int GetVeltGridPages(std::vector<plat::TRect>& List, const plat::TRect& PageRect);
  // The page rectangles of one record's layout (for page-break lines).
  int GetPagesRect(std::vector<plat::TRect>& List);
  // Maps a global page number to the record's own page number and count and
  // lays out that record (record mode only).
  void InitRecord(int& PageNo, int& PageCount);
  // The cells a page window covers (print space).
  TCellArea CalPrintViewRegion(int Width, int Height, int Left, int Top) const;
  const std::vector<plat::TRect>& GetPageList() const { return PageList; }
  int GetHorzPages() const { return HorzPages; }
  int GetVertPages() const { return VertPages; }
  const std::vector<plat::TRect>& GetTitleList() const { return TitleList; }
  const std::vector<plat::TRect>& GetFooterList() const { return FooterList; }
  const std::vector<plat::TRect>& GetTitleColumnList() const { return TitleColumnList; }
  const std::vector<plat::TRect>& GetFooterColumnList() const { return FooterColumnList; }
  // The page map of record mode, indexed by page number - 1.
  const std::vector<TPageRecordInfo>& GetPageRecordInfo() const { return FPageRecordInfo; }
  bool IsRecordMode() const { return OnGetRecordCount && OnPrintRecord; }
  // Band heights in screen pixels (measured at scale 1).
  int GetTitleHeight() const;
  int GetPageHeaderHeight() const;
  int GetFooterHeight() const;
  int GetSummayHeight() const;
  int GetPageFooterHeight() const;

  // ---- Print-time attributes (override, else cell, else column) ----
  // Row and Col must address the linked grid. PrintCellData nil: the
  // printer's own record is filled through OnGetCellData for this one call.
#define VELT_PRINT_ATTR(N, Prop, Type, Field, Def, Setter) Type Cell##Prop(int Row, int Col, TPrintCellData* D);
  VELT_PRINT_ATTR(0, HorAlignment, TAlignment, , , )
  VELT_PRINT_ATTR(1, VerAlignment, TVerAlignment, , , )
  VELT_PRINT_ATTR(2, BackColor, TColor, , , )
  VELT_PRINT_ATTR(10, WordWrap, bool, , , )
  VELT_PRINT_ATTR(11, BiasColor, TColor, , , )
  VELT_PRINT_ATTR(12, TopLine, bool, , , )
  VELT_PRINT_ATTR(13, LeftLine, bool, , , )
  VELT_PRINT_ATTR(14, RightLine, bool, , , )
  VELT_PRINT_ATTR(15, BottomLine, bool, , , )
  VELT_PRINT_ATTR(16, Digits, int, , , )
  VELT_PRINT_ATTR(17, ThousandSeparators, bool, , , )
  VELT_PRINT_ATTR(18, LeftFrame, bool, , , )
  VELT_PRINT_ATTR(19, TopFrame, bool, , , )
  VELT_PRINT_ATTR(20, RightFrame, bool, , , )
  VELT_PRINT_ATTR(21, BottomFrame, bool, , , )
  VELT_PRINT_ATTR(22, TileGraphic, bool, , , )
  VELT_PRINT_ATTR(23, Stretch, bool, , , )
  VELT_PRINT_ATTR(24, StretchFine, bool, , , )
  VELT_PRINT_ATTR(25, VerticalText, bool, , , )
  VELT_PRINT_ATTR(26, LeftFrameWidth, int, , , )
  VELT_PRINT_ATTR(27, TopFrameWidth, int, , , )
  VELT_PRINT_ATTR(28, RightFrameWidth, int, , , )
  VELT_PRINT_ATTR(29, BottomFrameWidth, int, , , )
  VELT_PRINT_ATTR(30, LeftFrameColor, TColor, , , )
  VELT_PRINT_ATTR(31, TopFrameColor, TColor, , , )
  VELT_PRINT_ATTR(32, RightFrameColor, TColor, , , )
  VELT_PRINT_ATTR(33, BottomFrameColor, TColor, , , )
  VELT_PRINT_ATTR(34, LeftFrameStyle, TPenStyle, , , )
  VELT_PRINT_ATTR(35, TopFrameStyle, TPenStyle, , , )
  VELT_PRINT_ATTR(36, RightFrameStyle, TPenStyle, , , )
  VELT_PRINT_ATTR(37, BottomFrameStyle, TPenStyle, , , )
  VELT_PRINT_ATTR(38, BiasDirection, TBiasDirection, , , )
  VELT_PRINT_ATTR(39, BiasWidth, int, , , )
  VELT_PRINT_ATTR(40, BiasStyle, TPenStyle, , , )
  VELT_PRINT_ATTR(41, TransparentColor, TColor, , , )
  VELT_PRINT_ATTR(42, Transparent, bool, , , )
  VELT_PRINT_ATTR(43, TextLMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(44, TextTMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(45, TextRMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(46, TextBMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(47, GraphicHorAlign, TAlignment, , , )
  VELT_PRINT_ATTR(48, GraphicVerAlign, TVerAlignment, , , )
  VELT_PRINT_ATTR(49, GraphicLMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(50, GraphicTMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(51, GraphicRMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(52, GraphicBMargin, std::uint16_t, , , )
  VELT_PRINT_ATTR(53, Ctl3D, bool, , , )
  VELT_PRINT_ATTR(56, BrushStyle, TBrushStyle, , , )
  VELT_PRINT_ATTR(57, TrimZero, bool, , , )
  VELT_PRINT_ATTR(59, FontAngle, int, , , )
  VELT_PRINT_ATTR(60, ShrinkToFit, bool, , , )
  VELT_PRINT_ATTR(61, Printable, bool, , , )
  VELT_PRINT_ATTR(62, PrintCurrencyLine, bool, , , )
  VELT_PRINT_ATTR(63, VerticalTextSpace, int, , , )
  VELT_PRINT_ATTR(64, ShowCurrencyLine, bool, , , )
#undef VELT_PRINT_ATTR
  // The background of a cell: the override's, else the cell's (through
  // OnDrawCellColor on ordinary rows), else the grid canvas's brush colour.
  // A record passed here counts even without OnGetCellData.
  TColor GetCellDrawColor(int Row, int Col, TPrintCellData* D);
  // A device size of at least 1.
  static int Delta(double Value);
  // Value at the grid's print zoom, truncated.
  int ZoomValue(int Value) const;
  // The renderer's record for the cell being drawn.
  TPrintCellData* GetCellData() const { return FCellData.get(); }

  // ---- Page drawing ----
  // Draws sheet PageNo (1..PageCount; others draw nothing) onto Canvas in
  // Rect, the printable area in the canvas's units: the bands with their
  // page macros, the grid blocks of the page columns with their repeated
  // strips, frames over cells. Printing (true while the canvas is the
  // printer's) and ScaleX / ScaleY (device units per screen pixel) say how
  // the canvas is measured. No cell object is created. Structure edits that
  // the page's handlers ask of the grid wait until the page has ended; a
  // handler that frees the report or its grid ends the page where it got.
  void DrawPage(int PageNo, plat::TCanvas* Canvas, const plat::TRect& Rect);
  // Text with its page macros replaced: "[PAGE#]", "[TOTALPAGES]",
  // "[OWNERPAGE#]" and "[OWNERTOTALPAGES]".
  plat::UnicodeString ReplaceText(const plat::UnicodeString& Text, int PageNo, int OwnerPageNo,
                                  int OwnerPageCount);
  // The canvas font from Font with the set attributes of CellData, sized
  // for the canvas (not printing: scaled by ScaleY) and zoomed.
  void AssignFont(plat::TCanvas* Canvas, plat::TFont* Font, TCellData* CellData);
  // Prints the print-space rectangle Source of the grid at Dest, clipped to
  // Dest widened by the line allowance (downwards too with ExtendDown).
  void CopyRect(plat::TCanvas* Canvas, const plat::TRect& Dest, const plat::TRect& Source, bool ExtendDown);
  // The grid area (Left, Top, Width x Height, print space) at the device
  // point (DestLeft, DestTop): cells first, then frames.
  void DrawPrn(plat::TCanvas* Canvas, int Width, int Height, int Left, int Top, int DestLeft, int DestTop,
               double SX, double SY, bool Mono);
  // The cell area DrawPrn printed last.
  const TCellArea& GetPrintCellArea() const { return FPrintCellArea; }

  // ---- The cell renderer ----
  void DrawCell(plat::TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M, bool Mono);
  void DrawEmptyCell(plat::TCanvas* Canvas, int Row, int Col, const TPrintMap& M, bool Mono);
  void DrawCellFrame(plat::TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M, bool Mono);
  void DrawEmptyCellFrame(plat::TCanvas* Canvas, int Row, int Col, const TPrintMap& M, bool Mono);
  // The edges of the cell (and merged area) at Row, Col; PR its print
  // rectangle.
  void Rectangle(plat::TCanvas* Canvas, const plat::TRect& PR, int Row, int Col, const TPrintMap& M, bool Mono);
  void RectangleEmptyCell(plat::TCanvas* Canvas, const plat::TRect& PR, int Row, int Col, const TPrintMap& M,
                          bool Mono, bool TopLine, bool BottomLine);
  // One frame line from P1 to P2 (shifted print space) with the canvas
  // pen; Side 1 left, 2 top, 3 right, 4 bottom; offsets in device pixels.
  // Its width is scaled by the factor across it and is at least 1.
  void LineTo(plat::TCanvas* Canvas, plat::TPoint P1, plat::TPoint P2, int Side, const TPrintMap& M, int Off1X,
              int Off1Y, int Off2X, int Off2Y);
  // The pen-width factor: a quarter of a factor of 4 or more when printing
  // directly.
  double LineFactor(double Factor) const;
  bool PrecedingCol3D(int Row, int Col);
  bool PrecedingRow3D(int Row, int Col);
  // Font height zoomed (RoundHalfAway(Font.Height * Zoom / 100)); OEM
  // character set for a raster font at a zoom other than 100.
  static plat::HFONT CreateZoomFont(plat::TCanvas* Canvas, plat::TFont* Font, int Zoom);
  // The height of a band text (lines + 2 each) at the print zoom; 0 for an
  // empty text or without a grid.
  int GetTextHeight(const plat::UnicodeString& Text, plat::TFont* Font);
  // A block of lines in R by its alignments (turned by Angle).
  plat::TRect GetTextRect(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& R,
                          TAlignment HorzAlign, TVerAlignment VertAlign, int Angle);
  static plat::TRect GetDrawRect(const plat::TRect& R, int Width, int Height, TAlignment HorzAlign,
                                 TVerAlignment VertAlign);
  // Items of a radio-button cell in device rectangle Rect.
  void DrawRadioButton(plat::TCanvas* Canvas, const plat::TRect& Rect, TVeltStrings* Items, int ItemIndex,
                       double SX, double SY);
  // The column title bar over the grid block at Rect (device), columns
  // FirstCol..LastCol; ShiftX is the print x of the first printed column.
  void DrawColumnTitles(plat::TCanvas* Canvas, const plat::TRect& Rect, int ShiftX, int FirstCol, int LastCol);

  // ---- The settings block ("PrnD") and settings files ----
  // Writes the block at the stream's position.
  void SaveToStream(plat::TStream* Stream);
  // Reads a block. Four bytes other than "PrnD" are consumed and nothing
  // changes. The rest is read whole into a copy first: a short or lying
  // block raises EReadError and changes nothing. Texts are read by the
  // version SetVersion gave (for this one read), else 14.
  void LoadFromStream(plat::TStream* Stream);
  // Writes the block to a file safely (SafeSaveToFile): raises EFCreateError
  // or EWriteError when it cannot, leaving an existing file as it was.
  void SaveToFile(const plat::UnicodeString& FileName);
  // Reads a settings file; a missing file changes nothing.
  void LoadFromFile(const plat::UnicodeString& FileName);
  // The document version of the next LoadFromStream.
  void SetVersion(int Value) { FVersion = Value; }
  int GetVersion() const { return FVersion; }

  // ---- The linked grid's documents carry the block ----
  void SaveReportSettings(plat::TStream* Stream) override { SaveToStream(Stream); }
  void LoadReportSettings(plat::TStream* Stream) override { LoadFromStream(Stream); }
  void SetReportVersion(int Version) override { SetVersion(Version); }

 protected:
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

 private:
  void _PrintReport();
  void _ShowReport();
  void WndProc(plat::TMessage& Message);
  // Starts a print: background and zoom, dirty pagination, copies.
  void StartPrint();
  // The bodies of PrintPage and DrawPage: they throw EPrintObjectGone when
  // an object of the operation went (print/PrintStand.h).
  void PrintSheet(int PageNo, bool NewPage);
  void DrawSheet(int PageNo, plat::TCanvas* Canvas, const plat::TRect& Rect);
  // The pages of the print, ended by the document's close or abort, run
  // inside the progress dialog; a failure is kept in Error.
  void PrintInDialog(std::exception_ptr& Error);
  // After a handler of a page: ends the operation when one of its objects
  // (Print among them) went, raises when the report's grid is no longer G.
  // Static: Print may be gone, and nothing of it is touched then.
  static void AfterCellEvent(const TVeltPrint* Print, const TCustomVeltGrid* G);
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // Pages of every copy into the open document.
  void PrintPlanned(const TPrintPlan& Plan);
  // After a failed or cancelled print: nothing left open.
  void ResetPrint(bool Opened);
  plat::HWND FHandle = nullptr;
  std::exception_ptr FPrintError;
  bool FInPrint = false, FPrintPending = false;
  // The grid's print size when the pages were last cut: a job whose grid
  // changed size under it would drop or repeat rows and columns.
  struct TCutSize {
    int Width = 0, Height = 0;
    bool operator==(const TCutSize&) const = default;
  };
  TCutSize FCutSize;
  // Where each side of the cut's pages fell: the row (column) that holds the
  // side, with its two edges then. A row of a sheet printed on both sides
  // of a page side that has moved into it would print twice; one moved out
  // of the row on a side would be cut where the pages were not.
  struct TCutStop {
    int At;            // the side, in print space
    int Index;         // the first row (column) whose far edge reaches it
    int Near, Far;     // that row's (column's) edges at the cut
    bool operator==(const TCutStop&) const = default;
  };
  std::vector<TCutStop> FRowStops, FColStops;  // sorted by At
  bool FJobPaginated = false;  // the job's pages are cut: no handler cuts them again
  // A record report's job lays each record out as it comes, and a handler
  // may have it count the pages again: the new count must be the job's,
  // record by record, on the same page rectangle.
  bool FRecordJob = false;
  std::vector<int> FJobRecordPages;
  plat::TRect FJobPageRect, FCutPageRect;
  std::vector<int> RecordPages() const;
  bool FCutting = false;       // the page count's cut is under way
  TCutSize GridPrintSize() const;
  // Takes down the sides of the pages and strips just cut.
  void RecordCutStops();
  // Raises when the grid's print size is no longer the one the job was cut
  // at, or a side of the sheet's pages (from FirstPage, Count pages of
  // PageList) or of the repeated strips no longer falls where it fell.
  void CheckCutSize(int FirstPage = 0, int Count = 0) const;

  struct Cut;
  struct Pager;
  friend struct Pager;
  // The page size in print space of the current settings (steps 4.1 to 4.4).
  plat::TRect PrintPageRect(int TitleRows, int FooterRows, int TitleColumns, int FooterColumns);
  int CutRecord(int TitleRows, int FooterRows, int TitleColumns, int FooterColumns);
  void BuildStrips(int TitleRows, int FooterRows, int TitleColumns, int FooterColumns);
  void ClampCounts(int& TitleRows, int& FooterRows, int& TitleColumns, int& FooterColumns) const;
  // The override record to use: the caller's, or the printer's own filled
  // through OnGetCellData; nil without the event.
  TPrintCellData* Override(int Row, int Col, TPrintCellData* D);
  // Whether a grid line of the cell lies on its merged area's outer edge.
  bool OuterEdge(int Row, int Col, int Side);
  int BandTextHeight(plat::TFont* Font, const plat::UnicodeString& Text) const;

  struct TCellText;
  // Corners of a cell for the end offsets of its lines.
  enum TCorner { cnTopLeft, cnTopRight, cnBottomLeft, cnBottomRight };
  TCrossArm FrameArm(int Row, int Col, int Side, TPrintCellData* D);
  int EndOffset(TCorner K, int Named, int Row, int Col, TPrintCellData* D, double Factor);
  TColor HiddenLineColor(int Row, int Col, int Side);
  TColor NeighbourBackColor(int Row, int Col);
  void DrawSide(plat::TCanvas* Canvas, int Row, int Col, int Side, const plat::TRect& Sub, bool Shown, bool Framed,
                bool Mono, bool Anchor, const TPrintMap& M, TPrintCellData* D);
  void PaintBackground(plat::TCanvas* Canvas, const plat::TRect& R, const plat::TRect& PR, TBrushStyle Style,
                       TColor Back, TColor Bias, bool Solid3D, const TPrintMap& M);
  bool OwnerDraw(plat::TCanvas* Canvas, int Row, int Col, plat::TFont* Font, const plat::TRect& PR,
                 const plat::TRect& R);
  void DrawButtonFace(plat::TCanvas* Canvas, const plat::TRect& R, TColor Color);
  void DrawBackGroundBitmap(plat::TCanvas* Canvas, const plat::TRect& DR, const plat::TRect& PR, const TPrintMap& M);
  bool DrawGraphic(plat::TCanvas* Canvas, int Row, int Col, TCellInfo* Cell, const TPrintMap& M);
  void DrawCellText(plat::TCanvas* Canvas, int Row, int Col, TCellInfo* Cell, const TPrintMap& M, TColor Back);
  void DrawCornerTexts(plat::TCanvas* Canvas, TCellInfo* Cell, const TPrintMap& M);
  void DrawRichCell(plat::TCanvas* Canvas, TCellInfo* Cell, const plat::TRect& TR, const TPrintMap& M, TColor Back);
  void PlaceText(plat::TCanvas* Canvas, const TCellText& T, const TPrintMap& M);
  void DrawAutoText(plat::TCanvas* Canvas, const plat::UnicodeString& S, const plat::TRect& TR, TAlignment HA,
                    TVerAlignment VA, const TPrintMap& M);
  void DrawVerticalText(plat::TCanvas* Canvas, plat::TFont* Measure, int Spacing, const plat::TRect& TR,
                        const plat::UnicodeString& Text, TAlignment HA, TVerAlignment VA, const TPrintMap& M);
  void DrawCurrencyCell(plat::TCanvas* Canvas, const TCellText& T, const plat::TRect& Clip, int TextY,
                        const TPrintMap& M);
  // Where one sheet's bands go.
  struct TBandPlace {
    plat::TCanvas* Canvas;
    int PageNo, OwnerPage, OwnerCount, Left, Right;
  };
  void FillBand(plat::TCanvas* Canvas, const plat::TRect& R, plat::TColor Color);
  int DrawHeadBands(const TBandPlace& B, int Top, int TitleH, int HeaderH);
  void DrawFootBands(const TBandPlace& B, const plat::TRect& Rect, int Lowest, int FooterH, int SummaryH,
                     int PageFooterH);
  void DrawBandText(plat::TCanvas* Canvas, TBandType Type, int PageNo, int OwnerPageNo, int OwnerPageCount,
                    plat::TFont* Font, const plat::UnicodeString& Text, const plat::TRect& R, unsigned Format);
  void DrawPageColumn(plat::TCanvas* Canvas, int Index, const plat::TRect& Block, int TitleW, int TitleH,
                      TCustomVeltGrid* Fill, int FillH);
  std::unique_ptr<TCustomVeltGrid> MakeFillGrid(int Rows);
  int FillRowCount(int Free) const;
  void DrawFillRows(plat::TCanvas* Canvas, TCustomVeltGrid* Fill, const plat::TRect& Dest, int Left, int Width);
  void RenderBackground();
  void DrawAnchoredObjects(plat::TCanvas* Canvas, const TPrintMap& M, int Width, int Height);
  void DrawAnchored(plat::TCanvas* Canvas, plat::TWinControl* Control, int Row, int Col, int X, int Y,
                    const TPrintMap& M, int Width, int Height);

  TCellArea FPrintCellArea;
  plat::TRect FCopyToRect;
  std::unique_ptr<plat::TBitmap> FBackBmp;
  bool FBackReady = false;
  const plat::TGraphic* FBackSource = nullptr;

  TCustomVeltGrid* FVeltGrid = nullptr;
  int FpgSize = 9, FpgWidth = 0, FpgHeight = 0;
  plat::TPrinterOrientation FOrientation = plat::poPortrait;
  std::int16_t FBin = 0;
  std::unique_ptr<TPageMargins> FPageMargins;
  std::unique_ptr<TTitleParams> FTitle;
  std::unique_ptr<TPageHeaderParams> FPageHeader;
  std::unique_ptr<TFooterParams> FPageFooter, FFooter, FSummary;
  int FTitleRows = 0, FFooterRows = 0, FTitleColumns = 0, FFooterColumns = 0;
  int FPageColumns = 1, FHorzSpaceToBreak = 200, FVertSpaceToBreak = 200;
  bool FHorzAutoCenter = true, FVertAutoCenter = false, FColorPrinter = true;
  plat::UnicodeString FDocumentName;
  bool FShowProgress = true, FModalPreview = true, FDisablePrint = false, FDirectToPrinter = false;
  bool FDrawGridLine = true, FAutoFillPageFooter = false;
  int FPrintZoom = 100;
  int FCopies = 1;
  bool FCollate = true;
  plat::UnicodeString FPageNumbers;
  TPrintPages FPrintPages = pgAll;
  int FVersion = CurrentPrintDataVersion;
  int PrinterIndex = -1;

  bool First = true;
  int FPageCount = 0;
  int FCurrRecordIndex = -1;
  int HorzPages = 0, VertPages = 0;
  std::vector<plat::TRect> PageList, TitleList, FooterList, TitleColumnList, FooterColumnList;
  std::vector<TPageRecordInfo> FPageRecordInfo;
  std::unique_ptr<TPrintCellData> FCellData, FTempCellData, FCellDataGet;
  TPrintPens FLinePens;
};

// Several reports printed as one job and shown in one preview; pages are
// numbered through the chain in the order the reports were added. A report
// whose paper (code, custom size), bin or orientation differs from the open
// document's starts a document of its own. The reports are not owned: a
// freed report drops out of the chain.
class TVeltCompositePrint : public plat::TComponent {
 public:
  explicit TVeltCompositePrint(plat::TComponent* AOwner);
  // Its preview or progress dialog goes as a report's does.
  ~TVeltCompositePrint() override;
  // Reads false once the composite is being destroyed.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

  // Appends Report unless it is in the chain already (nil is ignored).
  void AddReport(TVeltPrint* Report);
  void RemoveReport(TVeltPrint* Report);
  void ClearReport();
  // The report at Index, nil outside the chain.
  TVeltPrint* GetPrint(int Index) const;
  int GetReportCount() const { return int(FReportList.size()); }
  // The pages of all reports, each prepared (paper pushed) and paginated
  // again.
  int GetPageCount();
  // The report that holds page PageNo of the chain (nil outside it) and,
  // in LocalPageNo, that page's number within the report.
  TVeltPrint* GetVeltPrints(int PageNo, int* LocalPageNo = nullptr);
  // Draws page PageNo of the chain with its report's ScaleX and ScaleY set
  // to Scale (the preview's).
  void DrawPage(int PageNo, plat::TCanvas* Canvas, const plat::TRect& Rect, double Scale);
  bool GetTerminated() const { return FTerminated; }
  // Also stops the report being printed.
  void SetTerminated(bool Value);
  TVeltPrint* GetPrintingReport() const { return PrintingReport; }

  const plat::UnicodeString& GetDocumentName() const { return FDocumentName; }
  void SetDocumentName(const plat::UnicodeString& Value) { FDocumentName = Value; }
  bool GetShowProgress() const { return FShowProgress; }
  void SetShowProgress(bool Value) { FShowProgress = Value; }
  bool GetModalPreview() const { return FModalPreview; }
  void SetModalPreview(bool Value) { FModalPreview = Value; }
  bool GetDisablePrint() const { return FDisablePrint; }
  void SetDisablePrint(bool Value) { FDisablePrint = Value; }

  // Prints every report now, as TVeltPrint::PrintReport prints one (each
  // report's own copies, collation and selection); a report with nothing
  // to print starts no page and opens no document. Cancel stops before the
  // next page and aborts the open document. Failures as there.
  void PrintReport();
  // Opens the preview of the chain.
  void ShowReport();
  // The progress dialog's hook.
  void BeforeModal(plat::TObject* Sender);
  // The hidden window (CM_PRINTREPORT prints, CM_SHOWREPORT previews).
  plat::HWND GetHandle() const { return FHandle; }

 protected:
  void Notification(plat::TComponent* AComponent, plat::TOperation Operation) override;

 private:
  void _PrintReport();
  void _ShowReport();
  void WndProc(plat::TMessage& Message);
  // Prints the chain into documents of their papers; PushZoom gives every
  // grid its print zoom again first. Throws EPrintObjectGone when the
  // composite, or a report in the middle of its pages, went.
  void Walk(bool PushZoom);
  // The chain printed inside the progress dialog; a failure is kept in Error.
  void PrintInDialog(std::exception_ptr& Error);
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // The open document: closed, or aborted when cancelled.
  void Finish();

  std::vector<TVeltPrint*> FReportList;
  plat::UnicodeString FDocumentName;
  bool FTerminated = false;
  TVeltPrint* PrintingReport = nullptr;
  bool FShowProgress = true, FModalPreview = true, FDisablePrint = false;
  plat::HWND FHandle = nullptr;
  std::exception_ptr FPrintError;
};

}  // namespace velt
