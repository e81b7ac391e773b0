/*
 * Holds a picture in two forms, compressed in FData and decoded in FBitmap, and makes a missing
 * one from the other on demand. Loading fills both, assigning a bitmap leaves only pixels, and
 * assigning another JPEG leaves only data. The size is kept separately, so it is known without
 * decoding.
 */
#include "platform/graphics/Jpeg.h"

#include "platform/graphics/StreamIO.h"

namespace plat {

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

bool TJPEGImage::GetEmpty() const { return FData.empty() && (!FBitmap || FBitmap->GetEmpty()); }

void TJPEGImage::SetWidth(int) { throw EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"); }
void TJPEGImage::SetHeight(int) { throw EInvalidGraphicOperation(u"Cannot change the size of a JPEG image"); }

// The value is clamped to 1 to 100 and read by the next Compress; data already compressed stays as
// it is.
void TJPEGImage::SetCompressionQuality(int Value) {
  if (Value < 1) Value = 1;
  if (Value > 100) Value = 100;
  FQuality = Value;
}

void TJPEGImage::SetGrayscale(bool Value) {
  if (Value == FGrayscale) return;
  FGrayscale = Value;
  Changed(this);
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  std::vector<BYTE> data = graphics_io::ReadRest(Stream);
  // Decode now so that a damaged file is rejected at once.
  TDibImage img = ReadJpeg(data);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetImage(std::move(img));
  // The members change only after decoding has succeeded, so a rejected file leaves the former
  // picture in place.
  FData = std::move(data);
  FWidth = bmp->GetWidth();
  FHeight = bmp->GetHeight();
  FBitmap = std::move(bmp);
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  JPEGNeeded();
  if (!FData.empty()) graphics_io::Write(Stream, FData);
}

void TJPEGImage::Compress() {
  if (!FBitmap || FBitmap->GetEmpty()) return;
  // This replaces any data already held, including the bytes read from a file.
  FData = WriteJpeg(FBitmap->GetImage(), FQuality, FGrayscale);
}

void TJPEGImage::JPEGNeeded() {
  if (FData.empty()) Compress();
}

void TJPEGImage::DIBNeeded() {
  if (FBitmap || FData.empty()) return;
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetImage(ReadJpeg(FData));
  FBitmap = std::move(bmp);
}

TBitmap* TJPEGImage::GetBitmap() {
  DIBNeeded();
  // Callers get a bitmap even from an empty picture, so the result is never null.
  if (!FBitmap) FBitmap = std::make_unique<TBitmap>();
  return FBitmap.get();
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  GetBitmap()->Draw(ACanvas, Rect);
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (!Source) {
    FData.clear();
    FBitmap.reset();
    FWidth = FHeight = 0;
    Changed(this);
    return;
  }
  if (auto* j = dynamic_cast<TJPEGImage*>(Source)) {
    if (j == this) return;
    // A source that holds only pixels is compressed first, which fills its own FData, because only
    // the data is copied.
    j->JPEGNeeded();
    FData = j->FData;
    FBitmap.reset();
    FWidth = j->FWidth;
    FHeight = j->FHeight;
    FQuality = j->FQuality;
    FGrayscale = j->FGrayscale;
    Changed(this);
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    auto bmp = std::make_unique<TBitmap>();
    bmp->Assign(b);
    // Stale data would keep JPEGNeeded from compressing the new bitmap.
    FData.clear();
    FWidth = bmp->GetWidth();
    FHeight = bmp->GetHeight();
    FBitmap = std::move(bmp);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    b->Assign(GetBitmap());
    return;
  }
  TGraphic::AssignTo(Dest);
}

}  // namespace plat
