#pragma once
// Data sets and the links that show them.
//
// TDataSet is the cursor over a set of records: it is open or closed, has a
// current record, moves (First, Next, Prior, Last, MoveBy, RecNo,
// bookmarks), and changes records through an edit buffer (Edit or
// Insert/Append, field writes, Post or Cancel; Delete). Its fields read the
// active record, which is the current one except while a data link has
// switched it to another record of its buffer window (TDataLink).
//
// A concrete data set supplies the records through the protected Internal...
// members: an in-memory one (MemDataSet.h), and later one over a database.
//
// Notifications: each change reaches the data sources of the data set and
// through them their data links, as one of the data events below. While
// controls are disabled (DisableControls, counted) nothing reaches the
// links; EnableControls at the outermost level sends the state change, if
// the state differs from the one at DisableControls, and a data-set change.
// Handlers may move or close the data set, or detach links: every
// notification round works on a copy of the receivers and skips those that
// left meanwhile. A handler may also free the data set, a data source or a
// link: whatever was running on the freed object stops there (alive tokens),
// and the rest of the round goes on only from objects that still live.
//
// A unidirectional data set moves forward only: First, Prior, a negative
// MoveBy, a RecNo or bookmark behind the current record raise
// EDatabaseError "Operation not allowed on a unidirectional dataset".
//
// Buffer windows: a data link shows BufferCount records at a time, a window
// over the records that always holds the current record; it moves with the
// current record (just far enough to keep it inside) and never extends past
// the last record when it can show more from before. The link's
// ActiveRecord is the current record's position in the window; setting it
// switches the data set's active record to another record of the window, so
// its fields read that record, until it is set back or the data set moves.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/db/Fields.h"

namespace plat {

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode,
  deFocusControl,
};

enum TDataAction { daFail, daAbort, daRetry };

using TBookmark = std::vector<BYTE>;

class TDataSource;
class TDataLink;

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;

class TDataSet : public TComponent {
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // ---- Opening ------------------------------------------------------------
  void Open();
  void Close();
  bool GetActive() const { return FState != dsInactive; }
  bool Active() const { return GetActive(); }
  void SetActive(bool Value);
  TDataSetState GetState() const { return FState; }
  // A data set that moves forward only; data-aware controls refuse it.
  virtual bool IsUnidirectional() const { return false; }

  // ---- Fields -----------------------------------------------------------
  int GetFieldCount() const { return static_cast<int>(FFields.size()); }
  TField* GetField(int Index) const;
  const std::vector<TField*>& GetFields() const { return FFields; }
  // The field of that name (letter case ignored), or nil.
  TField* FindField(const UnicodeString& FieldName) const;
  // As FindField, but EDatabaseError "Field 'X' not found" for none.
  TField* FieldByName(const UnicodeString& FieldName) const;
  void GetFieldNames(std::vector<UnicodeString>& List) const;

  // ---- Finding records without moving ----
  // The 0-based record whose KeyFields ("A;B") hold KeyValues, one value per
  // field, compared as values (a text and a number as numbers); -1 when
  // none does or a value is Null. EDatabaseError "Field 'X' not found" for
  // a name that is no field, and for as many values as names.
  int LookupRecord(const UnicodeString& KeyFields, const std::vector<Variant>& KeyValues);
  // The value of ResultField in that record; Null when there is none.
  Variant Lookup(const UnicodeString& KeyFields, const std::vector<Variant>& KeyValues,
                 const UnicodeString& ResultField);
  Variant Lookup(const UnicodeString& KeyFields, const Variant& KeyValue, const UnicodeString& ResultField) {
    return Lookup(KeyFields, std::vector<Variant>{KeyValue}, ResultField);
  }
  // Runs Read with the fields reading record Index (0-based, as stored)
  // instead of the active record, which comes back on every path. Nothing
  // moves and no link hears of it. Nothing runs for an index outside the
  // records.
  void ReadRecord(int Index, const std::function<void()>& Read);

