// The editing scenarios driven by the mouse: a click enters a cell, typing
// and Enter commit once; a double click opens the editor and cycles a
// combo's items; the calendar stores a clicked day; a click on another cell
// or control commits; and handlers that move the focus or take the edited
// cell away while a click commits.
#include <string>
#include <vector>

#include "EditFixture.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/InplaceSpinEditor.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/system/DateUtils.h"

namespace velt::testing {
namespace {

using plat::TPoint;
using plat::TRect;
using plat::UnicodeString;

class MouseEditingTest : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoEditing);
    O.Exclude(vgoAlwaysShowEditor);
    O.Exclude(vgoMultiSelect);
    Grid->SetOptions(O);
    Grid->OnLeaveCell = [this](plat::TObject*, int R, int C) { Log("Leave", R, C); };
    Grid->OnAfterEnterCell = [this](plat::TObject*, int R, int C) { Log("Enter", R, C); };
  }
  void TearDown() override {
    // Tests here move the clock: one more message keeps the last message
    // time current for the tests that follow.
    if (Grid && Grid->HandleAllocated()) plat::PostMessage(Grid->GetHandle(), plat::WM_NULL, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    EditFixture::TearDown();
  }
  TCellInfo* Combo(int R, int C, std::initializer_list<const char16_t*> Items, const char16_t* Text) {
    TCellInfo* Cell = Grid->Cells(R, C);
    Cell->SetCellType(ctCombo);
    Cell->SetDirectInput(false);
    for (auto I : Items) Cell->GetItems()->Add(I);
    Cell->SetText(Text);
    return Cell;
  }
  // A click on a cell, then one more on it: the second opens its editor.
  void ClickOpen(int R, int C) {
    ClickCell(R, C);
    ClickCell(R, C);
    plat::HeadlessHost::RunUntilIdle();
  }
  TInplaceEditorList* ListEditor() { return dynamic_cast<TInplaceEditorList*>(Editor()); }
  // A click in the middle of the open list editor's drop-down button.
  void ClickButton(TInplaceEditorList* E) {
    const TRect B = E->ButtonRect();
    plat::HeadlessHost::Click(E, (B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
    plat::HeadlessHost::RunUntilIdle();
  }
  // A date cell at (R, C) holding Date, opened by two clicks, and a click
  // on its editor's button a second later (no double click): the editor,
  // nil when none opened.
  TInplaceEditorList* OpenDateAndClickButton(int R, int C, const UnicodeString& Date) {
    Grid->Cells(R, C)->SetCellType(ctDate);
    Grid->Cells(R, C)->SetText(Date);
    ClickOpen(R, C);
    TInplaceEditorList* E = ListEditor();
    if (!E) return nullptr;
    Advance(1000);
    ClickButton(E);
    return E;
  }
  plat::TEdit* OtherControl() {
    auto* Other = new plat::TEdit(Form);
    Other->SetParent(Form);
    Other->SetBounds(500, 440, 80, 20);
    return Other;
  }
  std::string Current() { return std::to_string(Grid->ViewState().Row()) + "," + std::to_string(Grid->ViewState().Col()); }
};

TEST_F(MouseEditingTest, AClickedCellTakesTypedDigitsAsTheyComeAndEnterCommitsOnceAndMovesDown) {
  Grid->Cells(1, 1)->SetText(u"old");
  std::vector<UnicodeString> Shown, Stored;
  Grid->OnChange = [&](plat::TObject*, int R, int C) {
    Log("Change", R, C);
    Shown.push_back(Editor()->GetText());
    Stored.push_back(Grid->PeekCell(R, C)->GetText());
  };
  ClickCell(1, 1);
  EXPECT_EQ(Current(), "1,1");
  EXPECT_FALSE(Grid->GetEditorMode()) << "a click on a new cell only enters it";
  Events.clear();
  Type(u"12");
  // Opening by a character empties the plain editor first, then the
  // character arrives.
  ASSERT_GE(Shown.size(), 2u);
  EXPECT_EQ((std::vector<UnicodeString>(Shown.end() - 2, Shown.end())), (std::vector<UnicodeString>{u"1", u"12"}));
  for (std::size_t I = 0; I + 2 < Shown.size(); ++I) EXPECT_EQ(Shown[I], u"");
  EXPECT_EQ(Stored, Shown) << "every change is stored at once";
  EXPECT_EQ(Count("SetText"), 0);
  Key(plat::VK_RETURN);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(1, 1), u"12");
  EXPECT_EQ(Count("SetText"), 1);
  EXPECT_EQ(Count("UpdateData"), 1);
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Current(), "2,1");
}

