// TGIFImage: the graphic class of GIF pictures, its stream, clipboard and
// assignment entry points, its bitmap and palette, and the unit's start-up.

#include "gif/GIFImage.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFInternal.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/Clipbrd.h"
#include "platform/windows/WinApi.h"

namespace velt {

using namespace gif;

// Keeps a picture as a header, a list of frames and trailing extensions, and turns it into
// streams, clipboard data and bitmaps. The screen bitmap and the palette are caches: built on
// first request by GetBitmap and GetPalette, dropped by FreeBitmap and SetPalette when frames,
// size or draw options change. Painters may be reading the frames from other threads, so Clear,
// Add, Pack and SetDrawOptions call PaintStop before they touch anything. Loading and assigning
// both start from Clear and then refill the same members. GIFImageInitialize must run before the
// GIF clipboard format can be recognised.
void FreeExtensionRegistries();

int GIFDelayExp = 12;
// Used for a frame without a delay: 10 x GIFDelayExp 12 gives 120 ms at speed 100.
int GIFDefaultDelay = 10;
int GIFMinimumDelay = 3;
int GIFMaximumDelay = 1000;
const char* const GIFVersions[3] = {"", "87a", "89a"};
// Bits 0 to 3, 9 and 10: goAsync, goTransparent, goAnimate, goLoop, goDither and goAutoDither.
TGIFDrawOptions GIFImageDefaultDrawOptions = 0x060F;
TColorReduction GIFImageDefaultColorReduction = rmNetscape;
int GIFImageDefaultColorReductionBits = 8;
TDitherMode GIFImageDefaultDitherMode = dmNearest;
TGIFCompression GIFImageDefaultCompression = gcLZW;
TThreadPriority GIFImageDefaultThreadPriority = tpNormal;
int GIFImageDefaultAnimationSpeed = 100;
bool DoAutoDither = false;
bool PaletteDevice = false;
bool GIFImageRenderOnLoad = false;
bool GIFImageOptimizeOnStream = false;
// Stays 0 until GIFImageInitialize registers the format; LoadFromClipboardFormat tests for that 0.
WORD CF_GIF = 0;
std::int64_t GIFImageMaxPixels = std::int64_t(1) << 30;

TGIFImage::TGIFImage()
    : FPainters(std::make_shared<plat::TThreadList>()),
      FImages(std::make_unique<TGIFImageList>(this)),
      FHeader(std::make_unique<TGIFHeader>(this)),
      FTrailing(std::make_unique<TGIFSubImage>(this)),
      FDrawOptions(GIFImageDefaultDrawOptions),
      FColorReduction(GIFImageDefaultColorReduction),
      FReductionBits(GIFImageDefaultColorReductionBits),
      FDitherMode(GIFImageDefaultDitherMode),
      FCompression(GIFImageDefaultCompression),
      FThreadPriority(GIFImageDefaultThreadPriority),
      FAnimationSpeed(GIFImageDefaultAnimationSpeed),
      FDrawBackgroundColor(plat::clNone) {
  // Runs Clear, which uses the painter list, frames and header, so it must come after the
  // initialisers have made them.
  NewImage();
}

TGIFImage::~TGIFImage() {
  // A Draw up the stack (whose handler frees the image) touches nothing more.
  *FAlive = false;
  // Never raises. Painters that cannot end now (synchronous ones up the
  // stack, or one whose call is running) are stopped and let go of the image.
  StopPainters(peDrop);
  {
    std::vector<void*>* list = FPainters->LockList();
    for (void* item : *list) {
      auto* p = static_cast<TGIFPainter*>(item);
      // A painter that outlives the image must reach neither it nor the caller's cell, so both
      // pointers are cut under the list's lock.
      p->FImage = nullptr;
      p->PainterRef = nullptr;
    }
    list->clear();
    FPainters->UnlockList();
  }
  // Must precede Clear, whose FreeBitmap would otherwise call Stop through this pointer.
  FDrawPainter = nullptr;
  FCallingPainters.clear();
  Clear();
  FTrailing.reset();
  FImages.reset();
  FHeader.reset();
}

void TGIFImage::Clear() {
  PaintStop();
  // Goes before SetPalette(nullptr) below: with no bitmap cached, SetPalette only deletes the
  // handle and fires no Changed. Clear itself therefore calls no Changed, and callers such as
  // LoadFromStream do so when they are done.
  FreeBitmap();
  FImages->Clear();
  if (FTrailing) FTrailing->GetExtensions()->Clear();
  FHeader->GetColorMap()->Clear();
  FHeader->SetWidth(0);
  FHeader->SetHeight(0);
  FHeader->Prepare();
  // The next load gets the whole pixel budget again.
  FClaimedPixels = 0;
  SetPalette(nullptr);
}

void TGIFImage::Warning(TObject* Sender, TGIFSeverity Severity, const std::string& Message) {
  if (OnWarning) OnWarning(Sender, Severity, Message);
}

void TGIFImage::DoProgress(plat::TProgressStage Stage, BYTE Percent, bool Redraw, const std::string& Msg) {
  Progress(this, Stage, Percent, Redraw, TRect(0, 0, 0, 0), plat::Utf8ToUnicode(Msg));
}

void TGIFImage::ClaimPixels(std::int64_t Pixels) {
  // Compares with what is left instead of adding first, so a huge request cannot overflow the sum.
  // With 100 pixels left, 100 passes and 101 raises, leaving the total unchanged.
  if (Pixels > GIFImageMaxPixels - FClaimedPixels) Error(sBadDimension);
  FClaimedPixels += Pixels;
}

// ---- properties ----

bool TGIFImage::GetEmpty() const { return FImages->Count() == 0; }
int TGIFImage::GetWidth() const { return FHeader->GetWidth(); }
int TGIFImage::GetHeight() const { return FHeader->GetHeight(); }

// Relies on the enum's order, gvUnknown < gv87a < gv89a, and stops at the first gv89a since
// nothing is higher. Without frames the result is gvUnknown, even if trailing extensions exist.
TGIFVersion TGIFImage::GetVersion() const {
  TGIFVersion v = gvUnknown;
  for (int i = 0; i < FImages->Count() && v != gv89a; ++i) v = std::max(v, FImages->GetImage(i)->GetVersion());
  if (v != gvUnknown) v = std::max(v, FTrailing->GetVersion());
  return v;
}

TGIFExtensionList* TGIFImage::GetTrailingExtensions() const { return FTrailing->GetExtensions(); }

// The largest value among the header and the frames, so a frame with a bigger local table raises
// the result above the header's.
int TGIFImage::GetColorResolution() const {
  int r = FHeader->GetColorResolution();
  for (int i = 0; i < FImages->Count(); ++i) r = std::max(r, FImages->GetImage(i)->GetColorResolution());
  return r;
}

int TGIFImage::GetBitsPerPixel() const {
  int r = FHeader->GetBitsPerPixel();
  for (int i = 0; i < FImages->Count(); ++i) r = std::max(r, FImages->GetImage(i)->GetBitsPerPixel());
  return r;
}

bool TGIFImage::GetIsTransparent() const {
  for (int i = 0; i < FImages->Count(); ++i) {
    TGIFGraphicControlExtension* gce = FImages->GetImage(i)->GetGraphicControlExtension();
    if (gce && gce->GetTransparent()) return true;
  }
  return false;
}

bool TGIFImage::GetDoDither() const {
  // goDither is required; goAutoDither narrows it to screens where DoAutoDither is set. With both
  // options on, as by default, a true-colour screen gives false and an 8-bit one true; goDither
  // alone gives true on either.
  return (FDrawOptions & GIFOption(goDither)) && (!(FDrawOptions & GIFOption(goAutoDither)) || DoAutoDither);
}

void TGIFImage::SetWidth(int Value) {
  // The screen may not cut off a frame: one at left 10 with width 100 needs at least 110, so 109
  // raises and 110 passes. Frames are never moved or scaled here.
  for (int i = 0; i < FImages->Count(); ++i)
    if (FImages->GetImage(i)->GetLeft() + FImages->GetImage(i)->GetWidth() > Value) Error(sBadWidth);
  if (Value == GetWidth()) return;
  // The header stores the size in a WORD, so a larger value would be truncated.
  if (Value < 0 || Value > 65535) throw plat::ERangeError(u"Range check error");
  FHeader->SetWidth(Value);
  FreeBitmap();
  Changed(this);
}

void TGIFImage::SetHeight(int Value) {
  // The same rule downwards: top plus height of a frame must fit in the new height.
  for (int i = 0; i < FImages->Count(); ++i)
    if (FImages->GetImage(i)->GetTop() + FImages->GetImage(i)->GetHeight() > Value) Error(sBadHeight);
  if (Value == GetHeight()) return;
  if (Value < 0 || Value > 65535) throw plat::ERangeError(u"Range check error");
  FHeader->SetHeight(Value);
  FreeBitmap();
  Changed(this);
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions Value) {
  if (Value == FDrawOptions) return;
  PaintStop();
  FDrawOptions = Value;
  // Cached bitmaps and palettes depend on the dither options, so they are dropped and rebuilt on
  // demand. Pack may also move a lone frame's colour table into the global one, so changing an
  // option can change how the colours are stored.
  Pack();
  Changed(this);
}

void TGIFImage::SetAnimationSpeed(int Value) {
  // Clamped before the comparison, so 5000 on an image already at 1000 changes nothing.
  Value = std::clamp(Value, 0, 1000);
  if (Value == FAnimationSpeed) return;
  FAnimationSpeed = Value;
  plat::TThreadList* list = FPainters.get();
  list->LockList();
  // Only the painter of the latest Draw follows the new speed; others in the list keep theirs. The
  // list stays locked while the pointer is tested and used.
  if (FDrawPainter) FDrawPainter->SetAnimationSpeed(Value);
  list->UnlockList();
}

void TGIFImage::SetReductionBits(int Value) {
  // Narrower than the 1 to 8 bits that ReduceColors takes for rmQuantize.
  if (Value < 3 || Value > 8) Error(sInvalidBitSize);
  FReductionBits = Value;
}

// ---- frames ----

int TGIFImage::Add(TPersistent* Source) {
  // Painters read the frame list: they end before it changes.
  PaintStop();
  TGIFSubImage* frame = nullptr;
  if (auto* s = dynamic_cast<TGIFSubImage*>(Source)) {
    // A frame is taken over as it is, not copied: the list owns it afterwards and the caller must
    // not free it.
    frame = s;
  } else if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Another graphic is converted into a new frame and stays the caller's. The smart pointer
    // frees the frame if Assign raises.
    auto f = std::make_unique<TGIFSubImage>(this);
    f->Assign(g);
    frame = f.release();
  } else {
    // Also reached for a null Source, since both casts then give null.
    Error(sUnsupportedClass);
  }
  int index = FImages->Add(frame);
  FreeBitmap();
  Changed(this);
  return index;
}

