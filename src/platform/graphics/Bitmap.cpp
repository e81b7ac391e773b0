/*
 * Keeps a picture as an array of pixels and turns it into a DIB section with a drawing context
 * when someone wants to draw on it or needs a handle. While the section exists it holds the
 * current pixels and the array is stale, so code that reshapes the picture first calls EnsureBits,
 * which copies them back and drops the section. Two flags keep drawing and direct pixel access in
 * step: CanvasUsed announces written bits to the drawing surface, and FlushSurface brings drawing
 * into the bits before they are read. Transparent pictures are drawn by leaving out a key colour,
 * by whichever of three ways the target allows.
 */
#include "platform/graphics/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics/Resources.h"
#include "platform/graphics/StreamIO.h"

namespace plat {

namespace {

// Formats without a depth of their own here count as 24 bits. SetPixelFormat stores those as
// pf24bit, so that the format and the array agree.
int BitsOf(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf32bit: return 32;
    default: return 24;
  }
}

// The way back from BitsOf. An unknown depth would pass as 24 bits, so SetImage rejects those
// beforehand.
TPixelFormat FormatOf(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

// A device-independent bitmap of the GDI with the picture's format, palette
// and pixels; rows top-down.
HBITMAP CreateDibSection(const TDibImage& img, BYTE** bits) {
  // Laid out like BITMAPINFO but with room for a full table of 256 colours, which is what makes
  // the cast below possible.
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
  } info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = img.Width;
  // The negative height asks for top-down rows, the order of img.Bits, so the pixels can be copied
  // without turning them over.
  info.bmiHeader.biHeight = -img.Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(img.BitCount);
  info.bmiHeader.biCompression = BI_RGB;
  if (img.BitCount <= 8) {
    // The table has 2, 16 or 256 entries for 1, 4 or 8 bits. If the picture's palette is shorter,
    // the rest stay black.
    info.bmiHeader.biClrUsed = 1u << img.BitCount;
    for (std::size_t i = 0; i < img.Palette.size() && i < 256; ++i) {
      info.bmiColors[i].rgbBlue = img.Palette[i].rgbBlue;
      info.bmiColors[i].rgbGreen = img.Palette[i].rgbGreen;
      info.bmiColors[i].rgbRed = img.Palette[i].rgbRed;
      info.bmiColors[i].rgbReserved = 0;
    }
  }
  void* p = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &p, nullptr, 0);
  if (!h || !p) throw EOutOfResources(u"Out of system resources");
  // One copy for the whole picture works because both sides use the same row length, a multiple of
  // 4 bytes: 3 pixels at 24 bits take 12 bytes, not 9.
  std::memcpy(p, img.Bits.data(), img.Bits.size());
  *bits = static_cast<BYTE*>(p);
  // The caller owns the handle, and the address in bits is good until that handle is deleted.
  return h;
}

}  // namespace

