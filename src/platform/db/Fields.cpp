/*
 * Values move between the fields and the data set's active record through one pair of methods.
 * GetValue reads the stored slot or, for a lookup field, runs a search in a second data set;
 * SetValue turns Null and Empty into Null and passes the rest through the class's Normalize before
 * storing it. The typed accessors and the text methods are built on that pair, so a class mostly
 * differs in Normalize (incoming value to stored kind) and FormatText (stored value to text). A
 * field and its data set refer to each other, and both sides of that link are changed here, in
 * SetDataSet and the destructor.
 */
#include "platform/db/Fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/db/DataSet.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysMath.h"
#include "platform/system/SysUtils.h"

namespace plat {

// ---- TField ------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TField(AOwner, ftUnknown, taLeftJustify) {}

TField::TField(TComponent* AOwner, TFieldType DataType, TAlignment Alignment)
    : TComponent(AOwner), FDataType(DataType), FAlignment(Alignment) {}

// The field takes itself out of the list directly instead of calling SetDataSet(nullptr), which
// throws when the data set is open; an exception leaving a destructor would end the program.
TField::~TField() {
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  if (FDataSet) {
    auto& fields = FDataSet->FFields;
    fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
    FDataSet = nullptr;
  }
}

// Both the old and the new data set must be closed. The test comes before either list is touched,
// so a refused call leaves the field where it was. A joining field goes to the end of the list,
// which makes the order of joining the order that GetIndex reports.
void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if ((FDataSet && FDataSet->GetActive()) || (Value && Value->GetActive()))
    throw EDatabaseError(u"Cannot perform this operation on an open dataset");
  if (FDataSet) {
    auto& fields = FDataSet->FFields;
    fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
  }
  FDataSet = Value;
  if (FDataSet) FDataSet->FFields.push_back(this);
}

// The index is searched for on each call and not stored, so it stays right when an earlier field
// leaves the list. GetFieldNo adds 1 to it and therefore gives 0 for a field without data set.
int TField::GetIndex() const {
  if (!FDataSet) return -1;
  const auto& fields = FDataSet->FFields;
  auto it = std::find(fields.begin(), fields.end(), this);
  return it == fields.end() ? -1 : static_cast<int>(it - fields.begin());
}

void TField::LayoutChanged() {
  if (FDataSet && FDataSet->GetActive()) FDataSet->DataEvent(deLayoutChange);
}

// As in the other layout setters, an unchanged value returns early, so that the links get no
// needless layout event.
void TField::SetDisplayLabel(const UnicodeString& Value) {
  if (Value == FDisplayLabel) return;
  FDisplayLabel = Value;
  LayoutChanged();
}

void TField::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  LayoutChanged();
}

// Zero or less makes GetDisplayWidth fall back to the class's default. The comparison uses the
// stored number: going from 0 to 10 on a field whose default is 10 still notifies, though the
// width shown is the same.
void TField::SetDisplayWidth(int Value) {
  if (Value == FDisplayWidth) return;
  FDisplayWidth = Value;
  LayoutChanged();
}

void TField::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  LayoutChanged();
}

bool TField::GetCanModify() const {
  return !FReadOnly && FFieldKind == fkData && FDataSet && FDataSet->GetCanModify();
}

// A lookup field has no stored slot to ask about, so its whole search runs to answer this. For the
// other kinds the data set answers without the value being fetched here. Without data set the
// field counts as Null.
bool TField::GetIsNull() const {
  if (FFieldKind == fkLookup) return GetValue().IsNull();
  return !FDataSet || FDataSet->GetFieldIsNull(this);
}

void TField::SetFieldKind(TFieldKind Value) {
  if (Value == FFieldKind) return;
  // The kind decides which stored slot the field reads.
  if (FDataSet && FDataSet->GetActive())
    throw EDatabaseError(u"Cannot perform this operation on an open dataset");
  FFieldKind = Value;
}

