// Grid documents of 100,000 and 1,000,000 cells (texts, numbers, styles,
// merges and a few pictures) saved and loaded, plain and compressed, in MB/s
// of plain document bytes and cells/s. The loads and saves "AgainstPeer"
// give CPU seconds beside their peers in the same run: for a load, the
// goal's own peer (the file's bytes read, and inflated, and nothing made
// of them) and, beside it, the same read with the same cells made through
// the public API; for a save, the same cells read through the public API and
// the bytes written (and deflated). In the same run, the peers: zlib's
// own compress2 at level 9 and uncompress of the same plain document, and
// reading the plain document's file into memory. Every input is prepared
// before the timed loop. The loads also report the peak memory they take
// (measured once, in a child process, beside the timed loop) as a multiple
// of the plain document's size. "BM_LoadFreshProcess" loads each document
// file once in a fresh process (this program started anew, with
// VELT_DOCUMENT_PEAK naming the file, runs BM_LoadPeakStep alone): the
// load's time beside the file read and inflated in the same process, and
// its peak memory as a multiple of what the loaded grid keeps. The refusals of a document that claims a
// million columns in 27 bytes (plain, or compressed) and of a zlib bomb
// stand beside zlib inflating the same bytes; the bomb also beside zlib
// inflating into a buffer made fresh for each run. Beside the claim's
// refusal: the refusal of another short damaged document, and the bare
// raising and catching of the exception both end in.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KeptSheets.h"
#include "BenchMemory.h"
#include "GridBenchForm.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace grid_document_bench {

namespace {

constexpr int Cols = 20;
using Bytes = std::vector<std::uint8_t>;

// The cells of every document here, made through the public API.
void FillSheet(velt::TVeltGrid* G, int Rows) {
  G->BeginUpdate();
  plat::TBitmap Bmp;
  Bmp.SetWidth(16);
  Bmp.SetHeight(16);
  for (int R = 0; R < Rows; ++R) {
    for (int C = 0; C < Cols; ++C) {
      velt::TCellInfo* Cell = G->Cells(R, C);
      if (C % 2)
        Cell->SetText(plat::FloatToStr(R * 1.25 + C));
      else
        Cell->SetText(u"项目 " + plat::IntToStr(R) + u"-" + plat::IntToStr(C));
      if (C % 5 == 0) Cell->SetBackColor(plat::clYellow);
      if (C % 7 == 0) Cell->SetHorAlignment(plat::taRightJustify);
    }
    if (R % 50 == 0) G->MergeCells(R, 0, R, 2);
    if (R % 1000 == 0) G->Cells(R, 3)->GetGraphic()->Assign(&Bmp);
  }
  G->EndUpdate();
}

// One shown grid per cell count, filled once, and its documents; freed
// after the last case that reads them, so that they do not stay in memory
// under the benchmarks that run after this file's in the same program.
std::map<int, std::unique_ptr<velt::bench::TBenchForm>> Forms;
std::map<std::pair<int, bool>, Bytes> Docs;
const velt::bench::TKeptSheets Kept([] {
  Docs.clear();
  Forms.clear();
});

void FreeSheets(const benchmark::State& State) {
  if (State.range(0) != 1000000) return;
  Docs.clear();
  Forms.clear();
}

velt::TVeltGrid* Sheet(int Cells) {
  auto& F = Forms[Cells];
  if (F) return F->Grid;
  int Rows = Cells / Cols;
  F = std::make_unique<velt::bench::TBenchForm>(Rows, Cols);
  FillSheet(F->Grid, Rows);
  return F->Grid;
}

Bytes Document(int Cells, bool Compress) {
  Bytes& D = Docs[{Cells, Compress}];
  if (!D.empty()) return D;
  plat::TMemoryStream S;
  Sheet(Cells)->SaveToStream(&S, Compress, true);
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  D.assign(P, P + S.GetSize());
  return D;
}

void Report(benchmark::State& State, std::size_t Bytes, int Cells) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Bytes));
  State.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(State.iterations()) * Cells, benchmark::Counter::kIsRate);
}

void Fill(plat::TMemoryStream& S, const Bytes& B) {
  S.SetCapacity(static_cast<plat::Int64>(B.size()));
  S.WriteBuffer(B.data(), static_cast<plat::Int64>(B.size()));
  S.SetPosition(0);
}

