// Results of formulas for the file: a saved formula carries the value it
// shows, as the application stores it after calculating.

#include "platform/spreadsheet/XlsxCalc.h"

#include <cmath>
#include <functional>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Works out the value a formula cell shows, so that it can be stored beside the formula. Result
// answers from the cell's given result or from FDone where it can; otherwise it runs a TParser
// over the text, whose nested methods each take one level of operator precedence and move the
// shared position At. References lead back through ValueAt to Result, so cells are worked out on
// demand, with FBusy holding those in progress. TCalcNoResult unwinds from wherever the parser
// gives up to Result, which then falls back on the value the cell was read with.
char16_t CalcUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
bool CalcLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool CalcDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Thrown where a formula goes beyond what is worked out here.
struct TCalcNoResult {};

}  // namespace

// One formula's text read by recursive descent. A value is a number, a text
// or a logical; ranges appear only as arguments of the aggregate functions.
class TXlsCalc::TParser {
 public:
  TParser(TXlsCalc& Calc, const TXlsSheet& Sheet, const UnicodeString& Text) : C(Calc), S(&Sheet), T(Text) {}

  // The whole text must be used up: in "A1>3" the reading stops before ">", which no level takes,
  // and the formula has no result.
  Variant Run() {
    Variant v = Concat();
    Space();
    if (At < T.size()) throw TCalcNoResult();
    return v;
  }

 private:
  void Space() {
    while (At < T.size() && T[At] == u' ') ++At;
  }
  // Skips spaces even when the character is not there, so callers may try one operator after
  // another from the same place.
  bool Take(char16_t c) {
    Space();
    if (At < T.size() && T[At] == c) {
      ++At;
      return true;
    }
    return false;
  }
  // An operand as a number: an empty cell counts as 0 and a logical as 1 or 0. A text counts only
  // when XlsTextToValue makes something other than text of it.
  static double Number(const Variant& v) {
    if (v.IsEmpty()) return 0;
    if (v.VarType() == varBoolean) return v.AsBoolean() ? 1 : 0;
    if (VarIsStr(v)) {
      Variant n = XlsTextToValue(v.AsString());
      if (VarIsStr(n)) throw TCalcNoResult();
      return n.AsDouble();
    }
    return v.AsDouble();
  }
  // Overflow and undefined results, such as (-8)^0.5, end the calculation here instead of reaching
  // the file as infinity or NaN.
  static Variant Checked(double d) {
    if (!std::isfinite(d)) throw TCalcNoResult();
    return Variant(d);
  }
  // The loosest level, so 1+2&"x" adds first and gives "3x". Parentheses and function arguments
  // start again from here.
  Variant Concat() {
    Variant v = Additive();
    while (Take(u'&')) {
      Variant r = Additive();
      v = Variant(XlsFormatValue(v, u"General") + XlsFormatValue(r, u"General"));
    }
    return v;
  }
  Variant Additive() {
    Variant v = Term();
    for (;;) {
      if (Take(u'+')) v = Checked(Number(v) + Number(Term()));
      else if (Take(u'-')) v = Checked(Number(v) - Number(Term()));
      else return v;
    }
  }
  Variant Term() {
    Variant v = Power();
    for (;;) {
      if (Take(u'*')) {
        v = Checked(Number(v) * Number(Power()));
      } else if (Take(u'/')) {
        double d = Number(Power());
        if (d == 0) throw TCalcNoResult();
        v = Checked(Number(v) / d);
      } else {
        return v;
      }
    }
  }
  // Powers group from the left and a sign binds tighter than "^": 2^3^2 is 64, and -2^2 is 4.
  Variant Power() {
    Variant v = Unary();
    while (Take(u'^')) v = Checked(std::pow(Number(v), Number(Unary())));
    return v;
  }
  // Signs may be stacked, and "%" belongs to the operand before the sign is applied: -50% is
  // -(50/100).
  Variant Unary() {
    if (Take(u'-')) return Checked(-Number(Unary()));
    if (Take(u'+')) return Unary();
    Variant v = Primary();
    while (Take(u'%')) v = Checked(Number(v) / 100);
    return v;
  }
  Variant Primary() {
    Space();
    if (At >= T.size()) throw TCalcNoResult();
    if (Take(u'(')) {
      Variant v = Concat();
      if (!Take(u')')) throw TCalcNoResult();
      return v;
    }
    const char16_t c = T[At];
    if (c == u'"') return Quoted();
    if (CalcDigit(c) || c == u'.') return NumberLiteral();
    std::vector<TArea> areas;
    // A reference is tried before a function because Reference leaves At unmoved when it returns
    // false, so Function can read the same letters again.
    if (Reference(areas)) {
      // Outside an aggregate only a single cell has a value; A1:A1 passes, A1:A2 does not.
      if (areas.size() != 1 || areas[0].A.Top != areas[0].A.Bottom || areas[0].A.Left != areas[0].A.Right)
        throw TCalcNoResult();
      return C.ValueAt(*areas[0].Sheet, areas[0].A.Top, areas[0].A.Left);
    }
    return Function();
  }
  Variant Quoted() {
    UnicodeString s;
    for (++At; At < T.size(); ++At) {
      if (T[At] == u'"') {
        if (At + 1 < T.size() && T[At + 1] == u'"') {
          s += u'"';
          ++At;
          continue;
        }
        ++At;
        return Variant(s);
      }
      s += T[At];
    }
    throw TCalcNoResult();
  }
  // The scan is looser than a number, and strtod then decides: "1.2.3" and "2E" are both taken
  // whole and refused because strtod stops short of the end.
  Variant NumberLiteral() {
    size_t b = At;
    while (At < T.size() && (CalcDigit(T[At]) || T[At] == u'.')) ++At;
    if (At < T.size() && (T[At] == u'e' || T[At] == u'E')) {
      ++At;
      if (At < T.size() && (T[At] == u'+' || T[At] == u'-')) ++At;
      while (At < T.size() && CalcDigit(T[At])) ++At;
    }
    std::string digits = UnicodeToUtf8(T.substr(b, At - b));
    char* end = nullptr;
    double d = std::strtod(digits.c_str(), &end);
    if (!end || *end) throw TCalcNoResult();
    return Checked(d);
  }

