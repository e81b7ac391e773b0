// The RTF writer, plain text in and out, and the EDITSTREAM transfers.

#include "platform/richedit/RichStream.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/richedit/RichOle.h"
#include "platform/system/AnsiStrings.h"

namespace plat {

namespace {

// Read by both transfer directions through RichEditGetStreamChunkSize; the setter below keeps it
// at 2 or more.
std::atomic<int> gChunkSize{4096};

// Writes one range of a document as RTF, appending everything to FOut. Run gathers the font and
// colour tables first, because the header comes before the text and CharProps looks its indexes up
// in them. The document is held by reference and FFonts points at its formats, so it must outlive
// the writer and stay unchanged while it runs.
class RtfWriter {
 public:
  RtfWriter(const RichDocument& doc, int start, int end, UINT flags)
      : FDoc(doc), FStart(start), FEnd(end), FFlags(flags) {}
  std::string Run();

 private:
  void CollectTables();
  void Paragraph(int para);
  void ParaProps(const PARAFORMAT2& p);
  void CharProps(const RichCharFormat& f);
  void Text(std::u16string_view s);
  void Picture(const RichPicture& pic);
  // An object group with its class, compound file and result picture;
  // false when the object cannot be written.
  bool Object(const RichObject& obj, const RichPicture* result);
  // Neither form ends the word with a blank, so what follows must begin with a backslash, a brace
  // or a line break, or the caller adds the blank.
  void Word(const char* w) { FOut += '\\', FOut += w; }
  void Word(const char* w, long long v) { FOut += '\\', FOut += w, FOut += std::to_string(v); }
  int FontIndex(const RichCharFormat& f) const;
  // at() throws for a colour that CollectTables did not see, so a format passed to CharProps must
  // come from the range or from its end position.
  int ColorIndex(COLORREF c) const { return FColorIndex.at(c); }

  const RichDocument& FDoc;
  int FStart, FEnd;
  UINT FFlags;
  std::string FOut;
  // The position in this list is the number written as \fN.
  std::vector<const RichCharFormat*> FFonts;
  // Numbers start at 1, since entry 0 of the written table is the empty, automatic one.
  std::map<COLORREF, int> FColorIndex;
  std::vector<COLORREF> FColors;
  // A link's field group stays open across runs while the target is the same; FFieldTarget is what
  // the next run is compared with.
  bool FInField = false;
  UnicodeString FFieldTarget;
};

// Compares the same three fields by which CollectTables tells fonts apart. With no match it gives
// 0, the font named by \deff0.
int RtfWriter::FontIndex(const RichCharFormat& f) const {
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i]->Face == f.Face && FFonts[i]->CharSet == f.CharSet && FFonts[i]->PitchAndFamily == f.PitchAndFamily)
      return int(i);
  return 0;
}

void RtfWriter::CollectTables() {
  std::vector<bool> seen(std::size_t(FDoc.FormatCount()), false);
  // Takes in a format once per index. Both colours are listed even when the automatic bits mean
  // CharProps will not refer to them.
  auto add = [&](int fi) {
    if (seen[std::size_t(fi)]) return;
    seen[std::size_t(fi)] = true;
    const RichCharFormat& f = FDoc.Format(fi);
    bool known = false;
    for (auto* g : FFonts)
      if (g->Face == f.Face && g->CharSet == f.CharSet && g->PitchAndFamily == f.PitchAndFamily) known = true;
    if (!known) FFonts.push_back(&f);
    for (COLORREF c : {f.TextColor, f.BackColor})
      if (!FColorIndex.count(c)) {
        FColors.push_back(c);
        // The size after the push is the index: the first colour gets 1.
        FColorIndex[c] = int(FColors.size());
      }
  };
  for (int cp = FStart; cp < FEnd; cp = FDoc.RunEnd(cp, FEnd)) add(FDoc.FormatIndexAt(cp));
  // Paragraph writes the format at the end of the range for the closing mark, even when the range
  // is empty, so its font and colours must be in the tables too.
  add(FDoc.FormatIndexAt(FEnd));
}

