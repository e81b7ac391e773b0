// The column record: golden bytes, round trips, older records and malformed
// input.

#include <functional>
#include <sstream>

#include "grid/GridFixture.h"
#include "grid/RecordBytes.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using velt::testing::GridFixture;
using velt::testing::RecordBytes;
using velt::testing::StreamBytes;
using velt::testing::StreamVersionScope;

namespace {

// Puts a column's settings into one string, so that two columns, or one before and after a failed
// load, compare in a single check. A setting missing here can be lost without the round-trip or
// damage tests noticing, so a new record field needs an entry too. The picture appears by its
// width and height only, not by its pixels.
std::string Describe(TVeltColumn* C) {
  std::ostringstream O;
  // 65001 is the UTF-8 code page, which keeps the Chinese captions and hints intact in a
  // std::string whatever the system's own code page is.
  auto U = [](const plat::UnicodeString& S) { return plat::UnicodeToAnsi(S, 65001); };
  TVeltColumnTitle* T = C->GetTitle();
  plat::TFont* F = T->GetFont();
  O << "TA=" << T->GetAlignment() << " Cap=" << U(T->GetCaption()) << " TC=" << T->GetColor()
    << " TF=" << U(F->GetName()) << "/" << F->GetSize() << "/" << int(F->GetCharset()) << "/" << F->GetColor() << "/"
    << F->GetStyle().Contains(plat::fsBold) << F->GetStyle().Contains(plat::fsItalic)
    << F->GetStyle().Contains(plat::fsUnderline) << F->GetStyle().Contains(plat::fsStrikeOut)
    << " RO=" << C->GetReadOnly() << " HA=" << C->GetHorAlignment() << " VA=" << int(C->GetVerAlignment())
    << " Back=" << C->GetBackColor() << " Fix=" << C->GetFixCell() << " Wrap=" << C->GetWordWrap()
    << " Mask=" << U(C->GetMask()) << " AutoH=" << C->GetAutoHeight() << " Type=" << int(C->GetCellType())
    << " Items=" << U(C->GetItems()->GetText()) << " Pic=" << C->GetGraphic()->GetWidth() << "x"
    << C->GetGraphic()->GetHeight() << " Bias=" << C->GetBiasColor() << " VT=" << int(C->GetValueType())
    << " Dig=" << C->GetDigits() << " Th=" << C->GetThousandSeparators() << " Pw=" << int(C->GetPasswordChar())
    << " Max=" << C->GetMaxLength() << " DI=" << C->GetDirectInput() << " Tile=" << C->GetTileGraphic()
    << " Str=" << C->GetStretch() << C->GetStretchFine() << " Vert=" << C->GetVerticalText()
    << " BD=" << int(C->GetBiasDirection()) << " BW=" << C->GetBiasWidth() << " BS=" << C->GetBiasStyle()
    << " TC=" << C->GetTransparentColor() << " Tr=" << C->GetTransparent() << " CIH=" << C->GetComboItemHeight()
    << " GA=" << C->GetGraphicHorAlign() << int(C->GetGraphicVerAlign()) << " TM=" << C->GetTextLMargin() << ","
    << C->GetTextTMargin() << "," << C->GetTextRMargin() << "," << C->GetTextBMargin()
    << " GM=" << C->GetGraphicLMargin() << "," << C->GetGraphicTMargin() << "," << C->GetGraphicRMargin() << ","
    << C->GetGraphicBMargin() << " Img=" << C->GetImageIndex() << " Cur=" << C->GetCursor()
    << " Hint=" << U(C->GetHint()) << " Inc=" << C->GetIncrement() << " Brush=" << C->GetBrushStyle()
    << " W=" << C->GetWidth() << " Vis=" << C->GetVisible() << " Tot=" << C->TotalWidth << " Clone=" << C->CloneWidth
    << " FT=" << int(C->FilterType) << " CF=" << int(C->CustomFilter.Condition1) << U(C->CustomFilter.Value1)
    << C->CustomFilter.And2 << int(C->CustomFilter.Condition2) << U(C->CustomFilter.Value2) << C->CustomFilter.IsNumber
    << " T10=" << C->Top10Filter.MaxTop << C->Top10Filter.Value << C->Top10Filter.Item
    << " Field=" << U(C->GetFieldName()) << " Grp=" << C->GetColGrouped() << C->GetGroupedASC() << " Tag=" << U(C->GetTag())
    << " Form=" << int(C->GetFormulaType()) << " VC=" << U(C->GetValueChecked()) << " VU=" << U(C->GetValueUnChecked())
    << " TZ=" << C->GetTrimZero() << " Name=" << U(C->GetName()) << " Ang=" << C->GetFontAngle()
    << " Shr=" << C->GetShrinkToFit() << " Pr=" << C->GetPrintable() << C->GetPrintCurrencyLine()
    << " VTS=" << C->GetVerticalTextSpace() << " Phy=" << C->GetPhyWidth() << " SCL=" << C->GetShowCurrencyLine()
    << " DDC=" << C->GetDropDownCount() << " CC=" << int(C->GetCharCase());
  return O.str();
}

// A column with every record field away from its default; the grid is
// assigning, so the values go straight in. Its grid is grouped ascending
// by its first two columns first: the grouping marks are set the way a user
// sets them.
void DressColumn(TVeltColumn* C) {
  TCustomVeltGrid* G = C->GetGrid();
  G->SetRows(3);
  for (int R = 0; R < 3; ++R)
    for (int Col = 0; Col < 2; ++Col) G->Cells(R, Col)->SetText(plat::IntToStr(R + Col));
  // Groups by columns 0 and 1, so the column passed in has to be one of these two; another would
  // not carry the marks that the next line asserts. The rows and their texts must be there before
  // the call.
  G->Group(u"0:ASC;1:ASC", -1, true);
  // In a helper, a failed ASSERT leaves only this function. The calling test goes on with a column
  // that is not fully dressed, so the first failure reported is the one to look at.
  ASSERT_TRUE(C->GetColGrouped() && C->GetGroupedASC());
  TVeltColumnTitle* T = C->GetTitle();
  T->SetAlignment(plat::taRightJustify);
  T->SetCaption(u"金额");
  T->SetColor(plat::clYellow);
  // This name is picked for the reader's sake: loading turns it into Arial, and the round-trip
  // test expects just that difference.
  T->GetFont()->SetName(u"MS Sans Serif");
  T->GetFont()->SetSize(11);
  T->GetFont()->SetStyle(plat::TFontStyles{plat::fsItalic});
  C->SetReadOnly(true);
  C->SetHorAlignment(plat::taCenter);
  C->SetVerAlignment(vtaBottom);
  C->SetBackColor(plat::clAqua);
  C->SetFixCell(true);
  C->SetWordWrap(true);
  C->SetMask(u"00");
  C->SetAutoHeight(true);
  C->GetItems()->SetText(u"a\r\nb\r\n");
  // The size 4 by 3 is what Describe prints for the picture, as Pic=4x3, so a bitmap without drawn
  // content is enough to tell it from an empty picture.
  plat::TBitmap B;
  B.SetWidth(4);
  B.SetHeight(3);
  C->GetGraphic()->SetGraphic(&B);
  C->SetBiasColor(plat::clRed);
  C->SetValueType(vtCurrency);
  C->SetDigits(3);
  C->SetThousandSeparators(false);
  C->SetPasswordChar('*');
  C->SetMaxLength(9);
  C->SetDirectInput(false);
  C->SetTileGraphic(true);
  C->SetStretch(true);
  C->SetStretchFine(true);
  C->SetVerticalText(true);
  C->SetBiasDirection(bdUp);
  C->SetBiasWidth(3);
  C->SetBiasStyle(plat::psDot);
  C->SetTransparentColor(plat::clLime);
  C->SetTransparent(true);
  C->SetComboItemHeight(17);
  C->SetGraphicHorAlign(plat::taLeftJustify);
  C->SetGraphicVerAlign(vtaTop);
  C->SetTextLMargin(1), C->SetTextTMargin(5), C->SetTextRMargin(6), C->SetTextBMargin(7);
  C->SetGraphicLMargin(8), C->SetGraphicTMargin(9), C->SetGraphicRMargin(10), C->SetGraphicBMargin(11);
  C->SetImageIndex(2);
  C->SetCursor(-3);
  C->SetHint(u"列");
  C->SetIncrement(0.5);
  C->SetBrushStyle(plat::bsBDiagonal);
  C->TotalWidth = 321;
  C->CloneWidth = 45;
  C->FilterType = ftCustom;
  C->SetCustomFilter(fcBeginsWith, u"ab", false, fcContains, u"z", true);
  C->SetTop10Filter(false, 25, false);
  C->SetFieldName(u"PRICE");
  C->SetTag(u"t1");
  C->SetFormulaType(ftSum);
  C->SetValueChecked(u"是");
  C->SetValueUnChecked(u"否");
  C->SetTrimZero(true);
  C->SetName(u"Price");
  C->SetFontAngle(45);
  C->SetShrinkToFit(true);
  C->SetPrintable(false);
  C->SetPrintCurrencyLine(false);
  C->SetVerticalTextSpace(5);
  C->SetShowCurrencyLine(false);
  C->SetDropDownCount(12);
  C->SetCharCase(ecLowerCase);
}

// Adds a second grid on the same form, so that records saved from Grid are loaded into columns
// that never had those settings. Loading back into the source could not show a field that was
// skipped.
class ColumnRecordTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Other = new TVeltGrid(Form);
    Other->SetParent(Form);
  }
  TVeltGrid* Other = nullptr;
};

}  // namespace

