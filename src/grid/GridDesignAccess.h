#pragma once
// The fields of the grid that the Cell Designer's round trip writes
// directly: the open editor flag, the designer mark, the data sources (set
// aside without the setter, so no link is torn down) and the update
// counter (raised and lowered around UpdateFields without BeginUpdate and
// EndUpdate, so no recalculation or repaint follows), the columns' user
// mark. The private ones go
// through the grid's access class.

#include "grid/GridInternals.h"
#include "grid/data/GridDataBinding.h"

namespace velt {

class TGridDesignAccess {
 public:
  static bool EditorMode(const TCustomVeltGrid& G) { return TGridInternals::EditorMode(G); }
  static void SetDesigning(TCustomVeltGrid& G, bool Value) { G.SetDesigning(Value); }
  static plat::TImageList* Images(const TCustomVeltGrid& G) { return G.GetImages(); }
  static plat::TDataSource* DataSource(const TCustomVeltGrid& G) { return G.GetDataSource(); }
  static plat::TDataSource* MasterDataSource(const TCustomVeltGrid& G) { return G.GetMasterDataSource(); }
  // Replaces the body data source field only (no link change); returns the old one.
  static plat::TDataSource* SwapDataSourceField(TCustomVeltGrid& G, plat::TDataSource* Value) {
    return G.DataBinding().SwapDataSourceField(Value);
  }
  static void RaiseUpdateCount(TCustomVeltGrid& G) { TGridInternals::RaiseUpdateCount(G); }
  static void LowerUpdateCount(TCustomVeltGrid& G) { TGridInternals::LowerUpdateCount(G); }
  static TVeltGridDataLink* DataLink(const TCustomVeltGrid& G) { return G.DataBinding().GetDataLink(); }
  // The designer's grid shows the caller's records and master fields
  // read-only: nothing reaches a data set before the design is confirmed.
  static void ShowRecordsReadOnly(TCustomVeltGrid& G) { G.DataBinding().SetRecordsReadOnly(true); }
  // Whether the columns are the user's rather than made from a data set's
  // fields: a document load always marks them so, and the round trip gives
  // each grid back the mark the other had.
  static bool& ColumnUserDefined(TCustomVeltGrid& G) { return TGridInternals::ColumnUserDefined(G); }
};

}  // namespace velt
