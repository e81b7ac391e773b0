#pragma once
// The column layout store: the widths of a grid's columns kept in an INI
// file section or under a registry key, one value "Col<index>" each.

#include "grid/GridTypes.h"
#include "platform/system/UString.h"

namespace velt {

class TCustomVeltGrid;

class TColumnLayout {
 public:
  explicit TColumnLayout(TCustomVeltGrid& Grid) : G(Grid) {}
  // Erases the section and writes the pixel width of every column; the
  // store's exception when it cannot be written (the old file stays).
  void Save(const plat::UnicodeString& Path, const plat::UnicodeString& Section, TLocation Location);
  // Sets every column's width from the section inside an update block. A
  // value that is missing, no integer, negative or beyond the largest width
  // leaves that column; values of columns the grid lacks are ignored.
  void Load(const plat::UnicodeString& Path, const plat::UnicodeString& Section, TLocation Location);

  // The largest width a stored value may set.
  static constexpr int MaxWidth = 32767;

 private:
  TCustomVeltGrid& G;
};

}  // namespace velt