void RtfWriter::Text(std::u16string_view s) {
  for (char16_t c : s) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      FOut += '\\';
      FOut += char(c);
    } else if (c == u'\t') {
      FOut += "\\tab ";
    } else if (c == 0x0B) {
      FOut += "\\line ";
    } else if (c >= 0x20 && c < 0x80) {
      FOut += char(c);
    } else if (c >= 0x80 || (c < 0x20 && c != u'\r' && c != 0)) {
      FOut += "\\u";
      FOut += std::to_string(c > 0x7FFF ? int(c) - 65536 : int(c));
      FOut += "\\'3f";  // the fallback "?", as a hex escape that no reader takes for a blank's delimiter
    }
  }
}

// States a run's format in full after \plain, so nothing carries over from the run before. The
// blank at the end belongs to the last word; without it, a blank or digit that starts the text
// would be taken as part of that word.
void RtfWriter::CharProps(const RichCharFormat& f) {
  Word("plain");
  Word("f", FontIndex(f));
  // Twips to half points: a height of 240 is written as \fs24, and the reader multiplies by 10
  // again.
  Word("fs", f.Height / 10);
  DWORD e = f.Effects;
  if (e & CFE_BOLD) Word("b");
  // Written only when the weight is not the one that \b or its absence implies, and after \b,
  // because the reader's \b sets the weight itself.
  if (f.Weight != ((e & CFE_BOLD) ? FW_BOLD : FW_NORMAL)) Word("charweight", f.Weight);
  if (e & CFE_ITALIC) Word("i");
  if (e & CFE_UNDERLINE) {
    static const char* const kUl[] = {"ul", "ul", "ulw", "uldb", "uld", "ulwave"};
    Word(f.UnderlineType < 6 ? kUl[f.UnderlineType] : "ul");
  }
  static const std::pair<DWORD, const char*> kEffects[] = {
      {CFE_STRIKEOUT, "strike"}, {CFE_HIDDEN, "v"},      {CFE_PROTECTED, "protect"}, {CFE_DISABLED, "disabled"},
      {CFM_OUTLINE, "outl"},     {CFM_SHADOW, "shad"},   {CFM_EMBOSS, "embo"},       {CFM_IMPRINT, "impr"},
      {CFM_SMALLCAPS, "scaps"},  {CFM_ALLCAPS, "caps"},  {CFM_REVISED, "revised"},   {CFE_SUBSCRIPT, "sub"},
      {CFE_SUPERSCRIPT, "super"}};
  for (const auto& [bit, w] : kEffects)
    if (e & bit) Word(w);
  if (f.Offset > 0) Word("up", f.Offset / 10);
  if (f.Offset < 0) Word("dn", -f.Offset / 10);
  if (!(e & CFE_AUTOCOLOR)) Word("cf", ColorIndex(f.TextColor));
  if (!(e & CFE_AUTOBACKCOLOR)) Word("highlight", ColorIndex(f.BackColor));
  if (f.Lcid && !(FFlags & SFF_PLAINRTF)) Word("lang", f.Lcid);
  if (f.Spacing) Word("expndtw", f.Spacing);
  if (f.Kerning) Word("kerning", f.Kerning / 10);
  if (f.RevAuthor) Word("revauth", f.RevAuthor);
  if (f.Animation) Word("animtext", f.Animation);
  if (f.Style) Word("cs", f.Style);
  FOut += ' ';
}

