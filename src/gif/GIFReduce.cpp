// Colour reduction of true-colour bitmaps: the palettes of the reduction
// methods, the error diffusion engines and the octree quantiser.

#include <algorithm>
#include <cstring>

#include "gif/GIFInternal.h"
#include "platform/gdi/Gdi.h"

namespace velt {
using namespace gif;

namespace gif {

// ---------------------------------------------------------------------------
// Engines

BYTE TDitherEngine::Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  // The lookup returns the palette index and puts the colour behind it in R, G and B. This base
  // version carries no error, so each pixel is matched on its own.
  BYTE index = FLookup->Lookup(Red, Green, Blue, R, G, B);
  FColumn += FDirection;
  return index;
}

// Rows run in alternating directions: after a left-to-right row the next one starts at Width - 1
// and walks down to 0. Overrides must do their own end-of-row work before calling this, because it
// changes both FDirection and FColumn.
void TDitherEngine::NextLine() {
  FDirection = -FDirection;
  FColumn = FDirection > 0 ? 0 : Width - 1;
}

namespace {
inline BYTE Clamp(int v) { return BYTE(std::clamp(v, 0, 255)); }
// Rounds Sum / Divisor to the nearest (halves up) for either sign. A
// division truncating toward zero would drop every small negative share, so
// a grey just below a palette colour would never reach the colour under it.
inline int RoundedShare(std::int32_t Sum, int Divisor) {
  // Adding half the divisor turns rounding into a floor division. C++ truncates toward zero, so a
  // negative n with a remainder needs one more step down. With Divisor 16, a Sum of -8 gives n = 0
  // and the result 0, while -9 gives n = -1, q = 0 and the result -1.
  std::int32_t n = Sum + Divisor / 2;
  std::int32_t q = n / Divisor;
  if (n % Divisor != 0 && n < 0) --q;
  return int(q);
}
}  // namespace

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int Width, TColorLookup* Lookup) : TDitherEngine(Width, Lookup) {
  // Column x lives at entry x + 1. The spare entry at each end takes the backward share of a row's
  // first pixel, whichever way the row runs, and is never read as a pixel's error.
  for (Channel& c : FChannel) c.Errors.assign(std::size_t(Width) + 2, 0);
}

BYTE TFloydSteinbergDitherer::Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  const std::size_t at = std::size_t(FColumn + 1);
  const BYTE source[3] = {Red, Green, Blue};
  BYTE value[3];
  for (int k = 0; k < 3; ++k) {
    const Channel& c = FChannel[k];
    // Errors holds what the row above left for this column, Current what the previous pixel of
    // this row passed on. Both are kept in sixteenths and divided only here, so rounding happens
    // once per pixel instead of once per share.
    value[k] = Clamp(source[k] + RoundedShare(c.Errors[at] + c.Current, 16));
  }
  BYTE index = FLookup->Lookup(value[0], value[1], value[2], R, G, B);
  const BYTE chosen[3] = {R, G, B};
  // The carries move at every pixel, an error of 0 included: the entry just
  // read is replaced and no share travels twice.
  const std::size_t behind = std::size_t(FColumn + 1 - FDirection);
  for (int k = 0; k < 3; ++k) {
    Channel& c = FChannel[k];
    // The error is measured from the clamped value, not from the unclamped sum, so it stays within
    // -255 to 255 and the part cut off by clamping is dropped.
    const std::int32_t e = std::int32_t(value[k]) - chosen[k];
    // One array serves both rows, since the entry behind has already been read and can take its
    // value for the next row. A pixel gives 7/16 ahead, 3/16 below behind, 5/16 straight below and
    // 1/16 below ahead. BelowPrev gathers the entry for the current column and Below the one for
    // the next. An error of 100 leaves 700 in Current, which adds 44 to the next pixel.
    c.Errors[behind] = c.BelowPrev + 3 * e;
    c.BelowPrev = c.Below + 5 * e;
    c.Below = e;
    c.Current = 7 * e;
  }
  FColumn += FDirection;
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  // FColumn has already stepped past the row, so going back one step finds the last pixel. Its
  // entry is still waiting in BelowPrev, as no later pixel came to store it. The carries are then
  // cleared so that nothing leaks into the next row, and the share beyond the edge is dropped.
  const std::size_t last = std::size_t(FColumn - FDirection + 1);
  for (Channel& c : FChannel) {
    if (last < c.Errors.size()) c.Errors[last] = c.BelowPrev;
    c.Current = c.Below = c.BelowPrev = 0;
  }
  TDitherEngine::NextLine();
}