void TGIFImage::Pack() {
  PaintStop();
  FreeBitmap();
  SetPalette(nullptr);
  for (int i = 0; i < FImages->Count(); ++i) {
    FImages->GetImage(i)->SetBitmap(nullptr);
    FImages->GetImage(i)->SetPalette(nullptr);
  }
  // A lone frame's local table becomes the global one when that is empty. With two or more frames
  // the tables stay put, because the pixels index their own tables and are not rewritten here.
  if (GetGlobalColorMap()->GetCount() == 0 && FImages->Count() == 1) {
    TGIFSubImage* f = FImages->GetImage(0);
    GetGlobalColorMap()->Assign(f->GetColorMap());
    f->GetColorMap()->Clear();
  }
}

// ---- bitmap and palette ----

TBitmap* TGIFImage::NewBitmap() {
  // An existing bitmap is returned unchanged; a new one gets the screen's size and palette but no
  // frame is drawn on it. With a zero width or height it is left unsized.
  if (!FBitmap) {
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
    if (GetWidth() > 0 && GetHeight() > 0) {
      CheckImageDimensions(GetWidth(), GetHeight(), GIFImageMaxPixels);
      // A copy, because SetPalette deletes FGlobalPalette while this bitmap may still hold its
      // palette.
      FBitmap->SetPalette(CopyPalette(GetPalette()));
      FBitmap->SetSize(GetWidth(), GetHeight());
    }
  }
  return FBitmap.get();
}

