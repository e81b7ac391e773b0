// The rich edit window's input: keys, characters, the mouse with word and
// line selection, links, word breaks, the clipboard and searching.

#include <algorithm>
#include <cwctype>

#include "platform/richedit/RichEditControl.h"
#include "platform/system/AnsiStrings.h"
#include "platform/windows/Clipbrd.h"

namespace plat {

namespace {
// GetKeyState sets the top bit of its short result while the key is held, so the value is negative
// exactly then; the low toggle bit has no part in it.
bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }
// The second half of a surrogate pair. Code that places the caret or deletes text tests for it, so
// as not to stop between the two halves.
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Letter case folding for Latin, Greek and Cyrillic (other scripts have no case here).
char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
  if (c < 0xC0) return c;
  // 0xD7 is the multiplication sign, which sits among the Latin capitals but has no small form;
  // 0xC0 folds to 0xE0.
  if (c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  if (c >= 0x100 && c < 0x180) return (c & 1) ? c : char16_t(c + 1);
  if ((c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) return char16_t(c + 32);
  // These capitals lie 0x50 below their small letters, unlike the 32 of the main alphabet: 0x401
  // folds to 0x451.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  return c;
}
}  // namespace

// Word classes: 0 blank, 1 letters and digits, 2 punctuation, 3 ideographs,
// 4 paragraph marks and objects.
int RichEditControl::Classify(int cp) const {
  // Positions outside the text count as blank, so callers may ask about the end of the text
  // without a test of their own.
  if (cp < 0 || cp >= Len()) return 0;
  char16_t c = Doc.CharAt(cp);
  if (c == u' ' || c == u'\t' || c == 0x3000 || c == 0xA0) return 0;
  if (c == u'\r' || c == 0x0B || c == kObjectChar) return 4;
  if ((c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3040 && c <= 0x30FF)) return 3;
  if (c < 0x80) return (std::iswalnum(wint_t(c)) || c == u'_') ? 1 : 2;
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFF0F)) return 2;
  // Surrogate halves end up here too, so both halves of a pair have the same class and a word run
  // does not split them.
  return 1;
}

// Gives a position for the moving and breaking codes, but a flag or a class for the first two. In
// "ab  cd", moving right from 0 gives 4 (end of "ab" at 2, then over the blanks), and moving left
// from 4 gives 0.
int RichEditControl::WordBreak(int code, int cp) const {
  int n = Len();
  cp = std::clamp(cp, 0, n);
  auto startOf = [&](int i) {  // start of the run of i's class
    int k = Classify(i);
    while (i > 0 && Classify(i - 1) == k && k != 4) --i;
    return i;
  };
  // A paragraph mark or object is a run of its own: two marks in a row are two steps, while three
  // blanks are one.
  auto endOf = [&](int i) {
    int k = Classify(i);
    if (k == 4) return std::min(i + 1, n);
    while (i < n && Classify(i) == k) ++i;
    return i;
  };
  switch (code) {
    case WB_ISDELIMITER: return cp < n && Classify(cp) == 0 ? 1 : 0;
    case WB_CLASSIFY: return Classify(cp);
    case WB_LEFT:
    case WB_MOVEWORDLEFT: {
      int i = cp;
      while (i > 0 && Classify(i - 1) == 0) --i;
      return i > 0 ? startOf(i - 1) : 0;
    }
    case WB_RIGHT:
    case WB_MOVEWORDRIGHT: {
      if (cp >= n) return n;
      int i = Classify(cp) == 0 ? cp : endOf(cp);
      while (i < n && Classify(i) == 0) ++i;
      return i;
    }
    // The end of the text has no character to classify, so the run before it is taken instead; an
    // empty text gives 0.
    case WB_LEFTBREAK: return cp < n ? startOf(cp) : (cp > 0 ? startOf(cp - 1) : 0);
    case WB_RIGHTBREAK: return cp < n ? endOf(cp) : n;
    default: return cp;
  }
}

