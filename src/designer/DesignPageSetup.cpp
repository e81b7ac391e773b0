// The Cell Designer's page-setup command: the system's page-setup dialog on
// the current printer with the report's margins; OK takes its printer,
// paper, bin, orientation and margins into the report.
#include <cstring>

#include "designer/DesignGrid.h"
#include "foundation/Veltconsts.h"
#include "grid/VeltGrid.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysMath.h"
#include "platform/windows/WinApi.h"
#include "print/PrintUnits.h"
#include "print/VeltPrint.h"

using namespace plat;

namespace velt {

namespace {

// A movable copy of a device mode block (null for none).
HGLOBAL CopyMode(HGLOBAL Source) {
  if (!Source) return nullptr;
  const std::size_t Size = GlobalSize(Source);
  HGLOBAL Copy = GlobalAlloc(GMEM_MOVEABLE, Size);
  if (!Copy) return nullptr;
  void* To = GlobalLock(Copy);
  const void* From = GlobalLock(Source);
  if (To && From) std::memcpy(To, From, Size);
  GlobalUnlock(Source);
  GlobalUnlock(Copy);
  return Copy;
}

}  // namespace

void TfrmDesign::menPrintSettingClick(TObject*) {
  if (Printer()->GetPrinters()->GetCount() == 0) {
    Application->MessageBox(SNoPrinter(), SErrorCaption(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  TVeltPrint* P = FVeltPrint;
  if (!P) return;
  P->SettingPrinter();
  // The printer's names are whole strings here, whatever their length.
  UnicodeString Device, Driver, Port;
  HGLOBAL Mode = nullptr;
  Printer()->GetPrinter(Device, Driver, Port, Mode);
  PAGESETUPDLGW Psd;
  Psd.lStructSize = 84;
  Psd.hwndOwner = GetHandle();
  Psd.hDevMode = CopyMode(Mode);
  Psd.hDevNames = nullptr;
  Psd.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  TPageMargins* M = P->GetPageMargins();
  Psd.rtMargin = RECT(M->GetLeft() * 100, M->GetTop() * 100, M->GetRight() * 100, M->GetBottom() * 100);
  struct TBlocks {
    PAGESETUPDLGW& Psd;
    ~TBlocks() {
      if (Psd.hDevNames) GlobalFree(Psd.hDevNames);
      if (Psd.hDevMode) GlobalFree(Psd.hDevMode);
    }
  } Blocks{Psd};
  if (!PageSetupDlgW(&Psd)) return;
  UnicodeString NewDriver, NewDevice, NewPort;
  if (Psd.hDevNames && ReadDevNames(Psd.hDevNames, NewDriver, NewDevice, NewPort))
    Printer()->SetPrinter(NewDevice, NewDriver, NewPort, Psd.hDevMode);
  if (Psd.hDevMode) {
    if (auto* Dm = static_cast<DEVMODEW*>(GlobalLock(Psd.hDevMode))) {
      P->SetPageSize(Dm->dmPaperSize);
      P->SetPageHeight(Dm->dmPaperLength / 10);
      P->SetPageWidth(Dm->dmPaperWidth / 10);
      P->SetBin(Dm->dmDefaultSource);
      P->SetOrientation(Dm->dmOrientation == DMORIENT_PORTRAIT ? poPortrait : poLandscape);
      GlobalUnlock(Psd.hDevMode);
    }
  }
  // Hundredths of millimetres to millimetres, a half to the even neighbour.
  auto Mm = [](LONG Hundredths) { return static_cast<int>(Round(Hundredths / 100.0)); };
  M->SetLeft(Mm(Psd.rtMargin.Left));
  M->SetTop(Mm(Psd.rtMargin.Top));
  M->SetRight(Mm(Psd.rtMargin.Right));
  M->SetBottom(Mm(Psd.rtMargin.Bottom));
  P->SettingPrinter();
  P->GetSettings();
  P->Init();
  P->ScaleX = P->ScaleY = 1.0;
  if (VeltGrid1 && VeltGrid1->GetShowPagesLine()) {
    VeltGrid1->SetShowPagesLine(false);
    VeltGrid1->SetShowPagesLine(true);
  }
  FPages->Report.UpdateReportProperty();
  FContext.Modified = true;
}

}  // namespace velt
