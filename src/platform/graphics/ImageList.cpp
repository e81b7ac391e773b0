/*
 * Stores pictures of one size as 32-bit images and tells followers when they change. Add and
 * AddMasked both go through AddImage, which cuts a bitmap into cells and turns the mask or key
 * colour into alpha; Draw then leaves the blending to DrawAlphaImage. The list and its links point
 * at each other without ownership, so whichever is freed first must clear the other's pointer.
 * Change runs after the images are altered, so handlers see the new state.
 */
#include "platform/graphics/ImageList.h"

#include <algorithm>

#include "platform/graphics/Icon.h"

namespace plat {

// Leaving the list here keeps its Change from calling a freed link.
TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(FSender);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* link : FClients) link->SetSender(nullptr);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value) return;
  // This must come before SetSender, because the former list resets the link's Sender to null.
  if (Value->GetSender() && Value->GetSender() != this) Value->GetSender()->UnRegisterChanges(Value);
  Value->SetSender(this);
  if (std::find(FClients.begin(), FClients.end(), Value) == FClients.end()) FClients.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(FClients.begin(), FClients.end(), Value);
  if (it == FClients.end()) return;
  FClients.erase(it);
  Value->SetSender(nullptr);
}

void TCustomImageList::Change() {
  if (OnChange) OnChange(this);
  // A handler may unregister links (its own or others) or free them through
  // UnRegisterChanges; only links still registered are told.
  std::vector<TChangeLink*> clients = FClients;
  // The loop runs over the copy, since a handler may erase from FClients. The address is looked up
  // before use, so a link that has left is not touched; one added meanwhile waits for the next
  // change.
  for (TChangeLink* link : clients)
    if (std::find(FClients.begin(), FClients.end(), link) != FClients.end()) link->Change();
}

void TCustomImageList::SetWidth(int Value) {
  // AddImage divides by the width, so it must stay above zero.
  if (Value <= 0 || Value == FWidth) return;
  FWidth = Value;
  Clear();
}

void TCustomImageList::SetHeight(int Value) {
  if (Value <= 0 || Value == FHeight) return;
  FHeight = Value;
  Clear();
}

int TCustomImageList::AddImage(TBitmap* Image, TBitmap* Mask, bool useColor, COLORREF maskColor) {
  if (!Image || Image->GetEmpty()) return -1;
  TDibImage src = Image->GetImage();
  TDibImage mask;
  if (Mask && !Mask->GetEmpty()) mask = Mask->GetImage();
  // A 70-pixel strip with 16-pixel cells gives 4 images, and the last 6 columns are dropped. A
  // bitmap 10 wide gives one image, its 10 columns stretched over 16.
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
        // The key colour must match exactly. With a mask, any colour but black means transparent,
        // and pixels beyond the mask's edges stay opaque.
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
  // One notification covers the whole strip.
  Change();
  return first;
}

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) { return AddImage(Image, Mask, false, 0); }

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  return AddImage(Image, nullptr, true, ColorToRGB(MaskColor));
}

void TCustomImageList::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) throw EInvalidOperation(u"Invalid ImageList Index");
  // Images after Index move down by one, so indexes held elsewhere shift.
  FImages.erase(FImages.begin() + Index);
  Change();
}

void TCustomImageList::Clear() {
  if (FImages.empty()) return;
  FImages.clear();
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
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
      // The weights add up to 100, so l stays within 0 to 255 and v within 128 to 255. Pure red
      // gives l = 76 and v = 166. Alpha is left alone.
      int l = (p[4 * x + 2] * 30 + p[4 * x + 1] * 59 + p[4 * x] * 11) / 100;
      BYTE v = BYTE(128 + l / 2);
      p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = v;
    }
  }
  DrawAlphaImage(Canvas, TRect(X, Y, X + FWidth, Y + FHeight), grey);
}

bool TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= GetCount()) return false;
  Image->SetSize(FWidth, FHeight);
  Image->GetCanvas()->FillRect(TRect(0, 0, FWidth, FHeight));
  Draw(Image->GetCanvas(), 0, 0, Index, true);
  return true;
}

}  // namespace plat
