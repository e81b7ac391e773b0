// Device contexts: creation, selection, drawing state, coordinates, saving and
// restoring, clipping and device capabilities.

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

namespace {
// Keeps the registry of live device contexts and the drawing state that each carries. Calls from
// outside check a handle against the registry; NewDC enters a DC there and InitState then gives it
// stock objects. A state holds one reference to each of its pen, brush, font, bitmap and palette,
// so selecting, saving, restoring and deleting have to keep the counts balanced. Drawing is
// limited by VisibleRegion, which intersects surface, system region and clip. Lock() guards what
// is shared, and functions here take it again while holding it, so it has to be recursive.
std::unordered_set<HDC>& LiveDCs() {
  // The set is never deleted, so it still exists while other static objects are being destroyed at
  // exit.
  static auto* s = new std::unordered_set<HDC>;
  return *s;
}
// Stands for the screen until GdiSetDisplayInfo replaces the values. DCs copy it when they are
// made, but GetDeviceCaps reads the resolution of screen memory DCs from here on each call.
GdiDeviceInfo gDisplay = [] {
  GdiDeviceInfo i;
  i.HorzRes = 1024;
  i.VertRes = 768;
  return i;
}();

// Type must be set before this, because only a memory DC starts with a bitmap. The pointers are
// stored plainly and then counted once by RefState.
void InitState(HDC dc) {
  DCState& st = dc->St;
  st.Pen = StockPen(BLACK_PEN);
  st.Brush = StockBrush(WHITE_BRUSH);
  st.Font = StockFont(SYSTEM_FONT);
  st.Palette = DefaultPalette();
  st.Bitmap = dc->Type == OBJ_MEMDC ? DefaultBitmap() : nullptr;
  RefState(st);
}

// The DC counts as live from here on, although its state is still empty; callers hold the lock
// until InitState has run.
HDC NewDC(DWORD type) {
  auto* dc = new HDC__;
  dc->Type = type;
  std::lock_guard g(Lock());
  LiveDCs().insert(dc);
  return dc;
}
}  // namespace

// Looks the handle up without reading what it points to, so a deleted DC's handle can be passed.
bool IsLiveDC(HDC dc) {
  std::lock_guard g(Lock());
  return dc && LiveDCs().count(dc) != 0;
}

HDC__* DC(HDC h) { return IsLiveDC(h) ? h : nullptr; }

// Must name the same objects as UnrefState; an object added to one and not the other would leak or
// be released too often.
void RefState(const DCState& st) {
  AddRef(st.Pen);
  AddRef(st.Brush);
  AddRef(st.Font);
  AddRef(st.Bitmap);
  AddRef(st.Palette);
}

void UnrefState(const DCState& st) {
  Release(st.Pen);
  Release(st.Brush);
  Release(st.Font);
  Release(st.Palette);
  Release(st.Bitmap);
}

// Hands the DC over to another bitmap and keeps both copies of a DIB section in step: the old
// one's drawing goes back to its bits, the new one's bits are loaded into its surface.
void SelectBitmapInto(HDC dc, BitmapObj* bm) {
  BitmapObj* old = dc->St.Bitmap;
  if (old == bm) return;
  if (old) {
    if (old->Dib) old->StoreToBits();
    // Cleared only if it names this DC, so a selection recorded for another DC is not lost.
    if (old->SelectedIn == dc) old->SelectedIn = nullptr;
  }
  AddRef(bm);
  dc->St.Bitmap = bm;
  if (bm) {
    bm->SelectedIn = dc;
    if (bm->Dib) bm->LoadFromBits();
    bm->EnsureSurface();
  }
  // Released last, because this may have been the final reference and the old bitmap is used
  // above.
  Release(old);
}

// Returns the surface without adding a reference. For a memory DC it is looked up on each call,
// since it changes with the selected bitmap.
cairo_surface_t* TargetSurface(HDC dc) {
  if (dc->Type == OBJ_MEMDC) {
    if (!dc->St.Bitmap) return nullptr;
    dc->St.Bitmap->EnsureSurface();
    return dc->St.Bitmap->Surface;
  }
  return dc->Surface;
}

