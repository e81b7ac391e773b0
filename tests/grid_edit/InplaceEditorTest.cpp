/*
 * Drives the grid's in-place text editor through a headless window and checks its text, its caret
 * and what the cell ends up storing. A test prepares a cell, opens the editor over it and then
 * works on it by key presses, by messages sent straight to its handle, or by clipboard text. Cell
 * properties are set before the editor opens, because it takes them over on opening. Pastes, keys
 * and characters are sent by separate routes, since a check on one route says nothing about the
 * others.
 */
#include "EditFixture.h"

#include "foundation/CellTypes.h"
#include "grid/edit/EditSession.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Ime.h"

namespace velt::testing {
namespace {

using plat::TShiftState;
using plat::UnicodeString;

class InplaceEditorTest : public EditFixture {
 protected:
  // Opens the editor on (R, C) holding Text.
  void Open(int R, int C, const UnicodeString& Text) {
    Grid->Cells(R, C)->SetText(Text);
    Focus(R, C);
    Grid->Edit();
    plat::HeadlessHost::RunUntilIdle();
    ASSERT_TRUE(EditorShown());
  }
  void Press(plat::WORD Vk, TShiftState Shift = {}) { plat::HeadlessHost::KeyPress(Vk, Shift); }
  // Sends WM_PASTE straight to the editor, so no key handling of the grid or the editor takes
  // part. The text goes in at the current selection, which a test sets beforehand with EM_SETSEL.
  void Paste(const UnicodeString& Text) {
    plat::Clipboard()->SetAsText(Text);
    plat::SendMessage(Editor()->GetHandle(), plat::WM_PASTE, 0, 0);
  }
};

TEST_F(InplaceEditorTest, PasteIsFilteredByTheValueTypeAsUtf16Text) {
  struct Case {
    TValueType Type;
    const char16_t* Paste;
    const char16_t* Result;
  } Cases[] = {
      {vtInteger, u"12a", u""},        {vtInteger, u"12", u"12"},
      {vtInteger, u"\uFF11\uFF12", u""},  // full-width digits are no digits
      {vtString, u"中文\t1", u"中文\t1"}, {vtFloat, u"1.5", u"1.5"},
      {vtFloat, u"1.5.", u""},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(K.Paste));
    // The editor is closed before the type changes, so each case opens it afresh for its own type.
    Grid->HideEditor();
    Grid->Cells(0, 0)->SetValueType(K.Type);
    Open(0, 0, u"");
    // A paste is taken whole or not at all: "12a" leaves the integer cell's editor empty, not at
    // "12".
    Paste(K.Paste);
    EXPECT_EQ(Editor()->GetText(), K.Result);
  }
}

TEST_F(InplaceEditorTest, ALongPasteIntoANumberIsFilteredAsTypedAtTheCaret) {
  // Digits pasted before the point of a cell of two decimals all go in;
  // behind the point only as many as the decimals allow, and a paste that
  // does not fit whole goes in not at all.
  Grid->Cells(0, 0)->SetValueType(vtFloat);
  // "12.5" has one decimal, so a limit of two leaves room for exactly one more digit behind the
  // point.
  Grid->Cells(0, 0)->SetDigits(2);
  const UnicodeString Digits(20000, u'7');
  Open(0, 0, u"12.5");
  // The caret stands between 1 and 2, so the 20000 digits land before the point, where the
  // decimals do not limit them.
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 1, 1);
  Paste(Digits);
  EXPECT_EQ(Editor()->GetText(), u"1" + Digits + u"2.5");
  Open(0, 0, u"12.5");
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 4, 4);
  Paste(Digits);
  EXPECT_EQ(Editor()->GetText(), u"12.5");
  // The caret is still at 4 after the refused paste, so this single digit becomes the second
  // decimal: "12.5" turns into "12.57".
  Paste(u"7");
  EXPECT_EQ(Editor()->GetText(), u"12.57");
  // A second sign or point anywhere in the paste refuses it whole.
  Open(0, 0, u"");
  // There is one point here with 20000 digits behind it, against the two decimals set above.
  Paste(Digits + u"." + Digits);
  EXPECT_EQ(Editor()->GetText(), u"");
  Paste(u"-" + Digits + u"-");
  EXPECT_EQ(Editor()->GetText(), u"");
  // One leading sign and two decimals fit, however long the part before the point is. The refused
  // pastes left the text empty, so this one starts from nothing.
  Paste(u"-" + Digits + u".25");
  EXPECT_EQ(Editor()->GetText(), u"-" + Digits + u".25");
}

