#pragma once
// TSQLiteDataSet: a data set over a table or a SELECT of an SQLite database
// file.
//
// Opening reads every record of a query (the records stay in memory while
// the data set is open), so moving is free in both directions, RecordCount
// is exact and a bookmark names its record for good. A table with a
// one-column key (its rowid, INTEGER PRIMARY KEY or the primary key of a
// WITHOUT ROWID table) is read by key order, its keys when opened and the
// values of a record when they are first asked for (so a large table opens
// and shows its first screen at once, and blobs are read when shown). The
// fields come from the declared column types: INT.. INTEGER, SMALLINT,
// BIGINT, BOOL.., REAL/FLOAT/DOUBLE, NUMERIC/DECIMAL, MONEY/CURRENCY, DATE,
// TIME, DATETIME/TIMESTAMP, CHAR../VARCHAR../TEXT (wide strings), MEMO,
// BLOB, GRAPHIC/IMAGE/PICTURE; a column without declared type is a wide
// string.
//
// Values are kept as the database holds them (integer, real, text or
// blob, byte for byte) and shown through the field's kind; a value of
// another kind than the column's (a text in an INTEGER column, a date in a
// form the field does not read) is shown as stored. Numbers in date columns
// are julian day numbers, as SQLite's date functions read them, from the
// year 1 to the year 9999 (a smaller one is shown as stored); whole numbers past that are Unix time, a time column's number
// under 1 a fraction of the day, and any other number is shown as stored. A
// date typed over a number is written in the same form (else as ISO 8601
// text). Integer fields take every 64-bit value; NUMERIC and DECIMAL keep
// whole numbers as 64-bit integers, exactly. An untyped column that held a
// number keeps a number when a number is typed over it.
//
// Declared foreign keys are enforced on the data set's connection (ON
// DELETE actions run); a post they refuse fails with SQLite's message.
//
// Writing: a post writes the fields the user wrote and nothing else. An
// UPDATE names only those columns, keyed by the record's row key, and
// requires every column read to still hold the value read: a record another
// writer changed, or deleted and replaced under the same key, is reported,
// not overwritten. No row found raises EDatabaseError "Record changed or
// deleted by another user" and leaves the edit as it was; a DELETE is
// refused the same way, and one the database ignored (a trigger's
// RAISE(IGNORE)) raises "The database kept the record: nothing was
// deleted". An INSERT names only the fields written, so the columns'
// DEFAULTs apply. After either the record is read back: it shows what the
// database holds (defaults and trigger changes included); when triggers
// changed other rows too, the other records are read again. A record
// written under a key another record still shows (its record deleted by
// another user, the key given again) leaves that record a key naming no
// row: it is neither written nor deleted in the new one's place.
//
// The row key: the integer primary key when the table declares one (and
// it is the rowid: INTEGER PRIMARY KEY DESC is not), else
// the rowid (under whichever of rowid, _rowid_ or oid no column of the
// table hides), else, for a WITHOUT ROWID table, its primary key columns. A
// table is writable when it has such a key; a query when it reads one table
// (not through a view), reads it once (a covering index of the table read
// in its place counts as a reading) and selects its key. Views, joins
// (also of a table with itself), compound queries over a table and queries
// without the key are read-only. A column that is not a plain column of
// that table (an expression, a generated column) is a read-only field.
//
// The file is opened as a plain file name (no URI names) and must exist;
// extensions stay off. Every SQLite failure (no database, a locked file, a
// refused write) raises EDatabaseError with SQLite's message; a post that
// fails goes through OnPostError (retry, fail, abort).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/DataSet.h"

struct sqlite3;

namespace plat {

class TSQLiteDataSet : public TDataSet {
 public:
  explicit TSQLiteDataSet(TComponent* AOwner = nullptr);
  ~TSQLiteDataSet() override;

  // The database file. Set while closed (setting the name it has is no change).
  const UnicodeString& GetDatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const UnicodeString& Value);
  // Either a table's name or a SELECT statement (SQL wins when both are set).
  const UnicodeString& GetTableName() const { return FTableName; }
  void SetTableName(const UnicodeString& Value);
  const UnicodeString& GetSQL() const { return FSQL; }
  void SetSQL(const UnicodeString& Value);
  // Milliseconds a statement waits for a locked database before failing.
  int GetBusyTimeout() const { return FBusyTimeout; }
  void SetBusyTimeout(int Value) { FBusyTimeout = Value; }

  // A forward-only data set: moving back raises, data-aware controls refuse it.
  bool IsUnidirectional() const override { return FUnidirectional; }
  void SetUnidirectional(bool Value);

  // Whether edits can reach the file (see above); false while closed.
  bool GetUpdatable() const { return FUpdatable; }
  // The table that edits write to; empty for a read-only query.
  const UnicodeString& GetUpdateTable() const { return FUpdateTable; }

