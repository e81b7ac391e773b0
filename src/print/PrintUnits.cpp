/*
 * Converts between millimetres, screen pixels and printer dots, reads and sets the printer's
 * paper, parses page lists and helps with drawing text and tiles. The printer measures go through
 * ConvertDC, the current printer's context, and fall back to fixed values when no printer is
 * installed. Paper changes are written into the locked device mode and then pushed into that
 * context by ApplyPaper, so measures taken afterwards reflect the new paper. ApplyPaper remembers
 * the last mode it pushed, which is state shared by all callers.
 */
#include "print/PrintUnits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/FatExp.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt {

using plat::Printer;
using plat::TSize;
using plat::UnicodeString;

int RoundHalfAwayInt(double Value) {
  // Tested before the cast, because converting a double that int cannot hold is undefined. NaN,
  // infinity and magnitudes above 2147483647 throw, and so does -2147483648.
  if (!std::isfinite(Value) || std::fabs(Value) > 2147483647.0)
    throw plat::ERangeError(u"Range check error: " + plat::FloatToStr(Value));
  const double r = RoundHalfAway(Value);
  if (r > INT_MAX || r < INT_MIN) throw plat::ERangeError(u"Range check error: " + plat::FloatToStr(Value));
  return static_cast<int>(r);
}

namespace {
int ScreenDpiX() {
  plat::HDC dc = plat::GetDC(nullptr);
  const int v = plat::GetDeviceCaps(dc, plat::LOGPIXELSX);
  plat::ReleaseDC(nullptr, dc);
  // A capability of 0 would make ScalX divide by zero, hence the fallback.
  return v > 0 ? v : 96;
}
int ScreenDpiY() {
  plat::HDC dc = plat::GetDC(nullptr);
  const int v = plat::GetDeviceCaps(dc, plat::LOGPIXELSY);
  plat::ReleaseDC(nullptr, dc);
  return v > 0 ? v : 96;
}
int Caps(int Index, int Without) {
  plat::HDC dc = ConvertDC();
  return dc ? plat::GetDeviceCaps(dc, Index) : Without;
}
// The printer's device mode, locked, for the length of one change.
struct LockedMode {
  plat::HGLOBAL Handle = nullptr;
  plat::DEVMODEW* Mode = nullptr;
  // Mode stays null without a printer, a handle or a successful lock; users must test it before
  // touching the paper.
  LockedMode() {
    if (!HavePrinter()) return;
    UnicodeString device, driver, port;
    Printer()->GetPrinter(device, driver, port, Handle);
    if (Handle) Mode = static_cast<plat::DEVMODEW*>(plat::GlobalLock(Handle));
  }
  ~LockedMode() {
    // Unlocks but does not free: the handle came from the printer object.
    if (Mode) plat::GlobalUnlock(Handle);
  }
};
}  // namespace

int XmmToScreenPixel(double Millimetres) { return RoundHalfAwayInt(ScreenDpiX() * Millimetres / 25.4); }

bool HavePrinter() { return !plat::PrinterDevices().empty(); }

int PrinterWidth() { return Caps(plat::PHYSICALWIDTH, 793); }
int PrinterHeight() { return Caps(plat::PHYSICALHEIGHT, 1122); }

int HPointsPerInch(plat::HDC DC) { return DC ? plat::GetDeviceCaps(DC, plat::LOGPIXELSX) : 96; }
int VPointsPerInch(plat::HDC DC) { return DC ? plat::GetDeviceCaps(DC, plat::LOGPIXELSY) : 96; }

int PrinterOffsetX() { return Caps(plat::PHYSICALOFFSETX, 0); }
int PrinterOffsetY() { return Caps(plat::PHYSICALOFFSETY, 0); }

// At 600 dots per inch this is 2362.2, so 2362.
int PrinterPixelsPer100mmX() { return RoundHalfAwayInt(HPointsPerInch(ConvertDC()) * 100 / 25.4); }
int PrinterPixelsPer100mmY() { return RoundHalfAwayInt(VPointsPerInch(ConvertDC()) * 100 / 25.4); }

// Starts from the rounded dots per 100 mm, so it can differ by a dot from a direct conversion: 210
// mm at 600 dots per inch give 2362 * 210 / 100 = 4960, not 4961.
int XmmToPrinterPixel(double Millimetres) { return RoundHalfAwayInt(PrinterPixelsPer100mmX() * Millimetres / 100); }
int YmmToPrinterPixel(double Millimetres) { return RoundHalfAwayInt(PrinterPixelsPer100mmY() * Millimetres / 100); }

