#include "grid/ColumnTitle.h"

namespace velt {

TVeltColumnTitle::~TVeltColumnTitle() {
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

void TVeltColumnTitle::SetColumnTitleAdapter(IColumnTitleAdapterRef Value) {
  if (FColumnTitleAdapter) FColumnTitleAdapter->DetachColumnTitle();
  FColumnTitleAdapter = std::move(Value);
  if (FColumnTitleAdapter) FColumnTitleAdapter->AttachColumnTitle(this);
}

}  // namespace velt
