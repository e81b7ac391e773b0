#pragma once
// The graphics device interface of the platform layer: device contexts, pens,
// brushes, fonts, regions, bitmaps, text output and blits with the drawing
// rules of the window system, over Cairo image surfaces and Pango.
//
// Coordinates and pixels
//   A device context (HDC) draws on a Cairo surface. Logical coordinates map to
//   device pixels by the window and viewport origins (map mode MM_TEXT only:
//   one logical unit is one pixel). Point (x, y) names the pixel whose top-left
//   corner is (x, y); rectangles exclude their right and bottom edges.
//   Shapes are not anti-aliased. Width-1 lines are drawn pixel by pixel (the
//   last pixel of MoveToEx/LineTo is left out); fills are exact pixel spans.
//   Text is anti-aliased (except on monochrome bitmaps).
//
// Objects
//   Handles are pointers to objects owned by this module. DeleteObject frees an
//   object; deleting an object that is selected into a device context is
//   deferred until it is deselected (the call reports success). Stock objects
//   are never freed. Every call checks its handles: a handle that is unknown
//   (never created, or already freed) makes the call fail with its failure
//   value instead of touching memory.
//
// Bitmaps
//   Device-dependent bitmaps (CreateCompatibleBitmap, CreateBitmap) are Cairo
//   RGB24 image surfaces; a monochrome bitmap (1 bit per pixel) holds only
//   black and white pixels, and colours drawn on it become black or white by
//   brightness. A DIB section (CreateDIBSection) keeps its own bits in the
//   layout asked for (1, 4, 8, 16, 24 or 32 bits, bottom-up or top-down, with
//   its colour table) and a Cairo surface for drawing:
//     - selecting it into a DC loads the surface from the bits;
//     - deselecting it, deleting the DC, GdiFlush() or GetDIBits writes the
//       surface back into the bits (colours to the nearest palette entry);
//     - when a program changes the bits while the bitmap is selected, it calls
//       GdiDibBitsChanged(hbm) before drawing on it again;
//     - a DIB section that is not selected is read straight from its bits
//       when used as a blit source or a pattern.
//   So: call GdiFlush() before reading the bits of a bitmap that a DC draws on.
//
// Where this module differs from the system's drawing
//   - Map modes: MM_TEXT only (SetMapMode of another mode fails).
//   - Fonts: lfWidth and lfOrientation are not used (the escapement turns the
//     text); glyphs and metrics are those of the installed fonts.
//   - Stretching samples the nearest pixel in every stretch mode (HALFTONE
//     does not average).
//   - Ellipses and round rectangles take the pixels whose centres lie inside
//     the shape, which can differ by a pixel from the system's outlines.
//   - Geometric dash patterns (dash 3, gap 1, dot 1, in pen widths) are laid
//     over the whole covered length, square ends included; round ends stay
//     inside each dash. Pens made from a hatch brush draw solid.
//   - DrawText: DT_PATH_ELLIPSIS and DT_WORD_ELLIPSIS cut like DT_END_ELLIPSIS;
//     tab stops are every 8 average character widths (DT_TABSTOP is not read);
//     DT_PREFIXONLY is not supported (the text is drawn as without it).
//   - DrawEdge ignores BF_SOFT and BF_DIAGONAL; DrawFrameControl draws buttons
//     (push, check, radio) and scroll arrows only.
//   - Palettes are kept but drawing is true-colour; RealizePalette does nothing.
//   - Surfaces other than image surfaces (PDF) get copy operations only: other
//     raster operations and reading pixels back are not possible there.
//   - A freed handle is recognised as invalid only until its address is
//     reused by a new object.
//
// Enhanced metafiles
//   CreateEnhMetaFileW gives a DC whose drawing calls are written as EMF
//   records in the reference device's pixels, with no size limit in either
//   direction from the origin: lines, polylines, polygons, rectangles,
//   ellipses, rounded rectangles, text as text with its font, copied
//   bitmaps, and every other fill as pen-less polygons; before each, the
//   pen, brush, font, colours, modes and clip where they changed. It has the
//   device capabilities of the reference DC and, like other surfaces that
//   cannot be read back, gets copy operations only (GetPixel fails, XOR and
//   other raster operations on pixels are left out, reading it as a blit
//   source fails). CloseEnhMetaFile ends the recording and turns it into an
//   HENHMETAFILE over those bytes, which copies share.
//   The picture frame: the frame given to CreateEnhMetaFileW (0.01 mm),
//   converted to pixels with the reference DC's LOGPIXELSX/LOGPIXELSY; without
//   a frame, the bounding box of what was drawn. PlayEnhMetaFile runs the
//   records through this layer with the frame mapped onto the rectangle it is
//   given (a reversed rectangle mirrors), drawing only inside that rectangle
//   and the target's clip: text stays text on vector targets, cosmetic pens
//   stay one device pixel wide, geometric pens, fonts and fills scale.
//
// Monochrome/colour conversion in blits (as the system does it)
//   mono source -> colour destination: 0 bits take the destination's text
//   colour, 1 bits its background colour; colour source -> mono destination:
//   pixels equal to the source DC's background colour become 1 (white), all
//   others 0 (black).

