/*
 * Writes a chart to a binary stream and reads it back. The field functions list the fields of the
 * chart and series blocks once, in stream order, and run with either TBlockWriter, which uses only
 * the getters, or TBlockReader, which uses only the setters, so both directions share one layout.
 * A stream is a magic number, a version, a length-prefixed chart block, a series count, one
 * length-prefixed block per series, then the points of the series in the same order. Loading has
 * two stages: Read copies the bytes and checks the outer structure and the points, and ApplyTo
 * changes the chart only after that has succeeded. Any version other than ChartStreamVersion121 is
 * read in a narrow layout with shorter axis values and labels.
 */
#include "controls/ChartStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "controls/VeltChart.h"
#include "platform/classes/Streams.h"
#include "platform/system/AnsiStrings.h"

using namespace plat;

namespace velt {

namespace {

// Bits of the flags byte that opens a series' points. Each one adds a part to every point of that
// series. WritePoints never sets tfMarkPosition, but Read and ApplyPoints accept it.
constexpr std::uint8_t tfNoMandatory = 1, tfColor = 2, tfLabel = 4, tfMarkPosition = 8;
// Three points of 8 bytes, one flag byte, and a 4-byte height and width: 24 + 1 + 8 = 33.
// ApplyPoints reads at these fixed offsets.
constexpr std::size_t kMarkPositionSize = 33;
// Exactly eight characters with no terminating zero, so these arrays must be compared and copied
// by length, not used as C strings.
const char kNewChart[8] = {'N', 'e', 'w', 'C', 'h', 'a', 'r', 't'};
const char kOldChart[8] = {'O', 'l', 'd', 'C', 'h', 'a', 'r', 't'};

[[noreturn]] void ReadError() { throw EReadError(u"Stream read error"); }

// Assembles a little-endian value whatever the host's byte order or alignment. The casts come
// before the shifts because a top byte of 0x80 or more would not fit a signed int once shifted by
// 24. FF FF FF FF gives -1.
std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Gathers the bytes from the highest down, then copies the bit pattern into a double, so the
// stream stays little-endian on any host.
double GetF64(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The characters that N bytes of UTF-16LE carry (an odd last byte is half a
// character and is dropped).
UnicodeString Utf16FromBytes(const std::uint8_t* p, std::size_t Bytes) {
  UnicodeString s(Bytes / 2, u'\0');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  return s;
}

// The series kind's number of value lists, and whether X is its mandatory list.
int ListCountOfKind(int Kind) { return Kind == stArrows ? 4 : (Kind == stGantt || Kind == stBubble) ? 3 : 2; }

// ---------------------------------------------------------------------------
// Writing a block

class TBlockWriter {
 public:
  // Appends to the caller's vector and keeps only a reference to it, so the vector must outlive
  // the writer. Clearing the vector between blocks is fine, and SaveTeeChartToStream does so.
  explicit TBlockWriter(std::vector<std::uint8_t>& Out) : FOut(Out) {}

  void PutU8(std::uint8_t v) { FOut.push_back(v); }
  void PutI32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    FOut.insert(FOut.end(), b, b + 4);
  }
  void PutF64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    FOut.insert(FOut.end(), b, b + 8);
  }
  // The length counts UTF-16 units, not bytes: a two-unit text takes 4 + 4 bytes.
  void PutText(const UnicodeString& s) {
    PutI32(static_cast<std::int32_t>(s.size()));
    for (char16_t c : s) {
      FOut.push_back(static_cast<std::uint8_t>(c));
      FOut.push_back(static_cast<std::uint8_t>(c >> 8));
    }
  }

  // The setter is accepted and ignored so that the field functions compile unchanged against both
  // the writer and the reader.
  template <class G, class S> void Bool(G get, S) { PutU8(get() ? 1 : 0); }
  template <class G, class S> void U8(G get, S) { PutU8(static_cast<std::uint8_t>(get())); }
  template <class G, class S> void I32(G get, S) { PutI32(static_cast<std::int32_t>(get())); }
  template <class E, class G, class S> void Enum(G get, S, int) { PutU8(static_cast<std::uint8_t>(get())); }
  template <class G, class S> void Text(G get, S) { PutText(get()); }
  template <class G, class S> void TitleText(G get, S) { PutText(get()); }
  template <class G, class S> void AxisValue(G get, S) { PutF64(get()); }
  // Keeps the low byte only; the reader sign-extends it. Cursor -21 is stored as 0xEB and comes
  // back as -21, so values from -128 to 127 survive the round trip.
  template <class G, class S> void Cursor(G get, S) { PutU8(static_cast<std::uint8_t>(get() & 0xFF)); }
  void Kind(int Kind) { PutU8(static_cast<std::uint8_t>(Kind)); }
  // The writer writes the wide version, which carries the kinds' own tails.
  bool Wide() const { return true; }
  // The class name is followed by a frame byte only for a TNewChart, making this field 9 bytes
  // long or 8. The reader has to take the extra byte on the same condition.
  void ChartClass(TCustomChart* Chart) {
    auto* newChart = dynamic_cast<TNewChart*>(Chart);
    FOut.insert(FOut.end(), newChart ? kNewChart : kOldChart, (newChart ? kNewChart : kOldChart) + 8);
    if (newChart) PutU8(newChart->GetDrawFrame() ? 1 : 0);
  }

 private:
  std::vector<std::uint8_t>& FOut;
};

// ---------------------------------------------------------------------------
// Reading a block: each field is read from the block's own bytes and
// applied through its setter; a field the block cannot hold stops the block.

class TBlockReader {
 public:
  // Reads in place and does not own the bytes, which must stay put while the reader is in use.
  TBlockReader(const std::uint8_t* Data, std::size_t Size, std::uint16_t Version)
      : FData(Data), FSize(Size), FVersion(Version) {}

