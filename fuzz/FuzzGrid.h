#pragma once
// What the grid fuzz drivers share: one grid on a form of the headless host,
// made once for every input (building a grid costs far more than an input),
// and the bytes of a memory stream.

#include <cstdint>
#include <vector>

#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/Forms.h"

namespace fuzzgrid {

inline velt::TVeltGrid* MakeGrid() {
  plat::HeadlessHost::Use();
  auto* Form = new plat::TForm(nullptr);
  auto* Grid = new velt::TVeltGrid(Form);
  Grid->SetParent(Form);
  return Grid;
}

inline std::vector<std::uint8_t> Bytes(plat::TMemoryStream& S) {
  auto* P = static_cast<const std::uint8_t*>(S.GetMemory());
  return std::vector<std::uint8_t>(P, P + S.GetSize());
}

}  // namespace fuzzgrid
