// Long lines of every mix edited by keys, clicks and pastes through the
// message queue: after each step the text is what a plain model of the
// edits says, and the control shows and measures its line as a fresh
// control given the same text and selection does, whatever pieces it
// measured before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "EditLinesFixture.h"
#include "platform/windows/Clipbrd.h"

using namespace plat;
using plat::edit_lines::EditLinesFixture;

namespace {

class EditAttackTest : public EditLinesFixture {
 protected:
  // (`top`: where in the host; controls compared by their pixels must not
  // overlap, as the one on top hides the other.)
  HWND Make(DWORD style, DWORD exStyle, const std::u16string& text, int top = 10) {
    HWND e = CreateWindowExW(exStyle, u"EDIT", u"", WS_CHILD | WS_VISIBLE | style, 10, top, 320, 60, parent, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(e, UnicodeString(text));
    return e;
  }
  static int X(HWND e, int index) {
    return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(index)))));
  }
  static void Show(HWND e, int from, int to) {
    SendMessage(e, EM_SETSEL, 0, 0);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(from), to);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
  }
  // The control e, its selection brought into view from the line's start,
  // paints and measures as a fresh control with its text and selection.
  void ShowsAsAFreshControl(HWND e, DWORD style, DWORD exStyle, bool comparePixels) {
    const std::u16string text = Text(e);
    const auto [from, to] = Sel(e);
    HWND fresh = Make(style, exStyle, text, 200);
    SetFocus(nullptr);
    HeadlessHost::RunUntilIdle();
    Show(e, from, to);
    Show(fresh, from, to);
    const int n = static_cast<int>(text.size());
    for (int d : {-40, -7, -1, 1, 2, 9, 33}) {
      const int i = std::clamp(to + d, 0, n);
      EXPECT_EQ(X(e, i) - X(e, to), X(fresh, i) - X(fresh, to)) << "at " << i << ", caret " << to;
    }
    if (comparePixels) {
      HeadlessHost::RunUntilIdle();  // both painted as they stand now
      const auto pe = Pixels(e), pf = Pixels(fresh);
      EXPECT_TRUE(pe == pf) << "caret " << to << " of " << n;
    }
    DestroyWindow(fresh);
    SetFocus(e);
    HeadlessHost::RunUntilIdle();
  }
};

// What one random step types.
const std::u16string kPieces[] = {
    u"a", u"Z", u" ", u"\t", u"ש", u"ם", u"\u05B8", u"م", u"ح", u"\u064E", u"7", u"42", u"😀", u"👩‍👩‍👧",
    u"\u202A", u"\u202B", u"\u202C", u"\u2066", u"\u2067", u"\u2068", u"\u2069", u"\u200E", u"\u200F", u"e\u0301",
};

