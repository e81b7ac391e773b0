// The window classes "RichEdit20W" and "RICHEDIT": the rich edit messages.

#include "platform/windows/WinClass.h"
#include "platform/richedit/RichEditControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/gdi/Gdi.h"
#include "platform/system/AnsiStrings.h"

namespace plat {

namespace {

// Answers the window messages of the two rich edit classes by turning each into calls on the
// control's document, layout and undo stacks. RichEditWndProc finds or makes the control that
// belongs to a window and passes the message to Proc, which offers it to five groups of handlers
// in turn and lets DefWindowProc take what none of them claims. The helpers at the top translate
// between the callers' records, whose size field tells ANSI from wide and old from new, and the
// one wide form used inside. Handlers share the selection, scroll position, options and undo
// state, so one that changes the layout's input calls Relayout before it repaints. Notifications
// can lead to the window being destroyed in the middle of a message, which is why the control is
// held by shared pointer and carries a Destroyed flag.
int AsInt(WPARAM w) { return int(std::intptr_t(w)); }

// CHARFORMAT records of any of the four sizes, as the wide CHARFORMAT2.
bool ToWide(LPARAM lp, CHARFORMAT2W& out) {
  if (!lp) return false;
  UINT size = *reinterpret_cast<const UINT*>(lp);
  if (size == sizeof(CHARFORMAT2W) || size == kCharFormatWSize) {
    std::memcpy(&out, reinterpret_cast<const void*>(lp), size);
    // The older record ends where wWeight begins in the newer one, so those last two bytes are
    // only its padding. Clearing the newer mask bits, CFM_WEIGHT among them, keeps the padding and
    // the fields that were not supplied from being taken as settings.
    if (size == kCharFormatWSize) out.dwMask &= 0xF800003F;
    return true;
  }
  if (size == sizeof(CHARFORMAT2A) || size == kCharFormatASize) {
    CHARFORMAT2A a;
    std::memcpy(&a, reinterpret_cast<const void*>(lp), size);
    out.dwMask = size == kCharFormatASize ? a.dwMask & 0xF800003F : a.dwMask;
    out.dwEffects = a.dwEffects;
    out.yHeight = a.yHeight;
    out.yOffset = a.yOffset;
    out.crTextColor = a.crTextColor;
    out.bCharSet = a.bCharSet;
    out.bPitchAndFamily = a.bPitchAndFamily;
    // The name may fill the whole array without a terminator, so the scan is bounded by the array
    // size as well as by a zero.
    std::size_t n = 0;
    while (n < sizeof a.szFaceName && a.szFaceName[n]) ++n;
    UnicodeString face = AnsiToUnicode(AnsiString(a.szFaceName, n));
    std::memset(out.szFaceName, 0, sizeof out.szFaceName);
    // At most LF_FACESIZE - 1 characters are copied over the zeroed array, so a terminator is left
    // even when the converted name is too long.
    std::copy_n(face.data(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1), out.szFaceName);
    if (size == sizeof(CHARFORMAT2A)) {
      out.wWeight = a.wWeight;
      out.sSpacing = a.sSpacing;
      out.crBackColor = a.crBackColor;
      out.lcid = a.lcid;
      out.sStyle = a.sStyle;
      out.wKerning = a.wKerning;
      out.bUnderlineType = a.bUnderlineType;
      out.bAnimation = a.bAnimation;
      out.bRevAuthor = a.bRevAuthor;
    }
    return true;
  }
  return false;
}

// Writes a wide CHARFORMAT2 into the caller's record of its own size. The
// ANSI face name is cut on a character boundary and keeps its terminator.
void FromWide(const CHARFORMAT2W& w, LPARAM lp) {
  // The caller must have filled in cbSize and had it checked by ValidCharFormatSize: any size that
  // is not a wide one is handled as ANSI below, and that many bytes are written to the record.
  UINT size = *reinterpret_cast<const UINT*>(lp);
  if (size == sizeof(CHARFORMAT2W) || size == kCharFormatWSize) {
    CHARFORMAT2W out = w;
    out.cbSize = size;
    if (size == kCharFormatWSize) out.dwMask &= 0xF800003F;
    std::memcpy(reinterpret_cast<void*>(lp), &out, size);
    return;
  }
  CHARFORMAT2A a;
  a.cbSize = size;
  a.dwMask = size == kCharFormatASize ? w.dwMask & 0xF800003F : w.dwMask;
  a.dwEffects = w.dwEffects;
  a.yHeight = w.yHeight;
  a.yOffset = w.yOffset;
  a.crTextColor = w.crTextColor;
  a.bCharSet = w.bCharSet;
  a.bPitchAndFamily = w.bPitchAndFamily;
  std::size_t n = 0;
  while (n < LF_FACESIZE && w.szFaceName[n]) ++n;
  AnsiString face = UnicodeToAnsi(UnicodeString(w.szFaceName, n));
  // The array starts zeroed and its last byte is never written, which is what leaves the
  // terminator in place.
  std::memcpy(a.szFaceName, face.data(), AnsiCutLength(face, LF_FACESIZE - 1));
  a.wWeight = w.wWeight;
  a.sSpacing = w.sSpacing;
  a.crBackColor = w.crBackColor;
  a.lcid = w.lcid;
  a.sStyle = w.sStyle;
  a.wKerning = w.wKerning;
  a.bUnderlineType = w.bUnderlineType;
  a.bAnimation = w.bAnimation;
  a.bRevAuthor = w.bRevAuthor;
  std::memcpy(reinterpret_cast<void*>(lp), &a, size);
}

// The first field is read before anything else is known about the record, so cbSize is the one
// thing a caller must set even when it only wants a format returned.
bool ValidCharFormatSize(LPARAM lp) {
  if (!lp) return false;
  UINT s = *reinterpret_cast<const UINT*>(lp);
  return s == kCharFormatASize || s == kCharFormatWSize || s == sizeof(CHARFORMAT2A) || s == sizeof(CHARFORMAT2W);
}

bool ValidParaFormatSize(LPARAM lp) {
  if (!lp) return false;
  UINT s = *reinterpret_cast<const UINT*>(lp);
  return s == kParaFormatSize || s == sizeof(PARAFORMAT2);
}

// Copies `text` with a terminator into a buffer of `max` characters.
LRESULT CopyOut(const UnicodeString& text, char16_t* buf, int max) {
  // A buffer with no room for a terminator is left untouched. Otherwise the result counts the
  // characters without the terminator: "hello" into max 4 stores "hel" plus a zero and answers 3.
  if (!buf || max <= 0) return 0;
  int n = std::min(int(text.size()), max - 1);
  std::copy_n(text.data(), n, buf);
  buf[n] = 0;
  return n;
}

// The document ends a paragraph with a lone CR, while callers of the plain window text expect CR
// LF. Offsets into the result therefore run ahead of document positions by one for each CR passed.
UnicodeString WithCrLf(const UnicodeString& t) {
  UnicodeString out;
  out.reserve(t.size() + t.size() / 16);
  for (char16_t c : t) {
    if (c == u'\r') out += u"\r\n";
    else out += c;
  }
  return out;
}

}  // namespace

UnicodeString RichEditControl::WindowText() const { return WithCrLf(Doc.WholeText()); }

LRESULT RichEditControl::TextMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  switch (msg) {
    case WM_SETTEXT:
      SetPlainText(lp ? std::u16string_view(reinterpret_cast<const char16_t*>(lp)) : std::u16string_view());
      return TRUE_;
    case WM_GETTEXT: return CopyOut(WindowText(), reinterpret_cast<char16_t*>(lp), AsInt(wp));
    // This rests on the text holding one CR fewer than it has paragraphs. "a\rb" has length 3 and
    // two paragraphs, so the answer is 4, the length of "a\r\nb" that WM_GETTEXT returns, without
    // building the string.
    case WM_GETTEXTLENGTH: return LRESULT(Len() + Doc.ParaCount() - 1);  // each CR as CR LF
    case EM_GETTEXTLENGTHEX: {
      auto* g = reinterpret_cast<const GETTEXTLENGTHEX*>(wp);
      DWORD flags = g ? g->flags : 0;
      // Line ends are widened before measuring, so byte counts include the added LF. With
      // GTL_USECRLF, GTL_NUMBYTES and code page 1200, "a\rb" answers 8. Without a record the plain
      // character count is returned.
      UnicodeString t = (flags & GTL_USECRLF) ? WithCrLf(Doc.WholeText()) : Doc.WholeText();
      if ((flags & GTL_NUMBYTES) && g && g->codepage != CP_UNICODE) return LRESULT(UnicodeToAnsi(t).size());
      if (flags & GTL_NUMBYTES) return LRESULT(t.size() * 2);
      return LRESULT(t.size());
    }
    case EM_GETTEXTEX: {
      auto* g = reinterpret_cast<const GETTEXTEX*>(wp);
      if (!g || !lp || g->cb == 0) return 0;
      UnicodeString t = (g->flags & GT_SELECTION) ? Doc.GetTextRange(SelMin(), SelMax()) : Doc.WholeText();
      if (g->flags & GT_USECRLF) t = WithCrLf(t);
      // The size field cb counts bytes with the terminator included, hence the halving for UTF-16:
      // cb 10 leaves room for four characters and a zero. Any code page other than 1200 goes
      // through the same ANSI conversion.
      if (g->codepage == CP_UNICODE) return CopyOut(t, reinterpret_cast<char16_t*>(lp), int(g->cb / 2));
      AnsiString a = UnicodeToAnsi(t);
      std::size_t n = std::min<std::size_t>(a.size(), g->cb - 1);
      std::memcpy(reinterpret_cast<char*>(lp), a.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return LRESULT(n);
    }
    case EM_SETTEXTEX: {
      auto* s = reinterpret_cast<const SETTEXTEX*>(wp);
      UnicodeString t = !lp ? UnicodeString()
                        : (s && s->codepage == CP_UNICODE) ? UnicodeString(reinterpret_cast<const char16_t*>(lp))
                                                            : RichAnsiText(reinterpret_cast<const char*>(lp));
      // Only with ST_SELECTION is the text examined for RTF. It is built as a separate document
      // first, so that the selection is replaced by a single Edit; without the flag the whole
      // content is replaced as plain text.
      if (s && (s->flags & ST_SELECTION)) {
        std::string head;
        for (char16_t c : t.substr(0, 5)) head += char(c & 0x7F);
        RichDocument frag;
        if (head == "{\\rtf") {
          std::string rtf;
          // The RTF reader takes bytes, so characters above 0xFF, which have no single-byte form
          // here, become question marks.
          for (char16_t c : t) rtf += c < 0x100 ? char(c) : '?';
          // When the reader refuses the input, the source itself is inserted as ordinary text
          // instead of being lost.
          if (!ReadRtf(rtf, frag, InsertionFormat(), true)) frag.ReplaceText(0, 0, t, InsertionFormat());
        } else {
          frag.ReplaceText(0, 0, t, InsertionFormat());
        }
        return Edit(SelMin(), SelMax(), frag, UID_UNKNOWN, false, (s->flags & ST_KEEPUNDO) != 0) ? 1 : 0;
      }
      SetPlainText(t);
      return 1;
    }
    case EM_REPLACESEL: {
      UnicodeString t = lp ? UnicodeString(reinterpret_cast<const char16_t*>(lp)) : UnicodeString();
      EditText(SelMin(), SelMax(), t, UID_UNKNOWN, true);
      return 0;
    }
    case EM_EXGETSEL: {
      if (auto* r = reinterpret_cast<CHARRANGE*>(lp)) *r = {SelMin(), SelMax()};
      return 0;
    }
    case EM_EXSETSEL: {
      auto* r = reinterpret_cast<const CHARRANGE*>(lp);
      if (!r) return SelMax();
      // The pair 0 and -1 selects everything, any other negative start collapses the selection to
      // its end, and a negative end alone means the end of the text. In a text of 20 characters, 5
      // and -1 select 5 to 20.
      if (r->cpMin == 0 && r->cpMax == -1) SetSelection(0, Len(), false);
      else if (r->cpMin < 0) SetSelection(SelMax(), SelMax(), false);
      else SetSelection(r->cpMin, r->cpMax < 0 ? Len() : r->cpMax, false);
      return SelMax();
    }
    case EM_GETSEL: {
      if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(SelMin());
      if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(SelMax());
      // The packed answer has 16 bits for each end, so larger positions are held at 65535. A
      // caller with longer text has to use the two pointers, which receive the full values.
      return MAKELRESULT(std::min(SelMin(), 0xFFFF), std::min(SelMax(), 0xFFFF));
    }
    case EM_SETSEL: {
      int a = AsInt(wp), b = int(lp);
      if (a == 0 && b == -1) SetSelection(0, Len(), false);
      else if (a < 0) SetSelection(SelMax(), SelMax(), false);
      else SetSelection(a, b < 0 ? Len() : b, false);
      return 0;
    }
    // The message carries no buffer size: the caller must provide the selection's length plus one
    // character for the terminator.
    case EM_GETSELTEXT: {
      UnicodeString t = Doc.GetTextRange(SelMin(), SelMax());
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf) return 0;
      std::copy(t.begin(), t.end(), buf);
      buf[t.size()] = 0;
      return LRESULT(t.size());
    }
    case EM_GETTEXTRANGE: {
      auto* tr = reinterpret_cast<TEXTRANGEW*>(lp);
      if (!tr || !tr->lpstrText) return 0;
      // Both ends are brought inside the text, so an oversized range returns what exists. The
      // caller's buffer must hold the range plus a terminator.
      int a = std::clamp<int>(tr->chrg.cpMin, 0, Len());
      int b = tr->chrg.cpMax < 0 ? Len() : std::clamp<int>(tr->chrg.cpMax, 0, Len());
      UnicodeString t = b > a ? Doc.GetTextRange(a, b) : UnicodeString();  // an end before the start: empty
      std::copy(t.begin(), t.end(), tr->lpstrText);
      tr->lpstrText[t.size()] = 0;
      return LRESULT(t.size());
    }
    case EM_SELECTIONTYPE: {
      int a = SelMin(), b = SelMax();
      if (a == b) return SEL_EMPTY;
      int objects = 0;
      // Embedded objects occupy one character each in the text, so counting those characters
      // splits the selection into objects and text. Three letters and one object give SEL_TEXT,
      // SEL_MULTICHAR and SEL_OBJECT, which is 1 + 4 + 2 = 7.
      for (int i = a; i < b; ++i) objects += Doc.CharAt(i) == kObjectChar;
      LRESULT r = 0;
      if (objects < b - a) r |= SEL_TEXT | (b - a - objects > 1 ? UINT(SEL_MULTICHAR) : 0u);
      if (objects) r |= SEL_OBJECT | (objects > 1 ? UINT(SEL_MULTIOBJECT) : 0u);
      return r;
    }
    case EM_STREAMIN: return StreamIn(UINT(wp), reinterpret_cast<EDITSTREAM*>(lp));
    case EM_STREAMOUT: return StreamOut(UINT(wp), reinterpret_cast<EDITSTREAM*>(lp));
    case EM_FINDTEXT:
    case EM_REPLACEALL_RE: {
      auto* ra = reinterpret_cast<const REPLACEALLW*>(lp);
      if (!ra || !ra->lpstrFind) return 0;
      return ReplaceAll(DWORD(wp), ra->chrg, ra->lpstrFind, ra->lpstrReplace ? ra->lpstrReplace : u"");
    }
    case EM_FINDTEXTW:
    case EM_FINDTEXTEX:
    case EM_FINDTEXTEXW: {
      if (!lp) return -1;
      bool wide = msg == EM_FINDTEXTW || msg == EM_FINDTEXTEXW;
      bool ex = msg == EM_FINDTEXTEX || msg == EM_FINDTEXTEXW;
      // The range comes first in all four find records and is followed by the text pointer, so one
      // cast reads it whichever message was sent.
      CHARRANGE range = reinterpret_cast<const FINDTEXTW*>(lp)->chrg;
      const void* text = wide ? static_cast<const void*>(reinterpret_cast<const FINDTEXTW*>(lp)->lpstrText)
                              : static_cast<const void*>(reinterpret_cast<const FINDTEXTA*>(lp)->lpstrText);
      UnicodeString what = !text ? UnicodeString()
                           : wide ? UnicodeString(static_cast<const char16_t*>(text))
                                  : RichAnsiText(static_cast<const char*>(text));
      // The extended records always get chrgText written, so this starting value is what the
      // caller finds there when Find reports no match.
      CHARRANGE found{-1, -1};
      LONG r = Find(DWORD(wp), range, what, &found);
      if (ex) {
        if (wide) reinterpret_cast<FINDTEXTEXW*>(lp)->chrgText = found;
        else reinterpret_cast<FINDTEXTEXA*>(lp)->chrgText = found;
      }
      return r;
    }
    case EM_FINDWORDBREAK: return WordBreak(AsInt(wp), int(lp));
    default: handled = false; return 0;
  }
}