// Source pixels equal to Key, and those outside the picture, leave the destination as it was. An
// unstretched picture is first offered to GdiSetKeyedPixels; if that declines or the picture is
// stretched, the result is composed in a 32-bit work bitmap.
void DrawImageTransparent(TCanvas* Canvas, const TRect& DestRect, const TDibImage& Image, const TRect& SrcRect,
                          COLORREF Key) {
  const int w = DestRect.Width(), h = DestRect.Height();
  if (w <= 0 || h <= 0 || Image.Empty() || SrcRect.Width() <= 0 || SrcRect.Height() <= 0) return;
  // Unstretched onto a surface of pixels, the picture's pixels go straight
  // in; the key colour stands for those left out (and for the picture's
  // outside, as below).
  HDC target = Canvas->GetHandle();
  if (w == SrcRect.Width() && h == SrcRect.Height()) {
    // Filling with Key first means that a source rectangle reaching past the picture needs no
    // extra handling: places skipped below remain marked as left out.
    std::vector<COLORREF> colors(static_cast<std::size_t>(w) * h, Key);
    for (int y = 0; y < h; ++y) {
      const int sy = SrcRect.Top + y;
      if (sy < 0 || sy >= Image.Height) continue;
      for (int x = 0; x < w; ++x) {
        const int sx = SrcRect.Left + x;
        if (sx >= 0 && sx < Image.Width) colors[static_cast<std::size_t>(y) * w + x] = Image.PixelColor(sx, sy);
      }
    }
    if (GdiSetKeyedPixels(target, DestRect.Left, DestRect.Top, w, h, colors.data(), Key)) {
      Canvas->Changed();
      return;
    }
  }
  // The destination is fetched, every source pixel not of the key colour is
  // laid over it, and the result put back (through the canvas's clipping).
  TBitmap work;
  // The format is set while the bitmap is still empty, so there are no pixels to convert and
  // SetSize allocates once, at 4 bytes a pixel.
  work.SetPixelFormat(pf32bit);
  work.SetSize(w, h);
  HDC dst = Canvas->GetHandle();
  // A destination that cannot be read back (a PDF page) gets the picture
  // through a clip of its opaque pixels instead.
  const bool readable = BitBlt(work.GetCanvas()->GetHandle(), 0, 0, w, h, dst, DestRect.Left, DestRect.Top, SRCCOPY);
  // The mask is needed just for a destination that cannot be read, so otherwise it has no
  // elements.
  std::vector<bool> opaque(readable ? 0 : static_cast<std::size_t>(w) * h, false);
  for (int y = 0; y < h; ++y) {
    // Picks the nearest source row at or before the exact place: with 100 rows stretched to 250,
    // row 130 takes 130 * 100 / 250 = 52, and the last, 249, takes 99. The product is formed in 64
    // bits because it could overflow an int.
    const int sy = SrcRect.Top + static_cast<int>(static_cast<long long>(y) * SrcRect.Height() / h);
    if (sy < 0 || sy >= Image.Height) continue;
    BYTE* d = work.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int sx = SrcRect.Left + static_cast<int>(static_cast<long long>(x) * SrcRect.Width() / w);
      if (sx < 0 || sx >= Image.Width) continue;
      const COLORREF c = Image.PixelColor(sx, sy);
      if (c == Key) continue;
      // A 32-bit pixel lies in memory as blue, green, red and a fourth byte, which is left as it
      // is.
      d[4 * x] = GetBValue(c);
      d[4 * x + 1] = GetGValue(c);
      d[4 * x + 2] = GetRValue(c);
      if (!readable) opaque[static_cast<std::size_t>(y) * w + x] = true;
    }
  }
  if (readable) {
    // The whole rectangle goes back; pixels not overlaid are rewritten with the colours fetched
    // from the same place.
    BitBlt(dst, DestRect.Left, DestRect.Top, w, h, work.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    Canvas->Changed();
  } else {
    DrawThroughMask(Canvas, DestRect, work, opaque);
  }
}

// Copies Work onto the canvas through a clip region built from Opaque, which holds w flags a row,
// top row first. A mask with fewer than w * h flags draws nothing, since the lookup below does not
// check its index.
void DrawThroughMask(TCanvas* Canvas, const TRect& DestRect, TBitmap& Work, const std::vector<bool>& Opaque) {
  const int w = DestRect.Width(), h = DestRect.Height();
  if (w <= 0 || h <= 0 || Opaque.size() < static_cast<std::size_t>(w) * h) return;
  HDC dst = Canvas->GetHandle();
  // Clip regions are in device coordinates.
  POINT org[1] = {POINT(DestRect.Left, DestRect.Top)};
  // Just the corner is converted; w and h go into the region as they are.
  LPtoDP(dst, org, 1);
  HRGN mask = CreateRegionFromPixels(w, h, org[0], [&](int x, int y) {
    return Opaque[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)];
  });
  if (!mask) throw EOutOfResources(u"Out of system resources");
  RECT box;
  // With no opaque pixel the region is empty and there is nothing to copy.
  if (GetRgnBox(mask, &box) != NULLREGION) {
    DCSaver keep(dst);
    // RGN_AND narrows the clip already set on the canvas, so drawing still stays inside it.
    ExtSelectClipRgn(dst, mask, RGN_AND);
    BitBlt(dst, DestRect.Left, DestRect.Top, w, h, Work.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
  }
  // Selecting a clip region copies it, so this one still belongs to this function.
  DeleteObject(mask);
  Canvas->Changed();
}

