// The button and pick-list editor and the spin editor as the grid opens
// them: dropping and searching the pick list, completion, the double click,
// the ellipsis button, the calendar, and spinning by keys and held buttons.
#include <gtest/gtest.h>

#include "EditFixture.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceSpinEditor.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/system/DateUtils.h"

namespace velt::testing {
namespace {

// Opens a cell with F2 and works on the editor that its cell type brings up. The helpers prepare
// combo cells and hand back the list editor; the spin tests open theirs themselves. What is chosen
// or stepped in an editor has to reach the cell at once, so tests compare both the editor's text
// and the cell's.
class ListSpinEditorTest : public EditFixture {
 protected:
  // Runs the message loop once more before the base class takes its part down, so that work still
  // queued by a closing editor or list is done first. WM_NULL does nothing by itself; it only
  // gives the loop something to handle.
  void TearDown() override {
    plat::PostMessage(Grid->GetHandle(), plat::WM_NULL, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    EditFixture::TearDown();
  }
  // Items are added behind those the cell already has, so a second call for the same cell would
  // lengthen its list. With Direct false the text can only be chosen, not typed.
  TCellInfo* Combo(int R, int C, std::initializer_list<const char16_t*> Items, bool Direct) {
    TCellInfo* Cell = Grid->Cells(R, C);
    Cell->SetCellType(ctCombo);
    Cell->SetDirectInput(Direct);
    for (auto I : Items) Cell->GetItems()->Add(I);
    return Cell;
  }
  // Returns null if the cell brings up another kind of editor, so callers check the result before
  // they use it.
  TInplaceEditorList* OpenList(int R, int C) {
    Focus(R, C);
    Key(plat::VK_F2);
    plat::HeadlessHost::RunUntilIdle();
    return dynamic_cast<TInplaceEditorList*>(Editor());
  }
  void AltKey(plat::WORD Vk) {
    plat::HeadlessHost::KeyPress(Vk, plat::TShiftState{plat::ssAlt});
  }
};

TEST_F(ListSpinEditorTest, AComboWithoutDirectInputDropsSearchesAndTakesTheItemWithEnter) {
  Combo(1, 1, {u"alpha", u"abacus", u"abbey", u"beta"}, false);
  TInplaceEditorList* E = OpenList(1, 1);
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(E->GetEditStyle(), esPickList);
  AltKey(plat::VK_DOWN);
  ASSERT_TRUE(E->GetListVisible());
  TPopupEditListbox* L = E->GetPickList();
  Type(u"a");
  // Short of the 2 s after which a new search would start, so the "b" extends "a" to "ab". Both
  // "abacus" and "abbey" begin with that; the first in the list, index 1, is taken.
  Advance(1500);
  Type(u"b");  // within 2 s: "ab"
  EXPECT_EQ(L->GetSearchText(), u"ab");
  EXPECT_EQ(L->GetItemIndex(), 1);
  Key(plat::VK_RETURN);
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_EQ(Text(1, 1), u"abacus");
  // The chosen value goes through OnSetText and OnUpdateData at once; the
  // Enter character then commits the cell as Enter does.
  EXPECT_GE(Count("SetText"), 1);
  EXPECT_GE(Count("UpdateData"), 1);
  // The editor's change is reported before the cell's text is set.
  EXPECT_EQ(Events[1], "Change(1,1)");
  EXPECT_EQ(Events[2], "SetText(1,1)");
}

TEST_F(ListSpinEditorTest, TheWheelScrollsTheEditorsDroppedListNotTheGrid) {
  // The grid needs enough rows to scroll by itself, or its position of 0 below would prove
  // nothing.
  Resize(60, 4);
  TCellInfo* Cell = Combo(1, 1, {}, false);
  for (int I = 0; I < 30; ++I) Cell->GetItems()->Add(u"item" + plat::IntToStr(I));
  TInplaceEditorList* E = OpenList(1, 1);
  ASSERT_NE(E, nullptr);
  AltKey(plat::VK_DOWN);
  ASSERT_TRUE(E->GetListVisible());
  TPopupEditListbox* L = E->GetPickList();
  // The wheel goes to the grid's window, not to the list. Two notches at three lines each bring
  // item 6 to the top.
  plat::HeadlessHost::Wheel(Grid, 5, 5, -2);
  EXPECT_EQ(L->GetTopIndex(), 6);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0);
  EXPECT_TRUE(E->GetListVisible());
  // Closed, the list takes no more.
  Key(plat::VK_ESCAPE);
  ASSERT_FALSE(E->GetListVisible());
  // The list object outlives its closing and can still be asked: its top item stays at 6.
  plat::HeadlessHost::Wheel(Grid, 5, 5, -2);
  EXPECT_EQ(L->GetTopIndex(), 6);
}

TEST_F(ListSpinEditorTest, TypedTextCompletesOnlyToAnItemThatBeginsWithIt) {
  Combo(2, 1, {u"China", u"Chile"}, true);
  struct Case {
    const char16_t* Typed;
    const char16_t* Text;
    int SelStart, SelLength;
  } Cases[] = {
      {u"Ch", u"China", 2, 3},
      {u"ch", u"ch", 2, 0},     // case counts
      {u"Chile", u"Chile", 5, 0},  // an equal item completes nothing
      {u"hin", u"hin", 3, 0},   // containing is not beginning
  };
  for (const Case& C : Cases) {
    TInplaceEditorList* E = OpenList(2, 1);
    ASSERT_NE(E, nullptr);
    // The text is emptied first, so that each case completes only what it types itself.
    E->SetText(u"");
    Type(C.Typed);
    EXPECT_EQ(E->GetText(), C.Text) << plat::UnicodeToUtf8(C.Typed);
    EXPECT_EQ(E->GetSelStart(), C.SelStart);
    EXPECT_EQ(E->GetSelLength(), C.SelLength);
    Key(plat::VK_ESCAPE);
  }
}

TEST_F(ListSpinEditorTest, ADoubleClickCyclesTheItemsAndCtrlEnterClicksTheEllipsis) {
  Combo(1, 2, {u"one", u"two", u"three"}, false);
  TInplaceEditorList* E = OpenList(1, 2);
  ASSERT_NE(E, nullptr);
  std::vector<plat::UnicodeString> Seen;
  // Four double clicks on three items: the empty cell starts at the first, and the fourth wraps
  // round to it again.
  for (int I = 0; I < 4; ++I) {
    plat::HeadlessHost::DoubleClick(E, 5, 5);
    Seen.push_back(E->GetText());
  }
  EXPECT_EQ(Seen, (std::vector<plat::UnicodeString>{u"one", u"two", u"three", u"one"}));
  Key(plat::VK_ESCAPE);
  Grid->Cells(3, 0)->SetCellType(ctButton);
  Grid->Cells(3, 0)->SetText(u"x");
  int Clicks = 0;
  Grid->OnButtonClick = [&](plat::TObject*, int R, int C) {
    EXPECT_EQ(R, 3);
    EXPECT_EQ(C, 0);
    ++Clicks;
  };
  E = OpenList(3, 0);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetEditStyle(), esEllipsis);
  // Ctrl+Enter stands for a click on the button and must leave no line break in the text.
  plat::HeadlessHost::KeyPress(plat::VK_RETURN, plat::TShiftState{plat::ssCtrl});
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(E->GetText(), u"x");  // types nothing
  // A press on the button released outside it fires nothing; inside, once.
  plat::TRect B = E->ButtonRect();
  plat::HeadlessHost::MouseDown(E, B.Left + 3, B.Top + 3);
  // The pointer leaves the button while it is held, so the release at (2, 2) does not count as a
  // click.
  plat::HeadlessHost::MouseMove(E, 2, 2);
  plat::HeadlessHost::MouseUp(E, 2, 2);
  EXPECT_EQ(Clicks, 1);
  plat::HeadlessHost::Click(E, B.Left + 3, B.Top + 3);
  EXPECT_EQ(Clicks, 2);
}

TEST_F(ListSpinEditorTest, TheDateEditorsCalendarStoresAClickedDay) {
  Grid->Cells(2, 2)->SetCellType(ctDate);
  Grid->Cells(2, 2)->SetText(u"2026-03-05");
  TInplaceEditorList* E = OpenList(2, 2);
  ASSERT_NE(E, nullptr);
  AltKey(plat::VK_DOWN);
  ASSERT_TRUE(E->GetListVisible());
  TPopupMonthCalendar* Cal = E->GetMonthCalendar();
  EXPECT_EQ(Cal->GetDate(), plat::EncodeDate(2026, 3, 5));
  // The day's rectangle is asked from the calendar, so the click hits the 17th wherever the month
  // is laid out.
  plat::TRect D = Cal->DayRect(plat::EncodeDate(2026, 3, 17));
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_EQ(E->GetText(), u"2026-03-17");
  // The clicked day is in the cell without Enter, in the same year-month-day form it had before.
  EXPECT_EQ(Text(2, 2), u"2026-03-17");
}

TEST_F(ListSpinEditorTest, SpinKeysAndAHeldButtonStepTheText) {
  TCellInfo* Cell = Grid->Cells(1, 3);
  Cell->SetCellType(ctSpinEdit);
  Cell->SetValueType(vtInteger);
  // Steps by one: 7 goes to 8 with Up, and two Downs bring it to 6, which the cell holds at once.
  Cell->SetIncrement(1);
  Cell->SetText(u"7");
  Focus(1, 3);
  Key(plat::VK_F2);
  plat::HeadlessHost::RunUntilIdle();
  auto* E = dynamic_cast<TInplaceSpinEditor*>(Editor());
  ASSERT_NE(E, nullptr);
  Key(plat::VK_UP);
  EXPECT_EQ(E->GetText(), u"8");
  Key(plat::VK_DOWN);
  Key(plat::VK_DOWN);
  EXPECT_EQ(E->GetText(), u"6");
  EXPECT_EQ(Text(1, 3), u"6");
  // Held for one second: at 0, 400, 500, ... 1000 ms: 8 steps.
  plat::TRect B = E->ButtonRect();
  // Near its top the button steps up. Starting from 6, eight steps give 14.
  plat::HeadlessHost::MouseDown(E, B.Left + 3, B.Top + 2);
  Advance(1000);
  EXPECT_EQ(E->GetText(), u"14");
  plat::HeadlessHost::MouseUp(E, B.Left + 3, B.Top + 2);
  Advance(500);
  EXPECT_EQ(E->GetText(), u"14");
  // A release elsewhere is noticed at the next tick.
  plat::HeadlessHost::MouseDown(E, B.Left + 3, B.Bottom - 2);
  EXPECT_EQ(E->GetText(), u"13");
  // The editor does not get this release. One more step, to 12, still comes before the repeat
  // ends; had it run on for the whole second, the text would be 6.
  plat::HeadlessHost::MouseUp(Form, 5, 470);
  Advance(1000);
  EXPECT_EQ(E->GetText(), u"12");
}

TEST_F(ListSpinEditorTest, AReadOnlySpinCellIsSteppedByNeitherKeysNorMouse) {
  TCellInfo* Cell = Grid->Cells(2, 3);
  Cell->SetCellType(ctSpinEdit);
  Cell->SetText(u"5");
  Focus(2, 3);
  Key(plat::VK_F2);
  plat::HeadlessHost::RunUntilIdle();
  auto* E = dynamic_cast<TInplaceSpinEditor*>(Editor());
  ASSERT_NE(E, nullptr);
  // Set with the editor already open, so the steps have to look at the cell's state at that
  // moment.
  Cell->SetReadOnly(true);
  plat::TRect B = E->ButtonRect();
  plat::HeadlessHost::MouseDown(E, B.Left + 3, B.Top + 2);
  // Longer than the 400 ms before repeating begins, so neither the first step nor a repeated one
  // may change the text.
  Advance(600);
  plat::HeadlessHost::MouseUp(E, B.Left + 3, B.Top + 2);
  plat::WORD K = plat::VK_UP;
  // Sent straight to the editor, past the grid, so the editor has to refuse the step itself.
  plat::SendMessage(E->GetHandle(), plat::WM_KEYDOWN, K, 0);
  EXPECT_EQ(E->GetText(), u"5");
  EXPECT_EQ(Text(2, 3), u"5");
}

}  // namespace
}  // namespace velt::testing
