#pragma once
// The least data-aware controls the blob viewer needs: a memo showing a memo
// field's text and an image showing a graphic field's bitmap, each bound by
// a data source and a field name through a field data link.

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

}  // namespace plat
