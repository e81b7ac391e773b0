#pragma once
// A form in the headless host holding one object inspector, with helpers to
// add rows, click and double-click rows, type, and read pixels; a PNG of
// the form under the build folder when a test fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/Inspector.h"
#include "designer/popuplb.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {

class InspectorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::HeadlessHost::Use();
    plat::ResetWindowSystem();
    Form = new plat::TForm(nullptr);
    Form->SetBounds(100, 100, 320, 420);
    Insp = new TInspector(Form);
    Insp->SetParent(Form);
    Insp->SetBounds(0, 0, 260, 300);
    Insp->OnModify = [this](int Item) {
      Modified.push_back(Item);
      if (OnModify) OnModify(Item);
    };
    Form->Show();
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    if (HasFailure() && Form && Form->HandleAllocated()) {
      const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
      try {
        plat::HeadlessHost::SavePng(Form, std::string(VELT_TEST_OUTPUT_DIR) + "/designer-" + Info->test_suite_name() +
                                              "-" + Info->name() + ".png");
      } catch (...) {
      }
    }
    delete Form;
    plat::HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }

  void Add(const plat::UnicodeString& Name, const plat::Variant& Value, TDataTypes Types,
           plat::TStrings* Enum = nullptr, const TEnumValues& Values = std::nullopt, plat::TNotifyEvent Editor = nullptr,
           const plat::Variant& Default = plat::Variant(), TSetsState State = ssOpen) {
    Insp->AddProperty(Name, Value, Types, Enum, Values, Editor, Default, State, plat::UnicodeString());
  }
  // Rows named R0 .. R<n-1>, integer values 0 .. n-1.
  void AddIntegerRows(int N) {
    Insp->BeginUpdate();
    for (int I = 0; I < N; ++I) Add(u"R" + plat::IntToStr(I), plat::Variant(I), TDataTypes{dtInteger}, nullptr,
                                    std::nullopt, nullptr, plat::Variant(0));
    Insp->EndUpdate();
    plat::HeadlessHost::RunUntilIdle();
  }
  int RowY(int Index) const { return -Insp->GetScrollPosition() + Index * Insp->GetRowHeight() + 8; }
  // A click on a row's name column; the clock then moves on past the
  // double-click time, so that a following click on the editor is one of
  // its own.
  void ClickRow(int Index, int X = 40) {
    plat::HeadlessHost::Click(Insp, X, RowY(Index));
    plat::HeadlessHost::AdvanceTime(1000);
  }
  // A click in the editor (the selected row's value).
  void ClickEditor(int X = 5) { plat::HeadlessHost::Click(Insp->GetEditor(), X, 5); }
  void DoubleClickEditor() { plat::HeadlessHost::DoubleClick(Insp->GetEditor(), 5, 5); }
  void Key(plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk);
    plat::HeadlessHost::RunUntilIdle();
  }
  void Type(const plat::UnicodeString& Text) {
    plat::HeadlessHost::TypeText(Text);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Replaces the editor's text as a user does: select all, type.
  void Retype(const plat::UnicodeString& Text) {
    Insp->GetEditor()->SelectAll();
    Type(Text);
  }
  long long Pixel(int X, int Y) {
    plat::HeadlessHost::RunUntilIdle();
    return plat::HeadlessHost::PixelAt(Insp, X, Y);
  }
  plat::UnicodeString EditorText() { return Insp->GetEditor()->GetText(); }

  plat::TForm* Form = nullptr;
  TInspector* Insp = nullptr;
  std::vector<int> Modified;
  std::function<void(int)> OnModify;
};

}  // namespace velt::testing
