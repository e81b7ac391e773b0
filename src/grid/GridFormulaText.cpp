#include "grid/GridFormulaText.h"

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

using plat::UnicodeString;

UnicodeString RewriteFormulaLabels(const UnicodeString& Text, std::u16string_view Delimiters, const TRelabel& Relabel) {
  if (!IsFormulaText(Text)) return Text;
  UnicodeString Result = u"=";
  UnicodeString Token;
  auto Flush = [&] {
    if (Token.empty()) return;
    plat::AnsiString Ansi = plat::UnicodeToAnsi(Token);
    if (IsCellLabel(Ansi)) {
      int Col = -1, Row = -1;
      ParseColRow(Ansi, Col, Row);
      Token = Relabel(Col, Row, Token);
    }
    Result += Token;
    Token.clear();
  };
  for (size_t I = 1; I < Text.size(); ++I) {
    char16_t C = Text[I];
    if (Delimiters.find(C) != std::u16string_view::npos) {
      Flush();
      Result += C;
    } else {
      Token += C;
    }
  }
  Flush();
  return Result;
}

UnicodeString IncFormulaRow(const TCustomVeltGrid* Grid, const UnicodeString& Text, int Delta) {
  return RewriteFormulaLabels(Text, u"!%&()*+,-/:^", [&](int Col, int Row, const UnicodeString& Token) {
    if (Col < 0 || Row < 0) return Token;
    long long NewRow = static_cast<long long>(Row) - 1 + Delta;
    return NewRow < 0 || NewRow > 0x7FFFFFFE ? UnicodeString() : Grid->GetCellLabel(static_cast<int>(NewRow), Col);
  });
}

}  // namespace velt