bool TargetIsMono(HDC dc) { return dc->Type == OBJ_MEMDC && dc->St.Bitmap && dc->St.Bitmap->MonoDdb(); }

TRect SurfaceBounds(HDC dc) {
  if (dc->Type == OBJ_MEMDC) {
    if (!dc->St.Bitmap) return {};
    return {0, 0, dc->St.Bitmap->Width, dc->St.Bitmap->Height};
  }
  // A metafile records drawing anywhere, on either side of the origin.
  if (dc->Type == OBJ_ENHMETADC) return {-kMetafileExtent, -kMetafileExtent, kMetafileExtent, kMetafileExtent};
  cairo_surface_t* s = dc->Surface;
  // An image's real size wins over the device info, which keeps pixel writes inside the image.
  if (s && cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE)
    return {0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  // Other surfaces have no pixel size to ask for, so the device info decides; without it 1 << 20
  // serves as a bound large enough for pages.
  int w = dc->Info.HorzRes > 0 ? dc->Info.HorzRes : 1 << 20;
  int h = dc->Info.VertRes > 0 ? dc->Info.VertRes : 1 << 20;
  return {0, 0, w, h};
}

// The result is in device coordinates. A missing system region or clip sets no limit, while one
// that is present but empty hides everything.
Region VisibleRegion(HDC dc) {
  Region r(SurfaceBounds(dc));
  if (dc->System) r = Region::Combine(r, *dc->System, Region::And);
  if (dc->St.Clip) r = Region::Combine(r, *dc->St.Clip, Region::And);
  return r;
}

RowWindow VisibleRows(HDC dc) {
  const TRect box = VisibleRegion(dc).Box();
  // Strokes reach beyond their path, so rows are added on both sides. For visible rows 0 to 100
  // and a pen width of 3, the margin is 5 and the window is -5 to 105.
  const int margin = (dc->St.Pen ? PenWidth(dc->St.Pen) : 1) + 2;
  return {ClampDevice((long long)box.Top - margin), ClampDevice((long long)box.Bottom + margin)};
}

Pixel ResolveColor(HDC dc, COLORREF c) {
  Pixel p;
  // A high byte of 1 marks a palette index in the low 16 bits: 0x01000005 means entry 5. An index
  // past the palette uses entry 0. In other colours the high byte is dropped.
  if ((c >> 24) == 0x01) {
    const PaletteObj* pal = dc->St.Palette ? dc->St.Palette : DefaultPalette();
    std::size_t i = c & 0xFFFF;
    if (i >= pal->Entries.size()) i = 0;
    auto& e = pal->Entries[i];
    p = (Pixel(e.peRed) << 16) | (Pixel(e.peGreen) << 8) | e.peBlue;
  } else {
    p = RgbToPixel(c & 0xFFFFFF);
  }
  // Colours for a monochrome bitmap are reduced to black or white here, so drawing code need not
  // do it.
  return TargetIsMono(dc) ? MonoQuantize(p) : p;
}

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

void GdiSetDisplayInfo(int width, int height, int dpi) {
  std::lock_guard g(Lock());
  gDisplay.HorzRes = std::max(width, 1);
  gDisplay.VertRes = std::max(height, 1);
  // A dpi of 0 or less falls back to 96, and one value serves both directions.
  gDisplay.LogPixelsX = gDisplay.LogPixelsY = dpi > 0 ? dpi : 96;
}

GdiDeviceInfo GdiGetDisplayInfo() {
  std::lock_guard g(Lock());
  return gDisplay;
}

std::size_t GdiLiveDCCount() {
  std::lock_guard g(Lock());
  return LiveDCs().size();
}

HDC CreateCompatibleDC(HDC hdc) {
  std::lock_guard g(Lock());
  // A null handle is allowed and means the screen; a handle that is no longer live is an error.
  if (hdc && !IsLiveDC(hdc)) return nullptr;
  HDC dc = NewDC(OBJ_MEMDC);
  dc->Info = hdc ? hdc->Info : gDisplay;
  if (hdc && hdc->Type == OBJ_MEMDC) dc->Info = hdc->Info;
  // A memory DC reports the screen's resolution, or its printer's when made
  // compatible with one.
  if (dc->Info.Technology != DT_RASPRINTER) dc->Info.HorzRes = dc->Info.VertRes = 0;
  InitState(dc);
  return dc;
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData) {
  UnicodeString d = driver ? UnicodeString(driver) : UnicodeString();
  for (auto& ch : d)
    if (ch >= u'a' && ch <= u'z') ch = char16_t(ch - 32);
  if (d != u"DISPLAY") return nullptr;
  std::lock_guard g(Lock());
  HDC dc = NewDC(OBJ_DC);
  dc->Display = true;
  dc->Info = gDisplay;
  // The DC needs some surface, and one pixel is enough for asking about capabilities. Drawing is
  // clipped to that pixel, while the reported resolution comes from Info.
  dc->Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  InitState(dc);
  return dc;
}

HDC CreateImageDC(int width, int height, cairo_format_t format) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  // Any other format is replaced by RGB24 and not refused.
  if (format != CAIRO_FORMAT_ARGB32) format = CAIRO_FORMAT_RGB24;
  std::lock_guard g(Lock());
  HDC dc = CreateCompatibleDC(nullptr);
  auto* bm = new BitmapObj;
  bm->Width = width;
  bm->Height = height;
  bm->Bpp = 32;
  // The surface is made here so that the chosen format holds; EnsureSurface would otherwise create
  // an RGB24 one filled with black.
  bm->Surface = cairo_image_surface_create(format, width, height);
  Raster r = OpenRaster(bm->Surface);
  for (int y = 0; y < height; ++y) std::fill_n(r.Row(y), width, 0xFFFFFFFFu);
  CloseRaster(r);
  Register(bm);
  // Marks the bitmap as the DC's own, which is what makes DeleteDC free it.
  dc->OwnBitmap = bm;
  SelectBitmapInto(dc, bm);
  return dc;
}

