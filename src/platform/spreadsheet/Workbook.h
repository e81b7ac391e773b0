#pragma once
// The workbook of the spreadsheet application: sheets of cells with their
// values, formulas, number formats and styles, merged areas, column widths,
// row heights, comments and pictures. The automation objects
// (SpreadsheetApp.h) work on it; XlsxFile.h writes and reads it as .xlsx.
//
// Units: a column width counts characters of a 7-pixel digit (a column of
// width w is round(7 w) + 5 pixels wide, 0 for w = 0); a row height is in
// points. Colours are TColor values (blue in the high byte: $00BBGGRR).
// Rows and columns count from 0 here; the automation objects count from 1.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"

namespace plat {

// A workbook the model cannot read, carry or save.
PLAT_EXCEPTION(EXlsError, Exception);

// The sheet's limits: XFD1048576, and the length of a cell's text.
constexpr int XlsMaxRows = 1048576;
constexpr int XlsMaxCols = 16384;
constexpr int XlsMaxText = 32767;

// Codes of the automation members.
constexpr int xlNone = -4142;
constexpr int xlContinuous = 1, xlDash = -4115, xlDot = -4118, xlDashDot = 4, xlDashDotDot = 5, xlDouble = -4119,
              xlSlantDashDot = 13;
constexpr int xlHairline = 1, xlThin = 2, xlMedium = -4138, xlThick = 4;
constexpr int xlLeft = -4131, xlRight = -4152, xlCenter = -4108, xlGeneral = 1, xlTop = -4160, xlBottom = -4107;
constexpr int xlUnderlineStyleNone = -4142, xlUnderlineStyleSingle = 2, xlUnderlineStyleDouble = -4119;
constexpr int xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10;

// One edge's border as the automation members set it.
struct TXlsBorder {
  int LineStyle = xlNone;
  int Weight = xlThin;
  std::optional<TColor> Color;  // none: automatic (black)
  bool operator==(const TXlsBorder&) const = default;
  bool Visible() const { return LineStyle != xlNone; }
};

// The file's border style for a line style and weight ("" for none), and
// back (an unknown style reads as thin continuous).
std::string BorderStyleName(int LineStyle, int Weight);
void BorderFromStyleName(const std::string& Name, int& LineStyle, int& Weight);

struct TXlsFont {
  UnicodeString Name = u"Calibri";
  double Size = 11;
  TColor Color = 0;
  bool Bold = false, Italic = false, Strikethrough = false;
  int Underline = xlUnderlineStyleNone;
  bool operator==(const TXlsFont&) const = default;
};

// Everything a cell shows besides its content.
struct TXlsStyle {
  UnicodeString NumberFormat = u"General";
  TXlsFont Font;
  std::optional<TColor> Fill;  // solid fill colour; none: no fill
  int HorizontalAlignment = xlGeneral;
  int VerticalAlignment = xlBottom;
  bool WrapText = false, ShrinkToFit = false;
  TXlsBorder Borders[4];  // left, top, bottom, right (edge - 7)
  bool operator==(const TXlsStyle&) const = default;
};

struct TXlsCell {
  // Empty, a double, a Boolean, or a text.
  Variant Value;
  // The formula without its leading "=", or empty.
  UnicodeString Formula;
  int Style = 0;  // index into the workbook's styles
  // How a formula's Value stands to it. WorkedOut: saving works the result
  // out where it can (XlsxCalc.h), else stores Value, the result the
  // formula was read with (empty: none). Given: Value is the result to
  // store as it stands, whoever set it knowing it (empty: none). Error:
  // the same, Value being the text of an error value ("#REF!").
  enum class TResult : std::uint8_t { WorkedOut, Given, Error };
  TResult Result = TResult::WorkedOut;
};

struct TXlsArea {
  int Top = 0, Left = 0, Bottom = 0, Right = 0;  // inclusive
  bool Contains(int Row, int Col) const { return Row >= Top && Row <= Bottom && Col >= Left && Col <= Right; }
  bool Overlaps(const TXlsArea& o) const {
    return Top <= o.Bottom && o.Top <= Bottom && Left <= o.Right && o.Left <= Right;
  }
  bool operator==(const TXlsArea&) const = default;
};

struct TXlsPicture {
  std::vector<std::uint8_t> Data;  // the picture file's bytes (PNG, JPEG, BMP)
  int Row = 0, Col = 0;            // the cell of its top-left corner
  double OffsetX = 0, OffsetY = 0; // points from that cell's corner
};

// The cells of a sheet, row by row; a row holds its cells in the order of
// their columns. Rows live in blocks of 1,024 made when a row of theirs
// first gets a cell, and a row's room is made for as many cells as the
// columns used so far span, so that filling a sheet row after row moves
// nothing. Adding a cell may move the other cells of its row: a reference
// to a cell holds until the next At in that row or the next Erase.
class TXlsCells {
 public:
  TXlsCells() = default;
  TXlsCells(const TXlsCells&) = delete;
  TXlsCells& operator=(const TXlsCells&) = delete;
  std::size_t size() const {
    Settle();
    return FCount;
  }
  bool empty() const { return size() == 0; }
  // The cell at (Row, Col), nil when none is kept.
  const TXlsCell* Find(int Row, int Col) const;
  TXlsCell* Find(int Row, int Col) {
    return const_cast<TXlsCell*>(static_cast<const TXlsCells*>(this)->Find(Row, Col));
  }
  // The cell at (Row, Col), added when none is kept (0 <= Row < XlsMaxRows).
  TXlsCell& At(int Row, int Col);
  // Puts Cell at (Row, Col) in place of any there; cells put out of their
  // row's order wait and are sorted in together when next asked for, so
  // that a file listing its cells in any order is read in n log n.
  void Put(int Row, int Col, TXlsCell&& Cell);
  // Removes the cells of Area.
  void Erase(const TXlsArea& Area);
  void clear();
  // Calls Visit(Row, Col, Cell) for every cell, row after row, each row in
  // column order. Visit must not add or remove cells.
  template <class F>
  void ForEach(F&& Visit) const {
    ForEachIn(TXlsArea{0, 0, XlsMaxRows - 1, XlsMaxCols - 1}, Visit);
  }
  template <class F>
  void ForEach(F&& Visit) {
    ForEachIn(TXlsArea{0, 0, XlsMaxRows - 1, XlsMaxCols - 1}, Visit);
  }
  // The same for the cells of Area.
  template <class F>
  void ForEachIn(const TXlsArea& Area, F&& Visit) const {
    const_cast<TXlsCells*>(this)->ForEachIn(Area, [&](int R, int C, TXlsCell& Cell) {
      Visit(R, C, static_cast<const TXlsCell&>(Cell));
    });
  }
  template <class F>
  void ForEachIn(const TXlsArea& Area, F&& Visit) {
    Settle();
    if (FCount == 0) return;
    const int top = std::max(Area.Top, FTop), bottom = std::min(Area.Bottom, FBottom);
    for (int r = top; r <= bottom;) {
      const TBlock* block = FBlocks[static_cast<std::size_t>(r / kBlockRows)].get();
      const int blockEnd = std::min(bottom, (r / kBlockRows + 1) * kBlockRows - 1);
      if (!block) {
        r = blockEnd + 1;
        continue;
      }
      for (; r <= blockEnd; ++r) {
        auto& row = const_cast<TRow&>(block->Rows[r % kBlockRows]);
        if (row.empty()) continue;
        auto it = row.begin();
        if (Area.Left > 0) it = std::lower_bound(row.begin(), row.end(), Area.Left, ColumnBefore);
        for (; it != row.end() && it->Col <= Area.Right; ++it) Visit(r, it->Col, it->Cell);
      }
    }
  }

