// Sorting rows by one column: the order of numbers and texts, the rows that
// move whole, merged blocks, ties, the comparison handler, handlers that
// change the grid, the range, a sheet of a million rows, and the sort items
// of the automatic filter.

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/data/RowOrder.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

class SortTest : public GridFixture {
 protected:
  // One row per text in column 0, the row number in column 1.
  void Fill(const std::vector<plat::UnicodeString>& Texts) {
    Resize(static_cast<int>(Texts.size()), 2);
    for (int R = 0; R < static_cast<int>(Texts.size()); ++R) {
      Grid->Cells(R, 0)->SetText(Texts[static_cast<std::size_t>(R)]);
      Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
    }
  }
  std::vector<plat::UnicodeString> Column(int Col) {
    std::vector<plat::UnicodeString> Out;
    for (int R = 0; R < Grid->GetRows(); ++R) {
      TCellInfo* Cell = Grid->PeekCell(R, Col);
      Out.push_back(Cell ? Cell->GetText() : plat::UnicodeString(u"-"));
    }
    return Out;
  }
};

using V = std::vector<plat::UnicodeString>;

TEST_F(SortTest, NumbersSortAsNumbersUntilOneTextIsNoNumber) {
  struct Case {
    V Texts;
    bool Asc;
    V Expected;
  } Cases[] = {
      {{u"10", u"9", u"2.5", u""}, true, {u"", u"2.5", u"9", u"10"}},
      {{u"10", u"9", u"2.5", u""}, false, {u"10", u"9", u"2.5", u""}},
      {{u"10", u"9", u"2.5", u"", u"abc"}, true, {u"", u"10", u"2.5", u"9", u"abc"}},
      {{u"10", u"9", u"2.5", u"", u"abc"}, false, {u"abc", u"9", u"2.5", u"10", u""}},
      {{u"-1", u"1e3", u"-2.5", u"0"}, true, {u"-2.5", u"-1", u"0", u"1e3"}},
      {{u"b", u"c", u"a"}, false, {u"c", u"b", u"a"}},
      // Texts in the locale's order: letters without regard to case first,
      // the lower-case form before the upper-case one, symbols and digits
      // before letters, Chinese by its GBK code (by reading).
      {{u"b", u"B", u"A", u"a", u"_x", u"1x"}, true, {u"_x", u"1x", u"a", u"A", u"b", u"B"}},
      {{u"张三", u"李四", u"Wang", u"王五", u"赵六"}, true, {u"Wang", u"李四", u"王五", u"张三", u"赵六"}},
      {{u"张三", u"李四", u"王五", u"赵六"}, false, {u"赵六", u"张三", u"王五", u"李四"}},
      // "NAN", "INF" and numbers beyond the range are no numbers.
      {{u"10", u"INF", u"9"}, true, {u"10", u"9", u"INF"}},
      {{u"10", u"NAN", u"9"}, true, {u"10", u"9", u"NAN"}},
      {{u"10", u"1e999", u"9"}, true, {u"10", u"1e999", u"9"}},
      {{u"10", u"-inf", u"9"}, false, {u"9", u"10", u"-inf"}},
  };
  for (const Case& C : Cases) {
    Fill(C.Texts);
    Grid->Sort(0, C.Asc);
    EXPECT_EQ(Column(0), C.Expected);
    EXPECT_EQ(Grid->GetSortingColIndex(), 0);
    EXPECT_EQ(Grid->GetSortingColASC(), C.Asc);
    EXPECT_TRUE(Grid->GetSorted());
  }
}

TEST_F(SortTest, RowsMoveWholeWithTheirCellsAndRecords) {
  Show();
  Fill({u"c", u"a", u"b"});
  Grid->SetRowHeight(0, 40);  // the row of "c"
  TCellInfo* C = Grid->PeekCell(0, 1);
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"a", u"b", u"c"}));
  EXPECT_EQ(Column(1), (V{u"1", u"2", u"0"}));
  // Cell objects move as pointers and know their new row.
  EXPECT_EQ(Grid->PeekCell(2, 1), C);
  EXPECT_EQ(C->GetRow(), 2);
  EXPECT_EQ(Grid->GetRowHeight(2), 40);
  EXPECT_EQ(Grid->GetRowHeight(0), 18);
  EXPECT_EQ(Grid->GetRowsH(2), 18 + 18 + 40);
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
}

