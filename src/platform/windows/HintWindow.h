#pragma once
// THintWindow: a popup window that shows a text (the application's hints and
// the library's own hint windows derive from it). It never takes the focus
// or the activation; the mouse passes through it.

#include "platform/windows/Controls.h"

namespace plat {

class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  ~THintWindow() override;

  // Shows the text in Rect (screen coordinates), kept on the screen, on top
  // of every other window, without activating it.
  virtual void ActivateHint(TRect Rect, const UnicodeString& AHint);
  virtual void ActivateHintData(TRect Rect, const UnicodeString& AHint, void* AData);
  // The rectangle (at 0, 0) the text needs when wrapped at MaxWidth.
  virtual TRect CalcHintRect(int MaxWidth, const UnicodeString& AHint, void* AData);
  // True for the messages that end a hint (keys, clicks, activation).
  virtual bool IsHintMsg(const MSG& Msg);
  // Hides the hint by destroying its window.
  void ReleaseHandle();

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  // Paints the frame into a DC of the whole window (a raised outer edge).
  virtual void NCPaint(HDC DC);

  bool FActivating = false;
};

// What the application tells a control in CM_HINTSHOW (lParam points to
// it): the control may change the text, place and timing, or refuse by
// setting the message's result.
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen point of the hint window's top left
  int HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;  // client coordinates of HintControl
  TPoint CursorPos;  // client coordinates of HintControl
  int ReshowTimeout = 0;
  int HideTimeout = 0;
  UnicodeString HintStr;
  void* HintData = nullptr;
};

// The class the application makes its hint window from (THintWindow unless
// a component changed it): a function making one with an owner.
using THintWindowClass = THintWindow* (*)(TComponent* AOwner);
template <class T>
THintWindow* MakeHintWindow(TComponent* AOwner) {
  return new T(AOwner);
}
extern THintWindowClass HintWindowClass;

}  // namespace plat
