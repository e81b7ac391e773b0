// The grid document writer: header, grid block, report settings, cells,
// anchored OLE objects and charts, the trailer, and the compressed form.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

#include "controls/ChartStream.h"
#include "controls/VeltChart.h"
#include "foundation/zlib_Veltlib.h"
#include "grid/CellRecordWriter.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "grid/objects/InnerControl.h"
#include "grid/objects/VeltOleContainer.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::TStream;

namespace {

constexpr int PreSize = 100000;

// The part of an anchored object's wrapper that follows its own stream.
void WriteAnchor(TStream* S, bool FixPosSize, int X, int Y, const plat::UnicodeString& Name, int Width, int Height,
                 int Row, int Col) {
  S->WriteValue<std::uint8_t>(FixPosSize ? 1 : 0);
  S->WriteValue<std::int32_t>(X);
  S->WriteValue<std::int32_t>(Y);
  plat::AnsiString Ansi = plat::UnicodeToAnsi(Name);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Ansi.size()));
  S->WriteBuffer(Ansi.data(), static_cast<plat::Int64>(Ansi.size()));
  S->WriteValue<std::int32_t>(Width);
  S->WriteValue<std::int32_t>(Height);
  S->WriteValue<std::int32_t>(Row);
  S->WriteValue<std::int32_t>(Col);
}

// An object's own stream, length first.
template <class F>
void WriteInner(TStream* S, F&& Save) {
  plat::TMemoryStream Inner;
  Save(&Inner);
  S->WriteValue<std::int32_t>(static_cast<std::int32_t>(Inner.GetSize()));
  S->WriteBuffer(Inner.GetMemory(), Inner.GetSize());
}

}  // namespace

void TGridDocumentWriter::WriteChunk(TStream* Doc, int Index) {
  Doc->WriteValue<std::int32_t>(Index);
  Doc->WriteValue<std::int32_t>(static_cast<std::int32_t>(FRecord.GetSize()));
  Doc->WriteBuffer(FRecord.GetMemory(), FRecord.GetSize());
}

void TGridDocumentWriter::WriteBlock(TStream* Doc, bool AllRows) {
  using A = TGridInternals;
  TCustomVeltGrid& G = FGrid;
  int Rows = G.GetRows(), Cols = G.GetCols();
  int& Title = A::TitleRows(G);
  int& Footer = A::FooterRows(G);
  Title = std::clamp(Title, 0, Rows);
  Footer = std::clamp(Footer, 0, Rows);
  if (Title + Footer > Rows) Footer = Rows - Title;

  plat::TMemoryStream Block;
  Block.WriteValue<std::int32_t>(AllRows ? Rows : Title + Footer);
  Block.WriteValue<std::int32_t>(Cols);
  const TRowAxis& Infos = A::RowInfos(G);
  auto WriteRow = [&](int R, int Index) {
    // A default row is told from its height and type alone: its running
    // total is not asked for, so a save of plain rows builds no totals.
    if (G.GetUnitType() == utPixel && Infos.Height(R) == G.GetDefaultRowHeight() && Infos.RowType(R) == 0) return;
    TRowInfo Copy = Infos.Record(R);
    Copy.DBRecNo = 0;
    Block.WriteValue<std::int32_t>(Index);
    Block.WriteBuffer("RowD", 4);
    Block.WriteValue(Copy);
  };
  for (int R = 0; R < Title; ++R) WriteRow(R, R);
  if (AllRows)
    for (int R = Title; R < Rows - Footer; ++R) WriteRow(R, R);
  for (int R = Rows - Footer; R < Rows; ++R) WriteRow(R, AllRows ? R : R - Rows + Footer + Title);
  for (int C = 0; C < Cols; ++C) G.Columns(C)->SaveToStream(&Block);
  A::WriteProperties(G, &Block, AllRows ? Rows : Title + Footer);
  Doc->WriteValue<std::int32_t>(static_cast<std::int32_t>(Block.GetSize()));
  Doc->WriteBuffer(Block.GetMemory(), Block.GetSize());
}

