// Enhanced metafiles: recording DCs that write EMF records, the metafile
// objects over those bytes, and playing them back onto any DC.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/gdi/GdiCairo.h"
#include "platform/gdi/GdiMetafileCodec.h"

namespace plat::gdi {

EnhMetaObj::~EnhMetaObj() = default;

namespace {
constexpr double kHundredthMmPerInch = 2540.0;

int Dpi(int v) { return v > 0 ? v : 96; }

// The length of a description: two zero-terminated strings and a final zero.
DWORD DescriptionLength(LPCWSTR d) {
  if (!d || !d[0]) return 0;
  std::size_t n = 0;
  for (int strings = 0; strings < 2; ++strings) {
    while (d[n]) ++n;
    ++n;
    if (!d[n]) break;  // the second string is empty: the list ends here
  }
  return DWORD(n + 1);
}
}  // namespace

HENHMETAFILE NewEnhMeta(std::shared_ptr<const std::vector<BYTE>> Bits) {
  const Bytes r{Bits->data(), Bits->size()};
  auto* m = new EnhMetaObj;
  size_t total = 0;
  ReadEmfHeader(r, m->Header, total);
  const ENHMETAHEADER& h = m->Header;
  double px = 0, py = 0;
  EmfDeviceScale(h, px, py);
  m->FrameLeft = h.rclFrame.Left * px;
  m->FrameTop = h.rclFrame.Top * py;
  m->FrameRight = h.rclFrame.Right * px;
  m->FrameBottom = h.rclFrame.Bottom * py;
  const uint64_t off = h.offDescription, n = h.nDescription;
  if (n && n <= total && off <= total && off + n * 2 <= total) {
    m->Description.assign(size_t(n), u'\0');
    std::memcpy(m->Description.data(), r.P + off, size_t(n) * 2);
  }
  m->Bits = std::move(Bits);
  Register(m);
  return m;
}

}  // namespace plat::gdi

