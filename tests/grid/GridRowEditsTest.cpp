// Row edits and sorts on sheets of thousands of rows, across the cell
// list's runs: every other row keeps its texts, formulas and merged areas
// follow their cells, every cell answers the row it sits in.

#include <algorithm>
#include <random>
#include <vector>

#include "grid/GridFixture.h"

using namespace velt;
using velt::testing::GridFixture;
using plat::UnicodeString;

namespace {

constexpr int kRows = 9000;
constexpr int kCols = 4;
// Rows the edits below never delete: two numbers, the formula adding them,
// a formula above them and a merged area between.
constexpr int kRefA = 6000, kRefB = 6001, kMerge = 7000, kSum = 8000, kTwice = 10;

class GridRowEditsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(kRows, kCols);
    Grid->BeginUpdate();
    for (int R = 0; R < kRows; R += 5) Grid->Cells(R, R % kCols)->SetText(Label(R));
    Grid->Cells(kRefA, 0)->SetText(u"3");
    Grid->Cells(kRefB, 0)->SetText(u"4");
    Grid->Cells(kSum, 3)->SetText(u"=A6001+A6002");
    Grid->Cells(kTwice, 3)->SetText(u"=A6002*2");
    Grid->EndUpdate();
    Grid->MergeCells(kMerge, 1, kMerge + 2, 2);
    for (int R = 0; R < kRows; ++R) Origin.push_back(R);
  }
  static UnicodeString Label(int R) { return u"r" + plat::IntToStr(R); }
  // What row R of the sheet as it was first held at column C.
  static UnicodeString First(int R, int C) {
    if (R == kRefA && C == 0) return u"3";
    if (R == kRefB && C == 0) return u"4";
    if (R == kSum && C == 3) return u"=A6001+A6002";
    if (R == kTwice && C == 3) return u"=A6002*2";
    return R % 5 == 0 && R % kCols == C ? Label(R) : UnicodeString();
  }
  int Now(int FirstRow) const {
    auto It = std::find(Origin.begin(), Origin.end(), FirstRow);
    return It == Origin.end() ? -1 : static_cast<int>(It - Origin.begin());
  }
  static UnicodeString Ref(int Row) { return u"A" + plat::IntToStr(Row + 1); }
  void Insert(int At, int N) {
    Grid->InsertRow(At, N, false);
    Origin.insert(Origin.begin() + At, static_cast<size_t>(N), -1);
  }
  void Delete(int At, int N) {
    Grid->DeleteRows(At, N);
    Origin.erase(Origin.begin() + At, Origin.begin() + At + N);
  }
  // Every row holds what it held before the edits, each cell in its own
  // slot; the formulas name their cells where they are now and add up; the
  // merged area sits on its rows.
  void ExpectEverythingFollowed() {
    ASSERT_EQ(Grid->GetRows(), static_cast<int>(Origin.size()));
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < kCols; ++C) {
        const int From = Origin[static_cast<size_t>(R)];
        TCellInfo* Cell = Grid->PeekCell(R, C);
        const UnicodeString Want = From < 0 ? UnicodeString() : First(From, C);
        // The formulas' texts name where their cells are now: checked below.
        if (C == 3 && (From == kSum || From == kTwice)) continue;
        ASSERT_EQ(Cell ? Cell->GetText() : UnicodeString(), Want) << "row " << R << " (was " << From << ") col " << C;
        if (!Cell) continue;
        ASSERT_EQ(Cell->GetRow(), R);
        ASSERT_EQ(Cell->GetCol(), C);
      }
    const int A = Now(kRefA), B = Now(kRefB), Sum = Now(kSum), Twice = Now(kTwice), M = Now(kMerge);
    ASSERT_TRUE(A >= 0 && B >= 0 && Sum >= 0 && Twice >= 0 && M >= 0);
    TCellInfo* SumCell = Grid->PeekCell(Sum, 3);
    EXPECT_EQ(SumCell->GetText(), u"=" + Ref(A) + u"+" + Ref(B));
    SumCell->EvaluateFormula();
    EXPECT_DOUBLE_EQ(SumCell->GetFormulaValue().AsDouble(), 7);
    TCellInfo* TwiceCell = Grid->PeekCell(Twice, 3);
    EXPECT_EQ(TwiceCell->GetText(), u"=" + Ref(B) + u"*2");
    TwiceCell->EvaluateFormula();
    EXPECT_DOUBLE_EQ(TwiceCell->GetFormulaValue().AsDouble(), 8);
    TCellInfo* Owner = Grid->PeekCell(M, 1);
    ASSERT_NE(Owner, nullptr);
    EXPECT_EQ(Owner->GetRows(), 3);
    EXPECT_EQ(Owner->GetCols(), 2);
    for (int R = M; R <= M + 2; ++R)
      for (int C = 1; C <= 2; ++C) {
        if (R == M && C == 1) continue;
        TCellInfo* Covered = Grid->PeekCell(R, C);
        ASSERT_NE(Covered, nullptr) << R << "," << C;
        EXPECT_EQ(Covered->GetMergeRow(), M) << R << "," << C;
        EXPECT_EQ(Covered->GetMergeCol(), 1) << R << "," << C;
      }
    EXPECT_EQ(Grid->GetMergeCells()->GetCount(), 1);
  }
  std::vector<int> Origin;
};

}  // namespace

