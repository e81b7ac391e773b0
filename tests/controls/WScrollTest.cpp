// Skinned scroll bars: bar, element and hit-test geometry, the skin's tiles
// by pixel, the tracking loops on the test clock, the nine interceptions on
// attached and plain windows, drop-down lists adopted and detached, and
// windows that go back to their standard bars.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "controls/Package.h"
#include "controls/ScrollSkins.h"
#include "controls/VeltScroll.h"
#include "platform/gdi/Gdi.h"
#include "platform/graphics/Resources.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/stdctrls/StdCtrls.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/ScrollHooks.h"

using namespace plat;
using velt::TWScroll;

namespace {

// The colour of tile k of the test skin (0x00RRGGBB as composed).
std::uint32_t TileRgb(int k) {
  // For k from 0 to 23 each part stays within a byte and no two tiles share a colour, so a pixel
  // names its tile. Tile 2 is (20, 190, 54), or 0x14BE36.
  int r = 10 * k, g = 200 - 5 * k, b = 40 + 7 * k;
  return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// A 432 x 18 strip of 24 flat tiles.
std::unique_ptr<TBitmap> TestSkin() {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(24 * 18, 18);
  for (int k = 0; k < 24; ++k) {
    std::uint32_t c = TileRgb(k);
    // TColor keeps red in the low byte, so red and blue change places: 0x14BE36 becomes 0x36BE14.
    bmp->GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(((c & 0xFF) << 16) | (c & 0xFF00) | (c >> 16)));
    bmp->GetCanvas()->FillRect(TRect(k * 18, 0, k * 18 + 18, 18));
  }
  return bmp;
}

// One scroll message as the test window received it. The time is the test clock's, so the repeat
// intervals can be checked exactly.
struct ScrollEvent {
  UINT msg;
  int code;
  int pos;
  UInt64 time;
};

// A shown form at the screen's origin, a running scroll library and one manager. The windows under
// test are children of the form that log their scroll messages in events.
class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    // The library starts on a freshly reset window system and before the form exists, so the
    // windows of a test are created with the interceptions in place.
    velt::InitializeVeltScroll();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Show();
    HeadlessHost::RunUntilIdle();
    scroll = std::make_unique<TWScroll>(nullptr);
  }
  void TearDown() override {
    // The manager goes first, while its windows still exist to be detached. The form then destroys
    // them, and after that the library is stopped and the window system reset.
    scroll.reset();
    delete form;
    HeadlessHost::RunUntilIdle();
    velt::FinalizeVeltScroll();
    ResetWindowSystem();
  }

  // A child of the form at (20, 20) with the given bars and ranges (0..max,
  // page); a bar whose range fits stays shown disabled.
  HWND MakeWindow(DWORD style, DWORD ex = 0, int w = 200, int h = 150, int vmax = 99, int vpage = 10,
                  int hmax = 99, int hpage = 10) {
    // The procedure captures the fixture, so these windows must not outlive it; deleting the form
    // in TearDown destroys those that remain.
    HWND hwnd = CreateWindowExW(
        ex, u"SkinTestWindow", u"", WS_CHILD | WS_VISIBLE | style, 20, 20, w, h, form->GetHandle(),
        [this](HWND h2, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
          if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
            int code = LOWORD(static_cast<DWORD>(wp));
            // The position travels in the high word. The cast to SHORT keeps negative values, and
            // positions above 32767 do not fit.
            int pos = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wp)));
            events.push_back({msg, code, pos, TestClock::Now()});
            // A test's handler replaces the default answer completely, so it has to move the bar
            // itself if the position is to change.
            if (onScroll) {
              onScroll(h2, msg, code, pos);
            } else if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
              SetScrollPos(h2, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, pos, TRUE_);
            }
            return 0;
          }
          return DefWindowProc(h2, msg, wp, lp);
        });
    SCROLLINFO si;
    // SIF_DISABLENOSCROLL keeps a bar in place, disabled, when the page covers the range. Without
    // it the window system would hide the bar and the tests of a bar with nothing to scroll would
    // have none.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (style & WS_VSCROLL) {
      si.nMax = vmax;
      si.nPage = static_cast<UINT>(vpage);
      SetScrollInfo(hwnd, SB_VERT, &si, TRUE_);
    }
    if (style & WS_HSCROLL) {
      si.nMax = hmax;
      si.nPage = static_cast<UINT>(hpage);
      SetScrollInfo(hwnd, SB_HORZ, &si, TRUE_);
    }
    return hwnd;
  }

  // The form's composed pixel at a form client point.
  std::uint32_t At(int x, int y) {
    // Lets pending paints finish before composing. It runs the message loop, so handlers called
    // inside a tracking loop read a panel's own DC instead.
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* s = ComposeWindow(form->GetHandle());
    cairo_surface_flush(s);
    // The stride counts bytes, so it is added before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    // Drops the top byte, which leaves 0x00RRGGBB as TileRgb returns it.
    std::uint32_t v = row[x] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return v;
  }

  // A screen point at window coordinates of the window at (20, 20).
  static TPoint Scr(int x, int y) { return TPoint(20 + x, 20 + y); }

  // Runs `action` when the test clock reaches `ms` from now, from inside
  // whatever message loop runs then.
  void Schedule(UInt64 ms, std::function<void()> action) {
    // The invisible window is made on first use. Its timers are delivered by whichever loop is
    // running, which lets an action act in the middle of a tracking loop.
    if (!scheduler) {
      scheduler = CreateWindowExW(0, u"SkinTestScheduler", u"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                                    if (msg == WM_TIMER) {
                                      // A timer repeats until it is killed, and the action must
                                      // run once.
                                      KillTimer(h, wp);
                                      // The action is moved out but its emptied entry stays in the
                                      // map. The map thus keeps growing, and size() + 1 gives a
                                      // new id each time.
                                      auto f = std::move(actions[wp]);
                                      if (f) f();
                                      return 0;
                                    }
                                    return DefWindowProc(h, msg, wp, lp);
                                  });
    }
    UINT_PTR id = actions.size() + 1;
    actions[id] = std::move(action);
    SetTimer(scheduler, id, static_cast<UINT>(ms));
  }

  std::vector<ScrollEvent> Codes(int code) const {
    std::vector<ScrollEvent> r;
    for (const auto& e : events)
      if (e.code == code) r.push_back(e);
    return r;
  }

  TForm* form = nullptr;
  std::unique_ptr<TWScroll> scroll;
  std::vector<ScrollEvent> events;
  // When set, it takes over from the default answer in MakeWindow. Most handlers capture locals of
  // their test by reference, so they must not be called after those are gone.
  std::function<void(HWND, UINT, int, int)> onScroll;
  HWND scheduler = nullptr;
  std::map<UINT_PTR, std::function<void()>> actions;
};

// ---- Geometry ------------------------------------------------------------------------------------

