// The object registry, stock objects, pens, brushes, palettes, system colours,
// selection and deletion.

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

// Keeps the set of live GDI objects and creates, describes and deletes them. A handle is the
// object's own address; a create function fills in the object and passes it to Register, and later
// calls look the address up in the registry before they read through it. Selection is counted by
// AddRef and Release, and DeleteObject on an object still in use only marks it, leaving the last
// Release to free it. Stock objects and system colour brushes carry FStock, which keeps both paths
// from freeing them. The one lock is recursive because functions that hold it call others that
// take it again, as DeleteObject does with IsLive and Destroy.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

namespace {
// Lock() must be held around each use, since an insert can rehash the set while another thread
// searches it.
std::unordered_set<HGDIOBJ>& Live() {
  static auto* s = new std::unordered_set<HGDIOBJ>;  // lives for the process
  return *s;
}
}  // namespace

void Register(HGDIOBJ obj) {
  std::lock_guard g(Lock());
  Live().insert(obj);
}

// Compares only the pointer value and never reads through it, so a handle whose object has already
// been freed can still be asked about.
bool IsLive(HGDIOBJ obj) {
  std::lock_guard g(Lock());
  return Live().count(obj) != 0;
}

// Erasing comes first and decides the outcome: a handle that is not registered, or was destroyed
// before, returns here without reaching delete.
void Destroy(HGDIOBJ obj) {
  std::lock_guard g(Lock());
  if (!Live().erase(obj)) return;
  delete obj;
}

void AddRef(HGDIOBJ obj) {
  if (obj) ++obj->FRefCount;
}

// Undoes one AddRef. If DeleteObject was called while the count was 1, it set FDeletePending; this
// call then takes the count to 0 and destroys the object, so the caller must not touch it
// afterwards. Without that mark the object just becomes unselected and stays live.
void Release(HGDIOBJ obj) {
  if (!obj) return;
  if (--obj->FRefCount <= 0) {
    obj->FRefCount = 0;
    if (obj->FDeletePending && !obj->FStock) Destroy(obj);
  }
}

