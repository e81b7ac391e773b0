// Ranges of a sheet and what hangs off them: fonts, fills, borders and
// comments.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <type_traits>

#include "platform/spreadsheet/SheetModel.h"
#include "platform/spreadsheet/SpreadsheetObjects.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Errors of every member below surface as EOleError. The noreturn mark lets a check stand as a
// plain statement, with no return after it.
[[noreturn]] void Fail(const UnicodeString& Text) { throw EOleError(Text); }

// The edits of styles, as the workbook's edit cache knows them; a border's
// edits add its edge (0 to 3).
enum : std::uint32_t {
  // Each border kind reserves four numbers, one for each edge: a line edit takes 32 to 35, a
  // weight edit 36 to 39, and so on. The plain kinds run from 1 to 14 and must stay below 32, or
  // two different edits would share a cache key.
  kEditFontName = 1, kEditFontSize, kEditFontColor, kEditFontBold, kEditFontItalic, kEditFontStrike,
  kEditFontUnderline, kEditFill, kEditPattern, kEditNumberFormat, kEditHorAlign, kEditVerAlign, kEditWrap,
  kEditShrink, kEditBorderLine = 32, kEditBorderWeight = 36, kEditBorderColor = 40, kEditBorderClear = 44
};

// Positions of an area that a style write visits: every one when the area
// is small, else only the cells the sheet keeps.
constexpr long long kStyleAreaLimit = 1'000'000;

// Bounds are inclusive and count from 0, so A1:C3 (0,0 to 2,2) gives 3 * 3 = 9. Both factors are
// widened before the product, which for large areas can pass the range of int.
long long AreaSize(const TXlsArea& a) {
  return static_cast<long long>(a.Bottom - a.Top + 1) * static_cast<long long>(a.Right - a.Left + 1);
}

// Seven pixels for each unit of width, rounded half up, plus five: a width of 8.43 gives
// floor(59.51) + 5 = 64. A width of 0 gives 0, without the five.
int ColumnPixels(double w) { return w <= 0 ? 0 : static_cast<int>(std::floor(w * 7 + 0.5)) + 5; }

// Empty counts as false, so an argument without a value switches a flag off instead of raising.
bool AsBool(const OleVariant& v) {
  if (v.IsObject()) Fail(u"A Boolean was expected");
  return !v.IsEmpty() && v.Value().AsBoolean();
}

// The range runs from the lowest signed to the highest unsigned 32-bit number, so a caller may
// pass a colour or code in either form: 4294967295 comes out as -1. Fractions are cut toward zero.
// The negated test also turns away NaN, for which both comparisons are false.
int AsInt(const OleVariant& v) {
  if (v.IsObject() || v.IsEmpty()) Fail(u"A number was expected");
  double d = v.Value().AsDouble();
  if (!(d >= -2147483648.0 && d <= 4294967295.0)) Fail(u"Number out of range");
  return static_cast<int>(static_cast<long long>(d));
}

// The cells of an area of a sheet, or a named style: the members of a
// font, an interior or a border edit either.
class TRangeBase : public TAutoObject {
 public:
  // P refers into the object FPlace holds, so FPlace must stay declared before P: members are
  // initialised in the order of their declaration, not of this list.
  TRangeBase(TXlsPlaceRef Place, TXlsArea Area, std::shared_ptr<TXlsNamedStyle> Named = nullptr)
      : FPlace(std::move(Place)), P(*FPlace), A(Area), FNamed(std::move(Named)) {}

