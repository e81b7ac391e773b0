// The common dialogs through their entry points: records, hooks and
// notifications, errors, and scripted answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs/DialogFrame.h"
#include "platform/dialogs/FileNames.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Desktop.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;

// Checks the common dialogs, font enumeration and some desktop calls through their entry points,
// without a real screen. A dialog test fills a record, queues a scripted answer that supplies the
// results or drives the dialog window by messages, makes the call, and then reads the record, the
// buffer and the extended error. Queued answers and the call log are shared state, so the fixture
// clears them and also makes a scratch folder holding two files. The font and desktop tests at the
// end do without the fixture.
class CommDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearDialogCalls();
    // The process id keeps simultaneous runs apart, and the folder is emptied first in case an
    // earlier process had the same id.
    dir = fs::temp_directory_path() / ("velt_commdlg_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "b.txt") << "b";
  }
  void TearDown() override {
    // An answer that a failed test left in the queue would otherwise be taken by a dialog of the
    // next test.
    ClearDialogAnswers();
    ResetWindowSystem();
    fs::remove_all(dir);
  }
  UnicodeString Path(const char* name) const { return Utf8ToUnicode((dir / name).string()); }
  fs::path dir;
};

TEST_F(CommDlgTest, HeadlessWithoutAnAnswerCancels) {
  // The text is there to show that a cancelled dialog leaves the caller's buffer alone.
  char16_t buf[260] = u"keep";
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // Zero is what tells a cancel from a failure, as both make the call return false.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(UnicodeString(buf), u"keep");
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(DialogCalls()[0].Kind, DialogKind::Open);
  // The call is logged even without an answer, so the test can tell that the dialog did open.
  EXPECT_FALSE(DialogCalls()[0].Answered);
  EXPECT_EQ(DialogCalls()[0].Title, U("打开"));
  // Its window is gone.
  EXPECT_FALSE(IsWindow(DialogCalls()[0].Window));
}

