// The cell record: golden bytes, round trips, older records and malformed
// input.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "gif/GIFImage.h"
#include "grid/CellAttributes.h"
#include "grid/GridFixture.h"
#include "grid/RecordFields.h"
#include "grid/RecordBytes.h"
#include "grid/VeltColumn.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"
#include "platform/system/Exceptions.h"
#include "platform/system/SysUtils.h"

using namespace velt;
using velt::testing::Describe;
using velt::testing::DressCell;
using velt::testing::GridFixture;
using velt::testing::SmallBitmapBytes;
using velt::testing::RecordBytes;
using velt::testing::StreamBytes;
using velt::testing::StreamVersionScope;

namespace {

// The record of a bare cell holding "ab", written by hand from the layout:
// every style field carries the column's default but the back colour.
RecordBytes BareCellBytes(const char* Tag, std::uint32_t BackColor) {
  RecordBytes B;
  B.Raw(Tag)                    // 1 tag
      .Text(u"ab")              // 2 Text
      .I32(0).I32(0).I32(0)     // 3-5 LeftText, RightText, Name
      .I32(0).I32(0)            // 6-7 Tag, Mask
      .I32(0)                   // 8 Items: no list
      .I32(0)                   // 9 picture: none
      .I32(0)                   // 10 font name: the grid's font
      .I32(8)                   // 11 size of the grid font (Tahoma 8)
      .U8(1)                    // 12 charset: DEFAULT_CHARSET
      .I32(0xFF000008)          // 13 colour: clWindowText, a system colour
      .U8(0).U8(0).U8(0).U8(0)  // 14 bold, italic, underline, strike-out
      // 15-53: the 96-byte block.
      .U8(0)                    // 15 ReadOnly
      .U8(plat::taLeftJustify)  // 16 Alignment
      .U8(vtaCenter)            // 17 VerAlignment
      .I32(BackColor)           // 18 BackColor
      .I32(1).I32(1)            // 19-20 Rows, Cols
      .U8(0).U8(0).U8(0)        // 21-23 FixCell, WordWrap, AutoHeight
      .U8(ctEdit)               // 24 CellType
      .U8(plat::taCenter)       // 25 GraphicHorAlignment
      .I32(0)                   // 26 BiasColor
      .U8(0)                    // 27 Checked
      .U8(1).U8(1).U8(1).U8(1)  // 28-31 Top, Left, Right, Bottom line
      .U8(vtString)             // 32 ValueType
      .I32(2)                   // 33 Digits
      .U8(1)                    // 34 ThousandSeparators
      .U8(0)                    // 35 PasswordChar
      .I32(0)                   // 36 MaxLength
      .U8(1)                    // 37 DirectInput
      .U8(0).U8(0).U8(0).U8(0)  // 38-41 Left, Top, Right, Bottom frame
      .U8(0).U8(0).U8(0).U8(0)  // 42-45 TileGraphic, Stretch, StretchFine, VerticalText
      .I32(1).I32(1).I32(1).I32(1)  // 46 frame widths L, T, R, B
      .I32(0).I32(0).I32(0).I32(0)  // 47 frame colours L, R, T, B
      .U8(0).U8(0).U8(0).U8(0)      // 48 frame styles L, T, R, B (psSolid)
      .U8(bdDown)               // 49 BiasDirection
      .I32(1)                   // 50 BiasWidth
      .U8(plat::psSolid)        // 51 BiasStyle
      .I32(0)                   // 52 TransparentColor
      .U8(0)                    // 53 Transparent
      .I32(60)                  // 54 column width
      .I32(18)                  // 55 row height
      // 56-62: the 44-byte block.
      .I32(13)                  // 56 ComboItemHeight
      .U8(vtaCenter)            // 57 GraphicVerAlignment
      .I32(4).I32(2).I32(4).I32(2)  // 58 graphic margins L, T, R, B
      .I32(3).I32(2).I32(4).I32(2)  // 59 text margins L, T, R, B
      .I32(-1)                  // 60 ImageIndex
      .U8(0)                    // 61 Ctl3D
      .I16(0)                   // 62 Cursor
      .I32(0)                   // 63 Hint
      .I32(-1)                  // 64 ItemIndex
      .Ext(1.0)                 // 65 Increment
      .I32(0)                   // 66 rich text: none
      .Ext(0.0)                 // 67 FormulaValue
      .U8(plat::bsSolid)        // 68 BrushStyle
      .U8(0)                    // 69 IsNumber
      .I32(0).I32(0).I32(0)     // 70-72 ValueChecked, ValueUnChecked, FieldName
      .U8(0)                    // 73 TrimZero
      .I32(0)                   // 74 FontAngle
      .U8(0).U8(1).U8(1)        // 75-77 ShrinkToFit, Printable, PrintCurrencyLine
      .I32(3)                   // 78 VerticalTextSpace
      .Dbl(60.0).Dbl(18.0)      // 79-80 physical sizes (the unit is the pixel)
      .I32(-1).I32(-1)          // 81-82 TabNextRow, TabNextCol
      .U8(1)                    // 83 ShowCurrencyLine
      .I32(7)                   // 84 DropDownCount
      .U8(ecNormal);            // 85 CharCase
  return B;
}

class CellRecordTest : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Resize(6, 5);
    Other = new TVeltGrid(Form);
    Other->SetParent(Form);
    Other->SetRows(6);
    Other->SetCols(5);
  }
  TVeltGrid* Other = nullptr;
};

}  // namespace