// The registration has to follow the pointer: the old data set must stop notifying this field, and
// the new one must start, because Notification is what clears the pointer when that data set is
// freed.
void TField::SetLookupDataSet(TDataSet* Value) {
  if (Value == FLookupDataSet) return;
  if (FLookupDataSet) FLookupDataSet->RemoveFreeNotification(this);
  FLookupDataSet = Value;
  if (FLookupDataSet) FLookupDataSet->FreeNotification(this);
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FLookupDataSet) FLookupDataSet = nullptr;
}

// Incomplete settings give Null instead of an exception. With KeyFields "A;B" and LookupKeyFields
// "X;Y", the values of A and B are collected in that order and handed to Lookup to be matched
// against X and Y.
Variant TField::LookupValue() const {
  if (!FDataSet || !FDataSet->GetActive() || !FLookupDataSet || !FLookupDataSet->GetActive())
    return Variant::MakeNull();
  const std::vector<UnicodeString> keys = SplitFieldNames(FKeyFields);
  const std::vector<UnicodeString> lookupKeys = SplitFieldNames(FLookupKeyFields);
  // The names are paired by position, so lists of different length cannot be matched.
  if (keys.empty() || keys.size() != lookupKeys.size()) return Variant::MakeNull();
  std::vector<Variant> values;
  for (const UnicodeString& name : keys) {
    const TField* key = FDataSet->FindField(name);
    // A key that is itself this field would never end.
    if (!key || key == this) return Variant::MakeNull();
    // The key is read through GetValue, so it may be of another kind than fkData, a lookup field
    // included.
    values.push_back(key->GetValue());
    if (values.back().IsNull() || values.back().IsEmpty()) return Variant::MakeNull();
  }
  // Names are checked before the search, so an unknown one ends in Null here and is not passed on
  // to Lookup.
  for (const UnicodeString& name : lookupKeys)
    if (!FLookupDataSet->FindField(name)) return Variant::MakeNull();
  if (!FLookupDataSet->FindField(FLookupResultField)) return Variant::MakeNull();
  return FLookupDataSet->Lookup(FLookupKeyFields, values, FLookupResultField);
}

void TField::Clear() { SetValue(Variant::MakeNull()); }

Variant TField::GetValue() const {
  if (FFieldKind == fkLookup) return LookupValue();
  return FDataSet ? FDataSet->GetFieldValue(this) : Variant::MakeNull();
}

// The setters of this class and the blob and memo writers all end here. Normalize runs before the
// data set is called, so a value it rejects leaves the record untouched. Null and Empty bypass
// Normalize, whose overrides can therefore count on a real value; they may still return Null
// themselves, as several do for blank text.
void TField::SetValue(const Variant& Value) {
  if (!FDataSet) throw EDatabaseError(u"Field '" + FFieldName + u"' has no dataset");
  const bool null = Value.IsNull() || Value.IsEmpty();
  FDataSet->SetFieldValue(this, null ? Variant::MakeNull() : Normalize(Value));
}

void TField::ConvertError(const UnicodeString& What) const {
  throw EDatabaseError(What + u" is not a valid value for field '" + FFieldName + u"'");
}

UnicodeString TField::FormatText(bool) const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? UnicodeString() : v.AsString();
}

UnicodeString TField::GetAsString() const { return FormatText(false); }
void TField::SetAsString(const UnicodeString& Value) { SetValue(Variant(Value)); }

Int64 TField::GetAsLargeInt() const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInt64();
}
int TField::GetAsInteger() const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? 0 : v.AsInteger();
}
void TField::SetAsInteger(int Value) { SetValue(Variant(Value)); }
double TField::GetAsFloat() const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDouble();
}
void TField::SetAsFloat(double Value) { SetValue(Variant(Value)); }
Currency TField::GetAsCurrency() const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? Currency() : v.AsCurrency();
}
void TField::SetAsCurrency(Currency Value) { SetValue(Variant(Value)); }
bool TField::GetAsBoolean() const {
  const Variant v = GetValue();
  return !(v.IsNull() || v.IsEmpty()) && v.AsBoolean();
}
void TField::SetAsBoolean(bool Value) { SetValue(Variant(Value)); }
TDateTime TField::GetAsDateTime() const {
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? 0.0 : v.AsDateTime();
}
void TField::SetAsDateTime(TDateTime Value) { SetValue(Variant::FromDate(Value)); }

