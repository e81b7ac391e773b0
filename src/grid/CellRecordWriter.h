#pragma once
// The cell record's writer. A record is laid out in one piece: its length is
// known from its texts and byte runs before anything is stored, room for it
// is made once, and every field is stored little-endian where it goes. The
// values are those of the cell's getters (the record's own, else its
// column's); the layout is TCellInfo::SaveToStream's, the one the readers in
// CellRecord.cpp read.

#include <vector>

#include "platform/classes/Streams.h"
#include "platform/system/UString.h"

namespace velt {

class TCellInfo;
class TCustomVeltGrid;

class TCellRecordWriter {
 public:
  // Replaces the whole of Stream by Cell's record and rewinds it to 0.
  static void Write(TCellInfo& Cell, plat::TStream* Stream);
  // Appends Cell's record at Doc's position as a document chunk: int32
  // Index, int32 length, the record. A memory stream takes it in place;
  // any other stream in one write, laid out in Scratch first.
  static void WriteChunk(TCellInfo& Cell, int Index, plat::TStream* Doc, std::vector<unsigned char>& Scratch);
  // Whether Cell holds a text of its own that its record writes (no data
  // field answers for it, no rich text): such a cell is always written.
  static bool HoldsText(const TCellInfo& Cell);
};

// Position records and the changed-cell test of the writer
// (data/DefaultCellRecord.cpp).
class TDefaultCellRecord {
 public:
  // True when the position must be written (Cell: its object or nil).
  static bool CellChanged(TCustomVeltGrid& Grid, TCellInfo* Cell, int Row, int Col);
  // The record of a position without a cell object, from its column's
  // defaults and the grid's font; Stream is emptied first and left at 0.
  static void Write(TCustomVeltGrid& Grid, int Row, int Col, plat::TStream* Stream);
  // The grid's OnGetText for a record being written. A handler that frees
  // the grid ends the writing: EAbort, and nothing of the grid is touched
  // (a save keeps its old file, a copy ends without one).
  static void RaiseGetText(TCustomVeltGrid& Grid, int Row, int Col, plat::UnicodeString& Text);
};

}  // namespace velt