  template <class G, class S> void Bool(G, S set) {
    if (const std::uint8_t* p = Take(1)) set(*p != 0);
  }
  template <class G, class S> void U8(G, S set) {
    if (const std::uint8_t* p = Take(1)) set(*p);
  }
  template <class G, class S> void I32(G, S set) {
    if (const std::uint8_t* p = Take(4)) set(GetI32(p));
  }
  // An ordinal above Max is no value of the enumeration: the field is skipped.
  template <class E, class G, class S> void Enum(G, S set, int Max) {
    // The byte is consumed even when its value is refused, so the fields after it stay aligned and
    // the property keeps the value it had.
    if (const std::uint8_t* p = Take(1))
      if (*p <= Max) set(static_cast<E>(*p));
  }
  template <class G, class S> void Text(G, S set) {
    UnicodeString s;
    if (ReadText(s, false)) set(s);
  }
  template <class G, class S> void TitleText(G, S set) {
    UnicodeString s;
    if (ReadText(s, true)) set(s);
  }
  template <class G, class S> void AxisValue(G, S set) {
    if (FVersion == ChartStreamVersion121) {
      if (const std::uint8_t* p = Take(8)) set(GetF64(p));
      return;
    }
    // The low four bytes of the f64; the high four are gone.
    if (const std::uint8_t* p = Take(4)) {
      // The cast to an unsigned 32-bit value stops a set top bit from being sign-extended into the
      // upper half of the 64-bit pattern.
      const std::uint64_t bits = static_cast<std::uint32_t>(GetI32(p));
      double v;
      std::memcpy(&v, &bits, sizeof v);
      set(v);
    }
  }
  template <class G, class S> void Cursor(G, S set) {
    if (const std::uint8_t* p = Take(1)) set(static_cast<TCursor>(static_cast<std::int8_t>(*p)));
  }
  // Skips the kind byte. Read has already taken the kind from the block's first byte, and the
  // series was created from it.
  void Kind(int) { Take(1); }
  bool Wide() const { return FVersion == ChartStreamVersion121; }
  // Any name other than kNewChart is treated as the old class with no frame byte. For the new
  // class the byte is taken before the cast is tried, so the position stays right even when the
  // chart being loaded is not a TNewChart.
  void ChartClass(TCustomChart* Chart) {
    const std::uint8_t* p = Take(8);
    if (!p || std::memcmp(p, kNewChart, 8) != 0) return;
    if (const std::uint8_t* b = Take(1))
      if (auto* newChart = dynamic_cast<TNewChart*>(Chart)) newChart->SetDrawFrame(*b != 0);
  }

