/*
 * Translates between grid cell attributes and a spreadsheet's automation codes, in both
 * directions. On export, a cell's text is first tested for being a number, and a format string is
 * then built from its value type and its decimals. Borders and fonts pass through plain structs in
 * the middle: one step reads the source into the struct and another writes it to the target, so
 * reading and applying can be done apart. The functions share no changing state, so calls depend
 * on one another only through the values handed on. Codes without a counterpart fall back to a
 * default or keep the current setting.
 */
#include "grid/data/SpreadsheetCodes.h"

#include <cmath>

#include "foundation/CellTextRoutines.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

// ---- Number texts -------------------------------------------------------------

bool TextToFloatValue(const AnsiString& Text, double& Value) {
  // The conversion's grammar is decimal; a word such as NAN or INF, or an
  // overflow to infinity, is no number.
  for (char c : Text)
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return false;
  // Parsed into a local, so that Value keeps its old content on failure.
  double v;
  if (!TryStrToFloat(AnsiToUnicode(Text), v) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool IsFloatText(const AnsiString& Text) {
  double v;
  return TextToFloatValue(Text, v);
}

// On failure Value is 0, since it is cleared first and written again only on success. Blanks are
// allowed before the sign but not after it or at the end, so " -5" passes while "- 5" and "5 "
// fail.
bool TryTextToInt64(const AnsiString& Text, std::int64_t& Value) {
  Value = 0;
  size_t i = 0, n = Text.size();
  if (n == 0) return false;
  while (i < n && Text[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (Text[i] == '-' || Text[i] == '+')) neg = Text[i++] == '-';
  // The magnitude in unsigned arithmetic: nothing wraps.
  std::uint64_t mag = 0;
  if (i < n && Text[i] == '$') {
    ++i;
    for (; i < n; ++i) {
      char c = Text[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) break;
      // Shifting in one more digit multiplies by 16, which would push out the top four bits; they
      // must still be zero here. Sixteen digits such as $FFFFFFFFFFFFFFFF fit and give -1.
      if ((mag >> 60) != 0) return false;  // the next digit would not fit 64 bits
      mag = mag * 16 + static_cast<std::uint64_t>(d);
    }
    if (i != n) return false;
    // Hexadecimal texts name the 64-bit pattern; -$8000000000000000 has no
    // negation.
    if (neg && mag == (std::uint64_t{1} << 63)) return false;
    Value = static_cast<std::int64_t>(neg ? ~mag + 1 : mag);
    return true;
  }
  if (i == n) return false;
  // The negative side reaches one further than the positive one, so the limit depends on the sign.
  const std::uint64_t limit = neg ? (std::uint64_t{1} << 63) : static_cast<std::uint64_t>(INT64_MAX);
  size_t digits = 0;
  for (; i < n && Text[i] >= '0' && Text[i] <= '9'; ++i, ++digits) {
    std::uint64_t d = static_cast<std::uint64_t>(Text[i] - '0');
    // Tests mag * 10 + d <= limit without computing the product, which could wrap. With mag
    // 922337203685477580 and a positive limit, d = 7 gives a quotient of 922337203685477580 and
    // passes; d = 8 gives 922337203685477579 and fails.
    if (mag > (limit - d) / 10) return false;
    mag = mag * 10 + d;
  }
  if (i != n || digits == 0) return false;
  // Negation is done on the unsigned value because a magnitude of 2^63 has no positive signed
  // form; ~mag + 1 yields its bit pattern directly.
  Value = neg ? static_cast<std::int64_t>(~mag + 1) : static_cast<std::int64_t>(mag);
  return true;
}

// The upper bound comes before the lower one; swapped arguments still compile but match nothing
// unless both are equal.
bool IsInt64InRange(const AnsiString& Text, std::int64_t Max, std::int64_t Min) {
  std::int64_t v;
  return TryTextToInt64(Text, v) && v >= Min && v <= Max;
}

namespace {
// True when nothing is left from that position on, so callers check the first character
// themselves.
bool AllDigits(const AnsiString& t, size_t from) {
  for (size_t i = from; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool IsCardinalText(const AnsiString& Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  size_t n = Text.size() - i;
  if (n == 0) return false;
  char f = Text[i];
  // Up to nine digits always fit, and ten digits starting with 0 to 3 reach at most 3999999999, so
  // no conversion is needed. Only a leading 4 has to be compared with 4294967295. Eleven or more
  // decimal digits are refused, leading zeros included.
  if ((n < 10 && IsDigit(f)) || (n == 10 && f >= '0' && f <= '3')) return AllDigits(Text, i + 1);
  // Hexadecimal texts of any length come here and are judged by value: $FFFFFFFF passes,
  // $100000000 does not.
  if (f == '$' || (n == 10 && f == '4')) return IsInt64InRange(Text, 4294967295LL, 0);
  return false;
}

bool IsIntegerText(const AnsiString& Text) {
  size_t i = 0;
  while (i < Text.size() && Text[i] == ' ') ++i;
  size_t n = Text.size() - i;
  if (n == 0) return false;
  if (Text[i] == '+' || Text[i] == '-') {
    ++i;
    // From here n counts the digits without the sign, so the length tests below hold for signed
    // and unsigned texts alike.
    --n;
    if (n == 0) return false;
  }
  char f = Text[i];
  if ((n < 10 && IsDigit(f)) || (n == 10 && (f == '0' || f == '1'))) return AllDigits(Text, i + 1);
  // Ten digits starting with 2 may lie on either side of the limit. The whole text goes in, sign
  // included, so "-2147483648" passes and "2147483648" fails.
  if (n == 10 && f == '2') return IsInt64InRange(Text, 2147483647LL, -2147483648LL);
  return false;
}

int DecimalPlaces(const AnsiString& Text) {
  auto p = Text.find('.');
  if (p == AnsiString::npos) return 2;
  return std::max(2, static_cast<int>(Text.size() - (p + 1)));
}

int SignificantDecimals(const AnsiString& Text) {
  auto p = Text.find('.');
  if (p == AnsiString::npos) return 0;
  int n = static_cast<int>(Text.size() - (p + 1));
  // Drops zeros from the end but stops at the point: "12.500" goes from 3 to 1, "12.00" from 2 to
  // 0, and "100" never gets here.
  for (size_t i = Text.size(); i > p + 1 && Text[i - 1] == '0'; --i) --n;
  return n;
}

// Spreadsheet cells keep 15 significant digits, so a longer number would lose its last ones. The
// count is of characters: a decimal point or a leading blank uses up a place too.
bool IsTooLongNumber(const AnsiString& Text) {
  if (Text.empty()) return false;
  return Text.size() > ((Text[0] == '-' || Text[0] == '+') ? 16u : 15u);
}

bool ExportsAsNumber(const UnicodeString& Text) {
  // Formulas are answered first, so the length limit below does not touch them.
  if (IsFormulaText(Text)) return true;
  AnsiString a = UnicodeToAnsi(Text);
  return (IsFloatText(a) || IsCardinalText(a) || IsIntegerText(a)) && !IsTooLongNumber(a);
}

UnicodeString ImportShownFormat(const UnicodeString& Format) {
  UnicodeString out;
  out.reserve(Format.size());
  for (size_t i = 0; i < Format.size(); ++i) {
    const char16_t c = Format[i];
    if (c == u'"' || c == u'[') {
      // Quoted text and codes in brackets pass whole.
      size_t j = Format.find(c == u'"' ? u'"' : u']', i + 1);
      // Without a closing mark, the rest of the format is taken as quoted and copied unchanged.
      if (j == UnicodeString::npos) j = Format.size() - 1;
      out += Format.substr(i, j - i + 1);
      i = j;
    } else if ((c == u'\\' || c == u'*') && i + 1 < Format.size()) {
      // The pair is copied together so that an escaped underscore is not mistaken for padding on
      // the next turn.
      out += Format.substr(i, 2);
      ++i;
    } else if (c == u'_' && i + 1 < Format.size()) {
      // Both characters are dropped: "0_);(0)" becomes "0;(0)". An underscore at the very end has
      // no partner and is copied as it is.
      ++i;  // the padding and the character it is as wide as
    } else {
      out += c;
    }
  }
  return out;
}

// The value type picks the branch. For a float of "1234.50" with Digits 2 and separators on, the
// result is "#,##0.00_ ", or "#,##0.0_ " with TrimZero, since one decimal is significant. With
// TrimZero and no significant decimals the point is left out too, as "0." would show a bare point.
UnicodeString ExportNumberFormat(const TNumberFormatInput& In) {
  const TValueType vt = In.ValueType;
  bool grouped = vt == vtWord || vt == vtInteger || vt == vtFloat || vt == vtNegInt || vt == vtPosFloat ||
                 vt == vtNegFloat || vt == vtCurrency;
  AnsiString base = In.ThousandSeparators && grouped ? "#,##0" : "0";
  int n = SignificantDecimals(In.Reference);
  auto zeros = [](int k) { return AnsiString(static_cast<size_t>(std::clamp(k, 0, 30)), '0'); };
  auto format = [&]() -> AnsiString {
    if (vt == vtFloat || vt == vtPosFloat || vt == vtNegFloat) {
      if (In.Digits > 0 && !In.TrimZero) return base + "." + zeros(In.Digits) + "_ ";
      if (In.Digits > 0) return n > 0 ? base + "." + zeros(n) + "_ " : base;
      return base + "_ ";
    }
    if (vt == vtCurrency) {
      if (In.Digits > 0 && !In.TrimZero) return base + "." + zeros(In.Digits);
      if (In.Digits > 0 && n > 0) return base + "." + zeros(n);
      return base;
    }
    // For the remaining types the text itself decides: "42" gives "0_ " and "1.234" gives "0.000_
    // ", with at least two decimals for anything that is not a whole number.
    if (IsCardinalText(In.Text) || IsIntegerText(In.Text)) return base + "_ ";
    return base + "." + zeros(DecimalPlaces(In.Text)) + "_ ";
  };
  UnicodeString f = AnsiToUnicode(format());
  // The second section is for negative numbers. A format with its own negative section shows no
  // sign by itself, so the minus is written out: "[$€]0.00;[$€]-0.00".
  if (vt == vtCurrency && !In.CurrencySymbol.empty())
    f = u"[$" + In.CurrencySymbol + u"]" + f + u";[$" + In.CurrencySymbol + u"]-" + f;
  return f;
}

// Copies the formula and replaces whole function names only: "=SUM(A1:A5)" becomes
// "=SUBTOTAL(9,A1:A5)". Matching ignores case, and other words keep their spelling.
UnicodeString GroupingRowFormula(const UnicodeString& Formula) {
  static const std::pair<const char16_t*, const char16_t*> kCalls[] = {
      {u"SUM", u"9"}, {u"MIN", u"5"}, {u"MAX", u"4"}, {u"COUNT", u"2"}, {u"AVERAGE", u"1"}};
  auto nameChar = [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
  };
  UnicodeString out;
  bool quoted = false;
  for (std::size_t i = 0; i < Formula.size();) {
    const char16_t c = Formula[i];
    // A doubled quote inside a string flips the flag twice, so the state is right again after it.
    if (c == u'"') quoted = !quoted;
    if (!quoted && nameChar(c) && (i == 0 || !nameChar(Formula[i - 1]))) {
      std::size_t j = i;
      while (j < Formula.size() && nameChar(Formula[j])) ++j;
      const UnicodeString word = UpperCase(Formula.substr(i, j - i));
      // The bracket must follow the name directly. SUMIF( is read as one longer word and stays, as
      // does a plain name SUM without a bracket.
      if (j < Formula.size() && Formula[j] == u'(') {
        const char16_t* code = nullptr;
        for (const auto& [name, k] : kCalls)
          if (word == name) code = k;
        if (code) {
          // The opening bracket is part of the replacement, so scanning resumes behind it. The
          // arguments are then scanned as well, and nested calls are replaced in turn.
          out += UnicodeString(u"SUBTOTAL(") + code + u",";
          i = j + 1;
          continue;
        }
      }
      out.append(Formula, i, j - i);
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// ---- Alignment --------------------------------------------------------------------

int HorAlignmentCode(TAlignment Value) {
  switch (Value) {
    case plat::taLeftJustify: return -4131;
    case plat::taRightJustify: return -4152;
    default: return -4108;
  }
}

int VerAlignmentCode(TVerAlignment Value) {
  switch (Value) {
    case vtaTop: return -4160;
    case vtaBottom: return -4107;
    default: return -4108;
  }
}

OleVariant VerAlignmentArg(TVerAlignment Value) {
  int c = VerAlignmentCode(Value);
  return Value == vtaCenter ? OleVariant(c) : OleVariant(static_cast<std::int16_t>(c));
}

TAlignment HorAlignmentFromCode(const OleVariant& Code, TAlignment Current) {
  // Must come before the switch, which reads the code as an integer.
  if (Code.IsEmpty() || Code.IsObject()) return plat::taCenter;
  switch (Code.Value().AsInteger()) {
    case -4131: return plat::taLeftJustify;
    case -4152: return plat::taRightJustify;
    case -4108: return plat::taCenter;
    default: return Current;
  }
}

TVerAlignment VerAlignmentFromCode(const OleVariant& Code, TVerAlignment Current) {
  if (Code.IsEmpty() || Code.IsObject()) return vtaCenter;
  switch (Code.Value().AsInteger()) {
    case -4160: return vtaTop;
    case -4107: return vtaBottom;
    case -4108: return vtaCenter;
    default: return Current;
  }
}

// ---- Fill and font -------------------------------------------------------------------

void ExportFill(const OleVariant& Range, TColor Color) {
  // White sends nothing, so the range keeps the fill it already has.
  if (Color == 0xFFFFFF) return;
  OleVariant interior = Range.Get(u"Interior");
  interior.Set(u"Color", Color == static_cast<TColor>(0xFF00000F) ? 0xC0C0C0 : static_cast<int>(Color));
  interior.Set(u"Pattern", 1);
}

// Underline is not touched here, because it is sent as a code and not as a Boolean; ExportFont
// adds it.
void ExportFontStyle(const OleVariant& F, TFontStyles Style) {
  F.Set(u"Bold", Style.Contains(fsBold));
  F.Set(u"Italic", Style.Contains(fsItalic));
  F.Set(u"Strikethrough", Style.Contains(fsStrikeOut));
}

void ExportFont(const OleVariant& Range, TFont* Font) {
  OleVariant f = Range.Get(u"Font");
  f.Set(u"Size", Font->GetSize());
  f.Set(u"Color", static_cast<int>(Font->GetColor()));
  f.Set(u"Name", Font->GetName());
  ExportFontStyle(f, Font->GetStyle());
  f.Set(u"Underline", Font->GetStyle().Contains(fsUnderline) ? 2 : 1);
}

TImportedFont ReadFont(const OleVariant& Range) {
  OleVariant f = Range.Get(u"Font");
  // The values are matched by position, so their order must follow the members of TImportedFont.
  return {f.Get(u"Name"),   f.Get(u"Size"),          f.Get(u"Color"),    f.Get(u"Bold"),
          f.Get(u"Italic"), f.Get(u"Strikethrough"), f.Get(u"Underline")};
}

void ApplyFont(TFont* Font, const TImportedFont& In) {
  auto has = [](const OleVariant& v) { return !v.IsEmpty() && !v.IsObject(); };
  if (has(In.Name) && !In.Name.Value().AsString().empty()) Font->SetName(In.Name.Value().AsString());
  if (has(In.Size)) {
    double d = In.Size.Value().AsDouble();
    // The size is checked before rounding, and a value outside 1 to 409 leaves the font's size
    // alone; 10.5 becomes 11.
    if (std::isfinite(d) && d >= 1 && d <= 409) Font->SetSize(static_cast<int>(std::lround(d)));
  }
  if (has(In.Color)) Font->SetColor(static_cast<TColor>(In.Color.Value().AsInt64()));
  // Starts from the current style and stores it once at the end. Each of the four flags is set or
  // cleared, so a member without a value switches its flag off, unlike name, size and colour,
  // which then stay.
  TFontStyles st = Font->GetStyle();
  auto flag = [&](const OleVariant& v, TFontStyle s) {
    if (has(v) && v.Value().AsBoolean()) st.Include(s);
    else st.Exclude(s);
  };
  flag(In.Bold, fsBold);
  flag(In.Italic, fsItalic);
  flag(In.Strikethrough, fsStrikeOut);
  if (has(In.Underline) && In.Underline.Value().AsInteger() == 2) st.Include(fsUnderline);
  else st.Exclude(fsUnderline);
  Font->SetStyle(st);
}

void ImportFont(const OleVariant& Range, TFont* Font) { ApplyFont(Font, ReadFont(Range)); }

// ---- Borders ---------------------------------------------------------------------------

namespace {

// One edge's settings in a form that no longer depends on the side, so that EdgeExport needs no
// case per edge.
struct EdgeAttrs {
  bool Line, Frame;
  int Width;
  TPenStyle Style;
  TColor Color;
};

EdgeAttrs ReadEdge(TCellInfo* c, int Edge) {
  switch (Edge) {
    case 7: return {c->GetLeftLine(), c->GetLeftFrame(), c->GetLeftFrameWidth(), c->GetLeftFrameStyle(), c->GetLeftFrameColor()};
    case 8: return {c->GetTopLine(), c->GetTopFrame(), c->GetTopFrameWidth(), c->GetTopFrameStyle(), c->GetTopFrameColor()};
    case 9:
      return {c->GetBottomLine(), c->GetBottomFrame(), c->GetBottomFrameWidth(), c->GetBottomFrameStyle(),
              c->GetBottomFrameColor()};
    // Any code other than 7, 8 and 9 is treated as the right edge, here as well as in
    // ApplyCellBorder.
    default:
      return {c->GetRightLine(), c->GetRightFrame(), c->GetRightFrameWidth(), c->GetRightFrameStyle(),
              c->GetRightFrameColor()};
  }
}

int LineStyleCode(TPenStyle s) {
  switch (s) {
    case psDash: return -4115;
    case psDot: return -4118;
    case psDashDot: return 4;
    case psDashDotDot: return 5;
    default: return 1;
  }
}

// The reverse of LineStyleCode; a code it does not know becomes a solid line.
TPenStyle PenStyleFromCode(int code) {
  switch (code) {
    case -4118: return psDot;
    case -4115: return psDash;
    case 4: return psDashDot;
    case 5: return psDashDotDot;
    default: return psSolid;
  }
}

}  // namespace

// A frame counts only while the edge's line is on. A dashed frame of width 2 gives its colour,
// style -4115 and weight -4138. A plain line gives colour 0, style 1 and weight 2 with
// ExportGridLines; without it, the grid's line colour but style -4142 and no weight.
TEdgeExport EdgeExport(TCellInfo* Cell, int Edge, bool ExportGridLines) {
  TEdgeExport out;
  EdgeAttrs e = ReadEdge(Cell, Edge);
  int width = 0;
  TPenStyle style = psSolid;
  bool framed = false;
  if (e.Line && e.Frame) {
    width = e.Width;
    style = e.Style;
    out.SetColor = true;
    out.Color = static_cast<int>(e.Color);
    framed = true;
  } else if (e.Line) {
    out.SetColor = true;
    out.Color = static_cast<int>(ExportGridLines ? 0 : Cell->GetOwner()->GetLineColor());
    width = 1;
  }
  // With grid lines exported, an edge without a width still gets a thin solid line.
  if (width == 0 && ExportGridLines) {
    width = 1;
    style = psSolid;
  }
  if (ExportGridLines) framed = true;
  if (width == 0) {
    out.LineStyle = -4142;
    out.SmallLineStyle = true;
    return out;
  }
  out.LineStyle = framed ? LineStyleCode(style) : -4142;
  if (!framed) width = 0;
  // Widths 1, 2 and 3 have a weight code; any other gives 0, which ApplyEdgeExport does not send.
  out.Weight = width == 1 ? 2 : width == 2 ? -4138 : width == 3 ? 4 : 0;
  return out;
}

void ApplyEdgeExport(const TEdgeExport& E, int Edge, const OleVariant& Range) {
  OleVariant b = Range.Get(u"Borders", {Edge});
  // The colour goes before the line style, so that a style of -4142 has the last word on whether a
  // line is there.
  if (E.SetColor) b.Set(u"Color", E.Color);
  if (E.SmallLineStyle) b.Set(u"LineStyle", static_cast<std::int16_t>(E.LineStyle));
  else b.Set(u"LineStyle", E.LineStyle);
  if (E.Weight == -4138) b.Set(u"Weight", static_cast<std::int16_t>(-4138));
  else if (E.Weight != 0) b.Set(u"Weight", E.Weight);
}

void ExportCellBorder(TCellInfo* Cell, int Edge, const OleVariant& Range, bool ExportGridLines) {
  ApplyEdgeExport(EdgeExport(Cell, Edge, ExportGridLines), Edge, Range);
}

int ReadFillIndex(const OleVariant& Range) {
  OleVariant v = Range.Get(u"Interior").Get(u"ColorIndex");
  return v.IsEmpty() || v.IsObject() ? -4142 : v.Value().AsInteger();
}

TImportedEdge ReadCellBorder(int Edge, const OleVariant& Range, TColor LineColor) {
  return ReadCellBorder(Edge, Range, LineColor, ReadFillIndex(Range));
}

TImportedEdge ReadCellBorder(int Edge, const OleVariant& Range, TColor LineColor, int FillIndex) {
  OleVariant b = Range.Get(u"Borders", {Edge});
  auto num = [](const OleVariant& v, int def) { return v.IsEmpty() || v.IsObject() ? def : v.Value().AsInteger(); };
  int weight = num(b.Get(u"Weight"), 0);
  // A missing line style counts as a solid line, so only an explicit -4142 means that there is
  // none.
  int code = num(b.Get(u"LineStyle"), 1);
  std::optional<TColor> color;
  if (code != -4142) {
    auto cv = b.Get(u"Color");
    if (!cv.IsEmpty() && !cv.IsObject()) color = static_cast<TColor>(cv.Value().AsInt64());
  }
  return ImportedEdge(weight, code, color, LineColor, FillIndex);
}

TImportedEdge ImportedEdge(int Weight, int LineStyle, std::optional<TColor> Color, TColor LineColor, int FillIndex) {
  TImportedEdge e;
  // The reverse of the weights in EdgeExport; every other weight, a missing one included, gives
  // width 1.
  e.Width = Weight == -4138 ? 2 : Weight == 4 ? 3 : 1;
  if (LineStyle != -4142) {
    e.Style = PenStyleFromCode(LineStyle);
    e.Color = Color.value_or(LineColor);
    // A line in the grid's own line colour makes no frame, whatever its width or style, because
    // the ordinary cell line already shows it.
    e.Frame = e.Color != LineColor;
  }
  // A sheet shows its own grid lines through unfilled cells, so a missing border hides the cell's
  // line only where a fill covers them.
  e.LineOff = LineStyle == -4142 && FillIndex != -4142;
  return e;
}

// Only switches a frame on or a line off. With neither flag set the cell is unchanged, so an
// earlier frame stays. ImportedEdge never sets both, as a frame needs a line style other than
// -4142.
void ApplyCellBorder(TCellInfo* c, int Edge, const TImportedEdge& e) {
  if (e.Frame) {
    switch (Edge) {
      case 7: c->SetLeftFrame(true); c->SetLeftFrameColor(e.Color); c->SetLeftFrameWidth(e.Width); c->SetLeftFrameStyle(e.Style); break;
      case 8: c->SetTopFrame(true); c->SetTopFrameColor(e.Color); c->SetTopFrameWidth(e.Width); c->SetTopFrameStyle(e.Style); break;
      case 9: c->SetBottomFrame(true); c->SetBottomFrameColor(e.Color); c->SetBottomFrameWidth(e.Width); c->SetBottomFrameStyle(e.Style); break;
      default: c->SetRightFrame(true); c->SetRightFrameColor(e.Color); c->SetRightFrameWidth(e.Width); c->SetRightFrameStyle(e.Style); break;
    }
  }
  if (e.LineOff) {
    switch (Edge) {
      case 7: c->SetLeftLine(false); break;
      case 8: c->SetTopLine(false); break;
      case 9: c->SetBottomLine(false); break;
      default: c->SetRightLine(false); break;
    }
  }
}

// The cell must belong to a grid, whose line colour decides whether the border becomes a frame.
void ImportCellBorder(TCellInfo* Cell, int Edge, const OleVariant& Range) {
  ApplyCellBorder(Cell, Edge, ReadCellBorder(Edge, Range, Cell->GetOwner()->GetLineColor()));
}

}  // namespace velt
