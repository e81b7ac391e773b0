#include "platform/db/SQLiteDataSet.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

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

// NUMERIC and DECIMAL columns keep whole numbers as integers.
bool ExactDeclared(const char* Declared) {
  if (!Declared) return false;
  std::string T(Declared);
  for (char& Ch : T) Ch = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
  return Contains(T, "NUMERIC") || Contains(T, "DECIMAL");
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

// ---- Stored values ----
// A record's values are packed one after the other into a byte string, each
// as SQLite returned it: a kind byte (the SQLITE_ storage class), then an
// int64 or a double (8 bytes), or a 4-byte length and the bytes of a text
// (UTF-8) or blob. Nothing is converted, so what is written back and what
// is compared is exactly what was read.
struct TRaw {
  int Kind = SQLITE_NULL;
  std::int64_t Int = 0;
  double Real = 0;
  const char* Bytes = nullptr;
  std::uint32_t Size = 0;
};

void PackValue(std::string& Out, sqlite3_stmt* S, int Col) {
  const int Kind = sqlite3_column_type(S, Col);
  Out += static_cast<char>(Kind);
  switch (Kind) {
    case SQLITE_INTEGER: {
      const std::int64_t V = sqlite3_column_int64(S, Col);
      Out.append(reinterpret_cast<const char*>(&V), sizeof V);
      break;
    }
    case SQLITE_FLOAT: {
      const double V = sqlite3_column_double(S, Col);
      Out.append(reinterpret_cast<const char*>(&V), sizeof V);
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* P = Kind == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(S, Col)) : sqlite3_column_blob(S, Col);
      const auto N = static_cast<std::uint32_t>(sqlite3_column_bytes(S, Col));
      Out.append(reinterpret_cast<const char*>(&N), sizeof N);
      if (N) Out.append(static_cast<const char*>(P), N);
      break;
    }
    default: break;
  }
}

// The value at Pos; Pos moves past it.
TRaw UnpackValue(std::string_view In, std::size_t& Pos) {
  TRaw R;
  if (Pos >= In.size()) return R;
  R.Kind = static_cast<unsigned char>(In[Pos++]);
  switch (R.Kind) {
    case SQLITE_INTEGER: std::memcpy(&R.Int, In.data() + Pos, sizeof R.Int); Pos += sizeof R.Int; break;
    case SQLITE_FLOAT: std::memcpy(&R.Real, In.data() + Pos, sizeof R.Real); Pos += sizeof R.Real; break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
      std::memcpy(&R.Size, In.data() + Pos, sizeof R.Size);
      Pos += sizeof R.Size;
      R.Bytes = In.data() + Pos;
      Pos += R.Size;
      break;
    default: R.Kind = SQLITE_NULL; break;
  }
  return R;
}

TRaw ValueAt(std::string_view In, int Index) {
  std::size_t Pos = 0;
  for (int I = 0; I < Index && Pos < In.size(); ++I) UnpackValue(In, Pos);
  return UnpackValue(In, Pos);
}

int BindRaw(sqlite3_stmt* S, int Slot, const TRaw& R) {
  switch (R.Kind) {
    case SQLITE_INTEGER: return sqlite3_bind_int64(S, Slot, R.Int);
    case SQLITE_FLOAT: return sqlite3_bind_double(S, Slot, R.Real);
    case SQLITE_TEXT: return sqlite3_bind_text(S, Slot, R.Bytes, static_cast<int>(R.Size), SQLITE_TRANSIENT);
    case SQLITE_BLOB: return sqlite3_bind_blob(S, Slot, R.Bytes, static_cast<int>(R.Size), SQLITE_TRANSIENT);
    default: return sqlite3_bind_null(S, Slot);
  }
}

UnicodeString RawText(const TRaw& R) {
  switch (R.Kind) {
    case SQLITE_INTEGER: return IntToStr(R.Int);
    case SQLITE_FLOAT: return FloatToStr(R.Real);
    case SQLITE_TEXT:
    case SQLITE_BLOB: return Utf8ToUnicode(std::string_view(R.Bytes, R.Size));
    default: return UnicodeString();
  }
}

// Julian day number 0 is noon of 24 November 4714 BC; the date 0 is 30
// December 1899.
constexpr double JulianDayOfDateZero = 2415018.5;
// The julian day of 1 January 10000, where SQLite's date functions stop,
// and of 1 January of the year 1, the first date a date field shows.
constexpr double JulianDayLimit = 5373484.5;
constexpr double JulianDayOfYearOne = 1721425.5;
// Unix time of the date 0, and the last second of the year 9999.
constexpr double UnixDaysOfDateZero = 25569;
constexpr double UnixSecondsLimit = 253402300799.0;
// Unix time of 1 January of the year 1: an earlier one names no day a
// date field shows.
constexpr double UnixSecondsOfYearOne = -62135596800.0;

// How a number in a date, time or untyped column is to be read, and
// written again when the user types over it.
enum TNumberForm {
  nfNone,      // no number: text, a blob or null
  nfJulian,    // a julian day number, as SQLite's date functions read it
  nfUnix,      // whole seconds since 1970 (too large for a julian day)
  nfDayPart,   // a time column's fraction of a day (0.5 is noon)
  nfStored,    // a number that means no date: shown as stored
  nfInteger,   // an untyped column's integer
  nfReal,      // an untyped column's real
};

TNumberForm NumberForm(const TRaw& R, TFieldType Type, bool Untyped) {
  if (R.Kind != SQLITE_INTEGER && R.Kind != SQLITE_FLOAT) return nfNone;
  if (Untyped) return R.Kind == SQLITE_INTEGER ? nfInteger : nfReal;
  if (Type != ftDate && Type != ftTime && Type != ftDateTime) return nfNone;
  const double V = R.Kind == SQLITE_INTEGER ? static_cast<double>(R.Int) : R.Real;
  if (!std::isfinite(V)) return nfStored;
  if (Type == ftTime && V >= 0 && V < 1) return nfDayPart;
  // A smaller number (a spreadsheet's serial day, a count of hours) names
  // no day a date field can show.
  if (V >= 0 && V < JulianDayOfYearOne) return nfStored;
  if (V >= JulianDayOfYearOne && V < JulianDayLimit) return nfJulian;
  if (V == std::floor(V) && V >= UnixSecondsOfYearOne && V <= UnixSecondsLimit) return nfUnix;
  return nfStored;
}

