// The grid's in-cell buttons: their look and hit areas, spin stepping (also
// past 32 bits), the held spin button on the test clock, the grid's own pick
// list and calendar, and which cells may be edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/PopupListbox.h"
#include "grid/edit/PopupMonthCalendar.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/DateUtils.h"

namespace velt::testing {
namespace {

using plat::TPoint;
using plat::TRect;

class CellButtonsTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(30, 4);
    TVeltGridOptions O = Grid->GetOptions();
    O.Include(vgoEditing);
    O.Include(vgoAlwaysShowButton);
    Grid->SetOptions(O);
    Show();
  }
  void TearDown() override {
    // Tests here move the clock: one more message retrieved now keeps the
    // last message time current for the tests that follow.
    plat::PostMessage(Grid->GetHandle(), plat::WM_NULL, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    GridFixture::TearDown();
  }
  // Paints with a grid member onto a white bitmap and returns it.
  template <class F>
  std::unique_ptr<plat::TBitmap> Painted(F&& Paint) {
    auto B = std::make_unique<plat::TBitmap>();
    B->SetWidth(100);
    B->SetHeight(40);
    B->GetCanvas()->GetBrush()->SetColor(plat::clWhite);
    B->GetCanvas()->FillRect(TRect(0, 0, 100, 40));
    Paint(B->GetCanvas());
    return B;
  }
  static plat::TColor Px(plat::TBitmap* B, int X, int Y) { return B->GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; }
  TCellInfo* Spin(int Row, const char16_t* Text, double Increment, TValueType Type) {
    TCellInfo* C = Grid->Cells(Row, 1);
    C->SetCellType(ctSpinEdit);
    C->SetValueType(Type);
    C->SetIncrement(Increment);
    C->SetText(Text);
    return C;
  }
  const plat::TColor Face = plat::ColorToRGB(plat::clBtnFace), Shadow = plat::ColorToRGB(plat::clBtnShadow);
};

TEST_F(CellButtonsTest, ButtonAreasFollowTheCellsRightEdge) {
  const int W = Grid->Popups().ButtonWidth();
  const TRect Cell(10, 20, 90, 40);
  struct Case {
    TPoint P;
    bool Button, Spin, Up;
  } Cases[] = {
      {{89, 39}, true, true, false},           // bottom-right corner, inside both
      {{90, 30}, false, false, false},         // the right edge is outside
      {{90 - W, 30}, false, true, true},       // the spin column is one pixel wider
      {{91 - W, 30}, true, true, true},        //
      {{89, 20}, false, false, false},         // the cell's top line is no button
      {{89, 21}, true, true, true},            //
      {{89, 30}, true, true, true},            // the middle row belongs to the upper button
      {{89, 31}, true, true, false},           //
  };
  for (const Case& C : Cases) {
    bool Up = true, Down = true;
    EXPECT_EQ(Grid->OverCellButton(Cell, C.P), C.Button) << C.P.X << "," << C.P.Y;
    EXPECT_EQ(Grid->OverCellSpinButton(Cell, C.P, Up, Down), C.Spin) << C.P.X << "," << C.P.Y;
    EXPECT_EQ(Up, C.Spin && C.Up);
    EXPECT_EQ(Down, C.Spin && !C.Up);
  }
}

TEST_F(CellButtonsTest, ButtonsShowTheirArrowSquaresAndPressedEdges) {
  const int W = Grid->Popups().ButtonWidth();
  const TRect Cell(0, 0, 80, 20);
  const TRect B = Grid->Popups().CellButtonRect(Cell);
  // The face: one pixel in on each side, light top-left, dark bottom-right.
  const int L = B.Left + 1, T = B.Top, R = B.Right - 2, Bt = B.Bottom - 2;
  for (bool Pressed : {false, true}) {
    auto Bmp = Painted([&](plat::TCanvas* C) { Grid->PaintButton(C, Cell, esPickList, Pressed); });
    EXPECT_EQ(Px(Bmp.get(), L, T + 3), Pressed ? Shadow : 0xC0C0C0u) << Pressed;
    EXPECT_EQ(Px(Bmp.get(), L + 3, T), Pressed ? Shadow : 0xC0C0C0u);
    EXPECT_EQ(Px(Bmp.get(), R, T + 3), Pressed ? 0xC0C0C0u : Shadow);
    EXPECT_EQ(Px(Bmp.get(), L + 3, Bt), Pressed ? 0xC0C0C0u : Shadow);
    EXPECT_EQ(Px(Bmp.get(), B.Left, T + 3), 0xFFFFFFu);  // outside the face
    // The arrow: 7 black pixels on its top row, the tip one row above the
    // bottom of its 7 x 4 cell, fuchsia never shows.
    const int FW = B.Width() - 2, FH = B.Height() - 1;
    const int AX = L + (FW - 7) / 2 + 1 + Pressed, AY = T + (FH - 4) / 2 + 1 + Pressed;
    for (int X = AX; X < AX + 7; ++X) EXPECT_EQ(Px(Bmp.get(), X, AY), 0u) << X;
    EXPECT_EQ(Px(Bmp.get(), AX + 3, AY + 3), 0u);
    EXPECT_EQ(Px(Bmp.get(), AX, AY + 3), Face);
    EXPECT_EQ(Px(Bmp.get(), AX - 1, AY), Face);
  }
  auto Bmp = Painted([&](plat::TCanvas* C) { Grid->PaintButton(C, Cell, esEllipsis, false); });
  const int Side = std::max(1, W >> 3), MX = L + ((B.Width() - 2) >> 1) - 1, MY = T + ((B.Height() - 1) >> 1) - 1;
  for (int K = -1; K <= 1; ++K) {
    EXPECT_EQ(Px(Bmp.get(), MX + K * 2 * Side, MY), 0u) << K;
    EXPECT_EQ(Px(Bmp.get(), MX + K * 2 * Side + Side, MY), Face) << K;
  }
  // esSimple paints nothing.
  Bmp = Painted([&](plat::TCanvas* C) { Grid->PaintButton(C, Cell, esSimple, true); });
  EXPECT_EQ(Px(Bmp.get(), B.Left + 3, B.Top + 3), 0xFFFFFFu);
}

TEST_F(CellButtonsTest, SpinButtonsShowTwoTrianglesAndTheirOwnPressedState) {
  const TRect Cell(0, 0, 80, 21);
  const TRect S = Grid->Popups().CellSpinButtonRect(Cell);
  const int M = S.Top + S.Height() / 2;
  const int CX = S.Left + S.Width() / 2, UpCY = S.Top + (M - S.Top) / 2, DownCY = M + (M - S.Top) / 2;
  auto Bmp = Painted([&](plat::TCanvas* C) { Grid->PaintSpinButton(C, Cell, false, true); });
  EXPECT_EQ(Px(Bmp.get(), CX, UpCY - 1), 0u);      // the up triangle's tip
  EXPECT_EQ(Px(Bmp.get(), CX, UpCY - 2), Face);
  EXPECT_EQ(Px(Bmp.get(), CX - 2, UpCY + 1), 0u);  // its base
  EXPECT_EQ(Px(Bmp.get(), CX, DownCY + 1), 0u);    // the down triangle's tip
  EXPECT_EQ(Px(Bmp.get(), CX, DownCY + 2), Face);
  // Up raised (light top-left), down pressed (dark top-left).
  EXPECT_EQ(Px(Bmp.get(), S.Left + 1, S.Top + 2), 0xC0C0C0u);
  EXPECT_EQ(Px(Bmp.get(), S.Left + 1, M + 2), Shadow);
}

TEST_F(CellButtonsTest, SpinValuesStepByTheValueType) {
  struct Case {
    TValueType Type;
    const char16_t* Text;
    double Increment;
    bool Up;
    const char16_t* Want;
  } Cases[] = {
      {vtInteger, u"7", 1, true, u"8"},
      {vtInteger, u"7", 1, false, u"6"},
      {vtInteger, u"2", 0.5, true, u"2"},  // 2.5 goes to the even 2
      {vtInteger, u"3", 0.5, true, u"4"},  // 3.5 goes to 4
      {vtFloat, u"not a number", 1, true, u"1"},
      {vtFloat, u"1.5", 0.25, true, u"1.75"},
      {vtInteger, u"2147483647", 1, true, u"2147483648"},  // goes on past 32 bits
      {vtNegInt, u"-2147483648", 1, false, u"-2147483649"},
      {vtWord, u"", 3, true, u"3"},
      {vtInteger, u"9223372036854775807", 1, true, u"9223372036854775807"},  // held at the 64-bit edge
  };
  for (const Case& C : Cases) {
    TCellInfo* Cell = Spin(0, C.Text, C.Increment, C.Type);
    if (C.Up)
      Grid->IncCellText(Cell);
    else
      Grid->DecCellText(Cell);
    EXPECT_EQ(Cell->GetText(), C.Want) << plat::UnicodeToUtf8(C.Text);
  }
}

TEST_F(CellButtonsTest, AHeldSpinButtonStepsAtOnceThenEvery100MsUntilReleased) {
  TCellInfo* Cell = Spin(2, u"5", 2, vtInteger);
  // The left button goes down outside the grid, so only the press below
  // acts on the cell; its release is lost to the grid.
  plat::HeadlessHost::MouseDown(Form, 5, 470);
  Grid->Popups().BeginSpinPress(2, 1, true);
  EXPECT_EQ(Cell->GetText(), u"7");
  Advance(100);
  EXPECT_EQ(Cell->GetText(), u"9");
  Advance(100);
  EXPECT_EQ(Cell->GetText(), u"11");
  plat::HeadlessHost::MouseUp(Form, 5, 470);
  Advance(100);  // the tick finds the button up and ends the press
  Advance(500);
  EXPECT_EQ(Cell->GetText(), u"11");
  EXPECT_FALSE(Grid->Popups().Pressed());
  // Cancel mode ends a press too.
  plat::HeadlessHost::MouseDown(Form, 5, 470);
  Grid->Popups().BeginSpinPress(2, 1, false);
  EXPECT_EQ(Cell->GetText(), u"9");
  plat::SendMessage(Grid->GetHandle(), plat::WM_CANCELMODE, 0, 0);
  Advance(300);
  EXPECT_EQ(Cell->GetText(), u"9");
  plat::HeadlessHost::MouseUp(Form, 5, 470);
  // A read-only cell is not stepped.
  Cell->SetReadOnly(true);
  plat::HeadlessHost::MouseDown(Form, 5, 470);
  Grid->Popups().BeginSpinPress(2, 1, true);
  Advance(200);
  EXPECT_EQ(Cell->GetText(), u"9");
  plat::HeadlessHost::MouseUp(Form, 5, 470);
}

// The same held press made with the mouse on the cell's spin buttons: the
// upper half steps up at once and every 100 ms until the button comes up,
// the lower half down; a read-only cell is not stepped, and the cells
// around keep their texts.
TEST_F(CellButtonsTest, TheSpinButtonHeldWithTheMouseStepsUntilReleased) {
  TCellInfo* Cell = Spin(2, u"5", 2, vtInteger);
  Grid->Cells(1, 1)->SetText(u"above");
  Grid->Cells(3, 1)->SetText(u"below");
  const TRect S = Grid->Popups().CellSpinButtonRect(CellRect(2, 1));
  const int X = S.Left + S.Width() / 2, Up = S.Top + S.Height() / 4, Down = S.Bottom - S.Height() / 4;
  plat::HeadlessHost::MouseDown(Grid, X, Up);
  EXPECT_EQ(Cell->GetText(), u"7");
  Advance(100);
  EXPECT_EQ(Cell->GetText(), u"9");
  Advance(100);
  EXPECT_EQ(Cell->GetText(), u"11");
  plat::HeadlessHost::MouseUp(Grid, X, Up);
  Advance(500);
  EXPECT_EQ(Cell->GetText(), u"11");
  EXPECT_FALSE(Grid->Popups().Pressed());
  plat::HeadlessHost::MouseDown(Grid, X, Down);
  EXPECT_EQ(Cell->GetText(), u"9");
  plat::HeadlessHost::MouseUp(Grid, X, Down);
  Advance(500);
  EXPECT_EQ(Cell->GetText(), u"9");
  Cell->SetReadOnly(true);
  plat::HeadlessHost::MouseDown(Grid, X, Up);
  Advance(200);
  plat::HeadlessHost::MouseUp(Grid, X, Up);
  EXPECT_EQ(Cell->GetText(), u"9");
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"above");
  EXPECT_EQ(Grid->Cells(3, 1)->GetText(), u"below");
}

