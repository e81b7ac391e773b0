#pragma once
// Menus. For now only the popup menu as a component that controls refer to
// (TControl::PopupMenu); its items and showing it come with the menu
// controls.

#include "platform/classes/Component.h"

namespace plat {

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
};

}  // namespace plat
