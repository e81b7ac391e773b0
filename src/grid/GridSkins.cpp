// The grid's scroll-bar skins: when both skin pictures hold a bitmap, the
// grid's window is attached to its skinned-bar manager; emptying either
// picture detaches it and the standard bars are back.

#include "controls/WScroll.h"
#include "grid/VeltGrid.h"

namespace velt {

namespace {

// A picture holding a bitmap with both sides above 0.
bool HoldsBitmap(plat::TPicture* Picture) {
  auto* bmp = Picture ? dynamic_cast<plat::TBitmap*>(Picture->GetGraphic()) : nullptr;
  return bmp && bmp->GetWidth() > 0 && bmp->GetHeight() > 0;
}

}  // namespace

void TCustomVeltGrid::SetScroll16Bitmap(plat::TPicture* Value) { FScroll16Bitmap->Assign(Value); }

void TCustomVeltGrid::SetScroll18Bitmap(plat::TPicture* Value) { FScroll18Bitmap->Assign(Value); }

void TCustomVeltGrid::Scroll16BitmapChange(plat::TObject*) {
  SkinPictureChange(FScroll16Bitmap.get(), FScroll18Bitmap.get(), true);
}

void TCustomVeltGrid::Scroll18BitmapChange(plat::TObject*) {
  SkinPictureChange(FScroll18Bitmap.get(), FScroll16Bitmap.get(), false);
}

void TCustomVeltGrid::SkinPictureChange(plat::TPicture* Changed, plat::TPicture* Other, bool Is16) {
  if (!FWScroll) return;
  if (HoldsBitmap(Changed)) {
    auto* bmp = static_cast<plat::TBitmap*>(Changed->GetGraphic());
    if (Is16)
      FWScroll->SetScrollGlyph16(bmp);
    else
      FWScroll->SetScrollGlyph18(bmp);
    if (HoldsBitmap(Other)) AttachSkins();
  } else {
    DetachSkins();
  }
}

// The in-place editors attach as normal windows once they exist.
void TCustomVeltGrid::AttachSkins() {
  if (FWScroll && HandleAllocated() && HoldsBitmap(FScroll16Bitmap.get()) && HoldsBitmap(FScroll18Bitmap.get()))
    FWScroll->InitWnd(GetHandle(), wtGrid);
}

void TCustomVeltGrid::DetachSkins() {
  if (FWScroll && HandleAllocated()) FWScroll->UnInitWnd(GetHandle());
}

}  // namespace velt
