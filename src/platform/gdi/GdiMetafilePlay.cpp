// Playing metafile records: each record becomes a call of this layer on the
// target DC, its coordinates mapped from the picture's units, so that text
// stays text on vector targets, cosmetic pens (width 0) stay one pixel wide,
// other pens scale with the picture, and what falls outside the target costs
// nothing. World transforms of pictures made elsewhere place their
// coordinates (a turned rectangle becomes its four corners; other shapes keep
// their boxes). The bytes are untrusted: every read is bounded, sizes are
// clamped and unknown records are skipped.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "platform/gdi/GdiMetafileCodec.h"

namespace plat::gdi {

bool SaneDib(const Bytes& R, size_t Bmi, size_t BmiLen, size_t BitsLen) {
  if (BmiLen < sizeof(BITMAPINFOHEADER) || !R.Has(Bmi, BmiLen)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, R.P + Bmi, sizeof h);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > BmiLen || h.biWidth <= 0 || h.biHeight == 0) return false;
  if (h.biCompression != BI_RGB || h.biPlanes != 1) return false;
  const int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const int64_t w = h.biWidth, hgt = std::llabs(int64_t(h.biHeight));
  if (w * hgt > kMaxBitmapPixels) return false;
  const int64_t colours = bpp <= 8 ? (h.biClrUsed ? int64_t(h.biClrUsed) : (1LL << bpp)) : 0;
  if (colours > 256 || int64_t(h.biSize) + colours * 4 > int64_t(BmiLen)) return false;
  const int64_t stride = ((w * bpp + 31) / 32) * 4;
  return stride * hgt <= int64_t(BitsLen);
}

// ---- Player ----
Player::Player(HDC Dc, const PlayMapping& Base) : FDc(Dc), FBase(Base) {}

Player::~Player() {
  if (FPathBegun) AbortPath(FDc);
  SelectObject(FDc, GetStockObject(BLACK_PEN));
  SelectObject(FDc, GetStockObject(WHITE_BRUSH));
  SelectObject(FDc, GetStockObject(SYSTEM_FONT));
  for (HGDIOBJ h : FObjects)
    if (h) DeleteObject(h);
  if (FBaseClip) DeleteObject(FBaseClip);
}

namespace {
// One region of the given rectangles.
HRGN UnionOf(const std::vector<TRect>& Rects) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  for (const TRect& r : Rects) {
    HRGN one = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(rgn, rgn, one, RGN_OR);
    DeleteObject(one);
  }
  return rgn;
}

int ClampCoord(double V) {
  if (!(V == V)) return 0;  // NaN
  return int(std::clamp(std::round(V), double(-kDeviceLimit), double(kDeviceLimit)));
}
}  // namespace

double Player::ScaleOf(bool Horz) const {
  // A length along an axis of the picture's world, as long on the target.
  const double world = Horz ? std::hypot(FWorld.M11, FWorld.M12) : std::hypot(FWorld.M21, FWorld.M22);
  const double base = (Horz ? FBase.Sx : FBase.Sy) * world;
  if (FMapMode != MM_ANISOTROPIC && FMapMode != MM_ISOTROPIC) return base;
  return Horz ? base * FViewExt.X / FWinExt.X : base * FViewExt.Y / FWinExt.Y;
}

void Player::ModifyWorld(const WorldTransform& W, uint32_t Mode) {
  switch (Mode) {
    case 1: FWorld = WorldTransform(); break;   // MWT_IDENTITY
    case 2: FWorld = W.Then(FWorld); break;     // MWT_LEFTMULTIPLY
    case 3: FWorld = FWorld.Then(W); break;     // MWT_RIGHTMULTIPLY
    case 4: FWorld = W; break;                  // MWT_SET
    default: break;
  }
}

POINT Player::Map(double X, double Y) const {
  const double wx = X * FWorld.M11 + Y * FWorld.M21 + FWorld.Dx, wy = X * FWorld.M12 + Y * FWorld.M22 + FWorld.Dy;
  X = wx, Y = wy;
  const bool ext = FMapMode == MM_ANISOTROPIC || FMapMode == MM_ISOTROPIC;
  const double ux = (X - FWinOrg.X) * (ext ? double(FViewExt.X) / FWinExt.X : 1) + FViewOrg.X;
  const double uy = (Y - FWinOrg.Y) * (ext ? double(FViewExt.Y) / FWinExt.Y : 1) + FViewOrg.Y;
  return POINT(ClampCoord(FBase.Ox + ux * FBase.Sx), ClampCoord(FBase.Oy + uy * FBase.Sy));
}

int Player::MapLen(double V, bool Horz) const { return ClampCoord(std::fabs(V * ScaleOf(Horz))); }

void Player::Store(size_t Index, HGDIOBJ Obj) {
  if (!Obj) return;
  if (Index >= 65536) {
    DeleteObject(Obj);
    return;
  }
  if (Index >= FObjects.size()) FObjects.resize(Index + 1);
  if (FObjects[Index]) Release(Index);
  FObjects[Index] = Obj;
}

