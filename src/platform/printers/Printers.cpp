/*
 * Runs print jobs as PDF files drawn through Cairo for one selected device. The device and its
 * mode block in global memory give the page geometry, which DeviceInfo turns into pixels for both
 * the information context and the job. GetHandle and GetCanvas serve the job's context while one
 * exists and the information context otherwise, so FJobDC being set is what marks a job as
 * running. BeginDoc draws into a part file, NewPage closes one page and opens the next, and EndDoc
 * gives the file its final name and passes it to the device's Send; Abort drops it instead. Access
 * to the mode goes through LockMode, with an UnlockMode for each non-null result.
 */
#include "platform/printers/Printers.h"

#include "platform/gdi/GdiCairo.h"
#include <cairo-pdf.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/printers/PrintersInternal.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace plat {

using namespace printers_internal;

TPrinter::TPrinter() : FPrinters(std::make_unique<TStringList>()), FCanvas(std::make_unique<TCanvas>()) {
  // Messages are handled before the flag is read, so a cancel that arrives during this very call
  // is already reported.
  AbortProc = [this] {
    if (Application) Application->ProcessMessages();
    return !FAborted;
  };
}

TPrinter::~TPrinter() {
  // A job still running is abandoned, so its part file goes with it.
  Abort();
  SetCanvasDC(nullptr);
  FreeInfoDC();
  if (FMode) GlobalFree(FMode);
}

TStrings* TPrinter::GetPrinters() {
  FPrinters->Clear();
  for (const TPrinterDevice& d : PrinterDevices()) FPrinters->Add(d.Name);
  return FPrinters.get();
}

// An index of -1, or one left outside a list that has since shrunk, falls back to the first
// device. The pointer refers into the device list, so it is looked up again in each method and not
// kept.
const TPrinterDevice* TPrinter::Device() {
  const auto& list = PrinterDevices();
  if (list.empty()) return nullptr;
  if (FIndex < 0 || FIndex >= int(list.size())) return &list.front();
  return &list[size_t(FIndex)];
}

// Reports the device that Device() resolves to: an unset or outdated index comes back as 0, and -1
// comes back only when the list is empty.
int TPrinter::GetPrinterIndex() {
  const auto& list = PrinterDevices();
  if (list.empty()) return -1;
  return FIndex >= 0 && FIndex < int(list.size()) ? FIndex : 0;
}

void TPrinter::SetPrinterIndex(int Value) {
  if (GetPrinting()) throw EPrinter(u"Cannot change the printer while printing");
  const int n = int(PrinterDevices().size());
  if (Value < -1 || Value >= n) throw EPrinter(u"Printer selected is not valid");
  FIndex = Value;
  // Runs even when the index is unchanged, so selecting the same printer again discards its
  // changed settings.
  SelectDefaults();
}

// Rewrites the existing block in place, so a handle given out by GetPrinter stays the same across
// a change of printer. Without any device the block is freed and that handle ends.
void TPrinter::SelectDefaults() {
  FreeInfoDC();
  const TPrinterDevice* dev = Device();
  if (!dev) {
    if (FMode) GlobalFree(FMode);
    FMode = nullptr;
    FDeviceName.clear();
    return;
  }
  if (!FMode) FMode = GlobalAlloc(GHND, sizeof(DEVMODEW));
  if (auto* m = static_cast<DEVMODEW*>(GlobalLock(FMode))) {
    *m = DefaultMode(*dev);
    GlobalUnlock(FMode);
  }
  FDeviceName = dev->Name;
}

DEVMODEW* TPrinter::LockMode() {
  const TPrinterDevice* dev = Device();
  if (!dev) return nullptr;
  // The remembered name shows when the device list was replaced behind the selection; the old mode
  // then gives way to the new device's defaults.
  if (!FMode || FDeviceName != dev->Name) SelectDefaults();
  return FMode ? static_cast<DEVMODEW*>(GlobalLock(FMode)) : nullptr;
}

void TPrinter::UnlockMode() {
  if (FMode) GlobalUnlock(FMode);
}

void TPrinter::GetPrinter(UnicodeString& DeviceName, UnicodeString& Driver, UnicodeString& Port, HGLOBAL& DeviceMode) {
  const TPrinterDevice* dev = Device();
  DeviceName = dev ? dev->Name : UnicodeString();
  Driver = dev ? dev->Driver : UnicodeString();
  Port = dev ? dev->Port : UnicodeString();
  // Locked only for its side effect: this creates the block or brings it up to date, so that FMode
  // below is the right one.
  if (dev && LockMode()) UnlockMode();
  DeviceMode = dev ? FMode : nullptr;
}

