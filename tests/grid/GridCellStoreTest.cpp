// The grid's cells against a plain map of (row, column) -> text under
// random structure edits, sorts and document round trips, at column counts
// around the point where a row's cells go from a sorted list to a block.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid/GridFixture.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Clipbrd.h"
#include "support/ReloadedGrid.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

using TModel = std::map<std::pair<int, int>, plat::UnicodeString>;

class GridCellStoreTest : public GridFixture {
 protected:
  // The text at every position, the model's or nothing; every cell knows
  // its own place.
  void ExpectSame(TVeltGrid* G, const TModel& M, int Rows, int Cols) {
    ASSERT_EQ(G->GetRows(), Rows);
    ASSERT_EQ(G->GetCols(), Cols);
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C) {
        TCellInfo* Cell = G->PeekCell(R, C);
        auto It = M.find({R, C});
        const plat::UnicodeString Want = It == M.end() ? plat::UnicodeString() : It->second;
        const plat::UnicodeString Got = Cell ? Cell->GetText() : plat::UnicodeString();
        ASSERT_EQ(plat::UnicodeToUtf8(Got), plat::UnicodeToUtf8(Want)) << "at " << R << "," << C;
        if (Cell) {
          ASSERT_EQ(Cell->GetRow(), R) << "at " << R << "," << C;
          ASSERT_EQ(Cell->GetCol(), C) << "at " << R << "," << C;
        }
      }
    for (const auto& [Pos, Text] : M) ASSERT_TRUE(Pos.first < Rows && Pos.second < Cols);
  }

  // Rows as tuples of texts: a sort must give back the same rows.
  static std::vector<plat::UnicodeString> RowOf(const TModel& M, int R, int Cols) {
    std::vector<plat::UnicodeString> Row(static_cast<size_t>(Cols));
    for (int C = 0; C < Cols; ++C)
      if (auto It = M.find({R, C}); It != M.end()) Row[static_cast<size_t>(C)] = It->second;
    return Row;
  }
};

// Shifts the model's keys on one axis: positions at or after At move by N
// (N < 0: positions At..At-N-1 go).
void Shift(TModel& M, bool Rows, int At, int N) {
  TModel Out;
  for (const auto& [Pos, Text] : M) {
    int R = Pos.first, C = Pos.second;
    int& K = Rows ? R : C;
    if (N < 0 && K >= At && K < At - N) continue;
    if (K >= At) K += N;
    Out[{R, C}] = Text;
  }
  M.swap(Out);
}

// The block of Count items at From moved so that it starts at To (moving
// up) or ends at To (moving down).
void Move(TModel& M, bool Rows, int From, int Count, int To) {
  const int First = std::min(From, To), Last = To <= From ? From + Count : To + 1;
  std::vector<int> Order;
  for (int I = First; I < Last; ++I) Order.push_back(I);
  if (To <= From)
    std::rotate(Order.begin(), Order.begin() + (From - First), Order.end());
  else
    std::rotate(Order.begin(), Order.begin() + Count, Order.end());
  // Order[J]: the old index now at First+J.
  std::map<int, int> NewOf;
  for (int J = 0; J < static_cast<int>(Order.size()); ++J) NewOf[Order[static_cast<size_t>(J)]] = First + J;
  TModel Out;
  for (const auto& [Pos, Text] : M) {
    int R = Pos.first, C = Pos.second;
    int& K = Rows ? R : C;
    if (auto It = NewOf.find(K); It != NewOf.end()) K = It->second;
    Out[{R, C}] = Text;
  }
  M.swap(Out);
}

}  // namespace

