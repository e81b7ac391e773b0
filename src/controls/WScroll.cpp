#include "controls/WScroll.h"

namespace velt {

TWScroll::TWScroll(plat::TComponent* AOwner)
    : plat::TComponent(AOwner), FBitmap16(std::make_unique<plat::TBitmap>()),
      FBitmap18(std::make_unique<plat::TBitmap>()) {}

TWScroll::~TWScroll() = default;

}  // namespace velt
