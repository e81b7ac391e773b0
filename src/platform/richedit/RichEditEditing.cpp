// The rich edit window's editing: replacements with protected text and the
// text limit, undo and redo with names and typing groups, formats, URL
// detection, streams and notifications.

#include <algorithm>
#include <cmath>

#include "platform/richedit/RichEditControl.h"
#include "platform/system/AnsiStrings.h"

namespace plat {

// Doc is declared before Layout in the class, so it already exists when Layout is built on it.
RichEditControl::RichEditControl(HWND h) : H(h), Layout(Doc, 96, 96) {
  DWORD st = Style();
  if (st & ES_READONLY) Options |= ECO_READONLY;
  HideSel = !(st & ES_NOHIDESEL);
  Doc.SetEndFormat(Doc.InternFormat(DefaultFmt));
  // The text the window was created with.
  UnicodeString initial = GetWindowTextW(h);
  // The text goes straight into Doc rather than through Edit, so creation leaves no undo step,
  // sends no notification and keeps Modified false.
  if (!initial.empty()) Doc.ReplaceText(0, 0, initial, DefaultFmt);
  Relayout();
}

// Callers pass the header that begins a larger record, and the parent casts the pointer back
// according to the code. The send is synchronous, so the handler runs before this returns and may
// destroy the window; callers test Destroyed before going on. Without a parent the answer is 0.
LRESULT RichEditControl::Notify(UINT code, NMHDR* hdr) {
  HWND parent = GetParent(H);
  if (!parent) return 0;
  hdr->hwndFrom = H;
  hdr->idFrom = std::uintptr_t(GetWindowLong(H, GWL_ID));
  hdr->code = code;
  return SendMessage(parent, WM_NOTIFY, WPARAM(hdr->idFrom), reinterpret_cast<LPARAM>(hdr));
}

void RichEditControl::Command(WORD code) {
  HWND parent = GetParent(H);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetWindowLong(H, GWL_ID), code), reinterpret_cast<LPARAM>(H));
}

// Compares the ordered range with the last one seen, so swapping anchor and caret is no change.
// The range is remembered even while ENM_SELCHANGE is off, so turning the event on later does not
// report an old move.
void RichEditControl::SelChanged() {
  int a = SelMin(), b = SelMax();
  if (a == LastSelA && b == LastSelB) return;
  LastSelA = a;
  LastSelB = b;
  if (!(EventMask & ENM_SELCHANGE)) return;
  SELCHANGE sc;
  sc.chrg = {a, b};
  // A range of 3 to 4 gives SEL_TEXT alone; 3 to 5 adds SEL_MULTICHAR.
  sc.seltyp = WORD(a == b ? SEL_EMPTY : (b - a > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT));
  Notify(EN_SELCHANGE, &sc.nmhdr);
}

// An explicit move drops what belonged to the old caret place: the pending insertion format, the
// line-end caret and the open typing group, so the next typed character starts a new undo step.
// SelChanged comes last because it can call into the parent, which then finds the state complete.
void RichEditControl::SetSelection(int anchor, int caret, bool scroll) {
  Anchor = std::clamp(anchor, 0, Len());
  Caret = std::clamp(caret, 0, Len());
  EolCaret = -1;
  HaveInsertFmt = false;
  GoalX = -1;
  TypingOpen = false;
  if (scroll) ScrollCaret();
  Invalidate();
  SelChanged();
}

// A pending format set at an empty selection wins, then the first selected character's format,
// then the default in an empty document, then that of a neighbour of the caret.
RichCharFormat RichEditControl::InsertionFormat() const {
  if (HaveInsertFmt) return InsertFmt;
  int a = SelMin();
  if (SelMax() > a) return Doc.CharFormatAt(a);
  if (Len() == 0) return DefaultFmt;
  // Typing continues the character before the caret, except at a paragraph start.
  if (a > 0 && Doc.CharAt(a - 1) != u'\r') {
    RichCharFormat f = Doc.CharFormatAt(a - 1);
    // Without this, text typed after a picture would carry the picture in its own format.
    if (f.Picture) f.Picture.reset();
    return f;
  }
  return Doc.CharFormatAt(a);
}