using bench_memory::PeakOf;
using bench_memory::ResidentBytes;

void BM_Save(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  bool Compress = State.range(1);
  velt::TVeltGrid* G = Sheet(Cells);
  std::size_t Plain = Document(Cells, false).size();
  for (auto _ : State) {
    plat::TMemoryStream S;
    G->SaveToStream(&S, Compress, true);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  Report(State, Plain, Cells);
}

void BM_Load(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  bool Compress = State.range(1);
  Bytes Doc = Document(Cells, Compress);
  std::size_t Plain = Document(Cells, false).size();
  plat::TMemoryStream S;
  Fill(S, Doc);
  velt::bench::TBenchForm Target;
  for (auto _ : State) {
    S.SetPosition(0);
    Target.Grid->LoadFromStream(&S);
  }
  Report(State, Plain, Cells);
  if (Target.Grid->GetRows() * Cols != Cells) State.SkipWithError("the document did not load");
  // The peak over an emptied grid, as a multiple of the plain document.
  Target.Grid->SetRows(1);
  double Peak = PeakOf([&] {
    S.SetPosition(0);
    Target.Grid->LoadFromStream(&S);
  });
  State.counters["peak_MB"] = Peak / 1e6;
  State.counters["peak/plain"] = Peak / static_cast<double>(Plain);
}

double CpuSeconds() {
  timespec T{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) / 1e9;
}

std::string WriteFile(const Bytes& B, const char* Kind) {
  std::string Name = "/tmp/grid_document_bench_" + std::to_string(::getpid()) + Kind;
  std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
  return Name;
}

// The goal's peer: the document file's bytes read into memory and, when
// compressed, inflated whole by zlib into a buffer made for them.
void ReadAndInflate(const std::string& Name, bool Compress, std::size_t PlainSize) {
  plat::TFileStream File(plat::Utf8ToUnicode(Name), plat::fmOpenRead);
  plat::TMemoryStream S;
  S.LoadFromStream(&File);
  benchmark::DoNotOptimize(S.GetMemory());
  if (Compress) {
    std::unique_ptr<std::uint8_t[]> Out(new std::uint8_t[PlainSize]);
    uLongf Len = static_cast<uLongf>(PlainSize);
    uncompress(Out.get(), &Len, static_cast<const Bytef*>(S.GetMemory()) + 4, S.GetSize() - 4 - 7);
    benchmark::DoNotOptimize(Out.get());
  }
}

// A document file loaded, beside its peers in the same run, in CPU time:
// the goal's own (the file's bytes read into memory and, compressed,
// inflated: "read_s", "load/read") and, beside it, the same read with the
// same cells made through the public API in a grid emptied before
// ("peer_s", "load/peer"). The goal: the load at most 3 times the read.
void BM_LoadFileAgainstPeer(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0)), Rows = Cells / Cols;
  const bool Compress = State.range(1);
  const Bytes& Plain = Document(Cells, false);
  const std::string Name = WriteFile(Document(Cells, Compress), Compress ? ".vgz" : ".vgd");
  velt::bench::TBenchForm Target, Peer;
  double Ours = 0, Read = 0, Theirs = 0;
  for (auto _ : State) {
    double T0 = CpuSeconds();
    Target.Grid->LoadFromFile(plat::Utf8ToUnicode(Name));
    double T1 = CpuSeconds();
    ReadAndInflate(Name, Compress, Plain.size());
    double T2 = CpuSeconds();
    {
      plat::TFileStream File(plat::Utf8ToUnicode(Name), plat::fmOpenRead);
      plat::TMemoryStream S;
      S.LoadFromStream(&File);
      if (Compress) {
        Bytes Out(Plain.size());
        uLongf Len = Out.size();
        uncompress(Out.data(), &Len, static_cast<const Bytef*>(S.GetMemory()) + 4, S.GetSize() - 4 - 7);
        benchmark::DoNotOptimize(Out.data());
      }
      Peer.Grid->SetRows(1);
      Peer.Grid->SetCols(1);
      Peer.Grid->SetRows(Rows);
      Peer.Grid->SetCols(Cols);
      FillSheet(Peer.Grid, Rows);
    }
    double T3 = CpuSeconds();
    Ours += T1 - T0;
    Read += T2 - T1;
    Theirs += T3 - T2;
    State.PauseTiming();
    Target.Grid->SetRows(1);
    Peer.Grid->SetRows(1);
    State.ResumeTiming();
  }
  std::remove(Name.c_str());
  if (Target.Grid->GetRows() != 1) State.SkipWithError("the grid was not emptied");
  const double N = static_cast<double>(State.iterations());
  State.counters["load_s"] = Ours / N;
  State.counters["read_s"] = Read / N;
  State.counters["load/read"] = Ours / Read;
  State.counters["peer_s"] = Theirs / N;
  State.counters["load/peer"] = Ours / Theirs;
  Report(State, Plain.size(), Cells);
}