TEST_F(CellButtonsTest, CellCanEditByObjectTypeAndOptions) {
  Grid->Columns(0)->SetCellType(ctCheckBox);
  EXPECT_FALSE(Grid->CellCanEdit(1, 0));  // no object in a check-box column
  EXPECT_EQ(Grid->PeekCell(1, 0), nullptr);
  Grid->Cells(1, 2)->SetCellType(ctHyperLink);
  EXPECT_TRUE(Grid->CellCanEdit(1, 2));  // an existing hyperlink cell
  EXPECT_TRUE(Grid->CellCanEdit(3, 3));  // a plain position: its object is made
  EXPECT_NE(Grid->PeekCell(3, 3), nullptr);
  Grid->Cells(4, 3)->SetReadOnly(true);
  EXPECT_FALSE(Grid->CellCanEdit(4, 3));
  EXPECT_FALSE(Grid->CellCanEdit(-1, 0));
  EXPECT_FALSE(Grid->CellCanEdit(0, 4));
  TVeltGridOptions O = Grid->GetOptions();
  O.Exclude(vgoEditing);
  Grid->SetOptions(O);
  EXPECT_FALSE(Grid->CellCanEdit(5, 3));
  EXPECT_EQ(Grid->PeekCell(5, 3), nullptr);
}

