#pragma once
// What the metafile sources share: bounded reading and writing of record
// bytes, the EMF and WMF record numbers, and the player that runs records
// through this layer onto any DC, mapping the picture's units onto it.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gdi/GdiInternal.h"

namespace plat::gdi {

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

// ---- EMF record types ----
enum : uint32_t {
  EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYLINETO = 6, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_EOF = 14,
  EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25,
  EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34, EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_LINETO = 54,
  EMR_FILLRGN = 71, EMR_EXTSELECTCLIPRGN = 75, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYLINETO16 = 89,
  EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_ABORTPATH = 68,
  EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTCLIPPATH = 67
};
constexpr size_t kEmfHeaderMin = 88;
constexpr DWORD kRgnCopy = 5;  // RGN_COPY

// The limit of pixels a bitmap record may hold.
constexpr int64_t kMaxBitmapPixels = 64LL * 1024 * 1024;
// The largest text a played picture draws, in device pixels of the target:
// bigger glyphs cost their whole size in memory, whatever part shows.
constexpr int kMaxPlayedFontPixels = 1024;
// How many rectangles a region record may bring: a fill paints each, a clip
// is built of them.
constexpr uint32_t kMaxRegionRects = 1u << 16;
constexpr uint32_t kMaxClipRects = 4096;

// Checks a packed DIB (header, colours, bits) of the given byte counts: a
// plain BI_RGB bitmap of 1, 4, 8, 24 or 32 bits whose rows fit the bits.
bool SaneDib(const Bytes& R, size_t Bmi, size_t BmiLen, size_t BitsLen);

// Where a picture's own device units land on the target: target = O + S * v.
struct PlayMapping {
  double Ox = 0, Oy = 0, Sx = 1, Sy = 1;
};

// A picture's world transform: (x, y) -> (x M11 + y M21 + Dx, x M12 + y M22 + Dy).
struct WorldTransform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  bool Turns() const { return M12 != 0 || M21 != 0; }
  // This transform, then B.
  WorldTransform Then(const WorldTransform& B) const {
    return {M11 * B.M11 + M12 * B.M21, M11 * B.M12 + M12 * B.M22, M21 * B.M11 + M22 * B.M21,
            M21 * B.M12 + M22 * B.M22, Dx * B.M11 + Dy * B.M21 + B.Dx, Dx * B.M12 + Dy * B.M22 + B.Dy};
  }
};

// ---- The player: records through this layer, logical units mapped here ----
// It leaves the DC's objects as it found them selected; the caller brackets
// it with SaveDC and RestoreDC for the rest of the state.
class Player {
 public:
  Player(HDC Dc, const PlayMapping& Base);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  // Logical to target device units.
  POINT Map(double X, double Y) const;
  int MapLen(double V, bool Horz) const;
  double ScaleOf(bool Horz) const;
  void SetMapMode(int M) { FMapMode = M; }
  void WinOrg(int X, int Y) { FWinOrg = POINT(X, Y); }
  void ViewOrg(int X, int Y) { FViewOrg = POINT(X, Y); }
  void WinExt(int X, int Y) {
    if (X && Y) FWinExt = POINT(X, Y);
  }
  void ViewExt(int X, int Y) {
    if (X && Y) FViewExt = POINT(X, Y);
  }
  // The world transform records: set, reset or combined with the current.
  void SetWorld(const WorldTransform& W) { FWorld = W; }
  void ModifyWorld(const WorldTransform& W, uint32_t Mode);
  bool WorldTurns() const { return FWorld.Turns(); }
  // A table slot: EMF names slots, WMF takes the lowest free one.
  void Store(size_t Index, HGDIOBJ Obj);
  void StoreFree(HGDIOBJ Obj);
  void Select(uint32_t Index);
  void Release(size_t Index);
  HGDIOBJ Object(uint32_t Index) const { return Index < FObjects.size() ? FObjects[Index] : nullptr; }
  HPEN Pen(UINT Style, int Width, COLORREF Color) const;
  // An extended pen: geometric ones scale with their dashes, cosmetic ones
  // stay one pixel.
  HPEN ExtPen(DWORD Style, DWORD Width, const LOGBRUSH& Brush, std::vector<DWORD> Dashes) const;
  HFONT Font(LOGFONTW Lf) const;
  void Dib(int XDest, int YDest, int WDest, int HDest, int XSrc, int YSrc, int WSrc, int HSrc, const Bytes& R,
           size_t Bmi, size_t BmiLen, size_t BitsOff, size_t BitsLen, DWORD Rop);
  // The clip the picture may not leave (the target's, cut to the picture's
  // place); the picture's own clip records narrow it, never widen it.
  void TakeBaseClip();
  void ClipToRects(const std::vector<TRect>& Rects);  // base ∩ rects; none: base
  void SaveState();
  void RestoreState(int Which);
  // A path the picture began is not left open on the target.
  void PathBegun() { FPathBegun = true; }
  HDC Dc() const { return FDc; }

