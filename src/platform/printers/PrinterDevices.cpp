// The printers the process knows: "PDF" and the queues of a CUPS server.

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/printers/Printers.h"
#include "platform/printers/PrintersInternal.h"
#include "platform/system/SysUtils.h"

#ifdef VELT_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace plat {

namespace {
std::recursive_mutex& DevicesLock() {
  static std::recursive_mutex m;
  return m;
}
std::optional<std::vector<TPrinterDevice>>& Devices() {
  static std::optional<std::vector<TPrinterDevice>> d;
  return d;
}
UnicodeString& Folder() {
  static UnicodeString f;
  return f;
}

TPrinterDevice PdfDevice() {
  TPrinterDevice d;
  d.Name = u"PDF";
  d.Port = u"FILE:";
  d.Dpi = 600;
  return d;
}

#ifdef VELT_HAVE_CUPS
// The queue's own default media and its unprintable margins, when it says;
// otherwise the device keeps A4 and the common 1/6 inch of laser printers.
void ReadQueueMedia(http_t* Http, cups_dest_t* Dest, TPrinterDevice& D) {
  cups_dinfo_t* info = cupsCopyDestInfo(Http, Dest);
  if (!info) return;
  cups_size_t size;
  if (cupsGetDestMediaDefault(Http, Dest, info, 0, &size) && size.width > 0 && size.length > 0) {
    // Hundredths of a millimetre; the margins of the widest edge hold on every side.
    const int w10 = (size.width + 5) / 10, l10 = (size.length + 5) / 10;
    D.DefaultPaper = printers_internal::PaperCodeOfSize(w10, l10);
    D.MediaWidth10 = w10, D.MediaLength10 = l10;
    const int edge = std::max({size.left, size.right, size.top, size.bottom, 0});
    D.MarginMM10 = (edge + 9) / 10;
    if (D.DefaultPaper != DMPAPER_USER &&
        std::find(D.Papers.begin(), D.Papers.end(), D.DefaultPaper) == D.Papers.end())
      D.Papers.push_back(D.DefaultPaper);
  }
  cupsFreeDestInfo(info);
}

// The queues of the server, asked only after a connection succeeded within a
// short time, so that an absent server costs next to nothing.
void AddCupsQueues(std::vector<TPrinterDevice>& List, const std::string& Server) {
  if (!Server.empty()) cupsSetServer(Server.c_str());
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 300, nullptr);
  if (!http) return;
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(http, &dests);
  for (int i = 0; i < n; ++i) {
    if (dests[i].instance) continue;
    TPrinterDevice d;
    d.Name = Utf8ToUnicode(dests[i].name);
    d.Driver = u"cups";
    d.Port = Utf8ToUnicode(cupsServer());
    d.MarginMM10 = 42;  // the common 1/6 inch of laser printers
    ReadQueueMedia(http, &dests[i], d);
    const std::string queue = dests[i].name, server = cupsServer();
    d.Send = [queue, server](const std::string& Pdf, const UnicodeString& Title) {
      cupsSetServer(server.c_str());
      if (cupsPrintFile(queue.c_str(), Pdf.c_str(), UnicodeToUtf8(Title).c_str(), 0, nullptr) == 0)
        throw EPrinter(u"The print queue refused the job: " + Utf8ToUnicode(cupsLastErrorString()));
    };
    List.push_back(std::move(d));
  }
  cupsFreeDests(n, dests);
  httpClose(http);
}
#endif

std::vector<TPrinterDevice> LoadDevices(const std::string& Server) {
  std::vector<TPrinterDevice> list{PdfDevice()};
#ifdef VELT_HAVE_CUPS
  AddCupsQueues(list, Server);
#else
  (void)Server;
#endif
  return list;
}
}  // namespace

const std::vector<TPrinterDevice>& PrinterDevices() {
  std::lock_guard g(DevicesLock());
  if (!Devices()) {
    const char* server = std::getenv("VELT_CUPS_SERVER");
    Devices() = LoadDevices(server ? server : "");
  }
  return *Devices();
}

void SetPrinterDevices(std::vector<TPrinterDevice> List) {
  std::lock_guard g(DevicesLock());
  Devices() = std::move(List);
  Printer()->SetPrinterIndex(-1);
}

void ReloadPrinterDevices(const std::string& Server) {
  std::lock_guard g(DevicesLock());
  Devices() = LoadDevices(Server);
  Printer()->SetPrinterIndex(-1);
}

void SetPrintFolder(const UnicodeString& Value) {
  std::lock_guard g(DevicesLock());
  Folder() = Value;
}

UnicodeString GetPrintFolder() {
  std::lock_guard g(DevicesLock());
  return Folder();
}

}  // namespace plat
