// Metafile bytes: EMF images read by playing their records, written and read
// back equal; Windows metafile records both ways; untrusted bytes (short,
// lying sizes, unknown records); outside readers of what is written.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "GdiTestUtil.h"
#include "support/PdfTools.h"

using namespace plat;
using namespace gditest;

namespace {

// EMF records written by hand, as another program writes them.
struct Emf {
  // The file as built so far. The constructor puts the header first, the calls append records in
  // playing order, and Finish closes it, so offsets into the header stay fixed.
  std::vector<BYTE> B;
  // Counts the header and the end record too, as the header's record count has to.
  size_t Records = 0;
  void Put32(uint32_t V) { B.insert(B.end(), reinterpret_cast<BYTE*>(&V), reinterpret_cast<BYTE*>(&V) + 4); }
  // The size covers the type and size words themselves: three words of data make 8 + 12 = 20
  // bytes.
  void Record(uint32_t Type, std::initializer_list<uint32_t> Words) {
    Put32(Type), Put32(uint32_t(8 + 4 * Words.size()));
    for (uint32_t w : Words) Put32(w);
    ++Records;
  }
  Emf() {
    // A 100 x 100 pixel picture of a device of 96 dpi (frame 0..2645 in 0.01 mm).
    Put32(1), Put32(108);
    for (uint32_t v : {0u, 0u, 99u, 99u, 0u, 0u, 2645u, 2645u}) Put32(v);
    // The signature lands at offset 40. The two zeros at 48 and 52 hold the places of the byte and
    // record counts, which are known only in Finish.
    Put32(0x464D4520), Put32(0x10000), Put32(0), Put32(0);
    // Slot 0 belongs to the picture itself, so four handles leave slots 1 to 3 for objects.
    Put32(4);  // handles
    Put32(0), Put32(0), Put32(0);
    // The device is 960 pixels over 254 mm, which is 10 inches, hence 96 dpi; the last two words
    // give the same size in micrometres.
    for (uint32_t v : {960u, 960u, 254u, 254u, 0u, 0u, 0u, 254000u, 254000u}) Put32(v);
    Records = 1;
  }
  void Text(int X, int Y, const std::u16string& T) {
    // The fixed part is 76 bytes and the characters are padded to a multiple of four: five
    // characters take 10 bytes, padded to 12, so the record is 88 long.
    const uint32_t len = 76 + uint32_t((T.size() * 2 + 3) / 4 * 4);
    Put32(84), Put32(len);
    for (uint32_t v : {0u, 0u, 0u, 0u, 1u}) Put32(v);
    Put32(0), Put32(0);  // scales
    // The 76 is where the characters start, counted from the start of the record, and the 0 after
    // it is the options.
    Put32(uint32_t(X)), Put32(uint32_t(Y)), Put32(uint32_t(T.size())), Put32(76), Put32(0);
    for (uint32_t v : {0u, 0u, 0u, 0u, 0u}) Put32(v);
    const size_t at = B.size();
    // The resize fills with zeros, so the padding after the characters has known bytes and
    // comparisons of whole files hold.
    B.resize(at + (len - 76));
    std::memcpy(B.data() + at, T.data(), T.size() * 2);
    ++Records;
  }
  void Font(uint32_t Slot, const LOGFONTW& Lf) {
    // 92 bytes is the whole LOGFONTW: 28 bytes of numbers and flags, then a face name of 32
    // two-byte characters. It is copied as it lies in memory.
    Put32(82), Put32(uint32_t(8 + 4 + 92));
    Put32(Slot);
    B.insert(B.end(), reinterpret_cast<const BYTE*>(&Lf), reinterpret_cast<const BYTE*>(&Lf) + 92);
    ++Records;
  }
  // Call it once, after the last record: each call appends an end record. That record goes in
  // before the counts are taken, so both include it; its last word repeats its own size, 20.
  std::vector<BYTE> Finish() {
    Record(14, {0, 16, 20});
    const uint32_t total = uint32_t(B.size());
    std::memcpy(B.data() + 48, &total, 4);
    const uint32_t n = uint32_t(Records);
    std::memcpy(B.data() + 52, &n, 4);
    return B;
  }
};

std::vector<BYTE> SampleEmf() {
  Emf e;
  e.Record(39, {1, 0, 0x0000FF, 0});       // a red solid brush in slot 1
  e.Record(37, {1});
  // The high bit marks a stock object rather than a slot. Without a pen the rectangle is fill
  // only, so the red tests below see no outline.
  e.Record(37, {0x80000008});              // NULL_PEN
  e.Record(43, {10, 10, 49, 29});          // rectangle, edges included
  e.Record(999, {1, 2, 3});                // unknown: skipped
  e.Record(18, {1});                       // transparent text
  LOGFONTW lf;
  lf.lfHeight = -20;
  // 12 bytes are the five letters and the terminator, two bytes each.
  std::memcpy(lf.lfFaceName, u"Arial", 12);
  e.Font(3, lf);
  e.Record(37, {3});
  e.Text(10, 50, u"Hi 你好");
  return e.Finish();
}

// The first call, without a buffer, only asks for the size; the second must fill exactly that many
// bytes.
std::vector<BYTE> Bits(HENHMETAFILE m) {
  std::vector<BYTE> b(GetEnhMetaFileBits(m, 0, nullptr));
  EXPECT_EQ(GetEnhMetaFileBits(m, UINT(b.size()), b.data()), b.size());
  return b;
}

// The process id keeps test programs running at the same time from writing each other's files.
std::string TempPath(const std::string& Name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + Name)).string();
}

}  // namespace

