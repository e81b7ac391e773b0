// Objects in the rich edit control: insertion, the verbs in the context
// menu, closing, pasting text through paste special, objects surviving the
// rich-text streams and a window recreation, the storage callback, and
// in-place activation with the form as the object's frame.
#include <gtest/gtest.h>

#include "controls/VeltRichEdit.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/ole/OleForm.h"
#include "platform/ole/OleServer.h"
#include "platform/windows/Menus.h"
#include "platform/windows/Forms.h"

using namespace plat;
using namespace velt;

namespace {

// Notes are inserted through the scripted insert dialog and then examined through the edit's OLE
// interface, by selection or by index, with their text written and read through IDispatch. An
// inserted note is left selected and, where in-place activation is allowed, active in place, so
// tests that need it idle close or deactivate it first. The derived fixture adds a menu bar whose
// group indexes decide which shortcuts reach the object's accelerator table, and it records the
// items clicked. Forms own the edits and menus made here, so freeing a form also ends the pointers
// into it.
class RichEditOleTest : public ::testing::Test {
 protected:
  // The window system, clipboard and queued answers are process-wide and are reset before the form
  // exists. The last call works off the messages that showing the form caused, so a test starts
  // with an idle queue.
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
    // The pointer may be null, as after a menu handler has freed the form; delete then does
    // nothing.
    delete form;
    ClearDialogAnswers();
    ResetWindowSystem();
  }
  // The form is both owner and parent, so these edits are freed with it.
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
    // A failed assertion here leaves only this helper, and the calling test goes on. Tests that
    // need the object therefore check it again themselves.
    ASSERT_TRUE(e->InsertObjectDialog());
    auto obj = Selected(e);
    ASSERT_TRUE(obj);
    Variant v(text);
    // Member 1 of the note's dispatch interface is its text; NoteText reads the same member back.
    Query<IDispatch>(obj)->Invoke(1, DISPATCH_PROPERTYPUT, &v, nullptr);
  }
  // Gives the object in the selection, or null when the edit has no OLE interface or the selection
  // yields no object.
  TInterfaceRef<IOleObject> Selected(TVeltCustomRichEdit* e) {
    auto ole = e->GetRichEditOle();
    REOBJECTRef r;
    if (!ole || FAILED(ole->GetObject(REO_IOB_SELECTION, &r, REO_GETOBJ_POLEOBJ))) return nullptr;
    return TInterfaceRef<IOleObject>(r.poleobj);
  }
  // Like Selected, but by index from 0 and whatever the selection is, so it also finds objects
  // after the caret has moved.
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
  // The caret stands between a and b. The object takes one character there, so the text becomes a,
  // object, b and the selection runs from 1 to 2.
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"note");
  auto ole = edit->GetRichEditOle();
  EXPECT_EQ(ole->GetObjectCount(), 1);
  EXPECT_EQ(edit->GetSelectionType(), TRichSelectionType{stObject});
  CHARRANGE sel = edit->GetSelection();
  EXPECT_EQ(sel.cpMin, 1);
  EXPECT_EQ(sel.cpMax, 2);
  // The server runs in this process, so the cast reaches the test server's own record of verbs.
  auto* server = dynamic_cast<TOleServerObject*>(Selected(edit).Get());
  ASSERT_NE(server, nullptr);
  ASSERT_FALSE(server->VerbsRun.empty());
  EXPECT_EQ(server->VerbsRun.front(), OLEIVERB_SHOW) << "a new object is shown";
  REOBJECTRef r;
  ole->GetObject(0, &r, REO_GETOBJ_NO_INTERFACES);
  EXPECT_TRUE(r.dwFlags & REO_BLANK);
  EXPECT_TRUE(r.clsid == CLSID_VeltNote);
  EXPECT_TRUE(r.dwFlags & REO_INPLACEACTIVE) << "shown in place";
  // Ends the in-place session, so that the pixel read below comes from the edit's own drawing of
  // the object.
  server->Close(OLECLOSE_NOSAVE);
  // The note's yellow shows where the object character stands.
  edit->SetSelection(0, 0, false);
  edit->Repaint();
  HeadlessHost::RunUntilIdle();
  TPoint at = edit->GetCharPos(1);
  // The colour value has blue in its high byte: red FF, green FF and blue C0 make a pale yellow.
  EXPECT_EQ(HeadlessHost::PixelAt(edit, at.X + 100, at.Y + 60), 0xC0FFFF);  // away from its text
}

