// The grid's scroll-bar skins: when both skin pictures hold a bitmap, the
// grid's window is attached to its skinned-bar manager, and so are its
// in-place editor, that editor's pick list, the memo editor and the
// rich-text editor (as normal windows); emptying either picture detaches
// them all and the standard bars are back.

#include "controls/WScroll.h"
#include "grid/VeltGrid.h"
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

void TCustomVeltGrid::CreateWnd() {
  plat::TCustomControl::CreateWnd();
  AttachSkins();
}

namespace {
// An editor with its pick lists (its own components).
void WithPickLists(plat::TWinControl* Editor, std::vector<plat::TWinControl*>& List) {
  if (!Editor) return;
  List.push_back(Editor);
  for (int i = 0; i < Editor->GetComponentCount(); ++i)
    if (auto* pick = dynamic_cast<TPopupEditListbox*>(Editor->GetComponent(i))) List.push_back(pick);
}
}  // namespace

// The editors that exist now, each with its pick lists.
std::vector<plat::TWinControl*> TCustomVeltGrid::SkinnedEditors() const {
  std::vector<plat::TWinControl*> list;
  WithPickLists(FEditing->Editor(), list);
  WithPickLists(FEditing->MemoEditor(), list);
  WithPickLists(FEditing->RichEditor(), list);
  return list;
}

bool TCustomVeltGrid::SkinsActive() const {
  return FWScroll && HoldsBitmap(FScroll16Bitmap.get()) && HoldsBitmap(FScroll18Bitmap.get());
}

void TCustomVeltGrid::AttachSkins() {
  if (!SkinsActive() || !HandleAllocated()) return;
  FWScroll->InitWnd(GetHandle(), wtGrid);
  for (plat::TWinControl* e : {static_cast<plat::TWinControl*>(FEditing->Editor()),
                               static_cast<plat::TWinControl*>(FEditing->MemoEditor()),
                               static_cast<plat::TWinControl*>(FEditing->RichEditor())})
    SkinEditor(e);
}

// An editor (with its pick lists) or a pick list made after the skins were
// attached joins them as it is made.
void TCustomVeltGrid::SkinEditor(plat::TWinControl* Editor) {
  if (!Editor || !SkinsActive() || !HandleAllocated()) return;
  std::vector<plat::TWinControl*> list;
  WithPickLists(Editor, list);
  for (plat::TWinControl* e : list) {
    e->HandleNeeded();
    if (e->HandleAllocated()) FWScroll->InitWnd(e->GetHandle(), wtNormal);
  }
}

void TCustomVeltGrid::DetachSkins() {
  if (!FWScroll || !HandleAllocated()) return;
  FWScroll->UnInitWnd(GetHandle());
  for (plat::TWinControl* e : SkinnedEditors())
    if (e->HandleAllocated()) FWScroll->UnInitWnd(e->GetHandle());
}

}  // namespace velt
