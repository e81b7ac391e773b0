#pragma once
// TWScroll: skinned scroll bars. An attached window keeps its own scroll
// bars (style bits, range, page, position); two panels (TDrawScroll), one per
// bar, lie exactly over the area where the window system draws those bars,
// as siblings of the window in its parent. The panels paint a bitmap skin,
// follow the mouse and drive the window with the WM_HSCROLL/WM_VSCROLL
// messages its own bars would send. The interception of the scroll and
// window routines (VeltScroll.h) keeps the panels in place and up to date
// whoever changes the window's scroll state, place or visibility.
//
// Geometry is measured from the attached window's top-left corner (window
// coordinates) everywhere: bar rectangles, the parts of a bar and the
// cursor points tested against them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/graphics/Bitmap.h"
#include "platform/windows/ExtCtrls.h"
#include "platform/windows/WinApi.h"

namespace velt {

// The kind of an attached window: it changes only the scrolling rules (line
// step, the thumb message sent, the grid's repeat rule).
enum TWndType : std::uint8_t { wtNormal, wtListView, wtGrid, wtScollBox };

// The part of a bar under a point.
enum TBarPosCode : std::uint8_t {
  bpcNone,
  bpcHArrowL,
  bpcHArrowR,
  bpcHPageL,
  bpcHPageR,
  bpcHThumb,
  bpcVArrowU,
  bpcVArrowD,
  bpcVPageU,
  bpcVPageD,
  bpcVThumb,
  bpcCross,  // the size box where both bars meet
};

// The elements of a bar: first arrow, track, thumb, second arrow.
enum TBarElem { beArrow1, beBG, beThumb, beArrow2 };
using TBarElemRects = std::array<plat::TRect, 4>;

// The tile routine's modes: in both directions, one row only, one column only.
enum TTitlebmpType { ttAll, ttTop, ttLeft };

class TWScroll;
class TDrawScroll;

// The record of an attached window, found through the window property named
// by SkinPropName().
struct TSkinSBInfo {
  plat::HWND Wnd = nullptr;       // the attached window
  plat::HWND ComboWnd = nullptr;  // drop-down list adopted for this window
  plat::WNDPROC OldProc;          // the procedure the window had before
  TWScroll* Scroll = nullptr;     // the manager that attached it
  TDrawScroll* HScroll = nullptr;
  TDrawScroll* VScroll = nullptr;
  bool ThumbTrack = false;  // a tracked position is being reported
  int ThumbPos = 0;         // that position
  bool Tracking = false;    // a tracking loop of this window runs
  TWndType WndType = wtNormal;
  bool IsPopupCombo = false;  // an adopted drop-down list
};
using PSkinSBInfo = TSkinSBInfo*;

// Draws one part instead of the skin: the manager, the whole bar's rectangle
// (window coordinates), where to draw, the part, its rectangle in the
// canvas's coordinates, and whether it is pressed, disabled (nothing to
// scroll) and under the mouse.
using TDrawEvent = std::function<void(plat::TObject* Sender, const plat::TRect& ScrollRect, plat::TCanvas* Canvas,
                                      TBarPosCode Code, const plat::TRect& DrawRect, bool Downed, bool Disable,
                                      bool Focused)>;

// The thread message that the auto-repeat timer posts.
constexpr plat::UINT WM_SKINSCROLL_REPEAT = 0x6878;
// The window property carrying a window's record (also registered as a
// global atom at start-up).
const plat::UnicodeString& SkinPropName();
// The record of a window; null when it is not attached.
PSkinSBInfo GetSkinSBInfo(plat::HWND Wnd);

// ---- Geometry (window coordinates) ----------------------------------------------------
// A bar's rectangle: bar 0 horizontal, 1 vertical, 3 the size box. Empty
// when the window lacks the bar's style (both styles for the size box).
plat::TRect GetScrollBarRect(plat::HWND Wnd, int Bar);
// The four elements of bar 0 or 1, for painting or (HitTest) for hit
// testing, where the arrows end one pixel short and containment includes the
// right and bottom edges.
TBarElemRects GetBarElemRects(plat::HWND Wnd, int Bar, bool HitTest);
// The part of the window's bars under a screen point.
TBarPosCode BarHitTest(plat::HWND Wnd, plat::TPoint ScreenPt);
// The strip a manager paints with: 16 when the system's arrow height is 16,
// else 18.
int SkinStripSize();

// The panel over one bar of an attached window.
class TDrawScroll : public plat::TCustomPanel {
 public:
  TDrawScroll(TWScroll* AOwner, plat::HWND hWnd, bool Vert);
  ~TDrawScroll() override;