// ---------------------------------------------------------------------------
// TBitmapCanvas

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Makes a memory context and selects the bitmap's DIB section into it. A second call does nothing
// while the context lives. The bitmap that was selected before is remembered because FreeContext
// must put it back.
void TBitmapCanvas::CreateHandle() {
  if (FDC || !FBitmap) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EOutOfResources(u"Out of system resources");
  // An empty bitmap gets a context of its own all the same: drawing on it
  // does nothing.
  if (!FBitmap->GetEmpty()) FOldBitmap = SelectObject(dc, FBitmap->GetHandle());
  FDC = dc;
  SetHandle(dc);
}

// The hook through which the bitmap learns of drawing: CanvasUsed then makes the surface reload
// pixels written directly and notes that the surface may be ahead of the bits.
void TBitmapCanvas::RequiredState(TCanvasState ReqState) {
  TCanvas::RequiredState(ReqState);
  if (FBitmap) FBitmap->CanvasUsed();
}

// The canvas lets go of the handle before the context is deleted, and the old bitmap is selected
// back first, because a bitmap cannot be deleted while a context holds it. FreeHandle, EnsureBits
// and ReleaseHandle therefore call this before they touch the handle.
void TBitmapCanvas::FreeContext() {
  if (!FDC) return;
  Lock();
  HDC dc = FDC;
  SetHandle(nullptr);
  if (FOldBitmap) SelectObject(dc, FOldBitmap);
  DeleteDC(dc);
  FDC = nullptr;
  FOldBitmap = nullptr;
  Unlock();
}

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() { FImage.BitCount = 24; }

// The canvas goes first: its context still has the DIB section selected. The palette belongs to
// the bitmap and is deleted with it.
TBitmap::~TBitmap() {
  FCanvas.reset();
  FreeHandle();
  if (FPalette) DeleteObject(FPalette);
}

int TBitmap::BitCount() const { return BitsOf(FPixelFormat); }

// Throws away the DIB section together with anything drawn on it. It suits callers about to
// replace the array; those that need the pixels call EnsureBits instead.
void TBitmap::FreeHandle() {
  if (FCanvas) FCanvas->FreeContext();
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
    FHandleBits = nullptr;
  }
  FSurfaceDirty = FBitsDirty = false;
}

// Pixels written through ScanLine must be announced before the next drawing, or the surface would
// go on with its older copy. After this the surface counts as the newer side.
void TBitmap::CanvasUsed() {
  if (FBitsDirty && FHandle) GdiDibBitsChanged(FHandle);
  FBitsDirty = false;
  FSurfaceDirty = true;
}

// The counterpart of CanvasUsed, called before the section's bits are read or handed out. Without
// a context there is no pending drawing, and just the flag is cleared.
void TBitmap::FlushSurface() {
  if (FSurfaceDirty && FCanvas && FCanvas->Context()) GdiFlushDC(FCanvas->Context());
  FSurfaceDirty = false;
}

void TBitmap::EnsureBits() {
  // Deselecting writes the surface back. A context made while the bitmap was
  // empty holds no bitmap and goes too, so the canvas draws on the new
  // pixels.
  if (FCanvas) FCanvas->FreeContext();
  // Without a section the array is already current.
  if (!FHandle) return;
  FSurfaceDirty = FBitsDirty = false;
  // FHandleBits points into the section, so the copy must come before DeleteObject.
  std::memcpy(FImage.Bits.data(), FHandleBits, FImage.Bits.size());
  DeleteObject(FHandle);
  FHandle = nullptr;
  FHandleBits = nullptr;
}

