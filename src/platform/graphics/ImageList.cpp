#include "platform/graphics/ImageList.h"

#include <algorithm>

#include "platform/graphics/Icon.h"

namespace plat {

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

void TImageList::Change() {
  if (OnChange) OnChange(this);
}

void TImageList::SetWidth(int Value) {
  if (Value <= 0 || Value == FWidth) return;
  FWidth = Value;
  Clear();
}

void TImageList::SetHeight(int Value) {
  if (Value <= 0 || Value == FHeight) return;
  FHeight = Value;
  Clear();
}

int TImageList::AddImage(TBitmap* Image, TBitmap* Mask, bool useColor, COLORREF maskColor) {
  if (!Image || Image->GetEmpty()) return -1;
  TDibImage src = Image->GetImage();
  TDibImage mask;
  if (Mask && !Mask->GetEmpty()) mask = Mask->GetImage();
  const int count = std::max(1, src.Width / FWidth);
  const int sliceW = src.Width >= FWidth ? FWidth : src.Width;
  const int first = GetCount();
  for (int n = 0; n < count; ++n) {
    TDibImage img;
    img.Allocate(FWidth, FHeight, 32);
    for (int y = 0; y < FHeight; ++y) {
      int sy = static_cast<int>(static_cast<std::int64_t>(y) * src.Height / FHeight);
      BYTE* d = img.Row(y);
      for (int x = 0; x < FWidth; ++x) {
        int sx = n * sliceW + static_cast<int>(static_cast<std::int64_t>(x) * sliceW / FWidth);
        COLORREF c = src.PixelColor(sx, sy);
        bool transparent = false;
        if (useColor) transparent = c == maskColor;
        else if (!mask.Empty() && sx < mask.Width && sy < mask.Height) transparent = (mask.PixelColor(sx, sy) & 0xFFFFFF) != 0;
        d[4 * x] = GetBValue(c);
        d[4 * x + 1] = GetGValue(c);
        d[4 * x + 2] = GetRValue(c);
        d[4 * x + 3] = transparent ? 0 : 255;
      }
    }
    FImages.push_back(std::move(img));
  }
  Change();
  return first;
}

int TImageList::Add(TBitmap* Image, TBitmap* Mask) { return AddImage(Image, Mask, false, 0); }

int TImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  return AddImage(Image, nullptr, true, ColorToRGB(MaskColor));
}

void TImageList::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) throw EInvalidOperation(u"Invalid ImageList Index");
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Change();
}

void TImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas || Index < 0 || Index >= GetCount()) return;
  const TDibImage& img = FImages[static_cast<std::size_t>(Index)];
  if (Enabled) {
    DrawAlphaImage(Canvas, TRect(X, Y, X + FWidth, Y + FHeight), img);
    return;
  }
  // Disabled: the image's luminance, lightened toward the button face.
  TDibImage grey = img;
  for (int y = 0; y < grey.Height; ++y) {
    BYTE* p = grey.Row(y);
    for (int x = 0; x < grey.Width; ++x) {
      int l = (p[4 * x + 2] * 30 + p[4 * x + 1] * 59 + p[4 * x] * 11) / 100;
      BYTE v = BYTE(128 + l / 2);
      p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = v;
    }
  }
  DrawAlphaImage(Canvas, TRect(X, Y, X + FWidth, Y + FHeight), grey);
}

bool TImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= GetCount()) return false;
  Image->SetSize(FWidth, FHeight);
  Image->GetCanvas()->FillRect(TRect(0, 0, FWidth, FHeight));
  Draw(Image->GetCanvas(), 0, 0, Index, true);
  return true;
}

}  // namespace plat
