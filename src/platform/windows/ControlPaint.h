#pragma once
// Painting steps shared by the controls and forms that own a canvas.

#include <memory>

#include "platform/windows/Controls.h"

namespace plat::control_paint {

// Lends `DC` to `canvas` (locked) while `paint` runs, and takes it back
// afterwards, also when `paint` throws. A control freed by a handler its
// paint raised took its canvas with it: nothing is touched then.
template <class Paint>
void OnCanvas(TControlCanvas& canvas, HDC DC, Paint&& paint) {
  const std::shared_ptr<const bool> alive = canvas.GetControl() ? canvas.GetControl()->AliveToken() : nullptr;
  auto gone = [&] { return alive && !*alive; };
  canvas.FreeHandle();
  canvas.Lock();
  canvas.SetHandle(DC);
  try {
    paint();
  } catch (...) {
    if (!gone()) {
      canvas.SetHandle(nullptr);
      canvas.Unlock();
    }
    throw;
  }
  if (gone()) return;
  canvas.SetHandle(nullptr);
  canvas.Unlock();
}

// Marks `control` as painting itself while `dispatch` handles WM_PAINT.
template <class Dispatch>
void AsCustomPaint(TControl& control, Dispatch&& dispatch) {
  const std::shared_ptr<const bool> alive = control.AliveToken();
  control.ControlState().Include(csCustomPaint);
  try {
    dispatch();
  } catch (...) {
    if (*alive) control.ControlState().Exclude(csCustomPaint);
    throw;
  }
  if (*alive) control.ControlState().Exclude(csCustomPaint);
}

}  // namespace plat::control_paint