LRESULT RichEditControl::LineMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  switch (msg) {
    case EM_GETLINECOUNT: return std::max(1, Layout.LineCount());
    case EM_LINEINDEX: {
      int line = AsInt(wp) < 0 ? Layout.LineFromChar(Caret) : AsInt(wp);
      return Layout.LineIndex(line);
    }
    case EM_LINELENGTH: {
      // The parameter is a character position, not a line number, and a negative one stands for
      // the caret. The result leaves out the closing CR that EM_GETLINE adds.
      int cp = AsInt(wp) < 0 ? Caret : AsInt(wp);
      if (cp > Len()) return 0;
      RichLine l = Layout.Line(Layout.LineFromChar(cp));
      return l.End - l.Start;
    }
    case EM_EXLINEFROMCHAR: return Layout.LineFromChar(int(lp));
    case EM_LINEFROMCHAR: return Layout.LineFromChar(AsInt(wp) < 0 ? Caret : AsInt(wp));
    case EM_GETLINE: {
      auto* buf = reinterpret_cast<char16_t*>(lp);
      if (!buf) return 0;
      // The buffer's first word holds its capacity on entry. It has to be read now because the
      // copy overwrites it.
      int cap = *reinterpret_cast<const WORD*>(lp);
      int line = AsInt(wp);
      if (line < 0 || line >= Layout.LineCount()) return 0;
      RichLine l = Layout.Line(line);
      UnicodeString t = Doc.GetTextRange(l.Start, l.End);
      // A line's End stops before its paragraph mark, so the CR is put back here; wrapped lines
      // have none. The test against Len() comes first so that the last line does not read past the
      // text. "abc" with its CR and capacity 10 answers 4, and no terminator is written.
      if (l.End < Len() && Doc.CharAt(l.End) == u'\r') t += u'\r';
      int n = std::min(int(t.size()), cap);
      std::copy_n(t.data(), n, buf);
      return n;
    }
    case EM_GETFIRSTVISIBLELINE: return Layout.LineFromY(ScrollY);
    case EM_POSFROMCHAR: {
      // The point form (a POINTL* in wParam) and the packed form (index in wParam).
      bool pointForm = wp > 0xFFFFF;
      int cp = pointForm ? int(lp) : AsInt(wp);
      if (cp < 0 || cp > Len()) return pointForm ? 0 : -1;
      TPoint p = ClientPosOf(cp);
      if (pointForm) {
        *reinterpret_cast<TPoint*>(wp) = p;
        return 0;
      }
      // Each coordinate is reduced to 16 bits. Characters scrolled out above or to the left have
      // negative positions, so the caller must read both halves as signed.
      return MAKELRESULT(p.X, p.Y);
    }
    case EM_CHARFROMPOS: {
      if (!lp) return 0;
      return CharAt(*reinterpret_cast<const TPoint*>(lp));
    }
    case EM_LINESCROLL: {
      int dy = int(lp);
      // Lines can differ in height, so the first visible one serves as the unit, with 16 pixels
      // for an empty layout. Three lines at a height of 18.4 move 55.2 pixels, rounded to 55;
      // columns are a fixed 8 pixels.
      double lh = Layout.LineCount() ? Layout.Line(Layout.LineFromY(ScrollY)).Height : 16;
      ScrollTo(ScrollX + AsInt(wp) * 8, ScrollY + int(std::lround(dy * lh)));
      return TRUE_;
    }
    case EM_SCROLL: {
      // The scroll is carried out by the WM_VSCROLL handler, and the first visible line before and
      // after gives the number of lines moved, which is negative when scrolling up and 0 at either
      // end.
      int first = Layout.LineFromY(ScrollY);
      Proc(WM_VSCROLL, wp, 0);
      return MAKELRESULT(Layout.LineFromY(ScrollY) - first, 1);
    }
    case EM_SCROLLCARET:
    case EM_SCROLLCARET_RE: ScrollCaret(); return 0;
    case EM_FORMATRANGE: {
      // A null record is the caller's sign that its run of measuring or printing is over, so the
      // data cached between pages is released.
      if (!lp) {
        FormatCache.Free();
        return 0;
      }
      RichPaintOptions o;
      o.AutoText = GetSysColor(COLOR_WINDOWTEXT);
      return FormatCache.FormatRange(Doc, *reinterpret_cast<FORMATRANGE*>(lp), wp != 0, o);
    }
    case EM_DISPLAYBAND: return TRUE_;
    case EM_REQUESTRESIZE: {
      REQRESIZE rr;
      TRect f = FormatRect();
      // The needed height is rounded up, so a fraction of a pixel does not cut off the last line:
      // a height of 40.2 asks for 41.
      rr.rc = {f.Left, f.Top, f.Right, f.Top + int(std::ceil(Layout.Height()))};
      Notify(EN_REQUESTRESIZE, &rr.nmhdr);
      return 0;
    }
    default: handled = false; return 0;
  }
}

