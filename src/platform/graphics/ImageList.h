#pragma once
// TImageList: a list of small pictures of one size, each with its
// transparency, drawn by index (toolbar glyphs, cell images). Controls that
// show a list's images follow its changes through a TChangeLink.

#include <vector>

#include "platform/classes/Component.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibImage.h"

namespace plat {

class TCustomImageList;

// A control's link to an image list: the list calls Change (and so
// OnChange) whenever its images change. A link belongs to one list at a
// time; it leaves its list when it is freed, and a list that is freed
// first clears the links' Sender.
class TChangeLink : public TObject {
 public:
  TChangeLink() = default;
  ~TChangeLink() override;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;

  TCustomImageList* GetSender() const { return FSender; }
  void SetSender(TCustomImageList* Value) { FSender = Value; }
  virtual void Change();

  TNotifyEvent OnChange;

 private:
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  ~TCustomImageList() override;

  // Adds a link (its Sender becomes this list; it leaves a former list
  // first); registering twice keeps one entry.
  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);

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
  std::vector<TChangeLink*> FClients;
};

class TImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;
};

}  // namespace plat
