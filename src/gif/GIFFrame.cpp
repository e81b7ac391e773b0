// One frame of a GIF image: pixels, bounds, colour tables and palette, its
// image block, its bitmap with the transparency mask, drawing and assignment.

#include <algorithm>
#include <cstring>

#include "gif/GIFInternal.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Metafile.h"
#include "platform/gdi/Gdi.h"

namespace velt {

using namespace gif;

namespace {
// Holds a frame as one palette index per pixel, row after row without padding, and derives its
// pictures from that. Loading, assigning, cropping and merging fill or change the indices;
// GetBitmap renders them on demand into a cached bitmap, building the transparency mask in the
// same pass, and drawing works from these two. Code that changes pixels or size has to drop both,
// since GetBitmap returns an existing bitmap without checking it. The size in the descriptor, the
// buffer and FDataSize must agree. Saving encodes the indices, not the bitmap.
constexpr int kMaxEdge = 65535;  // positions and sizes are 16-bit
}

TGIFSubImage::TGIFSubImage(TGIFImage* GIFImage)
    : TGIFItem(GIFImage),
      FColorMap(std::make_unique<TGIFLocalColorMap>(this)),
      FExtensions(std::make_unique<TGIFExtensionList>(GIFImage)) {}

// Leaves the image's list first so that it keeps no pointer to a dead frame, and destroys the
// extensions while the frame's other members still exist. FGCE is reset, not deleted.
TGIFSubImage::~TGIFSubImage() {
  if (FGIFImage && FGIFImage->GetImages()) FGIFImage->GetImages()->Remove(this);
  FExtensions->Clear();
  FExtensions.reset();
  FGCE = nullptr;
  FreeBitmap();
  FreeMask();
  if (FLocalPalette) plat::DeleteObject(FLocalPalette);
}

// Left and top survive, so a bitmap assigned afterwards lands at the frame's old position.
void TGIFSubImage::Clear() {
  FExtensions->Clear();
  FColorMap->Clear();
  FreeImage();
  DoSetBounds(GetLeft(), GetTop(), GetWidth(), 0);
  DoSetBounds(GetLeft(), GetTop(), 0, 0);
  FTransparent = false;
  FGCE = nullptr;
  FreeBitmap();
  FreeMask();
}

// ---- pixels ----

void TGIFSubImage::NewImage() {
  FreeImage();
  std::int64_t size = std::int64_t(GetWidth()) * GetHeight();
  // A frame without area keeps a null buffer and FDataSize 0; otherwise the parentheses after
  // new[] fill the buffer with index 0.
  if (size <= 0) return;
  try {
    FData.reset(new BYTE[std::size_t(size)]());
  } catch (const std::bad_alloc&) {
    Error(sBadDimension);
  }
  FDataSize = size;
}

void TGIFSubImage::FreeImage() {
  FData.reset();
  FDataSize = 0;
}

void TGIFSubImage::NeedImage() {
  if (!FData) NewImage();
  if (FDataSize == 0) Error(sEmptyImage);
}

bool TGIFSubImage::GetEmpty() const { return !FData || FDataSize == 0 || GetWidth() == 0 || GetHeight() == 0; }

// Unlike SetPixel, writing through the returned pointer leaves the cached bitmap and mask in
// place, so a writer has to see to them.
BYTE* TGIFSubImage::GetScanline(int Row) {
  NeedImage();
  if (Row < 0 || Row >= GetHeight()) Error(sBadPixelCoordinates);
  return FData.get() + std::int64_t(GetWidth()) * Row;
}

BYTE TGIFSubImage::GetPixel(int X, int Y) {
  if (X < 0 || X >= GetWidth()) Error(sBadPixelCoordinates);
  return GetScanline(Y)[X];
}

void TGIFSubImage::SetPixel(int X, int Y, BYTE Value) {
  if (X < 0 || X >= GetWidth()) Error(sBadPixelCoordinates);
  GetScanline(Y)[X] = Value;
  FreeBitmap();
  FreeMask();
}

// ---- bounds ----

TRect TGIFSubImage::GetBoundsRect() const {
  return TRect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight());
}

