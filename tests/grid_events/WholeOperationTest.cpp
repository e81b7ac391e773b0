// Whole operations started from inside another: a workbook import, a
// document load from a file or a stream, Clear and CancelGroup, each called
// from the handler of a commit (OnAfterEdit), of typing (OnChange), of a
// sort (OnSorted), of a save (OnSaveProgress) and of a paint (OnDrawCell,
// OnGetText). Each either runs whole once the outer operation ends, or is
// refused at once with EGridBusy and leaves the grid as it was. Checked:
// a true answer means the grid is the result; a refusal leaves no trace of
// the result; a saved file equals the grid as the save began.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "grid/GridEvents.h"
#include "grid/GridFixture.h"
#include "grid_events/SourcedGridFixture.h"
#include "platform/system/AnsiStrings.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"

namespace velt::testing {
namespace {

enum class TOp { Import, LoadFile, LoadStream, Clear, CancelGroup };
enum class TWhere { AfterEdit, Change, Sorted, SaveProgress, DrawCell, GetText };

const char* OpName(TOp O) {
  switch (O) {
    case TOp::Import: return "Import";
    case TOp::LoadFile: return "LoadFile";
    case TOp::LoadStream: return "LoadStream";
    case TOp::Clear: return "Clear";
    case TOp::CancelGroup: return "CancelGroup";
  }
  return "?";
}

const char* WhereName(TWhere W) {
  switch (W) {
    case TWhere::AfterEdit: return "AfterEdit";
    case TWhere::Change: return "Change";
    case TWhere::Sorted: return "Sorted";
    case TWhere::SaveProgress: return "SaveProgress";
    case TWhere::DrawCell: return "DrawCell";
    case TWhere::GetText: return "GetText";
  }
  return "?";
}

class WholeOperationTest : public SourcedGridFixture,
                           public ::testing::WithParamInterface<std::tuple<TOp, TWhere>> {
 protected:
  WholeOperationTest() : SourcedGridFixture("velt_whole") {}
  void SetUp() override {
    SourcedGridFixture::SetUp();
    plat::HeadlessHost::RunUntilIdle();
  }
  // The grid is the source's rows and columns, cell for cell.
  void ExpectGridIs(char Source) {
    ASSERT_EQ(Grid->GetRows(), Rows0);
    ASSERT_GE(Grid->GetCols(), Cols0);
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) EXPECT_EQ(Text(R, C), Text0(Source, R, C)) << R << ", " << C;
  }

  // The cell typed into becomes the current one.
  void GoTo(int R, int C) {
    ClickCell(R, C);
    Advance(1000);
  }
  // The operation under test, once; its answer and whether it was refused.
  void RunOp() {
    if (Done) return;
    Done = true;
    try {
      switch (std::get<0>(GetParam())) {
        case TOp::Import: Answer = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr); break;
        case TOp::LoadFile: Grid->LoadFromFile(plat::Utf8ToUnicode(Document)); break;
        case TOp::LoadStream: {
          // The caller's stream is gone when the call returns.
          plat::TMemoryStream Stream;
          const std::string B = Bytes(Document);
          Stream.WriteBuffer(B.data(), static_cast<int>(B.size()));
          Stream.SetPosition(0);
          Grid->LoadFromStream(&Stream);
          break;
        }
        case TOp::Clear: Grid->Clear(); break;
        case TOp::CancelGroup: Grid->CancelGroup(); break;
      }
      Returned = true;
    } catch (const EGridBusy&) {
      Refused = true;
    }
  }

  bool Done = false, Returned = false, Refused = false, Answer = false;
};