void TPrinter::SetPrinter(const UnicodeString& DeviceName, const UnicodeString&, const UnicodeString&,
                          HGLOBAL DeviceMode) {
  const auto& list = PrinterDevices();
  int index = -1;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].Name == DeviceName) index = int(i);
  if (index < 0) throw EPrinter(u"Printer \"" + DeviceName + u"\" is not installed");
  // The mode is read before the printer is selected: it may be the
  // printer's own block (a page-setup dialog wrote into it), which
  // selecting resets to the defaults.
  std::optional<DEVMODEW> in;
  if (DeviceMode && GlobalSize(DeviceMode) >= sizeof(DEVMODEW)) {
    if (const auto* p = static_cast<const DEVMODEW*>(GlobalLock(DeviceMode))) {
      in = *p;
      GlobalUnlock(DeviceMode);
    }
  }
  // Raises EPrinter during a job, before any setting has changed.
  SetPrinterIndex(index);
  if (!in) return;
  if (DEVMODEW* m = LockMode()) {
    MergeMode(*m, *in);
    UnlockMode();
  }
}

GdiDeviceInfo TPrinter::DeviceInfo() {
  const TPrinterDevice* dev = Device();
  if (!dev) return GdiDeviceInfo();
  // If the block cannot be locked, the structure's own initial values stand in: portrait A4 with
  // no field marked.
  DEVMODEW mode;
  if (DEVMODEW* m = LockMode()) {
    mode = *m;
    UnlockMode();
  }
  return InfoOf(*dev, mode);
}

TPrinterOrientation TPrinter::GetOrientation() {
  TPrinterOrientation o = poPortrait;
  if (DEVMODEW* m = LockMode()) {
    if (m->dmOrientation == DMORIENT_LANDSCAPE) o = poLandscape;
    UnlockMode();
  }
  return o;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  if (GetPrinting()) throw EPrinter(u"Cannot change the orientation while printing");
  if (DEVMODEW* m = LockMode()) {
    m->dmOrientation = Value == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m->dmFields |= DM_ORIENTATION;
    UnlockMode();
  }
  FreeInfoDC();
}

void TPrinter::FreeInfoDC() {
  if (!FInfoDC) return;
  // During a job the canvas is on the job's context and must stay there; it is detached only when
  // it draws on the context about to be deleted.
  if (FCanvasDC == FInfoDC) SetCanvasDC(nullptr);
  DeleteDC(FInfoDC);
  FInfoDC = nullptr;
}

HDC TPrinter::GetHandle() {
  if (FJobDC) return FJobDC;
  if (!Device()) return nullptr;
  const GdiDeviceInfo info = DeviceInfo();
  // Callers may write straight into the block they got from GetPrinter, so the cached context is
  // checked against the current geometry on each call and rebuilt when the paper size differs.
  if (FInfoDC && (GetDeviceCaps(FInfoDC, PHYSICALWIDTH) != info.PhysicalWidth ||
                  GetDeviceCaps(FInfoDC, PHYSICALHEIGHT) != info.PhysicalHeight))
    FreeInfoDC();
  if (!FInfoDC) {
    // One pixel is enough, because the context takes its capabilities from info and not from the
    // size of the surface.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    FInfoDC = CreateSurfaceDC(s, &info);
    cairo_surface_destroy(s);
  }
  return FInfoDC;
}

void TPrinter::SetCanvasDC(HDC DC) {
  FCanvasDC = DC;
  FCanvas->SetHandle(DC);
  if (DC) FCanvas->GetFont()->SetPixelsPerInch(GetDeviceCaps(DC, LOGPIXELSY));
}

TCanvas* TPrinter::GetCanvas() {
  HDC dc = GetHandle();
  // The canvas is attached again only when the context has changed, for instance after a job has
  // begun or ended.
  if (FCanvasDC != dc) SetCanvasDC(dc);
  return FCanvas.get();
}

