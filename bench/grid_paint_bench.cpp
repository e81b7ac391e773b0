// Painting a 1280 x 1024 view of a 100,000 x 50 sheet whose texts come from
// OnGetText (no cell objects exist): median wall and CPU milliseconds per
// frame at the top, the middle and the end, while paging down, with a filter
// that hides six rows of seven, and with 1,000 merged blocks under frozen
// panes. The peer table view (a widget toolkit's table over the same sheet)
// runs in turn with ours, round by round (VELT_PAINT_ROUNDS, default 5),
// when it is built, and the ratios of the medians are printed.
//
// Usage: bench_grid_paint_bench [ROWS] [PEER_BINARY] [PNG]
// The peer is looked for at $VELT_TABLE_VIEW_PEER, then build/peers/table-view.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "grid/RivaZarov.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

using namespace plat;
using velt::TVeltGrid;

namespace {

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

double CpuMs() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return T.tv_sec * 1000.0 + T.tv_nsec / 1e6;
}

// Wall and CPU milliseconds of frames.
struct Times {
  std::vector<double> Wall, Cpu;
  void Add(double W, double C) {
    Wall.push_back(W);
    Cpu.push_back(C);
  }
};

struct Sheet {
  TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
  int Rows = 0;

  explicit Sheet(int ARows) : Rows(ARows) {
    HeadlessHost::Use();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1280, 1024);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);

    Grid->SetBounds(0, 0, 1280, 1024);
    Form->Show();
    HeadlessHost::RunUntilIdle();
    Grid->BeginUpdate();
    // Spreadsheet type: row and column headings, as the peer shows them.
    Grid->SetGridType(velt::gtExcel);
    Grid->SetRows(ARows);
    Grid->SetCols(50);
    Grid->SetDefaultRowHeight(20);
    Grid->SetDefaultColWidth(80);
    Grid->EndUpdate();
    Grid->OnGetText = [](TObject*, int Row, int Col, UnicodeString& Text) {
      Text = u"R" + IntToStr(Row + 1) + u"C" + IntToStr(Col + 1);
    };
    HeadlessHost::RunUntilIdle();
  }
  ~Sheet() {
    delete Form;
    HeadlessHost::RunUntilIdle();
  }
  void Frame(Times& T) {
    double C0 = CpuMs();
    auto T0 = std::chrono::steady_clock::now();
    Grid->Invalidate();
    HeadlessHost::RunUntilIdle();
    T.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count(), CpuMs() - C0);
  }
  // Row at the top of the view, through the vertical scroll bar.
  void ScrollTo(int Row) {
    Grid->SetPosition(Grid->GetRowsH(Row - 1), SB_VERT);
    SendMessage(Grid->GetHandle(), WM_VSCROLL, 255, 0);
    HeadlessHost::RunUntilIdle();
  }
  // 15 frames with Row at the top.
  void At(int Row, Times& T) {
    ScrollTo(Row);
    if (std::abs(Grid->GetLeftTop().Row - Row) > 60)
      std::printf("warning: row %d asked, %d at the top\n", Row, Grid->GetLeftTop().Row);
    for (int I = 0; I < 15; ++I) Frame(T);
  }
  void Paging(Times& T) {
    ScrollTo(0);
    for (int I = 0; I < 100; ++I) {
      SendMessage(Grid->GetHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
      HeadlessHost::RunUntilIdle();
      Frame(T);
    }
  }
  // A filter that keeps every seventh row: the view stays full of rows
  // while most of the sheet is hidden.
  void Filter() {
    Grid->BeginUpdate();
    for (int R = 0; R < Rows; ++R)
      if (R % 7 != 0) Grid->SetRowVisible(R, false);
    Grid->EndUpdate();
    HeadlessHost::RunUntilIdle();
  }
  // 1,000 merged 2 x 2 blocks over the first 80 rows, one frozen row and
  // one frozen column.
  void MergeAndFreeze() {
    Grid->BeginUpdate();
    for (int I = 0; I < 1000; ++I) Grid->MergeCells(I / 25 * 2 + 1, I % 25 * 2, I / 25 * 2 + 2, I % 25 * 2 + 1);
    Grid->SetFixRowCount(1);
    Grid->SetFixColCount(1);
    Grid->EndUpdate();
    HeadlessHost::RunUntilIdle();
  }
  int CellObjects() { return Grid->GetCellList()->CellCount(); }
};

std::string PeerPath(int argc, char** argv) {
  if (argc > 2) return argv[2];
  if (const char* P = std::getenv("VELT_TABLE_VIEW_PEER")) return P;
  return "build/peers/table-view";
}

}  // namespace

