// The designer's button pictures, drawn with filled rectangles and single
// pixels so that they stay crisp at their small size.
#include "designer/DesignButtonArt.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsObjects.h"

using namespace plat;

namespace velt {

namespace {

// These values hold blue in the high byte and red in the low one: kNavy 0x800000 is blue 128, and
// kRed 0x2020D0 is red 208 with a little green and blue.
constexpr TColor kInk = TColor(0x000000);
constexpr TColor kGrey = TColor(0x808080);
constexpr TColor kLight = TColor(0xC8C8C8);
constexpr TColor kPaper = TColor(0xFFFFFF);
constexpr TColor kNavy = TColor(0x800000);
constexpr TColor kBlue = TColor(0xD07020);
constexpr TColor kRed = TColor(0x2020D0);
constexpr TColor kGreen = TColor(0x209020);
constexpr TColor kYellow = TColor(0x40D0F0);
constexpr TColor kBrown = TColor(0x305080);

// The format buttons' letters B (bold), I (bold italic) and U (underlined),
// as a 10-point serif face draws them in the 16-pixel box: kept as pictures
// so that opening the designer loads no font files for them.
constexpr const char* kBoldLetter[12] = {
    "00004ed1ffffd6d2f1dc840400000000",
    "0000002cffff440020f1ff7800000000",
    "0000002cffff440000cbffa600000000",
    "0000002cffff44003bf7fc5200000000",
    "0000002cffffd6deffe5620000000000",
    "0000002cffff440032ebff9b00000000",
    "0000002cffff4400008cffff27000000",
    "0000002cffff44000084ffff37000000",
    "0000002cffff440018dcffdf05000000",
    "00004ed1ffffd6d2f1df9d1e00000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
};
// Letter reads exactly 32 digits from each of the 12 rows, and its digit conversion takes
// lower-case a to f only, so an edited row must keep both.
constexpr const char* kItalicLetter[12] = {
    "0000000000006cdfffffc94200000000",
    "0000000000000086ffe9000000000000",
    "00000000000000b6ffba000000000000",
    "00000000000000e5ff8b000000000000",
    "00000000000014ffff5c000000000000",
    "00000000000044ffff2e000000000000",
    "00000000000073fff905000000000000",
    "000000000000a3ffd000000000000000",
    "000000000000d2ffa100000000000000",
    "000000002ec8fcffe581000000000000",
    "00000000000000000000000000000000",
    "00000000000000000000000000000000",
};
constexpr const char* kUnderlineLetter[12] = {
    "000044bdffb837000091e0bd42000000",
    "0000002cff1c000000009c2c00000000",
    "0000002cff1c000000009c2c00000000",
    "0000002cff1c000000009c2c00000000",
    "0000002cff1c000000009c2c00000000",
    "0000002bff1c000000009c2b00000000",
    "00000024ff2400000000a62300000000",
    "00000008fb4d00000000ca0800000000",
    "00000000abca1a000065ab0000000000",
    "00000000119ee6dfdea1120000000000",
    "00009292929292929292929292000000",
    "00000000000000000000000000000000",
};

// A small painter over a bitmap's canvas.
class TArt {
 public:
  // Sizes the bitmap and clears it to the button face, so whatever a picture leaves undrawn blends
  // with the button. Only a reference to the canvas is kept: the bitmap must outlive the painter.
  TArt(TBitmap& B, int Size) : C(*B.GetCanvas()) {
    B.SetSize(Size, Size);
    Fill(0, 0, Size, Size, clBtnFace);
  }
  void Fill(int X, int Y, int W, int H, TColor Color) {
    C.GetBrush()->SetStyle(bsSolid);
    C.GetBrush()->SetColor(Color);
    // FillRect leaves out the right and bottom edges, so W and H are exact pixel counts.
    C.FillRect(TRect(X, Y, X + W, Y + H));
  }
  // A one-pixel outline.
  void Box(int X, int Y, int W, int H, TColor Color) {
    Fill(X, Y, W, 1, Color);
    Fill(X, Y + H - 1, W, 1, Color);
    Fill(X, Y, 1, H, Color);
    Fill(X + W - 1, Y, 1, H, Color);
  }
  // An outlined, filled box.
  void Panel(int X, int Y, int W, int H, TColor Face, TColor Edge = kInk) {
    Fill(X, Y, W, H, Face);
    Box(X, Y, W, H, Edge);
  }
  void Dot(int X, int Y, TColor Color) { C.SetPixel(X, Y, Color); }
  // A sheet of paper with a turned-down corner.
  void Page(int X, int Y, int W, int H) {
    Panel(X, Y, W, H, kPaper);
    // Rubs out a triangle at the top right, 3, 2 and 1 pixels in three rows. For Page(3, 1, 11,
    // 14) that is columns 11-13, 12-13 and 13; the dots then draw the slanted edge just left of
    // it, and the last two fills draw the fold.
    for (int K = 0; K < 3; ++K) Fill(X + W - 3 + K, Y + K, 3 - K, 1, clBtnFace);
    Dot(X + W - 4, Y, kInk);
    Dot(X + W - 3, Y + 1, kInk);
    Dot(X + W - 2, Y + 2, kInk);
    Fill(X + W - 4, Y + 1, 1, 3, kInk);
    Fill(X + W - 4, Y + 3, 3, 1, kInk);
  }
  // A grid of Cols x Rows cells of Cell pixels, lines in Line.
  void Grid(int X, int Y, int Cols, int Rows, int Cell, TColor Line = kGrey) {
    // Neighbouring cells share a line, and the extra pixel holds the closing one: 3 cells of 4
    // pixels take 13, with 3 free pixels inside each cell.
    Fill(X, Y, Cols * Cell + 1, Rows * Cell + 1, kPaper);
    for (int K = 0; K <= Cols; ++K) Fill(X + K * Cell, Y, 1, Rows * Cell + 1, Line);
    for (int K = 0; K <= Rows; ++K) Fill(X, Y + K * Cell, Cols * Cell + 1, 1, Line);
  }
  // A right-pointing (Dir 1) or left-pointing (Dir -1) arrow with its tip at
  // (X, Y).
  void Arrow(int X, int Y, int Dir, TColor Color) {
    // The head is four columns 1, 3, 5 and 7 pixels high, growing away from the tip; the 4 x 3
    // shaft joins behind it. With the tip at X = 15 and Dir 1, the head takes columns 12-15 and
    // the shaft 8-11.
    for (int K = 0; K < 4; ++K) Fill(Dir > 0 ? X - K : X + K, Y - K, 1, 2 * K + 1, Color);
    Fill(Dir > 0 ? X - 7 : X + 4, Y - 1, 4, 3, Color);
  }
  void Plus(int X, int Y, TColor Color) {
    Fill(X - 2, Y, 5, 1, Color);
    Fill(X, Y - 2, 1, 5, Color);
  }
  void Cross(int X, int Y, TColor Color) {
    // Each diagonal is doubled one pixel to the right for weight, so the cross is 6 pixels wide
    // but 5 high.
    for (int K = -2; K <= 2; ++K) {
      Dot(X + K, Y + K, Color);
      Dot(X + K, Y - K, Color);
      Dot(X + K + 1, Y + K, Color);
      Dot(X + K + 1, Y - K, Color);
    }
  }
  // A letter over the face: its ink coverage (0-255) per pixel of rows 2
  // to 13, two hex digits a pixel, black laid over the face as text is
  // blended.
  void Letter(const char* const (&Rows)[12]) {
    // clBtnFace is a system colour code, not a colour value, so it must be resolved before its
    // channels can be split.
    const COLORREF Face = ColorToRGB(clBtnFace);
    auto Hex = [](char D) { return D <= '9' ? D - '0' : D - 'a' + 10; };
    // Rounded Channel * (255 - Ink) / 255 without a division. A channel of 240 stays 240 at ink 0,
    // becomes 120 at ink 128 and 0 at ink 255.
    auto Over = [](unsigned Channel, unsigned Ink) {
      const unsigned T = Channel * (255 - Ink) + 128;
      return (T + (T >> 8)) >> 8;
    };
    for (int Y = 0; Y < 12; ++Y)
      for (int X = 0; X < 16; ++X) {
        // The high digit comes first: "4e" is 4 * 16 + 14 = 78.
        const unsigned Ink = unsigned(Hex(Rows[Y][2 * X]) * 16 + Hex(Rows[Y][2 * X + 1]));
        if (Ink == 0) continue;
        const unsigned R = Over(Face & 0xFF, Ink), G = Over((Face >> 8) & 0xFF, Ink), B = Over((Face >> 16) & 0xFF, Ink);
        Dot(X, Y + 2, TColor(R | (G << 8) | (B << 16)));
      }
  }
  // Text lines of the given lengths, aligned Left (0), centred (1) or right (2).
  void Lines(int Align) {
    const int Lengths[] = {12, 8, 12, 8, 12};
    for (int K = 0; K < 5; ++K) {
      const int W = Lengths[K];
      // Lines of 12 start at column 2 in all three alignments; only those of 8 move, to column 2,
      // 4 or 6.
      const int X = Align == 0 ? 2 : Align == 1 ? (16 - W) / 2 : 14 - W;
      Fill(X, 3 + 2 * K, W, 1, kInk);
    }
  }
  // The rows and columns commands: a grid with the row or column that the
  // command touches coloured.
  void RowCommand(int Row, TColor Color, bool Cross) {
    Grid(1, 2, 3, 3, 4);
    // The grid's lines lie at 2, 6, 10 and 14 down, so row 1 fills 7 to 9 between them. The
    // 11-pixel width runs across the inner column lines, which makes the row one solid bar.
    Fill(2, 3 + Row * 4, 11, 3, Color);
    // The parameter hides the method of the same name, hence the this->.
    if (Cross) this->Cross(14, 13, kRed);
    else Plus(14, 13, kGreen);
  }
  void ColCommand(int Col, TColor Color, bool Cross) {
    Grid(1, 2, 3, 3, 4);
    Fill(2 + Col * 4, 3, 3, 11, Color);
    if (Cross) this->Cross(14, 13, kRed);
    else Plus(14, 13, kGreen);
  }

