#pragma once
// TOutline: the outline a grouping leaves. It expands and collapses the
// groups of header rows, keeps the closing-row markers, answers what kind a
// row is, writes the footer cells and removes the outline. The grid owns it
// and forwards its outline members here; it reaches the grid through the
// grid's public members and TGridInternals.

#include "grid/GridTypes.h"
#include "grid/SortData.h"

namespace velt {

class TCustomVeltGrid;
class TRowAxis;

class TOutline {
 public:
  explicit TOutline(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  TOutline(const TOutline&) = delete;
  TOutline& operator=(const TOutline&) = delete;

  // Expands (collapses) the group of a header row; nothing for another row,
  // a grid that is not grouped or a group already so.
  void ExpandNode(int ARow);
  void CloseNode(int ARow);
  void ExpandAllNode();
  // Only the level-1 headers stay visible.
  void CloseAllNode();
  // The current cell's header row opens or closes.
  void ClickGroupHeader();
  // Bit 0 of the row's State; false for a bad row.
  bool Expanded(int ARow) const;
  void SetRowState(int ARow, bool AExpanded);
  // Recomputes the closing-row markers (Reserved) of a header row's group,
  // nested groups included; the number of rows of the group after the
  // header.
  int SetExpandNode(int ARow);
  // Shows the rows of a header's group when Show (the contents of collapsed
  // nested groups stay hidden); the number of rows of the group after the
  // header.
  int InternalExpandNode(int ARow, bool Show);
  // Deletes every grouping row and shows every row; the rows keep their
  // grouped order and the group columns stay at the front.
  void CancelGroup();
  // Writes one footer cell of the column's formula kind over FirstRow ..
  // LastRow (Sum, Min and Max as formulas, Count and Avg as values).
  void SetFooterFormula(int ARow, int ACol, int FirstRow, int LastRow, const TFooterFormulaData& Data);
  // The row's kind; State the header's State (else 0), GroupCol the level's
  // column (else -1). 0, 0, -1 for a bad row.
  int RowType(int ARow, int& State, int& GroupCol) const;
  // Shows or hides one row of the outline as SetRowVisible does.
  void ShowOutlineRow(int ARow, bool Show);
  // The expand or collapse picture of a header row.
  void SetHeaderPicture(int ARow, bool AExpanded);

 private:
  // The grid's rows.
  TRowAxis& Axis() const;
  // The outline rows' geometry changed from ARow on.
  void OutlineChanged(int ARow);
  // The level-1 header at or above ARow (-1 when none).
  int OutlineRoot(int ARow) const;
  // The end (one past) of the group of header ARow.
  int GroupEnd(int ARow) const;
  // The first header row of the grouped area, or -1 without one; Last gets
  // the area's last row.
  int FirstOutlineHeader(int& Last) const;

  TCustomVeltGrid& FGrid;
};

}  // namespace velt
