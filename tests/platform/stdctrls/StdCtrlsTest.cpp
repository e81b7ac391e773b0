// The framework's edits, memos and list boxes over the system classes, on a
// headless form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/Forms.h"

using namespace plat;

namespace {

// Checks edits, memos, list boxes and reflected notifications on a shown form. Tests type, click
// or send window messages, then compare the control's properties with the state of the window
// behind it. Each control is created with the form as its owner, so deleting the form in TearDown
// frees it. The window system and the clipboard are reset before and after each test, so that
// neither carries state into the next one. Where a result depends on painting or on a recreated
// window, the queue is drained with RunUntilIdle before the check.
class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
    ResetWindowSystem();
    ResetClipboard();
  }
  static long long Pixel(TWinControl* c, int x, int y) { return HeadlessHost::PixelAt(c, x, y); }

  TForm* form = nullptr;
};

TEST_F(StdCtrlsTest, EditReportsChangesFromTypingAndFromText) {
  auto* e = new TEdit(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  int changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(GetClassName(e->GetHandle()), u"EDIT");
  e->SetFocus();
  HeadlessHost::TypeText(u"abc");
  EXPECT_EQ(e->GetText(), u"abc");
  // Typing reports once per character, three in all. SetText and SetSelText each report once for
  // the whole replacement, which gives 4 and then 5.
  EXPECT_EQ(changes, 3);
  e->SetText(u"xyz");
  EXPECT_EQ(changes, 4);
  e->SetSelStart(1);
  e->SetSelLength(1);
  EXPECT_EQ(e->GetSelText(), u"y");
  // Replacing the "y" at index 1 with two characters leaves the caret behind them, at 1 + 2 = 3,
  // with nothing selected.
  e->SetSelText(u"YY");
  EXPECT_EQ(e->GetText(), u"xYYz");
  EXPECT_EQ(e->GetSelStart(), 3);
  EXPECT_EQ(e->GetSelLength(), 0);
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(e->GetModified());
  // Undo takes back the replacement only; the text set before it, "xyz", comes back.
  e->Undo();
  EXPECT_EQ(e->GetText(), u"xyz");
  char16_t buf[3];
  e->SelectAll();
  // The buffer size includes the terminating null, so a size of 3 yields two characters of the
  // selected "xyz".
  EXPECT_EQ(e->GetSelTextBuf(buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"xy");
}

TEST_F(StdCtrlsTest, EditPropertiesReachTheWindowAndSurviveRecreation) {
  auto* e = new TEdit(form);
  e->SetParent(form);
  // The limit acts on typed input: the fourth to sixth characters are dropped.
  e->SetMaxLength(3);
  e->SetFocus();
  HeadlessHost::TypeText(u"abcdef");
  EXPECT_EQ(e->GetText(), u"abc");
  e->SetReadOnly(true);
  HeadlessHost::TypeText(u"z");
  EXPECT_EQ(e->GetText(), u"abc");
  e->SetReadOnly(false);
  e->SetPasswordChar(u'#');
  EXPECT_EQ(SendMessage(e->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), u'#');
  e->SetModified(true);
  // A new window (new alignment) keeps text, limit, password and the mark.
  HWND before = e->GetHandle();
  e->SetAlignment(taRightJustify);
  HeadlessHost::RunUntilIdle();
  EXPECT_NE(e->GetHandle(), before);
  EXPECT_EQ(e->GetText(), u"abc");
  EXPECT_TRUE(e->GetModified());
  EXPECT_EQ(SendMessage(e->GetHandle(), EM_GETLIMITTEXT, 0, 0), 3);
  EXPECT_EQ(SendMessage(e->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), u'#');
  EXPECT_TRUE(GetWindowLong(e->GetHandle(), GWL_STYLE) & ES_RIGHT);
  e->SetCharCase(ecUpperCase);
  // Zero lifts the limit. With 3 still in force, the text "abc" would leave no room for the letter
  // typed below.
  e->SetMaxLength(0);
  e->SetPasswordChar(0);
  e->SetFocus();
  e->SetSelStart(3);
  HeadlessHost::TypeText(u"q");
  // The upper case setting changes the typed q but leaves the existing "abc" as it was.
  EXPECT_EQ(e->GetText(), u"abcQ");
}

TEST_F(StdCtrlsTest, EditHeightFollowsTheFontAndAutoSelectsOnEnter) {
  auto* e = new TEdit(form);
  e->SetParent(form);
  HDC dc = GetDC(nullptr);
  e->GetFont()->SetHeight(-20);
  // The font is measured on a screen DC so that the expected height, text height plus 8, follows
  // the font actually chosen and not a fixed number.
  SelectObject(dc, e->GetFont()->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(e->GetHeight(), tm.tmHeight + 8);
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetTop(60);
  e->SetText(u"hello");
  // Focus goes elsewhere first, so that the next call really enters the edit; entering selects all
  // five characters.
  other->SetFocus();
  e->SetFocus();
  EXPECT_EQ(e->GetSelLength(), 5);
}

TEST_F(StdCtrlsTest, EditPaintsWithItsColourAndFontColour) {
  auto* e = new TEdit(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 120, 24);
  e->SetColor(clYellow);
  e->GetFont()->SetColor(clRed);
  e->SetText(u"WWWW");
  HeadlessHost::RunUntilIdle();
  // Pixel values have blue in the high byte and red in the low one, so 0x00FFFF is yellow and
  // 0x0000FF below is red.
  EXPECT_EQ(Pixel(e, 110, 10), 0x00FFFF);
  bool red = false;
  // Where the strokes fall depends on the font, so the scan accepts a single pure red pixel
  // anywhere in the top left 60 by 20 area.
  for (int x = 0; x < 60 && !red; ++x)
    for (int y = 0; y < 20 && !red; ++y)
      if (Pixel(e, x, y) == 0x0000FF) red = true;
  EXPECT_TRUE(red);
}

TEST_F(StdCtrlsTest, AClickInAnEditPlacesTheCaretThroughTheFramework) {
  auto* e = new TEdit(form);
  e->SetParent(form);
  e->SetBounds(10, 10, 150, 24);
  e->SetText(u"abcdef");
  e->SetAutoSelect(false);
  HeadlessHost::RunUntilIdle();
  // EM_POSFROMCHAR packs x into the low word as a signed value; the cast to SHORT keeps a negative
  // x negative. Clicking one pixel right of where character 3 begins puts the caret in front of
  // it.
  int x3 = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(SendMessage(e->GetHandle(), EM_POSFROMCHAR, 3, 0))));
  int downs = 0;
  e->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
  HeadlessHost::Click(e, x3 + 1, 5);
  EXPECT_TRUE(e->Focused());
  EXPECT_EQ(e->GetSelStart(), 3);
  EXPECT_EQ(downs, 1);
}

TEST_F(StdCtrlsTest, MemoLinesEditTheText) {
  auto* m = new TMemo(form);
  m->SetParent(form);
  TStrings* lines = m->GetLines();
  EXPECT_EQ(lines->GetCount(), 0);
  lines->Add(u"one");
  lines->Add(u"two");
  EXPECT_EQ(m->GetText(), u"one\r\ntwo\r\n");
  // The line break at the end of the text does not count as a third, empty line.
  EXPECT_EQ(lines->GetCount(), 2);
  lines->Insert(1, u"mid");
  EXPECT_EQ(lines->Get(1), u"mid");
  lines->Put(0, u"ONE");
  // After the insertion the lines are one, mid, two, so index 2 is "two".
  lines->Delete(2);
  EXPECT_EQ(m->GetText(), u"ONE\r\nmid\r\n");
  m->SetText(u"a\r\nb");
  EXPECT_EQ(lines->GetCount(), 2);
  EXPECT_EQ(lines->Get(1), u"b");
  // The last line "b" has no break behind it, so Add puts one in front of "c" and none after it.
  // Compare the first two Adds, where the text ended with a break.
  lines->Add(u"c");
  EXPECT_EQ(m->GetText(), u"a\r\nb\r\nc");
  lines->Clear();
  EXPECT_EQ(m->GetText(), u"");
  // Out-of-range lines read empty and change nothing.
  EXPECT_EQ(lines->Get(5), u"");
  lines->Delete(5);
  lines->Insert(9, u"x");
  EXPECT_EQ(m->GetText(), u"");
}

TEST_F(StdCtrlsTest, MemoTextChangesNotifyAndEnterFollowsWantReturns) {
  auto* m = new TMemo(form);
  m->SetParent(form);
  int changes = 0;
  m->OnChange = [&](TObject*) { ++changes; };
  m->SetText(u"x");
  EXPECT_EQ(changes, 1);
  m->SetFocus();
  m->SetSelStart(1);
  HeadlessHost::KeyPress(VK_RETURN);
  EXPECT_EQ(m->GetText(), u"x\r\n");
  m->SetWantReturns(false);
  HeadlessHost::KeyPress(VK_RETURN);
  EXPECT_EQ(m->GetText(), u"x\r\n");
  EXPECT_EQ(m->GetCaretPos(), TPoint(0, 1));
  EXPECT_EQ(SendMessage(m->GetHandle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  m->SetScrollBars(ssVertical);
  // The scroll bar shows up in the window's style, and the text must come through that change,
  // trailing break included.
  EXPECT_TRUE(GetWindowLong(m->GetHandle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(m->GetText(), u"x\r\n");
}

TEST_F(StdCtrlsTest, ListBoxItemsBeforeAndAfterTheWindow) {
  auto* lb = new TListBox(form);
  lb->GetItems()->Add(u"b");
  lb->GetItems()->Add(u"a");
  // Without a parent there is no window yet, so the list box itself has to hold the items and the
  // index until SetParent creates one.
  lb->SetItemIndex(1);
  EXPECT_FALSE(lb->HandleAllocated());
  lb->SetParent(form);
  EXPECT_EQ(lb->GetItems()->GetCount(), 2);
  EXPECT_TRUE(lb->HandleAllocated());
  EXPECT_EQ(lb->GetItemIndex(), 1);
  lb->SetSorted(true);
  EXPECT_EQ(lb->GetItems()->Get(0), u"a");
  lb->GetItems()->Add(u"c");
  lb->GetItems()->Add(u"B2");
  // New items are placed in order without regard to case: "B2" lands between "b" and "c". IndexOf
  // ignores case as well, so "C" finds the item at 3.
  EXPECT_EQ(lb->GetItems()->GetCommaText(), u"a,b,B2,c");
  EXPECT_EQ(lb->GetItems()->IndexOf(u"C"), 3);
  // The list only stores the pointer and does not own the object, which is why one on the stack
  // will do.
  TObject tag;
  lb->GetItems()->PutObject(2, &tag);
  lb->SetMultiSelect(true);  // a new window keeps items and objects
  EXPECT_EQ(lb->GetItems()->GetObject(2), &tag);
  lb->SetSelected(0, true);
  lb->SetSelected(3, true);
  EXPECT_EQ(lb->GetSelCount(), 2);
  lb->DeleteSelected();
  // The selected items 0 and 3 were "a" and "c"; both go although removing one shifts the index of
  // the other.
  EXPECT_EQ(lb->GetItems()->GetCommaText(), u"b,B2");
  // Unlike a memo's lines, which read empty out of range, list box items raise.
  EXPECT_THROW(lb->GetItems()->Get(7), EStringListError);
}

TEST_F(StdCtrlsTest, ListBoxClicksSelectAndReportAndOwnerDrawPaints) {
  auto* lb = new TListBox(form);
  lb->SetParent(form);
  lb->SetBounds(10, 10, 120, 100);
  for (auto s : {u"zero", u"one", u"two", u"three"}) lb->GetItems()->Add(s);
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  HeadlessHost::RunUntilIdle();
  TRect r = lb->ItemRect(2);
  HeadlessHost::Click(lb, r.Left + 5, r.Top + 2);
  EXPECT_EQ(lb->GetItemIndex(), 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(lb->ItemAtPos(TPoint(5, r.Top + 1), true), 2);
  // y = 95 is below the fourth item. Asked for existing items only, the answer is -1; otherwise it
  // is the position after the last, 4.
  EXPECT_EQ(lb->ItemAtPos(TPoint(5, 95), true), -1);
  EXPECT_EQ(lb->ItemAtPos(TPoint(5, 95), false), 4);
  HeadlessHost::KeyPress(VK_DOWN);
  EXPECT_EQ(lb->GetItemIndex(), 3);
  // Moving the selection by key raises OnClick too, so the count goes to 2.
  EXPECT_EQ(clicks, 2);

  std::vector<int> drawn;
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(20);
  lb->OnDrawItem = [&](TWinControl*, int index, TRect rect, TOwnerDrawState) {
    drawn.push_back(index);
    lb->GetCanvas()->GetBrush()->SetColor(clLime);
    lb->GetCanvas()->FillRect(rect);
  };
  lb->Invalidate();
  HeadlessHost::RunUntilIdle();
  // Four items of 20 pixels take 80 of the box's 100, so all fit and each is drawn once in the
  // single repaint.
  EXPECT_EQ(drawn.size(), 4u);
  EXPECT_EQ(lb->ItemRect(1).Top, 20);
  // Item 1 covers y from 20 to 40, so y = 30 is inside the rectangle the handler filled.
  EXPECT_EQ(Pixel(lb, 50, 30), 0x00FF00);
}

// A control that records the notifications reflected to it.
class Reflected : public TCustomControl {
 public:
  explicit Reflected(TComponent* owner) : TCustomControl(owner) {}
  std::vector<UINT> got;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CN_NOTIFY || m.Msg == CN_COMMAND) {
      got.push_back(m.Msg);
      // The value is a marker: when SendMessage to the form returns 42, the child's result has
      // travelled back through the parent. Other messages must go on to the base class, or the
      // window would not work.
      m.Result = 42;
      return;
    }
    TCustomControl::Dispatch(m);
  }
};

TEST_F(StdCtrlsTest, NotificationsToTheParentComeBackToTheChild) {
  auto* c = new Reflected(form);
  c->SetParent(form);
  HWND h = c->GetHandle();
  NMHDR hdr;
  hdr.hwndFrom = h;
  hdr.code = 7;
  EXPECT_EQ(SendMessage(form->GetHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), 42);
  // A WM_COMMAND from a control carries its handle in lParam and the notification code, here 1, in
  // the high word of wParam.
  EXPECT_EQ(SendMessage(form->GetHandle(), WM_COMMAND, MAKEWPARAM(0, 1), reinterpret_cast<LPARAM>(h)), 42);
  EXPECT_EQ(c->got, (std::vector<UINT>{CN_NOTIFY, CN_COMMAND}));
  // From a window that is no control (or none at all), nothing is reflected.
  HWND foreign = CreateWindowExW(0, u"Foreign", u"", WS_CHILD, 0, 0, 5, 5, form->GetHandle(), nullptr);
  hdr.hwndFrom = foreign;
  EXPECT_EQ(SendMessage(form->GetHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), 0);
  // A WM_NOTIFY with no header at all must be answered with 0, without reading through the null
  // pointer.
  EXPECT_EQ(SendMessage(form->GetHandle(), WM_NOTIFY, 0, 0), 0);
  EXPECT_EQ(c->got.size(), 2u);
}

}  // namespace