 protected:
  TXlsSheet& S() const { return *P.Sheet; }
  // For a named style the position is ignored. For cells the lookup goes through Find, so reading
  // a format does not add a cell to the sheet.
  const TXlsStyle& StyleAt(int r, int c) const { return FNamed ? FNamed->Style : P.Model().StyleOf(S().Find(r, c)); }
  const TXlsStyle& FirstStyle() const { return StyleAt(A.Top, A.Left); }
  // Applies Edit to the style of every position of Area (of a named style:
  // files it among the style's edits). What and Value name the edit
  // exactly; an edit seen before from the same style is taken from the
  // workbook's cache.
  template <class TEditFn>
  void EditStyles(const TXlsArea& Area, std::uint32_t What, std::uint64_t Value, TEditFn&& Edit) const {
    // The cache trusts What and Value completely: two edits with the same pair must turn the same
    // starting style into the same result. An edit that depends on anything else needs that in its
    // key, or cells get the result of another edit.
    TXlsWorkbook& book = P.Model();
    // The edit outlives this call here, kept in Edits and run again whenever the style is applied.
    // A function given to an object that may hold a named style must therefore capture by value.
    // Results is emptied because its entries came from the shorter list of edits; cells styled
    // earlier keep the style they have.
    if (FNamed) {
      std::function<void(TXlsStyle&)> apply = Edit;
      apply(FNamed->Style);
      FNamed->Edits.push_back({What, Value, std::move(apply)});
      FNamed->Results.clear();
      return;
    }
    // Works on style numbers, not on formats: if 1,000 cells share one style and become bold, the
    // first builds the new style and the other 999 take its number from the cache.
    auto one = [&](TXlsCell& cell) {
      const TXlsWorkbook::TEdit key{What, Value, cell.Style};
      // A negative number means that this edit has not been made from this style yet.
      const int known = book.EditResult(key);
      if (known >= 0) {
        cell.Style = known;
        return;
      }
      TXlsStyle s = book.StyleOf(&cell);
      Edit(s);
      cell.Style = book.AddStyle(s);
      // The key was filled before cell.Style changed, so it still names the style the edit started
      // from.
      book.RememberEdit(key, cell.Style);
    };
    // In the small case At is called for every position, so empty cells get the format too. An
    // area of 1000 by 1000 still goes this way; one more row, and only the kept cells are changed.
    if (AreaSize(Area) <= kStyleAreaLimit) {
      for (int r = Area.Top; r <= Area.Bottom; ++r)
        for (int c = Area.Left; c <= Area.Right; ++c) one(S().At(r, c));
    } else {
      S().Cells.ForEachIn(Area, [&](int, int, TXlsCell& cell) { one(cell); });
    }
    P.Changed();
  }
  template <class TEditFn>
  void EditStyles(std::uint32_t What, std::uint64_t Value, TEditFn&& Edit) const {
    EditStyles(A, What, Value, std::forward<TEditFn>(Edit));
  }
  // An edit's value as a key: a number's bits, or a text's number.
  static std::uint64_t Bits(double d) {
    // The bits are copied rather than the number converted, since a conversion would cut 10.5 to
    // 10 and give both font sizes one key.
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  }
  // The constraint keeps doubles out of this overload, where they would lose their fraction. Going
  // through long long extends the sign, so a negative code has the same key whatever integer type
  // it came in.
  template <class T>
    requires std::is_integral_v<T>
  static std::uint64_t Bits(T v) {
    return static_cast<std::uint64_t>(static_cast<long long>(v));
  }
  // Not static like the other two, as the number of a text comes from the workbook.
  std::uint64_t Bits(const UnicodeString& t) const { return P.Model().EditText(t); }
  // The area of cells across edge i (0 left, 1 top, 2 bottom, 3 right).
  TXlsArea Neighbour(int i) const {
    // For B2:C3 and edge 3 this is D2:D3. At the rim of the sheet the result lies outside it (edge
    // 0 of column A gives column -1), so the caller must check the bounds before using it.
    TXlsArea e = A;
    if (i == 0) e.Left = e.Right = A.Left - 1;
    else if (i == 1) e.Top = e.Bottom = A.Top - 1;
    else if (i == 2) e.Top = e.Bottom = A.Bottom + 1;
    else e.Left = e.Right = A.Right + 1;
    return e;
  }
  // The line across edge i belongs to both cells: set to none on the area,
  // it is cleared on the cells across it too.
  void ClearAcross(int i) const {
    // A style has no neighbours yet: the edge is noted, and Style on a range calls this again for
    // its own area once the style is applied.
    if (FNamed) {
      FNamed->Clears.push_back(i);
      return;
    }
    TXlsArea n = Neighbour(i);
    if (n.Top < 0 || n.Left < 0 || n.Bottom >= XlsMaxRows || n.Right >= XlsMaxCols) return;
    // Looks before it writes. EditStyles would add a cell for every position of a small strip, so
    // the strip is left alone unless one of its cells really shows a line. For the same reason the
    // search uses Find and not At.
    bool any = false;
    // Edges are numbered so that 3 - i is the opposite one: left 0 and right 3, top 1 and bottom
    // 2. The right edge of one cell is thus the left edge of the next.
    auto visible = [&](const TXlsCell& cell) { return P.Model().StyleOf(&cell).Borders[3 - i].Visible(); };
    if (AreaSize(n) <= kStyleAreaLimit) {
      for (int r = n.Top; r <= n.Bottom && !any; ++r)
        for (int c = n.Left; c <= n.Right && !any; ++c)
          if (const TXlsCell* cell = S().Find(r, c)) any = visible(*cell);
    } else {
      // This walk has no early end; testing any first at least spares the style lookup once a line
      // has been found.
      S().Cells.ForEachIn(n, [&](int, int, const TXlsCell& cell) { any = any || visible(cell); });
    }
    // The edit has a kind of its own, apart from the line edits, because it resets the whole
    // border, weight and colour included, and not just the line style.
    if (any)
      EditStyles(n, kEditBorderClear + static_cast<std::uint32_t>(i), 0,
                 [&](TXlsStyle& s) { s.Borders[3 - i] = TXlsBorder{}; });
  }
  // Shared by the objects made from this one, so a font or border object stays usable after the
  // range it came from is released.
  TXlsPlaceRef FPlace;
  const TXlsPlace& P;
  // Rows and columns from 0, both ends included; the members add or subtract 1 where callers count
  // from 1.
  TXlsArea A;
  std::shared_ptr<TXlsNamedStyle> FNamed;  // set: the object edits this style, not cells
};

// ---- Font ----

class TFontObject : public TRangeBase {
 public:
  using TRangeBase::TRangeBase;
  // The members in the order of their table.
  enum : int { fName, fSize, fColor, fBold, fItalic, fStrikethrough, fUnderline };
  // The table's order is what gives Dispatch its Id. A new member goes to the same place in the
  // enum and in the table, and the count must be taken from the last enumerator.
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(fUnderline + 1, {u"Name", u"Size", u"Color", u"Bold", u"Italic",
                                                      u"Strikethrough", u"Underline"});
    return m;
  }
  // Reads answer from the top-left cell alone, while writes go to every position EditStyles
  // visits. The functions passed on capture by value because this object may stand for a named
  // style, which keeps them.
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override {
    // The first cell's font, read only for a read.
    auto f = [this]() -> const TXlsFont& { return FirstStyle().Font; };
    bool put = IsPut(Flags);
    // Null on a read, so each branch must return its read value before it touches v.
    const OleVariant* v = put ? &Arg(Args, 0) : nullptr;
    if (Id == fName) {
      if (!put) return f().Name;
      UnicodeString n = TextArg(Args, 0);
      if (n.empty() || n.size() > 255) Fail(u"Unable to set the Name property of the Font class");
      EditStyles(kEditFontName, Bits(n), [=](TXlsStyle& s) { s.Font.Name = n; });
    } else if (Id == fSize) {
      if (!put) return f().Size;
      // An object or Empty becomes 0, which the range check below then refuses with the same
      // message as any other bad size.
      double d = v->IsObject() || v->IsEmpty() ? 0 : v->Value().AsDouble();
      if (!(d >= 1 && d <= 409)) Fail(u"Unable to set the Size property of the Font class");
      EditStyles(kEditFontSize, Bits(d), [=](TXlsStyle& s) { s.Font.Size = d; });
    } else if (Id == fColor) {
      if (!put) return static_cast<int>(f().Color);
      TColor c = XlsRealColor(AsInt(*v));
      EditStyles(kEditFontColor, Bits(c), [=](TXlsStyle& s) { s.Font.Color = c; });
    } else if (Id == fBold || Id == fItalic || Id == fStrikethrough) {
      const bool bold = Id == fBold, italic = Id == fItalic;
      // A pointer to the member lets the three flags share one branch. The kind of edit must be
      // chosen alongside it: with a shared kind, bold set to true and italic set to true would be
      // one cache key.
      bool TXlsFont::*m = bold ? &TXlsFont::Bold : italic ? &TXlsFont::Italic : &TXlsFont::Strikethrough;
      const std::uint32_t what = bold ? kEditFontBold : italic ? kEditFontItalic : kEditFontStrike;
      if (!put) return f().*m;
      bool b = AsBool(*v);
      EditStyles(what, Bits(b), [=](TXlsStyle& s) { s.Font.*m = b; });
    } else {  // Underline
      if (!put) return f().Underline;
      // True and False are taken as well as the codes: True gives a single line, False none.
      int u = v->Value().VarType() == varBoolean ? (AsBool(*v) ? xlUnderlineStyleSingle : xlUnderlineStyleNone)
                                                 : AsInt(*v);
      // Codes 4 and 5 are folded into single and double, and any other code becomes none instead
      // of raising. The folding comes before the key is made, so equal results share one cache
      // entry.
      u = u == xlUnderlineStyleSingle || u == 4 ? xlUnderlineStyleSingle
          : u == xlUnderlineStyleDouble || u == 5 ? xlUnderlineStyleDouble
                                                 : xlUnderlineStyleNone;
      EditStyles(kEditFontUnderline, Bits(u), [=](TXlsStyle& s) { s.Font.Underline = u; });
    }
    return {};
  }
};