LRESULT RichEditControl::FormatMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  switch (msg) {
    case EM_GETCHARFORMAT: {
      if (!ValidCharFormatSize(lp)) return 0;
      CHARFORMAT2W cf;
      if (wp == SCF_DEFAULT) {
        FillCharFormat(DefaultFmt, cf);
        // A single format has no mixed attributes, so every field counts as valid. For a real
        // selection the mask is left as the document sets it.
        cf.dwMask = CFM_ALL2;
      } else if (SelMin() == SelMax()) {
        FillCharFormat(InsertionFormat(), cf);
        cf.dwMask = CFM_ALL2;
      } else {
        Doc.GetCharFormat(SelMin(), SelMax(), cf);
      }
      FromWide(cf, lp);
      return cf.dwMask;
    }
    case EM_SETCHARFORMAT: {
      CHARFORMAT2W cf;
      if (!ValidCharFormatSize(lp) || !ToWide(lp, cf)) return 0;
      return SetCharFormat(wp, cf) ? 1 : 0;
    }
    case EM_GETPARAFORMAT: {
      if (!ValidParaFormatSize(lp)) return 0;
      auto* pf = reinterpret_cast<PARAFORMAT2*>(lp);
      Doc.GetParaFormat(SelMin(), SelMax(), *pf);
      return pf->dwMask;
    }
    case EM_SETPARAFORMAT: {
      if (!ValidParaFormatSize(lp)) return 0;
      return SetParaFormat(*reinterpret_cast<const PARAFORMAT2*>(lp)) ? 1 : 0;
    }
    case EM_SETBKGNDCOLOR: {
      // The old colour is worked out before the fields change, and while the system colour was in
      // use the answer is that colour rather than the stored one.
      COLORREF old = BackSystem ? GetSysColor(COLOR_WINDOW) : Back;
      BackSystem = wp != 0;
      Back = COLORREF(lp);
      Invalidate();
      return LRESULT(old);
    }
    case WM_SETFONT: {
      Font = reinterpret_cast<HFONT>(wp);
      LOGFONTW lf;
      // The handle is only remembered for WM_GETFONT. A null font, or one whose description cannot
      // be read, leaves the default format as it was.
      if (Font && GetObjectW(Font, sizeof lf, &lf)) {
        CHARFORMAT2W cf;
        cf.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_WEIGHT | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
        std::copy_n(lf.lfFaceName, LF_FACESIZE, cf.szFaceName);
        // Converts pixels at 96 per inch to twips at 1440 per inch, 15 twips a pixel: lfHeight -16
        // gives 240 twips, or 12 points. The sign only tells character height from cell height and
        // is dropped.
        cf.yHeight = LONG(std::abs(lf.lfHeight) * 1440 / 96);
        // A weight of 0 means "don't care" in a LOGFONT, so it is stored as normal. Bold is then
        // derived from the weight, starting at semibold.
        cf.wWeight = WORD(lf.lfWeight ? lf.lfWeight : FW_NORMAL);
        cf.dwEffects = (lf.lfItalic ? DWORD(CFE_ITALIC) : 0u) | (lf.lfUnderline ? DWORD(CFE_UNDERLINE) : 0u) |
                       (lf.lfStrikeOut ? DWORD(CFE_STRIKEOUT) : 0u) | (cf.wWeight >= FW_SEMIBOLD ? DWORD(CFE_BOLD) : 0u);
        cf.bCharSet = lf.lfCharSet;
        SetCharFormat(SCF_DEFAULT, cf);
      }
      if (lp) Invalidate();
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(Font);
    default: handled = false; return 0;
  }
}

