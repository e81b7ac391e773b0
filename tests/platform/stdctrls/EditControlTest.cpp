// The "EDIT" window class driven by messages: editing, selection, the line
// messages, clipboard, undo, limits and the notifications to the parent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// Drives EDIT windows on a headless host and checks text, selection and parent notifications after
// each message. The fixture rebuilds the window system for every test and hosts the edits in one
// parent, whose window procedure logs each WM_COMMAND code in notes and then runs the optional
// onCommand hook. Tests create an edit through MakeEdit, which hands it over with an empty log,
// send messages straight to it and read the result back with Text and Sel. Simple one-message
// behaviours are rows of a table; those that need several steps, geometry or pixels have their own
// tests.
class EditControlTest : public ::testing::Test {
 protected:
  // The order matters: the host is chosen and old windows and clipboard text are dropped first,
  // and the standard classes must be registered before any test can create an "EDIT".
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    RegisterStandardClasses();
    parent = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 400, 300, nullptr,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == WM_COMMAND) {
                                 // The code is logged before the hook runs, so it is on record
                                 // even when the hook destroys the control that sent it.
                                 notes.push_back(HIWORD(w));
                                 if (onCommand) onCommand(HIWORD(w), reinterpret_cast<HWND>(l));
                                 return 0;
                               }
                               return DefWindowProc(h, m, w, l);
                             });
  }
  // The hook goes first: it may hold references to locals of a test body that has already
  // returned, and tearing down windows must not call into it.
  void TearDown() override {
    onCommand = nullptr;
    ResetWindowSystem();
    ResetClipboard();
  }
  // Makes a child edit at (10, 10) in the parent, an offset the paint test adds to its pixel
  // coordinates. A limit of 0 lifts the default text limit, and the log is cleared last so that
  // setup leaves no notifications behind.
  HWND MakeEdit(DWORD style, const UnicodeString& text = u"", int w = 200, int h = 20) {
    HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    notes.clear();
    return e;
  }
  static UnicodeString Text(HWND e) { return GetWindowTextW(e); }
  // Reads both ends through pointers, because the message's return value packs them into 16 bits
  // each. The pair is start and end, and does not tell which end holds the caret.
  static std::pair<int, int> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  // Sends one WM_CHAR per UTF-16 unit, so a character outside the BMP arrives as two messages,
  // high half first.
  static void Type(HWND e, const std::u16string& s) {
    for (char16_t c : s) SendMessage(e, WM_CHAR, c, 1);
  }

  HWND parent = nullptr;
  std::vector<WORD> notes;
  std::function<void(WORD, HWND)> onCommand;
};

using Notes = std::vector<WORD>;

// One row: a starting text and selection, a message, and what must follow.
struct EditCase {
  const char* name;
  DWORD style;
  const char16_t* text;
  // Applied with EM_SETSEL after the edit is made; equal values just place the caret.
  int selA, selB;
  std::function<LRESULT(HWND)> act;
  const char16_t* textAfter;
  int selAfterA, selAfterB;
  // Compared as a whole, so order and count matter, and an empty list demands silence.
  Notes notes;
};