TEST_F(RichEditOleTest, ContextMenuCarriesVerbsAndPropertiesForOneSelectedObject) {
  InsertNote(edit, u"n");
  // A freshly inserted note is still active in place; closing it leaves a selected but idle object
  // for the menu.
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
  // The third item runs verb 1; the properties item before the verbs does not shift their numbers.
  EXPECT_EQ(server->VerbsRun.back(), 1);
  // With the host's own menu: a separator, the properties item and the verbs as a submenu.
  auto* host = new TPopupMenu(form);
  auto* cut = new TMenuItem(host);
  cut->SetCaption(u"Cut");
  host->GetItems()->Add(cut);
  edit->SetPopupMenu(host);
  menu = edit->GetPopupMenu();
  ASSERT_EQ(menu, host);
  // Cut, the separator, the properties item and the submenu make four. They are added to the
  // host's own menu, which is what the edit returns.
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
  // The text is now x, object, y, so the range 0 to 2 takes in the x as well as the object.
  edit->SetSelection(0, 2, false);
  EXPECT_EQ(edit->GetPopupMenu(), nullptr);
  edit->SetAutoVerbMenu(false);
  // Only the object is selected again, so the empty result is due to the setting alone.
  edit->SetSelection(1, 2, false);
  EXPECT_EQ(edit->GetPopupMenu(), nullptr);
}

TEST_F(RichEditOleTest, CloseObjectsClosesEveryObject) {
  InsertNote(edit, u"a");
  // Insertion left the first note selected. The caret moves behind it, or the second note would
  // replace it.
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"b");
  ASSERT_EQ(edit->GetRichEditOle()->GetObjectCount(), 2);
  EXPECT_TRUE(OleIsRunning(ObjectAt(edit, 0).Get()));
  edit->CloseObjects();
  // Closing stops the servers but leaves the objects in the text, so both can still be fetched by
  // index.
  EXPECT_FALSE(OleIsRunning(ObjectAt(edit, 0).Get()));
  EXPECT_FALSE(OleIsRunning(ObjectAt(edit, 1).Get()));
}

TEST_F(RichEditOleTest, PasteSpecialUnformattedTextImportsTheText) {
  Clipboard()->SetAsText(u"plain 文字");
  OleUIAnswer a;
  a.Kind = DialogKind::PasteSpecial;
  // This entry pastes characters, not an object, which the object count of 0 below confirms.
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
  // The word before and its space take seven characters, so the note lands between the two words.
  edit->SetSelection(7, 7, false);
  InsertNote(edit, u"kept 便笺");
  TMemoryStream rtf;
  edit->GetRichLines()->SaveToStream(&rtf);
  std::string text(static_cast<const char*>(rtf.Memory()), std::size_t(rtf.GetSize()));
  // The stream names the class by its ProgID, carries the object's data in a group of its own, and
  // adds a picture as the result for readers that do not take objects.
  EXPECT_NE(text.find("\\objclass VeltOle.Note"), std::string::npos);
  EXPECT_NE(text.find("{\\*\\objdata"), std::string::npos);
  EXPECT_NE(text.find("{\\result{\\pict\\pngblip"), std::string::npos);
  TVeltRichEdit* other = NewEdit(140);
  // Saving leaves the position at the end, so the stream is rewound before each load.
  rtf.SetPosition(0);
  other->GetRichLines()->LoadFromStream(&rtf);
  ASSERT_EQ(other->GetRichEditOle()->GetObjectCount(), 1);
  EXPECT_EQ(NoteText(ObjectAt(other, 0).Get()), u"kept 便笺");
  // An object counts as one character in both edits, so equal lengths show that nothing was lost
  // or doubled around it.
  EXPECT_EQ(other->GetText().size(), edit->GetText().size());
  // A recreated window streams its objects out and back in.
  edit->RecreateWnd();
  // Makes the new window at once. Objects are fetched afresh afterwards, since they were rebuilt
  // from the stream.
  edit->HandleNeeded();
  ASSERT_EQ(edit->GetRichEditOle()->GetObjectCount(), 1);
  EXPECT_EQ(NoteText(ObjectAt(edit, 0).Get()), u"kept 便笺");
  // Without objects allowed, the stream keeps the object's picture only.
  TVeltRichEdit* plain = NewEdit(140);
  // Set before loading, so that the object group is met with objects already disallowed.
  plain->SetAllowObjects(false);
  rtf.SetPosition(0);
  plain->GetRichLines()->LoadFromStream(&rtf);
  EXPECT_EQ(plain->GetRichEditOle(), nullptr);
  // The picture takes one character, as the object did, and the length stays the same.
  EXPECT_EQ(plain->GetText().size(), edit->GetText().size());
}

