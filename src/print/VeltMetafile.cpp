/*
 * Holds an enhanced metafile with its size, shares it between picture objects and records new ones
 * through a canvas. Assigning one TMetafileEn to another shares a single TMetafileImage, and
 * UniqueImage makes a private copy before a new size, inch value or handle is stored. Sizes are
 * kept in 0.01 mm and turned into pixels by the screen's resolution when an inch value is set,
 * otherwise by the device scale in the EMF header. Loaded pictures enter through Adopt, while
 * TMetafileCanvasEn hands over its recording in its destructor.
 */
#include "print/VeltMetafile.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/gdi/Gdi.h"
#include "platform/windows/Clipbrd.h"

namespace velt {
using namespace plat;

namespace {
// An inch is 25.4 mm, hence 2540 units of 0.01 mm.
constexpr int kHundredthMmPerInch = 2540;

// The screen's vertical pixels per inch, read once: every conversion of a
// picture from a WMF uses it, horizontally as well.
int ScreenPixelsPerInch() {
  // The static initialiser runs on the first call only. Without a screen context, or with a
  // resolution that is not positive, 96 stands in, so callers can divide by the result.
  static const int dpi = [] {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    const int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) DeleteDC(dc);
    return v > 0 ? v : 96;
  }();
  return dpi;
}

// Pixels and 0.01 mm of an EMF's reference device along one direction.
struct DeviceScale {
  // Both zero means that the scale is unknown; callers test for that before dividing.
  int Pixels = 0, HundredthMm = 0;
};
DeviceScale ScaleOf(HENHMETAFILE H, bool Horz) {
  ENHMETAHEADER h;
  if (!H || GetEnhMetaFileHeader(H, sizeof h, &h) != sizeof h) return {};
  const int px = Horz ? h.szlDevice.cx : h.szlDevice.cy, mm = Horz ? h.szlMillimeters.cx : h.szlMillimeters.cy;
  if (px <= 0 || mm <= 0) return {};
  // The header gives whole millimetres; times 100 they match the unit of the stored sizes. A
  // device of 1920 pixels and 508 mm yields 1920 and 50800.
  return {px, mm * 100};
}
}  // namespace

// The image owns the EMF and the palette, which go when the last picture sharing it lets go.
TMetafileImage::~TMetafileImage() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  if (FPalette) DeleteObject(FPalette);
}

TMetafileEn::TMetafileEn() { NewImage(); }

TMetafileEn::~TMetafileEn() = default;

void TMetafileEn::NewImage() { FImage = std::make_shared<TMetafileImage>(); }

void TMetafileEn::Clear() {
  NewImage();
  Changed(this);
}

// A sole owner returns at once. Otherwise the copy is finished before FImage is replaced, so a
// failed EMF copy raises and leaves this picture as it was. The palette is not copied, because
// GetPalette builds one on demand.
void TMetafileEn::UniqueImage() {
  if (!FImage) return NewImage();
  if (FImage.use_count() == 1) return;
  auto mine = std::make_shared<TMetafileImage>();
  if (FImage->FHandle) {
    mine->FHandle = CopyEnhMetaFileW(FImage->FHandle, nullptr);
    if (!mine->FHandle) throw EOutOfResources(u"Out of system resources");
  }
  mine->FWidth = FImage->FWidth;
  mine->FHeight = FImage->FHeight;
  mine->FInch = FImage->FInch;
  mine->FTempWidth = FImage->FTempWidth;
  mine->FTempHeight = FImage->FTempHeight;
  FImage = std::move(mine);
}

