// Reading .xlsx files into the workbook model (ReadXlsx, LoadXlsx).

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/system/SysUtils.h"

namespace plat {

// Turns the bytes of an .xlsx package into a TXlsWorkbook, or throws EXlsError when the content is
// malformed or passes a limit. ReadPackage does the work for both entry points: relationships lead
// to the theme, then the styles, then the sheet list, then each sheet, and last the shared
// strings. That order matters, because styles resolve theme colours, sheets receive the finished
// style indexes, and cells hold string indexes until the string table is read. The package bytes
// and a record of each worksheet stay with the book as its origin. XlsReadLimits hands out one
// mutable object shared by the whole process.
TXlsReadLimits& XlsReadLimits() {
  static TXlsReadLimits limits;
  return limits;
}

namespace {

// Being noreturn, it lets callers use a value right after the check that guards it, as with a
// sheet's name and id.
[[noreturn]] void Refuse(const std::string& why) { throw EXlsError(u"The workbook is refused: " + Utf8ToUnicode(why)); }

// For texts taken as written, such as sheet names, font names and format codes. The length is
// measured after conversion, in UnicodeString units and not UTF-8 bytes.
UnicodeString Text(const std::string& utf8) {
  UnicodeString u = Utf8ToUnicode(utf8);
  if (u.size() > static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
  return u;
}

// A stored text: "_xHHHH_" sequences decoded, then held to the cell's limit.
UnicodeString EscapedText(const std::string& utf8) {
  // Decoding comes before the length check, so a seven-character "_x000D_" counts as one character
  // against the limit.
  UnicodeString u = XlsUnescapeText(Utf8ToUnicode(utf8));
  if (u.size() > static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
  return u;
}

// A missing attribute gives def, and a value other than "0" or "false" counts as true. Font flags
// pass true as def, so a bare <b/> means bold.
bool ToBool(const std::string* s, bool def) {
  if (!s) return def;
  return !(*s == "0" || *s == "false");
}

// ---- Colours ----

TColor FromRgb(std::uint32_t rgb) {
  // TColor keeps red in the low byte, so red and blue change places: 0xFF8000 becomes 0x0080FF.
  return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// Works on each channel by itself: a negative tint scales it towards black, a positive one moves
// it towards white. A channel of 100 with tint -0.5 gives 50; a channel of 55 with tint 0.5 gives
// 155.
std::uint32_t ApplyTint(std::uint32_t rgb, double tint) {
  // NaN has to leave here, since clamp would let it through to lround.
  if (tint == 0 || !std::isfinite(tint)) return rgb;
  tint = std::clamp(tint, -1.0, 1.0);
  auto ch = [&](int shift) {
    double c = ((rgb >> shift) & 0xFF) / 255.0;
    c = tint < 0 ? c * (1 + tint) : c + (1 - c) * tint;
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

struct ColorContext {
  // Holds ReadTheme's result, whose order the index relies on. It stays empty when the workbook
  // has no theme, and theme references then yield no colour.
  std::vector<std::uint32_t> Theme;  // RGB by theme index
};

// A colour element's attributes as a TColor; none for automatic.
std::optional<TColor> ReadColor(const TXmlElement& e, const ColorContext& ctx) {
  std::optional<std::uint32_t> rgb;
  // The sources are tried in the order rgb, theme, indexed. An rgb of six or more characters that
  // is not pure hex ends the search without a colour; a shorter one falls through to theme.
  if (auto v = e.Attr("rgb"); v && v->size() >= 6) {
    char* end = nullptr;
    unsigned long x = std::strtoul(v->c_str(), &end, 16);
    // The mask drops a leading alpha byte: "FFFF0000" becomes 0xFF0000.
    if (end && *end == 0) rgb = static_cast<std::uint32_t>(x & 0xFFFFFF);
  } else if (auto t = e.Attr("theme")) {
    long long i = ToInt(t, -1);
    if (i >= 0 && i < static_cast<long long>(ctx.Theme.size())) rgb = ctx.Theme[static_cast<size_t>(i)];
  } else if (auto ix = e.Attr("indexed")) {
    long long i = ToInt(ix, -1);
    // Only 0 to 63 are looked up; an index of 64 or more leaves the colour automatic.
    if (i >= 0 && i < 64) rgb = XlsIndexedRgb(static_cast<int>(i));
  }
  if (!rgb) return std::nullopt;
  return FromRgb(ApplyTint(*rgb, ToDouble(e.Attr("tint"), 0)));
}

// Theme colours in the order the styles index them: lt1, dk1, lt2, dk2,
// the six accents, the two link colours.
std::vector<std::uint32_t> ReadTheme(const std::string& xml, int depth) {
  std::map<std::string, std::uint32_t> byName;
  // The last slot element seen, such as "accent1". The colour element nested in it is filed under
  // this name.
  std::string current;
  bool inScheme = false;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name == "clrScheme") inScheme = true;
    else if (inScheme && (e.Name == "srgbClr" || e.Name == "sysClr") && !current.empty()) {
      // A sysClr names a system colour in val, so its RGB value is taken from lastClr.
      auto v = e.Name == "srgbClr" ? e.Attr("val") : e.Attr("lastClr");
      if (v) byName[current] = static_cast<std::uint32_t>(std::strtoul(v->c_str(), nullptr, 16) & 0xFFFFFF);
    } else if (inScheme) current = e.Name;
  };
  r.OnEnd = [&](const std::string& n, int) {
    if (n == "clrScheme") inScheme = false;
  };
  r.Parse(xml, depth);
  std::vector<std::uint32_t> out;
  for (const char* n : {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                        "hlink", "folHlink"}) {
    auto it = byName.find(n);
    // A slot the theme lacks is filled with black and not skipped, so later slots keep their
    // index; accent1 must stay at 4.
    out.push_back(it == byName.end() ? 0 : it->second);
  }
  return out;
}

// ---- Styles ----

// The formats of the ids a file may name without defining them, as
// spreadsheet programs show them in their default (US English) setting.
const char* BuiltInFormat(long long id) {
  // Consulted only for ids the file's own numFmts do not define. Ids not listed, such as 23 to 36,
  // fall back to General.
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"$\"#,##0_);(\"$\"#,##0)";
    case 6: return "\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7: return "\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8: return "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    case 14: return "m/d/yyyy";  // the short date
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44: return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
  }
}

// Serves both the horizontal and the vertical attribute. Zero means absent or not modelled, such
// as "justify", and the caller then leaves the style's default alone.
int Align(const std::string* h) {
  if (!h) return 0;
  if (*h == "left") return xlLeft;
  if (*h == "right") return xlRight;
  if (*h == "center" || *h == "centerContinuous") return xlCenter;
  if (*h == "top") return xlTop;
  if (*h == "bottom") return xlBottom;
  return 0;
}

// The cell styles (cellXfs) as model style indexes.
std::vector<int> ReadStyles(const std::string& xml, const TXlsReadLimits& limits, const ColorContext& ctx,
                            TXlsWorkbook& book) {
  // Formats are found by their id, while fonts, fills and borders are found by position. An xf is
  // resolved as it is met, so these tables must already be filled by then.
  std::map<long long, UnicodeString> numFmts;
  std::vector<TXlsFont> fonts;
  std::vector<std::optional<TColor>> fills;
  std::vector<std::array<TXlsBorder, 4>> borders;
  std::vector<int> out;
  // The enclosing container decides what an element means, because xf also occurs in cellStyleXfs
  // and font, fill and border in dxfs. Those two are tracked so that their contents are passed
  // over.
  std::string section, edge;
  TXlsStyle xf;
  bool inXf = false, inPattern = false, solid = false;
  // Called before each append with the current size, so a list never grows past MaxStyleRecords.
  auto room = [&](std::size_t held) {
    if (held >= limits.MaxStyleRecords) Refuse("more style records than the limit");
  };
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    const std::string& n = e.Name;
    if (n == "numFmts" || n == "fonts" || n == "fills" || n == "borders" || n == "cellXfs" || n == "cellStyleXfs" ||
        n == "cellStyles" || n == "dxfs") {
      section = n;
    } else if (n == "cellStyle" && section == "cellStyles") {
      auto name = e.Attr("name");
      room(book.StyleNames.size());
      if (name && !name->empty()) book.StyleNames.push_back(Text(*name));
    } else if (n == "numFmt" && section == "numFmts") {
      auto code = e.Attr("formatCode");
      room(numFmts.size());
      if (code) numFmts[ToInt(e.Attr("numFmtId"), -1)] = Text(*code);
    } else if (section == "fonts") {
      if (n == "font") room(fonts.size()), fonts.emplace_back();
      else if (fonts.empty()) return;
      else if (n == "b") fonts.back().Bold = ToBool(e.Attr("val"), true);
      else if (n == "i") fonts.back().Italic = ToBool(e.Attr("val"), true);
      else if (n == "strike") fonts.back().Strikethrough = ToBool(e.Attr("val"), true);
      else if (n == "u") {
        auto v = e.Attr("val");
        // A <u/> without val is a single underline. Values other than the single kinds and "none"
        // become double.
        fonts.back().Underline = !v || *v == "single" || *v == "singleAccounting" ? xlUnderlineStyleSingle
                                 : *v == "none"                                  ? xlUnderlineStyleNone
                                                                                 : xlUnderlineStyleDouble;
      } else if (n == "sz") fonts.back().Size = std::clamp(ToDouble(e.Attr("val"), 11), 1.0, 409.0);
      else if (n == "name") {
        if (auto v = e.Attr("val")) fonts.back().Name = Text(*v);
      } else if (n == "color") {
        if (auto c = ReadColor(e, ctx)) fonts.back().Color = *c;
      }
    } else if (section == "fills") {
      if (n == "fill") {
        room(fills.size());
        fills.emplace_back();
        solid = false;
      } else if (n == "patternFill" && !fills.empty()) {
        auto t = e.Attr("patternType");
        // Every pattern except "none" is treated as solid, since the model's fill holds a single
        // colour: the pattern's foreground.
        solid = t && *t != "none";
        inPattern = true;
      } else if (n == "fgColor" && inPattern && solid && !fills.empty()) {
        fills.back() = ReadColor(e, ctx);
        // A foreground that is given but gives no colour becomes black, so the cell still counts
        // as filled. A pattern without fgColor stays unfilled.
        if (!fills.back()) fills.back() = FromRgb(0x000000);
      }
    } else if (section == "borders") {
      if (n == "border") room(borders.size()), borders.emplace_back();
      else if (borders.empty()) return;
      else if (n == "left" || n == "top" || n == "bottom" || n == "right" || n == "start" || n == "end") {
        // The colour arrives as a child element, so the edge is remembered until its end tag. A
        // diagonal sets no edge, and its colour is therefore ignored.
        edge = n;
        // The slots are left 0, top 1, bottom 2, right 3. The colour branch below must use the
        // same numbering, and the array is copied in this order into the style's Borders.
        int i = (n == "left" || n == "start") ? 0 : n == "top" ? 1 : n == "bottom" ? 2 : 3;
        auto st = e.Attr("style");
        BorderFromStyleName(st ? *st : "", borders.back()[i].LineStyle, borders.back()[i].Weight);
      } else if (n == "color" && !edge.empty()) {
        int i = (edge == "left" || edge == "start") ? 0 : edge == "top" ? 1 : edge == "bottom" ? 2 : 3;
        borders.back()[i].Color = ReadColor(e, ctx);
      }
    } else if (section == "cellXfs") {
      if (n == "xf") {
        room(out.size());
        inXf = true;
        xf = TXlsStyle{};
        long long nf = ToInt(e.Attr("numFmtId"), 0);
        auto it = numFmts.find(nf);
        // The file's own definition wins over the built-in one, even for a built-in id.
        xf.NumberFormat = it != numFmts.end() ? it->second : Utf8ToUnicode(BuiltInFormat(nf));
        long long fo = ToInt(e.Attr("fontId"), 0), fi = ToInt(e.Attr("fillId"), 0), bo = ToInt(e.Attr("borderId"), 0);
        // Index 0 is accepted even when its table is empty, and the style then keeps its defaults.
        // Otherwise the index must exist: with two fonts, fontId 2 is refused.
        if (fo < 0 || (fo >= static_cast<long long>(fonts.size()) && fo != 0) || fi < 0 ||
            (fi >= static_cast<long long>(fills.size()) && fi != 0) || bo < 0 ||
            (bo >= static_cast<long long>(borders.size()) && bo != 0))
          Refuse("a style refers to a font, fill or border that is not there");
        if (fo < static_cast<long long>(fonts.size())) xf.Font = fonts[static_cast<size_t>(fo)];
        if (fi < static_cast<long long>(fills.size())) xf.Fill = fills[static_cast<size_t>(fi)];
        if (bo < static_cast<long long>(borders.size()))
          std::copy(borders[static_cast<size_t>(bo)].begin(), borders[static_cast<size_t>(bo)].end(), xf.Borders);
      } else if (n == "alignment" && inXf) {
        if (int h = Align(e.Attr("horizontal"))) xf.HorizontalAlignment = h;
        if (int v = Align(e.Attr("vertical"))) xf.VerticalAlignment = v;
        xf.WrapText = ToBool(e.Attr("wrapText"), false);
        xf.ShrinkToFit = ToBool(e.Attr("shrinkToFit"), false);
      }
    }
  };
  r.OnEnd = [&](const std::string& n, int) {
    if (n == section) section.clear();
    else if (n == "xf" && inXf) {
      inXf = false;
      // The style is added at the end tag because alignment is a child of xf. One entry is pushed
      // per xf, so the position in the result is the style number the file uses, and the value is
      // the model's index.
      out.push_back(book.AddStyle(xf));
    } else if (n == "patternFill") inPattern = false;
    else if (n == "left" || n == "top" || n == "bottom" || n == "right" || n == "start" || n == "end") edge.clear();
  };
  r.Parse(xml, limits.MaxDepth);
  // The first font is the workbook's default.
  if (!fonts.empty()) book.Styles[0].Font = fonts[0];
  return out;
}

// The result is indexed by the order of the si elements, so an empty one still adds an entry. A
// rich text has several t runs, which are joined, while phonetic text inside rPh is left out.
std::vector<UnicodeString> ReadStrings(TXlsArchive& zip, const std::string& part, const TXlsReadLimits& limits) {
  std::vector<UnicodeString> out;
  std::string cur;
  bool inSi = false, inT = false, inPh = false;
  TXmlReader r;
  r.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name == "si") {
      if (static_cast<long long>(out.size()) >= limits.MaxCells) Refuse("more shared strings than the cell budget");
      inSi = true;
      cur.clear();
    } else if (e.Name == "rPh") inPh = true;
    else if (e.Name == "t" && inSi && !inPh) inT = true;
  };
  r.OnEnd = [&](const std::string& n, int) {
    if (n == "t") inT = false;
    else if (n == "rPh") inPh = false;
    else if (n == "si") {
      inSi = false;
      out.push_back(EscapedText(cur));
    }
  };
  r.OnText = [&](const char* t, int len) {
    if (inT) {
      // The size is checked as the text grows, so an oversized entry is refused before it is held
      // in full. EscapedText applies the exact limit at the end of the si.
      cur.append(t, static_cast<size_t>(len));
      // Seven bytes where a character is written "_xHHHH_".
      if (cur.size() > 7 * static_cast<size_t>(XlsMaxText)) Refuse("a text longer than 32,767 characters");
    }
  };
  r.Parse(zip, part, limits.MaxDepth);
  return out;
}

// Puts the shared strings in place of the indexes the sheet's cells hold.
void PutSharedStrings(TXlsSheet& sheet, const std::vector<UnicodeString>& strings) {
  // An integer value is the mark of a shared string index, so the sheet reader must store ordinary
  // numbers as another type. Without a string table each such index is out of range and refused.
  sheet.Cells.ForEach([&](int, int, TXlsCell& cell) {
    if (cell.Value.VarType() != varInteger) return;
    const long long i = cell.Value.AsInteger();
    if (i < 0 || i >= static_cast<long long>(strings.size())) Refuse("a shared string index out of range");
    cell.Value = Variant(strings[static_cast<size_t>(i)]);
  });
}

}  // namespace


