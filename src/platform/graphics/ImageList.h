#pragma once
// TImageList: a list of small pictures of one size, each with its
// transparency, drawn by index (toolbar glyphs, cell images).

#include <vector>

#include "platform/classes/Component.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibImage.h"

namespace plat {

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* AOwner = nullptr);
  ~TImageList() override;

  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  // Changing the size clears the list.
  void SetWidth(int Value);
  void SetHeight(int Value);
  int GetCount() const { return static_cast<int>(FImages.size()); }

  // Adds the images of Image (one per Width pixels across; an image narrower
  // or of another height is stretched), with Mask (white = transparent; may
  // be nil for opaque images). Returns the index of the first image added.
  int Add(TBitmap* Image, TBitmap* Mask);
  // As Add, the pixels of MaskColor being transparent.
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Delete(int Index);
  void Clear();

  // Draws image Index at (X, Y); a disabled image is drawn greyed. Indexes
  // out of range draw nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  // Image Index on a bitmap of the list's size (over the bitmap's brush
  // colour, which it is first filled with); false when out of range.
  bool GetBitmap(int Index, TBitmap* Image);

  TNotifyEvent OnChange;

 private:
  int AddImage(TBitmap* Image, TBitmap* Mask, bool useColor, COLORREF maskColor);
  void Change();
  int FWidth = 16;
  int FHeight = 16;
  std::vector<TDibImage> FImages;  // 32-bit, straight alpha
};

}  // namespace plat
