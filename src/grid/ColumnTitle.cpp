/*
 * Holds the look of one column heading and asks the grid's top panel to repaint when it changes.
 * Setters compare, store and call Invalidate, while font edits get there through the font's
 * OnChange handler and FontChanged. An attached adapter is detached when it is replaced or when
 * the title is destroyed.
 */
#include "grid/ColumnTitle.h"

#include "grid/InnerPanel.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"

namespace velt {

TVeltColumnTitle::TVeltColumnTitle(TVeltColumn* Column)
    : FColumn(Column), FFont(std::make_unique<plat::TFont>()), FColor(plat::clBtnFace) {
  TCustomVeltGrid* Grid = Column ? Column->GetGrid() : nullptr;
  if (Grid) {
    FFont->Assign(Grid->GetFont());
    FColor = Grid->GetTitleColor();
  }
  // Hooked up only after the initial Assign, so building the title does not ask for a repaint.
  FFont->OnChange = [this](plat::TObject* Sender) { FontChanged(Sender); };
}

TVeltColumnTitle::~TVeltColumnTitle() {
  // Cleared first, because the handler captures this and must not run while the title is being
  // torn down.
  FFont->OnChange = nullptr;
  if (FColumnTitleAdapter) FColumnTitleAdapter->DetachColumnTitle();
}

void TVeltColumnTitle::Assign(plat::TPersistent* Source) {
  auto* S = dynamic_cast<TVeltColumnTitle*>(Source);
  if (!S) {
    if (Source) plat::TPersistent::Assign(Source);
    return;
  }
  FAlignment = S->FAlignment;
  FCaption = S->FCaption;
  FColor = S->FColor;
  FFont->Assign(S->FFont.get());
}

void TVeltColumnTitle::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TVeltColumnTitle::SetCaption(const plat::UnicodeString& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Invalidate();
}

void TVeltColumnTitle::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TVeltColumnTitle::SetFont(plat::TFont* Value) { FFont->Assign(Value); }

void TVeltColumnTitle::FontChanged(plat::TObject*) { Invalidate(); }

void TVeltColumnTitle::Invalidate() {
  TCustomVeltGrid* Grid = FColumn ? FColumn->GetGrid() : nullptr;
  // While the grid is assigning or updating, the request is dropped, not queued for later.
  if (!Grid || Grid->GetAssigning() || Grid->GetUpdateCount() != 0 || !Grid->GetTopPanel()) return;
  Grid->GetTopPanel()->Invalidate();
}

void TVeltColumnTitle::SetColumnTitleAdapter(IColumnTitleAdapterRef Value) {
  if (FColumnTitleAdapter) FColumnTitleAdapter->DetachColumnTitle();
  FColumnTitleAdapter = std::move(Value);
  if (FColumnTitleAdapter) FColumnTitleAdapter->AttachColumnTitle(this);
}

}  // namespace velt