 private:
  HDC FDc;
  PlayMapping FBase;
  int FMapMode = MM_TEXT;
  WorldTransform FWorld;
  std::vector<WorldTransform> FSavedWorld;  // with the picture's saves
  POINT FWinOrg, FViewOrg, FWinExt{1, 1}, FViewExt{1, 1};
  std::vector<HGDIOBJ> FObjects;
  HRGN FBaseClip = nullptr;
  int FDepth = 0;  // saves made by the picture and not yet restored
  bool FPathBegun = false;
};

// Plays the EMF records of Bytes[Start, Total) onto the player's DC.
void PlayEmfRecords(Player& P, const Bytes& R, size_t Start, size_t Total);
// The records between Start and Total: the shapes of any outline (polygons,
// polylines, ellipses, rounded boxes, painted paths) and the texts.
struct EmfShapeCount {
  size_t Outlined = 0, Texts = 0;
};
EmfShapeCount CountEmfShapes(const Bytes& R, size_t Start, size_t Total);
// Plays the records with their shapes on Layer and their texts on Target;
// both take every record of state. Before a text that follows shapes not
// yet shown, Flush puts the layer onto the target, so that what the
// picture drew before the text stays under it; it is given where on the
// layer those shapes may have painted (the layer's device pixels).
void PlayEmfRecordsLayered(Player& Target, Player& Layer, const Bytes& R, size_t Start, size_t Total,
                           const std::function<void(const TRect&)>& Flush);

// The parsed header of an EMF image (rectangles made exclusive); false when
// the bytes are no EMF.
bool ReadEmfHeader(const Bytes& R, ENHMETAHEADER& H, size_t& Total);
// Starts the records of a new metafile DC; finishing writes the whole EMF
// image (Header gives the frame, exclusive, and the reference device) and
// gives what the records drew (device, exclusive; empty for nothing).
void StartMetaRecording(HDC dc);
std::vector<BYTE> FinishMetaRecording(HDC dc, const ENHMETAHEADER& Header, const std::u16string& Description,
                                      TRect* Bounds);
// A metafile object over an EMF image already checked by ReadEmfHeader.
HENHMETAFILE NewEnhMeta(std::shared_ptr<const std::vector<BYTE>> Bits);

// The picture's records as Windows metafile records (GdiMetafileWmf.cpp).
std::vector<BYTE> EmfToWmf(const Bytes& R, const EnhMetaObj& M);

// WMF text is bytes in the code page of the selected font's character set:
// the page of a set (0 for the Latin-1 ones and sets without a page here),
// and the set of a page.
int CharsetCodePage(BYTE Charset);
BYTE CodePageCharset(int CodePage);
// WMF text bytes of a font's character set as characters, each byte's
// advance summed into its character's (Dx of one entry a byte, or empty).
std::u16string WmfTextOf(const BYTE* P, size_t N, BYTE Charset, std::vector<INT>& Dx);

// Device pixels per 0.01 mm of the device an EMF was recorded on.
void EmfDeviceScale(const ENHMETAHEADER& H, double& X, double& Y);

}  // namespace plat::gdi
