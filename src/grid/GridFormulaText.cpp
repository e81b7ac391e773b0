/*
 * Replaces the cell labels in a formula and leaves the rest of its text as typed. The text is cut
 * into tokens that together hold every character after "=", so joining them again gives the same
 * formula wherever no label was replaced. RewriteFormulaLabels drives the cut, the reference test,
 * the parse and the replacement; a callback supplies the new label, and IncFormulaRow passes one
 * that moves the row. No state is kept between calls.
 */
#include "grid/GridFormulaText.h"

#include <algorithm>

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

using plat::UnicodeString;

std::vector<UnicodeString> FormulaTokens(const UnicodeString& Text, std::u16string_view Delimiters) {
  std::vector<UnicodeString> Tokens;
  UnicodeString Token;
  for (size_t I = Text.empty() || Text[0] != u'=' ? 0 : 1; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (C == u'"') {
      // A quoted text ("" inside it a quote) is a token of its own.
      if (!Token.empty()) Tokens.push_back(std::move(Token));
      // A moved-from string has an unspecified value, so it is cleared before it collects
      // characters again.
      Token.clear();
      size_t End = I + 1;
      while (End < Text.size() && (Text[End] != u'"' || (End + 1 < Text.size() && Text[End + 1] == u'"')))
        End += Text[End] == u'"' ? 2 : 1;
      // Without a closing quote End reaches the text's size and is clamped there, so the token
      // takes the rest of the text.
      End = std::min(End + 1, Text.size());
      Tokens.push_back(Text.substr(I, End - I));
      I = End - 1;
      continue;
    }
    if (Delimiters.find(C) == std::u16string_view::npos) {
      Token += C;
      continue;
    }
    if (!Token.empty()) Tokens.push_back(std::move(Token));
    Token.clear();
    Tokens.emplace_back(1, C);
  }
  if (!Token.empty()) Tokens.push_back(std::move(Token));
  return Tokens;
}

bool IsReferenceToken(const std::vector<UnicodeString>& Tokens, size_t I) {
  if (I >= Tokens.size() || !IsCellLabel(plat::UnicodeToAnsi(plat::Trim(Tokens[I])))) return false;
  // A name followed by "(" calls a function, blanks between or not.
  size_t Next = I + 1;
  while (Next < Tokens.size() && plat::Trim(Tokens[Next]).empty()) ++Next;
  return Next >= Tokens.size() || plat::Trim(Tokens[Next]) != u"(";
}

void ParseReferenceToken(const UnicodeString& Token, int& Col, int& LabelRow) {
  Col = LabelRow = -1;
  ParseColRow(plat::UnicodeToAnsi(plat::Trim(Token)), Col, LabelRow);
}

UnicodeString RelabelToken(const UnicodeString& Token, const UnicodeString& Label) {
  size_t B = 0, E = Token.size();
  while (B < E && Token[B] <= u' ') ++B;
  while (E > B && Token[E - 1] <= u' ') --E;
  return Token.substr(0, B) + Label + Token.substr(E);
}

UnicodeString RewriteFormulaLabels(const UnicodeString& Text, std::u16string_view Delimiters, const TRelabel& Relabel) {
  if (!IsFormulaText(Text)) return Text;
  std::vector<UnicodeString> Tokens = FormulaTokens(Text, Delimiters);
  UnicodeString Result = u"=";
  for (size_t I = 0; I < Tokens.size(); ++I) {
    if (IsReferenceToken(Tokens, I)) {
      int Col = -1, Row = -1;
      ParseReferenceToken(Tokens[I], Col, Row);
      Result += RelabelToken(Tokens[I], Relabel(Col, Row, plat::Trim(Tokens[I])));
    } else {
      Result += Tokens[I];
    }
  }
  return Result;
}

UnicodeString IncFormulaRow(const TCustomVeltGrid* Grid, const UnicodeString& Text, int Delta) {
  return RewriteFormulaLabels(Text, u"!%&()*+,-/:^", [&](int Col, int Row, const UnicodeString& Token) {
    if (Col < 0 || Row < 0) return Token;
    // The label's row counts from 1 and the grid's from 0: row 5 moved by 2 gives 5 - 1 + 2 = 6.
    // The sum is taken in 64 bits, so a large Delta cannot wrap round before the range test.
    long long NewRow = static_cast<long long>(Row) - 1 + Delta;
    return NewRow < 0 || NewRow > 0x7FFFFFFE ? UnicodeString() : Grid->GetCellLabel(static_cast<int>(NewRow), Col);
  });
}

}  // namespace velt