// The handler starts with an empty text, and whatever it leaves there is the result; the field's
// own text is not filled in. A handler that wants it can call GetAsString, which does not go
// through OnGetText, whereas calling GetDisplayText or GetText from the handler would recurse.
UnicodeString TField::GetDisplayText() const {
  if (OnGetText) {
    UnicodeString text;
    OnGetText(const_cast<TField*>(this), text, true);
    return text;
  }
  return FormatText(true);
}

UnicodeString TField::GetText() const {
  if (OnGetText) {
    UnicodeString text;
    OnGetText(const_cast<TField*>(this), text, false);
    return text;
  }
  return FormatText(false);
}

// An assigned OnSetText replaces the write altogether: nothing is stored unless the handler does
// it.
void TField::SetText(const UnicodeString& Value) {
  if (OnSetText)
    OnSetText(this, Value);
  else
    SetAsString(Value);
}

void TField::FocusControl() {
  if (!FDataSet || !FDataSet->GetActive()) return;
  // DataEvent receives the address of this local pointer, so it is valid only during the call and
  // must not be kept by a receiver.
  TField* field = this;
  FDataSet->DataEvent(deFocusControl, &field);
}

// ---- Kinds -------------------------------------------------------------------

Variant TStringField::Normalize(const Variant& Value) const { return Variant(Value.AsString()); }

// The value is first brought to 64 bits and only then held against the range of the data type, so
// 70000 reaches the test intact: a ftSmallint field refuses it (above 32767) and a ftInteger field
// takes it. FWide lifts the limits for any of the integer types.
Variant TIntegerField::Normalize(const Variant& Value) const {
  Int64 v = 0;
  if (Value.VarType() == varString) {
    const UnicodeString text = Trim(Value.RawString());
    // Blank text means Null, not 0.
    if (text.empty()) return Variant::MakeNull();
    v = StrToInt64(text);
  } else {
    v = Value.AsInt64();
  }
  Int64 lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (GetDataType() == ftSmallint) lo = -32768, hi = 32767;
  if (GetDataType() == ftLargeint || FWide)
    lo = std::numeric_limits<Int64>::min(), hi = std::numeric_limits<Int64>::max();
  if (v < lo || v > hi)
    throw EDatabaseError(IntToStr(v) + u" is not a valid value for field '" + GetFieldName() +
                         u"'. The allowed range is " + IntToStr(lo) + u" to " + IntToStr(hi));
  return Variant(static_cast<std::int64_t>(v));
}

namespace {
// A value the database holds in another kind than the field's (a text in
// a number column, say) is shown as it is stored.
bool Foreign(const Variant& v) { return v.VarType() == varString; }
}  // namespace

UnicodeString TIntegerField::FormatText(bool) const {
  const Variant v = GetValue();
  if (v.IsNull() || v.IsEmpty()) return {};
  // A double found in an integer column keeps its fraction this way: 2.5 is not forced through
  // AsInt64.
  if (Foreign(v) || v.VarType() == varDouble) return v.AsString();
  return IntToStr(v.AsInt64());
}

namespace {
// A whole number written in digits (an optional sign), within 64 bits.
bool WholeNumberText(const UnicodeString& Text, Int64& Value) {
  std::size_t i = 0;
  const bool negative = !Text.empty() && Text[0] == u'-';
  if (!Text.empty() && (Text[0] == u'-' || Text[0] == u'+')) ++i;
  // At most 19 digits are let through, leading zeros included. The largest such number, just under
  // 10^19, fits in an unsigned 64-bit integer, so the loop below cannot wrap and the limit test
  // can be trusted.
  if (i >= Text.size() || Text.size() - i > 19) return false;
  unsigned long long v = 0;
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    v = v * 10 + static_cast<unsigned>(Text[i] - u'0');
  }
  // The negative side reaches one further: "-9223372036854775808" is accepted, while the same
  // digits without the sign are refused, and TFloatField::Normalize then reads them as a double.
  const unsigned long long limit = negative ? 9223372036854775808ull : 9223372036854775807ull;
  if (v > limit) return false;
  // The negation is done on the unsigned value, because 9223372036854775808 has no positive signed
  // counterpart to negate.
  Value = negative ? static_cast<Int64>(0 - v) : static_cast<Int64>(v);
  return true;
}
}  // namespace

