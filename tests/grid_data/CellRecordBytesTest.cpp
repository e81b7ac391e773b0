// The bytes of cell records as the document and the cell-block writers lay
// them out: every attribute a record stores, set on a cell with a style
// record, taken from the column by a cell without one, and supplied for a
// position without a cell object. The digests are those of the fixed format;
// a record laid out in another order, a field of another width or a value
// taken from the wrong place changes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/GridRoutines.h"
#include "grid/VeltColumn.h"
#include "grid_data/DocumentFixture.h"
#include "platform/db/DB.h"
#include "platform/graphics/Graphics.h"
#include "platform/system/SysUtils.h"
#include "support/BoundGrid.h"
#include "support/SQLiteFile.h"

namespace velt::testing {
namespace {

// Takes the bytes in order, xors each into H and then multiplies, the FNV-1a scheme; the unsigned
// product wraps modulo 2^64, which the digests rely on. An empty B returns H unchanged. Passing
// the result of one call as H of the next gives the hash of both byte runs laid end to end, so
// Fnv(B, Fnv(A)) equals the hash of A followed by B. The digests below hold only for this start
// value and multiplier.
std::uint64_t Fnv(const Bytes& B, std::uint64_t H = 1469598103934665603ULL) {
  for (std::uint8_t C : B) H = (H ^ C) * 1099511628211ULL;
  return H;
}

using TChange = std::function<void(TCellInfo*)>;
using TColumnChange = std::function<void(TVeltColumn*)>;

// One attribute, or a small group of them, tried on a cell of its own. Change is applied to the
// cell, Digest is the hash expected of that cell's record, and Name appears only in the failure
// message.
struct TCellCase {
  const char* Name;
  TChange Change;
  std::uint64_t Digest;
};

// Like TCellCase, but Change works on a column, and Digest covers the records of four cells of
// that column chained into one hash.
struct TColumnCase {
  const char* Name;
  TColumnChange Change;
  std::uint64_t Digest;
};

// Adds the bytes of a single cell's record to what the document fixture offers, so that a test can
// check one record apart from the whole document.
class CellRecordBytesTest : public ShownDocumentFixture {
 protected:
  // Writes into a new stream on each call, so the result holds this one record and nothing left
  // from an earlier call. The position need not have a cell object: the column test calls it for
  // such a row.
  Bytes Record(int Row, int Col) {
    plat::TMemoryStream S;
    Grid->SaveCellToStream(Row, Col, &S);
    return StreamBytes(S);
  }
};

// Each attribute on a cell of its own (with a style record where the
// attribute makes one), in a grid whose cells all differ from their column.
TEST_F(CellRecordBytesTest, EveryAttributeOfACellHasItsFixedBytes) {
  // Declared before the table because the "picture" case captures it by reference and copies from
  // it only when the changes are applied.
  plat::TBitmap Bmp;
  Bmp.SetWidth(3);
  Bmp.SetHeight(2);
  // The position of a case in this list is also its row in the grid. "name", at index 3, therefore
  // lands in the row that is given height 37 below. A case inserted or moved shifts the rows after
  // it, and a new one also pushes the merged block down, so the digests of the whole document have
  // to change with the list.
  const std::vector<TCellCase> Cases = {
      {"text", [](TCellInfo* C) { C->SetText(u"Ωμέγα 项目"); }, 6298884546020827029ULL},
      {"left text", [](TCellInfo* C) { C->SetLeftText(u"¥"); }, 356468642194522189ULL},
      {"right text", [](TCellInfo* C) { C->SetRightText(u"%"); }, 2909351307791746333ULL},
      {"name", [](TCellInfo* C) { C->SetName(u"Total"); }, 8924816942730334703ULL},
      {"tag", [](TCellInfo* C) { C->SetTag(u"t1"); }, 2149514325649199815ULL},
      {"mask", [](TCellInfo* C) { C->SetMask(u"000;0;_"); }, 2157034548947380191ULL},
      {"items", [](TCellInfo* C) { C->GetItems()->SetText(u"one\ntwo"); }, 16606166848026261679ULL},
      {"picture", [&](TCellInfo* C) { C->GetGraphic()->Assign(&Bmp); }, 5433643403067661166ULL},
      {"font", [](TCellInfo* C) {
         plat::TFont* F = C->GetFont();
         F->SetName(u"Courier New");
         F->SetSize(13);
         F->SetColor(plat::clRed);
         F->SetStyle(plat::TFontStyles() << plat::fsItalic << plat::fsUnderline << plat::fsStrikeOut);
       }, 17095708032062745318ULL},
      {"read only", [](TCellInfo* C) { C->SetReadOnly(true); }, 4800055981074699885ULL},
      {"alignment", [](TCellInfo* C) { C->SetHorAlignment(plat::taCenter); C->SetVerAlignment(vtaTop); }, 18366013322532913028ULL},
      {"back colour", [](TCellInfo* C) { C->SetBackColor(plat::clAqua); }, 15490513301146572361ULL},
      {"fixed, wrapped, automatic height", [](TCellInfo* C) {
         C->SetFixCell(true);
         C->SetWordWrap(true);
         C->SetAutoHeight(true);
       }, 10913972671099213905ULL},
      {"check box, checked", [](TCellInfo* C) { C->SetCellType(ctCheckBox); C->SetChecked(true); }, 17967475062487861210ULL},
      {"picture alignment", [](TCellInfo* C) { C->SetGraphicHorAlign(plat::taRightJustify); C->SetGraphicVerAlign(vtaBottom); }, 10325316939446595950ULL},
      {"bias", [](TCellInfo* C) {
         C->SetBiasColor(plat::clBlue);
         C->SetBiasDirection(bdUp);
         C->SetBiasWidth(2);
         C->SetBiasStyle(plat::psDot);
       }, 11430173966736503208ULL},
      {"grid lines off", [](TCellInfo* C) {
         C->SetTopLine(false);
         C->SetLeftLine(false);
         C->SetRightLine(false);
         C->SetBottomLine(false);
       }, 7922212557282665936ULL},
      {"number format", [](TCellInfo* C) {
         C->SetValueType(vtFloat);
         C->SetDigits(4);
         C->SetThousandSeparators(false);
         C->SetText(u"1234.5");
       }, 17834453442544501560ULL},
      {"password, length, direct input", [](TCellInfo* C) {
         C->SetPasswordChar('*');
         C->SetMaxLength(12);
         C->SetDirectInput(false);
       }, 11614099008947957006ULL},
      {"frames", [](TCellInfo* C) {
         // The four colours and the four line styles all differ, and left and top have different
         // widths. Two sides written in the wrong order therefore change the bytes; left and right
         // share width 2, so for that pair the colours and styles tell.
         C->SetLeftFrame(true);
         C->SetTopFrame(true);
         C->SetRightFrame(true);
         C->SetBottomFrame(true);
         C->SetLeftFrameWidth(2);
         C->SetTopFrameWidth(3);
         C->SetRightFrameWidth(2);
         C->SetBottomFrameWidth(3);
         C->SetLeftFrameColor(plat::clRed);
         C->SetTopFrameColor(plat::clGreen);
         C->SetRightFrameColor(plat::clBlue);
         C->SetBottomFrameColor(plat::clFuchsia);
         C->SetLeftFrameStyle(plat::psDash);
         C->SetTopFrameStyle(plat::psDot);
         C->SetRightFrameStyle(plat::psDashDot);
         C->SetBottomFrameStyle(plat::psDashDotDot);
       }, 5562925135063153708ULL},
      {"picture layout", [](TCellInfo* C) {
         C->SetTileGraphic(true);
         C->SetStretch(true);
         C->SetStretchFine(true);
         C->SetTransparentColor(plat::clWhite);
         C->SetTransparent(true);
       }, 9041840209261133702ULL},
      {"vertical text", [](TCellInfo* C) { C->SetVerticalText(true); C->SetVerticalTextSpace(7); }, 8317077783081490981ULL},
      {"combo", [](TCellInfo* C) {
         C->SetCellType(ctCombo);
         // The three items go in before the index is set, so index 2 is given to a list that
         // already has entries for it.
         C->GetItems()->SetText(u"a\nb\nc");
         C->SetComboItemHeight(17);
         C->SetItemIndex(2);
         C->SetDropDownCount(3);
       }, 8625091462114402467ULL},
      {"margins", [](TCellInfo* C) {
         // Eight different values, so that any two margins exchanged in the record give another
         // digest.
         C->SetGraphicLMargin(1);
         C->SetGraphicTMargin(2);
         C->SetGraphicRMargin(3);
         C->SetGraphicBMargin(5);
         C->SetTextLMargin(6);
         C->SetTextTMargin(7);
         C->SetTextRMargin(8);
         C->SetTextBMargin(9);
       }, 17980549723676986278ULL},
      {"image, cursor, hint", [](TCellInfo* C) {
         C->SetImageIndex(4);
         C->SetCursor(-21);
         C->SetHint(u"a hint");
       }, 17821442046148200394ULL},
      {"raised", [](TCellInfo* C) { C->SetCtl3D(true); }, 16282531799392862986ULL},
      {"increment", [](TCellInfo* C) { C->SetIncrement(0.25); }, 3219207732679039191ULL},
      {"rich text", [](TCellInfo* C) { C->SetRichText(u"rich words"); }, 6740097877889989097ULL},
      {"formula", [](TCellInfo* C) { C->SetText(u"=2*3.5"); C->EvaluateFormula(); }, 1711504377442393201ULL},
      {"brush, number", [](TCellInfo* C) { C->SetBrushStyle(plat::bsCross); C->SetNumber(true); }, 9075125737575532929ULL},
      {"check values, field", [](TCellInfo* C) {
         C->SetValueChecked(u"Y");
         C->SetValueUnChecked(u"N");
         C->SetFieldName(u"FLAG");
       }, 8785269391782681267ULL},
      {"print attributes", [](TCellInfo* C) {
         C->SetTrimZero(true);
         C->SetFontAngle(90);
         C->SetShrinkToFit(true);
         C->SetPrintable(false);
         C->SetPrintCurrencyLine(false);
         C->SetShowCurrencyLine(false);
       }, 11731661733934774183ULL},
      {"tab order, case", [](TCellInfo* C) {
         C->SetTabNextRow(3);
         C->SetTabNextCol(4);
         C->SetCharCase(ecUpperCase);
       }, 4528243084297979396ULL},
  };
  // The two extra rows are for the merged block. With 33 cases the grid has 35 rows: 0 to 32 take
  // one case each, 33 and 34 are merged.
  Grid->SetRows(static_cast<int>(Cases.size()) + 2);
  Grid->SetCols(4);
  Grid->SetColWidth(1, 93);
  // All cases go into column 1, the one with the width of 93 pixels, so this width is in force for
  // each record checked.
  for (std::size_t I = 0; I < Cases.size(); ++I) Cases[I].Change(Grid->Cells(static_cast<int>(I), 1));
  // Covers columns 0 to 2 of the last two rows, below the last case, so no cell under test becomes
  // part of the merge. Its first cell, in column 0, is the owner whose record is checked
  // separately.
  Grid->MergeCells(static_cast<int>(Cases.size()), 0, static_cast<int>(Cases.size()) + 1, 2);
  Grid->SetRowHeight(3, 37);
  // Records are read only after all changes, the merge and the row height are in place. EXPECT
  // rather than ASSERT lets one run list every case whose bytes differ.
  for (std::size_t I = 0; I < Cases.size(); ++I)
    EXPECT_EQ(Fnv(Record(static_cast<int>(I), 1)), Cases[I].Digest) << Cases[I].Name;
  EXPECT_EQ(Fnv(Record(static_cast<int>(Cases.size()), 0)), 12372046942587875919ULL) << "merge owner";
  EXPECT_EQ(Fnv(Save(Grid)), 18327746981281945749ULL) << "the document";
  // In physical units the record carries the physical sizes.
  Grid->SetUnitType(utMillimeter);
  // Column 1 again, so that the record of the "text" case feels the new width.
  Grid->SetPhyColWidth(1, 31.5);
  // This is the same cell as in the "text" case, with its content untouched. Its digest differs
  // from the one in the table because of the unit and the width alone.
  EXPECT_EQ(Fnv(Record(0, 1)), 6381606811435075662ULL) << "millimetres";
  EXPECT_EQ(Fnv(Save(Grid)), 8721907125891544253ULL) << "the document in millimetres";
}

// A cell without a style record writes what its column gives; one with a
// record made after the column changed writes what the record took.
TEST_F(CellRecordBytesTest, ACellWithoutRecordWritesItsColumnsAttributes) {
  // Captured by reference in the last case, so it has to live until the changes have been applied.
  plat::TBitmap Bmp;
  Bmp.SetWidth(2);
  Bmp.SetHeight(2);
  const std::vector<TColumnCase> Cases = {
      {"alignment", [](TVeltColumn* K) { K->SetHorAlignment(plat::taRightJustify); K->SetVerAlignment(vtaBottom); }, 16133493242217707064ULL},
      {"back colour, password", [](TVeltColumn* K) { K->SetBackColor(plat::clLime); K->SetPasswordChar('#'); }, 6892488537890046696ULL},
      {"image, mask, length", [](TVeltColumn* K) {
         K->SetImageIndex(2);
         K->SetMask(u"00");
         K->SetMaxLength(5);
       }, 13532574632112111900ULL},
      {"read only, fixed, direct", [](TVeltColumn* K) {
         K->SetReadOnly(true);
         K->SetFixCell(true);
         K->SetDirectInput(false);
       }, 11667073286813987368ULL},
      {"automatic height, wrap", [](TVeltColumn* K) { K->SetAutoHeight(true); K->SetWordWrap(true); }, 8281375104127803458ULL},
      {"cell type", [](TVeltColumn* K) { K->SetCellType(ctCombo); }, 4484105927906943032ULL},
      {"bias", [](TVeltColumn* K) {
         K->SetBiasColor(plat::clRed);
         K->SetBiasDirection(bdUp);
         K->SetBiasWidth(3);
         K->SetBiasStyle(plat::psDash);
       }, 7079889857462351268ULL},
      {"number format", [](TVeltColumn* K) {
         K->SetValueType(vtInteger);
         K->SetDigits(0);
         K->SetThousandSeparators(false);
         K->SetTrimZero(true);
       }, 9907889571666064529ULL},
      {"picture layout", [](TVeltColumn* K) {
         K->SetTileGraphic(true);
         K->SetStretch(true);
         K->SetStretchFine(true);
         K->SetTransparent(true);
         K->SetTransparentColor(plat::clBlack);
         K->SetGraphicHorAlign(plat::taLeftJustify);
         K->SetGraphicVerAlign(vtaTop);
       }, 143938822517908896ULL},
      {"text layout", [](TVeltColumn* K) {
         K->SetVerticalText(true);
         K->SetVerticalTextSpace(9);
         K->SetFontAngle(45);
         K->SetShrinkToFit(true);
       }, 5506241318283007018ULL},
      {"margins", [](TVeltColumn* K) {
         // The values differ from each other, so margins exchanged on the way from the column into
         // the record are noticed.
         K->SetTextLMargin(11);
         K->SetTextTMargin(12);
         K->SetTextRMargin(13);
         K->SetTextBMargin(14);
         K->SetGraphicLMargin(15);
         K->SetGraphicTMargin(16);
         K->SetGraphicRMargin(17);
         K->SetGraphicBMargin(18);
       }, 8350325543046097156ULL},
      {"check values, combo", [](TVeltColumn* K) {
         K->SetValueChecked(u"on");
         K->SetValueUnChecked(u"off");
         K->SetComboItemHeight(19);
       }, 1326810073791788504ULL},
      {"cursor, hint, increment", [](TVeltColumn* K) {
         K->SetCursor(-2);
         K->SetHint(u"column hint");
         K->SetIncrement(2.5);
       }, 13174858942408375720ULL},
      {"print, brush", [](TVeltColumn* K) {
         K->SetPrintable(false);
         K->SetPrintCurrencyLine(false);
         K->SetShowCurrencyLine(false);
         K->SetBrushStyle(plat::bsBDiagonal);
       }, 6095337635821345491ULL},
      {"items, picture", [&](TVeltColumn* K) {
         K->GetItems()->SetText(u"x\ny");
         // Drops the column's picture first; the next line relies on GetGraphic still giving an
         // object to assign into.
         K->SetGraphic(nullptr);
         K->GetGraphic()->Assign(&Bmp);
       }, 9646697296844061456ULL},
  };
  // Here a case's position is its column: 15 cases make a grid of 4 rows and 15 columns.
  const int Cols = static_cast<int>(Cases.size());
  Grid->SetRows(4);
  Grid->SetCols(Cols);
  // Row 0: a text only; row 1: a style record made after the column changed;
  // row 2: a text in a cell made before; row 3: no cell object, its text
  // supplied by OnGetText.
  for (int C = 0; C < Cols; ++C) Grid->Cells(2, C)->SetText(u"early " + plat::IntToStr(C));
  // The order inside the loop matters. The column has to change before the cells of rows 0 and 1
  // are touched, while row 2 got its text before any column changed. Row 3 is never reached
  // through Cells here, which is what keeps it without a cell object.
  for (int C = 0; C < Cols; ++C) {
    Cases[static_cast<std::size_t>(C)].Change(Grid->Columns(C));
    Grid->Cells(0, C)->SetText(u"t" + plat::IntToStr(C));
    // Any attribute of the cell's own would do to give it a style record; this one is not among
    // those the column cases set.
    Grid->Cells(1, C)->SetTabNextRow(2);
  }
  // Fills in a text only when the one handed in is empty, so "t0" in row 0 and "early 0" in row 2
  // stay as they are. Row 3 gets texts such as "given 3,0". Row 1 was given no text either, so an
  // empty one there becomes "given 1,0".
  Grid->OnGetText = [](plat::TObject*, int Row, int Col, plat::UnicodeString& Text) {
    if (Text.empty()) Text = u"given " + plat::IntToStr(Row) + u"," + plat::IntToStr(Col);
  };
  for (int C = 0; C < Cols; ++C) {
    // Must equal the default start value of Fnv: the four records of the column are chained from
    // here, row 0 first, as if they were one run of bytes. A mismatch names the column case but
    // not the row, so compare the four records singly to find it.
    std::uint64_t H = 1469598103934665603ULL;
    for (int R = 0; R < 4; ++R) H = Fnv(Record(R, C), H);
    EXPECT_EQ(H, Cases[static_cast<std::size_t>(C)].Digest) << Cases[static_cast<std::size_t>(C)].Name;
  }
  EXPECT_EQ(Fnv(Save(Grid)), 12912298136906093715ULL) << "the document";
  // The second save differs from the first only in the missing handler, so the texts it supplied
  // are gone and the digest is another one.
  Grid->OnGetText = nullptr;
  EXPECT_EQ(Fnv(Save(Grid)), 2665332550093439032ULL) << "the document without OnGetText";
}

// A document written into a file stream, plain and compressed, and through
// SaveToFile, holds the bytes written into memory.
TEST_F(CellRecordBytesTest, AFileStreamGetsTheBytesOfMemory) {
  plat::TBitmap Bmp;
  Bmp.SetWidth(2);
  Bmp.SetHeight(3);
  Grid->SetRows(30);
  Grid->SetCols(5);
  // Numbers the cells row by row, from 0 at the top left to 29 * 5 + 4 = 149 at the bottom right.
  // The texts hold characters outside ASCII, and column 2 also gets a colour, so the document
  // mixes plain and styled cells.
  for (int R = 0; R < 30; ++R)
    for (int C = 0; C < 5; ++C) {
      TCellInfo* Cell = Grid->Cells(R, C);
      Cell->SetText(u"项目 " + plat::IntToStr(R * 5 + C));
      if (C == 2) Cell->SetBackColor(plat::clYellow);
    }
  Grid->Cells(3, 1)->GetGraphic()->Assign(&Bmp);
  Grid->Cells(4, 4)->SetRichText(u"rich");
  Grid->Cells(5, 0)->GetItems()->SetText(u"a\nb");
  const plat::UnicodeString File = GetTempFileName();
  // Reads the file anew on each call, since the same name is written three times in this test.
  auto FileBytes = [&] {
    plat::TMemoryStream M;
    M.LoadFromFile(File);
    return StreamBytes(M);
  };
  // The plain round comes first, so the compressed one writes over an existing file. Bytes left
  // over from the earlier round would make the comparison fail, which is why the stream is opened
  // with fmCreate.
  for (bool Compress : {false, true}) {
    SCOPED_TRACE(Compress ? "compressed" : "plain");
    const Bytes InMemory = Save(Grid, Compress);
    {
      // The block ends the stream's life, and with it closes the file, before FileBytes opens it
      // for reading.
      plat::TFileStream F(File, plat::fmCreate);
      Grid->SaveToStream(&F, Compress, true);
    }
    const Bytes InFile = FileBytes();
    EXPECT_TRUE(InFile == InMemory) << Difference(InMemory, InFile);
  }
  // The flag asks for compression, so the file is compared with the compressed bytes in memory.
  Grid->SaveToFile(File, true);
  const Bytes Saved = FileBytes(), Packed = Save(Grid, true);
  EXPECT_TRUE(Saved == Packed) << Difference(Packed, Saved);
  // Reached even when a comparison fails, because the checks above are EXPECT; a failing ASSERT
  // would return early and leave the file behind.
  std::remove(plat::UnicodeToUtf8(File).c_str());
}

// A stream class derived from the memory stream sees every byte of the
// document through its own Write (a stream that watches or limits what it
// takes is not passed by).
TEST_F(CellRecordBytesTest, ADerivedMemoryStreamTakesEveryByteThroughItsWrite) {
  // Counts the bytes offered to Write and passes them on to the base class, so the stream still
  // holds the document.
  class TCountingStream : public plat::TMemoryStream {
   public:
    int Write(const void* Buffer, int Count) override {
      Written += Count;
      return plat::TMemoryStream::Write(Buffer, Count);
    }
    std::int64_t Written = 0;
  };
  Grid->SetRows(20);
  Grid->SetCols(4);
  for (int R = 0; R < 20; ++R)
    for (int C = 0; C < 4; ++C) Grid->Cells(R, C)->SetText(u"c" + plat::IntToStr(R * 4 + C));
  TCountingStream S;
  Grid->SaveToStream(&S, false, true);
  // The two are equal when every byte arrives through Write exactly once. Bytes put straight into
  // the memory would leave Written too small, and a part written a second time over the first
  // would make it too large.
  EXPECT_EQ(S.Written, S.GetSize());
  EXPECT_TRUE(StreamBytes(S) == Save(Grid));
  // A second stream, so that its count starts at zero. The cell at row 3, column 2 holds "c14",
  // and its record must go through Write just as the document does.
  TCountingStream One;
  Grid->SaveCellToStream(3, 2, &One);
  EXPECT_EQ(One.Written, One.GetSize());
}

// A grid showing the records of a table writes each record's field text
// and its check state, not what its cells hold.
TEST_F(CellRecordBytesTest, ABoundGridWritesItsRecordsFields) {
  testsupport::TSQLiteFile File;
  File.Exec(
      "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, qty INT);"
      "INSERT INTO t VALUES (1, 'alpha', 10), (2, 'beta', 20), (3, 'gamma', 30);");
  // The data set and the source are created with Form as their owner, so nothing in this test
  // deletes them.
  auto* Data = new plat::TSQLiteDataSet(Form);
  Data->SetDatabaseName(plat::Utf8ToUnicode(File.Path()));
  Data->SetTableName(u"t");
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  testsupport::LayOutFields(Grid, {u"name", u"qty"}, 0, 3);
  Grid->Cells(0, 0)->SetText(u"Name");
  Grid->Cells(0, 1)->SetText(u"Qty");
  Data->Open();
  Grid->SetDataSource(Source);
  // Content of the grid's own, set after binding: a text in column 2, beside the two titled field
  // columns, and a colour in the Qty column. The document's digest therefore covers the records'
  // fields together with cells that have something of their own.
  Grid->Cells(2, 2)->SetText(u"own");
  Grid->Cells(2, 1)->SetBackColor(plat::clYellow);
  EXPECT_EQ(Fnv(Save(Grid)), 3188599069131028537ULL) << "the document";
  // Lets the grid go of the records before File, a local object, goes out of scope at the end of
  // the test.
  Grid->SetDataSource(nullptr);
}

}  // namespace
}  // namespace velt::testing
