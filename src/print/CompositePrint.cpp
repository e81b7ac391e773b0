// The composite printer: a chain of reports printed as one job, with page
// numbers running through the chain. Each report opens a new document only
// when its paper differs from the open document's.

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

namespace {
// A snapshot of the paper a report asks for, held by value so that Walk can still compare it after
// the report that opened the document has been freed.
struct TPaper {
  int Size = 0, Width = 0, Height = 0, Bin = 0;
  plat::TPrinterOrientation Orientation = plat::poPortrait;
};

TPaper PaperOf(const TVeltPrint* Report) {
  return {Report->GetPageSize(), Report->GetPageWidth(), Report->GetPageHeight(), Report->GetBin(),
          Report->GetOrientation()};
}

// Width and height count only for the user-defined size. Two reports of the same standard size
// match even if their stored widths differ, while user sizes of 2100 x 1000 and 2100 x 2000 do
// not.
bool SamePaper(const TPaper& A, const TPaper& B) {
  if (A.Size != B.Size || A.Bin != B.Bin || A.Orientation != B.Orientation) return false;
  return A.Size != plat::DMPAPER_USER || (A.Width == B.Width && A.Height == B.Height);
}
}  // namespace

TVeltCompositePrint::TVeltCompositePrint(plat::TComponent* AOwner) : plat::TComponent(AOwner) {
  // Messages sent to this hidden window reach WndProc, so a job can be started by message as well
  // as by a direct call. The lambda holds a bare this, which is why the destructor must release
  // the handle.
  FHandle = plat::AllocateHWnd([this](plat::TMessage& Message) { WndProc(Message); });
}

TVeltCompositePrint::~TVeltCompositePrint() {
  *FAlive = false;
  RetireOwnedForms(this);
  plat::DeallocateHWnd(FHandle);
  ClearReport();
}

// Null and duplicates are ignored, so a report is in the chain at most once and a single erase is
// enough to take it out. FreeNotification makes Notification run when the report is destroyed; the
// chain does not own it.
void TVeltCompositePrint::AddReport(TVeltPrint* Report) {
  if (!Report || std::find(FReportList.begin(), FReportList.end(), Report) != FReportList.end()) return;
  FReportList.push_back(Report);
  Report->FreeNotification(this);
}

void TVeltCompositePrint::RemoveReport(TVeltPrint* Report) {
  auto it = std::find(FReportList.begin(), FReportList.end(), Report);
  if (it == FReportList.end()) return;
  FReportList.erase(it);
  // PrintingReport must not outlast the report's place in the chain, since SetTerminated writes
  // through it.
  if (PrintingReport == Report) PrintingReport = nullptr;
  RemoveFreeNotification(Report);
}

// Each RemoveReport shortens the list by one, so the loop ends, and every report's free
// notification is withdrawn on the way.
void TVeltCompositePrint::ClearReport() {
  while (!FReportList.empty()) RemoveReport(FReportList.back());
}

void TVeltCompositePrint::Notification(plat::TComponent* AComponent, plat::TOperation Operation) {
  plat::TComponent::Notification(AComponent, Operation);
  if (Operation != plat::opRemove) return;
  // Only the address is compared: the report is being destroyed.
  auto it = std::find_if(FReportList.begin(), FReportList.end(),
                         [&](TVeltPrint* r) { return static_cast<plat::TComponent*>(r) == AComponent; });
  if (it == FReportList.end()) return;
  if (PrintingReport == *it) PrintingReport = nullptr;
  FReportList.erase(it);
}

TVeltPrint* TVeltCompositePrint::GetPrint(int Index) const {
  return Index >= 0 && Index < GetReportCount() ? FReportList[size_t(Index)] : nullptr;
}

// Paginates each report before counting, so the total is current, but the call can be costly.
int TVeltCompositePrint::GetPageCount() {
  int total = 0;
  for (TVeltPrint* r : FReportList) {
    r->PrepareReport();
    total += r->GetPageCount();
  }
  return total;
}