TRowKernelDitherer::TRowKernelDitherer(int Width, TColorLookup* Lookup, int Rows, int Margin, int Divisor,
                                       std::vector<TDitherKernelTap> Kernel)
    : TDitherEngine(Width, Lookup), FDivisor(Divisor), FMargin(Margin), FKernel(std::move(Kernel)) {
  // Each channel has its own set of rows, with Margin spare entries on both sides. The taps are
  // applied without a range check, so Margin must be at least the largest offset in the kernel and
  // Rows greater than its largest row number.
  for (auto& rows : FRows) rows.assign(std::size_t(Rows), std::vector<std::int32_t>(std::size_t(Width + 2 * Margin), 0));
}

BYTE TRowKernelDitherer::Dither(BYTE Red, BYTE Green, BYTE Blue, BYTE& R, BYTE& G, BYTE& B) {
  const int at = FColumn + FMargin;
  const BYTE source[3] = {Red, Green, Blue};
  BYTE value[3];
  // Row 0 is always the row being dithered. It holds the undivided sum of weighted errors from
  // earlier pixels, and FDivisor is applied only on reading.
  for (int k = 0; k < 3; ++k) value[k] = Clamp(source[k] + RoundedShare(FRows[k][0][std::size_t(at)], FDivisor));
  BYTE index = FLookup->Lookup(value[0], value[1], value[2], R, G, B);
  const BYTE chosen[3] = {R, G, B};
  for (int k = 0; k < 3; ++k) {
    const std::int32_t e = std::int32_t(value[k]) - chosen[k];
    // Shares are added to the rows rather than replacing entries, so a zero error can be skipped
    // without leaving anything stale.
    if (e == 0) continue;
    // Offsets are written for a left-to-right row; multiplying by FDirection mirrors the kernel on
    // the way back, so a positive offset in row 0 always lands on a pixel still to come.
    for (const TDitherKernelTap& t : FKernel)
      FRows[k][std::size_t(t.Row)][std::size_t(at + t.Offset * FDirection)] += e * t.Weight;
  }
  FColumn += FDirection;
  return index;
}

void TRowKernelDitherer::NextLine() {
  for (auto& rows : FRows) {
    // The finished row is cleared before the rotation, because it becomes the last row and must
    // start collecting from zero. The row that was next moves to index 0 with its sums intact.
    std::fill(rows[0].begin(), rows[0].end(), 0);
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
  }
  TDitherEngine::NextLine();
}

// A tap lists row, offset and weight. The weights add up to the divisor, 42, so the error is
// passed on whole except for rounding and shares that fall outside the image.
TStuckiDitherer::TStuckiDitherer(int Width, TColorLookup* Lookup)
    : T5by3Ditherer(Width, Lookup, 42,
                    {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                     {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}}) {}

TSierraDitherer::TSierraDitherer(int Width, TColorLookup* Lookup)
    : T5by3Ditherer(Width, Lookup, 32,
                    {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                     {2, -1, 2}, {2, 0, 3}, {2, 1, 2}}) {}

// The weights add up to 48. An error of 10 adds 70 to the next pixel's sum, which on its own is
// read back as 1.
TJaJuNiDitherer::TJaJuNiDitherer(int Width, TColorLookup* Lookup)
    : T5by3Ditherer(Width, Lookup, 48,
                    {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                     {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}}) {}

// The taps reach three rows down and three columns sideways, hence four rows and a margin of 3.
// The adjacent pixel in the same row gets nothing; the only share within the row goes two columns
// ahead.
TSteveArcheDitherer::TSteveArcheDitherer(int Width, TColorLookup* Lookup)
    : TRowKernelDitherer(Width, Lookup, 4, 3, 200,
                         {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12}, {2, 0, 26},
                          {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}) {}

TBurkesDitherer::TBurkesDitherer(int Width, TColorLookup* Lookup)
    : TRowKernelDitherer(Width, Lookup, 2, 2, 32,
                         {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}) {}

