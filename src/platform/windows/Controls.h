#pragma once
// Controls: TControl (bounds, visibility, font, colour, mouse), TWinControl
// (a window handle created on demand, children, focus, keys, painting),
// TCustomControl (a windowed control with a canvas and Paint) and
// TGraphicControl (a windowless control painted by its parent).

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/classes/Events.h"
#include "platform/classes/Set.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/StyleTypes.h"
#include "platform/windows/Messages.h"
#include "platform/windows/WinApi.h"

namespace plat {

class TWinControl;
class TCustomForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateFlag>;
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
  csNeedsBorderPaint,
  csParentBackground
};
using TControlStyle = Set<TControlStyleFlag>;

enum TControlStateFlag {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking
};
using TControlState = Set<TControlStateFlag>;

// Set when the system draws controls in the newer style (client edges instead
// of plain borders for Ctl3D controls); true here. Tests may clear it.
extern bool NewStyleControls;

// Cursors: indexes into Screen->Cursors.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crSize = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, WideChar& Key)>;

// Anchoring, dragging and docking: stored on every control; the behaviour
// behind them comes with the code that uses them.
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind>;
enum TDragMode { dmManual, dmAutomatic };
enum TDragKind { dkDrag, dkDock };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TControl;
class TDragObject;
class TDragDockObject;
class TPopupMenu;

using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// A control's size limits in pixels, 0 for none. A maximum below the
// minimum lowers the minimum, a minimum above the maximum raises the
// maximum. Stored only: sizing does not consult them yet.
class TSizeConstraints : public TPersistent {
 public:
  explicit TSizeConstraints(TControl* Control) : FControl(Control) {}
  TControl* GetControl() const { return FControl; }
  int GetMaxHeight() const { return FMaxHeight; }
  int GetMaxWidth() const { return FMaxWidth; }
  int GetMinHeight() const { return FMinHeight; }
  int GetMinWidth() const { return FMinWidth; }
  // Negative values raise EInvalidOperation.
  void SetMaxHeight(int Value);
  void SetMaxWidth(int Value);
  void SetMinHeight(int Value);
  void SetMinWidth(int Value);
  void Assign(TPersistent* Source) override;

  TNotifyEvent OnChange;

 private:
  void Change();
  TControl* FControl;
  int FMaxHeight = 0;
  int FMaxWidth = 0;
  int FMinHeight = 0;
  int FMinWidth = 0;
};

TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState KeyboardStateToShiftState();

