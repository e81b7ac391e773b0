// The skin strips, drawn tile by tile.

#include "controls/ScrollSkins.h"

#include <algorithm>
#include <cstdlib>

#include "platform/graphics/Resources.h"

namespace velt {

namespace {

using plat::BYTE;

struct Rgb {
  BYTE r, g, b;
};

constexpr Rgb kFace{0xF0, 0xF0, 0xF0};
constexpr Rgb kPressedFace{0xCC, 0xCC, 0xCC};
constexpr Rgb kHotFace{0xE5, 0xF1, 0xFB};
constexpr Rgb kBorder{0xA0, 0xA0, 0xA0};
constexpr Rgb kHotBorder{0x3C, 0x7F, 0xB1};
constexpr Rgb kGlyph{0x40, 0x40, 0x40};
constexpr Rgb kDisabledGlyph{0xBF, 0xBF, 0xBF};
constexpr Rgb kTrack{0xE8, 0xE8, 0xE8};
constexpr Rgb kTrackLine{0xDC, 0xDC, 0xDC};

// Pixels outside the image are dropped, so the callers need no clipping of their own. A 24-bit DIB
// stores blue, green, red, three bytes a pixel.
void Put(plat::TDibImage& img, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= img.Width || y >= img.Height) return;
  BYTE* p = img.Row(y) + x * 3;
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void Fill(plat::TDibImage& img, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Put(img, x, y, c);
}

void Frame(plat::TDibImage& img, int x0, int s, Rgb c) {
  for (int i = 0; i < s; ++i) {
    Put(img, x0 + i, 0, c);
    Put(img, x0 + i, s - 1, c);
    Put(img, x0, i, c);
    Put(img, x0 + s - 1, i, c);
  }
}

// A button face with a border, as arrows and thumbs have.
void Button(plat::TDibImage& img, int k, int s, Rgb face, Rgb border) {
  int x0 = k * s;
  Fill(img, x0, 0, x0 + s, s, face);
  Frame(img, x0, s, border);
}

// A solid triangle pointing in direction dir (0 left, 1 right, 2 up, 3 down).
void Arrow(plat::TDibImage& img, int k, int s, int dir, Rgb c) {
  int x0 = k * s;
  // At size 16 the height is 4 and the middle 8. A left arrow has its point at column 6 and grows
  // to column 9, in widths 1, 3, 5 and 7; a right one runs from column 10 back to 7.
  int half = s / 4;  // the triangle's height
  int mid = s / 2;
  for (int i = 0; i < half; ++i) {
    // Row i of the triangle, from its point: 2i + 1 pixels across.
    int along = (dir == 0 || dir == 2) ? mid - half / 2 + i : mid + half / 2 - i;
    for (int j = -i; j <= i; ++j) {
      if (dir <= 1)
        Put(img, x0 + along, mid + j, c);
      else
        Put(img, x0 + mid + j, along, c);
    }
  }
}

// Grip lines across the thumb's middle.
void Grip(plat::TDibImage& img, int k, int s, bool vert, Rgb c) {
  int x0 = k * s;
  // Three lines, two pixels apart and six long: at size 16 they cover 5 to 10 along and lie at 6,
  // 8 and 10 across.
  for (int d = -2; d <= 2; d += 2)
    for (int i = s / 2 - 3; i < s / 2 + 3; ++i) {
      if (vert)
        Put(img, x0 + i, s / 2 + d, c);
      else
        Put(img, x0 + s / 2 + d, i, c);
    }
}

// The first argument of Button, Arrow and Grip is the tile's place in the strip, and it fixes the
// layout: arrows start at 0, 4, 12 and 18, thumbs at 8, 16 and 22, tracks at 10. In a pair the
// horizontal tile comes first. The face is filled before the glyph, which it would otherwise
// cover.
plat::TDibImage MakeStrip(int s) {
  plat::TDibImage img;
  img.Allocate(24 * s, s, 24);
  for (int dir = 0; dir < 4; ++dir) {
    Button(img, dir, s, kFace, kBorder);
    Arrow(img, dir, s, dir, kGlyph);
    Button(img, 4 + dir, s, kPressedFace, kBorder);
    Arrow(img, 4 + dir, s, dir, kGlyph);
    Button(img, 12 + dir, s, kFace, kBorder);
    Arrow(img, 12 + dir, s, dir, kDisabledGlyph);
    Button(img, 18 + dir, s, kHotFace, kHotBorder);
    Arrow(img, 18 + dir, s, dir, kGlyph);
  }
  for (int v = 0; v < 2; ++v) {
    Button(img, 8 + v, s, kFace, kBorder);
    Grip(img, 8 + v, s, v == 1, kBorder);
    Button(img, 16 + v, s, kPressedFace, kBorder);
    Grip(img, 16 + v, s, v == 1, kGlyph);
    Button(img, 22 + v, s, kHotFace, kHotBorder);
    Grip(img, 22 + v, s, v == 1, kHotBorder);
    // Tracks have no frame, just one line along the top (horizontal) or the left side (vertical).
    int x0 = (10 + v) * s;
    Fill(img, x0, 0, x0 + s, s, kTrack);
    for (int i = 0; i < s; ++i) {
      if (v == 0)
        Put(img, x0 + i, 0, kTrackLine);
      else
        Put(img, x0, i, kTrackLine);
    }
  }
  return img;
}

}  // namespace

void RegisterScrollSkins() {
  static bool done = false;
  if (done) return;
  done = true;
  // What is registered is a function that draws the strip, not a finished image.
  plat::RegisterBitmapResource(u"scroll16", [] { return MakeStrip(16); });
  plat::RegisterBitmapResource(u"scroll18", [] { return MakeStrip(18); });
}

}  // namespace velt
