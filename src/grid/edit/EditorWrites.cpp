// A program's writes to a cell, or to its column, that reach the in-place
// editor open on that cell: the text (which is also the text the editor
// opened with, so that the commit keeps it), the colour, font, mask,
// password character, length limit, word wrap and pick-list items.

#include "grid/VeltGrid.h"
#include "grid/edit/CellPopups.h"
#include "grid/edit/EditSession.h"
#include "grid/edit/InplaceEditor.h"
#include "grid/edit/InplaceEditorList.h"
#include "grid/edit/InplaceMemo.h"
#include "grid/edit/InplaceRichEdit.h"

namespace velt {

using plat::UnicodeString;

namespace {

template <class TEditor>
bool BoundTo(const TEditor* E, int ARow, int ACol) {
  return E && E->GetRow() == ARow && E->GetCol() == ACol;
}

}  // namespace

TInplaceEditor* TCustomVeltGrid::PlainEditorOn(int ARow, int ACol) const {
  return FEditorMode && BoundTo(FEditing->Editor(), ARow, ACol) ? FEditing->Editor() : nullptr;
}

TInplaceMemo* TCustomVeltGrid::MemoEditorOn(int ARow, int ACol) const {
  return FEditorMode && BoundTo(FEditing->MemoEditor(), ARow, ACol) ? FEditing->MemoEditor() : nullptr;
}

TInplaceRichEdit* TCustomVeltGrid::RichEditorOn(int ARow, int ACol) const {
  return FEditorMode && BoundTo(FEditing->RichEditor(), ARow, ACol) ? FEditing->RichEditor() : nullptr;
}

int TCustomVeltGrid::EditorRowInColumn(int ACol) {
  if (!FEditorMode || GetRealCol() != ACol) return -1;
  return GetRealRow();
}

void TCustomVeltGrid::EditorTakesText(int ARow, int ACol, const UnicodeString& Text) {
  plat::TWinControl* E = PlainEditorOn(ARow, ACol);
  if (!E) E = MemoEditorOn(ARow, ACol);
  if (!E) return;
  FEditing->SetBeforeText(Text);
  FLoadText = true;
  try {
    E->SetText(Text);
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
}

bool TCustomVeltGrid::RichEditorTakesText(int ARow, int ACol, const UnicodeString& Text) {
  TInplaceRichEdit* R = RichEditorOn(ARow, ACol);
  if (!R) return false;
  FLoadText = true;
  try {
    R->SetText(Text);
    FEditing->KeepRichContent();
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
  return true;
}

void TCustomVeltGrid::EditorTakesColor(int ARow, int ACol, plat::TColor Color) {
  if (TInplaceEditor* E = PlainEditorOn(ARow, ACol))
    E->SetColor(Color);
  else if (TInplaceMemo* M = MemoEditorOn(ARow, ACol))
    M->SetColor(Color);
  else if (TInplaceRichEdit* R = RichEditorOn(ARow, ACol))
    R->SetColor(Color);
}

void TCustomVeltGrid::EditorTakesMaxLength(int ARow, int ACol, int Length) {
  if (TInplaceEditor* E = PlainEditorOn(ARow, ACol))
    E->SetMaxLength(Length);
  else if (TInplaceMemo* M = MemoEditorOn(ARow, ACol))
    M->SetMaxLength(Length);
  else if (TInplaceRichEdit* R = RichEditorOn(ARow, ACol))
    R->SetMaxLength(Length);
}

bool TCustomVeltGrid::EditorTakesPasswordChar(int ARow, int ACol, char Ch) {
  TInplaceEditor* E = PlainEditorOn(ARow, ACol);
  if (!E) return false;
  FLoadText = true;
  try {
    E->SetPasswordChar(static_cast<plat::WideChar>(static_cast<unsigned char>(Ch)));
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
  return true;
}

void TCustomVeltGrid::EditorTakesWordWrap(int ARow, int ACol, bool Wrap) {
  if (TInplaceRichEdit* R = RichEditorOn(ARow, ACol)) {
    R->SetWordWrap(Wrap);
  } else if (TInplaceMemo* M = MemoEditorOn(ARow, ACol)) {
    // The memo makes its window again for the new wrap: the new window is
    // shown over the cell again and takes the focus the old one held.
    bool Shown = M->HandleAllocated() && plat::IsWindowVisible(M->GetHandle());
    bool Had = M->Focused();
    M->SetWordWrap(Wrap);
    if (Shown) M->Move(CellEditRect(ACol, ARow));
    if (Had && M->HandleAllocated()) plat::SetFocus(M->GetHandle());
  }
}

void TCustomVeltGrid::EditorTakesMask(int ARow, int ACol, const UnicodeString& Mask) {
  TInplaceEditor* E = PlainEditorOn(ARow, ACol);
  if (!E) return;
  FLoadText = true;
  try {
    E->SetEditMask(Mask);
  } catch (...) {
    FLoadText = false;
    throw;
  }
  FLoadText = false;
}

void TCustomVeltGrid::EditorTakesItems(TCellInfo* Cell) {
  auto* E = dynamic_cast<TInplaceEditorList*>(PlainEditorOn(Cell->GetRow(), Cell->GetCol()));
  if (E) FPopups->FillPickList(E->GetPickList(), Cell);
}

void TCustomVeltGrid::EditorTakesFont(int ARow, int ACol, plat::TFont* Font) {
  if (TInplaceEditor* E = PlainEditorOn(ARow, ACol))
    E->GetFont()->Assign(Font);
  else if (TInplaceMemo* M = MemoEditorOn(ARow, ACol))
    M->GetFont()->Assign(Font);
}

}  // namespace velt
