// Text drawn by compositing cached glyph coverage masks straight into an
// image surface. Cairo draws a run of glyphs of an anti-aliased font by
// adding the glyphs' coverage masks (placed at whole pixels) into one mask
// and compositing the solid text colour through it OVER the target; this
// does the same arithmetic without a Cairo context, a clip path and Pango's
// renderer for every text, so the pixels are those Cairo gives.

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/ThreadTable.h"

namespace plat::gdi {

namespace {

// One glyph's coverage, Width x Height, placed at (Left, Top) from the pen
// position on the baseline.
struct GlyphMask {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<std::uint8_t> Alpha;
};

// The masks of one scaled font, which they keep alive. A face numbers its
// glyphs below 65536: those are found in pages of 256 by their number, any
// other in a map.
struct FontMasks {
  using Page = std::array<std::unique_ptr<GlyphMask>, 256>;
  cairo_scaled_font_t* Font = nullptr;
  std::array<std::unique_ptr<Page>, 256> Pages;
  std::unordered_map<unsigned long, std::unique_ptr<GlyphMask>> Others;
  unsigned long long LastUse = 0;
  std::size_t Bytes = sizeof(FontMasks);  // of it and its masks
  // The place of a glyph's mask; `added` grows by the bytes a new page takes.
  std::unique_ptr<GlyphMask>& Slot(unsigned long index, std::size_t& added) {
    if (index >= 65536) return Others[index];
    auto& page = Pages[index >> 8];
    if (!page) {
      page = std::make_unique<Page>();
      added += sizeof(Page);
    }
    return (*page)[index & 0xFF];
  }
};

// Counts the fonts let go from the mask cache: glyph places made before one
// may point at masks that are gone.
unsigned gMaskGeneration = 0;

// The cache keeps the masks of this many fonts at most, and about this many
// bytes of masks; past either the least recently used font goes first.
constexpr std::size_t kMaskFonts = 256;
constexpr std::size_t kMaskBytes = std::size_t(64) << 20;
unsigned long long gMaskClock = 0;
std::size_t gMaskBytes = 0;
unsigned long long gMasksMade = 0;
// The font of the last mask asked for: the glyphs of a text mostly share one.
cairo_scaled_font_t* gLastFont = nullptr;
FontMasks* gLastMasks = nullptr;
// While glyphs are placed, the fonts used since the placing began stay:
// the places made so far point at their masks.
unsigned long long gPinnedSince = ~0ull;

struct PinMasks {
  unsigned long long Was = gPinnedSince;
  PinMasks() { gPinnedSince = std::min(gPinnedSince, gMaskClock); }
  ~PinMasks() { gPinnedSince = Was; }
  PinMasks(const PinMasks&) = delete;
  PinMasks& operator=(const PinMasks&) = delete;
};

std::unordered_map<cairo_scaled_font_t*, FontMasks>& MaskCache() {
  static auto* cache = new std::unordered_map<cairo_scaled_font_t*, FontMasks>;  // used under the GDI lock
  return *cache;
}

// Renders one glyph alone onto a cleared A8 surface: its coverage, as Cairo's
// glyph cache holds it.
GlyphMask RenderGlyph(cairo_scaled_font_t* font, unsigned long index) {
  ++gMasksMade;
  cairo_glyph_t g{index, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font, &g, 1, &e);
  GlyphMask m;
  if (e.width <= 0 || e.height <= 0) return m;
  m.Left = int(std::floor(e.x_bearing)) - 2;
  m.Top = int(std::floor(e.y_bearing)) - 2;
  m.Width = int(std::ceil(e.x_bearing + e.width)) + 2 - m.Left;
  m.Height = int(std::ceil(e.y_bearing + e.height)) + 2 - m.Top;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, m.Width, m.Height);
  cairo_t* cr = cairo_create(s);
  cairo_set_scaled_font(cr, font);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  g.x = -m.Left;
  g.y = -m.Top;
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // Kept trimmed to the covered pixels.
  int x0 = m.Width, y0 = m.Height, x1 = 0, y1 = 0;
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x)
      if (data[std::size_t(y) * stride + x]) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  GlyphMask t;
  if (x0 < x1) {
    t.Left = m.Left + x0;
    t.Top = m.Top + y0;
    t.Width = x1 - x0;
    t.Height = y1 - y0;
    t.Alpha.resize(std::size_t(t.Width) * t.Height);
    for (int y = 0; y < t.Height; ++y)
      std::copy(data + std::size_t(y + y0) * stride + x0, data + std::size_t(y + y0) * stride + x1,
                t.Alpha.begin() + std::ptrdiff_t(y) * t.Width);
  }
  cairo_surface_destroy(s);
  return t;
}