long StatusKB(const char* Key) {
  long Kb = -1;
  if (FILE* F = std::fopen("/proc/self/status", "r")) {
    char Line[256];
    const std::size_t N = std::strlen(Key);
    while (std::fgets(Line, sizeof Line, F))
      if (std::strncmp(Line, Key, N) == 0) {
        Kb = std::atol(Line + N);
        break;
      }
    std::fclose(F);
  }
  return Kb;
}

// The fresh process's step: the file VELT_DOCUMENT_PEAK names loaded once
// into an empty shown grid; prints the grid's own memory (what the process
// holds after the load beyond what it held before), the load's peak beyond
// the same start, and the CPU time of the load and of its peer (the file
// read and inflated) in the same process after it.
void BM_LoadPeakStep(benchmark::State& State) {
  const char* Name = std::getenv("VELT_DOCUMENT_PEAK");
  const bool Compress = std::strstr(Name, ".vgz") != nullptr;
  const std::size_t PlainSize = static_cast<std::size_t>(std::atoll(std::getenv("VELT_DOCUMENT_PLAIN")));
  for (auto _ : State) {
    velt::bench::TBenchForm Target;
    ::malloc_trim(0);
    bench_memory::ResetPeak();
    const long Before = StatusKB("VmRSS:");
    const double T0 = CpuSeconds();
    Target.Grid->LoadFromFile(plat::Utf8ToUnicode(Name));
    const double T1 = CpuSeconds();
    const long Peak = StatusKB("VmHWM:") - Before, Own = StatusKB("VmRSS:") - Before;
    const double T2 = CpuSeconds();
    ReadAndInflate(Name, Compress, PlainSize);
    const double T3 = CpuSeconds();
    std::printf("velt_peak own_MB=%f peak_MB=%f load_s=%f read_s=%f rows=%d\n", Own / 1024.0, Peak / 1024.0,
                T1 - T0, T3 - T2, Target.Grid->GetRows());
    std::fflush(stdout);
  }
}

// Registered only in the process started for it.
[[maybe_unused]] const bool PeakStepRegistered =
    std::getenv("VELT_DOCUMENT_PEAK") && std::getenv("VELT_DOCUMENT_PLAIN") &&
    benchmark::RegisterBenchmark("grid_document/BM_LoadPeakStep", BM_LoadPeakStep)->Iterations(1) != nullptr;

// Each document file loaded once in a fresh process: the load's CPU time
// beside its peer's in that process ("load/read": goal at most 3), and its
// peak memory as a multiple of the loaded grid's own ("peak/own": goal at
// most 1.5).
void BM_LoadFreshProcess(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  const bool Compress = State.range(1);
  const std::string Name = WriteFile(Document(Cells, Compress), Compress ? ".vgz" : ".vgd");
  const std::size_t PlainSize = Document(Cells, false).size();
  char Self[4096];
  const ssize_t N = ::readlink("/proc/self/exe", Self, sizeof Self - 1);
  double Own = -1, Peak = -1, Load = -1, Read = -1;
  int Rows = 0;
  for (auto _ : State) {
    if (N <= 0) break;
    Self[N] = 0;
    const std::string Command = "VELT_DOCUMENT_PEAK=" + Name + " VELT_DOCUMENT_PLAIN=" + std::to_string(PlainSize) +
                                " " + Self + " --benchmark_filter=^grid_document/BM_LoadPeakStep/ 2>/dev/null";
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (!Pipe) break;
    char Line[512];
    while (std::fgets(Line, sizeof Line, Pipe))
      if (const char* At = std::strstr(Line, "velt_peak "))
        std::sscanf(At, "velt_peak own_MB=%lf peak_MB=%lf load_s=%lf read_s=%lf rows=%d", &Own, &Peak, &Load, &Read,
                    &Rows);
    ::pclose(Pipe);
  }
  std::remove(Name.c_str());
  if (Rows * Cols != Cells) State.SkipWithError("the document did not load in the fresh process");
  State.counters["own_MB"] = Own;
  State.counters["peak_MB"] = Peak;
  State.counters["peak/own"] = Own > 0 ? Peak / Own : -1;
  State.counters["load_s"] = Load;
  State.counters["read_s"] = Read;
  State.counters["load/read"] = Read > 0 ? Load / Read : -1;
}

