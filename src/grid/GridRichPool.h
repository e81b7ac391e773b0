#pragma once
// A pooled rich edit held for the length of one conversion, and the font a
// conversion gives new text. Internal to the grid library.

#include "controls/VeltRichEdit.h"
#include "grid/VeltGrid.h"

namespace velt {

class TPooledRich {
 public:
  explicit TPooledRich(TCustomVeltGrid* Grid) : FGrid(Grid), FEdit(Grid->GetRichEdt(FNew)) {}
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
