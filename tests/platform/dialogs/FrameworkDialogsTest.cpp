// The framework's dialog components over the common dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dialogs/Dialogs.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;

namespace {

namespace fs = std::filesystem;

// Each test starts from an empty window system and no queued answers, with a directory of its own.
// The process id in the name keeps test runs going on side by side from sharing files.
class FrameworkDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ClearDialogAnswers();
    dir = fs::temp_directory_path() / ("velt_fwdlg_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The one-byte content is no picture; the files are there to exist, as ofFileMustExist
    // demands.
    std::ofstream(dir / "one.bmp") << "x";
    std::ofstream(dir / "two.bmp") << "x";
  }
  void TearDown() override {
    ResetWindowSystem();
    fs::remove_all(dir);
  }
  UnicodeString Path(const char* n) const { return Utf8ToUnicode((dir / n).string()); }
  fs::path dir;
};

TEST_F(FrameworkDialogsTest, OpenPictureDialogWithSeveralFiles) {
  TOpenPictureDialog dlg(nullptr);
  EXPECT_NE(dlg.GetFilter().find(u"*.bmp"), UnicodeString::npos);
  // Adds to the set the dialog starts with, so its default options stay on.
  dlg.SetOptions(dlg.GetOptions() + TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  int shows = 0, closes = 0;
  dlg.OnShow = [&](TObject*) { ++shows; };
  dlg.OnClose = [&](TObject*) { ++closes; };
  DialogAnswer a;
  a.Files = {Path("one.bmp"), Path("two.bmp")};
  PushDialogAnswer(a);
  ASSERT_TRUE(dlg.Execute());
  ASSERT_EQ(dlg.GetFiles()->GetCount(), 2);
  EXPECT_EQ(dlg.GetFiles()->Get(1), Path("two.bmp"));
  // With several files chosen, the single file name is the first of the list.
  EXPECT_EQ(dlg.GetFileName(), Path("one.bmp"));
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(dlg.GetHandle(), nullptr);
  EXPECT_FALSE(dlg.Execute());  // headless, no answer
}

TEST_F(FrameworkDialogsTest, SaveDialogCanCloseRefuses) {
  TSaveDialog dlg(nullptr);
  // The refusal is final for a scripted run: the one queued answer is spent, so Execute gives
  // false instead of asking again.
  dlg.OnCanClose = [](TObject*, bool& can) { can = false; };
  DialogAnswer a;
  a.Files = {Path("new.txt")};
  PushDialogAnswer(a);
  EXPECT_FALSE(dlg.Execute());
}

TEST_F(FrameworkDialogsTest, ColorAndFontDialogs) {
  TColorDialog color(nullptr);
  color.GetCustomColors()->Add(u"ColorA=0000FF");
  DialogAnswer c;
  // Green has the same value in 0xBBGGRR and 0xRRGGBB order, so this check says nothing about byte
  // order.
  c.Color = 0x00FF00;
  PushDialogAnswer(c);
  ASSERT_TRUE(color.Execute());
  EXPECT_EQ(color.GetColor(), 0x00FF00);
  EXPECT_EQ(color.GetCustomColors()->Values(u"ColorA"), u"0000FF");
  // The list held only ColorA before; after the run an unused slot reads as white.
  EXPECT_EQ(color.GetCustomColors()->Values(u"ColorB"), u"FFFFFF");

  TFontDialog font(nullptr);
  font.GetFont()->SetName(u"DejaVu Sans");
  // Starting from the font's own record changes nothing but the underline.
  LOGFONTW lf = font.GetFont()->GetLogFont();
  lf.lfUnderline = 1;
  DialogAnswer f;
  f.Font = lf;
  f.FontColor = 0x0000FF;
  PushDialogAnswer(f);
  ASSERT_TRUE(font.Execute());
  EXPECT_TRUE(font.GetFont()->GetStyle().Contains(fsUnderline));
  EXPECT_EQ(font.GetFont()->GetColor(), 0x0000FF);
}

TEST_F(FrameworkDialogsTest, ReplaceDialogEventsAndPosition) {
  TReplaceDialog dlg(nullptr);
  int finds = 0, replaces = 0;
  dlg.OnFind = [&](TObject*) { ++finds; };
  dlg.OnReplace = [&](TObject*) { ++replaces; };
  DialogAnswer a;
  a.FindWhat = u"cat";
  a.ReplaceWith = u"dog";
  a.FindButton = FR_REPLACE;
  PushDialogAnswer(a);
  // This dialog is modeless: Execute returns with the window still open, which is why its handle
  // can be sent a command below. The scripted FR_REPLACE has already fired OnReplace once, and
  // OnFind not at all.
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(replaces, 1);
  EXPECT_EQ(dlg.GetFindText(), u"cat");
  EXPECT_EQ(dlg.GetReplaceText(), u"dog");
  EXPECT_TRUE(dlg.GetOptions().Contains(frReplace));
  SendMessage(dlg.GetHandle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  EXPECT_EQ(finds, 1);
  dlg.SetPosition(TPoint(40, 30));
  dlg.CloseDialog();
  // The handle is checked only after the pending messages have run, as closing may need them.
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(dlg.GetHandle(), nullptr);
  EXPECT_EQ(dlg.GetPosition(), TPoint(40, 30));
  // Opens without a queued answer, unlike the modal dialogs, and keeps the position set before.
  // TearDown's reset disposes of the window.
  ASSERT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.GetPosition(), TPoint(40, 30));
}

}  // namespace