TEST_F(CellRecordTest, ACellWithEveryFieldSetReadsBackEqual) {
  TCellInfo* Source = Grid->Cells(1, 1);
  DressCell(Grid, Source);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  EXPECT_EQ(S.GetPosition(), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(S.GetMemory()), 4), "Cell");

  Other->Columns(1)->SetHorAlignment(plat::taLeftJustify);
  TCellInfo* Target = Other->Cells(1, 1);
  Target->LoadFromStream(&S, false);
  EXPECT_EQ(Describe(Target), Describe(Source));
  EXPECT_EQ(S.GetPosition(), S.GetSize()) << "the reader took the whole record";

  // The document reader's path gives the same cell.
  TCellInfo* Doc = Other->Cells(3, 1);
  S.SetPosition(0);
  Doc->InternalLoadFromStream2(&S, false);
  EXPECT_EQ(Describe(Doc), Describe(Source));
}

TEST_F(CellRecordTest, ATextThatTheValueTypeWouldRewriteReadsBackAsWritten) {
  struct Case {
    TValueType Type;
    int Digits;
    const char16_t* Text;
  } Cases[] = {{vtFloat, 2, u"表格"}, {vtCurrency, 0, u"12.5"}, {vtInteger, 0, u"3.75"}, {vtPercent, 1, u"abc"}};
  for (const Case& K : Cases) {
    TCellInfo* Source = Grid->Cells(0, 0);
    Source->SetValueType(K.Type);
    Source->SetDigits(K.Digits);
    Source->SetText(K.Text);
    ASSERT_EQ(Source->GetText(), K.Text);
    plat::TMemoryStream S;
    Source->SaveToStream(&S);
    TCellInfo* Block = Other->Cells(0, 0);
    Block->LoadFromStream(&S, false);
    EXPECT_EQ(Block->GetText(), K.Text) << plat::UnicodeToUtf8(K.Text);
    S.SetPosition(0);
    TCellInfo* Doc = Other->Cells(2, 2);
    Doc->InternalLoadFromStream2(&S, false);
    EXPECT_EQ(Doc->GetText(), K.Text) << plat::UnicodeToUtf8(K.Text);
  }
}

