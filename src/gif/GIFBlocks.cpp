// The GIF stream's blocks: the header, the frame list and its dispatcher, the
// trailer, the extensions with their registries.

#include <algorithm>
#include <cstring>

#include "gif/GIFInternal.h"
#include "platform/graphics/Color.h"

namespace velt {

using namespace gif;

GIFException::GIFException(const std::string& Message)
    : plat::EInvalidGraphic(plat::Utf8ToUnicode(Message)) {}

namespace gif {

void Error(const char* Message) { throw GIFException(Message); }

// Asks for exactly Count bytes and throws through Error when fewer arrive. A Count of zero or less
// is a no-op, so callers may pass a computed length such as an empty remainder.
void ReadCheck(TStream* Stream, void* Buffer, int Count) {
  if (Count <= 0) return;
  if (Stream->Read(Buffer, Count) != Count) Error(sPrematureEnd);
}

// Yields 0 to 255, or -1 when nothing could be read. Callers that test for size <= 0 thereby catch
// the zero terminator and the end of the data in one go.
int ReadByteOrEOF(TStream* Stream) {
  BYTE b;
  return Stream->Read(&b, 1) == 1 ? b : -1;
}

void WriteByte(TStream* Stream, BYTE Value) { Stream->WriteBuffer(&Value, 1); }

// A position at or beyond the end gives 0, never a negative count.
std::int64_t Remaining(TStream* Stream) {
  std::int64_t pos = Stream->GetPosition();
  std::int64_t size = Stream->GetSize();
  return size > pos ? size - pos : 0;
}

// Expects the stream on a size byte. The size comes from one byte, so it fits buf. The loop ends
// without a warning at the terminator, at the end of the data or at a block that is cut short.
void SkipSubBlocks(TStream* Stream) {
  BYTE buf[255];
  for (;;) {
    int size = ReadByteOrEOF(Stream);
    if (size <= 0) return;
    if (Stream->Read(buf, size) != size) return;
  }
}

// Copies by saving to memory and loading again, so Dest gets objects of its own and Source keeps
// its items. New entries are appended to those Dest already has. What writes nothing, such as a
// comment without text, is not copied. The buffer holds no ',' or ';' after the extensions, so the
// load ends by running out of data.
void CopyExtensions(TGIFExtensionList* Source, TGIFSubImage* Dest) {
  if (Source->Count() == 0) return;
  plat::TMemoryStream ms;
  Source->SaveToStream(&ms);
  // Saving leaves the position at the end, where the load would find nothing.
  ms.SetPosition(0);
  Dest->GetExtensions()->LoadFromStream(&ms, Dest);
}

// Red goes into the lowest byte: red 0x10, green 0x20 and blue 0x30 give 0x302010.
TColor GIFColorToTColor(TGIFColor c) { return TColor(c.Red | (c.Green << 8) | (c.Blue << 16)); }

// The reverse of GIFColorToTColor, with ColorToRGB run first so that the bytes are taken from a
// plain RGB value.
TGIFColor TColorToGIFColor(TColor c) {
  plat::COLORREF rgb = plat::ColorToRGB(c);
  return TGIFColor{BYTE(rgb & 0xFF), BYTE((rgb >> 8) & 0xFF), BYTE((rgb >> 16) & 0xFF)};
}

}  // namespace gif

namespace {

// Just a is raised to upper case, so b must be given in capitals: "gif" in a matches "GIF" in b.
bool SameIgnoringCase(const BYTE* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    BYTE c = a[i];
    if (c >= 'a' && c <= 'z') c = BYTE(c - 32);
    if (c != BYTE(b[i])) return false;
  }
  return true;
}

// Writes lines of text as data sub-blocks of at most 255 bytes, then the 0.
void WriteText(TStream* Stream, const std::vector<std::string>& Lines) {
  for (const std::string& line : Lines) {
    std::size_t at = 0;
    // A line of 600 characters becomes blocks of 255, 255 and 90. An empty line produces no block
    // at all, because a size of 0 would be read back as the terminator.
    while (at < line.size()) {
      BYTE n = BYTE(std::min<std::size_t>(255, line.size() - at));
      WriteByte(Stream, n);
      Stream->WriteBuffer(line.data() + at, n);
      at += n;
    }
  }
  WriteByte(Stream, 0);
}

// Each sub-block becomes one entry of Lines, so a line that WriteText had to split comes back as
// several. Whatever Lines held before is dropped. A stream that ends where a size byte is due
// counts as the end of the text, without a warning.
void ReadText(TGIFItem* Item, TStream* Stream, std::vector<std::string>& Lines) {
  Lines.clear();
  char buf[255];
  for (;;) {
    int size = ReadByteOrEOF(Stream);
    if (size <= 0) return;
    int got = Stream->Read(buf, size);
    if (got != size) {
      Item->Warning(gsWarning, sPrematureEnd);
      // The part of a cut block that did arrive is kept as the last entry.
      if (got > 0) Lines.emplace_back(buf, std::size_t(got));
      return;
    }
    Lines.emplace_back(buf, std::size_t(size));
  }
}

// Class points at a static descriptor that the registry does not own, so freeing the list leaves
// the descriptor alone.
struct LabelEntry {
  BYTE Label;
  const TGIFExtensionClass* Class;
};
struct IdentEntry {
  TGIFApplicationRec Ident;
  const TGIFExtensionClass* Class;
};

// Hands out a reference to the pointer itself, so that Extensions can fill it and
// FreeExtensionRegistries can set it back to null.
std::vector<LabelEntry>*& ExtensionRegistry() {
  static std::vector<LabelEntry>* list = nullptr;
  return list;
}
std::vector<IdentEntry>*& AppExtensionRegistry() {
  static std::vector<IdentEntry>* list = nullptr;
  return list;
}

// Copies 11 bytes, 8 for the identifier and 3 for the authentication code, without a terminating
// zero. The text must be at least that long.
TGIFApplicationRec MakeIdent(const char* text) {
  TGIFApplicationRec r{};
  std::memcpy(r.data(), text, 11);
  return r;
}

// Fills the list with the built-in classes on first use, so that a registration made before any
// lookup still lands behind them. FindExtension searches from the back, which lets such a later
// entry override a built-in one with the same label.
std::vector<LabelEntry>& Extensions() {
  auto*& list = ExtensionRegistry();
  if (!list)
    list = new std::vector<LabelEntry>{{0x01, &TGIFTextExtension::Class},
                                       {0xF9, &TGIFGraphicControlExtension::Class},
                                       {0xFE, &TGIFCommentExtension::Class},
                                       {0xFF, &TGIFApplicationExtension::Class}};
  return *list;
}

// Both identifiers lead to the same class. Loading stores the identifier that was read, so an
// ANIMEXTS1.0 block is not renamed when it is saved.
std::vector<IdentEntry>& AppExtensions() {
  auto*& list = AppExtensionRegistry();
  if (!list)
    list = new std::vector<IdentEntry>{{MakeIdent("NETSCAPE2.0"), &TGIFAppExtNSLoop::Class},
                                       {MakeIdent("ANIMEXTS1.0"), &TGIFAppExtNSLoop::Class}};
  return *list;
}

// The lookup refines a class at most this often (each refinement reads the
// same bytes, so the answer settles at once for the built-in classes).
constexpr int kMaxSubExtensionSteps = 8;

}  // namespace

