// The common dialogs through their entry points: records, hooks and
// notifications, errors, and scripted answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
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

class CommDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearDialogCalls();
    dir = fs::temp_directory_path() / ("velt_commdlg_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "a.txt") << "a";
    std::ofstream(dir / "b.txt") << "b";
  }
  void TearDown() override {
    ClearDialogAnswers();
    ResetWindowSystem();
    fs::remove_all(dir);
  }
  UnicodeString Path(const char* name) const { return Utf8ToUnicode((dir / name).string()); }
  fs::path dir;
};

TEST_F(CommDlgTest, HeadlessWithoutAnAnswerCancels) {
  char16_t buf[260] = u"keep";
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(UnicodeString(buf), u"keep");
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(DialogCalls()[0].Kind, DialogKind::Open);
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
  cf.Flags = CF_LIMITSIZE;
  cf.nSizeMin = 12;
  cf.nSizeMax = 8;
  EXPECT_FALSE(ChooseFontW(&cf));
  EXPECT_EQ(CommDlgExtendedError(), CFERR_MAXLESSTHANMIN);
  FINDREPLACEW fr;
  EXPECT_EQ(FindTextW(&fr), nullptr);
  EXPECT_EQ(CommDlgExtendedError(), FRERR_BUFFERLENGTHZERO);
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
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(static_cast<size_t>(buf[0]), Path("a.txt").size() + 2);
  // With the whole-result string the answer arrives anyway.
  std::u16string whole;
  ofn.lpstrFileWhole = &whole;
  PushDialogAnswer(a);
  EXPECT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(whole, Path("a.txt"));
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
        LRESULT need = SendMessage(GetParent(h), CDM_GETFILEPATH, 600, reinterpret_cast<LPARAM>(path));
        name += need > 0 ? " path" : "";
      }
      seen.push_back(name);
    }
    return 0;
  };
  DialogAnswer a;
  a.Files = {Path("a.txt"), Path("b.txt")};
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  ASSERT_NE(hookWindow, nullptr);
  std::string all;
  for (auto& s : seen) all += s + ";";
  EXPECT_EQ(all, "init;initdone;folderchange;selchange;fileok names path;");
  // Folder, then the names, NUL-separated, then two NULs.
  UnicodeString folder = Utf8ToUnicode(dir.string());
  EXPECT_EQ(UnicodeString(buf), folder);
  EXPECT_EQ(UnicodeString(buf + folder.size() + 1), u"a.txt");
  EXPECT_EQ(UnicodeString(buf + folder.size() + 7), u"b.txt");
  EXPECT_EQ(buf[folder.size() + 13], 0);
  EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(CommDlgTest, FileMustExistRefusesAndAsks) {
  char buf[260] = {0};
  OPENFILENAMEA ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_FILEMUSTEXIST;
  DialogAnswer a;
  a.Files = {Path("missing.txt")};
  PushDialogAnswer(a);
  ClearMessageBoxCalls();
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  ASSERT_EQ(MessageBoxCalls().size(), 1u);
  // An existing file passes; ANSI names come back in the code page.
  a.Files = {Path("a.txt")};
  PushDialogAnswer(a);
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(AnsiToUnicode(buf), Path("a.txt"));
  EXPECT_EQ(std::string(buf + ofn.nFileExtension), "txt");
}

TEST_F(CommDlgTest, OverwritePromptOnSave) {
  char16_t buf[260] = {0};
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 260;
  ofn.Flags = OFN_OVERWRITEPROMPT;
  DialogAnswer a;
  a.Files = {Path("a.txt")};
  PushDialogAnswer(a);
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
  a.Drive = [&](HWND dlg) {
    char16_t path[600];
    SendMessage(dlg, CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(path));
    folder = path;
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(folder, dialogs::CurrentFolder());
  EXPECT_TRUE(DialogCalls().back().Answered);
}

TEST_F(CommDlgTest, OpenDialogIsDrivenThroughItsBoxes) {
  char16_t buf[1024] = {0};
  UnicodeString start = Path("a.txt");
  std::copy(start.begin(), start.end(), buf);
  const char16_t filter[] = u"Text\0*.txt\0All\0*\0";
  OPENFILENAMEW ofn;
  ofn.lpstrFile = buf;
  ofn.nMaxFile = 1024;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_FILEMUSTEXIST;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    // The boxes start from the record: the name given and the first type.
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"a.txt");
    HWND types = GetDlgItem(dlg, cmb1);
    ASSERT_EQ(SendMessage(types, CB_GETCOUNT), 2);
    EXPECT_EQ(SendMessage(types, CB_GETCURSEL), 0);
    SendMessage(types, CB_SETCURSEL, 1);
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
    SetWindowTextW(GetDlgItem(dlg, edt1), u"missing.txt");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);  // refused: the file must exist
    EXPECT_TRUE(IsWindow(dlg));
    SetWindowTextW(GetDlgItem(dlg, edt1), u"b.txt");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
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
    a.Drive = [key](HWND dlg) { SendMessage(dlg, WM_KEYDOWN, key, 0); };
    PushDialogAnswer(a);
    EXPECT_EQ(ChooseColorW(&cc) != 0, key == VK_RETURN);
  }
}

