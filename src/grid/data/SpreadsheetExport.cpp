// Exporting the grid into a workbook through the spreadsheet application
// (TCustomVeltGrid::ExportToExcel).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "foundation/StreamItems.h"
#include "foundation/zlib_Veltlib.h"
#include "grid/CellInfo.h"
#include "grid/GridFormulaText.h"
#include "grid/VeltGrid.h"
#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/data/SpreadsheetCodes.h"
#include "grid/data/SpreadsheetExchangeInternal.h"
#include "platform/spreadsheet/XlsxFile.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace velt {

using namespace plat;

// ---- Shared by export and import --------------------------------------------------

namespace {
std::set<const TCustomVeltGrid*>& BusyGrids() {
  static std::set<const TCustomVeltGrid*> s;
  return s;
}
}  // namespace

TExchangeGuard::TExchangeGuard(const TCustomVeltGrid* Grid) : FGrid(Grid) {
  FEntered = BusyGrids().insert(Grid).second;
}

TExchangeGuard::~TExchangeGuard() {
  if (FEntered) BusyGrids().erase(FGrid);
}

TExchangeProgress::TExchangeProgress(TCustomVeltGrid& Grid, TProgressBar* Bar, int Max)
    : FGrid(Grid), FToken(Grid.EventToken()), FBar(Bar), FMax(Max) {
  FCursor = Screen->GetCursor();
  Screen->SetCursor(crAppStart);
  if (FBar) {
    FBar->SetPosition(0);
    FBar->SetMin(0);
    FBar->SetMax(Max);
    FWasHidden = !FBar->GetVisible();
    FBar->SetVisible(true);
  }
}

void TExchangeProgress::Step() {
  if (FBar) FBar->SetPosition(FBar->GetPosition() + 1);
  if (Alive() && FGrid.OnImportExportProgress) {
    ++FCount;
    FGrid.OnImportExportProgress(&FGrid, FMax, FCount);
    CheckAlive();
  }
}

void TExchangeProgress::Messages() {
  Application->ProcessMessages();
  CheckAlive();
}

void TExchangeProgress::CheckAlive() const {
  if (!Alive()) throw EAbort(u"The grid went during the exchange");
}

void TExchangeProgress::Close() {
  Screen->SetCursor(FCursor);
  if (FBar) {
    FBar->SetPosition(FBar->GetMax());
    if (FWasHidden) FBar->SetVisible(false);
  }
  if (Alive() && FGrid.OnImportExportProgress) FGrid.OnImportExportProgress(&FGrid, FMax, FMax);
}

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

void CloseWorkbook(const OleVariant& App, const OleVariant& Book) {
  Book.Set(u"Saved", true);
  Book.Call(u"Close");
  App.Get(u"WorkBooks").Call(u"Close");
  App.Call(u"Quit");
}

void RunThenClose(TExchangeProgress& P, const OleVariant& App, const OleVariant& Book,
                  const std::function<void()>& Body) {
  try {
    Body();
  } catch (...) {
    P.Close();
    try {
      CloseWorkbook(App, Book);
    } catch (const std::exception&) {
      // The first failure is the one that counts.
    }
    throw;
  }
  P.Close();
  CloseWorkbook(App, Book);
}

// ---- Export --------------------------------------------------------------------------

