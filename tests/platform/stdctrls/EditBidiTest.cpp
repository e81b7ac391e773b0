// The "EDIT" window class in text running right to left and in lines whose
// runs change direction: the selection shows over the selected characters
// where they are drawn, EM_POSFROMCHAR tells where the caret shows and
// EM_CHARFROMPOS answers it back, in single- and multi-line edits, scrolled
// sideways too; lines whose embeddings stay open are drawn in pieces all
// the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EditLinesFixture.h"

using namespace plat;
using plat::edit_lines::EditLinesFixture;

namespace {

class EditBidiTest : public EditLinesFixture {
 protected:
  // The edit: single-line, or multi-line with `line` as its second line.
  HWND Make(bool multi, const std::u16string& line) {
    const DWORD style = multi ? DWORD(ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL) : DWORD(ES_AUTOHSCROLL);
    HWND e = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 300, 60, parent, nullptr);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(e, UnicodeString(multi ? u"first line\r\n" + line : line));
    SetFocus(e);
    HeadlessHost::RunUntilIdle();
    return e;
  }
  static int LineStart(HWND e, bool multi) { return multi ? static_cast<int>(SendMessage(e, EM_LINEINDEX, 1)) : 0; }
  static void ScrollTo(HWND e, int x) {
    SendMessage(e, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, x), 0);
    HeadlessHost::RunUntilIdle();
  }
};

struct Case {
  const char* Name;
  std::u16string Line;
};
const Case kLines[] = {
    {"hebrew with points", u"שָׁלוֹם עוֹלָם אבג דהו"},
    {"arabic", u"مَرحبا بِك يا صديقي"},
    {"latin with hebrew, digits and arabic", u"abc שלום 123 def مرحبا xy"},
    {"hebrew with latin and digits", u"שלום abc 12 עולם de!"},
    {"hebrew with numbers", u"אבג 123 456 דה"},
    {"no spaces", u"abcשלוםمرحبا12"},
    // Repeated, the embeddings stay open to the line's end: drawn in runs of
    // one level.
    {"embeddings left open", u"\u202Babc שלום 123 \u2067def مرحبا xy"},
};

// A selection of each range between a few places of the line: the
// selection's colour shows exactly over the columns where the selected
// characters are drawn (in several places where directions change), and
// nowhere else, scrolled sideways or not.
TEST_F(EditBidiTest, TheSelectionShowsWhereTheSelectedCharactersAreDrawn) {
  for (const Case& c : kLines)
    for (bool multi : {false, true})
      for (int repeat : {1, 12}) {
        const std::u16string line = Repeated(c.Line + u" ", (c.Line.size() + 1) * std::size_t(repeat));
        SCOPED_TRACE(testing::Message() << c.Name << (multi ? ", multi-line" : ", single line") << ", " << repeat << " times");
        HWND e = Make(multi, line);
        const int start = LineStart(e, multi);
        const std::vector<Drawn> drawn = DrawnClusters(e, line);
        const TRect f = FormatRect(e);
        const int lh = LineHeight(e);
        const int n = static_cast<int>(line.size());
        const int scroll = repeat > 1 ? 350 : 0;
        const std::vector<int> at = {0, 2, 5, 9, n / 2, n - 3, n};
        for (int a : at)
          for (int b : at) {
            if (b <= a) continue;
            SendMessage(e, EM_SETSEL, static_cast<WPARAM>(start + a), start + b);
            ScrollTo(e, scroll);
            const int y = PosOf(e, start).Y;
            const std::vector<char> on = Highlighted(e, y, lh);
            const int x0 = f.Left - scroll;
            std::vector<char> want(on.size(), 0);
            for (const Drawn& d : drawn)
              if (d.From < b && d.To > a)
                for (int x = std::max<int>(f.Left, x0 + d.Left); x < std::min<int>(f.Right, x0 + d.Right); ++x)
                  want[static_cast<std::size_t>(x)] = 1;
            int wrong = 0, first = -1;
            for (int x = f.Left; x < f.Right; ++x)
              if (on[static_cast<std::size_t>(x)] != want[static_cast<std::size_t>(x)]) {
                if (first < 0) first = x;
                ++wrong;
              }
            EXPECT_EQ(wrong, 0) << "selection " << a << ".." << b << ": " << wrong << " columns wrong, the first at "
                                << first << (first >= 0 && want[static_cast<std::size_t>(first)] ? " (not shown)" : " (shown)");
          }
        DestroyWindow(e);
      }
}

// EM_POSFROMCHAR tells the x the caret at that index shows at, and a click
// there (EM_CHARFROMPOS) gives back that index, or one whose caret shows at
// the same place; both as one layout of the whole line draws its
// characters, scrolled sideways or not.
TEST_F(EditBidiTest, PositionsFromCharactersAreWhereTheCaretShowsAndPointsAnswerBack) {
  for (const Case& c : kLines)
    for (bool multi : {false, true})
      for (int repeat : {1, 12}) {
        const std::u16string line = Repeated(c.Line + u" ", (c.Line.size() + 1) * std::size_t(repeat));
        SCOPED_TRACE(testing::Message() << c.Name << (multi ? ", multi-line" : ", single line") << ", " << repeat << " times");
        HWND e = Make(multi, line);
        const int start = LineStart(e, multi);
        const std::vector<Drawn> drawn = DrawnClusters(e, line);
        const TRect f = FormatRect(e);
        const int n = static_cast<int>(line.size());
        // Where the caret shows, index by index.
        for (int i = 0; i <= n; i += repeat > 1 ? 7 : 1) {
          SendMessage(e, EM_SETSEL, static_cast<WPARAM>(start + i), start + i);
          TPoint caret;
          GetCaretPos(&caret);
          if (caret.X > f.Left && caret.X < f.Right - 1) {
            EXPECT_EQ(PosOf(e, start + i).X, caret.X) << "at " << i;
          }
        }
        const int scroll = repeat > 1 ? 350 : 0;
        ScrollTo(e, scroll);
        const int x0 = f.Left - scroll;
        std::vector<int> xs(static_cast<std::size_t>(n) + 1, -1);
        for (int i = 0; i <= n; ++i) {
          const int want = CaretAt(drawn, i);
          if (want < 0) continue;  // inside a cluster
          const TPoint p = PosOf(e, start + i);
          xs[static_cast<std::size_t>(i)] = p.X;
          EXPECT_EQ(p.X, x0 + want) << "at " << i;
        }
        for (int i = 0; i <= n; ++i) {
          const int x = xs[static_cast<std::size_t>(i)];
          if (x < f.Left || x >= f.Right) continue;
          const int back = CharOf(e, TPoint(x, PosOf(e, start + i).Y)) - start;
          const int shared = static_cast<int>(std::count(xs.begin(), xs.end(), x));
          if (shared == 1)
            EXPECT_EQ(back, i) << "the point where the caret at " << i << " shows";
          else
            EXPECT_EQ(PosOf(e, start + back).X, x) << "the point where the caret at " << i << " shows gave " << back;
        }
        DestroyWindow(e);
      }
}

}  // namespace
