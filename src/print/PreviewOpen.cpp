// Opening the print preview of a report and of a composite report: the
// window is owned by the report (or composite) and shown modally when
// ModalPreview is set.

#include "print/VeltPreview.h"
#include "print/VeltPrint.h"

namespace velt {

void TVeltPrint::_ShowReport() {
  StartPrint();
  auto* preview = new TfrmVeltPreview(this);
  preview->btnPrint->SetEnabled(!FDisablePrint);
  Terminated = false;
  Init();
  Printing = false;
  ScaleX = ScaleY = 1.0;
  try {
    preview->SetReport(this);
    if (FModalPreview)
      preview->ShowModal();
    else
      preview->Show();
  } catch (...) {
    // A report that cannot be paginated opens no window.
    delete preview;
    throw;
  }
  Terminated = false;
}

void TVeltCompositePrint::_ShowReport() {
  auto* preview = new TfrmVeltPreview(this);
  preview->btnPrint->SetEnabled(!FDisablePrint);
  SetTerminated(false);
  preview->SetCompositeReport(this);
  for (int i = 0; i < GetReportCount(); ++i) {
    TVeltPrint* r = GetPrint(i);
    r->Init();
    r->Printing = false;
    r->ScaleX = r->ScaleY = 1.0;
  }
  try {
    if (FModalPreview)
      preview->ShowModal();
    else
      preview->Show();
  } catch (...) {
    delete preview;
    throw;
  }
  SetTerminated(false);
}

}  // namespace velt
