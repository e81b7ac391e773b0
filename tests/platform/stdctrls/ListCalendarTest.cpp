// List boxes with items of their own heights and whole-item heights, the
// prefix search, and the month calendar, on a headless form.
#include <gtest/gtest.h>

#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/MonthCalendar.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Drives list boxes and month calendars on a headless form and reads back rectangles, pixels,
// message results and events. The base fixture builds a shown form for each test, and the calendar
// fixture adds a calendar that records its notifications. The form owns the controls, so tests
// create them and leave the freeing to it. Painting waits until the host is run until idle, so a
// test does that before it counts draws or reads pixels.
class ListCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 500, 400);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
  }
  TListBox* MakeList(std::initializer_list<const char16_t*> items) {
    auto* lb = new TListBox(form);
    lb->SetParent(form);
    lb->SetBounds(10, 10, 120, 100);
    for (auto s : items) lb->GetItems()->Add(s);
    return lb;
  }
  TForm* form = nullptr;
};

TEST_F(ListCalendarTest, VariableItemsTakeTheHeightsTheirMeasureEventGives) {
  auto* lb = new TListBox(form);
  lb->SetStyle(lbOwnerDrawVariable);
  std::vector<int> measured;
  lb->OnMeasureItem = [&](TWinControl*, int index, int& height) {
    measured.push_back(index);
    // Gives heights of 10, 20, 30, 40 and 50, so the items begin at 0, 10, 30, 60 and 100.
    height = 10 + 10 * index;
  };
  std::vector<std::pair<int, TRect>> drawn;
  lb->OnDrawItem = [&](TWinControl*, int index, TRect rect, TOwnerDrawState) { drawn.push_back({index, rect}); };
  lb->SetParent(form);
  lb->SetBounds(10, 10, 120, 75);
  for (auto s : {u"a", u"b", u"c", u"d", u"e"}) lb->GetItems()->Add(s);
  // The style and the handler have to be set before the items, as each item is measured once while
  // it is added.
  EXPECT_EQ(measured, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(lb->ItemRect(0), TRect(0, 0, lb->GetClientWidth(), 10));
  EXPECT_EQ(lb->ItemRect(2).Top, 30);
  EXPECT_EQ(lb->ItemRect(2).Height(), 30);
  // Items 0..2 fill 60 of the client's height; 3 is cut off.
  EXPECT_EQ(lb->ItemAtPos(TPoint(5, 29), true), 1);
  // A boundary belongs to the lower item: item 1 covers 10 to 29, so 30 is the first line of item
  // 2.
  EXPECT_EQ(lb->ItemAtPos(TPoint(5, 30), true), 2);
  // The drawn list is not cleared, so an earlier run until idle would add its draws to the count
  // below.
  lb->Invalidate();
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(drawn.size(), 4u);  // 0, 1, 2 and the part of 3 that shows
  EXPECT_EQ(drawn[3].second.Top, 60);
  // Scrolling down ends with the last item wholly in view.
  SendMessage(lb->GetHandle(), WM_VSCROLL, SB_BOTTOM, 0);
  // Items 3 and 4 are 40 and 50 high, together more than the client area, so only item 4 fits.
  EXPECT_EQ(lb->GetTopIndex(), 4);
  SendMessage(lb->GetHandle(), WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(lb->GetTopIndex(), 3);
}

TEST_F(ListCalendarTest, IntegralHeightKeepsWholeItemsInTheClientArea) {
  auto* lb = MakeList({u"a", u"b", u"c"});
  lb->SetIntegralHeight(true);
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(11);
  lb->SetHeight(11 * 3 + 4 + 7);
  // The height asked for is 44. With a frame of 4 the client area would be 40, cut to three items
  // or 33, and (11 - 4) / 11 adds nothing below; without a frame a fourth item fits and the result
  // is 44.
  int nc = lb->GetHeight() - lb->GetClientHeight();
  EXPECT_EQ(lb->GetClientHeight() % 11, 0);
  EXPECT_EQ(lb->GetClientHeight(), 33 + (4 + 7 - nc) / 11 * 11);
  // Without integral height the height is taken as given.
  auto* free = MakeList({u"a"});
  free->SetStyle(lbOwnerDrawFixed);
  free->SetItemHeight(11);
  free->SetHeight(40);
  EXPECT_EQ(free->GetHeight(), 40);
}

TEST_F(ListCalendarTest, SelectStringTakesTheFirstItemBeginningWithTheTextIgnoringCase) {
  auto* lb = MakeList({u"Chile", u"China", u"Macao", u"chad"});
  HWND h = lb->GetHandle();
  struct Case {
    const char16_t* text;
    // The search begins after this index and wraps round: from 1, "ch" passes over China and finds
    // chad at 3; from 3 it comes round to Chile at 0.
    int from;
    LRESULT want;
  } cases[] = {
      {u"chi", -1, 0}, {u"CHIN", -1, 1}, {u"ma", -1, 2}, {u"hin", -1, LB_ERR}, {u"ch", 1, 3}, {u"ch", 3, 0},
  };
  for (const Case& c : cases) {
    // Clears the hit of the case before; the miss on "hin" follows one that selects 2 and must
    // show -1.
    lb->SetItemIndex(-1);
    LRESULT got = SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(c.from), reinterpret_cast<LPARAM>(c.text));
    // The copy takes three units. In a two-letter text the third is the terminator, so a text
    // needs at least two letters.
    EXPECT_EQ(got, c.want) << std::string(c.text, c.text + 3).c_str();
    EXPECT_EQ(lb->GetItemIndex(), c.want == LB_ERR ? -1 : static_cast<int>(c.want));
  }
}

// Records the calendar's notifications as they come back to it.
class RecordingCalendar : public TMonthCalendar {
 public:
  using TMonthCalendar::TMonthCalendar;
  std::vector<UINT> codes;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_NOTIFY) codes.push_back(reinterpret_cast<const NMHDR*>(m.LParam)->code);
    TMonthCalendar::Dispatch(m);
  }
};

