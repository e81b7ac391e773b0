// Formula evaluation: a formula cell's text or a free expression with its
// ranges and cell labels replaced by the values of the cells they name, in
// the input language of the grid's expression evaluator.

#include "grid/data/GridEvaluate.h"
#include "grid/GridAxis.h"

#include <memory>
#include <utility>

#include "foundation/CellTextRoutines.h"
#include "foundation/FatExp.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::UnicodeString;

namespace {

// Stands for a position without a value until the formula is known to be
// all numbers ("0") or not (an empty text literal).
const UnicodeString Placeholder = u"\\*_*\\";
const UnicodeString AboveKeyword = u"Above";
const UnicodeString RefError = u"#REF!";

// The evaluations under way on this thread, innermost first, each linked to
// the one it runs inside. A grid freed by a handler of one of them leaves
// its evaluator to them (HandOverEvaluator): the outermost frees it.
struct TEvaluation {
  explicit TEvaluation(TFatExpression* E) : Eval(E), Outer(Top()) { Top() = this; }
  ~TEvaluation() {
    Top() = Outer;
    if (!Orphan) return;
    for (const TEvaluation* O = Outer; O; O = O->Outer)
      if (O->Eval == Eval) return;
    delete Eval;
  }
  TEvaluation(const TEvaluation&) = delete;
  TEvaluation& operator=(const TEvaluation&) = delete;
  static TEvaluation*& Top() {
    thread_local TEvaluation* Innermost = nullptr;
    return Innermost;
  }
  TFatExpression* Eval;
  TEvaluation* Outer;
  bool Orphan = false;
};
constexpr TAnsiCharSet RangeDelimiters = "(),";
constexpr TAnsiCharSet ReferenceDelimiters = "!%&()*+,-/^";

bool IsAsciiLetterOrDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
}

bool HasEmptyCall(const UnicodeString& W) {
  return W.find(u"()") != UnicodeString::npos || W.find(u"( )") != UnicodeString::npos;
}

// The formula text as the evaluator reads it: ANSI in the system code page.
// A character the code page cannot hold would turn into "?" and change the
// value, so it is refused as the evaluator refuses a character it does not
// know.
plat::AnsiString FormulaToAnsi(const UnicodeString& W) {
  for (std::size_t I = 0; I < W.size(); ++I) {
    std::size_t Len = (W[I] & 0xFC00) == 0xD800 && I + 1 < W.size() ? 2 : 1;
    UnicodeString Ch = W.substr(I, Len);
    if (plat::AnsiToUnicode(plat::UnicodeToAnsi(Ch)) != Ch)
      throw plat::Exception(u"Parse error: illegal character \"" + Ch + u"\" at position " +
                            plat::IntToStr(static_cast<int>(I + 1)) + u".");
    I += Len - 1;
  }
  return plat::UnicodeToAnsi(W);
}

}  // namespace

std::size_t QuotedTextEnd(const UnicodeString& W, std::size_t Open, bool* Closed) {
  for (std::size_t I = Open + 1; I < W.size(); ++I) {
    if (W[I] != u'"') continue;
    if (I + 1 < W.size() && W[I + 1] == u'"') {
      ++I;  // a doubled quote stands for a quote
      continue;
    }
    if (Closed) *Closed = true;
    return I + 1;
  }
  if (Closed) *Closed = false;
  return W.size();
}

std::size_t FindOutsideQuotes(const UnicodeString& W, char16_t Ch, std::size_t From) {
  for (std::size_t I = 0; I < W.size();) {
    if (W[I] == u'"') {
      I = QuotedTextEnd(W, I);
      continue;
    }
    if (I >= From && W[I] == Ch) return I;
    ++I;
  }
  return UnicodeString::npos;
}

bool InsideQuotes(const UnicodeString& W, std::size_t At) {
  for (std::size_t I = 0; I < W.size() && I <= At;) {
    if (W[I] != u'"') {
      ++I;
      continue;
    }
    std::size_t End = QuotedTextEnd(W, I);
    if (At < End) return true;
    I = End;
  }
  return false;
}