namespace plat {
using namespace gdi;

HDC CreateEnhMetaFileW(HDC refDC, LPCWSTR fileName, const RECT* frame, LPCWSTR description) {
  std::lock_guard g(Lock());
  HDC ref = refDC;
  HDC screen = nullptr;
  if (!ref) {
    screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ref = screen;
  } else if (!IsLiveDC(ref)) {
    return nullptr;
  }
  // The recording DC reports the reference device's capabilities.
  GdiDeviceInfo info;
  info.Technology = GetDeviceCaps(ref, TECHNOLOGY);
  info.LogPixelsX = GetDeviceCaps(ref, LOGPIXELSX);
  info.LogPixelsY = GetDeviceCaps(ref, LOGPIXELSY);
  info.HorzRes = GetDeviceCaps(ref, HORZRES);
  info.VertRes = GetDeviceCaps(ref, VERTRES);
  info.HorzSizeMM = GetDeviceCaps(ref, HORZSIZE);
  info.VertSizeMM = GetDeviceCaps(ref, VERTSIZE);
  info.PhysicalWidth = GetDeviceCaps(ref, PHYSICALWIDTH);
  info.PhysicalHeight = GetDeviceCaps(ref, PHYSICALHEIGHT);
  info.PhysicalOffsetX = GetDeviceCaps(ref, PHYSICALOFFSETX);
  info.PhysicalOffsetY = GetDeviceCaps(ref, PHYSICALOFFSETY);
  if (screen) DeleteDC(screen);

  // The DC draws nothing (its calls become records); the surface stands for
  // a vector target to the code that asks for one.
  cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  HDC dc = CreateSurfaceDC(rec, &info);
  cairo_surface_destroy(rec);  // the DC holds its own reference
  if (!dc) return nullptr;
  dc->Type = OBJ_ENHMETADC;
  StartMetaRecording(dc);
  if (fileName) dc->MetaFileName = fileName;
  if (frame) dc->MetaFrame = *frame;
  if (description) dc->MetaDescription.assign(description, DescriptionLength(description));
  return dc;
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc) {
  std::lock_guard g(Lock());
  if (!IsLiveDC(hdc) || hdc->Type != OBJ_ENHMETADC || !IsRecording(hdc)) return nullptr;
  const GdiDeviceInfo& in = hdc->Info;
  const double dpx = Dpi(in.LogPixelsX), dpy = Dpi(in.LogPixelsY);
  ENHMETAHEADER h;
  // The reference device: its pixels, and its size to the micrometre, so
  // that the frame maps back onto the pixels it was recorded in.
  h.szlDevice = SIZE(in.HorzRes > 0 ? in.HorzRes : int(dpx * 10), in.VertRes > 0 ? in.VertRes : int(dpy * 10));
  h.szlMillimeters = SIZE(int(std::lround(h.szlDevice.cx * 25.4 / dpx)), int(std::lround(h.szlDevice.cy * 25.4 / dpy)));
  h.szlMicrometers = SIZE(int(std::lround(h.szlDevice.cx * 25400 / dpx)), int(std::lround(h.szlDevice.cy * 25400 / dpy)));
  if (hdc->MetaFrame) h.rclFrame = *hdc->MetaFrame;
  // Without a frame the picture's frame is what was drawn; the bounds are
  // known only once the records are written, so the frame is set after.
  TRect ink;
  std::vector<BYTE> bytes = FinishMetaRecording(hdc, h, hdc->MetaDescription, &ink);
  if (!hdc->MetaFrame) {
    auto mm = [](int px, double dpi) { return LONG(std::lround(px * kHundredthMmPerInch / dpi)); };
    const RECT f(mm(ink.Left, dpx), mm(ink.Top, dpy), mm(ink.Right, dpx) - 1, mm(ink.Bottom, dpy) - 1);
    std::memcpy(bytes.data() + 24, &f, sizeof f);
  }
  const std::optional<UnicodeString> file = hdc->MetaFileName;
  DeleteDC(hdc);
  HENHMETAFILE m = NewEnhMeta(std::make_shared<const std::vector<BYTE>>(std::move(bytes)));
  if (file && !WriteEnhMetaFileBits(m, file->c_str())) {
    DeleteEnhMetaFile(m);
    return nullptr;
  }
  return m;
}

namespace {
// A shape that is not a plain box goes onto a vector target (a printed
// page) as the rows of its pixels: a chart of thousands of bars drawn in
// depth became millions of rectangles in the document, and writing them
// cost far more than drawing them. A picture of that many such shapes and
// few texts has its shapes painted into a layer of the target's own
// pixels, which goes onto the target as an image, pixel for pixel where the
// rows would have gone, before each text drawn over shapes and at the end.
// The texts stay text, in their place among the shapes. Other pictures
// (few shapes, or a text to every few, which would cut the layer into as
// many images) play as they are.
constexpr size_t kLayeredShapes = 4096;
constexpr size_t kShapesPerText = 4;
constexpr long long kMaxLayerPixels = 40LL << 20;  // 160 MB of layer at most

class ShapeLayer {
 public:
  // Nil when the target keeps the shapes as they are: a raster or a
  // recording, a picture of few shapes, a place too large for a layer.
  static std::unique_ptr<ShapeLayer> For(HDC Target, const Bytes& R, size_t Start, size_t Total) {
    cairo_surface_t* s = TargetSurface(Target);
    if (!s || IsRecording(Target) || cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    const EmfShapeCount n = CountEmfShapes(R, Start, Total);
    if (n.Outlined < kLayeredShapes || n.Texts > n.Outlined / kShapesPerText) return nullptr;
    Region vis = VisibleRegion(Target);
    const TRect box = vis.Box();
    if (box.IsEmpty() || (long long)box.Width() * box.Height() > kMaxLayerPixels) return nullptr;
    HDC dc = CreateImageDC(box.Width(), box.Height(), CAIRO_FORMAT_ARGB32);
    if (!dc) return nullptr;
    auto layer = std::unique_ptr<ShapeLayer>(new ShapeLayer(dc, box));
    Raster r = OpenRaster(TargetSurface(dc));
    if (!r.Ok()) return nullptr;
    for (int y = 0; y < r.Height; ++y) std::fill_n(r.Row(y), r.Width, 0u);  // nothing painted yet
    CloseRaster(r);
    // The target's clip, in the layer's pixels.
    vis.Offset(-box.Left, -box.Top);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    AsRegion(clip)->Rgn = std::move(vis);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    return layer;
  }
  ~ShapeLayer() { DeleteDC(FDc); }
  ShapeLayer(const ShapeLayer&) = delete;
  ShapeLayer& operator=(const ShapeLayer&) = delete;
  HDC Dc() const { return FDc; }
  const TRect& Box() const { return FBox; }
  // Puts what the layer holds within Part (all of it by default) onto
  // Target and clears it there.
  void Flush(HDC Target, TRect Part = TRect(0, 0, kDeviceLimit, kDeviceLimit)) {
    Raster r = OpenRaster(TargetSurface(FDc));
    if (!r.Ok()) return;
    Part = TRect(std::max(Part.Left, 0), std::max(Part.Top, 0), std::min(Part.Right, r.Width),
                 std::min(Part.Bottom, r.Height));
    if (Part.IsEmpty()) return;
    int top = r.Height, bottom = 0, left = r.Width, right = 0;
    FZeros.assign(std::size_t(Part.Width()), 0u);
    for (int y = Part.Top; y < Part.Bottom; ++y) {
      const Pixel* row = r.Row(y);
      if (std::memcmp(row + Part.Left, FZeros.data(), FZeros.size() * sizeof(Pixel)) == 0) continue;
      int x0 = Part.Left, x1 = Part.Right;
      while (x0 < x1 && !row[x0]) ++x0;
      if (x0 == x1) continue;
      while (!row[x1 - 1]) --x1;
      top = std::min(top, y), bottom = y + 1;
      left = std::min(left, x0), right = std::max(right, x1);
    }
    if (top >= bottom) return;
    const int w = right - left, h = bottom - top;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(img) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(img);
      return;
    }
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < h; ++y) {
      Pixel* from = r.Row(top + y) + left;
      std::memcpy(data + std::size_t(y) * stride, from, std::size_t(w) * sizeof(Pixel));
      std::fill_n(from, w, 0u);
    }
    cairo_surface_mark_dirty(img);
    CloseRaster(r);
    cairo_t* cr = BeginVector(Target, TargetSurface(Target));
    const double x = FBox.Left + left, y = FBox.Top + top;
    cairo_set_source_surface(cr, img, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    EndVector(Target, cr);
    cairo_surface_destroy(img);
  }

