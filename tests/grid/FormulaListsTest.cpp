// Formula bookkeeping: registration, propagation of a change to the
// formulas that read it, full recalculation, cycles, and references across
// structure edits. Evaluations are counted through the grid's OnEvaluate:
// TICK(n) adds one to the count of n and is worth 0.

#include <cmath>
#include <map>

#include "foundation/GridRoutines.h"
#include "foundation/Veltconsts.h"
#include "grid/GridFixture.h"
#include "grid/data/FormulaLists.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "support/Sanitized.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;

namespace {

class FormulaListsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(20, 8);
    Option(vgoAutoCalFormula, true);
    Grid->OnEvaluate = [this](plat::TObject*, const UnicodeString& Name, const std::vector<plat::Variant>& Args, int,
                              plat::Variant& Value, bool& Done) {
      if (Name != u"TICK" || Args.empty()) return;
      ++Ticks[static_cast<int>(Args[0].AsDouble())];
      if (Hostile) Hostile();
      Value = plat::Variant(0);
      Done = true;
    };
  }
  TCellInfo* At(const char* Label) {
    int Col = -1, Row = -1;
    ParseColRow(Label, Col, Row);
    return Grid->Cells(Row - 1, Col);
  }
  void Set(const char* Label, const UnicodeString& Text) { At(Label)->SetText(Text); }
  double Value(const char* Label) { return At(Label)->GetFormulaValue().AsDouble(); }
  int Dependants(const char* Label) {
    int Col = -1, Row = -1;
    ParseColRow(Label, Col, Row);
    return Grid->GetFormulaLists().DependantCount(Row - 1, Col);
  }
  int TotalTicks() const {
    int N = 0;
    for (const auto& [K, V] : Ticks) N += V;
    return N;
  }
  std::map<int, int> Ticks;
  std::function<void()> Hostile;
};

}  // namespace

TEST_F(FormulaListsTest, RegistrationFollowsTheReferencesOfTheText) {
  struct {
    const char16_t* Formula;
    std::vector<const char*> Read;     // each read by the formula once
    std::vector<const char*> NotRead;
  } Cases[] = {
      {u"=A1+B1", {"A1", "B1"}, {"C1"}},
      {u"=SUM(A1:B2)", {"A1", "B1", "A2", "B2"}, {"C1", "A3"}},
      {u"=SUM(A1 :B2)", {}, {"A1", "B2"}},                 // a space inside a range: nothing
      {u"=LOG10(2)+ATAN2(A1,1)", {"A1"}, {}},              // names before "(" are functions
      {u"=A1+A1*A1", {"A1"}, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Formula));
    Set("H20", C.Formula);
    Set("H20", C.Formula);  // entering the same text again adds nothing
    for (const char* L : C.Read) EXPECT_EQ(Dependants(L), 1) << L;
    for (const char* L : C.NotRead) EXPECT_EQ(Dependants(L), 0) << L;
    Set("H20", u"");
    for (const char* L : C.Read) EXPECT_EQ(Dependants(L), 0) << L << " after the formula went";
  }
  // "Above" below the title rows reads the body cells above the formula.
  Grid->SetTitleRows(1);
  Set("B6", u"=SUM(Above)");
  for (const char* L : {"B2", "B3", "B4", "B5"}) EXPECT_EQ(Dependants(L), 1) << L;
  EXPECT_EQ(Dependants("B1"), 0);
  EXPECT_EQ(Dependants("B6"), 0);
}

TEST_F(FormulaListsTest, AChangeReachesEveryReaderOnceAfterWhatItReads) {
  // B1 =A1, C1 =A1+B1, D1 =B1*2 entered in that order: D1 is reached only
  // through B1, which C1 also reads.
  Set("A1", u"1");
  Set("B1", u"=A1+TICK(2)");
  Set("C1", u"=A1+B1+TICK(3)");
  Set("D1", u"=B1*2+TICK(4)");
  Set("E1", u"=C1+D1+TICK(5)");
  Ticks.clear();
  Set("A1", u"10");
  EXPECT_EQ(Value("B1"), 10);
  EXPECT_EQ(Value("C1"), 20);
  EXPECT_EQ(Value("D1"), 20);
  EXPECT_EQ(Value("E1"), 40);
  EXPECT_EQ(Ticks, (std::map<int, int>{{2, 1}, {3, 1}, {4, 1}, {5, 1}}));
  EXPECT_EQ(Grid->GetFormulaUpdatedList()->GetCount(), 0);
}