class PopupListTest : public CellButtonsTest {
 protected:
  TCellInfo* Combo(int Row, std::initializer_list<const char16_t*> Items, const char16_t* Text) {
    TCellInfo* C = Grid->Cells(Row, 2);
    C->SetCellType(ctCombo);
    C->SetDirectInput(false);
    for (auto I : Items) C->GetItems()->Add(I);
    C->SetText(Text);
    return C;
  }
  TPopupEditListbox* Drop(int Row) {
    Grid->InitPopupList(Row, 2);
    Grid->DropDownPopupList();
    plat::HeadlessHost::RunUntilIdle();
    return Grid->Popups().PickList();
  }
  void GridKey(plat::UINT Msg, plat::WORD Key) { plat::SendMessage(Grid->GetHandle(), Msg, Key, 0); }
};

TEST_F(PopupListTest, TheListDropsUnderItsCellShowingAtMostItsRows) {
  Combo(1, {u"China", u"Chile", u"Macao"}, u"chile");
  TPopupEditListbox* L = Drop(1);
  ASSERT_TRUE(Grid->Popups().ListVisible());
  EXPECT_TRUE(plat::IsWindowVisible(L->GetHandle()));
  EXPECT_EQ(L->GetItemIndex(), 1);  // the text found ignoring case
  const int IH = L->GetItemHeight();
  EXPECT_EQ(L->GetClientHeight(), 3 * IH);
  TRect Screen;
  plat::GetWindowRect(L->GetHandle(), &Screen);
  TRect CR = CellRect(1, 2);
  EXPECT_EQ(Screen.TopLeft(), Grid->ClientToScreen(TPoint(CR.Left, CR.Bottom)));
  EXPECT_GE(Screen.Width(), CR.Width());
  GridKey(plat::WM_KEYDOWN, plat::VK_ESCAPE);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_FALSE(plat::IsWindowVisible(L->GetHandle()));
  // Twenty items show seven rows.
  TCellInfo* Many = Combo(2, {}, u"");
  for (int I = 0; I < 20; ++I) Many->GetItems()->Add(plat::IntToStr(I));
  L = Drop(2);
  EXPECT_EQ(L->GetClientHeight(), 7 * L->GetItemHeight());
  EXPECT_EQ(L->GetItemIndex(), -1);
}