TEST_F(CommDlgTest, RecordErrors) {
  char16_t buf[10] = {0};
  struct Case {
    const char* what;
    DWORD size;
    bool file;
    bool hookFlagWithoutHook;
    DWORD error;
  } cases[] = {
      {"size", 60, true, false, CDERR_STRUCTSIZE},
      {"no buffer", OPENFILENAME_SIZE_FULL, false, false, CDERR_INITIALIZATION},
      {"hook flag", OPENFILENAME_SIZE_VERSION_400, true, true, CDERR_NOHOOK},
  };
  // Each row breaks one rule. The hook row uses the older record size, which must pass, or the
  // size error would hide the hook error.
  for (const Case& c : cases) {
    OPENFILENAMEW ofn;
    ofn.lStructSize = c.size;
    ofn.lpstrFile = c.file ? buf : nullptr;
    ofn.nMaxFile = c.file ? 10 : 0;
    if (c.hookFlagWithoutHook) ofn.Flags = OFN_ENABLEHOOK;
    EXPECT_FALSE(GetSaveFileNameW(&ofn)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  CHOOSEFONTW cf;
  LOGFONTW lf;
  cf.lpLogFont = &lf;
  // This flag brings the two sizes into play; a minimum of 12 above a maximum of 8 leaves no size
  // to choose.
  cf.Flags = CF_LIMITSIZE;
  cf.nSizeMin = 12;
  cf.nSizeMax = 8;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CFERR_MAXLESSTHANMIN);
  FINDREPLACEW fr;
  // The find dialog is modeless and returns a window, so failure shows as a null handle and the
  // extended error gives the reason.
  EXPECT_EQ(FindTextW(&fr), nullptr);
  EXPECT_EQ(CommDlgExtendedError(), FRERR_BUFFERLENGTHZERO);
  // All these records were refused before a dialog was opened, so nothing was logged.
  EXPECT_TRUE(DialogCalls().empty());
}

TEST_F(CommDlgTest, BufferTooSmallGivesTheSizeNeeded) {
  char16_t buf[8] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 8;
  DialogAnswer a;
  a.Files = {Path("a.txt")};
  PushDialogAnswer(a);
  // The scripted answer confirms a file, yet the call fails because the full path does not fit in
  // eight characters.
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // On this error the first character of the buffer holds the length needed: the path plus 2, so a
  // path of 30 characters gives 32.
  EXPECT_EQ(static_cast<size_t>(buf[0]), Path("a.txt").size() + 2);
  // With the whole-result string the answer arrives anyway.
  std::u16string whole;
  ofn.lpstrFileWhole = &whole;
  // An answer serves one call, so it is queued again for the second attempt.
  PushDialogAnswer(a);
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(whole, Path("a.txt"));
  // The short buffer must still end in NUL although the whole path went to the string.
  EXPECT_EQ(buf[7], 0);
}

TEST_F(CommDlgTest, HookSeesInitAndExplorerNotifications) {
  std::vector<std::string> seen;
  HWND hookWindow = nullptr;
  char16_t buf[260] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT;
  ofn.lpfnHook = [&](HWND h, UINT msg, WPARAM, LPARAM l) -> UINT_PTR {
    if (msg == WM_INITDIALOG) {
      hookWindow = h;
      // The init message must carry the caller's own record and not a copy; a mismatch would show
      // up as "init?" in the final text.
      seen.push_back(reinterpret_cast<OPENFILENAMEW*>(l) == &ofn ? "init" : "init?");
    }
    if (msg == WM_NOTIFY) {
      auto* n = reinterpret_cast<OFNOTIFY*>(l);
      std::string name = n->hdr.code == CDN_INITDONE       ? "initdone"
                         : n->hdr.code == CDN_SELCHANGE    ? "selchange"
                         : n->hdr.code == CDN_FOLDERCHANGE ? "folderchange"
                         : n->hdr.code == CDN_FILEOK       ? "fileok"
                                                           : "other";
      if (n->hdr.code == CDN_FILEOK) {
        // The names are in the record already, and the frame answers the path.
        name += UnicodeString(buf) == Utf8ToUnicode(dir.string()) ? " names" : " nonames";
        char16_t path[600];
        // The hook receives a child window, so the request for the path goes to its parent, the
        // dialog frame. A result above zero counts as a path delivered.
        LRESULT need = SendMessage(GetParent(h), CDM_GETFILEPATH, 600, reinterpret_cast<LPARAM>(path));
        name += need > 0 ? " path" : "";
      }
      seen.push_back(name);
    }
    // Zero leaves the message to the dialog's own handling, so the confirmed files are accepted.
    return 0;
  };
  DialogAnswer a;
  a.Files = {Path("a.txt"), Path("b.txt")};
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  ASSERT_NE(hookWindow, nullptr);
  std::string all;
  // Joining the entries lets one comparison check which notifications came, in what order and how
  // often.
  for (auto& s : seen) all += s + ";";
  EXPECT_EQ(all, "init;initdone;folderchange;selchange;fileok names path;");
  // Folder, then the names, NUL-separated, then two NULs.
  UnicodeString folder = Utf8ToUnicode(dir.string());
  EXPECT_EQ(UnicodeString(buf), folder);
  // With a folder of length L, its NUL is at L and the first name at L + 1. Five characters and a
  // NUL put the second name at L + 7; its own NUL is at L + 12 and the closing one at L + 13.
  EXPECT_EQ(UnicodeString(buf + folder.size() + 1), u"a.txt");
  EXPECT_EQ(UnicodeString(buf + folder.size() + 7), u"b.txt");
  EXPECT_EQ(buf[folder.size() + 13], 0);
  // With several files the offset leads to the first name, just past the folder's NUL.
  EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(CommDlgTest, FileMustExistRefusesAndAsks) {
  char buf[260] = {0};
  OPENFILENAMEA ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_FILEMUSTEXIST;
  DialogAnswer a;
  // SetUp does not create this file, so the flag has something to refuse.
  a.Files = {Path("missing.txt")};
  PushDialogAnswer(a);
  ClearMessageBoxCalls();
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  // The refusal is told to the user in exactly one message box; the log was cleared above so that
  // earlier boxes do not count.
  ASSERT_EQ(MessageBoxCalls().size(), 1u);
  // An existing file passes; ANSI names come back in the code page.
  a.Files = {Path("a.txt")};
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(AnsiToUnicode(buf), Path("a.txt"));
  // The extension offset points past the dot, so the rest of the buffer reads txt.
  EXPECT_EQ(std::string(buf + ofn.nFileExtension), "txt");
}

TEST_F(CommDlgTest, OverwritePromptOnSave) {
  char16_t buf[260] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_OVERWRITEPROMPT;
  DialogAnswer a;
  // SetUp created this file, so saving to it raises the overwrite question.
  a.Files = {Path("a.txt")};
  PushDialogAnswer(a);
  // Message box answers have their own queue. No turns the confirmed file down and the call fails;
  // Yes below lets the same file through.
  PushMessageBoxAnswer(IDNO);
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  PushDialogAnswer(a);
  PushMessageBoxAnswer(IDYES);
  EXPECT_TRUE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(UnicodeString(buf), Path("a.txt"));
}

TEST_F(CommDlgTest, DriverWorksTheDialogByMessages) {
  char16_t buf[260] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.lpstrInitialDir = nullptr;
  UnicodeString folder;
  DialogAnswer a;
  // Runs while the dialog is open. Capturing by reference works because the call does not return
  // until the dialog has closed.
  a.Drive = [&](HWND dlg) {
    char16_t path[600];
    SendMessage(dlg, CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(path));
    folder = path;
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  // The record names neither a folder nor a file, so the dialog starts in the current folder.
  EXPECT_EQ(folder, dialogs::CurrentFolder());
  // Answered means that a script was used for the dialog, even though this one cancelled it.
  EXPECT_TRUE(DialogCalls().back().Answered);
}

TEST_F(CommDlgTest, OpenDialogIsDrivenThroughItsBoxes) {
  char16_t buf[1024] = {0};
  UnicodeString start = Path("a.txt");
  // The copy brings no terminator; the zeros already in the buffer end the text.
  std::copy(start.begin(), start.end(), buf);
  // Pairs of label and pattern, each ended by NUL. The literal's own terminator adds the second
  // NUL that closes the list.
  const char16_t filter[] = u"Text\0*.txt\0All\0*\0";
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.lpstrFilter = filter;
  // The record counts filters from 1 and the combo box from 0, so 1 appears as selection 0 and
  // selection 1 comes back as 2.
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_FILEMUSTEXIST;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    // The boxes start from the record: the name given and the first type.
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"a.txt");
    HWND types = GetDlgItem(dlg, cmb1);
    // A failed ASSERT leaves this callback but not the test around it.
    ASSERT_EQ(SendMessage(types, CB_GETCOUNT), 2);
    EXPECT_EQ(SendMessage(types, CB_GETCURSEL), 0);
    SendMessage(types, CB_SETCURSEL, 1);
    // Setting the selection by message does not notify the parent, so the change a user would
    // cause is sent by hand.
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    SetWindowTextW(GetDlgItem(dlg, edt1), u"missing.txt");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);  // refused: the file must exist
    // The refused name must leave the dialog open, so that another can be typed.
    EXPECT_TRUE(IsWindow(dlg));
    SetWindowTextW(GetDlgItem(dlg, edt1), u"b.txt");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  // Answers the message box raised when missing.txt is refused.
  PushMessageBoxAnswer(IDOK);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(UnicodeString(buf), Path("b.txt"));
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(CommDlgTest, EscapeCancelsAndEnterConfirms) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc;
  cc.lpCustColors = custom;
  for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
    DialogAnswer a;
    // The key is sent to the dialog itself; Escape must end it as a cancel and Enter as an OK.
    a.Drive = [key](HWND dlg) { SendMessage(dlg, WM_KEYDOWN, key, 0); };
    PushDialogAnswer(a);
    EXPECT_EQ(ChooseColorW(&cc) != 0, key == VK_RETURN);
  }
}

