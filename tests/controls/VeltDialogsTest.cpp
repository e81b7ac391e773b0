// The common-dialog components, run through scripted answers so that the
// real dialog code, hooks and notifications run headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "controls/Package.h"
#include "controls/VeltDialogs.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/dialogs/DialogFrame.h"
#include "platform/stdctrls/ControlMessages.h"
#include "platform/system/AnsiStrings.h"

using namespace plat;
using velt::TVeltColorDialog;
using velt::TVeltFindDialog;
using velt::TVeltFontDialog;
using velt::TVeltOpenDialog;
using velt::TVeltSaveDialog;

namespace {

namespace fs = std::filesystem;

// Runs the dialog components without a user: a test queues a DialogAnswer, calls Execute, then
// checks the component's properties and events and the request recorded in DialogCalls(). An
// answer either supplies results directly or has a Drive function that works the shown dialog
// through window messages. Answers must be queued before Execute, and with none queued a file
// dialog counts as cancelled. The fixture empties the queue and the record, so that back() means
// this test's latest dialog, and gives the test a temporary folder that is removed afterwards.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    ClearDialogCalls();
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("velt_dialogs_" + std::to_string(::getpid()));
    // An earlier process with the same id may have left files behind, and they would change the
    // list contents that tests count.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ClearDialogAnswers();
    ResetWindowSystem();
    fs::remove_all(dir);
  }
  // Makes the missing parent folders too, so "sub/a.txt" works in an empty directory. The name is
  // UTF-8, and the returned full path has the form the dialogs report.
  UnicodeString Touch(const std::string& name) {
    fs::path p = dir / fs::u8path(name);
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return Utf8ToUnicode(p.string());
  }
  UnicodeString Dir() const { return Utf8ToUnicode(dir.string()); }
  // Only the file list is filled in; the other fields keep their defaults, which stand for OK.
  static DialogAnswer Files(std::vector<UnicodeString> files) {
    DialogAnswer a;
    a.Files = std::move(files);
    return a;
  }
  fs::path dir;
};

TEST_F(DialogsTest, FilterReachesTheDialogAsNulSeparatedItems) {
  struct Case {
    const char* filter;
    // Built with an explicit length because the text holds NULs. The first case is 4 + 5 + 3 + 3
    // characters, four separators and one closing NUL, 20 in all.
    UnicodeString expected;
  } cases[] = {
      {"Text|*.txt|All|*.*", UnicodeString(u"Text\0*.txt\0All\0*.*\0\0", 20)},
      {"", UnicodeString(u"\0\0", 2)},
      // A description without its pattern still arrives; the dialog drops it.
      {"Text|*.txt|Odd", UnicodeString(u"Text\0*.txt\0Odd\0\0", 16)},
  };
  for (const Case& c : cases) {
    TVeltOpenDialog dlg(nullptr);
    dlg.SetFilter(c.filter);
    EXPECT_FALSE(dlg.Execute()) << c.filter;  // headless, no answer: Cancel
    ASSERT_FALSE(DialogCalls().empty());
    EXPECT_EQ(DialogCalls().back().Filter, c.expected) << c.filter;
    EXPECT_TRUE(DialogCalls().back().Flags & OFN_EXPLORER);
    EXPECT_TRUE(DialogCalls().back().Flags & OFN_ENABLEHOOK);
  }
}

TEST_F(DialogsTest, CancelLeavesPropertiesButClearsFiles) {
  UnicodeString a = Touch("a.txt");
  TVeltOpenDialog dlg(nullptr);
  PushDialogAnswer(Files({a}));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFileName(), a);
  DialogAnswer cancel;
  cancel.Ok = false;
  PushDialogAnswer(cancel);
  EXPECT_FALSE(dlg.Execute());
  // Cancel keeps the name from the first run, while the list of files is emptied even though
  // nothing new was chosen.
  EXPECT_EQ(dlg.GetFileName(), a);
  EXPECT_EQ(dlg.GetFiles()->GetCount(), 0);
}

