// Saving and loading an OLE object stream whose object (a package) holds
// 10 MB, against the same compound file written and read through libgsf
// alone (header, one 10 MB stream, then reading that stream back).
//
// Both sides run with the allocator keeping the memory it is given back
// (no trimming, large blocks from the heap). Otherwise the figures follow
// the allocator's state rather than the work: on a virtual machine a fresh
// 10 MB block costs tens of milliseconds of page faults, and with glibc's
// defaults whichever side runs second inherits the first one's heap.

#include <benchmark/benchmark.h>
#include <gsf/gsf.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "controls/VeltOleCtnrs.h"
#include "platform/hosts/HeadlessHost.h"

namespace {

constexpr std::size_t kBytes = 10u << 20;

std::vector<char> Payload() {
  std::vector<char> v(kBytes);
  std::uint32_t x = 12345;
  for (auto& c : v) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return v;
}

// The 10 MB package object of the container benchmarks.
struct PackageBox {
  velt::TOleContainer box{nullptr};
  PackageBox() {
    plat::HeadlessHost::Use();
    std::string file = "/tmp/velt_ole_bench_" + std::to_string(getpid()) + ".bin";
    {
      auto p = Payload();
      std::ofstream(file, std::ios::binary).write(p.data(), static_cast<std::streamsize>(p.size()));
    }
    box.CreateObjectFromFile(plat::Utf8ToUnicode(file), false);
    std::remove(file.c_str());
  }
};

void SaveLoad(velt::TOleContainer& box) {
  plat::TMemoryStream s;
  box.SaveToStream(&s);
  s.SetPosition(0);
  velt::TOleContainer other(nullptr);
  other.LoadFromStream(&s);
  benchmark::DoNotOptimize(other.GetObjectDataSize());
}

// The usual case: the object is saved as it stands since its last save.
void BM_ObjectStreamSaveLoad(benchmark::State& state) {
  PackageBox b;
  for (auto _ : state) SaveLoad(b.box);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

// The object reports a change before each save, so it saves itself into
// its storage, which is written again as a compound file through libgsf.
void BM_ChangedObjectStreamSaveLoad(benchmark::State& state) {
  PackageBox b;
  for (auto _ : state) {
    b.box.OnDataChange(nullptr, nullptr);
    SaveLoad(b.box);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

void BM_GsfPeerSaveLoad(benchmark::State& state) {
  gsf_init();
  auto payload = Payload();
  for (auto _ : state) {
    GsfOutput* mem = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(mem);
    GsfOutput* child = gsf_outfile_new_child(ole, "Package", FALSE);
    gsf_output_write(child, payload.size(), reinterpret_cast<const guint8*>(payload.data()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    if (!gsf_output_is_closed(mem)) gsf_output_close(mem);
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem));
    gsf_off_t size = gsf_output_size(mem);
    plat::TMemoryStream s;  // the same 12-byte header and copy as the object stream
    std::uint8_t header[12] = {'B', 'D', 'O', 'C', 1, 0, 0, 0};
    s.WriteBuffer(header, 12);
    s.WriteBuffer(bytes, size);
    g_object_unref(mem);
    GsfInput* in = gsf_input_memory_new(static_cast<const guint8*>(s.GetMemory()) + 12, size, FALSE);
    GsfInfile* infile = gsf_infile_msole_new(in, nullptr);
    GsfInput* stream = gsf_infile_child_by_name(infile, "Package");
    std::vector<std::uint8_t> back(static_cast<std::size_t>(gsf_input_size(stream)));
    gsf_input_read(stream, back.size(), back.data());
    benchmark::DoNotOptimize(back.data());
    g_object_unref(stream);
    g_object_unref(infile);
    g_object_unref(in);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBytes));
}

BENCHMARK(BM_ObjectStreamSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangedObjectStreamSaveLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsfPeerSaveLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
