// The grid document reader. A document is read from where it lies (memory
// in place, a caller's private file in pieces of 1 MB, any other file read
// into memory once, a compressed one inflated once) in
// two steps: first a check that builds nothing of the cells (the grid block
// and the objects are read into a detached grid, every cell record is
// checked where it lies) and keeps the report settings bytes; only when
// that succeeded are the settings handed to the linked printer and the
// document read into the grid itself. A damaged document therefore changes
// nothing.

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ChartStream.h"
#include "controls/VeltChart.h"
#include "foundation/Veltconsts.h"
#include "foundation/zlib_Veltlib.h"
#include "grid/InnerPanel.h"
#include "grid/OperationQueue.h"
#include "grid/RecordFields.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/db/DataSet.h"
#include "platform/classes/Component.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"

namespace velt {

using plat::Int64;
using plat::TMemoryStream;
using plat::TStream;
using plat::UnicodeString;
using A = TGridInternals;

namespace {
// The error naming What at Offset, put together in one buffer (the names
// are ASCII): made here, so that raising it leaves nothing to clean up.
plat::EReadError DocumentError(const char* What, std::int64_t Offset) {
  char16_t Digits[20];
  int N = 0;
  std::uint64_t V = Offset < 0 ? 0 - static_cast<std::uint64_t>(Offset) : static_cast<std::uint64_t>(Offset);
  do {
    Digits[N++] = static_cast<char16_t>(u'0' + V % 10);
    V /= 10;
  } while (V != 0);
  UnicodeString Message;
  Message.reserve(64);
  Message += u"Stream read error: ";
  for (const char* P = What; *P; ++P) Message += static_cast<char16_t>(static_cast<unsigned char>(*P));
  Message += u" at offset ";
  if (Offset < 0) Message += u'-';
  while (N > 0) Message += Digits[--N];
  return plat::EReadError(std::move(Message));
}
}  // namespace

void DocumentReadError(const char* What, std::int64_t Offset) { throw DocumentError(What, Offset); }

TGridDocumentLimits& TGridDocumentReader::Limits() {
  static TGridDocumentLimits L;
  return L;
}

namespace {

// The old row records: TOldRowInfo (16 bytes) and TRowInfo11 (36 bytes).
int RowRecordSize(int Version) { return Version <= 5 ? 16 : Version <= 11 ? 36 : 56; }

// An anchored object's wrapper after its tag, read whole.
struct TAnchorRecord {
  std::unique_ptr<TMemoryStream> Inner;
  bool FixPosSize = false;
  int X = 0, Y = 0;
  UnicodeString Name;
  std::optional<int> Width, Height, Row, Col;
};

// The fewest bytes that can follow a dimension record of Rows x Cols: a row
// record for every row before version 5, a column record for every column
// (16 bytes before version 5, length and tag from then on) and, from
// version 4, the grid properties that no block may leave out.
std::int64_t LeastBytesAfterDimensions(int Version, std::int64_t Rows, std::int64_t Cols) {
  constexpr std::int64_t OldRecord = 16, ColumnHead = 8, PropertiesHead = 67;
  std::int64_t Least = Cols * (Version <= 4 ? OldRecord : ColumnHead);
  if (Version <= 4) Least += Rows * OldRecord;
  if (Version >= 4) Least += PropertiesHead;
  return Least;
}

// Whether a dimension record's claim can stand: within the limits, and
// with the bytes left after it able to hold the records that must follow.
bool DimensionsHold(int Version, std::int64_t Rows, std::int64_t Cols, std::int64_t BytesLeft) {
  const TGridDocumentLimits& L = TGridDocumentReader::Limits();
  if (Rows < 0 || Cols < 0 || Rows > L.MaxRows || Cols > L.MaxCols || Rows * Cols > L.MaxCellSlots ||
      Rows * Cols > std::numeric_limits<std::int32_t>::max())
    return false;
  return BytesLeft >= LeastBytesAfterDimensions(Version, Rows, Cols);
}

std::int32_t Int32At(const unsigned char* P) {
  return static_cast<std::int32_t>(std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 |
                                   std::uint32_t{P[3]} << 24);
}

// What of a head is refused, and where; nil What: nothing.
struct THeadFault {
  const char* What = nullptr;
  std::int64_t Offset = 0;
  explicit operator bool() const { return What != nullptr; }
};

// The head of a container (after version and magic) read before any grid
// is made for it: the grid block's length and the dimension record are
// refused as the reading pass refuses them, so that a document claiming
// more than its bytes can hold costs no more than reading its head. Doc is
// Size bytes in memory, of which the first 20 at least are at hand when
// Size allows. The caller raises the fault, so that the error leaves from
// its frame.
THeadFault HeadFault(const unsigned char* Doc, Int64 Size, int Version) {
  Int64 Start = 8;
  Int64 Left = Size > Start ? Size - Start : 0;
  if (Version >= 4) {
    if (Left < 4) return {"grid block", Start};
    std::int32_t Length = Int32At(Doc + Start);
    if (Length < 0 || Length > Left - 4) return {"grid block", Start};
    Start += 4;
    Left = Length;
  }
  if (Left < 8) return {"dimension record", Start};
  std::int64_t Rows = Int32At(Doc + Start), Cols = Int32At(Doc + Start + 4);
  if (!DimensionsHold(Version, Rows, Cols, Left - 8)) return {"dimension record", Start};
  return {};
}

// Whether a container of Size bytes starts with a version and the grid
// document's magic.
bool HasMagic(const unsigned char* Doc, Int64 Size) { return Size >= 8 && std::memcmp(Doc + 4, "VGRD", 4) == 0; }

// A read-only stream over bytes it does not own: a record where it lies.
class TSpanStream : public TStream {
 public:
  TSpanStream(const unsigned char* Data, Int64 Size) : FData(Data), FSize(Size) {}
  int Read(void* Buffer, int Count) override {
    if (Count <= 0 || FPos >= FSize) return 0;
    const int N = static_cast<int>(std::min<Int64>(FSize - FPos, Count));
    std::memcpy(Buffer, FData + FPos, static_cast<std::size_t>(N));
    FPos += N;
    return N;
  }
  int Write(const void*, int) override { return 0; }
  Int64 Seek(Int64 Offset, plat::TSeekOrigin Origin) override {
    const Int64 Base = Origin == plat::soBeginning ? 0 : Origin == plat::soCurrent ? FPos : FSize;
    const Int64 To = Base + Offset;
    if (To < 0) return -1;
    FPos = To;
    return FPos;
  }
  Int64 GetSize() override { return FSize; }
  void SetSize(Int64) override { throw plat::EStreamError(u"A record cannot change its size"); }

