// The "RichEdit20W" window class driven by messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/richedit/RichEditApi.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

using namespace plat;

namespace {

// Creates a parent window that records what its rich edit children report. Commands and
// notifications go into two lists, and a test can set onNotify to answer notifications itself.
class RichEditWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    // Comes before the classes are registered and the parent is created, so each test starts from
    // an empty window system.
    ResetWindowSystem();
    ResetClipboard();
    RegisterRichEditClasses();
    parent = CreateWindowExW(0, u"Host", u"", WS_VISIBLE | WS_POPUP, 0, 0, 500, 400, nullptr,
                             [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               if (m == WM_COMMAND) {
                                 // The high word of wParam is the notification code; the low word
                                 // would be the control's id.
                                 commands.push_back(HIWORD(w));
                                 return 0;
                               }
                               if (m == WM_NOTIFY) {
                                 auto* hdr = reinterpret_cast<NMHDR*>(l);
                                 notes.push_back(hdr->code);
                                 // The answer goes back to the control as the result of WM_NOTIFY,
                                 // and for EN_PROTECTED it decides whether the edit happens.
                                 if (onNotify) return onNotify(hdr);
                                 return 0;
                               }
                               return DefWindowProc(h, m, w, l);
                             });
  }
  void TearDown() override {
    // Handlers hold references to locals of the test, which are gone by now. None may be called
    // while the windows are torn down.
    onNotify = nullptr;
    ResetWindowSystem();
    ResetClipboard();
  }
  // Creates a control and forgets the notifications of its creation, so tests count only what they
  // cause themselves.
  HWND Make(DWORD style = ES_MULTILINE, int w = 300, int h = 200) {
    WNDCLASSW wc;
    EXPECT_TRUE(GetClassInfoW(u"RichEdit20W", &wc));
    HWND e = CreateWindowExW(0, u"RichEdit20W", u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, parent,
                             wc.lpfnWndProc, wc.style);
    // The control sends only the notifications its event mask asks for; without this the lists
    // would miss these events.
    SendMessage(e, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_PROTECTED | ENM_LINK);
    notes.clear();
    commands.clear();
    return e;
  }
  // Reads the stored text, in which a paragraph mark is one CR, unlike WM_GETTEXT, which answers
  // with CR LF.
  static UnicodeString Text(HWND e) {
    GETTEXTLENGTHEX gl;
    int n = int(SendMessage(e, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0));
    // One element more than the length, for the terminator that EM_GETTEXTRANGE writes.
    UnicodeString s(std::size_t(n) + 1, u'\0');
    TEXTRANGEW tr;
    // The range 0 to -1 means the whole text.
    tr.chrg = {0, -1};
    tr.lpstrText = s.data();
    // Cuts the string to the number of characters copied, which drops the terminator again.
    s.resize(std::size_t(SendMessage(e, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr))));
    return s;
  }
  static void Type(HWND e, const std::u16string& s) {
    // Sends one message for each UTF-16 unit, so a character outside the basic plane arrives as
    // two.
    for (char16_t c : s) SendMessage(e, WM_CHAR, c, 1);
  }
  static void Select(HWND e, int a, int b) {
    CHARRANGE r{a, b};
    SendMessage(e, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  static CHARRANGE Sel(HWND e) {
    CHARRANGE r;
    SendMessage(e, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static void SetFormat(HWND e, DWORD mask, DWORD effects) {
    CHARFORMAT2W cf;
    cf.dwMask = mask;
    cf.dwEffects = effects;
    SendMessage(e, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  // Describes the selection; with an empty one it tells the format at the caret, which the tests
  // use to probe single positions.
  static CHARFORMAT2W Format(HWND e) {
    CHARFORMAT2W cf;
    SendMessage(e, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
  }
  static int Count(const std::vector<UINT>& v, UINT code) { return int(std::count(v.begin(), v.end(), code)); }

  HWND parent = nullptr;
  std::vector<UINT> notes;
  std::vector<UINT> commands;
  // When empty, notifications are recorded and answered with 0.
  std::function<LRESULT(NMHDR*)> onNotify;
};

}  // namespace

TEST_F(RichEditWindowTest, TypingUndoAndRedoWithNames) {
  HWND e = Make();
  Type(e, u"abc");
  EXPECT_EQ(Text(e), u"abc");
  // The three letters form one group under one name, which is why a single undo further down
  // removes them together.
  EXPECT_EQ(SendMessage(e, EM_GETUNDONAME, 0, 0), LRESULT(UID_TYPING));
  EXPECT_GE(Count(commands, EN_CHANGE), 3);
  SendMessage(e, WM_CHAR, 0x08, 1);  // backspace
  EXPECT_EQ(Text(e), u"ab");
  // Backspace ends the typing group and opens one of its own.
  EXPECT_EQ(SendMessage(e, EM_GETUNDONAME, 0, 0), LRESULT(UID_DELETE));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"abc");
  // An undone step keeps its name when it moves to the redo side.
  EXPECT_EQ(SendMessage(e, EM_GETREDONAME, 0, 0), LRESULT(UID_DELETE));
  SendMessage(e, EM_UNDO, 0, 0);  // the whole typing group
  EXPECT_EQ(Text(e), u"");
  EXPECT_TRUE(SendMessage(e, EM_CANREDO, 0, 0));
  SendMessage(e, EM_REDO, 0, 0);
  EXPECT_EQ(Text(e), u"abc");
  // A stop in the typing makes a new group.
  SendMessage(e, EM_STOPGROUPTYPING, 0, 0);
  Type(e, u"de");
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"abc");
  // Formatting is undone too.
  Select(e, 0, 3);
  SetFormat(e, CFM_BOLD, CFE_BOLD);
  EXPECT_TRUE(Format(e).dwEffects & CFE_BOLD);
  SendMessage(e, EM_UNDO, 0, 0);
  // Selects again so that the check doesn't depend on what undo leaves selected.
  Select(e, 0, 3);
  EXPECT_FALSE(Format(e).dwEffects & CFE_BOLD);
  // A limit of 0 switches undo off: the typing that follows can't be taken back.
  SendMessage(e, EM_SETUNDOLIMIT, 0, 0);
  Type(e, u"x");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(RichEditWindowTest, LinesAndTextRanges) {
  HWND e = Make();
  SetWindowTextW(e, u"first line\rsecond");
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"first line\r\nsecond"));
  EXPECT_EQ(Text(e), u"first line\rsecond");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
  // "first line" has 10 characters and its CR stands at 10, so the second line starts at 11. A
  // line that doesn't exist gives -1.
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 1, 0), 11);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 2, 0), -1);
  // The argument is a character position, not a line number: 3 lies in the first line, whose
  // length leaves out the CR.
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, 3, 0), 10);
  EXPECT_EQ(SendMessage(e, EM_EXLINEFROMCHAR, 0, 12), 1);
  char16_t buf[64] = {};
  // EM_GETLINE reads the buffer's capacity from its first element before it overwrites it.
  buf[0] = 63;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buf)), 11);
  // Built with an explicit length because EM_GETLINE promises no terminator. Its 11 characters
  // include the CR.
  EXPECT_EQ(std::u16string(buf, 11), u"first line\r");
  // WM_GETTEXT answers with CR LF.
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), 18);
  // A range whose end lies before its start is empty.
  char16_t out[8] = {u'x'};
  TEXTRANGEW tr;
  tr.chrg = {5, 2};
  tr.lpstrText = out;
  EXPECT_EQ(SendMessage(e, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 0);
  // The buffer started with an x, so this shows that the terminator is written even for an empty
  // range.
  EXPECT_EQ(out[0], 0);
}

