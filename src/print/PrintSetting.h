#pragma once
// TfrmPrintSetting: the print dialog ("打印") of the preview. It chooses the
// printer (a list of the installed printers with a printer icon, and the
// driver's properties dialog), the pages (all, the current page or a list
// such as 1,3,5-12), odd or even pages, the number of copies and collation
// (with a picture of collated or uncollated copies).
//
// The dialog changes the current printer of the process's printer object
// directly: as soon as another printer is chosen, or its properties end with
// OK. A dialog that closes without OK selects again the printer that was
// current when it was made (with the driver's default settings); losing the
// focus to the properties dialog or to another application changes nothing.
// The caller copies the page and copy choices into the report only after OK
// (ApplyPrintChoices, or RunPrintSetting for the whole round).

#include <optional>

#include "platform/printers/Printers.h"
#include "platform/stdctrls/ComCtrls.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Forms.h"
#include "print/VeltPrint.h"

namespace velt {

class TfrmPrintSetting : public plat::TForm {
 public:
  // Builds the form with its controls, the printer list (the current
  // printer selected) and the texts of the string table. No printer needs
  // to be installed (the list is then empty and the printer calls do
  // nothing), though callers do not open the dialog then.
  explicit TfrmPrintSetting(plat::TComponent* AOwner);
  ~TfrmPrintSetting() override;

  // Shows the dialog; when it closes without OK, the printer that was
  // current at creation is selected again (SetPrinter(OldIndex)).
  plat::TModalResult ShowModal() override;

  // Makes printer Index current and selects it again by its names without
  // a device mode, so that it starts from the driver's defaults. EPrinter
  // for an index outside the list.
  void SetPrinter(int Index);
  // The driver's properties dialog for the current printer, on a copy of
  // its device mode; OK selects the printer with the changed copy.
  void PropertiesDlg();

  // The index of the printer that was current when the dialog was made.
  int GetOldIndex() const { return OldIndex; }
  // True from creation until the dialog shows.
  bool GetCreating() const { return FCreating; }

  plat::TGroupBox* GroupBox1;
  plat::TLabel* Label4;
  plat::TComboBox* CB1;
  plat::TButton* PropButton;
  plat::TImage* Image1;
  plat::TGroupBox* GroupBox2;
  plat::TRadioButton* RB1;
  plat::TRadioButton* RB2;
  plat::TRadioButton* RB3;
  plat::TEdit* E2;
  plat::TLabel* Label2;
  plat::TGroupBox* GroupBox3;
  plat::TLabel* Label1;
  plat::TEdit* E1;
  plat::TUpDown* UpDown1;
  plat::TCheckBox* CollateCB;
  plat::TLabel* Label3;
  plat::TPaintBox* PB1;
  plat::TImage* CollateImg;
  plat::TImage* NonCollateImg;
  plat::TLabel* Label5;
  plat::TComboBox* CB2;
  plat::TButton* Button1;
  plat::TButton* Button2;

 protected:
  void DoShow() override;

 private:
  void BuildControls();
  void FormCreate();
  void CB1DrawItem(int Index, plat::TRect Rect);
  void PB1Paint();
  void ToggleCollate();

  int OldIndex = -1;
  plat::UnicodeString FDevice, FDriver, FPort;
  plat::HGLOBAL FDeviceMode = nullptr;
  plat::DEVMODEW* FMode = nullptr;
  bool FCreating = true;
};

// What the dialog chose, as the preview copies it into its reports.
struct TPrintChoices {
  enum TRange { prAll, prCurrentPage, prPageList };
  int Copies = 1;
  bool Collate = true;
  TPrintPages PrintPages = pgAll;
  TRange Range = prAll;
  plat::UnicodeString PageList;  // the range box's text, for prPageList
};

// Fills the dialog from a report: copies into the up-down, collation, odd
// or even pages, and (when the report has one) its page list with the range
// choice checked.
void LoadPrintChoices(TfrmPrintSetting& Dialog, const TVeltPrint& Report);
// The dialog's choices: copies from the copies box (1 when it is no number).
TPrintChoices ReadPrintChoices(const TfrmPrintSetting& Dialog);
// Copies choices into a report: Collate, Copies, PrintPages, and the page
// list: empty for all pages, CurrentPage (the report's own page number) for
// "当前页", else the typed list.
void ApplyPrintChoices(const TPrintChoices& Choices, TVeltPrint& Report, int CurrentPage);

// The preview's print button for one report: a dialog filled from Report,
// shown modally; after OK its choices go into Report (CurrentPage for
// "当前页") and the answer is true. Cancelled: false, Report unchanged and
// the printer it found current again. A composite's caller uses
// AskPrintChoices and applies the choices per report.
bool RunPrintSetting(TVeltPrint& Report, int CurrentPage);
std::optional<TPrintChoices> AskPrintChoices(const TVeltPrint& Report);

}  // namespace velt
