// Controls that paint themselves on a canvas: TControlCanvas, TCustomControl
// and TGraphicControl.

#include "platform/windows/ControlsState.h"

#include "platform/gdi/Gdi.h"
#include "platform/windows/ControlPaint.h"
#include "platform/windows/Forms.h"

namespace plat {

using namespace ctlstate;

// ============================================================================
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// A device context fetched for the old control has that control's window, origin and clip, so it
// is released before the new control is stored. Setting the same control again keeps it.
void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  FreeHandle();
  FControl = Value;
}

// Gives back only a DC that CreateHandle obtained; without one this does nothing, so repeated
// calls are harmless. The canvas lets go of the handle before ReleaseDC, which needs the same
// window the DC came from.
void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC dc = FDeviceContext;
  FDeviceContext = nullptr;
  if (HandleAllocated()) SetHandle(nullptr);
  ReleaseDC(FWindowHandle, dc);
  FWindowHandle = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  HDC dc = nullptr;
  HWND h = nullptr;
  if (FControl->IsWindowed()) {
    h = static_cast<TWinControl*>(FControl)->GetHandle();
    dc = GetDC(h);
  } else if (TWinControl* p = FControl->GetParent()) {
    h = p->GetHandle();
    dc = GetDC(h);
    if (dc) {
      // The parent's DC is shifted so that the control's top left is (0, 0). The clip rectangle is
      // in logical units, so it must follow the shift: a 50 x 30 control at (10, 20) draws only in
      // x 10 to 59, y 20 to 49 of the parent.
      SetViewportOrgEx(dc, FControl->GetLeft(), FControl->GetTop(), nullptr);
      IntersectClipRect(dc, 0, 0, FControl->GetWidth(), FControl->GetHeight());
    }
  }
  if (!dc) return;
  FDeviceContext = dc;
  FWindowHandle = h;
  SetHandle(dc);
}

void TControlCanvas::Changed() {
  TCanvas::Changed();
  if (FWindowHandle && FDeviceContext) MarkWindowDrawn(FWindowHandle);
}

// ============================================================================
// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() {
  Destroying();
  FCanvas->FreeHandle();
  // The window goes here because FCanvas is destroyed before the TWinControl destructor runs.
  if (FHandle) DestroyHandle();
}

void TCustomControl::FreeCanvasHandles() { FCanvas->FreeHandle(); }

void TCustomControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT) {
    control_paint::AsCustomPaint(*this, [&] { TWinControl::Dispatch(Message); });
    return;
  }
  TWinControl::Dispatch(Message);
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
  control_paint::OnCanvas(*FCanvas, DC, [this] { Paint(); });
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
  Destroying();
  FCanvas->FreeHandle();
}

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam) {
    control_paint::OnCanvas(*FCanvas, reinterpret_cast<HDC>(Message.WParam), [this] { Paint(); });
    return;
  }
  TControl::Dispatch(Message);
}

}  // namespace plat