TEST_F(RichEditWindowTest, FindsInUtf16AndNeverTheEmptyText) {
  HWND e = Make();
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Ünïcode 中文 text, ünïcode again"));
  FINDTEXTEXW ft;
  ft.chrg = {0, -1};
  ft.lpstrText = u"ÜNÏCODE";
  // Case is ignored by default, for accented letters too.
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&ft)), 0);
  EXPECT_EQ(ft.chrgText.cpMax, 7);
  ft.chrg = {1, -1};
  // Starting at 1 passes over the first hit and finds the second word at 17.
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&ft)), 17);
  // With case respected, neither spelling in the text equals the capitals.
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN | FR_MATCHCASE, reinterpret_cast<LPARAM>(&ft)), -1);
  ft.lpstrText = u"中文";
  ft.chrg = {0, -1};
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&ft)), 8);
  // Without FR_DOWN the search runs from the first position towards the second, here from the end
  // of the text at 30 back to 0.
  ft.chrg = {30, 0};
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, 0, reinterpret_cast<LPARAM>(&ft)), 8) << "backwards";
  ft.lpstrText = u"";
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN, reinterpret_cast<LPARAM>(&ft)), -1);
  ft.lpstrText = u"text";
  ft.chrg = {0, -1};
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEXW, FR_DOWN | FR_WHOLEWORD, reinterpret_cast<LPARAM>(&ft)), 11);
  FINDTEXTEXA fa;
  fa.chrg = {0, -1};
  std::string ansi = UnicodeToAnsi(u"中文");
  fa.lpstrText = ansi.c_str();
  // The pattern is given in ANSI bytes, but the answer still counts UTF-16 positions.
  EXPECT_EQ(SendMessage(e, EM_FINDTEXTEX, FR_DOWN, reinterpret_cast<LPARAM>(&fa)), 8);
}

