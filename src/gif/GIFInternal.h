#pragma once
// Pieces of the GIF unit that stay inside it: messages, exact reads, the
// LZW and RLE encoders, the DIB row access classes and the colour lookups.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFImage.h"

namespace velt::gif {

// The unit's messages.
inline constexpr const char* sPrematureEnd = "Premature end of data";
inline constexpr const char* sTooManyColors = "Color table overflow";
inline constexpr const char* sBadColorIndex = "Invalid color index";
inline constexpr const char* sBadVersion = "Unsupported GIF version";
inline constexpr const char* sBadSignature = "Invalid GIF signature";
inline constexpr const char* sScreenBadColorSize = "Invalid number of colors specified in Screen Descriptor";
inline constexpr const char* sImageBadColorSize = "Invalid number of colors specified in Image Descriptor";
inline constexpr const char* sUnknownExtension = "Unknown extension type";
inline constexpr const char* sBadExtensionLabel = "Invalid extension introducer";
inline constexpr const char* sOutOfMemDIB = "Failed to allocate memory for GIF DIB";
inline constexpr const char* sDecodeTooFewBits = "Decoder bit buffer under-run";
inline constexpr const char* sDecodeCircular = "Circular decoder table entry";
inline constexpr const char* sBadTrailer = "Invalid Image trailer";
inline constexpr const char* sBadExtensionInstance = "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* sBadBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* sBadBlock = "Unknown GIF block type";
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* sInvalidData = "Invalid GIF data";
inline constexpr const char* sBadHeight = "Image height too small for contained frames";
inline constexpr const char* sBadWidth = "Image width too small for contained frames";
inline constexpr const char* sFailedPaste = "Failed to store GIF on clipboard";
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sBadPixelCoordinates = "Invalid pixel coordinates";
inline constexpr const char* sUnsupportedBitmap = "Unsupported bitmap format";
inline constexpr const char* sInvalidPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* sBadDimension = "Invalid image dimensions";
inline constexpr const char* sNoDIB = "Image has no DIB";
inline constexpr const char* sInvalidStream = "Invalid stream operation";
inline constexpr const char* sInvalidColor = "Color not in color table";
inline constexpr const char* sInvalidBitSize = "Invalid Bits Per Pixel value";
inline constexpr const char* sEmptyColorMap = "Color table is empty";
inline constexpr const char* sEmptyImage = "Image is empty";
inline constexpr const char* sBadCodeSize = "Invalid LZW code size";
inline constexpr const char* sGIFImage = "GIF Image";
inline constexpr const char* sProgressLoading = "Loading...";
inline constexpr const char* sProgressSaving = "Saving...";
inline constexpr const char* sProgressConverting = "Converting...";
inline constexpr const char* sProgressRendering = "Rendering...";
inline constexpr const char* sProgressCopying = "Copying...";

[[noreturn]] void Error(const char* Message);

// Exact reads: a short read raises "Premature end of data".
void ReadCheck(TStream* Stream, void* Buffer, int Count);
// One byte, or -1 at the end of the stream.
int ReadByteOrEOF(TStream* Stream);
void WriteByte(TStream* Stream, BYTE Value);
// Skips data sub-blocks up to and including the 0 size byte (or the end of
// the stream).
void SkipSubBlocks(TStream* Stream);
// Bytes left in the stream after its position (0 for streams without a size).
std::int64_t Remaining(TStream* Stream);
// Appends copies of the extensions to Dest's list, each made anew for Dest
// from its bytes (an extension belongs to the frame that reads it).
void CopyExtensions(TGIFExtensionList* Source, TGIFSubImage* Dest);

// Colour conversions.
TColor GIFColorToTColor(TGIFColor c);
TGIFColor TColorToGIFColor(TColor c);

// Streams over data sub-blocks (a size byte 1..255 and that many bytes,
// ended by a 0 size byte). Each goes one way only: every other operation,
// seeking included, raises "Invalid stream operation".
class TGIFStream : public TStream {
 public:
  explicit TGIFStream(TStream* Stream) : FStream(Stream) {}
  TGIFStream(const TGIFStream&) = delete;
  TGIFStream& operator=(const TGIFStream&) = delete;
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  plat::Int64 Seek(plat::Int64 Offset, plat::TSeekOrigin Origin) override;
  // Recoverable faults of a reader ("Premature end of data").
  std::function<void(const char*)> OnWarning;