TEST_F(ColumnRecordTest, AColumnWithEverySettingReadsBackEqual) {
  // The window has to be there before SetWidth(88) below, since a column ignores a width while its
  // grid has none.
  Show();
  TVeltColumn* Source = Grid->Columns(1);
  DressColumn(Source);
  Source->SetWidth(88);
  Source->SetVisible(true);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  // Four marker bytes directly after the record. Reading them back at the end shows that the load
  // consumed the record exactly, neither a byte more nor less.
  S.WriteBuffer("next", 4);
  S.SetPosition(0);

  TVeltColumn* Target = Other->Columns(1);
  // With this flag set the record is read as part of a document load. It is cleared before the
  // comparison.
  Other->SetAssigning(true);
  Target->LoadFromStream(&S);
  Other->SetAssigning(false);
  std::string Want = Describe(Source);
  // Finds the first match, which is the title font because Describe prints the title first. The
  // assertion guards the replace, which would throw on npos; 13 is the length of the old name.
  std::string::size_type At = Want.find("MS Sans Serif");
  ASSERT_NE(At, std::string::npos);
  Want.replace(At, 13, "Arial");
  EXPECT_EQ(Describe(Target), Want) << "the same settings, the old title font renamed";
  char Next[4];
  S.ReadBuffer(Next, 4);
  EXPECT_EQ(std::string(Next, 4), "next") << "the stream stands after the record";
}

