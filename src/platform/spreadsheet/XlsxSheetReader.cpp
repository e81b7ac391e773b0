// Reading one worksheet of an .xlsx file: cells (shared formulas expanded),
// columns, rows, merges, comments and pictures.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/system/SysUtils.h"

namespace plat {


namespace {

[[noreturn]] void Refuse(const std::string& why) { throw EXlsError(u"The workbook is refused: " + Utf8ToUnicode(why)); }

UnicodeString Text(const std::string& utf8) {
  UnicodeString u = Utf8ToUnicode(utf8);
  if (u.size() > static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
  return u;
}

UnicodeString EscapedText(const std::string& utf8) {
  UnicodeString u = XlsUnescapeText(Utf8ToUnicode(utf8));
  if (u.size() > static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
  return u;
}

void Label(const std::string& ref, int& row, int& col) {
  if (!XlsParseLabel(Utf8ToUnicode(ref), row, col)) Refuse("a cell reference beyond XFD1048576: " + ref.substr(0, 32));
}

TXlsArea Area(const std::string& ref) {
  TXlsArea a;
  if (!XlsParseArea(Utf8ToUnicode(ref), a)) Refuse("a range beyond XFD1048576: " + ref.substr(0, 32));
  return a;
}

// The cells of sheetData.
class SheetParser {
 public:
  SheetParser(TXlsSheetContext& Ctx, TXlsSheet& Sheet) : C(Ctx), S(Sheet) {}
  std::string DrawingId, CommentsId;
  bool ConditionalFormats = false;

  void Start(const TXmlElement& e) {
    const std::string& n = e.Name;
    if (n == "row") {
      long long r = ToInt(e.Attr("r"), FRow + 2) - 1;
      if (r < 0 || r >= XlsMaxRows) Refuse("a row beyond 1048576");
      FRow = static_cast<int>(r);
      FCol = -1;
      if (auto hidden = e.Attr("hidden"); hidden && (*hidden == "1" || *hidden == "true")) S.RowHeights[FRow] = 0;
      else if (auto ht = e.Attr("ht"); ht && ToInt(e.Attr("customHeight"), 1) != 0)
        S.RowHeights[FRow] = std::clamp(ToDouble(ht, S.StandardHeight), 0.0, 409.0);
    } else if (n == "c") {
      StartCell(e);
    } else if (n == "sheetFormatPr") {
      // The sizes of columns and rows that state none. Without a default
      // width, the base width in digits with the padding, rounded up to
      // 8 pixels as spreadsheet programs do.
      if (const double w = FileWidthToChars(ToDouble(e.Attr("defaultColWidth"), -1)); w >= 0 && w <= 255) {
        S.StandardWidth = w;
      } else if (const double base = ToDouble(e.Attr("baseColWidth"), -1); base >= 0 && base <= 255) {
        const double px = std::ceil((std::floor(base) * 7 + 5) / 8) * 8;
        S.StandardWidth = (px - 5) / 7;
      }
      if (const double h = ToDouble(e.Attr("defaultRowHeight"), -1); h >= 0)
        S.StandardHeight = std::min(h, 409.0);
    } else if (n == "f" && FInCell) {
      FInF = true;
      FFormula.clear();
      FShared = e.Attr("t") && *e.Attr("t") == "shared";
      FSharedIndex = ToInt(e.Attr("si"), -1);
    } else if ((n == "v" && FInCell) || (n == "t" && FInIs)) {
      FInV = true;
    } else if (n == "is" && FInCell) {
      FInIs = true;
    } else if (n == "rPh") {
      FInPh = true;
    } else if (n == "col") {
      long long lo = ToInt(e.Attr("min"), 0), hi = ToInt(e.Attr("max"), 0);
      if (lo < 1 || hi < lo || hi > XlsMaxCols) Refuse("a column range beyond XFD");
      bool hidden = e.Attr("hidden") && (*e.Attr("hidden") == "1" || *e.Attr("hidden") == "true");
      double w = hidden ? 0 : FileWidthToChars(ToDouble(e.Attr("width"), -1));
      // A style spread over the whole sheet's last columns is no width.
      if (w >= 0 && hi - lo < 4096) FColRanges.push_back({static_cast<int>(lo - 1), static_cast<int>(hi - 1), w});
    } else if (n == "mergeCell") {
      auto ref = e.Attr("ref");
      if (!ref) return;
      TXlsArea a = Area(*ref);
      FAreas.push_back(a);
      if (a.Top != a.Bottom || a.Left != a.Right) S.Merges.push_back(a);
    } else if (n == "conditionalFormatting") {
      ConditionalFormats = true;
    } else if (n == "drawing") {
      if (auto id = e.Attr("id")) DrawingId = *id;
    }
  }

  // After the last element: refuses areas that overlap and sets the column
  // widths of the ranges.
  void Finish() {
    CheckAreas();
    ApplyColumnRanges();
  }

  void End(const std::string& n) {
    if (n == "c") EndCell();
    else if (n == "f") FInF = false;
    else if (n == "v" || n == "t") FInV = false;
    else if (n == "is") FInIs = false;
    else if (n == "rPh") FInPh = false;
  }

  void Chars(const char* t, int len) {
    std::string* dst = FInF ? &FFormula : (FInV && !FInPh) ? &FValue : nullptr;
    if (!dst) return;
    dst->append(t, static_cast<size_t>(len));
    // Seven bytes where a character is written "_xHHHH_".
    if (dst->size() > 7 * static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
  }

 private:
  // Areas in the order of their top rows, against those open over that row:
  // the open ones are apart from each other (or the file was refused), so a
  // new area can only meet the nearest open one to its left or its right.
  void CheckAreas() {
    std::vector<TXlsArea> byTop = FAreas;
    std::sort(byTop.begin(), byTop.end(),
              [](const TXlsArea& a, const TXlsArea& b) { return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left; });
    std::map<int, TXlsArea> open;  // by left column
    std::multimap<int, int> ends;  // bottom row to left column of the open areas
    for (const TXlsArea& a : byTop) {
      while (!ends.empty() && ends.begin()->first < a.Top) {
        open.erase(ends.begin()->second);
        ends.erase(ends.begin());
      }
      auto right = open.lower_bound(a.Left);
      if (right != open.end() && right->second.Left <= a.Right) Refuse("overlapping merged areas");
      if (right != open.begin() && std::prev(right)->second.Right >= a.Left) Refuse("overlapping merged areas");
      open.emplace(a.Left, a);
      ends.emplace(a.Bottom, a.Left);
    }
  }

  // Ranges from the last to the first, each column taking the width of the
  // last range over it; a column once set is skipped through Next.
  void ApplyColumnRanges() {
    if (FColRanges.empty()) return;
    std::vector<int> next(XlsMaxCols + 1);
    for (int c = 0; c <= XlsMaxCols; ++c) next[static_cast<size_t>(c)] = c;
    auto unset = [&](int c) {  // the first column from c not yet set
      int root = c;
      while (next[static_cast<size_t>(root)] != root) root = next[static_cast<size_t>(root)];
      while (next[static_cast<size_t>(c)] != root) c = std::exchange(next[static_cast<size_t>(c)], root);
      return root;
    };
    for (auto it = FColRanges.rbegin(); it != FColRanges.rend(); ++it)
      for (int c = unset(it->Lo); c <= it->Hi; c = unset(c + 1)) {
        S.ColWidths[c] = it->Width;
        next[static_cast<size_t>(c)] = c + 1;
      }
  }

  // The file's width (characters with the padding) to the model's.
  static double FileWidthToChars(double w) {
    if (w < 0) return -1;
    double px = std::floor(w * 7 + 0.5);
    return px <= 5 ? 0 : (px - 5) / 7;
  }

  void StartCell(const TXmlElement& e) {
    if (auto r = e.Attr("r")) {
      int row, col;
      Label(*r, row, col);
      if (row != FRow && FRow >= 0 && e.Attr("r")) {
        // A cell outside its row element still names its own place.
      }
      FCellRow = row;
      FCellCol = col;
    } else {
      if (FRow < 0 || FCol + 1 >= XlsMaxCols) Refuse("a cell without a place");
      FCellRow = FRow;
      FCellCol = FCol + 1;
    }
    FCol = FCellCol;
    FInCell = true;
    auto t = e.Attr("t");
    FType = t ? *t : "n";
    long long s = ToInt(e.Attr("s"), 0);
    if (s < 0 || (s >= static_cast<long long>(C.Styles.size()) && s != 0)) Refuse("a style index out of range");
    FStyle = s < static_cast<long long>(C.Styles.size()) ? C.Styles[static_cast<size_t>(s)] : 0;
    FValue.clear();
    FFormula.clear();
    FShared = false;
    FSharedIndex = -1;
  }

  void EndCell() {
    FInCell = false;
    TXlsCell cell;
    cell.Style = FStyle;
    if (FType == "s") {
      long long i = ToInt(&FValue, -1);
      if (FValue.empty()) {
      } else if (i < 0 || i > INT32_MAX) {
        Refuse("a shared string index out of range");
      } else {
        cell.Value = Variant(static_cast<int>(i));  // the string's index until the strings are read
      }
    } else if (FType == "b") {
      if (!FValue.empty()) cell.Value = Variant(FValue == "1" || FValue == "true");
    } else if (FType == "str" || FType == "inlineStr" || FType == "e" || FType == "d") {
      if (FType == "str" || FType == "inlineStr") {
        if (!FValue.empty() || FType == "inlineStr") cell.Value = Variant(EscapedText(FValue));
      } else if (!FValue.empty()) {
        cell.Value = Variant(Text(FValue));
      }
    } else if (!FValue.empty()) {
      char* end = nullptr;
      double d = std::strtod(FValue.c_str(), &end);
      cell.Value = end && *end == 0 && std::isfinite(d) ? Variant(d) : Variant(Text(FValue));
    }
    if (!FFormula.empty()) {
      cell.Formula = Text(FFormula);
      if (FShared && FSharedIndex >= 0) FMasters[FSharedIndex] = {FCellRow, FCellCol, cell.Formula};
    } else if (FShared) {
      auto it = FMasters.find(FSharedIndex);
      if (it != FMasters.end())
        cell.Formula = XlsShiftFormula(it->second.Formula, FCellRow - it->second.Row, FCellCol - it->second.Col);
    }
    if (cell.Value.IsEmpty() && cell.Formula.empty() && cell.Style == 0) return;
    if (++C.Cells > C.Limits.MaxCells) Refuse("more cells than the budget allows");
    if (C.Budgeted) Reach(FCellRow, FCellCol);
    S.Cells.Put(FCellRow, FCellCol, std::move(cell));
  }

  // The budgeted range as far as the cells so far reach it: it only grows
  // as cells come, so once over the budget it stays over.
  void Reach(int Row, int Col) {
    FLastRow = std::max(FLastRow, Row);
    FLastCol = std::max(FLastCol, Col);
    const TXlsArea& want = C.Limits.BudgetRange;
    auto span = [](int from, int to, int last) -> long long {
      return last < from ? 1 : static_cast<long long>(std::min(to, last)) - from + 1;
    };
    if (span(want.Top, want.Bottom, FLastRow) * span(want.Left, want.Right, FLastCol) > C.Limits.BudgetPositions)
      Refuse("more cells than the reader's budget for the sheet allows");
  }

  struct Master {
    int Row, Col;
    UnicodeString Formula;
  };
  TXlsSheetContext& C;
  TXlsSheet& S;
  int FRow = -1, FCol = -1, FCellRow = 0, FCellCol = 0, FStyle = 0;
  int FLastRow = -1, FLastCol = -1;  // the last row and column kept cells reach
  bool FInCell = false, FInF = false, FInV = false, FInIs = false, FInPh = false, FShared = false;
  long long FSharedIndex = -1;
  std::string FType, FValue, FFormula;
  std::map<long long, Master> FMasters;
  struct ColRange {
    int Lo, Hi;
    double Width;
  };
  std::vector<ColRange> FColRanges;  // in the file's order
  std::vector<TXlsArea> FAreas;       // every merged area, one cell ones too
};

void ReadComments(TXlsSheetContext& ctx, const std::string& part, TXlsSheet& sheet) {
  std::string cur;
  int row = 0, col = 0;
  bool inComment = false, inT = false;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name == "comment") {
      auto ref = e.Attr("ref");
      if (!ref) Refuse("a comment without a cell");
      Label(*ref, row, col);
      inComment = true;
      cur.clear();
    } else if (e.Name == "t" && inComment) {
      inT = true;
    }
  };
  r.OnEnd = [&](const std::string& n, int) {
    if (n == "t") inT = false;
    else if (n == "comment" && inComment) {
      inComment = false;
      sheet.Comments[{row, col}] = Text(cur);
    }
  };
  r.OnText = [&](const char* t, int len) {
    if (inT) {
      cur.append(t, static_cast<size_t>(len));
      if (cur.size() > 4 * static_cast<size_t>(XlsMaxText)) Refuse("a comment longer than 32,767 characters");
    }
  };
  r.Parse(ctx.Zip.Read(part), ctx.Limits.MaxDepth);
}

void ReadDrawing(TXlsSheetContext& ctx, const std::string& part, TXlsSheet& sheet) {
  auto rels = XlsReadRels(ctx.Zip, part, ctx.Limits.MaxDepth);
  TXlsPicture pic;
  std::string embed, field;
  bool inFrom = false, inAnchor = false;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name == "twoCellAnchor" || e.Name == "oneCellAnchor" || e.Name == "absoluteAnchor") {
      inAnchor = true;
      pic = TXlsPicture{};
      embed.clear();
    } else if (e.Name == "from" && inAnchor) {
      inFrom = true;
    } else if (inFrom && (e.Name == "col" || e.Name == "row" || e.Name == "colOff" || e.Name == "rowOff")) {
      field = e.Name;
    } else if (e.Name == "blip" && inAnchor) {
      if (auto id = e.Attr("embed")) embed = *id;
    }
  };
  r.OnText = [&](const char* t, int len) {
    if (field.empty()) return;
    std::string v(t, static_cast<size_t>(len));
    long long n = ToInt(&v, 0);
    if (field == "col") pic.Col = static_cast<int>(std::clamp<long long>(n, 0, XlsMaxCols - 1));
    else if (field == "row") pic.Row = static_cast<int>(std::clamp<long long>(n, 0, XlsMaxRows - 1));
    else if (field == "colOff") pic.OffsetX = std::clamp<long long>(n, 0, 1LL << 40) / 12700.0;
    else if (field == "rowOff") pic.OffsetY = std::clamp<long long>(n, 0, 1LL << 40) / 12700.0;
  };
  r.OnEnd = [&](const std::string& n, int) {
    field.clear();
    if (n == "from") inFrom = false;
    else if ((n == "twoCellAnchor" || n == "oneCellAnchor" || n == "absoluteAnchor") && inAnchor) {
      inAnchor = false;
      auto it = rels.find(embed);
      if (it == rels.end() || it->second.first != "image") return;
      std::string bytes = ctx.Zip.Read(it->second.second, true);
      if (bytes.empty() || bytes.size() > ctx.Limits.MaxPictureBytes) return;
      pic.Data.assign(bytes.begin(), bytes.end());
      sheet.Pictures.push_back(std::move(pic));
    }
  };
  r.Parse(ctx.Zip.Read(part), ctx.Limits.MaxDepth);
}

}  // namespace

void ReadXlsSheet(TXlsSheetContext& Ctx, const std::string& Part, TXlsSheet& Sheet) {
  SheetParser p(Ctx, Sheet);
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) { p.Start(e); };
  r.OnEnd = [&](const std::string& n, int) { p.End(n); };
  r.OnText = [&](const char* t, int len) { p.Chars(t, len); };
  // Parsed as it inflates: a sheet refused half-way is not inflated whole.
  r.Parse(Ctx.Zip, Part, Ctx.Limits.MaxDepth);
  p.Finish();
  if (p.ConditionalFormats &&
      std::find(Ctx.Book.Foreign.Names.begin(), Ctx.Book.Foreign.Names.end(), "conditional format") ==
          Ctx.Book.Foreign.Names.end())
    Ctx.Book.Foreign.Names.push_back("conditional format");
  for (const auto& [id, rel] : XlsReadRels(Ctx.Zip, Part, Ctx.Limits.MaxDepth)) {
    if (rel.first == "comments") ReadComments(Ctx, rel.second, Sheet);
    else if (rel.first == "drawing") ReadDrawing(Ctx, rel.second, Sheet);
  }
}

}  // namespace plat
