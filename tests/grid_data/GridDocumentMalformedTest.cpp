#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "foundation/zlib_Veltlib.h"
#include "grid_data/DocumentFixture.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Exceptions.h"

namespace velt::testing {
namespace {

// Bad documents into a grid that holds something: each raises (or, for a
// wrong magic, shows its box) and leaves the grid as it was.
class GridDocumentMalformedTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    Show();
    Grid->SetRows(4);
    Grid->SetCols(3);
    Grid->Cells(0, 0)->SetText(u"a");
    Grid->Cells(1, 2)->SetText(u"b");
    Grid->Cells(2, 1)->SetBackColor(plat::clBlue);
    Grid->SetRowHeight(3, 30);
    Container = Save(Grid);
    Container.resize(Container.size() - 7);  // without "Decrypt"
    Other->SetRows(2);
    Other->SetCols(2);
    Other->Cells(1, 1)->SetText(u"keep me");
    // A grid read from a document saves the same document again.
    Load(Other, Save(Other));
    Other->GetNameList()->Insert(u"kept", nullptr);
    Before = Save(Other);
  }
  static Bytes Plain(Bytes B) {
    B.insert(B.end(), {'D', 'e', 'c', 'r', 'y', 'p', 't'});
    return B;
  }
  // Loads B into Other; true when it raised. Other must be unchanged unless
  // the load succeeded.
  bool Refused(const Bytes& B, const std::string& Name) {
    std::size_t Boxes = plat::MessageBoxCalls().size();
    bool Raised = false;
    try {
      Load(Other, B);
    } catch (const plat::EReadError&) {
      Raised = true;
    } catch (const EZlibError&) {
      Raised = true;
    }
    bool Boxed = plat::MessageBoxCalls().size() != Boxes;
    if (Raised || Boxed) {
      Bytes After = Save(Other);
      EXPECT_TRUE(After == Before) << Name << ": " << Difference(Before, After);
      EXPECT_EQ(Other->GetNameList()->GetCount(), 1) << Name;
      EXPECT_EQ(GridFileVersion, 14) << Name;
    } else {
      // It loaded: then it saves and loads again.
      Bytes Again = Save(Other);
      Load(Other, Again);
      EXPECT_TRUE(Save(Other) == Again) << Name;
      Load(Other, Before);  // back to the starting state
      Other->GetNameList()->Insert(u"kept", nullptr);
    }
    return Raised || Boxed;
  }
  void Put32(Bytes& B, std::size_t At, std::int32_t V) { std::memcpy(B.data() + At, &V, 4); }
  Bytes Container, Before;
};

TEST_F(GridDocumentMalformedTest, EveryPrefixRaisesOrLoadsNeverHalfway) {
  int Refusals = 0;
  for (std::size_t N = 0; N < Container.size(); ++N) {
    Bytes Prefix(Container.begin(), Container.begin() + N);
    Refusals += Refused(Plain(Prefix), "prefix " + std::to_string(N) + " with trailer");
    if (N % 7 == 0) Refusals += Refused(Prefix, "prefix " + std::to_string(N) + " without trailer");
  }
  EXPECT_GT(Refusals, static_cast<int>(Container.size()) / 2);
}

// Cells of every kind of field (texts, a list, a picture, a font, frames,
// rich text, a merge) with any byte damaged, read as the current version
// and as older ones: the check refuses what the reading would fail on, so
// that the grid is never left halfway.
TEST_F(GridDocumentMalformedTest, EveryDamagedByteRaisesOrLoadsNeverHalfway) {
  plat::TBitmap Bmp;
  Bmp.SetWidth(3);
  Bmp.SetHeight(2);
  Grid->Cells(0, 1)->GetGraphic()->Assign(&Bmp);
  Grid->Cells(0, 2)->GetItems()->SetText(u"one\ntwo");
  Grid->Cells(1, 0)->GetFont()->SetName(u"Serif");
  Grid->Cells(1, 0)->SetLeftFrame(true);
  Grid->Cells(1, 0)->SetHint(u"hint");
  Grid->Cells(2, 2)->SetText(u"=1+2");
  Grid->MergeCells(3, 0, 3, 1);
  Bytes Rich = Save(Grid);
  Rich.resize(Rich.size() - 7);
  int Refusals = 0, Loads = 0;
  for (std::int32_t Version : {14, 8, 5}) {
    Bytes Doc = Rich;
    Put32(Doc, 0, Version);
    // About 600 damaged documents per version (each load that goes
    // through is saved and loaded again); the strides are prime, so the
    // damage falls on every kind of field.
    const std::size_t Step = (Version == 14 ? 1 : 2) * std::max<std::size_t>(1, Doc.size() / 600) | 1;
    for (std::size_t At = 4; At < Doc.size(); At += Step)
      for (std::uint8_t Value : {std::uint8_t(Doc[At] ^ 0xFF), std::uint8_t(0x7F)}) {
        if (Value == Doc[At] || (Version != 14 && Value == 0x7F)) continue;
        Bytes Damaged = Doc;
        Damaged[At] = Value;
        const bool R = Refused(Plain(Damaged), "version " + std::to_string(Version) + ", byte " +
                                                   std::to_string(At) + " = " + std::to_string(Value));
        Refusals += R;
        Loads += !R;
      }
  }
  EXPECT_GT(Refusals, 100);
  EXPECT_GT(Loads, 100);
}