TEST_F(PopupListTest, ANearTheBottomCellOpensItsListAbove) {
  Combo(0, {u"a", u"b"}, u"");
  TRect Screen;
  plat::GetWindowRect(Drop(0)->GetHandle(), &Screen);
  const int ListHeight = Screen.Height();
  Grid->CloseUp(false);
  Form->SetTop(plat::GetSystemMetrics(plat::SM_CYSCREEN) - 200);
  // The first row whose list no longer fits below it.
  int Row = 0;
  while (Grid->ClientToScreen(TPoint(0, CellRect(Row, 2).Bottom)).Y + ListHeight <=
         plat::GetSystemMetrics(plat::SM_CYSCREEN))
    ++Row;
  ASSERT_LT(Row, 20);
  Combo(Row, {u"a", u"b"}, u"");
  TPopupEditListbox* L = Drop(Row);
  plat::GetWindowRect(L->GetHandle(), &Screen);
  EXPECT_EQ(Screen.Bottom, Grid->ClientToScreen(CellRect(Row, 2).TopLeft()).Y);
  // A row higher it opens below.
  Grid->CloseUp(false);
  Combo(Row - 3, {u"a", u"b"}, u"");
  L = Drop(Row - 3);
  plat::GetWindowRect(L->GetHandle(), &Screen);
  EXPECT_EQ(Screen.Top, Grid->ClientToScreen(TPoint(0, CellRect(Row - 3, 2).Bottom)).Y);
}

