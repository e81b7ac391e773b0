// Hostile use of the cell-format dialog, the designer's commands, the
// design-time property editors and the package's start-up: empty grids,
// merged cells, bad texts, grids and forms that go away mid-command,
// unbalanced start-up and shutdown. Each case asserts what survived.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "designgrid/DocumentBytes.h"
#include "designgrid/FileDesigner.h"
#include "designgrid/DesignDialogs.h"

#include "controls/Package.h"
#include "platform/dialogs/CommDlg.h"
#include "designer/DesignGrid.h"
#include "designer/EntityStyleForm.h"
#include "designer/InsertCountForm.h"
#include "designer/TableRCForm.h"
#include "designer/VeltGridReg.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/design/DesignHost.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/printers/PaperList.h"
#include "platform/printers/Printers.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"
#include "print/VeltPrint.h"

namespace velt::testing {
namespace design_attack {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

TScriptedSession::TTarget Control(plat::TWinControl* C) {
  return [C] { return C; };
}

class AttackDesigner : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearDialogAnswers();
    plat::ClearMessageBoxCalls();
    D = ShowFileDesigner(6, 4);
    G = D->VeltGrid1;
  }
  void TearDown() override {
    delete D;
    HeadlessHost::RunUntilIdle();
    plat::ClearDialogAnswers();
    plat::ResetWindowSystem();
  }
  void New(const UnicodeString& Rows, const UnicodeString& Cols) {
    NewSheetByDialog(D, Rows, Cols);
  }
  // Runs the format dialog of a command and presses OK.
  void FormatOk(plat::TMenuItem* Item, const std::function<void(TfrmEntityStyle*)>& Before = {}) {
    TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TfrmEntityStyle*>(F);
      ASSERT_NE(Dlg, nullptr);
      if (Before) Before(Dlg);
      plat::ClearMessageBoxCalls();
      Dlg->btnOK->Click();
      OkRefused = Dlg->GetModalResult() == plat::mrNone;
      if (!plat::MessageBoxCalls().empty()) OkError = plat::UnicodeToUtf8(plat::MessageBoxCalls().back().text);
      if (OkRefused) Dlg->btnCancel->Click();
    });
    Item->Click();
    HeadlessHost::RunUntilIdle();
  }
  TfrmDesign* D = nullptr;
  TVeltGrid* G = nullptr;
  bool OkRefused = false;
  std::string OkError;
};

// ---------------------------------------------------------------------------
// New with bad counts

TEST_F(AttackDesigner, NewWithBadCountsChangesNothing) {
  struct {
    const char16_t* Rows;
    const char16_t* Cols;
  } Cases[] = {{u"", u"4"},  {u"4", u""},           {u"-3", u"4"},          {u"4", u"-3"},
               {u"0", u"0"}, {u"2147483647", u"1"}, {u"1", u"2147483647"},  {u"2147483648", u"2"},
               {u"1e3", u"2"},     {u"99999999999999999999", u"99999999999999999999"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(plat::UnicodeToUtf8(C.Rows) + " x " + plat::UnicodeToUtf8(C.Cols));
    const std::string Before = Bytes(G);
    New(C.Rows, C.Cols);
    EXPECT_EQ(G->GetUpdateCount(), 0);
    EXPECT_TRUE(SameDoc(Bytes(G), Before));
  }
}

// Observation, not asserted as a fault: the integer conversion takes hex
// texts, so "0x10" rows makes 16 rows.
TEST_F(AttackDesigner, NewTakesAHexCount) {
  New(u"0x10", u"2");
  EXPECT_EQ(G->GetRows(), 16);
}

TEST_F(AttackDesigner, NewWithGoodCountsTakesThem) {
  New(u" 33 ", u"1");
  EXPECT_EQ(G->GetRows(), 33);
  EXPECT_EQ(G->GetCols(), 1);
  New(u"1", u"1");
  EXPECT_EQ(G->GetRows(), 1);
  EXPECT_EQ(G->GetUpdateCount(), 0);
}

// ---------------------------------------------------------------------------
// The count dialogs of insert/append with hostile counts

TEST_F(AttackDesigner, InsertColumnsWithHugeCountsIsRefused) {
  G->SetRow(1);
  G->SetCol(1);
  HeadlessHost::RunUntilIdle();
  for (const char16_t* Text : {u"2147483647", u"-2147483648", u"1e9", u"  "}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Text));
    const int Cols = G->GetCols();
    TScriptedSession S;
    S.Answer([Text](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TdlgInsertCount*>(F);
      ASSERT_NE(Dlg, nullptr);
      Dlg->edtCount->SetText(Text);
      Dlg->btnOK->Click();
    });
    D->menInsertMoreCol->Click();
    EXPECT_LE(G->GetCols(), Cols + 1);
  }
}

