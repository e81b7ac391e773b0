// Parsing and evaluating expressions of 10, 100 and 1000 terms: parse only
// (tokens and tree), evaluate only (a built tree), and both (the component).
// Each should grow linearly with the number of terms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/FatExp.h"

namespace {

// Terms of several kinds, joined by operators of several priorities.
std::string MakeExpression(int terms) {
  // Term i takes kTerms[i % 6] and is preceded by kOps[i % 4], so the pairing repeats every 12
  // terms. Four terms give "12.5 - 3 * 4 + SUM(1, 2, 3) * (7 - 2) / 5": the first operator used is
  // kOps[1], as term 0 has none before it.
  static const char* kTerms[] = {"12.5", "3 * 4", "SUM(1, 2, 3)", "(7 - 2) / 5", "2 ^ 3", "MAX(1, ABS(-4))"};
  static const char* kOps[] = {" + ", " - ", " + ", " * "};
  std::string s;
  for (int i = 0; i < terms; ++i) {
    if (i > 0) s += kOps[i % 4];
    s += kTerms[i % 6];
  }
  return s;
}

// The token list holds plain pointers into the parser's own list, so the parser must outlive the
// tree built on them. Declaring it first ensures that, since members are destroyed in reverse
// order: root, tokens, parser.
struct Tree {
  velt::TExpParser parser;
  std::vector<velt::TExpToken*> tokens;
  std::unique_ptr<velt::TExpNode> root;

  explicit Tree(const std::string& text) {
    parser.SetExpression(text);
    parser.ReadAllTokens();
    for (const auto& t : parser.GetTokenList()) tokens.push_back(t.get());
  }
  // Must run before root is used, as the constructor only reads the tokens and leaves root null.
  void Build(velt::TExpCallTarget* owner) {
    root = std::make_unique<velt::TExpNode>(owner, nullptr, tokens);
    root->Build();
  }
};

void BM_Parse(benchmark::State& state) {
  const std::string text = MakeExpression(static_cast<int>(state.range(0)));
  velt::TFatExpression exp(nullptr);
  for (auto _ : state) {
    // Made anew in each pass, so freeing the tokens and nodes is timed along with building them.
    Tree t(text);
    t.Build(&exp);
    benchmark::DoNotOptimize(t.root.get());
  }
  state.SetComplexityN(state.range(0));
}

void BM_Evaluate(benchmark::State& state) {
  const std::string text = MakeExpression(static_cast<int>(state.range(0)));
  velt::TFatExpression exp(nullptr);
  Tree t(text);
  t.Build(&exp);
  for (auto _ : state) {
    plat::Variant v;
    t.root->Calculate(v);
    benchmark::DoNotOptimize(v);
  }
  state.SetComplexityN(state.range(0));
}

void BM_ParseAndEvaluate(benchmark::State& state) {
  velt::TFatExpression exp(nullptr);
  exp.SetText(MakeExpression(static_cast<int>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(exp.GetValue());
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_Parse)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);
BENCHMARK(BM_Evaluate)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);
BENCHMARK(BM_ParseAndEvaluate)->Arg(10)->Arg(100)->Arg(1000)->Complexity(benchmark::oN);

}  // namespace