TEST_F(MouseEditingTest, AClickOnAnotherCellCommitsTheEditThenMovesWithTheCellEvents) {
  ClickCell(1, 1);
  Type(u"abc");
  Events.clear();
  ClickCell(3, 2);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(1, 1), u"abc");
  EXPECT_EQ(Current(), "3,2");
  // The commit comes before the move.
  EXPECT_EQ(Events, (std::vector<std::string>{"SetText(1,1)", "UpdateData(1,1)", "AfterEdit(1,1)", "Leave(1,1)",
                                              "Enter(3,2)"}));
  // A click on the current cell opens its editor on the stored text.
  ClickCell(1, 1);
  ClickCell(1, 1);
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Editor()->GetText(), u"abc");
  // Under vgoAlwaysShowEditor the clicked cell's editor opens at once, after
  // the commit of the one before.
  TVeltGridOptions O = Grid->GetOptions();
  O.Include(vgoAlwaysShowEditor);
  Grid->SetOptions(O);
  Type(u"d");
  Grid->Cells(4, 3)->SetText(u"next");
  Events.clear();
  ClickCell(4, 3);
  EXPECT_EQ(Text(1, 1), u"d");
  EXPECT_EQ(Count("AfterEdit"), 1);
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Current(), "4,3");
  EXPECT_EQ(Editor()->GetText(), u"next");
}

TEST_F(MouseEditingTest, ADoubleClickOpensTheEditorAndInAComboEditorCyclesItsItems) {
  Grid->Cells(2, 0)->SetText(u"text");
  DoubleClickCell(2, 0);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(Current(), "2,0");
  EXPECT_EQ(Editor()->GetText(), u"text");
  // A read-only cell opens nothing.
  Grid->Cells(3, 3)->SetText(u"fixed");
  Grid->Cells(3, 3)->SetReadOnly(true);
  Advance(1000);
  DoubleClickCell(3, 3);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Current(), "3,3");
  EXPECT_FALSE(Grid->GetEditorMode());
  Combo(4, 2, {u"one", u"two", u"three"}, u"two");
  ClickCell(4, 2);
  EXPECT_EQ(Text(2, 0), u"text");
  Advance(1000);
  // On the current combo cell the first click opens the editor and the
  // second, landing on it, goes on from the item it shows.
  DoubleClickCell(4, 2);
  plat::HeadlessHost::RunUntilIdle();
  TInplaceEditorList* E = ListEditor();
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(Grid->GetEditorMode());
  EXPECT_EQ(E->GetText(), u"three");
  EXPECT_EQ(Text(4, 2), u"three");
  Advance(1000);
  plat::HeadlessHost::DoubleClick(E, 5, 5);
  EXPECT_EQ(E->GetText(), u"one") << "after the last item the first";
  // Typed over, the text of another item goes on from that item.
  Advance(1000);
  E->SetText(u"one");
  plat::HeadlessHost::DoubleClick(E, 5, 5);
  EXPECT_EQ(Text(4, 2), u"two");
}

