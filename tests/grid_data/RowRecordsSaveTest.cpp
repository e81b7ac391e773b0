// The rows a document stores: every kind of row (hidden, of its own height,
// of the default height with other marks, filtered, grouped, title and
// footer rows, rows in another unit, a million rows) saves to the bytes this
// format has always had for it and loads back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

class RowRecordsSaveTest : public ShownDocumentFixture {
 protected:
  static std::uint64_t Fnv(const Bytes& B) {
    std::uint64_t H = 1469598103934665603ULL;
    for (std::uint8_t C : B) H = (H ^ C) * 1099511628211ULL;
    return H;
  }
  void Texts(int Rows, int Cols) {
    Grid->SetRows(Rows);
    Grid->SetCols(Cols);
    for (int R = 0; R < Rows; ++R)
      for (int C = 0; C < Cols; ++C)
        if ((R + C) % 3 != 0) Grid->Cells(R, C)->SetText(plat::IntToStr(R % 7) + u"-" + plat::IntToStr(C));
  }
  // Every field of every row that a document carries, A's against B's (an
  // outline state is a grouping row's: a plain row's is not stored).
  static void ExpectSameRows(TCustomVeltGrid* A, TCustomVeltGrid* B) {
    ASSERT_EQ(A->GetRows(), B->GetRows());
    int Wrong = 0;
    for (int R = 0; R < A->GetRows() && Wrong < 5; ++R) {
      const TRowInfo X = A->GetRowInfo(R), Y = B->GetRowInfo(R);
      const bool Same = X.Height == Y.Height && X.CloneHeight == Y.CloneHeight && X.Visible == Y.Visible &&
                        X.RowType == Y.RowType && X.GroupedCol == Y.GroupedCol &&
                        (X.State == Y.State || X.RowType == 0) &&
                        X.Reserved == Y.Reserved && X.PhyHeight == Y.PhyHeight &&
                        X.PhyCloneHeight == Y.PhyCloneHeight;
      if (!Same) {
        ++Wrong;
        ADD_FAILURE() << "row " << R << ": height " << X.Height << "/" << Y.Height << " kept " << X.CloneHeight << "/"
                      << Y.CloneHeight << " shown " << X.Visible << "/" << Y.Visible << " type " << X.RowType << "/"
                      << Y.RowType << " state " << X.State << "/" << Y.State << " phy " << X.PhyHeight << "/"
                      << Y.PhyHeight;
      }
    }
  }
};

struct RowCase {
  const char* Name;
  std::function<void(TVeltGrid*)> Make;
  // The digests of the document with all rows and with the title and
  // footer rows only, as the writer has always written them.
  std::uint64_t All, Ends;
};

