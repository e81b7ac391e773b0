// A control handed over while one of its own messages runs stays whole
// until its outermost message has ended, then goes; one that is not in a
// message is left to its caller.
#include <gtest/gtest.h>

#include <memory>

#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "platform/windows/FreeAfterMessage.h"

using namespace plat;

namespace {

class FreeAfterMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Form->Show();
  }
  void TearDown() override {
    delete Form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TForm* Form = nullptr;
};

TEST_F(FreeAfterMessageTest, AControlHandedOverInItsMessageGoesWhenTheOutermostMessageEnds) {
  struct TCase {
    const char* Name;
    int Depth;     // messages of the control nested inside each other
    int HandOver;  // the level (1 = outermost) whose handler hands it over
  };
  const TCase cases[] = {{"one message", 1, 1}, {"inside a nested message", 3, 3}, {"after nested ones", 3, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    panel->SetBounds(10, 10, 50, 50);
    const std::shared_ptr<const bool> alive = panel->AliveToken();
    bool wholeAfterHandOver = false, handed = false;
    panel->WindowProc = [this, panel, &c, &wholeAfterHandOver, &handed, old = panel->WindowProc](TMessage& m) {
      if (m.Msg != WM_USER) return old(m);
      const int level = static_cast<int>(m.WParam);
      if (level < c.Depth) SendMessage(panel->GetHandle(), WM_USER, level + 1, 0);
      if (level == c.HandOver) {
        handed = FreeAfterItsMessage(panel);
        // The caller takes it out of its owner and parent, as a grid does.
        Form->RemoveComponent(panel);
        panel->SetParent(nullptr);
      }
      // Its own code still runs on it.
      if (level == 1) wholeAfterHandOver = *panel->AliveToken() && panel->GetParent() == nullptr;
    };
    SendMessage(panel->GetHandle(), WM_USER, 1, 0);
    EXPECT_TRUE(handed);
    EXPECT_TRUE(wholeAfterHandOver);
    EXPECT_FALSE(*alive) << "not freed when its message ended";
    EXPECT_EQ(Form->GetControlCount(), 0);
  }
}

TEST_F(FreeAfterMessageTest, AControlOutsideItsMessagesIsLeftToItsCaller) {
  auto* panel = new TPanel(Form);
  panel->SetParent(Form);
  const std::shared_ptr<const bool> alive = panel->AliveToken();
  EXPECT_FALSE(FreeAfterItsMessage(panel));
  // Another control's message does not count as its own.
  auto* other = new TPanel(Form);
  other->SetParent(Form);
  bool handed = true;
  other->WindowProc = [panel, &handed, old = other->WindowProc](TMessage& m) {
    if (m.Msg == WM_USER) handed = FreeAfterItsMessage(panel);
    else old(m);
  };
  SendMessage(other->GetHandle(), WM_USER, 0, 0);
  EXPECT_FALSE(handed);
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(*alive);
  delete panel;
  EXPECT_FALSE(*alive);
}

}  // namespace
