// Moving blocks of rows and columns: cells, sizes, merged blocks, the sort
// mark, formula references and data-aware rows, checked against a model of
// where each original row and column should be.

#include <climits>
#include <numeric>
#include <random>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"

using namespace velt;
using plat::UnicodeString;
using velt::testing::GridFixture;

namespace {

UnicodeString Label(int R, int C) { return plat::Utf8ToUnicode(std::to_string(R) + "," + std::to_string(C)); }

// Where a block move sends each index: the model the grid must agree with.
void ModelMove(std::vector<int>& Order, int From, int Count, int To) {
  std::vector<int> Block(Order.begin() + From, Order.begin() + From + Count);
  Order.erase(Order.begin() + From, Order.begin() + From + Count);
  int At = From > To ? To : To - Count + 1;
  Order.insert(Order.begin() + At, Block.begin(), Block.end());
}

class MoveRowsColsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(8, 7);
  }
  void LabelAll() {
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) Grid->Cells(R, C)->SetText(Label(R, C));
  }
  UnicodeString Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : UnicodeString(u"-");
  }
  // Every cell object sits in its own slot, and the running totals add up.
  void ExpectConsistent() {
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C)
        if (TCellInfo* Cell = Grid->PeekCell(R, C)) {
          ASSERT_EQ(Cell->GetRow(), R);
          ASSERT_EQ(Cell->GetCol(), C);
        }
    int Sum = 0;
    for (int R = 0; R < Grid->GetRows(); ++R) ASSERT_EQ(Grid->GetRowsH(R), Sum += Grid->GetRowHeight(R));
    Sum = 0;
    for (int C = 0; C < Grid->GetCols(); ++C) {
      ASSERT_EQ(Grid->Columns(C)->GetIndex(), C);
      ASSERT_EQ(Grid->GetColsW(C), Sum += Grid->GetColWidth(C));
    }
  }
  // Every merged block's covered positions point at their owner, and no
  // covered position lies outside a block.
  void ExpectMergesSound() {
    std::vector<int> CoveredBy(static_cast<size_t>(Grid->GetRows() * Grid->GetCols()), -1);
    TObjList* List = Grid->GetMergeCells();
    for (int I = 0; I < List->GetCount(); ++I) {
      auto* Owner = static_cast<TCellInfo*>(List->Get(I));
      ASSERT_TRUE(Owner->GetNeedDraw());
      for (int R = Owner->GetRow(); R < Owner->GetRow() + Owner->GetRows(); ++R)
        for (int C = Owner->GetCol(); C < Owner->GetCol() + Owner->GetCols(); ++C) {
          if (R == Owner->GetRow() && C == Owner->GetCol()) continue;
          TCellInfo* Cell = Grid->PeekCell(R, C);
          ASSERT_NE(Cell, nullptr);
          ASSERT_FALSE(Cell->GetNeedDraw()) << R << "," << C;
          ASSERT_EQ(Cell->GetMergeRow(), Owner->GetRow());
          ASSERT_EQ(Cell->GetMergeCol(), Owner->GetCol());
          CoveredBy[static_cast<size_t>(R * Grid->GetCols() + C)] = I;
        }
    }
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C)
        if (TCellInfo* Cell = Grid->PeekCell(R, C); Cell && !Cell->GetNeedDraw()) {
          ASSERT_NE(CoveredBy[static_cast<size_t>(R * Grid->GetCols() + C)], -1) << "orphan at " << R << "," << C;
        }
  }
};