void Player::StoreFree(HGDIOBJ Obj) {
  auto it = std::find(FObjects.begin(), FObjects.end(), nullptr);
  Store(size_t(it - FObjects.begin()), Obj);
}

void Player::Select(uint32_t Index) {
  if (Index & 0x80000000u) {
    const int stock = int(Index & 0x7FFFFFFF);
    if (stock <= DC_PEN) SelectObject(FDc, GetStockObject(stock));
  } else if (Index < FObjects.size() && FObjects[Index]) {
    SelectObject(FDc, FObjects[Index]);
  }
}

void Player::Release(size_t Index) {
  if (Index >= FObjects.size() || !FObjects[Index]) return;
  // Nothing may stay selected that is deleted.
  HGDIOBJ h = FObjects[Index];
  if (GetCurrentObject(FDc, OBJ_PEN) == h) SelectObject(FDc, GetStockObject(BLACK_PEN));
  if (GetCurrentObject(FDc, OBJ_BRUSH) == h) SelectObject(FDc, GetStockObject(WHITE_BRUSH));
  if (GetCurrentObject(FDc, OBJ_FONT) == h) SelectObject(FDc, GetStockObject(SYSTEM_FONT));
  DeleteObject(h);
  FObjects[Index] = nullptr;
}

HPEN Player::Pen(UINT Style, int Width, COLORREF Color) const {
  // A pen of width 0 is cosmetic: one device pixel whatever the scale. Other
  // widths are in the picture's units and scale with it, up to what the
  // target could show (a pen of width 1 played back six times larger is six
  // pixels wide, as wide on paper as on the screen). A dashed pen of width 1
  // stays one pixel with the device's dashes: wider, it would draw solid.
  const int style = int(Style & 0xF);
  Color &= 0x00FFFFFF;
  const bool dashed = style >= int(PS_DASH) && style <= int(PS_DASHDOTDOT);
  if (Width <= 0 || (Width == 1 && dashed)) return CreatePen(style, 0, Color);
  return CreatePen(style, std::clamp(MapLen(Width, true), 1, 1 << 16), Color);
}

HPEN Player::ExtPen(DWORD Style, DWORD Width, const LOGBRUSH& Brush, std::vector<DWORD> Dashes) const {
  const bool geometric = (Style & PS_TYPE_MASK) == PS_GEOMETRIC;
  if (geometric) {
    Width = DWORD(std::clamp(MapLen(double(std::min<DWORD>(Width, 1u << 20)), true), 1, 1 << 16));
    for (DWORD& d : Dashes) d = DWORD(std::clamp(MapLen(double(std::min<DWORD>(d, 1u << 20)), true), 0, 1 << 20));
  }
  HPEN p = ExtCreatePen(Style, Width, &Brush, DWORD(Dashes.size()), Dashes.empty() ? nullptr : Dashes.data());
  // What this layer cannot make (a pattern brush) is drawn with a plain pen
  // as wide on the target (the width is scaled already).
  return p ? p : CreatePen(int(Style & PS_STYLE_MASK), geometric ? int(Width) : 0, Brush.lbColor & 0x00FFFFFF);
}

HFONT Player::Font(LOGFONTW Lf) const {
  const int h = std::min(MapLen(std::abs(double(Lf.lfHeight)), false), kMaxPlayedFontPixels);
  Lf.lfHeight = Lf.lfHeight < 0 ? -std::max(h, 1) : Lf.lfHeight > 0 ? std::max(h, 1) : 0;
  Lf.lfWidth = std::min(MapLen(Lf.lfWidth, true), kMaxPlayedFontPixels);
  Lf.lfFaceName[31] = 0;
  return CreateFontIndirectW(&Lf);
}

void Player::Dib(int XDest, int YDest, int WDest, int HDest, int XSrc, int YSrc, int WSrc, int HSrc, const Bytes& R,
                 size_t Bmi, size_t BmiLen, size_t BitsOff, size_t BitsLen, DWORD Rop) {
  if (!SaneDib(R, Bmi, BmiLen, BitsLen)) return;
  std::vector<BYTE> info(std::max(BmiLen, sizeof(BITMAPINFO)));
  std::memcpy(info.data(), R.P + Bmi, BmiLen);
  const POINT a = Map(XDest, YDest), b = Map(double(XDest) + WDest, double(YDest) + HDest);
  StretchDIBits(FDc, a.X, a.Y, b.X - a.X, b.Y - a.Y, XSrc, YSrc, WSrc, HSrc, R.P + BitsOff,
                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, Rop);
}

void Player::TakeBaseClip() {
  if (FBaseClip) DeleteObject(FBaseClip);
  FBaseClip = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(FDc, FBaseClip) != 1) {
    DeleteObject(FBaseClip);
    FBaseClip = nullptr;
  }
}

