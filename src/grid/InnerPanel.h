#pragma once
// TInnerPanel: a heading panel of the grid. Kind 1 shows the row headings
// (the grid's FLeftPanel), kind 0 the column headings with the corner cell
// (FTopPanel). The grid sets its parent, position and size, and calls the
// one-heading painters while it paints its cells.
//
// The panels paint their headings through DrawHeaderFace; the pressed look,
// sort glyphs, filter buttons and mouse handling of the interaction work
// join them in place.

#include "platform/graphics/Bitmap.h"
#include "platform/windows/ExtCtrls.h"

namespace velt {

class TCustomVeltGrid;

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
  void DrawTopCell(int ACol);
  void DrawLeftCell(int ARow);
  void DrawLastCol(bool Flag);
  void DrawLastRow();
  void DrawLeftTopCorner();
  void DrawTopButtonDown();
  void DrawLeftButtonDown();
  // The heading rectangle of a column (row) in panel coordinates.
  plat::TRect TopCellRect(int ACol) const;
  plat::TRect LeftCellRect(int ARow) const;
  bool WholeColSelected(int ACol) const;
  bool WholeRowSelected(int ARow) const;
  // Whether a heading is drawn bold: Kind 1 rows, 2 columns.
  bool BoldText(int ARow, int ACol, int Kind) const;

  bool FDowned = false;
  int FDownRow = -1;
  int FDownCol = -1;

 protected:
  void Paint() override;

 private:
  // The panel's canvas when it can draw now, else nil.
  plat::TCanvas* DrawCanvas();
  // Fills R (panel coordinates) with the band's backdrop.
  void FillBackdrop(plat::TCanvas* C, const plat::TRect& R);
  TCustomVeltGrid* FGrid;
  int FKind;
  int FInvalidateCount = 0;
};

// The face of one heading cell or panel, on Canvas at Rect (coordinates of
// Control): the fill (the dark selected fill, or the grid's title backdrop
// painted by OnDrawTitle), the glyphs, the edge lines and the caption. A
// SkipColor other than -1 that equals the fill leaves the background alone.
void DrawHeaderFace(TCustomVeltGrid* Grid, plat::TControl* Control, plat::TCanvas* Canvas, plat::TColor SkipColor,
                    bool UpperLight, bool Selected, plat::TBitmap* Glyph, plat::TColor FillColor,
                    plat::TBitmap* SecondGlyph, plat::TFont* Font, plat::TAlignment Alignment, int Unused,
                    bool BottomAligned, const plat::UnicodeString& Caption, const plat::TRect& Rect,
                    plat::TColor LineColor);

}  // namespace velt