TEST_F(SkinTest, BarRectanglesFollowStylesEdgesAndTheLeftBar) {
  struct Case {
    const char* name;
    DWORD style, ex;
    // Window coordinates, for a window of 200 x 150 and bars 17 wide. The vertical bar thus starts
    // at 183, or at 181 inside a client edge of 2 pixels.
    TRect h, v, box;
    bool sameAsPlatform;
  };
  const Case cases[] = {
      {"vertical only", WS_VSCROLL, 0, TRect(), TRect(183, 0, 200, 150), TRect(), true},
      {"horizontal only", WS_HSCROLL, 0, TRect(0, 133, 200, 150), TRect(), TRect(), true},
      {"both", WS_VSCROLL | WS_HSCROLL, 0, TRect(0, 133, 183, 150), TRect(183, 0, 200, 133),
       TRect(183, 133, 200, 150), true},
      {"client edge", WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, TRect(2, 131, 181, 148), TRect(181, 2, 198, 131),
       TRect(181, 131, 198, 148), true},
      {"left bar", WS_VSCROLL | WS_HSCROLL, WS_EX_LEFTSCROLLBAR, TRect(17, 133, 200, 150), TRect(0, 0, 17, 133),
       TRect(0, 133, 17, 150), true},
      {"left bar, client edge", WS_VSCROLL | WS_HSCROLL, WS_EX_LEFTSCROLLBAR | WS_EX_CLIENTEDGE,
       TRect(19, 131, 198, 148), TRect(2, 2, 19, 131), TRect(2, 131, 19, 148), true},
      // The dialog frame is taken as one edge wide, the platform frames it
      // with three pixels: the skin lies one pixel outside the bar there.
      {"dialog frame", WS_VSCROLL, WS_EX_DLGMODALFRAME, TRect(), TRect(181, 2, 198, 148), TRect(), false},
      {"no bars", 0, WS_EX_CLIENTEDGE, TRect(), TRect(), TRect(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = MakeWindow(c.style, c.ex);
    // Bar 0 is the horizontal one, 1 the vertical one and 3 the size box where they meet.
    EXPECT_EQ(velt::GetScrollBarRect(h, 0), c.h);
    EXPECT_EQ(velt::GetScrollBarRect(h, 1), c.v);
    EXPECT_EQ(velt::GetScrollBarRect(h, 3), c.box);
    if (c.sameAsPlatform) {
      // The skin covers exactly the bars the window system draws.
      for (int bar = 0; bar < 2; ++bar) {
        TRect skin = velt::GetScrollBarRect(h, bar);
        // An empty rectangle means the window lacks that bar, so there is nothing to compare.
        if (skin.IsEmpty()) continue;
        SCROLLBARINFO sbi;
        ASSERT_TRUE(GetScrollBarInfo(h, bar == 1 ? OBJID_VSCROLL : OBJID_HSCROLL, &sbi));
        TRect wr;
        GetWindowRect(h, &wr);
        // The system reports screen coordinates; subtracting the window's corner makes them
        // comparable with the skin's.
        TRect sys(sbi.rcScrollBar.Left - wr.Left, sbi.rcScrollBar.Top - wr.Top, sbi.rcScrollBar.Right - wr.Left,
                  sbi.rcScrollBar.Bottom - wr.Top);
        EXPECT_EQ(skin, sys) << "bar " << bar;
      }
    }
    DestroyWindow(h);
  }
}

// Two layouts of one bar are checked. For hit testing the arrows are a pixel shorter than painted
// and the track a pixel longer at both ends, which also shifts the thumb slightly.
TEST_F(SkinTest, ElementRectanglesForPaintingAndHitTesting) {
  struct Case {
    const char* name;
    int height, vmax, vpage, pos;
    TRect a1, bg, thumb, a2;           // painting
    TRect ha1, hbg, hthumb, ha2;       // hit testing
  };
  // In the first row the painted track is 17 to 183 and the thumb 16 long, which leaves 150 free
  // pixels. Position 45 of 90 is 75 of them, so the thumb starts at 17 + 75 = 92. For hit testing
  // it is 16 + 76, again 92.
  const Case cases[] = {
      {"middle", 200, 99, 10, 45, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 92, 100, 108),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 92, 100, 108),
       TRect(83, 184, 100, 200)},
      {"top", 200, 99, 10, 0, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 17, 100, 33),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 16, 100, 32),
       TRect(83, 184, 100, 200)},
      {"end", 200, 99, 10, 90, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 167, 100, 183),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 168, 100, 184),
       TRect(83, 184, 100, 200)},
      // Shorter than 2a + 8: arrows and a track, the thumb without length.
      {"short", 40, 99, 10, 45, TRect(83, 0, 100, 17), TRect(83, 17, 100, 23), TRect(83, 20, 100, 20),
       TRect(83, 23, 100, 40), TRect(83, 0, 100, 16), TRect(83, 16, 100, 24), TRect(83, 20, 100, 20),
       TRect(83, 24, 100, 40)},
      // Arrows longer than half the bar take half each.
      {"very short", 30, 99, 10, 45, TRect(83, 0, 100, 15), TRect(83, 15, 100, 15), TRect(83, 15, 100, 15),
       TRect(83, 15, 100, 30), TRect(83, 0, 100, 14), TRect(83, 14, 100, 16), TRect(83, 15, 100, 15),
       TRect(83, 16, 100, 30)},
      // A range that does not start at 0 places the thumb alike.
      {"offset range", 200, 99, 10, 45, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 92, 100, 108),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 92, 100, 108),
       TRect(83, 184, 100, 200)},
      // 1 of 90 over 150 free pixels is 1.67: the thumb starts 2 pixels in.
      {"rounded", 200, 99, 10, 1, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 19, 100, 35),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 18, 100, 34),
       TRect(83, 184, 100, 200)},
      // Nothing to scroll: the thumb collapses at the track start.
      {"nothing to scroll", 200, 9, 10, 0, TRect(83, 0, 100, 17), TRect(83, 17, 100, 183), TRect(83, 17, 100, 17),
       TRect(83, 183, 100, 200), TRect(83, 0, 100, 16), TRect(83, 16, 100, 184), TRect(83, 16, 100, 16),
       TRect(83, 184, 100, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = MakeWindow(WS_VSCROLL, 0, 100, c.height, c.vmax, c.vpage);
    // Position 145 in the range 100 to 199 lies as far along as 45 in 0 to 99. The range is set
    // first, since the old one would not admit 145, and the page of 10 is left as it was.
    if (std::string(c.name) == "offset range") {
      SCROLLINFO si;
      si.fMask = SIF_RANGE;
      si.nMin = 100;
      si.nMax = 199;
      SetScrollInfo(h, SB_VERT, &si, TRUE_);
      SetScrollPos(h, SB_VERT, 145, TRUE_);
    } else {
      SetScrollPos(h, SB_VERT, c.pos, TRUE_);
    }
    velt::TBarElemRects p = velt::GetBarElemRects(h, 1, false);
    EXPECT_EQ(p[velt::beArrow1], c.a1);
    EXPECT_EQ(p[velt::beBG], c.bg);
    EXPECT_EQ(p[velt::beThumb], c.thumb);
    EXPECT_EQ(p[velt::beArrow2], c.a2);
    velt::TBarElemRects t = velt::GetBarElemRects(h, 1, true);
    EXPECT_EQ(t[velt::beArrow1], c.ha1);
    EXPECT_EQ(t[velt::beBG], c.hbg);
    EXPECT_EQ(t[velt::beThumb], c.hthumb);
    EXPECT_EQ(t[velt::beArrow2], c.ha2);
    DestroyWindow(h);
  }
}

TEST_F(SkinTest, HitTestsMeasurePointsFromTheWindowCorner) {
  // A client-edge window with both bars: points are screen points, measured
  // from the window's corner like the bars themselves.
  HWND h = MakeWindow(WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, 200, 150);
  SetScrollPos(h, SB_VERT, 45, TRUE_);
  SetScrollPos(h, SB_HORZ, 0, TRUE_);
  // The thumb's edges come from the hit-test layout, so the cases below can probe the pixels
  // around them without repeating its arithmetic.
  velt::TBarElemRects v = velt::GetBarElemRects(h, 1, true);
  velt::TBarElemRects hz = velt::GetBarElemRects(h, 0, true);
  struct Case {
    TPoint at;
    velt::TBarPosCode code;
  };
  const Case cases[] = {
      {TPoint(190, 2), velt::bpcVArrowU},
      {TPoint(190, v[velt::beArrow1].Bottom), velt::bpcVArrowU},  // the arrow's last row counts
      {TPoint(190, v[velt::beThumb].Top - 1), velt::bpcVPageU},
      {TPoint(190, v[velt::beThumb].Top + 2), velt::bpcVThumb},
      {TPoint(190, v[velt::beThumb].Bottom + 1), velt::bpcVPageD},
      {TPoint(190, 130), velt::bpcVArrowD},
      {TPoint(2, 140), velt::bpcHArrowL},
      {TPoint(hz[velt::beThumb].Left + 1, 140), velt::bpcHThumb},
      {TPoint(hz[velt::beThumb].Right + 5, 140), velt::bpcHPageR},
      {TPoint(178, 140), velt::bpcHArrowR},
      {TPoint(100, 60), velt::bpcNone},
      {TPoint(190, 140), velt::bpcNone},  // the size box
      {TPoint(0, 0), velt::bpcNone},      // the edge
  };
  // The table holds window coordinates, and Scr adds the window's place on the screen.
  for (const Case& c : cases) EXPECT_EQ(velt::BarHitTest(h, Scr(c.at.X, c.at.Y)), c.code) << c.at.X << "," << c.at.Y;
}

// ---- Attaching and painting ----------------------------------------------------------------------

