#pragma once
// Texts shaped without a layout set against the layout of the same text:
// each glyph with its font, its place and the line's run (item) it is drawn
// with, the texts' widths, and fonts selected and realised for the shaping.

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GdiTestUtil.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/system/UString.h"

namespace textruns {

// A small random source whose texts are the same on every machine.
struct TRandom {
  std::uint64_t S;
  unsigned Next(unsigned n) {
    S ^= S << 13;
    S ^= S >> 7;
    S ^= S << 17;
    return unsigned(S % n);
  }
};

struct TPlaced {
  cairo_scaled_font_t* Font;
  unsigned Glyph;
  long long X;
  int Y;
  int Run;  // the line's run (item) it is drawn with
  bool operator==(const TPlaced& o) const {
    return Font == o.Font && Glyph == o.Glyph && X == o.X && Y == o.Y && Run == o.Run;
  }
};

struct TShaped {
  std::vector<TPlaced> Glyphs;
  long long Width = 0;
  bool operator==(const TShaped& o) const { return Glyphs == o.Glyphs && Width == o.Width; }
};

// The layout's glyphs of a text in a realised font, as its line's runs
// place them (empty glyphs left out, as a run leaves them). A layout shows
// control characters (and tabs, without tab stops) as spaces: with
// ControlsAsSpaces the text is given it that way.
inline TShaped Layout(plat::gdi::FontObj* f, std::u16string text, bool ControlsAsSpaces = false) {
  if (ControlsAsSpaces)
    for (char16_t& c : text)
      if (c < 0x20) c = u' ';
  TShaped out;
  PangoLayout* l = pango_layout_new(plat::gdi::TextContext());
  pango_layout_set_font_description(l, f->Desc);
  pango_layout_set_single_paragraph_mode(l, TRUE);
  const std::string utf8 = plat::UnicodeToUtf8(text);
  pango_layout_set_text(l, utf8.data(), int(utf8.size()));
  PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
  long long x = 0;
  int number = 0;
  for (GSList* r = line->runs; r; r = r->next, ++number) {
    auto* run = static_cast<PangoGlyphItem*>(r->data);
    cairo_scaled_font_t* font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& g = run->glyphs->glyphs[i];
      if (g.glyph != PANGO_GLYPH_EMPTY)
        out.Glyphs.push_back({font, g.glyph, x + g.geometry.x_offset, g.geometry.y_offset, number});
      x += g.geometry.width;
    }
  }
  out.Width = x;
  g_object_unref(l);
  return out;
}

inline TShaped FromRun(const plat::gdi::ShapedText& s) {
  TShaped out;
  for (const plat::gdi::ShapedGlyph& g : s.Glyphs) out.Glyphs.push_back({g.Font, g.Glyph, g.X, g.Y, g.Run});
  out.Width = s.Width;
  return out;
}

inline std::string Describe(const TShaped& s) {
  std::string out = "width " + std::to_string(s.Width) + ":";
  for (const TPlaced& p : s.Glyphs)
    out += " " + std::to_string(p.Glyph) + "@" + std::to_string(p.X) + "," + std::to_string(p.Y) + "/" +
           std::to_string(p.Run);
  return out;
}

// The text's UTF-16 code units in hex, for failure messages.
inline std::string Codes(const std::u16string& t) {
  std::string out;
  char buf[8];
  for (char16_t c : t) {
    std::snprintf(buf, sizeof buf, "%04X ", unsigned(c));
    out += buf;
  }
  return out;
}

// A font selected into a DC and realised by measuring a text.
struct TRealFont {
  gditest::ImageDC Dc{8, 8};
  plat::HFONT Font;
  plat::HGDIOBJ Old;
  TRealFont(const char16_t* Face, int Height, int Weight = 400, bool Italic = false) {
    plat::LOGFONTW lf{};
    lf.lfHeight = Height;
    lf.lfWeight = Weight;
    lf.lfItalic = Italic;
    std::u16string face(Face);
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    Font = plat::CreateFontIndirectW(&lf);
    Old = plat::SelectObject(Dc, Font);
    plat::SIZE sz;
    plat::GetTextExtentPoint32W(Dc, u"x", 1, &sz);
  }
  ~TRealFont() {
    plat::SelectObject(Dc, Old);
    plat::DeleteObject(Font);
  }
  TRealFont(const TRealFont&) = delete;
  TRealFont& operator=(const TRealFont&) = delete;
  plat::gdi::FontObj* Obj() const { return plat::gdi::AsFont(Font); }
};

}  // namespace textruns
