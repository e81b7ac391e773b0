#include "grid/GridFormulaText.h"

#include "foundation/CellTextRoutines.h"
#include "foundation/GridRoutines.h"
#include "grid/VeltGrid.h"
#include "platform/system/AnsiStrings.h"

namespace velt {

using plat::UnicodeString;

UnicodeString IncFormulaRow(const TCustomVeltGrid* Grid, const UnicodeString& Text, int Delta) {
  if (!IsFormulaText(Text)) return Text;
  static constexpr std::u16string_view Delimiters = u"!%&()*+,-/:^";
  UnicodeString Result = u"=";
  UnicodeString Token;
  auto Flush = [&] {
    if (Token.empty()) return;
    plat::AnsiString Ansi = plat::UnicodeToAnsi(Token);
    if (IsCellLabel(Ansi)) {
      int Col = -1, Row = -1;
      ParseColRow(Ansi, Col, Row);
      if (Col >= 0 && Row >= 0) {
        long long NewRow = static_cast<long long>(Row) - 1 + Delta;
        Token = NewRow < 0 || NewRow > 0x7FFFFFFE ? UnicodeString() : Grid->GetCellLabel(static_cast<int>(NewRow), Col);
      }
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

}  // namespace velt