void RichEditControl::KeyDown(int vk) {
  bool shift = Shift(), ctrl = Ctrl();
  // The caret before the key acts; move compares with the member Caret, which still holds the same
  // place until SetSelection runs.
  int caret = Caret;
  // Shared by the caret keys. A target between surrogate halves is pushed on in the direction of
  // travel: with a pair at 3 and 4, Right from 3 aims at 4 and lands on 5, Left from 5 lands on 3.
  // GoalX is put back after SetSelection for vertical keys, so a run of them keeps its column
  // across shorter lines.
  auto move = [&](int to) {
    to = std::clamp(to, 0, Len());
    if (to > 0 && to < Len() && IsLow(Doc.CharAt(to))) to += (to >= Caret ? 1 : -1);
    double goal = GoalX;
    SetSelection(shift ? Anchor : to, to);
    if (vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT) GoalX = goal;
  };
  // Lines are found by their place, so that only the paragraphs met are laid out.
  auto vertical = [&](int lines) {
    RichLine l = CaretRow();
    // A negative GoalX means that no column is set yet. A caret shown at the end of a wrapped row
    // takes the row's right edge, because PosFromChar would give the start of the next row for the
    // same position.
    if (GoalX < 0) GoalX = EolCaret == caret && l.Start != caret ? l.Right : Layout.PosFromChar(caret).X;
    for (; lines != 0; lines += lines < 0 ? 1 : -1) {
      double y = lines < 0 ? l.Top - 0.5 : l.Top + l.Height + 0.5;
      if (y < 0) return move(0);
      if (y >= Layout.EstimatedHeight()) return move(Len());
      RichLine next = Layout.LineAt(y);
      if (next.Start == l.Start) return move(lines < 0 ? 0 : Len());  // no line beyond
      l = next;
    }
    // The middle of the row keeps the point away from the border with its neighbours; x is the
    // wanted column, not the one the caret had on a shorter row.
    move(Layout.CharFromPos(GoalX, l.Top + l.Height / 2));
  };
  TRect f = FormatRect();
  switch (vk) {
    case VK_LEFT:
      // Without Shift a selection collapses to the end on the arrow's side and the caret makes no
      // further step.
      if (!shift && Anchor != Caret) return SetSelection(SelMin(), SelMin());
      return move(ctrl ? WordBreak(WB_MOVEWORDLEFT, caret) : caret - 1);
    case VK_RIGHT:
      if (!shift && Anchor != Caret) return SetSelection(SelMax(), SelMax());
      return move(ctrl ? WordBreak(WB_MOVEWORDRIGHT, caret) : caret + 1);
    case VK_UP: return vertical(-1);
    case VK_DOWN: return vertical(1);
    case VK_PRIOR:
    case VK_NEXT: {
      double lh = std::max(1.0, CaretRow().Height);
      // A page is one row less than fits, so one row stays in sight: a height of 200 with rows of
      // 16 gives 12 - 1 = 11. The floor of 1 keeps the key working in a very low window.
      int lines = std::max(1, int(f.Height() / lh) - 1);
      return vertical(vk == VK_PRIOR ? -lines : lines);
    }
    case VK_HOME: {
      if (ctrl) return move(0);
      return move(CaretRow().Start);
    }
    case VK_END: {
      if (ctrl) return move(Len());
      // The row is read before the move, since CaretRow depends on where the caret is.
      RichLine l = CaretRow();
      move(l.End);
      // At a wrap the end is also the next line's start: the caret stays here.
      if (Caret == l.End && l.End < Len() && Layout.LineAt(l.Top + l.Height + 0.5).Start == l.End) EolCaret = Caret;
      return;
    }
    case VK_DELETE: {
      // The clipboard keys go through the clipboard messages, so a control
      // that filters what it pastes or cuts sees them.
      if (shift && !ctrl) {
        SendMessage(H, WM_CUT, 0, 0);
        return;
      }
      int a = SelMin(), b = SelMax();
      // With nothing selected the end is worked out from the caret: the next word's start with
      // Ctrl, else one character, counted as two units for a surrogate pair. At the end of the
      // text b equals a and nothing is deleted.
      if (a == b) b = ctrl ? WordBreak(WB_MOVEWORDRIGHT, a) : std::min(Len(), a + ((a + 1 < Len() && IsLow(Doc.CharAt(a + 1))) ? 2 : 1));
      if (a < b) EditText(a, b, u"", UID_DELETE, true);
      return;
    }
    case VK_INSERT:
      if (ctrl) SendMessage(H, WM_COPY, 0, 0);
      else if (shift) SendMessage(H, WM_PASTE, 0, 0);
      return;
    default: break;
  }
  if (!ctrl) return;
  switch (vk) {
    case 'A': SetSelection(0, Len(), false); break;
    case 'C': SendMessage(H, WM_COPY, 0, 0); break;
    case 'X': SendMessage(H, WM_CUT, 0, 0); break;
    case 'V': SendMessage(H, WM_PASTE, 0, 0); break;
    case 'Z': UndoRedo(false); break;
    case 'Y': UndoRedo(true); break;
    default: break;
  }
}

