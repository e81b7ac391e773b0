#include "platform/graphics/Metafile.h"

#include "platform/gdi/Gdi.h"

namespace plat {

namespace {

// Pixels per inch of the screen, horizontally or vertically.
int ScreenDpi(int index) {
  HDC dc = CreateCompatibleDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, index) : 96;
  if (dc) DeleteDC(dc);
  return dpi > 0 ? dpi : 96;
}

constexpr int kHundredthMmPerInch = 2540;

}  // namespace

TMetafile::TMetafile() = default;

TMetafile::~TMetafile() { Clear(); }

void TMetafile::Clear() {
  if (FHandle) DeleteEnhMetaFile(FHandle);
  FHandle = nullptr;
}

void TMetafile::ReadFrame() {
  ENHMETAHEADER header;
  if (FHandle && GetEnhMetaFileHeader(FHandle, sizeof header, &header) == sizeof header) {
    FMMWidth = header.rclFrame.Right - header.rclFrame.Left;
    FMMHeight = header.rclFrame.Bottom - header.rclFrame.Top;
  }
}

void TMetafile::SetHandle(HENHMETAFILE Value) {
  if (Value == FHandle) return;
  Clear();
  FHandle = Value;
  ReadFrame();
  Changed(this);
}

HENHMETAFILE TMetafile::ReleaseHandle() {
  HENHMETAFILE h = FHandle;
  FHandle = nullptr;
  Changed(this);
  return h;
}

int TMetafile::GetWidth() const { return MulDiv(FMMWidth, ScreenDpi(LOGPIXELSX), kHundredthMmPerInch); }
int TMetafile::GetHeight() const { return MulDiv(FMMHeight, ScreenDpi(LOGPIXELSY), kHundredthMmPerInch); }

void TMetafile::SetWidth(int Value) { SetMMWidth(MulDiv(Value, kHundredthMmPerInch, ScreenDpi(LOGPIXELSX))); }
void TMetafile::SetHeight(int Value) { SetMMHeight(MulDiv(Value, kHundredthMmPerInch, ScreenDpi(LOGPIXELSY))); }

void TMetafile::SetMMWidth(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  if (Value == FMMWidth) return;
  FMMWidth = Value;
  Changed(this);
}

void TMetafile::SetMMHeight(int Value) {
  if (Value < 0) throw EInvalidGraphicOperation(u"Invalid metafile size");
  if (Value == FMMHeight) return;
  FMMHeight = Value;
  Changed(this);
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (!FHandle || !ACanvas) return;
  ACanvas->Changing();
  PlayEnhMetaFile(ACanvas->GetHandle(), FHandle, &Rect);
  ACanvas->Changed();
}

void TMetafile::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    FMMWidth = FMMHeight = 0;
    Changed(this);
    return;
  }
  auto* other = dynamic_cast<TMetafile*>(Source);
  if (!other) {
    TGraphic::Assign(Source);
    return;
  }
  if (other == this) return;
  HENHMETAFILE copy = other->FHandle ? CopyEnhMetaFileW(other->FHandle, nullptr) : nullptr;
  if (other->FHandle && !copy) throw EOutOfResources(u"Out of system resources");
  Clear();
  FHandle = copy;
  FMMWidth = other->FMMWidth;
  FMMHeight = other->FMMHeight;
  FCreatedBy = other->FCreatedBy;
  FDescription = other->FDescription;
  Changed(this);
}

void TMetafile::LoadFromStream(TStream*) {
  throw EInvalidGraphicOperation(u"Metafiles cannot be read from streams yet");
}

void TMetafile::SaveToStream(TStream*) {
  throw EInvalidGraphicOperation(u"Metafiles cannot be written to streams yet");
}

// ---- TMetafileCanvas ------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice)
    : TMetafileCanvas(AMetafile, ReferenceDevice, {}, {}) {}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, HDC ReferenceDevice, const UnicodeString& CreatedBy,
                                 const UnicodeString& Description)
    : FMetafile(AMetafile) {
  if (!FMetafile) throw EInvalidGraphicOperation(u"Metafile canvas without metafile");
  std::u16string description;
  if (!CreatedBy.empty() || !Description.empty()) {
    description = CreatedBy + u'\0' + Description + u'\0' + u'\0';
    FMetafile->FCreatedBy = CreatedBy;
    FMetafile->FDescription = Description;
  }
  const bool framed = FMetafile->FMMWidth > 0 && FMetafile->FMMHeight > 0;
  const RECT frame(0, 0, FMetafile->FMMWidth, FMetafile->FMMHeight);
  HDC dc = CreateEnhMetaFileW(ReferenceDevice, nullptr, framed ? &frame : nullptr,
                              description.empty() ? nullptr : description.c_str());
  if (!dc) throw EOutOfResources(u"Out of system resources");
  ENHMETAHEADER header;
  if (FMetafile->FHandle && GetEnhMetaFileHeader(FMetafile->FHandle, sizeof header, &header) == sizeof header) {
    // Keep what the picture holds: replay it where it was recorded, in the
    // pixels of the device it was recorded for.
    const int mmx = header.szlMillimeters.cx > 0 ? header.szlMillimeters.cx * 100 : 1;
    const int mmy = header.szlMillimeters.cy > 0 ? header.szlMillimeters.cy * 100 : 1;
    const int px = header.szlMillimeters.cx > 0 ? header.szlDevice.cx : 0;
    const int py = header.szlMillimeters.cy > 0 ? header.szlDevice.cy : 0;
    const RECT where(MulDiv(header.rclFrame.Left, px, mmx), MulDiv(header.rclFrame.Top, py, mmy),
                     MulDiv(header.rclFrame.Right, px, mmx), MulDiv(header.rclFrame.Bottom, py, mmy));
    if (where.Right > where.Left && where.Bottom > where.Top) PlayEnhMetaFile(dc, FMetafile->FHandle, &where);
  }
  FDC = dc;
  SetHandle(dc);
}

TMetafileCanvas::~TMetafileCanvas() {
  SetHandle(nullptr);
  HENHMETAFILE picture = CloseEnhMetaFile(FDC);
  if (picture) FMetafile->SetHandle(picture);
}

}  // namespace plat
