// Metafile bytes (untrusted): EMF images checked and kept as they are, WMF
// records converted by playing them through this layer onto a recording DC,
// the file forms, descriptions and palettes, and WMF images written.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/gdi/GdiMetafileCodec.h"

namespace plat::gdi {

namespace {

// A recording DC for a picture with the given frame (0.01 mm) on the screen.
HDC RecordingFor(const RECT& Frame, const std::u16string& Description) {
  // The null file name keeps the recording in memory. The caller owns the DC and ends it with
  // CloseEnhMetaFile, which gives the picture. An empty description is passed as null, as if none
  // were given.
  return CreateEnhMetaFileW(nullptr, nullptr, &Frame, Description.empty() ? nullptr : Description.c_str());
}

// The pixels per inch are asked from a display DC opened for this one question. With no display,
// or an answer of zero or less, 96 stands in, so callers can scale by the result without checking
// it.
int ScreenDpi(int Index) {
  HDC s = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int v = s ? GetDeviceCaps(s, Index) : 96;
  if (s) DeleteDC(s);
  return v > 0 ? v : 96;
}

// The character set of the font selected into a DC.
BYTE FontCharset(HDC Dc) {
  LOGFONTW lf;
  HGDIOBJ f = GetCurrentObject(Dc, OBJ_FONT);
  // The set counts only when GetObjectW fills the whole structure. Otherwise lf is not read and
  // the text is taken as ANSI.
  return f && GetObjectW(f, sizeof lf, &lf) == int(sizeof lf) ? lf.lfCharSet : BYTE(ANSI_CHARSET);
}

// ---- WMF ----
enum : uint16_t {
  META_EOF = 0x0000, META_SETBKCOLOR = 0x0201, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
  META_SETTEXTCOLOR = 0x0209, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_LINETO = 0x0213,
  META_MOVETO = 0x0214, META_SAVEDC = 0x001E, META_RESTOREDC = 0x0127, META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTTEXTOUT = 0x0A32, META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_STRETCHDIB = 0x0F43, META_SETROP2 = 0x0104, META_SETPOLYFILLMODE = 0x0106, META_SETTEXTALIGN = 0x012E,
  META_ROUNDRECT = 0x061C, META_INTERSECTCLIPRECT = 0x0416, META_EXCLUDECLIPRECT = 0x0415
};

// The object a WMF creation record makes; null for a short record.
HGDIOBJ CreateWmfObject(const Player& P, const Bytes& R, size_t Off, size_t Len, uint16_t Fn) {
  // Parameters start after the 6 header bytes (a 32-bit size in words and the 16-bit function). A
  // read past the end of the bytes gives 0, but one past this record would take the next record's
  // data, hence the word counts checked below.
  auto w = [&](size_t i) { return R.I16(Off + 6 + 2 * i); };
  auto colour = [&](size_t i) { return COLORREF(R.U32(Off + 6 + 2 * i)); };
  // Len is at least 6 here, because the playing loop ends at a shorter record. The subtraction
  // would wrap otherwise.
  const size_t words = (Len - 6) / 2;
  // Five words: the style, the width as a point (only its first word is used) and the colour in
  // words 3 and 4. The pen is made in target pixels, so it takes the mapping in force when the
  // record plays.
  if (Fn == META_CREATEPENINDIRECT) return words >= 5 ? P.Pen(uint16_t(w(0)), w(1), colour(3)) : nullptr;
  if (Fn == META_CREATEBRUSHINDIRECT) {
    if (words < 4) return nullptr;
    LOGBRUSH lb;
    lb.lbStyle = uint16_t(w(0));
    lb.lbColor = colour(1);
    lb.lbHatch = uint16_t(w(3));
    // Styles past BS_HATCHED need a bitmap, which this record does not carry, so they are painted
    // as a solid brush of the record's colour.
    if (lb.lbStyle > BS_HATCHED) lb.lbStyle = BS_SOLID;
    return CreateBrushIndirect(&lb);
  }
  // What is left is a font: five words of measures and eight single bytes, 18 bytes or 9 words
  // before the face name. The name may be cut short or absent.
  if (words < 9) return nullptr;
  LOGFONTW lf;
  lf.lfHeight = w(0), lf.lfWidth = w(1), lf.lfEscapement = w(2), lf.lfOrientation = w(3), lf.lfWeight = w(4);
  const size_t b = Off + 16;
  lf.lfItalic = R.At<BYTE>(b), lf.lfUnderline = R.At<BYTE>(b + 1), lf.lfStrikeOut = R.At<BYTE>(b + 2);
  lf.lfCharSet = R.At<BYTE>(b + 3);
  // The name ends at a zero byte, at the record's end or after 31 characters, which leaves the
  // last place for the terminator that Player::Font sets.
  for (size_t i = 0; i < 31 && b + 8 + i < Off + Len; ++i) {
    const BYTE ch = R.At<BYTE>(b + 8 + i);
    if (!ch) break;
    lf.lfFaceName[i] = char16_t(ch);
  }
  return P.Font(lf);
}

// Runs one record on the player's DC. Most parameters are stored last first, so y comes before x
// and a box reads bottom, right, top, left; point lists and the text rectangle are the exceptions.
// Points go through P.Map, since the DC itself gets target pixels. A record with too few words for
// its case is skipped, and so is an unknown function.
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
    case META_SETROP2: if (words >= 1) SetROP2(dc, w(0)); break;
    case META_SETPOLYFILLMODE: if (words >= 1) SetPolyFillMode(dc, w(0)); break;
    case META_SETTEXTALIGN: if (words >= 1) SetTextAlign(dc, uint16_t(w(0))); break;
    case META_ROUNDRECT:
      if (words >= 6) {
        const POINT a = P.Map(w(5), w(4)), b = P.Map(w(3), w(2));
        RoundRect(dc, a.X, a.Y, b.X, b.Y, P.MapLen(w(1), true), P.MapLen(w(0), false));
      }
      break;
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT:
      if (words >= 4) {
        const POINT a = P.Map(w(3), w(2)), b = P.Map(w(1), w(0));
        // The mapping can mirror an axis when the window and viewport extents differ in sign, so
        // the corners are put in order before they clip.
        const TRect r = Normalized(TRect(a.X, a.Y, b.X, b.Y));
        if (Fn == META_INTERSECTCLIPRECT) IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
        else ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
      }
      break;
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
      // The count comes from the file and is held against the words present: 3 points need 6 words
      // after the count, so 7 in all.
      if (n <= 0 || size_t(n) * 2 > words - 1) break;
      std::vector<POINT> pts;
      // Here x comes before y, unlike in the single-point records.
      for (int i = 0; i < n; ++i) pts.push_back(P.Map(w(1 + 2 * size_t(i)), w(2 + 2 * size_t(i))));
      if (Fn == META_POLYGON) Polygon(dc, pts.data(), n);
      else Polyline(dc, pts.data(), n);
      break;
    }
    case META_POLYPOLYGON: {
      // Polygons filled as one (a hole where they overlap, by the fill
      // mode) and outlined: a path of them, filled and stroked.
      if (words < 1) break;
      const int polys = w(0);
      if (polys <= 0 || size_t(polys) > words - 1) break;
      size_t total = 0;
      // Negative counts are taken as 0 here and in the drawing loop below, so both agree on how
      // many points there are.
      for (int i = 0; i < polys; ++i) total += size_t(std::max(0, int(w(1 + size_t(i)))));
      // The points of all polygons follow the list of counts. With 2 polygons of 4 and 3 points,
      // they start at word 3 and take 14 words, so the record needs 17. This is checked before
      // BeginPath, so no early exit leaves a path open on the DC.
      const size_t at = 1 + size_t(polys);
      if (total * 2 > words - at) break;
      BeginPath(dc);
      size_t k = 0;
      for (int i = 0; i < polys; ++i) {
        const int n = std::max(0, int(w(1 + size_t(i))));
        std::vector<POINT> pts;
        // k runs on across the polygons. A polygon of one point is not drawn, but its point is
        // still consumed, so the next one starts at the right place.
        for (int j = 0; j < n; ++j, ++k) pts.push_back(P.Map(w(at + 2 * k), w(at + 2 * k + 1)));
        if (n >= 2) Polygon(dc, pts.data(), n);
      }
      EndPath(dc);
      StrokeAndFillPath(dc);
      break;
    }
    case META_SAVEDC: P.SaveState(); break;
    // The word stays signed: -1 means the latest save. RestoreState ignores zero, positive numbers
    // and more levels than the picture saved.
    case META_RESTOREDC: if (words >= 1) P.RestoreState(w(0)); break;
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    // The record names no slot. The object gets the lowest free one, and later records count on
    // that number, so creations and deletions must be played in file order.
    case META_CREATEFONTINDIRECT: P.StoreFree(CreateWmfObject(P, R, Off, Len, Fn)); break;
    // The cast keeps the index within 16 bits. Sign-extended, 0x8001 would become 0xFFFF8001,
    // whose top bit makes Player::Select take it for a stock object.
    case META_SELECTOBJECT: if (words >= 1) P.Select(uint16_t(w(0))); break;
    case META_DELETEOBJECT: if (words >= 1) P.Release(uint16_t(w(0))); break;
    case META_TEXTOUT: {
      if (words < 1) break;
      const int n = w(0);
      // The bytes are padded to whole words and the position follows them. For 5 bytes the text
      // takes 3 words, y is word 4, x is word 5, and the record needs 6 words.
      const size_t strWords = (size_t(std::max(n, 0)) + 1) / 2;
      if (n <= 0 || words < 1 + strWords + 2) break;
      const POINT p = P.Map(w(2 + strWords), w(1 + strWords));
      std::vector<INT> none;
      const std::u16string t = WmfTextOf(R.P + Off + 8, size_t(n), FontCharset(dc), none);
      ExtTextOutW(dc, p.X, p.Y, 0, nullptr, t.c_str(), UINT(t.size()), nullptr);
      break;
    }
    case META_EXTTEXTOUT: {
      if (words < 4) break;
      const POINT p = P.Map(w(1), w(0));
      const int n = w(2);
      const UINT options = uint16_t(w(3)) & (ETO_OPAQUE | ETO_CLIPPED);
      // With either option set, a rectangle of four words stands between the options and the text,
      // which moves the text from word 4 to word 8.
      const size_t str = 4 + (options ? 4 : 0);
      if (n <= 0 || words < str + (size_t(n) + 1) / 2) break;
      RECT clip;
      if (options) {
        const POINT a = P.Map(w(4), w(5)), b = P.Map(w(6), w(7));
        clip = RECT(a.X, a.Y, b.X, b.Y);
      }
      // The advances follow the text, one a byte, when the record holds
      // them; the bytes are in the code page of the font's character set.
      std::vector<INT> dx;
      const size_t dxAt = str + (size_t(n) + 1) / 2;
      // The advances are optional. For 5 bytes without a rectangle the text fills words 4 to 6 and
      // the advances start at word 7, so they are read only if there are at least 12 words.
      if (words >= dxAt + size_t(n))
        for (int i = 0; i < n; ++i) dx.push_back(w(dxAt + size_t(i)));
      const std::u16string t = WmfTextOf(R.P + Off + 6 + 2 * str, size_t(n), FontCharset(dc), dx);
      double exact = 0;
      int placed = 0;
      for (INT& d : dx) {
        // Each advance is the rounded running total less what is already placed, so rounding
        // errors do not add up along the line. At scale 1.5, advances of 5, 5, 5 become 8, 7, 8,
        // which sum to 23 for an exact 22.5. The clamp keeps the conversion to int in range.
        exact += d * P.ScaleOf(true);
        d = int(std::clamp(std::round(exact), -1e9, 1e9)) - placed;
        placed += d;
      }
      ExtTextOutW(dc, p.X, p.Y, options, options ? &clip : nullptr, t.c_str(), UINT(t.size()),
                  dx.empty() ? nullptr : dx.data());
      break;
    }
    case META_STRETCHDIB:
      if (words >= 11) {
        const DWORD rop = R.U32(Off + 6);
        // The bitmap header follows 11 parameter words: 6 + 22 = 28 bytes. The word count checked
        // above also keeps Len - 28 from wrapping.
        const size_t bmi = Off + 28;
        const size_t rest = Len - 28;
        if (rest < sizeof(BITMAPINFOHEADER)) break;
        const BITMAPINFOHEADER h = R.At<BITMAPINFOHEADER>(bmi);
        const size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << (h.biBitCount & 15))) : 0;
        // The pixels are taken to start right after the colour table. An 8-bit bitmap with a
        // 40-byte header and no colour count given has 256 colours, so they start 1064 bytes in.
        // Player::Dib runs SaneDib on the result before it draws.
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
  // Data may still sit in the stream's buffer after write, so success is told only after the
  // flush. An earlier failure to open or write shows here too.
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
  // The records are kept as they are and checked as they play.
  std::lock_guard g(Lock());
  // Only the bytes the header claims are copied, so anything after them is dropped. ReadEmfHeader
  // has made sure that total is not above size.
  return NewEnhMeta(std::make_shared<const std::vector<BYTE>>(data, data + total));
}

