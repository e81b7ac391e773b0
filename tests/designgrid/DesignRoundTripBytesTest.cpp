// OK in the designer without any edit: the calling grid's document is the
// same, byte for byte, for grids of every kind (texts, styles, merged
// areas, pictures, rich cells, units, groups, a bound data set).
#include <cstdlib>
#include <functional>
#include <fstream>

#include "designgrid/DesignCellsFixture.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/data/GridDocument.h"
#include "platform/db/MemDataSet.h"
#include "platform/graphics/Graphics.h"
#include "grid/VeltGrid.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace {

// Compares the calling grid's document, as bytes, before and after a whole visit to the designer.
// Each test builds a grid, takes Bytes, queues its clicks and edits on a TScriptedSession and then
// calls DesignCells, during which the queued steps run. OK must bring back the design and Cancel
// must change nothing, and in both cases TempFiles() has to match Temps afterwards. The tests that
// loop over cases call TearDown and SetUp themselves, so no case sees the grid of the one before.
class DesignRoundTripBytesTest : public DesignCellsTest {
 protected:
  // Opens the designer on the grid and presses OK at once.
  bool OkWithoutEdits() {
    // The steps are queued before DesignCells, because that call returns only when the designer
    // has closed. FindDesigner goes first so that D is set when the click runs.
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] { ClickButton(D->btnOK); });
    return Grid->DesignCells(true, u"");
  }
};

// Column 0 holds its two keys in five runs (A A, B B, A, B, A), not sorted, so equal keys are not
// all neighbours when a test groups by it. Column 2 holds 1 to 7, each once. The sizes set here
// must match the table and the loop bounds.
void FillSales(TVeltGrid* G) {
  G->SetRows(7);
  G->SetCols(3);
  const char16_t* Rows[][3] = {{u"A", u"x", u"2"}, {u"A", u"x", u"3"}, {u"B", u"y", u"1"}, {u"B", u"x", u"5"},
                               {u"A", u"y", u"4"}, {u"B", u"y", u"6"}, {u"A", u"x", u"7"}};
  for (int R = 0; R < 7; ++R)
    for (int C = 0; C < 3; ++C) G->Cells(R, C)->SetText(Rows[R][C]);
}

// The caller owns the bitmap. The makers below pass its raw pointer to SetGraphic and free it on
// return, which is before the document is written.
std::unique_ptr<plat::TBitmap> RedSquare() {
  auto B = std::make_unique<plat::TBitmap>();
  // The size comes before the fill, since a bitmap without an area has nothing to paint.
  B->SetSize(8, 8);
  B->GetCanvas()->GetBrush()->SetColor(plat::clRed);
  B->GetCanvas()->FillRect(plat::TRect(0, 0, 8, 8));
  return B;
}

// Where two documents differ, shown as the bytes around the first
// difference, for the failure message.
std::string Around(const std::string& Doc, long long At) {
  std::string Out;
  static const char* Hex = "0123456789abcdef";
  // The window runs from 8 bytes before At to 24 after it, cut to the document: At = 100 shows
  // bytes 92 to 123. If At is the end of the shorter document, its last 8 bytes are shown.
  for (long long I = std::max(0LL, At - 8); I < std::min<long long>(Doc.size(), At + 24); ++I) {
    // Plain char may be signed, and a byte from 0x80 up would then give a negative index into Hex.
    // As unsigned, 0xE9 gives "e9".
    const unsigned char B = static_cast<unsigned char>(Doc[std::size_t(I)]);
    Out += Hex[B >> 4];
    Out += Hex[B & 15];
    // The bar follows the last equal byte, so the first differing one stands right after it. With
    // At = 0 there is no such byte and no bar.
    Out += I == At - 1 ? '|' : ' ';
  }
  return Out;
}