TEST_F(DialogsTest, MultiSelectWithOneAndSeveralFiles) {
  // The space in "b b.txt" would split the name in two if the result were separated by spaces, and
  // c lies in a subfolder so that the files do not share one directory.
  UnicodeString a = Touch("a.txt"), b = Touch("b b.txt"), c = Touch("sub/c.txt");
  TVeltOpenDialog dlg(nullptr);
  dlg.SetOptions(dlg.GetOptions() + velt::TOpenOptions{velt::ofAllowMultiSelect});
  PushDialogAnswer(Files({a}));
  ASSERT_TRUE(dlg.Execute());
  ASSERT_EQ(dlg.GetFiles()->GetCount(), 1);
  EXPECT_EQ(dlg.GetFiles()->Get(0), a);
  EXPECT_EQ(dlg.GetFileName(), a);
  EXPECT_EQ(DialogCalls().back().MaxFile, 65519u);

  PushDialogAnswer(Files({a, b, c}));
  ASSERT_TRUE(dlg.Execute());
  ASSERT_EQ(dlg.GetFiles()->GetCount(), 3);
  EXPECT_EQ(dlg.GetFiles()->Get(0), a);
  EXPECT_EQ(dlg.GetFiles()->Get(1), b);
  EXPECT_EQ(dlg.GetFiles()->Get(2), c);  // another folder: kept whole
  // With several files, FileName is the first of them.
  EXPECT_EQ(dlg.GetFileName(), a);
}

// Picked in the shown dialog's file list as a user would: a folder opened by
// a double click, two files chosen with Ctrl, the read-only box ticked.
TEST_F(DialogsTest, FilesChosenInTheListWithReadOnly) {
  Touch("top.txt");
  UnicodeString a = Touch("sub/a.txt"), b = Touch("sub/b.txt");
  TVeltOpenDialog dlg(nullptr);
  dlg.SetInitialDir(UnicodeToAnsi(Dir()));
  // Replaces the options outright instead of adding to them. Leaving out ofHideReadOnly is what
  // makes the read-only box appear.
  dlg.SetOptions(velt::TOpenOptions{velt::ofAllowMultiSelect, velt::ofFileMustExist});
  int folderChanges = 0, selections = 0;
  dlg.OnFolderChange = [&](TObject*) { ++folderChanges; };
  dlg.OnSelectionChange = [&](TObject*) { ++selections; };
  // Sends the button messages to the middle of row i, as a mouse would. The rectangle is asked for
  // on each call because the rows change once a folder has been opened.
  auto click = [](HWND list, int i, UINT msg, WPARAM keys) {
    TRect r;
    SendMessage(list, LB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    LPARAM at = MAKELPARAM(r.Left + 5, (r.Top + r.Bottom) / 2);
    SendMessage(list, msg, MK_LBUTTON | keys, at);
    SendMessage(list, WM_LBUTTONUP, keys, at);
  };
  DialogAnswer ans;
  // Runs while the dialog is open. A failed ASSERT here leaves only this function, not the test;
  // OK is then not pressed and the check on Execute below fails as well.
  ans.Drive = [&](HWND frame) {
    HWND list = GetDlgItem(frame, lst1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT), 2);  // "sub/" and "top.txt"
    // Row 0 is "sub/" at this point; after the double click the same row is a.txt.
    click(list, 0, WM_LBUTTONDBLCLK, 0);
    EXPECT_EQ(folderChanges, 1);
    click(list, 0, WM_LBUTTONDOWN, 0);
    // Ctrl adds b.txt to the selection; a plain click would replace a.txt.
    click(list, 1, WM_LBUTTONDOWN, MK_CONTROL);
    // One notification for each of the two file clicks; opening the folder must not have counted
    // as a selection.
    EXPECT_EQ(selections, 2);
    HWND readOnly = GetDlgItem(frame, chx1);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(SendMessage(readOnly, BM_GETCHECK), LRESULT(BST_UNCHECKED));
    SendMessage(readOnly, BM_CLICK);
    SendDlgItemMessage(frame, IDOK, BM_CLICK);
  };
  PushDialogAnswer(ans);
  ASSERT_TRUE(dlg.Execute());
  ASSERT_EQ(dlg.GetFiles()->GetCount(), 2);
  EXPECT_EQ(dlg.GetFiles()->Get(0), a);
  EXPECT_EQ(dlg.GetFiles()->Get(1), b);
  EXPECT_TRUE(dlg.GetOptions().Contains(velt::ofReadOnly));

  // Hidden by default: the option comes back as it went.
  dlg.SetOptions(velt::TOpenOptions{velt::ofHideReadOnly, velt::ofReadOnly});
  DialogAnswer plain;
  plain.Drive = [&](HWND frame) {
    // With ofHideReadOnly the box does not exist at all, so ofReadOnly cannot be read from it and
    // has to survive from the options passed in.
    EXPECT_EQ(GetDlgItem(frame, chx1), nullptr);
    // Types the full path, so the result does not depend on the folder the dialog opens in.
    SetWindowTextW(GetDlgItem(frame, edt1), a);
    SendDlgItemMessage(frame, IDOK, BM_CLICK);
  };
  PushDialogAnswer(plain);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFileName(), a);
  EXPECT_TRUE(dlg.GetOptions().Contains(velt::ofReadOnly));
}