TEST(MetafileFiles, AnEmfIsPlayedAndItsBytesComeBackEqual) {
  const auto bytes = SampleEmf();
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  // The bytes name the last edge inside the frame, 2645; the header read back gives the edge just
  // past it, 2646.
  EXPECT_EQ(h.rclFrame, RECT(0, 0, 2646, 2646));
  // The unknown record is skipped in playing but has to be kept here with the rest.
  EXPECT_EQ(Bits(m), bytes);
  ImageDC dc(100, 100);
  RECT all(0, 0, 100, 100);
  EXPECT_TRUE(PlayEnhMetaFile(dc, m, &all));
  EXPECT_EQ(dc.At(20, 20), kRed);
  EXPECT_EQ(dc.At(51, 20), RGB(255, 255, 255)) << "the right edge was included, no further";
  EXPECT_EQ(dc.At(48, 28), kRed);
  EXPECT_GT(dc.CountNot(RGB(255, 255, 255), RECT(10, 50, 100, 80)), 30) << "the text";
  // Copies keep the bytes; the file forms write and read them.
  HENHMETAFILE copy = CopyEnhMetaFileW(m, Utf8ToUnicode(TempPath("sample.emf")).c_str());
  ASSERT_NE(copy, nullptr);
  HENHMETAFILE file = GetEnhMetaFileW(Utf8ToUnicode(TempPath("sample.emf")).c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Bits(file), bytes);
  std::remove(TempPath("sample.emf").c_str());
  DeleteEnhMetaFile(file);
  DeleteEnhMetaFile(copy);
  DeleteEnhMetaFile(m);
}

TEST(MetafileFiles, ShortAndLyingBytesAreRefusedOrCutWithoutReadingPastThem) {
  const auto good = SampleEmf();
  // Every prefix: none is a metafile (its size says more than is there).
  for (size_t n = 0; n < good.size(); ++n) {
    HENHMETAFILE m = SetEnhMetaFileBits(UINT(n), good.data());
    EXPECT_EQ(m, nullptr) << n;
    if (m) DeleteEnhMetaFile(m);
  }
  // Each case damages one 32-bit word of a fresh copy. The header is 108 bytes long, so 108 + 4 is
  // the size field of the first record after it.
  auto with = [&](size_t Off, uint32_t V) {
    auto b = good;
    std::memcpy(b.data() + Off, &V, 4);
    return b;
  };
  struct Case {
    const char* Name;
    std::vector<BYTE> Bytes;
    // Whether the bytes are accepted at all. Damage to the header's sizes, signature or boxes
    // refuses them; a bad record or description does not, so those pictures must also survive
    // playing. A record of size zero, for one, must not hold the player in place forever.
    bool Valid;
  } cases[] = {
      {"header size below the minimum", with(4, 40), false},
      {"header size past the total", with(4, 100000), false},
      {"signature", with(40, 0), false},
      {"record size zero", with(108 + 4, 0), true},
      {"record size past the end", with(108 + 4, 0x7FFFFFF0), true},
      {"record size not aligned", with(108 + 4, 26), true},
      {"description past the end", with(64, 0xFFFFFF00), true},
      {"huge description", with(60, 0x40000000), true},
      {"frame wider than an int", with(24, 0x80000000u), false},
      {"frame edge at the largest int", with(32, 0x7FFFFFFFu), false},
      {"bounds taller than an int", with(12, 0x80000000u), false},
  };
  for (const Case& c : cases) {
    HENHMETAFILE m = SetEnhMetaFileBits(UINT(c.Bytes.size()), c.Bytes.data());
    EXPECT_EQ(m != nullptr, c.Valid) << c.Name;
    if (m) {
      ImageDC dc(50, 50);
      RECT all(0, 0, 50, 50);
      // The result is not tested, since a damaged picture may play in part; what matters is that
      // playing ends within the bytes.
      PlayEnhMetaFile(dc, m, &all);
      DeleteEnhMetaFile(m);
    }
  }
}

