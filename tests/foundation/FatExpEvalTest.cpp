/*
 * Exercises the expression evaluator from outside: a text goes in through SetText, GetValue parses
 * and calculates it, and the result or the exact error message is compared. Most tests are tables
 * run through the fixture's helpers, which hold one evaluator per test. Names are resolved among
 * built-in functions, user-defined function lines and the OnEvaluate event, in an order the
 * evaluator can be told to change. Two rules recur: arguments outside a function's domain mostly
 * give 0 without an error, while malformed texts and overflows raise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/FatExp.h"
#include "platform/classes/Classes.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"

using velt::TFatExpression;
using plat::Variant;

namespace {

// Test views of a value.
bool IsNumber(const Variant& v) { return plat::VarIsNumeric(v); }
double NumberOf(const Variant& v) { return v.AsDouble(); }
std::string TextOf(const Variant& v) { return plat::UnicodeToUtf8(plat::VarToStr(v)); }
// Accepts only an integer 0. A floating-point 0 or the text "0" fails, which separates the
// evaluator's "no result" from a calculated zero.
bool IsZeroInteger(const Variant& v) { return plat::VarIsOrdinal(v) && !plat::VarIsStr(v) && v.AsInt64() == 0; }

// GoogleTest builds a new fixture for each test, so functions, handlers and the evaluation order
// set in one test do not reach the next. Within a test they stay until replaced.
class FatExpTest : public ::testing::Test {
 protected:
  // Texts are given in UTF-8 and handed to the evaluator in the ANSI code page.
  Variant Eval(const std::string& text) {
    exp.SetText(plat::UnicodeToAnsi(plat::U(text)));
    return exp.GetValue();
  }
  // A result that is no number is recorded as a failure and returned as NaN. NaN equals nothing,
  // so the caller's own comparison fails too instead of passing by chance.
  double Number(const std::string& text) {
    Variant v = Eval(text);
    EXPECT_TRUE(IsNumber(v)) << text;
    return IsNumber(v) ? NumberOf(v) : NAN;
  }
  std::string Text(const std::string& text) {
    Variant v = Eval(text);
    EXPECT_TRUE(plat::VarIsStr(v)) << text;
    return plat::VarIsStr(v) ? TextOf(v) : "<not text>";
  }
  // SetText stands inside the try as well, so an error counts whichever of the two calls raises
  // it. The final text matches no expected message, so an expression that wrongly succeeds is
  // reported.
  std::string Error(const std::string& text) {
    try {
      exp.SetText(plat::UnicodeToAnsi(plat::U(text)));
      exp.GetValue();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "<no error>";
  }
  // The list is destroyed when this returns, so the evaluator must keep the lines itself for the
  // evaluations that follow.
  void SetFunctions(std::initializer_list<const char*> lines) {
    plat::TStringList list;
    for (const char* l : lines) list.Add(plat::U(l));
    exp.SetFunctions(&list);
  }

  TFatExpression exp{nullptr};
};

struct NumberCase {
  const char* text;
  double value;
};

TEST_F(FatExpTest, Arithmetic) {
  // Operators of equal rank group from the left, the power included: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. A
  // leading minus binds more loosely than the power, so -2 ^ 2 is -4. In "1E5-3" the exponent ends
  // at the 5 and the minus subtracts: 100000 - 3.
  const NumberCase cases[] = {
      {"SUM(1, 2.5) * 4 - MAX(2, 3)", 11},
      {"8 / 4 / 2", 1},
      {"8 / 4 * 2", 4},
      {"2 - 3 + 4", 3},
      {"8 - 3 - 2", 3},
      {"2 ^ 3 ^ 2", 64},
      {"-2 ^ 2", -4},
      {"2 * (-3)", -6},
      {"5!", 120},
      {"0!", 0},
      {"2.5!", 6},  // rounds half away first
      {"1 + 2 * 3 ^ 2 - 4 / 5", 18.2},
      {"((1 + 2))", 3},
      {"12.5E-3 * 1000", 12.5},
      {"1E5-3", 99997},
      {"", 0},
      {"  7  ", 7},
  };
  for (const NumberCase& c : cases) EXPECT_NEAR(Number(c.text), c.value, 1e-9) << c.text;
}

TEST_F(FatExpTest, PercentSignBecomesDivision) {
  exp.SetText("50%");
  EXPECT_EQ(exp.GetText(), "50/100");
  EXPECT_DOUBLE_EQ(NumberOf(exp.GetValue()), 0.5);
  // SetText rewrites only the first percent sign, giving "10/100+5%". The remaining one is now the
  // ninth character, so the reported position refers to the rewritten text.
  EXPECT_EQ(Error("10%+5%"), "Parse error: illegal character \"%\" at position 9.");
  // A "%" inside a bracketed text is the text's own; the first one after it
  // still divides.
  exp.SetText("[5%]]%]+[x]*50%");
  EXPECT_EQ(exp.GetText(), "[5%]]%]+[x]*50/100");
  // Inside brackets a doubled "]]" stands for one "]" and does not close the text.
  exp.SetText("[5%]]%]");
  EXPECT_EQ(TextOf(exp.GetValue()), "5%]%");
}

// Arguments outside a domain give 0, as SQRT(-4), LN(0) and ACOSH(0.5) do. So do some values that
// are too large: FLOOR(3E9), ROUND(2E9) and EXP(20000). A 0 from these functions can therefore
// mean that there was no usable result.
TEST_F(FatExpTest, BuiltInFunctions) {
  // ROUND takes halves away from zero, and MOD keeps the sign of the dividend. LOG uses base 10
  // unless a second argument names another. FACTDOUBLE(7) is 7 * 5 * 3 * 1 = 105. GCD with a 0
  // among two arguments gives 0, not the other number. FIND respects case and SEARCH does not.
  // Text positions count from 1, with 0 for not found, and a start before the text counts as its
  // beginning.
  const NumberCase cases[] = {
      {"PI", std::numbers::pi},
      {"pi", std::numbers::pi},
      {"PI(1, 2)", std::numbers::pi},
      {"ABS(-3)", 3},
      {"POWER(2, 10)", 1024},
      {"CEILING(2.1)", 3},
      {"CEILING(-2.1)", -2},
      {"FLOOR(-2.1)", -3},
      {"FLOOR(3E9)", 0},
      {"SQRT(-4)", 0},
      {"SQRT(16)", 4},
      {"LN(0)", 0},
      {"ASIN(2)", 0},
      {"ATANH(1)", 0},
      {"ROUND(2.5)", 3},
      {"ROUND(-2.5)", -3},
      {"ROUND(2.4)", 2},
      {"ROUND(2E9)", 0},
      {"TRUNC(-2.7)", -2},
      {"INT(-2.7)", -2},
      {"FRAC(2.75)", 0.75},
      {"GCD(12, 18)", 6},
      {"GCD(5, 0)", 0},
      {"GCD(7)", 7},
      {"GCD(7, 5)", 1},
      {"LCM(4, 6)", 12},
      {"LCM(4, 0)", 0},
      {"LCM(0, 4)", 0},
      {"COMBIN(5, 2)", 10},
      {"COMBIN(5, 7)", 0},
      {"FACT(5)", 120},
      {"FACT(0)", 1},
      {"FACTDOUBLE(7)", 105},
      {"MOD(7, 3)", 1},
      {"MOD(-7, 3)", -1},
      {"LOG(100)", 2},
      {"LOG(8, 2)", 3},
      {"LOG10(1000)", 3},
      {"LOG(-1)", 0},
      {"MIN(3, 1, 2)", 1},
      {"AVG(1, 2, 3, 4)", 2.5},
      {"RADIANS(180)", std::numbers::pi},
      {"DEGREES(PI)", 180},
      {"ATAN2(1, 0)", std::numbers::pi / 2},
      {"EXP(0)", 1},
      {"EXP(20000)", 0},
      {"COS(0) + SIN(0)", 1},
      {"SQR(-3)", 9},
      {"ACOSH(0.5)", 0},
      {"LEN([abc])", 3},
      {"LENGTH([])", 0},
      {"FIND([b], [abc])", 2},
      {"FIND([B], [abc])", 0},
      {"SEARCH([B], [abc])", 2},
      {"POS([a], [banana], 3)", 4},
      {"FIND([a], [banana], -5)", 2},
      {"FIND([], [abc])", 0},
      {"VALUE([ 2.5 ])", 2.5},
      {"VALUE([x])", 0},
      {"STRTOINT([42])", 42},
      {"STRTOINT([4.2])", 0},
      {"SUM([3], [x], 4)", 7},  // a text that is no number counts as 0
  };
  for (const NumberCase& c : cases) EXPECT_NEAR(Number(c.text), c.value, 1e-9) << c.text;
}

TEST_F(FatExpTest, FactorialsAndCombinationsBeyondSixtyFourBits) {
  Variant f20 = Eval("FACT(20)");
  // 20! is the largest factorial that fits in 64 signed bits, so it must stay an exact integer.
  // The larger ones below are floating point, and their tolerances grow with them.
  EXPECT_EQ(f20.VarType(), plat::varInt64);
  EXPECT_EQ(f20.AsInt64(), std::int64_t{2432902008176640000});
  EXPECT_NEAR(Number("FACT(25)"), 1.5511210043330986e25, 1e11);
  EXPECT_NEAR(Number("FACT(170)"), 7.257415615307994e306, 1e293);
  EXPECT_NEAR(Number("FACTDOUBLE(40)"), 2.5510826561258285e24, 1e10);
  EXPECT_NEAR(Number("COMBIN(30, 15)"), 155117520, 1e-6);
  EXPECT_NEAR(Number("COMBIN(100, 50)"), 1.0089134454556419e29, 1e15);
  // The factorial of 1000000000 is far beyond a double, so this cannot be calculated as a quotient
  // of factorials.
  EXPECT_NEAR(Number("COMBIN(1000000000, 1)"), 1e9, 1e-6);
  // 170! is the last factorial a double can hold. From 171 on the evaluator raises, and for 1E300
  // it must do so without multiplying its way up.
  EXPECT_EQ(Error("FACT(171)"), "Floating point overflow");
  EXPECT_EQ(Error("171!"), "Floating point overflow");
  EXPECT_EQ(Error("FACT(1E300)"), "Floating point overflow");
}

TEST_F(FatExpTest, LargeArgumentsStayFast) {
  // Loops bounded by the argument's size would not end in a test's lifetime.
  EXPECT_EQ(Number("GCD(1E15, 7)"), 1);
  EXPECT_EQ(Number("LCM(1, 999999999989)"), 999999999989);
  // The product is close to 1E24, far above the 64-bit limit of about 9.2E18, so only a
  // floating-point result can pass.
  EXPECT_GT(Number("LCM(999999999989, 999999999959)"), 9e23);
}

TEST_F(FatExpTest, LeastCommonMultipleBeyondSixtyFourBits) {
  // Arguments that already divide the running result must not enlarge it, even once it has passed
  // 64 bits. For the second case 1E18 and 3E18 give 3E18, the 7 makes it 2.1E19, and 2 and 5E17
  // both divide that. In the last case, multiplying 4294967296 by itself first would give 2^64 and
  // overflow. A negative argument makes the result negative.
  const NumberCase cases[] = {
      {"LCM(999999999989, 999999999959, 999999999989)", 999999999989.0 * 999999999959.0},
      {"LCM(1E18, 3E18, 7, 2, 5E17)", 2.1e19},
      {"LCM(-1E18, 3E18, 7)", -2.1e19},
      {"LCM(4294967296, 4294967296, 2)", 4294967296.0},
  };
  // The quotient is compared with 1 because an absolute tolerance means little for numbers of 1E19
  // and more.
  for (const NumberCase& c : cases) EXPECT_NEAR(Number(c.text) / c.value, 1, 1e-15) << c.text;
}

TEST_F(FatExpTest, WholeNumberFunctionsBeyondSixtyFourBits) {
  // 9223372036854775808 is 2^63, one more than the largest signed 64-bit integer. It is even but
  // no multiple of 3, hence the 2 from GCD with 6. The results are compared exactly, without a
  // tolerance.
  const NumberCase cases[] = {
      {"GCD(1E19, 7)", 1},
      {"GCD(1E19, 4E19)", 1e19},
      {"GCD(9223372036854775808, 6)", 2},
      {"GCD(2E30, 4E30)", 2e30},
      {"LCM(1E19, 4)", 1e19},
      {"LCM(1E19, 3)", 3e19},
      {"LCM(-1E19, 3)", -3e19},
      {"LCM(3, 1E19)", 3e19},
      {"LCM(1E19, 0)", 0},
      {"MOD(1E19, 7)", 3},  // 10^19 is exact in a double
      {"MOD(-1E19, 7)", -3},
      {"MOD(1E19, 3E18)", 1e18},
      {"MOD(7, 1E19)", 7},
      {"MOD(9223372036854775808, 10)", 8},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(Number(c.text), c.value) << c.text;
  EXPECT_EQ(Eval("GCD(1E19, 7)").VarType(), plat::varInt64) << "a whole result that fits stays an integer";
  EXPECT_EQ(Error("MOD(1E19, 0.5)"), "Division by zero") << "a divisor whose whole part is 0";
}

TEST_F(FatExpTest, NoNumberIsOutsideEveryDomain) {
  // Values of the language are never NaN; the built-ins still take a NaN
  // argument (from a caller of their own) as outside their domain: 0.
  for (const char* name : {"FACT", "FACTDOUBLE", "GCD", "LCM", "MOD", "COMBIN"}) {
    std::vector<Variant> args{Variant(std::nan("")), Variant(2.0)};
    // rfind with position 0 tests for a prefix, so FACT and FACTDOUBLE receive the NaN alone and
    // the others receive NaN and 2.
    if (std::string(name).rfind("FACT", 0) == 0) args.pop_back();
    Variant v;
    // True means the built-in handled the call. The 0 is its answer, not a sign that the name was
    // unknown.
    ASSERT_TRUE(velt::CallBuiltinFunction(name, args, v)) << name;
    EXPECT_TRUE(IsZeroInteger(v)) << name;
  }
}

TEST_F(FatExpTest, ABracketedNameFollowedByMoreTokensIsNoResult) {
  EXPECT_TRUE(IsZeroInteger(Eval("[a] [b]")));
  EXPECT_TRUE(IsZeroInteger(Eval("[a] 5")));
  // Inside a larger expression the valueless node counts as 0: 0 + 2 here and 0 + 1 below.
  EXPECT_EQ(Number("SUM([a] [b], 2)"), 2);
  EXPECT_EQ(Number("[a] [b] + 1"), 1);
}

TEST_F(FatExpTest, HandlerResultsThatAreNoNumberRaise) {
  double result = 0;
  // The handler captures result by reference, so the loops change its answer without installing it
  // again.
  exp.OnEvaluate = [&](plat::TObject*, const plat::UnicodeString&, const std::vector<Variant>&, int, Variant& value,
                       bool& done) {
    value = Variant(result);
    done = true;
  };
  struct Case {
    double value;
    const char* error;
  } cases[] = {{std::nan(""), "Invalid floating point operation"}, {INFINITY, "Floating point overflow"},
               {-INFINITY, "Floating point overflow"}};
  // The event is reached by a different route in each order, and its result must be checked on
  // both.
  for (velt::TEvaluateOrder order : {velt::eoInternalFirst, velt::eoEventFirst}) {
    exp.SetEvaluateOrder(order);
    for (const Case& c : cases) {
      result = c.value;
      EXPECT_EQ(Error("Mine(1) + 1"), c.error) << c.value << " order " << int(order);
    }
    // A finite answer still passes after the errors: 2.5 * 2 = 5.
    result = 2.5;
    EXPECT_EQ(Number("Mine(1) * 2"), 5);
  }
}

TEST_F(FatExpTest, RandomNumbersStayInRange) {
  // RAND(10) must give whole numbers from 0 to 9. RANDBETWEEN accepts its bounds in either order
  // and stays below the larger one, except that equal bounds return that value.
  for (int i = 0; i < 200; ++i) {
    double r = Number("RAND(10)");
    EXPECT_TRUE(r >= 0 && r < 10 && r == std::floor(r)) << r;
    double b = Number("RANDBETWEEN(8, 5)");
    EXPECT_TRUE(b >= 5 && b < 8) << b;
  }
  EXPECT_EQ(Number("RANDBETWEEN(4, 4)"), 4);
}

TEST_F(FatExpTest, TextValues) {
  // A sum with a text operand joins, even where both texts look like numbers: [1] + [2] is "12". A
  // text holding only a minus and blanks counts as empty in a sum, so [ - ] + 5 leaves "5".
  // Lengths beyond the end are cut to what is there, as RIGHT([ABC], 5) shows.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"[net]", "net"},
      {"[net] + 5", "net5"},
      {"5 + [net]", "5net"},
      {"[1] + [2]", "12"},
      {"[ - ] + 5", "5"},
      {"LEFT([ABC], 2)", "AB"},
      {"RIGHT([ABC], 5)", "ABC"},
      {"RIGHT([ABC], 2)", "BC"},
      {"MID([abcdef], 2, 3)", "bcd"},
      {"COPY([abcdef], 5, 9)", "ef"},
      {"UPPER([abC])", "ABC"},
      {"LOWER([AbC])", "abc"},
      {"TRIM([  x y  ])", "x y"},
      {"CONCATENATE([a], 1, [b])", "a1b"},
      {"TEXT(2.5)", "2.5"},
      {"FLOATTOSTR(1E20)", "1E20"},
      {"INTTOSTR(42)", "42"},
      {"[单价]", "单价"},
      {"[乚] + [x]", "乚x"},  // its second byte in code page 936 is "]"
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.text), c.result) << c.text;
}

TEST_F(FatExpTest, TextOperands) {
  // Apart from the sum, the two-sided operators read their texts as numbers, thousands separators
  // included: [1,000] - 1 is 999. A text that is no number makes a product, quotient or power 0,
  // so 4 / [] is 0 and no division by zero. The factorial does not convert at all: [5]! is 0.
  const NumberCase cases[] = {
      {"[10] - [3]", 7},
      {"[1,000] - 1", 999},
      {"[a] - [b]", 0},
      {"[] - 4", -4},
      {"[6] * [7]", 42},
      {"[a] * 2", 0},
      {"[a] / [b]", 0},
      {"[9] / 3", 3},
      {"[2] ^ [3]", 8},
      {"[5]!", 0},
      // Only a sum and a difference read an empty text as nothing (or 0);
      // for the other operators it is a text that is no number.
      {"4 / []", 0},
      {"[] / 4", 0},
      {"[] ^ 0", 0},
      {"[3] ^ [ ]", 0},
      {"[-] * 2", 0},
  };
  for (const NumberCase& c : cases) EXPECT_NEAR(Number(c.text), c.value, 1e-9) << c.text;
}

TEST_F(FatExpTest, Errors) {
  // Whole messages are compared, so their wording, spacing and positions are part of what callers
  // may rely on. "2 * -3" fails although "2 * (-3)" works, because a sign needs an empty left
  // side, which only the start of a text or a parenthesis gives it. Division by "/" names both
  // operands in its message; MOD does not.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"2 * -3", "Calculate error: syntax tree fault."},
      {"2 -", "Calculate error: syntax tree fault."},
      {"5!3", "Calculate error: syntax tree fault."},
      {"+", "Calculate error: syntax tree fault."},
      {"2 * !", "Calculate error: syntax tree fault."},  // a lone "!" has no operand
      {"1 + !", "Calculate error: syntax tree fault."},
      {"! + 1", "Calculate error: syntax tree fault."},
      {"1 / 0", "Floating point division by zero \"1 / 0\" 。"},
      {"[7] / [0]", "Floating point division by zero \"7 / 0\" 。"},
      {"PI()", "Compile error: syntax fault."},
      {"2 # 3", "Parse error: illegal character \"#\" at position 3."},
      {"1 + 2)", "Compile error: parenthesis mismatch."},
      {"MOD(1, 0)", "Division by zero"},
      {"10 ^ 400", "Floating point overflow"},
      {"POWER(-8, 0.5)", "Invalid floating point operation"},
      {"(-8) ^ 0.5", "Invalid floating point operation"},
      {"TEXT([abc])", "Could not convert variant of type (String) into type (Double)"},
      {"1 + 单", "Parse error: illegal character \"单\" at position 5."},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.message) << c.text;
}

TEST_F(FatExpTest, ErrorKeepsTheLastValue) {
  EXPECT_EQ(Number("6 * 7"), 42);
  exp.SetText("1 / 0");
  EXPECT_THROW(exp.GetValue(), plat::Exception);
  // Giving the first text again after the failure must calculate 42 as before, so an error leaves
  // nothing behind that spoils the next evaluation.
  exp.SetText("6 * 7");
  EXPECT_EQ(NumberOf(exp.GetValue()), 42);
}

// An unknown name, a built-in with too few arguments and a built-in with none all give the integer
// 0 and raise nothing.
TEST_F(FatExpTest, UnknownFunctionGivesZeroWithoutHandler) {
  EXPECT_TRUE(IsZeroInteger(Eval("NOSUCH(1)")));
  EXPECT_TRUE(IsZeroInteger(Eval("POWER(2)")));  // a built-in whose minimum is not met
  EXPECT_TRUE(IsZeroInteger(Eval("SUM")));
}

TEST_F(FatExpTest, UserDefinedFunctions) {
  // The empty line is skipped. The last line defines a name that a built-in already has, and the
  // built-in wins, so sum(1, 2) is 3 and not 999.
  SetFunctions({"area(w, h)=w*h", "", "two=1+1", "twice(x)=2*x", "nested(a)=twice(a)+area(a, two)", "sum(a)=999"});
  EXPECT_EQ(Number("area(3, 4)"), 12);
  EXPECT_EQ(Number("AREA(3, 4)"), 12);
  EXPECT_EQ(Number("two"), 2);
  // twice(5) is 10 and area(5, two) is 5 * 2 = 10. One user function may call others, and "two" is
  // called without parentheses.
  EXPECT_EQ(Number("nested(5)"), 20);
  EXPECT_EQ(Number("area(3, 4, 5)"), 12);  // extra arguments are ignored
  EXPECT_EQ(Number("sum(1, 2)"), 3);       // built-ins come first
  ASSERT_NE(exp.FindFunction("Twice"), nullptr);
  EXPECT_EQ(exp.FindFunction("Twice")->GetArgs(), (std::vector<plat::AnsiString>{"x"}));
  EXPECT_EQ(exp.FindFunction("missing"), nullptr);
}

TEST_F(FatExpTest, UserFunctionWithTooFewArgumentsFails) {
  SetFunctions({"area(w, h)=w*h"});
  // A user function that lacks arguments raises and names both counts, whereas a built-in in the
  // same position gives 0.
  EXPECT_EQ(Error("area(3)"), "Calculate error: function \"area\" needs 2 arguments, 1 given.");
  EXPECT_EQ(Error("area"), "Calculate error: function \"area\" needs 2 arguments, 0 given.");
}

TEST_F(FatExpTest, RecursiveUserFunctionsStop) {
  SetFunctions({"loop(x)=loop(x+1)", "ping(x)=pong(x)", "pong(x)=ping(x)"});
  EXPECT_EQ(Error("loop(1)"), "Calculate error: function \"loop\" nested too deeply.");
  // Either function of the pair may be the one that reaches the limit, so only the common part of
  // the message is compared.
  EXPECT_NE(Error("ping(1)").find("nested too deeply"), std::string::npos);
  // The component is usable afterwards.
  EXPECT_EQ(Number("1 + 1"), 2);
}

TEST_F(FatExpTest, DeepNestingInsideRecursionDoesNotExhaustTheStack) {
  std::string body = "f(x)=";
  // The body nests one level less than MaxExpressionNesting and calls f again at its core. Each
  // recursive call thus adds a nearly full expression depth to the stack.
  const int depth = velt::MaxExpressionNesting - 1;
  for (int i = 0; i < depth; ++i) body += "ABS(";
  body += "f(x)";
  for (int i = 0; i < depth; ++i) body += ")";
  SetFunctions({body.c_str()});
  // Whichever limit comes first: the depth of calls or the stack budget.
  EXPECT_NE(Error("f(1)").find("nested too deeply."), std::string::npos);
  EXPECT_EQ(Number("2 + 2"), 4);
}

TEST_F(FatExpTest, MalformedFunctionLines) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"1x=2", "Function \"1x=2\" is not valid."},
      {"=2", "Function \"=2\" is not valid."},
      {"f)a(=2", "Function header \"f)a(\" is not valid."},
      {"f(a=2", "Function header \"f(a\" is not valid."},
      {" g( a =2", "Function header \" g( a \" is not valid."},  // the header as written
      {"f(a b)=2", "Function parse error: delimitor \";\" expected between arguments."},
      {"f(a, 1)=2", "Function header \"f(a, 1)\" is not valid."},
      {"f(a # b)=2", "Parse error: illegal character \"#\" at position 5."},
  };
  for (const auto& c : cases) {
    // Setting the lines raises nothing here; the fault in a line appears only when a name is
    // looked up. That is why the expression calls a function that is not defined.
    SetFunctions({c.line});
    // Every line is parsed on a lookup, whatever name is sought.
    EXPECT_EQ(Error("anything(1)"), c.message) << c.line;
  }
  // A line without "=" is passed over and does not hide the valid line after it.
  SetFunctions({"no equals sign", "ok(a)=a"});
  EXPECT_EQ(Number("ok(5)"), 5);
}

TEST_F(FatExpTest, EvaluateEvent) {
  std::vector<std::string> seen;
  exp.OnEvaluate = [&](plat::TObject* sender, const plat::UnicodeString& name, const std::vector<Variant>& args,
                       int argCount, Variant& value, bool& done) {
    EXPECT_EQ(sender, &exp);
    EXPECT_EQ(static_cast<int>(args.size()), argCount);
    seen.push_back(plat::UnicodeToUtf8(name));
    // The value is set whatever done says. With internal evaluation first it is used even though
    // done stays false: Unknown(1, 2) gives 102, and SUM(1) makes it 103.
    value = Variant(100.0 + argCount);
    done = name == u"Mine";
  };
  // Internal first: the event only for what nobody else knows.
  EXPECT_EQ(Number("Unknown(1, 2) + SUM(1)"), 103);
  // SUM is missing here because the built-in answered before the event was asked.
  EXPECT_EQ(seen, (std::vector<std::string>{"Unknown"}));

  seen.clear();
  exp.SetEvaluateOrder(velt::eoEventFirst);
  // Mine(1) gives 101 and the built-in SUM adds 2. The 102 the handler leaves for SUM is ignored,
  // since in this order done decides.
  EXPECT_EQ(Number("Mine(1) + SUM(1, 1)"), 103);  // not done for SUM: the built-in answers
  EXPECT_EQ(seen, (std::vector<std::string>{"Mine", "SUM"}));
  EXPECT_EQ(Number("Other(1)"), 0);  // not done and unknown: 0

  exp.OnEvaluate = [&](plat::TObject*, const plat::UnicodeString&, const std::vector<Variant>&, int, Variant& value,
                       bool& done) {
    value = Variant(7.0);
    done = true;
  };
  // Both the SUM and the PI are answered with 7, so no built-in is reached.
  EXPECT_EQ(Number("SUM(1, 2) + PI"), 14);  // replaces every function
}

TEST_F(FatExpTest, EventArgumentsAreCalculatedValues) {
  std::vector<Variant> got;
  exp.OnEvaluate = [&](plat::TObject*, const plat::UnicodeString&, const std::vector<Variant>& args, int, Variant& value,
                       bool&) {
    // The arguments arrive already evaluated: the bracketed name as the text "net", the sum as 3.
    // This handler never touches done, and its text is still the result in the default order.
    got = args;
    value = Variant(u"r");
  };
  EXPECT_EQ(Text("Lookup([net], 1 + 2)"), "r");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(TextOf(got[0]), "net");
  EXPECT_EQ(NumberOf(got[1]), 3);
}

TEST_F(FatExpTest, LongChainsEvaluate) {
  std::string chain = "1";
  // The chain has 100001 ones. An evaluation that recursed once per term would go 100000 levels
  // deep, so a long flat sum must not be treated as deep nesting.
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_EQ(Number(chain), 100001);
}

TEST_F(FatExpTest, OwnedByItsComponent) {
  auto owner = std::make_unique<plat::TComponent>(nullptr);
  // Created with new and never deleted here, because the owner destroys its components.
  auto* e = new TFatExpression(owner.get());
  EXPECT_EQ(owner->GetComponentCount(), 1);
  EXPECT_FALSE(e->GetInfo().empty());
  // The info text is fixed: assigning to it is accepted and has no effect.
  e->SetInfo("changed");
  EXPECT_NE(e->GetInfo(), "changed");
  owner.reset();  // frees the evaluator
}

// Every text of the language's fringe either is malformed and raises the
// evaluator's error for it, or is well formed by the grammar and gives its
// value; none crashes, none passes silently for the other.
TEST_F(FatExpTest, MalformedTextsRaiseErrors) {
  const std::string syntax = "Compile error: syntax fault.";
  const std::string mismatch = "Compile error: parenthesis mismatch.";
  const std::string tree = "Calculate error: syntax tree fault.";
  const std::string function = "Function parse error.";
  auto illegal = [](const std::string& c, int at) {
    return "Parse error: illegal character \"" + c + "\" at position " + std::to_string(at) + ".";
  };
  auto number = [](const std::string& t) { return "Parse error: invalid number \"" + t + "\" at position 1."; };
  // Bytes that are no character of the code page: only the kind and place.
  // A double-byte character is named whole.
  auto bytes = [](int at) { return "Parse error: illegal character \"*\" at position " + std::to_string(at) + "."; };
  const std::string unclosed = "Parse error: unclosed \"[\" at position 1.";
  // Only a capital E starts an exponent. "1E" is therefore an incomplete number, while "1e" is the
  // number 1 followed by the name e, which is a syntax fault. For "1EE" the reported number ends
  // after the first E.
  struct Case {
    const char* text;
    std::string error;
  } malformed[] = {
      {"(", syntax},          {")", syntax},           {"((", syntax},
      {"))", mismatch},       {"(()", syntax},         {"f(", syntax},
      {"f)", mismatch},       {"f()", syntax},         {"f(,", syntax},
      {"f(1,", syntax},       {"f(1(", syntax},        {",", syntax},
      {",,", syntax},         {"[", unclosed},         {"]", illegal("]", 1)},
      {"]]", illegal("]", 1)}, {"[a", unclosed},       {"a]", illegal("]", 2)},
      {".", number(".")},     {"..", number("..")},    {"1..2", number("1..2")},
      {"1E", number("1E")},   {"1E-", number("1E-")},  {"1EE", number("1E")},
      {"-", tree},            {"--", tree},            {"*", tree},
      {"!", tree},            {"!!", tree},            {"^^^", tree},
      {"1+", tree},           {"1++1", tree},          {"1,2", syntax},
      {"f(1)(2)", function},  {"f(1)g", syntax},       {"(1)(2)", syntax},
      {"1 / (1-1)", "Floating point division by zero \"1 / 0\" 。"},
      {"2^^2", tree},         {"\xff\xfe", bytes(1)},  {"\x80", bytes(1)},
      {"a\xb0\xa1" "b", bytes(2)},
      {"1e", syntax},         {"$", illegal("$", 1)},
      {"@x", illegal("@", 1)},
  };
  for (const Case& c : malformed) {
    exp.SetText(c.text);  // the code page's bytes as they are
    std::string got = "<no error>";
    try {
      // Only the library's own exception type is accepted. Any other type leaves the test body and
      // fails the test.
      exp.GetValue();
    } catch (const plat::Exception& e) {
      got = e.what();
    }
    // A "*" in an expected message is a wildcard: the text before it and the text after it must
    // match, whatever stands between. It covers the bytes whose printed form is left open.
    if (std::size_t star = c.error.find('*'); star != std::string::npos) {
      EXPECT_EQ(got.substr(0, star), c.error.substr(0, star)) << c.text;
      EXPECT_TRUE(got.ends_with(c.error.substr(star + 1))) << c.text << ": " << got;
    } else {
      EXPECT_EQ(got, c.error) << c.text;
    }
  }
  // Well formed by the grammar, though they look odd: empty parentheses are
  // no value; "1." is a number; a name alone calls a function without
  // arguments (unknown ones give 0); "!" is postfix and may repeat; a leading
  // sign has an empty left side that counts as 0; an unclosed "[" closed by
  // another "[" is an empty name; a bracketed name followed by more tokens
  // stays one node of no value; empty arguments count as 0 (the grid's range
  // expansion leaves them where hidden cells were); a built-in called with
  // fewer arguments than it needs is not handled and gives 0.
  struct Valid {
    const char* text;
    double value;
  } valid[] = {
      {"()", 0},     {"1.", 1},         {"E", 0},          {"e1", 0},          {"1!!!!!", 1},
      {"+1", 1},     {"[a](1)", 0},     {"f([a] [b])", 0}, {"SUM(,,)", 0},     {"MID([a])", 0},
      {"\x01", 0},
  };
  // Exact comparison suits these whole values. A control character on its own gives 0, just as an
  // empty text does.
  for (const Valid& c : valid) EXPECT_EQ(Number(c.text), c.value) << c.text;
  EXPECT_EQ(Text("[["), "");
}

}  // namespace
