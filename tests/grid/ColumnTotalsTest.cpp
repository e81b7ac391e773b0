// The running column totals after widths and visibility change: inside an
// update block they are summed on the first read or at the block's end,
// outside at once. Whichever way, positions, hit tests, the scroll range and
// the saved document come out the same.

#include <cstring>
#include <functional>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/TwinGridsFixture.h"
#include "grid/SheetGeometry.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "platform/windows/Messages.h"

using namespace velt;
using velt::testing::TwinGridsFixture;

namespace {

constexpr int Cols = 40;

// One edit of the columns, the same for every grid it runs on.
using TEdit = std::function<void(TVeltGrid&)>;

void Widths(TVeltGrid& G) {
  for (int C = Cols - 1; C >= 0; C -= 3) G.SetColWidth(C, 20 + C * 3 % 50);
}
void HideEveryOther(TVeltGrid& G) {
  for (int C = 1; C < G.GetCols(); C += 2) G.SetColVisible(C, false);
}

struct TCase {
  const char* Name;
  std::vector<TEdit> Edits;
};

std::vector<TCase> Cases() {
  return {
      {"widths from the right", {Widths}},
      {"every other column hidden", {HideEveryOther}},
      {"hidden, widened while hidden, some shown again",
       {HideEveryOther, [](TVeltGrid& G) { G.SetColWidth(5, 90); },
        [](TVeltGrid& G) {
          for (int C = 1; C < 20; C += 4) G.SetColVisible(C, true);
        }}},
      {"widths, then columns inserted and deleted, then widths",
       {Widths, [](TVeltGrid& G) { G.InsertCol(5, 3); }, [](TVeltGrid& G) { G.DeleteCol(1); },
        [](TVeltGrid& G) { G.SetColWidth(30, 7); }, [](TVeltGrid& G) { G.SetColWidth(0, 100); }}},
      {"widths, then a block of columns moved",
       {Widths, [](TVeltGrid& G) { G.MoveCol(2, 4, 30); }, [](TVeltGrid& G) { G.SetColWidth(31, 3); }}},
      {"widths, then columns appended",
       {[](TVeltGrid& G) { G.SetColWidth(Cols - 1, 150); }, [](TVeltGrid& G) { G.AppendCol(5, false); }}},
      {"widths in millimetres",
       {[](TVeltGrid& G) { G.SetUnitType(utMillimeter); },
        [](TVeltGrid& G) {
          for (int C = 0; C < Cols; C += 2) G.SetPhyColWidth(C, 5 + C % 9);
        },
        [](TVeltGrid& G) { G.SetColVisible(3, false); }}},
  };
}

plat::SCROLLINFO HorzScroll(TVeltGrid& G) {
  plat::SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = plat::SIF_ALL;
  plat::GetScrollInfo(G.GetHandle(), plat::SB_HORZ, &Info);
  return Info;
}

}  // namespace

// Grid takes the edits inside an update block, Peer outside any.
class ColumnTotalsTest : public TwinGridsFixture {
 protected:
  void Prepare() { PrepareTwins(6, Cols, 0, 1); }
};

// Every case runs on Grid inside one update block and on the peer edit by
// edit outside any: the two agree on everything the totals
// give, and the totals agree with the widths.
TEST_F(ColumnTotalsTest, EditsInsideABlockEndAsEditsOutsideOne) {
  for (const TCase& Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    Prepare();
    Grid->BeginUpdate();
    for (const TEdit& E : Case.Edits) E(*Grid);
    // Read inside the block, before its end: summed on demand.
    for (int C = 0; C < Grid->GetCols(); C += 7) EXPECT_EQ(Grid->GetColsW(C), ShownSum(*Grid, C)) << C;
    Grid->EndUpdate();
    for (const TEdit& E : Case.Edits) E(*Peer);
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_EQ(Grid->GetCols(), Peer->GetCols());
    for (int C = 0; C < Grid->GetCols(); ++C) {
      EXPECT_EQ(Grid->GetColsW(C), ShownSum(*Grid, C)) << C;
      EXPECT_EQ(Peer->GetColsW(C), Grid->GetColsW(C)) << C;
      EXPECT_EQ(Peer->GetCellRect(0, C), Grid->GetCellRect(0, C)) << C;
    }
    EXPECT_EQ(Grid->GetGridWidth(), Peer->GetGridWidth());
    EXPECT_EQ(Grid->Geometry().GridWidth, Grid->GetGridWidth()) << "the block's end laid the sheet out";
    EXPECT_EQ(HorzScroll(*Grid).nMax, HorzScroll(*Peer).nMax);
    EXPECT_EQ(HorzScroll(*Grid).nPage, HorzScroll(*Peer).nPage);
    EXPECT_TRUE(SavedBytes(*Grid) == SavedBytes(*Peer)) << "the saved documents differ";
  }
}