TEST_F(CellRecordTest, HugeSpacingsAndFontSizesAreClampedOnRead) {
  TCellInfo* Source = Grid->Cells(0, 0);
  Source->SetVerticalText(true);
  Source->SetText(u"ab");
  struct Case {
    int Space, Size, SpaceRead, SizeRead;
  } Cases[] = {{16777216, 5000, 255, 1638}, {-5, -5000, 0, -1638}, {7, 12, 7, 12}};
  for (const Case& K : Cases) {
    Source->SetVerticalTextSpace(K.Space);
    Source->GetFont()->SetSize(K.Size);
    plat::TMemoryStream S;
    Source->SaveToStream(&S);
    TCellInfo* Target = Other->Cells(0, 0);
    Target->LoadFromStream(&S, false);
    EXPECT_EQ(Target->GetVerticalTextSpace(), K.SpaceRead);
    ASSERT_NE(Target->PeekFont(), nullptr);
    EXPECT_EQ(Target->PeekFont()->GetSize(), K.SizeRead);
  }
}

TEST_F(CellRecordTest, SavingEmptiesTheStreamFirst) {
  plat::TMemoryStream S;
  S.WriteBuffer("leftover bytes that are longer than nothing", 44);
  Grid->Cells(0, 0)->SaveToStream(&S);
  EXPECT_EQ(S.GetPosition(), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(S.GetMemory()), 4), "Cel_");
  plat::TMemoryStream Again;
  Grid->Cells(0, 0)->SaveToStream(&Again);
  EXPECT_EQ(StreamBytes(S), StreamBytes(Again));
}

// The record of a bare cell holding "ab": every style field carries the
// column's default.
TEST_F(CellRecordTest, ABareCellWritesTheGoldenBytes) {
  ASSERT_EQ(Grid->Columns(2)->GetBackColor(), plat::clWhite);
  TCellInfo* C = Grid->Cells(0, 2);
  C->SetText(u"ab");
  ASSERT_EQ(C->GetData(), nullptr);
  RecordBytes B = BareCellBytes("Cel_", 0x00FFFFFF);
  plat::TMemoryStream S;
  C->SaveToStream(&S);
  EXPECT_EQ(StreamBytes(S), B.Bytes);
  EXPECT_EQ(B.Size(), 4u + 8 + 5 * 4 + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 96 + 8 + 44 + 4 + 4 + 10 + 4 + 10 + 1 + 1 + 12 + 1 +
                          4 + 3 + 4 + 16 + 8 + 1 + 4 + 1);
}

// System colours are stored as $FF000000 plus the index: a record holding
// $FF00000F paints the button face, and a cell given clBtnFace writes those
// bytes.
TEST_F(CellRecordTest, SystemColoursTravelInTheirStoredForm) {
  Other->SetVisible(false);  // it lies over the grid
  Show();
  RecordBytes B = BareCellBytes("Cell", 0xFF00000F);
  plat::TMemoryStream In;
  In.WriteBuffer(B.Bytes.data(), static_cast<int>(B.Bytes.size()));
  In.SetPosition(0);
  TCellInfo* C = Grid->Cells(1, 1);
  C->LoadFromStream(&In, false);
  EXPECT_EQ(C->GetBackColor(), plat::clBtnFace);
  Grid->Invalidate();
  EXPECT_EQ(CellCentreColour(1, 1), static_cast<long long>(plat::GetSysColor(plat::COLOR_BTNFACE)));

  TCellInfo* D = Grid->Cells(2, 2);
  D->SetText(u"ab");
  D->SetBackColor(plat::clBtnFace);
  plat::TMemoryStream Out;
  D->SaveToStream(&Out);
  RecordBytes Expected = BareCellBytes("Cell", 0xFF00000F);
  EXPECT_EQ(StreamBytes(Out), Expected.Bytes);
}

TEST_F(CellRecordTest, ABareRecordKeepsTheDocumentCellFollowingItsColumn) {
  plat::TMemoryStream S;
  TCellInfo* Source = Grid->Cells(0, 0);
  Source->SetText(u"x");
  Source->SaveToStream(&S);

  TCellInfo* Doc = Other->Cells(0, 0);
  Doc->InternalLoadFromStream2(&S, false);
  EXPECT_EQ(Doc->GetText(), u"x");
  EXPECT_EQ(Doc->GetData(), nullptr) << "the short path makes no style record";
  Other->Columns(0)->SetBackColor(plat::clAqua);
  EXPECT_EQ(Doc->GetBackColor(), plat::clAqua) << "still reads its column";

  TCellInfo* Block = Other->Cells(1, 0);
  S.SetPosition(0);
  Block->LoadFromStream(&S, false);
  EXPECT_NE(Block->GetData(), nullptr) << "the block reader applies every field";
}