// ---- stock objects -----------------------------------------------------------
namespace {
// Sets the flag before registering, so the object is never in the registry as one that
// DeleteObject could free.
template <class T>
T* MakeStock(T* o) {
  o->FStock = true;
  Register(o);
  return o;
}

// The array orders follow the numbering of the stock constants, because StockBrush and StockPen
// turn an index straight into an array position.
struct Stock {
  BrushObj* Brushes[6];
  PenObj* Pens[3];
  BrushObj* DcBrush;
  PenObj* DcPen;
  BitmapObj* Bitmap;
  PaletteObj* Palette;
  Stock() {
    const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                               RGB(64, 64, 64), RGB(0, 0, 0)};
    for (int i = 0; i < 5; ++i) {
      auto* b = new BrushObj;
      b->Color = colors[i];
      Brushes[i] = MakeStock(b);
    }
    auto* nb = new BrushObj;
    nb->Style = BS_NULL;
    // Position 5 is NULL_BRUSH, after the five solid brushes from white to black.
    Brushes[5] = MakeStock(nb);
    // White, black and null pen in that order; the colour of the third is never drawn because its
    // style is PS_NULL.
    const COLORREF pc[] = {RGB(255, 255, 255), 0, 0};
    for (int i = 0; i < 3; ++i) {
      auto* p = new PenObj;
      p->Width = 0;  // the stock pens are cosmetic
      p->Color = pc[i];
      if (i == 2) p->Style = PS_NULL;
      Pens[i] = MakeStock(p);
    }
    DcBrush = MakeStock(new BrushObj);
    // The flag makes painting take the colour from the device context's DcBrushColor instead of
    // this object's Color, so one shared brush serves all contexts.
    DcBrush->IsDcBrush = true;
    DcPen = MakeStock(new PenObj);
    DcPen->IsDcPen = true;
    DcPen->Width = 0;
    Bitmap = new BitmapObj;
    Bitmap->Width = Bitmap->Height = 1;
    Bitmap->Bpp = 1;
    Bitmap->EnsureSurface();
    MakeStock(Bitmap);
    Palette = new PaletteObj;
    // CreateHalftonePalette relies on there being twenty entries in this order: it puts the first
    // ten at the start of its palette and the last ten at the end.
    const BYTE vga[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                             {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                             {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                             {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                             {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (auto& c : vga) Palette->Entries.push_back({c[0], c[1], c[2], 0});
    MakeStock(Palette);
  }
};

Stock& TheStock() {
  static Stock* s = new Stock;  // never freed: stock objects live for the process
  return *s;
}
}  // namespace

// The index must be one of the four stock pen constants, as nothing is checked here;
// GetStockObject filters its argument before calling. BLACK_PEN, one above WHITE_PEN, gives
// Pens[1].
PenObj* StockPen(int index) {
  std::lock_guard g(Lock());
  if (index == DC_PEN) return TheStock().DcPen;
  return TheStock().Pens[index - WHITE_PEN];
}
BrushObj* StockBrush(int index) {
  std::lock_guard g(Lock());
  if (index == DC_BRUSH) return TheStock().DcBrush;
  return TheStock().Brushes[index];
}
BitmapObj* DefaultBitmap() { return TheStock().Bitmap; }
PaletteObj* DefaultPalette() { return TheStock().Palette; }

// ---- system colours ----------------------------------------------------------
namespace {
// Indexed directly by the COLOR_ constants, so entries must keep their places, the unused one at
// 25 included. The bounds checks below stop at COLOR_MENUBAR, the last entry.
COLORREF gSysColors[31] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};
// Filled on first request by GetSysColorBrush and then kept, so repeated calls for one index
// return the same handle.
BrushObj* gSysBrushes[31] = {};
}  // namespace

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

// An index out of range gives 0, which a caller cannot tell from black.
DWORD GetSysColor(int index) {
  if (index < 0 || index > COLOR_MENUBAR) return 0;
  return gSysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > COLOR_MENUBAR) return nullptr;
  std::lock_guard g(Lock());
  if (!gSysBrushes[index]) {
    auto* b = new BrushObj;
    // Marked as stock so that a caller's DeleteObject succeeds without freeing the shared brush.
    b->FStock = true;
    Register(b);
    gSysBrushes[index] = b;
  }
  gSysBrushes[index]->Color = gSysColors[index];
  return gSysBrushes[index];
}

// Out-of-range indexes are skipped and the rest still applied, with TRUE_ as the result. A null
// array is accepted only when count is 0.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indexes || !colors))) return FALSE_;
  std::lock_guard g(Lock());
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    if (k < 0 || k > COLOR_MENUBAR) continue;
    gSysColors[k] = colors[i] & 0xFFFFFF;
    // Handles given out earlier point to this same brush, so updating it in place makes them paint
    // in the new colour.
    if (gSysBrushes[k]) gSysBrushes[k]->Color = gSysColors[k];
  }
  return TRUE_;
}

// ---- pens --------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < 0 || style > int(PS_INSIDEFRAME)) style = PS_SOLID;
  auto* p = new PenObj;
  // No wider than the widest a target could show: the drawing code adds its
  // margins to the width.
  width = std::clamp(width, 0, 1 << 16);
  // A pen wider than one pixel is a geometric pen with round ends and joins;
  // its dash styles draw solid, as the system does.
  if (width > 1) {
    // PS_NULL and PS_INSIDEFRAME survive at any width; a wide null pen must still draw nothing.
    if (style != PS_NULL && style != PS_INSIDEFRAME) style = PS_SOLID;
    p->Style = PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND | DWORD(style);
  } else {
    p->Style = DWORD(style);
  }
  // Width 0 stays 0: a cosmetic pen, one device pixel whatever the mapping;
  // width 1 is one logical unit, drawn one pixel here but scaled where a
  // picture is played back larger (PenWidth gives the pixels drawn).
  p->Width = width;
  p->Color = color;
  Register(p);
  return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.X, lp->lopnColor) : nullptr;
}

