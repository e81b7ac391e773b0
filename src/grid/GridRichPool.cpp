// The pool of off-screen rich edits through which cells convert between
// plain text and their rich-text stream.
// TODO(next): the drawing pool and the pool's other kinds come with the
// settings work.

#include <algorithm>

#include "controls/VeltRichEdit.h"
#include "grid/VeltGrid.h"

namespace velt {

namespace {
TVeltRichEdit* NewPooledEdit(TCustomVeltGrid* Grid) {
  auto* Edit = new TVeltRichEdit(Grid);
  Edit->SetVisible(false);
  Edit->SetParent(Grid);
  Edit->SetTop(-1000);
  return Edit;
}
}  // namespace

TVeltRichEdit* TCustomVeltGrid::GetRichEdt(bool& New) {
  for (int I = 0; I < FTempRichList->GetCount(); ++I) {
    auto* Edit = static_cast<TVeltRichEdit*>(FTempRichList->Get(I));
    if (std::find(FRichInUse.begin(), FRichInUse.end(), Edit) == FRichInUse.end()) {
      FRichInUse.push_back(Edit);
      New = false;
      return Edit;
    }
  }
  New = true;
  return NewPooledEdit(this);
}

void TCustomVeltGrid::ReleaseRichEdt(TVeltRichEdit* Edit, bool New) {
  if (!Edit) return;
  if (New) {
    Edit->SetParent(nullptr);
    delete Edit;
    return;
  }
  FRichInUse.erase(std::remove(FRichInUse.begin(), FRichInUse.end(), Edit), FRichInUse.end());
}

}  // namespace velt
