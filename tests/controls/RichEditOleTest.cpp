// Objects in the rich edit control: insertion, the verbs in the context
// menu, closing, pasting text through paste special, objects surviving the
// rich-text streams and a window recreation, and the storage callback.
#include <gtest/gtest.h>

#include "controls/VeltRichEdit.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/ole/OleServer.h"
#include "platform/windows/Forms.h"

using namespace plat;
using namespace velt;

namespace {

class RichEditOleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    ResetClipboard();
    ClearDialogAnswers();
    form = new TForm(Application);
    form->SetBounds(0, 0, 400, 300);
    edit = NewEdit(10);
    form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    ClearDialogAnswers();
    ResetWindowSystem();
  }
  TVeltRichEdit* NewEdit(int top) {
    auto* e = new TVeltRichEdit(form);
    e->SetParent(form);
    e->SetBounds(10, top, 300, 120);
    return e;
  }
  // Inserts a note through the insert-object dialog and selects it.
  void InsertNote(TVeltCustomRichEdit* e, const UnicodeString& text) {
    OleUIAnswer a;
    a.Kind = DialogKind::InsertObject;
    a.ProgID = u"VeltOle.Note";
    PushOleUIAnswer(a);
    ASSERT_TRUE(e->InsertObjectDialog());
    auto obj = Selected(e);
    ASSERT_TRUE(obj);
    Variant v(text);
    Query<IDispatch>(obj)->Invoke(1, DISPATCH_PROPERTYPUT, &v, nullptr);
  }
  TInterfaceRef<IOleObject> Selected(TVeltCustomRichEdit* e) {
    auto ole = e->GetRichEditOle();
    REOBJECTRef r;
    if (!ole || FAILED(ole->GetObject(REO_IOB_SELECTION, &r, REO_GETOBJ_POLEOBJ))) return nullptr;
    return TInterfaceRef<IOleObject>(r.poleobj);
  }
  TInterfaceRef<IOleObject> ObjectAt(TVeltCustomRichEdit* e, LONG i) {
    auto ole = e->GetRichEditOle();
    REOBJECTRef r;
    if (!ole || FAILED(ole->GetObject(i, &r, REO_GETOBJ_POLEOBJ))) return nullptr;
    return TInterfaceRef<IOleObject>(r.poleobj);
  }
  static UnicodeString NoteText(IOleObject* o) {
    Variant v;
    Query<IDispatch>(o)->Invoke(1, DISPATCH_PROPERTYGET, nullptr, &v);
    return v.AsString();
  }
  TForm* form = nullptr;
  TVeltRichEdit* edit = nullptr;
};

TEST_F(RichEditOleTest, InsertedObjectIsSelectedShownAndDrawn) {
  edit->SetText(u"ab");
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"note");
  auto ole = edit->GetRichEditOle();
  EXPECT_EQ(ole->GetObjectCount(), 1);
  EXPECT_EQ(edit->GetSelectionType(), TRichSelectionType{stObject});
  CHARRANGE sel = edit->GetSelection();
  EXPECT_EQ(sel.cpMin, 1);
  EXPECT_EQ(sel.cpMax, 2);
  auto* server = dynamic_cast<TOleServerObject*>(Selected(edit).Get());
  ASSERT_NE(server, nullptr);
  ASSERT_FALSE(server->VerbsRun.empty());
  EXPECT_EQ(server->VerbsRun.front(), OLEIVERB_SHOW) << "a new object is shown";
  REOBJECTRef r;
  ole->GetObject(0, &r, REO_GETOBJ_NO_INTERFACES);
  EXPECT_TRUE(r.dwFlags & REO_BLANK);
  EXPECT_TRUE(r.clsid == CLSID_VeltNote);
  EXPECT_TRUE(r.dwFlags & REO_INPLACEACTIVE) << "shown in place";
  server->Close(OLECLOSE_NOSAVE);
  // The note's yellow shows where the object character stands.
  edit->SetSelection(0, 0, false);
  edit->Repaint();
  HeadlessHost::RunUntilIdle();
  TPoint at = edit->GetCharPos(1);
  EXPECT_EQ(HeadlessHost::PixelAt(edit, at.X + 100, at.Y + 60), 0xC0FFFF);  // away from its text
}

