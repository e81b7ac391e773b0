// A long print under the progress dialog on a real X display: while the
// pages print (messages handled only by the printer's abort procedure), the
// dialog's window on the screen shows its caption text, its label with the
// count and its Cancel button, not a blank rectangle.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "grid/RivaZarov.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "print/PrnProgressForm.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"
#include "support/X11Screen.h"
#include "support/PdfFilePrinter.h"

namespace velt::testing {
namespace {

class PrintProgressScreenTest : public test_support::X11ScreenTest {
 protected:
  void SetUp() override {
    X11ScreenTest::SetUp();
    if (IsSkipped()) return;
    Folder = std::filesystem::temp_directory_path() / ("velt_progress_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    plat::SetPrintFolder(plat::Utf8ToUnicode(Folder.string()));
    test_support::UseOnly(test_support::PdfFileDevice());
  }
  void TearDown() override {
    if (!IsSkipped()) {
      plat::SetPrintFolder(u"");
      std::filesystem::remove_all(Folder);
      plat::ReloadPrinterDevices("127.0.0.1:1");
    }
    X11ScreenTest::TearDown();
  }
  std::filesystem::path Folder;
};

// What a rectangle of a window shows on the screen: how many of its sampled
// pixels are dark (text) and how many are neither white nor dark (a face).
struct Seen {
  int Dark = 0, Face = 0, Samples = 0;
};

TEST_F(PrintProgressScreenTest, TheDialogShowsItsLabelAndButtonWhilePagesPrint) {
  auto* form = new plat::TForm(nullptr);
  form->SetBounds(0, 0, 400, 300);
  auto* grid = new TVeltGrid(form);
  grid->SetParent(form);
  grid->SetRows(300);
  grid->SetCols(2);
  for (int r = 0; r < 300; ++r) grid->Cells(r, 0)->SetText(u"row " + plat::IntToStr(r + 1));
  form->Show();
  ASSERT_TRUE(RunUntil([&] { return host->ScreenPixel(form->GetHandle(), 5, 5) >= 0; }));
  auto* report = new TVeltPrint(form);  // the form frees it
  report->SetVeltGrid(grid);
  report->SetShowProgress(true);
  report->SetDocumentName(u"progress");
  report->Init();
  ASSERT_GE(report->GetPageCount(), 5);
  auto look = [&](plat::TControl* Control) {
    Seen s;
    plat::HWND dlg = frmPrnProgress->GetHandle();
    plat::TRect w;
    plat::GetWindowRect(dlg, &w);
    for (int y = 1; y < Control->GetHeight() - 1; y += 2)
      for (int x = 1; x < Control->GetWidth() - 1; x += 2) {
        plat::TPoint p(Control->GetLeft() + x, Control->GetTop() + y);
        plat::ClientToScreen(dlg, &p);
        const long long c = host->ScreenPixel(dlg, p.X - w.Left, p.Y - w.Top);
        if (c < 0) continue;
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        const int grey = (r + g + b) / 3;
        ++s.Samples;
        if (grey < 100) ++s.Dark;
        else if (grey < 245) ++s.Face;
      }
    return s;
  };
  Seen label, button;
  int looked = 0;
  report->OnBeforePrintPage = [&](plat::TObject*, int PageNo, int) {
    // Some pages in, with time for the screen to have been brought up to date.
    if (PageNo != 4 || !frmPrnProgress) return;
    usleep(60000);
    plat::Application->ProcessMessages();  // what the abort procedure does between pages
    if (std::getenv("P43_PRESENT")) host->Present();
    label = look(frmPrnProgress->lblProgress);
    button = look(frmPrnProgress->btnCancel);
    ++looked;
  };
  report->PrintReport();
  EXPECT_EQ(looked, 1);
  EXPECT_GT(label.Samples, 100);
  EXPECT_GT(label.Dark, 10) << "the label's count is on the screen";
  EXPECT_GT(button.Dark, 5) << "the button's caption is on the screen";
  EXPECT_GT(button.Face, button.Samples / 3) << "the button's face is on the screen";
  EXPECT_TRUE(std::filesystem::exists(plat::UnicodeToUtf8(plat::Printer()->GetLastFile())));
  delete form;
  // The closed dialog was released: it goes with the next messages.
  plat::Application->ProcessMessages();
}

}  // namespace
}  // namespace velt::testing