TEST_F(RichEditWindowTest, ProtectedTextNeedsTheParentsConsent) {
  HWND e = Make();
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"keep this"));
  Select(e, 0, 4);
  SetFormat(e, CFM_PROTECTED, CFE_PROTECTED);
  // The caret stands inside the protected "keep", so typing here would change protected text.
  Select(e, 2, 2);
  SendMessage(e, EM_SETEVENTMASK, 0, ENM_CHANGE);  // no EN_PROTECTED: refused
  Type(e, u"x");
  EXPECT_EQ(Text(e), u"keep this");
  SendMessage(e, EM_SETEVENTMASK, 0, ENM_PROTECTED);
  CHARRANGE asked{-1, -1};
  onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code != EN_PROTECTED) return 0;
    auto* p = reinterpret_cast<ENPROTECTED*>(h);
    asked = p->chrg;
    EXPECT_EQ(p->msg, UINT(WM_CHAR));
    // Any result but 0 refuses the edit.
    return 1;  // refuse
  };
  Type(e, u"x");
  EXPECT_EQ(Text(e), u"keep this");
  // The notification carries the range about to change, here the caret's place.
  EXPECT_EQ(asked.cpMin, 2);
  onNotify = [](NMHDR*) -> LRESULT { return 0; };  // allow
  Type(e, u"x");
  EXPECT_EQ(Text(e), u"kexep this");
  // Unprotected text needs nobody.
  notes.clear();
  // In "kexep this" position 6 lies behind the space, clear of the protected word.
  Select(e, 6, 6);
  Type(e, u"y");
  EXPECT_EQ(Count(notes, EN_PROTECTED), 0);
}

TEST_F(RichEditWindowTest, LinksAreDetectedAndClicked) {
  HWND e = Make();
  // Switched on before the text is set, so that loading it already marks the link.
  SendMessage(e, EM_AUTOURLDETECT, TRUE_, 0);
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"see http://example.com/x now"));
  Select(e, 6, 6);
  EXPECT_TRUE(Format(e).dwEffects & CFE_LINK);
  Select(e, 1, 1);
  EXPECT_FALSE(Format(e).dwEffects & CFE_LINK);
  std::vector<std::pair<UINT, CHARRANGE>> links;
  onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == EN_LINK) {
      auto* l = reinterpret_cast<ENLINK*>(h);
      links.emplace_back(l->msg, l->chrg);
    }
    return 0;
  };
  TPoint p;
  // Asks the control for the place of character 10, which avoids a guess at font widths. The small
  // offsets below move the point from the corner into the glyph.
  SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 10);
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X + 2, p.Y + 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(p.X + 2, p.Y + 3));
  // Pressing and releasing are reported separately, each with the range of the whole link.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].first, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(links[1].first, UINT(WM_LBUTTONUP));
  EXPECT_EQ(links[1].second.cpMin, 4);
  // The link starts at 4 and is 20 characters long, so it ends at 24, before the blank.
  EXPECT_EQ(links[1].second.cpMax, 24);
  // Typing breaks a link where a blank comes.
  Select(e, 10, 10);
  // The blank at 10 cuts the link in two; what follows it no longer begins like an address, so
  // position 13 must lose its mark.
  Type(e, u" ");
  Select(e, 13, 13);
  EXPECT_FALSE(Format(e).dwEffects & CFE_LINK);
}