TEST(MetafileFiles, ARecordedPictureIsWrittenAsAnEmfThatReadsBackTheSame) {
  // The description is two strings, each ended by a null, with one more null closing the list.
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, u"velt\0blocks\0\0");
  RECT r(0, 0, 40, 30);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(rec, &r, red);
  // The brush is deleted while recording goes on, so the picture must keep what it needs of the
  // brush and not lean on the handle.
  DeleteObject(red);
  RECT b(40, 0, 80, 30);
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(rec, &b, blue);
  DeleteObject(blue);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  const auto bytes = Bits(m);
  ASSERT_GT(bytes.size(), 108u);
  HENHMETAFILE back = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Bits(back), bytes);
  std::u16string d(GetEnhMetaFileDescriptionW(back, 0, nullptr), u'\0');
  GetEnhMetaFileDescriptionW(back, UINT(d.size()), d.data());
  // The text holds nulls inside it, so only the first string's four letters are compared.
  EXPECT_EQ(d.substr(0, 4), u"velt");
  ImageDC one(80, 30), two(80, 30);
  RECT all(0, 0, 80, 30);
  PlayEnhMetaFile(one, m, &all);
  PlayEnhMetaFile(two, back, &all);
  EXPECT_EQ(one.At(10, 10), two.At(10, 10));
  EXPECT_EQ(two.At(60, 10), kBlue);
  if (test_support::HaveTool("emf2svg-conv")) {
    const std::string file = TempPath("recorded.emf"), svg = TempPath("recorded.svg");
    // The stream is a temporary, closed at the end of this statement, so the tool started next
    // finds the whole file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(std::system(("emf2svg-conv -i '" + file + "' -o '" + svg + "' >/dev/null 2>&1").c_str()), 0);
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // The fills are drawing records, not a bitmap of the picture.
    EXPECT_EQ(text.find("<image"), std::string::npos);
    EXPECT_NE(text.find("#FF0000"), std::string::npos) << "the red fill";
    EXPECT_NE(text.find("#0000FF"), std::string::npos) << "the blue fill";
    std::remove(file.c_str());
    std::remove(svg.c_str());
  }
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

