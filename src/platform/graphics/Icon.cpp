/*
 * Keeps an icon's decoded images beside the bytes they came from, picks the one to show and draws
 * it with per-pixel alpha. Loading, SetImage and Assign replace the images and then run
 * ChooseImage, which sets FCurrent, the index that the size getters, the mask and Draw rely on.
 * FData must match FImages or be empty; SaveToStream builds it when it is empty. DrawAlphaImage
 * stands apart from the class and also serves the image list.
 */
#include "platform/graphics/Icon.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/StreamIO.h"

namespace plat {

void DrawAlphaImage(TCanvas* ACanvas, const TRect& Rect, const TDibImage& Image) {
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0 || Image.Empty() || Image.BitCount != 32) return;
  // The destination pixels are fetched, blended here and put back.
  TBitmap work;
  work.SetPixelFormat(pf32bit);
  work.SetSize(w, h);
  HDC wdc = work.GetCanvas()->GetHandle();
  // A destination that cannot be read back (a PDF page) gets the pixels of
  // at least half opacity, through a clip of them.
  const bool readable = BitBlt(wdc, 0, 0, w, h, ACanvas->GetHandle(), Rect.Left, Rect.Top, SRCCOPY);
  std::vector<bool> opaque(readable ? 0 : static_cast<std::size_t>(w) * h, false);
  for (int y = 0; y < h; ++y) {
    BYTE* d = work.ScanLine(y);
    // Nearest-row sampling: with Image.Height 32 and h 16, y = 5 reads row 10. The product is
    // taken in 64 bits so that large sizes cannot overflow, and since y < h the row stays below
    // Image.Height.
    const BYTE* srow = Image.Row(static_cast<int>(static_cast<std::int64_t>(y) * Image.Height / h));
    for (int x = 0; x < w; ++x) {
      const BYTE* s = srow + 4 * static_cast<int>(static_cast<std::int64_t>(x) * Image.Width / w);
      unsigned a = s[3];
      if (a == 0) continue;
      if (!readable) {
        for (int c = 0; c < 3; ++c) d[4 * x + c] = s[c];
        opaque[static_cast<std::size_t>(y) * w + x] = a >= 128;
        continue;
      }
      // Adding 127 rounds to nearest: source 200 at alpha 128 over 100 gives (25600 + 12700 + 127)
      // / 255 = 150. Alpha 255 yields the source value exactly.
      for (int c = 0; c < 3; ++c) d[4 * x + c] = BYTE((s[c] * a + d[4 * x + c] * (255 - a) + 127) / 255);
    }
  }
  if (!readable) {
    DrawThroughMask(ACanvas, Rect, work, opaque);
    return;
  }
  BitBlt(ACanvas->GetHandle(), Rect.Left, Rect.Top, w, h, work.GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
  ACanvas->Changed();
}

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

int TIcon::GetWidth() const { return FCurrent >= 0 ? FImages[static_cast<std::size_t>(FCurrent)].Width : 0; }
int TIcon::GetHeight() const { return FCurrent >= 0 ? FImages[static_cast<std::size_t>(FCurrent)].Height : 0; }

// The distance is the width difference plus the height difference. For 32 x 32 wanted, images of
// 16 x 16 and 48 x 48 are both 32 away, so the deeper one wins; at equal depth the earlier one
// stays.
void TIcon::ChooseImage() {
  FCurrent = -1;
  long best = 0;
  int bestBits = 0;
  for (std::size_t i = 0; i < FImages.size(); ++i) {
    const auto& ii = FImages[i];
    long d = std::labs(long(ii.Width) - FRequestedWidth) + std::labs(long(ii.Height) - FRequestedHeight);
    if (FCurrent < 0 || d < best || (d == best && ii.BitCount > bestBits)) {
      FCurrent = static_cast<int>(i);
      best = d;
      bestBits = ii.BitCount;
    }
  }
}

// Only alpha 0 is marked; a pixel of alpha 1 still counts as covered.
std::vector<BYTE> TIcon::GetShownMask() const {
  if (FCurrent < 0) return {};
  const TDibImage& im = FImages[static_cast<std::size_t>(FCurrent)].Image;
  if (im.Empty()) return {};
  std::vector<BYTE> mask(static_cast<std::size_t>(im.Width) * static_cast<std::size_t>(im.Height), 0);
  if (im.BitCount != 32) return mask;
  for (int y = 0; y < im.Height; ++y) {
    const BYTE* row = im.Row(y);
    for (int x = 0; x < im.Width; ++x)
      if (row[4 * x + 3] == 0) mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.Width) + static_cast<std::size_t>(x)] = 1;
  }
  return mask;
}