TEST_F(CommDlgTest, ColourDialogWritesResultAndCustomColours) {
  COLORREF custom[16];
  // Every slot gets a different value, so a slot overwritten by mistake would be noticed.
  for (int i = 0; i < 16; ++i) custom[i] = static_cast<COLORREF>(i);
  CHOOSECOLORA cc;
  cc.rgbResult = 0x00FF00;
  // Makes the dialog start from rgbResult. The answer names no colour, so the same value comes
  // back.
  cc.Flags = CC_RGBINIT;
  cc.lpCustColors = custom;
  DialogAnswer a;
  a.Kind = DialogKind::Color;
  // One colour is given for sixteen slots: it replaces the first, and the last slot checked below
  // keeps its 15.
  a.CustomColors = std::vector<COLORREF>{0xAA};
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseColorA(&cc));
  EXPECT_EQ(cc.rgbResult, 0x00FF00u);  // unchanged colour
  EXPECT_EQ(custom[0], 0xAAu);
  EXPECT_EQ(custom[15], 15u);
}

TEST_F(CommDlgTest, FullColourDialogIsDrivenThroughItsBoxes) {
  COLORREF custom[16] = {};
  CHOOSECOLORW cc;
  // A COLORREF holds red in its lowest byte, so this is red 0x56, green 0x34 and blue 0x12, shown
  // in the boxes as 86, 52 and 18.
  cc.rgbResult = 0x123456;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  cc.lpCustColors = custom;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, COLOR_RED)), u"86");  // 0x56
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, COLOR_BLUE)), u"18");  // 0x12
    SetWindowTextW(GetDlgItem(dlg, COLOR_RED), u"10");
    SetWindowTextW(GetDlgItem(dlg, COLOR_GREEN), u"20");
    SetWindowTextW(GetDlgItem(dlg, COLOR_BLUE), u"30");
    // Stores 10, 20, 30 in the first custom slot. In hex these are 0A, 14 and 1E, and with blue on
    // top they read 0x1E140A.
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    SetWindowTextW(GetDlgItem(dlg, COLOR_GREEN), u"999");  // beyond the range
    SetWindowTextW(GetDlgItem(dlg, COLOR_BLUE), u"");
    // Red is still 10, green is held to 255 and blue becomes 0, which gives 0x00FF0A. The second
    // click fills the next slot and leaves the first alone.
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(custom[0], 0x1E140Au);
  EXPECT_EQ(custom[1], 0x00FF0Au);
  EXPECT_EQ(custom[2], 0u);
  // OK returns the colour last set in the boxes.
  EXPECT_EQ(cc.rgbResult, 0x00FF0Au);
}

