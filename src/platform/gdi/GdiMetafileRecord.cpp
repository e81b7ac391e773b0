// Recording metafile DCs: drawing calls on them write EMF records in the
// recording device's pixels. Before each drawing record the state it
// depends on (colours, modes, pen, brush, font, clip) is written where it
// differs from what the records set last; objects live in four fixed slots.
// Paths stay paths, text stays text (DrawText's tab stops and "&"
// underline laid out here), and raster operations are kept for targets
// with pixels, so that a picture plays at any size as it was drawn.

#include <algorithm>
#include <cmath>

#include "platform/gdi/GdiMetafileCodec.h"

namespace plat::gdi {

namespace {
// Handle-table slots; slot 0 is the metafile itself.
enum : uint32_t { kPenSlot = 1, kBrushSlot = 2, kFontSlot = 3, kFillSlot = 4, kSlots = 5 };
constexpr uint32_t kStock = 0x80000000u;

struct PenKey {
  DWORD Style = PS_SOLID;
  int Width = 0;
  COLORREF Color = 0;
  bool Extended = false;  // ends, joins, hatch and dashes of its own: an extended pen record
  UINT BrushStyle = BS_SOLID;
  int Hatch = 0;
  std::vector<DWORD> Dashes;
  bool operator==(const PenKey&) const = default;
};
struct BrushKey {
  UINT Style = BS_SOLID;
  COLORREF Color = 0xFFFFFF;
  int Hatch = 0;
  // Pattern brushes: the tile's pixels in device pixels, the brush origin
  // applied, written as a device-independent pattern.
  int PatW = 0, PatH = 0;
  std::vector<Pixel> Pattern;
  bool operator==(const BrushKey&) const = default;
};

PenKey MakePen(DWORD Style, int Width, COLORREF Color) {
  PenKey k;
  k.Style = Style, k.Width = Width, k.Color = Color;
  return k;
}

BrushKey MakeBrush(UINT Style, COLORREF Color, int Hatch = 0) {
  BrushKey k;
  k.Style = Style, k.Color = Color, k.Hatch = Hatch;
  return k;
}

// The brush a paint source stands for; none for a null brush.
BrushKey KeyOf(const PaintSource& Src) {
  BrushKey k = MakeBrush(BS_SOLID, PixelToRgb(Src.Solid ? Src.Color : Src.Fg));
  if (Src.Solid || !Src.Brush) return k;
  const BrushObj* b = Src.Brush;
  if (b->Style == BS_HATCHED) {
    k.Style = BS_HATCHED;
    k.Hatch = b->Hatch;
    return k;
  }
  if (b->PatWidth <= 0 || b->PatHeight <= 0 || int64_t(b->PatWidth) * b->PatHeight > 65536) return k;
  k.Style = BS_DIBPATTERN;
  k.PatW = b->PatWidth, k.PatH = b->PatHeight;
  k.Pattern.resize(size_t(k.PatW) * k.PatH);
  for (int y = 0; y < k.PatH; ++y)
    for (int x = 0; x < k.PatW; ++x) {
      bool bit = false;
      const Pixel p = BrushPatternPixel(b, x - Src.Org.X, y - Src.Org.Y, bit);
      k.Pattern[size_t(y) * k.PatW + x] = b->PatMono ? (bit ? Src.Bg : Src.Fg) : p;
    }
  return k;
}

bool SameFont(const LOGFONTW& A, const LOGFONTW& B) { return std::memcmp(&A, &B, sizeof A) == 0; }
}  // namespace

struct MetaRecorder {
  Out O;
  uint32_t Records = 0;
  size_t Start = 0;  // of the record being written
  std::optional<TRect> Bounds;
  // What the records have set so far (the player's defaults at first).
  COLORREF Text = 0, Bk = 0xFFFFFF;
  int BkMode = OPAQUE, Rop2 = R2_COPYPEN, PolyFill = ALTERNATE;
  std::optional<PenKey> Pen = MakePen(PS_SOLID, 0, 0);  // none: not known (a fill chose its own)
  std::optional<BrushKey> Brush = MakeBrush(BS_SOLID, 0xFFFFFF, 0);
  std::optional<LOGFONTW> Font;  // none: the stock font
  std::optional<Region> Clip;
  std::optional<POINT> Cur;

