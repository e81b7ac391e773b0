// Painting the marks of a series in one pass: each distinct number is
// formatted once and each distinct text measured once, and a mark that the
// marks after it wholly paint over (or that lies wholly outside the clip)
// is left out, so that the picture is the one that drawing every mark in
// turn leaves.

#include <algorithm>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/charts/Chart.h"
#include "platform/system/SysUtils.h"

namespace plat {

namespace {

// The texts of numbers in one picture. A picture of digits alone (one
// section, no exponent, no quoted text) shows a value through its rounding
// to the picture's decimals alone, so the values that round alike share one
// formatted text. Values too large for that, or too near the half between
// two roundings to tell, are formatted on their own.
class TMarkNumberTexts {
 public:
  struct TEntry {
    UnicodeString Text;
    TSize Size{-1, -1};
    // The pixels the text inks, from where it is drawn; Inked: 0 not yet
    // measured, 1 measured, -1 beyond what a measure can tell.
    TRect Ink;
    int Inked = 0;
  };

  explicit TMarkNumberTexts(const UnicodeString& Format) : FFormat(Format), FPlain(!Format.empty()) {
    bool point = false;
    int decimals = 0;
    for (char16_t ch : Format) {
      if (ch == u';' || ch == u'E' || ch == u'e' || ch == u'"' || ch == u'\'') FPlain = false;
      if (ch == u'.') point = true;
      else if (point && (ch == u'0' || ch == u'#')) ++decimals;
    }
    if (decimals > 8) FPlain = false;
    for (int i = 0; i < decimals; ++i) FScale *= 10;
  }

  // The entry stays where it is for the life of this object.
  TEntry& Of(double Value) {
    long long key = 0;
    const bool rounded = FPlain && Key(Value, key);
    // Neighbouring points often round alike: the last entry is kept at hand.
    if (FLast && rounded && FLastRounded && key == FLastKey) return *FLast;
    auto [it, added] = rounded ? FTexts.try_emplace(static_cast<std::uint64_t>(key))
                               : FExact.try_emplace(std::bit_cast<std::uint64_t>(Value));
    if (added) it->second.Text = FormatFloat(FFormat, Value);
    FLast = &it->second;
    FLastRounded = rounded;
    FLastKey = key;
    return it->second;
  }

 private:
  // The value's rounding to the picture's decimals, signed; false when it
  // cannot be told for sure from the double at hand.
  bool Key(double Value, long long& Result) const {
    if (!std::isfinite(Value)) return false;
    const double q = std::fabs(Value) * FScale;  // within 2^-53 of the exact product
    if (!(q < 1e9)) return false;
    const double whole = std::floor(q), part = q - whole;
    if (std::fabs(part - 0.5) < 1e-6) return false;
    const long long n = static_cast<long long>(whole) + (part > 0.5 ? 1 : 0);
    // A value that rounds to zero shows without its sign.
    Result = Value < 0 ? -n : n;
    return true;
  }

  UnicodeString FFormat;
  bool FPlain;
  double FScale = 1;
  std::unordered_map<std::uint64_t, TEntry> FTexts;  // by rounded value
  std::unordered_map<std::uint64_t, TEntry> FExact;  // by the double's bits
  TEntry* FLast = nullptr;
  bool FLastRounded = false;
  long long FLastKey = 0;
};

// The text of each mark and its size on the canvas, as MarkText gives it.
class TMarkTexts {
 public:
  using TEntry = TMarkNumberTexts::TEntry;

  TMarkTexts(const TChartSeries& S, TCanvas* C)
      : FSeries(S),
        FCanvas(C),
        FStyle(S.GetMarks()->GetStyle()),
        FValues(S.GetMandatoryValueList()->Values()),
        FOthers(S.GetNotMandatoryValueList()->Values()),
        FTotal(S.GetMandatoryValueList()->Total()),
        FValueTexts(S.GetValueFormat()),
        FPercentTexts(S.GetPercentFormat()) {}