// Checks every argument before allocating, so a rejected call leaves no object behind. Unlike
// CreatePen it refuses bad combinations instead of adjusting them, except for the width, which is
// clamped.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles) {
  if (!brush) return nullptr;
  DWORD dash = style & PS_STYLE_MASK;
  if (dash > PS_ALTERNATE) return nullptr;
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (!geometric && width != 1) return nullptr;  // cosmetic pens are one pixel wide
  if (!geometric && (style & (PS_ENDCAP_MASK | PS_JOIN_MASK))) return nullptr;
  if (dash == PS_ALTERNATE && geometric) return nullptr;
  // A user style needs 1 to 16 lengths and a pointer to them; with any other style, a non-zero
  // count is an error.
  if (dash == PS_USERSTYLE) {
    if (styleCount == 0 || styleCount > 16 || !styles) return nullptr;
  } else if (styleCount != 0) {
    return nullptr;
  }
  if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_HATCHED && brush->lbStyle != BS_NULL)
    return nullptr;
  auto* p = new PenObj;
  // Makes GetObjectType answer OBJ_EXTPEN and GetObjectW fill an EXTLOGPEN instead of a LOGPEN.
  p->Extended = true;
  p->Style = style;
  // A null brush turns the pen into a null pen; only the dash bits are replaced, while the type,
  // cap and join bits stay.
  if (brush->lbStyle == BS_NULL) p->Style = (style & ~PS_STYLE_MASK) | PS_NULL;
  // The upper limit is applied while the value is still unsigned, because a huge DWORD cast to int
  // first could turn negative and end up as width 1. Width 0 becomes 1 and 50000 becomes 10000.
  p->Width = std::max<int>(int(std::min<DWORD>(width, 10000)), 1);
  p->Color = brush->lbColor;
  p->BrushStyle = brush->lbStyle;
  p->Hatch = brush->lbHatch;
  if (dash == PS_USERSTYLE) p->UserStyle.assign(styles, styles + styleCount);
  Register(p);
  return p;
}

// ---- brushes -----------------------------------------------------------------
HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObj;
  b->Color = color;
  Register(b);
  return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // The hatch value later indexes the table of hatch bitmaps without a further check, so it has to
  // be in range here.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto* b = new BrushObj;
  b->Style = BS_HATCHED;
  b->Hatch = hatch;
  b->Color = color;
  Register(b);
  return b;
}

// Takes a snapshot: the pixels are copied into the brush, so drawing on the bitmap afterwards, or
// deleting it, does not change what the brush paints.
HBRUSH CreatePatternBrush(HBITMAP hbm) {
  std::lock_guard g(Lock());
  auto* bm = AsBitmap(hbm);
  if (!bm || bm->Width <= 0 || bm->Height <= 0) return nullptr;
  // Has to run before the surface is opened below, as the pixels are read from the surface and not
  // from the DIB's own bits.
  if (bm->Dib && bm->SelectedIn == nullptr) bm->LoadFromBits();
  bm->EnsureSurface();
  Raster r = OpenRaster(bm->Surface);
  if (!r.Ok()) return nullptr;
  auto* b = new BrushObj;
  b->Style = BS_PATTERN;
  b->PatWidth = bm->Width;
  b->PatHeight = bm->Height;
  b->PatMono = bm->MonoDdb();
  // Kept so that GetObjectW can report it in lbHatch; painting reads PatPixels.
  b->PatBitmap = hbm;
  b->PatPixels.resize(std::size_t(bm->Width) * bm->Height);
  for (int y = 0; y < bm->Height; ++y)
    for (int x = 0; x < bm->Width; ++x)
      b->PatPixels[std::size_t(y) * bm->Width + x] = r.Row(y)[x] & 0xFFFFFF;
  Register(b);
  return b;
}

// The meaning of lbHatch depends on the style: a hatch index for BS_HATCHED, a bitmap handle for
// BS_PATTERN, ignored for the others. Styles not listed return null.
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: {
      auto* b = new BrushObj;
      b->Style = BS_NULL;
      Register(b);
      return b;
    }
    case BS_HATCHED: return CreateHatchBrush(int(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
  }
}

// ---- palettes ----------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palNumEntries == 0) return nullptr;
  auto* p = new PaletteObj;
  p->Entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  Register(p);
  return p;
}

// With a null buffer it returns the total number of entries and ignores start and count. Otherwise
// the request is cut to what exists: from 20 entries, start 15 and count 10 copy 5.
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries) {
  std::lock_guard g(Lock());
  auto* p = AsPalette(pal);
  if (!p) return 0;
  if (!entries) return UINT(p->Entries.size());
  // Must precede the subtraction below, which is unsigned and would wrap for a start past the end.
  if (start >= p->Entries.size()) return 0;
  UINT n = std::min<UINT>(count, UINT(p->Entries.size()) - start);
  std::copy_n(p->Entries.begin() + start, n, entries);
  return n;
}

