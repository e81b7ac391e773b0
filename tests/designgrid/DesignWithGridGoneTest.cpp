// The Cell Designer asked for by a handler of a grid bound to an SQLite
// table, a handler that also deletes the grid or releases its form: from
// the commit's OnAfterEdit and the sort's OnSorted, where the designer
// runs, and from OnChange while typing, where it is refused with EGridBusy.
// The grid goes while the designer is open (the user's step inside it) or
// right after the designer answered. Nothing crashes, the designer answers
// false for a grid that went, no temporary file is left, and the file,
// read through its own connection, holds the typed text in its record (or
// the record as it was, never a part of it) and every other record as it
// was.
#include <map>
#include <memory>
#include <string>

#include "designgrid/DesignBoundFixture.h"
#include "grid/GridEvents.h"
#include "platform/db/DB.h"
#include "support/HostileAction.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

enum class TGoneFrom { AfterEdit, Sorted, Change };
enum class TGoneWhen { InDesigner, AfterAnswer };
enum class TGoneHow { DeleteGrid, ReleaseForm };
// What commits the typed text: a click on another record's cell, or on the
// grid's vertical scroll bar (the user scrolls away from the editor).
enum class TGoneCommit { ClickRow, ClickScrollBar };

struct TGoneCase {
  TGoneFrom From;
  TGoneWhen When;
  TGoneHow How;
  TGoneCommit Commit = TGoneCommit::ClickRow;
};

std::string GoneCaseName(const ::testing::TestParamInfo<TGoneCase>& I) {
  static const char* const From[] = {"AfterEdit", "Sorted", "Change"};
  static const char* const When[] = {"InDesigner", "AfterAnswer"};
  static const char* const How[] = {"DeleteGrid", "ReleaseForm"};
  return std::string(From[static_cast<int>(I.param.From)]) + "_" + When[static_cast<int>(I.param.When)] + "_" +
         How[static_cast<int>(I.param.How)] + (I.param.Commit == TGoneCommit::ClickScrollBar ? "_ScrollBar" : "");
}

class DesignWithGridGoneTest : public DesignBoundCellsTest, public ::testing::WithParamInterface<TGoneCase> {
 protected:
  void SetUp() override {
    DesignBoundCellsTest::SetUp();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    for (const auto& Row : File.Rows("SELECT id, name FROM items")) Was[std::stoi(Row[0])] = Row[1];
  }
  void TearDown() override {
    if (*FormGone) Form = nullptr;  // released: it went at the end of a message
    DesignBoundCellsTest::TearDown();
  }
  // The grid goes as the case says; the fixture forgets what went with it.
  void Strike() {
    if (Struck) return;
    Struck = true;
    if (GetParam().How == TGoneHow::DeleteGrid) {
      DeleteOutright(Grid);
    } else {
      Form->Release();
    }
  }
  // Opens the designer once: the first column titled, OK. The grid goes
  // inside the designer before OK, or once the designer answered.
  void Design() {
    if (Done) return;
    Done = true;
    TScriptedSession::TStep InDesigner;
    if (GetParam().When == TGoneWhen::InDesigner) InDesigner = [&] { Strike(); };
    DesignAndConfirm(
        [&] {
          ClickDesignerCell(0, 0);
          EditRow(D->Context().CellInspector, u"Text", u"Designed");
        },
        InDesigner, Answer, Refused);
    Strike();
  }
  bool GridGone() const { return !Grid || *FormGone; }

  std::shared_ptr<bool> FormGone;
  std::map<int, std::string> Was;
  bool Done = false, Struck = false, Answer = false, Refused = false;
};

