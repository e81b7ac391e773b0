// Cell blocks in streams and files, and the copying of one area's records
// onto another.

#include "grid/data/CellBlocks.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "grid/CellInfo.h"
#include "grid/GridInternals.h"
#include "grid/VeltGrid.h"
#include "grid/CellRecordWriter.h"
#include "grid/data/GridDocument.h"
#include "platform/classes/SafeSave.h"
#include "platform/classes/Streams.h"
#include "platform/system/Exceptions.h"
#include "platform/windows/Clipbrd.h"

namespace velt {

using plat::UnicodeString;

namespace {

// Turns a rectangle of grid cells into one run of bytes and puts such a run back at a chosen
// position. WriteBlock lays down what Parse reads: the tag, four corner integers, then for each
// position, row by row, a length and that many record bytes. Loading has two stages: Parse checks
// the whole block and notes where its records lie, then Place applies them, so a malformed block
// changes no cell. CopyStructure chains both directions through memory. Handlers raised on the way
// may free the grid, so loading and copying ask GridAlive before going on after a commit.
const char BlockTag[5] = {'C', 'e', 'l', 'l', 's'};
// Five tag bytes and four corners of four bytes each: 5 + 4 * 4 = 21. The tag has no terminating
// zero, so it is compared and written with an explicit length.
constexpr std::size_t HeaderSize = 21;

// Builds the value from the highest byte down, so the lowest byte is stored first: 01 02 00 00
// gives 2 * 256 + 1 = 513. There is no range check here; the caller must know that four bytes
// remain at At.
std::int32_t ReadInt(const std::vector<std::uint8_t>& B, std::size_t At) {
  std::uint32_t V = 0;
  for (int I = 3; I >= 0; --I) V = (V << 8) | B[At + static_cast<std::size_t>(I)];
  return static_cast<std::int32_t>(V);
}

// The bytes from the stream's position to its end.
std::vector<std::uint8_t> RestOf(plat::TStream* Stream) {
  std::vector<std::uint8_t> Bytes;
  plat::Int64 Left = Stream->GetSize() - Stream->GetPosition();
  if (Left <= 0) return Bytes;
  Bytes.resize(static_cast<std::size_t>(Left));
  // Read may deliver fewer bytes than asked for; the second resize cuts the vector to what
  // arrived, so Parse never takes filler zeros for data.
  Bytes.resize(static_cast<std::size_t>(Stream->Read(Bytes.data(), static_cast<int>(Bytes.size()))));
  return Bytes;
}

// A read-only stream over a run of bytes of a block.
class TByteView : public plat::TMemoryStream {
 public:
  // Copies the bytes into the stream's own memory, so the record stays readable whatever becomes
  // of the source buffer.
  TByteView(const std::uint8_t* Data, std::size_t Size) {
    SetSize(static_cast<plat::Int64>(Size));
    if (Size) std::memcpy(GetMemory(), Data, Size);
  }
};

}  // namespace

// On false the block may already hold a new Source and some entries, while Bytes is still the old
// buffer, so a caller must drop it. Bytes left over after the last entry are accepted.
bool TCellBlock::Parse(std::vector<std::uint8_t> Data, TCellBlock& Block, bool TextOnly) {
  Block.Entries.clear();
  if (Data.size() < HeaderSize || std::memcmp(Data.data(), BlockTag, 5) != 0) return false;
  TCellArea& S = Block.Source;
  S = TCellArea{ReadInt(Data, 5), ReadInt(Data, 9), ReadInt(Data, 13), ReadInt(Data, 17)};
  // Corners are inclusive and ordered, so a block that passes has at least one row and one column.
  // The count below widens to 64 bits before adding 1, since a span from 0 to 2147483647 would
  // overflow an int.
  if (S.Row1 < 0 || S.Col1 < 0 || S.Row2 < S.Row1 || S.Col2 < S.Col1) return false;
  // Every entry takes at least its four count bytes.
  const std::uint64_t Count =
      static_cast<std::uint64_t>(std::int64_t{S.Row2} - S.Row1 + 1) * static_cast<std::uint64_t>(std::int64_t{S.Col2} - S.Col1 + 1);
  // Tested before reserve, so a forged corner cannot ask for a huge allocation. A block of 3 rows
  // and 2 columns has 6 entries and needs at least 24 bytes after the header.
  if (Count > (Data.size() - HeaderSize) / 4) return false;
  Block.Entries.reserve(static_cast<std::size_t>(Count));
  std::size_t At = HeaderSize;
  for (std::uint64_t I = 0; I < Count; ++I) {
    if (Data.size() - At < 4) return false;
    std::int32_t N = ReadInt(Data, At);
    At += 4;
    // The sign is tested before the cast, and the length is compared with what is left instead of
    // being added to At, so neither can wrap. This also keeps At within the data for the next
    // round.
    if (N < 0 || static_cast<std::uint64_t>(N) > Data.size() - At) return false;
    if (N > 0) {
      TByteView Record(Data.data() + At, static_cast<std::size_t>(N));
      if (!TCellInfo::IsReadableRecord(&Record, TextOnly)) return false;
    }
    // An empty record still gets its entry: Place finds a cell's entry by counting positions, so a
    // gap would shift all that follow.
    Block.Entries.push_back(TEntry{At, N});
    At += static_cast<std::size_t>(N);
  }
  // Entries hold offsets, not pointers, and so stay valid when the buffer moves into the block.
  Block.Bytes = std::move(Data);
  return true;
}

void TCellBlocks::UntouchedRecord(int Row, int Col, plat::TMemoryStream& Out) {
  TDefaultCellRecord::Write(G, Row, Col, &Out);
}

bool TCellBlocks::AreaInGrid(int Row, int Col, int RowCount, int ColCount) const {
  // Counted from the first corner: counts near the integer limit reach
  // past the grid, they never wrap around into it.
  return RowCount >= 1 && ColCount >= 1 && !G.ErrorRowCol(Row, Col) && RowCount <= G.GetRows() - Row &&
         ColCount <= G.GetCols() - Col;
}

// The block is built in memory first, so an exception from a record leaves the target stream as it
// was. An area outside the grid also leaves it untouched; otherwise its former content is replaced
// and the position ends at 0, ready for a load.
void TCellBlocks::SaveCellsToStream(int Row, int Col, int RowCount, int ColCount, plat::TStream* Stream) {
  if (!Stream || !AreaInGrid(Row, Col, RowCount, ColCount)) return;
  const int Row2 = Row + RowCount - 1, Col2 = Col + ColCount - 1;
  plat::TMemoryStream Out;
  WriteBlock(Row, Col, Row2, Col2, Out, 0);
  Stream->SetSize(0);
  Stream->SetPosition(0);
  if (Out.GetSize() >= 22) Stream->WriteBuffer(Out.GetMemory(), Out.GetSize());
  Stream->SetPosition(0);
}

// False means only that the limit was passed, and Out is then empty. An area outside the grid
// gives true with an empty Out.
bool TCellBlocks::SaveCellsToMemory(int Row, int Col, int RowCount, int ColCount, plat::TMemoryStream& Out,
                                    std::int64_t Limit) {
  Out.SetSize(0);
  if (!AreaInGrid(Row, Col, RowCount, ColCount)) return true;
  const int Row2 = Row + RowCount - 1, Col2 = Col + ColCount - 1;
  if (!WriteBlock(Row, Col, Row2, Col2, Out, Limit)) {
    Out.Clear();
    return false;
  }
  Out.SetPosition(0);
  return true;
}

// A Limit of 0 or less means none, and the result is then true. The size is tested after each
// record, so Out can run past the limit by one record before the loop stops.
bool TCellBlocks::WriteBlock(int Row, int Col, int Row2, int Col2, plat::TMemoryStream& Out, std::int64_t Limit) {
  plat::TMemoryStream Record;
  Out.WriteBuffer(BlockTag, 5);
  for (std::int32_t V : {Row, Col, Row2, Col2}) Out.WriteValue<std::int32_t>(V);
  // Untouched positions of a column of one row height write the same
  // record, unless bound data makes it depend on the row.
  const bool SameByHeight = !G.GetDataSource() && !G.GetMasterDataSource();
  std::unordered_map<std::uint64_t, std::string> Untouched;
  for (int R = Row; R <= Row2; ++R)
    for (int C = Col; C <= Col2; ++C) {
      // One buffer serves all records; without the reset a short record would keep the tail of a
      // longer one before it.
      Record.SetSize(0);
      if (TCellInfo* Cell = G.PeekCell(R, C)) {
        Cell->SaveToStream(&Record);
      } else if (SameByHeight) {
        // Column in the high half, row height in the low half: column 2 at height 20 gives 2 *
        // 4294967296 + 20 = 8589934612. The casts through 32 bits keep a negative value from
        // spilling its sign into the other half.
        std::uint64_t Key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(C)) << 32) |
                            static_cast<std::uint32_t>(G.GetRowHeight(R));
        auto It = Untouched.find(Key);
        if (It == Untouched.end()) {
          UntouchedRecord(R, C, Record);
          It = Untouched.emplace(Key, std::string(static_cast<const char*>(Record.GetMemory()),
                                                  static_cast<std::size_t>(Record.GetSize())))
                   .first;
        }
        Out.WriteValue<std::int32_t>(static_cast<std::int32_t>(It->second.size()));
        Out.WriteBuffer(It->second.data(), static_cast<plat::Int64>(It->second.size()));
        if (Limit > 0 && Out.GetSize() > Limit) return false;
        continue;
      } else {
        UntouchedRecord(R, C, Record);
      }
      Out.WriteValue<std::int32_t>(static_cast<std::int32_t>(Record.GetSize()));
      Out.WriteBuffer(Record.GetMemory(), Record.GetSize());
      if (Limit > 0 && Out.GetSize() > Limit) return false;
    }
  return true;
}