// Picks the entry with the smallest squared distance over red, green and blue. In the stock
// palette RGB(200, 200, 200) gives index 7: its 192 grey is 3 * 64 = 192 away, while index 8 is 64
// + 400 + 64 = 528 away.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  std::lock_guard g(Lock());
  auto* p = AsPalette(pal);
  if (!p) return CLR_INVALID;
  UINT best = 0;
  long bestD = -1;
  for (UINT i = 0; i < p->Entries.size(); ++i) {
    auto& e = p->Entries[i];
    long dr = long(e.peRed) - GetRValue(c), dg = long(e.peGreen) - GetGValue(c),
         db = long(e.peBlue) - GetBValue(c);
    long d = dr * dr + dg * dg + db * db;
    // A negative bestD means nothing has been compared yet; the strict comparison keeps the lowest
    // index when two entries are equally near.
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// ---- generic object functions --------------------------------------------------
std::size_t GdiLiveObjectCount() {
  std::lock_guard g(Lock());
  std::size_t n = 0;
  for (HGDIOBJ h : Live())
    if (!h->FStock) ++n;
  return n;
}

DWORD GetObjectType(HGDIOBJ h) {
  std::lock_guard g(Lock());
  if (!h) return 0;
  // A device context answers too (callers cast its handle), until deleted.
  if (IsLiveDC(reinterpret_cast<HDC>(h))) return OBJ_DC;
  if (!IsLive(h)) return 0;
  if (h->FType == OBJ_PEN && static_cast<PenObj*>(h)->Extended) return OBJ_EXTPEN;
  return h->FType;
}

// Builds 256 entries: ten system colours, a 6 x 6 x 6 colour cube with steps of 51, a run of
// greys, and the last ten system colours. The caller owns the result and frees it with
// DeleteObject.
HPALETTE CreateHalftonePalette(HDC) {
  std::vector<PALETTEENTRY> e;
  e.reserve(256);
  const std::vector<PALETTEENTRY>& sys = DefaultPalette()->Entries;
  for (std::size_t i = 0; i < 10 && i < sys.size(); ++i) e.push_back(sys[i]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) e.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51), 0});
  const std::size_t tail = sys.size() >= 20 ? 10 : 0;
  // The greys fill whatever room is left before the tail: 10 + 216 + 10 = 236, so k runs from 1 to
  // 20 and the greys from 12 to 164.
  for (int k = 1; e.size() + tail < 256; ++k) {
    BYTE v = BYTE(std::min(255, k * 8 + 4));
    e.push_back({v, v, v, 0});
  }
  for (std::size_t i = sys.size() - tail; i < sys.size(); ++i) e.push_back(sys[i]);
  auto* p = new PaletteObj;
  p->Entries = std::move(e);
  Register(p);
  return p;
}

// Lists the valid constants by name because StockBrush and StockPen index their arrays unchecked;
// anything else returns null.
HGDIOBJ GetStockObject(int index) {
  switch (index) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH:
    case NULL_BRUSH: case DC_BRUSH:
      return StockBrush(index);
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN: case DC_PEN:
      return StockPen(index);
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case ANSI_VAR_FONT: case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: case SYSTEM_FIXED_FONT: case DEFAULT_GUI_FONT:
      return StockFont(index);
    case DEFAULT_PALETTE:
      return DefaultPalette();
    default:
      return nullptr;
  }
}

// Succeeds for stock objects without doing anything. An object that is still selected also reports
// success but stays registered, so its handle remains valid until Release frees it.
BOOL DeleteObject(HGDIOBJ h) {
  std::lock_guard g(Lock());
  if (!h || !IsLive(h)) return FALSE_;
  if (h->FStock) return TRUE_;
  if (h->FType == OBJ_ENHMETAFILE) return FALSE_;  // DeleteEnhMetaFile frees metafiles
  if (h->FRefCount > 0) {
    // Still selected into a device context: freed when it is deselected.
    h->FDeletePending = true;
    return TRUE_;
  }
  Destroy(h);
  return TRUE_;
}

