#pragma once
// The least data-aware controls the blob viewer and the grid need: a memo
// showing a memo field's text and an image showing a graphic field's
// bitmap, each bound by a data source and a field name through a field data
// link; and the lookup list, the records of a data set to choose a key from.

#include <functional>
#include <memory>

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/stdctrls/StdCtrls.h"

namespace plat {

// A link to one field of the data source's data set, found by name when the
// link turns active or the field name changes.
class TFieldDataLink : public TDataLink {
 public:
  const UnicodeString& GetFieldName() const { return FFieldName; }
  void SetFieldName(const UnicodeString& Value);
  TField* GetField() const { return FField; }
  // The control shows the field's current value.
  std::function<void()> OnDataChange;

 protected:
  void ActiveChanged() override { UpdateField(); }
  void LayoutChanged() override { UpdateField(); }
  void RecordChanged(TField* Field) override;

 private:
  void UpdateField();
  UnicodeString FFieldName;
  TField* FField = nullptr;
};

class TDBMemo : public TCustomMemo {
 public:
  explicit TDBMemo(TComponent* AOwner);
  ~TDBMemo() override;
  TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
  void SetDataSource(TDataSource* Value) { FDataLink->SetDataSource(Value); }
  const UnicodeString& GetDataField() const { return FDataLink->GetFieldName(); }
  void SetDataField(const UnicodeString& Value) { FDataLink->SetFieldName(Value); }
  TField* GetField() const { return FDataLink->GetField(); }

 private:
  void LoadMemo();
  std::unique_ptr<TFieldDataLink> FDataLink;
};

// Shows the field's bytes as a bitmap (after the database graphic header,
// when it has one); an empty or undecodable field shows nothing.
class TDBImage : public TCustomControl {
 public:
  explicit TDBImage(TComponent* AOwner);
  ~TDBImage() override;
  TDataSource* GetDataSource() const { return FDataLink->GetDataSource(); }
  void SetDataSource(TDataSource* Value) { FDataLink->SetDataSource(Value); }
  const UnicodeString& GetDataField() const { return FDataLink->GetFieldName(); }
  void SetDataField(const UnicodeString& Value) { FDataLink->SetFieldName(Value); }
  TField* GetField() const { return FDataLink->GetField(); }
  TPicture* GetPicture() const { return FPicture.get(); }

 protected:
  void Paint() override;

 private:
  void LoadPicture();
  std::unique_ptr<TFieldDataLink> FDataLink;
  std::unique_ptr<TPicture> FPicture;
};

// A list of the records of the list source's data set, one row per record
// showing its ListField's text; KeyField names the field whose value
// identifies a record. Choosing a row (keys, mouse) makes that record's key
// the KeyValue; setting KeyValue selects the row of the record that holds
// it, or none when no record does (the value is kept). The rows are read
// again when the list source, key field or list field change and when the
// data set opens, closes or changes; the data set's cursor never moves.
// Without an open data set, or with a key or list field it does not have,
// the list is empty. KeyField may name several fields ("A;B"): a record's
// key is then their values, in order (KeyValues).
class TDBLookupListBox : public TCustomListBox {
 public:
  explicit TDBLookupListBox(TComponent* AOwner);
  ~TDBLookupListBox() override;

  TDataSource* GetListSource() const;
  void SetListSource(TDataSource* Value);
  const UnicodeString& GetKeyField() const { return FKeyField; }
  void SetKeyField(const UnicodeString& Value);
  const UnicodeString& GetListField() const { return FListField; }
  void SetListField(const UnicodeString& Value);
  // The chosen record's key; Null when none was chosen or set. With
  // several key fields, the first one's value (KeyValues has them all).
  Variant GetKeyValue();
  void SetKeyValue(const Variant& Value);
  // The chosen record's key, one value per key field; empty when none was
  // chosen or set. A key with a Null (or missing) value chooses nothing.
  std::vector<Variant> GetKeyValues();
  void SetKeyValues(const std::vector<Variant>& Values);
  // The rows shown at a time: the list's client height is RowCount rows.
  int GetRowCount() const { return FRowCount; }
  void SetRowCount(int Value);
  // The list source's data set is open and has the key and list fields.
  bool GetListActive() const { return FListActive; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  class TListSourceLink;
  friend class TListSourceLink;
  // Reads the rows from the data set (or empties the list).
  void ReadRows();
  void SelectKey();
  std::unique_ptr<TListSourceLink> FListLink;
  UnicodeString FKeyField;
  UnicodeString FListField;
  std::vector<Variant> FKeyValue;            // empty for Null
  std::vector<std::vector<Variant>> FKeys;  // the key of each row
  int FRowCount = 7;
  bool FListActive = false;
};

}  // namespace plat
