// The OLE container's dialogs answered by script: insert object (new, from
// file, as link, as icon), paste special, object properties with the link
// page, change icon; Cancel changes nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "controls/VeltOleCtnrs.h"
#include "platform/hosts/HeadlessHost.h"

using namespace plat;
using namespace velt;

namespace {

// Tests script a dialog by queuing an OleUIAnswer before the call that opens it, then compare the
// container's object, link state and aspect with what the answer asked for. The answer queue, the
// clipboard and the records of dialogs and message boxes are process-wide, so SetUp empties them
// before it builds the form and container. One long-named temporary file serves as source for
// files and links. The link information test goes round the dialog and calls the link interface
// itself.
class OleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    ClearDialogAnswers();
    ClearDialogCalls();
    ClearMessageBoxCalls();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    box = new TOleContainer(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 100);
    // A long path: the dialogs hand back whole names.
    file = "/tmp/velt_oledlg_" + std::to_string(getpid()) + "_" + std::string(150, 'n') + ".txt";
    // The file has to exist under this name. With a five-digit process id the name has 17 + 5 + 1
    // + 150 + 4 = 177 characters, past a 128-character buffer yet within what a file name may
    // have.
    FILE* f = fopen(file.c_str(), "w");
    fputs("content", f);
    fclose(f);
    wfile = Utf8ToUnicode(file);
  }
  void TearDown() override {
    // The form owns the container, so the container goes with it.
    delete form;
    std::remove(file.c_str());
    ClearDialogAnswers();
  }
  // Sets the kind alone. The other fields keep their defaults, under which the dialog counts as
  // accepted; a cancel needs Ok set to false.
  OleUIAnswer Answer(DialogKind kind) {
    OleUIAnswer a;
    a.Kind = kind;
    return a;
  }
  TForm* form = nullptr;
  TOleContainer* box = nullptr;
  std::string file;
  UnicodeString wfile;
};

TEST_F(OleDialogsTest, InsertObjectCreatesNewFromFileAndLinkedObjects) {
  OleUIAnswer a = Answer(DialogKind::InsertObject);
  a.ProgID = u"VeltOle.Note";
  PushOleUIAnswer(a);
  ASSERT_TRUE(box->InsertObjectDialog());
  EXPECT_EQ(box->GetOleClassName(), u"Velt Note");
  EXPECT_TRUE(box->GetNewInserted());
  ASSERT_EQ(DialogCalls().size(), 1u);
  EXPECT_EQ(DialogCalls()[0].Kind, DialogKind::InsertObject);
  // An exact comparison: one more flag passed to the dialog fails it.
  EXPECT_EQ(DialogCalls()[0].Flags, IOF_SELECTCREATENEW);

  a = Answer(DialogKind::InsertObject);
  // A file name in place of a ProgID embeds the file, replacing the note from the first step.
  a.File = wfile;
  PushOleUIAnswer(a);
  ASSERT_TRUE(box->InsertObjectDialog());
  EXPECT_EQ(box->GetOleClassName(), u"Package");
  EXPECT_FALSE(box->GetNewInserted());
  EXPECT_FALSE(box->GetLinked());

  // The answer still carries the file name, so this step differs from the last only in link and
  // icon.
  a.Link = true;
  a.AsIcon = true;
  PushOleUIAnswer(a);
  ASSERT_TRUE(box->InsertObjectDialog());
  EXPECT_TRUE(box->GetLinked());
  EXPECT_EQ(box->GetSourceDoc(), wfile) << "the whole name, past the 128-character buffer";
  EXPECT_TRUE(box->GetIconic());
}

TEST_F(OleDialogsTest, CancelledDialogsChangeNothing) {
  box->CreateObject(u"VeltOle.Note", false);
  IOleObject* before = box->GetOleObjectInterface();
  for (auto kind : {DialogKind::InsertObject, DialogKind::ObjectProperties, DialogKind::ChangeIcon}) {
    OleUIAnswer a = Answer(kind);
    a.Ok = false;
    // A class and an aspect unlike the present ones, so that an answer used in spite of the cancel
    // would show.
    a.ProgID = u"VeltOle.DocNote";
    a.Aspect = DVASPECT_ICON;
    PushOleUIAnswer(a);
  }
  EXPECT_FALSE(box->InsertObjectDialog());
  EXPECT_FALSE(box->ObjectPropertiesDialog());
  EXPECT_FALSE(box->ChangeIconDialog());
  // The same pointer proves that the object was not replaced, even by another of its class.
  EXPECT_EQ(box->GetOleObjectInterface(), before);
  EXPECT_FALSE(box->GetIconic());
  // Headless with no answer: Cancel.
  EXPECT_FALSE(box->InsertObjectDialog());
  EXPECT_EQ(box->GetOleObjectInterface(), before);
  // Nothing to paste: no dialog at all.
  ClearDialogCalls();
  // SetUp emptied the clipboard and nothing has been copied since.
  EXPECT_FALSE(box->PasteSpecialDialog());
  EXPECT_TRUE(DialogCalls().empty());
}

TEST_F(OleDialogsTest, PasteSpecialPastesTheObjectOrALinkAsChosen) {
  box->CreateObject(u"VeltOle.Note", false);
  box->Copy();
  auto* other = new TOleContainer(form);
  other->SetParent(form);
  OleUIAnswer a = Answer(DialogKind::PasteSpecial);
  a.PasteEntry = 0;
  a.AsIcon = true;
  PushOleUIAnswer(a);
  ASSERT_TRUE(other->PasteSpecialDialog());
  EXPECT_EQ(other->GetOleClassName(), u"Velt Note");
  EXPECT_TRUE(other->GetIconic());
  // A file offered for linking pastes as a link.
  IDataObject* src = nullptr;
  ASSERT_EQ(CreateFileLinkSource(wfile, &src), S_OK);
  OleSetClipboard(src);
  // The clipboard holds a reference of its own, so the test gives up the one it got from
  // CreateFileLinkSource.
  src->_Release();
  a = Answer(DialogKind::PasteSpecial);
  a.PasteEntry = 1;
  a.PasteLink = true;
  PushOleUIAnswer(a);
  ASSERT_TRUE(other->PasteSpecialDialog());
  EXPECT_TRUE(other->GetLinked());
  EXPECT_EQ(other->GetSourceDoc(), wfile);
}