// The engine keeps using Lookup for every pixel, so the lookup must outlive it. Modes without a
// case of their own get the base engine, which matches without diffusion.
std::unique_ptr<TDitherEngine> MakeDitherEngine(TDitherMode Mode, int Width, TColorLookup* Lookup) {
  switch (Mode) {
    case dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(Width, Lookup);
    case dmStucki: return std::make_unique<TStuckiDitherer>(Width, Lookup);
    case dmSierra: return std::make_unique<TSierraDitherer>(Width, Lookup);
    case dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(Width, Lookup);
    case dmSteveArche: return std::make_unique<TSteveArcheDitherer>(Width, Lookup);
    case dmBurkes: return std::make_unique<TBurkesDitherer>(Width, Lookup);
    default: return std::make_unique<TDitherEngine>(Width, Lookup);
  }
}

// ---------------------------------------------------------------------------
// Octree

TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits) : FMaxColors(MaxColors), FColorBits(ColorBits) {
  // The tree reads one bit per channel at each level and a BYTE has eight. At least one colour is
  // required because the tree can shrink to a single leaf but not to none.
  if (ColorBits > 8 || ColorBits < 0) throw plat::EAssertionFailed(plat::Utf8ToUnicode(sColorBitsTooLarge));
  if (MaxColors < 1) Error(sInvalidColorCount);
}

TColorQuantizer::~TColorQuantizer() {
  // Inner nodes hold their children; free level by level so a deep tree
  // never recurses far (it is at most nine levels anyway).
  FTree.reset();
}

// Walks down from the root and creates missing nodes on the way. Nodes at depth FColorBits are
// leaves; those above go to the front of their level's reducible list. The walk also ends at an
// inner node that ReduceTree turned into a leaf, so a merged branch doesn't grow again. One call
// adds at most one leaf.
void TColorQuantizer::AddColor(BYTE Red, BYTE Green, BYTE Blue) {
  std::unique_ptr<TOctreeNode>* slot = &FTree;
  for (int level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<TOctreeNode>();
      TOctreeNode* n = slot->get();
      if (level == FColorBits) {
        n->IsLeaf = true;
        ++FLeafCount;
      } else {
        n->Next = FReducibleNodes[level];
        FReducibleNodes[level] = n;
      }
    }
    TOctreeNode* n = slot->get();
    if (n->IsLeaf) {
      ++n->PixelCount;
      n->RedSum += Red;
      n->GreenSum += Green;
      n->BlueSum += Blue;
      return;
    }
    const int shift = 7 - level;
    const int mask = 0x80 >> level;
    // One bit of each channel, highest first, selects the child. For red 200, green 100 and blue
    // 50 the top bits 1, 0, 0 give child 4, and the next bits 1, 1, 0 give child 6.
    const int index = (((Red & mask) >> shift) << 2) | (((Green & mask) >> shift) << 1) | ((Blue & mask) >> shift);
    slot = &n->Child[index];
  }
}

void TColorQuantizer::ReduceTree() {
  // The deepest level with an inner node is reduced first. Its children are then all leaves, which
  // are in no reducible list, so they can be freed without leaving a pointer behind.
  int level = FColorBits - 1;
  while (level > 0 && !FReducibleNodes[level]) --level;
  TOctreeNode* n = FReducibleNodes[level];
  if (!n) return;
  FReducibleNodes[level] = n->Next;
  n->Next = nullptr;
  int children = 0;
  for (auto& c : n->Child) {
    if (!c) continue;
    n->PixelCount += c->PixelCount;
    n->RedSum += c->RedSum;
    n->GreenSum += c->GreenSum;
    n->BlueSum += c->BlueSum;
    c.reset();
    ++children;
  }
  n->IsLeaf = true;
  // The children vanish and the node itself becomes a leaf: three children lower the count by 2, a
  // single child by 0. That is why ProcessImage repeats the call until the limit is met.
  FLeafCount -= children - 1;
}

