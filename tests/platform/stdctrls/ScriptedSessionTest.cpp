// The scripted session: steps run one per idle turn of the innermost modal
// loop, so a dialog opened from a dialog is driven through its real code.
#include <gtest/gtest.h>

#include "platform/hosts/ScriptedSession.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

class ScriptedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
  }
  void TearDown() override {
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
};

// A dialog with an edit, OK, and a button that opens another such dialog.
struct Dialog {
  explicit Dialog(const UnicodeString& name) : form(new TForm(nullptr)) {
    form->SetName(name);
    form->SetBounds(100, 100, 300, 200);
    edit = new TEdit(form);
    edit->SetName(u"edit");
    edit->SetParent(form);
    edit->SetBounds(10, 10, 150, 21);
    edit->SetText(UnicodeString());
    ok = new TButton(form);
    ok->SetName(u"ok");
    ok->SetParent(form);
    ok->SetBounds(10, 100, 75, 25);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    nested = new TButton(form);
    nested->SetName(u"nested");
    nested->SetParent(form);
    nested->SetBounds(100, 100, 75, 25);
  }
  ~Dialog() { delete form; }
  TForm* form;
  TEdit* edit;
  TButton* ok;
  TButton* nested;
};

TEST_F(ScriptedSessionTest, NestedDialogsAreDrivenInOrder) {
  Dialog outer(u"outer");
  UnicodeString innerText;
  TModalResult innerResult = mrNone;
  outer.nested->OnClick = [&](TObject*) {
    Dialog inner(u"inner");
    innerResult = inner.form->ShowModal();
    innerText = inner.edit->GetText();
  };
  TScriptedSession session;
  session.Click(TScriptedSession::Named(u"edit"), 5, 5)
      .Type(u"outer text")
      .Click(TScriptedSession::Named(u"nested"), 5, 5)
      .Click(TScriptedSession::Named(u"edit"), 5, 5)  // in the inner dialog
      .Type(u"inner text")
      .Answer([](TCustomForm* f) { EXPECT_EQ(f->GetName(), u"inner"); })
      .Key(VK_RETURN)
      .Click(TScriptedSession::Named(u"ok"), 5, 5);  // back in the outer one
  EXPECT_EQ(outer.form->ShowModal(), mrOk);
  EXPECT_EQ(session.Pending(), 0);
  EXPECT_EQ(outer.edit->GetText(), u"outer text");
  EXPECT_EQ(innerText, u"inner text");
  EXPECT_EQ(innerResult, mrOk);  // Enter pressed the inner dialog's default button
}

TEST_F(ScriptedSessionTest, WithoutStepsTheLoopRaisesInsteadOfHanging) {
  Dialog d(u"d");
  TScriptedSession session;
  session.Click(TScriptedSession::Named(u"edit"), 5, 5).Type(u"x");
  EXPECT_THROW(d.form->ShowModal(), EInvalidOperation);
  EXPECT_EQ(session.Pending(), 0);
  EXPECT_EQ(d.edit->GetText(), u"x");  // the steps ran in the dialog's loop first
  EXPECT_FALSE(d.form->GetVisible());
}

TEST_F(ScriptedSessionTest, AStepThatFindsNoControlRaises) {
  Dialog d(u"d");
  TScriptedSession session;
  session.Click(TScriptedSession::Named(u"missing"), 1, 1);
  EXPECT_THROW(d.form->ShowModal(), EInvalidOperation);
}

}  // namespace
