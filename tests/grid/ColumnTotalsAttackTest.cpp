// Column widths set inside update blocks, attacked: a fixed-seed run of
// widths (0 and huge), hidden columns at both ends, inserted, deleted,
// moved and appended columns with reads of the geometry between them, and
// handlers raised at the block's end that change the widths again, delete
// columns, save and load the column records, pump messages, leave a block
// open or free the grid.

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/TwinGridsFixture.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Forms.h"
#include "platform/windows/Messages.h"

using namespace velt;
using velt::testing::TwinGridsFixture;

namespace {

::testing::AssertionResult TotalsConsistent(TVeltGrid& G) {
  int Running = 0;
  for (int C = 0; C < G.GetCols(); ++C) {
    Running += G.GetColVisible(C) ? G.GetColWidth(C) : 0;
    if (G.GetColsW(C) != Running)
      return ::testing::AssertionFailure() << "column " << C << ": total " << G.GetColsW(C) << ", widths " << Running;
  }
  if (G.GetUpdateCount() == 0 && G.Geometry().GridWidth != G.GetGridWidth())
    return ::testing::AssertionFailure() << "laid out " << G.Geometry().GridWidth << ", sheet " << G.GetGridWidth();
  return ::testing::AssertionSuccess();
}

}  // namespace

class ColumnTotalsAttackTest : public TwinGridsFixture {
 protected:
  void Prepare(int Cols) { PrepareTwins(4, Cols, 1, 3); }
};

// One run of random column edits: Grid in update blocks (nested, with reads
// of every kind between the edits), Peer outside any. They end alike.
TEST_F(ColumnTotalsAttackTest, RandomEditsInBlocksWithReadsBetweenEndAsOutside) {
  Prepare(300);
  std::mt19937 Rng(76);
  using TEdit = std::function<void(TVeltGrid&)>;
  std::vector<TEdit> Edits;
  for (int I = 0; I < 600; ++I) {
    const int Kind = static_cast<int>(Rng() % 12);
    const int A = static_cast<int>(Rng() % 1000), B = static_cast<int>(Rng() % 1000);
    const int W = Kind == 0 ? 0 : Kind == 1 ? 20000 + A : 1 + A % 200;
    switch (Kind) {
      case 0: case 1: case 2: case 3: case 4:
        Edits.push_back([A, W](TVeltGrid& G) { G.SetColWidth(A % G.GetCols(), W); });
        break;
      case 5:  // hidden at both ends and in between
        Edits.push_back([A](TVeltGrid& G) {
          const int Col = A % 3 == 0 ? 0 : A % 3 == 1 ? G.GetCols() - 1 : A % G.GetCols();
          G.SetColVisible(Col, !G.GetColVisible(Col));
        });
        break;
      case 6:
        Edits.push_back([A, B](TVeltGrid& G) { G.InsertCol(A % G.GetCols(), 1 + B % 3); });
        break;
      case 7:
        Edits.push_back([A](TVeltGrid& G) {
          if (G.GetCols() > 20) G.DeleteCol(A % G.GetCols());
        });
        break;
      case 8:
        Edits.push_back([A, B](TVeltGrid& G) {
          const int N = G.GetCols();
          G.MoveCol(A % (N - 4), 1 + B % 3, B % N);
        });
        break;
      case 9:
        Edits.push_back([B](TVeltGrid& G) { G.AppendCol(1 + B % 2, false); });
        break;
      default:
        Edits.push_back([A, W](TVeltGrid& G) { G.SetColWidth(G.GetCols() - 1 - A % 5, W); });
        break;
    }
  }
  std::size_t At = 0;
  while (At < Edits.size()) {
    const std::size_t Run = 1 + Rng() % 40;
    const int Depth = 1 + static_cast<int>(Rng() % 3);
    for (int D = 0; D < Depth; ++D) Grid->BeginUpdate();
    for (std::size_t I = At; I < std::min(Edits.size(), At + Run); ++I) {
      Edits[I](*Grid);
      Edits[I](*Peer);
      switch (Rng() % 5) {
        case 0: {
          const int C = static_cast<int>(Rng() % static_cast<unsigned>(Grid->GetCols()));
          ASSERT_EQ(Grid->GetColsW(C), ShownSum(*Grid, C)) << "read inside the block, edit " << I;
          break;
        }
        case 1: {
          const int C = static_cast<int>(Rng() % static_cast<unsigned>(Grid->GetCols()));
          ASSERT_EQ(Grid->GetCellRect(1, C), Peer->GetCellRect(1, C)) << "edit " << I;
          break;
        }
        case 2:
          ASSERT_EQ(Grid->GetGridWidth(), Peer->GetGridWidth()) << "edit " << I;
          break;
        case 3:
          ASSERT_TRUE(SavedBytes(*Grid) == SavedBytes(*Peer)) << "saved inside the block, edit " << I;
          break;
        default:
          break;
      }
    }
    for (int D = 0; D < Depth; ++D) Grid->EndUpdate();
    At += Run;
    ASSERT_TRUE(TotalsConsistent(*Grid)) << "after the block ending at edit " << At;
  }
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->GetCols(), Peer->GetCols());
  for (int C = 0; C < Grid->GetCols(); ++C) ASSERT_EQ(Grid->GetColsW(C), Peer->GetColsW(C)) << C;
  EXPECT_EQ(Grid->Geometry().GridWidth, Peer->Geometry().GridWidth);
  EXPECT_TRUE(SavedBytes(*Grid) == SavedBytes(*Peer));
}

