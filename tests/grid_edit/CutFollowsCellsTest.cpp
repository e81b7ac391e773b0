// A cut clears the cells it cut wherever their rows and columns are when it
// is pasted: rows inserted, deleted, sorted or moved and columns inserted or
// deleted in between move the cells, a cell gone is not replaced by its new
// neighbour, and a cell typed over since the cut keeps what was typed.

#include <functional>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "grid/GridInternals.h"
#include "platform/classes/Streams.h"

namespace velt::testing {
namespace {

using plat::TShiftState;
using plat::UnicodeString;

using TSheet = std::vector<std::vector<UnicodeString>>;

class CutFollowsCellsTest : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    Grid->SetOptions(Grid->GetOptions() + TVeltGridOptions{vgoMultiSelect, vgoCanInsert, vgoCanDelete, vgoCanCut} -
                     TVeltGridOptions{vgoConfirmDelete});
    const char16_t* Words[] = {u"one", u"two", u"three", u"four", u"five", u"six"};
    for (int R = 0; R < 6; ++R) {
      Grid->Cells(R, 0)->SetText(Words[R]);
      Grid->Cells(R, 1)->SetText(u"b" + plat::IntToStr(R + 1));
    }
  }
  void Press(plat::WORD Vk, TShiftState Shift = {}) { plat::HeadlessHost::KeyPress(Vk, Shift); }
  // Selects from (R, C) down and right by keys and cuts with Ctrl+X.
  void CutBlock(int R, int C, int Down, int Right) {
    Focus(R, C);
    for (int I = 0; I < Down; ++I) Press(plat::VK_DOWN, TShiftState{plat::ssShift});
    for (int I = 0; I < Right; ++I) Press(plat::VK_RIGHT, TShiftState{plat::ssShift});
    Press('X', TShiftState{plat::ssCtrl});
    Grid->ClearSelection();
  }
  void PasteAt(int R, int C) {
    Focus(R, C);
    Press('V', TShiftState{plat::ssCtrl});
    plat::HeadlessHost::RunUntilIdle();
  }
  void TypeAt(int R, int C, const UnicodeString& What) {
    Focus(R, C);
    Type(What);
    Press(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
  }
  TSheet Sheet() {
    TSheet S(static_cast<std::size_t>(Grid->GetRows()));
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) {
        TCellInfo* Cell = Grid->PeekCell(R, C);
        S[static_cast<std::size_t>(R)].push_back(Cell ? Cell->GetText() : UnicodeString());
      }
    return S;
  }
  static std::string Show(const TSheet& S) {
    std::string Out;
    for (const auto& Row : S) {
      for (const UnicodeString& T : Row) Out += "[" + plat::UnicodeToUtf8(T) + "]";
      Out += "\n";
    }
    return Out;
  }
};

struct TCutCase {
  const char* Name;
  int R, C, Down, Right;                                       // the cut
  std::function<void()> Change;  // between cut and paste
  int PasteRow, PasteCol;
  TSheet Expected;  // every cell afterwards
};