bool RichEditControl::ProtectedRefuses(int a, int b) {
  bool touches = false;
  if (a < b) {
    // Formats are constant within a run, so testing one position per run covers the whole range.
    for (int i = a; i < b && !touches; i = Doc.RunEnd(i, b)) touches = (Doc.CharFormatAt(i).Effects & CFE_PROTECTED) != 0;
  } else if (a > 0 && a < Len()) {
    // An insertion touches protected text only when both neighbours are protected, so typing at
    // either edge of a protected stretch, or at either end of the document, is allowed.
    touches = (Doc.CharFormatAt(a - 1).Effects & CFE_PROTECTED) && (Doc.CharFormatAt(a).Effects & CFE_PROTECTED);
  }
  if (!touches) return false;
  // A parent that did not ask for EN_PROTECTED gets no say, and the change is refused outright.
  if (!(EventMask & ENM_PROTECTED)) return true;
  ENPROTECTED ep;
  ep.msg = CurMsg;
  ep.wParam = CurW;
  ep.lParam = CurL;
  ep.chrg = {a, b};
  // A nonzero answer refuses. Destruction during the call also counts as a refusal, which makes
  // callers stop before touching the document.
  return Notify(EN_PROTECTED, &ep.nmhdr) != 0 || Destroyed;
}

// A new change makes the redo steps meaningless, since their positions refer to the text before
// it, so they go even when undo is switched off. Past the limit the oldest step is dropped.
void RichEditControl::PushUndo(UndoStep step) {
  RedoStack.clear();
  if (UndoLimit <= 0) return;
  UndoStack.push_back(std::move(step));
  if (int(UndoStack.size()) > UndoLimit) UndoStack.erase(UndoStack.begin());
}

bool RichEditControl::Edit(int a, int b, const RichDocument& frag, UINT undoName, bool user, bool undoable) {
  a = std::clamp(a, 0, Len());
  b = std::clamp(b, 0, Len());
  if (b < a) std::swap(a, b);
  if (user) {
    if (ReadOnly()) return false;
    if (ProtectedRefuses(a, b)) return false;
    if (Destroyed) return false;
    // With Limit 10 and 9 characters, replacing 2 by 3 gives 10 and passes; replacing 2 by 4 gives
    // 11 and is refused with EN_MAXTEXT. Pure deletions skip the test, so text already over the
    // limit can still be shortened.
    if (frag.GetLength() > 0 && Len() - (b - a) + frag.GetLength() > Limit) {
      Command(EN_MAXTEXT);
      return false;
    }
  }
  if (undoable) {
    bool merged = false;
    // Typing extends the last step only when it inserts exactly where that step ended: a step at 5
    // with 3 characters inserted takes a character typed at 8 and grows to 4. Typing over a
    // selection needs its own step to keep the removed text.
    if (undoName == UID_TYPING && TypingOpen && !UndoStack.empty() && a == b) {
      UndoStep& top = UndoStack.back();
      if (top.Name == UID_TYPING && top.Start + top.InsertedLen == a) {
        top.InsertedLen += frag.GetLength();
        RedoStack.clear();
        merged = true;
      }
    }
    if (!merged) {
      UndoStep s;
      s.Start = a;
      // This must be taken before Doc.Replace below, while the old text and its formats are still
      // there.
      s.Removed = Doc.Extract(a, b);
      s.InsertedLen = frag.GetLength();
      s.Name = undoName;
      s.SelA = Anchor;
      s.SelB = Caret;
      PushUndo(std::move(s));
      if (TextMode & TM_SINGLELEVELUNDO) {
        while (UndoStack.size() > 1) UndoStack.erase(UndoStack.begin());
      }
    }
  }
  Doc.Replace(a, b, frag);
  int end = a + frag.GetLength();
  Anchor = Caret = end;
  bool typing = undoName == UID_TYPING;
  HaveInsertFmt = false;
  AfterChange(a, end);
  // Only typing leaves the group open; after any other edit the next typed character begins a new
  // step.
  TypingOpen = typing;
  return true;
}

bool RichEditControl::EditText(int a, int b, std::u16string_view text, UINT undoName, bool user) {
  RichDocument frag;
  RichCharFormat f = InsertionFormat();
  frag.ReplaceText(0, 0, text, f);
  // The paragraphs typed take the format of the paragraph they are typed in.
  PARAFORMAT2 pf = Doc.ParaFormat(Doc.ParaOf(std::min(a, b)));
  // The full mask makes the whole paragraph format count, not just the fields the document
  // reported.
  pf.dwMask = PFM_ALL2;
  frag.SetParaFormat(0, frag.GetLength(), pf);
  return Edit(a, b, frag, undoName, user);
}

