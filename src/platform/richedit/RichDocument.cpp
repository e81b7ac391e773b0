// The rich-text document: text, format tables, paragraphs and masked range
// queries.

#include "platform/richedit/RichDocument.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Equal formats must hash alike, so this covers the same fields as operator==, with pictures and
// objects taken by pointer because shared_ptr equality compares pointers too. Different formats
// may still collide; InternFormat settles that with ==.
std::size_t HashFormat(const RichCharFormat& f) {
  std::size_t h = std::hash<std::u16string>()(f.Face);
  auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(f.Effects);
  mix(std::size_t(f.Height));
  mix(std::size_t(f.Offset));
  mix(f.TextColor);
  mix(f.BackColor);
  mix(std::size_t(f.CharSet) << 8 | f.PitchAndFamily);
  mix(f.Weight);
  // The cast to 16 bits keeps a negative spacing from spreading ones over the higher bits: -1 with
  // kerning 2 mixes in 0xFFFF0002.
  mix(std::size_t(std::uint16_t(f.Spacing)) << 16 | f.Kerning);
  mix(f.Lcid);
  mix(std::size_t(std::uint16_t(f.Style)));
  mix(std::size_t(f.UnderlineType) << 16 | std::size_t(f.Animation) << 8 | f.RevAuthor);
  if (!f.LinkTarget.empty()) mix(std::hash<std::u16string>()(f.LinkTarget));
  if (f.Picture) mix(std::hash<const void*>()(f.Picture.get()));
  if (f.Object) mix(std::hash<const void*>()(f.Object.get()));
  return h;
}

// Clears the mask bits of the fields in which `b` differs from `a`.
DWORD CharDifferences(const RichCharFormat& a, const RichCharFormat& b) {
  // An effect bit and its mask bit have the same value, so the XOR of the effects is already a
  // mask: bold on one side only gives CFM_BOLD. Picture and Object have no mask bit and are not
  // compared, so formats that differ only there yield 0.
  DWORD diff = (a.Effects ^ b.Effects) & CFM_EFFECTS2;
  if (a.Height != b.Height) diff |= CFM_SIZE;
  if (a.Offset != b.Offset) diff |= CFM_OFFSET;
  if (a.TextColor != b.TextColor) diff |= CFM_COLOR;
  if (a.BackColor != b.BackColor) diff |= CFM_BACKCOLOR;
  if (a.CharSet != b.CharSet) diff |= CFM_CHARSET;
  if (a.Face != b.Face || a.PitchAndFamily != b.PitchAndFamily) diff |= CFM_FACE;
  if (a.Weight != b.Weight) diff |= CFM_WEIGHT;
  if (a.Spacing != b.Spacing) diff |= CFM_SPACING;
  if (a.Lcid != b.Lcid) diff |= CFM_LCID;
  if (a.Style != b.Style) diff |= CFM_STYLE;
  if (a.Kerning != b.Kerning) diff |= CFM_KERNING;
  if (a.UnderlineType != b.UnderlineType) diff |= CFM_UNDERLINETYPE;
  if (a.Animation != b.Animation) diff |= CFM_ANIMATION;
  if (a.RevAuthor != b.RevAuthor) diff |= CFM_REVAUTHOR;
  // A different target counts as a difference of the link attribute, even when both sides have the
  // link effect.
  if (a.LinkTarget != b.LinkTarget) diff |= CFM_LINK;
  return diff;
}