TEST_F(GridRowEditsTest, InsertsAndDeletesAcrossTheListsRunsMoveOnlyTheRowsBelow) {
  struct Edit {
    const char* What;
    bool Insert;
    int At;  // negative: from the end (-1 = the last row)
    int Count;
  };
  const Edit Edits[] = {
      {"one row at the top", true, 0, 1},
      {"three rows at a run's start", true, 2048, 3},
      {"one row deleted near the top", false, 100, 1},
      {"more rows than a run holds", true, 4095, 5000},
      {"rows deleted across runs", false, 1000, 4000},
      {"rows deleted between the numbers and their sum", false, 2500, 7},
      {"rows inserted between the merged area and the sum", true, 3000, 40},
      {"rows inserted before the last row", true, -1, 2},
      {"the last row deleted", false, -1, 1},
      {"rows deleted below everything", false, -300, 200},
      {"one row above the formula at the top", true, 5, 1},
  };
  ASSERT_NO_FATAL_FAILURE(ExpectEverythingFollowed());
  for (const Edit& E : Edits) {
    SCOPED_TRACE(E.What);
    const int At = E.At < 0 ? Grid->GetRows() + E.At : E.At;
    if (E.Insert)
      Insert(At, E.Count);
    else
      Delete(At, E.Count);
    ASSERT_NO_FATAL_FAILURE(ExpectEverythingFollowed());
  }
}

TEST_F(GridRowEditsTest, SortingAcrossRunsKeepsEachRowsCellsTogether) {
  // A sheet of its own: a number key per row, its pair text beside it.
  Grid->Clear();
  Resize(7000, 2);
  std::mt19937 Rng(7);
  std::vector<int> Keys(7000);
  for (int& K : Keys) K = std::uniform_int_distribution<int>(0, 999999)(Rng);
  Grid->BeginUpdate();
  for (int R = 0; R < 7000; ++R) {
    Grid->Cells(R, 0)->SetText(plat::IntToStr(Keys[static_cast<size_t>(R)]));
    if (R % 3 == 0) Grid->Cells(R, 1)->SetText(u"p" + plat::IntToStr(Keys[static_cast<size_t>(R)]));
  }
  Grid->EndUpdate();
  for (bool Up : {false, true}) {
    SCOPED_TRACE(Up ? "up" : "down");
    Grid->Sort(0, Up);
    double Last = Up ? -1 : 1e9;
    for (int R = 0; R < 7000; ++R) {
      TCellInfo* Key = Grid->PeekCell(R, 0);
      ASSERT_NE(Key, nullptr) << R;
      ASSERT_EQ(Key->GetRow(), R);
      const double V = Key->GetAsFloat();
      ASSERT_TRUE(Up ? V >= Last : V <= Last) << "row " << R;
      Last = V;
      if (TCellInfo* Pair = Grid->PeekCell(R, 1)) {
        ASSERT_EQ(Pair->GetRow(), R);
        ASSERT_EQ(Pair->GetText(), u"p" + Key->GetText()) << "row " << R;
      }
    }
    EXPECT_EQ(Grid->GetCellList()->CellCount(), 7000 + 2334);
  }
}