// The tree is kept between calls, so several bitmaps can feed one colour table. Reducing after
// each pixel keeps the tree small however many colours the image has.
bool TColorQuantizer::ProcessImage(TBitmap* Bitmap) {
  TDIBReader reader(Bitmap, plat::pf24bit);
  const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  for (int y = 0; y < h; ++y) {
    const BYTE* p = reader.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      // 24-bit rows store blue, green, red, so red is the third byte.
      AddColor(p[2], p[1], p[0]);
      while (FLeafCount > FMaxColors) ReduceTree();
    }
  }
  return true;
}

// Each leaf yields the average of its pixels, rounded down. Nothing added means an empty table.
std::vector<plat::TRGBQuad> TColorQuantizer::GetColorTable() const {
  std::vector<plat::TRGBQuad> table;
  std::vector<const TOctreeNode*> stack;
  if (FTree) stack.push_back(FTree.get());
  while (!stack.empty()) {
    const TOctreeNode* n = stack.back();
    stack.pop_back();
    if (n->IsLeaf) {
      plat::TRGBQuad q{};
      if (n->PixelCount > 0) {
        q.rgbRed = BYTE(n->RedSum / n->PixelCount);
        q.rgbGreen = BYTE(n->GreenSum / n->PixelCount);
        q.rgbBlue = BYTE(n->BlueSum / n->PixelCount);
      }
      table.push_back(q);
      continue;
    }
    // Pushing the children from 7 to 0 makes them come off the stack from 0 to 7, so the table
    // follows the child order of the tree.
    for (int i = 7; i >= 0; --i)
      if (n->Child[i]) stack.push_back(n->Child[i].get());
  }
  return table;
}

}  // namespace gif

// ---------------------------------------------------------------------------