DWORD ParaDifferences(const PARAFORMAT2& a, const PARAFORMAT2& b) {
  DWORD diff = 0;
  if (a.wNumbering != b.wNumbering) diff |= PFM_NUMBERING;
  if ((a.wEffects ^ b.wEffects) & kParaTableBits) diff |= PFM_TABLE;
  // The low byte of the effects lines up with mask bits 16 to 23, so a shift turns a differing
  // effect into its mask bit: 0x0002 becomes 0x00020000. ApplyParaFormat uses the same mapping
  // backwards.
  diff |= DWORD((a.wEffects ^ b.wEffects) & 0xFF) << 16;
  if (a.dxStartIndent != b.dxStartIndent) diff |= PFM_STARTINDENT;
  if (a.dxRightIndent != b.dxRightIndent) diff |= PFM_RIGHTINDENT;
  if (a.dxOffset != b.dxOffset) diff |= PFM_OFFSET;
  if (a.wAlignment != b.wAlignment) diff |= PFM_ALIGNMENT;
  // The whole tab array is compared, entries past cTabCount included.
  if (a.cTabCount != b.cTabCount || std::memcmp(a.rgxTabs, b.rgxTabs, sizeof a.rgxTabs) != 0) diff |= PFM_TABSTOPS;
  if (a.dySpaceBefore != b.dySpaceBefore) diff |= PFM_SPACEBEFORE;
  if (a.dySpaceAfter != b.dySpaceAfter) diff |= PFM_SPACEAFTER;
  if (a.dyLineSpacing != b.dyLineSpacing || a.bLineSpacingRule != b.bLineSpacingRule) diff |= PFM_LINESPACING;
  if (a.sStyle != b.sStyle) diff |= PFM_STYLE;
  if (a.wShadingWeight != b.wShadingWeight || a.wShadingStyle != b.wShadingStyle) diff |= PFM_SHADING;
  if (a.wNumberingStart != b.wNumberingStart) diff |= PFM_NUMBERINGSTART;
  if (a.wNumberingStyle != b.wNumberingStyle) diff |= PFM_NUMBERINGSTYLE;
  if (a.wNumberingTab != b.wNumberingTab) diff |= PFM_NUMBERINGTAB;
  if (a.wBorderSpace != b.wBorderSpace || a.wBorderWidth != b.wBorderWidth || a.wBorders != b.wBorders)
    diff |= PFM_BORDER;
  // The outline level is reported under the style bit, just as ApplyParaFormat copies both under
  // PFM_STYLE.
  if (a.bOutlineLevel != b.bOutlineLevel) diff |= PFM_STYLE;
  return diff;
}

}  // namespace

PARAFORMAT2 DefaultParaFormat() {
  PARAFORMAT2 p;
  p.cbSize = sizeof(PARAFORMAT2);
  p.wAlignment = PFA_LEFT;
  return p;
}

// cbSize and dwMask take no part in the comparison, so a record filled in by a caller can equal a
// stored one.
bool SameParaFormat(const PARAFORMAT2& a, const PARAFORMAT2& b) { return ParaDifferences(a, b) == 0; }

// The steps run in order: effects first, then the fields that may override them, and last the
// rules that tie fields together. Fields whose mask bit is clear keep their value, apart from
// those ties.
void ApplyCharFormat(RichCharFormat& f, const CHARFORMAT2W& cf) {
  DWORD m = cf.dwMask;
  DWORD effects = m & CFM_EFFECTS2;
  // Only the effects named by the mask change: with effects 3, mask 1 and new effects 0, the
  // result is 2.
  f.Effects = (f.Effects & ~effects) | (cf.dwEffects & effects);
  if (m & CFM_BOLD) f.Weight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
  // An explicit weight comes after bold and so wins when both are given. The bold effect then
  // follows the weight: 600 (FW_SEMIBOLD) sets it, 500 clears it.
  if (m & CFM_WEIGHT) {
    f.Weight = cf.wWeight;
    f.Effects = cf.wWeight >= FW_SEMIBOLD ? f.Effects | CFE_BOLD : f.Effects & ~CFE_BOLD;
  }
  // The limit is 1638 points at 20 twips each, or 32760 twips; a negative height becomes 0.
  if (m & CFM_SIZE) f.Height = std::clamp<LONG>(cf.yHeight, 0, 1638 * 20);
  if (m & CFM_OFFSET) f.Offset = std::clamp<LONG>(cf.yOffset, -1638 * 20, 1638 * 20);
  // CFM_COLOR has the same bit as CFE_AUTOCOLOR, so a colour given without that effect has already
  // turned automatic colour off in the effects step above.
  if (m & CFM_COLOR) f.TextColor = cf.crTextColor & 0xFFFFFF;
  if (m & CFM_BACKCOLOR) f.BackColor = cf.crBackColor & 0xFFFFFF;
  if (m & CFM_CHARSET) f.CharSet = cf.bCharSet;
  if (m & CFM_FACE) {
    // The name may fill the array without a terminating zero, so the count stops at LF_FACESIZE as
    // well as at a zero.
    std::size_t n = 0;
    while (n < LF_FACESIZE && cf.szFaceName[n]) ++n;
    f.Face.assign(cf.szFaceName, n);
    f.PitchAndFamily = cf.bPitchAndFamily;
  }
  if (m & CFM_SPACING) f.Spacing = cf.sSpacing;
  if (m & CFM_LCID) f.Lcid = cf.lcid;
  if (m & CFM_STYLE) f.Style = cf.sStyle;
  if (m & CFM_KERNING) f.Kerning = cf.wKerning;
  if (m & CFM_UNDERLINETYPE) f.UnderlineType = cf.bUnderlineType;
  if (m & CFM_ANIMATION) f.Animation = cf.bAnimation;
  if (m & CFM_REVAUTHOR) f.RevAuthor = cf.bRevAuthor;
  // Underline and its type go together.
  if (!(f.Effects & CFE_UNDERLINE)) f.UnderlineType = CFU_UNDERLINENONE;
  else if (f.UnderlineType == CFU_UNDERLINENONE) f.UnderlineType = CFU_UNDERLINE;
  // Turning the link effect off drops the target too; otherwise it would stay in the format and
  // keep it distinct from plain text that looks the same.
  if ((m & CFM_LINK) && !(f.Effects & CFE_LINK)) f.LinkTarget.clear();
}