TEST_F(CommDlgTest, ColourDialogWritesResultAndCustomColours) {
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) custom[i] = static_cast<COLORREF>(i);
  CHOOSECOLORA cc;
  cc.rgbResult = 0x00FF00;
  cc.Flags = CC_RGBINIT;
  cc.lpCustColors = custom;
  DialogAnswer a;
  a.Kind = DialogKind::Color;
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
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    SetWindowTextW(GetDlgItem(dlg, COLOR_GREEN), u"999");  // beyond the range
    SetWindowTextW(GetDlgItem(dlg, COLOR_BLUE), u"");
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(custom[0], 0x1E140Au);
  EXPECT_EQ(custom[1], 0x00FF0Au);
  EXPECT_EQ(custom[2], 0u);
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
  lf.lfHeight = -16;
  CHOOSEFONTA cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = 0x0000FF;
  LOGFONTA during;
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&during));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ(during.lfFaceName, "DejaVu Sans");
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, 0x0000FFu);
  EXPECT_EQ(cf.nFontType & REGULAR_FONTTYPE, REGULAR_FONTTYPE);
}

TEST_F(CommDlgTest, FindDialogSendsItsMessageToTheOwner) {
  std::vector<DWORD> flags;
  std::vector<std::string> texts;
  FINDREPLACEA fr;
  HWND owner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == RegisterWindowMessage(FINDMSGSTRINGW)) {
      auto* r = reinterpret_cast<FINDREPLACEA*>(m.LParam);
      flags.push_back(r->Flags);
      texts.push_back(r->lpstrFindWhat);
    }
  });
  char find[8] = "old";
  char repl[8] = "";
  fr.hwndOwner = owner;
  fr.lpstrFindWhat = find;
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
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0], FR_WHOLEWORD | FR_REPLACEALL);
  EXPECT_EQ(texts[0], "a longe");
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  EXPECT_EQ(flags.back(), FR_WHOLEWORD | FR_FINDNEXT);
  SendMessage(dlg, WM_CLOSE, 0, 0);
  EXPECT_EQ(flags.back(), FR_WHOLEWORD | FR_DIALOGTERM);
  EXPECT_FALSE(IsWindow(dlg));
  DeallocateHWnd(owner);
}

// The shown dialog worked through its controls: texts typed into the edits,
// boxes ticked and buttons clicked, as a user would.
TEST_F(CommDlgTest, FindDialogIsDrivenThroughItsControls) {
  struct Seen {
    DWORD flags;
    UnicodeString find, replace;
  };
  std::vector<Seen> seen;
  bool destroyOnFind = false;
  HWND dlg = nullptr;
  HWND owner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != RegisterWindowMessage(FINDMSGSTRINGW)) return;
    auto* r = reinterpret_cast<FINDREPLACEW*>(m.LParam);
    seen.push_back({r->Flags, r->lpstrFindWhat, r->lpstrReplaceWith});
    if (destroyOnFind && (r->Flags & FR_FINDNEXT)) DestroyWindow(dlg);
  });
  char16_t find[6] = u"old";
  char16_t repl[16] = u"";
  FINDREPLACEW fr;
  fr.hwndOwner = owner;
  fr.lpstrFindWhat = find;
  fr.wFindWhatLen = 6;
  fr.lpstrReplaceWith = repl;
  fr.wReplaceWithLen = 16;
  fr.Flags = FR_DOWN | FR_MATCHCASE;
  dlg = ReplaceTextW(&fr);
  ASSERT_NE(dlg, nullptr);
  // The controls start from the record.
  EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, edt1)), u"old");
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
  EXPECT_EQ(GetDlgItem(dlg, edt2), nullptr);
  EXPECT_EQ(SendDlgItemMessage(dlg, rad2, BM_GETCHECK), LRESULT(BST_CHECKED));
  SendDlgItemMessage(dlg, rad1, BM_CLICK);
  EXPECT_EQ(SendDlgItemMessage(dlg, rad2, BM_GETCHECK), LRESULT(BST_UNCHECKED));
  destroyOnFind = true;
  SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].flags, FR_FINDNEXT);
  EXPECT_FALSE(IsWindow(dlg));
  DeallocateHWnd(owner);
}

