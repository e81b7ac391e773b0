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

namespace plat {

// Lists TControl, TWinControl, TCustomControl, TGraphicControl,
// TSizeConstraints and TPopupMenu, and the graphics objects; runs once.
void RegisterControlsClasses();

}  // namespace plat