void FillCharFormat(const RichCharFormat& f, CHARFORMAT2W& cf) {
  cf.dwEffects = f.Effects;
  cf.yHeight = f.Height;
  cf.yOffset = f.Offset;
  cf.crTextColor = f.TextColor;
  cf.crBackColor = f.BackColor;
  cf.bCharSet = f.CharSet;
  cf.bPitchAndFamily = f.PitchAndFamily;
  // Zeroing the whole array first supplies the terminator and removes anything left of a longer
  // name.
  std::memset(cf.szFaceName, 0, sizeof cf.szFaceName);
  // One place is kept for the terminating zero, so a longer face is cut here although the document
  // keeps it in full.
  std::size_t n = std::min<std::size_t>(f.Face.size(), LF_FACESIZE - 1);
  // If the cut falls inside a surrogate pair, the lone first half is dropped as well.
  if (n > 0 && n < f.Face.size() && f.Face[n - 1] >= 0xD800 && f.Face[n - 1] <= 0xDBFF) --n;
  std::copy_n(f.Face.data(), n, cf.szFaceName);
  cf.wWeight = f.Weight;
  cf.sSpacing = f.Spacing;
  cf.lcid = f.Lcid;
  cf.sStyle = f.Style;
  cf.wKerning = f.Kerning;
  cf.bUnderlineType = f.UnderlineType;
  cf.bAnimation = f.Animation;
  cf.bRevAuthor = f.RevAuthor;
}

// Values are limited on the way in, so stored formats stay within the ranges given here. As with
// characters, a field whose mask bit is clear is left alone.
void ApplyParaFormat(PARAFORMAT2& p, const PARAFORMAT2& pf) {
  DWORD m = pf.dwMask;
  if (m & PFM_NUMBERING) p.wNumbering = pf.wNumbering;
  if (m & PFM_TABLE) p.wEffects = WORD((p.wEffects & ~kParaTableBits) | (pf.wEffects & kParaTableBits));
  // Moves mask bits 16 to 23 down onto the effect bits they govern, the reverse of the shift in
  // ParaDifferences.
  WORD eff = WORD((m >> 16) & 0xFF);
  p.wEffects = WORD((p.wEffects & ~eff) | (pf.wEffects & eff));
  // With PFM_OFFSETINDENT the indent is relative: 360 on a paragraph at 720 gives 1080, while
  // without it the result is 360. The offset bit alone works the same way, in the branch below.
  if (m & PFM_STARTINDENT) {
    LONG v = (m & PFM_OFFSETINDENT) ? p.dxStartIndent + pf.dxStartIndent : pf.dxStartIndent;
    p.dxStartIndent = std::clamp<LONG>(v, -0x1000000, 0x1000000);
  } else if (m & PFM_OFFSETINDENT) {
    p.dxStartIndent = std::clamp<LONG>(p.dxStartIndent + pf.dxStartIndent, -0x1000000, 0x1000000);
  }
  if (m & PFM_RIGHTINDENT) p.dxRightIndent = std::clamp<LONG>(pf.dxRightIndent, -0x1000000, 0x1000000);
  if (m & PFM_OFFSET) p.dxOffset = std::clamp<LONG>(pf.dxOffset, -0x1000000, 0x1000000);
  // An alignment outside left to justify is ignored and the paragraph keeps the one it has.
  if ((m & PFM_ALIGNMENT) && pf.wAlignment >= PFA_LEFT && pf.wAlignment <= PFA_JUSTIFY) p.wAlignment = pf.wAlignment;
  if (m & PFM_TABSTOPS) {
    p.cTabCount = SHORT(std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS));
    std::memcpy(p.rgxTabs, pf.rgxTabs, sizeof p.rgxTabs);
  }
  if (m & PFM_SPACEBEFORE) p.dySpaceBefore = std::clamp<LONG>(pf.dySpaceBefore, 0, 0x100000);
  if (m & PFM_SPACEAFTER) p.dySpaceAfter = std::clamp<LONG>(pf.dySpaceAfter, 0, 0x100000);
  if (m & PFM_LINESPACING) {
    p.dyLineSpacing = std::clamp<LONG>(pf.dyLineSpacing, -0x100000, 0x100000);
    // A rule above 5 falls back to 0, single spacing.
    p.bLineSpacingRule = pf.bLineSpacingRule <= 5 ? pf.bLineSpacingRule : 0;
  }
  if (m & PFM_STYLE) {
    p.sStyle = pf.sStyle;
    p.bOutlineLevel = pf.bOutlineLevel;
  }
  if (m & PFM_SHADING) {
    p.wShadingWeight = pf.wShadingWeight;
    p.wShadingStyle = pf.wShadingStyle;
  }
  if (m & PFM_NUMBERINGSTART) p.wNumberingStart = pf.wNumberingStart;
  if (m & PFM_NUMBERINGSTYLE) p.wNumberingStyle = pf.wNumberingStyle;
  if (m & PFM_NUMBERINGTAB) p.wNumberingTab = pf.wNumberingTab;
  if (m & PFM_BORDER) {
    p.wBorderSpace = pf.wBorderSpace;
    p.wBorderWidth = pf.wBorderWidth;
    p.wBorders = pf.wBorders;
  }
}

