// The stored properties of controls (anchors, size limits, popup menu, drag
// and dock settings) and the published properties of the control classes.

#include <mutex>

#include "platform/classes/TypInfo.h"
#include "platform/graphics/GraphicsPublished.h"
#include "platform/windows/Controls.h"
#include "platform/windows/ControlsPublished.h"
#include "platform/windows/Menus.h"

namespace plat {

// ---- TSizeConstraints -----------------------------------------------------------------

namespace {
// Zero passes because the setters below treat it as "no limit". Each setter calls this before it
// touches a field, so a rejected value leaves the constraints as they were.
void CheckSize(int Value) {
  if (Value < 0) throw EInvalidOperation(u"Size constraints cannot be negative");
}
}  // namespace

void TSizeConstraints::Change() {
  if (OnChange) OnChange(this);
}

// Keeps the pair consistent by letting the last value written win. With a minimum of 100, a new
// maximum of 80 pulls the minimum down to 80 as well; a new maximum of 0 lifts the limit and
// leaves the minimum at 100. Change runs once, after both fields are settled.
void TSizeConstraints::SetMaxHeight(int Value) {
  CheckSize(Value);
  if (Value == FMaxHeight) return;
  FMaxHeight = Value;
  if (Value > 0 && Value < FMinHeight) FMinHeight = Value;
  Change();
}

void TSizeConstraints::SetMaxWidth(int Value) {
  CheckSize(Value);
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  if (Value > 0 && Value < FMinWidth) FMinWidth = Value;
  Change();
}

void TSizeConstraints::SetMinHeight(int Value) {
  CheckSize(Value);
  if (Value == FMinHeight) return;
  FMinHeight = Value;
  // The mirror case: with a maximum of 80, a new minimum of 120 pushes the maximum up to 120. A
  // maximum of 0 is no limit and must stay 0, hence the first test.
  if (FMaxHeight > 0 && Value > FMaxHeight) FMaxHeight = Value;
  Change();
}

void TSizeConstraints::SetMinWidth(int Value) {
  CheckSize(Value);
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  if (FMaxWidth > 0 && Value > FMaxWidth) FMaxWidth = Value;
  Change();
}

// Copies the fields directly and not through the setters, so no value is adjusted against a
// half-copied pair and OnChange fires once, even if nothing differs. A source of another type, or
// null, is left to the base class.
void TSizeConstraints::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSizeConstraints*>(Source);
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  FMaxHeight = other->FMaxHeight;
  FMaxWidth = other->FMaxWidth;
  FMinHeight = other->FMinHeight;
  FMinWidth = other->FMinWidth;
  Change();
}

// ---- TControl ---------------------------------------------------------------------------

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (Value == FPopupMenu) return;
  // Notification clears FPopupMenu when the menu is freed, so the control must be signed up with
  // the menu it holds now and signed off from the one it gives up.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (FPopupMenu) FPopupMenu->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetParentComponent(TComponent* Value) {
  // A part that its owner already placed keeps its parent.
  if (FParent) return;
  // A Value that is not a windowed control, null included, leaves the control without a parent.
  if (auto* parent = dynamic_cast<TWinControl*>(Value)) SetParent(parent);
}

// ---- Published properties -------------------------------------------------------------

void RegisterControlsClasses() {
  static std::once_flag once;
  // Runs once per process; a second caller on another thread waits until the registration is
  // complete.
  std::call_once(once, [] {
    RegisterGraphicsClasses();
    TPublished<TSizeConstraints>(u"TSizeConstraints")
        .Integer(u"MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight, 0)
        .Integer(u"MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth, 0)
        .Integer(u"MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight, 0)
        .Integer(u"MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth, 0);
    TPublished<TControl>(u"TControl")
        .Inherits<TComponent>()
        .Integer(u"Left", &TControl::GetLeft, &TControl::SetLeft)
        .Integer(u"Top", &TControl::GetTop, &TControl::SetTop)
        .Integer(u"Width", &TControl::GetWidth, &TControl::SetWidth)
        .Integer(u"Height", &TControl::GetHeight, &TControl::SetHeight)
        // Nesting gives a control its owner as parent; another parent is stored.
        .Component(u"Parent", &TControl::GetParent, &TControl::SetParent)
        .Stored([](TControl* c) { return c->GetParent() != c->GetOwner(); });
    TPublished<TWinControl>(u"TWinControl").Inherits<TControl>();
    TPublished<TCustomControl>(u"TCustomControl").Inherits<TWinControl>();
    TPublished<TGraphicControl>(u"TGraphicControl").Inherits<TControl>();
    TPublished<TPopupMenu>(u"TPopupMenu").Inherits<TComponent>();
  });
}

}  // namespace plat
