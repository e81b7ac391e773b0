// The value rules of the inspector's rows: what a value set on a row of
// each kind shows, what the row reads back, and which texts are refused.

#include <gtest/gtest.h>

#include <optional>

#include "designer/Inspector.h"
#include "platform/classes/Classes.h"
#include "platform/system/Exceptions.h"

namespace velt {
namespace {

using plat::UnicodeString;
using plat::Variant;

// Tests the value rules of a single row, TProp, built directly with no inspector control around
// it. One table of cases sets a value through SetValue, checks the text it leaves and reads it
// back. A second table writes Text directly, so only the reading rules apply, and a last test
// covers two names that share one value. The enumeration rows take their names from this list and
// their values from AlignmentValues, matched by position. The list is built on the first call and
// never deleted, so its pointer stays good for every row.
plat::TStringList* Alignments() {
  static plat::TStringList* List = [] {
    auto* L = new plat::TStringList();
    L->Add(u"Left");
    L->Add(u"Center");
    L->Add(u"Right");
    return L;
  }();
  return List;
}

// Must stay in step with Alignments: position 0 is Left with value 0, position 1 Center with 1,
// position 2 Right with 2.
TEnumValues AlignmentValues() { return std::vector<Variant>{Variant(0), Variant(1), Variant(2)}; }

// When SetRaises is true the test returns before it looks at Shown or Read, so refused cases fill
// those two with placeholders.
struct ValueCase {
  const char* Label;
  TDataTypes Types;
  bool WithValues;     // an enumeration with values 0, 1, 2
  Variant Set;         // set through Value
  bool SetRaises;      // the set is refused (the text stays as it was)
  UnicodeString Shown; // the text afterwards
  std::optional<Variant> Read;  // the value read back; nullopt: reading raises
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing parameter
// instead of dumping the struct's bytes.
void PrintTo(const ValueCase& C, std::ostream* Os) { *Os << C.Label; }

class ValueRules : public ::testing::TestWithParam<ValueCase> {};

// Each case starts from a fresh row, so no text or value carries over from one case to the next.
TEST_P(ValueRules, SetShowAndRead) {
  const ValueCase& C = GetParam();
  // Only enumeration rows get names. Values are a separate choice, because an enumeration with
  // names alone follows looser rules.
  TProp Row(Variant(), C.Types, C.Types.Contains(dtEnum) ? Alignments() : nullptr,
            C.WithValues ? AlignmentValues() : std::nullopt, nullptr, Variant(), ssOpen);
  // A known text that no case expects: a refused set must leave it, and an accepted one must
  // replace it.
  Row.Text = u"before";
  if (C.SetRaises) {
    EXPECT_THROW(Row.SetValue(C.Set), plat::EConvertError) << C.Label;
    EXPECT_EQ(Row.Text, u"before") << C.Label;
    return;
  }
  Row.SetValue(C.Set);
  EXPECT_EQ(Row.Text, C.Shown) << C.Label;
  // What is read back follows the text shown, not the value passed in: 3.14159 is shown as 3.14
  // and must read as 3.14.
  if (C.Read) {
    EXPECT_EQ(plat::VarCompareValue(Row.GetValue(), *C.Read), plat::vrEqual) << C.Label;
  } else {
    EXPECT_THROW(Row.GetValue(), plat::EConvertError) << C.Label;
  }
}

// kEditorOnly has an editor flag but no value type, which is why its case expects Null when read.
const TDataTypes kString{dtString}, kInteger{dtInteger}, kFloat{dtFloat}, kBoolean{dtBoolean}, kColor{dtColor},
    kEnum{dtEnum}, kEditorOnly{dtHasEditor};

// Kinds differ in when they refuse. Floats, booleans, colours and enumerations with values raise
// on setting, while an integer row stores any text and raises only on reading: 2147483648 is one
// above the 32-bit maximum, so it is kept but not read.
INSTANTIATE_TEST_SUITE_P(
    Inspector, ValueRules,
    ::testing::Values(
        ValueCase{"float rounds to two decimals", kFloat, false, Variant(3.14159), false, u"3.14", Variant(3.14)},
        ValueCase{"negative float", kFloat, false, Variant(-2.5), false, u"-2.50", Variant(-2.5)},
        ValueCase{"float from text", kFloat, false, Variant(u"1"), false, u"1.00", Variant(1.0)},
        ValueCase{"float refuses a word", kFloat, false, Variant(u"abc"), true, u"", std::nullopt},
        ValueCase{"boolean from a number", kBoolean, false, Variant(5), false, u"True", Variant(true)},
        ValueCase{"boolean from zero", kBoolean, false, Variant(0), false, u"False", Variant(false)},
        ValueCase{"boolean from a word in any case", kBoolean, false, Variant(u"fALSE"), false, u"False",
                  Variant(false)},
        ValueCase{"boolean from a Boolean", kBoolean, false, Variant(true), false, u"True", Variant(true)},
        ValueCase{"boolean refuses 'no'", kBoolean, false, Variant(u"no"), true, u"", std::nullopt},
        ValueCase{"colour by value gets its name", kColor, false, Variant(255), false, u"clRed", Variant(255)},
        ValueCase{"colour outside the table", kColor, false, Variant(0x123456), false, u"$123456",
                  Variant(0x123456)},
        ValueCase{"system colour", kColor, false, Variant(static_cast<int>(plat::clBtnFace)), false, u"clBtnFace",
                  Variant(static_cast<int>(plat::clBtnFace))},
        ValueCase{"colour refuses $GG", kColor, false, Variant(u"$GG"), true, u"", std::nullopt},
        ValueCase{"colour refuses $1000000000", kColor, false, Variant(u"$1000000000"), true, u"", std::nullopt},
        ValueCase{"colour names are no numbers", kColor, false, Variant(u"clRed"), true, u"", std::nullopt},
        ValueCase{"colour from hexadecimal", kColor, false, Variant(u"$0000FF"), false, u"clRed", Variant(255)},
        ValueCase{"enumeration value shows its name", kEnum, true, Variant(2), false, u"Right", Variant(2)},
        ValueCase{"enumeration value without a name", kEnum, true, Variant(7), false, u"7", Variant(7)},
        ValueCase{"enumeration with values refuses a word", kEnum, true, Variant(u"Up"), true, u"", std::nullopt},
        ValueCase{"enumeration without values keeps any text", kEnum, false, Variant(u"Anything"), false,
                  u"Anything", Variant(u"Anything")},
        ValueCase{"integer keeps its text", kInteger, false, Variant(-5), false, u"-5", Variant(-5)},
        ValueCase{"integer beyond 32 bits is stored but not read", kInteger, false, Variant(u"2147483648"), false,
                  u"2147483648", std::nullopt},
        ValueCase{"integer text that is no number is not read", kInteger, false, Variant(u"12a"), false, u"12a",
                  std::nullopt},
        ValueCase{"string", kString, false, Variant(u"some text"), false, u"some text", Variant(u"some text")},
        ValueCase{"editor-only rows have no value", kEditorOnly, false, Variant(u"(TFont)"), false, u"(TFont)",
                  Variant::MakeNull()}));

// Texts typed into the editor are stored as typed; reading them follows the
// row's kind. A typed float or boolean text that is no value raises (as an
// integer row does) rather than reading as 0 or true.
struct TypedCase {
  TDataTypes Types;
  UnicodeString Text;
  // nullopt means that reading must raise EConvertError.
  std::optional<Variant> Read;
};

// Assigning Text skips the checks of SetValue, so reading is the only place where a bad text can
// be refused.
TEST(InspectorValues, TypedTextsReadByKind) {
  // An empty text reads as False on a boolean row but raises on an integer row. Numbers count as
  // booleans, with 0 false and -3 true. A colour name is accepted here in any case, though
  // SetValue refuses it. Enumeration texts may be a name (Center gives 1) or a listed number (2
  // gives 2).
  const TypedCase Cases[] = {
      {kFloat, u"abc", std::nullopt},        {kFloat, u"2.5", Variant(2.5)},
      {kBoolean, u"no", std::nullopt},       {kBoolean, u"yes", std::nullopt},
      {kBoolean, u"TRUE", Variant(true)},    {kBoolean, u"0", Variant(false)},
      {kBoolean, u"", Variant(false)},       {kBoolean, u"-3", Variant(true)},
      {kColor, u"CLRED", Variant(255)},      {kColor, u"$GG", std::nullopt},
      {kColor, u"-1", Variant(-1)},          {kInteger, u"", std::nullopt},
      {kEnum, u"Center", Variant(1)},        {kEnum, u"2", Variant(2)},
      {kEnum, u"middle", std::nullopt},
  };
  for (const TypedCase& C : Cases) {
    // Every row gets the names and values, float and colour rows too, so the results also show
    // that the kind decides the reading.
    TProp Row(Variant(), C.Types, Alignments(), AlignmentValues(), nullptr, Variant(), ssOpen);
    Row.Text = C.Text;
    if (C.Read)
      EXPECT_EQ(plat::VarCompareValue(Row.GetValue(), *C.Read), plat::vrEqual) << plat::UnicodeToUtf8(C.Text);
    else
      EXPECT_THROW(Row.GetValue(), plat::EConvertError) << plat::UnicodeToUtf8(C.Text);
  }
}

// Positions 0 and 2 both hold -22. Showing the value gives the later name, crSizeAll, yet the
// earlier name must still read back as -22, so picking either one keeps the value.
TEST(InspectorValues, EnumerationNamesForOneValueTakeTheLast) {
  plat::TStringList Cursors;
  Cursors.Add(u"crSize");
  Cursors.Add(u"crArrow");
  Cursors.Add(u"crSizeAll");
  TProp Row(Variant(-22), kEnum, &Cursors, std::vector<Variant>{Variant(-22), Variant(-2), Variant(-22)}, nullptr,
            Variant(0), ssOpen);
  EXPECT_EQ(Row.Text, u"crSizeAll");
  Row.Text = u"crSize";  // picked from the list
  EXPECT_EQ(Row.GetValue().AsInteger(), -22);
}

}  // namespace
}  // namespace velt
