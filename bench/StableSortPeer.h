// The sort benchmarks' keys and peer: the keys (parsed to numbers, or texts
// compared as the grid compares them) paired with their rows and sorted
// stably.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"

namespace bench {

constexpr int kSortKeyRows = 1000000;

// Key texts of one column, row by row (kSortKeyRows of them): numbers, or
// words with a shared prefix so that comparing them reads several characters.
inline const std::vector<plat::UnicodeString>& SortKeys(bool Numeric) {
  static std::vector<plat::UnicodeString> Numbers, Words;
  std::vector<plat::UnicodeString>& Out = Numeric ? Numbers : Words;
  if (Out.empty()) {
    std::mt19937 Rng(17);
    Out.reserve(kSortKeyRows);
    for (int R = 0; R < kSortKeyRows; ++R) {
      const unsigned K = Rng() % 500000;
      Out.push_back(Numeric ? plat::IntToStr(static_cast<int>(K))
                            : plat::UnicodeString(u"item-") + plat::IntToStr(static_cast<int>(K)));
    }
  }
  return Out;
}

inline void StableSortKeyPairs(const std::vector<plat::UnicodeString>& Texts, bool Numeric, bool Up) {
  if (Numeric) {
    std::vector<std::pair<double, int>> Pairs;
    Pairs.reserve(Texts.size());
    for (std::size_t R = 0; R < Texts.size(); ++R) Pairs.emplace_back(plat::StrToFloat(Texts[R]), static_cast<int>(R));
    if (Up)
      std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    else
      std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
    benchmark::DoNotOptimize(Pairs.data());
  } else {
    std::vector<std::pair<plat::UnicodeString, int>> Pairs;
    Pairs.reserve(Texts.size());
    for (std::size_t R = 0; R < Texts.size(); ++R) Pairs.emplace_back(Texts[R], static_cast<int>(R));
    if (Up)
      std::stable_sort(Pairs.begin(), Pairs.end(),
                       [](const auto& A, const auto& B) { return plat::AnsiCompareStr(A.first, B.first) < 0; });
    else
      std::stable_sort(Pairs.begin(), Pairs.end(),
                       [](const auto& A, const auto& B) { return plat::AnsiCompareStr(B.first, A.first) < 0; });
    benchmark::DoNotOptimize(Pairs.data());
  }
}

}  // namespace bench
