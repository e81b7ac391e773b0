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

// Hashes a cell's (row, col).
struct TXlsCellKeyHash {
  std::size_t operator()(const std::pair<int, int>& k) const noexcept {
    std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.first)) << 32) |
                      static_cast<std::uint32_t>(k.second);
    v = (v ^ (v >> 31)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(v ^ (v >> 29));
  }
};

class TXlsSheet {
 public:
  explicit TXlsSheet(UnicodeString AName) : Name(std::move(AName)) {}
  // Sheets live in one place (their cells are remembered by address).
  TXlsSheet(const TXlsSheet&) = delete;
  TXlsSheet& operator=(const TXlsSheet&) = delete;
  UnicodeString Name;
  // Cells by (row, col), in no order; only cells with content or a style
  // are kept. Cells leave only through EraseCells or Clear (Find and At
  // remember the cells they answered last).
  std::unordered_map<std::pair<int, int>, TXlsCell, TXlsCellKeyHash> Cells;
  std::map<int, double> ColWidths;   // characters; missing: the default
  std::map<int, double> RowHeights;  // points; missing: the default
  std::vector<TXlsArea> Merges;
  std::map<std::pair<int, int>, UnicodeString> Comments;
  std::map<std::pair<int, int>, bool> CommentVisible;
  std::vector<TXlsPicture> Pictures;

  static constexpr double DefaultColWidth = 8.43;
  static constexpr double DefaultRowHeight = 15;
  double ColWidth(int Col) const;
  double RowHeight(int Row) const;
  // The cell at (Row, Col), nil when none is kept.
  const TXlsCell* Find(int Row, int Col) const;
  // The cell at (Row, Col), added when none is kept.
  TXlsCell& At(int Row, int Col);
  // Removes the cells of Area.
  void EraseCells(const TXlsArea& Area);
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
  // Empties the sheet: cells, sizes, merges, comments and pictures.
  void Clear();

 private:
  // The cells Find and At answered lately, absent ones too: the automation
  // members ask for the same cell and its neighbours many times in a row.
  // One place per (row, col), so adding a cell replaces what its place
  // said; erasing forgets all.
  struct TRecent {
    int Row = -1, Col = -1;
    TXlsCell* Cell = nullptr;  // nil: no cell kept there
  };
  static constexpr unsigned kRecent = 256;
  mutable std::unique_ptr<TRecent[]> FRecent;
  TRecent& RecentPlace(int Row, int Col) const {
    if (!FRecent) FRecent = std::make_unique<TRecent[]>(kRecent);
    unsigned h = static_cast<unsigned>(Row) * 0x9E3779B1u + static_cast<unsigned>(Col) * 0x85EBCA77u;
    return FRecent[(h >> 16) % kRecent];
  }
  void Forget() const { FRecent.reset(); }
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
