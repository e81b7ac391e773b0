#pragma once
// TZodiHint: a hint window that shows a text, with an optional title line
// and picture, as a rounded balloon whose pointer points at a screen point,
// or as a plain raised rectangle. The balloon is really shaped: the window's
// region is cut from the picture drawn off screen. The application's hint
// system uses it once a TVeltHint made it the hint window class; the grid
// owns one for its cell hints.

#include <functional>
#include <memory>

#include "platform/graphics/Graphics.h"
#include "platform/windows/HintWindow.h"

namespace velt {

using plat::TAlignment;
using plat::taCenter;
using plat::taLeftJustify;
using plat::taRightJustify;

// Where the hint lies relative to the point it points at.
enum THintDirection { hdUpLeft, hdUpRight, hdDownLeft, hdDownRight };
// hsNormal: rectangle; hsZodiHint: balloon; hsAuto: balloon only for a text
// of more than one line.
enum THintStyle { hsNormal, hsZodiHint, hsAuto };
// Vertical placement of a text block.
enum class TVAlignMent { vtaTopJustify, vtaBottomJustify, vtaCenter };

class TVeltHint;
// Draws the text instead of the built-in drawing (Rect: the text rectangle).
using TOwnerDraw =
    std::function<void(TVeltHint* VeltHint, plat::TCanvas* Canvas, plat::TRect& Rect, const plat::UnicodeString& Text)>;
// May change the size of the text rectangle before the final placement.
using TMeasureRect = std::function<void(TVeltHint* VeltHint, plat::TRect& Rect, const plat::UnicodeString& Text)>;
// Called after the shape is drawn and before the text.
using TBeforeHintEvent = std::function<void(TVeltHint* VeltHint, plat::TRect& Rect, const plat::UnicodeString& Text)>;

// The message the hint window posts itself to start its timed hide.
constexpr plat::UINT WM_ZODIHINTNOTIFY = 1125;

class TZodiHint : public plat::THintWindow {
 public:
  explicit TZodiHint(plat::TComponent* AOwner);
  ~TZodiHint() override;

  // Shows Text pointing at the screen point Pos. With HidePause above 0 the
  // window hides itself after that many milliseconds, or at once when the
  // user presses a key, a mouse button or the wheel, or moves the mouse onto
  // another control (that input then reaches its target as usual). Only one
  // timed hide runs at a time: a new showing or CancelHint ends a running one.
  void ActivateHintPos(const plat::UnicodeString& Text, plat::TPoint Pos, int HidePause);
  // The application's hook: Rect is ignored; the hint points at the mouse
  // cursor and stays until it is cancelled.
  void ActivateHint(plat::TRect Rect, const plat::UnicodeString& AHint) override;
  // Hides the window and ends a running timed hide.
  void CancelHint();
  // Hides the window.
  void StopTimer();

  THintDirection GetDirection() const { return FDirection; }
  // Stores the direction; from then on it wins over a TVeltHint's, also when
  // the value is unchanged.
  void SetDirection(THintDirection Value);
  plat::TBitmap* GetGraphic() const { return FGraphic.get(); }
  void SetGraphic(plat::TBitmap* Value);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }
  THintStyle GetHintStyle() const { return FHintStyle; }
  void SetHintStyle(THintStyle Value) { FHintStyle = Value; }
  // The text as last shown, title line included.
  const plat::UnicodeString& GetCaption() const { return FCaption; }
  // Fired when a timed hide ends and the window is hidden.
  plat::TNotifyEvent OnCancelHint;

  // The first TVeltHint among the components of the application's main
  // form; nil without a main form or without one.
  static TVeltHint* FindVeltHint();

  // The direction a W x H hint takes for Pos: the preferred one when it has
  // room on both its sides inside the work area less 10 pixels, else the
  // first with room (up before down, right before left). The preferred one is
  // the TVeltHint's unless SetDirection was called.
  THintDirection GetHintDirection(const plat::TRect& WorkArea, int W, int H, plat::TPoint Pos, bool Balloon) const;
  // The rectangle of a block of lines in Bounds: as wide as its widest and
  // as high as its non-empty lines (empty lines count for nothing).
  static plat::TRect GetTextRect(plat::TCanvas* Canvas, const plat::UnicodeString& Text, const plat::TRect& Bounds,
                                 TAlignment Alignment, TVAlignMent VAlignment);
  // Draws the lines of Text in Rect, beside and below the picture if any.
  void DrawHintText(plat::TCanvas* Canvas, const plat::TRect& Rect, const plat::UnicodeString& Text, bool Balloon);
  // The text rectangle (at 0, 0) Text needs with a GW x GH picture.
  static plat::TRect MeasureHintText(plat::TCanvas* Canvas, const plat::UnicodeString& Text, int GW, int GH,
                                     bool Balloon);
  // The distance from the current cursor's hot spot down to its lowest
  // visible row (SM_CYCURSOR when its mask cannot be read).
  static int CursorMargin();

  // What the last showing chose (for callers that draw beside the hint).
  THintDirection GetShownDirection() const { return FShownDirection; }
  bool GetShownBalloon() const { return FShownBalloon; }
  plat::TBitmap* GetPicture() const { return TempBmp.get(); }
  bool GetHiding() const { return FHideRunning; }

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void Paint() override;

 private:
  struct Placement {
    THintDirection Direction = hdDownRight;
    plat::TRect R;         // the text rectangle
    plat::TPoint Ptr[3];   // the balloon's pointer
    plat::TRect WR;        // the window
  };
  Placement PlaceHint(int W, int H, plat::TPoint P, int CursorMargin, bool Balloon) const;
  void DrawShape(const Placement& Place, bool Balloon);
  void GraphicChange(plat::TObject* Sender);
  void HintNotify(plat::TMessage& Message);
  TAlignment TextAlignment() const;
  // Draws lines one below the other from Block.top, each placed by the
  // alignment inside Block and clipped to Clip.
  void DrawLines(plat::TCanvas* Canvas, const std::vector<plat::UnicodeString>& Lines, const plat::TRect& Block,
                 const plat::TRect& Clip);

  std::unique_ptr<plat::TBitmap> TempBmp;
  plat::DWORD FLastActive = 0;
  // The main form's TVeltHint found by the last showing, while it lives.
  TVeltHint* VeltHint() const { return FVeltHintAlive && *FVeltHintAlive ? FVeltHint : nullptr; }
  TVeltHint* FVeltHint = nullptr;
  std::shared_ptr<const bool> FVeltHintAlive;
  THintDirection FDirection = hdUpLeft;
  bool FModified = false;
  std::unique_ptr<plat::TBitmap> FGraphic;
  bool FUpdating = false;
  TAlignment FAlignment = taLeftJustify;
  THintStyle FHintStyle = hsAuto;
  plat::UnicodeString FCaption;

  THintDirection FShownDirection = hdDownRight;
  bool FShownBalloon = false;
  // The timed hide: the point it watches, the showing it belongs to, and
  // whether CancelHint asked it to end.
  plat::TPoint FHidePos;
  unsigned FShowSerial = 0;
  bool FHideRunning = false;
  bool FHideCancelled = false;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace velt