  // ---- Moving ----------------------------------------------------------
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance records; returns how far it moved. Reaching past
  // the end sets EOF, past the start BOF.
  int MoveBy(int Distance);
  bool GetBOF() const { return FBOF; }
  bool GetEOF() const { return FEOF; }
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  // Records, not counting one being inserted.
  int GetRecordCount() const;
  bool IsEmpty() const { return GetRecordCount() == 0 && FState != dsInsert; }
  // 1-based number of the current record (the insert position while
  // inserting), 0 when there is none.
  int GetRecNo() const;
  // Moves to record Value; a number outside 1..RecordCount does nothing.
  void SetRecNo(int Value);

  // ---- Bookmarks ----------------------------------------------------------
  // A bookmark stays valid across inserts and deletes of other records.
  TBookmark GetBookmark() const;
  // The bookmark of the active record (the one a data link reads, which
  // may differ from the current one); empty for none or while inserting.
  TBookmark GetActiveBookmark() const;
  // EDatabaseError "Record not found" for a record that is gone.
  void GotoBookmark(const TBookmark& Bookmark);
  bool BookmarkValid(const TBookmark& Bookmark) const;
  // -1, 0 or 1 by record order; empty bookmarks come first.
  int CompareBookmarks(const TBookmark& A, const TBookmark& B) const;
  void FreeBookmark(TBookmark&) {}

  // ---- Editing ----------------------------------------------------------
  bool GetCanModify() const { return GetActive() && !FReadOnly; }
  bool CanModify() const { return GetCanModify(); }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool GetModified() const { return FModified; }
  void Edit();
  void Insert();
  void Append();
  // Appends a record with the values in field order (missing ones Null;
  // an unassigned Variant() leaves its field as the new record has it).
  void AppendRecord(const std::vector<Variant>& Values);
  void Post();
  void Cancel();
  void Delete();
  // Asks the links to write their pending changes into the fields.
  void UpdateRecord();
  // Leaves edit or insert state: posts when modified, else cancels.
  void CheckBrowseMode();
  // Re-reads the records; the current record stays where it can.
  void Refresh();

  // ---- Controls --------------------------------------------------------
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // ---- Events ----------------------------------------------------------
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, AfterRefresh;
  TDataSetErrorEvent OnPostError;

  // Fields read and write through these (TField's accessors).
  Variant GetFieldValue(const TField* Field) const;
  // Whether the active record's value of Field is Null, and its size in
  // bytes (a blob's length, a text's code units): neither copies the value.
  bool GetFieldIsNull(const TField* Field) const;
  Int64 GetFieldDataSize(const TField* Field) const;
  void SetFieldValue(TField* Field, const Variant& Value);
  // Sends an event to the links (through the data sources).
  void DataEvent(TDataEvent Event, const void* Info = nullptr);

