// The OLE container with the test servers: its object stream, the data
// object it puts on the clipboard, its verbs, states and drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "controls/VeltOleCtnrs.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/ole/OleServer.h"
#include "platform/windows/ExtCtrls.h"

using namespace plat;
using namespace velt;

namespace {

// Runs the OLE container against small test servers on the headless host and checks what it saves,
// loads, copies, activates and paints. SetNote and NoteText reach the object's text through its
// dispatch interface, so content can be compared without drawing it. Saved and Load carry a
// container's stream as a byte vector, which lets a test compare or damage the bytes in between.
// The later tests use a subclass that records the site calls before passing them on. Containers
// are created with the form as owner, so those a test does not delete itself go with the form in
// TearDown.
class OleContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    // The clipboard outlives a form, so an object copied by an earlier test could otherwise still
    // be offered for pasting.
    ResetClipboard();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    box = NewContainer();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    HeadlessHost::RunUntilIdle();
  }
  TOleContainer* NewContainer() {
    auto* c = new TOleContainer(form);
    c->SetParent(form);
    // These bounds matter beyond layout: the old stream format writes them out, and the pixel
    // tests count on a control of 200 x 100.
    c->SetBounds(10, 10, 200, 100);
    return c;
  }
  void SetNote(TOleContainer* c, const UnicodeString& text) {
    auto d = c->GetOleObject();
    Variant v(text);
    // A fatal assertion in a helper returns from the helper only; the calling test goes on and
    // then fails on the text it compares.
    ASSERT_EQ(d->Invoke(1, DISPATCH_PROPERTYPUT, &v, nullptr), S_OK);
  }
  UnicodeString NoteText(TOleContainer* c) {
    Variant v;
    c->GetOleObject()->Invoke(1, DISPATCH_PROPERTYGET, nullptr, &v);
    return v.AsString();
  }
  std::vector<std::uint8_t> Saved(TOleContainer* c) {
    TMemoryStream s;
    c->SaveToStream(&s);
    std::vector<std::uint8_t> r(static_cast<size_t>(s.GetSize()));
    // The copy is taken from the start of the stream's memory, so the position left at the end by
    // saving does not matter.
    std::memcpy(r.data(), s.GetMemory(), r.size());
    return r;
  }
  void Load(TOleContainer* c, const std::vector<std::uint8_t>& bytes) {
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    // Writing leaves the position at the end; without the rewind the container would find no bytes
    // to read.
    s.SetPosition(0);
    c->LoadFromStream(&s);
  }
  TForm* form = nullptr;
  TOleContainer* box = nullptr;
};

TEST_F(OleContainerTest, StreamHeaderIsBdocAspectAndTheCompoundFileSize) {
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, u"hello");
  auto bytes = Saved(box);
  // Twelve bytes of header come first, then a compound file, whose own header alone takes 512
  // bytes.
  ASSERT_GE(bytes.size(), 12u + 512u);
  const std::uint8_t head[8] = {'B', 'D', 'O', 'C', 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
  // The size is stored low byte first. The top byte is made unsigned before its shift by 24, as a
  // value of 128 or more would not fit a signed int there.
  std::uint32_t n = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<std::uint32_t>(bytes[11]) << 24;
  EXPECT_EQ(n, bytes.size() - 12);
  const std::uint8_t cf[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_EQ(std::memcmp(bytes.data() + 12, cf, 8), 0);
  box->SetIconic(true);
  bytes = Saved(box);
  // The aspect follows the four signature bytes, low byte first: 1 for content as checked above, 4
  // for an icon.
  EXPECT_EQ(bytes[4], 4);
}

TEST_F(OleContainerTest, CopyOnSaveOnAndOffGiveEqualObjects) {
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, u"same text 同");
  auto on = Saved(box);
  // The first save ran with the setting a new container has, which the test takes as on. The two
  // byte blocks are not compared with each other; both must load to the same text and class.
  box->SetCopyOnSave(false);
  auto off = Saved(box);
  for (auto* bytes : {&on, &off}) {
    TOleContainer* other = NewContainer();
    Load(other, *bytes);
    EXPECT_EQ(NoteText(other), u"same text 同");
    EXPECT_EQ(other->GetOleClassName(), u"Velt Note");
    // NoteText has already read the text by now, so reading through the dispatch interface leaves
    // a loaded object loaded and does not set it running.
    EXPECT_EQ(other->GetState(), osLoaded);
    delete other;
  }
}