TEST(MetafileFiles, WindowsMetafileRecordsBothWays) {
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT r(0, 0, 60, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(rec, &r, red);
  DeleteObject(red);
  RECT g(20, 10, 40, 30);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(rec, &g, green);
  DeleteObject(green);
  HENHMETAFILE m = CloseEnhMetaFile(rec);
  std::vector<BYTE> wmf(GetWinMetaFileBits(m, 0, nullptr, MM_ANISOTROPIC, nullptr));
  // 18 bytes is the WMF header alone, nine 16-bit words; more means records were written.
  ASSERT_GT(wmf.size(), 18u);
  ASSERT_EQ(GetWinMetaFileBits(m, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr), wmf.size());
  // These WMF bytes carry no physical size, so the picture's size is handed over beside them.
  METAFILEPICT pict = FramePict(m);
  HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &pict);
  ASSERT_NE(back, nullptr);
  ImageDC one(60, 40), two(60, 40);
  RECT all(0, 0, 60, 40);
  PlayEnhMetaFile(one, m, &all);
  PlayEnhMetaFile(two, back, &all);
  // The same within a pixel: compare away from the colour edges.
  for (POINT p : {POINT(5, 5), POINT(30, 20), POINT(55, 35), POINT(22, 12), POINT(38, 28)})
    EXPECT_EQ(one.At(p.X, p.Y), two.At(p.X, p.Y)) << p.X << "," << p.Y;
  // Short and lying records.
  for (size_t n : {size_t(0), size_t(17), size_t(18), wmf.size() / 2}) {
    // Cut inside the header, right after it, and amid the records: either answer is allowed, but a
    // handle that does come back must be freed.
    HENHMETAFILE x = SetWinMetaFileBits(UINT(n), wmf.data(), nullptr, &pict);
    if (x) DeleteEnhMetaFile(x);
  }
  // The damage goes into a copy because the outside reader below still needs wmf whole.
  auto lying = wmf;
  const uint32_t huge = 0x7FFFFFFF;
  std::memcpy(lying.data() + 18 + 10 + 10, &huge, 4);  // the bitmap record's size
  HENHMETAFILE x = SetWinMetaFileBits(UINT(lying.size()), lying.data(), nullptr, &pict);
  if (x) DeleteEnhMetaFile(x);
  if (test_support::HaveTool("wmf2svg")) {
    // A placeable file for the outside reader.
    const std::string file = TempPath("picture.wmf");
    const std::vector<BYTE> placeable = Placeable(wmf, 60, 40);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(placeable.data()), std::streamsize(placeable.size()));
    const std::string out = test_support::RunCapture("wmf2svg '" + file + "' 2>/dev/null");
    EXPECT_NE(out.find("<svg"), std::string::npos);
    std::remove(file.c_str());
  }
  DeleteEnhMetaFile(back);
  DeleteEnhMetaFile(m);
}

TEST(MetafileFiles, HandWrittenWindowsMetafileRecordsDraw) {
  std::vector<uint16_t> w = {1, 9, 0x300, 0, 0, 2, 0, 0, 0};
  // WMF sizes count 16-bit words and include the three of size and function. Parameters run last
  // to first: the extent is height then width, the rectangle bottom, right, top, left.
  auto rec = [&](uint16_t fn, std::initializer_list<int16_t> params) {
    const uint32_t size = uint32_t(3 + params.size());
    w.push_back(uint16_t(size & 0xFFFF)), w.push_back(uint16_t(size >> 16)), w.push_back(fn);
    for (int16_t p : params) w.push_back(uint16_t(p));
  };
  rec(0x020C, {100, 200});                // window extent 200 x 100
  // A WMF object record names no slot; the object takes the lowest free one, here 0. The colour is
  // two words, low word first, so 0x00FF then 0 is red.
  rec(0x02FC, {0, 0x00FF, 0x0000, 0});    // red brush, slot 0
  rec(0x012D, {0});
  rec(0x041B, {100, 100, 0, 0});          // rectangle (0, 0)-(100, 100): the left half
  rec(0x01F0, {0});
  rec(0x0000, {});
  // The header's size is in words and spans w[3] and w[4]; these 39 words fit the low one, so the
  // high one stays 0.
  w[3] = uint16_t(w.size());
  METAFILEPICT pict;
  pict.xExt = 2 * 2646, pict.yExt = 2646;  // 200 x 100 pixels
  HENHMETAFILE m = SetWinMetaFileBits(UINT(w.size() * 2), reinterpret_cast<const BYTE*>(w.data()), nullptr, &pict);
  ASSERT_NE(m, nullptr);
  ImageDC dc(100, 50);
  RECT all(0, 0, 100, 50);
  PlayEnhMetaFile(dc, m, &all);
  // 200 x 100 units play into 100 x 50 pixels, so the rectangle's right edge at 100 lands on pixel
  // 50: 20 is inside it, 80 outside.
  EXPECT_EQ(dc.At(20, 25), kRed);
  EXPECT_EQ(dc.At(80, 25), RGB(255, 255, 255));
  DeleteEnhMetaFile(m);
}

