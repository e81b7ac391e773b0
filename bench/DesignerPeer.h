#pragma once
// The peer of the Cell Designer's round trip: the grid's document saved
// uncompressed and loaded into another grid, twice, which is the work of the
// designer's copy in and write back without its window.

#include "grid/VeltGrid.h"
#include "platform/classes/Streams.h"

inline void SaveAndLoadTwice(velt::TVeltGrid* From, velt::TVeltGrid* To) {
  for (int Round = 0; Round < 2; ++Round) {
    plat::TMemoryStream M;
    From->SaveToStream(&M, false, true);
    M.SetPosition(0);
    To->Clear();
    To->LoadFromStream(&M);
  }
}