// ---- the document ----------------------------------------------------------------

RichDocument::RichDocument() { Clear(); }

// Leaves the smallest valid document: no text, one paragraph starting at 0 and one character
// format for the end mark. The tables are emptied before the defaults are interned, so both
// defaults get index 0.
void RichDocument::Clear() {
  FText.clear();
  FFormats.clear();
  FFormatIndex.clear();
  FParaFormats.clear();
  FCharFmt.assign(1, std::uint32_t(InternFormat(RichCharFormat())));
  // The old count has to be read before the starts are reset, since listeners are told how many
  // paragraphs went away. It is 0 during construction, and then nobody is notified.
  int old = int(FParaStart.size());
  FParaStart.assign(1, 0);
  FShiftFrom = FShift = 0;
  FParaFmt.assign(1, std::uint32_t(InternPara(DefaultParaFormat())));
  if (old) Notify(0, old, 1);
}

// Ids count up from 1 and are not reused after a removal, so an old id cannot hit a newer
// listener.
int RichDocument::AddListener(ParaListener l) {
  FListeners.List.emplace_back(FListeners.Next, std::move(l));
  return FListeners.Next++;
}

void RichDocument::RemoveListener(int id) {
  std::erase_if(FListeners.List, [&](const auto& e) { return e.first == id; });
}

void RichDocument::Notify(int first, int oldCount, int newCount) {
  for (auto& [id, l] : FListeners.List) l(first, oldCount, newCount);
}

// The count stays the same on both sides: paragraphs 2 to 4 are reported as (2, 3, 3). An inverted
// range reports nothing.
void RichDocument::NotifyParas(int first, int last) {
  if (first <= last) Notify(first, last - first + 1, last - first + 1);
}

// Copies from both sides of the gap without moving it, so unlike TextView it leaves earlier views
// valid. An empty or reversed range gives an empty string.
UnicodeString RichDocument::GetTextRange(int start, int end) const {
  start = Clamp(start);
  end = Clamp(end);
  if (end <= start) return {};
  UnicodeString s(std::size_t(end - start), u'\0');
  FText.copy(std::size_t(start), s.size(), s.data());
  return s;
}

std::u16string_view RichDocument::TextView(int start, int end) const {
  start = Clamp(start);
  end = Clamp(end);
  if (end <= start) return {};
  auto s = FText.view(std::size_t(start), std::size_t(end - start));
  return {s.data(), s.size()};
}

int RichDocument::ParaOf(int cp) const {
  cp = Clamp(cp);
  // The last paragraph starting at or before cp.
  int lo = 0, hi = ParaCount();
  // Paragraph lo starts at or before cp, and hi is the count or a paragraph starting after cp.
  // With starts 0, 5, 9 and cp 5, mid 1 raises lo to 1, mid 2 lowers hi to 2, and the result is 1.
  // A CR thus belongs to the paragraph it ends.
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    if (ParaStart(mid) <= cp) lo = mid;
    else hi = mid;
  }
  return lo;
}

// Moves the boundary of the pending shift without changing what ParaStart returns. Entries that
// join the shifted tail lose FShift, and those that leave it gain it. With stored starts 0, 5, 9,
// boundary 2 and shift 3, moving the boundary to 1 stores 2 for paragraph 1, which still reads as
// 5.
void RichDocument::SetShiftFrom(int from) {
  if (FShift != 0) {
    if (from < FShiftFrom)
      for (int i = from; i < FShiftFrom; ++i) FParaStart[std::size_t(i)] -= FShift;
    else
      for (int i = FShiftFrom; i < from; ++i) FParaStart[std::size_t(i)] += FShift;
  }
  FShiftFrom = from;
}

// Once the boundary is at `from`, one addition moves every later paragraph. `from` may equal
// ParaCount(), when no paragraph follows the edit.
void RichDocument::ShiftParas(int from, int delta) {
  SetShiftFrom(from);
  FShift += delta;
}