// \pard resets the paragraph, so values of zero are mostly left out.
void RtfWriter::ParaProps(const PARAFORMAT2& p) {
  Word("pard");
  WORD table = p.wEffects & kParaTableBits;
  if (table & PFE_TABLE) Word("intbl");
  if (p.wAlignment == PFA_RIGHT) Word("qr");
  if (p.wAlignment == PFA_CENTER) Word("qc");
  if (p.wAlignment == PFA_JUSTIFY) Word("qj");
  // RTF gives the indent of the paragraph as \li and the first line relative to it, while the
  // format holds the first line and the offset of the later lines. Start 360 with offset 360
  // becomes \fi-360\li720, which UpdateIndents in the reader turns back.
  if (p.dxOffset) Word("fi", -(long long)p.dxOffset);
  if (p.dxStartIndent + p.dxOffset) Word("li", (long long)p.dxStartIndent + p.dxOffset);
  if (p.dxRightIndent) Word("ri", p.dxRightIndent);
  if (p.dySpaceBefore) Word("sb", p.dySpaceBefore);
  if (p.dySpaceAfter) Word("sa", p.dySpaceAfter);
  // With \slmult1, 240 stands for one line, so rules 1 and 2 are 360 and 480. Rules 3 and 4 differ
  // only in the sign of \sl. Rule 5 counts twentieths of a line, 12 units each: 25 gives \sl300.
  switch (p.bLineSpacingRule) {
    case 1: FOut += "\\sl360\\slmult1"; break;
    case 2: FOut += "\\sl480\\slmult1"; break;
    case 3: if (p.dyLineSpacing > 0) Word("sl", p.dyLineSpacing), Word("slmult", 0); break;
    case 4: if (p.dyLineSpacing > 0) Word("sl", -(long long)p.dyLineSpacing), Word("slmult", 0); break;
    case 5: if (p.dyLineSpacing > 0) Word("sl", (long long)p.dyLineSpacing * 12), Word("slmult", 1); break;
    default: break;
  }
  // The count is limited to the array's size before it is used as a bound.
  for (int i = 0; i < std::clamp<int>(p.cTabCount, 0, MAX_TAB_STOPS); ++i) {
    DWORD v = DWORD(p.rgxTabs[i]);
    // A tab stop holds its position in the low 24 bits, the alignment in the next four and the
    // leader in the top four. 0x120005A0 is written as \tldot\tqr\tx1440; leader and alignment go
    // first because \tx is what ends the stop.
    DWORD align = (v >> 24) & 0xF, leader = (v >> 28) & 0xF;
    static const char* const kLeaders[] = {nullptr, "tldot", "tlhyph", "tlul", "tlth", "tleq"};
    if (leader >= 1 && leader <= 5) Word(kLeaders[leader]);
    if (align == 4) {
      Word("tb", v & 0xFFFFFF);
      continue;
    }
    if (align == 1) Word("tqc");
    if (align == 2) Word("tqr");
    if (align == 3) Word("tqdec");
    Word("tx", v & 0xFFFFFF);
  }
  // The PFM_ masks have their paragraph effects in the upper word; shifted down by 16 they are the
  // bits of wEffects.
  static const std::pair<WORD, const char*> kEffects[] = {
      {PFM_KEEP >> 16, "keep"}, {PFM_KEEPNEXT >> 16, "keepn"}, {PFM_PAGEBREAKBEFORE >> 16, "pagebb"},
      {PFM_NOLINENUMBER >> 16, "noline"}, {PFM_NOWIDOWCONTROL >> 16, "nowidctlpar"},
      {PFM_SIDEBYSIDE >> 16, "sbys"}, {PFE_RTLPARA, "rtlpar"}};
  for (const auto& [bit, w] : kEffects)
    if (p.wEffects & bit) Word(w);
  // The flag forbids hyphenation, so it is written as the word switched off.
  if (p.wEffects & (PFM_DONOTHYPHEN >> 16)) Word("hyphpar", 0);
  if (p.sStyle) Word("s", p.sStyle);
  if (p.bOutlineLevel) Word("outlinelevel", p.bOutlineLevel);
  if (p.wNumbering) {
    FOut += "{\\*\\pn";
    static const char* const kKinds[] = {nullptr, "pnlvlblt", "pndec", "pnlcltr", "pnucltr", "pnlcrm", "pnucrm"};
    if (p.wNumbering == PFN_BULLET) Word("pnlvlblt");
    else if (p.wNumbering <= 6) Word("pnlvlbody"), Word(kKinds[p.wNumbering]);
    if (p.wNumberingStart) Word("pnstart", p.wNumberingStart);
    if (p.wNumberingTab) Word("pnindent", p.wNumberingTab);
    // The style number settles the style for our reader, which looks at the \pntxta and \pntxtb
    // texts below only when no style was given.
    Word("pnnumstyle", p.wNumberingStyle);
    if (p.wNumbering == PFN_BULLET) FOut += "{\\pntxtb\\'b7}";
    else if (p.wNumberingStyle == PFNS_PERIOD) FOut += "{\\pntxta .}";
    else if (p.wNumberingStyle == PFNS_PAREN) FOut += "{\\pntxta )}";
    else if (p.wNumberingStyle == PFNS_PARENS) FOut += "{\\pntxtb (}{\\pntxta )}";
    FOut += '}';
  }
  // After a word the blank is its delimiter; after a closing brace it would be read as text.
  if (FOut.back() != '}') FOut += ' ';
}

