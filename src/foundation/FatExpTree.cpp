// Building the syntax tree.
//
// A node's tokens are split at the operator of lowest priority outside
// parentheses, the rightmost one among equals, so that every operator groups
// from the left: 8 - 3 - 2 is (8 - 3) - 2. Done naively (scan, split, scan
// each part again) that costs time quadratic in the length of a chain of
// operators and a recursion as deep as the chain is long. Here every run of
// operators at one parenthesis level is arranged at once, with a stack, into
// the same tree: the operator nodes form the Cartesian tree of the run keyed
// by (priority, rightmost first). Parenthesis matches and depths are found
// once for the whole text, so each check below takes constant time, and the
// recursion only descends into parentheses, whose depth is limited.

#include <algorithm>

#include "foundation/FatExp.h"
#include "foundation/FatExpInternal.h"

namespace velt {

using namespace fatexp_detail;

namespace {

int Priority(const TExpToken* t) {
  switch (t->GetText()[0]) {
    case '+': return 1;
    case '-': return 2;
    case '*': return 3;
    case '/': return 4;
    case '^': return 5;
    default: return 6;  // '!'
  }
}

[[noreturn]] void SyntaxFault() { Fail(u"Compile error: syntax fault."); }

}  // namespace

class TExpTreeBuilder {
 public:
  TExpTreeBuilder(TExpCallTarget* owner, std::span<TExpToken* const> tokens)
      : FOwner(owner), FToks(tokens), FN(static_cast<int>(tokens.size())) {
    FDepth.assign(FN + 1, 0);
    FMatch.assign(FN, -1);
    FNextDrop.assign(FN, FN);
    std::vector<int> open;
    int maxDepth = 0;
    for (int i = 0; i < FN; ++i) {
      int d = FDepth[i];
      if (IsOpen(i)) {
        ++d;
        open.push_back(i);
      } else if (IsClose(i)) {
        --d;
        if (!open.empty()) {
          FMatch[open.back()] = i;
          open.pop_back();
        }
      }
      FDepth[i + 1] = d;
      maxDepth = std::max(maxDepth, d);
    }
    if (maxDepth > MaxExpressionNesting) Fail(u"Compile error: expression nested too deeply.");
    // FNextDrop[i]: the first j >= i whose ")" takes the depth below the
    // depth before i. firstAt[d + FN + 1]: first ")" seen so far (scanning
    // backwards) that leaves depth d.
    std::vector<int> firstAt(2 * static_cast<std::size_t>(FN) + 3, FN);
    for (int j = FN - 1; j >= 0; --j) {
      if (IsClose(j)) firstAt[FDepth[j + 1] + FN + 1] = j;
      FNextDrop[j] = firstAt[FDepth[j] - 1 + FN + 1];
    }
  }

  void BuildRange(TExpNode& node, int lo, int hi) {
    CheckStack(u"Compile");
    while (hi - lo >= 2 && IsOpen(lo) && IsClose(hi - 1) && FMatch[lo] == hi - 1) {
      ++lo;
      --hi;
    }
    if (hi - lo == 0) {
      node.FTokens = {};
      node.FToken = nullptr;
      return;
    }
    if (hi - lo == 1) {
      TTokenType t = FToks[lo]->GetTokenType();
      // A lone parenthesis or delimiter stands for nothing.
      if (t == ttParenthesis || t == ttParamDelimitor) SyntaxFault();
      SetToken(node, lo);
      return;
    }
    if (FNextDrop[lo] < hi) Fail(u"Compile error: parenthesis mismatch.");

    std::vector<int> ops;
    for (int i = lo; i < hi;) {
      if (IsOpen(i)) {
        int m = FMatch[i];
        if (m < 0 || m >= hi) break;  // the rest lies inside an unclosed "("
        i = m + 1;
        continue;
      }
      if (FToks[i]->GetTokenType() == ttOperation) ops.push_back(i);
      ++i;
    }
    if (!ops.empty()) {
      BuildOperations(node, lo, hi, ops);
      return;
    }

    // A function call: name ( arguments ).
    if (hi - lo >= 4 && FToks[lo]->GetTokenType() == ttString && IsOpen(lo + 1) && IsClose(hi - 1)) {
      SetToken(node, lo);
      const int b = hi - 1;
      int a = lo + 2;
      while (a < b) {
        int end = b, next = b;
        for (int i = a; i < b;) {
          if (IsOpen(i)) {
            int m = FMatch[i];
            if (m < 0 || m >= b) break;
            i = m + 1;
            continue;
          }
          if (IsClose(i)) Fail(u"Function parse error.");
          if (FToks[i]->GetTokenType() == ttParamDelimitor) {
            end = i;
            next = i + 1;
            break;
          }
          ++i;
        }
        auto child = NewNode();
        BuildRange(*child, a, end);
        node.FChildren.push_back(std::move(child));
        a = next;
      }
      return;
    }
    // A bracketed name followed by more tokens stays a node of all of them,
    // which calculates to 0, the value of no result.
    if (FToks[lo]->GetTokenType() == ttVariable) {
      node.FTokens = FToks.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
      node.FToken = FToks[lo];
      return;
    }
    // Neither an operation, nor a function call, nor a bracketed name.
    SyntaxFault();
  }

