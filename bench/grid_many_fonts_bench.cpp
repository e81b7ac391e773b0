// Many fonts in view: a 1280 x 1024 view of a sheet whose cells take one of
// 40, 70 or 100 distinct fonts (ten families, plain, bold, italic and bold
// italic, at 8, 9 and 10 points), every font in view in every frame. The
// frame of unchanged texts must not cost more for more fonts than the fonts'
// own glyphs do (goal: 100 fonts within 1.5 times 40 fonts). In the same
// run, the peer: plain Pango + Cairo drawing the same 16 x 51 cells with the
// same fonts (one layout per font, given each cell's text). Printing: 18
// pages of a report whose cells take the same fonts, into a PDF job, beside
// Pango + Cairo showing the same texts in the same fonts on an 18-page PDF
// surface of its own, each page holding the rows the report's page holds.

#include <benchmark/benchmark.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KeptSheets.h"
#include "ReportBenchForm.h"
#include "grid/CellData.h"
#include "grid/CellInfo.h"
#include "grid/RivaZarov.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/graphics/GraphicsObjects.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace grid_many_fonts_bench {

using namespace plat;
using velt::TVeltGrid;

namespace {

const char* const kFamilies[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans", "Nimbus Roman",
                                 "Nimbus Mono PS", "C059", "P052", "URW Bookman", "URW Gothic"};

struct FontChoice {
  const char* Family;
  bool Bold, Italic;
  int Size;  // points
};

// The k-th of the fonts in use: families first, then styles, then sizes.
FontChoice FontOf(int K) {
  return {kFamilies[K % 10], (K / 10) % 2 == 1, (K / 20) % 2 == 1, 8 + K / 40};
}

// The font of a cell: consecutive along the rows of Width cells, so that
// every font is in view.
int FontIndex(int Row, int Col, int Fonts, int Width) { return (Row * Width + Col) % Fonts; }

UnicodeString CellText(int Row, int Col) { return u"R" + IntToStr(Row + 1) + u"C" + IntToStr(Col + 1); }

// The shown sheet of 1,000 x 50 cells, texts and fonts from events; one per
// font count, kept between the cases that paint it.
struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
  explicit Sheet(int Fonts) {
    HeadlessHost::Use();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1280, 1024);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, 1280, 1024);
    Form->Show();
    HeadlessHost::RunUntilIdle();
    Grid->BeginUpdate();
    Grid->SetGridType(velt::gtExcel);
    Grid->SetRows(1000);
    Grid->SetCols(50);
    Grid->SetDefaultRowHeight(20);
    Grid->SetDefaultColWidth(80);
    Grid->EndUpdate();
    Grid->OnGetText = [](TObject*, int Row, int Col, UnicodeString& Text) { Text = CellText(Row, Col); };
    Grid->OnGetCellData = [Fonts](TObject*, int Row, int Col, velt::TCellData* D) {
      const FontChoice F = FontOf(FontIndex(Row, Col, Fonts, 16));
      D->SetFontName(F.Family);
      D->SetFontSize(F.Size);
      D->SetFontBold(F.Bold);
      D->SetFontItalic(F.Italic);
    };
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
  }
  void Frame() {
    Grid->Invalidate();
    HeadlessHost::RunUntilIdle();
  }
};

std::unique_ptr<Sheet> gSheet;
int gSheetFonts = 0;
const velt::bench::TKeptSheets Kept([] {
  gSheet.reset();
  gSheetFonts = 0;
});

Sheet& SheetOf(int Fonts) {
  if (!gSheet || gSheetFonts != Fonts) {
    gSheet.reset();
    gSheet = std::make_unique<Sheet>(Fonts);
    gSheetFonts = Fonts;
  }
  return *gSheet;
}

void FreeSheet(const benchmark::State&) {
  gSheet.reset();
  gSheetFonts = 0;
}

// What the text caches made while timed, per frame or page run: a frame of
// unchanged texts in fonts the caches hold makes nothing.
struct CacheWork {
  gdi::TextCacheCounts Before = gdi::TextCachesMade();
  void Report(benchmark::State& State) const {
    const gdi::TextCacheCounts After = gdi::TextCachesMade();
    const auto Rate = benchmark::Counter::kAvgIterations;
    State.counters["tables_made"] = benchmark::Counter(double(After.Tables - Before.Tables), Rate);
    State.counters["texts_shaped"] = benchmark::Counter(double(After.Shaped - Before.Shaped), Rate);
    State.counters["masks_made"] = benchmark::Counter(double(After.Masks - Before.Masks), Rate);
  }
};

void BM_Frame(benchmark::State& State) {
  const int Fonts = static_cast<int>(State.range(0));
  Sheet& S = SheetOf(Fonts);
  S.Frame();  // the fonts met once
  const CacheWork Work;
  for (auto _ : State) S.Frame();
  Work.Report(State);
  State.counters["fonts"] = Fonts;
}