// ---------------------------------------------------------------------------
// The format dialog over odd grids

// The format dialogs over a grid without rows or columns: the font page
// shows the grid's font, OK closes, and nothing changes but what names a
// real column.
TEST_F(AttackDesigner, CellFormatOkOverAGridWithoutRows) {
  G->SetRows(0);
  HeadlessHost::RunUntilIdle();
  const std::string Before = Bytes(G);
  UnicodeString Size;
  FormatOk(D->menCellStyle, [&](TfrmEntityStyle* Dlg) {
    Size = Dlg->edtFontSize->GetText();
    Dlg->chkReadOnly->SetChecked(true);
  });
  EXPECT_EQ(Size, plat::IntToStr(G->GetFont()->GetSize()));
  EXPECT_FALSE(OkRefused) << "OK refused: " << OkError;
  EXPECT_EQ(G->GetRows(), 0);
  EXPECT_TRUE(SameDoc(Bytes(G), Before));
  EXPECT_FALSE(D->GetModified());
}

TEST_F(AttackDesigner, ColumnFormatOkOverAGridWithoutRows) {
  G->SetRows(0);
  HeadlessHost::RunUntilIdle();
  const int Col = G->GetRealCol();
  FormatOk(D->menColumnStyle, [](TfrmEntityStyle* Dlg) { Dlg->chkReadOnly->SetChecked(true); });
  EXPECT_FALSE(OkRefused) << "OK refused: " << OkError;
  EXPECT_EQ(G->GetRows(), 0);
  // The current column (when the grid keeps one) takes the setting; no
  // other does.
  for (int C = 0; C < G->GetCols(); ++C) EXPECT_EQ(G->Columns(C)->GetReadOnly(), C == Col) << C;
  EXPECT_EQ(D->GetModified(), Col >= 0);
}

TEST_F(AttackDesigner, ColumnFormatOkOverAGridWithoutColumns) {
  G->SetCols(0);
  HeadlessHost::RunUntilIdle();
  const std::string Before = Bytes(G);
  FormatOk(D->menColumnStyle, [](TfrmEntityStyle* Dlg) { Dlg->chkReadOnly->SetChecked(true); });
  EXPECT_FALSE(OkRefused) << "OK refused: " << OkError;
  EXPECT_EQ(G->GetCols(), 0);
  EXPECT_TRUE(SameDoc(Bytes(G), Before));
  EXPECT_FALSE(D->GetModified());
}

// A current position on a covered cell of a merged area: the dialog shows
// and writes the area's owner, as the grid's own editing does; the hidden
// cells and every other cell stay as they were, the merge stays.
TEST_F(AttackDesigner, CellFormatOkOverAMergedCellWritesTheOwner) {
  G->MergeCells(1, 1, 2, 2);
  G->Cells(1, 1)->GetFont()->SetSize(20);
  G->SetRow(2);
  G->SetCol(2);
  HeadlessHost::RunUntilIdle();
  UnicodeString Size;
  FormatOk(D->menCellStyle, [&](TfrmEntityStyle* Dlg) {
    Size = Dlg->edtFontSize->GetText();
    Dlg->chkReadOnly->SetChecked(true);
  });
  EXPECT_EQ(Size, u"20");
  EXPECT_FALSE(OkRefused) << "OK refused: " << OkError;
  TCellInfo* Owner = G->PeekCell(1, 1);
  ASSERT_NE(Owner, nullptr);
  EXPECT_TRUE(Owner->GetReadOnly());
  EXPECT_EQ(Owner->GetRows(), 2);
  EXPECT_EQ(Owner->GetCols(), 2);
  EXPECT_EQ(Owner->GetFont()->GetSize(), 20);
  for (int R = 0; R < G->GetRows(); ++R)
    for (int C = 0; C < G->GetCols(); ++C) {
      if (R == 1 && C == 1) continue;
      TCellInfo* Cell = G->PeekCell(R, C);
      EXPECT_TRUE(!Cell || !Cell->GetReadOnly()) << R << "," << C;
    }
  for (int R = 0; R < 6; ++R) EXPECT_EQ(G->PeekCell(R, 0)->GetText(), plat::IntToStr(R));
  EXPECT_TRUE(D->GetModified());
}

