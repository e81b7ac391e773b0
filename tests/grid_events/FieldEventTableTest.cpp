// A bound field's own OnGetText met by a hostile handler while the grid
// paints, copies, sorts or works out a formula over its records: one that
// deletes the grid or the whole form, releases the form, frees the data
// set, clears the grid, deletes the current row, pumps messages or raises.
// None may crash (the suite runs under the address sanitizer in CI), the
// file's records stay as they were, and a grid that stands still shows
// them.
#include <functional>
#include <map>
#include <set>
#include <string>

#include "grid/SQLiteGridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "support/BoundGrid.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace field_event_table {

// The table's own action beside the shared ones: the form deleted inside
// the handler, with the grid, the data set and the source it owns.
enum class TFieldAction { Shared, DeleteForm };

struct TFieldActionCase {
  THostile Hostile;
  TFieldAction Own;
  const char* Name;
};

const TFieldActionCase Actions[] = {
    {THostile::DeleteGrid, TFieldAction::Shared, "DeleteGrid"},
    {THostile::DeleteGrid, TFieldAction::DeleteForm, "DeleteForm"},
    {THostile::ReleaseForm, TFieldAction::Shared, "ReleaseForm"},
    {THostile::FreeDataSet, TFieldAction::Shared, "FreeDataSet"},
    {THostile::ClearGrid, TFieldAction::Shared, "ClearGrid"},
    {THostile::DeleteCurrentRow, TFieldAction::Shared, "DeleteCurrentRow"},
    {THostile::PumpMessages, TFieldAction::Shared, "PumpMessages"},
    {THostile::Raise, TFieldAction::Shared, "Raise"},
};

class FieldEventTableTest;

struct TFieldCase {
  const char* Name;
  // Runs the operation; the handler is armed just before it.
  std::function<void(FieldEventTableTest&)> Drive;
};

class FieldEventTableTest : public SQLiteGridFixture, public ::testing::WithParamInterface<std::tuple<int, int>> {
 public:
  using SQLiteGridFixture::Data;
  using SQLiteGridFixture::File;
  using SQLiteGridFixture::Form;
  using SQLiteGridFixture::Grid;
  using SQLiteGridFixture::Option;
  using SQLiteGridFixture::Source;

  // A title row, the three records and a footer row; columns name, qty,
  // flag and an unbound note.
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    testsupport::LayOutFields(Grid, {u"name", u"qty", u"flag"}, 1, 4);
    OpenAndBind();
    Option(vgoMultiSelect, true);
    Option(vgoAutoCalFormula, true);
    Grid->Cells(0, 0)->SetText(u"Name");
    plat::HeadlessHost::RunUntilIdle();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
  }
  void TearDown() override {
    if (EndWhereGone(*FormGone, Form, Grid)) return;
    SQLiteGridFixture::TearDown();
  }
  bool Gone() const { return *FormGone || !Grid; }

  // The name field's OnGetText strikes once, from now on.
  void Arm() {
    Data->FieldByName(u"name")->OnGetText = [this](plat::TField*, plat::UnicodeString& Text, bool) {
      Text = u"shown";
      Strike();
    };
  }
  void Strike() {
    if (Struck) return;
    Struck = true;
    const TFieldActionCase& A = Actions[std::get<1>(GetParam())];
    if (A.Own == TFieldAction::DeleteForm) {
      plat::TCustomForm* F = Form;
      Form = nullptr, Grid = nullptr, Data = nullptr, Source = nullptr;
      delete F;
      return;
    }
    if (A.Hostile == THostile::FreeDataSet) {
      plat::TDataSet* D = Data;
      Data = nullptr;
      delete D;
      return;
    }
    StrikeHostile(A.Hostile, Grid, Form, Grid ? Grid->GetRow() : -1, -1, 1, 0);
  }

  std::shared_ptr<bool> FormGone;
  bool Struck = false;
};

using T_ = FieldEventTableTest;

