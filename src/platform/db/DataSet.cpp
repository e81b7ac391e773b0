/*
 * Implements a data set's cursor, editing and lookup over records kept by a derived class behind
 * the Internal methods. FCurrent is the cursor's row and FActive the row that fields read; both
 * count view rows, which include the new record during an insert. Written values wait in
 * FEditBuffer, marked in FAssigned, until Post stores them or Cancel drops them. Changes go
 * through DataEvent to the data sources, and from there to their links. Event handlers may close
 * or free these objects, so methods hold a copy of the alive token to test before going on.
 */
#include "platform/db/DataSet.h"

#include <algorithm>

#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Runs a data set event when it is assigned.
void Fire(const TDataSetNotifyEvent& Event, TDataSet* DataSet) {
  if (Event) Event(DataSet);
}

bool EditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }

// A handler run by the object may free it: the token says whether it lives.
using TAlive = std::shared_ptr<bool>;

}  // namespace

// ---- TDataSet: opening and fields -----------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
  // A concrete data set closes itself in its own destructor (InternalClose
  // is its); what is left here is to let go of sources and fields.
  Destroying();
  *FAlive = false;
  // Set without SetState, so no event goes out from a dying object; the links turn inactive as
  // each source lets go below.
  FState = dsInactive;
  // A copy, because SetDataSet calls RemoveDataSource, which erases from FDataSources during the
  // loop.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources) s->SetDataSet(nullptr);
  // The fields lose their pointer back before DestroyComponents frees what the data set owns.
  for (TField* f : FFields) f->FDataSet = nullptr;
  FFields.clear();
  DestroyComponents();
}

void TDataSet::CheckActive() const {
  if (!GetActive()) throw EDatabaseError(u"Cannot perform this operation on a closed dataset");
}

void TDataSet::SetActive(bool Value) {
  if (Value)
    Open();
  else
    Close();
}

void TDataSet::Open() {
  if (GetActive()) return;
  const TAlive alive = FAlive;
  Fire(BeforeOpen, this);
  // BeforeOpen may have freed the data set or opened it itself; either way nothing is left to do.
  if (!*alive || GetActive()) return;
  FEditBuffer.clear();
  FAssigned.clear();
  FModified = false;
  // A new version number makes LookupRecord rebuild its indexes at their next use.
  ++FVersion;
  InternalOpen();
  const int count = InternalRecordCount();
  // The position must be set before SetState, because links that become active place their window
  // by FCurrent. Three records give row 0 with only FBOF true; none give row -1 with both flags
  // true.
  FCurrent = FActive = count > 0 ? 0 : -1;
  FBOF = true;
  FEOF = count == 0;
  SetState(dsBrowse);
  if (*alive) Fire(AfterOpen, this);
}

void TDataSet::Close() {
  if (!GetActive()) return;
  const TAlive alive = FAlive;
  Fire(BeforeClose, this);
  if (!*alive || !GetActive()) return;
  // An edit still open is dropped here without being posted and without the cancel events.
  FEditBuffer.clear();
  FAssigned.clear();
  FModified = false;
  ++FVersion;
  InternalClose();
  FCurrent = FActive = -1;
  FBOF = FEOF = true;
  SetState(dsInactive);
  if (*alive) Fire(AfterClose, this);
}

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  DataEvent(deUpdateState);
}

TField* TDataSet::GetField(int Index) const {
  if (Index < 0 || Index >= GetFieldCount())
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return FFields[static_cast<std::size_t>(Index)];
}

TField* TDataSet::FindField(const UnicodeString& FieldName) const {
  for (TField* f : FFields)
    if (SameText(f->GetFieldName(), FieldName)) return f;
  return nullptr;
}

TField* TDataSet::FieldByName(const UnicodeString& FieldName) const {
  TField* f = FindField(FieldName);
  if (!f) throw EDatabaseError(u"Field '" + FieldName + u"' not found");
  return f;
}

void TDataSet::GetFieldNames(std::vector<UnicodeString>& List) const {
  List.clear();
  for (TField* f : FFields) List.push_back(f->GetFieldName());
}

int TDataSet::DataFieldCount() const {
  return static_cast<int>(
      std::count_if(FFields.begin(), FFields.end(), [](const TField* f) { return f->GetFieldKind() == fkData; }));
}

// Numbers the data fields alone. With a data field, a field of another kind and a second data
// field, the results are 0, -1 and 1. The same numbers index FEditBuffer and are passed to
// InternalGetValue, so all three must keep one order.
int TDataSet::DataIndex(const TField* Field) const {
  if (!Field || Field->GetFieldKind() != fkData) return -1;
  int index = 0;
  for (const TField* f : FFields) {
    if (f == Field) return index;
    if (f->GetFieldKind() == fkData) ++index;
  }
  return -1;
}