// What CreateParams fills in before the window is made.
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  UINT WindowClassStyle = 0;
  UnicodeString WinClassName;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Reads false once the control is destroyed. Code that raises an event (a
  // handler may free the control) keeps a copy and goes on only while it
  // reads true.
  std::shared_ptr<const bool> AliveToken() const { return FAlive; }

  // ---- Parent and bounds ----
  TWinControl* GetParent() const { return FParent; }
  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect GetBoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect GetClientRect();
  int GetClientWidth() { return GetClientRect().Right; }
  int GetClientHeight() { return GetClientRect().Bottom; }
  void SetClientWidth(int Value);
  void SetClientHeight(int Value);
  virtual TPoint GetClientOrigin();
  TPoint ClientToScreen(const TPoint& P);
  TPoint ScreenToClient(const TPoint& P);
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign Value);
  void BringToFront();
  void SendToBack();

  // ---- State ----
  bool GetVisible() const { return FVisible; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  virtual bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TControlStyle GetControlStyle() const { return FControlStyle; }
  TControlStyle& ControlStyle() { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  TControlState GetControlState() const { return FControlState; }
  TControlState& ControlState() { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }

  // ---- Appearance ----
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TFont* GetFont() const { return FFont.get(); }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value);
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  bool GetParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  const UnicodeString& GetHint() const { return FHint; }
  void SetHint(const UnicodeString& Value) { FHint = Value; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  UnicodeString GetText();
  void SetText(const UnicodeString& Value);
  UnicodeString GetCaption() { return GetText(); }
  void SetCaption(const UnicodeString& Value) { SetText(Value); }
  void SetName(const UnicodeString& NewName) override;

  // ---- Painting ----
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  // ---- Messages ----
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // The message entry; WndProc by default. Replacing it subclasses the control.
  std::function<void(TMessage&)> WindowProc;
  virtual void WndProc(TMessage& Message);
  // Routes a message to its handler; unknown ones go to DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // ---- Mouse ----
  bool GetMouseCapture();
  void SetMouseCapture(bool Value);
  virtual void Click();
  virtual void DblClick();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  bool IsWindowed() const { return FWindowed; }

  // ---- Anchors, size limits, context menu, dragging and docking (stored) ----
  // A control anchored to its parent's right (bottom) edge keeps its
  // distance to that edge when the parent's client area changes size;
  // anchored to both the left and the right (top and bottom) edges it
  // stretches instead. The distances are those of the control's last
  // placement (SetBounds, a new parent, new anchors).
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* GetConstraints() const { return FConstraints.get(); }
  void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
  // The menu the control shows on a right click; cleared when the menu is freed.
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  TCursor GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  TDragMode GetDragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }

  TContextPopupEvent OnContextPopup;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDock;
  TEndDragEvent OnEndDrag;
  TStartDockEvent OnStartDock;
  TStartDragEvent OnStartDrag;

  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A form file reader nests a control in its owner: a windowed owner
  // becomes the parent of a control that has none yet.
  void SetParentComponent(TComponent* Value) override;

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void Resize();
  virtual void Changed();
  virtual void VisibleChanging() {}
  void SendCancelMode(TControl* Sender);
  // Notes the place and the parent's client size that the anchors keep.
  void UpdateAnchorRules();
  // Moves an anchored control for the parent's new client size.
  void AnchorTo(int ParentWidth, int ParentHeight);
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  void RequestAlign();

  // Message handlers (call them from a derived Dispatch as "inherited").
  void WMLButtonDown(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMRButtonDown(TMessage& Message);
  void WMRButtonUp(TMessage& Message);
  void WMMButtonDown(TMessage& Message);
  void WMMButtonUp(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMMouseWheel(TMessage& Message);
  void WMCancelMode(TMessage& Message);
  // WM_CONTEXTMENU (right button, Shift+F10, the menu key): the control's
  // PopupMenu opens at the point (at the control's top-left for a key);
  // without one the message goes on to the default handling, which hands it
  // to the parent window.
  void WMContextMenu(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMFontChanged(TMessage& Message);
  void CMColorChanged(TMessage& Message);
  void CMParentFontChanged(TMessage& Message);
  void CMParentColorChanged(TMessage& Message);
  void CMParentShowHintChanged(TMessage& Message);
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  void CMHitTest(TMessage& Message);

  void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TMessage& Message, TMouseButton Button);

  bool FWindowed = false;
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FParentColor = true;
  TCursor FCursor = crDefault;
  UnicodeString FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  UnicodeString FText;
  TControlStyle FControlStyle;
  TControlState FControlState;
  int FWheelAccumulator = 0;  // wheel delta not yet stepped (less than WHEEL_DELTA)
  TAnchors FAnchors{akLeft, akTop};
  TRect FAnchorBounds;
  TPoint FAnchorParentSize{-1, -1};  // -1: noted at the parent's next alignment
  bool FAnchorMoving = false;
  std::unique_ptr<TSizeConstraints> FConstraints = std::make_unique<TSizeConstraints>(this);
  TPopupMenu* FPopupMenu = nullptr;
  TCursor FDragCursor = crDrag;
  TDragKind FDragKind = dkDrag;
  TDragMode FDragMode = dmManual;

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  void FontChanged(TObject* Sender);
  friend class TWinControl;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // ---- The window ----
  HWND GetHandle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded();
  void RecreateWnd();
  HWND GetParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND Value);
  bool GetShowing() const { return FShowing; }
  bool Showing() const { return FShowing; }
  bool GetDoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  bool GetCtl3D() const { return FCtl3D; }
  // Setting Ctl3D clears ParentCtl3D; while ParentCtl3D is set the control
  // takes its parent's Ctl3D (CM_PARENTCTL3DCHANGED).
  void SetCtl3D(bool Value);
  bool GetParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);
  // The brush of the control's colour (system controls paint their
  // background with it).
  TBrush* GetBrush();

  // ---- Children ----
  int GetControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
  TControl* GetControl(int Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);
  void Realign();
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();

  // ---- Focus ----
  virtual bool CanFocus();
  bool Focused();
  virtual void SetFocus();
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  int GetTabOrder() const;
  void SetTabOrder(int Value);
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // True for forms: windows without a parent that show on their own.
  virtual bool IsFormWindow() const { return false; }

  // ---- Painting ----
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void PaintTo(HDC DC, int X, int Y);
  void ScrollBy(int DeltaX, int DeltaY);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect GetClientRect() override;
  TPoint GetClientOrigin() override;

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

  // The input-method mode and layout name a control asks for (Ime.h); the
  // controls that use them apply them when they take the focus.
  int GetImeMode() const { return FImeMode; }
  void SetImeMode(int Value) { FImeMode = Value; }
  const UnicodeString& GetImeName() const { return FImeName; }
  void SetImeName(const UnicodeString& Value) { FImeName = Value; }

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  void UpdateShowing();
  void UpdateShowingInternal(bool ParentShows);
  void UpdateControlState();
  bool CanCreateHandle() const;
  void RemoveFocus(bool Removing);
  void MainWndProc(TMessage& Message);
  void UpdateBounds();
  // Paints the client; by default the default procedure does (WM_PAINT with DC).
  virtual void PaintWindow(HDC DC);
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC, TControl* First);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(WideChar& Key);
  virtual void DoEnter();
  virtual void DoExit();
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  bool IsControlMouseMsg(TMessage& Message);
  // Frees device contexts that canvases hold on this window.
  virtual void FreeCanvasHandles() {}

  // Message handlers.
  void WMPaint(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMSize(TMessage& Message);
  void WMMove(TMessage& Message);
  void WMWindowPosChanged(TMessage& Message);
  void WMSetFocus(TMessage& Message);
  void WMKillFocus(TMessage& Message);
  void WMKeyDown(TMessage& Message);
  void WMKeyUp(TMessage& Message);
  void WMChar(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMNCDestroy(TMessage& Message);
  void CNKeyDown(TMessage& Message);
  void CNChar(TMessage& Message);
  void CMShowingChanged(TMessage& Message);
  void CMVisibleChanged(TMessage& Message);
  void CMEnabledChanged(TMessage& Message);
  void CMFontChanged(TMessage& Message);
  void CMColorChanged(TMessage& Message);
  void CMCtl3DChanged(TMessage& Message);
  void CMParentCtl3DChanged(TMessage& Message);
  void CMRecreateWnd(TMessage& Message);
  void CMEnter(TMessage& Message);
  void CMExit(TMessage& Message);
  void CMChildKey(TMessage& Message);
  void CMDialogKey(TMessage& Message);
  void CMDesignHitTest(TMessage& Message) { Message.Result = 0; }
  void CMCancelMode(TMessage& Message);
  // Notifications of a child system control come back to it as CN_ messages;
  // true when the child was found.
  bool DoControlMsg(HWND ControlHandle, TMessage& Message);
  void CNControlColor(TMessage& Message);
  void WMPrintClient(TMessage& Message);

  HWND FHandle = nullptr;
  HWND FParentWindow = nullptr;
  std::vector<TControl*> FControls;      // windowless children
  std::vector<TWinControl*> FWinControls;  // windowed children, in tab order
  bool FShowing = false;
  bool FTabStop = false;
  bool FDoubleBuffered = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  int FAlignLevel = 0;
  // Realign also when a child that is not aligned moves or sizes (a
  // container whose scroll range follows its children).
  bool FAlignOnChildBounds = false;
  int FImeMode = 3;  // imDontCare
  UnicodeString FImeName;
  WNDPROC FDefWndProc;
  std::unique_ptr<TBrush> FBrush;

 private:
  friend class TControl;
  friend class TCustomForm;
  friend class TApplication;
};

// The canvas of a control: it draws on the control's window (or, for a
// windowless control, on its parent's window at the control's place).
class TControlCanvas : public TCanvas {
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;
  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* Value);
  // Releases the device context got from the window, if any.
  void FreeHandle();
  void Changed() override;

 protected:
  void CreateHandle() override;

 private:
  TControl* FControl = nullptr;
  HDC FDeviceContext = nullptr;
  HWND FWindowHandle = nullptr;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;
  void FreeCanvasHandles() override;

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* GetCanvas() const { return FCanvas.get(); }
  TCanvas* Canvas() const { return FCanvas.get(); }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// The form that holds a control (walking up the parents), or null.
TCustomForm* GetParentForm(TControl* Control);
// The same, raising EInvalidOperation when there is none.
TCustomForm* ValidParentForm(TControl* Control);
// The control whose window is h (null for foreign windows).
TWinControl* FindControl(HWND h);
// The windowed or windowless control at a screen point.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

}  // namespace plat
