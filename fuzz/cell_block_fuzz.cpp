// Feeds arbitrary bytes to the cell-block reader. The first byte chooses the
// load (sizes applied, hidden rows and columns skipped, texts only) and the
// paste position; the rest is the block. A block that does not read whole
// must leave every cell as it was; a crash, a sanitizer report or an
// exception is a fault. What loads is saved again and must load again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzGrid.h"
#include "grid/RivaZarov.h"
#include "grid/data/CellBlocks.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

namespace {

std::vector<std::uint8_t> Sheet(velt::TVeltGrid& Grid) {
  plat::TMemoryStream S;
  Grid.SaveCellsToStream(0, 0, Grid.GetRows(), Grid.GetCols(), &S);
  return fuzzgrid::Bytes(S);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static velt::TVeltGrid* Grid = fuzzgrid::MakeGrid();
  static int Run = 0;
  ++Run;
  if (Size < 1) return 0;
  // A fresh sheet of 6 x 5 with a hidden row and a text.
  Grid->SetRows(6 + Run % 2);
  Grid->SetCols(5 + Run % 2);
  Grid->Cells(0, 0)->SetText(u"before");
  Grid->SetRowHeight(2, 0);
  const int Mode = Data[0] & 3, Row = (Data[0] >> 2) & 7, Col = (Data[0] >> 5) & 7;
  std::vector<std::uint8_t> Block(Data + 1, Data + Size);
  velt::TCellBlock Parsed;
  const bool Whole = velt::TCellBlock::Parse(Block, Parsed, Mode == 3);
  const std::vector<std::uint8_t> Before = Sheet(*Grid);
  plat::TMemoryStream Input;
  if (!Block.empty()) Input.WriteBuffer(Block.data(), static_cast<std::int64_t>(Block.size()));
  Input.SetPosition(0);
  if (Mode == 3)
    Grid->LoadCellsFromStream_OnlyText(&Input, Row, Col);
  else
    Grid->LoadCellsFromStream(&Input, Row, Col, Mode == 1, Mode == 2);
  if (!Whole && Sheet(*Grid) != Before) __builtin_trap();  // a bad block changed the sheet
  // The sheet as it is now saves and loads again.
  plat::TMemoryStream Again;
  Grid->SaveCellsToStream(0, 0, Grid->GetRows(), Grid->GetCols(), &Again);
  velt::TCellBlock Reread;
  std::vector<std::uint8_t> Saved = Sheet(*Grid);
  if (!velt::TCellBlock::Parse(Saved, Reread, false)) __builtin_trap();
  return 0;
}
