#pragma once
// The chart stream: a chart's settings, its series and their points as one
// self-contained binary stream (the content of a grid document's "ChtD"
// record).
//
// Layout: the magic 3060h and a version word; an i32-prefixed chart block;
// an i32 series count and as many i32-prefixed series blocks; then one
// point-data record per series. The writer writes version 0121h, where
// texts are i32 N and 2N bytes of UTF-16LE, axis limits and increment are
// f64, labels carry an i32 count, X values are stored when they are not the
// point indexes, and every point's colour is stored when any differs from
// the series colour. Any other version is read as 0120h: texts of N code
// units carry N bytes (the characters those bytes hold are kept), title
// texts N bytes in the ANSI code page, labels a one-byte count, and the
// axis values only the low four bytes of their f64.
//
// The stream is untrusted. Reading checks it from end to end before the
// chart changes: a block or count that runs past the stream raises
// EReadError "Stream read error" and leaves the chart as it was; nothing is
// allocated from a count the stream cannot hold. A field cut off by the end
// of its block is not applied (nor any after it in that block); a kind
// above 10 makes a line series; an enumeration out of its range is skipped.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/charts/Chart.h"

namespace velt {

constexpr std::uint16_t ChartStreamMagic = 0x3060;
constexpr std::uint16_t ChartStreamVersion120 = 0x0120;
constexpr std::uint16_t ChartStreamVersion121 = 0x0121;

// Appends the chart stream of Chart at the stream's position.
void SaveTeeChartToStream(plat::TCustomChart* Chart, plat::TStream* Stream);
// Reads one chart stream from the stream's position into Chart, replacing
// its series. No effect when the stream is empty or lacks the magic.
void LoadTeeChartFromStream(plat::TCustomChart* Chart, plat::TStream* Stream);
// The same on a file (created or replaced, respectively read from its start).
void SaveTeeChartToFile(plat::TCustomChart* Chart, const plat::UnicodeString& FileName);
void LoadTeeChartFromFile(plat::TCustomChart* Chart, const plat::UnicodeString& FileName);

// A chart stream read into memory and checked, ready to replace a chart.
class TChartStreamImage {
 public:
  // Reads the rest of Stream. Nil (and the stream where it was) when the
  // stream is empty or lacks the magic; EReadError when a block or count
  // runs past its end. The stream is left after the bytes used.
  static std::unique_ptr<TChartStreamImage> Read(plat::TStream* Stream);
  // Frees Chart's series and applies the stream: settings, series, points;
  // then repaints. Cannot fail.
  void ApplyTo(plat::TCustomChart* Chart) const;

  std::uint16_t Version() const { return FVersion; }
  int SeriesCount() const { return static_cast<int>(FSeries.size()); }

 private:
  struct TSpan {
    std::size_t Offset = 0;
    std::size_t Length = 0;
  };
  struct TSeriesPart {
    int Kind = 0;
    TSpan Block;
    TSpan Points;  // empty when the stream has no point data
  };
  void ApplyPoints(plat::TChartSeries* Series, const TSpan& Points) const;
  std::vector<std::uint8_t> FBytes;
  std::uint16_t FVersion = ChartStreamVersion120;
  TSpan FChartBlock;
  std::vector<TSeriesPart> FSeries;
  bool FHasPoints = false;
};

}  // namespace velt