 private:
  struct TEntry {
    int Col;
    TXlsCell Cell;
  };
  using TRow = std::vector<TEntry>;
  static constexpr int kBlockRows = 1024;
  struct TBlock {
    TRow Rows[kBlockRows];
  };
  static bool ColumnBefore(const TEntry& e, int Col) { return e.Col < Col; }
  TRow& RowOf(int Row);
  void Widen(int Row, int Col);
  std::size_t RoomForNewRow(int Col) const;
  struct TPending {
    int Row, Col;
    TXlsCell Cell;
  };
  void Settle() const {
    if (!FPending.empty()) const_cast<TXlsCells*>(this)->SettlePending();
  }
  void SettlePending();
  std::vector<std::unique_ptr<TBlock>> FBlocks;
  std::vector<TPending> FPending;  // cells Put out of their row's order
  std::size_t FCount = 0;         // cells in rows (not those pending)
  // The rows and columns the cells added have spanned (empty: top > bottom).
  int FTop = XlsMaxRows, FBottom = -1, FLeft = XlsMaxCols, FRight = -1;
};

class TXlsSheet {
 public:
  explicit TXlsSheet(UnicodeString AName) : Name(std::move(AName)) {}
  // Sheets live in one place (their cells are remembered by address).
  TXlsSheet(const TXlsSheet&) = delete;
  TXlsSheet& operator=(const TXlsSheet&) = delete;
  UnicodeString Name;
  // Only cells with content or a style are kept.
  TXlsCells Cells;
  std::map<int, double> ColWidths;   // characters; missing: the default
  std::map<int, double> RowHeights;  // points; missing: the default
  std::vector<TXlsArea> Merges;
  std::map<std::pair<int, int>, UnicodeString> Comments;
  std::map<std::pair<int, int>, bool> CommentVisible;
  std::vector<TXlsPicture> Pictures;
  // Set once every cell of the sheet was deleted (Clear): what a file held
  // bound to its cells (conditional formats, pivot tables) went with them,
  // and saving the sheet does not miss it.
  bool Emptied = false;

