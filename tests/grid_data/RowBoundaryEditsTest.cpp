// Row edits, hides, height changes and sorts at the seams of the row blocks
// and the cell list's runs (rows 2,047 / 2,048 / 4,095 / 4,096, the first
// and the last row), checked after every step against a model the test
// keeps: each row's cells, height and visibility, the running totals, the
// merged areas on their rows, a formula naming its cell across the seams,
// and a saved file read into a second grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridAxis.h"
#include "grid/MergeIndex.h"
#include "grid/GridFixture.h"
#include "grid/VeltGrid.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

constexpr int kRows = 5000;
constexpr int kDefault = 20;

// What the test knows of a row: where it came from (-1 for a new row),
// its key, its height (kept while hidden) and whether it shows.
struct TModelRow {
  int Origin = -1;
  int Key = 0;  // 0: no key cell (a new row)
  int Height = kDefault;
  bool Visible = true;
};

class RowBoundaryEditsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Grid->SetDefaultRowHeight(kDefault);
    Resize(kRows, 4);
    Grid->BeginUpdate();
    Model.resize(kRows);
    for (int R = 0; R < kRows; ++R) {
      TModelRow& M = Model[static_cast<size_t>(R)];
      M.Origin = R;
      // A key of its own for every row, in an order unlike the rows'.
      M.Key = (R * 7919) % kRows + 1;
      M.Height = 10 + R % 17;
      Grid->Cells(R, 0)->SetText(plat::IntToStr(M.Key));
      if (R % 3 == 0) Grid->Cells(R, 2)->SetText(u"c" + plat::IntToStr(R));
      Grid->SetRowHeight(R, M.Height);
    }
    // Rows hidden at and around the seams and elsewhere.
    for (int R : {0, 11, 2047, 2048, 4095, kRows - 1})
      Hide(R);
    Grid->EndUpdate();
    // Areas of one row (so that sorting may move them) on the seams.
    for (int R : {0, 2047, 2048, 4095, 4096, kRows - 1}) {
      Grid->MergeCells(R, 1, R, 2);
      Merged.push_back(R);
    }
    // A formula on the far side of the seams naming a key cell.
    Grid->Cells(4500, 3)->SetText(u"=A2050+1");
    FormulaOrigin = 4500;
    FormulaTarget = 2049;
  }
  void Hide(int R) {
    Grid->SetRowVisible(R, false);
    Model[static_cast<size_t>(R)].Visible = false;
  }
  int Now(int Origin) const {
    for (size_t R = 0; R < Model.size(); ++R)
      if (Model[R].Origin == Origin) return static_cast<int>(R);
    return -1;
  }
  void Insert(int At, int N) {
    Grid->InsertRow(At, N, false);
    At = std::clamp(At, 0, static_cast<int>(Model.size()) - 1);
    // New rows take the shown height of the row above (the first row's
    // own at the top), the default one when that is under 2 pixels.
    const TModelRow& Above = Model[static_cast<size_t>(At > 0 ? At - 1 : 0)];
    int H = Above.Visible ? Above.Height : 0;
    if (H < 2) H = kDefault;
    TModelRow Fresh;
    Fresh.Height = H;
    Model.insert(Model.begin() + At, static_cast<size_t>(N), Fresh);
  }
  void Delete(int At, int N) {
    Grid->DeleteRows(At, N);
    Model.erase(Model.begin() + At, Model.begin() + At + N);
    Merged.erase(std::remove_if(Merged.begin(), Merged.end(), [&](int O) { return Now(O) < 0; }), Merged.end());
  }
  // Stable order by key (a new row's empty key counts as 0).
  void SortModel(bool ASC) {
    std::stable_sort(Model.begin(), Model.end(), [ASC](const TModelRow& A, const TModelRow& B) {
      return ASC ? A.Key < B.Key : A.Key > B.Key;
    });
  }

  void ExpectModel(const std::string& Step) {
    SCOPED_TRACE(Step);
    ASSERT_EQ(Grid->GetRows(), static_cast<int>(Model.size()));
    long long Sum = 0;
    TCustomVeltGrid& G = *Grid;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      const TModelRow& M = Model[static_cast<size_t>(R)];
      TCellInfo* Key = Grid->PeekCell(R, 0);
      ASSERT_EQ(Key ? Key->GetText() : UnicodeString(), M.Key ? plat::IntToStr(M.Key) : UnicodeString())
          << "row " << R << " (was " << M.Origin << ")";
      TCellInfo* Side = Grid->PeekCell(R, 2);
      const bool HasSide = M.Origin >= 0 && M.Origin % 3 == 0;
      // A merged area covers column 2 of its row.
      const bool Covered = std::find(Merged.begin(), Merged.end(), M.Origin) != Merged.end() && M.Origin >= 0;
      if (!Covered) {
        ASSERT_EQ(Side ? Side->GetText() : UnicodeString(), HasSide ? u"c" + plat::IntToStr(M.Origin) : UnicodeString())
            << "row " << R << " (was " << M.Origin << ")";
      }
      if (Key) {
        ASSERT_EQ(Key->GetRow(), R);
      }
      ASSERT_EQ(Grid->GetRowVisible(R), M.Visible) << "row " << R << " (was " << M.Origin << ")";
      ASSERT_EQ(Grid->GetRowHeight(R), M.Height) << "row " << R << " (was " << M.Origin << ")";
      Sum += M.Visible ? M.Height : 0;
      ASSERT_EQ(Grid->GetRowsH(R), Sum) << "row " << R << " (was " << M.Origin << ")";
      // The row at a height: the top edge of a shown row is in it.
      if (M.Visible && M.Height > 0) {
        const TRowAxis& Axis = *TGridInternalsPeek(G);
        ASSERT_EQ(Axis.RowAtHeight(Sum - M.Height), R) << "row " << R;
        ASSERT_EQ(Axis.RowAtHeight(Sum - 1), R) << "row " << R;
      }
    }
    for (int O : Merged) {
      const int R = Now(O);
      ASSERT_GE(R, 0);
      TCellInfo* Owner = Grid->PeekCell(R, 1);
      ASSERT_NE(Owner, nullptr) << "area of row " << O << " now at " << R;
      EXPECT_EQ(Owner->GetRows(), 1) << "area of row " << O << " now at " << R;
      EXPECT_EQ(Owner->GetCols(), 2) << "area of row " << O << " now at " << R;
      TCellInfo* Covered = Grid->PeekCell(R, 2);
      ASSERT_NE(Covered, nullptr);
      EXPECT_EQ(Covered->GetMergeRow(), R);
      EXPECT_EQ(Covered->GetMergeCol(), 1);
    }
    EXPECT_EQ(Grid->GetMergeCells()->GetCount(), static_cast<int>(Merged.size()));
    const int F = Now(FormulaOrigin), T = Now(FormulaTarget);
    if (F >= 0 && T >= 0) {
      TCellInfo* Formula = Grid->PeekCell(F, 3);
      ASSERT_NE(Formula, nullptr);
      EXPECT_EQ(Formula->GetText(), u"=A" + plat::IntToStr(T + 1) + u"+1");
      Formula->EvaluateFormula();
      EXPECT_DOUBLE_EQ(Formula->GetFormulaValue().AsDouble(), Model[static_cast<size_t>(T)].Key + 1);
    }
  }
  static const TRowAxis* TGridInternalsPeek(TCustomVeltGrid& G) { return &G.RowAxis(); }

  std::vector<TModelRow> Model;
  std::vector<int> Merged;
  int FormulaOrigin = -1, FormulaTarget = -1;
};