 private:
  // Returns the next n bytes, or null once the block has run out. Failure is sticky: if an I32
  // finds 3 bytes left, a following Bool must not take one of them, because it would read part of
  // the wrong field. FPos never exceeds FSize, so the subtraction cannot wrap.
  const std::uint8_t* Take(std::size_t n) {
    if (FFailed || FSize - FPos < n) {
      FFailed = true;
      return nullptr;
    }
    const std::uint8_t* p = FData + FPos;
    FPos += n;
    return p;
  }
  // Returns true with an empty string for a zero or negative length, so the setter still runs and
  // clears the text. It returns false only when the block is too short, and then the property is
  // left alone.
  bool ReadText(UnicodeString& s, bool Title) {
    const std::uint8_t* p = Take(4);
    if (!p) return false;
    const std::int32_t n = GetI32(p);
    if (n <= 0) return true;
    const auto count = static_cast<std::size_t>(n);
    if (FVersion == ChartStreamVersion121) {
      // Compares against half the remaining bytes instead of doubling count, which could overflow
      // a 32-bit size.
      if (count > (FSize - FPos) / 2) {
        FFailed = true;
        return false;
      }
      s = Utf16FromBytes(Take(2 * count), 2 * count);
      return true;
    }
    const std::uint8_t* bytes = Take(count);
    if (!bytes) return false;
    // In the narrow layout the length counts bytes. A title of 10 bytes is converted from ANSI
    // text, while any other text of 10 bytes is read as 5 UTF-16 units.
    s = Title ? AnsiToUnicode(AnsiString(reinterpret_cast<const char*>(bytes), count)) : Utf16FromBytes(bytes, count);
    return true;
  }

  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
  bool FFailed = false;
  std::uint16_t FVersion;
};

// ---------------------------------------------------------------------------
// The fields of each block, in stream order, for the writer and the reader.

#define FIELD(obj, Name) [&] { return (obj)->Get##Name(); }, [&](auto value) { (obj)->Set##Name(value); }

// Layout fields are clamped as they are read: a damaged stream must not make
// the chart's geometry overflow or each repaint fill millions of pixels.
constexpr int kMaxLength = 1000;  // pixel sizes, margins, lengths and offsets
constexpr int kMaxAngle = 360;
constexpr int kMaxCount = 100000;

// An I32 field limited to Low..High on reading. The writer never calls the setter, so a value is
// saved as it stands and limited only on loading: a stored angle of 9999 loads as 360.
template <class IO, class Get, class Set>
void Ranged(IO& io, Get get, Set set, int Low, int High) {
  io.I32(get, [&](int v) { set(std::clamp(v, Low, High)); });
}

// A pen takes 4 + 1 + 1 + 1 + 4 = 11 bytes. The order of the calls is the file format here and in
// the functions below, so moving, adding or removing one shifts whatever follows it in the block.
template <class IO>
void PenFields(IO& io, TChartPen* p) {
  io.I32(FIELD(p, Color));
  io.template Enum<TPenMode>(FIELD(p, Mode), pmNotXor);
  io.template Enum<TPenStyle>(FIELD(p, Style), psInsideFrame);
  io.Bool(FIELD(p, Visible));
  io.I32([&] { return p->GetWidth(); }, [&](int v) { p->SetWidth(std::clamp(v, 0, 1000)); });
}

// Stores one style of the set as a Bool. The setter reads the current set, changes one member and
// writes it back, so the four calls made by FontFields do not undo each other.
template <class IO>
void FontStyleField(IO& io, TFont* f, TFontStyle Style) {
  io.Bool([&] { return f->GetStyle().Contains(Style); },
          [&](bool v) {
            TFontStyles s = f->GetStyle();
            if (v)
              s.Include(Style);
            else
              s.Exclude(Style);
            f->SetStyle(s);
          });
}

// In the wide layout a font takes 4 bytes for the name's length, 2 for each unit of the name, and
// 13 for the rest. The name Arial gives 4 + 10 + 13 = 27.
template <class IO>
void FontFields(IO& io, TFont* f) {
  io.Text(FIELD(f, Name));
  io.I32([&] { return f->GetSize(); }, [&](int v) { f->SetSize(std::clamp(v, -1000, 1000)); });
  io.U8(FIELD(f, Charset));
  io.I32(FIELD(f, Color));
  for (TFontStyle style : {fsBold, fsItalic, fsUnderline, fsStrikeOut}) FontStyleField(io, f, style);
}

template <class IO>
void WallFields(IO& io, TChartWall* w) {
  io.I32(FIELD(w->GetBrush(), Color));
  io.template Enum<TBrushStyle>(FIELD(w->GetBrush(), Style), bsDiagCross);
  io.I32(FIELD(w, Color));
  PenFields(io, w->GetPen());
  Ranged(io, FIELD(w, Size), -kMaxLength, kMaxLength);
}

// The text goes through TitleText, not Text, because the narrow layout holds titles as ANSI bytes.
template <class IO>
void TitleFields(IO& io, TChartTitle* t) {
  io.Bool(FIELD(t, AdjustFrame));
  io.template Enum<TAlignment>(FIELD(t, Alignment), taCenter);
  io.I32(FIELD(t, Color));
  io.template Enum<TBrushStyle>(FIELD(t->GetBrush(), Style), bsDiagCross);
  io.Bool(FIELD(t, Visible));
  io.TitleText(FIELD(t, Text));
  FontFields(io, t->GetFont());
}

template <class IO>
void AxisFields(IO& io, TChartAxis* a) {
  io.Bool(FIELD(a, Automatic));
  io.Bool(FIELD(a, AutomaticMaximum));
  io.Bool(FIELD(a, AutomaticMinimum));
  PenFields(io, a->GetAxisPen());
  io.Text(FIELD(a, ValuesFormat));
  io.Text(FIELD(a, DateTimeFormat));
  io.Bool(FIELD(a, ExactDateTime));
  PenFields(io, a->GetGrid());
  io.Bool(FIELD(a, GridCentered));
  // The increment, maximum and minimum take 8 bytes each in the wide layout and 4 in the narrow
  // one, so the offsets of later fields depend on the version.
  io.AxisValue(FIELD(a, DesiredIncrement));
  io.Bool(FIELD(a, Inverted));
  io.Bool(FIELD(a, Labels));
  Ranged(io, FIELD(a, LabelsAngle), -kMaxAngle, kMaxAngle);
  FontFields(io, a->GetLabelsFont());
  io.Bool(FIELD(a, LabelsMultiLine));
  io.Bool(FIELD(a, LabelsOnAxis));
  Ranged(io, FIELD(a, LabelsSeparation), 0, kMaxLength);
  Ranged(io, FIELD(a, LabelsSize), 0, kMaxLength);
  io.template Enum<TAxisLabelStyle>(FIELD(a, LabelStyle), talText);
  io.Bool(FIELD(a, Logarithmic));
  io.AxisValue(FIELD(a, Maximum));
  io.AxisValue(FIELD(a, Minimum));
  Ranged(io, FIELD(a, MinorTickCount), 0, 100);
  Ranged(io, FIELD(a, MinorTickLength), -kMaxLength, kMaxLength);
  PenFields(io, a->GetMinorTicks());
  io.Bool(FIELD(a, RoundFirstLabel));
  Ranged(io, FIELD(a, TickInnerLength), -kMaxLength, kMaxLength);
  Ranged(io, FIELD(a, TickLength), -kMaxLength, kMaxLength);
  io.Bool(FIELD(a, TickOnLabelsOnly));
  PenFields(io, a->GetTicks());
  PenFields(io, a->GetTicksInner());
  Ranged(io, FIELD(a->GetTitle(), Angle), -kMaxAngle, kMaxAngle);
  io.Text(FIELD(a->GetTitle(), Caption));
  FontFields(io, a->GetTitle()->GetFont());
  Ranged(io, FIELD(a, TitleSize), 0, kMaxLength);
  io.Bool(FIELD(a, Visible));
}

template <class IO>
void MarginField(IO& io, TCustomChart* c, int Index) {
  Ranged(io, [&] { return c->GetMargin(Index); }, [&](int v) { c->SetMargin(Index, v); }, 0, 100);
}

template <class IO>
void LegendFields(IO& io, TChartLegend* l) {
  io.template Enum<TLegendAlignment>(FIELD(l, Alignment), laBottom);
  io.I32(FIELD(l, Color));
  Ranged(io, FIELD(l, ColorWidth), 0, kMaxLength);
  PenFields(io, l->GetDividingLines());
  // Only negative values are refused here; there is no upper limit beyond that of int.
  Ranged(io, FIELD(l, FirstValue), 0, std::numeric_limits<int>::max());
  FontFields(io, l->GetFont());
  PenFields(io, l->GetFrame());
  Ranged(io, FIELD(l, HorizMargin), 0, kMaxLength);
  io.Bool(FIELD(l, Inverted));
  io.template Enum<TLegendStyle>(FIELD(l, LegendStyle), lsLastValues);
  io.Bool(FIELD(l, ResizeChart));
  io.I32(FIELD(l, ShadowColor));
  Ranged(io, FIELD(l, ShadowSize), -kMaxLength, kMaxLength);
  io.template Enum<TLegendTextStyle>(FIELD(l, TextStyle), ltsXValue);
  Ranged(io, [&] { return l->GetTopPos(); }, [&](int v) { l->SetTopLeftPos(v); }, 0, 100);
  Ranged(io, FIELD(l, VertMargin), 0, kMaxLength);
  io.Bool(FIELD(l, Visible));
}

// The chart block from first field to last. If a block ends early, the fields already read stay
// applied and the rest of the chart keeps its current settings.
template <class IO>
void ChartFields(IO& io, TCustomChart* c) {
  auto size = [](int v) { return std::clamp(v, 0, 32767); };
  io.I32(FIELD(c, Color));
  io.Bool(FIELD(c, Enabled));
  io.Bool(FIELD(c, Visible));
  io.Bool(FIELD(c, View3D));
  io.template Enum<TBevelCut>(FIELD(c, BevelOuter), bvSpace);
  io.Bool(FIELD(c, AxisVisible));
  // The legend's visibility appears here and again at the end of LegendFields, and the frame's
  // appears below and again in its pen. On loading, the later copy wins if the block reaches it.
  io.Bool(FIELD(c->GetLegend(), Visible));
  io.I32([&] { return c->GetWidth(); }, [&](int v) { c->SetWidth(size(v)); });
  io.I32([&] { return c->GetHeight(); }, [&](int v) { c->SetHeight(size(v)); });
  io.Bool(FIELD(c->GetFrame(), Visible));
  TitleFields(io, c->GetTitle());
  TitleFields(io, c->GetFoot());
  io.Bool(FIELD(c, View3DWalls));
  io.Bool(FIELD(c, ClipPoints));
  io.U8(FIELD(c, ReservedSetting));
  io.Bool(FIELD(c, AllowZoom));
  io.Bool(FIELD(c, AnimatedZoom));
  Ranged(io, FIELD(c, AnimatedZoomSteps), 0, kMaxLength);
  io.Bool(FIELD(c, AutoSize));
  io.I32(FIELD(c, BackColor));
  WallFields(io, c->GetBackWall());
  io.template Enum<TBevelCut>(FIELD(c, BevelInner), bvSpace);
  Ranged(io, FIELD(c, BevelWidth), 0, 100);
  io.template Enum<TBorderStyle>(FIELD(c, BorderStyle), bsSizeToolWin);
  Ranged(io, FIELD(c, BorderWidth), 0, 100);
  io.ChartClass(c);
  AxisFields(io, c->GetBottomAxis());
  WallFields(io, c->GetBottomWall());
  Ranged(io, FIELD(c, Chart3DPercent), 1, 100);
  io.Cursor(FIELD(c, Cursor));
  AxisFields(io, c->GetDepthAxis());
  PenFields(io, c->GetFrame());
  io.template Enum<TGradientDirection>(FIELD(c->GetGradient(), Direction), gdDiagonalDown);
  io.I32(FIELD(c->GetGradient(), StartColor));
  io.I32(FIELD(c->GetGradient(), EndColor));
  io.Bool(FIELD(c->GetGradient(), Visible));
  io.Text(FIELD(c, Hint));
  AxisFields(io, c->GetLeftAxis());
  WallFields(io, c->GetLeftWall());
  LegendFields(io, c->GetLegend());
  // The indices run 3, 0, 2, 1 because that is the order in the stream; sorting them would swap
  // margins in existing files.
  MarginField(io, c, 3);
  MarginField(io, c, 0);
  MarginField(io, c, 2);
  MarginField(io, c, 1);
  Ranged(io, FIELD(c, MaxPointsPerPage), 0, kMaxCount);
  io.Bool(FIELD(c, Monochrome));
  // The lower limit is 1, unlike the points per page, where 0 is accepted.
  Ranged(io, FIELD(c, Page), 1, kMaxCount);
  AxisFields(io, c->GetRightAxis());
  io.Bool(FIELD(c, ScaleLastPage));
  io.Bool(FIELD(c, ShowHint));
  AxisFields(io, c->GetTopAxis());
  TView3DOptions* v = c->GetView3DOptions();
  Ranged(io, [&] { return v->GetElevation(); }, [&](int x) { v->SetElevationInteger(x); }, -kMaxAngle, kMaxAngle);
  Ranged(io, FIELD(v, HorizOffset), -kMaxLength, kMaxLength);
  io.Bool(FIELD(v, Orthogonal));
  Ranged(io, [&] { return v->GetRotation(); }, [&](int x) { v->SetRotationInteger(x); }, -kMaxAngle, kMaxAngle);
  Ranged(io, FIELD(v, Tilt), -kMaxAngle, kMaxAngle);
  Ranged(io, FIELD(v, VertOffset), -kMaxLength, kMaxLength);
  Ranged(io, [&] { return v->GetZoom(); }, [&](int x) { v->SetZoomInteger(x); }, 1, 10000);
}

template <class IO>
void SeriesFields(IO& io, TChartSeries* s, int Kind) {
  TSeriesMarks* m = s->GetMarks();
  // The kind must stay the first byte of the block, because Read looks there to choose the class
  // of series and the number of value lists per point.
  io.Kind(Kind);
  io.Bool(FIELD(m, Visible));
  io.template Enum<TSeriesMarksStyle>(FIELD(m, Style), smsXValue);
  Ranged(io, FIELD(m, ArrowLength), -kMaxLength, kMaxLength);
  PenFields(io, m->GetArrow());
  io.I32(FIELD(m, BackColor));
  io.Bool(FIELD(m, Clip));
  FontFields(io, m->GetFont());
  io.Bool(FIELD(m, Transparent));
  PenFields(io, m->GetFrame());
  io.Text(FIELD(s, PercentFormat));
  io.I32(FIELD(s, SeriesColor));
  io.Bool(FIELD(s, ShowInLegend));
  io.Text(FIELD(s, Title));
  io.Text(FIELD(s, ValueFormat));
  io.template Enum<TVertAxis>(FIELD(s, VertAxis), aBothVertAxis);
  io.Bool(FIELD(s, Active));
  io.U8(FIELD(s, ReservedSetting));
  io.Bool(FIELD(s, ColorEachPoint));
  io.Cursor(FIELD(s, Cursor));
  io.template Enum<THorizAxis>(FIELD(s, HorizAxis), aBothHorizAxis);
  if (!io.Wide()) return;
  // The wide version goes on with what a kind holds of its own: a shape's
  // style, fill and frame colours; a circled series' rotation. A block
  // that ends before them leaves the new series' defaults.
  if (auto* shape = dynamic_cast<TChartShape*>(s)) {
    io.template Enum<TChartShapeStyle>(FIELD(shape, Style), chasDiamond);
    io.I32([&] { return shape->GetBrush()->GetColor(); }, [&](std::int32_t c) { shape->GetBrush()->SetColor(TColor(c)); });
    io.I32([&] { return shape->GetPen()->GetColor(); }, [&](std::int32_t c) { shape->GetPen()->SetColor(TColor(c)); });
  } else if (auto* circled = dynamic_cast<TCircledSeries*>(s)) {
    // Rotate takes a change of angle, not a target, so the current angle is subtracted first. With
    // the series at 30 and 90 stored, it turns by 60.
    Ranged(io, [&] { return circled->GetRotationAngle(); },
           [&](int a) { circled->Rotate(a - circled->GetRotationAngle()); }, 0, 359);
  }
}

#undef FIELD

// The length in front lets the reader find the next block without understanding this one. A
// 300-byte block starts with 2C 01 00 00.
void WriteBlock(std::vector<std::uint8_t>& Out, const std::vector<std::uint8_t>& Block) {
  TBlockWriter(Out).PutI32(static_cast<std::int32_t>(Block.size()));
  Out.insert(Out.end(), Block.begin(), Block.end());
}

// Writes the flags, the count and then the points. The flags describe the whole series, so all
// points must be examined before the first is written. For each point the order is the other
// list's value, the mandatory value, the colour, the label and any further lists; Read and
// ApplyPoints depend on that order.
void WritePoints(std::vector<std::uint8_t>& Out, TChartSeries* s) {
  TBlockWriter w(Out);
  const int n = s->Count();
  const TChartValueList* mandatory = s->GetMandatoryValueList();
  const TChartValueList* other = s->GetNotMandatoryValueList();
  std::uint8_t flags = tfLabel;
  for (int i = 0; i < n; ++i) {
    // The list is left out only if it merely counts from zero, since ApplyPoints then uses the
    // index instead. Values 0, 1, 2 are dropped, while 0, 1, 5 cause all three to be stored.
    if (other->Values()[static_cast<std::size_t>(i)] != i) flags |= tfNoMandatory;
    const TColor c = s->GetValueColor(i);
    // Colours are stored only if some point has one of its own. Without them, points load with
    // clTeeColor.
    if (c != clTeeColor && c != s->GetSeriesColor()) flags |= tfColor;
  }
  w.PutU8(flags);
  w.PutI32(n);
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (flags & tfNoMandatory) w.PutF64(other->Values()[at]);
    w.PutF64(mandatory->Values()[at]);
    if (flags & tfColor) w.PutI32(s->GetValueColor(i));
    w.PutText(s->GetXLabel(i));
    for (int l = 2; l < s->ValueListCount(); ++l) w.PutF64(s->ValueList(l)->Values()[at]);
  }
}

// A cursor that reads the stream as it goes, keeping what it took in Bytes:
// a chart stream inside a larger one costs only its own bytes. Running past
// the stream's end is a read error.
class TStreamCursor {
 public:
  // A negative Available counts as zero, so the first Take of any bytes fails cleanly with a read
  // error.
  TStreamCursor(TStream* Stream, Int64 Available, std::vector<std::uint8_t>& Bytes)
      : FStream(Stream), FAvailable(static_cast<std::size_t>(std::max<Int64>(Available, 0))), FBytes(Bytes) {
    FBytes.clear();
  }
  // An offset into the kept bytes, which start after the magic number. Spans hold such offsets,
  // not pointers, because the vector may move as it grows.
  std::size_t Pos() const { return FBytes.size(); }
  std::size_t Left() const { return FAvailable - FBytes.size(); }
  // The n bytes taken; valid until the next Take.
  const std::uint8_t* Take(std::size_t n) {
    // Checked before the resize, so a damaged length cannot allocate more memory than the stream
    // has bytes left.
    if (Left() < n) ReadError();
    const std::size_t at = FBytes.size();
    FBytes.resize(at + n);
    std::size_t done = 0;
    while (done < n) {
      // The count is passed to Read as an int, so large requests go in pieces of at most 1 GiB. A
      // short read is continued; only zero or less is an error.
      const int piece = static_cast<int>(std::min<std::size_t>(n - done, 1u << 30));
      const int got = FStream->Read(FBytes.data() + at + done, piece);
      if (got <= 0) ReadError();
      done += static_cast<std::size_t>(got);
    }
    return FBytes.data() + at;
  }
  std::int32_t I32() { return GetI32(Take(4)); }
  std::uint8_t U8() { return *Take(1); }

