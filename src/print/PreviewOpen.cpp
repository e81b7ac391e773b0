// Opening the print preview of a report and of a composite report: the
// window is owned by the report (or composite) and shown modally when
// ModalPreview is set.

#include "print/VeltPreview.h"
#include "print/VeltPrint.h"

namespace velt {

namespace {
// Shows the window modally or not; a window that fails to show (a report
// that cannot be paginated) is freed before the error goes on.
void ShowPreview(TfrmVeltPreview* Preview, bool Modal) {
  try {
    if (Modal)
      Preview->ShowModal();
    else
      Preview->Show();
  } catch (...) {
    delete Preview;
    throw;
  }
}
}  // namespace

void TVeltPrint::_ShowReport() {
  StartPrint();
  auto* preview = new TfrmVeltPreview(this);
  preview->btnPrint->SetEnabled(!FDisablePrint);
  Terminated = false;
  Init();
  Printing = false;
  ScaleX = ScaleY = 1.0;
  preview->SetReport(this);
  ShowPreview(preview, FModalPreview);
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
  ShowPreview(preview, FModalPreview);
  SetTerminated(false);
}

}  // namespace velt
