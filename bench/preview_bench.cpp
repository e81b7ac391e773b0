// The print preview's page switch, on a 1280 x 1024 screen with the preview
// maximised, for a report of a 100,000-row sheet on the PDF printer: from a
// click on btnNext (mouse down and up on the tool bar) until the page panel
// is painted, at the first, middle and last page. In the same run the same
// page alone is drawn by DrawPage into a device bitmap of the panel's size,
// made once as the preview's own ("drawpage"): "ratio" is the switch's
// median over DrawPage's (goal <= 1.3; the difference is the preview's
// recording, its playing onto the panel and the window work).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "ReportBenchForm.h"
#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "print/VeltPreview.h"
#include "print/VeltPrint.h"

using namespace plat;
using velt::TfrmVeltPreview;
using velt::TVeltGrid;
using velt::TVeltPrint;

namespace {

constexpr int kRows = 100000, kCols = 12;

struct Preview : velt::bench::TReportBenchForm {
  TfrmVeltPreview* Window = nullptr;

  Preview() {
    HeadlessHost::Use();
    ResetWindowSystem();
    GdiSetDisplayInfo(1280, 1024, 96);
    velt::bench::InstallPdfPrinter("preview", 50);
    Build([](TVeltGrid& G) {
      G.SetRows(kRows);
      G.SetCols(kCols);
      for (int c = 0; c < kCols; ++c) G.SetColWidth(c, 60);
      for (int r = 0; r < kRows; ++r) {
        G.Cells(r, 0)->SetText(u"row " + IntToStr(r + 1));
        G.Cells(r, 1 + r % (kCols - 1))->SetText(IntToStr(r * 37 % 1000));
      }
    });
    Print->GetPageHeader()->SetLeftText(u"Page [PAGE#] of [TOTALPAGES]");
    Print->SetModalPreview(false);
    Print->ShowReport();
    HeadlessHost::RunUntilIdle();
    for (int i = 0; i < Print->GetComponentCount(); ++i)
      if (auto* p = dynamic_cast<TfrmVeltPreview*>(Print->GetComponent(i))) Window = p;
    Window->btnZoomFlag->SetDown(false);
  }
};

Preview& Shared() {
  static Preview p;
  return p;
}

double Micros(const std::function<void()>& F) {
  const auto start = std::chrono::steady_clock::now();
  F();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double Quantile(std::vector<double> V, double Q) {
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, size_t(Q * double(V.size())))];
}

// Arg: 0 first page, 1 middle, 2 last.
void BM_PageSwitch(benchmark::State& state) {
  Preview& p = Shared();
  TfrmVeltPreview* w = p.Window;
  const int count = w->PageCount;
  const int target = state.range(0) == 0 ? 2 : state.range(0) == 1 ? count / 2 : count;
  velt::TPagePaint* panel = w->GetPaintBox();
  TToolButton* next = w->btnNext;
  const TPoint at(next->GetLeft() + next->GetWidth() / 2, next->GetTop() + next->GetHeight() / 2);
  // The image: a device bitmap of the panel's size, as the preview's own,
  // made once and kept, as the preview keeps its own.
  const int iw = panel->GetClientWidth(), ih = panel->GetClientHeight();
  HDC screen = GetDC(nullptr);
  HBITMAP bits = CreateCompatibleBitmap(screen, iw, ih);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bits);
  TCanvas image;
  image.SetHandle(memory);
  std::vector<double> switches, draws;
  for (auto _ : state) {
    w->SetPageNo(target - 1);
    HeadlessHost::RunUntilIdle();
    switches.push_back(Micros([&] {
      HeadlessHost::Click(w->ToolBar1, at.X, at.Y);
      HeadlessHost::RunUntilIdle();
    }));
    if (panel->GetPageNo() != target) state.SkipWithError("the click did not turn the page");
    // The same page alone, at the preview's scale, into the panel's area.
    TRect sheet = panel->SheetRect();
    velt::TPageMargins* m = p.Print->GetPageMargins();
    auto px = [&](int mm) { return velt::RoundHalfAwayInt(96 * (mm * w->Scale) / 25.4); };
    sheet = TRect(sheet.Left + px(m->GetLeft()), sheet.Top + px(m->GetTop()), sheet.Right - px(m->GetRight()),
                  sheet.Bottom - px(m->GetBottom()));
    draws.push_back(Micros([&] {
      image.GetBrush()->SetColor(clWhite);
      image.FillRect(TRect(0, 0, iw, ih));
      p.Print->ScaleX = p.Print->ScaleY = w->Scale;
      p.Print->DrawPage(target, &image, sheet);
    }));
  }
  image.SetHandle(nullptr);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bits);
  state.counters["pages"] = count;
  state.counters["page"] = target;
  state.counters["switch_median_us"] = Quantile(switches, 0.5);
  state.counters["switch_p95_us"] = Quantile(switches, 0.95);
  state.counters["drawpage_median_us"] = Quantile(draws, 0.5);
  state.counters["drawpage_p95_us"] = Quantile(draws, 0.95);
  state.counters["ratio"] = Quantile(switches, 0.5) / Quantile(draws, 0.5);
}
BENCHMARK(BM_PageSwitch)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