// Listeners are told only when another image gets chosen. GetWidth and GetHeight go on returning
// the chosen image's own size, not the requested one.
void TIcon::SetSize(int AWidth, int AHeight) {
  FRequestedWidth = AWidth;
  FRequestedHeight = AHeight;
  int old = FCurrent;
  ChooseImage();
  if (old != FCurrent) Changed(this);
}

void TIcon::SetWidth(int Value) { SetSize(Value, FRequestedHeight); }
void TIcon::SetHeight(int Value) { SetSize(FRequestedWidth, Value); }

void TIcon::LoadFromStream(TStream* Stream) {
  std::int64_t start = graphics_io::Position(Stream);
  std::vector<BYTE> data = graphics_io::ReadRest(Stream);
  std::size_t consumed = 0;
  // Parsing goes into locals, so an exception leaves the present icon as it was. The stream is
  // then set just past the icon, so that data stored after it can still be read.
  std::vector<TIconImage> images = ReadIco(data, &consumed);
  data.resize(consumed);
  graphics_io::Seek(Stream, start + static_cast<std::int64_t>(consumed));
  FImages = std::move(images);
  FData = std::move(data);
  ChooseImage();
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  if (FImages.empty()) return;
  if (FData.empty()) FData = WriteIco(FImages);
  graphics_io::Write(Stream, FData);
}

void TIcon::SetImage(const TDibImage& Image) {
  TIconImage ii;
  // The source's depth is kept for ChooseImage, though the pixels are stored as 32-bit.
  ii.BitCount = Image.BitCount;
  if (Image.BitCount == 32) {
    ii.Image = Image;
  } else {
    ii.Image = Image.ConvertTo(32);
    for (int y = 0; y < ii.Image.Height; ++y)
      for (int x = 0; x < ii.Image.Width; ++x) ii.Image.Row(y)[4 * x + 3] = 255;
  }
  ii.Width = ii.Image.Width;
  ii.Height = ii.Image.Height;
  FImages.assign(1, std::move(ii));
  // Without this SaveToStream would write the former icon's bytes.
  FData.clear();
  ChooseImage();
  Changed(this);
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (FCurrent < 0 || !ACanvas) return;
  DrawAlphaImage(ACanvas, Rect, FImages[static_cast<std::size_t>(FCurrent)].Image);
}

void TIcon::Assign(TPersistent* Source) {
  if (!Source) {
    FImages.clear();
    FData.clear();
    FCurrent = -1;
    Changed(this);
    return;
  }
  if (auto* i = dynamic_cast<TIcon*>(Source)) {
    if (i == this) return;
    FImages = i->FImages;
    FData = i->FData;
    FRequestedWidth = i->FRequestedWidth;
    FRequestedHeight = i->FRequestedHeight;
    ChooseImage();
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TIcon::AssignTo(TPersistent* Dest) {
  if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
    // The icon over white, at its own size.
    b->SetPixelFormat(pf24bit);
    b->SetSize(GetWidth(), GetHeight());
    if (!b->GetEmpty()) {
      b->GetCanvas()->GetBrush()->SetColor(clWhite);
      // The white must go down first, because Draw leaves pixels of alpha 0 as they are.
      b->GetCanvas()->FillRect(TRect(0, 0, b->GetWidth(), b->GetHeight()));
      Draw(b->GetCanvas(), TRect(0, 0, b->GetWidth(), b->GetHeight()));
    }
    return;
  }
  TGraphic::AssignTo(Dest);
}

}  // namespace plat