TEST_F(RowRecordsSaveTest, EveryKindOfRowSavesItsFixedBytesAndLoadsBack) {
  auto Fill = [this](int Rows, int Cols) { Texts(Rows, Cols); };
  const std::vector<RowCase> Cases = {
      {"plain rows", [&](TVeltGrid*) { Fill(40, 3); }, 17004964780027707307ULL, 12934904305418091501ULL},
      {"hidden rows and a row of no height",
       [&](TVeltGrid* G) {
         Fill(40, 3);
         G->SetRowVisible(3, false);
         G->SetRowVisible(10, false);
         G->SetRowHeight(11, 0);
         G->SetRowVisible(39, false);
       },
       8209352043693716948ULL, 12934904305418091501ULL},
      {"rows of their own height, one a pixel off the default",
       [&](TVeltGrid* G) {
         Fill(40, 3);
         G->SetRowHeight(2, 41);
         G->SetRowHeight(5, 1);
         G->SetRowHeight(6, G->GetDefaultRowHeight() + 1);
         G->SetRowHeight(7, G->GetDefaultRowHeight() - 1);
         G->SetRowHeight(8, 41);
         G->SetRowHeight(8, G->GetDefaultRowHeight());
       },
       7015950609649914892ULL, 12934904305418091501ULL},
      {"a hidden row of its own height shown again and hidden",
       [&](TVeltGrid* G) {
         Fill(20, 2);
         G->SetRowHeight(4, 33);
         G->SetRowVisible(4, false);
         G->SetRowHeight(5, 33);
         G->SetRowVisible(5, false);
         G->SetRowVisible(5, true);
       },
       17251248450749591653ULL, 3364818505942821999ULL},
      {"default rows with an outline state",
       [&](TVeltGrid* G) {
         Fill(20, 2);
         G->SetRowState(3, true);
         G->SetRowState(4, false);
       },
       7000253814224136898ULL, 3364818505942821999ULL},
      {"default height changed after the rows were made",
       [&](TVeltGrid* G) {
         Fill(20, 2);
         G->SetRowHeight(3, 30);
         G->SetDefaultRowHeight(30);
       },
       15030915039351531078ULL, 1906234497183379011ULL},
      {"filtered rows and rows past the filter's band",
       [&](TVeltGrid* G) {
         Fill(40, 3);
         G->SetRowHeight(30, 27);
         G->SetRowHeight(12, 27);
         G->SetFilterBeginRow(5);
         G->SetFilterEndRow(20);
         G->Columns(1)->FilterType = ftBlanks;
         G->DoFilter();
       },
       5474873258285382438ULL, 4495299183958007632ULL},
      {"grouped rows and rows past the grouped band",
       [&](TVeltGrid* G) {
         Fill(30, 3);
         G->Columns(2)->SetFormulaType(ftSum);
         G->SetFilterBeginRow(2);
         G->SetFilterEndRow(20);
         G->Group(u"0", -1, true);
         G->SetRowHeight(G->GetRows() - 2, 29);
         G->SetRowVisible(G->GetRows() - 3, false);
       },
       12715001090686568594ULL, 4446044681861585227ULL},
      {"title and footer rows of every kind",
       [&](TVeltGrid* G) {
         Fill(40, 3);
         G->SetTitleRows(3);
         G->SetFooterRows(3);
         G->SetRowHeight(1, 35);
         G->SetRowVisible(2, false);
         G->SetRowHeight(37, 9);
         G->SetRowVisible(39, false);
         G->SetRowHeight(20, 44);
       },
       2937088993534083897ULL, 17154809702592578720ULL},
      {"rows in millimetres",
       [&](TVeltGrid* G) {
         Fill(20, 2);
         G->SetRowHeight(3, 40);
         G->SetRowVisible(4, false);
         G->SetUnitType(utMillimeter);
       },
       8011265067278164388ULL, 2221411372515024288ULL},
      {"a million rows, a few of their own",
       [&](TVeltGrid* G) {
         G->SetCols(1);
         G->SetRows(1000000);
         G->Cells(0, 0)->SetText(u"first");
         G->Cells(999999, 0)->SetText(u"last");
         G->SetRowHeight(2047, 30);
         G->SetRowHeight(2048, 31);
         G->SetRowVisible(500000, false);
         G->SetRowHeight(999999, 50);
         G->SetTitleRows(1);
         G->SetFooterRows(2);
       },
       9466088710065531553ULL, 4888337074699073666ULL},
  };
  for (const RowCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Grid->SetRows(1);
    Grid->SetCols(1);
    Grid->SetUnitType(utPixel);
    Grid->SetDefaultRowHeight(18);
    Grid->SetTitleRows(0);
    Grid->SetFooterRows(0);
    Case.Make(Grid);
    const Bytes All = Save(Grid), Ends = Save(Grid, false, false);
    EXPECT_EQ(Fnv(All), Case.All) << "all rows";
    EXPECT_EQ(Fnv(Ends), Case.Ends) << "title and footer rows";
    Other->SetRows(1);
    Other->SetUnitType(utPixel);
    Load(Other, All);
    ExpectSameRows(Grid, Other);
    const Bytes Again = Save(Other);
    Other->SetRows(1);
    Load(Other, Again);
    const Bytes Third = Save(Other);
    EXPECT_TRUE(Third == Again) << "a loaded document saves to itself: " << Difference(Again, Third);
  }
}

// A pixel document read into a grid that was in millimetres or inches (a
// pixel file opened after a millimetre one, the designer writing back a
// design the user set to pixels): every row is a pixel row, its physical
// height its pixel height, and the grid saves the document it read.
TEST_F(RowRecordsSaveTest, APixelDocumentReadOverAGridInAnotherUnitHoldsPixelRows) {
  Texts(30, 2);
  Grid->SetRowHeight(4, 33);
  Grid->SetRowVisible(5, false);
  Grid->SetTitleRows(1);
  Grid->SetFooterRows(1);
  Grid->SetRowHeight(29, 40);
  const Bytes Doc = Save(Grid);
  Other->SetRows(1);
  Load(Other, Doc);
  const Bytes Expected = Save(Other);
  for (TUnitType Unit : {utMillimeter, utInch}) {
    SCOPED_TRACE(int(Unit));
    Other->SetRows(3);
    Other->SetUnitType(Unit);
    Other->SetDefaultRowHeight(25);
    Load(Other, Doc);
    ASSERT_EQ(Other->GetUnitType(), utPixel);
    ExpectSameRows(Grid, Other);
    const Bytes Again = Save(Other);
    EXPECT_TRUE(Again == Expected) << Difference(Expected, Again);
  }
}

}  // namespace
}  // namespace velt::testing