// Numbers of every sign and size, -0 equal to 0, many equal keys: the rows
// land as a stable sort of the numbers puts them, and as the comparison
// items (a handler present) put them.
TEST_F(SortTest, NumericKeysOfEverySignAndSizeSortStably) {
  std::mt19937 Rng(5);
  const plat::UnicodeString Pool[] = {u"0", u"-0", u"0.0", u"1e-300", u"-1e-300", u"1.5", u"-1.5", u"2",
                                      u"1e300", u"-1e300", u"123456789012345", u"-7", u"7.25", u""};
  V Texts;
  for (int R = 0; R < 400; ++R) Texts.push_back(Pool[Rng() % std::size(Pool)]);
  for (bool Asc : {true, false}) {
    std::vector<std::pair<double, int>> Want;
    for (int R = 0; R < 400; ++R)
      Want.emplace_back(Texts[static_cast<std::size_t>(R)].empty() ? 0.0
                                                                   : plat::StrToFloat(Texts[static_cast<std::size_t>(R)]),
                        R);
    std::stable_sort(Want.begin(), Want.end(),
                     [Asc](const auto& A, const auto& B) { return Asc ? A.first < B.first : A.first > B.first; });
    for (bool Handler : {false, true}) {
      Fill(Texts);
      Grid->OnSortCompareFunc = nullptr;
      if (Handler)
        Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                     int&) {};
      Grid->Sort(0, Asc);
      const V Rows = Column(1);
      for (int K = 0; K < 400; ++K)
        ASSERT_EQ(Rows[static_cast<std::size_t>(K)], plat::IntToStr(Want[static_cast<std::size_t>(K)].second))
            << "place " << K << (Asc ? " ascending" : " descending") << (Handler ? " with a handler" : "");
    }
  }
}

TEST_F(SortTest, EqualKeysKeepTheOrderOfAnEarlierSort) {
  Resize(60, 3);
  for (int R = 0; R < 60; ++R) {
    Grid->Cells(R, 0)->SetText(plat::IntToStr((R * 7) % 5));
    Grid->Cells(R, 1)->SetText(plat::IntToStr((R * 11) % 3));
    Grid->Cells(R, 2)->SetText(plat::IntToStr(R));
  }
  auto Rows = [&] {
    std::vector<std::vector<int>> Out;
    for (int R = 0; R < 60; ++R)
      Out.push_back({plat::StrToInt(Grid->PeekCell(R, 1)->GetText()), plat::StrToInt(Grid->PeekCell(R, 0)->GetText()),
                     plat::StrToInt(Grid->PeekCell(R, 2)->GetText())});
    return Out;
  };
  Grid->Sort(0, false);
  Grid->Sort(1, true);
  // By column 1, then (kept from the first sort) column 0 descending, then
  // the starting row.
  auto Got = Rows();
  auto Want = Got;
  std::sort(Want.begin(), Want.end(), [](const auto& A, const auto& B) {
    if (A[0] != B[0]) return A[0] < B[0];
    if (A[1] != B[1]) return A[1] > B[1];
    return A[2] < B[2];
  });
  EXPECT_EQ(Got, Want);
  Grid->Sort(1, true);
  EXPECT_EQ(Rows(), Want);
  // With a handler the items go through QuickSort: the same order.
  Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int&) {};
  Grid->Sort(1, true);
  EXPECT_EQ(Rows(), Want);
}

TEST_F(SortTest, HandlersThatChangeOrFreeTheGridEndTheSortUntouched) {
  Fill({u"c", u"a", u"b"});
  plat::Screen->SetCursor(plat::crHandPoint);
  Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int&) {
    Grid->SetRows(2);
  };
  Grid->Sort(0, true);
  EXPECT_EQ(Grid->GetRows(), 2);
  EXPECT_FALSE(Grid->RowOrder().Sorting());
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(Grid->GetSortingColIndex(), -1);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHandPoint);
  Grid->OnSortCompareFunc = nullptr;
  Resize(5, 2);
  Grid->OnGetText = [this](plat::TObject*, int R, int, plat::UnicodeString& T) {
    T = plat::IntToStr(9 - R);
    if (R == 3) {
      auto* Self = this;  // the handler goes with the grid
      delete Self->Form;  // the grid goes with its form
      Self->Form = nullptr;
    }
  };
  TVeltGrid* G = Grid;
  Grid = nullptr;
  G->Sort(0, true);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHandPoint);
  plat::Screen->SetCursor(plat::crDefault);
}

