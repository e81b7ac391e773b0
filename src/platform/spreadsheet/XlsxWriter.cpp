// Writing the workbook model as .xlsx with libxlsxwriter (SaveXlsx).

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>

#include "platform/classes/SafeSave.h"
#include "platform/spreadsheet/XlsxArchive.h"
#include "platform/spreadsheet/XlsxCalc.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Turns the workbook model into .xlsx in two steps. XlsWriteWhole feeds sheets to libxlsxwriter
// through WriteSheet, which shares one FormatCache and one TXlsCalc across the book, and returns
// per sheet the formula results the library cannot express. XlsFixFormulaResults then patches such
// results into the text of a sheet's XML, so each set of fixes must be paired with the sheet it
// came from. SaveXlsx is the way in for a file: it refuses what cannot be kept, takes the finished
// package from XlsPackageBytes and only then touches the target.
lxw_color_t Rgb(TColor c) {
  auto v = static_cast<std::uint32_t>(XlsRealColor(c));
  // TColor keeps red in its low byte and the library wants it on top, so the outer bytes swap:
  // 0x0000FF, red, becomes 0xFF0000.
  lxw_color_t rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
  // To the library a plain 0 means that no colour is set, so black needs its own constant.
  return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

// Matches by the style name BorderStyleName gives for line and weight together. A name outside the
// table yields no border, and Make then leaves that edge alone.
std::uint8_t LxwBorder(const TXlsBorder& b) {
  static const std::pair<const char*, std::uint8_t> kStyles[] = {
      {"thin", LXW_BORDER_THIN},
      {"medium", LXW_BORDER_MEDIUM},
      {"dashed", LXW_BORDER_DASHED},
      {"dotted", LXW_BORDER_DOTTED},
      {"thick", LXW_BORDER_THICK},
      {"double", LXW_BORDER_DOUBLE},
      {"hair", LXW_BORDER_HAIR},
      {"mediumDashed", LXW_BORDER_MEDIUM_DASHED},
      {"dashDot", LXW_BORDER_DASH_DOT},
      {"mediumDashDot", LXW_BORDER_MEDIUM_DASH_DOT},
      {"dashDotDot", LXW_BORDER_DASH_DOT_DOT},
      {"mediumDashDotDot", LXW_BORDER_MEDIUM_DASH_DOT_DOT},
      {"slantDashDot", LXW_BORDER_SLANT_DASH_DOT},
  };
  std::string name = BorderStyleName(b.LineStyle, b.Weight);
  for (const auto& [n, v] : kStyles)
    if (name == n) return v;
  return LXW_BORDER_NONE;
}

// Formats by style index, made on first use.
class FormatCache {
 public:
  // One slot per style, sized once: the model is held by reference, so it must outlive the cache
  // and gain no styles meanwhile.
  FormatCache(lxw_workbook* Book, const TXlsWorkbook& Model) : FBook(Book), FModel(Model) {
    FFormats.resize(Model.Styles.size(), nullptr);
  }
  lxw_format* Get(int Index) {
    // Style 0 and indexes out of range give null, which the library takes as its default format.
    // WriteCell also relies on this to skip cells with neither value nor style.
    if (Index <= 0 || Index >= static_cast<int>(FFormats.size())) return nullptr;
    auto& f = FFormats[static_cast<size_t>(Index)];
    // The book owns the format and frees it on closing, so the cache never releases one and its
    // pointers are good only until then.
    if (!f) f = Make(FModel.Styles[static_cast<size_t>(Index)]);
    return f;
  }

 private:
  lxw_format* Make(const TXlsStyle& s) {
    lxw_format* f = workbook_add_format(FBook);
    if (!f) throw EXlsError(u"The workbook cannot take another format");
    // General is what a new format already has, so only other number formats are set.
    if (!SameText(s.NumberFormat, u"General")) format_set_num_format(f, UnicodeToUtf8(s.NumberFormat).c_str());
    format_set_font_name(f, UnicodeToUtf8(s.Font.Name).c_str());
    format_set_font_size(f, s.Font.Size);
    if (s.Font.Color != 0) format_set_font_color(f, Rgb(s.Font.Color));
    if (s.Font.Bold) format_set_bold(f);
    if (s.Font.Italic) format_set_italic(f);
    if (s.Font.Strikethrough) format_set_font_strikeout(f);
    if (s.Font.Underline == xlUnderlineStyleSingle) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    else if (s.Font.Underline == xlUnderlineStyleDouble) format_set_underline(f, LXW_UNDERLINE_DOUBLE);
    if (s.Fill) {
      // Without the solid pattern the background colour alone would not be a plain fill.
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, Rgb(*s.Fill));
    }
    switch (s.HorizontalAlignment) {
      case xlLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
      case xlRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
      case xlCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
      default: break;
    }
    switch (s.VerticalAlignment) {
      case xlTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
      case xlCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
      default: break;
    }
    if (s.WrapText) format_set_text_wrap(f);
    if (s.ShrinkToFit) format_set_shrink(f);
    using SetStyle = void (*)(lxw_format*, std::uint8_t);
    using SetColor = void (*)(lxw_format*, lxw_color_t);
    // Both tables follow the order of the style's Borders array: left, top, bottom, right.
    // Reordering one of the three would put lines or colours on the wrong edges.
    static const SetStyle kStyle[4] = {format_set_left, format_set_top, format_set_bottom, format_set_right};
    static const SetColor kColor[4] = {format_set_left_color, format_set_top_color, format_set_bottom_color,
                                       format_set_right_color};
    for (int e = 0; e < 4; ++e) {
      const auto& b = s.Borders[e];
      std::uint8_t st = LxwBorder(b);
      if (st == LXW_BORDER_NONE) continue;
      kStyle[e](f, st);
      if (b.Color && *b.Color != 0) kColor[e](f, Rgb(*b.Color));
    }
    return f;
  }
  lxw_workbook* FBook;
  const TXlsWorkbook& FModel;
  std::vector<lxw_format*> FFormats;
};