// ---- Interior ----

class TInteriorObject : public TRangeBase {
 public:
  using TRangeBase::TRangeBase;
  // The members in the order of their table.
  enum : int { iColor, iColorIndex, iPattern };
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(iPattern + 1, {u"Color", u"ColorIndex", u"Pattern"});
    return m;
  }
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override {
    if (!IsPut(Flags)) {
      // A cell without fill reads as white through Color, just like a cell filled white.
      // ColorIndex and Pattern tell them apart, giving xlNone for the first.
      const auto& fill = FirstStyle().Fill;
      if (Id == iColor) return static_cast<int>(fill.value_or(0xFFFFFF));
      if (Id == iColorIndex) return fill ? XlsNearestColorIndex(*fill) : xlNone;
      return fill ? 1 : xlNone;
    }
    int v = AsInt(Arg(Args, 0));
    if (Id == iColor) {
      TColor c = XlsRealColor(v);
      // Bit 32 marks that there is a fill. Without it black, whose value is 0, would have the same
      // key as no fill.
      EditStyles(kEditFill, Bits((1LL << 32) | c), [=](TXlsStyle& s) { s.Fill = c; });
    } else if (Id == iColorIndex) {
      // Palette numbers run from 1 to 56, with xlNone taking the fill away; anything else is
      // refused before the palette is read.
      if (v != xlNone && (v < 1 || v > 56)) Fail(u"Unable to set the ColorIndex property of the Interior class");
      std::optional<TColor> c;
      if (v != xlNone) {
        // Palette number 1 is entry 8 of the indexed colours, hence the 7.
        std::uint32_t rgb = XlsIndexedRgb(v + 7);
        // Swaps the outer bytes, from red first to the $00BBGGRR order of TColor: 0xFF8000 becomes
        // 0x0080FF.
        c = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
      }
      // Uses the same kind and key form as Color, since both only replace the fill: a palette
      // entry and the equal colour share their cached result.
      EditStyles(kEditFill, Bits(c ? (1LL << 32) | *c : 0LL), [=](TXlsStyle& s) { s.Fill = c; });
    } else {  // Pattern: solid or none
      // Turning the pattern on keeps a colour that is already there and gives white to a cell
      // without one. The outcome rests on the starting style alone, which is part of the cache
      // key, so the condition inside the edit does no harm to caching.
      EditStyles(kEditPattern, Bits(v == xlNone ? 0LL : 1LL), [=](TXlsStyle& s) {
        if (v == xlNone) s.Fill.reset();
        else if (!s.Fill) s.Fill = 0xFFFFFF;
      });
    }
    return {};
  }
};

// ---- Border ----

class TBorderObject : public TRangeBase {
 public:
  // Edge must be one of the codes from xlEdgeLeft to xlEdgeRight. It becomes an index into the
  // four borders of a style, and Dispatch does not check it again; both Borders members do so
  // before they make this object.
  TBorderObject(TXlsPlaceRef Place, TXlsArea Area, int Edge, std::shared_ptr<TXlsNamedStyle> Named = nullptr)
      : TRangeBase(std::move(Place), Area, std::move(Named)), FEdge(Edge) {}
  // The members in the order of their table.
  enum : int { bLineStyle, bWeight, bColor, bColorIndex };
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(bColorIndex + 1, {u"LineStyle", u"Weight", u"Color", u"ColorIndex"});
    return m;
  }
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override {
    int i = FEdge - xlEdgeLeft;  // left, top, bottom, right
    if (!IsPut(Flags)) {
      // A border without a colour of its own reads as 0 (black) through Color, and as automatic
      // through ColorIndex.
      TXlsBorder b = Read(i);
      if (Id == bLineStyle) return b.LineStyle;
      if (Id == bWeight) return b.Weight;
      if (Id == bColor) return static_cast<int>(b.Color.value_or(0));
      return b.Color ? XlsNearestColorIndex(*b.Color) : -4105;  // xlColorIndexAutomatic
    }
    int v = AsInt(Arg(Args, 0));
    if (Id == bLineStyle) {
      // A line style without a name in BorderStyleName is drawn as a continuous line instead of
      // raising; xlNone is let through, as it means no line.
      if (BorderStyleName(v, xlThin).empty() && v != xlNone) v = xlContinuous;
      Edit(i, kEditBorderLine, Bits(v), [=](TXlsBorder& b) { b.LineStyle = v; });
      // Needed because the line may be held by the cell on the other side: with only this side
      // cleared, XlsEdgeBorder would still find the neighbour's line and the edge would still read
      // as drawn.
      if (v == xlNone) ClearAcross(i);
    } else if (Id == bWeight) {
      if (v != xlHairline && v != xlThin && v != xlMedium && v != xlThick)
        Fail(u"Unable to set the Weight property of the Border class");
      // A weight on an edge without a line brings up a continuous one, so that the weight shows. A
      // line already there, say a dashed one, keeps its style.
      Edit(i, kEditBorderWeight, Bits(v), [=](TXlsBorder& b) {
        b.Weight = v;
        if (!b.Visible()) b.LineStyle = xlContinuous;
      });
    } else {
      TColor c = XlsRealColor(v);
      // For an index the colour worked out above is replaced. Numbers outside the palette are
      // pulled to its ends, not refused as they are for Interior: 0 becomes 1 and 100 becomes 56.
      if (Id == bColorIndex) {
        std::uint32_t rgb = XlsIndexedRgb(std::clamp(v, 1, 56) + 7);
        c = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
      }
      // As with the weight, a colour given to an edge without a line draws a continuous one.
      Edit(i, kEditBorderColor, Bits(c), [=](TXlsBorder& b) {
        b.Color = c;
        if (!b.Visible()) b.LineStyle = xlContinuous;
      });
    }
    return {};
  }

 private:
  // The cells on the edge's side of the area.
  TXlsArea EdgeArea(int i) const {
    // A border set on a range goes around it, not around each cell: for B2:D4 the bottom edge is
    // B4:D4, and the cells above are left as they are.
    TXlsArea e = A;
    if (i == 0) e.Right = A.Left;
    else if (i == 1) e.Bottom = A.Top;
    else if (i == 2) e.Top = A.Bottom;
    else e.Left = A.Right;
    return e;
  }
  template <class TEditFn>
  void Edit(int i, std::uint32_t What, std::uint64_t Value, TEditFn&& f) const {
    // Adding the edge to the kind keeps the four edges apart in the cache. Both f and i are copied
    // into the function, because a named style may keep it after this call.
    EditStyles(EdgeArea(i), What + static_cast<std::uint32_t>(i), Value, [=](TXlsStyle& s) { f(s.Borders[i]); });
  }
  TXlsBorder Read(int i) const {
    // A named style has its own four borders and no neighbours. For cells the first one along the
    // edge answers, for the right edge of B2:D4 that is D2, and the line may come from the cell
    // across.
    if (FNamed) return FNamed->Style.Borders[i];
    TXlsArea e = EdgeArea(i);
    return XlsEdgeBorder(P.Model(), S(), e.Top, e.Left, i + xlEdgeLeft);
  }
  int FEdge;
};