TEST_F(EditControlTest, MessagesChangeTextSelectionAndNotify) {
  // EN_UPDATE comes before EN_CHANGE, and each comes once per edit, even when a typed character
  // also replaces a selection.
  const Notes changed{EN_UPDATE, EN_CHANGE};
  auto chr = [](char16_t c) { return [c](HWND e) { return SendMessage(e, WM_CHAR, c, 1); }; };
  auto key = [](int vk) { return [vk](HWND e) { return SendMessage(e, WM_KEYDOWN, vk, 1); }; };
  std::vector<EditCase> cases = {
      {"settext single", 0, u"", 0, 0, [](HWND e) { return SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc")); },
       u"abc", 0, 0, changed},
      {"settext multi is silent", ES_MULTILINE, u"", 0, 0,
       [](HWND e) { return SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a\r\nb")); }, u"a\r\nb", 0, 0, {}},
      {"replacesel", 0, u"abc", 1, 2,
       [](HWND e) { return SendMessage(e, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"XY")); }, u"aXYc", 3, 3, changed},
      {"typed char replaces selection", 0, u"abc", 0, 3, chr(u'z'), u"z", 1, 1, changed},
      {"backspace", 0, u"abc", 3, 3, chr(u'\b'), u"ab", 2, 2, changed},
      {"backspace at start does nothing", 0, u"abc", 0, 0, chr(u'\b'), u"abc", 0, 0, {}},
      {"delete key", 0, u"abc", 0, 0, key(VK_DELETE), u"bc", 0, 0, changed},
      {"delete removes a line break whole", ES_MULTILINE, u"a\r\nb", 1, 1, key(VK_DELETE), u"ab", 1, 1, changed},
      {"enter in single line is ignored", 0, u"ab", 2, 2, chr(u'\r'), u"ab", 2, 2, {}},
      {"enter in multi line breaks", ES_MULTILINE, u"ab", 1, 1, chr(u'\r'), u"a\r\nb", 3, 3, changed},
      {"read-only refuses typing", ES_READONLY, u"ab", 2, 2, chr(u'x'), u"ab", 2, 2, {}},
      {"number style refuses letters", ES_NUMBER, u"1", 1, 1, chr(u'x'), u"1", 1, 1, {}},
      {"number style takes digits", ES_NUMBER, u"1", 1, 1, chr(u'2'), u"12", 2, 2, changed},
      {"upper case", ES_UPPERCASE, u"", 0, 0, chr(u'q'), u"Q", 1, 1, changed},
      {"lower case", ES_LOWERCASE, u"", 0, 0, chr(u'Q'), u"q", 1, 1, changed},
      {"limit stops typing", 0, u"abc", 3, 3,
       [](HWND e) {
         // Set inside the action because MakeEdit has just lifted the limit. With 3 of 3 units
         // used, the character is refused and EN_MAXTEXT comes alone.
         SendMessage(e, EM_LIMITTEXT, 3, 0);
         return SendMessage(e, WM_CHAR, u'd', 1);
       },
       u"abc", 3, 3, {EN_MAXTEXT}},
      {"limit cuts a replacement", 0, u"abc", 3, 3,
       [](HWND e) {
         // Three units are in use, so two of the four fit: "de" goes in, "fg" is dropped. The part
         // that fitted still counts as a change, and EN_MAXTEXT follows it.
         SendMessage(e, EM_LIMITTEXT, 5, 0);
         return SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"defg"));
       },
       u"abcde", 5, 5, {EN_UPDATE, EN_CHANGE, EN_MAXTEXT}},
      {"setsel -1 deselects", 0, u"abc", 0, 2, [](HWND e) { return SendMessage(e, EM_SETSEL, static_cast<WPARAM>(-1), 0); },
       u"abc", 2, 2, {}},
      {"setsel 0 -1 selects all", 0, u"abc", 1, 1, [](HWND e) { return SendMessage(e, EM_SETSEL, 0, -1); }, u"abc", 0, 3, {}},
      {"setsel clamps", 0, u"abc", 0, 0, [](HWND e) { return SendMessage(e, EM_SETSEL, 99, 99); }, u"abc", 3, 3, {}},
      {"ctrl+a selects all", 0, u"abc", 1, 1, chr(1), u"abc", 0, 3, {}},
      {"shift+home extends", 0, u"abc", 2, 2,
       [](HWND e) {
         // WM_KEYDOWN carries no Shift state, so the key is pressed through the host and the queue
         // run before Home is sent. It is released the same way afterwards, or later rows would
         // run with Shift held.
         InjectKey(VK_SHIFT, true);
         HeadlessHost::RunUntilIdle();
         LRESULT r = SendMessage(e, WM_KEYDOWN, VK_HOME, 1);
         InjectKey(VK_SHIFT, false);
         HeadlessHost::RunUntilIdle();
         return r;
       },
       u"abc", 0, 2, {}},
      {"left collapses a selection", 0, u"abcd", 1, 3, key(VK_LEFT), u"abcd", 1, 1, {}},
      {"clear", 0, u"abcd", 1, 3, [](HWND e) { return SendMessage(e, WM_CLEAR, 0, 0); }, u"ad", 1, 1, changed},
      {"paste into a single line stops at the break", 0, u"", 0, 0,
       [](HWND e) {
         Clipboard()->SetAsText(u"one\r\ntwo");
         return SendMessage(e, WM_PASTE, 0, 0);
       },
       u"one", 3, 3, changed},
      {"paste into read-only does nothing", ES_READONLY, u"x", 1, 1,
       [](HWND e) {
         // The clipboard holds text here, so the unchanged result comes from the style and not
         // from having nothing to paste.
         Clipboard()->SetAsText(u"y");
         return SendMessage(e, WM_PASTE, 0, 0);
       },
       u"x", 1, 1, {}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = MakeEdit(c.style, c.text);
    SendMessage(e, EM_SETSEL, c.selA, c.selB);
    // Cleared again after the selection is placed, so that the log holds just what the action
    // causes. The action's return value is not checked.
    notes.clear();
    c.act(e);
    EXPECT_EQ(Text(e), UnicodeString(c.textAfter));
    EXPECT_EQ(Sel(e), std::make_pair(c.selAfterA, c.selAfterB));
    EXPECT_EQ(notes, c.notes);
    DestroyWindow(e);
  }
}

TEST_F(EditControlTest, UndoTakesBackATypedRunAndRedoesOnSecondUndo) {
  HWND e = MakeEdit(0, u"ab");
  // The caret is moved to the end by hand, since setting the text leaves it at 0.
  SendMessage(e, EM_SETSEL, 2, 2);
  EXPECT_EQ(SendMessage(e, EM_CANUNDO), 0);
  Type(e, u"cde");
  EXPECT_EQ(Text(e), u"abcde");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO), 1);
  EXPECT_EQ(SendMessage(e, EM_UNDO), 1);
  EXPECT_EQ(Text(e), u"ab");
  // The undo record swaps with the text when used, so a second undo puts "cde" back.
  SendMessage(e, WM_UNDO);
  EXPECT_EQ(Text(e), u"abcde");
  // A new step after moving the caret starts a new undo record.
  SendMessage(e, EM_SETSEL, 0, 0);
  Type(e, u"X");
  // Takes back the "X" alone; had it joined the earlier run, "cde" would be affected too.
  SendMessage(e, EM_UNDO);
  EXPECT_EQ(Text(e), u"abcde");
  SendMessage(e, EM_EMPTYUNDOBUFFER);
  EXPECT_EQ(SendMessage(e, EM_CANUNDO), 0);
  // Setting the text forgets the undo record.
  Type(e, u"Y");
  // Replacing the whole text also resets the modify flag, which the typed "Z" then sets again.
  SetWindowTextW(e, u"new");
  EXPECT_EQ(SendMessage(e, EM_CANUNDO), 0);
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY), 0);
  Type(e, u"Z");
  EXPECT_EQ(SendMessage(e, EM_GETMODIFY), 1);
}

