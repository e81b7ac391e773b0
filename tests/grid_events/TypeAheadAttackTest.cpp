// Attacks on keys typed ahead: a thousand keys typed at once (every one
// queued before the first is handled) while OnKeyPress, OnChange or
// OnGetReadOnly pump messages on every call, into a plain cell and into a
// bound SQLite record read back through a second connection; then pastes of
// a hostile clipboard (huge, with NULs, with lone surrogates) while OnChange
// pumps. What was typed lands whole and in order; nothing else changes.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "TypeAheadSheet.h"
#include "grid/GridEvents.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace type_ahead_attack {

enum class THandler { KeyPress, Change, GetReadOnly };

const char* HandlerName(THandler H) {
  switch (H) {
    case THandler::KeyPress: return "KeyPress";
    case THandler::Change: return "Change";
    case THandler::GetReadOnly: return "GetReadOnly";
  }
  return "?";
}

struct TCase {
  THandler Handler;
  bool Bound;
};

void PrintTo(const TCase& C, std::ostream* Os) { *Os << HandlerName(C.Handler) << (C.Bound ? ", bound" : ""); }

// A thousand printable keys in a pattern that shows any key lost, doubled
// or moved.
std::u16string ThousandKeys() {
  std::u16string Text;
  for (int I = 0; I < 1000; ++I) Text += static_cast<char16_t>(u'!' + (I * 7 + I / 94) % 94);
  return Text;
}

class TypeAheadThousandTest : public TypeAheadSheet, public ::testing::WithParamInterface<TCase> {
 protected:
  void SetUp() override {
    SQLiteGridFixture::SetUp();
    SetUpSheet(GetParam().Bound, 4);
  }
  void Pump() {
    ++Calls;
    plat::Application->ProcessMessages();
  }
};

TEST_P(TypeAheadThousandTest, AThousandKeysLandWholeAndInOrder) {
  ClickCell(Row, Col);
  Advance(1000);
  switch (GetParam().Handler) {
    case THandler::KeyPress: Grid->OnKeyPress = [this](plat::TObject*, plat::WideChar&) { Pump(); }; break;
    case THandler::Change: Grid->OnChange = [this](plat::TObject*, int, int) { Pump(); }; break;
    case THandler::GetReadOnly: Grid->OnGetReadOnly = [this](plat::TObject*, int, int, bool&) { Pump(); }; break;
  }
  const std::u16string Want = ThousandKeys();
  Type(Want);
  Key(plat::VK_RETURN);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnKeyPress = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnGetReadOnly = nullptr;
  EXPECT_GT(Calls, 0);
  ExpectTypedAlone(Want);
}

INSTANTIATE_TEST_SUITE_P(Handlers, TypeAheadThousandTest,
                         ::testing::Values(TCase{THandler::KeyPress, false}, TCase{THandler::Change, false},
                                           TCase{THandler::GetReadOnly, false}, TCase{THandler::KeyPress, true},
                                           TCase{THandler::Change, true}, TCase{THandler::GetReadOnly, true}),
                         [](const ::testing::TestParamInfo<TCase>& I) {
                           return std::string(HandlerName(I.param.Handler)) + (I.param.Bound ? "_Bound" : "_Plain");
                         });

// A hostile clipboard pasted with Ctrl+V twice (the second typed ahead)
// while OnChange pumps: the grid stays whole, its size bounded by what was
// pasted, and the cells outside the pasted block keep their texts.
enum class TClip { Huge, Nuls, LoneSurrogates, InvalidUtf8, OddCsv };

class HostilePasteTest : public GridFixture, public ::testing::WithParamInterface<TClip> {};

TEST_P(HostilePasteTest, APumpingOnChangeKeepsTheGridWhole) {
  plat::ResetClipboard();
  Resize(6, 4);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(u"k");
  Option(vgoEditing, true);
  Show();
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(4, 2);
  Advance(1000);
  std::u16string Clip;
  switch (GetParam()) {
    case TClip::Huge:
      // Two lines of two cells, the first cell a megabyte long.
      Clip = std::u16string(1 << 20, u'x') + u"\ty\r\nz\tw";
      break;
    case TClip::Nuls: Clip = std::u16string(u"a\0b\tc\r\n\0\0\td", 11); break;
    case TClip::LoneSurrogates: Clip = u"\xD800q\t\xDC00\r\nr\t\xDBFF"; break;
    case TClip::InvalidUtf8: break;
    case TClip::OddCsv: break;
  }
  if (GetParam() == TClip::InvalidUtf8) {
    // Bytes of another program's ANSI text that are no UTF-8.
    static const char Bytes[] = "\xff\xfe\xc3(\t\xe2\x82\r\n\xf0\x28\x8c\t\xc0\xaf";
    plat::Clipboard()->SetBuffer(plat::CF_TEXT, Bytes, sizeof Bytes);
  } else if (GetParam() == TClip::OddCsv) {
    // A CSV buffer of an odd number of bytes, no text beside it.
    static const char Bytes[] = "a\0,\0b\0\r\0\n\0c";
    plat::Clipboard()->SetBuffer(Grid->GetCsvFormat(), Bytes, sizeof Bytes - 1);
  } else {
    plat::Clipboard()->SetAsText(Clip);
  }
  int Calls = 0;
  Grid->OnChange = [&Calls](plat::TObject*, int, int) {
    ++Calls;
    plat::Application->ProcessMessages();
  };
  for (int I = 0; I < 2; ++I) {
    plat::InjectKey(plat::VK_CONTROL, true);
    plat::InjectKey('V', true, u"\x16");
    plat::InjectKey('V', false);
    plat::InjectKey(plat::VK_CONTROL, false);
  }
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnChange = nullptr;
  ASSERT_GE(Grid->GetRows(), 6);
  ASSERT_GE(Grid->GetCols(), 4);
  EXPECT_LE(Grid->GetRows(), 8);
  EXPECT_LE(Grid->GetCols(), 4);
  // Rows 0..3 and columns 0..1 lie outside the pasted block.
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) {
      if (R >= 4 && C >= 2) continue;
      TCellInfo* Cell = Grid->PeekCell(R, C);
      EXPECT_EQ(Cell ? Cell->GetText() : std::u16string(), u"k") << R << ", " << C;
    }
  if (GetParam() == TClip::Huge) {
    TCellInfo* Cell = Grid->PeekCell(4, 2);
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell->GetText().size(), std::size_t{1} << 20);
    EXPECT_EQ(Grid->PeekCell(5, 3) ? Grid->PeekCell(5, 3)->GetText() : std::u16string(), u"w");
  }
}

