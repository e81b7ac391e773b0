/*
 * Shows a text in a popup window without a parent that lets the mouse and the activation pass it
 * by. CalcHintRect measures a text, and ActivateHint takes such a rectangle, sets text and bounds,
 * moves the window onto the screen and shows it. A text change at other times resizes the window
 * from Dispatch; FActivating keeps these two ways of sizing apart.
 */
#include "platform/windows/HintWindow.h"

#include <algorithm>

#include "platform/gdi/Gdi.h"
#include "platform/windows/Forms.h"

namespace plat {

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FColor = clInfoBk;
  FParentColor = false;
  FParentFont = false;
  FFont->SetColor(clInfoText);
  GetCanvas()->GetFont()->Assign(FFont.get());
  GetCanvas()->GetBrush()->SetStyle(bsClear);
}

THintWindow::~THintWindow() { Destroying(); }

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not or-ed in, so no style bit set by the base class survives; the extended and class
  // styles keep theirs.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClassStyle |= CS_SAVEBITS;
  Params.WndParent = nullptr;
}

void THintWindow::Paint() {
  TRect r = GetClientRect();
  r.Left += 2;
  r.Top += 2;
  TCanvas* c = GetCanvas();
  c->GetFont()->Assign(FFont.get());
  c->GetFont()->SetColor(FFont->GetColor());
  UnicodeString text = GetText();
  DrawTextW(c->GetHandle(), text.c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

void THintWindow::NCPaint(HDC DC) {
  TRect r(0, 0, FWidth, FHeight);
  DrawEdge(DC, &r, BDR_RAISEDOUTER, BF_RECT);
}

void THintWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(FHandle);
      NCPaint(dc);
      ReleaseDC(FHandle, dc);
      break;
    }
    case WM_NCHITTEST:
      Message.Result = HTTRANSPARENT;
      break;
    case WM_MOUSEACTIVATE:
      Message.Result = 3;  // MA_NOACTIVATE
      break;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      // While ActivateHint runs, the caller's rectangle decides the size. Without this test its
      // SetText would fit the window to the text's own width and height first.
      if (!FActivating) {
        UnicodeString text = GetText();
        GetCanvas()->GetFont()->Assign(FFont.get());
        SetBounds(FLeft, FTop, GetCanvas()->TextWidth(text) + 6, GetCanvas()->TextHeight(text) + 4);
      }
      break;
    default:
      TCustomControl::Dispatch(Message);
      break;
  }
}

void THintWindow::ActivateHint(TRect Rect, const UnicodeString& AHint) {
  FActivating = true;
  try {
    SetText(AHint);
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 768 high, a hint 20 high at Top 760 would end at 780, so it moves up to 748.
    if (Rect.Top + FHeight > sh) Rect.Top = sh - FHeight;
    if (Rect.Left + FWidth > sw) Rect.Left = sw - FWidth;
    // Comes after the shift to the left and up: a hint larger than the screen gets a negative
    // position there, and its beginning matters more than its end.
    Rect.Left = std::max(Rect.Left, 0);
    Rect.Top = std::max(Rect.Top, 0);
    SetWindowPos(GetHandle(), HWND_TOPMOST, Rect.Left, Rect.Top, FWidth, FHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate();
  } catch (...) {
    // Left set, the flag would stop every later text change from resizing the window.
    FActivating = false;
    throw;
  }
  FActivating = false;
}

void THintWindow::ActivateHintData(TRect Rect, const UnicodeString& AHint, void*) { ActivateHint(Rect, AHint); }

TRect THintWindow::CalcHintRect(int MaxWidth, const UnicodeString& AHint, void*) {
  TRect r(0, 0, std::max(MaxWidth, 1), 0);
  TCanvas* c = GetCanvas();
  c->GetFont()->Assign(FFont.get());
  HDC dc = c->GetHandle();
  DrawTextW(dc, AHint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Room for the frame and for the 2 pixels by which Paint moves the text in.
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

bool THintWindow::IsHintMsg(const MSG& Msg) {
  UINT m = Msg.message;
  // The comparison with WM_MOUSEMOVE is strict, so plain movement over a client area does not end
  // a hint, while buttons and the wheel do.
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == CM_ACTIVATE || m == CM_DEACTIVATE || m == CM_APPKEYDOWN ||
         m == CM_APPSYSCOMMAND || m == WM_COMMAND || (m > WM_MOUSEMOVE && m <= WM_MOUSELAST) || m == WM_NCMOUSEMOVE;
}

void THintWindow::ReleaseHandle() { DestroyHandle(); }

}  // namespace plat