  TEntry& Of(int Index) {
    TEntry& e = Compose(Index);
    if (e.Size.cx < 0) e.Size = FCanvas->TextExtent(e.Text);
    return e;
  }

  // The pixels an entry's text inks, drawn at (0, 0) in the marks' font:
  // drawn once on a scratch picture and looked at. Null when the ink
  // reaches the scratch's edge or the text is too large to try.
  const TRect* Ink(TEntry& E) {
    if (E.Inked == 0) E.Inked = Measure(E) ? 1 : -1;
    return E.Inked > 0 ? &E.Ink : nullptr;
  }

 private:
  TEntry& Value(int Index) { return FValueTexts.Of(FValues[static_cast<size_t>(Index)]); }
  TEntry& Percent(int Index) {
    const double value = FValues[static_cast<size_t>(Index)];
    return FPercentTexts.Of(FTotal == 0 ? 0.0 : value * 100.0 / FTotal);
  }
  const UnicodeString& TotalText() {
    if (!FTotalKnown) FTotalText = FormatFloat(FSeries.GetValueFormat(), FTotal);
    FTotalKnown = true;
    return FTotalText;
  }
  TEntry& Joined(const UnicodeString& Text) {
    return FJoined.try_emplace(Text, TEntry{Text, TSize(-1, -1), TRect(), 0}).first->second;
  }

  TEntry& Compose(int Index) {
    const UnicodeString label = FSeries.HasLabels() ? FSeries.GetXLabel(Index) : UnicodeString();
    switch (FStyle) {
      case smsValue: return Value(Index);
      case smsPercent: return Percent(Index);
      case smsLabel:
      case smsLegend: return label.empty() ? Value(Index) : Joined(label);
      case smsLabelPercent: return label.empty() ? Percent(Index) : Joined(label + u" " + Percent(Index).Text);
      case smsLabelValue: return label.empty() ? Value(Index) : Joined(label + u" " + Value(Index).Text);
      case smsPercentTotal: return Joined(Percent(Index).Text + u" of " + TotalText());
      case smsLabelPercentTotal:
        return Joined((label.empty() ? UnicodeString() : label + u" ") + Percent(Index).Text + u" of " + TotalText());
      case smsXValue: return FValueTexts.Of(FOthers[static_cast<size_t>(Index)]);
    }
    return Value(Index);
  }

  bool Measure(TEntry& E) {
    // Room around the text's box for what its glyphs ink beyond it; a
    // turned text inks on any side of where it is drawn, up to its width
    // and height away.
    const bool turned = FSeries.GetMarks()->GetFont()->GetOrientation() % 3600 != 0;
    const long long pad = turned ? static_cast<long long>(E.Size.cx) + E.Size.cy + 4 : E.Size.cy + 4;
    const long long w = (turned ? 0 : E.Size.cx) + 2 * pad, h = (turned ? 0 : E.Size.cy) + 2 * pad;
    if (w > 4096 || h > 1024) return false;
    if (!FScratch) {
      FScratch = std::make_unique<TBitmap>();
      FScratch->SetPixelFormat(pf32bit);
      FScratch->GetCanvas()->SetFont(FSeries.GetMarks()->GetFont());
      FScratch->GetCanvas()->GetFont()->SetColor(clBlack);
    }
    TBitmap& b = *FScratch;
    if (b.GetWidth() < w || b.GetHeight() < h) b.SetSize(std::max<int>(b.GetWidth(), static_cast<int>(w)), std::max<int>(b.GetHeight(), static_cast<int>(h)));
    // Each text measured goes over the whole scratch: past a budget of
    // pixels, the texts left are taken as unknown (their marks are drawn).
    const long long cost = static_cast<long long>(b.GetWidth()) * b.GetHeight();
    if (cost > FInkBudget) return false;
    FInkBudget -= cost;
    TCanvas* c = b.GetCanvas();
    if (c->TextExtent(E.Text) != E.Size) return false;  // the font differs there (another resolution)
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, static_cast<int>(w), static_cast<int>(h)));
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(static_cast<int>(pad), static_cast<int>(pad), E.Text);
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(b.ScanLine(y));
      for (int x = 0; x < w; ++x) {
        if ((row[x] & 0xFFFFFF) == 0xFFFFFF) continue;
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return false;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    }
    const int p = static_cast<int>(pad);
    E.Ink = left > right ? TRect() : TRect(left - p, top - p, right - p, bottom - p);
    return true;
  }

