// The designer's small dialogs, driven through their real modal loops by a
// scripted session.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "controls/Package.h"
#include "designer/GraphiEdit.h"
#include "designer/InsertCountForm.h"
#include "designer/ItemsEdit.h"
#include "designer/MaskEdt.h"
#include "designer/TableRCForm.h"
#include "designer/dlgFieldNames.h"
#include "gif/GIFImage.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/graphics/Jpeg.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

// Test base for the dialogs. Each test gets a reset window system, an empty queue of file-dialog
// answers and a temporary folder of its own. A modal test first writes its script into a
// TScriptedSession and queues the file answers, and then calls ShowModal or Execute, which returns
// once a scripted step has closed the form.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearDialogAnswers();
    StartLibrary();  // the GIF format among the registered pictures
    // mkdtemp writes the generated name into this buffer, so it has to be a writable array and not
    // a string literal.
    char Template[] = "/tmp/velt-dialogs-XXXXXX";
    Folder = mkdtemp(Template);
  }
  void TearDown() override {
    // Pending messages are run while the window system still exists, before it is reset.
    HeadlessHost::RunUntilIdle();
    plat::ClearDialogAnswers();
    plat::ResetWindowSystem();
    std::system(("rm -rf " + Folder).c_str());
  }
  UnicodeString Path(const std::string& Name) { return plat::Utf8ToUnicode(Folder + "/" + Name); }
  // Queues one answer for a file dialog of the given kind. It has to be pushed before the step
  // that opens the dialog, since the dialog takes its result from there.
  static void AnswerFile(plat::DialogKind Kind, const UnicodeString& File) {
    plat::DialogAnswer A;
    A.Kind = Kind;
    A.Files = {File};
    plat::PushDialogAnswer(A);
  }
  // Wraps the control in a callable, which is the form in which a session takes its targets. Only
  // the pointer is captured, so the control must outlive the session's run.
  static TScriptedSession::TTarget Control(plat::TWinControl* C) {
    return [C] { return C; };
  }
  std::string Folder;
};