int TPrinter::GetPageWidth() {
  HDC dc = GetHandle();
  return dc ? GetDeviceCaps(dc, HORZRES) : 0;
}
int TPrinter::GetPageHeight() {
  HDC dc = GetHandle();
  return dc ? GetDeviceCaps(dc, VERTRES) : 0;
}
int TPrinter::GetDpi() {
  HDC dc = GetHandle();
  return dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
}

HDC TPrinter::ResetDevMode(HDC DC, const DEVMODEW* Mode) {
  if (DC != FJobDC && DC != FInfoDC) return nullptr;
  if (DEVMODEW* m = LockMode()) {
    // Mode may be the printer's own block, already changed by the caller; then there is nothing to
    // merge.
    if (Mode != m) MergeMode(*m, *Mode);
    UnlockMode();
  }
  if (DC == FInfoDC) {
    // The old handle is deleted here, so the caller must go on with the returned one.
    FreeInfoDC();
    return GetHandle();
  }
  FPendingSize = true;  // the job's next page takes the new paper
  return DC;
}

namespace {
// The document's title as a file name: no folder separators or control
// characters, and short enough that the name with its number and the job's
// temporary suffix stays within what a folder takes (255 bytes).
UnicodeString TitleFileName(const UnicodeString& Title) {
  constexpr size_t kMaxBytes = 150;
  UnicodeString name = Title.empty() ? UnicodeString(u"Document") : Title;
  for (auto& ch : name)
    if (ch == u'/' || ch == u'\\' || ch < u' ') ch = u'_';
  // Counts the bytes the name takes in UTF-8, not its characters: 60 characters of three bytes
  // each make 180, so the first 50 are kept. A surrogate pair counts as four bytes and is kept or
  // dropped as a whole, so the cut does not split it.
  size_t bytes = 0, keep = 0;
  while (keep < name.size()) {
    const char16_t ch = name[keep];
    const bool pair = ch >= 0xD800 && ch <= 0xDBFF && keep + 1 < name.size();
    const size_t n = pair ? 4 : ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
    if (bytes + n > kMaxBytes) break;
    bytes += n;
    keep += pair ? 2 : 1;
  }
  name.resize(keep);
  return name;
}
}  // namespace

UnicodeString TPrinter::JobFileName() {
  if (!FFileName.empty()) return FFileName;
  const UnicodeString title = TitleFileName(FTitle);
  const TPrinterDevice* dev = Device();
  UnicodeString folder = dev && !dev->Send ? GetPrintFolder() : UnicodeString();
  if (folder.empty()) folder = GetTempPath();
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  if (dev && dev->Send) return folder + GUIDToString(CreateGUID()) + u"-" + title + u".pdf";  // a spool file of our own
  // A name nobody chose never replaces a file already there.
  UnicodeString name = folder + title + u".pdf";
  // With "Report.pdf" and "Report (2).pdf" present, the loop stops at "Report (3).pdf".
  for (int n = 2; FileExists(name) && n < 10000; ++n) name = folder + title + u" (" + IntToStr(n) + u").pdf";
  return name;
}

void TPrinter::StartPdfPage() {
  // The origin of drawing is the printable area's corner.
  const double pt = 72.0 / FJobInfo.LogPixelsX;
  // The offset is given in points, the PDF surface's own unit, not in scaled pixels. At 600 dpi a
  // margin of 118 pixels becomes 118 * 0.12 = 14.16 points.
  cairo_surface_set_device_offset(FSurface, FJobInfo.PhysicalOffsetX * pt, FJobInfo.PhysicalOffsetY * pt);
}