void TGIFImage::FreeBitmap() {
  // The latest Draw's painter stops first: it draws nothing more.
  if (FDrawPainter) FDrawPainter->Stop();
  FBitmap.reset();
}

TBitmap* TGIFImage::GetBitmap() {
  // The result shows the first frame only and stays owned by the image: FreeBitmap ends its life,
  // so callers must not keep the pointer across changes.
  if (GetEmpty()) return nullptr;
  if (FBitmap) return FBitmap.get();
  TGIFSubImage* first = FImages->GetImage(0);
  if (first->GetWidth() == GetWidth() && first->GetHeight() == GetHeight()) {
    // Fetched before FBitmap is set, so a failure here leaves no half-made cache behind.
    TBitmap* frameBitmap = first->GetBitmap();
    FBitmap = std::make_unique<TBitmap>();
    FBitmap->Assign(frameBitmap);
    FBitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
    return FBitmap.get();
  }
  // A frame smaller than the screen is drawn at its place.
  if (GetWidth() > 0 && GetHeight() > 0) CheckImageDimensions(GetWidth(), GetHeight(), GIFImageMaxPixels);
  // Built in a local and moved into FBitmap at the end: an error while drawing leaves the cache
  // empty, and OnChange, attached last, does not report the drawing as a change.
  auto bitmap = std::make_unique<TBitmap>();
  if (GetWidth() > 0 && GetHeight() > 0) {
    bitmap->SetPalette(CopyPalette(GetPalette()));
    bitmap->SetSize(GetWidth(), GetHeight());
    first->Draw(bitmap->GetCanvas(), bitmap->GetCanvas()->GetClipRect(), false, false);
  }
  bitmap->OnChange = [this](TObject* Sender) { Changed(Sender); };
  FBitmap = std::move(bitmap);
  return FBitmap.get();
}

