// Device modes, printer handles, capabilities and the paper table.

#include "platform/printers/WinSpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/printers/Printers.h"
#include "platform/printers/PrintersInternal.h"

namespace plat {

namespace {
// Every row is upright, its width no greater than its length. PaperCodeOfSize turns its argument
// the same way, so a row entered sideways would not be found.
constexpr TPaperInfo kPapers[] = {
    {DMPAPER_LETTER, 2159, 2794, u"Letter"},     {DMPAPER_TABLOID, 2794, 4318, u"Tabloid"},
    {DMPAPER_LEGAL, 2159, 3556, u"Legal"},       {DMPAPER_EXECUTIVE, 1842, 2667, u"Executive"},
    {DMPAPER_A3, 2970, 4200, u"A3"},             {DMPAPER_A4, 2100, 2970, u"A4"},
    {DMPAPER_A5, 1480, 2100, u"A5"},             {DMPAPER_B4, 2570, 3640, u"B4 (JIS)"},
    {DMPAPER_B5, 1820, 2570, u"B5 (JIS)"},       {DMPAPER_ENV_10, 1048, 2413, u"Envelope #10"},
    {DMPAPER_ENV_DL, 1100, 2200, u"Envelope DL"}, {DMPAPER_A6, 1050, 1480, u"A6"},
};

// Holds the name and not a device pointer, so an open handle survives a reload of the list: the
// device is looked up by name on each use.
struct PrinterHandleObj {
  UnicodeString Name;
};
std::mutex& HandleLock() {
  static std::mutex m;
  return m;
}
// The handles that are open, guarded by HandleLock. A value that is not in the set is refused
// without being dereferenced.
std::set<HPRINTER>& LiveHandles() {
  static std::set<HPRINTER> s;
  return s;
}

const TPrinterDevice* DeviceOfHandle(HPRINTER h) {
  {
    std::lock_guard g(HandleLock());
    if (!h || !LiveHandles().count(h)) return nullptr;
  }
  return printers_internal::FindDevice(static_cast<PrinterHandleObj*>(h)->Name);
}

const char16_t* BinName(short Bin) {
  switch (Bin) {
    case DMBIN_UPPER: return u"Upper tray";
    case DMBIN_MANUAL: return u"Manual feed";
    case DMBIN_AUTO: return u"Automatically select";
    default: return u"Tray";
  }
}

// Room counts the terminating zero: a name of 40 characters in a room of 32 keeps 31. The rest is
// filled with zeros, so no old contents of the caller's buffer remain.
void CopyName(WCHAR* Out, const char16_t* Name, std::size_t Room) {
  std::size_t n = 0;
  for (; Name[n] && n + 1 < Room; ++n) Out[n] = Name[n];
  std::fill(Out + n, Out + Room, WCHAR(0));
}
}  // namespace

std::span<const TPaperInfo> PaperTable() { return kPapers; }

const TPaperInfo* FindPaper(short Code) {
  for (const TPaperInfo& p : kPapers)
    if (p.Code == Code) return &p;
  return nullptr;
}

namespace printers_internal {

const TPrinterDevice* FindDevice(const UnicodeString& Name) {
  for (const TPrinterDevice& d : PrinterDevices())
    if (d.Name == Name) return &d;
  return nullptr;
}

// Orientation and copies are marked as set but keep the structure's initial values, portrait and
// one copy. The device's first bin is its default source.
DEVMODEW DefaultMode(const TPrinterDevice& Dev) {
  DEVMODEW m;
  m.dmSize = WORD(sizeof(DEVMODEW));
  CopyName(m.dmDeviceName, Dev.Name.c_str(), CCHDEVICENAME);
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_COPIES | DM_PRINTQUALITY;
  m.dmPaperSize = Dev.DefaultPaper;
  m.dmDefaultSource = Dev.Bins.empty() ? DMBIN_AUTO : Dev.Bins.front();
  m.dmPrintQuality = short(Dev.Dpi);
  m.dmYResolution = short(Dev.Dpi);
  return m;
}

void MergeMode(DEVMODEW& Into, const DEVMODEW& From) {
  const DWORD f = From.dmFields;
  if (f & DM_ORIENTATION) Into.dmOrientation = From.dmOrientation;
  if (f & DM_PAPERSIZE) Into.dmPaperSize = From.dmPaperSize;
  if (f & DM_PAPERLENGTH) Into.dmPaperLength = From.dmPaperLength;
  if (f & DM_PAPERWIDTH) Into.dmPaperWidth = From.dmPaperWidth;
  if (f & DM_DEFAULTSOURCE) Into.dmDefaultSource = From.dmDefaultSource;
  if (f & DM_COPIES) Into.dmCopies = From.dmCopies;
  if (f & DM_COLLATE) Into.dmCollate = From.dmCollate;
  // An earlier custom width or length lapses unless From marks it again. Otherwise choosing A4
  // after a custom size would have no effect, since PaperOfMode lets marked sizes override the
  // paper code.
  Into.dmFields = (Into.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH)) | f;
}

short PaperCodeOfSize(int Width10, int Length10) {
  // Turned upright first: 2797 by 2157 becomes 2157 by 2797, which is 2 and 3 tenths off Letter
  // and so matches it.
  if (Width10 > Length10) std::swap(Width10, Length10);
  for (const TPaperInfo& p : kPapers)
    if (std::abs(p.Width - Width10) <= 5 && std::abs(p.Length - Length10) <= 5) return p.Code;
  return DMPAPER_USER;
}

void PaperOfMode(const DEVMODEW& M, int& Width10, int& Length10, const TPrinterDevice* Dev) {
  const TPaperInfo* p = FindPaper(M.dmPaperSize);
  const bool media = !p && Dev && Dev->MediaWidth10 > 0 && Dev->MediaLength10 > 0;
  Width10 = p ? p->Width : media ? Dev->MediaWidth10 : 2100;
  Length10 = p ? p->Length : media ? Dev->MediaLength10 : 2970;
  // Width and length override the paper separately, and the turn comes last, so it covers custom
  // sizes too. A4 with a marked width of 1000 in landscape gives 1000 by 2970, then 2970 by 1000.
  if ((M.dmFields & DM_PAPERWIDTH) && M.dmPaperWidth > 0) Width10 = M.dmPaperWidth;
  if ((M.dmFields & DM_PAPERLENGTH) && M.dmPaperLength > 0) Length10 = M.dmPaperLength;
  if ((M.dmFields & DM_ORIENTATION) && M.dmOrientation == DMORIENT_LANDSCAPE) std::swap(Width10, Length10);
}

GdiDeviceInfo InfoOf(const TPrinterDevice& Dev, const DEVMODEW& M) {
  int w10 = 0, l10 = 0;
  PaperOfMode(M, w10, l10, &Dev);
  // The resolution is the device's own; the mode's dmPrintQuality is not consulted.
  const int dpi = Dev.Dpi > 0 ? Dev.Dpi : 600;
  // There are 254 tenths of a millimetre to the inch. At 300 dpi the 2100 of A4 becomes 2480
  // pixels and a margin of 42 becomes 50, which leaves 2480 - 2 * 50 = 2380 printable pixels, or
  // 202 mm.
  auto px = [dpi](int mm10) { return int(std::lround(mm10 / 254.0 * dpi)); };
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.LogPixelsX = info.LogPixelsY = dpi;
  info.PhysicalWidth = std::max(px(w10), 1);
  info.PhysicalHeight = std::max(px(l10), 1);
  const int margin = std::max(px(Dev.MarginMM10), 0);
  info.PhysicalOffsetX = info.PhysicalOffsetY = margin;
  // At least one pixel remains even when the margins take up the whole sheet, so callers can
  // divide by the result.
  info.HorzRes = std::max(info.PhysicalWidth - 2 * margin, 1);
  info.VertRes = std::max(info.PhysicalHeight - 2 * margin, 1);
  info.HorzSizeMM = int(std::lround(info.HorzRes * 25.4 / dpi));
  info.VertSizeMM = int(std::lround(info.VertRes * 25.4 / dpi));
  return info;
}

}  // namespace printers_internal

