#pragma once
// The grid's pools of off-screen rich edits, a pooled rich edit held for
// the length of one conversion or drawing, and the font a conversion gives
// new text. Internal to the grid library.

#include <memory>
#include <vector>

#include "controls/VeltRichEdit.h"
#include "foundation/ObjList.h"

namespace velt {

class TCustomVeltGrid;

// TRichPools: two pools. The drawing pool (DrawList) serves the cell
// painters, at most 5 at once; the conversion pool (TempList) serves every
// other use (texts, measuring), at most 3. Get hands out the first free
// rich edit of List, marked in use, with word wrap off; while List holds
// fewer than MaxCount it adds a new one when none is free; a full list
// gives a new rich edit outside the pool (New true). Every rich edit goes
// back through Release, which frees one made outside the pool and marks a
// pooled one free. The edits are the grid's components; the grid owns the
// pools, hands them out by RichPools() and keeps GetRichEdt and
// ClearRichList, which forward here.
class TRichPools {
 public:
  // Each pool starts with one rich edit.
  explicit TRichPools(TCustomVeltGrid& Grid);
  TRichPools(const TRichPools&) = delete;
  TRichPools& operator=(const TRichPools&) = delete;

  TVeltRichEdit* Get(TObjList* List, int MaxCount, bool& New);
  void Release(TVeltRichEdit* Edit, bool New);
  // Frees every rich edit of List (in use or not) and empties it.
  void Clear(TObjList* List);
  TObjList* DrawList() const { return FDrawRichList.get(); }
  TObjList* TempList() const { return FTempRichList.get(); }
  // Takes the pooled edits out of the grid's children before the grid
  // frees its components.
  void LeaveGrid();

 private:
  TCustomVeltGrid& FGrid;
  std::unique_ptr<TObjList> FDrawRichList;
  std::unique_ptr<TObjList> FTempRichList;
  std::vector<TVeltRichEdit*> FRichInUse;
};

// From the conversion pool (at most 3 pooled), or with Drawing from the
// drawing pool of the cell painters (at most 5 pooled).
class TPooledRich {
 public:
  explicit TPooledRich(TCustomVeltGrid* Grid, bool Drawing = false);
  ~TPooledRich();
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