TEST_F(GridCellStoreTest, RandomEditsAgreeWithAMap) {
  plat::ResetClipboard();
  Option(vgoEditing, true);
  Option(vgoMultiSelect, true);
  Show();
  std::mt19937 Rng(11);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  int Next = 0;
  // 8 columns: a row is a list up to 2 cells, 9: still 2, 40: up to 10.
  for (int StartCols : {1, 4, 8, 9, 40}) {
    SCOPED_TRACE(StartCols);
    int Rows = 12, Cols = StartCols;
    Resize(Rows, Cols);
    TModel M;
    for (int Step = 0; Step < 400; ++Step) {
      const int Op = Pick(0, 15);
      SCOPED_TRACE(::testing::Message() << "step " << Step << " op " << Op);
      switch (Op) {
        case 14:
        case 15: {
          // A block copied (or cut) and pasted elsewhere: the target takes
          // the block's texts, empty places included.
          const int H = Pick(1, std::min(3, Rows)), W = Pick(1, std::min(3, Cols));
          const int R1 = Pick(0, Rows - H), C1 = Pick(0, Cols - W);
          const int R2 = Pick(0, Rows - H), C2 = Pick(0, Cols - W);
          TModel Block;
          for (int R = 0; R < H; ++R)
            for (int C = 0; C < W; ++C)
              if (auto It = M.find({R1 + R, C1 + C}); It != M.end()) Block[{R, C}] = It->second;
          Grid->ClearSelection();
          Grid->SetRow(R1);
          Grid->SetCol(C1);
          Grid->SelectCells(R1, C1, R1 + H - 1, C1 + W - 1);
          if (Op == 15) {
            Grid->CutToClipBoard();
            for (int R = 0; R < H; ++R)
              for (int C = 0; C < W; ++C) M.erase({R1 + R, C1 + C});
          } else {
            Grid->CopyToClipBoard();
          }
          Grid->ClearSelection();
          Grid->SetRow(R2);
          Grid->SetCol(C2);
          Grid->PasteFromClipBoard(false);
          for (int R = 0; R < H; ++R)
            for (int C = 0; C < W; ++C) {
              M.erase({R2 + R, C2 + C});
              if (auto It = Block.find({R, C}); It != Block.end()) M[{R2 + R, C2 + C}] = It->second;
            }
          break;
        }
        case 0:
        case 1:
        case 2:
        case 3: {
          const int R = Pick(0, Rows - 1), C = Pick(0, Cols - 1);
          const plat::UnicodeString T = plat::Utf8ToUnicode("t" + std::to_string(++Next));
          Grid->Cells(R, C)->SetText(T);
          M[{R, C}] = T;
          break;
        }
        case 4:
        case 5: {
          const int R = Pick(0, Rows - 1), C = Pick(0, Cols - 1);
          Grid->DeleteItem(R * Cols + C);
          M.erase({R, C});
          break;
        }
        case 6: {
          const int At = Pick(0, Rows - 1), N = Pick(1, 3);
          Grid->InsertRow(At, N, false);
          Shift(M, true, At, N);
          Rows += N;
          break;
        }
        case 7:
          if (Rows > 3) {
            const int At = Pick(0, Rows - 1), N = std::min(Pick(1, 3), Rows - At);
            Grid->DeleteRows(At, N);
            Shift(M, true, At, -N);
            Rows -= N;
          }
          break;
        case 8: {
          const int At = Pick(0, Cols - 1), N = Pick(1, 2);
          Grid->InsertCol(At, N);
          Shift(M, false, At, N);
          Cols += N;
          break;
        }
        case 9:
          if (Cols > 1) {
            const int At = Pick(0, Cols - 1);
            Grid->DeleteCol(At);
            Shift(M, false, At, -1);
            Cols -= 1;
          }
          break;
        case 10:
        case 11: {
          const bool R = Op == 10;
          const int N = R ? Rows : Cols;
          if (N < 2) break;
          const int From = Pick(0, N - 1), Count = Pick(1, N - From);
          int To = Pick(0, N - Count);
          if (To > From) To = To + Count - 1;
          if (To == From) break;
          if (R)
            Grid->MoveRow(From, Count, To);
          else
            Grid->MoveCol(From, Count, To);
          Move(M, R, From, Count, To);
          break;
        }
        case 12: {
          // A sort gives back the same rows, in some order.
          Grid->Sort(Pick(0, Cols - 1), Pick(0, 1) == 1);
          std::multimap<std::vector<plat::UnicodeString>, int> Before;
          for (int R = 0; R < Rows; ++R) Before.emplace(RowOf(M, R, Cols), R);
          TModel Out;
          for (int R = 0; R < Rows; ++R) {
            std::vector<plat::UnicodeString> Row(static_cast<size_t>(Cols));
            for (int C = 0; C < Cols; ++C)
              if (TCellInfo* Cell = Grid->PeekCell(R, C)) Row[static_cast<size_t>(C)] = Cell->GetText();
            auto It = Before.find(Row);
            ASSERT_NE(It, Before.end()) << "row " << R << " after the sort is no row from before";
            Before.erase(It);
            for (int C = 0; C < Cols; ++C)
              if (!Row[static_cast<size_t>(C)].empty()) Out[{R, C}] = Row[static_cast<size_t>(C)];
          }
          M.swap(Out);
          break;
        }
        default: {
          // A document round trip into a second grid, and back into this one.
          plat::TMemoryStream S;
          Grid->SaveToStream(&S, Pick(0, 1) == 1, true);
          auto* Other = new TVeltGrid(Form);
          Other->SetParent(Form);
          S.SetPosition(0);
          Other->LoadFromStream(&S);
          ASSERT_NO_FATAL_FAILURE(ExpectSame(Other, M, Rows, Cols)) << "the loaded grid";
          delete Other;
          S.SetPosition(0);
          Grid->LoadFromStream(&S);
          break;
        }
      }
      // Inserted columns take their neighbour's style: a styled empty cell
      // reads as no text.
      ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
    }
  }
}

