/*
 * Supplies the fixed-width integer aliases, the geometry values and the handle types that the
 * platform code passes around. Points, sizes and rectangles are plain constexpr values that start
 * at zero and compare member by member. Handles are pointers to structures only declared here, so
 * two separately declared handle types do not convert to each other and a mix-up fails to compile.
 */
#pragma once
// Basic integer, geometry and handle types shared by the whole platform layer.

#include <cstdint>

namespace plat {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using Cardinal = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;

// BOOL is a plain int, so a value such as 2 is true in a condition yet does not equal TRUE_.
constexpr BOOL TRUE_ = 1;
constexpr BOOL FALSE_ = 0;

struct TPoint {
  int X = 0;
  int Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0;
  int cy = 0;
  constexpr TSize() = default;
  constexpr TSize(int w, int h) : cx(w), cy(h) {}
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

// Right and bottom edges are exclusive, as everywhere in the window system.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  // Nothing puts swapped edges in order: Rect(10, 0, 4, 5) has a width of -6 and counts as empty.
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

using POINT = TPoint;
using SIZE = TSize;
using RECT = TRect;

constexpr TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
constexpr TPoint Point(int x, int y) { return TPoint(x, y); }
// Rect(0, 0, 10, 10) holds (9, 9) but not (10, 10); an empty or inverted rectangle holds no point.
constexpr bool PtInRect(const TRect& r, const TPoint& p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

// Handles are typed opaque pointers; each module defines the structure
// behind the handles it hands out.
#define PLAT_DECLARE_HANDLE(name) \
  struct name##__;                \
  using name = name##__*
PLAT_DECLARE_HANDLE(HWND);
PLAT_DECLARE_HANDLE(HDC);
PLAT_DECLARE_HANDLE(HGDIOBJ);
PLAT_DECLARE_HANDLE(HFONT);
PLAT_DECLARE_HANDLE(HPEN);
PLAT_DECLARE_HANDLE(HBRUSH);
PLAT_DECLARE_HANDLE(HRGN);
PLAT_DECLARE_HANDLE(HBITMAP);
PLAT_DECLARE_HANDLE(HPALETTE);
PLAT_DECLARE_HANDLE(HENHMETAFILE);
PLAT_DECLARE_HANDLE(HICON);
PLAT_DECLARE_HANDLE(HMENU);
PLAT_DECLARE_HANDLE(HACCEL);
PLAT_DECLARE_HANDLE(HINSTANCE);
#undef PLAT_DECLARE_HANDLE
using HCURSOR = HICON;
using COLORREF = DWORD;

}  // namespace plat
