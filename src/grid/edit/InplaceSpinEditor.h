#pragma once
// The in-place editor of spin cells: the single-line editor with an up and
// a down button stacked at the right edge. A click on a button, or Up and
// Down, adds or subtracts the increment to the number in the text; a held
// button steps at once, after 400 ms and then every 100 ms. There are no
// limits. A read-only cell is stepped neither by the keys nor the mouse.

#include "grid/edit/InplaceEditorList.h"
#include "platform/windows/ExtCtrls.h"

namespace velt {

class TInplaceSpinEditor : public TInplaceEditorList {
 public:
  explicit TInplaceSpinEditor(plat::TComponent* AOwner);
  ~TInplaceSpinEditor() override;

  bool GetPressed() const { return FPressed; }
  // The number in the text by the bound cell's value type, and back.
  long double GetValue();
  void SetValue(long double Value);
  long double GetIncrement() const { return FIncrement; }
  void SetIncrement(long double Value) { FIncrement = Value; }
  // One step up or down; a changed text marks the edit modified and
  // reports one change.
  void ButtonUp();
  void ButtonDown();
  // The two buttons' column: the right FButtonWidth pixels.
  plat::TRect ButtonRect();
  bool OverButton(const plat::TPoint& P);
  void BoundsChanged() override;
  void StopTracking();
  void TrackButton(int X, int Y);
  plat::TTimer* GetTimer() const { return FTimer; }

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void Change() override;
  void DoEditButtonClick() override {}
  void KeyDown(plat::WORD& Key, plat::TShiftState Shift) override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void PaintWindow(plat::HDC DC) override;
  void Timer(plat::TObject* Sender);

 private:
  void Step(bool Up);
  bool CellIsReadOnly();

  bool FPressUpBtn = false;
  plat::TTimer* FTimer = nullptr;  // owned as a component
  bool FChanging = false;
  long double FIncrement = 1;
};

}  // namespace velt
