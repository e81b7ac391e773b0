#pragma once
// The printer object and the printers it can print to.
//
// Each printer is a device: "PDF", the default, writes each job as a PDF file
// named by the job's title in the print folder (hosts and tests set it);
// print queues of a CUPS server, when one answers, receive the job's PDF.
// Tests replace the list with devices of their own (or none).
//
// A job draws through a device context on a Cairo PDF surface in device
// pixels (LOGPIXELSX 600 for "PDF": a device pixel is 72/600 point), whose
// origin is the printable area's corner, as on the system. Outside a job the
// printer's handle is an information context with the same capabilities.

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Canvas.h"
#include "platform/printers/WinSpool.h"
#include "platform/system/UString.h"

typedef struct _cairo_surface cairo_surface_t;

namespace plat {

PLAT_EXCEPTION(EPrinter, Exception);

enum TPrinterOrientation { poPortrait, poLandscape };

// One printer the system knows.
struct TPrinterDevice {
  UnicodeString Name;
  UnicodeString Driver = u"velt";
  UnicodeString Port;
  int Dpi = 600;
  // The unprintable margin on each side, tenths of a millimetre.
  int MarginMM10 = 0;
  short DefaultPaper = DMPAPER_A4;
  // The size of the device's own default paper, tenths of a millimetre (0:
  // it names none): a queue's media outside the paper table, and the paper
  // a mode gets whose paper code the table does not know.
  int MediaWidth10 = 0, MediaLength10 = 0;
  std::vector<short> Papers{DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A3, DMPAPER_A4, DMPAPER_A5, DMPAPER_B5};
  std::vector<short> Bins{DMBIN_AUTO, DMBIN_UPPER, DMBIN_MANUAL};
  // Receives a finished job's PDF (then deleted); none: the PDF is the output
  // and stays in the print folder.
  std::function<void(const std::string& PdfFile, const UnicodeString& Title)> Send;
};

// The devices, loaded on first use: "PDF", then the queues of the CUPS server
// (none when no server answers; the attempt gives up at once).
const std::vector<TPrinterDevice>& PrinterDevices();
// Replaces the list (tests); the printer object falls back to its default.
void SetPrinterDevices(std::vector<TPrinterDevice> Devices);
// Loads the list again, asking the CUPS server at Server ("host:port" or a
// socket path; empty: the configured one).
void ReloadPrinterDevices(const std::string& Server = std::string());
// The folder of the "PDF" printer's files; empty: the temporary folder.
void SetPrintFolder(const UnicodeString& Folder);
UnicodeString GetPrintFolder();

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The names of the printers.
  TStrings* GetPrinters();
  // The selected printer, -1 for the default (the first); -1 also when there
  // are none. Setting an index outside the list raises EPrinter; changing it
  // while printing raises EPrinter.
  int GetPrinterIndex();
  void SetPrinterIndex(int Value);
  // The selected printer's names and its device mode (the printer's own block:
  // the caller may change it and pass it to ResetDCW; it lives until the next
  // SetPrinter). With no printer the names are empty and the mode null.
  void GetPrinter(UnicodeString& Device, UnicodeString& Driver, UnicodeString& Port, HGLOBAL& DeviceMode);
  // Selects the printer named Device (EPrinter for an unknown one) and copies
  // DeviceMode into its mode; null: the printer's defaults.
  void SetPrinter(const UnicodeString& Device, const UnicodeString& Driver, const UnicodeString& Port,
                  HGLOBAL DeviceMode);

  // The canvas of the job (or of the information context outside one); its
  // font measures at the printer's LOGPIXELSY.
  TCanvas* GetCanvas();
  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }
  // Where the next job's PDF goes instead of the device's choice (a name the
  // user chose: an earlier file of that name is replaced when the job ends
  // well). Without it the "PDF" printer picks a free name in its folder.
  const UnicodeString& GetFileName() const { return FFileName; }
  void SetFileName(const UnicodeString& Value) { FFileName = Value; }
  // The file the last finished job wrote.
  const UnicodeString& GetLastFile() const { return FLastFile; }
  TPrinterOrientation GetOrientation();
  void SetOrientation(TPrinterOrientation Value);

  // Starts a job on its first page; EPrinter while one runs or without printers.
  void BeginDoc();
  // Ends the page and starts the next. Before it, the abort procedure runs:
  // pending messages are handled so that a Cancel arrives; when it reports
  // an abort the job is aborted and EPrinter ("Printing aborted") is raised.
  void NewPage();
  // Ends the job: the PDF is finished and sent to its device.
  void EndDoc();
  // Abandons the job: nothing is sent, no file of it is left and the file it
  // would have replaced stays whole.
  void Abort();
  bool GetPrinting() const { return FJobDC != nullptr; }
  bool GetAborted() const { return FAborted; }
  int GetPageNumber() const { return FPage; }
  // The job's device context, else the information context (null without printers).
  HDC GetHandle();
  // The printable area in device pixels (HORZRES, VERTRES).
  int GetPageWidth();
  int GetPageHeight();
  int GetDpi();
  // The abort procedure; by default it handles the application's pending
  // messages and reports GetAborted.
  std::function<bool()> AbortProc;

  // The device information of the selected printer and mode.
  GdiDeviceInfo DeviceInfo();
  // Applies a device mode (ResetDCW).
  HDC ResetDevMode(HDC DC, const DEVMODEW* Mode);

 private:
  const TPrinterDevice* Device();
  void SelectDefaults();
  DEVMODEW* LockMode();
  void UnlockMode();
  void FreeInfoDC();
  void SetCanvasDC(HDC DC);
  void StartPdfPage();
  UnicodeString JobFileName();

  std::unique_ptr<TStringList> FPrinters;
  int FIndex = -1;
  UnicodeString FDeviceName;  // the device FMode was made for
  HGLOBAL FMode = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  UnicodeString FTitle;
  UnicodeString FFileName;
  UnicodeString FLastFile;
  UnicodeString FJobFile;
  UnicodeString FPartFile;  // what the job writes until it ends well
  cairo_surface_t* FSurface = nullptr;
  HDC FJobDC = nullptr;
  HDC FInfoDC = nullptr;
  HDC FCanvasDC = nullptr;
  GdiDeviceInfo FJobInfo;
  bool FPendingSize = false;
  bool FAborted = false;
  int FPage = 0;
};

// The process's printer.
TPrinter* Printer();

}  // namespace plat