// Lets go of the least recently used font's masks but those of `keep`;
// false when there is none.
bool EvictMasks(cairo_scaled_font_t* keep) {
  auto& cache = MaskCache();
  auto victim = cache.end();
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->first != keep && it->second.LastUse <= gPinnedSince &&
        (victim == cache.end() || it->second.LastUse < victim->second.LastUse))
      victim = it;
  if (victim == cache.end()) return false;
  gLastFont = nullptr;
  gLastMasks = nullptr;
  gMaskBytes -= victim->second.Bytes;
  cairo_scaled_font_destroy(victim->second.Font);
  cache.erase(victim);
  ++gMaskGeneration;
  return true;
}

FontMasks& MasksOf(cairo_scaled_font_t* font) {
  auto& cache = MaskCache();
  auto it = cache.find(font);
  if (it == cache.end()) {
    while (cache.size() >= kMaskFonts && EvictMasks(font)) {
    }
    it = cache.emplace(font, FontMasks{}).first;
    it->second.Font = cairo_scaled_font_reference(font);
    gMaskBytes += it->second.Bytes;
  }
  return it->second;
}

const GlyphMask& MaskOf(cairo_scaled_font_t* font, unsigned long index) {
  // The last font is looked up again only when it may have been let go
  // since (a mask rendered or a font added evicts).
  if (font != gLastFont || !gLastMasks) {
    gLastMasks = &MasksOf(font);
    gLastFont = font;
  }
  FontMasks& masks = *gLastMasks;
  masks.LastUse = ++gMaskClock;
  std::size_t bytes = 0;
  std::unique_ptr<GlyphMask>& slot = masks.Slot(index, bytes);
  if (!slot) {
    slot = std::make_unique<GlyphMask>(RenderGlyph(font, index));
    bytes += slot->Alpha.size() + sizeof(GlyphMask) + 32;
  }
  if (bytes) {
    masks.Bytes += bytes;
    gMaskBytes += bytes;
    while (gMaskBytes > kMaskBytes && EvictMasks(font)) {
    }
  }
  return *slot;
}

// A glyph of a laid-out line: its mask, pen position from the layout's
// origin on the baseline, and the number of its run.
struct PlacedGlyph {
  const GlyphMask* Mask;
  int X, Y;
  int Run;
};

// Whether a run carries only attributes that act when it is shaped
// (language, font features, line breaks, hyphens, shown characters), none
// that Pango's renderer draws.
bool PlainRun(const PangoItem* item) {
  for (GSList* a = item->analysis.extra_attrs; a; a = a->next) {
    switch (static_cast<const PangoAttribute*>(a->data)->klass->type) {
      case PANGO_ATTR_LANGUAGE: case PANGO_ATTR_FONT_FEATURES: case PANGO_ATTR_ALLOW_BREAKS:
      case PANGO_ATTR_INSERT_HYPHENS: case PANGO_ATTR_SHOW:
        break;
      default:
        return false;
    }
  }
  return true;
}

