#pragma once
// The published properties of the control classes for form files
// (classes/TypInfo.h): TControl publishes its bounds (always stored) and
// its parent when that is not its owner;
// TSizeConstraints its four limits. A control class lists the further
// properties it publishes itself, naming these classes as its ancestors:
//
//   RegisterControlsClasses();
//   TPublished<TMyControl>(u"TMyControl").Inherits<TCustomControl>()
//       .SetOf(u"Anchors", &TMyControl::GetAnchors, &TMyControl::SetAnchors,
//              {u"akLeft", u"akTop", u"akRight", u"akBottom"}, TAnchors{akLeft, akTop})
//       .Object(u"Constraints", &TMyControl::GetConstraints)
//       .Component(u"PopupMenu", &TMyControl::GetPopupMenu, &TMyControl::SetPopupMenu);
//
// The framework's own properties that most controls publish are listed by
// the helpers below, each with the framework's declared default, so that a
// class publishes them in one line:
//
//   TPublished<TMyEdit> P(u"TMyEdit");
//   P.Inherits<TCustomControl>();
//   PublishPlacement(P);
//   PublishLook(P, clWindow);
//   PublishBehaviour(P, /*TabStop default*/ true);

#include <optional>

#include "platform/classes/TypInfo.h"
#include "platform/windows/Controls.h"
#include "platform/windows/Menus.h"

namespace plat {

// Lists TControl, TWinControl, TCustomControl, TGraphicControl,
// TSizeConstraints and TPopupMenu, and the graphics objects; runs once.
void RegisterControlsClasses();

// Align (alNone), Anchors ([akLeft, akTop]) and Constraints.
template <class T>
void PublishPlacement(TPublished<T>& P) {
  P.Enum(u"Align", &TControl::GetAlign, &TControl::SetAlign,
         {u"alNone", u"alTop", u"alBottom", u"alLeft", u"alRight", u"alClient", u"alCustom"}, alNone)
      .SetOf(u"Anchors", &TControl::GetAnchors, &TControl::SetAnchors, {u"akLeft", u"akTop", u"akRight", u"akBottom"},
             TAnchors{akLeft, akTop})
      .Object(u"Constraints", &TControl::GetConstraints);
}

// Color (stored while ParentColor is off; ColorDefault its declared default,
// none when empty), Font (stored while ParentFont is off), ParentColor and
// ParentFont (true); for windowed controls Ctl3D (stored while ParentCtl3D
// is off) and ParentCtl3D (true).
template <class T>
void PublishLook(TPublished<T>& P, std::optional<TColor> ColorDefault) {
  P.Integer(u"Color", &TControl::GetColor, &TControl::SetColor,
            ColorDefault ? std::optional<Int64>(*ColorDefault) : std::nullopt)
      .Stored([](T* c) { return !c->GetParentColor(); })
      .Object(u"Font", &TControl::GetFont)
      .Stored([](T* c) { return !c->GetParentFont(); })
      .Boolean(u"ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, true)
      .Boolean(u"ParentFont", &TControl::GetParentFont, &TControl::SetParentFont, true);
  if constexpr (std::is_base_of_v<TWinControl, T>) {
    P.Boolean(u"Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D)
        .Stored([](T* c) { return !c->GetParentCtl3D(); })
        .Boolean(u"ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D, true);
  }
}

// Enabled and Visible (true), Hint (empty), ShowHint (stored while
// ParentShowHint is off), ParentShowHint (true), PopupMenu, DragCursor
// (crDrag), DragKind (dkDrag), DragMode (dmManual); for windowed controls
// TabOrder (-1) and TabStop (TabStopDefault).
template <class T>
void PublishBehaviour(TPublished<T>& P, bool TabStopDefault) {
  P.Boolean(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled, true)
      .Boolean(u"Visible", &TControl::GetVisible, &TControl::SetVisible, true)
      .String(u"Hint", &TControl::GetHint, &TControl::SetHint)
      .Boolean(u"ShowHint", &TControl::GetShowHint, &TControl::SetShowHint)
      .Stored([](T* c) { return !c->GetParentShowHint(); })
      .Boolean(u"ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint, true)
      .Component(u"PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Integer(u"DragCursor", &TControl::GetDragCursor, &TControl::SetDragCursor, crDrag)
      .Enum(u"DragKind", &TControl::GetDragKind, &TControl::SetDragKind, {u"dkDrag", u"dkDock"}, dkDrag)
      .Enum(u"DragMode", &TControl::GetDragMode, &TControl::SetDragMode, {u"dmManual", u"dmAutomatic"}, dmManual);
  if constexpr (std::is_base_of_v<TWinControl, T>) {
    P.Integer(u"TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder, -1)
        .Boolean(u"TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, TabStopDefault);
  }
}

}  // namespace plat
