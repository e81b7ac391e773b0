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
#include "platform/gdi/GdiCairo.h"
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
    // Neighbouring points often round alike: the values surely rounding to
    // the last entry's text are told by two comparisons.
    const double q = std::fabs(Value) * FScale;
    if (q >= FLastLow && q <= FLastHigh && (FLastAnySign || (Value < 0) == FLastNegative)) return *FLast;
    long long key = 0;
    const bool rounded = FPlain && Key(Value, key);
    // Nearer the halves, its rounding tells.
    if (FLast && rounded && FLastRounded && key == FLastKey) return *FLast;
    return Find(Value, rounded, key);
  }

 private:
  [[gnu::noinline]] TEntry& Find(double Value, bool rounded, long long key) {
    auto [it, added] = rounded ? FTexts.try_emplace(static_cast<std::uint64_t>(key))
                               : FExact.try_emplace(std::bit_cast<std::uint64_t>(Value));
    if (added) it->second.Text = FormatFloat(FFormat, Value);
    FLast = &it->second;
    FLastRounded = rounded;
    FLastKey = key;
    // The quotients that Key surely rounds to the same whole, kept well
    // apart from the halves it leaves to FormatFloat; the sign matters
    // unless the whole is zero.
    FLastLow = 1;
    FLastHigh = 0;
    if (rounded) {
      const auto whole = static_cast<double>(key < 0 ? -key : key);
      FLastLow = whole == 0 ? 0.0 : whole - 0.5 + 4e-6;
      FLastHigh = std::min(whole + 0.5 - 4e-6, 999999999.0);
      FLastNegative = key < 0;
      FLastAnySign = key == 0;
    }
    return it->second;
  }

  // The value's rounding to the picture's decimals, signed; false when it
  // cannot be told for sure from the double at hand.
  bool Key(double Value, long long& Result) const {
    if (!std::isfinite(Value)) return false;
    const double q = std::fabs(Value) * FScale;  // within 2^-53 of the exact product
    if (!(q < 1e9)) return false;
    const auto truncated = static_cast<long long>(q);  // q's floor: q is not negative
    const double whole = static_cast<double>(truncated), part = q - whole;
    if (std::fabs(part - 0.5) < 1e-6) return false;
    const long long n = truncated + (part > 0.5 ? 1 : 0);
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
  double FLastLow = 1, FLastHigh = 0;  // no last entry: nothing lies between
  bool FLastNegative = false, FLastAnySign = false;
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
        FPercentTexts(S.GetPercentFormat()) {
  }

  // Works out the shares of the total of the points from First on (at most
  // kShares of them) ahead of their marks, in a run of divisions that
  // do not wait on each other.
  static constexpr int kShares = 512;
  void Prepare(int First, int Count) {
    const bool shares = FStyle == smsPercent || FStyle == smsLabelPercent || FStyle == smsPercentTotal || FStyle == smsLabelPercentTotal;
    const auto left = static_cast<long long>(FValues.size()) - First;
    FSharesFirst = First;
    FSharesCount = !shares || First < 0 ? 0 : static_cast<int>(std::clamp<long long>(std::min<long long>(Count, left), 0, kShares));
    if (FSharesCount == 0) return;
    const double* values = FValues.data() + First;
    if (FTotal == 0)
      std::fill(FShares, FShares + FSharesCount, 0.0);
    else
      for (int i = 0; i < FSharesCount; ++i) FShares[i] = values[i] * 100.0 / FTotal;
  }

  TEntry& Of(int Index) {
    TEntry& e = FStyle == smsPercent ? Percent(Index) : FStyle == smsValue ? Value(Index) : Compose(Index);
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
  // A point's share of the series' total.
  TEntry& Percent(int Index) {
    const int k = Index - FSharesFirst;
    if (k >= 0 && k < FSharesCount) return FPercentTexts.Of(FShares[k]);
    return FPercentTexts.Of(FTotal == 0 ? 0.0 : FValues[static_cast<size_t>(Index)] * 100.0 / FTotal);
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
    switch (FStyle) {
      case smsValue: return Value(Index);
      case smsPercent: return Percent(Index);
      default: break;
    }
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
      // Three bytes a pixel: the picture is read back without converting
      // its colours.
      FScratch = std::make_unique<TBitmap>();
      FScratch->SetPixelFormat(pf24bit);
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
      const BYTE* row = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        if ((row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) == 0xFF) continue;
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
  long long FInkBudget = 1LL << 23;
  TSeriesMarksStyle FStyle;
  const std::vector<double>& FValues;
  const std::vector<double>& FOthers;
  double FTotal;
  TMarkNumberTexts FValueTexts, FPercentTexts;
  double FShares[kShares];
  int FSharesFirst = 0, FSharesCount = 0;
  std::unordered_map<UnicodeString, TEntry> FJoined;
  UnicodeString FTotalText;
  bool FTotalKnown = false;
};

// The pixels of the clip's box that the marks drawn after the one at hand
// wholly paint over. Pixels outside the box count as painted over: nothing
// shows there.
class TMarkCover {
 public:
  explicit TMarkCover(const TRect& Area)
      : FArea(Area), FWords((static_cast<size_t>(Area.Width()) + 63) / 64),
        FBits(FWords * static_cast<size_t>(Area.Height()), 0) {}

  // True when every pixel of R inside the area is painted over (so also
  // when R lies wholly outside).
  bool Hidden(const TRect& R) {
    if (FStack.Holds(R) || FStem.Holds(R)) return true;
    if (R.Width() == 1) {
      TSpan span;
      if (!Span(R, span)) return true;
      if (!BitsHidden(span)) return false;
      KeepStem(span);
      return true;
    }
    TRect parts[2];
    const int n = Unstacked(R, parts);
    for (int i = 0; i < n; ++i) {
      TSpan span;
      if (Span(parts[i], span) && !BitsHidden(span)) return false;
    }
    return true;
  }

  // The smallest rectangle holding every pixel of R inside the area that
  // is not painted over; empty when there is none.
  TRect Uncovered(const TRect& R) const {
    if (FStack.Holds(R)) return TRect();
    TRect parts[2];
    const int n = Unstacked(R, parts);
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX, right = INT_MIN;
    for (int i = 0; i < n; ++i) {
      TSpan span;
      if (Span(parts[i], span)) BitsUncovered(span, top, bottom, left, right);
    }
    if (top > bottom) return TRect();
    return TRect(left + FArea.Left, top + FArea.Top, right + FArea.Left, bottom + FArea.Top);
  }

  // Paints R over. Opaque says that R is what a mark surely paints
  // over (not an arrow), so that it may stack with the boxes above and
  // below it.
  void Cover(const TRect& R, bool Box) {
    if (R.IsEmpty()) return;
    // The rows the stack holds are painted over already.
    TRect parts[2];
    const int n = Unstacked(R, parts);
    if (Box) FStack.Add(R);
    for (int i = 0; i < n; ++i) {
      TSpan span;
      if (!Span(parts[i], span)) continue;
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
  }

  // True when the stack of boxes or the column last found painted over
  // holds R: painted over, told without a look at the bits.
  bool Held(const TRect& R) const { return FStack.Holds(R) || FStem.Holds(R); }

  // A box that the pass finds painted over already stacks as well.
  void Stack(const TRect& Box) {
    if (!Box.IsEmpty()) FStack.Add(Box);
  }

 private:
  // The rows of a rectangle within the area, the words its columns fall in
  // and the masks of its columns in the first and the last word.
  struct TSpan {
    int Top, Bottom;
    size_t First, Last;
    std::uint64_t Head, Tail;
  };

  // The rows of R that the stack does not hold, above and below it, where
  // the stack spans R's columns (its pixels are all painted over); else R.
  int Unstacked(const TRect& R, TRect (&Parts)[2]) const {
    const TRect& s = FStack.Area;
    if (s.IsEmpty() || R.Left < s.Left || R.Right > s.Right || R.Bottom <= s.Top || R.Top >= s.Bottom) {
      Parts[0] = R;
      return 1;
    }
    int n = 0;
    if (R.Top < s.Top) Parts[n++] = TRect(R.Left, R.Top, R.Right, s.Top);
    if (R.Bottom > s.Bottom) Parts[n++] = TRect(R.Left, s.Bottom, R.Right, R.Bottom);
    return n;
  }

  bool BitsHidden(const TSpan& span) const {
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

  // Widens top..bottom and left..right (area pixels) to the pixels of the
  // span not painted over.
  void BitsUncovered(const TSpan& span, int& top, int& bottom, int& left, int& right) const {
    const std::uint64_t* row = FBits.data() + static_cast<size_t>(span.Top) * FWords;
    for (int y = span.Top; y < span.Bottom; ++y, row += FWords) {
      bool open = false;
      for (size_t w = span.First; w <= span.Last; ++w) {
        std::uint64_t mask = ~std::uint64_t(0);
        if (w == span.First) mask &= span.Head;
        if (w == span.Last) mask &= span.Tail;
        const std::uint64_t bare = ~row[w] & mask;
        if (!bare) continue;
        open = true;
        const int base = static_cast<int>(w * 64);
        left = std::min(left, base + std::countr_zero(bare));
        right = std::max(right, base + 64 - std::countl_zero(bare));
      }
      if (!open) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }

  // Boxes of one width in one place, each reaching or overlapping the
  // last, as the marks of neighbouring points of a dense series are: a
  // rectangle wholly painted over, told without a look at the bits.
  struct TStack {
    TRect Area;
    bool Holds(const TRect& R) const {
      return !Area.IsEmpty() && R.Left >= Area.Left && R.Right <= Area.Right && R.Top >= Area.Top &&
             R.Bottom <= Area.Bottom;
    }
    void Add(const TRect& Box) {
      if (Box.Left == Area.Left && Box.Right == Area.Right && Box.Top <= Area.Bottom && Box.Bottom >= Area.Top) {
        Area.Top = std::min(Area.Top, Box.Top);
        Area.Bottom = std::max(Area.Bottom, Box.Bottom);
      } else {
        Area = Box;
      }
    }
  };

  // A column of pixels found painted over, reaching as far up and down as
  // its pixels are (within a bound): the arrows of neighbouring marks stand
  // in one column, each a little above or below the last. Painted pixels
  // stay painted, so the column stays true for the rest of the pass.
  void KeepStem(const TSpan& Column) {
    const std::uint64_t bit = Column.Head & Column.Tail;
    const auto painted = [&](int y) { return (FBits[static_cast<size_t>(y) * FWords + Column.First] & bit) != 0; };
    int top = Column.Top, bottom = Column.Bottom;
    for (int reach = 0; reach < 64 && top > 0 && painted(top - 1); ++reach) --top;
    for (int reach = 0; reach < 64 && bottom < FArea.Height() && painted(bottom); ++reach) ++bottom;
    const int x = static_cast<int>(Column.First * 64) + std::countr_zero(bit) + FArea.Left;
    FStem.Area = TRect(x, top + FArea.Top, x + 1, bottom + FArea.Top);
  }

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
  TStack FStack;
  TStack FStem;  // Holds alone: a column painted over
};

// A mark to draw: its point's pixel, its box and its text, and which of its
// arrow, box and text show. Paint is the rectangle drawn for the box: the
// box, or where the marks after it leave part of it to see, the part of it
// that gives those pixels the colours the whole box gives them.
struct TPlacedMark {
  TPoint At;
  TRect Box;
  TRect Paint;
  const UnicodeString* Text;
  int TextWidth;
  bool Arrow = true, Frame = true, Label = true;
};

// Draws the marks in their order, each as drawing it on its own through the
// canvas does: its arrow, its framed box, its text over the box. The frame
// pen and the box's brush stay selected throughout and the arrow's pen is
// selected around each arrow, so that no tool is made again for each mark.
// An arrow's dashes leave what lies below them in their gaps. Solid
// arrows of one pixel copied on a plain picture are filled as the pixels
// their line takes, with no tool changed.
template <class It>
void DrawPlacedMarks(TSeriesMarks& Marks, TCanvas* C, It First, It Last, bool SolidArrows) {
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
  const HBRUSH arrowFill = SolidArrows && arrowHandle ? CreateSolidBrush(ColorToRGB(arrowPen->GetColor())) : nullptr;
  const bool rtl = C->GetCanvasOrientation() == coRightToLeft;
  const UINT textFlags = static_cast<UINT>(C->GetTextFlags());
  TPoint end;
  bool moved = false;
  // Filled arrows and boxes in a row are drawn by one call.
  std::vector<RECT> rects;
  std::vector<HBRUSH> fills;
  const auto flush = [&] {
    if (!rects.empty()) PolyRectangle(dc, rects.data(), fills.data(), static_cast<int>(rects.size()));
    rects.clear();
    fills.clear();
  };
  for (It it = First; it != Last; ++it) {
    const TRect& box = it->Box;
    if (it->Arrow && Marks.GetArrowLength() > 0 && arrowFill) {
      // A line takes its first pixel and leaves its last.
      const TPoint& at = it->At;
      rects.push_back(at.Y > box.Bottom ? TRect(at.X, box.Bottom + 1, at.X + 1, at.Y + 1) : TRect(at.X, at.Y, at.X + 1, box.Bottom));
      fills.push_back(arrowFill);
    } else if (it->Arrow && Marks.GetArrowLength() > 0) {
      flush();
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
    const TRect& paint = it->Paint;
    if (!transparent || framed) {
      rects.push_back(paint);
      fills.push_back(nullptr);
    }
    if (!it->Label) continue;
    flush();
    const UnicodeString& text = *it->Text;
    const int width = it->TextWidth;
    const int x = box.Left + 2 + (rtl ? width + 1 : 0);
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutW(dc, x, box.Top + 1, textFlags, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
    SetBkMode(dc, bkMode);
    end = TPoint(x + width, box.Top + 1);
    moved = true;
  }
  flush();
  if (moved) MoveToEx(dc, end.X, end.Y, nullptr);
  if (arrowFill) DeleteObject(arrowFill);
  C->Changed();
  C->GetBrush()->SetStyle(bsClear);
}

// The marks of a series placed from the last to the first, each left out
// where the marks kept after it wholly paint over what it would paint.
class TMarkPlacer {
 public:
  TMarkPlacer(const TSeriesMarks& Marks, const TRect& Clip, bool Cull)
      : FCull(Cull), FCover(Cull ? Clip : TRect()) {
    const TChartPen* arrowPen = Marks.GetArrow();
    FArrowLength = Marks.GetArrowLength();
    FArrowWidth = std::clamp(arrowPen->GetWidth(), 1, 1000);
    FThinArrow = FArrowWidth == 1 && arrowPen->GetStyle() == psSolid;
    FOpaqueArrow = FArrowLength > 0 && FThinArrow && arrowPen->GetVisible() && arrowPen->GetMode() == pmCopy;
    const TChartPen* frame = Marks.GetFrame();
    const int frameWidth = std::clamp(frame->GetWidth(), 1, 1000);
    FFrameReach = frameWidth > 1 ? frameWidth / 2 + 1 : 0;  // a wide pen's stroke centres on the box's edge
    // Boxes that are their pen's outline of one pixel and their brush
    // inside, or their brush alone: a part of one paints those colours.
    const bool opaque = !Marks.GetTransparent() && frame->GetMode() == pmCopy;
    FPenless = opaque && (!frame->GetVisible() || frame->GetStyle() == psClear);
    FOutlined = opaque && !FPenless && frameWidth == 1 && frame->GetStyle() == psSolid;
    FInset = !opaque ? -1 : FOutlined ? 0 : FPenless ? 1 : std::max(frame->GetWidth(), 1);
  }

  // Places the mark of a point at At with a text of Size, Ink the pixels
  // its text inks from where it is drawn (null when not known). False when
  // nothing of it shows.
  template <class TInk>
  bool Place(const TPoint& At, const TRect& Box, const TSize& Size, const UnicodeString& Text, TInk&& Ink,
             TPlacedMark& Out) {
    if (!FCull) {
      Out = TPlacedMark{At, Box, Box, &Text, Size.cx, true, true, true};
      return true;
    }
    // A part that the marks after it paint over is left out; a box shows
    // under its text.
    const TRect frame = Frame(Box);
    const TRect arrow = Arrow(At, Box);
    const bool arrowShown = FArrowLength > 0 && !FCover.Hidden(arrow);
    const TRect bare = FCover.Uncovered(frame);
    const bool frameShown = !bare.IsEmpty();
    const TRect* ink = Ink();
    const TRect inked = ink ? Inked(*ink, Box) : TRect();
    const bool inside = ink && Within(inked, frame);
    const bool label = !ink || (inside ? frameShown && !FCover.Hidden(inked) : !FCover.Hidden(inked));
    const TRect opaquePart = Opaque(Box);
    if (!arrowShown && !frameShown && !label) {
      // Painted over already: the box stacks with its neighbours.
      FCover.Stack(opaquePart);
      return false;
    }
    Out = TPlacedMark{At, Box, Box, &Text, Size.cx, arrowShown, frameShown || label, label};
    if (Out.Frame && !Out.Label) Out.Paint = PaintedPart(Box, bare);
    Out.Frame = Out.Frame && !Out.Paint.IsEmpty();
    FCover.Cover(opaquePart, true);
    if (FOpaqueArrow) FCover.Cover(arrow, false);
    return Out.Arrow || Out.Frame;
  }

  // Whether the mark of a point at At with Box is surely left out, told
  // without a look at the bits: its frame and its arrow lie in what is
  // known painted over and its text (Ink, the pixels it inks; null when not
  // yet measured) inks inside its frame. Place leaves such a mark out too.
  bool SurelyHidden(const TPoint& At, const TRect& Box, const TRect* Ink) const {
    if (!FCull || !Ink) return false;
    const TRect frame = Frame(Box);
    return Within(Inked(*Ink, Box), frame) && FCover.Held(frame) && (FArrowLength <= 0 || FCover.Held(Arrow(At, Box)));
  }

  // Whether thin solid arrows copied on a plain picture are drawn.
  bool SolidArrows() const { return FCull && FOpaqueArrow; }

  // Joins the boxes of Marks (in the order they are drawn) that paint one
  // colour each and together make a rectangle, drawn one after the other
  // with no arrow between: the rectangle they make, drawn once, paints the
  // same pixels in the same colour. A box of one colour is a thin one's
  // outline (two pixels across or fewer) or a box without a pen.
  void JoinSolidBoxes(std::vector<TPlacedMark>& Marks) const {
    if (!FOutlined && !FPenless) return;
    // The pixels a box's rectangle paints (a penless one's brush stops a
    // pixel short), and back.
    const int cut = FPenless ? 1 : 0;
    const auto painted = [&](const TRect& R) { return TRect(R.Left, R.Top, R.Right - cut, R.Bottom - cut); };
    size_t kept = 0;
    for (size_t i = 0; i < Marks.size(); ++i) {
      TPlacedMark& m = Marks[i];
      if (kept > 0 && m.Frame && !m.Label && !m.Arrow) {
        TPlacedMark& last = Marks[kept - 1];
        const TRect a = painted(last.Paint), b = painted(m.Paint);
        const bool thinAcross = FPenless || a.Width() <= 2, thinDown = FPenless || a.Height() <= 2;
        TRect joined;
        if (a.Left == b.Left && a.Right == b.Right && thinAcross && a.Top <= b.Bottom && b.Top <= a.Bottom)
          joined = TRect(a.Left, std::min(a.Top, b.Top), a.Right, std::max(a.Bottom, b.Bottom));
        else if (a.Top == b.Top && a.Bottom == b.Bottom && thinDown && a.Left <= b.Right && b.Left <= a.Right)
          joined = TRect(std::min(a.Left, b.Left), a.Top, std::max(a.Right, b.Right), a.Bottom);
        if (last.Frame && !last.Label && !joined.IsEmpty()) {
          last.Paint = TRect(joined.Left, joined.Top, joined.Right + cut, joined.Bottom + cut);
          continue;
        }
      }
      Marks[kept++] = m;
    }
    Marks.resize(kept);
  }

 private:
  // The pixels a box's outline may touch: a wide pen's stroke centres on
  // the box's edge.
  TRect Frame(const TRect& Box) const {
    return TRect(Box.Left - FFrameReach, Box.Top - FFrameReach, Box.Right + FFrameReach, Box.Bottom + FFrameReach);
  }

  // The pixels an arrow from At to Box may touch. A thin solid line takes
  // its first pixel and leaves its last.
  TRect Arrow(const TPoint& At, const TRect& Box) const {
    const int top = std::min(At.Y, Box.Bottom), bottom = std::max(At.Y, Box.Bottom);
    return !FThinArrow        ? TRect(At.X - FArrowWidth, top - FArrowWidth, At.X + FArrowWidth + 1, bottom + FArrowWidth + 1)
           : At.Y > Box.Bottom ? TRect(At.X, Box.Bottom + 1, At.X + 1, At.Y + 1)
                               : TRect(At.X, At.Y, At.X + 1, Box.Bottom);
  }

  // The pixels a text inks (Ink, from where it is drawn) in Box.
  static TRect Inked(const TRect& Ink, const TRect& Box) {
    return TRect(Ink.Left + Box.Left + 2, Ink.Top + Box.Top + 1, Ink.Right + Box.Left + 2, Ink.Bottom + Box.Top + 1);
  }

  static bool Within(const TRect& Inner, const TRect& Outer) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
  }

  // The part of a mark's box that drawing it surely paints over whatever
  // lay below, or an empty rectangle.
  TRect Opaque(const TRect& Box) const {
    if (FInset < 0) return TRect();
    if (FInset == 0) return Box;
    if (FPenless) return TRect(Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1);  // the brush alone, a pixel short
    return TRect(Box.Left + FInset, Box.Top + FInset, Box.Right - FInset, Box.Bottom - FInset);
  }

  // The rectangle to draw for a box of which only the pixels in Bare show
  // (the rest painted over by later marks): one reaching a pixel past
  // Bare, so that its outline, where it is not the box's, falls on pixels
  // painted over; a box without a pen is its brush alone.
  TRect PaintedPart(const TRect& Box, const TRect& Bare) const {
    if (FPenless) {
      const TRect fill(std::max(Box.Left, Bare.Left), std::max(Box.Top, Bare.Top), std::min(Box.Right - 1, Bare.Right),
                       std::min(Box.Bottom - 1, Bare.Bottom));
      return fill.IsEmpty() ? TRect() : TRect(fill.Left, fill.Top, fill.Right + 1, fill.Bottom + 1);
    }
    if (!FOutlined) return Box;
    return TRect(std::max(Box.Left, Bare.Left - 1), std::max(Box.Top, Bare.Top - 1), std::min(Box.Right, Bare.Right + 1),
                 std::min(Box.Bottom, Bare.Bottom + 1));
  }

  bool FCull;
  TMarkCover FCover;
  int FArrowLength, FArrowWidth, FFrameReach;
  int FInset;  // the opaque part: -1 none, 0 the box, else inside the pen
  bool FThinArrow, FOpaqueArrow, FPenless, FOutlined;
};

// A corner of a mark's box, kept within 2^22 pixels of the origin: a huge
// arrow length or a custom place near the ends of int's range puts a box
// that far off any picture, where the sums on its corners cannot overflow
// and its text and frame are drawn nowhere near the picture.
int MarkPlace(long long Coordinate) {
  constexpr long long kLimit = 1 << 22;
  return static_cast<int>(std::clamp(Coordinate, -kLimit, kLimit));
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
  // (not on one that records what is drawn for playing it back elsewhere,
  // at any size, nor on a page drawn as shapes), in colour and with plain
  // text settings: a text's ink is measured so. A recording DC answers to
  // its type as a DC that paints; its surface tells.
  HDC dc = c->GetHandle();
  cairo_surface_t* surface = GetDCSurface(dc);
  const bool raster = surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
  const TRect clip = c->GetClipRect();
  const bool cull = raster && GetDeviceCaps(dc, BITSPIXEL) >= 24 && GetTextAlign(dc) == 0 &&
                    GetTextCharacterExtra(dc) == 0 && c->GetTextFlags() == 0 && c->GetCanvasOrientation() == coLeftToRight &&
                    static_cast<long long>(clip.Width()) * clip.Height() <= 64LL * 1024 * 1024;
  TMarkPlacer placer(*FMarks, clip, cull);

  // From the last mark to the first: a mark stays when some pixel it may
  // touch is not painted over by the marks kept after it. The anchors are
  // taken a block at a time, from the last block to the first.
  constexpr int kBlock = TMarkTexts::kShares;
  TPoint anchors[kBlock];
  int blockFirst = std::min(n, MarkAnchors(Context, 0, 0, nullptr));
  std::vector<TPlacedMark> shown;
  TPlacedMark mark;
  // The last mark left out: one placed just like it, with the same text,
  // is left out too (what was painted over stays painted over).
  const TMarkTexts::TEntry* hiddenText = nullptr;
  TPoint hiddenAt;
  TRect hiddenBox;
  for (int i = blockFirst - 1; i >= 0; --i) {
    if (i < blockFirst) {
      blockFirst = std::max(0, i + 1 - kBlock);
      MarkAnchors(Context, blockFirst, i + 1 - blockFirst, anchors);
      texts.Prepare(blockFirst, i + 1 - blockFirst);
    }
    const auto slot = static_cast<size_t>(i);
    if (slot < FColors.size() && FColors[slot] == clNone) continue;  // a null point: IsNull(i)
    auto& text = texts.Of(i);
    const TSize size = text.Size;
    const TPoint at = anchors[i - blockFirst];
    TRect box(at.X - size.cx / 2 - 2, MarkPlace(static_cast<long long>(at.Y) - arrowLength - size.cy - 2), 0, 0);
    if (slot < positions.size() && positions[slot].Custom)
      box = TRect(MarkPlace(positions[slot].LeftTop.X), MarkPlace(positions[slot].LeftTop.Y), 0, 0);
    box.Right = box.Left + size.cx + 4;
    box.Bottom = box.Top + size.cy + 2;
    if (&text == hiddenText && at == hiddenAt && box.Left == hiddenBox.Left && box.Top == hiddenBox.Top) continue;
    if (placer.SurelyHidden(at, box, text.Inked > 0 ? &text.Ink : nullptr)) {
      hiddenText = &text;
      hiddenAt = at;
      hiddenBox = box;
      continue;
    }
    if (placer.Place(at, box, size, text.Text, [&] { return texts.Ink(text); }, mark)) {
      shown.push_back(mark);
      hiddenText = nullptr;
    } else {
      hiddenText = &text;
      hiddenAt = at;
      hiddenBox = box;
    }
  }

  std::reverse(shown.begin(), shown.end());
  placer.JoinSolidBoxes(shown);
  if (!shown.empty()) DrawPlacedMarks(*FMarks, c, shown.begin(), shown.end(), placer.SolidArrows());
}

}  // namespace plat
