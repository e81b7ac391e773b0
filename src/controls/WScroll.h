#pragma once
// TWScroll: the skinned scroll-bar manager. Least form: a component that
// holds the two skin strips and remembers which windows are attached; the
// skinned drawing comes with the content controls' work.

#include <map>
#include <memory>

#include "platform/classes/Component.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/WinApi.h"

namespace velt {

enum TWndType { wtNormal, wtListView, wtGrid, wtScollBox };

class TWScroll : public plat::TComponent {
 public:
  explicit TWScroll(plat::TComponent* AOwner);
  ~TWScroll() override;
  // The 16-pixel and 18-pixel skin strips.
  std::unique_ptr<plat::TBitmap> FBitmap16;
  std::unique_ptr<plat::TBitmap> FBitmap18;
  // Attaches the skins to a window of the given kind; again replaces it.
  void InitWnd(plat::HWND Handle, TWndType WndType) { FWindows[Handle] = WndType; }
  // Detaches a window; nothing when it is not attached.
  void UnInitWnd(plat::HWND Handle) { FWindows.erase(Handle); }
  bool IsAttached(plat::HWND Handle) const { return FWindows.count(Handle) != 0; }

 private:
  std::map<plat::HWND, TWndType> FWindows;
};

}  // namespace velt
