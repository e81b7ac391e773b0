#pragma once
// Tokens and the tokenizer of the expression language. Included by FatExp.h;
// use that header.

#include <memory>
#include <vector>

#include "platform/system/UString.h"

namespace velt {

enum TTokenType { ttNone, ttNumeric, ttParenthesis, ttOperation, ttString, ttParamDelimitor, ttVariable };

// Limits that keep hostile or runaway input from exhausting the stack.
// Parentheses may nest this deep (function calls count, their parentheses
// being parentheses).
inline constexpr int MaxExpressionNesting = 128;
// User-defined functions (and re-entrant evaluations) may nest this deep.
inline constexpr int MaxFunctionCallDepth = 32;

class TExpToken {
 public:
  TExpToken(plat::AnsiString text, TTokenType type, int position = 0, double number = 0)
      : FText(std::move(text)), FTokenType(type), FPosition(position), FNumber(number) {}

  const plat::AnsiString& GetText() const { return FText; }
  TTokenType GetTokenType() const { return FTokenType; }
  // 1-based position of the token's first character in the trimmed text.
  int GetPosition() const { return FPosition; }
  // The value of a number token, read once by the tokenizer.
  double GetNumber() const { return FNumber; }

  bool Is(char c) const { return FText.size() == 1 && FText[0] == c && FTokenType != ttVariable; }

 private:
  plat::AnsiString FText;
  TTokenType FTokenType;
  int FPosition;
  double FNumber;
};

// Cuts an expression text into tokens. The parser owns the tokens it reads.
class TExpParser {
 public:
  TExpParser() = default;
  ~TExpParser() = default;
  TExpParser(const TExpParser&) = delete;
  TExpParser& operator=(const TExpParser&) = delete;

  const plat::AnsiString& GetExpression() const { return FExpression; }
  // Stores the text without leading and trailing blanks and control characters.
  void SetExpression(const plat::AnsiString& text);

  void Clear() { FTokens.clear(); }
  // Clears the list and reads the first token; nullptr for an empty text.
  TExpToken* ReadFirstToken();
  // Reads one more token and appends it to the list; nullptr at the end.
  // A bracketed name is a text: "[[" and "]]" inside it stand for "[" and "]".
  // Raises plat::Exception "Parse error: ..." for a character that cannot
  // start a token, for a malformed number and for a bracketed name that the
  // text ends inside.
  TExpToken* ReadNextToken();
  // Reads all tokens of the expression.
  void ReadAllTokens();

  TExpToken* GetToken(int i) const { return FTokens.at(static_cast<std::size_t>(i)).get(); }
  int TokenCount() const { return static_cast<int>(FTokens.size()); }
  const std::vector<std::unique_ptr<TExpToken>>& GetTokenList() const { return FTokens; }

 private:
  plat::AnsiString FExpression;
  std::vector<std::unique_ptr<TExpToken>> FTokens;
  int FPos = 1;
};

// The character class of one character: with first = true the rule for the
// first character of a token, else for a further character.
TTokenType TokenTypeOf(char c, bool first);

}  // namespace velt
