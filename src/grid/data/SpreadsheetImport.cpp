// Importing a range of a worksheet into the grid through the spreadsheet
// application (TCustomVeltGrid::ImportFromExcel). Everything is read
// first; only a complete read replaces the grid's content, so a failure
// leaves the grid as it was.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "grid/CellInfo.h"
#include "grid/OperationQueue.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "grid/SheetGeometry.h"
#include "grid/data/SpreadsheetCodes.h"
#include "grid/data/SpreadsheetExchangeInternal.h"
#include "platform/spreadsheet/SheetModel.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

long long& SpreadsheetImportCellBudget() {
  static long long budget = 2'000'000;
  return budget;
}

namespace {

bool HasValue(const OleVariant& v) { return !v.IsEmpty() && !v.IsObject(); }

// What a position shows besides its text, as read. Positions share equal
// styles: the staging holds each once, so that it stays in proportion to
// the cells' texts rather than to the members read per cell.
struct TStyleRead {
  OleVariant HAlign, VAlign, Wrap, Shrink;
  TImportedFont Font;
  TColor Back = 0xFFFFFF;
  TImportedEdge Edges[4];  // 7, 8, 10, 9 in that order
};

// Where a position's text lies among the texts read.
struct TTextRef {
  std::uint32_t Block = 0, At = 0, Length = 0;
};

// The texts read, one after another in blocks of a million characters: a
// position keeps where its text lies rather than a string of its own.
class TTextPool {
 public:
  TTextRef Add(const UnicodeString& Text) {
    if (Text.empty()) return {};
    if (FBlocks.empty() || FBlocks.back().size() + Text.size() > FBlocks.back().capacity()) {
      FBlocks.emplace_back();
      FBlocks.back().reserve(std::max(kBlock, Text.size()));
    }
    std::vector<char16_t>& b = FBlocks.back();
    const TTextRef r{static_cast<std::uint32_t>(FBlocks.size() - 1), static_cast<std::uint32_t>(b.size()),
                     static_cast<std::uint32_t>(Text.size())};
    b.insert(b.end(), Text.begin(), Text.end());
    return r;
  }
  UnicodeString Get(const TTextRef& r) const {
    if (r.Length == 0) return UnicodeString();
    return UnicodeString(FBlocks[r.Block].data() + r.At, r.Length);
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::vector<char16_t>> FBlocks;
};

// What few positions have: a comment, a merge span.
struct TCellExtra {
  int Hint = -1;  // into the hints read; -1: none
  int Rows = 1, Cols = 1;
};

// One position as read.
struct TCellRead {
  TTextRef Text;
  int Style = 0;        // into the styles read
  int Extra = -1;       // into the extras read; -1: none
  bool Styled = false;  // read whole (not covered by a merge)
};

bool SameValue(const OleVariant& a, const OleVariant& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() && a.IsObject() == b.IsObject();
  const Variant &x = a.Value(), &y = b.Value();
  if (x.VarType() != y.VarType()) return false;
  if (VarIsStr(x)) return x.AsString() == y.AsString();
  if (x.VarType() == varBoolean) return x.AsBoolean() == y.AsBoolean();
  const double p = x.AsDouble(), q = y.AsDouble();
  return p == q || (std::isnan(p) && std::isnan(q));
}

bool SameEdge(const TImportedEdge& a, const TImportedEdge& b) {
  return a.Frame == b.Frame && a.Color == b.Color && a.Width == b.Width && a.Style == b.Style;
}

bool SameStyle(const TStyleRead& a, const TStyleRead& b) {
  const OleVariant* x[] = {&a.HAlign, &a.VAlign, &a.Wrap, &a.Shrink, &a.Font.Name, &a.Font.Size, &a.Font.Color,
                           &a.Font.Bold, &a.Font.Italic, &a.Font.Strikethrough, &a.Font.Underline};
  const OleVariant* y[] = {&b.HAlign, &b.VAlign, &b.Wrap, &b.Shrink, &b.Font.Name, &b.Font.Size, &b.Font.Color,
                           &b.Font.Bold, &b.Font.Italic, &b.Font.Strikethrough, &b.Font.Underline};
  for (std::size_t i = 0; i < std::size(x); ++i)
    if (!SameValue(*x[i], *y[i])) return false;
  for (int e = 0; e < 4; ++e)
    if (!SameEdge(a.Edges[e], b.Edges[e])) return false;
  return a.Back == b.Back;
}

std::uint64_t HashStyle(const TStyleRead& s) {
  std::uint64_t h = 1469598103934665603ULL;
  auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
  for (const OleVariant* v : {&s.HAlign, &s.VAlign, &s.Wrap, &s.Shrink, &s.Font.Name, &s.Font.Size, &s.Font.Color,
                              &s.Font.Bold, &s.Font.Italic, &s.Font.Strikethrough, &s.Font.Underline}) {
    if (v->IsEmpty()) {
      mix(0);
      continue;
    }
    const Variant& x = v->Value();
    mix(x.VarType());
    if (VarIsStr(x)) {
      for (char16_t c : x.AsString()) mix(c);
    } else if (x.VarType() == varBoolean) {
      mix(x.AsBoolean() ? 1 : 2);
    } else {
      const double d = x.AsDouble();
      if (d == std::floor(d) && std::fabs(d) < 1e15) mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
      else mix(0xF1);
    }
  }
  for (const auto& e : s.Edges) {
    mix(e.Frame);
    mix(static_cast<std::uint64_t>(e.Color));
    mix(static_cast<std::uint64_t>(e.Width));
    mix(static_cast<std::uint64_t>(e.Style));
  }
  mix(static_cast<std::uint64_t>(s.Back));
  return h;
}

class TGridImport {
 public:
  TGridImport(TCustomVeltGrid& G, const UnicodeString& File, int StartRow, int StartCol, int EndRow, int EndCol,
              int SheetIndex, TProgressBar* Bar)
      : G(G), FFile(File), FStartRow(StartRow), FStartCol(StartCol), FEndRow(EndRow), FEndCol(EndCol),
        FSheetIndex(SheetIndex), FBar(Bar) {}
  // Reads the range; raises on any failure, with the grid untouched.
  void Read();
  // Puts what was read into the grid; false when a handler freed it.
  bool Apply();

