#pragma once
// Cell blocks: a rectangle of cells as the tag "Cells", four int32 bounds
// (first row, first column, last row, last column) and, row by row, an
// int32 byte count and a cell record per position. Blocks go to and come
// from streams and files; a block read is checked whole (tag, bounds,
// every entry inside the data, every record readable) before any cell is
// written, so a damaged block changes nothing.

#include <cstdint>
#include <vector>

#include "grid/GridTypes.h"
#include "platform/system/UString.h"

namespace plat {
class TStream;
class TMemoryStream;
}  // namespace plat

namespace velt {

class TCustomVeltGrid;

// A block read and checked: its source rectangle and where each entry's
// record lies in Bytes (Length 0: an entry that places nothing).
struct TCellBlock {
  TCellArea Source;
  struct TEntry {
    std::size_t Offset;
    std::int32_t Length;
  };
  std::vector<TEntry> Entries;
  std::vector<std::uint8_t> Bytes;
  int RowCount() const { return Source.Row2 - Source.Row1 + 1; }
  int ColCount() const { return Source.Col2 - Source.Col1 + 1; }
  // Reads a block from Data; false, and Block unusable, for anything but a
  // whole, well-formed block. With TextOnly only the texts of the records
  // need to be readable.
  static bool Parse(std::vector<std::uint8_t> Data, TCellBlock& Block, bool TextOnly);
};

class TCellBlocks {
 public:
  explicit TCellBlocks(TCustomVeltGrid& Grid) : G(Grid) {}

  // The block of the rectangle into Stream (emptied first, left at 0).
  // Nothing, and the stream untouched, for a count below 1 or a corner
  // outside the grid. Positions without a cell object write the record an
  // untouched cell would, and none is created.
  void SaveCellsToStream(int Row, int Col, int RowCount, int ColCount, plat::TStream* Stream);
  // The same written straight into Out (no copy), left at 0; false, Out
  // emptied, once it would grow past Limit bytes (0: no limit).
  bool SaveCellsToMemory(int Row, int Col, int RowCount, int ColCount, plat::TMemoryStream& Out, std::int64_t Limit);
  // The selection's block, or the current cell's; with the editor open
  // the current text goes to the clipboard as text instead.
  void SaveSelectionToStream(plat::TStream* Stream);
  // Reads the block from the stream's position with its top left at
  // (Row, Col). A bad block loads nothing and raises nothing.
  void LoadCellsFromStream(plat::TStream* Stream, int Row, int Col, bool ApplySizes, bool SkipHidden,
                           bool TextOnly = false);
  // Places a checked block (the clipboard's paste uses it directly).
  void Place(const TCellBlock& Block, int Row, int Col, bool ApplySizes, bool SkipHidden, bool TextOnly);
  // Files: written through a temporary file renamed over the old one, so a
  // failed save keeps it; file errors raise the stream classes' exceptions.
  void SaveCellsToFile(int Row, int Col, int RowCount, int ColCount, const plat::UnicodeString& FileName);
  void SaveSelectionToFile(const plat::UnicodeString& FileName);
  void LoadCellsFromFile(const plat::UnicodeString& FileName, int Row, int Col, bool ApplySizes);
  // Copies the records of one area onto another (names move with them);
  // without WithText the target texts are cleared.
  void CopyStructure(int SrcRow, int SrcCol, int RowCount, int ColCount, int DstRow, int DstCol, bool WithText);
  // The selection's rectangle (multiple selection, else the current cell
  // widened to its merged area); Row1 -1 when there is none.
  TCellArea SelectionArea();

 private:
  // The record an untouched cell at (Row, Col) writes.
  void UntouchedRecord(int Row, int Col, plat::TMemoryStream& Out);
  // Whether the area of those counts from (Row, Col) lies inside the grid.
  bool AreaInGrid(int Row, int Col, int RowCount, int ColCount) const;
  bool WriteBlock(int Row, int Col, int Row2, int Col2, plat::TMemoryStream& Out, std::int64_t Limit);
  TCustomVeltGrid& G;
};

}  // namespace velt
