// The edit control's reading of its text, through the text library the
// layout uses: caret stops, embedding levels and the pieces of a line.
#include "platform/stdctrls/EditText.h"

#include <pango/pango.h>

#include <algorithm>
#include <string>

namespace plat::edittext {

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A text in UTF-8 with the UTF-16 index each of its code points starts at
// (one entry more: the text's length). A lone half of a pair is a code
// point of its own; U+0000 goes as another control character.
struct Utf8Text {
  std::string Bytes;
  std::vector<int> Unit;
};
Utf8Text ToUtf8(std::u16string_view s) {
  Utf8Text t;
  t.Bytes.reserve(s.size() * 2);
  t.Unit.reserve(s.size() + 1);
  for (std::size_t i = 0; i < s.size();) {
    t.Unit.push_back(static_cast<int>(i));
    char32_t c = s[i++];
    if (IsHighSurrogate(char16_t(c)) && i < s.size() && IsLowSurrogate(s[i]))
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    else if (c == 0)
      c = 1;
    if (c < 0x80) {
      t.Bytes.push_back(char(c));
    } else if (c < 0x800) {
      t.Bytes.push_back(char(0xC0 | (c >> 6)));
      t.Bytes.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      t.Bytes.push_back(char(0xE0 | (c >> 12)));
      t.Bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      t.Bytes.push_back(char(0x80 | (c & 0x3F)));
    } else {
      t.Bytes.push_back(char(0xF0 | (c >> 18)));
      t.Bytes.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      t.Bytes.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      t.Bytes.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  t.Unit.push_back(static_cast<int>(s.size()));
  return t;
}

}  // namespace

std::vector<char> CaretStops(std::u16string_view s) {
  std::vector<char> stop(s.size() + 1, 0);
  stop[0] = stop[s.size()] = 1;
  if (s.empty()) return stop;
  const Utf8Text t = ToUtf8(s);
  const int n = static_cast<int>(t.Unit.size()) - 1;
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(n) + 1);
  pango_get_log_attrs(t.Bytes.data(), static_cast<int>(t.Bytes.size()), -1, pango_language_get_default(),
                      attrs.data(), n + 1);
  for (int k = 1; k < n; ++k) stop[static_cast<std::size_t>(t.Unit[k])] = attrs[k].is_cursor_position ? 1 : 0;
  return stop;
}

std::vector<std::uint8_t> RunLevels(std::u16string_view s, int* base) {
  std::vector<std::uint8_t> levels(s.size(), 0);
  if (base) *base = 0;
  if (s.empty()) return levels;
  const Utf8Text t = ToUtf8(s);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PangoDirection dir = pango_find_base_dir(t.Bytes.data(), static_cast<int>(t.Bytes.size()));
#pragma GCC diagnostic pop
  if (dir == PANGO_DIRECTION_NEUTRAL) dir = PANGO_DIRECTION_LTR;
  if (base) *base = dir == PANGO_DIRECTION_RTL ? 1 : 0;
  guint8* got = pango_log2vis_get_embedding_levels(t.Bytes.data(), static_cast<int>(t.Bytes.size()), &dir);
  if (!got) return levels;
  for (std::size_t k = 0; k + 1 < t.Unit.size(); ++k)
    for (int u = t.Unit[k]; u < t.Unit[k + 1]; ++u) levels[static_cast<std::size_t>(u)] = got[k];
  g_free(got);
  return levels;
}

bool MayRunRightToLeft(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= 0x0590; });
}