 private:
  void ColumnAlignments();
  void OpenSheet();
  void ReadSizes(TExchangeProgress& P);
  void ReadCell(TExchangeProgress& P, int r, int c);
  // The same reads straight from the application's own models.
  void ReadSizes(TExchangeProgress& P, const TXlsSheetModel& M);
  void ReadCells(TExchangeProgress& P, const TXlsSheetModel& M);
  int ModelStyle(const TXlsSheetModel& M, const TXlsCell* Cell, int r, int c, bool Covered);

  TCustomVeltGrid& G;
  UnicodeString FFile;
  int FStartRow, FStartCol, FEndRow, FEndCol, FSheetIndex;
  TProgressBar* FBar;
  OleVariant FApp, FBook, FSheet;
  int FRows = 0, FCols = 0, FDpi = 96;
  std::vector<std::optional<int>> FWidths, FHeights;
  std::vector<TCellRead> FCells;
  TTextPool FTexts;
  std::vector<TCellExtra> FExtras;
  const TCellExtra& ExtraOf(const TCellRead& Cell) const {
    static const TCellExtra None;
    return Cell.Extra < 0 ? None : FExtras[static_cast<size_t>(Cell.Extra)];
  }
  TCellExtra& Extra(TCellRead& Cell) {
    if (Cell.Extra < 0) {
      Cell.Extra = static_cast<int>(FExtras.size());
      FExtras.emplace_back();
    }
    return FExtras[static_cast<size_t>(Cell.Extra)];
  }
  std::vector<char> FCovered;
  // The columns' alignments before the import changed them.
  std::vector<std::pair<TAlignment, TVerAlignment>> FColumnAlignments;
  std::vector<TStyleRead> FStyles;
  std::unordered_multimap<std::uint64_t, int> FStyleIndex;
  std::vector<UnicodeString> FHints;
  long long FVisited = 0;
  int StyleIndex(const TStyleRead& Style);
  TColor FLineColor = 0;
  // Styles read from the models: a position's style follows from its
  // cell's style, whether a merge covers it, and the neighbours whose
  // lines it shows.
  struct TModelKey {
    int Style;
    bool Covered;
    int Neighbours[4];  // the style across each edge whose line shows; -1 none
    bool operator==(const TModelKey&) const = default;
  };
  struct TModelKeyHash {
    std::size_t operator()(const TModelKey& k) const noexcept {
      std::uint64_t h = static_cast<std::uint64_t>(k.Style) * 2 + (k.Covered ? 1 : 0);
      for (int n : k.Neighbours) h = (h ^ static_cast<std::uint64_t>(n + 1)) * 0x9E3779B97F4A7C15ULL;
      return static_cast<std::size_t>(h ^ (h >> 31));
    }
  };
  std::unordered_map<TModelKey, int, TModelKeyHash> FModelStyles;
  std::vector<int> FPlainStyles;  // by the cell's style * 2 + covered, without neighbours' lines
  bool FAnyBorders = false;
};

int CellStyleIndex(const TXlsWorkbook& Book, const TXlsCell* Cell) {
  return Cell && Cell->Style >= 0 && Cell->Style < static_cast<int>(Book.Styles.size()) ? Cell->Style : 0;
}

// The application's reader, while the import opens its workbook, refuses
// it as soon as the range asked for holds more positions than the import
// takes: the answer Read would give once the workbook was read whole.
class TOpenBudget {
 public:
  TOpenBudget(int Sheet, int StartRow, int StartCol, int EndRow, int EndCol) : FSaved(XlsReadLimits()) {
    TXlsReadLimits& limits = XlsReadLimits();
    auto from = [](int v, int last) { return std::clamp(v, 0, last); };
    auto to = [](int v, int last) { return v <= -1 ? last : std::clamp(v, 0, last); };
    limits.BudgetSheet = std::max(Sheet, 0);
    limits.BudgetRange = {from(StartRow, XlsMaxRows - 1), from(StartCol, XlsMaxCols - 1), to(EndRow, XlsMaxRows - 1),
                          to(EndCol, XlsMaxCols - 1)};
    limits.BudgetPositions = SpreadsheetImportCellBudget();
  }
  ~TOpenBudget() {
    TXlsReadLimits& limits = XlsReadLimits();
    limits.BudgetSheet = FSaved.BudgetSheet;
    limits.BudgetRange = FSaved.BudgetRange;
    limits.BudgetPositions = FSaved.BudgetPositions;
  }
  TOpenBudget(const TOpenBudget&) = delete;
  TOpenBudget& operator=(const TOpenBudget&) = delete;