TEST_F(OleContainerTest, LoadedObjectsSaveWhatTheyHoldAfterChangesOnEitherSide) {
  // Long enough to lie in one run of the compound file, which the storage shares.
  UnicodeString text(60000, u'x');
  // A first character unlike the rest makes a lost or shifted beginning visible, which a run of
  // equal characters would hide.
  text[0] = u'甲';
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, text);
  auto saved = Saved(box);
  TOleContainer* other = NewContainer();
  Load(other, saved);
  // EXPECT_TRUE on the comparison keeps 60000 characters out of the message if it fails.
  EXPECT_TRUE(NoteText(other) == text);
  other->SetCopyOnSave(false);
  EXPECT_TRUE(Saved(other) == saved) << "the loaded block goes out as it came";
  other->SetCopyOnSave(true);
  // With copying on, the bytes need not match the loaded block, so the result is checked by
  // loading it into a third container.
  auto copied = Saved(other);
  TOleContainer* third = NewContainer();
  Load(third, copied);
  EXPECT_TRUE(NoteText(third) == text);

  // A change on one side shows in its next save only.
  SetNote(other, u"changed");
  Load(third, Saved(other));
  EXPECT_EQ(NoteText(third), u"changed");
  // With copying off, an unchanged object gives back its loaded block. After a change that block
  // is out of date, so this save must carry the new text.
  other->SetCopyOnSave(false);
  Load(third, Saved(other));
  EXPECT_EQ(NoteText(third), u"changed");
  EXPECT_TRUE(NoteText(box) == text);
  // The first container and the saved vector both keep the long text, which shows the change to
  // the other container reached neither.
  EXPECT_TRUE(Saved(box) == saved);
  Load(third, saved);
  EXPECT_TRUE(NoteText(third) == text);
  delete third;
  delete other;
}

TEST_F(OleContainerTest, MalformedStreamsRaiseAndKeepTheObjectHeld) {
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, u"keep me");
  // Each case below damages one thing in a copy of this good stream, and all are loaded into the
  // same box, so each failed load must leave the object fit for the next.
  auto good = Saved(box);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"cut header", {good.begin(), good.begin() + 7}});
  auto sig = good;
  sig[0] = 'X';
  cases.push_back({"wrong signature", sig});
  auto lying = good;
  lying[11] = 0x7F;  // 2 GB claimed
  cases.push_back({"size beyond the bytes left", lying});
  // The header still claims the full size, so the stream is 100 bytes shorter than it promises.
  cases.push_back({"data cut", {good.begin(), good.end() - 100}});
  auto damaged = good;
  // In a compound file's header, offset 0x30 holds the number of the first directory sector, and
  // the 12 bytes of the container's header come before that.
  for (size_t i = 12 + 0x30; i < 12 + 0x34; ++i) damaged[i] = 0xFF;  // no directory
  cases.push_back({"damaged compound file", damaged});
  // Signature and size stay right, so the header passes and the refusal has to come from the
  // content behind it.
  auto notOle = good;
  std::memset(notOle.data() + 12, 'z', notOle.size() - 12);
  cases.push_back({"no compound file", notOle});
  for (auto& c : cases) {
    EXPECT_THROW(Load(box, c.bytes), EOleError) << c.what;
    // This stops the test if the failed load dropped the object, before NoteText calls through its
    // interface.
    ASSERT_NE(box->GetState(), osEmpty) << c.what;
    EXPECT_EQ(NoteText(box), u"keep me") << c.what;
  }
}