// ---- Comment ----

class TCommentObject : public TRangeBase {
 public:
  using TRangeBase::TRangeBase;
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers({u"Text", u"Visible", u"Delete"});
    return m;
  }
  // The object holds only a position and looks the comment up on each call. After the comment is
  // deleted, through this object or another, the next use raises instead of reaching freed text.
  OleVariant Member(const UnicodeString& Name, WORD Flags, const TOleArgs& Args) override {
    std::pair<int, int> at{A.Top, A.Left};
    auto it = S().Comments.find(at);
    if (it == S().Comments.end()) Fail(u"The comment has been deleted");
    if (IsName(Name, u"Text")) {
      // What decides between reading and writing is the argument, not the call's flags: Text alone
      // reads, Text(new text) writes.
      if (Args.empty() || Arg(Args, 0).IsEmpty()) return it->second;
      UnicodeString t = TextArg(Args, 0);
      if (t.size() > static_cast<size_t>(XlsMaxText)) Fail(u"A comment holds at most 32,767 characters");
      it->second = t;
      P.Changed();
      return t;
    }
    if (IsName(Name, u"Visible")) {
      if (!IsPut(Flags)) return S().CommentVisible[at];
      S().CommentVisible[at] = AsBool(Arg(Args, 0));
      P.Changed();
      return {};
    }
    // Delete is the one name left here. A further name in the table would need its own branch
    // above, or calling it would delete the comment.
    S().Comments.erase(it);
    S().CommentVisible.erase(at);
    P.Changed();
    return {};
  }
};

// What alignment codes the members take.
bool AlignmentCode(bool Horizontal, int v) {
  // Codes outside these lists make the callers raise; none is mapped to a default. The two lists
  // differ: 5 and 7 pass for horizontal alone, -4117 for vertical alone.
  return Horizontal ? (v == xlLeft || v == xlRight || v == xlCenter || v == xlGeneral || v == 5 || v == 7 || v == -4130)
                    : (v == xlTop || v == xlBottom || v == xlCenter || v == -4130 || v == -4117);
}

// A number format as the members take it: an integer as the text of its
// digits, "" as General.
UnicodeString NumberFormatArg(const OleVariant& v) {
  if (v.IsObject()) Fail(u"A number format was expected");
  UnicodeString f = v.Value().AsString();
  // An empty format is replaced before it is stored, so "" and "General" give the same edit and
  // the same cache key.
  if (f.empty()) f = u"General";
  if (f.size() > 255) Fail(u"A number format holds at most 255 characters");
  return f;
}

// ---- Style ----

class TStyleObject : public TRangeBase {
 public:
  // The area is a mere placeholder. With FNamed set, reads, edits and ClearAcross all turn to the
  // style before they would look at cells.
  TStyleObject(TXlsPlaceRef Place, std::shared_ptr<TXlsNamedStyle> Named)
      : TRangeBase(std::move(Place), TXlsArea{}, std::move(Named)) {}
  enum : int { sName, sNumberFormat, sNumberFormatLocal, sHorizontalAlignment, sVerticalAlignment, sWrapText,
               sShrinkToFit, sFont, sInterior, sBorders };
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(sBorders + 1, {u"Name", u"NumberFormat", u"NumberFormatLocal",
                                                    u"HorizontalAlignment", u"VerticalAlignment", u"WrapText",
                                                    u"ShrinkToFit", u"Font", u"Interior", u"Borders"});
    return m;
  }
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override {
    const bool put = IsPut(Flags);
    const TXlsStyle& now = FNamed->Style;
    switch (Id) {
      case sName: return FNamed->Name;
      case sNumberFormat:
      case sNumberFormatLocal: {
        if (!put) return now.NumberFormat;
        const UnicodeString f = NumberFormatArg(Arg(Args, 0));
        // Captures by value here and below, since the style keeps these functions in its list of
        // edits.
        EditStyles(A, kEditNumberFormat, Bits(f), [f](TXlsStyle& s) { s.NumberFormat = f; });
        return {};
      }
      case sHorizontalAlignment:
      case sVerticalAlignment: {
        const bool h = Id == sHorizontalAlignment;
        if (!put) return h ? now.HorizontalAlignment : now.VerticalAlignment;
        const int v = AsInt(Arg(Args, 0));
        if (!AlignmentCode(h, v)) Fail(u"Unable to set the " + MemberNames()[static_cast<size_t>(Id)] + u" property of the Style class");
        EditStyles(A, h ? kEditHorAlign : kEditVerAlign, Bits(v),
                   [h, v](TXlsStyle& s) { (h ? s.HorizontalAlignment : s.VerticalAlignment) = v; });
        return {};
      }
      case sWrapText:
      case sShrinkToFit: {
        bool TXlsStyle::*m = Id == sWrapText ? &TXlsStyle::WrapText : &TXlsStyle::ShrinkToFit;
        if (!put) return now.*m;
        const bool b = AsBool(Arg(Args, 0));
        EditStyles(A, Id == sWrapText ? kEditWrap : kEditShrink, Bits(b), [m, b](TXlsStyle& s) { s.*m = b; });
        return {};
      }
      // Font, Interior and Borders get the same style, so setting Font.Bold on the object returned
      // adds an edit to this style, in order with the others.
      case sFont: return OleVariant(new TFontObject(FPlace, A, FNamed));
      case sInterior: return OleVariant(new TInteriorObject(FPlace, A, FNamed));
      default: {
        // Borders needs its edge, and it is checked here because the border object uses it as an
        // index unchecked.
        const int e = IntArg(Args, 0);
        if (e < xlEdgeLeft || e > xlEdgeRight) Fail(u"Unable to get the Borders property: edge " + IntToStr(e));
        return OleVariant(new TBorderObject(FPlace, A, e, FNamed));
      }
    }
  }
};

