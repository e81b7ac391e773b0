// The clipboard and bound texts, timed as users wait for them.
//
// BM_CopyWholeSheet: Ctrl+A, Ctrl+C over a 50,000 x 50 sheet of words and
// numbers: the time of the copy and its memory peak beyond what the
// process held, the copy run once more in a forked child (a fresh process
// image) whose peak the system reports. BM_PlainLoopSameBytes, the peer:
// a plain loop appending the same bytes, cell by cell, in the same three
// forms (text, CSV, cell block), and its peak the same way.
//
// BM_RepaintBoundText: a grid bound to an SQLite table whose three visible
// records hold texts of 1 KB, 100 KB or 1 MB (words with emoji), repainted.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KeptSheets.h"
#include "BenchMemory.h"
#include "GridBenchForm.h"
#include "grid/VeltColumn.h"
#include "platform/db/DB.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

namespace grid_clipboard_bench {

namespace {

constexpr int SheetRows = 50000, SheetCols = 50;

const char16_t* const Words[] = {u"apple", u"invoice", u"北京", u"total", u"Zürich", u"remark", u"2024-03-01", u"qty"};

plat::UnicodeString CellText(int R, int C) {
  if (C % 3 == 0) return plat::IntToStr(static_cast<plat::Int64>(R) * 7 + C);
  return plat::UnicodeString(Words[(R + C) % 8]) + u" " + plat::IntToStr(R);
}

// The filled sheet of a copy case, made when the case first asks for it and
// freed by the case's teardown: it neither stays in memory nor keeps the
// focus under the benchmarks that run after it in the same program.
std::unique_ptr<velt::bench::TBenchForm> Made;
const velt::bench::TKeptSheets Kept([] { Made.reset(); });

velt::bench::TBenchForm& Sheet() {
  if (Made) return *Made;
  Made = std::make_unique<velt::bench::TBenchForm>(SheetRows, SheetCols);
  velt::TVeltGrid* G = Made->Grid;
  G->BeginUpdate();
  for (int R = 0; R < SheetRows; ++R)
    for (int C = 0; C < SheetCols; ++C) G->Cells(R, C)->SetText(CellText(R, C));
  G->EndUpdate();
  velt::TVeltGridOptions O = G->GetOptions();
  O.Include(velt::vgoMultiSelect);
  O.Include(velt::vgoCanSelectAll);
  O.Include(velt::vgoCanCopy);
  G->SetOptions(O);
  G->SetFocus();
  plat::HeadlessHost::RunUntilIdle();
  return *Made;
}

void FreeSheet(const benchmark::State&) {
  plat::EmptyClipboard();
  Made.reset();
}

using bench_memory::PeakOf;
using bench_memory::ResidentBytes;

void CopyAll() {
  plat::HeadlessHost::KeyPress('A', plat::TShiftState{plat::ssCtrl});
  plat::HeadlessHost::KeyPress('C', plat::TShiftState{plat::ssCtrl});
  plat::HeadlessHost::RunUntilIdle();
}

std::size_t ClipboardBytes() {
  plat::TClipboard* Clip = plat::Clipboard();
  auto& G = *Sheet().Grid;
  return Clip->GetBuffer(G.GetClipFormat()).size() + Clip->GetBuffer(G.GetCsvFormat()).size() +
         Clip->GetBuffer(plat::CF_UNICODETEXT).size();
}

void BM_CopyWholeSheet(benchmark::State& State) {
  Sheet();
  for (auto _ : State) CopyAll();
  const std::size_t Bytes = ClipboardBytes();
  if (Bytes < std::size_t(SheetRows) * SheetCols) State.SkipWithError("nothing was copied");
  plat::EmptyClipboard();
  State.counters["clipboard_MB"] = static_cast<double>(Bytes) / 1e6;
  State.counters["peak_MB"] = PeakOf([] { CopyAll(); }) / 1e6;
}
BENCHMARK(BM_CopyWholeSheet)->Name("grid_clipboard/BM_CopyWholeSheet")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->Teardown(FreeSheet);

// The same bytes in the same three forms, cell by cell, no grid.
void PlainCopy(std::size_t BlockPerCell) {
  std::u16string Text, Csv;
  std::vector<unsigned char> Block;
  const std::string Record(BlockPerCell, 'x');
  for (int R = 0; R < SheetRows; ++R)
    for (int C = 0; C < SheetCols; ++C) {
      const plat::UnicodeString T = CellText(R, C);
      Text += T;
      Text += C + 1 == SheetCols ? u"\r\n" : u"\t";
      Csv += u'"';
      Csv += T;
      Csv += C + 1 == SheetCols ? u"\"\r\n" : u"\",";
      Block.insert(Block.end(), Record.begin(), Record.end());
    }
  benchmark::DoNotOptimize(Text.data());
  benchmark::DoNotOptimize(Csv.data());
  benchmark::DoNotOptimize(Block.data());
}

void BM_PlainLoopSameBytes(benchmark::State& State) {
  Sheet();
  CopyAll();
  const std::size_t BlockPerCell =
      plat::Clipboard()->GetBuffer(Sheet().Grid->GetClipFormat()).size() / (std::size_t(SheetRows) * SheetCols);
  plat::EmptyClipboard();
  for (auto _ : State) PlainCopy(BlockPerCell);
  State.counters["peak_MB"] = PeakOf([&] { PlainCopy(BlockPerCell); }) / 1e6;
}
BENCHMARK(BM_PlainLoopSameBytes)->Name("grid_clipboard/BM_PlainLoopSameBytes")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->Teardown(FreeSheet);

// ---- Bound long texts ----

struct TBoundTexts {
  std::string Path;
  velt::bench::TBenchForm Form;
  plat::TSQLiteDataSet* Data = nullptr;
  explicit TBoundTexts(std::size_t Bytes) {
    char Name[] = "/tmp/velt_bench_XXXXXX";
    const int Fd = ::mkstemp(Name);
    if (Fd >= 0) ::close(Fd);
    Path = Name;
    sqlite3* Db = nullptr;
    sqlite3_open(Path.c_str(), &Db);
    sqlite3_exec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, note TEXT)", nullptr, nullptr, nullptr);
    // Words and emoji with line breaks now and then, up to the size.
    std::string Text;
    const char* const Parts[] = {"invoice ", "北京 ", "Zürich ", "😀 ", "total ", "remark\n"};
    for (std::size_t I = 0; Text.size() < Bytes; ++I) Text += Parts[I % 6];
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t(note) VALUES (?1)", -1, &S, nullptr);
    for (int I = 0; I < 3; ++I) {
      sqlite3_bind_text(S, 1, Text.c_str(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
      sqlite3_step(S);
      sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    sqlite3_close(Db);
    Data = new plat::TSQLiteDataSet(Form.Form);
    Data->SetDatabaseName(plat::Utf8ToUnicode(Path));
    Data->SetTableName(u"t");
    auto* Source = new plat::TDataSource(Form.Form);
    Source->SetDataSet(Data);
    Form.Grid->SetTitleRows(1);
    Form.Grid->SetFooterRows(0);
    Form.Grid->SetCols(2);
    Form.Grid->Columns(0)->SetFieldName(u"id");
    Form.Grid->Columns(1)->SetFieldName(u"note");
    Form.Grid->SetColWidth(1, 300);
    Data->Open();
    Form.Grid->SetDataSource(Source);
    plat::HeadlessHost::RunUntilIdle();
  }
  ~TBoundTexts() { std::remove(Path.c_str()); }
};

void BM_RepaintBoundText(benchmark::State& State) {
  TBoundTexts T(static_cast<std::size_t>(State.range(0)));
  for (auto _ : State) {
    T.Form.Grid->Invalidate();
    plat::HeadlessHost::RunUntilIdle();
  }
  State.SetLabel(std::to_string(State.range(0) / 1024) + " KB texts");
}
BENCHMARK(BM_RepaintBoundText)->Name("grid_clipboard/BM_RepaintBoundText")->Arg(1 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace grid_clipboard_bench