// Points FActive at a stored record while Read runs, so that the fields give that record's values.
// The cursor stays where it is and no event is sent. Read is not called when the data set is
// closed or the index is out of range.
void TDataSet::ReadRecord(int Index, const std::function<void()>& Read) {
  if (!GetActive() || Index < 0 || Index >= InternalRecordCount() || !Read) return;
  // The view row of a stored record: one further down behind a record
  // being inserted.
  const int row = FState == dsInsert && Index >= FCurrent ? Index + 1 : Index;
  const TAlive alive = FAlive;
  // A destructor does the restoring, so FActive comes back when Read throws as well, and is left
  // alone when the data set was freed.
  struct TRestore {
    TDataSet* DataSet;
    TAlive Alive;
    int Active;
    ~TRestore() {
      if (*Alive) DataSet->FActive = Active;
    }
  } restore{this, alive, FActive};
  FActive = row;
  Read();
}

namespace {

// A value's place in a lookup index: values that compare equal (a text and
// a number compare as numbers) share it. Null has none.
bool IndexKey(const Variant& v, UnicodeString& Key) {
  if (v.IsNull() || v.IsEmpty()) return false;
  try {
    const double d = VarAsType(v, varDouble).AsDouble();
    // The number 5 and the text 5 both convert to the same double, so both give this mark and the
    // same bytes. Texts that do not convert get another mark and cannot be taken for a number.
    Key += u'#';
    const auto* bytes = reinterpret_cast<const char*>(&d);
    for (std::size_t i = 0; i < sizeof d; ++i) Key += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  } catch (const Exception&) {
    Key += u'$';
    Key += v.AsString();
  }
  // Ends each part, so that the keys A, BC and AB, C give different strings.
  Key += u'\x1F';
  return true;
}

// Whether a stored value is the key looked for; a value that does not
// compare with it (a text against a number) is not.
bool SameKey(const Variant& a, const Variant& b) {
  if (a.IsNull() || a.IsEmpty()) return false;
  try {
    return a == b;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// Returns the index of the first stored record holding the key, or -1. The key is turned into a
// string that finds candidates in an index, and each candidate is then compared by value. An
// unknown field name or a wrong number of values throws, even on a closed data set.
int TDataSet::LookupRecord(const UnicodeString& KeyFields, const std::vector<Variant>& KeyValues) {
  std::vector<TField*> keys;
  for (const UnicodeString& name : SplitFieldNames(KeyFields)) keys.push_back(FieldByName(name));
  if (keys.empty() || keys.size() != KeyValues.size())
    throw EDatabaseError(u"Field '" + KeyFields + u"' does not match " + IntToStr(static_cast<int>(KeyValues.size())) +
                         u" key values");
  UnicodeString wanted;
  // A Null part ends the search at once, since Null equals nothing.
  for (const Variant& v : KeyValues)
    if (!IndexKey(v, wanted)) return -1;
  if (!GetActive()) return -1;
  const TAlive alive = FAlive;
  auto matches = [&](int i) {
    bool match = true;
    ReadRecord(i, [&] {
      for (std::size_t k = 0; k < keys.size() && match; ++k) match = SameKey(keys[k]->GetValue(), KeyValues[k]);
    });
    return match && *alive;
  };
  const int count = InternalRecordCount();
  // During an edit or insert each record is read in turn, which is slower but takes in values not
  // yet posted.
  if (EditState(FState)) {
    // The record being edited reads its edit buffer: no index holds that.
    for (int i = 0; i < count && *alive; ++i)
      if (matches(i)) return i;
    return -1;
  }
  // An index of the records by key, built once per change of the records:
  // a grid showing a lookup field for every row reads each key once.
  UnicodeString name;
  for (const TField* f : keys) name += UpperCase(f->GetFieldName()) + u';';
  TLookupIndex& index = FLookupIndexes[name];
  if (index.Version != FVersion) {
    index.Records.clear();
    for (int i = 0; i < count && *alive; ++i)
      ReadRecord(i, [&] {
        UnicodeString key;
        // A record with a Null in any key part stays out of the index, as no search could match
        // it.
        for (const TField* f : keys)
          if (!IndexKey(f->GetValue(), key)) return;
        index.Records[key].push_back(i);
      });
    if (!*alive) return -1;
    // Stamped only after the whole build, so one broken off by an exception is started again next
    // time.
    index.Version = FVersion;
  }
  auto found = index.Records.find(wanted);
  if (found == index.Records.end()) return -1;
  // Values that share a place may still differ (two texts of one number).
  const std::vector<int> candidates = found->second;
  for (int i : candidates)
    if (i < InternalRecordCount() && matches(i)) return i;
  return -1;
}

Variant TDataSet::Lookup(const UnicodeString& KeyFields, const std::vector<Variant>& KeyValues,
                         const UnicodeString& ResultField) {
  // Found first, so an unknown result field throws even when no record matches. No match gives
  // Null.
  TField* result = FieldByName(ResultField);
  const int index = LookupRecord(KeyFields, KeyValues);
  Variant v = Variant::MakeNull();
  if (index >= 0) ReadRecord(index, [&] { v = result->GetValue(); });
  return v;
}

TField* TDataSet::AddField(const UnicodeString& Name, TFieldType DataType, int Size, bool Required) {
  TField* f = CreateField(this, DataType);
  f->SetFieldName(Name);
  // A size of zero or less keeps the one the field was created with.
  if (Size > 0) f->SetSize(Size);
  f->SetRequired(Required);
  f->FDataSet = this;
  FFields.push_back(f);
  return f;
}

// ---- TDataSet: values -----------------------------------------------------------------

int TDataSet::ViewCount() const {
  if (!GetActive()) return 0;
  return InternalRecordCount() + (FState == dsInsert ? 1 : 0);
}

int TDataSet::GetRecordCount() const { return GetActive() ? InternalRecordCount() : 0; }

// Reads a view row, false when it has no value to give. The row being edited comes from the
// buffer. Behind an insert each stored record is one row further down: with three records and an
// insert at row 1, view row 2 is stored record 1.
bool TDataSet::StoredValueAt(int Row, int FieldIndex, Variant& Value) const {
  if (Row < 0) return false;
  if (EditState(FState) && Row == FCurrent) {
    if (FieldIndex >= static_cast<int>(FEditBuffer.size())) return false;
    const auto slot = static_cast<std::size_t>(FieldIndex);
    // A field not written during the edit reads the record as stored.
    if (FAssigned[slot])
      Value = FEditBuffer[slot];
    else
      Value = FState == dsEdit ? InternalGetValue(Row, FieldIndex) : Variant::MakeNull();
    return true;
  }
  if (FState == dsInsert && Row > FCurrent) --Row;
  if (Row >= InternalRecordCount()) return false;
  Value = InternalGetValue(Row, FieldIndex);
  return true;
}

Variant TDataSet::GetFieldValue(const TField* Field) const {
  Variant v = Variant::MakeNull();
  if (!GetActive() || !Field) return v;
  const int index = DataIndex(Field);
  if (index < 0 || !StoredValueAt(FActive, index, v)) return Variant::MakeNull();
  return v;
}

bool TDataSet::InternalIsNull(int Index, int FieldIndex) const {
  const Variant v = InternalGetValue(Index, FieldIndex);
  return v.IsNull() || v.IsEmpty();
}

Int64 TDataSet::InternalDataSize(int Index, int FieldIndex) const {
  const Variant v = InternalGetValue(Index, FieldIndex);
  return v.IsNull() || v.IsEmpty() ? 0 : static_cast<Int64>(v.AsString().size());
}

// Maps rows and edited values the way StoredValueAt does, but asks InternalIsNull instead of
// fetching the value. The two must be changed together, as must GetFieldDataSize.
bool TDataSet::GetFieldIsNull(const TField* Field) const {
  if (!GetActive() || !Field) return true;
  const int index = DataIndex(Field);
  int row = FActive;
  if (index < 0 || row < 0) return true;
  if (EditState(FState) && row == FCurrent) {
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= FEditBuffer.size()) return true;
    if (FAssigned[slot]) return FEditBuffer[slot].IsNull() || FEditBuffer[slot].IsEmpty();
    return FState == dsInsert || InternalIsNull(row, index);
  }
  if (FState == dsInsert && row > FCurrent) --row;
  if (row >= InternalRecordCount()) return true;
  return InternalIsNull(row, index);
}

Int64 TDataSet::GetFieldDataSize(const TField* Field) const {
  if (!GetActive() || !Field) return 0;
  const int index = DataIndex(Field);
  int row = FActive;
  if (index < 0 || row < 0) return 0;
  if (EditState(FState) && row == FCurrent) {
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= FEditBuffer.size()) return 0;
    if (FAssigned[slot]) {
      const Variant& v = FEditBuffer[slot];
      return v.IsNull() || v.IsEmpty() ? 0 : static_cast<Int64>(v.AsString().size());
    }
    return FState == dsInsert ? 0 : InternalDataSize(row, index);
  }
  if (FState == dsInsert && row > FCurrent) --row;
  if (row >= InternalRecordCount()) return 0;
  return InternalDataSize(row, index);
}

// The store keeps the old values until Post, so they can be read there during an edit. In other
// states, inserting included, the answer is Null.
Variant TDataSet::OldFieldValue(int FieldIndex) const {
  if (FState != dsEdit || FCurrent < 0 || FCurrent >= InternalRecordCount()) return Variant::MakeNull();
  return InternalGetValue(FCurrent, FieldIndex);
}

void TDataSet::ResetEditBuffer(std::size_t Count) {
  // Unwritten slots stay Empty: the record's own value shows through.
  FEditBuffer.assign(Count, Variant());
  FAssigned.assign(Count, false);
}

// Puts the value into the edit buffer and only then validates, so that an OnValidate handler
// reading the field sees the new value. If the handler throws, the buffer is put back and the
// error goes on to the caller.
void TDataSet::SetFieldValue(TField* Field, const Variant& Value) {
  if (!EditState(FState)) throw EDatabaseError(u"Dataset not in edit or insert mode");
  // A link or ReadRecord may have pointed FActive at another row for reading; writing then would
  // land in the wrong record.
  if (FActive != FCurrent)
    throw EDatabaseError(u"Field '" + Field->GetFieldName() + u"' cannot be modified outside the edited record");
  if (Field->GetReadOnly() || Field->GetFieldKind() != fkData || FReadOnly)
    throw EDatabaseError(u"Field '" + Field->GetFieldName() + u"' cannot be modified");
  const int index = DataIndex(Field);
  if (index < 0 || index >= static_cast<int>(FEditBuffer.size()))
    throw EDatabaseError(u"Field '" + Field->GetFieldName() + u"' not found");
  auto& slot = FEditBuffer[static_cast<std::size_t>(index)];
  // The value and its flag are both kept. Restoring the value alone would leave the slot marked as
  // written with Empty and hide the stored value.
  Variant old = slot;
  const bool wasAssigned = FAssigned[static_cast<std::size_t>(index)];
  slot = Value;
  FAssigned[static_cast<std::size_t>(index)] = true;
  if (Field->OnValidate) {
    try {
      Field->OnValidate(Field);
    } catch (...) {
      // The slot may have moved if the handler left edit state.
      if (EditState(FState) && index < static_cast<int>(FEditBuffer.size())) {
        FEditBuffer[static_cast<std::size_t>(index)] = old;
        FAssigned[static_cast<std::size_t>(index)] = wasAssigned;
      }
      throw;
    }
  }
  FModified = true;
  const TAlive alive = FAlive;
  DataEvent(deFieldChange, Field);
  // The notified controls may have freed the data set or removed the field, so Field is searched
  // for by address before it is used.
  if (!*alive || std::find(FFields.begin(), FFields.end(), Field) == FFields.end()) return;
  if (Field->OnChange) Field->OnChange(Field);
}

// ---- TDataSet: moving -----------------------------------------------------------------

void TDataSet::CheckForward(int Row) const {
  // Only steps back are refused. With no current record, FCurrent is -1 and the check passes.
  if (IsUnidirectional() && FCurrent >= 0 && Row < FCurrent)
    throw EDatabaseError(u"Operation not allowed on a unidirectional dataset");
}

// Limits the row to the view, or gives -1 when that is empty, then sends the event. Callers set
// FBOF and FEOF beforehand, because receivers may read them.
void TDataSet::MoveTo(int Row, TDataEvent Event) {
  const int view = ViewCount();
  FCurrent = FActive = view == 0 ? -1 : std::clamp(Row, 0, view - 1);
  DataEvent(Event);
}

void TDataSet::First() {
  CheckActive();
  // Tested before CheckBrowseMode, so a refused move does not post or cancel an edit.
  CheckForward(0);
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive) return;
  Fire(BeforeScroll, this);
  if (!*alive || !GetActive()) return;
  FBOF = true;
  FEOF = ViewCount() == 0;
  MoveTo(0, deDataSetChange);
  if (*alive) Fire(AfterScroll, this);
}