// With null data this gives the size needed. A buffer that is too small gets nothing and the
// result is 0, never a partial picture.
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m || !m->Bits) return 0;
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
  // Unlike the picture's bytes, a description is cut to the room given. No terminator is added
  // beyond the stored characters.
  const UINT n = std::min<UINT>(count, UINT(m->Description.size()));
  std::copy_n(m->Description.data(), n, data);
  return n;
}

UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hemf, UINT count, PALETTEENTRY* entries) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m || !m->Bits) return UINT(-1);
  // The end record: the last record within the picture's bytes.
  const Bytes r{m->Bits->data(), std::min<size_t>(m->Bits->size(), m->Header.nBytes)};
  size_t eof = 0;
  for (size_t off = r.U32(4); off + 8 <= r.N;) {
    const uint32_t type = r.U32(off), len = r.U32(off + 4);
    // A length below 8 could keep the walk from moving on, and one past the end would leave the
    // buffer. Either ends the search with no end record found.
    if (len < 8 || len % 4 || len > r.N - off) break;
    if (type == EMR_EOF) {
      eof = off;
      break;
    }
    off += len;
  }
  if (!eof) return 0;
  const uint32_t len = r.U32(eof + 4), n = r.U32(eof + 8), at = r.U32(eof + 12);
  // The offset counts from the start of the end record, whose four leading fields take 16 bytes.
  // Sixteen entries at offset 16 need a record of at least 80 bytes. Testing at > len first keeps
  // len - at from wrapping.
  if (n == 0 || n > 65536 || at < 16 || at > len || size_t(n) * 4 > len - at) return 0;
  if (!entries) return n;
  const UINT copied = std::min<UINT>(count, n);
  std::memcpy(entries, r.P + eof + at, size_t(copied) * 4);
  return copied;
}

