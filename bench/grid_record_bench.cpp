// Writing and reading 100,000 cell records, framed as the grid document
// frames them (slot index, length, record), in MB/s of record bytes.
// Two kinds of cell: a bare one ("Cel_": text only, read by the document
// reader's short path) and a styled one ("Cell": own style record and font,
// every field applied through its setter).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "grid/RivaZarov.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/SysUtils.h"

namespace grid_record_bench {

namespace {

constexpr int CellCount = 100000;

std::unique_ptr<velt::TVeltGrid> MakeGrid(bool Styled) {
  plat::HeadlessHost::Use();
  auto Grid = std::make_unique<velt::TVeltGrid>(nullptr);
  Grid->SetRows(CellCount);
  Grid->SetCols(1);
  Grid->BeginUpdate();
  for (int R = 0; R < CellCount; ++R) {
    velt::TCellInfo* C = Grid->Cells(R, 0);
    C->SetText(plat::FloatToStr(R * 1.25) + u" 元");
    if (!Styled) continue;
    C->SetBackColor(plat::clYellow);
    C->SetHorAlignment(plat::taRightJustify);
    C->SetValueType(velt::vtFloat);
    C->SetHint(u"row " + plat::IntToStr(R));
    C->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
  }
  Grid->EndUpdate();
  return Grid;
}

// Every cell's record behind its slot index and length.
void WriteAll(velt::TVeltGrid& Grid, plat::TMemoryStream& Out) {
  plat::TMemoryStream Scratch;
  Out.SetSize(0);
  for (int R = 0; R < CellCount; ++R) {
    Grid.Cells(R, 0)->SaveToStream(&Scratch);
    Out.WriteValue<std::int32_t>(R);
    Out.WriteValue<std::int32_t>(static_cast<std::int32_t>(Scratch.GetSize()));
    Out.WriteBuffer(Scratch.GetMemory(), Scratch.GetSize());
  }
}

void ReadAll(velt::TVeltGrid& Grid, plat::TMemoryStream& In) {
  plat::TMemoryStream Scratch;
  In.SetPosition(0);
  Grid.SetAssigning(true);
  Grid.BeginUpdate();
  while (In.GetPosition() < In.GetSize()) {
    std::int32_t Index = In.ReadValue<std::int32_t>();
    std::int32_t Length = In.ReadValue<std::int32_t>();
    Scratch.SetSize(0);
    Scratch.CopyFrom(&In, Length);
    Scratch.SetPosition(0);
    Grid.Cells(Index, 0)->InternalLoadFromStream2(&Scratch, false);
  }
  Grid.EndUpdate();
  Grid.SetAssigning(false);
}

void BM_WriteRecords(benchmark::State& State) {
  auto Grid = MakeGrid(State.range(0) != 0);
  plat::TMemoryStream Out;
  for (auto _ : State) WriteAll(*Grid, Out);
  State.SetBytesProcessed(State.iterations() * Out.GetSize());
  State.counters["record_bytes"] = static_cast<double>(Out.GetSize()) / CellCount;
}

void BM_ReadRecords(benchmark::State& State) {
  auto Source = MakeGrid(State.range(0) != 0);
  plat::TMemoryStream Data;
  WriteAll(*Source, Data);
  Source.reset();
  auto Target = std::make_unique<velt::TVeltGrid>(nullptr);
  Target->SetRows(CellCount);
  Target->SetCols(1);
  for (auto _ : State) ReadAll(*Target, Data);
  State.SetBytesProcessed(State.iterations() * Data.GetSize());
}

}  // namespace

BENCHMARK(BM_WriteRecords)->Name("grid_record/BM_WriteRecords")->Arg(0)->Arg(1)->ArgName("styled")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRecords)->Name("grid_record/BM_ReadRecords")->Arg(0)->Arg(1)->ArgName("styled")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace grid_record_bench
