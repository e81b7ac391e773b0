// Reading a face's OpenType layout tables (GSUB, GPOS): big-endian reads
// that give 0 out of range, coverage and class definition look-ups, and
// whether any lookup of the face may touch a glyph at all.

#pragma once

#include <hb.h>

#include <cstddef>
#include <cstdint>

namespace plat::gdi {

// Big-endian reads within a table; out of range reads give 0.
struct TableBytes {
  const std::uint8_t* P = nullptr;
  std::size_t N = 0;
  unsigned U16(std::size_t o) const { return o + 2 <= N ? unsigned(P[o] << 8 | P[o + 1]) : 0; }
  std::size_t U32(std::size_t o) const { return o + 4 <= N ? (std::size_t(U16(o)) << 16) | U16(o + 2) : 0; }
};

// Whether a coverage table lists the glyph; Index takes its place in the
// table (its number of rule set or ligature set).
inline bool FindCovered(const TableBytes& b, std::size_t at, unsigned glyph, unsigned& Index) {
  const unsigned format = b.U16(at), count = b.U16(at + 2);
  for (unsigned lo = 0, hi = count; lo < hi;) {
    const unsigned mid = (lo + hi) / 2;
    if (format == 1) {
      const unsigned g = b.U16(at + 4 + 2 * std::size_t(mid));
      if (g == glyph) {
        Index = mid;
        return true;
      }
      if (g < glyph) lo = mid + 1;
      else hi = mid;
    } else if (format == 2) {
      const std::size_t r = at + 4 + 6 * std::size_t(mid);
      if (glyph < b.U16(r)) hi = mid;
      else if (glyph > b.U16(r + 2)) lo = mid + 1;
      else {
        Index = b.U16(r + 4) + (glyph - b.U16(r));
        return true;
      }
    } else {
      return false;
    }
  }
  return false;
}

inline bool Covers(const TableBytes& b, std::size_t at, unsigned glyph) {
  unsigned Index = 0;
  return FindCovered(b, at, glyph, Index);
}

// The class a class definition gives the glyph (0 when it lists it not).
inline unsigned ClassOf(const TableBytes& b, std::size_t at, unsigned glyph) {
  const unsigned format = b.U16(at);
  if (format == 1) {
    const unsigned start = b.U16(at + 2), count = b.U16(at + 4);
    return glyph >= start && glyph - start < count ? b.U16(at + 6 + 2 * std::size_t(glyph - start)) : 0;
  }
  if (format != 2) return 0;
  unsigned lo = 0, hi = b.U16(at + 2);
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    const std::size_t r = at + 4 + 6 * std::size_t(mid);
    if (glyph < b.U16(r)) hi = mid;
    else if (glyph > b.U16(r + 2)) lo = mid + 1;
    else return b.U16(r + 4);
  }
  return 0;
}

// Whether some lookup of the face's GSUB or GPOS tables (any feature, and
// lookups only other lookups call) may act at the glyph or look at it as
// context, a component or the second glyph of a kerned pair, in a text of
// `glyphs` (and what substitutions make of them), or the face kerns or
// shapes through tables of other kinds. A glyph untouched so shapes the
// same wherever it stands in such a text, and its neighbours shape as if
// it were the text's end: the text may be shaped in pieces split at it.
// True when unsure.
bool GlyphInLookups(hb_face_t* face, unsigned glyph, const hb_set_t* glyphs);

}  // namespace plat::gdi
