// Printing a report to the PDF printer (600 dots per inch, A4) against two
// plain Cairo + Pango loops that draw the same pages: the same cell
// rectangles and the same texts at the same places, onto a PDF surface of
// their own. The plain peer draws what our PDF draws: each text clipped to
// its text area (the cell less its text margins, widened by one dot either
// side) only where its ink reaches past it, as our print clips (which texts
// those are is found before the clock starts, with the rest of the page
// layout). The clipped peer clips every text, as a loop that does not
// measure its texts must. All three are
// timed in process CPU time in the same run, ours first, at about 100 and
// 1,000 pages ("ratio" = ours / plain peer, goal <= 1.3; "ratio_clipped" =
// ours / clipped peer), with the three PDFs' sizes.
//
// The preview's page switch, on a 1280 x 1024 screen with the preview
// maximised: a click on btnNext (mouse down and up on the tool bar) until
// the page panel is painted, at the second, middle and last page, against
// DrawPage of the same page alone into a device bitmap of the panel's size,
// made once as the preview's own, on the page's sheet filled white (what a
// page needs under it; "ratio_panel_fill" instead fills the whole bitmap
// first, as this benchmark did before the panel kept its grey surround). Both in process CPU time; "ratio" is the
// switch's median over DrawPage's (goal <= 1.3; the difference is the
// preview's window work), with the switch's 95th percentile beside. Two
// reports: the dense 100-page sheet below, and a sparse 100,000-row sheet
// (a row label and one figure per row) whose page header counts the pages.
//
// The dense sheet: 12 columns of names, places, dates, amounts and codes,
// every cell filled, grid lines on.

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KeptSheets.h"
#include "PeerCairo.h"
#include "ReportBenchForm.h"
#include "grid/CellInfo.h"
#include "platform/gdi/GdiCairo.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/SysUtils.h"
#include "print/PrintUnits.h"
#include "print/VeltPreview.h"

namespace print_peer_bench {

using namespace plat;
using velt::TVeltGrid;

namespace {

constexpr int kCols = 12, kRowH = 20, kColW = 48;
constexpr int kRowsPerPage = 50;  // about: the report says how many pages it made

const char* const kNames[] = {"Abbott", "Baker", "Chen", "Dubois", "Evans", "Fischer", "García", "Hughes",
                              "Ivanova", "Jensen", "Kowalski", "Lindqvist", "Moreau", "Nakamura", "O'Brien"};
const char* const kPlaces[] = {"Aberdeen", "Bologna", "Cork", "Dresden", "Eindhoven", "Florence", "Granada",
                               "Hamburg", "Innsbruck", "Jena", "Krakow", "Lyon", "Malmö"};

std::string CellText(int Row, int Col) {
  switch (Col) {
    case 0: return "Row " + std::to_string(Row + 1);
    case 1: return kNames[(Row * 7) % 15];
    case 2: return kPlaces[(Row * 5 + 3) % 13];
    case 3: return std::to_string(2020 + Row % 7) + "-" + std::to_string(1 + Row % 12) + "-" + std::to_string(1 + Row % 28);
    case 4: return "INV-" + std::to_string(10000 + Row * 3);
    case 11: return Row % 3 == 0 ? "paid" : Row % 3 == 1 ? "open" : "late";
    default: {
      const int cents = (Row * 7919 + Col * 104729) % 1000000;
      return std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
    }
  }
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double CpuOf(const std::function<void()>& F) {
  const double start = CpuSeconds();
  F();
  return CpuSeconds() - start;
}

struct Sheet : velt::bench::TReportBenchForm {
  std::string Folder;
  // The dense sheet of about Pages pages.
  explicit Sheet(int Pages) {
    Open("peer" + std::to_string(Pages), [&](TVeltGrid& G) {
      const int rows = Pages * kRowsPerPage;
      G.SetRows(rows);
      G.SetCols(kCols);
      G.SetDefaultRowHeight(kRowH);
      for (int c = 0; c < kCols; ++c) G.SetColWidth(c, kColW);
      G.GetFont()->SetName(u"DejaVu Sans");
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCols; ++c) G.Cells(r, c)->SetText(Utf8ToUnicode(CellText(r, c)));
    });
  }
  // The sparse sheet of 100,000 rows.
  explicit Sheet(const char*) {
    constexpr int rows = 100000;
    Open("sparse", [](TVeltGrid& G) {
      G.SetRows(rows);
      G.SetCols(kCols);
      for (int c = 0; c < kCols; ++c) G.SetColWidth(c, 60);
      for (int r = 0; r < rows; ++r) {
        G.Cells(r, 0)->SetText(u"row " + IntToStr(r + 1));
        G.Cells(r, 1 + r % (kCols - 1))->SetText(IntToStr(r * 37 % 1000));
      }
    });
    Print->GetPageHeader()->SetLeftText(u"Page [PAGE#] of [TOTALPAGES]");
  }
  // The screen goes back to the size it had, for the benchmarks that run
  // after this file's in the same program.
  ~Sheet() {
    Close();
    ResetWindowSystem();
    GdiSetDisplayInfo(Screen.HorzRes, Screen.VertRes, Screen.LogPixelsX);
  }

 private:
  GdiDeviceInfo Screen = GdiGetDisplayInfo();

  void Open(const std::string& Tag, const std::function<void(TVeltGrid&)>& Fill) {
    HeadlessHost::Use();
    ResetWindowSystem();
    GdiSetDisplayInfo(1280, 1024, 96);
    Folder = velt::bench::InstallPdfPrinter(Tag, 50).string();
    Build(Fill);
    Print->SetShowProgress(false);
    Print->Init();
    Print->GetPageCount();  // the cut the peer reads
  }
};

// The same pages straight with Cairo and Pango: the report's page cut and
// cell rectangles (read before the clock starts), each cell's rectangle
// stroked and its text clipped to it, one page after the other.
struct PeerPages {
  struct Cell {
    double X, Y, W, H;     // the cell
    double CX, CY, CW, CH;  // its text area, the text's clip
    std::string Text;
    bool Over;  // its ink reaches past its text area
  };
  std::vector<std::vector<Cell>> Pages;
  double Scale = 600.0 / 96.0, Left = 0, Top = 0;