LRESULT RichEditControl::OptionMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  switch (msg) {
    case EM_GETEVENTMASK: return LRESULT(EventMask);
    case EM_SETEVENTMASK: {
      DWORD old = EventMask;
      EventMask = DWORD(lp);
      return LRESULT(old);
    }
    case EM_GETOPTIONS: return LRESULT(Options);
    case EM_SETOPTIONS: {
      DWORD v = DWORD(lp);
      switch (UINT(wp)) {
        case ECOOP_SET: Options = v; break;
        case ECOOP_OR: Options |= v; break;
        case ECOOP_AND: Options &= v; break;
        case ECOOP_XOR: Options ^= v; break;
        default: break;
      }
      // Recomputed from the option and the window style on each call, so this replaces whatever
      // EM_HIDESELECTION set earlier. Either source is enough to keep the selection visible
      // without focus.
      HideSel = !(Options & ECO_NOHIDESEL) && !(Style() & ES_NOHIDESEL);
      Invalidate();
      return LRESULT(Options);
    }
    case EM_SETREADONLY:
      Options = wp ? Options | ECO_READONLY : Options & ~DWORD(ECO_READONLY);
      return TRUE_;
    case EM_AUTOURLDETECT:
      AutoUrl = wp != 0;
      // All paragraphs are scanned again whether detection was switched on or off, and the layout
      // is rebuilt afterwards so that it reflects the result.
      DetectUrls(0, Doc.ParaCount() - 1);
      Relayout();
      Invalidate();
      return 0;
    case EM_GETAUTOURLDETECT: return AutoUrl ? TRUE_ : FALSE_;
    case EM_SETLANGOPTIONS: LangOptions = DWORD(lp); return TRUE_;
    case EM_GETLANGOPTIONS: return LRESULT(LangOptions);
    // Zero or less selects the default of 65536 characters, and larger values are capped so that
    // they fit the int they are kept in.
    case EM_EXLIMITTEXT: Limit = lp > 0 ? int(std::min<LPARAM>(lp, 0x7FFFFFFF)) : 65536; return 0;
    case EM_LIMITTEXT: Limit = wp ? int(std::min<WPARAM>(wp, 0x7FFFFFFF)) : 65536; return 0;
    case EM_GETLIMITTEXT: return Limit;
    case EM_GETMODIFY: return Modified ? TRUE_ : FALSE_;
    case EM_SETMODIFY: Modified = wp != 0; return 0;
    case EM_CANUNDO: return UndoStack.empty() ? FALSE_ : TRUE_;
    case EM_CANREDO: return RedoStack.empty() ? FALSE_ : TRUE_;
    case WM_UNDO:
    case EM_UNDO: {
      // Read before the call, because undoing the last step can empty the stack and the answer
      // must say whether there was something to undo.
      bool any = !UndoStack.empty();
      UndoRedo(false);
      return any ? TRUE_ : FALSE_;
    }
    case EM_REDO: {
      bool any = !RedoStack.empty();
      UndoRedo(true);
      return any ? TRUE_ : FALSE_;
    }
    case EM_GETUNDONAME: return UndoStack.empty() ? UID_UNKNOWN : UndoStack.back().Name;
    case EM_GETREDONAME: return RedoStack.empty() ? UID_UNKNOWN : RedoStack.back().Name;
    case EM_EMPTYUNDOBUFFER:
      UndoStack.clear();
      RedoStack.clear();
      return 0;
    case EM_STOPGROUPTYPING: TypingOpen = false; return 0;
    case EM_SETUNDOLIMIT:
      // The cap keeps the limit from turning negative, which would make the loop below erase from
      // an empty stack. The oldest steps are at the front and go first: five steps under a limit
      // of 3 lose the first two.
      UndoLimit = int(std::min<WPARAM>(wp, 0x7FFFFFFF));
      while (int(UndoStack.size()) > UndoLimit) UndoStack.erase(UndoStack.begin());
      if (UndoLimit == 0) RedoStack.clear();
      return UndoLimit;
    case EM_SETTEXTMODE: {
      // Only an empty control changes its text mode.
      if (Len() > 0) return 1;
      UINT m = UINT(wp);
      // The content type and the undo level are separate bit groups, and a group the caller does
      // not mention keeps its value. Mode 10 (rich text, multilevel undo) given 1 becomes 9.
      if (m & (TM_PLAINTEXT | TM_RICHTEXT)) TextMode = (TextMode & ~3u) | (m & (TM_PLAINTEXT | TM_RICHTEXT));
      if (m & (TM_SINGLELEVELUNDO | TM_MULTILEVELUNDO))
        TextMode = (TextMode & ~12u) | (m & (TM_SINGLELEVELUNDO | TM_MULTILEVELUNDO));
      UndoStack.clear();
      RedoStack.clear();
      return 0;
    }
    case EM_GETTEXTMODE: return LRESULT(TextMode);
    case EM_SETOLECALLBACK:
    case EM_GETOLEINTERFACE: return OleMessages(msg, wp, lp, handled);
    case EM_SETTARGETDEVICE:
      // Only a null device with a line width of 1 turns wrapping to the window off; any other pair
      // turns it on again.
      NoWrapTarget = wp == 0 && lp == 1;
      Relayout();
      Invalidate();
      return TRUE_;
    case EM_SHOWSCROLLBAR: return 0;
    case EM_CANPASTE: return CanPaste(UINT(wp)) ? TRUE_ : FALSE_;
    case EM_PASTESPECIAL: Paste(UINT(wp)); return 0;
    case EM_HIDESELECTION:
      HideSel = wp != 0;
      Invalidate();
      return 0;
    default: handled = false; return 0;
  }
}