void TDataSet::Last() {
  CheckActive();
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive) return;
  Fire(BeforeScroll, this);
  if (!*alive || !GetActive()) return;
  FEOF = true;
  FBOF = ViewCount() == 0;
  MoveTo(ViewCount() - 1, deDataSetChange);
  if (*alive) Fire(AfterScroll, this);
}

// Moves as far as the view allows and returns the rows really moved. From row 3 of 5, a distance
// of 10 stops at row 4, returns 1 and sets FEOF; a distance of 1 reaches the same row with FEOF
// still false, as nothing went past the end.
int TDataSet::MoveBy(int Distance) {
  CheckActive();
  if (Distance == 0) return 0;
  if (Distance < 0) CheckForward(FCurrent - 1);
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive) return 0;
  Fire(BeforeScroll, this);
  if (!*alive || !GetActive()) return 0;
  const int view = ViewCount();
  // Added in a wider type, so that a very large distance cannot overflow.
  const long long target = static_cast<long long>(FCurrent) + Distance;
  int moved = 0;
  if (view == 0) {
    FBOF = FEOF = true;
  } else {
    const int row = static_cast<int>(std::clamp<long long>(target, 0, view - 1));
    moved = row - FCurrent;
    FBOF = Distance < 0 && target < 0;
    FEOF = Distance > 0 && target > view - 1;
    // At either end nothing moves and the links get no event, though AfterScroll still fires.
    // FActive is set back in case a link had switched it.
    if (moved != 0)
      MoveTo(row, deDataSetScroll);
    else
      FActive = FCurrent;
  }
  if (*alive) Fire(AfterScroll, this);
  return moved;
}

