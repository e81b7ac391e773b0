// Long texts paint what their cells show and no more: one line cut past
// the cell's right edge, or the wrapped lines that fit its height, with the
// pixels of the whole text; a wrapped text taller than its cell shows its
// first lines.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "grid/GridFixture.h"
#include "grid/PaintSnapshot.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Metafile.h"

namespace velt {
namespace {

using plat::TRect;
using plat::UnicodeString;

// Words in three scripts with emoji, a line break now and then, about
// Chars long, ending inside a line.
UnicodeString LongText(std::size_t Chars) {
  const char16_t* const Parts[] = {u"invoice ", u"北京 ", u"Zürich ", u"😀 ", u"total ", u"remark\n"};
  UnicodeString T;
  for (std::size_t I = 0; T.size() < Chars; ++I) T += Parts[I % 6];
  return T + u"end";
}

class LongTextPaint : public testing::GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(4, 2);
    Grid->SetBounds(0, 0, 600, 440);
    Grid->SetColWidth(1, 220);
    for (int R = 1; R <= 2; ++R) Grid->SetRowHeight(R, 90);
    Show();
  }
  void Put(int Row, const UnicodeString& Text, bool Wrap, TVerAlignment V) {
    TCellInfo* Cell = Grid->Cells(Row, 1);
    Cell->SetText(Text);
    Cell->SetWordWrap(Wrap);
    Cell->SetVerAlignment(V);
  }
  // The pixels of the cell at (Row, 1), row by row.
  std::vector<long long> Pixels(const testing::TSnapshot& Snap, int Row) {
    const TRect R = CellRect(Row, 1);
    std::vector<long long> Out;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
      for (int X = R.Left; X < R.Right; ++X) Out.push_back(Snap.At(X, Y));
    return Out;
  }
};

// The reference row holds the same text with a Hebrew letter at its far
// end: such a text could reorder what shows and is laid out whole, so the
// row shows what the whole text draws.
TEST_F(LongTextPaint, ALongTextShowsThePixelsOfTheWholeText) {
  struct TCase {
    const char* Name;
    bool Wrap;
    TVerAlignment Shown, Reference;
    std::size_t Chars = 60'000;
  };
  const TCase Cases[] = {
      {"one line, top", false, vtaTop, vtaTop},
      {"one line, centred", false, vtaCenter, vtaCenter},
      {"wrapped, top", true, vtaTop, vtaTop},
      {"wrapped and centred, taller than the cell: its first lines", true, vtaCenter, vtaTop},
      {"wrapped at the bottom, taller than the cell: its first lines", true, vtaBottom, vtaTop},
      // A few lines more than fit: the same first lines as a long text.
      {"wrapped and centred, a little taller than the cell: its first lines", true, vtaCenter, vtaTop, 400},
      {"wrapped at the bottom, a little taller than the cell: its first lines", true, vtaBottom, vtaTop, 400},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const UnicodeString Text = LongText(C.Chars);
    Put(1, Text, C.Wrap, C.Shown);
    Put(2, Text + u"\u05D0", C.Wrap, C.Reference);
    Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
    testing::TSnapshot Snap(Grid);
    const std::vector<long long> Shown = Pixels(Snap, 1), Reference = Pixels(Snap, 2);
    ASSERT_EQ(Shown.size(), Reference.size());
    int Ink = 0, Differ = 0;
    for (std::size_t I = 0; I < Shown.size(); ++I) {
      Ink += Shown[I] != 0xFFFFFF;
      Differ += Shown[I] != Reference[I];
    }
    EXPECT_GT(Ink, 400) << "the text shows";
    EXPECT_EQ(Differ, 0);
  }
}