TEST_F(CommDlgTest, AnswersWaitForTheirKind) {
  DialogAnswer font;
  font.Kind = DialogKind::Font;
  PushDialogAnswer(font);
  COLORREF custom[16] = {};
  CHOOSECOLORW cc;
  cc.lpCustColors = custom;
  EXPECT_FALSE(ChooseColorW(&cc));  // the font answer is not for it
  // The colour dialog cancelled and left the font answer in the queue, where the font dialog below
  // finds it.
  EXPECT_EQ(PendingDialogAnswers(), 1);
  LOGFONTW lf;
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  EXPECT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(PendingDialogAnswers(), 0);
}

TEST_F(CommDlgTest, FontDialogAnswersItsCurrentLogFont) {
  LOGFONTA lf;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  // A negative height is the character height in pixels, without the internal leading. At 96 dots
  // per inch 16 pixels are 12 points, and iPointSize counts tenths, hence 120 below.
  lf.lfHeight = -16;
  CHOOSEFONTA cf;
  cf.lpLogFont = &lf;
  // The first flag starts the dialog from lf; the second brings in the effects, to which the
  // colour belongs.
  cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = 0x0000FF;
  LOGFONTA during;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    // Asks the open dialog for its current choice. The call was the ANSI one, so the structure
    // filled is a LOGFONTA.
    SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&during));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ(during.lfFaceName, "DejaVu Sans");
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, 0x0000FFu);
  // Other type bits may be set as well, so this one is masked out before comparing.
  EXPECT_EQ(cf.nFontType & REGULAR_FONTTYPE, REGULAR_FONTTYPE);
}

