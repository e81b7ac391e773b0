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
    auto [it, added] = FPlain && Key(Value, key) ? FTexts.try_emplace(static_cast<std::uint64_t>(key))
                                                 : FExact.try_emplace(std::bit_cast<std::uint64_t>(Value));
    if (added) it->second.Text = FormatFloat(FFormat, Value);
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
  TEntry& Joined(const UnicodeString& Text) { return FJoined.try_emplace(Text, TEntry{Text, TSize(-1, -1), TRect(), 0}).first->second; }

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
    const int pad = E.Size.cy + 4;
    const long long w = static_cast<long long>(E.Size.cx) + 2 * pad, h = static_cast<long long>(E.Size.cy) + 2 * pad;
    if (w > 4096 || h > 1024) return false;
    if (!FScratch) {
      FScratch = std::make_unique<TBitmap>();
      FScratch->SetPixelFormat(pf32bit);
      FScratch->GetCanvas()->SetFont(FSeries.GetMarks()->GetFont());
      FScratch->GetCanvas()->GetFont()->SetColor(clBlack);
    }
    TBitmap& b = *FScratch;
    if (b.GetWidth() < w || b.GetHeight() < h) b.SetSize(std::max<int>(b.GetWidth(), static_cast<int>(w)), std::max<int>(b.GetHeight(), static_cast<int>(h)));
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect(0, 0, static_cast<int>(w), static_cast<int>(h)));
    c->GetBrush()->SetStyle(bsClear);
    c->TextOut(pad, pad, E.Text);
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
    E.Ink = left > right ? TRect() : TRect(left - pad, top - pad, right - pad, bottom - pad);
    return true;
  }

  const TChartSeries& FSeries;
  TCanvas* FCanvas;
  std::unique_ptr<TBitmap> FScratch;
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
    TRect r;
    if (!Clip(R, r)) return true;
    for (int y = r.Top; y < r.Bottom; ++y)
      if (!Walk(y, r.Left, r.Right, [](std::uint64_t& w, std::uint64_t m) { return (w & m) == m; })) return false;
    return true;
  }

  void Cover(const TRect& R) {
    TRect r;
    if (!Clip(R, r)) return;
    for (int y = r.Top; y < r.Bottom; ++y)
      Walk(y, r.Left, r.Right, [](std::uint64_t& w, std::uint64_t m) {
        w |= m;
        return true;
      });
  }

 private:
  bool Clip(const TRect& R, TRect& Out) const {
    Out = TRect(std::max(R.Left, FArea.Left) - FArea.Left, std::max(R.Top, FArea.Top) - FArea.Top,
                std::min(R.Right, FArea.Right) - FArea.Left, std::min(R.Bottom, FArea.Bottom) - FArea.Top);
    return Out.Left < Out.Right && Out.Top < Out.Bottom;
  }

  // Applies Step to the words of row y holding columns [x0, x1) with the
  // mask of those columns; stops at the first false.
  template <class Step>
  bool Walk(int y, int x0, int x1, Step&& step) const {
    auto* row = const_cast<std::uint64_t*>(FBits.data()) + static_cast<size_t>(y) * FWords;
    for (int w = x0 / 64; w * 64 < x1; ++w) {
      const int lo = std::max(x0 - w * 64, 0), hi = std::min(x1 - w * 64, 64);
      const std::uint64_t mask = (hi == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << hi) - 1) & ~((std::uint64_t(1) << lo) - 1);
      if (!step(row[w], mask)) return false;
    }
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
  // (not on one that records what is drawn for playing it back elsewhere)
  // in colour (a text's ink is measured in colour).
  HDC dc = c->GetHandle();
  const DWORD kind = GetObjectType(reinterpret_cast<HGDIOBJ>(dc));
  const TRect clip = c->GetClipRect();
  const bool cull = (kind == OBJ_DC || kind == OBJ_MEMDC) && GetDeviceCaps(dc, BITSPIXEL) >= 24 &&
                    static_cast<long long>(clip.Width()) * clip.Height() <= 64LL * 1024 * 1024;
  TMarkCover cover(cull ? clip : TRect());
  const TChartPen* arrowPen = FMarks->GetArrow();
  const int arrowWidth = std::clamp(arrowPen->GetWidth(), 1, 1000);
  const bool thinArrow = arrowWidth == 1 && arrowPen->GetStyle() == psSolid;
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
    TPlacedMark mark{at, box, &text.Text};
    if (cull) {
      // A part that the marks after it paint over is left out; a box shows
      // under its text.
      const TRect frame(box.Left - frameReach, box.Top - frameReach, box.Right + frameReach, box.Bottom + frameReach);
      const int top = std::min(at.Y, box.Bottom), bottom = std::max(at.Y, box.Bottom);
      const TRect arrow = thinArrow ? TRect(at.X, top - 1, at.X + 1, bottom + 2)
                                    : TRect(at.X - arrowWidth, top - arrowWidth, at.X + arrowWidth + 1, bottom + arrowWidth + 1);
      const TRect* ink = texts.Ink(text);
      mark.Arrow = arrowLength > 0 && !cover.Hidden(arrow);
      mark.Label = !ink || !cover.Hidden(TRect(ink->Left + box.Left + 2, ink->Top + box.Top + 1, ink->Right + box.Left + 2,
                                               ink->Bottom + box.Top + 1));
      mark.Frame = mark.Label || !cover.Hidden(frame);
      if (!mark.Arrow && !mark.Frame) continue;
      cover.Cover(OpaquePart(*FMarks, box));
    }
    shown.push_back(mark);
  }

  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    const TRect& box = it->Box;
    if (arrowLength > 0 && it->Arrow) {
      FMarks->GetArrow()->ApplyTo(c);
      c->MoveTo(it->At.X, it->At.Y);
      c->LineTo(it->At.X, box.Bottom);
    }
    if (!it->Frame) continue;
    FMarks->GetFrame()->ApplyTo(c);
    c->GetBrush()->SetStyle(FMarks->GetTransparent() ? bsClear : bsSolid);
    c->GetBrush()->SetColor(FMarks->GetBackColor());
    if (!FMarks->GetTransparent() || FMarks->GetFrame()->GetVisible()) c->Rectangle(box);
    c->GetBrush()->SetStyle(bsClear);
    if (it->Label) c->TextOut(box.Left + 2, box.Top + 1, *it->Text);
  }
}

}  // namespace plat