// Goes over the records twice: first to find the window extent, which may be needed for the frame,
// then to play them onto a recording DC whose picture is returned.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* pict) {
  if (!data) return nullptr;
  const Bytes r{data, size};
  // The 18-byte header: type 1 or 2, header of 9 words, the size in words.
  if (!r.Has(0, 18) || (r.U16(0) != 1 && r.U16(0) != 2) || r.U16(2) != 9) return nullptr;
  // Doubled in 64 bits, because a 32-bit product could wrap into a believable size: 0x80000009
  // words would come out as 18 bytes.
  const uint64_t total = uint64_t(r.U32(6)) * 2;
  if (total < 18 || total > size) return nullptr;
  // The extents the records set give the size when the picture has none.
  int extX = 0, extY = 0;
  for (size_t off = 18; off + 6 <= total;) {
    const uint64_t len = uint64_t(r.U32(off)) * 2;
    if (len < 6 || len > total - off) break;
    // The last extent set in the file wins. It sizes the frame when the caller gives none, and it
    // is the window extent the player starts with.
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
    // 2540 hundredths of a millimetre make an inch, so an extent of 960 at 96 dpi gives a frame
    // 25400 wide. Signs are dropped here, as they only tell the direction of an axis.
    frame = RECT(0, 0, MulDiv(std::abs(extX), 2540, dpx > 0 ? dpx : 96), MulDiv(std::abs(extY), 2540, dpy > 0 ? dpy : 96));
  }
  if (frame.Right <= 0 || frame.Bottom <= 0) return nullptr;
  HDC dc = RecordingFor(frame, {});
  if (!dc) return nullptr;
  {
    // The records' window extent fills the frame (the player maps it).
    const double fx = frame.Right * ScreenDpi(LOGPIXELSX) / 2540.0, fy = frame.Bottom * ScreenDpi(LOGPIXELSY) / 2540.0;
    // The player lives in its own block so that its destructor puts stock objects back and deletes
    // the picture's own while the recording DC still exists. Closing the metafile must come after
    // that.
    Player p(dc, PlayMapping{});
    p.SetMapMode(MM_ANISOTROPIC);
    p.WinExt(extX ? extX : int(std::lround(fx)), extY ? extY : int(std::lround(fy)));
    // The viewport is the frame in screen pixels: 25400 at 96 dpi is 960, so a window 1920 wide
    // plays at half size. It is kept at 1 or more because ViewExt ignores an extent with a zero
    // side.
    p.ViewExt(std::max(1, int(std::lround(fx))), std::max(1, int(std::lround(fy))));
    for (size_t off = 18; off + 6 <= total;) {
      const uint64_t len = uint64_t(r.U32(off)) * 2;
      if (len < 6 || len > total - off) break;
      const uint16_t fn = r.U16(off + 4);
      if (fn == META_EOF) break;
      if (fn == META_SETMAPMODE) {
        off += size_t(len);
        // In a mode other than isotropic or anisotropic, Map would leave out the extents and the
        // picture would no longer fill its frame.
        continue;  // the picture's own mapping stands
      }
      PlayWmfRecord(p, r, off, size_t(len), fn);
      off += size_t(len);
    }
  }
  return CloseEnhMetaFile(dc);
}

