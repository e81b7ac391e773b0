// Bitmap support: scan-line sizes, pixel formats, the DIB row access classes,
// palettes and the colour lookups.

#include <algorithm>
#include <cstring>

#include "gif/GIFInternal.h"
#include "platform/gdi/Gdi.h"

namespace velt {

using namespace gif;

// Sizes scan lines and DIB headers, copies pixels between bitmaps, memory blocks and streams, and
// maps RGB colours to palette indices. Rows are padded to 32 bits wherever a DIB is built, and the
// header code and the writer get that size from the same rounding. A TDIBWriter allocates its
// image at the first row request and hands it to the bitmap in its destructor, so the bitmap must
// be read after the writer's scope has ended. The colour lookups return an index and report the
// colour behind it through R, G and B.
std::int64_t BytesPerScanline(std::int64_t PixelsPerScanline, int BitsPerPixel, int Alignment) {
  if (Alignment <= 0) Alignment = 8;
  std::int64_t bits = PixelsPerScanline * BitsPerPixel;
  // Bits are rounded up to whole alignment units before the division by 8: 10 pixels of 24 bits
  // are 240 bits, which at 32-bit alignment become 256 bits or 32 bytes.
  return (bits + Alignment - 1) / Alignment * Alignment / 8;
}

plat::TPixelFormat SafeGetPixelFormat(TBitmap* Bitmap) { return Bitmap->GetPixelFormat(); }

void SafeSetPixelFormat(TBitmap* Bitmap, plat::TPixelFormat PixelFormat) { Bitmap->SetPixelFormat(PixelFormat); }

std::intptr_t GDICheck(std::intptr_t Value) {
  if (Value == 0) throw plat::EOutOfResources(u"Out of system resources");
  return Value;
}

void CheckImageDimensions(std::int64_t Width, std::int64_t Height, std::int64_t Budget) {
  // The side limits are tested before the product, and a Budget of zero or less adds no limit.
  if (Width <= 0 || Height <= 0 || Width > plat::kMaxDibSide || Height > plat::kMaxDibSide ||
      Width * Height > plat::kMaxDibPixels || (Budget > 0 && Width * Height > Budget))
    Error(sBadDimension);
}

namespace {

int BitCountOf(plat::TPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case plat::pf1bit: return 1;
    case plat::pf4bit: return 4;
    case plat::pf8bit: return 8;
    case plat::pf24bit: return 24;
    default: Error(sInvalidPixelFormat);
  }
}

// Adds the rounding term and leaves the division to the callers. A sum beyond int throws instead
// of wrapping to a negative size.
int AlignUp(int Bits, int Add) {
  int sum;
  if (__builtin_add_overflow(Bits, Add, &sum)) throw plat::EIntOverflow(u"Integer overflow");
  return sum;
}

[[noreturn]] void InvalidBitmap() { throw GIFException("Bitmap image is not valid"); }

}  // namespace

int ByteAlignBit(int Bits) { return AlignUp(Bits, 7) / 8; }
// Clearing the lowest bit of the byte count leaves whole words: 17 bits give 32 / 8 = 4 bytes, 16
// bits give 3 and then 2.
int WordAlignBit(int Bits) { return (AlignUp(Bits, 15) / 8) & ~1; }
int DWordAlignBit(int Bits) { return AlignUp(Bits, 31) / 32 * 4; }

void InitializeBitmapInfoHeader(TBitmap* Bitmap, plat::BITMAPINFOHEADER& Info, plat::TPixelFormat PixelFormat) {
  if (!Bitmap) InvalidBitmap();
  Info = plat::BITMAPINFOHEADER{};
  Info.biWidth = Bitmap->GetWidth();
  Info.biHeight = Bitmap->GetHeight();
  Info.biBitCount = plat::WORD(BitCountOf(PixelFormat));
  Info.biPlanes = 1;
  Info.biCompression = plat::BI_RGB;
  std::int64_t size = BytesPerScanline(Info.biWidth, Info.biBitCount, 32) * std::abs(std::int64_t(Info.biHeight));
  if (size > 0xFFFFFFFFll) Error(sBadDimension);
  Info.biSizeImage = plat::DWORD(size);
}

