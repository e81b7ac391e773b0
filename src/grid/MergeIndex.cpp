// The merged-area owners and the row buckets of their areas.

#include "grid/MergeIndex.h"

#include <algorithm>

namespace velt {

int TMergeIndex::IndexOf(void* Owner) const {
  if (!Contains(static_cast<TCellInfo*>(Owner))) return -1;
  return TObjList::IndexOf(Owner);
}

void TMergeIndex::Add(TCellInfo* Owner) {
  if (!Owner || !FMembers.insert(Owner).second) return;
  TObjList::Add(Owner);
  File(Owner);
}

void TMergeIndex::Remove(TCellInfo* Owner) {
  if (!Owner || FMembers.erase(Owner) == 0) return;
  // Owners leave mostly from the end (the newest areas), so search there.
  for (int I = GetCount() - 1; I >= 0; --I)
    if (Get(I) == Owner) {
      TObjList::Delete(I);
      break;
    }
}

void TMergeIndex::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) return TObjList::Delete(Index);  // the list's own index error
  auto* Owner = static_cast<TCellInfo*>(Get(Index));
  TObjList::Delete(Index);
  // The same owner listed twice is impossible through Add; stay exact anyway.
  if (TObjList::IndexOf(Owner) < 0) FMembers.erase(Owner);
}

void TMergeIndex::Clear() {
  TObjList::Clear();
  FMembers.clear();
  FBuckets.clear();
  FTall.clear();
  FEntries = 0;
  FStale = false;
}

void TMergeIndex::Touch(TCellInfo* Owner) {
  if (Contains(Owner) && !FStale) File(Owner);
}

void TMergeIndex::File(TCellInfo* Owner) {
  if (FStale) return;
  // Stale entries pile up as areas are refiled: past a bound the next query
  // rebuilds.
  if (FEntries > 4 * FMembers.size() + 1024) {
    FStale = true;
    return;
  }
  TCellArea A = FAreaOf(Owner);
  ++FEntries;
  if (A.Row2 - A.Row1 + 1 > TallRows || A.Row2 < A.Row1) {
    FTall.push_back(TEntry{Owner, A});
    return;
  }
  for (int B = std::max(A.Row1, 0) / BucketRows; B <= std::max(A.Row2, 0) / BucketRows; ++B)
    FBuckets[B].push_back(TEntry{Owner, A});
}

void TMergeIndex::Rebuild() {
  FStale = false;
  FBuckets.clear();
  FTall.clear();
  FEntries = 0;
  for (int I = 0; I < GetCount(); ++I) File(static_cast<TCellInfo*>(Get(I)));
}

}  // namespace velt
