#include "platform/printers/Printers.h"

#include <cairo-pdf.h>

#include <cmath>

#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace plat {

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() { Abort(); }

int TPrinter::GetPageWidth() const { return int(std::lround(FWidthPt * FDpi / 72.0)); }
int TPrinter::GetPageHeight() const { return int(std::lround(FHeightPt * FDpi / 72.0)); }

void TPrinter::BeginDoc() {
  if (FDC) throw EInvalidOperation(u"Printing in progress");
  UnicodeString name = FFileName;
  if (name.empty()) name = GetTempPath() + (FTitle.empty() ? UnicodeString(u"Document") : FTitle) + u".pdf";
  FSurface = cairo_pdf_surface_create(UnicodeToUtf8(name).c_str(), FWidthPt, FHeightPt);
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
    throw EInvalidOperation(u"Cannot create the print file \"" + name + u"\"");
  }
  cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, UnicodeToUtf8(FTitle).c_str());
  // Drawing is in printer pixels.
  cairo_surface_set_device_scale(FSurface, 72.0 / FDpi, 72.0 / FDpi);
  GdiDeviceInfo info;
  info.Technology = DT_RASPRINTER;
  info.LogPixelsX = info.LogPixelsY = FDpi;
  info.HorzRes = GetPageWidth();
  info.VertRes = GetPageHeight();
  info.PhysicalWidth = GetPageWidth();
  info.PhysicalHeight = GetPageHeight();
  FDC = CreateSurfaceDC(FSurface, &info);
  FPage = 1;
  FLastFile = name;
}

void TPrinter::NewPage() {
  if (!FDC) throw EInvalidOperation(u"Printer is not currently printing");
  GdiFlushDC(FDC);
  cairo_surface_show_page(FSurface);
  ++FPage;
}

void TPrinter::EndDoc() {
  if (!FDC) throw EInvalidOperation(u"Printer is not currently printing");
  Abort();
}

void TPrinter::Abort() {
  if (FDC) DeleteDC(FDC);
  FDC = nullptr;
  if (FSurface) {
    cairo_surface_finish(FSurface);
    cairo_surface_destroy(FSurface);
  }
  FSurface = nullptr;
  FPage = 0;
}

TPrinter* Printer() {
  static TPrinter printer;
  return &printer;
}

}  // namespace plat
