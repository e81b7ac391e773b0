// The design round trip: the calling grid copied into the designer's grid
// and, once the user confirmed an internal design, back again, each time
// through an uncompressed grid document in a temporary file, written in
// large pieces and read by the document reader straight from the file.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "designer/DesignGrid.h"
#include "foundation/GridRoutines.h"
#include "grid/GridDesignAccess.h"
#include "grid/VeltGrid.h"
#include "grid/data/GridDataLink.h"
#include "grid/data/GridDocument.h"
#include "platform/db/DataSet.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

namespace {

// A temporary file created exclusively and readable by its owner only,
// open as a stream; closed and removed on every path.
class TDesignTempFile {
 public:
  TDesignTempFile() {
    for (int Attempt = 0; Attempt < 16; ++Attempt) {
      FName = GetTempFileName();
      const std::string Path = UnicodeToUtf8(FName);
      const int Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
      if (Fd >= 0) {
        // The file made here is the one written: it is not opened again
        // by name, which another could have put a link under meanwhile.
        FCreated = true;
        FStream = std::make_unique<TFileStream>(Fd, FName);
        return;
      }
      if (errno != EEXIST) break;
    }
    throw EFCreateError(u"Cannot create a temporary file for the design");
  }
  ~TDesignTempFile() {
    FStream.reset();
    if (FCreated && FileExists(FName)) DeleteFile(FName);
  }
  TDesignTempFile(const TDesignTempFile&) = delete;
  TDesignTempFile& operator=(const TDesignTempFile&) = delete;
  // The file, for reading the document back from its start.
  TStream* Stream() { return FStream.get(); }
  // Writes Grid's document into the file through a buffer of its own, in
  // large pieces: a large grid's document is neither held whole in memory
  // nor grown by copying on its way to the file. The file is then at 0.
  void Save(TCustomVeltGrid* Grid, bool AllRows);

 private:
  UnicodeString FName;
  bool FCreated = false;
  std::unique_ptr<TFileStream> FStream;
};

// A stream that gathers what is written into pieces of 64 KB before they
// reach the file below it. The document writer writes from start to end;
// any other move, a size change or a read first writes out what is held.
class TGatheredWrites : public TStream {
 public:
  explicit TGatheredWrites(TStream& File) : FFile(File) { FHeld.reserve(Piece); }
  int Read(void* Buffer, int Count) override {
    Flush();
    return FFile.Read(Buffer, Count);
  }
  int Write(const void* Buffer, int Count) override {
    if (Count <= 0) return 0;
    if (FHeld.size() + std::size_t(Count) > Piece) Flush();
    const auto* Bytes = static_cast<const unsigned char*>(Buffer);
    if (std::size_t(Count) >= Piece)
      FFile.WriteBuffer(Bytes, Count);
    else
      FHeld.insert(FHeld.end(), Bytes, Bytes + Count);
    return Count;
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    if (Origin == soCurrent && Offset == 0) return FFile.GetPosition() + Int64(FHeld.size());
    Flush();
    return FFile.Seek(Offset, Origin);
  }
  Int64 GetSize() override {
    Flush();
    return FFile.GetSize();
  }
  void SetSize(Int64 NewSize) override {
    Flush();
    FFile.SetSize(NewSize);
  }
  void Flush() {
    if (FHeld.empty()) return;
    FFile.WriteBuffer(FHeld.data(), Int64(FHeld.size()));
    FHeld.clear();
  }