BOOL OpenPrinterW(LPCWSTR PrinterName, HPRINTER* Printer, const void* /*Defaults*/) {
  if (!Printer) return FALSE_;
  *Printer = nullptr;
  if (!PrinterName || !printers_internal::FindDevice(PrinterName)) return FALSE_;
  auto* h = new PrinterHandleObj{PrinterName};
  std::lock_guard g(HandleLock());
  LiveHandles().insert(h);
  *Printer = h;
  return TRUE_;
}

BOOL ClosePrinter(HPRINTER Printer) {
  std::lock_guard g(HandleLock());
  // Erasing and deleting happen under one lock, so closing a handle a second time finds nothing
  // and returns FALSE_.
  if (!Printer || !LiveHandles().erase(Printer)) return FALSE_;
  delete static_cast<PrinterHandleObj*>(Printer);
  return TRUE_;
}

LONG DocumentPropertiesW(HWND Wnd, HPRINTER Printer, LPCWSTR DeviceName, DEVMODEW* Output, const DEVMODEW* Input,
                         DWORD Mode) {
  // The handle decides; the name is used only when the handle leads to no device.
  const TPrinterDevice* dev = DeviceOfHandle(Printer);
  if (!dev && DeviceName) dev = printers_internal::FindDevice(DeviceName);
  if (!dev) return -1;
  if (Mode == 0) return LONG(sizeof(DEVMODEW));
  if (!(Mode & DM_OUT_BUFFER)) return IDOK_;
  if (!Output) return -1;
  // Everything is built in a local copy and written out last, so Input and Output may be the same
  // buffer.
  DEVMODEW m = printers_internal::DefaultMode(*dev);
  if ((Mode & DM_IN_BUFFER) && Input) {
    // A mode may be shorter than the structure by the size of the form name, which MergeMode does
    // not read.
    if (Input->dmSize < sizeof(DEVMODEW) - sizeof(Input->dmFormName)) return -1;
    printers_internal::MergeMode(m, *Input);
  }
  if ((Mode & DM_IN_PROMPT) && PrinterPropertiesDialog(Wnd, dev->Name, m) != IDOK_) return IDCANCEL;
  *Output = m;
  return IDOK_;
}

