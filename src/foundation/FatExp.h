#pragma once
// The expression evaluator: the language (tokens, syntax tree) and the
// component TFatExpression that calculates formula texts.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "foundation/FatExpParser.h"
#include "platform/system/UString.h"

namespace velt {

class TExpNode;

// One node of a syntax tree. A tree is built over the tokens of a parser,
// which must outlive it; the node owns its children.
class TExpNode {
 public:
  // tokens: the node's tokens, in text order (copied; the tokens themselves
  // stay with their parser).
  TExpNode(TExpNode* parent, std::span<TExpToken* const> tokens);
  ~TExpNode();
  TExpNode(const TExpNode&) = delete;
  TExpNode& operator=(const TExpNode&) = delete;

  // Arranges the node's tokens into a subtree. Raises plat::Exception with
  // "Compile error: ..." or "Function parse error." on a malformed text.
  void Build();

  TExpNode* GetParent() const { return FParent; }
  int GetLevel() const { return FLevel; }
  TExpNode* GetChildren(int i) const { return FChildren.at(static_cast<std::size_t>(i)).get(); }
  int ChildCount() const { return static_cast<int>(FChildren.size()); }
  TExpToken* GetToken(int i) const { return FTokens[static_cast<std::size_t>(i)]; }
  int TokenCount() const { return static_cast<int>(FTokens.size()); }
  // The token the node stands for: a number, name or bracketed name of a
  // leaf, the operator of an operation, the name of a function call; nullptr
  // for a node without tokens.
  TExpToken* GetNodeToken() const { return FToken; }

 private:
  friend class TExpTreeBuilder;

  TExpNode* FParent;
  std::vector<std::unique_ptr<TExpNode>> FChildren;
  std::vector<TExpToken*> FOwnTokens;  // the tokens given to the constructor
  std::span<TExpToken* const> FTokens;  // the node's tokens: a part of its root's
  int FLevel;
  TExpToken* FToken = nullptr;
};

}  // namespace velt
