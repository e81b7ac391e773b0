#pragma once
// What the printer's files share: the device list's look-up and the device
// mode's defaults, merging and page geometry.

#include "platform/printers/Printers.h"

namespace plat::printers_internal {

const TPrinterDevice* FindDevice(const UnicodeString& Name);
DEVMODEW DefaultMode(const TPrinterDevice& Dev);
// Copies the fields From marks into Into.
void MergeMode(DEVMODEW& Into, const DEVMODEW& From);
// The paper of a mode, tenths of a millimetre, turned for landscape. A code
// the paper table does not know takes the device's own media when it names
// one, else A4.
void PaperOfMode(const DEVMODEW& M, int& Width10, int& Length10, const TPrinterDevice* Dev = nullptr);
// The paper table's code of a size (tenths of a millimetre, within half a
// millimetre, either way round); DMPAPER_USER for none.
short PaperCodeOfSize(int Width10, int Length10);
// The device's capabilities under a mode.
GdiDeviceInfo InfoOf(const TPrinterDevice& Dev, const DEVMODEW& M);

}  // namespace plat::printers_internal
