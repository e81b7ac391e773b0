#pragma once
// The expression evaluator: the language (tokens, syntax tree) and the
// component TFatExpression that calculates formula texts.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "foundation/FatExpParser.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Object.h"
#include "platform/system/UString.h"
#include "platform/system/Variant.h"

namespace velt {

class TExpNode;
class TFatExpression;
class TFunction;

// A call of a function that the evaluator does not know (or, with
// eoEventFirst, of every function). Sender is the component; Eval the name as
// written; Args the calculated arguments. Setting Done tells the component
// that Value is the result.
using TOnEvaluate = std::function<void(plat::TObject* Sender, const plat::UnicodeString& Eval,
                                       const std::vector<plat::Variant>& Args, int ArgCount,
                                       plat::Variant& Value, bool& Done)>;
// Kept for compatibility; evaluation never raises it.
using TOnVariable =
    std::function<void(plat::TObject* Sender, const plat::AnsiString& Variable, plat::Variant& Value, bool& Done)>;

enum TEvaluateOrder { eoInternalFirst, eoEventFirst };

// What calculates the function calls of a tree: the component, or a
// user-defined function for the names inside its body.
class TExpCallTarget {
 public:
  virtual void CallFunction(TExpNode* Sender, const plat::AnsiString& Name, std::vector<plat::Variant>& Args,
                            plat::Variant& Value) = 0;

 protected:
  ~TExpCallTarget() = default;
};

// One node of a syntax tree. A tree is built over the tokens of a parser,
// which must outlive it; the node owns its children.
class TExpNode : public plat::TObject {
 public:
  // tokens: the node's tokens, in text order (copied; the tokens themselves
  // stay with their parser). Owner calculates the function calls.
  TExpNode(TExpCallTarget* owner, TExpNode* parent, std::span<TExpToken* const> tokens);
  ~TExpNode() override;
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

  // The value of the subtree. Raises plat::Exception "Calculate error: ..."
  // and the errors of the functions called.
  void Calculate(plat::Variant& Value);
  // A function-call node: calculates the arguments and calls the function.
  void Evaluate(plat::Variant& Value);
  // A bracketed name: its text.
  void Variable(plat::Variant& Value);

  // Handles this node's function call instead of its owner when assigned.
  TOnEvaluate OnEvaluate;
  // Kept for compatibility; evaluation never raises it.
  TOnVariable OnVarible;

 private:
  friend class TExpTreeBuilder;

  void CalculateLeaf(plat::Variant& Value);

  TExpCallTarget* FOwner;
  TExpNode* FParent;
  std::vector<std::unique_ptr<TExpNode>> FChildren;
  std::vector<TExpToken*> FOwnTokens;  // the tokens given to the constructor
  std::span<TExpToken* const> FTokens;  // the node's tokens: a part of its root's
  int FLevel;
  TExpToken* FToken = nullptr;
};

// One user-defined function: a line "name(a, b)=body" of the component's
// Functions.
class TFunction : public plat::TObject, public TExpCallTarget {
 public:
  explicit TFunction(TFatExpression* Owner);
  ~TFunction() override;

  const plat::AnsiString& GetAsString() const { return FAsString; }
  // Parses a definition. A line without "=" gives a function without name.
  // Raises "Function \"%s\" is not valid.", "Function header \"%s\" is not
  // valid." or "Function parse error: delimitor \";\" expected between
  // arguments." for a malformed header.
  void SetAsString(const plat::AnsiString& Line);
  const plat::AnsiString& GetName() const { return FName; }
  int GetArgCount() const { return static_cast<int>(FArgs.size()); }
  const std::vector<plat::AnsiString>& GetArgs() const { return FArgs; }

  // Runs the function with the given arguments (at least ArgCount of them).
  double Call(const std::vector<plat::Variant>& Args);
  // Resolves a name used in the body: a parameter gives its argument's
  // value, any other name is a call through the owning component.
  void EvalArgs(TExpNode* Sender, const plat::AnsiString& Name, std::vector<plat::Variant>& Args,
                plat::Variant& Value);

  void CallFunction(TExpNode* Sender, const plat::AnsiString& Name, std::vector<plat::Variant>& Args,
                    plat::Variant& Value) override {
    EvalArgs(Sender, Name, Args, Value);
  }

 private:
  plat::AnsiString FAsString;
  plat::AnsiString FName;
  plat::AnsiString FFunction;  // the body
  TFatExpression* FOwner;
  std::vector<plat::AnsiString> FArgs;
  std::vector<double> FValues;
};

// The expression evaluator component. Text holds the expression (an ANSI
// text); reading Value calculates it afresh. Errors are raised as
// plat::Exception (and the math errors of the runtime library) with fixed
// English messages.
class TFatExpression : public plat::TComponent, public TExpCallTarget {
  friend void RegisterFatExpressionClass();

 public:
  explicit TFatExpression(plat::TComponent* AOwner);
  ~TFatExpression() override;

  const plat::AnsiString& GetInfo() const { return FInfo; }
  void SetInfo(const plat::AnsiString&) {}  // the banner is fixed

  const plat::AnsiString& GetText() const { return FText; }
  // Stores the text; its first "%" becomes "/100".
  void SetText(const plat::AnsiString& Value);

  TEvaluateOrder GetEvaluateOrder() const { return FEvaluateOrder; }
  void SetEvaluateOrder(TEvaluateOrder Value) { FEvaluateOrder = Value; }

  // User-defined functions, one "name(a, b)=body" per line.
  plat::TStringList* GetFunctions() const { return FFunctions.get(); }
  void SetFunctions(plat::TStrings* Value);

  // Calculates Text. On an error the exception passes to the caller and the
  // last value is kept.
  plat::Variant GetValue();

  // Reads, builds and calculates Text into the stored value.
  void Compile();
  // The function-call dispatch: the event (eoEventFirst), the built-ins, the
  // user-defined functions, the event (eoInternalFirst).
  void Evaluate(const plat::AnsiString& Name, std::vector<plat::Variant>& Args, plat::Variant& Value);
  // The first function of Functions with the name (letter case ignored), or
  // nullptr. Every line is parsed, so a malformed line raises its error.
  std::unique_ptr<TFunction> FindFunction(const plat::AnsiString& Name);

  void CallFunction(TExpNode* Sender, const plat::AnsiString& Name, std::vector<plat::Variant>& Args,
                    plat::Variant& Value) override {
    Evaluate(Name, Args, Value);
  }

  TOnEvaluate OnEvaluate;
  // Kept with the component; evaluation never raises it.
  TOnVariable OnVariable;

 private:
  friend class TFunction;
  friend class TCallDepthGuard;

  plat::AnsiString FInfo;
  plat::AnsiString FText;
  TEvaluateOrder FEvaluateOrder = eoInternalFirst;
  plat::Variant FValue;
  std::unique_ptr<plat::TStringList> FFunctions;
  int FCallDepth = 0;  // user functions and evaluations in progress
};

// Lists TFatExpression's published properties for form files (done once;
// every constructor calls it).
void RegisterFatExpressionClass();

// Calculates a built-in function; false when Name (upper case) is none or
// its minimum number of arguments is not met.
bool CallBuiltinFunction(const plat::AnsiString& Name, std::vector<plat::Variant>& Args, plat::Variant& Value);

// x rounded half away from zero after rounding to four decimals.
double RoundHalfAway(double x);

}  // namespace velt
