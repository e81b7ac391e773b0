// The road from a print request to paper: the entry points and the hidden
// window, the paper pushed to the printer, pagination before the document
// opens, the copy and page loops with collation, page list and odd or even
// pages, each sheet placed on the paper, and the progress dialog whose
// modal loop hosts the print.

#include <algorithm>

#include "platform/printers/Printers.h"
#include "platform/windows/Forms.h"
#include "print/PrnProgressForm.h"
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
    plat::Application->HandleException(this);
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
    PrintPage(PageNo, !first);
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
  if (Repaginate) First = true;
  struct Done {
    bool& Printing;
    ~Done() { Printing = false; }
  } done{Printing};
  Printing = true;
  PrintPlanned(PlanPrint());
  Printing = false;
  if (OnPrintFinish) OnPrintFinish(this);
  if (OnPrintReport) OnPrintReport(this);
  return true;
}

void TVeltPrint::PrintPage(int PageNo, bool NewPage) {
  if (PageNo < 1 || PageNo > GetPageCount()) return;
  plat::TPrinter* printer = plat::Printer();
  struct Restore {
    TVeltPrint* P;
    ~Restore() { P->ScaleX = P->ScaleY = 1.0; }
  } restore{this};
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
    printer->NewPage();  // its abort procedure may deliver a Cancel
    if (Terminated) return;
  }
  DrawPage(PageNo, printer->GetCanvas(), r);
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
  FInPrint = true;
  struct Done {
    TVeltPrint* P;
    ~Done() {
      P->FInPrint = false;
      if (P->FPrintPending) {
        P->FPrintPending = false;
        plat::PostMessage(P->FHandle, CM_PRINTREPORT, 0, 0);
      }
    }
  } done{this};
  StartPrint();
  Terminated = false;
  bool opened = false;
  try {
    SettingPrinter();
    // Paginated (and the page list read) before the document opens, so a
    // layout error leaves nothing open; a selection of no page opens none.
    const TPrintPlan plan = PlanPrint();
    if (plan.Empty) {
      Terminated = false;
      return;
    }
    printer->SetTitle(FDocumentName.empty() ? NewGUIDText() : FDocumentName);
    printer->BeginDoc();
    opened = true;
    if (FShowProgress) {
      Printing = true;
      ShowProgressDialog(this, this, nullptr, plan.Steps, [this](plat::TObject* Sender) { BeforeModal(Sender); },
                         FPrintError);
      // A dialog that ended before it printed (the application terminating)
      // leaves the document open: nothing of it goes out.
      if (printer->GetPrinting()) printer->Abort();
      Printing = false;
    } else {
      InternalPrint(false);
      if (Terminated)
        printer->Abort();
      else
        printer->EndDoc();
    }
  } catch (...) {
    ResetPrint(opened);
    throw;
  }
  Terminated = false;
}

void TVeltPrint::BeforeModal(plat::TObject*) {
  plat::TPrinter* printer = plat::Printer();
  try {
    InternalPrint(false);  // paginated for the dialog's count already
    if (Terminated)
      printer->Abort();
    else
      printer->EndDoc();
  } catch (...) {
    // Raised again by _PrintReport once the dialog has closed.
    FPrintError = std::current_exception();
    if (printer->GetPrinting()) printer->Abort();
    Printing = false;
  }
  if (frmPrnProgress && frmPrnProgress->GetOwner() == this)
    frmPrnProgress->SetModalResult(Terminated || FPrintError ? plat::mrCancel : plat::mrOk);
}

}  // namespace velt
