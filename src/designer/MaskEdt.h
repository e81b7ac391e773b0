#pragma once
// The input-mask editor: the mask with its save-literals flag and blank
// character, nine sample masks to pick from, and a masked edit to try the
// mask in. Masks follow the edit-mask syntax: the mask characters, then
// ";" and the save-literals flag ("1" or "0"), then ";" and the blank
// character. The caller sets edtInput before showing the dialog and reads
// it after OK.

#include "platform/stdctrls/MaskEdit.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TfrmMasks : public plat::TForm {
 public:
  explicit TfrmMasks(plat::TComponent* AOwner);

  // Takes a sample entry "name | sample | mask": the mask goes into
  // edtInput and the test edit, the flag and the blank into their fields.
  // An entry with fewer than two "|" changes nothing.
  void SelMask(const plat::UnicodeString& Text);
  void lsbSampleClick(plat::TObject* Sender);
  void lsbSampleDrawItem(plat::TWinControl* Control, int Index, plat::TRect Rect, plat::TOwnerDrawState State);
  void edtInputChange(plat::TObject* Sender);
  void edtChrBlankChange(plat::TObject* Sender);
  // Rebuilds the mask's trailing fields from chkSave and edtChrBlank.
  void chkSaveClick(plat::TObject* Sender);

  // The mask with its trailing fields replaced by Flag and Blank: the text
  // up to the first of two unescaped ";" found among its last five
  // characters, else the whole mask and a ";", then Flag, ";" and Blank.
  static plat::UnicodeString RebuildMask(const plat::UnicodeString& Mask, plat::WideChar Flag, plat::WideChar Blank);

  plat::TLabel* Label1 = nullptr;
  plat::TLabel* Label2 = nullptr;
  plat::TLabel* Label3 = nullptr;
  plat::TLabel* Label4 = nullptr;
  plat::TEdit* edtInput = nullptr;
  plat::TEdit* edtChrBlank = nullptr;
  plat::TCheckBox* chkSave = nullptr;
  plat::TGroupBox* GroupBox1 = nullptr;
  plat::TMaskEdit* edtTest = nullptr;
  plat::TListBox* lsbSample = nullptr;
  plat::TButton* btnOK = nullptr;
  plat::TButton* btnCancel = nullptr;
  bool Updating = false;

 private:
  void Rebuild(bool FromCheckBox);
  void SetTestMask(const plat::UnicodeString& Mask);
};

}  // namespace velt