HDC CreateSurfaceDC(cairo_surface_t* surface, const GdiDeviceInfo* info) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  std::lock_guard g(Lock());
  HDC dc = NewDC(OBJ_DC);
  dc->Surface = cairo_surface_reference(surface);
  if (info) dc->Info = *info;
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    // Only sizes missing from the info are taken from the image; values the caller gave are kept.
    if (dc->Info.HorzRes <= 0) dc->Info.HorzRes = cairo_image_surface_get_width(surface);
    if (dc->Info.VertRes <= 0) dc->Info.VertRes = cairo_image_surface_get_height(surface);
  }
  InitState(dc);
  return dc;
}

// Taken out of the registry first, then its drawing is finished while the surface still exists,
// then references are dropped, and the DC's own surface reference goes last.
BOOL DeleteDC(HDC hdc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return FALSE_;
  LiveDCs().erase(hdc);
  if (hdc->St.Bitmap) {
    // Drawing still held only by the surface must reach the DIB section's bits, as the bitmap may
    // live on after the DC.
    if (hdc->St.Bitmap->Dib) hdc->St.Bitmap->StoreToBits();
    if (hdc->St.Bitmap->SelectedIn == hdc) hdc->St.Bitmap->SelectedIn = nullptr;
  }
  CloseVector(hdc);
  UnrefState(hdc->St);
  for (auto& s : hdc->Saved) UnrefState(s);
  if (hdc->OwnBitmap) {
    // If something still refers to the bitmap, it is only marked for deletion and goes with the
    // last reference.
    if (hdc->OwnBitmap->FRefCount > 0)
      hdc->OwnBitmap->FDeletePending = true;
    else
      Destroy(hdc->OwnBitmap);
  }
  if (hdc->Surface) cairo_surface_destroy(hdc->Surface);
  delete hdc;
  return TRUE_;
}

cairo_surface_t* GetDCSurface(HDC hdc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return nullptr;
  FlushVectorFills(hdc);  // the caller draws on it directly
  return TargetSurface(hdc);
}