PangoFontDescription* Describe(const FontChoice& F, double PixelsPerPoint) {
  PangoFontDescription* D = pango_font_description_from_string(F.Family);
  pango_font_description_set_weight(D, F.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(D, F.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(D, F.Size * PixelsPerPoint * PANGO_SCALE);
  return D;
}

// One layout per font, each given its cells' texts in turn.
std::vector<PangoLayout*> Layouts(cairo_t* Cr, int Fonts, double PixelsPerPoint) {
  std::vector<PangoLayout*> L;
  for (int K = 0; K < Fonts; ++K) {
    PangoLayout* Layout = pango_cairo_create_layout(Cr);
    PangoFontDescription* D = Describe(FontOf(K), PixelsPerPoint);
    pango_layout_set_font_description(Layout, D);
    pango_font_description_free(D);
    L.push_back(Layout);
  }
  return L;
}

// The peer's frame: the texts of 16 x 51 cells of 80 x 20 pixels, each in
// its font, onto a 1280 x 1024 image cleared first.
void BM_PangoFrame(benchmark::State& State) {
  const int Fonts = static_cast<int>(State.range(0));
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1280, 1024);
  cairo_t* Cr = cairo_create(Surface);
  cairo_font_options_t* O = cairo_font_options_create();
  cairo_font_options_set_antialias(O, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(O, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(O, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(Cr, O);
  cairo_font_options_destroy(O);
  std::vector<PangoLayout*> L = Layouts(Cr, Fonts, 96.0 / 72.0);
  std::vector<std::string> Texts;
  for (int R = 0; R < 51; ++R)
    for (int C = 0; C < 16; ++C) Texts.push_back(UnicodeToUtf8(CellText(R, C)));
  auto Frame = [&] {
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    for (int R = 0; R < 51; ++R)
      for (int C = 0; C < 16; ++C) {
        PangoLayout* Layout = L[FontIndex(R, C, Fonts, 16)];
        const std::string& T = Texts[std::size_t(R) * 16 + C];
        pango_layout_set_text(Layout, T.data(), int(T.size()));
        cairo_save(Cr);
        cairo_rectangle(Cr, 42 + C * 80, 21 + R * 20, 80, 20);
        cairo_clip(Cr);
        cairo_move_to(Cr, 44 + C * 80, 23 + R * 20);
        pango_cairo_show_layout(Cr, Layout);
        cairo_restore(Cr);
      }
    cairo_surface_flush(Surface);
  };
  Frame();  // the fonts met once
  for (auto _ : State) Frame();
  for (PangoLayout* Layout : L) g_object_unref(Layout);
  cairo_destroy(Cr);
  cairo_surface_destroy(Surface);
  State.counters["fonts"] = Fonts;
}

// ---- printing ----------------------------------------------------------------------------
constexpr int kPrintCols = 10, kPrintRows = 1200, kPages = 18;

std::string gFolder;

struct Report : velt::bench::TReportBenchForm {
  explicit Report(int Fonts) {
    HeadlessHost::Use();
    ResetWindowSystem();
    gFolder = velt::bench::InstallPdfPrinter("many_fonts").string();
    Build([&](TVeltGrid& G) {
      G.SetRows(kPrintRows);
      G.SetCols(kPrintCols);
      G.SetDefaultRowHeight(20);
      for (int C = 0; C < kPrintCols; ++C) G.SetColWidth(C, 70);
      for (int R = 0; R < kPrintRows; ++R)
        for (int C = 0; C < kPrintCols; ++C) {
          velt::TCellInfo* Cell = G.Cells(R, C);
          Cell->SetText(CellText(R, C));
          const FontChoice F = FontOf(FontIndex(R, C, Fonts, kPrintCols));
          TFont* Font = Cell->GetFont();
          Font->SetName(Utf8ToUnicode(F.Family));
          Font->SetSize(F.Size);
          TFontStyles Style;
          if (F.Bold) Style.Include(fsBold);
          if (F.Italic) Style.Include(fsItalic);
          Font->SetStyle(Style);
        }
    });
  }
  ~Report() {
    Close();
    ResetWindowSystem();
  }
  // The rows each of the first Pages pages prints: [first, end).
  std::vector<std::pair<int, int>> PageRows(int Pages) {
    std::vector<std::pair<int, int>> Out;
    const std::vector<TRect>& List = Print->GetPageList();
    for (int I = 0; I < Pages && I < static_cast<int>(List.size()); ++I) {
      const TRect& Page = List[static_cast<std::size_t>(I)];
      int First = -1, End = -1;
      for (int R = 0; R < kPrintRows; ++R) {
        const int Top = Grid->GetCellPrintRect(R, 0).Top;
        if (Top < Page.Top || Top >= Page.Bottom) continue;
        if (First < 0) First = R;
        End = R + 1;
      }
      Out.emplace_back(First, End);
    }
    return Out;
  }
  void PrintPages(int Pages) {
    TPrinter* P = Printer();
    P->SetTitle(u"bench");
    P->BeginDoc();
    Print->Printing = true;
    Print->ScaleX = velt::ScalX(P->GetHandle());
    Print->ScaleY = velt::ScalY(P->GetHandle());
    const TRect Area(0, 0, velt::PrinterWidth() - 400, velt::PrinterHeight() - 400);
    for (int I = 1; I <= Pages; ++I) {
      if (I > 1) P->NewPage();
      Print->DrawPage(I, P->GetCanvas(), Area);
    }
    P->EndDoc();
    Print->Printing = false;
  }
};

// The rows of the report's first pages, found once per font count (the
// report paginates the same for every count): the peer prints those.
std::vector<std::pair<int, int>> gPageRows;

void BM_PrintPages(benchmark::State& State) {
  const int Fonts = static_cast<int>(State.range(0));
  Report R(Fonts);
  const int Pages = std::min(kPages, R.Print->GetPageCount());
  gPageRows = R.PageRows(Pages);
  R.PrintPages(Pages);  // the fonts met once
  const CacheWork Work;
  for (auto _ : State) R.PrintPages(Pages);
  Work.Report(State);
  State.counters["fonts"] = Fonts;
  State.counters["pages"] = Pages;
  int Rows = 0;
  for (const auto& P : gPageRows) Rows += P.second - P.first;
  State.counters["rows"] = Rows;
  std::filesystem::remove_all(gFolder);
}

// The peer's pages: the cells the report's pages print (its pages' rows, all
// columns), their texts in their fonts, one layout per font, on A4 pages of
// a PDF surface at 600 dots per inch, each text clipped to its cell.
void PeerPages(int Fonts, const std::string& File) {
  const double Scale = 600.0 / 96.0, Pt = 72.0 / 600.0;
  cairo_surface_t* S = cairo_pdf_surface_create(File.c_str(), 595, 842);
  cairo_t* Cr = cairo_create(S);
  cairo_scale(Cr, Pt, Pt);
  std::vector<PangoLayout*> L = Layouts(Cr, Fonts, 600.0 / 72.0);
  for (const auto& [First, End] : gPageRows) {
    for (int R = First; R < End; ++R)
      for (int C = 0; C < kPrintCols; ++C) {
        const double X = 240 + C * 70 * Scale, Y = 240 + (R - First) * 20 * Scale;
        PangoLayout* Layout = L[FontIndex(R, C, Fonts, kPrintCols)];
        const std::string T = UnicodeToUtf8(CellText(R, C));
        pango_layout_set_text(Layout, T.data(), int(T.size()));
        cairo_save(Cr);
        cairo_rectangle(Cr, X, Y, 70 * Scale, 20 * Scale);
        cairo_clip(Cr);
        cairo_move_to(Cr, X + 2 * Scale, Y + 2 * Scale);
        pango_cairo_show_layout(Cr, Layout);
        cairo_restore(Cr);
      }
    cairo_show_page(Cr);
  }
  for (PangoLayout* Layout : L) g_object_unref(Layout);
  cairo_destroy(Cr);
  cairo_surface_finish(S);
  cairo_surface_destroy(S);
}

void BM_PangoPrintPages(benchmark::State& State) {
  const int Fonts = static_cast<int>(State.range(0));
  if (gPageRows.empty()) {
    // Run alone: the report's pagination is found first.
    Report R(Fonts);
    gPageRows = R.PageRows(std::min(kPages, R.Print->GetPageCount()));
  }
  const std::string File =
      (std::filesystem::temp_directory_path() / ("velt_many_fonts_peer_" + std::to_string(::getpid()) + ".pdf")).string();
  PeerPages(Fonts, File);  // the fonts met once
  for (auto _ : State) PeerPages(Fonts, File);
  std::filesystem::remove(File);
  State.counters["fonts"] = Fonts;
  int Rows = 0;
  for (const auto& P : gPageRows) Rows += P.second - P.first;
  State.counters["rows"] = Rows;
}

}  // namespace

BENCHMARK(BM_Frame)->Name("grid_many_fonts/BM_Frame")->Arg(40)->Arg(70)->Arg(100)->ArgName("fonts")->Teardown(FreeSheet)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PangoFrame)->Name("grid_many_fonts/BM_PangoFrame")->Arg(40)->Arg(70)->Arg(100)->ArgName("fonts")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintPages)->Name("grid_many_fonts/BM_PrintPages")->Arg(40)->Arg(70)->Arg(100)->ArgName("fonts")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PangoPrintPages)->Name("grid_many_fonts/BM_PangoPrintPages")->Arg(40)->Arg(70)->Arg(100)->ArgName("fonts")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace grid_many_fonts_bench