// Turns a page number of the whole chain, starting at 1, into a report and its own page number.
// With reports of 3 and 5 pages, page 5 exceeds 3, becomes 2, and gives the second report with
// local page 2. Outside the chain it returns null and leaves LocalPageNo untouched. It takes the
// page counts as they stand and paginates nothing.
TVeltPrint* TVeltCompositePrint::GetVeltPrints(int PageNo, int* LocalPageNo) {
  if (PageNo < 1) return nullptr;
  for (TVeltPrint* r : FReportList) {
    const int n = r->GetPageCount();
    if (PageNo <= n) {
      if (LocalPageNo) *LocalPageNo = PageNo;
      return r;
    }
    PageNo -= n;
  }
  return nullptr;
}

void TVeltCompositePrint::DrawPage(int PageNo, plat::TCanvas* Canvas, const plat::TRect& Rect, double Scale) {
  int local = 0;
  TVeltPrint* r = GetVeltPrints(PageNo, &local);
  if (!r) return;
  // The scale stays set on the report after the page is drawn.
  r->ScaleX = r->ScaleY = Scale;
  r->DrawPage(local, Canvas, Rect);
}

// Passes the stop on to the report now printing; Walk hands it to later reports and checks it
// between them.
void TVeltCompositePrint::SetTerminated(bool Value) {
  if (Value == FTerminated) return;
  FTerminated = Value;
  if (PrintingReport) PrintingReport->Terminated = Value;
}

void TVeltCompositePrint::PrintReport() { _PrintReport(); }

void TVeltCompositePrint::ShowReport() { _ShowReport(); }

void TVeltCompositePrint::WndProc(plat::TMessage& Message) {
  // A handler run by the job may destroy this object. The local copy of the shared flag outlives
  // it, so the catch block can tell whether this may still be passed as the sender.
  const std::shared_ptr<const bool> alive = FAlive;
  try {
    if (Message.Msg == CM_PRINTREPORT)
      _PrintReport();
    else if (Message.Msg == CM_SHOWREPORT)
      _ShowReport();
  } catch (...) {
    plat::Application->HandleException(*alive ? this : nullptr);
  }
}

// Closes the open document, if there is one: aborted after a stop, otherwise ended normally.
// Calling it with nothing open does nothing.
void TVeltCompositePrint::Finish() {
  plat::TPrinter* printer = plat::Printer();
  if (!printer->GetPrinting()) return;
  if (FTerminated)
    printer->Abort();
  else
    printer->EndDoc();
}

// Prints the chain, opening a document only on a change of paper. The last document is left open
// for _PrintReport to finish or abort.
void TVeltCompositePrint::Walk(bool PushZoom) {
  plat::TPrinter* printer = plat::Printer();
  TPaper open;
  const std::vector<TVeltPrint*> chain = FReportList;  // a handler may change the list
  for (TVeltPrint* r : chain) {
    TPrintStand::Check();
    if (FTerminated) break;
    // The pointer is only compared by address here, because a removed report may already be
    // destroyed. Reports added during the walk are not in the copy and are not printed.
    if (std::find(FReportList.begin(), FReportList.end(), r) == FReportList.end()) continue;  // freed meanwhile
    // The report's handlers may free it, or its grid, or the chain.
    TPrintStand stand(r);
    std::optional<TPaintScope> scope;
    if (r->GetVeltGrid() && !r->IsRecordMode()) scope.emplace(*r->GetVeltGrid());
    r->Terminated = FTerminated;
    if (PushZoom && r->GetVeltGrid()) r->GetVeltGrid()->SetPrintZoom(r->GetPrintZoom());
    PrintingReport = r;
    // GetPrinting comes first because open means something only while a document is open. After an
    // empty report has closed the previous document, open still holds the old paper, yet same is
    // false.
    const bool same = printer->GetPrinting() && SamePaper(PaperOf(r), open);
    if (!same) {
      Finish();  // the open document, of another paper
      if (FTerminated) break;
      r->PrepareReport();
    } else {
      r->Init();
    }
    // Paginated before its document opens; nothing to print: no page.
    const TVeltPrint::TPrintPlan plan = r->PlanPrint();
    if (plan.Empty) continue;
    if (same) {
      // BeginDoc starts on a first page of its own, so only a report joining an open document
      // needs a new page.
      printer->NewPage();
      TPrintStand::Check();
    } else {
      printer->BeginDoc();
      open = PaperOf(r);
    }
    // A report that went after its last page (in OnPrintFinish) leaves its
    // pages whole: the chain goes on.
    if (!r->InternalPrint(false)) throw EPrintObjectGone();
  }
}

