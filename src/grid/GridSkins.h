#pragma once
// TScrollSkins: the grid's scroll-bar skins. It keeps the two skin strips
// of the scroll bars; when both hold a bitmap, the grid's window is
// attached to its skinned-bar manager, and so are its in-place editor,
// that editor's pick list, the memo editor and the rich-text editor (as
// normal windows); emptying either picture detaches them all and the
// standard bars are back. It keeps the skinned-bar manager the grid owns
// as a component. The grid owns it, forwards its published skin pictures
// here and hands it out by Skins().

#include <memory>
#include <vector>

#include "platform/windows/Controls.h"
#include "platform/graphics/Graphics.h"

namespace velt {

class TCustomVeltGrid;
class TWScroll;

class TScrollSkins {
 public:
  // Makes the two pictures, empty.
  explicit TScrollSkins(TCustomVeltGrid& Grid);
  TScrollSkins(const TScrollSkins&) = delete;
  TScrollSkins& operator=(const TScrollSkins&) = delete;

  // Makes the skinned-bar manager, owned by the grid as a component (the
  // grid's construction calls it once, in its place among the components).
  void MakeWScroll();
  // The skinned-bar manager (nil before MakeWScroll).
  TWScroll* WScroll() const { return FWScroll; }

  // The skin strips of the scroll bars. When a picture changes and holds a
  // bitmap, it goes to the manager's strip of its size, and when the other
  // picture holds one too, the grid's window is attached as a grid window;
  // a picture without a bitmap detaches it.
  plat::TPicture* Scroll16() const { return FScroll16Bitmap.get(); }
  plat::TPicture* Scroll18() const { return FScroll18Bitmap.get(); }
  // Attaches the skins when both pictures hold a bitmap (the grid's Loaded,
  // a new window of the grid and the pictures' changes call it).
  void AttachSkins();
  // Attaches an editor made later (or its pick list) while the skins are on.
  void SkinEditor(plat::TWinControl* Editor);

 private:
  void SkinPictureChange(plat::TPicture* Changed, plat::TPicture* Other, bool Is16);
  void DetachSkins();
  bool SkinsActive() const;
  // The editors that exist now, each with its pick lists.
  std::vector<plat::TWinControl*> SkinnedEditors() const;

  TCustomVeltGrid& FGrid;
  std::unique_ptr<plat::TPicture> FScroll16Bitmap, FScroll18Bitmap;
  TWScroll* FWScroll = nullptr;  // owned by the grid as a component
};

}  // namespace velt