// The view scrolled to the far right, then every column narrowed inside a
// block: the block's end lays out the sheet and moves the view, raising
// OnLeftTopChange, whose handler attacks the grid. Whatever it did, the
// totals, the sheet width and the saved document agree with the widths.
TEST_F(ColumnTotalsAttackTest, HandlersAtTheBlocksEndThatAttackTheColumns) {
  struct TCase {
    const char* Name;
    std::function<void()> Attack;
  };
  const std::vector<TCase> Cases = {
      {"widths changed again", [this] {
         for (int C = 0; C < Grid->GetCols(); C += 2) Grid->SetColWidth(C, 150);
       }},
      {"widths changed in a block of its own", [this] {
         Grid->BeginUpdate();
         for (int C = 1; C < Grid->GetCols(); C += 2) Grid->SetColWidth(C, 7);
         Grid->EndUpdate();
       }},
      {"columns deleted", [this] {
         for (int I = 0; I < 30; ++I) Grid->DeleteCol(Grid->GetCols() - 1);
       }},
      {"column count cut", [this] { Grid->SetCols(5); }},
      {"messages pumped", [] { plat::Application->ProcessMessages(); }},
      {"its document saved and loaded", [this] {
         plat::TMemoryStream S;
         Grid->SaveToStream(&S, false, true);
         S.SetPosition(0);
         Grid->LoadFromStream(&S);
       }},
      {"a block left open, then a width", [this] {
         Grid->BeginUpdate();
         Grid->SetColWidth(3, 333);
       }},
      {"the grid freed", [this] {
         delete Grid;
         Grid = nullptr;
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Prepare(200);
    plat::SendMessage(Grid->GetHandle(), plat::WM_HSCROLL, plat::SB_BOTTOM, 0);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_GT(Grid->ViewState().LeftTop().Col, 100);
    int Calls = 0;
    Grid->OnLeftTopChange = [&](plat::TObject*) {
      if (Calls++ == 0) Case.Attack();
    };
    Grid->BeginUpdate();
    for (int C = 0; C < Grid->GetCols(); ++C) Grid->SetColWidth(C, 3);
    Grid->SetColVisible(0, false);
    Grid->SetColVisible(Grid->GetCols() - 1, false);
    Grid->EndUpdate();
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_GE(Calls, 1) << "the view did not move at the block's end";
    if (!Grid) continue;
    Grid->OnLeftTopChange = nullptr;
    while (Grid->GetUpdateCount() > 0) Grid->EndUpdate();
    EXPECT_TRUE(TotalsConsistent(*Grid));
    // The same state reached outside any block saves the same document.
    const std::vector<unsigned char> Doc = SavedBytes(*Grid);
    plat::TMemoryStream S;
    S.WriteBuffer(Doc.data(), static_cast<plat::Int64>(Doc.size()));
    S.SetPosition(0);
    Peer->LoadFromStream(&S);
    EXPECT_TRUE(SavedBytes(*Peer) == Doc);
    // A click in the last column shown lands on it.
    const int Last = Grid->GetCols() - 2;
    Grid->SetLeftCol(std::max(0, Last - 1));
    plat::HeadlessHost::RunUntilIdle();
    const plat::TRect R = Grid->CellRect(1, Last);
    if (R.Width() > 2) {
      plat::HeadlessHost::Click(Grid, R.Left + R.Width() / 2, (R.Top + R.Bottom) / 2);
      EXPECT_EQ(Grid->GetCol(), Last);
    }
  }
}

// 160,000 columns with the first and last hidden, widened a column at a time
// in one block: the totals come out right at once and at the block's end.
TEST_F(ColumnTotalsAttackTest, AHundredAndSixtyThousandColumnsInOneBlock) {
  Grid->SetRows(2);
  Grid->SetCols(160000);
  Show();
  Grid->BeginUpdate();
  Grid->SetColVisible(0, false);
  Grid->SetColVisible(159999, false);
  for (int C = 1; C < 159999; ++C) Grid->SetColWidth(C, 1 + C % 7);
  EXPECT_EQ(Grid->GetColsW(159999), ShownSum(*Grid, 159999));
  Grid->SetColWidth(80000, 0);
  Grid->EndUpdate();
  EXPECT_TRUE(TotalsConsistent(*Grid));
  EXPECT_EQ(Grid->GetColsW(0), 0);
}

// The view scrolled to the far corner, then the sheet shrunk under it, so
// that laying it out again moves the view: OnLeftTopChange frees the grid
// (and its form's other grid lives on). Widths or heights in a block or
// outside one, the scroll bars taken away (the window made again), the
// window made larger, the grid's own document loaded again: nothing of the freed grid is touched
// again, and the handler runs once.
TEST_F(ColumnTotalsAttackTest, AHandlerThatFreesTheGridWhenTheShrunkSheetMovesTheView) {
  const std::vector<std::pair<const char*, std::function<void(TVeltGrid&)>>> Shrinks = {
      {"widths in a block",
       [](TVeltGrid& G) {
         G.BeginUpdate();
         for (int C = 0; C < G.GetCols(); ++C) G.SetColWidth(C, 2);
         G.EndUpdate();
       }},
      {"heights in a block",
       [](TVeltGrid& G) {
         G.BeginUpdate();
         for (int R = 0; R < G.GetRows(); ++R) G.SetRowHeight(R, 2);
         G.EndUpdate();
       }},
      {"one width", [](TVeltGrid& G) { G.SetColWidth(G.GetCols() - 1, 0); }},
      {"one height", [](TVeltGrid& G) { G.SetRowHeight(G.GetRows() - 1, 0); }},
      {"rows deleted", [](TVeltGrid& G) { G.DeleteRows(10, G.GetRows() - 20); }},
      {"columns deleted",
       [this](TVeltGrid&) {
         // One at a time until the handler frees the grid.
         while (Grid && Grid->GetCols() > 10) Grid->DeleteCol(Grid->GetCols() - 1);
       }},
      {"a wide left space", [](TVeltGrid& G) { G.SetLeftSpace(2000); }},
      {"scroll bars taken away", [](TVeltGrid& G) { G.SetScrollBars(plat::ssNone); }},
      {"scroll bars taken away in a block",
       [this](TVeltGrid& G) {
         G.BeginUpdate();
         G.SetScrollBars(plat::ssNone);  // the view goes to the top at once
         if (Grid) Grid->EndUpdate();
       }},
      {"the grid made larger", [](TVeltGrid& G) { G.SetBounds(G.GetLeft(), G.GetTop(), 8000, 6000); }},
      {"its own document loaded again",
       [](TVeltGrid& G) {
         plat::TMemoryStream S;
         G.SaveToStream(&S, true, true);
         S.SetPosition(0);
         G.LoadFromStream(&S);
       }},
  };
  for (const auto& [Name, Shrink] : Shrinks) {
    SCOPED_TRACE(Name);
    Prepare(120);
    Grid->SetRows(300);
    plat::SendMessage(Grid->GetHandle(), plat::WM_HSCROLL, plat::SB_BOTTOM, 0);
    plat::SendMessage(Grid->GetHandle(), plat::WM_VSCROLL, plat::SB_BOTTOM, 0);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_GT(Grid->ViewState().LeftTop().Col, 50);
    ASSERT_GT(Grid->ViewState().LeftTop().Row, 200);
    int Calls = 0;
    Grid->OnLeftTopChange = [&](plat::TObject*) {
      ++Calls;
      delete Grid;
      Grid = nullptr;
    };
    TVeltGrid* Target = Grid;
    Shrink(*Target);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Grid, nullptr);
    // The other grid still works.
    Peer->SetColWidth(1, 44);
    EXPECT_EQ(Peer->GetColsW(1), Peer->GetColWidth(0) + 44);
  }
}

// OnColWidthChanged and OnColVisibleChanged raised inside a block change
// other widths, delete and insert columns, load the grid's own document or
// free the grid: what runs on is sound, and the totals agree with the
// widths at the block's end.
TEST_F(ColumnTotalsAttackTest, WidthHandlersInsideABlockThatChangeTheColumns) {
  enum TAttack { Widths, Deletes, Inserts, Loads, Frees };
  for (TAttack Attack : {Widths, Deletes, Inserts, Loads, Frees}) {
    SCOPED_TRACE(static_cast<int>(Attack));
    Prepare(150);
    int Calls = 0;
    auto Handler = [&](int Col) {
      if (++Calls > 20 || !Grid) return;
      switch (Attack) {
        case Widths: Grid->SetColWidth((Col * 7 + 3) % Grid->GetCols(), 11 + Calls); break;
        case Deletes: Grid->DeleteCol(std::min(Col, Grid->GetCols() - 1)); break;
        case Inserts: Grid->InsertCol(Col, 2); break;
        case Loads:
          if (Calls == 3) {
            plat::TMemoryStream S;
            Grid->SaveToStream(&S, true, true);
            S.SetPosition(0);
            Grid->LoadFromStream(&S);
          }
          break;
        case Frees:
          if (Calls == 5) {
            delete Grid;
            Grid = nullptr;
          }
          break;
      }
    };
    Grid->OnColWidthChanged = [&](plat::TObject*, int Col) { Handler(Col); };
    Grid->OnColVisibleChanged = [&](plat::TObject*, int Col) { Handler(Col); };
    TVeltGrid* Target = Grid;
    Target->BeginUpdate();
    for (int C = 0; C < 140 && Grid; C += 3) {
      Grid->SetColWidth(C, 30 + C % 40);
      if (Grid && C % 9 == 0) Grid->SetColVisible(C + 1, false);
    }
    if (Grid) Grid->EndUpdate();
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_GT(Calls, 0);
    // The other grid keeps its texts whatever this one's handlers did.
    for (int C = 0; C < Peer->GetCols(); C += 3) EXPECT_EQ(Peer->GetCellText(1, C), plat::IntToStr(C)) << C;
    EXPECT_EQ(Grid == nullptr, Attack == Frees);
    if (!Grid) continue;
    Grid->OnColWidthChanged = nullptr;
    Grid->OnColVisibleChanged = nullptr;
    while (Grid->GetUpdateCount() > 0) Grid->EndUpdate();
    EXPECT_TRUE(TotalsConsistent(*Grid));
    // Where no column came or went, every text stays in its column.
    if (Attack == Widths || Attack == Loads) {
      for (int C = 0; C < Grid->GetCols(); C += 3) EXPECT_EQ(Grid->GetCellText(1, C), plat::IntToStr(C)) << C;
    }
  }
}
