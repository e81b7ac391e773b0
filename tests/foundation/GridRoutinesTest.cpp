/*
 * Checks small grid helpers by direct calls: bit operations, column names, masks, key filtering,
 * hit testing, rotated sizes, number parsing and files. Most tests walk a table of inputs with
 * expected results, and print the input when a row fails. Routines that return through reference
 * parameters get fresh locals for each row. Three tests change state of the whole process, namely
 * the Ctrl key, the system code page and TMPDIR, and each puts it back so that later tests start
 * from the usual state.
 */
#include "foundation/GridRoutines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Controls.h"
#include "platform/windows/WinApi.h"

using namespace velt;
using plat::DWORD;
using plat::UnicodeString;

// Bits count from 0 at the low end. Setting a bit already set or clearing one already clear leaves
// the word as it was. TestBit takes the bit number modulo 32, so 33 looks at bit 1, which 0x2 has
// set.
TEST(GridRoutinesTest, WordBits) {
  EXPECT_EQ(IncludeBit(0, 0), 1u);
  EXPECT_EQ(IncludeBit(0, 31), 0x80000000u);
  EXPECT_EQ(IncludeBit(0x10, 4), 0x10u);
  EXPECT_EQ(ExcludeBit(0xFFFFFFFFu, 31), 0x7FFFFFFFu);
  EXPECT_EQ(ExcludeBit(0x5, 1), 0x5u);
  EXPECT_TRUE(TestBit(0x80000000u, 31));
  EXPECT_TRUE(TestBit(0x2, 33));  // n mod 32
  EXPECT_FALSE(TestBit(0x2, 2));
}

// Bit 37 lies in word 37 / 32 = 1 at position 37 % 32 = 5. Three words hold bits 0 to 95, so 96 is
// the first index out of range. Here, unlike in TestBit, an index out of range raises an exception
// instead of wrapping.
TEST(GridRoutinesTest, BitArrays) {
  std::array<DWORD, 3> bits{};
  EXPECT_FALSE(BitArraySet(bits, 37));
  EXPECT_TRUE(BitArraySet(bits, 37));  // returns the previous value
  EXPECT_EQ(bits[1], 1u << 5);
  EXPECT_TRUE(BitArrayTest(bits, 37));
  EXPECT_FALSE(BitArrayTest(bits, 36));
  EXPECT_THROW(BitArraySet(bits, 96), plat::EListError);
  EXPECT_THROW(BitArrayTest(bits, -1), plat::EListError);
}

TEST(GridRoutinesTest, SetBitRangeMatchesSettingBitsOneByOne) {
  // Last starts two below First, so each round also tries an empty range. The steps of 3 and 5
  // make the ends fall at many places within the words, with ranges inside one word and across two
  // or three.
  for (int first = 0; first < 96; first += 3)
    for (int last = first - 2; last < 96; last += 5) {
      // Bits 20 and 66 are set beforehand, which shows that SetBitRange adds to the array and
      // keeps what lies outside the range.
      std::array<DWORD, 3> got{0x00100000u, 0, 0x4u}, want = got;
      SetBitRange(got, first, last);
      for (int i = first; i <= last; ++i)
        want[i / 32] |= 1u << (i % 32);
      ASSERT_EQ(got, want) << first << ".." << last;
    }
  std::array<DWORD, 2> bits{};
  // Two words end at bit 63, so a range up to 64 is one bit too long.
  EXPECT_THROW(SetBitRange(bits, 10, 64), plat::EListError);
  SetBitRange(bits, 100, 5);  // Last < First: nothing, not even a range check
  EXPECT_EQ(bits[0], 0u);
}

// Positions count from 1, and 0 means not found. In "xabyab" the pairs start at 2 and 5, so a
// search from 3 skips the first and one from 6 finds nothing. A start of 0 is accepted, a start
// past the end finds nothing, and so does an empty search text.
TEST(GridRoutinesTest, PositionsAndCommas) {
  EXPECT_EQ(CharPos('c', "abcabc"), 3);
  EXPECT_EQ(CharPos('z', "abc"), 0);
  EXPECT_EQ(CharPos('a', ""), 0);
  EXPECT_EQ(PosFrom(u"ab", u"xabyab", 1), 2);
  EXPECT_EQ(PosFrom(u"ab", u"xabyab", 3), 5);
  EXPECT_EQ(PosFrom(u"ab", u"xabyab", 6), 0);
  EXPECT_EQ(PosFrom(u"ab", u"xabyab", 99), 0);
  EXPECT_EQ(PosFrom(u"", u"xab", 1), 0);
  EXPECT_EQ(PosFrom(u"单元", u"合并单元格", 0), 3);
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(Max(3, -4), 3);
  EXPECT_EQ(RemoveCommas("1,234,567.5"), "1234567.5");
}

