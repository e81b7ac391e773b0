// Typing into a cell while a handler moves rows on every call: each event
// the grid raises during typing (OnGetReadOnly, OnShowEditor, OnChange on
// every key, OnSetText and OnAfterEdit at the commit) sorts the rows, moves
// the first row to the end or inserts a row at the top. The open editor
// follows its row: every character typed lands in the row typed into,
// wherever that row now stands, and no other row changes.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TypingSheet.h"
#include "grid/GridFixture.h"

namespace velt::testing {
namespace typing_follows {

constexpr int TRows0 = 7, TCols0 = 2;
constexpr int Typed0 = 4;  // the row typed into

std::u16string TOrigin(int R, int C) { return plat::Utf8ToUnicode("r" + std::to_string(R) + "c" + std::to_string(C)); }

enum class TMover { Sort, MoveFirstToEnd, InsertAtTop };

const char* MoverName(TMover M) {
  switch (M) {
    case TMover::Sort: return "Sort";
    case TMover::MoveFirstToEnd: return "MoveFirstToEnd";
    case TMover::InsertAtTop: return "InsertAtTop";
  }
  return "?";
}

class TypingFollowsRowTest;
using TStrike = std::function<void()>;

struct TTypingEvent {
  const char* Name;
  std::function<void(TypingFollowsRowTest&, TStrike)> Hook;
  // Strikes on its first call only (the every-call rows of the same
  // handler follow it).
  bool Once = false;
};

class TypingFollowsRowTest : public TypingSheet, public ::testing::WithParamInterface<std::tuple<int, TMover>> {
 public:
  using GridFixture::Grid;

  void SetUp() override {
    GridFixture::SetUp();
    FillSheet(TRows0, TCols0, TOrigin);
  }
  // The handler's move, on every call (at most 12: a handler that moves
  // rows on every paint would be its own endless loop).
  void Strike() {
    if (++Calls > MaxStrikes) return;
    switch (std::get<1>(GetParam())) {
      case TMover::Sort: Grid->Sort(0, Calls % 2 == 0); break;
      case TMover::MoveFirstToEnd: Grid->MoveRow(0, 1, Grid->GetRows() - 1); break;
      case TMover::InsertAtTop: Grid->InsertRow(0, 1, false); break;
    }
  }
  int Calls = 0;
  int MaxStrikes = 12;
};

using TF = TypingFollowsRowTest;

const TTypingEvent Events[] = {
    {"OnGetReadOnly",
     [](TF& T, TStrike S) {
       T.Grid->OnGetReadOnly = [S](plat::TObject*, int, int, bool&) { S(); };
     },
     true},
    {"OnShowEditor", [](TF& T, TStrike S) { T.Grid->OnShowEditor = [S](plat::TObject*, int, int) { S(); }; }, true},
    // The handlers of the editor's opening, on every call: the editor that
    // follows its row is the same edit going on and does not raise them
    // again, so the next key goes on where the last one stopped.
    {"OnGetReadOnlyEveryCall",
     [](TF& T, TStrike S) {
       T.Grid->OnGetReadOnly = [S](plat::TObject*, int, int, bool&) { S(); };
     }},
    {"OnShowEditorEveryCall",
     [](TF& T, TStrike S) { T.Grid->OnShowEditor = [S](plat::TObject*, int, int) { S(); }; }},
    {"OnChange", [](TF& T, TStrike S) { T.Grid->OnChange = [S](plat::TObject*, int, int) { S(); }; }},
    // The key handlers, on every key the open editor takes: the key that
    // raised them still goes into the editor, wherever its row now stands.
    // OnKeyDown of the key that opens the editor runs before any editor is
    // open: the current cell goes with its row, and the key opens the
    // editor where that row now stands.
    {"OnKeyDown",
     [](TF& T, TStrike S) { T.Grid->OnKeyDown = [S](plat::TObject*, plat::WORD&, plat::TShiftState) { S(); }; }},
    {"OnKeyDownFromTheSecondKey",
     [](TF& T, TStrike S) {
       T.Grid->OnKeyDown = [S, N = 0](plat::TObject*, plat::WORD&, plat::TShiftState) mutable {
         if (++N > 1) S();
       };
     }},
    {"OnKeyPress", [](TF& T, TStrike S) { T.Grid->OnKeyPress = [S](plat::TObject*, plat::WideChar&) { S(); }; }},
    {"OnEditText",
     [](TF& T, TStrike S) {
       T.Grid->OnEditText = [S](plat::TObject*, int, int, plat::UnicodeString&) { S(); };
     }},
    {"OnSetText",
     [](TF& T, TStrike S) {
       T.Grid->OnSetText = [S](plat::TObject*, int, int, plat::UnicodeString&) { S(); };
     }},
    {"OnAfterEdit", [](TF& T, TStrike S) { T.Grid->OnAfterEdit = [S](plat::TObject*, int, int) { S(); }; }},
};

TEST_P(TypingFollowsRowTest, EveryTypedCharacterLandsInTheRowTypedInto) {
  const TTypingEvent& Event = Events[std::get<0>(GetParam())];
  if (Event.Once) MaxStrikes = 1;
  ClickCell(Typed0, 1);
  Advance(1000);
  Event.Hook(*this, [this] { Strike(); });
  // Typed as a user types: the first key opens the editor, the rest go
  // into it, Enter commits.
  Type(u"zz");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnGetReadOnly = nullptr;
  Grid->OnShowEditor = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSetText = nullptr;
  Grid->OnAfterEdit = nullptr;
  Grid->OnKeyDown = nullptr;
  Grid->OnKeyPress = nullptr;
  Grid->OnEditText = nullptr;
  EXPECT_GT(Calls, 0) << Event.Name << " was never raised";
  // Every original row is there once with its texts, the row typed into
  // with the typed text; the rows a handler inserted are empty.
  std::vector<int> Seen(TRows0, 0);
  int Inserted = 0;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    const std::u16string First = Text(R, 0);
    int Was = -1;
    for (int O = 0; O < TRows0; ++O)
      if (First == TOrigin(O, 0)) Was = O;
    if (Was < 0) {
      ++Inserted;
      EXPECT_EQ(First, u"") << "row " << R;
      EXPECT_EQ(Text(R, 1), u"") << "row " << R << " holds what was typed elsewhere";
      continue;
    }
    ++Seen[static_cast<std::size_t>(Was)];
    EXPECT_EQ(Text(R, 1), Was == Typed0 ? u"zz" : TOrigin(Was, 1)) << "original row " << Was << " now at " << R;
  }
  for (int O = 0; O < TRows0; ++O) EXPECT_EQ(Seen[static_cast<std::size_t>(O)], 1) << "original row " << O;
  EXPECT_EQ(Grid->GetRows(), TRows0 + Inserted);
}

std::string TypingCaseName(const ::testing::TestParamInfo<std::tuple<int, TMover>>& Info) {
  return std::string(Events[std::get<0>(Info.param)].Name) + "_" + MoverName(std::get<1>(Info.param));
}

INSTANTIATE_TEST_SUITE_P(Typing, TypingFollowsRowTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Events))),
                                            ::testing::Values(TMover::Sort, TMover::MoveFirstToEnd,
                                                              TMover::InsertAtTop)),
                         TypingCaseName);