UnicodeString QuoteText(const UnicodeString& Text) {
  UnicodeString R = u"\"";
  for (char16_t Ch : Text) {
    R += Ch;
    if (Ch == u'"') R += Ch;
  }
  return R + u"\"";
}

namespace {

// The nearest character before At (After false) or from At on (After
// true) that is not a blank; 0 when there is none.
char16_t NeighbourOf(const UnicodeString& W, std::size_t At, bool After) {
  if (After) {
    while (At < W.size() && W[At] == u' ') ++At;
    return At < W.size() ? W[At] : char16_t(0);
  }
  while (At > 0 && W[At - 1] == u' ') --At;
  return At > 0 ? W[At - 1] : char16_t(0);
}

// Each placeholder outside the quoted texts replaced by what an empty
// position stands for: 0 in a formula of numbers, an empty text in one that
// reads texts. Joined by "&" an empty position is always an empty text, so
// that =A1&"x" shows "x" and not "0x".
UnicodeString FillPlaceholders(const UnicodeString& W, bool AllNumeric) {
  const UnicodeString Zero = u"0", EmptyText = u"\"\"";
  UnicodeString R;
  for (std::size_t I = 0; I < W.size();) {
    if (W[I] == u'"') {
      std::size_t End = QuotedTextEnd(W, I);
      R += W.substr(I, End - I);
      I = End;
    } else if (W.compare(I, Placeholder.size(), Placeholder) == 0) {
      const std::size_t End = I + Placeholder.size();
      const bool Joined = NeighbourOf(W, I, false) == u'&' || NeighbourOf(W, End, true) == u'&';
      R += AllNumeric && !Joined ? Zero : EmptyText;
      I = End;
    } else {
      R += W[I++];
    }
  }
  return R;
}

}  // namespace

UnicodeString ExpandAboveKeyword(const TCustomVeltGrid& G, int Row, int Col, UnicodeString W) {
  auto Before = [](char16_t Ch) { return Ch == u' ' || Ch == u'(' || Ch == u')' || Ch == u','; };
  auto After = [](char16_t Ch) { return Ch == u' ' || Ch == u'"' || Ch == u')' || Ch == u','; };
  int P = PosFromNoCase(AboveKeyword, W, 1);
  while (P > 0) {
    std::size_t At = static_cast<std::size_t>(P - 1), End = At + AboveKeyword.size();
    char16_t Prev = At == 0 ? u' ' : W[At - 1];
    char16_t Next = End >= W.size() ? u' ' : W[End];
    int From = P + static_cast<int>(AboveKeyword.size());
    if (Before(Prev) && After(Next) && !InsideQuotes(W, At)) {
      UnicodeString Range;
      int Titles = G.GetTitleRows();
      if (Row == 0)
        Range = u"0";
      else
        Range = G.GetCellLabel(Row > Titles ? Titles : 0, Col) + u":" + G.GetCellLabel(Row - 1, Col);
      W.replace(At, AboveKeyword.size(), Range);
      From = P + static_cast<int>(Range.size());
    }
    P = PosFromNoCase(AboveKeyword, W, From);
  }
  return W;
}

bool FindFormulaRange(TCustomVeltGrid& G, const UnicodeString& W, std::size_t Colon, TFormulaRange& Range) {
  int A = FindLastCharOf(W, RangeDelimiters, static_cast<int>(Colon) + 1);
  int B = FindCharOf(W, RangeDelimiters, static_cast<int>(Colon) + 1);
  if (A == 0 || B == 0) return false;
  UnicodeString Inner = W.substr(static_cast<std::size_t>(A), static_cast<std::size_t>(B - A - 1));
  for (char16_t Ch : Inner)
    if (Ch != u':' && !IsAsciiLetterOrDigit(Ch)) return false;
  plat::TStringList Pieces;
  ParseString(Inner, u":", &Pieces);
  if (Pieces.GetCount() == 0) return false;
  TCellArea& R = Range.Area;
  for (int I = 0; I < Pieces.GetCount(); ++I) {
    plat::AnsiString Piece = plat::UnicodeToAnsi(plat::Trim(Pieces.Get(I)));
    int Col = -1, Row = -1;
    ParseColRow(Piece, Col, Row);
    if (IsNumber(Piece) || Col < 0 || Row < 0) return false;
    if (I == 0 || Col < R.Col1) R.Col1 = Col;
    if (I == 0 || Col > R.Col2) R.Col2 = Col;
    if (I == 0 || Row - 1 < R.Row1) R.Row1 = Row - 1;
    if (I == 0 || Row - 1 > R.Row2) R.Row2 = Row - 1;
  }
  // Only merged areas widen a range; the selection mode plays no part.
  if (R.Row2 > R.Row1 && R.Col2 > R.Col1) R = G.MergedArea(R.Row1, R.Col1, R.Row2, R.Col2);
  Range.Begin = static_cast<std::size_t>(A);
  Range.End = static_cast<std::size_t>(B - 1);
  return true;
}