TEST_F(CommDlgTest, FindDialogSendsItsMessageToTheOwner) {
  std::vector<DWORD> flags;
  std::vector<std::string> texts;
  FINDREPLACEA fr;
  HWND owner = AllocateHWnd([&](TMessage& m) {
    // The message number is assigned at run time from its string, so it has to be looked up and
    // cannot be a case constant.
    if (m.Msg == RegisterWindowMessage(FINDMSGSTRINGW)) {
      auto* r = reinterpret_cast<FINDREPLACEA*>(m.LParam);
      // Flags and text are copied at once, since later messages report through the same record.
      flags.push_back(r->Flags);
      texts.push_back(r->lpstrFindWhat);
    }
  });
  char find[8] = "old";
  char repl[8] = "";
  fr.hwndOwner = owner;
  fr.lpstrFindWhat = find;
  // The size includes the NUL, so eight bytes keep seven characters and "a longer text" becomes "a
  // longe".
  fr.wFindWhatLen = sizeof find;
  fr.lpstrReplaceWith = repl;
  fr.wReplaceWithLen = sizeof repl;
  fr.Flags = FR_DOWN;
  DialogAnswer a;
  a.FindWhat = u"a longer text";  // cut to the buffer
  a.FindFlags = FR_WHOLEWORD;
  a.FindButton = FR_REPLACEALL;
  PushDialogAnswer(a);
  HWND dlg = ReplaceTextA(&fr);
  ASSERT_NE(dlg, nullptr);
  // The dialog is modeless: the call returns with the window still open, and the scripted button
  // has already sent its message.
  ASSERT_EQ(flags.size(), 1u);
  // The answer's flags replace those of the record, so FR_DOWN is gone.
  EXPECT_EQ(flags[0], FR_WHOLEWORD | FR_REPLACEALL);
  EXPECT_EQ(texts[0], "a longe");
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  // OK means Find Next here. The options stay, but the flag of the previous button must not
  // linger.
  EXPECT_EQ(flags.back(), FR_WHOLEWORD | FR_FINDNEXT);
  SendMessage(dlg, WM_CLOSE, 0, 0);
  // Closing tells the owner that the dialog is ending, its cue to stop using the handle.
  EXPECT_EQ(flags.back(), FR_WHOLEWORD | FR_DIALOGTERM);
  EXPECT_FALSE(IsWindow(dlg));
  // The owner goes last, because closing the dialog still sends it a message.
  DeallocateHWnd(owner);
}