// Columns count from 0, but the letters work like a base 26 number with digits 1 to 26 and no
// zero. "XFD" is 24 * 676 + 6 * 26 + 4 = 16384, less one gives 16383. A text that gives no column
// returns -1, and a negative column gives an empty text.
TEST(GridRoutinesTest, ColumnLetters) {
  struct {
    int col;
    const char* text;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (auto& c : cases) {
    EXPECT_EQ(ColToColText(c.col), c.text);
    EXPECT_EQ(ColTextToCol(c.text), c.col);
  }
  EXPECT_EQ(ColToColText(-1), "");
  EXPECT_EQ(ColTextToCol("ab"), 27);
  EXPECT_EQ(ColTextToCol(""), -1);
  EXPECT_EQ(ColTextToCol("ZZZZZZZZZZ"), -1);  // too large for an int
  EXPECT_EQ(ColTextToCol("FXSHRXX"), 2147483647);
  EXPECT_EQ(ColTextToCol("FXSHRXY"), -1);
  EXPECT_EQ(ColTextToCol("1"), -16);  // characters are not checked: '1' - 64 - 1
  // A step of 7 shares no factor with 26, so the last letter takes all 26 values, and 20000
  // reaches well into the three-letter names.
  for (int col = 0; col < 20000; col += 7)
    ASSERT_EQ(ColTextToCol(ColToColText(col)), col);
  // The largest int is the hard case for this direction: the letters stand for the column plus
  // one, and 2147483648 no longer fits in an int.
  EXPECT_EQ(ColToColText(2147483647), "FXSHRXX");
}

// The two parts are judged separately, and -1 marks the one that is missing or malformed. "C7x"
// keeps column 2 though its row is spoilt, and "12" has a row without a column. Row 0 is accepted,
// while a row too large for an int gives -1.
TEST(GridRoutinesTest, ParseColRow) {
  struct {
    const char* name;
    int col, row;
  } cases[] = {
      {"B12", 1, 12}, {"b12", 1, 12}, {"AA1", 26, 1}, {"C7x", 2, -1}, {"12", -1, 12},
      {"C", 2, -1},   {"", -1, -1},   {"A0", 0, 0},   {"A99999999999", 0, -1}, {"A-1", 0, -1},
  };
  for (auto& c : cases) {
    // 99 is expected in no row, so an output that ParseColRow left unset would show.
    int col = 99, row = 99;
    ParseColRow(c.name, col, row);
    EXPECT_EQ(col, c.col) << c.name;
    EXPECT_EQ(row, c.row) << c.name;
  }
}

// The mask must cover the whole text. What stands before the first '*' is tied to the start and
// what follows the last one to the end, so "a*b" matches "aXbXb" by its final b. "ab*bcd" needs at
// least five characters and fails on "abcd".
TEST(GridRoutinesTest, MatchStr) {
  struct {
    const char* s;
    const char* mask;
    bool want;
  } cases[] = {
      {"report.txt", "re*.t?t", true},
      {"report.tx", "re*.t?t", false},
      {"abc", "abcd", false},
      {"abc", "a?c", true},
      {"abc", "A?c", false},  // case counts
      {"", "*", true},
      {"anything", "*", true},
      {"anything", "**", true},
      {"abcabc", "*bc", true},
      {"abcab", "*bc", false},
      {"abXcdYef", "ab*cd*ef", true},
      {"abcdef", "ab*cd*ef", true},
      {"abcef", "ab*cd*ef", false},
      {"abcd", "ab*bcd", false},  // the parts may not overlap
      {"aXbXb", "a*b", true},
      {"cdcd", "*cd*cd", true},
      {"cd", "*cd*cd", false},
      {"", "", true},
      {"a", "", false},
      // WildChar inside the parts around and between the runs.
      {"abXcde", "a?*c?e", true},
      {"abXcd", "a?*c?e", false},
      {"xaYbz", "*a?b*", true},
      {"xabz", "*a?b*", false},
      {"a", "a?*", false},  // the head needs two characters
      {"ab", "*?b", true},
      {"b", "*?b", false},   // the tail needs two characters
      {"aXbYb", "a*?b", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(MatchStr(c.s, c.mask, '?', '*'), c.want) << c.s << " / " << c.mask;
}

namespace {
// One key press: the text and selection before it, the key, the rules of the cell, and whether the
// key gets through.
struct KeyCase {
  const char16_t* text;
  // The selection start counts from 0, and a length of 0 is a plain caret. Selected characters
  // count as replaced by the key.
  int selStart, selLength;
  char16_t key;
  TValueType type;
  // Most digits allowed after the decimal point; 0 sets no limit.
  int digits;
  // Lets a vtFloat text take a point in front of its first digit, as in ".31".
  bool leadingDot;
  bool passes;
};
}  // namespace

// The caret decides as much as the text does. With "3.14" and two decimals, a 5 typed at 1 gives
// "35.14" and passes. At 2 it would give "3.514", with three decimals, and is refused. Selecting
// the 4 first makes room for it.
TEST(GridRoutinesTest, MxFormatKeyPress) {
  KeyCase cases[] = {
      // Control keys and formulas.
      {u"12", 2, 0, 8, vtWord, 0, false, true},
      {u"12", 2, 0, 27, vtWord, 0, false, true},
      {u"", 0, 0, u'=', vtWord, 0, false, true},
      {u"=A1", 3, 0, u'x', vtInteger, 0, false, true},
      {u"=A1", 3, 0, u'=', vtInteger, 0, false, false},
      {u"==", 2, 0, u'x', vtInteger, 0, false, false},
      {u"12", 0, 0, u'=', vtInteger, 0, false, true},  // starts a formula
      {u"12", 1, 0, u'=', vtInteger, 0, false, false},
      {u"abc", 1, 0, u'x', vtString, 0, false, true},
      {u"=A1", 3, 0, u'=', vtString, 0, false, true},   // not a formula key, but any key for text
      {u"==1", 0, 0, u'=', vtInteger, 0, false, false},  // the text already begins with "="
      {u"12", 0, 2, u'=', vtWord, 0, false, true},
      {u"5", 0, 0, u'.', vtNegFloat, 0, false, true},
      {u"", 0, 0, u'.', vtNegFloat, 0, true, false},  // an empty text takes only "-" or "="
      {u"", 0, 0, u'x', vtChineseDate, 0, false, true},
      // Allowed keys by type.
      {u"1", 1, 0, u'5', vtWord, 0, false, true},
      {u"", 0, 0, u'-', vtWord, 0, false, false},
      {u"", 0, 0, u'-', vtInteger, 0, false, true},
      {u"", 0, 0, u'.', vtInteger, 0, true, false},
      {u"", 0, 0, u'5', vtNegInt, 0, false, false},
      {u"", 0, 0, u'-', vtNegInt, 0, false, true},
      {u"-", 1, 0, u'5', vtNegInt, 0, false, true},
      {u"", 0, 0, u'+', vtNegFloat, 0, false, false},
      {u"", 0, 0, u'+', vtPosFloat, 0, false, true},
      {u"1", 1, 0, u'-', vtPosFloat, 0, false, false},
      {u"1", 1, 0, u'x', vtCurrency, 0, false, false},
      {u"", 0, 0, u'+', vtChineseShortCurr, 0, false, true},
      // Signs: only at the start, and only one.
      {u"12", 2, 0, u'-', vtInteger, 0, false, false},
      {u"12", 0, 2, u'-', vtInteger, 0, false, true},
      {u"12", 0, 0, u'-', vtInteger, 0, false, true},
      {u"-12", 0, 0, u'+', vtInteger, 0, false, false},
      {u"-12", 0, 1, u'+', vtInteger, 0, false, true},
      // Decimal point.
      {u"3.1", 3, 0, u'.', vtFloat, 0, false, false},
      {u"31", 0, 0, u'.', vtFloat, 0, false, false},
      {u"31", 0, 0, u'.', vtFloat, 0, true, true},
      {u"31", 1, 0, u'.', vtPercent, 0, false, true},
      {u".5", 0, 0, u'.', vtFloat, 0, true, false},  // a leading point allowed, a second one not
      {u"3.1", 3, 0, u'.', vtPosFloat, 0, false, false},  // one point for every decimal type
      {u"3.1", 3, 0, u'.', vtNegFloat, 0, false, false},
      {u"5", 0, 0, u'.', vtPosFloat, 0, false, true},  // no AllowLeadingDot needed here
      {u"5", 0, 0, u'.', vtNegFloat, 0, false, true},
      {u"", 0, 0, u'.', vtNegFloat, 0, true, false},  // an empty text takes only "-" or "="
      {u"5", 0, 0, u'.', vtCurrency, 0, false, false},
      // Digits after the point.
      {u"3.14", 4, 0, u'5', vtFloat, 2, false, false},
      {u"3.14", 1, 0, u'5', vtFloat, 2, false, true},
      {u"3.14", 2, 0, u'5', vtFloat, 2, false, false},
      {u"3.14", 3, 1, u'5', vtFloat, 2, false, true},  // a selection is replaced
      {u"3.1", 3, 0, u'5', vtFloat, 2, false, true},
      {u"3.14", 4, 0, u'5', vtFloat, 0, false, true},
      {u"3.14", 4, 0, u'5', vtPosFloat, 2, false, false},
      {u"3.14", 4, 0, u'5', vtChineseCurrency, 2, false, false},
      {u"3.14", 4, 0, u'5', vtInteger, 2, false, true},
  };
  for (auto& c : cases) {
    char16_t key = c.key;
    // The key goes in by reference: a refused key comes back as 0, an accepted one unchanged. The
    // copy keeps the table's own value for the comparison.
    MxFormatKeyPress(c.text, c.selStart, c.selLength, key, c.type, c.digits, c.leadingDot);
    EXPECT_EQ(key, c.passes ? c.key : 0) << plat::UnicodeToUtf8(c.text) << " key " << char(c.key) << " type "
                                         << int(c.type) << " sel " << c.selStart << "+" << c.selLength;
  }
}

// A flat line contains no point, since the right and bottom edges of a rectangle are excluded, so
// it has to be grown before the test. The line at y = 5 takes y = 3 but not 7, which fits a range
// of 3 up to but excluding 7.
TEST(GridRoutinesTest, PtNearRect) {
  plat::TRect line(10, 5, 20, 5);
  EXPECT_TRUE(PtNearRect(line, {15, 6}));
  EXPECT_TRUE(PtNearRect(line, {15, 3}));
  EXPECT_FALSE(PtNearRect(line, {15, 7}));
  EXPECT_TRUE(PtNearRect(line, {9, 5}));
  EXPECT_FALSE(PtNearRect(line, {8, 5}));
  EXPECT_TRUE(PtNearRect(line, {20, 5}));
  EXPECT_FALSE(PtNearRect(line, {21, 5}));  // right edge excluded after growing
  plat::TRect vertical(7, 0, 7, 10);
  EXPECT_TRUE(PtNearRect(vertical, {8, 4}));
  EXPECT_FALSE(PtNearRect(vertical, {9, 4}));
  EXPECT_TRUE(PtNearRect(plat::TRect(0, 0, 10, 10), {10, 10}));
}

namespace {
// Presses or releases a key and lets the message loop take the input, so
// that GetKeyState sees it.
void SetKey(int vk, bool down) {
  plat::InjectKey(vk, down);
  plat::MSG m;
  while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE))
    plat::DispatchMessage(&m);
}
}  // namespace

// Positions are passed in screen coordinates, hence the 100 and 50 added to each row. Corners win
// over edges: (3, 3) is in both the left and the top band and gives 13, neither 10 nor 12. A point
// beyond the control, such as x = -9, still counts for the nearest edge.
TEST(GridRoutinesTest, BorderHitTestZones) {
  // A 40 x 30 control at (100, 50) on the screen with a 3-pixel frame: the
  // bands are x <= 3, x >= 37, y <= 3 and y >= 27 in client coordinates.
  plat::TControl ctl(nullptr);
  ctl.SetBounds(100, 50, 40, 30);
  struct {
    int x, y, code;
  } cases[] = {
      {0, 0, 13},   {3, 3, 13},   {4, 3, 12},   {36, 3, 12},  {37, 3, 14},  {39, 0, 14},
      {0, 4, 10},   {3, 26, 10},  {-9, 10, 10}, {37, 4, 11},  {45, 26, 11},
      {3, 27, 16},  {4, 27, 15},  {36, 29, 15}, {37, 27, 17}, {39, 29, 17},
      {4, 4, 1},    {36, 26, 1},  {20, 15, 1},
  };
  for (auto& c : cases)
    EXPECT_EQ(BorderHitTest(&ctl, 100 + c.x, 50 + c.y, 3), c.code) << c.x << "," << c.y;
  EXPECT_EQ(BorderHitTest(&ctl, 120, 65, 0), 1);
  EXPECT_EQ(BorderHitTest(&ctl, 100, 65, 0), 10);  // a zero border still has its edge line

  // With Ctrl held the inside is the caption (the control can be dragged);
  // the frame stays as it was.
  SetKey(plat::VK_CONTROL, true);
  EXPECT_EQ(BorderHitTest(&ctl, 120, 65, 3), 2);
  EXPECT_EQ(BorderHitTest(&ctl, 100, 50, 3), 13);
  EXPECT_EQ(BorderHitTest(&ctl, 120, 79, 3), 15);
  // Key state outlives the test, so Ctrl must be released here; otherwise later hit tests would
  // find a caption inside the control.
  SetKey(plat::VK_CONTROL, false);
  EXPECT_EQ(BorderHitTest(&ctl, 120, 65, 3), 1);

  EXPECT_THROW(BorderHitTest(nullptr, 0, 0, 3), plat::EArgumentException);
}

// Width and height are replaced by those of the box around the turned rectangle, and the offsets
// tell where its original top-left corner lies in that box. At 90 degrees 100 x 20 becomes 20 x
// 100 with offset (0, 100), the corner now at the bottom. 2147483640 leaves 120 modulo 360, hence
// the equal rows.
TEST(GridRoutinesTest, RotateRectBounds) {
  struct {
    int w, h, angle;
    int width, height, offX, offY;
  } cases[] = {
      {100, 20, 0, 100, 20, 0, 0},      {100, 20, 90, 20, 100, 0, 100}, {100, 20, 180, 100, 20, 100, 20},
      {100, 20, 270, 20, 100, 20, 0},   {100, 20, 45, 85, 85, 0, 71},   {100, 20, -90, 20, 100, 20, 0},
      {100, 20, 360, 100, 20, 0, 0},
      // Worked by hand: the corners (14,-14) (85,57) (71,71) at 45 degrees,
      // (10,-17) (97,33) (87,50) at 30, (14,14) (-57,85) (-71,71) at 135.
      {100, 20, 30, 97, 67, 0, 50},     {100, 20, 135, 85, 85, 71, 85},
      // The far corner's distance is exact here: 3-4-5 turned by 90.
      {3, 4, 90, 4, 3, 0, 3},           {3, 4, 180, 3, 4, 3, 4},
      // Huge angles turn like their remainder mod 360, without overflow.
      {100, 20, 2147483640, 67, 97, 50, 97},  {100, 20, 120, 67, 97, 50, 97},
  };
  for (auto& c : cases) {
    int w = c.w, h = c.h, ox = -1, oy = -1;
    RotateRectBounds(w, h, c.angle, ox, oy);
    EXPECT_EQ(w, c.width) << c.angle;
    EXPECT_EQ(h, c.height) << c.angle;
    EXPECT_EQ(ox, c.offX) << c.angle;
    EXPECT_EQ(oy, c.offY) << c.angle;
    int gx = -1, gy = -1;
    // Despite its name this returns the offsets, not the size, and they must agree with those from
    // RotateRectBounds.
    GetRotatedSize(c.w, c.h, c.angle, gx, gy);
    EXPECT_EQ(gx, c.offX);
    EXPECT_EQ(gy, c.offY);
  }
  // An empty rectangle is not turned: even at 90 degrees the height stays 30 and does not become
  // the width. The offsets are still written, as 0.
  int w = 0, h = 30, ox = 5, oy = 5;
  RotateRectBounds(w, h, 90, ox, oy);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(ox, 0);
  EXPECT_EQ(oy, 0);
}

TEST(GridRoutinesTest, DeleteFileAndFreeAndNil) {
  // The Chinese file name makes the test depend on a correct conversion between UTF-16 and the
  // UTF-8 path.
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/velt_删除测试.tmp";
  // The unnamed stream closes at the end of the statement, so the file is complete and no longer
  // open when it is deleted.
  std::ofstream(path) << "x";
  UnicodeString name = plat::Utf8ToUnicode(path);
  EXPECT_TRUE(DeleteFile(name));
  EXPECT_FALSE(DeleteFile(name));  // already gone
  EXPECT_FALSE(DeleteFile(u""));

  // Reports its destruction through an outside flag, because the object itself can no longer be
  // asked once it is gone.
  struct Probe {
    bool* destroyed;
    ~Probe() { *destroyed = true; }
  };
  bool destroyed = false;
  Probe* p = new Probe{&destroyed};
  FreeAndNilObject(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(destroyed);
  FreeAndNilObject(p);  // nil is fine

  void* block = std::malloc(16);
  // The block comes from malloc because the release must match the allocation; new would not do
  // here.
  FreeCellNameData(block);  // released with the memory manager (checked under ASan)
  FreeColumnNameData(std::malloc(8));
  FreeCellNameData(nullptr);
}

namespace {
// Sets the system code page for one test and restores it.
class CodePage {
 public:
  // The old code page is read in the initializer, before the body changes it.
  explicit CodePage(int cp) : saved_(plat::GetSystemCodePage()) { plat::SetSystemCodePage(cp); }
  // As a destructor this also runs when a failed ASSERT leaves the test early.
  ~CodePage() { plat::SetSystemCodePage(saved_); }

 private:
  int saved_;
};
}  // namespace

// The result is a single byte, so a character that takes two bytes in code page 936 becomes '*',
// just like one the code page lacks. Each block ends the life of its CodePage before the next one
// starts.
TEST(GridRoutinesTest, WideCharToAnsiCharUsesTheSystemCodePage) {
  {
    CodePage cp(936);
    EXPECT_EQ(WideCharToAnsiChar(u'A'), 'A');
    EXPECT_EQ(WideCharToAnsiChar(u'中'), '*');  // U+4E2D: not its low byte '-'
    EXPECT_EQ(WideCharToAnsiChar(u'\uF8F5'), '*');
  }
  {
    CodePage cp(1252);
    EXPECT_EQ(WideCharToAnsiChar(u'\u00E9'), '\xE9');
    EXPECT_EQ(WideCharToAnsiChar(u'\u20AC'), '\x80');  // the euro sign has a byte of its own
    EXPECT_EQ(WideCharToAnsiChar(u'\u0141'), '*');     // L with stroke: not in 1252 (low byte 'A')
  }
}

TEST(GridRoutinesTest, TextToFloatDef) {
  // Currency counts in ten-thousandths, so 12.5 is 125000 raw. The default of -1 raw equals no
  // parsed result in the table and therefore marks a text that was refused.
  const plat::Currency def = plat::Currency::FromRaw(-1);
  struct {
    const char* text;
    std::int64_t raw;
  } cases[] = {
      {"12.5", 125000}, {"-0.25", -2500}, {"100", 1000000}, {"1.23456", 12346}, {"1.23455", 12346},
      {"abc", -1},      {"", -1},         {"1,234", -1},    {"1e3", 10000000},
  };
  for (auto& c : cases)
    EXPECT_EQ(TextToFloatDef(c.text, def).GetRaw(), c.raw) << c.text;
  // A thousands separator makes the parse fail, as "1,234" shows, so callers must strip commas
  // first.
  EXPECT_EQ(TextToFloatDef(RemoveCommas("1,234.5"), def).GetRaw(), 12345000);
}

TEST(GridRoutinesTest, GetTempFileNameGivesAUsableUniquePath) {
  const char* old = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
  // pointer only tells whether the variable was set.
  std::string saved = old ? old : "";
  // The process id keeps test runs at the same time out of each other's directory.
  std::string dir = std::string("/tmp/velt_用户_") + std::to_string(::getpid());
  std::string mk = "mkdir -p '" + dir + "'";
  ASSERT_EQ(std::system(mk.c_str()), 0);
  ::setenv("TMPDIR", dir.c_str(), 1);

  // Both names are taken before either file exists, so they must differ by themselves and not by
  // looking for a free name.
  UnicodeString a = GetTempFileName(), b = GetTempFileName();
  EXPECT_NE(a, b);
  std::string pa = plat::UnicodeToUtf8(a);
  EXPECT_EQ(pa.rfind(dir + "/{", 0), 0u) << pa;
  // One slash, 38 characters for a GUID in braces and 4 for ".tmp".
  EXPECT_EQ(pa.size(), dir.size() + 1 + 38 + 4) << pa;
  EXPECT_EQ(pa.substr(pa.size() - 5), "}.tmp");
  { std::ofstream(pa) << "grid"; }
  EXPECT_TRUE(plat::FileExists(a));
  // The file has to go before the directory, since rmdir removes only empty ones.
  EXPECT_TRUE(DeleteFile(a));

  // A variable that was not set is removed again, because an empty TMPDIR is not the same as none.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ::rmdir(dir.c_str());
  EXPECT_EQ(plat::UnicodeToUtf8(GetTempFileName()).rfind(plat::UnicodeToUtf8(plat::GetTempPath()), 0), 0u);
}