TEST_F(OleContainerTest, StreamOverACompoundFileMadeByGsfLoads) {
  // The process id in the directory name keeps test runs at the same time out of each other's
  // files.
  std::string out, dir = "/tmp/velt_olegsf_" + std::to_string(getpid());
  // The shell line writes "gsf" as two-byte characters into Contents, and gsf packs that into a
  // compound file. Python finds the root directory entry at 512 + sector number * sector size, so
  // sector 1 of 512 bytes starts at 1024. It writes a class id at offset 0x50 of the entry, puts
  // the 12-byte header in front and sends everything to the pipe. The steps are joined by &&, so a
  // failing one gives a non-zero exit status.
  FILE* p = popen(("command -v gsf >/dev/null && rm -rf " + dir + " && mkdir -p " + dir + "/s && cd " + dir +
                   "/s && printf 'g\\000s\\000f\\000' > Contents && gsf createole ../n.ole Contents >/dev/null && "
                   "/usr/bin/python3 -c \"import struct,sys\n"
                   "b=bytearray(open('../n.ole','rb').read())\n"
                   "off=512+struct.unpack_from('<I',b,0x30)[0]*(1<<struct.unpack_from('<H',b,0x1E)[0])\n"
                   "b[off+0x50:off+0x60]=struct.pack('<IHH',0x7A1C0001,0x5E1D,0x4C11)+bytes([0x9B,0x10,0x56,0x45,0x4C,0x54,0x4E,0x01])\n"
                   "sys.stdout.buffer.write(b'BDOC'+struct.pack('<II',1,len(b))+bytes(b))\" && rm -rf " + dir)
                      .c_str(),
                  "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::uint8_t> bytes;
  // An int can hold EOF apart from the byte 0xFF; a narrower type could end the loop in the middle
  // of the data.
  int ch;
  while ((ch = fgetc(p)) != EOF) bytes.push_back(static_cast<std::uint8_t>(ch));
  // The output is read to its end before pclose, which then gives the exit status. A failed chain
  // skips the test, since the tools are not part of every machine.
  if (pclose(p) != 0 || bytes.size() < 12) GTEST_SKIP() << "gsf or python3 is missing";
  Load(box, bytes);
  EXPECT_EQ(NoteText(box), u"gsf");
  EXPECT_EQ(box->GetOleClassName(), u"Velt Note");
}

TEST_F(OleContainerTest, OldFormatWritesBoundsAndLoadsWithTheContentAspect) {
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, u"old");
  box->SetIconic(true);
  box->SetOldStreamFormat(true);
  auto bytes = Saved(box);
  // The old format opens with left, top, right and bottom as 16-bit values, low byte first: 10,
  // 10, then 10 + 200 = 210 and 10 + 100 = 110.
  const std::uint8_t bounds[8] = {10, 0, 10, 0, 210, 0, 110, 0};
  EXPECT_EQ(std::memcmp(bytes.data(), bounds, 8), 0);
  TOleContainer* normal = NewContainer();
  // The two formats are not told apart by content: a container left in the normal format refuses
  // these bytes and stays empty.
  EXPECT_THROW(Load(normal, bytes), EOleError);
  EXPECT_EQ(normal->GetState(), osEmpty);
  TOleContainer* old = NewContainer();
  old->SetOldStreamFormat(true);
  Load(old, bytes);
  EXPECT_EQ(NoteText(old), u"old");
  // The object was saved while iconic, yet it comes back with the content aspect.
  EXPECT_EQ(old->GetDrawAspect(), static_cast<int>(DVASPECT_CONTENT));
}

TEST_F(OleContainerTest, SavingAnEmptyContainerRaisesBeforeWriting) {
  TMemoryStream s;
  EXPECT_THROW(box->SaveToStream(&s), EOleError);
  // The size is still zero, so the check for an object comes before even the header is written.
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_THROW(box->DoVerb(0), EOleError);
}

TEST_F(OleContainerTest, StateFollowsCreateRunOpenAndClose) {
  EXPECT_EQ(box->GetState(), osEmpty);
  box->CreateObject(u"VeltOle.Note", false);
  EXPECT_EQ(box->GetState(), osRunning);
  // Close stops the object but keeps it: the state falls back to osLoaded and Run can start it
  // again. Only DestroyObject leads to osEmpty.
  box->Close();
  EXPECT_EQ(box->GetState(), osLoaded);
  box->Run();
  EXPECT_EQ(box->GetState(), osRunning);
  box->DoVerb(2 - 1);  // "Open", the second verb listed
  EXPECT_EQ(box->GetState(), osOpen);
  box->Close();
  EXPECT_EQ(box->GetState(), osLoaded);
  box->DestroyObject();
  EXPECT_EQ(box->GetState(), osEmpty);
}

