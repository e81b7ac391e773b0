// The edit control under hostile mixed lines: every bidi control, left
// open, unbalanced and nested a thousand deep, overrides over digits and
// neutrals, marks, emoji sequences and flags. Carets, clicks and the
// selection agree with one layout of the whole line; whatever the user did
// before (keys, drags, double-clicks, edits at the pieces' edges), the
// control shows what a fresh control given its text and selection shows;
// and the text is what was typed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EditLinesFixture.h"
#include "platform/windows/Clipbrd.h"

using namespace plat;
using plat::edit_lines::EditLinesFixture;

namespace {

std::u16string Times(const std::u16string& s, int n) {
  std::u16string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

class EditBidiAttackTest : public EditLinesFixture {
 protected:
  // (`top`: where in the host; controls compared by their pixels must not
  // overlap, as the one on top hides the other.)
  HWND Make(DWORD style, const std::u16string& text, int width = 300, int top = 10) {
    HWND e = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_NOHIDESEL | style, 10, top, width, 60, parent, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(e, UnicodeString(text));
    HeadlessHost::RunUntilIdle();
    return e;
  }
  // The view brought to the selection from the line's start.
  static void Show(HWND e, int from, int to) {
    SendMessage(e, EM_SETSEL, 0, 0);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    HeadlessHost::RunUntilIdle();
  }
  // e, its selection brought into view from the line's start, shows the
  // pixels and carets of a fresh control given its text and selection.
  void ShowsAsAFreshControl(HWND e, DWORD style, const char* step) {
    const std::u16string text = Text(e);
    const auto [from, to] = Sel(e);
    HWND fresh = Make(style, text, 300, 200);
    SetFocus(nullptr);
    Show(e, from, to);
    Show(fresh, from, to);
    if (style & WS_HSCROLL) {  // where the view stands is the user's: the same for both
      SendMessage(fresh, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
      const int offset = PosOf(fresh, 0).X - PosOf(e, 0).X;
      SendMessage(fresh, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, offset), 0);
      HeadlessHost::RunUntilIdle();
    }
    ++compared_;
    const int n = static_cast<int>(text.size());
    for (int i : {0, from, to, n / 2, n, std::max(0, to - 5), std::min(n, to + 5)}) {
      EXPECT_EQ(PosOf(e, i).X, PosOf(fresh, i).X) << step << ": at " << i;
    }
    EXPECT_TRUE(Pixels(e) == Pixels(fresh)) << step << ": selection " << from << ".." << to << " of " << n;
    DestroyWindow(fresh);
    SetFocus(e);
    HeadlessHost::RunUntilIdle();
  }
  // A key pressed (with the characters it types) through the queue.
  static void Key(int vk, bool shift = false, bool ctrl = false, const char16_t* chars = u"") {
    if (shift) InjectKey(VK_SHIFT, true);
    if (ctrl) InjectKey(VK_CONTROL, true);
    InjectKey(vk, true, UnicodeString(chars));
    InjectKey(vk, false);
    if (ctrl) InjectKey(VK_CONTROL, false);
    if (shift) InjectKey(VK_SHIFT, false);
    HeadlessHost::RunUntilIdle();
  }
  int compared_ = 0;
  static TPoint Screen(HWND e, int x, int y) {
    TPoint p(x, y);
    ClientToScreen(e, &p);
    return p;
  }
};

// A step of a longer test, named in its failures.
#define STEP(what, ...)   \
  do {                    \
    SCOPED_TRACE(what);   \
    __VA_ARGS__;          \
  } while (0)

struct Mix {
  const char* Name;
  std::u16string Line;
};
// Each with no tab (the reference lays the line out whole).
const Mix kMixes[] = {
    {"hebrew with points", u"שָׁלוֹם עוֹלָם בְּרֵאשִׁית"},
    {"arabic with marks and digits", u"مَرحَبًا ١٢٣ بِك 45.6 يا"},
    {"latin inside hebrew", u"שלום abc def עולם"},
    {"joined emoji and flags", u"שלום 👩‍👩‍👧 🇮🇱🇫🇷 abc 😀 עולם"},
    {"combining marks", u"e\u0301\u0302 א\u05B8\u05BC bׁ"},
    {"LRE PDF", u"שלום \u202Aabc שלום def\u202C xyz"},
    {"RLE PDF", u"abc \u202Bdef שלום\u202C xyz"},
    {"LRO over digits and neutrals", u"שלום \u202Dאבג 123 (x)!\u202C עולם"},
    {"RLO over digits and neutrals", u"abc \u202Eabc 123, def!\u202C ghi"},
    {"isolates", u"abc \u2066שלום 12\u2069 \u2067def\u2069 \u2068שלום\u2069 x"},
    {"marks", u"abc\u200Eשלום\u200F123\u061Cdef"},
    {"unbalanced closers and open embeddings", u"\u202C\u2069abc\u202B\u202Bשלום\u202D12 x"},
    {"emoji, flags and marks in an open embedding", u"\u202B👩‍👩‍👧 🇮🇱🇫🇷 abc e\u0301 שׁ"},
    {"points under an open override", u"\u202Dשָׁלוֹם 12 مَر"},
    {"no spaces", u"abcשלוםمرحبا12"},
    {"a space every character", u"a ש b ם 1 م 2 x"},
    {"nested 100", Times(u"\u202B", 50) + Times(u"\u202A", 50) + u"abc שלום 12"},
    {"nested 130 alternating", Times(u"\u202A\u202B", 65) + u"abc שלום 12"},
    {"nested 1000 isolates", Times(u"\u2067", 1000) + u"abc שלום 12"},
    {"nested 1000 closed", Times(u"\u202B", 1000) + u"abc שלום" + Times(u"\u202C", 1000) + u" def"},
};

// Each mix short, and repeated past the length at which a piece is cut
// further (the embeddings it leaves open reach the line's end): the caret
// at every index shows where one layout of the whole line puts it, a click
// there answers that index (or one whose caret shows there too), and the
// selection's colour covers exactly the selected characters as drawn.
TEST_F(EditBidiAttackTest, HostileMixesShowAsTheWholeLine) {
  for (const Mix& m : kMixes)
    for (std::size_t length : {std::size_t(0), std::size_t(300), std::size_t(700)}) {
      const std::u16string line = length ? Repeated(m.Line + u" ", std::max(length, m.Line.size() + 1)) : m.Line;
      SCOPED_TRACE(testing::Message() << m.Name << ", " << line.size() << " units");
      HWND e = Make(ES_AUTOHSCROLL, line, 400);
      const std::vector<Drawn> drawn = DrawnClusters(e, line);
      const TRect f = FormatRect(e);
      const int n = static_cast<int>(line.size());
      std::vector<int> xs(static_cast<std::size_t>(n) + 1, -1);
      int wrongX = 0;
      for (int i = 0; i <= n; ++i) {
        const int want = CaretAt(drawn, i);
        if (want < 0 || want > 30000) continue;
        xs[static_cast<std::size_t>(i)] = PosOf(e, i).X;
        if (xs[static_cast<std::size_t>(i)] != f.Left + want && wrongX++ < 5)
          ADD_FAILURE() << "the caret at " << i << " shows at " << xs[static_cast<std::size_t>(i)] << ", drawn at "
                        << f.Left + want;
      }
      int wrongBack = 0;
      for (int i = 0; i <= n; ++i) {
        const int x = xs[static_cast<std::size_t>(i)];
        if (x < f.Left || x >= f.Right) continue;
        const int back = CharOf(e, TPoint(x, f.Top + 2));
        if (PosOf(e, back).X != x && wrongBack++ < 5)
          ADD_FAILURE() << "a click where the caret at " << i << " shows (" << x << ") gave " << back << ", shown at "
                        << PosOf(e, back).X;
      }
      const int lh = LineHeight(e);
      int checked = 0;
      for (auto [a, b] : {std::pair{0, n}, {1, n / 2}, {n / 3, n - 1}, {2, 9}}) {
        if (b <= a) continue;
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(a), b);
        // Selected towards the end, the view may have moved: by dx.
        if (xs[0] < 0) continue;
        const int dx = PosOf(e, 0).X - xs[0];
        const std::vector<char> on = Highlighted(e, f.Top, lh);
        ++checked;
        int wrong = 0, first = -1;
        for (int x = f.Left; x < f.Right; ++x) {
          bool want = false;
          for (const Drawn& d : drawn)
            if (d.From < b && d.To > a && x >= f.Left + dx + d.Left && x < f.Left + dx + d.Right) want = true;
          if (on[static_cast<std::size_t>(x)] != want) {
            if (first < 0) first = x;
            ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0) << "selection " << a << ".." << b << ": the first wrong column " << first;
      }
      EXPECT_GE(checked, 2) << "selections seen from the line's start";
      DestroyWindow(e);
    }
}

// Selections made as users make them (Shift+arrows, Shift+Home/End, a drag
// through the queue, a double-click, select all), in lines that leave
// embeddings open and nest them deep: after each the control shows what a
// fresh control with its text and selection shows.
TEST_F(EditBidiAttackTest, SelectionsMadeByHandShowAsAFreshControl) {
  const std::u16string lines[] = {
      Repeated(u"\u202Babc שלום 123 \u2067def مرحبا xy ", 600),
      Repeated(u"\u202Eabc 12, de\u202C שָׁלוֹם \u202D(אב) 3 ", 300),
      Times(u"\u202B\u202A", 150) + Repeated(u"abc שלום 12 ", 400),
      Repeated(u"aשbם1م2😀", 520),
  };
  for (const std::u16string& line : lines)
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
      SCOPED_TRACE(testing::Message() << line.size() << " units, style " << std::hex << style);
      HWND e = Make(style, line);
      SetFocus(e);
      HeadlessHost::RunUntilIdle();
      SendMessage(e, EM_SETSEL, 250, 250);
      for (int k = 0; k < 9; ++k) Key(VK_RIGHT, true);
      ShowsAsAFreshControl(e, style, "shift+right");
      for (int k = 0; k < 20; ++k) Key(VK_LEFT, true);
      ShowsAsAFreshControl(e, style, "shift+left");
      Key(VK_END, true);
      ShowsAsAFreshControl(e, style, "shift+end");
      Key(VK_HOME, true);
      ShowsAsAFreshControl(e, style, "shift+home");
      Key(VK_RIGHT, true, true);
      ShowsAsAFreshControl(e, style, "ctrl+shift+right");
      SendMessage(e, EM_SETSEL, 300, 300);
      SendMessage(e, EM_SCROLLCARET, 0, 0);
      HeadlessHost::RunUntilIdle();
      const TRect f = FormatRect(e);
      ResetDoubleClick();
      InjectMouse(MouseAction::Down, Screen(e, f.Left + 40, f.Top + 3), 1);
      HeadlessHost::RunUntilIdle();
      for (int x = 50; x < 280; x += 37) {
        InjectMouse(MouseAction::Move, Screen(e, f.Left + x, f.Top + 3));
        HeadlessHost::RunUntilIdle();
      }
      InjectMouse(MouseAction::Up, Screen(e, f.Left + 260, f.Top + 3), 1);
      HeadlessHost::RunUntilIdle();
      EXPECT_NE(Sel(e).first, Sel(e).second) << "the drag selected nothing";
      ShowsAsAFreshControl(e, style, "drag");
      SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(f.Left + 100, f.Top + 3));
      HeadlessHost::RunUntilIdle();
      ShowsAsAFreshControl(e, style, "double-click");
      Key('A', false, true, u"\x01");
      EXPECT_EQ(Sel(e), std::make_pair(0, static_cast<int>(line.size())));
      ShowsAsAFreshControl(e, style, "select all");
      DestroyWindow(e);
    }
  EXPECT_EQ(compared_, 4 * 2 * 8);
}