plat::HDC ConvertDC() { return HavePrinter() ? Printer()->GetHandle() : nullptr; }

// Printer dots for each screen pixel: 600 against 96 gives 6.25.
double ScalX(plat::HDC DC) { return static_cast<double>(HPointsPerInch(DC)) / ScreenDpiX(); }
double ScalY(plat::HDC DC) { return static_cast<double>(VPointsPerInch(DC)) / ScreenDpiY(); }

// Size is in tenths of a millimetre. The paper code sets both sides, then a width or length in the
// mode replaces its side, but only when its field flag is set and it is positive. An unknown code
// starts from 2100 by 2970. Orientation does not swap the sides.
int GetPaperSize(TSize& Size) {
  LockedMode m;
  if (!m.Mode) {
    Size = TSize(2100, 2970);
    return plat::DMPAPER_A4;
  }
  int w = 0, l = 0;
  const plat::TPaperInfo* p = plat::FindPaper(m.Mode->dmPaperSize);
  w = p ? p->Width : 2100;
  l = p ? p->Length : 2970;
  if ((m.Mode->dmFields & plat::DM_PAPERWIDTH) && m.Mode->dmPaperWidth > 0) w = m.Mode->dmPaperWidth;
  if ((m.Mode->dmFields & plat::DM_PAPERLENGTH) && m.Mode->dmPaperLength > 0) l = m.Mode->dmPaperLength;
  Size = TSize(w, l);
  return m.Mode->dmPaperSize;
}

TSize GetPhicalPaperMM() {
  TSize s;
  GetPaperSize(s);
  // Whole millimetres, cut: 2159 tenths become 215.
  return TSize(s.cx / 10, s.cy / 10);
}

TSize GetPhysPageSize() {
  plat::HDC dc = ConvertDC();
  // Preset, so that the answer holds without a printer context.
  plat::POINT p(793, 1122);
  if (dc) plat::Escape(dc, plat::GETPHYSPAGESIZE, 0, nullptr, &p);
  return TSize(p.X, p.Y);
}

TSize GetPaperSizeByCode(int Code) {
  if (!HavePrinter()) return TSize(793, 1122);
  UnicodeString device, driver, port;
  plat::HGLOBAL mode = nullptr;
  Printer()->GetPrinter(device, driver, port, mode);
  // Without a buffer the call only returns the number of papers. The two lists fetched next run in
  // parallel, so a code and its size share an index.
  const int n = plat::DeviceCapabilitiesW(device.c_str(), port.c_str(), plat::DC_PAPERS, nullptr, nullptr);
  if (n <= 0) return TSize(0, 0);
  std::vector<plat::WORD> codes(static_cast<size_t>(n));
  std::vector<plat::POINT> sizes(static_cast<size_t>(n));
  plat::DeviceCapabilitiesW(device.c_str(), port.c_str(), plat::DC_PAPERS, codes.data(), nullptr);
  plat::DeviceCapabilitiesW(device.c_str(), port.c_str(), plat::DC_PAPERSIZE, sizes.data(), nullptr);
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == Code) return TSize(sizes[i].X, sizes[i].Y);
  // A size of 0 by 0 tells the caller that the driver does not list the code.
  return TSize(0, 0);
}

namespace {
// The bytes of a device mode that say anything (its fields, not the padding
// after them).
constexpr std::size_t kModeBytes = offsetof(plat::DEVMODEW, dmFormName) + sizeof(plat::DEVMODEW::dmFormName);
// The mode is compared and copied as raw bytes below, which needs a trivially copyable type.
static_assert(std::is_trivially_copyable_v<plat::DEVMODEW>);

void ApplyPaper(plat::DEVMODEW* M, int Bin, int Orientation) {
  // A Bin of -1 or 65535 keeps the tray the mode has, as an Orientation of -1 keeps its
  // orientation.
  if (static_cast<plat::WORD>(Bin) != 65535) {
    M->dmDefaultSource = static_cast<short>(Bin);
    M->dmFields |= plat::DM_DEFAULTSOURCE;
  }
  if (Orientation != -1) {
    M->dmOrientation = static_cast<short>(Orientation);
    M->dmFields |= plat::DM_ORIENTATION;
  }
  M->dmFields |= plat::DM_PAPERSIZE;
  // A mode the printer took last time, unchanged since in every field, is
  // not pushed again: the printer's context already answers for it (each
  // page turn of the preview asks for the report's paper).
  static unsigned char applied[kModeBytes];
  static plat::HDC appliedTo = nullptr;
  plat::HDC dc = Printer()->GetHandle();
  // The handle must match too, since another context has not taken this mode. After a failed reset
  // appliedTo is null, so the next call tries again.
  if (dc && dc == appliedTo && std::memcmp(applied, M, kModeBytes) == 0) return;
  dc = plat::ResetDCW(dc, M);
  std::memcpy(applied, M, kModeBytes);
  appliedTo = dc;
}
}  // namespace

