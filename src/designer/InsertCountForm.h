#pragma once
// The count dialog of the insert and append commands: one edit for the
// number of rows or columns and one OK button (no Cancel). The caller sets
// the caption and the label for its command and reads edtCount itself.

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TdlgInsertCount : public plat::TForm {
 public:
  explicit TdlgInsertCount(plat::TComponent* AOwner);
  void FormCreate(plat::TObject* Sender);

  plat::TLabel* Label1 = nullptr;
  plat::TEdit* edtCount = nullptr;
  plat::TButton* btnOK = nullptr;
};

}  // namespace velt
