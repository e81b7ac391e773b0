#pragma once
// The Column page of the Cell Designer: the default style and behaviour of
// the current column, written back into the current column and, with a
// block selected, every column the block spans (Col1..Col2; its rows play
// no part here).
//
// One table as data: per row its name, dispatch key, conversion, scope and
// the column's getter and setter. Scopes:
// - Block: with a block, inside one update block, the current column first
//   and then Col1..Col2 ascending (the current column again when it lies in
//   the block); without, the current column.
// - BlockNoUpdate: the same without the update block.
// - Current: the current column only.
// - None: the edit only marks the design changed (Ctl3D).
// "fieldname" sets the current column's FieldName and then runs the "name"
// and "caption" rows with the same text; "passwordchar" shows "#0" for an
// empty text. Field names stay UTF-16 throughout.

#include <vector>

#include "designer/DesignContext.h"

namespace velt {

class TVeltColumn;

enum class TColumnScope { Block, BlockNoUpdate, Current, None, FieldName };

struct TColumnRow {
  const char16_t* Name;  // the row's name (title rows are sub-rows of Title)
  const char16_t* Key;
  TRowConv Conv;
  int Lo, Hi;
  TColumnScope Scope;
  plat::Variant (*Get)(TVeltColumn& Column);
  void (*Set)(TVeltColumn& Column, const TRowValue& Value);
};

class TColumnPage {
 public:
  explicit TColumnPage(TDesignContext& Context) : C(Context) {}

  // The rows in refresh order.
  static const std::vector<TColumnRow>& Table();
  static const TColumnRow* Find(const plat::UnicodeString& Key);

  // The Column inspector's OnModify.
  void OnModify(int Item);
  // Writes every row from the column (the caller holds Updating).
  void Refresh(TVeltColumn& Column);
  // Editor of the title's Font sub-row.
  void SelColumnTitleFont(plat::TObject* Sender);
  // Editors of the Items, Graphic and Mask rows (current column and the
  // block's columns) and of the FieldName row (the body data set's fields).
  void SelColumnItems(plat::TObject* Sender);
  void SelColumnGraphic(plat::TObject* Sender);
  void SelColumnMask(plat::TObject* Sender);
  void SelFieldName(plat::TObject* Sender);

 private:
  void Apply(const TColumnRow& Row, const TRowValue& Value);
  void ReloadRow(const TColumnRow& Row);
  bool NeedColumn();
  TDesignContext& C;
};

}  // namespace velt
