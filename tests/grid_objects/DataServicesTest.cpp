// The grid's recalculation of all formula cells, and what its removal
// notification does for data sources and the blob viewer.

#include "controls/ViewBlobForm.h"
#include "grid/GridFixture.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"

using namespace velt;
using velt::testing::GridFixture;

namespace {

using DataServicesTest = GridFixture;

TEST_F(DataServicesTest, RecalculationEvaluatesEachFormulaOnceAndOnlyWhenAllowed) {
  Resize(4, 3);
  TVeltGridOptions Options = Grid->GetOptions();
  Options.Exclude(vgoAutoCalFormula);
  Grid->SetOptions(Options);
  Grid->BeginUpdate();
  Grid->Cells(0, 0)->SetText(u"2");
  Grid->Cells(0, 1)->SetText(u"=A1*10");
  Grid->Cells(0, 2)->SetText(u"=B1+1");
  Grid->EndUpdate();
  Grid->UpdateFormula(true);
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 2)->GetFormulaValue().AsDouble(), 21);
  // The source changes behind the formulas' back.
  Grid->BeginUpdate();
  Grid->Cells(0, 0)->SetText(u"5");
  Grid->UpdateFormula(true);  // inside a block: nothing
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 2)->GetFormulaValue().AsDouble(), 21);
  Grid->DecUpdateCount();  // without automatic recalculation: nothing
  Grid->UpdateFormula(false);
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 2)->GetFormulaValue().AsDouble(), 21);
  Grid->UpdateFormula(true);
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 1)->GetFormulaValue().AsDouble(), 50);
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 2)->GetFormulaValue().AsDouble(), 51);
  EXPECT_EQ(Grid->GetFormulaUpdatedList()->GetCount(), 0);
  // With it, the end of the outermost block recalculates.
  Options.Include(vgoAutoCalFormula);
  Grid->SetOptions(Options);
  Grid->BeginUpdate();
  Grid->Cells(0, 0)->SetText(u"1");
  Grid->EndUpdate();
  EXPECT_DOUBLE_EQ(Grid->PeekCell(0, 2)->GetFormulaValue().AsDouble(), 11);
}

TEST_F(DataServicesTest, AFreedDataSourceLeavesTheGridAndTheBlobViewer) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"Notes", plat::ftMemo);
  Data->Open();
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetDataSource(Source);
  frmViewBlob = new TfrmViewBlob(Grid);
  frmViewBlob->DBMemo1->SetDataSource(Source);
  delete Source;
  EXPECT_EQ(Grid->GetDataSource(), nullptr);
  EXPECT_EQ(frmViewBlob->DBMemo1->GetDataSource(), nullptr);
  delete frmViewBlob;
}

}  // namespace
