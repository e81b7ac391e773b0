// A released form is never freed under its own members: inside its own
// modal loop it leaves the loop and goes after it; while a release hold
// stands (an operation that pumps messages), it goes once the last hold has
// ended.
#include <gtest/gtest.h>

#include <memory>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

class FormReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Application->ResetTerminated();
  }
  void TearDown() override {
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
};

TEST_F(FormReleaseTest, AFormReleasedInsideItsOwnModalLoopLeavesTheLoopAndGoesAfterIt) {
  struct TCase {
    const char* Name;
    TModalResult Set;       // a result set before the release, mrNone for none
    TModalResult Expected;  // what ShowModal answers
  };
  const TCase cases[] = {{"no result yet", mrNone, mrCancel}, {"a result set", mrOk, mrOk}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* dialog = new TForm(nullptr);
    dialog->SetBounds(0, 0, 200, 100);
    auto alive = dialog->AliveToken();
    bool insideAfterRelease = false;
    dialog->WindowProc = [dialog, &c, &insideAfterRelease, old = dialog->WindowProc](TMessage& m) {
      if (m.Msg == WM_USER) {
        if (c.Set != mrNone) dialog->SetModalResult(c.Set);
        dialog->Release();
        // The release is delivered by the loop's own pump.
        Application->ProcessMessages();
        insideAfterRelease = dialog->GetFormState().Contains(fsModal);
        return;
      }
      old(m);
    };
    PostMessage(dialog->GetHandle(), WM_USER, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), c.Expected);
    EXPECT_TRUE(insideAfterRelease) << "freed inside its own loop";
    EXPECT_TRUE(*alive) << "freed before ShowModal returned";
    EXPECT_FALSE(dialog->GetVisible());
    HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(*alive) << "never freed";
  }
}

TEST_F(FormReleaseTest, ReleasesWaitForTheLastHold) {
  auto* a = new TForm(nullptr);
  auto* b = new TForm(nullptr);
  auto* c = new TForm(nullptr);
  auto aAlive = a->AliveToken(), bAlive = b->AliveToken(), cAlive = c->AliveToken();
  for (TForm* f : {a, b, c}) f->Show();
  {
    TReleaseHold outer;
    EXPECT_TRUE(TReleaseHold::Holding());
    {
      TReleaseHold inner;
      a->Release();
      a->Release();  // twice: freed once
      b->Release();
      c->OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
      PostMessage(c->GetHandle(), WM_CLOSE, 0, 0);
      HeadlessHost::RunUntilIdle();
      EXPECT_TRUE(*aAlive && *bAlive && *cAlive);
    }
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(*aAlive && *bAlive && *cAlive) << "an inner hold ended, the outer stands";
    // A form freed otherwise meanwhile is not touched again.
    delete b;
  }
  EXPECT_FALSE(TReleaseHold::Holding());
  EXPECT_TRUE(*aAlive) << "freed on a later turn of the loop, not inside the hold's end";
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(*aAlive);
  EXPECT_FALSE(*bAlive);
  EXPECT_FALSE(*cAlive);
  // Without a hold a release goes on the next turn.
  auto* d = new TForm(nullptr);
  d->Show();
  auto dAlive = d->AliveToken();
  d->Release();
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(*dAlive);
}

}  // namespace
