// The rich-text engine on a generated 1 MB RTF document (about 20,000
// paragraphs, Latin and CJK, varied formats): reading, laying out at 600
// pixels, painting the first screen, format range of all pages onto an image
// and one keystroke in the middle. Peer: Pango layouts of the same plain
// text, one per paragraph, at the same width and font.

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/richedit/RichLayout.h"
#include "platform/richedit/RichStream.h"

using namespace plat;

namespace {

const std::string& Document() {
  static const std::string rtf = [] {
    std::string s = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 "
                    "\\'cb\\'ce\\'cc\\'e5;}}{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green0\\blue160;}\n";
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "layout", "format", "paragraph"};
    for (int p = 0; s.size() < 1000000; ++p) {
      // Mostly short paragraphs, as cells and notes are; every seventh
      // centred, every eleventh indented.
      if (p % 7 == 0) s += "\\pard\\qc ";
      else if (p % 11 == 0) s += "\\pard\\li360\\fi-180 ";
      else if (p % 7 == 1 || p % 11 == 1) s += "\\pard ";
      s += words[p % 8];
      s += " {\\b ";
      s += words[(p + 3) % 8];
      s += "} {\\i\\cf1 x}";
      if (p % 2) s += " {\\f1\\cf2 \\u20013\\'3f\\u25991\\'3f}";
      s += " " + std::to_string(p) + "\\par\n";
    }
    return s + "}";
  }();
  return rtf;
}

RichDocument Loaded() {
  RichDocument d;
  ReadRtf(Document(), d, RichCharFormat());
  return d;
}

void BM_RtfRead(benchmark::State& state) {
  for (auto _ : state) {
    RichDocument d;
    benchmark::DoNotOptimize(ReadRtf(Document(), d, RichCharFormat()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
  RichDocument d = Loaded();
  state.counters["paragraphs"] = d.ParaCount();
}
BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);

void BM_RtfWrite(benchmark::State& state) {
  RichDocument d = Loaded();
  for (auto _ : state) benchmark::DoNotOptimize(WriteRtf(d, 0, d.GetLength()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);

void BM_LayoutAll(benchmark::State& state) {
  RichDocument d = Loaded();
  for (auto _ : state) {
    RichLayout l(d, 96, 96);
    l.SetWidth(600, true);
    benchmark::DoNotOptimize(l.Height());
  }
}
BENCHMARK(BM_LayoutAll)->Unit(benchmark::kMillisecond);

// The peer: one Pango layout per paragraph of the same plain text.
void BM_PeerPangoLayouts(benchmark::State& state) {
  RichDocument d = Loaded();
  std::vector<std::string> paras;
  for (int p = 0; p < d.ParaCount(); ++p)
    paras.push_back(UnicodeToUtf8(d.GetTextRange(d.ParaStart(p), d.ParaEnd(p))));
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* ctx = pango_font_map_create_context(map);
  PangoFontDescription* font = pango_font_description_from_string("");
  pango_font_description_set_family(font, RichFontFamily(u"Arial", 0).c_str());
  pango_font_description_set_absolute_size(font, 200 * 96 / 1440.0 * PANGO_SCALE);
  for (auto _ : state) {
    double h = 0;
    for (const auto& t : paras) {
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_font_description(l, font);
      pango_layout_set_width(l, 600 * PANGO_SCALE);
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_text(l, t.data(), int(t.size()));
      int w = 0, ht = 0;
      pango_layout_get_size(l, &w, &ht);
      h += ht;
      g_object_unref(l);
    }
    benchmark::DoNotOptimize(h);
  }
  pango_font_description_free(font);
  g_object_unref(ctx);
  g_object_unref(map);
}
BENCHMARK(BM_PeerPangoLayouts)->Unit(benchmark::kMillisecond);

void BM_PaintFirstScreen(benchmark::State& state) {
  RichDocument d = Loaded();
  RichLayout l(d, 96, 96);
  l.SetWidth(600, true);
  l.Height();
  HDC dc = CreateImageDC(600, 400);
  RichPaintOptions o;
  for (auto _ : state) l.Paint(dc, 0, 0, 0, 400, o);
  DeleteDC(dc);
}
BENCHMARK(BM_PaintFirstScreen)->Unit(benchmark::kMillisecond);

void BM_FormatRangeAllPages(benchmark::State& state) {
  RichDocument d = Loaded();
  HDC dc = CreateImageDC(794, 1123);  // A4 at 96 dpi
  int pages = 0;
  for (auto _ : state) {
    RichFormatCache cache;
    FORMATRANGE fr;
    fr.hdc = fr.hdcTarget = dc;
    fr.rcPage = {0, 0, 11906, 16838};
    LRESULT at = 0;
    pages = 0;
    while (at < d.GetLength()) {
      fr.rc = {1134, 1134, 10772, 15704};
      fr.chrg = {LONG(at), -1};
      at = cache.FormatRange(d, fr, true, RichPaintOptions());
      ++pages;
    }
  }
  state.counters["pages"] = pages;
  DeleteDC(dc);
}
BENCHMARK(BM_FormatRangeAllPages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeystrokeMidText(benchmark::State& state) {
  RichDocument d = Loaded();
  RichLayout l(d, 96, 96);
  l.SetWidth(600, true);
  l.Height();
  int at = d.GetLength() / 2;
  RichCharFormat f = d.CharFormatAt(at);
  for (auto _ : state) {
    d.ReplaceText(at, at, u"x", f);
    benchmark::DoNotOptimize(l.Height());
  }
}
BENCHMARK(BM_KeystrokeMidText)->Unit(benchmark::kMicrosecond);

}  // namespace
