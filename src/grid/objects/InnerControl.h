#pragma once
// TInnerControl: the anchor that ties a windowed control (a user control or
// a chart's control) to a grid cell, and the placing rules it shares with
// the grid's OLE containers.

#include <functional>
#include <memory>

#include "platform/windows/Controls.h"

namespace velt {

class TCustomVeltGrid;

// The anchor of one control: the cell (FRow, FCol; -1, -1 over no cell) and
// the offset (X, Y) of the control's top-left corner from the cell's
// top-left corner. While it lives the control's messages run through the
// anchor: a press on the control takes the grid's current cell away, the
// control's border sizes it and (with Ctrl) its body moves it unless
// FFixPosSize is set, and every move the user makes re-anchors it to the
// cell under its new corner.
class TInnerControl {
 public:
  // Anchors Control to (ARow, ACol) with offset (0, 0): the grid becomes the
  // control's parent (with the grid's automatic anchoring held off), the
  // control is placed, receives the focus when it can take it, and its
  // window procedure is chained.
  TInnerControl(TCustomVeltGrid* Grid, plat::TWinControl* Control, int ARow, int ACol);
  // Anchors Control to the cell under the grid client point P with P's
  // offset from that cell (-1, -1 and no offset over no cell); the grid
  // becomes the parent only when it is not already.
  TInnerControl(TCustomVeltGrid* Grid, plat::TWinControl* Control, const plat::TPoint& P);
  // Gives the control its own window procedure back.
  ~TInnerControl();
  TInnerControl(const TInnerControl&) = delete;
  TInnerControl& operator=(const TInnerControl&) = delete;

  // Places the control over its anchor cell plus the offset; an anchor cell
  // outside the grid re-anchors the control where it stands.
  void SetPosition();

  int FRow = -1;
  int FCol = -1;
  int X = 0;
  int Y = 0;
  TCustomVeltGrid* FGrid = nullptr;
  plat::TWinControl* FControl = nullptr;
  std::function<void(plat::TMessage&)> FWinMethod;
  bool FUpdating = false;
  bool FFixPosSize = false;

 private:
  void Attach(bool Parent);
  void Msg(plat::TMessage& Message);
  // Cleared when the anchor goes, so that a message handler that frees the
  // anchor does not return into it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The placing rules of anchored controls and OLE containers (AnchoredControls.cpp).
namespace anchor {
// Re-anchors Control to the cell under its top-left corner: (Row, Col) and
// the offset (X, Y), or -1, -1 and no offset over no cell.
void Reanchor(TCustomVeltGrid* Grid, plat::TWinControl* Control, int& Row, int& Col, int& X, int& Y);
// Places Control at its anchor cell plus (X, Y) with Updating set around the
// move: at the bottom of the z-order, shown when visible; a cell outside the
// grid re-anchors it where it stands instead.
void Place(TCustomVeltGrid* Grid, plat::TWinControl* Control, int& Row, int& Col, int& X, int& Y, bool& Updating);
// The user's border and (Ctrl) body hit test of an unfixed object.
plat::LRESULT HitTest(plat::TWinControl* Control, const plat::TMessage& Message);
}  // namespace anchor

}  // namespace velt