  struct TArea {
    const TXlsSheet* Sheet;
    TXlsArea A;
  };
  // "A1", "$A$1:B2", "Sheet!A1", "'Sheet name'!A1:B2"; false (nothing
  // taken) when no reference starts here.
  bool Reference(std::vector<TArea>& Out) {
    const size_t start = At;
    const TXlsSheet* sheet = S;
    UnicodeString name;
    if (T[At] == u'\'') {
      size_t e = At + 1;
      for (; e < T.size(); ++e) {
        if (T[e] == u'\'' && e + 1 < T.size() && T[e + 1] == u'\'') {
          name += u'\'';
          ++e;
        } else if (T[e] == u'\'') {
          break;
        } else {
          name += T[e];
        }
      }
      if (e + 1 >= T.size() || T[e + 1] != u'!') return false;
      At = e + 2;
      sheet = C.SheetNamed(name);
    } else {
      size_t e = At;
      while (e < T.size() && (CalcLetter(T[e]) || CalcDigit(T[e]) || T[e] == u'_' || T[e] == u'.')) ++e;
      // Without a "!" the scanned letters are no sheet name; At has not moved, and Label reads
      // them again as a cell.
      if (e < T.size() && T[e] == u'!' && e > At) {
        sheet = C.SheetNamed(T.substr(At, e - At));
        At = e + 1;
      }
    }
    int r1, c1, r2, c2;
    if (!Label(r1, c1)) {
      At = start;
      return false;
    }
    r2 = r1;
    c2 = c1;
    // Once a colon follows a cell, a second cell must come; this throws rather than going back.
    if (At < T.size() && T[At] == u':' && (++At, !Label(r2, c2))) throw TCalcNoResult();
    // A function's name can look like a cell: LOG10( reads as column LOG, row 10, until the
    // parenthesis shows otherwise, and At goes back for Function.
    if (At < T.size() && (T[At] == u'(' || CalcLetter(T[At]) || T[At] == u'!')) {
      At = start;
      return false;
    }
    // An unknown sheet is reported only now, when the text is known to be a reference.
    if (!sheet) throw TCalcNoResult();
    // Corners may come in any order: B3:A1 gives the same area as A1:B3.
    Out.push_back({sheet, {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)}});
    return true;
  }
  // Works on a local index and moves At only on success. The "$" signs are dropped, so $B$12 is
  // parsed as B12.
  bool Label(int& Row, int& Col) {
    size_t i = At;
    if (i < T.size() && T[i] == u'$') ++i;
    size_t l = i;
    while (i < T.size() && CalcLetter(T[i]) && i - l < 4) ++i;
    if (i == l) return false;
    UnicodeString label = T.substr(l, i - l);
    if (i < T.size() && T[i] == u'$') ++i;
    size_t d = i;
    while (i < T.size() && CalcDigit(T[i]) && i - d < 8) ++i;
    if (i == d) return false;
    label += T.substr(d, i - d);
    if (!XlsParseLabel(label, Row, Col)) return false;
    At = i;
    return true;
  }
  Variant Function() {
    size_t b = At;
    while (At < T.size() && (CalcLetter(T[At]) || CalcDigit(T[At]) || T[At] == u'.')) ++At;
    UnicodeString name;
    for (size_t i = b; i < At; ++i) name += CalcUpper(T[i]);
    if (name.empty()) throw TCalcNoResult();
    if (!Take(u'(')) {
      if (name == u"TRUE" || name == u"FALSE") return Variant(name == u"TRUE");
      throw TCalcNoResult();
    }
    if (name == u"TRUE" || name == u"FALSE") {
      if (!Take(u')')) throw TCalcNoResult();
      return Variant(name == u"TRUE");
    }
    if (name == u"SUBTOTAL") {
      int code = static_cast<int>(Number(Concat()));
      if (!Take(u',')) throw TCalcNoResult();
      static const std::pair<int, const char16_t*> kCodes[] = {
          {1, u"AVERAGE"}, {2, u"COUNT"}, {4, u"MAX"}, {5, u"MIN"}, {9, u"SUM"}};
      // The last two digits choose the function: 9 and 109 both give SUM. A code outside the
      // table, such as 3, has no result.
      for (const auto& [n, f] : kCodes)
        if (code % 100 == n) return Aggregate(f, true);
      throw TCalcNoResult();
    }
    if (name == u"ABS" || name == u"ROUND") {
      double x = Number(Concat());
      if (name == u"ABS") {
        if (!Take(u')')) throw TCalcNoResult();
        return Variant(std::fabs(x));
      }
      if (!Take(u',')) throw TCalcNoResult();
      double n = std::round(Number(Concat()));
      if (!Take(u')') || std::fabs(n) > 15) throw TCalcNoResult();
      double scale = std::pow(10.0, n);
      // Halves go away from zero: ROUND(1.25,1) scales to 12.5, rounds to 13 and gives 1.3.
      // Negative places round to tens and hundreds.
      return Checked(std::round(x * scale) / scale);
    }
    return Aggregate(name, false);
  }
  // SUM, AVERAGE, MIN, MAX, COUNT and PRODUCT over values and ranges; within
  // a range texts and logicals are passed over, as are other subtotals
  // under SUBTOTAL.
  Variant Aggregate(const UnicodeString& Name, bool Subtotal) {
    if (Name != u"SUM" && Name != u"AVERAGE" && Name != u"MIN" && Name != u"MAX" && Name != u"COUNT" &&
        Name != u"PRODUCT")
      throw TCalcNoResult();
    std::vector<double> xs;
    if (!Take(u')')) {
      do {
        Space();
        std::vector<TArea> areas;
        const size_t before = At;
        if (At < T.size() && Reference(areas)) {
          Space();
          // An argument may only begin with a reference, as in SUM(A1*2). It is then read again
          // from its start as an expression.
          if (At < T.size() && T[At] != u',' && T[At] != u')') {
            At = before;
            areas.clear();
          }
        }
        if (areas.empty()) {
          xs.push_back(Number(Concat()));
          // In this loop, continue goes to the Take(',') test, so the next argument is still read.
          continue;
        }
        const TArea& a = areas[0];
        a.Sheet->Cells.ForEachIn(a.A, [&](int r, int c, const TXlsCell& cell) {
          // Tested before ValueAt, so a skipped subtotal is not worked out either. The word
          // anywhere in the formula is enough: 1+SUBTOTAL(9,A1:A3) is passed over whole.
          if (Subtotal && UpperCase(cell.Formula).find(u"SUBTOTAL(") != UnicodeString::npos) return;
          Variant v = C.ValueAt(*a.Sheet, r, c);
          if (!v.IsEmpty() && !v.IsNull() && !VarIsStr(v) && v.VarType() != varBoolean) xs.push_back(v.AsDouble());
        });
      } while (Take(u','));
      if (!Take(u')')) throw TCalcNoResult();
    }
    double r = 0;
    if (Name == u"SUM" || Name == u"AVERAGE") {
      for (double x : xs) r += x;
      if (Name == u"AVERAGE") {
        // An average of no numbers would divide by zero. The other functions give 0 for none,
        // PRODUCT included.
        if (xs.empty()) throw TCalcNoResult();
        r /= static_cast<double>(xs.size());
      }
    } else if (Name == u"COUNT") {
      r = static_cast<double>(xs.size());
    } else if (Name == u"PRODUCT") {
      r = xs.empty() ? 0 : 1;
      for (double x : xs) r *= x;
    } else if (!xs.empty()) {
      r = xs[0];
      for (double x : xs) r = Name == u"MIN" ? std::min(r, x) : std::max(r, x);
    }
    return Checked(r);
  }

  TXlsCalc& C;
  const TXlsSheet* S;
  // Refers to the cell's own formula text, which must outlive the parser.
  const UnicodeString& T;
  size_t At = 0;
};

