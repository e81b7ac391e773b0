// Skinned scroll bars: geometry, the panels and their painting, attaching
// and detaching windows. The tracking loops are in WScrollTrack.cpp.

#include "controls/WScroll.h"

#include <algorithm>
#include <cstdlib>

#include "controls/ScrollSkins.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Canvas.h"
#include "platform/windows/ScrollHooks.h"

namespace velt {

using namespace plat;

namespace {

// DrawPart refuses rectangles that reach past this coordinate on the right or at the bottom.
constexpr int kMaxDrawCoord = 5000;
// Fills the size box, and also every other part when there is no usable skin strip.
constexpr TColor kSizeBoxColor = static_cast<TColor>(0xD8E9EC);

// Unlike PtInRect, the right and bottom edges count as inside. Neighbouring elements therefore
// share a border pixel, and the order of the tests in BarHitTest decides who gets it.
bool Contains(const TRect& r, TPoint p) { return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom; }

// Sets the span along the bar of an element rectangle.
void SetSpan(TRect& r, bool vert, int from, int to) {
  if (vert) {
    r.Top = from;
    r.Bottom = to;
  } else {
    r.Left = from;
    r.Right = to;
  }
}

TRect Offset(TRect r, int dx, int dy) { return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy); }

// A record made by the subclass procedure's owner is freed only here.
void FreeRecord(PSkinSBInfo Info) { delete Info; }

// Panels that were detached while one of their tracking loops ran; they are
// freed once the loop has ended.
std::vector<TDrawScroll*>& Graveyard() {
  static std::vector<TDrawScroll*> g;
  return g;
}

void FreePanel(TDrawScroll* Panel) {
  if (!Panel) return;
  // Done before the loop test, so a panel that has to outlive its detachment is already cut loose
  // from its window and manager.
  Panel->Orphan();
  // The loop is a method of this panel still on the call stack; deleting the panel now would leave
  // it running on freed memory.
  if (Panel->InLoop()) {
    if (Panel->HandleAllocated()) ShowWindow(Panel->GetHandle(), SW_HIDE);
    Graveyard().push_back(Panel);
    return;
  }
  delete Panel;
}

void EmptyGraveyard() {
  auto& g = Graveyard();
  // The index moves on only past panels that stay, since erase shifts the next one into the
  // current place. The list is shared by all managers, so panels of another one may be freed here
  // as well.
  for (std::size_t i = 0; i < g.size();) {
    if (g[i]->InLoop()) {
      ++i;
      continue;
    }
    delete g[i];
    g.erase(g.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

// The one key under which a window carries its record; setting, reading and removing the property
// must all use it.
const UnicodeString& SkinPropName() {
  static const UnicodeString name = u"{B26E4360-0FB8-4DD0-B756-2B6895FD823F}";
  return name;
}

// Null means not attached, and callers use it as that test. The property holds a plain pointer, so
// it must be removed before the record is freed, as UnInitWnd does.
PSkinSBInfo GetSkinSBInfo(HWND Wnd) {
  if (!Wnd || !IsWindow(Wnd)) return nullptr;
  return static_cast<PSkinSBInfo>(GetProp(Wnd, SkinPropName()));
}

// There are just two strips: a metric of 16 picks the small one and any other value, 17 for
// instance, the 18 pixel one, whose tiles are then stretched to fit.
int SkinStripSize() { return GetSystemMetrics(SM_CYVSCROLL) == 16 ? 16 : 18; }

// ---- Geometry ---------------------------------------------------------------------------------

TRect GetScrollBarRect(HWND Wnd, int Bar) {
  // The result is relative to the window's top left corner, not to its client area. Bar 0 is the
  // horizontal bar, 1 the vertical one and 3 the box between them; a bar whose style bit is off
  // gives an empty rectangle. With all metrics 17, no edge and both bars, a 200 by 100 window has
  // them at (0,83,183,100) and (183,0,200,83), and the box at (183,83,200,100).
  TRect wr;
  if (!GetWindowRect(Wnd, &wr)) return TRect();
  DWORD style = static_cast<DWORD>(GetWindowLong(Wnd, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLong(Wnd, GWL_EXSTYLE));
  bool hs = (style & WS_HSCROLL) != 0, vs = (style & WS_VSCROLL) != 0;
  TRect r(0, 0, wr.Width(), wr.Height());
  // The bars lie inside the window's edge, so the edge is taken off all four sides first.
  if (ex & (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE)) {
    int dx = GetSystemMetrics(SM_CXEDGE), dy = GetSystemMetrics(SM_CYEDGE);
    r = TRect(r.Left + dx, r.Top + dy, r.Right - dx, r.Bottom - dy);
  }
  bool left = (ex & WS_EX_LEFTSCROLLBAR) != 0;
  int cx = GetSystemMetrics(SM_CXHSCROLL), cy = GetSystemMetrics(SM_CYVSCROLL);
  switch (Bar) {
    case 0:
      if (!hs) return TRect();
      r.Top = r.Bottom - cy;
      if (vs) {
        if (left)
          r.Left += cy;
        else
          r.Right -= cy;
      }
      return r;
    case 1:
      if (!vs) return TRect();
      if (left)
        r.Right = r.Left + cx;
      else
        r.Left = r.Right - cx;
      if (hs) r.Bottom -= cx;
      return r;
    case 3:
      if (!hs || !vs) return TRect();
      if (left)
        return TRect(r.Left, r.Bottom - cy, r.Left + cx, r.Bottom);
      return TRect(r.Right - cx, r.Bottom - cy, r.Right, r.Bottom);
    default:
      return TRect();
  }
}

TBarElemRects GetBarElemRects(HWND Wnd, int Bar, bool HitTest) {
  TRect r = GetScrollBarRect(Wnd, Bar);
  TBarElemRects e;
  // Every element starts as the whole bar, which gives it the right thickness; SetSpan then only
  // changes the extent along the bar.
  e.fill(r);
  bool vert = Bar == 1;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  if (!GetScrollInfo(Wnd, vert ? SB_VERT : SB_HORZ, &si)) si = SCROLLINFO();
  int a = GetSystemMetrics(vert ? SM_CYVSCROLL : SM_CXHSCROLL);
  int start = vert ? r.Top : r.Left, end = vert ? r.Bottom : r.Right;
  int len = end - start;
  // Worked out with the full arrow size, before the next line may shorten it. With arrows of 17 a
  // bar under 42 pixels shows no thumb.
  bool room = len >= 2 * a + 8;
  // On a very short bar the arrows share the length: 20 pixels with arrows of 17 gives two of 10
  // and no track.
  if (a > len / 2) a = len / 2;
  // For hit tests the track grows by a pixel at both ends, which suits the inclusive edges of
  // Contains: an arrow painted over 0 to 17 is hit from 0 to 16.
  int trackStart = start + a - (HitTest ? 1 : 0);
  int trackEnd = end - a + (HitTest ? 1 : 0);
  SetSpan(e[beArrow1], vert, start, trackStart);
  SetSpan(e[beArrow2], vert, trackEnd, end);
  SetSpan(e[beBG], vert, trackStart, trackEnd);
  // The number of scroll steps: 0 to 99 with a page of 10 gives 90. The wide type is needed
  // because nMax - nMin can exceed an int. Zero or less means nothing to scroll and leaves an
  // empty thumb at the start of the track.
  long long range = static_cast<long long>(si.nMax) - si.nMin - static_cast<long long>(si.nPage) + 1;
  int thumbStart = trackStart, thumbLen = 0;
  if (range > 0) {
    SCROLLBARINFO sbi;
    if (room && GetScrollBarInfo(Wnd, vert ? OBJID_VSCROLL : OBJID_HSCROLL, &sbi) &&
        !(sbi.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)))
      thumbLen = std::abs(sbi.xyThumbBottom - sbi.xyThumbTop);
    // The thumb's length comes from the system, but its place is worked out here from the scroll
    // position, over the part of the track the thumb can travel.
    int span = trackEnd - thumbLen - trackStart;
    // Rounded to the nearest pixel (halves away from zero), as the tracking
    // loop's positions are.
    long long num = (static_cast<long long>(si.nPos) - si.nMin) * span;
    // With 90 steps and a span of 100, position 5 gives (500 + 45) / 90 = 6, where plain division
    // would give 5.
    thumbStart = trackStart + static_cast<int>((num >= 0 ? num + range / 2 : num - range / 2) / range);
  }
  SetSpan(e[beThumb], vert, thumbStart, thumbStart + thumbLen);
  return e;
}

TBarPosCode BarHitTest(HWND Wnd, TPoint ScreenPt) {
  TRect wr;
  if (!GetWindowRect(Wnd, &wr)) return bpcNone;
  // Element rectangles are window-relative, so the screen point is moved to the same origin.
  TPoint p(ScreenPt.X - wr.Left, ScreenPt.Y - wr.Top);
  TRect h = GetScrollBarRect(Wnd, 0);
  if (PtInRect(h, p)) {
    TBarElemRects e = GetBarElemRects(Wnd, 0, true);
    if (Contains(e[beArrow1], p)) return bpcHArrowL;
    if (Contains(e[beThumb], p)) return bpcHThumb;
    if (Contains(e[beArrow2], p)) return bpcHArrowR;
    // Whatever is neither arrow nor thumb is a page area; the side of the thumb decides which one.
    return p.X < e[beThumb].Left ? bpcHPageL : bpcHPageR;
  }
  TRect v = GetScrollBarRect(Wnd, 1);
  if (PtInRect(v, p)) {
    TBarElemRects e = GetBarElemRects(Wnd, 1, true);
    // The thumb is tested before the arrows here, unlike on the horizontal bar, so it wins a
    // border pixel shared with the upper arrow.
    if (Contains(e[beThumb], p)) return bpcVThumb;
    if (Contains(e[beArrow1], p)) return bpcVArrowU;
    if (Contains(e[beArrow2], p)) return bpcVArrowD;
    return p.Y < e[beThumb].Top ? bpcVPageU : bpcVPageD;
  }
  return bpcNone;
}

// ---- The panel --------------------------------------------------------------------------------

TDrawScroll::TDrawScroll(TWScroll* AOwner, HWND hWnd, bool Vert)
    : TCustomPanel(nullptr),
      FScroll(AOwner),
      FWnd(hWnd),
      FVert(Vert),
      FBitmap16(AOwner ? AOwner->FBitmap16.get() : nullptr),
      FBitmap18(AOwner ? AOwner->FBitmap18.get() : nullptr) {
  // The panel has no component owner, so FreePanel and EmptyGraveyard are what delete it. The
  // strips are borrowed from the manager, which keeps owning them. The size stays zero until
  // PlaceBar sets it.
  SetBevelOuter(bvNone);
  SetWidth(0);
  SetHeight(0);
}

TDrawScroll::~TDrawScroll() = default;

void TDrawScroll::CreateParams(TCreateParams& Params) {
  TCustomPanel::CreateParams(Params);
  Params.ExStyle = WS_EX_TOOLWINDOW;
  // Over a top-level window (an adopted drop-down list) the panel is a
  // top-level window itself.
  if (!Params.WndParent) Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
}

// Uses the same step count as GetBarElemRects: 0 to 9 with a page of 10 gives 0, so true. Failing
// to get the scroll data counts as nothing to scroll. The result greys the arrows.
bool TDrawScroll::NothingToScroll() const {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  if (!GetScrollInfo(FWnd, FVert ? SB_VERT : SB_HORZ, &si)) return true;
  return static_cast<long long>(si.nMax) - si.nMin - static_cast<long long>(si.nPage) + 1 <= 0;
}

void TDrawScroll::WithCanvas(const std::function<void(TCanvas*)>& Draw) {
  if (!HandleAllocated()) return;
  HWND h = GetHandle();
  HDC dc = GetDC(h);
  if (!dc) return;
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    Draw(&canvas);
    // The canvas lets go of the context before it is released, so its destructor does not touch a
    // context that is no longer ours.
    canvas.SetHandle(nullptr);
  }
  ReleaseDC(h, dc);
}

void TDrawScroll::DrawPart(TCanvas* Canvas, TPoint Origin, TBarPosCode Code, TRect R, bool Downed, bool Disabled) {
  if (R.IsEmpty() || R.Right > kMaxDrawCoord || R.Bottom > kMaxDrawCoord || !Canvas) return;
  // Relies on the horizontal codes being consecutive, from the left arrow to the thumb.
  TRect whole = GetScrollBarRect(FWnd, Code >= bpcHArrowL && Code <= bpcHThumb ? 0 : 1);
  // R arrives relative to the scrolled window; taking off Origin makes it relative to the surface
  // drawn on. That is the bar's corner for a panel and (0,0) for the window's own context.
  R = Offset(R, -Origin.X, -Origin.Y);
  bool isArrow = Code == bpcHArrowL || Code == bpcHArrowR || Code == bpcVArrowU || Code == bpcVArrowD;
  bool isThumb = Code == bpcHThumb || Code == bpcVThumb;
  bool hot = false;
  // Only arrows and thumbs have a hot look. FLeaved switches the cursor test off while the mouse
  // is leaving, so the part is drawn plain wherever the cursor is reported to be.
  if (!FLeaved && !Downed && !Disabled && (isArrow || isThumb)) {
    TPoint cur;
    GetCursorPos(&cur);
    hot = BarHitTest(FWnd, cur) == Code;
  }
  // A handler takes over the painting entirely; the strip is not used after it.
  if (FScroll && FScroll->GetOnDrawEvent()) {
    FScroll->GetOnDrawEvent()(FScroll, whole, Canvas, Code, R, Downed, Disabled, hot);
    return;
  }
  TBitmap* strip = SkinStripSize() == 16 ? FBitmap16 : FBitmap18;
  if (Code == bpcNone || Code == bpcCross || !strip || strip->GetEmpty()) {
    Canvas->GetBrush()->SetColor(kSizeBoxColor);
    Canvas->FillRect(R);
    return;
  }
  int s = strip->GetHeight();
  TCanvas* src = strip->GetCanvas();
  // The strip is one row of square tiles as wide as the strip is high: at 16 pixels, tile 4 covers
  // x from 64 to 80.
  auto tile = [&](int k) { return TRect(k * s, 0, k * s + s, s); };
  if (isArrow) {
    int dir = Code == bpcHArrowL ? 0 : Code == bpcHArrowR ? 1 : Code == bpcVArrowU ? 2 : 3;
    // Disabled wins over pressed and pressed over hot. Each look has four tiles in the order left,
    // right, up, down, so a pressed down arrow is tile 4 + 3 = 7.
    int k = Disabled ? 12 + dir : Downed ? 4 + dir : hot ? 18 + dir : dir;
    Canvas->CopyRect(R, src, tile(k));
    return;
  }
  bool vert = Code >= bpcVArrowU;
  if (!isThumb) {
    // Page areas: the track tile repeated over the rectangle.
    TBitmap work;
    work.SetPixelFormat(pf24bit);
    // The work bitmap has exactly the area's size, so tiles that stick out are cut off and do not
    // spill over the thumb: 40 pixels with tiles of 16 take three, the last cut to 8.
    work.SetSize(R.Width(), R.Height());
    TRect t = tile(vert ? 11 : 10);
    for (int y = 0; y < R.Height(); y += s)
      for (int x = 0; x < R.Width(); x += s) work.GetCanvas()->CopyRect(TRect(x, y, x + s, y + s), src, t);
    Canvas->CopyRect(R, work.GetCanvas(), TRect(0, 0, R.Width(), R.Height()));
    return;
  }
  // The thumb, laid out along its length n from caps, a repeated middle line
  // and the tile's central grip.
  int n = vert ? R.Height() : R.Width();
  int thick = vert ? R.Width() : R.Height();
  int start = vert ? R.Top : R.Left;
  int across = vert ? R.Left : R.Top;
  // Turns positions along the bar into x or y for both target and tile, so the layout below is
  // written once for both directions. A length of zero or less draws nothing.
  auto place = [&](int from, int len, int srcFrom, int srcLen, int k) {
    TRect d = vert ? TRect(across, from, across + thick, from + len) : TRect(from, across, from + len, across + thick);
    TRect sr = vert ? TRect(k * s, srcFrom, k * s + s, srcFrom + srcLen) : TRect(k * s + srcFrom, 0, k * s + srcFrom + srcLen, s);
    if (len > 0) Canvas->CopyRect(d, src, sr);
  };
  // Too short for even one cap, so the track tile is drawn in its place.
  if (n < 3) {
    place(start, n, 0, s, vert ? 11 : 10);
    return;
  }
  if (n < 7) {
    // Widened to 7, pulled back so it ends at the track end.
    TBarElemRects e = GetBarElemRects(FWnd, vert ? 1 : 0, false);
    // The track end is window-relative and start is not, so Origin comes off here too. A thumb of
    // 4 at 80 with the track ending at 83 is moved to 76.
    int trackEnd = (vert ? e[beBG].Bottom : e[beBG].Right) - (vert ? Origin.Y : Origin.X);
    n = 7;
    if (start + n > trackEnd) start = trackEnd - n;
  }
  int k = Downed ? (vert ? 17 : 16) : hot ? (vert ? 23 : 22) : (vert ? 9 : 8);
  place(start, 3, 0, 3, k);
  place(start + n - 3, 3, s - 3, 3, k);
  // A single line of the tile, at offset 2, is stretched between the caps, so the thumb can have
  // any length.
  if (n > 6) place(start + 3, n - 6, 2, 1, k);
  if (n >= 14) {
    int centre = start + n / 2;
    // The grip is drawn last, over the stretched middle. For a thumb of 30 starting at 0 with
    // tiles of 16, tile pixels 4 to 12 land on 12 to 20.
    place(centre - 3, 8, s / 2 - 4, 8, k);
  }
}

void TDrawScroll::DrawBar(TCanvas* Canvas, const TRect* Thumb, TBarPosCode Pressed) {
  if (!IsWindow(FWnd)) return;
  int bar = Bar();
  TRect r = GetScrollBarRect(FWnd, bar);
  if (r.IsEmpty()) return;
  TPoint o = r.TopLeft();
  TBarElemRects e = GetBarElemRects(FWnd, bar, false);
  // A tracking loop can pass its own thumb rectangle, which then stands in for the one derived
  // from the scroll position. The two page areas are cut to end and start at that thumb.
  TRect thumb = Thumb ? *Thumb : e[beThumb];
  TRect page1 = e[beBG], page2 = e[beBG];
  if (FVert) {
    page1.Bottom = thumb.Top;
    page2.Top = thumb.Bottom;
  } else {
    page1.Right = thumb.Left;
    page2.Left = thumb.Right;
  }
  bool disabled = NothingToScroll();
  TBarPosCode p1 = FVert ? bpcVPageU : bpcHPageL, p2 = FVert ? bpcVPageD : bpcHPageR;
  TBarPosCode th = FVert ? bpcVThumb : bpcHThumb;
  TBarPosCode a1 = FVert ? bpcVArrowU : bpcHArrowL, a2 = FVert ? bpcVArrowD : bpcHArrowR;
  // The page areas come before the thumb, because DrawPart widens a short thumb to 7 pixels and it
  // then covers part of them.
  DrawPart(Canvas, o, p1, page1, Pressed == p1, false);
  DrawPart(Canvas, o, p2, page2, Pressed == p2, false);
  DrawPart(Canvas, o, th, thumb, Pressed == th, false);
  DrawPart(Canvas, o, a1, e[beArrow1], Pressed == a1, disabled);
  DrawPart(Canvas, o, a2, e[beArrow2], Pressed == a2, disabled);
}

void TDrawScroll::DrawCross() {
  if (!IsWindow(FWnd)) return;
  TRect box = GetScrollBarRect(FWnd, 3);
  if (box.IsEmpty()) return;
  // The box lies outside both panels, so it is painted straight onto the frame of the scrolled
  // window. That is why SkinWndProc repeats it after the frame has been redrawn.
  HDC dc = GetWindowDC(FWnd);
  if (!dc) return;
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    DrawPart(&canvas, TPoint(0, 0), bpcCross, box, false, false);
    canvas.SetHandle(nullptr);
  }
  ReleaseDC(FWnd, dc);
}

void TDrawScroll::Paint() {
  if (!FWnd || !IsWindow(FWnd)) {
    TCustomPanel::Paint();
    return;
  }
  DrawBar(GetCanvas(), FLoopHasThumb ? &FLoopThumb : nullptr, FLoopPressed);
  DrawCross();
}

void TDrawScroll::RedrawPart(TBarPosCode Code) {
  if (!IsWindow(FWnd)) return;
  bool arrow = Code == bpcHArrowL || Code == bpcHArrowR || Code == bpcVArrowU || Code == bpcVArrowD;
  bool thumb = Code == bpcHThumb || Code == bpcVThumb;
  // Page areas look the same with and without the mouse over them, so there is nothing to redraw.
  if (!arrow && !thumb) return;
  int bar = Code <= bpcHThumb ? 0 : 1;
  if (bar != Bar()) return;  // the other panel's part
  TBarElemRects e = GetBarElemRects(FWnd, bar, false);
  TRect r = thumb ? e[beThumb] : (Code == bpcHArrowL || Code == bpcVArrowU) ? e[beArrow1] : e[beArrow2];
  bool disabled = arrow && NothingToScroll();
  TPoint o = GetScrollBarRect(FWnd, bar).TopLeft();
  // The part is drawn as not pressed; whether it is hot follows from the cursor, so one call
  // serves both to light a part and to put it out.
  WithCanvas([&](TCanvas* c) { DrawPart(c, o, Code, r, false, disabled); });
}

void TDrawScroll::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST: {
      if (!FWnd || !IsWindow(FWnd)) break;
      bool down = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
      // The point the message asks about (where a press happened, also when
      // the cursor has moved on since).
      TPoint cur = LParamToPoint(Message.LParam);
      FPressPt = cur;
      TBarPosCode code = BarHitTest(FWnd, cur);
      // While the button is down the highlight stays as it is. FCurrCode remembers the part last
      // under the mouse, so both the old and the new one get redrawn, and only on a change.
      if (!down && code != FCurrCode) {
        TBarPosCode old = FCurrCode;
        FCurrCode = code;
        RedrawPart(old);
        RedrawPart(code);
      }
      if (code >= bpcHArrowL && code <= bpcVThumb) {
        Message.Result = HTNOWHERE;
        // The press is picked up in the hit test itself and the tracking loop runs inside this
        // message. No loop is started while the scrolled window holds the capture.
        if (down && GetCapture() != FWnd) {
          switch (code) {
            case bpcHArrowL: case bpcVArrowU: ArrowPageLoop(beArrow1, SB_LINEUP); break;
            case bpcHArrowR: case bpcVArrowD: ArrowPageLoop(beArrow2, SB_LINEDOWN); break;
            case bpcHPageL: case bpcVPageU: ArrowPageLoop(beBG, SB_PAGEUP); break;
            case bpcHPageR: case bpcVPageD: ArrowPageLoop(beBG, SB_PAGEDOWN); break;
            default: ThumbLoop(); break;
          }
        }
        // The window may have been detached during the loop. The panel still exists then, because
        // FreePanel puts off deleting it, but the inherited handling is skipped.
        return;
      }
      break;
    }
    case CM_MOUSEENTER:
      if (FWnd && IsWindow(FWnd)) {
        TPoint cur;
        GetCursorPos(&cur);
        FCurrCode = BarHitTest(FWnd, cur);
        RedrawPart(FCurrCode);
      }
      break;
    case CM_MOUSELEAVE:
      if (FWnd && IsWindow(FWnd)) {
        // Set only for this one redraw, so the part loses its highlight even if the cursor still
        // seems to be over it.
        FLeaved = true;
        RedrawPart(FCurrCode);
        FLeaved = false;
      }
      break;
    default:
      break;
  }
  TCustomPanel::WndProc(Message);
}

