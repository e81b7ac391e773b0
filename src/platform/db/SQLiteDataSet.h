#pragma once
// TSQLiteDataSet: a data set over a table or a SELECT of an SQLite database
// file.
//
// Opening reads every record of the table or query (the records stay in
// memory while the data set is open), so moving is free in both directions,
// RecordCount is exact and a bookmark names its record for good. The
// fields come from the declared column types: INT.. INTEGER, SMALLINT,
// BIGINT, BOOL.., REAL/FLOAT/DOUBLE, NUMERIC/DECIMAL, MONEY/CURRENCY, DATE,
// TIME, DATETIME/TIMESTAMP, CHAR../VARCHAR../TEXT (wide strings), MEMO,
// BLOB, GRAPHIC/IMAGE/PICTURE; a column without declared type is a wide
// string.
//
// Writing: edits go through prepared statements with bound values, keyed
// by the record's rowid. A table is writable (unless it has no rowid); a
// query is writable when its columns come from one table and one of them is
// that table's rowid (or its integer primary key); any other query is
// read-only. A column that is not a plain column of that table (an
// expression, the rowid itself) is a read-only field.
//
// The file is opened as a plain file name (no URI names) and must exist;
// extensions stay off. Every SQLite failure (no database, a locked file, a
// refused write) raises EDatabaseError with SQLite's message; a post that
// fails goes through OnPostError (retry, fail, abort).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/DataSet.h"

struct sqlite3;

namespace plat {

class TSQLiteDataSet : public TDataSet {
 public:
  explicit TSQLiteDataSet(TComponent* AOwner = nullptr);
  ~TSQLiteDataSet() override;

  // The database file. Set while closed.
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
    bool Key = false;       // the update table's rowid or its alias
    int Index = 0;          // column of the statement
  };
  struct TRecord {
    std::int64_t Key = 0;  // the rowid, or the place in the result for read-only sets
    std::vector<Variant> Values;
  };

  void CheckInactive() const;
  void Connect();
  void Disconnect();
  std::string SelectText() const;
  void Describe(void* Statement);
  bool IsRowid(void* Statement, int Column, const std::string& Table) const;
  void ReadRecords();
  [[noreturn]] void Fail(const UnicodeString& What) const;
  void Execute(const std::string& Sql, const std::vector<const TColumn*>& Columns,
               const std::vector<Variant>& Values, const std::int64_t* Key);

  UnicodeString FDatabaseName;
  UnicodeString FTableName;
  UnicodeString FSQL;
  UnicodeString FUpdateTable;
  int FBusyTimeout = 0;
  bool FUnidirectional = false;
  bool FUpdatable = false;
  int FKeyColumn = -1;  // statement column of the rowid, -1 for none
  bool FHiddenKey = false;  // the rowid column was added by us
  sqlite3* FDb = nullptr;
  std::vector<TColumn> FColumns;  // one per field
  std::vector<TRecord> FRecords;
  std::int64_t FNextKey = 1;
};

}  // namespace plat