// The same at scale: 10,000 rows, a handler that sorts them all on every
// key and at the commit, the row typed into in the middle. Every row keeps
// its texts; the typed one holds exactly what was typed.
class TypingAtScaleTest : public GridFixture {};

TEST_F(TypingAtScaleTest, AHandlerSorting10000RowsOnEveryCallKeepsEveryRow) {
  constexpr int N = 10000, Typed = 5000;
  auto Key0 = [](int R) { return plat::Utf8ToUnicode("k" + std::to_string(100000 + R)); };
  Resize(N, 2);
  for (int R = 0; R < N; ++R) {
    Grid->Cells(R, 0)->SetText(Key0(R));
    Grid->Cells(R, 1)->SetText(u"v");
  }
  Option(vgoEditing, true);
  Show();
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  // The typed row shows on screen: its key moves it to the top first.
  Grid->Cells(Typed, 0)->SetText(u"k0");
  Grid->Sort(0, true);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_EQ(Grid->Cells(0, 0)->GetText(), u"k0");
  int Calls = 0;
  auto Strike = [&] { Grid->Sort(0, ++Calls % 2 == 0); };
  Grid->OnChange = [&](plat::TObject*, int, int) { Strike(); };
  Grid->OnAfterEdit = [&](plat::TObject*, int, int) { Strike(); };
  ClickCell(0, 1);
  Advance(1000);
  Type(u"zzz");
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  Grid->OnAfterEdit = nullptr;
  EXPECT_GE(Calls, 4);
  ASSERT_EQ(Grid->GetRows(), N);
  int Seen = 0;
  for (int R = 0; R < N; ++R) {
    const std::u16string K = Grid->Cells(R, 0)->GetText(), V = Grid->Cells(R, 1)->GetText();
    if (K == u"k0") {
      ++Seen;
      EXPECT_EQ(V, u"zzz") << "the typed row, now at " << R;
    } else if (V != u"v") {
      ADD_FAILURE() << "row " << plat::UnicodeToUtf8(K) << " holds " << plat::UnicodeToUtf8(V);
    }
  }
  EXPECT_EQ(Seen, 1);
}

}  // namespace typing_follows
}  // namespace velt::testing
