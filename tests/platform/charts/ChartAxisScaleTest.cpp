// An axis's scale mapping a block of values to pixels at once gives, value
// for value, the pixel it gives one value at a time: the marks of a series
// stand where the marks drawn one by one stand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/charts/ChartInternal.h"

using plat::chart_internal::TAxisScale;

namespace {

TAxisScale Scale(double Low, double High, bool Inverted, double Start, double End, bool Logarithmic = false) {
  TAxisScale s;
  s.Low = Low;
  s.High = High;
  s.Logarithmic = Logarithmic;
  if (Logarithmic) {
    s.LogLow = std::log(Low);
    s.LogHigh = std::log(High);
  }
  s.Inverted = Inverted;
  s.Start = Start;
  s.End = End;
  s.Span = End - Start;
  return s;
}

// Values that land on and around the halves between pixels, past the pixel
// limit, and that are no numbers at all, beside random ones.
std::vector<double> Values(const TAxisScale& S, unsigned Seed) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1e300, -1e300, inf, -inf, std::nan(""),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                           S.Low, S.High, S.Low - 1e9, S.High + 1e12};
  const double range = S.High - S.Low, span = S.Span == 0 ? 1 : S.Span;
  // Values whose pixel lies exactly on, or a hair off, a half.
  for (int k = -40; k <= 40; ++k) {
    const double f = (k + 0.5) / span;
    const double x = S.Low + f * range;
    v.insert(v.end(), {x, std::nextafter(x, inf), std::nextafter(x, -inf), S.Low + k / span * range});
  }
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> within(S.Low - range, S.High + range);
  for (int i = 0; i < 3000; ++i) v.push_back(within(random));
  return v;
}

TEST(ChartAxisScaleTest, ABlockOfValuesGivesThePixelsOfEachValueInTurn) {
  const struct {
    const char* Name;
    TAxisScale S;
  } cases[] = {
      {"plain", Scale(0, 100, false, 40, 780)},
      {"vertical, inverted", Scale(-3.5, 1234.25, true, 20, 560)},
      {"a range of one value", Scale(7, 7, false, 10, 300)},
      {"no pixels", Scale(0, 1, false, 50, 50)},
      {"backwards", Scale(0, 1, false, 300, 10)},
      {"tiny range", Scale(1e-12, 3e-12, true, 0, 7000)},
      {"huge range", Scale(-1e200, 1e200, false, -5, 5)},
      {"odd pixels", Scale(0.1, 0.7, false, 3, 4)},
      {"logarithmic", Scale(0.01, 1e6, false, 40, 780, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<double> values = Values(c.S, 17);
    for (const int offset : {0, 7, -13}) {
      // Every length, to reach the tail the paired loop leaves.
      for (const size_t count : {values.size(), values.size() - 1, size_t{1}, size_t{0}}) {
        std::vector<int> got(count + 1, 12345);
        c.S.Pixels(values.data(), count, offset, got.data());
        for (size_t i = 0; i < count; ++i)
          ASSERT_EQ(got[i], c.S.Pixel(values[i]) + offset) << "value " << values[i] << " at " << i;
        EXPECT_EQ(got[count], 12345) << "written past the block";
      }
    }
  }
}

}  // namespace
