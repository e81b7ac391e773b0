// Values crossing the designer: rows the document does not carry go to the
// designer's grid and back to the caller; numbers a row or the document
// cannot hold are refused with a short message and never wrap; a design
// whose document would not load again is neither applied nor saved, and
// stays open.
#include <functional>
#include <string>

#include "designgrid/DesignCellsFixture.h"
#include "designgrid/DesignPagesFixture.h"
#include "grid/VeltColumn.h"

namespace velt::testing {
namespace design_row_values {

using plat::UnicodeString;

class DesignRowValuesTest : public DesignCellsTest {
 protected:
  UnicodeString Shown(TInspector* I, const UnicodeString& Name) {
    for (int K = 0; K < I->GetCount(); ++K)
      if (DispatchKey(I->GetItems()->Get(K)) == DispatchKey(Name)) return I->GetItemValue(K);
    return u"<none>";
  }
};

// Grid page rows, document-borne or not: the caller's odd value shows in the
// designer; the value typed there reaches the caller on OK.
TEST_F(DesignRowValuesTest, GridRowsCrossTheRoundTripBothWays) {
  struct {
    const char16_t* Row;
    std::function<void(TCustomVeltGrid*)> SetOdd;
    const char16_t* OddShown;
    const char16_t* Typed;
    std::function<std::string(TCustomVeltGrid*)> Get;
    std::string Expected;
  } Cases[] = {
      {u"Cursor", [](TCustomVeltGrid* G) { G->SetCursor(plat::crHandPoint); }, u"crHandPoint", u"-18",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetCursor()); }, "-18"},
      {u"FilterBeginRow", [](TCustomVeltGrid* G) { G->SetFilterBeginRow(2); }, u"2", u"3",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetFilterBeginRow()); }, "3"},
      {u"FilterEndRow", [](TCustomVeltGrid* G) { G->SetFilterEndRow(4); }, u"4", u"5",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetFilterEndRow()); }, "5"},
      {u"ExportHiddenCol", [](TCustomVeltGrid* G) { G->SetExportHiddenCol(false); }, u"False", u"True",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetExportHiddenCol()); }, "1"},
      {u"ExportHiddenRow", [](TCustomVeltGrid* G) { G->SetExportHiddenRow(false); }, u"False", u"True",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetExportHiddenRow()); }, "1"},
      {u"TitleHeight", [](TCustomVeltGrid* G) { G->SetTitleHeight(37); }, u"37", u"41",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetTitleHeight()); }, "41"},
      {u"CurrencyDigits", [](TCustomVeltGrid* G) { G->SetCurrencyDigits(3); }, u"3", u"4",
       [](TCustomVeltGrid* G) { return std::to_string(G->GetCurrencyDigits()); }, "4"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Case.Row));
    Case.SetOdd(Grid);
    UnicodeString Seen;
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(1, 1);
      Seen = Shown(D->Context().GridInspector, Case.Row);
      EditRow(D->Context().GridInspector, Case.Row, Case.Typed);
      ClickButton(D->btnOK);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    EXPECT_EQ(Seen, UnicodeString(Case.OddShown));
    EXPECT_EQ(Case.Get(Grid), Case.Expected);
    EXPECT_EQ(Grid->Cells(1, 1)->GetText(), u"B2");
  }
}

// Numbers the document cannot hold, typed into Grid rows: each is refused
// with a message, the row keeps its value, and OK brings the rest of the
// design back to the caller.
TEST_F(DesignRowValuesTest, OutOfRangeGridRowsAreRefusedAndOkKeepsTheDesign) {
  struct {
    const char16_t* Row;
    const char16_t* Text;
  } Cases[] = {
      {u"CurrencyDigits", u"-1"},      {u"CurrencyCellWidth", u"-2"},   {u"CurrencyCellWidth", u"2000000"},
      {u"TitleHeight", u"2000000"},    {u"RTFLineSpace", u"1e300"},     {u"DefaultRowHeight", u"-5"},
      {u"DefaultColWidth", u"10000000"},    {u"TitleRows", u"7"},            {u"SortEndRow", u"6"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(UnicodeString(Case.Row) + u" = " + Case.Text));
    plat::ClearMessageBoxCalls();
    UnicodeString Before, After;
    TScriptedSession S;
    FindDesigner(S);
    S.Do([&] {
      ClickDesignerCell(2, 1);
      EditRow(D->Context().CellInspector, u"BackColor", u"clRed");
      Before = Shown(D->Context().GridInspector, Case.Row);
      EditRow(D->Context().GridInspector, Case.Row, Case.Text);
      After = Shown(D->Context().GridInspector, Case.Row);
      ClickButton(D->btnOK);
    });
    EXPECT_TRUE(Grid->DesignCells(true, u""));
    EXPECT_EQ(After, Before);
    ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);  // the refusal, nothing at OK
    EXPECT_EQ(Grid->Cells(2, 1)->GetBackColor(), plat::clRed);
    Grid->Cells(2, 1)->SetBackColor(plat::clWhite);
  }
}