TEST_F(SortTest, AHandlerThatIsNoOrderStillGivesAPermutationOfTheRows) {
  Resize(500, 2);
  for (int R = 0; R < 500; ++R) Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
  std::mt19937 Rng(11);
  Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int& R) {
    R = static_cast<int>(Rng() % 3) - 1;
  };
  Grid->Sort(0, true);
  std::vector<int> Seen;
  for (int R = 0; R < 500; ++R) {
    ASSERT_EQ(Grid->PeekCell(R, 1)->GetRow(), R);
    Seen.push_back(plat::StrToInt(Grid->PeekCell(R, 1)->GetText()));
  }
  std::sort(Seen.begin(), Seen.end());
  for (int R = 0; R < 500; ++R) EXPECT_EQ(Seen[static_cast<std::size_t>(R)], R);
}

TEST_F(SortTest, AMillionRowsSortWithoutCellObjects) {
  const int N = 1000000;
  Resize(N, 2);
  auto Key = [](int R) { return static_cast<int>((static_cast<long long>(R) * 7919) % 1000003); };
  Grid->OnGetText = [&](plat::TObject*, int R, int C, plat::UnicodeString& T) {
    if (C == 0) T = plat::IntToStr(Key(R));
  };
  // A few rows carry a cell with their starting row.
  std::vector<int> Marked{0, 1, 4711, 500000, 999999};
  for (int R : Marked) Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
  Grid->Sort(0, true);
  EXPECT_EQ(Grid->GetCellList()->CellCount(), static_cast<int>(Marked.size()));
  std::vector<int> Keys(N);
  for (int R = 0; R < N; ++R) Keys[static_cast<std::size_t>(R)] = Key(R);
  std::sort(Keys.begin(), Keys.end());
  for (int R : Marked) {
    const int Rank = static_cast<int>(std::lower_bound(Keys.begin(), Keys.end(), Key(R)) - Keys.begin());
    TCellInfo* Cell = Grid->PeekCell(Rank, 1);
    ASSERT_NE(Cell, nullptr) << R;
    EXPECT_EQ(Cell->GetText(), plat::IntToStr(R));
    EXPECT_EQ(Cell->GetRow(), Rank);
  }
}