int RichDocument::RunEnd(int cp, int limit) const {
  // The cap at the text length keeps the end mark out of the run, even if it has the same format.
  limit = std::min(limit, GetLength());
  std::uint32_t f = FCharFmt[Clamp(cp)];
  while (cp < limit && FCharFmt[cp] == f) ++cp;
  return cp;
}

// Returns the index of an equal format or adds a new one. Entries are never changed in place,
// because many characters may share one. Adding can move the table, so references into FFormats do
// not survive this call.
int RichDocument::InternFormat(const RichCharFormat& f) {
  std::size_t h = HashFormat(f);
  auto& bucket = FFormatIndex[h];
  for (std::uint32_t i : bucket)
    if (FFormats[i] == f) return int(i);
  FFormats.push_back(f);
  bucket.push_back(std::uint32_t(FFormats.size() - 1));
  return int(FFormats.size() - 1);
}

int RichDocument::InternPara(const PARAFORMAT2& p) {
  // The first pass finds records that are already in stored form, such as those taken from a
  // document. The second repeats the search with cbSize and dwMask set as in the table, since the
  // comparison is by bytes and those two would spoil it. Both search from the newest entry back.
  for (std::size_t i = FParaFormats.size(); i-- > 0;)
    if (std::memcmp(&FParaFormats[i], &p, sizeof p) == 0) return int(i);
  PARAFORMAT2 copy = p;
  copy.cbSize = sizeof(PARAFORMAT2);
  copy.dwMask = 0;
  for (std::size_t i = FParaFormats.size(); i-- > 0;)
    if (std::memcmp(&FParaFormats[i], &copy, sizeof copy) == 0) return int(i);
  FParaFormats.push_back(copy);
  return int(FParaFormats.size() - 1);
}

// Rebuilds the paragraphs that [startCp, endCp) now spans, in place of the
// oldCount paragraphs from `first`: each CR in the span ends a paragraph
// whose format is the next of `fmts`; the paragraph after the last CR takes
// `tailFmt`. The starts of the paragraphs after it are already shifted.
void RichDocument::RebuildParas(int first, int oldCount, int startCp, int endCp,
                                const std::vector<std::uint32_t>& fmts, std::uint32_t tailFmt) {
  // The first paragraph begins at or before the change, so its start stays. The later starts are
  // found from the CRs in the new text, which is why the text must be replaced before this runs.
  std::vector<int> starts{ParaStart(first)};
  std::vector<std::uint32_t> pf;
  std::size_t k = 0;
  for (int i = startCp; i < endCp; ++i)
    if (FText[i] == u'\r') {
      pf.push_back(k < fmts.size() ? fmts[k] : tailFmt);
      ++k;
      starts.push_back(i + 1);
    }
  pf.push_back(tailFmt);
  // The tails move once, by the difference; the starts after them keep
  // their pending shift.
  SetShiftFrom(first + oldCount);
  // Resizes the slot from oldCount to n entries, then overwrites it. For 1 old and 3 new entries,
  // two fillers go in behind the old one and the copy covers all three.
  auto splice = [&](auto& v, const auto& with) {
    int n = int(with.size());
    if (n > oldCount) v.insert(v.begin() + first + oldCount, std::size_t(n - oldCount), with.back());
    else v.erase(v.begin() + first + n, v.begin() + first + oldCount);
    std::copy(with.begin(), with.end(), v.begin() + first);
  };
  splice(FParaStart, starts);
  splice(FParaFmt, pf);
  // The same following paragraph now has a new index, so the boundary moves with it. The starts
  // just written are real positions and must lie below it.
  FShiftFrom = first + int(starts.size());
  // Listeners run last, when text, formats and paragraphs agree again.
  Notify(first, oldCount, int(starts.size()));
}