  static constexpr double DefaultColWidth = 8.43;
  static constexpr double DefaultRowHeight = 15;
  // The sheet's own width and height of the columns and rows without one
  // (a file's sheet may declare them); Clear keeps them.
  double StandardWidth = DefaultColWidth;
  double StandardHeight = DefaultRowHeight;
  double ColWidth(int Col) const;
  double RowHeight(int Row) const;
  // The cell at (Row, Col), nil when none is kept.
  const TXlsCell* Find(int Row, int Col) const { return Cells.Find(Row, Col); }
  // The cell at (Row, Col), added when none is kept (see TXlsCells::At).
  TXlsCell& At(int Row, int Col) { return Cells.At(Row, Col); }
  // Removes the cells of Area.
  void EraseCells(const TXlsArea& Area) { Cells.Erase(Area); }
  // The merged area holding (Row, Col), nil when none. Merged areas never
  // overlap; Merges edited other than through Merge, Unmerge and Clear
  // must be followed by ForgetMerges.
  const TXlsArea* MergeAt(int Row, int Col) const;
  // Merges Area: the areas it overlaps are dissolved first.
  void Merge(const TXlsArea& Area);
  // Dissolves the merged areas that overlap Area.
  void Unmerge(const TXlsArea& Area);
  void ForgetMerges() const { FMergeIndex.reset(); }
  // The rectangle of the kept cells and merges (A1 alone for an empty sheet).
  TXlsArea UsedArea() const;
  // Empties the sheet: cells, sizes, merges, comments and pictures (and
  // sets Emptied).
  void Clear();

 private:
  // Where MergeAt finds an area in time logarithmic in their number; built
  // when first asked.
  struct TMergeIndex;
  mutable std::shared_ptr<TMergeIndex> FMergeIndex;
  const TMergeIndex& MergeIndex() const;
};

// Parts of a workbook read from a file that the model does not carry.
struct TXlsForeignParts {
  std::vector<std::string> Names;  // "chart", "pivot table", "macros", "conditional format"
  bool Any() const { return !Names.empty(); }
};

// The package a workbook was read from (XlsxArchive.h): saving the workbook
// again copies what the model does not carry from it.
struct TXlsOrigin;

class TXlsWorkbook {
 public:
  // A new workbook: three sheets "Sheet1" to "Sheet3", the first selected.
  TXlsWorkbook();
  explicit TXlsWorkbook(int SheetCount);
  std::vector<std::shared_ptr<TXlsSheet>> Sheets;
  std::vector<TXlsStyle> Styles;  // Styles[0] is the default style
  // The names of the named styles the file read held, in its order (the
  // workbook keeps them; they take names a new named style cannot take).
  std::vector<UnicodeString> StyleNames;
  int ActiveSheet = 0;
  // Dates count days from 1904-01-01 rather than from 1900.
  bool Date1904 = false;
  TXlsForeignParts Foreign;
  // Set by the reader: saving keeps the package's parts (defined names,
  // views, validations, hidden sheets, ...) and rewrites only the sheets
  // whose content changed, the sheets added and the shared parts they need.
  std::shared_ptr<const TXlsOrigin> Origin;