TEST_F(OleContainerTest, VerbListStopsAtTheFirstVerbNotForTheMenuAndDoVerbMaps) {
  box->CreateObject(u"VeltOle.Note", false);
  TStrings* verbs = box->GetObjectVerbs();
  ASSERT_EQ(verbs->GetCount(), 2) << "Print (not on the menu) ends the list before Clear";
  EXPECT_EQ(verbs->Get(0), u"&Edit");
  EXPECT_EQ(verbs->Get(1), u"&Open");
  EXPECT_EQ(box->GetPrimaryVerb(), 0);
  // The test server lives in this process, so the interface can be cast to its class and the verbs
  // it received read directly.
  auto* server = dynamic_cast<TOleServerObject*>(box->GetOleObjectInterface());
  ASSERT_NE(server, nullptr);
  box->SetAllowInPlace(false);
  box->DoVerb(ovPrimary);
  box->DoVerb(0);
  box->DoVerb(ovShow);
  box->DoVerb(1);
  // DoVerb takes positions in the verb list and two special values: ovPrimary becomes verb 0 and
  // ovShow reaches the server as -1.
  EXPECT_EQ(server->VerbsRun, (std::vector<LONG>{0, 0, -1, 1}));
  // The list has positions 0 and 1, so 2 is the first one refused, although the server has further
  // verbs that are not listed.
  EXPECT_THROW(box->DoVerb(2), EOleError);
  EXPECT_THROW(box->DoVerb(100), EOleError);
}

TEST_F(OleContainerTest, EnterRunsThePrimaryVerbAndCtrlEnterShows) {
  box->CreateObject(u"VeltOle.Note", false);
  box->SetAllowInPlace(false);
  auto* server = dynamic_cast<TOleServerObject*>(box->GetOleObjectInterface());
  box->SetFocus();
  HeadlessHost::KeyPress(VK_RETURN);
  box->SetFocus();  // the server's own window took it
  HeadlessHost::KeyPress(VK_RETURN, TShiftState{ssCtrl});
  EXPECT_EQ(server->VerbsRun, (std::vector<LONG>{0, -1}));
  box->SetAutoActivate(aaManual);
  box->SetFocus();
  HeadlessHost::KeyPress(VK_RETURN);
  // With manual activation Enter runs nothing, so the count stays at the two verbs from before.
  EXPECT_EQ(server->VerbsRun.size(), 2u);
}

TEST_F(OleContainerTest, ClipboardOffersTwoFormatsAndServesEachItsWay) {
  box->CreateObject(u"VeltOle.Note", false);
  SetNote(box, u"clip");
  TNewDataObject* obj = new TNewDataObject(box->GetOleObjectInterface());
  TInterfaceRef<IDataObject> data(obj);
  IEnumFORMATETC* e = nullptr;
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC f[3];
  ULONG got = 0;
  // Asking for three shows that there are exactly two: the enumerator fills what it has and
  // answers S_FALSE.
  EXPECT_EQ(e->Next(3, f, &got), S_FALSE);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(f[0].cfFormat, OleCFEmbeddedObject());
  EXPECT_EQ(f[0].tymed, TYMED_ISTORAGE);
  EXPECT_EQ(f[1].cfFormat, OleCFObjectDescriptor());
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(3), S_FALSE);
  e->_Release();
  IEnumFORMATETC* none = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
  EXPECT_EQ(none, nullptr);

  STGMEDIUM m;
  FORMATETC embed = f[0];
  // The embedded object is served only into a storage the caller brings, so GetData refuses the
  // format that GetDataHere accepts below.
  EXPECT_EQ(data->GetData(&embed, &m), DV_E_FORMATETC);
  ILockBytes* lb = nullptr;
  CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb);
  // The storage lies on these lock bytes. Locals are destroyed in reverse order, so stgRef lets go
  // of the storage before lbRef lets go of the bytes.
  auto lbRef = TakeRef(lb);
  IStorage* stg = nullptr;
  StgCreateDocfileOnILockBytes(lb, 0x1012, 0, &stg);
  auto stgRef = TakeRef(stg);
  m = STGMEDIUM{};
  m.tymed = TYMED_ISTORAGE;
  m.pstg = stg;
  EXPECT_EQ(data->GetDataHere(&embed, &m), S_OK);
  CLSID c;
  ReadClassStg(stg, &c);
  // The object's class id must be in the storage, because a reader finds the right server by it.
  EXPECT_TRUE(c == CLSID_VeltNote);

  FORMATETC desc = f[1];
  // Reusing the medium loses nothing, as stgRef still holds the storage whose pointer is
  // overwritten. This time the medium receives a memory block, which ReleaseStgMedium frees once
  // the descriptor has been read.
  ASSERT_EQ(data->GetData(&desc, &m), S_OK);
  OBJECTDESCRIPTOR d;
  UnicodeString name, source;
  ASSERT_TRUE(ReadObjectDescriptor(m.hGlobal, d, &name, &source));
  EXPECT_EQ(name, u"Velt Note");
  EXPECT_EQ(source, u"Velt Note");
  EXPECT_EQ(d.dwDrawAspect, DVASPECT_CONTENT);
  ReleaseStgMedium(&m);
  EXPECT_EQ(data->DAdvise(nullptr, 0, nullptr, nullptr), OLE_E_ADVISENOTSUPPORTED);

  // Copy and paste into a second container.
  box->Copy();
  TOleContainer* other = NewContainer();
  EXPECT_TRUE(other->GetCanPaste());
  other->Paste();
  EXPECT_EQ(NoteText(other), u"clip");
  ResetClipboard();
  EXPECT_FALSE(other->GetCanPaste());
}