  const TChartSeries& FSeries;
  TCanvas* FCanvas;
  std::unique_ptr<TBitmap> FScratch;
  long long FInkBudget = 1LL << 25;
  TSeriesMarksStyle FStyle;
  const std::vector<double>& FValues;
  const std::vector<double>& FOthers;
  double FTotal;
  TMarkNumberTexts FValueTexts, FPercentTexts;
  std::unordered_map<UnicodeString, TEntry> FJoined;
  UnicodeString FTotalText;
  bool FTotalKnown = false;
};

// The pixels of the clip's box that the marks drawn after the one at hand
// wholly paint over.
class TMarkCover {
 public:
  explicit TMarkCover(const TRect& Area)
      : FArea(Area), FWords((static_cast<size_t>(Area.Width()) + 63) / 64),
        FBits(FWords * static_cast<size_t>(Area.Height()), 0) {}

  // True when every pixel of R inside the area is painted over (so also
  // when R lies wholly outside).
  bool Hidden(const TRect& R) const {
    TSpan span;
    if (!Span(R, span)) return true;
    const std::uint64_t* row = FBits.data() + static_cast<size_t>(span.Top) * FWords;
    for (int y = span.Top; y < span.Bottom; ++y, row += FWords) {
      if (span.First == span.Last) {
        if ((row[span.First] & (span.Head & span.Tail)) != (span.Head & span.Tail)) return false;
        continue;
      }
      if ((row[span.First] & span.Head) != span.Head || (row[span.Last] & span.Tail) != span.Tail) return false;
      for (size_t w = span.First + 1; w < span.Last; ++w)
        if (row[w] != ~std::uint64_t(0)) return false;
    }
    return true;
  }

  void Cover(const TRect& R) {
    TSpan span;
    if (!Span(R, span)) return;
    std::uint64_t* row = FBits.data() + static_cast<size_t>(span.Top) * FWords;
    for (int y = span.Top; y < span.Bottom; ++y, row += FWords) {
      if (span.First == span.Last) {
        row[span.First] |= span.Head & span.Tail;
        continue;
      }
      row[span.First] |= span.Head;
      row[span.Last] |= span.Tail;
      for (size_t w = span.First + 1; w < span.Last; ++w) row[w] = ~std::uint64_t(0);
    }
  }

 private:
  // The rows of a rectangle within the area, the words its columns fall in
  // and the masks of its columns in the first and the last word.
  struct TSpan {
    int Top, Bottom;
    size_t First, Last;
    std::uint64_t Head, Tail;
  };

  bool Span(const TRect& R, TSpan& Out) const {
    const int left = std::max(R.Left, FArea.Left) - FArea.Left, right = std::min(R.Right, FArea.Right) - FArea.Left;
    Out.Top = std::max(R.Top, FArea.Top) - FArea.Top;
    Out.Bottom = std::min(R.Bottom, FArea.Bottom) - FArea.Top;
    if (left >= right || Out.Top >= Out.Bottom) return false;
    Out.First = static_cast<size_t>(left) / 64;
    Out.Last = static_cast<size_t>(right - 1) / 64;
    Out.Head = ~std::uint64_t(0) << (left % 64);
    Out.Tail = ~std::uint64_t(0) >> (63 - (right - 1) % 64);
    return true;
  }

  TRect FArea;
  size_t FWords;
  std::vector<std::uint64_t> FBits;
};

// A mark to draw: its point's pixel, its box and its text, and which of its
// arrow, box and text show.
struct TPlacedMark {
  TPoint At;
  TRect Box;
  const UnicodeString* Text;
  int TextWidth;
  bool Arrow = true, Frame = true, Label = true;
};