void GdiSetDCSurface(HDC hdc, cairo_surface_t* surface) {
  std::lock_guard g(Lock());
  // Passing the current surface returns early, as dropping its reference below before taking a new
  // one could free it. A DC with a vector context open is refused, since that context draws on the
  // old surface.
  if (!IsLiveDC(hdc) || hdc->Type != OBJ_DC || !surface || hdc->Surface == surface || hdc->Vector) return;
  if (hdc->Surface) {
    cairo_surface_flush(hdc->Surface);
    cairo_surface_destroy(hdc->Surface);
  }
  hdc->Surface = cairo_surface_reference(surface);
}

bool SaveDCToPng(HDC hdc, const std::string& path) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return false;
  cairo_surface_t* s = TargetSurface(hdc);
  if (!s) return false;
  cairo_surface_flush(s);
  return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool SaveBitmapToPng(HBITMAP hbm, const std::string& path) {
  std::lock_guard g(Lock());
  // Loads an unselected DIB section's bits first, so the file shows what the program last wrote to
  // them.
  cairo_surface_t* s = GetBitmapSurface(hbm);
  if (!s) return false;
  cairo_surface_flush(s);
  return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Sizes come from the device info where it has them and otherwise from the surface bounds, except
// that a screen memory DC reports the display and not its bitmap.
int GetDeviceCaps(HDC hdc, int index) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return 0;
  const GdiDeviceInfo& in = hdc->Info;
  TRect b = SurfaceBounds(hdc);
  const bool screenMem = hdc->Type == OBJ_MEMDC && in.Technology != DT_RASPRINTER;
  int horz = screenMem ? gDisplay.HorzRes : (in.HorzRes > 0 ? in.HorzRes : b.Width());
  int vert = screenMem ? gDisplay.VertRes : (in.VertRes > 0 ? in.VertRes : b.Height());
  int dpx = in.LogPixelsX > 0 ? in.LogPixelsX : 96, dpy = in.LogPixelsY > 0 ? in.LogPixelsY : 96;
  bool mono = TargetIsMono(hdc);
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return in.Technology;
    // Without a stated size in millimetres it is worked out from pixels and resolution: 1024
    // pixels at 96 dpi give 1024 * 25.4 / 96 = 270.9, so 271.
    case HORZSIZE: return in.HorzSizeMM > 0 ? in.HorzSizeMM : int(std::lround(horz * 25.4 / dpx));
    case VERTSIZE: return in.VertSizeMM > 0 ? in.VertSizeMM : int(std::lround(vert * 25.4 / dpy));
    case HORZRES: return horz;
    case VERTRES: return vert;
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return mono ? 2 : -1;
    case NUMFONTS: return 0;
    case CURVECAPS: return 0x1FF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7807;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV |
             RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: return dpx;
    case LOGPIXELSY: return dpy;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH:
      // Page measures exist only for printers. Without a physical width the printable width stands
      // in for it.
      return in.Technology == DT_RASPRINTER ? (in.PhysicalWidth > 0 ? in.PhysicalWidth : horz) : 0;
    case PHYSICALHEIGHT:
      return in.Technology == DT_RASPRINTER ? (in.PhysicalHeight > 0 ? in.PhysicalHeight : vert) : 0;
    case PHYSICALOFFSETX: return in.Technology == DT_RASPRINTER ? in.PhysicalOffsetX : 0;
    case PHYSICALOFFSETY: return in.Technology == DT_RASPRINTER ? in.PhysicalOffsetY : 0;
    default: return 0;
  }
}