// The glyphs of a one-line layout of plain runs; false when some run needs
// Pango's own renderer (no Cairo font, unknown glyphs, fractional places).
bool PlaceGlyphs(PangoLayout* l, std::vector<PlacedGlyph>& out) {
  if (pango_layout_get_line_count(l) != 1) return false;
  const PinMasks pin;
  PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
  long long x = 0;  // Pango units: a very long or very large line passes 2^31
  int number = 0;
  for (GSList* r = line->runs; r; r = r->next, ++number) {
    auto* run = static_cast<PangoGlyphItem*>(r->data);
    if (!run->item->analysis.font || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) return false;
    if (!PlainRun(run->item)) return false;
    cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
    PangoGlyphString* gs = run->glyphs;
    for (int i = 0; i < gs->num_glyphs; ++i) {
      const PangoGlyphInfo& gi = gs->glyphs[i];
      if (gi.glyph != PANGO_GLYPH_EMPTY) {
        if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
        const long long gx = x + gi.geometry.x_offset, gy = gi.geometry.y_offset;
        if (gx % PANGO_SCALE != 0 || gy % PANGO_SCALE != 0) return false;
        if (gx / PANGO_SCALE > (1 << 27) || gx / PANGO_SCALE < -(1 << 27)) return false;  // Cairo's own path
        out.push_back({&MaskOf(font, gi.glyph), int(gx / PANGO_SCALE), int(gy / PANGO_SCALE), number});
      }
      x += gi.geometry.width;
    }
  }
  return true;
}

// Each byte of x times a / 255, rounded as Pixman rounds.
inline std::uint32_t Mul4(std::uint32_t x, std::uint32_t a) {
  std::uint32_t rb = (x & 0xFF00FF) * a + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  std::uint32_t ag = ((x >> 8) & 0xFF00FF) * a + 0x800080;
  ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// The solid colour src through coverage m OVER d. The two products never
// add up to more than 255 in a byte.
inline Pixel Over(std::uint32_t src, std::uint32_t m, Pixel d) {
  if (m == 255) return src;
  return Mul4(src, m) + Mul4(d, 255 - m);
}

// Composites coverage rows (stride `stride`, top-left at (mx, my)) over the
// target within rectangle c.
void Composite(const Raster& r, const std::uint8_t* cov, int stride, int mx, int my, const TRect& c,
               std::uint32_t src) {
  for (int yy = c.Top; yy < c.Bottom; ++yy) {
    const std::uint8_t* a = cov + std::size_t(yy - my) * stride + (c.Left - mx);
    Pixel* d = r.Row(yy) + c.Left;
    for (int xx = c.Left; xx < c.Right; ++xx, ++a, ++d)
      if (*a) *d = Over(src, *a, *d);
  }
}

bool gGlyphRuns = true;

// The glyph places of a layout, kept with the (unchanging) layout itself.
struct LayoutGlyphs {
  unsigned Generation;
  bool Plain;
  std::vector<PlacedGlyph> Glyphs;
};

const LayoutGlyphs& GlyphsOf(PangoLayout* l) {
  static const char* const kKey = "velt-glyphs";
  auto* g = static_cast<LayoutGlyphs*>(g_object_get_data(G_OBJECT(l), kKey));
  if (!g || g->Generation != gMaskGeneration) {
    auto* made = new LayoutGlyphs{gMaskGeneration, false, {}};
    made->Plain = PlaceGlyphs(l, made->Glyphs);
    // A mask made while placing may have cleared the cache: place again.
    if (made->Generation != gMaskGeneration) {
      made->Generation = gMaskGeneration;
      made->Glyphs.clear();
      made->Plain = PlaceGlyphs(l, made->Glyphs);
    }
    g_object_set_data_full(G_OBJECT(l), kKey, made, [](gpointer p) { delete static_cast<LayoutGlyphs*>(p); });
    g = made;
  }
  return *g;
}

}  // namespace

// Turns the glyph compositing off and on; tests compare it with Cairo's own
// drawing of the same text.
void SetGlyphRuns(bool On) { gGlyphRuns = On; }

unsigned long long GlyphMasksMade() { return gMasksMade; }