 private:
  TStream* FStream;
  std::size_t FAvailable;
  std::vector<std::uint8_t>& FBytes;
};

}  // namespace

// ---------------------------------------------------------------------------

void SaveTeeChartToStream(TCustomChart* Chart, TStream* Stream) {
  // Everything is built in memory and written with a single call at the end, so an exception while
  // gathering the fields leaves the stream untouched.
  std::vector<std::uint8_t> out;
  TBlockWriter header(out);
  header.PutU8(ChartStreamMagic & 0xFF);
  header.PutU8(ChartStreamMagic >> 8);
  header.PutU8(ChartStreamVersion121 & 0xFF);
  header.PutU8(ChartStreamVersion121 >> 8);
  std::vector<std::uint8_t> block;
  TBlockWriter bw(block);
  ChartFields(bw, Chart);
  WriteBlock(out, block);
  header.PutI32(Chart->SeriesCount());
  for (int i = 0; i < Chart->SeriesCount(); ++i) {
    TChartSeries* s = Chart->GetSeries(i);
    const int kind = SeriesKindOf(s);
    block.clear();
    SeriesFields(bw, s, kind < 0 ? stBubble : kind);
    WriteBlock(out, block);
  }
  // Each series needs 5 bytes for flags and count, and each point 8 per value list plus 8 for a
  // colour and a label length. Three points with two lists give 5 + 3 * 24 = 77.
  std::size_t pointBytes = 0;  // enough for the points without labels
  for (int i = 0; i < Chart->SeriesCount(); ++i)
    pointBytes += 5 + static_cast<std::size_t>(Chart->GetSeries(i)->Count()) *
                          (8 * static_cast<std::size_t>(Chart->GetSeries(i)->ValueListCount()) + 8);
  out.reserve(out.size() + pointBytes);
  // Points follow all the series blocks, because reading them requires the kinds stored in those
  // blocks.
  for (int i = 0; i < Chart->SeriesCount(); ++i) WritePoints(out, Chart->GetSeries(i));
  Stream->WriteBuffer(out.data(), static_cast<Int64>(out.size()));
}

