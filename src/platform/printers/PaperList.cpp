/*
 * Lists a printer's papers by asking the driver for codes and names separately and pairing them by
 * index. CurrentPrinterPapers finds the selected printer and locks its device mode, then leaves
 * the queries to PrinterPapers. The mode must stay locked until they are done.
 */
#include "platform/printers/PaperList.h"

#include <algorithm>

#include "platform/printers/Printers.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

std::vector<TPaperEntry> PrinterPapers(const UnicodeString& Device, const UnicodeString& Port, const DEVMODEW* Mode,
                                       std::size_t MaxPapers) {
  std::vector<TPaperEntry> Out;
  // With a null buffer the call only answers the number of entries.
  const int Count = DeviceCapabilitiesW(Device.c_str(), Port.c_str(), DC_PAPERS, nullptr, Mode);
  const int NameCount = DeviceCapabilitiesW(Device.c_str(), Port.c_str(), DC_PAPERNAMES, nullptr, Mode);
  if (Count <= 0 || NameCount <= 0) return Out;
  std::vector<WORD> Codes(static_cast<std::size_t>(Count));
  std::vector<WCHAR> Names(static_cast<std::size_t>(NameCount) * 64);
  const int GotCodes = DeviceCapabilitiesW(Device.c_str(), Port.c_str(), DC_PAPERS, Codes.data(), Mode);
  const int GotNames = DeviceCapabilitiesW(Device.c_str(), Port.c_str(), DC_PAPERNAMES, Names.data(), Mode);
  if (GotCodes <= 0 || GotNames <= 0) return Out;
  // The second answers may differ from the first, so the smallest number wins: room for 10, 12
  // codes and 9 names give 9 papers.
  const std::size_t N = std::min({static_cast<std::size_t>(std::min(GotCodes, Count)),
                                  static_cast<std::size_t>(std::min(GotNames, NameCount)), MaxPapers});
  Out.reserve(N);
  for (std::size_t I = 0; I < N; ++I) {
    const WCHAR* Slot = Names.data() + 64 * I;
    // A name that fills all 64 characters has no terminator; the search then ends at the slot's
    // end.
    const std::size_t Len = std::find(Slot, Slot + 64, WCHAR(0)) - Slot;
    Out.push_back({static_cast<int>(Codes[I]), UnicodeString(Slot, Len)});
  }
  return Out;
}

std::vector<TPaperEntry> CurrentPrinterPapers(std::size_t MaxPapers) {
  TPrinter* P = Printer();
  if (P->GetPrinters()->GetCount() == 0) return {};
  UnicodeString Device, Driver, Port;
  HGLOBAL Mode = nullptr;
  P->GetPrinter(Device, Driver, Port, Mode);
  if (!Mode) return {};
  const auto* DevMode = static_cast<const DEVMODEW*>(GlobalLock(Mode));
  if (!DevMode) return {};
  std::vector<TPaperEntry> Out;
  // Building the list can throw, and the lock must be undone then too.
  try {
    Out = PrinterPapers(Device, Port, DevMode, MaxPapers);
  } catch (...) {
    GlobalUnlock(Mode);
    throw;
  }
  GlobalUnlock(Mode);
  return Out;
}

}  // namespace plat
