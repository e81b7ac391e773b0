#pragma once
// TInnerPanel: a heading panel of the grid. Kind 1 shows the row headings
// (the grid's FLeftPanel), kind 0 the column headings with the corner cell
// (FTopPanel). The grid sets its parent, position and size, and calls the
// one-heading painters while it paints its cells.
//
// The panels paint their headings through DrawHeaderFace, with the sort
// glyph of the sorted column and, under vgoShowFilter, a filter button on
// each column heading. A press selects whole columns (rows) or the whole
// grid from the corner, starts sizing at a border or moving a heading, a
// release sorts by the column or opens the filter menu
// (panels/PanelMouse.cpp, panels/FilterMenu.cpp).

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/Menus.h"

namespace velt {

class TCustomVeltGrid;
class TVeltColumn;
class TDragControl;

class TInnerPanel : public plat::TCustomPanel {
 public:
  TInnerPanel(TCustomVeltGrid* Grid, int Kind);
  int GetKind() const { return FKind; }
  TCustomVeltGrid* GetGrid() const { return FGrid; }
  // How many times the panel was asked to repaint (kept for tests of the
  // grid's repaint rules).
  int GetInvalidateCount() const { return FInvalidateCount; }
  void Invalidate() override;
  // Invalidates the part of Rect (grid client coordinates) that the panel
  // covers.
  void UpdatePanelRect(const plat::TRect& Rect);

  // The whole panel, as its paint message draws it.
  void PaintPanel() { Paint(); }
  // One column (row) heading; the heading of the last column (row) with the
  // band beyond it; the corner cell; the pressed heading while the panel's
  // mouse is down.
  bool DrawTopCell(int ACol);
  bool DrawLeftCell(int ARow);
  bool DrawLastCol(bool Flag);
  bool DrawLastRow();
  bool DrawLeftTopCorner();
  void DrawTopButtonDown();
  void DrawLeftButtonDown();
  // The heading rectangle of a column (row) in panel coordinates.
  plat::TRect TopCellRect(int ACol) const;
  plat::TRect LeftCellRect(int ARow) const;
  bool WholeColSelected(int ACol) const;
  bool WholeRowSelected(int ARow) const;
  // Whether a heading is drawn bold: Kind 1 rows, 2 columns.
  bool BoldText(int ARow, int ACol, int Kind) const;
  // Repaints the headings in view whose emphasis changed since the last
  // call: those the current cell and the selection made bold then and no
  // longer do, and those they make bold now.
  void RepaintEmphasis();

  // ---- Sorting (panels/PanelMouse.cpp) ----
  // Marks ACol as the sorted column in direction Asc and repaints the old
  // and new headings; nothing for a column outside the grid.
  void SortCol(int ACol, bool Asc);
  // The sort glyph of a column heading: the grid's up or down picture for
  // the sorted column under vgoSorting, else nil.
  plat::TBitmap* GetSortBmp(int ACol) const;
  // 4 under vgoShowColIndex (the letters sit low), else 0.
  int GetTextTopOff() const;
  // The filter button of a column heading (panel coordinates): the face's
  // size, its bottom-right corner 3 pixels in from the heading's right
  // edge and 3 above the band's bottom.
  plat::TRect FilterButtonRect(int ACol) const;
  plat::TBitmap* GetFilterBmp(bool Filtered, bool Down) const;

  // The index a moved heading gets when released over heading Target whose
  // midpoint is Mid, the pointer at Pointer: dragged leftwards (upwards) it
  // lands before the target left of the midpoint, else after it; dragged
  // the other way it lands before the target left of the midpoint (Target
  // - 1 once the heading has left its place), else on the target.
  static int MoveTarget(int Target, int Mid, int Pointer, bool Leftwards);

  // Creates the drag image of a heading move on first need ("ArrowRight"
  // for the row panel, "ArrowDown" for the column panel).
  void CheckDragControl();
  TDragControl* GetDragControl() const { return FDrag; }

  // ---- The automatic-filter menu (panels/FilterMenu.cpp) ----
  // Builds the filter menu on the first call: five radio items of group 1,
  // "(全部)" ... "(非空白)", whose Tag is the filter kind.
  void CreateMenus();
  // The items' click: the column is Columns[menu Tag], the kind the item's
  // Tag; the top-ten and custom kinds ask their dialog first (Cancel leaves
  // everything as it was); then the kind is stored and the grid filters.
  void ClickMenu(plat::TObject* Sender);
  // Shows the dialog of Kind 1 (top ten) or 2 (custom) for Column, loaded
  // from the column when it already has that kind; true and the column's
  // settings written back on OK. Other kinds: false, no dialog.
  // When the grid goes while the dialog shows, the dialog is cancelled and
  // the call returns false, touching nothing.
  bool GetCustomFilter(TVeltColumn* Column, int Kind);
  ~TInnerPanel() override;
  plat::TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  // True while the panel hands a press on a heading to the grid's
  // MouseDown: the point lies in the band, outside every cell.
  bool HandingPress() const { return FHandingPress; }