int TDataSet::GetRecNo() const { return GetActive() && FCurrent >= 0 ? FCurrent + 1 : 0; }

void TDataSet::SetRecNo(int Value) {
  CheckActive();
  CheckBrowseMode();
  // Record numbers start at 1. One out of range, or that of the current record, is ignored without
  // an error.
  if (Value < 1 || Value > InternalRecordCount() || Value - 1 == FCurrent) return;
  CheckForward(Value - 1);
  const TAlive alive = FAlive;
  Fire(BeforeScroll, this);
  // The count is tested again because the BeforeScroll handler may have removed records.
  if (!*alive || !GetActive() || Value > InternalRecordCount()) return;
  FBOF = FEOF = false;
  MoveTo(Value - 1, deDataSetScroll);
  if (*alive) Fire(AfterScroll, this);
}

TBookmark TDataSet::GetBookmark() const {
  // A record being inserted is not stored yet, so it has no bookmark.
  if (!GetActive() || FCurrent < 0 || FState == dsInsert) return {};
  return InternalGetBookmark(FCurrent);
}

TBookmark TDataSet::GetActiveBookmark() const {
  if (!GetActive() || FActive < 0 || FActive >= InternalRecordCount() || FState == dsInsert) return {};
  return InternalGetBookmark(FActive);
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
  CheckActive();
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive) return;
  const int index = Bookmark.empty() ? -1 : InternalBookmarkIndex(Bookmark);
  if (index < 0) throw EDatabaseError(u"Record not found");
  CheckForward(index);
  Fire(BeforeScroll, this);
  if (!*alive || !GetActive()) return;
  // Looked up a second time, because the BeforeScroll handler may have shifted or deleted the
  // record.
  const int at = InternalBookmarkIndex(Bookmark);
  if (at < 0) throw EDatabaseError(u"Record not found");
  FBOF = FEOF = false;
  MoveTo(at, deDataSetChange);
  if (*alive) Fire(AfterScroll, this);
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
  return GetActive() && !Bookmark.empty() && InternalBookmarkIndex(Bookmark) >= 0;
}