Variant TFloatField::Normalize(const Variant& Value) const {
  if (Value.VarType() == varString) {
    const UnicodeString text = Trim(Value.RawString());
    if (text.empty()) return Variant::MakeNull();
    Int64 whole = 0;
    // Above 2^53 a double cannot hold every whole number: "9007199254740993" would become
    // 9007199254740992. Text with a decimal point, such as "12.0", is not whole number text and
    // goes on to StrToFloat.
    if (FExactWhole && WholeNumberText(text, whole)) return Variant(static_cast<std::int64_t>(whole));
    return Variant(StrToFloat(text));
  }
  if (FExactWhole && Value.VarType() == varInt64) return Value;
  return Variant(Value.AsDouble());
}

UnicodeString TFloatField::FormatText(bool DisplayText) const {
  const Variant value = GetValue();
  if (value.IsNull() || value.IsEmpty()) return {};
  if (Foreign(value)) return value.RawString();
  // Only the currency display leaves the exact path, since FloatToStrF works on a double.
  if (FExactWhole && value.VarType() == varInt64 && !(DisplayText && FCurrency)) return IntToStr(value.AsInt64());
  const double v = value.AsDouble();
  // Infinities and NaN have no currency form and fall through to FloatToStr.
  if (DisplayText && FCurrency && std::isfinite(v))
    return FloatToStrF(v, ffCurrency, 15, FormatSettings.CurrencyDecimals);
  return FloatToStr(v);
}

// The first semicolon divides the texts: "Yes;No" gives "Yes" and "No". Without one, the whole
// value is the text of true and the text of false is empty. One side may be empty but not both;
// that case throws before any member changes.
void TBooleanField::SetDisplayValues(const UnicodeString& Value) {
  const std::size_t semi = Value.find(u';');
  UnicodeString t = semi == UnicodeString::npos ? Value : Value.substr(0, semi);
  UnicodeString f = semi == UnicodeString::npos ? UnicodeString() : Value.substr(semi + 1);
  if (t.empty() && f.empty()) throw EDatabaseError(u"'" + Value + u"' is not a valid boolean value");
  FDisplayValues = Value;
  FTrue = t;
  FFalse = f;
}

// Text must equal one of the two display texts, ignoring case. With "Yes;No", "yes" is stored as
// true, but "true" raises.
Variant TBooleanField::Normalize(const Variant& Value) const {
  if (Value.VarType() != varString) return Variant(Value.AsBoolean());
  const UnicodeString text = Trim(Value.RawString());
  if (text.empty()) return Variant::MakeNull();
  if (!FTrue.empty() && SameText(text, FTrue)) return Variant(true);
  if (!FFalse.empty() && SameText(text, FFalse)) return Variant(false);
  throw EDatabaseError(u"'" + text + u"' is not a valid boolean value for field '" + GetFieldName() + u"'");
}

// Reading stored text is more lenient than Normalize: "true" is accepted whatever the display
// texts are, and numbers count, so "2" reads true and "0" or "abc" reads false.
bool TBooleanField::GetAsBoolean() const {
  const Variant v = GetValue();
  if (v.IsNull() || v.IsEmpty()) return false;
  if (!Foreign(v)) return v.AsBoolean();
  const UnicodeString text = Trim(v.RawString());
  if (SameText(text, FTrue) || SameText(text, u"true")) return true;
  double number = 0;
  return TryStrToFloat(text, number) && number != 0;
}

UnicodeString TBooleanField::FormatText(bool) const {
  const Variant v = GetValue();
  if (v.IsNull() || v.IsEmpty()) return {};
  if (Foreign(v)) return v.RawString();
  return v.AsBoolean() ? FTrue : FFalse;
}