// Typing, deleting, pasting and undoing inside open embeddings at the
// lengths where a piece is cut further (255, 256, 257 units and across):
// the text is what a plain model of the edits holds after each step, and
// the control shows as a fresh one.
TEST_F(EditBidiAttackTest, EditsInsideOpenEmbeddingsAtTheCutKeepTheText) {
  struct Start {
    const char* Name;
    std::u16string Text;
  };
  const Start starts[] = {
      {"RLE left open, 255", u"\u202B" + Repeated(u"abc ", 254)},
      {"LRI in hebrew, 256", u"\u2066" + Repeated(u"שלום ", 255)},
      {"RLO over digits, 257", u"\u202E" + Repeated(u"12ab", 256)},
      {"nested to 120, no spaces", Times(u"\u202B\u202A", 60) + Repeated(u"aש1", 140)},
  };
  for (const Start& st : starts)
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
      SCOPED_TRACE(testing::Message() << st.Name << ", style " << std::hex << style);
      HWND e = Make(style, st.Text);
      SetFocus(e);
      HeadlessHost::RunUntilIdle();
      std::u16string model = st.Text;
      auto check = [&](const char* step) {
        ASSERT_EQ(Text(e), model) << step;
        ShowsAsAFreshControl(e, style, step);
      };
      for (int at : {255, 256, 257, 254}) {
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at), at);
        for (char16_t c : std::u16string(u"xש \u202C5")) {
          SendMessage(e, WM_CHAR, c, 1);
          model.insert(std::size_t(at), 1, c);
          ++at;
        }
        check("typed");
        Key(VK_BACK, false, false, u"\b");
        model.erase(std::size_t(--at), 1);
        check("backspace");
        Key(VK_DELETE);
        model.erase(std::size_t(at), 1);
        check("delete");
        Clipboard()->SetAsText(u"\u2067مرحبا 7\u202D");
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at - 3), at);
        SendMessage(e, WM_PASTE, 0, 0);
        model.replace(std::size_t(at - 3), 3, u"\u2067مرحبا 7\u202D");
        check("paste");
        const std::u16string before = model;
        SendMessage(e, WM_CHAR, u'q', 1);
        model.insert(std::size_t(at - 3 + 9), 1, u'q');
        check("typed after paste");
        SendMessage(e, EM_UNDO, 0, 0);
        model = before;
        check("undo");
      }
      DestroyWindow(e);
    }
}