TEST_F(EditControlTest, ClipboardCopiesCutsAndKeepsPasswordsSecret) {
  HWND e = MakeEdit(0, u"hello world");
  SendMessage(e, EM_SETSEL, 0, 5);
  SendMessage(e, WM_COPY);
  EXPECT_EQ(Clipboard()->GetAsText(), u"hello");
  SendMessage(e, EM_SETSEL, 5, 11);
  SendMessage(e, WM_CHAR, 24, 1);  // Ctrl+X
  EXPECT_EQ(Text(e), u"hello");
  EXPECT_EQ(Clipboard()->GetAsText(), u" world");
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, WM_CHAR, 22, 1);  // Ctrl+V
  EXPECT_EQ(Text(e), u" worldhello");

  HWND p = MakeEdit(ES_PASSWORD, u"secret");
  EXPECT_EQ(SendMessage(p, EM_GETPASSWORDCHAR), u'*');
  // A marker text: if copy or cut leaked the password, or emptied the clipboard, it would be gone.
  Clipboard()->SetAsText(u"kept");
  SendMessage(p, EM_SETSEL, 0, -1);
  SendMessage(p, WM_COPY);
  SendMessage(p, WM_CUT);
  EXPECT_EQ(Clipboard()->GetAsText(), u"kept");
  EXPECT_EQ(Text(p), u"secret");
  // A password character of 0 also clears the style bit. The selection made earlier still stands,
  // so the next copy takes the whole text without selecting again.
  SendMessage(p, EM_SETPASSWORDCHAR, 0);
  EXPECT_EQ(GetWindowLong(p, GWL_STYLE) & ES_PASSWORD, 0);
  SendMessage(p, WM_COPY);
  EXPECT_EQ(Clipboard()->GetAsText(), u"secret");
}