TEST_F(CellRecordTest, EmptyTextsAndTheGridFontMakeNothingOfTheirOwn) {
  plat::TMemoryStream S;
  Grid->Cells(0, 0)->SaveToStream(&S);
  TCellInfo* Doc = Other->Cells(2, 2);
  Doc->InternalLoadFromStream2(&S, false);
  EXPECT_EQ(Doc->GetData(), nullptr) << "an empty LeftText does not make a record";
  EXPECT_EQ(Doc->PeekFont(), nullptr) << "the grid font's values are ignored";
  EXPECT_EQ(Doc->PeekItems(), nullptr);
  EXPECT_EQ(Doc->PeekGraphic(), nullptr);
}

TEST_F(CellRecordTest, CopyTextTakesTheThreeTextsOnly) {
  TCellInfo* Source = Grid->Cells(0, 0);
  Source->SetLeftText(u"L");
  Source->SetRightText(u"R");
  Source->SetBackColor(plat::clRed);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  TCellInfo* Target = Other->Cells(0, 0);
  Target->CopyTextFromStream(&S);
  EXPECT_EQ(Target->GetLeftText(), u"L");
  EXPECT_EQ(Target->GetRightText(), u"R");
  EXPECT_NE(Target->GetBackColor(), plat::clRed);
}

// A version-8 document: texts are ANSI bytes in the system code page; the
// rich-text bytes are read as they are. The record stops after the Cursor.
TEST_F(CellRecordTest, AnOlderRecordReadsAnsiTextsAndEndsEarly) {
  TCellInfo* Target = Other->Cells(0, 0);
  Target->SetHint(u"kept");
  RecordBytes B;
  B.Raw("Cell").AnsiText(u"中文").AnsiText(u"").AnsiText(u"").AnsiText(u"名字").AnsiText(u"").AnsiText(u"");
  B.I32(0).I32(0).I32(0).I32(9).U8(134).I32(0).U8(0).U8(0).U8(0).U8(0);
  B.U8(1).U8(plat::taCenter).U8(vtaTop).I32(plat::clLime).I32(1).I32(1).U8(0).U8(1).U8(0).U8(ctEdit)
      .U8(plat::taCenter).I32(0).U8(0).U8(1).U8(1).U8(1).U8(1).U8(vtString).I32(2).U8(1).U8(0).I32(0).U8(1)
      .Zeros(8).I32(1).I32(1).I32(1).I32(1).Zeros(16).Zeros(4).U8(0).I32(1).U8(0).I32(0).U8(0);
  B.I32(60).I32(18);
  B.I32(13).U8(vtaCenter).I32(4).I32(2).I32(4).I32(2).I32(3).I32(2).I32(4).I32(2).I32(-1).U8(0).I16(5);
  ASSERT_EQ(B.Size(), 4u + 32 + 25 + 96 + 8 + 44);
  plat::TMemoryStream S;
  B.Into(S);
  {
    StreamVersionScope V(8);
    Target->InternalLoadFromStream2(&S, false);
  }
  EXPECT_EQ(Target->GetText(), u"中文");
  EXPECT_EQ(Target->GetName(), u"名字");
  EXPECT_TRUE(Target->GetReadOnly());
  EXPECT_EQ(Target->GetBackColor(), plat::clLime);
  EXPECT_TRUE(Target->GetWordWrap());
  EXPECT_EQ(Target->GetCursor(), 5);
  EXPECT_EQ(Target->GetHint(), u"kept") << "fields behind the end keep their values";
  EXPECT_EQ(Target->PeekFont(), nullptr) << "no font name: the grid font stays";
}