TEST_F(DialogsTest, OldStyleMultiSelectSeparatesBySpaces) {
  // Neither file name contains a space, since in this style a space ends a name.
  UnicodeString a = Touch("a.txt"), b = Touch("b.txt");
  TVeltOpenDialog dlg(nullptr);
  dlg.SetOptions(dlg.GetOptions() + velt::TOpenOptions{velt::ofAllowMultiSelect, velt::ofOldStyleDialog});
  PushDialogAnswer(Files({a, b}));
  ASSERT_TRUE(dlg.Execute());
  // The old style is requested by leaving OFN_EXPLORER out, and that also changes how the returned
  // names must be split.
  EXPECT_FALSE(DialogCalls().back().Flags & OFN_EXPLORER);
  ASSERT_EQ(dlg.GetFiles()->GetCount(), 2);
  EXPECT_EQ(dlg.GetFiles()->Get(1), b);
}

TEST_F(DialogsTest, LongAndNonAnsiPathsComeBackWhole) {
  // Longer than the 260-character buffer, with characters the ANSI code page
  // cannot hold.
  std::string deep;
  // The folders alone make 398 characters: ten names take 33 each with their slash, and the two
  // with a two-digit number take 34.
  for (int i = 0; i < 12; ++i) deep += "folder_with_a_rather_long_name_" + std::to_string(i) + "/";
  UnicodeString path = Touch(deep + "文件\xF0\x9F\x98\x80\xC3\xA9.txt");
  ASSERT_GT(path.size(), 300u);
  TVeltOpenDialog dlg(nullptr);
  PushDialogAnswer(Files({path}));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFileName(), path);
  EXPECT_EQ(dlg.GetFiles()->Get(0), path);
}

TEST_F(DialogsTest, FileNameWhileOpenAsksTheDialog) {
  UnicodeString a = Touch("a.txt");
  TVeltOpenDialog dlg(nullptr);
  UnicodeString seen;
  int shows = 0, selections = 0;
  dlg.OnShow = [&](TObject*) { ++shows; };
  dlg.OnSelectionChange = [&](TObject*) {
    ++selections;
    // Read inside the handler, before Execute has returned, so the name has to come from the open
    // dialog rather than from the stored result.
    seen = dlg.GetFileName();
  };
  PushDialogAnswer(Files({a}));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(selections, 1);
  EXPECT_EQ(seen, a);
  // The handle is valid only while the dialog is open and must be cleared afterwards.
  EXPECT_EQ(dlg.GetHandle(), nullptr);
}

TEST_F(DialogsTest, CanCloseRefusalKeepsTheDialogOpen) {
  UnicodeString a = Touch("a.txt");
  TVeltOpenDialog dlg(nullptr);
  int asked = 0;
  UnicodeString namesSeen;
  // The list of files is already filled when the question is asked, so a handler can judge the
  // names before allowing the close.
  dlg.OnCanClose = [&](TObject*, bool& can) {
    ++asked;
    namesSeen = dlg.GetFiles()->Get(0);
    can = false;
  };
  PushDialogAnswer(Files({a}));
  // The refusal uses up the only answer; the dialog is then cancelled, which gives false and, as
  // with any cancel, an empty file list.
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(namesSeen, a);
  EXPECT_EQ(dlg.GetFiles()->GetCount(), 0);
}

