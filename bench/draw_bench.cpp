// Painting grid cells: each of 10,000 cells (64 x 20 pixels, laid over a
// 1280 x 1024 bitmap row by row and wrapping around) is filled, framed with
// one-pixel lines on its right and bottom sides and given a short clipped
// text.

#include <benchmark/benchmark.h>

#include "foundation/GridDrawing.h"

using namespace plat;

static void BM_DrawCells(benchmark::State& state) {
  TBitmap surface;
  surface.SetPixelFormat(pf32bit);
  surface.SetSize(1280, 1024);
  TCanvas* c = surface.GetCanvas();
  constexpr int kCells = 10000, kW = 64, kH = 20, kCols = 1280 / kW, kRows = 1024 / kH;
  const UnicodeString texts[4] = {u"123.45", u"Total", U("合计"), u"A1"};
  const bool withText = state.range(0) != 0;
  for (auto _ : state) {
    for (int i = 0; i < kCells; ++i) {
      const int col = i % kCols, row = (i / kCols) % kRows;
      const TRect r(col * kW, row * kH, col * kW + kW, row * kH + kH);
      c->GetBrush()->SetStyle(bsSolid);
      c->GetBrush()->SetColor(i % 2 ? clWhite : TColor(0xF0F0F0));
      c->FillRect(r);
      c->GetPen()->SetColor(clSilver);
      c->MoveTo(r.Right - 1, r.Top);
      c->LineTo(r.Right - 1, r.Bottom - 1);
      c->LineTo(r.Left - 1, r.Bottom - 1);
      if (!withText) continue;
      c->GetBrush()->SetStyle(bsClear);
      velt::CanvasTextRect(c, TRect(r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1), r.Left + 2, r.Top + 3,
                           texts[i % 4]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCells);
}
// Argument 1: with the texts; 0: fills and frames only.
BENCHMARK(BM_DrawCells)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
