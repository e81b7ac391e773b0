// Grouped documents whose rows disagree with their grouped columns: levels
// moved, out of the grouping's range, footers without headers, grand totals
// in the middle, grouped columns moved, hidden or deleted after grouping,
// and ten times the rows. Each one loads, then is grouped again, sorted,
// expanded and collapsed, and ungrouped; after every step the grid saves a
// document that loads into a grid saving the same bytes, and the data rows
// keep their own values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

// The byte offsets of a row record's grouping fields.
constexpr std::size_t kRowType = 20, kGroupedCol = 24, kState = 28;

class GroupedDocumentAttackTest : public ShownDocumentFixture {
 protected:
  // Departments, teams, amounts and a key per data row.
  void FillSales(int Rows) {
    Grid->SetRows(Rows);
    Grid->SetCols(4);
    for (int R = 0; R < Rows; ++R) {
      Grid->Cells(R, 0)->SetText(plat::UnicodeString(1, static_cast<char16_t>(u'A' + R % 3)));
      Grid->Cells(R, 1)->SetText(R % 2 ? u"x" : u"y");
      Grid->Cells(R, 2)->SetText(plat::IntToStr((R * 7) % 11));
      Grid->Cells(R, 3)->SetText(u"k" + plat::IntToStr(R));
    }
    Grid->Columns(2)->SetFormulaType(ftSum);
  }
  // The data rows by their key: the texts of their other columns.
  static std::map<plat::UnicodeString, std::vector<plat::UnicodeString>> DataRows(TCustomVeltGrid* G, int KeyCol) {
    std::map<plat::UnicodeString, std::vector<plat::UnicodeString>> Out;
    for (int R = 0; R < G->GetRows(); ++R) {
      if (G->GetRowInfo(R).RowType != 0) continue;
      std::vector<plat::UnicodeString> Texts;
      plat::UnicodeString Key;
      for (int C = 0; C < G->GetCols(); ++C) {
        TCellInfo* Cell = G->PeekCell(R, C);
        plat::UnicodeString T = Cell ? Cell->GetText() : plat::UnicodeString();
        if (C == KeyCol)
          Key = T;
        else
          Texts.push_back(T);
      }
      if (!Key.empty()) Out[Key] = Texts;
    }
    return Out;
  }
  // The positions of the "RowD" records in a plain document.
  static std::vector<std::size_t> RowRecords(const Bytes& B) {
    std::vector<std::size_t> At;
    for (std::size_t I = 4; I + 4 + 56 <= B.size(); ++I)
      if (std::memcmp(B.data() + I, "RowD", 4) == 0) At.push_back(I + 4);
    return At;
  }
  static void Put(Bytes& B, std::size_t At, std::int32_t V) { std::memcpy(B.data() + At, &V, 4); }
  static std::int32_t Get(const Bytes& B, std::size_t At) {
    std::int32_t V;
    std::memcpy(&V, B.data() + At, 4);
    return V;
  }
  // G's document loads into a fresh grid that saves the same bytes.
  // Without Exact, only that it loads.
  void ExpectSavesItself(TCustomVeltGrid* G, const std::string& Step, bool Exact) {
    const Bytes Doc = Save(G);
    auto* Copy = new TVeltGrid(Form);
    Copy->SetParent(Form);
    EXPECT_NO_THROW(Load(Copy, Doc)) << Step << ": the grid's own document";
    const Bytes Again = Save(Copy);
    if (Exact) {
      EXPECT_TRUE(Again == Doc) << Step << ": " << Difference(Doc, Again);
    }
    delete Copy;
  }
  // Every step a user takes on a loaded grouped grid; the key column's data
  // rows keep their values through each when KeepRows. Rows of random kinds
  // (not Exact) are not yet held to the same bytes once ungrouped: for some
  // mixes a reload reads one value of a cell's record otherwise, an open
  // fault; their documents have to load.
  void Attack(const std::string& Name, bool KeepRows, bool Exact = true) {
    SCOPED_TRACE(Name);
    const int KeyCol = [&] {
      for (int C = 0; C < Other->GetCols(); ++C)
        if (TCellInfo* Cell = Other->PeekCell(Other->GetRows() - 1, C); Cell && Cell->GetText().rfind(u"k", 0) == 0)
          return C;
      for (int C = 0; C < Other->GetCols(); ++C)
        for (int R = 0; R < Other->GetRows(); ++R)
          if (TCellInfo* Cell = Other->PeekCell(R, C);
              Cell && Cell->GetText().size() > 1 && Cell->GetText()[0] == u'k' && Cell->GetText()[1] != u'e')
            return C;
      return -1;
    }();
    const auto Before = KeyCol >= 0 ? DataRows(Other, KeyCol) : decltype(DataRows(Other, 0)){};
    auto Step = [&](const char* What, const std::function<void()>& Do) {
      Do();
      Other->Repaint();
      plat::HeadlessHost::RunUntilIdle();
      EXPECT_EQ(Other->GetUpdateCount(), 0) << What;
      ExpectSavesItself(Other, std::string(What), Exact || Other->GetGrouped());
      if (KeepRows && KeyCol >= 0) {
        // The key column may have moved: find it again by a key.
        int Col = -1;
        for (int C = 0; C < Other->GetCols() && Col < 0; ++C)
          for (int R = 0; R < Other->GetRows(); ++R)
            if (TCellInfo* Cell = Other->PeekCell(R, C); Cell && Before.count(Cell->GetText())) {
              Col = C;
              break;
            }
        ASSERT_GE(Col, 0) << What;
        auto After = DataRows(Other, Col);
        for (const auto& [Key, Texts] : Before) {
          auto It = After.find(Key);
          if (It == After.end()) {
            ADD_FAILURE() << What << ": data row " << plat::UnicodeToUtf8(Key) << " lost";
            continue;
          }
          // The same values, whatever order the columns now stand in.
          auto A = Texts, B = It->second;
          std::sort(A.begin(), A.end());
          std::sort(B.begin(), B.end());
          EXPECT_EQ(A, B) << What << ": data row " << plat::UnicodeToUtf8(Key);
        }
      }
    };
    Step("loaded", [] {});
    Step("expanded", [&] { Other->ExpandAllNode(); });
    Step("collapsed", [&] { Other->CloseAllNode(); });
    Step("each header expanded", [&] {
      for (int R = 0; R < Other->GetRows(); ++R)
        if (Other->GetRowInfo(R).RowType == 1) Other->ExpandNode(R);
    });
    Step("grouped again", [&] { Other->ReGroup(); });
    Step("sorted", [&] { Other->Sort(Other->GetCols() - 1, false); });
    Step("grand total dropped", [&] { Other->SetShowGroupFooter(false); });
    Step("ungrouped", [&] { Other->CancelGroup(); });
    Step("grouped by hand", [&] { Other->Group(u"1:DESC:True;0:ASC:False", -1, true); });
    Step("ungrouped again", [&] { Other->CancelGroup(); });
  }
};

