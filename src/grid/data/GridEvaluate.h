#pragma once
// Formula texts against the grid's cells: what a formula cell or the grid's
// Evaluate hands the expression evaluator, and the cells a formula names.

#include <cstddef>
#include <vector>

#include "grid/GridTypes.h"
#include "foundation/FatExp.h"
#include "platform/system/Exceptions.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;
class TFatExpression;

// Raised through the expression evaluator when an OnEvaluate handler freed
// the grid: the evaluation unwinds without reading another cell, and the
// grid's evaluation entries (TCellFormula::Run, RunText) catch it.
struct EEvaluationGridGone : plat::EAbort {
  EEvaluationGridGone() : plat::EAbort(u"The grid of the evaluation has gone") {}
};

// Quoted texts of a formula: "..." with a doubled quote standing for a
// quote inside. The index just past the quoted text whose opening quote is
// at Open (W.size() for a text left open; Closed tells which).
std::size_t QuotedTextEnd(const plat::UnicodeString& W, std::size_t Open, bool* Closed = nullptr);
// The first Ch at or after From that lies outside every quoted text; npos
// for none.
std::size_t FindOutsideQuotes(const plat::UnicodeString& W, char16_t Ch, std::size_t From = 0);
// Whether the character at At lies inside a quoted text (its quotes count).
bool InsideQuotes(const plat::UnicodeString& W, std::size_t At);
// Text as one quoted text of a formula, its quotes doubled.
plat::UnicodeString QuoteText(const plat::UnicodeString& Text);

// The keyword "Above" in the formula of the cell at (Row, Col) replaced by
// the range of the cells above it in its column (from the first body row
// when the cell lies below the title rows, "0" in row 0). It counts only
// between a start, space, "(", ")" or "," and an end, space, double quote,
// ")" or ",".
plat::UnicodeString ExpandAboveKeyword(const TCustomVeltGrid& Grid, int Row, int Col, plat::UnicodeString W);

// The range around the ":" at Colon of W: the text between the nearest
// "(", ")" or "," before and after it, of letters, digits and ":" only,
// every part a cell label. Begin is the index just after the opening
// delimiter, End the index of the closing one; Area the rectangle of all
// parts (rows 0-based), widened to whole merged areas when it spans more
// than one row and column. False for a malformed range.
struct TFormulaRange {
  std::size_t Begin = 0, End = 0;
  TCellArea Area;
};
bool FindFormulaRange(TCustomVeltGrid& Grid, const plat::UnicodeString& W, std::size_t Colon, TFormulaRange& Range);

// Whether the token that ends just before Next is a function's name rather
// than a cell label: the next non-space character is "(" (LOG10(, ATAN2().
bool FollowedByCall(const plat::UnicodeString& W, std::size_t Next);

// One evaluation against the grid's cells: a formula cell's text (its value
// stored in the cell) or a free expression text (the value returned).
// Referenced formula cells give their stored values; bringing them up to
// date first is the formula lists' work.
class TCellFormula {
 public:
  explicit TCellFormula(TCustomVeltGrid& Grid, TCellInfo* Cell = nullptr);

  // Evaluates the cell's formula and stores its value (0 before anything
  // can fail). A circular reference or an evaluator error raises.
  void Run();
  // The grid's Evaluate: the text without "=", "Above" and names unchanged.
  plat::Variant RunText(plat::UnicodeString W);
  // Stores a formula value in a cell (the cycle and error paths).
  static void SetValue(TCellInfo& Cell, const plat::Variant& Value);
  // Sets a formula cell's stored text as it stands, without a change event
  // or an evaluation (references moved by a structure edit).
  static void StoreText(TCellInfo& Cell, const plat::UnicodeString& Text);
  // For a grid being destroyed: true when Eval, its evaluator, is running
  // on this thread (a handler it raised freed the grid). The outermost of
  // those evaluations then frees Eval when it has unwound, and the grid
  // must not.
  static bool HandOverEvaluator(TFatExpression* Eval);

 private:
  // Why the expansion stopped early: a malformed range, or a formula cell
  // read that holds the error of a deleted reference.
  struct TStop {};
  struct TRefError {};

  void ExpandRanges(plat::UnicodeString& W);
  void ExpandLabels(plat::UnicodeString& W);
  plat::UnicodeString ValueItem(TCellInfo* Cell);
  plat::UnicodeString TextItem(const plat::UnicodeString& Text);
  plat::UnicodeString NumberItem(double Value) const;
  bool Hidden(int Row, int Col) const;
  // The text of a position without a cell object (a bound field's, through
  // its OnGetText): EEvaluationGridGone once a handler freed the grid.
  plat::UnicodeString PositionText(int Row, int Col);
  plat::UnicodeString Expand(plat::UnicodeString W);
  plat::Variant Compute(plat::UnicodeString W, bool& Numeric);

  TCustomVeltGrid& G;
  TCellInfo* C;
  bool AllNumeric = true;
};

}  // namespace velt