void RichEditControl::Char(char16_t c) {
  if (Ctrl() && c != u'\r' && c != 0x0A && c >= 0x20) return;  // Ctrl+Alt characters are typed as is
  switch (c) {
    case 0x08: {  // backspace
      int a = SelMin(), b = SelMax();
      if (a == b) {
        a = Ctrl() ? WordBreak(WB_MOVEWORDLEFT, b) : std::max(0, b - 1);
        // Stepping back one unit may land on the low half of a pair: with the pair at 4 and 5 and
        // the caret at 6, a becomes 5 and then 4, so both halves go.
        if (a > 0 && IsLow(Doc.CharAt(a))) --a;
      }
      if (a < b) EditText(a, b, u"", UID_DELETE, true);
      return;
    }
    // Both codes insert a single CR, the document's paragraph mark. The key is refused only when
    // the control has neither of the two styles.
    case u'\r':
    case 0x0A:
      if (!(Style() & ES_MULTILINE) && !(Style() & ES_WANTRETURN)) return;
      EditText(SelMin(), SelMax(), u"\r", UID_TYPING, true);
      return;
    case u'\t': EditText(SelMin(), SelMax(), u"\t", UID_TYPING, true); return;
    default: {
      if (c < 0x20) return;
      // A character beyond the first plane comes as two messages: the pair
      // goes in whole or not at all, so the text limit cannot split it.
      char16_t high = PendingHigh;
      // Read once and cleared at once: a stored high half joins the next character that gets here,
      // or is dropped if that one is not a low half.
      PendingHigh = 0;
      if (c >= 0xD800 && c < 0xDC00) {
        PendingHigh = c;
        return;
      }
      // Both halves are sent from the start of the array; a character that stands alone is sent
      // from its second place.
      char16_t pair[2] = {high, c};
      bool both = high && IsLow(c);
      EditText(SelMin(), SelMax(), std::u16string_view(both ? pair : pair + 1, both ? 2 : 1), UID_TYPING, true);
    }
  }
}

// True means that the parent took the message or that the window was destroyed during the
// notification; either way the caller should not go on with its own handling.
bool RichEditControl::LinkNotify(UINT msg, WPARAM wp, LPARAM lp) {
  if (!(EventMask & ENM_LINK)) return false;
  CHARRANGE r;
  if (!LinkAt(LParamToPoint(lp), r)) return false;
  ENLINK el;
  el.msg = msg;
  el.wParam = wp;
  el.lParam = lp;
  el.chrg = r;
  return Notify(EN_LINK, &el.nmhdr) != 0 || Destroyed;
}

// Sets the selection and notes in TrackA and TrackB the first unit taken (line, paragraph, word or
// single place). MouseMove extends from that unit and keeps it selected until MouseUp ends the
// drag.
void RichEditControl::MouseDown(TPoint p, WPARAM keys, bool dbl) {
  TRect f = FormatRect();
  int cp = CharAt(p);
  if (p.X < f.Left && SelectionBarWidth() > 0) {
    // The selection bar: a click takes the line, a double click the paragraph.
    int line = Layout.LineFromChar(cp);
    RichLine l = Layout.Line(line);
    // The paragraph mark is taken along when the line ends its paragraph; a wrapped line ends
    // without one, so nothing is added.
    int a = l.Start, b = l.End + ((l.End < Len() && Doc.CharAt(l.End) == u'\r') ? 1 : 0);
    if (dbl) {
      int para = Doc.ParaOf(cp);
      a = Doc.ParaStart(para);
      b = para + 1 < Doc.ParaCount() ? Doc.ParaStart(para + 1) : Len();
    }
    TrackA = a;
    TrackB = b;
    Tracking = Track::Lines;
    SetSelection(a, b);
  } else if (dbl) {
    int a = WordBreak(WB_LEFTBREAK, cp), b = WordBreak(WB_RIGHTBREAK, cp);
    while (b < Len() && Classify(b) == 0) ++b;  // the blanks after the word go along
    TrackA = a;
    TrackB = b;
    Tracking = Track::Words;
    SetSelection(a, b);
  } else {
    SetSelection((keys & MK_SHIFT) ? Anchor : cp, cp);
    // Read after SetSelection: with Shift held the old anchor stays and the drag goes on from
    // there.
    TrackA = TrackB = Anchor;
    Tracking = Track::Chars;
  }
  // With the capture the moves and the button's release still arrive when the pointer leaves the
  // window.
  SetCapture(H);
}

