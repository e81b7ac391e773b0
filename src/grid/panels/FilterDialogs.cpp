// The two automatic-filter dialogs, built in code.

#include "foundation/Veltconsts.h"
#include "grid/panels/CustomFilter.h"
#include "grid/panels/FilterForms.h"
#include "grid/panels/FilterTop10.h"

namespace velt {

namespace {

// Both radio buttons get the form itself as parent, which makes them one group: checking one
// clears the other.
plat::TRadioButton* AddRadio(plat::TForm* Form, int Left, int Top, int Width) {
  auto* R = new plat::TRadioButton(Form);
  R->SetParent(Form);
  R->SetBounds(Left, Top, Width, 17);
  return R;
}

}  // namespace

// ---- Custom filter ----

TfrmCustomFilter::TfrmCustomFilter(plat::TComponent* AOwner) : plat::TForm(AOwner) {
  SetName(u"frmCustomFilter");
  lblShowRows = AddFilterLabel(this, 6, 6, u"");
  Bevel1 = AddFilterBevel(this, 7, 30, 402);
  cbbOption1 = AddFilterList(this, 8, 40, 169);
  edtValue1 = AddFilterEdit(this, 200, 40, 193);
  rdbAnd = AddRadio(this, 30, 64, 73);
  rdbOR = AddRadio(this, 110, 64, 89);
  cbbOption2 = AddFilterList(this, 8, 85, 169);
  edtValue2 = AddFilterEdit(this, 200, 85, 193);
  chbNumber = new plat::TCheckBox(this);
  chbNumber->SetParent(this);
  chbNumber->SetBounds(8, 128, 177, 17);
  btnOK = AddFilterButton(this, 252, 162, 75, u"", plat::mrOk);
  btnCancel = AddFilterButton(this, 332, 162, 75, u"", plat::mrCancel);
  // Runs last because FormCreate dereferences the controls made above; the captions passed as
  // empty text are filled in there.
  FormCreate(this);
}

void TfrmCustomFilter::FormCreate(plat::TObject*) {
  for (plat::TComboBox* List : {cbbOption1, cbbOption2}) {
    plat::TStrings* Items = List->GetItems();
    Items->Clear();
    SplitFilterItems(SCustomFilterCondition(), u';', Items);
    // The blank goes in front after the split and moves each entry up by one: "a;b" gives "", "a",
    // "b", so "a" has index 1, the value GetCustomFilter casts to TFilterCondition.
    Items->Insert(0, u"");
    List->SetItemIndex(0);
  }
  SetCaption(SCustomFilterDlgCaption());
  lblShowRows->SetCaption(SCustomFilterShowCaption());
  chbNumber->SetCaption(SCustomFilterNumber());
  rdbAnd->SetCaption(SCustomFilterAnd());
  rdbOR->SetCaption(SCustomFilterOr());
  btnOK->SetCaption(SOK());
  btnCancel->SetCaption(SCancel());
  // GetCustomFilter takes And2 from rdbAnd alone, so a dialog opened for a column without a custom
  // filter yields true unless the user switches.
  rdbAnd->SetChecked(true);
  StyleFilterForm(this, 414, 189, SCustomFilterFontName(), SCustomFilterFontSize());
}

// ---- Top ten ----

TfrmFilterTop10::TfrmFilterTop10(plat::TComponent* AOwner) : plat::TForm(AOwner) {
  SetName(u"frmFilterTop10");
  Label1 = AddFilterLabel(this, 8, 9, u"");
  Bevel1 = AddFilterBevel(this, 36, 15, 302);
  cbbOption = AddFilterList(this, 24, 26, 66);
  edtValue = AddFilterEdit(this, 103, 27, 106);
  edtValue->SetText(u"10");
  udValue = new plat::TUpDown(this);
  udValue->SetParent(this);
  // The upper bound is left to GetCustomFilter, which sets it to the larger of 100 and the row
  // count before it restores a stored value.
  udValue->SetMin(0);
  udValue->SetWrap(false);
  udValue->SetAssociate(edtValue);
  udValue->SetPosition(10);
  cbbRange = AddFilterList(this, 236, 28, 96);
  btnOK = AddFilterButton(this, 183, 71, 75, u"", plat::mrOk);
  btnCancel = AddFilterButton(this, 263, 71, 75, u"", plat::mrCancel);
  FormCreate(this);
}

void TfrmFilterTop10::FormCreate(plat::TObject*) {
  SetCaption(STop10FilterDlgCaption());
  Label1->SetCaption(STop10FilterShowCaption());
  // Entry order carries meaning: GetCustomFilter reads index 0 of cbbOption as MaxTop and index 0
  // of cbbRange as Item. The string names run crosswise to the controls: Ranges fills cbbOption
  // and Options fills cbbRange.
  for (auto [List, Text] : {std::pair{cbbOption, STop10FilterRanges()}, std::pair{cbbRange, STop10FilterOptions()}}) {
    List->GetItems()->Clear();
    SplitFilterItems(Text, u';', List->GetItems());
    List->SetItemIndex(0);
  }
  udValue->SetPosition(10);
  btnOK->SetCaption(SOK());
  btnCancel->SetCaption(SCancel());
  StyleFilterForm(this, 341, 96, STop10FilterFontName(), STop10FilterFontSize());
}

}  // namespace velt