TEST_F(PopupListTest, TypedLettersSearchWithinTwoSecondsAndEnterTakesTheItemQuietly) {
  TCellInfo* C = Combo(1, {u"Chile", u"China", u"Macao", u"中国", u"中华"}, u"");
  int Events = 0;
  Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { ++Events; };
  Grid->OnChange = [&](plat::TObject*, int, int) { ++Events; };
  Grid->OnUpdateData = [&](plat::TObject*, int, int) { ++Events; };
  TPopupEditListbox* L = Drop(1);
  GridKey(plat::WM_CHAR, u'c');
  Advance(500);
  GridKey(plat::WM_CHAR, u'H');
  Advance(500);
  GridKey(plat::WM_CHAR, u'i');
  GridKey(plat::WM_CHAR, u'n');
  EXPECT_EQ(L->GetSearchText(), u"cHin");
  EXPECT_EQ(L->GetItemIndex(), 1);
  Advance(2001);  // a pause starts a new search
  GridKey(plat::WM_CHAR, u'm');
  EXPECT_EQ(L->GetSearchText(), u"m");
  EXPECT_EQ(L->GetItemIndex(), 2);
  Advance(2001);
  GridKey(plat::WM_CHAR, u'中');
  GridKey(plat::WM_CHAR, u'华');
  EXPECT_EQ(L->GetItemIndex(), 4);
  for (int I = 0; I < 40; ++I) GridKey(plat::WM_CHAR, u'x');
  EXPECT_EQ(L->GetSearchText().size(), 32u);
  GridKey(plat::WM_KEYDOWN, plat::VK_RETURN);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(C->GetText(), u"中华");
  EXPECT_EQ(Events, 0);
}

// Through real input: the in-cell button of the current cell drops the
// list; letters typed then search it (no editor opens, the list stays) and
// the wheel scrolls it, not the grid.
TEST_F(PopupListTest, LettersTypedAndTheWheelReachTheDroppedList) {
  TCellInfo* C = Combo(1, {u"Chile", u"China", u"Macao"}, u"");
  for (int I = 0; I < 20; ++I) C->GetItems()->Add(u"z" + plat::IntToStr(I));
  Grid->SetFocus();
  TRect B = Grid->Popups().CellButtonRect(CellRect(1, 2));
  plat::HeadlessHost::Click(Grid, B.Left + B.Width() / 2, B.Top + B.Height() / 2);
  plat::HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Grid->Popups().ListVisible());
  TPopupEditListbox* L = Grid->Popups().PickList();
  plat::HeadlessHost::TypeText(u"ma");
  EXPECT_TRUE(Grid->Popups().ListVisible());
  EXPECT_FALSE(Grid->GetEditorMode());
  EXPECT_EQ(L->GetSearchText(), u"ma");
  EXPECT_EQ(L->GetItemIndex(), 2);
  const int Top = L->GetTopIndex();
  plat::HeadlessHost::Wheel(Grid, B.Left, B.Top, -1);
  EXPECT_EQ(L->GetTopIndex(), Top + 3);
  EXPECT_EQ(Grid->Position(plat::SB_VERT), 0) << "the grid stays";
  EXPECT_TRUE(Grid->Popups().ListVisible());
  plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(C->GetText(), u"Macao");
}

TEST_F(PopupListTest, AcceptingWithNothingSelectedKeepsTheText) {
  TCellInfo* C = Combo(1, {u"one", u"two"}, u"other");
  TPopupEditListbox* L = Drop(1);
  EXPECT_EQ(L->GetItemIndex(), -1);
  Grid->CloseUp(true);
  EXPECT_EQ(C->GetText(), u"other");
  // A click on an item takes it; a release outside the list takes nothing.
  L = Drop(1);
  TRect R = L->ItemRect(1);
  plat::HeadlessHost::MouseMove(L, R.Left + 2, R.Top + 2);
  plat::HeadlessHost::MouseUp(L, R.Left + 2, R.Top + 2);
  EXPECT_EQ(C->GetText(), u"two");
  L = Drop(1);
  plat::HeadlessHost::MouseMove(L, 2, 2);
  plat::SetCapture(L->GetHandle());  // the drag that began on the button
  plat::HeadlessHost::MouseUp(L, -5, 2);
  EXPECT_FALSE(Grid->Popups().ListVisible());
  EXPECT_EQ(C->GetText(), u"two");
}