// A stored value as a value of the field's kind; a value that is not of
// that kind and does not convert without loss stays as stored (its text).
// Exact: whole numbers stay 64-bit integers (a decimal column).
Variant ValueOf(const TRaw& R, TFieldType Type, bool Exact = false) {
  if (R.Kind == SQLITE_NULL) return Variant::MakeNull();
  const bool Number = R.Kind == SQLITE_INTEGER || R.Kind == SQLITE_FLOAT;
  const double Real = R.Kind == SQLITE_INTEGER ? static_cast<double>(R.Int) : R.Real;
  switch (Type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
      if (R.Kind == SQLITE_INTEGER) return Variant(R.Int);
      if (R.Kind == SQLITE_FLOAT) return Variant(R.Real);
      return Variant(RawText(R));
    case ftBoolean:
      if (Number) return Variant(Real != 0);
      return Variant(RawText(R));
    case ftFloat:
    case ftCurrency:
      if (Exact && R.Kind == SQLITE_INTEGER) return Variant(R.Int);
      if (Number) return Variant(Real);
      return Variant(RawText(R));
    case ftDate:
    case ftTime:
    case ftDateTime: {
      switch (NumberForm(R, Type, false)) {
        case nfJulian: return Variant::FromDate(Real - JulianDayOfDateZero);
        case nfUnix: return Variant::FromDate(UnixDaysOfDateZero + Real / 86400.0);
        case nfDayPart: return Variant::FromDate(Real);
        case nfStored: return Variant(RawText(R));
        default: break;
      }
      TDateTime V = 0;
      if (R.Kind == SQLITE_TEXT) {
        const std::string T(R.Bytes, R.Size);
        if (ParseIso(T.c_str(), V)) return Variant::FromDate(V);
      }
      return Variant(RawText(R));
    }
    case ftBlob:
    case ftGraphic:
      if (R.Kind == SQLITE_TEXT || R.Kind == SQLITE_BLOB) return Variant(PackBytes(R.Bytes, static_cast<int>(R.Size)));
      return Variant(RawText(R));
    default:
      if (R.Kind == SQLITE_INTEGER) return Variant(R.Int);
      if (R.Kind == SQLITE_FLOAT) return Variant(R.Real);
      return Variant(RawText(R));
  }
}

// Binds a text that is a number, written as SQLite writes it back (the
// integer 6, the real 2.5), as that number; false for any other text.
bool BindNumberText(sqlite3_stmt* S, int Slot, const std::string& T, int& Rc) {
  if (T.empty() || T.size() > 40) return false;
  char* End = nullptr;
  errno = 0;
  const long long I = std::strtoll(T.c_str(), &End, 10);
  if (errno == 0 && End && *End == 0 && std::to_string(I) == T) {
    Rc = sqlite3_bind_int64(S, Slot, I);
    return true;
  }
  const double D = std::strtod(T.c_str(), &End);
  if (!End || *End != 0 || !std::isfinite(D) || T.find_first_not_of("-0123456789.") != std::string::npos)
    return false;
  // Only the shortest text of the number reads as it: "06" or "2.50" stay
  // texts.
  char Back[64];
  for (int Digits = 1; Digits <= 17; ++Digits) {
    std::snprintf(Back, sizeof Back, "%.*g", Digits, D);
    if (std::strtod(Back, nullptr) == D) break;
  }
  if (T != Back) return false;
  Rc = sqlite3_bind_double(S, Slot, D);
  return true;
}

// Collects the tables a statement reads while it is prepared, and whether
// any is read through a view or trigger.
struct TReads {
  std::vector<std::pair<std::string, std::string>> Tables;  // schema, table
  bool ThroughView = false;
  static int Callback(void* Self, int Action, const char* A, const char*, const char* Schema, const char* Via) {
    auto* R = static_cast<TReads*>(Self);
    if (Action == SQLITE_READ && A && *A) {
      if (Via) R->ThroughView = true;
      std::pair<std::string, std::string> T(Schema ? Schema : "main", A);
      if (std::find(R->Tables.begin(), R->Tables.end(), T) == R->Tables.end()) R->Tables.push_back(T);
    }
    return SQLITE_OK;
  }
};

bool SameName(const std::string& A, const std::string& B) { return sqlite3_stricmp(A.c_str(), B.c_str()) == 0; }

// Whether a SELECT may return rows that are no single record of its table:
// it groups (GROUP BY, HAVING), drops duplicates (DISTINCT), computes
// over windows (OVER, WINDOW) or joins results (UNION, INTERSECT,
// EXCEPT), as its words outside literals, quoted names and comments say,
// or its program aggregates (an aggregate function without GROUP BY).
bool CombinesRows(sqlite3* Db, const std::string& Sql) {
  static const char* const Words[] = {"GROUP", "HAVING", "DISTINCT", "OVER", "WINDOW", "UNION", "INTERSECT", "EXCEPT"};
  const std::size_t N = Sql.size();
  for (std::size_t I = 0; I < N;) {
    const char Ch = Sql[I];
    if (Ch == '\'' || Ch == '"' || Ch == '`' || Ch == '[') {
      const char Close = Ch == '[' ? ']' : Ch;
      ++I;
      while (I < N && Sql[I] != Close) ++I;
      ++I;
    } else if (Ch == '-' && I + 1 < N && Sql[I + 1] == '-') {
      while (I < N && Sql[I] != '\n') ++I;
    } else if (Ch == '/' && I + 1 < N && Sql[I + 1] == '*') {
      const std::size_t End = Sql.find("*/", I + 2);
      I = End == std::string::npos ? N : End + 2;
    } else if (std::isalpha(static_cast<unsigned char>(Ch)) || Ch == '_') {
      const std::size_t From = I;
      while (I < N && (std::isalnum(static_cast<unsigned char>(Sql[I])) || Sql[I] == '_' || Sql[I] == '$')) ++I;
      const std::string Word = Sql.substr(From, I - From);
      for (const char* W : Words)
        if (SameName(Word, W)) return true;
    } else {
      ++I;
    }
  }
  TStatement St;
  if (sqlite3_prepare_v2(Db, ("EXPLAIN " + Sql).c_str(), -1, &St.S, nullptr) != SQLITE_OK) return true;
  while (sqlite3_step(St.S) == SQLITE_ROW) {
    const auto* Op = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 1));
    if (Op && std::strncmp(Op, "Agg", 3) == 0) return true;
  }
  return false;
}

}  // namespace

// The one table a statement reads, when it reads exactly one and not
// through a view.
struct TSQLiteDataSet::TSource {
  std::string Schema, Table;
  bool OneTable = false;
};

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
  if (Value == FDatabaseName) return;  // (a form read again into an open data set)
  CheckInactive();
  FDatabaseName = Value;
}

void TSQLiteDataSet::SetTableName(const UnicodeString& Value) {
  if (Value == FTableName) return;  // (a form read again into an open data set)
  CheckInactive();
  FTableName = Value;
}