void Player::ClipToRects(const std::vector<TRect>& Rects) {
  SelectClipRgn(FDc, FBaseClip);
  if (Rects.empty()) return;
  HRGN rgn = UnionOf(Rects);
  ExtSelectClipRgn(FDc, rgn, RGN_AND);
  DeleteObject(rgn);
}

void Player::SaveState() {
  if (FDepth >= 1024) return;
  SaveDC(FDc);
  FSavedWorld.push_back(FWorld);
  ++FDepth;
}

void Player::RestoreState(int Which) {
  // Only the picture's own saves can be restored: negative counts back.
  if (Which >= 0 || -Which > FDepth) return;
  RestoreDC(FDc, Which);
  FDepth += Which;
  FWorld = FSavedWorld[size_t(FDepth)];
  FSavedWorld.resize(size_t(FDepth));
}

// ---- EMF records ----
namespace {

std::vector<POINT> EmfPoints(const Player& P, const Bytes& R, size_t Off, size_t Len, bool Short) {
  std::vector<POINT> pts;
  const uint32_t n = R.U32(Off + 24);
  const size_t each = Short ? 4 : 8;
  if (Len < 28 || n > (Len - 28) / each) return pts;
  pts.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = Off + 28 + i * each;
    pts.push_back(Short ? P.Map(R.I16(at), R.I16(at + 2)) : P.Map(R.I32(at), R.I32(at + 4)));
  }
  return pts;
}

void EmfText(Player& P, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 76) return;
  const POINT at = P.Map(R.I32(Off + 36), R.I32(Off + 40));
  const uint32_t chars = R.U32(Off + 44), offString = R.U32(Off + 48), options = R.U32(Off + 52);
  const uint32_t offDx = R.U32(Off + 72);
  if (chars > Len / 2 || offString > Len || size_t(chars) * 2 > Len - offString) return;
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), R.P + Off + offString, size_t(chars) * 2);
  const POINT a = P.Map(R.I32(Off + 56), R.I32(Off + 60)), b = P.Map(R.I32(Off + 64), R.I32(Off + 68));
  const RECT clip(a.X, a.Y, b.X, b.Y);
  const UINT opts = options & (ETO_OPAQUE | ETO_CLIPPED);
  // The advances, when the record has them, scaled with running rounding.
  std::vector<INT> dx;
  if (offDx >= 76 && offDx <= Len && size_t(chars) * 4 <= Len - offDx && chars > 0) {
    dx.resize(chars);
    const double s = P.ScaleOf(true);
    double exact = 0;
    int placed = 0;
    for (uint32_t i = 0; i < chars; ++i) {
      exact += double(R.I32(Off + offDx + 4 * size_t(i))) * s;
      const int next = int(std::clamp(std::round(exact), -1e9, 1e9));
      dx[i] = next - placed;
      placed = next;
    }
  }
  ExtTextOutW(P.Dc(), at.X, at.Y, opts, opts ? &clip : nullptr, text.c_str(), UINT(chars),
              dx.empty() ? nullptr : dx.data());
}

// The rectangles of an RGNDATA at Off (within Len bytes of the record),
// mapped; empty when the data are not sane.
std::vector<TRect> EmfRegionRects(const Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Limit) {
  std::vector<TRect> rects;
  if (Len < 32 || R.U32(Off) < 32) return rects;
  const uint32_t n = R.U32(Off + 8), head = R.U32(Off);
  if (head > Len || n > Limit || size_t(n) * 16 > Len - head) return rects;
  rects.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = Off + head + 16 * size_t(i);
    const POINT a = P.Map(R.I32(at), R.I32(at + 4)), b = P.Map(R.I32(at + 8), R.I32(at + 12));
    const TRect r = Normalized(TRect(a.X, a.Y, b.X, b.Y));
    if (!r.IsEmpty()) rects.push_back(r);
  }
  return rects;
}

// A world transform at Off; none when a value is not a finite number of
// sane size.
std::optional<WorldTransform> EmfWorld(const Bytes& R, size_t Off) {
  float v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = R.At<float>(Off + 4 * size_t(i));
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1e7f) return std::nullopt;
  }
  return WorldTransform{v[0], v[1], v[2], v[3], v[4], v[5]};
}

