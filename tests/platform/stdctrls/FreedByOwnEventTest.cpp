// A standard control freed by a handler of its own event, for each control
// (edit, mask edit with and without a mask, memo, combo box, list box, check
// box) and each way the event comes: typed keys, Backspace, Ctrl+X,
// Ctrl+V, a program's SetText, a click, arrow keys. The event's handling
// ends without touching the freed control (the suite runs under the address
// sanitizer in CI), the form stands without it, and the next control placed
// on the form takes typing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/MaskEdit.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace plat {
namespace {

// MaskEdit and UnmaskedMaskEdit build the same class, TMaskEdit; they differ only in whether Make
// sets a mask.
enum class TKind { Edit, MaskEdit, UnmaskedMaskEdit, Memo, ComboBox, ListBox, CheckBox };
// Not every way suits every kind: Rows pairs them, and Drive turns each into input or a call.
enum class TWay { Typed, Backspace, CtrlX, CtrlV, SetText, Click, ArrowDown, Space };

const char* KindName(TKind K) {
  switch (K) {
    case TKind::Edit: return "Edit";
    case TKind::MaskEdit: return "MaskEdit";
    case TKind::UnmaskedMaskEdit: return "UnmaskedMaskEdit";
    case TKind::Memo: return "Memo";
    case TKind::ComboBox: return "ComboBox";
    case TKind::ListBox: return "ListBox";
    case TKind::CheckBox: return "CheckBox";
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new kind has no name here.
  return "?";
}

const char* WayName(TWay W) {
  switch (W) {
    case TWay::Typed: return "Typed";
    case TWay::Backspace: return "Backspace";
    case TWay::CtrlX: return "CtrlX";
    case TWay::CtrlV: return "CtrlV";
    case TWay::SetText: return "SetText";
    case TWay::Click: return "Click";
    case TWay::ArrowDown: return "ArrowDown";
    case TWay::Space: return "Space";
  }
  return "?";
}

class FreedByOwnEventTest : public ::testing::TestWithParam<std::tuple<TKind, TWay>> {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
    ResetClipboard();
  }
  // Frees the control once, from inside its own handler.
  void Free() {
    // Control is cleared before the delete, so an event raised again, even from the destructor,
    // returns here: the control is deleted once and Freed stays at 1. The delete runs while the
    // control's own code that raised the event is still on the stack, which is the case under
    // test.
    if (!Control) return;
    TWinControl* Gone = Control;
    Control = nullptr;
    ++Freed;
    delete Gone;
  }
  // The control of Kind, placed and focused, its event freeing it.
  void Make(TKind Kind) {
    // The handler captures the fixture, not the control, so Free needs nothing from the control
    // once it is deleted.
    auto FreeIt = [this](TObject*) { Free(); };
    switch (Kind) {
      case TKind::Edit: {
        auto* E = new TEdit(Form);
        // The text is set before the handler is attached and before Control is assigned, so this
        // change cannot free the control during setup.
        E->SetText(u"abc");
        E->OnChange = FreeIt;
        Control = E;
        break;
      }
      case TKind::MaskEdit:
      case TKind::UnmaskedMaskEdit: {
        auto* E = new TMaskEdit(Form);
        if (Kind == TKind::MaskEdit) E->SetEditMask(u"0000;1;_");
        E->SetText(u"12");
        E->OnChange = FreeIt;
        Control = E;
        break;
      }
      case TKind::Memo: {
        auto* E = new TMemo(Form);
        E->SetText(u"abc");
        E->OnChange = FreeIt;
        Control = E;
        break;
      }
      case TKind::ComboBox: {
        auto* E = new TComboBox(Form);
        E->SetParent(Form);
        for (auto I : {u"one", u"two", u"three"}) E->GetItems()->Add(I);
        E->SetText(u"one");
        E->OnChange = FreeIt;
        Control = E;
        break;
      }
      case TKind::ListBox: {
        auto* E = new TListBox(Form);
        E->SetParent(Form);
        for (auto I : {u"one", u"two", u"three"}) E->GetItems()->Add(I);
        E->OnClick = FreeIt;
        Control = E;
        break;
      }
      case TKind::CheckBox: {
        auto* E = new TCheckBox(Form);
        E->SetCaption(u"check");
        E->OnClick = FreeIt;
        Control = E;
        break;
      }
    }
    // From here Control is set and its handler is live: an OnChange or OnClick raised by these
    // calls would free the control and leave the next line a null pointer.
    Control->SetBounds(10, 10, 160, Kind == TKind::ListBox || Kind == TKind::Memo ? 80 : 24);
    Control->SetParent(Form);
    Control->SetFocus();
    HeadlessHost::RunUntilIdle();
  }
  void Select(int Start, int Length) {
    // Leaves a control that isn't a TCustomEdit as it is, so Drive can call this for every kind.
    if (auto* E = dynamic_cast<TCustomEdit*>(Control)) {
      E->SetSelStart(Start);
      E->SetSelLength(Length);
    }
  }
  void Drive(TKind Kind, TWay Way) {
    switch (Way) {
      case TWay::Typed:
        Select(0, 0);
        HeadlessHost::TypeText(u"7");
        break;
      case TWay::Backspace:
        // The caret goes after the first character so that Backspace has something to delete:
        // "abc" becomes "bc".
        Select(1, 0);
        HeadlessHost::KeyPress(VK_BACK);
        break;
      case TWay::CtrlX:
        // One character is selected because a cut with no selection would change nothing and raise
        // no event.
        Select(0, 1);
        HeadlessHost::KeyPress('X', TShiftState{ssCtrl});
        break;
      case TWay::CtrlV:
        Select(0, 0);
        Clipboard()->SetAsText(u"9");
        HeadlessHost::KeyPress('V', TShiftState{ssCtrl});
        break;
      case TWay::SetText:
        // "3456" differs from the starting texts "abc" and "12", so the call is a real change. The
        // control is freed while SetText is still running, and E is not used afterwards.
        if (auto* E = dynamic_cast<TCustomEdit*>(Control)) E->SetText(u"3456");
        break;
      // The list box is 80 high, so 25 falls inside it; the check box is only 24 high and is
      // clicked at 10.
      case TWay::Click: HeadlessHost::Click(Control, 20, Kind == TKind::ListBox ? 25 : 10); break;
      case TWay::ArrowDown: HeadlessHost::KeyPress(VK_DOWN); break;
      case TWay::Space: HeadlessHost::KeyPress(VK_SPACE); break;
    }
    HeadlessHost::RunUntilIdle();
  }

  TForm* Form = nullptr;
  TWinControl* Control = nullptr;
  int Freed = 0;
};

TEST_P(FreedByOwnEventTest, TheEventEndsWithoutTouchingTheFreedControl) {
  const auto [Kind, Way] = GetParam();
  Make(Kind);
  // Taken before Drive, which leaves Control null. The shared pointer keeps the flag readable
  // after the control is gone.
  const std::shared_ptr<const bool> Alive = Control->AliveToken();
  Drive(Kind, Way);
  EXPECT_EQ(Freed, 1) << "the event never came";
  EXPECT_FALSE(*Alive);
  EXPECT_EQ(Form->GetControlCount(), 0);
  // The form goes on: a new edit takes typing.
  auto* Next = new TEdit(Form);
  Next->SetParent(Form);
  Next->SetBounds(10, 100, 160, 24);
  Next->SetFocus();
  HeadlessHost::RunUntilIdle();
  HeadlessHost::TypeText(u"ok");
  EXPECT_EQ(Next->GetText(), u"ok");
}

std::vector<std::tuple<TKind, TWay>> Rows() {
  std::vector<std::tuple<TKind, TWay>> Out;
  // Four kinds by five ways give 20 rows, and the three pairs below add 6, so 26 tests. A pair
  // added here must raise the event that Make hooks, or the test fails with Freed at 0.
  for (TKind K : {TKind::Edit, TKind::MaskEdit, TKind::UnmaskedMaskEdit, TKind::Memo})
    for (TWay W : {TWay::Typed, TWay::Backspace, TWay::CtrlX, TWay::CtrlV, TWay::SetText}) Out.emplace_back(K, W);
  for (TWay W : {TWay::Typed, TWay::ArrowDown}) Out.emplace_back(TKind::ComboBox, W);
  for (TWay W : {TWay::Click, TWay::ArrowDown}) Out.emplace_back(TKind::ListBox, W);
  for (TWay W : {TWay::Click, TWay::Space}) Out.emplace_back(TKind::CheckBox, W);
  return Out;
}

INSTANTIATE_TEST_SUITE_P(Controls, FreedByOwnEventTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<std::tuple<TKind, TWay>>& I) {
                           // Gives names such as "Edit_Typed". GoogleTest wants them unique and
                           // made of letters, digits and underscores, so new names in KindName and
                           // WayName must keep to that.
                           return std::string(KindName(std::get<0>(I.param))) + "_" + WayName(std::get<1>(I.param));
                         });

}  // namespace
}  // namespace plat