namespace {

// Reads the package; Keep, when given, holds Data and goes to the origin.
std::unique_ptr<TXlsWorkbook> ReadPackage(const std::uint8_t* Data, std::size_t Size, const TXlsReadLimits& Limits,
                                          std::vector<std::uint8_t>* Keep) {
  // When Keep is given, Data points into its buffer, so Keep must stay untouched until the archive
  // has been read for the last time.
  TXlsArchive zip(Data, Size, Limits);
  auto book = std::make_unique<TXlsWorkbook>(0);
  const int depth = Limits.MaxDepth;
  // Parts the model cannot carry: the workbook imports, saving refuses.
  auto foreign = [&](const char* what) {
    // Each kind is noted once, however many parts of it the package has.
    if (std::find(book->Foreign.Names.begin(), book->Foreign.Names.end(), what) == book->Foreign.Names.end())
      book->Foreign.Names.push_back(what);
  };
  for (const auto& n : zip.Names()) {
    std::string l = n;
    // Only a copy is lowered, for the matching below. The cast matters because tolower is
    // undefined for negative char values.
    for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l.find("charts/") != std::string::npos || l.find("chartsheets/") != std::string::npos) foreign("chart");
    if (l.find("pivottables/") != std::string::npos || l.find("pivotcache/") != std::string::npos)
      foreign("pivot table");
    if (l.find("vbaproject") != std::string::npos) foreign("macros");
  }
  // The usual path, used when the package's relationships name no officeDocument.
  std::string workbookPart = "xl/workbook.xml";
  for (const auto& [id, rel] : XlsReadRels(zip, "", depth))
    if (rel.first == "officeDocument") workbookPart = rel.second;
  auto rels = XlsReadRels(zip, workbookPart, depth);
  ColorContext colors;
  std::string stylesPart, stringsPart;
  // Relationships come in no useful order, so the styles part is only noted here and read after
  // the loop, when the theme colours are known.
  for (const auto& [id, rel] : rels) {
    if (rel.first == "theme") colors.Theme = ReadTheme(zip.Read(rel.second, true), depth);
    else if (rel.first == "styles") stylesPart = rel.second;
    else if (rel.first == "sharedStrings") stringsPart = rel.second;
  }
  std::vector<int> styles;
  if (!stylesPart.empty()) styles = ReadStyles(zip.Read(stylesPart), Limits, colors, *book);

