// A cool bar stacks its bands from the top at their minimum height and
// grows with them.
#include <gtest/gtest.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ToolBar.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Two tool bars are put in a cool bar, one lower than the minimum band height and one higher.
// After layout, the test checks where each band sits and that the bar's height follows them, also
// when one is hidden.
TEST(CoolBar, BandsStackFromTheTopAndTheBarIsAsHighAsThey) {
  HeadlessHost::Use();
  ResetWindowSystem();
  auto* Form = new TForm(Application);
  Form->SetBounds(0, 0, 400, 300);
  auto* Bar = new TCoolBar(Form);
  Bar->SetParent(Form);
  auto* Top = new TToolBar(Form);
  Top->SetParent(Bar);
  Top->SetHeight(20);  // below the bands' minimum
  auto* Below = new TToolBar(Form);
  Below->SetParent(Bar);
  Below->SetHeight(35);
  Form->Show();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Bar->GetTop(), 0);
  EXPECT_EQ(Bar->GetWidth(), Form->GetClientWidth());
  EXPECT_EQ(Top->GetTop(), 0);
  EXPECT_EQ(Top->GetHeight(), 27);
  EXPECT_EQ(Below->GetTop(), 27);
  EXPECT_EQ(Below->GetHeight(), 35);
  EXPECT_EQ(Below->GetWidth(), Bar->GetClientWidth());
  // The first band is raised from 20 to 27, the second keeps 35: 27 + 35 = 62.
  EXPECT_EQ(Bar->GetClientHeight(), 62);
  Below->SetVisible(false);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Bar->GetClientHeight(), 27);
  delete Form;
  HeadlessHost::RunUntilIdle();
  ResetWindowSystem();
}

}  // namespace
