// The editor rows of the pages: each dialog answered through its real
// code; a confirmed one reaches the current cell or column and the block,
// a cancelled one changes nothing.
#include "DesignPagesFixture.h"

#include "designer/ItemsEdit.h"
#include "designer/MaskEdt.h"
#include "designer/dlgFieldNames.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/hosts/ScriptedSession.h"

namespace velt::testing {
namespace {

using plat::TScriptedSession;
using plat::UnicodeString;

class PageEditorsTest : public DesignPagesFixture {
 protected:
  // Calls the row's editor callback directly, as the inspector holds it. The ASSERTs return from
  // this helper only, so a missing row or editor fails the test while the caller runs on. An
  // editor that opens a dialog needs its answer queued in a TScriptedSession before the call.
  void RunEditor(TInspector* I, const UnicodeString& Row) {
    const int K = RowIndex(I, Row);
    ASSERT_GE(K, 0);
    ASSERT_TRUE(I->GetProp(K)->Editor) << plat::UnicodeToUtf8(Row);
    I->GetProp(K)->Editor(nullptr);
  }
};

TEST_F(PageEditorsTest, ItemsReachTheBlockAndACancelChangesNothing) {
  // The block is rows 1 to 2 by columns 1 to 2, so cell (2, 2) is its far corner.
  Block(1, 1, 2, 2);
  {
    // This scope ends the cancelling session before the confirming one is created below.
    TScriptedSession S;
    S.Answer([](plat::TCustomForm* F) { F->SetModalResult(plat::mrCancel); });
    RunEditor(Ctx.CellInspector, u"Items");
  }
  EXPECT_FALSE(Ctx.Modified);
  EXPECT_TRUE(Grid->Cells(2, 2)->GetItems()->GetCount() == 0);
  TScriptedSession S;
  S.Answer([](plat::TCustomForm* F) {
    auto* E = dynamic_cast<TItemEditForm*>(F);
    ASSERT_NE(E, nullptr);
    E->Memo->GetLines()->Add(u"one");
    E->Memo->GetLines()->Add(u"two");
    E->SetModalResult(plat::mrOk);
  });
  RunEditor(Ctx.CellInspector, u"Items");
  EXPECT_TRUE(Ctx.Modified);
  for (int R = 1; R <= 2; ++R)
    for (int C = 1; C <= 2; ++C) {
      ASSERT_EQ(Grid->Cells(R, C)->GetItems()->GetCount(), 2) << R << "," << C;
      EXPECT_EQ(Grid->Cells(R, C)->GetItems()->Get(1), u"two");
    }
  // Row 3 lies just below the block. A null here means no cell exists there, so the edit stopped
  // at row 2.
  EXPECT_EQ(Grid->PeekCell(3, 1), nullptr);
}

TEST_F(PageEditorsTest, ColumnMaskIsShownAndReachesTheBlocksColumns) {
  Block(1, 2, 2, 3);
  TScriptedSession S;
  S.Answer([](plat::TCustomForm* F) {
    auto* M = dynamic_cast<TfrmMasks*>(F);
    ASSERT_NE(M, nullptr);
    M->edtInput->SetText(u"999;1;_");
    M->SetModalResult(plat::mrOk);
  });
  ShowPage(Ctx.ColumnInspector);
  RunEditor(Ctx.ColumnInspector, u"Mask");
  EXPECT_EQ(Grid->Columns(2)->GetMask(), u"999;1;_");
  EXPECT_EQ(Grid->Columns(3)->GetMask(), u"999;1;_");
  // Column 4 is the first one to the right of the block, which covers columns 2 and 3.
  EXPECT_EQ(Grid->Columns(4)->GetMask(), u"");
  EXPECT_EQ(Shown(Ctx.ColumnInspector, u"Mask"), u"999;1;_");
}

TEST_F(PageEditorsTest, FieldNamesComeFromTheDataSetAndKeepTheirCharacters) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"ID", plat::ftInteger);
  Data->AddFieldDef(u"名称", plat::ftString, 20);
  Data->Open();
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetDataSource(Source);
  // Go(0, 1) below needs row 0 and column 1, hence at least one row and two columns once the data
  // is attached.
  ASSERT_GE(Grid->GetCols(), 2);
  ASSERT_GE(Grid->GetRows(), 1);
  Go(0, 1);
  // No master data source: the cell's field-name editor shows nothing.
  RunEditor(Ctx.CellInspector, u"FieldName");
  // No session is scripted yet, so the cell's editor had to return without waiting for an answer.
  EXPECT_FALSE(Ctx.Modified);
  TScriptedSession S;
  S.Answer([](plat::TCustomForm* F) {
    auto* D = dynamic_cast<TfrmFieldNames*>(F);
    ASSERT_NE(D, nullptr);
    ASSERT_EQ(D->ListBox1->GetItems()->GetCount(), 2);
    // The list holds the two fields in the order they were defined: ID at index 0, the Chinese
    // name at index 1.
    D->ListBox1->SetItemIndex(1);
    D->SetModalResult(plat::mrOk);
  });
  ShowPage(Ctx.ColumnInspector);
  RunEditor(Ctx.ColumnInspector, u"FieldName");
  EXPECT_EQ(Grid->Columns(1)->GetFieldName(), u"名称");
  // Choosing a field name also sets the caption of the column's title.
  EXPECT_EQ(Grid->Columns(1)->GetTitle()->GetCaption(), u"名称");
  EXPECT_EQ(Shown(Ctx.ColumnInspector, u"FieldName"), u"名称");
  EXPECT_TRUE(Ctx.Modified);
}

}  // namespace
}  // namespace velt::testing
