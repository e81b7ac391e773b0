#pragma once
// The spooler's side of printing: device modes, printer handles, the
// driver's capabilities (papers, paper sizes, bins) and the paper table by the
// system's paper codes. Device modes live in movable global memory, as the
// system hands them out. The printer's properties dialog (DM_IN_PROMPT) is a
// modal form of the dialogs module.

#include <cstddef>
#include <span>

#include "platform/gdi/Gdi.h"
#include "platform/system/UString.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// Fields of a device mode that hold a value (dmFields).
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLLATE = 0x00008000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

// Paper codes of the system (the few the table knows) and the custom one.
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_TABLOID = 3;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_EXECUTIVE = 7;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_B4 = 12;
constexpr short DMPAPER_B5 = 13;
constexpr short DMPAPER_ENV_10 = 20;
constexpr short DMPAPER_ENV_DL = 27;
constexpr short DMPAPER_A6 = 70;
constexpr short DMPAPER_USER = 256;

constexpr short DMBIN_UPPER = 1;
constexpr short DMBIN_MANUAL = 4;
constexpr short DMBIN_AUTO = 7;

// The device mode: the system's field names; sizes in tenths of a millimetre.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME] = {};
  WORD dmSpecVersion = 0x0401;
  WORD dmDriverVersion = 0;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = DMPAPER_A4;
  short dmPaperLength = 0;
  short dmPaperWidth = 0;
  short dmScale = 100;
  short dmCopies = 1;
  short dmDefaultSource = DMBIN_AUTO;
  short dmPrintQuality = 0;
  short dmColor = 2;
  short dmDuplex = 1;
  short dmYResolution = 0;
  short dmTTOption = 0;
  short dmCollate = 0;
  WCHAR dmFormName[CCHFORMNAME] = {};
};

// DocumentPropertiesW modes.
constexpr DWORD DM_OUT_BUFFER = 2;
constexpr DWORD DM_IN_PROMPT = 4;
constexpr DWORD DM_IN_BUFFER = 8;
constexpr int IDOK_ = 1;

// DeviceCapabilitiesW capabilities.
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_PAPERNAMES = 16;

// Printer escapes.
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;

// ---- Paper table ----
struct TPaperInfo {
  short Code;
  int Width;   // tenths of a millimetre, portrait
  int Length;  // tenths of a millimetre, portrait
  const char16_t* Name;
};
// The papers the table knows, in code order.
std::span<const TPaperInfo> PaperTable();
// The paper of a code; nullptr for a code the table does not know.
const TPaperInfo* FindPaper(short Code);

// ---- Printer handles ----
using HPRINTER = HANDLE;
// Opens a known printer by name; FALSE (and *Printer null) for an unknown one.
BOOL OpenPrinterW(LPCWSTR PrinterName, HPRINTER* Printer, const void* Defaults);
BOOL ClosePrinter(HPRINTER Printer);

// Mode 0: the size of the printer's device mode. DM_OUT_BUFFER: writes the
// printer's default mode into Output, merged with Input under DM_IN_BUFFER
// (the fields Input marks). DM_IN_PROMPT first shows the printer's
// properties dialog, owned by Wnd, on that mode: IDOK_ writes what the user
// chose, IDCANCEL leaves Output as it was. -1 for an unknown printer, a
// missing buffer or an Input whose dmSize is too small.
LONG DocumentPropertiesW(HWND Wnd, HPRINTER Printer, LPCWSTR DeviceName, DEVMODEW* Output, const DEVMODEW* Input,
                         DWORD Mode);

// The properties dialog behind DM_IN_PROMPT (PrinterDialogs.cpp of the
// dialogs module): paper, orientation and source of Mode for the printer
// Device, changed in place on OK. IDOK_ or IDCANCEL (Mode untouched).
LONG PrinterPropertiesDialog(HWND Owner, const UnicodeString& Device, DEVMODEW& Mode);

// DC_PAPERS (WORD codes), DC_PAPERSIZE (POINT, tenths of a millimetre),
// DC_BINS (WORD), DC_PAPERNAMES (64 characters each), DC_BINNAMES (24 each):
// the number of entries, written to Output when it is not null; -1 for an
// unknown device or capability.
int DeviceCapabilitiesW(LPCWSTR Device, LPCWSTR Port, WORD Capability, void* Output, const DEVMODEW* DevMode);

// Applies a device mode to a printer's device context: the paper and
// orientation take effect now for an information context and from the next
// page for a job's context. Returns the context, or null when it is not a
// printer's.
HDC ResetDCW(HDC DC, const DEVMODEW* DevMode);

// GETPHYSPAGESIZE and GETPRINTINGOFFSET write a POINT in device pixels to
// Out and return 1; other escapes and non-printer contexts return 0.
int Escape(HDC DC, int Escape, int InCount, const void* In, void* Out);

}  // namespace plat