Variant TDateTimeField::Normalize(const Variant& Value) const {
  double v = 0;
  if (Value.VarType() == varString) {
    const UnicodeString text = Trim(Value.RawString());
    if (text.empty()) return Variant::MakeNull();
    v = StrToDateTime(text);
  } else {
    v = Value.AsDateTime();
  }
  // This test must come before Trunc, as an infinity or NaN has no whole part to convert.
  if (!std::isfinite(v)) ConvertError(FloatToStr(v));
  // A date field keeps the whole days and a time field the part of a day: 45000.75 is stored as
  // 45000 by the first and as 0.75, which is 18:00, by the second.
  if (GetDataType() == ftDate) v = static_cast<double>(Trunc(v));
  if (GetDataType() == ftTime) v = Frac(v);
  return Variant::FromDate(v);
}

UnicodeString TDateTimeField::FormatText(bool DisplayText) const {
  const Variant value = GetValue();
  if (value.IsNull() || value.IsEmpty()) return {};
  if (Foreign(value)) return value.RawString();
  const TDateTime v = value.AsDateTime();
  // The pattern applies to the shown text only; the edited text stays in the default form of the
  // data type.
  if (DisplayText && !FDisplayFormat.empty()) return FormatDateTime(FDisplayFormat, v);
  switch (GetDataType()) {
    case ftDate: return DateToStr(v);
    case ftTime: return TimeToStr(v);
    default: return DateTimeToStr(v);
  }
}

// Blobs keep their bytes as code units 0..255 of a text.
namespace {
UnicodeString PackBytes(const BYTE* p, std::size_t n) {
  UnicodeString s(n, u'\0');
  // BYTE is unsigned, so 0xE9 becomes U+00E9. Reading through a signed char would extend the sign,
  // which is why Normalize casts its pointer.
  for (std::size_t i = 0; i < n; ++i) s[i] = p[i];
  return s;
}
}  // namespace

// Text whose units are all at most 0xFF is taken as bytes already. A single unit above that makes
// the whole text go through the ANSI code page: in code page 1252 the euro sign U+20AC becomes the
// byte 0x80.
Variant TBlobField::Normalize(const Variant& Value) const {
  UnicodeString s = Value.AsString();
  if (std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; })) {
    const AnsiString bytes = UnicodeToAnsi(s);
    s = PackBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  }
  return Variant(std::move(s));
}

int TBlobField::GetBlobSize() const {
  const Int64 size = GetDataSet() ? GetDataSet()->GetFieldDataSize(this) : 0;
  // Sizes beyond the range of int are reported as 2147483647.
  return static_cast<int>(std::min<Int64>(size, 0x7FFFFFFF));
}

std::vector<BYTE> TBlobField::GetBytes() const {
  const Variant v = GetValue();
  if (v.IsNull() || v.IsEmpty()) return {};
  const UnicodeString& s = v.VarType() == varString ? v.RawString() : v.AsString();
  std::vector<BYTE> bytes(s.size());
  // Normalize leaves no unit above 0xFF in what this class writes, so the cast drops nothing from
  // such a value.
  for (std::size_t i = 0; i < s.size(); ++i) bytes[i] = static_cast<BYTE>(s[i]);
  return bytes;
}

void TBlobField::SetBytes(const std::vector<BYTE>& Bytes) { SetValue(Variant(PackBytes(Bytes.data(), Bytes.size()))); }

// Everything is read before SetBytes is called, so a failing read leaves the old value. A stream
// at or past its end passes on an empty value, not Null. SetBytes is virtual: a memo decodes the
// same bytes as ANSI text.
void TBlobField::LoadFromStream(TStream* Stream) {
  const Int64 rest = Stream->GetSize() - Stream->GetPosition();
  if (rest > 0x7FFFFFFF) throw EDatabaseError(u"Blob too large for field '" + GetFieldName() + u"'");
  std::vector<BYTE> bytes(static_cast<std::size_t>(std::max<Int64>(rest, 0)));
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
  SetBytes(bytes);
}

void TBlobField::SaveToStream(TStream* Stream) const {
  const std::vector<BYTE> bytes = GetBytes();
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
}