// Random edits in 16,384-character lines of each mix: typing, deleting,
// moving and selecting by keys, clicks at points of the box, select all and
// replace, pastes. The text always equals the model, the caret never
// splits a surrogate pair, and the line shows as a fresh control shows it.
TEST_F(EditAttackTest, RandomEditsInLongLinesKeepTextAndShowAsAFreshControl) {
  struct Mix {
    const char* Name;
    std::u16string Word;
  } mixes[] = {
      {"latin and hebrew with points", u"abc שָׁלוֹם 123 def "},
      {"arabic with digits and marks", u"x مَرحبا ١٢٣ 45 بِك "},
      {"no spaces", u"abcשלוםمرحبا12"},
      {"a space every character", u"a ש م 1 "},
      {"embeddings and isolates", u"a\u202Bשל\u202C b\u2067מם\u2069 c\u2066xy\u2069 \u200Fd\u200E "},
      {"emoji and joined emoji", u"a 😀👩‍👩‍👧 שם 🇮🇱 e\u0301 "},
      {"tabs", u"a\tש\tم\t1\t"},
      {"repeated pieces", u"ab שם "},
  };
  // A line whose first strong letter is Hebrew reads right to left: its
  // start shows at the right, where scrolling to it depends on the way
  // there, so only its measures are compared.
  struct Kind {
    DWORD Style, ExStyle;
    const char16_t* Prefix;
    bool Pixels;
  } kinds[] = {
      {ES_AUTOHSCROLL, 0, u"", true},
      {ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 0, u"", true},
      {ES_AUTOHSCROLL, 0, u"א", false},
  };
  std::mt19937 rng(20261216);
  for (const Mix& mix : mixes)
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(testing::Message() << mix.Name << ", style " << std::hex << kind.Style << " ex " << kind.ExStyle);
      std::u16string model = kind.Prefix + Repeated(mix.Word, 16384);
      HWND e = Make(kind.Style, kind.ExStyle, model);
      SetFocus(e);
      HeadlessHost::RunUntilIdle();
      for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        const int n = static_cast<int>(model.size());
        const int op = static_cast<int>(rng() % 12);
        if (op < 4) {  // type at a random place
          const int at = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
          SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at), at);
          const auto [a, c] = Sel(e);
          const std::u16string& piece = kPieces[rng() % std::size(kPieces)];
          HeadlessHost::TypeText(UnicodeString(piece));
          HeadlessHost::RunUntilIdle();
          if (piece != u"\t" || (kind.Style & ES_MULTILINE)) {
            model.insert(static_cast<std::size_t>(c), piece);
            EXPECT_EQ(Sel(e).second, c + static_cast<int>(piece.size()));
          }
          (void)a;
        } else if (op < 6) {  // Backspace or Delete
          const int at = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
          SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at), at);
          const int c = Sel(e).second;
          const bool back = rng() % 2 == 0;
          HeadlessHost::KeyPress(back ? VK_BACK : VK_DELETE);
          const std::u16string now = Text(e);
          const int gone = n - static_cast<int>(now.size());
          EXPECT_GE(gone, (back ? c > 0 : c < n) ? 1 : 0);
          EXPECT_LE(gone, 12);
          const int from = back ? c - gone : c;
          EXPECT_EQ(Sel(e).second, from);
          if (from >= 0) model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(gone));
        } else if (op < 8) {  // moving and selecting keys
          const WORD keys[] = {VK_HOME, VK_END, VK_LEFT, VK_RIGHT};
          const WORD vk = keys[rng() % 4];
          TShiftState shift;
          if (rng() % 2) shift << ssShift;
          if (rng() % 2) shift << ssCtrl;
          HeadlessHost::KeyPress(vk, shift);
        } else if (op < 10) {  // a click at a point of the box
          const int x = static_cast<int>(rng() % 300) + 3, y = 8;
          const int hit = LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y))));
          const int shownAt = X(e, hit);
          PostMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
          PostMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
          HeadlessHost::RunUntilIdle();
          const auto [a, c] = Sel(e);
          EXPECT_EQ(a, c);
          EXPECT_EQ(c & 0xFFFF, hit) << "the click puts the caret at the character the point showed";
          // A click on a character shown never scrolls: the point shows the
          // same character, and that character stands where it stood.
          EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y)))), hit)
              << "the point shows another character after the click at " << x;
          EXPECT_EQ(X(e, hit), shownAt) << "the view scrolled on a click at " << x;
        } else if (op == 10) {  // paste a long text over a selection
          const int at = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
          const int len = std::min(n - at, static_cast<int>(rng() % 50));
          SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at), at + len);
          const auto [a, c] = Sel(e);
          const std::u16string paste = Repeated(mix.Word + u"PASTE ", 3000);
          Clipboard()->SetAsText(UnicodeString(paste));
          HeadlessHost::KeyPress('V', TShiftState{ssCtrl});
          model.replace(static_cast<std::size_t>(std::min(a, c)), static_cast<std::size_t>(std::abs(c - a)), paste);
          EXPECT_EQ(Sel(e).second, std::min(a, c) + static_cast<int>(paste.size()));
        } else {  // select all and replace, then undo
          HeadlessHost::KeyPress('A', TShiftState{ssCtrl});
          HeadlessHost::TypeText(u"q");
          EXPECT_EQ(Text(e), u"q");
          HeadlessHost::KeyPress('Z', TShiftState{ssCtrl});
        }
        ASSERT_EQ(Text(e), model) << "op " << op;
        const auto [a, c] = Sel(e);
        for (int i : {a, c}) {
          ASSERT_GE(i, 0);
          ASSERT_LE(i, static_cast<int>(model.size()));
          // Keys and clicks never leave the caret inside a surrogate pair.
          if (op >= 6 && op < 10 && i > 0 && i < static_cast<int>(model.size())) {
            EXPECT_FALSE(model[static_cast<std::size_t>(i)] >= 0xDC00 && model[static_cast<std::size_t>(i)] <= 0xDFFF)
                << "the caret splits a surrogate pair at " << i;
          }
        }
        if (step % 4 == 3) ShowsAsAFreshControl(e, kind.Style, kind.ExStyle, kind.Pixels);
      }
      DestroyWindow(e);
    }
}