// Keys from cells (even rows) and from OnGetText (odd rows, no cell): the
// sort reads each key's text once, OnGetText once per row without a cell and
// never for the others, and a text order compares the texts as written,
// whether or not they are numbers ("007", "+4", "-0" keep their forms).
TEST_F(SortTest, KeysFromCellsAndOnGetTextSortByTheirTextsAsWritten) {
  struct Case {
    V Texts;
    bool Asc;
    V Expected;
  } Cases[] = {
      {{u"10", u"007", u"-3", u"9", u"+4", u"1.50"}, true, {u"-3", u"1.50", u"+4", u"007", u"9", u"10"}},
      {{u"10", u"007", u"-3", u"9", u"+4", u"1.50", u"abc"}, true,
       {u"+4", u"-3", u"007", u"1.50", u"10", u"9", u"abc"}},
      {{u"10", u"007", u"-3", u"9", u"+4", u"1.50", u"abc"}, false,
       {u"abc", u"9", u"10", u"1.50", u"007", u"-3", u"+4"}},
      // -0 and 0 are equal numbers and keep their order; as texts "-0" comes
      // first.
      {{u"0", u"-0", u"0", u"-0"}, true, {u"0", u"-0", u"0", u"-0"}},
      {{u"0", u"-0", u"0", u"-0"}, false, {u"0", u"-0", u"0", u"-0"}},
      {{u"0", u"-0", u"x", u"-0"}, true, {u"-0", u"-0", u"0", u"x"}},
      // Integers of 15 digits and beyond, and texts that only look like them.
      {{u"123456789012345", u"-999999999999999", u"1234567890123456", u"00", u"12 ", u"5"}, true,
       {u"-999999999999999", u"00", u"5", u"12 ", u"123456789012345", u"1234567890123456"}},
      {{u"123456789012345", u"-999999999999999", u"1234567890123456", u"00", u"5", u"z"}, true,
       {u"-999999999999999", u"00", u"123456789012345", u"1234567890123456", u"5", u"z"}},
  };
  for (const Case& C : Cases) {
    const int N = static_cast<int>(C.Texts.size());
    Resize(0, 2);
    Resize(N, 2);
    std::vector<int> Calls(static_cast<std::size_t>(N), 0);
    for (int R = 0; R < N; ++R) {
      if (R % 2 == 0) Grid->Cells(R, 0)->SetText(C.Texts[static_cast<std::size_t>(R)]);
      Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
    }
    Grid->OnGetText = [&](plat::TObject*, int R, int Col, plat::UnicodeString& T) {
      ASSERT_EQ(Col, 0);
      ++Calls[static_cast<std::size_t>(R)];
      T = C.Texts[static_cast<std::size_t>(R)];
    };
    Grid->Sort(0, C.Asc);
    Grid->OnGetText = nullptr;
    V Got;
    for (int R = 0; R < N; ++R) {
      TCellInfo* Id = Grid->PeekCell(R, 1);
      ASSERT_NE(Id, nullptr);
      EXPECT_EQ(Id->GetRow(), R);
      const int From = plat::StrToInt(Id->GetText());
      Got.push_back(C.Texts[static_cast<std::size_t>(From)]);
      // The key cell travelled with its row.
      TCellInfo* Key = Grid->PeekCell(R, 0);
      EXPECT_EQ(Key != nullptr, From % 2 == 0);
      if (Key) {
        EXPECT_EQ(Key->GetText(), C.Texts[static_cast<std::size_t>(From)]);
      }
    }
    EXPECT_EQ(Got, C.Expected) << (C.Asc ? "ascending" : "descending");
    for (int R = 0; R < N; ++R) EXPECT_EQ(Calls[static_cast<std::size_t>(R)], R % 2) << "OnGetText calls for row " << R;
  }
}

// A cell's text read before OnGetText changes it is the key of its row: the
// sort orders by the texts as they were when read.
TEST_F(SortTest, AKeyCellChangedByOnGetTextKeepsTheTextItWasReadWith) {
  for (bool Compare : {false, true}) {
    Resize(0, 2);
    Resize(4, 2);
    const char16_t* Keys[] = {u"5.0", nullptr, u"b", u"d"};
    for (int R = 0; R < 4; ++R) {
      if (Keys[R]) Grid->Cells(R, 0)->SetText(Keys[R]);
      Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
    }
    Grid->OnGetText = [&](plat::TObject*, int R, int, plat::UnicodeString& T) {
      if (R != 1) return;
      Grid->Cells(0, 0)->SetText(u"zz");
      T = u"c";
    };
    Grid->OnSortCompareFunc = nullptr;
    if (Compare)
      Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                   int&) {};
    Grid->Sort(0, true);
    Grid->OnGetText = nullptr;
    EXPECT_EQ(Column(1), (V{u"0", u"2", u"1", u"3"})) << (Compare ? "with" : "without") << " a comparison handler";
    EXPECT_EQ(Column(0), (V{u"zz", u"b", u"-", u"d"}));
  }
}