// Orders by record position. A bookmark that is empty or no longer found counts as -1, so it sorts
// before those found and equals another such one.
int TDataSet::CompareBookmarks(const TBookmark& A, const TBookmark& B) const {
  const int a = A.empty() || !GetActive() ? -1 : InternalBookmarkIndex(A);
  const int b = B.empty() || !GetActive() ? -1 : InternalBookmarkIndex(B);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- TDataSet: editing ----------------------------------------------------------------

void TDataSet::Edit() {
  CheckActive();
  if (EditState(FState)) return;
  if (!GetCanModify()) throw EDatabaseError(u"Cannot modify a read-only dataset");
  // An empty data set has no record to edit, so editing starts a new one.
  if (InternalRecordCount() == 0) {
    Insert();
    return;
  }
  // A link may have switched the active record: that record is the one edited.
  if (FActive >= 0 && FActive < InternalRecordCount()) FCurrent = FActive;
  const TAlive alive = FAlive;
  Fire(BeforeEdit, this);
  // The BeforeEdit handler may have closed the data set, begun an edit or moved the cursor, so
  // state and row are tested again.
  if (!*alive || FState != dsBrowse || FCurrent < 0 || FCurrent >= InternalRecordCount()) return;
  ResetEditBuffer(static_cast<std::size_t>(DataFieldCount()));
  FActive = FCurrent;
  FModified = false;
  SetState(dsEdit);
  if (!*alive) return;
  DataEvent(deRecordChange);
  if (*alive) Fire(AfterEdit, this);
}

void TDataSet::Insert() {
  CheckActive();
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive || FState != dsBrowse) return;
  if (!GetCanModify()) throw EDatabaseError(u"Cannot modify a read-only dataset");
  if (!BeginInsert()) return;
  const int count = InternalRecordCount();
  // The new record takes the active record's row and pushes that record down: with row 1 active,
  // the new one is row 1 and the old one shows as row 2. In an empty data set -1 is raised to 0.
  int at = FActive >= 0 && FActive < count ? FActive : FCurrent;
  FCurrent = FActive = std::clamp(at, 0, count);
  ResetEditBuffer(static_cast<std::size_t>(DataFieldCount()));
  FBOF = FEOF = false;
  EndInsert();
}

// False tells the caller to stop at once: a handler has freed the data set or taken it out of
// browse state.
bool TDataSet::BeginInsert() {
  const TAlive alive = FAlive;
  Fire(BeforeInsert, this);
  if (!*alive || FState != dsBrowse) return false;
  Fire(BeforeScroll, this);
  return *alive && FState == dsBrowse;
}

void TDataSet::EndInsert() {
  const TAlive alive = FAlive;
  SetState(dsInsert);
  if (!*alive) return;
  // Runs in insert state, so the handler can fill in default values through the fields.
  if (OnNewRecord) OnNewRecord(this);
  if (!*alive || FState != dsInsert) return;
  // Cleared after OnNewRecord, so default values alone do not count as a change. CheckBrowseMode
  // then cancels a new record the user never touched instead of posting it.
  FModified = false;
  DataEvent(deDataSetChange);
  if (!*alive) return;
  Fire(AfterInsert, this);
  if (*alive) Fire(AfterScroll, this);
}

void TDataSet::Append() {
  CheckActive();
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive || FState != dsBrowse) return;
  if (!GetCanModify()) throw EDatabaseError(u"Cannot modify a read-only dataset");
  if (!BeginInsert()) return;
  // The row behind the last record: with three stored records this is row 3.
  FCurrent = FActive = InternalRecordCount();
  ResetEditBuffer(static_cast<std::size_t>(DataFieldCount()));
  FBOF = false;
  FEOF = true;
  EndInsert();
}