// The record of a fresh column with the caption "A", written by hand.
TEST_F(ColumnRecordTest, AFreshColumnWritesTheGoldenBytes) {
  TVeltColumn* C = Grid->Columns(0);
  C->GetTitle()->SetCaption(u"A");
  // The body is built apart from the record because the length that comes first is known only once
  // the body is complete.
  RecordBytes Body;
  // The leading numbers in the notes are field positions in the record, with the length as field
  // 1. Texts are a count followed by their characters, so an empty one is a bare 32-bit zero.
  // Adding, moving or resizing a field breaks this chain, and also the byte offsets used by the
  // damage cases further down.
  Body.Raw("_Col")                                // 2 tag
      .U8(plat::taCenter)                         // 3 title alignment
      .Text(u"A")                                 // 4 caption
      .I32(plat::clBtnFace)                       // 5 title colour
      .I32(6).Raw("Tahoma")                       // 6 font item: name,
      .I32(8).U8(1).I32(plat::clWindowText)       //   size, charset, colour,
      .U8(0).U8(0).U8(0).U8(0)                    //   style
      .U8(0)                                      // 7 ReadOnly
      .U8(plat::taLeftJustify).U8(vtaCenter)      // 8-9 alignments
      .I32(plat::clWhite)                         // 10 BackColor
      .U8(0).U8(0)                                // 11-12 FixCell, WordWrap
      .I32(0)                                     // 13 Mask
      .U8(0)                                      // 14 AutoHeight
      .U8(ctEdit)                                 // 15 CellType
      .I32(0)                                     // 16 Items
      .I32(0)                                     // 17 picture: none
      .I32(0)                                     // 18 BiasColor
      .U8(vtString).I32(2).U8(1).U8(0).I32(0)     // 19-23 ValueType, Digits, ThousandSeparators, PasswordChar, MaxLength
      .U8(1).U8(0).U8(0).U8(0).U8(0)              // 24-28 DirectInput, TileGraphic, Stretch, StretchFine, VerticalText
      .U8(bdDown).I32(1).U8(plat::psSolid)        // 29-31 bias direction, width, style
      .I32(0).U8(0)                               // 32-33 TransparentColor, Transparent
      .I32(13)                                    // 34 ComboItemHeight
      .U8(plat::taCenter).U8(vtaCenter)           // 35-36 picture alignments
      .I32(3).I32(2).I32(4).I32(2)                // 37-40 text margins
      .I32(4).I32(2).I32(4).I32(2)                // 41-44 picture margins
      .I32(-1)                                    // 45 ImageIndex
      .I16(0).I16(0)                              // 46 Cursor, two zero bytes
      .I32(0)                                     // 47 Hint
      .Ext(1.0)                                   // 48 Increment
      .U8(plat::bsSolid)                          // 49 BrushStyle
      .I32(60).U8(1)                              // 50-51 Width, Visible
      .I32(60).I32(60)                            // 52-53 TotalWidth, CloneWidth
      .I32(ftAll)                                 // 54 FilterType
      .I32(fcNone).I32(0).U8(1).I32(fcNone).I32(0).U8(0)  // 55-60 custom filter
      .U8(1).I32(10).U8(1)                        // 61-63 top-ten filter
      .I32(0)                                     // 64 FieldName
      .U8(0).U8(0)                                // 65-66 ColGrouped, GroupedASC
      .I32(0)                                     // 67 Tag
      .U8(ftNone)                                 // 68 FormulaType
      .I32(0).I32(0)                              // 69-70 ValueChecked, ValueUnChecked
      .U8(0)                                      // 71 TrimZero
      .I32(0)                                     // 72 Name
      .I32(0)                                     // 73 FontAngle
      .U8(0).U8(1).U8(1)                          // 74-76 ShrinkToFit, Printable, PrintCurrencyLine
      .I32(3)                                     // 77 VerticalTextSpace
      .Dbl(60.0)                                  // 78 PhyWidth
      .U8(1).I32(7).U8(ecNormal);                 // 79-81 ShowCurrencyLine, DropDownCount, CharCase
  RecordBytes Record;
  // The length covers the body from the tag on and leaves out its own four bytes.
  Record.I32(static_cast<long long>(Body.Size()));  // 1 length
  Record.Bytes.insert(Record.Bytes.end(), Body.Bytes.begin(), Body.Bytes.end());
  plat::TMemoryStream S;
  C->SaveToStream(&S);
  EXPECT_EQ(StreamBytes(S), Record.Bytes);
}