  // ---- Press state (FDownPoint (-1, -1) between presses) ----
  plat::TPoint FDownPoint{-1, -1};
  int FDownRow = -1;
  int FDownCol = -1;
  int FilterDownCol = -1;
  bool FDowned = false;
  plat::TPoint FMovePoint{-1, -1};
  bool FDownFilter = false;
  plat::TPoint FOldDrawPoint{-1, -1};
  plat::TPoint FCurrPoint{-1, -1};
  bool FStarted = false;

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void Paint() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseMove(plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void Click() override;
  void DblClick() override;

 private:
  // The panel's canvas when it can draw now, else nil.
  plat::TCanvas* DrawCanvas();
  // Base made bold or not in the panel's heading font, which keeps its
  // handle while the headings use the same font.
  plat::TFont* HeadingFont(plat::TFont* Base, bool Bold);
  plat::TFont FHeadingFont;
  // Fills R (panel coordinates) with the band's backdrop.
  bool FillBackdrop(plat::TCanvas* C, const plat::TRect& R);
  // Mouse helpers (panels/PanelMouse.cpp).
  bool Designing() const;
  plat::TPoint ToGrid(int X, int Y) const;
  // The column (row) whose heading holds the panel point, -1 for none.
  int HeadingAt(int X, int Y) const;
  bool StartBorderSizing(plat::TMouseButton Button, const plat::TPoint& GP);
  void PressHeading(plat::TShiftState Shift, int Index);
  // Selects columns (rows) First..Last over all rows (columns).
  void SelectWhole(int First, int Last);
  void SelectArea(int Row1, int Col1, int Row2, int Col2);
  bool DragSelect(plat::TShiftState Shift, int X, int Y);
  bool DragMove(plat::TShiftState Shift, int X, int Y);
  // Ends a heading move at the release point; true when it moved.
  bool EndMove(int X, int Y);
  // False when a handler of the size change deleted the grid.
  bool EndSizing(plat::TMouseButton Button, const plat::TPoint& GP);
  void DrawMoveLine();
  // The bold headings of this panel's kind: the current cell's span and the
  // selection's (First -1: none).
  struct TEmphasis {
    int First[2] = {-1, -1}, Last[2] = {-1, -1};
    bool Holds(int Index) const {
      for (int I = 0; I < 2; ++I)
        if (First[I] != -1 && Index >= First[I] && Index <= Last[I]) return true;
      return false;
    }
    bool operator==(const TEmphasis&) const = default;
  };
  TEmphasis Emphasis() const;
  TEmphasis FEmphasis;  // as the last RepaintEmphasis found it
  TCustomVeltGrid* FGrid;
  int FKind;
  int FInvalidateCount = 0;
  std::unique_ptr<plat::TBitmap> FFilterUpBmp, FFilterDownBmp, FFilteredUpBmp, FFilteredDownBmp;
  plat::TPopupMenu* FPopupMenu = nullptr;  // owned as a component
  // The filter dialog showing now (the dialog's own owner is the one that
  // frees it); cancelled when the panel goes.
  plat::TCustomForm* FFilterDialog = nullptr;
  TDragControl* FDrag = nullptr;            // a child window: the panel frees it
  bool FHandingPress = false;
};

// Registers the filter button faces "FilterUp", "FilterDown", "FilteredUp"
// and "FilteredDown" (once; the panels' constructor calls it).
void RegisterFilterGlyphs();

// The face of one heading cell or panel, on Canvas at Rect (coordinates of
// Control): the fill (the dark selected fill, or the grid's title backdrop
// painted by OnDrawTitle), the glyphs, the edge lines and the caption. A
// SkipColor other than -1 that equals the fill leaves the background alone.
// False when OnDrawTitle deleted the grid (and with it its panels): the
// caller ends its paint without touching either; so do the panels' Draw...
// members that answer a bool.
bool DrawHeaderFace(TCustomVeltGrid* Grid, plat::TControl* Control, plat::TCanvas* Canvas, plat::TColor SkipColor,
                    bool UpperLight, bool Selected, plat::TBitmap* Glyph, plat::TColor FillColor,
                    plat::TBitmap* SecondGlyph, plat::TFont* Font, plat::TAlignment Alignment, int Unused,
                    bool BottomAligned, const plat::UnicodeString& Caption, const plat::TRect& Rect,
                    plat::TColor LineColor);

}  // namespace velt