// 5,000 columns: rows filled to a quarter of the columns exactly, one past
// it, and back, while columns come and go around them and the sheet goes
// through a document.
TEST_F(GridCellStoreTest, RowsAtTheQuarterOfAWideSheetKeepTheirCells) {
  Show();
  int Rows = 4, Cols = 5000;
  Resize(Rows, Cols);
  TModel M;
  int Next = 0;
  auto Set = [&](int R, int C) {
    const plat::UnicodeString T = plat::Utf8ToUnicode("w" + std::to_string(++Next));
    Grid->Cells(R, C)->SetText(T);
    M[{R, C}] = T;
  };
  for (int C = 0; C < Cols; C += 4) Set(0, C);      // 1,250: the most a list holds
  for (int C = 1; C < Cols; C += 4) Set(1, C);
  Set(1, 4998);                                      // 1,251: a block
  Set(2, 2500);                                      // alone
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
  // One column fewer: row 0 holds more than a quarter while still a list.
  Grid->DeleteCol(3);
  Shift(M, false, 3, -1);
  --Cols;
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
  Set(0, 3);  // now it turns into a block
  Set(0, 5);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
  Grid->InsertCol(0, 2);
  Shift(M, false, 0, 2);
  Cols += 2;
  Grid->MoveCol(10, 20, 4000);
  Move(M, false, 10, 20, 4000);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
  // Emptied again, cell by cell, and filled anew.
  for (int C = 0; C < Cols; ++C) {
    Grid->DeleteItem(1 * Cols + C);
    M.erase({1, C});
  }
  for (int C = Cols - 1; C >= 0; C -= 3) Set(1, C);
  Grid->MoveRow(1, 1, 3);
  Move(M, true, 1, 1, 3);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Grid, M, Rows, Cols));
  TVeltGrid* Other = testsupport::ReloadedGrid(Grid, Form);
  ASSERT_NO_FATAL_FAILURE(ExpectSame(Other, M, Rows, Cols)) << "the loaded grid";
  delete Other;
}