// The body of an older record: everything up to CloneWidth, with the given
// tag and caption bytes.
RecordBytes OldBody(const char* Tag, const RecordBytes& Caption) {
  RecordBytes B;
  // The caption comes in as finished bytes because its encoding depends on the document version:
  // the callers pass either ANSI or UTF-16 text.
  B.Raw(Tag).U8(plat::taLeftJustify);
  B.Bytes.insert(B.Bytes.end(), Caption.Bytes.begin(), Caption.Bytes.end());
  B.I32(plat::clRed).I32(5).Raw("Arial").I32(9).U8(0).I32(0).Zeros(4);
  // The first byte is ReadOnly, set to 1 so that the version test has a value to find that differs
  // from a fresh column's.
  B.U8(1).U8(0).U8(0).I32(plat::clWhite).U8(0).U8(0).I32(0).U8(0).U8(ctEdit).I32(0).I32(0);
  // Zeros(5) stands for five one-byte fields in a row: TileGraphic, Stretch, StretchFine,
  // VerticalText and the bias direction. The 32-bit 1 after them is the bias width.
  B.I32(0).U8(vtString).I32(2).U8(1).U8(0).I32(0).U8(1).Zeros(5).I32(1).U8(0).I32(0).U8(0).I32(13);
  // Zeros(32) covers the eight margins of four bytes each, and Zeros(4) the cursor with its two
  // padding bytes. Width is 70, unlike the default 60, so a load that skipped it would be noticed.
  B.U8(0).U8(0).Zeros(32).I32(-1).Zeros(4).I32(0).Ext(1).U8(0).I32(70).U8(1).I32(0).I32(70);
  return B;
}

