#pragma once
// TBitmap: a picture of pixels in one of the formats 1, 4, 8, 24 or 32 bits
// per pixel (palettes for the first three), read and written as BMP files.
// The pixels live in a device-independent bitmap of the GDI, so the canvas
// draws on them in every format, and ScanLine gives the raw bytes of a row.

#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/DibImage.h"
#include "platform/graphics/Graphic.h"

namespace plat {

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };
enum TBitmapHandleType { bmDIB, bmDDB };

class TBitmap;

// The canvas of a bitmap: it makes its own memory device context with the
// bitmap selected, and gives it up when the bitmap changes size or format.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  ~TBitmapCanvas() override;
  void FreeContext();
  HDC Context() const { return FDC; }
  // Brings the drawing surface up to date with bits changed through ScanLine.
  void RequiredState(TCanvasState ReqState) override;

 protected:
  void CreateHandle() override;

 private:
  TBitmap* FBitmap;
  HDC FDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
};

class TBitmap : public TGraphic {
 public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override { return FWidth <= 0 || FHeight <= 0; }
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  void SetWidth(int Value) override { SetSize(Value, FHeight); }
  void SetHeight(int Value) override { SetSize(FWidth, Value); }
  // Keeps the pixels that remain inside; new pixels are white (the palette
  // entry nearest to white in palette formats).
  void SetSize(int AWidth, int AHeight);

  TPixelFormat GetPixelFormat() const { return FPixelFormat; }
  // Converts the pixels to the new format (colours mapped to the nearest
  // entry of the new palette).
  void SetPixelFormat(TPixelFormat Value);
  bool GetMonochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool Value);
  TBitmapHandleType GetHandleType() const { return bmDIB; }
  void SetHandleType(TBitmapHandleType) {}

  // The palette of pf1bit, pf4bit and pf8bit pictures (2, 16 or 256 entries).
  std::vector<TRGBQuad> GetColorTable() const { return FImage.Palette; }
  void SetColorTable(const std::vector<TRGBQuad>& Colors);
  // The colour table as a palette handle, which the bitmap owns: made from the
  // table when the table differs from the palette last handed out. Pictures
  // without a table give the palette last set, or null.
  HPALETTE GetPalette() override;
  // Takes ownership of Value; in pf1bit, pf4bit and pf8bit its entries become
  // the colour table (the first 2, 16 or 256 of them).
  void SetPalette(HPALETTE Value) override;

  // The raw bytes of row Row (0 is the top row), in the pixel format; valid
  // until the bitmap's size or format changes. Drawing through the canvas and
  // writing through ScanLine may be mixed.
  BYTE* ScanLine(int Row);

  TCanvas* GetCanvas();
  // The GDI bitmap; the bitmap keeps owning it.
  HBITMAP GetHandle();
  // Hands the GDI bitmap to the caller, who then owns it; the bitmap becomes empty.
  HBITMAP ReleaseHandle();
  bool HandleAllocated() const { return FHandle != nullptr; }

  // Transparency: tmAuto takes the colour of the bottom-left pixel.
  TColor GetTransparentColor();
  void SetTransparentColor(TColor Value);
  TTransparentMode GetTransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode Value);

  // Reads a BMP from the current position; exactly the file's bytes are consumed.
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  void LoadFromClipboardFormat(UINT Format, std::span<const BYTE> Data) override;
  void SaveToClipboardFormat(UINT& Format, std::vector<BYTE>& Data) override;
  // Replaces the picture by the named bitmap resource (Resources.h); a name
  // that no resource carries raises EResNotFound "Resource X not found" and
  // leaves the picture as it was.
  void LoadFromResourceName(HINSTANCE Instance, const UnicodeString& ResName);
  // PNG of the pixels, for inspection.
  void SaveToPng(const UnicodeString& FileName);

  // Releases the GDI objects; the pixels stay.
  void Dormant();
  void FreeImage() {}
  void Mask(TColor TransparentColor);

  void Assign(TPersistent* Source) override;
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TBitmap>(); }

  // The pixels as device-independent data (a copy), and replacing them.
  TDibImage GetImage();
  void SetImage(TDibImage Image);
  // The colour of one pixel (red in the low byte), read from the pixels.
  COLORREF PixelColor(int X, int Y);

 protected:
  void Changed(TObject* Sender) override;

 private:
  friend class TBitmapCanvas;
  void FreeHandle();
  void EnsureBits();  // pixels back from the GDI bitmap into FImage
  void FlushSurface();  // what the canvas drew, into the DIB section's bits
  void CanvasUsed();    // bits written through ScanLine, into the canvas's surface
  int BitCount() const;

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  TDibImage FImage;  // valid while FHandle is null
  HBITMAP FHandle = nullptr;
  BYTE* FHandleBits = nullptr;  // the DIB section's pixels while FHandle exists
  bool FSurfaceDirty = false;     // the canvas may have drawn since the last flush
  bool FBitsDirty = false;        // ScanLine was handed out since the last load
  std::unique_ptr<TBitmapCanvas> FCanvas;
  HPALETTE FPalette = nullptr;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
};

// Draws SrcRect of Image stretched to DestRect of the canvas (nearest pixel),
// leaving out the pixels whose colour is Key (red in the low byte).
void DrawImageTransparent(TCanvas* Canvas, const TRect& DestRect, const TDibImage& Image, const TRect& SrcRect,
                          COLORREF Key);

// Copies Work (a picture of DestRect's size) to DestRect of the canvas only
// where Opaque (one flag per pixel, rows top-down) is set, by clipping the
// destination to those pixels for the copy; the canvas's clip region is put
// back afterwards. Surfaces whose pixels cannot be read back (PDF) draw
// transparent pictures this way.
void DrawThroughMask(TCanvas* Canvas, const TRect& DestRect, TBitmap& Work, const std::vector<bool>& Opaque);

}  // namespace plat