void TGIFSubImage::SetBoundsRect(const TRect& Rect) {
  DoSetBounds(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
}

void TGIFSubImage::SetInterlaced(bool Value) {
  FImageDescriptor.PackedFields = BYTE(Value ? FImageDescriptor.PackedFields | 0x40 : FImageDescriptor.PackedFields & ~0x40);
}

// Every edge stays within 16 bits, a frame within the bitmap limits, and the
// screen grows to cover the frame (with warnings) within the same limits.
void TGIFSubImage::DoSetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The sums are 64-bit so that large arguments cannot wrap past the test. The checks come before
  // the first assignment, and a rejected size leaves the frame as it was.
  if (ALeft < 0 || ATop < 0 || AWidth < 0 || AHeight < 0 || std::int64_t(ALeft) + AWidth > kMaxEdge ||
      std::int64_t(ATop) + AHeight > kMaxEdge)
    Error(sBadDimension);
  // An empty size is legal here, and Clear depends on it, but CheckImageDimensions rejects zero.
  if (AWidth > 0 && AHeight > 0) CheckImageDimensions(AWidth, AHeight);
  // Compared before the descriptor is overwritten; a mere move keeps the pixels, while a new size
  // replaces them with a blank buffer.
  bool resized = AWidth != GetWidth() || AHeight != GetHeight();
  if (FGIFImage) {
    int right = ALeft + AWidth, bottom = ATop + AHeight;
    int screenW = std::max(FGIFImage->GetWidth(), right), screenH = std::max(FGIFImage->GetHeight(), bottom);
    if ((right > FGIFImage->GetWidth() || bottom > FGIFImage->GetHeight()) &&
        (screenW > plat::kMaxDibSide || screenH > plat::kMaxDibSide ||
         std::int64_t(screenW) * screenH > plat::kMaxDibPixels))
      Error(sBadDimension);
  }
  FImageDescriptor.Left = WORD(ALeft);
  FImageDescriptor.Top = WORD(ATop);
  FImageDescriptor.Width = WORD(AWidth);
  FImageDescriptor.Height = WORD(AHeight);
  if (resized) {
    FreeBitmap();
    FreeMask();
    FreeImage();
    NewImage();
  }
  if (!FGIFImage) return;
  bool warned = false;
  TGIFHeader* header = FGIFImage->GetHeader();
  // With a screen 100 wide, a frame at left 80 and 50 wide makes it 130 and warns; a screen of
  // width 0 takes the frame's extent without a warning.
  if (ALeft + AWidth > header->GetWidth()) {
    if (header->GetWidth() > 0) {
      Warning(gsWarning, sBadWidth);
      warned = true;
    }
    header->SetWidth(ALeft + AWidth);
  }
  if (ATop + AHeight > header->GetHeight()) {
    if (header->GetHeight() > 0) {
      Warning(gsWarning, sBadHeight);
      warned = true;
    }
    header->SetHeight(ATop + AHeight);
  }
  if (warned) Warning(gsWarning, sScreenSizeExceeded);
}

// ---- colour tables and palette ----

TGIFColorMap* TGIFSubImage::GetActiveColorMap() const {
  // An empty local map is returned when the global one is empty too, so callers get a map in
  // either case.
  if (FColorMap->GetCount() > 0 || !FGIFImage || FGIFImage->GetGlobalColorMap()->GetCount() == 0)
    return FColorMap.get();
  return FGIFImage->GetGlobalColorMap();
}

int TGIFSubImage::GetBitsPerPixel() const { return FColorMap->GetBitsPerPixel(); }

TGIFVersion TGIFSubImage::GetVersion() const {
  TGIFVersion v = FColorMap->GetOptimized() ? gv89a : TGIFItem::GetVersion();
  for (int i = 0; i < FExtensions->Count() && v != gv89a; ++i)
    v = std::max(v, FExtensions->GetExtension(i)->GetVersion());
  return v;
}

HPALETTE TGIFSubImage::GetPalette() {
  // The rendered bitmap's palette has priority, then the handle cached in FLocalPalette. The
  // image's palette is returned without being cached, because this frame deletes whatever
  // FLocalPalette holds.
  if (FBitmap) {
    if (HPALETTE p = FBitmap->GetPalette()) return p;
  }
  if (!FLocalPalette) {
    if (FGIFImage && FGIFImage->RendersDithered()) FLocalPalette = TGIFImage::WebPalette();
    else if (FColorMap->GetCount() == 0) return FGIFImage ? FGIFImage->GetPalette() : nullptr;
    else FLocalPalette = FColorMap->ExportPalette();
  }
  return FLocalPalette;
}

void TGIFSubImage::SetPalette(HPALETTE Value) {
  // The frame takes ownership of the handle, so setting the current one again must return before
  // the delete below.
  if (Value == FLocalPalette) return;
  if (FLocalPalette) plat::DeleteObject(FLocalPalette);
  FLocalPalette = Value;
  if (FBitmap && FBitmap->GetPalette() != Value) {
    FreeBitmap();
    if (FGIFImage) {
      FGIFImage->SetPaletteModified(true);
      FGIFImage->DoChanged(this);
    }
  }
}

// ---- bitmap cache ----

void TGIFSubImage::FreeBitmap() { FBitmap.reset(); }

void TGIFSubImage::FreeMask() {
  if (FMask) plat::DeleteObject(FMask);
  FMask = nullptr;
  // True means that the mask is out of date, not that the frame has one; the next rendering of a
  // transparent frame works it out.
  FNeedMask = true;
}

void TGIFSubImage::SetHasBitmap(bool Value) {
  if (Value) GetBitmap();
  else FreeBitmap();
}

void TGIFSubImage::SetBitmap(TBitmap* Value) {
  FreeBitmap();
  if (Value) Assign(Value);
}

bool TGIFSubImage::HasMask() {
  // The mask comes out of rendering, so a cached bitmap is dropped to force a new pass. That pass
  // clears FNeedMask, which keeps a frame without transparent pixels from being rendered again at
  // each call.
  if (FNeedMask && FTransparent) {
    FreeBitmap();
    GetBitmap();
  }
  return FMask != nullptr;
}