 private:
  bool IsOpen(int i) const { return FToks[i]->GetTokenType() == ttParenthesis && FToks[i]->GetText()[0] == '('; }
  bool IsClose(int i) const { return FToks[i]->GetTokenType() == ttParenthesis && FToks[i]->GetText()[0] == ')'; }

  void SetToken(TExpNode& node, int i) {
    node.FTokens = FToks.subspan(static_cast<std::size_t>(i), 1);
    node.FToken = FToks[i];
  }

  void BuildOperations(TExpNode& node, int lo, int hi, const std::vector<int>& ops) {
    const int m = static_cast<int>(ops.size());
    std::vector<int> left(m, -1), right(m, -1), stack;
    stack.reserve(m);
    for (int k = 0; k < m; ++k) {
      const int p = Priority(FToks[ops[k]]);
      int last = -1;
      while (!stack.empty() && Priority(FToks[ops[stack.back()]]) >= p) {
        last = stack.back();
        stack.pop_back();
      }
      left[k] = last;
      if (!stack.empty()) right[stack.back()] = k;
      stack.push_back(k);
    }
    const int root = stack.front();

    // Operands between the operators, built from left to right (so the first
    // fault in the text is the one reported). The one after the last
    // operator exists only when it has tokens.
    auto operandEmpty = [&](int k) { return (k == 0 ? lo : ops[k - 1] + 1) == (k == m ? hi : ops[k]); };
    // An operator with nothing on either side is a part of one token: it
    // stands alone, without operands (and so cannot be calculated).
    auto alone = [&](int k) { return left[k] < 0 && right[k] < 0 && operandEmpty(k) && operandEmpty(k + 1); };
    std::vector<std::unique_ptr<TExpNode>> operands(m + 1);
    for (int k = 0; k <= m; ++k) {
      // An empty operand is kept only as a left operand (it counts as 0).
      if (operandEmpty(k) && (k == m || left[k] >= 0 || alone(k))) continue;
      operands[k] = NewNode();
      BuildRange(*operands[k], k == 0 ? lo : ops[k - 1] + 1, k == m ? hi : ops[k]);
    }

    std::vector<std::unique_ptr<TExpNode>> opNodes(m);
    std::vector<TExpNode*> opPtr(m);
    for (int k = 0; k < m; ++k) {
      if (k == root) {
        opPtr[k] = &node;
      } else {
        opNodes[k] = NewNode();
        opPtr[k] = opNodes[k].get();
      }
      SetToken(*opPtr[k], ops[k]);
    }
    for (int k = 0; k < m; ++k) {
      TExpNode& n = *opPtr[k];
      if (left[k] >= 0) {
        n.FChildren.push_back(std::move(opNodes[left[k]]));
      } else if (operands[k]) {
        n.FChildren.push_back(std::move(operands[k]));
      }
      if (right[k] >= 0) {
        n.FChildren.push_back(std::move(opNodes[right[k]]));
      } else if (operands[k + 1]) {
        n.FChildren.push_back(std::move(operands[k + 1]));
      }
    }
  }

  std::unique_ptr<TExpNode> NewNode() { return std::make_unique<TExpNode>(FOwner, nullptr, std::span<TExpToken* const>{}); }

  TExpCallTarget* FOwner;
  std::span<TExpToken* const> FToks;
  int FN;
  std::vector<int> FDepth;     // depth before token i
  std::vector<int> FMatch;     // for "(": its ")", or -1
  std::vector<int> FNextDrop;  // see the constructor
};

TExpNode::TExpNode(TExpCallTarget* owner, TExpNode* parent, std::span<TExpToken* const> tokens)
    : FOwner(owner),
      FParent(parent), FOwnTokens(tokens.begin(), tokens.end()), FTokens(FOwnTokens), FLevel(parent ? parent->FLevel + 1 : 0) {
  if (FTokens.size() == 1) FToken = FTokens[0];
}

TExpNode::~TExpNode() {
  // Trees can be deep (a long chain of operators); take them apart without
  // recursion.
  std::vector<std::unique_ptr<TExpNode>> pending = std::move(FChildren);
  while (!pending.empty()) {
    std::unique_ptr<TExpNode> n = std::move(pending.back());
    pending.pop_back();
    for (auto& c : n->FChildren) pending.push_back(std::move(c));
    n->FChildren.clear();
  }
}

void TExpNode::Build() {
  if (FTokens.empty()) return;
  TStackScope scope;
  TExpTreeBuilder builder(FOwner, FTokens);
  builder.BuildRange(*this, 0, static_cast<int>(FTokens.size()));
  // Parents and levels, top down.
  std::vector<TExpNode*> pending{this};
  while (!pending.empty()) {
    TExpNode* n = pending.back();
    pending.pop_back();
    for (auto& c : n->FChildren) {
      c->FParent = n;
      c->FLevel = n->FLevel + 1;
      pending.push_back(c.get());
    }
  }
}

}  // namespace velt