TEST_F(CutFollowsCellsTest, ACutClearsTheCellsItCutWhereverTheyAreNow) {
  const std::vector<TCutCase> Cases = {
      {"a row inserted between the cut rows, typed into",
       0, 0, 1, 0,
       [this] {
         Focus(1, 0);
         Press(plat::VK_INSERT);
         TypeAt(1, 0, u"keep");
       },
       0, 2,
       {{u"", u"b1", u"one", u""},
        {u"keep", u"", u"two", u""},
        {u"", u"b2", u"", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"a cut row deleted: its neighbour moving up stays",
       1, 0, 1, 0,
       [this] {
         Focus(1, 0);
         Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
       },
       0, 2,
       {{u"one", u"b1", u"two", u""},
        {u"", u"b3", u"three", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"every cut row deleted: nothing is cleared",
       0, 0, 1, 0,
       [this] {
         Focus(0, 0);
         Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
         Focus(0, 0);
         Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
       },
       0, 2,
       {{u"three", u"b3", u"one", u""},
        {u"four", u"b4", u"two", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"the rows sorted descending",
       0, 0, 1, 0,
       [this] { Grid->Sort(1, false); },
       0, 2,
       {{u"six", u"b6", u"one", u""},
        {u"five", u"b5", u"two", u""},
        {u"four", u"b4", u"", u""},
        {u"three", u"b3", u"", u""},
        {u"", u"b2", u"", u""},
        {u"", u"b1", u"", u""}}},
      {"the first cut row moved below the fourth",
       0, 0, 1, 0,
       [this] { TGridInternals::MoveRowsOrCols(*Grid, true, 0, 1, 3); },
       4, 2,
       {{u"", u"b2", u"", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"", u"b1", u"", u""},
        {u"five", u"b5", u"one", u""},
        {u"six", u"b6", u"two", u""}}},
      {"a column inserted before the cut",
       0, 0, 1, 0,
       [this] { Grid->InsertCol(0, 1); },
       0, 3,
       {{u"", u"", u"b1", u"one", u""},
        {u"", u"", u"b2", u"two", u""},
        {u"", u"three", u"b3", u"", u""},
        {u"", u"four", u"b4", u"", u""},
        {u"", u"five", u"b5", u"", u""},
        {u"", u"six", u"b6", u"", u""}}},
      {"the first cut column deleted",
       0, 0, 1, 1,
       [this] { Grid->DeleteCol(0); },
       2, 1,
       {{u"", u"", u""},
        {u"", u"", u""},
        {u"b3", u"one", u"b1"},
        {u"b4", u"two", u"b2"},
        {u"b5", u"", u""},
        {u"b6", u"", u""}}},
      {"a cut cell typed over before the paste",
       0, 0, 1, 0,
       [this] { TypeAt(0, 0, u"new"); },
       0, 2,
       {{u"new", u"b1", u"one", u""},
        {u"", u"b2", u"two", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"pasted at the last row: the cut cell whose value falls outside the grid stays",
       0, 0, 1, 0,
       [] {},
       5, 2,
       {{u"", u"b1", u"", u""},
        {u"two", u"b2", u"", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"one", u""}}},
      {"pasted over a read-only cell: the cut cell it refused stays",
       0, 0, 1, 0,
       [this] { Grid->Cells(1, 2)->SetReadOnly(true); },
       0, 2,
       {{u"", u"b1", u"one", u""},
        {u"two", u"b2", u"", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"a second cut replaces the first: only its cells are cleared",
       0, 0, 1, 0,
       [this] { CutBlock(2, 1, 1, 0); },
       0, 2,
       {{u"one", u"b1", u"b3", u""},
        {u"two", u"b2", u"b4", u""},
        {u"three", u"", u"", u""},
        {u"four", u"", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
      {"the grid loaded again with the same words: the loaded cells are not the cut ones",
       0, 0, 1, 0,
       [this] {
         plat::TMemoryStream S;
         Grid->SaveToStream(&S, false, true);
         S.SetPosition(0);
         Grid->LoadFromStream(&S);
       },
       0, 2,
       {{u"one", u"b1", u"one", u""},
        {u"two", u"b2", u"two", u""},
        {u"three", u"b3", u"", u""},
        {u"four", u"b4", u"", u""},
        {u"five", u"b5", u"", u""},
        {u"six", u"b6", u"", u""}}},
  };
  for (const TCutCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TearDown();
    SetUp();
    const TSheet Before = Sheet();
    CutBlock(Case.R, Case.C, Case.Down, Case.Right);
    ASSERT_EQ(Show(Sheet()), Show(Before)) << "nothing is cleared at the cut";
    Case.Change();
    PasteAt(Case.PasteRow, Case.PasteCol);
    EXPECT_EQ(Show(Sheet()), Show(Case.Expected));
    EXPECT_FALSE(plat::Clipboard()->HasFormat(Grid->GetClipFormat())) << "a cut pastes once";
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A cut waiting on the clipboard outlives its grid, a second grid pastes it
// as a copy, and a change handler that frees the grid in the middle of the
// clearing ends the paste without touching it again.
TEST_F(CutFollowsCellsTest, ACutOutlivesItsGridAndHandlersThatFreeIt) {
  CutBlock(0, 0, 1, 0);
  auto* Second = new TVeltGrid(Form);
  Second->SetParent(Form);
  Second->SetBounds(0, 300, 300, 200);
  Second->SetRows(4);
  Second->SetCols(2);
  Second->Cells(0, 0)->SetText(u"other");
  delete Grid;
  Grid = Second;
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  PasteAt(1, 1);
  EXPECT_EQ(Show(Sheet()), Show({{u"other", u""}, {u"", u"one"}, {u"", u"two"}, {u"", u""}}));

  // The cutting grid's change handler frees it while the cut is cleared.
  auto* Third = new TVeltGrid(Form);
  Third->SetParent(Form);
  Third->SetRows(4);
  Third->SetCols(2);
  Third->SetOptions(Third->GetOptions() + TVeltGridOptions{vgoMultiSelect, vgoCanCut});
  Third->Cells(0, 0)->SetText(u"x");
  Third->Cells(1, 0)->SetText(u"y");
  delete Grid;
  Grid = Third;
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  CutBlock(0, 0, 1, 0);
  int Changes = 0;
  // Freeing the grid frees this handler too: nothing captured is touched
  // after the delete.
  Grid->OnChange = [&](plat::TObject*, int, int) {
    if (Changes++ == 0) {
      TVeltGrid* Doomed = Grid;
      Grid = nullptr;
      delete Doomed;
    }
  };
  Focus(0, 1);
  Press('V', TShiftState{plat::ssCtrl});
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid, nullptr);
  EXPECT_EQ(Changes, 1);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A change handler refuses the clearing of the second cut cell (it raises,
// as a validating handler does): the first cut cell still moves, the refused
// and later ones stay and are copied; no text is lost and the cut waits on.
TEST_F(CutFollowsCellsTest, AHandlerThatRefusesAClearingLosesNoText) {
  CutBlock(0, 0, 2, 0);
  Grid->OnChange = [](plat::TObject*, int R, int C) {
    if (R == 1 && C == 0) throw plat::EAbort(u"refused");
  };
  // The key's handling shows (here: swallows, EAbort is silent) the
  // handler's exception.
  try {
    PasteAt(0, 2);
  } catch (const plat::EAbort&) {
  }
  Grid->OnChange = nullptr;
  plat::HeadlessHost::RunUntilIdle();
  const TSheet Now = Sheet();
  EXPECT_EQ(Show(TSheet(Now.begin(), Now.begin() + 4)), Show({{u"", u"b1", u"one", u""},
                                                              {u"", u"b2", u"two", u""},
                                                              {u"three", u"b3", u"three", u""},
                                                              {u"four", u"b4", u"", u""}}));
}

}  // namespace
}  // namespace velt::testing