void InternalGetDIBSizes(TBitmap* Bitmap, int& InfoHeaderSize, std::int64_t& ImageSize, plat::TPixelFormat PixelFormat) {
  plat::BITMAPINFOHEADER info;
  InitializeBitmapInfoHeader(Bitmap, info, PixelFormat);
  InfoHeaderSize = int(sizeof(info)) + (info.biBitCount <= 8 ? 4 << info.biBitCount : 0);
  if (info.biCompression == plat::BI_BITFIELDS) InfoHeaderSize += 12;
  ImageSize = info.biSizeImage;
}

bool InternalGetDIB(TBitmap* Bitmap, HPALETTE Palette, std::vector<BYTE>& BitmapInfo, std::vector<BYTE>& Bits,
                    plat::TPixelFormat PixelFormat) {
  plat::BITMAPINFOHEADER info;
  InitializeBitmapInfoHeader(Bitmap, info, PixelFormat);
  const int bits = info.biBitCount;
  plat::TDibImage image = Bitmap->GetImage();
  std::vector<plat::TRGBQuad> table;
  if (bits <= 8) {
    for (const plat::PALETTEENTRY& e : PaletteEntries(Palette))
      table.push_back(plat::TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
    table.resize(std::size_t(1) << bits);
  }
  // Without a palette, an image of the right depth is taken as it is. A palette forces a
  // conversion even at equal depth, since the indices have to fit its table.
  if (image.BitCount != bits || (Palette && bits <= 8)) image = image.ConvertTo(bits, Palette ? &table : nullptr);
  // The table written is the one the image ends up with, so the zeroed entries above are dropped
  // when no Palette is given.
  if (bits <= 8) table = image.Palette;
  BitmapInfo.assign(sizeof(info) + table.size() * 4, 0);
  std::memcpy(BitmapInfo.data(), &info, sizeof(info));
  for (std::size_t i = 0; i < table.size(); ++i) std::memcpy(BitmapInfo.data() + sizeof(info) + 4 * i, &table[i], 4);
  Bits.assign(info.biSizeImage, 0);
  const std::size_t stride = std::size_t(BytesPerScanline(info.biWidth, bits, 32));
  // A positive height means bottom-up rows: with 3 rows and a stride of 8, row 0 goes to offset
  // 16.
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(Bits.data() + stride * std::size_t(image.Height - 1 - y), image.Row(y), stride);
  return image.Height > 0;
}

void WriteBitmapToStream(TBitmap* Bitmap, plat::TMemoryStream* Stream, int& HeaderOffset, int& BitsOffset) {
  if (!Bitmap || Bitmap->GetEmpty()) InvalidBitmap();
  std::vector<BYTE> bmp = plat::WriteBmp(Bitmap->GetImage());
  Stream->SetSize(std::int64_t(bmp.size()));
  Stream->SetPosition(0);
  Stream->WriteBuffer(bmp.data(), std::int64_t(bmp.size()));
  HeaderOffset = 14;
  // Bytes 10 to 13 of a BMP file hold the offset of the pixels, low byte first: 0x36, 0x04, 0, 0
  // give 1078.
  BitsOffset = int(bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) | (bmp[13] << 24));
}