// The cells FillSheet made, read back through the public API: what a
// writer must at least ask of every cell.
std::size_t ReadSheet(velt::TVeltGrid* G, int Rows) {
  std::size_t Sum = 0;
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C) {
      velt::TCellInfo* Cell = G->Cells(R, C);
      Sum += Cell->GetText().size() + static_cast<std::size_t>(Cell->GetBackColor()) +
             static_cast<std::size_t>(Cell->GetHorAlignment()) + static_cast<std::size_t>(Cell->GetCols());
      if (C == 3 && R % 1000 == 0) Sum += static_cast<std::size_t>(Cell->GetGraphic()->GetWidth());
    }
  return Sum;
}

// A save into memory beside its peer in the same run, in CPU time: the
// same cells read through the public API and the document's bytes written
// into a fresh stream (and, compressed, deflated by zlib at the writer's
// level). The goal: the save at most 3 times the peer.
void BM_SaveAgainstPeer(benchmark::State& State) {
  const int Cells = static_cast<int>(State.range(0));
  const bool Compress = State.range(1);
  velt::TVeltGrid* G = Sheet(Cells);
  const Bytes& Plain = Document(Cells, false);
  double Ours = 0, Theirs = 0;
  for (auto _ : State) {
    double T0 = CpuSeconds();
    {
      plat::TMemoryStream S;
      G->SaveToStream(&S, Compress, true);
      benchmark::DoNotOptimize(S.GetMemory());
    }
    double T1 = CpuSeconds();
    {
      benchmark::DoNotOptimize(ReadSheet(G, Cells / Cols));
      plat::TMemoryStream S;
      S.WriteBuffer(Plain.data(), static_cast<plat::Int64>(Plain.size()));
      if (Compress) {
        Bytes Out(compressBound(Plain.size()));
        uLongf Len = Out.size();
        compress2(Out.data(), &Len, Plain.data(), Plain.size(), 9);
        benchmark::DoNotOptimize(Out.data());
      }
      benchmark::DoNotOptimize(S.GetMemory());
    }
    double T2 = CpuSeconds();
    Ours += T1 - T0;
    Theirs += T2 - T1;
  }
  State.counters["save_s"] = Ours / static_cast<double>(State.iterations());
  State.counters["peer_s"] = Theirs / static_cast<double>(State.iterations());
  State.counters["save/peer"] = Ours / Theirs;
  Report(State, Plain.size(), Cells);
}

// zlib alone on the same plain container.
void BM_ZlibCompress2(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  Bytes Plain = Document(Cells, false);
  Bytes Out(compressBound(Plain.size()));
  for (auto _ : State) {
    uLongf Len = Out.size();
    compress2(Out.data(), &Len, Plain.data(), Plain.size(), 9);
    benchmark::DoNotOptimize(Len);
  }
  Report(State, Plain.size(), Cells);
}

void BM_ZlibUncompress(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  Bytes Plain = Document(Cells, false);
  Bytes Packed(compressBound(Plain.size()));
  uLongf PackedLen = Packed.size();
  compress2(Packed.data(), &PackedLen, Plain.data(), Plain.size(), 9);
  Bytes Out(Plain.size());
  for (auto _ : State) {
    uLongf Len = Out.size();
    uncompress(Out.data(), &Len, Packed.data(), PackedLen);
    benchmark::DoNotOptimize(Len);
  }
  Report(State, Plain.size(), Cells);
}

