#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "grid/CellList.h"

using namespace velt;

namespace {

// A plain rows x cols table of slots: what the list must always agree with.
struct Model {
  std::vector<std::vector<TCellInfo*>> Rows;
  int Cols = 0;
  template <class T>
  static void Rotate(std::vector<T>& V, int From, int Count, int To) {
    if (To <= From)
      std::rotate(V.begin() + To, V.begin() + From, V.begin() + From + Count);
    else
      std::rotate(V.begin() + From, V.begin() + From + Count, V.begin() + To + 1);
  }
};

// Distinct fake cell addresses: the list never dereferences them.
TCellInfo* Fake(int N) { return reinterpret_cast<TCellInfo*>(static_cast<std::uintptr_t>(N) * 16 + 16); }

void ExpectSame(const TCellList& L, const Model& M) {
  ASSERT_EQ(L.GetRowCount(), static_cast<int>(M.Rows.size()));
  ASSERT_EQ(L.GetColCount(), M.Cols);
  ASSERT_EQ(L.GetCount(), static_cast<int>(M.Rows.size()) * M.Cols);
  int Cells = 0;
  for (int R = 0; R < L.GetRowCount(); ++R)
    for (int C = 0; C < M.Cols; ++C) {
      TCellInfo* Want = M.Rows[static_cast<size_t>(R)][static_cast<size_t>(C)];
      ASSERT_EQ(L.Get(R * M.Cols + C), Want) << "slot " << R << "," << C;
      ASSERT_EQ(L.Get(R, C), Want);
      Cells += Want != nullptr;
    }
  ASSERT_EQ(L.CellCount(), Cells);
  std::vector<TCellInfo*> Visited;
  L.ForEachInRows(0, L.GetRowCount() - 1, [&](TCellInfo* Cell) { Visited.push_back(Cell); });
  ASSERT_EQ(static_cast<int>(Visited.size()), Cells) << "each cell visited once";
}

}  // namespace

TEST(CellListTest, OutsideIndexesReadNilAndStoreNothing) {
  TCellList L;
  L.SetSize(3, 4);
  EXPECT_EQ(L.GetCount(), 12);
  for (int Index : {-1, 12, 1000}) {
    EXPECT_EQ(L.Get(Index), nullptr);
    L.Put(Index, Fake(1));
  }
  EXPECT_EQ(L.Get(-1, 0), nullptr);
  EXPECT_EQ(L.Get(0, 4), nullptr);
  EXPECT_EQ(L.Get(3, 0), nullptr);
  EXPECT_EQ(L.CellCount(), 0);
  L.Put(5, nullptr);
  EXPECT_FALSE(L.RowHasBlock(1)) << "storing nil makes no block";
  L.Put(5, Fake(2));
  EXPECT_TRUE(L.RowHasBlock(1));
  EXPECT_EQ(L.Get(1, 1), Fake(2));
  EXPECT_EQ(L.Extract(1, 1), Fake(2));
  EXPECT_EQ(L.Get(5), nullptr);
  L.SetSize(0, 4);
  EXPECT_EQ(L.GetCount(), 0);
  L.SetSize(5, 0);
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(L.GetRowCount(), 5) << "rows are kept without columns";
}

TEST(CellListTest, RandomStructureEditsAgreeWithAPlainTable) {
  std::mt19937 Rng(28);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  int Next = 0;
  for (int Round = 0; Round < 40; ++Round) {
    TCellList L;
    Model M;
    int Rows = Pick(0, 12), Cols = Pick(0, 7);
    L.SetSize(Rows, Cols);
    M.Cols = Cols;
    M.Rows.assign(static_cast<size_t>(Rows), std::vector<TCellInfo*>(static_cast<size_t>(Cols), nullptr));
    for (int Step = 0; Step < 120; ++Step) {
      int NR = static_cast<int>(M.Rows.size()), NC = M.Cols;
      switch (Pick(0, 8)) {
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
          int At = Pick(0, NR), N = Pick(1, 3);
          L.InsertRows(At, N);
          M.Rows.insert(M.Rows.begin() + At, static_cast<size_t>(N), std::vector<TCellInfo*>(static_cast<size_t>(NC)));
          break;
        }
        case 3:
          if (NR > 0) {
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
            int Gone = std::min(N, NC - At);
            L.DeleteCols(At, N);
            for (auto& Row : M.Rows) Row.erase(Row.begin() + At, Row.begin() + At + Gone);
            M.Cols -= Gone;
          }
          break;
        case 6:
          if (NR > 1) {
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