// The part of a mark's box that drawing it surely paints over whatever lay
// below, or an empty rectangle.
TRect OpaquePart(const TSeriesMarks& Marks, const TRect& Box) {
  const TChartPen* frame = Marks.GetFrame();
  if (Marks.GetTransparent() || frame->GetMode() != pmCopy) return TRect();
  if (!frame->GetVisible() || frame->GetStyle() == psClear)
    return TRect(Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1);  // the brush alone, a pixel short
  const int w = std::max(frame->GetWidth(), 1);
  if (w == 1 && frame->GetStyle() == psSolid) return Box;
  return TRect(Box.Left + w, Box.Top + w, Box.Right - w, Box.Bottom - w);  // inside any pen
}

// Draws the marks in their order, each as drawing it on its own through the
// canvas does: its arrow, its framed box, its text over the box. The frame
// pen and the box's brush stay selected throughout and the arrow's pen is
// selected around each arrow, so that no tool is made again for each mark.
template <class It>
void DrawPlacedMarks(TSeriesMarks& Marks, TCanvas* C, It First, It Last) {
  TChartPen* arrowPen = Marks.GetArrow();
  const bool transparent = Marks.GetTransparent(), framed = Marks.GetFrame()->GetVisible();
  Marks.GetFrame()->ApplyTo(C);
  C->GetBrush()->SetStyle(transparent ? bsClear : bsSolid);
  C->GetBrush()->SetColor(Marks.GetBackColor());
  C->Changing();
  HDC dc = C->GetHandle();
  const HGDIOBJ framePen = GetCurrentObject(dc, OBJ_PEN);
  const int frameRop = GetROP2(dc), arrowRop = PenModeToRop2(arrowPen->GetMode()), bkMode = GetBkMode(dc);
  const HGDIOBJ arrowHandle = arrowPen->GetVisible() ? arrowPen->GetHandle() : nullptr;
  const bool rtl = C->GetCanvasOrientation() == coRightToLeft;
  const UINT textFlags = static_cast<UINT>(C->GetTextFlags());
  TPoint end;
  bool moved = false;
  for (It it = First; it != Last; ++it) {
    const TRect& box = it->Box;
    if (it->Arrow && Marks.GetArrowLength() > 0) {
      MoveToEx(dc, it->At.X, it->At.Y, nullptr);
      if (arrowHandle) {
        SelectObject(dc, arrowHandle);
        SetROP2(dc, arrowRop);
        SetBkMode(dc, TRANSPARENT);
        LineTo(dc, it->At.X, box.Bottom);
        SetBkMode(dc, bkMode);
        SelectObject(dc, framePen);
        SetROP2(dc, frameRop);
      }
    }
    if (!it->Frame) continue;
    if (!transparent || framed) Rectangle(dc, box.Left, box.Top, box.Right, box.Bottom);
    if (!it->Label) continue;
    const UnicodeString& text = *it->Text;
    const int width = it->TextWidth;
    const int x = box.Left + 2 + (rtl ? width + 1 : 0);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, x, box.Top + 1, textFlags, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    SetBkMode(dc, bkMode);
    end = TPoint(x + width, box.Top + 1);
    moved = true;
  }
  if (moved) MoveToEx(dc, end.X, end.Y, nullptr);
  C->Changed();
  C->GetBrush()->SetStyle(bsClear);
}

}  // namespace