// The client pixels a child window prints, as a function of a point.
class Printed {
 public:
  explicit Printed(HWND h) {
    TRect c;
    GetClientRect(h, &c);
    dc_ = CreateImageDC(std::max(1, c.Width()), std::max(1, c.Height()));
    SendMessage(h, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), PRF_CLIENT);
  }
  ~Printed() { DeleteDC(dc_); }
  COLORREF operator()(int x, int y) const { return GetPixel(dc_, x, y); }
  int Count(COLORREF c, const TRect& r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += (*this)(x, y) == c;
    return n;
  }

 private:
  HDC dc_;
};

std::vector<UnicodeString> ComboItems(HWND box) {
  std::vector<UnicodeString> out;
  LRESULT n = SendMessage(box, CB_GETCOUNT);
  for (LRESULT i = 0; i < n; ++i) {
    char16_t buf[256] = {0};
    SendMessage(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// Picks an item as a click in the box's list does.
void PickItem(HWND dlg, int id, LRESULT index) {
  HWND box = GetDlgItem(dlg, id);
  SendMessage(box, CB_SETCURSEL, WPARAM(index));
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}

// The font dialog worked through its boxes as a user would: face, style and
// size, the effects boxes; the sample follows, and OK takes the boxes.
TEST_F(CommDlgTest, FontDialogIsDrivenThroughItsBoxes) {
  LOGFONTW lf;
  std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  lf.lfHeight = -13;
  lf.lfWidth = 3;  // what the boxes do not show comes back as it was
  CHOOSEFONTW cf;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  UnicodeString chosenFace;
  DialogAnswer a;
  a.Kind = DialogKind::Font;
  a.Drive = [&](HWND dlg) {
    HWND faces = GetDlgItem(dlg, cmb1);
    ASSERT_NE(faces, nullptr);
    std::vector<UnicodeString> names = ComboItems(faces);
    // Each family once, as the font enumeration names them.
    std::set<UnicodeString> once(names.begin(), names.end());
    EXPECT_EQ(once.size(), names.size());
    std::set<UnicodeString> enumerated;
    for (const GdiFontFamily& f : GdiFontFamilies()) enumerated.insert(f.Name);
    EXPECT_EQ(once, enumerated);
    // The boxes start from the record.
    EXPECT_EQ(GetWindowTextW(faces), u"DejaVu Sans");
    EXPECT_EQ(names[size_t(SendMessage(faces, CB_GETCURSEL))], u"DejaVu Sans");
    EXPECT_EQ(ComboItems(GetDlgItem(dlg, cmb2)),
              (std::vector<UnicodeString>{U("常规"), U("倾斜"), U("加粗"), U("加粗 倾斜")}));
    EXPECT_EQ(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL), 0);
    EXPECT_EQ(GetWindowTextW(GetDlgItem(dlg, cmb3)), u"10");
    EXPECT_EQ(ComboItems(GetDlgItem(dlg, cmb3)).size(), 16u);
    EXPECT_EQ(SendDlgItemMessage(dlg, chx1, BM_GETCHECK), LRESULT(BST_UNCHECKED));
    HWND sample = GetDlgItem(dlg, stc5);
    ASSERT_NE(sample, nullptr);
    TRect sc;
    GetClientRect(sample, &sc);
    EXPECT_GT(Printed(sample).Count(0x000000, sc), 20);  // black text
    EXPECT_EQ(Printed(sample).Count(0x0000FF, sc), 0);

    LRESULT other = names[0] == u"DejaVu Sans" ? 1 : 0;
    chosenFace = names[size_t(other)];
    PickItem(dlg, cmb1, other);
    EXPECT_EQ(GetWindowTextW(faces), chosenFace);
    PickItem(dlg, cmb2, 3);  // bold italic
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"14");
    SendDlgItemMessage(dlg, chx1, BM_CLICK);
    SendDlgItemMessage(dlg, chx2, BM_CLICK);
    HWND colours = GetDlgItem(dlg, cmb4);
    for (LRESULT i = 0; i < SendMessage(colours, CB_GETCOUNT); ++i)
      if (SendMessage(colours, CB_GETITEMDATA, WPARAM(i)) == 0x0000FF) PickItem(dlg, cmb4, i);
    EXPECT_GT(Printed(sample).Count(0x0000FF, sc), 20);  // the sample in red
    EXPECT_EQ(Printed(sample).Count(0x000000, TRect(3, 3, sc.Right - 3, sc.Bottom - 3)), 0);

    LOGFONTW now;
    SendMessage(dlg, WM_CHOOSEFONT_GETLOGFONT, 0, reinterpret_cast<LPARAM>(&now));
    EXPECT_EQ(UnicodeString(now.lfFaceName), chosenFace);
    EXPECT_EQ(now.lfWeight, FW_BOLD);
    EXPECT_EQ(now.lfItalic, 1);
    EXPECT_EQ(now.lfHeight, -19);
    EXPECT_EQ(now.lfStrikeOut, 1);
    EXPECT_EQ(now.lfUnderline, 1);

    // A size that is no number keeps the dialog open.
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"1x");
    PushMessageBoxAnswer(IDOK);
    ClearMessageBoxCalls();
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
    EXPECT_EQ(MessageBoxCalls().size(), 1u);
    EXPECT_TRUE(IsWindow(dlg));
    SetWindowTextW(GetDlgItem(dlg, cmb3), u"10.5");
    SendDlgItemMessage(dlg, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(ChooseFontW(&cf));
  EXPECT_EQ(UnicodeString(lf.lfFaceName), chosenFace);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfHeight, -14);
  EXPECT_EQ(lf.lfWidth, 3);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(cf.iPointSize, 105);
  EXPECT_EQ(cf.rgbColors, 0x0000FFu);
  EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
}

// The face and size boxes list only what the record's flags allow.
TEST_F(CommDlgTest, FontDialogListsFacesAndSizesByItsFlags) {
  struct Case {
    DWORD flags;
    bool (*keeps)(const GdiFontFamily&);
  } cases[] = {
      {0, [](const GdiFontFamily&) { return true; }},
      {CF_FIXEDPITCHONLY, [](const GdiFontFamily& f) { return f.FixedPitch; }},
      {CF_TTONLY, [](const GdiFontFamily& f) { return f.Scalable; }},
  };
  for (const Case& c : cases) {
    LOGFONTW lf;
    CHOOSEFONTW cf;
    cf.lpLogFont = &lf;
    cf.Flags = c.flags | CF_LIMITSIZE;
    cf.nSizeMin = 9;
    cf.nSizeMax = 14;
    std::vector<UnicodeString> faces, sizes;
    DialogAnswer a;
    a.Drive = [&](HWND dlg) {
      faces = ComboItems(GetDlgItem(dlg, cmb1));
      sizes = ComboItems(GetDlgItem(dlg, cmb3));
      // No effects asked for: no effects boxes.
      EXPECT_EQ(GetDlgItem(dlg, chx1), nullptr);
      EXPECT_EQ(GetDlgItem(dlg, cmb4), nullptr);
    };
    PushDialogAnswer(a);
    EXPECT_FALSE(ChooseFontW(&cf));
    std::vector<UnicodeString> want;
    for (const GdiFontFamily& f : GdiFontFamilies())
      if (c.keeps(f)) want.push_back(f.Name);
    EXPECT_EQ(faces, want) << c.flags;
    EXPECT_EQ(sizes, (std::vector<UnicodeString>{u"9", u"10", u"11", u"12", u"14"}));
  }
}

void ClickAt(HWND h, int x, int y, UINT down = WM_LBUTTONDOWN) {
  SendMessage(h, down, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

TRect ClientOf(HWND h) {
  TRect c;
  GetClientRect(h, &c);
  return c;
}

// The colour dialog worked through its swatches, spectrum, luminosity bar and
// boxes: each way of choosing keeps the others in step.
TEST_F(CommDlgTest, ColourDialogSwatchesSpectrumAndBoxesKeepInStep) {
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) custom[i] = RGB(BYTE(i), 0, 0);
  custom[2] = RGB(0, 128, 0);
  CHOOSECOLORW cc;
  cc.rgbResult = 0x123456;
  cc.Flags = CC_RGBINIT;
  cc.lpCustColors = custom;
  auto text = [](HWND dlg, int id) { return GetWindowTextW(GetDlgItem(dlg, id)); };
  DialogAnswer a;
  a.Drive = [&](HWND dlg) {
    // Closed: the swatches only.
    EXPECT_EQ(ClientOf(dlg).Width(), 222);
    for (int id : {COLOR_RED, COLOR_HUE, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_ADD})
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    HWND basic = GetDlgItem(dlg, COLOR_BOX1), mine = GetDlgItem(dlg, COLOR_CUSTOM1);
    ASSERT_NE(basic, nullptr);
    ASSERT_NE(mine, nullptr);
    // Swatch n of a grid sits at column n % 8, row n / 8, 26 by 22 pixels.
    EXPECT_EQ(Printed(basic)(8 % 8 * 26 + 13, 8 / 8 * 22 + 11), RGB(255, 0, 0));
    EXPECT_EQ(Printed(mine)(2 * 26 + 13, 11), RGB(0, 128, 0));
    ClickAt(basic, 13, 22 + 11);
    EXPECT_EQ(Printed(basic)(1, 23), RGB(0, 0, 0));  // the chosen one is framed
    EXPECT_EQ(text(dlg, COLOR_RED), u"255");
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"0");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"0");
    EXPECT_EQ(text(dlg, COLOR_SAT), u"240");
    EXPECT_EQ(text(dlg, COLOR_LUM), u"120");
    ClickAt(mine, 2 * 26 + 13, 11);
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"128");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"80");
    EXPECT_EQ(text(dlg, COLOR_LUM), u"60");

    // "Define custom colours" opens the rest once.
    SendDlgItemMessage(dlg, COLOR_MIX, BM_CLICK);
    EXPECT_EQ(ClientOf(dlg).Width(), 452);
    for (int id : {COLOR_RED, COLOR_HUE, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_ADD, COLOR_CURRENT})
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, COLOR_MIX)));
    // The spectrum's top-left corner: hue 0, full saturation, the
    // luminosity kept.
    ClickAt(GetDlgItem(dlg, COLOR_RAINBOW), 0, 0);
    EXPECT_EQ(text(dlg, COLOR_RED), u"128");
    EXPECT_EQ(text(dlg, COLOR_GREEN), u"0");
    HWND current = GetDlgItem(dlg, COLOR_CURRENT);
    EXPECT_EQ(Printed(current)(30, 36), RGB(128, 0, 0));
    // The top of the luminosity bar: white.
    ClickAt(GetDlgItem(dlg, COLOR_LUMSCROLL), 3, 0);
    EXPECT_EQ(text(dlg, COLOR_LUM), u"240");
    EXPECT_EQ(text(dlg, COLOR_BLUE), u"255");
    // Typed hue, saturation and luminosity give red, green and blue.
    SetWindowTextW(GetDlgItem(dlg, COLOR_LUM), u"120");
    SetWindowTextW(GetDlgItem(dlg, COLOR_HUE), u"160");
    EXPECT_EQ(text(dlg, COLOR_RED), u"0");
    EXPECT_EQ(text(dlg, COLOR_BLUE), u"255");
    EXPECT_EQ(text(dlg, COLOR_HUE), u"160");  // the box typed into is left alone
    // Added where the custom colour was chosen, into the caller's array
    // at once.
    SendDlgItemMessage(dlg, COLOR_ADD, BM_CLICK);
    EXPECT_EQ(custom[2], RGB(0, 0, 255));
    EXPECT_EQ(Printed(mine)(2 * 26 + 13, 11), RGB(0, 0, 255));
    SendDlgItemMessage(dlg, IDCANCEL, BM_CLICK);
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, 0x123456u);
  EXPECT_EQ(custom[2], RGB(0, 0, 255));  // kept although cancelled
  EXPECT_EQ(custom[3], RGB(3, 0, 0));

  // A double click on a swatch chooses it and closes the dialog.
  DialogAnswer twice;
  twice.Drive = [](HWND dlg) {
    ClickAt(GetDlgItem(dlg, COLOR_BOX1), 5 * 26 + 13, 11, WM_LBUTTONDBLCLK);
    HeadlessHost::RunUntilIdle();
  };
  PushDialogAnswer(twice);
  EXPECT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(0, 128, 255));
}