// Replaces the object of the same kind and returns the previous one, for which the caller gets no
// reference. The new object is counted before the old is released, so selecting the current object
// again cannot drop its count to zero on the way.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || !h || !IsLive(h)) return nullptr;
  // An object marked for deletion lives only as long as its existing references, so no new ones
  // are given out.
  if (h->FDeletePending) return nullptr;
  DCState& st = hdc->St;
  HGDIOBJ old = nullptr;
  switch (h->FType) {
    case OBJ_PEN:
      old = st.Pen;
      AddRef(h);
      st.Pen = static_cast<PenObj*>(h);
      Release(old);
      return old;
    case OBJ_BRUSH:
      old = st.Brush;
      AddRef(h);
      st.Brush = static_cast<BrushObj*>(h);
      Release(old);
      return old;
    case OBJ_FONT:
      old = st.Font;
      AddRef(h);
      st.Font = static_cast<FontObj*>(h);
      Release(old);
      return old;
    case OBJ_BITMAP: {
      if (hdc->Type != OBJ_MEMDC) return nullptr;
      auto* bm = static_cast<BitmapObj*>(h);
      // The default bitmap is exempt because InitState puts it into every new memory DC.
      if (bm->SelectedIn && bm->SelectedIn != hdc && IsLiveDC(bm->SelectedIn) &&
          bm != DefaultBitmap())
        return nullptr;  // a bitmap can be selected into one DC only
      old = st.Bitmap;
      if (old == bm) return old;
      // Keep the old bitmap alive across the swap.
      AddRef(old);
      SelectBitmapInto(hdc, bm);
      // A path begun on the old bitmap is not continued on the new one.
      hdc->PathOpen = false;
      Release(old);
      return old;
    }
    case OBJ_REGION: {
      // The clip is a copy, so the region object can be deleted afterwards. The value returned is
      // a region code dressed as a handle, not an object.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
    }
    default:
      return nullptr;
  }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  std::lock_guard g(Lock());
  auto* p = AsPalette(pal);
  if (!IsLiveDC(hdc) || !p) return nullptr;
  PaletteObj* old = hdc->St.Palette;
  // Counted before the old palette is released, so selecting the same palette again is harmless to
  // its count.
  AddRef(p);
  hdc->St.Palette = p;
  Release(old);
  return old;
}

// Colours are resolved through the palette when they are used, so no entries have to be mapped and
// the count is 0.
UINT RealizePalette(HDC hdc) { return IsLiveDC(hdc) ? 0 : GDI_ERROR; }

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return nullptr;
  switch (type) {
    case OBJ_PEN: case OBJ_EXTPEN: return hdc->St.Pen;
    case OBJ_BRUSH: return hdc->St.Brush;
    case OBJ_FONT: return hdc->St.Font;
    case OBJ_BITMAP: return hdc->St.Bitmap;
    case OBJ_PAL: return hdc->St.Palette;
    default: return nullptr;
  }
}

// ---- simple state ------------------------------------------------------------
COLORREF SetTextColor(HDC hdc, COLORREF c) {
  // PLAT_DC_OR brings the DC's state into scope as `st`; the functions below rely on it in the
  // same way.
  PLAT_DC_OR(CLR_INVALID);
  return std::exchange(st.TextColor, c);
}
COLORREF GetTextColor(HDC hdc) {
  PLAT_DC_OR(CLR_INVALID);
  return st.TextColor;
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
  PLAT_DC_OR(CLR_INVALID);
  return std::exchange(st.BkColor, c);
}
COLORREF GetBkColor(HDC hdc) {
  PLAT_DC_OR(CLR_INVALID);
  return st.BkColor;
}
int SetBkMode(HDC hdc, int mode) {
  PLAT_DC_OR(0);
  // A refused mode gives 0 and leaves the current one in place, so callers can tell it from a
  // previous mode.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(st.BkMode, mode);
}
int GetBkMode(HDC hdc) {
  PLAT_DC_OR(0);
  return st.BkMode;
}
int SetROP2(HDC hdc, int rop2) {
  PLAT_DC_OR(0);
  // Relies on the modes being numbered without gaps from R2_BLACK to R2_WHITE.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return std::exchange(st.Rop2, rop2);
}
int GetROP2(HDC hdc) {
  PLAT_DC_OR(0);
  return st.Rop2;
}
int SetStretchBltMode(HDC hdc, int mode) {
  PLAT_DC_OR(0);
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(st.StretchMode, mode);
}
int GetStretchBltMode(HDC hdc) {
  PLAT_DC_OR(0);
  return st.StretchMode;
}
int SetPolyFillMode(HDC hdc, int mode) {
  PLAT_DC_OR(0);
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(st.PolyFill, mode);
}
int GetPolyFillMode(HDC hdc) {
  PLAT_DC_OR(0);
  return st.PolyFill;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  PLAT_DC_OR(GDI_ERROR);
  return std::exchange(st.TextAlign, align);
}
UINT GetTextAlign(HDC hdc) {
  PLAT_DC_OR(GDI_ERROR);
  return st.TextAlign;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  PLAT_DC_OR(CLR_INVALID);
  return std::exchange(st.DcBrushColor, c);
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  PLAT_DC_OR(CLR_INVALID);
  return std::exchange(st.DcPenColor, c);
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  PLAT_DC_OR(FALSE_);
  if (old) *old = st.Cur;
  st.Cur = {x, y};
  // The dash pattern starts over with the next line and does not continue from the previous one.
  st.DashPhase = 0;
  // Cur stays in logical coordinates, but path points are stored in device coordinates, so moving
  // an origin later does not shift a path already begun.
  if (hdc->PathOpen) hdc->Path.push_back({{ToDevice(hdc, x, y)}, false});
  return TRUE_;
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* pos) {
  PLAT_DC_OR(FALSE_);
  if (pos) *pos = st.Cur;
  return TRUE_;
}