void RtfWriter::Picture(const RichPicture& pic) {
  FOut += "{\\pict";
  if (pic.Kind == RichPicture::pkPng) Word("pngblip");
  else if (pic.Kind == RichPicture::pkJpeg) Word("jpegblip");
  else if (pic.Kind == RichPicture::pkDib) Word("dibitmap", 0);
  // Words the reader kept for picture kinds it does not model, already with their backslashes.
  FOut += pic.Words;
  if (pic.Width) Word("picw", pic.Width);
  if (pic.Height) Word("pich", pic.Height);
  if (pic.GoalWidth) Word("picwgoal", pic.GoalWidth);
  if (pic.GoalHeight) Word("pichgoal", pic.GoalHeight);
  if (pic.ScaleX != 100) Word("picscalex", pic.ScaleX);
  if (pic.ScaleY != 100) Word("picscaley", pic.ScaleY);
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < pic.Data.size(); ++i) {
    // The break before the first byte also ends the last control word; otherwise a hex digit such
    // as 8 would extend the number in \pichgoal1440.
    if (i % 64 == 0) FOut += "\r\n";
    // Unsigned, since a negative char would shift to an index outside kHex.
    unsigned char b = static_cast<unsigned char>(pic.Data[i]);
    FOut += kHex[b >> 4];
    FOut += kHex[b & 15];
  }
  FOut += "}";
}

bool RtfWriter::Object(const RichObject& obj, const RichPicture* result) {
  UnicodeString cls;
  std::string bytes;
  // Tested before anything is written, so that on false FOut is unchanged and Paragraph can write
  // the picture instead.
  if (!SaveRichObject(obj, cls, bytes)) return false;
  FOut += "{\\object\\objemb{\\*\\objclass ";
  AnsiString a = UnicodeToAnsi(cls);
  for (char c : a)
    if (c != '\\' && c != '{' && c != '}') FOut += c;
  FOut += '}';
  // HIMETRIC has 2540 units to the inch and twips 1440: a width of 2540 is written as \objw1440.
  Word("objw", MulDiv(obj.Size.cx, 1440, 2540));
  Word("objh", MulDiv(obj.Size.cy, 1440, 2540));
  FOut += "{\\*\\objdata";
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 64 == 0) FOut += "\r\n";
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    FOut += kHex[b >> 4];
    FOut += kHex[b & 15];
  }
  FOut += "}";
  // A live object is drawn afresh in place of the stored picture; one only read from RTF, or one
  // that gives no drawing, keeps the picture passed in. `made` has to live until Picture is done
  // with it.
  std::shared_ptr<RichPicture> made;
  if (obj.Object) made = RichObjectPicture(obj);
  if (made) result = made.get();
  if (result) {
    FOut += "{\\result";
    Picture(*result);
    FOut += "}";
  }
  FOut += "}";
  return true;
}