TEST_F(CommDlgTest, ColourDialogPreventFullOpen) {
  CHOOSECOLORW cc;
  cc.Flags = CC_FULLOPEN | CC_PREVENTFULLOPEN;
  DialogAnswer a;
  a.Drive = [](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, COLOR_MIX)));
    SendMessage(dlg, WM_COMMAND, MAKEWPARAM(COLOR_MIX, BN_CLICKED), 0);
    EXPECT_EQ(ClientOf(dlg).Width(), 222);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, COLOR_RED)));
  };
  PushDialogAnswer(a);
  EXPECT_FALSE(ChooseColorW(&cc));
}

TEST(ColourHlsTest, KnownColoursAndRoundTrips) {
  struct Case {
    COLORREF rgb;
    WORD h, l, s;
  } cases[] = {
      {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240}, {RGB(0, 0, 255), 160, 120, 240},
      {RGB(255, 255, 255), 160, 240, 0}, {RGB(0, 0, 0), 160, 0, 0},      {RGB(128, 128, 128), 160, 120, 0},
      {RGB(255, 255, 0), 40, 120, 240},  {RGB(0, 128, 0), 80, 60, 240},
  };
  for (const Case& c : cases) {
    WORD h = 0, l = 0, s = 0;
    ColorRGBToHLS(c.rgb, &h, &l, &s);
    EXPECT_EQ(h, c.h) << std::hex << c.rgb;
    EXPECT_EQ(l, c.l) << std::hex << c.rgb;
    EXPECT_EQ(s, c.s) << std::hex << c.rgb;
    EXPECT_EQ(ColorHLSToRGB(c.h, c.l, c.s), c.rgb) << std::hex << c.rgb;
  }
  // Every colour comes back within a step of each channel.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        WORD h = 0, l = 0, s = 0;
        COLORREF c = RGB(BYTE(r), BYTE(g), BYTE(b));
        ColorRGBToHLS(c, &h, &l, &s);
        ASSERT_LT(h, 240);
        COLORREF back = ColorHLSToRGB(h, l, s);
        for (int shift : {0, 8, 16})
          ASSERT_LE(std::abs(int((back >> shift) & 0xFF) - int((c >> shift) & 0xFF)), 3) << std::hex << c;
      }
  // Values past the ranges are held at their ends.
  EXPECT_EQ(ColorHLSToRGB(999, 999, 999), RGB(255, 255, 255));
}