// Thousands of rows, a range that starts and ends inside the cell list's
// runs, keys with many ties from cells and from OnGetText: every row of the
// range lands where a stable sort of its key puts it, with its cells, its
// height and its hidden state; rows outside the range stay.
TEST_F(SortTest, ThousandsOfRowsMoveWithTheirCellsHeightsAndVisibility) {
  const int N = 6000, Begin = 1500, End = 5200, Hidden = 2000;
  Resize(N, 4);
  // By each row's starting place (its id): its key, its own height (0: the
  // plain one); every third row's key comes from OnGetText.
  std::mt19937 Rng(44);
  std::vector<int> Key(N), Height(N, 0), At(N);
  for (int R = 0; R < N; ++R) {
    At[static_cast<std::size_t>(R)] = R;
    Key[static_cast<std::size_t>(R)] = static_cast<int>(Rng() % 50);
    if (R % 3 != 0) Grid->Cells(R, 0)->SetText(plat::IntToStr(Key[static_cast<std::size_t>(R)]));
    Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
    if (R % 5 == 0) Grid->Cells(R, 3)->SetText(u"x" + plat::IntToStr(R));
    if (R % 7 == 0) Grid->SetRowHeight(R, Height[static_cast<std::size_t>(R)] = 20 + R % 11);
  }
  Grid->SetRowVisible(Hidden, false);
  Grid->OnGetText = [&](plat::TObject*, int R, int Col, plat::UnicodeString& T) {
    if (Col == 0) T = plat::IntToStr(Key[static_cast<std::size_t>(At[static_cast<std::size_t>(R)])]);
  };
  const int Plain = Grid->GetRowHeight(1);
  Grid->SetSortBeginRow(Begin);
  Grid->SetSortEndRow(End);
  for (bool Asc : {false, true, true}) {
    std::vector<int> Want = At;
    std::stable_sort(Want.begin() + Begin, Want.begin() + End + 1, [&](int A, int B) {
      const int KA = Key[static_cast<std::size_t>(A)], KB = Key[static_cast<std::size_t>(B)];
      return Asc ? KA < KB : KA > KB;
    });
    Grid->Sort(0, Asc);
    At = Want;
    int Total = 0;
    for (int R = 0; R < N; ++R) {
      const int Id = At[static_cast<std::size_t>(R)];
      TCellInfo* IdCell = Grid->PeekCell(R, 1);
      ASSERT_EQ(IdCell->GetText(), plat::IntToStr(Id)) << "place " << R;
      ASSERT_EQ(IdCell->GetRow(), R);
      ASSERT_EQ(Grid->PeekCell(R, 0) != nullptr, Id % 3 != 0) << "place " << R;
      TCellInfo* Extra = Grid->PeekCell(R, 3);
      ASSERT_EQ(Extra != nullptr, Id % 5 == 0) << "place " << R;
      if (Extra) {
        EXPECT_EQ(Extra->GetText(), u"x" + plat::IntToStr(Id));
      }
      ASSERT_EQ(Grid->GetRowVisible(R), Id != Hidden) << "place " << R;
      if (Id == Hidden) continue;
      const int H = Height[static_cast<std::size_t>(Id)];
      ASSERT_EQ(Grid->GetRowHeight(R), H ? H : Plain) << "place " << R;
      Total += H ? H : Plain;
    }
    EXPECT_EQ(Grid->GetRowsH(N - 1), Total);
  }
}

// Formula cells are registered at their rows' new places and framed cells
// get the sides of their new places, whether the keys come from cells, from
// OnGetText or go through a comparison handler.
TEST_F(SortTest, FormulasAndFramesFollowTheirRowsWhateverGivesTheKeys) {
  enum { Cells, Handler, Compare };
  for (int Source : {Cells, Handler, Compare}) {
    SCOPED_TRACE(Source);
    Resize(0, 3);
    Resize(5, 3);
    const char16_t* Keys[] = {u"30", u"10", u"40", u"20"};
    Grid->OnGetText = nullptr;
    Grid->OnSortCompareFunc = nullptr;
    for (int R = 0; R < 4; ++R) {
      if (Source != Handler) Grid->Cells(R, 0)->SetText(Keys[R]);
      Grid->Cells(R, 2)->SetText(plat::UnicodeString(u"=B5+") + plat::IntToStr(R));
    }
    if (Source == Handler)
      Grid->OnGetText = [&](plat::TObject*, int R, int C, plat::UnicodeString& T) {
        if (C == 0 && R < 4) T = Keys[R];
      };
    if (Source == Compare)
      Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&,
                                   int&) {};
    Grid->Cells(4, 1)->SetText(u"100");
    TCellInfo* Framed = Grid->Cells(0, 1);  // the row of key 30
    Framed->SetTopFrame(true);
    Grid->SetSortEndRow(3);
    Grid->Sort(0, true);
    Grid->OnGetText = nullptr;
    const int Expected[] = {1, 3, 0, 2};
    for (int R = 0; R < 4; ++R)
      EXPECT_EQ(Grid->PeekCell(R, 2)->GetText(), plat::UnicodeString(u"=B5+") + plat::IntToStr(Expected[R]));
    Grid->Cells(4, 1)->SetText(u"1000");
    for (int R = 0; R < 4; ++R)
      EXPECT_DOUBLE_EQ(Grid->PeekCell(R, 2)->GetFormulaValue().AsDouble(), 1000.0 + Expected[R]) << R;
    EXPECT_EQ(Grid->PeekCell(2, 1), Framed);
    EXPECT_TRUE(Framed->GetTopFrame());
    EXPECT_EQ(Framed->GetRow(), 2);
  }
}