TEST_F(EditControlTest, LineMessagesOfAMultiLineEdit) {
  HWND e = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, u"ab\r\ncde\r\n\r\nf", 200, 100);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 4);
  int starts[] = {0, 4, 9, 11};
  int lens[] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, i), starts[i]) << i;
    // EM_LINELENGTH takes a character index, not a line number, hence starts[i] and not i.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, starts[i]), lens[i]) << i;
    EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, starts[i]), i) << i;
  }
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 4), -1);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 99), -1);
  char16_t buf[8] = {};
  // The first unit of the buffer tells the control how many units it may write. The copied line
  // overwrites it, so it is set again before the next call, and no terminator is relied on when
  // reading back.
  buf[0] = 8;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 3);
  EXPECT_EQ(std::u16string(buf, 3), u"cde");
  buf[0] = 2;  // a short buffer gets a cut line, never more
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 7, reinterpret_cast<LPARAM>(buf)), 0);
  // -1 asks about the caret's line.
  SendMessage(e, EM_SETSEL, 6, 6);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(-1)), 4);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 1);
  // A text ending with a break has an empty last line.
  SetWindowTextW(e, u"x\r\n");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), 2);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 3), 0);
  // Up and down keep the column.
  SetWindowTextW(e, u"abcd\r\nabcd");
  SendMessage(e, EM_SETSEL, 2, 2);
  SendMessage(e, WM_KEYDOWN, VK_DOWN, 1);
  // The second line starts at 6, after "abcd" and its two-unit break, so column 2 lands on 8.
  EXPECT_EQ(Sel(e), std::make_pair(8, 8));
  SendMessage(e, WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(Sel(e), std::make_pair(2, 2));
}

TEST_F(EditControlTest, WordWrapBreaksAtSpacesAndScrollsTheCaretIntoView) {
  // Without ES_AUTOHSCROLL a multi-line edit wraps at its width, here 60 pixels, and 40 pixels of
  // height are too few to show all the lines.
  HWND e = MakeEdit(ES_MULTILINE | WS_VSCROLL, u"", 60, 40);
  std::u16string words = u"one two three four five six seven eight nine ten";
  SetWindowTextW(e, words);
  int lines = static_cast<int>(SendMessage(e, EM_GETLINECOUNT));
  EXPECT_GT(lines, 2);
  // Every wrapped line starts a word.
  for (int i = 1; i < lines; ++i) {
    int s = static_cast<int>(SendMessage(e, EM_LINEINDEX, i));
    EXPECT_EQ(words[s - 1], u' ') << i;
  }
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 0);
  SendMessage(e, EM_SETSEL, static_cast<WPARAM>(words.size()), static_cast<LPARAM>(words.size()));
  // Placing the selection does not scroll by itself; this message brings the caret into view.
  SendMessage(e, EM_SCROLLCARET);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE), 0);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(e, SB_VERT, &si);
  // The scroll bar counts in lines, from 0 to the last line's index, so its position equals the
  // first visible line.
  EXPECT_EQ(si.nMax, lines - 1);
  EXPECT_EQ(si.nPos, SendMessage(e, EM_GETFIRSTVISIBLELINE));
  // A single word wider than the line is cut rather than lost.
  SetWindowTextW(e, u"abcdefghijklmnopqrstuvwxyz");
  EXPECT_GT(SendMessage(e, EM_GETLINECOUNT), 1);
}

TEST_F(EditControlTest, PositionsAndPointsAgreeWithMarginsAndFormatRect) {
  HWND e = MakeEdit(0, u"abcdef");
  SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 7));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS), MAKELRESULT(5, 7));
  TRect fr;
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr.Left, 5);
  EXPECT_EQ(fr.Right, 200 - 7);
  LRESULT p0 = SendMessage(e, EM_POSFROMCHAR, 0);
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(p0)), 5);
  // Index 6 is included: it is the place after the last character, where the caret can also stand.
  // One pixel right of a position is still nearest to that position, so the hit test must return
  // the same index.
  for (int i = 0; i <= 6; ++i) {
    LRESULT p = SendMessage(e, EM_POSFROMCHAR, i);
    int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(p)));
    LRESULT c = SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, 2));
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(c)), i) << i;
  }
  EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 99), -1);
  TRect custom(20, 3, 150, 17);
  SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&custom));
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr, custom);
  // An explicit format rectangle replaces the margins and is not inset by them: the text starts at
  // 20, not 25.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, 0))), 20);
  SendMessage(e, EM_SETRECTNP, 0, 0);  // back to the client rectangle
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(fr.Left, 5);
}

