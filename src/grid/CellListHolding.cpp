// The cell list's side that touches the cells it holds: a held cell knows
// the key of its row, a cell let go its row; a cell with its own automatic
// height marks its row; placing a cell in a slot; prefetching cells.

#include "grid/CellList.h"

#include "grid/CellInfo.h"

namespace velt {


void TCellList::NoteOwnAutoHeight(const TCellInfo* Cell) const {
  if (Cell && Cell->FHolder == this) MarkKey(Cell->FRowKey);
}

void TCellList::Hold(TCellInfo* Cell, int Key) const {
  Cell->FHolder = this;
  Cell->FRowKey = Key;
}

void TCellList::Release(TCellInfo* Cell, int Row) const {
  if (Cell->FHolder != this) return;
  Cell->FHolder = nullptr;
  Cell->FRowKey = Row;
}

void TCellList::Put(int Index, TCellInfo* Cell) {
  if (Index < 0 || Index >= GetCount()) return;
  const int Row = Index / FCols, Col = Index % FCols;
  TRun& Run = *FRuns[RunOf(Row)];
  const int Local = Row - Run.First;
  int Key = Run.Keys[static_cast<size_t>(Local)];
  if (Key < 0) {
    if (!Cell) return;
    Key = NewKey(&Run, Local);
  }
  TPlace& P = FPlaces[static_cast<size_t>(Key)];
  TCellInfo** Slot = SlotOf(P, Col, Cell != nullptr);
  if (!Slot) return;  // nil into an empty sparse slot
  if (FCellsFollow && *Slot && *Slot != Cell) Release(*Slot, Row);
  if (Cell || P.Slots)
    *Slot = Cell;
  else
    DropEntry(P, Col);
  if (FCellsFollow && Cell) {
    Hold(Cell, Key);
    if (const TCellRec* Rec = Cell->GetData(); Rec && Rec->Bool(TCellRec::bAutoHeight)) MarkKey(Key);
  }
}

void TCellList::Prefetch(int Row, int FirstCol, int LastCol, int Level) const {
  if (Row < 0 || Row >= FRows || FirstCol < 0 || LastCol >= FCols || FirstCol > LastCol) return;
  const int Key = KeyOf(Row);
  if (Key < 0) return;
  const TPlace& P = FPlaces[static_cast<size_t>(Key)];
  if (Level == 0) {
    __builtin_prefetch(&P);
    return;
  }
  if (Level == 1) {
    if (P.Slots) {
      __builtin_prefetch(P.Slots + FirstCol);
      __builtin_prefetch(P.Slots + LastCol);
    } else if (P.Entries) {
      __builtin_prefetch(P.Entries);
    }
    return;
  }
  // A cell's flags and text (the record pointer beside it).
  auto Fetch = [](const TCellInfo* Cell) {
    __builtin_prefetch(&Cell->FData);
    __builtin_prefetch(&Cell->FText);
  };
  if (P.Slots) {
    for (int C = FirstCol; C <= LastCol; ++C)
      if (const TCellInfo* Cell = P.Slots[C]) Fetch(Cell);
  } else {
    for (int I = 0; I < P.Count; ++I)
      if (P.Entries[I].Col >= FirstCol && P.Entries[I].Col <= LastCol) Fetch(P.Entries[I].Cell);
  }
}

}  // namespace velt
