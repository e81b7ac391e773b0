/*
 * A list box that floats as a popup window of its own and draws its own rows, either as colour
 * swatches or as texts with an optional picture. Link stores the inspector, property and name that
 * DrawEnumItem passes to the inspector's drawing event. The selection follows the mouse without a
 * click.
 */
#include "designer/popuplb.h"

#include "designer/Inspector.h"
#include "designer/InspectorColors.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

TPopupListBox::TPopupListBox(TComponent* AOwner) : TListBox(AOwner) {
  SetCtl3D(false);
  SetIntegralHeight(true);
  SetStyle(lbOwnerDrawFixed);
  SetItemHeight(13);
}

// Marks the component as going away while its own members still exist; they are gone when the base
// destructor runs.
TPopupListBox::~TPopupListBox() { Destroying(); }

void TPopupListBox::SetColorList(bool Value) {
  if (FColorList == Value) return;
  FColorList = Value;
  Invalidate();
}

// Only plain pointers are kept, so Unlink must be called before the property or the inspector is
// freed.
void TPopupListBox::Link(const UnicodeString& PropName, TProp* Prop, TInspector* Inspector) {
  FPropName = PropName;
  FPropObj = Prop;
  FPropInspector = Inspector;
}

void TPopupListBox::Unlink() {
  FPropName.clear();
  FPropObj = nullptr;
  FPropInspector = nullptr;
}

void TPopupListBox::CreateParams(TCreateParams& Params) {
  TListBox::CreateParams(Params);
  Params.Style |= WS_BORDER;
  // Assigned, not or-ed: this replaces the extended styles set by the base class.
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

void TPopupListBox::CreateWnd() {
  TListBox::CreateWnd();
  // Out of its parent: the list floats above everything, in screen
  // coordinates.
  ::plat::SetParent(FHandle, nullptr);
  // A popup of its own now: it draws its border itself.
  SetWindowLong(FHandle, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE)) | WS_POPUP));
  // SWP_FRAMECHANGED makes the changed style take effect; the other flags leave position, size,
  // order and activation alone.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Goes straight to the native list box procedure, which then acts as focused while the real
  // focus stays where it is.
  CallWindowProc(FDefWndProc, FHandle, WM_SETFOCUS, 0, 0);
}

void TPopupListBox::MouseMove(TShiftState Shift, int X, int Y) {
  // OnMouseMove may free the list (its inspector, its form).
  const std::shared_ptr<const bool> Alive = AliveToken();
  TListBox::MouseMove(Shift, X, Y);
  if (!*Alive) return;
  const int I = ItemAtPos(TPoint(X, Y), true);
  // Skipped when the item is already current, so moving within one row does not select it again.
  if (I >= 0 && I != GetItemIndex()) SetItemIndex(I);
}

void TPopupListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
  TCanvas* C = GetCanvas();
  const bool Selected = State.Contains(odSelected) || State.Contains(odFocused);
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(Selected ? clHighlight : clWhite);
  C->GetFont()->SetColor(Selected ? clWhite : clBlack);
  C->FillRect(Rect);
  // The background is filled before this check, so a call without a valid item still clears its
  // area.
  if (Index < 0 || Index >= GetCount()) return;
  if (FColorList)
    DrawColorItem(Index, Rect, Selected);
  else
    DrawEnumItem(Index, Rect, Selected);
}

void TPopupListBox::DrawColorItem(int Index, TRect Rect, bool Selected) {
  TCanvas* C = GetCanvas();
  const UnicodeString Text = GetItems()->Get(Index);
  const int ItemHeight = GetItemHeight();
  // With an item height of 13 the swatch spans Left + 1 to Left + 12, and the text starts at Left
  // + 17.
  TRect Swatch(Rect.Left + 1, Rect.Top + 1, Rect.Left + ItemHeight - 1, Rect.Top + ItemHeight - 1);
  TColor Fill = clWhite;
  if (!TryColorOfText(Text, Fill)) Fill = clWhite;
  if (Fill == clDefault) Fill = clBlack;
  const COLORREF Back = ColorToRGB(GetColor());
  TColor Frame = clBlack;
  // The frame stays black if any channel of the list's own colour exceeds 192, as with white. On a
  // 128, 128, 128 list it takes the list's colour, or white on the selected row.
  if (GetRValue(Back) <= 192 && GetGValue(Back) <= 192 && GetBValue(Back) <= 192) Frame = Selected ? clWhite : GetColor();
  const TColor OldBrush = C->GetBrush()->GetColor();
  const TColor OldPen = C->GetPen()->GetColor();
  C->GetBrush()->SetColor(Fill);
  C->GetPen()->SetColor(Frame);
  C->Rectangle(Swatch);
  C->GetBrush()->SetColor(OldBrush);
  C->GetPen()->SetColor(OldPen);
  C->GetBrush()->SetStyle(bsClear);
  C->TextOut(Swatch.Right + 5, Rect.Top + (ItemHeight - C->TextHeight(Text)) / 2, Text);
}

void TPopupListBox::DrawEnumItem(int Index, TRect Rect, bool Selected) {
  TCanvas* C = GetCanvas();
  const UnicodeString Text = GetItems()->Get(Index);
  int Width = 0;
  if (FPropInspector && FPropObj && FPropInspector->OnDrawEnumItem) {
    // Called through a copy, so the callable survives if the handler reassigns the inspector's
    // event.
    TDrawEnumItemEvent Draw = FPropInspector->OnDrawEnumItem;
    Draw(FPropInspector, C, FPropName, FPropObj, Index, Selected, Rect, Width);
  }
  // Width stays 0 without a handler and the text starts at Left + 2; a handler that sets it to 20
  // moves the text to Left + 22.
  Rect.Left += Width;
  C->GetBrush()->SetStyle(bsClear);
  C->TextOut(Rect.Left + 2, Rect.Top + (GetItemHeight() - C->TextHeight(Text)) / 2, Text);
}

}  // namespace velt
