// The preview's page panel: the page drawn afresh on every paint straight
// onto the panel's surface, scrolled by its offsets, keys and drags.

#include <algorithm>
#include <memory>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Bitmap.h"
#include "print/PrintUnits.h"
#include "platform/windows/Forms.h"
#include "print/PrintStand.h"
#include "print/VeltMetafile.h"
#include "print/VeltPreview.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt {

using namespace plat;

TPagePaint::TPagePaint(TComponent* AOwner) : TCustomPanel(AOwner) {
  FBevelOuter = bvNone;
  FFullRepaint = false;
  FControlStyle.Include(csOpaque);
  SetTabStop(true);
  // A sheet of A4 at the screen's resolution until a page is laid out.
  FViewWidth = XmmToScreenPixel(210);
  FViewHeight = RoundHalfAwayInt(GetScreenPixelsPerInch() * 297 / 25.4);
}

TPagePaint::~TPagePaint() {
  Destroying();
}

// Scrolls what is shown by the difference; only the uncovered strip is
// painted again.
void TPagePaint::SetOffX(int Value) {
  if (Value == FOffx) return;
  if (HandleAllocated()) ScrollWindowEx(GetHandle(), FOffx - Value, 0, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  FOffx = Value;
}

void TPagePaint::SetOffY(int Value) {
  if (Value == FOffy) return;
  if (HandleAllocated()) ScrollWindowEx(GetHandle(), 0, FOffy - Value, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
  FOffy = Value;
}

// A page turned on a sheet that lies where the last paint put it repaints
// the sheet alone: the grey around it and its shadow stay as they are.
void TPagePaint::SetPageNo(int Value) {
  FPageNo = Value;
  if (FShowing) return;
  const std::shared_ptr<const bool> alive = AliveToken();
  if (!HandleAllocated() || FPaintedSheet.IsEmpty() || FPaintedSheet != SheetRect() ||
      FPaintedClient != GetClientRect()) {
    Repaint();
  } else {
    InvalidateRect(GetHandle(), &FPaintedSheet, FALSE_);
    Update();
  }
  // A paint made now drops what its handlers asked to have painted again.
  if (*alive && FRepaintDue) {
    FRepaintDue = false;
    Invalidate();
  }
}

TRect TPagePaint::SheetRect() {
  const TRect client = GetClientRect();
  const int w = client.Width(), h = client.Height();
  const int x0 = w - 20 <= FViewWidth ? 10 : (w - 20 - FViewWidth) / 2 + 10;
  const int y0 = h - 20 <= FViewHeight ? 10 : (h - 20 - FViewHeight) / 2 + 10;
  return TRect(x0 - FOffx, y0 - FOffy, x0 + FViewWidth - FOffx, y0 + FViewHeight - FOffy);
}

void TPagePaint::RecordPage(TMetafileEn& Picture) {
  const TRect client = GetClientRect();
  Picture.SetWidth(client.Width());
  Picture.SetHeight(client.Height());
  TMetafileCanvasEn c(&Picture, nullptr);
  DrawView(c);
}

namespace {
// The grey around the sheet and its shadow, on a canvas of the panel.
void DrawAroundSheet(TCanvas& c, const TRect& client, const TRect& sheet) {
  c.GetBrush()->SetStyle(bsSolid);
  c.GetBrush()->SetColor(TColor(0x808080));
  const TRect cover(std::max(sheet.Left, client.Left), std::max(sheet.Top, client.Top),
                    std::min(sheet.Right, client.Right), std::min(sheet.Bottom, client.Bottom));
  if (cover.IsEmpty()) {
    c.FillRect(client);
  } else {
    c.FillRect(TRect(client.Left, client.Top, client.Right, cover.Top));
    c.FillRect(TRect(client.Left, cover.Bottom, client.Right, client.Bottom));
    c.FillRect(TRect(client.Left, cover.Top, cover.Left, cover.Bottom));
    c.FillRect(TRect(cover.Right, cover.Top, client.Right, cover.Bottom));
  }
  c.GetBrush()->SetColor(clBlack);
  c.FillRect(TRect(sheet.Left + 1, sheet.Bottom, sheet.Right + 1, sheet.Bottom + 1));
  c.FillRect(TRect(sheet.Right, sheet.Top + 1, sheet.Right + 1, sheet.Bottom + 1));
}

// The sheet: white within a black line, the pixels of a Rectangle with a
// one-pixel pen, in plain fills (a shape of the panel's size costs more).
void DrawBlankSheet(TCanvas& c, const TRect& sheet) {
  if (sheet.Width() <= 0 || sheet.Height() <= 0) return;
  c.GetBrush()->SetStyle(bsSolid);
  c.GetPen()->SetColor(clBlack);
  c.GetPen()->SetStyle(psSolid);
  c.GetBrush()->SetColor(clBlack);
  c.FillRect(TRect(sheet.Left, sheet.Top, sheet.Right, sheet.Top + 1));
  c.FillRect(TRect(sheet.Left, sheet.Bottom - 1, sheet.Right, sheet.Bottom));
  c.FillRect(TRect(sheet.Left, sheet.Top + 1, sheet.Left + 1, sheet.Bottom - 1));
  c.FillRect(TRect(sheet.Right - 1, sheet.Top + 1, sheet.Right, sheet.Bottom - 1));
  c.GetBrush()->SetColor(clWhite);
  c.FillRect(TRect(sheet.Left + 1, sheet.Top + 1, sheet.Right - 1, sheet.Bottom - 1));
  c.GetBrush()->SetColor(clBlack);
}
}  // namespace

void TPagePaint::DrawView(TCanvas& c, bool ClipToSheet) {
  const TRect client = GetClientRect();
  const TRect sheet = SheetRect();
  // On the panel the grey goes last, over whatever of the page reached past
  // the sheet (a handler may lift the clip): a paint of the sheet alone, kept
  // to it by its update region, then shows what a paint of everything shows.
  if (!ClipToSheet) DrawAroundSheet(c, client, sheet);
  DrawBlankSheet(c, sheet);
  if (FPreview) {
    // The page's handlers may free the report, the composite, the grid or
    // the preview's owner: the page stays as far as it got.
    plat::TReleaseHold hold;
    TPrintStand stand;
    stand.Watch(this);
    stand.Watch(FPreview->GetCompositeReport());
    stand.Watch(FPreview->GetReport());
    if (!ClipToSheet) {
      stand.Run([&] { DrawSheet(c, sheet); });
      return;
    }
    HDC dc = c.GetHandle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, sheet.Left, sheet.Top, sheet.Right, sheet.Bottom);
    struct Restore {
      HDC Dc;
      int Saved;
      ~Restore() { RestoreDC(Dc, Saved); }
    } restore{dc, saved};
    stand.Run([&] { DrawSheet(c, sheet); });
  }
  // The canvas is the caller's: it stands when the panel went.
  DrawAroundSheet(c, client, sheet);
}

void TPagePaint::DrawSheet(TCanvas& C, const TRect& Sheet) {
  int local = 0;
  TVeltPrint* report = FPreview->GetPrint(FPageNo, &local);
  TPrintStand::Check();
  if (!report) return;
  // The page's printable area: the sheet less the margins the printed page
  // keeps (the report's, out of the device's edge) at the preview's scale.
  HDC screen = GetDC(nullptr);
  const int ppiX = GetDeviceCaps(screen, LOGPIXELSX), ppiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const double scale = FPreview->Scale;
  const TVeltPrint::TSheetMargins m = report->SheetMargins();
  const double mmX = 100.0 / std::max(PrinterPixelsPer100mmX(), 1), mmY = 100.0 / std::max(PrinterPixelsPer100mmY(), 1);
  auto px = [&](int ppi, double mm) { return RoundHalfAwayInt(ppi * (mm * scale) / 25.4); };
  TRect area(Sheet.Left + px(ppiX, m.Left * mmX), Sheet.Top + px(ppiY, m.Top * mmY),
             Sheet.Right - px(ppiX, m.Right * mmX), Sheet.Bottom - px(ppiY, m.Bottom * mmY));
  if (TVeltCompositePrint* composite = FPreview->GetCompositeReport()) {
    composite->DrawPage(FPageNo, &C, area, scale);
    return;
  }
  const std::shared_ptr<const bool> alive = report->AliveToken();
  const double sx = report->ScaleX, sy = report->ScaleY;
  report->ScaleX = report->ScaleY = scale;
  try {
    report->DrawPage(FPageNo, &C, area);
  } catch (...) {
    if (*alive) report->ScaleX = sx, report->ScaleY = sy;
    throw;
  }
  if (*alive) report->ScaleX = sx, report->ScaleY = sy;
}

void TPagePaint::Paint() {
  const TRect painted = FPaintedSheet;
  FPaintedSheet = TRect();
  if (!FCanPaint) return;
  const TRect client = GetClientRect();
  if (client.IsEmpty()) return;
  // The page is drawn straight onto the panel's surface, the window's
  // bitmap of the panel's size, which the screen receives whole when the
  // window is presented. It draws through a canvas of its own on the
  // panel's DC: a handler of the page that frees the panel leaves both
  // standing (the DC keeps the surface), and the stand ends the page.
  struct Own {
    TCanvas C;
    ~Own() { C.SetHandle(nullptr); }
  } own;
  own.C.SetHandle(GetCanvas()->GetHandle());
  TRect box;
  const bool whole = GetClipBox(own.C.GetHandle(), &box) == SIMPLEREGION && box.Left <= client.Left &&
                     box.Top <= client.Top && box.Right >= client.Right && box.Bottom >= client.Bottom;
  const TRect sheet = SheetRect();
  const int page = FPageNo;
  const std::shared_ptr<const bool> alive = AliveToken();
  DrawView(own.C, true);
  if (!*alive) return;
  // A handler of the page zoomed, scrolled or turned the preview while it
  // was drawn: the rest of this page went where the sheet no longer is, so
  // all of it is painted again.
  if (SheetRect() != sheet || GetClientRect() != client || FPageNo != page) {
    FRepaintDue = true;
    if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, FALSE_);
    return;
  }
  // A paint of a part keeps what the panel knows only when the sheet has
  // not moved since the last whole one.
  if (whole || (painted == sheet && FPaintedClient == client)) FPaintedSheet = sheet, FPaintedClient = client;
}

