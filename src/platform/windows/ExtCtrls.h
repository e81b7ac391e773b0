#pragma once
// TTimer: a component that raises OnTimer every Interval milliseconds from
// the message loop (a window timer of a hidden window).

#include "platform/windows/Forms.h"

namespace plat {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  UINT GetInterval() const { return FInterval; }
  void SetInterval(UINT Value);
  // The event; setting it through SetOnTimer restarts the count.
  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent Value);

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& Msg);
  HWND FWindowHandle = nullptr;
  UINT FInterval = 1000;
  bool FEnabled = true;
};

}  // namespace plat