HPALETTE TGIFImage::WebPalette() {
  // 216 colours in six steps of 51 (0 to 255) per channel. Entry r x 36 + g x 6 + b holds a
  // colour, so r 5, g 0, b 1 is entry 181, (255, 0, 51). The caller owns the palette.
  std::vector<plat::PALETTEENTRY> e;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) e.push_back(plat::PALETTEENTRY{BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
  return MakePalette(e);
}

HPALETTE TGIFImage::GetPalette() {
  // The first frame's GetPalette, called below, may come back here for the image's palette. A
  // second entry raises instead of recursing without end.
  if (IsInsideGetPalette) Error(sNoColorTable);
  if (FBitmap) {
    if (HPALETTE p = FBitmap->GetPalette()) return p;
  }
  if (FGlobalPalette) return FGlobalPalette;
  // Tested before the global table: dithered frames are rendered in the web colours, whatever the
  // file's own table holds.
  if (RendersDithered()) {
    FGlobalPalette = WebPalette();
    return FGlobalPalette;
  }
  if (GetGlobalColorMap()->GetCount() > 0) {
    FGlobalPalette = GetGlobalColorMap()->ExportPalette();
    return FGlobalPalette;
  }
  if (FImages->Count() == 0) return nullptr;
  IsInsideGetPalette = true;
  // Clears the flag on an exception too; left set, it would make later calls raise.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{IsInsideGetPalette};
  // Not stored in FGlobalPalette: the handle belongs to the frame, and SetPalette would delete it.
  return FImages->GetImage(0)->GetPalette();
}

void TGIFImage::SetPalette(HPALETTE Value) {
  // The image owns Value from here on. Without this test, setting the current handle again would
  // delete it and then keep it.
  if (Value == FGlobalPalette) return;
  if (FGlobalPalette) plat::DeleteObject(FGlobalPalette);
  FGlobalPalette = Value;
  if (FBitmap && FBitmap->GetPalette() != Value) {
    FreeBitmap();
    FPaletteModified = true;
    Changed(this);
  }
}

// ---- streams ----

void TGIFImage::LoadFromStream(TStream* Stream) {
  DoProgress(plat::psStarting, 0, false, sProgressLoading);
  bool ok = false;
  try {
    Clear();
    // Taken so that a failed load can put the stream back where it began. The image is not
    // restored: its old content went with Clear, and frames read before the error may remain.
    std::int64_t start = Stream->GetPosition();
    try {
      FHeader->LoadFromStream(Stream);
      FImages->LoadFromStream(Stream, this);
      TGIFTrailer trailer(this);
      trailer.LoadFromStream(Stream);
    } catch (const GIFException&) {
      Stream->SetPosition(start);
      throw;
    } catch (const plat::Exception& e) {
      // Stream faults become the unit's exception.
      Stream->SetPosition(start);
      throw GIFException(e.what());
    } catch (const std::bad_alloc&) {
      // Running out of memory is reported as bad dimensions, like a size over the budget.
      Stream->SetPosition(start);
      Error(sBadDimension);
    }
    ok = true;
  } catch (...) {
    // Listeners that saw psStarting get a psEnding on failure as well, with 0 percent.
    DoProgress(plat::psEnding, 0, true, sProgressLoading);
    throw;
  }
  DoProgress(plat::psEnding, ok ? 100 : 0, true, sProgressLoading);
  Changed(this);
}

void TGIFImage::SaveToStream(TStream* Stream) {
  DoProgress(plat::psStarting, 0, false, sProgressSaving);
  try {
    FHeader->SaveToStream(Stream);
    // File order: header, frames, trailing extensions, trailer. Three frames report 33, 66 and 100
    // percent. A failure leaves what was already written in the stream.
    for (int i = 0; i < FImages->Count(); ++i) {
      FImages->GetImage(i)->SaveToStream(Stream);
      DoProgress(plat::psRunning, BYTE((i + 1) * 100 / FImages->Count()), false, sProgressSaving);
    }
    FTrailing->GetExtensions()->SaveToStream(Stream);
    TGIFTrailer(this).SaveToStream(Stream);
  } catch (...) {
    DoProgress(plat::psEnding, 0, true, sProgressSaving);
    throw;
  }
  DoProgress(plat::psEnding, 100, true, sProgressSaving);
}

// ---- assignment ----

void TGIFImage::Assign(TPersistent* Source) {
  // Clear below would otherwise empty the source before it is copied.
  if (Source == this) return;
  if (!Source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* s = dynamic_cast<TGIFImage*>(Source)) {
    Clear();
    // Copied before the first DoProgress, so the source's handlers see this copy's progress.
    OnProgress = s->OnProgress;
    OnWarning = s->OnWarning;
    DoProgress(plat::psStarting, 0, false, sProgressCopying);
    try {
      // The header goes first, putting the screen size and global colours in place before frames
      // arrive.
      FHeader->Assign(s->FHeader.get());
      FThreadPriority = s->FThreadPriority;
      FDrawBackgroundColor = s->FDrawBackgroundColor;
      FDrawOptions = s->FDrawOptions;
      FColorReduction = s->FColorReduction;
      FDitherMode = s->FDitherMode;
      int n = s->FImages->Count();
      for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<TGIFSubImage>(this);
        frame->Assign(s->FImages->GetImage(i));
        // Ownership passes to the list; Add also fires Changed per frame, so no Changed follows
        // the loop.
        Add(frame.release());
        DoProgress(plat::psRunning, BYTE((i + 1) * 100 / n), false, sProgressCopying);
      }
      CopyExtensions(s->GetTrailingExtensions(), FTrailing.get());
    } catch (...) {
      DoProgress(plat::psEnding, 0, true, sProgressCopying);
      throw;
    }
    DoProgress(plat::psEnding, 100, true, sProgressCopying);
    return;
  }
  Clear();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(Source);
  } catch (const plat::EConvertError&) {
    frame.reset();
    // A source no frame can convert gets the base class's handling; the image has already been
    // cleared by then.
    TGraphic::Assign(Source);
    return;
  }
  Add(frame.release());
}

void TGIFImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    // For an empty image GetBitmap returns null, and that null is what the bitmap is assigned.
    b->Assign(GetBitmap());
    return;
  }
  TGraphic::AssignTo(Dest);
}

// ---- clipboard ----

void TGIFImage::LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data) {
  // The test against 0 keeps Format 0 from matching before the format is registered. Empty data
  // falls through to the exception.
  if (Format == CF_GIF && CF_GIF != 0 && !Data.empty()) {
    plat::TMemoryStream ms;
    ms.WriteBuffer(Data.data(), std::int64_t(Data.size()));
    // Writing left the position at the end; reading must start at the first byte.
    ms.SetPosition(0);
    LoadFromStream(&ms);
    return;
  }
  if ((Format == plat::CF_BITMAP || Format == plat::CF_DIB) && !Data.empty()) {
    TBitmap bitmap;
    bitmap.LoadFromClipboardFormat(Format, Data);
    Assign(&bitmap);
    return;
  }
  throw GIFException("Unsupported clipboard format");
}

void TGIFImage::SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) {
  // Leaves Format and Data as they were; SaveToClipboard takes the empty Data as nothing to store.
  if (GetEmpty()) return;
  GetBitmap()->SaveToClipboardFormat(Format, Data);
  plat::TMemoryStream ms;
  SaveToStream(&ms);
  // The clipboard requires movable global memory. Once SetClipboardData succeeds the system owns
  // the block, so it is freed here only when that call fails.
  plat::HGLOBAL h = plat::GlobalAlloc(plat::GMEM_MOVEABLE | plat::GMEM_DDESHARE, std::size_t(ms.GetSize()));
  if (!h) Error(sFailedPaste);
  void* p = plat::GlobalLock(h);
  std::memcpy(p, ms.Memory(), std::size_t(ms.GetSize()));
  plat::GlobalUnlock(h);
  if (!plat::SetClipboardData(CF_GIF, h)) {
    plat::GlobalFree(h);
    Error(sFailedPaste);
  }
}

