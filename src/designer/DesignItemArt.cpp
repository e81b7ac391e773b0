// The pictures of the owner-drawn enumeration lists (line styles, brush
// styles, diagonal directions, cursors), drawn here in code and registered
// under their names, and the drawing of one list item with them.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "designer/DesignPages.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Resources.h"
#include "platform/system/SysUtils.h"

using namespace plat;

namespace velt {

namespace {

// Both colours read the same in either byte order. White is the background that OnDrawItem later
// samples and keys out.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

// A 24-bit picture that starts all white, so each shape sets only its black pixels and whatever it
// leaves alone counts as background.
struct TArt {
  TDibImage Image;
  TArt(int W, int H) {
    Image.Allocate(W, H, 24);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) Put(X, Y, kWhite);
  }
  // Points outside the picture are dropped, so shapes may run over the edge without writing past
  // the buffer.
  void Put(int X, int Y, COLORREF C) {
    if (X < 0 || Y < 0 || X >= Image.Width || Y >= Image.Height) return;
    BYTE* P = Image.Row(Y) + X * 3;
    // A COLORREF keeps red in its low byte, while a 24-bit DIB stores blue, green, red; hence the
    // high byte goes first.
    P[0] = BYTE(C >> 16);
    P[1] = BYTE(C >> 8);
    P[2] = BYTE(C);
  }
  // Steps along the longer axis, so the line has no gaps and both end points are drawn. The
  // division truncates: from (10,14) to (16,13), N is 6, Y stays 14 for I = 0 to 5 and becomes 13
  // only at the last point. Equal end points give N = 0, and the test on N then avoids a division
  // by zero and draws a single pixel.
  void Line(int X1, int Y1, int X2, int Y2) {
    const int N = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    for (int I = 0; I <= N; ++I)
      Put(X1 + (N ? (X2 - X1) * I / N : 0), Y1 + (N ? (Y2 - Y1) * I / N : 0), kBlack);
  }
};

// A pen style as a run pattern along a 43 x 20 picture (1 draws, 0 skips).
TDibImage PenArt(const char* Pattern, int Thickness) {
  TArt A(43, 20);
  const int Len = int(std::char_traits<char>::length(Pattern));
  // An empty pattern stops the loop at once, which keeps the modulo below from dividing by zero
  // and leaves the picture blank (PSCLEAR). Otherwise the pattern repeats from column 2:
  // "111111000" draws columns 2 to 7, skips 8 to 10 and starts again at 11.
  for (int X = 2; X < 41 && Len; ++X)
    if (Pattern[(X - 2) % Len] == '1')
      for (int T = 0; T < Thickness; ++T) A.Put(X, 10 + T, kBlack);
  return A.Image;
}

// A brush style inside a frame of a 20 x 20 picture (its top row white).
TDibImage BrushArt(int Kind) {
  // Kind is the position of the style's name in the Brushes array of RegisterItemArt, so the two
  // must change together.
  TArt A(20, 20);
  for (int X = 2; X <= 17; ++X) A.Put(X, 2, kBlack), A.Put(X, 17, kBlack);
  for (int Y = 2; Y <= 17; ++Y) A.Put(2, Y, kBlack), A.Put(17, Y, kBlack);
  for (int Y = 3; Y < 17; ++Y)
    for (int X = 3; X < 17; ++X) {
      // Kind 1 matches no case and leaves the frame empty. Kind 2 fills rows 4, 8, 12 and 16 of
      // the interior, which spans 3 to 16. Adding 40, a multiple of 4, keeps the difference
      // positive without shifting the diagonals: X = 3, Y = 7 gives 36, so that pixel is drawn.
      const bool On = Kind == 0                       ? true
                      : Kind == 2                     ? Y % 4 == 0
                      : Kind == 3                     ? X % 4 == 0
                      : Kind == 4                     ? (X - Y + 40) % 4 == 0
                      : Kind == 5                     ? (X + Y) % 4 == 0
                      : Kind == 6                     ? X % 4 == 0 || Y % 4 == 0
                      : Kind == 7                     ? (X - Y + 40) % 4 == 0 || (X + Y) % 4 == 0
                                                      : false;
      if (On) A.Put(X, Y, kBlack);
    }
  return A.Image;
}

// A box from (5,4) to (15,15) with one diagonal: Down runs from top left to bottom right,
// otherwise it runs from bottom left to top right.
TDibImage BiasArt(bool Down) {
  TArt A(20, 20);
  for (int X = 5; X <= 15; ++X) A.Put(X, 4, kBlack), A.Put(X, 15, kBlack);
  for (int Y = 4; Y <= 15; ++Y) A.Put(5, Y, kBlack), A.Put(15, Y, kBlack);
  if (Down) A.Line(5, 4, 15, 15); else A.Line(5, 15, 15, 4);
  return A.Image;
}

// A cursor's outline: 26 wide, 24 high.
TDibImage CursorArt(const char* Shape) {
  // A shape name that matches no branch, such as the empty one used for CRNONE, leaves the picture
  // white. The strokes stay clear of pixel (0,0), which OnDrawItem samples as the background.
  TArt A(26, 24);
  const std::string S = Shape;
  if (S == "arrow") {
    A.Line(6, 3, 6, 18), A.Line(6, 3, 16, 13), A.Line(6, 18, 10, 14), A.Line(10, 14, 16, 13);
  } else if (S == "cross") {
    A.Line(13, 3, 13, 21), A.Line(4, 12, 22, 12);
  } else if (S == "ibeam") {
    A.Line(13, 4, 13, 20), A.Line(10, 4, 16, 4), A.Line(10, 20, 16, 20);
  } else if (S == "ns") {
    A.Line(13, 3, 13, 21), A.Line(10, 6, 13, 3), A.Line(16, 6, 13, 3), A.Line(10, 18, 13, 21), A.Line(16, 18, 13, 21);
  } else if (S == "we") {
    A.Line(4, 12, 22, 12), A.Line(7, 9, 4, 12), A.Line(7, 15, 4, 12), A.Line(19, 9, 22, 12), A.Line(19, 15, 22, 12);
  } else if (S == "nwse") {
    A.Line(5, 4, 21, 20), A.Line(5, 4, 9, 4), A.Line(5, 4, 5, 8), A.Line(21, 20, 17, 20), A.Line(21, 20, 21, 16);
  } else if (S == "nesw") {
    A.Line(21, 4, 5, 20), A.Line(21, 4, 17, 4), A.Line(21, 4, 21, 8), A.Line(5, 20, 9, 20), A.Line(5, 20, 5, 16);
  } else if (S == "all") {
    A.Line(13, 3, 13, 21), A.Line(4, 12, 22, 12), A.Line(10, 6, 13, 3), A.Line(16, 6, 13, 3), A.Line(7, 9, 4, 12),
        A.Line(19, 15, 22, 12);
  } else if (S == "wait") {
    A.Line(8, 4, 18, 4), A.Line(8, 20, 18, 20), A.Line(8, 4, 18, 20), A.Line(18, 4, 8, 20);
  } else if (S == "no") {
    A.Line(7, 6, 19, 18), A.Line(7, 6, 19, 6), A.Line(19, 6, 19, 18), A.Line(7, 18, 19, 18), A.Line(7, 6, 7, 18);
  } else if (S == "hand") {
    A.Line(11, 3, 11, 14), A.Line(14, 8, 14, 14), A.Line(17, 9, 17, 14), A.Line(8, 12, 11, 20), A.Line(11, 20, 18, 20),
        A.Line(18, 20, 18, 14);
  } else if (S == "up") {
    A.Line(13, 3, 13, 21), A.Line(8, 8, 13, 3), A.Line(18, 8, 13, 3);
  } else if (S == "split") {
    A.Line(4, 10, 22, 10), A.Line(4, 14, 22, 14), A.Line(13, 3, 13, 9), A.Line(13, 15, 13, 21);
  }
  return A.Image;
}

// Registers a generator for each picture under the name that OnDrawItem loads it by. OnDrawItem
// calls this before each load; call_once makes the repeats cheap, and if a registration throws,
// the next call tries again.
void RegisterItemArt() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    const std::pair<const char16_t*, std::pair<const char*, int>> Pens[] = {
        {u"PSSOLID", {"1", 1}},       {u"PSDASH", {"111111000", 1}},    {u"PSDOT", {"10", 1}},
        {u"PSDASHDOT", {"11111100100", 1}}, {u"PSDASHDOTDOT", {"111111001001000", 1}}, {u"PSCLEAR", {"", 1}},
        {u"PSINSIDEFRAME", {"1", 2}}};
    for (const auto& [Name, P] : Pens) {
      // The generator keeps its own copy of the pair, because the Pens array is gone once this
      // function returns. The string literals it points to live as long as the program.
      const auto Pattern = P;
      RegisterBitmapResource(Name, [Pattern] { return PenArt(Pattern.first, Pattern.second); });
    }
    const char16_t* Brushes[] = {u"BSSOLID",     u"BSCLEAR",      u"BSHORIZONTAL", u"BSVERTICAL",
                                 u"BSFDIAGONAL", u"BSBDIAGONAL",  u"BSCROSS",      u"BSDIAGCROSS"};
    for (int I = 0; I < 8; ++I) RegisterBitmapResource(Brushes[I], [I] { return BrushArt(I); });
    RegisterBitmapResource(u"BDDOWN", [] { return BiasArt(true); });
    RegisterBitmapResource(u"BDUP", [] { return BiasArt(false); });
    const std::pair<const char16_t*, const char*> Cursors[] = {
        {u"CRDEFAULT", "arrow"}, {u"CRNONE", ""},          {u"CRARROW", "arrow"},     {u"CRCROSS", "cross"},
        {u"CRIBEAM", "ibeam"},   {u"CRSIZE", "all"},       {u"CRSIZENESW", "nesw"},   {u"CRSIZENS", "ns"},
        {u"CRSIZENWSE", "nwse"}, {u"CRSIZEWE", "we"},      {u"CRUPARROW", "up"},      {u"CRHOURGLASS", "wait"},
        {u"CRDRAG", "arrow"},    {u"CRNODROP", "no"},      {u"CRHSPLIT", "split"},    {u"CRVSPLIT", "split"},
        {u"CRMULTIDRAG", "arrow"}, {u"CRSQLWAIT", "wait"}, {u"CRNO", "no"},           {u"CRAPPSTART", "wait"},
        {u"CRHELP", "arrow"},    {u"CRHANDPOINT", "hand"}, {u"CRSIZEALL", "all"}};
    // Several names share one shape, and each gets its own generator. Capturing the pointer by
    // value is enough, since it points to a string literal.
    for (const auto& [Name, Shape] : Cursors) {
      const char* S = Shape;
      RegisterBitmapResource(Name, [S] { return CursorArt(S); });
    }
  });
}