TEST_F(FormulaListsTest, OnlyCellsAFormulaReadsNowReachItsReaders) {
  // B1 reads A1; then it is rewritten to read C1 instead: A1 no longer
  // reaches it, C1 does, and a cell nobody reads reaches nothing.
  Set("A1", u"1");
  Set("C1", u"2");
  Set("B1", u"=A1+TICK(1)");
  Ticks.clear();
  Set("D4", u"7");
  EXPECT_EQ(TotalTicks(), 0);
  Set("A1", u"5");
  EXPECT_EQ(Ticks, (std::map<int, int>{{1, 1}}));
  EXPECT_EQ(Value("B1"), 5);

  Set("B1", u"=C1*10+TICK(2)");
  Ticks.clear();
  Set("A1", u"6");
  EXPECT_EQ(TotalTicks(), 0) << "the old reference is gone";
  EXPECT_EQ(Dependants("A1"), 0);
  Set("C1", u"3");
  EXPECT_EQ(Ticks, (std::map<int, int>{{2, 1}}));
  EXPECT_EQ(Value("B1"), 30);
  EXPECT_EQ(At("A1")->GetText(), u"6");
  EXPECT_EQ(At("D4")->GetText(), u"7");
  EXPECT_EQ(Grid->GetFormulaUpdatedList()->GetCount(), 0);
}

TEST_F(FormulaListsTest, ARunningTotalTypedRowByRowEvaluatesEachNewFormulaOnce) {
  const int N = 5000;
  Resize(N, 2);
  Set("A1", u"1");
  for (int R = 1; R < N; ++R)
    Grid->Cells(R, 0)->SetText(u"=A" + plat::IntToStr(R) + u"+1+TICK(" + plat::IntToStr(R) + u")");
  EXPECT_EQ(TotalTicks(), N - 1) << "no formula above the new one is evaluated again";
  EXPECT_EQ(Grid->Cells(N - 1, 0)->GetFormulaValue().AsDouble(), N);
}

TEST_F(FormulaListsTest, AChainInAnyEntryOrderFollowsItsHeadInOnePass) {
  // Entered bottom-up inside an update block, 100,000 links (20,000 under
  // the sanitizer, deeper than any recursion of its larger frames could
  // go): the change at the head costs each link once, with no depth limit.
  const int N = test_support::SanitizedSize(100000, 20000);
  Resize(N, 1);
  Grid->BeginUpdate();
  for (int R = N - 1; R >= 1; --R)
    Grid->Cells(R, 0)->SetText(u"=A" + plat::IntToStr(R) + u"+TICK(0)+1");
  Grid->Cells(0, 0)->SetText(u"1");
  Grid->EndUpdate();
  EXPECT_EQ(Ticks[0], N - 1) << "the recalculation at the end of the block";
  EXPECT_EQ(Grid->Cells(N - 1, 0)->GetFormulaValue().AsDouble(), N);
  Ticks.clear();
  Grid->Cells(0, 0)->SetText(u"5");
  EXPECT_EQ(Ticks[0], N - 1);
  EXPECT_EQ(Grid->Cells(N - 1, 0)->GetFormulaValue().AsDouble(), N + 4);
  // A cell evaluated directly reads what is up to date.
  Ticks.clear();
  Grid->Cells(N - 1, 0)->EvaluateFormula();
  EXPECT_EQ(Ticks[0], 1);
}

TEST_F(FormulaListsTest, ACycleRaisesEndsAndIsRepaired) {
  Set("A1", u"=B1+1");
  try {
    Set("B1", u"=A1+1");
    FAIL() << "no error";
  } catch (const plat::Exception& E) {
    EXPECT_EQ(E.Message(), SCircularReference());
  }
  EXPECT_EQ(Value("A1"), 0);
  EXPECT_EQ(Value("B1"), 0);
  EXPECT_EQ(Grid->GetFormulaUpdatedList()->GetCount(), 0);
  // A full recalculation gives the cycle 0 and raises nothing.
  EXPECT_NO_THROW(Grid->RefreshFormula());
  // Repaired, the same cells propagate again: nothing was left marked as
  // being propagated.
  Set("B1", u"41");
  EXPECT_EQ(Value("A1"), 42);
  Set("B1", u"1");
  EXPECT_EQ(Value("A1"), 2);
}