TEST_F(SkinTest, PanelsLieOverTheBarsInFrontOfTheWindow) {
  HWND h = MakeWindow(WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE);
  scroll->InitWnd(h, velt::wtNormal);
  velt::PSkinSBInfo info = velt::GetSkinSBInfo(h);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Scroll, scroll.get());
  EXPECT_FALSE(info->IsPopupCombo);
  HWND vp = info->VScroll->GetHandle(), hp = info->HScroll->GetHandle();
  // The panels are siblings of the window, not its children, so their place and order have to be
  // kept in step with it.
  EXPECT_EQ(GetParent(vp), form->GetHandle());
  TRect wr;
  GetWindowRect(vp, &wr);
  EXPECT_EQ(wr, TRect(20 + 181, 20 + 2, 20 + 198, 20 + 131));
  GetWindowRect(hp, &wr);
  EXPECT_EQ(wr, TRect(20 + 2, 20 + 131, 20 + 181, 20 + 148));
  // Compared for equality, so a further extended style on the panel would fail here as well.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(vp, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
  // Both panels lie just in front of the window.
  EXPECT_EQ(GetWindow(h, GW_HWNDPREV), vp == GetWindow(hp, GW_HWNDNEXT) ? vp : hp);
  EXPECT_TRUE(IsWindowVisible(vp));
  // A second InitWnd changes nothing.
  scroll->InitWnd(h, velt::wtGrid);
  // The same record comes back, so the other window type passed the second time has no effect and
  // no second pair of panels is made.
  EXPECT_EQ(velt::GetSkinSBInfo(h), info);
  EXPECT_EQ(scroll->GetWndList().size(), 1u);
}

TEST_F(SkinTest, AWindowWithoutABarGetsAZeroSizePanelThatGrowsWithTheStyle) {
  HWND h = MakeWindow(WS_HSCROLL);
  scroll->InitWnd(h, velt::wtNormal);
  // The window has no vertical bar, yet the panel exists with an empty rectangle. Giving the
  // window the style later needs no new attachment.
  HWND vp = velt::GetSkinSBInfo(h)->VScroll->GetHandle();
  TRect r;
  GetWindowRect(vp, &r);
  EXPECT_TRUE(r.IsEmpty());
  SetWindowLong(h, GWL_STYLE, GetWindowLong(h, GWL_STYLE) | static_cast<LONG>(WS_VSCROLL));
  // The move makes the panels follow the new style. At 210 x 150 the vertical bar starts at 210 -
  // 17 = 193 and ends at 150 - 17 = 133, above the horizontal one.
  MoveWindow(h, 20, 20, 210, 150, TRUE_);
  GetWindowRect(vp, &r);
  EXPECT_EQ(r, TRect(20 + 193, 20, 20 + 210, 20 + 133));
}

TEST_F(SkinTest, TilesPaintArrowsTrackThumbAndSizeBox) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_VSCROLL | WS_HSCROLL, 0, 200, 150);
  // Half way down, the thumb has track on both sides, so the pixel just above it is certain to be
  // track.
  SetScrollPos(h, SB_VERT, 45, TRUE_);
  scroll->InitWnd(h, velt::wtNormal);
  velt::TBarElemRects v = velt::GetBarElemRects(h, 1, false);
  // Form coordinates of window points.
  auto px = [&](int x, int y) { return At(20 + x, 20 + y); };
  EXPECT_EQ(px(190, 5), TileRgb(2));                         // up arrow
  EXPECT_EQ(px(190, 128), TileRgb(3));                       // down arrow
  EXPECT_EQ(px(190, v[velt::beThumb].Top - 2), TileRgb(11)); // vertical track
  EXPECT_EQ(px(190, v[velt::beThumb].Top + 1), TileRgb(9));  // vertical thumb
  EXPECT_EQ(px(5, 140), TileRgb(0));                         // left arrow
  EXPECT_EQ(px(176, 140), TileRgb(1));                       // right arrow
  EXPECT_EQ(px(20, 140), TileRgb(8));                        // horizontal thumb at 0
  EXPECT_EQ(px(100, 140), TileRgb(10));                      // horizontal track
  EXPECT_EQ(px(190, 140), 0xECE9D8u);                        // the size box
}

// The thumb's place is rounded to the nearest pixel: position 1 of 90 over
// 150 free pixels paints the track on the thumb's first 2 pixels.
TEST_F(SkinTest, TheThumbIsPaintedAtItsRoundedPlace) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200, 99, 10);
  SetScrollPos(h, SB_VERT, 1, TRUE_);
  scroll->InitWnd(h, velt::wtNormal);
  auto px = [&](int x, int y) { return At(20 + x, 20 + y); };
  // Row 18 tells rounding from cutting off: with 1.67 cut to 1 the thumb would start at 18 and
  // this pixel would show tile 9.
  EXPECT_EQ(px(90, 18), TileRgb(11));  // track
  EXPECT_EQ(px(90, 20), TileRgb(9));   // thumb
}

TEST_F(SkinTest, NothingToScrollDrawsDisabledArrowsAndNoThumb) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  // A page of 10 covers the range 0 to 9. The bar is still shown, but disabled.
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200, 9, 10);
  scroll->InitWnd(h, velt::wtNormal);
  EXPECT_EQ(At(20 + 90, 20 + 5), TileRgb(14));
  EXPECT_EQ(At(20 + 90, 20 + 195), TileRgb(15));
  // The place where a thumb at position 0 would lie; it has to show track like the middle of the
  // bar.
  EXPECT_EQ(At(20 + 90, 20 + 20), TileRgb(11));
  EXPECT_EQ(At(20 + 90, 20 + 100), TileRgb(11));
}

TEST_F(SkinTest, ShortThumbsAreWidenedAndTinyOnesLookLikeTrack) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  velt::TDrawScroll* panel = velt::GetSkinSBInfo(h)->VScroll;
  // Draw thumbs of chosen lengths straight onto a bitmap of the bar's size.
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(17, 200);
  // Reads the middle column of the 17 and swaps red and blue, because GetPixel returns 0x00BBGGRR.
  auto colourAt = [&](int y) {
    COLORREF c = GetPixel(bmp.GetCanvas()->GetHandle(), 8, y);
    return static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  };
  // The rectangle is in window coordinates, while the bitmap starts at the bar's own corner.
  // Widened to 7 pixels and pushed back to the track's end, the thumb covers rows 176 to 182.
  TRect fiveLong(83, 179, 100, 184);  // 5 pixels, running past the track end (183)
  panel->DrawBar(bmp.GetCanvas(), &fiveLong, velt::bpcNone);
  EXPECT_EQ(colourAt(176), TileRgb(9));  // 7 long, ending at the track end
  EXPECT_EQ(colourAt(182), TileRgb(9));
  EXPECT_EQ(colourAt(175), TileRgb(11));
  // Two pixels are too few to be widened: the rows show plain track.
  TRect twoLong(83, 100, 100, 102);
  panel->DrawBar(bmp.GetCanvas(), &twoLong, velt::bpcNone);
  EXPECT_EQ(colourAt(100), TileRgb(11));
  EXPECT_EQ(colourAt(101), TileRgb(11));
}

TEST_F(SkinTest, PartsBeyond5000PixelsAreNotDrawn) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_HSCROLL, 0, 5200, 60);
  scroll->InitWnd(h, velt::wtNormal);
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(5200, 17);
  // Black is not a colour of the test skin, so a pixel that still reads 0 was left undrawn.
  bmp.GetCanvas()->GetBrush()->SetColor(clBlack);
  bmp.GetCanvas()->FillRect(TRect(0, 0, 5200, 17));
  velt::GetSkinSBInfo(h)->HScroll->DrawBar(bmp.GetCanvas(), nullptr, velt::bpcNone);
  auto colourAt = [&](int x) {
    COLORREF c = GetPixel(bmp.GetCanvas()->GetHandle(), x, 8);
    return static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  };
  EXPECT_EQ(colourAt(5), TileRgb(0));
  EXPECT_EQ(colourAt(5190), 0u);  // the second arrow ends at 5200
  // Pixel 4000 itself lies below the limit. It stays black because its part runs on to the second
  // arrow at 5183, and a part that reaches too far is left out whole, not clipped.
  EXPECT_EQ(colourAt(4000), 0u);  // so does the second page area
}

TEST_F(SkinTest, HoverShowsTheHotTileAndLeavingRestoresIt) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  // The point is inside the first arrow. Moving on to the other arrow must restore this one, and
  // leaving the window must restore the second.
  InjectMouse(MouseAction::Move, Scr(90, 5));
  EXPECT_EQ(At(20 + 90, 20 + 5), TileRgb(20));
  EXPECT_EQ(velt::GetSkinSBInfo(h)->VScroll->GetCurrCode(), velt::bpcVArrowU);
  InjectMouse(MouseAction::Move, Scr(90, 195));
  EXPECT_EQ(At(20 + 90, 20 + 195), TileRgb(21));
  EXPECT_EQ(At(20 + 90, 20 + 5), TileRgb(2));
  // A point of the form outside the window, which ends at (120, 220).
  InjectMouse(MouseAction::Move, TPoint(300, 280));
  EXPECT_EQ(At(20 + 90, 20 + 195), TileRgb(3));
}

