// Formula evaluation of one cell: references, ranges, "Above", texts,
// cycles, and what reaches the evaluator.

#include <cmath>

#include "foundation/GridRoutines.h"
#include "foundation/FatExp.h"
#include "foundation/Veltconsts.h"
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class CellFormulaTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(12, 6);
  }
  // Puts texts into cells named by their labels (no formulas are computed
  // while the block is open).
  void Fill(std::initializer_list<std::pair<const char*, const char16_t*>> Cells) {
    Grid->BeginUpdate();
    for (const auto& [Label, Text] : Cells) {
      int Col = -1, Row = -1;
      ParseColRow(Label, Col, Row);
      Grid->Cells(Row - 1, Col)->SetText(Text);
    }
    Grid->EndUpdate();
  }
  TCellInfo* At(const char* Label) {
    int Col = -1, Row = -1;
    ParseColRow(Label, Col, Row);
    return Grid->Cells(Row - 1, Col);
  }
  // Evaluates the cell afresh (no formula cell counts as computed yet).
  plat::Variant Evaluate(const char* Label) {
    Grid->GetFormulaUpdatedList()->Clear();
    TCellInfo* Cell = At(Label);
    Cell->EvaluateFormula();
    return Cell->GetFormulaValue();
  }
  std::string Sent() { return Grid->GetFatExp()->GetText(); }
};

}  // namespace

TEST_F(CellFormulaTest, ReferencesExpandIntoWhatTheEvaluatorReads) {
  struct {
    const char* Formula;
    const char* Sent;  // the text given to the evaluator
    double Value;
  } Cases[] = {
      {"=A1+A2", "3+(-2)", 1},                      // negative numbers are parenthesised
      {"=SUM(A1:A3)", "SUM(3,(-2),0)", 1},          // an empty cell of an all-number range is 0
      {"=SUM(A1:B2)", "SUM(3,10,(-2),0)", 11},      // a rectangle row by row
      {"=SUM(A3:A1)", "SUM(3,(-2),0)", 1},          // corners in any order
      {"=B1*2", "10*2", 20},                        // thousands separators are dropped
      {"=A1 + 4", "3+4", 7},                        // tokens are trimmed
      {"=SUM(Z1:Z4)", "", 0},                       // no such column: "()" gives 0
      {"=C1", "", 5},                               // a formula cell gives its value
      {"=A1+ZZ1", "3+0", 3},                        // a column the grid does not have
  };
  Fill({{"A1", u"3"}, {"A2", u"-2"}, {"B1", u"1,0"}, {"C1", u"=2+3"}});
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Formula);
    Grid->GetFatExp()->SetText("");
    Fill({{"F12", plat::AnsiToUnicode(C.Formula).c_str()}});
    plat::Variant V = Evaluate("F12");
    EXPECT_DOUBLE_EQ(V.AsDouble(), C.Value);
    if (*C.Sent) {
      EXPECT_EQ(Sent(), C.Sent);
    }
    EXPECT_TRUE(At("F12")->GetIsNumber());
  }
}

TEST_F(CellFormulaTest, TextsTurnTheFormulaIntoATextFormula) {
  // One text that is no number makes every empty value an empty literal.
  Fill({{"A1", u"中文"}, {"A3", u"x"}, {"B1", u"=A1&A2&A3"}});
  plat::Variant V = Evaluate("B1");
  EXPECT_EQ(plat::VarToStr(V), u"中文x") << "CJK texts survive the trip through the code page";
  EXPECT_EQ(Sent(), plat::UnicodeToAnsi(u"[中文]+[]+[x]"));
  EXPECT_FALSE(At("B1")->GetIsNumber());
}

