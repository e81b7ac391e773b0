// Document files, the form-file property "GridCells" with its deferred
// reading at Loaded, and the blob picture test of the data-aware display.

#include <cstdint>
#include <cstring>

#include "foundation/GridRoutines.h"
#include "foundation/zlib_Veltlib.h"
#include "grid/GridSkins.h"
#include "grid/InnerPanel.h"
#include "grid/data/GridDataBinding.h"
#include "grid/GridAxis.h"
#include "grid/GridInternals.h"
#include "grid/data/GridDocument.h"
#include "platform/classes/Filer.h"
#include "platform/classes/SafeSave.h"
#include "platform/system/SysUtils.h"

namespace velt {

using plat::TStream;
using plat::UnicodeString;
using A = TGridInternals;

TGridDocumentState::~TGridDocumentState() { DropDeferred(); }

void TGridDocumentState::DropDeferred() {
  DFMStream.reset();
  if (!DFMFile.empty()) DeleteFile(DFMFile);
  DFMFile.clear();
}

void TGridDocumentFiles::LoadFromFile(TCustomVeltGrid& Grid, const UnicodeString& FileName) {
  if (!plat::FileExists(FileName)) return;
  plat::TFileStream File(FileName, plat::fmOpenRead | plat::fmShareDenyNone);
  Grid.LoadFromStream(&File);
}

void TGridDocumentFiles::SaveToFile(TCustomVeltGrid& Grid, const UnicodeString& FileName, bool AllRows) {
  // The old file stays until the new one is whole.
  plat::SafeSaveToFile(FileName, [&](TStream* Stream) { Grid.SaveToStream(Stream, true, AllRows); });
}

void TGridDocumentFiles::DefineProperties(TCustomVeltGrid& Grid, plat::TFiler* Filer) {
  Filer->DefineBinaryProperty(
      u"GridCells", [&Grid](TStream* S) { Grid.ReadBinaryData(S); }, [&Grid](TStream* S) { Grid.WriteBinaryData(S); },
      true);
}

void TGridDocumentFiles::WriteBinaryData(TCustomVeltGrid& Grid, TStream* Stream) {
  plat::TDataSource* Source = Grid.GetDataSource();
  plat::TDataSet* Set = Source ? Source->GetDataSet() : nullptr;
  bool Records = Set && Set->GetActive() && (Set->GetState() == plat::dsInsert || Set->GetRecordCount() > 0);
  // The document goes into a stream of its own: the writer replaces its
  // target whole, and the form file's stream holds more than this property.
  plat::TMemoryStream Doc;
  Grid.SaveToStream(&Doc, true, !Records);
  Stream->WriteBuffer(Doc.GetMemory(), Doc.GetSize());
}

void TGridDocumentFiles::ReadBinaryData(TCustomVeltGrid& Grid, TStream* Stream) {
  TGridDocumentState& State = A::State(Grid);
  if (!State.DFMStream) {
    // The property may hold private data: it waits in a file no one else
    // can read and that leaves nothing behind.
    State.DFMStream = CreatePrivateTempStream();
  } else {
    State.DFMStream->SetSize(0);
  }
  State.DFMStream->SetPosition(0);
  Stream->SetPosition(0);
  State.DFMStream->CopyFrom(Stream, 0);
  State.DFMStream->SetPosition(0);
}

namespace {

// The sort and filter ranges the form file gave, fitted to the rows the
// grid has now.
void FitFormSortRange(TCustomVeltGrid& Grid) {
  TGridDocumentState& State = A::State(Grid);
  const int Begin = State.FormSortBeginRow, End = State.FormSortEndRow;
  const int FilterBegin = State.FormFilterBeginRow, FilterEnd = State.FormFilterEndRow;
  State.FormSortBeginRow = State.FormSortEndRow = -2;
  State.FormFilterBeginRow = State.FormFilterEndRow = -2;
  if (Begin != -2) Grid.SetSortBeginRow(Begin);
  if (End != -2) Grid.SetSortEndRow(End);
  if (FilterBegin != -2) Grid.SetFilterBeginRow(FilterBegin);
  if (FilterEnd != -2) Grid.SetFilterEndRow(FilterEnd);
}

}  // namespace

void TGridDocumentFiles::Loaded(TCustomVeltGrid& Grid) {
  TGridDocumentState& State = A::State(Grid);
  if (!State.DFMStream) {
    FitFormSortRange(Grid);
    return;
  }
  plat::TDataSource* Saved = Grid.GetDataSource();
  // A handler the load or the binding raises may free the grid: nothing of
  // it is touched after that.
  const TEventToken Token = Grid.EventToken();
  // The document of the form file is loaded even when the data set already
  // holds records: the refusal of LoadFromStream does not apply here.
  Grid.DataBinding().SwapDataSourceField(nullptr);
  try {
    // Bytes of no grid document are refused by raising, not by a box.
    TGridDocumentReader Reader(Grid);
    Reader.RaiseRefusals = true;
    Reader.Read(State.DFMStream.get());
  } catch (const plat::Exception& E) {
    // A damaged document fails the form's reading, as the reader fails
    // for any property it cannot read; the grid gets its source back.
    if (!Token.GridAlive()) throw;
    Grid.DataBinding().SwapDataSourceField(Saved);
    State.FormSortBeginRow = State.FormSortEndRow = -2;
    State.FormFilterBeginRow = State.FormFilterEndRow = -2;
    State.DropDeferred();
    throw plat::EReadError(u"Error reading GridCells: " + E.Message());
  } catch (...) {
    if (Token.GridAlive()) {
      Grid.DataBinding().SwapDataSourceField(Saved);
      State.DropDeferred();
    }
    throw;
  }
  if (!Token.GridAlive()) return;
  Grid.DataBinding().SwapDataSourceField(Saved);
  Grid.BeginUpdate();
  Grid.RaiseUpdateCount();
  // The columns find their fields again and the body link lays the records
  // out over the loaded title and footer rows.
  try {
    Grid.UpdateFields();
    if (Token.GridAlive() && Grid.DataBinding().BodyDataSet() && Grid.DataBinding().GetDataLink())
      Grid.LinkActive(Grid.DataBinding().GetDataLink(), true);
  } catch (...) {
    // The data set's own failure (not the form's): the grid keeps its
    // document and shows the records as far as they came.
  }
  if (!Token.GridAlive()) return;
  Grid.LowerUpdateCount();
  Grid.EndUpdate();
  if (!Token.GridAlive()) return;
  // The form's sort range over the rows there are now, records included.
  FitFormSortRange(Grid);
  Grid.CalViewRegion();
  State.DropDeferred();
}

// ---- The grid's members ----

void TCustomVeltGrid::LoadFromFile(const UnicodeString& FileName) { TGridDocumentFiles::LoadFromFile(*this, FileName); }

void TCustomVeltGrid::SaveToFile(const UnicodeString& FileName, bool AllRows) {
  TGridDocumentFiles::SaveToFile(*this, FileName, AllRows);
}

void TCustomVeltGrid::DefineProperties(plat::TFiler* Filer) {
  plat::TCustomControl::DefineProperties(Filer);
  TGridDocumentFiles::DefineProperties(*this, Filer);
}

void TCustomVeltGrid::WriteBinaryData(TStream* Stream) { TGridDocumentFiles::WriteBinaryData(*this, Stream); }

void TCustomVeltGrid::ReadBinaryData(TStream* Stream) { TGridDocumentFiles::ReadBinaryData(*this, Stream); }

void TCustomVeltGrid::Loaded() {
  plat::TCustomControl::Loaded();
  if (FSkins) FSkins->AttachSkins();
  if (FLeftPanel) FLeftPanel->BringToFront();
  if (FTopPanel) FTopPanel->BringToFront();
  TGridDocumentFiles::Loaded(*this);
}

// The blob of a database graphic field with the 8-byte header of another
// desktop database ($0001, $0100, then the data size): true when Field is
// a blob field of more than 8 bytes whose header holds; never changes it.
bool TCustomVeltGrid::IsParadoxGraphic(plat::TField* Field) {
  auto* Blob = dynamic_cast<plat::TBlobField*>(Field);
  if (!Blob || Blob->GetBlobSize() <= 0) return false;
  std::vector<plat::BYTE> Data = Blob->GetBytes();
  if (Data.size() < 8) return false;
  auto Word = [&](int At) { return static_cast<unsigned>(Data[At] | (Data[At + 1] << 8)); };
  std::uint32_t Size;
  std::memcpy(&Size, Data.data() + 4, 4);
  return Word(0) == 1 && Word(2) == 0x0100 && Size == Data.size() - 8;
}

}  // namespace velt
