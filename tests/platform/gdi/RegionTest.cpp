/*
 * Checks regions and clipping by comparing pixels, boxes and return kinds with values worked out
 * by hand or built a slower way. Region tests combine rectangles, paths and pixel patterns, then
 * probe the result through handles or, in the last test, through the region class itself. Clipping
 * tests set a clip on a small image, fill more than the clip covers and read back which pixels
 * took the colour. Clip state belongs to the DC, so the order of selecting, saving and restoring
 * decides what a later fill reaches.
 */
#include <gtest/gtest.h>

#include "GdiTestUtil.h"
#include "platform/gdi/GdiRegion.h"

using namespace plat;
using namespace gditest;

namespace {
// Owns one region handle and deletes it at scope end, so a handle returned by a call such as
// PathToRegion can be wrapped at once. The conversion lets it stand wherever an HRGN is expected.
struct Rgn {
  HRGN h;
  explicit Rgn(HRGN r) : h(r) {}
  Rgn(int l, int t, int r, int b) : h(CreateRectRgn(l, t, r, b)) {}
  ~Rgn() { DeleteObject(h); }
  operator HRGN() const { return h; }
};
}  // namespace

TEST(Regions, CombineGivesTheRightPixelsAndKinds) {
  // The two 100-pixel squares share 5 by 5 = 25 pixels, which gives the counts below: union 100 +
  // 100 - 25 = 175, exclusive or 175 - 25 = 150, difference 100 - 25 = 75. Though empty, d has to
  // exist already, because CombineRgn writes into a region it is given.
  Rgn a(0, 0, 10, 10), b(5, 5, 15, 15), d(0, 0, 0, 0);
  struct Case {
    int mode;
    int kind;
    int pixels;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, 25, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, 175, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, 150, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, 75, {2, 7}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, 100, {9, 9}, {10, 10}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    int n = 0;
    // The scan runs from -1 to 15, one pixel beyond the union on each side, so a region grown by a
    // pixel would change the count.
    for (int y = -1; y < 16; ++y)
      for (int x = -1; x < 16; ++x) n += PtInRegion(d, x, y);
    EXPECT_EQ(n, c.pixels) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.X, c.in.Y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.X, c.out.Y)) << c.mode;
  }
  Rgn far(20, 20, 30, 30);
  // An empty result is a success with its own kind, distinct from ERROR_REGION.
  EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
  RECT box;
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  // Unions that make a rectangle again are simple and equal to that rectangle.
  Rgn left(0, 0, 5, 10), right(5, 0, 10, 10);
  EXPECT_EQ(CombineRgn(d, left, right, RGN_OR), SIMPLEREGION);
  EXPECT_TRUE(EqualRgn(d, a));
  EXPECT_EQ(OffsetRgn(d, 3, 4), SIMPLEREGION);
  EXPECT_EQ(GetRgnBox(d, &box), SIMPLEREGION);
  EXPECT_EQ(box, RECT(3, 4, 13, 14));
  // Right and bottom edges are exclusive: the region ends at (13, 14), so probe shares just the
  // pixel (12, 13) with it, while miss starts at the excluded corner and shares none.
  RECT probe(12, 13, 20, 20), miss(13, 14, 20, 20);
  EXPECT_TRUE(RectInRegion(d, &probe));
  EXPECT_FALSE(RectInRegion(d, &miss));
}

TEST(Regions, BadHandlesFailInsteadOfCrashing) {
  Rgn d(0, 0, 1, 1);
  // The handle is deleted first so that the calls below get a stale one rather than null.
  HRGN r = CreateRectRgn(0, 0, 1, 1);
  DeleteObject(r);
  EXPECT_EQ(CombineRgn(d, r, d, RGN_OR), ERROR_REGION);
  EXPECT_FALSE(DeleteObject(r));
  EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
  EXPECT_EQ(FillRect(nullptr, nullptr, nullptr), 0);
}

TEST(Regions, PathToRegionOfColumnRuns) {
  // Closed figures of one-pixel-wide runs, as a bitmap is turned into a region.
  ImageDC dc(10, 10);
  BeginPath(dc);
  // Traces one column: down at x, across to x + 1, back up and closed. The end row is exclusive,
  // so figure(2, 1, 4) covers column 2 in rows 1 to 3.
  auto figure = [&](int x, int y0, int y1) {
    MoveToEx(dc, x, y0, nullptr);
    LineTo(dc, x, y1);
    LineTo(dc, x + 1, y1);
    LineTo(dc, x + 1, y0);
    CloseFigure(dc);
  };
  figure(2, 1, 4);
  figure(3, 1, 4);
  figure(5, 0, 10);
  EndPath(dc);
  Rgn r(PathToRegion(dc));
  ASSERT_NE(r.h, nullptr);
  // The columns at 2 and 3 touch and have the same rows, so they are expected as one rectangle, 2
  // to 4 across.
  Rgn expect(2, 1, 4, 4), col(5, 0, 6, 10);
  CombineRgn(expect, expect, col, RGN_OR);
  EXPECT_TRUE(EqualRgn(r, expect));
  EXPECT_EQ(dc.CountNot(kWhite), 0);  // recording a path draws nothing
}

