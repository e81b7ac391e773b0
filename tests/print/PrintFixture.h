#pragma once
// A grid on a form with a report printer linked to it, printing on a test
// printer of 96 dots per inch without unprintable margins (so that print
// space and printer pixels agree and page sizes are easy to reckon).

#include <vector>

#include "grid/GridFixture.h"
#include "platform/gdi/Gdi.h"
#include "platform/printers/Printers.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt::testing {

inline plat::TPrinterDevice ScreenResolutionPrinter() {
  plat::TPrinterDevice d;
  d.Name = u"Screen96";
  d.Dpi = 96;
  d.MarginMM10 = 0;
  return d;
}

class PrintFixture : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    plat::GdiSetDisplayInfo(1024, 768, 96);
    plat::SetPrinterDevices({ScreenResolutionPrinter()});
    Print = new TVeltPrint(Form);
    Print->SetVeltGrid(Grid);
    Show();
  }
  void TearDown() override {
    GridFixture::TearDown();
    plat::GdiSetDisplayInfo(1024, 768, 96);
    plat::ReloadPrinterDevices("127.0.0.1:1");
  }
  // Rows x Cols cells of the given sizes.
  void Sheet(int Rows, int Cols, int RowHeight, int ColWidth) {
    Resize(Rows, Cols);
    for (int r = 0; r < Rows; ++r) Grid->SetRowHeight(r, RowHeight);
    for (int c = 0; c < Cols; ++c) Grid->SetColWidth(c, ColWidth);
  }
  // A custom paper of W x H millimetres without margins: pages of about
  // W / 25.4 x 96 pixels.
  void Paper(double WidthMM, double HeightMM) {
    Print->SetPageSize(plat::DMPAPER_USER);
    Print->SetPageWidth(int(WidthMM));
    Print->SetPageHeight(int(HeightMM));
    Print->GetPageMargins()->SetLeft(0);
    Print->GetPageMargins()->SetTop(0);
    Print->GetPageMargins()->SetRight(0);
    Print->GetPageMargins()->SetBottom(0);
    Print->Init();
  }
  // The distinct stops of the cut along each axis, from the page list.
  std::vector<int> XStops() {
    std::vector<int> x;
    const auto& pages = Print->GetPageList();
    for (int h = 0; h < Print->GetHorzPages(); ++h) x.push_back(pages[size_t(h)].Left);
    return x;
  }
  std::vector<int> YStops() {
    std::vector<int> y;
    const auto& pages = Print->GetPageList();
    for (int v = 0; v < Print->GetVertPages(); ++v) y.push_back(pages[size_t(v * Print->GetHorzPages())].Top);
    return y;
  }

  TVeltPrint* Print = nullptr;
};

}  // namespace velt::testing
