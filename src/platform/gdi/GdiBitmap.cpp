// Bitmaps, DIB sections, device-independent bits and blits with raster operations.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

namespace {
// Converts between packed pixel rows in caller memory and Cairo image surfaces, and moves pixels
// between device contexts. A DIB section keeps two copies of its picture, the bits the caller sees
// and a surface: the bits count while no DC has it selected, the surface while one does, and
// LoadFromBits and StoreToBits carry changes across. DIB transfers decode or encode one row at a
// time through a DibFormat. Blits with a source first gather it into a SourceImage in the
// destination's colours, which Blit then combines with brush and destination; CopyUnscaled is a
// shortcut for plain copies. Public functions run under Lock().
constexpr long long kMaxPixels = 1LL << 28;
// Cairo image surfaces take at most this many pixels a side.
constexpr int kMaxSide = 32767;

// Takes long long so that the product cannot overflow int. A 32767 x 32767 image passes the side
// tests but has about 1074 million pixels, more than the 268 million of kMaxPixels, and is
// refused. Negative sizes would pass, so callers reject them first.
bool SizeAllowed(long long width, long long height) {
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// DIB rows are padded to whole 32-bit words. Ten pixels at 24 bpp are 240 bits; (240 + 31) / 32
// gives 8 words, so 32 bytes.
int DibStrideFor(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

inline int MaskShift(DWORD m) {
  int s = 0;
  // Without this test the loop below would never end for an empty mask.
  if (!m) return 0;
  while (!(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}
// Counts the run of ones that starts at the lowest set bit, so masks are taken to be contiguous:
// 0x03E0 gives 5, and 0 gives 0.
inline int MaskBits(DWORD m) {
  int n = 0;
  for (m >>= MaskShift(m); m & 1; m >>= 1) ++n;
  return n;
}
inline BYTE MaskGet(DWORD v, DWORD m) {
  if (!m) return 0;
  int bits = MaskBits(m);
  DWORD x = (v & m) >> MaskShift(m);
  if (bits >= 8) return BYTE(x >> (bits - 8));
  // Scales a short channel to 0..255 with rounding, so that its largest value becomes exactly 255.
  // With 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
  return BYTE((x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}
// Inverse of MaskGet: keeps the channel's high bits and moves them under the mask. With mask
// 0x7C00, 200 becomes 200 >> 3 = 25, stored as 0x6400.
inline DWORD MaskPut(BYTE c, DWORD m) {
  if (!m) return 0;
  int bits = MaskBits(m);
  DWORD x = bits >= 8 ? DWORD(c) << (bits - 8) : DWORD(c) >> (8 - bits);
  return (x << MaskShift(m)) & m;
}

// Layout of packed pixels, whatever it was learned from: ParseInfo fills it from a caller's
// header, FormatOf from a bitmap, and GetDIBits by hand. Masks are in the order red, green, blue
// and matter at 16 and 32 bpp; Colors matters at 8 bpp and below.
struct DibFormat {
  int Width = 0, Height = 0;  // Height > 0
  int Bpp = 0;
  bool TopDown = false;
  int Stride = 0;
  DWORD Masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> Colors;
  DWORD Compression = BI_RGB;
};

void DefaultMasks(DibFormat& f) {
  // Masks given by the caller must survive, so only the other formats get the standard 5-5-5 or
  // 8-8-8 layout.
  if (f.Compression == BI_BITFIELDS) return;
  if (f.Bpp == 16) {
    f.Masks[0] = 0x7C00;
    f.Masks[1] = 0x03E0;
    f.Masks[2] = 0x001F;
  } else if (f.Bpp == 32) {
    f.Masks[0] = 0xFF0000;
    f.Masks[1] = 0x00FF00;
    f.Masks[2] = 0x0000FF;
  }
}

// Reads a BITMAPINFO; colour indexes (DIB_PAL_COLORS) go through the DC's palette.
bool ParseInfo(const BITMAPINFO* bmi, UINT usage, HDC dc, DibFormat& f) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // The height is bounded before std::abs, which has no valid result for the smallest int. A
  // negative height means that the rows run from the top down.
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      h.biHeight > 65535 || h.biHeight < -65535)
    return false;
  f.Width = h.biWidth;
  f.Height = std::abs(h.biHeight);
  f.TopDown = h.biHeight < 0;
  f.Bpp = h.biBitCount;
  f.Compression = h.biCompression;
  if (f.Bpp != 1 && f.Bpp != 4 && f.Bpp != 8 && f.Bpp != 16 && f.Bpp != 24 && f.Bpp != 32) return false;
  if (f.Compression != BI_RGB && !(f.Compression == BI_BITFIELDS && (f.Bpp == 16 || f.Bpp == 32)))
    return false;
  if (!SizeAllowed(f.Width, f.Height)) return false;
  f.Stride = DibStrideFor(f.Width, f.Bpp);
  const BYTE* after = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  if (f.Compression == BI_BITFIELDS) {
    std::memcpy(f.Masks, after, sizeof f.Masks);
  } else {
    DefaultMasks(f);
  }
  if (f.Bpp <= 8) {
    // A count of 0 means a full table. A larger count is cut to what the pixels can index, so 300
    // colours at 8 bpp become 256.
    std::size_t n = h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << f.Bpp) : (1u << f.Bpp);
    f.Colors.resize(n);
    if (usage == DIB_PAL_COLORS) {
      const WORD* idx = reinterpret_cast<const WORD*>(after);
      const PaletteObj* pal = dc && dc->St.Palette ? dc->St.Palette : DefaultPalette();
      for (std::size_t i = 0; i < n; ++i) {
        // An index beyond the palette falls back to entry 0.
        const auto& e = pal->Entries[idx[i] < pal->Entries.size() ? idx[i] : 0];
        f.Colors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
      }
    } else {
      std::memcpy(f.Colors.data(), after, n * sizeof(RGBQUAD));
    }
  }
  return true;
}

inline Pixel QuadToPixel(const RGBQUAD& q) {
  return (Pixel(q.rgbRed) << 16) | (Pixel(q.rgbGreen) << 8) | q.rgbBlue;
}

// Unpacks f.Width pixels into 0x00RRGGBB values. The high byte stays 0, so callers writing to a
// surface add 0xFF000000 themselves. Row order is the caller's concern: TopDown is not looked at
// here.
void DecodeRow(const DibFormat& f, const BYTE* row, Pixel* out) {
  // A pixel may hold an index past a short colour table; it reads as black.
  auto color = [&](unsigned i) { return i < f.Colors.size() ? QuadToPixel(f.Colors[i]) : 0u; };
  for (int x = 0; x < f.Width; ++x) {
    Pixel p = 0;
    switch (f.Bpp) {
      // The leftmost pixel is the highest bit. Pixel 10 lies in byte 10 >> 3 = 1, at bit 7 - 2 =
      // 5.
      case 1: p = color((row[x >> 3] >> (7 - (x & 7))) & 1); break;
      case 4: p = color((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF); break;
      case 8: p = color(row[x]); break;
      case 16: {
        DWORD v = DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
        p = (Pixel(MaskGet(v, f.Masks[0])) << 16) | (Pixel(MaskGet(v, f.Masks[1])) << 8) | MaskGet(v, f.Masks[2]);
        break;
      }
      case 24: p = (Pixel(row[3 * x + 2]) << 16) | (Pixel(row[3 * x + 1]) << 8) | row[3 * x]; break;
      case 32: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        p = (Pixel(MaskGet(v, f.Masks[0])) << 16) | (Pixel(MaskGet(v, f.Masks[1])) << 8) | MaskGet(v, f.Masks[2]);
        break;
      }
    }
    out[x] = p;
  }
}

// Finds the colour table entry closest to a pixel by squared RGB distance and remembers the answer
// for each colour seen. It refers to the table and caches results, so the table must outlive the
// object and stay unchanged while it is used.
class Nearest {
 public:
  explicit Nearest(const std::vector<RGBQUAD>& c) : FColors(c) {}
  unsigned operator()(Pixel p) {
    auto it = FCache.find(p);
    if (it != FCache.end()) return it->second;
    unsigned best = 0;
    long bestD = -1;
    for (unsigned i = 0; i < FColors.size(); ++i) {
      long dr = long(FColors[i].rgbRed) - long((p >> 16) & 0xFF);
      long dg = long(FColors[i].rgbGreen) - long((p >> 8) & 0xFF);
      long db = long(FColors[i].rgbBlue) - long(p & 0xFF);
      long d = dr * dr + dg * dg + db * db;
      // The strict comparison keeps the lowest index when several entries are equally near. A
      // negative bestD means that nothing has been compared yet; an empty table therefore gives
      // index 0.
      if (bestD < 0 || d < bestD) {
        bestD = d;
        best = i;
      }
    }
    FCache.emplace(p, best);
    return best;
  }

 private:
  const std::vector<RGBQUAD>& FColors;
  std::unordered_map<Pixel, unsigned> FCache;
};

// Packs a row of surface pixels, the reverse of DecodeRow. Formats with a colour table store the
// nearest entry, so colours outside the table change.
void EncodeRow(const DibFormat& f, const Pixel* in, BYTE* row, Nearest& nearest) {
  for (int x = 0; x < f.Width; ++x) {
    // Dropping the high byte also gives each colour a single key in the cache of `nearest`.
    Pixel p = in[x] & 0xFFFFFF;
    BYTE r = BYTE(p >> 16), g = BYTE(p >> 8), b = BYTE(p);
    switch (f.Bpp) {
      case 1: {
        unsigned i = nearest(p) & 1;
        BYTE m = BYTE(0x80 >> (x & 7));
        // Eight pixels share a byte, so only this pixel's bit is changed and its neighbours are
        // kept.
        row[x >> 3] = i ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
        break;
      }
      case 4: {
        unsigned i = nearest(p) & 0xF;
        // Even pixels take the high half of the byte and odd ones the low half; the other half is
        // preserved.
        row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | i) : BYTE((row[x >> 1] & 0x0F) | (i << 4));
        break;
      }
      case 8: row[x] = BYTE(nearest(p)); break;
      case 16: {
        DWORD v = MaskPut(r, f.Masks[0]) | MaskPut(g, f.Masks[1]) | MaskPut(b, f.Masks[2]);
        row[2 * x] = BYTE(v);
        row[2 * x + 1] = BYTE(v >> 8);
        break;
      }
      case 24:
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
        break;
      case 32: {
        DWORD v = MaskPut(r, f.Masks[0]) | MaskPut(g, f.Masks[1]) | MaskPut(b, f.Masks[2]);
        std::memcpy(row + 4 * x, &v, 4);
        break;
      }
    }
  }
}

// Describes a bitmap's own bits to DecodeRow and EncodeRow. The colour table is copied, so it is
// called once per transfer and not per row.
DibFormat FormatOf(const BitmapObj* bm) {
  DibFormat f;
  f.Width = bm->Width;
  f.Height = bm->Height;
  f.Bpp = bm->Bpp;
  f.TopDown = bm->TopDown;
  f.Stride = bm->DibStride;
  std::memcpy(f.Masks, bm->Masks, sizeof f.Masks);
  f.Colors = bm->Colors;
  f.Compression = bm->Compression;
  return f;
}
}  // namespace

BitmapObj::~BitmapObj() {
  if (Surface) cairo_surface_destroy(Surface);
  // Bits comes from calloc in CreateDIBSection, so it has to go back through free and not delete.
  std::free(Bits);
}

// Creates the surface on first need, filled with opaque black. Later calls return at once and
// leave existing pixels alone, which lets drawing code call it freely.
void BitmapObj::EnsureSurface() {
  if (Surface) return;
  Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(Width, 1), std::max(Height, 1));
  Raster r = OpenRaster(Surface);
  for (int y = 0; y < r.Height; ++y) std::fill_n(r.Row(y), r.Width, 0xFF000000u);
  CloseRaster(r);
}

// Refreshes the surface from the DIB section's bits, replacing whatever was drawn on it. Bitmaps
// without bits of their own are left alone.
void BitmapObj::LoadFromBits() {
  if (!Dib || !Bits) return;
  EnsureSurface();
  Raster r = OpenRaster(Surface);
  DibFormat f = FormatOf(this);
  for (int y = 0; y < Height; ++y) {
    Pixel* out = r.Row(y);
    DecodeRow(f, Row(y), out);
    for (int x = 0; x < Width; ++x) out[x] |= 0xFF000000u;
  }
  CloseRaster(r);
}

// Writes the surface back into the DIB section's bits, overwriting what they held. Without a
// surface nothing can have been drawn, so the bits are already current.
void BitmapObj::StoreToBits() {
  if (!Dib || !Bits || !Surface) return;
  Raster r = OpenRaster(Surface);
  DibFormat f = FormatOf(this);
  Nearest nearest(Colors);
  for (int y = 0; y < Height; ++y) EncodeRow(f, r.Row(y), Row(y), nearest);
}

namespace {
BitmapObj* NewDdb(int w, int h, bool mono) {
  auto* bm = new BitmapObj;
  bm->Width = w;
  bm->Height = h;
  bm->Bpp = mono ? 1 : 32;
  // The surface is made at once here because CreateBitmap opens it straight after this call.
  bm->EnsureSurface();
  Register(bm);
  return bm;
}

// Pixels of a bitmap as they are now (DIB sections that are not selected are
// read from their bits).
Raster BitmapRaster(BitmapObj* bm) {
  // While a DC has the DIB section selected, its surface may hold drawing that the bits do not
  // have yet; loading then would lose it.
  if (bm->Dib && !bm->SelectedIn) bm->LoadFromBits();
  bm->EnsureSurface();
  return OpenRaster(bm->Surface);
}

// The third byte of a raster operation is its truth table, with pattern, source and destination as
// the index bits. SRCCOPY, 0x00CC0020, gives 0xCC.
unsigned RopCode(DWORD rop) { return (rop >> 16) & 0xFF; }
// The source matters if swapping its bit changes a result, so entries with source 1 are compared
// with those with source 0. For 0xCC that is 0x33 against 0, so it does; for 0xF0 it is 0x30
// against 0x30, so it does not.
bool RopUsesSource(unsigned c) { return ((c >> 2) & 0x33) != (c & 0x33); }
// The same test for the pattern, whose two halves of the table are the two half bytes: 0xF0
// compares 0xF with 0 and uses it, 0xCC compares 0xC with 0xC and does not.
bool RopUsesPattern(unsigned c) { return ((c >> 4) & 0x0F) != (c & 0x0F); }

// A source image already converted to the destination's colours.
struct SourceImage {
  int X0 = 0, Y0 = 0, W = 0, H = 0;  // source device rectangle held
  std::vector<Pixel> Px;
  // One flag per pixel of Px. A pixel that is not valid makes Get return false, which tells the
  // caller to treat it as absent.
  std::vector<BYTE> Valid;
  bool Get(int x, int y, Pixel& p) const {
    x -= X0;
    y -= Y0;
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    std::size_t i = std::size_t(y) * W + x;
    if (!Valid[i]) return false;
    p = Px[i];
    return true;
  }
};

// Converts a source pixel for the destination.
struct Converter {
  bool SrcMono = false, DstMono = false;
  Pixel SrcBk = 0, DstText = 0, DstBk = 0xFFFFFF;
  Pixel operator()(Pixel p) const {
    // From monochrome to colour, white pixels take the destination's background colour and black
    // ones its text colour.
    if (SrcMono && !DstMono) return p ? DstBk : DstText;
    // From colour to monochrome, only pixels equal to the source DC's background colour turn
    // white; all others turn black.
    if (!SrcMono && DstMono) return p == SrcBk ? 0xFFFFFF : 0;
    return p;
  }
};

// The blit engine: dest rectangle (device, may be mirrored by negative sizes)
// mapped onto source rectangle (source device coordinates).
bool Blit(HDC dst, double dx, double dy, double dw, double dh, const SourceImage* src, double sx,
          double sy, double sw, double sh, DWORD rop) {
  unsigned code = RopCode(rop);
  bool useS = RopUsesSource(code), useP = RopUsesPattern(code);
  if (useS && !src) return false;
  std::optional<PaintSource> pat;
  if (useP) {
    pat = BrushSource(dst, dst->St.Brush);
    if (!pat) return true;  // a null brush paints nothing
    // A raster operation needs a pattern value at every pixel, so the gaps of a hatch count as
    // background colour even in transparent mode.
    pat->TransparentBg = false;
  }
  // Negative sizes put the far edge before the near one; Normalized orders them for clipping,
  // while the mapping below keeps the signs and so mirrors the picture.
  TRect area = Normalized(TRect(ClampDevice(std::llround(dx)), ClampDevice(std::llround(dy)),
                                ClampDevice(std::llround(dx + dw)), ClampDevice(std::llround(dy + dh))));
  if (area.IsEmpty()) return true;
  Region vis = Region::Combine(Region(area), VisibleRegion(dst), Region::And);
  if (vis.IsEmpty()) return true;
  Raster r = OpenRaster(TargetSurface(dst));
  bool mono = TargetIsMono(dst);
  // Converting a double outside the range of long long is undefined, so the value is limited
  // before the cast.
  auto map = [](double v) { return ClampDevice((long long)std::clamp(std::floor(v), -1e15, 1e15)); };
  // Samples at pixel centres. Two source pixels stretched over four give 0.25, 0.75, 1.25 and
  // 1.75, so columns 0, 0, 1, 1. Mirrored with dx = 4, dw = -4 and sw = 4, pixel 0 gives (0.5 - 4)
  // / -4 * 4 = 3.5, so column 3.
  auto mapX = [&](int px) { return map(sx + (px + 0.5 - dx) / dw * sw); };
  auto mapY = [&](int py) { return map(sy + (py + 0.5 - dy) / dh * sh); };
  if (!r.Ok()) {
    // Vector surfaces: copies and plain fills only.
    cairo_surface_t* s = TargetSurface(dst);
    if (!s) return false;
    if (useS && src && IsRecording(dst)) {
      // A recording keeps the operation for targets with pixels.
      MetaBitmap(dst, dx, dy, dw, dh,
                 MetaImage{src->W, src->H, src->Px.data(), src->Valid.data(), sx - src->X0, sy - src->Y0, sw, sh, rop});
    } else if (!useS && IsRecording(dst)) {
      // Without a source: the operation of pattern and pixels below.
      const int rop2 = 1 + int((code & 3) | ((code >> 2) & 0x0C));
      // Folds the table to its pattern and destination bits, which gives the matching pen mode:
      // 0xF0 becomes 1 + 12 = 13, R2_COPYPEN, and 0x5A becomes 1 + 6 = 7, R2_XORPEN.
      PaintRegion(dst, vis, pat ? *pat : SolidSource(dst, 0), rop2);
    } else if (code == 0xCC && src) {
      // Only the visible part is built: a stretch far past the page must not
      // make an image of its whole size.
      const TRect box = vis.Box();
      cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.Width(), box.Height());
      Raster ir = OpenRaster(img);
      if (!ir.Ok()) {
        cairo_surface_destroy(img);
        return false;
      }
      for (int y = 0; y < box.Height(); ++y) {
        const int syy = mapY(box.Top + y);
        for (int x = 0; x < box.Width(); ++x) {
          // Source pixels that do not exist come out white here, because the image is painted as a
          // full rectangle; the pixel loop further down leaves the destination as it was.
          Pixel p = 0xFFFFFF;
          src->Get(mapX(box.Left + x), syy, p);
          ir.Row(y)[x] = 0xFF000000u | p;
        }
      }
      CloseRaster(ir);
      cairo_t* cr = BeginVector(dst, s);
      ClipTo(cr, vis);
      cairo_set_source_surface(cr, img, box.Left, box.Top);
      // Nearest sampling keeps the pixels as hard squares when the target scales the image.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      EndVector(dst, cr);
      cairo_surface_destroy(img);
    } else if (code == 0xF0 && pat) {
      PaintRegion(dst, vis, *pat, R2_COPYPEN);
    } else if (code == 0x00 || code == 0xFF) {
      PaintRegion(dst, vis, SolidSource(dst, code ? 0xFFFFFF : 0), R2_COPYPEN);
    }
    return true;
  }
  vis.ForEachRectIn({0, 0, r.Width, r.Height}, [&](const TRect& rc) {
    for (int y = rc.Top; y < rc.Bottom; ++y) {
      Pixel* row = r.Row(y);
      int syy = useS ? mapY(y) : 0;
      for (int x = rc.Left; x < rc.Right; ++x) {
        Pixel s = 0, p = 0;
        // A pixel without a source is skipped entirely, so the destination shows through.
        if (useS && !src->Get(mapX(x), syy, s)) continue;
        if (useP) {
          if (pat->Solid) {
            p = pat->Color;
          } else {
            bool bit = false;
            Pixel pp = BrushPatternPixel(pat->Brush, x - pat->Org.X, y - pat->Org.Y, bit);
            // A set bit means the foreground in a hatch but the background in a monochrome
            // pattern, as with white pixels of a monochrome bitmap.
            if (pat->Brush->Style == BS_HATCHED) p = bit ? pat->Fg : pat->Bg;
            else if (pat->Brush->PatMono) p = bit ? pat->Bg : pat->Fg;
            else p = mono ? MonoQuantize(pp) : pp;
          }
        }
        row[x] = 0xFF000000u | Rop3Apply(code, p, s, row[x] & 0xFFFFFF);
      }
    }
  });
  CloseRaster(r);
  return true;
}

// Reads the source rectangle of a DC into a converted image.
bool ReadSource(HDC src, HDC dst, TRect srcDev, SourceImage& img) {
  Raster r = OpenRaster(TargetSurface(src));
  if (!r.Ok()) return false;
  // Only pixels that exist are read; the rest of the source counts as missing.
  TRect b = SurfaceBounds(src);
  srcDev = Normalized(srcDev);
  // Cutting the rectangle to the surface first bounds the memory taken below, however large a
  // source the caller names.
  srcDev = {std::max(srcDev.Left, b.Left), std::max(srcDev.Top, b.Top), std::min(srcDev.Right, b.Right),
            std::min(srcDev.Bottom, b.Bottom)};
  if (srcDev.IsEmpty()) srcDev = {};
  img.X0 = srcDev.Left;
  img.Y0 = srcDev.Top;
  img.W = std::max(srcDev.Width(), 0);
  img.H = std::max(srcDev.Height(), 0);
  img.Px.assign(std::size_t(img.W) * img.H, 0);
  img.Valid.assign(std::size_t(img.W) * img.H, 0);
  Converter conv;
  conv.SrcMono = TargetIsMono(src);
  conv.DstMono = TargetIsMono(dst);
  conv.SrcBk = RgbToPixel(src->St.BkColor & 0xFFFFFF);
  conv.DstText = ResolveColor(dst, dst->St.TextColor);
  conv.DstBk = ResolveColor(dst, dst->St.BkColor);
  TRect bounds = SurfaceBounds(src);
  bounds.Right = std::min(bounds.Right, r.Width);
  bounds.Bottom = std::min(bounds.Bottom, r.Height);
  for (int y = 0; y < img.H; ++y) {
    int yy = y + img.Y0;
    if (yy < bounds.Top || yy >= bounds.Bottom) continue;
    const Pixel* row = r.Row(yy);
    for (int x = 0; x < img.W; ++x) {
      int xx = x + img.X0;
      if (xx < bounds.Left || xx >= bounds.Right) continue;
      std::size_t i = std::size_t(y) * img.W + x;
      // Converting while copying gives Blit its own pixels, so a blit within one surface may
      // overlap itself without reading pixels it has already written.
      img.Px[i] = conv(row[xx] & 0xFFFFFF);
      img.Valid[i] = 1;
    }
  }
  return true;
}

// An unscaled SRCCOPY between two different raster surfaces of the same kind
// (both monochrome or neither): rows copied straight, the pixels the blit
// engine would give. False, with nothing done, when it does not apply.
bool CopyUnscaled(HDC dst, POINT d, HDC src, POINT s, int w, int h) {
  if (TargetIsMono(src) != TargetIsMono(dst)) return false;
  cairo_surface_t* ss = TargetSurface(src);
  cairo_surface_t* ds = TargetSurface(dst);
  // Within one surface, source and destination may overlap and rows copied straight would read
  // pixels already written; such copies go through ReadSource and Blit.
  if (!ss || !ds || ss == ds) return false;
  Raster sr = OpenRaster(ss), dr = OpenRaster(ds);
  if (!sr.Ok() || !dr.Ok()) return false;
  // The source pixels that exist, and where they land.
  TRect sb = SurfaceBounds(src);
  TRect have(std::max(s.X, sb.Left), std::max(s.Y, sb.Top),
             std::min({ClampDevice((long long)s.X + w), sb.Right, sr.Width}),
             std::min({ClampDevice((long long)s.Y + h), sb.Bottom, sr.Height}));
  // No source pixel exists, so there is nothing to copy, and that counts as done.
  if (have.IsEmpty()) return true;
  // Offset from source to destination. Copying from (10, 5) to (100, 50) gives 90 and 45, so
  // destination row 50 reads source row 5.
  const long long ox = (long long)d.X - s.X, oy = (long long)d.Y - s.Y;
  TRect landing(ClampDevice(have.Left + ox), ClampDevice(have.Top + oy), ClampDevice(have.Right + ox),
                ClampDevice(have.Bottom + oy));
  Region vis = Region::Combine(Region(landing), VisibleRegion(dst), Region::And);
  vis.ForEachRectIn({0, 0, dr.Width, dr.Height}, [&](const TRect& rc) {
    for (int y = rc.Top; y < rc.Bottom; ++y) {
      const Pixel* from = sr.Row(int(y - oy)) + (rc.Left - ox);
      Pixel* to = dr.Row(y) + rc.Left;
      for (int i = 0, n = rc.Width(); i < n; ++i) to[i] = 0xFF000000u | (from[i] & 0xFFFFFF);
    }
  });
  CloseRaster(dr);
  return true;
}
}  // namespace

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || width < 0 || height < 0) return nullptr;
  if (!SizeAllowed(width, height)) return nullptr;
  // An empty size still yields a real bitmap, of one monochrome pixel, so that the caller gets a
  // handle it can select.
  if (width == 0 || height == 0) return NewDdb(1, 1, true);
  // A memory DC holding a monochrome bitmap makes monochrome bitmaps.
  return NewDdb(width, height, TargetIsMono(hdc));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || bpp > 32) return nullptr;
  if (!SizeAllowed(width, height)) return nullptr;
  std::lock_guard g(Lock());
  if (width == 0 || height == 0) return NewDdb(1, 1, true);
  BitmapObj* bm = NewDdb(width, height, bpp == 1);
  // At other depths the given bits are not read and the bitmap stays black, as EnsureSurface left
  // it.
  if (bits && (bpp == 1 || bpp == 24 || bpp == 32)) {
    int stride = ((width * int(bpp) + 15) / 16) * 2;  // device bitmaps: rows of whole words
    const BYTE* src = static_cast<const BYTE*>(bits);
    Raster r = OpenRaster(bm->Surface);
    for (int y = 0; y < height; ++y) {
      const BYTE* row = src + std::size_t(y) * stride;
      Pixel* out = r.Row(y);
      for (int x = 0; x < width; ++x) {
        Pixel p;
        if (bpp == 1) p = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0;
        else if (bpp == 24) p = (Pixel(row[3 * x + 2]) << 16) | (Pixel(row[3 * x + 1]) << 8) | row[3 * x];
        else p = (Pixel(row[4 * x + 2]) << 16) | (Pixel(row[4 * x + 1]) << 8) | row[4 * x];
        out[x] = 0xFF000000u | p;
      }
    }
    CloseRaster(r);
  }
  return bm;
}

