// The merged-area owners and the row buckets of their areas.

#include "grid/MergeIndex.h"

#include <algorithm>
#include <iterator>

#include "platform/system/Exceptions.h"

namespace velt {

namespace {
[[noreturn]] void IndexError(int Index) { throw plat::EListError(FormatListMessage(SListIndexError, Index)); }
}  // namespace

TCellInfo* TMergeIndex::Get(int Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  return FList[static_cast<size_t>(Index)];
}

TObjList* TMergeIndex::View() const {
  if (!FView) FView = std::make_unique<TObjList>();
  FView->Clear();
  FView->SetCapacity(GetCount());
  for (TCellInfo* Owner : FList) FView->Add(Owner);
  return FView.get();
}

int TMergeIndex::IndexOf(void* Owner) const {
  if (!Contains(static_cast<TCellInfo*>(Owner))) return -1;
  auto It = std::find(FList.begin(), FList.end(), static_cast<TCellInfo*>(Owner));
  return static_cast<int>(It - FList.begin());
}

void TMergeIndex::Add(TCellInfo* Owner) {
  if (!Owner || !FMembers.insert(Owner).second) return;
  FList.push_back(Owner);
  File(Owner);
}

void TMergeIndex::Remove(TCellInfo* Owner) {
  if (!Owner || FMembers.erase(Owner) == 0) return;
  // Owners leave mostly from the end (the newest areas), so search there.
  auto It = std::find(FList.rbegin(), FList.rend(), Owner);
  if (It != FList.rend()) FList.erase(std::next(It).base());
}

void TMergeIndex::Delete(int Index) {
  TCellInfo* Owner = Get(Index);
  FList.erase(FList.begin() + Index);
  FMembers.erase(Owner);  // Add lists an owner once
}

void TMergeIndex::Clear() {
  FList.clear();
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
  for (TCellInfo* Owner : FList) File(Owner);
}

}  // namespace velt
