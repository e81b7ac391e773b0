// Sorting a large sheet whose rows carry more than texts: rich-text cells,
// image indexes, heights of their own, hidden rows, many equal keys, and
// keys half from cells and half from OnGetText. After each sort every row
// holds what it held, at its height and visibility, in the stable order of
// the keys, checked against a model the test keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/CellInfo.h"
#include "grid/GridFixture.h"
#include "grid/VeltGrid.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

using plat::UnicodeString;

#ifdef VELT_SANITIZED
constexpr int kSortRows = 12000;
#else
constexpr int kSortRows = 100000;
#endif

struct TRowModel {
  int Origin;
  int Key;       // the key of a row whose key cell exists
  bool HasCell;  // else the key comes from OnGetText by the row's index
  int Height;
  bool Visible;
};

class SortLargeSheetTest : public GridFixture {
 protected:
  // The key OnGetText gives the (absent) key cell of row R.
  static int HandlerKey(int R) { return (R * 31) % 89; }
  static bool Rich(int Origin) { return Origin % 997 == 0; }
  static bool Image(int Origin) { return Origin % 7 == 0; }
  void Fill() {
    Show();
    Resize(kSortRows, 4);
    Grid->OnGetText = [](plat::TObject*, int R, int C, UnicodeString& Text) {
      if (C == 0) Text = plat::IntToStr(HandlerKey(R));
    };
    Grid->BeginUpdate();
    for (int R = 0; R < kSortRows; ++R) {
      TRowModel M{R, (R * 7919) % 97, R % 2 == 0, 8 + R % 13, R % 11 != 5};
      if (M.HasCell) Grid->Cells(R, 0)->SetText(plat::IntToStr(M.Key));
      Grid->Cells(R, 1)->SetText(u"t" + plat::IntToStr(R));
      if (Rich(R)) {
        TCellInfo* Cell = Grid->Cells(R, 2);
        Cell->SetText(u"rich " + plat::IntToStr(R));
        Cell->SetCellType(ctRichEdit);
      }
      if (Image(R)) Grid->Cells(R, 3)->SetImageIndex(R % 5);
      Grid->SetRowHeight(R, M.Height);
      if (!M.Visible) Grid->SetRowVisible(R, false);
      Model.push_back(M);
    }
    Grid->EndUpdate();
  }
  void SortModel(bool ASC) {
    // Keys as the grid reads them now: a handler key by the row's place.
    std::vector<int> Keys(Model.size());
    for (size_t R = 0; R < Model.size(); ++R)
      Keys[R] = Model[R].HasCell ? Model[R].Key : HandlerKey(static_cast<int>(R));
    std::vector<size_t> Order(Model.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    std::stable_sort(Order.begin(), Order.end(),
                     [&](size_t A, size_t B) { return ASC ? Keys[A] < Keys[B] : Keys[A] > Keys[B]; });
    std::vector<TRowModel> Sorted;
    Sorted.reserve(Model.size());
    for (size_t I : Order) Sorted.push_back(Model[I]);
    Model.swap(Sorted);
  }
  void ExpectModel(const char* Step) {
    SCOPED_TRACE(Step);
    ASSERT_EQ(Grid->GetRows(), static_cast<int>(Model.size()));
    long long Sum = 0;
    for (int R = 0; R < kSortRows; ++R) {
      const TRowModel& M = Model[static_cast<size_t>(R)];
      TCellInfo* Key = Grid->PeekCell(R, 0);
      ASSERT_EQ(Key != nullptr, M.HasCell) << "row " << R << " (was " << M.Origin << ")";
      if (Key) {
        ASSERT_EQ(Key->GetText(), plat::IntToStr(M.Key)) << "row " << R << " (was " << M.Origin << ")";
      }
      TCellInfo* Text = Grid->PeekCell(R, 1);
      ASSERT_NE(Text, nullptr);
      ASSERT_EQ(Text->GetText(), u"t" + plat::IntToStr(M.Origin)) << "row " << R;
      ASSERT_EQ(Text->GetRow(), R);
      TCellInfo* RichCell = Grid->PeekCell(R, 2);
      ASSERT_EQ(RichCell != nullptr, Rich(M.Origin)) << "row " << R << " (was " << M.Origin << ")";
      if (RichCell) {
        EXPECT_EQ(RichCell->GetCellType(), ctRichEdit);
        EXPECT_EQ(RichCell->GetText(), u"rich " + plat::IntToStr(M.Origin));
      }
      TCellInfo* ImageCell = Grid->PeekCell(R, 3);
      ASSERT_EQ(ImageCell != nullptr, Image(M.Origin)) << "row " << R << " (was " << M.Origin << ")";
      if (ImageCell) {
        ASSERT_EQ(ImageCell->GetImageIndex(), M.Origin % 5) << "row " << R;
      }
      ASSERT_EQ(Grid->GetRowVisible(R), M.Visible) << "row " << R << " (was " << M.Origin << ")";
      ASSERT_EQ(Grid->GetRowHeight(R), M.Height) << "row " << R << " (was " << M.Origin << ")";
      Sum += M.Visible ? M.Height : 0;
      ASSERT_EQ(Grid->GetRowsH(R), Sum) << "row " << R;
    }
  }
  std::vector<TRowModel> Model;
};

TEST_F(SortLargeSheetTest, RowsKeepTheirCellsRichTextImagesHeightsAndVisibilityStably) {
  Fill();
  ExpectModel("as made");
  Grid->Sort(0, true);
  SortModel(true);
  ExpectModel("sorted up");
  Grid->Sort(0, false);
  SortModel(false);
  ExpectModel("sorted down");
  // By the text column: every key differs, as texts.
  Grid->Sort(1, true);
  std::stable_sort(Model.begin(), Model.end(), [](const TRowModel& A, const TRowModel& B) {
    return plat::AnsiCompareStr(u"t" + plat::IntToStr(A.Origin), u"t" + plat::IntToStr(B.Origin)) < 0;
  });
  ExpectModel("sorted by text");
}

}  // namespace
}  // namespace velt::testing