TEST_F(CommDlgTest, AnsiLogFontFaceIsCutOnACharacterBoundary) {
  LOGFONTW w;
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
                        return 1;
                      },
                      0, 0);
  ASSERT_FALSE(perFamily.empty());
  EXPECT_GT(trueType, 0);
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
  EXPECT_LT(chinese, static_cast<int>(perFamily.size()));
  // A named family only; returning 0 stops.
  LOGFONTW one;
  std::u16string name = u"DejaVu Sans";
  std::copy(name.begin(), name.end(), one.lfFaceName);
  int calls = 0;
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
  EXPECT_EQ(work, TRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  TRect smaller(0, 0, work.Right, work.Bottom - 40);
  SystemParametersInfo(SPI_SETWORKAREA, 0, &smaller, 0);
  HMONITOR m = MonitorFromPoint(TPoint(-5000, -5000), MONITOR_DEFAULTTONEAREST);
  EXPECT_EQ(MonitorFromPoint(TPoint(-5000, -5000), MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(m, &info));
  EXPECT_EQ(info.rcWork, smaller);
  EXPECT_EQ(info.rcMonitor, work);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_FALSE(GetMonitorInfo(nullptr, &info));
  SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);

  ATOM a = GlobalAddAtomW(u"WndProcPtr0000000000000001");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomW(u"wndprocptr0000000000000001"), a);  // case ignored, counted twice
  EXPECT_EQ(GlobalFindAtomW(u"WNDPROCPTR0000000000000001"), a);
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalGetAtomNameW(a), u"WndProcPtr0000000000000001");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomW(u"WndProcPtr0000000000000001"), 0);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
  EXPECT_EQ(GlobalAddAtomW(UnicodeString(256, u'x')), 0);
}

TEST(DesktopTest, FontChangeReachesEveryControl) {
  ResetWindowSystem();
  struct Probe : TCustomControl {
    using TCustomControl::TCustomControl;
    int changes = 0;
    void Dispatch(TMessage& m) override {
      if (m.Msg == CM_FONTCHANGE) ++changes;
      TCustomControl::Dispatch(m);
    }
  };
  auto* form = new TForm(Application);
  auto* outer = new Probe(form);
  outer->SetParent(form);
  auto* inner = new Probe(form);
  inner->SetParent(outer);
  NotifyFontChange();
  EXPECT_EQ(outer->changes, 1);
  EXPECT_EQ(inner->changes, 1);
  SendMessage(form->GetHandle(), WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(inner->changes, 2);
  delete form;
}

}  // namespace