// The shown dialog worked through its controls: texts typed into the edits,
// boxes ticked and buttons clicked, as a user would.
TEST_F(CommDlgTest, FindDialogIsDrivenThroughItsControls) {
  // Holds copies of the texts, because the caller's buffers change with the next message.
  struct Seen {
    DWORD flags;
    UnicodeString find, replace;
  };
  std::vector<Seen> seen;
  bool destroyOnFind = false;
  // Declared before the owner so that its handler can refer to the dialog, which is created later.
  HWND dlg = nullptr;
  HWND owner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != RegisterWindowMessage(FINDMSGSTRINGW)) return;
    auto* r = reinterpret_cast<FINDREPLACEW*>(m.LParam);
    seen.push_back({r->Flags, r->lpstrFindWhat, r->lpstrReplaceWith});
    // Destroys the dialog from inside its own notification when the test asks for it.
    if (destroyOnFind && (r->Flags & FR_FINDNEXT)) DestroyWindow(dlg);
  });
  char16_t find[6] = u"old";
  char16_t repl[16] = u"";
  FINDREPLACEW fr;
  fr.hwndOwner = owner;
  fr.lpstrFindWhat = find;
  // Counts characters with the NUL, so five are kept and "a longer text" arrives as "a lon".
  fr.wFindWhatLen = 6;
  fr.lpstrReplaceWith = repl;
  fr.wReplaceWithLen = 16;
  fr.Flags = FR_DOWN | FR_MATCHCASE;
  dlg = ReplaceTextW(&fr);
  ASSERT_NE(dlg, nullptr);
  // The controls start from the record.
  EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"old");
  // FR_MATCHCASE in the record ticks this box; whole word was not asked for, so the other starts
  // clear.
  EXPECT_EQ(SendDlgItemMessage(dlg, chx2, BM_GETCHECK), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendDlgItemMessage(dlg, chx1, BM_GETCHECK), LRESULT(BST_UNCHECKED));
  for (int id : {IDOK, psh1, psh2, IDCANCEL, edt2}) EXPECT_NE(GetDlgItem(dlg, id), nullptr) << id;
  EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, psh2)), psh2);

  SetWindowTextW(GetDlgItem(dlg, edt1), u"a longer text");  // cut to the buffer
  SetWindowTextW(GetDlgItem(dlg, edt2), u"new");
  SendDlgItemMessage(dlg, chx2, BM_CLICK);  // match case off
  SendDlgItemMessage(dlg, chx1, BM_CLICK);  // whole word on
  EXPECT_TRUE(seen.empty());                // ticking sends nothing
  SendDlgItemMessage(dlg, psh1, BM_CLICK);
  ASSERT_EQ(seen.size(), 1u);
  // The flags come from the boxes as they stand at the click: match case is out, whole word is in,
  // and the button adds its own.
  EXPECT_EQ(seen[0].flags, FR_DOWN | FR_WHOLEWORD | FR_REPLACE);
  EXPECT_EQ(seen[0].find, u"a lon");
  EXPECT_EQ(seen[0].replace, u"new");
  SendDlgItemMessage(dlg, psh2, BM_CLICK);
  EXPECT_EQ(seen.back().flags, FR_DOWN | FR_WHOLEWORD | FR_REPLACEALL);
  SendDlgItemMessage(dlg, IDCANCEL, BM_CLICK);
  EXPECT_EQ(seen.back().flags, FR_DOWN | FR_WHOLEWORD | FR_DIALOGTERM);
  EXPECT_FALSE(IsWindow(dlg));

  // The find dialog searches up when "up" is chosen; an owner that closes
  // the dialog from its answer to Find Next leaves nothing behind.
  seen.clear();
  fr.Flags = FR_DOWN;
  dlg = FindTextW(&fr);
  ASSERT_NE(dlg, nullptr);
  // The plain find dialog has no box for a replacement.
  EXPECT_EQ(GetDlgItem(dlg, edt2), nullptr);
  EXPECT_EQ(SendDlgItemMessage(dlg, rad2, BM_GETCHECK), LRESULT(BST_CHECKED));
  // Choosing up must clear down, as the two form one group.
  SendDlgItemMessage(dlg, rad1, BM_CLICK);
  EXPECT_EQ(SendDlgItemMessage(dlg, rad2, BM_GETCHECK), LRESULT(BST_UNCHECKED));
  destroyOnFind = true;
  // The owner destroys the window during this click, so the dialog's code has to cope with being
  // gone when the notification returns.
  SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  ASSERT_FALSE(seen.empty());
  // Searching up has no flag of its own; it shows as the absence of FR_DOWN.
  EXPECT_EQ(seen[0].flags, FR_FINDNEXT);
  EXPECT_FALSE(IsWindow(dlg));
  DeallocateHWnd(owner);
}

TEST_F(CommDlgTest, AnsiLogFontFaceIsCutOnACharacterBoundary) {
  LOGFONTW w;
  // The face field holds 32 characters with its NUL, so 31 is the longest name. In ANSI each of
  // these takes two bytes: 15 fit whole in 30 bytes, and the 31st byte would hold half a
  // character, so it is left unused.
  UnicodeString face(31, u'中');
  std::copy(face.begin(), face.end(), w.lfFaceName);
  LOGFONTA a = LogFontToAnsi(w);
  EXPECT_EQ(std::strlen(a.lfFaceName), 30u);
  EXPECT_EQ(UnicodeString(LogFontToWide(a).lfFaceName), UnicodeString(15, u'中'));
}