TEST_F(DialogsTest, FilterIndexAndTypeChange) {
  UnicodeString a = Touch("a.csv");
  TVeltSaveDialog dlg(nullptr);
  dlg.SetFilter("Text|*.txt|CSV|*.csv");
  int changes = 0, during = 0;
  dlg.OnTypeChange = [&](TObject*) {
    ++changes;
    during = dlg.GetFilterIndex();
  };
  DialogAnswer ans = Files({a});
  // Filter indexes count from 1, so 2 is the CSV pair.
  ans.FilterIndex = 2;
  PushDialogAnswer(ans);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(changes, 1);
  // The handler must already see the new index while the dialog is open, not just after OK.
  EXPECT_EQ(during, 2);
  EXPECT_EQ(dlg.GetFilterIndex(), 2);
}

TEST_F(DialogsTest, DefaultExtensionAndExtensionDifferent) {
  TVeltSaveDialog dlg(nullptr);
  dlg.SetDefaultExt("txt");
  // No such file is created; a save dialog accepts a new name.
  PushDialogAnswer(Files({Dir() + u"/report"}));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFileName(), Dir() + u"/report.txt");
  // An extension the dialog appended itself does not count as different. The option is set only in
  // the second run, where .csv is typed against the default txt.
  EXPECT_FALSE(dlg.GetOptions().Contains(velt::ofExtensionDifferent));
  PushDialogAnswer(Files({Dir() + u"/report.csv"}));
  ASSERT_TRUE(dlg.Execute());
  EXPECT_TRUE(dlg.GetOptions().Contains(velt::ofExtensionDifferent));
}

// A lone "/" stays, as cutting it would leave no directory, and of two trailing slashes only the
// last goes: "/data//" becomes "/data/".
TEST_F(DialogsTest, SetInitialDirDropsOneTrailingSlash) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/", "/"}, {"/data/", "/data"}, {"/data", "/data"}, {"", ""}, {"/data//", "/data/"}};
  for (const Case& c : cases) {
    TVeltOpenDialog dlg(nullptr);
    dlg.SetInitialDir(c.in);
    EXPECT_EQ(dlg.GetInitialDir(), c.out) << c.in;
  }
  // The dialog opens there.
  TVeltOpenDialog dlg(nullptr);
  dlg.SetInitialDir(UnicodeToAnsi(Dir()) + "/");
  // The result is ignored: no answer is queued, so this is a cancel, but the request with its
  // folder is recorded all the same.
  dlg.Execute();
  EXPECT_EQ(DialogCalls().back().Folder, Dir());
}

TEST_F(DialogsTest, ColorDialogCustomColours) {
  TVeltColorDialog dlg(nullptr);
  dlg.SetColor(clRed);
  // Custom colours are kept as Name=hex lines, ColorA to ColorP for the sixteen boxes. The next
  // two lines add unreadable and empty values, which must not stop the dialog from running.
  dlg.GetCustomColors()->Add(u"ColorA=ff8000");
  dlg.GetCustomColors()->Add(u"ColorB=zz");  // not hexadecimal
  dlg.GetCustomColors()->Add(u"ColorC=");
  std::vector<COLORREF> seen;
  DialogAnswer ans;
  ans.Drive = [&](HWND) {};  // leaves the dialog: cancelled
  PushDialogAnswer(ans);
  EXPECT_FALSE(dlg.Execute());
  // A cancelled run leaves the colour as it was set.
  EXPECT_EQ(dlg.GetColor(), clRed);

  DialogAnswer ok;
  ok.Color = 0x123456;
  // Only three entries are given, yet after OK the list is rewritten in full with sixteen lines.
  ok.CustomColors = std::vector<COLORREF>{0xFF8000, 0xFFFFFFFF, 0xABCDEF};
  PushDialogAnswer(ok);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetColor(), 0x123456);
  TStrings* cc = dlg.GetCustomColors();
  ASSERT_EQ(cc->GetCount(), 16);
  EXPECT_EQ(cc->Get(0), u"ColorA=ff8000");
  EXPECT_EQ(cc->Get(1), u"ColorB=ffffffff");
  EXPECT_EQ(cc->Get(2), u"ColorC=abcdef");
  // Entries the list lacked reached the dialog as -1 and come back so.
  EXPECT_EQ(cc->Get(15), u"ColorP=ffffffff");
}

