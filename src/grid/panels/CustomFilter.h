#pragma once
// TfrmCustomFilter: the dialog of a column's custom automatic filter ("自定义
// 自动筛选方式"): two conditions, each a condition list and a value, joined
// by "与" or "或", optionally compared as numbers. Item i of a condition
// list is TFilterCondition i (item 0 is empty: no condition).

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmCustomFilter : public plat::TForm {
 public:
  // Builds the form ("frmCustomFilter", client 414 x 189) with its controls
  // and runs FormCreate.
  explicit TfrmCustomFilter(plat::TComponent* AOwner);
  // Fills both condition lists from the string table, sets the captions
  // and the font; both lists at index 0 and rdbAnd checked.
  void FormCreate(plat::TObject* Sender);

  plat::TLabel* lblShowRows;
  plat::TBevel* Bevel1;
  plat::TComboBox* cbbOption1;
  plat::TEdit* edtValue1;
  plat::TRadioButton* rdbAnd;
  plat::TRadioButton* rdbOR;
  plat::TComboBox* cbbOption2;
  plat::TEdit* edtValue2;
  plat::TCheckBox* chbNumber;
  plat::TButton* btnOK;
  plat::TButton* btnCancel;
};

}  // namespace velt