TEST_P(DesignWithGridGoneTest, NoCrashAndTheRecordHoldsWhatWasTypedOrWhatItHeld) {
  const TGoneCase Case = GetParam();
  switch (Case.From) {
    case TGoneFrom::AfterEdit: Grid->OnAfterEdit = [this](plat::TObject*, int, int) { Design(); }; break;
    case TGoneFrom::Sorted: Grid->OnSorted = [this](plat::TObject*, int) { Design(); }; break;
    case TGoneFrom::Change: Grid->OnChange = [this](plat::TObject*, int, int) { Design(); }; break;
  }
  // Record 3 shows in row 3 (under the title row): F2, the text, then a
  // click on record 1's cell or on the scroll bar commits it.
  ClickCell(3, 0);
  HeadlessHost::AdvanceTime(1000);
  HeadlessHost::KeyPress(plat::VK_F2);
  if (!GridGone()) HeadlessHost::TypeText(u"zz");
  if (!GridGone()) {
    if (Case.Commit == TGoneCommit::ClickRow)
      ClickCell(1, 0);
    else
      HeadlessHost::Click(Grid, Grid->GetClientWidth() + 5, Grid->GetClientHeight() / 2);
  }
  if (!GridGone() && Case.From == TGoneFrom::Sorted) Grid->Sort(0, true);
  if (!*FormGone) HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Done) << "the handler never ran";
  EXPECT_TRUE(GridGone());
  // Refused inside the typing; run after the commit and the sort, where it
  // answers true only for a grid that was still there to take the design.
  EXPECT_EQ(Refused, Case.From == TGoneFrom::Change);
  EXPECT_EQ(Answer, Case.From != TGoneFrom::Change && Case.When == TGoneWhen::AfterAnswer);
  // What the data set still holds unposted is the program's to post or
  // drop; the file holds what was posted.
  if (!*FormGone && Data->GetActive() && (Data->GetState() == plat::dsEdit || Data->GetState() == plat::dsInsert))
    Data->Cancel();
  std::map<int, std::string> Now;
  for (const auto& Row : File.Rows("SELECT id, name FROM items")) Now[std::stoi(Row[0])] = Row[1];
  ASSERT_EQ(Now.size(), 30u);
  EXPECT_TRUE(Now[3] == "N3zz" || Now[3] == "N3") << "record 3 holds " << Now[3];
  if (Case.From != TGoneFrom::Change) {
    // The commit ran before the designer: the typed text is in its record.
    EXPECT_EQ(Now[3], "N3zz");
  }
  Now[3] = Was[3];
  EXPECT_EQ(Now, Was) << "another record changed";
  EXPECT_EQ(TempFiles(), Temps);
}

INSTANTIATE_TEST_SUITE_P(
    GridGoes, DesignWithGridGoneTest,
    ::testing::Values(TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::InDesigner, TGoneHow::DeleteGrid},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::InDesigner, TGoneHow::DeleteGrid,
                                TGoneCommit::ClickScrollBar},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::AfterAnswer, TGoneHow::DeleteGrid,
                                TGoneCommit::ClickScrollBar},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::AfterAnswer, TGoneHow::ReleaseForm,
                                TGoneCommit::ClickScrollBar},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::InDesigner, TGoneHow::ReleaseForm},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::AfterAnswer, TGoneHow::DeleteGrid},
                      TGoneCase{TGoneFrom::AfterEdit, TGoneWhen::AfterAnswer, TGoneHow::ReleaseForm},
                      TGoneCase{TGoneFrom::Sorted, TGoneWhen::InDesigner, TGoneHow::DeleteGrid},
                      TGoneCase{TGoneFrom::Sorted, TGoneWhen::InDesigner, TGoneHow::ReleaseForm},
                      TGoneCase{TGoneFrom::Sorted, TGoneWhen::AfterAnswer, TGoneHow::DeleteGrid},
                      TGoneCase{TGoneFrom::Sorted, TGoneWhen::AfterAnswer, TGoneHow::ReleaseForm},
                      TGoneCase{TGoneFrom::Change, TGoneWhen::AfterAnswer, TGoneHow::DeleteGrid},
                      TGoneCase{TGoneFrom::Change, TGoneWhen::AfterAnswer, TGoneHow::ReleaseForm}),
    GoneCaseName);

}  // namespace
}  // namespace velt::testing