 protected:
  TStream* FStream;
  BYTE FBuffer[256];  // the size byte, then up to 255 bytes
  int FBufferCount = 0;
};

// Writes data sub-blocks; the last partial one when flushed or destroyed.
// The caller writes the 0 terminator.
class TGIFWriter : public TGIFStream {
 public:
  explicit TGIFWriter(TStream* Stream) : TGIFStream(Stream) { FBufferCount = 1; }
  ~TGIFWriter() override;
  int Write(const void* Buffer, int Count) override;
  void WriteByte(BYTE Value) {
    FBuffer[FBufferCount++] = Value;
    if (FBufferCount == 256) Flush();
  }
  void Flush();
};

// Reads the bytes of data sub-blocks as one run, up to the 0 size byte.
class TGIFReader : public TGIFStream {
 public:
  using TGIFStream::TGIFStream;
  int Read(void* Buffer, int Count) override;

 private:
  int FPos = 0;
  bool FEnded = false;
};

// The encoders: Encode writes the initial code size, the data sub-blocks and
// the 0 terminator.
void EncodeLZW(TStream* Stream, int BitsPerPixel, int MaxColor, const BYTE* Data, bool Interlaced, int Height,
               int Width);
void EncodeRLE(TStream* Stream, int BitsPerPixel, int MaxColor, const BYTE* Data, bool Interlaced, int Height,
               int Width);
// Decodes width x height pixels (interlaced or not) into Data (which holds
// the fill already), leaving the stream after the data's terminator. Warn
// receives the recoverable faults.
void DecodeLZW(TStream* Stream, BYTE* Data, int Width, int Height, bool Interlaced,
               const std::function<void(const char*)>& Warn);

// A copy of a palette (the caller owns it), null for null.
HPALETTE CopyPalette(HPALETTE Palette);
std::vector<plat::PALETTEENTRY> PaletteEntries(HPALETTE Palette);
HPALETTE MakePalette(const std::vector<plat::PALETTEENTRY>& Entries);

// Row access to a bitmap's pixels in a fixed format.
class TDIBReader {
 public:
  TDIBReader(TBitmap* Bitmap, plat::TPixelFormat PixelFormat);
  BYTE* ScanLine(int Row) { return FBitmap->ScanLine(Row); }

 private:
  TBitmap* FBitmap;
};

// Builds an 8- or 24-bit picture row by row; the bitmap receives it when the
// writer is closed (destroyed).
class TDIBWriter {
 public:
  TDIBWriter(TBitmap* Bitmap, plat::TPixelFormat PixelFormat, int Width, int Height, HPALETTE Palette);
  ~TDIBWriter();
  TDIBWriter(const TDIBWriter&) = delete;
  TDIBWriter& operator=(const TDIBWriter&) = delete;
  BYTE* ScanLine(int Row);

 private:
  void CreateDIB();
  TBitmap* FBitmap;
  int FBitCount;
  HPALETTE FPalette;
  int FWidth;
  int FHeight;
  plat::TDibImage FImage;
  bool FCreated = false;
};

// Colour lookups: an RGB colour to an index of a target palette.
class TColorLookup {
 public:
  virtual ~TColorLookup() = default;
  // The index chosen; R, G and B receive its colour.
  virtual BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) = 0;
  int Colors() const { return FColors; }

 protected:
  int FColors = 0;
};

class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(HPALETTE Palette);
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;

 private:
  std::vector<plat::PALETTEENTRY> FPaletteEntries;
  std::vector<std::int16_t> FInverseLookup;
};

class TSlowColorLookup : public TColorLookup {
 public:
  explicit TSlowColorLookup(HPALETTE Palette);
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;

 protected:
  std::vector<plat::PALETTEENTRY> FPaletteEntries;
  HPALETTE FPalette;
};

class TNetscapeColorLookup : public TColorLookup {
 public:
  explicit TNetscapeColorLookup(HPALETTE = nullptr) { FColors = 216; }
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
};

class TGrayWindowsLookup : public TSlowColorLookup {
 public:
  explicit TGrayWindowsLookup(HPALETTE Palette) : TSlowColorLookup(Palette) { FColors = 4; }
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
};

class TGrayScaleLookup : public TColorLookup {
 public:
  explicit TGrayScaleLookup(HPALETTE = nullptr) { FColors = 256; }
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
};

