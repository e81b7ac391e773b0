#pragma once
// TInnerPanel: a heading panel of the grid. Kind 1 shows the row headings
// (the grid's FLeftPanel), kind 0 the column headings with the corner cell
// (FTopPanel). The grid sets its parent, position and size.
//
// Least form: a windowed control that the grid places and invalidates; the
// heading painting, sort glyphs, filter menus and mouse handling come with
// the interaction work.
// TODO(stdctrls): derive from the standard controls' TPanel once it lands.

#include "platform/windows/Controls.h"

namespace velt {

class TCustomVeltGrid;

class TInnerPanel : public plat::TCustomControl {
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

 protected:
  void Paint() override;

 private:
  TCustomVeltGrid* FGrid;
  int FKind;
  int FInvalidateCount = 0;
};

}  // namespace velt