// ---- The manager ------------------------------------------------------------------------------

namespace {

// The procedure of every attached window (InitWnd).
LRESULT SkinWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PSkinSBInfo info = GetSkinSBInfo(h);
  if (!info) return 0;  // detached while the message was on its way
  WNDPROC old = info->OldProc;  // the call may detach the window
  // The window's own procedure runs first, so the bars are placed after it has dealt with the new
  // size. The record is looked up again afterwards, because info may have been freed in the
  // meantime.
  LRESULT r = old ? CallWindowProc(old, h, msg, wp, lp) : DefWindowProc(h, msg, wp, lp);
  if (msg == WM_SIZE) {
    // While a tracking loop runs the panels are left where they are.
    if (PSkinSBInfo i = GetSkinSBInfo(h); i && !i->Tracking) {
      TWScroll::PlaceBar(i, 1);
      TWScroll::PlaceBar(i, 0);
    }
  } else if (msg == WM_NCPAINT) {
    // The frame was drawn afresh: the size box goes back on it.
    if (PSkinSBInfo i = GetSkinSBInfo(h); i && i->VScroll) i->VScroll->DrawCross();
  } else if (msg == WM_NCDESTROY) {
    // A window going away takes its panels and record with it.
    if (PSkinSBInfo i = GetSkinSBInfo(h)) i->Scroll->UnInitWnd(h);
  }
  return r;
}

}  // namespace