TEST_F(MoveRowsColsTest, BadArgumentsChangeNothing) {
  LabelAll();
  const int Cols = Grid->GetCols(), Rows = Grid->GetRows();
  struct Case {
    int From, Count, To;
    bool Result;
  } Cases[] = {
      {2, 1, 2, true},         {2, 3, 3, false},        {0, 1, Cols, false},     {0, 0, 3, false},
      {0, -1, 3, false},       {1, INT_MAX, 0, false},  {3, INT_MAX - 2, 0, false}, {-1, 1, 3, false},
      {2, 1, -1, false},       {6, 3, 0, false},        {INT_MAX, 1, 0, false},  {2, 2, 3, false},
      {1, 1, INT_MIN, false},
  };
  int Events = 0;
  Grid->OnColMoved = [&](plat::TObject*, int) { ++Events; };
  Grid->OnRowMoved = [&](plat::TObject*, int) { ++Events; };
  for (const Case& K : Cases) {
    EXPECT_EQ(Grid->MoveCol(K.From, K.Count, K.To), K.Result) << K.From << " " << K.Count << " " << K.To;
    int RowTo = K.To == Cols ? Rows : K.To;
    EXPECT_EQ(Grid->MoveRow(K.From, K.Count, RowTo), K.Result) << K.From << " " << K.Count << " " << RowTo;
  }
  EXPECT_EQ(Events, 0);
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) ASSERT_EQ(Text(R, C), Label(R, C));
  // A grid without rows or columns moves nothing.
  Resize(0, 3);
  EXPECT_FALSE(Grid->MoveCol(0, 1, 2));
  EXPECT_FALSE(Grid->MoveRow(0, 1, 2));
}

TEST_F(MoveRowsColsTest, RandomMovesAgreeWithAModel) {
  LabelAll();
  for (int C = 0; C < Grid->GetCols(); ++C) Grid->SetColWidth(C, 40 + C);
  for (int R = 0; R < Grid->GetRows(); ++R) Grid->SetRowHeight(R, 15 + R);
  std::vector<int> RowOrder(static_cast<size_t>(Grid->GetRows())), ColOrder(static_cast<size_t>(Grid->GetCols()));
  std::iota(RowOrder.begin(), RowOrder.end(), 0);
  std::iota(ColOrder.begin(), ColOrder.end(), 0);
  std::mt19937 Rng(12345);
  for (int Step = 0; Step < 200; ++Step) {
    bool Rows = Rng() % 2;
    int N = Rows ? Grid->GetRows() : Grid->GetCols();
    int Count = 1 + static_cast<int>(Rng() % 3);
    int From = static_cast<int>(Rng() % static_cast<unsigned>(N - Count + 1));
    int To = static_cast<int>(Rng() % static_cast<unsigned>(N));
    bool Expected = From == To || To < From || To > From + Count - 1;
    bool Done = Rows ? Grid->MoveRow(From, Count, To) : Grid->MoveCol(From, Count, To);
    ASSERT_EQ(Done, Expected);
    if (Done && From != To) ModelMove(Rows ? RowOrder : ColOrder, From, Count, To);
  }
  for (int R = 0; R < Grid->GetRows(); ++R) {
    ASSERT_EQ(Grid->GetRowHeight(R), 15 + RowOrder[static_cast<size_t>(R)]);
    for (int C = 0; C < Grid->GetCols(); ++C)
      ASSERT_EQ(Text(R, C), Label(RowOrder[static_cast<size_t>(R)], ColOrder[static_cast<size_t>(C)]));
  }
  for (int C = 0; C < Grid->GetCols(); ++C) ASSERT_EQ(Grid->GetColWidth(C), 40 + ColOrder[static_cast<size_t>(C)]);
  ExpectConsistent();
}

TEST_F(MoveRowsColsTest, BlocksLandBeforeTheTargetMovingLeftAndOnItMovingRight) {
  LabelAll();
  ASSERT_TRUE(Grid->MoveCol(4, 2, 1));  // columns 4, 5 before column 1
  EXPECT_EQ(Text(0, 1), Label(0, 4));
  EXPECT_EQ(Text(0, 2), Label(0, 5));
  EXPECT_EQ(Text(0, 3), Label(0, 1));
  ASSERT_TRUE(Grid->MoveRow(0, 2, 5));  // rows 0, 1 end on row 5
  EXPECT_EQ(Text(4, 0), Label(0, 0));
  EXPECT_EQ(Text(5, 0), Label(1, 0));
  EXPECT_EQ(Text(0, 0), Label(2, 0));
  ExpectConsistent();
}