void TSQLiteDataSet::SetSQL(const UnicodeString& Value) {
  if (Value == FSQL) return;  // (a form read again into an open data set)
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
  // Declared foreign keys hold for what this data set writes (SQLite
  // leaves them to each connection to switch on), ON DELETE actions run.
  if (sqlite3_exec(FDb, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const UnicodeString Message = u"Cannot open database '" + FDatabaseName + u"': " + Utf8ToUnicode(sqlite3_errmsg(FDb));
    Disconnect();
    throw EDatabaseError(Message);
  }
}

void TSQLiteDataSet::Disconnect() {
  FetchSql(std::string());
  if (FDb) sqlite3_close_v2(FDb);
  FDb = nullptr;
}

std::string TSQLiteDataSet::SelectText() const {
  if (!FSQL.empty()) return UnicodeToUtf8(FSQL);
  if (FTableName.empty()) throw EDatabaseError(u"Missing TableName or SQL");
  return "SELECT * FROM " + QuoteIdentifier(FTableName);
}

namespace {
std::string Qualified(const std::string& Schema, const std::string& Table) {
  return TSQLiteDataSet::QuoteIdentifier(Utf8ToUnicode(Schema)) + "." +
         TSQLiteDataSet::QuoteIdentifier(Utf8ToUnicode(Table));
}
const char* const RowidNames[] = {"rowid", "_rowid_", "oid"};
}  // namespace

TSQLiteDataSet::TSource TSQLiteDataSet::FindSource(const std::string& Sql) {
  TReads Reads;
  TStatement St;
  sqlite3_set_authorizer(FDb, &TReads::Callback, &Reads);
  const int Rc = sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr);
  sqlite3_set_authorizer(FDb, nullptr, nullptr);
  if (Rc != SQLITE_OK)
    Fail(u"Cannot open " + (FSQL.empty() ? u"table '" + FTableName + u"'" : UnicodeString(u"the query")));
  if (!St.S || !sqlite3_stmt_readonly(St.S) || sqlite3_column_count(St.S) == 0)
    throw EDatabaseError(u"The statement is no SELECT");
  TSource Source;
  Source.OneTable = Reads.Tables.size() == 1 && !Reads.ThroughView;
  if (Source.OneTable) {
    Source.Schema = Reads.Tables[0].first;
    Source.Table = Reads.Tables[0].second;
    // A join of the table with itself, a compound query or a subquery over
    // it reads it more than once: its rows then pair one record's key with
    // another's values.
    Source.OneTable = TableReads(Sql, Source) <= 1;
    // A row of a grouping, aggregate, DISTINCT, window or compound query
    // stands for no one record it could be written back to.
    if (Source.OneTable && !FSQL.empty() && CombinesRows(FDb, Sql)) Source.OneTable = false;
  }
  return Source;
}

// How many times the statement's program reads the table: the cursors it
// opens on the table's b-tree, and those on one of its indexes that read
// in place of the table (a covering index: no seek from it into the
// table); 2 when that cannot be told.
int TSQLiteDataSet::TableReads(const std::string& Sql, const TSource& Source) const {
  int Table = -1, Db = -1;
  std::vector<int> Indexes;
  {
    TStatement St;
    const std::string Find =
        "SELECT rootpage, type, (SELECT seq FROM pragma_database_list WHERE name = ?1) FROM " +
        QuoteIdentifier(Utf8ToUnicode(Source.Schema)) +
        ".sqlite_schema WHERE tbl_name = ?2 AND type IN ('table', 'index') AND rootpage > 0";
    if (sqlite3_prepare_v2(FDb, Find.c_str(), -1, &St.S, nullptr) != SQLITE_OK) return 2;
    sqlite3_bind_text(St.S, 1, Source.Schema.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(St.S, 2, Source.Table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(St.S) == SQLITE_ROW) {
      if (sqlite3_column_type(St.S, 2) == SQLITE_NULL) return 2;
      Db = sqlite3_column_int(St.S, 2);
      const auto* Type = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 1));
      if (Type && std::strcmp(Type, "table") == 0)
        Table = sqlite3_column_int(St.S, 0);
      else
        Indexes.push_back(sqlite3_column_int(St.S, 0));
    }
  }
  if (Table < 0) return 2;
  TStatement St;
  if (sqlite3_prepare_v2(FDb, ("EXPLAIN " + Sql).c_str(), -1, &St.S, nullptr) != SQLITE_OK) return 2;
  int Reads = 0;
  std::vector<int> IndexCursors, Seeking;
  while (sqlite3_step(St.S) == SQLITE_ROW) {
    const auto* Op = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 1));
    if (!Op) continue;
    const int P1 = sqlite3_column_int(St.S, 2), P2 = sqlite3_column_int(St.S, 3), P3 = sqlite3_column_int(St.S, 4);
    if (std::strcmp(Op, "OpenRead") == 0 || std::strcmp(Op, "OpenWrite") == 0 || std::strcmp(Op, "ReopenIdx") == 0) {
      if (P3 != Db) continue;
      if (P2 == Table)
        ++Reads;
      else if (std::find(Indexes.begin(), Indexes.end(), P2) != Indexes.end() &&
               std::find(IndexCursors.begin(), IndexCursors.end(), P1) == IndexCursors.end())
        IndexCursors.push_back(P1);
    } else if (std::strcmp(Op, "DeferredSeek") == 0) {
      // The index cursor P1 finds the rows of the table cursor P3.
      Seeking.push_back(P1);
    }
  }
  for (int C : IndexCursors)
    if (std::find(Seeking.begin(), Seeking.end(), C) == Seeking.end()) ++Reads;
  return Reads;
}