 private:
  ShapeLayer(HDC Dc, const TRect& Box) : FDc(Dc), FBox(Box) {}
  HDC FDc;
  TRect FBox;  // the layer's place on the target, device pixels
  std::vector<Pixel> FZeros;  // a row of nothing painted
};

// The state a picture starts from.
void PlayDefaults(HDC dc, int X, int Y) {
  SetTextColor(dc, 0);
  SetBkColor(dc, 0xFFFFFF);
  SetBkMode(dc, OPAQUE);
  SetROP2(dc, R2_COPYPEN);
  SetPolyFillMode(dc, ALTERNATE);
  SetTextAlign(dc, 0);
  MoveToEx(dc, X, Y, nullptr);
}

void SelectDefaultObjects(HDC dc) {
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}
}  // namespace

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rc) {
  PLAT_DC_OR(FALSE_);
  EnhMetaObj* m = AsEnhMeta(hemf);
  cairo_surface_t* s = TargetSurface(hdc);
  if (!m || !rc || !s || !m->Bits) return FALSE_;
  const double fw = m->FrameRight - m->FrameLeft, fh = m->FrameBottom - m->FrameTop;
  if (fw <= 0 || fh <= 0) return TRUE_;  // an empty picture
  const TRect d = ToDevice(hdc, *rc);  // not normalised: a reversed rectangle mirrors
  if (d.Width() == 0 || d.Height() == 0) return TRUE_;
  if (Region::Combine(Region(Normalized(d)), VisibleRegion(hdc), Region::And).IsEmpty()) return TRUE_;
  // The records run through this layer in the target's device pixels, from
  // the defaults, inside the picture's place and the target's clip; what
  // they leave behind is undone.
  const std::shared_ptr<const std::vector<BYTE>> bits = m->Bits;  // the handle may go while it plays
  const int saved = SaveDC(hdc);
  SetWindowOrgEx(hdc, 0, 0, nullptr);
  SetViewportOrgEx(hdc, 0, 0, nullptr);
  const TRect n = Normalized(d);
  IntersectClipRect(hdc, n.Left, n.Top, n.Right, n.Bottom);
  PlayDefaults(hdc, 0, 0);
  {
    const double sx = d.Width() / fw, sy = d.Height() / fh;
    const PlayMapping base{d.Left - m->FrameLeft * sx, d.Top - m->FrameTop * sy, sx, sy};
    const Bytes r{bits->data(), bits->size()};
    const size_t start = r.U32(4), total = std::min<size_t>(m->Header.nBytes, r.N);
    const std::unique_ptr<ShapeLayer> layer = ShapeLayer::For(hdc, r, start, total);
    Player p(hdc, base);
    SelectDefaultObjects(hdc);
    p.TakeBaseClip();
    if (!layer) {
      PlayEmfRecords(p, r, start, total);
    } else {
      const TRect& at = layer->Box();
      HDC ldc = layer->Dc();
      PlayDefaults(ldc, -at.Left, -at.Top);
      {
        Player lp(ldc, PlayMapping{base.Ox - at.Left, base.Oy - at.Top, sx, sy});
        SelectDefaultObjects(ldc);
        lp.TakeBaseClip();
        PlayEmfRecordsLayered(p, lp, r, start, total, [&](const TRect& Part) { layer->Flush(hdc, Part); });
      }
      layer->Flush(hdc);
    }
  }
  RestoreDC(hdc, saved);
  return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? TRUE_ : FALSE_;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hemf, LPCWSTR fileName) {
  if (fileName && !WriteEnhMetaFileBits(hemf, fileName)) return nullptr;
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return nullptr;
  auto* copy = new EnhMetaObj;
  copy->Header = m->Header;
  copy->FrameLeft = m->FrameLeft;
  copy->FrameTop = m->FrameTop;
  copy->FrameRight = m->FrameRight;
  copy->FrameBottom = m->FrameBottom;
  copy->Description = m->Description;
  copy->Bits = m->Bits;
  Register(copy);
  return copy;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return FALSE_;
  Destroy(m);
  return TRUE_;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT size, ENHMETAHEADER* header) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m) return 0;
  if (!header) return UINT(sizeof(ENHMETAHEADER));
  const UINT n = std::min<UINT>(size, UINT(sizeof(ENHMETAHEADER)));
  std::memcpy(header, &m->Header, n);
  return n;
}

}  // namespace plat