TEST_F(DesignRoundTripBytesTest, OkWithoutEditsKeepsTheDocumentOfEveryKindOfGrid) {
  // Make changes the grid that SetUp has just built; an empty one, as in "text cells", keeps the
  // fixture's own texts. F serves as owner for the data sets, sources and printers made with new,
  // so the makers do not delete them.
  const struct {
    const char* Name;
    std::function<void(TVeltGrid* G, plat::TForm* F)> Make;
  } Kinds[] = {
      {"plain", [](TVeltGrid* G, plat::TForm*) {
         G->SetRows(8);
         G->SetCols(5);
       }},
      {"text cells", [](TVeltGrid*, plat::TForm*) {}},
      {"text in the first cell", [](TVeltGrid* G, plat::TForm*) { G->Cells(0, 0)->SetText(u"A1"); }},
      {"styled cells",
       [](TVeltGrid* G, plat::TForm*) {
         TCellInfo* C = G->Cells(2, 1);
         C->GetFont()->SetSize(16);
         C->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
         C->SetBackColor(plat::clYellow);
         G->Cells(4, 3)->SetBackColor(plat::clAqua);
       }},
      {"merged", [](TVeltGrid* G, plat::TForm*) { G->MergeCells(1, 1, 2, 2); }},
      {"merged over the first cell",
       [](TVeltGrid* G, plat::TForm*) {
         // The text is set before the merge, so the cell already has content when it becomes the
         // first of the area.
         G->Cells(0, 0)->SetText(u"owner");
         G->MergeCells(0, 0, 1, 2);
       }},
      {"pictures",
       [](TVeltGrid* G, plat::TForm*) {
         auto B = RedSquare();
         G->Cells(2, 2)->GetGraphic()->SetGraphic(B.get());
         G->GetBackGround()->SetGraphic(B.get());
       }},
      {"rich cells",
       [](TVeltGrid* G, plat::TForm*) {
         TCellInfo* C = G->Cells(2, 2);
         C->SetCellType(ctRichEdit);
         // In RTF the first space after \b0 ends the control word and the second is text, so the
         // cell reads "bold plain" with only the first word bold.
         C->SetText(u"{\\rtf1 \\b bold\\b0  plain}");
       }},
      {"millimetres", [](TVeltGrid* G, plat::TForm*) { G->SetUnitType(utMillimeter); }},
      {"inches",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetUnitType(utInch);
         G->Columns(1)->SetWidth(150);
       }},
      {"hidden rows and columns in millimetres",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetUnitType(utMillimeter);
         // Row 2 and column 1 get sizes of their own before they are hidden, so the round trip
         // must also keep sizes that are not on screen. Row 4 is hidden with the height it had.
         G->SetRowHeight(2, 37);
         G->SetColWidth(1, 91);
         G->SetRowVisible(2, false);
         G->SetColVisible(1, false);
         G->SetRowVisible(4, false);
       }},
      {"hidden rows and columns in inches",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetUnitType(utInch);
         G->SetRowHeight(1, 23);
         G->SetColWidth(2, 77);
         G->SetRowVisible(1, false);
         G->SetColVisible(2, false);
         G->SetColVisible(3, false);
       }},
      {"grouped with a hidden row, in inches",
       [](TVeltGrid* G, plat::TForm*) {
         FillSales(G);
         G->SetUnitType(utInch);
         G->Group(u"0", -1, true);
         // Hidden after Group, so 3 is an index into the rows as grouping left them.
         G->SetRowVisible(3, false);
       }},
      {"rich and picture cells merged",
       [](TVeltGrid* G, plat::TForm*) {
         auto B = RedSquare();
         G->Cells(1, 1)->GetGraphic()->SetGraphic(B.get());
         G->MergeCells(1, 1, 2, 2);
         TCellInfo* C = G->Cells(4, 0);
         C->SetCellType(ctRichEdit);
         C->SetText(u"{\\rtf1 \\i it\\i0  x}");
         G->MergeCells(4, 0, 5, 1);
       }},
      {"title and footer rows",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetTitleRows(1);
         G->SetFooterRows(1);
       }},
      {"grouped",
       [](TVeltGrid* G, plat::TForm*) {
         FillSales(G);
         G->Group(u"0", -1, true);
       }},
      {"megabytes, one cell over a megabyte",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetRows(1000);
         G->SetCols(10);
         G->BeginUpdate();
         for (int R = 0; R < 1000; ++R)
           for (int C = 0; C < 10; ++C) G->Cells(R, C)->SetText(plat::IntToStr(R * 10 + C));
         // Replaces the "5005" the loop put here. 600,000 UTF-16 units of two bytes make 1,200,000
         // bytes in one cell.
         G->Cells(500, 5)->SetText(UnicodeString(600000, u'w'));
         G->EndUpdate();
       }},
      {"data-bound",
       [](TVeltGrid* G, plat::TForm* F) {
         auto* Data = new plat::TMemDataSet(F);
         Data->AddFieldDef(u"Name", plat::ftString, 20);
         Data->Open();
         for (int I = 0; I < 20; ++I) Data->AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
         auto* Source = new plat::TDataSource(F);
         Source->SetDataSet(Data);
         G->SetDataSource(Source);
       }},
      {"data-bound to the user's columns",
       [](TVeltGrid* G, plat::TForm* F) {
         auto* Data = new plat::TMemDataSet(F);
         Data->AddFieldDef(u"Name", plat::ftString, 20);
         Data->AddFieldDef(u"Code", plat::ftInteger, 0);
         Data->Open();
         for (int I = 0; I < 20; ++I) Data->AppendRecord({plat::Variant(u"N" + plat::IntToStr(I)), plat::Variant(I)});
         auto* Source = new plat::TDataSource(F);
         Source->SetDataSet(Data);
         G->SetTitleRows(1);
         G->Cells(0, 0)->SetText(u"Title");
         // The columns are bound against the field order (Code, the second field, in column 0 and
         // Name in column 2), with a hidden column without a field between them. The names are set
         // before the data source, so they are there when the grid is bound.
         G->Columns(0)->SetFieldName(u"Code");
         G->Columns(2)->SetFieldName(u"Name");
         G->SetColVisible(1, false);
         G->SetDataSource(Source);
       }},
      {"a bound printer with its settings",
       [](TVeltGrid* G, plat::TForm* F) {
         auto* P = new TVeltPrint(F);
         P->SetVeltGrid(G);
         P->SetDocumentName(u"Quarterly");
       }},
  };
  for (const auto& K : Kinds) {
    SCOPED_TRACE(K.Name);
    // The framework has already called SetUp once and calls TearDown once after the body, so this
    // order keeps the calls paired. Grid and Form are read again after it, never kept across
    // cases.
    TearDown();
    SetUp();
    K.Make(Grid, Form);
    // Pending work is finished before the first snapshot; otherwise a late change could show up as
    // a difference made by the designer.
    HeadlessHost::RunUntilIdle();
    const std::string Before = Bytes(Grid);
    // An ASSERT ends the whole test, so the remaining kinds are not run after a failure here; the
    // EXPECTs below let the loop go on.
    ASSERT_TRUE(OkWithoutEdits());
    const std::string After = Bytes(Grid);
    const long long At = FirstDifference(Before, After);
    // At is negative when the documents are equal. The file names are fixed, so with several
    // differing kinds the last one's documents remain.
    if (std::getenv("VELT_DUMP_DOCS") && At >= 0) {
      std::ofstream("/tmp/design_before.bin", std::ios::binary) << Before;
      std::ofstream("/tmp/design_after.bin", std::ios::binary) << After;
    }
    EXPECT_TRUE(SameDoc(After, Before)) << "\nbefore " << Around(Before, At) << "\nafter  " << Around(After, At);
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// Edits in the designer (a text, a column width, a row hidden) answered by
// Cancel and No: the calling grid's document stays byte for byte, on grids
// whose copy is not a plain one.
TEST_F(DesignRoundTripBytesTest, CancelAfterEditsKeepsTheDocument) {
  const struct {
    const char* Name;
    std::function<void(TVeltGrid* G, plat::TForm* F)> Make;
  } Kinds[] = {
      {"grouped in inches",
       [](TVeltGrid* G, plat::TForm*) {
         FillSales(G);
         G->SetUnitType(utInch);
         G->Group(u"0", -1, true);
       }},
      {"hidden rows in millimetres",
       [](TVeltGrid* G, plat::TForm*) {
         G->SetUnitType(utMillimeter);
         G->SetRowVisible(2, false);
         G->SetColVisible(3, false);
       }},
      {"data-bound",
       [](TVeltGrid* G, plat::TForm* F) {
         auto* Data = new plat::TMemDataSet(F);
         Data->AddFieldDef(u"Name", plat::ftString, 20);
         Data->Open();
         for (int I = 0; I < 20; ++I) Data->AppendRecord({plat::Variant(u"N" + plat::IntToStr(I))});
         auto* Source = new plat::TDataSource(F);
         Source->SetDataSet(Data);
         G->SetTitleRows(1);
         G->Columns(0)->SetFieldName(u"Name");
         G->SetDataSource(Source);
       }},
  };
  for (const auto& K : Kinds) {
    SCOPED_TRACE(K.Name);
    TearDown();
    SetUp();
    K.Make(Grid, Form);
    HeadlessHost::RunUntilIdle();
    const std::string Before = Bytes(Grid);
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      // The width and the hidden row are set directly on the designer's grid, while the text goes
      // through the inspector, so Cancel has to discard both sorts of change.
      D->VeltGrid1->SetColWidth(1, 150);
      D->VeltGrid1->SetRowVisible(1, false);
      // The answer must be queued before the click, because the question comes up while the click
      // is being handled.
      plat::PushMessageBoxAnswer(plat::IDNO);
      ClickButton(D->btnCancel);
    });
    EXPECT_FALSE(Grid->DesignCells(true, u""));
    // Without this check an unchanged document could simply mean that the edits never ran.
    EXPECT_EQ(S.Pending(), 0);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    EXPECT_EQ(TempFiles(), Temps);
  }
}