// Whether the table's primary key has an index of its own (a WITHOUT ROWID
// table's, or a key that is no rowid alias).
bool TSQLiteDataSet::HasKeyIndex(const TSource& Source) const {
  TStatement St;
  if (sqlite3_prepare_v2(FDb, "SELECT count(*) FROM pragma_index_list(?1, ?2) WHERE origin = 'pk'", -1, &St.S,
                         nullptr) != SQLITE_OK)
    return true;
  sqlite3_bind_text(St.S, 1, Source.Table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(St.S, 2, Source.Schema.c_str(), -1, SQLITE_TRANSIENT);
  return sqlite3_step(St.S) != SQLITE_ROW || sqlite3_column_int(St.S, 0) > 0;
}

// The row key of the source table (FKeyNames): the integer primary key,
// else an unhidden rowid name of a rowid table, else the primary key
// columns; none for a table without any.
void TSQLiteDataSet::FindKey(const TSource& Source) {
  FKeyNames.clear();
  FGenerated.clear();
  FHiddenKey = false;
  if (!Source.OneTable) return;
  struct TInfo {
    std::string Name, Type;
    int Pk = 0;
  };
  std::vector<TInfo> Columns;
  {
    TStatement St;
    if (sqlite3_prepare_v2(FDb, "SELECT name, type, pk, hidden FROM pragma_table_xinfo(?1, ?2)", -1, &St.S,
                           nullptr) != SQLITE_OK)
      return;
    sqlite3_bind_text(St.S, 1, Source.Table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(St.S, 2, Source.Schema.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(St.S) == SQLITE_ROW) {
      const auto* N = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 0));
      const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(St.S, 1));
      Columns.push_back({N ? N : "", T ? T : "", sqlite3_column_int(St.S, 2)});
      // Generated columns (hidden 2 and 3) are computed, never written.
      if (sqlite3_column_int(St.S, 3) >= 2) FGenerated.push_back(Columns.back().Name);
    }
  }
  std::vector<const TInfo*> Pk;
  for (const TInfo& C : Columns)
    if (C.Pk > 0) Pk.push_back(&C);
  std::sort(Pk.begin(), Pk.end(), [](const TInfo* A, const TInfo* B) { return A->Pk < B->Pk; });
  // INTEGER PRIMARY KEY names the rowid, except declared DESC: SQLite then
  // keeps it as an ordinary column with an index of its own (nulls and all).
  if (Pk.size() == 1 && SameName(Pk[0]->Type, "INTEGER") && !HasKeyIndex(Source)) {
    FKeyNames.push_back(Pk[0]->Name);
    return;
  }
  for (const char* Alias : RowidNames) {
    if (std::any_of(Columns.begin(), Columns.end(), [&](const TInfo& C) { return SameName(C.Name, Alias); })) continue;
    TStatement St;
    const std::string Probe = std::string("SELECT ") + Alias + " FROM " + Qualified(Source.Schema, Source.Table);
    if (sqlite3_prepare_v2(FDb, Probe.c_str(), -1, &St.S, nullptr) == SQLITE_OK) {
      FKeyNames.push_back(Alias);
      FHiddenKey = true;
      return;
    }
    break;  // no rowid: a WITHOUT ROWID table
  }
  for (const TInfo* C : Pk) FKeyNames.push_back(C->Name);
}

// Fields, the update table and the key columns of the prepared SELECT.
void TSQLiteDataSet::Describe(void* Statement, const TSource& Source) {
  auto* S = static_cast<sqlite3_stmt*>(Statement);
  const int Count = sqlite3_column_count(S);
  FColumns.clear();
  FKeyColumns.clear();
  FUpdateTable.clear();
  FUpdateSchema.clear();
  const bool Table = FSQL.empty();
  const std::vector<std::string>& KeyNames = FKeyNames;
  std::vector<int> KeyAt(KeyNames.size(), -1);
  if (FHiddenKey && Table && !KeyAt.empty()) KeyAt[0] = 0;
  for (int I = FHiddenKey && Table ? 1 : 0; I < Count; ++I) {
    TColumn C;
    C.Name = Utf8ToUnicode(sqlite3_column_name(S, I));
    const char* Declared = sqlite3_column_decltype(S, I);
    C.Type = TypeOfDeclared(Declared);
    C.Exact = C.Type == ftFloat && ExactDeclared(Declared);
    C.Untyped = !Declared || !*Declared;
    C.Index = I;
    const char* Origin = sqlite3_column_origin_name(S, I);
    const char* From = sqlite3_column_table_name(S, I);
    if (Origin && From && Source.OneTable && Source.Table == From) {
      C.Origin = Origin;
      // A query naming the rowid under a name no column hides reads the key.
      for (std::size_t K = 0; K < KeyNames.size(); ++K)
        if (KeyAt[K] < 0 && SameName(KeyNames[K], Origin)) KeyAt[K] = I;
    }
    FColumns.push_back(C);
  }
  const bool Keyed = !KeyNames.empty() && std::all_of(KeyAt.begin(), KeyAt.end(), [](int K) { return K >= 0; });
  // A file opened read-only (no write permission) takes no edits.
  const bool FileWritable = Source.OneTable && sqlite3_db_readonly(FDb, Source.Schema.c_str()) == 0;
  FUpdatable = Keyed && !FUnidirectional && Source.OneTable && FileWritable;
  if (FUpdatable) {
    FKeyColumns = KeyAt;
    FUpdateTable = Utf8ToUnicode(Source.Table);
    FUpdateSchema = Source.Schema;
  }
  // Plain columns of the table are writable, its key is not (except the
  // primary key of a table without rowid: nothing else names its records).
  for (TColumn& C : FColumns) {
    if (!FUpdatable || C.Origin.empty()) continue;
    if (std::any_of(FGenerated.begin(), FGenerated.end(), [&](const std::string& G) { return SameName(G, C.Origin); }))
      continue;
    const bool IsKey = std::find(FKeyColumns.begin(), FKeyColumns.end(), C.Index) != FKeyColumns.end();
    const bool IntegerKey = IsKey && FKeyNames.size() == 1 && !FHiddenKey && sqlite3_column_decltype(S, C.Index) &&
                            SameName(sqlite3_column_decltype(S, C.Index), "INTEGER");
    C.Writable = !IsKey || (!FHiddenKey && !IntegerKey);
  }
}

// Room for the records before they are read: about the size of the file's
// pages, up to 256 MB (growing the buffer piece by piece copies it over
// and over).
void TSQLiteDataSet::ReserveForFile() {
  TStatement St;
  if (sqlite3_prepare_v2(FDb, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()", -1,
                         &St.S, nullptr) != SQLITE_OK ||
      sqlite3_step(St.S) != SQLITE_ROW)
    return;
  const std::int64_t Bytes = std::clamp<std::int64_t>(sqlite3_column_int64(St.S, 0), 0, std::int64_t(256) << 20);
  FRows.reserve(static_cast<std::size_t>(Bytes));
  FRecords.reserve(static_cast<std::size_t>(Bytes / 64));
}

// The key's values, then the field values, go to the end of FRows.
void TSQLiteDataSet::ReadRow(void* Statement, TRecord& Record) {
  auto* S = static_cast<sqlite3_stmt*>(Statement);
  KeysChanged();
  Record.At = FRows.size();
  if (FUpdatable) {
    for (int K : FKeyColumns) PackValue(FRows, S, K);
  } else {
    const std::int64_t N = FNextKey++;
    FRows.append(reinterpret_cast<const char*>(&N), sizeof N);
  }
  Record.KeySize = static_cast<std::uint32_t>(FRows.size() - Record.At);
  for (const TColumn& C : FColumns) PackValue(FRows, S, C.Index);
  Record.Size = static_cast<std::uint32_t>(FRows.size() - Record.At - Record.KeySize);
}

std::string_view TSQLiteDataSet::KeyOf(int Index) const {
  const TRecord& R = FRecords[static_cast<std::size_t>(Index)];
  return std::string_view(FRows).substr(R.At, R.KeySize);
}

std::string_view TSQLiteDataSet::RowOf(int Index) const {
  if (FRecords[static_cast<std::size_t>(Index)].Size == Unread && !Load(Index)) {
    // Nothing could be read: the record shows Nulls until it can.
    FNulls.assign(FColumns.size(), static_cast<char>(SQLITE_NULL));
    return FNulls;
  }
  const TRecord& R = FRecords[static_cast<std::size_t>(Index)];
  return std::string_view(FRows).substr(R.At + R.KeySize, R.Size);
}