 private:
  // Large enough that the file sees few writes, small enough to add
  // nothing to the memory of the write-back, which runs while the window
  // and both grids are still held.
  static constexpr std::size_t Piece = std::size_t{64} << 10;
  TStream& FFile;
  std::vector<unsigned char> FHeld;
};

void TDesignTempFile::Save(TCustomVeltGrid* Grid, bool AllRows) {
  FStream->SetPosition(0);
  TGatheredWrites Gathered(*FStream);
  Grid->SaveToStream(&Gathered, false, AllRows);
  Gathered.Flush();
  FStream->SetPosition(0);
}

// The body link's reaction to its data set opening, reached as the
// designer's access class does.
struct TDataLinkAccess : TDataLink {
  static void CallActiveChanged(TDataLink* Link) { (Link->*(&TDataLinkAccess::ActiveChanged))(); }
};

bool HasDataSet(TDataSource* Source) { return Source && Source->GetDataSet(); }

// Gives the system back the heap pages that a copy freed (the document
// reader's pieces, the lists it grew and replaced; after OK the design
// grid's cells and the caller's old ones): the allocator keeps them
// otherwise, the window sitting on several MB that nothing uses while it
// is open, and the caller on a whole grid's worth after it closed.
void ReturnFreedHeap() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// Returns the freed heap when the design ends, on every path: declared
// before the window, it runs after the window and its grid have gone.
struct TFreedHeapOnExit {
  TFreedHeapOnExit() = default;
  TFreedHeapOnExit(const TFreedHeapOnExit&) = delete;
  TFreedHeapOnExit& operator=(const TFreedHeapOnExit&) = delete;
  ~TFreedHeapOnExit() { ReturnFreedHeap(); }
};

// Reads a document into a grid, raising what the grid's own load only
// shows in a box (a stream of no grid document, a data set holding
// records): the design never goes on as if a document had been read.
void ReadDocument(TCustomVeltGrid* Grid, TStream* Stream, bool Private = false) {
  TGridDocumentReader Reader(*Grid);
  Reader.RaiseRefusals = true;
  Reader.StreamIsPrivate = Private;
  Reader.Read(Stream);
}

// The document of file design. A file of no grid document raises, so that
// no designer opens on an empty grid whose save would overwrite the file;
// a file longer than any document is refused before it is read.
// Only a regular file is read: the file is opened without waiting (a FIFO
// put in its place would block the open) and refused when it is none.
void LoadDesignFile(TCustomVeltGrid* DG, const UnicodeString& FileName) {
  const std::string Path = UnicodeToUtf8(FileName);
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (Fd < 0) throw EFOpenError(u"Cannot open file \"" + FileName + u"\". " + Utf8ToUnicode(std::strerror(errno)));
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    throw EFOpenError(u"Cannot open file \"" + FileName + u"\". It is not a regular file");
  }
  ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
  TFileStream File(Fd, FileName);
  ReadDocument(DG, &File);
}

// Whether a path, its links followed, names something that exists and is
// no regular file.
bool NamesANode(const UnicodeString& FileName) {
  struct stat St {};
  return !FileName.empty() && ::stat(UnicodeToUtf8(FileName).c_str(), &St) == 0 && !S_ISREG(St.st_mode);
}

// The settings the pages show that the grid document does not carry:
// taken from one grid and given to the other beside the document.
struct TBesideDocument {
  TCursor Cursor = crDefault;
  int FilterBeginRow = 0, FilterEndRow = -1;
  bool ExportHiddenCol = true, ExportHiddenRow = true;

  static TBesideDocument Of(const TCustomVeltGrid& Grid) {
    TBesideDocument B;
    B.Cursor = Grid.GetCursor();
    B.FilterBeginRow = Grid.GetFilterBeginRow();
    B.FilterEndRow = Grid.GetFilterEndRow();
    B.ExportHiddenCol = Grid.GetExportHiddenCol();
    B.ExportHiddenRow = Grid.GetExportHiddenRow();
    return B;
  }
  void To(TCustomVeltGrid& Grid) const {
    Grid.SetCursor(Cursor);
    Grid.SetFilterBeginRow(FilterBeginRow);
    Grid.SetFilterEndRow(FilterEndRow);
    Grid.SetExportHiddenCol(ExportHiddenCol);
    Grid.SetExportHiddenRow(ExportHiddenRow);
  }
};

