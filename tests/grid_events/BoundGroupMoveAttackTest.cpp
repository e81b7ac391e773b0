// Grouping, ungrouping, a bound cut moved over itself and Ctrl+Delete on a
// grid bound to an SQLite table with a footer formula, while OnEvaluate or
// the data set's AfterScroll or AfterPost strikes once or on every call:
// deletes the grid, releases the form, re-queries the data set or pumps
// messages. Nothing crashes, and the records the operation does not touch
// (read through the file's own connection) keep their values.
#include <memory>
#include <string>
#include <vector>

#include "grid/GridEvents.h"
#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/windows/Clipbrd.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace bound_group_move_attack {

// Each case combines where the strike comes from, what it does, which operation runs and how often
// it strikes. SetUp binds six records, snapshots the ones the operations leave alone and installs
// the hook; Run then drives the operation with clicks and keys, and the test body reads the file
// back. The strike can destroy the grid or form in the middle of a step, so the steps share
// FormGone and Grid and ask Gone() before touching the grid again.
enum class TWhere { Evaluate, AfterScroll, AfterPost };
enum class TAct { DeleteGrid, ReleaseForm, Requery, Pump };
enum class TOp { GroupAndUngroup, MoveDown, CtrlDelete, TypeInGroup };

class BoundGroupMoveAttackTest
    : public SQLiteGridFixture,
      public ::testing::WithParamInterface<std::tuple<TWhere, TAct, TOp, TStrikeWhen>> {
 protected:
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    File.Exec("DELETE FROM items;"
              "INSERT INTO items(id, name, qty, flag) VALUES (1,'a',1,'N'),(2,'b',2,'S'),(3,'c',3,'N'),"
              "(4,'d',4,'W'),(5,'e',5,'S'),(6,'f',6,'N');");
    Data->Open();
    Grid->SetTitleRows(1);
    Grid->SetFooterRows(1);
    Grid->SetCols(3);
    Grid->Columns(0)->SetFieldName(u"flag");
    Grid->Columns(1)->SetFieldName(u"name");
    Grid->Columns(2)->SetFieldName(u"qty");
    Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
    Option(vgoMultiSelect, true);
    // One title row, six records and one footer row make eight rows, so this is row 7. C2:C7
    // counts rows from 1 and covers grid rows 1 to 6, the qty of the six records.
    Grid->Cells(Grid->GetRows() - 1, 2)->SetText(u"=TICK(1)+SUM(C2:C7)");
    FormGone = std::make_shared<bool>(false);
    // The flag is shared so that it can still be read after the form is destroyed.
    new TWatch(Form, FormGone);
    // Records 3, 4 and 5 are left out because the operations may change them. quote() keeps a NULL
    // distinct from the text 'NULL'.
    Untouched = File.Rows("SELECT id, quote(name), quote(qty), quote(flag) FROM items WHERE id IN (1, 2, 6) ORDER BY id");
    plat::ClearMessageBoxCalls();
    const auto [Where, Act, Op, When] = GetParam();
    auto Hook = [this, When = When](bool Inside) {
      // The closure may live in the grid the strike frees: only locals are
      // read after it.
      BoundGroupMoveAttackTest* const Self = this;
      // Depth keeps a strike from nesting: a refresh or message pump may raise the same event
      // again while the first strike is still running.
      if (!Self->Armed || Self->Depth > 0) return;
      if (When == TStrikeWhen::Once) Self->Armed = false;
      ++Self->Depth;
      Self->Strike(Inside);
      --Self->Depth;
    };
    // The hook goes in last, so binding and the snapshot are finished before any strike.
    if (Where == TWhere::Evaluate)
      Grid->OnEvaluate = [Hook](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                                plat::Variant& Value, bool& Done) {
        // The answer is stored before the strike, because the references may not outlive the grid.
        Value = plat::Variant(1);
        Done = true;
        const auto Strike = Hook;  // the grid's closure may go with the grid
        Strike(true);
      };
    else if (Where == TWhere::AfterScroll)
      Data->AfterScroll = [Hook](plat::TDataSet*) { Hook(false); };
    else
      Data->AfterPost = [Hook](plat::TDataSet*) { Hook(false); };
  }
  void TearDown() override {
    // FormGone is tested first: once the form went, Data and Grid may be stale pointers rather
    // than null.
    if (!*FormGone && Data) {
      Data->AfterScroll = nullptr;
      Data->AfterPost = nullptr;
    }
    if (!*FormGone && Grid) Grid->OnEvaluate = nullptr;
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    SQLiteGridFixture::TearDown();
  }
  void Strike(bool InGrid) {
    (void)InGrid;
    switch (std::get<1>(GetParam())) {
      case TAct::DeleteGrid: DeleteOutright(Grid); break;
      case TAct::ReleaseForm:
        // With EveryCall, a later strike can arrive after the form went.
        if (!*FormGone) Form->Release();
        break;
      case TAct::Requery:
        // A strike during an edit or insert does nothing, as the refresh needs browse state.
        if (!*FormGone && Data && Data->GetState() == plat::dsBrowse) Data->Refresh();
        break;
      case TAct::Pump: plat::Application->ProcessMessages(); break;
    }
  }
  bool Gone() const { return *FormGone || !Grid; }
  void Keys(plat::WORD Vk, bool Ctrl = false) {
    if (Gone()) return;
    plat::HeadlessHost::KeyPress(Vk, Ctrl ? plat::TShiftState{plat::ssCtrl} : plat::TShiftState{});
    plat::HeadlessHost::RunUntilIdle();
  }
  void Click(int Row, int Col, bool Shift = false) {
    if (Gone()) return;
    const plat::TPoint P = Centre(Row, Col);
    const plat::TShiftState S = Shift ? plat::TShiftState{plat::ssShift} : plat::TShiftState{};
    plat::HeadlessHost::MouseDown(Grid, P.X, P.Y, plat::mbLeft, S);
    // The press alone can set off the strike, and then there is no grid to receive the release.
    if (Gone()) return;
    plat::HeadlessHost::MouseUp(Grid, P.X, P.Y, plat::mbLeft, S);
    plat::HeadlessHost::RunUntilIdle();
  }
  void Run() {
    switch (std::get<2>(GetParam())) {
      case TOp::GroupAndUngroup:
        Click(3, 1);
        if (!Gone()) Grid->Group(u"0", -1, true);
        plat::HeadlessHost::RunUntilIdle();
        if (!Gone()) Grid->ExpandAllNode();
        plat::HeadlessHost::RunUntilIdle();
        if (!Gone()) Grid->CancelGroup();
        plat::HeadlessHost::RunUntilIdle();
        break;
      // Cuts rows 3 and 4, columns 1 and 2, and pastes at row 4, so source and target overlap in
      // row 4 and records 3 to 5 are involved. The last click leaves the pasted records.
      case TOp::MoveDown:
        Click(3, 1);
        Click(4, 2, true);
        Keys('X', true);
        Click(4, 1);
        Keys('V', true);
        Click(1, 1);
        break;
      case TOp::CtrlDelete:
        Click(4, 1);
        Keys(plat::VK_DELETE, true);
        break;
      case TOp::TypeInGroup: {
        Click(4, 1);
        if (!Gone()) Grid->Group(u"0", -1, true);
        plat::HeadlessHost::RunUntilIdle();
        if (!Gone()) Grid->ExpandAllNode();
        plat::HeadlessHost::RunUntilIdle();
        // Grouping can shift rows, so record 3 is looked up by its name; if it isn't found,
        // nothing is typed.
        int Row = -1;
        for (int R = 1; !Gone() && R < Grid->GetRows(); ++R)
          if (Grid->RowType(R) == 0 && Grid->GetCellText(R, 1) == u"c") Row = R;
        if (Row < 0) break;
        Click(Row, 2);
        if (!Gone()) plat::HeadlessHost::TypeText(u"33");
        Keys(plat::VK_RETURN);
        Click(1, 1);
        break;
      }
    }
  }
  std::shared_ptr<bool> FormGone;
  std::vector<std::vector<std::string>> Untouched;
  bool Armed = true;
  int Depth = 0;
};