void TSQLiteDataSet::StoreRow(TRecord& Record, const std::string& Key, const std::string& Row) {
  // A record written again goes to the end; its old bytes stay unused
  // until the next reading.
  KeysChanged();
  Record.At = FRows.size();
  Record.KeySize = static_cast<std::uint32_t>(Key.size());
  Record.Size = static_cast<std::uint32_t>(Row.size());
  FRows += Key;
  FRows += Row;
}

void TSQLiteDataSet::ReadRecords() {
  const TSource Source = FindSource(SelectText());
  FindKey(Source);
  std::string Sql = SelectText();
  if (FSQL.empty() && FHiddenKey && !FUnidirectional)
    Sql = "SELECT " + KeySql(0) + ", * FROM " + QuoteIdentifier(FTableName);
  else if (FSQL.empty())
    FHiddenKey = false;
  TStatement St;
  if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK)
    Fail(u"Cannot open " + (FSQL.empty() ? u"table '" + FTableName + u"'" : UnicodeString(u"the query")));
  Describe(St.S, Source);
  FRecords.clear();
  KeysChanged();
  FRows.clear();
  FUnused = 0;
  FNextKey = 1;
  FetchSql(std::string());
  if (FSQL.empty() && FUpdatable && FKeyNames.size() == 1) {
    ReadKeys(Sql);
    return;
  }
  ReserveForFile();
  for (;;) {
    int Rc = sqlite3_step(St.S);
    if (Rc == SQLITE_DONE) break;
    if (Rc != SQLITE_ROW) Fail(u"Cannot read the records");
    TRecord R;
    ReadRow(St.S, R);
    FRecords.push_back(R);
  }
}

// A table with a one-column key reads its keys only, in key order; the
// values of a record are read the first time they are asked for, with
// those of the records around it (Load).
void TSQLiteDataSet::ReadKeys(const std::string& Sql) {
  const std::string Key = KeySql(0);
  const std::string Table = QuoteIdentifier(FTableName);
  {
    // Room for every record first (counting reads the pages, not the rows).
    TStatement Count;
    if (sqlite3_prepare_v2(FDb, ("SELECT count(*) FROM " + Table).c_str(), -1, &Count.S, nullptr) == SQLITE_OK &&
        sqlite3_step(Count.S) == SQLITE_ROW) {
      const auto N = static_cast<std::size_t>(std::clamp<std::int64_t>(sqlite3_column_int64(Count.S, 0), 0, 1 << 28));
      FRecords.reserve(N + 1);
      FRows.reserve(N * 10 + 4096);
    }
  }
  TStatement St;
  if (sqlite3_prepare_v2(FDb, ("SELECT " + Key + " FROM " + Table + " ORDER BY " + Key).c_str(), -1, &St.S,
                         nullptr) != SQLITE_OK)
    Fail(u"Cannot open table '" + FTableName + u"'");
  std::string In = " WHERE " + Key + " IN (?";
  for (int I = 1; I < FetchCount; ++I) In += ", ?";
  FetchSql(Sql + In + ")");
  for (;;) {
    const int Rc = sqlite3_step(St.S);
    if (Rc == SQLITE_DONE) break;
    if (Rc != SQLITE_ROW) Fail(u"Cannot read the records");
    TRecord R;
    R.At = FRows.size();
    PackValue(FRows, St.S, 0);
    R.KeySize = static_cast<std::uint32_t>(FRows.size() - R.At);
    R.Size = Unread;
    FRecords.push_back(R);
  }
  // The first screen is read with the keys.
  if (!FRecords.empty() && !Load(0)) Fail(u"Cannot read the records");
}

// A new statement reading records by key (empty: none).
void TSQLiteDataSet::FetchSql(const std::string& Sql) {
  if (FFetch) sqlite3_finalize(static_cast<sqlite3_stmt*>(FFetch));
  FFetch = nullptr;
  FFetchSql = Sql;
}

// Reads record Index and the unread records after it, up to FetchCount.
// Records the table no longer holds read as Nulls; when the table cannot
// be read at all (it was dropped) nothing is read and false returned.
bool TSQLiteDataSet::Load(int Index) const {
  auto* S = static_cast<sqlite3_stmt*>(FFetch);
  if (!S && sqlite3_prepare_v2(FDb, FFetchSql.c_str(), -1, &S, nullptr) != SQLITE_OK) {
    sqlite3_finalize(S);
    return false;
  }
  FFetch = S;
  std::vector<int> Wanted;
  const int Count = static_cast<int>(FRecords.size());
  for (int I = Index; I < Count && static_cast<int>(Wanted.size()) < FetchCount; ++I)
    if (FRecords[static_cast<std::size_t>(I)].Size == Unread) Wanted.push_back(I);
  sqlite3_clear_bindings(S);
  for (std::size_t I = 0; I < Wanted.size(); ++I) {
    std::size_t Pos = 0;
    BindRaw(S, static_cast<int>(I) + 1, UnpackValue(KeyOf(Wanted[I]), Pos));
  }
  // The rows come in any order: each finds its record by its key.
  bool Ok = true;
  std::string Row;
  for (;;) {
    const int Rc = sqlite3_step(S);
    if (Rc != SQLITE_ROW) {
      Ok = Rc == SQLITE_DONE;
      break;
    }
    Row.clear();
    PackValue(Row, S, FKeyColumns[0]);
    for (int I : Wanted) {
      TRecord& R = FRecords[static_cast<std::size_t>(I)];
      if (R.Size != Unread || KeyOf(I) != Row) continue;
      FUnused += R.KeySize;
      R.At = FRows.size();
      FRows += Row;
      for (const TColumn& C : FColumns) PackValue(FRows, S, C.Index);
      R.Size = static_cast<std::uint32_t>(FRows.size() - R.At - R.KeySize);
      break;
    }
  }
  sqlite3_reset(S);
  if (!Ok) return false;
  for (int I : Wanted) {
    TRecord& R = FRecords[static_cast<std::size_t>(I)];
    if (R.Size != Unread) continue;
    const std::string Key(KeyOf(I));
    FUnused += R.KeySize;
    R.At = FRows.size();
    FRows += Key;
    FRows.append(FColumns.size(), static_cast<char>(SQLITE_NULL));
    R.Size = static_cast<std::uint32_t>(FColumns.size());
  }
  return true;
}

