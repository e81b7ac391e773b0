#pragma once
// The printer: the least of it that printing a document needs. Each job is a
// PDF file whose pages are drawn through a device context at the printer's
// resolution (A4, 300 dots per inch by default).

#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/system/UString.h"

namespace plat {

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  const UnicodeString& GetTitle() const { return FTitle; }
  void SetTitle(const UnicodeString& Value) { FTitle = Value; }
  // Where the next job's PDF goes; empty: "<Title>.pdf" in the temporary folder.
  const UnicodeString& GetFileName() const { return FFileName; }
  void SetFileName(const UnicodeString& Value) { FFileName = Value; }
  // The file the last job wrote.
  const UnicodeString& GetLastFile() const { return FLastFile; }

  // Starts a job on its first page; raises EPrinter while one is running.
  void BeginDoc();
  void NewPage();
  // Ends the job and closes its file.
  void EndDoc();
  void Abort();
  bool GetPrinting() const { return FDC != nullptr; }
  int GetPageNumber() const { return FPage; }
  // The job's device context (null outside a job).
  HDC GetHandle() const { return FDC; }
  int GetPageWidth() const;   // pixels
  int GetPageHeight() const;  // pixels
  int GetDpi() const { return FDpi; }

 private:
  UnicodeString FTitle;
  UnicodeString FFileName;
  UnicodeString FLastFile;
  cairo_surface_t* FSurface = nullptr;
  HDC FDC = nullptr;
  int FPage = 0;
  int FDpi = 300;
  double FWidthPt = 595.28, FHeightPt = 841.89;  // A4
};

// The process's printer.
TPrinter* Printer();

}  // namespace plat