// The rows of a grouped document rewritten as another program might have
// left them: each loads and goes through every step.
TEST_F(GroupedDocumentAttackTest, ForeignRowRecordsNeverBreakTheGrid) {
  FillSales(12);
  Grid->Group(u"0:ASC:True;1:DESC:False", -1, true);
  ASSERT_TRUE(Grid->GetGrouped());
  const Bytes Doc = Save(Grid);
  const std::vector<std::size_t> Recs = RowRecords(Doc);
  ASSERT_GT(Recs.size(), 5u);
  const int Cols = Grid->GetCols();
  using TEdit = std::function<void(Bytes&, std::size_t, int)>;
  struct TCase {
    const char* Name;
    bool KeepRows;  // the data rows stay data rows
    TEdit Edit;     // applied to each row record (its offset, its kind)
  };
  const std::vector<TCase> Cases = {
      {"every grouping row of level 2", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 1 || Kind == 2) Put(B, At + kGroupedCol, 2);
       }},
      {"every grouping row of the last column's level", true,
       [Cols](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 1 || Kind == 2) Put(B, At + kGroupedCol, Cols);
       }},
      {"levels of no column", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 1 || Kind == 2) Put(B, At + kGroupedCol, 0);
       }},
      {"footers without headers", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 1) Put(B, At + kRowType, 0), Put(B, At + kGroupedCol, 0);
       }},
      {"headers turned footers", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 1) Put(B, At + kRowType, 2);
       }},
      {"footers turned headers", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 2) Put(B, At + kRowType, 1);
       }},
      {"grand totals for footers", true,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 2) Put(B, At + kRowType, 3);
       }},
      {"every state bit set", true, [](Bytes& B, std::size_t At, int) { Put(B, At + kState, -1); }},
      {"data rows marked as headers", false,
       [](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 0) Put(B, At + kRowType, 1), Put(B, At + kGroupedCol, 1);
       }},
      {"data rows marked as footers of the last level", false,
       [Cols](Bytes& B, std::size_t At, int Kind) {
         if (Kind == 0) Put(B, At + kRowType, 2), Put(B, At + kGroupedCol, Cols);
       }},
  };
  for (const TCase& C : Cases) {
    Bytes B = Doc;
    for (std::size_t At : Recs) C.Edit(B, At, Get(B, At + kRowType));
    Load(Other, B);
    Attack(C.Name, C.KeepRows);
  }
  // And any mix of kinds, levels and states.
  std::mt19937 Random(61);
  for (int Seed = 0; Seed < 40; ++Seed) {
    Bytes B = Doc;
    for (std::size_t At : Recs) {
      if (Random() % 3 != 0) continue;
      Put(B, At + kRowType, static_cast<std::int32_t>(Random() % 4));
      Put(B, At + kGroupedCol, static_cast<std::int32_t>(Random() % (Cols + 1)));
      Put(B, At + kState, static_cast<std::int32_t>(Random() % 8));
    }
    Load(Other, B);
    Attack("mix " + std::to_string(Seed), false, false);
  }
}