// The section is made at the first request and kept. The bitmap stays its owner, and an empty
// bitmap has none, so callers must expect null.
HBITMAP TBitmap::GetHandle() {
  if (!FHandle && !GetEmpty()) FHandle = CreateDibSection(FImage, &FHandleBits);
  return FHandle;
}

// Hands the section over to the caller, who must delete it. The context has to let go of it first;
// then the bitmap forgets it and becomes empty, keeping its pixel format. An empty bitmap returns
// null.
HBITMAP TBitmap::ReleaseHandle() {
  HBITMAP h = GetHandle();
  if (FCanvas) FCanvas->FreeContext();
  FHandle = nullptr;
  FHandleBits = nullptr;
  FWidth = FHeight = 0;
  FImage.Allocate(0, 0, BitCount());
  Changed(this);
  return h;
}

TCanvas* TBitmap::GetCanvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    // Drawing on the canvas is reported as a change of the bitmap. The captured pointer stays good
    // because the bitmap owns the canvas.
    FCanvas->OnChange = [this](TObject*) { Changed(this); };
  }
  return FCanvas.get();
}

// Gives direct access to a row, in the section if there is one and otherwise in the array. The
// pointer holds until the pixels move: making the handle, resizing, converting or EnsureBits all
// end its use, so fetch it again after any of them.
BYTE* TBitmap::ScanLine(int Row) {
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation(u"Scan line index out of range");
  if (FHandle) {
    FlushSurface();
    FBitsDirty = true;  // the caller may write: the canvas reloads before it draws again
    return FHandleBits + static_cast<std::size_t>(Row) * FImage.Stride();
  }
  return FImage.Row(Row);
}

// Returns a copy with the current pixels, drawing included, and leaves the section and its context
// in place.
TDibImage TBitmap::GetImage() {
  TDibImage copy = FImage;
  if (FHandle) {
    FlushSurface();
    std::memcpy(copy.Bits.data(), FHandleBits, copy.Bits.size());
  }
  return copy;
}

// Outside the picture the answer is CLR_INVALID rather than an exception.
COLORREF TBitmap::PixelColor(int X, int Y) {
  if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return CLR_INVALID;
  if (FHandle) {
    FlushSurface();
    TDibImage view;  // reads through the DIB section's bits without copying
    view.Width = FWidth;
    view.Height = 1;
    view.BitCount = FImage.BitCount;
    view.Palette = FImage.Palette;
    // Row Y alone goes into an image one row high, so it is looked up there as row 0, with the
    // palette along to resolve indexes. This happens for each pixel asked for; a loop over many
    // does better with one GetImage, as Mask does.
    const BYTE* row = FHandleBits + static_cast<std::size_t>(Y) * FImage.Stride();
    view.Bits.assign(row, row + FImage.Stride());
    return view.PixelColor(X, 0);
  }
  return FImage.PixelColor(X, Y);
}

// Replaces the whole picture; size and format are taken from the image so that they match its
// array. Only the depths that have a pixel format here are accepted.
void TBitmap::SetImage(TDibImage Image) {
  FreeHandle();
  if (Image.BitCount != 1 && Image.BitCount != 4 && Image.BitCount != 8 && Image.BitCount != 24 &&
      Image.BitCount != 32)
    throw EInvalidGraphic(u"Invalid pixel format");
  FImage = std::move(Image);
  FWidth = FImage.Width;
  FHeight = FImage.Height;
  FPixelFormat = FormatOf(FImage.BitCount);
  Changed(this);
}