void TGridDocumentWriter::WriteCells(TStream* Doc, bool AllRows) {
  TCustomVeltGrid& G = FGrid;
  int Rows = G.GetRows(), Cols = G.GetCols();
  int Title = TGridInternals::TitleRows(G), Footer = TGridInternals::FooterRows(G);
  std::int64_t Slots = static_cast<std::int64_t>(Rows) * Cols;
  int Count = static_cast<int>(Slots - 1);
  const TEventToken Token = G.EventToken();
  auto WriteRun = [&](std::int64_t From, std::int64_t To, std::int64_t Shift) {
    for (std::int64_t I = From; I < To; ++I) {
      int Index = static_cast<int>(I);
      if (G.OnSaveProgress) {
        // The save is an operation scope: the handler's structure edits
        // wait for its end. A grid it frees ends the save (the file it
        // was to replace stays).
        G.OnSaveProgress(&G, Count, Index);
        if (!Token.GridAlive()) throw plat::EAbort(u"The grid went during the save");
      }
      int Row = Index / Cols, Col = Index % Cols;
      TCellInfo* Cell = G.PeekCell(Index);
      if (!G.CellChanged(Cell, Row, Col)) continue;
      if (Cell) {
        TCellRecordWriter::WriteChunk(*Cell, static_cast<int>(I - Shift), Doc, FScratch);
        continue;
      }
      TDefaultCellRecord::Write(G, Row, Col, &FRecord);
      WriteChunk(Doc, static_cast<int>(I - Shift));
    }
  };
  if (Cols == 0) return;
  WriteRun(0, static_cast<std::int64_t>(Title) * Cols, 0);
  if (AllRows) WriteRun(static_cast<std::int64_t>(Title) * Cols, Slots - static_cast<std::int64_t>(Footer) * Cols, 0);
  std::int64_t FooterStart = Slots - static_cast<std::int64_t>(Footer) * Cols;
  WriteRun(FooterStart, Slots, AllRows ? 0 : FooterStart - static_cast<std::int64_t>(Title) * Cols);
}

void TGridDocumentWriter::WriteObjects(TStream* Doc, int Rows) {
  TCustomVeltGrid& G = FGrid;
  // An object anchored to a row the document does not hold is stored
  // without anchor row: the reader places it where it stood.
  auto AnchorRow = [Rows](int Row) { return Row < Rows ? Row : -1; };
  for (int I = 0; I < G.GetOleObjectCount(); ++I) {
    TVeltOleContainer* Ole = G.GetOleObject(I);
    FRecord.SetSize(0);
    FRecord.SetPosition(0);
    FRecord.WriteBuffer("OleD", 4);
    // An empty container has no object stream: it is stored with none.
    WriteInner(&FRecord, [Ole](TStream* S) {
      if (Ole->GetOleObjectInterface()) Ole->SaveToStream(S);
    });
    WriteAnchor(&FRecord, Ole->FFixPosSize, Ole->X, Ole->Y, Ole->GetName(), Ole->GetWidth(), Ole->GetHeight(),
                AnchorRow(Ole->FRow), Ole->FCol);
    WriteChunk(Doc, I);
  }
  for (int I = 0; I < G.GetVeltChartCount(); ++I) {
    TInnerControl* Anchor = G.GetChartAnchor(I);
    TVeltChart* Chart = G.GetChart(I);
    if (!Anchor || !Chart) continue;
    FRecord.SetSize(0);
    FRecord.SetPosition(0);
    FRecord.WriteBuffer("ChtD", 4);
    WriteInner(&FRecord, [Chart](TStream* S) { SaveTeeChartToStream(Chart->GetChart(), S); });
    plat::TWinControl* Control = Anchor->FControl;
    WriteAnchor(&FRecord, Anchor->FFixPosSize, Anchor->X, Anchor->Y, Control->GetName(), Control->GetWidth(),
                Control->GetHeight(), AnchorRow(Anchor->FRow), Anchor->FCol);
    WriteChunk(Doc, I);
  }
}

std::int64_t& TGridDocumentWriter::MaxDocumentSize() {
  static std::int64_t Max = TGridDocumentLimits{}.MaxDocumentSize;
  return Max;
}