// Frees both registries (unit shut-down); they are made afresh on next use.
void FreeExtensionRegistries() {
  // The pointers must go back to null, since the accessors build a new list only when they find
  // null. Classes registered by callers are lost; just the built-in ones return.
  delete ExtensionRegistry();
  ExtensionRegistry() = nullptr;
  delete AppExtensionRegistry();
  AppExtensionRegistry() = nullptr;
}

// ---------------------------------------------------------------------------
// TGIFItem and TGIFList

void TGIFItem::Warning(TGIFSeverity Severity, const std::string& Message) {
  // An item without an image has nobody to report to, and the warning is dropped.
  if (FGIFImage) FGIFImage->Warning(this, Severity, Message);
}

void TGIFItem::SaveToFile(const UnicodeString& FileName) {
  plat::TFileStream s(FileName, plat::fmCreate);
  SaveToStream(&s);
}

void TGIFItem::LoadFromFile(const UnicodeString& FileName) {
  plat::TFileStream s(FileName, plat::fmOpenRead | plat::fmShareDenyWrite);
  LoadFromStream(&s);
}

// The list owns its items. If some are left, Clear still notifies FImage, which must therefore be
// alive at this point.
TGIFList::~TGIFList() { Clear(); }

TGIFItem* TGIFList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) throw plat::EListError(u"List index out of bounds");
  return FItems[std::size_t(Index)];
}

// Runs before the list is altered. ListChanging may do work of its own on the image, which is why
// several callers look their item up again afterwards.
void TGIFList::Changing() {
  if (FImage) FImage->ListChanging();
}

// The first GetItem rejects a bad index before the image is notified; the second checks again in
// case the notification shortened the list. The pointer that was there is overwritten, not freed.
void TGIFList::SetItem(int Index, TGIFItem* Item) {
  GetItem(Index);
  Changing();
  GetItem(Index);
  FItems[std::size_t(Index)] = Item;
}

// Passes ownership to the list, whose Clear and Delete free the item.
int TGIFList::Add(TGIFItem* Item) {
  Changing();
  FItems.push_back(Item);
  return Count() - 1;
}

void TGIFList::Clear() {
  if (FItems.empty()) return;
  Changing();
  // Items taken out first: an item's destructor removes it from the list.
  std::vector<TGIFItem*> items;
  // With FItems already empty, the Remove call from an extension's destructor finds nothing and
  // returns -1, so it neither disturbs the loop below nor notifies the image again.
  items.swap(FItems);
  for (TGIFItem* item : items) delete item;
}

// Frees the item and takes it out of the list, whether or not the item's destructor removes
// itself. The index is looked up again after Changing, as the notification may have altered the
// list.
void TGIFList::Delete(int Index) {
  GetItem(Index);
  Changing();
  TGIFItem* item = GetItem(Index);
  // The item stays listed while it is freed, so that a destructor removing
  // it from the list finds it at its index rather than searching for it.
  FDeleting = item;
  FDeletingIndex = Index;
  delete item;
  // Remove clears FDeleting when the destructor took the item out.
  const bool removed = FDeleting == nullptr;
  FDeleting = nullptr;
  FDeletingIndex = -1;
  if (removed) return;
  // Reached when the destructor left the entry in place. The freed item's address is only
  // compared, never followed; the search covers an entry that moved while the destructor ran.
  if (Index < Count() && FItems[std::size_t(Index)] == item)
    FItems.erase(FItems.begin() + Index);
  else if (int i = IndexOf(item); i >= 0)
    FItems.erase(FItems.begin() + i);
}

