/*
 * Checks how grid cells and columns find their data set field by name, against an in-memory data
 * set holding one record. The fixture builds the data set and its source but leaves the grid
 * unbound, so each test picks the binding. Cells work through the master data source, columns
 * through the grid's own data source.
 */
#include "grid/GridFixture.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"

using namespace velt;
using velt::testing::GridFixture;

class GridDataFieldTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Data = new plat::TMemDataSet(Form);
    Data->AddFieldDef(u"Name", plat::ftString, 20);
    Data->AddFieldDef(u"Paid", plat::ftBoolean);
    Data->AddFieldDef(u"Due", plat::ftDate);
    Data->AddFieldDef(u"Flag", plat::ftString, 1);
    Data->Open();
    // The values follow the order of the field definitions above: Name, Paid, Due, Flag.
    Data->AppendRecord({plat::Variant(plat::UnicodeString(u"Zhang")), plat::Variant(true), plat::Variant(45000.0),
                        plat::Variant(plat::UnicodeString(u"Y"))});
    Source = new plat::TDataSource(Form);
    Source->SetDataSet(Data);
  }
  plat::TMemDataSet* Data = nullptr;
  plat::TDataSource* Source = nullptr;
};

TEST_F(GridDataFieldTest, CellsBoundByFieldNameReadAndWriteTheMasterRecord) {
  TCellInfo* Cell = Grid->Cells(0, 0);
  Cell->SetFieldName(u"Name");
  EXPECT_EQ(Cell->GetText(), u"") << "a field name without master data set reads empty";
  Grid->SetMasterDataSource(Source);
  EXPECT_EQ(Grid->MasterDBField(0, 0), Data->FindField(u"Name"));
  EXPECT_EQ(Grid->MasterDBField(1, 1), nullptr) << "no cell object";
  EXPECT_EQ(Cell->GetText(), u"Zhang");
  // Writing the cell puts the data set into edit state by itself. Nothing is posted, so "Li" is
  // read back from the record still being edited.
  Cell->SetText(u"Li");
  EXPECT_EQ(Data->GetState(), plat::dsEdit);
  EXPECT_EQ(Data->FindField(u"Name")->GetAsString(), u"Li");
  Cell->SetMask(u"000");
  EXPECT_EQ(Data->FindField(u"Name")->GetEditMask(), u"000") << "the field keeps the mask";
  EXPECT_EQ(Cell->GetData()->FMask, u"");
  Data->Close();
  EXPECT_EQ(Grid->MasterDBField(0, 0), nullptr);
}

TEST_F(GridDataFieldTest, BooleanAndCheckValueFields) {
  Grid->SetMasterDataSource(Source);
  TCellInfo* Paid = Grid->Cells(0, 1);
  Paid->SetFieldName(u"Paid");
  EXPECT_EQ(Paid->GetCellType(), ctEdit) << "the record was made before the field was named";
  // The checked state follows the field although the cell's type is still ctEdit.
  EXPECT_TRUE(Paid->GetChecked());
  Paid->SetChecked(false);
  EXPECT_FALSE(Data->FindField(u"Paid")->GetAsBoolean());
  TCellInfo* Flag = Grid->Cells(0, 2);
  // The string field maps to a check through these two values: "Y" reads as checked, and
  // unchecking writes "N".
  Flag->SetValueChecked(u"Y");
  Flag->SetValueUnChecked(u"N");
  Flag->SetFieldName(u"Flag");
  EXPECT_TRUE(Flag->GetChecked());
  Flag->SetChecked(false);
  EXPECT_EQ(Data->FindField(u"Flag")->GetAsString(), u"N");
}

TEST_F(GridDataFieldTest, PositionsWithAFieldTakeTheirTypeFromIt) {
  Grid->SetMasterDataSource(Source);
  TCellInfo* Paid = Grid->Cells(1, 0);
  Paid->SetFieldName(u"Paid");
  TCellInfo* Due = Grid->Cells(1, 1);
  Due->SetFieldName(u"Due");
  // The type is asked for by position, not read from the cell; (1, 2) has no field and falls back
  // to ctEdit.
  EXPECT_EQ(Grid->GetDefaultCellType(1, 0), ctCheckBox);
  EXPECT_EQ(Grid->GetDefaultCellType(1, 1), ctDate);
  EXPECT_EQ(Grid->GetDefaultCellType(1, 2), ctEdit);
}

TEST_F(GridDataFieldTest, ColumnsBindTheirFieldFromTheBodyDataSet) {
  TVeltColumn* C = Grid->Columns(0);
  C->SetFieldName(u"Name");
  EXPECT_EQ(C->GetField(), nullptr) << "no data source yet";
  Grid->SetDataSource(Source);
  EXPECT_EQ(C->GetField(), Data->FindField(u"Name")) << "the data source rebinds the columns";
  C->SetFieldName(u"Missing");
  EXPECT_EQ(C->GetField(), nullptr);
  // Binds a valid field again, so the null after the delete comes from the lost source and not
  // from the unknown name.
  C->SetFieldName(u"Name");
  delete Source;
  Source = nullptr;
  EXPECT_EQ(Grid->GetDataSource(), nullptr) << "a freed data source is dropped";
  EXPECT_EQ(C->GetField(), nullptr);
}