TEST_F(MouseEditingTest, TheDateButtonsCalendarStoresAClickedDayAsYearMonthDay) {
  TInplaceEditorList* E = OpenDateAndClickButton(2, 2, u"2026-03-05");
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(E->GetListVisible()) << "the button drops the calendar";
  TPopupMonthCalendar* Cal = E->GetMonthCalendar();
  const TRect D = Cal->DayRect(plat::EncodeDate(2026, 3, 17));
  Events.clear();
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_EQ(Text(2, 2), u"2026-03-17");
  // A click on another cell commits the day.
  ClickCell(4, 0);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(2, 2), u"2026-03-17");
  EXPECT_EQ(Count("AfterEdit"), 1);
  // Dropped again and left by a click on another cell, the calendar closes
  // and the text stays.
  ClickOpen(2, 2);
  E = ListEditor();
  ASSERT_NE(E, nullptr);
  ClickButton(E);
  ASSERT_TRUE(E->GetListVisible());
  ClickCell(0, 3);
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_FALSE(plat::IsWindowVisible(E->GetMonthCalendar()->GetHandle()));
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(2, 2), u"2026-03-17");
  EXPECT_EQ(Current(), "0,3");
}

TEST_F(MouseEditingTest, TheDroppedCalendarTakesTheArrowKeys) {
  // Up and Down move the day a week, Left and Right a day; the editor
  // stays on its cell until Enter takes the day.
  TInplaceEditorList* E = OpenDateAndClickButton(2, 2, u"2026-03-05");
  ASSERT_NE(E, nullptr);
  ASSERT_TRUE(E->GetListVisible());
  TPopupMonthCalendar* Cal = E->GetMonthCalendar();
  struct {
    plat::WORD Key;
    int Y, M, D;
  } Steps[] = {
      {plat::VK_DOWN, 2026, 3, 12}, {plat::VK_DOWN, 2026, 3, 19}, {plat::VK_UP, 2026, 3, 12},
      {plat::VK_UP, 2026, 3, 5},    {plat::VK_UP, 2026, 2, 26},   {plat::VK_LEFT, 2026, 2, 25},
      {plat::VK_RIGHT, 2026, 2, 26}, {plat::VK_DOWN, 2026, 3, 5}, {plat::VK_DOWN, 2026, 3, 12},
  };
  for (const auto& S : Steps) {
    plat::HeadlessHost::KeyPress(S.Key);
    SCOPED_TRACE(S.Key);
    EXPECT_EQ(Cal->GetDate(), plat::EncodeDate(S.Y, S.M, S.D));
    EXPECT_TRUE(E->GetListVisible());
    EXPECT_EQ(Current(), "2,2") << "the current cell stays";
    EXPECT_TRUE(Grid->GetEditorMode());
  }
  EXPECT_EQ(Text(2, 2), u"2026-03-05") << "nothing is taken before Enter";
  plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_EQ(Text(2, 2), u"2026-03-12");
}

TEST_F(MouseEditingTest, AClickOnAnotherControlCommitsMemoAndRichText) {
  plat::TEdit* Other = OtherControl();
  Grid->Cells(1, 1)->SetCellType(ctMemo);
  ClickCell(1, 1);
  Type(u"memo");
  ASSERT_EQ(Grid->EditSession().EditType(), ectMemo);
  Events.clear();
  plat::HeadlessHost::Click(Other, 5, 5);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(1, 1), u"memo");
  EXPECT_EQ(Count("AfterEdit"), 1);
  TCellInfo* Rich = Grid->Cells(3, 2);
  Rich->SetCellType(ctRichEdit);
  ClickCell(3, 2);
  Type(u"rich");
  ASSERT_EQ(Grid->EditSession().EditType(), ectRichEdit);
  EXPECT_EQ(Rich->GetText(), u"rich") << "the open editor answers for its cell's text";
  Events.clear();
  plat::HeadlessHost::Click(Other, 5, 5);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Rich->GetText(), u"rich");
  EXPECT_EQ(Count("AfterEdit"), 1);
}

// ---- Handlers that change the grid while a click commits ----

TEST_F(MouseEditingTest, AnAfterEditHandlerThatMovesTheFocusLeavesTheClickedCellCurrent) {
  Grid->OnAfterEdit = [this](plat::TObject*, int R, int C) {
    Log("AfterEdit", R, C);
    Grid->SetFocusCell(5, 3);
  };
  ClickCell(1, 1);
  Type(u"7");
  Events.clear();
  ClickCell(3, 2);
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(1, 1), u"7");
  EXPECT_EQ(Count("AfterEdit"), 1);
  EXPECT_EQ(Current(), "3,2");
  EXPECT_EQ(Events.back(), "Enter(3,2)");
}