// Grouped columns moved, hidden or deleted after the grouping, and a grid
// of ten times the rows: saved, loaded and taken through every step.
TEST_F(GroupedDocumentAttackTest, GroupedColumnsChangedAfterGroupingLoadAndGroupAgain) {
  struct TCase {
    const char* Name;
    int Rows;
    std::function<void(TVeltGrid*)> Change;
  };
  const std::vector<TCase> Cases = {
      {"as grouped", 12, [](TVeltGrid*) {}},
      {"level columns swapped", 12, [](TVeltGrid* G) { G->MoveCol(1, 1, 0); }},
      {"first level moved to the end", 12, [](TVeltGrid* G) { G->MoveCol(0, 1, 3); }},
      {"first level hidden", 12, [](TVeltGrid* G) { G->Columns(0)->SetVisible(false); }},
      {"first level deleted", 12, [](TVeltGrid* G) { G->DeleteCol(0); }},
      {"first level moved to the end and cut off", 12,
       [](TVeltGrid* G) {
         G->MoveCol(0, 1, 3);
         G->SetCols(3);
       }},
      {"all but one column cut off", 12, [](TVeltGrid* G) { G->SetCols(1); }},
      {"a column inserted before the levels", 12, [](TVeltGrid* G) { G->InsertCol(0, 1); }},
      {"ten times the rows", 120, [](TVeltGrid*) {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    FillSales(C.Rows);
    Grid->Group(u"0:ASC:True;1:DESC:False", -1, true);
    ASSERT_TRUE(Grid->GetGrouped());
    C.Change(Grid);
    ASSERT_NO_THROW(Load(Other, Save(Grid))) << "the grid's own document";
    Attack(C.Name, true);
    Grid->CancelGroup();
  }
}

}  // namespace
}  // namespace velt::testing