TEST_F(RichEditOleTest, ContextMenuCarriesVerbsAndPropertiesForOneSelectedObject) {
  InsertNote(edit, u"n");
  Selected(edit)->Close(OLECLOSE_NOSAVE);
  TPopupMenu* menu = edit->GetPopupMenu();
  ASSERT_NE(menu, nullptr);
  TMenuItem* items = menu->GetItems();
  ASSERT_EQ(items->GetCount(), 3) << "properties, Edit, Open; Print ends the list before Clear";
  EXPECT_EQ(items->GetItem(0)->GetCaption(), Format(SPropDlgCaption, {UnicodeString(u"Velt Note")}));
  EXPECT_EQ(items->GetItem(1)->GetCaption(), u"&Edit");
  EXPECT_TRUE(items->GetItem(1)->GetDefault());
  EXPECT_EQ(items->GetItem(2)->GetCaption(), u"&Open");
  auto* server = dynamic_cast<TOleServerObject*>(Selected(edit).Get());
  items->GetItem(2)->Click();
  EXPECT_EQ(server->VerbsRun.back(), 1);
  // With the host's own menu: a separator, the properties item and the verbs as a submenu.
  auto* host = new TPopupMenu(form);
  auto* cut = new TMenuItem(host);
  cut->SetCaption(u"Cut");
  host->GetItems()->Add(cut);
  edit->SetPopupMenu(host);
  menu = edit->GetPopupMenu();
  ASSERT_EQ(menu, host);
  ASSERT_EQ(host->GetItems()->GetCount(), 4);
  EXPECT_TRUE(host->GetItems()->GetItem(1)->IsLine());
  EXPECT_EQ(host->GetItems()->GetItem(3)->GetCaption(), u"Velt Note");
  EXPECT_EQ(host->GetItems()->GetItem(3)->GetCount(), 2);
  // Text selected with the object: no object items.
  edit->SetPopupMenu(nullptr);
  edit->SetText(u"");
  edit->SetText(u"xy");
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"m");
  edit->SetSelection(0, 2, false);
  EXPECT_EQ(edit->GetPopupMenu(), nullptr);
  edit->SetAutoVerbMenu(false);
  edit->SetSelection(1, 2, false);
  EXPECT_EQ(edit->GetPopupMenu(), nullptr);
}

TEST_F(RichEditOleTest, CloseObjectsClosesEveryObject) {
  InsertNote(edit, u"a");
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"b");
  ASSERT_EQ(edit->GetRichEditOle()->GetObjectCount(), 2);
  EXPECT_TRUE(OleIsRunning(ObjectAt(edit, 0).Get()));
  edit->CloseObjects();
  EXPECT_FALSE(OleIsRunning(ObjectAt(edit, 0).Get()));
  EXPECT_FALSE(OleIsRunning(ObjectAt(edit, 1).Get()));
}

TEST_F(RichEditOleTest, PasteSpecialUnformattedTextImportsTheText) {
  Clipboard()->SetAsText(u"plain 文字");
  OleUIAnswer a;
  a.Kind = DialogKind::PasteSpecial;
  a.PasteEntry = 4;
  PushOleUIAnswer(a);
  ASSERT_TRUE(edit->PasteSpecialDialog());
  EXPECT_EQ(edit->GetText(), u"plain 文字");
  EXPECT_EQ(edit->GetRichEditOle()->GetObjectCount(), 0);
  ResetClipboard();
  EXPECT_FALSE(edit->PasteSpecialDialog()) << "nothing to paste";
}