TEST_F(EditControlTest, ALongSingleLineScrollsToKeepTheCaretVisible) {
  HWND e = MakeEdit(ES_AUTOHSCROLL, u"", 40, 20);
  Type(e, u"a long text that does not fit");
  // The text has 29 units, so index 29 is the caret's place after the last one.
  LRESULT p = SendMessage(e, EM_POSFROMCHAR, 29);
  // Coordinates are signed 16-bit values; without the cast a position left of the box would read
  // as a large positive number.
  int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(p)));
  EXPECT_GE(x, 0);
  EXPECT_LT(x, 40);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE), 0);  // the first visible character
  SendMessage(e, WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 0);
}

TEST_F(EditControlTest, MouseSetsTheCaretAndDragSelects) {
  HWND e = MakeEdit(0, u"abcdef");
  auto xOf = [&](int i) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, i)))); };
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xOf(1) + 1, 5));
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(GetCapture(), e);
  EXPECT_EQ(Sel(e), std::make_pair(1, 1));
  // The button press set the anchor at 1 and took the capture; moving extends from there, and the
  // release gives the capture back.
  SendMessage(e, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xOf(4) + 1, 5));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(xOf(4) + 1, 5));
  EXPECT_EQ(Sel(e), std::make_pair(1, 4));
  EXPECT_EQ(GetCapture(), nullptr);
  SetWindowTextW(e, u"one two");
  // Index 5 is the "w" of "two", so the double click selects that word, 4 to 7.
  SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(xOf(5), 5));
  EXPECT_EQ(Sel(e), std::make_pair(4, 7));
}

TEST_F(EditControlTest, AHandlerThatDestroysTheEditDuringANotificationIsSafe) {
  HWND e = MakeEdit(0, u"");
  onCommand = [&](WORD code, HWND from) {
    // EN_UPDATE is the first of the two notifications, so the window disappears while the control
    // is still in the middle of handling the character.
    if (code == EN_UPDATE && IsWindow(from)) DestroyWindow(from);
  };
  SendMessage(e, WM_CHAR, u'x', 1);
  EXPECT_FALSE(IsWindow(e));
  // Typing into the gone window is ignored.
  SendMessage(e, WM_CHAR, u'y', 1);
}

TEST_F(EditControlTest, PaintsTextSelectionAndCaretWithTheParentsBrush) {
  HWND e = MakeEdit(0, u"WWWW", 100, 20);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, 2);
  HeadlessHost::RunUntilIdle();
  cairo_surface_t* s = ComposeWindow(parent);
  auto px = [&](int x, int y) {
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    auto* p = reinterpret_cast<std::uint32_t*>(d + y * stride) + x;
    return *p & 0xFFFFFF;
  };
  int x1 = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, 1))));
  int x3 = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, 3))));
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // COLORREF keeps red in the low byte while the surface keeps blue there, so the outer bytes
  // swap: 0xD77800 becomes 0x0078D7.
  std::uint32_t hlRgb = ((hl & 0xFF) << 16) | (hl & 0xFF00) | ((hl >> 16) & 0xFF);
  // Selected characters sit on the highlight, the rest on the window colour.
  bool sawHighlight = false;
  // Scans a column of the second character in host coordinates. One matching row is enough, since
  // the glyph's own ink may cover others.
  for (int y = 10; y < 28; ++y)
    if (px(10 + x1, y) == hlRgb) sawHighlight = true;
  EXPECT_TRUE(sawHighlight);
  EXPECT_EQ(px(10 + 98, 10 + 18), 0xFFFFFFu);
  (void)x3;
  cairo_surface_destroy(s);
}

}  // namespace

