// Metafile bytes: reading EMF and WMF records (untrusted) by playing them
// through this layer onto a recording DC, and writing pictures as EMF and
// WMF byte images.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

namespace {

// ---- Reading bytes with their bounds ----
struct Bytes {
  const BYTE* P = nullptr;
  size_t N = 0;
  bool Has(size_t Off, size_t Len) const { return Off <= N && Len <= N - Off; }
  template <class T>
  T At(size_t Off) const {
    T v{};
    if (Has(Off, sizeof(T))) std::memcpy(&v, P + Off, sizeof(T));
    return v;
  }
  uint32_t U32(size_t Off) const { return At<uint32_t>(Off); }
  int32_t I32(size_t Off) const { return At<int32_t>(Off); }
  uint16_t U16(size_t Off) const { return At<uint16_t>(Off); }
  int16_t I16(size_t Off) const { return At<int16_t>(Off); }
};

// ---- Writing bytes ----
struct Out {
  std::vector<BYTE> B;
  template <class T>
  void Put(const T& V) {
    const auto* p = reinterpret_cast<const BYTE*>(&V);
    B.insert(B.end(), p, p + sizeof(T));
  }
  void Bytes(const void* P, size_t N) { B.insert(B.end(), static_cast<const BYTE*>(P), static_cast<const BYTE*>(P) + N); }
  void Pad(size_t Align) {
    while (B.size() % Align) B.push_back(0);
  }
  template <class T>
  void PutAt(size_t Off, const T& V) {
    std::memcpy(B.data() + Off, &V, sizeof(T));
  }
};

// The limit of pixels a bitmap record of a read metafile may ask for.
constexpr int64_t kMaxBitmapPixels = 64LL * 1024 * 1024;

// Checks a packed DIB (header, colours, bits) of the given byte counts: a
// plain BI_RGB bitmap of 1, 4, 8, 24 or 32 bits whose rows fit the bits.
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

// ---- The player: records through this layer, logical units mapped here ----
class Player {
 public:
  Player(HDC Dc, double DeviceScaleX, double DeviceScaleY) : FDc(Dc), FDevX(DeviceScaleX), FDevY(DeviceScaleY) {}
  ~Player() {
    SelectObject(FDc, GetStockObject(BLACK_PEN));
    SelectObject(FDc, GetStockObject(WHITE_BRUSH));
    SelectObject(FDc, GetStockObject(SYSTEM_FONT));
    for (HGDIOBJ h : FObjects)
      if (h) DeleteObject(h);
  }
  // Logical to recording units.
  POINT Map(int X, int Y) const {
    const double sx = Scale(true), sy = Scale(false);
    return POINT(Clamp((X - FWinOrg.X) * sx + FViewOrg.X * FDevX), Clamp((Y - FWinOrg.Y) * sy + FViewOrg.Y * FDevY));
  }
  int MapLen(int V, bool Horz) const { return Clamp(std::fabs(V * Scale(Horz))); }
  void SetMapMode(int M) { FMapMode = M; }
  void WinOrg(int X, int Y) { FWinOrg = POINT(X, Y); }
  void ViewOrg(int X, int Y) { FViewOrg = POINT(X, Y); }
  void WinExt(int X, int Y) {
    if (X && Y) FWinExt = POINT(X, Y);
  }
  void ViewExt(int X, int Y) {
    if (X && Y) FViewExt = POINT(X, Y);
  }
  // A table slot: EMF names slots, WMF takes the lowest free one.
  void Store(size_t Index, HGDIOBJ Obj) {
    if (Index >= 65536) {
      DeleteObject(Obj);
      return;
    }
    if (Index >= FObjects.size()) FObjects.resize(Index + 1);
    if (FObjects[Index]) Release(Index);
    FObjects[Index] = Obj;
  }
  void StoreFree(HGDIOBJ Obj) {
    auto it = std::find(FObjects.begin(), FObjects.end(), nullptr);
    Store(size_t(it - FObjects.begin()), Obj);
  }
  void Select(uint32_t Index) {
    if (Index & 0x80000000u) {
      const int stock = int(Index & 0x7FFFFFFF);
      if (stock <= DC_PEN) SelectObject(FDc, GetStockObject(stock));
    } else if (Index < FObjects.size() && FObjects[Index]) {
      SelectObject(FDc, FObjects[Index]);
    }
  }
  void Release(size_t Index) {
    if (Index >= FObjects.size() || !FObjects[Index]) return;
    // Nothing may stay selected that is deleted.
    HGDIOBJ h = FObjects[Index];
    if (GetCurrentObject(FDc, OBJ_PEN) == h) SelectObject(FDc, GetStockObject(BLACK_PEN));
    if (GetCurrentObject(FDc, OBJ_BRUSH) == h) SelectObject(FDc, GetStockObject(WHITE_BRUSH));
    if (GetCurrentObject(FDc, OBJ_FONT) == h) SelectObject(FDc, GetStockObject(SYSTEM_FONT));
    DeleteObject(h);
    FObjects[Index] = nullptr;
  }
  HPEN Pen(UINT Style, int Width, COLORREF Color) const {
    // Cosmetic pens (width 0 or 1) stay one device pixel; others scale.
    const int w = Width <= 1 ? Width : std::max(1, MapLen(Width, true));
    return CreatePen(int(Style & 0xF), w, Color);
  }
  HFONT Font(LOGFONTW Lf) const {
    Lf.lfHeight = Lf.lfHeight < 0 ? -MapLen(-Lf.lfHeight, false) : MapLen(Lf.lfHeight, false);
    Lf.lfWidth = MapLen(Lf.lfWidth, true);
    Lf.lfFaceName[31] = 0;
    return CreateFontIndirectW(&Lf);
  }
  void Dib(int XDest, int YDest, int WDest, int HDest, int XSrc, int YSrc, int WSrc, int HSrc, const Bytes& R,
           size_t Bmi, size_t BmiLen, size_t BitsOff, size_t BitsLen, DWORD Rop) {
    if (!SaneDib(R, Bmi, BmiLen, BitsLen)) return;
    std::vector<BYTE> info(std::max(BmiLen, sizeof(BITMAPINFO)));
    std::memcpy(info.data(), R.P + Bmi, BmiLen);
    const POINT a = Map(XDest, YDest), b = Map(XDest + WDest, YDest + HDest);
    StretchDIBits(FDc, a.X, a.Y, b.X - a.X, b.Y - a.Y, XSrc, YSrc, WSrc, HSrc, R.P + BitsOff,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, Rop);
  }
  HDC Dc() const { return FDc; }

