/*
 * Runs a print inside a modal dialog that shows its progress and offers Cancel. ShowProgressDialog
 * creates the dialog, stores the callback and enters Show_Modal, which posts a message to the
 * dialog; Dispatch receives it inside the modal loop and calls the callback, so the whole print
 * runs within that loop. The global frmPrnProgress names the current dialog, and a closing dialog
 * clears it only when it still names that dialog. An exception from the print waits in Error until
 * the loop has returned.
 */
#include "print/PrnProgressForm.h"

#include "foundation/Veltconsts.h"
#include "platform/system/SysUtils.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::UnicodeString;

TfrmPrnProgress* frmPrnProgress = nullptr;

namespace {
// Autosize is off, so the label keeps its 237 pixels and centres any text in them; after 20 pixels
// on the left, 21 remain on the right of the 278 wide client area.
plat::TLabel* AddLabel(plat::TForm* Form, int Top) {
  auto* l = new plat::TLabel(Form);
  l->SetParent(Form);
  l->SetAutoSize(false);
  l->SetAlignment(plat::taCenter);
  l->SetBounds(20, Top, 237, 13);
  return l;
}
}  // namespace

TfrmPrnProgress::TfrmPrnProgress(plat::TComponent* AOwner) : plat::TForm(AOwner) {
  SetBorderStyle(plat::bsDialog);
  SetFormStyle(plat::fsStayOnTop);
  plat::TForm::SetPosition(plat::poScreenCenter);
  SetClientWidth(278);
  SetClientHeight(106);
  lblProgress = AddLabel(this, 26);
  Label2 = AddLabel(this, 42);
  Label2->SetCaption(u" ");
  btnCancel = new plat::TButton(this);
  btnCancel->SetParent(this);
  btnCancel->SetBounds(100, 68, 75, 25);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(plat::mrCancel);
  btnCancel->OnClick = [this](plat::TObject* Sender) { btnCancelClick(Sender); };
  OnShow = [this](plat::TObject* Sender) { FormShow(Sender); };
  OnClose = [this](plat::TObject* Sender, plat::TCloseAction& Action) { FormClose(Sender, Action); };
  FormCreate(this);
  AfterConstruction();
}

TfrmPrnProgress::~TfrmPrnProgress() {
  // Only the dialog that is still current clears the pointer; an older one freed later must not
  // wipe out its successor.
  if (frmPrnProgress == this) frmPrnProgress = nullptr;
}

void TfrmPrnProgress::FormCreate(plat::TObject*) {
  // The window systems we run on show one monitor: centred on the desktop.
  plat::TForm::SetPosition(plat::poDesktopCenter);
  SetCaption(SPrepareReport());
  btnCancel->SetCaption(SCancel());
  const UnicodeString fontName = SPreparFormFontName();
  plat::TFont* font = GetFont();
  font->SetName(fontName);
  // The size comes as text from the string constants; one that is not a number falls back to 8.
  font->SetSize(plat::StrToIntDef(SPreparFormFontSize(), 8));
  font->SetCharset(fontName == u"宋体" ? 134 : 1);
}

plat::TModalResult TfrmPrnProgress::Show_Modal(TVeltPrint* Print, TVeltCompositePrint* CompositePrint,
                                              std::int64_t Steps) {
  lblProgress->SetCaption(u"");
  FPrint = Print;
  FCompositePrint = CompositePrint;
  // Print wins when both are given, the same preference as in btnCancelClick, so the token belongs
  // to the object that Cancel will touch.
  FPrintAlive = Print ? Print->AliveToken() : CompositePrint ? CompositePrint->AliveToken() : nullptr;
  FPageCount = Steps;
  // Posted rather than sent: the message waits in the queue until ShowModal pumps it, while a sent
  // one would start the print before the loop exists.
  plat::PostMessage(GetHandle(), CM_BEFOREMODAL, 0, 0);
  return ShowModal();
}

void TfrmPrnProgress::Dispatch(plat::TMessage& Message) {
  if (Message.Msg == CM_BEFOREMODAL) {
    // Only inside its own loop: a dialog whose loop ended early prints nothing.
    if (OnBeforeModal && GetFormState().Contains(plat::fsModal)) OnBeforeModal(this);
    return;
  }
  plat::TForm::Dispatch(Message);
}

void TfrmPrnProgress::SetPosition(std::int64_t Value) {
  // FPosition starts at 0, so a first call with 0 leaves the label empty; with 10 steps, a call
  // with 3 shows 3/10.
  if (Value == FPosition) return;
  FPosition = Value;
  lblProgress->SetCaption(SPrintingReport() + u" " + plat::IntToStr(FPosition) + u"/" + plat::IntToStr(FPageCount));
}

void TfrmPrnProgress::btnCancelClick(plat::TObject*) {
  // A report that has gone ended its print already.
  const bool standing = FPrintAlive && *FPrintAlive;
  // The raw pointers are followed only while the token reads true. Cancel merely sets a flag that
  // the print has to poll.
  if (standing && FPrint)
    FPrint->Terminated = true;
  else if (standing && FCompositePrint)
    FCompositePrint->SetTerminated(true);
  SetModalResult(plat::mrCancel);
}

void TfrmPrnProgress::FormShow(plat::TObject*) { lblProgress->Refresh(); }

void TfrmPrnProgress::FormClose(plat::TObject*, plat::TCloseAction& Action) {
  // The form frees itself after closing, so ShowProgressDialog may only compare its pointer once
  // Show_Modal has returned, not follow it.
  Action = plat::caFree;
  if (frmPrnProgress == this) frmPrnProgress = nullptr;
}

void ShowProgressDialog(plat::TComponent* Owner, TVeltPrint* Print, TVeltCompositePrint* CompositePrint,
                        std::int64_t Steps, plat::TNotifyEvent BeforeModal, std::exception_ptr& Error) {
  // Passing the old dialog's own owner lets it through the owner test in CloseProgressDialog.
  if (frmPrnProgress) CloseProgressDialog(frmPrnProgress->GetOwner());
  TfrmPrnProgress* dialog = new TfrmPrnProgress(Owner);
  frmPrnProgress = dialog;
  dialog->OnBeforeModal = std::move(BeforeModal);
  Error = nullptr;
  dialog->Show_Modal(Print, CompositePrint, Steps);
  // A loop ended by the application's termination does not close the form.
  if (frmPrnProgress == dialog) CloseProgressDialog(Owner);
  if (Error) {
    // The slot is emptied before the throw, so the caller's variable does not keep an exception
    // that is already on its way.
    std::exception_ptr e = Error;
    Error = nullptr;
    std::rethrow_exception(e);
  }
}

void CloseProgressDialog(plat::TComponent* Owner) {
  TfrmPrnProgress* dialog = frmPrnProgress;
  if (!dialog || dialog->GetOwner() != Owner) return;
  // A dialog inside its loop is not released here; the modal result ends the loop and closing then
  // frees it.
  if (dialog->GetFormState().Contains(plat::fsModal)) {
    dialog->SetModalResult(plat::mrCancel);
    return;
  }
  frmPrnProgress = nullptr;
  // With the callback gone, a start message still in the queue can no longer begin a print.
  dialog->OnBeforeModal = nullptr;
  dialog->Hide();
  dialog->Release();
}

}  // namespace velt