// The two ends may lie in either order: a selection from (7, 4) to (3, 6) gives rows 3 to 7 and
// columns 4 to 6. If any coordinate is -1 there is no selection, and the current cell with its
// merged area stands in. Without a valid current cell all corners are -1, which callers detect by
// Row1.
TCellArea TCellBlocks::SelectionArea() {
  if (G.ViewState().SelBegin().Row != -1 && G.ViewState().SelBegin().Col != -1 && G.ViewState().SelEnd().Row != -1 &&
      G.ViewState().SelEnd().Col != -1)
    return TCellArea{std::min(G.ViewState().SelBegin().Row, G.ViewState().SelEnd().Row), std::min(G.ViewState().SelBegin().Col, G.ViewState().SelEnd().Col),
                     std::max(G.ViewState().SelBegin().Row, G.ViewState().SelEnd().Row), std::max(G.ViewState().SelBegin().Col, G.ViewState().SelEnd().Col)};
  int R = G.GetRealRow(), C = G.GetRealCol();
  if (G.ErrorRowCol(R, C)) return TCellArea{-1, -1, -1, -1};
  return G.MergedArea(R, C, R, C);
}

void TCellBlocks::SaveSelectionToStream(plat::TStream* Stream) {
  // With the editor open and no selection, the cell's text goes to the clipboard and the stream is
  // not written at all.
  if (G.GetEditorMode() && G.ViewState().SelBegin().Row == -1) {
    plat::Clipboard()->SetAsText(G.GetCellText(G.GetRealRow(), G.GetRealCol()));
    return;
  }
  TCellArea A = SelectionArea();
  if (A.Row1 < 0) return;
  SaveCellsToStream(A.Row1, A.Col1, A.Row2 - A.Row1 + 1, A.Col2 - A.Col1 + 1, Stream);
}