TWScroll::TWScroll(TComponent* AOwner)
    : TComponent(AOwner), FBitmap16(std::make_unique<TBitmap>()), FBitmap18(std::make_unique<TBitmap>()) {
  RegisterScrollSkins();
  FBitmap16->LoadFromResourceName(HInstance, u"scroll16");
  FBitmap18->LoadFromResourceName(HInstance, u"scroll18");
  // The change handlers are set after both strips are loaded, so the initial loading does not
  // trigger them.
  FBitmap16->OnChange = [this](TObject* s) { ScrollBit16Change(s); };
  FBitmap18->OnChange = [this](TObject* s) { ScrollBit18Change(s); };
}

TWScroll::~TWScroll() {
  // UnInitWnd can take a linked window's record off the list as well, so the last entry is read
  // anew each time round instead of iterating.
  while (!FWndList.empty()) {
    PSkinSBInfo info = FWndList.back();
    if (IsWindow(info->Wnd) && GetSkinSBInfo(info->Wnd) == info) {
      UnInitWnd(info->Wnd);
    } else {
      // The window is gone, or its handle now belongs to another window, so only the panels and
      // the record are freed and no window is touched.
      FWndList.pop_back();
      FreePanel(info->HScroll);
      FreePanel(info->VScroll);
      FreeRecord(info);
    }
  }
  FBitmap16->OnChange = nullptr;
  FBitmap18->OnChange = nullptr;
  EmptyGraveyard();
}

