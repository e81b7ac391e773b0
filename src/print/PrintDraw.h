#pragma once
// Pieces of the page drawing that need no canvas: the mapping from print
// space to the device, the frame rule at crossings in device pixels, the
// printed form of numbers, the columns of the money grid, and the column
// split of vertical text. The printer's drawing code (PrintFrames.cpp,
// PrintCellText.cpp, PrintVertical.cpp) uses them; tests check them alone.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/CellTypes.h"
#include "grid/FrameCrossing.h"
#include "platform/system/Types.h"
#include "platform/system/UString.h"

namespace velt {

// The pens of printed lines, each made on first use for its colour, width
// and style and kept while the report lives: a page has thousands of frame
// lines in a few pens. A pen is only ever selected for the one line it
// draws, so a pen kept here is never selected when it is freed.
class TPrintPens {
 public:
  TPrintPens() = default;
  TPrintPens(const TPrintPens&) = delete;
  TPrintPens& operator=(const TPrintPens&) = delete;
  ~TPrintPens() { Clear(); }
  // Style is a pen style of the platform (PS_ALTERNATE for a cosmetic pen of
  // alternate pixels); null when the pen cannot be made.
  plat::HPEN Get(std::uint32_t Color, int Width, int Style);
  void Clear();

 private:
  struct TEntry {
    std::uint32_t Color;
    int Width, Style;
    plat::HPEN Pen;
  };
  std::vector<TEntry> FPens;
};

// RoundHalfAway to an int, never raising: a value beyond the device's range
// is held at +-2^27 (drawing there is off every page).
int RoundDevice(double Value);

// Print space to the device: x -> RoundHalfAway((x - ShiftX) * ScaleX) +
// OriginX, y likewise. Each edge of a rectangle is mapped alone, so lines
// land at the same device position whatever cell they are drawn from.
struct TPrintMap {
  int ShiftX = 0, ShiftY = 0, OriginX = 0, OriginY = 0;
  double ScaleX = 1.0, ScaleY = 1.0;
  int X(int x) const { return RoundDevice((double(x) - ShiftX) * ScaleX) + OriginX; }
  int Y(int y) const { return RoundDevice((double(y) - ShiftY) * ScaleY) + OriginY; }
  // A rectangle already shifted by (-ShiftX, -ShiftY).
  int SX(int x) const { return RoundDevice(double(x) * ScaleX) + OriginX; }
  int SY(int y) const { return RoundDevice(double(y) * ScaleY) + OriginY; }
  plat::TRect Rect(const plat::TRect& R) const { return {X(R.Left), Y(R.Top), X(R.Right), Y(R.Bottom)}; }
  plat::TRect Shifted(const plat::TRect& R) const { return {SX(R.Left), SY(R.Top), SX(R.Right), SY(R.Bottom)}; }
  plat::TRect Unshift(const plat::TRect& R) const {
    return {R.Left - ShiftX, R.Top - ShiftY, R.Right - ShiftX, R.Bottom - ShiftY};
  }
};

// The end offset (device pixels) of a frame line where it meets a crossing.
// Arms[1..4] are the west, north, east and south arms; Named is the line's
// own arm. The lines across it are measured at Factor device pixels per
// print unit, and are at least one pixel wide: the widest line runs through
// the crossing, the others stop at its edge; with nothing across, a losing
// line of a straight run is shortened by one pixel. At factor 1 and widths
// 1 to 3 this is the screen's CrossOffset.
int CrossOffsetScaled(int Named, const TCrossArm Arms[5], double Factor);

// ---- Printed number text ----
// The printed form of a number text. The attributes come resolved from the
// printer (override, cell, column).
struct TNumberTextFormat {
  TValueType ValueType = vtString;
  bool ThousandSeparators = false;
  int Digits = 2;
  bool TrimZero = false;
};
class TPrintNumberText {
 public:
  // AddThousandSept: separators, digits, trimmed zeros, percent, Chinese
  // money words and dates. vtChineseCurrency and vtString texts, empty
  // texts and vtNegInt are unchanged; a number type whose text is not a
  // number prints 0 (vtWord and vtInteger print the whole number, never
  // wrapped or cut at the decimal separator); a text that is not a date
  // prints as it is in a vtChineseDate cell.
  static plat::UnicodeString Format(const plat::UnicodeString& Text, const TNumberTextFormat& F);
  // At most Digits characters after the first "." (no rounding).
  static plat::UnicodeString CutDigits(const plat::UnicodeString& Text, int Digits);
  // Text masked by PasswordChar (#0: unchanged).
  static plat::UnicodeString Mask(const plat::UnicodeString& Text, char PasswordChar);
  // The text passed to the money grid: Digits decimals of its value (0 for
  // a text that is not a number); Value receives that value.
  static plat::UnicodeString MoneyText(const plat::UnicodeString& Text, int Digits, double& Value);
  // The upper-case Chinese digit of '0'..'9'.
  static plat::UnicodeString UpperDigit(char16_t Digit);
};

// The columns of a money grid, from the cell's right edge leftwards, in
// print units. Each column is at least one unit wide, so the columns always
// reach the left edge.
class TMoneyColumns {
 public:
  enum TLine { lnPlain, lnDecimal, lnThousand };
  struct TColumn {
    int X = 0;             // left edge (print units)
    TLine Line = lnPlain;  // the colour of the line at X
    char16_t Char = 0;     // the character written in it (0: none)
    bool Symbol = false;   // the currency symbol's column
  };
  // Text: the formatted number ("1234.56"); Value 0 writes no figures;
  // Symbol adds one column for it; DrawLines adds empty columns up to Left;
  // MaskChar replaces every figure.
  TMoneyColumns(const plat::UnicodeString& Text, double Value, bool Symbol, bool DrawLines, int Right, int Left,
                int Width, int CurrencyDigits, char MaskChar);
  const std::vector<TColumn>& Columns() const { return FColumns; }
  // Where DrawLines is off, the decimal point's x (-1: none).
  int PointX() const { return FPointX; }
  int Width() const { return FWidth; }

 private:
  std::vector<TColumn> FColumns;
  int FPointX = -1;
  int FWidth = 1;
};

// The columns of vertical text: characters stacked top to bottom, a new
// column when the next one does not fit the height. Measure gives a
// character's width and height (already exchanged for turned characters).
class TVerticalColumns {
 public:
  struct TColumn {
    int First = 0, Count = 0;  // characters of the text
    int Height = 0;            // running height of the column
  };
  using TMeasure = std::function<plat::TSize(char16_t Ch)>;
  TVerticalColumns(const plat::UnicodeString& Text, int MaxHeight, int Spacing, const TMeasure& Measure);
  const std::vector<TColumn>& Columns() const { return FColumns; }
  int ColumnWidth() const { return FWidth; }
  int BlockHeight() const { return FBlockHeight; }
  int BlockWidth() const;

 private:
  std::vector<TColumn> FColumns;
  int FWidth = 0, FBlockHeight = 0;
};

// The characters that vertical text turns by 270 degrees.
bool IsVerticalTurnChar(char16_t Ch);

// "[PAGE#]", "[TOTALPAGES]", "[OWNERPAGE#]" and "[OWNERTOTALPAGES]", in this
// order.
plat::UnicodeString ReplacePageMacros(const plat::UnicodeString& Text, int PageNo, int PageCount, int OwnerPageNo,
                                      int OwnerPageCount);

}  // namespace velt