void RtfWriter::Paragraph(int para) {
  // The first and last paragraphs are cut to the range.
  int ps = std::max(FDoc.ParaStart(para), FStart);
  int pe = std::min(FDoc.ParaEnd(para), FEnd);
  const PARAFORMAT2& pf = FDoc.ParaFormat(para);
  ParaProps(pf);
  // -1 forces CharProps at the next run. It is set again whenever a field opens or closes, since
  // the group's end undoes the formats set inside it.
  int last = -1;
  auto closeField = [&] {
    // Closes the inner group of \fldrslt, \fldrslt itself and \field.
    if (FInField) FOut += "}}}";
    FInField = false;
  };
  for (int cp = ps; cp < pe;) {
    int fi = FDoc.FormatIndexAt(cp);
    int next = FDoc.RunEnd(cp, pe);
    const RichCharFormat& f = FDoc.Format(fi);
    bool link = (f.Effects & CFE_LINK) != 0;
    // A link without a target of its own points to what its text says.
    UnicodeString target = f.LinkTarget.empty() ? FDoc.GetTextRange(cp, next) : f.LinkTarget;
    if (FInField && (!link || target != FFieldTarget)) closeField(), last = -1;
    if (link && !FInField) {
      FOut += "{\\field{\\*\\fldinst{HYPERLINK \"";
      Text(target);
      FOut += "\"}}{\\fldrslt{";
      FInField = true;
      FFieldTarget = target;
      last = -1;
    }
    if (fi != last) CharProps(f), last = fi;
    // One run can mix text and object characters, so it is written in pieces between them.
    for (int i = cp; i < next;) {
      int j = i;
      while (j < next && FDoc.CharAt(j) != kObjectChar) ++j;
      Text(FDoc.GetTextRange(i, j));
      if (j < next) {
        // Tried in order: the object, its picture, then a bare character. A picture left out
        // because of SF_RTFNOOBJS writes nothing at all.
        if (f.Object && (FFlags & 0xF) != SF_RTFNOOBJS && Object(*f.Object, f.Picture.get())) {
        } else if (f.Picture && (FFlags & 0xF) != SF_RTFNOOBJS) {
          Picture(*f.Picture);
        } else if (!f.Picture) {
          // -4 is U+FFFC as a signed 16-bit number.
          FOut += "\\u-4\\'3f";
        }
        ++j;
      }
      i = j;
    }
    cp = next;
  }
  // A field does not cross a paragraph mark; a link that goes on is opened again in the next
  // paragraph.
  closeField();
  // Every paragraph ends in its mark, also the last (the reader takes a
  // final mark as the end of the document).
  CharProps(FDoc.Format(FDoc.FormatIndexAt(std::min(pe, FDoc.GetLength()))));
  // All table bits together end a row and the cell-end bit alone ends a cell, the same values the
  // reader passes to ParaEnd for \row and \cell.
  WORD table = pf.wEffects & kParaTableBits;
  FOut += table == kParaTableBits ? "\\row" : table == PFE_TABLECELLEND ? "\\cell" : "\\par";
  FOut += "\r\n";
}