TEST_F(DialogsTest, ColorDialogPassesMissingColoursAsMinusOne) {
  TVeltColorDialog dlg(nullptr);
  dlg.GetCustomColors()->Add(u"ColorA=00ff00");
  DialogAnswer ok;  // OK with the colours as they were
  PushDialogAnswer(ok);
  ASSERT_TRUE(dlg.Execute());
  // The value keeps its leading zeros: six digits at least, in lower case.
  EXPECT_EQ(dlg.GetCustomColors()->Values(u"ColorA"), u"00ff00");
  EXPECT_EQ(dlg.GetCustomColors()->Values(u"ColorB"), u"ffffffff");
}

TEST_F(DialogsTest, FontDialogTakesColourAndScriptOnlyWhenChanged) {
  TVeltFontDialog dlg(nullptr);
  dlg.GetFont()->SetName(u"DejaVu Sans");
  dlg.GetFont()->SetColor(clBlue);
  dlg.GetFont()->SetCharset(GB2312_CHARSET);
  // Starts from the dialog's own font, so the first answer differs from it in weight and slant
  // only and its script counts as unchanged.
  LOGFONTW lf = dlg.GetFont()->GetLogFont();
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  DialogAnswer same;
  same.Font = lf;
  PushDialogAnswer(same);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_TRUE(dlg.GetFont()->GetStyle().Contains(fsBold));
  EXPECT_TRUE(dlg.GetFont()->GetStyle().Contains(fsItalic));
  // Colour and script were not changed in the dialog, so both keep the values set on the font
  // beforehand.
  EXPECT_EQ(dlg.GetFont()->GetColor(), clBlue);
  EXPECT_EQ(dlg.GetFont()->GetCharset(), GB2312_CHARSET);

  DialogAnswer changed;
  lf.lfCharSet = RUSSIAN_CHARSET;
  changed.Font = lf;
  // Colours are stored as blue, green, red from the high byte down, so 0x0000FF is red.
  changed.FontColor = 0x0000FF;
  PushDialogAnswer(changed);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetFont()->GetColor(), 0x0000FF);
  EXPECT_EQ(dlg.GetFont()->GetCharset(), RUSSIAN_CHARSET);
}

// Apply pressed in the shown dialog after the user picked a colour and a
// script in their boxes: OnApply sees both, and OK keeps them.
TEST_F(DialogsTest, FontApplyWithColourAndScriptChanges) {
  TVeltFontDialog dlg(nullptr);
  dlg.GetFont()->SetName(u"DejaVu Sans");
  dlg.GetFont()->SetColor(clBlue);
  dlg.GetFont()->SetCharset(GB2312_CHARSET);
  std::vector<std::pair<TColor, BYTE>> applied;
  dlg.OnApply = [&](TObject*, HWND) {
    applied.push_back({dlg.GetFont()->GetColor(), dlg.GetFont()->GetCharset()});
  };
  // Picks the item of a box holding `data`, as a click in its list does.
  auto pick = [](HWND frame, int id, LPARAM data) {
    HWND box = GetDlgItem(frame, id);
    ASSERT_NE(box, nullptr) << id;
    LRESULT n = SendMessage(box, CB_GETCOUNT);
    LRESULT at = CB_ERR;
    // Looks the item up by its data, so the test does not depend on the order of entries in the
    // box.
    for (LRESULT i = 0; i < n; ++i)
      if (SendMessage(box, CB_GETITEMDATA, WPARAM(i)) == data) at = i;
    ASSERT_NE(at, CB_ERR) << id;
    SendMessage(box, CB_SETCURSEL, WPARAM(at));
    // CB_SETCURSEL does not notify the parent, so the message a real click would cause is sent by
    // hand; without it the dialog would not learn of the choice.
    SendMessage(frame, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(box));
  };
  DialogAnswer a;
  a.Drive = [&](HWND frame) {
    ASSERT_NE(GetDlgItem(frame, IDOK), nullptr);
    ASSERT_NE(GetDlgItem(frame, IDCANCEL), nullptr);
    // The boxes start from the font.
    HWND colours = GetDlgItem(frame, cmb4);
    ASSERT_NE(colours, nullptr);
    LRESULT sel = SendMessage(colours, CB_GETCURSEL);
    EXPECT_EQ(SendMessage(colours, CB_GETITEMDATA, WPARAM(sel)), LRESULT(0xFF0000));
    // This first Apply must report the font as it went in, which makes applied[0] the baseline for
    // the second.
    SendDlgItemMessage(frame, psh3, BM_CLICK);  // nothing changed yet
    pick(frame, cmb4, 0x0000FF);
    pick(frame, cmb5, RUSSIAN_CHARSET);
    SendDlgItemMessage(frame, psh3, BM_CLICK);
    SendDlgItemMessage(frame, IDOK, BM_CLICK);
  };
  PushDialogAnswer(a);
  ASSERT_TRUE(dlg.Execute());
  // Two presses of Apply give two entries; the closing OK must not fire OnApply again.
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].first, clBlue);
  EXPECT_EQ(applied[0].second, GB2312_CHARSET);
  EXPECT_EQ(applied[1].first, TColor(0x0000FF));
  EXPECT_EQ(applied[1].second, RUSSIAN_CHARSET);
  EXPECT_EQ(dlg.GetFont()->GetColor(), TColor(0x0000FF));
  EXPECT_EQ(dlg.GetFont()->GetCharset(), RUSSIAN_CHARSET);
}