 private:
  TXlsReadLimits FSaved;
};

void TGridImport::OpenSheet() {
  Application->ProcessMessages();
  FApp = CreateOleObject(u"Excel.Application");
  FBook = CreateOleObject(u"Excel.Sheet");
  {
    TOpenBudget budget(FSheetIndex, FStartRow, FStartCol, FEndRow, FEndCol);
    FApp.Get(u"WorkBooks").Call(u"Open", {FFile});
  }
  FBook = FApp.Get(u"ActiveWorkBook");
  if (FSheetIndex < 0) FSheetIndex = 0;
  FSheet = FBook.Get(u"Sheets", {FSheetIndex + 1});
}

void TGridImport::Read() {
  OpenSheet();
  OleVariant used = FSheet.Get(u"UsedRange");
  auto num = [](const OleVariant& v) { return HasValue(v) ? static_cast<long long>(v.Value().AsDouble()) : 0LL; };
  long long lastRow = num(used.Get(u"Rows").Get(u"Count"));
  if (auto v = used.Get(u"Row"); HasValue(v)) lastRow += num(v) - 1;
  long long lastCol = num(used.Get(u"Columns").Get(u"Count"));
  if (auto v = used.Get(u"Column"); HasValue(v)) lastCol += num(v) - 1;
  if (lastRow < 1 || lastCol < 1) throw EOleError(u"The sheet reports no used range");
  auto clampStart = [](long long v, long long last) { return v <= -1 ? 0 : std::min(v, last - 1); };
  auto clampEnd = [](long long v, long long last) { return v <= -1 || v > last - 1 ? last - 1 : v; };
  long long sr = clampStart(FStartRow, lastRow), sc = clampStart(FStartCol, lastCol);
  long long er = clampEnd(FEndRow, lastRow), ec = clampEnd(FEndCol, lastCol);
  // A start after the end, or more than the grid or the budget takes.
  if (er < sr || ec < sc) throw EOleError(u"The range starts after its end");
  long long nRows = er - sr + 1, nCols = ec - sc + 1;
  if (nRows > INT32_MAX / 2 || nCols > 1000000 || nRows * nCols > SpreadsheetImportCellBudget())
    throw EOleError(u"The range holds more cells than the import takes");
  FStartRow = static_cast<int>(sr);
  FStartCol = static_cast<int>(sc);
  FRows = static_cast<int>(nRows);
  FCols = static_cast<int>(nCols);
  long long m = nRows + nCols + nRows * nCols;
  TExchangeProgress P(G, FBar, static_cast<int>(std::min<long long>(m, INT32_MAX)));
  // The application's own sheet is read straight from its models, with the
  // answers its members give; another server's member by member.
  const TXlsSheetModel model = SheetModelOfObject(FSheet);
  RunThenClose(P, FApp, FBook, [&] {
    FDpi = ScreenDpi();
    FLineColor = G.GetLineColor();
    if (model)
      ReadSizes(P, model);
    else
      ReadSizes(P);
    FCells.clear();
    FCells.resize(static_cast<size_t>(FRows) * static_cast<size_t>(FCols));
    FCovered.assign(FCells.size(), 0);
    if (model) {
      ReadCells(P, model);
      return;
    }
    for (int r = 0; r < FRows; ++r)
      for (int c = 0; c < FCols; ++c) ReadCell(P, r, c);
  });
  // The workbook goes before the grid fills: the import's peak is the
  // workbook or the grid, not both.
  FSheet = OleVariant();
  FBook = OleVariant();
  FApp = OleVariant();
}

void TGridImport::ReadSizes(TExchangeProgress& P) {
  FWidths.assign(static_cast<size_t>(FCols), std::nullopt);
  for (int i = 0; i < FCols; ++i) {
    OleVariant w = FSheet.Get(u"Columns", {FStartCol + i + 1}).Get(u"Width");
    if (HasValue(w)) FWidths[static_cast<size_t>(i)] = TCustomVeltGrid::RoundToInt(w.Value().AsDouble() / 72 * FDpi) + 3;
    P.Step();
    P.Messages();
  }
  FHeights.assign(static_cast<size_t>(FRows), std::nullopt);
  for (int i = 0; i < FRows; ++i) {
    OleVariant h = FSheet.Get(u"Rows", {FStartRow + i + 1}).Get(u"RowHeight");
    if (HasValue(h)) FHeights[static_cast<size_t>(i)] = TCustomVeltGrid::RoundToInt(FDpi * (h.Value().AsDouble() / 72)) + 3;
    P.Step();
    P.Messages();
  }
}

void TGridImport::ReadSizes(TExchangeProgress& P, const TXlsSheetModel& M) {
  FWidths.assign(static_cast<size_t>(FCols), std::nullopt);
  for (int i = 0; i < FCols; ++i) {
    FWidths[static_cast<size_t>(i)] =
        TCustomVeltGrid::RoundToInt(XlsColumnPoints(*M.Sheet, FStartCol + i) / 72 * FDpi) + 3;
    P.Step();
    P.Messages();
  }
  FHeights.assign(static_cast<size_t>(FRows), std::nullopt);
  for (int i = 0; i < FRows; ++i) {
    FHeights[static_cast<size_t>(i)] = TCustomVeltGrid::RoundToInt(FDpi * (M.Sheet->RowHeight(FStartRow + i) / 72)) + 3;
    P.Step();
    P.Messages();
  }
}

namespace {

// Whether a formula's stored result is TRUE, FALSE or an error value.
bool ShownAsResult(const Variant& r) {
  if (r.VarType() == varBoolean) return true;
  if (!VarIsStr(r)) return false;
  static const char16_t* const kErrors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                            u"#NAME?", u"#NUM!",   u"#N/A",    u"#GETTING_DATA"};
  const UnicodeString t = r.AsString();
  for (const char16_t* e : kErrors)
    if (t == e) return true;
  return false;
}

bool ShownAsResult(const OleVariant& Result) { return !Result.IsObject() && ShownAsResult(Result.Value()); }

// A plain cell's text as the sheet shows it, without the padding of its
// number format.
UnicodeString ShownText(const TXlsWorkbook& Book, const TXlsCell* Cell) {
  if (!Cell) return UnicodeString();
  return XlsFormatValue(Cell->Value, ImportShownFormat(Book.StyleOf(Cell).NumberFormat), Book.Date1904);
}

// The text another server showed for a cell, without the padding of the
// cell's number format: when the text is what the value shows through the
// format, the value shown through it without padding.
UnicodeString WithoutPadding(const OleVariant& Cell, const UnicodeString& Text) {
  const OleVariant f = Cell.Get(u"NumberFormat");
  if (!HasValue(f) || !VarIsStr(f.Value())) return Text;
  const UnicodeString format = f.Value().AsString(), shown = ImportShownFormat(format);
  if (shown == format) return Text;
  const OleVariant value = Cell.Get(u"Value");
  if (!HasValue(value)) return Text;
  for (bool date1904 : {false, true})
    if (XlsFormatValue(value.Value(), format, date1904) == Text) return XlsFormatValue(value.Value(), shown, date1904);
  return Text;
}

}  // namespace

void TGridImport::ReadCells(TExchangeProgress& P, const TXlsSheetModel& M) {
  const TXlsWorkbook& book = *M.Book;
  const TXlsSheet& sheet = *M.Sheet;
  FAnyBorders = std::any_of(book.Styles.begin(), book.Styles.end(), [](const TXlsStyle& st) {
    return std::any_of(std::begin(st.Borders), std::end(st.Borders), [](const TXlsBorder& b) { return b.Visible(); });
  });
  FPlainStyles.assign(book.Styles.size() * 2, -1);
  // The cells of one sheet row, by the column within the range.
  std::vector<const TXlsCell*> row(static_cast<size_t>(FCols));
  for (int r = 0; r < FRows; ++r) {
    const int sr = FStartRow + r;
    std::fill(row.begin(), row.end(), nullptr);
    sheet.Cells.ForEachIn(TXlsArea{sr, FStartCol, sr, FStartCol + FCols - 1},
                          [&](int, int c, const TXlsCell& cell) { row[static_cast<size_t>(c - FStartCol)] = &cell; });
    for (int c = 0; c < FCols; ++c) {
      const int sc = FStartCol + c;
      const TXlsCell* one = row[static_cast<size_t>(c)];
      const size_t at = static_cast<size_t>(r) * static_cast<size_t>(FCols) + static_cast<size_t>(c);
      TCellRead& cell = FCells[at];
      const bool covered = FCovered[at] != 0;
      if (!covered) {
        cell.Styled = true;
        bool handled = false;
        if (G.OnImportCell) {
          UnicodeString value = XlsFormulaOf(one);
          G.OnImportCell(&G, sr, sc, value, handled);
          P.CheckAlive();
          if (handled) cell.Text = FTexts.Add(value);
        }
        // A logical or an error result is shown as the program shows it:
        // the grid's formulas know neither.
        if (!handled)
          cell.Text = FTexts.Add(one && !one->Formula.empty() && !ShownAsResult(one->Value) ? XlsFormulaOf(one)
                                                                                           : ShownText(book, one));
        if (auto it = sheet.Comments.find({sr, sc}); it != sheet.Comments.end()) {
          Extra(cell).Hint = static_cast<int>(FHints.size());
          FHints.push_back(it->second);
        }
        // A span only from the top-left cell of a merge, clipped to the range.
        if (const TXlsArea* area = sheet.MergeAt(sr, sc); area && area->Top == sr && area->Left == sc) {
          TCellExtra& span = Extra(cell);
          span.Rows = static_cast<int>(std::clamp<long long>(area->Bottom - area->Top + 1, 1, FRows - r));
          span.Cols = static_cast<int>(std::clamp<long long>(area->Right - area->Left + 1, 1, FCols - c));
          for (int i = 0; i < span.Rows; ++i)
            for (int j = 0; j < span.Cols; ++j)
              if (i || j) FCovered[at + static_cast<size_t>(i) * static_cast<size_t>(FCols) + static_cast<size_t>(j)] = 1;
        }
      }
      if (++FVisited % 64 == 1) P.Messages();
      cell.Style = ModelStyle(M, one, sr, sc, covered);
      P.Step();
    }
  }
}

// The style a position reads as: its cell's style (alignment, wrap, shrink,
// font and fill unless a merge covers it) and the four edges it shows.
int TGridImport::ModelStyle(const TXlsSheetModel& M, const TXlsCell* Cell, int r, int c, bool Covered) {
  const TXlsWorkbook& book = *M.Book;
  TModelKey key{CellStyleIndex(book, Cell), Covered, {-1, -1, -1, -1}};
  const TXlsStyle& own = book.Styles[static_cast<size_t>(key.Style)];
  bool plain = true;
  if (FAnyBorders) {
    for (int i = 0; i < 4; ++i) {
      if (own.Borders[i].Visible()) continue;
      const int nr = r + (i == 1 ? -1 : i == 2 ? 1 : 0), nc = c + (i == 0 ? -1 : i == 3 ? 1 : 0);
      if (nr < 0 || nc < 0 || nr >= XlsMaxRows || nc >= XlsMaxCols) continue;
      const int n = CellStyleIndex(book, M.Sheet->Find(nr, nc));
      if (book.Styles[static_cast<size_t>(n)].Borders[3 - i].Visible()) {
        key.Neighbours[i] = n;
        plain = false;
      }
    }
  }
  int* known = nullptr;
  if (plain) {
    known = &FPlainStyles[static_cast<size_t>(key.Style) * 2 + (Covered ? 1 : 0)];
    if (*known >= 0) return *known;
  } else if (auto it = FModelStyles.find(key); it != FModelStyles.end()) {
    return it->second;
  }
  TStyleRead style;
  if (!Covered) {
    style.HAlign = own.HorizontalAlignment;
    style.VAlign = own.VerticalAlignment;
    style.Wrap = own.WrapText;
    style.Shrink = own.ShrinkToFit;
    style.Font = {own.Font.Name,   own.Font.Size,          static_cast<int>(own.Font.Color), own.Font.Bold,
                  own.Font.Italic, own.Font.Strikethrough, own.Font.Underline};
    style.Back = static_cast<TColor>(static_cast<std::int64_t>(static_cast<int>(own.Fill.value_or(0xFFFFFF))));
  }
  const int fill = own.Fill ? XlsNearestColorIndex(*own.Fill) : xlNone;
  int k = 0;
  for (int e : {7, 8, 10, 9}) {
    const int i = e - xlEdgeLeft;
    const TXlsBorder& b = key.Neighbours[i] >= 0 ? book.Styles[static_cast<size_t>(key.Neighbours[i])].Borders[3 - i]
                                                 : own.Borders[i];
    const auto color = static_cast<TColor>(static_cast<std::int64_t>(static_cast<int>(b.Color.value_or(0))));
    style.Edges[k++] = ImportedEdge(b.Weight, b.LineStyle, color, FLineColor, fill);
  }
  const int index = StyleIndex(style);
  if (known) *known = index;
  else FModelStyles.emplace(key, index);
  return index;
}

void TGridImport::ReadCell(TExchangeProgress& P, int r, int c) {
  int sr = FStartRow + r + 1, sc = FStartCol + c + 1;
  size_t at = static_cast<size_t>(r) * static_cast<size_t>(FCols) + static_cast<size_t>(c);
  TCellRead& cell = FCells[at];
  TStyleRead style;
  // One range object serves every member read of the position.
  OleVariant one = FSheet.Get(u"Cells", {sr, sc});
  if (!FCovered[at]) {
    cell.Styled = true;
    bool handled = false;
    if (G.OnImportCell) {
      OleVariant f = one.Get(u"Formula");
      UnicodeString value = HasValue(f) ? f.Value().AsString() : UnicodeString();
      G.OnImportCell(&G, sr - 1, sc - 1, value, handled);
      P.CheckAlive();
      if (handled) cell.Text = FTexts.Add(value);
    }
    if (!handled) {
      const OleVariant& x = one;
      OleVariant hf = x.Get(u"HasFormula");
      OleVariant v;
      if (HasValue(hf) && hf.Value().AsBoolean()) {
        // A logical or an error result is shown as the program shows it:
        // the grid's formulas know neither.
        v = ShownAsResult(x.Get(u"Value")) ? x.Get(u"Text") : x.Get(u"Formula");
      } else {
        v = x.Get(u"Text");
      }
      if (!HasValue(v)) v = x.Get(u"Value");
      UnicodeString text = HasValue(v) ? v.Value().AsString() : UnicodeString();
      if (text.find(u' ') != UnicodeString::npos && !(HasValue(hf) && hf.Value().AsBoolean()))
        text = WithoutPadding(x, text);
      cell.Text = FTexts.Add(text);
    }
    OleVariant comment = one.Get(u"Comment");
    if (comment.IsObject()) {
      OleVariant t = comment.Get(u"Text");
      Extra(cell).Hint = static_cast<int>(FHints.size());
      FHints.push_back(HasValue(t) ? t.Value().AsString() : UnicodeString());
    }
    // A span only from the top-left cell of a merge, clipped to the range.
    OleVariant area = one.Get(u"MergeArea");
    auto count = [](const OleVariant& v) { return HasValue(v) ? static_cast<long long>(v.Value().AsDouble()) : 1LL; };
    long long cols = count(area.Get(u"Columns").Get(u"Count")), rows = count(area.Get(u"Rows").Get(u"Count"));
    if (rows > 1 || cols > 1) {
      OleVariant top = area.Get(u"Row"), left = area.Get(u"Column");
      if (HasValue(top) && HasValue(left) && (top.Value().AsInteger() != sr || left.Value().AsInteger() != sc))
        rows = cols = 1;
    }
    rows = std::clamp<long long>(rows, 1, FRows - r);
    cols = std::clamp<long long>(cols, 1, FCols - c);
    if (rows > 1 || cols > 1) {
      TCellExtra& span = Extra(cell);
      span.Rows = static_cast<int>(rows);
      span.Cols = static_cast<int>(cols);
    }
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j)
        if (i || j) FCovered[at + static_cast<size_t>(i) * static_cast<size_t>(FCols) + static_cast<size_t>(j)] = 1;
    style.HAlign = one.Get(u"HorizontalAlignment");
    style.VAlign = one.Get(u"VerticalAlignment");
    style.Wrap = one.Get(u"WrapText");
    style.Shrink = one.Get(u"ShrinkToFit");
    style.Font = ReadFont(one);
    OleVariant back = one.Get(u"Interior").Get(u"Color");
    style.Back = HasValue(back) ? static_cast<TColor>(back.Value().AsInt64()) : 0xFFFFFF;
  }
  // Messages between positions, though not at every one: the reads are
  // quick, a look at the queue is not.
  if (++FVisited % 64 == 1) P.Messages();
  const int fill = ReadFillIndex(one);
  int k = 0;
  for (int e : {7, 8, 10, 9}) style.Edges[k++] = ReadCellBorder(e, one, FLineColor, fill);
  cell.Style = StyleIndex(style);
  P.Step();
}

