// Calculating syntax trees, user-defined functions and the component.

#include <cmath>
#include <limits>

#include "foundation/FatExp.h"
#include "foundation/FatExpInternal.h"
#include "platform/classes/Classes.h"
#include "platform/system/SysMath.h"

namespace velt {

using namespace fatexp_detail;
using plat::Variant;


namespace {

// A node without a token is no operator, so Calculate passes it to CalculateLeaf, which gives 0.
bool IsOperatorNode(const TExpNode* n) {
  const TExpToken* t = n->GetNodeToken();
  return t && t->GetTokenType() == ttOperation;
}

int OperandCount(const TExpToken* t) { return t->GetText()[0] == '!' ? 1 : 2; }

plat::UnicodeString TrimBlanks(const plat::UnicodeString& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return s.substr(b, e - b);
}

// A text that is empty or only "-" stands for `replacement` (in a sum or a
// difference only).
void NormalizeText(Variant& v, const char16_t* replacement) {
  if (!IsText(v)) return;
  // The trimmed copy serves the test only; a text that is not replaced keeps its blanks.
  plat::UnicodeString t = TrimBlanks(TextOf(v));
  if (t.empty() || t == u"-") v = TextValue(replacement);
}

// The operand as a number for the arithmetic operators: a number as it is,
// a text when it reads as a number once its "," are removed.
bool OperandNumber(const Variant& v, double& out) {
  if (!IsText(v)) {
    out = NumberOf(v);
    return true;
  }
  plat::UnicodeString t = TextOf(v);
  // "1,234" is tried as "1234".
  std::erase(t, u',');
  return TryTextToNumber(t, out);
}

// Integer operands give an integer as long as the result fits 64 bits; on overflow the same
// operation is done again in floating point. Subtract and Multiply follow the same rule.
Variant Add(const Variant& l, const Variant& r) {
  std::int64_t a, b, s;
  if (IntegerOf(l, a) && IntegerOf(r, b) && !__builtin_add_overflow(a, b, &s)) return IntValue(s);
  return FloatValue(NumberOf(l) + NumberOf(r));
}

Variant Subtract(const Variant& l, const Variant& r) {
  std::int64_t a, b, s;
  if (IntegerOf(l, a) && IntegerOf(r, b) && !__builtin_sub_overflow(a, b, &s)) return IntValue(s);
  return FloatValue(NumberOf(l) - NumberOf(r));
}

Variant Multiply(const Variant& l, const Variant& r) {
  std::int64_t a, b, s;
  if (IntegerOf(l, a) && IntegerOf(r, b) && !__builtin_mul_overflow(a, b, &s)) return IntValue(s);
  return FloatValue(NumberOf(l) * NumberOf(r));
}

Variant Factorial(double x) {
  double n = RoundHalfAway(x);
  if (n <= 1) return FloatValue(n);
  // CheckFloat raises the overflow error for infinity, so the loop below runs at most up to 170
  // and f stays finite.
  if (n > 170) CheckFloat(std::numeric_limits<double>::infinity());  // beyond the range of a double
  double f = 1;
  for (int i = 2; i <= static_cast<int>(n); ++i) f *= i;
  return FloatValue(f);
}

[[noreturn]] void DivisionByZero(const Variant& l) {
  Fail(u"Floating point division by zero \"" + TextOf(l) + u" / 0\" 。");
}

// Operands points at the node's first value on the stack of Calculate: one value for "!", two for
// the rest. They may be changed in place, because the caller drops them afterwards.
Variant ApplyOperator(char op, Variant* operands) {
  Variant& l = operands[0];
  if (op == '!') {
    if (IsText(l)) return IntValue(0);
    return Factorial(NumberOf(l));
  }
  Variant& r = operands[1];
  if (op == '+') {
    // A replaced operand is still a text, so the sum joins instead of adding. Any text operand has
    // this effect: the texts "2" and "3" give "23".
    NormalizeText(l, u"");
    NormalizeText(r, u"");
    if (!IsText(l) && !IsText(r)) return Add(l, r);
    return TextValue(TextOf(l) + TextOf(r));
  }
  if (op == '-') {
    // Here an empty text or a lone "-" has to read as a number, so an empty left side minus 4
    // gives -4.
    NormalizeText(l, u"0");
    NormalizeText(r, u"0");
  }
  double a, b;
  const bool numbers = !IsText(l) && !IsText(r);
  // A text that does not read as a number makes the whole operation 0. This comes before the
  // division test, so "abc" / 0 is 0 and raises nothing.
  if (!numbers && !(OperandNumber(l, a) && OperandNumber(r, b))) return IntValue(0);
  if (numbers) {
    a = NumberOf(l);
    b = NumberOf(r);
  }
  switch (op) {
    case '-':
      return numbers ? Subtract(l, r) : FloatValue(a - b);
    case '*':
      return numbers ? Multiply(l, r) : FloatValue(a * b);
    case '/':
      // Tested before dividing, since a floating-point division would give infinity or
      // not-a-number instead of the message.
      if (b == 0) DivisionByZero(l);
      return FloatValue(a / b);
    default:  // '^'
      return FloatValue(plat::Power(a, b));
  }
}

// Changes only a to z, whatever the locale. Built-in names are looked up in upper case, and user
// function and parameter names are compared through this.
plat::AnsiString UpperAscii(plat::AnsiString s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool SameTextAscii(const plat::AnsiString& a, const plat::AnsiString& b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace

// Counts user-function calls and evaluations in progress on one component,
// so that runaway recursion ends with an error instead of exhausting the
// stack.
class TCallDepthGuard {
 public:
  TCallDepthGuard(TFatExpression* owner, const plat::UnicodeString& what) : FOwner(owner) {
    // The test comes before the increment because a constructor that throws gets no destructor
    // call; counting first would leave the depth one too high for good.
    if (FOwner->FCallDepth >= MaxFunctionCallDepth) Fail(u"Calculate error: " + what + u" nested too deeply.");
    ++FOwner->FCallDepth;
  }
  ~TCallDepthGuard() { --FOwner->FCallDepth; }
  TCallDepthGuard(const TCallDepthGuard&) = delete;
  TCallDepthGuard& operator=(const TCallDepthGuard&) = delete;

 private:
  TFatExpression* FOwner;
};

// ---------------------------------------------------------------------------
// TExpNode

void TExpNode::Calculate(Variant& Value) {
  TStackScope scope;
  if (!IsOperatorNode(this)) {
    CalculateLeaf(Value);
    return;
  }
  // Chains of operators make deep trees; walk them with a stack of our own.
  struct Frame {
    TExpNode* node;
    int next;
    // Index in values where this node's operands begin.
    std::size_t base;
  };
  // Operators wait on stack while their operands gather on values. For "+" over 2 and a "*" over 3
  // and 4: "+" has base 0, 2 is stored, "*" has base 1, then 3 and 4 are stored. "*" replaces the
  // values from index 1 with 12, and "+" replaces those from index 0 with 14.
  std::vector<Frame> stack;
  std::vector<Variant> values;
  auto enter = [&](TExpNode* n) {
    if (IsOperatorNode(n)) {
      // Ensures that ApplyOperator finds as many values from base on as the operator reads.
      if (n->ChildCount() != OperandCount(n->FToken)) Fail(u"Calculate error: syntax tree fault.");
      stack.push_back({n, 0, values.size()});
    } else {
      values.emplace_back();
      // A function call in this leaf may run Calculate again, but that run has its own vectors, so
      // the reference to the last value stays valid.
      n->CalculateLeaf(values.back());
    }
  };
  enter(this);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.node->ChildCount()) {
      // The child is fetched and next advanced before enter, because enter may push onto stack and
      // leave f dangling.
      TExpNode* child = f.node->FChildren[static_cast<std::size_t>(f.next++)].get();
      enter(child);
      continue;
    }
    // The result is held apart until the operands are removed, since they occupy the slots it will
    // take.
    Variant result = ApplyOperator(f.node->FToken->GetText()[0], &values[f.base]);
    values.resize(f.base);
    stack.pop_back();
    values.push_back(std::move(result));
  }
  Value = std::move(values.back());
}

void TExpNode::CalculateLeaf(Variant& Value) {
  Value = IntValue(0);
  // A node without a token, or one that spans more than a single token, keeps the 0 set above.
  if (!FToken || FTokens.size() != 1) return;
  switch (FToken->GetTokenType()) {
    case ttNumeric:
      Value = FloatValue(FToken->GetNumber());
      break;
    case ttVariable:
      Variable(Value);
      break;
    case ttString:
      Evaluate(Value);
      break;
    default:
      break;
  }
}

namespace {
// A handler's result is a value like any other: not a number, or an infinite
// one, raises the evaluator's invalid-operation or overflow error.
void CheckHandlerValue(const Variant& v) {
  // Only floating-point and date results are tested; other kinds pass as they are.
  if (v.VarType() == plat::varDouble || v.VarType() == plat::varDate) CheckFloat(v.AsDouble());
}
}  // namespace

void TExpNode::Evaluate(Variant& Value) {
  // Nested calls recurse through Calculate on the machine stack, unlike chains of operators, which
  // use the vector there.
  CheckStack(u"Calculate");
  Value = IntValue(0);
  if (!FToken) return;
  std::vector<Variant> args(FChildren.size());
  // Arguments are calculated left to right before anything is called, so an error in one is raised
  // even if the function would ignore it.
  for (std::size_t i = 0; i < FChildren.size(); ++i) FChildren[i]->Calculate(args[i]);
  // The node's own handler replaces the owner completely. Its done flag is not read, so a handler
  // that sets nothing leaves 0.
  if (OnEvaluate) {
    bool done = false;
    OnEvaluate(this, FromAnsi(FToken->GetText()), args, static_cast<int>(args.size()), Value, done);
    CheckHandlerValue(Value);
    return;
  }
  // The owner is the component or a running TFunction, so names inside a function body are tried
  // as parameters first.
  if (FOwner) FOwner->CallFunction(this, FToken->GetText(), args, Value);
}

void TExpNode::Variable(Variant& Value) { Value = TextValue(FToken ? FromAnsi(FToken->GetText()) : u""); }

// ---------------------------------------------------------------------------
// TFunction

TFunction::TFunction(TFatExpression* Owner) : FOwner(Owner) {}
TFunction::~TFunction() = default;

void TFunction::SetAsString(const plat::AnsiString& Line) {
  FArgs.clear();
  FValues.clear();
  FAsString = Line;
  FName.clear();
  FFunction.clear();
  // Only the first "=" separates header and body; later ones belong to the body.
  const std::size_t eq = Line.find('=');
  if (eq == plat::AnsiString::npos) return;
  FFunction = Line.substr(eq + 1);

  const plat::AnsiString headerText = Line.substr(0, eq);
  TExpParser header;
  header.SetExpression(headerText);
  header.ReadAllTokens();
  const int count = header.TokenCount();
  if (count == 0 || header.GetToken(0)->GetTokenType() != ttString)
    Fail(u"Function \"" + FromAnsi(Line) + u"\" is not valid.");
  auto headerError = [&]() { Fail(u"Function header \"" + FromAnsi(headerText) + u"\" is not valid."); };

  std::vector<plat::AnsiString> args;
  int i = 1;
  bool open = false, closed = false;
  if (i < count) {
    const TExpToken* t = header.GetToken(i);
    if (t->GetTokenType() == ttParenthesis) {
      if (!t->Is('(')) headerError();
      open = true;
    }
    ++i;
  }
  bool lastWasName = false;
  for (; i < count && !closed; ++i) {
    const TExpToken* t = header.GetToken(i);
    switch (t->GetTokenType()) {
      case ttString:
        // Two names in a row are refused, but repeated delimiters add no empty parameter.
        if (lastWasName) Fail(u"Function parse error: delimitor \";\" expected between arguments.");
        args.push_back(t->GetText());
        lastWasName = true;
        break;
      case ttParamDelimitor:
        lastWasName = false;
        break;
      case ttParenthesis:
        if (!open || !t->Is(')')) headerError();
        closed = true;
        break;
      default:  // a number, operator or bracketed name is no parameter
        headerError();
    }
  }
  if (open && !closed) headerError();
  // Name and parameters are stored only once the whole header has passed, so a rejected line
  // leaves the function without a name.
  FName = header.GetToken(0)->GetText();
  FArgs = std::move(args);
}

double TFunction::Call(const std::vector<Variant>& Args) {
  TCallDepthGuard guard(FOwner, u"function \"" + FromAnsi(FName) + u"\"");
  // Every parameter needs a value, because EvalArgs indexes FValues by parameter number. Extra
  // arguments are accepted, but no name reaches them.
  if (Args.size() < FArgs.size()) {
    Fail(u"Calculate error: function \"" + FromAnsi(FName) + u"\" needs " + Num(static_cast<long long>(FArgs.size())) +
         u" arguments, " + Num(static_cast<long long>(Args.size())) + u" given.");
  }
  FValues.clear();
  for (const Variant& a : Args) FValues.push_back(NumberOf(a));

  TExpParser parser;
  parser.SetExpression(FFunction);
  parser.ReadAllTokens();
  std::vector<TExpToken*> tokens;
  for (const auto& t : parser.GetTokenList()) tokens.push_back(t.get());
  // The body is parsed anew for each call. Passing this as the owner sends its names to EvalArgs,
  // and the parser is declared first so that its tokens outlive the tree.
  TExpNode root(this, nullptr, tokens);
  root.Build();
  Variant value;
  root.Calculate(value);
  return NumberOf(value);
}

void TFunction::EvalArgs(TExpNode* Sender, const plat::AnsiString& Name, std::vector<Variant>& Args, Variant& Value) {
  for (std::size_t i = 0; i < FArgs.size(); ++i) {
    // A parameter hides a built-in or user function of the same name; with duplicate parameter
    // names the first one wins.
    if (SameTextAscii(FArgs[i], Name)) {
      Value = FloatValue(FValues[i]);
      return;
    }
  }
  FOwner->Evaluate(Name, Args, Value);
}

// ---------------------------------------------------------------------------
// TFatExpression

TFatExpression::TFatExpression(plat::TComponent* AOwner)
    : plat::TComponent(AOwner),
      FInfo("TFatExpression: formula evaluator"),
      FValue(IntValue(0)),
      FFunctions(std::make_unique<plat::TStringList>()) {
  RegisterFatExpressionClass();
}

TFatExpression::~TFatExpression() = default;

void TFatExpression::SetText(const plat::AnsiString& Value) {
  if (Value == FText) return;
  FText = Value;
  // The first "%" outside the bracketed texts reads as "/100"; a "%" inside
  // a text is part of the text.
  bool inside = false;
  // Steps by whole characters, so that a later byte of a multi-byte character is not taken for a
  // bracket or "%".
  for (std::size_t i = 0; i < FText.size(); i += CharLength(FText, i)) {
    const char c = FText[i];
    if (inside && (c == '[' || c == ']') && i + 1 < FText.size() && FText[i + 1] == c) {
      ++i;  // a doubled bracket stands for the bracket itself
    } else if (c == '[' || c == ']') {
      inside = !inside && c == '[';
    } else if (!inside && c == '%') {
      // "[5%]+20%" becomes "[5%]+20/100"; the break leaves any later "%" as it is.
      FText.replace(i, 1, "/100");
      break;
    }
  }
}

void TFatExpression::SetFunctions(plat::TStrings* Value) { FFunctions->Assign(Value); }

Variant TFatExpression::GetValue() {
  // Each read calculates again, so event handlers run again as well.
  Compile();
  return FValue;
}

void TFatExpression::Compile() {
  TStackScope scope;
  // Shares its counter with TFunction::Call, so a handler that reads Value of the same component
  // is also stopped at the depth limit.
  TCallDepthGuard guard(this, u"evaluation");
  TExpParser parser;
  parser.SetExpression(FText);
  parser.ReadAllTokens();
  std::vector<TExpToken*> tokens;
  tokens.reserve(static_cast<std::size_t>(parser.TokenCount()));
  for (const auto& t : parser.GetTokenList()) tokens.push_back(t.get());
  TExpNode root(this, nullptr, tokens);
  root.Build();
  Variant value;
  root.Calculate(value);
  // Stored only after the calculation has succeeded, so an exception leaves the previous value.
  FValue = std::move(value);
}

void TFatExpression::Evaluate(const plat::AnsiString& Name, std::vector<Variant>& Args, Variant& Value) {
  if (FEvaluateOrder == eoEventFirst && OnEvaluate) {
    bool done = false;
    OnEvaluate(this, FromAnsi(Name), Args, static_cast<int>(Args.size()), Value, done);
    // Without done the handler's value is thrown away: Value is reset to 0 below and the normal
    // lookup goes on.
    if (done) {
      CheckHandlerValue(Value);
      return;
    }
  }
  Value = IntValue(0);
  // False also covers a built-in given too few arguments, so such a call can still reach a user
  // function or the event. With enough arguments the built-in wins over a user function of that
  // name.
  if (CallBuiltinFunction(UpperAscii(Name), Args, Value)) return;
  if (std::unique_ptr<TFunction> f = FindFunction(Name)) {
    Value = FloatValue(f->Call(Args));
    return;
  }
  if (FEvaluateOrder == eoInternalFirst && OnEvaluate) {
    bool done = false;
    OnEvaluate(this, FromAnsi(Name), Args, static_cast<int>(Args.size()), Value, done);
    // In this order done is not read; whatever the handler leaves in Value is the result.
    CheckHandlerValue(Value);
    return;
  }
  // An unknown name gives 0 rather than an error.
  Value = IntValue(0);
}

std::unique_ptr<TFunction> TFatExpression::FindFunction(const plat::AnsiString& Name) {
  for (int i = 0; i < FFunctions->GetCount(); ++i) {
    plat::AnsiString line = ToAnsi(FFunctions->Get(i));
    if (TrimBlanks(FFunctions->Get(i)).empty()) continue;
    // A new object for each lookup gives every call its own FValues, so a recursive function does
    // not overwrite the arguments of its outer call.
    auto f = std::make_unique<TFunction>(this);
    // Lines are parsed in order up to the match, so a malformed line raises its error only when
    // the search reaches it.
    f->SetAsString(line);
    if (!f->GetName().empty() && SameTextAscii(f->GetName(), Name)) return f;
  }
  return nullptr;
}

}  // namespace velt