namespace {

// A sheet whose column 1 holds the same long text in every row; some rows'
// cells ask for automatic height. Column 0 holds each row's unique key.
class GridCellStoreHeightTest : public GridCellStoreTest {
 protected:
  const plat::UnicodeString Long = u"one two three four five six seven eight nine ten eleven twelve";
  struct TRowModel {
    plat::UnicodeString Key;
    bool Asks = false;
    int Height = 0;  // kept while it does not ask
  };
  std::vector<TRowModel> Model;
  int NextKey = 0;

  void Fill(int Row) {
    TRowModel& M = Model[static_cast<size_t>(Row)];
    M.Key = plat::Utf8ToUnicode("k" + std::to_string(100000 + (NextKey++ * 7919) % 90000));
    Grid->Cells(Row, 0)->SetText(M.Key);
    Grid->Cells(Row, 1)->SetText(Long);
    M.Height = Grid->GetRowHeight(Row);
  }
  // After a change of column 1's width: the asking rows fit the text, the
  // others keep their heights, the totals follow.
  void ExpectHeights(const char* What) {
    SCOPED_TRACE(What);
    ASSERT_EQ(Grid->GetRows(), static_cast<int>(Model.size()));
    int Top = Grid->GetRowsH(-1);
    for (int R = 0; R < Grid->GetRows(); ++R) {
      const TRowModel& M = Model[static_cast<size_t>(R)];
      ASSERT_EQ(Grid->PeekCell(R, 0) ? Grid->PeekCell(R, 0)->GetText() : u"", M.Key) << "row " << R;
      ASSERT_EQ(Grid->Cells(R, 1)->GetAutoHeight(), M.Asks) << "row " << R;
      const int Want = M.Asks ? Grid->GetRowAutoHeight(R, 1, Long) : M.Height;
      ASSERT_EQ(Grid->GetRowHeight(R), Want) << "row " << R << (M.Asks ? " asks" : " does not ask");
      Top += Want;
      ASSERT_EQ(Grid->GetRowsH(R), Top) << "total at row " << R;
    }
  }
};

}  // namespace

