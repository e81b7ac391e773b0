#pragma once
// Printing whole reports through the real road: a "PDF" printer of 600 dots
// per inch with 5 mm unprintable edges whose finished documents are kept in
// order (nothing arrives of an aborted one), reports of an exact number of
// pages whose page headers name each page, and the printed order read back
// page by page with pdftotext.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/PdfTools.h"
#include "PrintFixture.h"
#include "platform/system/SysUtils.h"

namespace velt::testing {

class PrintFlowFixture : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    Folder = std::filesystem::temp_directory_path() / ("velt_flow_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
    SavedAbortProc = plat::Printer()->AbortProc;
    UsePdfPrinter();
  }
  void TearDown() override {
    plat::TPrinter* p = plat::Printer();
    p->AbortProc = SavedAbortProc;
    if (p->GetPrinting()) p->Abort();
    p->SetFileName(u"");
    plat::SetPrintFolder(u"");
    if (!std::getenv("VELT_KEEP_PDF")) std::filesystem::remove_all(Folder);
    PrintFixture::TearDown();
  }

  static bool Tools() { return test_support::HaveTool("pdftotext") && test_support::HaveTool("pdfinfo"); }

  // The "PDF" printer; every finished document is copied to docN.pdf.
  void UsePdfPrinter() {
    plat::TPrinterDevice d;
    d.Name = u"PDF";
    d.Dpi = 600;
    d.MarginMM10 = 50;
    d.Send = [this](const std::string& File, const plat::UnicodeString& Title) {
      const std::filesystem::path to = Folder / ("doc" + std::to_string(Docs.size() + 1) + ".pdf");
      std::filesystem::copy_file(File, to, std::filesystem::copy_options::overwrite_existing);
      Docs.push_back(to.string());
      Titles.push_back(Title);
    };
    plat::SetPrinterDevices({d});
    plat::Printer()->SetPrinterIndex(0);
  }

  // Gives Report's grid rows of 100 pixels until the report has exactly
  // Pages pages; its page header names each page ("<Name> page N").
  static void MakePages(TVeltPrint* Report, int Pages, const std::string& Name = "Report") {
    TCustomVeltGrid* g = Report->GetVeltGrid();
    g->SetCols(2);
    g->SetColWidth(0, 80), g->SetColWidth(1, 80);
    Report->GetPageHeader()->SetLeftText(plat::Utf8ToUnicode(Name) + u" page [PAGE#]");
    for (int rows = 1; rows < 2000; ++rows) {
      g->SetRows(rows);
      g->SetRowHeight(rows - 1, 100);
      g->Cells(rows - 1, 0)->SetText(u"row " + plat::IntToStr(rows));
      Report->Init();
      if (Report->GetPageCount() == Pages) return;
    }
    FAIL() << "no row count gives " << Pages << " pages";
  }

  // The text of one page of a document.
  static std::string PageText(const std::string& File, int Page) {
    return test_support::RunCapture("pdftotext -f " + std::to_string(Page) + " -l " + std::to_string(Page) + " '" +
                                    File + "' - 2>/dev/null");
  }
  // "<Name> page N" of every page of a document, in order: the page numbers
  // (0 for a page that names none).
  static std::vector<int> Order(const std::string& File, const std::string& Name = "Report") {
    std::vector<int> order;
    const int pages = test_support::PdfPages(File);
    for (int i = 1; i <= pages; ++i) {
      const std::string text = PageText(File, i);
      const size_t at = text.find(Name + " page ");
      order.push_back(at == std::string::npos ? 0 : std::atoi(text.c_str() + at + Name.size() + 6));
    }
    return order;
  }
  // Everything in the print folder (spool files are removed as they go).
  std::vector<std::string> FolderFiles() const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) files.push_back(e.path().filename().string());
    return files;
  }

  std::filesystem::path Folder;
  std::vector<std::string> Docs;
  std::vector<plat::UnicodeString> Titles;
  std::function<bool()> SavedAbortProc;
};

}  // namespace velt::testing