// Turns a library error code into an exception. Thrown while sheets are being written, it reaches
// the handler in XlsWriteWhole, which closes the book.
void Check(lxw_error e, const char* what) {
  if (e != LXW_NO_ERROR)
    throw EXlsError(Utf8ToUnicode(std::string("Cannot write ") + what + ": " + lxw_strerror(e)));
}

// A formula cell: its result goes with it, so that readers that do not
// calculate show it, and so do programs that calculate only on request. A
// result the library cannot write as it is (a logical, an error, none)
// goes into Fixes.
void WriteFormula(lxw_worksheet* ws, int r, int c, const TXlsCell& cell, lxw_format* fmt,
                  const std::optional<Variant>& result, TXlsResultFixes& Fixes) {
  auto row = static_cast<lxw_row_t>(r);
  auto col = static_cast<lxw_col_t>(c);
  std::string f = "=" + UnicodeToUtf8(cell.Formula);
  // Tested before the calculated result: the error is held as text, and a string result would be
  // written by the next branch as ordinary text.
  if (cell.Result == TXlsCell::TResult::Error && VarIsStr(cell.Value)) {
    Fixes[XlsFixKey(r, c)] = {TXlsResultFix::Error, UnicodeToUtf8(cell.Value.AsString())};
  } else if (result && VarIsStr(*result)) {
    Check(worksheet_write_formula_str(ws, row, col, f.c_str(), fmt,
                                      UnicodeToUtf8(XlsEscapeText(result->AsString())).c_str()),
          "a formula");
    return;
  } else if (result && result->VarType() == varBoolean) {
    // Like the error and the missing result, a logical does not return here but goes on to the
    // placeholder write at the end.
    Fixes[XlsFixKey(r, c)] = {TXlsResultFix::Logical, result->AsBoolean() ? "1" : "0"};
  } else if (result && !result->IsEmpty() && !result->IsNull()) {
    Check(worksheet_write_formula_num(ws, row, col, f.c_str(), fmt, result->AsDouble()), "a formula");
    return;
  } else {
    Fixes[XlsFixKey(r, c)] = {TXlsResultFix::None, {}};
  }
  // The 0 is a placeholder: XlsFixFormulaResults needs a value element in the cell to replace or
  // remove, and skips a cell that has none.
  Check(worksheet_write_formula_num(ws, row, col, f.c_str(), fmt, 0), "a formula");
}