void TBitmap::SetSize(int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  // Returning before EnsureBits keeps the context and the section when nothing changes.
  if (AWidth == FWidth && AHeight == FHeight) return;
  EnsureBits();
  TDibImage img;
  // The palette must be in place before white is looked up in it below.
  img.Palette = FImage.Palette;
  img.Allocate(AWidth, AHeight, BitCount());
  // New pixels are white (in palette formats the entry nearest to white).
  if (BitCount() >= 24) {
    std::fill(img.Bits.begin(), img.Bits.end(), BYTE(0xFF));
  } else {
    const int white = img.NearestIndex(0xFFFFFF);
    // Pixels of 1 and 4 bits share bytes, so they are set one by one through their index.
    for (int y = 0; y < AHeight; ++y)
      for (int x = 0; x < AWidth; ++x) img.SetPixelIndex(x, y, white);
  }
  // A side of 0 on either picture leaves nothing to copy (and no rows).
  const int rows = std::min(AWidth, FWidth) > 0 ? std::min(AHeight, FHeight) : 0;
  for (int y = 0; y < rows; ++y) {
    if (BitCount() >= 24) {
      // Copies the part common to both sizes without the row padding: going from 10 to 15 pixels
      // at 24 bits copies 30 bytes and leaves the five new ones white.
      std::memcpy(img.Row(y), FImage.Row(y), static_cast<std::size_t>(std::min(AWidth, FWidth)) * (BitCount() / 8));
    } else {
      for (int x = 0; x < std::min(AWidth, FWidth); ++x) img.SetPixelIndex(x, y, FImage.PixelIndex(x, y));
    }
  }
  FImage = std::move(img);
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

// Depths the array does not support become 24 bits before the comparison, so asking for pf16bit on
// a 24-bit bitmap changes nothing.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == pfDevice || Value == pf15bit || Value == pf16bit || Value == pfCustom) Value = pf24bit;
  if (Value == FPixelFormat) return;
  EnsureBits();
  FImage = FImage.ConvertTo(BitsOf(Value));
  FPixelFormat = Value;
  Changed(this);
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == GetMonochrome()) return;
  SetPixelFormat(Value ? pf1bit : pf24bit);
}

// Without effect above 8 bits, where pixels hold colours and not indexes. The pixels keep their
// indexes, so their colours change with the table.
void TBitmap::SetColorTable(const std::vector<TRGBQuad>& Colors) {
  if (BitCount() > 8) return;
  // The section carries its own copy of the table, so it is dropped here and the next one is made
  // with the new colours.
  EnsureBits();
  // The table is kept at its full length, 16 entries for 4 bits; extra colours are ignored.
  std::vector<TRGBQuad> pal(1u << BitCount());
  for (std::size_t i = 0; i < pal.size() && i < Colors.size(); ++i) pal[i] = Colors[i];
  FImage.Palette = std::move(pal);
  Changed(this);
}

namespace {

// Asks for the count first, then for the entries, and trims the result to what was delivered. A
// null palette gives an empty list.
std::vector<PALETTEENTRY> PaletteEntries(HPALETTE pal) {
  std::vector<PALETTEENTRY> e(pal ? GetPaletteEntries(pal, 0, 0, nullptr) : 0);
  if (!e.empty()) e.resize(GetPaletteEntries(pal, 0, UINT(e.size()), e.data()));
  return e;
}

}  // namespace