// Puts the length in front of a body, again without counting the length's own four bytes, so the
// result can be loaded like a saved record.
RecordBytes Framed(const RecordBytes& Body) {
  RecordBytes R;
  R.I32(static_cast<long long>(Body.Size()));
  R.Bytes.insert(R.Bytes.end(), Body.Bytes.begin(), Body.Bytes.end());
  return R;
}

TEST_F(ColumnRecordTest, OlderRecordsReadAsTheirVersionSays) {
  TVeltColumn* C = Grid->Columns(0);
  // The filter type and the name are set beforehand because the old body ends before both fields.
  // They must come through the load unchanged and not fall back to defaults.
  C->FilterType = ftBlanks;
  C->SetName(u"keep");
  RecordBytes Ansi;
  Ansi.AnsiText(u"标题");
  plat::TMemoryStream S;
  Framed(OldBody("_Col", Ansi)).Into(S);
  {
    // The version applies while V lives. In version 8 the caption's count is a number of ANSI
    // bytes, so the four bytes give back the two characters.
    StreamVersionScope V(8);
    C->LoadFromStream(&S);
  }
  EXPECT_EQ(C->GetTitle()->GetCaption(), u"标题");
  EXPECT_TRUE(C->GetReadOnly());
  EXPECT_EQ(C->GetWidth(), 70);
  EXPECT_EQ(C->FilterType, ftBlanks) << "a body that ends before the filters leaves them";
  EXPECT_EQ(C->GetName(), u"keep");

  // The same bytes in a version-9 document are UTF-16: four bytes, two
  // code units.
  S.SetPosition(0);
  C->LoadFromStream(&S);
  plat::AnsiString Bytes = plat::UnicodeToAnsi(u"标题");
  plat::UnicodeString Units;
  // Joins two ANSI bytes into one UTF-16 unit, low byte first: bytes 0 and 1 make the first unit,
  // 2 and 3 the second. The casts to an unsigned byte matter, as a value of 0x80 or more in a
  // signed char would otherwise be sign-extended and spoil the upper half.
  Units += static_cast<char16_t>(static_cast<std::uint8_t>(Bytes[0]) | (static_cast<std::uint8_t>(Bytes[1]) << 8));
  Units += static_cast<char16_t>(static_cast<std::uint8_t>(Bytes[2]) | (static_cast<std::uint8_t>(Bytes[3]) << 8));
  EXPECT_EQ(C->GetTitle()->GetCaption(), Units);
}

