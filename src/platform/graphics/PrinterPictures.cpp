// The pictures of printing dialogs: the small printer of printer lists
// ("PrinterIcon", 18 x 16, olive $008080 around it) and the two pictures of
// copies, collated ("CollatePicture", 74 x 53: two sets of pages 1, 2, 3)
// and uncollated ("NonCollatePicture", 92 x 40: pages 1, 1, 2, 2, 3, 3),
// silver $C0C0C0 around the sheets.

#include <array>
#include <functional>
#include <string_view>

#include "platform/graphics/Resources.h"

namespace plat::detail {

namespace {

constexpr COLORREF kOlive = 0x008080, kSilver = 0xC0C0C0, kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;

constexpr std::array<TArtColor, 6> kPrinterColors{{
    {'o', kOlive},
    {'#', kBlack},
    {'w', kWhite},
    {'s', kSilver},
    {'d', kGrey},
    {'g', 0x00FF00},
}};

constexpr std::array<std::string_view, 16> kPrinter{
    "oooooooooooooooooo",
    "ooooo#########oooo",
    "ooooo#wwwwwww#oooo",
    "ooooo#w#####w#oooo",
    "ooooo#wwwwwww#oooo",
    "ooooo#w####ww#oooo",
    "ooo##############o",
    "oo#wwwwwwwwwwwww#o",
    "o#sssssssssssssss#",
    "o#sssssssssssgsgs#",
    "o#sssssssssssssss#",
    "o#################",
    "o#dddddddddddddd#o",
    "oo#wwwwwwwwwwww#oo",
    "oo##############oo",
    "oooooooooooooooooo",
};

// Page numbers, 3 x 5 pixels.
constexpr std::array<std::array<std::string_view, 5>, 3> kDigits{{
    {".#.", "##.", ".#.", ".#.", "###"},
    {"##.", "..#", ".#.", "#..", "###"},
    {"##.", "..#", ".#.", "..#", "##."},
}};

// A 24-bit picture filled with one colour, drawn on in pixels.
class Sketch {
 public:
  Sketch(int Width, int Height, COLORREF Back) {
    Image.Allocate(Width, Height, 24);
    Fill(0, 0, Width, Height, Back);
  }
  void Pixel(int X, int Y, COLORREF C) {
    if (X < 0 || Y < 0 || X >= Image.Width || Y >= Image.Height) return;
    BYTE* p = Image.Row(Y) + X * 3;
    p[0] = BYTE(C >> 16);
    p[1] = BYTE(C >> 8);
    p[2] = BYTE(C);
  }
  void Fill(int X, int Y, int W, int H, COLORREF C) {
    for (int y = Y; y < Y + H; ++y)
      for (int x = X; x < X + W; ++x) Pixel(x, y, C);
  }
  // A sheet: white, framed in black, its number near the top left and a
  // few grey lines of text below it.
  void Page(int X, int Y, int W, int H, int Number) {
    Fill(X, Y, W, H, kBlack);
    Fill(X + 1, Y + 1, W - 2, H - 2, kWhite);
    const auto& digit = kDigits[std::size_t(Number - 1)];
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c)
        if (digit[std::size_t(r)][std::size_t(c)] == '#') Pixel(X + 3 + c, Y + 2 + r, kBlack);
    for (int line = Y + 10; line + 1 < Y + H - 2; line += 4) Fill(X + 3, line, W - 6, 1, kGrey);
  }
  TDibImage Image;
};

// Two sets, each of pages 3, 2, 1 stacked from the back (top right) to the
// front (bottom left).
TDibImage Collated() {
  constexpr int pageW = 22, pageH = 35, dx = 5, dy = 9, setW = pageW + 2 * dx, gap = 10;
  Sketch s(2 * setW + gap, pageH + 2 * dy, kSilver);
  for (int set = 0; set < 2; ++set)
    for (int n = 3; n >= 1; --n) s.Page(set * (setW + gap) + (n - 1) * dx, (3 - n) * dy, pageW, pageH, n);
  return s.Image;
}

// Three stacks of two pages each: 1 and 1, 2 and 2, 3 and 3.
TDibImage Uncollated() {
  constexpr int pageW = 22, pageH = 32, dx = 6, dy = 8, stackW = pageW + dx, gap = 4;
  Sketch s(3 * stackW + 2 * gap, pageH + dy, kSilver);
  for (int n = 1; n <= 3; ++n) {
    const int x = (n - 1) * (stackW + gap);
    s.Page(x + dx, 0, pageW, pageH, n);
    s.Page(x, dy, pageW, pageH, n);
  }
  return s.Image;
}

}  // namespace

void AddPrinterPictures(const std::function<void(const UnicodeString&, std::function<TDibImage()>)>& addBitmap) {
  addBitmap(u"PrinterIcon", [] { return ImageFromArt(kPrinter, kPrinterColors); });
  addBitmap(u"CollatePicture", Collated);
  addBitmap(u"NonCollatePicture", Uncollated);
}

}  // namespace plat::detail