bool FollowedByCall(const UnicodeString& W, std::size_t Next) {
  while (Next < W.size() && W[Next] == u' ') ++Next;
  return Next < W.size() && W[Next] == u'(';
}

TCellFormula::TCellFormula(TCustomVeltGrid& Grid, TCellInfo* Cell) : G(Grid), C(Cell) {}

void TCellFormula::SetValue(TCellInfo& Cell, const plat::Variant& Value) {
  Cell.Rec().FFormulaValue = Value;
}

void TCellFormula::StoreText(TCellInfo& Cell, const UnicodeString& Text) { Cell.WriteText(Text, TCellInfo::twStore); }

bool TCellFormula::Hidden(int Row, int Col) const {
  if (G.GetGrouped() || G.FIncludeHiddenData) return false;
  TVeltColumn* Column = G.Columns(Col);
  return G.RowAxis().Height(Row) < 1 || !Column || Column->GetWidth() < 1;
}

UnicodeString TCellFormula::NumberItem(double Value) const {
  UnicodeString Text = plat::FloatToStr(Value);
  return Value < 0 ? u"(" + Text + u")" : Text;
}

UnicodeString TCellFormula::TextItem(const UnicodeString& Text) {
  if (Text.empty()) return Placeholder;
  double Value = 0;
  if (plat::TryStrToFloat(plat::AnsiToUnicode(RemoveCommas(plat::UnicodeToAnsi(Text))), Value))
    return NumberItem(Value);
  AllNumeric = false;
  return QuoteText(Text);
}

UnicodeString TCellFormula::ValueItem(TCellInfo* Cell) {
  if (!IsFormulaText(Cell->GetText()) || Cell->GetCellType() == ctRichEdit) return TextItem(Cell->GetText());
  if (G.FRefList->IndexOf(Cell) >= 0) throw plat::Exception(SCircularReference());
  plat::Variant Value = Cell->GetFormulaValue();
  if (plat::VarIsStr(Value)) {
    UnicodeString Text = plat::VarToStr(Value);
    // A formula that reads an error shows the error.
    if (Text == RefError) throw TRefError{};
    return QuoteText(Text);
  }
  return NumberItem(Value.AsDouble());
}

void TCellFormula::ExpandRanges(UnicodeString& W) {
  for (std::size_t Colon = FindOutsideQuotes(W, u':'); Colon != UnicodeString::npos;
       Colon = FindOutsideQuotes(W, u':')) {
    TFormulaRange Range;
    if (!FindFormulaRange(G, W, Colon, Range)) throw TStop{};
    TCellArea A = Range.Area;
    // Positions outside the grid hold nothing.
    if (A.Row1 < 0) A.Row1 = 0;
    if (A.Row2 > G.GetRows() - 1) A.Row2 = G.GetRows() - 1;
    if (A.Col2 > G.GetCols() - 1) A.Col2 = G.GetCols() - 1;
    UnicodeString Items;
    bool First = true;
    for (int Row = A.Row1; Row <= A.Row2; ++Row) {
      for (int Col = A.Col1; Col <= A.Col2; ++Col) {
        if (Hidden(Row, Col)) continue;
        TCellInfo* Cell = G.PeekCell(Row, Col);
        bool Ordinary = G.RowAxis().RowType(Row) == 0;
        UnicodeString Item;
        if (Cell && Cell->GetNeedDraw() && Ordinary)
          Item = ValueItem(Cell);
        else if (Cell || !Ordinary)
          continue;
        else
          Item = TextItem(PositionText(Row, Col));
        if (!First) Items += u",";
        Items += Item;
        First = false;
      }
    }
    W = W.substr(0, Range.Begin) + Items + W.substr(Range.End);
  }
}