namespace {

// What a cell's alignment, wrap, font, shrink and fill set on its range.
struct TCellLook {
  int HAlign = 0;
  TVerAlignment VAlign = vtaCenter;
  bool Wrap = false, Shrink = false;
  UnicodeString FontName;
  int FontSize = 0;
  TColor FontColor = 0, Fill = 0;
  TFontStyles FontStyle;
  bool operator==(const TCellLook& o) const {
    return HAlign == o.HAlign && VAlign == o.VAlign && Wrap == o.Wrap && Shrink == o.Shrink &&
           FontName == o.FontName && FontSize == o.FontSize && FontColor == o.FontColor && Fill == o.Fill &&
           FontStyle == o.FontStyle;
  }
};

TCellLook LookOf(TCellInfo* Cell, TFont* GridFont, TColor Fill) {
  TFont* font = Cell->PeekFont() ? Cell->PeekFont() : GridFont;
  TCellLook l;
  l.HAlign = HorAlignmentCode(Cell->GetHorAlignment());
  l.VAlign = Cell->GetVerAlignment();
  l.Wrap = Cell->GetWordWrap() || Cell->GetAutoHeight();
  l.Shrink = Cell->GetShrinkToFit();
  l.FontName = font->GetName();
  l.FontSize = font->GetSize();
  l.FontColor = font->GetColor();
  l.FontStyle = font->GetStyle();
  l.Fill = Fill;
  return l;
}

// Sets Look on Range (a range, or a style).
void ExportLook(const TCellLook& Look, const OleVariant& Range) {
  Range.Set(u"HorizontalAlignment", Look.HAlign);
  Range.Set(u"VerticalAlignment", VerAlignmentArg(Look.VAlign));
  Range.Set(u"WrapText", Look.Wrap);
  OleVariant f = Range.Get(u"Font");
  f.Set(u"Name", Look.FontName);
  f.Set(u"Size", Look.FontSize);
  f.Set(u"Color", static_cast<int>(Look.FontColor));
  ExportFontStyle(f, Look.FontStyle);
  Range.Set(u"ShrinkToFit", Look.Shrink);
  f.Set(u"Underline", Look.FontStyle.Contains(fsUnderline) ? 2 : 1);
  ExportFill(Range, Look.Fill);
}

// Everything a lone cell's range is given besides its content: cells of
// equal styles share one named style of the workbook, made once.
struct TStyleKey {
  TCellLook Look;
  UnicodeString NumberFormat;
  bool Edged = false;  // the edges are set
  TEdgeExport Edges[4];  // 7, 8, 10, 9
  bool operator==(const TStyleKey&) const = default;
};

struct TStyleKeyHash {
  std::size_t operator()(const TStyleKey& k) const noexcept {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ULL; };
    const TCellLook& l = k.Look;
    mix(static_cast<std::uint64_t>(l.HAlign));
    mix(static_cast<std::uint64_t>(l.VAlign) * 4 + (l.Wrap ? 2 : 0) + (l.Shrink ? 1 : 0));
    for (char16_t c : l.FontName) mix(c);
    mix(static_cast<std::uint64_t>(l.FontSize));
    mix(static_cast<std::uint64_t>(l.FontColor));
    mix(static_cast<std::uint64_t>(l.Fill));
    for (TFontStyle st : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) mix(l.FontStyle.Contains(st) ? 1 : 0);
    for (char16_t c : k.NumberFormat) mix(c);
    mix(k.Edged ? 1 : 0);
    for (const TEdgeExport& e : k.Edges) {
      mix(static_cast<std::uint64_t>(e.Color) * 4 + (e.SetColor ? 2 : 0) + (e.SmallLineStyle ? 1 : 0));
      mix(static_cast<std::uint64_t>(e.LineStyle) * 8 + static_cast<std::uint64_t>(e.Weight));
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

class TGridExport {
 public:
  TGridExport(TCustomVeltGrid& G, const UnicodeString& FileName, const UnicodeString& Title, TFont* TitleFont,
              bool GridLines, TProgressBar* Bar, bool Pictures, int SheetIndex, const UnicodeString& SheetName)
      : G(G), FFile(FileName), FTitle(Title), FTitleFont(TitleFont), FGridLines(GridLines), FBar(Bar),
        FPictures(Pictures), FSheetIndex(SheetIndex), FSheetName(SheetName) {}
  void Run();

 private:
  void OpenSheet();
  void Sizes(TExchangeProgress& P);
  void TitleAndHeadings();
  void ExportCell(TExchangeProgress& P, int r, int c);
  // The named style holding Key, made on first use.
  UnicodeString StyleFor(const TStyleKey& Key);
  // What a formula exported shows in the grid.
  struct TShown {
    bool Error = false;
    Variant Value;  // Empty: the grid shows no result
  };
  bool CellContent(TExchangeProgress& P, TCellInfo* cell, bool bare, int r, int c, UnicodeString& T, bool& formula,
                   UnicodeString& format, TShown& shown);
  // Whether (sr, sc) lies in an area this export merged.
  bool InMergedArea(int sr, int sc);
  void ExportPicture(TCellInfo* Cell, int r, int c, TColor Colour, const OleVariant& Range);
  UnicodeString MapFormula(const UnicodeString& T, bool& NamesSkipped) const;
  UnicodeString Letters(int sc) const { return TCustomVeltGrid::ColToText(sc - 1); }
  // "B3:C4" for sheet rows and columns counted from 1 (as Letters and
  // IntToStr spell them, written in one buffer).
  static UnicodeString AreaLabel(int sr1, int sc1, int sr2, int sc2) {
    char16_t buf[48];
    size_t n = 0;
    auto label = [&](int sr, int sc) {
      char16_t rev[24];
      size_t k = 0;
      for (long long c = sc; c > 0; c = (c - 1) / 26) rev[k++] = static_cast<char16_t>(u'A' + (c - 1) % 26);
      while (k) buf[n++] = rev[--k];
      long long r = sr;
      if (r < 0) {
        buf[n++] = u'-';
        r = -r;
      }
      do rev[k++] = static_cast<char16_t>(u'0' + r % 10);
      while ((r /= 10) > 0);
      while (k) buf[n++] = rev[--k];
    };
    label(sr1, sc1);
    buf[n++] = u':';
    label(sr2, sc2);
    return UnicodeString(buf, n);
  }

  TCustomVeltGrid& G;
  UnicodeString FFile, FTitle;
  TFont* FTitleFont;
  bool FGridLines;
  TProgressBar* FBar;
  bool FPictures;
  int FSheetIndex;
  UnicodeString FSheetName;
  OleVariant FApp, FBook, FSheet;
  bool FExisted = false;
  int FOff = 0, FDpi = 96, FExportedCols = 0, FExportedRows = 0;
  // Sheet row (column) of each grid row (column), -1 when skipped.
  std::vector<int> FSheetRow, FSheetCol;
  std::unique_ptr<TBitmap> FImage, FCut;
  OleVariant FStyles;
  std::unordered_map<TStyleKey, UnicodeString, TStyleKeyHash> FStyleNames;
  // The names of the workbook's named styles before the export, in upper
  // case, and the number of the last name given.
  std::unordered_set<UnicodeString> FTakenNames;
  int FStyleNumber = 0;
  // The areas merged so far that reach the row being exported.
  std::vector<std::array<int, 4>> FMerged;  // top, left, bottom, right
};

void TGridExport::OpenSheet() {
  Application->ProcessMessages();
  FApp = CreateOleObject(u"Excel.Application");
  FBook = CreateOleObject(u"Excel.Sheet");
  FExisted = FileExists(FFile);
  if (FExisted) {
    FApp.Get(u"WorkBooks").Call(u"Open", {FFile});
    FBook = FApp.Get(u"ActiveWorkBook");
  } else {
    FBook = FApp.Get(u"WorkBooks").Get(u"Add");
  }
  if (FSheetIndex < 1) FSheetIndex = 0;
  int needed = FSheetIndex + 1;
  auto count = [&] { return FBook.Get(u"Sheets").Get(u"Count").Value().AsInteger(); };
  if (FExisted && count() > 1 && FSheetIndex <= count() - 1) {
    // The target is replaced by an empty sheet of its name and place.
    FApp.Set(u"DisplayAlerts", false);
    OleVariant target = FBook.Get(u"Sheets", {FSheetIndex + 1});
    target.Call(u"Select");
    OleVariant fresh = FBook.Get(u"Sheets").Get(u"Add");
    UnicodeString name = target.Get(u"Name").Value().AsString();
    target.Call(u"Delete");
    fresh.Set(u"Name", name);
  }
  if (count() < needed) {
    // A new sheet goes before the selected one: each is added before the
    // last and the last moved before it, so the book's own sheets (a
    // single one too) keep their places and the new ones follow them.
    OleVariant held = FBook.Get(u"Sheets", {count()});
    held.Call(u"Select");
    int missing = needed - count();
    for (int i = 0; i < missing; ++i) {
      FBook.Get(u"Sheets").Get(u"Add");
      held.Call(u"Move", {FBook.Get(u"Sheets", {count() - 1})});
      held = FBook.Get(u"Sheets", {count()});
      held.Call(u"Select");
    }
  }
  FSheet = FBook.Get(u"Sheets", {FSheetIndex + 1});
  FSheet.Get(u"Cells").Call(u"Delete");
  if (!FSheetName.empty()) FSheet.Set(u"Name", FSheetName);
}

void TGridExport::Sizes(TExchangeProgress& P) {
  FDpi = ScreenDpi();
  OleVariant col1 = FSheet.Get(u"Columns", {1});
  col1.Set(u"ColumnWidth", 1);
  double w1 = col1.Get(u"Width").Value().AsDouble() / 72 * FDpi;
  col1.Set(u"ColumnWidth", 2);
  double w2 = col1.Get(u"Width").Value().AsDouble() / 72 * FDpi;
  double perChar = w2 - w1, pad = w1 - perChar;
  if (!(perChar > 0)) throw EOleError(u"The application reports no column width");
  FSheetCol.assign(static_cast<size_t>(G.GetCols()), -1);
  for (int c = 0; c < G.GetCols(); ++c) {
    bool visible = G.GetColVisible(c);
    if (visible || G.GetExportHiddenCol()) {
      int k = ++FExportedCols;
      FSheetCol[static_cast<size_t>(c)] = k;
      double w = visible ? G.GetColWidth(c) - pad : 0;
      if (visible && w > 0) FSheet.Get(u"Columns", {k}).Set(u"ColumnWidth", w / perChar);
      else FSheet.Get(u"Columns", {k}).Set(u"ColumnWidth", 0);
    }
    P.Step();
    P.Messages();
  }
  FOff = FTitle.empty() ? 0 : 1;
  if (G.GetGridType() == gtGrid) {
    if (TInnerPanel* panel = G.GetTopPanel())
      FSheet.Get(u"Rows", {FOff + 1}).Set(u"RowHeight", panel->GetHeight() / static_cast<double>(FDpi) * 72);
    ++FOff;
  }
  FSheetRow.assign(static_cast<size_t>(G.GetRows()), -1);
  for (int r = 0; r < G.GetRows(); ++r) {
    bool visible = G.GetRowVisible(r);
    if (visible || G.GetExportHiddenRow()) {
      int k = ++FExportedRows;
      FSheetRow[static_cast<size_t>(r)] = k + FOff;
      int h = visible ? std::min(400, TCustomVeltGrid::RoundToInt(G.GetRowHeight(r) / static_cast<double>(FDpi) * 72))
                      : 0;
      FSheet.Get(u"Rows", {k + FOff}).Set(u"RowHeight", h);
    }
    P.Step();
    P.Messages();
  }
}

void TGridExport::TitleAndHeadings() {
  if (!FTitle.empty()) {
    OleVariant cell = FSheet.Get(u"Cells", {1, 1});
    // "@", not the integer 64: a title of digits stays text.
    cell.Set(u"NumberFormatLocal", u"@");
    cell.Set(u"Value", FTitle);
    if (FTitleFont) ExportFont(cell, FTitleFont);
    OleVariant range = FSheet.Get(u"Range", {G.GetCellLabel(0, 0) + u":" + G.GetCellLabel(0, std::max(0, FExportedCols - 1))});
    range.Set(u"HorizontalAlignment", -4108);
    range.Set(u"VerticalAlignment", -4108);
    range.Call(u"Merge");
  }
  if (G.GetGridType() != gtGrid) return;
  for (int c = 0; c < G.GetCols(); ++c) {
    int k = c < static_cast<int>(FSheetCol.size()) ? FSheetCol[static_cast<size_t>(c)] : -1;
    TVeltColumn* col = G.Columns(c);
    if (k < 0 || !col) continue;
    TVeltColumnTitle* t = col->GetTitle();
    OleVariant cell = FSheet.Get(u"Cells", {FOff, k});
    cell.Set(u"NumberFormatLocal", u"@");
    cell.Set(u"Value", t->GetCaption());
    ExportFont(cell, t->GetFont());
    UnicodeString label = Letters(k) + IntToStr(FOff);
    OleVariant range = FSheet.Get(u"Range", {label + u":" + label});
    range.Set(u"HorizontalAlignment", HorAlignmentCode(t->GetAlignment()));
    range.Set(u"VerticalAlignment", -4108);
    ExportFill(range, t->GetColor());
  }
}

// A formula's references moved to where the rows and columns landed; a
// reference to a skipped row or column (or a range across one) sets
// NamesSkipped.
UnicodeString TGridExport::MapFormula(const UnicodeString& T, bool& NamesSkipped) const {
  auto sheetRow = [&](int r) {
    if (r < static_cast<int>(FSheetRow.size())) return FSheetRow[static_cast<size_t>(r)];
    return FExportedRows + FOff + 1 + (r - static_cast<int>(FSheetRow.size()));
  };
  auto sheetCol = [&](int c) {
    if (c < static_cast<int>(FSheetCol.size())) return FSheetCol[static_cast<size_t>(c)];
    return FExportedCols + 1 + (c - static_cast<int>(FSheetCol.size()));
  };
  // Ranges that pass over a skipped row or column.
  auto tokens = FormulaTokens(T, u"!%&()*+,-/:^");
  auto cellOf = [&](const UnicodeString& tok, int& r, int& c) {
    size_t d = 0;
    while (d < tok.size() && !(tok[d] >= u'0' && tok[d] <= u'9')) ++d;
    c = TCustomVeltGrid::TextToCol(tok.substr(0, d));
    r = StrToIntDef(tok.substr(d), 0) - 1;
    return c >= 0 && r >= 0;
  };
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i + 1] != u":" || !IsReferenceToken(tokens, i) || !IsReferenceToken(tokens, i + 2)) continue;
    int r1, c1, r2, c2;
    if (!cellOf(tokens[i], r1, c1) || !cellOf(tokens[i + 2], r2, c2)) continue;
    for (int r = std::min(r1, r2); r <= std::max(r1, r2) && r < static_cast<int>(FSheetRow.size()); ++r)
      if (FSheetRow[static_cast<size_t>(r)] < 0) NamesSkipped = true;
    for (int c = std::min(c1, c2); c <= std::max(c1, c2) && c < static_cast<int>(FSheetCol.size()); ++c)
      if (FSheetCol[static_cast<size_t>(c)] < 0) NamesSkipped = true;
  }
  return RewriteFormulaLabels(T, u"!%&()*+,-/:^", [&](int Col, int Row, const UnicodeString& Token) {
    if (Col < 0 || Row < 1) return Token;
    int sr = sheetRow(Row - 1), sc = sheetCol(Col);
    if (sr < 0 || sc < 0) {
      NamesSkipped = true;
      return Token;
    }
    return TCustomVeltGrid::ColToText(sc - 1) + IntToStr(sr);
  });
}

