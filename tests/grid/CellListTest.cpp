/*
 * Applies edits to a TCellList and to a plain table of pointers side by side, and compares the two
 * slot by slot. Model is the table and ExpectSame the comparison. The first tests store made-up
 * addresses, so only pointer values matter there; the fixture tests store real cells and also
 * check the row number each one reports, both while held and after the list lets it go. An edit
 * has to reach both sides with the same effect before the next comparison. The generators have
 * fixed seeds, so the round and step in a failure message can be reached again by running the
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/CellList.h"
#include "grid/GridFixture.h"
#include "platform/system/Exceptions.h"

using namespace velt;

namespace {

// A plain rows x cols table of slots: what the list must always agree with.
struct Model {
  // Rows[R][C] is the pointer at that slot, null where the slot is empty.
  std::vector<std::vector<TCellInfo*>> Rows;
  // Kept apart from Rows because a table without rows still has a width, which ExpectSame compares
  // with GetColCount.
  int Cols = 0;
  template <class T>
  static void Rotate(std::vector<T>& V, int From, int Count, int To) {
    // To is where the block's first element lands when it moves up, but where its last element
    // lands when it moves down. With a b c d e, From 3, Count 2, To 1 gives a d e b c; From 1,
    // Count 2, To 3 gives a d b c e.
    if (To <= From)
      std::rotate(V.begin() + To, V.begin() + From, V.begin() + From + Count);
    else
      std::rotate(V.begin() + From, V.begin() + From + Count, V.begin() + To + 1);
  }
};

// Distinct fake cell addresses: the list never dereferences them.
TCellInfo* Fake(int N) { return reinterpret_cast<TCellInfo*>(static_cast<std::uintptr_t>(N) * 16 + 16); }

// A failed ASSERT only leaves this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well. The sizes are compared first because the loops below index M.Rows by the list's
// own row count.
void ExpectSame(const TCellList& L, const Model& M) {
  ASSERT_EQ(L.GetRowCount(), static_cast<int>(M.Rows.size()));
  ASSERT_EQ(L.GetColCount(), M.Cols);
  ASSERT_EQ(L.GetCount(), static_cast<int>(M.Rows.size()) * M.Cols);
  int Cells = 0;
  for (int R = 0; R < L.GetRowCount(); ++R)
    for (int C = 0; C < M.Cols; ++C) {
      TCellInfo* Want = M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)];
      // The flat index runs row by row: with 4 columns, row 2, column 1 is 2 * 4 + 1 = 9. Both
      // forms of Get must give the same pointer.
      ASSERT_EQ(L.Get(R * M.Cols + C), Want) << "slot " << R << "," << C;
      ASSERT_EQ(L.Get(R, C), Want);
      Cells += Want != nullptr;
    }
  ASSERT_EQ(L.CellCount(), Cells);
  std::vector<TCellInfo*> Visited;
  // Without rows the range is 0 to -1 and must visit nothing. Only the number of visits is
  // compared here; the row walk below checks which cells come and in what order.
  L.ForEachInRows(0, L.GetRowCount() - 1, [&](TCellInfo* Cell) { Visited.push_back(Cell); });
  ASSERT_EQ(static_cast<int>(Visited.size()), Cells) << "each cell visited once";
  // Row by row: each cell with its column, in column order.
  for (int R = 0; R < L.GetRowCount(); ++R) {
    std::vector<std::pair<int, TCellInfo*>> Row, Want;
    L.ForEachInRow(R, [&](int C, TCellInfo* Cell) { Row.emplace_back(C, Cell); });
    for (int C = 0; C < M.Cols; ++C)
      if (TCellInfo* Cell = M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)]) Want.emplace_back(C, Cell);
    ASSERT_EQ(Row, Want) << "row " << R;
  }
}

}  // namespace

TEST(CellListTest, OutsideIndexesReadNilAndStoreNothing) {
  TCellList L;
  L.SetSize(3, 4);
  EXPECT_EQ(L.GetCount(), 12);
  // 3 x 4 slots have indexes 0 to 11, so 12 is the first one past the end.
  for (int Index : {-1, 12, 1000}) {
    EXPECT_EQ(L.Get(Index), nullptr);
    L.Put(Index, Fake(1));
  }
  EXPECT_EQ(L.Get(-1, 0), nullptr);
  EXPECT_EQ(L.Get(0, 4), nullptr);
  EXPECT_EQ(L.Get(3, 0), nullptr);
  EXPECT_EQ(L.CellCount(), 0);
  // With 4 columns, index 5 is row 1, column 1, which is why the checks that follow ask about row
  // 1 and slot (1, 1).
  L.Put(5, nullptr);
  EXPECT_FALSE(L.RowHasBlock(1)) << "storing nil makes no block";
  L.Put(5, Fake(2));
  EXPECT_TRUE(L.RowHasBlock(1));
  EXPECT_EQ(L.Get(1, 1), Fake(2));
  // Extract hands back the pointer and empties the slot, as the next read shows.
  EXPECT_EQ(L.Extract(1, 1), Fake(2));
  EXPECT_EQ(L.Get(5), nullptr);
  L.SetSize(0, 4);
  EXPECT_EQ(L.GetCount(), 0);
  L.SetSize(5, 0);
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.GetRowCount(), 5) << "rows are kept without columns";
}

// Narrow sheets, and wide ones whose rows hold a few cells sparsely and
// turn dense as they fill (stores weighted so that rows do fill).
TEST(CellListTest, RandomStructureEditsAgreeWithAPlainTable) {
  std::mt19937 Rng(28);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  // Counts up for each stored address, so no two stored cells are equal and a swapped pair cannot
  // pass the comparison.
  int Next = 0;
  for (int MostCols : {7, 40})
  for (int Round = 0; Round < 40; ++Round) {
    SCOPED_TRACE(MostCols);
    TCellList L;
    Model M;
    int Rows = Pick(0, 12), Cols = Pick(0, MostCols);
    L.SetSize(Rows, Cols);
    M.Cols = Cols;
    M.Rows.assign(static_cast<size_t>(Rows), std::vector<TCellInfo*>(static_cast<size_t>(Cols), nullptr));
    for (int Step = 0; Step < 120; ++Step) {
      int NR = static_cast<int>(M.Rows.size()), NC = M.Cols;
      // Narrow sheets roll 0 to 8, where 2 of 9 rolls are stores. Wide ones roll 0 to 12 with 9 to
      // 12 turned into stores, which makes 6 of 13.
      int Op = Pick(0, MostCols > 7 ? 12 : 8);
      if (Op > 8) Op = 0;  // wide sheets: more stores
      switch (Op) {
        case 0:
        case 1:
          if (NR > 0 && NC > 0) {
            int R = Pick(0, NR - 1), C = Pick(0, NC - 1);
            TCellInfo* Cell = Pick(0, 3) == 0 ? nullptr : Fake(++Next);
            L.Put(R * NC + C, Cell);
            M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)] = Cell;
          }
          break;
        case 2: {
          // At may equal NR, which appends, and is the only choice when the table has no rows.
          int At = Pick(0, NR), N = Pick(1, 3);
          L.InsertRows(At, N);
          M.Rows.insert(M.Rows.begin() + At, static_cast<size_t>(N), std::vector<TCellInfo*>(static_cast<size_t>(NC)));
          break;
        }
        case 3:
          if (NR > 0) {
            // N may run past the last row, and the list gets it uncut while the table clips it.
            // With 5 rows, At 3 and N 4, both must lose just rows 3 and 4.
            int At = Pick(0, NR - 1), N = Pick(1, 4);
            L.DeleteRows(At, N);
            M.Rows.erase(M.Rows.begin() + At, M.Rows.begin() + std::min(At + N, NR));
          }
          break;
        case 4: {
          int At = Pick(0, NC), N = Pick(1, 2);
          L.InsertCols(At, N);
          for (auto& Row : M.Rows) Row.insert(Row.begin() + At, static_cast<size_t>(N), nullptr);
          M.Cols += N;
          break;
        }
        case 5:
          if (NC > 0) {
            int At = Pick(0, NC - 1), N = Pick(1, 3);
            // The table drops only the columns that exist, while DeleteCols is given the full N:
            // of 5 columns, At 4 and N 3 remove one.
            int Gone = std::min(N, NC - At);
            L.DeleteCols(At, N);
            for (auto& Row : M.Rows) Row.erase(Row.begin() + At, Row.begin() + At + Gone);
            M.Cols -= Gone;
          }
          break;
        case 6:
          if (NR > 1) {
            // To is first picked as the row where the block will start, then turned into the row
            // of its last element if it moves down. With 6 rows, From 1, Count 2 and a start of 3,
            // To becomes 3 + 2 - 1 = 4, and the block fills rows 3 and 4.
            int From = Pick(0, NR - 1), Count = Pick(1, NR - From), To = Pick(0, NR - Count);
            if (To > From) To = To + Count - 1;  // moving down: To is where the block ends
            if (To == From) break;
            L.MoveRows(From, Count, To);
            Model::Rotate(M.Rows, From, Count, To);
          }
          break;
        case 7:
          if (NC > 1) {
            int From = Pick(0, NC - 1), Count = Pick(1, NC - From), To = Pick(0, NC - Count);
            if (To > From) To = To + Count - 1;
            if (To == From) break;
            L.MoveCols(From, Count, To);
            for (auto& Row : M.Rows) Model::Rotate(Row, From, Count, To);
          }
          break;
        default:
          if (NR > 1) {
            // A and B may be the same row, and the exchange must then change nothing.
            int A = Pick(0, NR - 1), B = Pick(0, NR - 1);
            L.ExchangeRows(A, B);
            std::swap(M.Rows[static_cast<size_t>(A)], M.Rows[static_cast<size_t>(B)]);
          }
          break;
      }
      ASSERT_NO_FATAL_FAILURE(ExpectSame(L, M)) << "round " << Round << " step " << Step;
    }
  }
}

TEST(CellListTest, PermuteRowsAgreesWithAPlainTableAndRefusesWhatIsNoPermutation) {
  std::mt19937 Rng(44);
  TCellList L;
  Model M;
  L.SetSize(9, 3);
  M.Cols = 3;
  M.Rows.assign(9, std::vector<TCellInfo*>(3, nullptr));
  int Next = 0;
  // Rows 1, 4, 6 and 7 stay empty, so the shuffles also carry empty rows onto filled ones and
  // back.
  for (int R : {0, 2, 3, 5, 8})
    for (int C : {0, 2}) {
      L.Put(R * 3 + C, Fake(++Next));
      M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)] = Fake(Next);
    }
  for (int Round = 0; Round < 30; ++Round) {
    const int Begin = std::uniform_int_distribution<int>(0, 8)(Rng);
    const int N = std::uniform_int_distribution<int>(0, 9 - Begin)(Rng);
    std::vector<int> Order(static_cast<size_t>(N));
    for (int I = 0; I < N; ++I) Order[static_cast<size_t>(I)] = Begin + I;
    std::shuffle(Order.begin(), Order.end(), Rng);
    // Order[I] names the old row that moves to Begin + I. With Begin 2 and Order {4, 2, 3}, row 2
    // takes what row 4 held, row 3 what row 2 held and row 4 what row 3 held. An empty Order
    // leaves all rows in place.
    L.PermuteRows(Begin, Order);
    auto Old = M.Rows;
    for (int I = 0; I < N; ++I)
      M.Rows[static_cast<size_t>(Begin + I)] = Old[static_cast<size_t>(Order[static_cast<size_t>(I)])];
    ASSERT_NO_FATAL_FAILURE(ExpectSame(L, M)) << "round " << Round;
  }
  struct Bad {
    const char* What;
    int Begin;
    std::vector<int> Order;
  };
  const Bad Cases[] = {
      {"a row twice", 2, {2, 3, 3}},
      {"a row outside the range", 2, {2, 3, 5}},
      {"a row before the range", 2, {1, 2, 3}},
      {"the range past the last row", 7, {7, 8, 9}},
      {"a negative start", -1, {-1, 0}},
  };
  // The table is left alone in this loop, so each comparison shows that a refused order was turned
  // down without moving a row.
  for (const Bad& B : Cases) {
    EXPECT_THROW(L.PermuteRows(B.Begin, B.Order), plat::EArgumentException) << B.What;
    ASSERT_NO_FATAL_FAILURE(ExpectSame(L, M)) << B.What << ": nothing moved";
  }
}

namespace {

// A list whose cells follow their rows, beside a plain table, over
// thousands of rows so that edits cut, join and cross the list's runs. The
// cells are real ones of the fixture's grid (their owner); cells the list
// let go are remembered with the row they had then.
class CellListHoldingTest : public velt::testing::GridFixture {
 protected:
  // The order matters: the list is emptied while its cells still exist, and the cells are deleted
  // while the grid they were built on does.
  void TearDown() override {
    L.Clear();
    for (TCellInfo* Cell : Made) delete Cell;
    GridFixture::TearDown();
  }
  int Pick(int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); }
  // Made keeps each cell alive until TearDown, so Check can still ask a cell for its row long
  // after the list let it go.
  TCellInfo* NewCell(int R, int C) {
    Made.push_back(new TCellInfo(Grid, R, C));
    return Made.back();
  }
  void LetGo(TCellInfo* Cell, int Row) {
    if (Cell) Released.emplace_back(Cell, Row);
  }
  // Last is exclusive. Call it before the rows leave the table, since both the pointers and their
  // row numbers are read from M.
  void LetGoRows(int First, int Last) {
    for (int R = First; R < Last; ++R)
      for (TCellInfo* Cell : M.Rows[static_cast<size_t>(R)]) LetGo(Cell, R);
  }
  // The list agrees with the table, every held cell answers its slot's
  // row, every cell let go the row it had.
  void Check() {
    ASSERT_NO_FATAL_FAILURE(ExpectSame(L, M));
    for (size_t R = 0; R < M.Rows.size(); ++R)
      for (TCellInfo* Cell : M.Rows[R]) {
        if (!Cell) continue;
        ASSERT_EQ(Cell->GetRow(), static_cast<int>(R));
      }
    for (const auto& [Cell, Row] : Released) ASSERT_EQ(Cell->GetRow(), Row) << "a cell let go keeps its last row";
  }
  std::mt19937 Rng{4444};
  TCellList L{TCellList::THolding::CellsFollow};
  Model M;
  std::vector<TCellInfo*> Made;
  // A cell in here is not stored again by the random test, so its expected row stays fixed through
  // all later edits.
  std::vector<std::pair<TCellInfo*, int>> Released;
};

}  // namespace

// Three columns (every keyed row dense) and twelve (rows sparse up to
// three cells, dense beyond).
TEST_F(CellListHoldingTest, RandomRowEditsKeepEveryCellOnItsSlotsRow) {
  for (const int Cols : {3, 12}) {
  SCOPED_TRACE(Cols);
  L.SetSize(6000, Cols);
  M.Cols = Cols;
  M.Rows.assign(6000, std::vector<TCellInfo*>(static_cast<size_t>(Cols), nullptr));
  // A cell in every third row. With 3 columns R % Cols is 0 each time, so they all sit in column
  // 0; with 12 they take columns 0, 3, 6 and 9 in turn.
  for (int R = 0; R < 6000; R += 3) {
    TCellInfo* Cell = NewCell(R, R % Cols);
    L.Put(R * Cols + R % Cols, Cell);
    M.Rows[static_cast<size_t>(R)][static_cast<size_t>(R % Cols)] = Cell;
  }
  ASSERT_NO_FATAL_FAILURE(Check());
  for (int Step = 0; Step < 160; ++Step) {
    const int NR = static_cast<int>(M.Rows.size()), NC = M.Cols;
    // When a kind's condition fails, the step may edit nothing and still runs Check. Kind 4
    // inserts instead of deleting below 2000 rows, which keeps the table large.
    const int Kind = Pick(0, 10);
    if (Kind <= 1 && NR > 0 && NC > 0) {
      // A store: a new cell, or nil, over what the slot held.
      for (int I = 0; I < 40; ++I) {
        const int R = Pick(0, NR - 1), C = Pick(0, NC - 1);
        TCellInfo* Cell = Pick(0, 4) == 0 ? nullptr : NewCell(R, C);
        TCellInfo*& Slot = M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)];
        L.Put(R * NC + C, Cell);
        if (Slot != Cell) LetGo(Slot, R);
        Slot = Cell;
      }
    } else if (Kind == 2 && NR > 0 && NC > 0) {
      const int R = Pick(0, NR - 1), C = Pick(0, NC - 1);
      TCellInfo*& Slot = M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)];
      ASSERT_EQ(L.Extract(R, C), Slot);
      LetGo(Slot, R);
      Slot = nullptr;
    } else if (Kind == 3 || (Kind == 4 && NR < 2000)) {
      // Half of the inserts are 1 to 3 rows, the others anything up to 5000.
      const int At = Pick(0, NR), N = Pick(0, 1) ? Pick(1, 3) : Pick(1, 5000);
      L.InsertRows(At, N);
      M.Rows.insert(M.Rows.begin() + At, static_cast<size_t>(N), std::vector<TCellInfo*>(static_cast<size_t>(NC)));
    } else if (Kind == 4 && NR > 0) {
      const int At = Pick(0, NR - 1), N = Pick(0, 1) ? Pick(1, 3) : Pick(1, 4000);
      const int End = std::min(At + N, NR);
      LetGoRows(At, End);
      L.DeleteRows(At, N);
      M.Rows.erase(M.Rows.begin() + At, M.Rows.begin() + End);
    } else if (Kind == 5 && NR > 1) {
      int From = Pick(0, NR - 1), Count = Pick(1, std::min(NR - From, 3000)), To = Pick(0, NR - Count);
      if (To > From) To = To + Count - 1;
      // Nothing has changed at this point, so skipping Check loses nothing.
      if (To == From) continue;
      L.MoveRows(From, Count, To);
      Model::Rotate(M.Rows, From, Count, To);
    } else if (Kind == 6 && NR > 1) {
      for (int I = 0; I < 20; ++I) {
        const int A = Pick(0, NR - 1), B = Pick(0, NR - 1);
        L.ExchangeRows(A, B);
        std::swap(M.Rows[static_cast<size_t>(A)], M.Rows[static_cast<size_t>(B)]);
      }
    } else if (Kind == 7 && NR > 0) {
      const int Begin = Pick(0, NR - 1), N = Pick(0, std::min(NR - Begin, 5000));
      std::vector<int> Order(static_cast<size_t>(N));
      for (int I = 0; I < N; ++I) Order[static_cast<size_t>(I)] = Begin + I;
      std::shuffle(Order.begin(), Order.end(), Rng);
      L.PermuteRows(Begin, Order);
      // Only the permuted range is copied, so old row numbers are shifted by Begin: with Begin
      // 100, an Order entry of 105 reads Old[5].
      auto Old = std::vector<std::vector<TCellInfo*>>(M.Rows.begin() + Begin, M.Rows.begin() + Begin + N);
      for (int I = 0; I < N; ++I)
        M.Rows[static_cast<size_t>(Begin + I)] = Old[static_cast<size_t>(Order[static_cast<size_t>(I)] - Begin)];
    } else if (Kind == 8) {
      const int At = Pick(0, NC), N = Pick(1, 2);
      L.InsertCols(At, N);
      for (auto& Row : M.Rows) Row.insert(Row.begin() + At, static_cast<size_t>(N), nullptr);
      M.Cols += N;
    } else if (Kind == 9 && NC > 1) {
      const int At = Pick(0, NC - 1);
      // A deleted column lets its cells go at their present rows, so they are noted before the
      // column leaves the table.
      for (size_t R = 0; R < M.Rows.size(); ++R) LetGo(M.Rows[R][static_cast<size_t>(At)], static_cast<int>(R));
      L.DeleteCols(At, 1);
      for (auto& Row : M.Rows) Row.erase(Row.begin() + At);
      M.Cols -= 1;
    } else if (Kind == 10 && NC > 2) {
      int From = Pick(0, NC - 1), Count = Pick(1, NC - From), To = Pick(0, NC - Count);
      if (To > From) To = To + Count - 1;
      if (To == From) continue;
      L.MoveCols(From, Count, To);
      for (auto& Row : M.Rows) Model::Rotate(Row, From, Count, To);
    }
    ASSERT_NO_FATAL_FAILURE(Check()) << "step " << Step;
  }
  // A new size lets every cell go at its row.
  for (size_t R = 0; R < M.Rows.size(); ++R)
    for (TCellInfo* Cell : M.Rows[R]) LetGo(Cell, static_cast<int>(R));
  L.SetSize(10, 2);
  M.Rows.assign(10, std::vector<TCellInfo*>(2, nullptr));
  M.Cols = 2;
  ASSERT_NO_FATAL_FAILURE(Check());
  }
}

TEST_F(CellListHoldingTest, SetRowMovesOnlyACellNoListHolds) {
  L.SetSize(5000, 2);
  TCellInfo* Held = NewCell(3000, 1);
  L.Put(3000 * 2 + 1, Held);
  Held->SetRow(7);
  EXPECT_EQ(Held->GetRow(), 3000) << "a held cell's row is its slot's";
  L.InsertRows(0, 2500);
  EXPECT_EQ(Held->GetRow(), 5500);
  // Rows 100 to 4099 all lie above row 5500, so the cell moves up by the full 4000 to row 1500.
  L.DeleteRows(100, 4000);
  EXPECT_EQ(Held->GetRow(), 1500);
  EXPECT_EQ(L.Extract(1500, 1), Held);
  EXPECT_EQ(Held->GetRow(), 1500);
  Held->SetRow(7);
  EXPECT_EQ(Held->GetRow(), 7) << "let go, it is a plain number again";
  L.InsertRows(0, 10);
  EXPECT_EQ(Held->GetRow(), 7);
}
