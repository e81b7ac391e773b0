// Feeds arbitrary bytes to the cell and column record readers. The first
// byte chooses the reader (and whether stored sizes apply), the second the
// document version; the rest is the record. A stream read error is
// expected, and then the cell or column must be exactly as before (its own
// record written before and after is the same). A crash, a sanitizer report
// or any other exception is a fault. What loads is written again, and the
// writer's record must load.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzGrid.h"
#include "grid/RivaZarov.h"
#include "grid/VeltColumn.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Forms.h"

namespace {

std::vector<std::uint8_t> Bytes(plat::TMemoryStream& S) {
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}

std::vector<std::uint8_t> CellImage(velt::TCellInfo* Cell) {
  plat::TMemoryStream S;
  Cell->SaveToStream(&S);
  return Bytes(S);
}

std::vector<std::uint8_t> ColumnImage(velt::TVeltColumn* Column) {
  plat::TMemoryStream S;
  Column->SaveToStream(&S);
  return Bytes(S);
}

// Sets the document version for one input.
struct VersionScope {
  explicit VersionScope(int V) : Old(velt::GridStreamVersion) { velt::GridStreamVersion = V; }
  ~VersionScope() { velt::GridStreamVersion = Old; }
  int Old;
};

void FuzzCell(velt::TVeltGrid& Grid, int Mode, plat::TMemoryStream& Input) {
  velt::TCellInfo* Cell = Grid.Cells(1, 1);
  Cell->SetText(u"before");
  std::vector<std::uint8_t> Was = CellImage(Cell);
  try {
    switch (Mode) {
      case 0: Cell->LoadFromStream(&Input, false); break;
      case 1: Cell->LoadFromStream(&Input, true); break;
      case 2: Cell->InternalLoadFromStream2(&Input, false); break;
      default: Cell->CopyTextFromStream(&Input); break;
    }
  } catch (const plat::EReadError&) {
    if (CellImage(Cell) != Was || Cell->GetLoading()) __builtin_trap();  // nothing half-applied
    return;
  }
  // The writer's own record loads into another cell.
  plat::TMemoryStream Again;
  Cell->SaveToStream(&Again);
  VersionScope Current(velt::CurrentGridStreamVersion);
  Grid.Cells(2, 2)->LoadFromStream(&Again, false);
}

void FuzzColumn(velt::TVeltGrid& Grid, plat::TMemoryStream& Input) {
  velt::TVeltColumn* Column = Grid.Columns(1);
  std::vector<std::uint8_t> Was = ColumnImage(Column);
  try {
    Column->LoadFromStream(&Input);
  } catch (const plat::EReadError&) {
    if (ColumnImage(Column) != Was) __builtin_trap();
    return;
  }
  plat::TMemoryStream Again;
  Column->SaveToStream(&Again);
  Again.SetPosition(0);
  VersionScope Current(velt::CurrentGridStreamVersion);
  Grid.Columns(2)->LoadFromStream(&Again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // One grid for every input: building a grid costs far more than a record.
  // Changing both counts frees every cell and resets every column, so each
  // input starts from a fresh sheet.
  static velt::TVeltGrid* Grid = fuzzgrid::MakeGrid();
  static int Run = 0;
  ++Run;
  if (Size < 2) return 0;
  int Mode = (Data[0] & 0x7F) % 5;
  int Version = Data[1] % 2 ? 8 : velt::CurrentGridStreamVersion;
  plat::TMemoryStream Input;
  Input.WriteBuffer(Data + 2, static_cast<std::int64_t>(Size - 2));
  Input.SetPosition(0);

  Grid->SetRows(4 + Run % 2);
  Grid->SetCols(4 + Run % 2);
  VersionScope Scope(Version);
  // Documents and cell blocks load with the grid assigning, as their readers
  // set it.
  Grid->SetAssigning(Data[0] & 0x80);
  if (Mode == 4)
    FuzzColumn(*Grid, Input);
  else
    FuzzCell(*Grid, Mode, Input);
  return 0;
}
