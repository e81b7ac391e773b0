#pragma once
// TTimer: a component that raises OnTimer every Interval milliseconds from
// the message loop (a window timer of a hidden window). Panels with bevels
// and a caption, shapes, images and paint boxes.

#include <memory>

#include "platform/graphics/Graphic.h"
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

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TBevelWidth = int;
using TBorderWidth = int;

// Draws a frame Width pixels wide inside Rect, top and left in TopColor,
// bottom and right in BottomColor, and shrinks Rect by Width.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width);

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  ~TCustomPanel() override;

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TBevelCut GetBevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  TBevelCut GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelWidth GetBevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(TBevelWidth Value);
  TBorderWidth GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(TBorderWidth Value);
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  bool GetFullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool Value) { FFullRepaint = Value; }
  bool GetParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool Value);

  // The area children align in: the client rectangle less the border width
  // and the bevels.
  virtual void AdjustClientRect(TRect& Rect);
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void Paint() override;

  TAlignment FAlignment = taCenter;
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  TBevelWidth FBevelWidth = 1;
  TBorderWidth FBorderWidth = 0;
  TBorderStyle FBorderStyle = bsNone;
  bool FFullRepaint = true;
  bool FParentBackground = false;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A windowless etched box, frame or line (dialog separators); a spacer
// draws nothing.
class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  ~TBevel() override;
  TBevelShape GetShape() const { return FShape; }
  void SetShape(TBevelShape Value);
  TBevelStyle GetStyle() const { return FStyle; }
  void SetStyle(TBevelStyle Value);

 protected:
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A windowless shape drawn with its pen and brush.
class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* AOwner);
  ~TShape() override;
  TPen* GetPen() const { return FPen.get(); }
  void SetPen(TPen* Value) { FPen->Assign(Value); }
  TBrush* GetBrush() const { return FBrush.get(); }
  void SetBrush(TBrush* Value) { FBrush->Assign(Value); }
  TShapeType GetShape() const { return FShape; }
  void SetShape(TShapeType Value);

 protected:
  void Paint() override;

 private:
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TShapeType FShape = stRectangle;
};

// A windowless picture: drawn at the top left, centred, stretched or scaled
// proportionally; AutoSize takes the picture's size.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* GetPicture() const { return FPicture.get(); }
  void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
  // The picture as a bitmap of the control's size when it holds none (as
  // the framework gives an image a canvas to draw on).
  TCanvas* GetCanvas();
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool GetCenter() const { return FCenter; }
  void SetCenter(bool Value);
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool Value);
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  // Where the picture lands in the client area.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged(TObject* Sender);
  std::unique_ptr<TPicture> FPicture;
  bool FAutoSize = false;
  bool FCenter = false;
  bool FStretch = false;
  bool FProportional = false;
  bool FTransparent = false;
};

// A windowless area its owner paints: OnPaint runs on every paint with the
// canvas ready (the control's font and brush, clipped to the control).
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
};

class TNotebook;

// One page of a notebook: a container filling the notebook's client area,
// shown only while it is the notebook's active page.
class TPage : public TCustomControl {
 public:
  explicit TPage(TComponent* AOwner);
  ~TPage() override;
  TNotebook* GetNotebook() const { return FNotebook; }

 protected:
  void Paint() override;

 private:
  TNotebook* FNotebook = nullptr;
  friend class TNotebook;
};

// A stack of pages without tabs: exactly one page is shown (none while there
// are no pages); code switches them by index or by name. The pages belong to
// the notebook and go with it.
class TNotebook : public TCustomControl {
 public:
  explicit TNotebook(TComponent* AOwner);
  ~TNotebook() override;

  // Appends a page of that name and returns it; the first page added
  // becomes the shown one.
  TPage* AddPage(const UnicodeString& Name);
  int GetPageCount() const { return static_cast<int>(FPages.size()); }
  // Nil for an index outside 0 .. PageCount - 1.
  TPage* GetPage(int Index) const;
  int GetPageIndex() const { return FPageIndex; }
  // Shows page Value and hides the others; an index outside the pages
  // raises EListError and keeps the shown page. OnPageChanged follows a
  // change.
  void SetPageIndex(int Value);
  // The name of the shown page (empty without pages); setting a name that
  // no page has raises EListError.
  UnicodeString GetActivePage() const;
  void SetActivePage(const UnicodeString& Name);

  TNotifyEvent OnPageChanged;

 private:
  void RemovePage(TPage* Page);
  std::vector<TPage*> FPages;
  std::vector<UnicodeString> FNames;
  int FPageIndex = -1;
  friend class TPage;
};

}  // namespace plat