TEST_F(GridDocumentMalformedTest, LyingLengthsAndIndicesRaiseNamingTheRecord) {
  std::int32_t L = I32At(Container, 8);
  std::size_t Chunk = 12 + static_cast<std::size_t>(L);  // the first chunk: a cell
  std::size_t RowRecord = 20;                           // index of the first "RowD"
  struct TCase {
    const char* Name;
    std::size_t At;
    std::int64_t Value;
  };
  std::vector<TCase> Cases = {
      {"block length one long", 8, L + 1},
      {"block length huge", 8, 0x7FFFFFFF},
      {"block length negative", 8, -1},
      {"rows negative", 12, -1},
      {"rows times columns beyond the store", 12, 0x7FFFFFF0},
      {"row index outside", RowRecord, 4},
      {"row height negative", RowRecord + 8, -5},
      {"chunk length huge", Chunk + 4, 0x7FFFFFFF},
      {"chunk length negative", Chunk + 4, -8},
      {"cell index outside", Chunk, 12},
      {"cell index negative", Chunk, -1},
      {"cell text length huge", Chunk + 12, 0x7FFFFFF0},
  };
  for (const TCase& C : Cases) {
    Bytes B = Container;
    Put32(B, C.At, static_cast<std::int32_t>(C.Value));
    Load(Other, Before);
    Before = Save(Other);
    Other->GetNameList()->Insert(u"kept", nullptr);
    try {
      Load(Other, Plain(B));
      ADD_FAILURE() << C.Name << " loaded";
    } catch (const plat::EReadError& E) {
      EXPECT_NE(E.Message().find(u"at offset"), plat::UnicodeString::npos) << C.Name;
    }
    EXPECT_TRUE(Save(Other) == Before) << C.Name;
  }
}

TEST_F(GridDocumentMalformedTest, ACellSlotBudgetRefusesBigSheets) {
  TGridDocumentLimits Saved = TGridDocumentReader::Limits();
  TGridDocumentReader::Limits().MaxCellSlots = 11;  // the document asks for 12
  EXPECT_THROW(Load(Other, Plain(Container)), plat::EReadError);
  TGridDocumentReader::Limits() = Saved;
  EXPECT_TRUE(Save(Other) == Before);
  Load(Other, Plain(Container));
  EXPECT_EQ(Other->GetRows(), 4);
}

TEST_F(GridDocumentMalformedTest, DamagedZlibLyingSizesAndBombs) {
  Bytes Packed = Save(Grid, true);
  Bytes Damaged = Packed;
  Damaged[Damaged.size() / 2] ^= 0xFF;
  Bytes Short = Packed, Long = Packed, Negative = Packed;
  Put32(Short, 0, I32At(Packed, 0) - 1);
  Put32(Long, 0, I32At(Packed, 0) + 1);
  Put32(Negative, 0, -5);
  // A bomb: a small zlib stream claiming far beyond the budget.
  plat::TMemoryStream Zeros;
  Zeros.SetSize(20000000);
  CompressStream(&Zeros);
  Bytes Bomb = StreamBytes(Zeros);
  Bomb.insert(Bomb.end(), {'E', 'n', 'c', 'r', 'y', 'p', 't'});
  TGridDocumentLimits Saved = TGridDocumentReader::Limits();
  TGridDocumentReader::Limits().MaxDocumentSize = 1000000;
  for (const auto& [Name, B] : std::vector<std::pair<const char*, Bytes>>{
           {"damaged", Damaged}, {"size short", Short}, {"size long", Long}, {"size negative", Negative},
           {"bomb", Bomb}, {"foreign bytes", Bytes(64, 'z')}}) {
    EXPECT_TRUE(Refused(B, Name)) << Name;
  }
  TGridDocumentReader::Limits() = Saved;
}

TEST_F(GridDocumentMalformedTest, AWrongMagicShowsTheBoxAndChangesNothing) {
  Other->SetPosition(0, plat::SB_VERT);
  Bytes B = Plain(Container);
  B[4] = 'X';
  plat::ClearMessageBoxCalls();
  Load(Other, B);
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(plat::MessageBoxCalls()[0].text, u"无效的数据格式");
  EXPECT_EQ(Other->GetNameList()->GetCount(), 1);
  EXPECT_TRUE(Save(Other) == Before);
}

}  // namespace
}  // namespace velt::testing
