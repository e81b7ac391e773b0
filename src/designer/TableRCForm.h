#pragma once
// The rows-and-columns dialog of a new table: two counts, each with a
// spinner from 1 to 32 (rows start at 8, columns at 5). The caller reads
// edtRows and edtCols after OK and converts them itself.

#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmTableRC : public plat::TForm {
 public:
  explicit TfrmTableRC(plat::TComponent* AOwner);

  plat::TPanel* Panel1 = nullptr;
  plat::TLabel* lblRows = nullptr;
  plat::TLabel* lblCols = nullptr;
  plat::TEdit* edtRows = nullptr;
  plat::TUpDown* UpDown1 = nullptr;
  plat::TEdit* edtCols = nullptr;
  plat::TUpDown* UpDown2 = nullptr;
  plat::TButton* btnOK = nullptr;
  plat::TButton* btnCancel = nullptr;
};

}  // namespace velt