// Up to 8 bits the palette handle is derived from the colour table and made again when the two
// differ. The bitmap owns the handle, and a later call may delete it after the table has changed,
// so callers should not store it. Deeper formats return whatever SetPalette was given.
HPALETTE TBitmap::GetPalette() {
  if (BitCount() > 8) return FPalette;
  const std::vector<TRGBQuad>& table = FImage.Palette;
  std::vector<PALETTEENTRY> have = PaletteEntries(FPalette);
  bool same = FPalette && have.size() == table.size();
  for (std::size_t i = 0; same && i < table.size(); ++i)
    same = have[i].peRed == table[i].rgbRed && have[i].peGreen == table[i].rgbGreen &&
           have[i].peBlue == table[i].rgbBlue;
  if (same) return FPalette;
  if (FPalette) DeleteObject(FPalette);
  FPalette = nullptr;
  if (table.empty()) return nullptr;
  // sizeof(LOGPALETTE) already holds one entry, so the buffer has room for one more than needed: 8
  // + 256 * 4 = 1032 bytes for 256 colours.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + table.size() * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(table.size());
  PALETTEENTRY* pe = lp->palPalEntry;
  for (std::size_t i = 0; i < table.size(); ++i)
    pe[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  FPalette = CreatePalette(lp);
  return FPalette;
}

// Takes over ownership of Value and deletes the palette held before. Up to 8 bits the colours also
// go into the table; deeper formats just keep the handle.
void TBitmap::SetPalette(HPALETTE Value) {
  if (Value == FPalette) return;
  if (FPalette) DeleteObject(FPalette);
  FPalette = Value;
  if (!Value || BitCount() > 8) {
    FPaletteModified = true;
    Changed(this);
    return;
  }
  std::vector<TRGBQuad> table;
  // The fields are reordered because a palette entry starts with red and a table entry with blue.
  for (const PALETTEENTRY& e : PaletteEntries(Value)) table.push_back(TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
  FPaletteModified = true;
  SetColorTable(table);  // the new table matches the palette, so GetPalette keeps it
}

// In automatic mode the key is the colour of the bottom left pixel, read anew at each call, so
// drawing there changes it. The 0x02 in the high byte marks a palette-relative colour, and Draw
// masks it off.
TColor TBitmap::GetTransparentColor() {
  if (FTransparentColor == clDefault || FTransparentMode == tmAuto) {
    if (GetEmpty()) return clDefault;
    return static_cast<TColor>(PixelColor(0, FHeight - 1) | 0x02000000);
  }
  return static_cast<TColor>(ColorToRGB(FTransparentColor) | 0x02000000);
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  FTransparentColor = Value;
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  Changed(this);
}

// Fixing the mode freezes the present key colour: GetTransparentColor reads the corner pixel, and
// SetTransparentColor stores it and switches the mode.
void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto) SetTransparentColor(clDefault);
  else SetTransparentColor(GetTransparentColor());
}

void TBitmap::Changed(TObject* Sender) { TGraphic::Changed(Sender); }

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty() || !ACanvas) return;
  TCanvas* src = GetCanvas();
  HDC dst = ACanvas->GetHandle();
  HDC sdc = src->GetHandle();
  if (FTransparent) {
    // Pixel colours have a high byte of 0, so with the marker left on no pixel would match the
    // key.
    COLORREF key = static_cast<COLORREF>(GetTransparentColor()) & 0xFFFFFF;
    // GetImage gives a separate copy, so the source pixels do not change under the drawing even if
    // the target is this bitmap's own canvas.
    DrawImageTransparent(ACanvas, Rect, GetImage(), TRect(0, 0, FWidth, FHeight), key);
    // DrawImageTransparent reports the change to the canvas itself where it draws.
    return;
  } else {
    StretchBlt(dst, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), sdc, 0, 0, FWidth, FHeight,
               ACanvas->GetCopyMode());
  }
  ACanvas->Changed();
}

void TBitmap::LoadFromStream(TStream* Stream) {
  std::int64_t start = graphics_io::Position(Stream);
  // How long the picture is comes out while parsing, so everything left is read and the stream
  // then set back to the picture's end: from position 100 with 1078 bytes consumed it continues at
  // 1178. Data stored after the picture can then still be read.
  std::vector<BYTE> data = graphics_io::ReadRest(Stream);
  std::size_t consumed = 0;
  TDibImage img = ReadBmp(data, &consumed);
  graphics_io::Seek(Stream, start + static_cast<std::int64_t>(consumed));
  SetImage(std::move(img));
}

void TBitmap::LoadFromResourceName(HINSTANCE, const UnicodeString& ResName) {
  std::optional<TDibImage> image = FindBitmapResource(ResName);
  if (!image) throw EResNotFound(u"Resource " + ResName + u" not found");
  SetImage(std::move(*image));
}

// An empty bitmap writes nothing, whereas SaveToPng throws for one.
void TBitmap::SaveToStream(TStream* Stream) {
  if (GetEmpty()) return;
  graphics_io::Write(Stream, WriteBmp(GetImage()));
}

void TBitmap::LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data) {
  if (Format != CF_BITMAP && Format != CF_DIB) throw EInvalidGraphic(u"Unsupported clipboard format");
  // Clipboard bitmaps travel as packed DIBs: the info header, the palette, the pixels.
  SetImage(ReadPackedDib(Data, 1, nullptr));
}