std::string RtfWriter::Run() {
  CollectTables();
  FOut = "{\\rtf1\\ansi\\ansicpg";
  FOut += std::to_string(GetSystemCodePage());
  FOut += "\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < FFonts.size(); ++i) {
    const RichCharFormat& f = *FFonts[i];
    FOut += "{\\f" + std::to_string(i);
    static const char* const kFamilies[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor"};
    // The family is the upper half of the byte; values past the table are written as \fnil.
    int family = f.PitchAndFamily >> 4;
    FOut += '\\';
    FOut += family <= 5 ? kFamilies[family] : "fnil";
    if (f.PitchAndFamily & 3) FOut += "\\fprq" + std::to_string(f.PitchAndFamily & 3);
    FOut += "\\fcharset" + std::to_string(f.CharSet) + " ";
    // The name in its character set's code page, as the reader decodes it.
    int cp = GetSystemCodePage();
    static const std::pair<int, int> kPages[] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                                 {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257},
                                                 {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    for (auto [cs, page] : kPages)
      if (cs == f.CharSet) cp = page;
    std::string bytes = UnicodeToAnsi(f.Face, cp);
    // Converting back and comparing shows whether the code page lost a character.
    if (AnsiToUnicode(bytes, cp) != f.Face) {
      // A name the code page cannot hold goes whole, as Unicode.
      for (char16_t c : f.Face) {
        if (c >= 0x20 && c < 0x80 && c != u';' && c != u'\\' && c != u'{' && c != u'}') FOut += char(c);
        else Word("u", c > 0x7FFF ? int(c) - 65536 : int(c)), FOut += "\\'3f";
      }
      bytes.clear();
    }
    for (char b : bytes) {
      // Bytes are escaped one by one, so a double-byte character becomes two escapes; the reader
      // collects the name's bytes before decoding them.
      unsigned char u = static_cast<unsigned char>(b);
      if (u < 0x80 && u >= 0x20 && b != ';' && b != '\\' && b != '{' && b != '}') {
        FOut += b;
      } else {
        static const char kHex[] = "0123456789abcdef";
        FOut += "\\'";
        FOut += kHex[u >> 4];
        FOut += kHex[u & 15];
      }
    }
    FOut += ";}";
  }
  FOut += "}\r\n";
  if (!FColors.empty()) {
    // The semicolon right after the word is the empty entry 0, which puts FColors[0] at index 1.
    FOut += "{\\colortbl ;";
    for (COLORREF c : FColors)
      FOut += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
              std::to_string(GetBValue(c)) + ";";
    FOut += "}\r\n";
  }
  FOut += "\\uc1";
  int first = FDoc.ParaOf(FStart), last = FDoc.ParaOf(FEnd);
  // The paragraph holding the end position is included, and gets a \par even when the range stops
  // inside it: "ab" alone is written with one \par, which the reader drops again.
  for (int p = first; p <= last; ++p) Paragraph(p);
  FOut += "}\r\n";
  return FOut;
}

// Calls the stream-out callback with `data` in chunks.
LRESULT Emit(const std::string& data, EDITSTREAM& es) {
  // Read once, so that a change of the setting does not affect a transfer under way.
  int chunk = RichEditGetStreamChunkSize();
  std::size_t done = 0;
  std::string buf;
  while (done < data.size()) {
    LONG n = LONG(std::min<std::size_t>(std::size_t(chunk), data.size() - done));
    // The callback takes a writable pointer, so it gets a copy and not the caller's data.
    buf.assign(data, done, std::size_t(n));
    LONG taken = 0;
    DWORD r = es.pfnCallback(es.dwCookie, reinterpret_cast<LPBYTE>(buf.data()), n, &taken);
    // A callback error stops the transfer; the count returned covers the chunks taken before it.
    if (r != 0) {
      es.dwError = r;
      return LRESULT(done);
    }
    if (taken < n) {
      // The stream took less than it was given: what follows would be lost.
      es.dwError = DWORD(-1);
      return LRESULT(done + std::size_t(std::max<LONG>(taken, 0)));
    }
    done += std::size_t(n);
  }
  return LRESULT(done);
}

}  // namespace

std::string WriteRtf(const RichDocument& doc, int start, int end, UINT flags) {
  start = std::clamp(start, 0, doc.GetLength());
  end = std::clamp(end, 0, doc.GetLength());
  if (end < start) std::swap(start, end);
  return RtfWriter(doc, start, end, flags).Run();
}

RichDocument ReadPlainText(std::string_view data, bool unicode, int codePage, const RichCharFormat& f) {
  UnicodeString text;
  if (unicode) {
    // Whole UTF-16 units only; an odd last byte is ignored. A leading FF FE byte order mark is
    // skipped.
    std::size_t n = data.size() / 2;
    text.reserve(n);
    std::size_t i = 0;
    if (n > 0 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE) i = 1;
    for (; i < n; ++i)
      text.push_back(char16_t(static_cast<unsigned char>(data[2 * i]) | static_cast<unsigned char>(data[2 * i + 1]) << 8));
  } else {
    if (!IsCodePageSupported(codePage)) codePage = 1252;
    std::string bytes(data);
    std::erase(bytes, '\0');
    text = AnsiToUnicode(bytes, codePage);
  }
  std::erase(text, u'\0');
  RichDocument doc;
  int fi = doc.InternFormat(f);
  PARAFORMAT2 pf = DefaultParaFormat();
  std::size_t s = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    doc.AppendText(std::u16string_view(text).substr(s, i - s), fi);
    doc.AppendParaEnd(fi, pf);
    // CR LF counts as one break, while CR CR LF makes two.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    s = i + 1;
  }
  // What follows the last break is the final paragraph, which gets no mark: "a\r\nb" gives one
  // mark and two paragraphs.
  doc.AppendText(std::u16string_view(text).substr(s), fi);
  doc.SetEndFormat(fi);
  return doc;
}

