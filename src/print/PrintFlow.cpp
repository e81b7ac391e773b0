// The road from a print request to paper: the entry points and the hidden
// window, the paper pushed to the printer, pagination before the document
// opens, the copy and page loops with collation, page list and odd or even
// pages, each sheet placed on the paper, and the progress dialog whose
// modal loop hosts the print.

#include <algorithm>
#include <optional>

#include "grid/GridEvents.h"
#include "platform/printers/Printers.h"
#include "platform/windows/Forms.h"
#include "print/PrintStand.h"
#include "print/PrnProgressForm.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using plat::TRect;

bool TVeltPrint::TPrintPlan::Selected(int PageNo, TPrintPages Parity) const {
  if (!Selection.GetAll() && !Selection.Contains(PageNo)) return false;
  return Parity == pgAll || (Parity == pgOdd) == (PageNo % 2 == 1);
}

void TVeltPrint::PrintReport() { _PrintReport(); }

void TVeltPrint::AsyncPrintReport() { plat::PostMessage(FHandle, CM_PRINTREPORT, 0, 0); }

void TVeltPrint::ShowReport() { _ShowReport(); }

void TVeltPrint::WndProc(plat::TMessage& Message) {
  const std::shared_ptr<const bool> alive = FAlive;
  try {
    if (Message.Msg == CM_PRINTREPORT) {
      if (FInPrint)
        FPrintPending = true;  // a message loop of this print delivered it: print afterwards
      else
        _PrintReport();
    } else if (Message.Msg == CM_SHOWREPORT) {
      _ShowReport();
    }
  } catch (...) {
    plat::Application->HandleException(*alive ? this : nullptr);
  }
}

void TVeltPrint::PrepareReport() {
  First = true;
  SettingPrinter();  // nothing while the printer prints
}

void TVeltPrint::StartPrint() {
  FBackReady = false;  // the grid's background picture is taken afresh
  if (FVeltGrid) FVeltGrid->SetPrintZoom(FPrintZoom);
  First = true;
  if (FCopies < 1) FCopies = 1;
}

TVeltPrint::TPrintPlan TVeltPrint::PlanPrint() {
  TPrintPlan plan;
  if (FCopies < 1) FCopies = 1;
  plan.Pages = GetPageCount();
  plan.Selection = ParsePageList(FPageNumbers, plan.Pages);
  plan.Steps = FCollate ? std::int64_t(plan.Pages) * FCopies : plan.Pages;
  for (int p = 1; p <= plan.Pages && plan.Empty; ++p) plan.Empty = !plan.Selected(p, FPrintPages);
  return plan;
}

void TVeltPrint::PrintPlanned(const TPrintPlan& Plan) {
  bool first = true;
  auto step = [] {
    if (frmPrnProgress) frmPrnProgress->SetPosition(frmPrnProgress->GetPosition() + 1);
  };
  auto sheet = [&](int PageNo) {
    if (!Plan.Selected(PageNo, FPrintPages)) return;
    PrintSheet(PageNo, !first);
    first = false;
  };
  if (FCollate) {
    for (int c = 0; c < FCopies && !Terminated; ++c)
      for (int p = 1; p <= Plan.Pages && !Terminated; ++p) step(), sheet(p);
  } else {
    for (int p = 1; p <= Plan.Pages && !Terminated; ++p) {
      step();
      for (int c = 0; c < FCopies && !Terminated; ++c) sheet(p);
    }
  }
}

bool TVeltPrint::InternalPrint(bool Repaginate) {
  TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  struct Done {
    TVeltPrint* P;
    const std::shared_ptr<const bool>& Alive;
    ~Done() {
      if (*Alive) P->Printing = false;
    }
  } done{this, alive};
  bool whole = false;
  stand.Run([&] {
    if (Repaginate) First = true;
    Printing = true;
    PrintPlanned(PlanPrint());
    Printing = false;
    whole = true;
    if (OnPrintFinish) {
      OnPrintFinish(this);
      TPrintStand::Check();
    }
    if (OnPrintReport) {
      OnPrintReport(this);
      TPrintStand::Check();
    }
  });
  return whole;
}

void TVeltPrint::PrintPage(int PageNo, bool NewPage) {
  TPrintStand stand(this);
  plat::TReleaseHold hold;
  stand.Run([&] { PrintSheet(PageNo, NewPage); });
}

void TVeltPrint::PrintSheet(int PageNo, bool NewPage) {
  const int count = GetPageCount();
  if (PageNo < 1 || PageNo > count) return;
  plat::TPrinter* printer = plat::Printer();
  const std::shared_ptr<const bool> alive = FAlive;
  struct Restore {
    TVeltPrint* P;
    const std::shared_ptr<const bool>& Alive;
    ~Restore() {
      if (*Alive) P->ScaleX = P->ScaleY = 1.0;
    }
  } restore{this, alive};
  const plat::HDC dc = ConvertDC();
  ScaleX = ScalX(dc);
  ScaleY = ScalY(dc);
  // The margins measure from the paper's edge, the device from the corner
  // of its printable area: the sheet sits where the preview shows it.
  const int offX = PrinterOffsetX(), offY = PrinterOffsetY();
  const TSheetMargins m = SheetMargins();  // paginated in the same area
  const TRect r(int(m.Left) - offX, int(m.Top) - offY, int(PrinterWidth() - m.Right) - offX,
                int(PrinterHeight() - m.Bottom) - offY);
  if (NewPage) {
    // The abort procedure runs the messages that came: a Cancel, or
    // handlers that free what the print stands on.
    printer->NewPage();
    TPrintStand::Check();
    if (Terminated) return;
  }
  DrawSheet(PageNo, printer->GetCanvas(), r);
}

