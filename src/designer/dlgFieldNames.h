#pragma once
// The field-name picker: a list of a data set's field names that the
// caller fills before showing it; a double-click in the list is OK. The
// caller reads the selected entry after OK.

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmFieldNames : public plat::TForm {
 public:
  explicit TfrmFieldNames(plat::TComponent* AOwner);
  // Closes the dialog with OK.
  void ListBox1DblClick(plat::TObject* Sender);

  plat::TLabel* Label1 = nullptr;
  plat::TListBox* ListBox1 = nullptr;
  plat::TButton* btnOK = nullptr;
  plat::TButton* btnCancel = nullptr;
};

}  // namespace velt
