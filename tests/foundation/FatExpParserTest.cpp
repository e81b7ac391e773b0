/*
 * Checks how expression text is cut into tokens and how those tokens become an operator tree, down
 * to the exact error messages. The helpers run two stages in a fixed order: the parser takes the
 * text and reads every token, then a root node is made over the whole token list and built. Token
 * tests stop after the first stage, while tree tests compare a printed prefix form or walk the
 * nodes. Tables of cases carry most of the expectations, and each failure prints the expression
 * that caused it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FatExp.h"
#include "platform/system/Exceptions.h"

using velt::TExpNode;
using velt::TExpParser;
using velt::TExpToken;

namespace {

// Runs the tokenizer alone, so an error seen through this helper comes from reading tokens and not
// from building the tree. The texts are copied out before the local parser goes away.
std::vector<std::string> Texts(const std::string& expr) {
  TExpParser p;
  p.SetExpression(expr);
  p.ReadAllTokens();
  std::vector<std::string> out;
  for (int i = 0; i < p.TokenCount(); ++i) out.push_back(p.GetToken(i)->GetText());
  return out;
}

// Turns a library exception into its message so that tables can compare plain strings. Input that
// is wrongly accepted yields "<no error>", which matches none of the expected messages; an
// exception of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.what();
  }
  return "<no error>";
}

// The tree in prefix form: a leaf is its token's text ("_" when it has none),
// an inner node "(token child child ...)"; bracketed names are shown in [].
std::string Dump(const TExpNode& n) {
  std::string tok = "_";
  // Brackets are put back around variables because the token text has lost them; without this,
  // [net] and a plain name net would print alike.
  if (TExpToken* t = n.GetNodeToken()) tok = t->GetTokenType() == velt::ttVariable ? "[" + t->GetText() + "]" : t->GetText();
  if (n.ChildCount() == 0) return tok;
  std::string s = "(" + tok;
  for (int i = 0; i < n.ChildCount(); ++i) s += " " + Dump(*n.GetChildren(i));
  return s + ")";
}

// Keeps the parser alive beside the tree, since the token pointers come from it. Members are
// destroyed in reverse order, so root goes first and the parser last.
struct Parsed {
  TExpParser parser;
  std::vector<TExpToken*> tokens;
  std::unique_ptr<TExpNode> root;
};

std::unique_ptr<Parsed> Parse(const std::string& expr) {
  auto p = std::make_unique<Parsed>();
  p->parser.SetExpression(expr);
  p->parser.ReadAllTokens();
  for (int i = 0; i < p->parser.TokenCount(); ++i) p->tokens.push_back(p->parser.GetToken(i));
  p->root = std::make_unique<TExpNode>(nullptr, nullptr, p->tokens);
  p->root->Build();
  return p;
}

// The temporary Parsed lives until the end of the full expression, so the nodes are still there
// while Dump walks them.
std::string Tree(const std::string& expr) { return Dump(*Parse(expr)->root); }

TEST(ExpTokenizer, CutsTextIntoTokens) {
  EXPECT_EQ(Texts("   1+2  "), (std::vector<std::string>{"1", "+", "2"}));
  EXPECT_EQ(Texts("12.5E-3*abc2"), (std::vector<std::string>{"12.5E-3", "*", "abc2"}));
}

TEST(ExpTokenizer, TokenKinds) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"12.5E-3", {"12.5E-3"}},
      {"abc2", {"abc2"}},
      {"a.b", {"a.b"}},
      {"x_1$#@", {"x_1$#@"}},
      {"[unit price]", {"unit price"}},
      {"[a b] ", {"a b"}},
      {"[]", {""}},
      {"[a]]b]", {"a]b"}},    // a doubled bracket inside stands for the bracket
      {"[[[x]]]", {"[x]"}},
      {"[a][[[b]", {"a", "[b"}},
      {"1,,2", {"1", ",,", "2"}},
      {"1e5", {"1", "e5"}},
      {"1E5-3", {"1E5", "-", "3"}},  // the sign belongs to the exponent only right after the E
      {"(f)!", {"(", "f", ")", "!"}},
      {"", {}},
  };
  // In "[a][[[b]" the second name opens with one bracket, the next two stand for a literal "[",
  // and the single "]" closes it, giving "[b". A lower-case e starts no exponent, so "1e5" is cut
  // into "1" and "e5".
  for (const Case& c : cases) EXPECT_EQ(Texts(c.text), c.tokens) << c.text;
}

TEST(ExpTokenizer, TokenTypes) {
  TExpParser p;
  p.SetExpression("f([v], 2) - 1");
  p.ReadAllTokens();
  std::vector<velt::TTokenType> types;
  for (int i = 0; i < p.TokenCount(); ++i) types.push_back(p.GetToken(i)->GetTokenType());
  EXPECT_EQ(types, (std::vector<velt::TTokenType>{velt::ttString, velt::ttParenthesis, velt::ttVariable,
                                                   velt::ttParamDelimitor, velt::ttNumeric, velt::ttParenthesis,
                                                   velt::ttOperation, velt::ttNumeric}));
  EXPECT_DOUBLE_EQ(p.GetToken(4)->GetNumber(), 2.0);
}

TEST(ExpTokenizer, ReadsOneTokenAtATime) {
  TExpParser p;
  p.SetExpression(" 7 + x ");
  // Outer blanks are dropped when the text is set, while inner ones stay.
  EXPECT_EQ(p.GetExpression(), "7 + x");
  ASSERT_NE(p.ReadFirstToken(), nullptr);
  ASSERT_NE(p.ReadNextToken(), nullptr);
  TExpToken* t = p.ReadNextToken();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetText(), "x");
  EXPECT_EQ(p.ReadNextToken(), nullptr);
  EXPECT_EQ(p.TokenCount(), 3);
  p.ReadFirstToken();  // starts over
  EXPECT_EQ(p.TokenCount(), 1);
}

TEST(ExpTokenizer, Errors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"2 # 3", "Parse error: illegal character \"#\" at position 3."},
      {"'a'", "Parse error: illegal character \"'\" at position 1."},
      {"\"a\"", "Parse error: illegal character \"\"\" at position 1."},
      {"1 + ]a]", "Parse error: illegal character \"]\" at position 5."},
      {"1\t+2", "Parse error: illegal character \"\t\" at position 2."},
      {"1.2.3", "Parse error: invalid number \"1.2.3\" at position 1."},
      {"2*.", "Parse error: invalid number \".\" at position 3."},
      {"1E+5", "Parse error: invalid number \"1E\" at position 1."},
      {"1E999", "Parse error: invalid number \"1E999\" at position 1."},
      {"[open", "Parse error: unclosed \"[\" at position 1."},
      {"1 + [", "Parse error: unclosed \"[\" at position 5."},
  };
  // Positions count from 1, and a bad number or open bracket is reported where it starts. "1E+5"
  // fails as "1E" because a plus is not taken into the exponent, unlike the minus in "12.5E-3".
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { Texts(c.text); }), c.message) << c.text;
}

TEST(ExpTree, OperatorsGroupFromTheLeftByPriority) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"1 + 2", "(+ 1 2)"},
      {"((1 + 2))", "(+ 1 2)"},
      {"(1 + 2) * (3 + 4)", "(* (+ 1 2) (+ 3 4))"},
      {"8 - 3 - 2", "(- (- 8 3) 2)"},
      {"8 / 4 * 2", "(* (/ 8 4) 2)"},
      {"2 * 8 / 4", "(* 2 (/ 8 4))"},
      {"a - b + c", "(+ (- a b) c)"},
      {"a + b - c", "(+ a (- b c))"},
      {"2 ^ 3 ^ 2", "(^ (^ 2 3) 2)"},
      {"-2 ^ 2", "(- _ (^ 2 2))"},
      {"5!", "(! 5)"},
      {"2 + 3!", "(+ 2 (! 3))"},
      {"3!!", "(! (! 3))"},
      {"2 * -3", "(- (* 2) 3)"},
      {"2 * (-3)", "(* 2 (- _ 3))"},
      // An operator with nothing on either side stands alone, without operands.
      {"2 * !", "(* 2 !)"},
      {"+ -", "(+ _ -)"},
      {"1 - ^ + 2", "(+ (- 1 ^) 2)"},
      {"1 + 2 * 3 ^ 2 - 4 / 5", "(+ 1 (- (* 2 (^ 3 2)) (/ 4 5)))"},
      {"SUM(1, 2.5) * 4 - MAX(2, 3)", "(- (* (SUM 1 2.5) 4) (MAX 2 3))"},
      {"f(g(1), (2 + 3), [x])", "(f (g 1) (+ 2 3) [x])"},
      {"f(1,,2)", "(f 1 2)"},
      {"f(,1)", "(f _ 1)"},
      {"f(1,)", "(f 1)"},
      {"PI", "PI"},
      {"[net] + 5", "(+ [net] 5)"},
      {"", "_"},
      {"()", "_"},
  };
  // Minus binds tighter than plus, and division tighter than multiplication: "a + b - c" splits at
  // the plus first, giving (+ a (- b c)). In "2 * -3" the minus is the weaker operator, so it
  // becomes the root and leaves "2 *" with one operand; parentheses keep the -3 together. An empty
  // first argument holds its place as "_", an empty last one is dropped.
  for (const Case& c : cases) EXPECT_EQ(Tree(c.text), c.tree) << c.text;
}

TEST(ExpTree, ParentsAndLevels) {
  auto p = Parse("1 + f(2 * 3)");
  TExpNode& root = *p->root;
  EXPECT_EQ(root.GetLevel(), 0);
  EXPECT_EQ(root.GetParent(), nullptr);
  TExpNode* call = root.GetChildren(1);
  EXPECT_EQ(call->GetParent(), &root);
  EXPECT_EQ(call->GetLevel(), 1);
  TExpNode* mul = call->GetChildren(0);
  EXPECT_EQ(mul->GetParent(), call);
  EXPECT_EQ(mul->GetLevel(), 2);
  // After the build an operator node holds just its own token; the operands have moved to its
  // children.
  EXPECT_EQ(mul->TokenCount(), 1);
  EXPECT_EQ(mul->GetToken(0)->GetText(), "*");
}

TEST(ExpTree, Errors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1 + 2)", "Compile error: parenthesis mismatch."},
      {"MAX(1, 2))", "Compile error: parenthesis mismatch."},
      {")(", "Compile error: parenthesis mismatch."},
      {"f(1)(2)", "Function parse error."},
      {"f(a)b(c)", "Function parse error."},
      {"PI()", "Compile error: syntax fault."},
      {"1, 2", "Compile error: syntax fault."},
      {"1e5", "Compile error: syntax fault."},
      {"(1 + 2", "Compile error: syntax fault."},
      {"f((1)", "Compile error: syntax fault."},
      {"1 2", "Compile error: syntax fault."},
      {"(1)(2)", "Compile error: syntax fault."},
      // A call must close with ")"; a lone parenthesis or delimiter is no
      // operand.
      {"f(1(", "Compile error: syntax fault."},
      {"(", "Compile error: syntax fault."},
      {",", "Compile error: syntax fault."},
      {"1 + ,", "Compile error: syntax fault."},
      {"5 [a]", "Compile error: syntax fault."},
  };
  // ")(" has equal counts but closes before it opens, so it is a mismatch, whereas a missing ")"
  // is a syntax fault.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { Parse(c.text); }), c.message) << c.text;
}

TEST(ExpTree, ABracketedNameFollowedByMoreTokensStaysOneNode) {
  struct Case {
    const char* text;
    int tokens;  // of the node that stays
  } cases[] = {{"[a] 5", 2}, {"[a][b]", 2}, {"[a] (1)", 4}, {"[a] b c", 3}};
  for (const Case& c : cases) {
    auto p = Parse(c.text);
    EXPECT_EQ(p->root->ChildCount(), 0) << c.text;
    // Parentheses count as tokens too, so "[a] (1)" gives 4.
    EXPECT_EQ(p->root->TokenCount(), c.tokens) << c.text;
    EXPECT_EQ(p->root->GetNodeToken()->GetTokenType(), velt::ttVariable) << c.text;
  }
  // Inside a call or an operation it is one operand.
  EXPECT_EQ(Tree("SUM([a] [b], 2)"), "(SUM [a] 2)");
  // Dump prints a node's own token only, which is why [b] does not appear.
  EXPECT_EQ(Tree("[a] [b] + 1"), "(+ [a] 1)");
}

TEST(ExpTree, NestingIsLimited) {
  const int limit = velt::MaxExpressionNesting;
  std::string ok = std::string(limit, '(') + "1" + std::string(limit, ')');
  EXPECT_EQ(Tree(ok), "1");
  std::string deep = std::string(limit + 1, '(') + "1" + std::string(limit + 1, ')');
  EXPECT_EQ(ErrorOf([&] { Parse(deep); }), "Compile error: expression nested too deeply.");
  // The nesting error wins over the missing closing parentheses here, so depth is checked before
  // the fault is noticed.
  EXPECT_EQ(ErrorOf([&] { Parse(std::string(100000, '(')); }), "Compile error: expression nested too deeply.");
  std::string calls;
  for (int i = 0; i < 100000; ++i) calls += "f(";
  EXPECT_EQ(ErrorOf([&] { Parse(calls); }), "Compile error: expression nested too deeply.");
}

TEST(ExpTree, LongChainsBuildAndFreeWithoutRecursion) {
  std::string chain = "1";
  for (int i = 0; i < 200000; ++i) chain += "+1";
  auto p = Parse(chain);
  // Left-deep: walk down the left spine.
  int depth = 0;
  // A loop is used because Dump calls itself once per level, and this tree is 200000 levels deep,
  // one for each plus. The tree is freed when p leaves scope, which tests destruction at the same
  // depth.
  for (TExpNode* n = p->root.get(); n->ChildCount() > 0; n = n->GetChildren(0)) ++depth;
  EXPECT_EQ(depth, 200000);
}

}  // namespace