TEST_F(MoveRowsColsTest, MergedBlocksMoveWholeOrAreCutAtTheSeams) {
  LabelAll();
  Grid->MergeCells(0, 1, 1, 2);  // inside the moved block
  Grid->MergeCells(2, 3, 2, 5);  // straddles the gap the block lands in
  Grid->MergeCells(4, 0, 4, 1);  // reaches into the moved block from the left
  Grid->MergeCells(6, 5, 7, 6);  // untouched, right of everything
  ASSERT_TRUE(Grid->MoveCol(1, 2, 4));  // columns 1, 2 end on column 4
  ExpectMergesSound();
  ExpectConsistent();
  TCellInfo* Moved = Grid->PeekCell(0, 3);
  ASSERT_NE(Moved, nullptr);
  EXPECT_EQ(Moved->GetText(), Label(0, 1));
  EXPECT_EQ(Moved->GetCols(), 2);
  EXPECT_EQ(Moved->GetRows(), 2) << "a block inside the moved columns travels whole";
  // Old columns 3, 4 (now 1, 2) kept their part of the straddling block;
  // old column 5 stayed where it was, on the far side of the landed block.
  EXPECT_EQ(Grid->PeekCell(2, 1)->GetCols(), 2);
  EXPECT_TRUE(Grid->PeekCell(2, 5)->GetNeedDraw());
  EXPECT_EQ(Grid->PeekCell(6, 5)->GetCols(), 2);
  // Moving left into a block that straddles the landing gap.
  ASSERT_TRUE(Grid->MoveCol(6, 1, 5));
  ExpectMergesSound();
  ExpectConsistent();
}

TEST_F(MoveRowsColsTest, RandomMovesOverMergedBlocksKeepThemSound) {
  LabelAll();
  std::mt19937 Rng(777);
  for (int Step = 0; Step < 150; ++Step) {
    if (Step % 10 == 0) {
      int R = static_cast<int>(Rng() % 7), C = static_cast<int>(Rng() % 6);
      Grid->MergeCells(R, C, R + static_cast<int>(Rng() % 2), C + 1);
    }
    bool Rows = Rng() % 2;
    int N = Rows ? Grid->GetRows() : Grid->GetCols();
    int Count = 1 + static_cast<int>(Rng() % 2);
    int From = static_cast<int>(Rng() % static_cast<unsigned>(N - Count + 1));
    int To = static_cast<int>(Rng() % static_cast<unsigned>(N));
    if (Rows)
      Grid->MoveRow(From, Count, To);
    else
      Grid->MoveCol(From, Count, To);
    ExpectMergesSound();
    if (HasFatalFailure()) return;
  }
  ExpectConsistent();
}

TEST_F(MoveRowsColsTest, FormulaReferencesFollowTheCells) {
  Resize(12, 5);
  Grid->Cells(0, 2)->SetText(u"=A1+B1");
  Grid->Cells(1, 2)->SetText(u"=SUM(B1:C1)*2");
  Grid->Cells(2, 2)->SetText(u"=SUM(A1:D1)");
  ASSERT_TRUE(Grid->MoveCol(1, 1, 0));  // B before A
  EXPECT_EQ(Grid->PeekCell(0, 2)->GetText(), u"=B1+A1") << "still the same two cells";
  EXPECT_EQ(Grid->PeekCell(1, 2)->GetText(), u"=SUM(A1:C1)*2") << "B is now A; C stays";
  EXPECT_EQ(Grid->PeekCell(2, 2)->GetText(), u"=SUM(A1:D1)") << "a permutation inside a range keeps its ends";

  // Function names that look like cells are calls, not references. (The
  // text is stored without being computed.)
  Grid->BeginUpdate();
  Grid->Cells(0, 4)->SetText(u"=LOG10(A10)+ATAN2(B2,C3)+A10");
  Grid->EndUpdate();
  ASSERT_TRUE(Grid->MoveRow(9, 1, 5));  // row 10 moves up to row 6
  EXPECT_EQ(Grid->PeekCell(0, 4)->GetText(), u"=LOG10(A6)+ATAN2(B2,C3)+A6");
  ASSERT_TRUE(Grid->MoveRow(0, 1, 3));  // row 1 (the formula's own) down to row 4
  EXPECT_EQ(Grid->PeekCell(3, 4)->GetText(), u"=LOG10(A6)+ATAN2(B1,C2)+A6") << "rows 2, 3 moved up by one";
}

