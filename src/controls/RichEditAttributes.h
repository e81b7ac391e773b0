#pragma once
// Character and paragraph attributes of a rich edit: every property read
// asks the window for the current format, every write sends a record whose
// mask holds only that property's bits. Without a window reads give a zeroed
// record and writes are lost.

#include "platform/classes/Classes.h"
#include "platform/graphics/Graphics.h"
#include "platform/richedit/RichEditApi.h"

namespace velt {

using plat::TColor;
using plat::TFontStyles;
using plat::TFontPitch;
using plat::UnicodeString;

class TVeltCustomRichEdit;

enum TRxAttributeType { atDefaultText, atSelected, atWord };
enum TRxConsistentAttribute {
  caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected, caOffset, caHidden, caLink,
  caBackColor, caDisabled, caWeight, caSubscript, caRevAuthor
};
using TRxConsistentAttributes = plat::Set<TRxConsistentAttribute>;
enum TSubscriptStyle { ssNone, ssSubscript, ssSuperscript };
enum TUnderlineType { utNone, utSolid, utWord, utDouble, utDotted, utWave };
enum TRxNumbering { nsNone, nsBullet, nsArabicNumbers, nsLoCaseLetter, nsUpCaseLetter, nsLoCaseRoman, nsUpCaseRoman };
enum TRxNumberingStyle { nsParenthesis, nsPeriod, nsEnclosed, nsSimple };
enum TParaAlignment { paLeftJustify, paRightJustify, paCenter, paJustify };
enum TLineSpacingRule { lsSingle, lsOneAndHalf, lsDouble, lsSpecifiedOrMore, lsSpecified, lsMultiple };
enum TParaTableStyle { tsNone, tsTableRow, tsTableCellEnd, tsTableCell };
using THeadingStyle = plat::SHORT;

// The character record in its ANSI layout, and the paragraph record.
using TCharFormat2A = plat::CHARFORMAT2A;
using TParaFormat2 = plat::PARAFORMAT2;

class TVeltTextAttributes : public plat::TPersistent {
 public:
  TVeltTextAttributes(TVeltCustomRichEdit* RichEdit, TRxAttributeType AttributeType);
  void Assign(plat::TPersistent* Source) override;

  plat::BYTE GetCharset();
  void SetCharset(plat::BYTE Value);
  bool GetProtected();
  void SetProtected(bool Value);
  bool GetLink();
  void SetLink(bool Value);
  plat::BYTE GetRevAuthorIndex();
  void SetRevAuthorIndex(plat::BYTE Value);
  bool GetHidden();
  void SetHidden(bool Value);
  bool GetDisabled();
  void SetDisabled(bool Value);
  TColor GetColor();
  void SetColor(TColor Value);
  TColor GetBackColor();
  void SetBackColor(TColor Value);
  // For a range of mixed faces the name starts with "?".
  UnicodeString GetName();
  void SetName(const UnicodeString& Value);
  TFontStyles GetStyle();
  void SetStyle(TFontStyles Value);
  TUnderlineType GetUnderlineType();
  void SetUnderlineType(TUnderlineType Value);
  int GetOffset();
  void SetOffset(int Value);
  int GetSize();
  void SetSize(int Value);
  int GetHeight();
  void SetHeight(int Value);
  TFontPitch GetPitch();
  void SetPitch(TFontPitch Value);
  TSubscriptStyle GetSubscriptStyle();
  void SetSubscriptStyle(TSubscriptStyle Value);
  TRxConsistentAttributes GetConsistentAttributes();
  TRxAttributeType GetAttributeType() const { return FType; }

  // The format as the window reports it (mask included).
  void GetAttributes(TCharFormat2A& Format);
  void SetAttributes(TCharFormat2A& Format);
  void AssignFont(plat::TFont* Font);
  void AssignTo(plat::TPersistent* Dest) override;

 private:
  void InitFormat(TCharFormat2A& Format);
  plat::WPARAM Scope() const { return FType == atDefaultText ? 0 : FType == atSelected ? 1 : 3; }
  void SetEffect(plat::DWORD Mask, bool Value);
  TVeltCustomRichEdit* RichEdit;
  TRxAttributeType FType;
};

class TVeltParaAttributes : public plat::TPersistent {
 public:
  explicit TVeltParaAttributes(TVeltCustomRichEdit* RichEdit);
  void Assign(plat::TPersistent* Source) override;

  TParaAlignment GetAlignment();
  void SetAlignment(TParaAlignment Value);
  TRxNumbering GetNumbering();
  void SetNumbering(TRxNumbering Value);
  TRxNumberingStyle GetNumberingStyle();
  void SetNumberingStyle(TRxNumberingStyle Value);
  int GetNumberingTab();
  void SetNumberingTab(int Value);
  // Indents and spacing in points (twips / 20 when read, x 20 when written).
  int GetFirstIndent();
  void SetFirstIndent(int Value);
  int GetLeftIndent();
  void SetLeftIndent(int Value);
  int GetRightIndent();
  void SetRightIndent(int Value);
  int GetSpaceBefore();
  void SetSpaceBefore(int Value);
  int GetSpaceAfter();
  void SetSpaceAfter(int Value);
  int GetLineSpacing();
  void SetLineSpacing(int Value);
  TLineSpacingRule GetLineSpacingRule();
  void SetLineSpacingRule(TLineSpacingRule Value);
  THeadingStyle GetHeadingStyle();
  void SetHeadingStyle(THeadingStyle Value);
  // Index 0 to 31, else the list-index error.
  int GetTab(int Index);
  void SetTab(int Index, int Value);
  int GetTabCount();
  void SetTabCount(int Value);
  TParaTableStyle GetTableStyle();
  void SetTableStyle(TParaTableStyle Value);

  void GetAttributes(TParaFormat2& Paragraph);
  void SetAttributes(TParaFormat2& Paragraph);

 private:
  void InitPara(TParaFormat2& Paragraph);
  void SetTwips(plat::DWORD Mask, plat::LONG TParaFormat2::*Field, int Points, bool FromVersion2);
  int GetTwips(plat::LONG TParaFormat2::*Field);
  TVeltCustomRichEdit* RichEdit;
};

}  // namespace velt