void RichDocument::Replace(int start, int end, const RichDocument& fragment) {
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) std::swap(start, end);
  // This and the paragraph lookups need the old text and starts, so they come before any change.
  bool reachesEnd = end == GetLength();
  int pa = ParaOf(start), pb = ParaOf(end);
  std::uint32_t tail = FParaFmt[pb];
  int inserted = fragment.GetLength();
  int delta = inserted - (end - start);

  // Formats of the fragment, mapped into this document's tables.
  std::vector<std::uint32_t> map(fragment.FFormats.size(), UINT32_MAX);
  // Each fragment format is interned once, however many characters use it; UINT32_MAX marks an
  // index not mapped yet.
  auto mapped = [&](std::uint32_t i) {
    if (map[i] == UINT32_MAX) map[i] = std::uint32_t(InternFormat(fragment.FFormats[i]));
    return map[i];
  };
  std::vector<std::uint32_t> chars(static_cast<std::size_t>(inserted));
  for (int i = 0; i < inserted; ++i) chars[i] = mapped(fragment.FCharFmt[i]);
  std::vector<std::uint32_t> paras;
  // The last paragraph is left out because no CR ends it; its format matters only at the end of
  // the document, below.
  for (int i = 0; i + 1 < fragment.ParaCount(); ++i)
    paras.push_back(std::uint32_t(InternPara(fragment.ParaFormat(i))));
  if (reachesEnd) {
    tail = std::uint32_t(InternPara(fragment.ParaFormat(fragment.ParaCount() - 1)));
    // The end mark lies outside the replaced range and is set on its own. Deleting the tail of the
    // text keeps its format; an empty fragment changes it only when the whole document is
    // replaced.
    if (inserted > 0 || start == 0) FCharFmt.back() = mapped(fragment.FCharFmt.back());
  }

  FText.replace(std::size_t(start), std::size_t(end - start), fragment.FText.view(0, fragment.FText.size()));
  FCharFmt.replace(std::size_t(start), std::size_t(end - start), chars);
  // For "ab", CR, "cd", CR, "ef" with [1, 4) replaced by "X", delta is -2 and paragraph 2 moves
  // from 6 to 4. RebuildParas then merges paragraphs 0 and 1 into one starting at 0.
  ShiftParas(pb + 1, delta);
  RebuildParas(pa, pb - pa + 1, start, start + inserted, paras, tail);
}

// Builds a one-format fragment by filling its fields directly and hands it to Replace, which does
// the actual change.
void RichDocument::ReplaceText(int start, int end, std::u16string_view text, const RichCharFormat& f) {
  RichDocument frag;
  UnicodeString t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // Skips the LF of a CR LF pair, so "a", CR, LF, "b", LF, "c" gives two CRs and three
    // paragraphs.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    t.push_back(c == u'\n' ? u'\r' : c);
  }
  std::uint32_t fi = std::uint32_t(frag.InternFormat(f));
  frag.FText.assign(t);
  frag.FCharFmt.assign(frag.FText.size() + 1, fi);
  // The ends may come in either order, so the lower one picks the paragraph.
  PARAFORMAT2 pf = ParaFormat(ParaOf(std::min(Clamp(start), Clamp(end))));
  std::uint32_t pi = std::uint32_t(frag.InternPara(pf));
  frag.FParaFmt.assign(1, pi);
  frag.FParaStart.assign(1, 0);
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i] == u'\r') {
      frag.FParaStart.push_back(int(i + 1));
      frag.FParaFmt.push_back(pi);
    }
  // The document's last paragraph keeps its own format.
  if (Clamp(std::max(start, end)) == GetLength()) frag.FParaFmt.back() = std::uint32_t(frag.InternPara(ParaFormat(ParaCount() - 1)));
  Replace(start, end, frag);
}

RichDocument RichDocument::Extract(int start, int end) const {
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) std::swap(start, end);
  RichDocument frag;
  // The constructor interned the default formats; dropping them leaves only formats that the range
  // uses.
  frag.FFormats.clear();
  frag.FFormatIndex.clear();
  frag.FParaFormats.clear();
  frag.FText.assign(FText, std::size_t(start), std::size_t(end - start));
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  auto mapped = [&](std::uint32_t i) {
    auto it = map.find(i);
    if (it != map.end()) return it->second;
    std::uint32_t n = std::uint32_t(frag.InternFormat(FFormats[i]));
    map.emplace(i, n);
    return n;
  };
  std::vector<std::uint32_t> fmts(frag.FText.size() + 1);
  for (int i = start; i < end; ++i) fmts[std::size_t(i - start)] = mapped(FCharFmt[std::size_t(i)]);
  // `end` may be the text length, in which case this is the format of the document's own end mark.
  fmts.back() = mapped(FCharFmt[std::size_t(end)]);
  frag.FCharFmt.assign(fmts);
  frag.FParaStart.assign(1, 0);
  frag.FParaFmt.clear();
  // `para` steps on at each CR, which saves a search per paragraph. Starts are stored relative to
  // the fragment: with start 4, a CR at 6 begins the next paragraph at 3.
  for (int i = start, para = ParaOf(start); i < end; ++i)
    if (FText[std::size_t(i)] == u'\r') {
      frag.FParaFmt.push_back(std::uint32_t(frag.InternPara(ParaFormat(para++))));
      frag.FParaStart.push_back(i + 1 - start);
    }
  frag.FParaFmt.push_back(std::uint32_t(frag.InternPara(ParaFormat(ParaOf(end)))));
  return frag;
}