UnicodeString TGridExport::StyleFor(const TStyleKey& Key) {
  auto [it, fresh] = FStyleNames.try_emplace(Key);
  if (!fresh) return it->second;
  if (FStyles.IsEmpty()) {
    FStyles = FBook.Get(u"Styles");
    // The workbook's own named styles keep their names: ours are numbered
    // past any of theirs.
    const int held = FStyles.Get(u"Count").Value().AsInteger();
    for (int i = 1; i <= held; ++i)
      FTakenNames.insert(UpperCase(FStyles.Call(u"Item", {i}).Get(u"Name").Value().AsString()));
  }
  do {
    it->second = u"Velt export " + IntToStr(++FStyleNumber);
  } while (FTakenNames.count(UpperCase(it->second)));
  OleVariant style = FStyles.Call(u"Add", {it->second});
  ExportLook(Key.Look, style);
  style.Set(u"NumberFormatLocal", Key.NumberFormat);
  if (Key.Edged) {
    int k = 0;
    for (int e : {7, 8, 10, 9}) ApplyEdgeExport(Key.Edges[k++], e, style);
  }
  return it->second;
}

bool TGridExport::InMergedArea(int sr, int sc) {
  std::erase_if(FMerged, [&](const std::array<int, 4>& a) { return a[2] < sr; });
  return std::any_of(FMerged.begin(), FMerged.end(),
                     [&](const std::array<int, 4>& a) { return a[0] <= sr && a[1] <= sc && sc <= a[3]; });
}

