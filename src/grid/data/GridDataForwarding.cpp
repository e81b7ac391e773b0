// The grid's data-aware members: each forwards to its data binding
// (GridDataBinding.h), which holds the state and does the work.

#include <memory>

#include "controls/ViewBlobForm.h"
#include "grid/GridInternals.h"
#include "grid/data/GridDataBinding.h"
#include "grid/data/GridDocument.h"
#include "platform/db/Fields.h"

namespace velt {

using plat::UnicodeString;

// Callers talk to the grid alone: arguments reach FData unchanged and its results come back as
// they are, so the binding has to exist before these members are used. Questions about a data set
// or field passed in go to static functions of TGridDataBinding instead and need no binding
// object. The switch for showing blobs lies apart, in FDocumentState, which is created when the
// switch is first turned on. The TGridInternals functions at the end reach the same binding
// through Grid.DataBinding(), for callers outside the grid class.
plat::TDataSource* TCustomVeltGrid::GetDataSource() const { return FData->GetDataSource(); }
void TCustomVeltGrid::SetDataSource(plat::TDataSource* Value) { FData->SetDataSource(Value); }
plat::TDataSource* TCustomVeltGrid::GetMasterDataSource() const { return FData->GetMasterDataSource(); }
void TCustomVeltGrid::SetMasterDataSource(plat::TDataSource* Value) { FData->SetMasterDataSource(Value); }
// A link's ActiveChanged comes through here rather than going straight to the binding, so an
// override sees data sets open and close. Loaded also calls it with true, to lay the records out
// over a freshly read document.
void TCustomVeltGrid::LinkActive(TVeltGridDataLink* Link, bool Active) { FData->LinkActive(Link, Active); }
// The link's DataSetChanged calls the binding directly, so its notification does not pass through
// here on the way; the same holds for DataScroll and LayoutChanged.
void TCustomVeltGrid::DataChanged(TVeltGridDataLink* Link) { FData->DataChanged(Link); }
void TCustomVeltGrid::InternalDataChanged(TVeltGridDataLink* Link, int OldTitleRows, int OldFooterRows) {
  FData->InternalDataChanged(Link, OldTitleRows, OldFooterRows);
}
void TCustomVeltGrid::DataScroll(TVeltGridDataLink* Link) { FData->DataScroll(Link); }
void TCustomVeltGrid::LayoutChanged(TVeltGridDataLink* Link) { FData->LayoutChanged(Link); }
bool TCustomVeltGrid::UpdateRows(int OldRows, int OldTitleRows, int OldFooterRows) {
  return FData->UpdateRows(OldRows, OldTitleRows, OldFooterRows);
}
int TCustomVeltGrid::GetActiveRow(int ARow) const { return FData->GetActiveRow(ARow); }
int TCustomVeltGrid::GetRowByActiveRecord(int ActiveRecord) const { return FData->GetRowByActiveRecord(ActiveRecord); }
int TCustomVeltGrid::GetDBNo(int ARow, int ACol) const { return FData->GetDBNo(ARow, ACol); }
void TCustomVeltGrid::SetActiveRecNo(int RecNo) { FData->SetActiveRecNo(RecNo); }
bool TCustomVeltGrid::InDBBody(int ARow) const { return FData->InDBBody(ARow); }
bool TCustomVeltGrid::IsBodyDBCell(int ARow, int ACol) const { return FData->IsBodyDBCell(ARow, ACol); }
plat::TField* TCustomVeltGrid::MasterDBField(int ARow, int ACol) { return FData->MasterDBField(ARow, ACol); }
bool TCustomVeltGrid::MasterDataSetActive() const { return FData->MasterDataSetActive(); }
// Answers yes or no despite its name, and about the data set passed in, not the one the grid is
// bound to.
bool TCustomVeltGrid::DataSetRecordCount(plat::TDataSet* DataSet) {
  return TGridDataBinding::DataSetRecordCount(DataSet);
}
plat::TField* TCustomVeltGrid::FindField(const UnicodeString& Name) const { return FData->FindField(Name); }
plat::TField* TCustomVeltGrid::GetSelectedField() const { return FData->GetSelectedField(); }
void TCustomVeltGrid::SetSelectedField(plat::TField* Field) { FData->SetSelectedField(Field); }
int TCustomVeltGrid::RealRows() const { return FData->RealRows(); }
// Loaded runs this after putting the data source back and before LinkActive, so that the columns
// have their fields when the records are laid out.
void TCustomVeltGrid::UpdateFields() { FData->UpdateFields(); }

UnicodeString TCustomVeltGrid::GetFieldText(plat::TField* Field) const { return TGridDataBinding::GetFieldText(Field); }
void TCustomVeltGrid::SetFieldText(plat::TField* Field, const UnicodeString& Text) {
  TGridDataBinding::SetFieldText(Field, Text);
}
UnicodeString TCustomVeltGrid::GetCellText(int ARow, int ACol) { return FData->GetCellText(ARow, ACol); }
void TCustomVeltGrid::SetCellText(int ARow, int ACol, const UnicodeString& Text) {
  FData->SetCellText(ARow, ACol, Text);
}
bool TCustomVeltGrid::GetCellChecked(int ARow, int ACol) { return FData->GetCellChecked(ARow, ACol); }
void TCustomVeltGrid::PostDataSet() { FData->PostDataSet(); }
void TCustomVeltGrid::ShowBlob() { FData->ShowBlob(); }
// Graphic is a reference to the caller's pointer, so the pointer itself can be changed along with
// the answer.
bool TCustomVeltGrid::IsGraphiField(plat::TField* Field, plat::TGraphic*& Graphic) {
  return TGridDataBinding::IsGraphiField(Field, Graphic);
}
plat::TGraphic* TCustomVeltGrid::GetDBCellGraphic(int ARow, int ACol) { return FData->GetDBCellGraphic(ARow, ACol); }

// The blob viewer's switch is document state of the grid.
bool TCustomVeltGrid::GetAutoShowBlobField() const { return FDocumentState && FDocumentState->AutoShowBlobField; }

void TCustomVeltGrid::SetAutoShowBlobField(bool Value) {
  // Missing document state reads as false, so turning the switch off on a fresh grid ends here and
  // allocates nothing.
  if (Value == GetAutoShowBlobField()) return;
  // Reached without state only when Value is true: the getter gave false, the two differed, and
  // the new state starts at false until the next line.
  if (!FDocumentState) FDocumentState = std::make_unique<TGridDocumentState>();
  // Stored before the viewer is shown or hidden, so code run by that step already reads the new
  // value.
  FDocumentState->AutoShowBlobField = Value;
  // In the form designer the switch is only stored and no viewer opens. Turning it off hides a
  // viewer that exists but does not destroy it.
  if (Value && !GetComponentState().Contains(plat::csDesigning))
    ShowBlob();
  else if (!Value && frmViewBlob)
    frmViewBlob->Hide();
  // Inside an update block, or before the window exists, no repaint is requested.
  if (FUpdateCount == 0 && HandleAllocated()) Invalidate();
}


// What the editing session and the key table ask of the data binding.
UnicodeString TGridInternals::FieldTextForEdit(G& Grid, int ARow, int ACol) {
  return Grid.DataBinding().FieldTextForEdit(ARow, ACol);
}
void TGridInternals::BeginFieldEdit(G& Grid, int ARow, int ACol) { Grid.DataBinding().BeginFieldEdit(ARow, ACol); }
void TGridInternals::StoreEditedText(G& Grid, int ARow, int ACol, const UnicodeString& Value, bool Write) {
  Grid.DataBinding().StoreEditedText(ARow, ACol, Value, Write);
}
bool TGridInternals::AppendRecordAtEnd(G& Grid, bool& Ended) { return Grid.DataBinding().AppendRecordAtEnd(Ended); }
// ARow is passed by reference and may be changed by the call, so callers must go on with the
// returned row, not an earlier copy; ACol stays as it was.
bool TGridInternals::CancelUntouchedInsert(G& Grid, plat::WORD Key, int& ARow, int ACol) {
  return Grid.DataBinding().CancelUntouchedInsert(Key, ARow, ACol);
}
plat::TField* TGridInternals::BoundField(G& Grid, int ARow, int ACol) { return Grid.DataBinding().BoundField(ARow, ACol); }
bool TGridInternals::RecordsReadOnly(G& Grid) { return Grid.DataBinding().RecordsReadOnly(); }

}  // namespace velt