void TMetafileEn::Assign(TPersistent* Source) {
  if (!Source) {
    NewImage();
    FEnhanced = true;
    Changed(this);
    return;
  }
  if (auto* other = dynamic_cast<TMetafileEn*>(Source)) {
    if (other == this) return;
    // The palettes are compared across the switch of images: the modified flag is set only when
    // the new picture has a palette and it is a different handle.
    const HPALETTE before = GetPalette();
    FImage = other->FImage;
    FEnhanced = other->FEnhanced;
    const HPALETTE after = GetPalette();
    SetPaletteModified(after != before && after);
    Changed(this);
    return;
  }
  if (auto* framework = dynamic_cast<TMetafile*>(Source)) {
    // The platform picture has no image that could be shared here, so it travels in its file form
    // through memory. The stream must be rewound, as saving leaves it at its end.
    TMemoryStream s;
    framework->SaveToStream(&s);
    s.SetPosition(0);
    LoadFromStream(&s);
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafileEn::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!ACanvas || !GetHandle()) return;
  HDC dc = ACanvas->GetHandle();
  HPALETTE pal = GetPalette(), old = nullptr;
  // The palette is realised before the records are played, and the previous one is selected back
  // afterwards so the canvas's context does not keep this picture's.
  if (pal) {
    old = SelectPalette(dc, pal, TRUE_);
    RealizePalette(dc);
  }
  ACanvas->Changing();
  const RECT r(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  PlayEnhMetaFile(dc, GetHandle(), &r);
  ACanvas->Changed();
  if (pal) SelectPalette(dc, old, TRUE_);
}

int TMetafileEn::GetWidth() const {
  // With an inch value, 5080 units at 96 dots per inch give 5080 x 96 / 2540 = 192 pixels.
  if (GetInch()) return MulDiv(GetMMWidth(), ScreenPixelsPerInch(), kHundredthMmPerInch);
  if (!GetHandle()) return FImage->FTempWidth;
  const DeviceScale s = ScaleOf(GetHandle(), true);
  // On a device of 1920 pixels and 508 mm, 5080 units give 5080 x 1920 / 50800 = 192. An
  // unreadable scale gives 0.
  return s.HundredthMm ? MulDiv(GetMMWidth(), s.Pixels, s.HundredthMm) : 0;
}

int TMetafileEn::GetHeight() const {
  if (GetInch()) return MulDiv(GetMMHeight(), ScreenPixelsPerInch(), kHundredthMmPerInch);
  if (!GetHandle()) return FImage->FTempHeight;
  const DeviceScale s = ScaleOf(GetHandle(), false);
  return s.HundredthMm ? MulDiv(GetMMHeight(), s.Pixels, s.HundredthMm) : 0;
}

// The reverse of GetWidth: 192 pixels at 96 dots per inch are stored as 5080 units. Without an EMF
// there is no scale yet, so the pixels are only remembered until a canvas derives its frame from
// them. With an unreadable scale the call changes nothing.
void TMetafileEn::SetWidth(int Value) {
  if (GetInch()) return SetMMWidth(MulDiv(Value, kHundredthMmPerInch, ScreenPixelsPerInch()));
  if (!GetHandle()) {
    UniqueImage();
    FImage->FTempWidth = Value;
    return Changed(this);
  }
  const DeviceScale s = ScaleOf(GetHandle(), true);
  if (s.Pixels) SetMMWidth(MulDiv(Value, s.HundredthMm, s.Pixels));
}

void TMetafileEn::SetHeight(int Value) {
  if (GetInch()) return SetMMHeight(MulDiv(Value, kHundredthMmPerInch, ScreenPixelsPerInch()));
  if (!GetHandle()) {
    UniqueImage();
    FImage->FTempHeight = Value;
    return Changed(this);
  }
  const DeviceScale s = ScaleOf(GetHandle(), false);
  if (s.Pixels) SetMMHeight(MulDiv(Value, s.HundredthMm, s.Pixels));
}

// A negative size raises before anything changes. A size in 0.01 mm takes the place of a
// remembered pixel width.
void TMetafileEn::SetMMWidth(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  FImage->FTempWidth = 0;
  if (Value == GetMMWidth()) return;
  UniqueImage();
  FImage->FWidth = Value;
  Changed(this);
}

void TMetafileEn::SetMMHeight(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  FImage->FTempHeight = 0;
  if (Value == GetMMHeight()) return;
  UniqueImage();
  FImage->FHeight = Value;
  Changed(this);
}

// The stored 0.01 mm size stays the same, but GetWidth and GetHeight may answer differently, since
// the inch value selects their conversion.
void TMetafileEn::SetInch(WORD Value) {
  if (Value == GetInch()) return;
  UniqueImage();
  FImage->FInch = Value;
  Changed(this);
}

HPALETTE TMetafileEn::GetPalette() {
  if (!GetHandle()) return nullptr;
  // Built once and kept in the image, so pictures sharing the image share the palette too; callers
  // must not delete it.
  if (FImage->FPalette) return FImage->FPalette;
  // A call without a buffer returns only the number of entries; the second call below fetches
  // them.
  UINT n = GetEnhMetaFilePaletteEntries(GetHandle(), 0, nullptr);
  if (n == UINT(-1)) return nullptr;
  if (n > 256) n &= 0xFF;
  if (n == 0) return nullptr;
  // LOGPALETTE ends in an array declared with one entry, and the others follow it directly in
  // memory, hence a raw buffer sized for all of them.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
  auto* lp = new (buf.data()) LOGPALETTE;
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  GetEnhMetaFilePaletteEntries(GetHandle(), n, lp->palPalEntry);
  FImage->FPalette = CreatePalette(lp);
  return FImage->FPalette;
}

void TMetafileEn::SetHandle(HENHMETAFILE Value) {
  ENHMETAHEADER h;
  // The header is checked first, so a bad handle raises with the old picture intact. Null is
  // accepted and empties the picture.
  if (Value && GetEnhMetaFileHeader(Value, sizeof h, &h) != sizeof h) throw EInvalidGraphic(u"Invalid metafile");
  UniqueImage();
  // After UniqueImage the old EMF belongs to this object alone, so deleting it does not affect
  // pictures that shared it.
  if (FImage->FHandle && FImage->FHandle != Value) DeleteEnhMetaFile(FImage->FHandle);
  if (FImage->FPalette) DeleteObject(FImage->FPalette);
  FImage->FPalette = nullptr;
  FImage->FHandle = Value;
  FImage->FTempWidth = FImage->FTempHeight = 0;
  if (Value) {
    // The header's frame is in 0.01 mm, the unit of FWidth and FHeight, so it is taken over
    // unscaled.
    FImage->FWidth = h.rclFrame.Right - h.rclFrame.Left;
    FImage->FHeight = h.rclFrame.Bottom - h.rclFrame.Top;
  }
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

// Making the image unique first leaves other pictures their EMF. The caller then owns the returned
// handle, which the image's destructor no longer sees; the stored size remains.
HENHMETAFILE TMetafileEn::ReleaseHandle() {
  UniqueImage();
  HENHMETAFILE h = FImage->FHandle;
  FImage->FHandle = nullptr;
  return h;
}

UnicodeString TMetafileEn::GetCreatedBy() const {
  if (!GetHandle()) return {};
  // An EMF description holds two texts, each ended by a NUL, with one more NUL at the end. The
  // first call asks for the length, the second fills the buffer, and the creator is what stands
  // before the first NUL.
  std::u16string d(GetEnhMetaFileDescriptionW(GetHandle(), 0, nullptr), u'\0');
  if (d.empty()) return {};
  GetEnhMetaFileDescriptionW(GetHandle(), UINT(d.size()), d.data());
  return d.substr(0, d.find(u'\0'));
}

UnicodeString TMetafileEn::GetDescription() const {
  if (!GetHandle()) return {};
  std::u16string d(GetEnhMetaFileDescriptionW(GetHandle(), 0, nullptr), u'\0');
  if (d.empty()) return {};
  GetEnhMetaFileDescriptionW(GetHandle(), UINT(d.size()), d.data());
  const size_t nul = d.find(u'\0');
  if (nul == std::u16string::npos) return {};
  // For "App", NUL, "Chart", NUL, NUL the first NUL is at 3 and the next at 9, so 9 - 3 - 1 = 5
  // characters from position 4 give "Chart".
  return d.substr(nul + 1, d.find(u'\0', nul + 1) - nul - 1);
}

// Takes ownership of Handle. Nothing of the old picture is kept, so a fresh image replaces it
// without the copy that UniqueImage might make, and pictures sharing the old image keep it.
void TMetafileEn::Adopt(HENHMETAFILE Handle, WORD Inch, int MMWidth, int MMHeight, bool Enhanced) {
  NewImage();
  FImage->FHandle = Handle;
  FImage->FInch = Inch;
  FImage->FWidth = MMWidth;
  FImage->FHeight = MMHeight;
  FEnhanced = Enhanced;
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

// The file forms are the platform picture's: its reader and writer serve
// both classes.
void TMetafileEn::LoadFromStream(TStream* Stream) {
  TMetafile reader;
  reader.LoadFromStream(Stream);
  // A failed read has raised by now, with this picture unchanged. Size and inch value are taken
  // while the reader still holds the EMF.
  const WORD inch = reader.GetInch();
  const int w = reader.GetMMWidth(), h = reader.GetMMHeight();
  const bool enhanced = reader.GetEnhanced();
  Adopt(reader.ReleaseHandle(), inch, w, h, enhanced);
}

void TMetafileEn::SaveToStream(TStream* Stream) {
  if (!GetHandle()) return;
  // The writer gets its own copy of the EMF, as this picture keeps its handle. An empty picture
  // writes nothing at all.
  HENHMETAFILE copy = CopyEnhMetaFileW(GetHandle(), nullptr);
  if (!copy) throw EOutOfResources(u"Out of system resources");
  TMetafile writer;
  writer.SetHandle(copy);
  writer.SetMMWidth(GetMMWidth());
  writer.SetMMHeight(GetMMHeight());
  writer.SetInch(GetInch());
  writer.SetEnhanced(FEnhanced);
  writer.SaveToStream(Stream);
}

void TMetafileEn::SaveToFile(const UnicodeString& FileName) { TMetafile::SaveToFileAs(this, FEnhanced, FileName); }

void TMetafileEn::ReadData(TStream* Stream) {
  // The platform class handles the form data's framing and calls back into this object to load or
  // clear it.
  TMetafile::ReadFormData(
      Stream, [this](TStream* s) { LoadFromStream(s); }, [this] { Clear(); });
}

void TMetafileEn::WriteData(TStream* Stream) {
  TMetafile::WriteFormData(Stream, [this](TStream* s) { SaveToStream(s); });
}

void TMetafileEn::LoadFromClipboardFormat(UINT, std::span<const BYTE>) {
  // The clipboard's blocks for CF_ENHMETAFILE hold the EMF byte image.
  HENHMETAFILE m = nullptr;
  // Both parameters are ignored and the clipboard is read directly. A failure at any step leaves m
  // null, and the exception is raised only after the clipboard has been closed again.
  if (OpenClipboard(nullptr)) {
    if (HANDLE block = GetClipboardData(CF_ENHMETAFILE)) {
      const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
      if (bytes) m = SetEnhMetaFileBits(UINT(GlobalSize(block)), bytes);
      GlobalUnlock(block);
    }
    CloseClipboard();
  }
  if (!m) throw EInvalidGraphic(u"Unsupported clipboard format");
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(m, sizeof h, &h);
  // An inch value of 0 makes the pixel size follow the EMF's own device scale.
  Adopt(m, 0, h.rclFrame.Right - h.rclFrame.Left, h.rclFrame.Bottom - h.rclFrame.Top, true);
}

void TMetafileEn::SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) {
  if (!GetHandle()) return;
  Format = CF_ENHMETAFILE;
  // The first call only returns the byte count. For an empty picture neither Format nor Data is
  // touched.
  Data.resize(GetEnhMetaFileBits(GetHandle(), 0, nullptr));
  GetEnhMetaFileBits(GetHandle(), UINT(Data.size()), Data.data());
}

// ---- TMetafileCanvasEn ----------------------------------------------------------------

TMetafileCanvasEn::TMetafileCanvasEn(TMetafileEn* AMetafile, HDC ReferenceDevice)
    : TMetafileCanvasEn(AMetafile, ReferenceDevice, AMetafile ? AMetafile->GetCreatedBy() : UnicodeString(),
                        AMetafile ? AMetafile->GetDescription() : UnicodeString()) {}

TMetafileCanvasEn::TMetafileCanvasEn(TMetafileEn* AMetafile, HDC ReferenceDevice, const UnicodeString& CreatedBy,
                                     const UnicodeString& Description)
    : FMetafile(AMetafile) {
  if (!FMetafile) throw EInvalidGraphicOperation(u"Metafile canvas without metafile");
  HDC screen = ReferenceDevice ? nullptr : CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC ref = ReferenceDevice ? ReferenceDevice : screen;
  // The frame: the picture's size in 0.01 mm, else its pixel size on the
  // reference device, else the whole device.
  auto frameSide = [&](int mm, int pixels, int sizeIndex, int resIndex, int dpiIndex) {
    if (mm) return mm;
    const int size = GetDeviceCaps(ref, sizeIndex) * 100, res = GetDeviceCaps(ref, resIndex);
    // On a device of 508 mm and 1920 pixels, 192 pixels give 192 x 50800 / 1920 = 5080 units, and
    // 0 pixels give the full 50800. A device that reports no size is converted by its dots per
    // inch instead.
    if (size > 0 && res > 0) return pixels ? MulDiv(pixels, size, res) : size;
    const int dpi = GetDeviceCaps(ref, dpiIndex);
    return MulDiv(pixels, kHundredthMmPerInch, dpi > 0 ? dpi : 96);
  };
  const int w = frameSide(FMetafile->GetMMWidth(), FMetafile->GetWidth(), HORZSIZE, HORZRES, LOGPIXELSX);
  const int h = frameSide(FMetafile->GetMMHeight(), FMetafile->GetHeight(), VERTSIZE, VERTRES, LOGPIXELSY);
  // The new size is written straight into the image, so it must be this picture's own first.
  FMetafile->UniqueImage();
  FMetafile->FImage->FWidth = w;
  FMetafile->FImage->FHeight = h;
  std::u16string description;
  // Builds the form that GetCreatedBy and GetDescription take apart: creator, NUL, description,
  // NUL, NUL. With both empty, no description is passed.
  if (!CreatedBy.empty() || !Description.empty()) description = CreatedBy + u'\0' + Description + u'\0' + u'\0';
  const RECT frame(0, 0, w, h);
  FDC = CreateEnhMetaFileW(ref, nullptr, &frame, description.empty() ? nullptr : description.c_str());
  // The screen context serves only as the reference for creating the recording, and it is deleted
  // before the failure test so that both outcomes free it.
  if (screen) DeleteDC(screen);
  if (!FDC) throw EOutOfResources(u"Out of system resources");
  SetHandle(FDC);
}

// The metafile receives the drawing only here, so it must outlive the canvas, and the canvas must
// be destroyed before the picture is used. The canvas lets go of the context first, because
// closing the recording ends it. SetHandle then takes the size from the recorded header; if
// closing fails, the metafile keeps its former EMF.
TMetafileCanvasEn::~TMetafileCanvasEn() {
  SetHandle(nullptr);
  HENHMETAFILE picture = CloseEnhMetaFile(FDC);
  if (picture) FMetafile->SetHandle(picture);
}

}  // namespace velt