// The calls typed with Cairo's own types are in GdiCairo.h.

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace plat {

// The structures behind the GDI handles. Their contents are private to the
// module; they exist in the header so that the typed handles convert to
// HGDIOBJ implicitly, and back with a cast, as in C.
struct HGDIOBJ__ {
  virtual ~HGDIOBJ__() = default;
  DWORD FType = 0;         // OBJ_PEN, OBJ_BRUSH, ...
  int FRefCount = 0;       // selections into DCs (current and saved states)
  bool FStock = false;     // stock objects are never freed
  bool FDeletePending = false;
 protected:
  explicit HGDIOBJ__(DWORD type) : FType(type) {}
};
struct HPEN__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
struct HBRUSH__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
struct HFONT__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
struct HBITMAP__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
struct HRGN__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
struct HPALETTE__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};
// Metafiles live in the same registry (GetObjectType gives OBJ_ENHMETAFILE),
// but only DeleteEnhMetaFile frees them: DeleteObject refuses them.
struct HENHMETAFILE__ : HGDIOBJ__ {
 protected:
  using HGDIOBJ__::HGDIOBJ__;
};

// ======================================================================
// Device contexts
// ======================================================================

// What a device reports through GetDeviceCaps. Sizes in pixels unless named
// otherwise; HORZSIZE/VERTSIZE are derived from the resolution when 0.
struct GdiDeviceInfo {
  int Technology = DT_RASDISPLAY;
  int LogPixelsX = 96;
  int LogPixelsY = 96;
  int HorzRes = 0;  // 0: the surface's width
  int VertRes = 0;  // 0: the surface's height
  int HorzSizeMM = 0;
  int VertSizeMM = 0;
  int PhysicalWidth = 0;  // printer: the whole page, 0: HorzRes
  int PhysicalHeight = 0;
  int PhysicalOffsetX = 0;  // printer: the unprintable margin
  int PhysicalOffsetY = 0;
};

// The screen the display DC stands for (process-wide; default 1024 x 768, 96 dpi).
void GdiSetDisplayInfo(int width, int height, int dpi);
GdiDeviceInfo GdiGetDisplayInfo();

// A memory DC compatible with `hdc` (or the screen when null); it starts with a
// 1 x 1 monochrome bitmap selected, as the system's do.
HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY" gives a DC for the screen (drawing on it goes to a 1 x 1 surface).
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
BOOL DeleteDC(HDC hdc);
// Writes the DC's pixels to a PNG file (true on success).
bool SaveDCToPng(HDC hdc, const std::string& path);
bool SaveBitmapToPng(HBITMAP hbm, const std::string& path);

int GetDeviceCaps(HDC hdc, int index);
// Device contexts give OBJ_DC (pass the HDC cast to HGDIOBJ) while they live.
DWORD GetObjectType(HGDIOBJ h);
// Live objects that are not stock objects, and live device contexts: tests use
// them to find handles that were never deleted (a registry keeps every handle
// reachable, so leak checkers cannot see forgotten ones).
std::size_t GdiLiveObjectCount();
std::size_t GdiLiveDCCount();

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ h);
int GetObjectW(HGDIOBJ h, int size, void* buffer);
inline int GetObject(HGDIOBJ h, int size, void* buffer) { return GetObjectW(h, size, buffer); }

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC hdc, POINT* pos);