 protected:
  // ---- What a concrete data set supplies --------------------------------
  // Opens the records and adds the fields (when it has none yet).
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual int InternalRecordCount() const = 0;
  // The value of field FieldIndex (0-based) of record Index (0-based).
  virtual Variant InternalGetValue(int Index, int FieldIndex) const = 0;
  // Null test and size of a stored value; by default through a copy of it.
  virtual bool InternalIsNull(int Index, int FieldIndex) const;
  virtual Int64 InternalDataSize(int Index, int FieldIndex) const;
  // Stores Values as record Index, or inserts them before record Index
  // (Index = count appends) when Insert; returns the record's index after
  // the store (a sorted store may place it elsewhere). Only the fields
  // written during the edit carry a value (FieldAssigned); the others are
  // Empty and keep what the record holds (a new record: the store's
  // default). Raise EDatabaseError to refuse.
  virtual int InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) = 0;
  virtual void InternalDelete(int Index) = 0;
  virtual void InternalRefresh() {}
  virtual TBookmark InternalGetBookmark(int Index) const = 0;
  // The record's index, -1 when it is gone or the bookmark is foreign.
  virtual int InternalBookmarkIndex(const TBookmark& Bookmark) const = 0;

  // While posting: whether field FieldIndex was written since the edit or
  // insert began (a store writes these and leaves the others as they are).
  bool FieldAssigned(int FieldIndex) const {
    return FieldIndex >= 0 && FieldIndex < static_cast<int>(FAssigned.size()) &&
           FAssigned[static_cast<std::size_t>(FieldIndex)];
  }
  // The value of field FieldIndex as the record had it before the edit
  // (Null while inserting).
  Variant OldFieldValue(int FieldIndex) const;

  // Adds a field of DataType named Name, owned by the data set.
  TField* AddField(const UnicodeString& Name, TFieldType DataType, int Size = 0, bool Required = false);
  // The fields that hold stored values (fkData): a concrete data set's
  // FieldIndex counts these alone, in field order; lookup fields among them
  // take no slot.
  int DataFieldCount() const;

 private:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;

  void CheckActive() const;
  void CheckBrowse() const;  // raises in edit and insert state
  // The stored slot of a data field (its place among the data fields), -1
  // for a field of another kind or of another data set.
  int DataIndex(const TField* Field) const;
  void SetState(TDataSetState Value);
  // The number of rows a link's window covers (records, plus the one being inserted).
  int ViewCount() const;
  // Moves to view row Row (clamped), with scroll events and flags.
  void MoveTo(int Row, TDataEvent Event);
  bool StoredValueAt(int Row, int FieldIndex, Variant& Value) const;
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  void RunPost();
  void CheckForward(int Row) const;
  // The events around entering insert state; false when a handler ended it.
  bool BeginInsert();
  void EndInsert();

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // Counts the changes of the stored records (opening, closing, posts,
  // deletes, refreshes): a lookup index older than it is built again.
  std::uint64_t FVersion = 0;
  struct TLookupIndex {
    std::uint64_t Version = ~std::uint64_t(0);
    std::unordered_map<UnicodeString, std::vector<int>> Records;  // by key, in record order
  };
  std::map<UnicodeString, TLookupIndex> FLookupIndexes;  // by upper-cased key field names
  TDataSetState FState = dsInactive;
  std::vector<TField*> FFields;
  std::vector<TDataSource*> FDataSources;
  int FCurrent = -1;  // view row of the current record, -1 when none
  int FActive = -1;   // view row the fields read
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FReadOnly = false;
  std::vector<Variant> FEditBuffer;
  std::vector<bool> FAssigned;  // per field: written during this edit
  void ResetEditBuffer(std::size_t Count);
  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
};

using TNotifyDataChangeEvent = std::function<void(TObject* Sender, TField* Field)>;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* GetDataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Whether controls may put the data set into edit state (TDataLink::Edit).
  bool GetAutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // dsInactive while disabled or without data set.
  TDataSetState GetState() const;

  void Notification(TComponent* AComponent, TOperation Operation) override;

  TNotifyEvent OnStateChange;
  TNotifyDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void NotifyDataLinks(TDataEvent Event, const void* Info);
  void UpdateLinkStates();
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  bool HasLink(TDataLink* Link) const;

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

// The connection of a control to a data source; controls derive from it
// and override the notifications they care about.
class TDataLink : public TPersistent {
 public:
  TDataLink();
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* GetDataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* Value);
  TDataSet* GetDataSet() const;
  // A data source that is enabled, with a data set that is open.
  bool GetActive() const { return FActive; }
  bool Active() const { return FActive; }
  // Active with the data set in edit or insert state, and not read-only.
  bool GetEditing() const { return FEditing; }
  bool Editing() const { return FEditing; }
  // The data set's EOF: the last move went past the last record, or the
  // record being inserted was appended.
  bool GetEOF() const;
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool GetVisualControl() const { return FVisualControl; }
  void SetVisualControl(bool Value) { FVisualControl = Value; }

  // The window (see DataSet.h): at least 1.
  int GetBufferCount() const { return FBufferCount; }
  void SetBufferCount(int Value);
  // Records in the window (at most BufferCount), 0 while inactive.
  int GetRecordCount() const;
  int GetActiveRecord() const;
  // Switches the data set's active record to window position Value
  // (ignored while inactive or outside 0..BufferCount-1).
  void SetActiveRecord(int Value);

  // Puts the data set into edit state when the source allows it; returns Editing.
  bool Edit();
  // Has the link write its pending change (UpdateData), once at a time.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  // The records changed (or the layout, by default): refresh the whole view.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The current record moved; Distance is how far the window's content moved.
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField** Field) { (void)Field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  // A field of the current record changed (nil: the whole record).
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, const void* Info);
  void UpdateState();
  int UpdateRange();  // moves the window to hold the current record; returns the shift

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  bool FVisualControl = false;
  int FBufferCount = 1;
  int FTop = 0;  // view row of window position 0
};

}  // namespace plat