// True only for this manager; a window attached by another one gives false, although Attach would
// refuse it as well.
bool TWScroll::IsAttached(HWND Wnd) const {
  PSkinSBInfo info = GetSkinSBInfo(Wnd);
  return info && info->Scroll == this;
}

void TWScroll::Attach(HWND Wnd, TWndType WndType, bool PopupCombo) {
  // Attaching twice is harmless: a window that already has a record, from whichever manager, is
  // left alone.
  if (!IsWindow(Wnd) || GetSkinSBInfo(Wnd)) return;
  EmptyGraveyard();
  // Records of windows that went away without being detached (adopted lists
  // keep their own procedure, so nothing saw them go).
  for (std::size_t i = 0; i < FWndList.size();) {
    PSkinSBInfo old = FWndList[i];
    // IsWindow alone is not enough, since the system can reuse a handle; the window must also
    // still carry this very record.
    if (IsWindow(old->Wnd) && GetSkinSBInfo(old->Wnd) == old) {
      ++i;
      continue;
    }
    FWndList.erase(FWndList.begin() + static_cast<std::ptrdiff_t>(i));
    FreePanel(old->HScroll);
    FreePanel(old->VScroll);
    FreeRecord(old);
  }
  auto info = std::make_unique<TSkinSBInfo>();
  info->Scroll = this;
  info->Wnd = Wnd;
  info->WndType = WndType;
  info->IsPopupCombo = PopupCombo;
  // Both panels and the record stay in smart pointers until all three exist, so an exception in
  // between leaks nothing.
  auto hs = std::make_unique<TDrawScroll>(this, Wnd, false);
  auto vs = std::make_unique<TDrawScroll>(this, Wnd, true);
  info->HScroll = hs.release();
  info->VScroll = vs.release();
  PSkinSBInfo p = info.release();
  if (!PopupCombo) {
    p->OldProc = GetWindowProc(Wnd);
    SetWindowProc(Wnd, &SkinWndProc);
  }
  FWndList.push_back(p);
  SetProp(Wnd, SkinPropName(), static_cast<HANDLE>(p));
  // The panels become siblings of the window and not its children, so they can lie over its native
  // bars.
  HWND parent = GetParent(Wnd);
  p->HScroll->SetParentWindow(parent);
  p->VScroll->SetParentWindow(parent);
  // Last, because PlaceBar needs both panels and their parent to be set.
  PlaceBar(p, 1);
  PlaceBar(p, 0);
}