TEST_F(CellFormulaTest, AnEmptyCellJoinedByAmpersandIsAnEmptyText) {
  // Joined to a text an empty cell adds nothing; in arithmetic it stays 0,
  // also in the same formula.
  struct {
    const char16_t* Formula;
    const char16_t* Text;  // the text shown, or nullptr for a number
    double Number;
  } Cases[] = {
      {u"=A1&\"x\"", u"x", 0},
      {u"=\"x\"&A1", u"x", 0},
      {u"=A1 & \"x\" & A2", u"x", 0},
      {u"=\"<\"&A1&\">\"", u"<>", 0},
      {u"=A1&B1", u"7", 0},          // an empty cell and a number
      {u"=B1&A1&\"y\"", u"7y", 0},
      {u"=A1+B1", nullptr, 7},       // arithmetic keeps the empty cell as 0
      {u"=SUM(A1:B1)*2", nullptr, 14},
  };
  Fill({{"B1", u"7"}});
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Formula));
    Fill({{"F12", C.Formula}});
    plat::Variant V = Evaluate("F12");
    if (C.Text) {
      EXPECT_EQ(plat::VarToStr(V), C.Text);
      EXPECT_FALSE(At("F12")->GetIsNumber());
    } else {
      EXPECT_DOUBLE_EQ(V.AsDouble(), C.Number);
      EXPECT_TRUE(At("F12")->GetIsNumber());
    }
  }
  // What the cell shows, not only its value.
  Fill({{"C3", u"=A1&\"x\""}});
  EXPECT_EQ(Grid->CellDisplayText(2, 2), u"x");
}

TEST_F(CellFormulaTest, ACharacterTheCodePageCannotHoldIsRefused) {
  Fill({{"A1", u"\u0E01"}});  // a Thai letter, not in code page 936
  Fill({{"B1", u"=A1"}});
  EXPECT_THROW(Evaluate("B1"), plat::Exception);
  EXPECT_EQ(At("B1")->GetFormulaValue().AsDouble(), 0) << "never computed from a \"?\"";
}

TEST_F(CellFormulaTest, AboveStandsForTheCellsAboveInTheColumn) {
  Fill({{"B1", u"1"}, {"B2", u"2"}, {"B3", u"4"}, {"B4", u"=SUM(Above)"}, {"A1", u"=SUM(Above)"},
        {"C1", u"=Above"}});
  EXPECT_DOUBLE_EQ(Evaluate("B4").AsDouble(), 7);
  EXPECT_EQ(Sent(), "SUM(1,2,4)");
  EXPECT_DOUBLE_EQ(Evaluate("A1").AsDouble(), 0) << "row 0 has nothing above";
  EXPECT_DOUBLE_EQ(Evaluate("C1").AsDouble(), 0);
  // "Aboveground" is no keyword.
  Fill({{"E3", u"=SUM(Aboveground)"}});
  Evaluate("E3");
  EXPECT_EQ(Sent(), "SUM(Aboveground)");
}

TEST_F(CellFormulaTest, MalformedRangesEndQuietlyWithZero) {
  const char16_t* Formulas[] = {
      u"=A1:A2",        // no delimiter before the colon
      u"=SUM(A1:3)",    // a number as a corner
      u"=SUM(A1 :A2)",  // a blank inside the range
  };
  Fill({{"A1", u"5"}});
  for (const char16_t* F : Formulas) {
    SCOPED_TRACE(plat::UnicodeToAnsi(F));
    Grid->GetFatExp()->SetText("untouched");
    Fill({{"C5", F}});
    EXPECT_DOUBLE_EQ(Evaluate("C5").AsDouble(), 0);
    EXPECT_EQ(Sent(), "untouched") << "the evaluator is not asked";
  }
  // A colon inside a quoted text is part of the text, no range.
  Fill({{"C5", u"=\"12:30\""}});
  EXPECT_EQ(plat::VarToStr(Evaluate("C5")), u"12:30");
}

TEST_F(CellFormulaTest, HiddenRowsAndOtherRowKindsAreLeftOut) {
  Fill({{"A1", u"1"}, {"A2", u"10"}, {"A3", u"100"}});
  Grid->SetRowVisible(1, false);
  Fill({{"B1", u"=SUM(A1:A3)"}, {"B2", u"=A2+1"}});
  EXPECT_DOUBLE_EQ(Evaluate("B1").AsDouble(), 101);
  EXPECT_DOUBLE_EQ(Evaluate("B2").AsDouble(), 1) << "a hidden row named alone is the empty value";
  // Rows 6 and 7 grouped by column A, with sums of column C in the footer
  // and grand-total rows: 6 header, 7-8 data, 9 footer, 10 grand total.
  Fill({{"A6", u"k"}, {"A7", u"k"}, {"C6", u"1"}, {"C7", u"100"}});
  Grid->Columns(2)->SetFormulaType(ftSum);
  Grid->SetSortBeginRow(5);
  Grid->SetSortEndRow(6);
  Grid->Group(u"0", -1, true);
  Grid->ExpandAllNode();
  ASSERT_EQ(Grid->RowType(5), 1);
  ASSERT_EQ(Grid->RowType(8), 2);
  ASSERT_EQ(Grid->RowType(9), 3);
  ASSERT_TRUE(Grid->GetRowVisible(8));
  ASSERT_DOUBLE_EQ(Grid->PeekCell(8, 2)->GetFormulaValue().AsDouble(), 101) << "the footer holds a value";
  Fill({{"E1", u"=SUM(C6:C10)"}, {"E2", u"=C9+C8"}});
  EXPECT_DOUBLE_EQ(Evaluate("E1").AsDouble(), 101) << "only ordinary rows give values";
  EXPECT_DOUBLE_EQ(Evaluate("E2").AsDouble(), 100) << "a footer row named alone is the empty value";
}