// The order matters: objects and links change what is laid out, so they come before Relayout, and
// scrolling needs the new layout. The parent is told last, EN_UPDATE before EN_CHANGE, with
// Destroyed tested after each send because the handler may close the window.
void RichEditControl::AfterChange(int a, int end) {
  RealizeObjects(a, end);
  Modified = true;
  if (AutoUrl) DetectUrls(Doc.ParaOf(a), Doc.ParaOf(end));
  Relayout();
  ScrollCaret();
  Invalidate();
  if (EventMask & ENM_UPDATE) Command(EN_UPDATE);
  if (Destroyed) return;
  if (EventMask & ENM_CHANGE) Command(EN_CHANGE);
  if (Destroyed) return;
  if (EventMask & ENM_REQUESTRESIZE) {
    REQRESIZE rr;
    TRect f = FormatRect();
    // The layout height is fractional and rounded up, so 40.2 asks for 41 and the last line is not
    // cut.
    rr.rc = {f.Left, f.Top, f.Right, f.Top + int(std::ceil(Layout.Height()))};
    Notify(EN_REQUESTRESIZE, &rr.nmhdr);
    if (Destroyed) return;
  }
  SelChanged();
}

// Works paragraph by paragraph in two passes: first it collects the addresses as offsets from the
// paragraph start, then it makes the link flags agree with them. The changes go straight to Doc
// and make no undo steps.
void RichEditControl::DetectUrls(int firstPara, int lastPara) {
  static const char16_t* const kPrefixes[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"file:", u"www.",
                                              u"news:", u"telnet:"};
  for (int p = firstPara; p <= lastPara && p < Doc.ParaCount(); ++p) {
    int ps = Doc.ParaStart(p), pe = Doc.ParaEnd(p);
    const UnicodeString t = Doc.GetTextRange(ps, pe);
    std::vector<std::pair<int, int>> urls;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (i > 0 && t[i - 1] != u' ' && t[i - 1] != u'\t' && t[i - 1] != u'(' && t[i - 1] != u'<' && t[i - 1] != u'"')
        continue;
      for (const char16_t* pre : kPrefixes) {
        std::u16string_view pv(pre);
        // At least one character must follow the prefix, so a bare prefix is no link.
        if (t.size() - i <= pv.size()) continue;
        bool match = true;
        // Setting bit 0x20 turns ASCII capitals into small letters ('H' 0x48 becomes 'h' 0x68), so
        // prefixes match in either case.
        for (std::size_t k = 0; k < pv.size() && match; ++k) match = (t[i + k] | 0x20) == pv[k] || t[i + k] == pv[k];
        if (!match) continue;
        std::size_t j = i + pv.size();
        while (j < t.size() && t[j] > u' ' && t[j] != u'<' && t[j] != u'>' && t[j] != u'"' && t[j] != 0xFFFC) ++j;
        while (j > i + pv.size() && (t[j - 1] == u'.' || t[j - 1] == u',' || t[j - 1] == u')' || t[j - 1] == u';'))
          --j;
        if (j > i + pv.size()) urls.emplace_back(int(i), int(j));
        i = j;
        break;
      }
    }
    // Auto links are the links without a target of their own.
    for (int i = ps; i < pe; i = Doc.RunEnd(i, pe)) {
      const RichCharFormat& f = Doc.CharFormatAt(i);
      if (!(f.Effects & CFE_LINK) || !f.LinkTarget.empty()) continue;
      bool inside = false;
      for (auto [ua, ub] : urls) inside = inside || (i - ps >= ua && i - ps < ub);
      if (inside) continue;
      CHARFORMAT2W off;
      off.dwMask = CFM_LINK;
      Doc.SetCharFormat(i, Doc.RunEnd(i, pe), off);
    }
    for (auto [ua, ub] : urls) {
      CHARFORMAT2W on;
      on.dwMask = CFM_LINK;
      on.dwEffects = CFE_LINK;
      bool already = true;
      for (int i = ps + ua; i < ps + ub; ++i) already = already && (Doc.CharFormatAt(i).Effects & CFE_LINK);
      // Ranges that are links throughout are left untouched.
      if (!already) Doc.SetCharFormat(ps + ua, ps + ub, on);
    }
  }
}