class TMonochromeLookup : public TColorLookup {
 public:
  explicit TMonochromeLookup(HPALETTE = nullptr) { FColors = 2; }
  BYTE Lookup(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
};


inline constexpr const char* sInvalidReduction = "Invalid reduction method";
inline constexpr const char* sInvalidColorCount = "Invalid number of colors requested";
inline constexpr const char* sInvalidBitmapList = "Invalid bitmap list";
inline constexpr const char* sColorBitsTooLarge = "ColorBits must be 8 or less";

// Error diffusion engines. Dither handles the pixel at FColumn and moves the
// column by the direction; NextLine turns the walk round (serpentine).
// The base class is dmNearest: the nearest colour, nothing diffused.
class TDitherEngine {
 public:
  TDitherEngine(int Width, TColorLookup* Lookup) : Width(Width), FLookup(Lookup) {}
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;
  virtual BYTE Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B);
  virtual void NextLine();
  int Column() const { return FColumn; }
  int Direction() const { return FDirection; }
  // Passes over a pixel without a colour (no error spread from it).
  void Skip() { FColumn += FDirection; }
  const int Width;

 protected:
  int FDirection = 1;
  int FColumn = 0;
  TColorLookup* FLookup;
};

class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int Width, TColorLookup* Lookup);
  BYTE Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
  void NextLine() override;

 private:
  struct Channel {
    std::vector<std::int32_t> Errors;  // Width + 2 entries; column c at c + 1
    std::int32_t Current = 0, Below = 0, BelowPrev = 0;
  };
  Channel FChannel[3];
};

// Engines whose kernel spans several rows: one error row a kernel row and
// channel (Width + 2 x margin entries), rotated at each NextLine.
struct TDitherKernelTap {
  int Row, Offset, Weight;
};

class TRowKernelDitherer : public TDitherEngine {
 public:
  BYTE Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) override;
  void NextLine() override;

 protected:
  TRowKernelDitherer(int Width, TColorLookup* Lookup, int Rows, int Margin, int Divisor,
                     std::vector<TDitherKernelTap> Kernel);
  int FDivisor;

 private:
  int FMargin;
  std::vector<TDitherKernelTap> FKernel;
  std::vector<std::vector<std::int32_t>> FRows[3];  // per channel, current row first
};

class T5by3Ditherer : public TRowKernelDitherer {
 protected:
  T5by3Ditherer(int Width, TColorLookup* Lookup, int Divisor, std::vector<TDitherKernelTap> Kernel)
      : TRowKernelDitherer(Width, Lookup, 3, 2, Divisor, std::move(Kernel)) {}
};
class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int Width, TColorLookup* Lookup);
};
class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int Width, TColorLookup* Lookup);
};
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int Width, TColorLookup* Lookup);
};
class TSteveArcheDitherer : public TRowKernelDitherer {
 public:
  TSteveArcheDitherer(int Width, TColorLookup* Lookup);
};
class TBurkesDitherer : public TRowKernelDitherer {
 public:
  TBurkesDitherer(int Width, TColorLookup* Lookup);
};

std::unique_ptr<TDitherEngine> MakeDitherEngine(TDitherMode Mode, int Width, TColorLookup* Lookup);

// Octree colour quantiser. Counts and sums are 64-bit: one leaf may gather
// every pixel of many large bitmaps.
struct TOctreeNode {
  bool IsLeaf = false;
  std::int64_t PixelCount = 0;
  std::int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;  // next inner node of the level's reducible list
  std::unique_ptr<TOctreeNode> Child[8];
};

class TColorQuantizer {
 public:
  TColorQuantizer(int MaxColors, int ColorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;
  // Adds every pixel of a 24-bit bitmap.
  bool ProcessImage(TBitmap* Bitmap);
  void AddColor(BYTE Red, BYTE Green, BYTE Blue);
  // The leaves depth first, children 0 to 7.
  std::vector<plat::TRGBQuad> GetColorTable() const;
  int LeafCount() const { return FLeafCount; }

 private:
  void ReduceTree();
  std::unique_ptr<TOctreeNode> FTree;
  int FLeafCount = 0;
  TOctreeNode* FReducibleNodes[8] = {};
  int FMaxColors;
  int FColorBits;
};

}  // namespace velt::gif
