#pragma once
// Fields of a data set: one TField per column of its records, of a class
// chosen by the column's data type, reading and writing the value of the
// data set's active record.
//
// Changing a field's label, visibility, display width or alignment while
// its data set is open notifies the links (LayoutChanged).
//
// Values: a field holds Null until a value is set. Reading a Null gives the
// empty text, 0, false or the date 0 from the As... accessors (IsNull tells
// them apart). Text conversions follow the runtime library's formats; a
// text that does not convert raises EConvertError (or EDatabaseError for
// booleans) and leaves the value unchanged. Writing needs the data set in
// edit or insert state and a field that can be modified, else
// EDatabaseError.
//
// Lookup fields (FieldKind fkLookup) hold no value of their own: their
// value is read from a second data set, LookupDataSet. The values of the
// KeyFields of the field's own data set (names separated by ";") are
// matched against the LookupKeyFields of the lookup data set, in order; the
// first record that matches gives its LookupResultField. A key with a Null
// part, a closed lookup data set, names that are not fields or no matching
// record give Null. Any data set serves as lookup data set (a table or a
// query of another database as well). A lookup field is never written: its
// value changes with its key fields (CanModify is false).

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/system/Currency.h"
#include "platform/system/DateUtils.h"
#include "platform/system/Variant.h"
#include "platform/windows/Controls.h"

namespace plat {

PLAT_EXCEPTION(EDatabaseError, Exception);

// Data types in the framework's numbering: "scalar" types are 2 (ftSmallint)
// to 11 (ftDateTime).
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
};

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

class TDataSet;
class TField;

using TFieldNotifyEvent = std::function<void(TField* Sender)>;
using TFieldGetTextEvent = std::function<void(TField* Sender, UnicodeString& Text, bool DisplayText)>;
using TFieldSetTextEvent = std::function<void(TField* Sender, const UnicodeString& Text)>;

class TField : public TComponent {
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  // Joins the field to a data set's field list (nil takes it out). A closed
  // data set only: EDatabaseError "Cannot perform this operation on an open
  // dataset" otherwise.
  void SetDataSet(TDataSet* Value);
  TDataSet* GetDataSet() const { return FDataSet; }

  const UnicodeString& GetFieldName() const { return FFieldName; }
  void SetFieldName(const UnicodeString& Value) { FFieldName = Value; }
  // The label shown in headings; the field name unless set.
  UnicodeString GetDisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const UnicodeString& Value);
  TFieldType GetDataType() const { return FDataType; }
  int GetSize() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }
  // Position in the data set's field list, -1 without data set.
  int GetIndex() const;
  int GetFieldNo() const { return GetIndex() + 1; }
  TFieldKind GetFieldKind() const { return FFieldKind; }
  // A closed data set only (EDatabaseError otherwise).
  void SetFieldKind(TFieldKind Value);
  bool GetLookup() const { return FFieldKind == fkLookup; }

  // ---- Lookup fields ----
  // The data set the value is read from; it tells the field when it is
  // freed (the field then has none).
  TDataSet* GetLookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value);
  // Fields of this field's data set that hold the key ("A;B" for two).
  const UnicodeString& GetKeyFields() const { return FKeyFields; }
  void SetKeyFields(const UnicodeString& Value) { FKeyFields = Value; }
  // Fields of the lookup data set matched against them, in the same order.
  const UnicodeString& GetLookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const UnicodeString& Value) { FLookupKeyFields = Value; }
  // The field of the lookup data set whose value this field shows.
  const UnicodeString& GetLookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const UnicodeString& Value) { FLookupResultField = Value; }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetRequired() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  int GetDisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
  void SetDisplayWidth(int Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const UnicodeString& GetEditMask() const { return FEditMask; }
  void SetEditMask(const UnicodeString& Value) { FEditMask = Value; }

  // Writable: not read-only, a data field, and a data set that allows changes.
  bool GetCanModify() const;
  bool CanModify() const { return GetCanModify(); }
  virtual bool IsBlob() const { return false; }

  bool GetIsNull() const;
  bool IsNull() const { return GetIsNull(); }
  void Clear();

  // The stored value (Null, or a variant of the field's kind) and its write.
  Variant GetValue() const;
  void SetValue(const Variant& Value);
  Variant GetAsVariant() const { return GetValue(); }
  void SetAsVariant(const Variant& Value) { SetValue(Value); }

  virtual UnicodeString GetAsString() const;
  virtual void SetAsString(const UnicodeString& Value);
  virtual Int64 GetAsLargeInt() const;
  virtual int GetAsInteger() const;
  virtual void SetAsInteger(int Value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloat(double Value);
  virtual Currency GetAsCurrency() const;
  virtual void SetAsCurrency(Currency Value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBoolean(bool Value);
  virtual TDateTime GetAsDateTime() const;
  virtual void SetAsDateTime(TDateTime Value);

  // The text shown (DisplayText) and edited (Text); both pass through
  // OnGetText when it is assigned. Setting Text passes through OnSetText
  // when assigned, else SetAsString.
  UnicodeString GetDisplayText() const;
  UnicodeString GetText() const;
  void SetText(const UnicodeString& Value);
  UnicodeString GetEditText() const { return GetText(); }
  void SetEditText(const UnicodeString& Value) { SetText(Value); }

  // Asks the data set's links to move the focus to this field's control.
  void FocusControl();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  TField(TComponent* AOwner, TFieldType DataType, TAlignment Alignment);
  // The field's own text of its value (without OnGetText).
  virtual UnicodeString FormatText(bool DisplayText) const;
  virtual int DefaultDisplayWidth() const { return 10; }
  // Converts an incoming value to the field's stored kind; raises on a
  // value that does not convert.
  virtual Variant Normalize(const Variant& Value) const { return Value; }
  [[noreturn]] void ConvertError(const UnicodeString& What) const;
  // Tells the links of an open data set that the layout changed (label,
  // visibility, width, alignment): their LayoutChanged runs.
  void LayoutChanged();

 private:
  friend class TDataSet;
  TDataSet* FDataSet = nullptr;
  UnicodeString FFieldName;
  UnicodeString FDisplayLabel;
  TFieldType FDataType;
  int FSize = 0;
  TFieldKind FFieldKind = fkData;
  bool FVisible = true;
  bool FReadOnly = false;
  bool FRequired = false;
  int FDisplayWidth = 0;
  TAlignment FAlignment;
  UnicodeString FEditMask;
  TDataSet* FLookupDataSet = nullptr;
  UnicodeString FKeyFields;
  UnicodeString FLookupKeyFields;
  UnicodeString FLookupResultField;
  // The lookup field's value for its data set's active record.
  Variant LookupValue() const;
};

class TStringField : public TField {
 public:
  explicit TStringField(TComponent* AOwner) : TStringField(AOwner, ftString) {}

 protected:
  TStringField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, taLeftJustify) { SetSize(20); }
  Variant Normalize(const Variant& Value) const override;
  int DefaultDisplayWidth() const override { return GetSize(); }
};

class TWideStringField : public TStringField {
 public:
  explicit TWideStringField(TComponent* AOwner) : TStringField(AOwner, ftWideString) {}
};

class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger) {}
  // Takes every 64-bit value (a store whose integers are 64 bits wide),
  // whatever its kind's usual range.
  bool GetWide() const { return FWide; }
  void SetWide(bool Value) { FWide = Value; }

 protected:
  TIntegerField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, taRightJustify) {}
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;

 private:
  bool FWide = false;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}
};