TEST_F(RichEditWindowTest, ClipboardCarriesRichTextAndUnicode) {
  HWND a = Make(), b = Make();
  SendMessage(a, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"粗体 and plain"));
  Select(a, 0, 2);
  SetFormat(a, CFM_BOLD, CFE_BOLD);
  // Six characters: two bold ones, the space and "and", so the copy holds both formats.
  Select(a, 0, 6);
  SendMessage(a, WM_COPY, 0, 0);
  EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormat(u"Rich Text Format")));
  EXPECT_TRUE(IsClipboardFormatAvailable(RegisterClipboardFormat(u"Rich Text Format Without Objects")));
  // The plain text lies beside the rich formats for readers that don't know them.
  EXPECT_EQ(TClipboard().GetAsText(), u"粗体 and");
  EXPECT_TRUE(SendMessage(b, EM_CANPASTE, 0, 0));
  SendMessage(b, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(b), u"粗体 and");
  EXPECT_EQ(SendMessage(b, EM_GETUNDONAME, 0, 0), LRESULT(UID_PASTE));
  Select(b, 0, 1);
  EXPECT_TRUE(Format(b).dwEffects & CFE_BOLD);
  Select(b, 3, 4);
  // Bold must end where it did in the source and not spread over the pasted text.
  EXPECT_FALSE(Format(b).dwEffects & CFE_BOLD);
  // Cut takes the text away; Unicode text alone pastes as text.
  Select(a, 0, 3);
  SendMessage(a, WM_CUT, 0, 0);
  EXPECT_EQ(Text(a), u"and plain");
  EXPECT_EQ(SendMessage(a, EM_GETUNDONAME, 0, 0), LRESULT(UID_CUT));
  // Replaces what the cut left on the clipboard, so the paste finds no rich format to prefer.
  TClipboard().SetAsText(u"文字");
  Select(a, 0, 0);
  SendMessage(a, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(a), u"文字and plain");
}

TEST_F(RichEditWindowTest, TheLimitBoundsTypingNotLoading) {
  HWND e = Make();
  SendMessage(e, EM_EXLIMITTEXT, 0, 5);
  Type(e, u"abcdefgh");
  // Eight letters were typed, five fit. Further ones are dropped and the parent hears EN_MAXTEXT.
  EXPECT_EQ(Text(e), u"abcde");
  EXPECT_GE(Count(commands, EN_MAXTEXT), 1);
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"a much longer text"));
  EXPECT_EQ(Text(e), u"a much longer text");
}

TEST_F(RichEditWindowTest, AnsiFaceNamesAreCutOnACharacterBoundary) {
  HWND e = Make();
  // Must come before the conversions: in this code page each of the Chinese characters takes two
  // bytes.
  SetSystemCodePage(936);
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x"));
  Select(e, 0, 1);
  CHARFORMAT2W w;
  w.dwMask = CFM_FACE;
  std::u16string face = u"一二三四五六七八九十一二三四五六七八九十";  // 40 bytes in GBK
  std::copy_n(face.data(), 20, w.szFaceName);
  SendMessage(e, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&w));
  CHARFORMAT2A a;
  // Filled with a non-zero byte, so a missing terminator would show in the length measured below.
  std::memset(a.szFaceName, 'z', sizeof a.szFaceName);
  // The same message takes the ANSI and the Unicode record, so the control has to tell them apart
  // by the record itself.
  SendMessage(e, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&a));
  std::size_t n = std::strlen(a.szFaceName);
  // The array has 32 bytes, one for the terminator. 31 would split the sixteenth character, so 15
  // whole ones with 30 bytes remain.
  EXPECT_EQ(n, 30u);
  EXPECT_EQ(AnsiToUnicode(std::string(a.szFaceName, n)), face.substr(0, 15));
  // An ANSI record sets the face through the code page.
  CHARFORMAT2A set;
  set.dwMask = CFM_FACE;
  std::string song = UnicodeToAnsi(u"宋体");
  // The extra byte copies the terminator along.
  std::memcpy(set.szFaceName, song.c_str(), song.size() + 1);
  SendMessage(e, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&set));
  EXPECT_EQ(std::u16string(Format(e).szFaceName), u"宋体");
}