RichDocument RichDocument::ExtractReplacing(int start, int end, const std::vector<std::pair<int, int>>& ranges,
                                            std::u16string_view with) const {
  // An empty extract supplies the single paragraph start at 0; the other arrays are cleared and
  // collected anew. The range is used as given from here on, so start and end must be in order and
  // inside the text.
  RichDocument frag = Extract(start, start);
  frag.FText.clear();
  frag.FCharFmt.clear();
  frag.FParaFmt.clear();
  std::vector<std::uint32_t> map(FFormats.size(), UINT32_MAX);
  auto mapped = [&](std::uint32_t i) {
    if (map[i] == UINT32_MAX) map[i] = std::uint32_t(frag.InternFormat(FFormats[i]));
    return map[i];
  };
  int para = ParaOf(start);
  UnicodeString text;
  std::vector<std::uint32_t> fmts;
  auto put = [&](char16_t c, std::uint32_t fmt, int paraOfChar) {
    text.push_back(c);
    fmts.push_back(fmt);
    if (c != u'\r') return;
    frag.FParaFmt.push_back(std::uint32_t(frag.InternPara(ParaFormat(paraOfChar))));
    frag.FParaStart.push_back(int(text.size()));
  };
  int cp = start;
  for (auto [a, b] : ranges) {
    for (; cp < a; ++cp) {
      put(FText[cp], mapped(FCharFmt[cp]), para);
      if (FText[cp] == u'\r') ++para;
    }
    RichCharFormat f = FFormats[FCharFmt[a]];
    // The replacement text must not inherit the picture or object of the character it replaces.
    f.Picture.reset();
    f.Object.reset();
    std::uint32_t fi = std::uint32_t(frag.InternFormat(f));
    for (char16_t c : with) put(c, fi, para);
    // Skipped characters are still scanned for CRs, so `para` stays in step with the source after
    // a range that spans paragraphs.
    for (; cp < b; ++cp)
      if (FText[cp] == u'\r') ++para;
  }
  for (; cp < end; ++cp) {
    put(FText[cp], mapped(FCharFmt[cp]), para);
    if (FText[cp] == u'\r') ++para;
  }
  fmts.push_back(mapped(FCharFmt[std::size_t(Clamp(end))]));
  frag.FText.assign(text);
  frag.FCharFmt.assign(fmts);
  frag.FParaFmt.push_back(std::uint32_t(frag.InternPara(ParaFormat(ParaOf(end)))));
  return frag;
}

void RichDocument::GetCharFormat(int start, int end, CHARFORMAT2W& cf) const {
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) std::swap(start, end);
  std::uint32_t first = FCharFmt[start];
  const RichCharFormat& f0 = FFormats[first];
  DWORD diff = 0;
  std::uint32_t last = first;
  for (int i = start + 1; i < end; ++i) {
    std::uint32_t f = FCharFmt[i];
    // Comparing indexes skips whole runs cheaply; full formats are compared only when the index
    // changes to one other than the first.
    if (f == last || f == first) continue;
    last = f;
    diff |= CharDifferences(f0, FFormats[f]);
  }
  FillCharFormat(f0, cf);
  // An empty range has no differences, so it reports the format at `start` with the full mask.
  cf.dwMask = CFM_ALL2 & ~diff;
  if (diff & CFM_FACE) {
    // Mixed faces: the name starts with "?" so that callers can tell.
    UnicodeString name = u"?" + f0.Face;
    std::memset(cf.szFaceName, 0, sizeof cf.szFaceName);
    std::copy_n(name.data(), std::min<std::size_t>(name.size(), LF_FACESIZE - 1), cf.szFaceName);
  }
}

// The end mark is outside any range given here; SetCharFormatAll reaches it. An empty range
// changes nothing and notifies nobody.
void RichDocument::SetCharFormat(int start, int end, const CHARFORMAT2W& cf) {
  start = Clamp(start);
  end = Clamp(end);
  if (end < start) std::swap(start, end);
  if (start == end) return;
  // Maps each old format index to its new one, so the format is applied and interned once per
  // distinct format rather than per character.
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  for (int i = start; i < end; ++i) {
    std::uint32_t f = FCharFmt[i];
    auto it = map.find(f);
    if (it == map.end()) {
      // A copy is needed: the table entry is shared with characters outside the range.
      RichCharFormat nf = FFormats[f];
      ApplyCharFormat(nf, cf);
      it = map.emplace(f, std::uint32_t(InternFormat(nf))).first;
    }
    FCharFmt.at(std::size_t(i)) = it->second;
  }
  NotifyParas(ParaOf(start), ParaOf(end));
}