// A value put on the designer's grid past the rows (by a command, by code):
// OK says which and keeps the window open with the design; put right, OK
// applies it. File design does not save such a design; the file it saves
// loads.
TEST_F(DesignRowValuesTest, ADesignThatWouldNotLoadIsNeitherAppliedNorSaved) {
  bool StillOpen = false;
  TScriptedSession S;
  FindDesigner(S);
  S.Do([&] {
    ClickDesignerCell(2, 1);
    EditRow(D->Context().CellInspector, u"BackColor", u"clRed");
    D->VeltGrid1->SetTitleHeight(2000000);
    ClickButton(D->btnOK);
  });
  S.Do([&] {
    StillOpen = D->GetVisible();
    D->VeltGrid1->SetTitleHeight(30);
    ClickButton(D->btnOK);
  });
  EXPECT_TRUE(Grid->DesignCells(true, u""));
  EXPECT_TRUE(StillOpen);
  ASSERT_EQ(plat::MessageBoxCalls().size(), 1u);
  EXPECT_NE(plat::MessageBoxCalls()[0].text.find(u"TitleHeight"), UnicodeString::npos);
  EXPECT_EQ(Grid->Cells(2, 1)->GetBackColor(), plat::clRed);
  EXPECT_EQ(Grid->GetTitleHeight(), 30);

  // File design: Save refuses the unfit design, the file stays as it was;
  // put right, the saved file loads.
  const UnicodeString File = plat::GetTempPath() + u"design-row-values.vld";
  Grid->SaveToFile(File, true);
  const std::string Original = FileBytes(File);
  plat::ClearMessageBoxCalls();
  std::string AfterRefusal;
  TScriptedSession F;
  FindDesigner(F);
  F.Do([&] {
    D->VeltGrid1->SetCurrencyCellWidth(2000000);
    D->btnSaveClick(D->btnSave);
    AfterRefusal = FileBytes(File);
    D->VeltGrid1->SetCurrencyCellWidth(40);
    EditRow(D->Context().GridInspector, u"CurrencyDigits", u"5");
    D->btnSaveClick(D->btnSave);
    ClickButton(D->btnCancel);
  });
  Grid->DesignCells(false, File);
  EXPECT_EQ(AfterRefusal, Original);
  EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
  TVeltGrid Check(Form);
  Check.SetParent(Form);
  Check.LoadFromFile(File);
  EXPECT_EQ(Check.GetCurrencyCellWidth(), 40);
  EXPECT_EQ(Check.GetCurrencyDigits(), 5);
  velt::DeleteFile(File);
}

// Cell and Column rows of narrow properties: numbers beyond are refused with
// a message and the old value stays; numbers within are taken as typed.
class NarrowRowsTest : public DesignPagesFixture {};

TEST_F(NarrowRowsTest, OutOfRangeNumbersAreRefusedNeverWrapped) {
  struct {
    bool Column;
    const char16_t* Row;
    const char16_t* Text;
    bool Taken;
    std::function<int(TCustomVeltGrid*)> Get;
    int Expected;
  } Cases[] = {
      {false, u"ComboItemHeight", u"-7", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetComboItemHeight(); }, 20},
      {false, u"ComboItemHeight", u"100000", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetComboItemHeight(); }, 20},
      {false, u"ComboItemHeight", u"65535", true, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetComboItemHeight(); }, 65535},
      {false, u"LeftFrameWidth", u"300", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetLeftFrameWidth(); }, 2},
      {false, u"Digits", u"256", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetDigits(); }, 2},
      {false, u"BiasWidth", u"-1", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetBiasWidth(); }, 1},
      {false, u"Cursor", u"40000", false, [](TCustomVeltGrid* G) { return int(G->Cells(3, 3)->GetCursor()); }, 0},
      {false, u"MaxLength", u"-1", false, [](TCustomVeltGrid* G) { return G->Cells(3, 3)->GetMaxLength(); }, 0},
      {true, u"ComboItemHeight", u"-7", false, [](TCustomVeltGrid* G) { return G->Columns(3)->GetComboItemHeight(); }, 13},
      {true, u"Digits", u"1000", false, [](TCustomVeltGrid* G) { return G->Columns(3)->GetDigits(); }, 2},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(UnicodeString(Case.Row) + u" = " + Case.Text));
    Grid->Cells(3, 3)->SetComboItemHeight(20);
    Grid->Cells(3, 3)->SetLeftFrameWidth(2);
    Grid->Cells(3, 3)->SetDigits(2);
    Grid->Cells(3, 3)->SetBiasWidth(1);
    Grid->Columns(3)->SetComboItemHeight(13);
    Grid->Columns(3)->SetDigits(2);
    Go(3, 3);
    Messages.clear();
    TInspector* I = Case.Column ? Ctx.ColumnInspector : Ctx.CellInspector;
    if (UnicodeString(Case.Row) == u"LeftFrameWidth" && RowIndex(I, Case.Row) < 0) Toggle(I, u"FrameWidth");
    const UnicodeString Before = Shown(I, Case.Row);
    Edit(I, Case.Row, Case.Text);
    EXPECT_EQ(Case.Get(Grid), Case.Expected);
    if (Case.Taken) {
      EXPECT_TRUE(Messages.empty());
      EXPECT_EQ(Shown(I, Case.Row), UnicodeString(Case.Text));
    } else {
      EXPECT_EQ(Messages.size(), 1u);
      EXPECT_EQ(Shown(I, Case.Row), Before);
    }
  }
}

}  // namespace design_row_values
}  // namespace velt::testing