// A line of 655,360 units with embeddings left open: keys, a selection and
// a click in its middle leave the text whole and the caret where a point
// at it answers back.
TEST_F(EditBidiAttackTest, TheLongestLinesKeepTextAndAnswerPoints) {
  const std::u16string words[] = {
      u"\u202Babc שלום 123 \u2067def مرحبا xy ",
      u"\u202Eabc12שלום\u202Aمرحبا٣٤\u2066x",
  };
  for (const std::u16string& word : words)
    for (std::size_t length : {std::size_t(65536), std::size_t(655360)})
      for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
        SCOPED_TRACE(testing::Message() << length << " units, style " << std::hex << style);
        const std::u16string line = Repeated(word, length);
        HWND e = Make(style, line);
        SetFocus(e);
        HeadlessHost::RunUntilIdle();
        std::u16string model = line;
        const int mid = static_cast<int>(length / 2);
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(mid), mid);
        HeadlessHost::RunUntilIdle();
        STEP("two shift+right", Key(VK_RIGHT, true); Key(VK_RIGHT, true));
        STEP("type", SendMessage(e, WM_CHAR, u'z', 1); HeadlessHost::RunUntilIdle());
        model.replace(std::size_t(mid), 2, u"z");
        STEP("backspace", Key(VK_BACK, false, false, u"\b"));
        model.erase(std::size_t(mid), 1);
        STEP("ctrl+shift+right", Key(VK_RIGHT, true, true));
        STEP("shift+end", Key(VK_END, true));
        STEP("home", Key(VK_HOME));
        STEP("end", Key(VK_END));
        STEP("select all", Key('A', false, true, u"\x01"));
        STEP("paint", UpdateWindow(e); (void)Pixels(e));
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(mid), mid);
        HeadlessHost::RunUntilIdle();
        const TRect f = FormatRect(e);
        ResetDoubleClick();
        STEP("click", InjectMouse(MouseAction::Down, Screen(e, f.Left + 100, f.Top + 3), 1);
              InjectMouse(MouseAction::Up, Screen(e, f.Left + 100, f.Top + 3), 1); HeadlessHost::RunUntilIdle());
        STEP("double-click", SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(f.Left + 150, f.Top + 3));
              HeadlessHost::RunUntilIdle());
        ASSERT_EQ(Text(e), model);
        // A click where the caret shows puts it there (the same index, or one
        // whose caret shows at that point too: the line's first characters
        // show at its far end).
        const int a = Sel(e).second;
        const TPoint p = PosOf(e, a);
        TPoint c(p.X, p.Y + 2);
        ClientToScreen(e, &c);
        ResetDoubleClick();
        InjectMouse(MouseAction::Down, c, 1);
        InjectMouse(MouseAction::Up, c, 1);
        HeadlessHost::RunUntilIdle();
        const int back = Sel(e).second;
        EXPECT_EQ(PosOf(e, back).X, p.X) << "the caret at " << a << " gave " << back;
        DestroyWindow(e);
      }
}

