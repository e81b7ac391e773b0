// Printed pages on the PDF printer (600 dots per inch, A4).
//
// Dense: one page of 50 x 40 cells with frames, numbers and texts drawn by
// DrawPage into a one-page PDF job, against a peer in the same run that
// draws the same rectangles, lines and texts straight with Cairo and Pango
// onto a PDF surface of its own ("ratio" = ours / peer, goal <= 1.5).
// Sheet: 100 pages of a 100,000-row sheet, the first hundred and the last
// hundred ("us_per_page" should be the same for both).

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "platform/gdi/GdiCairo.h"
#include "PeerCairo.h"
#include "ReportBenchForm.h"
#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace print_pages_bench {

using namespace plat;
using velt::TCellInfo;
using velt::TVeltGrid;
using velt::TVeltPrint;

namespace {

constexpr int kRows = 40, kCols = 50, kRowH = 24, kColW = 13;

std::string Folder;  // where the printer writes its jobs

struct Report : velt::bench::TReportBenchForm {
  Report(int Rows, bool Dense) {
    HeadlessHost::Use();
    ResetWindowSystem();
    Folder = velt::bench::InstallPdfPrinter("page").string();
    Build([&](TVeltGrid& G) {
      G.SetRows(Rows);
      G.SetCols(kCols);
      for (int c = 0; c < kCols; ++c) G.SetColWidth(c, kColW);
      G.SetDefaultRowHeight(kRowH);
      if (Dense)
        for (int r = 0; r < kRows; ++r)
          for (int c = 0; c < kCols; ++c) {
            TCellInfo* cell = G.Cells(r, c);
            cell->SetText(IntToStr((r * 7 + c * 13) % 100));
            if ((r + c) % 5 == 0) {
              cell->SetLeftFrame(true), cell->SetTopFrame(true);
              cell->SetLeftFrameWidth(2), cell->SetTopFrameWidth(2);
            }
          }
      else
        for (int r = 0; r < Rows; r += 1)
          G.Cells(r, r % kCols)->SetText(IntToStr(r));
    });
    Print->GetPageMargins()->SetLeft(10), Print->GetPageMargins()->SetRight(10);
  }
  ~Report() {
    Close();
    ResetWindowSystem();
  }
  // Pages First..Last into one job.
  void PrintPages(int First, int Last) {
    TPrinter* p = Printer();
    p->SetTitle(u"bench");
    p->BeginDoc();
    Print->Printing = true;
    Print->ScaleX = velt::ScalX(p->GetHandle());
    Print->ScaleY = velt::ScalY(p->GetHandle());
    const TRect area(0, 0, velt::PrinterWidth() - 400, velt::PrinterHeight() - 400);
    for (int i = First; i <= Last; ++i) {
      if (i > First) p->NewPage();
      Print->DrawPage(i, p->GetCanvas(), area);
    }
    p->EndDoc();
    Print->Printing = false;
  }
};

Report& Dense() {
  static Report r(kRows, true);
  return r;
}

// The same page straight with Cairo and Pango: fills, frame and grid lines
// as rectangles, one layout per text, onto a PDF surface.
void PeerPage(const std::string& File) {
  const double scale = 600.0 / 96.0, pt = 72.0 / 600.0;
  cairo_surface_t* s = cairo_pdf_surface_create(File.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, pt, pt);
  PangoFontDescription* font = pango_font_description_from_string("Sans 8");
  pango_font_description_set_absolute_size(font, 11 * scale * PANGO_SCALE);
  const double ox = 240, oy = 240;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const double x = ox + c * kColW * scale, y = oy + r * kRowH * scale;
      const double w = kColW * scale, h = kRowH * scale;
      const bool frame = (r + c) % 5 == 0;
      cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
      for (int side = 0; side < 4; ++side) {
        const double lw = frame && side < 2 ? 2 * scale : scale;
        if (frame && side < 2) cairo_set_source_rgb(cr, 0, 0, 0);
        else cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        switch (side) {
          case 0: cairo_rectangle(cr, x, y, lw, h); break;
          case 1: cairo_rectangle(cr, x, y, w, lw); break;
          case 2: cairo_rectangle(cr, x + w, y, lw, h); break;
          default: cairo_rectangle(cr, x, y + h, w, lw); break;
        }
        cairo_fill(cr);
      }
      PangoLayout* l = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(l, font);
      velt::bench::ShowClippedText(cr, l, std::to_string((r * 7 + c * 13) % 100), x, y, w, h, 2 * scale, 5 * scale);
      g_object_unref(l);
    }
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
}

double Seconds(const std::function<void()>& F, int Times) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Times; ++i) F();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / Times;
}

void BM_DensePage(benchmark::State& state) {
  Report& r = Dense();
  const std::string peerFile = Folder + "/peer.pdf";
  double ours = 0, peer = 0;
  int n = 0;
  for (auto _ : state) {
    ours += Seconds([&] { r.PrintPages(1, 1); }, 1);
    peer += Seconds([&] { PeerPage(peerFile); }, 1);
    ++n;
  }
  state.counters["ours_ms"] = ours / n * 1000;
  state.counters["peer_ms"] = peer / n * 1000;
  state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_DensePage)->Name("print_pages/BM_DensePage")->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SheetPages(benchmark::State& state) {
  static Report r(100000, false);
  const int pages = r.Print->GetPageCount();
  const bool last = state.range(0) == 1;
  const int first = last ? pages - 99 : 1;
  for (auto _ : state) r.PrintPages(first, first + 99);
  state.counters["pages"] = pages;
  state.counters["us_per_page"] =
      benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pages_per_s"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SheetPages)->Name("print_pages/BM_SheetPages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

}  // namespace print_pages_bench
