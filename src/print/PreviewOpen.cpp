// Opening the print preview of a report and of a composite report: the
// window is owned by the report (or composite) and shown modally when
// ModalPreview is set.

#include "platform/windows/Forms.h"
#include "print/PrintStand.h"
#include "print/VeltPreview.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

namespace {
// Shows the window modally or not; a window that fails to show (a report
// that cannot be paginated) is freed before the error goes on.
void ShowPreview(TfrmVeltPreview* Preview, bool Modal) {
  const std::shared_ptr<const bool> alive = Preview->AliveToken();
  try {
    if (Modal)
      Preview->ShowModal();
    else
      Preview->Show();
  } catch (...) {
    if (*alive) delete Preview;
    throw;
  }
  // The modal loop ran the page's handlers and messages.
  TPrintStand::Check();
}
}  // namespace

void TVeltPrint::_ShowReport() {
  // A modal preview's handlers may release the form or free the report:
  // forms go once the preview has ended, and nothing of what went is
  // touched.
  plat::TReleaseHold hold;
  TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  stand.Run([&] {
    StartPrint();
    auto* preview = new TfrmVeltPreview(this);
    preview->btnPrint->SetEnabled(!FDisablePrint);
    Terminated = false;
    Init();
    Printing = false;
    ScaleX = ScaleY = 1.0;
    preview->SetReport(this);
    ShowPreview(preview, FModalPreview);
  });
  if (*alive) Terminated = false;
}

void TVeltCompositePrint::_ShowReport() {
  plat::TReleaseHold hold;
  TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  stand.Run([&] {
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
  });
  if (*alive) SetTerminated(false);
}

}  // namespace velt
