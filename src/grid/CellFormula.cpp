// Formula evaluation of one cell: the formula text with "Above", ranges and
// cell labels replaced by the values of the cells they name, computed by the
// grid's expression evaluator.

#include <memory>
#include <utility>
#include <vector>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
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
constexpr TAnsiCharSet RangeDelimiters = "(),";
constexpr TAnsiCharSet ReferenceDelimiters = "!%&()*+,-/^";

// Nested evaluations of referenced formula cells use the stack of the
// thread; a chain deeper than this budget ends with an error rather than
// exhausting it.
constexpr std::size_t StackBudget = 4u << 20;
thread_local const char* gFormulaStackBase = nullptr;

class TStackBase {
 public:
  TStackBase() : FOutermost(gFormulaStackBase == nullptr) {
    if (FOutermost) gFormulaStackBase = static_cast<const char*>(__builtin_frame_address(0));
  }
  ~TStackBase() {
    if (FOutermost) gFormulaStackBase = nullptr;
  }
  TStackBase(const TStackBase&) = delete;
  TStackBase& operator=(const TStackBase&) = delete;

  static void Check() {
    const char* Here = static_cast<const char*>(__builtin_frame_address(0));
    std::size_t Used = Here < gFormulaStackBase ? static_cast<std::size_t>(gFormulaStackBase - Here)
                                                : static_cast<std::size_t>(Here - gFormulaStackBase);
    if (Used > StackBudget) throw plat::Exception(u"Calculate error: formula references nested too deeply.");
  }

 private:
  bool FOutermost;
};