// Each step is turned into its inverse before it is applied. Undoing 3 characters typed at 5 saves
// those 3 as Removed with InsertedLen 0, and redo swaps them back. Format steps work the same way,
// with equal lengths on both sides.
void RichEditControl::UndoRedo(bool redo) {
  auto& from = redo ? RedoStack : UndoStack;
  auto& to = redo ? UndoStack : RedoStack;
  if (from.empty()) return;
  UndoStep s = std::move(from.back());
  from.pop_back();
  UndoStep back;
  back.Start = s.Start;
  back.Removed = Doc.Extract(s.Start, s.Start + s.InsertedLen);
  back.InsertedLen = s.Removed.GetLength();
  back.Name = s.Name;
  back.SelA = Anchor;
  back.SelB = Caret;
  Doc.Replace(s.Start, s.Start + s.InsertedLen, s.Removed);
  // Pushed directly, because PushUndo would clear the redo stack.
  to.push_back(std::move(back));
  TypingOpen = false;
  // Undo brings back the selection saved with the step; redo puts the caret after the text it
  // restored.
  Anchor = redo ? s.Start + s.Removed.GetLength() : s.SelA;
  Caret = redo ? Anchor : s.SelB;
  Anchor = std::clamp(Anchor, 0, Len());
  Caret = std::clamp(Caret, 0, Len());
  AfterChange(s.Start, s.Start + s.Removed.GetLength());
}

// Records a format change as a replacement of the range by text of the same length, so UndoRedo
// needs no special case. It must be called before the formats change.
void RichEditControl::SnapshotForFormat(int a, int b) {
  UndoStep s;
  s.Start = a;
  s.Removed = Doc.Extract(a, b);
  s.InsertedLen = b - a;
  s.Name = UID_UNKNOWN;
  s.SelA = Anchor;
  s.SelB = Caret;
  PushUndo(std::move(s));
  TypingOpen = false;
}

bool RichEditControl::SetCharFormat(WPARAM scope, const CHARFORMAT2W& cf) {
  // In plain mode the text has one format, so any scope but the default applies to the whole
  // document, and DefaultFmt follows so that later text matches.
  if (scope & SCF_ALL || (PlainMode() && scope != SCF_DEFAULT)) {
    if (ProtectedRefuses(0, Len()) || Destroyed) return false;
    SnapshotForFormat(0, Len());
    Doc.SetCharFormatAll(cf);
    if (PlainMode()) ApplyCharFormat(DefaultFmt, cf);
  } else if (scope == SCF_DEFAULT) {
    ApplyCharFormat(DefaultFmt, cf);
    if (Len() == 0) {
      Doc.SetCharFormatAll(cf);
    }
    Layout.Invalidate();
  } else {
    int a = SelMin(), b = SelMax();
    if ((scope & SCF_WORD) && a == b) {
      a = WordBreak(WB_LEFTBREAK, a);
      b = WordBreak(WB_RIGHTBREAK, b);
    }
    if (a == b) {
      // Starting from InsertionFormat lets successive calls add up: bold and then italic at the
      // same caret gives both. Nothing in existing text changes, so there is no undo step and no
      // EN_CHANGE.
      InsertFmt = InsertionFormat();
      ApplyCharFormat(InsertFmt, cf);
      HaveInsertFmt = true;
      if (Len() == 0) Doc.SetCharFormatAll(cf);
      return true;
    }
    if (ProtectedRefuses(a, b) || Destroyed) return false;
    SnapshotForFormat(a, b);
    Doc.SetCharFormat(a, b, cf);
    // The paragraph mark at the end of a whole selection goes along.
    if (b == Len()) {
      RichCharFormat end = Doc.CharFormatAt(Len());
      ApplyCharFormat(end, cf);
      Doc.SetEndFormat(Doc.InternFormat(end));
    }
  }
  Modified = true;
  Relayout();
  Invalidate();
  if (EventMask & ENM_CHANGE) Command(EN_CHANGE);
  return true;
}

bool RichEditControl::SetParaFormat(const PARAFORMAT2& pf) {
  int a = SelMin(), b = SelMax();
  int pa = Doc.ParaOf(a), pb = Doc.ParaOf(b);
  // The snapshot is widened to whole paragraphs. With paragraphs starting at 0, 10 and 20, a
  // selection of 12 to 14 saves 10 to 20; in the last paragraph it runs to the end of the text.
  int from = Doc.ParaStart(pa), to = pb + 1 < Doc.ParaCount() ? Doc.ParaStart(pb + 1) : Len();
  if (ProtectedRefuses(a, b) || Destroyed) return false;
  SnapshotForFormat(from, to);
  Doc.SetParaFormat(a, b, pf);
  Modified = true;
  Relayout();
  Invalidate();
  if (EventMask & ENM_CHANGE) Command(EN_CHANGE);
  return true;
}

