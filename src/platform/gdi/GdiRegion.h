#pragma once
// Pixel regions: a set of pixels stored as horizontal bands, each band a run of
// rows with the same sorted, disjoint x intervals. The form is canonical (no
// empty bands, touching bands with equal intervals merged), so two regions
// covering the same pixels compare equal.

#include <functional>
#include <utility>
#include <vector>

#include "platform/system/Types.h"

namespace plat::gdi {

struct Band {
  int Top = 0, Bottom = 0;                  // rows [Top, Bottom)
  std::vector<std::pair<int, int>> Spans;  // [x1, x2), sorted, disjoint, not touching
  bool operator==(const Band&) const = default;
};

class Region {
 public:
  enum Op { And, Or, Xor, Diff };
  Region() = default;
  explicit Region(const TRect& r);
  static Region Combine(const Region& a, const Region& b, Op op);
  // Pixels given as row spans in any order: (y, x1, x2) with x1 < x2.
  static Region FromSpans(std::vector<std::pair<int, std::pair<int, int>>> spans);

  bool IsEmpty() const { return FBands.empty(); }
  bool IsRect() const { return FBands.size() == 1 && FBands[0].Spans.size() == 1; }
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  TRect Box() const;
  bool Contains(int x, int y) const;
  bool Intersects(const TRect& r) const;
  // Whether every pixel of r lies in the region (an empty r always does).
  bool ContainsRect(const TRect& r) const;
  void Offset(int dx, int dy);
  const std::vector<Band>& Bands() const { return FBands; }
  // Calls f for each rectangle of the region, top to bottom, left to right.
  void ForEachRect(const std::function<void(const TRect&)>& f) const;
  // Same, limited to the rectangles that meet `limit` (clipped to it).
  void ForEachRectIn(const TRect& limit, const std::function<void(const TRect&)>& f) const;
  Region Intersect(const TRect& r) const { return Combine(*this, Region(r), And); }
  bool operator==(const Region& o) const { return FBands == o.FBands; }

 private:
  void AppendBand(int top, int bottom, std::vector<std::pair<int, int>>&& spans);
  std::vector<Band> FBands;
};

}  // namespace plat::gdi
