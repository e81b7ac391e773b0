// The filter menu on the column headings and the two filter dialogs, driven
// by the mouse and answered from inside their loops.
#include "PanelFixture.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltColumn.h"
#include "grid/panels/FilterForms.h"
#include "grid/panels/AutoFilter.h"

namespace velt::testing {
namespace {

using Rows = std::vector<int>;

// The eight texts fill rows 0 to 7 of column 1, with rows 1 and 6 empty; rows 8 to 11 get no text
// and so count as blank as well. The row lists expected below rest on this layout. The tests
// mostly choose an entry through ChooseFilter, whose optional callback runs against the open
// dialog and has to close it, by Press or by a key.
class FilterDialogTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    Show();
    Texts(1, {u"abc", u"", u"xyz", u"ABC", u"x", u"b", u"", u"c"});
  }
  std::vector<plat::UnicodeString> Items(plat::TComboBox* Box) {
    std::vector<plat::UnicodeString> R;
    for (int I = 0; I < Box->GetItems()->GetCount(); ++I) R.push_back(Box->GetItems()->Strings(I));
    return R;
  }
};

TEST_F(FilterDialogTest, DialogsAreBuiltFromTheStringTable) {
  TfrmCustomFilter C(nullptr);
  EXPECT_EQ(C.GetCaption(), u"自定义自动筛选方式");
  EXPECT_EQ(C.GetClientWidth(), 414);
  EXPECT_EQ(C.GetClientHeight(), 189);
  auto Conditions = Items(C.cbbOption2);
  ASSERT_EQ(Conditions.size(), 13u);
  // The empty condition takes index 0, so a condition's fc constant is also its index in the box.
  // The tests below rely on this when they pass fcEquals or fcBeginsWith to SetItemIndex.
  EXPECT_EQ(Conditions[0], u"");
  EXPECT_EQ(Conditions[fcEquals], u"等于");
  EXPECT_EQ(Conditions[fcBeginsWith], u"始于");
  EXPECT_EQ(Conditions[fcDoesNotContain], u"不包含");
  EXPECT_EQ(C.cbbOption1->GetItemIndex(), 0);
  EXPECT_TRUE(C.rdbAnd->GetChecked());
  EXPECT_EQ(C.chbNumber->GetCaption(), u"按数值匹配");
  EXPECT_EQ(C.rdbOR->GetCaption(), u"或(&O)");
  EXPECT_EQ(C.btnOK->GetCaption(), u"确定");
  EXPECT_TRUE(C.btnOK->GetDefault());
  EXPECT_TRUE(C.btnCancel->GetCancel());
  EXPECT_EQ(C.GetFont()->GetName(), u"宋体");
  EXPECT_EQ(C.GetFont()->GetSize(), 9);
  EXPECT_EQ(C.GetFont()->GetCharset(), 134);
  EXPECT_EQ(C.GetPosition(), plat::poDesktopCenter);
  EXPECT_EQ(C.GetBorderStyle(), plat::bsDialog);
  TfrmFilterTop10 T(nullptr);
  EXPECT_EQ(T.GetCaption(), u"自动筛选前 10 个");
  EXPECT_EQ(Items(T.cbbOption), (std::vector<plat::UnicodeString>{u"最大", u"最小"}));
  EXPECT_EQ(Items(T.cbbRange), (std::vector<plat::UnicodeString>{u"项", u"百分比"}));
  EXPECT_EQ(T.udValue->GetPosition(), 10);
  EXPECT_EQ(T.edtValue->GetText(), u"10");
  // The up-down and the edit box are tied together, so position 10 and the text "10" are one
  // value; later tests set one and read the other.
  EXPECT_EQ(T.udValue->GetAssociate(), T.edtValue);
  EXPECT_EQ(T.udValue->GetLeft(), 209);
}

