// A small dialog built in code, as the library's filter dialogs are: a
// bevel, an edit with an up-down, default and cancel buttons, answered from
// inside its modal loop.
#include <gtest/gtest.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

class DialogFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearModalAnswers();
    dialog = new TForm(nullptr);
    dialog->SetBorderStyle(bsDialog);
    dialog->SetPosition(poDesktopCenter);
    dialog->SetClientWidth(341);
    dialog->SetClientHeight(96);
    dialog->GetFont()->SetName(u"宋体");
    dialog->GetFont()->SetCharset(134);
    edit = new TEdit(dialog);
    edit->SetParent(dialog);
    edit->SetBounds(103, 27, 106, 21);
    updown = new TUpDown(dialog);
    updown->SetParent(dialog);
    updown->SetAssociate(edit);
    updown->SetPosition(10);
    ok = new TButton(dialog);
    ok->SetParent(dialog);
    ok->SetBounds(183, 71, 75, 25);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    cancel->SetBounds(263, 71, 75, 25);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
  void TearDown() override {
    ClearModalAnswers();
    delete dialog;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* dialog = nullptr;
  TEdit* edit = nullptr;
  TUpDown* updown = nullptr;
  TButton* ok = nullptr;
  TButton* cancel = nullptr;
};

TEST_F(DialogFormTest, UpDownSitsBesideItsEditAndStepsWithinItsRange) {
  EXPECT_EQ(updown->GetLeft(), 209);
  EXPECT_EQ(updown->GetTop(), 27);
  EXPECT_EQ(updown->GetHeight(), edit->GetHeight());
  EXPECT_EQ(edit->GetText(), u"10");
  updown->Step(btNext);
  EXPECT_EQ(updown->GetPosition(), 11);
  EXPECT_EQ(edit->GetText(), u"11");
  // Typed text is read back, clamped; no number leaves the last position.
  struct Case {
    const char16_t* Typed;
    int Position;
  } cases[] = {{u"42", 42}, {u" 7 ", 7}, {u"-5", 0}, {u"500", 100}, {u"abc", 100}, {u"", 100}};
  for (const Case& c : cases) {
    edit->SetText(c.Typed);
    EXPECT_EQ(updown->GetPosition(), c.Position) << UnicodeToUtf8(c.Typed);
  }
  // The ends stop, or wrap round with Wrap.
  updown->SetPosition(0);
  updown->Step(btPrev);
  EXPECT_EQ(updown->GetPosition(), 0);
  updown->SetWrap(true);
  updown->Step(btPrev);
  EXPECT_EQ(updown->GetPosition(), 100);
  updown->Step(btNext);
  EXPECT_EQ(updown->GetPosition(), 0);
  // The edit leaving detaches it.
  delete edit;
  EXPECT_EQ(updown->GetAssociate(), nullptr);
  updown->SetPosition(3);
  EXPECT_EQ(updown->GetPosition(), 3);
}

TEST_F(DialogFormTest, ClicksOnTheHalvesStepUpAndDown) {
  dialog->Show();
  HeadlessHost::RunUntilIdle();
  updown->SetPosition(10);
  HeadlessHost::Click(updown, 8, 3);
  EXPECT_EQ(updown->GetPosition(), 11);
  HeadlessHost::Click(updown, 8, updown->GetHeight() - 3);
  HeadlessHost::Click(updown, 8, updown->GetHeight() - 3);
  EXPECT_EQ(updown->GetPosition(), 9);
  dialog->Hide();
}

// Held down, a half steps again after the first delay, then at the steady
// rate, only while the pointer is over it; the release ends it.
TEST_F(DialogFormTest, AHeldHalfRepeatsAfterAFirstDelayThenSteadily) {
  dialog->Show();
  HeadlessHost::RunUntilIdle();
  const int first = TCustomUpDown::kRepeatFirstDelay, rate = TCustomUpDown::kRepeatRate;
  updown->SetPosition(10);
  HeadlessHost::MouseDown(updown, 8, 3);
  EXPECT_EQ(updown->GetPosition(), 11);
  HeadlessHost::AdvanceTime(first - 1);
  EXPECT_EQ(updown->GetPosition(), 11) << "nothing before the first delay";
  HeadlessHost::AdvanceTime(1);
  EXPECT_EQ(updown->GetPosition(), 12);
  HeadlessHost::AdvanceTime(rate * 3);
  EXPECT_EQ(updown->GetPosition(), 15);
  // Off the held half (onto the other one, then outside) it pauses.
  HeadlessHost::MouseMove(updown, 8, updown->GetHeight() - 3);
  HeadlessHost::AdvanceTime(rate * 4);
  HeadlessHost::MouseMove(updown, -30, 3);
  HeadlessHost::AdvanceTime(rate * 4);
  EXPECT_EQ(updown->GetPosition(), 15);
  HeadlessHost::MouseMove(updown, 8, 4);
  HeadlessHost::AdvanceTime(rate * 2);
  EXPECT_EQ(updown->GetPosition(), 17);
  HeadlessHost::MouseUp(updown, 8, 4);
  HeadlessHost::AdvanceTime(first * 2);
  EXPECT_EQ(updown->GetPosition(), 17);
  EXPECT_EQ(GetCapture(), nullptr);

  // The lower half runs down to Min and stays there, or wraps round.
  updown->SetPosition(2);
  HeadlessHost::MouseDown(updown, 8, updown->GetHeight() - 3);
  HeadlessHost::AdvanceTime(first + rate * 5);
  EXPECT_EQ(updown->GetPosition(), 0);
  updown->SetWrap(true);
  HeadlessHost::AdvanceTime(rate);
  EXPECT_EQ(updown->GetPosition(), 100);
  HeadlessHost::MouseUp(updown, 8, updown->GetHeight() - 3);
  dialog->Hide();
}