int TGridImport::StyleIndex(const TStyleRead& Style) {
  const std::uint64_t h = HashStyle(Style);
  auto [lo, hi] = FStyleIndex.equal_range(h);
  for (auto it = lo; it != hi; ++it)
    if (SameStyle(FStyles[static_cast<size_t>(it->second)], Style)) return it->second;
  const int index = static_cast<int>(FStyles.size());
  FStyles.push_back(Style);
  FStyleIndex.emplace(h, index);
  return index;
}

// The alignment a cell takes where the workbook keeps the current one: its
// column's, which the import leaves as the cleared grid has it.
void TGridImport::ColumnAlignments() {
  FColumnAlignments.assign(static_cast<size_t>(FCols), {plat::taLeftJustify, vtaCenter});
  for (int c = 0; c < G.GetCols() && c < FCols; ++c)
    if (TVeltColumn* column = G.Columns(c))
      FColumnAlignments[static_cast<size_t>(c)] = {column->GetHorAlignment(), column->GetVerAlignment()};
}

// The cells fill inside an operation scope: the structure edits their
// handlers (OnGetText, OnSetText, OnChange) ask for wait for the content to
// be in, so a cell stays while it is filled. A handler may free the grid:
// every call that can run one is followed by a look.
bool TGridImport::Apply() {
  const TEventToken token = G.EventToken();
  auto gone = [&] { return !token.GridAlive(); };
  G.Clear();
  if (gone()) return false;
  G.SetRows(FRows);
  if (gone()) return false;
  G.SetCols(FCols);
  if (gone()) return false;
  for (int i = 0; i < FCols && i < G.GetCols(); ++i)
    if (FWidths[static_cast<size_t>(i)]) {
      G.SetColWidth(i, *FWidths[static_cast<size_t>(i)]);
      if (gone()) return false;
    }
  for (int i = 0; i < FRows && i < G.GetRows(); ++i)
    if (FHeights[static_cast<size_t>(i)]) {
      G.SetRowHeight(i, *FHeights[static_cast<size_t>(i)]);
      if (gone()) return false;
    }
  ColumnAlignments();
  if (gone()) return false;
  TOperationScope scope(G);
  // Cells of equal font share one, made from the grid's font the first
  // time a style naming it is met: a font object per cell would cost
  // more than the rest of the cell together. A style whose font equals the
  // grid's gives none, and its cells show the grid's. A later change of
  // one cell's font copies it first (TCellInfo::GetFont).
  using TFontKey = std::tuple<UnicodeString, int, TColor, std::uint64_t, int, int, int>;
  auto keyOf = [](const TFont& f) {
    return TFontKey{f.GetName(), f.GetHeight(), f.GetColor(), f.GetStyle().Word(0),
                    f.GetCharset(), static_cast<int>(f.GetPitch()), f.GetOrientation()};
  };
  const TFontKey gridKey = keyOf(*G.GetFont());
  std::map<TFontKey, TCellFontRef> fonts;
  std::vector<const TCellFontRef*> styleFonts(FStyles.size(), nullptr);
  const TCellFontRef none;
  auto fontOf = [&](int style) -> const TCellFontRef& {
    const TCellFontRef*& known = styleFonts[static_cast<size_t>(style)];
    if (!known) {
      TCellFontRef font;
      font.Make();
      font->Assign(G.GetFont());
      ApplyFont(font.get(), FStyles[static_cast<size_t>(style)].Font);
      TFontKey key = keyOf(*font.get());
      if (key == gridKey)
        known = &none;
      else
        known = &fonts.try_emplace(std::move(key), std::move(font)).first->second;
    }
    return *known;
  };
  // Cells of equal style share one record. A row is final once the row
  // below it is in (a cell's frames reach the row above), and then its
  // records are shared.
  TCellRecPool records;
  auto share = [&](int r) {
    for (int c = 0; c < G.GetCols() && c < FCols; ++c)
      if (TCellInfo* cell = G.PeekCell(r, c)) cell->ShareRecord(records);
  };
  int r = 0;
  for (; r < G.GetRows() && r < FRows; ++r) {
    for (int c = 0; c < G.GetCols() && c < FCols; ++c) {
      const TCellRead& in = FCells[static_cast<size_t>(r) * static_cast<size_t>(FCols) + static_cast<size_t>(c)];
      const TStyleRead& st = FStyles.at(static_cast<size_t>(in.Style));
      TCellInfo* cell = G.Cells(r, c);
      if (gone()) return false;
      if (!cell) continue;
      const bool drawn = in.Styled && cell->GetNeedDraw();
      if (gone()) return false;
      if (drawn) {
        const TCellExtra& extra = ExtraOf(in);
        if (extra.Hint >= 0) cell->SetHint(FHints[static_cast<size_t>(extra.Hint)]);
        if (gone()) return false;
        cell->SetText(FTexts.Get(in.Text));
        if (gone()) return false;
        cell->SetCellType(ctEdit);
        // A span of one on a cell that spans one changes nothing: the cell
        // is not given a record for it.
        if (extra.Cols != 1 || cell->GetCols() != 1) cell->SetCols(extra.Cols);
        if (extra.Rows != 1 || cell->GetRows() != 1) cell->SetRows(extra.Rows);
        const auto& [hor, ver] = FColumnAlignments[static_cast<size_t>(c)];
        cell->SetHorAlignment(HorAlignmentFromCode(st.HAlign, hor));
        cell->SetVerAlignment(VerAlignmentFromCode(st.VAlign, ver));
        if (HasValue(st.Wrap)) cell->SetWordWrap(st.Wrap.Value().AsBoolean());
        if (HasValue(st.Shrink)) cell->SetShrinkToFit(st.Shrink.Value().AsBoolean());
        if (cell->PeekFont())
          ApplyFont(cell->GetFont(), st.Font);
        else
          cell->ShareFont(fontOf(in.Style));
        cell->SetBackColor(st.Back);
        if (gone()) return false;
      }
      int k = 0;
      for (int e : {7, 8, 10, 9}) ApplyCellBorder(cell, e, st.Edges[k++]);
      if (gone()) return false;
    }
    if (r > 0) share(r - 1);
  }
  if (r > 0) share(r - 1);
  return true;
}

}  // namespace