std::string WritePlainText(const RichDocument& doc, int start, int end, bool unicode, int codePage) {
  UnicodeString t;
  for (char16_t c : doc.GetTextRange(start, end)) {
    if (c == u'\r') t += u"\r\n";
    else if (c == kObjectChar) t += u' ';
    else if (c == 0x0B) t += u"\r\n";
    else t += c;
  }
  if (unicode) {
    std::string out;
    out.reserve(t.size() * 2);
    // Low byte first, with no byte order mark in front.
    for (char16_t c : t) out += char(c & 0xFF), out += char(c >> 8);
    return out;
  }
  if (!IsCodePageSupported(codePage)) codePage = 1252;
  return UnicodeToAnsi(t, codePage);
}

void RichEditSetStreamChunkSize(int size) { gChunkSize.store(std::max(size, 2)); }
int RichEditGetStreamChunkSize() { return gChunkSize.load(); }

// The stream is read to its end and parsed into a separate fragment before the document is
// touched, which is why each failure can simply return.
LRESULT RichStreamIn(RichDocument& doc, int selStart, int selEnd, UINT format, int codePage,
                     const RichCharFormat& base, EDITSTREAM& es, CHARRANGE* replaced) {
  es.dwError = 0;
  if (!es.pfnCallback) {
    es.dwError = DWORD(-1);
    return 0;
  }
  std::string data;
  int chunk = RichEditGetStreamChunkSize();
  std::vector<BYTE> buf(std::size_t(chunk) + 1);
  for (;;) {
    LONG got = 0;
    DWORD r = es.pfnCallback(es.dwCookie, buf.data(), chunk, &got);
    if (r != 0) {
      es.dwError = r;
      return 0;
    }
    if (got <= 0) break;
    // A callback that reports more than it was offered is held to the chunk, so nothing past the
    // buffer is read.
    data.append(reinterpret_cast<const char*>(buf.data()), std::size_t(std::min<LONG>(got, chunk)));
  }
  bool selection = (format & SFF_SELECTION) != 0;
  RichDocument frag;
  // The low four bits name the format; the SF_ and SFF_ flags tested here lie above them.
  UINT kind = format & 0xF;
  if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
    if (!ReadRtf(data, frag, base, true)) {
      es.dwError = DWORD(-16);  // not RTF that can be read
      return 0;
    }
  } else if (kind == SF_TEXT && !(format & SF_UNICODE) && data.compare(0, 5, "{\\rtf") == 0 &&
             ReadRtf(data, frag, base, true)) {
    // Text that is rich text reads as rich text.
  } else if (kind == SF_TEXT) {
    // Text is read as UTF-16 either by flag or when the code page given is CP_UNICODE.
    int cp = (format & SF_USECODEPAGE) ? codePage : GetSystemCodePage();
    frag = ReadPlainText(data, (format & SF_UNICODE) != 0 || cp == int(CP_UNICODE), cp, base);
  } else {
    es.dwError = DWORD(-1);
    return 0;
  }
  // The selection may come with its ends reversed, and is clamped to the document.
  int a = selection ? std::min(selStart, selEnd) : 0;
  int b = selection ? std::max(selStart, selEnd) : doc.GetLength();
  a = std::clamp(a, 0, doc.GetLength());
  b = std::clamp(b, 0, doc.GetLength());
  doc.Replace(a, b, frag);
  if (replaced) *replaced = {a, a + frag.GetLength()};
  return frag.GetLength();
}

LRESULT RichStreamOut(const RichDocument& doc, int selStart, int selEnd, UINT format, int codePage,
                      EDITSTREAM& es) {
  es.dwError = 0;
  if (!es.pfnCallback) {
    es.dwError = DWORD(-1);
    return 0;
  }
  int a = 0, b = doc.GetLength();
  if (format & SFF_SELECTION) a = std::min(selStart, selEnd), b = std::max(selStart, selEnd);
  UINT kind = format & 0xF;
  std::string data;
  if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
    // The whole format goes along as flags, since the writer tests SF_RTFNOOBJS and SFF_PLAINRTF
    // itself.
    data = WriteRtf(doc, a, b, format);
  } else {
    int cp = (format & SF_USECODEPAGE) ? codePage : GetSystemCodePage();
    data = WritePlainText(doc, a, b, (format & SF_UNICODE) != 0 || cp == int(CP_UNICODE), cp);
  }
  return Emit(data, es);
}

}  // namespace plat