void EmfShape(Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  HDC dc = P.Dc();
  if (Type == EMR_RECTANGLE && P.WorldTurns()) {
    // A turned rectangle: its four corners.
    const int32_t l = R.I32(Off + 8), t = R.I32(Off + 12), r = R.I32(Off + 16) + 1, b = R.I32(Off + 20) + 1;
    const POINT corners[] = {P.Map(l, t), P.Map(r, t), P.Map(r, b), P.Map(l, b)};
    Polygon(dc, corners, 4);
    return;
  }
  // The system's boxes include their right and bottom edges: one target
  // pixel past the mapped corner.
  const POINT a = P.Map(R.I32(Off + 8), R.I32(Off + 12));
  POINT b = P.Map(R.I32(Off + 16), R.I32(Off + 20));
  b = POINT(ClampDevice((long long)b.X + 1), ClampDevice((long long)b.Y + 1));
  if (Type == EMR_RECTANGLE) Rectangle(dc, a.X, a.Y, b.X, b.Y);
  else if (Type == EMR_ELLIPSE) Ellipse(dc, a.X, a.Y, b.X, b.Y);
  else if (Len >= 32) RoundRect(dc, a.X, a.Y, b.X, b.Y, P.MapLen(R.I32(Off + 24), true), P.MapLen(R.I32(Off + 28), false));
}

void EmfObject(Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  if (Type == EMR_CREATEPEN) {
    if (Len >= 28) P.Store(R.U32(Off + 8), P.Pen(R.U32(Off + 12), R.I32(Off + 16), R.U32(Off + 24)));
  } else if (Type == EMR_CREATEBRUSHINDIRECT) {
    if (Len < 24) return;
    LOGBRUSH lb;
    lb.lbStyle = R.U32(Off + 12);
    lb.lbColor = R.U32(Off + 16) & 0x00FFFFFF;
    lb.lbHatch = R.U32(Off + 20);
    if (lb.lbStyle > BS_HATCHED) lb.lbStyle = BS_SOLID;  // no pattern bitmaps here
    if (lb.lbStyle == BS_HATCHED && lb.lbHatch > HS_DIAGCROSS) lb.lbHatch = HS_DIAGCROSS;
    P.Store(R.U32(Off + 8), CreateBrushIndirect(&lb));
  } else if (Type == EMR_EXTCREATEPEN) {
    if (Len < 52) return;
    const uint32_t n = R.U32(Off + 48);
    if (n > 16 || size_t(n) * 4 > Len - 52) return;
    LOGBRUSH lb;
    lb.lbStyle = R.U32(Off + 36);
    lb.lbColor = R.U32(Off + 40) & 0x00FFFFFF;
    lb.lbHatch = std::min<uint32_t>(R.U32(Off + 44), HS_DIAGCROSS);
    std::vector<DWORD> dashes(n);
    for (uint32_t i = 0; i < n; ++i) dashes[i] = R.U32(Off + 52 + 4 * size_t(i));
    P.Store(R.U32(Off + 8), P.ExtPen(R.U32(Off + 28), R.U32(Off + 32), lb, std::move(dashes)));
  } else if (Type == EMR_CREATEDIBPATTERNBRUSHPT) {
    // A pattern of device-independent pixels, made a bitmap for the brush,
    // which keeps its own copy.
    if (Len < 32) return;
    const uint32_t offBmi = R.U32(Off + 16), cbBmi = R.U32(Off + 20), offBits = R.U32(Off + 24), cbBits = R.U32(Off + 28);
    if (offBmi > Len || cbBmi > Len - offBmi || offBits > Len || cbBits > Len - offBits) return;
    if (!SaneDib(R, Off + offBmi, cbBmi, cbBits)) return;
    BITMAPINFOHEADER h;
    std::memcpy(&h, R.P + Off + offBmi, sizeof h);
    if (int64_t(h.biWidth) * std::llabs(int64_t(h.biHeight)) > 65536) return;
    std::vector<BYTE> info(std::max<size_t>(cbBmi, sizeof(BITMAPINFO)));
    std::memcpy(info.data(), R.P + Off + offBmi, cbBmi);
    const auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(h.biWidth, int(std::llabs(int64_t(h.biHeight))), 1, 32, nullptr);
    if (bm && screen) {
      SetDIBits(screen, bm, 0, UINT(std::llabs(int64_t(h.biHeight))), R.P + Off + offBits, bmi, DIB_RGB_COLORS);
      P.Store(R.U32(Off + 8), CreatePatternBrush(bm));
    }
    if (bm) DeleteObject(bm);
    if (screen) DeleteDC(screen);
  } else if (Len >= 12 + 92) {  // EMR_EXTCREATEFONTINDIRECTW
    LOGFONTW lf;
    std::memcpy(&lf, R.P + Off + 12, std::min<size_t>(sizeof lf, 92));
    P.Store(R.U32(Off + 8), P.Font(lf));
  }
}

void EmfClip(Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  HDC dc = P.Dc();
  if (Type == EMR_EXTSELECTCLIPRGN) {
    if (Len < 16) return;
    const uint32_t cb = R.U32(Off + 8), mode = R.U32(Off + 12);
    if (cb == 0) {
      if (mode == kRgnCopy) P.ClipToRects({});
      return;
    }
    if (cb > Len - 16) return;
    const std::vector<TRect> rects = EmfRegionRects(P, R, Off + 16, cb, kMaxClipRects);
    if (mode == kRgnCopy) {
      P.ClipToRects(rects);
    } else if (mode == RGN_AND) {
      HRGN rgn = UnionOf(rects);
      ExtSelectClipRgn(dc, rgn, RGN_AND);
      DeleteObject(rgn);
    }
    return;
  }
  const POINT a = P.Map(R.I32(Off + 8), R.I32(Off + 12)), b = P.Map(R.I32(Off + 16), R.I32(Off + 20));
  const TRect r = Normalized(TRect(a.X, a.Y, b.X, b.Y));
  if (Type == EMR_INTERSECTCLIPRECT) IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  else ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
}

