#include "platform/db/SQLiteDataSet.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/system/AnsiStrings.h"
#include "platform/system/DateUtils.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// Finalizes a statement on every path.
struct TStatement {
  sqlite3_stmt* S = nullptr;
  TStatement() = default;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  ~TStatement() {
    if (S) sqlite3_finalize(S);
  }
};

bool Contains(const std::string& Upper, const char* Part) { return Upper.find(Part) != std::string::npos; }

// The field kind of a declared column type (SQLite's affinity rules first,
// then the names that carry a finer kind).
TFieldType TypeOfDeclared(const char* Declared) {
  if (!Declared) return ftWideString;
  std::string T(Declared);
  for (char& Ch : T) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
  if (Contains(T, "BOOL")) return ftBoolean;
  if (Contains(T, "DATETIME") || Contains(T, "TIMESTAMP")) return ftDateTime;
  if (Contains(T, "DATE")) return ftDate;
  if (Contains(T, "TIME")) return ftTime;
  if (Contains(T, "SMALLINT")) return ftSmallint;
  if (Contains(T, "BIGINT")) return ftLargeint;
  if (Contains(T, "INT")) return ftInteger;
  if (Contains(T, "MEMO")) return ftMemo;
  if (Contains(T, "CHAR") || Contains(T, "CLOB") || Contains(T, "TEXT")) return ftWideString;
  if (Contains(T, "GRAPHIC") || Contains(T, "IMAGE") || Contains(T, "PICTURE")) return ftGraphic;
  if (Contains(T, "BLOB") || T.empty()) return T.empty() ? ftWideString : ftBlob;
  if (Contains(T, "MONEY") || Contains(T, "CURRENCY")) return ftCurrency;
  if (Contains(T, "REAL") || Contains(T, "FLOA") || Contains(T, "DOUB") || Contains(T, "NUMERIC") ||
      Contains(T, "DECIMAL"))
    return ftFloat;
  return ftWideString;
}

UnicodeString TextOf(sqlite3_stmt* S, int Col) {
  const auto* P = reinterpret_cast<const char*>(sqlite3_column_text(S, Col));
  return P ? Utf8ToUnicode(std::string_view(P, static_cast<std::size_t>(sqlite3_column_bytes(S, Col)))) : UnicodeString();
}

// Bytes kept as code units 0..255 (the blob fields' form).
UnicodeString PackBytes(const void* P, int N) {
  UnicodeString S(static_cast<std::size_t>(std::max(N, 0)), u'\0');
  const auto* B = static_cast<const unsigned char*>(P);
  for (std::size_t I = 0; I < S.size(); ++I) S[I] = B[I];
  return S;
}

std::string UnpackBytes(const UnicodeString& S) {
  std::string B(S.size(), '\0');
  for (std::size_t I = 0; I < S.size(); ++I) B[I] = static_cast<char>(S[I] & 0xFF);
  return B;
}

// ISO 8601 texts as SQLite's date functions write them.
std::string IsoText(TDateTime V, TFieldType T) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Sec = 0, Ms = 0;
  DecodeDate(V, Y, Mo, D);
  DecodeTime(V, H, Mi, Sec, Ms);
  char Buf[40];
  if (T == ftDate)
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, Mo, D);
  else if (T == ftTime)
    std::snprintf(Buf, sizeof Buf, Ms ? "%02d:%02d:%02d.%03d" : "%02d:%02d:%02d", H, Mi, Sec, Ms);
  else
    std::snprintf(Buf, sizeof Buf, Ms ? "%04d-%02d-%02d %02d:%02d:%02d.%03d" : "%04d-%02d-%02d %02d:%02d:%02d", Y,
                  Mo, D, H, Mi, Sec, Ms);
  return Buf;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or "T" between) or