void TGridExport::ExportPicture(TCellInfo* Cell, int r, int c, TColor Colour, const OleVariant& Range) {
  TRect R = Cell->GetRect();
  int w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (w <= 0 || h <= 0) return;
  if (!FImage) FImage = std::make_unique<TBitmap>();
  FImage->SetSize(w, h);
  FImage->GetCanvas()->GetBrush()->SetColor(Colour);
  FImage->GetCanvas()->FillRect(TRect(0, 0, w, h));
  TRect out(0, 0, 0, 0);
  if (G.PeekCell(r, c) == Cell) {
    G.DrawGraphic(FImage->GetCanvas(), Cell, TRect(0, 0, w, h), out, 0, 0);
  } else {
    bool fromData = false;
    G.DrawEmptyCellGraphic(FImage->GetCanvas(), r, c, TRect(0, 0, w, h), fromData, out);
  }
  // The graphic's place as (x, y, width, height).
  int gx = out.Left, gy = out.Top, gw = out.Right, gh = out.Bottom;
  if (gw <= 0 || gh <= 0) return;
  Range.Call(u"Select");
  // The cut of the cell goes to the application through a file of this
  // process alone, which leaves nothing behind.
  std::unique_ptr<plat::TFileStream> staged = CreatePrivateTempStream();
  const UnicodeString file = staged->GetFileName();
  if (!FCut) FCut = std::make_unique<TBitmap>();
  FCut->SetSize(gw, gh);
  FCut->GetCanvas()->GetBrush()->SetColor(Colour);
  FCut->GetCanvas()->FillRect(TRect(0, 0, gw, gh));
  FCut->GetCanvas()->CopyRect(TRect(0, 0, gw, gh), FImage->GetCanvas(), TRect(gx, gy, gx + gw, gy + gh));
  FCut->SaveToFile(file);
  FSheet.Get(u"Pictures").Call(u"Insert", {file}).Call(u"Select");
  OleVariant shape = FApp.Get(u"Selection").Get(u"ShapeRange");
  shape.Call(u"IncrementTop", {gy * 72.0 / FDpi});
  FApp.Get(u"Selection").Get(u"ShapeRange").Call(u"IncrementLeft", {gx * 72.0 / FDpi});
}