// The plain document read from its file into memory, as LoadFromFile's
// stream gives it to the reader.
void BM_PlainFileRead(benchmark::State& State) {
  int Cells = static_cast<int>(State.range(0));
  Bytes Plain = Document(Cells, false);
  std::string Name = "/tmp/grid_document_bench_" + std::to_string(::getpid()) + ".vgd";
  std::ofstream(Name, std::ios::binary).write(reinterpret_cast<const char*>(Plain.data()), Plain.size());
  for (auto _ : State) {
    plat::TFileStream File(plat::Utf8ToUnicode(Name), plat::fmOpenRead);
    plat::TMemoryStream S;
    S.LoadFromStream(&File);
    benchmark::DoNotOptimize(S.GetMemory());
  }
  std::remove(Name.c_str());
  Report(State, Plain.size(), Cells);
}

// A compressed document whose data are Size zero bytes that claim their
// own size: zlib inflates all of it, the reader refuses what it finds.
Bytes Bomb(std::int64_t Size) {
  Bytes Zeros(static_cast<std::size_t>(Size), 0);
  Bytes Packed(compressBound(Zeros.size()));
  uLongf Len = Packed.size();
  compress2(Packed.data(), &Len, Zeros.data(), Zeros.size(), 9);
  Bytes B(4);
  std::int32_t Claim = static_cast<std::int32_t>(Size);
  std::memcpy(B.data(), &Claim, 4);
  B.insert(B.end(), Packed.begin(), Packed.begin() + static_cast<std::ptrdiff_t>(Len));
  for (char C : std::string("Encrypt")) B.push_back(static_cast<std::uint8_t>(C));
  return B;
}

constexpr std::int64_t BombSize = std::int64_t{256} << 20;

void BM_RefuseBomb(benchmark::State& State) {
  static const Bytes B = Bomb(BombSize);
  plat::TMemoryStream S;
  Fill(S, B);
  velt::bench::TBenchForm Target;
  for (auto _ : State) {
    S.SetPosition(0);
    Target.Grid->LoadFromStream(&S);  // no grid magic: the box, nothing loaded
  }
  State.SetBytesProcessed(State.iterations() * BombSize);
  State.counters["peak_MB"] = PeakOf([&] {
                                S.SetPosition(0);
                                Target.Grid->LoadFromStream(&S);
                              }) / 1e6;
}

// zlib inflating the bomb into one buffer made before the loop: its pages
// are in memory from the first iteration on.
void BM_ZlibUncompressBomb(benchmark::State& State) {
  static const Bytes B = Bomb(BombSize);
  Bytes Out(static_cast<std::size_t>(BombSize));
  for (auto _ : State) {
    uLongf Len = Out.size();
    uncompress(Out.data(), &Len, B.data() + 4, B.size() - 4 - 7);
    benchmark::DoNotOptimize(Len);
  }
  State.SetBytesProcessed(State.iterations() * BombSize);
}

// zlib inflating the bomb into a buffer of its claimed size made in each
// iteration, as a reader that keeps what it inflates must: the pages the
// system gives fresh cost as in the refusal.
void BM_ZlibUncompressBombFreshBuffer(benchmark::State& State) {
  static const Bytes B = Bomb(BombSize);
  for (auto _ : State) {
    std::unique_ptr<std::uint8_t[]> Out(new std::uint8_t[static_cast<std::size_t>(BombSize)]);
    uLongf Len = static_cast<uLongf>(BombSize);
    uncompress(Out.get(), &Len, B.data() + 4, B.size() - 4 - 7);
    benchmark::DoNotOptimize(Out.get());
  }
  State.SetBytesProcessed(State.iterations() * BombSize);
}

// A version-14 container of 20 bytes whose dimension record claims a
// million columns: plain (27 bytes with the trailer) or compressed.
Bytes SizeClaim(bool Compressed) {
  Bytes Plain = {14, 0, 0, 0, 'V', 'G', 'R', 'D', 8, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x42, 0x0F, 0};
  Bytes B = Plain;
  if (Compressed) {
    Bytes Packed(compressBound(Plain.size()));
    uLongf Len = Packed.size();
    compress2(Packed.data(), &Len, Plain.data(), Plain.size(), 9);
    B.assign(4, 0);
    B[0] = static_cast<std::uint8_t>(Plain.size());
    B.insert(B.end(), Packed.begin(), Packed.begin() + static_cast<std::ptrdiff_t>(Len));
  }
  for (char C : std::string(Compressed ? "Encrypt" : "Decrypt")) B.push_back(static_cast<std::uint8_t>(C));
  return B;
}

