#pragma once
// The print progress dialog: a small stay-on-top dialog whose modal loop
// hosts a whole print. Show_Modal posts message 1025 to the dialog itself;
// its handler calls OnBeforeModal, which prints every page and then ends
// the dialog by its modal result. The label counts the print's steps
// ("正在打印报表： 3/10"); Cancel stops the print before its next page (the
// click arrives through the printer's abort procedure between pages).

#include <cstdint>
#include <exception>
#include <memory>

#include "platform/stdctrls/StdCtrls.h"
#include "platform/windows/Forms.h"

namespace velt {

class TVeltPrint;
class TVeltCompositePrint;

// The message the dialog posts to itself to start the print.
constexpr plat::UINT CM_BEFOREMODAL = 1025;

class TfrmPrnProgress : public plat::TForm {
 public:
  // The dialog with its controls, texts and font (see FormCreate).
  explicit TfrmPrnProgress(plat::TComponent* AOwner);
  ~TfrmPrnProgress() override;

  // Clears the label, keeps the three values, posts CM_BEFOREMODAL to
  // itself and runs the dialog modally; returns its modal result. Steps is
  // the number of steps the print will count (pages, times copies when
  // collated); it may pass 2^31 with huge copy counts.
  plat::TModalResult Show_Modal(TVeltPrint* Print, TVeltCompositePrint* CompositePrint, std::int64_t Steps);
  // Shows "prefix Value/Steps" when Value changed. (The form's own
  // placement is TForm::SetPosition.)
  void SetPosition(std::int64_t Value);
  using plat::TForm::SetPosition;
  std::int64_t GetPosition() const { return FPosition; }
  std::int64_t GetPageCount() const { return FPageCount; }

  plat::TButton* btnCancel = nullptr;
  plat::TLabel* lblProgress = nullptr;
  plat::TLabel* Label2 = nullptr;
  plat::TNotifyEvent OnBeforeModal;

 protected:
  void Dispatch(plat::TMessage& Message) override;

 private:
  void btnCancelClick(plat::TObject* Sender);
  void FormCreate(plat::TObject* Sender);
  void FormShow(plat::TObject* Sender);
  void FormClose(plat::TObject* Sender, plat::TCloseAction& Action);

  std::int64_t FPosition = 0;
  TVeltPrint* FPrint = nullptr;
  TVeltCompositePrint* FCompositePrint = nullptr;
  std::shared_ptr<const bool> FPrintAlive;  // the token of FPrint or FCompositePrint
  std::int64_t FPageCount = 0;
};

// The dialog of the print under way, nil when none; a dialog clears it
// when it closes or is freed.
extern TfrmPrnProgress* frmPrnProgress;

// Runs a print inside a new dialog owned by Owner (a dialog left behind
// goes first): the dialog's posted message calls BeforeModal, which prints
// and ends the dialog; an exception BeforeModal stored in Error is raised
// again once the dialog has closed.
void ShowProgressDialog(plat::TComponent* Owner, TVeltPrint* Print, TVeltCompositePrint* CompositePrint,
                        std::int64_t Steps, plat::TNotifyEvent BeforeModal, std::exception_ptr& Error);

// After a failed print: the dialog of Owner's print goes (a running modal
// loop ends with mrCancel, which frees it; a dialog outside its loop is
// hidden and released) and frmPrnProgress no longer names it.
void CloseProgressDialog(plat::TComponent* Owner);

}  // namespace velt