TEST_F(RichEditOleTest, ObjectsSurviveTheRichTextStreamsAndARecreatedWindow) {
  edit->SetText(u"before after");
  edit->SetSelection(7, 7, false);
  InsertNote(edit, u"kept 便笺");
  TMemoryStream rtf;
  edit->GetRichLines()->SaveToStream(&rtf);
  std::string text(static_cast<const char*>(rtf.Memory()), std::size_t(rtf.GetSize()));
  EXPECT_NE(text.find("\\objclass VeltOle.Note"), std::string::npos);
  EXPECT_NE(text.find("{\\*\\objdata"), std::string::npos);
  EXPECT_NE(text.find("{\\result{\\pict\\pngblip"), std::string::npos);
  TVeltRichEdit* other = NewEdit(140);
  rtf.SetPosition(0);
  other->GetRichLines()->LoadFromStream(&rtf);
  ASSERT_EQ(other->GetRichEditOle()->GetObjectCount(), 1);
  EXPECT_EQ(NoteText(ObjectAt(other, 0).Get()), u"kept 便笺");
  EXPECT_EQ(other->GetText().size(), edit->GetText().size());
  // A recreated window streams its objects out and back in.
  edit->RecreateWnd();
  edit->HandleNeeded();
  ASSERT_EQ(edit->GetRichEditOle()->GetObjectCount(), 1);
  EXPECT_EQ(NoteText(ObjectAt(edit, 0).Get()), u"kept 便笺");
  // Without objects allowed, the stream keeps the object's picture only.
  TVeltRichEdit* plain = NewEdit(140);
  plain->SetAllowObjects(false);
  rtf.SetPosition(0);
  plain->GetRichLines()->LoadFromStream(&rtf);
  EXPECT_EQ(plain->GetRichEditOle(), nullptr);
  EXPECT_EQ(plain->GetText().size(), edit->GetText().size());
}

TEST_F(RichEditOleTest, GetNewStorageTurnsAFailureIntoOutOfMemory) {
  TRichEditOleCallback* cb = edit->GetOleCallback();
  IStorage* stg = nullptr;
  ASSERT_EQ(cb->GetNewStorage(&stg), S_OK);
  ASSERT_NE(stg, nullptr);
  stg->_Release();
  cb->StorageMaker = []() -> IStorage* { throw EOleSysError(u"no", E_FAIL); };
  stg = reinterpret_cast<IStorage*>(1);
  EXPECT_EQ(cb->GetNewStorage(&stg), E_OUTOFMEMORY);
  EXPECT_EQ(stg, nullptr);
  cb->StorageMaker = nullptr;
  // The callback's other answers.
  CHARRANGE r{0, 0};
  IDataObject* d = reinterpret_cast<IDataObject*>(1);
  EXPECT_EQ(cb->GetClipboardData(&r, 0, &d), E_NOTIMPL);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(cb->QueryInsertObject(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(cb->GetContextMenu(0, nullptr, nullptr, nullptr), E_NOTIMPL);
}

TEST_F(RichEditOleTest, PropertiesDialogOnlyForOneSelectedObject) {
  edit->SetText(u"t");
  edit->SetSelection(0, 1, false);
  EXPECT_FALSE(edit->ObjectPropertiesDialog());
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"p");
  EXPECT_FALSE(edit->ObjectPropertiesDialog()) << "the new object is active in place";
  edit->GetRichEditOle()->InPlaceDeactivate();
  edit->SetTitle(u"Doc");
  OleUIAnswer a;
  a.Kind = DialogKind::ObjectProperties;
  a.Aspect = DVASPECT_ICON;
  PushOleUIAnswer(a);
  ASSERT_TRUE(edit->ObjectPropertiesDialog());
  EXPECT_EQ(LastOleUIProperties().Type, u"Velt Note");
  EXPECT_EQ(LastOleUIProperties().Size, DWORD(-1));
  EXPECT_EQ(LastOleUIProperties().Location.substr(0, 6), u"Doc - ");
  REOBJECTRef r;
  edit->GetRichEditOle()->GetObject(0, &r, REO_GETOBJ_NO_INTERFACES);
  EXPECT_EQ(r.dvaspect, DVASPECT_ICON);
}

}  // namespace
