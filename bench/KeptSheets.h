#pragma once
// Sheets a benchmark file of bench_grid keeps from one case to the next
// (shown grids, reports, their documents). The file frees them after its
// last case; a --benchmark_filter that skips that case leaves them to
// bench_grid's main, which frees every kept sheet once the benchmarks have
// run, while the platform they stand on is still there: left to static
// teardown they would go after the platform's own tables.
//
// A file names what it keeps once, at namespace scope:
//   const velt::bench::TKeptSheets Kept([] { Forms.clear(); });

#include <functional>
#include <utility>
#include <vector>

namespace velt::bench {

class TKeptSheets {
 public:
  explicit TKeptSheets(std::function<void()> Free) { Frees().push_back(std::move(Free)); }
  TKeptSheets(const TKeptSheets&) = delete;
  TKeptSheets& operator=(const TKeptSheets&) = delete;

  // Frees what every file still keeps (what a file freed itself is gone).
  static void FreeAll() {
    for (const auto& Free : Frees()) Free();
  }

 private:
  static std::vector<std::function<void()>>& Frees() {
    static std::vector<std::function<void()>> List;
    return List;
  }
};

}  // namespace velt::bench