void TVeltCompositePrint::_PrintReport() {
  if (FReportList.empty()) return;
  plat::TPrinter* printer = plat::Printer();
  // Checked before any state changes, so a refused call leaves a running job's title and stop flag
  // alone.
  if (printer->GetPrinting()) throw plat::EPrinter(u"Printing in progress");
  plat::TReleaseHold hold;
  TPrintStand stand(this);
  const std::shared_ptr<const bool> alive = FAlive;
  printer->SetTitle(FDocumentName.empty() ? NewGUIDText() : FDocumentName);
  FTerminated = false;
  // Returns the chain to its idle state after a failure. It writes to members, so both catch
  // blocks call it only while this object is alive.
  auto reset = [this] {
    if (PrintingReport) {
      PrintingReport->Printing = false;
      PrintingReport->Terminated = false;
      PrintingReport->ScaleX = PrintingReport->ScaleY = 1.0;
    }
    PrintingReport = nullptr;
    FTerminated = false;
    CloseProgressDialog(this);
  };
  try {
    // Every report paginated and its page list read before any document
    // opens: a report that cannot print fails the job before it starts.
    std::int64_t steps = 0;
    bool any = false;
    const std::vector<TVeltPrint*> chain = FReportList;
    for (TVeltPrint* r : chain) {
      if (std::find(FReportList.begin(), FReportList.end(), r) == FReportList.end()) continue;
      TPrintStand reportStand(r);
      r->PrepareReport();
      const TVeltPrint::TPrintPlan plan = r->PlanPrint();
      steps += plan.Steps;
      any = any || !plan.Empty;
    }
    TPrintStand::Check();
    if (!any) {
      // nothing to print
    } else if (FShowProgress) {
      std::exception_ptr error;
      // The progress dialog runs the job through PrintInDialog; without it, Walk is called
      // directly.
      ShowProgressDialog(this, nullptr, this, steps, [this, &error](plat::TObject*) { PrintInDialog(error); }, error);
      TPrintStand::Check();  // the dialog's loop ran handlers and messages
    } else {
      Walk(true);
    }
    Finish();
  } catch (const EPrintObjectGone&) {
    // An object of the job went: the document is aborted.
    if (printer->GetPrinting()) printer->Abort();
    if (*alive) reset();
    return;
  } catch (...) {
    if (printer->GetPrinting()) printer->Abort();
    if (*alive) reset();
    // Other errors reach the caller, unlike a vanished object, which ends the job quietly.
    throw;
  }
  if (PrintingReport) PrintingReport->Terminated = false;
  PrintingReport = nullptr;
  FTerminated = false;
}

void TVeltCompositePrint::BeforeModal(plat::TObject*) { PrintInDialog(FPrintError); }

void TVeltCompositePrint::PrintInDialog(std::exception_ptr& Error) {
  const std::shared_ptr<const bool> alive = FAlive;
  TfrmPrnProgress* dialog = frmPrnProgress;
  // Taken before the walk, because handlers may destroy the dialog while pages print.
  const std::shared_ptr<const bool> dialogAlive = dialog ? dialog->AliveToken() : nullptr;
  TPrintStand stand(this);
  bool whole = false;
  try {
    // whole stays false if Walk throws, so an error also leads to the abort below.
    whole = stand.Run([&] { Walk(false); });
  } catch (...) {
    // Raised again by _PrintReport once the dialog has closed.
    Error = std::current_exception();
  }
  plat::TPrinter* printer = plat::Printer();
  if ((!whole || Error) && printer->GetPrinting()) printer->Abort();
  // The order matters: the tokens are tested before the dialog or this object is touched. A dialog
  // that now has another owner is left alone.
  if (!dialogAlive || !*dialogAlive || !*alive || dialog->GetOwner() != this) return;
  // Setting the modal result is what ends the dialog's loop.
  dialog->SetModalResult(!whole || FTerminated || Error ? plat::mrCancel : plat::mrOk);
}

}  // namespace velt
