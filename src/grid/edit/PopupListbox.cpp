/*
 * Provides the window set-up shared by the grid's popup lists and the pick list itself. The list
 * is created hidden, moves to the desktop once its window exists, and changes its choice by
 * hovering, pressing or typing the start of an item. Releasing the left button ends the pick
 * through CloseUp of the list editor or, without one, of the grid.
 */
#include "grid/edit/PopupListbox.h"

#include <utility>

#include "grid/CellInfo.h"
#include "grid/GridSkins.h"
#include "grid/VeltGrid.h"
#include "grid/edit/InplaceEditorList.h"
#include "platform/system/Clock.h"

namespace velt {

void PopupCreateParams(plat::TCreateParams& Params) {
  Params.Style |= plat::WS_BORDER;
  Params.ExStyle = plat::WS_EX_TOOLWINDOW | plat::WS_EX_TOPMOST;
  Params.WindowClassStyle = plat::CS_SAVEBITS;
}

// A null parent makes the desktop the parent, so the list can reach beyond the grid's edges. It
// needs an existing handle, so it runs after the window is made.
void PopupAfterCreate(plat::TWinControl* Control) { plat::SetParent(Control->GetHandle(), nullptr); }

bool PopupMessage(plat::TMessage& Message) {
  if (Message.Msg != plat::WM_MOUSEACTIVATE) return false;
  Message.Result = plat::MA_NOACTIVATE;
  return true;
}

TPopupEditListbox::TPopupEditListbox(plat::TComponent* AOwner) : plat::TCustomListBox(AOwner) {}

TPopupEditListbox* TPopupEditListbox::Make(plat::TWinControl* Owner, TCustomVeltGrid* Grid, TInplaceEditor* Editor,
                                           int ARow, int ACol, plat::TMouseEvent OnRelease) {
  auto* List = new TPopupEditListbox(Owner);
  List->Bind(Grid, Editor, ARow, ACol);
  List->SetVisible(false);
  List->SetParent(Owner);
  List->OnMouseUp = std::move(OnRelease);
  List->SetIntegralHeight(true);
  List->SetItemHeight(11);
  // Only a list that serves an editor is skinned here; the grid's own list has no editor and skips
  // this.
  if (TScrollSkins* Skins = Grid && Editor ? Grid->Skins() : nullptr) Skins->SkinEditor(List);
  return List;
}

void TPopupEditListbox::CreateParams(plat::TCreateParams& Params) {
  plat::TCustomListBox::CreateParams(Params);
  PopupCreateParams(Params);
}

void TPopupEditListbox::CreateWnd() {
  // An owner-drawn list measures its items as its window is made: the
  // grid's handler may free the grid, and this list with it.
  const std::shared_ptr<const bool> Alive = AliveToken();
  plat::TCustomListBox::CreateWnd();
  if (!*Alive) return;
  PopupAfterCreate(this);
  plat::CallWindowProc(FDefWndProc, FHandle, plat::WM_SETFOCUS, 0, 0);
}

void TPopupEditListbox::Dispatch(plat::TMessage& Message) {
  if (PopupMessage(Message)) return;
  if (Message.Msg == plat::WM_LBUTTONDOWN || Message.Msg == plat::WM_LBUTTONDBLCLK) {
    plat::TPoint P = plat::LParamToPoint(Message.LParam);
    int Index = ItemAtPos(P, true);
    if (Index >= 0) SetItemIndex(Index);
    plat::SetCapture(GetHandle());
    MouseDown(plat::mbLeft, plat::KeysToShiftState(Message.WParam), P.X, P.Y);
    return;
  }
  plat::TCustomListBox::Dispatch(Message);
}

// Builds the search text from the typed characters and selects the first item that begins with it.
// Other control characters go to the inherited handler unsearched.
void TPopupEditListbox::KeyPress(plat::WideChar& Key) {
  // The search text is UTF-16 like the items, so Chinese and full-width
  // characters find their items too.
  if (Key != 0x08 && (Key < 0x20 || Key > 0xF8F5)) {
    plat::TCustomListBox::KeyPress(Key);
    return;
  }
  TCellInfo* Cell = FGrid && !FGrid->ErrorRowCol(FRow, FCol) ? FGrid->PeekCell(FRow, FCol) : nullptr;
  // With direct input the search starts from what the editor (or, for the
  // grid's own list, the cell) holds.
  bool Direct = FEditor ? FEditor->GetDirectInput() : Cell && Cell->GetDirectInput();
  plat::DWORD Now = plat::GetTickCount();
  if (Direct) {
    FSearchText = FEditor ? FEditor->GetText() : Cell->GetText();
  } else if (Now - FSearchTickCount > 2000) {
    FSearchText.clear();
  }
  FSearchTickCount = Now;
  if (Key == 0x08) {
    if (!FSearchText.empty()) FSearchText.pop_back();
  } else if (FSearchText.size() < 32) {
    FSearchText += Key;
  }
  // Starting at -1 searches the whole list from the top, not from the current item.
  if (HandleAllocated())
    plat::SendMessage(GetHandle(), plat::LB_SELECTSTRING, static_cast<plat::WPARAM>(-1),
                      reinterpret_cast<plat::LPARAM>(FSearchText.c_str()));
  // Cleared before the inherited call, so that call does not handle the same character a second
  // time.
  Key = 0;
  plat::TCustomListBox::KeyPress(Key);
}

// The choice follows the mouse even with no button down, unlike the lookup list, which needs the
// left one.
void TPopupEditListbox::MouseMove(plat::TShiftState Shift, int X, int Y) {
  int Index = ItemAtPos(plat::TPoint(X, Y), true);
  if (Index >= 0 && Index != GetItemIndex()) SetItemIndex(Index);
  plat::TCustomListBox::MouseMove(Shift, X, Y);
}

void TPopupEditListbox::MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) {
  plat::TCustomListBox::MouseUp(Button, Shift, X, Y);
  if (Button != plat::mbLeft) return;
  // The captured mouse can be released anywhere: in a list 100 wide, X = 99 accepts the choice,
  // while 100 or -1 closes without accepting.
  bool Accept = X >= 0 && Y >= 0 && X < GetWidth() && Y < GetHeight();
  if (auto* Editor = dynamic_cast<TInplaceEditorList*>(FEditor)) {
    Editor->CloseUp(Accept);
  } else if (FGrid) {
    FGrid->CloseUp(Accept);
  }
}

}  // namespace velt
