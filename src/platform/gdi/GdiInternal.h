#pragma once
// Internals shared by the gdi module's source files: the objects behind the
// handles, the device context, pixel regions and the raster painter.

#include <pango/pango.h>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiRegion.h"

namespace plat::gdi {

using Pixel = std::uint32_t;  // 0x00RRGGBB

inline Pixel RgbToPixel(COLORREF c) {
  return (Pixel(GetRValue(c)) << 16) | (Pixel(GetGValue(c)) << 8) | Pixel(GetBValue(c));
}
inline COLORREF PixelToRgb(Pixel p) {
  return RGB(BYTE((p >> 16) & 0xFF), BYTE((p >> 8) & 0xFF), BYTE(p & 0xFF));
}
inline Pixel MonoQuantize(Pixel p) {
  int sum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
  return sum > 382 ? 0xFFFFFF : 0;
}

// ---- objects ----------------------------------------------------------------
struct PenObj : HPEN__ {
  PenObj() : HPEN__(OBJ_PEN) {}
  DWORD Style = PS_SOLID;  // full style word (type, end cap, join, dash)
  int Width = 1;
  COLORREF Color = 0;
  bool Extended = false;  // made by ExtCreatePen
  UINT BrushStyle = BS_SOLID;
  ULONG_PTR Hatch = 0;
  std::vector<DWORD> UserStyle;
  bool IsDcPen = false;
  int DashStyle() const { return int(Style & PS_STYLE_MASK); }
  bool Geometric() const { return (Style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct BitmapObj;

struct BrushObj : HBRUSH__ {
  BrushObj() : HBRUSH__(OBJ_BRUSH) {}
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  // Pattern brushes: a copy of the pattern's pixels.
  int PatWidth = 0, PatHeight = 0;
  bool PatMono = false;  // monochrome pattern: 0 bits text colour, 1 bits background
  std::vector<Pixel> PatPixels;
  HBITMAP PatBitmap = nullptr;  // as given (for GetObject only)
  bool IsDcBrush = false;
};

struct FontObj : HFONT__ {
  FontObj() : HFONT__(OBJ_FONT) {}
  ~FontObj() override;
  LOGFONTW Log;
  // Realised lazily.
  PangoFontDescription* Desc = nullptr;
  bool Metrics = false;
  TEXTMETRICW Tm;
  int Id = 0;  // the realised logical font's number (0: not realised)
};

struct BitmapObj : HBITMAP__ {
  BitmapObj() : HBITMAP__(OBJ_BITMAP) {}
  ~BitmapObj() override;
  int Width = 0, Height = 0;
  int Bpp = 32;  // 1 for monochrome device bitmaps
  cairo_surface_t* Surface = nullptr;
  // DIB sections
  bool Dib = false;
  BYTE* Bits = nullptr;
  int DibStride = 0;
  bool TopDown = false;
  std::vector<RGBQUAD> Colors;
  DWORD Masks[3] = {0, 0, 0};
  DWORD Compression = BI_RGB;
  HDC SelectedIn = nullptr;
  bool MonoDdb() const { return !Dib && Bpp == 1; }
  void EnsureSurface();
  void LoadFromBits();   // bits -> surface
  void StoreToBits();    // surface -> bits
  BYTE* Row(int y) const { return Bits + std::size_t(TopDown ? y : Height - 1 - y) * DibStride; }
};

struct RegionObj : HRGN__ {
  RegionObj() : HRGN__(OBJ_REGION) {}
  Region Rgn;
};

struct PaletteObj : HPALETTE__ {
  PaletteObj() : HPALETTE__(OBJ_PAL) {}
  std::vector<PALETTEENTRY> Entries;
};

struct EnhMetaObj : HENHMETAFILE__ {
  EnhMetaObj() : HENHMETAFILE__(OBJ_ENHMETAFILE) {}
  ~EnhMetaObj() override;
  ENHMETAHEADER Header;  // rectangles exclusive
  // The picture frame in device pixels of the reference device.
  double FrameLeft = 0, FrameTop = 0, FrameRight = 0, FrameBottom = 0;
  std::u16string Description;  // with its terminators
  // The EMF byte image, as read or recorded; shared by copies.
  std::shared_ptr<const std::vector<BYTE>> Bits;
};

// ---- registry -------------------------------------------------------------
std::recursive_mutex& Lock();
void Register(HGDIOBJ obj);
bool IsLive(HGDIOBJ obj);
template <class T>
T* As(HGDIOBJ h, DWORD type) {
  if (!h || !IsLive(h) || h->FType != type) return nullptr;
  return static_cast<T*>(h);
}
inline PenObj* AsPen(HGDIOBJ h) { return As<PenObj>(h, OBJ_PEN); }
inline BrushObj* AsBrush(HGDIOBJ h) { return As<BrushObj>(h, OBJ_BRUSH); }
inline FontObj* AsFont(HGDIOBJ h) { return As<FontObj>(h, OBJ_FONT); }
inline BitmapObj* AsBitmap(HGDIOBJ h) { return As<BitmapObj>(h, OBJ_BITMAP); }
inline RegionObj* AsRegion(HGDIOBJ h) { return As<RegionObj>(h, OBJ_REGION); }
inline PaletteObj* AsPalette(HGDIOBJ h) { return As<PaletteObj>(h, OBJ_PAL); }
inline EnhMetaObj* AsEnhMeta(HGDIOBJ h) { return As<EnhMetaObj>(h, OBJ_ENHMETAFILE); }
void AddRef(HGDIOBJ obj);
void Release(HGDIOBJ obj);  // frees a pending-delete object when unreferenced
void Destroy(HGDIOBJ obj);  // unregisters and frees
// Writes a metafile's EMF bytes to a file (GdiMetafileFiles.cpp).
bool WriteEnhMetaFileBits(HENHMETAFILE hemf, LPCWSTR fileName);
PenObj* StockPen(int index);
BrushObj* StockBrush(int index);
FontObj* StockFont(int index);
BitmapObj* DefaultBitmap();  // the 1 x 1 monochrome stock bitmap of memory DCs
PaletteObj* DefaultPalette();
Pixel BrushPatternPixel(const BrushObj* b, int px, int py, bool& bit);

// ---- device context -------------------------------------------------------
struct PathFigure {
  std::vector<POINT> Pts;  // device coordinates
  bool Closed = false;
};

struct MetaRecorder;  // the records a metafile DC writes (GdiMetafileRecord.cpp)

struct DCState {
  PenObj* Pen = nullptr;
  BrushObj* Brush = nullptr;
  FontObj* Font = nullptr;
  BitmapObj* Bitmap = nullptr;
  PaletteObj* Palette = nullptr;
  COLORREF TextColor = 0;
  COLORREF BkColor = 0xFFFFFF;
  int BkMode = OPAQUE;
  int Rop2 = R2_COPYPEN;
  UINT TextAlign = 0;
  POINT Cur;
  POINT WinOrg, VpOrg, BrushOrg;
  int StretchMode = BLACKONWHITE;
  int PolyFill = ALTERNATE;
  COLORREF DcBrushColor = 0xFFFFFF;
  COLORREF DcPenColor = 0;
  std::optional<Region> Clip;  // device coordinates
  int DashPhase = 0;           // position in a cosmetic dash pattern
  int CharExtra = 0;           // SetTextCharacterExtra: added after every character
};

}  // namespace plat::gdi

namespace plat {
struct HDC__ {
  DWORD Type = OBJ_DC;  // OBJ_DC, OBJ_MEMDC or OBJ_ENHMETADC
  gdi::DCState St;
  std::vector<gdi::DCState> Saved;
  cairo_surface_t* Surface = nullptr;  // for surface DCs (not memory DCs)
  GdiDeviceInfo Info;
  bool Display = false;
  gdi::BitmapObj* OwnBitmap = nullptr;  // CreateImageDC
  std::optional<gdi::Region> System;     // device coordinates; see GdiSetSystemRegion
  bool PathOpen = false;
  bool PathDone = false;
  std::vector<gdi::PathFigure> Path;
  // Metafile DCs: the frame as given (0.01 mm) and the description.
  std::optional<TRect> MetaFrame;
  UnicodeString MetaDescription;
  std::shared_ptr<gdi::MetaRecorder> Meta;  // metafile DCs: what they record
  std::optional<UnicodeString> MetaFileName;  // where CloseEnhMetaFile writes it
  // Vector surfaces (a printed page): the DC's one drawing context, made on
  // first use, and the solid fills of one colour gathered into one path
  // until anything else draws (see FlushVectorFills).
  cairo_t* Vector = nullptr;
  std::vector<TRect> FillRects;
  std::uint32_t FillColor = 0;
};
}  // namespace plat

namespace plat::gdi {

bool IsLiveDC(HDC dc);
HDC__* DC(HDC h);  // null when not a live DC

// Opens a GDI call on `hdc`: takes the lock, returns `fail` when hdc is not a
// live DC, and names its current state `st`.
#define PLAT_DC_OR(fail)                            \
  std::lock_guard g(::plat::gdi::Lock());           \
  if (!::plat::gdi::IsLiveDC(hdc)) return fail;     \
  [[maybe_unused]] ::plat::gdi::DCState& st = hdc->St

// The region operation of an RGN_AND, RGN_OR, RGN_XOR or RGN_DIFF combine
// mode; none for any other mode.
inline std::optional<Region::Op> RegionOpOfMode(int mode) {
  switch (mode) {
    case RGN_AND: return Region::And;
    case RGN_OR: return Region::Or;
    case RGN_XOR: return Region::Xor;
    case RGN_DIFF: return Region::Diff;
    default: return std::nullopt;
  }
}

// Selection with reference counts.
void SetStateObject(DCState& st, HGDIOBJ obj);
void RefState(const DCState& st);
void UnrefState(const DCState& st);
void SelectBitmapInto(HDC dc, BitmapObj* bm);

// Device coordinates are kept within +-2^27 so that arithmetic on them cannot overflow.
constexpr int kDeviceLimit = 1 << 27;
inline int ClampDevice(long long v) {
  return int(v < -kDeviceLimit ? -kDeviceLimit : v > kDeviceLimit ? kDeviceLimit : v);
}
inline POINT ToDevice(HDC dc, int x, int y) {
  return {ClampDevice((long long)x - dc->St.WinOrg.X + dc->St.VpOrg.X),
          ClampDevice((long long)y - dc->St.WinOrg.Y + dc->St.VpOrg.Y)};
}
inline TRect ToDevice(HDC dc, const TRect& r) {
  POINT a = ToDevice(dc, r.Left, r.Top), b = ToDevice(dc, r.Right, r.Bottom);
  return {a.X, a.Y, b.X, b.Y};
}
inline TRect Normalized(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// How far a metafile DC records from its origin, in every direction.
constexpr int kMetafileExtent = 1 << 20;

cairo_surface_t* TargetSurface(HDC dc);
bool TargetIsMono(HDC dc);
TRect SurfaceBounds(HDC dc);
Region VisibleRegion(HDC dc);  // clip ∩ surface bounds (device)
Pixel ResolveColor(HDC dc, COLORREF c);  // to a pixel, palette indexes and mono applied

// ---- raster ---------------------------------------------------------------
struct Raster {
  cairo_surface_t* Surface = nullptr;
  unsigned char* Data = nullptr;
  int Stride = 0;
  int Width = 0, Height = 0;
  bool Alpha = false;
  bool Ok() const { return Data != nullptr; }
  Pixel* Row(int y) const { return reinterpret_cast<Pixel*>(Data + std::size_t(y) * Stride); }
};
Raster OpenRaster(cairo_surface_t* s);  // flushes; Ok() false for non-image surfaces
// Draws a one-line layout of an anti-aliased font with its origin at x and
// its baseline at `baseline` (device pixels) in `color`, within `clip`, by
// compositing cached glyph masks into the image surface; the pixels are
// those Cairo's glyph drawing gives. False, with nothing drawn, when the
// layout or the surface needs Cairo's own path (GdiGlyphRun.cpp).
bool DrawGlyphRun(cairo_surface_t* s, PangoLayout* l, double x, double baseline, const Region& clip, Pixel color);
void SetGlyphRuns(bool On);  // for tests: off draws every text through Cairo

// ---- texts shaped without a layout (GdiTextRuns.cpp) ----
// A glyph of a shaped text: its pen position from the text's origin on the
// baseline, in Pango units, and the number of the run (Pango item) it
// belongs to: a layout's renderer draws run after run.
struct ShapedGlyph {
  cairo_scaled_font_t* Font;
  unsigned Glyph;
  long long X;
  int Y;
  int Run = 0;
};
// The characters a shaped run serves: the simple scripts (SimpleScript), the
// Hangul syllables, and Hebrew and Arabic (shaped by Pango item by item, in
// visual order). A one-paragraph layout shows a line separator as a box of
// its code: no run does.
inline bool RunScript(char16_t c) {
  if (c == 0x2028) return false;
  return c < 0x0590 || (c >= 0x2000 && c < 0x2070) || (c >= 0x3000 && c < 0xA000) || (c >= 0xFF00 && c < 0xFFF0) ||
         (c >= 0xAC00 && c < 0xD7A4) || (c >= 0x0590 && c < 0x0700) || (c >= 0x0750 && c < 0x0780);
}
// A one-line text shaped as a Pango layout shapes it, without the layout.
struct ShapedText {
  std::vector<ShapedGlyph> Glyphs;
  long long Width = 0;    // the advance width, Pango units
  bool Drawable = true;   // false when a glyph is missing (the layout draws a box)
  bool FromTable = false;  // made from the font's table of characters, not shaped by Pango
  bool InOrder = false;   // one glyph per character, in the text's order, in one font:
  PangoFont* Font = nullptr;  // that font
  // The logical font's number and the serial of its table of characters,
  // which holds the fonts the glyphs point at (CurrentRun).
  int FontId = 0;
  unsigned Generation = 0;
};
PangoContext* TextContext();  // the context of the anti-aliased layouts
// HarfBuzz ties each mark to the letter it stands on by a 16-bit distance,
// so a letter followed by tens of thousands of marks (or of invisible
// format characters between them) makes it abort. In such a run every
// kMaxMarkRun-th character shows as a no-break space, which the marks after
// it stand on; the text keeps its length, so indices stay valid. False,
// `out` untouched, when no run is that long.
constexpr int kMaxMarkRun = 1024;
bool BreakLongMarkRuns(std::u16string_view text, std::u16string& out);
// The advance width of one line of text in a realised font, as a layout
// measures it, when the text needs no layout (one line of simple scripts:
// control characters and tabs show as spaces). `keep`: a text Pango had
// to shape is kept for the next request.
bool SimpleTextWidth(FontObj* f, std::u16string_view text, long long& width, bool keep = true);
// The width from the font's table alone; false when Pango would have to
// shape the text (or lay it out).
bool SimpleTableWidth(FontObj* f, std::u16string_view text, long long& width);
// The width of each beginning of the text (prefix[i]: its first i UTF-16
// units, Pango units) from the font's table alone, as a layout's clusters
// measure them; false when Pango would have to shape the text.
bool SimpleTablePrefixes(FontObj* f, std::u16string_view text, std::vector<int>& prefix);
// The shaped text, valid until the next call; null when it needs a layout.
const ShapedText* SimpleTextRun(FontObj* f, std::u16string_view text);
bool CurrentRun(const ShapedText& s);  // false once the fonts it points at may be gone
// What the text caches have had to make since the process began: tables of
// logical fonts, texts shaped by Pango, glyph masks rendered, and items
// (words, for Arabic between spaces) shaped by HarfBuzz. Texts drawn again
// in fonts the caches still hold make none.
struct TextCacheCounts {
  unsigned long long Tables = 0, Shaped = 0, Masks = 0, Items = 0;
};
TextCacheCounts TextCachesMade();
unsigned long long GlyphMasksMade();  // the Masks of TextCachesMade
void SetSimpleTextRuns(bool On);        // for tests: off gives every text a layout
// Draws a shaped text as DrawGlyphRun draws a layout; false, with nothing
// drawn, when it needs Cairo's own path.
bool DrawShapedRun(cairo_surface_t* s, const ShapedText& t, double x, double baseline, const Region& clip,
                   Pixel color);
void CloseRaster(const Raster& r);     // marks dirty

inline Pixel Rop2Apply(int rop2, Pixel p, Pixel d) {
  unsigned code = unsigned(rop2 - 1) & 0xF;
  Pixel r = 0;
  if (code & 1) r |= ~p & ~d;
  if (code & 2) r |= ~p & d;
  if (code & 4) r |= p & ~d;
  if (code & 8) r |= p & d;
  return r & 0xFFFFFF;
}
inline Pixel Rop3Apply(unsigned code, Pixel p, Pixel s, Pixel d) {
  Pixel r = 0;
  for (int i = 0; i < 8; ++i)
    if (code & (1u << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

// What paints the pixels of a region.
struct PaintSource {
  bool Solid = true;
  Pixel Color = 0;
  const BrushObj* Brush = nullptr;  // pattern or hatch brush
  Pixel Fg = 0, Bg = 0;             // hatch: fg = brush colour, bg = bk colour; mono pattern: text/bk
  bool TransparentBg = false;
  POINT Org;
};
PaintSource SolidSource(HDC dc, COLORREF c);
// Null when the brush paints nothing (BS_NULL).
std::optional<PaintSource> BrushSource(HDC dc, const BrushObj* b);

// Paints `area` (device coordinates) clipped to the DC's visible region.
void PaintRegion(HDC dc, const Region& area, const PaintSource& src, int rop2);
// The same for a rectangle; with no clip or a rectangular one the pixels are
// written without building regions.
void PaintRect(HDC dc, const TRect& area, const PaintSource& src, int rop2);
// The visible region (clip ∩ surface bounds, device) when it is one rectangle
// or empty (then an empty TRect); false when the clip is complex.
bool VisibleRect(HDC dc, TRect& out);

// ---- rasterising shapes (device coordinates) -------------------------------
struct PointF {
  double X = 0, Y = 0;
};
// Pixels whose centres lie inside the polygons (even-odd or winding).
// Rows a shape drawn on a DC is rasterised in: what can show, with a margin
// for the pen, so that a shape far larger than its target costs what shows.
struct RowWindow {
  int Top = -kDeviceLimit - 1, Bottom = kDeviceLimit + 1;
};
RowWindow VisibleRows(HDC dc);
Region RasterPolygons(const std::vector<std::vector<PointF>>& polys, int fillMode, RowWindow rows = {});
// Pixels of a round rectangle spanning pixel columns [l, r) and rows [t, b)
// with corner radii rx, ry (rx >= width/2 and ry >= height/2 gives an ellipse).
Region RasterRoundRect(double l, double t, double r, double b, double rx, double ry, RowWindow rows = {});

// Pen strokes: pixels painted by the pen (on) and, for dashed cosmetic pens in
// opaque mode, the gaps (off).
struct Stroke {
  Region On;
  Region Off;
};
// A polyline in device coordinates. `closed` joins the last point to the first.
// Cosmetic lines leave out the last point of an open polyline.
// `phase` carries the position in a cosmetic dash pattern across calls (LineTo).
Stroke StrokePolyline(HDC dc, const PenObj* pen, const std::vector<POINT>& pts, bool closed,
                      int* phase = nullptr);
void PaintStroke(HDC dc, const PenObj* pen, const Stroke& s);
// A solid one-pixel horizontal or vertical line from a to b (device, end point
// left out) painted with R2_COPYPEN under a rectangular or no clip, straight
// into the pixels, carrying `phase` as StrokePolyline does. False, with
// nothing done, when the line or DC needs the general stroke.
bool PaintSolidAxisLine(HDC dc, const PenObj* pen, POINT a, POINT b, int& phase);
// The same for a solid geometric pen with flat or square ends (the grid's
// frame sides): one rectangle, pixel for pixel what the general stroke gives.
// False when the line is not such a line.
bool PaintSolidAxisGeometricLine(HDC dc, const PenObj* pen, POINT a, POINT b);
int PenWidth(const PenObj* pen);  // in pixels, at least 1
Pixel PenColor(HDC dc, const PenObj* pen);

// ---- metafile recording (GdiMetafileRecord.cpp) ----------------------------
// A metafile DC writes EMF records instead of drawing: the drawing calls
// hand their device coordinates here, and the DC's state they depend on is
// written before them as far as it changed.
inline bool IsRecording(HDC dc) { return dc->Meta != nullptr; }
void MetaLine(HDC dc, POINT From, POINT To);
enum class MetaPolyKind { Line, Gon, LineTo };  // LineTo: Pts[0] is the current position
void MetaPoly(HDC dc, const std::vector<POINT>& Pts, MetaPolyKind Kind);
enum class MetaShapeKind { Rectangle, Ellipse, RoundRect };
void MetaShape(HDC dc, const TRect& Dev, MetaShapeKind Kind, int CornerW = 0, int CornerH = 0);
void MetaFill(HDC dc, const Region& Area, const PaintSource& Src, int Rop2);
// The DC's finished path filled, stroked or both, as path records that
// targets fill and stroke at their own resolution (the caller then drops it).
enum class MetaPathKind { Fill, Stroke, StrokeAndFill };
void MetaPath(HDC dc, MetaPathKind Kind);
// Text whose cell's top-left corner is at TopLeft (device), Width wide;
// Ink, where known, the pixels its glyphs cover.
void MetaText(HDC dc, const FontObj* F, std::u16string_view Text, POINT TopLeft, int Width, const Region& Clip,
              const int* Dx, const TRect* Ink);
// Source pixels for a bitmap record: W x H, Valid marking those that exist;
// (Sx, Sy, Sw, Sh) the part of them that lands on the destination.
struct MetaImage {
  int W = 0, H = 0;
  const Pixel* Px = nullptr;
  const BYTE* Valid = nullptr;
  double Sx = 0, Sy = 0, Sw = 0, Sh = 0;
  DWORD Rop = SRCCOPY;  // a raster operation with the source
};
void MetaBitmap(HDC dc, double Dx, double Dy, double Dw, double Dh, const MetaImage& Src);

// ---- vector surfaces (GdiRaster.cpp) ----------------------------------------
// The drawing context for s, the target of dc: the DC's own kept context for
// its vector surface (its state saved), else a new one. Fills gathered
// before are drawn first, so that drawing keeps its order.
cairo_t* BeginVector(HDC dc, cairo_surface_t* s);
void EndVector(HDC dc, cairo_t* cr);
// The DC's own kept context for s in its base state (no clip, no transform),
// with the gathered fills drawn, for a caller that leaves that state as it
// found it (a source colour apart); null when s has no kept context.
cairo_t* KeptVector(HDC dc, cairo_surface_t* s);
// Draws the gathered fills of dc now.
void FlushVectorFills(HDC dc);
// Frees dc's kept context (with the fills drawn).
void CloseVector(HDC dc);

// ---- text (GdiText.cpp) ------------------------------------------------------
void TextShutdownFont(FontObj* f);
// Restricts drawing on cr to the region (device coordinates).
void ClipTo(cairo_t* cr, const Region& clip);

}  // namespace plat::gdi