TEST_F(RichEditOleTest, GetNewStorageTurnsAFailureIntoOutOfMemory) {
  TRichEditOleCallback* cb = edit->GetOleCallback();
  IStorage* stg = nullptr;
  ASSERT_EQ(cb->GetNewStorage(&stg), S_OK);
  ASSERT_NE(stg, nullptr);
  stg->_Release();
  // An exception must not pass through a COM method, so the callback has to turn it into a result
  // code.
  cb->StorageMaker = []() -> IStorage* { throw EOleSysError(u"no", E_FAIL); };
  // A marker that is not null and is never followed: it shows that a failing call clears the
  // caller's pointer.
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
  // One character of plain text is selected, so there is no object to show properties for.
  edit->SetSelection(0, 1, false);
  EXPECT_FALSE(edit->ObjectPropertiesDialog());
  edit->SetSelection(1, 1, false);
  InsertNote(edit, u"p");
  EXPECT_FALSE(edit->ObjectPropertiesDialog()) << "the new object is active in place";
  // The note stays selected but is no longer active, which is what the dialog needs.
  edit->GetRichEditOle()->InPlaceDeactivate();
  edit->SetTitle(u"Doc");
  OleUIAnswer a;
  a.Kind = DialogKind::ObjectProperties;
  a.Aspect = DVASPECT_ICON;
  PushOleUIAnswer(a);
  ASSERT_TRUE(edit->ObjectPropertiesDialog());
  EXPECT_EQ(LastOleUIProperties().Type, u"Velt Note");
  // An object that is not a link gets no size here: the field holds the all-ones value.
  EXPECT_EQ(LastOleUIProperties().Size, DWORD(-1));
  // Only the title and the separator, six characters in all, are compared; the rest of the
  // location is left open.
  EXPECT_EQ(LastOleUIProperties().Location.substr(0, 6), u"Doc - ");
  REOBJECTRef r;
  edit->GetRichEditOle()->GetObject(0, &r, REO_GETOBJ_NO_INTERFACES);
  EXPECT_EQ(r.dvaspect, DVASPECT_ICON);
}