TEST_F(OleContainerTest, LinkedObjectDescriptorNamesTheLinkAndItsSource) {
  // The link needs a real file on disk, and it is removed only after the descriptor has been
  // checked against its path.
  std::string file = "/tmp/velt_olelink_" + std::to_string(getpid()) + ".txt";
  FILE* fp = fopen(file.c_str(), "w");
  fputs("linked", fp);
  fclose(fp);
  UnicodeString wfile = Utf8ToUnicode(file);
  box->CreateLinkToFile(wfile, false);
  EXPECT_TRUE(box->GetLinked());
  EXPECT_EQ(box->GetSourceDoc(), wfile);
  TInterfaceRef<IDataObject> data(new TNewDataObject(box->GetOleObjectInterface()));
  FORMATETC desc{OleCFObjectDescriptor(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m;
  ASSERT_EQ(data->GetData(&desc, &m), S_OK);
  OBJECTDESCRIPTOR d;
  UnicodeString name, source;
  ASSERT_TRUE(ReadObjectDescriptor(m.hGlobal, d, &name, &source));
  // For a link the descriptor's name is the type name set into the SLinkedObject text, and the
  // source is the file's path instead of the type name.
  EXPECT_EQ(name, Format(SLinkedObject, {UnicodeString(u"Linked File")}));
  EXPECT_EQ(source, wfile);
  ReleaseStgMedium(&m);
  std::remove(file.c_str());
}

TEST_F(OleContainerTest, ScaleWithAnEmptyExtentDrawsNothingAndAutoSizeTakesTheObjectSize) {
  box->CreateObject(u"VeltOle.Note", false);
  SIZEL zero{0, 0};
  box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &zero);
  box->SetSizeMode(smScale);
  // The extent was changed on the object behind the container's back; UpdateObject makes the
  // container take in the new size before it draws.
  box->UpdateObject();
  box->Repaint();
  HeadlessHost::RunUntilIdle();  // no division by zero
  // Extents are in hundredths of a millimetre, so 2540 is one inch. With a border of 2 on each
  // side, the control becomes 100 x 52.
  SIZEL ext{2540, 1270};         // 96 x 48 pixels
  box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &ext);
  box->UpdateObject();
  box->SetSizeMode(smAutoSize);
  EXPECT_EQ(box->GetWidth(), 96 + 2 * box->GetBorderWidth());
  EXPECT_EQ(box->GetHeight(), 48 + 2 * box->GetBorderWidth());
  EXPECT_EQ(box->GetBorderWidth(), 2);
}