// "HH:MM[:SS[.fff]]"; false for anything else.
bool ParseIso(const char* P, TDateTime& V) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Sec = 0, Ms = 0, N = 0;
  TDateTime Date = 0, Time = 0;
  if (std::sscanf(P, "%4d-%2d-%2d%n", &Y, &Mo, &D, &N) == 3) {
    if (!TryEncodeDate(Y, Mo, D, Date)) return false;
    P += N;
    if (*P == 0) {
      V = Date;
      return true;
    }
    if (*P != ' ' && *P != 'T') return false;
    ++P;
  }
  N = 0;
  char Frac[8] = {0};
  int Got = std::sscanf(P, "%2d:%2d%n", &H, &Mi, &N);
  if (Got != 2) return false;
  P += N;
  if (*P == ':') {
    N = 0;
    if (std::sscanf(P, ":%2d%n", &Sec, &N) != 1) return false;
    P += N;
    if (*P == '.' && std::sscanf(P, ".%3[0-9]", Frac) == 1) {
      Ms = std::atoi(Frac);
      for (std::size_t L = std::strlen(Frac); L < 3; ++L) Ms *= 10;
    }
  }
  if (!TryEncodeTime(H, Mi, Sec, Ms, Time)) return false;
  V = Date < 0 ? Date - Time : Date + Time;
  return true;
}

}  // namespace

TSQLiteDataSet::TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TSQLiteDataSet::~TSQLiteDataSet() {
  try {
    Close();
  } catch (...) {
  }
  Disconnect();
}

void TSQLiteDataSet::CheckInactive() const {
  if (GetActive()) throw EDatabaseError(u"Cannot perform this operation on an open dataset");
}

void TSQLiteDataSet::SetDatabaseName(const UnicodeString& Value) {
  CheckInactive();
  FDatabaseName = Value;
}

void TSQLiteDataSet::SetTableName(const UnicodeString& Value) {
  CheckInactive();
  FTableName = Value;
}

void TSQLiteDataSet::SetSQL(const UnicodeString& Value) {
  CheckInactive();
  FSQL = Value;
}

void TSQLiteDataSet::SetUnidirectional(bool Value) {
  CheckInactive();
  FUnidirectional = Value;
}

std::string TSQLiteDataSet::QuoteIdentifier(const UnicodeString& Name) {
  std::string Q = "\"";
  for (char Ch : UnicodeToUtf8(Name)) {
    if (Ch == '"') Q += '"';
    Q += Ch;
  }
  return Q + "\"";
}

void TSQLiteDataSet::Fail(const UnicodeString& What) const {
  UnicodeString Message = What;
  if (FDb) Message += u": " + Utf8ToUnicode(sqlite3_errmsg(FDb));
  throw EDatabaseError(Message);
}

