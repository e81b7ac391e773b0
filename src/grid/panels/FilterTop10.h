#pragma once
// TfrmFilterTop10: the dialog of a column's top-ten automatic filter ("自动
// 筛选前 10 个"): largest or smallest, a count with its up-down, and whether
// the count is of items or a percentage.

#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmFilterTop10 : public plat::TForm {
 public:
  // Builds the form ("frmFilterTop10", client 341 x 96) with its controls
  // and runs FormCreate.
  explicit TfrmFilterTop10(plat::TComponent* AOwner);
  // Fills the two lists from the string table (both at index 0), sets the
  // captions, the font and the count 10.
  void FormCreate(plat::TObject* Sender);

  plat::TLabel* Label1;
  plat::TBevel* Bevel1;
  plat::TComboBox* cbbOption;
  plat::TEdit* edtValue;
  plat::TUpDown* udValue;
  plat::TComboBox* cbbRange;
  plat::TButton* btnOK;
  plat::TButton* btnCancel;
};

}  // namespace velt