// The finished path as the clip: within the picture's place, made of the
// rows the target shows.
void EmfClipPath(Player& P, uint32_t Mode) {
  HDC dc = P.Dc();
  if (!dc->PathDone) return;
  std::vector<std::vector<PointF>> polys;
  for (const PathFigure& f : dc->Path) {
    std::vector<PointF> poly;
    for (const POINT& p : f.Pts) poly.push_back({double(p.X), double(p.Y)});
    polys.push_back(std::move(poly));
  }
  Region area = RasterPolygons(polys, dc->St.PolyFill, VisibleRows(dc));
  dc->Path.clear();
  dc->PathDone = false;
  if (Mode != kRgnCopy && Mode != RGN_AND && Mode != RGN_DIFF) return;  // the others could widen it
  if (Mode == kRgnCopy) P.ClipToRects({});
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  AsRegion(rgn)->Rgn = std::move(area);
  ExtSelectClipRgn(dc, rgn, Mode == RGN_DIFF ? RGN_DIFF : RGN_AND);
  DeleteObject(rgn);
}

void EmfFillRegion(Player& P, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 32) return;
  const uint32_t cb = R.U32(Off + 24), brush = R.U32(Off + 28);
  if (cb > Len - 32) return;
  HGDIOBJ b = (brush & 0x80000000u) ? GetStockObject(int(brush & 0x7FFFFFFF)) : P.Object(brush);
  if (!b || GetObjectType(b) != OBJ_BRUSH) return;
  for (const TRect& r : EmfRegionRects(P, R, Off + 32, cb, kMaxRegionRects)) {
    const RECT rc(r.Left, r.Top, r.Right, r.Bottom);
    FillRect(P.Dc(), &rc, static_cast<HBRUSH>(b));
  }
}

void EmfStretchDib(Player& P, const Bytes& R, size_t Off, size_t Len) {
  if (Len < 80) return;
  const uint32_t offBmi = R.U32(Off + 48), cbBmi = R.U32(Off + 52), offBits = R.U32(Off + 56), cbBits = R.U32(Off + 60);
  if (offBmi > Len || cbBmi > Len - offBmi || offBits > Len || cbBits > Len - offBits) return;
  P.Dib(R.I32(Off + 24), R.I32(Off + 28), R.I32(Off + 72), R.I32(Off + 76), R.I32(Off + 32), R.I32(Off + 36),
        R.I32(Off + 40), R.I32(Off + 44), R, Off + offBmi, cbBmi, Off + offBits, cbBits, R.U32(Off + 68));
}