namespace {

// A valid record of a cell with a picture and rich text, and the offsets
// of some of its fields, for the malformed-input table.
struct TSample {
  RecordBytes B;
  std::size_t TextCount = 0;  // offset of Text's count
  std::size_t PicCount = 0;   // offset of the picture's count
  std::size_t CellType = 0;   // offset of the CellType byte
  std::size_t Increment = 0;  // offset of Increment
};

TSample MakeSample(TCellInfo* Source) {
  Source->SetText(u"sample");
  plat::TMemoryStream Pic;
  SmallBitmapBytes(Pic, 2, 2);
  Pic.SetPosition(0);
  Source->GetGraphic()->LoadFromStream(&Pic);
  Source->SetBackColor(plat::clRed);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  TSample T;
  T.B.Bytes = StreamBytes(S);
  T.TextCount = 4;
  std::size_t P = 4 + 4 + 12;  // after tag and Text
  P += 4 * 5;                  // LeftText, RightText, Name, Tag, Mask: empty
  P += 4;                      // Items: none
  T.PicCount = P;
  std::int32_t PicSize = 0;
  std::memcpy(&PicSize, &T.B.Bytes[P], 4);
  P += 4 + static_cast<std::size_t>(PicSize);
  P += 4 + 4 + 1 + 4 + 4;  // font
  T.CellType = P + 1 + 1 + 1 + 4 + 4 + 4 + 1 + 1 + 1;
  T.Increment = P + 96 + 8 + 44 + 4 + 4;
  return T;
}

struct TMalformed {
  const char* Name;
  std::function<void(TSample&)> Damage;
};

}  // namespace

// Every damaged record raises the stream read error and leaves the cell,
// and its neighbours, exactly as they were.
TEST_F(CellRecordTest, DamagedRecordsRaiseAndChangeNothing) {
  auto SetI32 = [](RecordBytes& B, std::size_t At, std::int32_t V) { std::memcpy(&B.Bytes[At], &V, 4); };
  const TMalformed Cases[] = {
      {"unknown tag", [](TSample& T) { T.B.Bytes[3] = 'x'; }},
      {"tag cut short", [](TSample& T) { T.B.Bytes.resize(3); }},
      {"empty record", [](TSample& T) { T.B.Bytes.clear(); }},
      {"text count beyond the record", [&](TSample& T) { SetI32(T.B, T.TextCount, 1 << 30); }},
      {"text cut inside its count", [](TSample& T) { T.B.Bytes.resize(6); }},
      {"text cut inside its characters", [](TSample& T) { T.B.Bytes.resize(12); }},
      {"picture count beyond the record", [&](TSample& T) { SetI32(T.B, T.PicCount, 0x7FFFFFFF); }},
      {"picture of no known kind", [&](TSample& T) { T.B.Bytes[T.PicCount + 4] = 'Q'; }},
      {"damaged bitmap", [&](TSample& T) { SetI32(T.B, T.PicCount + 4 + 10, 0x7FFFFFF0); }},
      {"picture too short for any test",
       [&](TSample& T) {
         RecordBytes Head;
         Head.Bytes.assign(T.B.Bytes.begin(), T.B.Bytes.begin() + static_cast<long>(T.PicCount));
         Head.I32(5).Raw("abcde");
         T.B = Head;
       }},
      {"cell type outside its enumeration", [&](TSample& T) { T.B.Bytes[T.CellType] = 10; }},
      {"increment not a number", [&](TSample& T) {
         for (int I = 0; I < 10; ++I) T.B.Bytes[T.Increment + I] = 0xFF;
       }},
      {"column width beyond any size", [&](TSample& T) { SetI32(T.B, T.Increment - 4 - 4 - 44 - 8, 0x7FFFFFFF); }},
      {"field cut in the middle", [&](TSample& T) { T.B.Bytes.resize(T.Increment + 3); }},
      {"record cut inside the last field", [](TSample& T) { T.B.Bytes.resize(T.B.Bytes.size() - 1 - 4 - 1 + 2); }},
  };
  for (const TMalformed& M : Cases) {
    SCOPED_TRACE(M.Name);
    Other->SetRows(6);  // fresh cells
    TSample T = MakeSample(Grid->Cells(2, 2));
    M.Damage(T);
    TCellInfo* Target = Other->Cells(1, 1);
    Target->SetText(u"before");
    Target->SetTopFrame(true);
    TCellInfo* Above = Other->PeekCell(0, 1);
    std::string Was = Describe(Target);
    std::string AboveWas = Above ? Describe(Above) : "";
    int Updates = Other->GetUpdateCount();
    plat::TMemoryStream S;
    T.B.Into(S);
    EXPECT_THROW(Target->LoadFromStream(&S, true), plat::EReadError);
    S.SetPosition(0);
    EXPECT_THROW(Target->InternalLoadFromStream2(&S, false), plat::EReadError);
    EXPECT_EQ(Describe(Target), Was);
    EXPECT_EQ(Above ? Describe(Above) : "", AboveWas);
    EXPECT_EQ(Other->GetUpdateCount(), Updates);
    EXPECT_FALSE(Target->GetLoading());
  }
}