// Empty text counts as no value: it falls through to the last branch, which writes a blank if the
// cell has a format and nothing otherwise.
void WriteCell(lxw_worksheet* ws, int r, int c, const TXlsCell& cell, lxw_format* fmt) {
  auto row = static_cast<lxw_row_t>(r);
  auto col = static_cast<lxw_col_t>(c);
  const Variant& v = cell.Value;
  // Logicals go first, as the number branch further down would otherwise take them through
  // AsDouble.
  if (v.VarType() == varBoolean) {
    Check(worksheet_write_boolean(ws, row, col, v.AsBoolean(), fmt), "a value");
  } else if (VarIsStr(v) && !(v.VarType() == varString ? v.RawString().empty() : v.AsString().empty())) {
    // Escaped: a NUL would end the text early, other control characters
    // make no well-formed XML. Most texts need no escape and are not copied
    // for one.
    const UnicodeString copy = v.VarType() == varString ? UnicodeString() : v.AsString();
    const UnicodeString& text = v.VarType() == varString ? v.RawString() : copy;
    // An underscore sends the text to XlsEscapeText as well, because a literal "_x0041_" would be
    // read back as the escape for "A". Tab and line feed pass as they are; a carriage return does
    // not.
    const bool plain = std::none_of(text.begin(), text.end(), [](char16_t ch) {
      return (ch < 0x20 && ch != u'\t' && ch != u'\n') || ch == u'_' || ch >= 0xFFFE;
    });
    Check(worksheet_write_string(ws, row, col, UnicodeToUtf8(plain ? text : XlsEscapeText(text)).c_str(), fmt),
          "a text");
  } else if (!v.IsEmpty() && !v.IsNull() && !VarIsStr(v)) {
    Check(worksheet_write_number(ws, row, col, v.AsDouble(), fmt), "a number");
  } else if (fmt) {
    Check(worksheet_write_blank(ws, row, col, fmt), "a cell");
  }
}

void WriteSheet(lxw_workbook* book, FormatCache& formats, TXlsCalc& calc, const TXlsSheet& s, TXlsResultFixes& Fixes) {
  lxw_worksheet* ws = workbook_add_worksheet(book, UnicodeToUtf8(s.Name).c_str());
  if (!ws) throw EXlsError(u"Invalid sheet name: " + s.Name);
  for (const auto& [c, w] : s.ColWidths)
    Check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w, nullptr), "a column");
  // The library hides a row whose height is 0, which is also how the reader records a hidden row.
  for (const auto& [r, h] : s.RowHeights)
    Check(worksheet_set_row(ws, static_cast<lxw_row_t>(r), h, nullptr), "a row");
  // Merges come before the cells: merging writes an empty text at the top left and blanks over the
  // rest, and the cell loop then puts the real values over them. The library refuses an area of
  // one cell, and the reader keeps those out of Merges.
  for (const auto& m : s.Merges) {
    // The whole area takes the style of its top left cell; if the model has no such cell, style 0
    // leaves it without a format.
    const TXlsCell* first = s.Find(m.Top, m.Left);
    Check(worksheet_merge_range(ws, static_cast<lxw_row_t>(m.Top), static_cast<lxw_col_t>(m.Left),
                                static_cast<lxw_row_t>(m.Bottom), static_cast<lxw_col_t>(m.Right), "",
                                formats.Get(first ? first->Style : 0)),
          "a merged area");
  }
  // Row by row, as the library keeps them: each cell goes at the end.
  s.Cells.ForEach([&](int r, int c, const TXlsCell& cell) {
    // Only formula cells ask the calculator for a result; the others are written from the stored
    // value.
    if (cell.Formula.empty()) WriteCell(ws, r, c, cell, formats.Get(cell.Style));
    else WriteFormula(ws, r, c, cell, formats.Get(cell.Style), calc.Result(s, r, c), Fixes);
  });
  for (const auto& [rc, text] : s.Comments) {
    lxw_comment_options o{};
    auto vis = s.CommentVisible.find(rc);
    // A comment with no entry in CommentVisible is written as hidden.
    o.visible = vis != s.CommentVisible.end() && vis->second ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_HIDDEN;
    Check(worksheet_write_comment_opt(ws, static_cast<lxw_row_t>(rc.first), static_cast<lxw_col_t>(rc.second),
                                      UnicodeToUtf8(text).c_str(), &o),
          "a comment");
  }
  for (const auto& p : s.Pictures) {
    lxw_image_options o{};
    // Points to pixels at 96 per inch, rounded by the added half: 36 points give 48 pixels, 10
    // points give 13.
    o.x_offset = static_cast<std::int32_t>(p.OffsetX * 96 / 72 + 0.5);
    o.y_offset = static_cast<std::int32_t>(p.OffsetY * 96 / 72 + 0.5);
    o.x_scale = o.y_scale = 1;
    Check(worksheet_insert_image_buffer_opt(ws, static_cast<lxw_row_t>(p.Row), static_cast<lxw_col_t>(p.Col),
                                            p.Data.data(), p.Data.size(), &o),
          "a picture");
  }
}

}  // namespace