class CalendarTest : public ListCalendarTest {
 protected:
  // The 100 by 100 bounds are only a start, since automatic sizing replaces them; the run until
  // idle settles that before a test asks for rectangles.
  RecordingCalendar* MakeCalendar() {
    auto* c = new RecordingCalendar(form);
    c->SetParent(form);
    c->SetBounds(10, 10, 100, 100);
    c->SetAutoSize(true);
    c->SetDate(EncodeDate(2026, 2, 14));
    HeadlessHost::RunUntilIdle();
    return c;
  }
};

TEST_F(CalendarTest, AutoSizeShowsTheWholeMonth) {
  auto* c = MakeCalendar();
  TRect need;
  SendMessage(c->GetHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  EXPECT_EQ(c->GetClientWidth(), need.Width());
  EXPECT_EQ(c->GetClientHeight(), need.Height());
  // Every day of February 2026 has a cell inside the client area.
  for (int d = 1; d <= 28; ++d) {
    TRect r = c->DayRect(EncodeDate(2026, 2, d));
    ASSERT_FALSE(r.IsEmpty()) << d;
    EXPECT_LE(r.Bottom, c->GetClientHeight());
  }
  // 1 February 2026 is a Sunday: a whole week of January comes before it.
  EXPECT_EQ(c->DayRect(EncodeDate(2026, 1, 25)).Left, c->DayRect(EncodeDate(2026, 2, 1)).Left);
  EXPECT_LT(c->DayRect(EncodeDate(2026, 1, 25)).Top, c->DayRect(EncodeDate(2026, 2, 1)).Top);
  // A day the page does not show has an empty rectangle, which the tests below use to tell which
  // page is open.
  EXPECT_TRUE(c->DayRect(EncodeDate(2026, 4, 20)).IsEmpty());
}

TEST_F(CalendarTest, AClickOnADaySelectsItAndNotifiesThroughCnNotify) {
  auto* c = MakeCalendar();
  int changes = 0;
  c->OnChange = [&](TObject*) { ++changes; };
  TRect r = c->DayRect(EncodeDate(2026, 2, 20));
  HeadlessHost::Click(c, r.Left + 3, r.Top + 3);
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 2, 20));
  EXPECT_EQ(changes, 1);
  // One click sends two notifications in this order, yet OnChange runs once.
  EXPECT_EQ(c->codes, (std::vector<UINT>{MCN_SELCHANGE, MCN_SELECT}));
  SYSTEMTIME st;
  SendMessage(c->GetHandle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
  EXPECT_EQ(st.wYear * 10000 + st.wMonth * 100 + st.wDay, 20260220);
  EXPECT_EQ(st.wDayOfWeek, 5);  // a Friday
  // A greyed day of the next month selects it and turns the page.
  r = c->DayRect(EncodeDate(2026, 3, 2));
  HeadlessHost::Click(c, r.Left + 3, r.Top + 3);
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 3, 2));
  EXPECT_FALSE(c->DayRect(EncodeDate(2026, 3, 31)).IsEmpty());
  // A press off the days and a release on one selects nothing.
  HeadlessHost::MouseDown(c, 1, 1);
  r = c->DayRect(EncodeDate(2026, 3, 10));
  HeadlessHost::MouseUp(c, r.Left + 3, r.Top + 3);
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 3, 2));
  // Two clicks gave two codes each; the press that began off the days added none.
  EXPECT_EQ(c->codes.size(), 4u);
}

