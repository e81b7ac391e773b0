#pragma once
// TIcon: an icon (ICO) or cursor (CUR) file with one or more images of 1, 4,
// 8, 24 or 32 bits and their AND masks (or PNG images). The picture shows the
// image that best fits the requested size (32 x 32 unless set otherwise):
// the closest size, then the most colours. Drawing keeps the transparent
// parts of the icon.

#include <memory>
#include <vector>

#include "platform/graphics/DibImage.h"
#include "platform/graphics/Graphic.h"

namespace plat {

class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;

  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  bool GetEmpty() const override { return FImages.empty(); }
  int GetWidth() const override;
  int GetHeight() const override;
  // Sets the size the icon is wanted in and so chooses the image shown.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void SetSize(int AWidth, int AHeight);
  bool GetTransparent() const override { return true; }

  void LoadFromStream(TStream* Stream) override;
  // Writes the file as it was read; an icon built from images is written as
  // 32-bit images with masks.
  void SaveToStream(TStream* Stream) override;

  int GetImageCount() const { return static_cast<int>(FImages.size()); }
  const TIconImage& GetImage(int Index) const { return FImages.at(static_cast<std::size_t>(Index)); }
  // The index of the image shown.
  int GetCurrentIndex() const { return FCurrent; }
  // The mask of the shown image: a byte a pixel, rows top-down, non-zero
  // where the background shows (alpha 0). Empty without an image.
  std::vector<BYTE> GetShownMask() const;
  // Replaces the icon with one image (32-bit straight alpha, or any format
  // taken as opaque).
  void SetImage(const TDibImage& Image);

  void Assign(TPersistent* Source) override;
  std::unique_ptr<TGraphic> NewInstance() const override { return std::make_unique<TIcon>(); }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  void ChooseImage();
  std::vector<TIconImage> FImages;
  std::vector<BYTE> FData;
  int FCurrent = -1;
  int FRequestedWidth = 32;
  int FRequestedHeight = 32;
};

// Blends a 32-bit straight-alpha image onto Rect of the canvas (stretched
// to Rect, nearest pixel), leaving fully transparent pixels untouched.
void DrawAlphaImage(class TCanvas* ACanvas, const TRect& Rect, const TDibImage& Image);

}  // namespace plat