 private:
  TCanvas& C;
};

// Later shapes paint over earlier ones, so the order of calls within a case matters. Coordinates
// assume the size MakeButtonArt picks for that picture.
void Draw(TArt& A, TButtonArt Art) {
  switch (Art) {
    case TButtonArt::FileNew:
      A.Page(3, 1, 11, 14);
      break;
    case TButtonArt::Open:
      A.Panel(1, 4, 7, 3, kYellow);
      // Starts on the tab's bottom row, so the two outlines share that line.
      A.Panel(1, 6, 14, 9, kYellow);
      A.Fill(9, 1, 4, 1, kInk);
      A.Dot(13, 2, kInk);
      A.Dot(14, 3, kInk);
      break;
    case TButtonArt::Save:
      A.Panel(1, 1, 15, 15, kNavy);
      A.Panel(4, 2, 9, 6, kPaper);
      A.Panel(5, 10, 7, 5, kLight);
      A.Fill(9, 11, 2, 3, kNavy);
      break;
    case TButtonArt::Export:
      A.Page(1, 1, 9, 13);
      A.Arrow(15, 9, 1, kGreen);
      break;
    case TButtonArt::Import:
      A.Page(7, 1, 9, 13);
      A.Arrow(1, 9, -1, kGreen);
      break;
    case TButtonArt::Print:
      A.Panel(4, 1, 9, 6, kPaper);
      A.Panel(1, 6, 15, 7, kLight);
      A.Fill(3, 8, 2, 1, kGreen);
      // Drawn after the body so that the printed sheet comes out in front of it.
      A.Panel(4, 11, 9, 5, kPaper);
      break;
    case TButtonArt::PageLine:
      A.Page(1, 1, 11, 14);
      // Dashes of two pixels with one-pixel gaps, from column 0 to 16, so the line sticks out on
      // both sides of the page.
      for (int X = 0; X < 17; X += 3) A.Fill(X, 8, 2, 1, kBlue);
      break;
    case TButtonArt::ShowPro:
      A.Panel(2, 1, 13, 15, kPaper);
      A.Fill(3, 2, 11, 3, kNavy);
      for (int Y = 7; Y < 15; Y += 2) A.Fill(4, Y, 9, 1, kGrey);
      A.Fill(8, 6, 1, 9, kGrey);
      break;
    case TButtonArt::InsertRow: A.RowCommand(1, kYellow, false); break;
    case TButtonArt::AppendRow: A.RowCommand(2, kYellow, false); break;
    case TButtonArt::DelRow: A.RowCommand(1, kRed, true); break;
    case TButtonArt::InsertCol: A.ColCommand(1, kYellow, false); break;
    case TButtonArt::AppendCol: A.ColCommand(2, kYellow, false); break;
    case TButtonArt::DelCol: A.ColCommand(1, kRed, true); break;
    case TButtonArt::Merge:
      A.Grid(1, 2, 3, 3, 5);
      A.Fill(2, 7, 14, 4, kYellow);
      A.Arrow(7, 9, -1, kNavy);
      A.Arrow(10, 9, 1, kNavy);
      break;
    case TButtonArt::AllFrame:
      A.Grid(2, 2, 3, 3, 4, kInk);
      break;
    case TButtonArt::Frame:
      A.Grid(2, 2, 3, 3, 4, kLight);
      // Goes over the light grid's outer lines, leaving only the inner ones pale.
      A.Box(2, 2, 13, 13, kInk);
      break;
    case TButtonArt::NoFrame:
      A.Fill(2, 2, 13, 13, kPaper);
      // Dots every second pixel along 2, 6, 10 and 14, the same places where AllFrame has its
      // solid lines.
      for (int K = 2; K < 15; K += 2) {
        A.Dot(K, 2, kGrey), A.Dot(K, 14, kGrey), A.Dot(2, K, kGrey), A.Dot(14, K, kGrey);
        A.Dot(K, 6, kGrey), A.Dot(K, 10, kGrey), A.Dot(6, K, kGrey), A.Dot(10, K, kGrey);
      }
      break;
    case TButtonArt::Copy:
      A.Page(1, 1, 9, 11);
      // The second page covers the lower right of the first, so it must come second.
      A.Page(7, 5, 9, 11);
      break;
    case TButtonArt::Paste:
      A.Panel(1, 2, 11, 14, kBrown);
      A.Panel(4, 1, 5, 3, kLight);
      A.Page(7, 6, 9, 10);
      break;
    case TButtonArt::CellStyle:
      A.Grid(1, 1, 2, 2, 7);
      A.Fill(2, 2, 6, 6, kYellow);
      A.Fill(9, 9, 6, 6, kBlue);
      A.Fill(2, 9, 6, 6, kRed);
      break;
    case TButtonArt::ColumnStyle:
      A.Grid(1, 1, 3, 3, 5);
      // Fills the middle column between the lines at 6 and 11, running over the row lines; the cap
      // above it includes both lines.
      A.Fill(7, 2, 4, 14, kBlue);
      A.Fill(6, 0, 6, 2, kNavy);
      break;
    case TButtonArt::Bold: A.Letter(kBoldLetter); break;
    case TButtonArt::Italic: A.Letter(kItalicLetter); break;
    case TButtonArt::Underline: A.Letter(kUnderlineLetter); break;
    case TButtonArt::AlignLeft: A.Lines(0); break;
    case TButtonArt::AlignCenter: A.Lines(1); break;
    case TButtonArt::AlignRight: A.Lines(2); break;
  }
}

}  // namespace

// The caller owns the returned bitmap; the painter only borrows it while drawing.
std::unique_ptr<TBitmap> MakeButtonArt(TButtonArt Art) {
  auto B = std::make_unique<TBitmap>();
  // Relies on the enum's order: Bold and whatever is declared after it get 16 pixels, the width of
  // the letter tables and the text lines. A new 17-pixel picture must therefore be declared before
  // Bold.
  const int Size = Art >= TButtonArt::Bold ? 16 : 17;
  TArt A(*B, Size);
  Draw(A, Art);
  // The bottom-left pixel stays the face: the transparent colour.
  A.Fill(0, Size - 1, 1, 1, clBtnFace);
  return B;
}

}  // namespace velt
