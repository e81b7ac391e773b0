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

}  // namespace plat