// Only MM_TEXT is supported; other modes fail (return 0) and leave MM_TEXT.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* org);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* org);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC hdc, POINT* org);
BOOL LPtoDP(HDC hdc, POINT* pts, int count);
BOOL DPtoLP(HDC hdc, POINT* pts, int count);

// SaveDC returns the new level (>= 1), 0 on failure. RestoreDC(n > 0) goes back
// to the state saved by the call that returned n; RestoreDC(-k) to the state k
// saves back (-1: the last one).
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// Writes back every DIB section selected into a DC into its bits.
BOOL GdiFlush();
// Writes back the DIB section selected into this DC (if any) and flushes Cairo.
void GdiFlushDC(HDC hdc);
// Replaces the capabilities a DC reports (a printer's DC when the paper changes).
void GdiSetDeviceInfo(HDC hdc, const GdiDeviceInfo& info);
// The program changed the bits of a DIB section that is selected into a DC.
void GdiDibBitsChanged(HBITMAP hbm);

// ======================================================================
// Pens and brushes
// ======================================================================
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP hbm);  // the brush keeps its own copy of the pixels
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);

DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);  // a stock brush, never freed
// Changes system colours for the process (tests, themes); the brushes follow.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* colors);

// ======================================================================
// Drawing
// ======================================================================
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* pts, int count);
BOOL PolylineTo(HDC hdc, const POINT* pts, int count);
BOOL Polygon(HDC hdc, const POINT* pts, int count);
// Rectangle(0, 0, 10, 10) with a 1-pixel pen covers pixels 0..9 (outline) and
// fills 1..8; with a null pen the fill covers 0..8, as on the system.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
// Draws Count rectangles in their order: each as Rectangle draws it with the
// selected pen and brush or, where Fills (which may be null) holds a brush
// for it, as FillRect fills it with that brush. A metafile records each
// rectangle as its own drawing.
BOOL PolyRectangle(HDC hdc, const RECT* rects, const HBRUSH* fills, int count);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
int FillRect(HDC hdc, const RECT* rc, HBRUSH hbr);
int FrameRect(HDC hdc, const RECT* rc, HBRUSH hbr);
BOOL InvertRect(HDC hdc, const RECT* rc);
BOOL DrawFocusRect(HDC hdc, const RECT* rc);
BOOL DrawEdge(HDC hdc, RECT* rc, UINT edge, UINT flags);
BOOL DrawFrameControl(HDC hdc, RECT* rc, UINT type, UINT state);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
// Sets the pixels of a w x h block at (x, y) to `colors` (w * h of them, rows
// top-down), leaving those of colour `key` as they are, within the clip;
// FALSE, with nothing drawn, when the DC's surface takes no pixels one by one
// (a PDF page, a metafile, a monochrome or alpha surface).
BOOL GdiSetKeyedPixels(HDC hdc, int x, int y, int w, int h, const COLORREF* colors, COLORREF key);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);

// Paths (figures made of MoveToEx, LineTo, Polyline, PolylineTo, Polygon and
// Rectangle between BeginPath and EndPath).
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL AbortPath(HDC hdc);
HRGN PathToRegion(HDC hdc);  // the caller owns the region; the path is consumed
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);

// ======================================================================
// Regions and clipping (clip regions are in device coordinates)
// ======================================================================
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rc);
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rc);
int GetRgnBox(HRGN rgn, RECT* rc);
BOOL EqualRgn(HRGN a, HRGN b);
// The region as disjoint rectangles, top to bottom and left to right (what
// GetRegionData gives); empty for an empty or unknown region.
std::vector<TRect> GetRegionRects(HRGN rgn);
// A region made of horizontal pixel runs [Left, Right) on rows Y, in any
// order, built in one step (combining run by run costs far more).
struct PixelRun {
  int Y = 0, Left = 0, Right = 0;
};
HRGN CreateRegionFromRuns(const std::vector<PixelRun>& runs);
// The region of the pixels of a width x height grid for which inside(x, y)
// holds, the grid's top-left pixel placed at `origin`: a bitmap's pixels of
// other than a key colour, the opaque pixels of a mask.
template <class Inside>
HRGN CreateRegionFromPixels(int width, int height, POINT origin, Inside&& inside) {
  std::vector<PixelRun> runs;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      if (!inside(x, y)) {
        ++x;
        continue;
      }
      const int x0 = x;
      while (x < width && inside(x, y)) ++x;
      runs.push_back({origin.Y + y, origin.X + x0, origin.X + x});
    }
  }
  return CreateRegionFromRuns(runs);
}
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH hbr);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH hbr, int w, int h);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL PaintRgn(HDC hdc, HRGN rgn);