TEST_F(SkinTest, ADrawEventReplacesTheSkin) {
  std::vector<velt::TBarPosCode> codes;
  // The handler is called once per part. It paints just the first arrow, which is enough to show
  // that its drawing reaches the screen.
  scroll->SetOnDrawEvent([&](TObject* sender, const TRect& bar, TCanvas* canvas, velt::TBarPosCode code,
                             const TRect& r, bool, bool disabled, bool) {
    EXPECT_EQ(sender, scroll.get());
    codes.push_back(code);
    if (code == velt::bpcVArrowU) {
      // The bar comes in the window's coordinates but the part in the panel's, so a handler must
      // not mix the two.
      EXPECT_EQ(bar, TRect(83, 0, 100, 200));
      EXPECT_EQ(r, TRect(0, 0, 17, 17));  // in the panel's coordinates
      EXPECT_FALSE(disabled);
      canvas->GetBrush()->SetColor(clRed);
      canvas->FillRect(r);
    }
  });
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  EXPECT_EQ(At(20 + 90, 20 + 5), 0xFF0000u);
  // The first page area is not asked for: at position 0 the thumb starts right at the track's
  // start, and that area has no length.
  for (auto c : {velt::bpcVPageD, velt::bpcVThumb, velt::bpcVArrowU, velt::bpcVArrowD})
    EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << int(c);
}

TEST_F(SkinTest, ChangingAStripRepaintsEveryPanel) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  // Finishes the paints caused by attaching, so that an update region found later can only come
  // from the new strip.
  HeadlessHost::RunUntilIdle();
  HWND vp = velt::GetSkinSBInfo(h)->VScroll->GetHandle();
  TRect r;
  EXPECT_FALSE(GetUpdateRect(vp, &r, FALSE_));
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  EXPECT_TRUE(GetUpdateRect(vp, &r, FALSE_));
  EXPECT_EQ(At(20 + 90, 20 + 5), TileRgb(2));
  // An edit of the bitmap itself counts too.
  scroll->GetScrollGlyph18()->GetCanvas()->GetBrush()->SetColor(clBlue);
  // Columns 36 to 54 are tile 2, the first vertical arrow in its normal state.
  scroll->GetScrollGlyph18()->GetCanvas()->FillRect(TRect(36, 0, 54, 18));
  EXPECT_EQ(At(20 + 90, 20 + 5), 0x0000FFu);
}

TEST(SkinStrips, TheLibraryStripsAre24SquareTiles) {
  // Makes the strips available by resource name before they are loaded below. The test needs no
  // window, so it does without the fixture.
  velt::RegisterScrollSkins();
  for (int s : {16, 18}) {
    TBitmap bmp;
    bmp.LoadFromResourceName(HInstance, s == 16 ? u"scroll16" : u"scroll18");
    EXPECT_EQ(bmp.GetWidth(), 24 * s);
    EXPECT_EQ(bmp.GetHeight(), s);
    EXPECT_EQ(bmp.GetPixelFormat(), pf24bit);
    // Normal, pressed, disabled and hot arrows differ.
    HDC dc = bmp.GetCanvas()->GetHandle();
    // Tiles 2, 6, 14 and 20 are the same arrow as normal, pressed, disabled and hot. Pressed and
    // hot are compared near a corner, disabled near the middle.
    EXPECT_NE(GetPixel(dc, 2 * s + 3, 3), GetPixel(dc, 6 * s + 3, 3));
    EXPECT_NE(GetPixel(dc, 2 * s + 3, 3), GetPixel(dc, 20 * s + 3, 3));
    EXPECT_NE(GetPixel(dc, 2 * s + s / 2, s / 2 - 1), GetPixel(dc, 14 * s + s / 2, s / 2 - 1));
  }
  TWScroll w(nullptr);
  // A new manager starts with the library's strips: 24 x 16 = 384 and 24 x 18 = 432 pixels wide.
  EXPECT_EQ(w.GetScrollGlyph16()->GetWidth(), 384);
  EXPECT_EQ(w.GetScrollGlyph18()->GetWidth(), 432);
}


// ---- Tracking loops --------------------------------------------------------------------------

TEST_F(SkinTest, AQuickClickOnAnArrowScrollsOnceOnRelease) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  InjectMouse(MouseAction::Down, Scr(90, 195), 1);
  // The release is queued before a loop runs, so the tracking loop meets it at once, ahead of the
  // first repeat at 200 ms.
  InjectMouse(MouseAction::Up, Scr(90, 195), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].code, SB_THUMBPOSITION);
  EXPECT_EQ(events[0].pos, 1);  // 90 positions over 150 free pixels: a line is 1
  EXPECT_EQ(events[1].code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 1);
  // A loop has to give up the capture and its Tracking mark when it ends; otherwise the mouse
  // would stay with the panel.
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(velt::GetSkinSBInfo(h)->Tracking);
}

TEST_F(SkinTest, HoldingRepeatsAfter200ThenEvery80MillisecondsAndOnceMoreOnRelease) {
  struct Case {
    const char* name;
    velt::TWndType type;
    TPoint at;      // window coordinates of the press
    int code;       // the message of each repeat
    int step;       // how far each repeat moves
    int finalCode;  // what the release sends first
  };
  const Case cases[] = {
      {"list view, second arrow", velt::wtListView, TPoint(90, 195), SB_THUMBTRACK, 1, SB_THUMBTRACK},
      {"normal, first arrow", velt::wtNormal, TPoint(90, 5), SB_THUMBTRACK, -1, SB_THUMBPOSITION},
      {"grid, second page", velt::wtGrid, TPoint(90, 150), SB_THUMBPOSITION, 10, SB_THUMBPOSITION},
      {"scroll box, second arrow", velt::wtScollBox, TPoint(90, 195), SB_THUMBPOSITION, 1, SB_THUMBPOSITION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
    // Steps backwards need room: five steps from 50 end at 45, while from 0 they would stick at
    // the range's start.
    int start = c.step < 0 ? 50 : 0;
    SetScrollPos(h, SB_VERT, start, TRUE_);
    scroll->InitWnd(h, c.type);
    UInt64 t0 = TestClock::Now();
    // Scheduled before the press, because the tracking loop runs inside the message handling and
    // the test regains control after it has ended.
    Schedule(450, [&] { InjectMouse(MouseAction::Up, Scr(c.at.X, c.at.Y), 1); });
    InjectMouse(MouseAction::Down, Scr(c.at.X, c.at.Y), 1);
    HeadlessHost::RunUntilIdle();
    ASSERT_GE(events.size(), 5u);
    // The first repeat comes after 200 ms and the next ones 80 ms apart. The release at 450 falls
    // before the one due at 520.
    const UInt64 times[] = {200, 280, 360, 440};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(events[i].code, c.code) << i;
      EXPECT_EQ(events[i].time - t0, times[i]) << i;
      EXPECT_EQ(events[i].pos, start + c.step * (i + 1)) << i;
    }
    EXPECT_EQ(events[4].code, c.finalCode);
    EXPECT_EQ(events[4].time - t0, 450u);
    // The release adds one more step. Pages of 10 give 10, 20, 30 and 40 from the repeats and 50
    // at the end; the thumb then covers 100 to 116, so the press at 150 is still in the page area.
    EXPECT_EQ(events[4].pos, start + c.step * 5);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), start + c.step * 5);
    // A list view gets no closing SB_ENDSCROLL, so its log is one message shorter.
    if (c.type != velt::wtListView) {
      ASSERT_EQ(events.size(), 6u);
      EXPECT_EQ(events[5].code, SB_ENDSCROLL);
    } else {
      EXPECT_EQ(events.size(), 5u);
    }
    EXPECT_FALSE(velt::GetSkinSBInfo(h)->Tracking);
    DestroyWindow(h);
  }
}

