// The grid under the mouse on a 1,000,000 x 50 sheet: choosing the cursor
// (WM_SETCURSOR, with its border and cell hit tests) at the top, middle and
// end of the sheet must cost the same; a border drag step only moves the
// dotted line (the pixels it changes are counted, nothing is invalidated);
// a drag-selection step with 10,000 merged blocks costs the same at the top,
// middle and end; moving a block of 1,000 rows is proportional to the rows
// it passes.

#include <benchmark/benchmark.h>

#include "GridBenchForm.h"

#include "grid/RivaZarov.h"
#include "grid/input/GridPointer.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace grid_mouse_bench {

using namespace velt;

using bench::TBenchForm;

// WM_SETCURSOR over a cell in view after scrolling to the top (0), the
// middle (1) or the end (2) of the sheet.
static void BM_SetCursor(benchmark::State& State) {
  TBenchForm F(1000000, 50);
  const int Where = static_cast<int>(State.range(0));
  const int Row = Where == 0 ? 0 : Where == 1 ? 500000 : 999990;
  F.Grid->ShowCell(Row, 10);
  plat::HeadlessHost::RunUntilIdle();
  plat::TRect R = F.Grid->CellRect(Row, 10);
  plat::TPoint P = F.Grid->ClientToScreen(plat::TPoint(R.Left + 5, R.Top + 5));
  plat::HWND H = F.Grid->GetHandle();
  plat::SendMessage(H, plat::WM_NCHITTEST, 0, plat::MAKELPARAM(P.X, P.Y));
  for (auto _ : State) {
    plat::SendMessage(H, plat::WM_SETCURSOR, reinterpret_cast<plat::WPARAM>(H),
                      plat::MAKELPARAM(plat::HTCLIENT, plat::WM_MOUSEMOVE));
  }
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SetCursor)->Name("grid_mouse/BM_SetCursor")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One step of a column border drag on a 100,000-row sheet; the counter
// "pixels" is how many pixels of the window one step changes, "invalid" the
// area it invalidates.
static void BM_BorderDragStep(benchmark::State& State) {
  TBenchForm F(100000, 50);
  const int X0 = F.Grid->CellRect(0, 3).Right;
  F.Grid->Pointer().BeginSizing(true, 3, plat::TPoint(X0, 20));
  int Step = 0;
  for (auto _ : State) {
    F.Grid->Pointer().TrackSizing(X0 + 1 + (Step++ % 40), 20);
  }
  // Count the pixels one more step changes, and what it invalidates.
  plat::HeadlessHost::RunUntilIdle();
  std::vector<long long> Before;
  // The band the line can reach (a move changes nothing elsewhere: nothing
  // is invalidated).
  const int H = F.Grid->GetClientHeight(), XL = X0 - 2, XR = X0 + 52;
  for (int Y = 0; Y < H; ++Y)
    for (int X = XL; X < XR; ++X) Before.push_back(plat::HeadlessHost::PixelAt(F.Grid, X, Y));
  F.Grid->Pointer().TrackSizing(X0 + 50, 20);
  plat::TRect Update;
  bool Invalid = plat::GetUpdateRect(F.Grid->GetHandle(), &Update, false);
  long long Changed = 0;
  size_t I = 0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = XL; X < XR; ++X) Changed += plat::HeadlessHost::PixelAt(F.Grid, X, Y) != Before[I++];
  F.Grid->Pointer().FinishSizing(X0, 20);
  State.counters["pixels"] = static_cast<double>(Changed);
  State.counters["invalid"] = Invalid ? static_cast<double>(Update.Width()) * Update.Height() : 0;
}
BENCHMARK(BM_BorderDragStep)->Name("grid_mouse/BM_BorderDragStep")->Unit(benchmark::kMicrosecond);

// Moving 1,000 rows from the middle of a 1,000,000 x 50 sheet 10 rows down
// and back (Arg 10), or 100,000 rows down and back (Arg 100000).
static void BM_MoveRows(benchmark::State& State) {
  TBenchForm F(1000000, 50);
  const int Distance = static_cast<int>(State.range(0));
  for (int R = 400000; R < 402000; ++R) F.Grid->Cells(R, 1)->SetText(u"x");
  for (auto _ : State) {
    F.Grid->MoveRow(400000, 1000, 400999 + Distance);
    F.Grid->MoveRow(400000 + Distance, 1000, 400000);
  }
  State.SetItemsProcessed(State.iterations() * 2);
}
BENCHMARK(BM_MoveRows)->Name("grid_mouse/BM_MoveRows")->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One step of a drag selection (the pointer moves with the left button held,
// then the 60 ms timer extends the area) near the top (0), the middle (1) or
// the end (2) of a 1,000,000 x 50 sheet holding 10,000 merged 2 x 2 blocks,
// one every 100 rows (the second argument: the blocks, 0 for none).
static void BM_DragSelectionStep(benchmark::State& State) {
  TBenchForm F(1000000, 50);
  const int Blocks = static_cast<int>(State.range(1));
  F.Grid->BeginUpdate();
  for (int Row = 50, I = 0; Row < 1000000 && I < Blocks; Row += 100, ++I) F.Grid->MergeCells(Row, 10, Row + 1, 11);
  F.Grid->EndUpdate();
  const int Where = static_cast<int>(State.range(0));
  const int Row = Where == 0 ? 0 : Where == 1 ? 500000 : 999960;
  // The rows Row .. Row + 25 in view.
  F.Grid->ShowCell(Row + 25, 0);
  F.Grid->ShowCell(Row, 0);
  plat::HeadlessHost::RunUntilIdle();
  auto Centre = [&](int R, int C) {
    plat::TRect Rect = F.Grid->CellRect(R, C);
    return plat::TPoint((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
  };
  const plat::TPoint Press = Centre(Row + 1, 1);
  const plat::TPoint Far[2] = {Centre(Row + 8, 6), Centre(Row + 12, 12)};
  plat::HeadlessHost::MouseDown(F.Grid, Press.X, Press.Y);
  int Step = 0;
  for (auto _ : State) {
    const plat::TPoint& P = Far[Step++ & 1];
    plat::HeadlessHost::MouseMove(F.Grid, P.X, P.Y);
    F.Grid->Timer();
  }
  plat::HeadlessHost::MouseUp(F.Grid, Far[0].X, Far[0].Y);
  State.counters["rows"] = F.Grid->GetSelectionArea().Row2 - F.Grid->GetSelectionArea().Row1 + 1;
  State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DragSelectionStep)->Name("grid_mouse/BM_DragSelectionStep")
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Args({2, 10000})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace grid_mouse_bench
