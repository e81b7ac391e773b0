// A whole operation followed by more work, all asked for from one handler
// inside another operation: a document load (from a file or a stream) or a
// workbook import, then a sort, a row deleted or inserted, a column
// deleted, SetRows/SetCols, or a second and a third load; from the
// handler of a commit (OnAfterEdit) and of a paint (OnDrawCell). Each load
// runs whole and the edits asked for after it run after it, in order (an
// import, which answers, is refused whole): the grid afterwards equals the
// grid that the same calls made outside any handler give, text for text.
#include <functional>
#include <string>
#include <vector>

#include "grid/GridEvents.h"
#include "grid_events/SourcedGridFixture.h"
#include "platform/classes/Streams.h"
#include "platform/system/AnsiStrings.h"

namespace velt::testing {
namespace {

enum class TSeq {
  LoadSort,
  LoadDeleteRow,
  LoadInsertRow,
  LoadDeleteCol,
  LoadSetCols,
  LoadSetRows,
  StreamLoadSort,
  TwoLoads,
  ThreeLoads,
  ImportSort
};
enum class TFrom { AfterEdit, DrawCell };

const char* SeqName(TSeq S) {
  switch (S) {
    case TSeq::LoadSort: return "LoadThenSort";
    case TSeq::LoadDeleteRow: return "LoadThenDeleteRow";
    case TSeq::LoadInsertRow: return "LoadThenInsertRow";
    case TSeq::LoadDeleteCol: return "LoadThenDeleteCol";
    case TSeq::LoadSetCols: return "LoadThenSetCols";
    case TSeq::LoadSetRows: return "LoadThenSetRows";
    case TSeq::StreamLoadSort: return "StreamLoadThenSort";
    case TSeq::TwoLoads: return "TwoLoads";
    case TSeq::ThreeLoads: return "ThreeLoads";
    case TSeq::ImportSort: return "ImportThenSort";
  }
  return "?";
}

const char* FromName(TFrom F) {
  switch (F) {
    case TFrom::AfterEdit: return "AfterEdit";
    case TFrom::DrawCell: return "DrawCell";
  }
  return "?";
}

using TSnapshot = std::vector<std::u16string>;

class WholeOperationSequenceTest : public SourcedGridFixture,
                                   public ::testing::WithParamInterface<std::tuple<TSeq, TFrom>> {
 protected:
  WholeOperationSequenceTest() : SourcedGridFixture("velt_wholeseq") {}
  void SetUp() override {
    SourcedGridFixture::SetUp();
    // A second document whose texts start with 'e', rows in the order
    // opposite to the first's.
    for (int R = 0; R < Rows0; ++R)
      for (int C = 0; C < Cols0; ++C) Grid->Cells(R, C)->SetText(Text0('e', Rows0 - 1 - R, C));
    Second = NewFile(".vgd");
    Grid->SaveToFile(plat::Utf8ToUnicode(Second), true);
    Fill('g');
    plat::HeadlessHost::RunUntilIdle();
  }

  // A grid of its own for the reference run: made as the fixture made the
  // first.
  void FreshGrid() {
    delete Grid;
    plat::HeadlessHost::RunUntilIdle();
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Resize(Rows0, Cols0);
    Option(vgoEditing, true);
    Grid->SetFocus();
    Fill('g');
    plat::HeadlessHost::RunUntilIdle();
  }

  void Load(const std::string& Name) { Grid->LoadFromFile(plat::Utf8ToUnicode(Name)); }
  void LoadStream(const std::string& Name) {
    // The caller's stream is gone when the call returns.
    plat::TMemoryStream Stream;
    const std::string B = Bytes(Name);
    Stream.WriteBuffer(B.data(), static_cast<int>(B.size()));
    Stream.SetPosition(0);
    Grid->LoadFromStream(&Stream);
  }

  // The calls under test, in the order a handler makes them.
  void RunSequence() {
    switch (std::get<0>(GetParam())) {
      case TSeq::LoadSort:
        Load(Document);
        Grid->Sort(0, false);
        break;
      case TSeq::LoadDeleteRow:
        Load(Document);
        Grid->DeleteRow(1);
        break;
      case TSeq::LoadInsertRow:
        Load(Document);
        Grid->InsertRow(1, 1, false);
        break;
      case TSeq::LoadDeleteCol:
        Load(Document);
        Grid->DeleteCol(1);
        break;
      case TSeq::LoadSetCols:
        Load(Document);
        Grid->SetCols(2);
        break;
      case TSeq::LoadSetRows:
        Load(Document);
        Grid->SetRows(3);
        break;
      case TSeq::StreamLoadSort:
        LoadStream(Document);
        Grid->Sort(0, false);
        break;
      case TSeq::TwoLoads:
        Load(Document);
        LoadStream(Second);
        break;
      case TSeq::ThreeLoads:
        Load(Second);
        LoadStream(Document);
        Load(Second);
        break;
      case TSeq::ImportSort:
        try {
          Imported = Grid->ImportFromExcel(plat::Utf8ToUnicode(Book), nullptr);
        } catch (const EGridBusy&) {
          Refused = true;
        }
        Grid->Sort(0, false);
        break;
    }
  }

  // What starts the outer operation: a commit, typing, a paint.
  void Trigger() {
    switch (std::get<1>(GetParam())) {
      case TFrom::AfterEdit:
        ClickCell(2, 2);
        Advance(1000);
        Type(u"x");
        Key(plat::VK_RETURN);
        break;
      case TFrom::DrawCell: Grid->Invalidate(); break;
    }
    plat::HeadlessHost::RunUntilIdle();
  }

  TSnapshot Snapshot() {
    TSnapshot S;
    S.push_back(plat::Utf8ToUnicode(std::to_string(Grid->GetRows()) + "x" + std::to_string(Grid->GetCols())));
    for (int R = 0; R < Grid->GetRows(); ++R)
      for (int C = 0; C < Grid->GetCols(); ++C) S.push_back(Text(R, C));
    return S;
  }

  std::string Second;
  bool Imported = false, Refused = false;
};

TEST_P(WholeOperationSequenceTest, TheGridEqualsTheSameCallsMadeOutsideAnyHandler) {
  const auto [Seq, From] = GetParam();
  bool Ran = false;
  auto Once = [this, &Ran] {
    if (Ran) return;
    Ran = true;
    RunSequence();
  };
  switch (From) {
    case TFrom::AfterEdit: Grid->OnAfterEdit = [Once](plat::TObject*, int, int) mutable { Once(); }; break;
    case TFrom::DrawCell:
      Grid->OnDrawCell = [Once](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) mutable {
        Once();
      };
      break;
  }
  Trigger();
  ASSERT_TRUE(Ran) << "the handler never ran";
  const TSnapshot InHandler = Snapshot();
  const bool WasRefused = Refused, WasImported = Imported;
  if (Seq == TSeq::ImportSort) {
    // Refused whole, or imported: never answered false.
    EXPECT_NE(WasRefused, WasImported);
  }

  // The reference: the same start and the same calls, outside any handler
  // (an import refused inside is left out here too).
  FreshGrid();
  Trigger();
  if (Seq == TSeq::ImportSort && WasRefused)
    Grid->Sort(0, false);
  else
    RunSequence();
  plat::HeadlessHost::RunUntilIdle();
  const TSnapshot Outside = Snapshot();
  ASSERT_EQ(InHandler.front(), Outside.front()) << "rows x columns";
  ASSERT_EQ(InHandler.size(), Outside.size());
  for (std::size_t I = 1; I < InHandler.size(); ++I)
    EXPECT_EQ(plat::UnicodeToUtf8(InHandler[I]), plat::UnicodeToUtf8(Outside[I]))
        << "cell " << (I - 1) / static_cast<std::size_t>(Grid->GetCols()) << ", "
        << (I - 1) % static_cast<std::size_t>(Grid->GetCols());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WholeOperationSequenceTest,
    ::testing::Combine(::testing::Values(TSeq::LoadSort, TSeq::LoadDeleteRow, TSeq::LoadInsertRow, TSeq::LoadDeleteCol,
                                         TSeq::LoadSetCols, TSeq::LoadSetRows, TSeq::StreamLoadSort, TSeq::TwoLoads,
                                         TSeq::ThreeLoads, TSeq::ImportSort),
                       ::testing::Values(TFrom::AfterEdit, TFrom::DrawCell)),
    [](const ::testing::TestParamInfo<std::tuple<TSeq, TFrom>>& I) {
      return std::string(SeqName(std::get<0>(I.param))) + "_From" + FromName(std::get<1>(I.param));
    });

}  // namespace
}  // namespace velt::testing