// Clicks all along the box of a long line that mixes directions, scrolled
// to places in its middle: each click puts the caret at the character the
// point shows and draws it by the point, and the view stays where it was,
// where a run changes direction too.
TEST_F(EditAttackTest, ClicksInMixedLinesKeepTheViewAndShowTheCaretAtThePoint) {
  const std::u16string words[] = {
      u"x مَرحبا ١٢٣ 45 بِك ",
      u"abc שָׁלוֹם 123 def ",
      u"abcשלוםمرحبا12",
      u"א abc שלום de 😀 ",
  };
  for (const std::u16string& word : words)
    for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
      SCOPED_TRACE(testing::Message() << "line of " << std::string(word.begin(), word.end()).size() << " units, style "
                                      << std::hex << style);
      const std::u16string text = Repeated(word, 4096);
      HWND e = Make(style, 0, text);
      SetFocus(e);
      HeadlessHost::RunUntilIdle();
      for (int at : {1000, 3001}) {
        Show(e, at, at);
        for (int x = 3; x < 306; x += 4) {
          const int y = 8;
          const int hit = LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y))));
          const int shownAt = X(e, hit);
          PostMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
          PostMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
          HeadlessHost::RunUntilIdle();
          EXPECT_EQ(Sel(e), std::make_pair(hit, hit)) << "a click at " << x;
          EXPECT_EQ(X(e, hit), shownAt) << "the view scrolled on a click at " << x;
          EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(x, y)))), hit) << x;
          TPoint caret;
          GetCaretPos(&caret);
          EXPECT_LE(std::abs(caret.X - x), 20) << "the caret shows at " << caret.X << " for a click at " << x;
        }
      }
      DestroyWindow(e);
    }
}

// A line without spaces, or with embeddings and isolates (some left open),
// is measured and drawn in pieces too, and they add up to what the line
// measures drawn as one: the caret at each word's end shows where a single
// layout of the line puts it, in each direction.
TEST_F(EditAttackTest, LinesCutAnywhereMeasureAsOneLayout) {
  for (const std::u16string word :
       {u"abcשלוםمرحبا12", u"אבגabc12דהו٣٤مرحبا", u"abc😀שלוםxyz", u"a\u202Bשל\u202C b\u2067מם\u2069 c\u2066xy\u2069 \u200Fd\u200E ",
        u"x\u2067a \u202Aשם b\u2069 y\u202C\u202C \u2069q ", u"א\u2066ab \u2067ג\u2069\u2069 ד"}) {
    for (const std::u16string opened : {u"", u"\u202B", u"x\u2067", u"א\u202D", u"\u202Eab "}) {
      const std::u16string text = opened + Repeated(word, 400);
      SCOPED_TRACE(testing::Message() << "opened by " << opened.size() << " units, word of " << word.size());
      HWND e = Make(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, 0, text);
      SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 1);
      const std::vector<Drawn> drawn = DrawnClusters(e, text);
      const int x0 = X(e, 0) - CaretAt(drawn, 0);
      for (std::size_t i = opened.size() + word.size(); i <= text.size(); i += word.size()) {
        const int want = CaretAt(drawn, static_cast<int>(i));
        if (want >= 0) {
          EXPECT_EQ(X(e, static_cast<int>(i)) - x0, want) << "at " << i << " of " << text.size();
        }
      }
      DestroyWindow(e);
    }
  }
}

