#pragma once
// Painting steps shared by the controls and forms that own a canvas.

#include "platform/windows/Controls.h"

namespace plat::control_paint {

// Lends `DC` to `canvas` (locked) while `paint` runs, and takes it back
// afterwards, also when `paint` throws.
template <class Paint>
void OnCanvas(TControlCanvas& canvas, HDC DC, Paint&& paint) {
  canvas.FreeHandle();
  canvas.Lock();
  canvas.SetHandle(DC);
  try {
    paint();
  } catch (...) {
    canvas.SetHandle(nullptr);
    canvas.Unlock();
    throw;
  }
  canvas.SetHandle(nullptr);
  canvas.Unlock();
}

// Marks `control` as painting itself while `dispatch` handles WM_PAINT.
template <class Dispatch>
void AsCustomPaint(TControl& control, Dispatch&& dispatch) {
  control.ControlState().Include(csCustomPaint);
  try {
    dispatch();
  } catch (...) {
    control.ControlState().Exclude(csCustomPaint);
    throw;
  }
  control.ControlState().Exclude(csCustomPaint);
}

}  // namespace plat::control_paint