namespace gif {

// The first call, without a buffer, asks for the count; the second fills the entries and its
// result trims the vector. A null palette gives an empty vector.
std::vector<plat::PALETTEENTRY> PaletteEntries(HPALETTE Palette) {
  std::vector<plat::PALETTEENTRY> e(Palette ? plat::GetPaletteEntries(Palette, 0, 0, nullptr) : 0);
  if (!e.empty()) e.resize(plat::GetPaletteEntries(Palette, 0, UINT(e.size()), e.data()));
  return e;
}

HPALETTE MakePalette(const std::vector<plat::PALETTEENTRY>& Entries) {
  std::vector<BYTE> buf(sizeof(plat::LOGPALETTE) + Entries.size() * sizeof(plat::PALETTEENTRY));
  auto* lp = reinterpret_cast<plat::LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(Entries.size());
  plat::PALETTEENTRY* pe = lp->palPalEntry;
  for (std::size_t i = 0; i < Entries.size(); ++i) pe[i] = Entries[i];
  return plat::CreatePalette(lp);
}

HPALETTE CopyPalette(HPALETTE Palette) {
  if (!Palette) return nullptr;
  return MakePalette(PaletteEntries(Palette));
}

// ---------------------------------------------------------------------------

TDIBReader::TDIBReader(TBitmap* Bitmap, plat::TPixelFormat PixelFormat) : FBitmap(Bitmap) {
  SafeSetPixelFormat(Bitmap, PixelFormat);
}

// Checks and records its arguments without allocating. The palette is read later, in CreateDIB, so
// the handle must live until the first ScanLine call.
TDIBWriter::TDIBWriter(TBitmap* Bitmap, plat::TPixelFormat PixelFormat, int Width, int Height, HPALETTE Palette)
    : FBitmap(Bitmap), FPalette(Palette), FWidth(Width), FHeight(Height) {
  if (PixelFormat == plat::pf8bit) FBitCount = 8;
  else if (PixelFormat == plat::pf24bit) FBitCount = 24;
  else Error(sInvalidPixelFormat);
  if (Width == 0 || Height == 0) Error(sBadDimension);
}

// A writer whose image was never created leaves the bitmap as it was. Exceptions stop here because
// one that leaves a destructor ends the program.
TDIBWriter::~TDIBWriter() {
  if (!FCreated) return;
  try {
    FBitmap->SetImage(std::move(FImage));
  } catch (...) {
  }
}

void TDIBWriter::CreateDIB() {
  CheckImageDimensions(FWidth, std::abs(std::int64_t(FHeight)));
  FImage = plat::TDibImage{};
  FImage.Width = FWidth;
  FImage.Height = std::abs(FHeight);
  FImage.BitCount = FBitCount;
  if (FBitCount == 8) {
    // The table has 256 entries whatever the palette's length: missing ones stay black, surplus
    // ones are cut.
    FImage.Palette.assign(256, plat::TRGBQuad{});
    std::vector<plat::PALETTEENTRY> e = PaletteEntries(FPalette);
    for (std::size_t i = 0; i < e.size() && i < 256; ++i)
      FImage.Palette[i] = plat::TRGBQuad{e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
  }
  std::int64_t size = BytesPerScanline(FWidth, FBitCount, 32) * FImage.Height;
  try {
    FImage.Bits.assign(std::size_t(size), 0);
  } catch (const std::bad_alloc&) {
    throw plat::EOutOfResources(plat::Utf8ToUnicode(sOutOfMemDIB));
  }
  // Set last, so that after a failed allocation the destructor does not touch the bitmap.
  FCreated = true;
}

BYTE* TDIBWriter::ScanLine(int Row) {
  if (!FCreated) CreateDIB();
  if (Row < 0 || Row >= std::abs(FHeight)) throw plat::EInvalidGraphicOperation(u"Scan line index out of range");
  return FImage.Row(Row);
}

// ---------------------------------------------------------------------------
// Colour lookups

TFastColorLookup::TFastColorLookup(HPALETTE Palette) : FInverseLookup(32768, -1) {
  FPaletteEntries = PaletteEntries(Palette);
  if (FPaletteEntries.size() > 256) FPaletteEntries.resize(256);
  FColors = int(FPaletteEntries.size());
  for (int i = 0; i < FColors; ++i) {
    const auto& e = FPaletteEntries[std::size_t(i)];
    // Five bits per channel form a 15-bit cell number: red 255, green 128 and blue 8 give 31 + 512
    // + 1024 = 1567.
    int key = (e.peRed >> 3) | ((e.peGreen & 0xF8) << 2) | ((e.peBlue & 0xF8) << 7);
    if (FInverseLookup[std::size_t(key)] == -1) FInverseLookup[std::size_t(key)] = std::int16_t(i);
  }
}

BYTE TFastColorLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  int key = (Red >> 3) | ((Green & 0xF8) << 2) | ((Blue & 0xF8) << 7);
  std::int16_t& cell = FInverseLookup[std::size_t(key)];
  // An unfilled cell is searched once and remembered, so later colours of that cell get the index
  // found for the first one.
  if (cell == -1 && FColors > 0) {
    // Above the largest possible distance, 3 * 255 = 765, so the first entry is always accepted.
    int best = 0x30000;
    int index = 0;
    for (int i = 0; i < FColors; ++i) {
      const auto& e = FPaletteEntries[std::size_t(i)];
      int d = std::abs(e.peRed - Red) + std::abs(e.peGreen - Green) + std::abs(e.peBlue - Blue);
      if (d < best) {
        best = d;
        index = i;
      }
    }
    cell = std::int16_t(index);
  }
  // The cell is still -1 only with an empty palette; index 0 is then returned and R, G and B are
  // left untouched.
  int index = std::max<int>(cell, 0);
  if (index < FColors) {
    const auto& e = FPaletteEntries[std::size_t(index)];
    R = e.peRed;
    G = e.peGreen;
    B = e.peBlue;
  }
  return BYTE(index);
}

TSlowColorLookup::TSlowColorLookup(HPALETTE Palette) : FPalette(Palette) {
  FColors = Palette ? int(plat::GetPaletteEntries(Palette, 0, 0, nullptr)) : 0;
  if (FColors > 0) FPaletteEntries = PaletteEntries(Palette);
}

BYTE TSlowColorLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  UINT index = plat::GetNearestPaletteIndex(FPalette, plat::COLORREF(Red | (Green << 8) | (Blue << 16)));
  if (index == plat::CLR_INVALID) index = 0;
  if (index < FPaletteEntries.size()) {
    R = FPaletteEntries[index].peRed;
    G = FPaletteEntries[index].peGreen;
    B = FPaletteEntries[index].peBlue;
  }
  return BYTE(index);
}

