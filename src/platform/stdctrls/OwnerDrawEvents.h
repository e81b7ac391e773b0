#pragma once
// The owner-draw vocabulary of list and combo boxes: an item's state flags
// and the item painter and measure events. Kept apart from the controls so
// that a class offering these events to its users needs no control header.

#include <functional>

#include "platform/classes/Set.h"
#include "platform/system/Types.h"

namespace plat {

enum TOwnerDrawStateFlag {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odHotLight,
  odInactive,
  odNoAccel,
  odNoFocusRect,
  odReserved1,
  odReserved2,
  odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateFlag>;
TOwnerDrawState OwnerDrawStateOf(UINT itemState);

class TWinControl;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

}  // namespace plat