 private:
  const unsigned char* FData;
  Int64 FSize;
  Int64 FPos = 0;
};

// The container's bytes, taken a record at a time: in place from memory,
// from a stream in pieces of 1 MB (a record longer than a piece is read
// whole into a buffer of its own), or inflated from zlib data as they are
// taken. A pointer handed out stays valid until the next Take or Rewind.
class TDocumentBytes {
 public:
  TDocumentBytes(const unsigned char* Data, Int64 Size) : FData(Data), FInMemory(true), FSize(Size) {}
  TDocumentBytes(TStream* Stream, Int64 Size) : FStream(Stream), FSize(Size) {}
  explicit TDocumentBytes(std::unique_ptr<TInflatingReader> Inflating)
      : FSize(Inflating->Size()), FInflating(std::move(Inflating)) {}
  Int64 Position() const { return FPos; }
  Int64 Size() const { return FSize; }
  Int64 Left() const { return FSize - FPos; }
  void Rewind(Int64 To) { FPos = To; }
  // The next N bytes (N <= Left()).
  const unsigned char* Take(Int64 N) {
    const Int64 At = FPos;
    FPos += N;
    if (FInMemory) return FData + At;
    if (FInflating) return FInflating->Bytes(At, N);
    if (At >= FPieceStart && At + N <= FPieceStart + static_cast<Int64>(FPiece.size()))
      return FPiece.data() + (At - FPieceStart);
    std::vector<unsigned char>& Into = N > Piece ? FLong : FPiece;
    const Int64 Count = N > Piece ? N : std::min<Int64>(Piece, FSize - At);
    if (&Into == &FPiece) FPieceStart = -1;  // until refilled
    Into.resize(static_cast<std::size_t>(Count));
    FStream->SetPosition(At);
    FStream->ReadBuffer(Into.data(), Count);
    if (&Into == &FPiece) FPieceStart = At;
    return Into.data();
  }
  std::int32_t Int32();
  // Inflated bytes: the zlib data must end where the container does
  // (EDecompressionError otherwise).
  void Finish() {
    if (FInflating) FInflating->Finish();
  }

 private:
  static constexpr Int64 Piece = Int64{1} << 20;
  const unsigned char* FData = nullptr;
  bool FInMemory = false;
  TStream* FStream = nullptr;
  Int64 FSize = 0;
  Int64 FPos = 0;
  std::vector<unsigned char> FPiece, FLong;
  Int64 FPieceStart = -1;
  std::unique_ptr<TInflatingReader> FInflating;
};

std::int32_t TDocumentBytes::Int32() { return Int32At(Take(4)); }

// One reading of the container into a grid.
class TDocumentPass {
 public:
  TDocumentPass(TCustomVeltGrid& Target, TDocumentBytes& Doc, bool Checking)
      : FGrid(Target), FDoc(Doc), FChecking(Checking) {}
  void Run();
  std::unique_ptr<TMemoryStream> ReportSettings;  // the "PrnD" block, kept by the check