TEST(Clipping, GetClipRgnAnswersOneOrZeroAndCopies) {
  ImageDC dc(50, 50);
  Rgn got(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, got), 0);
  {
    Rgn clip(10, 10, 20, 20);
    SelectClipRgn(dc, clip);
    SetRectRgn(clip, 0, 0, 1, 1);  // the DC keeps its own copy
  }
  // The region selected above has been altered and then deleted by now, so the answer can come
  // only from the DC's own copy.
  EXPECT_EQ(GetClipRgn(dc, got), 1);
  Rgn expect(10, 10, 20, 20);
  EXPECT_TRUE(EqualRgn(got, expect));
  HBRUSH br = CreateSolidBrush(kRed);
  RECT all(0, 0, 50, 50);
  FillRect(dc, &all, br);
  EXPECT_EQ(dc.InkBox(kWhite), RECT(10, 10, 20, 20));
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, RECT(10, 10, 20, 20));
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipRgn(dc, got), 0);
  DeleteObject(br);
}

TEST(Clipping, SaveAndRestoreBringBackTheClip) {
  ImageDC dc(50, 50);
  // Save the caller's clip (none), clip, draw, restore: as every painter does.
  Rgn saved(0, 0, 0, 0);
  bool had = GetClipRgn(dc, saved) == 1;
  EXPECT_FALSE(had);
  int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  IntersectClipRect(dc, 5, 5, 25, 25);
  ExcludeClipRect(dc, 10, 10, 15, 15);
  SetTextColor(dc, kBlue);
  SetWindowOrgEx(dc, 3, 3, nullptr);
  // The second level saves the clip with its hole, the blue text and the moved origin, so dropping
  // the clip next must be undone by the relative restore.
  EXPECT_EQ(SaveDC(dc), 2);
  SelectClipRgn(dc, nullptr);
  HBRUSH br = CreateSolidBrush(kRed);
  EXPECT_TRUE(RestoreDC(dc, -1));  // back to level 1's state
  RECT all(0, 0, 60, 60);
  FillRect(dc, &all, br);
  // The clip was set before the window origin moved and stays at its device position. The fill is
  // shifted by -3 to device -3 to 57, which still covers the image, so the ink box shows the clip
  // alone.
  EXPECT_EQ(dc.InkBox(kWhite), RECT(5, 5, 25, 25));
  EXPECT_EQ(dc.At(12, 12), kWhite);  // excluded
  EXPECT_TRUE(RestoreDC(dc, level));
  EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
  EXPECT_EQ(GetTextColor(dc), kBlack);
  POINT org;
  GetWindowOrgEx(dc, &org);
  EXPECT_EQ(org, POINT(0, 0));
  EXPECT_EQ(GetClipRgn(dc, saved), 0);
  FillRect(dc, &all, br);
  // With clip and origin both restored, the fill reaches every pixel, the formerly excluded hole
  // included.
  EXPECT_EQ(dc.CountNot(kRed), 0);
  DeleteObject(br);
}

TEST(Clipping, ClipRegionsAreInDeviceCoordinates) {
  ImageDC dc(40, 40);
  SetViewportOrgEx(dc, 10, 10, nullptr);
  IntersectClipRect(dc, 0, 0, 5, 5);  // logical: device 10..15
  Rgn got(0, 0, 0, 0);
  GetClipRgn(dc, got);
  RECT box;
  GetRgnBox(got, &box);
  // GetClipRgn reports device coordinates, whereas GetClipBox below reports the same clip in
  // logical ones: device 10 to 15 less the origin of 10 is 0 to 5.
  EXPECT_EQ(box, RECT(10, 10, 15, 15));
  GetClipBox(dc, &box);
  EXPECT_EQ(box, RECT(0, 0, 5, 5));
  Rgn sel(0, 0, 5, 5);
  SelectClipRgn(dc, sel);  // taken as device coordinates
  HBRUSH br = CreateSolidBrush(kRed);
  // Logical -10 to 30 is device 0 to 40, the whole image, so only the selected region limits the
  // ink.
  RECT all(-10, -10, 30, 30);
  FillRect(dc, &all, br);
  DeleteObject(br);
  EXPECT_EQ(dc.InkBox(kWhite), RECT(0, 0, 5, 5));
}

