#pragma once
// The cell record's writer. A record is laid out in one piece: its length is
// known from its texts and byte runs before anything is stored, room for it
// is made once, and every field is stored little-endian where it goes. The
// values are those of the cell's getters (the record's own, else its
// column's); the layout is TCellInfo::SaveToStream's, the one the readers in
// CellRecord.cpp read.

#include <vector>

#include "platform/classes/Streams.h"

namespace velt {

class TCellInfo;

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

}  // namespace velt