// A large grid, its document read from the designer's files in pieces (as
// one over the whole-read size is): OK gives the caller exactly the design,
// Cancel leaves the caller's document byte for byte. With OK the caller has
// a printer, so that its document can hold the designer's report settings
// too and equals the design grid's byte for byte (a caller without one
// saves no report settings).
TEST_F(DesignRoundTripBytesTest, ALargeGridReadInPiecesGetsTheDesignOrKeepsItsDocument) {
  // Limits is a reference to a setting that outlives this test, so its old value is kept and put
  // back.
  TGridDocumentLimits& Limits = TGridDocumentReader::Limits();
  const std::int64_t WholeUpTo = Limits.ReadWholeUpTo;
  for (bool Ok : {true, false}) {
    SCOPED_TRACE(Ok ? "OK" : "Cancel");
    TearDown();
    SetUp();
    if (Ok) (new TVeltPrint(Form))->SetVeltGrid(Grid);
    Grid->SetRows(12000);
    Grid->SetCols(3);
    for (int R = 0; R < 12000; ++R) {
      Grid->Cells(R, 0)->SetText(u"row " + plat::IntToStr(R));
      // Every third row gets a number, such as "21" in row 3. Row 11999 leaves a remainder of 2,
      // so the later "last" goes into a cell without text, as "designed" does in column 1.
      if (R % 3 == 0) Grid->Cells(R, 2)->SetText(plat::IntToStr(R * 7));
    }
    HeadlessHost::RunUntilIdle();
    const std::string Before = Bytes(Grid);
    ASSERT_GT(Before.size(), std::size_t{2} << 20);  // more than one piece
    // With a limit of 0 a document of any length is too big to be read whole. It is lowered only
    // after the ASSERT above, whose early return would otherwise leave it at 0 for later tests.
    Limits.ReadWholeUpTo = 0;
    std::string Designed;
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(1, 1);
      EditRow(D->Context().CellInspector, u"Text", u"designed");
      D->VeltGrid1->Cells(11999, 2)->SetText(u"last");
      D->VeltGrid1->SetColWidth(1, 150);
      // Taken after the last edit and before the click, while the designer's grid still exists;
      // this is what the caller must hold after OK.
      Designed = Bytes(D->VeltGrid1);
      EXPECT_EQ(D->VeltGrid1->Cells(1, 1)->GetText(), u"designed");
      if (!Ok) plat::PushMessageBoxAnswer(plat::IDNO);
      ClickButton(Ok ? D->btnOK : D->btnCancel);
    });
    const bool Answer = Grid->DesignCells(true, u"");
    // Restored before any check, since a failing ASSERT below would leave the function.
    Limits.ReadWholeUpTo = WholeUpTo;
    EXPECT_EQ(Answer, Ok);
    EXPECT_EQ(S.Pending(), 0);
    // If the edits had not changed the document, the comparisons below could not tell OK from
    // Cancel.
    ASSERT_NE(Designed, Before);
    if (!Ok) {
      EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
    } else {
      // Every text where it was, the two edits in their cells.
      ASSERT_EQ(Grid->GetRows(), 12000);
      // Differences are counted and checked once, so a broken load gives one failure and not up to
      // 36,000.
      int Wrong = 0;
      for (int R = 0; R < 12000; ++R)
        for (int C = 0; C < 3; ++C) {
          plat::UnicodeString Want = C == 0 ? u"row " + plat::IntToStr(R)
                                     : C == 2 && R % 3 == 0 ? plat::IntToStr(R * 7)
                                                            : plat::UnicodeString();
          if (R == 1 && C == 1) Want = u"designed";
          if (R == 11999 && C == 2) Want = u"last";
          // A null cell counts as one with empty text, which is what Want holds for cells that
          // were never filled.
          TCellInfo* Cell = Grid->PeekCell(R, C);
          Wrong += (Cell ? Cell->GetText() : plat::UnicodeString()) != Want;
        }
      EXPECT_EQ(Wrong, 0);
      EXPECT_EQ(Grid->GetColWidth(1), 150);
      EXPECT_TRUE(SameDoc(Bytes(Grid), Designed));
    }
    EXPECT_EQ(TempFiles(), Temps);
  }
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// A Report-page edit answered by Cancel and No: the calling grid's printer
// keeps its settings and the grid its document.
TEST_F(DesignRoundTripBytesTest, CancelAfterAReportEditKeepsTheCallersPrinter) {
  auto* P = new TVeltPrint(Form);
  P->SetVeltGrid(Grid);
  // Set before the snapshot, so "Before" is part of the document that Cancel has to preserve.
  P->SetDocumentName(u"Before");
  const std::string Before = Bytes(Grid);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    EditRow(D->Context().ReportInspector, u"DocumentName", u"Quarterly");
    plat::PushMessageBoxAnswer(plat::IDNO);
    ClickButton(D->btnCancel);
  });
  EXPECT_FALSE(Grid->DesignCells(true, u""));
  EXPECT_EQ(S.Pending(), 0);
  // The printer is asked directly as well, so a changed setting is caught on the object itself and
  // not only through the grid's document.
  EXPECT_EQ(P->GetDocumentName(), u"Before");
  EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  EXPECT_EQ(TempFiles(), Temps);
}

}  // namespace
}  // namespace velt::testing

namespace velt::testing {
namespace {

// The calling grid's printer freed while the designer is open, after a
// Report-page edit: OK writes the grid's design back and touches no freed
// printer; the grid, bound to none now, keeps its cells.
TEST_F(DesignRoundTripBytesTest, TheCallersPrinterFreedWhileTheDesignerIsOpen) {
  auto* P = new TVeltPrint(Form);
  P->SetVeltGrid(Grid);
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    EditRow(D->Context().ReportInspector, u"DocumentName", u"Quarterly");
    ClickDesignerCell(1, 1);
    EditRow(D->Context().CellInspector, u"Text", u"designed");
    // Freed after the Report edit and before OK, so the designer has a changed report setting to
    // hand back and no printer to receive it.
    delete P;
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_EQ(S.Pending(), 0);
  EXPECT_EQ(Grid->GetReportSettings(), nullptr);
  EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"designed");
  // An untouched cell: "C4" is the fixture's text for column index 2 and row index 3. It shows
  // that the rest of the grid came back along with the edit.
  EXPECT_EQ(Grid->Cells(3, 2)->GetText(), u"C4");
  EXPECT_EQ(TempFiles(), Temps);
}

}  // namespace
}  // namespace velt::testing