TEST_F(FormulaListsTest, AFormulaThatFailsStaysAndIsTriedAgain) {
  bool Broken = true;
  Grid->OnEvaluate = [&](plat::TObject*, const UnicodeString& Name, const std::vector<plat::Variant>&, int,
                         plat::Variant& Value, bool& Done) {
    if (Name != u"RATE") return;
    if (Broken) throw plat::Exception(u"rate table missing");
    Value = plat::Variant(3);
    Done = true;
  };
  Set("A1", u"2");
  EXPECT_THROW(Set("B1", u"=A1*RATE(1)"), plat::Exception);
  Set("C1", u"=B1+1");
  EXPECT_EQ(Value("C1"), 1);
  // Dependants that fail keep 0 and do not stop the change.
  EXPECT_NO_THROW(Set("A1", u"4"));
  Broken = false;
  Grid->RefreshFormula();
  EXPECT_EQ(Value("B1"), 12);
  EXPECT_EQ(Value("C1"), 13);
  Set("A1", u"1");
  EXPECT_EQ(Value("C1"), 4) << "its key was released after the failure";
}

TEST_F(FormulaListsTest, RecalculationWaitsForTheBlockAndTheOption) {
  Set("A1", u"1");
  Set("B1", u"=A1+TICK(1)");
  Option(vgoAutoCalFormula, false);
  Ticks.clear();
  Grid->UpdateFormula(false);
  EXPECT_EQ(Ticks[1], 0);
  Grid->BeginUpdate();
  Grid->RefreshFormula();
  EXPECT_EQ(Ticks[1], 0) << "inside an update block";
  Grid->EndUpdate();
  Grid->RefreshFormula();
  EXPECT_EQ(Ticks[1], 1);
}

TEST_F(FormulaListsTest, StructureEditsMoveReferencesAndRecalculate) {
  struct {
    const char16_t* Formula;
    int Kind, Index, Count;
    const char16_t* After;
  } Cases[] = {
      {u"=A1+A2", 1, 0, 2, u"=A3+A4"},
      {u"=LOG10(A1)+B2", 2, 0, 1, u"=LOG10(B1)+C2"},        // the function's name stays
      {u"=A2", 3, 1, 1, u"=#REF!"},                          // a reference of its own
      {u"=SUM(B11:B13)", 3, 11, 1, u"=SUM(B11:B12)"},
      {u"=SUM(B11:B13)", 3, 12, 1, u"=SUM(B11:B12)"},
      {u"=SUM(B11:B13)", 3, 10, 1, u"=SUM(B11:B12)"},
      {u"=SUM(A1:A3)", 3, 0, 1, u"=SUM(A1:A2)"},              // row 1 deleted: stops at row 1
      {u"=SUM(A3:A1)+A1", 3, 0, 1, u"=SUM(A2:A1)+#REF!"},
      {u"=SUM(B2:B2)", 3, 1, 1, u"=SUM(#REF!:#REF!)"},
      {u"=C1+D1", 4, 2, 1, u"=#REF!+C1"},
      {u"= A1 + B1 ", 1, 0, 1, u"= A2 + B2 "},                 // references written with blanks
      {u"=SUM( A1 : A3 )", 3, 0, 1, u"=SUM( A1 : A2 )"},
      {u"=LOG10 (A1)", 2, 0, 1, u"=LOG10 (B1)"},
      {u"= A2 ", 3, 1, 1, u"= #REF! "},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToAnsi(C.Formula) + " kind " + std::to_string(C.Kind));
    EXPECT_EQ(Grid->GetFormulaLists().ShiftReferences(C.Formula, C.Index, C.Count, C.Kind), C.After);
  }
  Show();
  // Through the grid: a deleted row inside a summed range changes the total
  // at once, and a reference to a deleted cell shows the error.
  for (int R = 10; R <= 12; ++R) Grid->Cells(R, 1)->SetText(plat::IntToStr(R));  // B11..B13: 10, 11, 12
  Set("C1", u"=SUM(B11:B13)");
  Set("D1", u"=B12");
  Set("E1", u"=C1*2");
  EXPECT_EQ(Value("E1"), 66);
  Grid->DeleteRow(11);
  EXPECT_EQ(At("C1")->GetText(), u"=SUM(B11:B12)");
  EXPECT_EQ(Value("C1"), 22);
  EXPECT_EQ(Value("E1"), 44) << "readers of a rewritten formula follow it";
  EXPECT_EQ(At("D1")->GetText(), u"=#REF!");
  EXPECT_EQ(Grid->CellPaintText(At("D1")), u"#REF!") << "the cell shows the error";
  Set("F1", u"=D1+1");
  EXPECT_EQ(Grid->CellPaintText(At("F1")), u"#REF!") << "and so do the formulas reading it";
  // Inserted rows keep the values and the registration follows the cells.
  Grid->InsertRow(0, 2, false);
  EXPECT_EQ(Grid->Cells(2, 2)->GetText(), u"=SUM(B13:B14)");
  Grid->Cells(12, 1)->SetText(u"100");
  EXPECT_EQ(Grid->Cells(2, 2)->GetFormulaValue().AsDouble(), 112);
  EXPECT_EQ(Grid->Cells(2, 4)->GetFormulaValue().AsDouble(), 224);
}