TEST_F(SkinTest, LeavingThePressedPartStopsTheRepeatAndAReleaseOutsideDoesNotScroll) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtListView);
  // After the repeat at 200 and before the one at 280, so exactly one repeat gets through.
  Schedule(250, [&] { InjectMouse(MouseAction::Move, Scr(40, 100)); });
  // The release away from the pressed arrow ends the loop but adds no step, unlike a release on
  // it.
  Schedule(400, [&] { InjectMouse(MouseAction::Up, Scr(40, 100), 1); });
  InjectMouse(MouseAction::Down, Scr(90, 195), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, SB_THUMBTRACK);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinTest, AGridKeepsSteppingUntilItMovesAtMost1000Times) {
  struct Case {
    int max;
    int snap;  // the grid moves only in whole steps of this many positions
    std::size_t steps;
    int finalPos;
  };
  // Requests grow by 18. With whole steps of 100, those from 18 to 90 round down to 0 and the
  // sixth, 108, moves the grid to 100. In the second case nothing reaches 1000000, so the limit of
  // 1000 ends the loop.
  const Case cases[] = {{999, 100, 6, 100}, {100000, 1000000, 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    events.clear();
    HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200, c.max, 10);
    // Integer division cuts the request down to a whole step, which makes the grid look unmoved
    // until enough has added up.
    onScroll = [&](HWND w, UINT, int code, int pos) {
      if (code == SB_THUMBPOSITION) SetScrollPos(w, SB_VERT, pos / c.snap * c.snap, TRUE_);
    };
    scroll->InitWnd(h, velt::wtGrid);
    InjectMouse(MouseAction::Down, Scr(90, 195), 1);
    InjectMouse(MouseAction::Up, Scr(90, 195), 1);
    HeadlessHost::RunUntilIdle();
    std::vector<ScrollEvent> pos = Codes(SB_THUMBPOSITION);
    EXPECT_EQ(pos.size(), c.steps);
    EXPECT_EQ(Codes(SB_ENDSCROLL).size(), c.steps);
    if (!pos.empty()) {
      EXPECT_EQ(pos[0].pos, 18);
    }
    EXPECT_EQ(GetScrollPos(h, SB_VERT), c.finalPos);
    DestroyWindow(h);
  }
}

TEST_F(SkinTest, ATrackNoLongerThanTheThumbNeitherDividesByZeroNorMovesTheThumb) {
  // 42 pixels: arrows of 17 and a track of 8 that the 8-pixel thumb fills.
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 42);
  velt::TBarElemRects e = velt::GetBarElemRects(h, 1, false);
  // Checks the premise: with thumb and track equally long there are 0 free pixels to divide by.
  ASSERT_EQ(e[velt::beThumb].Height(), e[velt::beBG].Height());
  scroll->InitWnd(h, velt::wtNormal);
  InjectMouse(MouseAction::Down, Scr(90, 38), 1);
  InjectMouse(MouseAction::Up, Scr(90, 38), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].pos, 1);  // a line is 1
  events.clear();
  // A drag of 10 pixels inside the thumb. With no free pixels it can't be turned into a position,
  // so the one left by the click above must be kept.
  InjectMouse(MouseAction::Down, Scr(90, 20), 1);
  InjectMouse(MouseAction::Move, Scr(90, 30));
  InjectMouse(MouseAction::Up, Scr(90, 30), 1);
  HeadlessHost::RunUntilIdle();
  std::vector<ScrollEvent> ends = Codes(SB_THUMBPOSITION);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].pos, 1);  // where it was
}

TEST_F(SkinTest, PressedArrowsShowThePressedTile) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtListView);
  std::vector<std::uint32_t> seen;
  // Runs inside the tracking loop, so it reads the panel's DC directly; At would run another
  // message loop there. Row 195 lies in the second arrow, 183 to 200.
  onScroll = [&](HWND w, UINT, int code, int pos) {
    HWND vp = velt::GetSkinSBInfo(w)->VScroll->GetHandle();
    HDC dc = GetDC(vp);
    COLORREF c = GetPixel(dc, 8, 195);
    ReleaseDC(vp, dc);
    seen.push_back(static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
    // The handler replaces the default answer, so it has to accept the position itself for the bar
    // to move.
    if (code == SB_THUMBTRACK) SetScrollPos(w, SB_VERT, pos, TRUE_);
  };
  Schedule(300, [&] { InjectMouse(MouseAction::Up, Scr(90, 195), 1); });
  InjectMouse(MouseAction::Down, Scr(90, 195), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], TileRgb(7));  // down arrow, pressed
  EXPECT_EQ(seen[1], TileRgb(7));
  EXPECT_EQ(At(20 + 90, 20 + 195), TileRgb(21));  // released with the cursor over it: hot
}

TEST_F(SkinTest, TheThumbFollowsWithin150PixelsAndSnapsBackOutside) {
  // A horizontal bar 300 long: track 17..283, thumb 26 long, 240 free pixels
  // for 90 positions.
  HWND h = MakeWindow(WS_HSCROLL, 0, 300, 60);
  scroll->InitWnd(h, velt::wtNormal);
  InjectMouse(MouseAction::Down, Scr(30, 51), 1);  // the thumb's middle, grabbed 13 in
  // From 30 to 150 is 120 of the 240 free pixels, half of the 90 positions, hence 45.
  InjectMouse(MouseAction::Move, Scr(150, 51));
  // At 150 pixels from the press the thumb goes back to where the drag began, position 0. At 149,
  // the next move, it follows the cursor again.
  InjectMouse(MouseAction::Move, Scr(150, 51 - 150));  // 150 above the bar: too far
  InjectMouse(MouseAction::Move, Scr(150, 51 - 149));
  InjectMouse(MouseAction::Up, Scr(150, 51), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].code, SB_THUMBTRACK);
  EXPECT_EQ(events[0].pos, 45);
  EXPECT_EQ(events[1].code, SB_THUMBTRACK);
  EXPECT_EQ(events[1].pos, 0);
  EXPECT_EQ(events[2].pos, 45);
  EXPECT_EQ(events[3].code, SB_THUMBPOSITION);
  EXPECT_EQ(events[3].pos, 45);
  EXPECT_EQ(events[4].code, SB_ENDSCROLL);
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 45);

  // Released outside the band: the window keeps the start it was last sent.
  events.clear();
  // The thumb now starts at 17 + 120 = 137, so 150 is 13 pixels into it again and the drag starts
  // from position 45.
  InjectMouse(MouseAction::Down, Scr(150, 51), 1);
  InjectMouse(MouseAction::Move, Scr(200, 51));
  InjectMouse(MouseAction::Move, Scr(200, 51 + 200));
  InjectMouse(MouseAction::Up, Scr(200, 51 + 200), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].pos, 45);
  // The move out of the band has already sent 45 back to the window, and the release adds no final
  // position.
  EXPECT_TRUE(Codes(SB_THUMBPOSITION).empty());
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 45);
}

TEST_F(SkinTest, TheThumbIsDrawnWhereTheCursorTakesIt) {
  auto skin = TestSkin();
  scroll->SetScrollGlyph18(skin.get());
  HWND h = MakeWindow(WS_HSCROLL, 0, 300, 60);
  scroll->InitWnd(h, velt::wtNormal);
  std::vector<std::uint32_t> seen;
  // The position is not taken over here, so the window stays at 0. A thumb found near the cursor
  // was therefore drawn from the drag, not from the scroll position.
  onScroll = [&](HWND, UINT, int code, int) {
    if (code == SB_THUMBTRACK) {
      HDC dc = GetDC(velt::GetSkinSBInfo(h)->HScroll->GetHandle());
      COLORREF c = GetPixel(dc, 150 - 13 + 5, 8);  // inside the thumb drawn at the cursor
      seen.push_back(static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
      ReleaseDC(velt::GetSkinSBInfo(h)->HScroll->GetHandle(), dc);
    }
  };
  InjectMouse(MouseAction::Down, Scr(30, 51), 1);
  InjectMouse(MouseAction::Move, Scr(150, 51));
  // One pixel further, just to cause a second report: its handler sees the thumb as drawn after
  // the first move.
  InjectMouse(MouseAction::Move, Scr(151, 51));
  InjectMouse(MouseAction::Up, Scr(151, 51), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(seen.size(), 2u);
  // After the first move the thumb shows pressed where the cursor holds it.
  EXPECT_EQ(seen[1], TileRgb(16));
}

// ---- The interceptions ---------------------------------------------------------------------------

TEST_F(SkinTest, TrackedPositionsReachTheWindowOnlyWhenItAsksForTheTrackPosition) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtListView);
  // The -1 marks values not read yet. It also tells the handler whether this is the first report,
  // the one during which the queries are made.
  int withTrack = -1, withoutTrack = -1, flatTrack = -1, flatPos = -1, plainPos = -1;
  onScroll = [&](HWND w, UINT, int code, int pos) {
    if (code != SB_THUMBTRACK) return;
    if (withTrack >= 0) {
      SetScrollPos(w, SB_VERT, pos, TRUE_);
      return;
    }
    SCROLLINFO si;
    si.fMask = SIF_POS | SIF_TRACKPOS;
    GetScrollInfo(w, SB_VERT, &si);
    withTrack = si.nTrackPos;
    // The same query without SIF_TRACKPOS, in the middle of the same report: the caller has to get
    // the position the window really has.
    si.fMask = SIF_POS;
    GetScrollInfo(w, SB_VERT, &si);
    withoutTrack = si.nPos;
    si.fMask = SIF_POS | SIF_TRACKPOS;
    FlatSB_GetScrollInfo(w, SB_VERT, &si);
    // The flat variant hands the tracked position over in nPos, not just in nTrackPos.
    flatTrack = si.nPos;
    flatPos = FlatSB_GetScrollPos(w, SB_VERT);
    plainPos = GetScrollPos(w, SB_VERT);
    // Done last, because the reads above must still find the window at 0 to tell the tracked
    // position from its own.
    SetScrollPos(w, SB_VERT, pos, TRUE_);  // a list view takes the tracked position
  };
  InjectMouse(MouseAction::Down, Scr(90, 24), 1);  // the thumb at 0, 17..33
  // 75 of the 150 free pixels, half of the 90 positions: 45.
  InjectMouse(MouseAction::Move, Scr(90, 24 + 75));
  InjectMouse(MouseAction::Up, Scr(90, 24 + 75), 1);
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(withTrack, 45);
  EXPECT_EQ(withoutTrack, 0);  // the true position
  EXPECT_EQ(flatTrack, 45);
  EXPECT_EQ(flatPos, 45);
  EXPECT_EQ(plainPos, 0);
  // Outside the reports the window's own position comes back.
  SetScrollPos(h, SB_VERT, 30, TRUE_);
  SCROLLINFO si;
  si.fMask = SIF_POS | SIF_TRACKPOS;
  FlatSB_GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 30);
  EXPECT_EQ(FlatSB_GetScrollPos(h, SB_VERT), 30);
}