TEST_P(WholeOperationTest, RunsWholeAfterTheOuterOperationOrIsRefused) {
  const auto [Op, Where] = GetParam();
  if (Op == TOp::CancelGroup) {
    Grid->Group(u"0:ASC:False", -1, true);
    ASSERT_TRUE(Grid->GetGrouped());
  }
  const int EditRow = 2;
  const std::string Reference = NewFile(".vgd"), Saved = NewFile(".vgd");
  switch (Where) {
    case TWhere::AfterEdit:
      Grid->OnAfterEdit = [this](plat::TObject*, int, int) { RunOp(); };
      GoTo(EditRow, 1);
      Type(u"typed");
      Key(plat::VK_RETURN);
      break;
    case TWhere::Change:
      Grid->OnChange = [this](plat::TObject*, int, int) { RunOp(); };
      GoTo(EditRow, 1);
      Type(u"typed");

      Key(plat::VK_RETURN);
      break;
    case TWhere::Sorted:
      Grid->OnSorted = [this](plat::TObject*, int) { RunOp(); };
      Grid->Sort(0, false);
      break;
    case TWhere::SaveProgress:
      Grid->SaveToFile(plat::Utf8ToUnicode(Reference), true);
      Grid->OnSaveProgress = [this](plat::TObject*, int, int) { RunOp(); };
      Grid->SaveToFile(plat::Utf8ToUnicode(Saved), true);
      break;
    case TWhere::DrawCell:
      Grid->OnDrawCell = [this](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { RunOp(); };
      Grid->Invalidate();
      break;
    case TWhere::GetText:
      Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) { RunOp(); };
      Grid->Invalidate();
      break;
  }
  plat::HeadlessHost::RunUntilIdle();
  Grid->OnAfterEdit = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSorted = nullptr;
  Grid->OnSaveProgress = nullptr;
  Grid->OnDrawCell = nullptr;
  Grid->OnGetText = nullptr;
  ASSERT_TRUE(Done) << "the handler never ran";
  EXPECT_NE(Returned, Refused);
  if (Where == TWhere::SaveProgress) {
    EXPECT_EQ(Bytes(Saved), Bytes(Reference)) << "the saved file is the grid as the save began";
  }
  if (Refused) {
    // Nothing of the operation reached the grid.
    EXPECT_EQ(CellsOf('w') + CellsOf('d'), 0);
    EXPECT_GT(CellsOf('g'), 0);
    if (Op == TOp::CancelGroup) {
      EXPECT_TRUE(Grid->GetGrouped());
    }
    return;
  }
  switch (Op) {
    case TOp::Import:
      // Only a refusal says no: the import that returns imported.
      EXPECT_TRUE(Answer);
      if (Answer) ExpectGridIs('w');
      break;
    case TOp::LoadFile:
    case TOp::LoadStream: ExpectGridIs('d'); break;
    case TOp::Clear: EXPECT_EQ(CellsOf('g') + CellsOf('w') + CellsOf('d'), 0); break;
    case TOp::CancelGroup:
      EXPECT_FALSE(Grid->GetGrouped());
      EXPECT_EQ(CellsOf('g'), Rows0 * Cols0);
      break;
  }
}

// Every operation from every handler; CancelGroup from all but typing's
// (the grouped grid's rows here take no typing).
std::vector<std::tuple<TOp, TWhere>> Rows() {
  std::vector<std::tuple<TOp, TWhere>> Out;
  for (TOp O : {TOp::Import, TOp::LoadFile, TOp::LoadStream, TOp::Clear, TOp::CancelGroup})
    for (TWhere W : {TWhere::AfterEdit, TWhere::Change, TWhere::Sorted, TWhere::SaveProgress, TWhere::DrawCell,
                     TWhere::GetText})
      if (O != TOp::CancelGroup || (W != TWhere::AfterEdit && W != TWhere::Change)) Out.emplace_back(O, W);
  return Out;
}

INSTANTIATE_TEST_SUITE_P(WholeOperations, WholeOperationTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<std::tuple<TOp, TWhere>>& I) {
                           return std::string(OpName(std::get<0>(I.param))) + "_From" +
                                  WhereName(std::get<1>(I.param));
                         });

}  // namespace
}  // namespace velt::testing
