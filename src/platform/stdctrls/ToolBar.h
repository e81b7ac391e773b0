#pragma once
// TToolBar and TToolButton: a bar that lays its buttons out from the left in
// their order, flat buttons that raise under the pointer, check (toggle)
// buttons that stay down, drop-down buttons with a menu, separators; other
// controls placed on the bar keep their own places.

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/windows/Controls.h"

namespace plat {

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* AOwner);
  ~TToolButton() override;

  TToolButtonStyle GetStyle() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  // A check button stays down after a click until the next one; Grouped
  // check buttons next to each other let each other up (one down at most,
  // and one always down unless AllowAllUp).
  bool GetDown() const { return FDown; }
  void SetDown(bool Value);
  bool GetGrouped() const { return FGrouped; }
  void SetGrouped(bool Value) { FGrouped = Value; }
  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  // The menu of a drop-down button, shown below it when its arrow is
  // pressed (or the whole button, when it has no OnClick). Cleared when the
  // menu is freed.
  TPopupMenu* GetDropdownMenu() const { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* Value);
  // The picture drawn on the button (its bottom-left pixel transparent),
  // greyed while the button is disabled.
  TBitmap* GetGlyph();
  // Whether the button shows pressed now (held down, or checked).
  bool GetPressed() const { return FPressed || FDown; }
  // Shows the drop-down menu below the button.
  void CheckMenuDropdown();
  // The width a separator takes on the bar (8 by default).
  int GetSeparatorWidth() const { return FSeparatorWidth; }
  void SetSeparatorWidth(int Value);
  // The width of the drop-down arrow part.
  static constexpr int kArrowWidth = 12;

  void Click() override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  friend class TToolBar;
  TToolBar* Bar() const;
  void UpdateGroup();
  bool OnArrow(int X) const { return FStyle == tbsDropDown && X >= FWidth - kArrowWidth; }
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  bool FPressed = false;   // the left button is held on it and the pointer is over it
  bool FTracking = false;  // the left button went down on it
  bool FHot = false;
  int FSeparatorWidth = 8;
  TPopupMenu* FDropdownMenu = nullptr;
  std::unique_ptr<TBitmap> FGlyph;
};

class TToolBar : public TCustomControl {
 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  // The size of a button (23 x 22 by default); separators are 8 wide (or
  // their own width when set larger), drop-down buttons add the arrow.
  int GetButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  int GetButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  // Buttons with a caption grow to fit it.
  bool GetShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value);
  int GetButtonCount() const;
  TToolButton* GetButton(int Index) const;
  // The bar's items in their order (buttons and other controls).
  int IndexOfItem(TControl* Control) const;

  void Dispatch(TMessage& Message) override;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;

 private:
  friend class TToolButton;
  int ButtonWidthFor(TToolButton* B);
  int FButtonWidth = 23, FButtonHeight = 22;
  bool FFlat = true, FShowCaptions = false;
  bool FLaying = false;
};

// A bar of bands stacked from the top: each visible child control is one
// band, as wide as the bar and at least the bands' minimum height (27 by
// default); with AutoSize (the default) the bar is as high as its bands.
class TCoolBar : public TCustomControl {
 public:
  explicit TCoolBar(TComponent* AOwner);
  ~TCoolBar() override;
  int GetBandMinHeight() const { return FBandMinHeight; }
  void SetBandMinHeight(int Value);
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  void Dispatch(TMessage& Message) override;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;

 private:
  int FBandMinHeight = 27;
  bool FAutoSize = true;
  bool FLaying = false;
};

}  // namespace plat