// Replaces the whole document without going through Edit, so read-only mode, protection and the
// text limit do not apply. Undo and redo are emptied because their positions refer to the old
// text.
void RichEditControl::SetPlainText(std::u16string_view text) {
  RichDocument frag;
  std::string bytes;
  for (char16_t c : text.substr(0, std::min<std::size_t>(text.size(), 6))) bytes += char(c & 0x7F);
  // Outside plain mode, text that begins like RTF is read as RTF; if the reader fails, it is
  // inserted literally.
  if (bytes.rfind("{\\rtf", 0) == 0 && !PlainMode()) {
    std::string rtf;
    rtf.reserve(text.size());
    // The RTF reader takes bytes, so characters from 0x100 up become '?'.
    for (char16_t c : text) rtf += c < 0x100 ? char(c) : '?';
    if (!ReadRtf(rtf, frag, DefaultFmt)) frag.ReplaceText(0, 0, text, DefaultFmt);
  } else {
    frag.ReplaceText(0, 0, text, DefaultFmt);
  }
  frag.SetEndFormat(frag.InternFormat(DefaultFmt));
  Doc.Replace(0, Len(), frag);
  UndoStack.clear();
  RedoStack.clear();
  Anchor = Caret = 0;
  ScrollX = ScrollY = 0;
  HaveInsertFmt = false;
  Modified = false;
  if (AutoUrl) DetectUrls(0, Doc.ParaCount() - 1);
  Relayout();
  Invalidate();
  if (EventMask & ENM_CHANGE) Command(EN_CHANGE);
  if (!Destroyed) SelChanged();
}

LRESULT RichEditControl::StreamIn(UINT format, EDITSTREAM* es) {
  if (!es) return 0;
  bool selection = (format & SFF_SELECTION) != 0;
  int a = selection ? SelMin() : 0, b = selection ? SelMax() : Len();
  // Copied before the stream overwrites the selection; it becomes the undo step below.
  RichDocument before = selection ? Doc.Extract(a, b) : RichDocument();
  CHARRANGE r{0, 0};
  LRESULT n = RichStreamIn(Doc, a, b, format, int(format >> 16), DefaultFmt, *es, &r);
  if (es->dwError) return n;
  if (PlainMode()) {
    CHARFORMAT2W cf;
    cf.dwMask = CFM_ALL2;
    FillCharFormat(DefaultFmt, cf);
    // Leaves the link flag out of the mask, so resetting everything to the default format does not
    // alter links.
    cf.dwMask &= ~CFM_LINK;
    Doc.SetCharFormatAll(cf);
  }
  if (selection) {
    UndoStep s;
    s.Start = a;
    s.Removed = std::move(before);
    // The length is known only from the range the reader reports.
    s.InsertedLen = r.cpMax - r.cpMin;
    s.Name = UID_UNKNOWN;
    PushUndo(std::move(s));
    Anchor = Caret = r.cpMax;
    Modified = true;
  } else {
    UndoStack.clear();
    RedoStack.clear();
    Anchor = Caret = 0;
    ScrollX = ScrollY = 0;
    Modified = false;
  }
  HaveInsertFmt = false;
  RealizeObjects(selection ? r.cpMin : 0, selection ? r.cpMax : Len());
  if (AutoUrl) DetectUrls(0, Doc.ParaCount() - 1);
  Relayout();
  Invalidate();
  if (EventMask & ENM_CHANGE) Command(EN_CHANGE);
  if (!Destroyed) SelChanged();
  return n;
}

LRESULT RichEditControl::StreamOut(UINT format, EDITSTREAM* es) {
  if (!es) return 0;
  // Only the low four bits, which hold the format, are replaced; the flags and the code page above
  // them stay.
  if (PlainMode() && (format & 0xF) != SF_TEXT) format = (format & ~0xFu) | SF_RTF;
  return RichStreamOut(Doc, SelMin(), SelMax(), format, int(format >> 16), *es);
}

UnicodeString RichAnsiText(const char* s) { return s ? AnsiToUnicode(AnsiString(s)) : UnicodeString(); }

}  // namespace plat