// EM_POSFROMCHAR and EM_CHARFROMPOS round trips at every index of mixed
// lines (with tabs and embeddings) in each kind of edit: scrolled sideways,
// wrapped, password, read-only, and after a font change with the text
// there. The caret shows where EM_POSFROMCHAR says, a point there answers
// the index (or one whose caret shows at the same point), and the control
// shows as a fresh one made with the font before its text.
TEST_F(EditBidiAttackTest, PositionsAndPointsAnswerEachOtherInEveryKindOfEdit) {
  struct Kind {
    const char* Name;
    DWORD Style;
    bool BigFont;
    int Scroll;  // the caret put there first, so the view scrolls
  };
  const Kind kinds[] = {
      {"single line scrolled", ES_AUTOHSCROLL, false, 150},
      {"multi-line scrolled", ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, false, 150},
      {"word wrap", ES_MULTILINE | WS_VSCROLL, false, 0},
      {"password", ES_AUTOHSCROLL | ES_PASSWORD, false, 60},
      {"read-only", ES_AUTOHSCROLL | ES_READONLY, false, 150},
      {"font changed", ES_AUTOHSCROLL, true, 150},
      {"font changed, wrapped", ES_MULTILINE | WS_VSCROLL, true, 0},
  };
  const std::u16string lines[] = {
      Repeated(u"שלום\tabc 12 \u202Bdef מה\u202C x ", 180),
      Repeated(u"مَرحبا ١٢٣ \u2067abc\u2069 بِك\t", 180),
      Repeated(u"\u202Eab 12\u202A שׁ\u2066x", 300),
  };
  HFONT big = CreateFontW(-19, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Sans");
  for (const Kind& k : kinds)
    for (const std::u16string& line : lines) {
      SCOPED_TRACE(testing::Message() << k.Name << ", line " << (&line - lines));
      HWND e = Make(k.Style, line);
      if (k.BigFont) {
        (void)Pixels(e);  // measured in the old font first
        SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE_);
      }
      SetFocus(e);
      SendMessage(e, EM_SETSEL, static_cast<WPARAM>(k.Scroll), k.Scroll);
      SendMessage(e, EM_SCROLLCARET, 0, 0);
      HeadlessHost::RunUntilIdle();
      const TRect f = FormatRect(e);
      const int n = static_cast<int>(line.size());
      std::vector<TPoint> at(static_cast<std::size_t>(n) + 1);
      for (int i = 0; i <= n; ++i) at[static_cast<std::size_t>(i)] = PosOf(e, i);
      const std::vector<char> stop = edittext::CaretStops(line);
      const int lh = LineHeight(e);
      int wrong = 0;
      for (int i = 0; i <= n; ++i) {
        const TPoint p = at[static_cast<std::size_t>(i)];
        if (!stop[static_cast<std::size_t>(i)]) continue;
        if (p.X < f.Left || p.X >= f.Right - 1 || p.Y < f.Top || p.Y + 4 >= f.Bottom) continue;
        const auto got = static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y + 2)));
        const int back = LOWORD(got);
        const TPoint q = PosOf(e, back);
        // (The index at a wrapped line's end is the next line's start: the
        // clicks below show where the caret goes.)
        const bool lineEnd = static_cast<int>(HIWORD(got)) + 1 == SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(back)) &&
                             back == SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(HIWORD(got)) + 1);
        if (!lineEnd && (q.X != p.X || q.Y != p.Y) && wrong++ < 5)
          ADD_FAILURE() << "the caret at " << i << " shows at " << p.X << "," << p.Y << ", a point there gave " << back
                        << " at " << q.X << "," << q.Y;
      }
      // Clicks through the queue where carets show put the caret there.
      for (int i = 0; i <= n; i += 5) {
        if (!stop[static_cast<std::size_t>(i)]) continue;
        const TPoint p = PosOf(e, i);
        if (p.X < f.Left || p.X >= f.Right - 1 || p.Y < f.Top || p.Y + lh > f.Bottom) continue;
        ResetDoubleClick();
        InjectMouse(MouseAction::Down, Screen(e, p.X, p.Y + 2), 1);
        InjectMouse(MouseAction::Up, Screen(e, p.X, p.Y + 2), 1);
        HeadlessHost::RunUntilIdle();
        TPoint caret;
        GetCaretPos(&caret);
        EXPECT_EQ(PosOf(e, i).X, p.X) << "the view moved on a click at the caret of " << i;
        if ((caret.X != p.X || caret.Y != p.Y) && wrong++ < 10)
          ADD_FAILURE() << "a click where the caret at " << i << " shows (" << p.X << "," << p.Y << ") put it at " << caret.X
                        << "," << caret.Y << " (" << Sel(e).second << ")";
      }
      for (int i = 0; i <= n; i += 13) {
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(i), i);
        TPoint caret;
        GetCaretPos(&caret);
        const TPoint p = PosOf(e, i);
        if (p.X >= f.Left && p.X < f.Right - 1) {
          EXPECT_EQ(caret.X, p.X) << "the caret at " << i;
        }
      }
      SendMessage(e, EM_SETSEL, static_cast<WPARAM>(k.Scroll), k.Scroll + 40);
      HWND fresh = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_NOHIDESEL | k.Style, 10, 200, 300, 60, parent, nullptr);
      SendMessage(fresh, EM_LIMITTEXT, 0, 0);
      if (k.BigFont) SendMessage(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE_);
      SetWindowTextW(fresh, UnicodeString(line));
      SetFocus(nullptr);
      Show(e, k.Scroll, k.Scroll + 40);
      Show(fresh, k.Scroll, k.Scroll + 40);
      for (int i = 0; i <= n; i += 7) EXPECT_EQ(PosOf(e, i).X, PosOf(fresh, i).X) << "at " << i;
      EXPECT_TRUE(Pixels(e) == Pixels(fresh));
      DestroyWindow(fresh);
      DestroyWindow(e);
    }
  DeleteObject(big);
}