TEST_F(RichEditWindowTest, MouseSelectsWordsAndLines) {
  HWND e = Make(ES_MULTILINE | ES_SELECTIONBAR);
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"alpha beta gamma\rsecond line"));
  TPoint p;
  SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 7);
  SendMessage(e, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.X + 1, p.Y + 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(p.X + 1, p.Y + 3));
  EXPECT_EQ(Sel(e).cpMin, 6);
  // "beta" covers 6 to 9; a double click takes the blank behind it as well, so the selection ends
  // at 11.
  EXPECT_EQ(Sel(e).cpMax, 11);
  EXPECT_GT(Count(notes, EN_SELCHANGE), 0);
  // The selection bar takes the whole line.
  SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 20);
  // x = 2 lies in the selection bar left of the text; only the height decides which line is taken.
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, p.Y + 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(2, p.Y + 3));
  EXPECT_EQ(Sel(e).cpMin, 17);
  EXPECT_EQ(Sel(e).cpMax, 28);
  // Shift+click extends a selection made by a click.
  SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 2);
  // A plain click drops the line selection and sets the fixed end from which the next click
  // extends.
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X + 1, p.Y + 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(p.X + 1, p.Y + 3));
  SendMessage(e, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 4);
  SendMessage(e, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(p.X + 1, p.Y + 3));
  SendMessage(e, WM_LBUTTONUP, 0, MAKELPARAM(p.X + 1, p.Y + 3));
  EXPECT_EQ(Sel(e).cpMin, 2);
  EXPECT_EQ(Sel(e).cpMax, 4);
  // From inside "beta" the right break is its end at 10, and moving left goes to its start at 6.
  // Position 5 is a blank, which counts as a delimiter.
  EXPECT_EQ(SendMessage(e, EM_FINDWORDBREAK, WB_RIGHTBREAK, 7), 10);
  EXPECT_EQ(SendMessage(e, EM_FINDWORDBREAK, WB_MOVEWORDLEFT, 8), 6);
  EXPECT_EQ(SendMessage(e, EM_FINDWORDBREAK, WB_ISDELIMITER, 5), 1);
}

TEST_F(RichEditWindowTest, FormatRangeDrawsWhereTheControlPaints) {
  HWND e = Make(ES_MULTILINE, 300, 120);
  SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Rendered text\rin two lines"));
  TRect f;
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
  HDC painted = CreateImageDC(300, 120), ranged = CreateImageDC(300, 120);
  SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(painted), 0);
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = ranged;
  // EM_FORMATRANGE measures in twips, 1440 to the inch. At 96 dpi a pixel is 15 of them, so this
  // is the rectangle the control paints in.
  fr.rc = {f.Left * 15, f.Top * 15, f.Right * 15, f.Bottom * 15};
  fr.rcPage = fr.rc;
  fr.chrg = {0, -1};
  // Returns the position after the last character that fitted: 13 + 1 + 12 = 26, the whole text.
  EXPECT_EQ(SendMessage(e, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr)), 26);
  // A null range releases what the control cached for the device; it belongs after the last page.
  SendMessage(e, EM_FORMATRANGE, 0, 0);
  int same = 0, inked = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 300; ++x) {
      COLORREF a = GetPixel(painted, x, y), b = GetPixel(ranged, x, y);
      if (a != RGB(255, 255, 255)) {
        ++inked;
        if (a == b) ++same;
      }
    }
  // Guards the comparison below, which would also hold for an empty picture.
  EXPECT_GT(inked, 200);
  EXPECT_EQ(same, inked);
  DeleteDC(painted);
  DeleteDC(ranged);
}