TEST_F(FilterDialogTest, SplittingKeepsEmptyItemsButNoTrailingOne) {
  struct Case {
    const char16_t* Text;
    std::vector<plat::UnicodeString> Items;
  } cases[] = {{u"a;b", {u"a", u"b"}}, {u"a;;b;", {u"a", u"", u"b"}}, {u"", {}}, {u";a", {u"", u"a"}}};
  for (const Case& c : cases) {
    plat::TStringList L;
    // A separator closes an item even when the item is empty, but what follows the last separator
    // is added only if there is something. So "a;;b;" gives a, an empty item and b, while an empty
    // text gives no item at all.
    SplitFilterItems(c.Text, u';', &L);
    std::vector<plat::UnicodeString> Got;
    for (int I = 0; I < L.GetCount(); ++I) Got.push_back(L.Strings(I));
    EXPECT_EQ(Got, c.Items) << plat::UnicodeToUtf8(c.Text);
  }
  // The font size falls back to 8, the character set to 1 for other faces.
  plat::TForm F(nullptr);
  // The size is passed as a text, and "x" is no number, which is what brings the fallback into
  // play.
  StyleFilterForm(&F, 100, 50, u"Arial", u"x");
  EXPECT_EQ(F.GetFont()->GetSize(), 8);
  EXPECT_EQ(F.GetFont()->GetCharset(), 1);
}

TEST_F(FilterDialogTest, BlanksHideTheOtherRowsAndTheButtonShowsTheFilteredFace) {
  plat::TPoint B = FilterButton(1);
  // Read before the filter is chosen, since the same pixel is compared with its filtered colour
  // further down.
  long long Plain = plat::HeadlessHost::PixelAt(Top(), B.X, B.Y + 1);
  ChooseFilter(1, ftBlanks);
  EXPECT_EQ(Grid->Columns(1)->FilterType, ftBlanks);
  // Rows 1 and 6 hold empty texts and rows 8 to 11 were never given one; both sorts pass as
  // blanks.
  EXPECT_EQ(Shown(), (Rows{1, 6, 8, 9, 10, 11}));
  plat::HeadlessHost::RunUntilIdle();
  // Colours have blue in the high byte, so 0xFF0000 is pure blue and not red. The pending paint
  // has to run first, or the pixel would still show the old arrow.
  EXPECT_EQ(plat::HeadlessHost::PixelAt(Top(), B.X, B.Y + 1), 0xFF0000) << "blue arrow";
  EXPECT_EQ(Plain, 0x000000) << "black arrow";
  // The menu opens with the column's kind checked; "(全部)" shows all again.
  ChooseFilter(1, ftAll);
  // The marks are set as the menu opens and not as an entry is chosen: ftAll has just been picked,
  // yet ftBlanks is still the checked one. The ft constants serve as item indexes here.
  EXPECT_TRUE(Top()->GetPopupMenu()->GetItems()->GetItem(ftBlanks)->GetChecked());
  EXPECT_FALSE(Top()->GetPopupMenu()->GetItems()->GetItem(ftAll)->GetChecked());
  EXPECT_EQ(Shown().size(), 12u);
  EXPECT_EQ(plat::HeadlessHost::PixelAt(Top(), B.X, B.Y + 1), 0x000000);
  plat::TPopupMenu* Menu = Top()->GetPopupMenu();
  EXPECT_EQ(Menu->GetItems()->GetItem(2)->GetCaption(), u"(自定义...)");
  EXPECT_EQ(Menu->GetAutoHotkeys(), plat::maManual);
  // The menu drops from the lower edge of the heading panel, compared in screen coordinates.
  EXPECT_EQ(Menu->GetPopupPoint().Y, Top()->ClientToScreen(plat::TPoint(0, Top()->GetHeight())).Y);
}