TEST_F(AttackDesigner, CellFormatWithBadSizeOverABlockWritesNothing) {
  TVeltGridOptions O = G->GetOptions();
  O.Include(vgoMultiSelect);
  G->SetOptions(O);
  G->SetRow(0);
  G->SetCol(0);
  G->SelectCells(0, 0, 5, 3);
  HeadlessHost::RunUntilIdle();
  const std::string Before = Bytes(G);
  for (const char16_t* Size : {u"x", u"1e999", u"-0", u"99999999999999999999", u"0", u"-12", u""}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Size));
    plat::ClearMessageBoxCalls();
    TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TfrmEntityStyle*>(F);
      ASSERT_NE(Dlg, nullptr);
      Dlg->chkReadOnly->SetChecked(true);
      Dlg->edtFontSize->SetText(Size);
      Dlg->btnOK->Click();
      EXPECT_TRUE(Dlg->GetVisible());
      Dlg->btnCancel->Click();
    });
    D->menCellStyle->Click();
    HeadlessHost::RunUntilIdle();
    EXPECT_EQ(plat::MessageBoxCalls().size(), 1u);
    EXPECT_TRUE(SameDoc(Bytes(G), Before));
  }
}

// The grid goes away while the designer's format dialog is open: the
// dialog's OK ends it as Cancel, the designer forgets the grid, its
// commands do nothing afterwards and it still closes cleanly.
TEST_F(AttackDesigner, GridFreedWhileTheCommandsDialogIsOpen) {
  plat::TModalResult Result = plat::mrNone;
  TScriptedSession S;
  S.Answer([&](plat::TCustomForm* F) {
    auto* Dlg = dynamic_cast<TfrmEntityStyle*>(F);
    ASSERT_NE(Dlg, nullptr);
    Dlg->chkReadOnly->SetChecked(true);
    delete G;
    G = nullptr;
    Dlg->btnOK->Click();
    Result = Dlg->GetModalResult();
  });
  D->menCellStyle->Click();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(Result, plat::mrCancel);
  EXPECT_EQ(D->VeltGrid1, nullptr);
  EXPECT_EQ(D->Context().Grid, nullptr);
  EXPECT_FALSE(D->GetModified());
  for (plat::TMenuItem* Item : {D->menCellStyle, D->menColumnStyle, D->menFileNew, D->menAllFrame, D->menMerge,
                                D->menSave, D->menPageLine, D->menDeleteRow, D->menOK})
    Item->Click();
  HeadlessHost::RunUntilIdle();
  EXPECT_FALSE(D->GetModified());
}

// The designer form is released by a handler while New's dialog is open.
TEST_F(AttackDesigner, FormReleasedWhileNewsDialogIsOpen) {
  TScriptedSession S;
  S.Answer([&](plat::TCustomForm* F) {
    auto* Dlg = dynamic_cast<TfrmTableRC*>(F);
    ASSERT_NE(Dlg, nullptr);
    Dlg->edtRows->SetText(u"3");
    Dlg->edtCols->SetText(u"3");
    D->Release();
    Dlg->btnOK->Click();
  });
  D->menFileNew->Click();
  EXPECT_EQ(G->GetRows(), 3);
  HeadlessHost::RunUntilIdle();
  D = nullptr;  // released
}

// ---------------------------------------------------------------------------
// The dialog on its own

class AttackStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearMessageBoxCalls();
    Form = new plat::TForm(nullptr);
    Grid = new TVeltGrid(Form);
    Grid->SetParent(Form);
    Grid->SetRows(5);
    Grid->SetCols(5);
    Form->Show();
    HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    delete Form;
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
  }
  plat::TForm* Form = nullptr;
  TVeltGrid* Grid = nullptr;
};

