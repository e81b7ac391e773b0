/*
 * Tells an adapter when a style object takes it, swaps it for another or is destroyed.
 */
#include "grid/CellData.h"

namespace velt {

TCellData::~TCellData() {
  if (FAdapter) FAdapter->DetachCellData();
}

void TCellData::SetCellDataAdapter(ICellDataAdapterRef Value) {
  if (FAdapter) FAdapter->DetachCellData();
  FAdapter = std::move(Value);
  if (FAdapter) FAdapter->AttachCellData(this);
}

}  // namespace velt