void TSQLiteDataSet::Connect() {
  if (FDb) return;
  if (FDatabaseName.empty()) throw EDatabaseError(u"Missing DatabaseName");
  // A plain file name: no URI names, no new file, no extensions.
  // A name starting "file:" would be read as a URI where SQLite takes URIs
  // by default: "./" keeps it a file name.
  std::string Name = UnicodeToUtf8(FDatabaseName);
  if (Name.size() >= 5 && sqlite3_strnicmp(Name.c_str(), "file:", 5) == 0) Name = "./" + Name;
  int Rc = sqlite3_open_v2(Name.c_str(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (Rc != SQLITE_OK) {
    UnicodeString Message = u"Cannot open database '" + FDatabaseName + u"'";
    if (FDb) Message += u": " + Utf8ToUnicode(sqlite3_errmsg(FDb));
    Disconnect();
    throw EDatabaseError(Message);
  }
  sqlite3_extended_result_codes(FDb, 1);
  sqlite3_busy_timeout(FDb, FBusyTimeout);
}

void TSQLiteDataSet::Disconnect() {
  if (FDb) sqlite3_close_v2(FDb);
  FDb = nullptr;
}

std::string TSQLiteDataSet::SelectText() const {
  if (!FSQL.empty()) return UnicodeToUtf8(FSQL);
  if (FTableName.empty()) throw EDatabaseError(u"Missing TableName or SQL");
  return "SELECT * FROM " + QuoteIdentifier(FTableName);
}

// Whether column I of the statement is the rowid of Table or its alias,
// the integer primary key.
bool TSQLiteDataSet::IsRowid(void* Statement, int I, const std::string& Table) const {
  auto* S = static_cast<sqlite3_stmt*>(Statement);
  const char* Origin = sqlite3_column_origin_name(S, I);
  const char* Source = sqlite3_column_table_name(S, I);
  if (!Origin || !Source || Table != Source) return false;
  if (sqlite3_stricmp(Origin, "rowid") == 0) return true;
  const char* Decl = nullptr;
  int NotNull = 0, Pk = 0, AutoInc = 0;
  return sqlite3_table_column_metadata(FDb, sqlite3_column_database_name(S, I), Table.c_str(), Origin, &Decl, nullptr,
                                       &NotNull, &Pk, &AutoInc) == SQLITE_OK &&
         Pk && Decl && sqlite3_stricmp(Decl, "INTEGER") == 0;
}

// Fields, the update table and the key column of a prepared SELECT.
void TSQLiteDataSet::Describe(void* Statement) {
  auto* S = static_cast<sqlite3_stmt*>(Statement);
  const int Count = sqlite3_column_count(S);
  FColumns.clear();
  FUpdateTable.clear();
  FKeyColumn = FHiddenKey ? 0 : -1;
  // One source table for every column that has one, and its rowid among them.
  std::string Table;
  bool OneTable = true;
  for (int I = 0; I < Count; ++I) {
    const char* T = sqlite3_column_table_name(S, I);
    if (!T) continue;
    if (Table.empty()) Table = T;
    else if (Table != T) OneTable = false;
  }
  for (int I = 0; I < Count && OneTable && !Table.empty() && !FHiddenKey; ++I)
    if (IsRowid(S, I, Table) && FKeyColumn < 0) FKeyColumn = I;
  // A table of our own reading (FHiddenKey) is keyed by the rowid we added.
  FUpdatable = FKeyColumn >= 0 && !FUnidirectional && OneTable && !Table.empty();
  if (FUpdatable) FUpdateTable = Utf8ToUnicode(Table);
  for (int I = 0; I < Count; ++I) {
    if (FHiddenKey && I == FKeyColumn) continue;
    TColumn C;
    C.Name = Utf8ToUnicode(sqlite3_column_name(S, I));
    C.Type = TypeOfDeclared(sqlite3_column_decltype(S, I));
    C.Index = I;
    C.Key = IsRowid(S, I, Table);
    C.Writable = FUpdatable && !C.Key && sqlite3_column_origin_name(S, I) && sqlite3_column_table_name(S, I) &&
                 Table == sqlite3_column_table_name(S, I);
    FColumns.push_back(C);
  }
}

void TSQLiteDataSet::ReadRecords() {
  std::string Sql = SelectText();
  TStatement St;
  FHiddenKey = false;
  // A table reads its rowid beside its columns, out of sight; a table
  // without rowid is read-only.
  if (FSQL.empty()) {
    std::string Keyed = "SELECT rowid, * FROM " + QuoteIdentifier(FTableName);
    if (sqlite3_prepare_v2(FDb, Keyed.c_str(), -1, &St.S, nullptr) == SQLITE_OK) {
      FHiddenKey = true;
    } else if (St.S) {
      sqlite3_finalize(St.S);
      St.S = nullptr;
    }
  }
  if (!St.S && sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK)
    Fail(u"Cannot open " + (FSQL.empty() ? u"table '" + FTableName + u"'" : UnicodeString(u"the query")));
  if (!St.S || !sqlite3_stmt_readonly(St.S) || sqlite3_column_count(St.S) == 0)
    throw EDatabaseError(u"The statement is no SELECT");
  Describe(St.S);
  FRecords.clear();
  FNextKey = 1;
  for (;;) {
    int Rc = sqlite3_step(St.S);
    if (Rc == SQLITE_DONE) break;
    if (Rc != SQLITE_ROW) Fail(u"Cannot read the records");
    TRecord R;
    R.Key = FKeyColumn >= 0 ? sqlite3_column_int64(St.S, FKeyColumn) : FNextKey++;
    R.Values.reserve(FColumns.size());
    for (const TColumn& C : FColumns) {
      const int I = C.Index, Kind = sqlite3_column_type(St.S, I);
      if (Kind == SQLITE_NULL) {
        R.Values.push_back(Variant::MakeNull());
        continue;
      }
      switch (C.Type) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint: R.Values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(St.S, I))); break;
        case ftBoolean: R.Values.emplace_back(sqlite3_column_int64(St.S, I) != 0); break;
        case ftFloat:
        case ftCurrency: R.Values.emplace_back(sqlite3_column_double(St.S, I)); break;
        case ftDate:
        case ftTime:
        case ftDateTime: {
          TDateTime V = 0;
          if (Kind == SQLITE_TEXT) {
            if (!ParseIso(reinterpret_cast<const char*>(sqlite3_column_text(St.S, I)), V)) {
              R.Values.push_back(Variant::MakeNull());
              break;
            }
          } else {
            V = sqlite3_column_double(St.S, I);
          }
          R.Values.push_back(Variant::FromDate(V));
          break;
        }
        case ftBlob:
        case ftGraphic:
          R.Values.emplace_back(PackBytes(sqlite3_column_blob(St.S, I), sqlite3_column_bytes(St.S, I)));
          break;
        case ftMemo: {
          // A memo keeps its text in the ANSI code page, one byte per unit.
          const AnsiString A = UnicodeToAnsi(TextOf(St.S, I));
          R.Values.emplace_back(PackBytes(A.data(), static_cast<int>(A.size())));
          break;
        }
        default: R.Values.emplace_back(TextOf(St.S, I)); break;
      }
    }
    FRecords.push_back(std::move(R));
  }
}