bool IsAsciiLetterOrDigit(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z');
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

// One run of EvaluateFormula on one cell.
class TCellFormula {
 public:
  explicit TCellFormula(TCellInfo& Cell) : C(Cell), G(*Cell.FOwner) {}
  void Run();

 private:
  // Why the expansion stopped early: a malformed range.
  struct TStop {};

  void ExpandAbove(UnicodeString& W) const;
  void ExpandRanges(UnicodeString& W);
  void ExpandLabels(UnicodeString& W);
  UnicodeString ValueItem(TCellInfo* Cell);
  UnicodeString TextItem(const UnicodeString& Text);
  UnicodeString NumberItem(double Value) const;
  bool Hidden(int Row, int Col) const;
  void Compute(UnicodeString W);

  TCellInfo& C;
  TCustomVeltGrid& G;
  bool AllNumeric = true;
};

bool TCellFormula::Hidden(int Row, int Col) const {
  if (G.FGrouped || G.FIncludeHiddenData) return false;
  TVeltColumn* Column = G.Columns(Col);
  return G.FRowHeights[static_cast<std::size_t>(Row)].Height < 1 || !Column || Column->GetWidth() < 1;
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
  return u"\"" + Text + u"\"";
}

UnicodeString TCellFormula::ValueItem(TCellInfo* Cell) {
  if (!IsFormulaText(Cell->GetText()) || Cell->GetCellType() == ctRichEdit) return TextItem(Cell->GetText());
  if (G.FRefList->IndexOf(Cell) >= 0) throw plat::Exception(SCircularReference());
  UnicodeString Key = plat::Format(u"%d-%d", {Cell->FRow, Cell->FCol});
  void* Data = nullptr;
  if (!G.FFormulaUpdatedList->Find(Key, Data)) {
    TStackBase::Check();
    G.FRefList->Add(Cell);
    try {
      Cell->EvaluateFormula();
    } catch (...) {
      G.FRefList->Remove(Cell);
      throw;
    }
    G.FRefList->Remove(Cell);
    G.FFormulaUpdatedList->Insert(Key, nullptr);
  }
  plat::Variant Value = Cell->GetFormulaValue();
  if (plat::VarIsStr(Value)) return u"\"" + plat::VarToStr(Value) + u"\"";
  return NumberItem(Value.AsDouble());
}

void TCellFormula::ExpandAbove(UnicodeString& W) const {
  auto Before = [](char16_t Ch) { return Ch == u' ' || Ch == u'(' || Ch == u')' || Ch == u','; };
  auto After = [](char16_t Ch) { return Ch == u' ' || Ch == u'"' || Ch == u')' || Ch == u','; };
  int P = PosFromNoCase(AboveKeyword, W, 1);
  while (P > 0) {
    std::size_t At = static_cast<std::size_t>(P - 1), End = At + AboveKeyword.size();
    char16_t Prev = At == 0 ? u' ' : W[At - 1];
    char16_t Next = End >= W.size() ? u' ' : W[End];
    int From = P + static_cast<int>(AboveKeyword.size());
    if (Before(Prev) && After(Next)) {
      UnicodeString Range;
      if (C.FRow == 0)
        Range = u"0";
      else
        Range = G.GetCellLabel(C.FRow > G.FTitleRows ? G.FTitleRows : 0, C.FCol) + u":" +
                G.GetCellLabel(C.FRow - 1, C.FCol);
      W.replace(At, AboveKeyword.size(), Range);
      From = P + static_cast<int>(Range.size());
    }
    P = PosFromNoCase(AboveKeyword, W, From);
  }
}

void TCellFormula::ExpandRanges(UnicodeString& W) {
  plat::TStringList Pieces;
  for (std::size_t Colon = W.find(u':'); Colon != UnicodeString::npos; Colon = W.find(u':')) {
    int A = FindLastCharOf(W, RangeDelimiters, static_cast<int>(Colon) + 1);
    int B = FindCharOf(W, RangeDelimiters, static_cast<int>(Colon) + 1);
    if (A == 0 || B == 0) throw TStop{};
    UnicodeString Inner = W.substr(static_cast<std::size_t>(A), static_cast<std::size_t>(B - A - 1));
    for (char16_t Ch : Inner)
      if (Ch != u':' && !IsAsciiLetterOrDigit(Ch)) throw TStop{};
    ParseString(Inner, u":", &Pieces);
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    for (int I = 0; I < Pieces.GetCount(); ++I) {
      plat::AnsiString Piece = plat::UnicodeToAnsi(plat::Trim(Pieces.Get(I)));
      int Col = -1, Row = -1;
      ParseColRow(Piece, Col, Row);
      if (IsNumber(Piece) || Col < 0 || Row < 0) throw TStop{};
      if (I == 0 || Col < Left) Left = Col;
      if (I == 0 || Col > Right) Right = Col;
      if (I == 0 || Row - 1 < Top) Top = Row - 1;
      if (I == 0 || Row - 1 > Bottom) Bottom = Row - 1;
    }
    if (Pieces.GetCount() > 0 && Bottom > Top && Right > Left) {
      TCellArea Area = G.InternalGetSelection(Top, Left, Bottom, Right);
      Top = Area.Row1, Left = Area.Col1, Bottom = Area.Row2, Right = Area.Col2;
    }
    // Positions outside the grid hold nothing.
    if (Top < 0) Top = 0;
    if (Bottom > G.GetRows() - 1) Bottom = G.GetRows() - 1;
    if (Right > G.GetCols() - 1) Right = G.GetCols() - 1;
    UnicodeString Items;
    bool First = true;
    for (int Row = Top; Pieces.GetCount() > 0 && Row <= Bottom; ++Row) {
      for (int Col = Left; Col <= Right; ++Col) {
        if (Hidden(Row, Col)) continue;
        TCellInfo* Cell = G.PeekCell(Row, Col);
        bool Ordinary = G.FRowHeights[static_cast<std::size_t>(Row)].RowType == 0;
        UnicodeString Item;
        if (Cell && Cell->GetNeedDraw() && Ordinary)
          Item = ValueItem(Cell);
        else if (Cell || !Ordinary)
          continue;
        else
          Item = TextItem(G.GetCellText(Row, Col));
        if (!First) Items += u",";
        Items += Item;
        First = false;
      }
    }
    W = W.substr(0, static_cast<std::size_t>(A)) + Items + W.substr(static_cast<std::size_t>(B - 1));
  }
}

void TCellFormula::ExpandLabels(UnicodeString& W) {
  UnicodeString Result;
  auto Emit = [&](const UnicodeString& Token) {
    UnicodeString T = plat::Trim(Token);
    plat::AnsiString Ansi = plat::UnicodeToAnsi(T);
    int Col = -1, Row = -1;
    if (IsCellLabel(Ansi)) ParseColRow(Ansi, Col, Row);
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
    bool Ordinary = !InGrid || G.FRowHeights[static_cast<std::size_t>(R)].RowType == 0;
    if (Cell && Cell->GetNeedDraw() && Ordinary)
      Result += ValueItem(Cell);
    else if (Cell || !Ordinary)
      Result += Placeholder;
    else
      Result += TextItem(InGrid ? G.GetCellText(R, Col) : UnicodeString());
  };
  std::size_t Start = 0;
  for (std::size_t I = 0; I < W.size(); ++I) {
    char16_t Ch = W[I];
    if (Ch > 0x7F || ReferenceDelimiters.find(static_cast<char>(Ch)) == TAnsiCharSet::npos) continue;
    Emit(W.substr(Start, I - Start));
    Result += Ch;
    Start = I + 1;
  }
  if (Start < W.size()) Emit(W.substr(Start));
  W = Result;
}

void TCellFormula::Compute(UnicodeString W) {
  TFatExpression& Eval = *G.FFatExp;
  W = plat::Trim(W);
  if (W.find(u'"') == UnicodeString::npos) {
    if (W.find(u"()") != UnicodeString::npos || W.find(u"( )") != UnicodeString::npos) {
      C.FData->FFormulaValue = plat::Variant(0);
    } else {
      Eval.SetText(FormulaToAnsi(W));
      C.FData->FFormulaValue = Eval.GetValue();
    }
    C.SetNumber(true);
    return;
  }
  // Text literals: double quotes become the evaluator's string brackets and
  // "&" joins texts. A call left without arguments once the literals are
  // taken out gives 0.
  UnicodeString Copy = W;
  std::vector<std::pair<std::size_t, std::size_t>> Pairs;
  std::size_t Open = UnicodeString::npos;
  for (std::size_t I = 0; I < W.size(); ++I) {
    if (W[I] == u'&') {
      W[I] = u'+';
    } else if (W[I] == u'"') {
      if (Open == UnicodeString::npos) {
        W[I] = u'[';
        Open = I;
      } else {
        W[I] = u']';
        Pairs.emplace_back(Open, I);
        Open = UnicodeString::npos;
      }
    }
  }
  if (!Pairs.empty()) {
    for (auto It = Pairs.rbegin(); It != Pairs.rend(); ++It) Copy.erase(It->first, It->second - It->first + 1);
    if (Copy.find(u"()") != UnicodeString::npos || Copy.find(u"( )") != UnicodeString::npos) {
      C.FData->FFormulaValue = plat::Variant(0);
      C.SetNumber(true);
      return;
    }
  }
  Eval.SetText(FormulaToAnsi(W));
  C.FData->FFormulaValue = Eval.GetValue();
  C.SetNumber(false);
}

void TCellFormula::Run() {
  if (C.GetCellType() == ctRichEdit || !IsFormulaText(C.GetText())) return;
  TStackBase Base;
  G.FRefList->Add(&C);
  UnicodeString W;
  try {
    C.CheckNil();
    C.FData->FFormulaValue = plat::Variant(0);
    W = C.GetText().substr(1);
    ExpandAbove(W);
    ExpandRanges(W);
    ExpandLabels(W);
  } catch (TStop&) {
    G.FRefList->Remove(&C);
    return;
  } catch (...) {
    G.FRefList->Remove(&C);
    throw;
  }
  G.FRefList->Remove(&C);
  W = ReplaceStr(W, Placeholder, AllNumeric ? UnicodeString(u"0") : UnicodeString(u"\"\""));
  Compute(W);
  if (G.FUpdateCount == 0) G.UpdateCell(G.GetCanvas(), &C, 0, 0, false, true);
}

void TCellInfo::EvaluateFormula() { TCellFormula(*this).Run(); }

}  // namespace velt