// ---- In-place activation ----------------------------------------------------------------------
// A form with a menu bar: File (group 0), Edit (group 1, the object's),
// Window (group 4) and Help (group 5). Clicks are counted per item.
class RichEditInPlaceTest : public RichEditOleTest {
 protected:
  // The base goes first, because the menu needs the form it makes.
  void SetUp() override {
    RichEditOleTest::SetUp();
    menu = MakeMenu(form);
  }
  // Each call points open, copy and tile at the items of the newest menu. After MdiMainForm they
  // belong to the main form, and the clicks recorded come from there.
  TMainMenu* MakeMenu(TCustomForm* owner) {
    auto* m = new TMainMenu(owner);
    TMenuItem* file = AddEntry(m, u"&File", 0);
    open = AddItem(file, u"&Open", ShortCut('O', {ssCtrl}));
    // Disabled although it has a shortcut, so the tests can see that such an item stays out of the
    // accelerator table.
    AddItem(file, u"&Save", ShortCut('S', {ssCtrl}))->SetEnabled(false);
    AddItem(file, u"E&xit", 0);
    copy = AddItem(AddEntry(m, u"&Edit", 1), u"&Copy", ShortCut('C', {ssCtrl}));
    tile = AddItem(AddEntry(m, u"&Window", 4), u"&Tile", ShortCut(VK_F5, {ssShift}));
    AddItem(AddEntry(m, u"&Help", 5), u"&About", ShortCut(VK_F1, {}));
    owner->SetMenu(m);
    return m;
  }
  // A main form with a menu of its own, shown and made the application's
  // main form, with the test's form (its menu taken away) an MDI child of
  // it; oldMain is the main form before.
  TForm* MdiMainForm(TCustomForm*& oldMain) {
    form->SetMenu(nullptr);
    auto* main = new TForm(Application);
    main->SetBounds(0, 0, 600, 500);
    MakeMenu(main);
    main->Show();
    // Kept for the caller, who must make it the main form again before deleting the one returned.
    oldMain = Application->GetMainForm();
    Application->SetMainForm(main);
    form->SetFormStyle(fsMDIChild);
    return main;
  }
  TMenuItem* AddEntry(TMainMenu* m, const UnicodeString& caption, BYTE group) {
    auto* e = new TMenuItem(m);
    e->SetCaption(caption);
    // In OLE menu merging the even groups are the container's and the odd ones the object's. File
    // (0) and Window (4) therefore give keys to the table, while Edit (1) and Help (5) do not.
    e->SetGroupIndex(group);
    m->GetItems()->Add(e);
    return e;
  }
  TMenuItem* AddItem(TMenuItem* parent, const UnicodeString& caption, TShortCut key) {
    auto* i = new TMenuItem(parent);
    i->SetCaption(caption);
    i->SetShortCut(key);
    // The caption is copied into the handler, as the parameter is a reference that may end with
    // this call.
    i->OnClick = [this, caption](TObject*) { clicks.push_back(caption); };
    parent->Add(i);
    return i;
  }
  static std::vector<ACCEL> Entries(HACCEL table) {
    // Asked with no buffer, the function returns the number of entries; the second call fills a
    // vector of that size.
    std::vector<ACCEL> e(std::size_t(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, e.data(), int(e.size()));
    return e;
  }
  // The temporary reference ends with this line, so the plain pointer is good only as long as the
  // edit keeps the object.
  TOleServerObject* Server(TVeltCustomRichEdit* e) { return dynamic_cast<TOleServerObject*>(ObjectAt(e, 0).Get()); }
  TMainMenu* menu = nullptr;
  TMenuItem *open = nullptr, *copy = nullptr, *tile = nullptr;
  std::vector<UnicodeString> clicks;
};

TEST_F(RichEditInPlaceTest, ObjectInPlaceHasTheFormAsFrameAndTheFormsKeysOfItsGroups) {
  InsertNote(edit, u"in place");
  TOleServerObject* server = Server(edit);
  ASSERT_NE(server, nullptr);
  ASSERT_TRUE(server->UIActive());
  TRichEditOleCallback* cb = edit->GetOleCallback();
  // The frame and the document window are the form's frame object.
  IVCLFrameForm* frame = GetVCLFrameForm(form);
  // Both sides are cast to the same interface first, since one object has different addresses for
  // its different interfaces.
  EXPECT_EQ(static_cast<IOleInPlaceFrame*>(server->Frame()), static_cast<IOleInPlaceFrame*>(frame));
  EXPECT_EQ(static_cast<IOleInPlaceUIWindow*>(server->Doc()), static_cast<IOleInPlaceUIWindow*>(frame));
  EXPECT_EQ(frame->GetForm(), form);
  const OLEINPLACEFRAMEINFO& info = server->FrameInfo();
  EXPECT_EQ(info.hwndFrame, form->GetHandle());
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.haccel, cb->GetAccelTable());
  EXPECT_EQ(static_cast<TOleForm*>(frame)->ActiveObject(), static_cast<IOleInPlaceActiveObject*>(server));
  EXPECT_EQ(form->GetActiveOleControl(), edit);
  // The keys of File and Window, not those of Edit and Help nor a disabled item.
  struct Key {
    BYTE virt;
    WORD key;
    TMenuItem* item;
  };
  // In menu order. Save is disabled and Exit has no shortcut, so Ctrl+O and Shift+F5 are all that
  // is left of the two groups.
  const Key want[] = {{FVIRTKEY | FCONTROL, 'O', open}, {FVIRTKEY | FSHIFT, VK_F5, tile}};
  ASSERT_EQ(info.cAccelEntries, 2u);
  auto got = Entries(info.haccel);
  ASSERT_EQ(got.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got[i].fVirt, want[i].virt) << i;
    EXPECT_EQ(got[i].key, want[i].key) << i;
    // The entry carries the menu item's command number, by which a key typed in the object finds
    // its way back to the form's item.
    EXPECT_EQ(got[i].cmd, want[i].item->GetCommand()) << i;
  }
  // Typed in the object: the form's keys run the form's items, the object's group stays the object's.
  SetFocus(server->InPlaceWindow());
  HeadlessHost::KeyPress('O', {ssCtrl});
  HeadlessHost::KeyPress(VK_F5, {ssShift});
  // Ctrl+C belongs to the object's group and a plain O lacks the Ctrl, so neither adds a click.
  HeadlessHost::KeyPress('C', {ssCtrl});
  HeadlessHost::KeyPress('O');
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(clicks, (std::vector<UnicodeString>{u"&Open", u"&Tile"}));
  // Deactivated: the container's UI is back, the table gone, the frame forgotten.
  HACCEL old = info.haccel;
  // The table's handle was saved first, since the frame information is read by reference from the
  // server and the table does not outlive the session.
  edit->GetRichEditOle()->InPlaceDeactivate();
  EXPECT_FALSE(server->InPlaceActive());
  EXPECT_FALSE(cb->HasFrame());
  EXPECT_EQ(cb->GetAccelTable(), nullptr);
  EXPECT_EQ(CopyAcceleratorTableW(old, nullptr, 0), 0) << "destroyed";
  EXPECT_EQ(form->GetActiveOleControl(), nullptr);
  EXPECT_EQ(static_cast<TOleForm*>(frame)->ActiveObject(), nullptr);
  // Active again: a fresh table of the menu as it is now.
  tile->SetShortCut(0);
  ObjectAt(edit, 0)->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, edit->GetHandle(), nullptr);
  ASSERT_TRUE(server->UIActive());
  // Tile has lost its shortcut, so of the two keys only Ctrl+O remains.
  EXPECT_EQ(server->FrameInfo().cAccelEntries, 1u);
  EXPECT_EQ(Entries(server->FrameInfo().haccel).front().cmd, open->GetCommand());
}