  // Sheets are collected first and read once the workbook part is fully parsed, so Date1904 is set
  // before any of them.
  struct SheetRef {
    UnicodeString Name;
    std::string Part, RelId;
  };
  std::vector<SheetRef> sheets;
  long long activeTab = 0;
  // For each sheet the book lists (chart sheets too, which the active tab
  // counts), the number of worksheets listed before it.
  std::vector<std::size_t> worksheetsBefore;
  TXmlReader wr;
  wr.OnStart = [&](const TXmlElement& e, int) {
    if (e.Name == "workbookView") activeTab = ToInt(e.Attr("activeTab"), 0);
    if (e.Name == "workbookPr") book->Date1904 = ToBool(e.Attr("date1904"), false);
    if (e.Name != "sheet") return;
    auto name = e.Attr("name");
    auto id = e.Attr("id");
    if (!name || !id) Refuse("a sheet without name or part");
    auto it = rels.find(*id);
    if (it == rels.end()) Refuse("a sheet whose part is not there");
    // For a worksheet, a chart sheet and a worksheet this holds 0, 1, 1. Chart sheets do not count
    // towards MaxSheets, so the vector has its own bound of 1,048,576 entries.
    if (worksheetsBefore.size() < (std::size_t{1} << 20)) worksheetsBefore.push_back(sheets.size());
    // Whatever is not a worksheet is noted as a chart and left out of the model.
    if (it->second.first != "worksheet") {
      foreign("chart");
      return;
    }
    if (sheets.size() >= Limits.MaxSheets) Refuse("too many sheets");
    sheets.push_back({Text(*name), it->second.second, *id});
  };
  wr.Parse(zip.Read(workbookPart), depth);
  if (sheets.empty()) Refuse("a workbook without sheets");
  long long cells = 0;
  TXlsSheetContext ctx{zip, Limits, styles, *book, cells};
  auto origin = std::make_shared<TXlsOrigin>();
  for (const auto& s : sheets) {
    // Compares with the sheets already added, which is why each sheet is pushed only after this
    // check.
    if (book->SheetIndex(s.Name) >= 0) Refuse("two sheets of one name");
    auto sheet = std::make_shared<TXlsSheet>(s.Name);
    // The number of sheets added so far is this sheet's zero-based index, so a BudgetSheet of 0
    // picks the first.
    ctx.Budgeted = static_cast<long long>(book->Sheets.size()) == Limits.BudgetSheet;
    ReadXlsSheet(ctx, s.Part, *sheet);
    book->Sheets.push_back(std::move(sheet));
  }
  // The shared strings after the sheets: a sheet refused above never waits
  // for them.
  std::vector<UnicodeString> strings;
  if (!stringsPart.empty()) strings = ReadStrings(zip, stringsPart, Limits);
  // The book's sheets were pushed in the order of the list, so one index serves both.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    TXlsSheet& sheet = *book->Sheets[i];
    PutSharedStrings(sheet, strings);
    // XlsSheetPrint has to run after the strings are in place, so that it works on the cells'
    // texts and not on their indexes.
    origin->Sheets.push_back({book->Sheets[i], sheets[i].Name, sheets[i].Part, sheets[i].RelId, XlsSheetPrint(sheet)});
  }
  // The tab on a chart sheet selects the worksheet after it, or the last
  // before it; a tab past every sheet selects the first.
  book->ActiveSheet = 0;
  if (activeTab >= 0 && activeTab < static_cast<long long>(worksheetsBefore.size())) {
    const std::size_t before = worksheetsBefore[static_cast<std::size_t>(activeTab)];
    // With a chart sheet, two worksheets and another chart sheet, the counts are 0, 0, 1, 2. Tab 0
    // selects worksheet 0; tab 3 gives 2, which is held to 1. The subtraction cannot wrap, since a
    // book without worksheets was refused.
    book->ActiveSheet = static_cast<int>(std::min(before, book->Sheets.size() - 1));
  }
  origin->WorkbookPart = workbookPart;
  origin->ActiveSheet = book->ActiveSheet;
  // Moving avoids a second copy of the whole file and leaves the caller's vector empty. Without
  // Keep the bytes belong to the caller and are copied.
  if (Keep) origin->Bytes = std::move(*Keep);
  else origin->Bytes.assign(Data, Data + Size);
  book->Origin = std::move(origin);
  return book;
}

}  // namespace