// 1 and a copy in `rgn` when the DC has a clip region, 0 when it has none, -1 on error.
int GetClipRgn(HDC hdc, HRGN rgn);
int SelectClipRgn(HDC hdc, HRGN rgn);  // copies the region; null removes the clip
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, RECT* rc);  // logical coordinates
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rc);
// The system region of a DC (the window layer's paint DCs get the update
// region): drawing keeps inside it, and GetClipBox, PtVisible and RectVisible
// answer it together with the clip region, while GetClipRgn and the clip
// functions see only the clip region the program chose. Device coordinates;
// it stays through SaveDC/RestoreDC and for the DC's life.
void GdiSetSystemRegion(HDC hdc, const std::vector<TRect>& rects);

// Keeps a DC's clip region and its selected pen, brush and font as they are
// when it is made, and puts them back when it goes (also when an exception
// passes), so that a drawing routine may clip and select freely. An object
// deleted in between is not brought back: its owner (a canvas) has selected
// its replacement. The recorded objects stay alive until then.
class DCSaver {
 public:
  explicit DCSaver(HDC dc);
  ~DCSaver();
  DCSaver(const DCSaver&) = delete;
  DCSaver& operator=(const DCSaver&) = delete;

 private:
  HDC FDC;
  HRGN FClip = nullptr;  // null: the DC had no clip region
  HGDIOBJ FObjects[3] = {};
};

// ======================================================================
// Fonts and text
// ======================================================================
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face);
inline HFONT CreateFontIndirect(const LOGFONTW* lf) { return CreateFontIndirectW(lf); }
// The installed family a face name resolves to ("Tahoma" -> "DejaVu Sans",
// "宋体" -> "WenQuanYi Micro Hei"); fallback for missing characters is always on.
std::string GdiResolveFaceName(const UnicodeString& face, BYTE charSet);

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
// The width of the widest of `count` texts in the DC's font, each as
// GetTextExtentPoint32W measures it; for measuring many texts at once (a
// column's automatic width): the texts are measured without the cache of
// laid-out texts, most without shaping them. 0 for no texts or no DC.
int GdiWidestTextExtent(HDC hdc, const std::u16string_view* texts, std::size_t count);
// Extra space (logical units) after every character of the text functions,
// counted in their extents too; returns the previous value (0x80000000 for
// a context that is not one).
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
inline BOOL GetTextMetrics(HDC hdc, TEXTMETRICW* tm) { return GetTextMetricsW(hdc, tm); }
int GetTextFaceW(HDC hdc, int count, LPWSTR face);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR str, int count, SIZE* size);
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR str, int count, int maxExtent, int* fit,
                           int* dx, SIZE* size);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR str,
                 UINT count, const INT* dx);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR str, int count);
// count -1: the text is zero-terminated. Returns the height of the text (from
// the top of the rectangle to the bottom of the last line with DT_VCENTER or
// DT_BOTTOM), 0 on failure. DT_CALCRECT measures with exactly the line breaks
// that drawing uses.
int DrawTextW(HDC hdc, LPCWSTR str, int count, RECT* rc, UINT format);

// ANSI forms: the bytes are text in the system code page (see
// platform/system/AnsiStrings.h); counts are in bytes, -1 for zero-terminated
// where the wide form allows it. ExtTextOutA's dx has one entry per byte.
int DrawTextA(HDC hdc, LPCSTR str, int count, RECT* rc, UINT format);
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR str, UINT count,
                 const INT* dx);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR str, int count);
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR str, int count, SIZE* size);

// ======================================================================
// Bitmaps and blits
// ======================================================================
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
// Copies rows of a bitmap into `bits` in the layout of `bmi` (24 and 32 bits, or
// the bitmap's own DIB layout); with bits null only fills in bmi's header.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, void* bits, BITMAPINFO* bmi,
              UINT usage);
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* bmi, UINT usage);
int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                  int wSrc, int hSrc, const void* bits, const BITMAPINFO* bmi, UINT usage,
                  DWORD rop);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);