TEST_F(CalendarTest, ArrowsAndKeysTurnThePagesAndMoveTheSelection) {
  auto* c = MakeCalendar();
  TRect next = c->ArrowRect(true), prev = c->ArrowRect(false);
  HeadlessHost::Click(c, (next.Left + next.Right) / 2, (next.Top + next.Bottom) / 2);
  EXPECT_FALSE(c->DayRect(EncodeDate(2026, 3, 31)).IsEmpty());
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 2, 14));  // turning a page selects nothing
  HeadlessHost::Click(c, (prev.Left + prev.Right) / 2, (prev.Top + prev.Bottom) / 2);
  HeadlessHost::Click(c, (prev.Left + prev.Right) / 2, (prev.Top + prev.Bottom) / 2);
  // One page forward and two back lead to January. The February page begins at 25 January, so 1
  // January shows that the page has turned.
  EXPECT_FALSE(c->DayRect(EncodeDate(2026, 1, 1)).IsEmpty());
  c->SetFocus();
  HeadlessHost::KeyPress(VK_DOWN);
  // Down adds a week to the selected day, 14 to 21, although the page on view is January.
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 2, 21));
  HeadlessHost::KeyPress(VK_LEFT);
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 2, 20));
  // An impossible date is refused.
  SYSTEMTIME bad;
  bad.wYear = 2026;
  bad.wMonth = 2;
  bad.wDay = 30;
  EXPECT_EQ(SendMessage(c->GetHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&bad)), 0);
  EXPECT_EQ(c->GetDate(), EncodeDate(2026, 2, 20));
}

TEST_F(CalendarTest, TheSelectedDayIsPaintedHighlighted) {
  auto* c = MakeCalendar();
  TRect r = c->DayRect(EncodeDate(2026, 2, 14));
  long long sel = HeadlessHost::PixelAt(c, r.Left + 1, r.Top + 1);
  TRect o = c->DayRect(EncodeDate(2026, 2, 17));
  long long other = HeadlessHost::PixelAt(c, o.Left + 1, o.Top + 1);
  EXPECT_NE(sel, other);
  EXPECT_EQ(other, 0xFFFFFF);
}

}  // namespace
