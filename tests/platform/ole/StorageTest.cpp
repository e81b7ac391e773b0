/*
 * Checks the compound-file storage from several sides: trees written, committed and read back,
 * files exchanged with outside tools, damaged files refused, and streams kept apart from the block
 * or storage they came from. Most tests build a MemStorage, commit it, take its bytes and open
 * those as a new storage, since a second opening proves what was really written. The damage tests
 * edit such bytes in place, using fixed offsets of the compound-file format. Commit has to come
 * before Bytes, or the block does not yet hold the new content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "OleTestUtil.h"

using namespace plat;
using namespace oletest;

namespace {

TEST(OleStorage, CommittedTreeReadsBackWithClassesStreamsAndStorages) {
  MemStorage m;
  const CLSID id = CLSID_VeltNote;
  m.storage->SetClass(id);
  // The length is given because the text holds a null: without it the string would stop after
  // "hello" and the test would not notice a stream cut there.
  PutStream(m.storage.Get(), u"Contents", std::string("hello\0world", 11));
  IStorage* sub = nullptr;
  ASSERT_EQ(m.storage->CreateStorage(u"Sub", 0x1012, 0, 0, &sub), S_OK);
  PutStream(sub, u"Data", "abc");
  // The inner storage is released without a commit of its own; the root's commit below is what has
  // to carry it into the file.
  sub->_Release();
  ASSERT_EQ(m.storage->Commit(STGC_DEFAULT), S_OK);

  TInterfaceRef<IStorage> back;
  ASSERT_EQ(OpenBytes(m.Bytes(), back), S_OK);
  CLSID read;
  ASSERT_EQ(ReadClassStg(back.Get(), &read), S_OK);
  EXPECT_TRUE(read == id);
  EXPECT_EQ(GetStream(back.Get(), u"Contents"), std::string("hello\0world", 11));
  EXPECT_EQ(GetStream(back.Get(), u"contents"), std::string("hello\0world", 11)) << "names ignore case";
  IStorage* sub2 = nullptr;
  ASSERT_EQ(back->OpenStorage(u"Sub", nullptr, 0x10, nullptr, 0, &sub2), S_OK);
  EXPECT_EQ(GetStream(sub2, u"Data"), "abc");
  sub2->_Release();
}

TEST(OleStorage, ElementRulesAnswerTheStorageErrors) {
  MemStorage m;
  IStream* s = nullptr;
  EXPECT_EQ(m.storage->CreateStream(u"a/b", 0x1012, 0, 0, &s), STG_E_INVALIDNAME);
  // These are 32 characters, one more than the format allows: a name field has 64 bytes, which is
  // 31 UTF-16 units and a terminator.
  EXPECT_EQ(m.storage->CreateStream(u"12345678901234567890123456789012", 0x1012, 0, 0, &s), STG_E_INVALIDNAME);
  PutStream(m.storage.Get(), u"X", "1");
  // This mode lacks the 0x1000 bit that PutStream passes, so an existing name is an error here
  // instead of being replaced.
  EXPECT_EQ(m.storage->CreateStream(u"X", 0x12, 0, 0, &s), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(m.storage->OpenStream(u"Y", nullptr, 0x10, 0, &s), STG_E_FILENOTFOUND);
  // The removal is visible at once, with no commit in between.
  EXPECT_EQ(m.storage->DestroyElement(u"X"), S_OK);
  EXPECT_EQ(m.storage->OpenStream(u"X", nullptr, 0x10, 0, &s), STG_E_FILENOTFOUND);
  // A read-only opening refuses writes.
  PutStream(m.storage.Get(), u"Z", "zz");
  ASSERT_EQ(m.storage->OpenStream(u"Z", nullptr, 0x10, 0, &s), S_OK);
  // Starts at a value other than zero, so the check below proves that the refused write set the
  // count itself.
  ULONG put = 5;
  EXPECT_EQ(s->Write("q", 1, &put), STG_E_ACCESSDENIED);
  EXPECT_EQ(put, 0u);
  s->_Release();
}

TEST(OleStorage, OutsideReaderSeesOurStreamNamesAndBytes) {
  if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
  MemStorage m;
  m.storage->SetClass(CLSID_VeltNote);
  // At 70000 bytes the stream is above the format's 4096-byte limit for small streams and lies in
  // ordinary sectors, while "small" goes into the mini stream; the outside reader thus meets both
  // kinds.
  std::string big(70000, 'x');
  // The 26-letter cycle does not divide a 512-byte sector, so neighbouring sectors differ and
  // swapping them changes the hash. Plain letters also need no quoting in the printf command
  // further down.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  PutStream(m.storage.Get(), u"Contents", big);
  PutStream(m.storage.Get(), u"\x01Ole", "small");
  IStorage* sub = nullptr;
  ASSERT_EQ(m.storage->CreateStorage(u"ObjectPool", 0x1012, 0, 0, &sub), S_OK);
  PutStream(sub, u"Inner", "in");
  sub->_Release();
  ASSERT_EQ(m.storage->Commit(STGC_DEFAULT), S_OK);
  std::string file = TempName("olefile.ole");
  WriteFile(file, m.Bytes());
  std::string out;
  // The script prints the sorted element paths, the hash of the big stream, the bytes of the
  // nested stream and the root's class id; the checks below look for those four in the output.
  ASSERT_TRUE(RunShell("/usr/bin/python3 -c \"import olefile,hashlib\n"
                  "o=olefile.OleFileIO('" + file + "')\n"
                  "print(sorted('/'.join(p) for p in o.listdir(storages=True)))\n"
                  "print(hashlib.md5(o.openstream('Contents').read()).hexdigest())\n"
                  "print(o.openstream(['ObjectPool','Inner']).read())\n"
                  "print(o.root.clsid)\"",
                  out));
  std::remove(file.c_str());
  // The name that starts with character 1 sorts before the letters, and Python prints that
  // character as an escape, hence the doubled backslash.
  EXPECT_NE(out.find("['\\x01Ole', 'Contents', 'ObjectPool', 'ObjectPool/Inner']"), std::string::npos) << out;
  std::string md5;
  // The whole text travels as part of one shell argument, which Linux limits to 128 KB; a much
  // larger stream would need a file instead.
  ASSERT_TRUE(RunShell("printf '" + big + "' | md5sum | cut -c1-32", md5));
  // Cuts off the newline that follows the 32 hex digits.
  EXPECT_NE(out.find(md5.substr(0, 32)), std::string::npos) << out;
  EXPECT_NE(out.find("b'in'"), std::string::npos) << out;
  EXPECT_NE(out.find("7A1C0001-5E1D-4C11-9B10-56454C544E01"), std::string::npos) << out;
}

TEST(OleStorage, FileMadeByGsfOpens) {
  if (!HaveGsf()) GTEST_SKIP() << "libgsf-bin is not installed";
  std::string dir = TempName("gsfdir");
  std::string out;
  // The tool runs inside the directory so that the elements get bare names such as Contents; the
  // output path is absolute and so is not affected by the cd.
  ASSERT_TRUE(RunShell("rm -rf " + dir + " && mkdir -p " + dir + "/Sub && printf hello > " + dir +
                      "/Contents && printf abc > " + dir + "/Sub/Data && cd " + dir +
                      " && gsf createole " + TempName("gsf.ole") + " Contents Sub >/dev/null",
                  out));
  // The bytes are read into memory before the next line removes the file.
  auto bytes = ReadFile(TempName("gsf.ole"));
  RunShell("rm -rf " + dir + " " + TempName("gsf.ole"), out);
  TInterfaceRef<IStorage> stg;
  ASSERT_EQ(OpenBytes(bytes, stg), S_OK);
  EXPECT_EQ(GetStream(stg.Get(), u"Contents"), "hello");
  IStorage* sub = nullptr;
  ASSERT_EQ(stg->OpenStorage(u"Sub", nullptr, 0x10, nullptr, 0, &sub), S_OK);
  EXPECT_EQ(GetStream(sub, u"Data"), "abc");
  sub->_Release();
}

TEST(OleStorage, DamagedCompoundFilesAreRefused) {
  MemStorage m;
  PutStream(m.storage.Get(), u"Contents", std::string(5000, 'q'));
  m.storage->Commit(STGC_DEFAULT);
  auto good = m.Bytes();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    HRESULT expected;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, STG_E_INVALIDHEADER});
  cases.push_back({"not a compound file", {'B', 'D', 'O', 'C', 0, 0, 0, 0, 0}, STG_E_INVALIDHEADER});
  // The first 100 bytes keep the signature but not the full 512-byte header, so the file is
  // recognised and then found damaged.
  cases.push_back({"header cut", {good.begin(), good.begin() + 100}, STG_E_DOCFILECORRUPT});
  auto badSector = good;
  badSector[0x1E] = 40;  // a sector size of 2^40
  cases.push_back({"sector shift", badSector, STG_E_DOCFILECORRUPT});
  auto dirGone = good;
  dirGone.resize(good.size() / 2);
  cases.push_back({"half the file", dirGone, STG_E_DOCFILECORRUPT});
  for (auto& c : cases) {
    TInterfaceRef<IStorage> stg;
    HRESULT hr = OpenBytes(c.bytes, stg);
    EXPECT_TRUE(FAILED(hr)) << c.what;
    // The exact code is compared for the two cases without a signature; for the others any failure
    // passes, and `expected` is not checked.
    if (c.expected == STG_E_INVALIDHEADER) {
      EXPECT_EQ(hr, c.expected) << c.what;
    }
    EXPECT_FALSE(stg) << c.what;
  }
}

// The directory entry of a name in compound-file bytes (its offset), found
// among the 128-byte entries at sector starts; 0 when absent.
std::size_t EntryOf(const std::vector<std::uint8_t>& f, const std::u16string& name) {
  // Starts behind the 512-byte header, which leaves offset 0 free to mean "absent". Since 128
  // divides the sector size, the steps meet each directory entry, but they also pass over stream
  // data, which the tests on length and type must rule out.
  for (std::size_t off = 512; off + 128 <= f.size(); off += 128) {
    const std::size_t len = f[off + 64] | f[off + 65] << 8;
    // The length at byte 64 counts bytes with the terminator, so "Sub" is stored as 2 * (3 + 1) =
    // 8. The type at byte 66 is zero in unused entries.
    if (len != 2 * (name.size() + 1) || f[off + 66] < 1 || f[off + 66] > 5) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = (f[off + 2 * i] | f[off + 2 * i + 1] << 8) == name[i];
    if (same) return off;
  }
  return 0;
}
std::uint32_t Get32(const std::vector<std::uint8_t>& f, std::size_t at) {
  // Little-endian, as the format demands. The top byte is cast before the shift because a value
  // from 0x80 up would otherwise move into the sign bit of an int. The caller must keep at + 4
  // within the vector.
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}
void Put32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  // Overwrites four bytes in place, low byte first; the file keeps its length, so offsets found
  // earlier stay valid.
  for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Damaged structures that a reader would take for missing or aliased
// entries: each is refused as a damaged file.
TEST(OleStorage, DamagedStructuresAreRefusedBeforeAnythingIsRead) {
  MemStorage m;
  // The two big streams exceed 4096 bytes and get sector chains of their own; the two small ones
  // share the mini stream. The damage cases need a pair of each kind to alias.
  PutStream(m.storage.Get(), u"BigOne", std::string(5000, 'a'));
  PutStream(m.storage.Get(), u"BigTwo", std::string(6000, 'b'));
  PutStream(m.storage.Get(), u"SmallOne", std::string(100, 'c'));
  PutStream(m.storage.Get(), u"SmallTwo", std::string(200, 'd'));
  IStorage* sub = nullptr;
  ASSERT_EQ(m.storage->CreateStorage(u"Sub", 0x1012, 0, 0, &sub), S_OK);
  PutStream(sub, u"Inner", "in");
  sub->_Release();
  ASSERT_EQ(m.storage->Commit(STGC_DEFAULT), S_OK);
  const auto good = m.Bytes();
  {
    // The undamaged bytes must open first, or the refusals below would prove nothing.
    TInterfaceRef<IStorage> stg;
    ASSERT_EQ(OpenBytes(good, stg), S_OK) << "the sound file opens";
    EXPECT_EQ(GetStream(stg.Get(), u"SmallTwo"), std::string(200, 'd'));
  }
  // Located once in the sound file; the damage functions use these offsets on copies of the same
  // layout.
  const std::size_t big1 = EntryOf(good, u"BigOne"), big2 = EntryOf(good, u"BigTwo");
  const std::size_t small1 = EntryOf(good, u"SmallOne"), small2 = EntryOf(good, u"SmallTwo");
  const std::size_t subEntry = EntryOf(good, u"Sub"), root = EntryOf(good, u"Root Entry");
  ASSERT_TRUE(big1 && big2 && small1 && small2 && subEntry && root);
  // Directory links are entry numbers counted from the root, which is entry 0: an entry 640 bytes
  // after the root has index 5. The seven entries fill two sectors at four per sector, so this
  // needs those sectors to lie side by side.
  const std::uint32_t subIndex = static_cast<std::uint32_t>((subEntry - root) / 128);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Within an entry, bytes 68 and 72 hold the left and right sibling, 76 the child, 116 the first
  // sector and 120 the size. In the header, 48 is the first directory sector and 76 the first FAT
  // sector.
  const Case cases[] = {
      {"a child index past the directory", [&](auto& f) { Put32(f, root + 76, 4000); }},
      {"a sibling index past the directory", [&](auto& f) { Put32(f, big1 + 72, 0x7FFFFF); }},
      {"a stream size larger than the file", [&](auto& f) { Put32(f, big1 + 120, 0x7FFFFFF0); }},
      {"a mini stream larger than the file", [&](auto& f) { Put32(f, root + 120, 0x7FFFFFF0); }},
      {"two streams on one sector chain", [&](auto& f) { Put32(f, big2 + 116, Get32(f, big1 + 116)); }},
      {"two small streams on one mini chain", [&](auto& f) { Put32(f, small2 + 116, Get32(f, small1 + 116)); }},
      {"a storage that holds itself", [&](auto& f) { Put32(f, subEntry + 76, subIndex); }},
      {"a sibling pointing back at the storage", [&](auto& f) { Put32(f, big1 + 68, subIndex); Put32(f, big1 + 72, subIndex); }},
      {"a stream chain through the directory", [&](auto& f) { Put32(f, big1 + 116, Get32(f, 48)); }},
      {"a directory chain that loops", [&](auto& f) {
         // The FAT's entry for the first directory sector points at itself.
         const std::uint32_t dir = Get32(f, 48), fat = Get32(f, 76);
         // Sector n starts at 512 * (n + 1), since the header takes the first 512 bytes, and each
         // FAT entry has 4 bytes. With the FAT in sector 0 and the directory in sector 1, the
         // write goes to 512 + 4 = 516. One FAT sector covers 128 sectors, enough for a file this
         // small.
         Put32(f, 512 * (fat + 1) + 4 * dir, dir);
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one damage from hiding another.
    auto bytes = good;
    c.damage(bytes);
    TInterfaceRef<IStorage> stg;
    // Unlike the earlier damage test, this one demands the exact code.
    EXPECT_EQ(OpenBytes(bytes, stg), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_FALSE(stg) << c.what;
  }
}

TEST(OleStorage, CopyToGivesTheSameBytesAndLockBytesGrow) {
  MemStorage a;
  PutStream(a.storage.Get(), u"Contents", std::string(100000, 'z'));
  ASSERT_EQ(a.storage->Commit(STGC_DEFAULT), S_OK);
  MemStorage b;
  ASSERT_EQ(a.storage->CopyTo(0, nullptr, nullptr, b.storage.Get()), S_OK);
  ASSERT_EQ(b.storage->Commit(STGC_DEFAULT), S_OK);
  // Comparing whole files means the layout must depend on the content alone; a time stamp or
  // leftover bytes in a written file would break this.
  EXPECT_EQ(a.Bytes(), b.Bytes());
  // Writing the copy again after a change gives a new, readable file.
  PutStream(b.storage.Get(), u"More", "m");
  ASSERT_EQ(b.storage->Commit(STGC_DEFAULT), S_OK);
  TInterfaceRef<IStorage> back;
  ASSERT_EQ(OpenBytes(b.Bytes(), back), S_OK);
  EXPECT_EQ(GetStream(back.Get(), u"More"), "m");
  EXPECT_EQ(GetStream(back.Get(), u"Contents").size(), 65536u);  // the helper reads 64 KB at most
}

// A stream's whole bytes (GetStream reads 64 KB at most).
std::string WholeStream(IStorage* stg, const char16_t* name) {
  IStream* s = nullptr;
  if (stg->OpenStream(name, nullptr, 0x10, 0, &s) != S_OK) return "<missing>";
  auto ref = TakeRef(s);
  STATSTG st;
  s->Stat(&st, STATFLAG_NONAME);
  // Sized from Stat and then cut to what Read delivered, so a short read shows up as a wrong
  // length.
  std::string r(static_cast<std::size_t>(st.cbSize), '\0');
  ULONG got = 0;
  s->Read(r.data(), static_cast<ULONG>(r.size()), &got);
  r.resize(got);
  return r;
}

// Whether a stream holds these bytes; a failure names the first difference
// rather than printing long streams whole.
::testing::AssertionResult Holds(IStorage* stg, const char16_t* name, const std::string& expect) {
  std::string got = WholeStream(stg, name);
  if (got == expect) return ::testing::AssertionSuccess();
  // Stops at the first differing byte, or at the shorter length when one string begins with the
  // other: "abcd" against "abXd" gives 2.
  std::size_t i = 0;
  while (i < got.size() && i < expect.size() && got[i] == expect[i]) ++i;
  return ::testing::AssertionFailure() << got.size() << " bytes against " << expect.size()
                                       << " expected, first difference at " << i;
}

TEST(OleStorage, StreamsReadFromABlockOrCopiedKeepTheirBytesApart) {
  std::string big(100000, 'z'), small = "tiny";
  // The marks make position matter: the one at 5 lies in the 8 bytes that survive the shortening
  // below, and the one at 99999 shows that the very end arrived.
  big[5] = 'a';
  big[99999] = 'q';
  MemStorage m;
  PutStream(m.storage.Get(), u"Big", big);
  PutStream(m.storage.Get(), u"Small", small);
  ASSERT_EQ(m.storage->Commit(STGC_DEFAULT), S_OK);
  auto file = m.Bytes();

  // Opening with the block locked and unlocked may take different ways to the bytes, but the
  // results must be the same, so both passes share these checks.
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "block locked while opening: copied" : "block shared");
    HGLOBAL h = nullptr;
    TInterfaceRef<IStorage> stg;
    ASSERT_EQ(OpenBytes(file, stg, &h, locked), S_OK);
    // Writing over the block after the open changes no stream.
    std::memset(GlobalLock(h), 0xEE, GlobalSize(h));
    GlobalUnlock(h);
    EXPECT_TRUE(Holds(stg.Get(), u"Big", big));
    EXPECT_TRUE(Holds(stg.Get(), u"Small", small));

    // A copy made now keeps its bytes while the source's stream changes.
    MemStorage copy;
    // The copy has to be made before the write below, because the test is whether that write
    // reaches it.
    ASSERT_EQ(stg->CopyTo(0, nullptr, nullptr, copy.storage.Get()), S_OK);
    IStream* s = nullptr;
    ASSERT_EQ(stg->OpenStream(u"Big", nullptr, 0x12, 0, &s), S_OK);
    auto sRef = TakeRef(s);
    ASSERT_EQ(s->Seek(10, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("XY", 2, nullptr), S_OK);
    std::string changed = big;
    changed.replace(10, 2, "XY");
    EXPECT_TRUE(Holds(stg.Get(), u"Big", changed));
    EXPECT_TRUE(Holds(copy.storage.Get(), u"Big", big));

    // Shortened, then grown again: the regained bytes are zeros, not the old ones.
    ASSERT_EQ(s->SetSize(8), S_OK);
    ASSERT_EQ(s->SetSize(12), S_OK);
    EXPECT_TRUE(Holds(stg.Get(), u"Big", big.substr(0, 8) + std::string(4, '\0')));
    // A write past the end leaves zeros in the gap.
    ASSERT_EQ(s->Seek(20, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("E", 1, nullptr), S_OK);
    // The write at 20 makes the stream 21 bytes long: 8 old ones, 12 zeros at 8 to 19 and the E.
    // Four of the zeros come from the regrowth and eight from the gap.
    EXPECT_TRUE(Holds(stg.Get(), u"Big", big.substr(0, 8) + std::string(12, '\0') + "E"));

    // Both commit into readable files with what each holds.
    ASSERT_EQ(copy.storage->Commit(STGC_DEFAULT), S_OK);
    TInterfaceRef<IStorage> back;
    ASSERT_EQ(OpenBytes(copy.Bytes(), back), S_OK);
    EXPECT_TRUE(Holds(back.Get(), u"Big", big));
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
    // The storage commits into the block it was opened from, which was filled with 0xEE above. A
    // readable result means that the commit wrote the complete file again, including Small, which
    // nobody had changed.
    ASSERT_EQ(OpenBytes(BlockBytes(h), back), S_OK);
    EXPECT_TRUE(Holds(back.Get(), u"Big", big.substr(0, 8) + std::string(12, '\0') + "E"));
    EXPECT_TRUE(Holds(back.Get(), u"Small", small));
  }
}

TEST(OleStorage, FilesOnDiskAreReadOnceAndRecognisedByTheirSignature) {
  std::string name = TempName("disk.stg"), text = TempName("plain.txt");
  std::u16string wname = Utf8ToUnicode(name), wtext = Utf8ToUnicode(text);
  std::string big(70000, 'k');
  big[69999] = 'z';
  {
    IStorage* stg = nullptr;
    ASSERT_EQ(StgCreateDocfile(wname.c_str(), 0x1012, 0, &stg), S_OK);
    // Released at the closing brace, so the storage is let go before the file is examined by name.
    auto ref = TakeRef(stg);
    PutStream(stg, u"Big", big);
    ASSERT_EQ(stg->Commit(STGC_DEFAULT), S_OK);
  }
  // Eleven bytes are more than the 8-byte signature, so the refusal below rests on the content and
  // not on the file being too short.
  WriteFile(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  EXPECT_EQ(StgIsStorageFile(wname.c_str()), S_OK);
  // An ordinary file is a plain "no" with S_FALSE; a missing one is an error, as the next line
  // shows.
  EXPECT_EQ(StgIsStorageFile(wtext.c_str()), S_FALSE);
  EXPECT_EQ(StgIsStorageFile(u"/nonexistent/velt.stg"), STG_E_FILENOTFOUND);
  IStorage* stg = nullptr;
  ASSERT_EQ(StgOpenStorage(wname.c_str(), nullptr, 0x10, nullptr, 0, &stg), S_OK);
  auto ref = TakeRef(stg);
  WriteFile(name, {});  // the file changes after the open: the storage keeps what it read
  EXPECT_TRUE(Holds(stg, u"Big", big));
  std::remove(name.c_str());
  std::remove(text.c_str());
}

TEST(OleStorage, LockBytesShowZerosWhereNothingWasWritten) {
  ILockBytes* lb = nullptr;
  ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE_, &lb), S_OK);
  auto ref = TakeRef(lb);
  HGLOBAL h = nullptr;
  // Fetched before the writes and used after them: the handle must stay the same while the block
  // grows.
  ASSERT_EQ(GetHGlobalFromILockBytes(lb, &h), S_OK);
  ASSERT_EQ(lb->WriteAt(0, "abc", 3, nullptr), S_OK);
  ASSERT_EQ(lb->WriteAt(5000, "d", 1, nullptr), S_OK);  // past the end: a gap
  ASSERT_EQ(lb->WriteAt(7000, "e", 1, nullptr), S_OK);
  STATSTG st;
  ASSERT_EQ(lb->Stat(&st, STATFLAG_NONAME), S_OK);
  // The size is the end of the furthest write, 7000 + 1, not the count of the 5 bytes written.
  EXPECT_EQ(st.cbSize, 7001u);
  // The whole block goes out when saved: the gaps and the block's slack read as zeros.
  auto block = BlockBytes(h);
  ASSERT_GE(block.size(), 7001u);
  // The first gap covers 3 to 4999, which is 4997 zeros, and the second 5001 to 6999, which is
  // 1999.
  std::string expect = "abc" + std::string(4997, '\0') + "d" + std::string(1999, '\0') + "e";
  // The allocation may be larger than 7001 bytes; the expected text is padded so that this slack
  // is compared as well.
  expect.resize(block.size(), '\0');
  EXPECT_EQ(std::string(block.begin(), block.end()), expect);
  ASSERT_EQ(lb->SetSize(3), S_OK);
  ASSERT_EQ(lb->SetSize(10), S_OK);
  block = BlockBytes(h);
  // Bytes 3 to 9 must be zeros and not the old content, and the block itself must have shrunk to
  // exactly 10 bytes.
  EXPECT_EQ(std::string(block.begin(), block.end()), "abc" + std::string(7, '\0'));
  char out[8] = {};
  ULONG got = 0;
  ASSERT_EQ(lb->ReadAt(8, out, 8, &got), S_OK);
  // Eight bytes are asked for at offset 8 of 10; the read stops at the end with 2 and still
  // reports success, so callers must look at the count.
  EXPECT_EQ(got, 2u);
}

}  // namespace