// An older record (no physical width) read outside a document load gives
// the column its own pixel width, the physical width follows it in the
// grid's unit, and so do the grid's totals.
TEST_F(ColumnRecordTest, OlderRecordsOutsideADocumentLoadKeepTheirWidth) {
  Show();
  RecordBytes Caption;
  Caption.Text(u"c");
  RecordBytes UpToWidths = OldBody("_Col", Caption);
  // The second body goes on through the filters, the field name, the grouping marks and the tag,
  // but still stops short of the physical width. Both cut points must therefore lead to the same
  // widths.
  RecordBytes UpToFieldName = UpToWidths;
  UpToFieldName.I32(ftAll).I32(fcNone).I32(0).U8(1).I32(fcNone).I32(0).U8(0).U8(1).I32(10).U8(1);
  UpToFieldName.I32(0).U8(0).U8(0).I32(0);  // FieldName, ColGrouped, GroupedASC, Tag
  for (TUnitType Unit : {utPixel, utMillimeter}) {
    for (const RecordBytes* Body : {&UpToWidths, &UpToFieldName}) {
      SCOPED_TRACE(::testing::Message() << "unit " << Unit << ", " << Body->Size() << " bytes");
      Grid->SetUnitType(Unit);
      // Each pass starts from 60 again, since the one before left 70. Columns 0 to 2 then add up
      // to 3 x 60 = 180, and after the load to 60 + 70 + 60 = 190.
      Grid->Columns(1)->SetWidth(60);
      ASSERT_EQ(Grid->GetColsW(2), 180);
      plat::TMemoryStream S;
      Framed(*Body).Into(S);
      Grid->Columns(1)->LoadFromStream(&S);
      EXPECT_EQ(Grid->GetColWidth(1), 70);
      EXPECT_DOUBLE_EQ(Grid->GetPhyColWidth(1), Unit == utPixel ? 70.0 : TCustomVeltGrid::PixelToXmm(70));
      EXPECT_EQ(Grid->GetColsW(2), 190) << "the totals follow";
      // The distance between the left edges of columns 1 and 2 is column 1's width, so this checks
      // that the cell positions were recalculated along with the totals.
      EXPECT_EQ(Grid->GetCellRect(0, 2).Left - Grid->GetCellRect(0, 1).Left, 70);
    }
  }
}

TEST_F(ColumnRecordTest, AnOldTagCarriesItsTagAsANumber) {
  RecordBytes Caption;
  Caption.Text(u"c");
  // The layout is the same as under _Col up to the tag field. Under ACol those four bytes are the
  // number itself, here 12, which the column takes as the text 12; under _Col they would be the
  // character count of a text.
  RecordBytes Body = OldBody("ACol", Caption);
  Body.I32(ftAll).I32(fcNone).I32(0).U8(1).I32(fcNone).I32(0).U8(0).U8(1).I32(10).U8(1);  // filters
  Body.I32(0).U8(0).U8(0).I32(12);  // FieldName, ColGrouped, GroupedASC, Tag number
  plat::TMemoryStream S;
  Framed(Body).Into(S);
  TVeltColumn* C = Grid->Columns(2);
  C->LoadFromStream(&S);
  EXPECT_EQ(C->GetTag(), u"12");
  EXPECT_EQ(C->GetTitle()->GetCaption(), u"c");
}