void TPrinter::BeginDoc() {
  if (FJobDC) throw EPrinter(u"Printing in progress");
  if (!Device()) throw EPrinter(u"There is no default printer currently selected");
  // The geometry is copied for the job, so a later change of the mode does not reach the current
  // page; NewPage takes it over.
  FJobInfo = DeviceInfo();
  const UnicodeString name = JobFileName();
  // The job is written beside its file and takes the file's name only when
  // it ends well: a cancel or a failure leaves an earlier file whole.
  // A short name of its own, so that a chosen name of any allowed length
  // still has room for it.
  const size_t slash = name.rfind(u'/');
  // Sharing the target's folder keeps the final rename within one file system, where it needs no
  // copying.
  const UnicodeString part = (slash == UnicodeString::npos ? UnicodeString() : name.substr(0, slash + 1)) + u"." +
                             GUIDToString(CreateGUID()) + u".part";
  // Points per device pixel. A4 at 600 dpi is 4961 by 7016 pixels, which gives a page of 595.32 by
  // 841.92 points.
  const double pt = 72.0 / FJobInfo.LogPixelsX;
  FSurface = cairo_pdf_surface_create(UnicodeToUtf8(part).c_str(), FJobInfo.PhysicalWidth * pt,
                                      FJobInfo.PhysicalHeight * pt);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    std::remove(UnicodeToUtf8(part).c_str());
    throw EPrinter(u"Cannot create the print file \"" + name + u"\"");
  }
  cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, UnicodeToUtf8(FTitle).c_str());
  cairo_surface_set_device_scale(FSurface, pt, pt);  // drawing is in device pixels
  StartPdfPage();
  // The members are set only after the surface has proved usable, so a failed start leaves the
  // printer idle.
  FJobDC = CreateSurfaceDC(FSurface, &FJobInfo);
  FJobFile = name;
  FPartFile = part;
  FPage = 1;
  FAborted = false;
  FPendingSize = false;
  SetCanvasDC(FJobDC);
}

void TPrinter::NewPage() {
  if (!FJobDC) throw EPrinter(u"Printer is not currently printing");
  if (AbortProc && !AbortProc()) {
    Abort();
    throw EPrinter(u"Printing aborted");
  }
  // The abort procedure may itself have called Abort, through a handled message, and still
  // returned true. The context and the surface are gone then and must not be touched.
  if (!FJobDC) throw EPrinter(u"Printing aborted");
  GdiFlushDC(FJobDC);
  cairo_surface_show_page(FSurface);
  // Cairo applies a new size to the page being started, so it is set after the finished page is
  // shown and before anything is drawn on the next.
  if (FPendingSize) {
    FJobInfo = DeviceInfo();
    const double pt = 72.0 / FJobInfo.LogPixelsX;
    cairo_pdf_surface_set_size(FSurface, FJobInfo.PhysicalWidth * pt, FJobInfo.PhysicalHeight * pt);
    GdiSetDeviceInfo(FJobDC, FJobInfo);
    FPendingSize = false;
  }
  StartPdfPage();
  ++FPage;
}

void TPrinter::EndDoc() {
  if (!FJobDC) throw EPrinter(u"Printer is not currently printing");
  GdiFlushDC(FJobDC);
  // The canvas lets go of the context before it is deleted, and the context goes before its
  // surface.
  SetCanvasDC(nullptr);
  DeleteDC(FJobDC);
  FJobDC = nullptr;
  cairo_surface_show_page(FSurface);  // the last page, blank or not
  cairo_surface_finish(FSurface);
  // Finishing writes the rest of the PDF, so a full disk may show only now; the status has to be
  // read after that and before the surface is released.
  const bool ok = cairo_surface_status(FSurface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FPage = 0;
  const std::string file = UnicodeToUtf8(FJobFile), part = UnicodeToUtf8(FPartFile);
  // Cleared before anything can raise, so a later Abort does not try to remove this job's part
  // file.
  FPartFile.clear();
  const TPrinterDevice* dev = Device();
  if (!ok || std::rename(part.c_str(), file.c_str()) != 0) {
    std::remove(part.c_str());
    throw EPrinter(u"Cannot write the print file \"" + FJobFile + u"\"");
  }
  FLastFile = FJobFile;
  // A file name set by the user keeps the output as that file, even for a device that has Send.
  if (dev && dev->Send && FFileName.empty()) {
    // Removes the spool file on leaving the block, also when Send raises.
    struct Remove {
      std::string f;
      ~Remove() { std::remove(f.c_str()); }
    } spool{file};
    dev->Send(file, FTitle);
  }
}

// May be called at any time, also twice or without a job. Only a job that was running sets
// FAborted, which stays set until the next BeginDoc.
void TPrinter::Abort() {
  const bool had = FJobDC != nullptr;
  if (FJobDC) {
    SetCanvasDC(nullptr);
    DeleteDC(FJobDC);
  }
  FJobDC = nullptr;
  if (FSurface) {
    cairo_surface_finish(FSurface);
    cairo_surface_destroy(FSurface);
  }
  FSurface = nullptr;
  if (!FPartFile.empty()) std::remove(UnicodeToUtf8(FPartFile).c_str());  // the target stays as it was
  FPartFile.clear();
  if (had) FAborted = true;
  FPage = 0;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

}  // namespace plat
