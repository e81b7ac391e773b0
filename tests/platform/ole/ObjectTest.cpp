/*
 * Drives OLE objects through their whole life: notes, packages and links are created over
 * in-memory storages, saved, loaded, run and updated, and the class registry and the object
 * descriptor block are queried beside them. Calls hand back raw pointers, which are either wrapped
 * by TakeRef or released by hand. Saving takes two steps in order, OleSave into the storage and
 * then Commit, before the storage's bytes can be opened again. The link test also depends on a
 * temporary file that it rewrites and finally removes.
 */
#include <gtest/gtest.h>

#include "OleTestUtil.h"
#include "platform/ole/OleServer.h"

using namespace plat;
using namespace oletest;

namespace {

// Creates the object in the given storage and sets its text through dispatch property 1, the one
// NoteText reads. The checks are EXPECT because gtest's ASSERT macros need a function that returns
// void, so a failure is recorded without leaving the helper.
TInterfaceRef<IOleObject> NewNote(IStorage* stg, const UnicodeString& text) {
  IOleObject* obj = nullptr;
  EXPECT_EQ(OleCreate(CLSID_VeltNote, IOleObject::IID, OLERENDER_DRAW, nullptr, nullptr, stg,
                      reinterpret_cast<void**>(&obj)),
            S_OK);
  auto ref = TakeRef(obj);
  auto disp = Query<IDispatch>(ref);
  Variant v(text);
  EXPECT_EQ(disp->Invoke(1, DISPATCH_PROPERTYPUT, &v, nullptr), S_OK);
  return ref;
}

UnicodeString NoteText(IOleObject* obj) {
  auto disp = Query<IDispatch>(obj);
  Variant v;
  disp->Invoke(1, DISPATCH_PROPERTYGET, nullptr, &v);
  return v.AsString();
}

TEST(OleObjects, NoteSavesItsTextAndLoadsBackFromTheCompoundFile) {
  MemStorage m;
  auto note = NewNote(m.storage.Get(), u"便笺 text");
  EXPECT_TRUE(OleIsRunning(note.Get()));
  // TRUE_ tells OleSave that the target is the storage the object already lives in.
  ASSERT_EQ(OleSave(Query<IPersistStorage>(note).Get(), m.storage.Get(), TRUE_), S_OK);
  ASSERT_EQ(m.storage->Commit(STGC_DEFAULT), S_OK);
  TInterfaceRef<IStorage> back;
  ASSERT_EQ(OpenBytes(m.Bytes(), back), S_OK);
  IOleObject* loaded = nullptr;
  ASSERT_EQ(OleLoad(back.Get(), IOleObject::IID, nullptr, reinterpret_cast<void**>(&loaded)), S_OK);
  auto ref = TakeRef(loaded);
  EXPECT_EQ(NoteText(loaded), u"便笺 text");
  EXPECT_FALSE(OleIsRunning(loaded)) << "a loaded object is not running";
  EXPECT_EQ(OleRun(loaded), S_OK);
  EXPECT_TRUE(OleIsRunning(loaded));
  CLSID c;
  loaded->GetUserClassID(&c);
  EXPECT_TRUE(c == CLSID_VeltNote);
  // The stream holds bare UTF-16 with no terminator or length prefix: 7 code units make 14 bytes.
  EXPECT_EQ(GetStream(back.Get(), u"Contents").size(), UnicodeString(u"便笺 text").size() * 2);
}

TEST(OleObjects, RegistryAnswersNamesVerbsAndRefusesUnknownClasses) {
  CLSID c;
  ASSERT_EQ(CLSIDFromProgID(u"veltole.note", &c), S_OK);
  EXPECT_TRUE(c == CLSID_VeltNote);
  EXPECT_EQ(CLSIDFromProgID(u"No.Such", &c), CO_E_CLASSSTRING);
  char16_t* name = nullptr;
  ASSERT_EQ(OleRegGetUserType(CLSID_VeltNote, USERCLASSTYPE_FULL, &name), S_OK);
  EXPECT_EQ(TakeTaskStr(name), u"Velt Note");
  IEnumOLEVERB* e = nullptr;
  ASSERT_EQ(OleRegEnumVerbs(CLSID_VeltNote, &e), S_OK);
  OLEVERB v[8];
  ULONG got = 0;
  // Eight verbs are asked for and four exist; a short answer is S_FALSE, not an error.
  EXPECT_EQ(e->Next(8, v, &got), S_FALSE);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(TakeTaskStr(v[0].lpszVerbName), u"&Edit");
  EXPECT_EQ(v[2].grfAttribs, 0u) << "Print is not for the container's menu";
  // The names are task memory owned by the caller. The loop starts at 1 because TakeTaskStr has
  // already consumed the name of verb 0.
  for (ULONG i = 1; i < got; ++i) CoTaskMemFree(v[i].lpszVerbName);
  e->_Release();
  MemStorage m;
  IOleObject* obj = nullptr;
  EXPECT_EQ(OleCreate(CLSID{}, IOleObject::IID, 1, nullptr, nullptr, m.storage.Get(), reinterpret_cast<void**>(&obj)),
            REGDB_E_CLASSNOTREG);
  // A failed creation must leave the out pointer null, so callers can test it.
  EXPECT_EQ(obj, nullptr);
}

TEST(OleObjects, PackageAndLinkHoldTheirFiles) {
  std::string file = TempName("linked.txt");
  WriteFile(file, {'o', 'n', 'e'});
  UnicodeString wfile = Utf8ToUnicode(file);
  MemStorage pm;
  IOleObject* pkg = nullptr;
  ASSERT_EQ(OleCreateFromFile(CLSID{}, wfile.c_str(), IOleObject::IID, 1, nullptr, nullptr, pm.storage.Get(),
                              reinterpret_cast<void**>(&pkg)),
            S_OK);
  auto pkgRef = TakeRef(pkg);
  CLSID c;
  pkg->GetUserClassID(&c);
  EXPECT_TRUE(c == CLSID_Package);
  MemStorage lm;
  IOleObject* link = nullptr;
  ASSERT_EQ(OleCreateLinkToFile(wfile.c_str(), IOleObject::IID, 1, nullptr, nullptr, lm.storage.Get(),
                                reinterpret_cast<void**>(&link)),
            S_OK);
  auto linkRef = TakeRef(link);
  auto ol = Query<IOleLink>(linkRef);
  ASSERT_TRUE(ol);
  char16_t* dn = nullptr;
  ol->GetSourceDisplayName(&dn);
  EXPECT_EQ(TakeTaskStr(dn), wfile);
  auto data = Query<IDataObject>(linkRef);
  // Asks for the linked file's content as UTF-16 text in a global block, although the file itself
  // holds three single-byte characters.
  FORMATETC fe{CF_UNICODETEXT, nullptr, 1, -1, TYMED_HGLOBAL};
  STGMEDIUM med;
  ASSERT_EQ(data->GetData(&fe, &med), S_OK);
  EXPECT_EQ(UnicodeString(static_cast<char16_t*>(GlobalLock(med.hGlobal))), u"one");
  // The medium is released before the same variable receives the next one, or the first block
  // would leak.
  ReleaseStgMedium(&med);
  // The link's update reads the file again.
  WriteFile(file, {'t', 'w', 'o'});
  ASSERT_EQ(link->Update(), S_OK);
  ASSERT_EQ(data->GetData(&fe, &med), S_OK);
  EXPECT_EQ(UnicodeString(static_cast<char16_t*>(GlobalLock(med.hGlobal))), u"two");
  ReleaseStgMedium(&med);
  std::remove(file.c_str());
  // With the file gone, updating an existing link and creating a new one fail with different
  // codes, and callers can tell the two apart.
  EXPECT_EQ(link->Update(), OLE_E_CANT_BINDTOSOURCE);
  MemStorage none;
  IOleObject* bad = nullptr;
  EXPECT_EQ(OleCreateLinkToFile(wfile.c_str(), IOleObject::IID, 1, nullptr, nullptr, none.storage.Get(),
                                reinterpret_cast<void**>(&bad)),
            MK_E_NOOBJECT);
}

TEST(OleObjects, DescriptorReaderKeepsInsideTheBlock) {
  HGLOBAL h = MakeObjectDescriptor(CLSID_VeltNote, 4, 7, u"Velt Note", u"source");
  OBJECTDESCRIPTOR d;
  UnicodeString name, src;
  ASSERT_TRUE(ReadObjectDescriptor(h, d, &name, &src));
  // The header takes 52 bytes, and both strings follow in UTF-16 with terminators: 9 + 1 and 6 + 1
  // units, so 52 + 2 * 17 = 86 bytes.
  EXPECT_EQ(d.cbSize, 52u + 2 * (10 + 7));
  EXPECT_EQ(d.dwDrawAspect, 4u);
  EXPECT_EQ(name, u"Velt Note");
  EXPECT_EQ(src, u"source");
  auto* p = static_cast<std::uint8_t*>(GlobalLock(h));
  std::uint32_t saved;
  std::memcpy(&saved, p + 48, 4);
  // The field at byte 48 is the offset of the source string. With a size of 86 it now says 96,
  // past the end; the saved value is put back so that the next check meets one fault at a time.
  std::uint32_t outside = d.cbSize + 10;
  std::memcpy(p + 48, &outside, 4);
  EXPECT_FALSE(ReadObjectDescriptor(h, d)) << "source offset outside the block";
  std::memcpy(p + 48, &saved, 4);
  // Byte 84 is the low half of the last UTF-16 unit, so the string now runs to the block's end
  // without a null.
  p[d.cbSize - 2] = 'x';  // the source loses its terminator
  EXPECT_FALSE(ReadObjectDescriptor(h, d));
  GlobalFree(h);
  // Forty bytes cannot hold even the 52-byte header, so the reader has to check the block's size
  // before it reads fields.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 40);
  EXPECT_FALSE(ReadObjectDescriptor(small, d));
  GlobalFree(small);
}

}  // namespace