void TSQLiteDataSet::InternalOpen() {
  Connect();
  try {
    ReadRecords();
  } catch (...) {
    FRecords.clear();
    Disconnect();
    throw;
  }
  if (GetFieldCount() == 0)
    for (const TColumn& C : FColumns) {
      TField* F = AddField(C.Name, C.Type);
      if (!C.Writable) F->SetReadOnly(true);
    }
  SetReadOnly(!FUpdatable);
}

void TSQLiteDataSet::InternalClose() {
  FRecords.clear();
  FColumns.clear();
  Disconnect();
  // The fields follow the next open's columns.
  std::vector<TField*> Fields = GetFields();
  for (TField* F : Fields) delete F;
}

void TSQLiteDataSet::InternalRefresh() {
  ReadRecords();
}

Variant TSQLiteDataSet::InternalGetValue(int Index, int FieldIndex) const {
  const auto& V = FRecords[static_cast<std::size_t>(Index)].Values;
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(V.size())) return Variant::MakeNull();
  return V[static_cast<std::size_t>(FieldIndex)];
}

void TSQLiteDataSet::Execute(const std::string& Sql, const std::vector<const TColumn*>& Columns,
                             const std::vector<Variant>& Values, const std::int64_t* Key) {
  TStatement St;
  if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK) Fail(u"Cannot write the record");
  int Slot = 1;
  for (const TColumn* C : Columns) {
    const auto Field = static_cast<std::size_t>(C - FColumns.data());
    const Variant& V = Field < Values.size() ? Values[Field] : Variant::MakeNull();
    int Rc = SQLITE_OK;
    if (V.IsNull() || V.IsEmpty()) {
      Rc = sqlite3_bind_null(St.S, Slot);
    } else {
      switch (C->Type) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint: Rc = sqlite3_bind_int64(St.S, Slot, V.AsInt64()); break;
        case ftBoolean: Rc = sqlite3_bind_int(St.S, Slot, V.AsBoolean() ? 1 : 0); break;
        case ftFloat:
        case ftCurrency: Rc = sqlite3_bind_double(St.S, Slot, V.AsDouble()); break;
        case ftDate:
        case ftTime:
        case ftDateTime: {
          const std::string T = IsoText(V.AsDateTime(), C->Type);
          Rc = sqlite3_bind_text(St.S, Slot, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
          break;
        }
        case ftBlob:
        case ftGraphic: {
          const std::string B = UnpackBytes(V.AsString());
          Rc = sqlite3_bind_blob(St.S, Slot, B.data(), static_cast<int>(B.size()), SQLITE_TRANSIENT);
          break;
        }
        case ftMemo: {
          const std::string B = UnpackBytes(V.AsString());
          const std::string T = UnicodeToUtf8(AnsiToUnicode(AnsiString(B.begin(), B.end())));
          Rc = sqlite3_bind_text(St.S, Slot, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
          break;
        }
        default: {
          const std::string T = UnicodeToUtf8(V.AsString());
          Rc = sqlite3_bind_text(St.S, Slot, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
          break;
        }
      }
    }
    if (Rc != SQLITE_OK) Fail(u"Cannot write the record");
    ++Slot;
  }
  if (Key && sqlite3_bind_int64(St.S, Slot, *Key) != SQLITE_OK) Fail(u"Cannot write the record");
  if (sqlite3_step(St.S) != SQLITE_DONE) Fail(u"Cannot write the record");
}

int TSQLiteDataSet::InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) {
  if (!FUpdatable || !FDb) throw EDatabaseError(u"Cannot modify a read-only dataset");
  std::vector<const TColumn*> Columns;
  for (const TColumn& C : FColumns)
    if (C.Writable) Columns.push_back(&C);
  const std::string Table = QuoteIdentifier(FUpdateTable);
  std::vector<Variant> Stored = Values;
  Stored.resize(FColumns.size(), Variant::MakeNull());
  if (Insert) {
    std::string Names, Slots;
    for (const TColumn* C : Columns) {
      Names += (Names.empty() ? "" : ", ") + QuoteIdentifier(C->Name);
      Slots += Slots.empty() ? "?" : ", ?";
    }
    std::string Sql = Columns.empty() ? "INSERT INTO " + Table + " DEFAULT VALUES"
                                      : "INSERT INTO " + Table + " (" + Names + ") VALUES (" + Slots + ")";
    Execute(Sql, Columns, Stored, nullptr);
    TRecord R;
    R.Key = sqlite3_last_insert_rowid(FDb);
    // The key column shows the new rowid.
    for (std::size_t I = 0; I < FColumns.size(); ++I)
      if (FColumns[I].Key) Stored[I] = Variant(static_cast<std::int64_t>(R.Key));
    R.Values = std::move(Stored);
    const int At = std::clamp(Index, 0, InternalRecordCount());
    FRecords.insert(FRecords.begin() + At, std::move(R));
    return At;
  }
  TRecord& R = FRecords[static_cast<std::size_t>(Index)];
  if (!Columns.empty()) {
    std::string Sets;
    for (const TColumn* C : Columns) Sets += (Sets.empty() ? "" : ", ") + QuoteIdentifier(C->Name) + " = ?";
    Execute("UPDATE " + Table + " SET " + Sets + " WHERE rowid = ?", Columns, Stored, &R.Key);
  }
  R.Values = std::move(Stored);
  return Index;
}

void TSQLiteDataSet::InternalDelete(int Index) {
  if (!FUpdatable || !FDb) throw EDatabaseError(u"Cannot modify a read-only dataset");
  const std::int64_t Key = FRecords[static_cast<std::size_t>(Index)].Key;
  Execute("DELETE FROM " + QuoteIdentifier(FUpdateTable) + " WHERE rowid = ?", {}, {}, &Key);
  FRecords.erase(FRecords.begin() + Index);
}

TBookmark TSQLiteDataSet::InternalGetBookmark(int Index) const {
  TBookmark B(sizeof(std::int64_t));
  const std::int64_t Key = FRecords[static_cast<std::size_t>(Index)].Key;
  std::memcpy(B.data(), &Key, sizeof Key);
  return B;
}

int TSQLiteDataSet::InternalBookmarkIndex(const TBookmark& Bookmark) const {
  if (Bookmark.size() != sizeof(std::int64_t)) return -1;
  std::int64_t Key = 0;
  std::memcpy(&Key, Bookmark.data(), sizeof Key);
  for (std::size_t I = 0; I < FRecords.size(); ++I)
    if (FRecords[I].Key == Key) return static_cast<int>(I);
  return -1;
}

}  // namespace plat