TEST_F(OleDialogsTest, PropertiesShowTheObjectAndTheLinkPageChangesTheSource) {
  box->SetCaption(u"Sheet1");
  box->CreateLinkToFile(wfile, false);
  std::string file2 = file + ".2";
  FILE* f = fopen(file2.c_str(), "w");
  fputs("second", f);
  fclose(f);
  OleUIAnswer a = Answer(DialogKind::ObjectProperties);
  a.LinkSource = Utf8ToUnicode(file2);
  a.UpdateOptions = OLEUPDATE_ONCALL;
  a.BreakLink = true;
  // Breaking the link raises a message box while the properties dialog runs, so its answer must be
  // queued beforehand.
  PushMessageBoxAnswer(IDOK);
  PushOleUIAnswer(a);
  ASSERT_TRUE(box->ObjectPropertiesDialog());
  const OleUIPropertiesShown& s = LastOleUIProperties();
  EXPECT_EQ(s.Type, u"Linked File");
  EXPECT_EQ(s.Location, u"Sheet1");
  EXPECT_EQ(static_cast<int>(s.Size), box->GetObjectDataSize());
  EXPECT_EQ(s.LinkSource, wfile);
  EXPECT_EQ(s.LinkFileNameLength, wfile.size());
  EXPECT_EQ(s.CancelLinkResult, E_NOTIMPL);
  ASSERT_FALSE(MessageBoxCalls().empty());
  EXPECT_EQ(MessageBoxCalls().back().text, SCannotBreakLink);
  EXPECT_EQ(MessageBoxCalls().back().caption, SLinkProperties);
  // The refused break does not stop the new source in the same answer from being applied.
  EXPECT_EQ(s.SetLinkSourceResult, S_OK);
  EXPECT_EQ(box->GetSourceDoc(), Utf8ToUnicode(file2));
  ASSERT_EQ(DialogCalls().back().Title, Format(SPropDlgCaption, {UnicodeString(u"Linked File")}));
  EXPECT_EQ(DialogCalls().back().Flags, OPF_DISABLECONVERT | OPF_OBJECTISLINK);
  // The view page switches to the icon.
  a = Answer(DialogKind::ObjectProperties);
  a.Aspect = DVASPECT_ICON;
  PushOleUIAnswer(a);
  ASSERT_TRUE(box->ObjectPropertiesDialog());
  EXPECT_TRUE(box->GetIconic());
  // TearDown removes only the fixture's first file.
  std::remove(file2.c_str());
}

TEST_F(OleDialogsTest, LinkInfoRefusesUnvalidatedSourcesAndHandsOnWholeNames) {
  box->CreateLinkToFile(wfile, false);
  TInterfaceRef<IOleUILinkInfoW> info(new TNewOleUILinkInfo(box));
  // Over 256 characters (a source that is not there: its update fails quietly).
  UnicodeString longName = wfile + u"/" + UnicodeString(200, u'x');
  ASSERT_GT(longName.size(), 256u);
  ULONG eaten = 0;
  // Without the validated flag the name is refused with a message, and no character counts as
  // consumed.
  EXPECT_EQ(info->SetLinkSource(0, longName.data(), 0, &eaten, FALSE_), E_FAIL);
  EXPECT_EQ(MessageBoxCalls().back().text, SInvalidLinkSource);
  EXPECT_EQ(eaten, 0u);
  EXPECT_EQ(info->SetLinkSource(0, longName.data(), 0, &eaten, TRUE_), S_OK);
  EXPECT_EQ(eaten, longName.size());
  EXPECT_EQ(box->GetSourceDoc(), longName);
  EXPECT_NE(info->GetNextLink(0), 0u);
  // Zero both starts and ends the walk: the container has one link, so the step after it gives 0.
  EXPECT_EQ(info->GetNextLink(info->GetNextLink(0)), 0u);
  // Cleared so that the flag checked below can come only from the update options.
  box->SetModified(false);
  EXPECT_EQ(info->SetLinkUpdateOptions(0, OLEUPDATE_ONCALL), S_OK);
  EXPECT_TRUE(box->GetModified());
  DWORD opt = 0;
  info->GetLinkUpdateOptions(0, &opt);
  EXPECT_EQ(opt, OLEUPDATE_ONCALL);
}

TEST_F(OleDialogsTest, ChangeIconMakesTheObjectIconicWithTheNewPicture) {
  box->CreateObject(u"VeltOle.Note", false);
  OleUIAnswer a = Answer(DialogKind::ChangeIcon);
  a.IconLabel = u"My note";
  PushOleUIAnswer(a);
  // Counted before the dialog and again after it: equal counts mean that task memory taken on the
  // way was given back.
  std::size_t blocks = TaskMemBlocks();
  ASSERT_TRUE(box->ChangeIconDialog());
  EXPECT_TRUE(box->GetIconic());
  EXPECT_EQ(TaskMemBlocks(), blocks);
  // The icon aspect's extent is the icon picture's.
  SIZEL s = box->GetViewSize();
  EXPECT_GT(s.cx, 0);
  EXPECT_LT(s.cx, 3000);
}

}  // namespace