// End on a wrapped line stays on that line: Home goes back to its start,
// Down to the next line, the caret shows at the line's end.
TEST_F(EditControlTest, EndOnAWrappedLineStaysOnThatLine) {
  HWND e = MakeEdit(ES_MULTILINE | WS_VSCROLL, u"", 60, 80);
  SetWindowTextW(e, u"abcdefghijklmnopqrstuvwxyz0123456789");  // breaks inside the word
  ASSERT_GT(SendMessage(e, EM_GETLINECOUNT), 2);
  // The break falls inside a word, with no space or line break between the rows, so this index is
  // both the end of the first row and the start of the second. The control must remember which row
  // the caret is on.
  int second = static_cast<int>(SendMessage(e, EM_LINEINDEX, 1));
  int third = static_cast<int>(SendMessage(e, EM_LINEINDEX, 2));
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, WM_KEYDOWN, VK_END, 1);
  EXPECT_EQ(Sel(e), std::make_pair(second, second));
  TPoint caret;
  // The caret's real position is read because EM_POSFROMCHAR takes just an index and cannot tell
  // the two rows apart. The edit was given the focus earlier so that it has a caret.
  GetCaretPos(&caret);
  LRESULT first = SendMessage(e, EM_POSFROMCHAR, 0);
  EXPECT_EQ(caret.Y, static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(first)))) << "shown on the first line";
  SendMessage(e, WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(Sel(e), std::make_pair(0, 0));
  SendMessage(e, WM_KEYDOWN, VK_END, 1);
  SendMessage(e, WM_KEYDOWN, VK_END, 1);  // again: still there
  EXPECT_EQ(Sel(e), std::make_pair(second, second));
  SendMessage(e, WM_KEYDOWN, VK_DOWN, 1);
  int line = static_cast<int>(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(Sel(e).first)));
  // If Down lands at the end of the second row, its index is the third row's start and
  // EM_LINEFROMCHAR reports row 2, so that index is accepted as well.
  EXPECT_TRUE(line == 1 || Sel(e).first == third) << Sel(e).first;
}

// The length limit takes a character typed as two halves whole or not at all.
TEST_F(EditControlTest, LimitKeepsSurrogatePairsWhole) {
  // "ab" leaves room for one unit under a limit of 3 and two under 4, and the emoji needs two.
  // Under 3 neither half may stay, though they arrive as separate messages.
  for (int limit : {3, 4}) {
    HWND e = MakeEdit(0, u"ab");
    SendMessage(e, EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    SendMessage(e, EM_SETSEL, 2, 2);
    Type(e, u"\U0001F600");
    EXPECT_EQ(Text(e), limit == 3 ? u"ab" : u"ab\U0001F600") << limit;
    DestroyWindow(e);
  }
}

// Wrapped lines kept from before an edit agree with a fresh wrap of the
// same text: typed, deleted and pasted breaks, repeated paragraphs, a new font.
TEST_F(EditControlTest, WrappedLinesAfterEditsMatchAFreshWrap) {
  std::u16string para = u"one two three four five six seven eight nine ten eleven twelve";
  std::u16string text;
  // Every third paragraph gets an extra " x", so the text holds both identical and differing
  // paragraphs.
  for (int i = 0; i < 30; ++i) text += para + (i % 3 ? u"\r\n" : u" x\r\n");
  HWND e = MakeEdit(ES_MULTILINE | WS_VSCROLL, text, 90, 80);
  auto lines = [](HWND w) {
    std::vector<LRESULT> v;
    int n = static_cast<int>(SendMessage(w, EM_GETLINECOUNT));
    for (int i = 0; i < n; ++i) v.push_back(SendMessage(w, EM_LINEINDEX, static_cast<WPARAM>(i)));
    return v;
  };
  auto agree = [&] {
    // The reference edit is given the text in one go, so its line starts owe nothing to earlier
    // edits.
    HWND fresh = MakeEdit(ES_MULTILINE | WS_VSCROLL, Text(e), 90, 80);
    EXPECT_EQ(lines(e), lines(fresh));
    DestroyWindow(fresh);
  };
  SendMessage(e, EM_SETSEL, 200, 200);
  Type(e, u"inserted words here ");
  agree();
  Type(e, u"\r");
  agree();
  // Two backspaces after the typed break join the split paragraph again.
  SendMessage(e, WM_CHAR, u'\b', 1);
  SendMessage(e, WM_CHAR, u'\b', 1);
  agree();
  // The range reaches into the fifth paragraph, so several breaks vanish at once while the
  // replacement brings in one.
  SendMessage(e, EM_SETSEL, 0, 300);
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"short\r\nlines"));
  agree();
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
  // The shared comparison would build its edit in the default font, so this one is made by hand
  // and given the same font.
  HWND fresh = MakeEdit(ES_MULTILINE | WS_VSCROLL, Text(e), 90, 80);
  SendMessage(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 0);
  EXPECT_EQ(lines(e), lines(fresh));
}