 private:
  [[noreturn]] void Fail(const char* What) { DocumentReadError(What, FRecordStart); }
  void ReadDimensions(TStream* S);
  void ReadRows(TStream* S);
  void ReadOldRows(TStream* S);
  void ReadColumns(TStream* S);
  void ReadBlock();
  void ReadChunks();
  void ReadCell(int Index, const unsigned char* Bytes, std::int32_t Length);
  TAnchorRecord ReadAnchor(TStream& Record);
  void ReadOle(TStream& Record);
  void ReadChart(TStream& Record);
  // Runs Step; a read error of a record reader becomes the document's
  // read error naming the record.
  template <class F>
  void Guard(const char* What, F&& Step) {
    try {
      Step();
    } catch (const plat::EStreamError&) {
      Fail(What);
    }
  }

  TCustomVeltGrid& FGrid;
  TDocumentBytes& FDoc;
  bool FChecking;
  int FVersion = 0;
  int FRows = 0, FCols = 0;
  Int64 FRecordStart = 0;  // offset of the record being read, in the container
  std::int64_t FObjects = 0;  // anchored objects met
  std::vector<TRowInfo> FMarked;
  std::vector<int> FMarkedRows;
  TCellRecPool FRecords;  // the distinct records of the cells read
};

void TDocumentPass::ReadDimensions(TStream* S) {
  if (RecordBytesLeft(S) < 8) Fail("dimension record");
  std::int64_t Rows = S->ReadValue<std::int32_t>(), Cols = S->ReadValue<std::int32_t>();
  // The records that must follow take bytes: a claim the bytes left cannot
  // hold is refused before anything is sized for it.
  if (!DimensionsHold(FVersion, Rows, Cols, RecordBytesLeft(S))) Fail("dimension record");
  FRows = static_cast<int>(Rows);
  FCols = static_cast<int>(Cols);
  A::Reshape(FGrid, FRows, FCols);
}

void TDocumentPass::ReadOldRows(TStream* S) {
  // Untagged TOldRowInfo for every row, then TColInfo for every column
  // (versions below 5).
  if (RecordBytesLeft(S) < static_cast<Int64>(FRows) * 16) Fail("row records");
  TRowAxis& Infos = A::RowInfos(FGrid);
  TUnitConverter Units{FGrid.GetUnitType()};
  for (int R = 0; R < FRows; ++R) {
    std::int32_t Height = S->ReadValue<std::int32_t>();
    S->ReadValue<std::int32_t>();
    std::int32_t Clone = S->ReadValue<std::int32_t>();
    std::uint8_t Visible = S->ReadValue<std::uint8_t>();
    std::uint8_t Pad[3];
    S->ReadBuffer(Pad, 3);
    if (Height < 0 || Height > MaxRecordSize || Clone < 0 || Clone > MaxRecordSize) Fail("row records");
    TRowInfo Info = Infos.Fields(R);
    Info.Height = Height, Info.CloneHeight = Clone, Info.Visible = Visible != 0;
    Info.PhyHeight = Units.ToPhyY(Height), Info.PhyCloneHeight = Units.ToPhyY(Clone);
    Infos.SetRecord(R, Info);
    if (FVersion == 4) FMarked.push_back(Info), FMarkedRows.push_back(R);
  }
}

void TDocumentPass::ReadRows(TStream* S) {
  TRowAxis& Infos = A::RowInfos(FGrid);
  int Size = RowRecordSize(FVersion);
  TUnitConverter Units{FGrid.GetUnitType()};
  while (RecordBytesLeft(S) >= 8) {
    std::int32_t Index = S->ReadValue<std::int32_t>();
    char Tag[4];
    S->ReadBuffer(Tag, 4);
    if (std::memcmp(Tag, "RowD", 4) != 0) {
      S->Seek(-8, plat::soCurrent);
      break;
    }
    if (RecordBytesLeft(S) < Size || Index < 0 || Index >= FRows) Fail("row record");
    unsigned char Raw[56] = {};
    S->ReadBuffer(Raw, Size);
    // The visible flag is a byte on file: any non-zero byte is true.
    Raw[offsetof(TRowInfo, Visible)] = Raw[offsetof(TRowInfo, Visible)] != 0;
    TRowInfo Info;
    std::memcpy(&Info, Raw, std::min<int>(Size, 36));
    if (Size == 56) std::memcpy(&Info, Raw, 56);
    bool Valid = Info.Height >= 0 && Info.Height <= MaxRecordSize && Info.CloneHeight >= 0 &&
                 Info.CloneHeight <= MaxRecordSize;
    if (Size >= 36)
      Valid = Valid && Info.RowType >= 0 && Info.RowType <= 3 && Info.GroupedCol >= 0 && Info.GroupedCol <= FCols;
    else
      Info.DBRecNo = Info.RowType = Info.GroupedCol = Info.State = Info.Reserved = 0;
    if (Size == 56)
      Valid = Valid && std::isfinite(Info.PhyHeight) && std::isfinite(Info.PhyCloneHeight) && Info.PhyHeight >= 0 &&
              Info.PhyCloneHeight >= 0 && Info.PhyHeight <= MaxRecordSize && Info.PhyCloneHeight <= MaxRecordSize;
    else
      Info.PhyHeight = Units.ToPhyY(Info.Height), Info.PhyCloneHeight = Units.ToPhyY(Info.CloneHeight);
    if (!Valid) Fail("row record");
    std::memset(Info.Pad1, 0, sizeof Info.Pad1);
    std::memset(Info.Pad2, 0, sizeof Info.Pad2);
    Info.DBRecNo = 0;
    Infos.SetRecord(Index, Info);
    FMarked.push_back(Info), FMarkedRows.push_back(Index);
  }
}

void TDocumentPass::ReadColumns(TStream* S) {
  if (FVersion <= 4) {
    if (RecordBytesLeft(S) < static_cast<Int64>(FCols) * 16) Fail("column records");
    for (int C = 0; C < FCols; ++C) {
      std::int32_t Width = S->ReadValue<std::int32_t>();
      S->ReadValue<std::int32_t>();
      std::int32_t Clone = S->ReadValue<std::int32_t>();
      std::uint8_t Visible = S->ReadValue<std::uint8_t>();
      std::uint8_t Pad[3];
      S->ReadBuffer(Pad, 3);
      if (Width < 0 || Width > MaxRecordSize || Clone < 0 || Clone > MaxRecordSize) Fail("column records");
      TVeltColumn* Column = FGrid.Columns(C);
      Column->InternalSetWidth(Width);
      Column->CloneWidth = Clone;
      if (!Visible) Column->SetVisible(false);
    }
  } else {
    for (int C = 0; C < FCols; ++C) Guard("column record", [&] { FGrid.Columns(C)->LoadFromStream(S); });
  }
  FGrid.CalTotalWH(0, 0);
}

void TDocumentPass::ReadBlock() {
  FRecordStart = FDoc.Position();
  if (FVersion < 4) {
    // No grid block: the dimension record, rows and columns follow the magic.
    const Int64 Left = FDoc.Left();
    TSpanStream Rest(FDoc.Take(Left), Left);
    ReadDimensions(&Rest);
    ReadOldRows(&Rest);
    ReadColumns(&Rest);
    FDoc.Rewind(FRecordStart + Rest.GetPosition());
    return;
  }
  if (FDoc.Left() < 4) Fail("grid block");
  std::int32_t Length = FDoc.Int32();
  if (Length < 0 || Length > FDoc.Left()) Fail("grid block");
  TSpanStream Block(FDoc.Take(Length), Length);
  FRecordStart += 4;
  ReadDimensions(&Block);
  if (FVersion == 4)
    ReadOldRows(&Block);
  else
    ReadRows(&Block);
  ReadColumns(&Block);
  Guard("grid block", [&] {
    A::ReadProperties(FGrid, &Block, FVersion, &FMarked, &FMarkedRows);
  });
}

void TDocumentPass::ReadCell(int Index, const unsigned char* Bytes, std::int32_t Length) {
  if (Index < 0 || static_cast<std::int64_t>(Index) >= static_cast<std::int64_t>(FRows) * FCols) Fail("cell record");
  if (FChecking) {
    // Checked where it lies: no cell is made for the check.
    if (!CellRecordReadable(Bytes, Length, FVersion)) Fail("cell record");
    return;
  }
  int Row = Index / FCols, Col = Index % FCols;
  TCellInfo* Cell = FGrid.Cells(Row, Col);
  Guard("cell record", [&] { LoadDocumentCellRecord(*Cell, Bytes, Length); });
  if (FVersion < 6 && Cell->PeekFont() && Cell->PeekFont()->GetName() == u"MS Sans Serif")
    Cell->GetFont()->SetName(u"Arial");  // a font shared with other cells is copied first
  // Cells of equal style share one record (a write copies it first): a
  // million cells of a few looks hold a few records, not a million.
  Cell->ShareRecord(FRecords);
}

TAnchorRecord TDocumentPass::ReadAnchor(TStream& Record) {
  TAnchorRecord R;
  auto Count = [&]() {
    if (RecordBytesLeft(&Record) < 4) Fail("object record");
    std::int32_t N = Record.ReadValue<std::int32_t>();
    if (N < 0 || N > RecordBytesLeft(&Record)) Fail("object record");
    return N;
  };
  std::int32_t D = Count();
  R.Inner = std::make_unique<TMemoryStream>();
  if (D > 0) R.Inner->CopyFrom(&Record, D);
  R.Inner->SetPosition(0);
  if (RecordBytesLeft(&Record) < 9) Fail("object record");
  R.FixPosSize = Record.ReadValue<std::uint8_t>() != 0;
  R.X = Record.ReadValue<std::int32_t>();
  R.Y = Record.ReadValue<std::int32_t>();
  std::int32_t M = Count();
  plat::AnsiString Name(static_cast<std::size_t>(M), '\0');
  if (M > 0) Record.ReadBuffer(Name.data(), M);
  R.Name = plat::AnsiToUnicode(Name);
  // The object is created under this name in the second pass: a name no
  // component may take is refused now, before anything of the grid changed.
  if (!R.Name.empty() && !plat::IsValidIdent(R.Name)) Fail("object name");
  auto Optional = [&](std::optional<int>& V, int Min, int Max) {
    if (RecordBytesLeft(&Record) < 4) return;
    int Value = Record.ReadValue<std::int32_t>();
    if (Value < Min || Value > Max) Fail("object record");
    V = Value;
  };
  Optional(R.Width, 0, MaxRecordSize);
  Optional(R.Height, 0, MaxRecordSize);
  Optional(R.Row, -1, FRows - 1);
  Optional(R.Col, -1, FCols - 1);
  if (std::abs(static_cast<std::int64_t>(R.X)) > MaxRecordSize || std::abs(static_cast<std::int64_t>(R.Y)) > MaxRecordSize)
    Fail("object record");
  return R;
}

void TDocumentPass::ReadOle(TStream& Record) {
  TAnchorRecord R = ReadAnchor(Record);
  if (FChecking) {
    // The object stream is checked in a container of its own.
    if (R.Inner->GetSize() > 0) {
      TVeltOleContainer Probe(nullptr);
      try {
        Probe.LoadFromStream(R.Inner.get());
      } catch (const plat::Exception&) {
        Fail("OLE object");
      }
    }
    return;
  }
  TVeltOleContainer* Ole = FGrid.InsertOleObjectByPos(R.X, R.Y, R.Name, false);
  if (!Ole) return;  // the name is taken: the box said so
  Ole->FFixPosSize = R.FixPosSize;
  if (R.Inner->GetSize() > 0) Ole->LoadFromStream(R.Inner.get());
  if (R.Width) Ole->SetWidth(*R.Width);
  if (R.Height) Ole->SetHeight(*R.Height);
  if (R.Row) Ole->FRow = *R.Row;
  if (R.Col) Ole->FCol = *R.Col;
  Ole->X = R.X;
  Ole->Y = R.Y;
  Ole->SetPosition();
}

void TDocumentPass::ReadChart(TStream& Record) {
  TAnchorRecord R = ReadAnchor(Record);
  if (FChecking) {
    if (R.Inner->GetSize() > 0) {
      plat::TChart Probe(nullptr);
      Guard("chart record", [&] { LoadTeeChartFromStream(&Probe, R.Inner.get()); });
    }
    return;
  }
  TVeltChart* Chart = FGrid.InsertChartByPos(R.Name, R.X, R.Y, R.FixPosSize);
  if (!Chart) return;
  // Through the wrapper, so that it lists the series the stream made.
  if (R.Inner->GetSize() > 0) Chart->LoadFromStream(R.Inner.get());
  TInnerControl* Anchor = FGrid.GetChartAnchor(FGrid.GetVeltChartCount() - 1);
  if (R.Width) Chart->GetChart()->SetWidth(*R.Width);
  if (R.Height) Chart->GetChart()->SetHeight(*R.Height);
  if (!Anchor) return;
  if (R.Row) Anchor->FRow = *R.Row;
  if (R.Col) Anchor->FCol = *R.Col;
  Anchor->X = R.X;
  Anchor->Y = R.Y;
  Anchor->SetPosition();
}

void TDocumentPass::ReadChunks() {
  while (FDoc.Left() >= 4) {
    FRecordStart = FDoc.Position();
    std::int32_t Index = FDoc.Int32();
    if (FDoc.Left() < 4) Fail("chunk");
    std::int32_t Length = FDoc.Int32();
    if (Length < 0 || Length > FDoc.Left()) Fail("chunk");
    const unsigned char* Bytes = FDoc.Take(Length);
    if (Length < 4) continue;  // no tag: nothing this reader knows
    TSpanStream Record(Bytes, Length);
    const char* Tag = reinterpret_cast<const char*>(Bytes);
    if (std::memcmp(Tag, "Cell", 4) == 0 || std::memcmp(Tag, "Cel_", 4) == 0) {
      ReadCell(Index, Bytes, Length);
    } else if (std::memcmp(Tag, "PrnD", 4) == 0) {
      if (!FChecking) continue;  // already given to the printer
      ReportSettings = std::make_unique<TMemoryStream>();
      ReportSettings->WriteBuffer(Bytes, Length);
    } else if (std::memcmp(Tag, "OleD", 4) == 0 || std::memcmp(Tag, "ChtD", 4) == 0) {
      if (++FObjects > TGridDocumentReader::Limits().MaxObjects) Fail("object record");
      Record.SetPosition(4);
      if (Tag[0] == 'O')
        ReadOle(Record);
      else
        ReadChart(Record);
    }
  }
}

void TDocumentPass::Run() {
  FDoc.Rewind(0);
  FVersion = FDoc.Int32();
  FDoc.Rewind(8);
  GridFileVersion = FVersion;
  ReadBlock();
  ReadChunks();
  A::FinishLoad(FGrid);
}

// Restores GridFileVersion on every path.
struct TVersionGuard {
  int Saved = GridFileVersion;
  ~TVersionGuard() { GridFileVersion = Saved; }
};

// Where a stored document's container ends (before the trailer) and
// whether it is compressed: by the trailer, else by a first int32 above 10
// (a compressed container's size).
struct TStoredForm {
  Int64 Body = 0;
  bool Compressed = false;
};

TStoredForm StoredForm(TStream* Stream) {
  const Int64 Size = Stream->GetSize();
  char Trailer[7] = {};
  if (Size >= 7) {
    Stream->SetPosition(Size - 7);
    Stream->ReadBuffer(Trailer, 7);
  }
  const bool Encrypt = std::memcmp(Trailer, "Encrypt", 7) == 0, Decrypt = std::memcmp(Trailer, "Decrypt", 7) == 0;
  TStoredForm F{Encrypt || Decrypt ? Size - 7 : Size, Encrypt};
  if (!Encrypt && !Decrypt && F.Body >= 4) {
    Stream->SetPosition(0);
    F.Compressed = Stream->ReadValue<std::int32_t>() > 10;
  }
  return F;
}

// The container without trailer: a plain one where it lies (a memory
// stream's bytes in place, a large one in a private stream read in
// pieces), else read into memory of its own. A compressed one is inflated
// as it is read, from its zlib data where they lie (a memory stream's) or
// read into memory: each reading inflates them afresh, so that no more
// than a window of the document is held beside what is built of it.
struct TContainer {
  std::unique_ptr<TMemoryStream> Own;   // the bytes read into memory of its own
  const unsigned char* Data = nullptr;  // the (plain, or zlib) bytes in memory, or nil
  TStream* Stream = nullptr;            // else the stream they are read from
  Int64 Size = 0;                       // of the plain container
  Int64 Packed = -1;                    // of the zlib data at Data; -1: plain
  bool Compressed() const { return Packed >= 0; }
  TDocumentBytes Bytes() const {
    if (Compressed()) return TDocumentBytes(std::make_unique<TInflatingReader>(Data, Packed, Size));
    return Stream ? TDocumentBytes(Stream, Size) : TDocumentBytes(Data, Size);
  }
  // Whether the zlib data inflate whole to exactly Size bytes; plain: true.
  bool Sound() const { return !Compressed() || TInflatingReader::Sound(Data, Packed, Size); }
  // The bytes read from memory of its own from now on (a caller's memory
  // may change under handlers that run before the load).
  void KeepOwn() {
    if (Own || Stream || !Data) return;
    const Int64 Count = Compressed() ? Packed : Size;
    Own = std::make_unique<TMemoryStream>();
    Own->SetCapacity(Count);
    Own->WriteBuffer(Data, Count);
    Data = static_cast<const unsigned char*>(Own->GetMemory());
  }
};

TContainer Container(TStream* Stream, bool Private) {
  TContainer C;
  const TStoredForm Form = StoredForm(Stream);
  const Int64 MaxSize = TGridDocumentReader::Limits().MaxDocumentSize;
  auto* InMemory = dynamic_cast<TMemoryStream*>(Stream);
  C.Size = Form.Body;
  if (InMemory) {
    C.Data = static_cast<const unsigned char*>(InMemory->GetMemory());
  } else {
    // Only a stream no one else writes is read twice: the load must read
    // the bytes the check passed, or a grid could be left half loaded.
    if (!Form.Compressed && Private && Form.Body > TGridDocumentReader::Limits().ReadWholeUpTo) {
      C.Stream = Stream;
      return C;
    }
    C.Own = std::make_unique<TMemoryStream>();
    Stream->SetPosition(0);
    if (Form.Body > 0) {
      C.Own->SetCapacity(Form.Body);
      C.Own->CopyFrom(Stream, Form.Body);
    }
    C.Data = static_cast<const unsigned char*>(C.Own->GetMemory());
  }
  if (Form.Compressed) {
    // The size the data claim, then the zlib data.
    if (Form.Body < 4) throw plat::EReadError(u"Stream read error");
    const std::int32_t Declared = Int32At(C.Data);
    if (!DeclaredSizeHolds(Declared, Form.Body - 4, MaxSize)) throw EDecompressionError(u"error");
    C.Data += 4;
    C.Packed = Form.Body - 4;
    C.Size = Declared;
  }
  return C;
}

// The head of a stored document, checked before anything is copied or
// made for it: a document whose grid block or dimensions its bytes cannot
// hold is refused as the reading pass refuses it, at the cost of reading
// (or, compressed, inflating) its first bytes. Anything else is left to the
// whole read (no fault): no magic, an unknown version, a compressed one not
// in memory or whose zlib data fail.
THeadFault StoredHeadFault(TStream* Stream) {
  constexpr int HeadSize = 20;  // version, magic, grid block length, dimensions
  unsigned char Head[HeadSize];
  const TStoredForm Form = StoredForm(Stream);
  const int Have = static_cast<int>(std::min<Int64>(Form.Body, HeadSize));
  if (Have < 4) return {};
  Stream->SetPosition(0);
  Stream->ReadBuffer(Head, Have);
  Int64 DocSize = Form.Body;
  int Got = Have;
  if (Form.Compressed) {
    auto* InMemory = dynamic_cast<TMemoryStream*>(Stream);
    const std::int32_t Declared = Int32At(Head);
    if (!InMemory || !DeclaredSizeHolds(Declared, Form.Body - 4, TGridDocumentReader::Limits().MaxDocumentSize))
      return {};
    DocSize = Declared;
    const int Want = static_cast<int>(std::min<Int64>(DocSize, HeadSize));
    Got = InflateHead(static_cast<const unsigned char*>(InMemory->GetMemory()) + 4, Form.Body - 4, Head, Want);
    if (Got < Want) return {};
  }
  if (!HasMagic(Head, Got)) return {};
  const std::int32_t Version = Int32At(Head);
  if (Version < 0 || Version > CurrentGridStreamVersion) return {};
  return HeadFault(Head, DocSize, Version);
}

bool BoundWithRecords(plat::TDataSource* Source) {
  plat::TDataSet* Set = Source ? Source->GetDataSet() : nullptr;
  return Set && Set->GetActive() && (Set->GetState() == plat::dsInsert || Set->GetRecordCount() > 0);
}

}  // namespace

namespace {

// Replaces the grid's contents by a checked document: the printer's block
// first (it refuses a damaged block before anything of the grid changed),
// then the same bytes read into the grid itself.
void ApplyDocument(TCustomVeltGrid& G, TDocumentBytes Doc, TMemoryStream* Settings, int DocVersion) {
  TVersionGuard Version;
  if (IGridReportSettings* Printer = G.GetReportSettings(); Printer && Settings) {
    Printer->SetReportVersion(DocVersion);
    try {
      Settings->SetPosition(0);
      Printer->LoadReportSettings(Settings);
    } catch (...) {
      Printer->SetReportVersion(Version.Saved);
      throw;
    }
    Printer->SetReportVersion(Version.Saved);
  }

  if (G.GetEditorMode()) {
    // The commit runs the grid's handlers: one that frees the grid leaves
    // nothing to load into.
    const TEventToken Alive = G.EventToken();
    G.HideEditor();
    if (!Alive.GridAlive()) return;
  }
  G.SetAssigning(true);
  if (TNameList* Names = A::NameList(G)) Names->Clear();
  if (TNameList* Names = A::ColumnNameList(G)) Names->Clear();
  G.BeginUpdate();
  try {
    G.SetPosition(0, plat::SB_HORZ);
    G.SetPosition(0, plat::SB_VERT);
    TDocumentPass(G, Doc, false).Run();
  } catch (...) {
    G.SetAssigning(false);
    GridFileVersion = Version.Saved;
    G.EndUpdate();
    throw;
  }
  G.SetAssigning(false);
  GridFileVersion = Version.Saved;
  // The end of the block recalculates and repaints the formulas: the
  // handlers it raises, and OnLeftTopChange, may free the grid; their
  // structure edits wait for the load's end.
  TOperationScope Scope(G);
  G.EndUpdate();
  if (!Scope.GridAlive()) return;
  if (TInnerPanel* P = G.GetLeftPanel()) P->Invalidate();
  if (TInnerPanel* P = G.GetTopPanel()) P->Invalidate();
  if (G.OnLeftTopChange) G.OnLeftTopChange(&G);
}

}  // namespace

void TGridDocumentReader::Read(TStream* Stream) {
  TCustomVeltGrid& G = FGrid;
  if (BoundWithRecords(G.GetDataSource())) return Refuse(SLinkDataError());
  // No document is longer than a compressed one may unpack to: a longer
  // stream (a file of gigabytes) is refused before any of it is read.
  if (Stream->GetSize() > Limits().MaxDocumentSize) DocumentReadError("document size", 0);
  // Before anything is made: the refusal leaves nothing to clean up.
  if (const THeadFault Fault = StoredHeadFault(Stream)) throw DocumentError(Fault.What, Fault.Offset);
  TVersionGuard Version;
  TContainer Doc = Container(Stream, StreamIsPrivate);
  unsigned char Head[20] = {};
  const int HeadSize = static_cast<int>(std::min<Int64>(Doc.Size, sizeof Head));
  {
    TDocumentBytes Bytes = Doc.Bytes();
    if (HeadSize > 0) std::memcpy(Head, Bytes.Take(HeadSize), static_cast<std::size_t>(HeadSize));
  }
  // A compressed document is refused for its zlib data first, as when it
  // was inflated whole before it was read.
  auto Unsound = [&Doc] { return !Doc.Sound(); };
  if (!HasMagic(Head, Doc.Size)) {
    if (Unsound()) throw EDecompressionError(u"error");
    return Refuse(SInvalidDataType());
  }
  const std::int32_t DocVersion = Int32At(Head);
  THeadFault Fault = DocVersion < 0 || DocVersion > CurrentGridStreamVersion ? THeadFault{"version", 0}
                                                                               : HeadFault(Head, Doc.Size, DocVersion);
  if (Fault && Unsound()) throw EDecompressionError(u"error");
  if (Fault) DocumentReadError(Fault.What, Fault.Offset);

  // The check: the grid block and the objects into a grid of their own,
  // every cell record checked where it lies (and the zlib data of a
  // compressed document checked to their end).
  std::shared_ptr<TMemoryStream> Settings;
  try {
    TVeltGrid Detached(nullptr);
    Detached.SetAssigning(true);
    Detached.BeginUpdate();
    TDocumentBytes Bytes = Doc.Bytes();
    TDocumentPass Check(Detached, Bytes, true);
    Check.Run();
    Bytes.Finish();
    Settings = std::move(Check.ReportSettings);
  } catch (const plat::Exception&) {
    // Damaged zlib data may inflate to bytes the check refuses first.
    if (Doc.Compressed() && Unsound()) throw EDecompressionError(u"error");
    throw;
  }
  GridFileVersion = Version.Saved;

  // Asked for by a handler of a running operation (a save, a sort, a
  // paint), the checked document replaces the grid when the operation
  // ends: the operation keeps the rows, columns and cells it works on. The
  // document waits in memory of its own, for the stream may be gone then.
  auto Kept = std::make_shared<TMemoryStream>();
  auto Deferred = [&G, Kept, Settings, DocVersion] {
    if (Kept->GetSize() == 0) return;  // the stream failed while it was kept
    ApplyDocument(G, TDocumentBytes(static_cast<const unsigned char*>(Kept->GetMemory()), Kept->GetSize()),
                  Settings.get(), DocVersion);
  };
  if (G.Queue().DeferRebuild(Deferred)) {
    if (Doc.Size > 0) {
      Kept->SetCapacity(Doc.Size);
      TDocumentBytes Bytes = Doc.Bytes();
      Kept->WriteBuffer(Bytes.Take(Doc.Size), Doc.Size);
    }
    return;
  }
  // The commit of an open editor and the printer's settings run handlers
  // before the document is read into the grid; one of them may rewrite or
  // free the caller's memory stream the checked bytes lie in. The grid then
  // reads a copy of the checked bytes (of the zlib data, compressed).
  if (G.GetEditorMode() || (G.GetReportSettings() && Settings)) Doc.KeepOwn();
  ApplyDocument(G, Doc.Bytes(), Settings.get(), DocVersion);
}

void TGridDocumentReader::Refuse(const UnicodeString& Text) {
  if (RaiseRefusals) throw plat::EReadError(Text);
  FGrid.MessageBox(Text, SErrorCaption(), plat::MB_ICONINFORMATION);
}

// Reads a document of any version from the whole of Stream and replaces
// the grid's contents; a damaged document raises EReadError (or
// EZlibError) and changes nothing.
void TCustomVeltGrid::LoadFromStream(TStream* Stream) { TGridDocumentReader(*this).Read(Stream); }

IGridReportSettings* TCustomVeltGrid::GetReportSettings() const {
  return FDocumentState ? FDocumentState->ReportSettings : nullptr;
}

void TCustomVeltGrid::SetReportSettings(IGridReportSettings* Value) {
  TGridInternals::State(*this).ReportSettings = Value;
}

}  // namespace velt
