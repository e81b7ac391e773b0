// The grid's Evaluate: an expression against the current cell values, and
// exactly the text the expression evaluator receives.

#include <cmath>

#include "foundation/GridRoutines.h"
#include "foundation/FatExp.h"
#include "grid/GridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;

namespace {

class GridEvaluateTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(12, 8);
  }
  void Fill(const std::vector<std::pair<const char*, const char16_t*>>& Cells) {
    Grid->BeginUpdate();
    for (const auto& [Label, Text] : Cells) {
      int Col = -1, Row = -1;
      ParseColRow(Label, Col, Row);
      Grid->Cells(Row - 1, Col)->SetText(Text);
    }
    Grid->EndUpdate();
  }
  std::string Sent() { return Grid->GetFatExp()->GetText(); }
};

}  // namespace

TEST_F(GridEvaluateTest, TheEvaluatorReceivesValuesAsTexts) {
  struct {
    std::vector<std::pair<const char*, const char16_t*>> Cells;
    const char16_t* Text;
    const char* Sent;  // "" when the evaluator is not called
    double Value;
  } Cases[] = {
      {{{"A1", u"1"}, {"A3", u"-2"}}, u"SUM(A1:A3)", "SUM(1,0,(-2))", -1},
      {{{"A1", u"1"}, {"A2", u"1,234"}}, u"A1+A2", "1+1234", 1235},
      {{{"A1", u"2"}}, u"A1 * 3", "2*3", 6},
      {{{"A1", u"100"}}, u"LOG10(A1)+ATAN2(1,1)", "LOG10(100)+ATAN2(1,1)", 2 + std::atan2(1.0, 1.0)},
      {{{"A1", u"1"}}, u"A1:B2", "", 0},                 // a range outside any call
      {{{"A1", u"1"}}, u"SUM(A1:1)", "", 0},             // a part that is no label
      {{{"C1", u"=2+5"}}, u"C1*2", "7*2", 14},          // a formula cell's stored value
      {{}, u"SUM(Z1:Z3)", "", 0},                        // nothing in the grid: an empty call
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Text));
    Grid->Clear();
    Resize(12, 8);
    Fill(C.Cells);
    Grid->GetFatExp()->SetText("");
    plat::Variant V = Grid->Evaluate(C.Text);
    EXPECT_DOUBLE_EQ(V.AsDouble(), C.Value);
    EXPECT_EQ(Sent(), C.Sent);
  }
}

TEST_F(GridEvaluateTest, TextsBecomeBracketedLiterals) {
  Fill({{"A1", u"1"}, {"A2", u"abc"}, {"A3", u"-2"}, {"B1", u"x"}, {"C1", u"y"}});
  Grid->GetFatExp()->SetText("");
  try {
    Grid->Evaluate(u"SUM(A1:A4)");
  } catch (const plat::Exception&) {
    // the evaluator may refuse a text in a sum; the text it got is the point
  }
  EXPECT_EQ(Sent(), "SUM(1,[abc],(-2),[])") << "with one text, empty cells are empty texts";
  EXPECT_EQ(plat::VarToStr(Grid->Evaluate(u"B1&C1")), u"xy");
  EXPECT_EQ(Sent(), "[x]+[y]");
  EXPECT_TRUE(TCustomVeltGrid::IsStringValue(Grid->Evaluate(u"B1&C1")));
  EXPECT_FALSE(TCustomVeltGrid::IsStringValue(Grid->Evaluate(u"A1")));
}

TEST_F(GridEvaluateTest, HiddenAndMergedCellsAndTheRowSelectMode) {
  Fill({{"A1", u"1"}, {"A2", u"2"}, {"A3", u"4"}, {"F6", u"100"}, {"A6", u"1"}, {"B7", u"2"}});
  Grid->SetRowHeight(1, 0);
  EXPECT_DOUBLE_EQ(Grid->Evaluate(u"SUM(A1:A3)").AsDouble(), 5) << "a hidden row is left out";
  EXPECT_DOUBLE_EQ(Grid->Evaluate(u"A2+1").AsDouble(), 1) << "named alone it is empty";
  for (int R = 0; R < 3; ++R) Grid->SetRowHeight(R, 0);
  Grid->GetFatExp()->SetText("");
  EXPECT_DOUBLE_EQ(Grid->Evaluate(u"SUM(A1:A3)").AsDouble(), 0);
  EXPECT_EQ(Sent(), "") << "all hidden: an empty call, the evaluator is not asked";
  // The row-select mode widens selections, not formula ranges.
  Option(vgoRowSelect, true);
  EXPECT_DOUBLE_EQ(Grid->Evaluate(u"SUM(A6:B8)").AsDouble(), 3);
  Fill({{"C1", u"=SUM(A6:B8)"}});
  Grid->RefreshFormula();
  EXPECT_DOUBLE_EQ(Grid->Cells(0, 2)->GetFormulaValue().AsDouble(), 3);
}

TEST_F(GridEvaluateTest, AboveAndNamesPassUnchanged) {
  Fill({{"A1", u"1"}});
  try {
    Grid->Evaluate(u"SUM(Above)+Total");
  } catch (const plat::Exception&) {
    // what the evaluator makes of the names is its own business
  }
  EXPECT_EQ(Sent(), "SUM(Above)+Total");
}

// Text functions over cells and quoted texts give what the evaluator gives
// for the same call with the values written in: a literal argument is no
// empty call.
TEST_F(GridEvaluateTest, TextFunctionsOverTextsGiveTheEvaluatorsAnswers) {
  Fill({{"A1", u"bolt"}, {"A2", u"  pad  "}, {"A3", u"Nut"}, {"A4", u"()"}});
  struct TCase {
    const char16_t* Formula;  // in column B
    const char* Direct;       // the same call handed to the evaluator itself
  } Cases[] = {
      {u"=LEN(A1)", "LEN([bolt])"},
      {u"=LEN(\"abc\")", "LEN([abc])"},
      {u"=UPPER(A1)", "UPPER([bolt])"},
      {u"=LOWER(A3)", "LOWER([Nut])"},
      {u"=TRIM(A2)", "TRIM([  pad  ])"},
      {u"=LEFT(A1,2)", "LEFT([bolt],2)"},
      {u"=MID(A3,2,2)", "MID([Nut],2,2)"},
      {u"=CONCATENATE(A1,\"-\",A3)", "CONCATENATE([bolt],[-],[Nut])"},
      {u"=LEN(A4)", "LEN([()])"},
      {u"=LEN(\"\")", "LEN([])"},
      {u"=UPPER(\"x\")&LEN(A1)", "UPPER([x])+LEN([bolt])"},
  };
  int Row = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Formula));
    TFatExpression Own(nullptr);
    Own.SetText(C.Direct);
    const plat::Variant Want = Own.GetValue();
    Grid->Cells(Row, 1)->SetText(C.Formula);
    const plat::Variant Got = Grid->Cells(Row, 1)->GetFormulaValue();
    EXPECT_EQ(plat::VarToStr(Got), plat::VarToStr(Want));
    EXPECT_EQ(plat::VarToStr(Grid->Evaluate(UnicodeString(C.Formula).substr(1))), plat::VarToStr(Want));
    ++Row;
  }
  // An empty call outside the texts still gives 0.
  Grid->GetFatExp()->SetText("");
  EXPECT_DOUBLE_EQ(Grid->Evaluate(u"LEN(A1)+SUM()").AsDouble(), 0);
  EXPECT_EQ(Sent(), "");
}
