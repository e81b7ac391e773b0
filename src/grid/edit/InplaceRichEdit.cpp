/*
 * Loads a cell's rich text into the in-place editor, sets the rectangle the text is laid out in
 * and spaces its paragraphs. The last two steps work through window messages and do nothing while
 * no handle exists, so they take effect only when called after the window is there.
 */
#include "grid/edit/InplaceRichEdit.h"

#include "foundation/GridDrawing.h"
#include "grid/CellInfo.h"
#include "grid/VeltGrid.h"
#include "platform/richedit/RichEditApi.h"

namespace velt {

TBaseRichEdit::TBaseRichEdit(plat::TComponent* AOwner) : TVeltRichEdit(AOwner) {
  SetScrollBars(plat::ssVertical);
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
  SetDoubleBuffered(false);
}

void TInplaceRichEdit::SetRichEditAdapter(IRichEditAdapterRef Adapter) {
  // The old adapter is detached while this editor still holds its reference; a null new adapter
  // just detaches.
  if (FRichEditAdapter) FRichEditAdapter->DetachRichEdit();
  FRichEditAdapter = std::move(Adapter);
  if (FRichEditAdapter) FRichEditAdapter->AttachRichEdit(this);
}

void TInplaceRichEdit::UpdateContents() {
  TCellInfo* Cell = inplace::BoundCell(FGrid, FRow, FCol);
  if (!Cell) return;
  plat::TMemoryStream* Stream = Cell->GetRichStream();
  if (!Stream) {
    Clear();
    return;
  }
  // The stream belongs to the cell and may stand anywhere after earlier use, so loading rewinds it
  // first.
  Stream->SetPosition(0);
  try {
    GetLines()->LoadFromStream(Stream);
  } catch (const plat::Exception&) {
    // Rich text that does not read leaves the editor empty; the cell keeps
    // its stream until a commit replaces it.
    Clear();
  }
}

void TInplaceRichEdit::BoundsChanged() {
  if (!HandleAllocated()) return;
  plat::TRect R(2, 2, GetWidth() - 2, GetHeight());
  plat::SendMessage(GetHandle(), plat::EM_SETRECTNP, 0, reinterpret_cast<plat::LPARAM>(&R));
}

void TInplaceRichEdit::ApplyLineSpacing() {
  if (!FGrid || !HandleAllocated()) return;
  plat::CHARRANGE Old{};
  plat::SendMessage(GetHandle(), plat::EM_EXGETSEL, 0, reinterpret_cast<plat::LPARAM>(&Old));
  // The range 0 to -1 selects the whole text.
  plat::CHARRANGE All{0, -1};
  plat::SendMessage(GetHandle(), plat::EM_EXSETSEL, 0, reinterpret_cast<plat::LPARAM>(&All));
  SetRichLineSpacing(GetHandle(), FGrid->GetLineSpace());
  plat::SendMessage(GetHandle(), plat::EM_EXSETSEL, 0, reinterpret_cast<plat::LPARAM>(&Old));
}

}  // namespace velt