// Both indices are checked before the notification, so a bad one throws with nothing changed.
void TGIFList::Exchange(int Index1, int Index2) {
  GetItem(Index1);
  GetItem(Index2);
  Changing();
  std::swap(FItems[std::size_t(Index1)], FItems[std::size_t(Index2)]);
}

int TGIFList::IndexOf(const TGIFItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

// An Index equal to Count() is allowed and appends.
void TGIFList::Insert(int Index, TGIFItem* Item) {
  if (Index < 0 || Index > Count()) throw plat::EListError(u"List index out of bounds");
  Changing();
  FItems.insert(FItems.begin() + Index, Item);
}

// NewIndex is the position in the finished list. With A, B, C, D, Move(0, 2) erases A, leaving B,
// C, D, and inserts it at 2, which gives B, C, A, D.
void TGIFList::Move(int CurIndex, int NewIndex) {
  GetItem(CurIndex);
  GetItem(NewIndex);
  Changing();
  TGIFItem* item = GetItem(CurIndex);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

// Takes the item out without freeing it and returns the index it had, or -1 if it is not listed. A
// call that comes from the item's destructor during Delete uses the remembered index and skips
// Changing, which Delete has already called.
int TGIFList::Remove(TGIFItem* Item) {
  const bool deleting = Item && Item == FDeleting && FDeletingIndex >= 0 && FDeletingIndex < Count() &&
                        FItems[std::size_t(FDeletingIndex)] == Item;
  if (!deleting) {
    // An item that is not listed causes no notification.
    if (IndexOf(Item) < 0) return -1;
    Changing();
  }
  // Searched again because Changing may have shifted the entries since the first search.
  int i = deleting ? FDeletingIndex : IndexOf(Item);
  if (i < 0) return -1;
  FItems.erase(FItems.begin() + i);
  // Tells Delete that the entry is gone, so it does not erase a second one.
  if (deleting) FDeleting = nullptr;
  return i;
}

void TGIFList::Warning(TGIFSeverity Severity, const std::string& Message) {
  if (FImage) FImage->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(TStream* Stream) {
  for (TGIFItem* item : FItems) item->SaveToStream(Stream);
}

// The cast is unchecked, so this list must hold nothing but TGIFSubImage objects.
TGIFSubImage* TGIFImageList::GetImage(int Index) const { return static_cast<TGIFSubImage*>(GetItem(Index)); }

void TGIFImageList::SetImage(int Index, TGIFSubImage* Frame) { SetItem(Index, Frame); }

namespace {
// Passes over zero bytes and returns the first other byte, already consumed, or -1 at the end.
// Callers that need the byte again step back by one.
int NextBlockByte(TStream* Stream) {
  int b;
  do b = ReadByteOrEOF(Stream);
  while (b == 0);
  return b;
}

// A frame read without an image block: its extensions ended the stream.
bool IsTrailing(TGIFSubImage* Frame, TStream* Stream) {
  // A frame that has a size or data is a real one, whatever follows it.
  if (Frame->GetWidth() != 0 || Frame->GetHeight() != 0 || Frame->GetData()) return false;
  std::int64_t at = Stream->GetPosition();
  int b = NextBlockByte(Stream);
  // The look ahead must leave no trace: the caller goes on from the position where the frame
  // ended.
  Stream->SetPosition(at);
  // The end of the data counts like the trailer's ';', so a stream without a trailer is treated
  // the same way.
  return b < 0 || b == ';';
}
}  // namespace

// Reads frames until ';', which is handed back for the trailer to read. Each pass starts with the
// block's first byte already consumed in b. Data that ends without a ';' simply ends the load,
// with the frames read so far kept.
void TGIFImageList::LoadFromStream(TStream* Stream, TGIFImage* Parent) {
  int b = NextBlockByte(Stream);
  if (b < 0) return;
  std::int64_t size = Stream->GetSize();
  while (b != ';') {
    // The frame reads its own introducer, so the byte is given back first.
    Stream->Seek(-1, plat::soCurrent);
    if (b == '!' || b == ',') {
      // Held by a unique_ptr until Add, so a frame whose load throws is freed and never listed.
      auto frame = std::make_unique<TGIFSubImage>(Parent);
      frame->LoadFromStream(Stream);
      // The temporary frame is freed on return, so its extensions are copied over to the parent.
      // Without a Parent there is nowhere to put them, and the frame is added like any other.
      if (Parent && IsTrailing(frame.get(), Stream)) {
        // Extensions after the last frame stay with the image, not as a frame.
        CopyExtensions(frame->GetExtensions(), Parent->FTrailing.get());
        return;
      }
      Add(frame.release());
      // Progress is the share of the stream consumed: position 50 of 200 gives 25. A size of zero
      // reports 0, which avoids the division.
      std::int64_t pos = Stream->GetPosition();
      if (Parent)
        Parent->DoProgress(plat::psRunning, BYTE(size > 0 ? std::min<std::int64_t>(100, pos * 100 / size) : 0),
                           GIFImageRenderOnLoad, sProgressLoading);
    } else {
      Warning(gsWarning, sBadBlock);
      Stream->Seek(-1, plat::soCurrent);
      return;
    }
    b = NextBlockByte(Stream);
    if (b < 0) return;
  }
  Stream->Seek(-1, plat::soCurrent);
}

// ---------------------------------------------------------------------------
// TGIFHeader

TGIFHeader::TGIFHeader(TGIFImage* GIFImage) : TGIFItem(GIFImage), FColorMap(std::make_unique<TGIFGlobalColorMap>(this)) {}

TGIFHeader::~TGIFHeader() = default;

// A sorted global colour map and an aspect ratio are fields that 87a does not define, so either
// one calls for 89a.
TGIFVersion TGIFHeader::GetVersion() const {
  return FColorMap->GetOptimized() || FLogicalScreenDescriptor.AspectRatio != 0 ? gv89a : gv87a;
}

void TGIFHeader::Clear() {
  FColorMap->Clear();
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::SetWidth(int Value) { FLogicalScreenDescriptor.ScreenWidth = WORD(Value); }
void TGIFHeader::SetHeight(int Value) { FLogicalScreenDescriptor.ScreenHeight = WORD(Value); }

// An index beyond the global map is replaced by 0 with a warning. While the map is empty there is
// nothing to check against, and any byte is accepted.
void TGIFHeader::SetBackgroundColorIndex(BYTE Value) {
  if (FColorMap->GetCount() > 0 && Value >= FColorMap->GetCount()) {
    Warning(gsWarning, sBadColorIndex);
    Value = 0;
  }
  FLogicalScreenDescriptor.BackgroundColorIndex = Value;
}

TColor TGIFHeader::GetBackgroundColor() {
  return GIFColorToTColor(FColorMap->GetColor(FLogicalScreenDescriptor.BackgroundColorIndex));
}

void TGIFHeader::SetBackgroundColor(TColor Value) {
  FLogicalScreenDescriptor.BackgroundColorIndex = BYTE(FColorMap->AddUnique(TColorToGIFColor(Value)));
}

int TGIFHeader::GetBitsPerPixel() const { return FColorMap->GetBitsPerPixel(); }
// One less than the depth, which is the form the descriptor's three-bit field stores.
int TGIFHeader::GetColorResolution() const { return FColorMap->GetBitsPerPixel() - 1; }

// Rebuilds the packed byte: bit 7 for a global map, bits 4 to 6 for the colour resolution, bit 3
// for a sorted map, bits 0 to 2 for the map's depth less one. An unsorted map of depth 8 with
// resolution 7 gives 0x80 | 0x70 | 0x07 = 0xF7.
void TGIFHeader::Prepare() {
  BYTE pf = 0;
  int resolution = FGIFImage ? FGIFImage->GetColorResolution() : GetColorResolution();
  pf |= BYTE((std::clamp(resolution, 0, 7)) << 4);
  if (FColorMap->GetCount() > 0) {
    pf |= 0x80;
    if (FColorMap->GetOptimized()) pf |= 0x08;
    pf |= BYTE((FColorMap->GetBitsPerPixel() - 1) & 7);
  } else {
    // Without a map the low bits carry the image's depth. The mask keeps a depth of 0 in range by
    // turning -1 into 7.
    int bpp = FGIFImage ? FGIFImage->GetBitsPerPixel() : 0;
    pf |= BYTE((bpp - 1) & 7);
  }
  FLogicalScreenDescriptor.PackedFields = pf;
}

void TGIFHeader::SaveToStream(TStream* Stream) {
  TGIFVersion v = FGIFImage ? FGIFImage->GetVersion() : gvUnknown;
  // Thrown before anything is written. A header without an image has no version to write and ends
  // here too.
  if (v == gvUnknown) Error(sBadVersion);
  Stream->WriteBuffer("GIF", 3);
  Stream->WriteBuffer(GIFVersions[v], 3);
  // Must come before the descriptor is written: the packed byte goes out with it and then decides
  // whether the colour map follows.
  Prepare();
  // Written as it lies in memory, so the struct's layout has to match the file's.
  Stream->WriteBuffer(&FLogicalScreenDescriptor, sizeof(FLogicalScreenDescriptor));
  if (FLogicalScreenDescriptor.PackedFields & 0x80) FColorMap->SaveToStream(Stream);
}

void TGIFHeader::LoadFromStream(TStream* Stream) {
  std::int64_t start = Stream->GetPosition();
  BYTE sig[6];
  ReadCheck(Stream, sig, 6);
  if (!SameIgnoringCase(sig, "GIF", 3)) {
    // A few writers put four bytes in front of the signature.
    Stream->SetPosition(start + 4);
    ReadCheck(Stream, sig, 6);
    if (!SameIgnoringCase(sig, "GIF", 3)) Error(sBadSignature);
  }
  ReadCheck(Stream, &FLogicalScreenDescriptor, sizeof(FLogicalScreenDescriptor));
  if (FLogicalScreenDescriptor.PackedFields & 0x80) {
    // The low three bits give a power of two: 0 means 2 colours, 7 means 256.
    int count = 2 << (FLogicalScreenDescriptor.PackedFields & 7);
    if (count < 2 || count > 256) Error(sScreenBadColorSize);
    FColorMap->LoadFromStream(Stream, count);
  } else {
    // Drops the colours of an earlier load, which would otherwise outlive it.
    FColorMap->Clear();
  }
}

// Takes another header whole, or just a colour map, in which case the screen descriptor is reset
// to its defaults as well. Other sources go to the base class.
void TGIFHeader::Assign(TPersistent* Source) {
  if (auto* h = dynamic_cast<TGIFHeader*>(Source)) {
    if (h == this) return;
    FColorMap->Assign(h->FColorMap.get());
    FLogicalScreenDescriptor = h->FLogicalScreenDescriptor;
    return;
  }
  if (auto* m = dynamic_cast<TGIFColorMap*>(Source)) {
    Clear();
    FColorMap->Assign(m);
    return;
  }
  TGIFItem::Assign(Source);
}

// ---------------------------------------------------------------------------
// TGIFTrailer

void TGIFTrailer::SaveToStream(TStream* Stream) { WriteByte(Stream, ';'); }

// A missing trailer is accepted silently. A different byte gives a warning, but it has been
// consumed and loading does not fail.
void TGIFTrailer::LoadFromStream(TStream* Stream) {
  int b = ReadByteOrEOF(Stream);
  if (b >= 0 && b != ';') Warning(gsWarning, sBadTrailer);
}

// ---------------------------------------------------------------------------
// Extensions

bool TGIFExtensionClass::InheritsFrom(const TGIFExtensionClass* Other) const {
  // Follows the Parent links upwards, starting with the class itself, so a class counts as
  // inheriting from itself.
  for (const TGIFExtensionClass* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

TGIFExtension::TGIFExtension(TGIFSubImage* SubImage)
    : TGIFItem(SubImage ? SubImage->GetImage() : nullptr), FSubImage(SubImage) {}

// Leaves the frame's list so that no dangling pointer stays there. Remove copes with both cases:
// the list's own Delete, and an item the list has already let go.
TGIFExtension::~TGIFExtension() {
  if (FSubImage && FSubImage->GetExtensions()) FSubImage->GetExtensions()->Remove(this);
}

// Writes the introducer and the label. Derived classes call this first and then add their own
// blocks.
void TGIFExtension::SaveToStream(TStream* Stream) {
  BYTE head[2] = {'!', GetExtensionType()};
  Stream->WriteBuffer(head, 2);
}

// Expects the stream on the '!'. FindExtension only peeked at the label, so it is read again here,
// and a label that belongs to another class throws.
void TGIFExtension::LoadFromStream(TStream* Stream) {
  BYTE head[2];
  ReadCheck(Stream, head, 2);
  if (head[0] != '!') Error(sBadExtensionLabel);
  if (head[1] != GetExtensionType()) Error(sBadExtensionInstance);
}

void TGIFExtension::RegisterExtension(BYTE Label, const TGIFExtensionClass* Class) {
  Extensions().push_back({Label, Class});
}

// Also removes classes that descend from Class. Going backwards keeps the indices still to be
// visited valid after an erase.
void TGIFExtension::UnregisterExtension(const TGIFExtensionClass* Class) {
  auto& list = Extensions();
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].Class->InheritsFrom(Class)) list.erase(list.begin() + std::ptrdiff_t(i));
}

// Expects the stream on the label, just after the '!', and puts it back there once a label was
// read. Null means the data ended, the label is unregistered or a refinement gave up. For a
// NETSCAPE2.0 block, 0xFF finds TGIFApplicationExtension, the first step refines it to
// TGIFAppExtNSLoop, and the second returns the same class, which ends the loop.
const TGIFExtensionClass* TGIFExtension::FindExtension(TStream* Stream) {
  std::int64_t start = Stream->GetPosition();
  int label = ReadByteOrEOF(Stream);
  if (label < 0) return nullptr;
  const TGIFExtensionClass* cls = nullptr;
  const auto& list = Extensions();
  // From the back, so that the latest registration for a label wins.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].Label == label) {
      cls = list[i].Class;
      break;
    }
  // Every refinement reads the same bytes after the label.
  for (int step = 0; cls && cls->FindSubExtension && step < kMaxSubExtensionSteps; ++step) {
    Stream->SetPosition(start + 1);
    const TGIFExtensionClass* sub = cls->FindSubExtension(cls, Stream);
    if (sub == cls) break;
    cls = sub;
  }
  Stream->SetPosition(start);
  return cls;
}

// ---- graphic control ----

namespace {
// A constructor has no address in C++, so these functions serve as the Create pointers of the
// descriptors below. The caller owns the new object.
TGIFExtension* NewGCE(TGIFSubImage* s) { return new TGIFGraphicControlExtension(s); }
TGIFExtension* NewText(TGIFSubImage* s) { return new TGIFTextExtension(s); }
TGIFExtension* NewComment(TGIFSubImage* s) { return new TGIFCommentExtension(s); }
TGIFExtension* NewApp(TGIFSubImage* s) { return new TGIFApplicationExtension(s); }
TGIFExtension* NewUnknownApp(TGIFSubImage* s) { return new TGIFUnknownAppExtension(s); }
TGIFExtension* NewLoop(TGIFSubImage* s) { return new TGIFAppExtNSLoop(s); }
}  // namespace

const TGIFExtensionClass TGIFGraphicControlExtension::Class{"TGIFGraphicControlExtension", nullptr, NewGCE, nullptr};
const TGIFExtensionClass TGIFTextExtension::Class{"TGIFTextExtension", nullptr, NewText, nullptr};
const TGIFExtensionClass TGIFCommentExtension::Class{"TGIFCommentExtension", nullptr, NewComment, nullptr};
const TGIFExtensionClass TGIFApplicationExtension::Class{"TGIFApplicationExtension", nullptr, NewApp,
                                                         TGIFApplicationExtension::FindSubExtension};
// With the application class as Parent, this class also goes when that one is unregistered.
// Sharing its FindSubExtension lets FindExtension see the same answer twice and stop.
const TGIFExtensionClass TGIFUnknownAppExtension::Class{"TGIFUnknownAppExtension", &TGIFApplicationExtension::Class,
                                                        NewUnknownApp, TGIFApplicationExtension::FindSubExtension};
const TGIFExtensionClass TGIFAppExtNSLoop::Class{"TGIFAppExtNSLoop", &TGIFApplicationExtension::Class, NewLoop,
                                                 TGIFApplicationExtension::FindSubExtension};

// The first graphic control extension made for a frame becomes its active one; a later one leaves
// that link alone.
TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* SubImage) : TGIFExtension(SubImage) {
  if (FSubImage && !FSubImage->GetGraphicControlExtension()) FSubImage->SetGraphicControlExtension(this);
}

// Only the active extension undoes its link to the frame. If it was marked transparent, the
// frame's flag goes with it.
TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (FSubImage && FSubImage->GetGraphicControlExtension() == this) {
    if (GetTransparent()) FSubImage->SetTransparentFlag(false);
    FSubImage->SetGraphicControlExtension(nullptr);
  }
}

void TGIFGraphicControlExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  // The sizes as the format has them, whatever was read.
  TGIFGCERec rec = FGCExtension;
  rec.BlockSize = 4;
  rec.Terminator = 0;
  Stream->WriteBuffer(&rec, sizeof(rec));
}

void TGIFGraphicControlExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  TGIFGCERec rec = FGCExtension;
  int got = Stream->Read(&rec, sizeof(rec));
  // Copies just the bytes that arrived, so after a short read the remaining fields keep their
  // former values. A negative result counts as none.
  std::memcpy(&FGCExtension, &rec, std::size_t(std::max(got, 0)));
  if (got != int(sizeof(rec))) {
    Warning(gsWarning, sPrematureEnd);
    return;
  }
  // The frame mirrors the transparency bit of its active extension alone.
  if (GetTransparent() && FSubImage && FSubImage->GetGraphicControlExtension() == this)
    FSubImage->SetTransparentFlag(true);
}

// Bit 0 of the packed byte. The frame's own flag is kept in step when this is the active
// extension.
void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  FGCExtension.PackedFields = BYTE(Value ? FGCExtension.PackedFields | 1 : FGCExtension.PackedFields & ~1);
  if (FSubImage && FSubImage->GetGraphicControlExtension() == this) FSubImage->SetTransparentFlag(Value);
}

// With 16 colours in the active map, an index of 16 gives a warning and becomes 0. Without a frame
// or with an empty map, just the range 0 to 255 is enforced.
void TGIFGraphicControlExtension::SetTransparentColorIndex(int Value) {
  TGIFColorMap* map = FSubImage ? FSubImage->GetActiveColorMap() : nullptr;
  if ((map && map->GetCount() > 0 && Value >= map->GetCount()) || Value < 0 || Value > 255) {
    Warning(gsWarning, sBadColorIndex);
    Value = 0;
  }
  FGCExtension.TransparentColorIndex = BYTE(Value);
}

