// Charts: painting a 100,000-point line series and a 1,000-bar series at
// 800 x 600 onto an image, each beside its peer, the same polyline or
// rectangles drawn straight with Cairo; a line series of 10,000 and 100,000
// points with a mark on every point beside the same without marks; and
// writing and reading a chart stream of 10 series x 100,000 points.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "controls/VeltChart.h"
#include "platform/classes/Streams.h"

using namespace plat;

namespace {

constexpr int kWidth = 800, kHeight = 600;

std::vector<double> Walk(int n) {
  std::vector<double> v(static_cast<size_t>(n));
  double y = 500;
  unsigned seed = 7;
  for (auto& x : v) {
    seed = seed * 1103515245u + 12345u;
    y += static_cast<double>((seed >> 16) % 201) / 10.0 - 10.0;
    x = y;
  }
  return v;
}

// A flat chart filling the image, no legend or title: the series is the work.
std::unique_ptr<TChart> PlainChart() {
  auto chart = std::make_unique<TChart>(nullptr);
  chart->SetBounds(0, 0, kWidth, kHeight);
  chart->SetView3D(false);
  chart->GetLegend()->SetVisible(false);
  chart->GetTitle()->SetVisible(false);
  chart->SetColor(clWhite);
  return chart;
}

void BM_ChartLine(benchmark::State& state) {
  auto chart = PlainChart();
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  line->SetSeriesColor(clRed);
  const std::vector<double> ys = Walk(100000);
  for (size_t i = 0; i < ys.size(); ++i) line->AddXY(static_cast<double>(i), ys[i]);
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    chart->Draw(image.GetCanvas(), TRect(0, 0, kWidth, kHeight));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ChartLine)->Unit(benchmark::kMillisecond);

// A line series of 10,000 and 100,000 points painted with a mark on each
// point showing its share of the series' total, beside the same series
// painted without marks in the same run: the marks must cost one pass
// over the points, not one per mark.
void ChartLineMarks(benchmark::State& state, bool marks) {
  const int n = static_cast<int>(state.range(0));
  auto chart = PlainChart();
  auto* line = new TLineSeries(chart.get());
  chart->AddSeries(line);
  line->SetSeriesColor(clRed);
  const std::vector<double> ys = Walk(n);
  for (size_t i = 0; i < ys.size(); ++i) line->AddXY(static_cast<double>(i), ys[i]);
  line->GetMarks()->SetStyle(smsPercent);
  line->GetMarks()->SetVisible(marks);
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    chart->Draw(image.GetCanvas(), TRect(0, 0, kWidth, kHeight));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
void BM_ChartLineMarks(benchmark::State& state) { ChartLineMarks(state, true); }
void BM_ChartLineNoMarks(benchmark::State& state) { ChartLineMarks(state, false); }
BENCHMARK(BM_ChartLineMarks)->Arg(10000)->Arg(100000)->ArgName("points")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartLineNoMarks)->Arg(10000)->Arg(100000)->ArgName("points")->Unit(benchmark::kMillisecond);

// The peer: a white image and the same polyline (the points mapped the
// same way) stroked with Cairo.
void BM_CairoPolyline(benchmark::State& state) {
  const std::vector<double> ys = Walk(100000);
  double lo = ys[0], hi = ys[0];
  for (double y : ys) lo = std::min(lo, y), hi = std::max(hi, y);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, 1);
    for (size_t i = 0; i < ys.size(); ++i) {
      const double x = 40.5 + static_cast<double>(i) * (kWidth - 60) / ys.size();
      const double y = 20.5 + (hi - ys[i]) * (kHeight - 60) / (hi - lo);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CairoPolyline)->Unit(benchmark::kMillisecond);

void BM_ChartBars(benchmark::State& state) {
  auto chart = PlainChart();
  auto* bars = new TBarSeries(chart.get());
  chart->AddSeries(bars);
  bars->SetSeriesColor(clBlue);
  const std::vector<double> ys = Walk(1000);
  for (double y : ys) bars->Add(y);
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    chart->Draw(image.GetCanvas(), TRect(0, 0, kWidth, kHeight));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ChartBars)->Unit(benchmark::kMillisecond);

// The peer: a white image and 1,000 filled and outlined rectangles.
void BM_CairoRectangles(benchmark::State& state) {
  const std::vector<double> ys = Walk(1000);
  double hi = ys[0];
  for (double y : ys) hi = std::max(hi, y);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    const double slot = (kWidth - 60.0) / 1000;
    for (size_t i = 0; i < ys.size(); ++i) {
      const double x = std::floor(40 + i * slot), h = std::floor(ys[i] * (kHeight - 60) / hi);
      const double w = std::max(1.0, std::floor(slot * 0.7));
      cairo_rectangle(cr, x, kHeight - 40 - h, w, h);
      cairo_set_source_rgb(cr, 0, 0, 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CairoRectangles)->Unit(benchmark::kMillisecond);

// Ten line series of 100,000 points each, with X values apart from the
// indexes so that every point stores both.
std::unique_ptr<velt::TVeltChart> BigChart() {
  auto chart = std::make_unique<velt::TVeltChart>();
  const std::vector<double> ys = Walk(100000);
  for (int s = 0; s < 10; ++s) {
    velt::TVeltSeries* series = chart->AddSeries(velt::stLine);
    series->GetSeries()->Reserve(100000);
    for (int i = 0; i < 100000; ++i) series->AddXY(i * 0.5, ys[static_cast<size_t>(i)] + s, u"", clTeeColor);
  }
  return chart;
}

void BM_StreamWrite(benchmark::State& state) {
  auto chart = BigChart();
  Int64 size = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    chart->SaveToStream(&stream);
    size = stream.GetSize();
    benchmark::DoNotOptimize(stream.Memory());
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["stream_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond);

void BM_StreamRead(benchmark::State& state) {
  auto chart = BigChart();
  TMemoryStream stream;
  chart->SaveToStream(&stream);
  velt::TVeltChart target;
  for (auto _ : state) {
    stream.SetPosition(0);
    target.LoadFromStream(&stream);
    benchmark::DoNotOptimize(target.SeriesCount());
  }
  state.SetBytesProcessed(state.iterations() * stream.GetSize());
}
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);

}  // namespace