// References are found as the evaluator reads them: with blanks around
// them, joined by "&", in spaced ranges; a name before "(" is a call even
// with a blank between. The values computed before and after the move agree.
TEST_F(MoveRowsColsTest, ReferencesWrittenWithBlanksFollowTheCells) {
  Resize(12, 6);
  Grid->Cells(0, 0)->SetText(u"10");
  Grid->Cells(0, 1)->SetText(u"3");
  Grid->Cells(1, 0)->SetText(u"x");
  Grid->Cells(1, 1)->SetText(u"y");
  struct Case {
    int Row;
    const char16_t* Before;
    const char16_t* After;
  } Cases[] = {
      {2, u"= A1 - B1", u"= B1 - A1"},
      {3, u"=A2&B2", u"=B2&A2"},
      {4, u"=SUM( A1 : B1 )*2", u"=SUM( A1 : B1 )*2"},
      {5, u"=A1 * 2 + B1", u"=B1 * 2 + A1"},
      {6, u"=LOG10 (A1) +  B1 ", u"=LOG10 (B1) +  A1 "},
  };
  std::vector<UnicodeString> Values;
  for (const Case& K : Cases) {
    Grid->Cells(K.Row, 4)->SetText(K.Before);
    Values.push_back(plat::VarToStr(Grid->Cells(K.Row, 4)->GetFormulaValue()));
  }
  ASSERT_EQ(Values[0], u"7");
  ASSERT_TRUE(Grid->MoveCol(1, 1, 0));  // B before A
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const Case& K = Cases[I];
    SCOPED_TRACE(plat::UnicodeToUtf8(K.Before));
    EXPECT_EQ(Grid->PeekCell(K.Row, 4)->GetText(), K.After);
    EXPECT_EQ(plat::VarToStr(Grid->PeekCell(K.Row, 4)->GetFormulaValue()), Values[I]) << "the same cells";
  }
  // Rows too, with a call that looks like a cell before a blank and "(".
  Grid->BeginUpdate();
  Grid->Cells(0, 5)->SetText(u"= ATAN2 (A10, 1) + A10 ");
  Grid->EndUpdate();
  ASSERT_TRUE(Grid->MoveRow(9, 1, 5));
  EXPECT_EQ(Grid->PeekCell(0, 5)->GetText(), u"= ATAN2 (A6, 1) + A6 ");
}

TEST_F(MoveRowsColsTest, RandomMovesKeepEveryReferenceOnItsCell) {
  Resize(9, 8);
  LabelAll();
  // Formula cells in column 7 name cells spread over the sheet; each label
  // text says where a cell started.
  const std::vector<std::pair<int, int>> Refs = {{0, 0}, {3, 2}, {8, 6}, {5, 5}, {1, 4}, {7, 1}};
  Grid->BeginUpdate();
  for (int R = 0; R < 3; ++R) {
    UnicodeString F = u"=";
    for (size_t K = 0; K < Refs.size(); ++K) F += (K ? u"+" : u"") + Grid->GetCellLabel(Refs[K].first, Refs[K].second);
    Grid->Cells(R, 7)->SetText(F);
  }
  Grid->EndUpdate();
  std::vector<int> RowOrder(9), ColOrder(8);
  std::iota(RowOrder.begin(), RowOrder.end(), 0);
  std::iota(ColOrder.begin(), ColOrder.end(), 0);
  std::mt19937 Rng(4242);
  for (int Step = 0; Step < 120; ++Step) {
    bool Rows = Rng() % 2;
    int N = Rows ? 9 : 8;
    int Count = 1 + static_cast<int>(Rng() % 3);
    int From = static_cast<int>(Rng() % static_cast<unsigned>(N - Count + 1));
    int To = static_cast<int>(Rng() % static_cast<unsigned>(N));
    if ((Rows ? Grid->MoveRow(From, Count, To) : Grid->MoveCol(From, Count, To)) && From != To)
      ModelMove(Rows ? RowOrder : ColOrder, From, Count, To);
  }
  auto Where = [](const std::vector<int>& Order, int Original) {
    return static_cast<int>(std::find(Order.begin(), Order.end(), Original) - Order.begin());
  };
  for (int R = 0; R < 3; ++R) {
    TCellInfo* F = Grid->PeekCell(Where(RowOrder, R), Where(ColOrder, 7));
    ASSERT_NE(F, nullptr);
    UnicodeString Expected = u"=";
    for (size_t K = 0; K < Refs.size(); ++K)
      Expected += (K ? u"+" : u"") +
                  Grid->GetCellLabel(Where(RowOrder, Refs[K].first), Where(ColOrder, Refs[K].second));
    EXPECT_EQ(F->GetText(), Expected);
  }
}

