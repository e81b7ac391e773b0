#pragma once
// The reader's two tools over untrusted bytes: a zip archive in memory
// whose entries are inflated against a byte budget, and an XML parser that
// refuses document types and entities and limits nesting. Internal to the
// .xlsx reader.

#include <expat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/spreadsheet/XlsxFile.h"

namespace plat {

class TXlsArchive {
 public:
  // EXlsError when Data is no zip archive or lists too many entries.
  TXlsArchive(const std::uint8_t* Data, std::size_t Size, const TXlsReadLimits& Limits);
  ~TXlsArchive();
  TXlsArchive(const TXlsArchive&) = delete;
  TXlsArchive& operator=(const TXlsArchive&) = delete;
  // Entry names as stored ("xl/workbook.xml").
  const std::vector<std::string>& Names() const { return FNames; }
  bool Has(const std::string& Name) const;
  // The whole entry, inflated; EXlsError when missing (unless Optional:
  // then empty), damaged, or over the budget.
  std::string Read(const std::string& Name, bool Optional = false);
  // The same entry handed to Sink piece by piece as it inflates, so that a
  // reader may stop (by raising) before the rest is inflated.
  void ReadPieces(const std::string& Name, const std::function<void(const char* Bytes, std::size_t Size)>& Sink);
  // An entry's bytes as stored (deflated or not), with what a zip writer
  // needs to store them again unchanged. EXlsError when missing or
  // encrypted.
  struct TRaw {
    int Method = 0, Level = 0;
    unsigned long Crc = 0, DosDate = 0, InternalAttr = 0, ExternalAttr = 0;
    std::uint64_t Size = 0;  // inflated
    std::string Bytes;
  };
  TRaw ReadRaw(const std::string& Name);

 private:
  void ListEntries();
  struct Memory {
    const std::uint8_t* Data;
    std::size_t Size, Pos;
  } FMem;
  void* FZip = nullptr;
  const TXlsReadLimits& FLimits;
  std::size_t FInflated = 0;
  std::vector<std::string> FNames;
  std::map<std::string, std::string> FLower;  // lower-case name to stored name
};

// One element as the parser reports it: its local name (without prefix)
// and attributes by local name.
struct TXmlElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attrs;
  const std::string* Attr(const char* Local) const;
};

class TXmlReader {
 public:
  std::function<void(const TXmlElement&, int Depth)> OnStart;
  std::function<void(const std::string& Name, int Depth)> OnEnd;
  std::function<void(const char* Text, int Len)> OnText;
  // Parses Xml; EXlsError for malformed XML, a DOCTYPE, an entity, or
  // nesting deeper than MaxDepth. Handlers may raise to stop.
  void Parse(const std::string& Xml, int MaxDepth);
  // Parses the archive's part as it inflates: a handler that raises stops
  // the inflating too. EXlsError as above, or when the part is missing.
  void Parse(TXlsArchive& Zip, const std::string& Part, int MaxDepth);

 private:
  struct TParser;
};

// A zip path relative to the folder of Base ("xl/workbook.xml" and
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml"; "/xl/x" is
// absolute; ".." climbs).
std::string XlsResolvePath(const std::string& Base, const std::string& Target);
// Relationships of a part: id to (type's last segment, resolved target).
std::map<std::string, std::pair<std::string, std::string>> XlsReadRels(TXlsArchive& Zip, const std::string& Part,
                                                                       int MaxDepth);

// The package a workbook was read from, and where each of its sheets came
// from (Workbook.h).
struct TXlsOrigin {
  std::vector<std::uint8_t> Bytes;  // the whole file as read
  std::string WorkbookPart;         // "xl/workbook.xml"
  struct TSheet {
    std::weak_ptr<TXlsSheet> Sheet;  // the model's sheet it was read into
    UnicodeString Name;
    std::string Part, RelId;
    std::uint64_t Print = 0;  // XlsSheetPrint as read
  };
  std::vector<TSheet> Sheets;  // in the workbook's order
  int ActiveSheet = 0;
};

// A digest of everything the model keeps of a sheet but its name: equal
// digests tell a sheet unchanged since it was read.
std::uint64_t XlsSheetPrint(const TXlsSheet& Sheet);

// The bytes of a package for Model: written whole when it was not read from
// a file, else its origin's parts with the changed sheets rewritten
// (XlsxPackage.cpp).
std::vector<char> XlsPackageBytes(const TXlsWorkbook& Model);
// The stored results of a written sheet's formulas that the library
// cannot write as they are (a logical, an error, or none at all): it writes
// 0, and XlsFixFormulaResults then puts these in, by cell.
struct TXlsResultFix {
  enum TKind : std::uint8_t { None, Logical, Error } Kind = None;
  std::string Text;  // "1"/"0" for a logical, the error's text
};
using TXlsResultFixes = std::unordered_map<std::uint64_t, TXlsResultFix>;  // key: row << 16 | column
inline std::uint64_t XlsFixKey(int Row, int Col) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Row)) << 16) | static_cast<std::uint32_t>(Col);
}
// The model's sheets Which (none: all) written whole by the library into
// the file Path; the fixes each written sheet needs, in the order written.
std::vector<TXlsResultFixes> XlsWriteWhole(const TXlsWorkbook& Model, const std::vector<const TXlsSheet*>& Which,
                                           const std::string& Path);
// A sheet part the library wrote, with Fixes put in, in one pass.
std::string XlsFixFormulaResults(const std::string& Sheet, const TXlsResultFixes& Fixes);

// The parts one worksheet reader needs (XlsxSheetReader.cpp).
// The sheets are read before the shared strings, so that a sheet over its
// budget is refused before they are: a cell holding a shared string holds
// the string's index as an integer value (the reader makes no other) until
// XlsPutSharedStrings puts the strings in.
struct TXlsSheetContext {
  TXlsArchive& Zip;
  const TXlsReadLimits& Limits;
  const std::vector<int>& Styles;
  TXlsWorkbook& Book;
  long long& Cells;
  bool Budgeted = false;  // the sheet read is the one Limits.BudgetSheet names
};
void ReadXlsSheet(TXlsSheetContext& Ctx, const std::string& Part, TXlsSheet& Sheet);

// An attribute's whole text as a number; def when it is absent, empty, not
// wholly a number, or not finite.
inline long long ToInt(const std::string* s, long long def = 0) {
  if (!s || s->empty()) return def;
  char* end = nullptr;
  long long v = std::strtoll(s->c_str(), &end, 10);
  return end && *end == 0 ? v : def;
}

inline double ToDouble(const std::string* s, double def) {
  if (!s || s->empty()) return def;
  char* end = nullptr;
  double v = std::strtod(s->c_str(), &end);
  return end && *end == 0 && std::isfinite(v) ? v : def;
}

}  // namespace plat