void TChartSeries::DrawMarks(const TSeriesPaintContext& Context) {
  if (!FMarks->GetVisible() || !GetHorizAxisObject()) return;
  TCanvas* c = Context.Canvas;
  c->SetFont(FMarks->GetFont());
  const int n = Count();
  const auto& positions = FMarks->Positions();
  const int arrowLength = FMarks->GetArrowLength();
  TMarkTexts texts(*this, c);

  // Marks are left out only on a canvas that paints pixels straight away
  // (not on one that records what is drawn for playing it back elsewhere),
  // in colour and with plain text settings: a text's ink is measured so.
  HDC dc = c->GetHandle();
  const DWORD kind = GetObjectType(reinterpret_cast<HGDIOBJ>(dc));
  const TRect clip = c->GetClipRect();
  const bool cull = (kind == OBJ_DC || kind == OBJ_MEMDC) && GetDeviceCaps(dc, BITSPIXEL) >= 24 && GetTextAlign(dc) == 0 &&
                    GetTextCharacterExtra(dc) == 0 && c->GetTextFlags() == 0 && c->GetCanvasOrientation() == coLeftToRight &&
                    static_cast<long long>(clip.Width()) * clip.Height() <= 64LL * 1024 * 1024;
  TMarkCover cover(cull ? clip : TRect());
  const TChartPen* arrowPen = FMarks->GetArrow();
  const int arrowWidth = std::clamp(arrowPen->GetWidth(), 1, 1000);
  const bool thinArrow = arrowWidth == 1 && arrowPen->GetStyle() == psSolid;
  const bool opaqueArrow = arrowLength > 0 && thinArrow && arrowPen->GetVisible() && arrowPen->GetMode() == pmCopy;
  const int frameWidth = std::clamp(FMarks->GetFrame()->GetWidth(), 1, 1000);
  const int frameReach = frameWidth > 1 ? frameWidth / 2 + 1 : 0;  // a wide pen's stroke centres on the box's edge

  // From the last mark to the first: a mark stays when some pixel it may
  // touch is not painted over by the marks kept after it.
  std::vector<TPlacedMark> shown;
  for (int i = n - 1; i >= 0; --i) {
    if (IsNull(i)) continue;
    auto& text = texts.Of(i);
    const TSize size = text.Size;
    const TPoint at = MarkAnchor(i, Context);
    TRect box(at.X - size.cx / 2 - 2, at.Y - arrowLength - size.cy - 2, 0, 0);
    const auto slot = static_cast<size_t>(i);
    if (slot < positions.size() && positions[slot].Custom) box = TRect(positions[slot].LeftTop.X, positions[slot].LeftTop.Y, 0, 0);
    box.Right = box.Left + size.cx + 4;
    box.Bottom = box.Top + size.cy + 2;
    TPlacedMark mark{at, box, &text.Text, size.cx, true, true, true};
    if (cull) {
      // A part that the marks after it paint over is left out; a box shows
      // under its text.
      const TRect frame(box.Left - frameReach, box.Top - frameReach, box.Right + frameReach, box.Bottom + frameReach);
      // A thin solid line takes its first pixel and leaves its last.
      const int top = std::min(at.Y, box.Bottom), bottom = std::max(at.Y, box.Bottom);
      const TRect arrow = !thinArrow        ? TRect(at.X - arrowWidth, top - arrowWidth, at.X + arrowWidth + 1, bottom + arrowWidth + 1)
                          : at.Y > box.Bottom ? TRect(at.X, box.Bottom + 1, at.X + 1, at.Y + 1)
                                              : TRect(at.X, at.Y, at.X + 1, box.Bottom);
      mark.Arrow = arrowLength > 0 && !cover.Hidden(arrow);
      const bool frameShown = !cover.Hidden(frame);
      const TRect* ink = texts.Ink(text);
      const TRect inked = ink ? TRect(ink->Left + box.Left + 2, ink->Top + box.Top + 1, ink->Right + box.Left + 2, ink->Bottom + box.Top + 1)
                              : TRect();
      const bool inside = ink && inked.Left >= frame.Left && inked.Top >= frame.Top && inked.Right <= frame.Right &&
                          inked.Bottom <= frame.Bottom;
      mark.Label = !ink || (inside ? frameShown && !cover.Hidden(inked) : !cover.Hidden(inked));
      mark.Frame = frameShown || mark.Label;
      if (!mark.Arrow && !mark.Frame) continue;
      cover.Cover(OpaquePart(*FMarks, box));
      if (opaqueArrow) cover.Cover(arrow);
    }
    shown.push_back(mark);
  }

  if (!shown.empty()) DrawPlacedMarks(*FMarks, c, shown.rbegin(), shown.rend());
}

}  // namespace plat
