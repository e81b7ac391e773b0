// The editor rows of the Cell, Column and Grid pages: pictures, pick-list
// items, masks, field names and the grid's pictures. Each dialog is made
// here and freed on every path; a cancelled one changes nothing and leaves
// the modified flag alone. The grid is asked for again after each dialog:
// it (or its current cell) may have gone while the dialog was open.
#include <memory>

#include "designer/DesignCellPage.h"
#include "designer/DesignColumnPage.h"
#include "designer/DesignGridPage.h"
#include "designer/GraphiEdit.h"
#include "designer/ItemsEdit.h"
#include "designer/MaskEdt.h"
#include "designer/dlgFieldNames.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "grid/VeltColumn.h"
#include "platform/db/DataSet.h"
#include "platform/windows/Messages.h"

using namespace plat;

namespace velt {

namespace {

// Runs Write on the current cell and, with a block, inside one update
// block on every block cell too (each fetched by position).
void ToCellSelection(TCustomVeltGrid* G, const std::function<void(TCellInfo&)>& Write) {
  const TCellArea A = G->GetSelectionArea();
  auto Current = [&] {
    if (TCellInfo* Cell = G->GetSelCell()) Write(*Cell);
  };
  if (A.Row1 == -1) {
    Current();
    return;
  }
  G->BeginUpdate();
  try {
    Current();
    for (int R = A.Row1; R <= A.Row2; ++R)
      for (int C = A.Col1; C <= A.Col2; ++C)
        if (TCellInfo* Cell = G->Cells(R, C)) Write(*Cell);
  } catch (...) {
    G->EndUpdate();
    throw;
  }
  G->EndUpdate();
}

// The same for the current column and the block's columns.
void ToColumnSelection(TCustomVeltGrid* G, int Current, const std::function<void(TVeltColumn&)>& Write) {
  const TCellArea A = G->GetSelectionArea();
  G->BeginUpdate();
  try {
    if (TVeltColumn* Col = G->Columns(Current)) Write(*Col);
    if (A.Row1 != -1)
      for (int C = A.Col1; C <= A.Col2; ++C)
        if (TVeltColumn* Col = G->Columns(C)) Write(*Col);
  } catch (...) {
    G->EndUpdate();
    throw;
  }
  G->EndUpdate();
}

bool RunPicture(TPicture* Source, std::unique_ptr<TPictureEditor>& Editor) {
  Editor = std::make_unique<TPictureEditor>(nullptr);
  Editor->SetPicture(Source);
  return Editor->Execute();
}

bool RunItems(TStrings* Source, std::unique_ptr<TItemEditForm>& Form) {
  Form = std::make_unique<TItemEditForm>(nullptr);
  Form->SetCaption(SStringsEditor());
  Form->Memo->GetLines()->Assign(Source);
  return Form->ShowModal() == mrOk;
}

bool RunMask(const UnicodeString& Mask, std::unique_ptr<TfrmMasks>& Form) {
  Form = std::make_unique<TfrmMasks>(nullptr);
  Form->edtInput->SetText(Mask);
  Form->edtTest->SetEditMask(Mask);
  return Form->ShowModal() == mrOk;
}

// The chosen field of the data source's data set; empty when none was
// chosen (or there is no data set: then no dialog shows).
UnicodeString RunFieldNames(TDataSource* Source) {
  if (!Source || !Source->GetDataSet()) return {};
  auto Form = std::make_unique<TfrmFieldNames>(nullptr);
  std::vector<UnicodeString> Names;
  Source->GetDataSet()->GetFieldNames(Names);
  for (const auto& N : Names) Form->ListBox1->GetItems()->Add(N);
  if (Form->ShowModal() != mrOk) return {};
  const int I = Form->ListBox1->GetItemIndex();
  return I < 0 ? UnicodeString() : Form->ListBox1->GetItems()->Get(I);
}

}  // namespace

// ---- Cell page ----

bool TCellPage::NeedCell() {
  if (C.HasCurrentCell()) return true;
  C.Ask(SNeedSelectACell(), MB_OK | MB_ICONINFORMATION);
  return false;
}

void TCellPage::SelGraphic(TObject*) {
  if (!NeedCell()) return;
  std::unique_ptr<TPictureEditor> Editor;
  if (!RunPicture(C.Grid->GetSelCell()->GetGraphic(), Editor) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  ToCellSelection(C.Grid, [&](TCellInfo& Cell) { Cell.GetGraphic()->Assign(Editor->GetPicture()); });
}

void TCellPage::SelItems(TObject*) {
  if (!NeedCell()) return;
  std::unique_ptr<TItemEditForm> Form;
  if (!RunItems(C.Grid->GetSelCell()->GetItems(), Form) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  ToCellSelection(C.Grid, [&](TCellInfo& Cell) { Cell.GetItems()->Assign(Form->Memo->GetLines()); });
}

void TCellPage::SelMask(TObject*) {
  if (!NeedCell()) return;
  std::unique_ptr<TfrmMasks> Form;
  if (!RunMask(C.Grid->GetSelCell()->GetMask(), Form) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  const UnicodeString Mask = Form->edtInput->GetText();
  WithFlag(C.Updating, [&] { C.CellInspector->SetPropValueByName(u"Mask", Variant(Mask)); });
  ToCellSelection(C.Grid, [&](TCellInfo& Cell) { Cell.SetMask(Mask); });
}

void TCellPage::SelCellFieldName(TObject*) {
  if (!NeedCell()) return;
  const UnicodeString Name = RunFieldNames(C.Grid->GetMasterDataSource());
  if (Name.empty() || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  // The current cell, or the owner of the merged area that covers it.
  if (TCellInfo* Cell = C.Grid->GetSelCell()) Cell->SetFieldName(Name);
  WithFlag(C.Updating, [&] { C.CellInspector->SetPropValueByName(u"FieldName", Variant(Name)); });
}

// ---- Column page ----

void TColumnPage::SelColumnItems(TObject*) {
  if (!NeedColumn()) return;
  const int Col = C.Grid->GetRealCol();
  std::unique_ptr<TItemEditForm> Form;
  if (!RunItems(C.Grid->Columns(Col)->GetItems(), Form) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  ToColumnSelection(C.Grid, Col, [&](TVeltColumn& Column) { Column.GetItems()->Assign(Form->Memo->GetLines()); });
}

void TColumnPage::SelColumnGraphic(TObject*) {
  if (!NeedColumn()) return;
  const int Col = C.Grid->GetRealCol();
  std::unique_ptr<TPictureEditor> Editor;
  if (!RunPicture(C.Grid->Columns(Col)->GetGraphic(), Editor) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  ToColumnSelection(C.Grid, Col, [&](TVeltColumn& Column) { Column.GetGraphic()->Assign(Editor->GetPicture()); });
}

void TColumnPage::SelColumnMask(TObject*) {
  if (!NeedColumn()) return;
  // The column current when the editor opened takes the mask.
  const int Col = C.Grid->GetRealCol();
  std::unique_ptr<TfrmMasks> Form;
  if (!RunMask(C.Grid->Columns(Col)->GetMask(), Form) || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  const UnicodeString Mask = Form->edtInput->GetText();
  WithFlag(C.Updating, [&] { C.ColumnInspector->SetPropValueByName(u"Mask", Variant(Mask)); });
  ToColumnSelection(C.Grid, Col, [&](TVeltColumn& Column) { Column.SetMask(Mask); });
}

void TColumnPage::SelFieldName(TObject*) {
  if (!NeedColumn()) return;
  const UnicodeString Name = RunFieldNames(C.Grid->GetDataSource());
  if (Name.empty() || !C.HasCurrentCell()) return;
  C.SetModifiedTrue();
  TRowValue V;
  V.S = Name;  // field names stay UTF-16
  Apply(*Find(u"fieldname"), V);
  WithFlag(C.Updating, [&] {
    C.ColumnInspector->SetPropValueByName(u"FieldName", Variant(Name));
    Apply(*Find(u"name"), V);
    Apply(*Find(u"caption"), V);
    ReloadRow(*Find(u"name"));
    ReloadRow(*Find(u"caption"));
  });
}

// ---- Grid page ----

void TGridPage::SelPicture(TPicture* (TCustomVeltGrid::*Target)() const) {
  std::unique_ptr<TPictureEditor> Editor;
  if (!RunPicture((C.Grid->*Target)(), Editor) || !C.Grid) return;
  C.Modified = true;
  (C.Grid->*Target)()->Assign(Editor->GetPicture());
}

void TGridPage::SelBackGroundGraphic(TObject*) { SelPicture(&TCustomVeltGrid::GetBackGround); }
void TGridPage::SelScroll16Bitmap(TObject*) { SelPicture(&TCustomVeltGrid::GetScroll16Bitmap); }
void TGridPage::SelScroll18Bitmap(TObject*) { SelPicture(&TCustomVeltGrid::GetScroll18Bitmap); }

}  // namespace velt