namespace {
// Records that ask for far more than any target shows: a mapping that
// magnifies a billion times, coordinates at the ends of the range, a dashed
// pen, a hatched brush and a font the size of the mapping, as fuzzing found
// them (a few hundred bytes that grew the player to 2 GB).
std::vector<BYTE> HostileEmf() {
  Emf e;
  // The mapping mode comes first because extents have no effect in the default mode.
  e.Record(17, {8});                                    // MM_ANISOTROPIC
  e.Record(9, {1, 1});                                  // window extent 1 x 1
  // One unit now spans 2^30 device units, so even a coordinate of 4 maps to 2^32, past a 32-bit
  // int.
  e.Record(11, {0x40000000, 0x40000000});               // viewport extent 2^30
  e.Record(39, {1, 2, 0x0000FF, 5});                    // hatched brush (diagonal cross)
  e.Record(37, {1});
  e.Record(38, {2, 1, 1, 0, 0x00FF00});                 // dashed cosmetic pen
  e.Record(37, {2});
  // The corners are one short of the largest int in size, so their width alone overflows 32 bits
  // before any scaling.
  e.Record(43, {0x80000001u, 0x80000001u, 0x7FFFFFFE, 0x7FFFFFFE});
  e.Record(42, {0xFFFF0000u, 0xFFFF0000u, 0x10000, 0x10000});
  e.Record(27, {0x80000001u, 0x80000001u});
  e.Record(54, {0x7FFFFFFE, 0x7FFFFFF0});
  e.Record(3, {0, 0, 0, 0, 3, 0x80000001u, 0, 0x7FFFFFFE, 5, 7, 0x7FFFFFFE});  // polygon
  LOGFONTW lf;
  lf.lfHeight = -0x10000;
  lf.lfWidth = 0x10000;
  // Tenths of a degree: the text runs at 45 degrees, so its huge glyphs cannot be treated as
  // upright boxes.
  lf.lfEscapement = 450;
  std::memcpy(lf.lfFaceName, u"Arial", 12);
  e.Font(3, lf);
  e.Record(37, {3});
  e.Text(0, 0, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789");
  e.Text(-3, -3, u"你好");
  // 48 bytes of region data follow the mode: a 32-byte header and one rectangle of 16. Mode 5
  // replaces the clip.
  e.Record(75, {48, 5, 32, 1, 1, 16, 0x80000001u, 0x80000001u, 0x7FFFFFFE, 0x7FFFFFFE,
                0x80000001u, 0x80000001u, 0x7FFFFFFE, 0x7FFFFFFE});  // clip to everything
  e.Record(43, {0, 0, 1, 1});
  return e.Finish();
}

// The highest resident size so far, in kilobytes on Linux. It never falls, so a difference of two
// readings shows growth even after the memory is freed.
long PeakKilobytes() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

TEST(MetafileFiles, HostileExtentsCostOnlyWhatTheTargetShows) {
  const auto bytes = HostileEmf();
  const long before = PeakKilobytes();
  HENHMETAFILE m = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Bits(m), bytes);
  // Inside the target, reaching past it on all sides, and far larger than it. A full bitmap for
  // the last would take 640 GB at four bytes a pixel, so the work has to be bounded by the 300 x
  // 300 target.
  const RECT places[] = {RECT(0, 0, 24, 24), RECT(-500, -500, 1500, 1500), RECT(0, 0, 400000, 400000)};
  for (const RECT& place : places) {
    ImageDC dc(300, 300);
    PlayEnhMetaFile(dc, m, &place);
    // The target stays usable.
    RECT r(0, 0, 4, 4);
    HBRUSH red = CreateSolidBrush(kRed);
    // The red square lands at the corner only if the picture's mapping and clip did not stay
    // behind on the DC.
    FillRect(dc, &r, red);
    DeleteObject(red);
    EXPECT_EQ(dc.At(2, 2), kRed);
  }
  // Played into a recording, then the recording played.
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  RECT place(0, 0, 100, 100);
  // A recording has no pixels to bound the work, so this takes another road than the images above.
  PlayEnhMetaFile(rec, m, &place);
  HENHMETAFILE again = CloseEnhMetaFile(rec);
  ASSERT_NE(again, nullptr);
  ImageDC dc(100, 100);
  EXPECT_TRUE(PlayEnhMetaFile(dc, again, &place));
  DeleteEnhMetaFile(again);
  DeleteEnhMetaFile(m);
#ifndef VELT_SANITIZED  // the sanitizer keeps freed memory in quarantine
  // The limit is 400 MB above the reading taken before the picture was loaded, over all the plays
  // together.
  EXPECT_LT(PeakKilobytes() - before, 400L * 1024) << "kilobytes more at the peak";
#else
  (void)before;
#endif
}