TEST_F(AttackStyle, OutOfRangePositionsWriteNothing) {
  const std::string Before = Bytes(Grid);
  for (auto P : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{5, 0}, std::pair{0, 5}, std::pair{1000000, 1000000},
                 std::pair{-5, -5}}) {
    SCOPED_TRACE(std::to_string(P.first) + "," + std::to_string(P.second));
    TfrmEntityStyle D(nullptr);
    // Past the last row or column SetCell raises "Cell position out of
    // bounds" (an exception, recorded, not asserted as a fault).
    try {
      D.SetCell(P.first, P.second, Grid);
    } catch (const plat::Exception& E) {
      std::printf("SetCell(%d,%d) raised: %s\n", P.first, P.second, plat::UnicodeToUtf8(E.Message()).c_str());
      continue;
    }
    TScriptedSession S;
    S.Do([&] { D.chkReadOnly->SetChecked(true); });
    S.Click(Control(D.btnOK), 5, 5);
    bool Refused = false;
    S.Do([&] {
      Refused = D.GetModalResult() == plat::mrNone;
      if (Refused) D.btnCancel->Click();
    });
    D.ShowModal();
    // Without a position the font page shows the grid's font and OK closes.
    EXPECT_EQ(D.edtFontSize->GetText(), plat::IntToStr(Grid->GetFont()->GetSize()));
    EXPECT_FALSE(Refused);
    EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
  }
}

TEST_F(AttackStyle, NilGridAndNilColumn) {
  {
    TfrmEntityStyle D(nullptr);
    D.SetCell(0, 0, nullptr);
    D.btnOKClick(D.btnOK);
  }
  {
    TfrmEntityStyle D(nullptr);
    D.SetColumn(nullptr, Grid);
    D.btnOKClick(D.btnOK);
  }
  SUCCEED();
}

TEST_F(AttackStyle, RichTextCellRoundTripsUnchanged) {
  TCellInfo* C = Grid->Cells(2, 2);
  C->SetCellType(ctRichEdit);
  C->SetText(u"{\\rtf1 \\b bold\\b0  plain}");
  const std::string Before = Bytes(Grid);
  TfrmEntityStyle D(nullptr);
  D.SetCell(2, 2, Grid);
  TScriptedSession S;
  S.Click(Control(D.btnOK), 5, 5);
  EXPECT_EQ(D.ShowModal(), plat::mrOk);
  EXPECT_TRUE(SameDoc(Bytes(Grid), Before));
}

TEST_F(AttackStyle, HostileStepsDigitsAndColoursKeepTheCell) {
  TCellInfo* C = Grid->Cells(1, 1);
  C->SetIncrement(3);
  C->SetDigits(2);
  for (const char16_t* Step : {u"1e999", u"-1e999", u"nan", u"inf", u"-0", u"x"}) {
    SCOPED_TRACE(plat::UnicodeToUtf8(Step));
    TfrmEntityStyle D(nullptr);
    D.SetCell(1, 1, Grid);
    TScriptedSession S;
    S.Do([&] {
      D.edtIncrement->SetText(Step);
      D.edtDigits->SetText(u"99999999999");
      D.cbbFontColor->SetText(u"nonsense");
      D.cbbFrameColor->SetText(u"-1");
      D.edtFrameWidth->SetText(u"1e999");
    });
    S.Click(Control(D.btnOK), 5, 5);
    D.ShowModal();
    const double Inc = Grid->PeekCell(1, 1)->GetIncrement();
    EXPECT_TRUE(std::isfinite(Inc));
    EXPECT_GE(Grid->PeekCell(1, 1)->GetDigits(), 0);
    EXPECT_LE(Grid->PeekCell(1, 1)->GetDigits(), 20);
  }
}

TEST_F(AttackStyle, ExamplesOfHostileNumbers) {
  for (TValueType T : {vtString, vtInteger, vtFloat, vtCurrency, vtPercent, vtChineseDate}) {
    for (const char16_t* Text : {u"x", u"1e999", u"-1e999", u"-0", u"nan", u"",
                                 u"99999999999999999999999999999999999999999999999999999999999999"}) {
      for (int Digits : {-5, 0, 400}) {
        SCOPED_TRACE(plat::UnicodeToUtf8(Text) + " " + std::to_string(int(T)) + " " + std::to_string(Digits));
        const UnicodeString S = FormatClassExample(T, Text, Digits, true, true);
        EXPECT_LT(S.size(), 2000u);
      }
    }
  }
}