namespace {
// A letter's direction: 1 left to right, -1 right to left (Hebrew, Arabic
// and the scripts beside them), 0 for what is not a letter.
int LetterDirection(char32_t c) {
  if (!g_unichar_isalpha(c)) return 0;
  const bool rtl = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
                   (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
  return rtl ? -1 : 1;
}

char32_t CodePointAt(std::u16string_view s, std::size_t k) {
  if (IsHighSurrogate(s[k]) && k + 1 < s.size() && IsLowSurrogate(s[k + 1]))
    return 0x10000 + ((char32_t(s[k]) - 0xD800) << 10) + (char32_t(s[k + 1]) - 0xDC00);
  return s[k];
}

// Whether a stretch runs right to left, as its layout finds it (by its
// first strong character).
bool RunsRightToLeft(std::u16string_view s) {
  if (!MayRunRightToLeft(s)) return false;
  // The first letter decides; what comes before it is read up to it only.
  std::size_t k = 0;
  while (k < s.size() && !LetterDirection(CodePointAt(s, k))) ++k;
  const Utf8Text t = ToUtf8(s.substr(0, std::min(s.size(), k + 2)));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  PangoDirection dir = pango_find_base_dir(t.Bytes.data(), static_cast<int>(t.Bytes.size()));
#pragma GCC diagnostic pop
  if (dir == PANGO_DIRECTION_NEUTRAL && k + 2 < s.size()) {
    int base = 0;
    RunLevels(s, &base);
    return base != 0;
  }
  return dir == PANGO_DIRECTION_RTL;
}

// Units in their logical order put in the order they show: reversed from
// the highest level down to the lowest odd one, as the layout orders them.
template <class LevelOf>
void Reorder(std::vector<int>& units, LevelOf levelOf) {
  int top = 0, lowOdd = 255;
  for (int u : units) {
    top = std::max(top, levelOf(u));
    if (levelOf(u) % 2) lowOdd = std::min(lowOdd, levelOf(u));
  }
  for (int lv = top; lv >= lowOdd && lv > 0; --lv)
    for (std::size_t a = 0; a < units.size();) {
      if (levelOf(units[a]) < lv) {
        ++a;
        continue;
      }
      std::size_t b = a;
      while (b < units.size() && levelOf(units[b]) >= lv) ++b;
      std::reverse(units.begin() + static_cast<long>(a), units.begin() + static_cast<long>(b));
      a = b;
    }
}

bool IsDirectionControl(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// A piece the cuts left long, cut into runs of one level, each laid out
// after a mark of its direction (or the override it stands in); a control
// that opens or closes an embedding is a run of its own, so no run laid out
// alone opens one.
void SplitLong(std::u16string_view s, const TextPiece& p, std::vector<TextPiece>& out) {
  const std::u16string_view text = s.substr(std::size_t(p.From), std::size_t(p.To - p.From));
  const std::vector<std::uint8_t> level = RunLevels(text);
  // The embeddings open before each character: an override on top makes it
  // the lead of what it holds.
  std::vector<char16_t> open;
  // An override nested past the deepest level the layout keeps is ignored
  // there: it stands as the lead only where the level's direction is its own.
  auto leadOf = [&](int k) -> char16_t {
    const bool odd = level[std::size_t(k)] % 2 != 0;
    if (!open.empty() && (open.back() == 0x202D || open.back() == 0x202E) && odd == (open.back() == 0x202E))
      return open.back();
    return odd ? char16_t(0x200F) : char16_t(0x200E);
  };
  const int n = static_cast<int>(text.size());
  int from = 0;
  char16_t lead = 0;
  bool control = false;
  auto close = [&](int to) {
    if (to > from) out.push_back({p.From + from, p.From + to, control ? char16_t(0) : lead, level[std::size_t(from)], p.Group});
    from = to;
  };
  for (int k = 0; k < n; ++k) {
    const char16_t c = text[std::size_t(k)];
    const bool isControl = IsDirectionControl(c);
    const char16_t l = isControl ? char16_t(0) : leadOf(k);
    if (k > from) {
      const bool again = isControl || control || l != lead || level[std::size_t(k)] != level[std::size_t(from)];
      const bool atSpace = k - from >= kDrawPiece && text[std::size_t(k) - 1] == u' ' && c != u' ';
      if (again || atSpace) close(k);
    }
    if (k == from) {
      lead = l;
      control = isControl;
    }
    if (isControl) {
      if (c == 0x202C) {
        if (!open.empty() && open.back() < 0x2066) open.pop_back();
      } else if (c == 0x2069) {
        const auto it = std::find_if(open.rbegin(), open.rend(), [](char16_t o) { return o >= 0x2066; });
        if (it != open.rend()) open.erase(std::prev(it.base()), open.end());
      } else {
        open.push_back(c);
      }
    }
  }
  close(n);
}

}  // namespace

std::vector<TextPiece> DrawPieces(std::u16string_view s, bool* rtl) {
  const int n = static_cast<int>(s.size());
  std::vector<TextPiece> out;
  const bool backwards = RunsRightToLeft(s);
  if (rtl) *rtl = backwards;
  if (n == 0) return out;
  const int own = backwards ? -1 : 1;
  int from = 0;
  // A digit, or a letter of the other direction, before a letter of the
  // stretch's own takes its level from what precedes it: a line without
  // spaces is cut there too.
  // Spaces that end a piece take the level of the piece's start (as a
  // line's trailing spaces do), and so do invisible controls before them,
  // which in the whole line keep the level of what they follow: a cut after
  // spaces that follow such a control would move it.
  bool afterFormat = false;
  auto follow = [&](int k) {
    const char16_t c = s[std::size_t(k)];
    if (c != u' ') afterFormat = g_unichar_type(c) == G_UNICODE_FORMAT;
  };
  auto settled = [&](int k) {
    const char16_t c = s[std::size_t(k)];
    if (c == u' ') return !afterFormat;
    if ((c >= u'0' && c <= u'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return true;
    return LetterDirection(CodePointAt(s, std::size_t(k))) == -own;
  };
  // Embeddings and isolates open at the cut would reach across it: the
  // line is cut only where all are closed, as the layout pairs them (a
  // PDI closes its isolate and what opened inside it, a PDF only an
  // embedding opened last; unpaired closers change nothing).
  std::vector<char> open;
  bool deep = false;
  auto track = [&](char16_t c) {
    if ((c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068)) {
      open.push_back(c >= 0x2066 ? 'I' : 'E');
      deep = deep || open.size() > 60;
    } else if (c == 0x202C) {
      if (!open.empty() && open.back() == 'E') open.pop_back();
    } else if (c == 0x2069) {
      const auto it = std::find(open.rbegin(), open.rend(), 'I');
      if (it != open.rend()) open.erase(std::prev(it.base()), open.end());
    }
  };
  const bool controls = MayRunRightToLeft(s) && std::any_of(s.begin(), s.end(), [](char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  });
  for (int k = 0; k < kDrawPiece && k < n; ++k) {
    if (controls) track(s[std::size_t(k)]);
    follow(k);
  }
  for (int k = kDrawPiece; k + 1 < n; ++k) {
    if (controls) track(s[std::size_t(k)]);
    if (deep) break;
    const bool cut = k - from >= kDrawPiece && open.empty() && settled(k) &&
                     LetterDirection(CodePointAt(s, std::size_t(k + 1))) == own;
    follow(k);
    if (!cut) continue;
    out.push_back({from, k + 1});
    from = k + 1;
  }
  out.push_back({from, n});
  std::vector<TextPiece> cut;
  cut.reserve(out.size());
  for (std::size_t g = 0; g < out.size(); ++g) {
    TextPiece p = out[g];
    p.Group = static_cast<int>(g);
    // (Text left to right only is cut as it was: by levels it would not be.)
    if (p.To - p.From > kLongPiece && MayRunRightToLeft(s.substr(std::size_t(p.From), std::size_t(p.To - p.From))))
      SplitLong(s, p, cut);
    else
      cut.push_back(p);
  }
  return cut;
}

std::vector<int> ShownOrder(const std::vector<TextPiece>& pieces, bool rtl) {
  std::vector<int> order;
  order.reserve(pieces.size());
  std::vector<int> groups;  // where each group starts
  for (std::size_t k = 0; k < pieces.size(); ++k)
    if (k == 0 || pieces[k].Group != pieces[k - 1].Group) groups.push_back(static_cast<int>(k));
  groups.push_back(static_cast<int>(pieces.size()));
  const int count = static_cast<int>(groups.size()) - 1;
  for (int g = 0; g < count; ++g) {
    const int at = rtl ? count - 1 - g : g;
    const int from = groups[std::size_t(at)], to = groups[std::size_t(at) + 1];
    std::vector<int> run;
    for (int k = from; k < to; ++k) run.push_back(k);
    if (run.size() > 1)
      Reorder(run, [&](int k) { return pieces[std::size_t(k)].Level; });
    order.insert(order.end(), run.begin(), run.end());
  }
  return order;
}

std::vector<ShownCluster> ShownClusters(std::u16string_view shown, std::u16string_view text, char16_t lead) {
  std::vector<ShownCluster> out;
  if (shown.empty()) return out;
  std::vector<std::uint8_t> level;
  if (lead) {
    std::u16string led(1, lead);
    led.append(shown);
    level = RunLevels(led);
    level.erase(level.begin());
  } else {
    level = RunLevels(shown);
  }
  const std::vector<char> stop = CaretStops(text.substr(0, shown.size()));
  const int n = static_cast<int>(shown.size());
  for (int c = 0, d = 1; d <= n; ++d)
    if (d == n || stop[std::size_t(d)]) {
      out.push_back({c, d, level[std::size_t(c)] % 2 != 0});
      c = d;
    }
  std::vector<int> lv(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) lv[k] = level[std::size_t(out[k].From)];
  std::vector<int> idx(out.size());
  for (std::size_t k = 0; k < idx.size(); ++k) idx[k] = static_cast<int>(k);
  Reorder(idx, [&](int k) { return lv[std::size_t(k)]; });
  std::vector<ShownCluster> shownOrder;
  shownOrder.reserve(out.size());
  for (int k : idx) shownOrder.push_back(out[std::size_t(k)]);
  return shownOrder;
}

}  // namespace plat::edittext