TEST_F(FilterDialogTest, AllStillFiltersByTheOtherColumns) {
  // Setting FilterType runs nothing by itself. The choice on column 1 starts the pass, and that
  // pass takes column 2's condition into account too, which no row meets.
  Grid->Columns(2)->FilterType = ftNonBlanks;  // all of column 2 is blank
  int Runs = Grid->AutoFilter().Runs();
  ChooseFilter(1, ftAll);
  EXPECT_EQ(Grid->AutoFilter().Runs(), Runs + 1);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FilterDialogTest, CustomConditionsAreAskedAndShownAgain) {
  ChooseFilter(1, ftCustom, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmCustomFilter*>(F);
    ASSERT_NE(D, nullptr);
    D->cbbOption1->SetItemIndex(fcEquals);
    D->edtValue1->SetText(u"abc");
    // Clicking the second radio button is what makes the stored And2 false, so the two conditions
    // are joined by "or".
    plat::HeadlessHost::Click(D->rdbOR, 4, 4);
    D->cbbOption2->SetItemIndex(fcBeginsWith);
    D->edtValue2->SetText(u"x");
    Press(F, true);
  });
  // Rows 0 and 3 equal "abc" without regard to case, and rows 2 and 4 begin with "x". Joined by
  // "and", the conditions would leave no row.
  EXPECT_EQ(Shown(), (Rows{0, 2, 3, 4}));
  // A reference to the column's own settings and not a copy, so the check after the cancelled
  // dialog reads what is stored by then.
  const TCustomFilter& C = Grid->Columns(1)->CustomFilter;
  EXPECT_FALSE(C.And2);
  EXPECT_EQ(C.Value2, u"x");
  // Opened again, the dialog shows what is stored; Cancel changes nothing.
  ChooseFilter(1, ftCustom, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmCustomFilter*>(F);
    EXPECT_EQ(D->cbbOption1->GetItemIndex(), fcEquals);
    EXPECT_EQ(D->edtValue1->GetText(), u"abc");
    EXPECT_EQ(D->cbbOption2->GetItemIndex(), fcBeginsWith);
    EXPECT_TRUE(D->rdbOR->GetChecked());
    EXPECT_FALSE(D->rdbAnd->GetChecked());
    D->edtValue1->SetText(u"zzz");
    Press(F, false);
  });
  EXPECT_EQ(C.Value1, u"abc");
  EXPECT_EQ(Shown(), (Rows{0, 2, 3, 4}));
  // Both conditions empty let every row pass.
  ChooseFilter(1, ftCustom, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmCustomFilter*>(F);
    // Index 0 is the empty condition. The value boxes are left as they are, since a value without
    // a condition must not hide anything.
    D->cbbOption1->SetItemIndex(0);
    D->cbbOption2->SetItemIndex(0);
    Press(F, true);
  });
  EXPECT_EQ(Shown().size(), 12u);
}

TEST_F(FilterDialogTest, ACancelledDialogChangesNothing) {
  // The number of passes is compared because a needless pass with unchanged settings would show
  // the same rows and go unnoticed.
  int Runs = Grid->AutoFilter().Runs();
  ChooseFilter(1, ftTop10, [](plat::TCustomForm* F) {
    dynamic_cast<TfrmFilterTop10*>(F)->edtValue->SetText(u"3");
    Press(F, false);
  });
  EXPECT_EQ(Grid->Columns(1)->FilterType, ftAll);
  EXPECT_EQ(Grid->Columns(1)->Top10Filter.Value, 10);
  EXPECT_EQ(Grid->AutoFilter().Runs(), Runs);
  // Escape cancels too.
  ChooseFilter(1, ftCustom, [](plat::TCustomForm*) { plat::HeadlessHost::KeyPress(plat::VK_ESCAPE); });
  EXPECT_EQ(Grid->Columns(1)->FilterType, ftAll);
  EXPECT_EQ(Grid->AutoFilter().Runs(), Runs);
}