// Returns null, with the position restored, when the magic number does not match. Once it has
// matched, missing bytes or impossible counts raise a read error instead. No chart is involved
// yet, so a failure here costs the caller nothing it was showing.
std::unique_ptr<TChartStreamImage> TChartStreamImage::Read(TStream* Stream) {
  const Int64 start = Stream->GetPosition();
  const Int64 available = Stream->GetSize() - start;
  std::uint8_t magic[2] = {0, 0};
  if (available < 2 || Stream->Read(magic, 2) != 2 || magic[0] != (ChartStreamMagic & 0xFF) ||
      magic[1] != (ChartStreamMagic >> 8)) {
    Stream->SetPosition(start);
    return nullptr;
  }
  auto image = std::unique_ptr<TChartStreamImage>(new TChartStreamImage);
  TStreamCursor cur(Stream, available - 2, image->FBytes);
  const std::uint8_t* version = cur.Take(2);
  // The version is decoded before the next Take, which may move the bytes it points to.
  image->FVersion = static_cast<std::uint16_t>(version[0] | version[1] << 8);
  const std::int32_t chartLength = cur.I32();
  // A zero or negative length means there is no chart block, and ApplyTo then leaves the chart's
  // own properties alone.
  if (chartLength > 0) {
    image->FChartBlock = {cur.Pos(), static_cast<std::size_t>(chartLength)};
    cur.Take(static_cast<std::size_t>(chartLength));
  }
  const std::int32_t seriesCount = std::max(cur.I32(), 0);
  // Also bounds the reserve below: with 40 bytes left, at most 10 series are accepted.
  if (static_cast<std::size_t>(seriesCount) > cur.Left() / 4) ReadError();  // every block needs its length
  image->FSeries.reserve(static_cast<std::size_t>(seriesCount));
  for (std::int32_t i = 0; i < seriesCount; ++i) {
    const auto length = static_cast<std::size_t>(std::max(cur.I32(), 0));
    TSeriesPart part;
    part.Block = {cur.Pos(), length};
    const std::uint8_t* block = cur.Take(length);
    // An empty block or an unknown kind is taken as a line series, which also fixes how many value
    // lists its points are expected to have. The length is tested first because an empty block has
    // no byte to look at.
    part.Kind = length > 0 && block[0] <= stBubble ? static_cast<int>(block[0]) : static_cast<int>(stLine);
    image->FSeries.push_back(part);
  }
  // A stream may end after the series blocks; the series are then created without points being
  // applied.
  image->FHasPoints = cur.Left() > 0;
  if (image->FHasPoints) {
    const bool wide = image->FVersion == ChartStreamVersion121;
    for (TSeriesPart& part : image->FSeries) {
      const std::size_t begin = cur.Pos();
      const std::uint8_t flags = cur.U8();
      const std::int32_t n = cur.I32();
      if (n < 0) ReadError();
      // The bytes of one point apart from its label. The first two value lists are covered by the
      // mandatory 8 and the optional 8, so only lists beyond the second are added. A bubble point
      // with a colour but no stored second value takes 8 + 4 + 8 = 20.
      const std::size_t fixed = 8 + (flags & tfNoMandatory ? 8 : 0) + (flags & tfColor ? 4 : 0) +
                                8 * static_cast<std::size_t>(ListCountOfKind(part.Kind) - 2) +
                                (flags & tfMarkPosition ? kMarkPositionSize : 0);
      const std::size_t labelCount = flags & tfLabel ? (wide ? 4 : 1) : 0;
      // Dividing avoids an overflowing product and bounds the loop below. With 20 fixed bytes, a
      // 4-byte label length and 240 bytes left, n may be at most 10.
      if (static_cast<std::size_t>(n) > cur.Left() / (fixed + labelCount)) ReadError();
      // Labels vary in length, so labelled points are walked one by one. Without labels the loop
      // does not run, and a single Take below covers them all.
      for (std::int32_t k = 0; k < n && labelCount > 0; ++k) {
        cur.Take(8 + (flags & tfNoMandatory ? 8 : 0) + (flags & tfColor ? 4 : 0));
        const std::int64_t chars = wide ? cur.I32() : cur.U8();
        if (chars < 0) ReadError();
        const std::uint64_t bytes = wide ? 2 * static_cast<std::uint64_t>(chars) : static_cast<std::uint64_t>(chars);
        // Tested in 64 bits before the cast to size_t, which could cut the number short on a
        // 32-bit platform.
        if (bytes > cur.Left()) ReadError();
        cur.Take(static_cast<std::size_t>(bytes));
        // What follows the label: the values of further lists and the mark position.
        cur.Take(fixed - 8 - (flags & tfNoMandatory ? 8 : 0) - (flags & tfColor ? 4 : 0));
      }
      if (labelCount == 0) cur.Take(fixed * static_cast<std::size_t>(n));
      part.Points = {begin, cur.Pos() - begin};
    }
  }
  image->FBytes.shrink_to_fit();
  return image;
}