void TCellBlocks::LoadCellsFromStream(plat::TStream* Stream, int Row, int Col, bool ApplySizes, bool SkipHidden,
                                      bool TextOnly) {
  if (!Stream || G.ErrorRowCol(Row, Col)) return;
  TCellBlock Block;
  // Parsed before the editor is closed, so a malformed block leaves the editing undisturbed.
  if (!TCellBlock::Parse(RestOf(Stream), Block, TextOnly)) return;
  // The open editor's commit raises handlers: the block lands at (Row, Col)
  // as asked, what they change of the structure waits for it.
  TOperationScope Scope(G);
  if (G.GetEditorMode()) G.HideEditor();
  if (!Scope.GridAlive()) return;
  Place(Block, Row, Col, ApplySizes, SkipHidden, TextOnly);
}

// The recalculation at the end raises OnEvaluate (and the repaint its
// handlers) while the block's rows are held: one operation, whose
// structure edits wait for its end; a handler that frees the grid ends it.
void TCellBlocks::Place(const TCellBlock& Block, int Row, int Col, bool ApplySizes, bool SkipHidden, bool TextOnly) {
  if (G.ErrorRowCol(Row, Col)) return;
  TOperationScope Scope(G);
  // Kept and put back at the end, since Place may run while an outer operation has already set the
  // flag.
  const bool WasAssigning = G.GetAssigning();
  G.SetAssigning(true);
  G.BeginUpdate();
  try {
    std::size_t E = 0;
    const int Cols = Block.ColCount();
    int RowAt = Row;
    // The comma order matters: SR goes up first, then E is set to the start of that row. An inner
    // loop that breaks early leaves E short: with 4 columns and a break after 2, E is 2 and must
    // become 4.
    for (int SR = 0; SR < Block.RowCount(); ++SR, E = static_cast<std::size_t>(SR) * static_cast<std::size_t>(Cols)) {
      // With SkipHidden the source rows spread over the visible target rows. From row 4 with row 5
      // hidden, the first two go to rows 4 and 6. The test below ends the load once no visible row
      // is left.
      int TR = SkipHidden ? G.GetNextVisibleRow(RowAt) : RowAt;
      if (TR < 0 || TR >= G.GetRows() || (SkipHidden && (!G.GetRowVisible(TR) || G.GetRowHeight(TR) == 0))) break;
      RowAt = TR + 1;
      int ColAt = Col;
      for (int SC = 0; SC < Cols; ++SC, ++E) {
        int TC = SkipHidden ? G.GetNextVisibleCol(ColAt) : ColAt;
        if (TC < 0 || TC >= G.GetCols()) break;  // the rest of the row falls outside
        if (SkipHidden && (!G.GetColVisible(TC) || G.GetColWidth(TC) == 0)) break;
        ColAt = TC + 1;
        const TCellBlock::TEntry& Entry = Block.Entries[E];
        // An empty entry leaves the target cell as it is but still uses up its column, as does a
        // read-only cell below.
        if (Entry.Length <= 0) continue;
        if (!TGridInternals::PasteReadOnly(G) && G.InternalCellReadOnly(TR, TC)) continue;
        TByteView Record(Block.Bytes.data() + Entry.Offset, static_cast<std::size_t>(Entry.Length));
        TCellInfo* Cell = G.Cells(TR, TC);
        if (TextOnly)
          Cell->CopyTextFromStream(&Record);
        else
          Cell->LoadFromStream(&Record, ApplySizes);
      }
    }
  } catch (...) {
    // Once the grid is gone, neither the flag nor the update count may be touched; the exception
    // goes on either way.
    if (Scope.GridAlive()) {
      G.SetAssigning(WasAssigning);
      G.EndUpdate();
    }
    throw;
  }
  G.SetAssigning(WasAssigning);
  G.EndUpdate();
  // EndUpdate can raise handlers, so the grid is checked again before its pages are counted.
  if (Scope.GridAlive() && G.GetShowPagesLine()) G.GetPages();
}