TEST_F(PopupListTest, ArrowKeysStepTheItemsAndStopAtTheEnds) {
  TCellInfo* C = Combo(1, {u"a", u"b", u"c"}, u"B");
  Drop(1);
  plat::WORD K = plat::VK_DOWN;
  Grid->DoPopupListKeyDown(K, {});
  EXPECT_EQ(C->GetText(), u"c");
  Grid->DoPopupListKeyDown(K, {});
  EXPECT_EQ(C->GetText(), u"c");  // the last item stays
  K = plat::VK_UP;
  for (int I = 0; I < 4; ++I) Grid->DoPopupListKeyDown(K, {});
  EXPECT_EQ(C->GetText(), u"a");
  EXPECT_EQ(K, plat::VK_UP);  // the key itself goes on
  C->SetReadOnly(true);
  K = plat::VK_DOWN;
  Grid->DoPopupListKeyDown(K, {});
  EXPECT_EQ(C->GetText(), u"a");
}

TEST_F(PopupListTest, OwnerDrawnListsUseTheGridsItemEvents) {
  Combo(1, {u"a", u"bb", u"ccc"}, u"");
  std::vector<int> Drawn;
  Grid->OnDrawComboItem = [&](plat::TWinControl*, int I, TRect, plat::TOwnerDrawState) { Drawn.push_back(I); };
  Grid->OnMeasureComboItem = [&](plat::TWinControl*, int I, int& H) { H = 10 + I * 5; };
  TPopupEditListbox* L = Drop(1);
  EXPECT_EQ(L->GetStyle(), plat::lbOwnerDrawVariable);
  EXPECT_EQ(L->ItemRect(2).Top, 25);
  // Every item went to the grid's painter (the list reports to the grid
  // even though its window now hangs from the desktop).
  std::sort(Drawn.begin(), Drawn.end());
  Drawn.erase(std::unique(Drawn.begin(), Drawn.end()), Drawn.end());
  EXPECT_EQ(Drawn, (std::vector<int>{0, 1, 2}));
}

// Each case runs with the calendar dropped two ways: by the grid's own call,
// and by a click at the middle of the date cell's drop-down button (the
// grid always shows it here) as a user drops it.
class PopupCalendarTest : public CellButtonsTest {
 protected:
  enum TDrop { ByCall, ByButton };
  void Drop(TDrop How, int Row, int Col) {
    if (How == ByCall)
      Grid->Popups().DropDownPopupCalendar(Row, Col);
    else
      DropByButton(Row, Col);
  }
  void DropByButton(int Row, int Col) {
    const TRect B = Grid->Popups().CellButtonRect(CellRect(Row, Col));
    plat::HeadlessHost::Click(Grid, B.Left + B.Width() / 2, B.Top + B.Height() / 2);
    plat::HeadlessHost::RunUntilIdle();
  }
  void ClickedDayIsStored(TDrop How);
  void DroppedCalendarTakesTheKeys(TDrop How);
};

void PopupCalendarTest::ClickedDayIsStored(TDrop How) {
  TCellInfo* C = Grid->Cells(3, 1);
  C->SetCellType(ctDate);
  C->SetText(u"2026-02-14");
  int Updates = 0, SetTexts = 0;
  Grid->OnUpdateData = [&](plat::TObject*, int R, int Col) {
    EXPECT_EQ(R, 3);
    EXPECT_EQ(Col, 1);
    ++Updates;
  };
  Grid->OnSetText = [&](plat::TObject*, int, int, plat::UnicodeString&) { ++SetTexts; };
  std::vector<std::pair<int, int>> Changes;
  Grid->OnChange = [&](plat::TObject*, int R, int Col) { Changes.emplace_back(R, Col); };
  Drop(How, 3, 1);
  TPopupMonthCalendar* Cal = Grid->Popups().Calendar();
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  EXPECT_EQ(Cal->GetDate(), plat::EncodeDate(2026, 2, 14));
  TRect D = Cal->DayRect(plat::EncodeDate(2026, 2, 3));
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
  EXPECT_EQ(C->GetText(), u"2026-02-03");
  EXPECT_FALSE(Grid->Popups().CalendarVisible());
  EXPECT_FALSE(plat::IsWindowVisible(Cal->GetHandle()));
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(SetTexts, 0);
  EXPECT_EQ(Changes, (std::vector<std::pair<int, int>>{{3, 1}})) << "OnChange names the cell";
  // The same day again changes nothing and reports nothing.
  Drop(How, 3, 1);
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  D = Cal->DayRect(plat::EncodeDate(2026, 2, 3));
  plat::HeadlessHost::Click(Cal, D.Left + 3, D.Top + 3);
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(C->GetText(), u"2026-02-03");
  EXPECT_EQ(Grid->Cells(2, 1)->GetText(), u"") << "the cell above is untouched";
  EXPECT_EQ(Grid->Cells(4, 1)->GetText(), u"") << "the cell below is untouched";
}

