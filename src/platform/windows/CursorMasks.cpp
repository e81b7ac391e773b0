// The pictures of cursors as the system hands them out (GetIconInfo): our
// standard cursors as 32 x 32 monochrome masks, cursors made from a named
// resource as a 1-bit mask with a colour picture.
#include <array>
#include <cstdlib>

#include "platform/gdi/Gdi.h"
#include "platform/graphics/Resources.h"
#include "platform/windows/WinState.h"

namespace plat {

namespace {

constexpr int kSide = 32;

// One cursor picture: per pixel transparent, black, white or inverted.
struct CursorArt {
  enum Pixel : char { Clear = '.', Black = 'X', White = 'o', Invert = '~' };
  std::array<std::array<char, kSide>, kSide> Px;
  int HotX = 0, HotY = 0;
  CursorArt() {
    for (auto& row : Px) row.fill(Clear);
  }
  void Set(int x, int y, char c) {
    if (x >= 0 && y >= 0 && x < kSide && y < kSide) Px[y][x] = c;
  }
  // A white box with a black outline.
  void Box(int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y, (x == l || y == t || x == r - 1 || y == b - 1) ? Black : White);
  }
  void Art(std::initializer_list<const char*> rows) {
    int y = 0;
    for (const char* row : rows) {
      for (int x = 0; row[x] && x < kSide; ++x) Set(x, y, row[x]);
      ++y;
    }
  }
};

const char* const kArrow[] = {
    "X",           "XX",           "XoX",          "XooX",         "XoooX",        "XooooX",      "XoooooX",
    "XooooooX",    "XoooooooX",    "XooooooooX",   "XoooooooooX",  "XooooooXXXXX", "XoooXooX",    "XooXXooX",
    "XoX XooX",    "XX  XooX",     "X    XooX",    "     XooX",    "      XooX",   "      XooX",  "       XX",
};

CursorArt ArtOfShape(int shape) {
  CursorArt a;
  switch (shape) {
    case IDC_IBEAM:
      a.Box(15, 8, 18, 25);
      a.Box(12, 7, 21, 9);
      a.Box(12, 24, 21, 26);
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_CROSS:
      a.Box(14, 4, 17, 27);
      a.Box(4, 14, 27, 17);
      a.HotX = 15, a.HotY = 15;
      break;
    case IDC_SIZEWE:
      a.Box(4, 14, 28, 18);
      a.Box(4, 11, 7, 21);
      a.Box(25, 11, 28, 21);
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_SIZENS:
      a.Box(14, 4, 18, 28);
      a.Box(11, 4, 21, 7);
      a.Box(11, 25, 21, 28);
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_SIZENWSE:
    case IDC_SIZENESW:
      for (int i = 6; i < 26; ++i) {
        int x = shape == IDC_SIZENWSE ? i : kSide - 1 - i;
        a.Box(x - 1, i - 1, x + 2, i + 2);
      }
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_SIZEALL:
      a.Box(14, 4, 18, 28);
      a.Box(4, 14, 28, 18);
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_WAIT:
      a.Box(9, 4, 23, 8);
      a.Box(12, 8, 20, 24);
      a.Box(9, 24, 23, 28);
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_NO:
      for (int y = 4; y < 28; ++y)
        for (int x = 4; x < 28; ++x) {
          int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
          if (d <= 144) a.Set(x, y, d >= 100 ? CursorArt::Black : CursorArt::White);
        }
      a.HotX = 16, a.HotY = 16;
      break;
    case IDC_UPARROW:
      a.Box(14, 6, 18, 26);
      for (int i = 0; i < 6; ++i) a.Box(15 - i, i, 17 + i, i + 2);
      a.HotX = 16, a.HotY = 0;
      break;
    case IDC_HAND:
      a.Box(5, 0, 10, 12);
      a.Box(5, 10, 20, 22);
      a.HotX = 7, a.HotY = 0;
      break;
    default:  // the arrow, also for the arrow with an hourglass or a question mark
      for (int y = 0; y < static_cast<int>(std::size(kArrow)); ++y)
        for (int x = 0; kArrow[y][x]; ++x)
          if (kArrow[y][x] != ' ') a.Set(x, y, kArrow[y][x]);
      a.HotX = 0, a.HotY = 0;
      break;
  }
  return a;
}

// A monochrome bitmap of rows of whole words from a bit per pixel.
HBITMAP MonoBitmap(int width, int height, const std::function<bool(int, int)>& white) {
  int stride = ((width + 15) / 16) * 2;
  std::vector<BYTE> bits(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (white(x, y)) bits[y * stride + (x >> 3)] |= static_cast<BYTE>(0x80 >> (x & 7));
  return CreateBitmap(width, height, 1, 1, bits.data());
}

}  // namespace

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  if (!info) return FALSE_;
  auto& cursors = winsys::Sys().cursors;
  auto it = cursors.find(reinterpret_cast<std::uintptr_t>(icon) >> 4);
  if (it == cursors.end()) return FALSE_;
  *info = ICONINFO{};
  if (!it->second.name.empty())
    if (std::optional<TCursorResource> res = FindCursorResource(it->second.name); res && !res->Image.Empty()) {
      // A colour cursor: its mask is as high as the picture, opaque where
      // the picture has alpha.
      TDibImage img = res->Image.BitCount == 32 ? res->Image : res->Image.ConvertTo(32);
      auto alpha = [&](int x, int y) { return img.Row(y)[4 * x + 3] != 0; };
      info->xHotspot = static_cast<DWORD>(res->HotX);
      info->yHotspot = static_cast<DWORD>(res->HotY);
      info->hbmMask = MonoBitmap(img.Width, img.Height, [&](int x, int y) { return !alpha(x, y); });
      std::vector<BYTE> bits(static_cast<std::size_t>(img.Width) * img.Height * 4);
      for (int y = 0; y < img.Height; ++y)
        std::copy(img.Row(y), img.Row(y) + img.Width * 4, bits.begin() + static_cast<std::ptrdiff_t>(y) * img.Width * 4);
      info->hbmColor = CreateBitmap(img.Width, img.Height, 1, 32, bits.data());
      return TRUE_;
    }
  // A monochrome cursor: the AND mask above the XOR mask, 32 x 64.
  CursorArt a = ArtOfShape(it->second.shape);
  info->xHotspot = static_cast<DWORD>(a.HotX);
  info->yHotspot = static_cast<DWORD>(a.HotY);
  info->hbmMask = MonoBitmap(kSide, 2 * kSide, [&](int x, int y) {
    char c = a.Px[y % kSide][x];
    if (y < kSide) return c == CursorArt::Clear || c == CursorArt::Invert;  // AND: 1 keeps the screen
    return c == CursorArt::White || c == CursorArt::Invert;                 // XOR: 1 flips it
  });
  return TRUE_;
}

}  // namespace plat