void SetPrinterPaper(int Code, int Bin, int Orientation) {
  LockedMode m;
  if (!m.Mode) return;
  m.Mode->dmPaperSize = static_cast<short>(Code);
  // Drops the size flags an earlier custom paper may have left; GetPaperSize would otherwise let
  // that size override the code.
  m.Mode->dmFields &= ~(plat::DM_PAPERLENGTH | plat::DM_PAPERWIDTH);
  ApplyPaper(m.Mode, Bin, Orientation);
}

void SetPrinterCustomPaper(int Bin, int Orientation, double Width, double Length) {
  // Millimetres to tenths, which must fit a positive short: 0.1 to 3276.7 mm. The check comes
  // before the lock, so a refused size leaves the mode untouched, and it throws even without a
  // printer.
  const int w = RoundHalfAwayInt(Width * 10), l = RoundHalfAwayInt(Length * 10);
  if (w < 1 || l < 1 || w > SHRT_MAX || l > SHRT_MAX)
    throw plat::ERangeError(u"The custom paper " + plat::FloatToStr(Width) + u" x " + plat::FloatToStr(Length) +
                            u" mm is beyond what a printer takes");
  LockedMode m;
  if (!m.Mode) return;
  m.Mode->dmPaperSize = plat::DMPAPER_USER;
  m.Mode->dmPaperWidth = static_cast<short>(w);
  m.Mode->dmPaperLength = static_cast<short>(l);
  m.Mode->dmFields |= plat::DM_PAPERLENGTH | plat::DM_PAPERWIDTH;
  ApplyPaper(m.Mode, Bin, Orientation);
}

// ---- Page lists ----

long long TPageSelection::Count() const {
  long long n = 0;
  // Counts the ranges as typed, so repeated pages count again: "1-3,2" gives 4.
  for (const auto& [a, b] : FRanges) n += b - a + 1;
  return n;
}

bool TPageSelection::Contains(int Page) const {
  if (FAll) return true;
  // Finds the first range starting after Page; as merged ranges are sorted and disjoint, only the
  // one before it can hold Page. With 1-3 and 5-12, page 4 leads back to 1-3, which ends too
  // early.
  auto it = std::upper_bound(FMerged.begin(), FMerged.end(), std::make_pair(Page, INT_MAX));
  return it != FMerged.begin() && std::prev(it)->second >= Page;
}