void BM_RefuseSizeClaim(benchmark::State& State) {
  Bytes B = SizeClaim(State.range(0) != 0);
  plat::TMemoryStream S;
  Fill(S, B);
  velt::bench::TBenchForm Target;
  for (auto _ : State) {
    S.SetPosition(0);
    try {
      Target.Grid->LoadFromStream(&S);
      State.SkipWithError("the claim was not refused");
      break;
    } catch (const plat::EReadError&) {
    }
  }
}

// A container as short whose damage is another: its grid block claims
// more bytes than follow (plain, or compressed).
Bytes ShortDamaged(bool Compressed) {
  Bytes B = SizeClaim(false);
  B.resize(B.size() - 7);
  B[8] = 0x40;  // the grid block's length: 64 bytes, of 12 left
  B[16] = 3, B[17] = B[18] = 0;  // of 3 columns
  if (Compressed) {
    Bytes Packed(compressBound(B.size()));
    uLongf Len = Packed.size();
    compress2(Packed.data(), &Len, B.data(), B.size(), 9);
    Bytes C(4, 0);
    C[0] = static_cast<std::uint8_t>(B.size());
    C.insert(C.end(), Packed.begin(), Packed.begin() + static_cast<std::ptrdiff_t>(Len));
    B = C;
  }
  for (char C : std::string(Compressed ? "Encrypt" : "Decrypt")) B.push_back(static_cast<std::uint8_t>(C));
  return B;
}

void BM_RefuseShortDamaged(benchmark::State& State) {
  Bytes B = ShortDamaged(State.range(0) != 0);
  plat::TMemoryStream S;
  Fill(S, B);
  velt::bench::TBenchForm Target;
  for (auto _ : State) {
    S.SetPosition(0);
    try {
      Target.Grid->LoadFromStream(&S);
      State.SkipWithError("the document was not refused");
      break;
    } catch (const plat::EReadError&) {
    }
  }
}

// What raising the refusal's exception costs alone: the same class with
// the same message, thrown from a function of its own and caught.
[[gnu::noinline]] void RaiseReadError() {
  throw plat::EReadError(u"Stream read error: dimension record at offset 8");
}

void BM_ThrowAndCatchReadError(benchmark::State& State) {
  for (auto _ : State) {
    try {
      RaiseReadError();
    } catch (const plat::EReadError& E) {
      benchmark::DoNotOptimize(E.what());
    }
  }
}

// zlib inflating the compressed claim's data.
void BM_ZlibUncompressSizeClaim(benchmark::State& State) {
  const Bytes B = SizeClaim(true);
  Bytes Out(64);
  for (auto _ : State) {
    uLongf Len = Out.size();
    uncompress(Out.data(), &Len, B.data() + 4, B.size() - 4 - 7);
    benchmark::DoNotOptimize(Len);
  }
}

}  // namespace

BENCHMARK(BM_Save)->Name("grid_document/BM_Save")->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"cells", "compressed"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Name("grid_document/BM_Load")->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"cells", "compressed"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFileAgainstPeer)->Name("grid_document/BM_LoadFileAgainstPeer")->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"cells", "compressed"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFreshProcess)->Name("grid_document/BM_LoadFreshProcess")->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"cells", "compressed"})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAgainstPeer)->Name("grid_document/BM_SaveAgainstPeer")->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"cells", "compressed"})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Name("grid_document/BM_ZlibCompress2")->Arg(100000)->Arg(1000000)->ArgName("cells")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Name("grid_document/BM_ZlibUncompress")->Arg(100000)->Arg(1000000)->ArgName("cells")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileRead)->Name("grid_document/BM_PlainFileRead")->Arg(100000)->Arg(1000000)->ArgName("cells")->Teardown(FreeSheets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseBomb)->Name("grid_document/BM_RefuseBomb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressBomb)->Name("grid_document/BM_ZlibUncompressBomb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressBombFreshBuffer)->Name("grid_document/BM_ZlibUncompressBombFreshBuffer")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseSizeClaim)->Name("grid_document/BM_RefuseSizeClaim")->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibUncompressSizeClaim)->Name("grid_document/BM_ZlibUncompressSizeClaim")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefuseShortDamaged)->Name("grid_document/BM_RefuseShortDamaged")->Arg(0)->Arg(1)->ArgName("compressed")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThrowAndCatchReadError)->Name("grid_document/BM_ThrowAndCatchReadError")->Unit(benchmark::kMicrosecond);

}  // namespace grid_document_bench
