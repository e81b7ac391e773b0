#include <gtest/gtest.h>

#include <vector>

#include "GdiTestUtil.h"

using namespace plat;
using namespace gditest;

TEST(Lines, LineToLeavesOutItsLastPixel) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, 2, 5, nullptr);
  LineTo(dc, 12, 5);  // horizontal
  MoveToEx(dc, 15, 2, nullptr);
  LineTo(dc, 15, 10);  // vertical
  MoveToEx(dc, 2, 10, nullptr);
  LineTo(dc, 8, 16);  // diagonal
  SelectObject(dc, old);
  DeleteObject(pen);
  EXPECT_EQ(dc.At(2, 5), kRed);
  EXPECT_EQ(dc.At(11, 5), kRed);
  EXPECT_EQ(dc.At(12, 5), kWhite);
  EXPECT_EQ(dc.At(1, 5), kWhite);
  EXPECT_EQ(dc.At(15, 9), kRed);
  EXPECT_EQ(dc.At(15, 10), kWhite);
  EXPECT_EQ(dc.At(7, 15), kRed);
  EXPECT_EQ(dc.At(8, 16), kWhite);
  // Width-1 lines are exact: one pixel thick, no anti-aliased neighbours.
  EXPECT_EQ(dc.CountNot(kWhite, {0, 4, 20, 5}), 1);  // only the vertical line crosses row 4
  EXPECT_EQ(dc.CountNot(kWhite, {0, 6, 20, 7}), 1);
  EXPECT_EQ(dc.CountNot(kWhite), 10 + 8 + 6);
}

TEST(Shapes, RectangleCoversRightAndBottomExclusive) {
  ImageDC dc(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
  HBRUSH br = CreateSolidBrush(kRed);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, br);
  Rectangle(dc, 0, 0, 10, 10);
  EXPECT_EQ(dc.At(0, 0), kBlack);
  EXPECT_EQ(dc.At(9, 9), kBlack);
  EXPECT_EQ(dc.At(9, 0), kBlack);
  EXPECT_EQ(dc.At(10, 5), kWhite);
  EXPECT_EQ(dc.At(5, 10), kWhite);
  EXPECT_EQ(dc.At(1, 1), kRed);
  EXPECT_EQ(dc.At(8, 8), kRed);
  // Without a pen the fill stops one pixel short on the right and bottom.
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 10, 10, 20, 20);
  EXPECT_EQ(dc.At(10, 10), kRed);
  EXPECT_EQ(dc.At(18, 18), kRed);
  EXPECT_EQ(dc.At(19, 18), kWhite);
  EXPECT_EQ(dc.At(18, 19), kWhite);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(br);
}

TEST(Shapes, FillRectHonoursOriginsAndSystemColourBrushes) {
  ImageDC dc(20, 20);
  SetWindowOrgEx(dc, 5, 5, nullptr);
  RECT r(5, 5, 8, 8);
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_BTNFACE + 1)));
  EXPECT_EQ(dc.At(5, 5), GetSysColor(COLOR_BTNFACE));
  POINT org;
  SetWindowOrgEx(dc, 0, 0, &org);
  EXPECT_EQ(org, POINT(5, 5));
  EXPECT_EQ(dc.At(0, 0), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc.At(2, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(dc.At(3, 3), kWhite);
}