TColor TGIFGraphicControlExtension::GetTransparentColor() {
  return GIFColorToTColor(FSubImage->GetActiveColorMap()->GetColor(FGCExtension.TransparentColorIndex));
}

// Needs a frame, whose active map supplies the index. The transparency bit is not touched;
// SetTransparent does that.
void TGIFGraphicControlExtension::SetTransparentColor(TColor Value) {
  FGCExtension.TransparentColorIndex = BYTE(FSubImage->GetActiveColorMap()->AddUnique(TColorToGIFColor(Value)));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  FGCExtension.PackedFields = BYTE(Value ? FGCExtension.PackedFields | 2 : FGCExtension.PackedFields & ~2);
}

// The method sits in bits 2 to 4, masked by 0x1C. Setting 2 on a packed byte of 0x05 clears it to
// 0x01 and adds 0x08, giving 0x09, with the transparency bit intact.
void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod Value) {
  FGCExtension.PackedFields = BYTE((FGCExtension.PackedFields & ~0x1C) | ((int(Value) & 7) << 2));
}

// ---- plain text and comment ----

void TGIFTextExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  TGIFPlainTextExtensionRec rec = FPlainTextExtension;
  // The fixed part of a plain text block is 12 bytes after the size byte, so that is written
  // whatever size was read.
  rec.BlockSize = 12;
  Stream->WriteBuffer(&rec, sizeof(rec));
  WriteText(Stream, FText);
}

void TGIFTextExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  // A cut in the fixed part throws, whereas ReadText turns a cut in the text into a warning.
  ReadCheck(Stream, &FPlainTextExtension, sizeof(FPlainTextExtension));
  ReadText(this, Stream, FText);
}

TColor TGIFTextExtension::GetForegroundColor() {
  return GIFColorToTColor(FSubImage->GetActiveColorMap()->GetColor(FPlainTextExtension.TextFGColorIndex));
}
// The colour setters need a frame: the colour goes through AddUnique of its active map, and the
// index that returns is stored.
void TGIFTextExtension::SetForegroundColor(TColor Value) {
  FPlainTextExtension.TextFGColorIndex = BYTE(FSubImage->GetActiveColorMap()->AddUnique(TColorToGIFColor(Value)));
}
TColor TGIFTextExtension::GetBackgroundColor() {
  return GIFColorToTColor(FSubImage->GetActiveColorMap()->GetColor(FPlainTextExtension.TextBGColorIndex));
}
void TGIFTextExtension::SetBackgroundColor(TColor Value) {
  FPlainTextExtension.TextBGColorIndex = BYTE(FSubImage->GetActiveColorMap()->AddUnique(TColorToGIFColor(Value)));
}

void TGIFCommentExtension::SaveToStream(TStream* Stream) {
  // A comment without text would be the introducer, the label and a lone 0,
  // which other readers take for a broken file: it is left out.
  const bool empty = std::all_of(FText.begin(), FText.end(), [](const std::string& l) { return l.empty(); });
  // The test also holds for a list without any lines. Returning here keeps the introducer and
  // label out of the stream too.
  if (empty) return;
  TGIFExtension::SaveToStream(Stream);
  WriteText(Stream, FText);
}

void TGIFCommentExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  ReadText(this, Stream, FText);
}

// ---- application extensions ----

namespace {
// Stops at the first zero or after n bytes, as a full field has no terminator.
std::string FieldText(const BYTE* field, int n) {
  std::string s;
  for (int i = 0; i < n && field[i]; ++i) s += char(field[i]);
  return s;
}
// Text of n characters or more is cut to n and fills the field. Shorter text is followed by a zero
// and then spaces: "AB" in a field of 8 is stored as A, B, 0 and five spaces, and FieldText reads
// it back as "AB".
void SetField(BYTE* field, int n, const std::string& text) {
  if (int(text.size()) >= n) {
    std::memcpy(field, text.data(), std::size_t(n));
    return;
  }
  std::memset(field, ' ', std::size_t(n));
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = 0;
}
}  // namespace

// FIdent holds both parts in one array: bytes 0 to 7 are the identifier, bytes 8 to 10 the
// authentication code.
std::string TGIFApplicationExtension::GetIdentifier() const { return FieldText(FIdent.data(), 8); }
void TGIFApplicationExtension::SetIdentifier(const std::string& Value) { SetField(FIdent.data(), 8, Value); }
std::string TGIFApplicationExtension::GetAuthentication() const { return FieldText(FIdent.data() + 8, 3); }
void TGIFApplicationExtension::SetAuthentication(const std::string& Value) { SetField(FIdent.data() + 8, 3, Value); }

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& Ident, const TGIFExtensionClass* Class) {
  AppExtensions().push_back({Ident, Class});
}

void TGIFApplicationExtension::UnregisterExtension(const TGIFExtensionClass* Class) {
  auto& list = AppExtensions();
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].Class->InheritsFrom(Class)) list.erase(list.begin() + std::ptrdiff_t(i));
}

// Expects the stream on the size byte of the identifier block. Only a block of exactly 11 bytes is
// compared with the registry, the latest entry first. A 10-byte block goes to the unknown class,
// which can write that size back.
const TGIFExtensionClass* TGIFApplicationExtension::FindSubExtension(const TGIFExtensionClass* Self, TStream* Stream) {
  std::int64_t start = Stream->GetPosition();
  int size = ReadByteOrEOF(Stream);
  if (size == 10) {
    BYTE ident[10];
    if (Stream->Read(ident, 10) != 10) return nullptr;
    return &TGIFUnknownAppExtension::Class;
  }
  if (size >= 11) {
    TGIFApplicationRec ident;
    if (Stream->Read(ident.data(), 11) == 11) {
      const auto& list = AppExtensions();
      for (std::size_t i = list.size(); size == 11 && i-- > 0;)
        if (list[i].Ident == ident) return list[i].Class;
      // An unregistered identifier, or a longer identifier block: kept as read.
      return &TGIFUnknownAppExtension::Class;
    }
  }
  // A size below 10 or a cut identifier keeps the class as it is; its LoadFromStream then throws.
  Stream->SetPosition(start);
  return Self;
}

// Writes the standard 11-byte identifier block, then leaves the payload and its terminator to
// SaveData, which derived classes replace.
void TGIFApplicationExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteByte(Stream, 11);
  Stream->WriteBuffer(FIdent.data(), 11);
  SaveData(Stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream* Stream) {
  TGIFExtension::LoadFromStream(Stream);
  BYTE size;
  ReadCheck(Stream, &size, 1);
  if (size < 10) Error(sBadBlockSize);
  // Cleared first so that a 10-byte identifier leaves the eleventh byte at 0.
  FIdent.fill(0);
  FIdentSize = size;
  FIdentExtra.clear();
  if (size == 10) {
    ReadCheck(Stream, FIdent.data(), 10);
  } else {
    ReadCheck(Stream, FIdent.data(), 11);
    if (size > 11) {
      // A size of 14 puts 11 bytes in FIdent and the other 3 here, which keeps the stream in step
      // for the sub-blocks that follow.
      FIdentExtra.resize(std::size_t(size - 11));
      ReadCheck(Stream, FIdentExtra.data(), size - 11);
    }
  }
  LoadData(Stream);
}

void TGIFApplicationExtension::SaveData(TStream* Stream) { WriteByte(Stream, 0); }

// The base class keeps no payload: the data is passed over, and SaveData writes just a terminator.
void TGIFApplicationExtension::LoadData(TStream* Stream) { SkipSubBlocks(Stream); }

