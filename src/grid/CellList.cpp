// The cell slots: one block of pointers per row, made on the first store.

#include "grid/CellList.h"

#include <algorithm>

namespace velt {

namespace {
// The range First..Last (one past) and the rotation point of a block move
// of Count items from From to To, To being where the block starts (moving
// up) or ends (moving down).
struct TRotation {
  int First, Middle, Last;
};
TRotation RotationOf(int From, int Count, int To) {
  if (To <= From) return TRotation{To, From, From + Count};
  return TRotation{From, From + Count, To + 1};
}
}  // namespace

void TCellList::Put(int Index, TCellInfo* Cell) {
  if (Index < 0 || Index >= GetCount()) return;
  TBlock& Block = FBlocks[static_cast<size_t>(Index / FCols)];
  if (!Block) {
    if (!Cell) return;
    Block = NewBlock(FCols);
  }
  Block[static_cast<size_t>(Index % FCols)] = Cell;
}

void TCellList::FreeBlocks(int First, int Last) {
  for (int R = First; R < Last; ++R) {
    delete[] FBlocks[static_cast<size_t>(R)];
    FBlocks[static_cast<size_t>(R)] = nullptr;
  }
}

void TCellList::SetSize(int Rows, int Cols) {
  FreeBlocks(0, GetRowCount());
  FBlocks.clear();
  FCols = std::max(Cols, 0);
  Rows = std::max(Rows, 0);
  // A list that shrinks gives its memory back.
  if (FBlocks.capacity() > static_cast<size_t>(Rows) * 2) FBlocks.shrink_to_fit();
  FBlocks.resize(static_cast<size_t>(Rows));
}

void TCellList::InsertRows(int At, int Count) {
  if (Count <= 0) return;
  At = std::clamp(At, 0, GetRowCount());
  FBlocks.insert(FBlocks.begin() + At, static_cast<size_t>(Count), nullptr);
}

void TCellList::DeleteRows(int At, int Count) {
  if (At < 0) {
    Count += At;
    At = 0;
  }
  Count = std::min(Count, GetRowCount() - At);
  if (Count <= 0) return;
  FreeBlocks(At, At + Count);
  FBlocks.erase(FBlocks.begin() + At, FBlocks.begin() + At + Count);
}

void TCellList::InsertCols(int At, int Count) {
  if (Count <= 0) return;
  At = std::clamp(At, 0, FCols);
  const int New = FCols + Count;
  // Each row with a block gets a wider one; rows without stay without.
  for (TBlock& Block : FBlocks) {
    if (!Block) continue;
    TBlock Wider = NewBlock(New);
    std::copy(Block, Block + At, Wider);
    std::copy(Block + At, Block + FCols, Wider + At + Count);
    delete[] Block;
    Block = Wider;
  }
  FCols = New;
}

void TCellList::DeleteCols(int At, int Count) {
  if (At < 0) {
    Count += At;
    At = 0;
  }
  Count = std::min(Count, FCols - At);
  if (Count <= 0) return;
  // Blocks keep their length; the slots past the new width are never read.
  for (TBlock& Block : FBlocks) {
    if (!Block) continue;
    std::copy(Block + At + Count, Block + FCols, Block + At);
    std::fill(Block + FCols - Count, Block + FCols, nullptr);
  }
  FCols -= Count;
  if (FCols == 0) FreeBlocks(0, GetRowCount());
}

void TCellList::MoveRows(int From, int Count, int To) {
  TRotation R = RotationOf(From, Count, To);
  if (Count <= 0 || R.First < 0 || R.Last > GetRowCount() || R.First >= R.Middle) return;
  std::rotate(FBlocks.begin() + R.First, FBlocks.begin() + R.Middle, FBlocks.begin() + R.Last);
}

void TCellList::MoveCols(int From, int Count, int To) {
  TRotation R = RotationOf(From, Count, To);
  if (Count <= 0 || R.First < 0 || R.Last > FCols || R.First >= R.Middle) return;
  for (TBlock& Block : FBlocks)
    if (Block) std::rotate(Block + R.First, Block + R.Middle, Block + R.Last);
}

void TCellList::ExchangeRows(int Row1, int Row2) {
  if (Row1 < 0 || Row2 < 0 || Row1 >= GetRowCount() || Row2 >= GetRowCount()) return;
  std::swap(FBlocks[static_cast<size_t>(Row1)], FBlocks[static_cast<size_t>(Row2)]);
}

int TCellList::CellCount() const {
  int N = 0;
  ForEachInRows(0, GetRowCount() - 1, [&N](TCellInfo*) { ++N; });
  return N;
}

}  // namespace velt