 private:
  double Scale(bool Horz) const {
    const double dev = Horz ? FDevX : FDevY;
    if (FMapMode != MM_ANISOTROPIC && FMapMode != MM_ISOTROPIC) return dev;
    return Horz ? dev * FViewExt.X / FWinExt.X : dev * FViewExt.Y / FWinExt.Y;
  }
  static int Clamp(double V) { return int(std::clamp(std::lround(V), -(1L << 27), 1L << 27)); }

  HDC FDc;
  double FDevX, FDevY;
  int FMapMode = MM_TEXT;
  POINT FWinOrg, FViewOrg, FWinExt{1, 1}, FViewExt{1, 1};
  std::vector<HGDIOBJ> FObjects;
};

// ---- EMF ----
enum : uint32_t {
  EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_EOF = 14, EMR_SETWINDOWEXTEX = 9, EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
  EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27, EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_LINETO = 54, EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87
};
constexpr size_t kEmfHeaderMin = 88;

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
  if (chars > Len / 2 || !R.Has(Off + offString, size_t(chars) * 2) || offString + size_t(chars) * 2 > Len) return;
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), R.P + Off + offString, size_t(chars) * 2);
  const POINT a = P.Map(R.I32(Off + 56), R.I32(Off + 60)), b = P.Map(R.I32(Off + 64), R.I32(Off + 68));
  const RECT clip(a.X, a.Y, b.X, b.Y);
  const UINT opts = options & (ETO_OPAQUE | ETO_CLIPPED);
  ExtTextOutW(P.Dc(), at.X, at.Y, opts, opts ? &clip : nullptr, text.c_str(), UINT(chars), nullptr);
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
    case EMR_SETBKMODE: SetBkMode(dc, R.I32(Off + 8)); break;
    case EMR_SETTEXTALIGN: SetTextAlign(dc, R.U32(Off + 8)); break;
    case EMR_SETTEXTCOLOR: SetTextColor(dc, R.U32(Off + 8)); break;
    case EMR_SETBKCOLOR: SetBkColor(dc, R.U32(Off + 8)); break;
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
    case EMR_RECTANGLE:
    case EMR_ELLIPSE: {
      // The system's rectangles include their right and bottom edges.
      const POINT a = pt(8), b = P.Map(R.I32(Off + 16) + 1, R.I32(Off + 20) + 1);
      if (Type == EMR_RECTANGLE) Rectangle(dc, a.X, a.Y, b.X, b.Y);
      else Ellipse(dc, a.X, a.Y, b.X, b.Y);
      break;
    }
    case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYGON16: case EMR_POLYLINE16: {
      const bool shorts = Type == EMR_POLYGON16 || Type == EMR_POLYLINE16;
      const auto pts = EmfPoints(P, R, Off, Len, shorts);
      if (pts.empty()) break;
      if (Type == EMR_POLYGON || Type == EMR_POLYGON16) Polygon(dc, pts.data(), int(pts.size()));
      else Polyline(dc, pts.data(), int(pts.size()));
      break;
    }
    case EMR_SAVEDC: SaveDC(dc); break;
    case EMR_RESTOREDC: RestoreDC(dc, R.I32(Off + 8)); break;
    case EMR_CREATEPEN:
      if (Len >= 28) P.Store(R.U32(Off + 8), P.Pen(R.U32(Off + 12), R.I32(Off + 16), R.U32(Off + 24)));
      break;
    case EMR_CREATEBRUSHINDIRECT:
      if (Len >= 24) {
        LOGBRUSH lb;
        lb.lbStyle = R.U32(Off + 12);
        lb.lbColor = R.U32(Off + 16);
        lb.lbHatch = R.U32(Off + 20);
        if (lb.lbStyle > BS_HATCHED) lb.lbStyle = BS_SOLID;  // no pattern bitmaps here
        P.Store(R.U32(Off + 8), CreateBrushIndirect(&lb));
      }
      break;
    case EMR_EXTCREATEFONTINDIRECTW:
      if (Len >= 12 + 92) {
        LOGFONTW lf;
        std::memcpy(&lf, R.P + Off + 12, std::min<size_t>(sizeof lf, 92));
        P.Store(R.U32(Off + 8), P.Font(lf));
      }
      break;
    case EMR_SELECTOBJECT: P.Select(R.U32(Off + 8)); break;
    case EMR_DELETEOBJECT: P.Release(R.U32(Off + 8)); break;
    case EMR_EXTTEXTOUTW: EmfText(P, R, Off, Len); break;
    case EMR_STRETCHDIBITS:
      if (Len >= 80) {
        const uint32_t offBmi = R.U32(Off + 48), cbBmi = R.U32(Off + 52), offBits = R.U32(Off + 56),
                       cbBits = R.U32(Off + 60);
        if (offBmi > Len || cbBmi > Len - offBmi || offBits > Len || cbBits > Len - offBits) break;
        P.Dib(R.I32(Off + 24), R.I32(Off + 28), R.I32(Off + 72), R.I32(Off + 76), R.I32(Off + 32), R.I32(Off + 36),
              R.I32(Off + 40), R.I32(Off + 44), R, Off + offBmi, cbBmi, Off + offBits, cbBits, R.U32(Off + 68));
      }
      break;
    default: break;  // records this layer does not draw are skipped
  }
}