void TCellFormula::ExpandLabels(UnicodeString& W) {
  UnicodeString Result;
  auto Emit = [&](const UnicodeString& Token, std::size_t Next) {
    UnicodeString T = plat::Trim(Token);
    plat::AnsiString Ansi = plat::UnicodeToAnsi(T);
    int Col = -1, Row = -1;
    if (IsCellLabel(Ansi) && !FollowedByCall(W, Next)) ParseColRow(Ansi, Col, Row);
    if (Col < 0 || Row < 0) {
      Result += T;
      return;
    }
    int R = Row - 1;
    bool InGrid = R >= 0 && R < G.GetRows();
    if (Col >= G.GetCols() || (InGrid && Hidden(R, Col))) {
      Result += Placeholder;
      return;
    }
    TCellInfo* Cell = InGrid ? G.PeekCell(R, Col) : nullptr;
    bool Ordinary = !InGrid || G.RowAxis().RowType(R) == 0;
    if (Cell && Cell->GetNeedDraw() && Ordinary)
      Result += ValueItem(Cell);
    else if (Cell || !Ordinary)
      Result += Placeholder;
    else
      Result += TextItem(InGrid ? PositionText(R, Col) : UnicodeString());
  };
  std::size_t Start = 0;
  for (std::size_t I = 0; I < W.size(); ++I) {
    char16_t Ch = W[I];
    if (Ch == u'"') {
      // A quoted text passes as it stands.
      Emit(W.substr(Start, I - Start), I);
      std::size_t End = QuotedTextEnd(W, I);
      Result += W.substr(I, End - I);
      Start = End;
      I = End - 1;
      continue;
    }
    if (Ch > 0x7F || ReferenceDelimiters.find(static_cast<char>(Ch)) == TAnsiCharSet::npos) continue;
    Emit(W.substr(Start, I - Start), I);
    Result += Ch;
    Start = I + 1;
  }
  if (Start < W.size()) Emit(W.substr(Start), W.size());
  W = Result;
}

UnicodeString TCellFormula::PositionText(int Row, int Col) {
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  UnicodeString Text = G.GetCellText(Row, Col);
  if (!*Alive) throw EEvaluationGridGone();
  return Text;
}

UnicodeString TCellFormula::Expand(UnicodeString W) {
  ExpandRanges(W);
  ExpandLabels(W);
  return FillPlaceholders(W, AllNumeric);
}

bool TCellFormula::HandOverEvaluator(TFatExpression* Eval) {
  bool Running = false;
  for (TEvaluation* E = TEvaluation::Top(); E; E = E->Outer)
    if (E->Eval == Eval) E->Orphan = Running = true;
  return Running;
}

plat::Variant TCellFormula::Compute(UnicodeString W, bool& Numeric) {
  TFatExpression& Eval = *G.FFatExp;
  // A handler the evaluator raises may free the grid and with it the
  // evaluator's owner: the evaluator stays until this evaluation ends.
  TEvaluation Running(&Eval);
  W = plat::Trim(W);
  Numeric = true;
  if (W.find(u'"') == UnicodeString::npos) {
    if (HasEmptyCall(W)) return plat::Variant(0);
    Eval.SetText(FormulaToAnsi(W));
    return Eval.GetValue();
  }
  // Text literals: a quoted text becomes the evaluator's bracketed text
  // (a doubled quote a quote, a bracket doubled) and "&" outside the texts
  // joins texts. A call without arguments outside the literals gives 0; a
  // call whose argument is a literal (LEN("bolt")) is no empty call.
  UnicodeString Sent, Bare;  // Bare: the formula with each literal emptied
  bool AnyLiteral = false;
  for (std::size_t I = 0; I < W.size();) {
    if (W[I] != u'"') {
      Sent += W[I] == u'&' ? u'+' : W[I];
      Bare += W[I++];
      continue;
    }
    bool Closed = false;
    std::size_t End = QuotedTextEnd(W, I, &Closed);
    Sent += u'[';
    for (std::size_t J = I + 1; J < (Closed ? End - 1 : End); ++J) {
      char16_t Ch = W[J];
      Sent += Ch;
      if (Ch == u'[' || Ch == u']') Sent += Ch;
      if (Ch == u'"') ++J;  // the second quote of a doubled one
    }
    if (Closed) Sent += u']';
    Bare += Closed ? UnicodeString(u"\"\"") : W.substr(I, End - I);
    AnyLiteral = AnyLiteral || Closed;
    I = End;
  }
  if (AnyLiteral && HasEmptyCall(Bare)) return plat::Variant(0);
  W = Sent;
  Eval.SetText(FormulaToAnsi(W));
  Numeric = false;
  return Eval.GetValue();
}

