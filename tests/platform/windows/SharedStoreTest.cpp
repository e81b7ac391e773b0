// Child windows paint into their top-level window's one pixel store. Each
// row changes a tree of children (shown, hidden, moved, sized, raised,
// shaped, scrolled, destroyed) and lets the windows paint; every pixel of
// the composed top-level window must then be what the window showing there
// painted at that point of its client.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/hosts/HeadlessHost.h"
#include "platform/windows/WinApi.h"
#include "support/SurfacePixel.h"

using namespace plat;

namespace shared_store_test {

constexpr auto Px = test_support::SurfacePixel;

// What a window paints: a checker of 4 x 4 cells in its own colour, moved
// by its scroll offset, so that a pixel carried to the wrong place shows.
struct Look {
  // Tells windows apart in ColourAt. It must not exceed 8: there blue is 255 - 240 = 15, while 9
  // would make it negative and spill into the other channels.
  int Id = 0;
  int OffX = 0, OffY = 0;  // the content point at client (0, 0)
};

// Keyed by window handle. Reading with [] adds a default look for an unknown handle, and the map
// is cleared whenever the window system is reset so that no look outlives its window.
std::map<HWND, Look>& Looks() {
  static std::map<HWND, Look> l;
  return l;
}

// Gives 0xRRGGBB for a client point; it is both what the windows paint and what the tests expect.
// For Id 2 with no offset, point (4, 0) lies in cell (1, 0): red 80, green 48, blue 195. The shift
// rounds down for negative content points too, where a division by 4 would make the cells around
// zero twice as wide.
std::uint32_t ColourAt(const Look& l, int x, int y) {
  const int cx = (x + l.OffX) >> 2, cy = (y + l.OffY) >> 2;
  const int shade = ((cx + cy) & 3) * 48;
  return ((std::uint32_t(40 * l.Id) & 0xFF) << 16) | (std::uint32_t(shade) << 8) | std::uint32_t(255 - 30 * l.Id);
}

// Run once inside the named window's next paint, after BeginPaint.
struct Hook {
  HWND Window = nullptr;
  std::function<void()> Action;
};
// A single hook shared by all windows; the paint that runs it also clears it.
Hook& PaintHook() {
  static Hook k;
  return k;
}

// The window procedure of every window made here. It fills the paint rectangle with the checker of
// the window's current look, after running the hook if one waits for this window.
LRESULT Painter(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Claims the background as erased without drawing, so that only the checker ever gives a window
  // its pixels.
  if (m == WM_ERASEBKGND) return 1;
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (PaintHook().Window == h && PaintHook().Action) {
      // Taken out and cleared before it runs, so that a paint caused by the action itself does not
      // run it again.
      auto act = std::move(PaintHook().Action);
      PaintHook() = {};
      // Runs between BeginPaint and the drawing, so the rest of this paint works with a DC and a
      // rectangle obtained before the change.
      act();
    }
    const Look look = Looks()[h];
    // Rounds down to a multiple of 4, for negative values too: 5 gives 4 and -5 gives -8.
    const auto floor4 = [](int v) { return v >= 0 ? v / 4 * 4 : -((-v + 3) / 4 * 4); };
    // Starts on a cell edge of the content, not of the client. With Top 10 and OffY 3, content row
    // 13 rounds down to 12 and y starts at 9. Each square then lies in one cell, so the colour of
    // its corner holds for all of it. The first squares may begin up to 3 pixels before the
    // rectangle.
    for (int y = floor4(ps.rcPaint.Top + look.OffY) - look.OffY; y < ps.rcPaint.Bottom; y += 4)
      for (int x = floor4(ps.rcPaint.Left + look.OffX) - look.OffX; x < ps.rcPaint.Right; x += 4) {
        const std::uint32_t rgb = ColourAt(look, x, y);
        HBRUSH b = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        TRect cell(x, y, x + 4, y + 4);
        FillRect(dc, &cell, b);
        DeleteObject(b);
      }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// A null parent makes a top-level popup, any other a child; both start visible. The look can be
// stored only once the handle exists, and the tests run the paints after that.
HWND Make(int id, HWND parent, int x, int y, int width, int height) {
  DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
  HWND h = CreateWindowExW(0, u"SharedStoreWindow", u"", style, x, y, width, height, parent, &Painter);
  Looks()[h].Id = id;
  return h;
}

// The window that shows at a screen point inside `parent`'s client.
HWND ShowingAt(HWND parent, TPoint pt) {
  // Walks the children from the front to the back, so the first one that contains the point wins,
  // and then looks among its own children. A child is searched only at points inside its parent,
  // so parts reaching out of the parent never count. If no child matches, the parent itself shows.
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    TRect wr;
    GetWindowRect(c, &wr);
    if (pt.X < wr.Left || pt.X >= wr.Right || pt.Y < wr.Top || pt.Y >= wr.Bottom) continue;
    // A shaped window shows only inside its region, which is measured from the window's own
    // corner. Outside it the search goes on to the windows behind.
    if (HasWindowRegion(c)) {
      // GetWindowRgn copies into a region that must already exist, so an empty one is made for it
      // and deleted here.
      HRGN r = CreateRectRgn(0, 0, 0, 0);
      GetWindowRgn(c, r);
      const bool in = PtInRegion(r, pt.X - wr.Left, pt.Y - wr.Top);
      DeleteObject(r);
      if (!in) continue;
    }
    return ShowingAt(c, pt);
  }
  return parent;
}

// Plain handles: a row may destroy a window and leave its handle here, so later use must ask
// IsWindow first.
struct Tree {
  HWND Top, A, B, Panel, G1, G2;
};

// A top-level window at the screen's origin with two overlapping children
// (B in front of A) and a panel whose two children overlap and reach out of
// it.
Tree MakeTree() {
  // In client coordinates of Top, A and B overlap at x 80 to 140, y 60 to 110, and Panel crosses B
  // at x 170 to 200. G2 spans x 40 to 130 in a panel 110 wide, so its last 20 columns are cut off.
  // Several rows below rely on these overlaps.
  Tree t;
  t.Top = Make(1, nullptr, 0, 0, 300, 200);
  t.A = Make(2, t.Top, 20, 20, 120, 90);
  t.B = Make(3, t.Top, 80, 60, 120, 90);
  t.Panel = Make(4, t.Top, 170, 10, 110, 150);
  t.G1 = Make(5, t.Panel, 10, 10, 60, 60);
  t.G2 = Make(6, t.Panel, 40, 50, 90, 80);
  return t;
}

class SharedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    ResetWindowSystem();
    Looks().clear();
  }
  void TearDown() override {
    ResetWindowSystem();
    Looks().clear();
  }
};