// ---- Range ----

class TRangeObject : public TRangeBase {
 public:
  // No named style is handed on, so FNamed is null in a range. That is why the edits made in this
  // class may capture by reference: they are run during the call and not kept. CountBy changes
  // nothing but what Count gives.
  TRangeObject(TXlsPlaceRef Place, TXlsArea Area, TRangeKind Kind, int CountBy)
      : TRangeBase(std::move(Place), Area), FKind(Kind), FCountBy(CountBy) {}
  // The members in the order of their table.
  enum : int {
    rValue, rValue2, rFormula, rText, rHasFormula, rNumberFormat, rNumberFormatLocal, rMerge, rUnMerge,
    rMergeArea, rMergeCells, rHorizontalAlignment, rVerticalAlignment, rWrapText, rShrinkToFit, rFont,
    rInterior, rBorders, rAddComment, rComment, rClearComments, rSelect, rDelete, rClearContents, rRow,
    rColumn, rRows, rColumns, rCount, rCells, rColumnWidth, rWidth, rRowHeight, rHeight, rAddress, rStyle,
    rFormulaResult, rFormulaError,
  };
  const std::vector<UnicodeString>& MemberNames() const override {
    static const auto m = XlsMembers(
        rFormulaError + 1,
        {u"Value", u"Value2", u"Formula", u"Text", u"HasFormula", u"NumberFormat", u"NumberFormatLocal", u"Merge",
         u"UnMerge", u"MergeArea", u"MergeCells", u"HorizontalAlignment", u"VerticalAlignment", u"WrapText",
         u"ShrinkToFit", u"Font", u"Interior", u"Borders", u"AddComment", u"Comment", u"ClearComments", u"Select",
         u"Delete", u"ClearContents", u"Row", u"Column", u"Rows", u"Columns", u"Count", u"Cells", u"ColumnWidth",
         u"Width", u"RowHeight", u"Height", u"Address", u"Style", u"FormulaResult", u"FormulaError"});
    return m;
  }
  OleVariant Dispatch(int Id, WORD Flags, const TOleArgs& Args) override;

 private:
  OleVariant Content(int Id, WORD Flags, const TOleArgs& Args);
  OleVariant Layout(int Id, WORD Flags, const TOleArgs& Args);
  OleVariant Sub(int Row, int Col, int Rows, int Cols, TRangeKind Kind = TRangeKind::Cells) const {
    // Offsets are relative to the area but may lead out of it, up to the rim of the sheet:
    // Cells(3, 1) of B2 is row offset 2, thus B4. The sums are made in long long so that a huge
    // index fails the check below instead of overflowing.
    long long t = static_cast<long long>(A.Top) + Row, l = static_cast<long long>(A.Left) + Col;
    if (t < 0 || l < 0 || t + Rows - 1 >= XlsMaxRows || l + Cols - 1 >= XlsMaxCols) Fail(u"Cell out of range");
    return NewRangeObject(FPlace, {static_cast<int>(t), static_cast<int>(l), static_cast<int>(t + Rows - 1),
                              static_cast<int>(l + Cols - 1)},
                          Kind);
  }
  void SetValue(const OleVariant& v);
  OleVariant Style(WORD Flags, const TOleArgs& Args);
  OleVariant FormulaResult(int Id, WORD Flags, const TOleArgs& Args);
  TRangeKind FKind;
  int FCountBy;  // 0 cells, 1 rows, 2 columns
};

void TRangeObject::SetValue(const OleVariant& v) {
  if (v.IsObject()) Fail(u"A value was expected");
  const Variant& x = v.Value();
  if (VarIsStr(x) && x.AsString().size() > static_cast<size_t>(XlsMaxText))
    Fail(u"A cell holds at most 32,767 characters");
  // Every position gets a cell, empty ones too, so the size must be bounded before the loop
  // starts.
  if (AreaSize(A) > kStyleAreaLimit) Fail(u"The range is too large for a value");
  for (int r = A.Top; r <= A.Bottom; ++r)
    for (int c = A.Left; c <= A.Right; ++c) {
      TXlsCell& cell = S().At(r, c);
      // Formula and result kind are reset first. Otherwise a plain value would sit beside the old
      // formula, and a result given earlier through FormulaResult would pass for that of the new
      // one.
      cell.Formula.clear();
      cell.Result = TXlsCell::TResult::WorkedOut;
      if (VarIsStr(x)) {
        UnicodeString t = x.AsString();
        // A lone "=" is no formula and is stored as text would be. A formula is kept without its
        // sign, which XlsFormulaOf puts back, and its value stays empty until a result is given or
        // worked out.
        if (t.size() > 1 && t[0] == u'=') {
          cell.Formula = t.substr(1);
          cell.Value = Variant();
        } else if (P.Model().StyleOf(&cell).NumberFormat == u"@") {
          // Decided cell by cell, as one range may mix formats: under "@" the text "007" stays as
          // typed, elsewhere it becomes the number 7. To keep such digits a caller must set the
          // format before the value.
          cell.Value = Variant(t);
        } else {
          cell.Value = t.empty() ? Variant() : XlsTextToValue(t);
        }
      } else if (x.IsEmpty() || x.IsNull()) {
        cell.Value = Variant();
      } else if (x.VarType() == varBoolean) {
        cell.Value = Variant(x.AsBoolean());
      } else {
        double d = x.AsDouble();
        if (!std::isfinite(d)) Fail(u"A cell cannot hold that number");
        cell.Value = Variant(d);
      }
    }
  P.Changed();
}

