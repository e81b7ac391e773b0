#pragma once
// The string-list editor: a memo with a line counter ("1 行", "0 行"),
// load and save through file dialogs, OK, Cancel and Help. The caller
// fills Memo before showing the dialog and reads its lines after OK.

#include "platform/dialogs/Dialogs.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TItemEditForm : public plat::TForm {
 public:
  explicit TItemEditForm(plat::TComponent* AOwner);

  // The line counter: the memo's line count and the word for it.
  void UpdateStatus(plat::TObject* Sender);
  // Loads the memo from the file the open dialog chooses. A file that
  // cannot be read raises, and the memo keeps its lines.
  void FileOpen(plat::TObject* Sender);
  // Saves the memo to the file the save dialog chooses (it starts with the
  // open dialog's file name).
  void FileSave(plat::TObject* Sender);
  // Escape in the memo is Cancel.
  void MemoKeyDown(plat::TObject* Sender, plat::WORD& Key, plat::TShiftState Shift);
  // Opens the application's help at the form's help context.
  void HelpBtnClick(plat::TObject* Sender);

  int GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(int Value) { FHelpContext = Value; }

  plat::TLabel* LineCount = nullptr;
  plat::TOpenDialog* OpenDialog = nullptr;
  plat::TSaveDialog* SaveDialog = nullptr;
  plat::TButton* OKBtn = nullptr;
  plat::TButton* CancelBtn = nullptr;
  plat::TButton* HelpBtn = nullptr;
  plat::TButton* LoadBtn = nullptr;
  plat::TButton* SaveBtn = nullptr;
  plat::UnicodeString SingleLine;
  plat::UnicodeString MultipleLines;
  plat::TMemo* Memo = nullptr;

 private:
  int FHelpContext = 0;
};

}  // namespace velt