void TGridDocumentWriter::WriteContainer(TStream* Doc, bool AllRows) {
  Doc->WriteValue<std::int32_t>(CurrentGridStreamVersion);
  Doc->WriteBuffer("VGRD", 4);
  WriteBlock(Doc, AllRows);
  if (IGridReportSettings* Printer = FGrid.GetReportSettings()) {
    FRecord.SetSize(0);
    FRecord.SetPosition(0);
    Printer->SaveReportSettings(&FRecord);
    if (FRecord.GetSize() > 0) WriteChunk(Doc, 0);
  }
  WriteCells(Doc, AllRows);
  WriteObjects(Doc, AllRows ? FGrid.GetRows() : FGrid.GetTitleRows() + FGrid.GetFooterRows());
}

void TGridDocumentWriter::Write(TStream* Stream, bool Compress, bool AllRows) {
  // The container is written aside first: a document the reader would
  // refuse for its size is refused before the target changes. A memory
  // stream takes it after its own bytes (nothing moves when it is empty);
  // any other stream gets it from a file without a name, so that a save
  // killed half-way leaves no copy of the document beside its target.
  auto* Memory = typeid(*Stream) == typeid(plat::TMemoryStream) ? static_cast<plat::TMemoryStream*>(Stream) : nullptr;
  std::unique_ptr<plat::TFileStream> Staged;
  TStream* Doc = Memory;
  const plat::Int64 Base = Memory ? Memory->GetSize() : 0, Position = Stream->GetPosition();
  auto Restore = [&] {
    if (!Memory) return;
    Memory->SetSize(Base);
    Memory->SetPosition(Position);
  };
  if (!Memory) {
    Staged = CreatePrivateTempStream();
    Doc = Staged.get();
  }
  plat::Int64 Size = 0;
  try {
    Doc->SetSize(Base + PreSize);
    Doc->SetPosition(Base);
    WriteContainer(Doc, AllRows);
    Size = Doc->GetPosition() - Base;
    Doc->SetSize(Base + Size);
  } catch (...) {
    Restore();
    throw;
  }
  // The stored size of a compressed document is an int32; the reader takes
  // no stream longer than its limit.
  const plat::Int64 Limit = MaxDocumentSize();
  if (Compress && Size > std::numeric_limits<std::int32_t>::max()) {
    Restore();
    throw ECompressionError(u"error: a document of 2 GiB or more cannot be stored compressed");
  }
  if (Compress ? Size > Limit : Size + 7 > Limit) {
    Restore();
    throw plat::EWriteError(u"Stream write error: a document of " + plat::IntToStr(Size) +
                            u" bytes is longer than a document may be (" + plat::IntToStr(Limit) + u" bytes)");
  }
  if (Memory) {
    if (Base > 0) {
      auto* Bytes = static_cast<unsigned char*>(Memory->GetMemory());
      std::memmove(Bytes, Bytes + Base, static_cast<std::size_t>(Size));
      Memory->SetSize(Size);
    }
    if (Compress) CompressStream(Memory);
    Memory->SetPosition(Memory->GetSize());
  } else {
    Stream->SetPosition(0);
    Staged->SetPosition(0);
    if (Compress) {
      Stream->WriteValue<std::int32_t>(static_cast<std::int32_t>(Size));
      TCompressionStream Z(clMax, Stream);
      std::vector<char> Chunk(ZlibBufferSize);
      for (plat::Int64 Left = Size; Left > 0;) {
        const int Piece = static_cast<int>(std::min<plat::Int64>(Left, ZlibBufferSize));
        Staged->ReadBuffer(Chunk.data(), Piece);
        Z.WriteBuffer(Chunk.data(), Piece);
        Left -= Piece;
      }
      Z.Finish();
    } else {
      Stream->CopyFrom(Staged.get(), Size);
    }
    Stream->SetSize(Stream->GetPosition());
  }
  Stream->WriteBuffer(Compress ? "Encrypt" : "Decrypt", 7);
}

void TCustomVeltGrid::SaveToStream(TStream* Stream, bool Compress, bool AllRows) {
  // One snapshot: what OnSaveProgress asks of the rows and columns runs
  // once the document is written.
  TOperationScope Scope(*this);
  TGridDocumentWriter(*this).Write(Stream, Compress, AllRows);
}

}  // namespace velt