TEST(FontEnumTest, EachFamilyPerCharSetWithTrueTypeFlags) {
  std::map<UnicodeString, int> perFamily;
  int trueType = 0;
  LOGFONTW want;
  EnumFontFamiliesExW(nullptr, &want,
                      [&](const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD type, LPARAM) {
                        ++perFamily[lf->lfFaceName];
                        EXPECT_EQ(tm->tmCharSet, lf->lfCharSet);
                        if (type & TRUETYPE_FONTTYPE) ++trueType;
                        // A nonzero result asks for the next font.
                        return 1;
                      },
                      0, 0);
  ASSERT_FALSE(perFamily.empty());
  EXPECT_GT(trueType, 0);
  // The test needs this family among the fonts found on the machine.
  ASSERT_TRUE(perFamily.count(u"DejaVu Sans"));
  // Only families covering Chinese when asked for GB2312.
  want.lfCharSet = GB2312_CHARSET;
  int chinese = 0;
  EnumFontFamiliesExW(nullptr, &want,
                      [&](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM) {
                        EXPECT_EQ(lf->lfCharSet, GB2312_CHARSET);
                        ++chinese;
                        return 1;
                      },
                      0, 0);
  // Fewer calls than there are families shows that the character set filters the list.
  EXPECT_LT(chinese, static_cast<int>(perFamily.size()));
  // A named family only; returning 0 stops.
  LOGFONTW one;
  std::u16string name = u"DejaVu Sans";
  std::copy(name.begin(), name.end(), one.lfFaceName);
  int calls = 0;
  // The enumeration hands back the callback's last result, so stopping with 0 gives 0, and one
  // call is made even if the family has several character sets.
  EXPECT_EQ(EnumFontFamiliesExW(nullptr, &one,
                                [&](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM) {
                                  EXPECT_EQ(UnicodeString(lf->lfFaceName), name);
                                  ++calls;
                                  return 0;
                                },
                                0, 0),
            0);
  EXPECT_EQ(calls, 1);
}

TEST(DesktopTest, WorkAreaMonitorAndAtoms) {
  ResetWindowSystem();
  TRect work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  // At the start nothing is reserved on the screen, so the work area is all of it.
  EXPECT_EQ(work, TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  TRect smaller(0, 0, work.Right, work.Bottom - 40);
  SystemParametersInfo(SPI_SETWORKAREA, 0, &smaller, 0);
  // The point lies far off the screen: asking for the nearest monitor still finds one, while the
  // next line must find none.
  HMONITOR m = MonitorFromPoint(TPoint(-5000, -5000), MONITOR_DEFAULTTONEAREST);
  EXPECT_EQ(MonitorFromPoint(TPoint(-5000, -5000), MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(m, &info));
  // The monitor reports the reduced work area, but its own bounds stay as they were.
  EXPECT_EQ(info.rcWork, smaller);
  EXPECT_EQ(info.rcMonitor, work);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_FALSE(GetMonitorInfo(nullptr, &info));
  SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);

  ATOM a = GlobalAddAtomW(u"WndProcPtr0000000000000001");
  // Atoms made from strings start at 0xC000; smaller numbers are integer atoms.
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(u"wndprocptr0000000000000001"), a);  // case ignored, counted twice
  EXPECT_EQ(GlobalFindAtomW(u"WNDPROCPTR0000000000000001"), a);
  // Zero means success. Two adds made two references, so this one leaves the atom alive and its
  // name, in the first spelling, can still be read.
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalGetAtomNameW(a), u"WndProcPtr0000000000000001");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  // The second delete dropped the last reference, so the name is no longer found.
  EXPECT_EQ(GlobalFindAtomW(u"WndProcPtr0000000000000001"), 0);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  // An atom name may have at most 255 characters.
  EXPECT_EQ(GlobalAddAtomW(UnicodeString(256, u'x')), 0);
}

TEST(DesktopTest, FontChangeReachesEveryControl) {
  ResetWindowSystem();
  struct Probe : TCustomControl {
    using TCustomControl::TCustomControl;
    int changes = 0;
    void Dispatch(TMessage& m) override {
      if (m.Msg == CM_FONTCHANGE) ++changes;
      // Passes the message on after counting; without this the base class could not carry it to
      // the controls inside.
      TCustomControl::Dispatch(m);
    }
  };
  auto* form = new TForm(Application);
  auto* outer = new Probe(form);
  outer->SetParent(form);
  auto* inner = new Probe(form);
  // The form owns this control but its parent is the outer one, so the message has to travel down
  // two levels to reach it.
  inner->SetParent(outer);
  NotifyFontChange();
  EXPECT_EQ(outer->changes, 1);
  EXPECT_EQ(inner->changes, 1);
  // The window message must lead to the same broadcast as the direct call, adding one more change.
  SendMessage(form->GetHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(inner->changes, 2);
  // The form owns both probes and frees them with itself.
  delete form;
}

}  // namespace