// The shown text is only a marker, in capitals when there is data, so drawing a stored blob needs
// its Null state and not its bytes.
UnicodeString TBlobField::FormatText(bool DisplayText) const {
  const bool null = GetIsNull();
  if (!DisplayText) return null ? UnicodeString() : GetValue().AsString();
  if (GetDataType() == ftGraphic) return null ? u"(graphic)" : u"(GRAPHIC)";
  return null ? u"(blob)" : u"(BLOB)";
}

// A memo keeps its text as text: every character survives. Its bytes (the
// blob view of it) are the text in the ANSI code page.
UnicodeString TMemoField::GetAsString() const {
  // This must read the value itself. The inherited GetAsString calls FormatText(false), which for
  // a memo calls GetAsString again, and the two would recurse without end.
  const Variant v = GetValue();
  return v.IsNull() || v.IsEmpty() ? UnicodeString() : v.AsString();
}

void TMemoField::SetAsString(const UnicodeString& Value) { SetValue(Variant(Value)); }

// Overriding the blob conversion is what keeps characters above 0xFF as they are.
Variant TMemoField::Normalize(const Variant& Value) const { return Variant(Value.AsString()); }

// This counts encoded bytes, not characters, and converts the whole text on each call; in a
// multi-byte code page the result can exceed the text's length.
int TMemoField::GetBlobSize() const { return static_cast<int>(UnicodeToAnsi(GetAsString()).size()); }

std::vector<BYTE> TMemoField::GetBytes() const {
  const AnsiString bytes = UnicodeToAnsi(GetAsString());
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

void TMemoField::SetBytes(const std::vector<BYTE>& Bytes) {
  SetAsString(AnsiToUnicode(AnsiString(Bytes.begin(), Bytes.end())));
}

UnicodeString TMemoField::FormatText(bool DisplayText) const {
  if (!DisplayText) return GetAsString();
  return GetIsNull() ? u"(memo)" : u"(MEMO)";
}

// The new field belongs to no data set yet and has no name; the caller sets both. Its data type is
// that of the class made, not always the one asked for: ftWord and ftAutoInc give a field that
// reports ftInteger and checks the 32-bit range.
TField* CreateField(TComponent* Owner, TFieldType DataType) {
  switch (DataType) {
    case ftString:
    case ftFixedChar: return new TStringField(Owner);
    case ftWideString: return new TWideStringField(Owner);
    case ftSmallint: return new TSmallintField(Owner);
    case ftInteger:
    case ftWord:
    case ftAutoInc: return new TIntegerField(Owner);
    case ftLargeint: return new TLargeintField(Owner);
    case ftBoolean: return new TBooleanField(Owner);
    case ftFloat:
    case ftBCD: return new TFloatField(Owner);
    case ftCurrency: return new TCurrencyField(Owner);
    case ftDate: return new TDateField(Owner);
    case ftTime: return new TTimeField(Owner);
    case ftDateTime: return new TDateTimeField(Owner);
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary: return new TBlobField(Owner);
    case ftMemo: return new TMemoField(Owner);
    case ftFmtMemo: return new TMemoField(Owner);
    case ftGraphic: return new TGraphicField(Owner);
    // ftUnknown, ftParadoxOle, ftDBaseOle and ftCursor end up here.
    default: throw EDatabaseError(u"Unsupported field type");
  }
}

std::vector<UnicodeString> SplitFieldNames(const UnicodeString& Names) {
  std::vector<UnicodeString> list;
  std::size_t start = 0;
  // For "A; B" the first pass takes "A" and sets start to 2, the second takes " B", trims it and
  // sets start to 5, past the size of 4. Start may equal the size, as after "A;", where the
  // substring is empty and is skipped.
  while (start <= Names.size()) {
    std::size_t end = Names.find(u';', start);
    if (end == UnicodeString::npos) end = Names.size();
    UnicodeString name = Trim(Names.substr(start, end - start));
    if (!name.empty()) list.push_back(std::move(name));
    start = end + 1;
  }
  return list;
}

}  // namespace plat
