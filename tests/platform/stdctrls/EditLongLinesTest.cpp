// The "EDIT" window class with lines of tens of thousands of characters
// in mixed scripts, and with lines running right to left: a key measures
// and paints only the pieces of the line it touches, and the caret, the
// keys that move it between lines and the first visible character follow
// the text where it shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EditLinesFixture.h"

using namespace plat;
using plat::edit_lines::EditLinesFixture;

namespace {

class EditLongLinesTest : public EditLinesFixture {
 protected:
  HWND MakeEdit(DWORD style, const std::u16string& text, int w, int h) {
    HWND e = CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetFocus(e);
    HeadlessHost::RunUntilIdle();
    return e;
  }
  static void Key(WORD vk) {
    HeadlessHost::KeyPress(vk);
    HeadlessHost::RunUntilIdle();
  }
  static int Caret(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return static_cast<int>(b);
  }
  static TPoint At(HWND e, int index) {
    const auto p = static_cast<std::uintptr_t>(SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(index)));
    return TPoint(static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p)));
  }
  // Where the caret shows with the caret at `index`.
  static TPoint Shown(HWND e, int index) {
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(index), index);
    TPoint p;
    GetCaretPos(&p);
    return p;
  }
  static int CharAt(HWND e, TPoint p) {
    return LOWORD(static_cast<std::uintptr_t>(SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(p.X, p.Y))));
  }
  // The characters the edit's painting writes, each text drawn once.
  static int CharactersPainted(HWND e) {
    HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(rec), PRF_CLIENT);
    HENHMETAFILE m = CloseEnhMetaFile(rec);
    std::vector<BYTE> bits(GetEnhMetaFileBits(m, 0, nullptr));
    GetEnhMetaFileBits(m, static_cast<UINT>(bits.size()), bits.data());
    DeleteEnhMetaFile(m);
    int chars = 0;
    for (std::size_t at = 0; at + 8 <= bits.size();) {
      std::uint32_t type = 0, size = 0;
      std::memcpy(&type, &bits[at], 4);
      std::memcpy(&size, &bits[at + 4], 4);
      if (size < 8 || at + size > bits.size()) break;
      if (type == 84 && size >= 48) {  // a text record: its count of characters
        std::int32_t n = 0;
        std::memcpy(&n, &bits[at + 44], 4);
        chars += n;
      }
      at += size;
    }
    return chars;
  }
};

// A line of 65,536 characters of Latin, Hebrew with points, digits and
// Arabic: typing in its middle paints only what the box shows, and the line
// measures as a fresh edit holding the typed text measures it.
TEST_F(EditLongLinesTest, AKeyInALongMixedLinePaintsWhatShowsAndMeasuresAsAFreshLine) {
  const std::u16string text = Repeated(u"abc שָׁלוֹם 123 مَرحبا de ", 65536);
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL)}) {
    SCOPED_TRACE(style);
    HWND e = MakeEdit(style, text, 300, 60);
    const int home = CharactersPainted(e);
    EXPECT_GT(home, 0);
    EXPECT_LT(home, 1000) << "the box shows a few dozen characters";
    SendMessage(e, EM_SETSEL, 30000, 30000);
    HeadlessHost::TypeText(u"xy");
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(Caret(e), 30002);
    const int typed = CharactersPainted(e);
    EXPECT_GT(typed, 0);
    EXPECT_LT(typed, 1000);
    // The caret shows inside the box.
    const TPoint caret = Shown(e, 30002);
    EXPECT_GE(caret.X, 0);
    EXPECT_LT(caret.X, 300);
    std::u16string after = text;
    after.insert(30000, u"xy");
    EXPECT_EQ(GetWindowTextW(e), UnicodeString(after));
    // Measured as one: the distances between characters around the caret
    // and far from it are those of a fresh edit holding the same text.
    HWND fresh = MakeEdit(style, after, 300, 60);
    SendMessage(fresh, EM_SETSEL, 30002, 30002);
    for (int i : {29990, 29999, 30001, 30003, 30020, 65000}) {
      EXPECT_EQ(At(e, i).X - At(e, 30002).X, At(fresh, i).X - At(fresh, 30002).X) << i;
    }
    // Another font measures again.
    for (HWND w : {e, fresh}) SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 1);
    EXPECT_EQ(At(e, 30020).X - At(e, 30002).X, At(fresh, 30020).X - At(fresh, 30002).X);
    DestroyWindow(fresh);
    DestroyWindow(e);
  }
}