void TWScroll::InitWnd(HWND Wnd, TWndType WndType) { Attach(Wnd, WndType, false); }

// The window keeps its own procedure, so SkinWndProc neither moves its bars on a resize nor
// detaches it when it is destroyed.
void TWScroll::InternalInitWnd(HWND Wnd, TWndType WndType) { Attach(Wnd, WndType, true); }

void TWScroll::UnInitWnd(HWND Wnd) {
  PSkinSBInfo info = GetSkinSBInfo(Wnd);
  if (!info) return;
  // The property goes first, so messages sent during the rest of the work no longer find the
  // record.
  RemoveProp(Wnd, SkinPropName());
  // The record's own manager is used, so the call works through whichever manager it is made.
  TWScroll* owner = info->Scroll;
  auto& list = owner->FWndList;
  list.erase(std::remove(list.begin(), list.end(), info), list.end());
  if (!info->IsPopupCombo && info->OldProc) SetWindowProc(Wnd, info->OldProc);
  FreePanel(info->HScroll);
  FreePanel(info->VScroll);
  // Copied out because the record is freed on the next line.
  HWND combo = info->ComboWnd;
  FreeRecord(info);
  if (combo) {
    // The linked window is detached along with this one. Two records that point at each other do
    // not recurse for ever, since the property here is already removed.
    if (PSkinSBInfo c = GetSkinSBInfo(combo)) c->Scroll->UnInitWnd(combo);
  }
}