// An empty Which means all sheets of the model. The returned entries follow the order of writing,
// so with a selection entry 0 belongs to Which[0], not to the model's first sheet.
std::vector<TXlsResultFixes> XlsWriteWhole(const TXlsWorkbook& Model, const std::vector<const TXlsSheet*>& Which,
                                           const std::string& Path) {
  std::vector<TXlsResultFixes> fixes;
  // The options hold a bare pointer to the characters, so the string needs a name that lives past
  // the call.
  std::string tmpdir = UnicodeToUtf8(GetTempPath());
  lxw_workbook_options opt{};
  opt.tmpdir = tmpdir.data();
  lxw_workbook* book = workbook_new_opt(Path.c_str(), &opt);
  if (!book) throw EXlsError(u"Cannot start a workbook file");
  try {
    FormatCache formats(book, Model);
    TXlsCalc calc(Model);
    if (Which.empty()) {
      // Each sheet gets an entry even if it needs no fixes, which keeps the positions aligned. The
      // reference from emplace_back lasts only until the vector grows, and WriteSheet is done with
      // it by then.
      for (const auto& s : Model.Sheets) WriteSheet(book, formats, calc, *s, fixes.emplace_back());
    } else {
      for (const TXlsSheet* s : Which) WriteSheet(book, formats, calc, *s, fixes.emplace_back());
    }
    // ActiveSheet counts in the model's own list, so it is applied only when the whole list is
    // written. Sheet 0 is active by default.
    if (Which.empty() && Model.ActiveSheet > 0 && Model.ActiveSheet < static_cast<int>(Model.Sheets.size())) {
      lxw_worksheet* ws = workbook_get_worksheet_by_name(
          book, UnicodeToUtf8(Model.Sheets[static_cast<size_t>(Model.ActiveSheet)]->Name).c_str());
      if (ws) worksheet_activate(ws);
    }
  } catch (...) {
    // Closing is what frees the book. Its error code is dropped here so that the first failure is
    // the one reported.
    workbook_close(book);
    throw;
  }
  // Outside the try block, since the call frees the book even when it fails and the handler would
  // close it a second time.
  Check(workbook_close(book), "the workbook");
  return fixes;
}

namespace {

// The row and column of a cell label as the library writes it ("AB12").
bool LabelAt(const std::string& L, int& Row, int& Col) {
  std::size_t i = 0;
  long long c = 0, r = 0;
  // Letters are digits in base 26 counting from 1: "AB" gives 1 * 26 + 2 = 28, so Col is 27. The
  // bound inside the loop stops a long run of letters before it can overflow; the rows below do
  // the same.
  for (; i < L.size() && L[i] >= 'A' && L[i] <= 'Z' && c <= XlsMaxCols; ++i) c = c * 26 + (L[i] - 'A' + 1);
  if (i == 0 || i == L.size()) return false;
  for (; i < L.size() && L[i] >= '0' && L[i] <= '9' && r <= XlsMaxRows; ++i) r = r * 10 + (L[i] - '0');
  // Anything after the digits fails the label, and so does row 0. Row and Col are set only on
  // success.
  if (i != L.size() || c < 1 || c > XlsMaxCols || r < 1 || r > XlsMaxRows) return false;
  Row = static_cast<int>(r - 1);
  Col = static_cast<int>(c - 1);
  return true;
}

// Quotes stay as they are, which suits element text but not an attribute value.
std::string EscapeXml(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '&') out += "&amp;";
    else if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  return out;
}

}  // namespace

