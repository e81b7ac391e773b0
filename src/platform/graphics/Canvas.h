#pragma once
// TCanvas: drawing on a device context with a font, a pen and a brush.
// The canvas selects its tools into the device context only when a drawing
// call needs them (the csFontValid/csPenValid/csBrushValid state), so
// changing a tool costs nothing until the next call that uses it.

#include <memory>
#include <mutex>
#include <span>

#include "platform/classes/Events.h"
#include "platform/classes/Object.h"
#include "platform/classes/Set.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsObjects.h"

namespace plat {

class TGraphic;
class TBitmap;

enum TCanvasStates { csHandleValid, csFontValid, csPenValid, csBrushValid };
using TCanvasState = Set<TCanvasStates>;
enum TCanvasOrientation { coLeftToRight, coRightToLeft };

// The options of TextRect's formatted form; each is one DT_ flag.
enum TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs,
  tfExternalLeading, tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading,
  tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak, tfHidePrefix, tfNoFullWidthCharBreak,
  tfPrefixOnly, tfTabStop, tfWordEllipsis, tfComposited
};
using TTextFormat = Set<TTextFormats>;
UINT TextFormatToFlags(TTextFormat Format);

using TCopyMode = DWORD;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context; asking for it makes the canvas create one when it
  // can (CreateHandle), else EInvalidOperation "Canvas does not allow drawing".
  HDC GetHandle();
  void SetHandle(HDC Value);
  bool HandleAllocated() const { return FHandle != nullptr; }

  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }

  TPoint GetPenPos();
  void SetPenPos(const TPoint& Value) { MoveTo(Value.X, Value.Y); }
  TCopyMode GetCopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  int GetTextFlags() const { return FTextFlags; }
  void SetTextFlags(int Value) { FTextFlags = Value; }
  TCanvasOrientation GetCanvasOrientation();
  TRect GetClipRect();
  TCanvasState GetState() const { return FState; }

  TColor GetPixel(int X, int Y);
  void SetPixel(int X, int Y, TColor Value);

  void MoveTo(int X, int Y);
  // The end point itself is not painted.
  void LineTo(int X, int Y);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void FillRect(const TRect& R);
  void FrameRect(const TRect& R);
  void Polygon(std::span<const TPoint> Points);
  void Polyline(std::span<const TPoint> Points);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void DrawFocusRect(const TRect& R);

  void TextOut(int X, int Y, const UnicodeString& Text);
  // Clipped to Rect, opaque unless the brush is clear.
  void TextRect(const TRect& Rect, int X, int Y, const UnicodeString& Text);
  // Formatted text through DrawText; with tfCalcRect Rect receives the
  // measured rectangle and nothing is drawn.
  void TextRect(TRect& Rect, UnicodeString& Text, TTextFormat TextFormat);
  TSize TextExtent(const UnicodeString& Text);
  int TextWidth(const UnicodeString& Text) { return TextExtent(Text).cx; }
  int TextHeight(const UnicodeString& Text) { return TextExtent(Text).cy; }

  void Draw(int X, int Y, TGraphic* Graphic);
  void StretchDraw(const TRect& Rect, TGraphic* Graphic);
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  // Copies Source of Bitmap to Dest, painting the pixels of Color with the
  // canvas brush instead.
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);

  // Serialises drawing from several threads; the canvas of a bitmap keeps
  // its device context while locked.
  void Lock();
  bool TryLock();
  void Unlock();
  int LockCount() const { return FLockCount; }

  // Makes sure the handle exists and the tools in ReqState are selected.
  virtual void RequiredState(TCanvasState ReqState);
  // OnChanging/OnChange around every drawing call.
  virtual void Changing();
  virtual void Changed();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes a device context when the canvas has none; the base class cannot.
  virtual void CreateHandle() {}
  // Selects the stock objects back into the device context.
  void DeselectHandles();

 private:
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  void FontChanged(TObject*);
  void PenChanged(TObject*);
  void BrushChanged(TObject*);

  HDC FHandle = nullptr;
  TCanvasState FState;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TCopyMode FCopyMode = cmSrcCopy;
  int FTextFlags = 0;
  std::recursive_mutex FLock;
  int FLockCount = 0;
};

}  // namespace plat
