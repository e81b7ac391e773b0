// The grid's settings kept by its services (the sort range and column, the
// filter range, the rich-text line spacing, the background flags, where
// Enter moves) come back equal from a saved document and from a form file,
// and a document saved again from the loaded grid is the same bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grid_data/DocumentFixture.h"
#include "platform/classes/Filer.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {
namespace {

// Runs a table of settings through two kinds of storage and compares what comes back with the
// table. Apply fills a ten-row grid and sets one case on it, and Describe turns a grid's settings
// into text for failure messages. The document test saves one grid and loads it into another,
// plain and compressed. The form test streams a whole form into an empty one, then does the same
// with the copy.
struct TSettings {
  int SortBegin, SortEnd, SortCol;
  int FilterBegin, FilterEnd;
  double RTFLineSpace;
  bool Tile, Lock;
  TMoveDirectory Enter;
};

// The document test loads every case into the same grid, so values must change between cases for a
// skipped setting to show. Sort range, column, spacing, Tile and Enter differ from each case to
// the next; Tile, for one, goes true, false, true, false. The spacings are exact in binary.
const TSettings Cases[] = {
    {2, 7, 1, 1, 8, 4.5, true, false, mdRight},
    {0, -1, -1, 0, -1, 0, false, true, mdNone},
    {5, 9, 2, 3, -1, 12.25, true, true, mdTop},
    {1, 1, 0, 9, 9, 0.5, false, false, mdLeft},
};

void Apply(TCustomVeltGrid* G, const TSettings& S) {
  G->SetRows(10);
  G->SetCols(3);
  // Row 9 gets the text "9", which both tests read back to see that the cells came along to the
  // last row.
  for (int R = 0; R < 10; ++R) G->Cells(R, 0)->SetText(plat::IntToStr(R));
  G->SetSortBeginRow(S.SortBegin);
  G->SetSortEndRow(S.SortEnd);
  G->SetSortCol(S.SortCol);
  G->SetFilterBeginRow(S.FilterBegin);
  G->SetFilterEndRow(S.FilterEnd);
  G->SetRTFLineSpace(S.RTFLineSpace);
  G->SetTileBackGround(S.Tile);
  G->SetLockBackGround(S.Lock);
  G->SetMoveDirEnter(S.Enter);
}

std::string Describe(const TCustomVeltGrid* G) {
  return "sort " + std::to_string(G->GetSortBeginRow()) + ".." + std::to_string(G->GetSortEndRow()) + " col " +
         std::to_string(G->GetSortCol()) + ", filter " + std::to_string(G->GetFilterBeginRow()) + ".." +
         std::to_string(G->GetFilterEndRow()) + ", rtf " + std::to_string(G->GetRTFLineSpace()) + " (" +
         std::to_string(G->GetLineSpace()) + "), tile " + std::to_string(G->GetTileBackGround()) + ", lock " +
         std::to_string(G->GetLockBackGround()) + ", enter " + std::to_string(G->GetMoveDirEnter());
}

class ViewSettingsRoundTripTest : public DocumentFixture {};

TEST_F(ViewSettingsRoundTripTest, ADocumentBringsBackTheSortRangeSpacingBackgroundAndEnterDirection) {
  for (const TSettings& S : Cases) {
    Apply(Grid, S);
    SCOPED_TRACE(Describe(Grid));
    // Saved once, outside the loop, so both loads are held to the same bytes.
    const Bytes Saved = Save(Grid);
    for (bool Compress : {false, true}) {
      Load(Other, Save(Grid, Compress));
      EXPECT_EQ(Other->GetSortBeginRow(), S.SortBegin);
      EXPECT_EQ(Other->GetSortEndRow(), S.SortEnd);
      EXPECT_EQ(Other->GetSortCol(), S.SortCol);
      EXPECT_DOUBLE_EQ(Other->GetRTFLineSpace(), S.RTFLineSpace);
      // The table has no value for this one, so the saved grid's own is expected.
      EXPECT_EQ(Other->GetLineSpace(), Grid->GetLineSpace());
      EXPECT_EQ(Other->GetTileBackGround(), S.Tile);
      EXPECT_EQ(Other->GetLockBackGround(), S.Lock);
      EXPECT_EQ(Other->GetMoveDirEnter(), S.Enter);
      EXPECT_EQ(Other->Cells(9, 0)->GetText(), u"9");
      // Saved again, the loaded grid gives the same document.
      const Bytes Again = Save(Other);
      EXPECT_TRUE(Again == Saved) << Difference(Again, Saved);
    }
  }
}

TEST_F(ViewSettingsRoundTripTest, AFormFileBringsBackEverySettingTwice) {
  using FormBytes = std::vector<plat::BYTE>;
  // Copies the bytes out, since the stream and its memory end with the call.
  auto Write = [](plat::TComponent* Root) {
    plat::TMemoryStream S;
    plat::WriteComponentToStream(&S, Root);
    FormBytes R(static_cast<std::size_t>(S.GetSize()));
    std::memcpy(R.data(), S.GetMemory(), R.size());
    return R;
  };
  auto Read = [](const FormBytes& B, plat::TComponent* Root) {
    plat::TMemoryStream S;
    S.WriteBuffer(B.data(), static_cast<plat::Int64>(B.size()));
    // Writing leaves the position at the end; reading has to start from the first byte.
    S.SetPosition(0);
    plat::ReadComponentFromStream(&S, Root);
  };
  for (const TSettings& S : Cases) {
    auto Source = std::make_unique<plat::TForm>(nullptr);
    Source->SetName(u"SettingsForm");
    auto* G = new TVeltGrid(Source.get());
    // The copy's grid is looked up by this name.
    G->SetName(u"Sheet");
    G->SetParent(Source.get());
    Apply(G, S);
    // The text is built here, while G lives. The form owns G, and the end of pass 0 destroys that
    // form.
    SCOPED_TRACE(Describe(G));
    std::unique_ptr<plat::TForm> From = std::move(Source);
    for (int Pass = 0; Pass < 2; ++Pass) {
      auto Copy = std::make_unique<plat::TForm>(nullptr);
      Read(Write(From.get()), Copy.get());
      auto* C = dynamic_cast<TVeltGrid*>(Copy->FindComponent(u"Sheet"));
      ASSERT_NE(C, nullptr);
      SCOPED_TRACE("pass " + std::to_string(Pass) + ": " + Describe(C));
      EXPECT_EQ(C->GetSortBeginRow(), S.SortBegin);
      EXPECT_EQ(C->GetSortEndRow(), S.SortEnd);
      EXPECT_EQ(C->GetSortCol(), S.SortCol);
      EXPECT_EQ(C->GetFilterBeginRow(), S.FilterBegin);
      EXPECT_EQ(C->GetFilterEndRow(), S.FilterEnd);
      EXPECT_DOUBLE_EQ(C->GetRTFLineSpace(), S.RTFLineSpace);
      EXPECT_EQ(C->GetTileBackGround(), S.Tile);
      EXPECT_EQ(C->GetLockBackGround(), S.Lock);
      EXPECT_EQ(C->GetMoveDirEnter(), S.Enter);
      EXPECT_EQ(C->Cells(9, 0)->GetText(), u"9");
      // Pass 1 thus writes a form that was itself read from a stream, which shows a setting that
      // survives only the first trip. The previous form and its grid are freed here.
      From = std::move(Copy);
    }
  }
}

}  // namespace
}  // namespace velt::testing