class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint) {}
};

class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}
  // Shown as money (currency format, the format settings' digits).
  bool GetCurrency() const { return FCurrency; }
  void SetCurrency(bool Value) { FCurrency = Value; }
  // Whole numbers are kept and shown exactly, as 64-bit integers (a
  // decimal column); others as doubles.
  bool GetExactWhole() const { return FExactWhole; }
  void SetExactWhole(bool Value) { FExactWhole = Value; }

 protected:
  TFloatField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, taRightJustify) {}
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;

 private:
  bool FCurrency = false;
  bool FExactWhole = false;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) { SetCurrency(true); }
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean, taLeftJustify) {}
  // "True;False": the texts of true and false, separated by ";".
  const UnicodeString& GetDisplayValues() const { return FDisplayValues; }
  void SetDisplayValues(const UnicodeString& Value);
  // A stored value that is no boolean (a text) reads true only when it is
  // the text of true or a non-zero number: reading never raises.
  bool GetAsBoolean() const override;

 protected:
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;

 private:
  UnicodeString FDisplayValues = u"True;False";
  UnicodeString FTrue = u"True";
  UnicodeString FFalse = u"False";
};

class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}
  // A FormatDateTime pattern for the shown text; empty for the default.
  const UnicodeString& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const UnicodeString& Value) { FDisplayFormat = Value; }

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, taLeftJustify) {}
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;

 private:
  UnicodeString FDisplayFormat;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
};

// Binary data of any length. AsString gives the bytes one character each
// (code units 0 to 255); the streams move the bytes themselves.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}
  bool IsBlob() const override { return true; }
  // The size is the data set's: the bytes are not copied to learn it.
  virtual int GetBlobSize() const;
  virtual std::vector<BYTE> GetBytes() const;
  virtual void SetBytes(const std::vector<BYTE>& Bytes);
  void LoadFromStream(TStream* Stream);  // the rest of Stream from its position
  void SaveToStream(TStream* Stream) const;

 protected:
  TBlobField(TComponent* AOwner, TFieldType Type) : TField(AOwner, Type, taLeftJustify) {}
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;
};

// Text of any length, kept as text (every character); its bytes, for the
// blob accessors and streams, are the text in the system ANSI code page.
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* AOwner) : TMemoField(AOwner, ftMemo) {}
  UnicodeString GetAsString() const override;
  void SetAsString(const UnicodeString& Value) override;
  int GetBlobSize() const override;
  std::vector<BYTE> GetBytes() const override;
  void SetBytes(const std::vector<BYTE>& Bytes) override;

 protected:
  TMemoField(TComponent* AOwner, TFieldType Type) : TBlobField(AOwner, Type) {}
  Variant Normalize(const Variant& Value) const override;
  UnicodeString FormatText(bool DisplayText) const override;
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

// The field names of a list such as "A;B" (spaces around names dropped,
// empty names skipped).
std::vector<UnicodeString> SplitFieldNames(const UnicodeString& Names);

// A new field of the class for DataType, owned by Owner; EDatabaseError for
// a type without field class.
TField* CreateField(TComponent* Owner, TFieldType DataType);

}  // namespace plat