namespace {

bool WholePixels(double x, double baseline) {
  return x == std::floor(x) && baseline == std::floor(baseline) && std::abs(x) <= 1e8 && std::abs(baseline) <= 1e8;
}

// The glyphs of a shaped text; false when some glyph needs Cairo's own path.
bool PlaceShaped(const ShapedText& t, std::vector<PlacedGlyph>& out) {
  out.clear();
  const PinMasks pin;
  for (const ShapedGlyph& g : t.Glyphs) {
    if (!g.Font || cairo_scaled_font_status(g.Font) != CAIRO_STATUS_SUCCESS) return false;
    if (g.X % PANGO_SCALE != 0 || g.Y % PANGO_SCALE != 0) return false;
    if (g.X / PANGO_SCALE > (1 << 27) || g.X / PANGO_SCALE < -(1 << 27)) return false;
    out.push_back({&MaskOf(g.Font, g.Glyph), int(g.X / PANGO_SCALE), g.Y / PANGO_SCALE, g.Run});
  }
  return true;
}

bool CompositeGlyphs(cairo_surface_t* s, const std::vector<PlacedGlyph>& glyphs, double x, double baseline,
                     const Region& clip, Pixel color);

}  // namespace

bool DrawShapedRun(cairo_surface_t* s, const ShapedText& t, double x, double baseline, const Region& clip,
                   Pixel color) {
  if (!gGlyphRuns || !WholePixels(x, baseline) || !t.Drawable || !CurrentRun(t)) return false;
  thread_local std::vector<PlacedGlyph>* glyphsSlot = nullptr;
  std::vector<PlacedGlyph>& glyphs = plat::ThreadTable(glyphsSlot);
  const unsigned generation = gMaskGeneration;
  if (!PlaceShaped(t, glyphs)) return false;
  // A mask made while placing may have cleared the cache: place again.
  if (generation != gMaskGeneration && !PlaceShaped(t, glyphs)) return false;
  return CompositeGlyphs(s, glyphs, x, baseline, clip, color);
}

bool DrawGlyphRun(cairo_surface_t* s, PangoLayout* l, double x, double baseline, const Region& clip, Pixel color) {
  if (!gGlyphRuns || !WholePixels(x, baseline)) return false;
  const LayoutGlyphs& placed = GlyphsOf(l);
  if (!placed.Plain) return false;
  return CompositeGlyphs(s, placed.Glyphs, x, baseline, clip, color);
}

