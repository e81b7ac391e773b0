// The grid's scroll-bar skins (GridSkins.h).

#include "grid/GridSkins.h"

#include "grid/VeltGrid.h"

#include "controls/WScroll.h"
#include "grid/data/GridDataBinding.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"
#include "grid/edit/PopupListbox.h"

namespace velt {

namespace {

// A picture holding a bitmap with both sides above 0.
bool HoldsBitmap(plat::TPicture* Picture) {
  auto* bmp = Picture ? dynamic_cast<plat::TBitmap*>(Picture->GetGraphic()) : nullptr;
  return bmp && bmp->GetWidth() > 0 && bmp->GetHeight() > 0;
}

}  // namespace

// Both pictures exist before either handler is set. Each handler passes its own picture first and
// the other second, and the flag picks the strip. The handlers capture this, so the object must
// stay at one address.
TScrollSkins::TScrollSkins(TCustomVeltGrid& Grid)
    : FGrid(Grid),
      FScroll16Bitmap(std::make_unique<plat::TPicture>()),
      FScroll18Bitmap(std::make_unique<plat::TPicture>()) {
  FScroll16Bitmap->OnChange = [this](plat::TObject*) {
    SkinPictureChange(FScroll16Bitmap.get(), FScroll18Bitmap.get(), true);
  };
  FScroll18Bitmap->OnChange = [this](plat::TObject*) {
    SkinPictureChange(FScroll18Bitmap.get(), FScroll16Bitmap.get(), false);
  };
}

// Until this runs FWScroll is null, and attaching, detaching and picture changes return early.
void TScrollSkins::MakeWScroll() { FWScroll = new TWScroll(&FGrid); }

// With both pictures empty, filling the 16 one sets its strip but attaches nothing; filling the 18
// one then sets the other strip and attaches. Emptying either one later detaches.
void TScrollSkins::SkinPictureChange(plat::TPicture* Changed, plat::TPicture* Other, bool Is16) {
  TWScroll* Scroll = FWScroll;
  if (!Scroll) return;
  if (HoldsBitmap(Changed)) {
    // The unchecked cast relies on HoldsBitmap having just tested the graphic's type.
    auto* bmp = static_cast<plat::TBitmap*>(Changed->GetGraphic());
    if (Is16)
      Scroll->SetScrollGlyph16(bmp);
    else
      Scroll->SetScrollGlyph18(bmp);
    if (HoldsBitmap(Other)) AttachSkins();
  } else {
    // SkinsActive is already false here, so DetachSkins must not depend on it.
    DetachSkins();
  }
}

namespace {
// An editor with its pick lists (its own components).
void WithPickLists(plat::TWinControl* Editor, std::vector<plat::TWinControl*>& List) {
  if (!Editor) return;
  List.push_back(Editor);
  // Pick lists are found by type among the editor's components, so one with another owner is not
  // reached.
  for (int i = 0; i < Editor->GetComponentCount(); ++i)
    if (auto* pick = dynamic_cast<TPopupEditListbox*>(Editor->GetComponent(i))) List.push_back(pick);
}
}  // namespace

std::vector<plat::TWinControl*> TScrollSkins::SkinnedEditors() const {
  std::vector<plat::TWinControl*> list;
  WithPickLists(FGrid.EditSession().Editor(), list);
  WithPickLists(FGrid.EditSession().MemoEditor(), list);
  WithPickLists(FGrid.EditSession().RichEditor(), list);
  return list;
}

// Worked out from the pictures on each call, so there is no stored flag to keep in step.
bool TScrollSkins::SkinsActive() const {
  return FWScroll && HoldsBitmap(FScroll16Bitmap.get()) && HoldsBitmap(FScroll18Bitmap.get());
}

void TScrollSkins::AttachSkins() {
  // Without a window there is nothing to attach to; CreateWnd calls this again once the handle
  // exists.
  if (!SkinsActive() || !FGrid.HandleAllocated()) return;
  FWScroll->InitWnd(FGrid.GetHandle(), wtGrid);
  const TEditSession& Editing = FGrid.EditSession();
  for (plat::TWinControl* e : {static_cast<plat::TWinControl*>(Editing.Editor()),
                               static_cast<plat::TWinControl*>(Editing.MemoEditor()),
                               static_cast<plat::TWinControl*>(Editing.RichEditor())})
    SkinEditor(e);
}

// An editor (with its pick lists) or a pick list made after the skins were
// attached joins them as it is made.
void TScrollSkins::SkinEditor(plat::TWinControl* Editor) {
  if (!Editor || !SkinsActive() || !FGrid.HandleAllocated()) return;
  std::vector<plat::TWinControl*> list;
  WithPickLists(Editor, list);
  for (plat::TWinControl* e : list) {
    // InitWnd takes a window handle, so the editor's window is made now if it has none yet.
    e->HandleNeeded();
    if (e->HandleAllocated()) FWScroll->InitWnd(e->GetHandle(), wtNormal);
  }
}

void TScrollSkins::DetachSkins() {
  TWScroll* Scroll = FWScroll;
  if (!Scroll || !FGrid.HandleAllocated()) return;
  Scroll->UnInitWnd(FGrid.GetHandle());
  // Unlike SkinEditor, this makes no windows: an editor without a handle is skipped.
  for (plat::TWinControl* e : SkinnedEditors())
    if (e->HandleAllocated()) Scroll->UnInitWnd(e->GetHandle());
}

// ---- The grid's skin members ----

plat::TPicture* TCustomVeltGrid::GetScroll16Bitmap() const { return FSkins->Scroll16(); }
plat::TPicture* TCustomVeltGrid::GetScroll18Bitmap() const { return FSkins->Scroll18(); }
// Assigning into the held picture, instead of replacing it, keeps the OnChange handler set in the
// constructor.
void TCustomVeltGrid::SetScroll16Bitmap(plat::TPicture* Value) { FSkins->Scroll16()->Assign(Value); }
void TCustomVeltGrid::SetScroll18Bitmap(plat::TPicture* Value) { FSkins->Scroll18()->Assign(Value); }

void TCustomVeltGrid::CreateWnd() {
  plat::TCustomControl::CreateWnd();
  // The inherited call must come first, since AttachSkins gives up without a handle.
  if (FSkins) FSkins->AttachSkins();
  if (FData) FData->WindowCreated();
}

}  // namespace velt