// Existing series are freed first, so that series i of the chart matches FSeries[i] when the
// points are applied. Read must have produced this image, since the spans are used without further
// checks.
void TChartStreamImage::ApplyTo(TCustomChart* Chart) const {
  Chart->FreeAllSeries();
  if (FChartBlock.Length > 0) {
    TBlockReader r(FBytes.data() + FChartBlock.Offset, FChartBlock.Length, FVersion);
    ChartFields(r, Chart);
  }
  for (const TSeriesPart& part : FSeries) {
    TChartSeries* s = CreateSeriesOfKind(part.Kind, Chart);
    // A short or empty block is no error at this stage: the fields it lacks keep the new series'
    // defaults.
    TBlockReader r(FBytes.data() + part.Block.Offset, part.Block.Length, FVersion);
    SeriesFields(r, s, part.Kind);
    Chart->AddSeries(s);
  }
  if (FHasPoints)
    for (std::size_t i = 0; i < FSeries.size(); ++i) ApplyPoints(Chart->GetSeries(static_cast<int>(i)), FSeries[i].Points);
  Chart->Invalidate();
}

void TChartStreamImage::ApplyPoints(TChartSeries* s, const TSpan& Points) const {
  // The bytes were checked by Read: every take below is within them.
  const std::uint8_t* p = FBytes.data() + Points.Offset;
  const bool wide = FVersion == ChartStreamVersion121;
  const std::uint8_t flags = p[0];
  // The count sits unaligned right after the flags byte, and the points begin at offset 5.
  const std::int32_t n = GetI32(p + 1);
  p += 5;
  // The stream holds the mandatory value second, whichever axis it belongs to. If the mandatory
  // list is X, the two are swapped: a stored mandatory 7 at index 2 with no other value becomes x
  // = 7, y = 2.
  const bool xMandatory = s->GetMandatoryValueList() == s->GetXValues();
  s->BeginUpdate();
  s->Clear();
  s->Reserve(n);
  for (std::int32_t i = 0; i < n; ++i) {
    double x = i;
    if (flags & tfNoMandatory) {
      x = GetF64(p);
      p += 8;
    }
    double y = GetF64(p);
    p += 8;
    if (xMandatory) std::swap(x, y);
    TColor color = clTeeColor;
    if (flags & tfColor) {
      color = GetI32(p);
      p += 4;
    }
    UnicodeString label;
    if (flags & tfLabel) {
      // Wide labels have a 4-byte length in UTF-16 units, narrow ones a single byte counting
      // bytes. A narrow length of 6 therefore gives 3 characters.
      const std::size_t chars = wide ? static_cast<std::size_t>(GetI32(p)) : p[0];
      p += wide ? 4 : 1;
      const std::size_t bytes = wide ? 2 * chars : chars;
      label = Utf16FromBytes(p, bytes);
      p += bytes;
    }
    for (int l = 2; l < s->ValueListCount(); ++l) {
      // Values beyond X and Y are not arguments of AddXY, so they are placed in TempValue before
      // the call. Moving this loop after AddXY would leave them behind the point they belong to.
      s->ValueList(l)->TempValue = GetF64(p);
      p += 8;
    }
    s->AddXY(x, y, label, color);
    // Mark positions are appended in point order, after the point itself has been added.
    if (flags & tfMarkPosition) {
      TSeriesMarkPosition m;
      m.ArrowFrom = TPoint(GetI32(p), GetI32(p + 4));
      m.ArrowTo = TPoint(GetI32(p + 8), GetI32(p + 12));
      m.Custom = p[16] != 0;
      m.Height = GetI32(p + 17);
      m.LeftTop = TPoint(GetI32(p + 21), GetI32(p + 25));
      m.Width = GetI32(p + 29);
      s->GetMarks()->Positions().push_back(m);
      p += kMarkPositionSize;
    }
  }
  s->EndUpdate();
}

void LoadTeeChartFromStream(TCustomChart* Chart, TStream* Stream) {
  // A stream without the magic number is ignored silently and the chart stays as it was; a damaged
  // one raises the read error before ApplyTo can free any series.
  if (std::unique_ptr<TChartStreamImage> image = TChartStreamImage::Read(Stream)) image->ApplyTo(Chart);
}

void SaveTeeChartToFile(TCustomChart* Chart, const UnicodeString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveTeeChartToStream(Chart, &file);
}

void LoadTeeChartFromFile(TCustomChart* Chart, const UnicodeString& FileName) {
  // Other processes may read the file during the load but not write to it, so its size and
  // contents hold still between the checks and the reads.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadTeeChartFromStream(Chart, &file);
}

}  // namespace velt