BYTE TNetscapeColorLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  // Each channel goes to one of six levels 51 apart: 100 gives 103 / 51 = 2, so 102, and 47 gives
  // 0. With blue 255 at level 5 the index is 2 * 36 + 0 + 5 = 77.
  int lr = (Red + 3) / 51, lg = (Green + 3) / 51, lb = (Blue + 3) / 51;
  R = BYTE(lr * 51);
  G = BYTE(lg * 51);
  B = BYTE(lb * 51);
  return BYTE(lr * 36 + lg * 6 + lb);
}

BYTE TGrayWindowsLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  int y = plat::MulDiv(Red, 77, 256) + plat::MulDiv(Green, 150, 256) + plat::MulDiv(Blue, 29, 256);
  BYTE v = BYTE(std::clamp(y, 0, 255));
  return TSlowColorLookup::Lookup(v, v, v, R, G, B);
}

BYTE TGrayScaleLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  // The index is the grey level itself, which suits a palette whose entry i is grey i.
  BYTE y = BYTE((29 * Blue + 150 * Green + 77 * Red) >> 8);
  R = G = B = y;
  return y;
}

BYTE TMonochromeLookup::Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  int v = 29 * Blue + 150 * Green + 77 * Red;
  // Black up to grey 127: 127 * 256 = 32512 is still below 0x7F01 (32513), while 128 * 256 is not.
  if (v < 0x7F01) {
    R = G = B = 0;
    return 0;
  }
  R = G = B = 255;
  return 1;
}

}  // namespace gif
}  // namespace velt
