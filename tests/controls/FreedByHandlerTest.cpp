// Rich edits freed by their own handlers in the middle of a click, driven
// by real mouse input: the rest of the click's handling must not touch
// them.
#include <gtest/gtest.h>

#include "controls/RichEdit.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

using namespace plat;
using namespace velt;

namespace {

class FreedByHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    edit = new TVeltRichEdit(form);
    edit->SetParent(form);
    edit->SetBounds(10, 10, 300, 200);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  // The form point over character Index of the edit.
  TPoint OverChar(int Index) {
    TPoint p = edit->GetCharPos(Index);
    return TPoint(p.X + edit->GetLeft() + 2, p.Y + edit->GetTop() + 3);
  }
  void Release() {
    delete edit;
    edit = nullptr;
  }
  TForm* form = nullptr;
  TVeltRichEdit* edit = nullptr;
};

TEST_F(FreedByHandlerTest, ARichEditFreedByItsSelectionChangeDuringAPress) {
  edit->SetText(u"first line of text");
  HeadlessHost::RunUntilIdle();
  TPoint at = OverChar(8);
  auto alive = edit->AliveToken();
  edit->OnSelectionChange = [&](TObject*) { Release(); };
  HeadlessHost::Click(form, at.X, at.Y);
  EXPECT_EQ(edit, nullptr);
  EXPECT_FALSE(*alive);
  EXPECT_EQ(form->GetControlCount(), 0);
  HeadlessHost::Click(form, at.X, at.Y);  // the form goes on
}

TEST_F(FreedByHandlerTest, ARichEditFreedByItsLinkClick) {
  edit->SetText(u"go to http://example.org now");
  HeadlessHost::RunUntilIdle();
  TPoint at = OverChar(10);
  auto alive = edit->AliveToken();
  UnicodeString clicked;
  edit->OnURLClick = [&](TObject*, const UnicodeString& url, TMouseButton) {
    clicked = url;
    Release();
  };
  HeadlessHost::Click(form, at.X, at.Y);
  EXPECT_EQ(clicked, u"http://example.org");
  EXPECT_FALSE(*alive);
  EXPECT_EQ(form->GetControlCount(), 0);
  HeadlessHost::DoubleClick(form, at.X, at.Y);
}

TEST_F(FreedByHandlerTest, ARichEditFreedByItsSelectionChangeDuringADrag) {
  edit->SetText(u"drag across these words");
  HeadlessHost::RunUntilIdle();
  TPoint from = OverChar(1), to = OverChar(12);
  int changes = 0;
  edit->OnSelectionChange = [&](TObject*) {
    if (++changes == 2) Release();
  };
  HeadlessHost::Drag(form, from, to);
  EXPECT_EQ(edit, nullptr);
  EXPECT_EQ(form->GetControlCount(), 0);
}

// A right click whose OnMouseUp frees the edit: the context menu the
// release would open is not looked for.
TEST_F(FreedByHandlerTest, ARichEditFreedByItsMouseUpOnARightClick) {
  edit->SetText(u"some text");
  HeadlessHost::RunUntilIdle();
  const TPoint at = OverChar(2);
  auto alive = edit->AliveToken();
  int ups = 0;
  edit->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
    ++ups;
    Release();
  };
  HeadlessHost::MouseDown(form, at.X, at.Y, mbRight);
  HeadlessHost::MouseUp(form, at.X, at.Y, mbRight);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(ups, 1);
  EXPECT_FALSE(*alive);
  EXPECT_EQ(form->GetControlCount(), 0);
}

}  // namespace