OleVariant TRangeObject::Content(int Id, WORD Flags, const TOleArgs& Args) {
  // Null when the sheet keeps no cell there; the reads below must allow for that.
  const TXlsCell* first = S().Find(A.Top, A.Left);
  bool put = IsPut(Flags);
  if (Id == rValue || Id == rValue2 || Id == rFormula) {
    bool formula = Id == rFormula;
    if (put) {
      // Value, Value2 and Formula are written the same way: a leading "=" in the text makes the
      // formula, not the member used.
      SetValue(Arg(Args, 0));
      return {};
    }
    if (formula) return XlsFormulaOf(first);
    return first ? OleVariant(first->Value) : OleVariant();
  }
  if (Id == rText) return XlsTextOf(P.Model(), first);
  if (Id == rHasFormula) return first && !first->Formula.empty();
  if (Id == rNumberFormat || Id == rNumberFormatLocal) {
    if (!put) return FirstStyle().NumberFormat;
    const UnicodeString f = NumberFormatArg(Arg(Args, 0));
    EditStyles(kEditNumberFormat, Bits(f), [&](TXlsStyle& s) { s.NumberFormat = f; });
    return {};
  }
  if (Id == rAddComment) {
    std::pair<int, int> at{A.Top, A.Left};
    // A cell holds one comment, and a second is refused rather than put over the first. For a
    // larger range the comment belongs to its top-left cell.
    if (S().Comments.count(at)) Fail(u"Application-defined or object-defined error (the cell has a comment)");
    S().Comments[at] = Args.empty() ? UnicodeString() : TextArg(Args, 0);
    // Set explicitly because ClearComments leaves the flags behind: a new comment must not take
    // over the visibility of an earlier one at this cell.
    S().CommentVisible[at] = false;
    P.Changed();
    return OleVariant(new TCommentObject(FPlace, {A.Top, A.Left, A.Top, A.Left}));
  }
  if (Id == rComment) {
    if (!S().Comments.count({A.Top, A.Left})) return {};
    return OleVariant(new TCommentObject(FPlace, {A.Top, A.Left, A.Top, A.Left}));
  }
  if (Id == rClearComments) {
    std::erase_if(S().Comments, [&](const auto& kv) { return A.Contains(kv.first.first, kv.first.second); });
    P.Changed();
    return {};
  }
  if (Id == rClearContents) {
    // Drops values and formulas but not styles, and visits just the cells the sheet keeps, so it
    // can run on a whole column or sheet.
    S().Cells.ForEachIn(A, [](int, int, TXlsCell& cell) {
      cell.Value = Variant();
      cell.Formula.clear();
    });
    P.Changed();
    return {};
  }
  // Delete: the area's cells, merges and comments go (the whole sheet's
  // cells: everything on it).
  if (A == TXlsArea{0, 0, XlsMaxRows - 1, XlsMaxCols - 1}) {
    S().Clear();
  } else {
    S().EraseCells(A);
    std::erase_if(S().Comments, [&](const auto& kv) { return A.Contains(kv.first.first, kv.first.second); });
    S().Unmerge(A);
  }
  P.Changed();
  return {};
}

OleVariant TRangeObject::Layout(int Id, WORD Flags, const TOleArgs& Args) {
  bool put = IsPut(Flags);
  if (Id == rColumnWidth || Id == rWidth) {
    if (!put) {
      if (Id == rColumnWidth) return S().ColWidth(A.Left);
      double pt = 0;
      // Adds up at most 1,024 columns, so the width of whole rows is that of their first 1,024
      // columns.
      for (int c = A.Left; c <= A.Right && c < A.Left + 1024; ++c) pt += XlsColumnPoints(S(), c);
      return pt;
    }
    if (Id == rWidth) Fail(u"Width cannot be set");
    const OleVariant& v = Arg(Args, 0);
    // An object or Empty becomes -1 and is refused below; a width of 0 is allowed.
    double w = v.IsObject() || v.IsEmpty() ? -1 : v.Value().AsDouble();
    if (!(w >= 0 && w <= 255)) Fail(u"Unable to set the ColumnWidth property of the Range class");
    for (int c = A.Left; c <= A.Right; ++c) S().ColWidths[c] = w;
    P.Changed();
    return {};
  }
  if (Id == rRowHeight || Id == rHeight) {
    if (!put) {
      if (Id == rRowHeight) return S().RowHeight(A.Top);
      double pt = 0;
      // Bounded like the width, here at 100,000 rows.
      for (int r = A.Top; r <= A.Bottom && r < A.Top + 100000; ++r) pt += S().RowHeight(r);
      return pt;
    }
    if (Id == rHeight) Fail(u"Height cannot be set");
    const OleVariant& v = Arg(Args, 0);
    double h = v.IsObject() || v.IsEmpty() ? -1 : v.Value().AsDouble();
    if (!(h >= 0 && h <= 409)) Fail(u"Unable to set the RowHeight property of the Range class");
    // Each row gets its own entry in RowHeights, hence the bound: 100,000 rows pass, 100,001 do
    // not.
    if (A.Bottom - A.Top >= 100000) Fail(u"Too many rows for one height");
    for (int r = A.Top; r <= A.Bottom; ++r) S().RowHeights[r] = h;
    P.Changed();
    return {};
  }
  if (Id == rRow) return A.Top + 1;
  if (Id == rColumn) return A.Left + 1;
  if (Id == rRows || Id == rColumns) {
    bool rows = Id == rRows;
    // Without an index the area stays the same and only Count changes: on A1:B3, Rows.Count is 3,
    // Columns.Count is 2 and Count is 6.
    if (Args.empty()) return OleVariant(new TRangeObject(FPlace, A, FKind, rows ? 1 : 2));
    int i = IntArg(Args, 0) - 1;
    // An index selects a strip as long as the area: Rows(2) of B2:D4 is B3:D3, and Columns(2) is
    // C2:C4.
    return rows ? Sub(i, 0, 1, A.Right - A.Left + 1, TRangeKind::Rows)
                : Sub(0, i, A.Bottom - A.Top + 1, 1, TRangeKind::Columns);
  }
  if (Id == rCount) {
    if (FCountBy == 1) return A.Bottom - A.Top + 1;
    if (FCountBy == 2) return A.Right - A.Left + 1;
    // Given as a double because the number of cells can exceed an int.
    return static_cast<double>(AreaSize(A));
  }
  if (Id == rCells) {
    // The new range counts cells again, so Rows.Cells.Count gives all cells and not the number of
    // rows.
    if (Args.empty()) return NewRangeObject(FPlace, A);
    return Sub(IntArg(Args, 0) - 1, IntArg(Args, 1) - 1, 1, 1);
  }
  // Address
  return XlsCellLabel(A.Top, A.Left) +
         (A.Top == A.Bottom && A.Left == A.Right ? UnicodeString() : u":" + XlsCellLabel(A.Bottom, A.Right));
}