int SetMapMode(HDC hdc, int mode) {
  PLAT_DC_OR(0);
  // Only one logical unit per pixel is supported. Conversions in this code can therefore be plain
  // offsets, and widths and heights need none.
  if (mode != MM_TEXT) return 0;
  return MM_TEXT;
}
int GetMapMode(HDC hdc) {
  PLAT_DC_OR(0);
  return MM_TEXT;
}

namespace {
BOOL SetPoint(POINT& target, int x, int y, POINT* old) {
  // The old value is written out before the target changes. x and y arrive by value, so the Offset
  // functions can pass sums built from the target itself.
  if (old) *old = target;
  target = {x, y};
  return TRUE_;
}
}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) {
  PLAT_DC_OR(FALSE_);
  return SetPoint(st.WinOrg, x, y, old);
}
BOOL GetWindowOrgEx(HDC hdc, POINT* org) {
  PLAT_DC_OR(FALSE_);
  if (org) *org = st.WinOrg;
  return TRUE_;
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  PLAT_DC_OR(FALSE_);
  return SetPoint(st.WinOrg, st.WinOrg.X + dx, st.WinOrg.Y + dy, old);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  PLAT_DC_OR(FALSE_);
  return SetPoint(st.VpOrg, x, y, old);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* org) {
  PLAT_DC_OR(FALSE_);
  if (org) *org = st.VpOrg;
  return TRUE_;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  PLAT_DC_OR(FALSE_);
  return SetPoint(st.VpOrg, st.VpOrg.X + dx, st.VpOrg.Y + dy, old);
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  PLAT_DC_OR(FALSE_);
  return SetPoint(st.BrushOrg, x, y, old);
}
BOOL GetBrushOrgEx(HDC hdc, POINT* org) {
  PLAT_DC_OR(FALSE_);
  if (org) *org = st.BrushOrg;
  return TRUE_;
}
BOOL LPtoDP(HDC hdc, POINT* pts, int count) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!pts || count < 0) return FALSE_;
  for (int i = 0; i < count; ++i) pts[i] = ToDevice(hdc, pts[i].X, pts[i].Y);
  return TRUE_;
}
BOOL DPtoLP(HDC hdc, POINT* pts, int count) {
  PLAT_DC_OR(FALSE_);
  if (!pts || count < 0) return FALSE_;
  // Undoes the origin shift of ToDevice. With a window origin of 10 and a viewport origin of 3,
  // device 5 becomes 5 + 10 - 3 = 12.
  for (int i = 0; i < count; ++i)
    pts[i] = {pts[i].X + st.WinOrg.X - st.VpOrg.X, pts[i].Y + st.WinOrg.Y - st.VpOrg.Y};
  return TRUE_;
}