// The library writes a formula's cell as <c r="B2" s="1"><f>...</f><v>0</v></c>:
// the cell's tag gets the type, the <v> the result, or goes.
std::string XlsFixFormulaResults(const std::string& X, const TXlsResultFixes& Fixes) {
  if (Fixes.empty()) return X;
  std::string out;
  out.reserve(X.size() + X.size() / 16);
  // Everything before p is already in the output, so each branch must copy from p up to the point
  // it moves p to.
  std::size_t p = 0;
  // Counts the fixes still to place. Once it reaches 0 the search stops and the rest of the sheet
  // is copied in one piece.
  std::size_t left = Fixes.size();
  while (left > 0) {
    const std::size_t c = X.find("<c r=\"", p);
    if (c == std::string::npos) break;
    const std::size_t q = X.find('"', c + 6);
    const std::size_t end = q == std::string::npos ? q : X.find('>', q);
    if (end == std::string::npos) break;
    int row = 0, col = 0;
    auto fix = LabelAt(X.substr(c + 6, q - c - 6), row, col) ? Fixes.find(XlsFixKey(row, col)) : Fixes.end();
    // A tag closed in itself has no content, and looking for its end would run into a later cell.
    if (fix == Fixes.end() || X[end - 1] == '/') {
      out.append(X, p, end + 1 - p);
      p = end + 1;
      continue;
    }
    const std::size_t close = X.find("</c>", end);
    const std::size_t v = X.find("<v>", end);
    const std::size_t ve = v == std::string::npos ? v : X.find("</v>", v);
    // The value must lie wholly inside this cell; otherwise the next cell's value would be
    // replaced. A cell without one is passed on unchanged and its fix stays uncounted.
    if (close == std::string::npos || v == std::string::npos || v > close || ve == std::string::npos || ve > close) {
      out.append(X, p, end + 1 - p);
      p = end + 1;
      continue;
    }
    --left;
    // The tag as written, with the type the result asks for.
    std::string tag = X.substr(c, end - c);
    // A type already there is cut out first, as a second t attribute would make the XML malformed.
    if (const std::size_t t = tag.find(" t=\""); t != std::string::npos) {
      const std::size_t te = tag.find('"', t + 4);
      tag.erase(t, te == std::string::npos ? std::string::npos : te + 1 - t);
    }
    const TXlsResultFix& f = fix->second;
    if (f.Kind == TXlsResultFix::Logical) tag += " t=\"b\"";
    else if (f.Kind == TXlsResultFix::Error) tag += " t=\"e\"";
    out.append(X, p, c - p);
    out += tag;
    // Copies from the tag's closing bracket through the formula, up to the value. With a fix of
    // kind None nothing follows, so the cell keeps its formula and has no result.
    out.append(X, end, v - end);
    if (f.Kind != TXlsResultFix::None) out += "<v>" + EscapeXml(f.Text) + "</v>";
    // Steps over the four characters of the value's end tag; the cell's own end tag is copied with
    // the next piece.
    p = ve + 4;
  }
  out.append(X, p, std::string::npos);
  return out;
}

// All refusals and the building of the package come before SafeSaveToFile, so a failure in them
// leaves an existing file untouched.
void SaveXlsx(const TXlsWorkbook& Model, const UnicodeString& FileName) {
  // A workbook read from a file keeps its charts, pivot tables and
  // conditional formats where its sheets stay (the package merge refuses
  // to rewrite a sheet that holds one); macros and chart sheets it cannot
  // keep, nor can a workbook made anew.
  bool keepable = Model.Origin != nullptr;
  // One name outside these three is enough to refuse the save, even for a workbook that was read
  // from a file.
  for (const auto& n : Model.Foreign.Names)
    if (n != "chart" && n != "pivot table" && n != "conditional format") keepable = false;
  if (Model.Foreign.Any() && !keepable) {
    std::string parts;
    for (const auto& n : Model.Foreign.Names) parts += (parts.empty() ? "" : ", ") + n;
    throw EXlsError(u"The workbook holds parts that would be lost on saving: " + Utf8ToUnicode(parts));
  }
  if (Model.Sheets.empty()) throw EXlsError(u"A workbook needs a sheet");
  std::vector<char> bytes = XlsPackageBytes(Model);
  // WriteBuffer is given its count as an int, so a larger package could not be passed whole.
  if (bytes.size() > INT32_MAX) throw EXlsError(u"The workbook is too large to save");
  SafeSaveToFile(FileName, [&](TStream* S) { S->WriteBuffer(bytes.data(), static_cast<int>(bytes.size())); });
}

}  // namespace plat
