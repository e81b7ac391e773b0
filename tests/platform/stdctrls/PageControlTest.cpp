// The page control: tabs drawn by the control, the active page, clicks on
// tabs with OnChanging and OnChange, and pages that fill the display area.
#include <gtest/gtest.h>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Runs each test on a shown form holding a 300 by 200 page control with three captioned sheets.
// The sheets are attached before the form is shown, and the message queue is drained so windows
// and layout are settled when a test begins. Tests then act either through ClickTab, which sends
// mouse input, or through the setters, and read the active page, the rectangles and the events
// back. The form owns the control and the sheets, so deleting it in TearDown frees whatever a test
// has not deleted itself. The last test leaves the pages alone and uses the form to check anchors.
class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    pages = new TPageControl(form);
    pages->SetParent(form);
    pages->SetBounds(0, 0, 300, 200);
    for (const char16_t* caption : {u"One", u"Two", u"Three"}) {
      auto* sheet = new TTabSheet(form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(pages);
      sheets.push_back(sheet);
    }
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  void ClickTab(int index) {
    TRect r = pages->TabRect(index);
    HeadlessHost::Click(pages, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  TForm* form = nullptr;
  TPageControl* pages = nullptr;
  std::vector<TTabSheet*> sheets;
};

TEST_F(PageControlTest, FirstPageIsActiveAndFillsTheDisplayArea) {
  ASSERT_EQ(pages->GetPageCount(), 3);
  EXPECT_EQ(pages->GetActivePage(), sheets[0]);
  EXPECT_TRUE(sheets[0]->GetVisible());
  EXPECT_FALSE(sheets[1]->GetVisible());
  EXPECT_EQ(sheets[0]->GetBoundsRect(), pages->GetDisplayRect());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sheets[static_cast<std::size_t>(i)]->GetPageIndex(), i);
  // Tabs lie side by side, left to right.
  EXPECT_LT(pages->TabRect(0).Right, pages->TabRect(1).Left + 1);
  // The point is 2 pixels inside the third tab. The next one, x = 290, is still inside the 300
  // wide control but right of the last tab, so the answer is -1.
  EXPECT_EQ(pages->IndexOfTabAt(pages->TabRect(2).Left + 2, 5), 2);
  EXPECT_EQ(pages->IndexOfTabAt(290, 5), -1);
}

TEST_F(PageControlTest, ClickingATabChangesThePageWithEvents) {
  std::vector<std::string> events;
  pages->OnChanging = [&](TObject*, bool& allow) {
    events.push_back("changing");
    // The decision rests on the page that is active when the event fires. Clicking tab 2 finds
    // sheets[0] active and is allowed; clicking tab 0 finds sheets[2] active and is refused.
    allow = pages->GetActivePage() != sheets[2];
  };
  pages->OnChange = [&](TObject*) { events.push_back("change"); };
  ClickTab(2);
  EXPECT_EQ(pages->GetActivePage(), sheets[2]);
  EXPECT_TRUE(sheets[2]->GetVisible());
  EXPECT_FALSE(sheets[0]->GetVisible());
  EXPECT_EQ(sheets[2]->GetBoundsRect(), pages->GetDisplayRect());
  ClickTab(0);  // refused by OnChanging
  EXPECT_EQ(pages->GetActivePage(), sheets[2]);
  // The refused click leaves a "changing" with no "change" after it, hence three entries for two
  // clicks.
  EXPECT_EQ(events, (std::vector<std::string>{"changing", "change", "changing"}));
  pages->SetActivePageIndex(1);  // by code: no events
  EXPECT_EQ(pages->GetActivePage(), sheets[1]);
  EXPECT_EQ(events.size(), 3u);
  ClickTab(1);  // the active tab: nothing
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(PageControlTest, FreeingPagesAndForeignPagesAreHandled) {
  pages->SetActivePage(sheets[1]);
  // Freeing the active middle page leaves One and Three, and Three, which moves up to index 1,
  // becomes active.
  delete sheets[1];
  EXPECT_EQ(pages->GetPageCount(), 2);
  EXPECT_EQ(pages->GetActivePage(), sheets[2]);
  // This sheet lives on the stack without an owner. The control must refuse it, or it would keep a
  // pointer to a page that ends with this test.
  TTabSheet stray(nullptr);
  pages->SetActivePage(&stray);  // not one of its pages
  EXPECT_EQ(pages->GetActivePage(), sheets[2]);
  EXPECT_EQ(pages->GetPage(5), nullptr);
  EXPECT_EQ(pages->TabRect(-1), TRect());
  // Detaching the active last page hands activity back to the one page left, and an index of -1
  // marks a sheet that belongs to no control.
  sheets[2]->SetPageControl(nullptr);
  EXPECT_EQ(pages->GetActivePage(), sheets[0]);
  EXPECT_EQ(sheets[2]->GetPageIndex(), -1);
  sheets[2]->SetParent(nullptr);
  delete sheets[2];
}

TEST_F(PageControlTest, ActiveTabIsDrawnRaisedOverTheFrame) {
  HeadlessHost::RunUntilIdle();
  TRect active = pages->TabRect(0);
  TRect other = pages->TabRect(1);
  // The active tab reaches up to the top edge; the others start lower.
  EXPECT_EQ(HeadlessHost::PixelAt(pages, active.Left + 4, 0), static_cast<long long>(ColorToRGB(clBtnHighlight)));
  EXPECT_NE(HeadlessHost::PixelAt(pages, other.Left + 4, 0), static_cast<long long>(ColorToRGB(clBtnHighlight)));
}

TEST_F(PageControlTest, AnchoredControlsFollowTheParentsRightEdge) {
  auto* stretch = new TEdit(form);
  stretch->SetParent(form);
  stretch->SetBounds(10, 220, 200, 21);
  stretch->SetAnchors(TAnchors{akLeft, akTop, akRight});
  auto* right = new TButton(form);
  right->SetParent(form);
  right->SetBounds(300, 220, 60, 25);
  right->SetAnchors(TAnchors{akTop, akRight});
  auto* fixed = new TButton(form);
  fixed->SetParent(form);
  fixed->SetBounds(10, 250, 60, 25);
  HeadlessHost::RunUntilIdle();
  form->SetWidth(form->GetWidth() + 40);
  HeadlessHost::RunUntilIdle();
  // With 40 pixels more, the edit anchored on both sides grows from 200 to 240 (right edge 250),
  // the right-anchored button moves from 300 to 340, and the button with default anchors stays
  // put.
  EXPECT_EQ(stretch->GetBoundsRect(), TRect(10, 220, 250, 241));
  EXPECT_EQ(right->GetBoundsRect(), TRect(340, 220, 400, 245));
  EXPECT_EQ(fixed->GetBoundsRect(), TRect(10, 250, 70, 275));
  form->SetWidth(form->GetWidth() - 100);
  HeadlessHost::RunUntilIdle();
  // The net change is now 40 - 100 = -60, so the width is 200 - 60 = 140 and the button's left is
  // 300 - 60 = 240.
  EXPECT_EQ(stretch->GetWidth(), 140);
  EXPECT_EQ(right->GetLeft(), 240);
}

}  // namespace
