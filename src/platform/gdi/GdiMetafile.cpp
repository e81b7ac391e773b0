// Enhanced metafiles: recording DCs that write EMF records, the metafile
// objects over those bytes, and playing them back onto any DC.

#include <algorithm>
#include <cmath>
#include <cstring>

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
  SetTextColor(hdc, 0);
  SetBkColor(hdc, 0xFFFFFF);
  SetBkMode(hdc, OPAQUE);
  SetROP2(hdc, R2_COPYPEN);
  SetPolyFillMode(hdc, ALTERNATE);
  SetTextAlign(hdc, 0);
  MoveToEx(hdc, 0, 0, nullptr);
  {
    const double sx = d.Width() / fw, sy = d.Height() / fh;
    Player p(hdc, PlayMapping{d.Left - m->FrameLeft * sx, d.Top - m->FrameTop * sy, sx, sy});
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    p.TakeBaseClip();
    const Bytes r{bits->data(), bits->size()};
    PlayEmfRecords(p, r, r.U32(4), std::min<size_t>(m->Header.nBytes, r.N));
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