// The parsed header of an EMF image; false when the bytes are no EMF.
bool ReadEmfHeader(const Bytes& R, ENHMETAHEADER& H, size_t& Total) {
  if (!R.Has(0, kEmfHeaderMin) || R.U32(0) != EMR_HEADER || R.U32(40) != ENHMETA_SIGNATURE) return false;
  const uint32_t nSize = R.U32(4), nBytes = R.U32(48);
  if (nSize < kEmfHeaderMin || nSize % 4 || nBytes < nSize || nBytes > R.N) return false;
  std::memcpy(&H, R.P, std::min<size_t>(sizeof H, nSize));
  if (nSize < sizeof H) std::memset(reinterpret_cast<BYTE*>(&H) + nSize, 0, sizeof H - nSize);
  // Our rectangles exclude their right and bottom edges.
  H.rclBounds.Right += 1, H.rclBounds.Bottom += 1, H.rclFrame.Right += 1, H.rclFrame.Bottom += 1;
  H.nSize = sizeof H;
  Total = nBytes;
  return true;
}

// A recording DC for a picture with the given frame (0.01 mm) on the screen.
HDC RecordingFor(const RECT& Frame, const std::u16string& Description) {
  return CreateEnhMetaFileW(nullptr, nullptr, &Frame, Description.empty() ? nullptr : Description.c_str());
}