// Matches values to fields by position. A field that is not a data field uses up its place, but
// its value is skipped; surplus values are ignored.
void TDataSet::AppendRecord(const std::vector<Variant>& Values) {
  const TAlive alive = FAlive;
  Append();
  if (!*alive || FState != dsInsert) return;
  try {
    // An unassigned value leaves its field alone (a key the database fills in).
    for (std::size_t i = 0; i < Values.size() && i < FFields.size() && *alive; ++i)
      if (!Values[i].IsEmpty() && FFields[i]->GetFieldKind() == fkData) FFields[i]->SetValue(Values[i]);
    if (*alive) Post();
  } catch (...) {
    // A failed value or post takes back the new record before the error goes on, so the caller
    // does not inherit a half-filled insert.
    if (*alive && EditState(FState)) Cancel();
    throw;
  }
}

// Repeats the write until it succeeds or the OnPostError handler gives up. daFail passes the error
// on and daAbort turns it into EAbort; another answer tries again with the buffer as the handler
// left it.
void TDataSet::RunPost() {
  const bool insert = FState == dsInsert;
  const TAlive alive = FAlive;
  for (;;) {
    try {
      // The record may end up on another row than it was written from, so the cursor takes the row
      // returned.
      FCurrent = InternalPost(FCurrent, insert, FEditBuffer);
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (OnPostError) OnPostError(this, e, action);
      // A handler that freed the data set or left edit state ends the post.
      if (!*alive || !EditState(FState)) throw EAbort(u"Operation aborted");
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort(u"Operation aborted");
    }
  }
}

// Collects what the controls hold, checks required fields, and then stores the buffer. If a check
// or the write throws, the buffer and the edit state remain, so the values can be corrected and
// posted again.
void TDataSet::Post() {
  CheckActive();
  if (!EditState(FState)) return;
  const TAlive alive = FAlive;
  UpdateRecord();
  if (!*alive || !EditState(FState)) return;  // a link cancelled the edit
  // Counts data fields only, to match the slots numbered by DataIndex.
  std::size_t i = 0;
  for (TField* f : FFields) {
    if (f->GetFieldKind() != fkData) continue;
    // A field not written fails during an insert, but during an edit only if its stored value is
    // Null.
    if (i < FEditBuffer.size() && f->GetRequired() &&
        (FAssigned[i] ? FEditBuffer[i].IsNull() || FEditBuffer[i].IsEmpty()
                      : FState == dsInsert || InternalIsNull(FCurrent, static_cast<int>(i))))
      throw EDatabaseError(u"Field '" + f->GetFieldName() + u"' must have a value");
    ++i;
  }
  Fire(BeforePost, this);
  if (!*alive || !EditState(FState)) return;
  // Raised before the write, so that a write that throws leaves no old lookup index in use.
  ++FVersion;
  RunPost();
  FActive = FCurrent;
  FEditBuffer.clear();
  FAssigned.clear();
  FModified = false;
  FBOF = FEOF = false;
  SetState(dsBrowse);
  if (!*alive) return;
  DataEvent(deDataSetChange);
  if (*alive) Fire(AfterPost, this);
}

void TDataSet::Cancel() {
  if (!EditState(FState)) return;
  const TAlive alive = FAlive;
  Fire(BeforeCancel, this);
  if (!*alive || !EditState(FState)) return;
  const bool inserting = FState == dsInsert;
  FEditBuffer.clear();
  FAssigned.clear();
  FModified = false;
  if (inserting) {
    const int count = InternalRecordCount();
    // Cancelling an append to three records brings the cursor from row 3 back to 2, or to -1 if
    // there are none. After an insert further up, FCurrent already names the record that had been
    // pushed down.
    if (FCurrent >= count) FCurrent = count - 1;
  }
  FActive = FCurrent;
  SetState(dsBrowse);
  if (!*alive) return;
  DataEvent(deDataSetChange);
  if (*alive) Fire(AfterCancel, this);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) {
    Cancel();
    return;
  }
  if (InternalRecordCount() == 0) throw EDatabaseError(u"Cannot perform this operation on an empty dataset");
  if (!GetCanModify()) throw EDatabaseError(u"Cannot modify a read-only dataset");
  const TAlive alive = FAlive;
  // Sends only the event. Calling the method CheckBrowseMode would first post an open edit to the
  // record about to be deleted.
  DataEvent(deCheckBrowseMode);
  if (!*alive) return;
  // The handlers below may move the data set or open it again: what goes is
  // the record that was current when Delete was called, or nothing.
  const TBookmark chosen = FCurrent >= 0 ? InternalGetBookmark(FCurrent) : TBookmark();
  Fire(BeforeDelete, this);
  if (!*alive) return;
  Fire(BeforeScroll, this);
  if (!*alive || !GetActive() || chosen.empty()) return;
  // The bookmark finds the record again wherever it now stands; if a handler removed it, nothing
  // is deleted.
  const int at = InternalBookmarkIndex(chosen);
  if (at < 0) return;
  FCurrent = at;
  ++FVersion;
  InternalDelete(FCurrent);
  FEditBuffer.clear();
  FAssigned.clear();
  FModified = false;
  const int count = InternalRecordCount();
  // The next record moves up into the row, so the cursor changes only when the last one was
  // deleted.
  if (FCurrent >= count) FCurrent = count - 1;
  FActive = FCurrent;
  FEOF = FBOF = count == 0;
  SetState(dsBrowse);  // discards an edit in progress
  if (!*alive) return;
  DataEvent(deDataSetChange);
  if (!*alive) return;
  Fire(AfterDelete, this);
  if (*alive) Fire(AfterScroll, this);
}