OleVariant TRangeObject::Dispatch(int Id, WORD Flags, const TOleArgs& Args) {
  bool put = IsPut(Flags);
  if (Id == rMerge) {
    // The top-left cell keeps its content and the others lose theirs, while their styles stay.
    // Find comes before At so that the pass does not add cells just to empty them.
    for (int r = A.Top; r <= A.Bottom && AreaSize(A) <= kStyleAreaLimit; ++r)
      for (int c = A.Left; c <= A.Right; ++c)
        if ((r != A.Top || c != A.Left) && S().Find(r, c)) {
          S().At(r, c).Value = Variant();
          S().At(r, c).Formula.clear();
        }
    S().Merge(A);
    P.Changed();
    return {};
  }
  if (Id == rUnMerge) {
    S().Unmerge(A);
    P.Changed();
    return {};
  }
  if (Id == rMergeArea) {
    // A cell outside any merge is its own merge area.
    const TXlsArea* m = S().MergeAt(A.Top, A.Left);
    return NewRangeObject(FPlace, m ? *m : TXlsArea{A.Top, A.Left, A.Top, A.Left});
  }
  if (Id == rMergeCells) return S().MergeAt(A.Top, A.Left) != nullptr;
  if (Id == rHorizontalAlignment || Id == rVerticalAlignment) {
    bool h = Id == rHorizontalAlignment;
    if (!put) return h ? FirstStyle().HorizontalAlignment : FirstStyle().VerticalAlignment;
    int v = AsInt(Arg(Args, 0));
    if (!AlignmentCode(h, v)) Fail(u"Unable to set the " + MemberNames()[static_cast<size_t>(Id)] + u" property of the Range class");
    EditStyles(h ? kEditHorAlign : kEditVerAlign, Bits(v),
               [&](TXlsStyle& s) { (h ? s.HorizontalAlignment : s.VerticalAlignment) = v; });
    return {};
  }
  if (Id == rWrapText || Id == rShrinkToFit) {
    bool TXlsStyle::*m = Id == rWrapText ? &TXlsStyle::WrapText : &TXlsStyle::ShrinkToFit;
    if (!put) return FirstStyle().*m;
    bool b = AsBool(Arg(Args, 0));
    EditStyles(m == &TXlsStyle::WrapText ? kEditWrap : kEditShrink, Bits(b), [&](TXlsStyle& s) { s.*m = b; });
    return {};
  }
  if (Id == rFont) return OleVariant(new TFontObject(FPlace, A));
  if (Id == rInterior) return OleVariant(new TInteriorObject(FPlace, A));
  if (Id == rBorders) {
    int e = IntArg(Args, 0);
    if (e < xlEdgeLeft || e > xlEdgeRight) Fail(u"Unable to get the Borders property: edge " + IntToStr(e));
    return OleVariant(new TBorderObject(FPlace, A, e));
  }
  if (Id == rStyle) return Style(Flags, Args);
  if (Id == rFormulaResult || Id == rFormulaError) return FormulaResult(Id, Flags, Args);
  if (Id == rSelect) {
    int i = -1;
    // The sheet is looked up by identity, since its number may have changed through Move or Delete
    // after this range was made. The range keeps a deleted sheet alive, so not finding it here is
    // a real case.
    for (size_t k = 0; k < P.Model().Sheets.size(); ++k)
      if (P.Model().Sheets[k] == P.Sheet) i = static_cast<int>(k);
    if (i < 0) Fail(u"The sheet has been deleted");
    // Selecting also brings the sheet and its workbook to the front. The -1 says that a range, not
    // a picture, is selected.
    P.Model().ActiveSheet = i;
    P.App->Active = P.Book;
    P.App->Selection = TXlsSelection{P.Book, P.Sheet, A, -1};
    return {};
  }
  // Both targets end in a member without a test of its own: Content falls through to Delete,
  // Layout to Address. A new member listed here must get its branch in Content, or calling it
  // would erase the cells.
  switch (Id) {
    case rValue: case rValue2: case rFormula: case rText: case rHasFormula: case rNumberFormat:
    case rNumberFormatLocal: case rAddComment: case rComment: case rClearComments: case rClearContents:
    case rDelete:
      return Content(Id, Flags, Args);
    default:
      return Layout(Id, Flags, Args);
  }
}

// FormulaResult and FormulaError, members of this application alone: the
// result the formulas of the range are saved with, given by a caller that
// knows it (a grid exporting what it shows) rather than worked out on
// saving. FormulaResult takes a number, a text, a Boolean, or Empty for no
// stored result; FormulaError the text of an error value. Read: the
// first cell's stored result, or its error's text (else Empty).
OleVariant TRangeObject::FormulaResult(int Id, WORD Flags, const TOleArgs& Args) {
  const TXlsCell* first = S().Find(A.Top, A.Left);
  if (!IsPut(Flags)) {
    if (!first || first->Formula.empty()) return {};
    // Each member answers for its own kind of result: on a cell holding an error FormulaResult
    // reads Empty, and on any other formula cell FormulaError does.
    if ((Id == rFormulaError) != (first->Result == TXlsCell::TResult::Error)) return {};
    return OleVariant(first->Value);
  }
  const OleVariant& v = Arg(Args, 0);
  if (v.IsObject()) Fail(u"A value was expected");
  Variant x = v.Value();
  auto kind = TXlsCell::TResult::Given;
  if (Id == rFormulaError) {
    static const char16_t* const kErrors[] = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!",
                                              u"#NAME?", u"#NUM!",   u"#N/A",    u"#GETTING_DATA"};
    const UnicodeString t = VarIsStr(x) ? x.AsString() : UnicodeString();
    // The text must match exactly, capitals included. Anything that is not a string became ""
    // above and is refused here as well.
    if (std::none_of(std::begin(kErrors), std::end(kErrors), [&](const char16_t* e) { return t == e; }))
      Fail(u"Unable to set the FormulaError property: not an error value");
    x = Variant(t);
    kind = TXlsCell::TResult::Error;
  } else if (x.IsNull()) {
    x = Variant();
  } else if (VarIsStr(x)) {
    if (x.AsString().size() > static_cast<size_t>(XlsMaxText)) Fail(u"A cell holds at most 32,767 characters");
    x = Variant(x.AsString());
  } else if (x.VarType() == varBoolean) {
    x = Variant(x.AsBoolean());
  } else if (!x.IsEmpty()) {
    const double d = x.AsDouble();
    if (!std::isfinite(d)) Fail(u"A cell cannot hold that number");
    x = Variant(d);
  }
  if (AreaSize(A) > kStyleAreaLimit) Fail(u"The range is too large for a value");
  bool any = false;
  // Cells without a formula are passed over, so a range may mix formulas and constants without
  // losing the latter. The formula must be set first: SetValue resets the value and the kind of
  // result.
  S().Cells.ForEachIn(A, [&](int, int, TXlsCell& cell) {
    if (cell.Formula.empty()) return;
    cell.Value = x;
    cell.Result = kind;
    any = true;
  });
  if (!any) Fail(u"Unable to set the FormulaResult property: the range holds no formula");
  P.Changed();
  return {};
}