// The cell's text as exported (a formula's references moved), whether it
// is a formula, and its number format; false when OnGetText replaced the
// cell.
bool TGridExport::CellContent(TExchangeProgress& P, TCellInfo* cell, bool bare, int r, int c, UnicodeString& T,
                              bool& formula, UnicodeString& format, TShown& shown) {
  T = G.GetCellText(r, c);
  const UnicodeString own = T;
  if (G.OnGetText) {
    G.OnGetText(&G, r, c, T);
    P.CheckAlive();
    if (!bare && G.PeekCell(r, c) != cell) return false;
  }
  if (char pw = cell->GetPasswordChar()) T = UnicodeString(T.size(), static_cast<char16_t>(static_cast<unsigned char>(pw)));
  formula = IsFormulaText(T);
  UnicodeString reference = T;
  if (formula) {
    bool skipped = false;
    UnicodeString mapped = MapFormula(T, skipped);
    if (skipped) {
      // A formula naming a cell that is not exported goes as its value.
      T = VarToStr(cell->GetFormulaValue());
      formula = false;
    } else {
      T = mapped;
      reference = VarToStr(cell->GetFormulaValue());
      // The grid's result goes with its own formula; a formula a handler
      // put in its place has none here.
      if (!bare && own == cell->GetText() && IsFormulaText(cell->GetText())) {
        shown.Value = cell->GetFormulaValue();
        if (shown.Value.IsNull()) shown.Value = Variant();
        shown.Error = VarIsStr(shown.Value) && shown.Value.AsString() == u"#REF!" &&
                      cell->GetText().find(u"#REF!") != UnicodeString::npos;
      }
    }
  }
  bool number = formula || ExportsAsNumber(T);
  if (number && !formula && G.OnExportCell) {
    bool isString = false;
    G.OnExportCell(&G, r, c, isString);
    P.CheckAlive();
    number = !isString;
  }
  format = u"@";
  if (number) {
    TNumberFormatInput in{cell->GetValueType(), cell->GetThousandSeparators(), cell->GetDigits(),
                          cell->GetTrimZero(),  UnicodeToAnsi(T),            UnicodeToAnsi(reference),
                          G.GetCurrencySymbol()};
    format = ExportNumberFormat(in);
  }
  return true;
}