TEST_F(SortTest, AbsentCellsSortByTheTextOnGetTextGives) {
  Resize(4, 2);
  const char16_t* Texts[] = {u"d", u"b", u"c", u"a"};
  Grid->OnGetText = [&](plat::TObject*, int R, int, plat::UnicodeString& T) { T = Texts[R]; };
  for (int R = 0; R < 4; ++R) Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
  Grid->Sort(0, true);
  EXPECT_EQ(Column(1), (V{u"3", u"1", u"2", u"0"}));
}

TEST_F(SortTest, TheHandlerComparesInTheAscendingSense) {
  Fill({u"ccc", u"a", u"bb", u"dddd"});
  Grid->OnSortCompareFunc = [](plat::TObject*, int Col, const plat::UnicodeString& A, const plat::UnicodeString& B,
                               int& R) {
    EXPECT_EQ(Col, 0);
    R = static_cast<int>(A.size()) - static_cast<int>(B.size());
  };
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"a", u"bb", u"ccc", u"dddd"}));
  Grid->Sort(0, false);
  EXPECT_EQ(Column(0), (V{u"dddd", u"ccc", u"bb", u"a"}));
}

TEST_F(SortTest, MergedBlocksMoveWhole) {
  Show();
  Resize(6, 2);
  const char16_t* Keys[] = {u"z", u"", u"x", u"", u"y", u""};
  for (int R = 0; R < 6; ++R) {
    Grid->Cells(R, 0)->SetText(Keys[R]);
    Grid->Cells(R, 1)->SetText(plat::IntToStr(R));
  }
  // Row blocks span every column at the same height.
  for (int R = 0; R < 6; R += 2) {
    Grid->MergeCells(R, 0, R + 1, 0);
    Grid->MergeCells(R, 1, R + 1, 1);
  }
  Grid->Sort(0, true);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"x");
  EXPECT_EQ(Grid->PeekCell(2, 0)->GetText(), u"y");
  EXPECT_EQ(Grid->PeekCell(4, 0)->GetText(), u"z");
  // Each block moved with both its rows.
  EXPECT_EQ(Column(1), (V{u"2", u"3", u"4", u"5", u"0", u"1"}));
  for (int R = 0; R < 6; R += 2) {
    EXPECT_EQ(Grid->PeekCell(R, 0)->GetRows(), 2) << R;
    EXPECT_FALSE(Grid->PeekCell(R + 1, 0)->GetNeedDraw()) << R;
    EXPECT_EQ(Grid->PeekCell(R + 1, 0)->GetMergeRow(), R) << R;
  }
}

TEST_F(SortTest, UnequalMergedBlocksRefuseWithAMessage) {
  Show();
  Resize(5, 1);
  for (int R = 0; R < 5; ++R) Grid->Cells(R, 0)->SetText(plat::IntToStr(5 - R));
  Grid->MergeCells(0, 0, 1, 0);
  Grid->MergeCells(2, 0, 4, 0);
  plat::ClearMessageBoxCalls();
  Grid->Sort(0, true);
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"此操作需要合并单元格具有相同大小。");
  EXPECT_EQ(plat::MessageBoxCalls()[0].caption, u"提示");
  EXPECT_EQ(plat::MessageBoxCalls()[0].flags, 0x30u);
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"5");
  EXPECT_EQ(Grid->GetSortingColIndex(), -1);
  EXPECT_FALSE(Grid->RowOrder().Sorting());
}