TEST_F(DialogsTest, FontDialogSizeLimits) {
  TVeltFontDialog dlg(nullptr);
  dlg.GetFont()->SetName(u"DejaVu Sans");
  dlg.GetFont()->SetSize(10);
  dlg.SetOptions(dlg.GetOptions() + velt::TVeltFontDialogOptions{velt::fdLimitSize});
  dlg.SetMinFontSize(8);
  dlg.SetMaxFontSize(12);
  LOGFONTW big = dlg.GetFont()->GetLogFont();
  // At 96 dots per inch, 27 * 72 / 96 = 20.25, which comes out as size 20 and lies above the
  // maximum of 12.
  big.lfHeight = -27;  // 20 points
  DialogAnswer ans;
  ans.Font = big;
  PushDialogAnswer(ans);
  // Answers the message box that reports the size. It has to be queued before Execute, which would
  // otherwise meet the box without a scripted reply.
  PushMessageBoxAnswer(IDOK);
  ClearMessageBoxCalls();
  EXPECT_FALSE(dlg.Execute());  // refused, then cancelled
  // The refused size must not leak into the font.
  EXPECT_EQ(dlg.GetFont()->GetSize(), 10);
  ASSERT_EQ(MessageBoxCalls().size(), 1u);
  EXPECT_TRUE(DialogCalls().back().Flags & CF_LIMITSIZE);

  // A maximum below the minimum turns the limit off.
  dlg.SetMaxFontSize(4);
  // The same 20-point answer is accepted this time, as a maximum of 4 under a minimum of 8 means
  // no limit.
  PushDialogAnswer(ans);
  ASSERT_TRUE(dlg.Execute());
  EXPECT_FALSE(DialogCalls().back().Flags & CF_LIMITSIZE);
  EXPECT_EQ(dlg.GetFont()->GetSize(), 20);
}

TEST_F(DialogsTest, FontFaceNameLongerThanTheFieldIsCut) {
  TVeltFontDialog dlg(nullptr);
  dlg.GetFont()->SetName(U("宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体宋体"));
  // An answer without a font returns what the dialog was given, so the name comes back as the
  // fixed-size field cut it.
  DialogAnswer ok;
  PushDialogAnswer(ok);
  ASSERT_TRUE(dlg.Execute());
  // 31 bytes hold 15 two-byte characters.
  EXPECT_EQ(dlg.GetFont()->GetName(), U("宋体宋体宋体宋体宋体宋体宋体宋"));
}

// Gives the find dialog a form of known size as its owner.
class FindOwner : public TForm {
 public:
  explicit FindOwner(TComponent* o) : TForm(o) { SetBounds(0, 0, 300, 200); }
};

