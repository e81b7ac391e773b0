// Character and paragraph attributes of the rich edit control.

#include "controls/RichEditAttributes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "controls/RichEdit.h"
#include "platform/system/AnsiStrings.h"
#include "platform/system/RTLConsts.h"
#include "platform/gdi/Gdi.h"
#include "platform/system/SysUtils.h"

namespace velt {

using namespace plat;

// ============================================================================
// TVeltTextAttributes

TVeltTextAttributes::TVeltTextAttributes(TVeltCustomRichEdit* ARichEdit, TRxAttributeType AttributeType)
    : RichEdit(ARichEdit), FType(AttributeType) {}

// Each read and write in this class starts from this record: zeroed, with an empty mask. The
// control applies just the fields whose bits stand in dwMask, so a setter that fills a field but
// leaves out its bit changes nothing.
void TVeltTextAttributes::InitFormat(TCharFormat2A& Format) {
  Format = TCharFormat2A();
  Format.dwMask = 0;
  // The control tells the record's layout by cbSize. The old library knows the shorter one, and
  // fields past its end then stay zero after a read.
  Format.cbSize = RichEditVersion >= 2 ? sizeof(CHARFORMAT2A) : kCharFormatASize;
}

// Without a window the record comes back zeroed and no window is created, so size reads as 0 and
// the styles as empty. After a read of the selection, dwMask names the attributes that are the
// same throughout it; GetUnderlineType, SetPitch, GetConsistentAttributes and Assign rely on that.
void TVeltTextAttributes::GetAttributes(TCharFormat2A& Format) {
  InitFormat(Format);
  if (RichEdit->HandleAllocated())
    SendMessage(RichEdit->GetHandle(), EM_GETCHARFORMAT, Scope(), reinterpret_cast<LPARAM>(&Format));
}

// Without a window the write is dropped and nothing is kept for later. The paragraph class
// differs: its SetAttributes creates the window first.
void TVeltTextAttributes::SetAttributes(TCharFormat2A& Format) {
  if (RichEdit->HandleAllocated())
    SendMessage(RichEdit->GetHandle(), EM_SETCHARFORMAT, Scope(), reinterpret_cast<LPARAM>(&Format));
}

// Works for effects whose CFM_ and CFE_ constants are the same bit. With Value false the bit
// stands in the mask but not in dwEffects, which switches the effect off instead of leaving it as
// it was.
void TVeltTextAttributes::SetEffect(DWORD Mask, bool Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = Mask;
  if (Value) f.dwEffects = Mask;
  SetAttributes(f);
}

BYTE TVeltTextAttributes::GetCharset() {
  TCharFormat2A f;
  GetAttributes(f);
  return f.bCharSet;
}

void TVeltTextAttributes::SetCharset(BYTE Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_CHARSET;
  f.bCharSet = Value;
  SetAttributes(f);
}

bool TVeltTextAttributes::GetProtected() {
  TCharFormat2A f;
  GetAttributes(f);
  return (f.dwEffects & CFE_PROTECTED) != 0;
}

void TVeltTextAttributes::SetProtected(bool Value) { SetEffect(CFM_PROTECTED, Value); }

bool TVeltTextAttributes::GetLink() {
  // The old library has no link effect, so the answer is given without asking the window.
  if (RichEditVersion < 2) return false;
  TCharFormat2A f;
  GetAttributes(f);
  return (f.dwEffects & CFE_LINK) != 0;
}

void TVeltTextAttributes::SetLink(bool Value) { SetEffect(CFM_LINK, Value); }

BYTE TVeltTextAttributes::GetRevAuthorIndex() {
  TCharFormat2A f;
  GetAttributes(f);
  return f.bRevAuthor;
}

void TVeltTextAttributes::SetRevAuthorIndex(BYTE Value) {
  // The author index lies in the part of the record that the old library does not take.
  if (RichEditVersion < 2) return;
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_REVAUTHOR;
  f.bRevAuthor = Value;
  SetAttributes(f);
}

bool TVeltTextAttributes::GetHidden() {
  if (RichEditVersion < 2) return false;
  TCharFormat2A f;
  GetAttributes(f);
  return (f.dwEffects & CFE_HIDDEN) != 0;
}

void TVeltTextAttributes::SetHidden(bool Value) { SetEffect(CFM_HIDDEN, Value); }

bool TVeltTextAttributes::GetDisabled() {
  if (RichEditVersion < 2) return false;
  TCharFormat2A f;
  GetAttributes(f);
  return (f.dwEffects & CFE_DISABLED) != 0;
}

void TVeltTextAttributes::SetDisabled(bool Value) { SetEffect(CFM_DISABLED, Value); }

TColor TVeltTextAttributes::GetColor() {
  TCharFormat2A f;
  GetAttributes(f);
  // With automatic colour on, crTextColor does not decide what is drawn, so the flag is tested
  // first.
  if (f.dwEffects & CFE_AUTOCOLOR) return clWindowText;
  return TColor(f.crTextColor);
}

void TVeltTextAttributes::SetColor(TColor Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_COLOR;
  // Both values mean automatic colour, so clDefault reads back as clWindowText. Other colours are
  // resolved to plain RGB, so a system colour does not read back as its constant and no longer
  // follows the system's settings.
  if (Value == clWindowText || Value == clDefault) f.dwEffects = CFE_AUTOCOLOR;
  else f.crTextColor = ColorToRGB(Value);
  SetAttributes(f);
}

TColor TVeltTextAttributes::GetBackColor() {
  if (RichEditVersion < 2) return clWindow;
  TCharFormat2A f;
  GetAttributes(f);
  // Mirrors SetBackColor: the automatic background stands for clWindow in both directions, and
  // clDefault also reads back as clWindow.
  if (f.dwEffects & CFE_AUTOBACKCOLOR) return clWindow;
  return TColor(f.crBackColor);
}

void TVeltTextAttributes::SetBackColor(TColor Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_BACKCOLOR;
  if (Value == clWindow || Value == clDefault) f.dwEffects = CFE_AUTOBACKCOLOR;
  else f.crBackColor = ColorToRGB(Value);
  SetAttributes(f);
}

UnicodeString TVeltTextAttributes::GetName() {
  TCharFormat2A f;
  GetAttributes(f);
  // The length is bounded by the array, so a name that fills it without a terminator is not read
  // past its end.
  return AnsiToUnicode(AnsiString(f.szFaceName, strnlen(f.szFaceName, sizeof f.szFaceName)));
}

void TVeltTextAttributes::SetName(const UnicodeString& Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_FACE;
  // Cut on a character boundary, the terminator kept.
  AnsiString a = UnicodeToAnsi(Value);
  // No terminator is copied: it is one of the zero bytes left by InitFormat, which is why the copy
  // stops at least one byte short of the array.
  std::memcpy(f.szFaceName, a.data(), AnsiCutLength(a, sizeof f.szFaceName - 1));
  SetAttributes(f);
}

TFontStyles TVeltTextAttributes::GetStyle() {
  TCharFormat2A f;
  GetAttributes(f);
  TFontStyles s;
  if (f.dwEffects & CFE_BOLD) s.Include(fsBold);
  if (f.dwEffects & CFE_ITALIC) s.Include(fsItalic);
  if (f.dwEffects & CFE_UNDERLINE) s.Include(fsUnderline);
  if (f.dwEffects & CFE_STRIKEOUT) s.Include(fsStrikeOut);
  return s;
}

void TVeltTextAttributes::SetStyle(TFontStyles Value) {
  TCharFormat2A f;
  InitFormat(f);
  // All four bits are in the mask, so a style missing from Value is cleared. Writing just fsBold
  // over italic text leaves it bold and not italic.
  f.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  if (Value.Contains(fsBold)) f.dwEffects |= CFE_BOLD;
  if (Value.Contains(fsItalic)) f.dwEffects |= CFE_ITALIC;
  if (Value.Contains(fsUnderline)) f.dwEffects |= CFE_UNDERLINE;
  if (Value.Contains(fsStrikeOut)) f.dwEffects |= CFE_STRIKEOUT;
  SetAttributes(f);
}

TUnderlineType TVeltTextAttributes::GetUnderlineType() {
  if (RichEditVersion < 2) return utNone;
  TCharFormat2A f;
  GetAttributes(f);
  // The effect bit says that there is an underline, the mask bit that its type is the same
  // throughout. A selection with mixed types therefore reads as utNone.
  if (!(f.dwEffects & CFE_UNDERLINE) || !(f.dwMask & CFM_UNDERLINETYPE)) return utNone;
  // A type beyond the enum's last member still means underlined text, so it is shown as utSolid
  // and not as none.
  return f.bUnderlineType <= utWave ? TUnderlineType(f.bUnderlineType) : utSolid;
}

void TVeltTextAttributes::SetUnderlineType(TUnderlineType Value) {
  TCharFormat2A f;
  InitFormat(f);
  // The type and the on/off effect are separate fields and are written together. With utNone the
  // effect bit stays out of dwEffects, which removes the underline.
  f.dwMask = CFM_UNDERLINETYPE | CFM_UNDERLINE;
  f.bUnderlineType = BYTE(Value);
  if (Value != utNone) f.dwEffects |= CFE_UNDERLINE;
  SetAttributes(f);
}

int TVeltTextAttributes::GetOffset() {
  TCharFormat2A f;
  GetAttributes(f);
  // The record holds twips, 20 to the point, and the division cuts toward zero: 50 twips read as 2
  // points, -30 as -1.
  return f.yOffset / 20;
}

void TVeltTextAttributes::SetOffset(int Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_OFFSET;
  f.yOffset = Value * 20;
  SetAttributes(f);
}

int TVeltTextAttributes::GetSize() {
  TCharFormat2A f;
  GetAttributes(f);
  // Half points are lost: 10.5 points are 210 twips and read as 10, so writing the result back
  // would shrink the text.
  return f.yHeight / 20;
}

void TVeltTextAttributes::SetSize(int Value) {
  TCharFormat2A f;
  InitFormat(f);
  f.dwMask = CFM_SIZE;
  f.yHeight = Value * 20;
  SetAttributes(f);
}

// Pixels from whole points, rounded by MulDiv: at 96 pixels to the inch, 12 points give 16.
int TVeltTextAttributes::GetHeight() { return MulDiv(GetSize(), RichEdit->GetScreenLogPixels(), 72); }

// Rounds to whole points, so a height may not read back as written: at 96 pixels to the inch, 14
// is 10.5 points, is stored as 11 and reads as 15.
void TVeltTextAttributes::SetHeight(int Value) { SetSize(MulDiv(Value, 72, RichEdit->GetScreenLogPixels())); }

TFontPitch TVeltTextAttributes::GetPitch() {
  TCharFormat2A f;
  GetAttributes(f);
  // The low two bits hold the pitch; the higher ones hold the font family and are masked off.
  switch (f.bPitchAndFamily & 3) {
    case 1: return fpFixed;
    case 2: return fpVariable;
    default: return fpDefault;
  }
}

void TVeltTextAttributes::SetPitch(TFontPitch Value) {
  // The pitch goes with the face: a write of the pitch alone would carry an
  // empty mask, which the control ignores.
  TCharFormat2A f;
  // A full read, not InitFormat, because the write below sends the face name too; a fresh record
  // would send an empty one.
  GetAttributes(f);
  // The bit is clear when the selection mixes faces, and also without a window. Going on with
  // mixed faces would spread one face over all the text.
  if (!(f.dwMask & CFM_FACE)) return;
  BYTE pitch = Value == fpVariable ? 2 : Value == fpFixed ? 1 : 0;
  // The family bits are kept: 0x22 with fpFixed becomes 0x21.
  f.bPitchAndFamily = BYTE((f.bPitchAndFamily & ~3) | pitch);
  // Narrows the mask from the read, so that the other attributes it returned are not written back.
  f.dwMask = CFM_FACE;
  SetAttributes(f);
}

TSubscriptStyle TVeltTextAttributes::GetSubscriptStyle() {
  if (RichEditVersion < 2) return ssNone;
  TCharFormat2A f;
  GetAttributes(f);
  if (f.dwEffects & CFE_SUBSCRIPT) return ssSubscript;
  if (f.dwEffects & CFE_SUPERSCRIPT) return ssSuperscript;
  return ssNone;
}

void TVeltTextAttributes::SetSubscriptStyle(TSubscriptStyle Value) {
  TCharFormat2A f;
  InitFormat(f);
  // Both bits are masked, so setting one style clears the other and ssNone clears both.
  f.dwMask = CFM_SUBSCRIPT | CFM_SUPERSCRIPT;
  if (Value == ssSubscript) f.dwEffects = CFE_SUBSCRIPT;
  if (Value == ssSuperscript) f.dwEffects = CFE_SUPERSCRIPT;
  SetAttributes(f);
}

// Turns the mask of a read into a set: a member is in it when its attribute has one value
// throughout the selection. The set is empty without a window and for the default format, which
// covers no range that could be mixed.
TRxConsistentAttributes TVeltTextAttributes::GetConsistentAttributes() {
  TRxConsistentAttributes r;
  if (!RichEdit->HandleAllocated() || FType == atDefaultText) return r;
  TCharFormat2A f;
  GetAttributes(f);
  struct Bit {
    DWORD Mask;
    TRxConsistentAttribute Member;
    bool V2;
  };
  // Entries with V2 set count from library version 2 on. An entry with a combined mask counts as
  // soon as one of its bits is set.
  static const Bit kBits[] = {
      {CFM_BOLD, caBold, false},        {CFM_COLOR, caColor, false},         {CFM_FACE, caFace, false},
      {CFM_ITALIC, caItalic, false},    {CFM_SIZE, caSize, false},           {CFM_STRIKEOUT, caStrikeOut, false},
      {CFM_UNDERLINE, caUnderline, false}, {CFM_PROTECTED, caProtected, false}, {CFM_OFFSET, caOffset, false},
      {CFM_HIDDEN, caHidden, false},    {CFM_LINK, caLink, true},            {CFM_BACKCOLOR, caBackColor, true},
      {CFM_DISABLED, caDisabled, true}, {CFM_WEIGHT, caWeight, true},        {CFM_SUBSCRIPT | CFM_SUPERSCRIPT, caSubscript, true},
      {CFM_REVAUTHOR, caRevAuthor, true}};
  for (const Bit& b : kBits)
    if ((f.dwMask & b.Mask) && (!b.V2 || RichEditVersion >= 2)) r.Include(b.Member);
  return r;
}

// Sends the whole font in one message. The four style bits are all in the mask, so styles the font
// lacks are cleared from the text.
void TVeltTextAttributes::AssignFont(TFont* Font) {
  TCharFormat2A f;
  InitFormat(f);
  TFontPitch pitch = Font->GetPitch();
  f.bPitchAndFamily = pitch == fpVariable ? 2 : pitch == fpFixed ? 1 : 0;
  f.dwMask = CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
  // Twips, saturated: a font's size is any integer.
  f.yHeight = static_cast<LONG>(std::clamp<long long>(Font->GetSize() * 20LL, INT32_MIN, INT32_MAX));
  TFontStyles s = Font->GetStyle();
  if (s.Contains(fsBold)) f.dwEffects |= CFE_BOLD;
  if (s.Contains(fsItalic)) f.dwEffects |= CFE_ITALIC;
  if (s.Contains(fsUnderline)) f.dwEffects |= CFE_UNDERLINE;
  if (s.Contains(fsStrikeOut)) f.dwEffects |= CFE_STRIKEOUT;
  AnsiString face = UnicodeToAnsi(Font->GetName());
  std::memcpy(f.szFaceName, face.data(), AnsiCutLength(face, sizeof f.szFaceName - 1));
  TColor c = Font->GetColor();
  if (c == clWindowText || c == clDefault) f.dwEffects |= CFE_AUTOCOLOR;
  else f.crTextColor = ColorToRGB(c);
  f.dwMask |= CFM_CHARSET;
  f.bCharSet = Font->GetCharset();
  LOGFONTW lf;
  // The style set knows just bold or not bold; the numeric weight comes from the logical font
  // behind the handle. If that query fails, the weight stays out of the mask and bold alone
  // decides.
  if (GetObjectW(Font->GetHandle(), sizeof lf, &lf)) {
    f.dwMask |= CFM_WEIGHT;
    f.wWeight = WORD(lf.lfWeight);
  }
  SetAttributes(f);
}

void TVeltTextAttributes::Assign(TPersistent* Source) {
  if (auto* font = dynamic_cast<TFont*>(Source)) return AssignFont(font);
  if (auto* other = dynamic_cast<TVeltTextAttributes*>(Source)) {
    // One record: the source's format as its window reports it, mask and all.
    TCharFormat2A f;
    // Attributes that are mixed in the source are missing from the mask and so stay as they are in
    // the target. A source without a window gives an empty mask, and nothing changes.
    other->GetAttributes(f);
    SetAttributes(f);
    return;
  }
  TPersistent::Assign(Source);
}

// The reverse of AssignFont, but each getter asks the window anew, and fractions of a point are
// lost through GetSize.
void TVeltTextAttributes::AssignTo(TPersistent* Dest) {
  if (auto* font = dynamic_cast<TFont*>(Dest)) {
    font->SetColor(GetColor());
    font->SetName(GetName());
    font->SetCharset(GetCharset());
    font->SetStyle(GetStyle());
    font->SetSize(GetSize());
    font->SetPitch(GetPitch());
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ============================================================================
// TVeltParaAttributes

TVeltParaAttributes::TVeltParaAttributes(TVeltCustomRichEdit* ARichEdit) : RichEdit(ARichEdit) {}

// The paragraph counterpart of InitFormat: a zeroed record, an empty mask and the size that the
// library version takes.
void TVeltParaAttributes::InitPara(TParaFormat2& Paragraph) {
  Paragraph = TParaFormat2();
  Paragraph.cbSize = RichEditVersion >= 2 ? sizeof(PARAFORMAT2) : kParaFormatSize;
}

// With several paragraphs selected, the values are those of the first one, and dwMask names the
// attributes that all of them share. Without a window the record stays zeroed.
void TVeltParaAttributes::GetAttributes(TParaFormat2& Paragraph) {
  InitPara(Paragraph);
  if (RichEdit->HandleAllocated())
    SendMessage(RichEdit->GetHandle(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&Paragraph));
}

void TVeltParaAttributes::SetAttributes(TParaFormat2& Paragraph) {
  // The platform's controls read left to right only, so left and right
  // alignment are never swapped for right-to-left reading here.
  RichEdit->HandleNeeded();
  SendMessage(RichEdit->GetHandle(), EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&Paragraph));
}

TParaAlignment TVeltParaAttributes::GetAlignment() {
  TParaFormat2 p;
  GetAttributes(p);
  // The platform counts alignments from 1, the enum from 0: 3 in the record is member 2. The 0 of
  // an empty record falls outside the range and reads as left.
  return p.wAlignment >= 1 && p.wAlignment <= 4 ? TParaAlignment(p.wAlignment - 1) : paLeftJustify;
}

void TVeltParaAttributes::SetAlignment(TParaAlignment Value) {
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = PFM_ALIGNMENT;
  p.wAlignment = WORD(Value + 1);
  SetAttributes(p);
}

TRxNumbering TVeltParaAttributes::GetNumbering() {
  TParaFormat2 p;
  GetAttributes(p);
  // The old library knows bullets alone, so whatever non-zero value it reports is one.
  if (RichEditVersion == 1 && p.wNumbering) return nsBullet;
  return p.wNumbering <= nsUpCaseRoman ? TRxNumbering(p.wNumbering) : nsNone;
}

void TVeltParaAttributes::SetNumbering(TRxNumbering Value) {
  if (RichEditVersion == 1 && Value != nsNone) Value = nsBullet;
  // Numbering also moves the left indent, to make room for the number or bullet. An indent of 4 is
  // raised to 10, one of 25 is kept, and nsNone resets it to 0 whatever it was before.
  if (Value == nsNone) SetLeftIndent(0);
  else if (GetLeftIndent() < 10) SetLeftIndent(10);
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = PFM_NUMBERING;
  p.wNumbering = WORD(Value);
  SetAttributes(p);
}

TRxNumberingStyle TVeltParaAttributes::GetNumberingStyle() {
  if (RichEditVersion < 2) return nsSimple;
  TParaFormat2 p;
  GetAttributes(p);
  int v = p.wNumberingStyle & 0xFF;
  return v <= nsSimple ? TRxNumberingStyle(v) : nsSimple;
}

void TVeltParaAttributes::SetNumberingStyle(TRxNumberingStyle Value) {
  if (RichEditVersion < 2) return;
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = PFM_NUMBERINGSTYLE;
  p.wNumberingStyle = WORD(Value);
  SetAttributes(p);
}

int TVeltParaAttributes::GetNumberingTab() {
  TParaFormat2 p;
  GetAttributes(p);
  return p.wNumberingTab / 20;
}

void TVeltParaAttributes::SetNumberingTab(int Value) {
  if (RichEditVersion < 2) return;
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = PFM_NUMBERINGTAB;
  // The field is 16 bits wide, so the largest tab that fits is 3276 points, or 65520 twips.
  p.wNumberingTab = WORD(Value * 20);
  SetAttributes(p);
}

// Every twips field reads back what it wrote: points x 20 in, / 20 out.
int TVeltParaAttributes::GetTwips(LONG TParaFormat2::*Field) {
  TParaFormat2 p;
  GetAttributes(p);
  return p.*Field / 20;
}

// Shared writer for the LONG fields measured in twips; Mask must be the bit that belongs to Field.
// FromVersion2 marks fields that the old library's shorter record lacks, and their writes are
// skipped there.
void TVeltParaAttributes::SetTwips(DWORD Mask, LONG TParaFormat2::*Field, int Points, bool FromVersion2) {
  if (FromVersion2 && RichEditVersion < 2) return;
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = Mask;
  p.*Field = Points * 20;
  SetAttributes(p);
}

int TVeltParaAttributes::GetFirstIndent() { return GetTwips(&TParaFormat2::dxStartIndent); }
void TVeltParaAttributes::SetFirstIndent(int Value) { SetTwips(PFM_STARTINDENT, &TParaFormat2::dxStartIndent, Value, false); }
int TVeltParaAttributes::GetLeftIndent() { return GetTwips(&TParaFormat2::dxOffset); }
// dxOffset shifts the later lines of a paragraph relative to its first line. With a first indent
// of 10 and a left indent of 20, the later lines start at 30.
void TVeltParaAttributes::SetLeftIndent(int Value) { SetTwips(PFM_OFFSET, &TParaFormat2::dxOffset, Value, false); }
int TVeltParaAttributes::GetRightIndent() { return GetTwips(&TParaFormat2::dxRightIndent); }
void TVeltParaAttributes::SetRightIndent(int Value) { SetTwips(PFM_RIGHTINDENT, &TParaFormat2::dxRightIndent, Value, false); }
int TVeltParaAttributes::GetSpaceBefore() { return GetTwips(&TParaFormat2::dySpaceBefore); }
void TVeltParaAttributes::SetSpaceBefore(int Value) { SetTwips(PFM_SPACEBEFORE, &TParaFormat2::dySpaceBefore, Value, true); }
int TVeltParaAttributes::GetSpaceAfter() { return GetTwips(&TParaFormat2::dySpaceAfter); }
void TVeltParaAttributes::SetSpaceAfter(int Value) { SetTwips(PFM_SPACEAFTER, &TParaFormat2::dySpaceAfter, Value, true); }
int TVeltParaAttributes::GetLineSpacing() { return GetTwips(&TParaFormat2::dyLineSpacing); }

void TVeltParaAttributes::SetLineSpacing(int Value) {
  if (RichEditVersion < 2) return;
  TParaFormat2 p;
  // Spacing and its rule share the PFM_LINESPACING bit, so both are written together. Reading
  // first keeps the current rule, which a fresh record would reset to 0.
  GetAttributes(p);
  p.dwMask = PFM_LINESPACING;
  p.dyLineSpacing = Value * 20;
  SetAttributes(p);
}

TLineSpacingRule TVeltParaAttributes::GetLineSpacingRule() {
  TParaFormat2 p;
  GetAttributes(p);
  return p.bLineSpacingRule <= lsMultiple ? TLineSpacingRule(p.bLineSpacingRule) : lsSingle;
}

void TVeltParaAttributes::SetLineSpacingRule(TLineSpacingRule Value) {
  if (RichEditVersion < 2) return;
  TParaFormat2 p;
  // As in SetLineSpacing, but here the read preserves the spacing value while the rule changes.
  GetAttributes(p);
  p.dwMask = PFM_LINESPACING;
  p.bLineSpacingRule = BYTE(Value);
  SetAttributes(p);
}

THeadingStyle TVeltParaAttributes::GetHeadingStyle() {
  // Styles are handled from version 3 on; older ones report 0.
  if (RichEditVersion < 3) return 0;
  TParaFormat2 p;
  GetAttributes(p);
  return p.sStyle;
}

void TVeltParaAttributes::SetHeadingStyle(THeadingStyle Value) {
  if (RichEditVersion < 3) return;
  TParaFormat2 p;
  InitPara(p);
  p.dwMask = PFM_STYLE;
  p.sStyle = Value;
  SetAttributes(p);
}

int TVeltParaAttributes::GetTab(int Index) {
  // Checked before the read, since the index goes straight into the record's fixed array.
  if (Index < 0 || Index >= MAX_TAB_STOPS) throw EListError(Format(SListIndexError, {Index}));
  TParaFormat2 p;
  GetAttributes(p);
  return p.rgxTabs[Index] / 20;
}

void TVeltParaAttributes::SetTab(int Index, int Value) {
  if (Index < 0 || Index >= MAX_TAB_STOPS) throw EListError(Format(SListIndexError, {Index}));
  TParaFormat2 p;
  // The tab stops travel as one array with its count, so the present ones are read first and sent
  // back with the change; a fresh record would wipe the others.
  GetAttributes(p);
  p.rgxTabs[Index] = Value * 20;
  p.dwMask = PFM_TABSTOPS;
  // The count takes in the tab just written.
  if (p.cTabCount < Index + 1) p.cTabCount = SHORT(Index + 1);
  SetAttributes(p);
}

int TVeltParaAttributes::GetTabCount() {
  TParaFormat2 p;
  GetAttributes(p);
  return p.cTabCount;
}

void TVeltParaAttributes::SetTabCount(int Value) {
  TParaFormat2 p;
  // Reads first so that the positions of the remaining tabs are sent back with the new count.
  GetAttributes(p);
  p.dwMask = PFM_TABSTOPS;
  p.cTabCount = SHORT(Value);
  SetAttributes(p);
}

TParaTableStyle TVeltParaAttributes::GetTableStyle() {
  if (RichEditVersion < 2) return tsNone;
  TParaFormat2 p;
  GetAttributes(p);
  // The top two bits are read as one value: both together mark a row, so they must be compared as
  // a pair and not tested one by one.
  switch (p.wEffects & 0xC000) {
    case 0xC000: return tsTableRow;
    case 0x8000: return tsTableCellEnd;
    case 0x4000: return tsTableCell;
    default: return tsNone;
  }
}

void TVeltParaAttributes::SetTableStyle(TParaTableStyle Value) {
  if (RichEditVersion < 2) return;
  TParaFormat2 p;
  InitPara(p);
  // The mask bits for paragraph effects sit 16 places above their wEffects bits: 0xC000 shifted up
  // gives this value. Both are masked, so the old style is cleared.
  p.dwMask = 0xC0000000;
  // Indexed by the enum's value, so the order here must follow the order of TParaTableStyle.
  static const WORD kBits[] = {0, 0xC000, 0x8000, 0x4000};
  p.wEffects = kBits[Value];
  SetAttributes(p);
}

void TVeltParaAttributes::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TVeltParaAttributes*>(Source)) {
    TParaFormat2 p;
    // The mask from the read is passed on, so attributes that differ among the source's paragraphs
    // are left alone in the target. A source without a window gives an empty mask, yet the write
    // still creates the target's window.
    other->GetAttributes(p);
    SetAttributes(p);
    return;
  }
  TPersistent::Assign(Source);
}

}  // namespace velt