TEST_F(AttackStyle, ColourTexts) {
  plat::TColor Col = plat::clRed;
  for (const char16_t* Bad : {u"nonsense", u"", u" ", u"1e3", u"0x", u"$"}) {
    EXPECT_FALSE(ColorOfListText(Bad, Col)) << plat::UnicodeToUtf8(Bad);
  }
  // an integer outside any colour: accepted or refused, never a crash
  ColorOfListText(u"99999999999999999999", Col);
  ColorOfListText(u"-2147483648", Col);
}

// ---------------------------------------------------------------------------
// The dialog's start-up and shutdown, unbalanced

TEST_F(AttackStyle, FinalizeWithoutInitializeAndTwiceEach) {
  EntityStyleFormFinalize();
  EntityStyleFormFinalize();
  EXPECT_FALSE(bool(TCustomVeltGrid::FormatDialogHook));
  Grid->CellSetting(1, 1);  // no dialog, nothing happens
  EntityStyleFormInitialize();
  EntityStyleFormInitialize();
  EXPECT_TRUE(bool(TCustomVeltGrid::FormatDialogHook));
  EntityStyleFormFinalize();
  EntityStyleFormFinalize();
  EXPECT_FALSE(bool(TCustomVeltGrid::FormatDialogHook));
  EntityStyleFormInitialize();  // as the library left it
}

TEST_F(AttackStyle, PackageFinalizeWithoutInitializeThenTwiceEach) {
  const int Count = velt::InitializeCount();
  velt::Finalize();
  EXPECT_EQ(velt::InitializeCount(), Count);
  velt::Initialize();
  velt::Initialize();
  EXPECT_EQ(velt::InitializeCount(), Count + 2);
  velt::Finalize();
  velt::Finalize();
  EXPECT_EQ(velt::InitializeCount(), Count);
  // The grid made by first use still works and its format dialog is still
  // there: first use started the units, and the host's pair after it does
  // not stop them under live grids.
  EXPECT_TRUE(velt::LibraryStarted());
  EXPECT_TRUE(bool(TCustomVeltGrid::FormatDialogHook));
  Grid->Cells(0, 0)->SetText(u"after");
  {
    TScriptedSession S;
    S.Answer([](plat::TCustomForm* F) {
      auto* Dlg = dynamic_cast<TfrmEntityStyle*>(F);
      ASSERT_NE(Dlg, nullptr);
      Dlg->chkReadOnly->SetChecked(true);
      Dlg->btnOK->Click();
    });
    Grid->CellSetting(1, 1);
  }
  ASSERT_NE(Grid->PeekCell(1, 1), nullptr);
  EXPECT_TRUE(Grid->PeekCell(1, 1)->GetReadOnly());
  EXPECT_EQ(Grid->PeekCell(0, 0)->GetText(), u"after");
  EXPECT_TRUE(Grid->PeekCell(0, 0) && !Grid->PeekCell(0, 0)->GetReadOnly());
  velt::Finalize();
  velt::Finalize();
  EXPECT_EQ(velt::InitializeCount(), Count);
  velt::StartLibrary();  // leave the process as the other tests expect it
  EntityStyleFormInitialize();
}

// ---------------------------------------------------------------------------
// The paper property with hostile texts and paper lists

class AttackPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearMessageBoxCalls();
    DesignGridInitialize();
    Host = std::make_unique<plat::TDesignHost>();
    Host->GetForm()->Show();
    Host->LoadPackage(u"veltlib", &velt::VeltGridReg::Register);
  }
  void TearDown() override {
    Host.reset();
    DesignGridFinalize();
    HeadlessHost::RunUntilIdle();
    plat::ResetWindowSystem();
    plat::ReloadPrinterDevices("127.0.0.1:1");
  }
  static plat::TPrinterDevice Printer(std::vector<short> Papers) {
    plat::TPrinterDevice D;
    D.Name = u"Papers";
    D.Papers = std::move(Papers);
    return D;
  }
  std::unique_ptr<plat::TDesignHost> Host;
};