TEST_F(SkinTest, ScrollChangesRepaintThePanelsExceptDuringATrackingLoop) {
  HWND h = MakeWindow(WS_VSCROLL | WS_HSCROLL, 0, 200, 150);
  scroll->InitWnd(h, velt::wtNormal);
  velt::PSkinSBInfo info = velt::GetSkinSBInfo(h);
  HWND vp = info->VScroll->GetHandle(), hp = info->HScroll->GetHandle();
  TRect r;
  using Call = std::function<void()>;
  // The calls take turns between the two bars, yet both panels must be invalid after each one,
  // whichever bar was changed.
  const std::pair<const char*, Call> calls[] = {
      {"SetScrollPos", [&] { SetScrollPos(h, SB_VERT, 5, TRUE_); }},
      {"SetScrollInfo", [&] {
         SCROLLINFO si;
         si.fMask = SIF_POS;
         si.nPos = 7;
         SetScrollInfo(h, SB_HORZ, &si, TRUE_);
       }},
      {"FlatSB_SetScrollPos", [&] { FlatSB_SetScrollPos(h, SB_VERT, 9, TRUE_); }},
      {"FlatSB_SetScrollInfo", [&] {
         SCROLLINFO si;
         si.fMask = SIF_POS;
         si.nPos = 11;
         FlatSB_SetScrollInfo(h, SB_HORZ, &si, TRUE_);
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    HeadlessHost::RunUntilIdle();
    // Both panels start clean, so an update region found after the call comes from that call.
    ASSERT_FALSE(GetUpdateRect(vp, &r, FALSE_));
    ASSERT_FALSE(GetUpdateRect(hp, &r, FALSE_));
    call();
    EXPECT_TRUE(GetUpdateRect(vp, &r, FALSE_));
    EXPECT_TRUE(GetUpdateRect(hp, &r, FALSE_));
  }
  // Inside a tracking loop the panels are left alone; after it they repaint.
  bool invalidatedInLoop = true;
  onScroll = [&](HWND w, UINT, int code, int pos) {
    if (code != SB_THUMBPOSITION) return;
    // Clears what the loop may have invalidated before this point, so the check after SetScrollPos
    // sees the effect of that call alone.
    ValidateRect(vp, nullptr);
    SetScrollPos(w, SB_VERT, pos, TRUE_);
    invalidatedInLoop = GetUpdateRect(vp, &r, FALSE_) != FALSE_;
  };
  HeadlessHost::RunUntilIdle();
  InjectMouse(MouseAction::Down, Scr(190, 128), 1);
  InjectMouse(MouseAction::Up, Scr(190, 128), 1);
  HeadlessHost::RunUntilIdle();
  // The flat call above left the vertical bar at 9, and a click on the arrow adds 1.
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);
  EXPECT_FALSE(invalidatedInLoop);
}

TEST_F(SkinTest, MovingHidingAndShowingTheWindowTakesThePanelsAlong) {
  HWND h = MakeWindow(WS_VSCROLL | WS_HSCROLL, 0, 200, 150);
  scroll->InitWnd(h, velt::wtNormal);
  velt::PSkinSBInfo info = velt::GetSkinSBInfo(h);
  HWND vp = info->VScroll->GetHandle(), hp = info->HScroll->GetHandle();
  // At 220 x 160 the bars start at 220 - 17 = 203 and 160 - 17 = 143, counted from the new corner
  // (50, 40).
  SetWindowPos(h, nullptr, 50, 40, 220, 160, SWP_NOZORDER);
  TRect r;
  GetWindowRect(vp, &r);
  EXPECT_EQ(r, TRect(50 + 203, 40, 50 + 220, 40 + 143));
  GetWindowRect(hp, &r);
  EXPECT_EQ(r, TRect(50, 40 + 143, 50 + 203, 40 + 160));
  // Hides through SetWindowPos; ShowWindow follows below. Both routes have to take the panels
  // along.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_FALSE(IsWindowVisible(vp));
  EXPECT_FALSE(IsWindowVisible(hp));
  ShowWindow(h, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(vp));
  EXPECT_TRUE(IsWindowVisible(hp));
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(vp));
  // A window's resizing through its own WM_SIZE path moves them too.
  ShowWindow(h, SW_SHOW);
  MoveWindow(h, 10, 10, 100, 100, TRUE_);
  GetWindowRect(vp, &r);
  EXPECT_EQ(r, TRect(10 + 83, 10, 10 + 100, 10 + 83));
}

TEST_F(SkinTest, AHiddenWindowKeepsItsPanelsHiddenWhenItMoves) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  // Hidden before it is attached, so the panels must not show at creation either.
  ShowWindow(h, SW_HIDE);
  scroll->InitWnd(h, velt::wtNormal);
  HWND vp = velt::GetSkinSBInfo(h)->VScroll->GetHandle();
  EXPECT_FALSE(IsWindowVisible(vp));
  MoveWindow(h, 30, 30, 100, 180, TRUE_);
  EXPECT_FALSE(IsWindowVisible(vp));
  // Neither moves nor sizes the window, so the panel's place checked below has to reflect the move
  // made while it was hidden.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  EXPECT_TRUE(IsWindowVisible(vp));
  TRect r;
  GetWindowRect(vp, &r);
  EXPECT_EQ(r, TRect(30 + 83, 30, 30 + 100, 30 + 180));
}

TEST_F(SkinTest, PlainWindowsBehaveExactlyAsTheRoutines) {
  // Two twins: one through the intercepted routines, one straight through
  // the routines' own implementations.
  HWND a = MakeWindow(WS_VSCROLL | WS_HSCROLL, 0, 200, 150);
  HWND b = MakeWindow(WS_VSCROLL | WS_HSCROLL, 0, 200, 150);
  // An attached window makes sure the interceptions have a record to look for while they are
  // called for windows that have none.
  scroll->InitWnd(MakeWindow(WS_VSCROLL), velt::wtNormal);  // an attached bystander
  // The routine's own implementation, reached without its table entry and so past the
  // interceptions.
  auto impl = [](int r) { return TableImplementation(r); };
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = 500;
  si.nPage = 50;
  si.nPos = 120;
  // The return values are compared as well as the resulting state, since callers rely on both.
  EXPECT_EQ(SetScrollInfo(a, SB_VERT, &si, TRUE_),
            reinterpret_cast<TSetScrollInfo>(impl(trSetScrollInfo))(b, SB_VERT, &si, TRUE_));
  EXPECT_EQ(SetScrollPos(a, SB_HORZ, 33, TRUE_), reinterpret_cast<TSetScrollPos>(impl(trSetScrollPos))(b, SB_HORZ, 33, TRUE_));
  EXPECT_EQ(FlatSB_SetScrollPos(a, SB_HORZ, 44, TRUE_),
            reinterpret_cast<TSetScrollPos>(impl(trFlatSB_SetScrollPos))(b, SB_HORZ, 44, TRUE_));
  EXPECT_EQ(SetWindowPos(a, nullptr, 5, 6, 180, 140, SWP_NOZORDER),
            reinterpret_cast<TSetWindowPos>(impl(trSetWindowPos))(b, nullptr, 5, 6, 180, 140, SWP_NOZORDER));
  EXPECT_EQ(ShowWindow(a, SW_HIDE), reinterpret_cast<TShowWindow>(impl(trShowWindow))(b, SW_HIDE));
  for (int bar : {SB_HORZ, SB_VERT}) {
    SCROLLINFO x, y;
    x.fMask = y.fMask = SIF_ALL;
    EXPECT_EQ(GetScrollInfo(a, bar, &x), reinterpret_cast<TGetScrollInfo>(impl(trGetScrollInfo))(b, bar, &y));
    EXPECT_EQ(x.nMin, y.nMin);
    EXPECT_EQ(x.nMax, y.nMax);
    EXPECT_EQ(x.nPage, y.nPage);
    EXPECT_EQ(x.nPos, y.nPos);
    EXPECT_EQ(x.nTrackPos, y.nTrackPos);
    EXPECT_EQ(FlatSB_GetScrollPos(a, bar), reinterpret_cast<TFlatSB_GetScrollPos>(impl(trFlatSB_GetScrollPos))(b, bar));
  }
  TRect ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(IsWindowVisible(a), IsWindowVisible(b));
  // Attached windows are recognised by this property, so a plain one must not carry it.
  EXPECT_EQ(GetProp(a, velt::SkinPropName()), nullptr);
  // Nothing was added to the form but the bystander's panels.
  EXPECT_EQ(GetChildWindows(form->GetHandle()).size(), 5u);
}