// Lines whose embeddings or isolates stay open to their end, that nest
// them past any depth, or whose letters of their own direction all stand
// inside embeddings: a key in their middle still paints only what the box
// shows, and the line measures as a fresh edit holding the typed text
// measures it.
TEST_F(EditLongLinesTest, AKeyInALineWithEmbeddingsLeftOpenPaintsWhatShows) {
  const std::u16string word = u"abc שָׁלוֹם 123 مَرحبا de ";
  const std::u16string lines[] = {
      u"\u202B" + Repeated(word, 65536),
      u"x \u2067" + Repeated(word, 65536),
      u"\u202Eab " + Repeated(word, 65536),
      std::u16string(70, u'\u202A') + Repeated(word, 65536),
      u"א" + Repeated(u"a\u202Bשל\u202C b\u2067מם\u2069 c\u2066xy\u2069 \u200Fd\u200E ", 65536),
  };
  for (const std::u16string& text : lines) {
    SCOPED_TRACE(testing::Message() << "line starting " << std::hex << int(text[0]) << " " << int(text[1]));
    HWND e = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, text, 300, 60);
    SendMessage(e, EM_SETSEL, 30000, 30000);
    HeadlessHost::TypeText(u"xש");
    HeadlessHost::RunUntilIdle();
    const int typed = CharactersPainted(e);
    EXPECT_GT(typed, 0);
    EXPECT_LT(typed, 1000) << "the box shows a few dozen characters";
    std::u16string after = text;
    after.insert(30000, u"xש");
    EXPECT_EQ(GetWindowTextW(e), UnicodeString(after));
    HWND fresh = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL, after, 300, 60);
    SendMessage(fresh, EM_SETSEL, 30002, 30002);
    for (int i : {29990, 29999, 30001, 30003, 30020, 65000})
      EXPECT_EQ(At(e, i).X - At(e, 30002).X, At(fresh, i).X - At(fresh, 30002).X) << i;
    DestroyWindow(fresh);
    DestroyWindow(e);
  }
}

// The start of a long line shows the pixels a line holding only its first
// thousand characters shows.
TEST_F(EditLongLinesTest, TheStartOfALongLineShowsAsTheShortLine) {
  const std::u16string text = Repeated(u"abc שָׁלוֹם 123 مَرحبا de ", 65536);
  HWND longer = MakeEdit(ES_AUTOHSCROLL, text, 300, 24);
  HWND shorter = MakeEdit(ES_AUTOHSCROLL, text.substr(0, 1000), 300, 24);
  MoveWindow(shorter, 10, 200, 300, 24, TRUE_);  // not over the other: each shows its own pixels
  SetFocus(nullptr);
  HeadlessHost::RunUntilIdle();
  for (int i : {0, 5, 17, 40}) EXPECT_EQ(At(longer, i), At(shorter, i)) << i;
  EXPECT_TRUE(Pixels(longer) == Pixels(shorter));
}

// In a line running right to left the caret shows beside the character it
// follows, on that character's left: a click where the caret shows puts
// the caret back there, End scrolls the text's end (its left) into view
// and the first visible character is the rightmost one shown.
TEST_F(EditLongLinesTest, TheCaretInARightToLeftLineShowsWhereItsCharacterIs) {
  const std::u16string word = u"שָׁלוֹם עוֹלָם ";
  HWND e = MakeEdit(ES_AUTOHSCROLL, word + u"אבג", 300, 24);
  const int n = static_cast<int>(word.size()) + 3;
  // Left to right a character ends where the next begins; right to left the
  // caret after a character stands on its left, so the caret moves left as
  // the text goes on.
  EXPECT_GT(Shown(e, 0).X, Shown(e, n).X);
  for (int i = 0; i <= n; ++i) {
    const char16_t c = i < n ? (word + u"אבג")[static_cast<std::size_t>(i)] : u'x';
    if (c >= 0x05B0 && c <= 0x05C7) continue;  // inside a letter with points
    EXPECT_EQ(CharAt(e, Shown(e, i)), i) << "a click where the caret shows puts it back at " << i;
  }
  DestroyWindow(e);

  const std::u16string text = Repeated(word, 400);
  e = MakeEdit(ES_AUTOHSCROLL, text, 200, 24);
  Key(VK_END);
  ASSERT_EQ(Caret(e), 400);
  TPoint end;
  GetCaretPos(&end);
  EXPECT_GE(end.X, 0);
  EXPECT_LT(end.X, 200);
  EXPECT_EQ(CharAt(e, end), 400) << "the end shows where the caret is";
  const int first = static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE));
  EXPECT_GT(first, 300) << "the text's end shows";
  EXPECT_LT(first, 400);
  Key(VK_HOME);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE), 0);
  TPoint home;
  GetCaretPos(&home);
  EXPECT_EQ(CharAt(e, home), 0);
}

// Up and Down keep the caret's place on the screen: from the start of a
// short right-to-left line (its right end) Down goes to the character below
// that place in a longer one, not to the longer line's start far right.
TEST_F(EditLongLinesTest, UpAndDownInRightToLeftLinesKeepTheCaretsPlace) {
  const std::u16string one = u"אבגד", three = u"אבגדאבגדאבגד";
  HWND e = MakeEdit(ES_MULTILINE | ES_AUTOHSCROLL, one + u"\r\n" + three + u"\r\n" + one, 300, 80);
  const int x = Shown(e, 0).X;
  Key(VK_DOWN);
  const int second = static_cast<int>(SendMessage(e, EM_LINEINDEX, 1));
  EXPECT_NEAR(Caret(e) - second, 8, 1) << "below the short line's right end";
  TPoint below;
  GetCaretPos(&below);
  EXPECT_NEAR(below.X, x, 3);
  Key(VK_DOWN);
  const int third = static_cast<int>(SendMessage(e, EM_LINEINDEX, 2));
  EXPECT_EQ(Caret(e), third) << "back to the short line's right end";
  Key(VK_UP);
  Key(VK_UP);
  EXPECT_EQ(Caret(e), 0);
  // From the long line's left end (its end) Down goes to the short line's end.
  SendMessage(e, EM_SETSEL, second + 12, second + 12);
  Key(VK_DOWN);
  EXPECT_EQ(Caret(e), third + 4);
}

}  // namespace
