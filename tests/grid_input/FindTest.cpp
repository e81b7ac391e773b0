/*
 * Presses Find Next in the grid's real find dialog and checks which row becomes current. Each
 * search starts from the grid's current cell and moves it, so within a test one result is the
 * starting point of the next. A search that finds nothing, or whose move is refused, shows only as
 * an unchanged row.
 */
#include "controls/VeltDialogs.h"
#include "grid/GridFixture.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"

using namespace velt;
using velt::testing::GridFixture;

class FindTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Show();
    Resize(8, 3);
    // Row 2 contains "ab" while rows 3 and 5 equal it, which separates contained from whole-word
    // matches. Rows 6 and 7 differ only in their middle letter.
    const char16_t* Texts[] = {u"Apple", u"banana", u"abc", u"ab", u"CHERRY pie", u"ab", u"a?b", u"a\u011Fb"};
    for (int R = 0; R < 8; ++R) Grid->Cells(R, 1)->SetText(Texts[R]);
    Grid->Cells(2, 2)->SetText(u"elsewhere");
    Grid->SetRow(0);
    Grid->SetCol(1);
  }
  // Opens the grid's find dialog with Text and Options and presses its
  // "Find Next" button, as a user does; the dialog is closed again.
  int Find(const char* Text, TFindOptions Options) {
    // This path hands the text over as narrow characters; FindTyped is the one that sends UTF-16
    // through the edit box.
    TVeltFindDialog* D = Grid->GetFindDialog();
    D->SetFindText(Text);
    D->SetOptions(Options);
    EXPECT_TRUE(D->Execute());
    plat::SendMessage(plat::GetDlgItem(D->GetFindHandle(), plat::IDOK), plat::BM_CLICK, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    D->CloseDialog();
    plat::HeadlessHost::RunUntilIdle();
    return Grid->ViewState().Row();
  }
  // The same with Text typed into the dialog's find box.
  int FindTyped(const plat::UnicodeString& Text, TFindOptions Options) {
    TVeltFindDialog* D = Grid->GetFindDialog();
    // Emptied first, so that the box holds nothing but the typed text.
    D->SetFindText("");
    D->SetOptions(Options);
    EXPECT_TRUE(D->Execute());
    plat::HWND Box = plat::GetDlgItem(D->GetFindHandle(), plat::edt1);
    EXPECT_NE(Box, nullptr);
    plat::SetFocus(Box);
    plat::HeadlessHost::TypeText(Text);
    plat::SendMessage(plat::GetDlgItem(D->GetFindHandle(), plat::IDOK), plat::BM_CLICK, 0, 0);
    plat::HeadlessHost::RunUntilIdle();
    D->CloseDialog();
    plat::HeadlessHost::RunUntilIdle();
    return Grid->ViewState().Row();
  }
  static TFindOptions Down() { return TFindOptions{frDown}; }
};

TEST_F(FindTest, SearchesTheCurrentColumnDownAndUpWithoutWrapping) {
  EXPECT_EQ(Find("ab", Down()), 2) << "contained, without case";
  EXPECT_EQ(Find("ab", Down()), 3);
  EXPECT_EQ(Find("ab", Down()), 5);
  EXPECT_EQ(Find("ab", Down()), 5) << "no wrap-around at the end";
  // Without frDown the search runs upwards, here from row 5 to row 0.
  EXPECT_EQ(Find("apple", TFindOptions{}), 0) << "upwards";
  EXPECT_EQ(Find("apple", TFindOptions{}), 0) << "nothing above row 0";
  EXPECT_EQ(Find("elsewhere", Down()), 0) << "another column is not searched";
  EXPECT_EQ(Grid->ViewState().Col(), 1);
}

TEST_F(FindTest, CaseAndWholeWord) {
  EXPECT_EQ(Find("cherry", Down()), 4);
  // The search before left the grid on row 4; only from above can a downward search reach that row
  // again.
  Grid->SetRow(0);
  EXPECT_EQ(Find("cherry", TFindOptions{frDown, frMatchCase}), 0) << "case matters";
  EXPECT_EQ(Find("CHERRY", TFindOptions{frDown, frMatchCase}), 4);
  Grid->SetRow(0);
  EXPECT_EQ(Find("ab", TFindOptions{frDown, frWholeWord}), 3) << "\"ab\" does not match \"abc\"";
  // Starts from row 3, the previous result, so the next whole match is row 5.
  EXPECT_EQ(Find("AB", TFindOptions{frDown, frWholeWord}), 5);
  EXPECT_EQ(Find("", Down()), 5) << "an empty text is found nowhere";
}

TEST_F(FindTest, TextsAreComparedInUtf16) {
  // "a\u011Fb" has a letter outside the ANSI code page; it must not turn
  // into "a?b".
  EXPECT_EQ(Find("a?b", Down()), 6);
  EXPECT_EQ(Find("a?b", Down()), 6) << "the other text is not a match";
  // Typed into the dialog, the letter outside the code page stays itself.
  Grid->SetRow(0);
  EXPECT_EQ(FindTyped(u"a\u011Fb", Down()), 7);
  Grid->SetRow(0);
  EXPECT_EQ(FindTyped(u"A\u011EB", Down()), 7) << "without case";
  EXPECT_EQ(Grid->GetFindDialog()->GetFindTextW(), u"A\u011EB");
  Grid->SetRow(0);
  // The handler replaces the text of row 3 only as it is read; the cell itself still stores "ab".
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    if (Row == 3 && Col == 1) Text = u"\u4E2D\u6587";
  };
  // The four bytes are the handler's two characters in GBK, two bytes each.
  EXPECT_EQ(Find("\xD6\xD0\xCE\xC4", Down()), 3) << "the text passes through OnGetText; GBK find text";
}

TEST_F(FindTest, HiddenRowsArePassedOver) {
  // Rows 2 and 3 would be the first two matches. One is hidden and the other has no height, which
  // leaves row 5.
  Grid->SetRowVisible(2, false);
  Grid->SetRowHeight(3, 0);
  int Entered = 0;
  Grid->OnAfterEnterCell = [&](plat::TObject*, int, int) { ++Entered; };
  EXPECT_EQ(Find("ab", Down()), 5) << "rows of height 0 are never found";
  EXPECT_EQ(Grid->ViewState().Col(), 1);
  // One jump enters one cell; the rows passed over raise no event.
  EXPECT_EQ(Entered, 1);
  EXPECT_EQ(Grid->Cells(Grid->ViewState().Row(), 1)->GetText(), u"ab");
}

TEST_F(FindTest, NothingHappensWithoutACurrentCellOrWhenRefused) {
  Grid->SetRow(-1);
  EXPECT_EQ(Find("ab", Down()), -1);
  Grid->SetRow(0);
  Grid->SetCol(1);
  // The match in row 2 is refused on entry, so the current row stays 0.
  Grid->OnBeforeEnterCell = [](plat::TObject*, int, int, bool& Can) { Can = false; };
  EXPECT_EQ(Find("ab", Down()), 0) << "a refused move stays";
}