TBitmap* TGIFSubImage::GetBitmap() {
  if (FBitmap) return FBitmap.get();
  if (GetEmpty()) return nullptr;
  auto progress = [&](plat::TProgressStage stage, BYTE percent, bool redraw) {
    if (FGIFImage) FGIFImage->DoProgress(stage, percent, redraw, sProgressRendering);
  };
  progress(plat::psStarting, 0, false);
  try {
    FBitmap.reset(FGIFImage && FGIFImage->RendersDithered() ? DoGetDitherBitmap() : DoGetBitmap());
  } catch (...) {
    progress(plat::psEnding, 0, FGIFImage && FGIFImage->GetPaletteModified());
    throw;
  }
  bool modified = FGIFImage && FGIFImage->GetPaletteModified();
  progress(plat::psEnding, 100, modified);
  if (modified) FGIFImage->DoChanged(this);
  return FBitmap.get();
}

TBitmap* TGIFSubImage::DoGetBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  const int w = GetWidth(), h = GetHeight();
  HPALETTE palette = GetPalette();
  {
    // The inner scope matters: the writer gives its rows to the bitmap in its destructor, which
    // has to run before the release.
    TDIBWriter writer(bitmap.get(), plat::pf8bit, w, h, palette);
    bool wantMask = FNeedMask && FTransparent;
    FNeedMask = false;
    BYTE transparentIndex = FGCE ? FGCE->GetTransparentColorIndex() : 0;
    // Mask rows are padded to 16 bits, as CreateBitmap expects: 17 pixels take (32 >> 4) * 2 = 4
    // bytes.
    const std::int64_t maskStride = ((w + 15) >> 4) * 2;
    std::vector<BYTE> mask;
    if (wantMask) mask.assign(std::size_t(maskStride * h), 0);
    bool anyTransparent = false;
    for (int row = 0; row < h; ++row) {
      if ((row & 31) == 0 && FGIFImage)
        FGIFImage->DoProgress(plat::psRunning, BYTE(plat::MulDiv(row, 100, h)), false, sProgressRendering);
      const BYTE* src = FData.get() + std::int64_t(row) * w;
      std::memcpy(writer.ScanLine(row), src, std::size_t(w));
      if (!wantMask) continue;
      BYTE* m = mask.data() + maskStride * row;
      for (int x = 0; x < w; ++x)
        if (src[x] == transparentIndex) {
          // The leftmost pixel is the highest bit, and a set bit means transparent: column 10 sets
          // 0x80 >> 2 = 0x20 in byte 1.
          m[x >> 3] |= BYTE(0x80 >> (x & 7));
          anyTransparent = true;
        }
    }
    // Without a transparent pixel no mask is made, and StretchDraw then takes its plain opaque
    // path.
    if (wantMask && anyTransparent) {
      if (FMask) plat::DeleteObject(FMask);
      FMask = plat::CreateBitmap(w, h, 1, 1, mask.data());
    }
  }
  return bitmap.release();
}

// Works as DoGetBitmap does, but sends each opaque pixel's colour through an error-diffusing
// ditherer and stores the index it returns.
TBitmap* TGIFSubImage::DoGetDitherBitmap() {
  auto bitmap = std::make_unique<TBitmap>();
  const int w = GetWidth(), h = GetHeight();
  HPALETTE palette = GetPalette();
  TGIFColorMap* map = GetActiveColorMap();
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer ditherer(w, &lookup);
  {
    TDIBWriter writer(bitmap.get(), plat::pf8bit, w, h, palette);
    const bool wantMask = FNeedMask && FTransparent;
    FNeedMask = false;
    const BYTE transparentIndex = FGCE ? FGCE->GetTransparentColorIndex() : 0;
    // Transparent pixels carry the web index of the transparent colour.
    BYTE fill = 0;
    if (wantMask && transparentIndex < map->GetCount()) {
      const TGIFColor c = map->GetColor(transparentIndex);
      BYTE r, g, b;
      fill = lookup.Lookup(c.Red, c.Green, c.Blue, r, g, b);
    }
    const std::int64_t maskStride = ((w + 15) >> 4) * 2;
    std::vector<BYTE> mask;
    if (wantMask) mask.assign(std::size_t(maskStride * h), 0);
    bool anyTransparent = false;
    for (int row = 0; row < h; ++row) {
      if ((row & 31) == 0 && FGIFImage)
        FGIFImage->DoProgress(plat::psRunning, BYTE(plat::MulDiv(row, 100, h)), false, sProgressRendering);
      const BYTE* src = FData.get() + std::int64_t(row) * w;
      BYTE* dst = writer.ScanLine(row);
      // The whole row is filled first because the loop below skips transparent pixels without
      // writing them.
      if (wantMask) std::memset(dst, fill, std::size_t(w));
      BYTE* m = wantMask ? mask.data() + maskStride * row : nullptr;
      // The ditherer owns the column and may run either way, so the row ends when it leaves the
      // range on either side. Each pass must therefore advance it by Dither or Skip.
      while (ditherer.Column() >= 0 && ditherer.Column() < w) {
        const int x = ditherer.Column();
        const BYTE index = src[x];
        if (wantMask && index == transparentIndex) {
          // The bit of column x, whichever way the row runs.
          m[x >> 3] |= BYTE(0x80 >> (x & 7));
          anyTransparent = true;
          ditherer.Skip();
          continue;
        }
        const TGIFColor c = index < map->GetCount() ? map->GetColor(index) : TGIFColor{0, 0, 0};
        BYTE r, g, b;
        dst[x] = ditherer.Dither(c.Red, c.Green, c.Blue, r, g, b);
      }
      // Puts the column back into range; without it the next row's loop would not start.
      ditherer.NextLine();
    }
    if (wantMask && anyTransparent) {
      if (FMask) plat::DeleteObject(FMask);
      FMask = plat::CreateBitmap(w, h, 1, 1, mask.data());
    }
  }
  return bitmap.release();
}

