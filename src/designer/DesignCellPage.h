#pragma once
// The Cell page of the Cell Designer: every property of the grid's current
// cell, written back into the current cell and the selection block.
//
// The page is one table: per row its name, its dispatch key, how its value
// converts, the shape of its write and the cell's getter and setter. The
// dispatcher finds the key, converts (a value the property cannot take
// raises before anything changes, and the inspector puts the old text
// back), marks the design changed, writes, and shows in the row what the
// current cell now holds (a span the cell clamped, a count it ignored).
//
// Shapes of a write:
// - Locked: with a block, inside one update block (one repaint), the
//   current cell and then every block cell row by row; without, the
//   current cell.
// - Unlocked: the same without the update block.
// - CellThenBlock: the current cell, then every block cell; no update block.
// - CellOnly: the current cell only.
// - ImageIndex: Locked, with the update block only while the grid has an
//   image list.
// Block cells are fetched by position for each write (Cells creates them),
// so a setter's repaint cannot leave a stale cell behind.

#include <vector>

#include "designer/DesignContext.h"

namespace velt {

class TCellInfo;

enum class TCellShape { Locked, Unlocked, CellThenBlock, CellOnly, ImageIndex, Password };

struct TCellRow {
  const char16_t* Name;  // the row's name as the page shows it
  const char16_t* Key;   // dispatch key (nullptr: the row is refreshed only)
  TRowConv Conv;
  int Lo, Hi;            // the ordinals an Enum row takes
  TCellShape Shape;
  plat::Variant (*Get)(TCellInfo& Cell);
  void (*Set)(TCellInfo& Cell, const TRowValue& Value);
};

class TCellPage {
 public:
  explicit TCellPage(TDesignContext& Context) : C(Context) {}

  // The rows in refresh order.
  static const std::vector<TCellRow>& Table();
  // The row of a dispatch key, nullptr when none.
  static const TCellRow* Find(const plat::UnicodeString& Key);

  // The Cell inspector's OnModify: row Item was edited.
  void OnModify(int Item);
  // Writes every row from Source (the caller holds Updating).
  void Refresh(TCellInfo& Source);
  // Editor of the Font row: the font dialog on the current cell's font,
  // applied to the current cell and the block.
  void SelFont(plat::TObject* Sender);
  // Editors of the Graphic, Items and Mask rows (current cell and block)
  // and of the FieldName row (the current cell, from the grid's master
  // data set's fields).
  void SelGraphic(plat::TObject* Sender);
  void SelItems(plat::TObject* Sender);
  void SelMask(plat::TObject* Sender);
  void SelCellFieldName(plat::TObject* Sender);

 private:
  void Apply(const TCellRow& Row, const TRowValue& Value);
  void ApplyPassword(const TRowValue& Value);
  void ReloadRow(const TCellRow& Row);
  bool NeedCell();
  TDesignContext& C;
};

}  // namespace velt
