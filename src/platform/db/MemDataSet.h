#pragma once
// TMemDataSet: a data set whose records live in memory. Field definitions
// given before Open become its fields; the records stay when the data set
// closes and reopens (EmptyDataSet removes them).

#include <vector>

#include "platform/db/DataSet.h"

namespace plat {

class TMemDataSet : public TDataSet {
 public:
  explicit TMemDataSet(TComponent* AOwner = nullptr);
  ~TMemDataSet() override;

  // A field made at Open when the data set has no fields yet.
  void AddFieldDef(const UnicodeString& Name, TFieldType DataType, int Size = 0, bool Required = false);
  void ClearFieldDefs() { FFieldDefs.clear(); }
  // Removes every record (an open data set shows the change).
  void EmptyDataSet();

  bool IsUnidirectional() const override { return FUnidirectional; }
  void SetUnidirectional(bool Value) { FUnidirectional = Value; }

 protected:
  void InternalOpen() override;
  void InternalClose() override {}
  int InternalRecordCount() const override { return static_cast<int>(FRecords.size()); }
  Variant InternalGetValue(int Index, int FieldIndex) const override;
  int InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) override;
  void InternalDelete(int Index) override;
  TBookmark InternalGetBookmark(int Index) const override;
  int InternalBookmarkIndex(const TBookmark& Bookmark) const override;

 private:
  struct TFieldDef {
    UnicodeString Name;
    TFieldType DataType;
    int Size;
    bool Required;
  };
  struct TRecord {
    Int64 Id;
    std::vector<Variant> Values;
  };
  std::vector<TFieldDef> FFieldDefs;
  std::vector<TRecord> FRecords;
  Int64 FNextId = 1;
  bool FUnidirectional = false;
};

}  // namespace plat
