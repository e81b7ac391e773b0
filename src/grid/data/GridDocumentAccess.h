#pragma once
// The fields and internal steps of the grid that its documents store and
// restore; only the document classes of this folder use it. The grid
// befriends this class and nothing else of them.

#include <vector>

#include "grid/VeltGrid.h"
#include "grid/GridAxis.h"
#include "grid/data/GridDocument.h"

namespace velt {

class TGridDocumentAccess {
 public:
  using G = TCustomVeltGrid;
  static TGridDocumentState& State(G& Grid);
  static TRowAxis& RowInfos(G& Grid) { return *Grid.FRowAxis; }
  static int& TitleRows(G& Grid) { return Grid.FTitleRows; }
  static int& FooterRows(G& Grid) { return Grid.FFooterRows; }
  static TObjList* OleObjects(G& Grid) { return Grid.FOleObjectList.get(); }
  static TObjList* Charts(G& Grid) { return Grid.FChartList.get(); }
  static TNameList* NameList(G& Grid) { return Grid.FNameList.get(); }
  static TNameList* ColumnNameList(G& Grid) { return Grid.FColumnNameList.get(); }
  static plat::TDataSource*& DataSource(G& Grid) { return Grid.FDataSource; }
  static TObjList* AutoHeightRows(G& Grid) { return Grid.FAutoHeightRows.get(); }

  // Sizes the sheet for a document: empties the grid, sets the counts
  // without checks and makes Rows x Cols empty slots.
  static void Reshape(G& Grid, int Rows, int Cols);
  // The closing steps of a load: sizes, offsets, merges, panels, scroll
  // ranges and page lines.
  static void FinishLoad(G& Grid);

  // The grid properties of the block, written in their fixed order; Rows
  // is the number of rows the document holds.
  static void WriteProperties(G& Grid, plat::TStream* Block, int Rows);
  // Reads and applies the properties of a block of the given version; the
  // block may end before any property from item 20 on (older documents).
  static void ReadProperties(G& Grid, plat::TStream* Block, int Version, const std::vector<TRowInfo>* Marked,
                             const std::vector<int>* MarkedRows);
};

}  // namespace velt