// ---- stream ----

void TGIFSubImage::LoadFromStream(TStream* Stream) {
  Clear();
  // Extensions precede the image in a GIF stream and have to be read first, as Decompress looks at
  // FGCE and FTransparent.
  FExtensions->LoadFromStream(Stream, this);
  // One byte is read ahead and put back. End of data, the trailer ';' or a zero byte means that no
  // image follows, and the frame stays empty with just its extensions.
  int b = ReadByteOrEOF(Stream);
  if (b < 0) return;
  Stream->Seek(-1, plat::soCurrent);
  if (b == ';' || b == 0) return;
  TImageDescriptor d;
  ReadCheck(Stream, &d, sizeof(d));
  // A zero width or height makes both sizes come from the screen; if the screen has no area
  // either, the frame stays without pixels.
  if (d.Width == 0 || d.Height == 0) {
    d.Width = WORD(FGIFImage ? FGIFImage->GetWidth() : 0);
    d.Height = WORD(FGIFImage ? FGIFImage->GetHeight() : 0);
    Warning(gsWarning, sScreenSizeExceeded);
  }
  if (d.PackedFields & 0x80) {
    // The low three bits encode the table size as a power of two: 0 gives 2 colours, 7 gives 256.
    int count = 2 << (d.PackedFields & 7);
    if (count < 2 || count > 256) Error(sImageBadColorSize);
    FColorMap->LoadFromStream(Stream, count);
  }
  if (d.Width > 0 && d.Height > 0) {
    CheckImageDimensions(d.Width, d.Height);
    // The pixels are claimed from the image before DoSetBounds allocates them.
    if (FGIFImage) FGIFImage->ClaimPixels(std::int64_t(d.Width) * d.Height);
  }
  // Just these two fields are copied. Storing the size here as well would make DoSetBounds see no
  // change and allocate no buffer.
  FImageDescriptor.Separator = d.Separator;
  FImageDescriptor.PackedFields = d.PackedFields;
  DoSetBounds(d.Left, d.Top, d.Width, d.Height);
  Decompress(Stream);
  if (GIFImageRenderOnLoad) GetBitmap();
}

void TGIFSubImage::Decompress(TStream* Stream) {
  // Pixels that the data does not reach then stay transparent instead of showing index 0.
  if (FData && FTransparent && FGCE) std::memset(FData.get(), FGCE->GetTransparentColorIndex(), std::size_t(FDataSize));
  DecodeLZW(Stream, FData.get(), FData ? GetWidth() : 0, FData ? GetHeight() : 0, GetInterlaced(),
            [this](const char* m) { Warning(gsWarning, m); });
}

void TGIFSubImage::Prepare() {
  BYTE pf = FImageDescriptor.PackedFields;
  if (FColorMap->GetCount() > 0) {
    // The interlace flag stays with a local table.
    pf = BYTE(0x80 | (pf & 0x40) | (FColorMap->GetOptimized() ? 0x20 : 0) | (GetColorResolution() & 7));
  } else {
    // Without a local table the table flag, the sort flag and the size bits are cleared, while the
    // interlace flag stays.
    pf &= 0x58;
  }
  FImageDescriptor.PackedFields = pf;
}

void TGIFSubImage::Compress(TStream* Stream) {
  int bpp, maxColor;
  if (FColorMap->GetCount() == 0) {
    bpp = FGIFImage ? FGIFImage->GetBitsPerPixel() : 8;
    maxColor = 1 << std::clamp(bpp, 0, 8);
  } else {
    maxColor = FColorMap->GetCount();
    bpp = FColorMap->GetBitsPerPixel();
  }
  bool rle = FGIFImage && FGIFImage->GetCompression() == gcRLE;
  (rle ? EncodeRLE : EncodeLZW)(Stream, bpp, maxColor, FData.get(), GetInterlaced(), GetHeight(), GetWidth());
}

// The order is that of the format: extensions, descriptor, local table, data. An empty frame
// writes its extensions alone. Prepare has to run before the descriptor is written.
void TGIFSubImage::SaveToStream(TStream* Stream) {
  FExtensions->SaveToStream(Stream);
  if (GetEmpty()) return;
  Prepare();
  FImageDescriptor.Separator = ',';
  Stream->WriteBuffer(&FImageDescriptor, sizeof(FImageDescriptor));
  FColorMap->SaveToStream(Stream);
  Compress(Stream);
}

// ---- drawing ----

TRect TGIFSubImage::ScaleRect(const TRect& DestRect) const {
  int iw = FGIFImage ? FGIFImage->GetWidth() : 0;
  int ih = FGIFImage ? FGIFImage->GetHeight() : 0;
  // A screen of size 0 counts as the frame's own extent.
  if (iw <= 0) iw = std::max(GetLeft() + GetWidth(), 1);
  if (ih <= 0) ih = std::max(GetTop() + GetHeight(), 1);
  int dw = DestRect.Right - DestRect.Left, dh = DestRect.Bottom - DestRect.Top;
  // Both edges are scaled from the screen rather than the width, so frames that touch still touch
  // afterwards. On a screen 100 wide drawn 200 wide, left 20 and width 50 give 40 to 140.
  return TRect(DestRect.Left + plat::MulDiv(GetLeft(), dw, iw), DestRect.Top + plat::MulDiv(GetTop(), dh, ih),
               DestRect.Left + plat::MulDiv(GetLeft() + GetWidth(), dw, iw),
               DestRect.Top + plat::MulDiv(GetTop() + GetHeight(), dh, ih));
}

