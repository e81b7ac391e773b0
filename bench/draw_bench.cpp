// Drawing costs where the grid spends its time.
//
// Painting grid cells: each of 10,000 cells (64 x 20 pixels, laid over a
// 1280 x 1024 bitmap row by row and wrapping around) is filled, framed with
// one-pixel lines on its right and bottom sides and given a short clipped
// text.

#include <benchmark/benchmark.h>

#include "platform/gdi/GdiCairo.h"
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

namespace {

// One line drawn per iteration, alternately a 64-pixel horizontal and vertical
// frame side over a 1280 x 1024 image, with the pen made by `makePen`.
template <class MakePen>
void RunLines(benchmark::State& state, MakePen makePen) {
  HDC dc = CreateImageDC(1280, 1024);
  HPEN pen = makePen();
  HGDIOBJ old = SelectObject(dc, pen);
  int i = 0;
  for (auto _ : state) {
    const int x = (i * 64) % 1216 + 8, y = (i * 20) % 1000 + 8;
    MoveToEx(dc, x, y, nullptr);
    if (i & 1)
      LineTo(dc, x + 64, y);
    else
      LineTo(dc, x, y + 20);
    ++i;
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteDC(dc);
  state.SetItemsProcessed(state.iterations());
}

HPEN GeometricSquarePen(int width) {
  LOGBRUSH lb{BS_SOLID, RGB(128, 128, 128), 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, DWORD(width), &lb, 0, nullptr);
}

}  // namespace

// A cosmetic one-pixel line: the reference.
static void BM_LineCosmetic(benchmark::State& state) {
  RunLines(state, [] { return CreatePen(PS_SOLID, 1, RGB(128, 128, 128)); });
}
BENCHMARK(BM_LineCosmetic);

// The grid's frame sides: solid geometric pens with square ends, width as the argument.
static void BM_LineGeometricSquare(benchmark::State& state) {
  const int width = int(state.range(0));
  RunLines(state, [width] { return GeometricSquarePen(width); });
}
BENCHMARK(BM_LineGeometricSquare)->Arg(1)->Arg(2)->Arg(3);

// A frame side as the grid's painters make it: pen made, selected, one line,
// deselected and deleted.
static void BM_PenPerLine(benchmark::State& state) {
  HDC dc = CreateImageDC(1280, 1024);
  int i = 0;
  for (auto _ : state) {
    HPEN pen = GeometricSquarePen(1);
    HGDIOBJ old = SelectObject(dc, pen);
    const int x = (i * 64) % 1216 + 8, y = (i * 20) % 1000 + 8;
    MoveToEx(dc, x, y, nullptr);
    LineTo(dc, x + 64, y);
    SelectObject(dc, old);
    DeleteObject(pen);
    ++i;
  }
  DeleteDC(dc);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PenPerLine);

// Pen creation and deletion alone.
static void BM_PenCreateDelete(benchmark::State& state) {
  for (auto _ : state) DeleteObject(GeometricSquarePen(1));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PenCreateDelete);

// An unscaled SRCCOPY blit of a whole 1280 x 1024 picture (the double buffer
// of a full-screen grid onto its window) between two image DCs.
static void BM_BlitCopy(benchmark::State& state) {
  HDC src = CreateImageDC(1280, 1024);
  HDC dst = CreateImageDC(1280, 1024);
  RECT r(0, 0, 1280, 1024);
  HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
  FillRect(src, &r, b);
  DeleteObject(b);
  for (auto _ : state) {
    BitBlt(dst, 0, 0, 1280, 1024, src, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  DeleteDC(src);
  DeleteDC(dst);
  state.SetBytesProcessed(state.iterations() * 1280LL * 1024 * 4);
}
BENCHMARK(BM_BlitCopy)->Unit(benchmark::kMillisecond);

// The same through the canvas of two 32-bit bitmaps (TCanvas::Draw).
static void BM_BlitCopyBitmaps(benchmark::State& state) {
  TBitmap a, b;
  a.SetPixelFormat(pf32bit);
  a.SetSize(1280, 1024);
  b.SetPixelFormat(pf32bit);
  b.SetSize(1280, 1024);
  for (auto _ : state) {
    b.GetCanvas()->Draw(0, 0, &a);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1280LL * 1024 * 4);
}
BENCHMARK(BM_BlitCopyBitmaps)->Unit(benchmark::kMillisecond);