// Texts hostile to a cut at a character count: combining marks stacked on
// one letter, emoji ZWJ sequences, surrogate pairs only, tabs and CR LF,
// invisible characters before the first visible one.
TEST_F(LongTextPaint, HostileTextsShowThePixelsOfTheWholeText) {
  auto Repeat = [](const UnicodeString& Part, std::size_t Chars) {
    UnicodeString T;
    while (T.size() < Chars) T += Part;
    return T;
  };
  struct TCase {
    const char* Name;
    UnicodeString Text;
  };
  const TCase Cases[] = {
      {"stacked combining marks", Repeat(u"Z\u0301\u0302\u0303\u0304\u0306\u0307\u0308\u030A\u030B\u030C a", 40'000)},
      {"emoji ZWJ sequences", Repeat(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466x", 40'000)},
      {"surrogate pairs only", Repeat(u"\U0001D400\U0001D401\U0001D402", 40'001)},
      {"tabs and CR LF", Repeat(u"col\tcol\t\tend\r\n", 40'000)},
      {"invisible characters first", Repeat(u"\u200B", 3'000) + Repeat(u"word ", 40'000)},
  };
  for (const TCase& C : Cases)
    for (bool Wrap : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Wrap ? ", wrapped" : ", one line"));
      Put(1, C.Text, Wrap, vtaTop);
      Put(2, C.Text + u"\u05D0", Wrap, vtaTop);
      Grid->Invalidate();
      plat::HeadlessHost::RunUntilIdle();
      testing::TSnapshot Snap(Grid);
      const std::vector<long long> Shown = Pixels(Snap, 1), Reference = Pixels(Snap, 2);
      ASSERT_EQ(Shown.size(), Reference.size());
      int Ink = 0, Differ = 0;
      for (std::size_t I = 0; I < Shown.size(); ++I) {
        Ink += Shown[I] != 0xFFFFFF;
        Differ += Shown[I] != Reference[I];
      }
      EXPECT_GT(Ink, 100) << "the text shows";
      EXPECT_EQ(Differ, 0);
    }
}

// What a cell draws, recorded: the texts of its text records (EMF record
// 84, its character count at byte 44 and the text's offset at 48).
constexpr std::uint32_t EmrExtTextOutW = 84;

std::vector<UnicodeString> RecordedTexts(TVeltGrid* Grid, TCellInfo* Cell) {
  plat::TMetafile Meta;
  Meta.SetWidth(600);
  Meta.SetHeight(400);
  {
    plat::TMetafileCanvas Canvas(&Meta, nullptr);
    Grid->DrawCell(&Canvas, Cell, 0, 0, true, false);
  }
  const plat::UINT Size = plat::GetEnhMetaFileBits(Meta.GetHandle(), 0, nullptr);
  std::vector<plat::BYTE> Bytes(Size);
  plat::GetEnhMetaFileBits(Meta.GetHandle(), Size, Bytes.data());
  auto U32 = [&](std::size_t At) {
    std::uint32_t V = 0;
    if (At + 4 <= Bytes.size()) std::memcpy(&V, Bytes.data() + At, 4);
    return V;
  };
  std::vector<UnicodeString> Texts;
  for (std::size_t At = 0; At + 8 <= Bytes.size();) {
    const std::uint32_t Type = U32(At), Length = U32(At + 4);
    if (Length < 8) break;
    if (Type == EmrExtTextOutW) {
      const std::uint32_t Chars = U32(At + 44), Offset = U32(At + 48);
      UnicodeString T(Chars, u' ');
      if (At + Offset + Chars * 2 <= Bytes.size()) std::memcpy(T.data(), Bytes.data() + At + Offset, Chars * 2);
      Texts.push_back(T);
    }
    At += Length;
  }
  return Texts;
}

TEST_F(LongTextPaint, TextPastTheCellIsNotDrawn) {
  // Ten megabytes: only what shows is drawn.
  const UnicodeString Text = LongText(5'000'000);
  for (bool Wrap : {false, true}) {
    SCOPED_TRACE(Wrap ? "wrapped" : "one line");
    Put(1, Text, Wrap, vtaTop);
    const std::vector<UnicodeString> Texts = RecordedTexts(Grid, Grid->Cells(1, 1));
    ASSERT_FALSE(Texts.empty());
    std::size_t Drawn = 0;
    for (const UnicodeString& T : Texts) Drawn += T.size();
    EXPECT_LT(Drawn, 2'000u) << "of " << Text.size() << " characters";
    EXPECT_EQ(Texts[0].substr(0, 8), u"invoice ");
    if (Wrap) {
      EXPECT_GE(Texts.size(), 2u) << "the lines that fit";
    }
  }
}

}  // namespace
}  // namespace velt