void TVeltPrint::ResetPrint(bool Opened) {
  plat::TPrinter* printer = plat::Printer();
  if (Opened && printer->GetPrinting()) printer->Abort();
  Printing = false;
  Terminated = false;
  ScaleX = ScaleY = 1.0;
  CloseProgressDialog(this);
}

void TVeltPrint::_PrintReport() {
  plat::TPrinter* printer = plat::Printer();
  if (printer->GetPrinting()) throw plat::EPrinter(u"Printing in progress");
  // Forms released while the report prints go once it has ended; the
  // structure edits its handlers ask of the grid wait until then (a record
  // report lays each record out in OnPrintRecord: its pages wait one by one).
  plat::TReleaseHold hold;
  TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  std::optional<TPaintScope> scope;
  if (FVeltGrid && !IsRecordMode()) scope.emplace(*FVeltGrid);
  FInPrint = true;
  struct Done {
    TVeltPrint* P;
    const std::shared_ptr<const bool>& Alive;
    ~Done() {
      if (!*Alive) return;
      P->FInPrint = false;
      P->FJobPaginated = false;
      P->FRecordJob = false;
      if (P->FPrintPending) {
        P->FPrintPending = false;
        plat::PostMessage(P->FHandle, CM_PRINTREPORT, 0, 0);
      }
    }
  } done{this, alive};
  bool opened = false;
  // An object of the print went: the document is aborted and nothing of
  // what went is touched.
  auto gone = [&] {
    if (opened && printer->GetPrinting()) printer->Abort();
    if (*alive) ResetPrint(false);
  };
  try {
    StartPrint();
    Terminated = false;
    SettingPrinter();
    // Paginated (and the page list read) before the document opens, so a
    // layout error leaves nothing open; a selection of no page opens none.
    const TPrintPlan plan = PlanPrint();
    FJobPaginated = !IsRecordMode();  // a record report lays out each record as it comes
    if (IsRecordMode()) FRecordJob = true, FJobRecordPages = RecordPages(), FJobPageRect = FCutPageRect;
    if (plan.Empty) {
      Terminated = false;
      return;
    }
    printer->SetTitle(FDocumentName.empty() ? NewGUIDText() : FDocumentName);
    printer->BeginDoc();
    opened = true;
    if (FShowProgress) {
      Printing = true;
      std::exception_ptr error;
      ShowProgressDialog(this, this, nullptr, plan.Steps, [this, &error](plat::TObject*) { PrintInDialog(error); },
                         error);
      // The dialog's loop ran handlers and messages.
      if (!stand.Stands()) return gone();
      // A dialog that ended before it printed (the application terminating)
      // leaves the document open: nothing of it goes out.
      if (printer->GetPrinting()) printer->Abort();
      Printing = false;
    } else {
      const bool whole = InternalPrint(false);
      if (!whole || (*alive && Terminated))
        printer->Abort();
      else if (printer->GetPrinting())
        printer->EndDoc();
      if (!*alive) return;
    }
  } catch (const EPrintObjectGone&) {
    return gone();
  } catch (...) {
    if (*alive)
      ResetPrint(opened);
    else if (opened && printer->GetPrinting())
      printer->Abort();
    throw;
  }
  Terminated = false;
}

void TVeltPrint::BeforeModal(plat::TObject*) { PrintInDialog(FPrintError); }

void TVeltPrint::PrintInDialog(std::exception_ptr& Error) {
  plat::TPrinter* printer = plat::Printer();
  const std::shared_ptr<const bool> alive = FAlive;
  TfrmPrnProgress* dialog = frmPrnProgress;
  const std::shared_ptr<const bool> dialogAlive = dialog ? dialog->AliveToken() : nullptr;
  bool whole = false;
  try {
    // Paginated for the dialog's count already.
    whole = InternalPrint(false);
    if (!whole || (*alive && Terminated))
      printer->Abort();
    else if (printer->GetPrinting())
      printer->EndDoc();
  } catch (...) {
    // Raised again by _PrintReport once the dialog has closed.
    Error = std::current_exception();
    if (printer->GetPrinting()) printer->Abort();
    if (*alive) Printing = false;
  }
  if (!dialogAlive || !*dialogAlive) return;
  // A report that went retired its dialog already: the loop ends by itself.
  if (*alive && dialog->GetOwner() == this)
    dialog->SetModalResult(!whole || Terminated || Error ? plat::mrCancel : plat::mrOk);
}

}  // namespace velt