// A document saved inside the block, before anything read the totals,
// keeps the same column records as one saved after.
TEST_F(ColumnTotalsTest, ASaveInsideTheBlockStoresTheTotalsOfTheNewWidths) {
  Prepare();
  Grid->BeginUpdate();
  Widths(*Grid);
  HideEveryOther(*Grid);
  const std::vector<unsigned char> Inside = SavedBytes(*Grid);
  Grid->EndUpdate();
  Widths(*Peer);
  HideEveryOther(*Peer);
  EXPECT_TRUE(Inside == SavedBytes(*Peer));
  // Loaded back, the columns stand where they stood.
  plat::TMemoryStream S;
  S.WriteBuffer(Inside.data(), static_cast<plat::Int64>(Inside.size()));
  S.SetPosition(0);
  Grid->LoadFromStream(&S);
  for (int C = 0; C < Cols; ++C) EXPECT_EQ(Grid->GetColsW(C), Peer->GetColsW(C)) << C;
}

// After a block of width changes, scrolling to the far right and clicking
// inside a column selects that column, and the view's last column is the
// one the new widths put there.
TEST_F(ColumnTotalsTest, ClicksAfterABlockLandOnTheColumnUnderThePointer) {
  Prepare();
  for (TVeltGrid* G : {Grid, Peer}) {
    const bool Block = G == Grid;
    if (Block) G->BeginUpdate();
    for (int C = 0; C < Cols; ++C) G->SetColWidth(C, C % 2 ? 15 : 95);
    G->SetColVisible(Cols - 2, false);
    if (Block) G->EndUpdate();
  }
  for (TVeltGrid* G : {Grid, Peer}) {
    plat::SendMessage(G->GetHandle(), plat::WM_HSCROLL, plat::SB_BOTTOM, 0);
    plat::HeadlessHost::RunUntilIdle();
  }
  EXPECT_EQ(Grid->ViewState().LeftTop().Col, Peer->ViewState().LeftTop().Col);
  EXPECT_GT(Grid->ViewState().LeftTop().Col, 0) << "the sheet is wider than the view";
  for (int C : {Cols - 1, Cols - 3, Cols - 4}) {
    const plat::TRect R = Grid->CellRect(1, C);
    ASSERT_GT(R.Width(), 0) << C;
    plat::HeadlessHost::Click(Grid, R.Left + R.Width() / 2, (R.Top + R.Bottom) / 2);
    EXPECT_EQ(Grid->GetCol(), C);
    // The same point of the peer hits the same column.
    plat::HeadlessHost::Click(Peer, R.Left + R.Width() / 2, (R.Top + R.Bottom) / 2);
    EXPECT_EQ(Peer->GetCol(), C);
  }
}

// A handler of the width change sees the new totals at once, inside a
// block as outside.
TEST_F(ColumnTotalsTest, TheWidthEventReadsTheNewTotals) {
  Prepare();
  std::vector<int> Seen;
  bool Fresh = true;
  Grid->OnColWidthChanged = [&](plat::TObject*, int Col) {
    Seen.push_back(Col);
    Fresh = Fresh && Grid->GetColsW(Cols - 1) == ShownSum(*Grid, Cols - 1) && Grid->GetColsW(Col) == ShownSum(*Grid, Col);
  };
  Grid->BeginUpdate();
  Grid->SetColWidth(3, 11);
  Grid->SetColWidth(1, 12);
  Grid->EndUpdate();
  Grid->SetColWidth(2, 13);
  EXPECT_TRUE(Fresh);
  EXPECT_EQ(Seen, (std::vector<int>{3, 1, 2}));
}