namespace {
// Whether the picture has records a WMF cannot hold as they are: world
// transforms and clip paths.
bool NeedsPlaying(const EnhMetaObj& M) {
  // A walk over the record types only, which stops at the first record that settles the answer.
  // Broken lengths end it as they end playing, so records that would not be played do not count.
  const Bytes r{M.Bits->data(), M.Bits->size()};
  const size_t total = std::min<size_t>(M.Header.nBytes, r.N);
  for (size_t off = r.U32(4); off + 8 <= total;) {
    const uint32_t type = r.U32(off), len = r.U32(off + 4);
    if (len < 8 || len % 4 || len > total - off || type == EMR_EOF) break;
    if (type == EMR_SETWORLDTRANSFORM || type == EMR_MODIFYWORLDTRANSFORM || type == EMR_SELECTCLIPPATH) return true;
    off += len;
  }
  return false;
}

// The WMF of a picture; one with records a WMF cannot hold is first played
// into a new picture of the same frame, which carries them out.
std::vector<BYTE> WmfOf(HENHMETAFILE Picture, EnhMetaObj& M) {
  if (!NeedsPlaying(M)) return EmfToWmf(Bytes{M.Bits->data(), M.Bits->size()}, M);
  const RECT frame = M.Header.rclFrame;
  HDC rec = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  if (!rec) return {};
  const double dx = GetDeviceCaps(rec, LOGPIXELSX) / 2540.0, dy = GetDeviceCaps(rec, LOGPIXELSY) / 2540.0;
  // The frame's own place in the recording device's pixels, so the picture is played where it
  // already lies: an edge at 25400 lands on pixel 960 at 96 dpi.
  const RECT place(int(std::lround(frame.Left * dx)), int(std::lround(frame.Top * dy)), int(std::lround(frame.Right * dx)),
                   int(std::lround(frame.Bottom * dy)));
  PlayEnhMetaFile(rec, Picture, &place);
  HENHMETAFILE played = CloseEnhMetaFile(rec);
  EnhMetaObj* p = AsEnhMeta(played);
  // The converted bytes are a copy, taken while the played picture still exists, because p and its
  // Bits belong to it. If the recording gave no picture, the result is empty.
  std::vector<BYTE> wmf = p && p->Bits ? EmfToWmf(Bytes{p->Bits->data(), p->Bits->size()}, *p) : std::vector<BYTE>();
  DeleteEnhMetaFile(played);
  return wmf;
}
}  // namespace

UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data, int, HDC) {
  std::lock_guard g(Lock());
  EnhMetaObj* m = AsEnhMeta(hemf);
  if (!m || !m->Bits) return 0;
  // The conversion runs in full even when only the size is asked for, so the usual two calls do
  // the work twice. The mapping mode and reference DC of the call are not used. A failed
  // conversion gives 0.
  const std::vector<BYTE> wmf = WmfOf(hemf, *m);
  if (!data) return UINT(wmf.size());
  if (size < wmf.size()) return 0;
  std::memcpy(data, wmf.data(), wmf.size());
  return UINT(wmf.size());
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName) {
  if (!fileName) return nullptr;
  std::ifstream f(UnicodeToUtf8(fileName), std::ios::binary);
  if (!f) return nullptr;
  f.seekg(0, std::ios::end);
  const std::streamoff n = f.tellg();
  // Empty files and those above 1 GiB are refused before memory is taken for them. The limit also
  // keeps the size within a UINT.
  if (n <= 0 || n > (1LL << 30)) return nullptr;
  f.seekg(0);
  std::vector<BYTE> bytes(static_cast<size_t>(n));
  if (!f.read(reinterpret_cast<char*>(bytes.data()), n)) return nullptr;
  // Whether the bytes are an EMF is decided there; the vector can go afterwards, as the picture
  // holds its own copy.
  return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

}  // namespace plat