// Keys typed ahead (Hebrew, Arabic with marks, controls that open
// embeddings) while the parent pumps messages in the change notifications,
// or destroys the control there: what is typed goes in in order, nothing
// is lost or doubled, and a control destroyed in its own notification
// takes no more keys without harm.
TEST_F(EditBidiAttackTest, KeysTypedAheadWhileTheParentPumpsOrDestroys) {
  struct Row {
    const char* Name;
    WORD Code;       // the notification the parent acts in
    bool Destroy;    // destroys the control at the fourth, else pumps at each
  };
  const Row rows[] = {
      {"pumps in EN_CHANGE", EN_CHANGE, false},
      {"pumps in EN_UPDATE", EN_UPDATE, false},
      {"destroys in EN_CHANGE", EN_CHANGE, true},
      {"destroys in EN_UPDATE", EN_UPDATE, true},
  };
  const std::u16string typed = u"\u202Bשָׁלוֹם abc \u2067مَرحبا ١٢\u2069 x";
  for (const Row& row : rows)
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
      SCOPED_TRACE(testing::Message() << row.Name << ", style " << std::hex << style);
      int seen = 0, depth = 0, deepest = 0;
      HWND e = nullptr;
      HWND host = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 500, 200, nullptr,
                                  [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                    if (m != WM_COMMAND || HIWORD(w) != row.Code || reinterpret_cast<HWND>(l) != e)
                                      return DefWindowProc(h, m, w, l);
                                    ++seen;
                                    if (row.Destroy) {
                                      if (seen == 4) DestroyWindow(e);
                                      return 0;
                                    }
                                    ++depth;
                                    deepest = std::max(deepest, depth);
                                    MSG msg;
                                    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                                      TranslateMessage(&msg);
                                      DispatchMessage(&msg);
                                    }
                                    --depth;
                                    return 0;
                                  });
      e = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | ES_NOHIDESEL | style, 10, 10, 300, 60, host, nullptr);
      SetFocus(e);
      HeadlessHost::RunUntilIdle();
      for (char16_t c : typed) {
        InjectKey('X', true, UnicodeString(std::u16string(1, c)));
        InjectKey('X', false);
      }
      HeadlessHost::RunUntilIdle();
      if (row.Destroy) {
        EXPECT_FALSE(IsWindow(e));
        EXPECT_EQ(seen, 4);
      } else {
        EXPECT_EQ(Text(e), typed);
        EXPECT_EQ(Sel(e), std::make_pair(static_cast<int>(typed.size()), static_cast<int>(typed.size())));
        EXPECT_EQ(seen, static_cast<int>(typed.size()));
        EXPECT_GT(deepest, 1) << "the keys came one by one: nothing was typed while the parent pumped";
        HWND fresh = Make(style, typed);
        SetFocus(nullptr);
        Show(e, 3, 9);
        Show(fresh, 3, 9);
        EXPECT_TRUE(Pixels(e) == Pixels(fresh));
        DestroyWindow(fresh);
      }
      DestroyWindow(host);
    }
}