TEST_F(RichEditWindowTest, StreamsThroughTheWindow) {
  HWND e = Make();
  struct Buf {
    std::string data;
    std::size_t pos = 0;
  } buf;
  EDITSTREAM es;
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&buf);
  es.pfnCallback = [](DWORD_PTR c, LPBYTE b, LONG cb, LONG* pcb) -> DWORD {
    auto* k = reinterpret_cast<Buf*>(c);
    // Hands out no more than the control asks for. At the end of the data n is 0, which tells the
    // control to stop.
    std::size_t n = std::min<std::size_t>(std::size_t(cb), k->data.size() - k->pos);
    std::memcpy(b, k->data.data() + k->pos, n);
    k->pos += n;
    *pcb = LONG(n);
    return 0;
  };
  buf.data = "{\\rtf1 {\\b Bold} text\\par}";
  // The last \par closes the paragraph and adds none, so 9 characters arrive.
  EXPECT_EQ(SendMessage(e, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es)), 9);
  EXPECT_EQ(es.dwError, 0u);
  EXPECT_EQ(Text(e), u"Bold text");
  // Loading is not an edit: the modified flag stays off.
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  Select(e, 0, 2);
  EXPECT_TRUE(Format(e).dwEffects & CFE_BOLD);
  // Assigns into the same object, so the cookie, which holds its address, stays valid, and reading
  // starts at 0 again.
  buf = Buf{"not rtf", 0};
  SendMessage(e, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&es));
  EXPECT_NE(es.dwError, 0u);
  // Input that isn't RTF is reported through dwError and must leave the old text in place.
  EXPECT_EQ(Text(e), u"Bold text");
}

// End on a wrapped line stays on that line: Home goes back to its start.
TEST_F(RichEditWindowTest, EndOnAWrappedLineStaysOnThatLine) {
  // Narrow enough to wrap the text, which has no paragraph mark of its own.
  HWND e = Make(ES_MULTILINE, 80, 200);
  SetWindowTextW(e, u"alpha beta gamma delta epsilon zeta eta theta");
  ASSERT_GT(SendMessage(e, EM_GETLINECOUNT, 0, 0), 2);
  int second = int(SendMessage(e, EM_LINEINDEX, 1, 0));
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, WM_KEYDOWN, VK_END, 1);
  CHARRANGE r;
  SendMessage(e, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  // The end of the first line and the start of the second are the same position, so the number
  // alone can't tell where the caret is. The control must remember the side, which Home then
  // proves by going to 0.
  EXPECT_EQ(r.cpMin, second);
  SendMessage(e, WM_KEYDOWN, VK_HOME, 1);
  SendMessage(e, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.cpMin, 0);
  SendMessage(e, WM_KEYDOWN, VK_END, 1);
  SendMessage(e, WM_KEYDOWN, VK_DOWN, 1);
  SendMessage(e, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
  // Down starts from the first line and must reach the second; a caret taken for the second line
  // would land on the third.
  EXPECT_EQ(SendMessage(e, EM_EXLINEFROMCHAR, 0, r.cpMin), 1);
}

TEST_F(RichEditWindowTest, TextLimitKeepsSurrogatePairsWhole) {
  // The emoji needs two units after "ab". With a limit of 3 its first half alone would fit, so the
  // whole character must be refused; with 4 both halves go in.
  for (int limit : {3, 4}) {
    HWND e = Make();
    SetWindowTextW(e, u"ab");
    SendMessage(e, EM_EXLIMITTEXT, 0, limit);
    SendMessage(e, EM_SETSEL, 2, 2);
    for (char16_t c : std::u16string(u"\U0001F600")) SendMessage(e, WM_CHAR, c, 1);
    EXPECT_EQ(Text(e), limit == 3 ? u"ab" : u"ab\U0001F600") << limit;
    DestroyWindow(e);
  }
}