// The book is held by reference and must outlive this object. FDone is not cleared here, so a cell
// changed after it was worked out still gives its earlier result.
TXlsCalc::TXlsCalc(const TXlsWorkbook& Book) : B(Book) {}

const TXlsSheet* TXlsCalc::SheetNamed(const UnicodeString& Name) const {
  for (const auto& s : B.Sheets)
    if (SameText(s->Name, Name)) return s.get();
  return nullptr;
}

// A formula without a result throws, so the formula that refers to it cannot be worked out either.
// A missing cell gives an empty value, which Number reads as 0.
Variant TXlsCalc::ValueAt(const TXlsSheet& Sheet, int Row, int Col) {
  const TXlsCell* cell = Sheet.Find(Row, Col);
  if (!cell) return Variant();
  if (cell->Formula.empty()) return cell->Value;
  std::optional<Variant> r = Result(Sheet, Row, Col);
  if (!r) throw TCalcNoResult();
  return *r;
}

std::optional<Variant> TXlsCalc::Result(const TXlsSheet& Sheet, int Row, int Col) {
  const TXlsCell* cell = Sheet.Find(Row, Col);
  if (!cell || cell->Formula.empty()) return std::nullopt;
  // A result given with the formula stands; an error or none gives none.
  if (cell->Result != TXlsCell::TResult::WorkedOut) {
    if (cell->Result == TXlsCell::TResult::Error || cell->Value.IsEmpty()) return std::nullopt;
    return cell->Value;
  }
  const TKey key{&Sheet, Row, Col};
  // Having no result is remembered too, so a formula that failed is not parsed again.
  if (auto it = FDone.find(key); it != FDone.end()) return it->second;
  // A formula met again while it is worked out refers to itself; a chain
  // deeper than the stack should go is not followed (the cells are worked
  // out in order, so chains down a column stay shallow).
  if (!FBusy.insert(key).second || FBusy.size() > 200) throw TCalcNoResult();
  std::optional<Variant> out;
  try {
    out = TParser(*this, Sheet, cell->Formula).Run();
  } catch (const TCalcNoResult&) {
    FBusy.erase(key);
    // The result the formula was read with, when it has one.
    if (!cell->Value.IsEmpty()) out = cell->Value;
    // If A1 is =B1 and B1 is =A1, asking for A1 runs B1, which meets A1 again and throws. B1 falls
    // back on the value it was read with, if any, and A1 then takes that.
    FDone[key] = out;
    if (!out && !FBusy.empty()) throw;
    return out;
  }
  FBusy.erase(key);
  FDone[key] = out;
  return out;
}

}  // namespace plat