int DeviceCapabilitiesW(LPCWSTR Device, LPCWSTR, WORD Capability, void* Output, const DEVMODEW*) {
  const TPrinterDevice* dev = Device ? printers_internal::FindDevice(Device) : nullptr;
  if (!dev) return -1;
  switch (Capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES: {
      int n = 0;
      for (short code : dev->Papers) {
        const TPaperInfo* p = FindPaper(code);
        // Codes missing from the paper table are skipped in all three queries alike, so entry n of
        // the codes, sizes and names is the same paper.
        if (!p) continue;
        if (Output) {
          if (Capability == DC_PAPERS) static_cast<WORD*>(Output)[n] = WORD(code);
          if (Capability == DC_PAPERSIZE) static_cast<POINT*>(Output)[n] = POINT(p->Width, p->Length);
          // Names lie in fixed slots of 64 characters: the third one starts at character 128.
          if (Capability == DC_PAPERNAMES) CopyName(static_cast<WCHAR*>(Output) + 64 * n, p->Name, 64);
        }
        ++n;
      }
      return n;
    }
    case DC_BINS:
    case DC_BINNAMES: {
      int n = 0;
      // No bin is skipped; one without a known name is listed as "Tray", so codes and names stay
      // in step.
      for (short bin : dev->Bins) {
        if (Output) {
          if (Capability == DC_BINS) static_cast<WORD*>(Output)[n] = WORD(bin);
          else CopyName(static_cast<WCHAR*>(Output) + 24 * n, BinName(bin), 24);
        }
        ++n;
      }
      return n;
    }
    default: return -1;
  }
}

HDC ResetDCW(HDC DC, const DEVMODEW* DevMode) {
  if (!DC || !DevMode) return nullptr;
  // The one process-wide printer decides whether the context is its own and returns null for a
  // foreign one.
  return Printer()->ResetDevMode(DC, DevMode);
}

int Escape(HDC DC, int Esc, int, const void*, void* Out) {
  // The context's technology tells a printer from a screen or memory context. A null Out also
  // returns 0, since both supported escapes answer through it.
  if (!DC || GetDeviceCaps(DC, TECHNOLOGY) != DT_RASPRINTER || !Out) return 0;
  auto* p = static_cast<POINT*>(Out);
  if (Esc == GETPHYSPAGESIZE) {
    *p = POINT(GetDeviceCaps(DC, PHYSICALWIDTH), GetDeviceCaps(DC, PHYSICALHEIGHT));
    return 1;
  }
  if (Esc == GETPRINTINGOFFSET) {
    *p = POINT(GetDeviceCaps(DC, PHYSICALOFFSETX), GetDeviceCaps(DC, PHYSICALOFFSETY));
    return 1;
  }
  return 0;
}

}  // namespace plat