TEST_F(SortTest, TheRangeLimitsWhatMovesAndIsClamped) {
  Fill({u"9", u"8", u"7", u"6", u"5"});
  Grid->SetSortBeginRow(1);
  Grid->SetSortEndRow(3);
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"9", u"6", u"7", u"8", u"5"}));
  Grid->SetSortEndRow(-5);
  EXPECT_EQ(Grid->GetSortEndRow(), -1);
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"9", u"5", u"6", u"7", u"8"}));
  Grid->SetSortBeginRow(1000);
  EXPECT_EQ(Grid->GetSortBeginRow(), 4);
  Grid->SetSortEndRow(1000);
  EXPECT_EQ(Grid->GetSortEndRow(), 4);
  Grid->SetSortBeginRow(-3);
  EXPECT_EQ(Grid->GetSortBeginRow(), 0);
}

TEST_F(SortTest, BadColumnsAndNestedSortsDoNothing) {
  Fill({u"b", u"a"});
  int Sorted = 0;
  Grid->OnSorted = [&](plat::TObject*, int Col) {
    EXPECT_EQ(Col, 0);
    ++Sorted;
  };
  Grid->Sort(-1, true);
  Grid->Sort(2, true);
  EXPECT_EQ(Column(0), (V{u"b", u"a"}));
  EXPECT_EQ(Sorted, 0);
  // A handler that sorts again while the sort runs is ignored.
  Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int&) {
    EXPECT_TRUE(Grid->RowOrder().Sorting());
    Grid->Sort(1, false);
  };
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"a", u"b"}));
  EXPECT_EQ(Sorted, 1);
  EXPECT_EQ(Grid->GetSortingColIndex(), 0);
}

TEST_F(SortTest, AnExceptionInTheHandlerLeavesTheGridUsable) {
  Show();
  Fill({u"b", u"a", u"c"});
  plat::Screen->SetCursor(plat::crHandPoint);
  Grid->OnSortCompareFunc = [](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int&) {
    throw std::runtime_error("handler");
  };
  EXPECT_THROW(Grid->Sort(0, true), std::runtime_error);
  EXPECT_FALSE(Grid->RowOrder().Sorting());
  EXPECT_EQ(Grid->GetUpdateCount(), 0);
  EXPECT_EQ(plat::Screen->GetCursor(), plat::crHandPoint);
  Grid->OnSortCompareFunc = nullptr;
  Grid->Sort(0, true);
  EXPECT_EQ(Column(0), (V{u"a", u"b", u"c"}));
  plat::Screen->SetCursor(plat::crDefault);
}

TEST_F(SortTest, QuickSortAgreesWithAStableSortOnRandomKeys) {
  std::mt19937 Rng(7);
  for (int N : {0, 1, 2, 15, 16, 17, 40, 1000, 5000}) {
    for (bool Numeric : {true, false}) {
      std::vector<TSortData> Items(static_cast<std::size_t>(N));
      TObjList List;
      for (int I = 0; I < N; ++I) {
        TSortData& D = Items[static_cast<std::size_t>(I)];
        int K = static_cast<int>(Rng() % 50);  // many equal keys
        D.Value = K;
        D.Text = plat::IntToStr(K);
        D.Row = I;
        D.Col = 0;
        D.ASC = N % 2 == 0;
        List.Add(&D);
      }
      Grid->QuickSort(&List, 0, N - 1, {Numeric});
      ASSERT_EQ(List.GetCount(), N);
      std::vector<int> Seen;
      for (int I = 0; I < N; ++I) {
        Seen.push_back(static_cast<TSortData*>(List.Get(I))->Row);
        if (I > 0) {
          ASSERT_LE(
              Grid->Compare(static_cast<TSortData*>(List.Get(I - 1)), static_cast<TSortData*>(List.Get(I)), {Numeric}),
              0)
              << N << " at " << I;
        }
      }
      std::sort(Seen.begin(), Seen.end());
      for (int I = 0; I < N; ++I) ASSERT_EQ(Seen[static_cast<std::size_t>(I)], I);  // a permutation
    }
  }
}