// The repeat ends when the up-down loses the capture or is disabled, and a
// handler may free it while it repeats.
TEST_F(DialogFormTest, TheRepeatEndsWithTheCaptureAndSurvivesItsOwnEnd) {
  dialog->Show();
  HeadlessHost::RunUntilIdle();
  const int first = TCustomUpDown::kRepeatFirstDelay, rate = TCustomUpDown::kRepeatRate;
  updown->SetPosition(10);
  HeadlessHost::MouseDown(updown, 8, 3);
  HeadlessHost::AdvanceTime(first);
  EXPECT_EQ(updown->GetPosition(), 12);
  SetCapture(ok->GetHandle());
  HeadlessHost::AdvanceTime(rate * 4);
  EXPECT_EQ(updown->GetPosition(), 12);
  ReleaseCapture();
  HeadlessHost::MouseUp(updown, 8, 3);

  HeadlessHost::MouseDown(updown, 8, 3);
  updown->SetEnabled(false);
  HeadlessHost::AdvanceTime(first + rate * 4);
  EXPECT_EQ(updown->GetPosition(), 13);
  EXPECT_NE(GetCapture(), updown->GetHandle());
  HeadlessHost::MouseUp(updown, 8, 3);
  updown->SetEnabled(true);

  // The third step frees the up-down; nothing fires after it. The handler
  // goes with the up-down, so it touches nothing of its own after that.
  int steps = 0;
  updown->OnClick = [this, &steps](TObject*, TUDBtnType) {
    if (++steps == 3) {
      TUpDown* dying = updown;
      updown = nullptr;
      delete dying;
    }
  };
  HeadlessHost::MouseDown(updown, 8, 3);
  HeadlessHost::AdvanceTime(first + rate * 5);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(updown, nullptr);
  EXPECT_EQ(edit->GetText(), u"16");
  HeadlessHost::MouseUp(edit, 8, 3);
  dialog->Hide();
}

TEST_F(DialogFormTest, AnswersFromInsideTheLoopCloseTheDialog) {
  // Enter presses the default button, Escape the cancel button.
  PushModalAnswer([&](TCustomForm* f) {
    EXPECT_EQ(f, dialog);
    EXPECT_TRUE(f->GetVisible());
    edit->SetText(u"25");
    HeadlessHost::KeyPress(VK_RETURN);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(updown->GetPosition(), 25);
  PushModalAnswer([&](TCustomForm*) { HeadlessHost::KeyPress(VK_ESCAPE); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // A click on a button; an answer that leaves the dialog open cancels it.
  PushModalAnswer([&](TCustomForm*) { HeadlessHost::Click(ok, 10, 10); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  PushModalAnswer([&](TCustomForm*) {});
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(PendingModalAnswers(), 0);
  EXPECT_FALSE(dialog->GetVisible());
}

TEST_F(DialogFormTest, DialogIsCentredOnTheDesktopWithItsClientSize) {
  PushModalAnswer([&](TCustomForm* f) {
    EXPECT_EQ(f->GetClientWidth(), 341);
    EXPECT_EQ(f->GetClientHeight(), 96);
    EXPECT_EQ(f->GetLeft(), (Screen->GetWidth() - f->GetWidth()) / 2);
    EXPECT_EQ(f->GetTop(), (Screen->GetHeight() - f->GetHeight()) / 2);
    EXPECT_EQ(f->GetFont()->GetCharset(), 134);
    EXPECT_TRUE(GetWindowLong(f->GetHandle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  });
  dialog->ShowModal();
}

TEST_F(DialogFormTest, BevelLinesAreEtched) {
  auto* bevel = new TBevel(dialog);
  bevel->SetParent(dialog);
  bevel->SetShape(bsTopLine);
  bevel->SetBounds(36, 15, 302, 9);
  dialog->Show();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(dialog, 100, 15), ColorToRGB(clBtnShadow));
  EXPECT_EQ(HeadlessHost::PixelAt(dialog, 100, 16), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(HeadlessHost::PixelAt(dialog, 100, 17), ColorToRGB(clBtnFace));
  bevel->SetStyle(bsRaised);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(dialog, 100, 15), ColorToRGB(clBtnHighlight));
  bevel->SetShape(bsSpacer);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(HeadlessHost::PixelAt(dialog, 100, 15), ColorToRGB(clBtnFace));
  dialog->Hide();
}

}  // namespace