TEST_F(CellFormulaTest, ACycleIsReportedAndLeavesNothingBehind) {
  Fill({{"A1", u"=B1+1"}, {"B1", u"=A1+1"}, {"C1", u"=C1"}});
  try {
    Evaluate("A1");
    FAIL() << "no error";
  } catch (const plat::Exception& E) {
    EXPECT_EQ(E.Message(), SCircularReference());
  }
  EXPECT_THROW(Evaluate("C1"), plat::Exception) << "a cell naming itself";
  // Once the cycle is broken the same cells compute: nothing was left in the
  // list of evaluations in progress.
  Fill({{"B1", u"41"}});
  EXPECT_DOUBLE_EQ(Evaluate("A1").AsDouble(), 42);
}

TEST_F(CellFormulaTest, LongChainsComputeWithoutADepthLimit) {
  Resize(1000, 2);
  Grid->BeginUpdate();
  Grid->Cells(0, 0)->SetText(u"1");
  for (int R = 1; R < 1000; ++R)
    Grid->Cells(R, 0)->SetText(u"=A" + plat::IntToStr(R) + u"+1");
  Grid->EndUpdate();
  Grid->GetFormulaUpdatedList()->Clear();
  TCellInfo* Last = Grid->Cells(999, 0);
  Last->EvaluateFormula();
  EXPECT_DOUBLE_EQ(Last->GetFormulaValue().AsDouble(), 1000);

  Resize(20000, 1);
  Grid->BeginUpdate();
  Grid->Cells(0, 0)->SetText(u"1");
  for (int R = 1; R < 20000; ++R)
    Grid->Cells(R, 0)->SetText(u"=A" + plat::IntToStr(R) + u"+1");
  Grid->EndUpdate();
  Grid->GetFormulaUpdatedList()->Clear();
  Grid->Cells(19999, 0)->EvaluateFormula();
  EXPECT_DOUBLE_EQ(Grid->Cells(19999, 0)->GetFormulaValue().AsDouble(), 20000) << "no depth limit, no stack overflow";
}

TEST_F(CellFormulaTest, WhatTheEvaluatorCannotReadPassesThrough) {
  // A label beside a comparison sign is not replaced, and the evaluator has
  // no comparisons: the formula raises its parse error.
  Fill({{"A1", u"5"}, {"B1", u"=A1>4"}});
  EXPECT_THROW(Evaluate("B1"), plat::Exception);
  EXPECT_EQ(Sent(), "A1>4");
  EXPECT_DOUBLE_EQ(At("B1")->GetFormulaValue().AsDouble(), 0);
  // A name followed by "(" is a function, even one that looks like a label.
  Fill({{"B2", u"=LOG10(100)+ATAN2(1,1)"}});
  EXPECT_DOUBLE_EQ(Evaluate("B2").AsDouble(), 2 + std::atan2(1.0, 1.0));
  EXPECT_EQ(Sent(), "LOG10(100)+ATAN2(1,1)");
}

TEST_F(CellFormulaTest, OnlyFormulaTextsOfPlainCellsEvaluate) {
  Fill({{"A1", u"2"}});
  TCellInfo* Rich = At("B1");
  Rich->SetCellType(ctRichEdit);
  Fill({{"B1", u"=A1*3"}});
  EXPECT_DOUBLE_EQ(Evaluate("B1").AsDouble(), 0);
  EXPECT_EQ(Rich->GetData()->FFormulaValue.VarType(), plat::varInteger);
  // Assigning a formula outside an update block computes it at once.
  At("C1")->SetText(u"=A1*3");
  EXPECT_DOUBLE_EQ(At("C1")->GetFormulaValue().AsDouble(), 6);
  At("D1")->SetText(u"==A1");
  EXPECT_EQ(At("D1")->GetData(), nullptr) << "\"==\" starts no formula";
}