// A paint of the whole client area (a new page, a new scale) goes straight
// onto the window: the page's bitmap already holds every pixel, so the
// window's own paint buffer would only copy them twice more. A paint of a
// part (a scrolled strip) keeps to that part as usual.
bool TPagePaint::PaintWhole(TMessage& Message) {
  if (!HandleAllocated()) return false;
  HWND wnd = GetHandle();
  const TRect client = GetClientRect();
  TRect update;
  if (client.IsEmpty() || !GetUpdateRect(wnd, &update, FALSE_)) return false;
  if (update.Left > client.Left || update.Top > client.Top || update.Right < client.Right ||
      update.Bottom < client.Bottom)
    return false;
  ValidateRect(wnd, nullptr);
  HDC dc = GetDC(wnd);
  if (!dc) return false;
  Message.WParam = reinterpret_cast<WPARAM>(dc);
  try {
    TCustomPanel::Dispatch(Message);
  } catch (...) {
    ReleaseDC(wnd, dc);
    throw;
  }
  ReleaseDC(wnd, dc);
  Message.Result = 0;
  return true;
}

void TPagePaint::Resize() {
  const std::shared_ptr<const bool> alive = AliveToken();
  TCustomPanel::Resize();
  if (!*alive) return;
  FPaintedSheet = TRect();
  if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, FALSE_);
}