LRESULT RichEditControl::WindowMessages(UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return PaintClassWindow(H, wp, [this](HDC dc) { Paint(dc); });
    // Reports the background as erased so that nothing is filled ahead of WM_PAINT. The painting
    // itself has to cover the area.
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
      // Runs while the control and its document still exist, since WM_NCDESTROY drops them.
      // Clearing the flag afterwards lets DefWindowProc see the message too.
      SaveClipboardOnDestroy();
      handled = false;
      return 0;
    case WM_SIZE:
      Relayout();
      Invalidate();
      return 0;
    case WM_SETFOCUS:
      Focused = true;
      Invalidate();
      Command(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Focused = false;
      // A drag cannot go on without focus. The parent is told last, so its handler finds the state
      // already changed.
      Tracking = Track::None;
      Invalidate();
      Command(EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      // A multiline control claims all keys, including Enter and Tab; a single-line one leaves
      // those to the dialog.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((Style() & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    case WM_KEYDOWN: KeyDown(AsInt(wp)); return 0;
    case WM_CHAR: Char(char16_t(wp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (LinkNotify(msg, wp, lp)) return 0;
      if (GetFocus() != H) {
        SetFocus(H);
        // Taking focus sends notifications, and a handler may destroy the window. The control
        // object is still held by the window procedure, so the flag can be read, but the click
        // must not be processed.
        if (Destroyed) return 0;
      }
      MouseDown(LParamToPoint(lp), wp, msg == WM_LBUTTONDBLCLK);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Links are not reported during a drag, so the parent cannot swallow a move that the
      // selection needs.
      if (Tracking == Track::None && LinkNotify(msg, wp, lp)) return 0;
      MouseMove(LParamToPoint(lp));
      return 0;
    case WM_LBUTTONUP:
      // The drag is ended first, whatever the parent answers about a link under the pointer.
      MouseUp(LParamToPoint(lp));
      if (!Destroyed) LinkNotify(msg, wp, lp);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      if (LinkNotify(msg, wp, lp)) return 0;
      return DefWindowProc(H, msg, wp, lp);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED: Tracking = Track::None; return 0;
    case WM_SETCURSOR: {
      TPoint p = GetMessagePos();
      ScreenToClient(H, &p);
      CHARRANGE r;
      TRect f = FormatRect();
      int id = IDC_IBEAM;
      if (p.X < f.Left && SelectionBarWidth() > 0) id = IDC_ARROW;
      else if ((EventMask & ENM_LINK) && LinkAt(p, r)) id = IDC_HAND;
      SetCursor(LoadCursor(nullptr, id));
      return TRUE_;
    }
    case WM_MOUSEWHEEL: {
      int delta = GET_WHEEL_DELTA_WPARAM(wp);
      double lh = Layout.LineCount() ? Layout.Line(Layout.LineFromY(ScrollY)).Height : 16;
      // One wheel notch is 120 units and moves three lines: with 18-pixel lines that is 54 pixels
      // up for a positive delta. Finer wheels move in proportion.
      ScrollTo(ScrollX, ScrollY - int(std::lround(delta / 120.0 * 3 * lh)));
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      bool v = msg == WM_VSCROLL;
      TRect f = FormatRect();
      double lh = Layout.LineCount() ? Layout.Line(Layout.LineFromY(ScrollY)).Height : 16;
      int line = v ? int(std::lround(lh)) : 8, page = v ? f.Height() : f.Width();
      int pos = v ? ScrollY : ScrollX;
      switch (LOWORD(wp)) {
        case SB_LINEUP: pos -= line; break;
        case SB_LINEDOWN: pos += line; break;
        // A page keeps one line of overlap, so a view of 300 pixels with 18-pixel lines moves 282.
        // The minimum of 1 keeps a very small window moving.
        case SB_PAGEUP: pos -= std::max(1, page - line); break;
        case SB_PAGEDOWN: pos += std::max(1, page - line); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si;
          si.fMask = SIF_TRACKPOS;
          GetScrollInfo(H, v ? SB_VERT : SB_HORZ, &si);
          // The message itself carries only 16 bits of thumb position, so the full value is asked
          // of the scroll bar.
          pos = si.nTrackPos;
          break;
        }
        case SB_TOP: pos = 0; break;
        // Simply a position beyond the content; limiting it is left to ScrollTo, as it is for
        // positions that fall below zero.
        case SB_BOTTOM: pos = 1 << 30; break;
        default: break;
      }
      if (v) ScrollTo(ScrollX, pos);
      else ScrollTo(pos, ScrollY);
      return 0;
    }
    case WM_COPY: Copy(); return 0;
    case WM_CUT: Cut(); return 0;
    case WM_PASTE: Paste(0); return 0;
    case WM_CLEAR:
      if (SelMin() < SelMax()) EditText(SelMin(), SelMax(), u"", UID_DELETE, true);
      return 0;
    case EM_GETRECT:
      if (lp) *reinterpret_cast<TRect*>(lp) = FormatRect();
      return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
      // A null rectangle returns the control to its own default area.
      HaveUserRect = lp != 0;
      if (lp) UserRect = *reinterpret_cast<const TRect*>(lp);
      Relayout();
      if (msg == EM_SETRECT) Invalidate();
      return 0;
    case EM_SETMARGINS:
      // EC_USEFONTINFO has all its bits set, so it passes both margin tests and gives each side a
      // margin of 1 instead of the packed values.
      if (wp & EC_LEFTMARGIN) LeftMargin = wp == EC_USEFONTINFO ? 1 : LOWORD(lp);
      if (wp & EC_RIGHTMARGIN) RightMargin = wp == EC_USEFONTINFO ? 1 : HIWORD(lp);
      Relayout();
      Invalidate();
      return 0;
    case EM_GETMARGINS: return MAKELRESULT(LeftMargin, RightMargin);
    default: handled = false; return 0;
  }
}

LRESULT RichEditControl::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  // Handlers can re-enter this method, as EM_SCROLL does with WM_VSCROLL, so the outer message's
  // values are put back before returning.
  UINT savedMsg = CurMsg;
  WPARAM savedW = CurW;
  LPARAM savedL = CurL;
  CurMsg = msg;
  CurW = wp;
  CurL = lp;
  LRESULT r = 0;
  bool handled = true;
  // A group reports a message it does not know by clearing the flag, which must be set again
  // before the next group is asked. A handler can also clear it on purpose to let the message
  // travel on to DefWindowProc.
  r = TextMessages(msg, wp, lp, handled);
  if (!handled) handled = true, r = LineMessages(msg, wp, lp, handled);
  if (!handled) handled = true, r = FormatMessages(msg, wp, lp, handled);
  if (!handled) handled = true, r = OptionMessages(msg, wp, lp, handled);
  if (!handled) handled = true, r = WindowMessages(msg, wp, lp, handled);
  if (!handled) r = DefWindowProc(H, msg, wp, lp);
  CurMsg = savedMsg;
  CurW = savedW;
  CurL = savedL;
  return r;
}

namespace {

// The map holds the lasting reference to each control; a message being handled holds a second one
// for its duration.
std::unordered_map<HWND, std::shared_ptr<RichEditControl>>& Controls() {
  // Lives as long as the process: exit handlers still destroy windows.
  static auto* m = new std::unordered_map<HWND, std::shared_ptr<RichEditControl>>;
  return *m;
}

LRESULT RichEditWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto& m = Controls();
  if (msg == WM_NCDESTROY) {
    auto it = m.find(h);
    if (it != m.end()) {
      // Set before the map lets go, so a handler further up the stack that still holds the control
      // can see that its window is gone.
      it->second->Destroyed = true;
      SetWindowTextSource(h, nullptr);
      m.erase(it);
    }
    return DefWindowProc(h, msg, wp, lp);
  }
  // Without this test a late message to a dead handle would create a control that no WM_NCDESTROY
  // would ever remove.
  if (!IsWindow(h)) return 0;
  auto it = m.find(h);
  std::shared_ptr<RichEditControl> c;
  if (it == m.end()) {
    c = std::make_shared<RichEditControl>(h);
    // Building the control can send messages to the same window, and emplace keeps an entry that
    // is already there. The control made here is then dropped, so a window never has two
    // documents.
    auto [at, made] = m.emplace(h, c);
    if (!made) {
      c = at->second;  // a message sent while this one was being built made the window's control
    } else {
      // The window's text comes from the document when asked, not copied per edit.
      SetWindowTextSource(h, [weak = std::weak_ptr<RichEditControl>(c)] {
        auto control = weak.lock();
        return control ? control->WindowText() : UnicodeString();
      });
    }
  } else {
    c = it->second;  // kept alive while a notification destroys the window
  }
  return c->Proc(msg, wp, lp);
}

// The initializer runs during program start and only hands over the function; the classes are
// registered when it is called.
const bool kRegistered = [] {
  AddClassRegistrar(&RegisterRichEditClasses);
  return true;
}();

}  // namespace

void RegisterRichEditClasses() {
  static bool done = false;
  if (done) return;
  // Marked before the loop, so a call that arrives while the classes are being registered returns
  // at once.
  done = true;
  for (const char16_t* name : {u"RichEdit20W", u"RICHEDIT"}) {
    WNDCLASSW wc;
    wc.lpszClassName = name;
    wc.lpfnWndProc = RichEditWndProc;
    // Windows without this style get a second WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK, and the
    // double-click handling would never run.
    wc.style = CS_DBLCLKS;
    RegisterClassW(wc);
  }
  (void)kRegistered;
}

}  // namespace plat