void RichDocument::SetCharFormatAll(const CHARFORMAT2W& cf) {
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  for (std::size_t i = 0; i < FCharFmt.size(); ++i) {
    // The reference stays valid through InternFormat, which touches the format table but not this
    // buffer.
    std::uint32_t& fi = FCharFmt.at(i);
    auto it = map.find(fi);
    if (it == map.end()) {
      RichCharFormat nf = FFormats[fi];
      ApplyCharFormat(nf, cf);
      it = map.emplace(fi, std::uint32_t(InternFormat(nf))).first;
    }
    fi = it->second;
  }
  NotifyParas(0, ParaCount() - 1);
}

void RichDocument::GetParaFormat(int start, int end, PARAFORMAT2& pf) const {
  int a = ParaOf(std::min(start, end)), b = ParaOf(std::max(start, end));
  const PARAFORMAT2& p0 = ParaFormat(a);
  DWORD diff = 0;
  for (int i = a + 1; i <= b; ++i)
    if (FParaFmt[i] != FParaFmt[a]) diff |= ParaDifferences(p0, ParaFormat(i));
  // The copy below overwrites cbSize, so the caller's size is saved first. It decides how many
  // bytes may be written: a caller with the shorter record gets only kParaFormatSize bytes and the
  // low six mask bits.
  UINT size = pf.cbSize;
  std::memcpy(&pf, &p0, size >= sizeof(PARAFORMAT2) ? sizeof(PARAFORMAT2) : kParaFormatSize);
  pf.cbSize = size;
  pf.dwMask = (size >= sizeof(PARAFORMAT2) ? DWORD(PFM_ALL2) : DWORD(0x3F)) & ~diff;
}

void RichDocument::SetParaFormat(int start, int end, const PARAFORMAT2& pf) {
  int a = ParaOf(std::min(start, end)), b = ParaOf(std::max(start, end));
  // Starting from the default gives the fields beyond a short record a defined value; the mask is
  // then cut to the bits such a record can carry, plus the relative indent.
  PARAFORMAT2 in = DefaultParaFormat();
  UINT size = pf.cbSize >= sizeof(PARAFORMAT2) ? sizeof(PARAFORMAT2) : kParaFormatSize;
  std::memcpy(&in, &pf, size);
  if (size < sizeof(PARAFORMAT2)) in.dwMask &= 0x3F | PFM_OFFSETINDENT;
  std::unordered_map<std::uint32_t, std::uint32_t> map;
  // The paragraph holding the upper end is included, so an empty range still formats one
  // paragraph.
  for (int i = a; i <= b; ++i) {
    auto it = map.find(FParaFmt[i]);
    if (it == map.end()) {
      PARAFORMAT2 p = FParaFormats[FParaFmt[i]];
      ApplyParaFormat(p, in);
      it = map.emplace(FParaFmt[i], std::uint32_t(InternPara(p))).first;
    }
    FParaFmt[i] = it->second;
  }
  NotifyParas(a, b);
}

void RichDocument::AppendText(std::u16string_view text, int fmt) {
  if (text.empty()) return;
  FText.append(text);
  // The old end mark's slot becomes the first new character's. Appending 3 characters to 2 sets
  // entry 2 and grows the array from 3 to 6, again one more than the text.
  FCharFmt.back() = std::uint32_t(fmt);
  FCharFmt.resize(FText.size() + 1, std::uint32_t(fmt));
}

void RichDocument::AppendParaEnd(int fmt, const PARAFORMAT2& pf) {
  // The start pushed below is a real position, so no shift may be pending that ParaStart would add
  // to it.
  FlushShift();
  FText.push_back(u'\r');
  FCharFmt.back() = std::uint32_t(fmt);
  FCharFmt.push_back(std::uint32_t(fmt));
  FParaFmt.back() = std::uint32_t(InternPara(pf));
  // The CR is already in the text, so its length is where the new paragraph begins. That paragraph
  // takes the format of the one just ended until it is given its own.
  FParaStart.push_back(GetLength());
  FParaFmt.push_back(FParaFmt.back());
}

void RichDocument::SetLastParaFormat(const PARAFORMAT2& pf) { FParaFmt.back() = std::uint32_t(InternPara(pf)); }

void RichDocument::DropFinalParaEnd() {
  if (FText.empty() || FText.back() != u'\r') return;
  FlushShift();
  FText.pop_back();
  // With the CR gone, the text length is the index the CR had, so this reads its format, which
  // becomes that of the end mark.
  std::uint32_t crFmt = FCharFmt[FText.size()];
  FCharFmt.pop_back();
  FCharFmt.back() = crFmt;
  // Removes the empty paragraph after the CR; the one the CR ended becomes the last and keeps its
  // format.
  FParaStart.pop_back();
  FParaFmt.pop_back();
}

}  // namespace plat
