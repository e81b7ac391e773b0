#pragma once
// TSpeedButton: a windowless button with a glyph and a caption, flat or
// raised, that can stay down and work in groups (one down per GroupIndex
// among the buttons of one parent).

#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/windows/Controls.h"

namespace plat {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;

  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  int GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool GetDown() const { return FDown; }
  // Only a button in a group stays down; putting one down lets the others
  // of its group up, and the last one down of a group without AllowAllUp
  // stays down.
  void SetDown(bool Value);
  bool GetFlat() const { return FFlat; }
  void SetFlat(bool Value);
  // The glyph holds NumGlyphs images side by side: up, disabled, down, stays
  // down. Its bottom-left pixel is the transparent colour.
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  int GetNumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(int Value);
  TButtonLayout GetLayout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  // -1 centres glyph and caption together.
  int GetMargin() const { return FMargin; }
  void SetMargin(int Value);
  int GetSpacing() const { return FSpacing; }
  void SetSpacing(int Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  TButtonState GetState() const { return FState; }
  bool GetMouseInControl() const { return FMouseInControl; }

  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void UpdateExclusive();

  TButtonState FState = bsUp;
  bool FDown = false;
  bool FDragging = false;
  bool FMouseInControl = false;

 private:
  void GlyphChanged();
  std::unique_ptr<TBitmap> FGlyph;
  int FNumGlyphs = 1;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FFlat = false;
  TButtonLayout FLayout = blGlyphLeft;
  int FMargin = -1;
  int FSpacing = 4;
  bool FTransparent = true;
};

}  // namespace plat