void TPagePaint::KeyDown(WORD& Key, TShiftState Shift) {
  auto alive = AliveToken();
  TCustomPanel::KeyDown(Key, Shift);
  if (!*alive || !FPreview) return;
  TScrollBar* v = FPreview->VScrollBar;
  TScrollBar* h = FPreview->HScrollBar;
  const long long vs = v->GetSmallChange(), hs = h->GetSmallChange();
  auto move = [](TScrollBar* bar, long long By) {
    bar->SetPosition(static_cast<int>(std::clamp<long long>(bar->GetPosition() + By, bar->GetMin(), bar->GetMax())));
  };
  switch (Key) {
    case VK_PRIOR: move(v, -16 * vs); break;
    case VK_NEXT: move(v, 16 * vs); break;
    case VK_HOME: v->SetPosition(0); break;
    case VK_END: v->SetPosition(v->GetMax()); break;
    case VK_UP: move(v, -3 * vs); break;
    case VK_DOWN: move(v, 3 * vs); break;
    case VK_LEFT: move(h, -3 * hs); break;
    case VK_RIGHT: move(h, 3 * hs); break;
    default: break;
  }
}

void TPagePaint::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  auto alive = AliveToken();
  if (CanFocus() && !Focused()) SetFocus();
  if (!*alive) return;
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  if (!*alive || !FPreview) return;
  if (Button == mbLeft && (FCursor == crZoomIn || FCursor == crZoomOut)) {
    FPreview->MagnifierClick();
    return;
  }
  FDown = true;
  FDownPoint = TPoint(X, Y);
  FDownPos = TPoint(FPreview->HScrollBar->GetPosition(), FPreview->VScrollBar->GetPosition());
}

void TPagePaint::MouseMove(TShiftState Shift, int X, int Y) {
  auto alive = AliveToken();
  TCustomPanel::MouseMove(Shift, X, Y);
  if (!*alive || !FDown || !FPreview) return;
  auto clampTo = [](TScrollBar* bar, long long Value) {
    return static_cast<int>(std::clamp<long long>(Value, bar->GetMin(), bar->GetMax()));
  };
  FPreview->VScrollBar->SetPosition(clampTo(FPreview->VScrollBar, 0LL + FDownPos.Y + FDownPoint.Y - Y));
  if (!*alive) return;
  FPreview->HScrollBar->SetPosition(clampTo(FPreview->HScrollBar, 0LL + FDownPos.X + FDownPoint.X - X));
}

void TPagePaint::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FDown = false;
  TCustomPanel::MouseUp(Button, Shift, X, Y);
}

void TPagePaint::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      FDown = false;
      break;
    case WM_ERASEBKGND:
      // The page covers the whole client area.
      Message.Result = 1;
      return;
    case WM_PAINT:
      if (!Message.WParam && PaintWhole(Message)) return;
      break;
    default: break;
  }
  TCustomPanel::Dispatch(Message);
}

}  // namespace velt