void DrawLook(HWND h, HDC dc);

// Hides `Hidden`, draws a new look on `Drawn` through GetDC while it does
// not show, then shows `Hidden` again.
void DrawnOnWhileHidden(HWND Hidden, HWND Drawn) {
  ShowWindow(Hidden, SW_HIDE);
  HeadlessHost::RunUntilIdle();
  // The new Id changes every colour of the window, so pixels kept from before the hide would show
  // up as wrong.
  Looks()[Drawn].Id = 7;
  HDC dc = GetDC(Drawn);
  // The drawing must not land on the windows that show there now, and once the window shows again
  // it must have the new look.
  DrawLook(Drawn, dc);
  ReleaseDC(Drawn, dc);
  ShowWindow(Hidden, SW_SHOWNA);
}

// Moving the content right by dx means client x 0 now shows content further left, so the offset
// falls: with dx 13 it goes from 0 to -13, and client x 13 shows content 0. The offset is changed
// first so that the paint of the uncovered strip already uses it. With SW_SCROLLCHILDREN the child
// windows move too but keep their own offsets.
void Scroll(HWND h, int dx, int dy, UINT flags) {
  Looks()[h].OffX -= dx;
  Looks()[h].OffY -= dy;
  ScrollWindowEx(h, dx, dy, nullptr, nullptr, nullptr, nullptr, flags | SW_INVALIDATE);
}