void TSQLiteDataSet::InternalOpen() {
  Connect();
  try {
    ReadRecords();
  } catch (...) {
    FRecords.clear();
    KeysChanged();
    FRows.clear();
    Disconnect();
    throw;
  }
  // Lookup fields stay; the data fields follow the columns.
  if (DataFieldCount() == 0)
    for (const TColumn& C : FColumns) {
      TField* F = AddField(C.Name, C.Type);
      if (!C.Writable) F->SetReadOnly(true);
    }
  // SQLite's integers are 64 bits wide whatever the declared name says.
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    TField* F = FindField(FColumns[I].Name);
    if (auto* Int = dynamic_cast<TIntegerField*>(F)) Int->SetWide(true);
    if (auto* Float = dynamic_cast<TFloatField*>(F); Float && FColumns[I].Exact) Float->SetExactWhole(true);
  }
  SetReadOnly(!FUpdatable);
}

void TSQLiteDataSet::InternalClose() {
  FetchSql(std::string());
  FRecords.clear();
  KeysChanged();
  FRows.clear();
  FRows.shrink_to_fit();
  FColumns.clear();
  Disconnect();
  // The data fields follow the next open's columns; lookup fields stay
  // (they may belong to the program).
  std::vector<TField*> Fields = GetFields();
  for (TField* F : Fields)
    if (F->GetFieldKind() == fkData) delete F;
}

void TSQLiteDataSet::InternalRefresh() {
  // What was read stays when the new reading fails or no longer fits the
  // fields (the table was replaced by one of other columns).
  std::vector<TColumn> Columns = FColumns;
  std::vector<TRecord> Records = std::move(FRecords);
  std::string Rows = std::move(FRows);
  std::vector<std::string> KeyNames = FKeyNames;
  std::vector<int> KeyColumns = FKeyColumns;
  const bool Hidden = FHiddenKey, Updatable = FUpdatable;
  const UnicodeString UpdateTable = FUpdateTable;
  const std::string UpdateSchema = FUpdateSchema;
  const std::string Fetch = FFetchSql;
  const std::size_t UnusedBytes = FUnused;
  auto Restore = [&] {
    FetchSql(Fetch);
    FUnused = UnusedBytes;
    FUpdateTable = UpdateTable;
    FUpdateSchema = UpdateSchema;
    FColumns = std::move(Columns);
    FRecords = std::move(Records);
    KeysChanged();
    FRows = std::move(Rows);
    FKeyNames = std::move(KeyNames);
    FKeyColumns = std::move(KeyColumns);
    FHiddenKey = Hidden;
    FUpdatable = Updatable;
  };
  try {
    ReadRecords();
  } catch (...) {
    Restore();
    throw;
  }
  bool Same = FColumns.size() == Columns.size();
  for (std::size_t I = 0; Same && I < FColumns.size(); ++I)
    Same = FColumns[I].Name == Columns[I].Name && FColumns[I].Type == Columns[I].Type;
  if (!Same) {
    Restore();
    throw EDatabaseError(u"The columns of '" + (FSQL.empty() ? FTableName : UnicodeString(u"the query")) +
                         u"' changed: close and open the dataset again");
  }
}

Variant TSQLiteDataSet::InternalGetValue(int Index, int FieldIndex) const {
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(FColumns.size())) return Variant::MakeNull();
  const TRaw R = ValueAt(RowOf(Index), FieldIndex);
  const TColumn& C = FColumns[static_cast<std::size_t>(FieldIndex)];
  return ValueOf(R, C.Type, C.Exact);
}

bool TSQLiteDataSet::InternalIsNull(int Index, int FieldIndex) const {
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(FColumns.size())) return true;
  return ValueAt(RowOf(Index), FieldIndex).Kind == SQLITE_NULL;
}

Int64 TSQLiteDataSet::InternalDataSize(int Index, int FieldIndex) const {
  if (FieldIndex < 0 || FieldIndex >= static_cast<int>(FColumns.size())) return 0;
  const TRaw R = ValueAt(RowOf(Index), FieldIndex);
  if (R.Kind == SQLITE_TEXT || R.Kind == SQLITE_BLOB) return R.Size;
  return R.Kind == SQLITE_NULL ? 0 : static_cast<Int64>(RawText(R).size());
}