// The same pastes by the user's keys: the editor opened with F2, the caret
// put with Home and the arrows, Ctrl+V, then Enter: the cell stores what was
// let in, and the cells around keep their texts.
TEST_F(InplaceEditorTest, ALongPasteByCtrlVIntoANumberIsStoredAsFiltered) {
  Grid->Cells(0, 0)->SetValueType(vtFloat);
  Grid->Cells(0, 0)->SetDigits(2);
  Grid->Cells(0, 1)->SetText(u"beside");
  Grid->Cells(1, 0)->SetText(u"below");
  const UnicodeString Digits(20000, u'7');
  struct TCase {
    const char* What;
    int Right;  // arrows right from the start
    UnicodeString Pasted, Stored;
  };
  // The last case pastes at the start of "12.5", so the point in the paste meets the one already
  // there, and the old text is stored unchanged.
  const TCase Cases[] = {
      {"before the point", 1, Digits, u"1" + Digits + u"2.5"},
      {"behind the point, too many", 4, Digits, u"12.5"},
      {"behind the point, one", 4, u"7", u"12.57"},
      {"a second point", 0, Digits + u"." + Digits, u"12.5"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    // The case before may have stored another text, so each round starts again from "12.5".
    Grid->Cells(0, 0)->SetText(u"12.5");
    Focus(0, 0);
    Key(plat::VK_F2);
    ASSERT_TRUE(EditorShown());
    Key(plat::VK_HOME);
    // An editor opened with F2 keeps Left and Right for its caret. From Home, 1 stands before the
    // 2 and 4 is the end of "12.5".
    for (int I = 0; I < C.Right; ++I) Key(plat::VK_RIGHT);
    plat::Clipboard()->SetAsText(C.Pasted);
    Press('V', TShiftState{plat::ssCtrl});
    plat::HeadlessHost::RunUntilIdle();
    Key(plat::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditorMode());
    EXPECT_EQ(Grid->Cells(0, 0)->GetText(), C.Stored);
    EXPECT_EQ(Grid->Cells(0, 1)->GetText(), u"beside");
    EXPECT_EQ(Grid->Cells(1, 0)->GetText(), u"below");
  }
}

TEST_F(InplaceEditorTest, AReadOnlyCellDropsEveryChangeButCtrlDeleteReachesTheGrid) {
  bool ReadOnly = false;
  // The handler only ever adds read-only, so a cell that is read-only by itself stays so. It reads
  // the flag at each call, which lets the test switch it while the editor is open.
  Grid->OnGetReadOnly = [&](plat::TObject*, int, int, bool& RO) { RO = RO || ReadOnly; };
  Open(1, 1, u"abc");
  // Set after opening: the editor has to ask again at each change and cannot rely on the answer it
  // got when it opened.
  ReadOnly = true;
  plat::WORD SeenByGrid = 0;
  Grid->OnKeyDown = [&](plat::TObject*, plat::WORD& K, TShiftState) { SeenByGrid = K; };
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 1, 1);
  Press(plat::VK_DELETE);
  Press(plat::VK_BACK);
  Press(plat::VK_INSERT, TShiftState{plat::ssShift});
  Press('V', TShiftState{plat::ssCtrl});
  Paste(u"zz");
  // WM_CHAR without a key press before it, so a refusal made only in the key handling would let
  // these through.
  for (char16_t Ch : std::u16string(u"q \u4E2D\uF8F5\uF8F6\uFF21")) plat::SendMessage(Editor()->GetHandle(), plat::WM_CHAR, Ch, 0);
  EXPECT_EQ(Editor()->GetText(), u"abc");
  // The presses above may have set this already; cleared, it shows only what Ctrl+Delete brings.
  SeenByGrid = 0;
  Press(plat::VK_DELETE, TShiftState{plat::ssCtrl});
  EXPECT_EQ(SeenByGrid, plat::VK_DELETE);
}

