#pragma once
// TZodiHint: the balloon hint window. Least form: a component that keeps the
// direction of the balloon's pointer; showing the balloon comes with the
// content controls' work.

#include "platform/classes/Component.h"

namespace velt {

enum THintDirection { hdUpLeft, hdUpRight, hdDownLeft, hdDownRight };

class TZodiHint : public plat::TComponent {
 public:
  explicit TZodiHint(plat::TComponent* AOwner) : plat::TComponent(AOwner) {}
  THintDirection GetDirection() const { return FDirection; }
  void SetDirection(THintDirection Value) { FDirection = Value; }

 private:
  THintDirection FDirection = hdUpRight;
};

}  // namespace velt
