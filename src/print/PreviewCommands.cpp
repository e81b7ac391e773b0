// The preview's print and page-setup buttons.

#include <cstring>

#include "foundation/Veltconsts.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/windows/Clipbrd.h"
#include "platform/printers/Printers.h"
#include "platform/printers/WinSpool.h"
#include "platform/windows/Forms.h"
#include "print/PrintSetting.h"
#include "print/PrintStand.h"
#include "print/PrintUnits.h"
#include "print/VeltPreview.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using namespace plat;

namespace {

void NoPrinterMessage(TCustomForm* Form) {
  MessageBoxW(Form->GetHandle(), SNoPrinter(), SErrorCaption(), MB_OK | MB_ICONINFORMATION);
}

// A movable copy of a device mode block (null for none).
HGLOBAL CopyBlock(HGLOBAL Source) {
  if (!Source) return nullptr;
  const std::size_t size = GlobalSize(Source);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  void* to = GlobalLock(copy);
  const void* from = GlobalLock(Source);
  if (to && from) std::memcpy(to, from, size);
  GlobalUnlock(Source);
  GlobalUnlock(copy);
  return copy;
}

}  // namespace

// The print dialog, filled from the report that holds the current page; after
// OK its choices go into every report shown and they print. "当前页" prints
// that page alone: only the report that holds it prints, by its own number.
void TfrmVeltPreview::PrintClick(TObject*) {
  if (!HavePrinter()) return NoPrinterMessage(this);
  // The window stays until the click has ended, whatever the print's
  // handlers and loops release; the reports are taken by their tokens.
  TReleaseHold hold;
  const int page = FPaintBox->GetPageNo();
  int local = page;
  TVeltPrint* holder = GetPrint(page, &local);
  if (!holder) return;
  auto alive = AliveToken();
  const std::shared_ptr<const bool> holderAlive = holder->AliveToken();
  std::optional<TPrintChoices> choices = AskPrintChoices(*holder);
  if (!*alive || !*holderAlive || !choices) return;
  const bool currentOnly = choices->Range == TPrintChoices::prCurrentPage;
  TPrintChoices others = *choices;
  if (currentOnly) others.Range = TPrintChoices::prAll;
  for (TVeltPrint* r : Reports()) ApplyPrintChoices(r == holder ? *choices : others, *r, r == holder ? local : page);
  struct Rescale {
    TfrmVeltPreview* f;
    const std::shared_ptr<const bool>& Alive;
    ~Rescale() {
      if (!*Alive) return;
      for (TVeltPrint* r : f->Reports()) r->ScaleX = r->ScaleY = f->Scale;
    }
  } rescale{this, alive};
  const UnicodeString before = Printer()->GetLastFile();
  if (FCompositeReport && !currentOnly)
    FCompositeReport->PrintReport();
  else if (FCompositeReport)
    holder->PrintReport();
  else if (FReport)
    FReport->PrintReport();
  if (!*alive) return;
  // A printer whose jobs stay as files, under a name nobody chose: say where.
  const UnicodeString written = Printer()->GetLastFile();
  if (written != before && Printer()->GetFileName().empty() && FileExists(written))
    MessageBoxW(GetHandle(), u"报表已打印到文件：\n" + written, u"打印", MB_OK | MB_ICONINFORMATION);
  if (!*alive) return;
  TPrintStand stand;
  stand.Watch(this);
  stand.Watch(FCompositeReport);
  stand.Watch(FReport);
  stand.Run([&] {
    RecountPages();
    SetPageNo(std::min(FPaintBox->GetPageNo(), std::max(1, PageCount)));
  });
}

// The system's page-setup dialog on the current printer with the margins of
// the report that holds the current page; after OK its printer becomes the
// current one and its paper, orientation, bin and margins go into every
// report shown.
void TfrmVeltPreview::PageSetupClick(TObject*) {
  if (!HavePrinter()) return NoPrinterMessage(this);
  TVeltPrint* holder = GetPrint(FPaintBox->GetPageNo());
  if (!holder) return;
  UnicodeString device, driver, port;
  HGLOBAL current = nullptr;
  Printer()->GetPrinter(device, driver, port, current);
  PAGESETUPDLGW psd;
  psd.lStructSize = 84;
  psd.hwndOwner = ScrollBox1->GetHandle();
  psd.hDevMode = CopyBlock(current);
  psd.hDevNames = nullptr;
  psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  TPageMargins* m = holder->GetPageMargins();
  psd.rtMargin = RECT(m->GetLeft() * 100, m->GetTop() * 100, m->GetRight() * 100, m->GetBottom() * 100);
  struct Blocks {
    PAGESETUPDLGW& p;
    ~Blocks() {
      if (p.hDevNames) GlobalFree(p.hDevNames);
      if (p.hDevMode) GlobalFree(p.hDevMode);
    }
  } blocks{psd};
  auto alive = AliveToken();
  const std::shared_ptr<const bool> holderAlive = holder->AliveToken();
  if (!PageSetupDlgW(&psd) || !*alive || !*holderAlive) return;
  UnicodeString newDriver, newDevice, newPort;
  if (psd.hDevNames && ReadDevNames(psd.hDevNames, newDriver, newDevice, newPort))
    Printer()->SetPrinter(newDevice, newDriver, newPort, psd.hDevMode);
  int paper = holder->GetPageSize(), length = holder->GetPageHeight(), width = holder->GetPageWidth();
  int bin = holder->GetBin();
  TPrinterOrientation orientation = holder->GetOrientation();
  if (psd.hDevMode) {
    if (auto* dm = static_cast<DEVMODEW*>(GlobalLock(psd.hDevMode))) {
      paper = dm->dmPaperSize;
      length = dm->dmPaperLength / 10;
      width = dm->dmPaperWidth / 10;
      bin = dm->dmDefaultSource;
      orientation = dm->dmOrientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape;
      GlobalUnlock(psd.hDevMode);
    }
  }
  auto mm = [](LONG Hundredths) { return RoundHalfAwayInt(Hundredths / 100.0); };
  bool first = true;
  for (TVeltPrint* r : Reports()) {
    TPageMargins* margins = r->GetPageMargins();
    margins->SetLeft(mm(psd.rtMargin.Left));
    margins->SetTop(mm(psd.rtMargin.Top));
    margins->SetRight(mm(psd.rtMargin.Right));
    margins->SetBottom(mm(psd.rtMargin.Bottom));
    r->SetOrientation(orientation);
    r->SetPageSize(paper);
    r->SetPageWidth(width);
    r->SetPageHeight(length);
    r->SetBin(bin);
    if (first) r->SettingPrinter();
    first = false;
    r->GetSettings();
    r->Init();
    r->ScaleX = r->ScaleY = Scale;
  }
  RecountPages();
  SetPageNo(1);
}

}  // namespace velt