std::u16string EmfDescription(const Bytes& R, const ENHMETAHEADER& H, size_t Total) {
  const uint64_t off = H.offDescription, n = H.nDescription;
  if (!n || off + n * 2 > Total || n > Total) return {};
  std::u16string d(size_t(n), u'\0');
  std::memcpy(d.data(), R.P + off, size_t(n) * 2);
  return d;
}

int ScreenDpi(int Index) {
  HDC s = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int v = s ? GetDeviceCaps(s, Index) : 96;
  if (s) DeleteDC(s);
  return v > 0 ? v : 96;
}

// ---- Writing: the picture as one bitmap of its frame ----
struct PictureRaster {
  int W = 0, H = 0;
  std::vector<BYTE> Bits;  // 24-bit rows, bottom-up, 4-byte aligned
  BITMAPINFOHEADER Info;
};

PictureRaster Rasterize(HENHMETAFILE Hemf) {
  PictureRaster r;
  EnhMetaObj* m = AsEnhMeta(Hemf);
  if (!m) return r;
  r.W = std::clamp(int(std::lround(m->FrameRight - m->FrameLeft)), 1, 8192);
  r.H = std::clamp(int(std::lround(m->FrameBottom - m->FrameTop)), 1, 8192);
  HDC dc = CreateImageDC(r.W, r.H);
  if (!dc) return PictureRaster{};
  RECT all(0, 0, r.W, r.H);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  PlayEnhMetaFile(dc, Hemf, &all);
  r.Info.biWidth = r.W;
  r.Info.biHeight = r.H;
  r.Info.biBitCount = 24;
  const size_t stride = ((size_t(r.W) * 24 + 31) / 32) * 4;
  r.Bits.resize(stride * size_t(r.H));
  r.Info.biSizeImage = DWORD(r.Bits.size());
  BITMAPINFO bmi;
  bmi.bmiHeader = r.Info;
  HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  GetDIBits(dc, bm, 0, UINT(r.H), r.Bits.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  return r;
}

std::vector<BYTE> MakeEmfBits(HENHMETAFILE Hemf) {
  EnhMetaObj* m = AsEnhMeta(Hemf);
  const PictureRaster r = Rasterize(Hemf);
  Out o;
  ENHMETAHEADER h = m->Header;
  // The system's header: 108 bytes, rectangles including their far edges.
  h.nSize = sizeof h;
  h.rclBounds = RECT(LONG(std::lround(m->FrameLeft)), LONG(std::lround(m->FrameTop)),
                     LONG(std::lround(m->FrameLeft)) + r.W - 1, LONG(std::lround(m->FrameTop)) + r.H - 1);
  h.rclFrame.Right -= 1, h.rclFrame.Bottom -= 1;
  h.nHandles = 1;
  h.nPalEntries = 0;
  h.nDescription = DWORD(m->Description.size());
  h.offDescription = m->Description.empty() ? 0 : DWORD(sizeof h);
  o.Put(h);
  o.Bytes(m->Description.data(), m->Description.size() * 2);
  o.Pad(4);
  o.PutAt(4, DWORD(o.B.size()));  // the header record holds the description
  // EMR_STRETCHDIBITS of the whole frame.
  const size_t rec = o.B.size();
  const DWORD bmiOff = 80, bmiLen = sizeof(BITMAPINFOHEADER), bitsOff = bmiOff + bmiLen;
  o.Put(DWORD(EMR_STRETCHDIBITS)), o.Put(DWORD(0));
  const LONG x = LONG(std::lround(m->FrameLeft)), y = LONG(std::lround(m->FrameTop));
  o.Put(RECT(x, y, x + r.W - 1, y + r.H - 1));
  o.Put(x), o.Put(y), o.Put(LONG(0)), o.Put(LONG(0)), o.Put(LONG(r.W)), o.Put(LONG(r.H));
  o.Put(bmiOff), o.Put(bmiLen), o.Put(bitsOff), o.Put(DWORD(r.Bits.size()));
  o.Put(DWORD(DIB_RGB_COLORS)), o.Put(DWORD(SRCCOPY)), o.Put(LONG(r.W)), o.Put(LONG(r.H));
  o.Put(r.Info);
  o.Bytes(r.Bits.data(), r.Bits.size());
  o.Pad(4);
  o.PutAt(rec + 4, DWORD(o.B.size() - rec));
  // EMR_EOF: no palette.
  o.Put(DWORD(EMR_EOF)), o.Put(DWORD(20)), o.Put(DWORD(0)), o.Put(DWORD(16)), o.Put(DWORD(20));
  o.PutAt(48, DWORD(o.B.size()));  // nBytes
  o.PutAt(52, DWORD(3));           // nRecords
  return std::move(o.B);
}

// ---- WMF ----
enum : uint16_t {
  META_EOF = 0x0000, META_SETBKCOLOR = 0x0201, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
  META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213,
  META_MOVETO = 0x0214, META_SAVEDC = 0x001E, META_RESTOREDC = 0x0127, META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_TEXTOUT = 0x0521,
  META_EXTTEXTOUT = 0x0A32, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_STRETCHDIB = 0x0F43
};

// The object a WMF creation record makes; null for a short record.
HGDIOBJ CreateWmfObject(const Player& P, const Bytes& R, size_t Off, size_t Len, uint16_t Fn) {
  auto w = [&](size_t i) { return R.I16(Off + 6 + 2 * i); };
  auto colour = [&](size_t i) { return COLORREF(R.U32(Off + 6 + 2 * i)); };
  const size_t words = (Len - 6) / 2;
  if (Fn == META_CREATEPENINDIRECT) return words >= 5 ? P.Pen(uint16_t(w(0)), w(1), colour(3)) : nullptr;
  if (Fn == META_CREATEBRUSHINDIRECT) {
    if (words < 4) return nullptr;
    LOGBRUSH lb;
    lb.lbStyle = uint16_t(w(0));
    lb.lbColor = colour(1);
    lb.lbHatch = uint16_t(w(3));
    if (lb.lbStyle > BS_HATCHED) lb.lbStyle = BS_SOLID;
    return CreateBrushIndirect(&lb);
  }
  if (words < 9) return nullptr;
  LOGFONTW lf;
  lf.lfHeight = w(0), lf.lfWidth = w(1), lf.lfEscapement = w(2), lf.lfOrientation = w(3), lf.lfWeight = w(4);
  const size_t b = Off + 16;
  lf.lfItalic = R.At<BYTE>(b), lf.lfUnderline = R.At<BYTE>(b + 1), lf.lfStrikeOut = R.At<BYTE>(b + 2);
  lf.lfCharSet = R.At<BYTE>(b + 3);
  for (size_t i = 0; i < 31 && b + 8 + i < Off + Len; ++i) {
    const BYTE ch = R.At<BYTE>(b + 8 + i);
    if (!ch) break;
    lf.lfFaceName[i] = char16_t(ch);
  }
  return P.Font(lf);
}

void PlayWmfRecord(Player& P, const Bytes& R, size_t Off, size_t Len, uint16_t Fn) {
  HDC dc = P.Dc();
  auto w = [&](size_t i) { return R.I16(Off + 6 + 2 * i); };  // the i-th parameter word
  auto colour = [&](size_t i) { return COLORREF(R.U32(Off + 6 + 2 * i)); };
  const size_t words = (Len - 6) / 2;
  switch (Fn) {
    case META_SETWINDOWORG: if (words >= 2) P.WinOrg(w(1), w(0)); break;
    case META_SETWINDOWEXT: if (words >= 2) P.WinExt(w(1), w(0)); break;
    case META_SETMAPMODE: if (words >= 1) P.SetMapMode(w(0)); break;
    case META_SETBKMODE: if (words >= 1) SetBkMode(dc, w(0)); break;
    case META_SETTEXTCOLOR: if (words >= 2) SetTextColor(dc, colour(0)); break;
    case META_SETBKCOLOR: if (words >= 2) SetBkColor(dc, colour(0)); break;
    case META_MOVETO:
    case META_LINETO:
      if (words >= 2) {
        const POINT p = P.Map(w(1), w(0));
        if (Fn == META_MOVETO) MoveToEx(dc, p.X, p.Y, nullptr);
        else LineTo(dc, p.X, p.Y);
      }
      break;
    case META_RECTANGLE:
    case META_ELLIPSE:
      if (words >= 4) {
        const POINT a = P.Map(w(3), w(2)), b = P.Map(w(1), w(0));
        if (Fn == META_RECTANGLE) Rectangle(dc, a.X, a.Y, b.X, b.Y);
        else Ellipse(dc, a.X, a.Y, b.X, b.Y);
      }
      break;
    case META_POLYGON:
    case META_POLYLINE: {
      if (words < 1) break;
      const int n = w(0);
      if (n <= 0 || size_t(n) * 2 > words - 1) break;
      std::vector<POINT> pts;
      for (int i = 0; i < n; ++i) pts.push_back(P.Map(w(1 + 2 * size_t(i)), w(2 + 2 * size_t(i))));
      if (Fn == META_POLYGON) Polygon(dc, pts.data(), n);
      else Polyline(dc, pts.data(), n);
      break;
    }
    case META_SAVEDC: SaveDC(dc); break;
    case META_RESTOREDC: if (words >= 1) RestoreDC(dc, w(0)); break;
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT: P.StoreFree(CreateWmfObject(P, R, Off, Len, Fn)); break;
    case META_SELECTOBJECT: if (words >= 1) P.Select(uint16_t(w(0))); break;
    case META_DELETEOBJECT: if (words >= 1) P.Release(uint16_t(w(0))); break;
    case META_TEXTOUT: {
      if (words < 1) break;
      const int n = w(0);
      const size_t strWords = (size_t(std::max(n, 0)) + 1) / 2;
      if (n <= 0 || words < 1 + strWords + 2) break;
      std::string text(reinterpret_cast<const char*>(R.P + Off + 8), size_t(n));
      const POINT p = P.Map(w(2 + strWords), w(1 + strWords));
      std::u16string t(text.begin(), text.end());
      ExtTextOutW(dc, p.X, p.Y, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
      break;
    }
    case META_EXTTEXTOUT: {
      if (words < 4) break;
      const POINT p = P.Map(w(1), w(0));
      const int n = w(2);
      const bool rect = (uint16_t(w(3)) & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
      const size_t str = 4 + (rect ? 4 : 0);
      if (n <= 0 || words < str + (size_t(n) + 1) / 2) break;
      std::string text(reinterpret_cast<const char*>(R.P + Off + 6 + 2 * str), size_t(n));
      std::u16string t(text.begin(), text.end());
      ExtTextOutW(dc, p.X, p.Y, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
      break;
    }
    case META_STRETCHDIB:
      if (words >= 11) {
        const DWORD rop = R.U32(Off + 6);
        const size_t bmi = Off + 28;
        const size_t rest = Len - 28;
        if (rest < sizeof(BITMAPINFOHEADER)) break;
        const BITMAPINFOHEADER h = R.At<BITMAPINFOHEADER>(bmi);
        const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << (h.biBitCount & 15))) : 0;
        const size_t head = size_t(h.biSize) + std::min<size_t>(colours, 256) * 4;
        if (head > rest) break;
        P.Dib(w(10), w(9), w(8), w(7), w(6), w(5), w(4), w(3), R, bmi, head, bmi + head, rest - head, rop);
      }
      break;
    default: break;
  }
}

}  // namespace

bool WriteEnhMetaFileBits(HENHMETAFILE hemf, LPCWSTR fileName) {
  const UINT n = GetEnhMetaFileBits(hemf, 0, nullptr);
  if (!n || !fileName) return false;
  std::vector<BYTE> bytes(n);
  GetEnhMetaFileBits(hemf, n, bytes.data());
  std::ofstream f(UnicodeToUtf8(fileName), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(n));
  return bool(f.flush());
}

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
  if (!data) return nullptr;
  const Bytes r{data, size};
  ENHMETAHEADER h;
  size_t total = 0;
  if (!ReadEmfHeader(r, h, total)) return nullptr;
  const std::u16string description = EmfDescription(r, h, total);
  HDC dc = RecordingFor(h.rclFrame, description);
  if (!dc) return nullptr;
  {
    // Logical units of the recording device to ours.
    const double mmx = h.szlMillimeters.cx > 0 && h.szlDevice.cx > 0 ? double(h.szlMillimeters.cx) / h.szlDevice.cx : 0;
    const double mmy = h.szlMillimeters.cy > 0 && h.szlDevice.cy > 0 ? double(h.szlMillimeters.cy) / h.szlDevice.cy : 0;
    const double dx = mmx > 0 ? mmx * ScreenDpi(LOGPIXELSX) / 25.4 : 1, dy = mmy > 0 ? mmy * ScreenDpi(LOGPIXELSY) / 25.4 : 1;
    Player p(dc, std::clamp(dx, 1e-3, 1e3), std::clamp(dy, 1e-3, 1e3));
    for (size_t off = r.U32(4); off + 8 <= total;) {
      const uint32_t type = r.U32(off), len = r.U32(off + 4);
      if (len < 8 || len % 4 || len > total - off) break;  // a record past the end ends the picture
      if (type == EMR_EOF) break;
      PlayEmfRecord(p, r, off, len, type);
      off += len;
    }
  }
  HENHMETAFILE m = CloseEnhMetaFile(dc);
  if (EnhMetaObj* o = AsEnhMeta(m)) {
    std::lock_guard g(Lock());
    h.nBytes = DWORD(total);
    o->Header = h;
    o->Description = description;
    o->Bits = std::make_shared<const std::vector<BYTE>>(data, data + total);
  }
  return m;
}

UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data) {
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return 0;
  if (!m->Bits) m->Bits = std::make_shared<const std::vector<BYTE>>(MakeEmfBits(hemf));
  const auto& b = *m->Bits;
  if (!data) return UINT(b.size());
  if (size < b.size()) return 0;
  std::memcpy(data, b.data(), b.size());
  return UINT(b.size());
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT count, LPWSTR data) {
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return UINT(-1);
  if (!data) return UINT(m->Description.size());
  const UINT n = std::min<UINT>(count, UINT(m->Description.size()));
  std::copy_n(m->Description.data(), n, data);
  return n;
}

UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hemf, UINT, PALETTEENTRY*) {
  // Pictures here are true-colour: none has a palette.
  return AsEnhMeta(hemf) ? 0 : UINT(-1);
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* pict) {
  if (!data) return nullptr;
  const Bytes r{data, size};
  // The 18-byte header: type 1 or 2, header of 9 words, the size in words.
  if (!r.Has(0, 18) || (r.U16(0) != 1 && r.U16(0) != 2) || r.U16(2) != 9) return nullptr;
  const uint64_t total = uint64_t(r.U32(6)) * 2;
  if (total < 18 || total > size) return nullptr;
  // The extents the records set give the size when the picture has none.
  int extX = 0, extY = 0;
  for (size_t off = 18; off + 6 <= total;) {
    const uint64_t len = uint64_t(r.U32(off)) * 2;
    if (len < 6 || len > total - off) break;
    if (r.U16(off + 4) == META_SETWINDOWEXT && len >= 10) extY = r.I16(off + 6), extX = r.I16(off + 8);
    if (r.U16(off + 4) == META_EOF) break;
    off += size_t(len);
  }
  const int dpx = ref ? GetDeviceCaps(ref, LOGPIXELSX) : ScreenDpi(LOGPIXELSX);
  const int dpy = ref ? GetDeviceCaps(ref, LOGPIXELSY) : ScreenDpi(LOGPIXELSY);
  RECT frame;
  if (pict && pict->mm == MM_ANISOTROPIC && pict->xExt > 0 && pict->yExt > 0) {
    frame = RECT(0, 0, pict->xExt, pict->yExt);
  } else {
    frame = RECT(0, 0, MulDiv(std::abs(extX), 2540, dpx > 0 ? dpx : 96), MulDiv(std::abs(extY), 2540, dpy > 0 ? dpy : 96));
  }
  if (frame.Right <= 0 || frame.Bottom <= 0) return nullptr;
  HDC dc = RecordingFor(frame, {});
  if (!dc) return nullptr;
  {
    // The records' window extent fills the frame (the player maps it).
    const double fx = frame.Right * ScreenDpi(LOGPIXELSX) / 2540.0, fy = frame.Bottom * ScreenDpi(LOGPIXELSY) / 2540.0;
    Player p(dc, 1, 1);
    p.SetMapMode(MM_ANISOTROPIC);
    p.WinExt(extX ? extX : int(std::lround(fx)), extY ? extY : int(std::lround(fy)));
    p.ViewExt(std::max(1, int(std::lround(fx))), std::max(1, int(std::lround(fy))));
    for (size_t off = 18; off + 6 <= total;) {
      const uint64_t len = uint64_t(r.U32(off)) * 2;
      if (len < 6 || len > total - off) break;
      const uint16_t fn = r.U16(off + 4);
      if (fn == META_EOF) break;
      if (fn == META_SETMAPMODE) {
        off += size_t(len);
        continue;  // the picture's own mapping stands
      }
      PlayWmfRecord(p, r, off, size_t(len), fn);
      off += size_t(len);
    }
  }
  return CloseEnhMetaFile(dc);
}

UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data, int, HDC) {
  if (!AsEnhMeta(hemf)) return 0;
  const PictureRaster ras = Rasterize(hemf);
  if (ras.Bits.empty()) return 0;
  Out o;
  o.Put(WORD(1)), o.Put(WORD(9)), o.Put(WORD(0x300)), o.Put(DWORD(0)), o.Put(WORD(0)), o.Put(DWORD(0)), o.Put(WORD(0));
  auto record = [&](WORD fn, std::initializer_list<int16_t> words) {
    o.Put(DWORD(3 + words.size())), o.Put(fn);
    for (int16_t v : words) o.Put(v);
  };
  record(META_SETWINDOWORG, {0, 0});
  record(META_SETWINDOWEXT, {int16_t(ras.H), int16_t(ras.W)});
  const size_t rec = o.B.size();
  o.Put(DWORD(0)), o.Put(WORD(META_STRETCHDIB));
  o.Put(DWORD(SRCCOPY)), o.Put(WORD(DIB_RGB_COLORS));
  for (int v : {ras.H, ras.W, 0, 0, ras.H, ras.W, 0, 0}) o.Put(int16_t(v));
  o.Put(ras.Info);
  o.Bytes(ras.Bits.data(), ras.Bits.size());
  o.Pad(2);
  o.PutAt(rec, DWORD((o.B.size() - rec) / 2));
  const DWORD biggest = DWORD((o.B.size() - rec) / 2);
  record(META_EOF, {});
  o.PutAt(6, DWORD(o.B.size() / 2));
  o.PutAt(12, biggest);
  if (!data) return UINT(o.B.size());
  if (size < o.B.size()) return 0;
  std::memcpy(data, o.B.data(), o.B.size());
  return UINT(o.B.size());
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName) {
  if (!fileName) return nullptr;
  std::ifstream f(UnicodeToUtf8(fileName), std::ios::binary);
  if (!f) return nullptr;
  f.seekg(0, std::ios::end);
  const std::streamoff n = f.tellg();
  if (n <= 0 || n > (1LL << 30)) return nullptr;
  f.seekg(0);
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  if (!f.read(reinterpret_cast<char*>(bytes.data()), n)) return nullptr;
  return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

}  // namespace plat