void TCellBlocks::SaveCellsToFile(int Row, int Col, int RowCount, int ColCount, const UnicodeString& FileName) {
  plat::TMemoryStream Block;
  // The whole block is gathered before the file is opened for saving, so a record that throws does
  // not touch the file.
  SaveCellsToStream(Row, Col, RowCount, ColCount, &Block);
  plat::SafeSaveToFile(FileName, [&](plat::TStream* File) {
    if (Block.GetSize() > 0) File->WriteBuffer(Block.GetMemory(), Block.GetSize());
  });
}

void TCellBlocks::SaveSelectionToFile(const UnicodeString& FileName) {
  plat::TMemoryStream Block;
  SaveSelectionToStream(&Block);
  plat::SafeSaveToFile(FileName, [&](plat::TStream* File) {
    if (Block.GetSize() > 0) File->WriteBuffer(Block.GetMemory(), Block.GetSize());
  });
}

void TCellBlocks::LoadCellsFromFile(const UnicodeString& FileName, int Row, int Col, bool ApplySizes) {
  // The editor is closed before the file is opened, so a commit that frees the grid ends the load
  // without opening it. LoadCellsFromStream checks the target position again afterwards.
  const TEventToken Token = G.EventToken();  // the editor's commit may free the grid
  if (G.GetEditorMode()) G.HideEditor();
  if (!Token.GridAlive()) return;
  plat::TFileStream File(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
  LoadCellsFromStream(&File, Row, Col, ApplySizes, false);
}

void TCellBlocks::CopyStructure(int SrcRow, int SrcCol, int RowCount, int ColCount, int DstRow, int DstCol,
                                bool WithText) {
  if (!AreaInGrid(SrcRow, SrcCol, RowCount, ColCount) || !AreaInGrid(DstRow, DstCol, RowCount, ColCount)) return;
  const int SR2 = SrcRow + RowCount - 1, SC2 = SrcCol + ColCount - 1;
  const int DR2 = DstRow + RowCount - 1, DC2 = DstCol + ColCount - 1;
  // The editor's commit, the cleared texts (OnChange) and the
  // recalculation raise handlers while both areas are held: their structure
  // edits wait for the copy's end; a handler that frees the grid ends it.
  TOperationScope Scope(G);
  if (G.GetEditorMode()) G.HideEditor();
  if (!Scope.GridAlive()) return;
  G.BeginUpdate();
  try {
    plat::TMemoryStream Stream;
    // The source is fully captured before any target cell changes, so overlapping areas copy
    // correctly, such as rows 0 to 3 onto rows 1 to 4.
    SaveCellsToStream(SrcRow, SrcCol, RowCount, ColCount, &Stream);
    // A name moves with the copy.
    for (int R = SrcRow; R <= SR2; ++R)
      for (int C = SrcCol; C <= SC2; ++C)
        if (TCellInfo* Cell = G.PeekCell(R, C); Cell && !Cell->GetName().empty()) Cell->SetName(UnicodeString());
    TCellBlock Block;
    // SkipHidden is false, so source and target match position by position; the clearing loop
    // below relies on that.
    if (TCellBlock::Parse(RestOf(&Stream), Block, false)) Place(Block, DstRow, DstCol, true, false, false);
    if (!Scope.GridAlive()) return;
    if (!WithText)
      for (int R = DstRow; R <= DR2; ++R)
        for (int C = DstCol; C <= DC2; ++C)
          if (TCellInfo* Cell = G.PeekCell(R, C)) {
            // SetText can raise a handler that frees the grid, so each cell is followed by a check
            // before the next PeekCell.
            Cell->SetText(UnicodeString());
            if (!Scope.GridAlive()) return;
          }
  } catch (const plat::EAbort&) {
    if (!Scope.GridAlive()) return;  // a record's OnGetText freed the grid
    G.EndUpdate();
    throw;
  } catch (...) {
    if (Scope.GridAlive()) G.EndUpdate();
    throw;
  }
  G.EndUpdate();
}

// ---- The grid's members.

// Cell blocks (TCellBlocks): a rectangle's records in streams and files;
// a block that is not whole and well formed loads nothing.
void TCustomVeltGrid::SaveCellsToStream(int ARow, int ACol, int RowCount, int ColCount, plat::TStream* Stream) {
  TCellBlocks(*this).SaveCellsToStream(ARow, ACol, RowCount, ColCount, Stream);
}
void TCustomVeltGrid::SaveSelectionToStream(plat::TStream* Stream) { TCellBlocks(*this).SaveSelectionToStream(Stream); }
void TCustomVeltGrid::LoadCellsFromStream(plat::TStream* Stream, int ARow, int ACol, bool ApplySizes, bool SkipHidden) {
  TCellBlocks(*this).LoadCellsFromStream(Stream, ARow, ACol, ApplySizes, SkipHidden);
}
void TCustomVeltGrid::LoadCellsFromStream_OnlyText(plat::TStream* Stream, int ARow, int ACol) {
  // The last argument selects text only, so Place calls CopyTextFromStream and never reaches the
  // branch that uses ApplySizes.
  TCellBlocks(*this).LoadCellsFromStream(Stream, ARow, ACol, false, false, true);
}
void TCustomVeltGrid::SaveCellsToFile(int ARow, int ACol, int RowCount, int ColCount, const UnicodeString& FileName) {
  TCellBlocks(*this).SaveCellsToFile(ARow, ACol, RowCount, ColCount, FileName);
}
void TCustomVeltGrid::SaveSelectionToFile(const UnicodeString& FileName) { TCellBlocks(*this).SaveSelectionToFile(FileName); }
void TCustomVeltGrid::LoadCellsFromFile(const UnicodeString& FileName, int ARow, int ACol, bool ApplySizes) {
  TCellBlocks(*this).LoadCellsFromFile(FileName, ARow, ACol, ApplySizes);
}
void TCustomVeltGrid::CopyStructure(int SrcRow, int SrcCol, int RowCount, int ColCount, int DstRow, int DstCol,
                                    bool WithText) {
  TCellBlocks(*this).CopyStructure(SrcRow, SrcCol, RowCount, ColCount, DstRow, DstCol, WithText);
}

}  // namespace velt