TEST_F(DialogsTest, FindDialogFiresOnFindAndKeepsItsPosition) {
  auto* form = new FindOwner(Application);
  form->Show();
  // Owned by the form, which frees it (and its open window) at the end.
  TVeltFindDialog& dlg = *new TVeltFindDialog(form);
  int finds = 0;
  AnsiString text;
  dlg.OnFind = [&](TObject*) {
    ++finds;
    text = dlg.GetFindText();
  };
  DialogAnswer ans;
  ans.FindWhat = u"needle";
  // FR_DOWN is left out on purpose, so the frDown check below expects it to be cleared.
  ans.FindFlags = FR_MATCHCASE;
  PushDialogAnswer(ans);
  ASSERT_TRUE(dlg.Execute());
  // The scripted search has already fired by the time Execute returns; the window itself stays
  // open, as the find dialog is not modal.
  EXPECT_EQ(finds, 1);
  EXPECT_EQ(text, "needle");
  EXPECT_TRUE(dlg.GetOptions().Contains(velt::frMatchCase));
  EXPECT_TRUE(dlg.GetOptions().Contains(velt::frFindNext));
  EXPECT_FALSE(dlg.GetOptions().Contains(velt::frDown));
  HWND h = dlg.GetFindHandle();
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(dlg.Execute());  // already open: brought to the top
  EXPECT_EQ(dlg.GetFindHandle(), h);

  dlg.SetPosition(TPoint(123, 45));
  EXPECT_EQ(dlg.GetPosition(), TPoint(123, 45));
  dlg.CloseDialog();
  // Closing is completed through the message queue, so the window is only checked after pending
  // messages have run.
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(dlg.GetFindHandle(), nullptr);
  // The position must outlive the window, because the next Execute opens there.
  EXPECT_EQ(dlg.GetPosition(), TPoint(123, 45));

  ASSERT_TRUE(dlg.Execute());
  TRect r;
  GetWindowRect(dlg.GetFindHandle(), &r);
  EXPECT_EQ(r.TopLeft(), TPoint(123, 45));
  HWND second = dlg.GetFindHandle();
  // Also frees the dialog, so `dlg` must not be used from here on; the window handle was copied
  // beforehand for the last check.
  delete form;
  EXPECT_FALSE(IsWindow(second));
  HeadlessHost::RunUntilIdle();  // the redirector's release
}

TEST_F(DialogsTest, FindTextIsCutAt255BytesOnACharacterBoundary) {
  TVeltFindDialog dlg(nullptr);
  dlg.SetFindText(AnsiString(300, 'a'));
  EXPECT_EQ(dlg.GetFindText().size(), 255u);
  AnsiString chinese = UnicodeToAnsi(UnicodeString(200, u'中'));
  // Guards the numbers that follow, which hold only if the ANSI code page stores this character in
  // two bytes.
  ASSERT_EQ(chinese.size(), 400u);
  dlg.SetFindText(chinese);
  // Byte 255 would be the first half of the 128th character, so the cut falls back to 127 * 2 =
  // 254.
  EXPECT_EQ(dlg.GetFindText().size(), 254u);
  EXPECT_EQ(AnsiToUnicode(dlg.GetFindText()), UnicodeString(127, u'中'));
  dlg.SetFindText("");
  EXPECT_EQ(dlg.GetFindText(), "");
}

TEST_F(DialogsTest, TheFirstDialogStartsTheLibraryWhichRegistersMessagesAndAtom) {
  velt::TVeltFindDialog first(nullptr);
  EXPECT_TRUE(velt::LibraryStarted());
  // Registering the same text again returns the same number, so equality proves the library
  // registered exactly this name.
  EXPECT_EQ(velt::FindMsg(), RegisterWindowMessage(u"commdlg_FindReplace"));
  EXPECT_EQ(velt::HelpMsg(), RegisterWindowMessage(u"commdlg_help"));
  ASSERT_NE(velt::WndProcPtrAtom(), 0);
  UnicodeString name = GlobalGetAtomNameW(velt::WndProcPtrAtom());
  EXPECT_EQ(name.substr(0, 10), u"WndProcPtr");
  // The ten characters of the prefix are followed by sixteen more.
  EXPECT_EQ(name.size(), 26u);
}

}  // namespace