void TGIFSubImage::Draw(TCanvas* ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  // A tiled Rect goes on unscaled, because StretchDraw adds the frame's position itself and draws
  // the tiles at original size.
  if (DoTile) StretchDraw(ACanvas, Rect, DoTransparent, DoTile);
  else StretchDraw(ACanvas, ScaleRect(Rect), DoTransparent, DoTile);
}

// Needs FBitmap to exist, as StretchDraw ensures. Set mask bits keep the destination, clear ones
// take the frame.
void TGIFSubImage::TransparentBlt(TCanvas* ACanvas, const TRect& Dest, const TRect& Source, HBITMAP Mask) {
  using namespace plat;
  HDC dst = ACanvas->GetHandle();
  HDC src = FBitmap->GetCanvas()->GetHandle();
  const int w = Source.Width(), h = Source.Height();
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, Mask);
  // MaskBlt cannot stretch, so it is tried only at equal size; if it fails, the blits below take
  // over as well.
  bool done = Dest.Width() == w && Dest.Height() == h &&
              MaskBlt(dst, Dest.Left, Dest.Top, w, h, src, Source.Left, Source.Top, Mask, Source.Left, Source.Top,
                      MAKEROP4(DSTCOPY, SRCCOPY));
  if (!done) {
    // Two blits: the inverted mask blackens the transparent pixels of a copy,
    // the mask clears the opaque ones on the destination, and OR joins them.
    HDC copyDC = CreateCompatibleDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(src, w, h);
    HGDIOBJ oldCopy = SelectObject(copyDC, copy);
    HDC invDC = CreateCompatibleDC(nullptr);
    HBITMAP inv = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldInv = SelectObject(invDC, inv);
    BitBlt(invDC, 0, 0, w, h, maskDC, Source.Left, Source.Top, NOTSRCCOPY);
    BitBlt(copyDC, 0, 0, w, h, src, Source.Left, Source.Top, SRCCOPY);
    BitBlt(copyDC, 0, 0, w, h, invDC, 0, 0, SRCAND);
    // A one-bit source takes the text colour for 0 and the background colour for 1. Opaque pixels
    // thus become black and clear the destination, transparent ones become white and leave it
    // alone.
    COLORREF oldText = SetTextColor(dst, 0);
    COLORREF oldBk = SetBkColor(dst, 0xFFFFFF);
    StretchBlt(dst, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), maskDC, Source.Left, Source.Top, w, h, SRCAND);
    StretchBlt(dst, Dest.Left, Dest.Top, Dest.Width(), Dest.Height(), copyDC, 0, 0, w, h, SRCPAINT);
    SetTextColor(dst, oldText);
    SetBkColor(dst, oldBk);
    SelectObject(invDC, oldInv);
    DeleteDC(invDC);
    DeleteObject(inv);
    SelectObject(copyDC, oldCopy);
    DeleteDC(copyDC);
    DeleteObject(copy);
  }
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
}

void TGIFSubImage::StretchDraw(TCanvas* ACanvas, const TRect& Rect, bool DoTransparent, bool DoTile) {
  if (!ACanvas) return;
  // HasMask may drop and rebuild the bitmap, so it must run before the pointer is fetched.
  bool transparent = DoTransparent && FTransparent && HasMask();
  TBitmap* bitmap = GetBitmap();
  if (!bitmap) return;
  const TRect source(0, 0, GetWidth(), GetHeight());
  auto drawAt = [&](const TRect& dest) {
    if (transparent) TransparentBlt(ACanvas, dest, source, FMask);
    else ACanvas->StretchDraw(dest, bitmap);
  };
  if (!DoTile) {
    drawAt(Rect);
  } else {
    // Steps of the screen's size (never 0), only over the visible tiles.
    int stepX = std::max(FGIFImage ? FGIFImage->GetWidth() : 0, std::max(GetLeft() + GetWidth(), 1));
    int stepY = std::max(FGIFImage ? FGIFImage->GetHeight() : 0, std::max(GetTop() + GetHeight(), 1));
    TRect clip = ACanvas->GetClipRect();
    int x0 = Rect.Left + GetLeft(), y0 = Rect.Top + GetTop();
    // Skips whole steps that end before the clip: with x0 = 0, width 50, step 100 and clip left
    // 330, 280 / 100 * 100 moves the start to 200, and the first visible tile at 300 is still
    // reached.
    if (clip.Left > x0 + GetWidth()) x0 += (clip.Left - x0 - GetWidth()) / stepX * stepX;
    if (clip.Top > y0 + GetHeight()) y0 += (clip.Top - y0 - GetHeight()) / stepY * stepY;
    int right = std::min(Rect.Right, clip.Right), bottom = std::min(Rect.Bottom, clip.Bottom);
    for (int x = x0; x < right; x += stepX)
      for (int y = y0; y < bottom; y += stepY) drawAt(TRect(x, y, x + GetWidth(), y + GetHeight()));
  }
  if (transparent) ACanvas->Changed();
}