void TGIFImage::SaveToClipboard() {
  UINT format = 0;
  std::vector<BYTE> data;
  SaveToClipboardFormat(format, data);
  if (!data.empty()) plat::Clipboard()->SetBuffer(format, data.data(), data.size());
}

// ---- unit start-up ----

namespace {
// Counts nested start-ups: the first call registers and the matching last GIFImageFinalize
// unregisters.
int gInitCount = 0;

bool LooksLikeGIF(std::span<const BYTE> head) {
  auto at = [&](std::size_t o) {
    // Ends short input before any read: offset 4 needs at least 7 bytes.
    if (head.size() < o + 3) return false;
    for (int i = 0; i < 3; ++i) {
      BYTE c = head[o + i];
      // Folds lower case to upper, so 'g' (103) becomes 'G' (71) and "gif" matches as well.
      if (c >= 'a' && c <= 'z') c = BYTE(c - 32);
      if (c != BYTE("GIF"[i])) return false;
    }
    return true;
  };
  return at(0) || at(4);
}
}  // namespace

void GIFImageInitialize() {
  if (gInitCount++ > 0) return;
  plat::TPicture::RegisterFileFormat<TGIFImage>(u"GIF", plat::Utf8ToUnicode(sGIFImage));
  UINT format = plat::RegisterClipboardFormat(plat::Utf8ToUnicode(sGIFImage));
  // CF_GIF is a WORD; a larger number would be cut to a different format.
  if (format > 65535) throw plat::ERangeError(u"Range check error");
  CF_GIF = WORD(format);
  plat::TPicture::RegisterClipboardFormat(CF_GIF, plat::TGraphicClass::Of<TGIFImage>());
  plat::TPicture::RegisterContentTest(LooksLikeGIF, plat::TGraphicClass::Of<TGIFImage>());
  plat::HDC dc = plat::GetDC(nullptr);
  // Colour depth is bits per pixel times planes: 8 x 1 counts as a palette screen, 32 x 1 does
  // not.
  PaletteDevice = plat::GetDeviceCaps(dc, plat::BITSPIXEL) * plat::GetDeviceCaps(dc, plat::PLANES) <= 8;
  DoAutoDither = PaletteDevice;
  plat::ReleaseDC(nullptr, dc);
}

void GIFImageFinalize() {
  // The zero test keeps a surplus call from driving the count negative, which would make a later
  // start-up repeat or skip work.
  if (gInitCount == 0 || --gInitCount > 0) return;
  FreeExtensionRegistries();
  plat::TPicture::UnregisterGraphicClass(typeid(TGIFImage));
}

// Clears bit 3, turning 0x060F into 0x0607. Existing images keep their options, as the constructor
// copied them.
void Register() { GIFImageDefaultDrawOptions = TGIFDrawOptions(GIFImageDefaultDrawOptions & ~GIFOption(goLoop)); }

}  // namespace velt
