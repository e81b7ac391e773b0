#pragma once
// The report printer's services: the current printer's measures, paper and
// orientation, conversions between screen pixels, printer pixels and
// millimetres, the page list, the shared rounding rule and a few drawing
// helpers of the cell renderer. Every routine answers without a printer
// (the printer list empty) with the values documented here, and none raises
// then.

#include <utility>
#include <vector>

#include "grid/Units.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"
#include "platform/printers/Printers.h"
#include "platform/system/Currency.h"

namespace velt {

// ---- Rounding ----
// RoundHalfAway (foundation): four decimals first, then halves away from zero.
// The result as an int; a value outside the int range raises ERangeError
// instead of wrapping.
int RoundHalfAwayInt(double Value);

// ---- Screen conversions: grid/Units.h (the grid's own) ----
// Screen pixels of a length in millimetres, RoundHalfAway.
int XmmToScreenPixel(double Millimetres);

// ---- The current printer ----
bool HavePrinter();
// The physical page in printer pixels; 793 x 1122 without a printer.
int PrinterWidth();
int PrinterHeight();
// A context's dots per inch; 96 for a null context.
int HPointsPerInch(plat::HDC DC);
int VPointsPerInch(plat::HDC DC);
// The printable area's offset in printer pixels; 0 without a printer.
int PrinterOffsetX();
int PrinterOffsetY();
// RoundHalfAway(dots per inch x 100 / 25.4); 378 without a printer.
int PrinterPixelsPer100mmX();
int PrinterPixelsPer100mmY();
int XmmToPrinterPixel(double Millimetres);
int YmmToPrinterPixel(double Millimetres);
// The printer's device context; null without a printer.
plat::HDC ConvertDC();
// Printer dots per inch over the screen's (96 over the screen's without a printer).
double ScalX(plat::HDC DC);
double ScalY(plat::HDC DC);
// The paper code and its size in tenths of a millimetre (9 and 2100 x 2970
// without a printer).
int GetPaperSize(plat::TSize& Size);
// The paper in whole millimetres.
plat::TSize GetPhicalPaperMM();
// The physical page in printer pixels from the page-size escape.
plat::TSize GetPhysPageSize();
// A code's size, tenths of a millimetre, as the driver lists it; (0, 0) when
// it does not; 793 x 1122 without a printer.
plat::TSize GetPaperSizeByCode(int Code);
// Sets the paper code, the bin (65535: keep) and the orientation (1 portrait,
// 2 landscape, -1 keep) of the printer's device mode and resets its context.
void SetPrinterPaper(int Code, int Bin, int Orientation);
// The same with a custom paper in millimetres. A size that does not fit the
// device mode's 16-bit tenths of a millimetre (or is not positive) raises
// ERangeError and changes nothing.
void SetPrinterCustomPaper(int Bin, int Orientation, double Width, double Length);

// ---- Page lists ----
// The pages a list such as "1,3,5-12" names, each range clipped to
// 1..MaxPage. An empty list names every page. A text ending in "-" runs to
// MaxPage; a range whose first number is larger names nothing; a malformed
// number raises EConvertError. Finding a page costs O(log n).
class TPageSelection {
 public:
  bool GetAll() const { return FAll; }
  // The ranges in the order written (duplicates kept).
  const std::vector<std::pair<int, int>>& GetRanges() const { return FRanges; }
  // Pages named, counted with their repetitions.
  long long Count() const;
  bool Contains(int Page) const;

 private:
  friend TPageSelection ParsePageList(const plat::UnicodeString& Text, int MaxPage);
  bool FAll = true;
  std::vector<std::pair<int, int>> FRanges;
  std::vector<std::pair<int, int>> FMerged;  // sorted, disjoint
};
TPageSelection ParsePageList(const plat::UnicodeString& Text, int MaxPage);

// ---- Drawing helpers ----
// Shrinks the canvas's font until Text fits Rect's width - 2. A rectangle 2
// wide or less, or a text without width, is left alone.
void ShrinkPrintFont(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& Rect);
// The text at (X, Y) clipped to Rect, opaque unless the brush is clear; on
// right-to-left canvases X moves right by the text's width + 1.
void PrintTextOut(plat::TCanvas* Canvas, const plat::TRect& Rect, int X, int Y, const plat::UnicodeString& Text);
// A new font handle like Font turned by Angle degrees (the caller deletes it).
plat::HFONT CreateAngleFont(plat::TFont* Font, int Angle);
// The box of a Width x Height text turned by Angle degrees: Width and Height
// become its extent, OffsetX and OffsetY where the text's origin lies in it.
void GetAngleTextExtent(int& Width, int& Height, int Angle, int& OffsetX, int& OffsetY);
void GetAngleTextOffset(int Width, int Height, int Angle, int& OffsetX, int& OffsetY);
// Graphic repeated over Rect (through a bitmap of Rect's size).
void TileDraw(plat::TCanvas* Canvas, plat::TGraphic* Graphic, const plat::TRect& Rect);
// The ANSI text as a currency amount, else Default.
plat::Currency AnsiStrToCurrDef(const plat::AnsiString& Text, plat::Currency Default);
// A new GUID in its braced text form.
plat::UnicodeString NewGUIDText();

}  // namespace velt
