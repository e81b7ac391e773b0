#pragma once
// TScrollBar, a scroll-bar control of its own (arrows, track and thumb,
// driven by the mouse and the keys), and TScrollBox, a bordered container
// whose children scroll under the window's own scroll bars when they reach
// past its client area (AutoScroll).

#include "platform/windows/Controls.h"

namespace plat {

enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class EScrollBarRange : public Exception {
 public:
  using Exception::Exception;
};

class TScrollBar : public TCustomControl {
 public:
  explicit TScrollBar(TComponent* AOwner);
  ~TScrollBar() override;

  // Horizontal by default (121 x 17); turning it swaps width and height.
  TScrollBarKind GetKind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  int GetMin() const { return FMin; }
  int GetMax() const { return FMax; }
  int GetPosition() const { return FPosition; }
  void SetMin(int Value) { SetParams(FPosition, Value, FMax); }
  void SetMax(int Value) { SetParams(FPosition, FMin, Value); }
  // Moves the thumb; a value outside Min..Max is pulled back into it. A
  // change fires OnChange.
  void SetPosition(int Value) { SetParams(Value, FMin, FMax); }
  // Max below Min raises EScrollBarRange and changes nothing.
  void SetParams(int APosition, int AMin, int AMax);
  // Steps of the arrows and the keys (SmallChange) and of the track and
  // Page Up / Page Down (LargeChange); at least 1.
  int GetSmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value) { FSmallChange = Value < 1 ? 1 : Value; }
  int GetLargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value) { FLargeChange = Value < 1 ? 1 : Value; }

  // Fires for every step (the position it leads to may be changed by the
  // handler), then OnChange when the position moved.
  TScrollEvent OnScroll;
  TNotifyEvent OnChange;

  void Dispatch(TMessage& Message) override;

  // Where the parts lie in the client area, for tests and painting.
  TRect ThumbRect();
  int ArrowSize();

 protected:
  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  virtual void Change();

 private:
  // One step as the bar takes it: OnScroll, then the position.
  void Scroll(TScrollCode Code, int Pos);
  void StepFor(TScrollCode Code);
  // The code of a press at a client point (scLineUp ... scPageDown, or
  // scTrack on the thumb).
  TScrollCode HitCode(TPoint P);
  int Along(TPoint P) const { return FKind == sbHorizontal ? P.X : P.Y; }
  int Length() const { return FKind == sbHorizontal ? FWidth : FHeight; }
  int PosAt(int Along);
  void StopTracking();

  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0;
  int FSmallChange = 1, FLargeChange = 1;
  // The press under way: the repeated step, or the thumb drag.
  int FHeldCode = -1;
  bool FThumbDrag = false;
  int FDragOffset = 0;  // pointer distance from the thumb's start
  static constexpr UINT_PTR kRepeatTimer = 1;
};

class TScrollBox : public TCustomControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  ~TScrollBox() override;

  // A single border (sunken) by default, bsNone for none.
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // With AutoScroll the window's scroll bars show when the children reach
  // past the client area, and scrolling moves the children.
  bool GetAutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool Value);
  // The children's scroll offset.
  TPoint GetScrollPos() const { return FScroll; }
  void ScrollInView(TControl* AControl);

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

 private:
  void UpdateScrollBars();
  void ScrollTo(int X, int Y);
  void DoScroll(int Bar, int Code);
  TBorderStyle FBorderStyle = bsSingle;
  bool FAutoScroll = true;
  bool FUpdatingBars = false;
  TPoint FScroll{0, 0};
  TSize FRange{0, 0};
};

}  // namespace plat
