#pragma once
// The Cell Designer's page mechanism: the four pages over one context,
// their catalogues and wiring, the refresh of the Cell and Column pages
// from the current cell, the object caption above the pages, the sizes of
// the owner-drawn enumeration items and the compound rows that open into
// sub-rows and close again.
//
// Refresh (AfterSelectCell): under Updating, the Cell page is written from
// the current cell, or, for a position without a cell object, from a
// temporary cell made for the current position and freed on every path,
// so viewing a position creates no cell object; then the size edits and
// the Column page from the current column.
//
// Compound rows: a click on a closed one inserts its sub-rows directly
// below it (filled from the page's source: the current cell, a temporary
// cell, the current column, the grid or the printer); a click on an open
// one removes its own sub-rows, recognised by name, and nothing else.

#include <memory>

#include "designer/DesignCellPage.h"
#include "designer/DesignColumnPage.h"
#include "designer/DesignContext.h"
#include "designer/DesignGridPage.h"
#include "designer/DesignReportPage.h"

namespace plat {
class TComboBox;
class TEdit;
}  // namespace plat

namespace velt {

class TfrmInspForm;

class TDesignPages {
 public:
  explicit TDesignPages(TDesignContext& Context);

  TCellPage Cell;
  TColumnPage Column;
  TGridPage GridPage;
  TReportPage Report;

  // Fills the four inspectors with their catalogues and wires their
  // dispatchers, editors, compound rows and item sizes.
  void FillPages();

  // The grid's OnAfterSelectCell: reloads the object caption, the Cell and
  // Column pages and the size edits.
  void AfterSelectCell(int Row, int Col);
  // The grid's OnUpdateData: unless a page edit is being dispatched,
  // reloads as AfterSelectCell; marks the design changed.
  void UpdateData(int Row, int Col);
  // The object caption: "Cells(row,col)" on the Cell tab, "Columns(col)"
  // on the Column tab, nothing on the others.
  void UpdateObject();

  // The inspectors' OnClickSetsPropEvent.
  void OnClickSetsProp(plat::TObject* Sender, int Index, const plat::UnicodeString& Name, TSetsState& State);
  // Sizes of the owner-drawn enumeration items (BiasDirection 22 x 26,
  // line styles 50 x 22, BrushStyle 30 x 30, Cursor 30 x 32); other rows
  // keep theirs.
  static void OnGetItemHeight(plat::TObject* Sender, const plat::UnicodeString& PropName, int& ItemHeight,
                              int& ItemWidth);
  // Draws item Index of an owner-drawn list (the rows above): its picture,
  // inverted when focused, its background-coloured pixels in the canvas's
  // brush; DrawWidth becomes the picture's width + 2. Other rows are left
  // to the inspector.
  void OnDrawItem(plat::TObject* Sender, plat::TCanvas* Canvas, const plat::UnicodeString& PropName, TProp* P,
                  int Index, bool Focused, plat::TRect Rect, int& DrawWidth);
  // The number of sub-rows of a compound row of a page's inspector (0 when
  // the name is none of that page's).
  int SubRowCount(TInspector* Page, const plat::UnicodeString& Name) const;

  // Optional parts of the window the refresh writes.
  TfrmInspForm* InspForm = nullptr;
  plat::TEdit* RowHeightEdit = nullptr;
  plat::TEdit* ColWidthEdit = nullptr;

 private:
  void RefreshSizeEdits();
  TDesignContext& C;
};

}  // namespace velt
