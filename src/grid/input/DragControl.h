#pragma once
// TDragControl: the small image window that a heading panel moves with the
// pointer while a row or column is dragged to a new place. It is a popup
// shaped like its picture (the white pixels are cut away) and hands the
// release back to its heading panel.

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/windows/Controls.h"

namespace velt {

class TDragControl : public plat::TCustomControl {
 public:
  // Loads the named bitmap ("ArrowDown", "ArrowRight"), takes AOwner (a
  // windowed control, the heading panel) as its parent but not as its
  // owner, takes the picture's size, sits at top -100 hidden, and cuts its
  // window to the picture's non-white pixels. An unknown name raises
  // EResNotFound. The parent frees it.
  TDragControl(plat::TComponent* AOwner, const plat::UnicodeString& ResName);
  ~TDragControl() override;
  plat::TBitmap* GetBackBmp() const { return FBackBmp.get(); }

 protected:
  // A popup window (WS_POPUP | WS_CLIPCHILDREN) whose class saves the bits
  // beneath it.
  void CreateParams(plat::TCreateParams& Params) override;
  void Paint() override;
  // Passes the release to the heading panel, in the panel's coordinates.
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  std::unique_ptr<plat::TBitmap> FBackBmp;
};

// Registers the library's drag images "ArrowDown" and "ArrowRight" (red
// arrows on white) as named bitmaps; later calls do nothing.
void RegisterDragImages();

}  // namespace velt
