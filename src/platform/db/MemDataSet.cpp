/*
 * Records live in a vector and are served by position through the Internal overrides. Opening
 * creates fields from the definitions if there are none and fits kept records to them; posting
 * then merges in only the assigned fields. Every new record takes an id from a growing counter, so
 * a bookmark still finds it after its position shifts.
 */
#include "platform/db/MemDataSet.h"

#include <algorithm>
#include <cstring>

namespace plat {

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TMemDataSet::~TMemDataSet() {
  // Closing needs this class's part, which is gone once ~TDataSet runs.
  try {
    Close();
  } catch (...) {
  }
}

void TMemDataSet::AddFieldDef(const UnicodeString& Name, TFieldType DataType, int Size, bool Required) {
  FFieldDefs.push_back(TFieldDef{Name, DataType, Size, Required});
}

void TMemDataSet::EmptyDataSet() {
  if (GetActive()) CheckBrowseMode();
  FRecords.clear();
  if (GetActive()) Refresh();
}

void TMemDataSet::InternalOpen() {
  if (DataFieldCount() == 0)
    for (const TFieldDef& d : FFieldDefs) AddField(d.Name, d.DataType, d.Size, d.Required);
  // Records kept from an earlier open may have another width: two values under three fields gain a
  // Null third, and surplus values are dropped.
  for (TRecord& r : FRecords) r.Values.resize(static_cast<std::size_t>(DataFieldCount()), Variant::MakeNull());
}

Variant TMemDataSet::InternalGetValue(int Index, int FieldIndex) const {
  const auto& values = FRecords[static_cast<std::size_t>(Index)].Values;
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(values.size())) return Variant::MakeNull();
  return values[static_cast<std::size_t>(FieldIndex)];
}

int TMemDataSet::InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) {
  // Fields not written keep what the record holds (Null for a new one).
  if (Insert) {
    // With three records, an Index of 7 appends at 3 and -1 inserts at 0.
    const int at = std::clamp(Index, 0, InternalRecordCount());
    TRecord r{FNextId++, Values};
    r.Values.resize(static_cast<std::size_t>(DataFieldCount()));
    for (std::size_t i = 0; i < r.Values.size(); ++i)
      if (!FieldAssigned(static_cast<int>(i))) r.Values[i] = Variant::MakeNull();
    FRecords.insert(FRecords.begin() + at, std::move(r));
    return at;
  }
  auto& stored = FRecords[static_cast<std::size_t>(Index)].Values;
  for (std::size_t i = 0; i < stored.size() && i < Values.size(); ++i)
    if (FieldAssigned(static_cast<int>(i))) stored[i] = Values[i];
  return Index;
}

void TMemDataSet::InternalDelete(int Index) { FRecords.erase(FRecords.begin() + Index); }

TBookmark TMemDataSet::InternalGetBookmark(int Index) const {
  TBookmark b(sizeof(Int64));
  // The id is stored because Index shifts when an earlier record is inserted or deleted.
  const Int64 id = FRecords[static_cast<std::size_t>(Index)].Id;
  std::memcpy(b.data(), &id, sizeof id);
  return b;
}

int TMemDataSet::InternalBookmarkIndex(const TBookmark& Bookmark) const {
  // A bookmark of another size, even an empty one, matches nothing, which keeps the copy below
  // within its bytes.
  if (Bookmark.size() != sizeof(Int64)) return -1;
  Int64 id = 0;
  std::memcpy(&id, Bookmark.data(), sizeof id);
  for (std::size_t i = 0; i < FRecords.size(); ++i)
    if (FRecords[i].Id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace plat
