#pragma once
// The grid's list of merged-area owners with an index of their areas: the
// owners in the order they were listed, a membership set, and buckets of
// rows that answer "which areas touch this rectangle" without a scan of all
// areas. The index holds its list: every change goes through Add, Remove,
// Delete and Clear, so list, set and buckets always agree; readers that want
// a TObjList get a copy (View) whose changes reach nothing here. Nothing
// here needs a window.

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/ObjList.h"
#include "grid/GridTypes.h"

namespace velt {

class TCellInfo;

class TMergeIndex {
 public:
  // The live area of an owner (its rows and columns, inclusive).
  using TAreaOf = std::function<TCellArea(TCellInfo* Owner)>;
  explicit TMergeIndex(TAreaOf AreaOf) : FAreaOf(std::move(AreaOf)) {}
  TMergeIndex(const TMergeIndex&) = delete;
  TMergeIndex& operator=(const TMergeIndex&) = delete;

  // The number of owners and the owner at position Index (0 .. count - 1;
  // another index raises EListError like a list's).
  int GetCount() const { return static_cast<int>(FList.size()); }
  TCellInfo* Get(int Index) const;
  // The owners in list order as a TObjList, copied afresh at each call:
  // changing the copy changes neither the list nor the index.
  TObjList* View() const;

  // Whether Owner is listed (constant time).
  bool Contains(TCellInfo* Owner) const { return FMembers.count(Owner) != 0; }
  // The position of Owner in the list, -1 when not listed.
  int IndexOf(void* Owner) const;
  // Lists Owner at the end when it is not listed yet, filed at its area.
  void Add(TCellInfo* Owner);
  // Removes Owner (nothing when not listed).
  void Remove(TCellInfo* Owner);
  // Removes the owner at position Index (another index raises EListError).
  void Delete(int Index);
  void Clear();

  // Owner's area changed through its own setter: it is filed anew.
  void Touch(TCellInfo* Owner);
  // Areas moved or changed behind the index's back (a structure edit): the
  // index is rebuilt from the live areas at the next query.
  void Moved() { FStale = true; }

  // Calls Visit(Owner, Area) for every listed owner whose live area touches
  // A (shares a position with it); an owner may be visited more than once.
  template <class F>
  void ForEachTouching(const TCellArea& A, F&& Visit) {
    if (FStale) Rebuild();
    auto Check = [&](const TEntry& E) {
      if (!Touches(E.Area, A) || !Contains(E.Owner)) return;
      TCellArea Live = FAreaOf(E.Owner);
      if (!SameArea(Live, E.Area)) return;  // refiled since; the newer entry counts
      Visit(E.Owner, Live);
    };
    for (const TEntry& E : FTall) Check(E);
    if (A.Row2 < A.Row1) return;
    const int First = std::max(A.Row1, 0) / BucketRows, Last = std::max(A.Row2, 0) / BucketRows;
    if (static_cast<size_t>(Last - First) < FBuckets.size()) {
      for (int B = First; B <= Last; ++B)
        if (auto It = FBuckets.find(B); It != FBuckets.end())
          for (const TEntry& E : It->second) Check(E);
    } else {
      for (const auto& [Key, Bucket] : FBuckets)
        if (Key >= First && Key <= Last)
          for (const TEntry& E : Bucket) Check(E);
    }
  }

  static bool Touches(const TCellArea& X, const TCellArea& Y) {
    return X.Row1 <= Y.Row2 && X.Row2 >= Y.Row1 && X.Col1 <= Y.Col2 && X.Col2 >= Y.Col1;
  }
  static bool SameArea(const TCellArea& X, const TCellArea& Y) {
    return X.Row1 == Y.Row1 && X.Col1 == Y.Col1 && X.Row2 == Y.Row2 && X.Col2 == Y.Col2;
  }

 private:
  // Rows per bucket; an area taller than TallRows is kept in one list of
  // its own rather than filed into every bucket it crosses.
  static constexpr int BucketRows = 64;
  static constexpr int TallRows = BucketRows * 8;
  struct TEntry {
    TCellInfo* Owner;
    TCellArea Area;
  };
  void File(TCellInfo* Owner);
  void Rebuild();

  TAreaOf FAreaOf;
  std::vector<TCellInfo*> FList;
  mutable std::unique_ptr<TObjList> FView;
  std::unordered_set<TCellInfo*> FMembers;
  std::unordered_map<int, std::vector<TEntry>> FBuckets;
  std::vector<TEntry> FTall;
  size_t FEntries = 0;
  bool FStale = false;
};

}  // namespace velt