void TDataSet::UpdateRecord() {
  if (!EditState(FState)) throw EDatabaseError(u"Dataset not in edit or insert mode");
  DataEvent(deUpdateRecord);
}

// Ends an edit before the cursor moves: a modified record is posted, an untouched one cancelled.
// Post may throw, which stops the caller's move as well. Callers test their alive token
// afterwards, since handlers run on the way.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  const TAlive alive = FAlive;
  DataEvent(deCheckBrowseMode);
  if (!*alive || !EditState(FState)) return;
  // What the controls hold is the record's too: asked for before deciding.
  UpdateRecord();
  if (!*alive || !EditState(FState)) return;
  if (FModified)
    Post();
  else
    Cancel();
}

void TDataSet::Refresh() {
  CheckActive();
  const TAlive alive = FAlive;
  CheckBrowseMode();
  if (!*alive || !GetActive()) return;
  ++FVersion;
  InternalRefresh();
  const int count = InternalRecordCount();
  // Keeps the row number, not the record, as far as the new count allows. An empty result gives
  // -1, and records appearing in a data set that was empty give row 0.
  FCurrent = std::clamp(FCurrent, count > 0 ? 0 : -1, count - 1);
  FActive = FCurrent;
  DataEvent(deDataSetChange);
  if (*alive) Fire(AfterRefresh, this);
}

// ---- TDataSet: notifications ----------------------------------------------------------

void TDataSet::DisableControls() {
  // Calls nest, and only the outermost one notes the state for EnableControls to compare.
  if (FDisableCount++ == 0) FDisableState = FState;
}

void TDataSet::EnableControls() {
  // Only the call matching the outermost DisableControls goes on. One data set change then stands
  // in for the events held back, with a state event before it if the state differs.
  if (FDisableCount == 0 || --FDisableCount > 0) return;
  const TAlive alive = FAlive;
  if (FState != FDisableState) DataEvent(deUpdateState);
  if (*alive && FState != dsInactive) DataEvent(deDataSetChange);
}

void TDataSet::DataEvent(TDataEvent Event, const void* Info) {
  if (FDisableCount > 0) return;
  const TAlive alive = FAlive;
  // Receivers may add or remove sources, so the loop runs over a copy and skips a source no longer
  // listed.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources) {
    if (!*alive || FDisableCount > 0) return;
    if (std::find(FDataSources.begin(), FDataSources.end(), s) != FDataSources.end()) s->NotifyDataLinks(Event, Info);
  }
}

void TDataSet::AddDataSource(TDataSource* Source) {
  if (std::find(FDataSources.begin(), FDataSources.end(), Source) == FDataSources.end())
    FDataSources.push_back(Source);
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source), FDataSources.end());
}

// ---- TDataSource ----------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Destroying();
  *FAlive = false;
  std::vector<TDataLink*> links = FDataLinks;
  // Emptied before the links are told, so that none is found here while it reacts to losing its
  // source.
  FDataLinks.clear();
  for (TDataLink* l : links) {
    l->FDataSource = nullptr;
    l->UpdateState();
  }
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  if (FDataSet) {
    FDataSet->RemoveDataSource(this);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = Value;
  if (FDataSet) {
    FDataSet->AddDataSource(this);
    // Asks to be told when the data set is freed; Notification then clears the pointer.
    FDataSet->FreeNotification(this);
  }
  UpdateLinkStates();
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateLinkStates();
}

// A disabled source reports itself inactive, which switches its links off while the data set stays
// open.
TDataSetState TDataSource::GetState() const { return FEnabled && FDataSet ? FDataSet->GetState() : dsInactive; }

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

bool TDataSource::HasLink(TDataLink* Link) const {
  return std::find(FDataLinks.begin(), FDataLinks.end(), Link) != FDataLinks.end();
}

void TDataSource::UpdateLinkStates() {
  const TDataSetState state = GetState();
  const bool changed = state != FState;
  // Stored before the links are told, because NotifyDataLinks goes by FState to drop events while
  // the source is inactive.
  FState = state;
  const TAlive alive = FAlive;
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* l : links) {
    if (!*alive) return;
    if (HasLink(l)) l->UpdateState();
  }
  if (*alive && changed && OnStateChange) OnStateChange(this);
}

