// The system caret: one per thread, owned by one window. It is shown when
// its hide count falls to 0 and then blinks on the window system's clock;
// it is drawn by inverting its rectangle when the window's pixels are
// composed, so it never changes the window's own pixels.
#include <algorithm>

#include "platform/gdi/GdiCairo.h"
#include "platform/windows/WinState.h"

namespace plat {

namespace winsys {

namespace {

constexpr UINT_PTR kCaretTimer = 0xFFFE;

struct CaretState {
  HWND owner = nullptr;
  int width = 0;
  int height = 0;
  TPoint pos;
  int hideCount = 1;  // a new caret is hidden until ShowCaret
  bool on = false;    // the blink phase: drawn now
  UINT blinkTime = 530;
};

CaretState& Caret() {
  static CaretState c;
  return c;
}

void Redraw() {
  if (Caret().owner && IsWindow(Caret().owner)) MarkWindowDrawn(Caret().owner);
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
  CaretState& c = Caret();
  if (!c.owner || !IsWindow(c.owner) || c.hideCount > 0) return;
  c.on = !c.on;
  Redraw();
}

void StartBlink() {
  CaretState& c = Caret();
  c.on = true;
  if (c.owner && IsWindow(c.owner)) SetTimer(c.owner, kCaretTimer, c.blinkTime, Blink);
  Redraw();
}

void StopBlink() {
  CaretState& c = Caret();
  if (c.owner && IsWindow(c.owner)) KillTimer(c.owner, kCaretTimer);
  c.on = false;
  Redraw();
}

}  // namespace

void ResetCaret() {
  UINT blink = Caret().blinkTime;
  Caret() = CaretState();
  Caret().blinkTime = blink;
}

void DropCaretOf(HWND h) {
  if (Caret().owner == h) ResetCaret();
}

void ComposeCaret(cairo_t* cr, HWND h, const TRect& client) {
  CaretState& c = Caret();
  if (c.owner != h || c.hideCount > 0 || !c.on || c.width <= 0 || c.height <= 0) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, client.Left + c.pos.X, client.Top + c.pos.Y, c.width, c.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace winsys

using namespace winsys;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) return FALSE_;
  DestroyCaret();
  CaretState& c = Caret();
  c.owner = hwnd;
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.pos = TPoint();
  c.hideCount = 1;
  c.on = false;
  return TRUE_;
}

BOOL DestroyCaret() {
  CaretState& c = Caret();
  if (!c.owner) return FALSE_;
  StopBlink();
  UINT blink = c.blinkTime;
  c = CaretState();
  c.blinkTime = blink;
  return TRUE_;
}

BOOL ShowCaret(HWND hwnd) {
  CaretState& c = Caret();
  if (!c.owner || (hwnd && hwnd != c.owner) || c.hideCount == 0) return FALSE_;
  if (--c.hideCount == 0) StartBlink();
  return TRUE_;
}

BOOL HideCaret(HWND hwnd) {
  CaretState& c = Caret();
  if (!c.owner || (hwnd && hwnd != c.owner)) return FALSE_;
  if (c.hideCount++ == 0) StopBlink();
  return TRUE_;
}

BOOL SetCaretPos(int x, int y) {
  CaretState& c = Caret();
  if (!c.owner) return FALSE_;
  if (c.pos == TPoint(x, y)) return TRUE_;
  c.pos = TPoint(x, y);
  if (c.hideCount == 0) StartBlink();  // a moved caret shows at once
  return TRUE_;
}

BOOL GetCaretPos(TPoint* pt) {
  if (!pt) return FALSE_;
  *pt = Caret().pos;
  return TRUE_;
}

UINT GetCaretBlinkTime() { return Caret().blinkTime; }

BOOL SetCaretBlinkTime(UINT ms) {
  if (ms == 0) return FALSE_;
  Caret().blinkTime = ms;
  if (Caret().owner && Caret().hideCount == 0) StartBlink();
  return TRUE_;
}

CaretInfo GetCaretInfo() {
  const CaretState& c = Caret();
  CaretInfo i;
  i.owner = c.owner && IsWindow(c.owner) ? c.owner : nullptr;
  i.rect = TRect(c.pos.X, c.pos.Y, c.pos.X + c.width, c.pos.Y + c.height);
  i.shown = i.owner && c.hideCount == 0;
  i.on = i.shown && c.on;
  return i;
}

}  // namespace plat