TEST_F(InplaceEditorTest, UpMovesTheCaretToTheStartUnlessTypingOpenedTheEditor) {
  Open(2, 1, u"hello");
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 3, 3);
  // From caret 3 in "hello", Up goes to 0 and Down to 5, the end, while the current row stays 2.
  Press(plat::VK_UP);
  EXPECT_EQ(Editor()->GetSelStart(), 0);
  EXPECT_EQ(Grid->ViewState().Row(), 2);
  Press(plat::VK_DOWN);
  EXPECT_EQ(Editor()->GetSelStart(), 5);
  EXPECT_EQ(Grid->ViewState().Row(), 2);
  // Opened by typing, the arrows move between cells.
  Grid->HideEditor();
  // Typing on the closed cell opens the editor with "x" in place of "hello". Down then commits it
  // and moves on to row 3.
  Type(u"x");
  Press(plat::VK_DOWN);
  EXPECT_EQ(Grid->ViewState().Row(), 3);
  EXPECT_EQ(Text(2, 1), u"x");
}

TEST_F(InplaceEditorTest, EnterInTheEditorTogglesBetweenAllSelectedAndTheCaretAtTheEnd) {
  Open(0, 1, u"text");
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 1, 1);
  Grid->EditSession().SetDoKeyExit(true);  // the grid leaves this Enter to the editor
  plat::SendMessage(Editor()->GetHandle(), plat::WM_CHAR, 13, 0);
  EXPECT_EQ(Editor()->GetSelStart(), 0);
  EXPECT_EQ(Editor()->GetSelLength(), 4);
  // Set again before the second Enter, so the test does not rest on the flag lasting beyond the
  // first.
  Grid->EditSession().SetDoKeyExit(true);
  plat::SendMessage(Editor()->GetHandle(), plat::WM_CHAR, 13, 0);
  EXPECT_EQ(Editor()->GetSelStart(), 4);
  EXPECT_EQ(Editor()->GetSelLength(), 0);
}

