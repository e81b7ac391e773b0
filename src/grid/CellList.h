#pragma once
// TCellList: the grid's row-major array of cell slots; TVeltStrings: the
// grid unit's string list.

#include "foundation/ObjList.h"
#include "platform/classes/Strings.h"

namespace velt {

class TCellInfo;

// One slot per grid position: the slot of (row, col) has the index
// row x column count + col. A slot holds a TCellInfo or nil; a nil slot is
// a position drawn entirely from its column's defaults. The list does not
// own its cells: the grid frees them, and keeps Count equal to rows x
// columns.
class TCellList : public TObjList {
 public:
  // The cell in slot Index, or nil for an empty slot or an Index outside
  // 0..Count-1 (never an error).
  TCellInfo* Get(int Index) {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return static_cast<TCellInfo*>(TObjList::Get(Index));
  }
  void Put(int Index, TCellInfo* Cell) { TObjList::Put(Index, Cell); }
};

// The string list of cell items, column items and column titles.
class TVeltStrings : public plat::TStringList {};

}  // namespace velt