// Returns the number of bytes written, or 0 for a dead handle, a negative size or a type it does
// not describe.
int GetObjectW(HGDIOBJ h, int size, void* buffer) {
  std::lock_guard g(Lock());
  if (!h || !IsLive(h) || size < 0) return 0;
  // With no buffer it reports the size needed; otherwise it copies as much as fits, so a short
  // buffer receives a truncated structure and the smaller count.
  auto put = [&](const void* src, int n) {
    if (!buffer) return n;
    n = std::min(n, size);
    std::memcpy(buffer, src, std::size_t(n));
    return n;
  };
  switch (h->FType) {
    case OBJ_PEN: {
      auto* p = static_cast<PenObj*>(h);
      if (p->Extended) {
        // EXTLOGPEN already has room for one style entry, so only those beyond the first add
        // space: three lengths need two extra DWORDs.
        std::size_t extra = p->UserStyle.size() > 1 ? p->UserStyle.size() - 1 : 0;
        std::vector<BYTE> buf(sizeof(EXTLOGPEN) + extra * sizeof(DWORD));
        auto* e = reinterpret_cast<EXTLOGPEN*>(buf.data());
        *e = EXTLOGPEN{};
        e->elpPenStyle = p->Style;
        e->elpWidth = DWORD(p->Width);
        e->elpBrushStyle = p->BrushStyle;
        e->elpColor = p->Color;
        e->elpHatch = p->Hatch;
        e->elpNumEntries = DWORD(p->UserStyle.size());
        if (!p->UserStyle.empty())
          std::memcpy(e->elpStyleEntry, p->UserStyle.data(), p->UserStyle.size() * sizeof(DWORD));
        return put(buf.data(), int(buf.size()));
      }
      LOGPEN lp;
      lp.lopnStyle = p->Style & PS_STYLE_MASK;
      // A null pen that is not geometric reports width 1, whatever is stored; the stock null pen
      // holds 0.
      lp.lopnWidth = {p->Geometric() ? p->Width : (p->Style & PS_STYLE_MASK) == PS_NULL ? 1 : p->Width, 0};
      lp.lopnColor = p->Color;
      return put(&lp, sizeof lp);
    }
    case OBJ_BRUSH: {
      auto* b = static_cast<BrushObj*>(h);
      LOGBRUSH lb;
      lb.lbStyle = b->Style;
      lb.lbColor = b->Style == BS_PATTERN ? 0 : b->Color;
      lb.lbHatch = b->Style == BS_HATCHED ? ULONG_PTR(b->Hatch)
                   : b->Style == BS_PATTERN ? reinterpret_cast<ULONG_PTR>(b->PatBitmap) : 0;
      return put(&lb, sizeof lb);
    }
    case OBJ_FONT: {
      auto* f = static_cast<FontObj*>(h);
      return put(&f->Log, sizeof f->Log);
    }
    case OBJ_PAL: {
      WORD n = WORD(static_cast<PaletteObj*>(h)->Entries.size());
      return put(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto* bm = static_cast<BitmapObj*>(h);
      DIBSECTION ds;
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = bm->Width;
      ds.dsBm.bmHeight = bm->Height;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(bm->Bpp);
      if (bm->Dib) {
        ds.dsBm.bmWidthBytes = bm->DibStride;
        ds.dsBm.bmBits = bm->Bits;
        ds.dsBmih.biWidth = bm->Width;
        // A negative height is how a DIB header marks rows stored from the top down.
        ds.dsBmih.biHeight = bm->TopDown ? -bm->Height : bm->Height;
        ds.dsBmih.biBitCount = WORD(bm->Bpp);
        ds.dsBmih.biCompression = bm->Compression;
        ds.dsBmih.biSizeImage = DWORD(bm->DibStride) * DWORD(bm->Height);
        ds.dsBmih.biClrUsed = DWORD(bm->Colors.size());
        std::memcpy(ds.dsBitfields, bm->Masks, sizeof ds.dsBitfields);
        // Only a caller whose size has room for the whole DIBSECTION gets it. A smaller size,
        // including 0 with a null buffer, falls through to the plain BITMAP part.
        if (size >= int(sizeof(DIBSECTION))) return put(&ds, sizeof ds);
      } else {
        // Rows of a device bitmap are rounded up to 16 bits: 10 pixels at 1 bit give (10 + 15) /
        // 16 = 1 word, or 2 bytes.
        ds.dsBm.bmWidthBytes = ((bm->Width * bm->Bpp + 15) / 16) * 2;
      }
      return put(&ds.dsBm, sizeof ds.dsBm);
    }
    case OBJ_REGION:
    default:
      return 0;
  }
}

}  // namespace plat