// Ties an inspector row to the list that supplies its item names and to the pixel sampled as
// background. That pixel must lie outside the strokes of every picture in the list; the bias box,
// for example, starts at (5,4) and is sampled at (3,2).
struct TItemList {
  const char16_t* Row;
  TCatalogueList List;
  int TransparentX, TransparentY;
};
constexpr TItemList kItemLists[] = {
    {u"BiasDirection", TCatalogueList::BiasDirection, 3, 2}, {u"BiasStyle", TCatalogueList::LineStyle, 0, 0},
    {u"BrushStyle", TCatalogueList::BrushStyle, 1, 0},       {u"LeftFrameStyle", TCatalogueList::LineStyle, 0, 0},
    {u"TopFrameStyle", TCatalogueList::LineStyle, 0, 0},     {u"RightFrameStyle", TCatalogueList::LineStyle, 0, 0},
    {u"BottomFrameStyle", TCatalogueList::LineStyle, 0, 0},  {u"Cursor", TCatalogueList::Cursor, 0, 0}};

}  // namespace

// Finds the row's list, loads the picture named by the item's text and copies it with the
// background keyed out. A row without an entry, a missing list or an index out of range returns
// early, with nothing drawn and DrawWidth unchanged.
void TDesignPages::OnDrawItem(TObject*, TCanvas* Canvas, const UnicodeString& PropName, TProp*, int Index,
                              bool Focused, TRect Rect, int& DrawWidth) {
  const TItemList* Entry = nullptr;
  const UnicodeString Name = Trim(PropName);  // sub-rows are indented
  for (const auto& E : kItemLists)
    if (Name == E.Row) Entry = &E;
  if (!Entry || !C.Lists) return;
  TStringList* List = C.Lists->List(Entry->List);
  if (!List || Index < 0 || Index >= List->GetCount()) return;
  // Must come before the load below, which finds the pictures by their registered names.
  RegisterItemArt();
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->LoadFromResourceName(HInstance, List->Get(Index));
  const TColor Transparent = Bitmap->GetCanvas()->GetPixel(Entry->TransparentX, Entry->TransparentY);
  TRect Whole(0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
  TColor Key = Transparent;
  if (Focused) {
    // This mode inverts the destination and ignores the source, so copying the bitmap onto itself
    // turns it into its own negative.
    Bitmap->GetCanvas()->SetCopyMode(cmDstInvert);
    Bitmap->GetCanvas()->CopyRect(Whole, Bitmap->GetCanvas(), Whole);
    // The inversion changed the background as well, from white to black, so the key is sampled
    // again. With the old key the black strokes, now white, would be dropped instead of the
    // background.
    Key = Bitmap->GetCanvas()->GetPixel(Entry->TransparentX, Entry->TransparentY);
  }
  // Centres the picture vertically: a 20-high line style in a 22-high item starts 1 pixel down, a
  // 24-high cursor in a 32-high item 4 pixels down.
  const int Offset = ((Rect.Bottom - Rect.Top) - Bitmap->GetHeight()) / 2;
  const TRect Dest(Rect.Left + 1, Rect.Top + Offset, Rect.Left + 1 + Bitmap->GetWidth(),
                   Rect.Top + Offset + Bitmap->GetHeight());
  Canvas->BrushCopy(Dest, Bitmap.get(), Whole, Key);
  // Counts the 1-pixel left margin used in Dest and one more on the right, so a 43-wide line style
  // reports 45.
  DrawWidth = Bitmap->GetWidth() + 2;
}

}  // namespace velt
