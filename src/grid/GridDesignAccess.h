#pragma once
// The fields of the grid that the Cell Designer's round trip writes
// directly: the open editor flag, the designer mark, the data sources (set
// aside without the setter, so no link is torn down) and the update
// counter (raised and lowered around UpdateFields without BeginUpdate and
// EndUpdate, so no recalculation or repaint follows).

#include "grid/VeltGrid.h"

namespace velt {

class TGridDesignAccess {
 public:
  static bool EditorMode(const TCustomVeltGrid& G) { return G.FEditorMode; }
  static void SetDesigning(TCustomVeltGrid& G, bool Value) { G.FDesigning = Value; }
  static plat::TImageList* Images(const TCustomVeltGrid& G) { return G.FImages; }
  static plat::TDataSource* DataSource(const TCustomVeltGrid& G) { return G.FDataSource; }
  static plat::TDataSource* MasterDataSource(const TCustomVeltGrid& G) { return G.FMasterDataSource; }
  // Replaces the body data source field only (no link change); returns the old one.
  static plat::TDataSource* SwapDataSourceField(TCustomVeltGrid& G, plat::TDataSource* Value) {
    plat::TDataSource* Old = G.FDataSource;
    G.FDataSource = Value;
    return Old;
  }
  static void RaiseUpdateCount(TCustomVeltGrid& G) { ++G.FUpdateCount; }
  static void LowerUpdateCount(TCustomVeltGrid& G) { --G.FUpdateCount; }
  static TVeltGridDataLink* DataLink(const TCustomVeltGrid& G) { return G.FDataLink.get(); }
};

}  // namespace velt