  explicit PeerPages(Sheet& S) {
    TVeltGrid* g = S.Grid;
    // The printable area's corner on the paper, in printer dots.
    Left = Top = 5 / 25.4 * 600 + velt::RoundHalfAwayInt(S.Print->GetPageMargins()->GetLeft() / 25.4 * 600);
    // Measured on a vector surface: a PDF's metrics, unhinted.
    cairo_surface_t* scratch = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* measure = cairo_create(scratch);
    PangoFontDescription* font = Font();
    PangoLayout* l = pango_cairo_create_layout(measure);
    pango_layout_set_font_description(l, font);
    for (const TRect& page : S.Print->GetPageList()) {
      std::vector<Cell> cells;
      for (int r = 0; r < g->GetRows(); ++r) {
        const TRect first = g->GetCellPrintRect(r, 0);
        if (first.Bottom <= page.Top || first.Top >= page.Bottom) continue;
        for (int c = 0; c < kCols; ++c) {
          const TRect p = g->GetCellPrintRect(r, c);
          if (p.Right <= page.Left || p.Left >= page.Right) continue;
          velt::TCellInfo* info = g->Cells(r, c);
          const double x = (p.Left - page.Left) * Scale, y = (p.Top - page.Top) * Scale;
          const double cl = x + info->GetTextLMargin() * Scale - 1, ct = y + info->GetTextTMargin() * Scale;
          const double cr = x + (p.Width() - info->GetTextRMargin()) * Scale + 1;
          const double cb = y + (p.Height() - info->GetTextBMargin()) * Scale;
          const std::string text = CellText(r, c);
          const bool over = velt::bench::InkOver(l, text, cl, ct, cr - cl, cb - ct, 1, 3 * Scale - (ct - y));
          cells.push_back({x, y, p.Width() * Scale, p.Height() * Scale, cl, ct, cr - cl, cb - ct, text, over});
        }
      }
      Pages.push_back(std::move(cells));
    }
    g_object_unref(l);
    pango_font_description_free(font);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);
  }
  PangoFontDescription* Font() const {
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(font, 11 * Scale * PANGO_SCALE);
    return font;
  }
  void Print(const std::string& File, bool ClipEvery) const {
    const double pt = 72.0 / 600.0;
    cairo_surface_t* s = cairo_pdf_surface_create(File.c_str(), 595.28, 841.89);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, pt, pt);
    cairo_translate(cr, Left, Top);
    PangoFontDescription* font = Font();
    PangoLayout* l = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(l, font);
    for (const std::vector<Cell>& page : Pages) {
      cairo_set_line_width(cr, Scale);
      for (const Cell& c : page) {
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_rectangle(cr, c.X, c.Y, c.W, c.H);
        cairo_stroke(cr);
        velt::bench::ShowText(cr, l, c.Text, c.CX, c.CY, c.CW, c.CH, 1, 3 * Scale - (c.CY - c.Y), ClipEvery || c.Over);
      }
      cairo_show_page(cr);
    }
    g_object_unref(l);
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
};

// The sheet of the case running, made by the case and freed by its
// teardown: neither its forms nor the screen size it sets outlive this
// file's benchmarks.
std::unique_ptr<Sheet> sheet;
int made = 0;  // the sheet's pages, or -1 - the preview's kind; 0: none
velt::TfrmVeltPreview* w = nullptr;

void FreeSheet() {
  w = nullptr;
  sheet.reset();
  made = 0;
}

const velt::bench::TKeptSheets Kept(FreeSheet);

void BM_PrintAgainstCairo(benchmark::State& state) {
  if (made != state.range(0)) {
    FreeSheet();
    sheet = std::make_unique<Sheet>(int(state.range(0)));
    made = int(state.range(0));
  }
  const PeerPages peer(*sheet);
  const std::string plainFile = sheet->Folder + "/cairo_plain.pdf", clippedFile = sheet->Folder + "/cairo_clipped.pdf";
  double ours = 0, plain = 0, clipped = 0;
  int n = 0;
  for (auto _ : state) {
    ours += CpuOf([&] { sheet->Print->PrintReport(); });
    plain += CpuOf([&] { peer.Print(plainFile, false); });
    clipped += CpuOf([&] { peer.Print(clippedFile, true); });
    ++n;
  }
  auto sizeOf = [](const std::string& File) {
    std::error_code e;
    const auto bytes = std::filesystem::file_size(File, e);
    return e ? 0.0 : double(bytes) / 1024.0;
  };
  state.counters["pages"] = sheet->Print->GetPageCount();
  state.counters["ours_cpu_ms"] = ours / n * 1000;
  state.counters["plain_cpu_ms"] = plain / n * 1000;
  state.counters["clipped_cpu_ms"] = clipped / n * 1000;
  state.counters["ratio"] = ours / plain;
  state.counters["ratio_clipped"] = ours / clipped;
  state.counters["ours_pdf_kib"] = sizeOf(UnicodeToUtf8(Printer()->GetLastFile()));
  state.counters["plain_pdf_kib"] = sizeOf(plainFile);
  state.counters["clipped_pdf_kib"] = sizeOf(clippedFile);
}
void FreeAfterPrint(const benchmark::State&) { FreeSheet(); }
BENCHMARK(BM_PrintAgainstCairo)->Name("print_peer/BM_PrintAgainstCairo")->Arg(100)->Iterations(3)->Teardown(FreeAfterPrint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintAgainstCairo)->Name("print_peer/BM_PrintAgainstCairo")->Arg(1000)->Iterations(1)->Teardown(FreeAfterPrint)->Unit(benchmark::kMillisecond);

double Quantile(std::vector<double> V, double Q) {
  std::sort(V.begin(), V.end());
  return V[std::min(V.size() - 1, size_t(Q * double(V.size())))];
}

// Args: the sheet (0 dense, 1 sparse); the page (0 the second, 1 the
// middle, 2 the last).
void BM_PreviewSwitchAgainstDrawPage(benchmark::State& state) {
  const int kind = -1 - int(state.range(0));  // apart from the page counts above
  if (made != kind) {
    FreeSheet();
    sheet = state.range(0) == 0 ? std::make_unique<Sheet>(100) : std::make_unique<Sheet>("sparse");
    made = kind;
    sheet->Print->SetModalPreview(false);
    sheet->Print->ShowReport();
    HeadlessHost::RunUntilIdle();
    for (int i = 0; i < sheet->Print->GetComponentCount(); ++i)
      if (auto* p = dynamic_cast<velt::TfrmVeltPreview*>(sheet->Print->GetComponent(i))) w = p;
    w->btnZoomFlag->SetDown(false);
  }
  const int count = w->PageCount;
  const int target = state.range(1) == 0 ? 2 : state.range(1) == 1 ? count / 2 : count;
  velt::TPagePaint* panel = w->GetPaintBox();
  TToolButton* next = w->btnNext;
  const TPoint at(next->GetLeft() + next->GetWidth() / 2, next->GetTop() + next->GetHeight() / 2);
  const int iw = panel->GetClientWidth(), ih = panel->GetClientHeight();
  HDC screen = GetDC(nullptr);
  HBITMAP bits = CreateCompatibleBitmap(screen, iw, ih);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(memory, bits);
  TCanvas image;
  image.SetHandle(memory);
  std::vector<double> switches, draws, wholeFills;
  for (auto _ : state) {
    w->SetPageNo(target - 1);
    HeadlessHost::RunUntilIdle();
    switches.push_back(CpuOf([&] {
      HeadlessHost::Click(w->ToolBar1, at.X, at.Y);
      HeadlessHost::RunUntilIdle();
    }));
    if (panel->GetPageNo() != target) state.SkipWithError("the click did not turn the page");
    TRect area = panel->SheetRect();
    velt::TPageMargins* m = sheet->Print->GetPageMargins();
    auto px = [&](int mm) { return velt::RoundHalfAwayInt(96 * (mm * w->Scale) / 25.4); };
    area = TRect(area.Left + px(m->GetLeft()), area.Top + px(m->GetTop()), area.Right - px(m->GetRight()),
                 area.Bottom - px(m->GetBottom()));
    const TRect paper = panel->SheetRect();
    draws.push_back(CpuOf([&] {
      image.GetBrush()->SetColor(clWhite);
      image.FillRect(paper);
      sheet->Print->ScaleX = sheet->Print->ScaleY = w->Scale;
      sheet->Print->DrawPage(target, &image, area);
    }));
    wholeFills.push_back(CpuOf([&] {
      image.GetBrush()->SetColor(clWhite);
      image.FillRect(TRect(0, 0, iw, ih));
    }) - CpuOf([&] {
      image.GetBrush()->SetColor(clWhite);
      image.FillRect(paper);
    }));
  }
  image.SetHandle(nullptr);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bits);
  state.counters["pages"] = count;
  state.counters["page"] = target;
  state.counters["switch_cpu_us"] = Quantile(switches, 0.5) * 1e6;
  state.counters["switch_p95_cpu_us"] = Quantile(switches, 0.95) * 1e6;
  state.counters["drawpage_cpu_us"] = Quantile(draws, 0.5) * 1e6;
  state.counters["ratio"] = Quantile(switches, 0.5) / Quantile(draws, 0.5);
  // Against DrawPage after a fill of the whole panel, as measured before.
  state.counters["ratio_panel_fill"] = Quantile(switches, 0.5) / (Quantile(draws, 0.5) + Quantile(wholeFills, 0.5));
}
// Each case makes its sheet and frees it, so that no preview stays open
// under the benchmarks that run after it.
void FreeAfterPage(const benchmark::State&) { FreeSheet(); }
BENCHMARK(BM_PreviewSwitchAgainstDrawPage)->Name("print_peer/BM_PreviewSwitchAgainstDrawPage")
    ->Args({0, 0})->Args({0, 1})->Args({0, 2})
    ->Args({1, 0})->Args({1, 1})->Args({1, 2})
    ->Teardown(FreeAfterPage)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace print_peer_bench
