// The two pools of off-screen rich edits: the drawing pool through which the
// cell painters render rich text, and the conversion pool through which
// cells convert between plain text and their rich-text stream and rows
// measure their rich text.

#include <algorithm>

#include "grid/GridRichPool.h"
#include "grid/VeltGrid.h"
#include "grid/objects/AnchoredObjects.h"
#include "platform/windows/Forms.h"

namespace velt {

namespace {

// The hidden window that holds the pooled edits of grids that have no
// window of their own (a grid being read before it is placed, the check of
// a document): converting rich text needs an edit with a window.
plat::HWND ShelterWindow() {
  static plat::HWND Window = nullptr;
  if (!Window || !plat::IsWindow(Window)) Window = plat::AllocateHWnd(nullptr);
  return Window;
}

// A rich edit owned and parented by the grid, off-screen, word wrap off.
TVeltRichEdit* NewPooledEdit(TCustomVeltGrid* Grid, bool Drawing) {
  auto* Edit = new TVeltRichEdit(Grid);
  Edit->SetVisible(false);
  if (Drawing) {
    // The drawing edits render through a format range: no frame, no bar.
    Edit->SetBorderStyle(plat::bsNone);
  } else {
    Edit->SetScrollBars(plat::ssVertical);
  }
  Grid->AnchoredObjects().ParentOwnPart(Edit);
  Edit->SetTop(-1000);
  SetPooledWordWrap(Edit, false);
  return Edit;
}

// Whether Grid can have a window: its outermost parent is a form or has a
// window of another program to live in.
bool CanHaveWindow(plat::TWinControl* Grid) {
  plat::TWinControl* Top = Grid;
  while (Top->GetParent()) Top = Top->GetParent();
  return Top->IsFormWindow() || Top->GetParentWindow() != nullptr;
}

// A pooled edit lives on the grid while the grid can have a window, and on
// the hidden window while it cannot (a grid being read before it is placed,
// the check of a document).
void HomePooledEdit(TCustomVeltGrid* Grid, TVeltRichEdit* Edit) {
  if (CanHaveWindow(Grid)) {
    if (!Edit->GetParent()) {
      Edit->SetParentWindow(nullptr);
      Grid->AnchoredObjects().ParentOwnPart(Edit);
    }
  } else if (Edit->GetParent() == Grid) {
    Edit->SetParent(nullptr);
    Edit->SetParentWindow(ShelterWindow());
  }
}

}  // namespace

TRichPools::TRichPools(TCustomVeltGrid& Grid)
    : FGrid(Grid), FDrawRichList(std::make_unique<TObjList>()), FTempRichList(std::make_unique<TObjList>()) {
  for (TObjList* List : {FDrawRichList.get(), FTempRichList.get()}) {
    bool New = false;
    Release(Get(List, 1, New), New);
  }
}

TVeltRichEdit* TRichPools::Get(TObjList* List, int MaxCount, bool& New) {
  New = false;
  if (!List) List = FTempRichList.get();
  const bool Drawing = List == FDrawRichList.get();
  for (int I = 0; I < List->GetCount(); ++I) {
    auto* Edit = static_cast<TVeltRichEdit*>(List->Get(I));
    if (std::find(FRichInUse.begin(), FRichInUse.end(), Edit) != FRichInUse.end()) continue;
    FRichInUse.push_back(Edit);
    HomePooledEdit(&FGrid, Edit);
    SetPooledWordWrap(Edit, false);
    return Edit;
  }
  TVeltRichEdit* Edit = NewPooledEdit(&FGrid, Drawing);
  HomePooledEdit(&FGrid, Edit);
  if (List->GetCount() < MaxCount) {
    List->Add(Edit);
    FRichInUse.push_back(Edit);
  } else {
    New = true;  // outside the pool: its user frees it
  }
  return Edit;
}

void TRichPools::Release(TVeltRichEdit* Edit, bool New) {
  if (!Edit) return;
  if (New) {
    Edit->SetParent(nullptr);
    delete Edit;
    return;
  }
  FRichInUse.erase(std::remove(FRichInUse.begin(), FRichInUse.end(), Edit), FRichInUse.end());
}

void TRichPools::Clear(TObjList* List) {
  if (!List) return;
  for (int I = 0; I < List->GetCount(); ++I) {
    auto* Edit = static_cast<TVeltRichEdit*>(List->Get(I));
    FRichInUse.erase(std::remove(FRichInUse.begin(), FRichInUse.end(), Edit), FRichInUse.end());
    Edit->SetParent(nullptr);
    delete Edit;
  }
  List->Clear();
}

void TRichPools::LeaveGrid() {
  for (TObjList* List : {FDrawRichList.get(), FTempRichList.get()})
    for (int I = 0; I < List->GetCount(); ++I) static_cast<TVeltRichEdit*>(List->Get(I))->SetParent(nullptr);
}

// ---- The grid's pool members ----

TPooledRich::TPooledRich(TCustomVeltGrid* Grid, bool Drawing)
    : FGrid(Grid),
      FEdit(Drawing ? Grid->GetRichEdt(Grid->RichPools().DrawList(), 5, FNew)
                    : Grid->GetRichEdt(Grid->RichPools().TempList(), 3, FNew)) {}

TPooledRich::~TPooledRich() { FGrid->RichPools().Release(FEdit, FNew); }

TVeltRichEdit* TCustomVeltGrid::GetRichEdt(TObjList* List, int MaxCount, bool& New) {
  return FRichPools->Get(List, MaxCount, New);
}
void TCustomVeltGrid::ClearRichList(TObjList* List) { FRichPools->Clear(List); }
TRichPools& TCustomVeltGrid::RichPools() const { return *FRichPools; }

}  // namespace velt