// Rows come to ask by a flag, an Assign from an asking cell and a paste;
// rows are inserted, deleted, moved, sorted and given heights, and the
// sheet goes through a document; each width change of the column then
// refits exactly the asking rows.
TEST_F(GridCellStoreHeightTest, AWidthChangeRefitsTheAskingRowsWhereverTheyWent) {
  plat::ResetClipboard();
  Option(vgoEditing, true);
  Option(vgoMultiSelect, true);
  Show();
  std::mt19937 Rng(58);
  auto Pick = [&](int Lo, int Hi) { return std::uniform_int_distribution<int>(Lo, Hi)(Rng); };
  Resize(40, 3);
  Model.assign(40, {});
  for (int R = 0; R < 40; ++R) Fill(R);
  for (int Step = 0; Step < 150; ++Step) {
    const int Rows = Grid->GetRows();
    const int Op = Pick(0, 10);
    SCOPED_TRACE(::testing::Message() << "step " << Step << " op " << Op);
    switch (Op) {
      case 0:
      case 1: {
        const int R = Pick(0, Rows - 1);
        if (Model[static_cast<size_t>(R)].Asks) break;
        const int How = Pick(0, 2);
        int From = -1;
        for (int I = 0; I < Rows && How > 0; ++I)
          if (Model[static_cast<size_t>(I)].Asks) From = I;
        if (From < 0) {
          Grid->Cells(R, 1)->SetAutoHeight(true);
        } else if (How == 1) {
          Grid->Cells(R, 1)->Assign(Grid->Cells(From, 1));
        } else {
          Grid->ClearSelection();
          Grid->SetRow(From);
          Grid->SetCol(1);
          Grid->SelectCells(From, 1, From, 1);
          Grid->CopyToClipBoard();
          Grid->ClearSelection();
          Grid->SetRow(R);
          Grid->SetCol(1);
          Grid->PasteFromClipBoard(false);
        }
        Model[static_cast<size_t>(R)].Asks = true;
        break;
      }
      case 2: {
        const int At = Pick(0, Rows - 1), N = Pick(1, 3);
        Grid->InsertRow(At, N, false);
        Model.insert(Model.begin() + At, static_cast<size_t>(N), TRowModel{});
        for (int R = At; R < At + N; ++R) Fill(R);
        break;
      }
      case 3:
        if (Rows > 10) {
          const int At = Pick(0, Rows - 1), N = std::min(Pick(1, 3), Rows - At);
          Grid->DeleteRows(At, N);
          Model.erase(Model.begin() + At, Model.begin() + At + N);
        }
        break;
      case 4: {
        const int From = Pick(0, Rows - 1), Count = Pick(1, std::min(5, Rows - From));
        int To = Pick(0, Rows - Count);
        if (To > From) To = To + Count - 1;
        if (To == From) break;
        Grid->MoveRow(From, Count, To);
        if (To <= From)
          std::rotate(Model.begin() + To, Model.begin() + From, Model.begin() + From + Count);
        else
          std::rotate(Model.begin() + From, Model.begin() + From + Count, Model.begin() + To + 1);
        break;
      }
      case 5: {
        const bool Asc = Pick(0, 1) == 1;
        Grid->Sort(0, Asc);
        std::stable_sort(Model.begin(), Model.end(), [&](const TRowModel& A, const TRowModel& B) {
          return Asc ? A.Key < B.Key : B.Key < A.Key;
        });
        break;
      }
      case 6: {
        const int R = Pick(0, Rows - 1);
        if (Model[static_cast<size_t>(R)].Asks) break;
        const int H = Pick(14, 40);
        Grid->SetRowHeight(R, H);
        Model[static_cast<size_t>(R)].Height = H;
        break;
      }
      case 7: {
        plat::TMemoryStream S;
        Grid->SaveToStream(&S, false, true);
        S.SetPosition(0);
        Grid->LoadFromStream(&S);
        break;
      }
      default: {
        int W = Pick(25, 400);
        if (W == Grid->Columns(1)->GetWidth()) ++W;  // the same width changes nothing
        Grid->Columns(1)->SetWidth(W);
        ASSERT_NO_FATAL_FAILURE(ExpectHeights("after a width change"));
        // What a width change fitted is the height kept from now on.
        break;
      }
    }
  }
  Grid->Columns(1)->SetWidth(Grid->Columns(1)->GetWidth() == 31 ? 32 : 31);
  ASSERT_NO_FATAL_FAILURE(ExpectHeights("at the end"));
}

// A cut pasted over its own source, in place or shifted: what lands in
// the overlap is the pasted block, not the cleared source.
TEST_F(GridCellStoreTest, ACutPastedOverItsSourceKeepsTheBlock) {
  plat::ResetClipboard();
  Option(vgoEditing, true);
  Option(vgoMultiSelect, true);
  Show();
  for (int Shift : {0, 1}) {
    SCOPED_TRACE(Shift);
    Resize(6, 4);
    Grid->Cells(0, 0)->SetText(u"a");
    Grid->Cells(1, 0)->SetText(u"b");
    Grid->Cells(4, 3)->SetText(u"stays");
    Grid->ClearSelection();
    Grid->SetRow(0);
    Grid->SetCol(0);
    Grid->SelectCells(0, 0, 1, 0);
    Grid->CutToClipBoard();
    Grid->ClearSelection();
    Grid->SetRow(Shift);
    Grid->SetCol(0);
    Grid->PasteFromClipBoard(false);
    auto Text = [&](int R, int C) { return Grid->PeekCell(R, C) ? Grid->PeekCell(R, C)->GetText() : u""; };
    EXPECT_EQ(Text(Shift, 0), u"a");
    EXPECT_EQ(Text(Shift + 1, 0), u"b");
    if (Shift) {
      EXPECT_EQ(Grid->PeekCell(0, 0), nullptr) << "the rest of the source is cleared";
    }
    EXPECT_EQ(Text(4, 3), u"stays");
  }
}