// Repeats the identifier block in the size it was read with: 10 bytes, 11, or 11 plus the extra
// ones.
void TGIFUnknownAppExtension::SaveToStream(TStream* Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteByte(Stream, FIdentSize);
  Stream->WriteBuffer(FIdent.data(), FIdentSize == 10 ? 10 : 11);
  if (!FIdentExtra.empty()) Stream->WriteBuffer(FIdentExtra.data(), std::int64_t(FIdentExtra.size()));
  SaveData(Stream);
}

// Keeps the sub-blocks one by one, so that SaveData can write them with the same boundaries. A cut
// block is dropped with a warning, while the complete ones before it stay.
void TGIFUnknownAppExtension::LoadData(TStream* Stream) {
  FBlocks.clear();
  for (;;) {
    int size = ReadByteOrEOF(Stream);
    if (size <= 0) return;
    TGIFBlock block{BYTE(size)};
    if (Stream->Read(block.FData.data(), size) != size) {
      Warning(gsWarning, sPrematureEnd);
      return;
    }
    FBlocks.push_back(std::move(block));
  }
}

void TGIFUnknownAppExtension::SaveData(TStream* Stream) {
  for (const TGIFBlock& b : FBlocks) {
    WriteByte(Stream, b.FSize);
    Stream->WriteBuffer(b.FData.data(), b.FSize);
  }
  WriteByte(Stream, 0);
}

// Gives a newly made extension an identifier the registry knows; loading replaces it with the one
// in the stream.
TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* SubImage) : TGIFApplicationExtension(SubImage) {
  FIdent = MakeIdent("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::SaveData(TStream* Stream) {
  // A block of 3 bytes: the id 1, then the count with its low byte first. For 500 loops, 0x01F4,
  // that is 3, 1, 0xF4, 0x01.
  BYTE loop[4] = {3, 1, BYTE(FLoops & 0xFF), BYTE(FLoops >> 8)};
  Stream->WriteBuffer(loop, 4);
  // The buffer size is optional: 0 writes no block. Otherwise a block of 5 bytes carries the id 2
  // and the value, lowest byte first.
  if (FBufferSize) {
    BYTE buf[6] = {5, 2, BYTE(FBufferSize), BYTE(FBufferSize >> 8), BYTE(FBufferSize >> 16), BYTE(FBufferSize >> 24)};
    Stream->WriteBuffer(buf, 6);
  }
  WriteByte(Stream, 0);
}

void TGIFAppExtNSLoop::LoadData(TStream* Stream) {
  BYTE buf[255];
  for (;;) {
    int size = ReadByteOrEOF(Stream);
    if (size <= 0) return;
    ReadCheck(Stream, buf, size);
    // The id is in the low three bits. Size is at least 1 here, so buf[0] has been read. Blocks
    // with other ids are consumed and ignored, but a known id with too few bytes throws.
    int id = buf[0] & 7;
    if (id == 1) {
      if (size < 3) Error(sInvalidData);
      FLoops = WORD(buf[1] | (buf[2] << 8));
    } else if (id == 2) {
      if (size < 5) Error(sInvalidData);
      FBufferSize = std::uint32_t(buf[1]) | (std::uint32_t(buf[2]) << 8) | (std::uint32_t(buf[3]) << 16) |
                    (std::uint32_t(buf[4]) << 24);
    }
  }
}

// ---------------------------------------------------------------------------
// TGIFExtensionList

TGIFExtension* TGIFExtensionList::GetExtension(int Index) const { return static_cast<TGIFExtension*>(GetItem(Index)); }

void TGIFExtensionList::SetExtension(int Index, TGIFExtension* Extension) { SetItem(Index, Extension); }

// Reads extensions up to the ',' of an image or the ';' of the trailer and hands that byte back to
// the caller. New items are appended to those already listed. Running out of data ends the load
// normally.
void TGIFExtensionList::LoadFromStream(TStream* Stream, TGIFSubImage* Parent) {
  // Zero bytes between blocks are skipped, as between frames.
  int b = NextBlockByte(Stream);
  if (b < 0) return;
  while (b != ',' && b != ';') {
    if (b != '!') {
      Warning(gsWarning, sBadExtensionLabel);
      // Leaves by the final Seek, so the unexpected byte is given back as well.
      break;
    }
    const TGIFExtensionClass* cls = TGIFExtension::FindExtension(Stream);
    if (!cls) {
      // Other readers pass over extensions they do not know: the label, then
      // the sub-blocks, which delimit themselves.
      Warning(gsWarning, sUnknownExtension);
      // FindExtension left the stream on the label, which must be consumed before the sub-blocks
      // can be skipped.
      ReadByteOrEOF(Stream);
      SkipSubBlocks(Stream);
      b = NextBlockByte(Stream);
      if (b < 0) return;
      continue;
    }
    // Back from the label to the '!', since the extension reads both bytes itself.
    Stream->Seek(-1, plat::soCurrent);
    std::unique_ptr<TGIFExtension> ext(cls->Create(Parent));
    // Listed while ext still owns it. On success release leaves the list as sole owner. On failure
    // it is taken out before ext frees it; the explicit Remove matters without a Parent, when the
    // destructor has no frame's list to leave.
    Add(ext.get());
    try {
      ext->LoadFromStream(Stream);
    } catch (...) {
      Remove(ext.get());
      throw;
    }
    ext.release();
    b = NextBlockByte(Stream);
    if (b < 0) return;
  }
  Stream->Seek(-1, plat::soCurrent);
}

}  // namespace velt