namespace {

// The cases, in the order they are printed.
const char* const Cases[] = {"top", "mid", "end", "paging", "filtered", "merged"};
constexpr int NCases = 6;

// One run of ours: every case once.
void RunOurs(int Rows, Times (&T)[NCases], int& Objects, const char* Png) {
  {
    Sheet S(Rows);
    S.At(0, T[0]);
    S.At(Rows / 2, T[1]);
    S.At(Rows - 1, T[2]);
    S.Paging(T[3]);
    Objects = S.CellObjects();
    if (Png) HeadlessHost::SavePng(S.Grid, Png);
    S.Filter();
    S.At(Rows / 2, T[4]);
  }
  Sheet S(Rows);
  S.MergeAndFreeze();
  S.At(0, T[5]);
}

// One run of the peer: its top, middle, end and paging medians, and its
// process's CPU time over its wall time (a starved peer shows below 1).
bool RunPeer(const std::string& Peer, int Rows, std::vector<double> (&P)[4], std::vector<double>& CpuShare) {
  rusage Before{}, After{};
  getrusage(RUSAGE_CHILDREN, &Before);
  auto T0 = std::chrono::steady_clock::now();
  std::string Cmd = Peer + " " + std::to_string(Rows);
  FILE* Pipe = popen(Cmd.c_str(), "r");
  if (!Pipe) return false;
  char Line[512] = {};
  double V[4] = {};
  int PR = 0;
  bool Got = false;
  while (std::fgets(Line, sizeof Line, Pipe))
    if (std::sscanf(Line, "qtableview rows=%d top=%lf mid=%lf end=%lf paging=%lf", &PR, &V[0], &V[1], &V[2], &V[3]) == 5)
      Got = true;
  pclose(Pipe);
  double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  getrusage(RUSAGE_CHILDREN, &After);
  auto Sec = [](const timeval& T) { return T.tv_sec + T.tv_usec / 1e6; };
  double Cpu = Sec(After.ru_utime) - Sec(Before.ru_utime) + Sec(After.ru_stime) - Sec(Before.ru_stime);
  if (!Got) return false;
  for (int I = 0; I < 4; ++I) P[I].push_back(V[I]);
  if (Wall > 0) CpuShare.push_back(Cpu / Wall);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int Rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* Png = argc > 3 ? argv[3] : nullptr;
  const int Rounds = std::getenv("VELT_PAINT_ROUNDS") ? std::max(1, std::atoi(std::getenv("VELT_PAINT_ROUNDS"))) : 5;
  std::string Peer = PeerPath(argc, argv);
  const bool HavePeer = std::filesystem::exists(Peer);
  // Ours and the peer take turns, so that a change of the machine's load
  // falls on both alike; each figure is the median over all rounds.
  Times Ours[NCases];
  std::vector<double> PeerMs[4], PeerCpuShare;
  int Objects = 0;
  for (int Round = 0; Round < Rounds; ++Round) {
    RunOurs(Rows, Ours, Objects, Round == 0 ? Png : nullptr);
    if (HavePeer && !RunPeer(Peer, Rows, PeerMs, PeerCpuShare)) std::printf("peer run %d gave no figures\n", Round);
  }
  std::printf("velt grid rows=%d rounds=%d (cell objects: %d)\n", Rows, Rounds, Objects);
  for (int I = 0; I < NCases; ++I)
    std::printf("  %-8s wall %.3f ms/frame, cpu %.3f ms/frame\n", Cases[I], Median(Ours[I].Wall), Median(Ours[I].Cpu));
  if (!HavePeer) {
    std::printf("peer not found at %s: build it with /work/shared/peers/table-view/build.sh %s\n", Peer.c_str(),
                Peer.c_str());
    return 0;
  }
  if (PeerMs[0].empty()) return 0;
  std::printf("qtableview rows=%d top=%.3f mid=%.3f end=%.3f paging=%.3f ms/frame (median of %zu runs; cpu/wall %.2f)\n",
              Rows, Median(PeerMs[0]), Median(PeerMs[1]), Median(PeerMs[2]), Median(PeerMs[3]), PeerMs[0].size(),
              Median(PeerCpuShare));
  // The peer has no filtered or merged case: those are set against its
  // middle-of-sheet frame, the same view of the same texts unfiltered.
  const int PeerOf[NCases] = {0, 1, 2, 3, 1, 0};
  std::printf("ratio ours/peer:");
  for (int I = 0; I < NCases; ++I) std::printf(" %s=%.2f", Cases[I], Median(Ours[I].Wall) / Median(PeerMs[PeerOf[I]]));
  std::printf("\n");
  return 0;
}