void RichEditControl::MouseMove(TPoint p) {
  if (Tracking == Track::None) return;
  int cp = CharAt(p);
  switch (Tracking) {
    case Track::Chars: {
      // With automatic word selection a drag past the first word selects whole words.
      if ((Options & ECO_AUTOWORDSELECTION) && WordBreak(WB_LEFTBREAK, cp) != WordBreak(WB_LEFTBREAK, Anchor)) {
        // The far end snaps to the word edge away from the anchor, while the anchor itself stays
        // where the press put it.
        int to = cp > Anchor ? WordBreak(WB_RIGHTBREAK, cp) : WordBreak(WB_LEFTBREAK, cp);
        SetSelection(Anchor, to);
      } else {
        SetSelection(Anchor, cp);
      }
      break;
    }
    case Track::Words:
      // Before the first word the anchor jumps to that word's far end, so the word stays selected:
      // after a double click on 10 to 15, a pointer in a word starting at 2 selects from 15 back
      // to 2.
      if (cp < TrackA) SetSelection(TrackB, WordBreak(WB_LEFTBREAK, cp));
      else SetSelection(TrackA, std::max(TrackB, WordBreak(WB_RIGHTBREAK, cp)));
      break;
    case Track::Lines: {
      RichLine l = Layout.Line(Layout.LineFromChar(cp));
      // Same turn of the anchor as for words, with the first line or paragraph as the unit kept.
      if (cp < TrackA) SetSelection(TrackB, l.Start);
      else SetSelection(TrackA, std::max(TrackB, l.End + (l.End < Len() ? 1 : 0)));
      break;
    }
    default: break;
  }
}

void RichEditControl::MouseUp(TPoint p) {
  if (Tracking == Track::None) return;
  // Cleared before the capture goes, so that anything the release sets off finds no drag under
  // way.
  Tracking = Track::None;
  if (GetCapture() == H) ReleaseCapture();
}

void RichEditControl::Copy() {
  int a = SelMin(), b = SelMax();
  if (a == b) return;
  // The formats are all built before the clipboard is opened, which keeps the time it is held
  // short.
  std::string rtf = WriteRtf(Doc, a, b, SF_RTF);
  std::string rtfNoObjs = WriteRtf(Doc, a, b, SF_RTFNOOBJS);
  UnicodeString text;
  LONG objects = 0;
  for (char16_t c : Doc.GetTextRange(a, b)) {
    if (c == u'\r') text += u"\r\n";
    else if (c != kObjectChar) text += c;
    else ++objects;
  }
  if (!OpenClipboard(H)) return;
  EmptyClipboard();
  // The block passes to the clipboard with SetClipboardData and is therefore not freed here. A
  // failed allocation skips that one format and the others still go in.
  auto put = [](UINT fmt, const void* data, std::size_t size) {
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!g) return;
    std::copy_n(static_cast<const BYTE*>(data), size, static_cast<BYTE*>(GlobalLock(g)));
    GlobalUnlock(g);
    SetClipboardData(fmt, g);
  };
  // The extra byte is the terminating zero, at which Paste cuts the data again.
  put(RegisterClipboardFormat(CF_RTF_NAME), rtf.c_str(), rtf.size() + 1);
  put(RegisterClipboardFormat(CF_RTFNOOBJS_NAME), rtfNoObjs.c_str(), rtfNoObjs.size() + 1);
  put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  CloseClipboard();
  // Remembered so that SaveClipboardOnDestroy can tell whether the clipboard still holds this
  // copy.
  ClipSeq = GetClipboardSequenceNumber();
  ClipObjects = objects;
  // A paragraph mark counts once although the text carries CR LF for it: two letters, a mark and
  // an object give 3 characters and 1 object.
  ClipChars = LONG(b - a) - objects;
}

