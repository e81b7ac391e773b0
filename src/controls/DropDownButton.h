#pragma once
// A flat tool-bar button with a narrow drop-down arrow part at its right
// edge, and the colour button built on it (a paint bucket over the selected
// colour, whose arrow drops down a palette of 40 colours).

#include <memory>

#include "platform/windows/Windows.h"

namespace velt {

class TfrmColor;

enum TBtnState { bsNormal, bsFocus, bsDown, bsDropDown };

// Draws Bitmap at (X, Y) (or stretched into Rect) leaving out the pixels of
// TransparentColor: clNone copies every pixel; clDefault means the bitmap's
// bottom-left pixel; a monochrome bitmap always leaves out white.
void DrawTransparentBitmap(plat::TCanvas* Canvas, int X, int Y, plat::TBitmap* Bitmap, plat::TColor TransparentColor);
void DrawTransparentBitmapRect(plat::TCanvas* Canvas, const plat::TRect& Rect, plat::TBitmap* Bitmap,
                               plat::TColor TransparentColor);
// Paints the parent's background and the windowless siblings before Control
// that overlap it into Canvas (whose origin is Control's client origin).
void CopyParentImage(plat::TControl* Control, plat::TCanvas* Canvas);

class TDropDownButton : public plat::TCustomControl {
 public:
  explicit TDropDownButton(plat::TComponent* AOwner);
  ~TDropDownButton() override;

  // The picture centred on the button part (a copy is kept).
  plat::TBitmap* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(plat::TBitmap* Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TBtnState GetState() const { return FState; }
  void SetState(TBtnState Value);
  // The arrow picture ("Down", 5 x 3).
  plat::TBitmap* GetDownBitmap() const { return FDownBmp.get(); }

  // The button part (0, 0, W - 11, H) and the arrow part (W - 10, 0, W, H);
  // a point is on the arrow part from X = W - 9 on.
  plat::TRect ButtonRect() const;
  plat::TRect ArrowRect() const;
  bool OnArrowPart(int X) const { return X >= GetWidth() - 9; }

  plat::TMouseEvent OnDropMouseDown;
  plat::TMouseEvent OnDropMouseUp;
  // Fired before a drop-down (and on a colour button's click).
  plat::TNotifyEvent OnInitData;

  void Dispatch(plat::TMessage& Message) override;
  void Click() override;

 protected:
  void Paint() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  // Face, arrow and frames; the graphic is the deriving class's.
  void PaintFace();
  virtual void PaintGraphic();
  void PaintArrowAndFrames();

  std::unique_ptr<plat::TBitmap> FGraphic;
  std::unique_ptr<plat::TBitmap> FDownBmp;
  TBtnState FState = bsNormal;
  bool FDowned = false;
  plat::TPoint FDownPoint;
  bool FTransparent = false;
};

// The colour picker: a paint bucket over a bar of the selected colour; the
// arrow part drops down the palette (TfrmColor), placed with its right edge
// at the button's right edge, 2 pixels below it.
class TColorButton : public TDropDownButton {
 public:
  explicit TColorButton(plat::TComponent* AOwner);
  ~TColorButton() override;

  plat::TColor GetSelected() const { return FSelected; }
  // A change repaints and fires OnSetColor.
  void SetSelected(plat::TColor Value);
  plat::TColor GetDefaultColor() const { return FDefaultColor; }
  void SetDefaultColor(plat::TColor Value);
  // The palette, made on its first use (the first drop-down): a window of
  // 40 swatches that most buttons never show.
  TfrmColor* GetColorForm();
  bool GetListVisible() const { return FListVisible; }

  plat::TNotifyEvent OnSetColor;

  void Dispatch(plat::TMessage& Message) override;
  void Click() override;

 protected:
  void PaintGraphic() override;
  void MouseDown(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;
  void MouseUp(plat::TMouseButton Button, plat::TShiftState Shift, int X, int Y) override;

 private:
  void WMDeactive(plat::TMessage& Message);
  void WMCancel(plat::TMessage& Message);
  void WMColor(plat::TMessage& Message);
  // Hides the palette and pumps messages; false when they freed the button.
  bool HidePalette();
  void DoSetColor();

  plat::TColor FSelected = 0;
  TfrmColor* FColorForm = nullptr;
  bool FListVisible = false;
  int FPaletteCalls = 0;  // palette messages being handled
  plat::TColor FDefaultColor = 0;
};

}  // namespace velt
