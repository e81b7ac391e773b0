#pragma once
// The rich-text in-place editor of ctRichEdit cells and its grid-bound
// base, which the grid also uses to render rich-text cells off screen.

#include "controls/RichEdit.h"
#include "grid/edit/InplaceMultiLine.h"
#include "platform/classes/Interfaces.h"

namespace velt {

class TInplaceRichEdit;

// The optional adapter of the rich-text editor.
struct IRichEditAdapter : public virtual plat::IInterface {
  virtual void AttachRichEdit(TInplaceRichEdit* RichEdit) = 0;
  virtual void DetachRichEdit() = 0;
};
using IRichEditAdapterRef = plat::TInterfaceRef<IRichEditAdapter>;

// A rich edit bound to a grid, without editing logic of its own: vertical
// scroll bar, no 3D look, no tab stop, no double buffering.
class TBaseRichEdit : public TVeltRichEdit {
 public:
  explicit TBaseRichEdit(plat::TComponent* AOwner);
  void SetGrid(TCustomVeltGrid* Grid) { FGrid = Grid; }
  TCustomVeltGrid* GetGrid() const { return FGrid; }

 protected:
  TCustomVeltGrid* FGrid = nullptr;
  bool FInUsing = false;
  bool FNew = false;
  bool FSelfCreate = false;
};

// Edits a rich-text cell: loads the cell's rich text, lays out its lines
// with the grid's rich-text line spacing, and gives the grid its content
// back when the edit is committed.
class TInplaceRichEdit : public TInplaceMultiLine<TBaseRichEdit> {
 public:
  explicit TInplaceRichEdit(plat::TComponent* AOwner) : TInplaceMultiLine<TBaseRichEdit>(AOwner) {}
  // Loads the bound cell's rich text (empty without one or when it does
  // not read; the cell is created when absent).
  void UpdateContents() override;
  // The formatting rectangle: left 2, top 2, right Width - 2, bottom Height.
  void BoundsChanged() override;
  // Detaches the old adapter and attaches the new one with this editor.
  void SetRichEditAdapter(IRichEditAdapterRef Adapter);
  IRichEditAdapter* GetRichEditAdapter() const { return FRichEditAdapter.Get(); }
  // Every paragraph takes the grid's line spacing: exactly that many twips,
  // or single spacing for 0; the selection is kept. Also after each move.
  void ApplyLineSpacing();

 protected:
  void AfterMove() override { ApplyLineSpacing(); }

 private:
  IRichEditAdapterRef FRichEditAdapter;
};

}  // namespace velt