  void Begin(uint32_t Type) {
    Start = O.B.size();
    O.Put(DWORD(Type)), O.Put(DWORD(0));
  }
  void End() {
    O.Pad(4);
    O.PutAt(Start + 4, DWORD(O.B.size() - Start));
    ++Records;
  }
  void Simple(uint32_t Type, std::initializer_list<int32_t> Values) {
    Begin(Type);
    for (int32_t v : Values) O.Put(v);
    End();
  }
  void Select(uint32_t Slot) { Simple(EMR_SELECTOBJECT, {int32_t(Slot)}); }
  // Frees a slot: its kind's stock object is selected first.
  void Free(uint32_t Slot, int Stock) {
    Select(kStock | uint32_t(Stock));
    Simple(EMR_DELETEOBJECT, {int32_t(Slot)});
  }
  void Box(const TRect& R) {  // a drawing record's bounds, inclusive
    O.Put(R.Left), O.Put(R.Top), O.Put(R.Right - 1), O.Put(R.Bottom - 1);
  }
  void RegionData(const Region& R) {
    std::vector<TRect> rects;
    R.ForEachRect([&](const TRect& r) { rects.push_back(r); });
    const TRect b = R.Box();
    O.Put(DWORD(32)), O.Put(DWORD(1)), O.Put(DWORD(rects.size())), O.Put(DWORD(rects.size() * 16));
    O.Put(b.Left), O.Put(b.Top), O.Put(b.Right), O.Put(b.Bottom);
    for (const TRect& r : rects) O.Put(r.Left), O.Put(r.Top), O.Put(r.Right), O.Put(r.Bottom);
  }
  // Adds what a record draws (device, exclusive) to the picture's bounds.
  void Ink(TRect R) {
    R = Normalized(R);
    if (Clip) {
      const TRect c = Clip->Box();
      R = TRect(std::max(R.Left, c.Left), std::max(R.Top, c.Top), std::min(R.Right, c.Right),
                std::min(R.Bottom, c.Bottom));
    }
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    if (!Bounds) Bounds = R;
    else
      Bounds = TRect(std::min(Bounds->Left, R.Left), std::min(Bounds->Top, R.Top), std::max(Bounds->Right, R.Right),
                     std::max(Bounds->Bottom, R.Bottom));
  }
};

namespace {
MetaRecorder& Rec(HDC dc) { return *dc->Meta; }

COLORREF Rgb(HDC dc, COLORREF c) { return PixelToRgb(ResolveColor(dc, c)); }

// Writes the DC state the next drawing record depends on.
enum SyncWhat : unsigned { kSyncPen = 1, kSyncBrush = 2, kSyncFont = 4, kSyncText = 8 };

// Writes the record that makes the brush in a slot.
void CreateBrush(MetaRecorder& m, uint32_t Slot, const BrushKey& k) {
  if (k.Style != BS_DIBPATTERN) {
    m.Begin(EMR_CREATEBRUSHINDIRECT);
    m.O.Put(DWORD(Slot)), m.O.Put(DWORD(k.Style)), m.O.Put(DWORD(k.Color)), m.O.Put(DWORD(k.Hatch));
    m.End();
    return;
  }
  const DWORD bmiLen = sizeof(BITMAPINFOHEADER), bitsLen = DWORD(k.Pattern.size() * 4);
  m.Begin(EMR_CREATEDIBPATTERNBRUSHPT);
  m.O.Put(DWORD(Slot)), m.O.Put(DWORD(DIB_RGB_COLORS)), m.O.Put(DWORD(32)), m.O.Put(bmiLen);
  m.O.Put(DWORD(32 + bmiLen)), m.O.Put(bitsLen);
  BITMAPINFOHEADER info;
  info.biWidth = k.PatW;
  info.biHeight = -k.PatH;  // top-down rows
  info.biBitCount = 32;
  info.biSizeImage = bitsLen;
  m.O.Put(info);
  for (Pixel p : k.Pattern) m.O.Put(DWORD(p & 0xFFFFFF));
  m.End();
}

void SyncClip(HDC dc, MetaRecorder& m) {
  const std::optional<Region>& clip = dc->St.Clip;
  if (clip == m.Clip) return;
  m.Begin(EMR_EXTSELECTCLIPRGN);
  if (!clip) {
    m.O.Put(DWORD(0)), m.O.Put(DWORD(kRgnCopy));
  } else {
    const size_t at = m.O.B.size();
    m.O.Put(DWORD(0)), m.O.Put(DWORD(kRgnCopy));
    m.RegionData(*clip);
    m.O.PutAt(at, DWORD(m.O.B.size() - at - 8));
  }
  m.End();
  m.Clip = clip;
}

void Sync(HDC dc, unsigned What) {
  MetaRecorder& m = Rec(dc);
  const DCState& st = dc->St;
  SyncClip(dc, m);
  if (st.Rop2 != m.Rop2) m.Simple(EMR_SETROP2, {m.Rop2 = st.Rop2});
  if (st.BkMode != m.BkMode) m.Simple(EMR_SETBKMODE, {m.BkMode = st.BkMode});
  const COLORREF bk = Rgb(dc, st.BkColor);
  if (bk != m.Bk) m.Simple(EMR_SETBKCOLOR, {int32_t(m.Bk = bk)});
  if ((What & kSyncText) && Rgb(dc, st.TextColor) != m.Text)
    m.Simple(EMR_SETTEXTCOLOR, {int32_t(m.Text = Rgb(dc, st.TextColor))});
  if ((What & kSyncBrush) && st.PolyFill != m.PolyFill) m.Simple(EMR_SETPOLYFILLMODE, {m.PolyFill = st.PolyFill});
  if (What & kSyncPen) {
    const PenObj* p = st.Pen;
    PenKey k = MakePen(PS_NULL, 0, 0);
    if (p) {
      k = MakePen(p->Style & (PS_STYLE_MASK | PS_TYPE_MASK), p->Width, Rgb(dc, p->IsDcPen ? st.DcPenColor : p->Color));
      if (p->Extended) {
        k.Style = p->Style;
        k.Extended = true;
        k.BrushStyle = p->BrushStyle;
        k.Hatch = int(p->Hatch);
        k.Dashes = p->UserStyle;
      }
    }
    if (m.Pen != k) {
      m.Free(kPenSlot, BLACK_PEN);
      if (k.Extended) {
        m.Begin(EMR_EXTCREATEPEN);
        m.O.Put(DWORD(kPenSlot)), m.O.Put(DWORD(0)), m.O.Put(DWORD(0)), m.O.Put(DWORD(0)), m.O.Put(DWORD(0));
        m.O.Put(DWORD(k.Style)), m.O.Put(DWORD(k.Width)), m.O.Put(DWORD(k.BrushStyle)), m.O.Put(DWORD(k.Color));
        m.O.Put(DWORD(k.Hatch)), m.O.Put(DWORD(k.Dashes.size()));
        for (DWORD d : k.Dashes) m.O.Put(d);
      } else {
        m.Begin(EMR_CREATEPEN);
        m.O.Put(DWORD(kPenSlot)), m.O.Put(DWORD(k.Style)), m.O.Put(int32_t(k.Width)), m.O.Put(int32_t(0));
        m.O.Put(DWORD(k.Color));
      }
      m.End();
      m.Select(kPenSlot);
      m.Pen = std::move(k);
    }
  }
  if (What & kSyncBrush) {
    BrushKey k = MakeBrush(BS_NULL, 0);
    if (const std::optional<PaintSource> src = st.Brush ? BrushSource(dc, st.Brush) : std::nullopt) k = KeyOf(*src);
    if (m.Brush != k) {
      m.Free(kBrushSlot, WHITE_BRUSH);
      CreateBrush(m, kBrushSlot, k);
      m.Select(kBrushSlot);
      m.Brush = std::move(k);
    }
  }
}

void SyncFont(HDC dc, const FontObj* f) {
  MetaRecorder& m = Rec(dc);
  if (m.Font && SameFont(*m.Font, f->Log)) return;
  m.Free(kFontSlot, SYSTEM_FONT);
  m.Begin(EMR_EXTCREATEFONTINDIRECTW);
  m.O.Put(DWORD(kFontSlot));
  m.O.Bytes(&f->Log, std::min<size_t>(sizeof(LOGFONTW), 92));
  for (size_t n = sizeof(LOGFONTW); n < 92; ++n) m.O.Put(BYTE(0));
  m.End();
  m.Select(kFontSlot);
  m.Font = f->Log;
}

TRect Union(const std::optional<TRect>& A, const TRect& B) {
  if (!A) return B;
  return TRect(std::min(A->Left, B.Left), std::min(A->Top, B.Top), std::max(A->Right, B.Right),
               std::max(A->Bottom, B.Bottom));
}

// The pixels a pen's line from A to B covers (device, exclusive): a cosmetic
// line leaves out its end point unless Closed, a wider pen spreads about it.
std::optional<TRect> LineInk(const PenObj* Pen, POINT A, POINT B, bool WithEnd) {
  if (!Pen || Pen->DashStyle() == PS_NULL) return std::nullopt;
  const int w = PenWidth(Pen);
  if (w > 1) {
    const TRect b = Normalized(TRect(A.X, A.Y, B.X, B.Y));
    return TRect(b.Left - w / 2, b.Top - w / 2, b.Right + (w + 1) / 2, b.Bottom + (w + 1) / 2);
  }
  const long long dx = (long long)B.X - A.X, dy = (long long)B.Y - A.Y;
  const long long major = std::max(std::llabs(dx), std::llabs(dy));
  if (major == 0) return WithEnd ? std::optional<TRect>(TRect(A.X, A.Y, A.X + 1, A.Y + 1)) : std::nullopt;
  POINT last = B;
  if (!WithEnd) {
    last = POINT(int(A.X + std::llround(double(dx) * (major - 1) / major)),
                 int(A.Y + std::llround(double(dy) * (major - 1) / major)));
  }
  const TRect b = Normalized(TRect(A.X, A.Y, last.X, last.Y));
  return TRect(b.Left, b.Top, b.Right + 1, b.Bottom + 1);
}

std::optional<TRect> PolyInk(const PenObj* Pen, const std::vector<POINT>& Pts, bool Closed) {
  std::optional<TRect> ink;
  const size_t n = Pts.size();
  for (size_t i = 0; i + 1 < n + (Closed ? 1 : 0); ++i) {
    const bool last = !Closed && i + 2 == n;
    if (auto one = LineInk(Pen, Pts[i], Pts[(i + 1) % n], !last)) ink = Union(ink, *one);
  }
  return ink;
}

TRect BoxOf(const std::vector<POINT>& Pts) {
  TRect b(Pts[0].X, Pts[0].Y, Pts[0].X, Pts[0].Y);
  for (const POINT& p : Pts)
    b = TRect(std::min(b.Left, p.X), std::min(b.Top, p.Y), std::max(b.Right, p.X), std::max(b.Bottom, p.Y));
  return TRect(b.Left, b.Top, b.Right + 1, b.Bottom + 1);
}

// The pixels of a closed shape filling Dev with the DC's pen and brush.
TRect ShapeInk(HDC dc, const TRect& Dev) {
  const PenObj* pen = dc->St.Pen;
  if (!pen || pen->DashStyle() == PS_NULL) return TRect(Dev.Left, Dev.Top, Dev.Right - 1, Dev.Bottom - 1);
  const int w = PenWidth(pen);
  if (w <= 1 || pen->DashStyle() == PS_INSIDEFRAME) return Dev;
  return TRect(Dev.Left - w / 2, Dev.Top - w / 2, Dev.Right + (w - 1) / 2, Dev.Bottom + (w - 1) / 2);
}
}  // namespace

void MetaLine(HDC dc, POINT From, POINT To) {
  Sync(dc, kSyncPen);
  MetaRecorder& m = Rec(dc);
  if (!m.Cur || m.Cur->X != From.X || m.Cur->Y != From.Y) m.Simple(EMR_MOVETOEX, {From.X, From.Y});
  m.Simple(EMR_LINETO, {To.X, To.Y});
  m.Cur = To;
  if (auto ink = LineInk(dc->St.Pen, From, To, false)) m.Ink(*ink);
}

void MetaPoly(HDC dc, const std::vector<POINT>& Pts, MetaPolyKind Kind) {
  if (Pts.empty()) return;
  Sync(dc, Kind == MetaPolyKind::Gon ? kSyncPen | kSyncBrush : kSyncPen);
  MetaRecorder& m = Rec(dc);
  size_t first = 0;
  uint32_t type = Kind == MetaPolyKind::Gon ? EMR_POLYGON : EMR_POLYLINE;
  if (Kind == MetaPolyKind::LineTo) {
    if (!m.Cur || m.Cur->X != Pts[0].X || m.Cur->Y != Pts[0].Y) m.Simple(EMR_MOVETOEX, {Pts[0].X, Pts[0].Y});
    first = 1;
    type = EMR_POLYLINETO;
    m.Cur = Pts.back();
  }
  if (first >= Pts.size()) return;
  const TRect box = BoxOf(Pts);
  m.Begin(type);
  m.Box(box);
  m.O.Put(DWORD(Pts.size() - first));
  for (size_t i = first; i < Pts.size(); ++i) m.O.Put(Pts[i].X), m.O.Put(Pts[i].Y);
  m.End();
  if (auto ink = PolyInk(dc->St.Pen, Pts, Kind == MetaPolyKind::Gon)) m.Ink(*ink);
  if (Kind == MetaPolyKind::Gon && dc->St.Brush && dc->St.Brush->Style != BS_NULL) m.Ink(box);
}

void MetaShape(HDC dc, const TRect& Dev, MetaShapeKind Kind, int CornerW, int CornerH) {
  Sync(dc, kSyncPen | kSyncBrush);
  MetaRecorder& m = Rec(dc);
  m.Begin(Kind == MetaShapeKind::Rectangle ? EMR_RECTANGLE : Kind == MetaShapeKind::Ellipse ? EMR_ELLIPSE : EMR_ROUNDRECT);
  m.Box(Dev);
  if (Kind == MetaShapeKind::RoundRect) m.O.Put(int32_t(CornerW)), m.O.Put(int32_t(CornerH));
  m.End();
  m.Ink(ShapeInk(dc, Dev));
}

void MetaFill(HDC dc, const Region& Area, const PaintSource& Src, int Rop2) {
  if (Area.IsEmpty()) return;
  // Copies of a colour, hatch or pattern are written as fills; operations
  // with the pixels below keep their operation, which a target with pixels
  // carries out when the picture plays (a vector target leaves them out, as
  // when drawn on directly).
  BrushKey k = KeyOf(Src);
  int rop = R2_COPYPEN;
  switch (Rop2) {
    case R2_COPYPEN: break;
    case R2_NOTCOPYPEN:
      k.Color = ~k.Color & 0xFFFFFF;
      for (Pixel& p : k.Pattern) p = ~p & 0xFFFFFF;
      break;
    case R2_BLACK: k = MakeBrush(BS_SOLID, 0, 0); break;
    case R2_WHITE: k = MakeBrush(BS_SOLID, 0xFFFFFF, 0); break;
    case R2_NOP: return;
    default:
      if (Rop2 < R2_BLACK || Rop2 > R2_WHITE) return;
      rop = Rop2;
  }
  Sync(dc, 0);
  MetaRecorder& m = Rec(dc);
  if (rop != m.Rop2) m.Simple(EMR_SETROP2, {m.Rop2 = rop});
  if (k.Style == BS_HATCHED) {
    // The hatch's gaps: the background colour, or nothing when transparent.
    const int mode = Src.TransparentBg ? TRANSPARENT : OPAQUE;
    if (mode != m.BkMode) m.Simple(EMR_SETBKMODE, {m.BkMode = mode});
    const COLORREF bg = PixelToRgb(Src.Bg);
    if (bg != m.Bk) m.Simple(EMR_SETBKCOLOR, {int32_t(m.Bk = bg)});
  }
  // Each rectangle of the area as a shape without a pen, which every reader
  // draws.
  m.Free(kFillSlot, WHITE_BRUSH);
  CreateBrush(m, kFillSlot, k);
  m.Select(kFillSlot);
  m.Select(kStock | NULL_PEN);
  m.Pen.reset();
  m.Brush.reset();
  Area.ForEachRect([&](const TRect& r) {
    // A polygon fills the pixels whose centres it holds: exactly the
    // rectangle, at any scale.
    m.Begin(EMR_POLYGON);
    m.Box(r);
    m.O.Put(DWORD(4));
    for (POINT p : {POINT(r.Left, r.Top), POINT(r.Right, r.Top), POINT(r.Right, r.Bottom), POINT(r.Left, r.Bottom)})
      m.O.Put(p.X), m.O.Put(p.Y);
    m.End();
  });
  m.Ink(Area.Box());
}

void MetaPath(HDC dc, MetaPathKind Kind) {
  std::vector<const PathFigure*> figures;
  for (const PathFigure& f : dc->Path)
    if (f.Pts.size() >= 2) figures.push_back(&f);
  if (figures.empty()) return;
  const bool fill = Kind != MetaPathKind::Stroke, stroke = Kind != MetaPathKind::Fill;
  Sync(dc, (fill ? unsigned(kSyncBrush) : 0u) | (stroke ? unsigned(kSyncPen) : 0u));
  MetaRecorder& m = Rec(dc);
  // The figures between the path's brackets, closed ones as polygons.
  m.Simple(EMR_BEGINPATH, {});
  std::optional<TRect> box, ink;
  for (const PathFigure* f : figures) {
    const TRect b = BoxOf(f->Pts);
    m.Begin(f->Closed ? EMR_POLYGON : EMR_POLYLINE);
    m.Box(b);
    m.O.Put(DWORD(f->Pts.size()));
    for (const POINT& p : f->Pts) m.O.Put(p.X), m.O.Put(p.Y);
    m.End();
    box = Union(box, b);
    if (stroke)
      if (auto one = PolyInk(dc->St.Pen, f->Pts, f->Closed || fill)) ink = Union(ink, *one);
  }
  m.Simple(EMR_ENDPATH, {});
  m.Begin(Kind == MetaPathKind::Fill ? EMR_FILLPATH : Kind == MetaPathKind::Stroke ? EMR_STROKEPATH : EMR_STROKEANDFILLPATH);
  m.Box(*box);
  m.End();
  m.Cur.reset();  // the figures moved the position
  if (ink) m.Ink(*ink);
  if (fill && dc->St.Brush && dc->St.Brush->Style != BS_NULL) m.Ink(*box);
}

void MetaText(HDC dc, const FontObj* F, std::u16string_view Text, POINT TopLeft, int Width, const Region& Clip,
              const int* Dx, const TRect* Ink) {
  if (Text.empty() || Text.size() > (1u << 24)) return;
  Sync(dc, kSyncText);
  SyncFont(dc, F);
  MetaRecorder& m = Rec(dc);
  // The text's own clip, where it is narrower than the DC's.
  const TRect vis = VisibleRegion(dc).Box(), clip = Clip.Box();
  const bool clipped = clip != vis;
  const UINT options = clipped ? UINT(ETO_CLIPPED) : 0u;
  const TRect cell(TopLeft.X, TopLeft.Y, TopLeft.X + std::max(Width, 1), TopLeft.Y + std::max(F->Tm.tmHeight, 1));
  const size_t n = Text.size();
  const DWORD offString = 76, offDx = DWORD(offString + ((n * 2 + 3) & ~size_t(3)));
  m.Begin(EMR_EXTTEXTOUTW);
  m.Box(cell);
  m.O.Put(DWORD(1)), m.O.Put(1.0f), m.O.Put(1.0f);  // compatible graphics mode, no scaling
  m.O.Put(int32_t(TopLeft.X)), m.O.Put(int32_t(TopLeft.Y)), m.O.Put(DWORD(n)), m.O.Put(offString), m.O.Put(DWORD(options));
  const TRect r = clipped ? clip : TRect();
  m.O.Put(r.Left), m.O.Put(r.Top), m.O.Put(r.Right), m.O.Put(r.Bottom);
  m.O.Put(DWORD(Dx ? offDx : 0));
  m.O.Bytes(Text.data(), n * 2);
  m.O.Pad(4);
  if (Dx)
    for (size_t i = 0; i < n; ++i) m.O.Put(int32_t(Dx[i]));
  m.End();
  const TRect ink = Ink ? *Ink : cell;
  m.Ink(clipped ? TRect(std::max(ink.Left, clip.Left), std::max(ink.Top, clip.Top), std::min(ink.Right, clip.Right),
                        std::min(ink.Bottom, clip.Bottom))
                : ink);
}

void MetaBitmap(HDC dc, double Dx, double Dy, double Dw, double Dh, const MetaImage& Src) {
  if (Src.W <= 0 || Src.H <= 0 || int64_t(Src.W) * Src.H > kMaxBitmapPixels) return;
  // An operation with the pattern plays with the brush selected then.
  const unsigned code = (Src.Rop >> 16) & 0xFF;
  Sync(dc, ((code >> 4) & 0x0F) != (code & 0x0F) ? unsigned(kSyncBrush) : 0u);
  MetaRecorder& m = Rec(dc);
  const int x = ClampDevice(std::llround(Dx)), y = ClampDevice(std::llround(Dy));
  const int w = ClampDevice(std::llround(Dx + Dw)) - x, h = ClampDevice(std::llround(Dy + Dh)) - y;
  const DWORD bmiLen = sizeof(BITMAPINFOHEADER), bitsLen = DWORD(size_t(Src.W) * Src.H * 4);
  m.Begin(EMR_STRETCHDIBITS);
  m.Box(Normalized(TRect(x, y, x + w, y + h)));
  m.O.Put(int32_t(x)), m.O.Put(int32_t(y));
  m.O.Put(int32_t(std::lround(Src.Sx))), m.O.Put(int32_t(std::lround(Src.Sy)));
  m.O.Put(int32_t(std::lround(Src.Sw))), m.O.Put(int32_t(std::lround(Src.Sh)));
  m.O.Put(DWORD(80)), m.O.Put(bmiLen), m.O.Put(DWORD(80 + bmiLen)), m.O.Put(bitsLen);
  m.O.Put(DWORD(DIB_RGB_COLORS)), m.O.Put(DWORD(Src.Rop)), m.O.Put(int32_t(w)), m.O.Put(int32_t(h));
  BITMAPINFOHEADER info;
  info.biWidth = Src.W;
  info.biHeight = -Src.H;  // top-down rows
  info.biBitCount = 32;
  info.biSizeImage = bitsLen;
  m.O.Put(info);
  for (int row = 0; row < Src.H; ++row)
    for (int col = 0; col < Src.W; ++col) {
      const size_t i = size_t(row) * Src.W + col;
      // Missing source pixels are white, as on other vector targets.
      m.O.Put(DWORD(Src.Valid[i] ? (Src.Px[i] & 0xFFFFFF) : 0xFFFFFF));
    }
  m.End();
  m.Ink(Normalized(TRect(x, y, x + w, y + h)));
}

void StartMetaRecording(HDC dc) { dc->Meta = std::make_shared<MetaRecorder>(); }

std::vector<BYTE> FinishMetaRecording(HDC dc, const ENHMETAHEADER& Header, const std::u16string& Description,
                                      TRect* Bounds) {
  MetaRecorder& m = Rec(dc);
  if (Bounds) *Bounds = m.Bounds.value_or(TRect());
  Out o;
  ENHMETAHEADER h = Header;
  // The file's rectangles include their right and bottom edges; no drawing
  // is written as the empty box (0, 0, -1, -1).
  h.rclBounds = m.Bounds ? RECT(m.Bounds->Left, m.Bounds->Top, m.Bounds->Right - 1, m.Bounds->Bottom - 1)
                         : RECT(0, 0, -1, -1);
  h.rclFrame.Right -= 1, h.rclFrame.Bottom -= 1;
  h.nSize = sizeof h;
  h.nHandles = kSlots;
  h.nPalEntries = 0;
  h.nDescription = DWORD(Description.size());
  h.offDescription = Description.empty() ? 0 : DWORD(sizeof h);
  o.Put(h);
  o.Bytes(Description.data(), Description.size() * 2);
  o.Pad(4);
  o.PutAt(4, DWORD(o.B.size()));  // the header record holds the description
  o.Bytes(m.O.B.data(), m.O.B.size());
  o.Put(DWORD(EMR_EOF)), o.Put(DWORD(20)), o.Put(DWORD(0)), o.Put(DWORD(16)), o.Put(DWORD(20));
  o.PutAt(48, DWORD(o.B.size()));       // nBytes
  o.PutAt(52, DWORD(m.Records + 2));    // nRecords: the header and EOF too
  dc->Meta.reset();
  return std::move(o.B);
}

}  // namespace plat::gdi