// G into DG: without the data rows when G shows a data set's records.
void CopyIn(TCustomVeltGrid* G, TCustomVeltGrid* DG) {
  TDesignTempFile Temp;
  TDataSource* Source = TGridDesignAccess::DataSource(*G);
  const bool Bound = HasDataSet(Source);
  const bool Records = Bound && Source->GetDataSet()->GetActive() &&
                       TCustomVeltGrid::DataSetRecordCount(Source->GetDataSet());
  // The load marks the copy's columns as the user's: it takes G's mark.
  const bool UserDefined = TGridDesignAccess::ColumnUserDefined(*G);
  Temp.Save(G, !Records);
  // The save ran G's progress handler and binding the copy runs data set
  // handlers: each source is read from G just before it is used (G
  // forgets one that was freed), and not at all once G has gone.
  const TEventToken GAlive = G->EventToken();
  DG->Clear();
  ReadDocument(DG, Temp.Stream(), true);
  // Bound to G's data sources, the copy writes nothing to them: what is
  // typed into a record or master-bound cell would reach the database
  // before OK, and stay there after Cancel.
  TGridDesignAccess::ShowRecordsReadOnly(*DG);
  Source = TGridDesignAccess::DataSource(*G);
  if (HasDataSet(Source)) DG->SetDataSource(Source);
  if (!GAlive.GridAlive()) return;
  TDataSource* Master = TGridDesignAccess::MasterDataSource(*G);
  if (HasDataSet(Master)) DG->SetMasterDataSource(Master);
  DG->UpdateFormula(false);
  TGridDesignAccess::ColumnUserDefined(*DG) = UserDefined;
  TBesideDocument::Of(*G).To(*DG);
}

// The design of an internal design's OK, written into a temporary file
// while the window is still open, with what goes beside the document.
struct TPreparedDesign {
  std::unique_ptr<TDesignTempFile> Temp;
  bool UserDefined = false;
  TBesideDocument Beside;
};

// Writes DG's document into a temporary file. A disk that refuses it, or a
// document the reader would refuse (larger than it reads), raises: the
// window then stays open with the design.
std::unique_ptr<TPreparedDesign> PrepareWriteBack(TCustomVeltGrid* DG) {
  auto P = std::make_unique<TPreparedDesign>();
  P->Temp = std::make_unique<TDesignTempFile>();
  TDataSource* DSource = TGridDesignAccess::DataSource(*DG);
  const bool Records = HasDataSet(DSource) && DSource->GetDataSet()->GetActive() &&
                       TCustomVeltGrid::DataSetRecordCount(DSource->GetDataSet());
  P->UserDefined = TGridDesignAccess::ColumnUserDefined(*DG);
  P->Beside = TBesideDocument::Of(*DG);
  P->Temp->Save(DG, !Records);
  if (P->Temp->Stream()->GetSize() > TGridDocumentReader::Limits().MaxDocumentSize)
    throw EWriteError(u"The design's document is larger than a document can be");
  return P;
}

// The prepared design into G, G's data source set aside around the load.
void WriteBack(TPreparedDesign& P, TCustomVeltGrid* DG, TCustomVeltGrid* G) {
  TDataSource* DSource = TGridDesignAccess::DataSource(*DG);
  // The design is in the file and the window has closed: the window's grid
  // (when no data set is bound to it) is emptied before the caller reads
  // the file, so that no more than one grid's cells besides the caller's
  // are held at any time.
  if (!HasDataSet(DSource)) {
    DG->Clear();
    DG->SetRows(1);
  }
  TDataSource* Saved = TGridDesignAccess::SwapDataSourceField(*G, nullptr);
  // The load and the field update run handlers of G, which may delete it.
  const TEventToken GAlive = G->EventToken();
  try {
    ReadDocument(G, P.Temp->Stream(), true);
  } catch (...) {
    if (GAlive.GridAlive()) TGridDesignAccess::SwapDataSourceField(*G, Saved);
    throw;
  }
  if (!GAlive.GridAlive()) return;
  TGridDesignAccess::SwapDataSourceField(*G, Saved);
  TGridDesignAccess::RaiseUpdateCount(*G);
  try {
    G->UpdateFields();
  } catch (...) {
    if (GAlive.GridAlive()) TGridDesignAccess::LowerUpdateCount(*G);
    throw;
  }
  if (!GAlive.GridAlive()) return;
  TGridDesignAccess::LowerUpdateCount(*G);
  TDataSource* Source = TGridDesignAccess::DataSource(*G);
  if (HasDataSet(Source) && Source->GetDataSet()->GetActive())
    if (TDataLink* Link = static_cast<TDataLink*>(TGridDesignAccess::DataLink(*G)))
      TDataLinkAccess::CallActiveChanged(Link);
  // Given back after the records were laid out over the loaded columns
  // (which a grid without the mark would have made anew from the fields).
  if (!GAlive.GridAlive()) return;
  TGridDesignAccess::ColumnUserDefined(*G) = P.UserDefined;
  P.Beside.To(*G);
}

}  // namespace