TEST_F(FilterDialogTest, TopTenSettingsComeFromTheDialog) {
  ChooseFilter(1, ftTop10, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmFilterTop10*>(F);
    // Index 1 is the smallest in this box and the percentage in the range box, so MaxTop and Item
    // must both come back false.
    D->cbbOption->SetItemIndex(1);
    D->edtValue->SetText(u"-4");  // never below 0
    D->cbbRange->SetItemIndex(1);
    Press(F, true);
  });
  const TTop10Filter& T = Grid->Columns(1)->Top10Filter;
  EXPECT_EQ(Grid->Columns(1)->FilterType, ftTop10);
  EXPECT_FALSE(T.MaxTop);
  EXPECT_EQ(T.Value, 0);
  EXPECT_FALSE(T.Item);
  ChooseFilter(1, ftTop10, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmFilterTop10*>(F);
    EXPECT_EQ(D->cbbOption->GetItemIndex(), 1);
    EXPECT_EQ(D->udValue->GetPosition(), 0);
    EXPECT_EQ(D->cbbRange->GetItemIndex(), 1);
    // Setting the up-down is enough to change the count, as the edit box follows it. T refers to
    // the column's settings and therefore shows the 3 without being fetched again.
    D->udValue->SetPosition(3);
    D->cbbRange->SetItemIndex(0);
    Press(F, true);
  });
  EXPECT_EQ(T.Value, 3);
  EXPECT_TRUE(T.Item);
}

// The count reaches the grid's row count, not the up-down's usual 100.
TEST_F(FilterDialogTest, TheTopTenCountReachesTheRowCount) {
  Resize(500, 4);
  ChooseFilter(1, ftTop10, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmFilterTop10*>(F);
    D->udValue->SetPosition(250);
    EXPECT_EQ(D->edtValue->GetText(), u"250");
    Press(F, true);
  });
  EXPECT_EQ(Grid->Columns(1)->Top10Filter.Value, 250);
}

// The count's up-down repeats while held: from 10, a press and a hold of
// the first delay plus four repeats give 16.
TEST_F(FilterDialogTest, HoldingTheCountsUpDownRaisesItSteadily) {
  ChooseFilter(1, ftTop10, [](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmFilterTop10*>(F);
    // The press lands near the top of the control, on the half that raises. It adds 1 at once, the
    // end of the first delay adds 1 and the four repeats add 4: 10 + 1 + 1 + 4 = 16.
    plat::HeadlessHost::MouseDown(D->udValue, 5, 2);
    plat::HeadlessHost::AdvanceTime(plat::TCustomUpDown::kRepeatFirstDelay + 4 * plat::TCustomUpDown::kRepeatRate);
    plat::HeadlessHost::MouseUp(D->udValue, 5, 2);
    EXPECT_EQ(D->edtValue->GetText(), u"16");
    Press(F, true);
  });
  EXPECT_EQ(Grid->Columns(1)->Top10Filter.Value, 16);
}

TEST_F(FilterDialogTest, RightClickOrAClickBesideTheButtonOpensNothing) {
  plat::TPoint B = FilterButton(1);
  // The queued answer fails the test if a menu ever opens. That it is still pending after both
  // clicks shows that no menu asked for it.
  plat::PushMenuAnswer([](plat::TPopupMenu*) { ADD_FAILURE() << "no menu"; });
  plat::HeadlessHost::Click(Top(), B.X, B.Y, plat::mbRight);
  plat::TRect R = Top()->FilterButtonRect(1);
  plat::HeadlessHost::Click(Top(), R.Left - 4, B.Y);
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(plat::PendingMenuAnswers(), 1);
  // Without this the first answer would stay queued and the count of 1 after the next click could
  // not hold.
  plat::ClearMenuAnswers();
  // Without vgoShowFilter there is no button.
  TVeltGridOptions O = Grid->GetOptions();
  O.Exclude(vgoShowFilter);
  Grid->SetOptions(O);
  plat::PushMenuAnswer([](plat::TPopupMenu*) { ADD_FAILURE() << "no menu"; });
  plat::HeadlessHost::Click(Top(), B.X, B.Y);
  EXPECT_EQ(plat::PendingMenuAnswers(), 1);
}

}  // namespace
}  // namespace velt::testing