const TFieldCase Cases[] = {
    {"Paint",
     [](T_& T) {
       T.Arm();
       T.Grid->Invalidate();
       plat::HeadlessHost::RunUntilIdle();
     }},
    {"Copy",
     [](T_& T) {
       T.Grid->SelectCells(1, 0, 3, 3);
       T.Arm();
       T.Grid->CopyToClipBoard();
     }},
    {"Sort",
     [](T_& T) {
       T.Arm();
       T.Grid->Sort(0, false);
     }},
    // A footer formula joining two bound names, typed by the program where
    // the current cell stands: its evaluation reads the names.
    {"Evaluate",
     [](T_& T) {
       T.Grid->SetRow(4);
       T.Grid->SetCol(3);
       plat::HeadlessHost::RunUntilIdle();
       T.Arm();
       T.Grid->Cells(4, 3)->SetText(u"=A2&A4");
     }},
    // A note set beside the current, bound cell: the grid repaints the
    // current cell at once.
    {"RepaintOfTheCurrentCell",
     [](T_& T) {
       T.Grid->SetRow(1);
       T.Grid->SetCol(0);
       plat::HeadlessHost::RunUntilIdle();
       T.Arm();
       T.Grid->Cells(1, 3)->SetText(u"note");
     }},
};

std::map<int, std::string> Names(T_& T) {
  std::map<int, std::string> N;
  for (const auto& Row : T.File.Rows("SELECT id, name FROM items ORDER BY id")) N[std::stoi(Row[0])] = Row[1];
  return N;
}

TEST_P(FieldEventTableTest, AHostileFieldHandlerNeitherCrashesNorChangesARecord) {
  const TFieldCase& Case = Cases[std::get<0>(GetParam())];
  const TFieldActionCase& Action = Actions[std::get<1>(GetParam())];
  try {
    Case.Drive(*this);
    if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  } catch (const std::exception&) {
    EXPECT_EQ(Action.Hostile, THostile::Raise) << "only a raising handler passes an exception on";
    if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  }
  EXPECT_TRUE(Struck) << Case.Name << " never raised the field's OnGetText";
  // The file: every record as it was.
  const std::map<int, std::string> Was = {{1, "a"}, {2, "NULL"}, {3, "c"}};
  EXPECT_EQ(Names(*this), Was);
  if (Action.Own == TFieldAction::DeleteForm) {
    EXPECT_TRUE(*FormGone);
    return;
  }
  if (Action.Hostile == THostile::DeleteGrid) {
    EXPECT_EQ(Grid, nullptr);
    EXPECT_FALSE(*FormGone);
    return;
  }
  if (Gone()) {
    EXPECT_EQ(Action.Hostile, THostile::ReleaseForm);
    return;
  }
  // The grid stands: bound still, it shows the records (a title, three
  // records, a footer), each row with its own record's name.
  if (Data) Data->FieldByName(u"name")->OnGetText = nullptr;
  if (!Data || !Data->GetActive() || Grid->GetDataSource() != Source || Grid->GetCols() < 1 ||
      Grid->Columns(0)->GetFieldName() != u"name")
    return;
  plat::HeadlessHost::RunUntilIdle();
  // (Deleting the current row takes the footer row when the current cell
  // stood there; rows that show records stay.)
  ASSERT_GE(Grid->GetRows(), 4);
  std::multiset<std::string> Shown;
  for (int R = 1; R <= 3; ++R) Shown.insert(plat::UnicodeToUtf8(Grid->GetCellText(R, 0)));
  EXPECT_EQ(Shown, (std::multiset<std::string>{"", "a", "c"}));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& Info) {
  return std::string(Cases[std::get<0>(Info.param)].Name) + "_" + Actions[std::get<1>(Info.param)].Name;
}

INSTANTIATE_TEST_SUITE_P(FieldEvents, FieldEventTableTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(Cases))),
                                            ::testing::Range(0, static_cast<int>(std::size(Actions)))),
                         CaseName);

}  // namespace field_event_table
}  // namespace velt::testing