void RichEditControl::SaveClipboardOnDestroy() {
  // Only what this control copied and nobody has replaced since.
  DWORD seq = ClipSeq;
  // Cleared first, so a second call, or one made from within the notification, does nothing.
  ClipSeq = 0;
  if (!seq || GetClipboardOwner() != H || GetClipboardSequenceNumber() != seq) return;
  ENSAVECLIPBOARD sc;
  sc.cObjectCount = ClipObjects;
  sc.cch = ClipChars;
  if (Notify(EN_SAVECLIPBOARD, &sc.nmhdr) == 0) return;
  // The parent asked for the data not to stay behind; what a handler put
  // there meanwhile stays.
  if (GetClipboardSequenceNumber() != seq || !OpenClipboard(H)) return;
  EmptyClipboard();
  CloseClipboard();
}

void RichEditControl::Cut() {
  if (ReadOnly() || SelMin() == SelMax()) return;
  // Asked before copying, so a refused cut leaves the clipboard as it was.
  if (ProtectedRefuses(SelMin(), SelMax())) return;
  Copy();
  EditText(SelMin(), SelMax(), u"", UID_CUT, true);
}

bool RichEditControl::CanPaste(UINT format) const {
  UINT rtf = RegisterClipboardFormat(CF_RTF_NAME), noObjs = RegisterClipboardFormat(CF_RTFNOOBJS_NAME);
  if (format) return IsClipboardFormatAvailable(format) != 0;
  return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT) ||
         IsClipboardFormatAvailable(rtf) || IsClipboardFormatAvailable(noObjs);
}