std::string ClipName(const ::testing::TestParamInfo<TClip>& I) {
  static const char* const N[] = {"Huge", "Nuls", "LoneSurrogates", "InvalidUtf8", "OddCsv"};
  return N[static_cast<int>(I.param)];
}

INSTANTIATE_TEST_SUITE_P(Clips, HostilePasteTest, ::testing::Values(TClip::Huge, TClip::Nuls, TClip::LoneSurrogates,
                                                                     TClip::InvalidUtf8, TClip::OddCsv),
                         ClipName);

// The grid's own block format on the clipboard, as another program may
// leave it: a copied block cut short at every length and with bytes
// flipped, pasted with Ctrl+V while the recalculation's OnEvaluate pumps. Each paste is refused
// or lands inside the grid; the cells it cannot reach keep their texts.
class GarbledBlockPasteTest : public GridFixture {};

TEST_F(GarbledBlockPasteTest, ACutShortOrFlippedBlockNeverReachesOutsideTheGrid) {
  plat::ResetClipboard();
  Resize(6, 4);
  for (int R = 0; R < 6; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(plat::Utf8ToUnicode("k" + std::to_string(R * 4 + C)));
  Grid->Cells(0, 0)->SetText(u"=TICK(1)");
  Option(vgoEditing, true);
  Option(vgoAutoCalFormula, true);
  Show();
  Grid->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  ClickCell(0, 0);
  Advance(1000);
  plat::InjectKey(plat::VK_SHIFT, true);
  Key(plat::VK_RIGHT);
  Key(plat::VK_DOWN);
  plat::InjectKey(plat::VK_SHIFT, false);
  plat::HeadlessHost::RunUntilIdle();
  Grid->CopyToClipBoard();
  const plat::UINT Format = Grid->GetClipFormat();
  ASSERT_TRUE(plat::Clipboard()->HasFormat(Format));
  const std::vector<plat::BYTE> Block = plat::Clipboard()->GetBuffer(Format);
  ASSERT_GT(Block.size(), 16u);
  // The pasted formula's recalculation pumps.
  int Calls = 0;
  Grid->OnEvaluate = [&Calls](plat::TObject*, const plat::UnicodeString&, const std::vector<plat::Variant>&, int,
                              plat::Variant& Value, bool& Done) {
    ++Calls;
    Value = plat::Variant(0);
    Done = true;
    plat::Application->ProcessMessages();
  };
  ClickCell(4, 2);
  Advance(1000);
  const std::size_t Step = std::max<std::size_t>(1, Block.size() / 97);
  for (std::size_t Cut = 0; Cut <= Block.size(); Cut += Step)
    for (int Flip = 0; Flip < 2; ++Flip) {
      std::vector<plat::BYTE> Bad(Block.begin(), Block.begin() + static_cast<std::ptrdiff_t>(Cut));
      if (Flip) {
        Bad = Block;
        for (std::size_t I = Cut % 7; I < Bad.size(); I += 13) Bad[I] = static_cast<plat::BYTE>(Bad[I] ^ 0xA5);
      }
      plat::Clipboard()->Clear();
      plat::Clipboard()->SetBuffer(Format, Bad.data(), Bad.size());
      plat::InjectKey(plat::VK_CONTROL, true);
      plat::InjectKey('V', true, u"\x16");
      plat::InjectKey('V', false);
      plat::InjectKey(plat::VK_CONTROL, false);
      plat::HeadlessHost::RunUntilIdle();
      ASSERT_EQ(Grid->GetRows(), 6) << Cut << ", " << Flip;
      ASSERT_EQ(Grid->GetCols(), 4) << Cut << ", " << Flip;
    }
  // The block whole still pastes, over what the garbled ones left.
  plat::Clipboard()->Clear();
  plat::Clipboard()->SetBuffer(Format, Block.data(), Block.size());
  plat::InjectKey(plat::VK_CONTROL, true);
  plat::InjectKey('V', true, u"\x16");
  plat::InjectKey('V', false);
  plat::InjectKey(plat::VK_CONTROL, false);
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnEvaluate = nullptr;
  EXPECT_GT(Calls, 0);
  EXPECT_EQ(Grid->Cells(4, 3)->GetText(), u"k1");
  EXPECT_EQ(Grid->Cells(5, 2)->GetText(), u"k4");
  EXPECT_EQ(Grid->Cells(5, 3)->GetText(), u"k5");
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) {
      if (R == 0 && C == 0) continue;
      EXPECT_EQ(plat::UnicodeToUtf8(Grid->Cells(R, C)->GetText()), "k" + std::to_string(R * 4 + C)) << R << ", " << C;
    }
}

}  // namespace type_ahead_attack
}  // namespace velt::testing
