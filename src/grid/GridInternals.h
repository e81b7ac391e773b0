#pragma once
// TGridInternals: the one door from the grid's services into its private
// state. The grid befriends this class and no service; a service that needs
// more than the grid's public members reaches it through the statics here,
// each named for what it hands out. Grouped by the service that uses them,
// so a reader sees at a glance what each service touches of the grid.

#include <memory>
#include <vector>

#include "grid/GridAxis.h"
#include "grid/VeltGrid.h"
#include "grid/MergeIndex.h"
#include "grid/StructureEdits.h"
#include "grid/VeltColumn.h"
#include "platform/db/Fields.h"

namespace velt {

class TGridDocumentState;

class TGridInternals {
 public:
  using G = TCustomVeltGrid;

  // ---- Documents (data/GridDocument*.cpp, data/GridBlock.cpp) ----
  static TGridDocumentState& State(G& Grid);
  static TRowAxis& RowInfos(G& Grid) { return Grid.RowAxis(); }
  static int& TitleRows(G& Grid) { return Grid.FTitleRows; }
  static int& FooterRows(G& Grid) { return Grid.FFooterRows; }
  static TObjList* OleObjects(G& Grid);
  static TObjList* Charts(G& Grid);
  static TNameList* NameList(G& Grid) { return Grid.FNameList.get(); }
  static TNameList* ColumnNameList(G& Grid) { return Grid.FColumnNameList.get(); }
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

  // ---- The Cell Designer's round trip (grid/GridDesignAccess.h) ----
  static bool EditorMode(const G& Grid) { return Grid.GetEditorMode(); }
  // The update counter raised and lowered without BeginUpdate and
  // EndUpdate: no recalculation or repaint follows.
  static void RaiseUpdateCount(G& Grid) { Grid.RaiseUpdateCount(); }
  static void LowerUpdateCount(G& Grid) { Grid.LowerUpdateCount(); }

  // ---- Users' events: the grid's alive flag, for services that keep it ----
  static const std::shared_ptr<bool>& AliveFlag(const G& Grid) { return Grid.FAliveFlag.Alive; }

  // ---- Formula lists (data/FormulaLists.cpp) ----
  static TObjList* FormulaList(G& Grid) { return Grid.FFormulaList.get(); }
  static TNameList* FormulaUpdatedList(G& Grid) { return Grid.FFormulaUpdatedList.get(); }
  static TNameList* RefFormulaCell(G& Grid) { return Grid.FRefFormulaCell.get(); }

  // ---- Data binding (data/GridDataBinding.cpp, data/FieldValues.cpp) ----
  static bool& ColumnUserDefined(G& Grid) { return Grid.FColumnUserDefined; }
  // The field a column is bound to, as the binding sets it.
  static plat::TField*& ColumnField(TVeltColumn* Column) { return Column->FField; }

  // ---- Clipboard and cell blocks (data/GridClipboard.cpp, data/CellBlocks.cpp) ----
  // Whether a paste leaves read-only cells alone (false while the grid's
  // own paste writes them).
  static bool& PasteReadOnly(G& Grid) { return Grid.FPasteReadOnly; }

  // ---- Sorting, grouping and the outline (data/RowSort.cpp, data/RowGrouping.cpp, data/Outline.cpp) ----
  static TMergeIndex& MergeIndex(G& Grid) { return *Grid.FMergeCells; }
  static TRowAxis& RowAxis(G& Grid) { return Grid.RowAxis(); }
  static const plat::UnicodeString& CellText(const TCellInfo* Cell) { return G::CellText(Cell); }
  static void InsertRowsAt(G& Grid, int At, int Count, bool CopyStyle, bool Append) {
    Grid.FStructure->InsertRowsAt(At, Count, CopyStyle, Append);
  }
  static void MoveRowsOrCols(G& Grid, bool Rows, int From, int Count, int To) {
    Grid.FStructure->MoveRowsOrCols(Rows, From, Count, To);
  }
  static void DropRows(G& Grid, int ARow, int Count) { Grid.FStructure->DropRows(ARow, Count); }
  // Grid.RowOrder().SetSorted(Value), for the services that do not see
  // the row order's class.
  static void SetSorted(G& Grid, bool Value);
  // ---- The data binding, for the editing session and the key table
  // (edit/EditSession.cpp, edit/KeyTable.cpp), which do not see its class:
  // each is Grid.DataBinding()'s member of the same name ----
  static plat::UnicodeString FieldTextForEdit(G& Grid, int ARow, int ACol);
  static void BeginFieldEdit(G& Grid, int ARow, int ACol);
  static void StoreEditedText(G& Grid, int ARow, int ACol, const plat::UnicodeString& Value, bool Write);
  static bool AppendRecordAtEnd(G& Grid, bool& Ended);
  static bool CancelUntouchedInsert(G& Grid, plat::WORD Key, int& ARow, int ACol);
  static plat::TField* BoundField(G& Grid, int ARow, int ACol);
  static bool RecordsReadOnly(G& Grid);
  // Whether an update block is open.
  static bool Updating(const G& Grid) { return Grid.GetUpdateCount() != 0; }

  // ---- The key table (edit/KeyTable.cpp) ----
  // The current cell, the selection and its key corner, changed through
  // their setters by the key table, the mouse, the data binding, sorting
  // and structure edits.
  static TGridViewState& View(G& Grid) { return Grid.FView; }
  // (the steps of a focus move and the flag of a move in progress:
  // Grid.Navigation(), input/GridNavigation.h)

  // ---- In-place editors: the grid's own key, mouse and focus handling ----
  static void KeyDown(G& Grid, plat::WORD& Key, plat::TShiftState Shift) { Grid.KeyDown(Key, Shift); }
  static void KeyUp(G& Grid, plat::WORD& Key, plat::TShiftState Shift) { Grid.KeyUp(Key, Shift); }
  static void KeyPress(G& Grid, plat::WideChar& Key) { Grid.KeyPress(Key); }
  static void DblClick(G& Grid) { Grid.DblClick(); }
  static bool MouseWheel(G& Grid, plat::TShiftState Shift, int Delta, plat::TPoint Pos) {
    return Grid.DoMouseWheel(Shift, Delta, Pos);
  }
};

}  // namespace velt