// ---- Drop-down lists, detaching, lifetimes ---------------------------------------------------------

TEST_F(SkinTest, AnAttachedComboAdoptsItsDropDownListAndTakesItAlongWhenDetached) {
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(250, 20, 120, 24);
  // Thirty items are more than the list shows at once, so it gets a scroll bar for a panel to
  // cover.
  for (int i = 0; i < 30; ++i) combo->GetItems()->Add(u"item " + IntToStr(i));
  HeadlessHost::RunUntilIdle();
  HWND ch = combo->GetHandle();
  scroll->InitWnd(ch, velt::wtNormal);
  // The cursor lies over the attached combo when its list drops. The test of a plain combo puts it
  // over an unattached one, and there the list is not adopted.
  InjectMouse(MouseAction::Move, TPoint(300, 30));
  HeadlessHost::RunUntilIdle();
  combo->SetDroppedDown(true);
  HeadlessHost::RunUntilIdle();
  velt::PSkinSBInfo owner = velt::GetSkinSBInfo(ch);
  ASSERT_NE(owner, nullptr);
  HWND list = owner->ComboWnd;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetClassName(list), u"ComboLBox");
  velt::PSkinSBInfo li = velt::GetSkinSBInfo(list);
  ASSERT_NE(li, nullptr);
  EXPECT_TRUE(li->IsPopupCombo);
  // The list belongs to the library's own manager, not to the one its combo is attached to.
  // Detaching the combo therefore has to clear a record held by another manager.
  EXPECT_EQ(li->Scroll, velt::ProcessWScroll());
  // The list keeps its own procedure; its panel lies over its bar, moved by
  // (-1, +1) and two shorter.
  TRect lr, pr;
  GetWindowRect(list, &lr);
  GetWindowRect(li->VScroll->GetHandle(), &pr);
  TRect bar = velt::GetScrollBarRect(list, 1);
  EXPECT_EQ(pr, TRect(lr.Left + bar.Left - 1, lr.Top + bar.Top + 1, lr.Left + bar.Right - 1, lr.Top + bar.Bottom - 1));
  combo->SetDroppedDown(false);
  // Detaching the combo is the single call made; the list's record has to go with it.
  scroll->UnInitWnd(ch);
  EXPECT_EQ(velt::GetSkinSBInfo(ch), nullptr);
  EXPECT_EQ(velt::GetSkinSBInfo(list), nullptr);
  EXPECT_TRUE(velt::ProcessWScroll()->GetWndList().empty());
}

