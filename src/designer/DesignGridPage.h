#pragma once
// The Grid page of the Cell Designer: the designer grid's own settings
// (margins, spaces, colours, counts, bands, ranges, units) and its thirty-
// two options. It needs no current cell and marks the design changed on
// every edit. UpdateGridProperty loads every row from the grid, the
// thirty-two option rows included.
//
// Tables as data: the plain rows (name, key, conversion, getter, setter)
// and the options (each reached by its short key, "shadow", and its full
// one, "vgoshadow"). "cols" and "rows" ask first, because a new count
// clears the grid; "unittype" reloads the Cell, Column and Grid pages.

#include <vector>

#include "designer/DesignContext.h"

namespace velt {

struct TGridRow {
  const char16_t* Name;
  const char16_t* Key;
  TRowConv Conv;
  int Lo, Hi;
  plat::Variant (*Get)(TCustomVeltGrid& Grid);  // nullptr: the row is not loaded
  void (*Set)(TCustomVeltGrid& Grid, const TRowValue& Value);
};

struct TGridOptionRow {
  const char16_t* Name;   // "vgoShadow"
  const char16_t* Short;  // "shadow"
  int Bit;
};

class TGridPage {
 public:
  explicit TGridPage(TDesignContext& Context) : C(Context) {}

  static const std::vector<TGridRow>& Table();
  static const std::vector<TGridOptionRow>& Options();

  // The Grid inspector's OnModify.
  void OnModify(int Item);
  // Loads every row from the grid under Updating, then ItemsChanged.
  void UpdateGridProperty();
  // The first numeric row whose value the grid's document cannot hold,
  // described for a message; empty when every row fits.
  static plat::UnicodeString Unfit(const TCustomVeltGrid& Grid);
  // Editor of the Font row.
  void SelGridFont(plat::TObject* Sender);
  // The picture editor on the grid's background and scroll-bar skins.
  void SelBackGroundGraphic(plat::TObject* Sender);
  void SelScroll16Bitmap(plat::TObject* Sender);
  void SelScroll18Bitmap(plat::TObject* Sender);

  // Run after a change of unit (the designer reloads its Cell and Column
  // pages from the current cell).
  std::function<void()> OnUnitChanged;

 private:
  void ChangeCount(const TGridRow& Row, const TRowValue& Value);
  // The picture is read from the grid again after the editor closes.
  void SelPicture(plat::TPicture* (TCustomVeltGrid::*Target)() const);
  TDesignContext& C;
};

}  // namespace velt
