#pragma once
// The papers a printer offers, as its capability queries report them: the
// paper codes (DC_PAPERS) with their names (DC_PAPERNAMES, 64 characters
// each). A query that fails (-1) counts as no papers; a list longer than
// MaxPapers keeps its first MaxPapers entries. The designer's paper-size
// row and the design-time paper editor both read papers through it.

#include <cstddef>
#include <vector>

#include "platform/printers/WinSpool.h"
#include "platform/system/UString.h"

namespace plat {

struct TPaperEntry {
  int Code;
  UnicodeString Name;
};

std::vector<TPaperEntry> PrinterPapers(const UnicodeString& Device, const UnicodeString& Port,
                                       const DEVMODEW* Mode, std::size_t MaxPapers);

// The papers of the selected printer of the printer object (none without
// printers or without a device mode).
std::vector<TPaperEntry> CurrentPrinterPapers(std::size_t MaxPapers);

}  // namespace plat
