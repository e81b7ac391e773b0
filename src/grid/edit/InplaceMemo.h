#pragma once
// The memo in-place editor of ctMemo cells and its grid-bound base.

#include "grid/edit/InplaceMultiLine.h"
#include "platform/stdctrls/StdCtrls.h"

namespace velt {

// A plain multi-line edit bound to a grid, without editing logic of its
// own: no 3D look, no tab stop, no double buffering.
class TBaseMemo : public plat::TCustomMemo {
 public:
  explicit TBaseMemo(plat::TComponent* AOwner);
  void SetGrid(TCustomVeltGrid* Grid) { FGrid = Grid; }
  TCustomVeltGrid* GetGrid() const { return FGrid; }
  using plat::TCustomMemo::SetScrollBars;

 protected:
  TCustomVeltGrid* FGrid = nullptr;
  bool FInUsing = false;
  bool FNew = false;
  bool FSelfCreate = false;
};

// Edits a memo cell: the text comes from the grid's edit text of the cell;
// Enter breaks the line and the arrow keys move the caret.
class TInplaceMemo : public TInplaceMultiLine<TBaseMemo> {
 public:
  explicit TInplaceMemo(plat::TComponent* AOwner) : TInplaceMultiLine<TBaseMemo>(AOwner) {}
  // Loads the bound cell's text (the cell is created when absent).
  void UpdateContents() override;
};

}  // namespace velt