TEST_F(RowBoundaryEditsTest, EditsHidesAndSortsAtTheSeamsKeepEveryRowWhole) {
  ExpectModel("as made");
  struct TStep {
    const char* What;
    char Kind;  // i insert, d delete, h hide, s show, H height, a sort up, z sort down
    int At;
    int N;
  };
  const TStep Steps[] = {
      {"insert before the first row of the second run", 'i', 2048, 1},
      {"delete the last row of the first run", 'd', 2047, 1},
      {"insert at the top", 'i', 0, 2},
      {"delete across the first seam", 'd', 2040, 16},
      {"a height at the seam", 'H', 2047, 33},
      {"a height on the next row", 'H', 2048, 3},
      {"hide the row after the seam", 'h', 2049, 0},
      {"insert more than a run", 'i', 4095, 4500},
      {"a sort refused: one-row areas in some rows only", 'r', 0, 0},
      {"sort up", 'a', 0, 0},
      {"delete the first row", 'd', 0, 1},
      {"hide the last row", 'h', -1, 0},
      {"show a hidden row", 's', 2047, 0},
      {"insert before the last row", 'i', -1, 3},
      {"sort down", 'z', 0, 0},
      {"delete a run's worth at the second seam", 'd', 4090, 2100},
      {"a height at the last row", 'H', -1, 41},
      {"sort up again", 'a', 0, 0},
  };
  for (const TStep& S : Steps) {
    const int Last = static_cast<int>(Model.size()) - 1;
    const int At = S.At < 0 ? Last + 1 + S.At : S.At;
    switch (S.Kind) {
      case 'i': Insert(At, S.N); break;
      case 'd': Delete(At, S.N); break;
      case 'h': Hide(At); break;
      case 's':
        Grid->SetRowVisible(At, true);
        Model[static_cast<size_t>(At)].Visible = true;
        break;
      case 'H':
        Grid->SetRowHeight(At, S.N);
        Model[static_cast<size_t>(At)].Height = S.N;
        Model[static_cast<size_t>(At)].Visible = true;
        break;
      case 'r': {
        const size_t Boxes = plat::MessageBoxCalls().size();
        Grid->Sort(0, true);
        EXPECT_EQ(plat::MessageBoxCalls().size(), Boxes + 1);
        ExpectModel(S.What);
        // The areas go: a sort may run.
        for (int O : Merged) Grid->PeekCell(Now(O), 1)->SetCols(1);
        Merged.clear();
        break;
      }
      case 'a':
      case 'z':
        Grid->Sort(0, S.Kind == 'a');
        SortModel(S.Kind == 'a');
        break;
    }
    ExpectModel(S.What);
    if (HasFatalFailure()) return;
  }
  // The file holds what the grid holds.
  char Name[] = "/tmp/rowseamsXXXXXX";
  const int Fd = ::mkstemp(Name);
  ASSERT_GE(Fd, 0);
  ::close(Fd);
  Grid->SaveToFile(plat::Utf8ToUnicode(Name), true);
  delete Grid;
  Grid = new TVeltGrid(Form);
  Grid->SetParent(Form);
  plat::HeadlessHost::RunUntilIdle();
  Grid->LoadFromFile(plat::Utf8ToUnicode(Name));
  std::remove(Name);
  ExpectModel("read back from the file");
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Areas of several rows across the seams, then rows inserted inside and
// around them and deleted through them: after each step every cell's area,
// read from the cells themselves, is what the grid's merged-area query (its
// index) answers, and the owner list holds exactly the owners.
class SeamAreasTest : public GridFixture {
 protected:
  void ExpectIndexAgreesWithCells(const std::string& Step) {
    SCOPED_TRACE(Step);
    int Owners = 0;
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        TCellArea Want{R, C, R, C};
        if (Cell && Cell->GetNeedDraw() && (Cell->GetRows() > 1 || Cell->GetCols() > 1)) {
          ++Owners;
          Want = TCellArea{R, C, R + Cell->GetRows() - 1, C + Cell->GetCols() - 1};
        } else if (Cell && !Cell->GetNeedDraw()) {
          TCellInfo* Owner = Grid->PeekCell(Cell->GetMergeRow(), Cell->GetMergeCol());
          ASSERT_NE(Owner, nullptr) << R << "," << C;
          Want = TCellArea{Owner->GetRow(), Owner->GetCol(), Owner->GetRow() + Owner->GetRows() - 1,
                           Owner->GetCol() + Owner->GetCols() - 1};
          ASSERT_TRUE(R >= Want.Row1 && R <= Want.Row2 && C >= Want.Col1 && C <= Want.Col2)
              << "covered cell " << R << "," << C << " outside its owner's area";
        }
        const TCellArea Got = Grid->MergedArea(R, C, R, C);
        ASSERT_TRUE(TMergeIndex::SameArea(Got, Want))
            << "cell " << R << "," << C << ": the index gives " << Got.Row1 << "," << Got.Col1 << "-" << Got.Row2
            << "," << Got.Col2 << ", the cells " << Want.Row1 << "," << Want.Col1 << "-" << Want.Row2 << ","
            << Want.Col2;
      }
    EXPECT_EQ(Grid->GetMergeCells()->GetCount(), Owners);
  }
};