// ======================================================================
// Enhanced metafiles
// ======================================================================
// A DC recording into a new metafile. refDC (null: the screen) gives the
// device capabilities and the resolution for the frame; frame (may be null)
// is the picture frame in 0.01 mm; description is "application\0picture\0\0"
// or null. With fileName, CloseEnhMetaFile also writes the EMF bytes to that
// file (and fails, freeing the DC, when it cannot).
HDC CreateEnhMetaFileW(HDC refDC, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
// Ends the recording, frees the DC and returns the metafile (null when hdc is
// not a metafile DC).
HENHMETAFILE CloseEnhMetaFile(HDC hdc);
// Draws the picture with its frame mapped onto rc (logical coordinates of hdc).
BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE hemf, const RECT* rc);
// A new handle to the same picture; with fileName, its EMF bytes are also
// written to that file (null when that fails).
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hemf, LPCWSTR fileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE hemf);
// Copies up to `size` bytes of the header into `header`; returns the bytes
// copied, or the header's size when header is null; 0 on failure.
UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT size, ENHMETAHEADER* header);

// ---- Metafile bytes (GdiMetafileFiles.cpp) ----
// The bytes are untrusted: every size is checked against the bytes present,
// allocations are bounded by them, records this layer does not draw are
// skipped, and bytes that are not a metafile give null.
// A metafile from the system's EMF byte image; its records are played
// through this layer (text stays text), and GetEnhMetaFileBits gives the
// same bytes back.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// The EMF byte image, as read or recorded: the size, with data null; else
// the bytes copied (0 when size is too small).
UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data);
// The picture's description ("application\0picture\0\0"), in characters
// with data null.
UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT count, LPWSTR data);
// The palette the EMF's end record carries: the number of entries, with
// entries null; else up to count copied. UINT(-1) for no metafile.
UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hemf, UINT count, PALETTEENTRY* entries);

struct METAFILEPICT {
  LONG mm = MM_ANISOTROPIC;
  LONG xExt = 0;  // 0.01 mm under MM_ANISOTROPIC; 0 or less: the picture's own size
  LONG yExt = 0;
  HENHMETAFILE hMF = nullptr;
};
// A metafile from Windows metafile records (without the placeable header),
// sized by pict (null: the extents the records set, in pixels of ref or the screen).
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* pict);
// The picture as Windows metafile records (a window extent of its frame in
// device pixels and one device-independent bitmap record); the size with
// data null.
UINT GetWinMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data, int mapMode, HDC ref);
// An EMF file read whole (null when it cannot be read or is no metafile).
HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName);

// ======================================================================
// Palettes (kept for the programs that select them; drawing is true-colour)
// ======================================================================
HPALETTE CreatePalette(const LOGPALETTE* lp);
// 256 entries: the 20 colours of the default palette at both ends, a
// 6x6x6 colour cube and greys between.
HPALETTE CreateHalftonePalette(HDC hdc);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL forceBackground);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
constexpr BYTE PC_RESERVED = 1, PC_EXPLICIT = 2, PC_NOCOLLAPSE = 4;

// ======================================================================
// Masked blits and arithmetic (GdiMask.cpp)
// ======================================================================
// The raster operation pair of MaskBlt: `fore` where the mask bit is 1 (white),
// `back` where it is 0.
constexpr DWORD MAKEROP4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }
// Leaves the destination as it is (the ternary operation "D").
constexpr DWORD DSTCOPY = 0x00AA0029;
// Copies w x h pixels of `src` to `dest` through a monochrome mask of at least
// that size: pixels whose mask bit is 1 take the foreground operation of `rop`,
// the others the background operation. Without a mask it is BitBlt with the
// foreground operation. Source and destination have the same size (there is no
// stretching). The destination must be readable (an image surface); FALSE
// otherwise.
BOOL MaskBlt(HDC dest, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, HBITMAP mask,
             int xMask, int yMask, DWORD rop);
// a * b / c in 64 bits, rounded to the nearest integer (halves away from
// zero); -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

}  // namespace plat