TEST_F(OleContainerTest, EachSizeModePlacesTheObjectByPixel) {
  box->CreateObject(u"VeltOle.Note", false);
  SIZEL ext{1270, 635};  // 48 x 24 pixels; the client inside the border is 196 x 96
  box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &ext);
  box->UpdateObject();
  // Each mode has one point that must show the note's fill and one that must not. For smScale the
  // smaller ratio wins: 196 / 48 is about 4.08 and 96 / 24 is 4, giving 192 x 96, and the 4 spare
  // columns are split into 2 on each side.
  struct Case {
    TSizeMode mode;
    TPoint inside, outside;
  };
  const Case cases[] = {
      {smClip, {10, 10}, {60, 10}},      // (2, 2) to (50, 26)
      {smCenter, {120, 58}, {75, 40}},   // (76, 38) to (124, 62): centred inside the border
      {smScale, {100, 50}, {197, 50}},   // 192 x 96 at (4, 2)
      {smStretch, {190, 90}, {199, 90}}, // the whole inside of the border
  };
  for (const Case& c : cases) {
    box->SetSizeMode(c.mode);
    box->Repaint();
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(HeadlessHost::PixelAt(box, c.inside.X, c.inside.Y), 0xC0FFFF) << int(c.mode);
    EXPECT_NE(HeadlessHost::PixelAt(box, c.outside.X, c.outside.Y), 0xC0FFFF) << int(c.mode);
  }
  // An iconic object is centred whatever the mode.
  box->SetSizeMode(smStretch);
  box->SetIconic(true);
  TPoint s = HimetricToPixels(TPoint(box->GetViewSize().cx, box->GetViewSize().cy));
  // An icon narrower than 100 pixels, centred in 196, starts beyond column 50, so (4, 4) is well
  // clear of it. Stretched content would cover that point.
  EXPECT_LT(s.X, 100);
  box->Repaint();
  HeadlessHost::RunUntilIdle();
  EXPECT_NE(HeadlessHost::PixelAt(box, 4, 4), 0xC0FFFF);
}

// No size mode paints over the sunken border, whether the object is
// smaller or larger than the inside.
TEST_F(OleContainerTest, NoSizeModePaintsOverTheBorder) {
  // The points take both pixels of the border on each side of the 200 x 100 control: columns 0 and
  // 1, 198 and 199, rows 0 and 1, 98 and 99.
  const TPoint ring[] = {{0, 50}, {1, 50}, {100, 0}, {100, 1}, {198, 50}, {199, 50}, {100, 98}, {100, 99}};
  box->Repaint();
  // The border's colours are read while the container is empty, so later differences can only come
  // from drawing the object.
  std::vector<long long> border;
  for (TPoint p : ring) border.push_back(HeadlessHost::PixelAt(box, p.X, p.Y));
  box->CreateObject(u"VeltOle.Note", false);
  for (SIZEL ext : {SIZEL{1270, 635}, SIZEL{2540 * 4, 2540 * 2}}) {  // 48 x 24 and 384 x 192 pixels
    box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &ext);
    box->UpdateObject();
    for (TSizeMode mode : {smClip, smCenter, smScale, smStretch}) {
      box->SetSizeMode(mode);
      box->Repaint();
      for (std::size_t i = 0; i < std::size(ring); ++i)
        EXPECT_EQ(HeadlessHost::PixelAt(box, ring[i].X, ring[i].Y), border[i])
            << "mode " << int(mode) << " extent " << ext.cx << " at " << ring[i].X << "," << ring[i].Y;
    }
  }
  // A centred object is whole inside the border: its black frame's corners show.
  SIZEL ext{1270, 635};
  box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &ext);
  box->UpdateObject();
  box->SetSizeMode(smCenter);
  box->Repaint();
  // The frame's corners are the first and last pixels of 48 x 24 at (76, 38): 76 + 48 - 1 = 123
  // and 38 + 24 - 1 = 61.
  EXPECT_EQ(HeadlessHost::PixelAt(box, 76, 38), 0x000000);
  EXPECT_EQ(HeadlessHost::PixelAt(box, 123, 61), 0x000000);
}

TEST_F(OleContainerTest, ClipModeDrawsFromTheBorderInsideAndOpenObjectsAreHatched) {
  box->CreateObject(u"VeltOle.Note", false);
  SIZEL ext{1270, 635};  // 48 x 24 pixels
  box->GetOleObjectInterface()->SetExtent(DVASPECT_CONTENT, &ext);
  box->UpdateObject();
  box->Repaint();
  HeadlessHost::RunUntilIdle();
  // The note's frame is black at the border's inside (2, 2) and its yellow
  // fill inside; beyond 2 + 48 the control's own colour.
  EXPECT_EQ(HeadlessHost::PixelAt(box, 2, 2), 0x000000);
  EXPECT_EQ(HeadlessHost::PixelAt(box, 10, 10), 0xC0FFFF);  // the note's yellow
  EXPECT_NE(HeadlessHost::PixelAt(box, 2 + 48 + 3, 10), 0xC0FFFF);
  box->DoVerb(1);  // open in its own window
  ASSERT_EQ(box->GetState(), osOpen);
  box->Repaint();
  HeadlessHost::RunUntilIdle();
  int black = 0;
  // Eight neighbouring pixels cover one full period of the hatching, so the count is 2 wherever
  // the pattern starts. Row 10 lies in the yellow fill, away from the black frame.
  for (int x = 10; x < 18; ++x) black += HeadlessHost::PixelAt(box, x, 10) == 0;
  EXPECT_EQ(black, 2) << "two of every eight pixels of a row are hatched";
}

}  // namespace