// The bits start zeroed and belong to the bitmap, so the pointer handed out is good only while the
// bitmap lives. No surface is made here; it appears when the bitmap is selected or read.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE, DWORD) {
  std::lock_guard g(Lock());
  if (bits) *bits = nullptr;
  DibFormat f;
  if (!ParseInfo(bmi, usage, IsLiveDC(hdc) ? hdc : nullptr, f)) return nullptr;
  std::size_t size = std::size_t(f.Stride) * f.Height;
  BYTE* mem = static_cast<BYTE*>(std::calloc(size ? size : 1, 1));
  if (!mem) return nullptr;
  auto* bm = new BitmapObj;
  bm->Width = f.Width;
  bm->Height = f.Height;
  bm->Bpp = f.Bpp;
  bm->Dib = true;
  bm->Bits = mem;
  bm->DibStride = f.Stride;
  bm->TopDown = f.TopDown;
  bm->Colors = f.Colors;
  bm->Compression = f.Compression;
  std::memcpy(bm->Masks, f.Masks, sizeof f.Masks);
  Register(bm);
  if (bits) *bits = mem;
  return bm;
}

cairo_surface_t* GetBitmapSurface(HBITMAP hbm) {
  std::lock_guard g(Lock());
  auto* bm = AsBitmap(hbm);
  if (!bm) return nullptr;
  if (bm->Dib && !bm->SelectedIn) bm->LoadFromBits();
  bm->EnsureSurface();
  return bm->Surface;
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* bmi, UINT usage) {
  std::lock_guard g(Lock());
  auto* bm = AsBitmap(hbm);
  if (!IsLiveDC(hdc) || !bm || !bmi || bmi->bmiHeader.biSize < 40) return 0;
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (!bits) {
    // A bit count of 0 asks for a description of the bitmap: the header is filled in and no pixels
    // are transferred.
    if (h.biBitCount == 0) {
      h.biWidth = bm->Width;
      h.biHeight = bm->TopDown && bm->Dib ? -bm->Height : bm->Height;
      h.biPlanes = 1;
      h.biBitCount = WORD(bm->MonoDdb() ? 1 : bm->Dib ? bm->Bpp : 32);
      h.biCompression = BI_RGB;
      h.biSizeImage = DWORD(DibStrideFor(bm->Width, h.biBitCount)) * DWORD(bm->Height);
      return bm->Height;
    }
    if (h.biBitCount <= 8) {
      // Fill in the colour table the bits would use.
      RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(bmi) + h.biSize);
      std::vector<RGBQUAD> colors = bm->Dib && bm->Bpp == h.biBitCount ? bm->Colors
                                    : std::vector<RGBQUAD>{{0, 0, 0, 0}, {255, 255, 255, 0}};
      std::copy(colors.begin(), colors.end(), table);
    }
    h.biSizeImage = DWORD(DibStrideFor(h.biWidth, h.biBitCount)) * DWORD(std::abs(h.biHeight));
    return bm->Height;
  }
  // Output formats: 24 and 32 bits, 1 bit for monochrome bitmaps, or the DIB's own.
  DibFormat f;
  f.Width = h.biWidth;
  f.Height = std::abs(h.biHeight);
  f.TopDown = h.biHeight < 0;
  f.Bpp = h.biBitCount;
  f.Compression = BI_RGB;
  // Only the bitmap's exact size is accepted; rows are neither scaled nor cropped.
  if (f.Width != bm->Width || f.Height != bm->Height) return 0;
  if (f.Bpp <= 8) {
    if (bm->Dib && bm->Bpp == f.Bpp) f.Colors = bm->Colors;
    else if (f.Bpp == 1) f.Colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    else return 0;
    // The table is written right behind the header, so the caller must have left room for it
    // there.
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(bmi) + h.biSize);
    std::copy(f.Colors.begin(), f.Colors.end(), table);
    h.biClrUsed = DWORD(f.Colors.size());
  } else if (f.Bpp != 24 && f.Bpp != 32 && f.Bpp != 16) {
    return 0;
  }
  DefaultMasks(f);
  f.Stride = DibStrideFor(f.Width, f.Bpp);
  if (bm->Dib && bm->SelectedIn) bm->StoreToBits();
  Raster r = BitmapRaster(bm);
  if (!r.Ok()) return 0;
  Nearest nearest(f.Colors);
  UINT done = 0;
  BYTE* out = static_cast<BYTE*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    UINT dibRow = start + i;  // in the order of the output rows
    if (dibRow >= UINT(f.Height)) break;
    // Surface rows run from the top. In a bottom-up DIB of height 10, row 0 is surface row 9.
    int y = f.TopDown ? int(dibRow) : f.Height - 1 - int(dibRow);
    // Output rows are placed by i and not by dibRow, so the buffer begins with row `start` and
    // needs room only for the rows asked for.
    EncodeRow(f, r.Row(y), out + std::size_t(i) * f.Stride, nearest);
    ++done;
  }
  (void)usage;
  return int(done);
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  std::lock_guard g(Lock());
  auto* bm = AsBitmap(hbm);
  DibFormat f;
  if (!bm || !bits || !ParseInfo(bmi, usage, IsLiveDC(hdc) ? hdc : nullptr, f)) return 0;
  if (f.Width != bm->Width || f.Height != bm->Height) return 0;
  // For an unselected DIB section this loads the bits first, so rows not replaced below survive
  // the store at the end.
  Raster r = BitmapRaster(bm);
  if (!r.Ok()) return 0;
  std::vector<Pixel> row(std::size_t(f.Width));
  const BYTE* in = static_cast<const BYTE*>(bits);
  UINT done = 0;
  for (UINT i = 0; i < lines; ++i) {
    UINT dibRow = start + i;
    if (dibRow >= UINT(f.Height)) break;
    int y = f.TopDown ? int(dibRow) : f.Height - 1 - int(dibRow);
    DecodeRow(f, in + std::size_t(i) * f.Stride, row.data());
    Pixel* out = r.Row(y);
    for (int x = 0; x < f.Width; ++x) out[x] = 0xFF000000u | (bm->MonoDdb() ? MonoQuantize(row[x]) : row[x]);
    ++done;
  }
  CloseRaster(r);
  if (bm->Dib && !bm->SelectedIn) bm->StoreToBits();
  return int(done);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  std::lock_guard g(Lock());
  DibFormat f;
  if (!IsLiveDC(hdc) || !bits || !ParseInfo(bmi, usage, hdc, f)) return 0;
  SourceImage img;
  img.W = f.Width;
  img.H = f.Height;
  img.Px.resize(std::size_t(f.Width) * f.Height);
  // Every pixel of a DIB exists, so all count as valid; Get still refuses coordinates outside the
  // image.
  img.Valid.assign(img.Px.size(), 1);
  const BYTE* in = static_cast<const BYTE*>(bits);
  bool dstMono = TargetIsMono(hdc);
  for (int i = 0; i < f.Height; ++i) {
    int y = f.TopDown ? i : f.Height - 1 - i;
    DecodeRow(f, in + std::size_t(i) * f.Stride, &img.Px[std::size_t(y) * f.Width]);
  }
  if (dstMono)
    for (auto& p : img.Px) p = MonoQuantize(p);
  // Source coordinates of a bottom-up DIB count rows from the bottom.
  int sy = f.TopDown ? ySrc : f.Height - ySrc - hSrc;
  POINT d = ToDevice(hdc, xDest, yDest);
  Blit(hdc, d.X, d.Y, wDest, hDest, &img, xSrc, sy, wSrc, hSrc, rop);
  return std::abs(hSrc);
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || !hdc->St.Bitmap || !hdc->St.Bitmap->Dib || !colors) return 0;
  auto& c = hdc->St.Bitmap->Colors;
  if (start >= c.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(c.size()) - start);
  std::copy_n(c.begin() + start, n, colors);
  return n;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || !hdc->St.Bitmap || !hdc->St.Bitmap->Dib || !colors) return 0;
  BitmapObj* bm = hdc->St.Bitmap;
  auto& c = bm->Colors;
  if (start >= c.size()) return 0;
  // Order matters: the pixels are turned into indexes with the old colours, then decoded again
  // with the new ones. That way the stored indexes stay and the visible colours change.
  bm->StoreToBits();
  UINT n = std::min<UINT>(count, UINT(c.size()) - start);
  std::copy_n(colors, n, c.begin() + start);
  bm->LoadFromBits();
  return n;
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(dest, x, y, w, h, src, xSrc, ySrc, w, h, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(dest)) return FALSE_;
  unsigned code = RopCode(rop);
  POINT d = ToDevice(dest, x, y);
  // The source rectangle is a placeholder here, as Blit does not map source coordinates for an
  // operation without a source.
  if (!RopUsesSource(code)) return Blit(dest, d.X, d.Y, w, h, nullptr, 0, 0, 1, 1, rop) ? TRUE_ : FALSE_;
  if (!IsLiveDC(src) || wSrc == 0 || hSrc == 0) return FALSE_;
  POINT s = ToDevice(src, xSrc, ySrc);
  // Only an unmirrored, unscaled SRCCOPY qualifies. When CopyUnscaled declines it has drawn
  // nothing, so the general path can start afresh.
  if (code == 0xCC && w > 0 && h > 0 && w == wSrc && h == hSrc && CopyUnscaled(dest, d, src, s, w, h)) return TRUE_;
  SourceImage img;
  TRect srcRect(s.X, s.Y, ClampDevice((long long)s.X + wSrc), ClampDevice((long long)s.Y + hSrc));
  if (!ReadSource(src, dest, srcRect, img)) return FALSE_;
  return Blit(dest, d.X, d.Y, w, h, &img, s.X, s.Y, wSrc, hSrc, rop) ? TRUE_ : FALSE_;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return FALSE_;
  unsigned code = RopCode(rop);
  // There is no source DC to read from, so operations that need one are refused.
  if (RopUsesSource(code)) return FALSE_;
  POINT d = ToDevice(hdc, x, y);
  return Blit(hdc, d.X, d.Y, w, h, nullptr, 0, 0, 1, 1, rop) ? TRUE_ : FALSE_;
}

}  // namespace plat