// Style = name: the named style's edits made on every position, each
// style they start from worked out once; the lines across edges it sets to
// none cleared. Read: the name of a style the first position's style is
// what applying it gave, else "Normal".
OleVariant TRangeObject::Style(WORD Flags, const TOleArgs& Args) {
  if (!IsPut(Flags)) {
    // A position without a cell counts as style 0.
    const int at = S().Find(A.Top, A.Left) ? S().Find(A.Top, A.Left)->Style : 0;
    // Looks backwards through what each named style has produced. A later edit empties Results, so
    // a style is recognised only by what it gave after its last edit.
    for (const auto& named : P.Book->NamedStyles)
      for (const auto& [from, to] : named->Results)
        if (to == at) return named->Name;
    return UnicodeString(u"Normal");
  }
  // A run of cells mostly takes the style the cell before took.
  const UnicodeString name = TextArg(Args, 0);
  // Held weakly, so remembering a style does not keep it alive. The name is compared exactly here;
  // a name in other capitals goes on to the index, which ignores case.
  std::shared_ptr<TXlsNamedStyle> named = P.Book->LastStyle.lock();
  if (!named || named->Name != name) named = FindNamedStyle(*P.Book, name);
  P.Book->LastStyle = named;
  if (!named) Fail(u"Unable to set the Style property of the Range class");
  TXlsWorkbook& book = P.Model();
  auto one = [&](TXlsCell& cell) {
    // One lookup both finds the result and reserves its place, -1 standing in until the style is
    // built below.
    auto [it, fresh] = named->Results.try_emplace(cell.Style, -1);
    if (fresh) {
      TXlsStyle s = book.StyleOf(&cell);
      // The edits are replayed in order instead of copying the style over the cell, so what the
      // style never set stays as it was. With a style that sets only bold, a red cell stays red
      // and a plain one plain, which takes two entries in Results.
      for (const auto& e : named->Edits) e.Apply(s);
      it->second = book.AddStyle(s);
    }
    cell.Style = it->second;
  };
  if (AreaSize(A) <= kStyleAreaLimit) {
    for (int r = A.Top; r <= A.Bottom; ++r)
      for (int c = A.Left; c <= A.Right; ++c) one(S().At(r, c));
  } else {
    S().Cells.ForEachIn(A, [&](int, int, TXlsCell& cell) { one(cell); });
  }
  // Comes after the cells have their new style, and works on this range's area, as FNamed is null
  // here.
  for (int i : named->Clears) ClearAcross(i);
  P.Changed();
  return {};
}

}  // namespace

std::shared_ptr<TXlsNamedStyle> FindNamedStyle(const TXlsBookState& Book, const UnicodeString& Name) {
  // Keys are in upper case, so whoever adds a style must file it under its UpperCase name, or it
  // will not be found.
  const auto it = Book.NamedStyleIndex.find(UpperCase(Name));
  return it == Book.NamedStyleIndex.end() ? nullptr : it->second;
}

OleVariant NewStyleObject(const TXlsPlace& Place, const std::shared_ptr<TXlsNamedStyle>& Style) {
  return OleVariant(new TStyleObject(std::make_shared<const TXlsPlace>(Place), Style));
}

// Three quarters of a point to the pixel: a column of 64 pixels is 48 points wide.
double XlsColumnPoints(const TXlsSheet& Sheet, int Col) { return ColumnPixels(Sheet.ColWidth(Col)) * 0.75; }

// What Formula reads for a cell: the formula with its sign, else the constant as text, "" for a
// cell that is empty or not kept.
UnicodeString XlsFormulaOf(const TXlsCell* Cell) {
  if (!Cell) return UnicodeString();
  if (!Cell->Formula.empty()) return u"=" + Cell->Formula;
  const Variant& v = Cell->Value;
  if (v.VarType() == varBoolean) return UnicodeString(v.AsBoolean() ? u"TRUE" : u"FALSE");
  if (VarIsStr(v) || v.IsEmpty()) return v.IsEmpty() ? UnicodeString() : v.AsString();
  // Numbers are written with invariant settings, so 1.5 reads "1.5" whatever decimal sign the
  // user's system has.
  TFormatSettings fs = TFormatSettings::Invariant();
  return FloatToStr(v.AsDouble(), fs);
}

UnicodeString XlsTextOf(const TXlsWorkbook& Book, const TXlsCell* Cell) {
  return Cell ? XlsFormatValue(Cell->Value, Book.StyleOf(Cell).NumberFormat, Book.Date1904) : UnicodeString();
}

TXlsBorder XlsEdgeBorder(const TXlsWorkbook& Book, const TXlsSheet& Sheet, int Row, int Col, int Edge) {
  // Edge must lie between xlEdgeLeft and xlEdgeRight, as the index is used unchecked.
  const int i = Edge - xlEdgeLeft;  // left, top, bottom, right
  const TXlsBorder& b = Book.StyleOf(Sheet.Find(Row, Col)).Borders[i];
  if (b.Visible()) return b;
  // The line across the edge belongs to both cells: the neighbour's counts
  // when the cell has none.
  const int r = Row + (i == 1 ? -1 : i == 2 ? 1 : 0), c = Col + (i == 0 ? -1 : i == 3 ? 1 : 0);
  // At the rim of the sheet there is no neighbour, so the cell's own border is the answer even
  // though it shows no line.
  if (r < 0 || c < 0 || r >= XlsMaxRows || c >= XlsMaxCols) return b;
  // For the bottom edge of B2 (i = 2) this is the top border (1) of B3. If neither shows a line,
  // the cell's own border is returned, with the weight and colour it holds.
  const TXlsBorder& o = Book.StyleOf(Sheet.Find(r, c)).Borders[3 - i];
  return o.Visible() ? o : b;
}

OleVariant NewRangeObject(const TXlsPlaceRef& Place, const TXlsArea& Area, TRangeKind Kind) {
  return OleVariant(new TRangeObject(Place, Area, Kind, 0));
}

OleVariant NewRangeObject(const TXlsPlace& Place, const TXlsArea& Area, TRangeKind Kind) {
  // Copies the place once; the fonts, borders and smaller ranges made from the new range then
  // share that copy.
  return NewRangeObject(std::make_shared<const TXlsPlace>(Place), Area, Kind);
}

}  // namespace plat
