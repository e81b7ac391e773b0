// Style records shared through a pool: records equal in every stored bit
// become one, records that differ anywhere (a sign, a variant's type, a
// text) stay apart, a named cell keeps its own, and a write after sharing
// reaches only the cell written.

#include <functional>
#include <vector>

#include "grid/CellAttributes.h"
#include "grid/GridFixture.h"

using namespace velt;
using velt::testing::Describe;
using velt::testing::GridFixture;

namespace {

class CellRecordSharingTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Grid->SetRows(6);
    Grid->SetCols(4);
  }
  // Cells of column 1 and 3 (never neighbours) with the same look.
  TCellInfo* Styled(int Row, int Col) {
    TCellInfo* C = Grid->Cells(Row, Col);
    C->SetBackColor(plat::clYellow);
    C->SetHorAlignment(plat::taCenter);
    return C;
  }
};

TEST_F(CellRecordSharingTest, EqualRecordsBecomeOneAndRecordsDifferingInAnyStoredBitStayApart) {
  // The same look; then cells that differ from it in one stored field.
  Grid->Columns(3)->SetHorAlignment(plat::taCenter);  // the column differs, the records do not
  TCellInfo* A = Styled(0, 1);
  TCellInfo* Same = Styled(2, 3);
  TCellInfo* Zero = Styled(4, 1);
  Zero->SetIncrement(0.0);
  TCellInfo* NegativeZero = Styled(4, 3);
  NegativeZero->SetIncrement(-0.0);
  TCellInfo* Hint = Styled(0, 3);
  Hint->SetHint(u"h");
  TCellInfo* Named = Styled(2, 1);
  Named->SetName(u"Total");
  TCellRecPool Pool;
  for (TCellInfo* C : {A, Same, Zero, NegativeZero, Hint, Named}) C->ShareRecord(Pool);
  EXPECT_EQ(A->GetData(), Same->GetData());
  EXPECT_NE(A->GetData(), Zero->GetData());
  EXPECT_NE(Zero->GetData(), NegativeZero->GetData()) << "-0 is saved apart from 0";
  EXPECT_NE(A->GetData(), Hint->GetData());
  EXPECT_NE(A->GetData(), Named->GetData()) << "a named cell keeps a record of its own";
  EXPECT_EQ(Pool.GetCount(), 4u);
  EXPECT_EQ(Describe(A).substr(Describe(A).find(" RO=")), Describe(Same).substr(Describe(Same).find(" RO=")));

  // A formula value of the same number but another variant type.
  TCellInfo* Int = Styled(5, 1);
  TCellInfo* Dbl = Styled(5, 3);
  Int->EditData()->FFormulaValue = plat::Variant(1);
  Dbl->EditData()->FFormulaValue = plat::Variant(1.0);
  Int->ShareRecord(Pool);
  Dbl->ShareRecord(Pool);
  EXPECT_NE(Int->GetData(), Dbl->GetData());
}

using TWrites = std::vector<std::pair<const char*, std::function<void(TCellInfo*)>>>;

// Writes of every kind of stored field, each through the cell's own setters.
TWrites EveryKindOfWrite() {
  return {
      {"alignment", [](TCellInfo* C) { C->SetVerAlignment(vtaBottom); }},
      {"colour", [](TCellInfo* C) { C->SetBackColor(plat::clRed); }},
      {"frame", [](TCellInfo* C) { C->SetRightFrame(true), C->SetRightFrameColor(plat::clBlue); }},
      {"merge", [](TCellInfo* C) { C->SetCols(2); }},
      {"number format", [](TCellInfo* C) { C->SetValueType(vtCurrency), C->SetDigits(4); }},
      {"text fields", [](TCellInfo* C) { C->SetTag(u"t"), C->SetLeftText(u"l"), C->SetMask(u"0"); }},
      {"formula value", [](TCellInfo* C) { C->SetText(u"=2*3"); }},
      {"editing the record", [](TCellInfo* C) { C->EditData()->FTabNextCol = 2; }},
  };
}

// Each write after sharing: the written cell changes, the cell it shared
// with reads exactly as before, and both keep answering from their records.
TEST_F(CellRecordSharingTest, AWriteReachesOnlyTheCellWritten) {
  for (const auto& [What, Write] : EveryKindOfWrite()) {
    SCOPED_TRACE(What);
    Grid->Clear();
    Grid->SetRows(6);
    Grid->SetCols(4);
    TCellInfo* A = Styled(1, 1);
    TCellInfo* B = Styled(4, 3);
    TCellRecPool Pool;
    A->ShareRecord(Pool);
    B->ShareRecord(Pool);
    ASSERT_EQ(A->GetData(), B->GetData());
    const std::string BBefore = Describe(B), ABefore = Describe(A);
    Write(A);
    EXPECT_NE(Describe(A), ABefore);
    EXPECT_EQ(Describe(B), BBefore);
    EXPECT_NE(A->GetData(), B->GetData());
  }
}

// A loaded document's cells of equal style share one record: a write after
// the load reaches only the cell written, and the document saved again
// holds the other cells exactly as loaded. A named cell keeps its own.
TEST_F(CellRecordSharingTest, ALoadSharesEqualRecordsAndAWriteAfterItReachesOnlyTheCellWritten) {
  Styled(1, 1)->SetText(u"a");
  Styled(4, 3)->SetText(u"b");
  Styled(2, 1)->SetName(u"Total");
  Grid->Cells(3, 0)->SetText(u"plain");
  plat::TMemoryStream Doc;
  Grid->SaveToStream(&Doc, false, true);
  for (const auto& [What, Write] : EveryKindOfWrite()) {
    SCOPED_TRACE(What);
    Doc.SetPosition(0);
    Grid->LoadFromStream(&Doc);
    TCellInfo* A = Grid->PeekCell(1, 1);
    TCellInfo* B = Grid->PeekCell(4, 3);
    TCellInfo* Named = Grid->PeekCell(2, 1);
    ASSERT_TRUE(A && B && Named);
    ASSERT_EQ(A->GetData(), B->GetData()) << "equal styles share a record after a load";
    EXPECT_NE(Named->GetData(), A->GetData()) << "a named cell keeps a record of its own";
    const std::string BBefore = Describe(B), NamedBefore = Describe(Named);
    Write(A);
    EXPECT_EQ(Describe(B), BBefore);
    EXPECT_EQ(Describe(Named), NamedBefore);
    EXPECT_NE(A->GetData(), B->GetData());

    // Saved and loaded into a second grid: B and the named cell as they were.
    plat::TMemoryStream Again;
    Grid->SaveToStream(&Again, false, true);
    Again.SetPosition(0);
    auto* Other = new TVeltGrid(Form);  // the form frees it
    Other->SetParent(Form);
    Other->LoadFromStream(&Again);
    EXPECT_EQ(Describe(Other->PeekCell(4, 3)), BBefore);
    EXPECT_EQ(Describe(Other->PeekCell(2, 1)), NamedBefore);
    EXPECT_EQ(Other->PeekCell(3, 0)->GetText(), u"plain");
  }
}

}  // namespace
