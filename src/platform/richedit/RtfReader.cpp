// The RTF reader: a loop over the bytes with an explicit stack of group
// states (no recursion), checked counts and a bounded depth.

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/richedit/RichOle.h"
#include "platform/richedit/RichStream.h"
#include "platform/system/AnsiStrings.h"

namespace plat {

namespace {

// Says where the text of the current group goes. It is part of State, so inner groups inherit it
// and a closing brace brings the outer one back.
enum class Dest {
  Text, Skip, FontTable, ColorTable, FieldInst, Pict, Pn, PnTextAfter, PnTextBefore, Object, ObjClass, ObjData,
  ShapeInst, ShapeProp, ShapeName  // a shape: its properties are skipped, its text box and picture kept
};

int HexValue(char c);

struct FontEntry {
  UnicodeString Name;
  std::string NameBytes;  // bytes not yet decoded, before a \\uN or the closing ';'
  // -1 while no \fcharset was read: the name then decodes in the document's code page, and
  // CurrentFormat leaves the charset of the text alone.
  int CharSet = -1;
  // The pitch in the low bits and the family in the upper half; \fprq and the family words each
  // replace only their own part.
  BYTE Pitch = 0;
};

// What an opening brace saves and a closing brace restores. The whole struct is copied, so a
// property set inside a group ends with it.
struct State {
  RichCharFormat Cf;
  PARAFORMAT2 Pf = DefaultParaFormat();
  // \li, \fi and \sl as they were read. The fields in Pf are worked out from these, so the words
  // may come in either order.
  LONG Li = 0, Fi = 0, Sl = 0;
  bool SlMult = false;
  // -1 means the default font of \deff.
  int FontNum = -1;
  int Uc = 1;
  Dest D = Dest::Text;
  // Index into FFieldInst; inner groups inherit it, which is how \fldinst and \fldrslt find the
  // field they belong to.
  int Field = -1;
  bool FieldResult = false;
  DWORD TabFlags = 0;  // alignment and leader of the next \tx
  // The group opened the picture or object on top of its stack: its end
  // finishes that one and no other.
  bool OwnsPict = false, OwnsObj = false;
};

// A picture being read and its hex digits.
struct PictRead {
  // Shared, because the format of the object character takes the picture over.
  std::shared_ptr<RichPicture> Pict = std::make_shared<RichPicture>();
  std::string Hex;
};

// An \object group being read: its class, its data in hex, and whether its
// \result put its object character into the text yet.
struct ObjRead {
  std::shared_ptr<RichObject> Obj = std::make_shared<RichObject>();
  std::string Hex, Class;
  bool Placed = false;
};

// Hex digits to bytes; blanks and line breaks between them are skipped.
void AppendHex(std::string_view hex, std::string& to) {
  // The first digit of a pair waits here for the second. Digits "4a6" give the byte 0x4A, and the
  // odd 6 at the end is dropped.
  int hi = -1;
  for (char c : hex) {
    int v = HexValue(c);
    if (v < 0) continue;
    if (hi < 0) hi = v;
    else to.push_back(char(hi << 4 | v)), hi = -1;
  }
}

// Charsets not listed, among them the -1 of a font without \fcharset, use the document's own code
// page.
int CodePageOfCharset(int cs, int ansiCp) {
  switch (cs) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return ansiCp;
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Marks an automatic entry; RGB leaves the top byte zero, so no colour from the table can equal
// it.
constexpr COLORREF kAutoColor = 0xFFFFFFFFu;

// Run walks the input and hands braces, control words and text to the methods below. Plain bytes
// gather in FBytes, are decoded into FPending by FlushBytes, and go to their destination by
// FlushText. Both depend on the current state, so text must be flushed before the font, format,
// destination or group changes. A false from the handlers ends the whole read.
class RtfReader {
 public:
  RtfReader(std::string_view in, RichDocument& out, const RichCharFormat& base) : FIn(in), FOut(out), FBase(base) {
    // Text before the first \plain takes the base format, effects included.
    FCur.Cf = base;
  }
  bool Run(bool dropFinalPar);

 private:
  bool ControlWord(std::string_view word, bool hasParam, long long param);
  bool ControlSymbol(char c);
  bool OpenGroup();
  bool CloseGroup();
  void TextByte(char c);
  void TextChar(char16_t c);
  void FlushBytes();
  void FlushText();
  void ParaEnd(WORD tableBits, bool setTable);
  int CurrentFormat();
  int CodePage() const;
  const FontEntry* FontOf(int num) const {
    auto it = FFonts.find(num);
    return it == FFonts.end() ? nullptr : &it->second;
  }
  void UpdateIndents() {
    FCur.Pf.dxStartIndent = FCur.Li + FCur.Fi;
    FCur.Pf.dxOffset = -FCur.Fi;
  }
  void UpdateSpacing();
  void SetColor(bool back, long long index);
  void FinishFontName();
  void DecodeFontBytes(FontEntry& e);
  void FinishPicture();
  void FinishObject();
  void FinishPn(const State& pn);
  bool CharProperty(std::string_view w, bool hasParam, long long p);
  bool ParaProperty(std::string_view w, bool hasParam, long long p);
  bool Destination(std::string_view w, bool hasParam, long long p);

  std::string_view FIn;
  std::size_t FPos = 0;
  RichDocument& FOut;
  RichCharFormat FBase;
  State FCur;
  std::vector<State> FStack;
  // Set by \* and used up by the next control word, which skips the group if it is not a known
  // destination.
  bool FIgnorable = false;
  bool FGroupStart = false;  // nothing but "\\*" read since the last "{"
  int FSkip = 0;  // characters still to skip after \uN
  // Kept undecoded until a flush, so that the two bytes of a double-byte character meet even when
  // each came as its own \'hh.
  std::string FBytes;
  // Decoded characters still waiting for a format; they belong to the state as it is now.
  UnicodeString FPending;
  int FAnsiCp = 1252;
  int FDefFont = 0;
  std::map<int, FontEntry> FFonts;
  int FFontDef = -1;  // the font table entry being read
  std::vector<COLORREF> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  // Tells an empty colour entry, which is automatic, from one that is black.
  bool FColorSet = false;
  // One instruction per \field. Entries stay after their field closes, so the indexes in saved
  // states remain valid.
  std::vector<UnicodeString> FFieldInst;
  // The pictures and objects open around the current group, innermost last.
  std::vector<PictRead> FPicts;
  std::vector<ObjRead> FObjs;
  std::string FShapeName;  // the \sn of the shape property being read
  UnicodeString FPnText;
  // The last format handed out, to spare the interning.
  RichCharFormat FLastFmt;
  int FLastIndex = -1;
  bool FDone = false;
  // The state of the root group at its closing brace; popping it brings back the state from before
  // the document.
  State FFinal;
};

// The font set in the text decides, else the default font; if neither is in the font table, the
// document's code page does.
int RtfReader::CodePage() const {
  int num = FCur.FontNum >= 0 ? FCur.FontNum : FDefFont;
  if (const FontEntry* f = FontOf(num)) return CodePageOfCharset(f->CharSet, FAnsiCp);
  return FAnsiCp;
}

// Decodes with the font in force now, so it must run before \f changes it.
void RtfReader::FlushBytes() {
  if (FBytes.empty()) return;
  int cp = CodePage();
  if (!IsCodePageSupported(cp)) cp = 1252;
  FPending += AnsiToUnicode(FBytes, cp);
  FBytes.clear();
}

// Builds the format for text at this point: the character properties, the face from the font table
// and, inside a field result, the link. Without a font table entry the face in Cf stays.
int RtfReader::CurrentFormat() {
  RichCharFormat f = FCur.Cf;
  int num = FCur.FontNum >= 0 ? FCur.FontNum : FDefFont;
  if (const FontEntry* e = FontOf(num)) {
    f.Face = e->Name;
    if (e->CharSet >= 0) f.CharSet = BYTE(e->CharSet);
    f.PitchAndFamily = e->Pitch;
  }
  if (FCur.FieldResult && FCur.Field >= 0) {
    const UnicodeString& inst = FFieldInst[FCur.Field];
    std::size_t p = inst.find_first_not_of(u' ');
    // The 9 is the length of the keyword; fields of other kinds leave their result as ordinary
    // text.
    if (p != UnicodeString::npos && inst.compare(p, 9, u"HYPERLINK") == 0) {
      UnicodeString target = inst.substr(p + 9);
      // The target is what stands between the first two quotes: HYPERLINK "abc" \o "x" gives abc.
      // A missing second quote takes the rest, and an unquoted target loses the blanks around it.
      std::size_t q1 = target.find(u'"');
      if (q1 != UnicodeString::npos) {
        std::size_t q2 = target.find(u'"', q1 + 1);
        target = target.substr(q1 + 1, q2 == UnicodeString::npos ? UnicodeString::npos : q2 - q1 - 1);
      } else {
        std::size_t a = target.find_first_not_of(u' ');
        target = a == UnicodeString::npos ? UnicodeString() : target.substr(a);
        while (!target.empty() && target.back() == u' ') target.pop_back();
      }
      f.Effects |= CFE_LINK;
      f.LinkTarget = target;
    }
  }
  // Runs in a row often share one format, so an equal one reuses the index without interning.
  if (FLastIndex < 0 || !(f == FLastFmt)) {
    FLastIndex = FOut.InternFormat(f);
    FLastFmt = std::move(f);
  }
  return FLastIndex;
}

// Hands pending text to its destination in the state as it is now. Destinations not listed in the
// switch discard it.
void RtfReader::FlushText() {
  FlushBytes();
  if (FPending.empty()) return;
  // Paragraph marks come only from \\par and its kin; zeros are dropped.
  std::erase_if(FPending, [](char16_t c) { return c == 0 || c == u'\r' || c == u'\n'; });
  switch (FCur.D) {
    case Dest::Text: FOut.AppendText(FPending, CurrentFormat()); break;
    case Dest::FieldInst:
      // The size is tested before adding, so an instruction stops growing once it has reached the
      // limit.
      if (FCur.Field >= 0 && FFieldInst[FCur.Field].size() < 4096) FFieldInst[FCur.Field] += FPending;
      break;
    case Dest::PnTextAfter:
    case Dest::PnTextBefore:
      if (FPnText.size() < 64) FPnText += FPending;
      break;
    default: break;
  }
  FPending.clear();
}

// Takes one byte of text or one \'hh. Any text also ends the start of the group, after which a
// destination word no longer counts.
void RtfReader::TextByte(char c) {
  FGroupStart = false;
  if (FSkip > 0) {
    --FSkip;
    return;
  }
  switch (FCur.D) {
    case Dest::Text:
    case Dest::FieldInst:
    case Dest::PnTextAfter:
    case Dest::PnTextBefore: FBytes.push_back(c); break;
    case Dest::FontTable:
      // The semicolon closes the entry; bytes with no \fN before them are dropped.
      if (c == ';') FinishFontName();
      else if (FFontDef >= 0 && FFonts[FFontDef].NameBytes.size() < 256) FFonts[FFontDef].NameBytes.push_back(c);
      break;
    case Dest::ColorTable:
      if (c == ';') {
        // An entry gets its index from its place: in ";\red255\green0\blue0;" the first is
        // automatic and red is 1.
        FColors.push_back(FColorSet ? RGB(BYTE(FRed), BYTE(FGreen), BYTE(FBlue)) : kAutoColor);
        FRed = FGreen = FBlue = 0;
        FColorSet = false;
      }
      break;
    // Collected as it comes; AppendHex leaves out what is not a hex digit. Dest::Pict is set only
    // together with a new entry in FPicts, so back() exists.
    case Dest::Pict: FPicts.back().Hex.push_back(c); break;
    case Dest::ObjData: FObjs.back().Hex.push_back(c); break;
    case Dest::ObjClass:
      if (FObjs.back().Class.size() < 256) FObjs.back().Class.push_back(c);
      break;
    case Dest::ShapeName:
      if (FShapeName.size() < 64) FShapeName.push_back(c);
      break;
    default: break;
  }
}

void RtfReader::TextChar(char16_t c) {
  FGroupStart = false;
  if (FCur.D == Dest::FontTable) {
    // A name its character set's code page cannot hold comes as \uN.
    if (FFontDef < 0) return;
    FontEntry& e = FFonts[FFontDef];
    // Bytes read so far go in first, to keep the name in order.
    DecodeFontBytes(e);
    if (e.Name.size() < 256) e.Name.push_back(c);
    return;
  }
  // Earlier bytes stand before this character, so they are decoded first.
  FlushBytes();
  FPending.push_back(c);
}

void RtfReader::DecodeFontBytes(FontEntry& e) {
  if (e.NameBytes.empty()) return;
  int cp = CodePageOfCharset(e.CharSet, FAnsiCp);
  if (!IsCodePageSupported(cp)) cp = 1252;
  e.Name += AnsiToUnicode(e.NameBytes, cp);
  e.NameBytes.clear();
}

// Called at the semicolon, at the next \fN and when a font table group closes; once an entry is
// done, FFontDef is -1 and further calls do nothing.
void RtfReader::FinishFontName() {
  if (FFontDef < 0) return;
  FontEntry& e = FFonts[FFontDef];
  DecodeFontBytes(e);
  UnicodeString& n = e.Name;
  while (!n.empty() && n.back() == u' ') n.pop_back();
  // For an empty name the search gives npos, which min turns into zero characters to erase.
  n.erase(0, std::min(n.find_first_not_of(u' '), n.size()));
  // A face name has room for 31 characters and its terminator.
  if (n.size() > LF_FACESIZE - 1) {
    std::size_t keep = LF_FACESIZE - 1;
    if (n[keep - 1] >= 0xD800 && n[keep - 1] < 0xDC00) --keep;  // not half of a pair
    n.resize(keep);
  }
  FFontDef = -1;
}

void RtfReader::ParaEnd(WORD tableBits, bool setTable) {
  FlushText();
  // A copy, so that the bits of \cell or \row mark this paragraph only. A plain \par leaves the
  // table bits as \intbl set them.
  PARAFORMAT2 pf = FCur.Pf;
  if (setTable) pf.wEffects = WORD((pf.wEffects & ~kParaTableBits) | tableBits);
  FOut.AppendParaEnd(CurrentFormat(), pf);
}

// Called for \sl and for \slmult, since either may come last. As a multiple, 240 is one line: 300
// gives rule 5 with 25 twentieths, 360 and 480 the rules for one and a half and two lines. A value
// under 12 would round to nothing and counts as single. A negative \sl is exact spacing whatever
// \slmult says.
void RtfReader::UpdateSpacing() {
  PARAFORMAT2& p = FCur.Pf;
  LONG sl = FCur.Sl;
  if (sl == 0) {
    p.bLineSpacingRule = 0;
    p.dyLineSpacing = 0;
  } else if (FCur.SlMult && sl > 0) {
    if (sl == 360) p.bLineSpacingRule = 1, p.dyLineSpacing = 0;
    else if (sl == 480) p.bLineSpacingRule = 2, p.dyLineSpacing = 0;
    else if (sl == 240 || sl / 12 == 0) p.bLineSpacingRule = 0, p.dyLineSpacing = 0;
    else p.bLineSpacingRule = 5, p.dyLineSpacing = sl / 12;
  } else if (sl > 0) {
    p.bLineSpacingRule = 3, p.dyLineSpacing = sl;
  } else {
    p.bLineSpacingRule = 4, p.dyLineSpacing = -sl;
  }
}

void RtfReader::SetColor(bool back, long long index) {
  // Index 0 and indexes outside the table mean automatic.
  COLORREF c = index > 0 && index < (long long)FColors.size() ? FColors[std::size_t(index)] : kAutoColor;
  DWORD autoBit = back ? CFE_AUTOBACKCOLOR : CFE_AUTOCOLOR;
  if (c == kAutoColor) {
    // The stored colour is zeroed along with setting the bit, so that automatic formats compare
    // equal.
    FCur.Cf.Effects |= autoBit;
    (back ? FCur.Cf.BackColor : FCur.Cf.TextColor) = 0;
  } else {
    FCur.Cf.Effects &= ~autoBit;
    (back ? FCur.Cf.BackColor : FCur.Cf.TextColor) = c;
  }
}

// Runs from CloseGroup after the outer state is back, so FCur is the group around the picture. The
// entry is popped before any return, to keep the stack in step with the groups.
void RtfReader::FinishPicture() {
  PictRead read = std::move(FPicts.back());
  FPicts.pop_back();
  AppendHex(read.Hex, read.Pict->Data);
  // The object character goes into the text of the group around the picture.
  if (FCur.D != Dest::Text) return;
  // Starts from the interned format, which already has the font and link, and adds the picture.
  RichCharFormat f = FOut.Format(CurrentFormat());
  f.Picture = std::move(read.Pict);
  if (!FObjs.empty() && !FObjs.back().Placed) {
    // The picture is the \result of an object: the object goes with it.
    f.Object = FObjs.back().Obj;
    // Later pictures in the same \result go in without the object, so it stands in the text once.
    FObjs.back().Placed = true;
  }
  FOut.AppendText(std::u16string_view(&kObjectChar, 1), FOut.InternFormat(f));
}

void RtfReader::FinishObject() {
  ObjRead read = std::move(FObjs.back());
  FObjs.pop_back();
  // Nothing to add when the result picture already carries the object, when there was no data, or
  // when the surrounding group does not take text.
  if (read.Placed || read.Obj->Data.empty() || FCur.D != Dest::Text) return;
  // An object without a picture for its result: its character alone.
  RichCharFormat f = FOut.Format(CurrentFormat());
  f.Object = std::move(read.Obj);
  FOut.AppendText(std::u16string_view(&kObjectChar, 1), FOut.InternFormat(f));
}

// Only the numbering leaves the \pn group; its other paragraph fields are dropped with its state.
void RtfReader::FinishPn(const State& pn) {
  PARAFORMAT2& p = FCur.Pf;
  if (pn.Pf.wNumbering == 0) return;  // numbering of a kind not shown
  p.wNumbering = pn.Pf.wNumbering;
  p.wNumberingStart = pn.Pf.wNumberingStart;
  p.wNumberingTab = pn.Pf.wNumberingTab;
  // 0xFFFF is the mark Destination sets for a style not given.
  p.wNumberingStyle = pn.Pf.wNumberingStyle == 0xFFFF ? 0 : pn.Pf.wNumberingStyle;
}

bool RtfReader::OpenGroup() {
  // Pending text belongs to the state outside the brace.
  FlushText();
  if (int(FStack.size()) >= kRtfMaxDepth) return false;
  // A brace ends the skipping of a fallback.
  FSkip = 0;
  FStack.push_back(FCur);
  // The copy inherits all but ownership; otherwise the end of an inner group would finish the
  // outer picture or object.
  FCur.OwnsPict = FCur.OwnsObj = false;
  FGroupStart = true;
  return true;
}

// Order matters here: text is flushed in the inner state, then the outer state comes back, then
// pictures, objects and numbering are finished into it. A closing brace without an opening one
// fails the read.
bool RtfReader::CloseGroup() {
  if (FStack.empty()) return false;
  FlushText();
  FSkip = 0;
  // Keeps a last entry that had no closing semicolon.
  if (FCur.D == Dest::FontTable) FinishFontName();
  State inner = std::move(FCur);
  FCur = std::move(FStack.back());
  FStack.pop_back();
  // True only for the group that entered the destination; one nested inside it has the same
  // destination outside and leaves the data alone.
  if (inner.D == Dest::ObjData && FCur.D != Dest::ObjData) {
    AppendHex(FObjs.back().Hex, FObjs.back().Obj->Data);
    // The digits are now bytes in the object; clearing them keeps a second \objdata group from
    // adding them again.
    FObjs.back().Hex.clear();
  }
  if (inner.D == Dest::ObjClass && FCur.D != Dest::ObjClass) {
    FObjs.back().Obj->ClassName = AnsiToUnicode(AnsiString(FObjs.back().Class));
    FObjs.back().Class.clear();
  }
  if (inner.OwnsPict) FinishPicture();
  if (inner.OwnsObj) FinishObject();
  if (inner.D == Dest::Pn && FCur.D != Dest::Pn) FinishPn(inner);
  if ((inner.D == Dest::PnTextAfter || inner.D == Dest::PnTextBefore) && FCur.D == Dest::Pn) {
    // "(" before and ")" after: enclosed; ")" after: parenthesis; "." after: period.
    if (inner.D == Dest::PnTextBefore && FPnText == u"(") FCur.Pf.wBorderSpace = 1;  // marks "(" seen
    // A style given by \pnnumstyle wins over the texts.
    if (inner.D == Dest::PnTextAfter && FCur.Pf.wNumberingStyle == 0xFFFF) {
      if (FPnText == u")") FCur.Pf.wNumberingStyle = FCur.Pf.wBorderSpace ? PFNS_PARENS : PFNS_PAREN;
      else if (FPnText == u".") FCur.Pf.wNumberingStyle = PFNS_PERIOD;
      else FCur.Pf.wNumberingStyle = PFNS_PLAIN;
    }
    FPnText.clear();
  }
  // The root group has closed. Run stops on FDone, so what follows in the input is not read.
  if (FStack.empty()) {
    FFinal = inner;
    FDone = true;
  }
  return true;
}

// Reached only for a word at the start of its group. It mostly changes FCur, which the closing
// brace undoes; false is returned only when there are too many fields.
bool RtfReader::Destination(std::string_view w, bool hasParam, long long p) {
  FlushText();
  if (w == "fonttbl") FCur.D = Dest::FontTable;
  else if (w == "colortbl") FCur.D = Dest::ColorTable, FColors.clear();
  else if (w == "field") {
    if (FFieldInst.size() > 100000) return false;
    FFieldInst.emplace_back();
    FCur.Field = int(FFieldInst.size() - 1);
    FCur.FieldResult = false;
  } else if (w == "fldinst") {
    // A field instruction counts only where text is being read; inside other destinations its
    // group is skipped.
    FCur.D = FCur.D == Dest::Text ? Dest::FieldInst : Dest::Skip;
  } else if (w == "fldrslt") {
    // The destination stays as it was, so the result goes on as text, now with the link that
    // CurrentFormat derives.
    FCur.FieldResult = true;
  } else if (w == "pict") {
    // In a place that takes no text the picture is skipped and gets no entry, so OwnsPict stays
    // false and nothing is finished for it.
    if (FCur.D != Dest::Text) {
      FCur.D = Dest::Skip;
    } else {
      FCur.D = Dest::Pict;
      FPicts.emplace_back();
      FCur.OwnsPict = true;
    }
  } else if (w == "pn") {
    // The group's copy of the paragraph format serves as scratch space, so it starts without
    // numbering. A kind of 0 or a style of 0xFFFF at the end means none was given.
    FCur.D = Dest::Pn;
    FCur.Pf.wNumbering = 0;
    FCur.Pf.wNumberingStart = 0;
    FCur.Pf.wNumberingTab = 0;
    FCur.Pf.wNumberingStyle = 0xFFFF;
    FCur.Pf.wBorderSpace = 0;
  } else if (w == "pntxta" || w == "pntxtb") {
    FCur.D = FCur.D == Dest::Pn ? (w == "pntxta" ? Dest::PnTextAfter : Dest::PnTextBefore) : Dest::Skip;
    FPnText.clear();
  } else if (w == "shppict") {
    // The picture inside is the one to show.
  } else if (w == "shpinst") {
    FCur.D = FCur.D == Dest::Text ? Dest::ShapeInst : Dest::Skip;
  } else if (w == "shptxt") {
    FCur.D = FCur.D == Dest::ShapeInst ? Dest::Text : Dest::Skip;  // the shape's text box
  } else if (w == "sp") {
    FCur.D = FCur.D == Dest::ShapeInst ? Dest::ShapeProp : Dest::Skip;
  } else if (w == "sn") {
    // The name decides whether the \sv that follows in the same property is read.
    FCur.D = FCur.D == Dest::ShapeProp ? Dest::ShapeName : Dest::Skip;
    FShapeName.clear();
  } else if (w == "sv") {
    // Of the properties only the shape's picture is kept.
    FCur.D = FCur.D == Dest::ShapeProp && FShapeName == "pib" ? Dest::Text : Dest::Skip;
  } else if (w == "object") {
    if (FCur.D != Dest::Text) {
      FCur.D = Dest::Skip;
    } else {
      FCur.D = Dest::Object;
      FObjs.emplace_back();
      FCur.OwnsObj = true;
    }
  } else if (w == "objdata" || w == "objclass") {
    FCur.D = FCur.D == Dest::Object ? (w == "objdata" ? Dest::ObjData : Dest::ObjClass) : Dest::Skip;
  } else if (w == "result") {
    // Back to text, so the result lands in the document and a picture in it can take the object
    // along.
    if (FCur.D == Dest::Object) FCur.D = Dest::Text;
  } else {
    FCur.D = Dest::Skip;  // stylesheet, info, headers, footers, pntext, listtext, nonshppict, ...
  }
  (void)hasParam;
  (void)p;
  return true;
}

// False means the word is no character property, and ControlWord then tries the paragraph ones.
bool RtfReader::CharProperty(std::string_view w, bool hasParam, long long p) {
  RichCharFormat& f = FCur.Cf;
  // A toggle is on without a number or with one other than 0: \b and \b1 set it, \b0 clears it.
  bool on = !hasParam || p != 0;
  auto effect = [&](DWORD bit) { f.Effects = on ? f.Effects | bit : f.Effects & ~bit; };
  auto underline = [&](BYTE type) {
    if (type == CFU_UNDERLINENONE) f.Effects &= ~CFE_UNDERLINE;
    else f.Effects |= CFE_UNDERLINE;
    f.UnderlineType = type;
  };
  if (w == "plain") {
    // The plain format: nothing set but the base's face, size and language.
    RichCharFormat plain;
    plain.Face = FBase.Face;
    plain.CharSet = FBase.CharSet;
    plain.PitchAndFamily = FBase.PitchAndFamily;
    plain.Height = FBase.Height;
    plain.Lcid = FBase.Lcid;
    f = plain;
    // Back to the default font of the document, if it is in the font table.
    FCur.FontNum = -1;
  } else if (w == "b") {
    effect(CFE_BOLD);
    f.Weight = on ? FW_BOLD : FW_NORMAL;
  } else if (w == "i") effect(CFE_ITALIC);
  else if (w == "strike" || w == "striked") effect(CFE_STRIKEOUT);
  else if (w == "v") effect(CFE_HIDDEN);
  else if (w == "protect") effect(CFE_PROTECTED);
  else if (w == "disabled") effect(CFE_DISABLED);
  else if (w == "outl") effect(CFM_OUTLINE);
  else if (w == "shad") effect(CFM_SHADOW);
  else if (w == "embo") effect(CFM_EMBOSS);
  else if (w == "impr") effect(CFM_IMPRINT);
  else if (w == "scaps") effect(CFM_SMALLCAPS);
  else if (w == "caps") effect(CFM_ALLCAPS);
  else if (w == "revised") effect(CFM_REVISED);
  else if (w == "ul") underline(on ? CFU_UNDERLINE : CFU_UNDERLINENONE);
  else if (w == "ulnone") underline(CFU_UNDERLINENONE);
  else if (w == "ulw") underline(on ? CFU_UNDERLINEWORD : CFU_UNDERLINENONE);
  else if (w == "uldb") underline(on ? CFU_UNDERLINEDOUBLE : CFU_UNDERLINENONE);
  else if (w == "uld") underline(on ? CFU_UNDERLINEDOTTED : CFU_UNDERLINENONE);
  else if (w == "ulwave") underline(on ? CFU_UNDERLINEWAVE : CFU_UNDERLINENONE);
  else if (w == "ulth" || w == "uldash" || w == "uldashd" || w == "uldashdd") underline(on ? CFU_UNDERLINE : CFU_UNDERLINENONE);
  else if (w == "sub") f.Effects = (f.Effects & ~CFE_SUPERSCRIPT) | CFE_SUBSCRIPT;
  else if (w == "super") f.Effects = (f.Effects & ~CFE_SUBSCRIPT) | CFE_SUPERSCRIPT;
  else if (w == "nosupersub") f.Effects &= ~(CFE_SUBSCRIPT | CFE_SUPERSCRIPT);
  else if (w == "up") f.Offset = LONG(std::clamp<long long>(hasParam ? p : 6, 0, 3276) * 10);
  else if (w == "dn") f.Offset = -LONG(std::clamp<long long>(hasParam ? p : 6, 0, 3276) * 10);
  else if (w == "fs") f.Height = LONG(std::clamp<long long>(hasParam ? p : 24, 0, 3276) * 10);
  else if (w == "f") FCur.FontNum = hasParam ? int(p) : -1;
  else if (w == "cf") SetColor(false, p);
  else if (w == "cb" || w == "highlight" || w == "chcbpat") SetColor(true, p);
  else if (w == "lang") f.Lcid = LCID(std::clamp<long long>(p, 0, 0xFFFF));
  else if (w == "expndtw") f.Spacing = SHORT(std::clamp<long long>(p, -32768, 32767));
  else if (w == "expnd") f.Spacing = SHORT(std::clamp<long long>(p * 5, -32768, 32767));
  else if (w == "kerning") f.Kerning = WORD(std::clamp<long long>(p * 10, 0, 65535));
  else if (w == "revauth") f.RevAuthor = BYTE(std::clamp<long long>(p, 0, 255));
  else if (w == "animtext") f.Animation = BYTE(std::clamp<long long>(p, 0, 255));
  else if (w == "cs") f.Style = SHORT(std::clamp<long long>(p, -32768, 32767));
  else if (w == "charweight") {
    f.Weight = WORD(std::clamp<long long>(p, 0, 1000));
    // The bold bit follows the weight: 600 and above is bold.
    f.Effects = f.Weight >= FW_SEMIBOLD ? f.Effects | CFE_BOLD : f.Effects & ~CFE_BOLD;
  } else return false;
  return true;
}

bool RtfReader::ParaProperty(std::string_view w, bool hasParam, long long p) {
  PARAFORMAT2& pf = FCur.Pf;
  bool on = !hasParam || p != 0;
  // Bounded well inside a LONG, so that the sum of \li and \fi cannot overflow.
  auto clampTw = [](long long v) { return LONG(std::clamp<long long>(v, -0x1000000, 0x1000000)); };
  auto effect = [&](WORD bit, bool set) { pf.wEffects = WORD(set ? pf.wEffects | bit : pf.wEffects & ~bit); };
  if (w == "pard") {
    pf = DefaultParaFormat();
    // The raw values go too; a later \fi would otherwise combine with the \li of an earlier
    // paragraph.
    FCur.Li = FCur.Fi = FCur.Sl = 0;
    FCur.SlMult = false;
    FCur.TabFlags = 0;
  } else if (w == "ql") pf.wAlignment = PFA_LEFT;
  else if (w == "qr") pf.wAlignment = PFA_RIGHT;
  else if (w == "qc") pf.wAlignment = PFA_CENTER;
  else if (w == "qj" || w == "qd") pf.wAlignment = PFA_JUSTIFY;
  else if (w == "li") FCur.Li = clampTw(p), UpdateIndents();
  else if (w == "fi") FCur.Fi = clampTw(p), UpdateIndents();
  else if (w == "ri") pf.dxRightIndent = clampTw(p);
  else if (w == "sb") pf.dySpaceBefore = LONG(std::clamp<long long>(p, 0, 0x100000));
  else if (w == "sa") pf.dySpaceAfter = LONG(std::clamp<long long>(p, 0, 0x100000));
  else if (w == "sl") FCur.Sl = LONG(std::clamp<long long>(p, -0x100000, 0x100000)), UpdateSpacing();
  else if (w == "slmult") FCur.SlMult = on, UpdateSpacing();
  else if (w == "tqr") FCur.TabFlags = (FCur.TabFlags & 0xF0000000) | 0x02000000;
  else if (w == "tqc") FCur.TabFlags = (FCur.TabFlags & 0xF0000000) | 0x01000000;
  else if (w == "tqdec") FCur.TabFlags = (FCur.TabFlags & 0xF0000000) | 0x03000000;
  else if (w == "tldot") FCur.TabFlags = (FCur.TabFlags & 0x0F000000) | 0x10000000;
  else if (w == "tlhyph") FCur.TabFlags = (FCur.TabFlags & 0x0F000000) | 0x20000000;
  else if (w == "tlul") FCur.TabFlags = (FCur.TabFlags & 0x0F000000) | 0x30000000;
  else if (w == "tlth") FCur.TabFlags = (FCur.TabFlags & 0x0F000000) | 0x40000000;
  else if (w == "tleq") FCur.TabFlags = (FCur.TabFlags & 0x0F000000) | 0x50000000;
  else if (w == "tx" || w == "tb") {
    // The position takes the low 24 bits and the flags the rest: \tldot\tqr\tx1440 gives
    // 0x120005A0. A bar tab ignores the flags collected.
    DWORD flags = w == "tb" ? 0x04000000 : FCur.TabFlags;
    // Stops beyond the array's size are dropped.
    if (pf.cTabCount < MAX_TAB_STOPS)
      pf.rgxTabs[pf.cTabCount++] = LONG(DWORD(std::clamp<long long>(p, 0, 0xFFFFFF)) | flags);
    // Alignment and leader hold for one stop only.
    FCur.TabFlags = 0;
  } else if (w == "intbl") effect(PFE_TABLE, on);
  else if (w == "keep") effect(PFM_KEEP >> 16, on);
  else if (w == "keepn") effect(PFM_KEEPNEXT >> 16, on);
  else if (w == "pagebb") effect(PFM_PAGEBREAKBEFORE >> 16, on);
  else if (w == "noline") effect(PFM_NOLINENUMBER >> 16, on);
  else if (w == "nowidctlpar") effect(PFM_NOWIDOWCONTROL >> 16, true);
  else if (w == "widctlpar") effect(PFM_NOWIDOWCONTROL >> 16, false);
  else if (w == "hyphpar") effect(PFM_DONOTHYPHEN >> 16, !on);
  else if (w == "sbys") effect(PFM_SIDEBYSIDE >> 16, on);
  else if (w == "rtlpar") effect(PFE_RTLPARA, true);
  else if (w == "ltrpar") effect(PFE_RTLPARA, false);
  else if (w == "s") pf.sStyle = SHORT(std::clamp<long long>(p, -32768, 32767));
  else if (w == "outlinelevel") pf.bOutlineLevel = BYTE(std::clamp<long long>(p, 0, 255));
  else return false;
  return true;
}

bool RtfReader::ControlWord(std::string_view w, bool hasParam, long long p) {
  // Both flags describe only the word right after them, so they are taken and cleared before any
  // return.
  bool ignorable = FIgnorable;
  bool groupStart = FGroupStart;
  FIgnorable = false;
  FGroupStart = false;
  if (FSkip > 0 && w != "bin") {
    --FSkip;
    return true;
  }
  // Words of the fixed parts of a document, wherever they stand.
  if (w == "rtf" || w == "urtf") return true;
  if (w == "ansicpg") {
    // A page the platform lacks leaves the one in use.
    if (hasParam && IsCodePageSupported(int(p))) FAnsiCp = int(p);
    return true;
  }
  if (w == "ansi") return FAnsiCp = 1252, true;
  if (w == "deff") return FDefFont = int(p), true;
  if (w == "uc") return FCur.Uc = int(std::clamp<long long>(p, 0, 10)), true;
  if (w == "u") {
    // Leaves FSkip alone as well, so no picture digits are lost to a fallback.
    if (FCur.D == Dest::Pict || FCur.D == Dest::Skip) return true;
    // Undoes the signed form: -4 becomes 65532. A number past the last Unicode character becomes
    // U+FFFD.
    long long cp = p < 0 ? p + 65536 : p;
    if (cp > 0x10FFFF) cp = 0xFFFD;
    // For 0x1F600 the two calls give 0xD83D and 0xDE00.
    if (cp > 0xFFFF) {
      // A character beyond the first plane, given whole: its surrogate pair.
      TextChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      TextChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      TextChar(char16_t(cp));
    }
    FSkip = FCur.Uc;
    return true;
  }
  // Listed words that Destination has no branch for make it skip their group.
  static const std::unordered_set<std::string_view> kDestinations = {
      "fonttbl", "colortbl", "stylesheet", "info", "field", "fldinst", "fldrslt", "pict", "pn", "pntxta", "pntxtb",
      "pntext", "listtext", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr", "footerf",
      "footnote", "shppict", "nonshppict", "object", "result", "listtable", "listoverridetable", "revtbl",
      "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore",
      "pgdsctbl", "mmathPr", "shpinst", "annotation", "atnid", "atnauthor", "bkmkstart", "bkmkend", "txe", "xe",
      "tc", "objdata", "objclass", "objname", "userprops", "docvar", "template", "filetbl", "listpicture",
      "sp", "sn", "sv", "shptxt", "shprslt"};
  // A destination word counts only at the start of its group.
  if (kDestinations.count(w)) return groupStart ? Destination(w, hasParam, p) : true;
  // Known destinations were handled above, so a group such as {\*\pn is read and only one with an
  // unknown word is skipped.
  if (ignorable) {
    FlushText();
    FCur.D = Dest::Skip;
    return true;
  }
  // Destinations with words of their own end here; the text-like ones go on below.
  switch (FCur.D) {
    case Dest::Skip: return true;
    case Dest::Object:
      // The object's size, twips to HIMETRIC.
      if (hasParam && (w == "objw" || w == "objh")) {
        // 1440 twips make 2540 HIMETRIC. The clamp comes first and keeps the product small.
        LONG v = LONG(std::clamp<long long>(p, 0, 1 << 22) * 2540 / 1440);
        (w == "objw" ? FObjs.back().Obj->Size.cx : FObjs.back().Obj->Size.cy) = v;
      }
      return true;
    case Dest::FontTable:
      if (w == "f") {
        // A new number also ends an entry that had no semicolon.
        FinishFontName();
        if (FFonts.size() > 10000) return false;
        FFontDef = int(p);
        // A number defined twice starts afresh.
        FFonts[FFontDef] = FontEntry();
      } else if (w == "fcharset" && FFontDef >= 0) {
        FFonts[FFontDef].CharSet = int(std::clamp<long long>(p, 0, 255));
      } else if (w == "fprq" && FFontDef >= 0) {
        // Replaces the pitch and keeps the family; the family words do the opposite.
        FFonts[FFontDef].Pitch = BYTE((FFonts[FFontDef].Pitch & 0xF0) | (p == 1 ? 1 : p == 2 ? 2 : 0));
      } else if (FFontDef >= 0 && (w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" ||
                                   w == "fdecor" || w == "ftech" || w == "fnil")) {
        BYTE family = w == "froman" ? 0x10 : w == "fswiss" ? 0x20 : w == "fmodern" ? 0x30 : w == "fscript" ? 0x40
                      : w == "fdecor" ? 0x50 : 0;
        FFonts[FFontDef].Pitch = BYTE((FFonts[FFontDef].Pitch & 0x0F) | family);
      }
      return true;
    case Dest::ColorTable:
      if (w == "red") FRed = int(std::clamp<long long>(p, 0, 255)), FColorSet = true;
      else if (w == "green") FGreen = int(std::clamp<long long>(p, 0, 255)), FColorSet = true;
      else if (w == "blue") FBlue = int(std::clamp<long long>(p, 0, 255)), FColorSet = true;
      return true;
    case Dest::ShapeInst:
    case Dest::ShapeProp:
    case Dest::ShapeName: return true;
    case Dest::Pict: {
      RichPicture& pic = *FPicts.back().Pict;
      // Brought into the range of a LONG before the casts below.
      long long v = std::clamp<long long>(p, -0x7FFFFFFF, 0x7FFFFFFF);
      if (w == "pngblip") pic.Kind = RichPicture::pkPng;
      else if (w == "jpegblip") pic.Kind = RichPicture::pkJpeg;
      else if (w == "dibitmap") pic.Kind = RichPicture::pkDib;
      else if (w == "picw") pic.Width = LONG(v);
      else if (w == "pich") pic.Height = LONG(v);
      else if (w == "picwgoal") pic.GoalWidth = LONG(v);
      else if (w == "pichgoal") pic.GoalHeight = LONG(v);
      else if (w == "picscalex") pic.ScaleX = LONG(v);
      else if (w == "picscaley") pic.ScaleY = LONG(v);
      else if (w == "emfblip" || w == "wmetafile" || w == "wbitmap" || w == "macpict" || w == "pmmetafile" ||
               w == "wbmbitspixel" || w == "wbmplanes" || w == "wbmwidthbytes") {
        // Kinds without a value of their own here are kept as words, number included, so that the
        // writer can put them back: \wmetafile8 stays as it is.
        if (pic.Words.size() < 256) {
          pic.Words += "\\";
          pic.Words += w;
          if (hasParam) pic.Words += std::to_string(p);
        }
      }
      return true;
    }
    case Dest::Pn:
      // Changes the \pn group's copy; FinishPn carries it to the paragraph.
      if (w == "pnlvlblt") FCur.Pf.wNumbering = PFN_BULLET;
      else if (w == "pndec") FCur.Pf.wNumbering = PFN_ARABIC;
      else if (w == "pnlcltr") FCur.Pf.wNumbering = PFN_LCLETTER;
      else if (w == "pnucltr") FCur.Pf.wNumbering = PFN_UCLETTER;
      else if (w == "pnlcrm") FCur.Pf.wNumbering = PFN_LCROMAN;
      else if (w == "pnucrm") FCur.Pf.wNumbering = PFN_UCROMAN;
      else if (w == "pnstart") FCur.Pf.wNumberingStart = WORD(std::clamp<long long>(p, 0, 65535));
      else if (w == "pnindent") FCur.Pf.wNumberingTab = WORD(std::clamp<long long>(p, 0, 65535));
      else if (w == "pnnumstyle") FCur.Pf.wNumberingStyle = WORD(std::clamp<long long>(p, 0, 65535));
      return true;
    default: break;
  }
  // Text, field instructions and numbering texts.
  if (w == "par" || w == "sect" || w == "page") {
    // Section and page breaks end a paragraph and leave nothing else.
    if (FCur.D == Dest::Text) ParaEnd(0, false);
    return true;
  }
  // The table bits are set for this mark and leave the current paragraph format unchanged.
  if (w == "cell") return FCur.D == Dest::Text ? (ParaEnd(PFE_TABLECELLEND, true), true) : true;
  if (w == "row") return FCur.D == Dest::Text ? (ParaEnd(kParaTableBits, true), true) : true;
  // Characters with names of their own; 0x0B is the line break inside a paragraph, which the
  // writer gives back as \line.
  static const std::unordered_map<std::string_view, char16_t> kChars = {
      {"tab", u'\t'},         {"line", 0x0B},          {"emdash", 0x2014},    {"endash", 0x2013},
      {"bullet", 0x2022},     {"lquote", 0x2018},      {"rquote", 0x2019},    {"ldblquote", 0x201C},
      {"rdblquote", 0x201D},  {"emspace", 0x2003},     {"enspace", 0x2002},   {"qmspace", 0x2005},
      {"zwj", 0x200D},        {"zwnj", 0x200C},        {"ltrmark", 0x200E},   {"rtlmark", 0x200F}};
  if (auto it = kChars.find(w); it != kChars.end()) return TextChar(it->second), true;
  // Text read so far must get the old format before a property changes it.
  FlushText();
  if (CharProperty(w, hasParam, p)) return true;
  if (ParaProperty(w, hasParam, p)) return true;
  return true;  // unknown words are skipped
}

bool RtfReader::ControlSymbol(char c) {
  bool wasIgnorable = FIgnorable;
  FIgnorable = false;
  // \* leaves the start of the group open, so the destination word after it still counts.
  if (c != '*') FGroupStart = false;
  switch (c) {
    case '*': FIgnorable = true; return true;
    case '\\': case '{': case '}':
      // Escaped, these are ordinary text and go through the same path, fallback count included.
      TextByte(c);
      return true;
    // These three stand for a no-break space, an optional hyphen and a no-break hyphen.
    case '~': if (FSkip > 0) --FSkip; else TextChar(0xA0); return true;
    case '-': if (FSkip > 0) --FSkip; else TextChar(0xAD); return true;
    case '_': if (FSkip > 0) --FSkip; else TextChar(0x2011); return true;
    // A backslash before a line break means \par. Of CR LF the CR is taken here and Run ignores
    // the LF.
    case '\r': case '\n': return ControlWord("par", false, 0);
    default: (void)wasIgnorable; return true;
  }
}

// Returns false at the first thing it cannot read, leaving a partial document that ReadRtf clears.
bool RtfReader::Run(bool dropFinalPar) {
  FOut.Clear();
  std::size_t n = FIn.size();
  // Leading blanks, then "{\rtf".
  while (FPos < n && (FIn[FPos] == ' ' || FIn[FPos] == '\r' || FIn[FPos] == '\n' || FIn[FPos] == '\t')) ++FPos;
  if (FIn.substr(FPos, 5) != "{\\rtf" && FIn.substr(FPos, 6) != "{\\urtf") return false;
  while (FPos < n && !FDone) {
    char c = FIn[FPos++];
    if (c == '{') {
      if (!OpenGroup()) return false;
    } else if (c == '}') {
      if (!CloseGroup()) return false;
    } else if (c == '\\') {
      // A backslash must have something after it.
      if (FPos >= n) return false;
      char d = FIn[FPos];
      if (IsLetter(d)) {
        std::size_t s = FPos;
        while (FPos < n && IsLetter(FIn[FPos]) && FPos - s < 32) ++FPos;
        std::string_view word = FIn.substr(s, FPos - s);
        bool neg = false, hasParam = false;
        long long param = 0;
        if (FPos < n && FIn[FPos] == '-') neg = true, ++FPos;
        std::size_t ds = FPos;
        while (FPos < n && FIn[FPos] >= '0' && FIn[FPos] <= '9') {
          // The cap keeps the product from overflowing however many digits follow; the sign is
          // applied afterwards, and a positive value is lowered once more to fit an int.
          param = std::min(param * 10 + (FIn[FPos] - '0'), 0x80000000LL);  // a longer number is clamped
          ++FPos;
        }
        hasParam = FPos > ds;
        if (neg && !hasParam) return false;
        param = neg ? -param : std::min(param, 0x7FFFFFFFLL);
        // One blank belongs to the word as its delimiter; a second one is text.
        if (FPos < n && FIn[FPos] == ' ') ++FPos;
        if (word == "bin") {
          // Compared with what is left of the input, so that the position cannot run past the end.
          if (!hasParam || param < 0 || std::size_t(param) > n - FPos) return false;
          if (FCur.D == Dest::Pict) {
            FlushText();
            // Binary picture data: turned into hex so that one path decodes it.
            static const char kHex[] = "0123456789abcdef";
            std::string& hex = FPicts.back().Hex;
            for (std::size_t i = 0; i < std::size_t(param); ++i) {
              unsigned char b = static_cast<unsigned char>(FIn[FPos + i]);
              hex.push_back(kHex[b >> 4]);
              hex.push_back(kHex[b & 15]);
            }
          }
          // Binary data is stepped over unparsed for other destinations too, since a brace among
          // its bytes must not count as a group.
          FPos += std::size_t(param);
          FSkip = 0;
          continue;
        }
        if (!ControlWord(word, hasParam, param)) return false;
      } else if (d == '\'') {
        // Both digits must lie inside the input.
        if (FPos + 2 >= n) return false;
        int hi = HexValue(FIn[FPos + 1]), lo = HexValue(FIn[FPos + 2]);
        if (hi < 0 || lo < 0) return false;
        FPos += 3;
        FIgnorable = false;
        TextByte(char(hi << 4 | lo));
      } else {
        ++FPos;
        if (!ControlSymbol(d)) return false;
      }
    } else if (c == '\r' || c == '\n' || c == 0) {
      // Line breaks in the file are not text.
    } else if (c == '\t') {
      // A raw tab counts as a fallback item; outside text it is dropped.
      if (FSkip > 0) --FSkip;
      else if (FCur.D == Dest::Text) TextChar(u'\t');
    } else {
      TextByte(c);
    }
  }
  if (!FDone) return false;  // the root group is not closed; what follows it is not the document's
  // Brings back the formats in force at the end of the document, which the closing brace had
  // undone.
  FCur = FFinal;
  FlushText();
  // The writer ends the last paragraph in \par as well, so "ab\par" must read as one paragraph and
  // not as one followed by an empty one. Without a final mark the current formats become those of
  // the document's end.
  if (dropFinalPar && FOut.GetLength() > 0 && FOut.CharAt(FOut.GetLength() - 1) == u'\r') {
    FOut.DropFinalParaEnd();
  } else {
    FOut.SetLastParaFormat(FCur.Pf);
    FOut.SetEndFormat(CurrentFormat());
  }
  return true;
}

}  // namespace

// Run empties `out` at its start, so its earlier content is gone on failure too; clearing it again
// removes what was read before the failure.
bool ReadRtf(std::string_view data, RichDocument& out, const RichCharFormat& base, bool dropFinalPar) {
  RtfReader r(data, out, base);
  if (r.Run(dropFinalPar)) return true;
  out.Clear();
  return false;
}

}  // namespace plat