void PlayEmfRecord(Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  HDC dc = P.Dc();
  auto pt = [&](size_t at) { return P.Map(R.I32(Off + at), R.I32(Off + at + 4)); };
  switch (Type) {
    case EMR_SETWINDOWEXTEX: P.WinExt(R.I32(Off + 8), R.I32(Off + 12)); break;
    case EMR_SETWINDOWORGEX: P.WinOrg(R.I32(Off + 8), R.I32(Off + 12)); break;
    case EMR_SETVIEWPORTEXTEX: P.ViewExt(R.I32(Off + 8), R.I32(Off + 12)); break;
    case EMR_SETVIEWPORTORGEX: P.ViewOrg(R.I32(Off + 8), R.I32(Off + 12)); break;
    case EMR_SETMAPMODE: P.SetMapMode(R.I32(Off + 8)); break;
    case EMR_SETWORLDTRANSFORM:
      if (auto w = Len >= 32 ? EmfWorld(R, Off + 8) : std::nullopt) P.SetWorld(*w);
      break;
    case EMR_MODIFYWORLDTRANSFORM:
      if (auto w = Len >= 36 ? EmfWorld(R, Off + 8) : std::nullopt) P.ModifyWorld(*w, R.U32(Off + 32));
      break;
    case EMR_SETBKMODE: SetBkMode(dc, R.I32(Off + 8)); break;
    case EMR_SETPOLYFILLMODE: SetPolyFillMode(dc, R.I32(Off + 8)); break;
    case EMR_SETROP2: SetROP2(dc, R.I32(Off + 8)); break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc, R.I32(Off + 8)); break;
    case EMR_SETTEXTALIGN: SetTextAlign(dc, R.U32(Off + 8)); break;
    case EMR_SETTEXTCOLOR: SetTextColor(dc, R.U32(Off + 8) & 0x00FFFFFF); break;
    case EMR_SETBKCOLOR: SetBkColor(dc, R.U32(Off + 8) & 0x00FFFFFF); break;
    case EMR_MOVETOEX: {
      const POINT p = pt(8);
      MoveToEx(dc, p.X, p.Y, nullptr);
      break;
    }
    case EMR_LINETO: {
      const POINT p = pt(8);
      LineTo(dc, p.X, p.Y);
      break;
    }
    case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_ROUNDRECT: EmfShape(P, R, Off, Len, Type); break;
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYGON16: case EMR_POLYLINE16:
    case EMR_POLYLINETO16: {
      const bool shorts = Type == EMR_POLYGON16 || Type == EMR_POLYLINE16 || Type == EMR_POLYLINETO16;
      const auto pts = EmfPoints(P, R, Off, Len, shorts);
      if (pts.empty()) break;
      if (Type == EMR_POLYGON || Type == EMR_POLYGON16) Polygon(dc, pts.data(), int(pts.size()));
      else if (Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16) PolylineTo(dc, pts.data(), int(pts.size()));
      else Polyline(dc, pts.data(), int(pts.size()));
      break;
    }
    case EMR_SAVEDC: P.SaveState(); break;
    case EMR_RESTOREDC: P.RestoreState(R.I32(Off + 8)); break;
    case EMR_CREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEDIBPATTERNBRUSHPT: case EMR_EXTCREATEPEN:
      EmfObject(P, R, Off, Len, Type);
      break;
    case EMR_SELECTOBJECT: P.Select(R.U32(Off + 8)); break;
    case EMR_DELETEOBJECT: P.Release(R.U32(Off + 8)); break;
    case EMR_EXTTEXTOUTW: EmfText(P, R, Off, Len); break;
    case EMR_FILLRGN: EmfFillRegion(P, R, Off, Len); break;
    case EMR_EXTSELECTCLIPRGN: case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT:
      EmfClip(P, R, Off, Len, Type);
      break;
    case EMR_STRETCHDIBITS: EmfStretchDib(P, R, Off, Len); break;
    // Paths: the figures between the brackets go into the target's path.
    case EMR_BEGINPATH: P.PathBegun(), BeginPath(dc); break;
    case EMR_ENDPATH: EndPath(dc); break;
    case EMR_CLOSEFIGURE: CloseFigure(dc); break;
    case EMR_ABORTPATH: AbortPath(dc); break;
    case EMR_FILLPATH: FillPath(dc); break;
    case EMR_STROKEPATH: StrokePath(dc); break;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc); break;
    case EMR_SELECTCLIPPATH: EmfClipPath(P, R.U32(Off + 8)); break;
    default: break;  // records this layer does not draw are skipped
  }
}
}  // namespace

void PlayEmfRecords(Player& P, const Bytes& R, size_t Start, size_t Total) {
  for (size_t off = Start; off + 8 <= Total;) {
    const uint32_t type = R.U32(off), len = R.U32(off + 4);
    if (len < 8 || len % 4 || len > Total - off) break;  // a record past the end ends the picture
    if (type == EMR_EOF) break;
    PlayEmfRecord(P, R, off, len, type);
    off += len;
  }
}