// With MaxPage 10, "1,3,5-12" gives 1-1, 3-3 and 5-10, and "7-" gives 7-10. Only a dash at the
// very end is completed like this; in "5-,8" the missing number makes StrToInt throw, as any other
// text that is no number does. Ranges that are reversed or wholly outside 1 to MaxPage are
// dropped.
TPageSelection ParsePageList(const UnicodeString& Text, int MaxPage) {
  TPageSelection s;
  UnicodeString t;
  for (char16_t ch : Text)
    if (ch != u' ' && ch != u'\t') t += ch;
  if (t.empty()) return s;
  s.FAll = false;
  if (t.back() == u'-') t += plat::IntToStr(MaxPage);
  // The added comma closes the last item, as only a comma stores one.
  t += u',';
  UnicodeString number, first;
  bool range = false;
  for (char16_t ch : t) {
    if (ch == u'-') {
      first = number;
      number.clear();
      range = true;
    } else if (ch == u',') {
      const int last = plat::StrToInt(number);
      const int from = range ? plat::StrToInt(first) : last;
      const int a = std::max(from, 1), b = std::min(last, MaxPage);
      if (a <= b) s.FRanges.emplace_back(a, b);
      number.clear();
      first.clear();
      range = false;
    } else {
      number += ch;
    }
  }
  // FRanges keeps the typed order and repeats; this copy is sorted and joined for Contains.
  // Adjacent ranges join as well, so "1,2,3" becomes 1-3.
  s.FMerged = s.FRanges;
  std::sort(s.FMerged.begin(), s.FMerged.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& r : s.FMerged) {
    if (!merged.empty() && r.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  s.FMerged = std::move(merged);
  return s;
}

// ---- Drawing helpers ----

void ShrinkPrintFont(plat::TCanvas* Canvas, const UnicodeString& Text, const plat::TRect& Rect) {
  const int room = Rect.Width() - 2;
  if (room <= 0 || Text.empty()) return;
  int width = Canvas->TextWidth(Text);
  if (width <= room || width <= 0) return;
  plat::TFont* font = Canvas->GetFont();
  int height = font->GetHeight();
  const int sign = height < 0 ? -1 : 1;
  // First guess in proportion: height 20 with room 50 and width 80 gives 12. The product is taken
  // in long long so that it cannot overflow.
  int magnitude = static_cast<int>(static_cast<long long>(std::abs(height)) * room / width);
  if (magnitude < 1) magnitude = 1;
  font->SetHeight(sign * magnitude);
  // Then smaller, one unit at a time, while the text is still too wide.
  for (int last = -1; magnitude > 1;) {
    width = Canvas->TextWidth(Text);
    // Also stops when the last step did not change the width, as with a font that has no smaller
    // size.
    if (width <= room || width == last) break;
    last = width;
    --magnitude;
    font->SetHeight(sign * magnitude);
  }
}

void PrintTextOut(plat::TCanvas* Canvas, const plat::TRect& Rect, int X, int Y, const UnicodeString& Text) {
  if (Canvas->GetCanvasOrientation() == plat::coRightToLeft) X += Canvas->TextWidth(Text) + 1;
  Canvas->TextRect(Rect, X, Y, Text);
}

plat::HFONT CreateAngleFont(plat::TFont* Font, int Angle) {
  plat::LOGFONTW lf = Font->GetLogFont();
  // A LOGFONT counts angles in tenths of a degree, so 270 becomes 2700. The caller must delete the
  // font, as DrawVerticalText does.
  lf.lfEscapement = Angle * 10;
  lf.lfOrientation = Angle * 10;
  return plat::CreateFontIndirectW(&lf);
}

// Replaces Width and Height with the box around the turned text; the offsets lead from the box's
// top-left corner to the text's origin. 100 by 20 at 90 degrees becomes 20 by 100 with offsets 0
// and 100. A Width of 0 would divide by zero below and returns with nothing set, so callers should
// initialise the offsets.
void GetAngleTextExtent(int& Width, int& Height, int Angle, int& OffsetX, int& OffsetY) {
  if (Width == 0) return;
  const double pi = 3.14159265358979323846;
  const double a = Angle * pi / 180.0;
  const double diag = std::sqrt(double(Width) * Width + double(Height) * Height);
  const double far = a + std::atan(-double(Height) / Width);
  // Corners in a y-up frame: the origin, the baseline's end, the top's end, the far corner.
  const double xs[4] = {0, Width * std::cos(a), Height * std::cos(a + 1.5 * pi), diag * std::cos(far)};
  const double ys[4] = {0, Width * std::sin(a), Height * std::sin(a + 1.5 * pi), diag * std::sin(far)};
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  for (int i = 0; i < 4; ++i) {
    const int x = RoundHalfAwayInt(xs[i]), y = RoundHalfAwayInt(ys[i]);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  Width = maxX - minX;
  Height = maxY - minY;
  OffsetX = std::abs(minX);
  OffsetY = maxY;
}

// Takes the sizes by value, so the caller's own stay as they were.
void GetAngleTextOffset(int Width, int Height, int Angle, int& OffsetX, int& OffsetY) {
  GetAngleTextExtent(Width, Height, Angle, OffsetX, OffsetY);
}

void TileDraw(plat::TCanvas* Canvas, plat::TGraphic* Graphic, const plat::TRect& Rect) {
  if (!Graphic || Graphic->GetEmpty()) return;
  const int gw = Graphic->GetWidth(), gh = Graphic->GetHeight();
  if (gw <= 0 || gh <= 0 || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  // Tiles go into a bitmap of Rect's size first, which cuts those at the right and bottom edges:
  // tiles of 40 in a width of 100 start at 0, 40 and 80, the last showing 20.
  plat::TBitmap bmp;
  bmp.SetSize(Rect.Width(), Rect.Height());
  for (int y = 0; y < Rect.Height(); y += gh)
    for (int x = 0; x < Rect.Width(); x += gw) bmp.GetCanvas()->Draw(x, y, Graphic);
  Canvas->Draw(Rect.Left, Rect.Top, &bmp);
}

plat::Currency AnsiStrToCurrDef(const plat::AnsiString& Text, plat::Currency Default) {
  return plat::StrToCurrDef(plat::AnsiToUnicode(Text), Default);
}

UnicodeString NewGUIDText() { return plat::GUIDToString(plat::CreateGUID()); }

}  // namespace velt