void TGridExport::ExportCell(TExchangeProgress& P, int r, int c) {
  int sr = FSheetRow[static_cast<size_t>(r)], sc = FSheetCol[static_cast<size_t>(c)];
  // Positions without a cell object answer as a bare cell of their column;
  // none is added to the grid.
  std::unique_ptr<TCellInfo> bare;
  TCellInfo* cell = G.PeekCell(r, c);
  if (!cell) {
    bare = std::make_unique<TCellInfo>(&G, r, c);
    cell = bare.get();
  }
  bool edgesDone = false;
  TColor colour = cell->GetBackColor();
  if (G.OnDrawCellColor && G.RowType(r) == 0) {
    G.OnDrawCellColor(&G, r, c, colour);
    P.CheckAlive();
  }
  if (TCellData* data = G.GetCellData()) {
    data->Init();
    if (G.OnGetCellData) {
      G.OnGetCellData(&G, r, c, data);
      P.CheckAlive();
    }
    if (data->GetData() != 0 && data->TestSet(CellDataFlag::BackColor)) colour = data->GetBackColor();
  }
  // A handler may have freed or replaced the cell: read it again.
  if (!bare) {
    cell = G.PeekCell(r, c);
    if (!cell) {
      bare = std::make_unique<TCellInfo>(&G, r, c);
      cell = bare.get();
    }
  }
  if (cell->GetNeedDraw()) {
    // The merge span counted in exported rows and columns.
    int rows = 0, cols = 0;
    // (A handler may have widened the merge past the sizes taken at the start.)
    const int rowsKnown = static_cast<int>(FSheetRow.size()), colsKnown = static_cast<int>(FSheetCol.size());
    for (int i = r; i < r + cell->GetRows() && i < G.GetRows() && i < rowsKnown; ++i)
      if (FSheetRow[static_cast<size_t>(i)] >= 0) ++rows;
    for (int j = c; j < c + cell->GetCols() && j < G.GetCols() && j < colsKnown; ++j)
      if (FSheetCol[static_cast<size_t>(j)] >= 0) ++cols;
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    const TCellLook look = LookOf(cell, G.GetFont(), colour);
    // A lone cell outside every merged area gets its whole style in one
    // call once its number format and edges are known; an area is merged
    // and styled member by member.
    const bool lone = rows == 1 && cols == 1 && !InMergedArea(sr, sc);
    OleVariant range;
    auto styleRange = [&] {
      range = FSheet.Get(u"Range", {AreaLabel(sr, sc, sr + rows - 1, sc + cols - 1)});
      range.Call(u"Merge");
      ExportLook(look, range);
    };
    if (!lone) {
      styleRange();
      FMerged.push_back({sr, sc, sr + rows - 1, sc + cols - 1});
    }
    OleVariant at = FSheet.Get(u"Cells", {sr, sc});
    if (!cell->GetHint().empty()) {
      at.Call(u"AddComment");
      at.Get(u"Comment").Set(u"Visible", false);
      at.Get(u"Comment").Call(u"Text", {cell->GetHint()});
    }
    UnicodeString T, format;
    bool formula = false;
    TShown shown;
    if (!CellContent(P, cell, bare != nullptr, r, c, T, formula, format, shown)) {
      // The handler replaced the cell: it is not ours to read further.
      if (lone) styleRange();
      return;
    }
    const bool picture = FPictures && (cell->PeekGraphic() || !G.PeekCell(r, c) || cell->GetCellType() == ctCheckBox ||
                                       cell->GetCellType() == ctRadioButton);
    if (lone && !picture) {
      // Nothing runs a handler from here to the edges: they are read now.
      TStyleKey key;
      key.Look = look;
      key.NumberFormat = format;
      TCellInfo* edged = bare ? cell : G.PeekCell(r, c);
      if (edged) {
        key.Edged = true;
        int k = 0;
        for (int e : {7, 8, 10, 9}) key.Edges[k++] = EdgeExport(edged, e, FGridLines);
      }
      at.Set(u"Style", StyleFor(key));
      edgesDone = true;
    } else {
      if (lone) styleRange();
      at.Set(u"NumberFormatLocal", format);
    }
    if (formula && G.RowType(r) != 0) T = GroupingRowFormula(T);
    if (formula) {
      at.Set(u"Formula", T);
      // What the grid shows is stored with it: readers that do not
      // calculate show the grid's result, not one made up.
      if (T.size() > 1) at.Set(shown.Error ? u"FormulaError" : u"FormulaResult", shown.Value);
    } else {
      at.Set(u"Value", T);
    }
    if (picture) {
      ExportPicture(cell, r, c, colour, range);
      P.Messages();
    }
  }
  if (edgesDone) return;
  OleVariant edge = FSheet.Get(u"Range", {AreaLabel(sr, sc, sr, sc)});
  if (!bare) cell = G.PeekCell(r, c);
  if (!cell) return;
  for (int e : {7, 8, 10, 9}) ExportCellBorder(cell, e, edge, FGridLines);
}