TEST_F(SortTest, QuickSortSurvivesAHandlerThatContradictsItself) {
  std::mt19937 Rng(3);
  Grid->OnSortCompareFunc = [&](plat::TObject*, int, const plat::UnicodeString&, const plat::UnicodeString&, int& R) {
    R = static_cast<int>(Rng() % 3) - 1;
  };
  std::vector<TSortData> Items(300);
  TObjList List;
  for (int I = 0; I < 300; ++I) {
    Items[static_cast<std::size_t>(I)].Row = I;
    List.Add(&Items[static_cast<std::size_t>(I)]);
  }
  Grid->QuickSort(&List, 0, 299, {false});
  std::vector<int> Seen;
  for (int I = 0; I < 300; ++I) Seen.push_back(static_cast<TSortData*>(List.Get(I))->Row);
  std::sort(Seen.begin(), Seen.end());
  for (int I = 0; I < 300; ++I) EXPECT_EQ(Seen[static_cast<std::size_t>(I)], I);
  // Bad ranges do nothing.
  Grid->QuickSort(nullptr, 0, 3, {false});
  Grid->QuickSort(&List, 5, 3, {false});
  Grid->QuickSort(&List, 0, 300, {false});
  Grid->QuickSort(&List, -1, 3, {false});
}

TEST_F(SortTest, GetSortDataListsTheRowsSorted) {
  Fill({u"5", u"", u"12", u"3", u"7"});
  Grid->MergeCells(3, 0, 3, 1);  // row 3 stays an owner
  Grid->MergeCells(4, 0, 4, 1);
  TObjList List;
  EXPECT_TRUE(Grid->GetSortData(0, false, &List));
  std::vector<int> Rows;
  std::vector<double> Values;
  for (int I = 0; I < List.GetCount(); ++I) {
    auto* D = static_cast<TSortData*>(List.Get(I));
    Rows.push_back(D->Row);
    Values.push_back(D->Value);
    EXPECT_EQ(D->Col, 0);
    EXPECT_FALSE(D->ASC);
    delete D;
  }
  EXPECT_EQ(Rows, (std::vector<int>{2, 4, 0, 3, 1}));
  EXPECT_EQ(Values, (std::vector<double>{12, 7, 5, 3, 0}));

  // A text that is no number: the column compares as text.
  Grid->Cells(2, 0)->SetText(u"x");
  TObjList Texts;
  EXPECT_FALSE(Grid->GetSortData(0, true, &Texts));
  EXPECT_EQ(static_cast<TSortData*>(Texts.Get(Texts.GetCount() - 1))->Text, u"x");
  for (int I = 0; I < Texts.GetCount(); ++I) delete static_cast<TSortData*>(Texts.Get(I));
  EXPECT_FALSE(Grid->GetSortData(9, true, &Texts));
  EXPECT_FALSE(Grid->GetSortData(0, true, nullptr));
}

TEST_F(SortTest, GetSortDataGivesCoveredCellsAnEmptyText) {
  Fill({u"5", u"6"});
  Grid->MergeCells(0, 0, 1, 0);  // row 1 of column 0 is covered
  TObjList List;
  EXPECT_TRUE(Grid->GetSortData(0, true, &List));
  ASSERT_EQ(List.GetCount(), 2);
  auto* First = static_cast<TSortData*>(List.Get(0));
  EXPECT_EQ(First->Row, 1);
  EXPECT_EQ(First->Text, u"");
  EXPECT_EQ(First->Value, 0);
  for (int I = 0; I < List.GetCount(); ++I) delete static_cast<TSortData*>(List.Get(I));
}

TEST_F(SortTest, HiddenRowsMayShowOnlyWithoutFiltersAndGroups) {
  EXPECT_TRUE(Grid->CanShowHidden());
  Grid->Columns(2)->FilterType = ftBlanks;
  EXPECT_FALSE(Grid->CanShowHidden());
  Grid->Columns(2)->FilterType = ftAll;
  EXPECT_TRUE(Grid->CanShowHidden());
}

}  // namespace