TEST_F(MouseEditingTest, HandlersThatPullTheFocusBackOrDeleteTheRowWhileAClickElsewhereCommits) {
  plat::TEdit* Other = OtherControl();
  for (int What : {0, 1}) {
    SCOPED_TRACE(What == 0 ? "focus back" : "DeleteRow");
    Resize(6, 4);
    Grid->OnAfterEdit = nullptr;
    Grid->SetFocus();
    Grid->Cells(2, 1)->SetCellType(ctMemo);
    Grid->Cells(3, 1)->SetText(u"below");
    ClickCell(2, 1);
    Type(u"m");
    ASSERT_EQ(Grid->EditSession().EditType(), ectMemo);
    int Calls = 0;
    Grid->OnAfterEdit = [&, What](plat::TObject*, int R, int) {
      ++Calls;
      if (What == 0)
        Grid->SetFocus();
      else
        Grid->DeleteRow(R);
    };
    plat::HeadlessHost::Click(Other, 5, 5);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_FALSE(Grid->EditSession().MemoEditor()->Visible());
    if (What == 0) {
      EXPECT_EQ(Text(2, 1), u"m");
    } else {
      EXPECT_EQ(Grid->GetRows(), 5);
      EXPECT_EQ(Text(2, 1), u"below");
    }
    const plat::HWND F = plat::GetFocus();
    EXPECT_TRUE(F == Other->GetHandle() || F == Grid->GetHandle());
  }
}

TEST_F(MouseEditingTest, HandlersThatTakeTheEditedCellAwayDuringAClickEndWithoutHarm) {
  struct Case {
    const char* Name;
    bool OnAfterEdit;  // else OnUpdateData
    int What;          // 0 Clear, 1 DeleteRow of the edited row, 2 DeleteRow of the clicked row
  } Cases[] = {{"AfterEdit Clear", true, 0},
               {"AfterEdit DeleteRow", true, 1},
               {"UpdateData DeleteRow of the target", false, 2},
               {"UpdateData Clear", false, 0}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    Resize(6, 4);
    Focus(0, 0);
    Grid->OnAfterEdit = nullptr;
    Grid->OnUpdateData = nullptr;
    Grid->Cells(5, 2)->SetText(u"last");
    auto Act = [this, c](int R) {
      if (c.What == 0) Grid->Clear();
      if (c.What == 1) Grid->DeleteRow(R);
      if (c.What == 2) Grid->DeleteRow(5);
    };
    Grid->OnAfterEdit = [&, Act](plat::TObject*, int R, int) {
      if (c.OnAfterEdit) Act(R);
    };
    Grid->OnUpdateData = [&, Act](plat::TObject*, int R, int) {
      if (!c.OnAfterEdit) Act(R);
    };
    ClickCell(4, 1);
    Type(u"9");
    ClickCell(5, 2);
    plat::HeadlessHost::RunUntilIdle();
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_GE(Grid->ViewState().Row(), -1);
    EXPECT_LT(Grid->ViewState().Row(), Grid->GetRows());
    EXPECT_LT(Grid->ViewState().Col(), Grid->GetCols());
    if (c.What == 1) {
      // The clicked cell moved up with the rows under the deleted one.
      EXPECT_EQ(Grid->GetRows(), 5);
      EXPECT_EQ(Current(), "4,2");
      EXPECT_EQ(Text(4, 2), u"last");
    }
    if (c.What == 2) {
      EXPECT_EQ(Grid->GetRows(), 5);
    }
    // The grid goes on working: a click and typing edit a cell.
    Grid->OnAfterEdit = nullptr;
    Grid->OnUpdateData = nullptr;
    Resize(6, 4);
    ClickCell(1, 1);
    Type(u"ok");
    Key(plat::VK_RETURN);
    EXPECT_EQ(Text(1, 1), u"ok");
  }
}

