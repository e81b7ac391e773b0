#pragma once
// A temporary SQLite database file for tests: made empty in the temporary
// folder, reached through a connection of its own (the "second connection"
// that checks what a data set wrote), deleted at the end.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class TSQLiteFile {
 public:
  TSQLiteFile() {
    char Name[] = "/tmp/velt_sqlite_XXXXXX";
    int Fd = ::mkstemp(Name);
    if (Fd < 0) throw std::runtime_error("mkstemp");
    ::close(Fd);
    FPath = Name;
    if (sqlite3_open_v2(FPath.c_str(), &FDb, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("sqlite3_open_v2");
  }
  ~TSQLiteFile() {
    sqlite3_close_v2(FDb);
    std::remove(FPath.c_str());
  }
  TSQLiteFile(const TSQLiteFile&) = delete;
  TSQLiteFile& operator=(const TSQLiteFile&) = delete;

  const std::string& Path() const { return FPath; }
  sqlite3* Db() const { return FDb; }

  void Exec(const std::string& Sql) const {
    char* Error = nullptr;
    if (sqlite3_exec(FDb, Sql.c_str(), nullptr, nullptr, &Error) != SQLITE_OK) {
      std::string Message = Error ? Error : "sqlite3_exec";
      sqlite3_free(Error);
      throw std::runtime_error(Message + " in " + Sql);
    }
  }

  // The rows of a query, each value as text ("NULL" for null, "x'..'" in
  // hex for a blob).
  std::vector<std::vector<std::string>> Rows(const std::string& Sql) const {
    sqlite3_stmt* S = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &S, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(FDb)) + " in " + Sql);
    std::vector<std::vector<std::string>> Result;
    while (sqlite3_step(S) == SQLITE_ROW) {
      std::vector<std::string> Row;
      for (int I = 0; I < sqlite3_column_count(S); ++I) {
        switch (sqlite3_column_type(S, I)) {
          case SQLITE_NULL: Row.emplace_back("NULL"); break;
          case SQLITE_BLOB: {
            const auto* P = static_cast<const unsigned char*>(sqlite3_column_blob(S, I));
            std::string Hex = "x'";
            char Buf[3];
            for (int B = 0; B < sqlite3_column_bytes(S, I); ++B) {
              std::snprintf(Buf, sizeof Buf, "%02x", P[B]);
              Hex += Buf;
            }
            Row.push_back(Hex + "'");
            break;
          }
          default: Row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(S, I))); break;
        }
      }
      Result.push_back(std::move(Row));
    }
    sqlite3_finalize(S);
    return Result;
  }
  // The first value of a query ("" for no row).
  std::string Value(const std::string& Sql) const {
    auto R = Rows(Sql);
    return R.empty() || R[0].empty() ? std::string() : R[0][0];
  }

  // Stores Bytes as blob column Column of the row with that rowid.
  void PutBlob(const std::string& Table, const std::string& Column, long long RowId,
               const std::vector<unsigned char>& Bytes) const {
    sqlite3_stmt* S = nullptr;
    std::string Sql = "UPDATE " + Table + " SET " + Column + " = ? WHERE rowid = ?";
    if (sqlite3_prepare_v2(FDb, Sql.c_str(), -1, &S, nullptr) != SQLITE_OK) throw std::runtime_error(Sql);
    sqlite3_bind_blob(S, 1, Bytes.data(), static_cast<int>(Bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(S, 2, RowId);
    int Rc = sqlite3_step(S);
    sqlite3_finalize(S);
    if (Rc != SQLITE_DONE) throw std::runtime_error(Sql);
  }

 private:
  std::string FPath;
  sqlite3* FDb = nullptr;
};

}  // namespace testsupport