TEST_F(InplaceEditorTest, AClickIntoTheEditorRightAfterTheOpeningClickIsADoubleClick) {
  Open(1, 2, u"word");
  int Doubles = 0;
  Grid->OnDblClick = [&](plat::TObject*) { ++Doubles; };
  plat::TRect R = Grid->CellRect(1, 2);
  Advance(1000);  // a message time of 0 stands for no press
  // Through the queue, so that the press carries its message time.
  plat::PostMessage(Grid->GetHandle(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::MAKELPARAM(R.Left + 3, R.Top + 3));
  plat::PostMessage(Grid->GetHandle(), plat::WM_LBUTTONUP, 0, plat::MAKELPARAM(R.Left + 3, R.Top + 3));
  plat::HeadlessHost::RunUntilIdle();
  // The opening press went to the grid and this click goes to the editor, two different windows,
  // yet together they count as one double click.
  plat::HeadlessHost::Click(Editor(), 5, 5);
  EXPECT_EQ(Doubles, 1);
  // Past the double-click time the next click stands alone, and the count stays at 1.
  Advance(plat::GetDoubleClickTime() + 10);
  plat::HeadlessHost::Click(Editor(), 5, 5);
  EXPECT_EQ(Doubles, 1);
}

TEST_F(InplaceEditorTest, MovingToAnEmptyRectangleHidesTheEditor) {
  Open(0, 0, u"m");
  // Left and right are both 5: without width the rectangle is empty, although it is 25 high.
  Editor()->Move(plat::TRect(5, 5, 5, 30));
  EXPECT_FALSE(Editor()->Visible());
  Editor()->Move(plat::TRect(5, 5, 60, 30));
  EXPECT_TRUE(Editor()->Visible());
  EXPECT_TRUE(Editor()->PosEqual(plat::TRect(5, 5, 60, 30)));
}

TEST_F(InplaceEditorTest, TheEditorIsSetUpFromTheCell) {
  TCellInfo* Cell = Grid->Cells(3, 0);
  Cell->SetMaxLength(3);
  Cell->SetTextLMargin(10);
  Cell->SetTextRMargin(8);
  Cell->SetHorAlignment(plat::taRightJustify);
  Cell->SetBackColor(plat::clYellow);
  // The colour from this handler wins over the cell's own: the editor comes up aqua, not yellow.
  Grid->OnDrawCellColor = [](plat::TObject*, int, int, TColor& C) { C = plat::clAqua; };
  Open(3, 0, u"ab");
  EXPECT_EQ(Editor()->GetMaxLength(), 3);
  EXPECT_EQ(Editor()->GetColor(), plat::clAqua);
  EXPECT_EQ(Editor()->GetAlignment(), plat::taRightJustify);
  // The editor's margins are smaller than the cell's: 10 becomes 7 on the left, 8 becomes 4 on the
  // right.
  EXPECT_EQ(Editor()->GetLeftMargin(), 7);
  EXPECT_EQ(Editor()->GetRightMargin(), 4);
  plat::SendMessage(Editor()->GetHandle(), plat::EM_SETSEL, 2, 2);
  // Only "c" fits behind "ab". The cell shows "abc" without Enter, so typing reaches it while the
  // editor is still open.
  Type(u"cdef");
  EXPECT_EQ(Editor()->GetText(), u"abc");  // the length limit holds
  EXPECT_EQ(Text(3, 0), u"abc");
}

TEST_F(InplaceEditorTest, AMaskedCellTakesOnlyWhatItsMaskAllows) {
  // Three digits, a dash and two digits; the 1 keeps the dash in the text, and _ marks an open
  // place.
  Grid->Cells(4, 2)->SetMask(u"000-00;1;_");
  Open(4, 2, u"");
  // The letter is dropped and takes no place, so the 2 follows the 1. Of "345" below, 3 fills the
  // first group and the caret passes over the dash for 4 and 5.
  Type(u"1a2");
  EXPECT_EQ(Editor()->GetEditText(), u"12_-__");
  Type(u"345");
  EXPECT_EQ(Editor()->GetText(), u"123-45");
  Press(plat::VK_RETURN);
  EXPECT_EQ(Text(4, 2), u"123-45");
}

TEST_F(InplaceEditorTest, TheCaretIsTheSystemCaretInTheEditor) {
  Open(1, 0, u"abc");
  plat::CaretInfo C = plat::GetCaretInfo();
  EXPECT_EQ(C.owner, Editor()->GetHandle());
  EXPECT_TRUE(C.shown);
  Grid->HideEditor();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_NE(plat::GetCaretInfo().owner, Editor()->GetHandle());
}

TEST_F(InplaceEditorTest, TheInputMethodModeAndLayoutApplyWhenTheEditorTakesTheFocus) {
  Focus(0, 0);
  Grid->Edit();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(plat::ImeOpenFor(Editor()->GetHandle()));
  Grid->HideEditor();
  // Set while the editor is hidden, so they can take effect only when it gets the focus again. A
  // layout name that is not found falls back to the default one.
  Editor()->SetImeMode(plat::imClose);
  Editor()->SetImeName(u"no such layout");
  Focus(0, 1);
  Grid->Edit();
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(plat::GetImeMode(Editor()->GetHandle()), plat::imClose);
  EXPECT_FALSE(plat::ImeOpenFor(Editor()->GetHandle()));
  EXPECT_EQ(plat::ActiveKeyboardLayout(), plat::DefaultIme());
  // Composed text arrives as UTF-16 characters without keys.
  Grid->HideEditor();
  Focus(0, 2);
  // The first character opens the editor and the second must land behind it, or one of the two
  // would be missing from the cell.
  plat::InjectChar(u'中');
  plat::InjectChar(u'文');
  plat::HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Text(0, 2), u"中文");
}

}  // namespace
}  // namespace velt::testing