TEST(Regions, RegionFromPixelsEqualsItsRunsCombinedOneByOne) {
  // A pattern with holes, rows of several runs and empty rows.
  auto inside = [](int x, int y) { return y % 5 != 3 && ((x * 7 + y * 3) % 11 < 6 || x == 0); };
  const POINT origin{-3, 4};
  Rgn fast(CreateRegionFromPixels(23, 17, origin, inside));
  Rgn slow(0, 0, 0, 0);
  Rgn run(0, 0, 0, 0);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x)
      if (inside(x, y)) {
        // Pixel (x, y) of the pattern lands at the origin plus (x, y), so pixel (0, 0) becomes
        // (-3, 4).
        SetRectRgn(run, origin.X + x, origin.Y + y, origin.X + x + 1, origin.Y + y + 1);
        CombineRgn(slow, slow, run, RGN_OR);
      }
  EXPECT_TRUE(EqualRgn(fast, slow));
  EXPECT_TRUE(PtInRegion(fast, -3, 4));
  EXPECT_FALSE(PtInRegion(fast, 0, 7));  // row 3 is empty
  Rgn none(CreateRegionFromPixels(10, 10, POINT(0, 0), [](int, int) { return false; }));
  RECT box;
  EXPECT_EQ(GetRgnBox(none, &box), NULLREGION);
  // Each run is a row, a start and an exclusive end, given here out of row order. Row 2 joins 5 to
  // 9 and 8 to 12 into 5 to 12, and the box spans 1 to 12 across and rows 0 to 2.
  Rgn runs(CreateRegionFromRuns({{2, 5, 9}, {0, 1, 3}, {2, 8, 12}, {1, 4, 4}}));
  EXPECT_EQ(GetRgnBox(runs, &box), COMPLEXREGION);
  EXPECT_EQ(box, RECT(1, 0, 12, 3));
  EXPECT_TRUE(PtInRegion(runs, 11, 2)) << "overlapping runs of a row join";
  EXPECT_FALSE(PtInRegion(runs, 4, 1)) << "an empty run adds nothing";
}

TEST(Clipping, ADCSaverBringsBackTheClipAndTheSelectedObjects) {
  ImageDC dc(40, 40);
  HPEN canvasPen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH canvasBrush = CreateSolidBrush(kBlue);
  SelectObject(dc, canvasPen);
  SelectObject(dc, canvasBrush);
  IntersectClipRect(dc, 0, 0, 30, 30);
  HPEN ownPen = CreatePen(PS_DASH, 1, kBlack);
  try {
    DCSaver keep(dc);
    SelectObject(dc, ownPen);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, 5, 5, 10, 10);
    // Leaving by an exception checks that the saver restores during unwinding, not just at a
    // normal end of scope.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), canvasPen);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), canvasBrush);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, RECT(0, 0, 30, 30));
  EXPECT_TRUE(DeleteObject(ownPen)) << "deselected again";
  // Without a clip region before, none after.
  SelectClipRgn(dc, nullptr);
  {
    DCSaver keep(dc);
    IntersectClipRect(dc, 5, 5, 10, 10);
  }
  Rgn probe(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  // A pen its owner deleted meanwhile stays replaced.
  HPEN replacement = CreatePen(PS_SOLID, 1, kBlue);
  {
    DCSaver keep(dc);
    SelectObject(dc, replacement);
    // The pen the saver remembers is gone before its scope ends, so there is nothing valid to
    // select back.
    DeleteObject(canvasPen);
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), replacement);
  // Stock objects go in first so that the pen and brush are no longer selected when they are
  // deleted.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(replacement);
  DeleteObject(canvasBrush);
}

// Whether a region holds every pixel of a rectangle: across bands, spans
// that meet it only in part, gaps between bands and empty rectangles.
TEST(Regions, ContainsRectAcrossBandsAndSpans) {
  // Two bands of different width: columns 0 to 9 in the upper ten rows, 0 to 19 in the lower ten.
  // A box 10 wide fits through both, but one 11 wide misses column 10 in the upper band.
  gdi::Region two = gdi::Region::Combine(gdi::Region(TRect(0, 0, 10, 10)), gdi::Region(TRect(0, 10, 20, 20)),
                                         gdi::Region::Or);
  // Row 5 belongs to neither part, so a box over rows 4 to 6 fails although both its ends are
  // covered.
  gdi::Region gap = gdi::Region::Combine(gdi::Region(TRect(0, 0, 10, 5)), gdi::Region(TRect(0, 6, 10, 10)),
                                         gdi::Region::Or);
  // Here column 4 is missing, which splits each row into two spans.
  gdi::Region split = gdi::Region::Combine(gdi::Region(TRect(0, 0, 4, 10)), gdi::Region(TRect(5, 0, 10, 10)),
                                           gdi::Region::Or);
  // An empty box counts as contained wherever it lies: {3, 3, 3, 30} has no width and passes
  // although it reaches below row 20.
  struct Case {
    const gdi::Region* R;
    TRect Box;
    bool In;
  } cases[] = {
      {&two, {0, 0, 10, 20}, true},   {&two, {0, 0, 11, 20}, false}, {&two, {2, 12, 20, 20}, true},
      {&two, {0, -1, 5, 5}, false},   {&two, {0, 15, 5, 21}, false}, {&two, {3, 3, 3, 30}, true},
      {&gap, {0, 0, 10, 5}, true},    {&gap, {0, 4, 10, 7}, false},  {&split, {0, 0, 4, 10}, true},
      {&split, {3, 0, 6, 10}, false}, {&split, {5, 2, 10, 8}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.R->ContainsRect(c.Box), c.In) << c.Box.Left << "," << c.Box.Top << "," << c.Box.Right << ","
                                             << c.Box.Bottom;
  EXPECT_FALSE(gdi::Region().ContainsRect(TRect(0, 0, 1, 1)));
}