// The origin receives its own copy of the bytes, so the caller keeps ownership of Data.
std::unique_ptr<TXlsWorkbook> ReadXlsx(const std::uint8_t* Data, std::size_t Size, const TXlsReadLimits& Limits) {
  return ReadPackage(Data, Size, Limits, nullptr);
}

std::unique_ptr<TXlsWorkbook> LoadXlsx(const UnicodeString& FileName, const TXlsReadLimits& Limits) {
  std::ifstream in(UnicodeToUtf8(FileName), std::ios::binary);
  if (!in) throw EXlsError(u"Cannot open the workbook " + FileName);
  in.seekg(0, std::ios::end);
  auto size = static_cast<long long>(in.tellg());
  // The size is checked before the buffer is allocated. A failed tellg gives -1 and is reported by
  // the same error.
  if (size < 0 || static_cast<unsigned long long>(size) > Limits.MaxFileBytes)
    throw EXlsError(u"The workbook is too large: " + FileName);
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read and goes on to ReadPackage with size 0. A read that comes up
  // short sets the stream's fail state and throws.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
    throw EXlsError(u"Cannot read the workbook " + FileName);
  // The buffer is passed both as the data to read and as Keep, so it ends up in the book's origin
  // without being copied.
  return ReadPackage(bytes.data(), bytes.size(), Limits, &bytes);
}

}  // namespace plat
