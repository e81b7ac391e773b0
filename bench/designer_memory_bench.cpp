// The Cell Designer opened and confirmed with OK on grids of 100,000 and
// 1,000,000 rows x 4 columns, every cell holding a text: the CPU time
// beside the peer in the same run (the same grid's document saved
// uncompressed and loaded into another grid, twice: the work of the round
// trip without the window), and the peak memory of the whole round trip as
// a multiple of the grid's own memory. The peak is measured in a fresh
// process that this program starts anew (exec'd, not forked from the grown
// benchmark) for each size: "--peak ROWS" builds the grid, takes its own
// memory, then opens the designer and prints both, and what the process
// still holds beyond the grid once the designer has closed. "--peak-file
// ROWS FILE" does the same with the grid loaded from the document FILE, as
// a user's grid read from disk is (its texts stored as the reader stores
// them, not as the fill's own writes left them).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ScratchSettings.h"
#include "DesignerPeer.h"
#include "designer/DesignGrid.h"
#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Forms.h"

namespace {

using namespace velt;
using plat::HeadlessHost;

constexpr int Cols = 4;

long ProcStatusKB(const char* Key) {
  long V = -1;
  if (FILE* F = std::fopen("/proc/self/status", "r")) {
    char Line[256];
    while (std::fgets(Line, sizeof Line, F))
      if (std::strncmp(Line, Key, std::strlen(Key)) == 0) V = std::atol(Line + std::strlen(Key));
    std::fclose(F);
  }
  return V;
}

struct Stage {
  explicit Stage(int Rows, const char* File = nullptr) {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    Form = new plat::TForm(nullptr);
    Form->SetBounds(0, 0, 640, 480);
    Form->Show();
    HeadlessHost::RunUntilIdle();
    Before = ProcStatusKB("VmRSS:");
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    if (File) {
      Grid->LoadFromFile(plat::Utf8ToUnicode(File));
    } else {
      Grid->SetRows(Rows);
      Grid->SetCols(Cols);
      Grid->BeginUpdate();
      for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Cols; ++C)
          Grid->Cells(R, C)->SetText(C % 2 ? plat::IntToStr(R * Cols + C) : u"item " + plat::IntToStr(R));
      Grid->EndUpdate();
    }
    HeadlessHost::RunUntilIdle();
    Own = ProcStatusKB("VmRSS:") - Before;
    // The peak counted from here: what the load itself held on its way is
    // the load's, not the designer's.
    if (FILE* F = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", F);
      std::fclose(F);
    }
  }
  ~Stage() {
    delete Form;
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  // Opens the designer on the grid and presses OK.
  void DesignAndOk() {
    plat::TScriptedSession Session;
    Session.Answer([](plat::TCustomForm* F) {
      auto* D = dynamic_cast<TfrmDesign*>(F);
      if (!D && F) D = dynamic_cast<TfrmDesign*>(F->GetOwner());
      if (D) D->btnOKClick(nullptr);
    });
    benchmark::DoNotOptimize(Grid->DesignCells(true, u""));
  }
  plat::TForm* Form;
  TVeltGrid* Grid;
  long Before = 0, Own = 0;
};

// The fresh process's step: the peak of the round trip over the memory
// held before the grid was made, and the grid's own memory.
int RunPeakStep(int Rows, const char* File = nullptr) {
  Stage S(Rows, File);
  DesignGridInitialize();
  S.DesignAndOk();
  DesignGridFinalize();
  const long Peak = ProcStatusKB("VmHWM:") - S.Before;
  const long After = ProcStatusKB("VmRSS:") - S.Before - S.Own;
  std::printf("own_MB=%f peak_MB=%f after_MB=%f\n", S.Own / 1024.0, Peak / 1024.0, After / 1024.0);
  return 0;
}

void PeakInFreshProcess(benchmark::State& State, int Rows, const std::string& File = {}) {
  char Self[4096];
  const ssize_t N = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) return;
  Self[N] = 0;
  const std::string Command = std::string(Self) + (File.empty() ? " --peak " : " --peak-file ") + std::to_string(Rows) +
                              (File.empty() ? "" : " " + File);
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) return;
  double Own = -1, Peak = -1, After = -1;
  char Line[256];
  while (std::fgets(Line, sizeof Line, Pipe))
    if (std::sscanf(Line, "own_MB=%lf peak_MB=%lf after_MB=%lf", &Own, &Peak, &After) == 3) break;
  ::pclose(Pipe);
  const std::string Tag = File.empty() ? "" : "_loaded";
  State.counters["own_MB" + Tag] = Own;
  State.counters["peak_MB" + Tag] = Peak;
  State.counters["peak/own" + Tag] = Own > 0 ? Peak / Own : -1;
  // Held beyond the caller's grid once the designer closed after OK.
  State.counters["after_MB" + Tag] = After;
}

void BM_DesignOpenAndOk(benchmark::State& State) {
  const int Rows = int(State.range(0));
  {
    Stage S(Rows);
    DesignGridInitialize();
    for (auto _ : State) S.DesignAndOk();
    DesignGridFinalize();
    const std::string File = "/tmp/velt_designer_memory_" + std::to_string(::getpid()) + ".vgd";
    S.Grid->SaveToFile(plat::Utf8ToUnicode(File), true);
    PeakInFreshProcess(State, Rows, File);
    std::remove(File.c_str());
  }
  PeakInFreshProcess(State, Rows);
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_DesignOpenAndOk)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the same document saved uncompressed and loaded into another
// grid, twice.
void BM_PeerSaveLoadTwice(benchmark::State& State) {
  const int Rows = int(State.range(0));
  Stage S(Rows);
  auto* Other = new TVeltGrid(S.Form);
  Other->SetParent(S.Form);
  for (auto _ : State) {
    SaveAndLoadTwice(S.Grid, Other);
  }
  State.SetItemsProcessed(State.iterations() * Rows * Cols);
}
BENCHMARK(BM_PeerSaveLoadTwice)->Arg(100000)->Arg(1000000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The benchmarks, or with "--peak ROWS" the round trip's peak alone.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak") == 0) return RunPeakStep(std::atoi(argv[2]));
  if (argc == 4 && std::strcmp(argv[1], "--peak-file") == 0) return RunPeakStep(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