TEST_F(PopupCalendarTest, AClickOnADayStoresItAsYearMonthDay) { ClickedDayIsStored(ByCall); }

TEST_F(PopupCalendarTest, TheCellsButtonDropsTheCalendarAndAClickedDayIsStored) {
  ClickedDayIsStored(ByButton);
}

// Up and Down a week, Left and Right a day; Enter takes the day into the
// cell, Esc closes without taking it. The grid's current cell stays where it
// was.
void PopupCalendarTest::DroppedCalendarTakesTheKeys(TDrop How) {
  TCellInfo* C = Grid->Cells(3, 1);
  C->SetCellType(ctDate);
  C->SetText(u"2026-02-14");
  Grid->SetFocusCell(3, 1);
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  Drop(How, 3, 1);
  TPopupMonthCalendar* Cal = Grid->Popups().Calendar();
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  for (plat::WORD K : {plat::VK_DOWN, plat::VK_DOWN, plat::VK_UP, plat::VK_LEFT, plat::VK_DOWN, plat::VK_RIGHT})
    plat::HeadlessHost::KeyPress(K);
  EXPECT_EQ(Cal->GetDate(), plat::EncodeDate(2026, 2, 28));
  EXPECT_TRUE(Grid->Popups().CalendarVisible());
  EXPECT_EQ(Grid->GetRow(), 3);
  EXPECT_EQ(Grid->GetCol(), 1);
  EXPECT_EQ(C->GetText(), u"2026-02-14");
  plat::HeadlessHost::KeyPress(plat::VK_RETURN);
  EXPECT_FALSE(Grid->Popups().CalendarVisible());
  EXPECT_EQ(C->GetText(), u"2026-02-28");
  EXPECT_FALSE(Grid->GetEditorMode()) << "Enter opens no editor";
  EXPECT_EQ(Grid->GetRow(), 3);
  // Esc closes it and keeps the text.
  Drop(How, 3, 1);
  ASSERT_TRUE(Grid->Popups().CalendarVisible());
  plat::HeadlessHost::KeyPress(plat::VK_UP);
  plat::HeadlessHost::KeyPress(plat::VK_ESCAPE);
  EXPECT_FALSE(Grid->Popups().CalendarVisible());
  EXPECT_FALSE(plat::IsWindowVisible(Cal->GetHandle()));
  EXPECT_EQ(C->GetText(), u"2026-02-28");
  // Closed, the arrows move the current cell again.
  plat::HeadlessHost::KeyPress(plat::VK_DOWN);
  EXPECT_EQ(Grid->GetRow(), 4);
}

TEST_F(PopupCalendarTest, TheDroppedCalendarTakesTheKeys) { DroppedCalendarTakesTheKeys(ByCall); }

TEST_F(PopupCalendarTest, TheCalendarDroppedByTheCellsButtonTakesTheKeys) {
  DroppedCalendarTakesTheKeys(ByButton);
}

TEST_F(PopupCalendarTest, AnUnreadableDateOpensOnToday) {
  Grid->Cells(4, 1)->SetCellType(ctDate);
  Grid->Cells(4, 1)->SetText(u"31st of never");
  Grid->Popups().DropDownPopupCalendar(4, 1);
  EXPECT_EQ(Grid->Popups().Calendar()->GetDate(), std::floor(plat::Date()));
  Grid->Popups().HideCalendar(false);
  DropByButton(4, 1);
  ASSERT_TRUE(Grid->Popups().CalendarVisible()) << "the cell's button";
  EXPECT_EQ(Grid->Popups().Calendar()->GetDate(), std::floor(plat::Date()));
  EXPECT_EQ(Grid->Cells(4, 1)->GetText(), u"31st of never") << "dropping changes nothing";
}

}  // namespace
}  // namespace velt::testing
