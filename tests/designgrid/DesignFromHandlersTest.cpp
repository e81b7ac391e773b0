// The Cell Designer opened from a handler of the calling grid's own
// operation: a commit (OnAfterEdit), typing (OnChange), a sort (OnSorted)
// and a paint (OnDrawCell, OnGetText). The user colours B2 in the designer
// and confirms. Its write back is a document load into the grid: it either
// reaches the grid whole once the outer operation ended, or the design is
// refused at once with EGridBusy and the grid unchanged. Either way the
// typed text stays where it was typed and the other cells keep theirs.
#include <string>

#include "designgrid/DesignBoundFixture.h"
#include <filesystem>

#include "grid/GridEvents.h"
#include "print/VeltPrint.h"
#include "support/PdfFilePrinter.h"
#include "platform/db/DB.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace design_from_handlers {

enum class TWhere { AfterEdit, Change, Sorted, DrawCell, GetText, PrintRecord };

const char* WhereName(TWhere W) {
  switch (W) {
    case TWhere::AfterEdit: return "AfterEdit";
    case TWhere::Change: return "Change";
    case TWhere::Sorted: return "Sorted";
    case TWhere::DrawCell: return "DrawCell";
    case TWhere::GetText: return "GetText";
    case TWhere::PrintRecord: return "PrintRecord";
  }
  return "?";
}

class DesignFromHandlersTest : public DesignCellsTest, public ::testing::WithParamInterface<TWhere> {
 protected:
  // Opens the designer once: B2 red, OK.
  void Design() {
    if (Done) return;
    Done = true;
    DesignAndConfirm(
        [&] {
          ClickDesignerCell(1, 1);
          EditRow(D->Context().CellInspector, u"BackColor", u"clRed");
        },
        nullptr, Answer, Refused);
    // A true answer means the grid holds the design now: the handler goes
    // on from it (saves it, prints it).
    if (Answer)
      for (int R = 0; R < Grid->GetRows(); ++R)
        if (Text(R, 1) == u"B2") RedAtAnswer = Grid->Cells(R, 1)->GetBackColor() == plat::clRed;
  }
  std::u16string Text(int R, int C) {
    TCellInfo* Cell = Grid->PeekCell(R, C);
    return Cell ? Cell->GetText() : std::u16string();
  }
  bool Done = false, Answer = false, Refused = false, RedAtAnswer = false;
};

TEST_P(DesignFromHandlersTest, TheDesignReachesTheGridWholeOrIsRefused) {
  Option(vgoEditing, true);
  Grid->SetFocus();
  HeadlessHost::RunUntilIdle();
  bool Typed = false;
  switch (GetParam()) {
    case TWhere::AfterEdit:
      Grid->OnAfterEdit = [this](plat::TObject*, int, int) { Design(); };
      Typed = true;
      break;
    case TWhere::Change:
      Grid->OnChange = [this](plat::TObject*, int, int) { Design(); };
      Typed = true;
      break;
    case TWhere::Sorted:
      Grid->OnSorted = [this](plat::TObject*, int) { Design(); };
      break;
    case TWhere::DrawCell:
      Grid->OnDrawCell = [this](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Design(); };
      Grid->Invalidate();
      break;
    case TWhere::GetText:
      Grid->OnGetText = [this](plat::TObject*, int, int, plat::UnicodeString&) { Design(); };
      Grid->Invalidate();
      break;
    case TWhere::PrintRecord: {
      // A report of two records on the grid; the designer opens as the
      // printer lays out the second, and the print goes on from there.
      const std::filesystem::path Folder = OwnTmp + "/print";
      std::filesystem::create_directories(Folder);
      plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
      test_support::UseOnly(test_support::PdfFileDevice());
      auto* P = new TVeltPrint(Form);
      P->SetVeltGrid(Grid);
      P->SetShowProgress(false);
      P->OnGetRecordCount = [](plat::TObject*, int& Count) { Count = 2; };
      P->OnPrintRecord = [this](plat::TObject*, int Record) {
        if (Record == 1) Design();
      };
      P->Init();
      P->PrintReport();
      plat::SetPrintFolder(u"");
      break;
    }
  }
  if (Typed) {
    ClickCell(4, 3);
    HeadlessHost::AdvanceTime(1000);
    HeadlessHost::TypeText(u"typed");
    HeadlessHost::KeyPress(plat::VK_RETURN);
  } else if (GetParam() == TWhere::Sorted) {
    // Only the sort's order is of no matter: B2 and C4 are in rows of
    // their own, sorted by a column they leave empty.
    Grid->Sort(0, true);
  }
  HeadlessHost::RunUntilIdle();
  if (!Grid) return;
  Grid->OnAfterEdit = nullptr;
  Grid->OnChange = nullptr;
  Grid->OnSorted = nullptr;
  Grid->OnDrawCell = nullptr;
  Grid->OnGetText = nullptr;
  HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Done) << "the handler never ran";
  EXPECT_NE(Answer, Refused);
  // Wherever the sort put them, the cells hold their texts.
  int B2 = -1, C4 = -1, TypedAt = -1;
  for (int R = 0; R < Grid->GetRows(); ++R) {
    if (Text(R, 1) == u"B2") B2 = R;
    if (Text(R, 2) == u"C4") C4 = R;
    if (Text(R, 3) == u"typed") TypedAt = R;
  }
  ASSERT_GE(B2, 0);
  EXPECT_GE(C4, 0);
  if (Typed) {
    EXPECT_EQ(TypedAt, 4) << "the typed text stays where it was typed";
  }
  EXPECT_EQ(Grid->GetRows(), 6);
  EXPECT_EQ(Grid->GetCols(), 4);
  if (Answer) {
    EXPECT_TRUE(RedAtAnswer) << "the answer came before the design reached the grid";
    EXPECT_EQ(Grid->Cells(B2, 1)->GetBackColor(), plat::clRed) << "the design the user confirmed";
  } else {
    EXPECT_NE(Grid->Cells(B2, 1)->GetBackColor(), plat::clRed);
  }
  EXPECT_EQ(TempFiles(), Temps);
}