// Picture bytes travel through a temporary file named by their kind; the
// file is gone afterwards, whether the picture loaded or not.
TEST_F(CellRecordTest, PicturesLoadThroughTemporaryFilesThatAreDeleted) {
  namespace fs = std::filesystem;
  fs::path Dir = fs::temp_directory_path() / ("velt-cellrec-" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  const char* OldTmp = std::getenv("TMPDIR");
  std::string Saved = OldTmp ? OldTmp : "";
  ::setenv("TMPDIR", Dir.c_str(), 1);

  TCellInfo* Source = Grid->Cells(0, 0);
  plat::TMemoryStream Pic;
  SmallBitmapBytes(Pic, 5, 4);
  Pic.SetPosition(0);
  Source->GetGraphic()->LoadFromStream(&Pic);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  TCellInfo* Target = Other->Cells(0, 0);
  Target->InternalLoadFromStream2(&S, false);
  EXPECT_EQ(Target->PeekGraphic()->GetWidth(), 5);
  EXPECT_EQ(Target->PeekGraphic()->GetHeight(), 4);

  // An enhanced metafile in the record comes back as the metafile.
  plat::TMetafile Meta;
  Meta.SetWidth(8);
  Meta.SetHeight(6);
  {
    plat::TMetafileCanvas Rec(&Meta, nullptr);
    Rec.Rectangle(0, 0, 8, 6);
  }
  plat::TMemoryStream MetaBytes;
  Meta.SaveToStream(&MetaBytes);
  RecordBytes Emf;
  Emf.Bytes.assign(static_cast<const std::uint8_t*>(MetaBytes.GetMemory()),
                   static_cast<const std::uint8_t*>(MetaBytes.GetMemory()) + MetaBytes.GetSize());
  RecordBytes B;
  B.Raw("Cel_").Text(u"").Zeros(4 * 6).I32(static_cast<long long>(Emf.Size()));
  B.Bytes.insert(B.Bytes.end(), Emf.Bytes.begin(), Emf.Bytes.end());
  B.Into(S);
  Target->InternalLoadFromStream2(&S, false);
  ASSERT_NE(Target->PeekGraphic(), nullptr);
  ASSERT_NE(Target->PeekGraphic()->GetGraphic(), nullptr);
  EXPECT_EQ(Target->PeekGraphic()->GetWidth(), 8);

  // An empty picture in the record empties the cell's picture.
  Grid->Cells(1, 0)->SaveToStream(&S);
  Target->SetText(u"");
  Pic.SetPosition(0);
  Target->GetGraphic()->LoadFromStream(&Pic);
  ASSERT_NE(Target->PeekGraphic()->GetGraphic(), nullptr);
  Target->InternalLoadFromStream2(&S, false);
  EXPECT_EQ(Target->PeekGraphic()->GetGraphic(), nullptr);

  if (OldTmp)
    ::setenv("TMPDIR", Saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(Dir)) << "no temporary picture file is left";
  fs::remove_all(Dir);
}

TEST_F(CellRecordTest, TheBlockReaderPutsTheStoredSizesIntoTheGrid) {
  Show();
  Other->Show();
  Grid->Columns(3)->SetWidth(97);
  Grid->SetRowHeight(2, 31);
  TCellInfo* Source = Grid->Cells(2, 3);
  Source->SetText(u"w");
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  Other->Cells(2, 3)->LoadFromStream(&S, false);
  EXPECT_NE(Other->GetColWidth(3), 97);
  EXPECT_NE(Other->GetRowHeight(2), 31);
  S.SetPosition(0);
  Other->Cells(2, 3)->LoadFromStream(&S, true);
  EXPECT_EQ(Other->GetColWidth(3), 97);
  EXPECT_EQ(Other->GetRowHeight(2), 31);
}

// The copy that structure edits use: every attribute but the name and the
// merge extent.
TEST_F(CellRecordTest, InternalAssignCopiesAllButNameAndSpan) {
  TCellInfo* Source = Grid->Cells(1, 1);
  DressCell(Grid, Source);
  Source->SetFieldName(u"");  // a bound cell would read its text from its field
  TCellInfo* Target = Grid->Cells(4, 3);
  Target->InternalAssign(Source);
  std::string Want = Describe(Source), Got = Describe(Target);
  auto Drop = [](std::string S, const std::string& Key) {
    std::size_t At = S.find(" " + Key + "=");
    std::size_t End = S.find(' ', At + 1);
    return S.erase(At, End - At);
  };
  for (const char* Key : {"Name", "Span"}) Want = Drop(Want, Key), Got = Drop(Got, Key);
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(Target->GetName(), u"");
  EXPECT_EQ(Target->GetRows(), 1);
  EXPECT_EQ(Target->GetCols(), 1);

  // A source without a style record resets the target's record to its
  // column's defaults and takes the content.
  TCellInfo* Bare = Grid->Cells(0, 3);
  Bare->SetText(u"bare");
  Target->InternalAssign(Bare);
  EXPECT_EQ(Target->GetText(), u"bare");
  EXPECT_EQ(Target->GetBackColor(), Grid->Columns(3)->GetBackColor());
  EXPECT_FALSE(Target->GetReadOnly());
  EXPECT_EQ(Target->PeekFont()->GetName(), Grid->GetFont()->GetName()) << "back to the grid font";
  EXPECT_EQ(Target->PeekItems()->GetCount(), 0);
  EXPECT_EQ(Target->PeekGraphic()->GetGraphic(), nullptr);

  // Neither has a record: content only, no record made.
  TCellInfo* Plain = Grid->Cells(5, 4);
  Plain->InternalAssign(Bare);
  EXPECT_EQ(Plain->GetText(), u"bare");
  EXPECT_EQ(Plain->GetData(), nullptr);
  Plain->InternalAssign(nullptr);
  EXPECT_EQ(Plain->GetText(), u"bare");
}

// With the GIF unit started, a GIF picture travels like any other.
TEST_F(CellRecordTest, AGifPictureLoadsOnceItsGraphicClassIsRegistered) {
  GIFImageInitialize();
  plat::TBitmap B;
  B.SetPixelFormat(plat::pf8bit);
  B.SetSize(6, 5);
  TGIFImage Gif;
  Gif.Assign(&B);
  TCellInfo* Source = Grid->Cells(0, 0);
  Source->GetGraphic()->SetGraphic(&Gif);
  plat::TMemoryStream S;
  Source->SaveToStream(&S);
  TCellInfo* Target = Other->Cells(0, 0);
  Target->LoadFromStream(&S, false);
  ASSERT_NE(Target->PeekGraphic()->GetGraphic(), nullptr);
  EXPECT_NE(dynamic_cast<TGIFImage*>(Target->PeekGraphic()->GetGraphic()), nullptr);
  EXPECT_EQ(Target->PeekGraphic()->GetWidth(), 6);
  EXPECT_EQ(Target->PeekGraphic()->GetHeight(), 5);
}

// The document reader checks cell records where they lie: its check must
// refuse exactly the records the record reader refuses, for whole records,
// records cut at every length and records with any byte damaged, with
// UTF-16 texts and with the ANSI texts of older documents.
TEST_F(CellRecordTest, TheInPlaceCheckRefusesExactlyWhatTheReaderRefuses) {
  TCellInfo* Dressed = Grid->Cells(1, 1);
  DressCell(Grid, Dressed);
  Grid->Cells(2, 2)->SetText(u"ab");
  std::vector<std::vector<std::uint8_t>> Records;
  for (TCellInfo* Cell : {Dressed, Grid->Cells(2, 2)}) {
    plat::TMemoryStream S;
    Cell->SaveToStream(&S);
    Records.push_back(StreamBytes(S));
  }
  auto Agree = [](const std::vector<std::uint8_t>& B, std::size_t Size, int Version) {
    plat::TMemoryStream S;
    if (Size) S.WriteBuffer(B.data(), static_cast<std::int64_t>(Size));
    S.SetPosition(0);
    StreamVersionScope Scope(Version);
    const bool Reader = TCellInfo::IsReadableRecord(&S, false);
    return Reader == CellRecordReadable(B.data(), static_cast<std::int64_t>(Size), Version);
  };
  int Refused = 0;
  for (int Version : {8, 14}) {
    for (const auto& Record : Records) {
      ASSERT_TRUE(CellRecordReadable(Record.data(), static_cast<std::int64_t>(Record.size()), 14));
      for (std::size_t Size = 0; Size <= Record.size(); ++Size)
        EXPECT_TRUE(Agree(Record, Size, Version)) << "cut at " << Size << ", version " << Version;
      for (std::size_t At = 0; At < Record.size(); ++At)
        for (std::uint8_t Byte : {0x00, 0x7F, 0x80, 0xFF}) {
          std::vector<std::uint8_t> Damaged = Record;
          Damaged[At] = Byte;
          EXPECT_TRUE(Agree(Damaged, Damaged.size(), Version)) << "byte " << At << " = " << int(Byte);
          Refused += !CellRecordReadable(Damaged.data(), static_cast<std::int64_t>(Damaged.size()), Version);
        }
    }
  }
  EXPECT_GT(Refused, 100) << "the damage reached the checks";

  // Read where it lies, a record gives the cell the stream reader gives,
  // whole and cut at every length; a record cut inside a field raises.
  // (Each reader fills a grid of its own: cell names are unique per grid.)
  auto* Third = new TVeltGrid(Form);
  Third->SetParent(Form);
  Third->SetRows(Other->GetRows());
  Third->SetCols(Other->GetCols());
  for (const auto& Record : Records)
    for (std::size_t Size = 0; Size <= Record.size(); ++Size) {
      plat::TMemoryStream S;
      if (Size) S.WriteBuffer(Record.data(), static_cast<std::int64_t>(Size));
      S.SetPosition(0);
      TCellInfo* ByStream = Other->Cells(1, 1);
      TCellInfo* InPlace = Third->Cells(1, 1);
      bool StreamRaised = false, InPlaceRaised = false;
      try {
        ByStream->InternalLoadFromStream2(&S, false);
      } catch (const plat::EReadError&) {
        StreamRaised = true;
      }
      try {
        LoadDocumentCellRecord(*InPlace, Record.data(), static_cast<std::int64_t>(Size));
      } catch (const plat::EReadError&) {
        InPlaceRaised = true;
      }
      EXPECT_EQ(StreamRaised, InPlaceRaised) << "cut at " << Size;
      if (!StreamRaised) {
        EXPECT_EQ(Describe(InPlace), Describe(ByStream)) << "cut at " << Size;
      }
    }
}