// ---- assignment ----

void TGIFSubImage::Assign(TPersistent* Source) {
  // Clear would otherwise destroy the source before it is copied.
  if (Source == this) return;
  if (!Source) {
    Clear();
    return;
  }
  if (auto* s = dynamic_cast<TGIFSubImage*>(Source)) {
    Clear();
    if (s->GetEmpty()) return;
    // Copied whole, position and size included, without growing the screen as DoSetBounds would.
    // NewImage then takes the size from it, so this order matters.
    FImageDescriptor = s->FImageDescriptor;
    FTransparent = s->FTransparent;
    NewImage();
    std::memcpy(FData.get(), s->FData.get(), std::size_t(FDataSize));
    FColorMap->Assign(s->FColorMap.get());
    CopyExtensions(s->FExtensions.get(), this);
    // The bitmap is copied but not the mask. FNeedMask is still true after Clear, so HasMask
    // builds this frame's own mask when drawing needs it.
    if (s->FBitmap) {
      FBitmap = std::make_unique<TBitmap>();
      FBitmap->Assign(s->FBitmap.get());
    }
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    AssignFromBitmap(b);
    return;
  }
  if (auto* p = dynamic_cast<plat::TPicture*>(Source)) {
    Assign(p->GetGraphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    AssignFromGraphic(g);
    return;
  }
  TGIFItem::Assign(Source);
}

void TGIFSubImage::AssignFromGraphic(TGraphic* Source) {
  Clear();
  if (Source->GetEmpty()) return;
  if (auto* icon = dynamic_cast<plat::TIcon*>(Source)) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(plat::pf24bit);
    bitmap.SetSize(icon->GetWidth(), icon->GetHeight());
    bitmap.GetCanvas()->Draw(0, 0, icon);
    AssignFromBitmap(&bitmap);
    std::vector<BYTE> mask = icon->GetShownMask();
    if (std::int64_t(mask.size()) == FDataSize) ImportMask(mask);
    return;
  }
  if (auto* metafile = dynamic_cast<plat::TMetafile*>(Source)) {
    AssignFromMetafile(metafile);
    return;
  }
  TBitmap bitmap;
  bitmap.Assign(Source);
  AssignFromBitmap(&bitmap);
}

// A metafile is drawn at its size; where it draws nothing is transparent:
// drawn on white and on black, the two pictures differ exactly there.
void TGIFSubImage::AssignFromMetafile(plat::TMetafile* Source) {
  const int w = Source->GetWidth(), h = Source->GetHeight();
  CheckImageDimensions(w, h, FGIFImage ? GIFImageMaxPixels : 0);
  auto drawOn = [&](TColor background) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(plat::pf24bit);
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(background);
    b->GetCanvas()->FillRect(TRect(0, 0, w, h));
    b->GetCanvas()->Draw(0, 0, Source);
    return b;
  };
  std::unique_ptr<TBitmap> onWhite = drawOn(plat::clWhite), onBlack = drawOn(plat::clBlack);
  // AssignFromBitmap converts a copy, so onWhite keeps its 24-bit pixels for the XOR below.
  AssignFromBitmap(onWhite.get());
  // The XOR leaves 0 where both pictures agree and 0xFF bytes where nothing was drawn, white
  // against black. One non-zero byte is enough to count the pixel as transparent.
  plat::BitBlt(onBlack->GetCanvas()->GetHandle(), 0, 0, w, h, onWhite->GetCanvas()->GetHandle(), 0, 0,
               plat::SRCINVERT);
  std::vector<BYTE> mask(std::size_t(std::int64_t(w) * h));
  for (int y = 0; y < h; ++y) {
    const BYTE* row = onBlack->ScanLine(y);
    for (int x = 0; x < w; ++x)
      mask[std::size_t(std::int64_t(y) * w + x)] = BYTE(row[3 * x] | row[3 * x + 1] | row[3 * x + 2]);
  }
  if (std::int64_t(mask.size()) == FDataSize) ImportMask(mask);
}