INSTANTIATE_TEST_SUITE_P(WholeOperations, DesignFromHandlersTest,
                         ::testing::Values(TWhere::AfterEdit, TWhere::Change, TWhere::Sorted, TWhere::DrawCell,
                                           TWhere::GetText, TWhere::PrintRecord),
                         [](const ::testing::TestParamInfo<TWhere>& I) { return std::string(WhereName(I.param)); });

// The same over a grid bound to an SQLite table: the designer opened from
// the grid's OnAfterEdit (typing into a record), from its OnDrawCell, and
// from the name field's OnGetText (the grid's paint of a record). The user
// titles the first column in the designer and confirms. Afterwards the grid
// shows the data set's records row by row under the designed title, and
// the file holds the typed name in its record alone.
enum class TBoundWhere { AfterEdit, DrawCell, FieldGetText };

class DesignFromBoundHandlersTest : public DesignBoundCellsTest, public ::testing::WithParamInterface<TBoundWhere> {
 protected:
  void Design() {
    if (Done) return;
    Done = true;
    DesignAndConfirm(
        [&] {
          ClickDesignerCell(0, 0);
          EditRow(D->Context().CellInspector, u"Text", u"Designed");
        },
        nullptr, Answer, Refused);
    if (Answer) DesignedAtAnswer = Grid->Cells(0, 0)->GetText() == u"Designed";
  }
  bool Done = false, Answer = false, Refused = false, DesignedAtAnswer = false;
};

TEST_P(DesignFromBoundHandlersTest, TheGridShowsItsRecordsUnderTheDesign) {
  ASSERT_EQ(Grid->GetRows(), 31);
  bool Typed = false;
  switch (GetParam()) {
    case TBoundWhere::AfterEdit:
      Grid->OnAfterEdit = [this](plat::TObject*, int, int) { Design(); };
      Typed = true;
      break;
    case TBoundWhere::DrawCell:
      Grid->OnDrawCell = [this](plat::TObject*, int, int, plat::TCanvas*, const plat::TRect&, bool&) { Design(); };
      Grid->Invalidate();
      break;
    case TBoundWhere::FieldGetText:
      Data->FieldByName(u"name")->OnGetText = [this](plat::TField* F, plat::UnicodeString& T, bool) {
        T = F->GetAsString();
        Design();
      };
      Grid->Invalidate();
      break;
  }
  if (Typed) {
    ClickCell(3, 0);
    HeadlessHost::AdvanceTime(1000);
    HeadlessHost::KeyPress(plat::VK_F2);
    HeadlessHost::TypeText(u"zz");
    ClickCell(6, 0);
  }
  HeadlessHost::RunUntilIdle();
  Grid->OnAfterEdit = nullptr;
  Grid->OnDrawCell = nullptr;
  Data->FieldByName(u"name")->OnGetText = nullptr;
  HeadlessHost::RunUntilIdle();
  ASSERT_TRUE(Done) << "the handler never ran";
  EXPECT_NE(Answer, Refused);
  if (Typed) {
    EXPECT_EQ(File.Value("SELECT name LIKE '%zz' FROM items WHERE id = 3"), "1");
    EXPECT_EQ(File.Value("SELECT COUNT(*) FROM items WHERE name LIKE '%zz'"), "1");
  }
  EXPECT_EQ(File.Value("SELECT COUNT(*) FROM items"), "30");
  EXPECT_EQ(Grid->Cells(0, 0)->GetText(), Answer ? u"Designed" : u"Title");
  if (Answer) {
    EXPECT_TRUE(DesignedAtAnswer) << "the answer came before the design reached the grid";
  }
  // The grid shows what its data set holds, row by row.
  ASSERT_EQ(Grid->GetRows(), 1 + Data->GetRecordCount());
  for (int R = 1; R < Grid->GetRows(); ++R) {
    Data->SetRecNo(R);
    EXPECT_EQ(Grid->GetCellText(R, 0), Data->FieldByName(u"name")->GetAsString()) << R;
  }
  EXPECT_EQ(TempFiles(), Temps);
}

std::string BoundWhereName(const ::testing::TestParamInfo<TBoundWhere>& I) {
  static const char* const N[] = {"AfterEdit", "DrawCell", "FieldGetText"};
  return N[static_cast<int>(I.param)];
}

INSTANTIATE_TEST_SUITE_P(WholeOperations, DesignFromBoundHandlersTest,
                         ::testing::Values(TBoundWhere::AfterEdit, TBoundWhere::DrawCell, TBoundWhere::FieldGetText),
                         BoundWhereName);

}  // namespace design_from_handlers
}  // namespace velt::testing
