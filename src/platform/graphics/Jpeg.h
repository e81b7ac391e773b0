#pragma once
// TJPEGImage: a JPEG picture. It keeps the compressed data as read (so
// saving an unchanged picture writes the same bytes) and decodes it into a
// bitmap when it is drawn or its pixels are needed. A corrupt file raises
// EInvalidGraphic when it is loaded.

#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphic.h"

namespace plat {

enum TJPEGPixelFormat { jf24Bit, jf8Bit };
enum TJPEGPerformance { jpBestQuality, jpBestSpeed };
enum TJPEGScale { jsFullSize, jsHalf, jsQuarter, jsEighth };

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override;
  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  // A JPEG picture cannot be resized: EInvalidGraphicOperation.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;

  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;

  int GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int Value);
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value);
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat Value) { FPixelFormat = Value; }
  TJPEGPerformance GetPerformance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance Value) { FPerformance = Value; }
  bool GetProgressiveEncoding() const { return FProgressive; }
  void SetProgressiveEncoding(bool Value) { FProgressive = Value; }

  // Compresses the bitmap given by Assign (when there is one) into JPEG data.
  void Compress();
  void JPEGNeeded();
  void DIBNeeded();
  // The decoded pixels (owned by the picture).
  TBitmap* GetBitmap();

  // From another TJPEGImage (the data is shared by copy) or from a TBitmap
  // (compressed when saved).
  void Assign(TPersistent* Source) override;
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TJPEGImage>(); }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  std::vector<BYTE> FData;          // compressed
  std::unique_ptr<TBitmap> FBitmap;  // decoded or assigned
  int FWidth = 0;
  int FHeight = 0;
  int FQuality = 90;
  bool FGrayscale = false;
  bool FProgressive = false;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  TJPEGPerformance FPerformance = jpBestQuality;
};

}  // namespace plat
