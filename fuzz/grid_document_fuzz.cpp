// Loads arbitrary bytes as a grid document into a small grid. A damaged
// document must raise the stream read error (or a zlib error) and leave the
// grid saving exactly the document it saved before; a document that loads
// must save, and what it saves must load. A crash, a sanitizer report, a hang or any other
// exception is a fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/zlib_Veltlib.h"
#include "FuzzGrid.h"
#include "grid/RivaZarov.h"
#include "grid/data/GridDocument.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"
#include "platform/windows/WinApi.h"

namespace {

std::vector<std::uint8_t> Document(velt::TVeltGrid* Grid) {
  plat::TMemoryStream S;
  Grid->SaveToStream(&S, false, true);
  return fuzzgrid::Bytes(S);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static velt::TVeltGrid* Grid = [] {
    velt::TVeltGrid* G = fuzzgrid::MakeGrid();
    // Small budgets: a document may not make the fuzzer allocate much.
    velt::TGridDocumentLimits& L = velt::TGridDocumentReader::Limits();
    L.MaxDocumentSize = 1 << 20;
    L.MaxRows = 2000;
    L.MaxCellSlots = 20000;
    L.MaxCols = 200;
    return G;
  }();
  // Each input starts from the same small sheet.
  Grid->Clear();
  Grid->SetRows(3);
  Grid->SetCols(3);
  Grid->Cells(1, 1)->SetText(u"before");
  std::vector<std::uint8_t> Was = Document(Grid);
  plat::TMemoryStream Input;
  if (Size > 0) Input.WriteBuffer(Data, static_cast<std::int64_t>(Size));
  Input.SetPosition(0);
  std::size_t Boxes = plat::MessageBoxCalls().size();
  try {
    Grid->LoadFromStream(&Input);
  } catch (const plat::EReadError&) {
    if (Document(Grid) != Was || velt::GridFileVersion != 14) __builtin_trap();
    return 0;
  } catch (const velt::EZlibError&) {
    if (Document(Grid) != Was || velt::GridFileVersion != 14) __builtin_trap();
    return 0;
  }
  if (plat::MessageBoxCalls().size() != Boxes) {
    // A wrong magic: shown, nothing changed.
    if (Document(Grid) != Was) __builtin_trap();
    plat::ClearMessageBoxCalls();
    return 0;
  }
  std::vector<std::uint8_t> Loaded = Document(Grid);
  plat::TMemoryStream Again;
  Again.WriteBuffer(Loaded.data(), static_cast<std::int64_t>(Loaded.size()));
  // What loaded saves, and the saved document loads (any exception here
  // escapes and is reported).
  Grid->LoadFromStream(&Again);
  return 0;
}