  // The SQL identifier Name in double quotes (inner quotes doubled).
  static std::string QuoteIdentifier(const UnicodeString& Name);

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  int InternalRecordCount() const override { return static_cast<int>(FRecords.size()); }
  Variant InternalGetValue(int Index, int FieldIndex) const override;
  bool InternalIsNull(int Index, int FieldIndex) const override;
  Int64 InternalDataSize(int Index, int FieldIndex) const override;
  int InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) override;
  void InternalDelete(int Index) override;
  void InternalRefresh() override;
  TBookmark InternalGetBookmark(int Index) const override;
  int InternalBookmarkIndex(const TBookmark& Bookmark) const override;

 private:
  struct TColumn {
    UnicodeString Name;
    TFieldType Type = ftWideString;
    bool Writable = false;  // a plain column of the update table
    std::string Origin;     // its name in the update table; empty for none
    int Index = 0;          // column of the statement
    bool Exact = false;     // NUMERIC/DECIMAL: whole numbers are integers
    bool Untyped = false;   // no declared type
  };
  // A record: where its key values and then its field values lie in
  // FRows, each packed as stored (see the reading code).
  // (A row's size fits 32 bits: SQLite keeps a row under 2 GB.)
  struct TRecord {
    std::size_t At = 0;
    std::uint32_t KeySize = 0;
    std::uint32_t Size = 0;
  };
  struct TSource;

  void CheckInactive() const;
  void Connect();
  void Disconnect();
  std::string SelectText() const;
  TSource FindSource(const std::string& Sql);
  int TableReads(const std::string& Sql, const TSource& Source) const;
  void FindKey(const TSource& Source);
  bool HasKeyIndex(const TSource& Source) const;
  void Describe(void* Statement, const TSource& Source);
  void ReadRecords();
  void ReadKeys(const std::string& Sql);
  void FetchSql(const std::string& Sql);
  bool Load(int Index) const;
  void ReserveForFile();
  void ReadRow(void* Statement, TRecord& Record);
  std::string_view KeyOf(int Index) const;
  std::string_view RowOf(int Index) const;
  void StoreRow(TRecord& Record, const std::string& Key, const std::string& Row);
  [[noreturn]] void Fail(const UnicodeString& What) const;
  // Form: how the number the record held is read (a date written over a
  // julian day number or Unix time is written as one again).
  void BindValue(void* Statement, int Slot, const TColumn& Column, const Variant& Value, int Form) const;
  int BindKey(void* Statement, int Slot, const std::string& Key) const;
  std::string KeySql(std::size_t K) const;
  std::string KeyCondition() const;
  // The record's key and every plain column of the table as the record
  // holds them (the record is still the one read), and binding it.
  std::string SameRecordCondition() const;
  int BindSameRecord(void* Statement, int Slot, int Index) const;
  // Reads the records other than Except again (triggers changed them).
  void ReadOthersAgain(int Except);
  // Gives the records other than Except that were read under Key (the
  // key of a record just written) keys that name no row.
  void ForgetKey(const std::string& Key, int Except);
  // Writes the written fields; returns the key the record has afterwards.
  std::string WriteRecord(int Index, bool Insert, const std::vector<Variant>& Values);
  // The record of that key as the database holds it now; false when gone.
  // Old is what the record showed (its expression columns keep it).
  bool ReadBack(const std::string& Key, std::string_view Old, std::string& Row) const;

  UnicodeString FDatabaseName;
  UnicodeString FTableName;
  UnicodeString FSQL;
  UnicodeString FUpdateTable;
  std::string FUpdateSchema;
  int FBusyTimeout = 0;
  bool FUnidirectional = false;
  bool FUpdatable = false;
  std::vector<std::string> FKeyNames;  // the key's column names, or the rowid's name
  std::vector<std::string> FGenerated;  // the table's generated columns
  std::vector<int> FKeyColumns;        // statement columns holding the key
  bool FHiddenKey = false;             // statement column 0 is the rowid we added
  sqlite3* FDb = nullptr;
  std::vector<TColumn> FColumns;  // one per field
  // Records whose values are not read yet (Size == Unread) hold their key
  // only; Load reads them, and may do so while the data set is read from.
  static constexpr std::uint32_t Unread = ~std::uint32_t(0);
  static constexpr int FetchCount = 64;  // records read at once
  mutable std::vector<TRecord> FRecords;
  mutable std::string FRows;  // the keys and field values of every record, one after another
  mutable std::string FNulls;
  mutable std::size_t FUnused = 0;  // bytes of FRows no record uses any more
  void Unused(const TRecord& R) const;
  void Compact();
  std::string FFetchSql;        // reads FetchCount records by key
  mutable void* FFetch = nullptr;  // its statement once prepared
  std::int64_t FNextKey = 1;
  bool FOthersChanged = false;  // the last write changed other rows too
  std::int64_t FGoneKeys = 0;   // keys given to records deleted by others
  // Where each record's key is found (open addressing, positions in
  // FRecords, -1 for an empty slot): made when a bookmark is first looked
  // up, dropped whenever records or keys change.
  mutable std::vector<int> FKeySlots;
  void KeysChanged() const { FKeySlots.clear(); }
  void IndexKeys() const;
};

}  // namespace plat
