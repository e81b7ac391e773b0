#pragma once
// Common controls: TUpDown, the pair of arrow buttons that steps an integer
// position and shows it in an associated control (usually an edit), and
// TProgressBar.

#include "platform/windows/Controls.h"

namespace plat {

enum TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;

class TCustomUpDown : public TCustomControl {
 public:
  explicit TCustomUpDown(TComponent* AOwner);
  ~TCustomUpDown() override;

  // The range; Min 0 and Max 100 by default. Setting one past the other is
  // allowed (the range is then empty and the position sits at Min).
  int GetMin() const { return FMin; }
  void SetMin(int Value);
  int GetMax() const { return FMax; }
  void SetMax(int Value);
  int GetIncrement() const { return FIncrement; }
  void SetIncrement(int Value) { FIncrement = Value; }
  // The position. With an associated control, reading it first takes the
  // number typed there (clamped into the range); a text that is no number
  // leaves the last position. Setting it clamps into the range and writes
  // it into the associated control.
  int GetPosition();
  void SetPosition(int Value);
  // Whether a step past one end comes round to the other (else it stops).
  bool GetWrap() const { return FWrap; }
  void SetWrap(bool Value) { FWrap = Value; }
  // The control the position shows in. Associating places the up-down at
  // the control's right edge, as tall as the control, and writes the
  // position into it; nil detaches.
  TWinControl* GetAssociate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  // One step as a click on the upper (btNext) or lower (btPrev) half does.
  // A half held down with the left button steps again after
  // kRepeatFirstDelay ms, then every kRepeatRate ms (window timer
  // kRepeatTimer), while the pointer stays over it; the release, a lost
  // capture or disabling ends the repeat.
  void Step(TUDBtnType Button);
  static constexpr UINT_PTR kRepeatTimer = 1;
  static constexpr UINT kRepeatFirstDelay = 500;
  static constexpr UINT kRepeatRate = 50;

  TUDClickEvent OnClick;
  TNotifyEvent OnChanging;

  void Dispatch(TMessage& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;

 private:
  int Clamp(int Value) const;
  void ShowPosition();
  // The half (btNext, btPrev) at a client point, -1 outside the control.
  int HalfAt(TPoint P) const;
  void SetPressed(int Half);
  void StopRepeat();
  int FMin = 0;
  int FMax = 100;
  int FIncrement = 1;
  int FPosition = 0;
  bool FWrap = false;
  TWinControl* FAssociate = nullptr;
  int FPressed = -1;  // the half drawn pressed: btNext, btPrev, or -1
  int FHeld = -1;     // the half the button went down on while it is held
  bool FRepeating = false;  // the first delay is over
};

class TUpDown : public TCustomUpDown {
 public:
  explicit TUpDown(TComponent* AOwner) : TCustomUpDown(AOwner) {}
};

// A windowless bar filled in proportion to Position between Min and Max.
class TProgressBar : public TGraphicControl {
 public:
  explicit TProgressBar(TComponent* AOwner);
  int GetMin() const { return FMin; }
  int GetMax() const { return FMax; }
  int GetPosition() const { return FPosition; }
  // Position is kept within Min..Max; Max below Min is taken as Min.
  void SetMin(int Value);
  void SetMax(int Value);
  void SetPosition(int Value);

 protected:
  void Paint() override;

 private:
  int FMin = 0, FMax = 100, FPosition = 0;
};

}  // namespace plat