// Typing at a piece's edge moves where the line is cut, and edits that turn
// a piece into the text of another (repeated) piece reuse what was kept:
// the line shows as a fresh one after each, with a font change, word wrap
// and a password character too.
TEST_F(EditAttackTest, EditsAtPieceEdgesAndRepeatedPiecesShowAsAFreshControl) {
  const std::u16string word = u"abc שלום de ";
  const std::u16string text = Repeated(word, 65536);
  const DWORD style = ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL;
  HWND e = Make(style, 0, text);
  SetFocus(e);
  HeadlessHost::RunUntilIdle();
  std::u16string model = text;
  // Every place around a space before Hebrew, at a few places along the line.
  for (int base : {12 * 10, 12 * 2000, 12 * 5000 + 1}) {
    for (int d : {3, 4, 5, 8, 9}) {
      const int at = base + d;
      for (const char16_t* piece : {u" ", u"x", u"ש"}) {
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(at), at);
        HeadlessHost::TypeText(piece);
        model.insert(static_cast<std::size_t>(at), piece);
        ASSERT_EQ(Text(e), model);
        ShowsAsAFreshControl(e, style, 0, true);
        // And back: the piece's text is again what it was, as elsewhere.
        HeadlessHost::KeyPress(VK_BACK);
        model.erase(static_cast<std::size_t>(at), 1);
        ASSERT_EQ(Text(e), model);
        ShowsAsAFreshControl(e, style, 0, true);
      }
    }
  }
  // Another font with the text there.
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 1);
  HWND fresh = Make(style, 0, model, 200);
  SendMessage(fresh, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 1);
  SetFocus(nullptr);
  HeadlessHost::RunUntilIdle();
  Show(e, 30000, 30000);
  Show(fresh, 30000, 30000);
  for (int i : {29990, 30005, 30100}) EXPECT_EQ(X(e, i) - X(e, 30000), X(fresh, i) - X(fresh, 30000)) << i;
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(Pixels(e) == Pixels(fresh));
  DestroyWindow(fresh);
  DestroyWindow(e);

  // Word wrap: the long line wraps into many rows, shown as a fresh one's.
  e = Make(ES_MULTILINE | WS_VSCROLL, 0, model.substr(0, 20000));
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 9000, 9000);
  HeadlessHost::TypeText(u"ש ש");
  std::u16string wrapped = model.substr(0, 20000);
  wrapped.insert(9000, u"ש ש");
  EXPECT_EQ(Text(e), wrapped);
  HWND wrappedFresh = Make(ES_MULTILINE | WS_VSCROLL, 0, wrapped);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT), SendMessage(wrappedFresh, EM_GETLINECOUNT));
  for (int line : {0, 10, 100}) EXPECT_EQ(SendMessage(e, EM_LINEINDEX, line), SendMessage(wrappedFresh, EM_LINEINDEX, line)) << line;
  DestroyWindow(wrappedFresh);
  DestroyWindow(e);

  // A password character shows one mark a character, whatever the pieces.
  e = Make(ES_AUTOHSCROLL | ES_PASSWORD, 0, text);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 20000, 20000);
  HeadlessHost::TypeText(u"שx");
  EXPECT_EQ(X(e, 20010) - X(e, 20000), X(e, 10) - X(e, 0)) << "marks all as wide";
  DestroyWindow(e);

  // Read-only: keys move but change nothing.
  e = Make(ES_AUTOHSCROLL | ES_READONLY, 0, text);
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 20000, 20000);
  HeadlessHost::TypeText(u"x");
  HeadlessHost::KeyPress(VK_BACK);
  HeadlessHost::KeyPress(VK_DELETE);
  EXPECT_EQ(Text(e), text);
  DestroyWindow(e);
}

// A 655,360-character mixed line: typing, deleting and moving work, and
// the text is what was typed. (The cost of a key is printed, not asserted.)
TEST_F(EditAttackTest, TenTimesLongerLinesEditAsTyped) {
  const std::u16string text = Repeated(u"abc שָׁלוֹם 123 مَرحبا 😀 de ", 655360);
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
    HWND e = Make(style, 0, text);
    SetFocus(e);
    HeadlessHost::RunUntilIdle();
    std::u16string model = text;
    SendMessage(e, EM_SETSEL, 400000, 400000);
    const auto t0 = std::chrono::steady_clock::now();
    HeadlessHost::TypeText(u"x");
    HeadlessHost::RunUntilIdle();
    UpdateWindow(e);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("a key in a 655,360-character line: %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()));
    model.insert(400000, u"x");
    HeadlessHost::KeyPress(VK_BACK);
    HeadlessHost::KeyPress(VK_BACK);
    model.erase(399999, 2);
    HeadlessHost::KeyPress(VK_END);
    HeadlessHost::TypeText(u"ש");
    model += u"ש";
    HeadlessHost::KeyPress(VK_HOME);
    HeadlessHost::KeyPress(VK_RIGHT, TShiftState{ssShift, ssCtrl});
    HeadlessHost::TypeText(u"Q");
    model.replace(0, 4, u"Q");
    EXPECT_EQ(Text(e), model);
    ShowsAsAFreshControl(e, style, 0, true);
    DestroyWindow(e);
  }
}

}  // namespace
