// Feeds arbitrary bytes to the chart stream reader. A stream read error is
// expected; a crash, a sanitizer report or any other exception is a fault.
// What loads is written and read back, and painted small.

#include <cstddef>
#include <cstdint>

#include "controls/VeltChart.h"
#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velt::TVeltChart chart;
  chart.AddSeries(velt::stLine)->Add(1, u"", plat::clTeeColor);
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  try {
    chart.LoadFromStream(&stream);
  } catch (const plat::EReadError&) {
    if (chart.SeriesCount() != 1) __builtin_trap();  // a failed load keeps the chart
    return 0;
  }
  plat::TMemoryStream again;
  chart.SaveToStream(&again);
  again.SetPosition(0);
  velt::TVeltChart copy;
  copy.LoadFromStream(&again);  // the writer's own stream must load
  plat::TBitmap target;
  target.SetSize(96, 64);
  chart.GetChart()->Draw(target.GetCanvas(), plat::Rect(0, 0, 96, 64));
  return 0;
}