void TGridExport::Run() {
  OpenSheet();
  const long long rows = G.GetRows(), cols = G.GetCols();
  const long long m = cols + rows + cols * rows;
  TExchangeProgress P(G, FBar, static_cast<int>(std::min<long long>(m, INT32_MAX)));
  RunThenClose(P, FApp, FBook, [&] {
    Sizes(P);
    TitleAndHeadings();
    for (int r = 0; r < G.GetRows() && r < static_cast<int>(FSheetRow.size()); ++r) {
      if (FSheetRow[static_cast<size_t>(r)] < 0) continue;
      // Counts again at every position: messages and handlers may change them.
      for (int c = 0; c < G.GetCols() && c < static_cast<int>(FSheetCol.size()) && r < G.GetRows(); ++c) {
        if (FSheetCol[static_cast<size_t>(c)] < 0) continue;
        ExportCell(P, r, c);
        P.Step();
      }
    }
    FImage.reset();
    FCut.reset();
    if (FileExists(FFile)) FBook.Call(u"Save");
    else FBook.Call(u"SaveAs", {FFile});
  });
}

}  // namespace

// Writes the grid into sheet SheetIndex (below 1: the first) of the
// workbook FileName (opened when it exists, else created) through the
// spreadsheet application; false when any step failed (the file then
// stays as it was), also for an export started inside another exchange.
bool TCustomVeltGrid::ExportToExcel(const UnicodeString& FileName, const UnicodeString& Title, TFont* TitleFont,
                                    bool ExportGridLines, TProgressBar* ProgressBar, bool ExportPictures,
                                    int SheetIndex, const UnicodeString& SheetName) {
  TExchangeGuard guard(this);
  if (!guard.Entered()) return false;
  // A workbook holds no more sheets than it can be read back with: an index
  // beyond them is refused before anything is made.
  if (SheetIndex >= 0 && static_cast<std::size_t>(SheetIndex) >= XlsReadLimits().MaxSheets) return false;
  // The export is an operation scope: rows and columns handlers delete,
  // insert or clear go when the workbook is written.
  TOperationScope Scope(*this);
  try {
    TGridExport(*this, FileName, Title, TitleFont, ExportGridLines, ProgressBar, ExportPictures, SheetIndex, SheetName)
        .Run();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TCustomVeltGrid::ExportToExcel(const UnicodeString& FileName, TProgressBar* ProgressBar) {
  return ExportToExcel(FileName, UnicodeString(), nullptr, false, ProgressBar, true, 0, UnicodeString());
}

}  // namespace velt
