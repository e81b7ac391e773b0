#pragma once
// The stage of the print benchmarks: the "PDF" printer of the printers module
// as the only installed printer, writing its jobs into a folder of the
// benchmark's own under the temporary directory, and a shown form holding a
// grid with a report printer linked to it.

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt::bench {

inline std::filesystem::path InstallPdfPrinter(const std::string& Tag, int MarginMM10 = 0) {
  const auto folder = std::filesystem::temp_directory_path() / ("velt_" + Tag + "_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  plat::TPrinterDevice d;
  d.Name = u"PDF";
  d.Dpi = 600;
  d.MarginMM10 = MarginMM10;
  plat::SetPrinterDevices({d});
  plat::SetPrintFolder(plat::Utf8ToUnicode(folder.string()));
  // One file the benchmark chose, replaced by every job.
  plat::Printer()->SetFileName(plat::Utf8ToUnicode((folder / (Tag + ".pdf")).string()));
  return folder;
}

// The form, its grid and the report. Build lays the grid out through Fill
// inside one update, shows the form and links a new report to the grid;
// Close frees the form with both.
struct TReportBenchForm {
  plat::TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
  TVeltPrint* Print = nullptr;

  void Build(const std::function<void(TVeltGrid&)>& Fill) {
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 800, 600);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->BeginUpdate();
    Fill(*Grid);
    Grid->EndUpdate();
    Form->Show();
    plat::HeadlessHost::RunUntilIdle();
    Print = new TVeltPrint(Form);
    Print->SetVeltGrid(Grid);
  }
  void Close() {
    delete Form;
    Form = nullptr, Grid = nullptr, Print = nullptr;
    plat::HeadlessHost::RunUntilIdle();
  }
};

}  // namespace velt::bench