void TWScroll::UpdateAll() {
  for (PSkinSBInfo info : FWndList) {
    if (info->HScroll->HandleAllocated()) InvalidateRect(info->HScroll->GetHandle(), nullptr, FALSE_);
    if (info->VScroll->HandleAllocated()) InvalidateRect(info->VScroll->GetHandle(), nullptr, FALSE_);
  }
}

// Lays a panel over the native bar. It is safe to repeat and is called on attaching and on each
// resize outside a tracking loop.
void TWScroll::PlaceBar(PSkinSBInfo Info, int Bar, bool Hide) {
  if (!Info || !IsWindow(Info->Wnd)) return;
  TDrawScroll* panel = Bar == 0 ? Info->HScroll : Info->VScroll;
  if (!panel) return;
  HWND ph = panel->GetHandle();
  HWND h = Info->Wnd;
  HWND anchor = HWND_TOPMOST;
  if (!Info->IsPopupCombo) {
    // SetWindowPos puts a panel behind the window named as anchor, so the window just above h
    // places it directly over h.
    anchor = GetWindow(h, GW_HWNDPREV);
    HWND own1 = Info->HScroll->HandleAllocated() ? Info->HScroll->GetHandle() : nullptr;
    HWND own2 = Info->VScroll->HandleAllocated() ? Info->VScroll->GetHandle() : nullptr;
    // The panels themselves may be that window and cannot serve as anchor. With the order X,
    // panel, panel, h, two steps lead to X.
    for (int i = 0; i < 2 && anchor && (anchor == own1 || anchor == own2); ++i) anchor = GetWindow(anchor, GW_HWNDPREV);
    if (anchor == own1 || anchor == own2) anchor = HWND_TOP;
  }
  TRect wr;
  GetWindowRect(h, &wr);
  TPoint corner = wr.TopLeft();
  // A child window is positioned in its parent's client coordinates; without a parent the corner
  // stays in screen coordinates.
  if (HWND parent = GetParent(h)) ScreenToClient(parent, &corner);
  TRect r = GetScrollBarRect(h, Bar);
  if (Info->IsPopupCombo && !r.IsEmpty()) {
    // In a popup list the bar is shifted by a pixel and shortened by two: (183,0,200,100) becomes
    // (182,1,199,99).
    if (Bar == 1) {
      r = Offset(r, -1, 1);
      r.Bottom -= 2;
    } else {
      r = Offset(r, 1, -1);
      r.Right -= 2;
    }
  }
  r = Offset(r, corner.X, corner.Y);
  // The panels of a hidden window stay hidden with it; panels never take
  // the activation from the window they lie over.
  if (!(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_VISIBLE)) Hide = true;
  // A bar the window does not have gives an empty rectangle, so its panel shrinks to nothing
  // instead of being destroyed.
  SetWindowPos(ph, anchor, r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0),
               (Hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW) | SWP_NOACTIVATE);
}

}  // namespace velt
