#pragma once
// The one printer of a print test: "PDF" on the FILE: port at 600 dpi,
// writing its documents into the print folder. Edit the device before
// handing it to UseOnly where a test needs other edges or a queue.

#include "platform/printers/Printers.h"

namespace test_support {

inline plat::TPrinterDevice PdfFileDevice() {
  plat::TPrinterDevice d;
  d.Name = u"PDF";
  d.Port = u"FILE:";
  d.Dpi = 600;
  return d;
}

// D becomes the only printer, and the current one.
inline void UseOnly(const plat::TPrinterDevice& D) {
  plat::SetPrinterDevices({D});
  plat::Printer()->SetPrinterIndex(0);
}

}  // namespace test_support