// A value written by the user, bound in the column's kind.
void TSQLiteDataSet::BindValue(void* Statement, int Slot, const TColumn& C, const Variant& V, int Form) const {
  auto* S = static_cast<sqlite3_stmt*>(Statement);
  int Rc = SQLITE_OK;
  if (V.IsNull() || V.IsEmpty()) {
    Rc = sqlite3_bind_null(S, Slot);
  } else {
    switch (C.Type) {
      case ftSmallint:
      case ftInteger:
      case ftLargeint: Rc = sqlite3_bind_int64(S, Slot, V.AsInt64()); break;
      case ftBoolean: Rc = sqlite3_bind_int(S, Slot, V.AsBoolean() ? 1 : 0); break;
      case ftFloat:
      case ftCurrency:
        // A decimal column's whole numbers go as integers, exactly.
        if (C.Exact && V.VarType() == varInt64)
          Rc = sqlite3_bind_int64(S, Slot, V.AsInt64());
        else
          Rc = sqlite3_bind_double(S, Slot, V.AsDouble());
        break;
      case ftDate:
      case ftTime:
      case ftDateTime: {
        // A record that held a number gets one of the same form again: the
        // column's readers compare numbers.
        if (Form == nfJulian) {
          Rc = sqlite3_bind_double(S, Slot, V.AsDateTime() + JulianDayOfDateZero);
          break;
        }
        if (Form == nfUnix) {
          Rc = sqlite3_bind_int64(S, Slot, std::llround((V.AsDateTime() - UnixDaysOfDateZero) * 86400.0));
          break;
        }
        if (Form == nfDayPart && C.Type == ftTime) {
          const double T = V.AsDateTime();
          Rc = sqlite3_bind_double(S, Slot, std::fabs(T - std::trunc(T)));
          break;
        }
        const std::string T = IsoText(V.AsDateTime(), C.Type);
        Rc = sqlite3_bind_text(S, Slot, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
        break;
      }
      case ftBlob:
      case ftGraphic: {
        const std::string B = UnpackBytes(V.AsString());
        Rc = sqlite3_bind_blob(S, Slot, B.data(), static_cast<int>(B.size()), SQLITE_TRANSIENT);
        break;
      }
      default: {
        const std::string T = UnicodeToUtf8(V.AsString());
        // An untyped column that held a number keeps a number when the
        // text typed over it reads as one, exactly.
        if (C.Untyped && (Form == nfInteger || Form == nfReal) && BindNumberText(S, Slot, T, Rc)) break;
        Rc = sqlite3_bind_text(S, Slot, T.c_str(), static_cast<int>(T.size()), SQLITE_TRANSIENT);
        break;
      }
    }
  }
  if (Rc != SQLITE_OK) Fail(u"Cannot write the record");
}

std::string TSQLiteDataSet::KeySql(std::size_t K) const {
  // The rowid under a name no column hides is written bare: quoted, it
  // would be read as a column name.
  return FHiddenKey ? FKeyNames[K] : QuoteIdentifier(Utf8ToUnicode(FKeyNames[K]));
}

std::string TSQLiteDataSet::KeyCondition() const {
  std::string Where;
  for (std::size_t K = 0; K < FKeyNames.size(); ++K) Where += (Where.empty() ? "" : " AND ") + KeySql(K) + " = ?";
  return Where;
}

std::string TSQLiteDataSet::SameRecordCondition() const {
  std::string Where = KeyCondition();
  for (const TColumn& C : FColumns)
    if (!C.Origin.empty()) Where += " AND " + QuoteIdentifier(Utf8ToUnicode(C.Origin)) + " IS ? COLLATE BINARY";
  return Where;
}

int TSQLiteDataSet::BindSameRecord(void* Statement, int Slot, int Index) const {
  Slot = BindKey(Statement, Slot, std::string(KeyOf(Index)));
  const std::string Row(RowOf(Index));
  for (std::size_t I = 0; I < FColumns.size(); ++I)
    if (!FColumns[I].Origin.empty() &&
        BindRaw(static_cast<sqlite3_stmt*>(Statement), Slot++, ValueAt(Row, static_cast<int>(I))) != SQLITE_OK)
      Fail(u"Cannot write the record");
  return Slot;
}

void TSQLiteDataSet::ReadOthersAgain(int Except) {
  const bool OnDemand = !FFetchSql.empty();
  for (int I = 0; I < InternalRecordCount(); ++I) {
    TRecord& R = FRecords[static_cast<std::size_t>(I)];
    if (I == Except || R.Size == Unread) continue;
    if (OnDemand) {
      // Read again when next shown, with the records around it.
      FUnused += R.Size;
      R.Size = Unread;
      continue;
    }
    const std::string Key(KeyOf(I));
    std::string Row;
    // A record the change deleted keeps showing what it showed.
    if (!ReadBack(Key, RowOf(I), Row)) continue;
    Unused(R);
    StoreRow(R, Key, Row);
  }
  Compact();
}

int TSQLiteDataSet::BindKey(void* Statement, int Slot, const std::string& Key) const {
  std::size_t Pos = 0;
  for (std::size_t K = 0; K < FKeyNames.size(); ++K)
    if (BindRaw(static_cast<sqlite3_stmt*>(Statement), Slot++, UnpackValue(Key, Pos)) != SQLITE_OK)
      Fail(u"Cannot write the record");
  return Slot;
}

std::string TSQLiteDataSet::WriteRecord(int Index, bool Insert, const std::vector<Variant>& Values) {
  std::vector<std::size_t> Written;
  for (std::size_t I = 0; I < FColumns.size() && I < Values.size(); ++I)
    if (FColumns[I].Writable && FieldAssigned(static_cast<int>(I))) Written.push_back(I);
  const std::string Table = Qualified(FUpdateSchema, UnicodeToUtf8(FUpdateTable));
  std::string Returning;
  for (std::size_t K = 0; K < FKeyNames.size(); ++K) Returning += (Returning.empty() ? " RETURNING " : ", ") + KeySql(K);
  if (!Insert && Written.empty()) return std::string(KeyOf(Index));
  std::string Sql;
  if (Insert) {
    std::string Names, Slots;
    for (std::size_t I : Written) {
      Names += (Names.empty() ? "" : ", ") + QuoteIdentifier(Utf8ToUnicode(FColumns[I].Origin));
      Slots += Slots.empty() ? "?" : ", ?";
    }
    Sql = Written.empty() ? "INSERT INTO " + Table + " DEFAULT VALUES"
                          : "INSERT INTO " + Table + " (" + Names + ") VALUES (" + Slots + ")";
  } else {
    // The record must still be the one read, every column as it was: a
    // record another writer changed, or deleted and replaced under the
    // same key, is a conflict, not something to overwrite.
    std::string Sets;
    for (std::size_t I : Written)
      Sets += (Sets.empty() ? "" : ", ") + QuoteIdentifier(Utf8ToUnicode(FColumns[I].Origin)) + " = ?";
    Sql = "UPDATE " + Table + " SET " + Sets + " WHERE " + SameRecordCondition();
  }
  Sql += Returning;
  TStatement St;
  if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK) Fail(u"Cannot write the record");
  int Slot = 1;
  for (std::size_t I : Written) {
    const TColumn& C = FColumns[I];
    const TNumberForm Form = Insert ? nfNone : NumberForm(ValueAt(RowOf(Index), static_cast<int>(I)), C.Type, C.Untyped);
    BindValue(St.S, Slot++, C, Values[I], Form);
  }
  if (!Insert) BindSameRecord(St.S, Slot, Index);
  std::string Key;
  bool Found = false;
  const sqlite3_int64 Before = sqlite3_total_changes64(FDb);
  for (;;) {
    const int Rc = sqlite3_step(St.S);
    if (Rc == SQLITE_DONE) break;
    if (Rc != SQLITE_ROW) Fail(u"Cannot write the record");
    if (!Found) {
      for (int K = 0; K < static_cast<int>(FKeyNames.size()); ++K) PackValue(Key, St.S, K);
      Found = true;
    }
  }
  if (!Found || sqlite3_changes(FDb) == 0) throw EDatabaseError(u"Record changed or deleted by another user");
  // Triggers (or cascades) changed more rows than the record.
  FOthersChanged = sqlite3_total_changes64(FDb) - Before > sqlite3_changes64(FDb);
  return Key;
}

bool TSQLiteDataSet::ReadBack(const std::string& Key, std::string_view Old, std::string& Row) const {
  std::string Names;
  for (const TColumn& C : FColumns) {
    std::string Name = C.Origin.empty() ? std::string("NULL") : QuoteIdentifier(Utf8ToUnicode(C.Origin));
    for (std::size_t K = 0; K < FKeyColumns.size(); ++K)
      if (FKeyColumns[K] == C.Index) Name = KeySql(K);
    Names += (Names.empty() ? "" : ", ") + Name;
  }
  const std::string Sql = "SELECT " + Names + " FROM " + Qualified(FUpdateSchema, UnicodeToUtf8(FUpdateTable)) +
                          " WHERE " + KeyCondition();
  TStatement St;
  if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &St.S, nullptr) != SQLITE_OK) return false;
  BindKey(St.S, 1, Key);
  if (sqlite3_step(St.S) != SQLITE_ROW) return false;
  // Columns that are no plain column of the table (expressions) keep what
  // the record showed.
  Row.clear();
  std::size_t Pos = 0;
  for (std::size_t I = 0; I < FColumns.size(); ++I) {
    const std::size_t From = Pos;
    if (Pos < Old.size()) UnpackValue(Old, Pos);
    if (!FColumns[I].Origin.empty())
      PackValue(Row, St.S, static_cast<int>(I));
    else if (From < Old.size())
      Row.append(Old.substr(From, Pos - From));
    else
      Row += static_cast<char>(SQLITE_NULL);
  }
  return true;
}

