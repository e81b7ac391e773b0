#pragma once
// Builds chart streams byte by byte from the stream's tables, for the
// tests to compare with what the writer makes and to feed the reader.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/UString.h"

namespace chart_test {

struct Bytes {
  std::vector<std::uint8_t> b;
  bool Wide = true;  // 0121h encodings; false: 0120h

  Bytes& U8(int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Bytes& Bool(bool v) { return U8(v ? 1 : 0); }
  Bytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
  }
  Bytes& Raw(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Add(const Bytes& other) {
    b.insert(b.end(), other.b.begin(), other.b.end());
    return *this;
  }
  // A text: 0121h i32 N and 2N bytes; 0120h i32 N and the first N bytes.
  Bytes& Text(const plat::UnicodeString& s) {
    I32(static_cast<std::int32_t>(s.size()));
    std::vector<std::uint8_t> utf16;
    for (char16_t c : s) {
      utf16.push_back(static_cast<std::uint8_t>(c));
      utf16.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.insert(b.end(), utf16.begin(), utf16.begin() + static_cast<std::ptrdiff_t>(Wide ? utf16.size() : s.size()));
    return *this;
  }
  // A title text: 0121h like a text; 0120h i32 N and the first N bytes of
  // the text in the ANSI code page (plain ASCII here).
  Bytes& TitleText(const plat::UnicodeString& s) {
    if (Wide) return Text(s);
    I32(static_cast<std::int32_t>(s.size()));
    for (char16_t c : s) U8(static_cast<std::uint8_t>(c));
    return *this;
  }
  // An axis limit: 0121h the f64, 0120h its low four bytes.
  Bytes& AxisValue(double v) {
    if (Wide) return F64(v);
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return I32(static_cast<std::int32_t>(bits & 0xFFFFFFFF));
  }
  // Prefixed with its i32 length.
  Bytes& Block(const Bytes& block) {
    I32(static_cast<std::int32_t>(block.b.size()));
    return Add(block);
  }
  Bytes Sub() const {
    Bytes s;
    s.Wide = Wide;
    return s;
  }
};

constexpr std::int32_t kBlack = 0, kWhite = 0xFFFFFF, kGray = 0x808080, kNone = 0x1FFFFFFF;

// A pen: colour, mode (copy = 4), style, visible, width.
inline void Pen(Bytes& o, std::int32_t colour = kBlack, int style = 0, bool visible = true, int width = 1) {
  o.I32(colour).U8(4).U8(style).Bool(visible).I32(width);
}
inline void Font(Bytes& o, std::int32_t colour, int charset) {
  o.Text(u"Arial").I32(8).U8(charset).I32(colour).Bool(false).Bool(false).Bool(false).Bool(false);
}
inline void Wall(Bytes& o, int brushStyle, std::int32_t colour, bool penVisible = true) {
  o.I32(kWhite).U8(brushStyle).I32(colour);
  Pen(o, kBlack, 0, penVisible);
  o.I32(0);
}
inline void Title(Bytes& o, const plat::UnicodeString& text, std::int32_t fontColour, int charset) {
  o.Bool(true).U8(2).I32(kWhite).U8(1).Bool(true).TitleText(text);
  Font(o, fontColour, charset);
}
inline void Axis(Bytes& o, bool visible, int charset, double maximum = 0) {
  o.Bool(true).Bool(true).Bool(true);
  Pen(o, kBlack, 0, true, 2);
  o.Text(u"#,##0.###").Text(u"").Bool(true);
  Pen(o, kGray, 2);
  o.Bool(false).AxisValue(0).Bool(false).Bool(true).I32(0);
  Font(o, kBlack, charset);
  o.Bool(false).Bool(true).I32(10).I32(0).U8(0).Bool(false).AxisValue(maximum).AxisValue(0).I32(3).I32(2);
  Pen(o, kGray);
  o.Bool(true).I32(0).I32(4).Bool(true);
  Pen(o, kGray);
  Pen(o, kGray);
  o.I32(0).Text(u"");
  Font(o, kBlack, charset);
  o.I32(0).Bool(visible);
}

// What a new chart wrapper's control holds, field by field. The values
// that tests vary are parameters.
struct ChartValues {
  plat::UnicodeString TitleText = u"TChart";
  bool NewChart = true;
  bool DrawFrame = true;
  int Cursor = 0;
  double BottomMaximum = 0;
  int Charset = 1;
};

inline Bytes ChartBlock(const Bytes& kind, const ChartValues& v) {
  Bytes o = kind.Sub();
  o.I32(kWhite).Bool(true).Bool(true).Bool(true).U8(0).Bool(true).Bool(true).I32(185).I32(105).Bool(true);
  Title(o, v.TitleText, 0xFF0000, v.Charset);
  Title(o, u"", 0x0000FF, v.Charset);
  o.Bool(true).Bool(true).U8(0).Bool(true).Bool(false).I32(8).Bool(false).I32(kNone);
  o.I32(kWhite).U8(1).I32(kNone);
  Pen(o, kBlack, 0, false);
  o.I32(0);
  o.U8(0).I32(1).U8(0).I32(0);
  if (v.NewChart)
    o.Raw("NewChart").Bool(v.DrawFrame);
  else
    o.Raw("OldChart");
  Axis(o, true, v.Charset, v.BottomMaximum);
  Wall(o, 0, kWhite);
  o.I32(15).U8(v.Cursor);
  Axis(o, false, v.Charset);
  Pen(o);
  o.U8(0).I32(kWhite).I32(0x00FFFF).Bool(false).Text(u"");
  Axis(o, true, v.Charset);
  Wall(o, 0, 0x80FFFF);
  // Legend.
  o.U8(1).I32(kWhite).I32(20);
  Pen(o, kBlack, 0, false);
  o.I32(0);
  Font(o, kBlack, v.Charset);
  Pen(o);
  o.I32(0).Bool(false).U8(0).Bool(true).I32(kBlack).I32(3).U8(1).I32(10).I32(0).Bool(true);
  o.I32(4).I32(3).I32(3).I32(4).I32(0).Bool(false).I32(1);
  Axis(o, true, v.Charset);
  o.Bool(true).Bool(false);
  Axis(o, true, v.Charset);
  o.I32(345).I32(0).Bool(true).I32(345).I32(0).I32(0).I32(100);
  return o;
}

// A series block of a new series of the kind with a title and colour.
inline Bytes SeriesBlock(const Bytes& kind, int Kind, const plat::UnicodeString& title, std::int32_t colour, int charset,
                         int cursor = 0) {
  Bytes o = kind.Sub();
  o.U8(Kind).Bool(false).U8(2).I32(8);
  Pen(o, kWhite);
  o.I32(0xE1FFFF).Bool(false);
  Font(o, kBlack, charset);
  o.Bool(false);
  Pen(o);
  o.Text(u"##0.## %").I32(colour).Bool(true).Text(title).Text(u"#,##0.###").U8(0).Bool(true).U8(0).Bool(Kind == 5).U8(cursor).U8(1);
  return o;
}

inline Bytes Header(int version) {
  Bytes o;
  o.Wide = version == 0x121;
  o.U8(0x60).U8(0x30).U8(version & 0xFF).U8(version >> 8);
  return o;
}

}  // namespace chart_test