TEST_F(SkinTest, AnAdoptedListDestroyedWithoutDetachingLeavesNoRecordBehind) {
  HWND owner = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(owner, velt::wtNormal);
  // A plain window carrying the class name of a drop-down list stands in for a real one, so the
  // test decides when it is shown and destroyed.
  HWND list = CreateWindowExW(0, u"ComboLBox", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 300, 0, 80, 100, nullptr,
                              nullptr);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 50;
  si.nPage = 10;
  SetScrollInfo(list, SB_VERT, &si, TRUE_);
  // Puts the cursor over the attached window, as for the real combo, before the list is shown.
  InjectMouse(MouseAction::Move, Scr(50, 50));
  HeadlessHost::RunUntilIdle();
  // Showing the topmost list through SetWindowPos is the moment of adoption.
  SetWindowPos(list, HWND_TOPMOST, 300, 10, 80, 100, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  ASSERT_NE(velt::GetSkinSBInfo(list), nullptr);
  EXPECT_EQ(velt::GetSkinSBInfo(owner)->ComboWnd, list);
  // Its panels are top-level windows in front, and take no activation.
  HWND panel = velt::GetSkinSBInfo(list)->VScroll->GetHandle();
  EXPECT_EQ(GetParent(panel), nullptr);
  EXPECT_TRUE(IsWindowVisible(panel));
  // Showing the panels must leave the form active.
  EXPECT_EQ(GetActiveWindow(), form->GetHandle());
  // The owner stays attached, so nothing has told the library's manager to drop the record.
  DestroyWindow(list);
  // The next adoption clears the record of the list that went away.
  HWND list2 = CreateWindowExW(0, u"ComboLBox", u"", WS_POPUP | WS_VSCROLL, 300, 0, 80, 100, nullptr, nullptr);
  SetWindowPos(list2, HWND_TOPMOST, 300, 10, 80, 100, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Just one record, and it is the new list's: the old one is gone rather than kept beside it.
  ASSERT_EQ(velt::ProcessWScroll()->GetWndList().size(), 1u);
  EXPECT_EQ(velt::ProcessWScroll()->GetWndList()[0]->Wnd, list2);
  scroll->UnInitWnd(owner);
  EXPECT_EQ(velt::GetSkinSBInfo(list2), nullptr);
  DestroyWindow(list2);
}

TEST_F(SkinTest, ADropDownOfAPlainComboIsNotAdopted) {
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->SetStyle(csDropDownList);
  combo->SetBounds(250, 20, 120, 24);
  for (int i = 0; i < 30; ++i) combo->GetItems()->Add(u"item " + IntToStr(i));
  InjectMouse(MouseAction::Move, TPoint(300, 30));
  HeadlessHost::RunUntilIdle();
  combo->SetDroppedDown(true);
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(velt::ProcessWScroll()->GetWndList().empty());
  combo->SetDroppedDown(false);
}

TEST_F(SkinTest, DetachedWindowsKeepTheirStandardBars) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  scroll->UnInitWnd(h);
  scroll->UnInitWnd(h);  // a second time does nothing
  EXPECT_EQ(velt::GetSkinSBInfo(h), nullptr);
  EXPECT_TRUE(scroll->GetWndList().empty());
  // With both panels gone, the window is the form's single child again.
  EXPECT_EQ(GetChildWindows(form->GetHandle()), std::vector<HWND>{h});
  // The window's own bar answers the mouse again.
  InjectMouse(MouseAction::Down, Scr(90, 195), 1);
  InjectMouse(MouseAction::Up, Scr(90, 195), 1);
  HeadlessHost::RunUntilIdle();
  ASSERT_FALSE(events.empty());
  // A skinned bar answers the same click with SB_THUMBPOSITION, so SB_LINEDOWN shows that the
  // standard bar handled it.
  EXPECT_EQ(events[0].code, SB_LINEDOWN);
  // Attaching again works.
  scroll->InitWnd(h, velt::wtNormal);
  EXPECT_NE(velt::GetSkinSBInfo(h), nullptr);
}

TEST_F(SkinTest, DestroyingTheManagerDetachesItsWindows) {
  HWND a = MakeWindow(WS_VSCROLL, 0, 100, 200);
  HWND b = MakeWindow(WS_HSCROLL, WS_EX_CLIENTEDGE);
  scroll->InitWnd(a, velt::wtNormal);
  scroll->InitWnd(b, velt::wtGrid);
  // Leaves the pointer null, so the reset in TearDown does nothing more.
  scroll.reset();
  EXPECT_EQ(velt::GetSkinSBInfo(a), nullptr);
  EXPECT_EQ(velt::GetSkinSBInfo(b), nullptr);
  EXPECT_EQ(GetChildWindows(form->GetHandle()).size(), 2u);
  // Sent directly to the window; exactly one log entry shows that its own procedure is still in
  // place after the detaching.
  SendMessage(a, WM_VSCROLL, SB_LINEDOWN, 0);  // reaches the window's own procedure
  ASSERT_EQ(events.size(), 1u);
}

TEST_F(SkinTest, AWindowDestroyedWhileAttachedTakesItsRecordAlong) {
  HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
  scroll->InitWnd(h, velt::wtNormal);
  DestroyWindow(h);
  EXPECT_TRUE(scroll->GetWndList().empty());
  EXPECT_TRUE(GetChildWindows(form->GetHandle()).empty());
}

// Four ways to pull the ground from under a loop: in each, the first repeat must be the last and
// the capture must end up free.
TEST_F(SkinTest, AHandlerMayDestroyDetachReleaseOrQuitInsideALoop) {
  const char* names[] = {"detach", "destroy", "release the capture", "quit"};
  for (int what = 0; what < 4; ++what) {
    SCOPED_TRACE(names[what]);
    events.clear();
    HWND h = MakeWindow(WS_VSCROLL, 0, 100, 200);
    // A list view sends no closing message, so a single event in the log means the loop stopped
    // right after the handler returned.
    scroll->InitWnd(h, velt::wtListView);
    onScroll = [&](HWND w, UINT, int, int) {
      switch (what) {
        case 0: scroll->UnInitWnd(w); break;
        case 1: DestroyWindow(w); break;
        case 2: ReleaseCapture(); break;
        default: PostQuitMessage(5); break;
      }
    };
    Schedule(450, [&] { InjectMouse(MouseAction::Up, Scr(90, 195), 1); });
    InjectMouse(MouseAction::Down, Scr(90, 195), 1);
    // The application's own loop: a quit the tracking loop met reaches it,
    // with its code.
    MSG m;
    // A quit carries 5, so -1 stays when no quit arrives and the two outcomes can't be confused.
    long quitCode = -1;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quitCode = static_cast<long>(m.wParam);
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    EXPECT_EQ(quitCode, what == 3 ? 5 : -1);
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    // Detaching and destroying remove the record. After a released capture or a quit the window is
    // still attached, but no longer marked as tracking.
    if (what < 2) {
      EXPECT_TRUE(scroll->GetWndList().empty());
    } else {
      EXPECT_FALSE(velt::GetSkinSBInfo(h)->Tracking);
    }
    // Later messages in this round, such as those from destroying the window, must not run the
    // action again.
    onScroll = nullptr;
    // Lets the release scheduled for 450 ms fire now if it is still waiting, so that it can't
    // reach the next round's window.
    HeadlessHost::AdvanceTime(500);
    if (IsWindow(h)) DestroyWindow(h);
  }
}

TEST(VeltScrollUnit, StartUpInterceptsTheNineRoutinesAndShutdownPutsThemBack) {
  HeadlessHost::Use();
  // Starts are counted, so with one already open the stops below would not shut the library down
  // and the checks after them would fail.
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  velt::InitializeVeltScroll();
  velt::InitializeVeltScroll();  // counted
  ASSERT_NE(velt::ProcessWScroll(), nullptr);
  EXPECT_NE(GlobalFindAtomW(velt::SkinPropName()), 0);
  EXPECT_EQ(velt::SkinPropAtom(), GlobalFindAtomW(velt::SkinPropName()));
  for (int r = 0; r < kTableRoutineCount; ++r) {
    ASSERT_NE(velt::ScrollHook(r), nullptr) << r;
    EXPECT_TRUE(velt::ScrollHook(r)->GetHooked()) << r;
    // A hooked entry differs from the routine's own implementation; after the last stop they must
    // be equal again.
    EXPECT_NE(TableEntry(r), TableImplementation(r)) << r;
  }
  velt::FinalizeVeltScroll();
  // Two starts need two stops: after the first one the library still runs.
  EXPECT_NE(velt::ProcessWScroll(), nullptr);
  velt::FinalizeVeltScroll();
  EXPECT_EQ(velt::ProcessWScroll(), nullptr);
  for (int r = 0; r < kTableRoutineCount; ++r) {
    EXPECT_EQ(velt::ScrollHook(r), nullptr) << r;
    EXPECT_EQ(TableEntry(r), TableImplementation(r)) << r;
  }
  EXPECT_NE(GlobalFindAtomW(velt::SkinPropName()), 0);  // the atom stays
  velt::FinalizeVeltScroll();                            // one too many does nothing
}

// A user's interception that lies over the unit's and outlives it.
int gUserCalls = 0;
// Passes its own address, so that the lookup finds the entry beneath it in the chain at the time
// of the call. A stored pointer would go stale when the unit's link below is removed or put back.
BOOL UserGetScrollInfo(HWND h, int bar, SCROLLINFO* si) {
  ++gUserCalls;
  return NextTableEntryAs<TGetScrollInfo>(trGetScrollInfo, &UserGetScrollInfo)(h, bar, si);
}

TEST(VeltScrollUnit, TheUnitStopsAndRestartsUnderAUsersInterception) {
  HeadlessHost::Use();
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  ResetWindowSystem();
  HWND h = CreateWindowExW(0, u"T", u"", WS_POPUP | WS_VSCROLL, 0, 0, 50, 50, nullptr, nullptr);
  SetScrollRange(h, SB_VERT, 0, 100, FALSE_);
  SetScrollPos(h, SB_VERT, 40, FALSE_);
  // Reads through the public routine, so the call passes whatever interceptions are in place, the
  // user's included.
  auto pos = [&] {
    SCROLLINFO si;
    si.fMask = SIF_POS;
    GetScrollInfo(h, SB_VERT, &si);
    return si.nPos;
  };
  gUserCalls = 0;
  // A second round shows that the first left nothing in the table that would upset another start.
  for (int round = 0; round < 2; ++round) {
    velt::InitializeVeltScroll();
    auto user = std::make_unique<velt::THookClass>(true, &plat::GetScrollInfo, &UserGetScrollInfo);
    ASSERT_TRUE(user->GetHooked());
    velt::FinalizeVeltScroll();  // the unit's links come out from under the user's
    EXPECT_EQ(pos(), 40);
    velt::InitializeVeltScroll();  // and go back on top of it
    EXPECT_EQ(pos(), 40);
    // Two reads a round pass through the user's interception, one with the unit stopped and one
    // with it restarted: 2 after the first round, 4 after the second.
    EXPECT_EQ(gUserCalls, 2 * round + 2);
    // The user's link is taken out while the unit is running, the opposite order to the stop
    // above.
    user.reset();
    EXPECT_EQ(pos(), 40);
    velt::FinalizeVeltScroll();
    for (int r = 0; r < kTableRoutineCount; ++r) EXPECT_EQ(TableEntry(r), TableImplementation(r)) << r;
  }
  DestroyWindow(h);
  ResetWindowSystem();
}

TEST(VeltScrollUnit, CallsOnOtherThreadsSurviveTheUnitStartingAndStopping) {
  HeadlessHost::Use();
  if (velt::LibraryStarted()) GTEST_SKIP() << "another test of this process started the library";
  std::atomic<bool> stop{false};
  // Shared with the worker threads, hence atomic. The workers count failures rather than use test
  // macros, and the totals are checked after they have ended.
  std::atomic<long> calls{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      while (!stop) {
        SCROLLINFO si;
        si.fMask = SIF_PAGE;
        si.nPage = 5;
        // A null window must make the call fail and leave the structure alone, whether it goes
        // through an interception or straight to the routine. A changed nPage or a success counts
        // as wrong.
        if (GetScrollInfo(nullptr, SB_VERT, &si) != FALSE_ || si.nPage != 5) ++wrong;
        ++calls;
      }
    });
  // At least 300 starts and stops, and more until the threads have made 1000 calls. The bound of
  // 1000000 ends the loop even if they hardly get to run.
  for (int i = 0; i < 300 || (calls < 1000 && i < 1'000'000); ++i) {
    velt::InitializeVeltScroll();
    // Gives way while the interceptions are installed, so that other threads get a chance to be
    // inside one when it is removed.
    if (i % 8 == 0) std::this_thread::yield();
    velt::FinalizeVeltScroll();
  }
  stop = true;
  // The threads use this function's locals by reference, so they must have ended before the
  // results are read and the locals go away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(calls, 1000);
  for (int r = 0; r < kTableRoutineCount; ++r) EXPECT_EQ(TableEntry(r), TableImplementation(r)) << r;
}

}  // namespace