plat::Variant TCellFormula::RunText(UnicodeString W) {
  try {
    W = Expand(std::move(W));
  } catch (const EEvaluationGridGone&) {
    return plat::Variant(0);  // a field's OnGetText freed the grid
  } catch (TStop&) {
    return plat::Variant(0);
  } catch (TRefError&) {
    return plat::Variant(RefError);
  }
  bool Numeric = true;
  try {
    return Compute(std::move(W), Numeric);
  } catch (const EEvaluationGridGone&) {
    return plat::Variant(0);  // nothing of the grid is read again
  }
}

void TCellFormula::Run() {
  if (!C || C->GetCellType() == ctRichEdit || !IsFormulaText(C->GetText())) return;
  C->Rec().FFormulaValue = plat::Variant(0);
  if (C->GetText().find(RefError) != UnicodeString::npos) {
    // A reference to a deleted row or column: the cell shows the error.
    C->Rec().FFormulaValue = plat::Variant(RefError);
    C->SetNumber(false);
    return;
  }
  // The expansion reads bound fields (their OnGetText) and the evaluator
  // calls the grid's OnEvaluate: a handler may free the grid, or change
  // the rows under the cell (a data set it frees or closes rebuilds them at
  // once). The cell is looked up again after each.
  const std::shared_ptr<bool> Alive = G.FAliveFlag.Alive;
  const int Row = C->GetRow(), Col = C->FCol;
  auto PlacedHere = [&] { return !G.ErrorRowCol(Row, Col) && G.PeekCell(Row, Col) == C; };
  const bool Placed = PlacedHere();  // a cell outside the grid's store is followed by the grid alone
  auto Held = [&] { return *Alive && (!Placed || PlacedHere()); };
  G.FRefList->Add(C);
  UnicodeString W;
  try {
    W = Expand(ExpandAboveKeyword(G, Row, Col, C->GetText().substr(1)));
  } catch (const EEvaluationGridGone&) {
    return;  // a field's OnGetText freed the grid: nothing of it is touched
  } catch (TStop&) {
    G.FRefList->Remove(C);
    return;
  } catch (TRefError&) {
    G.FRefList->Remove(C);
    if (!Held()) return;
    C->Rec().FFormulaValue = plat::Variant(RefError);
    C->SetNumber(false);
    return;
  } catch (...) {
    if (*Alive) G.FRefList->Remove(C);
    throw;
  }
  G.FRefList->Remove(C);
  if (!Held()) return;
  bool Numeric = true;
  plat::Variant Value;
  try {
    Value = Compute(std::move(W), Numeric);
  } catch (const EEvaluationGridGone&) {
    return;
  }
  if (!*Alive || !PlacedHere()) return;
  C->Rec().FFormulaValue = Value;
  C->SetNumber(Numeric);
  if (G.GetUpdateCount() == 0) G.UpdateCell(G.GetCanvas(), C, 0, 0, false, true);
}

// An expression (no leading "=") with its ranges and cell labels replaced
// by the cells' values, computed by the grid's evaluator; its exceptions
// pass to the caller. 0 for a malformed range or an empty call.
plat::Variant TCustomVeltGrid::Evaluate(const UnicodeString& Text) { return TCellFormula(*this).RunText(Text); }

bool TCustomVeltGrid::IsStringValue(const plat::Variant& Value) {
  return Value.VarType() == 0x0008 || Value.VarType() == plat::varString;  // OLE or native string
}

}  // namespace velt