namespace {

// A glyph's box on the target.
TRect GlyphBox(const PlacedGlyph& g, int px, int py) {
  const GlyphMask& m = *g.Mask;
  return TRect(px + g.X + m.Left, py + g.Y + m.Top, px + g.X + m.Left + m.Width, py + g.Y + m.Top + m.Height);
}

bool Meet(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Whether two of the glyphs [first, last) of `order` (indices into
// `glyphs`, sorted by their boxes' left edges) have boxes that meet: a
// sweep from left to right against the boxes still open.
bool AnyOverlap(const std::vector<PlacedGlyph>& glyphs, const std::vector<std::size_t>& order, int px, int py) {
  thread_local std::vector<TRect>* openSlot = nullptr;
  std::vector<TRect>& open = plat::ThreadTable(openSlot);
  open.clear();
  for (std::size_t i : order) {
    const TRect b = GlyphBox(glyphs[i], px, py);
    std::erase_if(open, [&](const TRect& o) { return o.Right <= b.Left; });
    for (const TRect& o : open)
      if (Meet(o, b)) return true;
    open.push_back(b);
  }
  return false;
}

// Composites one run of glyphs (indices into `glyphs`, each with ink that
// meets `box`) as Cairo shows a run: glyphs whose boxes do not meet go
// straight onto the target; overlapping ones add their coverage into one
// mask first.
void CompositeRun(const Raster& r, const std::vector<PlacedGlyph>& glyphs, std::vector<std::size_t>& run, int px,
                  int py, const TRect& limit, const Region& clip, std::uint32_t src) {
  std::sort(run.begin(), run.end(), [&](std::size_t a, std::size_t b) {
    return GlyphBox(glyphs[a], px, py).Left < GlyphBox(glyphs[b], px, py).Left;
  });
  if (!AnyOverlap(glyphs, run, px, py)) {
    for (std::size_t i : run) {
      const GlyphMask& m = *glyphs[i].Mask;
      const TRect g = GlyphBox(glyphs[i], px, py);
      const TRect gb(std::max(g.Left, limit.Left), std::max(g.Top, limit.Top), std::min(g.Right, limit.Right),
                     std::min(g.Bottom, limit.Bottom));
      if (clip.IsRect())
        Composite(r, m.Alpha.data(), m.Width, g.Left, g.Top, gb, src);
      else
        clip.ForEachRectIn(gb, [&](const TRect& c) { Composite(r, m.Alpha.data(), m.Width, g.Left, g.Top, c, src); });
    }
    return;
  }
  TRect box(1 << 30, 1 << 30, -(1 << 30), -(1 << 30));
  for (std::size_t i : run) {
    const TRect g = GlyphBox(glyphs[i], px, py);
    box = TRect(std::min(box.Left, g.Left), std::min(box.Top, g.Top), std::max(box.Right, g.Right),
                std::max(box.Bottom, g.Bottom));
  }
  box = TRect(std::max(box.Left, limit.Left), std::max(box.Top, limit.Top), std::min(box.Right, limit.Right),
              std::min(box.Bottom, limit.Bottom));
  const int bw = box.Width(), bh = box.Height();
  thread_local std::vector<std::uint8_t>* maskSlot = nullptr;
  std::vector<std::uint8_t>& mask = plat::ThreadTable(maskSlot);
  mask.assign(std::size_t(bw) * bh, 0);
  for (std::size_t i : run) {
    const GlyphMask& m = *glyphs[i].Mask;
    const TRect g = GlyphBox(glyphs[i], px, py);
    const int x0 = std::max(g.Left, box.Left), x1 = std::min(g.Right, box.Right);
    const int y0 = std::max(g.Top, box.Top), y1 = std::min(g.Bottom, box.Bottom);
    for (int yy = y0; yy < y1; ++yy) {
      const std::uint8_t* sp = m.Alpha.data() + std::size_t(yy - g.Top) * m.Width + (x0 - g.Left);
      std::uint8_t* dp = mask.data() + std::size_t(yy - box.Top) * bw + (x0 - box.Left);
      for (int xx = x0; xx < x1; ++xx, ++sp, ++dp) *dp = std::uint8_t(std::min(255, *dp + *sp));
    }
  }
  clip.ForEachRectIn(box, [&](const TRect& c) { Composite(r, mask.data(), bw, box.Left, box.Top, c, src); });
}

// Composites the glyphs run after run, as Pango's renderer has Cairo show
// them. Only glyphs with ink within the target and the clip's box count, so
// a very long text costs what its visible part does.
bool CompositeGlyphs(cairo_surface_t* s, const std::vector<PlacedGlyph>& glyphs, double x, double baseline,
                     const Region& clip, Pixel color) {
  Raster r = OpenRaster(s);
  if (!r.Ok()) return false;
  const int px = int(x), py = int(baseline);
  const TRect clipBox = clip.Box();
  const TRect limit(std::max(clipBox.Left, 0), std::max(clipBox.Top, 0), std::min(clipBox.Right, r.Width),
                    std::min(clipBox.Bottom, r.Height));
  if (limit.Left >= limit.Right || limit.Top >= limit.Bottom) return true;
  const std::uint32_t src = 0xFF000000u | (color & 0xFFFFFF);
  thread_local std::vector<std::size_t>* runSlot = nullptr;
  std::vector<std::size_t>& run = plat::ThreadTable(runSlot);
  run.clear();
  bool drawn = false;
  for (std::size_t i = 0; i <= glyphs.size(); ++i) {
    if (!run.empty() && (i == glyphs.size() || glyphs[i].Run != glyphs[run.front()].Run)) {
      CompositeRun(r, glyphs, run, px, py, limit, clip, src);
      run.clear();
      drawn = true;
    }
    if (i == glyphs.size()) break;
    if (glyphs[i].Mask->Width == 0 || !Meet(GlyphBox(glyphs[i], px, py), limit)) continue;
    run.push_back(i);
  }
  if (drawn) CloseRaster(r);
  return true;
}

}  // namespace

}  // namespace plat::gdi
