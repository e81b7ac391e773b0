#pragma once
// A pooled rich edit held for the length of one conversion or drawing, and
// the font a conversion gives new text. Internal to the grid library.

#include "controls/VeltRichEdit.h"
#include "grid/VeltGrid.h"

namespace velt {

// From the conversion pool (at most 3 pooled), or with Drawing from the
// drawing pool of the cell painters (at most 5 pooled).
class TPooledRich {
 public:
  explicit TPooledRich(TCustomVeltGrid* Grid, bool Drawing = false)
      : FGrid(Grid),
        FEdit(Drawing ? Grid->GetRichEdt(Grid->GetDrawRichList(), 5, FNew)
                      : Grid->GetRichEdt(Grid->GetTempRichList(), 3, FNew)) {}
  ~TPooledRich() { FGrid->ReleaseRichEdt(FEdit, FNew); }
  TPooledRich(const TPooledRich&) = delete;
  TPooledRich& operator=(const TPooledRich&) = delete;
  TVeltRichEdit* operator->() const { return FEdit; }
  TVeltRichEdit* Get() const { return FEdit; }

 private:
  TCustomVeltGrid* FGrid;
  bool FNew = false;
  TVeltRichEdit* FEdit;
};

// Sets a pooled rich edit's word wrap. A changed style rebuilds the window
// only when it is next needed, and the content saved then would come back
// over text set in between: once the grid has its window, the edit's window
// is made again at once.
inline void SetPooledWordWrap(TVeltRichEdit* Edit, bool Value) {
  Edit->SetWordWrap(Value);
  plat::TWinControl* Parent = Edit->GetParent();
  if (!Edit->HandleAllocated() && Parent && Parent->HandleAllocated()) Edit->HandleNeeded();
}

// New text in the rich edit gets the font's name, size, style, charset and
// colour.
inline void UseFont(TVeltRichEdit* Edit, plat::TFont* Font) {
  TVeltTextAttributes* A = Edit->GetDefAttributes();
  A->SetName(Font->GetName());
  A->SetSize(Font->GetSize());
  A->SetStyle(Font->GetStyle());
  A->SetCharset(Font->GetCharset());
  A->SetColor(Font->GetColor());
}

}  // namespace velt