// The copy on the stack takes its own references, so its objects outlive being deselected from the
// current state. The number returned is the stack depth, counted from 1, and is what RestoreDC
// accepts.
int SaveDC(HDC hdc) {
  PLAT_DC_OR(0);
  hdc->Saved.push_back(st);
  RefState(st);
  return int(hdc->Saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  PLAT_DC_OR(FALSE_);
  int n = int(hdc->Saved.size());
  // With three saved states, -1 gives 3, the newest, and -3 gives 1. A value of 0, or one past the
  // depth, is refused below.
  int level = saved < 0 ? n + 1 + saved : saved;  // -1: the last saved state
  if (level < 1 || level > n) return FALSE_;
  while (int(hdc->Saved.size()) > level) {
    // States saved after the wanted one are thrown away, and their references with them.
    UnrefState(hdc->Saved.back());
    hdc->Saved.pop_back();
  }
  DCState next = std::move(hdc->Saved.back());
  hdc->Saved.pop_back();
  // `next` holds its own references; bring the bitmap over first.
  BitmapObj* oldBm = st.Bitmap;
  if (next.Bitmap != oldBm && hdc->Type == OBJ_MEMDC) {
    SelectBitmapInto(hdc, next.Bitmap);  // adds a reference for the current state
    Release(next.Bitmap);                // drop the saved state's extra one
    AddRef(oldBm);                       // UnrefState below releases the old again
  }
  DCState prev = std::move(st);
  st = std::move(next);
  // `prev` was taken after the bitmap had been swapped, so its pointer is set back for UnrefState
  // to release the old bitmap.
  prev.Bitmap = oldBm;
  UnrefState(prev);
  return TRUE_;
}

// ---- clipping ----------------------------------------------------------------
int GetClipRgn(HDC hdc, HRGN rgn) {
  PLAT_DC_OR(-1);
  auto* r = AsRegion(rgn);
  if (!r) return -1;
  // Three outcomes: -1 for an error, 0 when no clip is set and the region is left untouched, 1
  // when the clip was copied. The system region is not part of it.
  if (!st.Clip) return 0;
  r->Rgn = *st.Clip;
  return 1;
}

namespace {
// Rates what can really be drawn on, so a clip lying wholly outside the surface reports an empty
// region.
int ClipResult(HDC hdc) {
  if (!hdc->St.Clip) return SIMPLEREGION;
  Region v = VisibleRegion(hdc);
  return v.Complexity();
}
}  // namespace

// The region is taken in device coordinates as it is, unlike the rectangles of IntersectClipRect
// and ExcludeClipRect, which are logical.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  PLAT_DC_OR(ERROR_REGION);
  if (!rgn) {
    // A null region means "no clip", which makes sense only when replacing; it cannot be combined
    // with anything.
    if (mode != RGN_COPY) return ERROR_REGION;
    st.Clip.reset();
    return SIMPLEREGION;
  }
  auto* r = AsRegion(rgn);
  if (!r) return ERROR_REGION;
  if (mode == RGN_COPY) {
    st.Clip = r->Rgn;
    return ClipResult(hdc);
  }
  // Having no clip means the whole surface, so its bounds serve as the first operand.
  Region cur = st.Clip ? *st.Clip : Region(SurfaceBounds(hdc));
  std::optional<Region::Op> op = RegionOpOfMode(mode);
  if (!op) return ERROR_REGION;
  st.Clip = Region::Combine(cur, r->Rgn, *op);
  return ClipResult(hdc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  PLAT_DC_OR(ERROR_REGION);
  // Corners may come in any order; they are sorted and moved to device coordinates, in which the
  // clip is stored.
  Region rc(ToDevice(hdc, Normalized({l, t, r, b})));
  st.Clip = st.Clip ? Region::Combine(*st.Clip, rc, Region::And)
                    : Region::Combine(Region(SurfaceBounds(hdc)), rc, Region::And);
  return ClipResult(hdc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  PLAT_DC_OR(ERROR_REGION);
  Region rc(ToDevice(hdc, Normalized({l, t, r, b})));
  // A rectangle can only be cut out of something finite, so without a clip the surface bounds are
  // used.
  Region cur = st.Clip ? *st.Clip : Region(SurfaceBounds(hdc));
  st.Clip = Region::Combine(cur, rc, Region::Diff);
  return ClipResult(hdc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  PLAT_DC_OR(ERROR_REGION);
  // Without a clip there is nothing to move, and the DC stays unclipped.
  if (st.Clip) st.Clip->Offset(dx, dy);
  return ClipResult(hdc);
}

int GetClipBox(HDC hdc, RECT* rc) {
  PLAT_DC_OR(ERROR_REGION);
  if (!rc) return ERROR_REGION;
  Region v = VisibleRegion(hdc);
  TRect b = v.Box();
  // The region is in device coordinates; adding this difference brings the box back to logical
  // ones, as DPtoLP does.
  int dx = st.WinOrg.X - st.VpOrg.X, dy = st.WinOrg.Y - st.VpOrg.Y;
  *rc = v.IsEmpty() ? TRect() : TRect(b.Left + dx, b.Top + dy, b.Right + dx, b.Bottom + dy);
  return v.Complexity();
}

BOOL PtVisible(HDC hdc, int x, int y) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  POINT p = ToDevice(hdc, x, y);
  return VisibleRegion(hdc).Contains(p.X, p.Y) ? TRUE_ : FALSE_;
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
  PLAT_DC_OR(FALSE_);
  (void)st;
  if (!rc) return FALSE_;
  return VisibleRegion(hdc).Intersects(ToDevice(hdc, Normalized(*rc))) ? TRUE_ : FALSE_;
}

void GdiSetSystemRegion(HDC hdc, const std::vector<TRect>& rects) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return;
  // An empty list gives an empty region and not the absence of one, so nothing can be drawn until
  // another list is set.
  Region r;
  for (const TRect& rc : rects) r = Region::Combine(r, Region(rc), Region::Or);
  hdc->System = std::move(r);
}

// Remembers the clip, pen, brush and font of a DC for the length of a scope; colours, modes and
// origins are not covered. For a dead handle nothing is recorded.
DCSaver::DCSaver(HDC dc) : FDC(dc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(dc)) return;
  if (dc->St.Clip) {
    auto* clip = new RegionObj;
    clip->Rgn = *dc->St.Clip;
    Register(clip);
    FClip = clip;
  }
  HGDIOBJ objs[3] = {dc->St.Pen, dc->St.Brush, dc->St.Font};
  for (int i = 0; i < 3; ++i) {
    FObjects[i] = objs[i];
    AddRef(objs[i]);  // kept alive, as a saved state keeps them
  }
}