// What a password edit showed is not taken for what the same control shows
// once the password character is gone and its text reads as the stars and
// letters the password showed: the selection covers all it selects, as in
// a fresh control.
TEST_F(EditBidiAttackTest, APasswordShownBeforeDoesNotShowForTextThatLooksLikeIt) {
  const std::u16string secrets[] = {u"ab", u"שלום", u"abc דה"};
  for (const std::u16string& secret : secrets) {
    HWND e = Make(ES_AUTOHSCROLL | ES_PASSWORD, secret);
    SendMessage(e, EM_SETSEL, 0, -1);
    HeadlessHost::RunUntilIdle();  // painted, the selection shown
    SendMessage(e, EM_SETPASSWORDCHAR, 0, 0);
    const std::u16string looks = std::u16string(secret.size(), u'*') + secret;
    SetWindowTextW(e, UnicodeString(looks));
    SendMessage(e, EM_SETSEL, 0, -1);
    HWND fresh = Make(ES_AUTOHSCROLL, looks, 300, 200);
    SendMessage(fresh, EM_SETSEL, 0, -1);
    HeadlessHost::RunUntilIdle();
    const TRect f = FormatRect(e);
    const std::vector<char> on = Highlighted(e, f.Top, LineHeight(e));
    const std::vector<char> want = Highlighted(fresh, f.Top, LineHeight(e));
    EXPECT_EQ(std::count(on.begin(), on.end(), 1), std::count(want.begin(), want.end(), 1))
        << "columns selected in " << std::string(looks.begin(), looks.end());
    EXPECT_TRUE(on == want);
    EXPECT_TRUE(Pixels(e) == Pixels(fresh));
    DestroyWindow(fresh);
    DestroyWindow(e);
  }
}

}  // namespace
