#include <charconv>
#include <cstring>

#include "foundation/FatExp.h"
#include "foundation/FatExpInternal.h"

namespace velt {

using namespace fatexp_detail;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Reads a number token: digits with at most one ".", at least one digit, then
// optionally "E", an optional "-" and digits. False for anything else or a
// value outside the range of a double.
bool ReadNumber(const std::string& text, double& value) {
  std::size_t i = 0, n = text.size();
  std::size_t digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && text[i] == 'E') {
    ++i;
    if (i < n && text[i] == '-') ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  auto r = std::from_chars(text.data(), text.data() + n, value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == text.data() + n;
}

}  // namespace

TTokenType TokenTypeOf(char c, bool first) {
  if (c == '(' || c == ')') return ttParenthesis;
  if (c == ',') return ttParamDelimitor;
  if (c == '[' || c == ']') return ttVariable;
  if (c != 0 && std::strchr("+-*/^!", c)) return ttOperation;
  if (IsDigit(c) || c == '.') return ttNumeric;
  if (IsLetter(c)) return ttString;
  if (!first && (c == '$' || c == '#' || c == '@')) return ttString;
  return ttNone;
}

void TExpParser::SetExpression(const plat::AnsiString& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  FExpression = text.substr(b, e - b);
}

TExpToken* TExpParser::ReadFirstToken() {
  Clear();
  FPos = 1;
  return ReadNextToken();
}

void TExpParser::ReadAllTokens() {
  for (TExpToken* t = ReadFirstToken(); t; t = ReadNextToken()) {
  }
}

TExpToken* TExpParser::ReadNextToken() {
  const std::string& s = FExpression;
  const std::size_t n = s.size();
  std::size_t i = static_cast<std::size_t>(FPos - 1);
  while (i < n && s[i] == ' ') ++i;
  if (i >= n) {
    FPos = static_cast<int>(n) + 1;
    return nullptr;
  }
  const std::size_t start = i;
  const char c = s[i];
  const TTokenType t = TokenTypeOf(c, true);
  // A closing bracket cannot open a bracketed name.
  if (t == ttNone || c == ']') {
    Fail(u"Parse error: illegal character \"" + FromAnsi(s.substr(i, CharLength(s, i))) + u"\" at position " +
         Num(static_cast<long long>(i + 1)) + u".");
  }

  std::string text;
  if (t == ttParenthesis || t == ttOperation) {
    text = c;
    ++i;
  } else {
    if (c != '[') text = c;
    ++i;
    bool hasE = false, closed = false;
    while (i < n) {
      const char d = s[i];
      if (t == ttVariable) {
        if (TokenTypeOf(d, false) == ttVariable && i + 1 < n && s[i + 1] == d) {
          text += d;  // a doubled bracket stands for the bracket itself
          i += 2;
          continue;
        }
        if (TokenTypeOf(d, false) == ttVariable) {
          ++i;  // the closing bracket
          closed = true;
          break;
        }
        // Everything up to the bracket belongs to the name; a double-byte
        // character is taken whole, so a trail byte that looks like a
        // bracket does not end it.
        std::size_t len = CharLength(s, i);
        text.append(s, i, len);
        i += len;
        continue;
      }
      const TTokenType t2 = TokenTypeOf(d, false);
      bool belongs = false;
      if (t2 == t) {
        belongs = true;
      } else if (t == ttString && t2 == ttNumeric) {
        belongs = true;
      } else if (t == ttNumeric && d == 'E' && !hasE) {
        belongs = true;
        hasE = true;
      } else if (t == ttNumeric && d == '-' && !text.empty() && text.back() == 'E') {
        belongs = true;  // the sign of the exponent, right after the E
      }
      if (!belongs) break;
      text += d;
      ++i;
    }
    // A bracketed name the text ends inside is a typing slip (a formula's
    // text literal without its closing quote), not a name.
    if (t == ttVariable && !closed)
      Fail(u"Parse error: unclosed \"[\" at position " + Num(static_cast<long long>(start + 1)) + u".");
  }

  double number = 0;
  if (t == ttNumeric && !ReadNumber(text, number)) {
    Fail(u"Parse error: invalid number \"" + FromAnsi(text) + u"\" at position " +
         Num(static_cast<long long>(start + 1)) + u".");
  }
  FPos = static_cast<int>(i) + 1;
  FTokens.push_back(std::make_unique<TExpToken>(std::move(text), t, static_cast<int>(start + 1), number));
  return FTokens.back().get();
}

}  // namespace velt