namespace {

HPALETTE BuildOptimizedPalette(const std::vector<TBitmap*>& Bitmaps, int Colors, int ColorBits, bool Windows) {
  if (Colors < 1 || Colors > 256) Error(sInvalidColorCount);
  std::vector<plat::PALETTEENTRY> entries;
  int start = 0;
  if (Windows) {
    std::vector<plat::PALETTEENTRY> sys = PaletteEntries(HPALETTE(plat::GetStockObject(plat::DEFAULT_PALETTE)));
    sys.resize(20);
    entries.assign(256, plat::PALETTEENTRY{});
    for (int i = 0; i < 10; ++i) {
      // The twenty system colours go half to entries 0 to 9 and half to 246 to 255. That leaves 10
      // to 245, which is 236 entries, for the image's own colours.
      entries[std::size_t(i)] = sys[std::size_t(i)];
      entries[std::size_t(246 + i)] = sys[std::size_t(10 + i)];
    }
    Colors = std::min(Colors, 236);
    start = 10;
  } else {
    entries.assign(std::size_t(Colors), plat::PALETTEENTRY{});
  }
  // Built after Colors is limited, so the tree merges down to the number of free entries instead
  // of having colours cut off. Entries the table doesn't fill stay black.
  TColorQuantizer quantizer(Colors, ColorBits);
  for (TBitmap* b : Bitmaps) quantizer.ProcessImage(b);
  std::vector<plat::TRGBQuad> table = quantizer.GetColorTable();
  for (int i = 0; i < Colors && i < int(table.size()); ++i) {
    const plat::TRGBQuad& q = table[std::size_t(i)];
    entries[std::size_t(start + i)] = plat::PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return MakePalette(entries);
}

HPALETTE FixedPalette(std::initializer_list<int> Levels) {
  std::vector<plat::PALETTEENTRY> e;
  for (int v : Levels) e.push_back(plat::PALETTEENTRY{BYTE(v), BYTE(v), BYTE(v), 4 /* PC_NOCOLLAPSE */});
  return MakePalette(e);
}

// Deletes the palette on every way out of the scope, including an exception.
struct PaletteHolder {
  HPALETTE Handle = nullptr;
  ~PaletteHolder() {
    if (Handle) plat::DeleteObject(Handle);
  }
};

}  // namespace

HPALETTE CreateOptimizedPaletteFromManyBitmaps(plat::TList* Bitmaps, int Colors, int ColorBits, bool Windows) {
  if (!Bitmaps || Bitmaps->GetCount() == 0) Error(sInvalidBitmapList);
  std::vector<TBitmap*> list;
  // The whole list is checked before any bitmap is read.
  for (int i = 0; i < Bitmaps->GetCount(); ++i) {
    auto* b = static_cast<TBitmap*>(Bitmaps->Get(i));
    if (!b) Error(sInvalidBitmapList);
    list.push_back(b);
  }
  return BuildOptimizedPalette(list, Colors, ColorBits, Windows);
}

HPALETTE CreateOptimizedPaletteFromSingleBitmap(TBitmap* Bitmap, int Colors, int ColorBits, bool Windows) {
  if (!Bitmap) Error(sInvalidBitmapList);
  return BuildOptimizedPalette({Bitmap}, Colors, ColorBits, Windows);
}

std::unique_ptr<TBitmap> ReduceColors(TBitmap* Bitmap, TColorReduction ColorReduction, TDitherMode DitherMode,
                                      int ReductionBits, HPALETTE CustomPalette) {
  auto result = std::make_unique<TBitmap>();
  if (ColorReduction == rmNone) {
    result->Assign(Bitmap);
    SafeSetPixelFormat(result.get(), plat::pf24bit);
    return result;
  }
  if (DitherMode < dmNearest || DitherMode > dmBurkes) Error(sInvalidReduction);
  const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TDIBReader reader(Bitmap, plat::pf24bit);
  PaletteHolder palette;
  std::unique_ptr<TColorLookup> lookup;
  switch (ColorReduction) {
    case rmWindows20:
      // The holder deletes its handle, so it gets a copy and not the stock palette itself.
      palette.Handle = CopyPalette(HPALETTE(plat::GetStockObject(plat::DEFAULT_PALETTE)));
      lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    case rmWindows256:
      palette.Handle = plat::CreateHalftonePalette(nullptr);
      lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    case rmWindowsGray:
      palette.Handle = FixedPalette({0, 128, 192, 255});
      lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    case rmMonochrome:
      palette.Handle = FixedPalette({0, 255});
      lookup = std::make_unique<TMonochromeLookup>(palette.Handle);
      break;
    case rmGrayScale: {
      std::vector<plat::PALETTEENTRY> e;
      for (int i = 0; i < 256; ++i) e.push_back(plat::PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 4});
      palette.Handle = MakePalette(e);
      lookup = std::make_unique<TGrayScaleLookup>(palette.Handle);
      break;
    }
    case rmNetscape:
      palette.Handle = TGIFImage::WebPalette();
      lookup = std::make_unique<TNetscapeColorLookup>(palette.Handle);
      break;
    case rmQuantize:
      if (ReductionBits < 1 || ReductionBits > 8) Error(sInvalidBitSize);
      // Between 2 and 256 colours, for 1 to 8 bits.
      palette.Handle = CreateOptimizedPaletteFromSingleBitmap(Bitmap, 1 << ReductionBits, 8, false);
      lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    case rmQuantizeWindows:
      palette.Handle = CreateOptimizedPaletteFromSingleBitmap(Bitmap, 256, 8, true);
      lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    case rmPalette:
      palette.Handle = CopyPalette(CustomPalette);
      // Without a palette the lookup stays empty and the check after the switch reports it.
      if (palette.Handle) lookup = std::make_unique<TFastColorLookup>(palette.Handle);
      break;
    default:
      break;
  }
  // A method without colours would leave the result without pixels.
  if (!lookup || lookup->Colors() == 0) Error(sInvalidReduction);
  std::unique_ptr<TDitherEngine> engine = MakeDitherEngine(DitherMode, w, lookup.get());
  {
    // The inner block ends the writer before the result is returned and before the holder deletes
    // the palette.
    TDIBWriter writer(result.get(), plat::pf8bit, w, h, palette.Handle);
    for (int y = 0; y < h; ++y) {
      const BYTE* src = reader.ScanLine(y);
      BYTE* dst = writer.ScanLine(y);
      BYTE r, g, b;
      // The engine chooses the column, so every second row is filled from right to left. NextLine
      // may only follow once the column has left the row, since the Floyd-Steinberg engine derives
      // the last pixel from it.
      while (engine->Column() >= 0 && engine->Column() < w) {
        const int x = engine->Column();
        const BYTE* p = src + 3 * x;
        dst[x] = engine->Dither(p[2], p[1], p[0], r, g, b);
      }
      engine->NextLine();
    }
  }
  return result;
}

}  // namespace velt