TEST_F(RichEditInPlaceTest, NoInPlaceContextWithoutAFormOrWhenInPlaceIsOff) {
  struct Case {
    const char* name;
    bool allowInPlace;
    bool onForm;
  } cases[] = {{"in place off", false, true}, {"no parent form", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form owns the edit in both cases, but only the first makes it the parent. Ownership
    // alone does not give an in-place frame.
    auto* e = new TVeltRichEdit(form);
    e->SetAllowInPlace(c.allowInPlace);
    if (c.onForm) e->SetParent(form);
    // Markers again: a refused context must set both pointers to null.
    IOleInPlaceFrame* frame = reinterpret_cast<IOleInPlaceFrame*>(1);
    IOleInPlaceUIWindow* doc = reinterpret_cast<IOleInPlaceUIWindow*>(1);
    OLEINPLACEFRAMEINFO info;
    EXPECT_EQ(e->GetOleCallback()->GetInPlaceContext(&frame, &doc, &info), E_NOTIMPL);
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(e->GetOleCallback()->ShowContainerUI(FALSE_), E_NOTIMPL);
    EXPECT_FALSE(e->GetOleCallback()->HasFrame());
    delete e;
  }
  // With in place off a shown object opens in a window of its own.
  edit->SetAllowInPlace(false);
  InsertNote(edit, u"apart");
  TOleServerObject* server = Server(edit);
  EXPECT_FALSE(server->InPlaceActive());
  EXPECT_TRUE(server->IsOpen());
  server->Close(OLECLOSE_NOSAVE);
}

TEST_F(RichEditInPlaceTest, FormWithoutMenuGivesFrameWithoutKeys) {
  form->SetMenu(nullptr);
  InsertNote(edit, u"n");
  TOleServerObject* server = Server(edit);
  ASSERT_TRUE(server->InPlaceActive());
  // The frame does not depend on a menu; only the table is left out, with a null handle and a
  // count of 0.
  EXPECT_NE(server->Frame(), nullptr);
  EXPECT_EQ(server->FrameInfo().haccel, nullptr);
  EXPECT_EQ(server->FrameInfo().cAccelEntries, 0u);
  EXPECT_EQ(server->FrameInfo().hwndFrame, form->GetHandle());
}

TEST_F(RichEditInPlaceTest, ObjectInAnMdiChildTakesTheMainFormsFrameAndKeys) {
  TCustomForm* oldMain = nullptr;
  TForm* main = MdiMainForm(oldMain);
  InsertNote(edit, u"child");
  TOleServerObject* server = Server(edit);
  ASSERT_TRUE(server->UIActive());
  EXPECT_EQ(static_cast<IOleInPlaceFrame*>(server->Frame()), static_cast<IOleInPlaceFrame*>(GetVCLFrameForm(main)));
  // In an MDI child the two roles part: the main form is the frame and the child is the document
  // window. On a plain form one object is both.
  EXPECT_EQ(static_cast<IOleInPlaceUIWindow*>(server->Doc()), static_cast<IOleInPlaceUIWindow*>(GetVCLFrameForm(form)));
  EXPECT_EQ(server->FrameInfo().hwndFrame, main->GetHandle());
  // The child has no menu now, so the two keys come from the main form's menu.
  EXPECT_EQ(server->FrameInfo().cAccelEntries, 2u);
  SetFocus(server->InPlaceWindow());
  HeadlessHost::KeyPress('O', {ssCtrl});
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(clicks, std::vector<UnicodeString>{u"&Open"}) << "the main form's item";
  edit->GetRichEditOle()->InPlaceDeactivate();
  Application->SetMainForm(oldMain);
  // The main form goes first: its frame object answers without a window.
  IVCLFrameForm* frame = GetVCLFrameForm(main);
  // This reference keeps the frame object alive past its form, so that the calls after the delete
  // have something to answer them.
  frame->_AddRef();
  // Read while the item still exists; after the delete the pointer may not be used.
  const WORD openCommand = open->GetCommand();  // the main form's item, gone with it
  delete main;
  HWND w = reinterpret_cast<HWND>(1);
  EXPECT_EQ(frame->GetWindow(&w), E_FAIL);
  EXPECT_EQ(frame->GetForm(), nullptr);
  // S_FALSE means not handled, so a late key with a command of the freed menu goes nowhere.
  EXPECT_EQ(frame->TranslateAccelerator(nullptr, openCommand), S_FALSE);
  frame->_Release();
}

// Menu handlers typed through the object that free its form, the object
// deactivated twice, the main form freed while a child's object is active,
// and a menu bar of thousands of keys.
TEST_F(RichEditInPlaceTest, FormsAndMenusFreedWhileTheObjectIsActive) {
  {
    SCOPED_TRACE("a handler frees the form");
    InsertNote(edit, u"gone");
    TOleServerObject* server = Server(edit);
    ASSERT_TRUE(server->UIActive());
    // The form is deleted from inside the handling of the key, taking the edit, the object and the
    // menu with it. Nothing below may use server or edit until they are made again.
    open->OnClick = [this](TObject*) {
      clicks.push_back(u"free");
      delete form;
      form = nullptr;
    };
    SetFocus(server->InPlaceWindow());
    HeadlessHost::KeyPress('O', {ssCtrl});
    // Both keys follow the one that frees the form. They must neither run the handler again nor
    // reach Tile, so one click is expected in all.
    HeadlessHost::KeyPress('O', {ssCtrl});
    HeadlessHost::KeyPress(VK_F5, {ssShift});
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(clicks, std::vector<UnicodeString>{u"free"});
    EXPECT_EQ(form, nullptr);
  }
  form = new TForm(Application);
  form->SetBounds(0, 0, 400, 300);
  edit = NewEdit(10);
  form->Show();
  // Builds the items afresh with their ordinary handlers, which also drops the one that deletes
  // the form.
  menu = MakeMenu(form);
  clicks.clear();
  {
    SCOPED_TRACE("deactivated twice, then the menu freed while active");
    InsertNote(edit, u"twice");
    TOleServerObject* server = Server(edit);
    ASSERT_TRUE(server->UIActive());
    edit->GetRichEditOle()->InPlaceDeactivate();
    // The second call finds the object inactive already and must change nothing.
    edit->GetRichEditOle()->InPlaceDeactivate();
    EXPECT_FALSE(server->InPlaceActive());
    EXPECT_EQ(edit->GetOleCallback()->GetAccelTable(), nullptr);
    ObjectAt(edit, 0)->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, edit->GetHandle(), nullptr);
    ASSERT_TRUE(server->UIActive());
    // The object is still active with keys taken from this menu. Once the menu is gone, Ctrl+O
    // must find no item.
    form->SetMenu(nullptr);
    delete menu;
    menu = nullptr;
    SetFocus(server->InPlaceWindow());
    HeadlessHost::KeyPress('O', {ssCtrl});
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(clicks.empty());
    edit->GetRichEditOle()->InPlaceDeactivate();
    EXPECT_FALSE(server->InPlaceActive());
  }
  {
    SCOPED_TRACE("thousands of keys");
    menu = new TMainMenu(form);
    TMenuItem* file = AddEntry(menu, u"&File", 0);
    // The keys run through Ctrl+F1 to Ctrl+F12 over and over, and repeated keys count too, so the
    // table has 6000 entries.
    const int Count = 6000;
    TMenuItem* last = nullptr;
    for (int i = 0; i < Count; ++i)
      last = AddItem(file, u"k" + IntToStr(i), ShortCut(WORD(VK_F1 + i % 12), {ssCtrl}));
    // The last item, number 5999, would share Ctrl+F12 with hundreds of others (5999 % 12 is 11).
    // A key of its own shows that an entry at the very end is still found.
    last->SetShortCut(ShortCut('Q', {ssCtrl, ssAlt}));
    form->SetMenu(menu);
    ObjectAt(edit, 0)->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, edit->GetHandle(), nullptr);
    TOleServerObject* server = Server(edit);
    ASSERT_TRUE(server->UIActive());
    EXPECT_EQ(server->FrameInfo().cAccelEntries, UINT(Count));
    SetFocus(server->InPlaceWindow());
    HeadlessHost::KeyPress('Q', {ssCtrl, ssAlt});
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(clicks, std::vector<UnicodeString>{u"k" + IntToStr(Count - 1)});
    edit->GetRichEditOle()->InPlaceDeactivate();
  }
  {
    SCOPED_TRACE("the main form freed while a child's object is active");
    TCustomForm* oldMain = nullptr;
    TForm* main = MdiMainForm(oldMain);
    // The main form's menu is in place before the object is shown, so this session takes its frame
    // and keys from the main form.
    ObjectAt(edit, 0)->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, edit->GetHandle(), nullptr);
    TOleServerObject* server = Server(edit);
    ASSERT_TRUE(server->UIActive());
    Application->SetMainForm(oldMain);
    // The form that served as frame goes while the object stays active in the child.
    delete main;
    // The step before left its click in the list.
    clicks.clear();
    SetFocus(server->InPlaceWindow());
    HeadlessHost::KeyPress('O', {ssCtrl});
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(clicks.empty());
    edit->GetRichEditOle()->InPlaceDeactivate();
    // Deactivation has to work with the frame's form gone, and a repeat of it must again do
    // nothing.
    edit->GetRichEditOle()->InPlaceDeactivate();
    EXPECT_FALSE(server->InPlaceActive());
  }
}

}  // namespace
