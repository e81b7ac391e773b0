// Texts inside formulas: a quoted text and the text of a cell a formula reads
// reach the evaluator as one text each, whatever characters they hold.

#include "grid/GridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using plat::UnicodeString;

namespace {

class FormulaTextLiteralsTest : public velt::testing::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 4);
  }
};

}  // namespace

// Next to GridEvaluateTest's TextFunctionsOverTextsGiveTheEvaluatorsAnswers:
// the same functions over texts holding the characters the formula's own
// syntax uses.
TEST_F(FormulaTextLiteralsTest, QuotedAndReadTextsKeepEveryCharacter) {
  struct TCase {
    const char16_t* A1;       // the text of the cell the formula may read
    const char16_t* Formula;  // in B1
    const char16_t* Want;
  } Cases[] = {
      {u"say \"hi\"", u"=LEN(A1)", u"8"},
      {u"say \"hi\"", u"=A1&\"!\"", u"say \"hi\"!"},
      {u"]", u"=LEN(A1)", u"1"},
      {u"[", u"=LEN(A1)", u"1"},
      {u"a[b]]c", u"=UPPER(A1)", u"A[B]]C"},
      {u"", u"=LEN(\"a\"\"b\")", u"3"},
      {u"", u"=\"a\"\"b\"", u"a\"b"},
      {u"", u"=LEN(\"\"\"\")", u"1"},
      {u"", u"=UPPER(\"a&b\")", u"A&B"},
      {u"", u"=LEN(\" ( ) \")", u"5"},
      {u"", u"=UPPER(\"x, y (z)\")&\"()\"", u"X, Y (Z)()"},
      {u"x, y (z)", u"=LEN(A1)", u"8"},
      {u"x, y (z)", u"=UPPER(A1)", u"X, Y (Z)"},
      {u"C:\\dir\\a b", u"=UPPER(A1)", u"C:\\DIR\\A B"},
      {u"\\*_*\\", u"=LEN(A1)", u"5"},
      {u"", u"=LEN(\"[x]\")", u"3"},
      {u"", u"=\"50%\"", u"50%"},
      {u"7", u"=\"A1 B2:B3 Above\"", u"A1 B2:B3 Above"},
      {u"7", u"=LEN(\"A1\")+A1", u"9"},
      {u"\u87ba\u6813", u"=A1&\"\u53f7\"", u"\u87ba\u6813\u53f7"},
      {u"", u"=LEN(\"\")", u"0"},
      {u"", u"=\"\"&\"x\"&\"\"", u"x"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Formula));
    SCOPED_TRACE(plat::UnicodeToAnsi(C.A1));
    Grid->Cells(0, 0)->SetText(C.A1);
    Grid->Cells(0, 1)->SetText(C.Formula);
    EXPECT_EQ(plat::VarToStr(Grid->Cells(0, 1)->GetFormulaValue()), C.Want);
    EXPECT_EQ(plat::VarToStr(Grid->Evaluate(UnicodeString(C.Formula).substr(1))), C.Want);
    Grid->Cells(0, 1)->SetText(u"");
  }
}

// A formula that reads a formula cell's text value, and a row inserted
// above: the label moves, the same characters inside a quoted text stay.
TEST_F(FormulaTextLiteralsTest, ReadFormulaTextsAndMovedReferencesLeaveQuotedTextsAlone) {
  Grid->Cells(0, 0)->SetText(u"=\"q\"\"]\"");
  Grid->Cells(0, 1)->SetText(u"=LEN(A1)&\"A1\"");
  Grid->RefreshFormula();
  EXPECT_EQ(plat::VarToStr(Grid->Cells(0, 0)->GetFormulaValue()), u"q\"]");
  EXPECT_EQ(plat::VarToStr(Grid->Cells(0, 1)->GetFormulaValue()), u"3A1");
  Grid->InsertRow(0, 1, false);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"=LEN(A2)&\"A1\"");
  Grid->RefreshFormula();
  EXPECT_EQ(plat::VarToStr(Grid->Cells(1, 1)->GetFormulaValue()), u"3A1");
}