int TSQLiteDataSet::InternalPost(int Index, bool Insert, const std::vector<Variant>& Values) {
  if (!FUpdatable || !FDb) throw EDatabaseError(u"Cannot modify a read-only dataset");
  TRecord R;
  FOthersChanged = false;
  const std::string Key = WriteRecord(Index, Insert, Values);
  const bool NewKey = Insert || KeyOf(Index) != Key;
  const std::string_view Old = Insert ? std::string_view() : RowOf(Index);
  std::string Row;
  // The record as the database holds it now; should it be gone already (a
  // trigger), what was shown stays shown.
  if (!ReadBack(Key, Old, Row)) {
    if (Insert)
      Row.assign(FColumns.size(), static_cast<char>(SQLITE_NULL));
    else
      Row.assign(Old);
  }
  StoreRow(R, Key, Row);
  int At = Index;
  if (!Insert) {
    Unused(FRecords[static_cast<std::size_t>(Index)]);
    FRecords[static_cast<std::size_t>(Index)] = R;
  } else {
    At = std::clamp(Index, 0, InternalRecordCount());
    FRecords.insert(FRecords.begin() + At, R);
    KeysChanged();
  }
  if (NewKey) ForgetKey(Key, At);
  // The other records show what the triggers made of them.
  if (FOthersChanged) ReadOthersAgain(At);
  Compact();
  return At;
}

void TSQLiteDataSet::ForgetKey(const std::string& Key, int Except) {
  for (int I = 0; I < InternalRecordCount(); ++I) {
    if (I == Except || KeyOf(I) != Key) continue;
    // The key was free for the record just written: the record shown
    // under it was deleted by another user, and SQLite gave its key again
    // (the largest rowid plus one, or rowids VACUUM renumbered). It keeps
    // showing what it showed under a key of its own that names no row, so
    // a write or delete meant for it is refused instead of reaching the
    // record that holds the key now.
    TRecord& R = FRecords[static_cast<std::size_t>(I)];
    const std::string Row = R.Size == Unread ? std::string(FColumns.size(), static_cast<char>(SQLITE_NULL))
                                             : std::string(RowOf(I));
    std::string Gone(FKeyNames.size(), static_cast<char>(SQLITE_NULL));
    const std::int64_t N = ++FGoneKeys;
    Gone.append(reinterpret_cast<const char*>(&N), sizeof N);
    Unused(R);
    StoreRow(R, Gone, Row);
  }
}

// The bytes of a record that was written again or deleted are of no use.
void TSQLiteDataSet::Unused(const TRecord& R) const { FUnused += R.KeySize + (R.Size == Unread ? 0 : R.Size); }

// Records written again go to the end of FRows: once more than half of it
// is of no use (and that is much), what is used is copied together.
void TSQLiteDataSet::Compact() {
  if (FUnused < (std::size_t(8) << 20) || FUnused * 2 < FRows.size()) return;
  std::string Rows;
  Rows.reserve(FRows.size() - std::min(FUnused, FRows.size()));
  for (TRecord& R : FRecords) {
    const std::size_t At = Rows.size();
    Rows.append(FRows, R.At, R.KeySize + (R.Size == Unread ? 0 : std::size_t(R.Size)));
    R.At = At;
  }
  FRows.swap(Rows);
  FUnused = 0;
}

void TSQLiteDataSet::InternalDelete(int Index) {
  if (!FUpdatable || !FDb) throw EDatabaseError(u"Cannot modify a read-only dataset");
  // Only the record as it was read is deleted: one another writer changed,
  // deleted or replaced under the same key stays theirs.
  const std::string Table = Qualified(FUpdateSchema, UnicodeToUtf8(FUpdateTable));
  const std::string Where = " WHERE " + SameRecordCondition();
  TStatement St;
  if (sqlite3_prepare_v2(FDb, ("DELETE FROM " + Table + Where).c_str(), -1, &St.S, nullptr) != SQLITE_OK)
    Fail(u"Cannot delete the record");
  BindSameRecord(St.S, 1, Index);
  const sqlite3_int64 Before = sqlite3_total_changes64(FDb);
  if (sqlite3_step(St.S) != SQLITE_DONE) Fail(u"Cannot delete the record");
  const sqlite3_int64 Direct = sqlite3_changes64(FDb);
  const bool Others = sqlite3_total_changes64(FDb) - Before > Direct;
  if (Direct == 0) {
    // Nothing deleted: the record is no longer the one read, or the
    // database kept it (a trigger ignored the delete).
    TStatement Probe;
    bool Kept = false;
    if (sqlite3_prepare_v2(FDb, ("SELECT 1 FROM " + Table + Where).c_str(), -1, &Probe.S, nullptr) == SQLITE_OK) {
      BindSameRecord(Probe.S, 1, Index);
      Kept = sqlite3_step(Probe.S) == SQLITE_ROW;
    }
    if (Others) ReadOthersAgain(Index);
    if (Kept) throw EDatabaseError(u"The database kept the record: nothing was deleted");
    throw EDatabaseError(u"Record changed or deleted by another user");
  }
  Unused(FRecords[static_cast<std::size_t>(Index)]);
  FRecords.erase(FRecords.begin() + Index);
  KeysChanged();
  if (Others) ReadOthersAgain(-1);
  Compact();
}

TBookmark TSQLiteDataSet::InternalGetBookmark(int Index) const {
  const std::string_view Key = KeyOf(Index);
  return TBookmark(Key.begin(), Key.end());
}

void TSQLiteDataSet::IndexKeys() const {
  std::size_t Slots = 16;
  while (Slots < FRecords.size() * 2) Slots *= 2;
  FKeySlots.assign(Slots, -1);
  const std::size_t Mask = Slots - 1;
  // In record order, so that a key two records share finds the first.
  for (std::size_t I = 0; I < FRecords.size(); ++I) {
    std::size_t At = std::hash<std::string_view>()(KeyOf(static_cast<int>(I))) & Mask;
    while (FKeySlots[At] >= 0) At = (At + 1) & Mask;
    FKeySlots[At] = static_cast<int>(I);
  }
}

int TSQLiteDataSet::InternalBookmarkIndex(const TBookmark& Bookmark) const {
  const std::string_view Wanted(reinterpret_cast<const char*>(Bookmark.data()), Bookmark.size());
  if (FKeySlots.empty()) IndexKeys();
  const std::size_t Mask = FKeySlots.size() - 1;
  for (std::size_t At = std::hash<std::string_view>()(Wanted) & Mask; FKeySlots[At] >= 0; At = (At + 1) & Mask)
    if (KeyOf(FKeySlots[At]) == Wanted) return FKeySlots[At];
  return -1;
}

}  // namespace plat