TEST_F(AttackPaper, HostileTextsOverEmptyAndHugePaperLists) {
  std::vector<short> Many;
  for (int K = 0; K < 300; ++K) Many.push_back(static_cast<short>(K % 41 + 1));
  std::vector<short> Negative = {-1, 0, 32767, -32768};
  for (const auto& Papers : {std::vector<short>{}, Many, Negative}) {
    SCOPED_TRACE(Papers.size());
    plat::SetPrinterDevices({Printer(Papers)});
    plat::TComponent* Print = Host->DropComponent(u"TVeltPrint");
    auto* P = static_cast<TVeltPrint*>(Print);
    const int Kept = P->GetPageSize();
    for (const char16_t* Bad : {u"foo", u"256x", u"-1", u"32768", u"99999999999", u"1e2", u"\u0000"}) {
      SCOPED_TRACE(plat::UnicodeToUtf8(Bad));
      try {
        Host->SetPropertyValue(Print, u"PageSize", Bad);
      } catch (const plat::EPropertyError&) {
      }
      EXPECT_EQ(P->GetPageSize(), Kept);
    }
    const auto Values = Host->GetPropertyValues(Print, u"PageSize");
    EXPECT_LE(Values.size(), 256u);
    EXPECT_FALSE(Host->GetPropertyValue(Print, u"PageSize").empty());
    Host->SetPropertyValue(Print, u"PageSize", u"256");
    EXPECT_EQ(P->GetPageSize(), 256);
    P->SetPageSize(-1);
    EXPECT_FALSE(Host->GetPropertyValue(Print, u"PageSize").empty());
    P->SetPageSize(32767);
    EXPECT_FALSE(Host->GetPropertyValue(Print, u"PageSize").empty());
  }
  plat::SetPrinterDevices({});
  plat::TComponent* Print = Host->DropComponent(u"TVeltPrint");
  EXPECT_THROW(Host->SetPropertyValue(Print, u"PageSize", u"foo"), plat::EPropertyError);
  Host->GetPropertyValues(Print, u"PageSize");
}

}  // namespace design_attack
}  // namespace velt::testing

#include "grid/SQLiteGridFixture.h"

namespace velt::testing {
namespace design_attack {

class AttackBound : public SQLiteGridFixture {};

// A column of a data-bound grid: OK writes that column; the data set closed
// while the dialog is open leaves the dialog without a column to write.
TEST_F(AttackBound, ColumnFormatOverABoundColumnAndTheDataSetClosedMidDialog) {
  OpenAndBind();
  HeadlessHost::RunUntilIdle();
  ASSERT_GT(Grid->GetCols(), 1);
  {
    TfrmEntityStyle D(nullptr);
    D.SetColumn(Grid->Columns(1), Grid);
    TScriptedSession S;
    S.Do([&] { D.chkReadOnly->SetChecked(true); });
    S.Click(Control(D.btnOK), 5, 5);
    EXPECT_EQ(D.ShowModal(), plat::mrOk);
    EXPECT_TRUE(Grid->Columns(1)->GetReadOnly());
  }
  {
    TfrmEntityStyle D(nullptr);
    D.SetColumn(Grid->Columns(1), Grid);
    TScriptedSession S;
    S.Do([&] { D.chkPrintable->SetChecked(!D.chkPrintable->GetChecked()); });
    S.Do([&] { Data->Close(); Grid->SetDataSource(nullptr); });
    S.Click(Control(D.btnOK), 5, 5);
    S.Do([&] { if (D.GetModalResult() == plat::mrNone) D.btnCancel->Click(); });
    D.ShowModal();
  }
  {
    TfrmEntityStyle D(nullptr);
    D.SetCell(1, 1, Grid);
    TScriptedSession S;
    S.Click(Control(D.btnOK), 5, 5);
    S.Do([&] { if (D.GetModalResult() == plat::mrNone) D.btnCancel->Click(); });
    D.ShowModal();
  }
  EXPECT_FALSE(Bytes(Grid).empty());
}

}  // namespace design_attack
}  // namespace velt::testing