DCSaver::~DCSaver() {
  std::lock_guard g(Lock());
  // The DC may have been deleted within the scope. Then nothing is put back, but the references
  // taken are still released below.
  if (IsLiveDC(FDC)) {
    if (FClip)
      FDC->St.Clip = AsRegion(FClip)->Rgn;
    else
      FDC->St.Clip.reset();
    // SelectObject refuses objects marked for deletion, so for those the DC keeps what it has now.
    for (HGDIOBJ h : FObjects)
      if (h && !h->FDeletePending) SelectObject(FDC, h);
  }
  // Only after reselecting, when the DC holds its own references again, are the saver's given up.
  for (HGDIOBJ h : FObjects) Release(h);
  if (FClip) DeleteObject(FClip);
}

// Makes DIB section bits match what was drawn, for every live DC, and writes out pending vector
// fills. Needed before a program reads the bits directly.
BOOL GdiFlush() {
  std::lock_guard g(Lock());
  for (HDC dc : LiveDCs()) {
    if (dc->St.Bitmap && dc->St.Bitmap->Dib) dc->St.Bitmap->StoreToBits();
    FlushVectorFills(dc);
  }
  return TRUE_;
}

void GdiFlushDC(HDC hdc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc)) return;
  if (hdc->St.Bitmap && hdc->St.Bitmap->Dib) hdc->St.Bitmap->StoreToBits();
  FlushVectorFills(hdc);
  // Comes last so that the fills just written out are included in what Cairo completes.
  if (cairo_surface_t* s = TargetSurface(hdc)) cairo_surface_flush(s);
}

void GdiSetDeviceInfo(HDC hdc, const GdiDeviceInfo& info) {
  std::lock_guard g(Lock());
  if (IsLiveDC(hdc)) hdc->Info = info;
}

// To be called after writing straight into the bits of a selected DIB section. Until then drawing
// goes on from the old surface, and the next StoreToBits would overwrite the new bits.
void GdiDibBitsChanged(HBITMAP hbm) {
  std::lock_guard g(Lock());
  if (auto* bm = AsBitmap(hbm); bm && bm->Dib) bm->LoadFromBits();
}

}  // namespace plat