  plat::HWND GetWnd() const { return FWnd; }
  bool GetVert() const { return FVert; }
  TBarPosCode GetCurrCode() const { return FCurrCode; }
  // The bar this panel covers: 0 horizontal, 1 vertical.
  int Bar() const { return FVert ? 1 : 0; }
  // Redraws one part as on hover: arrows and thumbs only, not pressed.
  void RedrawPart(TBarPosCode Code);
  // Paints the whole bar now (the thumb at Thumb when given, with the
  // pressed part drawn pressed).
  void DrawBar(plat::TCanvas* Canvas, const plat::TRect* Thumb, TBarPosCode Pressed);
  // The window went away or was detached: the panel paints plainly and ends
  // any tracking loop it runs.
  void Orphan() { FWnd = nullptr; }
  bool InLoop() const { return FInLoop; }
  // Draws the size box (when the window has both bars) onto the window's
  // frame.
  void DrawCross();

 protected:
  void WndProc(plat::TMessage& Message) override;
  void CreateParams(plat::TCreateParams& Params) override;
  void Paint() override;

 private:
  friend class TWScroll;
  TWScroll* FScroll;
  plat::HWND FWnd;
  bool FVert;
  plat::TBitmap* FBitmap16;
  plat::TBitmap* FBitmap18;
  TBarPosCode FCurrCode = bpcNone;
  bool FLeaved = false;
  bool FInLoop = false;
  plat::TPoint FPressPt;  // screen point of the press that starts a loop
  // While a loop runs, paints keep its look: the pressed part and the
  // thumb where the cursor holds it.
  TBarPosCode FLoopPressed = bpcNone;
  bool FLoopHasThumb = false;
  plat::TRect FLoopThumb;

  // Draws one part at R (window coordinates) onto Canvas whose origin lies
  // at Origin in window coordinates.
  void DrawPart(plat::TCanvas* Canvas, plat::TPoint Origin, TBarPosCode Code, plat::TRect R, bool Downed,
                bool Disabled);
  bool NothingToScroll() const;
  void ArrowPageLoop(TBarElem Elem, int Command);
  void ThumbLoop();
  // Runs Draw on a canvas over this panel's window.
  void WithCanvas(const std::function<void(plat::TCanvas*)>& Draw);
};

class TWScroll : public plat::TComponent {
 public:
  explicit TWScroll(plat::TComponent* AOwner);
  // Detaches every window it still holds, then frees the records and strips.
  ~TWScroll() override;

  // The 16-pixel and 18-pixel skin strips. Writing copies the bitmap in.
  plat::TBitmap* GetScrollGlyph16() const { return FBitmap16.get(); }
  void SetScrollGlyph16(plat::TBitmap* Value) { FBitmap16->Assign(Value); }
  plat::TBitmap* GetScrollGlyph18() const { return FBitmap18.get(); }
  void SetScrollGlyph18(plat::TBitmap* Value) { FBitmap18->Assign(Value); }
  const TDrawEvent& GetOnDrawEvent() const { return FDrawEvent; }
  void SetOnDrawEvent(TDrawEvent Value) { FDrawEvent = std::move(Value); }

  // Attaches a window: a record, two panels over its bars, its procedure
  // subclassed. Nothing when the window is attached already or no window.
  void InitWnd(plat::HWND Wnd, TWndType WndType);
  // Attaches an adopted drop-down list: as InitWnd, without subclassing.
  void InternalInitWnd(plat::HWND Wnd, TWndType WndType);
  // Detaches a window (and the list adopted for it): its procedure back,
  // panels and record freed. Nothing when it is not attached.
  void UnInitWnd(plat::HWND Wnd);
  // Invalidates both panels of every window it holds.
  void UpdateAll();
  bool IsAttached(plat::HWND Wnd) const;
  // The records this manager made, in order.
  const std::vector<PSkinSBInfo>& GetWndList() const { return FWndList; }

  // The 16-pixel and 18-pixel strips (fields of the original).
  std::unique_ptr<plat::TBitmap> FBitmap16;
  std::unique_ptr<plat::TBitmap> FBitmap18;

  // Places bar 0 or 1's panel over the window's bar and shows it, or hides
  // it when Hide is set or the window itself is hidden.
  static void PlaceBar(PSkinSBInfo Info, int Bar, bool Hide = false);

 private:
  std::vector<PSkinSBInfo> FWndList;
  TDrawEvent FDrawEvent;

  void Attach(plat::HWND Wnd, TWndType WndType, bool PopupCombo);
  void ScrollBit16Change(plat::TObject* Sender) { UpdateAll(); }
  void ScrollBit18Change(plat::TObject* Sender) { UpdateAll(); }
};

}  // namespace velt
