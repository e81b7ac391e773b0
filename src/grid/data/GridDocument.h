#pragma once
// The grid document: the writer and the reader of a grid's whole state,
// the records of positions without a cell object, and the per-grid state of
// document files and the form-file property "GridCells".
//
// Layout (little-endian): int32 version (14), "VGRD", int32 L and the grid
// block (dimension record, "RowD" row records, column records, the grid
// properties), then chunks (int32 index, int32 length N, N bytes whose
// first four are the tag "Cell", "Cel_", "PrnD", "OleD" or "ChtD"), then
// the trailer "Decrypt" (plain) or "Encrypt" (int32 size and one zlib
// stream in place of the container). Documents without trailer are legacy
// ones: plain when the first int32 is 10 or less, else compressed.
//
// The classes here reach the grid through TGridInternals, which the
// grid befriends; the grid's SaveToStream, LoadFromStream and kin forward.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/GridTypes.h"
#include "grid/data/ReportSettingsLink.h"
#include "platform/classes/Streams.h"

namespace velt {

class TCustomVeltGrid;
class TCellInfo;

// The document version being read (14 outside a load): the grid unit's
// GridStreamVersion under its document name.
inline int& GridFileVersion = GridStreamVersion;

// Limits of the reader against documents that claim more than they hold.
struct TGridDocumentLimits {
  // Uncompressed bytes a compressed document may claim, and bytes any
  // document stream may hold.
  std::int64_t MaxDocumentSize = std::int64_t{1} << 31;
  // Rows, and cell slots (Rows x Cols), a document may ask for.
  std::int64_t MaxRows = 10000000;
  std::int64_t MaxCellSlots = 200000000;
  // Columns a document may ask for: each column is an object of its own,
  // whether or not the grid has rows.
  std::int64_t MaxCols = 1000000;
  // Anchored objects (OLE objects and charts together): each is a control
  // of its own, costing far more than its record.
  std::int64_t MaxObjects = 1000;
  // A plain document in a private stream (TGridDocumentReader::
  // StreamIsPrivate) up to this size is read into memory first; a larger
  // one is read from the stream in pieces, once to check it and once to
  // load it, and is not held whole. Any other stream is read whole.
  std::int64_t ReadWholeUpTo = std::int64_t{32} << 20;
};

// Raised for every damaged document: EReadError "Stream read error: <what>
// at offset <n>" (the offset into the uncompressed container).
[[noreturn]] void DocumentReadError(const char* What, std::int64_t Offset);

class TGridDocumentWriter {
 public:
  explicit TGridDocumentWriter(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  // Replaces the whole of Stream by the document (see above). AllRows false
  // writes the title and footer rows only. A document longer than
  // MaxDocumentSize() as stored, which the reader at its default limits
  // would refuse, raises EWriteError before Stream changes (a compressed
  // one of 2 GiB or more ECompressionError), as does any failure while it
  // is written.
  void Write(plat::TStream* Stream, bool Compress, bool AllRows);
  // The longest stream a document may be stored in, and the longest
  // container a compressed one may hold: the reader's default limit (tests
  // lower it to stand for 2 GiB).
  static std::int64_t& MaxDocumentSize();

 private:
  void WriteContainer(plat::TStream* Doc, bool AllRows);
  void WriteBlock(plat::TStream* Doc, bool AllRows);
  void WriteCells(plat::TStream* Doc, bool AllRows);
  void WriteObjects(plat::TStream* Doc, int Rows);
  void WriteChunk(plat::TStream* Doc, int Index);
  TCustomVeltGrid& FGrid;
  plat::TMemoryStream FRecord;  // one record at a time, its length known
  std::vector<unsigned char> FScratch;  // a cell's chunk for a stream other than memory
};

class TGridDocumentReader {
 public:
  explicit TGridDocumentReader(TCustomVeltGrid& Grid) : FGrid(Grid) {}
  // Reads the whole of Stream (from 0, its size) and replaces the grid's
  // contents. The document is checked whole first (its grid block and
  // objects in a detached grid, its cell records where they lie), so a
  // damaged one raises (EReadError naming the record and offset, or
  // EZlibError) before anything of the grid, its name lists, scroll
  // position or linked printer changed. A bound data set with records refuses the load with a
  // message box; a wrong magic shows "无效的数据格式". GridFileVersion is
  // restored on every path. Called by a handler of a running operation of
  // the grid (TOperationScope), the check raises at once and the checked
  // document replaces the grid when the operation ends. A stream longer
  // than Limits().MaxDocumentSize is refused (EReadError) before any of it
  // is read.
  void Read(plat::TStream* Stream);
  static TGridDocumentLimits& Limits();
  // For callers that must know the document was read (the designer's file
  // design): the two refusals above raise EReadError with the box's text
  // instead of showing it.
  bool RaiseRefusals = false;
  // Set by a caller whose stream no one else can change while it is read
  // (a temporary file of its own): a large plain document is then read in
  // pieces, twice. Any other stream (a user's file, which another program
  // may rewrite between the check and the load) is read into memory once,
  // so that the load reads exactly the bytes the check passed.
  bool StreamIsPrivate = false;

 private:
  void Refuse(const plat::UnicodeString& Text);
  TCustomVeltGrid& FGrid;
};

// What a grid keeps for its documents: the linked report printer, the
// deferred "GridCells" bytes of a form file, and the settings a document
// carries that no other part of the grid keeps yet.
class TGridDocumentState {
 public:
  TGridDocumentState() = default;
  ~TGridDocumentState();
  TGridDocumentState(const TGridDocumentState&) = delete;
  TGridDocumentState& operator=(const TGridDocumentState&) = delete;

  IGridReportSettings* ReportSettings = nullptr;
  bool AutoShowBlobField = false;
  // The form file's "GridCells" bytes until Loaded reads them.
  std::unique_ptr<plat::TFileStream> DFMStream;
  plat::UnicodeString DFMFile;
  // The sort range a form file gave while it was read, before the rows were
  // all there (a bound grid's records come with Loaded); -2 for none.
  int FormSortBeginRow = -2;
  int FormSortEndRow = -2;
  // The same for the filter range.
  int FormFilterBeginRow = -2;
  int FormFilterEndRow = -2;
  // Drops the deferred bytes and deletes their file.
  void DropDeferred();
};

// Document files and the form-file property.
class TGridDocumentFiles {
 public:
  static void LoadFromFile(TCustomVeltGrid& Grid, const plat::UnicodeString& FileName);
  static void SaveToFile(TCustomVeltGrid& Grid, const plat::UnicodeString& FileName, bool AllRows);
  static void DefineProperties(TCustomVeltGrid& Grid, plat::TFiler* Filer);
  static void WriteBinaryData(TCustomVeltGrid& Grid, plat::TStream* Stream);
  static void ReadBinaryData(TCustomVeltGrid& Grid, plat::TStream* Stream);
  // The document part of the grid's Loaded: reads the deferred bytes with
  // the data source detached, then re-binds the fields.
  static void Loaded(TCustomVeltGrid& Grid);
};

}  // namespace velt