TEST_P(BoundGroupMoveAttackTest, NothingCrashesAndUntouchedRecordsKeepTheirValues) {
  Run();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(File.Rows("SELECT id, quote(name), quote(qty), quote(flag) FROM items WHERE id IN (1, 2, 6) ORDER BY id"),
            Untouched);
  const std::string Qty3 = File.Value("SELECT quote(qty) FROM items WHERE id = 3");
  // 3 is the untouched value, 33 the typed one, and NULL what the cut leaves behind.
  EXPECT_TRUE(Qty3 == "3" || Qty3 == "33" || Qty3 == "NULL") << Qty3;
  if (Gone()) return;
  // An unposted edit would show in the grid but not in the file, so it is dropped before
  // comparing.
  if (Data->GetState() != plat::dsBrowse) Data->Cancel();
  // What the grid shows as records is what the file holds for them.
  if (Grid->GetGrouped()) return;
  // Skips the title row and the footer.
  for (int R = 1; R < Grid->GetRows() - 1; ++R) {
    const int Rec = Grid->GetActiveRow(R);
    if (Rec < 1) continue;
    SCOPED_TRACE(R);
    const std::string Name = plat::UnicodeToUtf8(Grid->GetCellText(R, 1));
    if (Name.empty()) continue;
    // Names start out unique, so a moved name must be found once: a count of 2 means the source
    // was not emptied, 0 that the text never reached the file.
    EXPECT_EQ(File.Value("SELECT count(*) FROM items WHERE name = '" + Name + "'"), "1") << Name;
  }
}

// The arrays are indexed by enum value and must keep the enums' order. An example is
// Evaluate_DeleteGrid_MoveDown_Once.
std::string CaseName(const ::testing::TestParamInfo<BoundGroupMoveAttackTest::ParamType>& Info) {
  static const char* const W[] = {"Evaluate", "AfterScroll", "AfterPost"};
  static const char* const A[] = {"DeleteGrid", "ReleaseForm", "Requery", "Pump"};
  static const char* const O[] = {"GroupAndUngroup", "MoveDown", "CtrlDelete", "TypeInGroup"};
  return std::string(W[static_cast<int>(std::get<0>(Info.param))]) + "_" + A[static_cast<int>(std::get<1>(Info.param))] +
         "_" + O[static_cast<int>(std::get<2>(Info.param))] + "_" +
         (std::get<3>(Info.param) == TStrikeWhen::Once ? "Once" : "Every");
}

// 3 x 4 x 4 x 2 gives 96 cases. A new enum value runs only once it is listed here.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundGroupMoveAttackTest,
    ::testing::Combine(::testing::Values(TWhere::Evaluate, TWhere::AfterScroll, TWhere::AfterPost),
                       ::testing::Values(TAct::DeleteGrid, TAct::ReleaseForm, TAct::Requery, TAct::Pump),
                       ::testing::Values(TOp::GroupAndUngroup, TOp::MoveDown, TOp::CtrlDelete, TOp::TypeInGroup),
                       ::testing::Values(TStrikeWhen::Once, TStrikeWhen::EveryCall)),
    CaseName);

}  // namespace bound_group_move_attack
}  // namespace velt::testing