TEST_F(ColumnRecordTest, DamagedRecordsRaiseAndChangeNothing) {
  plat::TMemoryStream Good;
  DressColumn(Grid->Columns(0));
  Grid->Columns(0)->SaveToStream(&Good);
  const std::vector<std::uint8_t> Bytes = StreamBytes(Good);
  // Copies the bytes instead of writing through an int pointer, because an offset such as 9 is not
  // aligned for a 32-bit value.
  auto SetI32 = [](std::vector<std::uint8_t>& B, std::size_t At, std::int32_t V) { std::memcpy(&B[At], &V, 4); };
  // The offsets follow from the record's start: length at 0, tag at 4, title alignment at 8,
  // caption count at 9. A length of B.size() is four more than the body really has, because the
  // length field is not part of the body.
  struct {
    const char* Name;
    std::function<void(std::vector<std::uint8_t>&)> Damage;
  } Cases[] = {
      {"unknown tag", [](std::vector<std::uint8_t>& B) { B[4] = 'X'; }},
      {"length beyond the stream", [&](std::vector<std::uint8_t>& B) { SetI32(B, 0, static_cast<std::int32_t>(B.size())); }},
      {"negative length", [&](std::vector<std::uint8_t>& B) { SetI32(B, 0, -8); }},
      {"length too short for a tag", [&](std::vector<std::uint8_t>& B) { SetI32(B, 0, 2); }},
      {"caption count beyond the record", [&](std::vector<std::uint8_t>& B) { SetI32(B, 9, 1 << 29); }},
      {"alignment outside its enumeration", [](std::vector<std::uint8_t>& B) { B[8] = 7; }},
      {"physical width beyond any size",
       [](std::vector<std::uint8_t>& B) {
         double Huge = 1e300;
         // Behind the physical width come ShowCurrencyLine, DropDownCount and CharCase with 1 + 4
         // + 1 bytes. With its own 8 bytes the field therefore starts 14 before the end. 1e300 is
         // still a finite double, so a test for infinity alone would let it through.
         std::memcpy(&B[B.size() - 14], &Huge, 8);
       }},
      {"body cut inside a field",
       [&](std::vector<std::uint8_t>& B) {
         // The last three bytes are CharCase and half of DropDownCount, so the body now ends in
         // the middle of a 32-bit field. The length is set to match the shorter body; otherwise
         // this would merely repeat the case of a length beyond the stream.
         B.resize(B.size() - 3);
         SetI32(B, 0, static_cast<std::int32_t>(B.size() - 4));
       }},
  };
  for (auto& M : Cases) {
    SCOPED_TRACE(M.Name);
    // Each case damages a fresh copy, so that one fault does not carry over into the next.
    std::vector<std::uint8_t> B = Bytes;
    M.Damage(B);
    TVeltColumn* C = Other->Columns(1);
    // The good record holds a different hint, so a load that applied some fields before raising
    // would change this text and show up in the comparison.
    C->SetHint(u"before");
    std::string Was = Describe(C);
    plat::TMemoryStream S;
    S.WriteBuffer(B.data(), static_cast<std::int64_t>(B.size()));
    S.SetPosition(0);
    EXPECT_THROW(C->LoadFromStream(&S), plat::EReadError);
    // The physical width and the cut field lie near the end of the record. Leaving the column
    // untouched in those cases means that the whole body is read and checked before the first
    // setting is applied.
    EXPECT_EQ(Describe(C), Was);
  }
}

TEST_F(ColumnRecordTest, AnUnknownTagStillLeavesTheStreamAfterTheRecord) {
  plat::TMemoryStream S;
  Grid->Columns(0)->SaveToStream(&S);
  Grid->Columns(1)->GetTitle()->SetCaption(u"second");
  Grid->Columns(1)->SaveToStream(&S);
  // Offset 4 is the first tag byte of the first record, right after its length. The length itself
  // stays valid, and it is what lets the reader find the end of a record it does not know.
  static_cast<char*>(S.GetMemory())[4] = 'Z';
  S.SetPosition(0);
  EXPECT_THROW(Other->Columns(0)->LoadFromStream(&S), plat::EReadError);
  // The position is not reset here: the second record loads only if the failed call has moved the
  // stream past the first one.
  Other->Columns(1)->LoadFromStream(&S);
  EXPECT_EQ(Other->Columns(1)->GetTitle()->GetCaption(), u"second");
}

TEST_F(ColumnRecordTest, WidthsFollowThePhysicalWidthOutsideADocumentLoad) {
  // Both grids need a window, the source for SetWidth to take effect and the target because this
  // load, unlike a document load, applies the width at once.
  Show();
  Other->Show();
  TVeltColumn* Source = Grid->Columns(0);
  Source->SetWidth(91);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  S.SetPosition(0);
  Other->Columns(0)->LoadFromStream(&S);
  EXPECT_EQ(Other->Columns(0)->GetWidth(), 91);
  EXPECT_DOUBLE_EQ(Other->Columns(0)->GetPhyWidth(), 91.0);

  // A document of version 11 has no physical widths: they come from the
  // pixel widths, for the document reader to apply.
  Source->SetPhyWidth(40);
  Source->SetWidth(77);
  plat::TMemoryStream S2;
  Source->SaveToStream(&S2);
  S2.SetPosition(0);
  // Assigning makes this a document load, in which the column just receives its physical width
  // from the 77 pixels and the grid's layout is left to the document reader.
  Other->SetAssigning(true);
  {
    StreamVersionScope V(11);
    Other->Columns(2)->LoadFromStream(&S2);
  }
  Other->SetAssigning(false);
  EXPECT_DOUBLE_EQ(Other->Columns(2)->GetPhyWidth(), 77.0);
}