namespace {

// Records the in-place site calls in order.
class TRecordingContainer : public TOleContainer {
 public:
  using TOleContainer::TOleContainer;
  // Each override adds its name before calling the base class, so a call made from inside another
  // is listed after the one that led to it.
  std::vector<std::string> Calls;
  HRESULT CanInPlaceActivate() override {
    Calls.push_back("CanInPlaceActivate");
    return TOleContainer::CanInPlaceActivate();
  }
  HRESULT OnInPlaceActivate() override {
    Calls.push_back("OnInPlaceActivate");
    return TOleContainer::OnInPlaceActivate();
  }
  HRESULT GetWindowContext(IOleInPlaceFrame** f, IOleInPlaceUIWindow** d, RECT* p, RECT* c,
                           OLEINPLACEFRAMEINFO* i) override {
    Calls.push_back("GetWindowContext");
    return TOleContainer::GetWindowContext(f, d, p, c, i);
  }
  HRESULT OnUIActivate() override {
    Calls.push_back("OnUIActivate");
    return TOleContainer::OnUIActivate();
  }
  HRESULT OnUIDeactivate(BOOL u) override {
    Calls.push_back("OnUIDeactivate");
    return TOleContainer::OnUIDeactivate(u);
  }
  HRESULT OnInPlaceDeactivate() override {
    Calls.push_back("OnInPlaceDeactivate");
    return TOleContainer::OnInPlaceDeactivate();
  }
  HRESULT ActivateMe(IOleDocumentView* v) override {
    Calls.push_back("ActivateMe");
    return TOleContainer::ActivateMe(v);
  }
};

TEST_F(OleContainerTest, InPlaceActivationCallsTheSiteInOrderAndTakesBorderSpace) {
  auto* c = new TRecordingContainer(form);
  c->SetParent(form);
  c->SetBounds(20, 30, 200, 100);
  auto* fill = new TPanel(c);  // the object may take tool space only around a filled client area
  fill->SetParent(c);
  fill->SetAlign(alClient);
  c->SetAllowActiveDoc(false);
  c->CreateObject(u"VeltOle.Note", false);
  int activated = 0, deactivated = 0;
  c->OnActivate = [&](TObject*) { ++activated; };
  c->OnDeactivate = [&](TObject*) { ++deactivated; };
  c->DoVerb(ovPrimary);
  EXPECT_EQ(c->Calls, (std::vector<std::string>{"CanInPlaceActivate", "OnInPlaceActivate", "GetWindowContext",
                                                "OnUIActivate"}));
  EXPECT_EQ(c->GetState(), osUIActive);
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(form->GetActiveOleControl(), c);
  auto* server = dynamic_cast<TOleServerObject*>(c->GetOleObjectInterface());
  ASSERT_TRUE(server->InPlaceActive());
  // The object's window sits over the control's client area in the parent.
  TRect r;
  // Window rectangles are in screen coordinates, so the control's client origin is converted to
  // the screen before the two are compared.
  GetWindowRect(server->InPlaceWindow(), &r);
  TPoint origin(0, 0);
  ClientToScreen(c->GetHandle(), &origin);
  EXPECT_EQ(r.Left, origin.X);
  EXPECT_EQ(r.Top, origin.Y);
  // The note asked for 16 pixels at the top: a spacer took them.
  TWinControl* spacer = c->GetOleFormObject()->Spacer(1);
  ASSERT_NE(spacer, nullptr);
  EXPECT_EQ(spacer->GetHeight(), 16);
  EXPECT_EQ(spacer->GetAlign(), alTop);
  EXPECT_EQ(c->GetOleFormObject()->Spacer(0), nullptr);
  // The list is emptied so that the next check sees only the calls made by hiding.
  c->Calls.clear();
  c->DoVerb(OLEIVERB_HIDE);
  // Deactivation runs inwards out: the user interface goes first, then the in-place window. The
  // spacer and the form's active control are given up as well, but the object keeps running.
  EXPECT_EQ(c->Calls, (std::vector<std::string>{"OnUIDeactivate", "OnInPlaceDeactivate"}));
  EXPECT_EQ(deactivated, 1);
  EXPECT_EQ(c->GetOleFormObject()->Spacer(1), nullptr);
  EXPECT_EQ(form->GetActiveOleControl(), nullptr);
  EXPECT_EQ(c->GetState(), osRunning);
}

TEST_F(OleContainerTest, WithoutToolSpaceOrInPlaceTheObjectOpensItsOwnWindow) {
  auto* c = new TRecordingContainer(form);
  c->SetParent(form);
  c->SetBounds(20, 30, 200, 100);
  c->CreateObject(u"VeltOle.Note", false);
  c->DoVerb(ovPrimary);
  // Refused tool space does not stop the activation: the object is active in place, only without
  // its strip at the top.
  EXPECT_EQ(c->GetState(), osUIActive);
  EXPECT_EQ(c->GetOleFormObject()->Spacer(1), nullptr) << "no filled client area: tool space refused";
  c->DoVerb(OLEIVERB_HIDE);
  c->SetIconic(true);  // an iconic object is never active in place
  c->Calls.clear();
  c->DoVerb(ovPrimary);
  // The container refuses at the first question, so no other site call follows and the verb falls
  // back to opening a separate window.
  EXPECT_EQ(c->Calls, (std::vector<std::string>{"CanInPlaceActivate"}));
  EXPECT_EQ(c->GetState(), osOpen);
}

TEST_F(OleContainerTest, DocumentObjectsActivateThroughTheDocumentSite) {
  auto* c = new TRecordingContainer(form);
  c->SetParent(form);
  c->SetBounds(20, 30, 200, 100);
  c->CreateObject(u"VeltOle.DocNote", false);
  c->DoVerb(ovPrimary);
  // front() on an empty vector is undefined, so the test stops here if no site call was recorded.
  ASSERT_FALSE(c->Calls.empty());
  EXPECT_EQ(c->Calls.front(), "ActivateMe");
  auto* server = dynamic_cast<TOleServerObject*>(c->GetOleObjectInterface());
  ASSERT_TRUE(server->InPlaceActive());
  // A document's view fills the control itself.
  EXPECT_EQ(GetParent(server->InPlaceWindow()), c->GetHandle());
  TRect r;
  server->GetRect(&r);
  // The document's view takes the whole client rectangle, and its window is a child of the control
  // itself.
  EXPECT_EQ(r, c->GetClientRect());
  // Without active documents the same object activates in place.
  auto* d = new TRecordingContainer(form);
  d->SetParent(form);
  d->SetBounds(20, 150, 200, 100);
  d->SetAllowActiveDoc(false);
  d->CreateObject(u"VeltOle.DocNote", false);
  d->DoVerb(ovPrimary);
  EXPECT_EQ(d->Calls.front(), "CanInPlaceActivate");
}

// OnKeyDown that frees the container: the key's verb is not looked for, and
// the form's other control stands.
TEST_F(OleContainerTest, AContainerFreedByItsOnKeyDownEndsTheKey) {
  box->CreateObject(u"VeltOle.Note", false);
  box->SetAllowInPlace(false);
  TOleContainer* other = NewContainer();
  // NewContainer gives every container the same bounds, so this one is moved down, clear of the
  // one being tested.
  other->SetTop(150);
  // The token is taken before the deletion and can still be read afterwards, which box itself
  // cannot.
  auto alive = box->AliveToken();
  int keys = 0;
  box->OnKeyDown = [&](TObject*, WORD&, TShiftState) {
    ++keys;
    TOleContainer* gone = box;
    box = nullptr;
    delete gone;
  };
  box->SetFocus();
  // Enter would normally go on to run the primary verb after OnKeyDown, so this key has work left
  // to do when the handler frees the container.
  HeadlessHost::KeyPress(VK_RETURN);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(keys, 1);
  EXPECT_FALSE(*alive);
  ASSERT_EQ(form->GetControlCount(), 1);
  EXPECT_EQ(form->GetControl(0), other);
}

}  // namespace