TEST_F(MoveRowsColsTest, TheSortMarkFollowsAColumnAndGoesWithARowMove) {
  Grid->SetSortCol(2);
  ASSERT_TRUE(Grid->MoveCol(2, 1, 5));
  EXPECT_EQ(Grid->GetSortCol(), 5);
  ASSERT_TRUE(Grid->MoveCol(0, 2, 6));  // the sorted column is passed over
  EXPECT_EQ(Grid->GetSortCol(), 3);
  ASSERT_TRUE(Grid->MoveCol(4, 1, 0));  // passes leftwards over it
  EXPECT_EQ(Grid->GetSortCol(), 4);
  ASSERT_TRUE(Grid->MoveCol(6, 1, 5));  // elsewhere
  EXPECT_EQ(Grid->GetSortCol(), 4);
  ASSERT_TRUE(Grid->MoveRow(0, 1, 2));
  EXPECT_EQ(Grid->GetSortCol(), -1);
}

TEST_F(MoveRowsColsTest, EventsFollowTheMoveAndTheViewReturnsToTheOrigin) {
  Resize(60, 30);
  Grid->SetGridType(gtExcel);
  Grid->SetPosition(200, plat::SB_HORZ);
  Grid->SetPosition(200, plat::SB_VERT);
  std::vector<std::pair<int, int>> Seen;
  Grid->OnColMoved = [&](plat::TObject*, int Index) {
    Seen.push_back({2, Index});
    EXPECT_EQ(Grid->GetUpdateCount(), 0) << "after the update block";
  };
  Grid->OnRowMoved = [&](plat::TObject*, int Index) { Seen.push_back({1, Index}); };
  ASSERT_TRUE(Grid->MoveCol(7, 2, 1));
  EXPECT_EQ(Grid->Position(plat::SB_HORZ), 0);
  ASSERT_TRUE(Grid->MoveRow(3, 1, 40));
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  EXPECT_EQ(Seen, (std::vector<std::pair<int, int>>{{2, 7}, {1, 3}}));
}

TEST_F(MoveRowsColsTest, DataAwareBodyRowsKeepTheirRecords) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Name", plat::ftString, 20);
  Data->Open();
  for (const char16_t* N : {u"a", u"b", u"c", u"d", u"e"}) Data->AppendRecord({plat::Variant(UnicodeString(N))});
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(1);
  Grid->SetDataSource(Source);
  ASSERT_EQ(Grid->GetRows(), 7) << "title, five records, footer";
  ASSERT_TRUE(Grid->MoveRow(2, 1, 4));
  EXPECT_TRUE(Grid->GetSorted());
  std::vector<int> RecNos;
  for (int R = 1; R < 7; ++R) RecNos.push_back(Grid->RowRecords()[static_cast<size_t>(R)].DBRecNo);
  EXPECT_EQ(RecNos, (std::vector<int>{1, 3, 4, 2, 5, 0}));  // the footer row shows no record
  EXPECT_EQ(Grid->GetTitleRows(), 1);
  EXPECT_EQ(Grid->GetFooterRows(), 1);
  ASSERT_TRUE(Grid->MoveRow(0, 1, 3));  // touches the title band
  EXPECT_EQ(Grid->GetTitleRows(), 0);
  ASSERT_TRUE(Grid->MoveRow(6, 1, 2));  // touches the footer band
  EXPECT_EQ(Grid->GetFooterRows(), 0);
}

}  // namespace
