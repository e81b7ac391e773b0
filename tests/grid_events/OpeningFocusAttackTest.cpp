// The focus taken from the grid while a typed key opens the editor on a
// record of an SQLite-bound grid: a handler of the opening (the data set's
// BeforeEdit or AfterEdit, the grid's OnGetReadOnly) striking on every call
// gives the focus to another control of the form, to another form, or shows
// a modal window and then gives it away; or raises once. Whenever the focus
// ends outside the grid, its editor is committed: no editor stays open
// beside the focused control, the data set holds no pending change, and the
// next key goes to the control that has the focus. Once the handlers are
// gone, the grid edits as usual and a move of the focus commits the editor
// (nothing of the opening stays held).
#include <map>
#include <memory>
#include <string>

#include "grid/GridEvents.h"
#include "grid/SQLiteGridFixture.h"
#include "platform/stdctrls/StdCtrls.h"

namespace velt::testing {
namespace opening_focus_attack {

enum class TWhere { BeforeEdit, AfterEdit, GetReadOnly };
enum class TAct { FocusOther, FocusOtherForm, ModalThenFocusOther, RaiseOnce };

const char* WhereName(TWhere W) {
  static const char* const N[] = {"BeforeEdit", "AfterEdit", "GetReadOnly"};
  return N[static_cast<int>(W)];
}
const char* ActName(TAct A) {
  static const char* const N[] = {"FocusOther", "FocusOtherForm", "ModalThenFocusOther", "RaiseOnce"};
  return N[static_cast<int>(A)];
}

class OpeningFocusAttackTest : public SQLiteGridFixture,
                               public ::testing::WithParamInterface<std::tuple<TWhere, TAct>> {
 protected:
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    Other = new plat::TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(10, 410, 100, 21);
    OtherForm = new plat::TForm(nullptr);
    OtherForm->SetBounds(500, 100, 200, 100);
    OtherEdit = new plat::TEdit(OtherForm);
    OtherEdit->SetParent(OtherForm);
    OtherEdit->SetBounds(10, 10, 100, 21);
    OpenAndBind();
    Option(vgoEditing, true);
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete OtherForm;
    SQLiteGridFixture::TearDown();
  }
  plat::TEdit* Target() { return std::get<1>(GetParam()) == TAct::FocusOtherForm ? OtherEdit : Other; }
  void Strike() {
    ++Calls;
    switch (std::get<1>(GetParam())) {
      case TAct::FocusOther: Other->SetFocus(); break;
      case TAct::FocusOtherForm:
        OtherForm->Show();
        OtherEdit->SetFocus();
        break;
      case TAct::ModalThenFocusOther: {
        plat::PushModalAnswer([](plat::TCustomForm* F) {
          plat::Application->ProcessMessages();
          F->SetModalResult(plat::mrOk);
        });
        auto Box = std::make_unique<plat::TForm>(nullptr);
        Box->SetBounds(100, 100, 200, 100);
        Box->ShowModal();
        Other->SetFocus();
        break;
      }
      case TAct::RaiseOnce:
        if (Calls == 1) throw plat::Exception(u"refused");
        break;
    }
  }
  std::map<int, std::string> Names() {
    std::map<int, std::string> N;
    for (const auto& Row : File.Rows("SELECT id, name FROM items ORDER BY id")) N[std::stoi(Row[0])] = Row[1];
    return N;
  }
  plat::TEdit* Other = nullptr;
  plat::TForm* OtherForm = nullptr;
  plat::TEdit* OtherEdit = nullptr;
  int Calls = 0;
};

TEST_P(OpeningFocusAttackTest, AFocusTakenAwayCommitsTheEditorAndNothingStaysHeld) {
  const auto [Where, Act] = GetParam();
  const std::map<int, std::string> Was = Names();
  switch (Where) {
    case TWhere::BeforeEdit: Data->BeforeEdit = [this](plat::TDataSet*) { Strike(); }; break;
    case TWhere::AfterEdit: Data->AfterEdit = [this](plat::TDataSet*) { Strike(); }; break;
    case TWhere::GetReadOnly: Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Strike(); }; break;
  }
  // Record 2 (name NULL) shows in row 1.
  ClickCell(1, 1);
  Advance(1000);
  try {
    plat::HeadlessHost::TypeText(u"z");
  } catch (const plat::Exception&) {
  }
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_GT(Calls, 0) << "the handler never ran";
  if (Act != TAct::RaiseOnce) {
    ASSERT_EQ(plat::GetFocus(), Target()->GetHandle()) << "the handler's control holds the focus";
    // No editor stays open beside the control that has the focus.
    EXPECT_FALSE(Grid->GetEditorMode());
    // The next key goes to the focused control, not to the grid's editor.
    plat::HeadlessHost::TypeText(u"y");
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Target()->GetText(), u"y");
    Data->BeforeEdit = Data->AfterEdit = nullptr;
    Grid->OnGetReadOnly = nullptr;
    OtherForm->Hide();
    Grid->SetFocus();
    ClickCell(0, 1);
    plat::HeadlessHost::RunUntilIdle();
    // Leaving the row posts the record, which holds nothing, or the key that opened the editor; every
    // other record is as it was.
    std::map<int, std::string> Now = Names();
    EXPECT_TRUE(Now[2] == "NULL" || Now[2] == "z") << "record 2 holds " << Now[2];
    Now[2] = Was.at(2);
    EXPECT_EQ(Now, Was);
  }
  // Without the handlers the grid edits as usual, and the focus moving away
  // commits its editor: nothing of the openings above stays held.
  Data->BeforeEdit = Data->AfterEdit = nullptr;
  Grid->OnGetReadOnly = nullptr;
  OtherForm->Hide();
  Grid->SetFocus();
  ClickCell(2, 1);
  Advance(1000);
  plat::HeadlessHost::TypeText(u"kk");
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->GetEditorMode());
  Other->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Data->FieldByName(u"name")->GetAsString(), u"kk");
  // Leaving the row posts the record.
  ClickCell(0, 1);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(File.Value("SELECT name FROM items WHERE id = 3"), "kk");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TWhere, TAct>>& I) {
  return std::string(WhereName(std::get<0>(I.param))) + "_" + ActName(std::get<1>(I.param));
}

INSTANTIATE_TEST_SUITE_P(EveryCall, OpeningFocusAttackTest,
                         ::testing::Combine(::testing::Values(TWhere::BeforeEdit, TWhere::AfterEdit,
                                                              TWhere::GetReadOnly),
                                            ::testing::Values(TAct::FocusOther, TAct::FocusOtherForm,
                                                              TAct::ModalThenFocusOther, TAct::RaiseOnce)),
                         CaseName);

}  // namespace opening_focus_attack
}  // namespace velt::testing
