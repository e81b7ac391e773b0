// Feeds arbitrary bytes to the OLE object stream reader. EOleError (and its
// OLE-failure kind) is expected; a crash, a sanitizer report or any other
// exception is a fault. A failed load must keep the object held; what loads
// is saved and loaded again.

#include <cstddef>
#include <cstdint>

#include "controls/VeltOleCtnrs.h"
#include "platform/hosts/HeadlessHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool started = [] {
    plat::HeadlessHost::Use();
    return true;
  }();
  (void)started;
  velt::TOleContainer box(nullptr);
  box.CreateObject(u"VeltOle.Note", false);
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  try {
    box.LoadFromStream(&stream);
  } catch (const plat::EOleError&) {
    if (box.GetState() == velt::osEmpty) __builtin_trap();  // a failed load keeps the object
    return 0;
  }
  plat::TMemoryStream again;
  box.SaveToStream(&again);
  again.SetPosition(0);
  velt::TOleContainer copy(nullptr);
  copy.LoadFromStream(&again);  // the writer's own stream must load
  return 0;
}