TEST_F(FormulaListsTest, HandlersThatEditTheGridMidPassLeaveItWhole) {
  // A reader's evaluation runs a handler that deletes rows, clears cells or
  // releases the form (the last case, which frees the grid once the message
  // loop runs); the pass stops or goes on from what is there.
  Show();
  struct {
    const char* Name;
    std::function<void(TVeltGrid*&)> Act;
  } Handlers[] = {
      {"delete a row", [](TVeltGrid*& G) { G->DeleteRow(2); }},
      {"clear a reader", [](TVeltGrid*& G) { G->Cells(0, 3)->SetText(u""); }},
      {"release the form", [this](TVeltGrid*&) { Form->Release(); }},
  };
  for (const auto& H : Handlers) {
    SCOPED_TRACE(H.Name);
    Set("A1", u"1");
    Set("B1", u"=A1+TICK(1)");
    Set("C1", u"=B1+TICK(2)");
    Set("D1", u"=C1+B1+TICK(3)");
    bool Once = true;
    Hostile = [&] {
      if (!Once) return;
      Once = false;
      H.Act(Grid);
    };
    EXPECT_NO_THROW(Set("A1", u"2"));
    Hostile = nullptr;
    if (std::string(H.Name) == "release the form") {
      plat::HeadlessHost::RunUntilIdle();
      Form = nullptr;
      Grid = nullptr;
    }
    if (Grid) {
      Set("A1", u"3");
      EXPECT_EQ(Grid->GetFormulaUpdatedList()->GetCount(), 0);
    }
  }
}

TEST_F(FormulaListsTest, ARowInsertedInsideARangeRecalculatesItsReaders) {
  // A1..A4 hold -2, -4, -6, -8; an empty row inserted at row 3 grows each
  // range to five cells, the new one counting as 0.
  struct {
    const char16_t* Formula;
    double Before, After;
  } Cases[] = {
      {u"=AVG(A1:A4)", -5, -4},
      {u"=MAX(A1:A4)", -2, 0},
      {u"=MIN(A1:A4)", -8, -8},
      {u"=SUM(A1:A4)", -20, -20},
      {u"=SUM(A1:A4)/5", -4, -4},
      {u"=AVG(A2:A3)", -5, -10.0 / 3},
  };
  Show();
  for (int R = 0; R < 4; ++R) Grid->Cells(R, 0)->SetText(plat::IntToStr(-2 * (R + 1)));
  for (int I = 0; I < static_cast<int>(std::size(Cases)); ++I) {
    Grid->Cells(I, 2)->SetText(Cases[I].Formula);
    EXPECT_EQ(Grid->Cells(I, 2)->GetFormulaValue().AsDouble(), Cases[I].Before) << plat::UnicodeToAnsi(Cases[I].Formula);
  }
  Set("D1", u"=C2*10");  // a reader of a reader follows too
  Grid->InsertRow(2, 1, false);
  // Rows 0 and 1 stay; the formulas from row 2 on moved down by one.
  for (int I = 0; I < static_cast<int>(std::size(Cases)); ++I) {
    const int Row = I < 2 ? I : I + 1;
    SCOPED_TRACE(plat::UnicodeToAnsi(Cases[I].Formula));
    EXPECT_DOUBLE_EQ(Grid->Cells(Row, 2)->GetFormulaValue().AsDouble(), Cases[I].After);
  }
  EXPECT_EQ(Value("D1"), 0);
  // What a full recalculation gives is what the cells already show.
  std::vector<double> Shown;
  for (int R = 0; R <= static_cast<int>(std::size(Cases)); ++R) Shown.push_back(Grid->Cells(R, 2)->GetFormulaValue().AsDouble());
  Grid->RefreshFormula();
  for (int R = 0; R <= static_cast<int>(std::size(Cases)); ++R)
    EXPECT_EQ(Grid->Cells(R, 2)->GetFormulaValue().AsDouble(), Shown[static_cast<std::size_t>(R)]) << R;
}