void TGIFSubImage::ImportMask(const std::vector<BYTE>& Mask) {
  // Transparency needs an unused index, so a full table of 256 colours leaves the frame opaque.
  if (FColorMap->GetCount() == 0 || FColorMap->GetCount() >= 256 || !FData) return;
  const int index = FColorMap->Add(TGIFColor{0, 0, 0});
  bool any = false;
  for (std::int64_t i = 0; i < FDataSize && i < std::int64_t(Mask.size()); ++i)
    if (Mask[std::size_t(i)]) {
      FData[std::size_t(i)] = BYTE(index);
      any = true;
    }
  if (!any) {
    FColorMap->Delete(index);
    return;
  }
  // FGCE is used right after this, so creating or adding the extension has to set it.
  if (!FGCE) FExtensions->Add(new TGIFGraphicControlExtension(this));
  FGCE->SetTransparent(true);
  FGCE->SetTransparentColorIndex(index);
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::AssignFromBitmap(TBitmap* Source) {
  Clear();
  if (Source->GetEmpty()) return;
  const int w = Source->GetWidth(), h = Source->GetHeight();
  CheckImageDimensions(w, h);
  DoSetBounds(GetLeft(), GetTop(), w, h);
  auto work = std::make_unique<TBitmap>();
  work->Assign(Source);
  plat::TPixelFormat format = SafeGetPixelFormat(work.get());
  bool reduced = false;
  if (format != plat::pf1bit && format != plat::pf4bit && format != plat::pf8bit) {
    // True colour becomes 8 bits by the image's reduction (a copy is reduced:
    // the caller's bitmap stays as it is).
    work = ReduceColors(work.get(), FGIFImage ? FGIFImage->GetColorReduction() : GIFImageDefaultColorReduction,
                        FGIFImage ? FGIFImage->GetDitherMode() : GIFImageDefaultDitherMode,
                        FGIFImage ? FGIFImage->GetReductionBits() : GIFImageDefaultColorReductionBits, nullptr);
    format = SafeGetPixelFormat(work.get());
    if (format != plat::pf8bit) format = plat::pf24bit;
    reduced = format == plat::pf8bit;
  }
  NeedImage();
  auto progress = [&](plat::TProgressStage stage, BYTE percent) {
    if (FGIFImage) FGIFImage->DoProgress(stage, percent, false, sProgressConverting);
  };
  progress(plat::psStarting, 0);
  TDIBReader reader(work.get(), format);
  if (format == plat::pf8bit) {
    std::vector<plat::TRGBQuad> table = work->GetColorTable();
    if (reduced) {
      // A reduction's table is padded to 256 entries: keep those in use.
      int used = 0;
      // The highest index found decides: 99 as the largest keeps 100 entries. The slots freed this
      // way let ImportMask add its transparent colour.
      for (int row = 0; row < h; ++row) {
        const BYTE* p = reader.ScanLine(row);
        for (int x = 0; x < w; ++x) used = std::max(used, int(p[x]) + 1);
      }
      table.resize(std::min(table.size(), std::size_t(used)));
    }
    FColorMap->ImportColorTable(table.data(), int(table.size()));
  } else if (format != plat::pf24bit) {
    FColorMap->ImportPalette(work->GetPalette());
  }
  // The last colours are remembered with their indices, so runs and small repeats avoid a search
  // of the table for each pixel.
  BYTE ringR[8] = {}, ringG[8] = {}, ringB[8] = {}, ringIndex[8] = {};
  bool ringUsed[8] = {};
  int ringLast = 0;
  for (int row = 0; row < h; ++row) {
    if ((row & 31) == 0) progress(plat::psRunning, BYTE(plat::MulDiv(row, 100, h)));
    const BYTE* src = reader.ScanLine(row);
    BYTE* dst = FData.get() + std::int64_t(row) * w;
    switch (format) {
      case plat::pf8bit:
        std::memcpy(dst, src, std::size_t(w));
        break;
      case plat::pf4bit:
        for (int x = 0; x < w; ++x) dst[x] = BYTE((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
        break;
      case plat::pf1bit:
        // The highest bit is the leftmost pixel: column 10 is read from byte 1, shifted right by
        // 5.
        for (int x = 0; x < w; ++x) dst[x] = BYTE((src[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      default:
        for (int x = 0; x < w; ++x) {
          BYTE b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
          int hit = -1;
          for (int k = 0, i = ringLast; k < 8; ++k, i = (i + 7) % 8)
            if (ringUsed[i] && ringR[i] == r && ringG[i] == g && ringB[i] == b) {
              hit = i;
              break;
            }
          if (hit < 0) {
            hit = (ringLast + 1) % 8;
            ringUsed[hit] = true;
            ringR[hit] = r;
            ringG[hit] = g;
            ringB[hit] = b;
            ringIndex[hit] = BYTE(FColorMap->AddUnique(TGIFColor{r, g, b}));
          }
          ringLast = hit;
          dst[x] = ringIndex[hit];
        }
        break;
    }
  }
  progress(plat::psEnding, 100);
  // An indexed copy already matches the pixels and saves a rendering. A 24-bit one is left out, so
  // GetBitmap later renders 8 bits from the indices.
  if (format != plat::pf24bit) FBitmap = std::move(work);
}

void TGIFSubImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(GetBitmap());
    return;
  }
  TGIFItem::AssignTo(Dest);
}

// Trims the fully transparent border. The position moves along, so the visible part stays where it
// was on the screen.
void TGIFSubImage::Crop() {
  if (GetEmpty() || !GetTransparent() || !FGCE || !FData) return;
  const BYTE t = FGCE->GetTransparentColorIndex();
  const int w = GetWidth(), h = GetHeight();
  auto at = [&](int x, int y) { return FData[std::size_t(std::int64_t(y) * w + x)]; };
  auto columnClear = [&](int x) {
    for (int y = 0; y < h; ++y)
      if (at(x, y) != t) return false;
    return true;
  };
  int left = 0, right = w;
  while (left < right && columnClear(left)) ++left;
  while (right > left && columnClear(right - 1)) --right;
  auto rowClear = [&](int y) {
    for (int x = left; x < right; ++x)
      if (at(x, y) != t) return false;
    return true;
  };
  int top = 0, bottom = h;
  if (left < right) {
    while (top < bottom && rowClear(top)) ++top;
    while (bottom > top && rowClear(bottom - 1)) --bottom;
  }
  if (left >= right || top >= bottom) {
    Clear();
    return;
  }
  if (left == 0 && top == 0 && right == w && bottom == h) return;
  const int nw = right - left, nh = bottom - top;
  auto data = std::make_unique<BYTE[]>(std::size_t(std::int64_t(nw) * nh));
  for (int y = 0; y < nh; ++y)
    std::memcpy(data.get() + std::int64_t(y) * nw, FData.get() + std::int64_t(y + top) * w + left, std::size_t(nw));
  FData = std::move(data);
  FDataSize = std::int64_t(nw) * nh;
  // The descriptor is written directly: DoSetBounds would see a new size and replace the cropped
  // pixels with a blank buffer. Left 10 with 3 columns trimmed becomes 13.
  FImageDescriptor.Left = WORD(FImageDescriptor.Left + left);
  FImageDescriptor.Top = WORD(FImageDescriptor.Top + top);
  FImageDescriptor.Width = WORD(nw);
  FImageDescriptor.Height = WORD(nh);
  FreeBitmap();
  FreeMask();
}

// Makes pixels transparent that repeat what the previous frame already shows at the same place on
// the screen.
void TGIFSubImage::Merge(TGIFSubImage* Previous) {
  if (GetEmpty() || !FData || !Previous || Previous == this || Previous->GetEmpty() || !Previous->FData) return;
  if (TGIFGraphicControlExtension* g = Previous->GetGraphicControlExtension()) {
    const TDisposalMethod d = g->GetDisposal();
    // After these disposals the previous frame's pixels are no longer on the screen, so nothing
    // could show through.
    if (d == dmBackground || d == dmPrevious) return;
  }
  const TRect a = GetBoundsRect(), b = Previous->GetBoundsRect();
  const int x0 = std::max(a.Left, b.Left), x1 = std::min(a.Right, b.Right);
  const int y0 = std::max(a.Top, b.Top), y1 = std::min(a.Bottom, b.Bottom);
  if (x0 >= x1 || y0 >= y1) return;
  TGIFGlobalColorMap* global = FGIFImage ? FGIFImage->GetGlobalColorMap() : nullptr;
  const bool wasTransparent = GetTransparent() && FGCE;
  // -1 means that no transparent index has been chosen yet; one is taken at the first match, so a
  // merge without matches adds no colour.
  int t = wasTransparent ? FGCE->GetTransparentColorIndex() : -1;
  if (!wasTransparent) {
    TGIFColorMap* grow = FColorMap->GetCount() > 0 ? FColorMap.get()
                         : global && global->GetCount() > 0 ? static_cast<TGIFColorMap*>(global)
                                                            : nullptr;
    // A frame without transparency may need a new table entry, so it gives up when there is no
    // table or no free slot.
    if (!grow || grow->GetCount() >= 256) return;
  }
  TGIFColorMap* mine = GetActiveColorMap();
  TGIFColorMap* theirs = Previous->GetActiveColorMap();
  const bool sameTable = mine == theirs;
  const int prevT = Previous->GetTransparent() && Previous->GetGraphicControlExtension()
                        ? Previous->GetGraphicControlExtension()->GetTransparentColorIndex()
                        : -1;
  // The frame's own indices: a borrowed transparent index must be unused.
  bool used[256] = {};
  for (std::int64_t i = 0; i < FDataSize; ++i) used[FData[std::size_t(i)]] = true;
  // With the global table, the transparent index of another frame is borrowed first, which avoids
  // growing the shared table. An index this frame uses itself is passed over, or its real pixels
  // would vanish.
  auto chooseIndex = [&]() -> int {
    if (FColorMap->GetCount() == 0 && FGIFImage) {
      for (int k = 0; k < FGIFImage->GetImages()->Count(); ++k) {
        TGIFSubImage* other = FGIFImage->GetImages()->GetImage(k);
        if (other == this || !other->GetTransparent() || !other->GetGraphicControlExtension() ||
            other->GetColorMap()->GetCount() > 0)
          continue;
        const int candidate = other->GetGraphicControlExtension()->GetTransparentColorIndex();
        if (!used[candidate]) return candidate;
      }
      // global cannot be null here: an empty local map got this far because the global one has
      // colours.
      return global->Add(TGIFColor{0, 0, 0});
    }
    return FColorMap->Add(TGIFColor{0, 0, 0});
  };
  const int w = GetWidth(), pw = Previous->GetWidth();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      BYTE& p = FData[std::size_t(std::int64_t(y - a.Top) * w + (x - a.Left))];
      const BYTE q = Previous->FData[std::size_t(std::int64_t(y - b.Top) * pw + (x - b.Left))];
      // A transparent pixel of the previous frame shows something older, which this comparison
      // does not know.
      if (p == t || q == prevT) continue;
      bool same;
      // Within one table equal indices mean equal colours; entries of different tables have to be
      // compared by colour.
      if (sameTable) {
        same = p == q;
      } else {
        if (p >= mine->GetCount() || q >= theirs->GetCount()) continue;
        const TGIFColor c1 = mine->GetColor(p), c2 = theirs->GetColor(q);
        same = c1.Red == c2.Red && c1.Green == c2.Green && c1.Blue == c2.Blue;
      }
      if (!same) continue;
      if (t < 0) t = chooseIndex();
      p = BYTE(t);
    }
  if (!wasTransparent && t >= 0) {
    if (!FGCE) FExtensions->Add(new TGIFGraphicControlExtension(this));
    FGCE->SetTransparent(true);
    FGCE->SetTransparentColorIndex(t);
  }
  FreeBitmap();
  FreeMask();
}

}  // namespace velt
