// Typing into a grid bound to an SQLite table, the first typed key opening
// the editor, while the data set's BeforeEdit or AfterEdit or the grid's
// OnGetReadOnly strikes on every call: deletes the grid, releases the form,
// runs a modal window that pumps messages, sorts the grid, or has a second
// connection insert or delete records of the file. At 3, 30 and 300
// records. The file, read through its own connection, holds the typed text
// whole in the record typed into (or nowhere once the grid went), every
// other record as it was, and exactly the records the second connection
// added or removed besides.
#include <map>
#include <memory>
#include <string>

#include "grid/GridEvents.h"
#include "grid/SQLiteGridFixture.h"
#include "support/HostileAction.h"

namespace velt::testing {
namespace bound_typing_attack {

enum class TWhere { BeforeEdit, AfterEdit, GetReadOnly };
enum class TAct { DeleteGrid, ReleaseForm, ModalWindow, Sort, SecondInsert, SecondDelete };

const char* WhereName(TWhere W) {
  static const char* const N[] = {"BeforeEdit", "AfterEdit", "GetReadOnly"};
  return N[static_cast<int>(W)];
}
const char* ActName(TAct A) {
  static const char* const N[] = {"DeleteGrid", "ReleaseForm", "ModalWindow", "Sort", "SecondInsert", "SecondDelete"};
  return N[static_cast<int>(A)];
}

class BoundTypingAttackTest : public SQLiteGridFixture,
                              public ::testing::WithParamInterface<std::tuple<TWhere, TAct, int>> {
 protected:
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    const int Records = std::get<2>(GetParam());
    if (Records > 3)
      File.Exec("WITH RECURSIVE c(x) AS (SELECT 4 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(Records) +
                ") INSERT INTO items(id, name, qty, flag) SELECT x, 'n' || x, x, 'Y' FROM c;");
    OpenAndBind();
    Option(vgoEditing, true);
    plat::HeadlessHost::RunUntilIdle();
    FormGone = std::make_shared<bool>(false);
    new TWatch(Form, FormGone);
    Was = Names();
  }
  void TearDown() override {
    if (Gone()) {
      if (!*FormGone) delete Form;
      plat::HeadlessHost::RunUntilIdle();
      plat::ResetWindowSystem();
      return;
    }
    SQLiteGridFixture::TearDown();
  }
  bool Gone() const { return *FormGone || !Grid; }
  std::map<int, std::string> Names() {
    std::map<int, std::string> N;
    for (const auto& Row : File.Rows("SELECT id, name FROM items ORDER BY id")) N[std::stoi(Row[0])] = Row[1];
    return N;
  }
  void Strike() {
    ++Calls;
    switch (std::get<1>(GetParam())) {
      case TAct::DeleteGrid:
        DeleteOutright(Grid);
        break;
      case TAct::ReleaseForm:
        if (!*FormGone) Form->Release();
        break;
      case TAct::ModalWindow: {
        // A window of the program's own, shown modally: its loop pumps
        // the messages waiting, then the user closes it.
        plat::PushModalAnswer([](plat::TCustomForm* F) {
          plat::Application->ProcessMessages();
          F->SetModalResult(plat::mrOk);
        });
        auto Box = std::make_unique<plat::TForm>(nullptr);
        Box->SetBounds(100, 100, 200, 100);
        Box->ShowModal();
        break;
      }
      case TAct::Sort:
        if (Grid) Grid->Sort(1, false);
        break;
      case TAct::SecondInsert:
        File.Exec("INSERT INTO items(name, qty, flag) VALUES ('second" + std::to_string(Calls) + "', 0, 'N');");
        Inserted.push_back("second" + std::to_string(Calls));
        break;
      case TAct::SecondDelete: {
        // The highest record other than the one typed into.
        const std::string Id = File.Value("SELECT MAX(id) FROM items WHERE id <> 2");
        if (Id != "NULL" && !Id.empty() && Id != "2") {
          File.Exec("DELETE FROM items WHERE id = " + Id + ";");
          Deleted.push_back(std::stoi(Id));
        }
        break;
      }
    }
  }
  std::shared_ptr<bool> FormGone;
  std::map<int, std::string> Was;
  std::vector<std::string> Inserted;
  std::vector<int> Deleted;
  int Calls = 0;
};

TEST_P(BoundTypingAttackTest, TheFileHoldsTheTypedTextInItsRecordAndNothingElseChanged) {
  const auto [Where, Act, Records] = GetParam();
  switch (Where) {
    case TWhere::BeforeEdit: Data->BeforeEdit = [this](plat::TDataSet*) { Strike(); }; break;
    case TWhere::AfterEdit: Data->AfterEdit = [this](plat::TDataSet*) { Strike(); }; break;
    case TWhere::GetReadOnly:
      Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Strike(); };
      break;
  }
  // Record 2 (name NULL) shows in row 1.
  ClickCell(1, 1);
  Advance(1000);
  // One key at a time, as a user types: a key typed while a modal window is
  // up goes to that window.
  if (!Gone()) plat::HeadlessHost::TypeText(u"z");
  if (!Gone()) plat::HeadlessHost::TypeText(u"z");
  if (!Gone()) ClickCell(Grid->GetRow() == 0 ? 2 : 0, 1);
  if (!*FormGone) plat::HeadlessHost::RunUntilIdle();
  if (*FormGone) Grid = nullptr, Data = nullptr, Source = nullptr;  // went with the form
  if (!Gone()) Grid->OnGetReadOnly = nullptr;
  if (Data) {
    Data->BeforeEdit = Data->AfterEdit = nullptr;
    if (!*FormGone && (Data->GetState() == plat::dsEdit || Data->GetState() == plat::dsInsert)) Data->Cancel();
  }
  EXPECT_GT(Calls, 0) << "the handler never ran";
  const std::map<int, std::string> Now = Names();
  const std::string Typed = Now.count(2) ? Now.at(2) : "(gone)";
  const bool GridWent = Act == TAct::DeleteGrid || Act == TAct::ReleaseForm;
  if (GridWent) {
    EXPECT_TRUE(Typed == "NULL" || Typed == "zz") << "record 2 holds " << Typed;
  } else {
    EXPECT_EQ(Typed, "zz") << "record 2 holds the text typed into it";
  }
  // Every other record as it was, less what the second connection deleted,
  // plus what it inserted.
  std::map<int, std::string> Want = Was;
  Want[2] = Typed;
  for (int Id : Deleted) Want.erase(Id);
  std::map<int, std::string> Others = Now;
  std::vector<std::string> Came;
  for (auto It = Others.begin(); It != Others.end();)
    if (!Was.count(It->first)) {
      Came.push_back(It->second);
      It = Others.erase(It);
    } else {
      ++It;
    }
  EXPECT_EQ(Others, Want);
  EXPECT_EQ(Came, Inserted);
  // A grid still bound shows its data set's records.
  if (Gone() || !Data->GetActive()) return;
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Grid->GetRows(), Data->GetRecordCount());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TWhere, TAct, int>>& I) {
  return std::string(WhereName(std::get<0>(I.param))) + "_" + ActName(std::get<1>(I.param)) + "_" +
         std::to_string(std::get<2>(I.param));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, BoundTypingAttackTest,
                         ::testing::Combine(::testing::Values(TWhere::BeforeEdit, TWhere::AfterEdit,
                                                              TWhere::GetReadOnly),
                                            ::testing::Values(TAct::DeleteGrid, TAct::ReleaseForm,
                                                              TAct::ModalWindow, TAct::Sort, TAct::SecondInsert,
                                                              TAct::SecondDelete),
                                            ::testing::Values(3, 30, 300)),
                         CaseName);

}  // namespace bound_typing_attack
}  // namespace velt::testing