TEST_F(SharedStoreTest, ComposedPixelsAreWhatTheShowingWindowPainted) {
  struct Row {
    // Shown in the trace when a row fails, since all rows run in one test.
    const char* Name;
    std::function<void(const Tree&)> Steps;
  };
  const Row rows[] = {
      {"as made", [](const Tree&) {}},
      {"front child hidden", [](const Tree& t) { ShowWindow(t.B, SW_HIDE); }},
      {"front child hidden and shown",
       [](const Tree& t) {
         ShowWindow(t.B, SW_HIDE);
         // Lets the windows behind paint the uncovered place first; without it the hide and the
         // show would follow each other with no paint between.
         HeadlessHost::RunUntilIdle();
         ShowWindow(t.B, SW_SHOWNA);
       }},
      {"panel hidden and shown with its children",
       [](const Tree& t) {
         ShowWindow(t.Panel, SW_HIDE);
         HeadlessHost::RunUntilIdle();
         ShowWindow(t.Panel, SW_SHOWNA);
       }},
      {"back child moved over the front one",
       [](const Tree& t) { SetWindowPos(t.A, nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"front child moved partly out of the parent",
       [](const Tree& t) { SetWindowPos(t.B, nullptr, -30, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"moved out and back in",
       [](const Tree& t) {
         // Only 50 by 30 pixels of B stay inside the 300 by 200 client here. The rest is cut off
         // and must be right again after the move back.
         SetWindowPos(t.B, nullptr, 250, 170, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         HeadlessHost::RunUntilIdle();
         SetWindowPos(t.B, nullptr, 70, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"panel moved with its children",
       [](const Tree& t) {
         SetWindowPos(t.Panel, nullptr, 100, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"moved without its pixels",
       [](const Tree& t) {
         // With SWP_NOCOPYBITS the old pixels are not carried along, so the panel and its children
         // must paint anew at the new place.
         SetWindowPos(t.Panel, nullptr, 120, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
       }},
      {"front child made smaller, back one larger",
       [](const Tree& t) {
         // Shrinking B uncovers parts of A and Top, while A grows behind B and the panel and must
         // not paint over them.
         SetWindowPos(t.B, nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         SetWindowPos(t.A, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"back child raised", [](const Tree& t) { BringWindowToTop(t.A); }},
      {"grandchild sent to the back",
       [](const Tree& t) {
         // SWP_NOZORDER is left out here, as it would make the call ignore HWND_BOTTOM.
         SetWindowPos(t.G2, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"front child shaped and unshaped",
       [](const Tree& t) {
         // SetWindowRgn takes over the region, so the caller does not delete it. A null region, as
         // used below, makes the window rectangular again.
         SetWindowRgn(t.B, CreateEllipticRgn(0, 0, 120, 90), TRUE_);
         HeadlessHost::RunUntilIdle();
         SetWindowRgn(t.G2, CreateEllipticRgn(10, 10, 80, 70), TRUE_);
         HeadlessHost::RunUntilIdle();
         SetWindowRgn(t.B, nullptr, TRUE_);
       }},
      {"front child destroyed", [](const Tree& t) { DestroyWindow(t.B); }},
      {"top scrolled with its children", [](const Tree& t) { Scroll(t.Top, 13, -7, SW_SCROLLCHILDREN); }},
      {"top scrolled under its children", [](const Tree& t) { Scroll(t.Top, -9, 11, 0); }},
      {"panel scrolled with its children", [](const Tree& t) { Scroll(t.Panel, -6, 17, SW_SCROLLCHILDREN); }},
      {"covered child scrolled", [](const Tree& t) { Scroll(t.A, 21, 15, 0); }},
      {"top made smaller and larger",
       [](const Tree& t) {
         SetWindowPos(t.Top, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         // Paints at the small size first, so the area beyond 150 by 100 has to be filled anew
         // when the window grows.
         HeadlessHost::RunUntilIdle();
         SetWindowPos(t.Top, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"child moved to the panel",
       [](const Tree& t) {
         SetParent(t.A, t.Panel);
         // The position now counts from the panel's client. A is 120 wide at x 5, so the panel's
         // 110 cut it off on the right.
         SetWindowPos(t.A, nullptr, 5, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"nested four deep, each level moved",
       [](const Tree& t) {
         // Ids 7 and 8 are free in the tree and still within what ColourAt can take. The inner
         // window is wider than its parent, so clipping applies at this depth too.
         HWND h1 = Make(7, t.G2, 10, 10, 60, 50);
         HWND h2 = Make(8, h1, 5, 5, 70, 30);
         HeadlessHost::RunUntilIdle();
         SetWindowPos(h2, nullptr, 20, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         SetWindowPos(h1, nullptr, -15, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         HeadlessHost::RunUntilIdle();
         SetWindowPos(t.G2, nullptr, 5, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         // No paint runs between this move and the one before, so what the first left unpainted
         // must still be painted after the second.
         SetWindowPos(t.Panel, nullptr, 60, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
      {"nested four deep, scrolled with its children while covered",
       [](const Tree& t) {
         HWND h1 = Make(7, t.G2, 10, 10, 60, 50);
         Make(8, h1, 5, 5, 70, 30);
         SetWindowPos(t.Panel, nullptr, 60, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         HeadlessHost::RunUntilIdle();
         // B now covers part of the panel, so the scrolls that follow must not carry B's pixels
         // along as if they were the panel's.
         BringWindowToTop(t.B);
         HeadlessHost::RunUntilIdle();
         Scroll(t.G2, 7, -9, SW_SCROLLCHILDREN);
         HeadlessHost::RunUntilIdle();
         Scroll(t.Panel, -11, 6, SW_SCROLLCHILDREN);
       }},
      {"partly covered panel scrolled with its children",
       [](const Tree& t) {
         // Covers the panel at x 170 to 200, y 60 to 150. Pixels that scroll out from under B
         // cannot be copied and have to be painted.
         BringWindowToTop(t.B);
         HeadlessHost::RunUntilIdle();
         Scroll(t.Panel, 7, -9, SW_SCROLLCHILDREN);
       }},
      {"hidden, moved, shown",
       [](const Tree& t) {
         ShowWindow(t.A, SW_HIDE);
         // Moved while hidden and with no paint in between, so the window must appear at the new
         // place and leave nothing at the old one.
         SetWindowPos(t.A, nullptr, 150, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         ShowWindow(t.A, SW_SHOWNA);
       }},
      {"drawn on while hidden, then shown", [](const Tree& t) { DrawnOnWhileHidden(t.A, t.A); }},
      {"parent hidden, child drawn on, parent shown", [](const Tree& t) { DrawnOnWhileHidden(t.Panel, t.G1); }},
      {"shaped front child moved over a shaped back one",
       [](const Tree& t) {
         SetWindowRgn(t.A, CreateEllipticRgn(0, 0, 120, 90), TRUE_);
         // The corners outside B's ellipse must show A, and where A's ellipse ends too, Top.
         SetWindowRgn(t.B, CreateEllipticRgn(10, 0, 120, 80), TRUE_);
         HeadlessHost::RunUntilIdle();
         SetWindowPos(t.B, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    Looks().clear();
    const Tree t = MakeTree();
    // The whole tree is painted once before the steps, so that a step meets existing pixels which
    // it may carry, cover or lose.
    HeadlessHost::RunUntilIdle();
    row.Steps(t);
    HeadlessHost::RunUntilIdle();
    cairo_surface_t* composed = ComposeWindow(t.Top);
    ASSERT_TRUE(composed);
    TRect top;
    GetClientRect(t.Top, &top);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < top.Bottom; ++y)
      for (int x = 0; x < top.Right; ++x) {
        // Top sits at the screen's origin, so the same x and y serve as surface, client and screen
        // point.
        HWND showing = ShowingAt(t.Top, TPoint(x, y));
        TPoint c(x, y);
        // The expected colour depends on the point in the showing window's own client, so it does
        // not change when the window merely moves.
        ScreenToClient(showing, &c);
        const std::uint32_t want = ColourAt(Looks()[showing], c.X, c.Y);
        // The count goes up only for a wrong pixel, and the text is built only for the first one.
        if (Px(composed, x, y) != want && wrong++ == 0)
          first = "at " + std::to_string(x) + "," + std::to_string(y) + " window " +
                  std::to_string(Looks()[showing].Id);
      }
    EXPECT_EQ(wrong, 0) << first;
    // The composed surface belongs to the test and is released here, while the store fetched below
    // is only looked at.
    cairo_surface_destroy(composed);
    // The children drew into the top-level window's store: none holds
    // pixels of its own.
    cairo_surface_t* store = GetWindowSurface(t.Top);
    // The bytes of the store run from begin to begin plus stride times height. A child that shares
    // the store must have its first pixel at an address in that range.
    const unsigned char* begin = cairo_image_surface_get_data(store);
    const unsigned char* end = begin + std::ptrdiff_t(cairo_image_surface_get_stride(store)) *
                                           cairo_image_surface_get_height(store);
    for (HWND k : {t.A, t.G1}) {
      // A row may have destroyed or hidden the window, or hidden its parent, which makes
      // IsWindowVisible false as well.
      if (!IsWindow(k) || !IsWindowVisible(k)) continue;
      TRect wr;
      GetWindowRect(k, &wr);
      // The first pixel of a window that starts left of or above the client has no place in the
      // store, so only windows wholly inside are checked.
      if (wr.Left < 0 || wr.Top < 0 || wr.Right > top.Right || wr.Bottom > top.Bottom) continue;
      const unsigned char* at = cairo_image_surface_get_data(GetWindowSurface(k));
      EXPECT_TRUE(at >= begin && at < end) << "a child with a store of its own";
    }
  }
}


// Draws the window's look over its whole client through `dc`.
void DrawLook(HWND h, HDC dc) {
  // Paints the same cells as Painter but without a paint message, over the whole client, so
  // clipping is left entirely to the DC.
  const Look look = Looks()[h];
  TRect cr;
  GetClientRect(h, &cr);
  // Starts at or just before the client's edge on a content cell: OffY 5 gives -1, which is
  // content row 4, and OffY -7 gives -1 as well, content row -8.
  for (int y = -(look.OffY & 3); y < cr.Bottom; y += 4)
    for (int x = -(look.OffX & 3); x < cr.Right; x += 4) {
      const std::uint32_t rgb = ColourAt(look, x, y);
      HBRUSH b = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
      TRect cell(x, y, x + 4, y + 4);
      FillRect(dc, &cell, b);
      DeleteObject(b);
    }
}

// Every pixel of the composed top-level window is what the window showing
// there painted; the first wrong one is named.
void ExpectComposed(HWND top) {
  cairo_surface_t* composed = ComposeWindow(top);
  // A failure here leaves only this helper; the calling test goes on with its next row.
  ASSERT_TRUE(composed);
  TRect tr;
  GetClientRect(top, &tr);
  int wrong = 0;
  std::string first;
  for (int y = 0; y < tr.Bottom; ++y)
    for (int x = 0; x < tr.Right; ++x) {
      HWND showing = ShowingAt(top, TPoint(x, y));
      TPoint c(x, y);
      ScreenToClient(showing, &c);
      const std::uint32_t want = ColourAt(Looks()[showing], c.X, c.Y);
      if (Px(composed, x, y) != want && wrong++ == 0)
        first = "at " + std::to_string(x) + "," + std::to_string(y) + " window " + std::to_string(Looks()[showing].Id);
    }
  EXPECT_EQ(wrong, 0) << first;
  cairo_surface_destroy(composed);
}

// A window DC taken out and kept while the windows change: what is drawn
// through it afterwards lands where the window shows now, never where it
// was nor on other windows; one of a destroyed window draws nothing.
TEST_F(SharedStoreTest, AWindowDCKeptAcrossChangesDrawsWhereTheWindowShowsNow) {
  struct Row {
    const char* Name;
    // Picks the window whose DC is kept, as the tree is made anew for each row.
    std::function<HWND(const Tree&)> Target;
    std::function<void(const Tree&)> Change;
    bool NewLook;  // the window takes a new look drawn only through the kept DC
  };
  const Row rows[] = {
      {"nothing changed", [](const Tree& t) { return t.A; }, [](const Tree&) {}, true},
      {"covered child drawn on, then uncovered", [](const Tree& t) { return t.A; },
       [](const Tree& t) {
         Looks()[t.A].Id = 7;  // what shows once uncovered is painted anew
         ShowWindow(t.B, SW_HIDE);
       },
       true},
      {"child moved", [](const Tree& t) { return t.A; },
       [](const Tree& t) { SetWindowPos(t.A, nullptr, 10, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
       true},
      {"front child moved onto the one drawn on", [](const Tree& t) { return t.A; },
       [](const Tree& t) { SetWindowPos(t.B, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); },
       false},
      {"parent of a grandchild moved", [](const Tree& t) { return t.G1; },
       [](const Tree& t) {
         // G1 keeps its place within the panel; only its parent moves, and the kept DC must follow
         // that too.
         SetWindowPos(t.Panel, nullptr, 100, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       true},
      {"child made smaller", [](const Tree& t) { return t.B; },
       [](const Tree& t) { SetWindowPos(t.B, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
       true},
      {"top-level made larger", [](const Tree& t) { return t.A; },
       [](const Tree& t) {
         // After Top grows past its first 300 by 200, drawing through the child's DC must still
         // reach the pixels that are composed.
         SetWindowPos(t.Top, nullptr, 0, 0, 340, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       true},
      {"child destroyed", [](const Tree& t) { return t.B; },
       [](const Tree& t) { DestroyWindow(t.B); }, false},
      {"child moved to the panel", [](const Tree& t) { return t.A; },
       [](const Tree& t) {
         SetParent(t.A, t.Panel);
         SetWindowPos(t.A, nullptr, 5, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    Looks().clear();
    const Tree t = MakeTree();
    HeadlessHost::RunUntilIdle();
    const HWND target = row.Target(t);
    // Taken before the change and released only after the drawing, so it spans the change and the
    // paints that follow.
    HDC dc = GetDC(target);
    ASSERT_TRUE(dc);
    row.Change(t);
    HeadlessHost::RunUntilIdle();
    // Set after the paints have run, so in most rows the new colours can come only from the kept
    // DC. Rows without a new look repeat the old one and show whether the drawing spills onto
    // other windows.
    if (row.NewLook) Looks()[target].Id = 7;
    // Drawn through the kept DC; a window that no longer lives draws the
    // look of none of the windows.
    if (!IsWindow(target)) Looks()[target].Id = 8;
    DrawLook(target, dc);
    ReleaseDC(target, dc);
    HeadlessHost::RunUntilIdle();
    ExpectComposed(t.Top);
  }
}

// Windows moved, sized, hidden, destroyed or re-parented from inside a
// paint, their own or their parent's: once all is painted every pixel is
// the showing window's.
TEST_F(SharedStoreTest, ChangesMadeInsideAPaintEndComposedRight) {
  struct Row {
    const char* Name;
    bool InParent;  // the change is made in the parent's paint, else in the child's own
    std::function<void(const Tree&)> Change;
  };
  const Row rows[] = {
      {"moved in its own paint", false,
       [](const Tree& t) { SetWindowPos(t.A, nullptr, 40, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"sized in its own paint", false,
       [](const Tree& t) { SetWindowPos(t.A, nullptr, 0, 0, 60, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"hidden in its own paint", false, [](const Tree& t) { ShowWindow(t.A, SW_HIDE); }},
      {"raised in its own paint", false, [](const Tree& t) { BringWindowToTop(t.A); }},
      {"moved in its parent's paint", true,
       [](const Tree& t) { SetWindowPos(t.A, nullptr, 40, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"destroyed in its parent's paint", true, [](const Tree& t) { DestroyWindow(t.A); }},
      {"re-parented in its parent's paint", true,
       [](const Tree& t) {
         SetParent(t.A, t.Panel);
         SetWindowPos(t.A, nullptr, 5, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ResetWindowSystem();
    Looks().clear();
    const Tree t = MakeTree();
    HeadlessHost::RunUntilIdle();
    // Set only after the first paints are done, so the change happens in the repaint asked for
    // below. The action refers to this row and tree by reference and must not outlive this pass of
    // the loop.
    PaintHook() = {row.InParent ? t.Top : t.A, [&] { row.Change(t); }};
    // Nothing is waiting to be painted at this point, so the invalidation is what brings the paint
    // that runs the hook.
    InvalidateRect(row.InParent ? t.Top : t.A, nullptr, FALSE_);
    HeadlessHost::RunUntilIdle();
    // Drops an action that no paint has taken, so it cannot run in a later row.
    PaintHook() = {};
    ExpectComposed(t.Top);
  }
}

}  // namespace shared_store_test