// Tries RTF, RTF without objects, Unicode text and ANSI text in that order and takes the first
// that can be read; a nonzero format narrows this to one. The result is built in a fragment and
// put in by a single edit.
bool RichEditControl::Paste(UINT format) {
  if (ReadOnly() || !CanPaste(format)) return false;
  UINT rtf = RegisterClipboardFormat(CF_RTF_NAME), noObjs = RegisterClipboardFormat(CF_RTFNOOBJS_NAME);
  if (!OpenClipboard(H)) return false;
  auto bytes = [](UINT fmt) {
    std::string s;
    HANDLE h = GetClipboardData(fmt);
    if (!h) return s;
    const char* p = static_cast<const char*>(GlobalLock(h));
    // The block may be larger than what was stored in it, so callers cut the result at its first
    // zero.
    if (p) s.assign(p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
  };
  RichDocument frag;
  bool have = false;
  for (UINT f : {rtf, noObjs}) {
    if (have || PlainMode() || (format && format != f) || !IsClipboardFormatAvailable(f)) continue;
    std::string s = bytes(f);
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    have = ReadRtf(s, frag, InsertionFormat(), true);
  }
  if (!have && (!format || format == CF_UNICODETEXT) && IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    std::string s = bytes(CF_UNICODETEXT);
    // Dividing by two drops an odd last byte: 5 bytes give 2 units, and 4 bytes are copied.
    UnicodeString t(s.size() / 2, u'\0');
    std::copy_n(s.data(), t.size() * 2, reinterpret_cast<char*>(t.data()));
    if (auto z = t.find(u'\0'); z != UnicodeString::npos) t.resize(z);
    frag.ReplaceText(0, 0, t, InsertionFormat());
    have = true;
  }
  if (!have && (!format || format == CF_TEXT) && IsClipboardFormatAvailable(CF_TEXT)) {
    std::string s = bytes(CF_TEXT);
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    frag.ReplaceText(0, 0, AnsiToUnicode(s), InsertionFormat());
    have = true;
  }
  // Closed before the document changes, so that code the edit sets off can open the clipboard
  // itself.
  CloseClipboard();
  if (!have) return false;
  return Edit(SelMin(), SelMax(), frag, UID_PASTE, true);
}

LONG RichEditControl::Find(DWORD flags, CHARRANGE range, std::u16string_view what, CHARRANGE* found) const {
  int n = Len();
  if (what.empty()) return -1;  // an empty text is found nowhere, so replacing all ends
  bool down = (flags & FR_DOWN) != 0;
  int a = std::clamp<int>(range.cpMin, 0, n);
  int b = range.cpMax < 0 ? (down ? n : 0) : std::clamp<int>(range.cpMax, 0, n);
  int lo = down ? a : std::min(a, b), hi = down ? std::max(a, b) : a;
  // Searching up, the range may be given in either order, and a negative cpMax means down to the
  // start. In 10 characters {8, -1} searches 0 to 8 and {8, 3} searches 3 to 8, while {2, -1}
  // searching down covers 2 to 10.
  if (!down && range.cpMax >= 0) lo = std::min(a, b), hi = std::max(a, b);
  // The searched range in one piece, indexed from lo.
  std::u16string_view t = Doc.TextView(lo, hi);
  int m = int(what.size());
  // The view t begins at lo, so i must lie between lo and hi - m; both loops below keep to that.
  auto matches = [&](int i) {
    for (int k = 0; k < m; ++k) {
      char16_t x = t[std::size_t(i - lo + k)], y = what[std::size_t(k)];
      if (flags & FR_MATCHCASE ? x != y : Fold(x) != Fold(y)) return false;
    }
    // A match fails if either edge cuts a run of letters: "cat" is not found in "cats". The
    // neighbours are read from the whole text, even beyond the range.
    if (flags & FR_WHOLEWORD) {
      if (i > 0 && Classify(i - 1) == 1 && Classify(i) == 1) return false;
      if (i + m < n && Classify(i + m) == 1 && Classify(i + m - 1) == 1) return false;
    }
    return true;
  };
  if (down) {
    for (int i = lo; i + m <= hi; ++i)
      if (matches(i)) {
        if (found) *found = {i, i + m};
        return i;
      }
  } else {
    for (int i = hi - m; i >= lo; --i)
      if (matches(i)) {
        if (found) *found = {i, i + m};
        return i;
      }
  }
  return -1;
}

LRESULT RichEditControl::ReplaceAll(DWORD flags, CHARRANGE range, std::u16string_view what,
                                    std::u16string_view with) {
  if (ReadOnly() || what.empty()) return 0;
  UnicodeString by;  // CR LF and LF end paragraphs as CR does
  for (std::size_t i = 0; i < with.size(); ++i) {
    if (with[i] == u'\r' && i + 1 < with.size() && with[i + 1] == u'\n') ++i;
    by.push_back(with[i] == u'\n' ? u'\r' : with[i]);
  }
  // Each search goes on beyond the match before it (before it, searching
  // up), so replaced text is never searched again and the pass is linear.
  bool down = (flags & FR_DOWN) != 0;
  if (!down) {  // from the range's end down to its start
    LONG lo = range.cpMax < 0 ? 0 : range.cpMax;
    // Now cpMin is the upper end and cpMax the lower, the order in which Find goes upwards.
    range = {std::max(range.cpMin, lo), std::min(range.cpMin, lo)};
  }
  std::vector<std::pair<int, int>> found;
  long long length = Len();
  // Signed, because a shorter replacement makes the text shrink.
  const long long grow = static_cast<long long>(by.size()) - static_cast<long long>(what.size());
  CHARRANGE hit;
  while (Find(flags, range, what, &hit) >= 0) {
    // In "aaaa" a search for "aa" finds 0 to 2 and 2 to 4, with no overlap. The line stands before
    // the protection test so that a refused match is passed over too.
    range.cpMin = down ? hit.cpMax : hit.cpMin;
    if (ProtectedRefuses(hit.cpMin, hit.cpMax)) {
      if (Destroyed) return 0;
      continue;
    }
    // Matches gathered before the limit was met are still replaced.
    if (length + grow > Limit) {
      Command(EN_MAXTEXT);
      break;
    }
    length += grow;
    found.emplace_back(hit.cpMin, hit.cpMax);
  }
  if (Destroyed || found.empty()) return 0;
  // ExtractReplacing gets the matches in ascending order whichever way they were found.
  if (!down) std::reverse(found.begin(), found.end());
  int a = found.front().first, b = found.back().second;
  // One edit covers the stretch from the first match to the last, instead of one edit for each
  // match.
  Edit(a, b, Doc.ExtractReplacing(a, b, found, by), UID_UNKNOWN, false);
  return LRESULT(found.size());
}

}  // namespace plat