void TDataSource::NotifyDataLinks(TDataEvent Event, const void* Info) {
  if (Event == deUpdateState) {
    UpdateLinkStates();
    return;
  }
  if (FState == dsInactive) return;
  const TAlive alive = FAlive;
  std::vector<TDataLink*> links = FDataLinks;
  for (TDataLink* l : links) {
    if (!*alive) return;
    // The links come before the source's own events, so a handler finds their windows already
    // adjusted.
    if (HasLink(l)) l->DataEvent(Event, Info);
  }
  if (!*alive) return;
  switch (Event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(this, const_cast<TField*>(static_cast<const TField*>(Info)));
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default: break;
  }
}

void TDataSource::AddDataLink(TDataLink* Link) {
  if (!HasLink(Link)) FDataLinks.push_back(Link);
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
}

// ---- TDataLink ------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
  *FAlive = false;
  // Leaves the source without calling UpdateState: the derived class is already destroyed here, so
  // its overrides could no longer run.
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = Value;
  if (FDataSource) FDataSource->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::GetDataSet() const { return FDataSource ? FDataSource->GetDataSet() : nullptr; }

bool TDataLink::GetEOF() const {
  TDataSet* ds = GetDataSet();
  return FActive && ds && ds->GetEOF();
}

void TDataLink::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  UpdateState();
}

void TDataLink::UpdateState() {
  const bool active = FDataSource && FDataSource->GetState() != dsInactive;
  const TAlive alive = FAlive;
  if (active != FActive) {
    FActive = active;
    FTop = 0;
    // The window is placed before ActiveChanged, so that a control reacting to it counts and reads
    // the right rows.
    if (FActive) UpdateRange();
    ActiveChanged();
    if (!*alive) return;
  }
  TDataSet* ds = GetDataSet();
  const bool editing = FActive && ds && EditState(ds->GetState()) && !FReadOnly;
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

// Shifts the window of FBufferCount rows just enough to hold the cursor and returns the old top
// minus the new. With 5 of 10 rows shown from row 0, a cursor on row 7 makes the top 3 and returns
// -3.
int TDataLink::UpdateRange() {
  TDataSet* ds = GetDataSet();
  if (!FActive || !ds) return 0;
  const int old = FTop;
  const int current = ds->FCurrent;
  if (current < 0) {
    FTop = 0;
  } else {
    if (current < FTop) FTop = current;
    if (current >= FTop + FBufferCount) FTop = current - FBufferCount + 1;
    // Pulls the window up when rows went missing at the end: a top of 3 with 5 rows shown and 6
    // left becomes 1.
    FTop = std::max(0, std::min(FTop, ds->ViewCount() - FBufferCount));
  }
  return old - FTop;
}

void TDataLink::SetBufferCount(int Value) {
  FBufferCount = std::max(1, Value);
  UpdateRange();
}

int TDataLink::GetRecordCount() const {
  TDataSet* ds = GetDataSet();
  if (!FActive || !ds) return 0;
  return std::clamp(ds->ViewCount() - FTop, 0, FBufferCount);
}

int TDataLink::GetActiveRecord() const {
  TDataSet* ds = GetDataSet();
  if (!FActive || !ds || ds->FActive < 0) return 0;
  return ds->FActive - FTop;
}

// Lets a control read another row of its window, Value counting from the top, without moving the
// cursor. It must be set back afterwards, since SetFieldValue refuses to write while FActive
// differs from FCurrent.
void TDataLink::SetActiveRecord(int Value) {
  TDataSet* ds = GetDataSet();
  if (!FActive || !ds || Value < 0 || Value >= FBufferCount) return;
  ds->FActive = FTop + Value;
}

bool TDataLink::Edit() {
  TDataSet* ds = GetDataSet();
  if (!FEditing && !FReadOnly && ds && FDataSource->GetAutoEdit() && ds->GetState() == dsBrowse) ds->Edit();
  // The data set's Edit reaches UpdateState through the state event, which sets FEditing. The
  // result thus tells whether editing really began.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  if (FUpdating) return;
  const TAlive alive = FAlive;
  // While set, a nested call returns at once and DataEvent passes on no record changes, so the
  // values written by UpdateData do not reload the control halfway through.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    if (*alive) FUpdating = false;
    throw;
  }
  if (*alive) FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent Event, const void* Info) {
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
      if (!FUpdating) RecordChanged(const_cast<TField*>(static_cast<const TField*>(Info)));
      break;
    case deRecordChange:
      if (!FUpdating) RecordChanged(nullptr);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // Done before the handlers, so they see the new window; a scroll also gets the shift and can
      // move rows instead of redrawing them.
      const int shift = UpdateRange();
      if (Event == deDataSetScroll)
        DataSetScrolled(shift);
      else if (Event == deLayoutChange)
        LayoutChanged();
      else
        DataSetChanged();
      break;
    }
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(static_cast<TField**>(const_cast<void*>(Info))); break;
    case deUpdateState: break;
  }
}

}  // namespace plat