namespace {
// What a record does when a picture's shapes go into a layer of their own.
enum class RecordRole { State, Shape, PathPaint, Text };

RecordRole RoleOf(uint32_t Type) {
  switch (Type) {
    case EMR_LINETO: case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_ROUNDRECT: case EMR_POLYGON:
    case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYLINETO16:
    case EMR_FILLRGN: case EMR_STRETCHDIBITS:
      return RecordRole::Shape;
    case EMR_FILLPATH: case EMR_STROKEPATH: case EMR_STROKEANDFILLPATH: return RecordRole::PathPaint;
    case EMR_EXTTEXTOUTW: return RecordRole::Text;
    default: return RecordRole::State;
  }
}

// A shape left to the layer still moves the current position of the target.
void MovePositionOnly(Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  if (Type == EMR_LINETO) {
    const POINT p = P.Map(R.I32(Off + 8), R.I32(Off + 12));
    MoveToEx(P.Dc(), p.X, p.Y, nullptr);
  } else if (Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16) {
    const auto pts = EmfPoints(P, R, Off, Len, Type == EMR_POLYLINETO16);
    if (!pts.empty()) MoveToEx(P.Dc(), pts.back().X, pts.back().Y, nullptr);
  }
}
// The layer's current position where the target's is: the layer's pixels
// are the target's, moved by the difference of the two players' origins.
void FollowPosition(const Player& Target, const Player& Layer) {
  POINT at{};
  GetCurrentPositionEx(Target.Dc(), &at);
  const POINT t0 = Target.Map(0, 0), l0 = Layer.Map(0, 0);
  MoveToEx(Layer.Dc(), at.X - t0.X + l0.X, at.Y - t0.Y + l0.Y, nullptr);
}

// Where a shape may paint on its DC, in device pixels, the pen's width
// around its points; everywhere when the record does not tell.
TRect ShapeReach(const Player& P, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  HDC dc = P.Dc();
  std::vector<POINT> pts;
  POINT cur{};
  switch (Type) {
    case EMR_LINETO:
      if (Len < 16) return TRect();
      GetCurrentPositionEx(dc, &cur);
      pts = {cur, P.Map(R.I32(Off + 8), R.I32(Off + 12))};
      break;
    case EMR_RECTANGLE: case EMR_ELLIPSE: case EMR_ROUNDRECT: {
      if (Len < 24) return TRect();
      const int l = R.I32(Off + 8), t = R.I32(Off + 12), r = R.I32(Off + 16), b = R.I32(Off + 20);
      pts = {P.Map(l, t), P.Map(r, t), P.Map(l, b), P.Map(r, b)};
      break;
    }
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYGON16: case EMR_POLYLINE16:
    case EMR_POLYLINETO16:
      pts = EmfPoints(P, R, Off, Len, Type == EMR_POLYGON16 || Type == EMR_POLYLINE16 || Type == EMR_POLYLINETO16);
      if (Type == EMR_POLYLINETO || Type == EMR_POLYLINETO16) {
        GetCurrentPositionEx(dc, &cur);
        pts.push_back(cur);
      }
      break;
    default: return TRect(-kDeviceLimit, -kDeviceLimit, kDeviceLimit, kDeviceLimit);
  }
  if (pts.empty()) return TRect();
  TRect box(pts[0].X, pts[0].Y, pts[0].X, pts[0].Y);
  for (const POINT& p : pts) {
    box.Left = std::min(box.Left, p.X), box.Right = std::max(box.Right, p.X);
    box.Top = std::min(box.Top, p.Y), box.Bottom = std::max(box.Bottom, p.Y);
  }
  const int pad = std::clamp(dc->St.Pen ? dc->St.Pen->Width : 1, 1, kDeviceLimit / 4) + 2;
  return TRect(box.Left - pad, box.Top - pad, box.Right + pad, box.Bottom + pad);
}

// Whether the record, played now, mixes its colours with what lies under
// it (an inverting or masking raster operation). The layer holds only the
// picture's shapes, not the page under them: such a shape goes onto the
// target as it did before there was a layer, after the shapes before it.
bool ReadsUnder(const Player& Layer, const Bytes& R, size_t Off, size_t Len, uint32_t Type) {
  if (Type == EMR_FILLRGN) return false;  // filled as a copy
  if (Type == EMR_STRETCHDIBITS) {
    const uint32_t rop = Len >= 72 ? R.U32(Off + 68) : uint32_t(SRCCOPY);
    return rop != SRCCOPY && rop != NOTSRCCOPY && rop != BLACKNESS && rop != WHITENESS;
  }
  const int rop = Layer.Dc()->St.Rop2;
  return rop != R2_COPYPEN && rop != R2_NOTCOPYPEN && rop != R2_BLACK && rop != R2_WHITE && rop != R2_NOP;
}

void AddReach(TRect& Dirty, const TRect& Reach) {
  if (Reach.IsEmpty()) return;
  if (Dirty.IsEmpty()) {
    Dirty = Reach;
    return;
  }
  Dirty = TRect(std::min(Dirty.Left, Reach.Left), std::min(Dirty.Top, Reach.Top), std::max(Dirty.Right, Reach.Right),
                std::max(Dirty.Bottom, Reach.Bottom));
}
}  // namespace

EmfShapeCount CountEmfShapes(const Bytes& R, size_t Start, size_t Total) {
  EmfShapeCount n;
  for (size_t off = Start; off + 8 <= Total;) {
    const uint32_t type = R.U32(off), len = R.U32(off + 4);
    if (len < 8 || len % 4 || len > Total - off || type == EMR_EOF) break;
    switch (type) {
      case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYLINETO: case EMR_POLYGON16: case EMR_POLYLINE16:
      case EMR_POLYLINETO16: case EMR_ELLIPSE: case EMR_ROUNDRECT: case EMR_FILLPATH: case EMR_STROKEPATH:
      case EMR_STROKEANDFILLPATH:
        ++n.Outlined;
        break;
      case EMR_EXTTEXTOUTW: ++n.Texts; break;
      default: break;
    }
    off += len;
  }
  return n;
}