TEST_F(MouseEditingTest, AClickOnAnotherCellWhileThePickListIsDroppedKeepsTheTextAndCommits) {
  Combo(1, 1, {u"one", u"two", u"three"}, u"two");
  ClickOpen(1, 1);
  TInplaceEditorList* E = ListEditor();
  ASSERT_NE(E, nullptr);
  ClickButton(E);
  ASSERT_TRUE(E->GetListVisible());
  E->GetPickList()->SetItemIndex(2);  // highlighted, not taken
  Events.clear();
  ClickCell(4, 3);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(Text(1, 1), u"two");
  EXPECT_EQ(Current(), "4,3");
  // An OnChange handler that moves the focus while an item clicked in the
  // list is stored.
  Grid->OnChange = [this](plat::TObject*, int R, int C) {
    Log("Change", R, C);
    Grid->SetFocusCell(0, 0);
  };
  ClickCell(1, 1);
  ClickCell(1, 1);
  E = ListEditor();
  ASSERT_NE(E, nullptr);
  ClickButton(E);
  ASSERT_TRUE(E->GetListVisible());
  TPopupEditListbox* L = E->GetPickList();
  const TRect Item = L->ItemRect(0);
  plat::HeadlessHost::Click(L, Item.Left + 3, Item.Top + 2);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Text(1, 1), u"one");
  EXPECT_FALSE(E->GetListVisible());
  EXPECT_EQ(Current(), "0,0");
  EXPECT_FALSE(Grid->GetEditorMode());
}

TEST_F(MouseEditingTest, AHeldSpinButtonStopsWhenAHandlerDeletesItsRowOrMakesItReadOnly) {
  // The grid's own spin button and the spin editor's: a row deleted under
  // the held button takes its press along, and the row that moves up into
  // its place is never stepped; a cell made read-only steps no further.
  struct Case {
    const char* Name;
    bool InCell;
    bool Delete;  // else read-only
  } Cases[] = {{"in-cell, row deleted", true, true},
               {"in-cell, made read-only", true, false},
               {"editor, row deleted", false, true}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    Resize(6, 4);
    Focus(0, 0);
    Grid->OnUpdateData = nullptr;
    Grid->OnChange = nullptr;
    TVeltGridOptions O = Grid->GetOptions();
    if (c.InCell)
      O.Include(vgoAlwaysShowButton);
    else
      O.Exclude(vgoAlwaysShowButton);
    Grid->SetOptions(O);
    TCellInfo* Spin = Grid->Cells(2, 1);
    Spin->SetCellType(ctSpinEdit);
    Spin->SetValueType(vtInteger);
    Spin->SetIncrement(2);
    Spin->SetReadOnly(false);
    Spin->SetText(u"5");
    Grid->Cells(3, 1)->SetText(u"40");
    bool Done = false;
    auto Act = [this, &Done, c, Spin](plat::TObject*, int, int) {
      if (Done) return;
      Done = true;
      if (c.Delete)
        Grid->DeleteRow(2);
      else
        Spin->SetReadOnly(true);
    };
    TPoint At;
    plat::TWinControl* Target = Grid;
    if (c.InCell) {
      const TRect B = Grid->Popups().CellButtonRect(CellRect(2, 1));
      At = TPoint((B.Left + B.Right) / 2, B.Top + 2);
      Grid->OnUpdateData = Act;
    } else {
      ClickOpen(2, 1);
      auto* E = dynamic_cast<TInplaceSpinEditor*>(Editor());
      ASSERT_NE(E, nullptr);
      Target = E;
      const TRect B = E->ButtonRect();
      At = TPoint(B.Left + 3, B.Top + 2);
      Grid->OnChange = Act;
    }
    plat::HeadlessHost::MouseDown(Target, At.X, At.Y);
    Advance(1000);
    EXPECT_TRUE(Done);
    if (c.Delete) {
      EXPECT_EQ(Grid->GetRows(), 5);
      EXPECT_EQ(Text(2, 1), u"40") << "the row that moved up keeps its value";
    } else {
      EXPECT_EQ(Text(2, 1), u"7") << "one step, then no more";
    }
    plat::HeadlessHost::MouseUp(Target, At.X, At.Y);
    Advance(500);
    EXPECT_FALSE(Grid->Popups().Pressed());
  }
}

}  // namespace
}  // namespace velt::testing