TEST_F(Dialogs, RowsAndColumnsStartAt8And5Within1To32) {
  TfrmTableRC D(nullptr);
  EXPECT_EQ(D.GetCaption(), u"表格行列设置");
  EXPECT_EQ(D.edtRows->GetText(), u"8");
  EXPECT_EQ(D.edtCols->GetText(), u"5");
  EXPECT_EQ(D.GetClientWidth(), 279);
  EXPECT_EQ(D.GetClientHeight(), 98);
  EXPECT_EQ(D.GetFont()->GetCharset(), 134);
  TScriptedSession S;
  // Up on the rows spinner past the top stops at 32; the columns are typed.
  S.Do([&] {
    // Thirty steps from 8 would reach 38, so the spinner has to stop at its upper limit of 32.
    for (int I = 0; I < 30; ++I) D.UpDown1->Step(plat::btNext);
  });
  // The click gives the edit the focus, and the selection makes the typed text replace the initial
  // "5" instead of being added to it.
  S.Click(Control(D.edtCols), 5, 5).Do([&] { D.edtCols->SelectAll(); }).Type(u"12");
  S.Click(Control(D.btnOK), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_EQ(D.edtRows->GetText(), u"32");
  EXPECT_EQ(D.edtCols->GetText(), u"12");
  TfrmTableRC Low(nullptr);
  // Twenty steps down from 5 would pass zero, so the value is held at 1. No modal loop is needed,
  // because the spinner updates its edit directly.
  for (int I = 0; I < 20; ++I) Low.UpDown2->Step(plat::btPrev);
  EXPECT_EQ(Low.edtCols->GetText(), u"1");
}

TEST_F(Dialogs, FieldNamesDoubleClickIsOk) {
  TfrmFieldNames D(nullptr);
  EXPECT_EQ(D.GetCaption(), u"Fields");
  for (const char16_t* F : {u"ID", u"NAME", u"PRICE"}) D.ListBox1->GetItems()->Add(F);
  TScriptedSession S;
  S.Do([&] {
    // The rectangle is worked out inside the step, when the list is on screen, and not while the
    // script is being written.
    plat::TRect R = D.ListBox1->ItemRect(2);
    HeadlessHost::DoubleClick(D.ListBox1, R.Left + 5, R.Top + 3);
  });
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_EQ(D.ListBox1->GetItems()->Get(D.ListBox1->GetItemIndex()), u"PRICE");
  // The same form is shown a second time with a new script, and the mrOk of the first run must not
  // carry over.
  TScriptedSession Cancel;
  Cancel.Click(Control(D.btnCancel), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrCancel);
}

TEST_F(Dialogs, InsertCountHasOneOkButton) {
  TdlgInsertCount D(nullptr);
  EXPECT_EQ(D.GetCaption(), u"插入行");
  EXPECT_EQ(D.Label1->GetCaption(), u"输入行数：");
  EXPECT_EQ(D.edtCount->GetText(), u"");
  EXPECT_EQ(D.GetFont()->GetName(), u"宋体");
  EXPECT_EQ(D.GetFont()->GetSize(), 9);
  TScriptedSession S;
  // No button is clicked: Return pressed in the edit has to reach the OK button and close the
  // form.
  S.Click(Control(D.edtCount), 5, 5).Type(u"3").Key(plat::VK_RETURN);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_EQ(D.edtCount->GetText(), u"3");
}

TEST_F(Dialogs, StringListCounterLoadSaveAndEscape) {
  TItemEditForm D(nullptr);
  EXPECT_EQ(D.LineCount->GetCaption(), u"0 行");
  D.Memo->GetLines()->Add(u"one");
  // The counter follows the memo as soon as a line is added, before the form has been shown.
  EXPECT_EQ(D.LineCount->GetCaption(), u"1 行");
  {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // well before the dialog reads it.
    std::ofstream(Folder + "/in.txt") << "\xEF\xBB\xBF" << "alpha\nbeta\n中文\n";  // UTF-8 with its mark
  }
  AnswerFile(plat::DialogKind::Open, Path("in.txt"));
  AnswerFile(plat::DialogKind::Save, Path("out.txt"));
  TScriptedSession S;
  S.Click(Control(D.LoadBtn), 5, 5).Click(Control(D.SaveBtn), 5, 5).Click(Control(D.OKBtn), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  // Loading replaces the memo's content. The line "one" added earlier is gone, otherwise there
  // would be four.
  ASSERT_EQ(D.Memo->GetLines()->GetCount(), 3);
  EXPECT_EQ(D.Memo->GetLines()->Get(2), u"中文");
  EXPECT_EQ(D.LineCount->GetCaption(), u"3 行");
  plat::TStringList Saved;
  Saved.LoadFromFile(Path("out.txt"));
  EXPECT_EQ(Saved.GetText(), D.Memo->GetLines()->GetText());
  EXPECT_EQ(D.SaveDialog->GetFileName(), Path("out.txt"));
  // Escape in the memo cancels; Help records the form's help context.
  D.SetHelpContext(77);
  // Application is shared by the whole process, so earlier help calls are dropped before the list
  // is compared as a whole.
  plat::Application->ClearHelpContextCalls();
  TScriptedSession E;
  // Help must leave the form open for the steps that follow. The click into the memo then moves
  // the focus there, so that Escape is pressed in the memo and not on a button.
  E.Click(Control(D.HelpBtn), 5, 5).Click(Control(D.Memo), 5, 5).Key(plat::VK_ESCAPE);
  EXPECT_EQ(D.ShowModal(), plat::mrCancel);
  EXPECT_EQ(plat::Application->GetHelpContextCalls(), std::vector<int>({77}));
}

TEST_F(Dialogs, AnUnreadableTextFileKeepsTheMemo) {
  TItemEditForm D(nullptr);
  D.Memo->GetLines()->Add(u"kept");
  AnswerFile(plat::DialogKind::Open, Path("missing.txt"));
  D.OpenDialog->SetOptions(plat::TOpenOptions{});  // let the missing file through to the load
  // The handler is called directly, without a modal loop around it, so the exception arrives here.
  // The line added before must survive the failed load.
  EXPECT_THROW(D.FileOpen(nullptr), plat::Exception);
  ASSERT_EQ(D.Memo->GetLines()->GetCount(), 1);
  EXPECT_EQ(D.Memo->GetLines()->Get(0), u"kept");
}

TEST_F(Dialogs, MaskSamplesAndRebuiltFields) {
  TfrmMasks D(nullptr);
  ASSERT_EQ(D.lsbSample->GetCount(), 9);
  // A sample has the form name | example | mask, and choosing it takes the third part, here
  // "9999;0;_".
  EXPECT_EQ(D.lsbSample->GetItems()->Get(8), u"Number | 1345 | 9999;0;_");
  EXPECT_EQ(D.edtChrBlank->GetText(), u"_");
  TScriptedSession S;
  S.Do([&] {
    plat::TRect R = D.lsbSample->ItemRect(8);
    HeadlessHost::Click(D.lsbSample, R.Left + 5, R.Top + 3);
  });
  // These checks run inside the modal loop, between the click on the sample and the next scripted
  // click. The mask is split into its fields: "0" leaves the save box unchecked and "_" becomes
  // the blank character.
  S.Answer([&](plat::TCustomForm*) {
    EXPECT_EQ(D.edtInput->GetText(), u"9999;0;_");
    EXPECT_FALSE(D.chkSave->GetChecked());
    EXPECT_EQ(D.edtChrBlank->GetText(), u"_");
    EXPECT_EQ(D.edtTest->GetEditMask(), u"9999;0;_");
  });
  S.Click(Control(D.chkSave), 5, 5);
  S.Answer([&](plat::TCustomForm*) { EXPECT_EQ(D.edtInput->GetText(), u"9999;1;_"); });
  S.Click(Control(D.edtInput), 5, 5).Do([&] { D.edtInput->SelectAll(); }).Type(u"9999");
  // The box was checked before the typing, so the first click gives "9999;0;_" and the second
  // "9999;1;_". The trailing fields are replaced each time and do not pile up.
  S.Click(Control(D.chkSave), 5, 5).Click(Control(D.chkSave), 5, 5);
  S.Answer([&](plat::TCustomForm*) { EXPECT_EQ(D.edtInput->GetText(), u"9999;1;_"); });
  S.Click(Control(D.btnOK), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_EQ(D.edtInput->GetText(), u"9999;1;_");
}

TEST_F(Dialogs, MaskTrailingFieldsOnShortAndStrayMasks) {
  struct Case {
    UnicodeString Mask;
    char16_t Flag;
    UnicodeString After;
  } Cases[] = {
      {u"9999;0;_", u'1', u"9999;1;_"},  {u"9999", u'1', u"9999;1;_"},      {u"", u'0', u";0;_"},
      {u";", u'1', u";;1;_"},            {u";;", u'1', u";1;_"},            {u"\\;1;_", u'0', u"\\;1;_;0;_"},
      {u"\\\\;1;_", u'0', u"\\\\;0;_"},  {u"\\", u'1', u"\\;1;_"},          {u"a;b", u'1', u"a;b;1;_"},
      {u"00000\\-9999;1;_", u'0', u"00000\\-9999;0;_"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(TfrmMasks::RebuildMask(C.Mask, C.Flag, u'_'), C.After) << plat::UnicodeToUtf8(C.Mask);
  TfrmMasks D(nullptr);
  D.SelMask(u"only | one bar");  // fewer than two bars: nothing changes
  EXPECT_EQ(D.edtInput->GetText(), u"");
  D.edtInput->SetText(u"\\");
  // Setting the text is enough to run the edit's change handling; the form is not shown in this
  // test.
  D.edtChrBlank->SetText(u"");  // emptied: "_" comes back and the fields are rebuilt
  EXPECT_EQ(D.edtChrBlank->GetText(), u"_");
  EXPECT_EQ(D.edtInput->GetText(), u"\\;1;_");  // the escaped ";" is no separator
  D.edtChrBlank->SetText(u"*");
  // Since the first ";" is escaped, only one separator is found, and ";1;*" is appended to the
  // whole text instead of replacing the old fields.
  EXPECT_EQ(D.edtInput->GetText(), u"\\;1;_;1;*");
  D.edtInput->SetText(u"9999;0;_");
  D.edtChrBlank->SetText(u"");  // emptied, the mask ends in a blank field: it stays
  EXPECT_EQ(D.edtInput->GetText(), u"9999;0;_");
}

// Pictures of each format written to files to load.
void WriteBitmap(const UnicodeString& Path, int W, int H) {
  plat::TBitmap B;
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(plat::clRed);
  B.GetCanvas()->FillRect(plat::TRect(0, 0, W, H));
  B.SaveToFile(Path);
}

TEST_F(Dialogs, PictureEditorLoadsClearsAndSaves) {
  WriteBitmap(Path("pic.bmp"), 40, 30);
  {
    // One 20 x 10 bitmap is the source of both the JPEG and the GIF, so the three files differ in
    // format and not only in extension.
    plat::TBitmap B;
    B.SetSize(20, 10);
    plat::TJPEGImage J;
    J.Assign(&B);
    J.SaveToFile(Path("pic.jpg"));
    TGIFImage G;
    G.Assign(&B);
    G.SaveToFile(Path("pic.gif"));
  }
  TPictureEditor E(nullptr);
  TPictureEditorDlg* D = E.GetDialog();
  EXPECT_EQ(D->GetCaption(), u"图像编辑器");
  for (const char* File : {"pic.bmp", "pic.jpg", "pic.gif"}) {
    AnswerFile(plat::DialogKind::Open, Path(File));
    TScriptedSession S;
    // This runs before the Load click and expects an empty editor, with nothing to save or clear.
    // The second check, after the click, expects both buttons enabled.
    S.Answer([&](plat::TCustomForm*) {
      EXPECT_FALSE(D->Save->GetEnabled());
      EXPECT_FALSE(D->Clear->GetEnabled());
    });
    S.Click(Control(D->Load), 5, 5);
    S.Answer([&](plat::TCustomForm*) {
      EXPECT_TRUE(D->Save->GetEnabled());
      EXPECT_TRUE(D->Clear->GetEnabled());
    });
    S.Click(Control(D->OKButton), 5, 5);
    ASSERT_TRUE(E.Execute()) << File;
    ASSERT_NE(E.GetPicture()->GetGraphic(), nullptr) << File;
    EXPECT_GT(E.GetPicture()->GetWidth(), 0) << File;
    // The picture is taken out again so that the next file also starts from an empty editor.
    E.SetPicture(nullptr);
  }
  // Saved as loaded; cancel leaves the component's picture.
  AnswerFile(plat::DialogKind::Open, Path("pic.bmp"));
  AnswerFile(plat::DialogKind::Save, Path("copy.bmp"));
  {
    TScriptedSession S;
    S.Click(Control(D->Load), 5, 5).Click(Control(D->Save), 5, 5).Click(Control(D->CancelButton), 5, 5);
    // Cancel makes Execute return false although a picture was loaded and saved in the meantime.
    // The editor's own picture stays empty, as the last round of the loop left it.
    EXPECT_FALSE(E.Execute());
  }
  EXPECT_EQ(E.GetPicture()->GetGraphic(), nullptr);
  plat::TPicture Copy;
  Copy.LoadFromFile(Path("copy.bmp"));
  // 40 x 30 is the size of pic.bmp, which shows that the saved file holds the picture loaded in
  // the dialog.
  EXPECT_EQ(Copy.GetWidth(), 40);
  EXPECT_EQ(Copy.GetHeight(), 30);
  // Clear and OK gives an empty picture.
  plat::TPicture Start;
  Start.LoadFromFile(Path("pic.bmp"));
  E.SetPicture(&Start);
  {
    TScriptedSession S;
    S.Click(Control(D->Clear), 5, 5).Click(Control(D->OKButton), 5, 5);
    EXPECT_TRUE(E.Execute());
  }
  // An absent graphic and a graphic that reports itself empty both count as cleared.
  EXPECT_TRUE(E.GetPicture()->GetGraphic() == nullptr || E.GetPicture()->GetGraphic()->GetEmpty());
}

TEST_F(Dialogs, ADamagedPictureFileRaisesAndKeepsThePicture) {
  WriteBitmap(Path("good.bmp"), 16, 16);
  {
    // Both files begin with the signature of their format and break off after it, so the failure
    // comes from the contents. The third name, none.bmp, is never written.
    std::ofstream(Folder + "/bad.bmp") << "BM this is no bitmap";
    std::ofstream(Folder + "/bad.gif") << "GIF89a\x01";
  }
  TPictureEditorDlg D(nullptr);
  D.Pic->LoadFromFile(Path("good.bmp"));
  for (const char* File : {"bad.bmp", "bad.gif", "none.bmp"}) {
    AnswerFile(plat::DialogKind::Open, Path(File));
    D.OpenDialog->SetOptions(plat::TOpenOptions{});
    EXPECT_ANY_THROW(D.LoadClick(nullptr)) << File;
    // 16 is the width of good.bmp, so a failed load must leave the earlier picture in place.
    EXPECT_EQ(D.Pic->GetWidth(), 16) << File;
  }
}

TEST_F(Dialogs, PreviewKeepsSmallPicturesAndScalesLargeOnes) {
  // A picture that fits is centred at its own size: (200 - 100) / 2 = 50 from the left and (200 -
  // 50) / 2 = 75 from the top.
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(100, 50, 200, 200), plat::TRect(50, 75, 150, 125));
  // A picture that is too large is scaled to fit and placed at the top left, not centred. The
  // width decides here: 200 * 200 / 400 = 100 for the height. In the next case the height decides,
  // giving a width of 50.
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(400, 200, 200, 200), plat::TRect(0, 0, 200, 100));
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(100, 400, 200, 200), plat::TRect(0, 0, 50, 200));
  // In the dialog's own box, wider than high, a nearly square picture is
  // scaled by the height so that all of it shows; a tall box the other way.
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(300, 290, 270, 206), plat::TRect(0, 0, 213, 206));
  // Scaled by the width, the height is 300 * 100 / 200 = 150. Scaling by the height would need a
  // width of 181 in a box of 100.
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(200, 300, 100, 272), plat::TRect(0, 0, 100, 150));
  // The width 1 * 206 / 100000 rounds down to 0, so an extremely narrow picture gives an empty
  // rectangle and no error.
  EXPECT_EQ(TPictureEditorDlg::PreviewRect(1, 100000, 270, 206), plat::TRect(0, 0, 0, 206));
  // Drawn: a 100 x 50 red picture centred in a 200 x 200 box.
  TPictureEditorDlg D(nullptr);
  D.ImagePanel->SetClientWidth(200);
  D.ImagePanel->SetClientHeight(200);
  WriteBitmap(Path("small.bmp"), 100, 50);
  D.Pic->LoadFromFile(Path("small.bmp"));
  // The form is shown without a modal loop, so the test itself can read pixels and change the
  // picture while it is visible.
  D.Show();
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(D.ImagePaintBox->GetWidth(), 200);
  // Pixels are read from the panel, while the expected positions are relative to the paint box.
  // The paint box's origin is therefore converted through screen coordinates into panel
  // coordinates and added in At.
  const plat::TPoint O = D.ImagePaintBox->ClientToScreen(plat::TPoint(0, 0));
  const plat::TPoint P = D.ImagePanel->ScreenToClient(O);
  auto At = [&](int X, int Y) { return HeadlessHost::PixelAt(D.ImagePanel, P.X + X, P.Y + Y); };
  // Colours keep red in the lowest byte, so clRed reads as 0x0000FF.
  EXPECT_EQ(At(100, 100), 0x0000FF);
  EXPECT_EQ(At(50, 75), 0x0000FF);
  // The left edge belongs to the picture and the right edge does not: with the rectangle from 50
  // to 150, columns 49 and 150 both show the background.
  EXPECT_EQ(At(49, 75), static_cast<long long>(plat::ColorToRGB(plat::clWindow)));
  EXPECT_EQ(At(150, 100), static_cast<long long>(plat::ColorToRGB(plat::clWindow)));
  // A 400 x 200 one fills the top half.
  WriteBitmap(Path("large.bmp"), 400, 200);
  D.Pic->LoadFromFile(Path("large.bmp"));
  // The paint box is invalidated explicitly, and the idle run below does the painting before the
  // pixels are read.
  D.ImagePaintBox->Invalidate();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(At(0, 0), 0x0000FF);
  EXPECT_EQ(At(199, 99), 0x0000FF);
  EXPECT_EQ(At(100, 101), static_cast<long long>(plat::ColorToRGB(plat::clWindow)));
  D.Hide();
}

}  // namespace
}  // namespace velt::testing