bool DesignCellsOf(TCustomVeltGrid* G, bool InternalDesign, const UnicodeString& FileName) {
  // Taken before anything runs the grid's handlers: the commit of its
  // editor and its save progress may free it.
  const TEventToken GridAlive = G->EventToken();
  if (TGridDesignAccess::EditorMode(*G)) G->HideEditor();
  if (!GridAlive.GridAlive()) return false;
  const TFreedHeapOnExit FreedHeap;
  auto D = std::make_unique<TfrmDesign>(nullptr);
  D->SetInternalDesign(InternalDesign);
  D->SetFileName(FileName);
  TCustomVeltGrid* DG = D->VeltGrid1;
  TGridDesignAccess::SetDesigning(*DG, true);
  DG->SetImages(TGridDesignAccess::Images(*G));
  try {
    // A path of something other than a file (a FIFO, a device, a folder)
    // is neither read nor designed for a later save over it.
    if (!InternalDesign && (FileExists(FileName) || NamesANode(FileName)))
      LoadDesignFile(DG, FileName);
    else
      CopyIn(G, DG);
    ReturnFreedHeap();
  } catch (const EAbort&) {
    // A grid freed by its own handler during its save: no design.
    if (!GridAlive.GridAlive()) return false;
    throw;
  }
  if (!GridAlive.GridAlive()) return false;
  D->WatchCaller(G);
  // A handler inside the loop may free the window itself: then it is
  // neither read nor freed again here.
  const std::shared_ptr<const bool> DAlive = D->AliveToken();
  // OK writes the design into its file while the window is still open.
  std::unique_ptr<TPreparedDesign> Prepared;
  if (InternalDesign) {
    TfrmDesign* W = D.get();
    D->OnApply = [W, &Prepared] {
      Prepared.reset();
      if (W->VeltGrid1) Prepared = PrepareWriteBack(W->VeltGrid1);
    };
  }
  TModalResult Result = mrCancel;
  try {
    Result = D->ShowModal();
  } catch (...) {
    if (!*DAlive) static_cast<void>(D.release());
    throw;
  }
  if (!*DAlive) {
    static_cast<void>(D.release());
    return false;
  }
  if (D->CallerGone() || !GridAlive.GridAlive()) return false;
  // The window's own grid freed by a handler: nothing to write back.
  if (Result != mrOk || !D->VeltGrid1) return false;
  // Written back whenever the user confirmed, with or without a window.
  if (InternalDesign) {
    if (!Prepared) Prepared = PrepareWriteBack(DG);
    WriteBack(*Prepared, DG, G);
  }
  return true;
}

void RefuseSaveOverNode(const UnicodeString& FileName) {
  if (NamesANode(FileName))
    throw EFCreateError(u"Cannot create file \"" + FileName + u"\". It is not a regular file");
}

void DesignGridInitialize() { TCustomVeltGrid::SetDesignCellsHook(&DesignCellsOf); }
void DesignGridFinalize() { TCustomVeltGrid::SetDesignCellsHook(nullptr); }

}  // namespace velt