TEST_F(SeamAreasTest, TheIndexFollowsAreasThroughEditsAtTheSeams) {
  Show();
  Resize(4200, 3);
  for (int R : {0, 2045, 2090, 4093})
    Grid->MergeCells(R, 1, R + 4, 2);
  Grid->MergeCells(2040, 0, 2060, 0);
  ExpectIndexAgreesWithCells("as made");
  struct TStep {
    const char* What;
    bool Insert;
    int At, N;
  };
  const TStep Steps[] = {
      {"insert inside an area across the seam", true, 2048, 3},
      {"insert at the top", true, 0, 1},
      {"delete through an area's last rows", false, 2050, 3},
      {"delete rows holding an area whole", false, 2091, 8},
      {"insert a run's worth before the areas", true, 1000, 2100},
      {"delete across the old seam", false, 3100, 60},
      {"delete the first rows", false, 0, 3},
  };
  for (const TStep& S : Steps) {
    if (S.Insert)
      Grid->InsertRow(S.At, S.N, false);
    else
      Grid->DeleteRows(S.At, S.N);
    ExpectIndexAgreesWithCells(S.What);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A sheet of rows with heights of their own grouped, a group across a seam
// closed and opened, the grouping cancelled: each data row keeps its cells
// and its height, and the running totals add up the rows' heights.
class SeamGroupsTest : public GridFixture {
 protected:
  static int HeightOf(int Id) { return 9 + Id % 23; }
  void ExpectRowsWhole(const std::string& Step, bool ClosedAllowed) {
    SCOPED_TRACE(Step);
    long long Sum = 0;
    int DataRows = 0;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      int State = 0, GroupCol = 0;
      const int Type = Grid->RowType(R, State, GroupCol);
      const bool Shown = Grid->GetRowVisible(R);
      Sum += Shown ? Grid->GetRowHeight(R) : 0;
      ASSERT_EQ(Grid->GetRowsH(R), Sum) << "row " << R;
      if (Type != 0) continue;
      ++DataRows;
      TCellInfo* IdCell = Grid->PeekCell(R, 1);
      ASSERT_NE(IdCell, nullptr) << "row " << R;
      const int Id = plat::StrToInt(IdCell->GetText());
      ASSERT_EQ(Grid->PeekCell(R, 0)->GetText(), plat::IntToStr(Id % 20)) << "row " << R;
      ASSERT_EQ(Grid->GetRowHeight(R), HeightOf(Id)) << "row " << R << " (id " << Id << ")";
      if (!ClosedAllowed) {
        ASSERT_TRUE(Shown) << "row " << R << " (id " << Id << ")";
      }
    }
    EXPECT_EQ(DataRows, kIds);
  }
  static constexpr int kIds = 4500;
};

TEST_F(SeamGroupsTest, GroupedRowsKeepTheirHeightsAndTotals) {
  Show();
  Resize(kIds, 3);
  Grid->BeginUpdate();
  for (int Id = 0; Id < kIds; ++Id) {
    Grid->Cells(Id, 0)->SetText(plat::IntToStr(Id % 20));
    Grid->Cells(Id, 1)->SetText(plat::IntToStr(Id));
    Grid->SetRowHeight(Id, HeightOf(Id));
  }
  Grid->EndUpdate();
  Grid->Group(u"0", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  ExpectRowsWhole("grouped (the groups closed)", true);
  Grid->ExpandAllNode();
  ExpectRowsWhole("every group opened", false);
  // The header of the group holding the row at the first seam.
  int Header = -1;
  for (int R = 2048; R >= 0 && Header < 0; --R) {
    int State = 0, GroupCol = 0;
    if (Grid->RowType(R, State, GroupCol) == 1) Header = R;
  }
  ASSERT_GE(Header, 0);
  Grid->CloseNode(Header);
  ExpectRowsWhole("a group across the seam closed", true);
  EXPECT_FALSE(Grid->GetRowVisible(2048));
  Grid->ExpandNode(Header);
  ExpectRowsWhole("and opened again", false);
  Grid->Sort(1, false);
  ExpectRowsWhole("sorted inside the groups", true);
  Grid->CancelGroup();
  EXPECT_EQ(Grid->GetRows(), kIds);
  ExpectRowsWhole("ungrouped", false);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A millimetre grid: rows whose kept sizes are in millimetres, some
// hidden, sorted and edited at the seams; every row keeps its size in the
// unit and in pixels, hidden or shown, and comes back at it when shown.
using SeamUnitsTest = GridFixture;

TEST_F(SeamUnitsTest, MillimetreRowsKeepTheirSizesThroughSortsAndEdits) {
  TVeltGrid* G = Grid;
  Show();
  Resize(4300, 2);
  G->SetUnitType(utMillimeter);
  struct TRowM {
    int Id;
    double Mm;
    bool Shown;
  };
  std::vector<TRowM> Model;
  G->BeginUpdate();
  for (int R = 0; R < 4300; ++R) {
    const double Mm = 3.0 + (R % 7) * 0.5;
    G->Cells(R, 0)->SetText(plat::IntToStr((R * 37) % 4300));
    G->Cells(R, 1)->SetText(plat::IntToStr(R));
    G->SetPhyRowHeight(R, Mm);
    const bool Shown = R % 9 != 4 && R != 2047 && R != 2048;
    if (!Shown) G->SetRowVisible(R, false);
    Model.push_back({R, Mm, Shown});
  }
  G->EndUpdate();
  auto Expect = [&](const char* Step) {
    SCOPED_TRACE(Step);
    ASSERT_EQ(G->GetRows(), static_cast<int>(Model.size()));
    long long Sum = 0;
    for (int R = 0; R < G->GetRows(); ++R) {
      const TRowM& M = Model[static_cast<size_t>(R)];
      if (M.Id >= 0) {
        ASSERT_EQ(G->PeekCell(R, 1)->GetText(), plat::IntToStr(M.Id)) << "row " << R;
      }
      ASSERT_EQ(G->GetRowVisible(R), M.Shown) << "row " << R << " (id " << M.Id << ")";
      ASSERT_NEAR(G->GetPhyRowHeight(R), M.Mm, 1e-9) << "row " << R << " (id " << M.Id << ")";
      const int Px = TCustomVeltGrid::YmmToPixel(M.Mm);
      Sum += M.Shown ? Px : 0;
      ASSERT_EQ(G->GetRowsH(R), Sum) << "row " << R << " (id " << M.Id << ")";
    }
  };
  Expect("as made");
  G->Sort(0, true);
  std::stable_sort(Model.begin(), Model.end(),
                   [](const TRowM& A, const TRowM& B) { return (A.Id * 37) % 4300 < (B.Id * 37) % 4300; });
  Expect("sorted");
  // Shown again, every hidden row comes back at its kept size.
  for (int R = 2040; R < 2060; ++R)
    if (!Model[static_cast<size_t>(R)].Shown) {
      G->SetRowVisible(R, true);
      Model[static_cast<size_t>(R)].Shown = true;
    }
  Expect("rows at the seam shown");
  G->DeleteRows(2045, 6);
  Model.erase(Model.begin() + 2045, Model.begin() + 2051);
  Expect("rows deleted at the seam");
}

}  // namespace
}  // namespace velt::testing