// Replaces the grid's content with rows StartRow..EndRow and columns
// StartCol..EndCol (zero-based; -1 for the used area's edges) of sheet
// SheetIndex; false when any step failed, and then the grid is as it was.
bool TCustomVeltGrid::ImportFromExcel(const UnicodeString& FileName, int StartRow, int StartCol, int EndRow,
                                      int EndCol, int SheetIndex, TProgressBar* ProgressBar) {
  TExchangeGuard guard(this);
  if (!guard.Entered()) return false;
  // Asked for by a handler of a running operation, the import would fill
  // the grid under it and its own Clear would wait: it is refused, the grid
  // as it was (GridEvents.h, rule 6).
  Queue().RefuseInOperation(u"ImportFromExcel");
  auto token = EventToken();
  if (GetEditorMode()) HideEditor();
  TGridImport import(*this, FileName, StartRow, StartCol, EndRow, EndCol, SheetIndex, ProgressBar);
  {
    // The read raises OnImportCell and the progress and lets messages
    // through: the structure edits their handlers ask for wait for the
    // read's end, and then the import's content replaces the grid's.
    TOperationScope Scope(*this);
    try {
      import.Read();
    } catch (const std::exception&) {
      return false;
    }
    if (!Scope.GridAlive()) return false;
  }
  if (!token.GridAlive()) return false;
  BeginUpdate();
  try {
    SetColor(0xFFFFFF);
    if (!token.GridAlive() || !import.Apply()) return false;
  } catch (...) {
    if (token.GridAlive()) EndUpdate();
    throw;
  }
  if (!token.GridAlive()) return false;
  EndUpdate();
  if (!token.GridAlive()) return false;
  SetPosition(0, SB_HORZ);
  SetPosition(0, SB_VERT);
  FLeftOff = FGeometry->LeftSpace;
  FTopOff = FGeometry->TopSpace;
  CalViewRegion();
  if (FGeometry->ShowPagesLine) GetPages();
  Invalidate();
  return true;
}

bool TCustomVeltGrid::ImportFromExcel(const UnicodeString& FileName, TProgressBar* ProgressBar) {
  Queue().RefuseInOperation(u"ImportFromExcel");
  if (GetEditorMode()) HideEditor();
  return ImportFromExcel(FileName, 0, 0, -1, -1, 0, ProgressBar);
}

}  // namespace velt