  // The index of Style among Styles, added when new.
  int AddStyle(const TXlsStyle& Style);
  const TXlsStyle& StyleOf(const TXlsCell* Cell) const;
  // Style edits already made: an edit and the style it started from give
  // the style it ends at (styles never change once added).
  struct TEdit {
    std::uint32_t What;   // what is set (the range objects' edit codes)
    std::uint64_t Value;  // the value set: a number's bits, or EditText's number
    int From;             // the style edited
    bool operator==(const TEdit&) const = default;
  };
  struct TEditHash {
    std::size_t operator()(const TEdit& e) const noexcept {
      std::uint64_t h = (e.Value ^ (std::uint64_t{e.What} << 48)) * 0x9E3779B97F4A7C15ULL;
      return static_cast<std::size_t>((h ^ (h >> 29)) + static_cast<std::uint32_t>(e.From) * 0xC2B2AE35u);
    }
  };
  // The style Edit ends at, or -1 when not yet known; Remember files it.
  int EditResult(const TEdit& Edit);
  void RememberEdit(const TEdit& Edit, int Result);
  // A number standing for a text that edits set (a font name, a number
  // format): equal texts get the same number.
  std::uint64_t EditText(const UnicodeString& Text);
  // A sheet name not yet taken ("Sheet4", ...).
  UnicodeString NewSheetName() const;
  int SheetIndex(const UnicodeString& Name) const;

 private:
  // Style indexes by a hash of the style.
  std::unordered_multimap<std::uint64_t, int> FStyleKeys;
  std::unordered_map<UnicodeString, std::uint64_t> FEditTexts;
  std::unordered_map<TEdit, int, TEditHash> FEditCache;
  // The edits met lately, one place per edit, before FEditCache is asked.
  struct TRecentEdit {
    TEdit Edit{0, 0, -1};
    int Result = -1;
  };
  std::vector<TRecentEdit> FRecentEdits;
};

// ---- Values and texts ----
// The cell label of (Row, Col): column letters and the row from 1 ("B3").
UnicodeString XlsCellLabel(int Row, int Col);
// Reads a label ("$B$3", "b3"); false when it is none or beyond XFD1048576.
bool XlsParseLabel(const UnicodeString& Text, int& Row, int& Col);
// "A1" or "A1:C4" (either corner first); false when malformed.
bool XlsParseArea(const UnicodeString& Text, TXlsArea& Area);
// A text as a cell value: a number when the whole text is one (the current
// decimal separator; no "NAN", "INF" or hexadecimal), else the text itself.
Variant XlsTextToValue(const UnicodeString& Text);
// The value as the number format Format shows it: General, 0 / 0.00 /
// #,##0 and their kin, percent, bracketed currency symbols, "_x" padding,
// quoted literals, sections for negatives, scientific ("0.00E+00") and
// fraction ("# ?/?") formats, the built-in date and time formats; any other
// format shows as General. Date1904: serial numbers count days from
// 1904-01-01 (the workbook's date system), else from 1900.
UnicodeString XlsFormatValue(const Variant& Value, const UnicodeString& Format, bool Date1904 = false);
// A text as the file format stores it: control characters (CR and NUL
// among them, but not tab and line feed) and the non-characters U+FFFE and
// U+FFFF as "_xHHHH_", and a "_" that begins such a sequence in the text
// itself as "_x005F_", so that XlsUnescapeText gives the text back.
UnicodeString XlsEscapeText(const UnicodeString& Text);
// The reverse: every "_xHHHH_" (hexadecimal, either case) becomes its
// UTF-16 unit; a lone surrogate so written becomes U+FFFD.
UnicodeString XlsUnescapeText(const UnicodeString& Text);
// The number as General shows it (at most 11 significant digits as Excel does).
UnicodeString XlsGeneralText(double Value);
// A formula moved by (Rows, Cols): every relative reference shifts
// ($ anchors stay), references inside quotes stay.
UnicodeString XlsShiftFormula(const UnicodeString& Formula, int Rows, int Cols);
// The RGB of a colour as a TColor: system colours become their colour.
TColor XlsRealColor(TColor Color);
// The file format's indexed colours 0..63 as RGB (0 beyond).
std::uint32_t XlsIndexedRgb(int Index);
// The colour index (1..56) nearest to Color.
int XlsNearestColorIndex(TColor Color);

}  // namespace plat