void TBitmap::SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) {
  Format = CF_DIB;
  std::vector<BYTE> file = WriteBmp(GetImage());
  // A packed DIB is a bitmap file without its 14-byte file header, so those bytes are skipped.
  Data.assign(file.begin() + 14, file.end());
}

void TBitmap::SaveToPng(const UnicodeString& FileName) {
  if (GetEmpty()) throw EInvalidGraphic(u"Cannot save an empty bitmap");
  TDibImage img = GetImage();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, FWidth, FHeight);
  // Cairo needs a flush before its pixels are touched directly and the dirty mark after, or it may
  // work with what it had before.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < FHeight; ++y) {
    // Cairo chooses the row length, so rows are found by its stride and not by the width.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < FWidth; ++x) {
      COLORREF c = img.PixelColor(x, y);
      // Cairo wants red in the high place and COLORREF has it in the low one, so the channels are
      // moved: 0x000080FF becomes 0xFFFF8000.
      row[x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
  cairo_surface_mark_dirty(s);
  cairo_status_t st = cairo_surface_write_to_png(s, UnicodeToUtf8(FileName).c_str());
  // The surface is released before the status is tested, so a failed write does not leak it.
  cairo_surface_destroy(s);
  if (st != CAIRO_STATUS_SUCCESS) throw EFCreateError(u"Cannot create file \"" + FileName + u"\".");
}

// Gives up the context and the section while the pixels stay in the array; the next use of the
// handle builds them again.
void TBitmap::Dormant() {
  EnsureBits();
}

void TBitmap::Mask(TColor TransparentColor) {
  // Turns the bitmap into a monochrome mask: pixels of the colour become
  // white, all others black.
  TDibImage src = GetImage();
  // The comparison is exact, so the colour is first reduced to a plain RGB value like those
  // PixelColor returns.
  COLORREF key = ColorToRGB(TransparentColor);
  TDibImage mask;
  mask.Palette = DefaultPalette(1);
  mask.Allocate(FWidth, FHeight, 1);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x) mask.SetPixelIndex(x, y, src.PixelColor(x, y) == key ? 1 : 0);
  SetImage(std::move(mask));
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    // Assigning nothing empties the bitmap but keeps its depth, with a default palette where the
    // depth needs one.
    SetImage(TDibImage{0, 0, BitCount(), BitCount() <= 8 ? DefaultPalette(BitCount()) : std::vector<TRGBQuad>{}, {}});
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    // Without this test a bitmap assigned to itself would drop its section and rebuild for
    // nothing.
    if (b == this) return;
    FTransparent = b->FTransparent;
    FTransparentColor = b->FTransparentColor;
    FTransparentMode = b->FTransparentMode;
    // The copy includes drawing still pending on the source, and no handle is shared between the
    // two bitmaps.
    TDibImage img = b->GetImage();
    img.BitCount = BitsOf(b->FPixelFormat);
    FreeHandle();
    FImage = std::move(img);
    FWidth = b->FWidth;
    FHeight = b->FHeight;
    FPixelFormat = b->FPixelFormat;
    Changed(this);
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    // Any other picture: drawn onto a white bitmap of its size.
    FreeHandle();
    // The bitmap is first made empty at 24 bits, so SetSize has no old pixels to carry over and
    // fills the new ones with white.
    FPixelFormat = pf24bit;
    FImage = TDibImage{};
    FImage.Allocate(0, 0, 24);
    FWidth = FHeight = 0;
    SetSize(g->GetWidth(), g->GetHeight());
    if (!GetEmpty()) {
      // Parts the picture leaves open come out white.
      GetCanvas()->GetBrush()->SetColor(clWhite);
      GetCanvas()->FillRect(TRect(0, 0, FWidth, FHeight));
      GetCanvas()->Draw(0, 0, g);
    }
    FTransparent = g->GetTransparent();
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

}  // namespace plat