void PlayEmfRecordsLayered(Player& Target, Player& Layer, const Bytes& R, size_t Start, size_t Total,
                           const std::function<void(const TRect&)>& Flush) {
  TRect pending;  // where the layer may hold shapes not yet on the target
  // Each flush puts an image onto the target, which a document keeps until
  // its page ends: a picture that makes the layer flush over and over (a
  // text after every few page-wide shapes) would keep a page's pixels per
  // text. Once the images put on reach four times the layer's pixels (and
  // 128 MB at least), the rest of the picture plays onto the target as it is.
  cairo_surface_t* ls = TargetSurface(Layer.Dc());
  const int lw = ls ? cairo_image_surface_get_width(ls) : 0, lh = ls ? cairo_image_surface_get_height(ls) : 0;
  const long long budget = std::max(4LL * lw * lh, 32LL << 20);
  long long flushed = 0;
  bool layered = true;
  auto flushPending = [&] {
    if (pending.IsEmpty()) return;
    const long long w = std::min(pending.Right, lw) - std::max(pending.Left, 0);
    const long long h = std::min(pending.Bottom, lh) - std::max(pending.Top, 0);
    if (w > 0 && h > 0) flushed += w * h;
    Flush(pending);
    pending = TRect();
    if (flushed > budget) layered = false;
  };
  for (size_t off = Start; off + 8 <= Total;) {
    const uint32_t type = R.U32(off), len = R.U32(off + 4);
    if (len < 8 || len % 4 || len > Total - off) break;
    if (type == EMR_EOF) break;
    if (!layered) {
      PlayEmfRecord(Target, R, off, len, type);
      off += len;
      continue;
    }
    switch (RoleOf(type)) {
      case RecordRole::Text:
        flushPending();
        PlayEmfRecord(Target, R, off, len, type);
        FollowPosition(Target, Layer);  // a text may move the current position
        break;
      case RecordRole::PathPaint:
        if (ReadsUnder(Layer, R, off, len, type)) {
          flushPending();
          PlayEmfRecord(Target, R, off, len, type);
          AbortPath(Layer.Dc());
          break;
        }
        AddReach(pending, ShapeReach(Layer, R, off, len, type));
        PlayEmfRecord(Layer, R, off, len, type);
        AbortPath(Target.Dc());  // the target's copy of the path is used up as well
        break;
      case RecordRole::Shape:
        if (Target.Dc()->PathOpen) {  // a figure of a path: both build it
          PlayEmfRecord(Target, R, off, len, type);
          PlayEmfRecord(Layer, R, off, len, type);
        } else if (ReadsUnder(Layer, R, off, len, type)) {
          flushPending();
          PlayEmfRecord(Target, R, off, len, type);
          MovePositionOnly(Layer, R, off, len, type);
        } else {
          AddReach(pending, ShapeReach(Layer, R, off, len, type));
          PlayEmfRecord(Layer, R, off, len, type);
          MovePositionOnly(Target, R, off, len, type);
        }
        break;
      case RecordRole::State:
        PlayEmfRecord(Target, R, off, len, type);
        PlayEmfRecord(Layer, R, off, len, type);
        break;
    }
    off += len;
  }
}

bool ReadEmfHeader(const Bytes& R, ENHMETAHEADER& H, size_t& Total) {
  if (!R.Has(0, kEmfHeaderMin) || R.U32(0) != EMR_HEADER || R.U32(40) != ENHMETA_SIGNATURE) return false;
  const uint32_t nSize = R.U32(4), nBytes = R.U32(48);
  if (nSize < kEmfHeaderMin || nSize % 4 || nBytes < nSize || nBytes > R.N) return false;
  std::memcpy(&H, R.P, std::min<size_t>(sizeof H, nSize));
  if (nSize < sizeof H) std::memset(reinterpret_cast<BYTE*>(&H) + nSize, 0, sizeof H - nSize);
  // Frames and bounds whose sizes do not fit an int are no pictures.
  for (const RECT* r : {&H.rclBounds, &H.rclFrame})
    if (std::llabs((long long)r->Right - r->Left) >= INT32_MAX || std::llabs((long long)r->Bottom - r->Top) >= INT32_MAX)
      return false;
  // Our rectangles exclude their right and bottom edges.
  for (LONG* v : {&H.rclBounds.Right, &H.rclBounds.Bottom, &H.rclFrame.Right, &H.rclFrame.Bottom})
    if (*v < std::numeric_limits<LONG>::max()) *v += 1;
  H.nSize = sizeof H;
  Total = nBytes;
  return true;
}

void EmfDeviceScale(const ENHMETAHEADER& H, double& X, double& Y) {
  // Micrometres where the header has them (they keep the precision), else
  // millimetres; a header without either counts as 96 pixels per inch.
  auto per = [](LONG px, LONG um, LONG mm) {
    if (px > 0 && um > 0) return double(px) * 10 / um;
    if (px > 0 && mm > 0) return double(px) / (mm * 100.0);
    return 96.0 / 2540.0;
  };
  X = std::clamp(per(H.szlDevice.cx, H.szlMicrometers.cx, H.szlMillimeters.cx), 1e-4, 1e3);
  Y = std::clamp(per(H.szlDevice.cy, H.szlMicrometers.cy, H.szlMillimeters.cy), 1e-4, 1e3);
}

}  // namespace plat::gdi
