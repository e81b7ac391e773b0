// The designer over grids that are empty, merged or gone: its commands,
// format tool bar and inspector pages on a grid without rows or columns,
// on a position covered by a merged area, and after its grid was freed
// (before a command or while one of its dialogs is open). Each case checks
// what the grid (or the designer) holds afterwards.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "designgrid/DesignPagesFixture.h"
#include "designgrid/DocumentBytes.h"
#include "designgrid/FileDesigner.h"

#include "controls/DropDownButton.h"
#include "controls/VeltFlatCombo.h"
#include "designer/DesignGrid.h"
#include "designer/GraphiEdit.h"
#include "designer/ItemsEdit.h"
#include "designer/dlgFieldNames.h"
#include "grid/CellInfo.h"
#include "grid/VeltColumn.h"
#include "grid/VeltGrid.h"
#include "platform/db/Fields.h"
#include "platform/db/MemDataSet.h"
#include "platform/dialogs/CommDlg.h"
#include "platform/hosts/ScriptedSession.h"
#include "platform/system/SysUtils.h"
#include "platform/windows/WinApi.h"

namespace velt::testing {
namespace {

using plat::HeadlessHost;
using plat::TScriptedSession;
using plat::UnicodeString;

class DesignerOddGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost::Use();
    plat::ResetWindowSystem();
    plat::ClearDialogAnswers();
    plat::ClearMessageBoxCalls();
    Make();
  }
  void TearDown() override {
    delete D;
    HeadlessHost::RunUntilIdle();
    plat::ClearDialogAnswers();
    plat::ResetWindowSystem();
  }
  // A shown designer over a 6 x 4 grid with texts in column 0.
  void Make() {
    delete D;
    D = ShowFileDesigner(6, 4);
    G = D->VeltGrid1;
  }
  void Go(int Row, int Col) {
    G->SetRow(Row);
    G->SetCol(Col);
    HeadlessHost::RunUntilIdle();
  }
  static void ClickSpeed(plat::TSpeedButton* B) {
    HeadlessHost::Click(static_cast<plat::TWinControl*>(B->GetParent()), B->GetLeft() + 5, B->GetTop() + 5);
  }
  static int Row(TInspector* I, const UnicodeString& Name) {
    for (int K = 0; K < I->GetCount(); ++K)
      if (DispatchKey(I->GetItems()->Get(K)) == DispatchKey(Name)) return K;
    return -1;
  }
  // Every control of the format tool bar, as the user works them.
  void WorkTheFormatBar() {
    for (plat::TSpeedButton* B : {D->btnBold, D->btnItalic, D->btnUnderLine, D->btnCenter, D->btnRightJustify})
      ClickSpeed(B);
    D->edtFont->SetText(u"DejaVu Serif");
    D->edtFontChange(D->edtFont);
    D->cbbFontSize->SetText(u"20");
    D->cbbFontSizeChange(D->cbbFontSize);
    D->btnBackColor->SetSelected(plat::clLime);
    D->btnFontColor->SetSelected(plat::clRed);
    for (plat::TEdit* E : {D->edtRowHeight, D->edtColWidth}) {
      E->SetText(u"40");
      plat::WideChar Key = u'5';
      E->OnKeyPress(E, Key);
      Key = 13;
      E->OnKeyPress(E, Key);
      E->OnExit(E);
    }
    HeadlessHost::RunUntilIdle();
  }
  TfrmDesign* D = nullptr;
  TVeltGrid* G = nullptr;
};

// ---------------------------------------------------------------------------
// A grid without rows or columns

TEST_F(DesignerOddGrids, TheFormatBarAndFrameCommandsChangeNothingOnAnEmptyGrid) {
  for (bool NoRows : {true, false}) {
    SCOPED_TRACE(NoRows ? "no rows" : "no columns");
    Make();
    if (NoRows) G->SetRows(0);
    else G->SetCols(0);
    HeadlessHost::RunUntilIdle();
    D->Context().Modified = false;
    const std::string Before = Bytes(G);
    WorkTheFormatBar();
    for (plat::TMenuItem* Item : {D->menAllFrame, D->menOutFrame, D->menNonFrame, D->menMerge, D->menUnMerge})
      Item->Click();
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(SameDoc(Bytes(G), Before));
    EXPECT_EQ(G->GetUpdateCount(), 0);
    EXPECT_FALSE(D->GetModified());
  }
}

// ---------------------------------------------------------------------------
// A position covered by a merged area

TEST_F(DesignerOddGrids, TheFormatBarShowsAndWritesTheOwnerOfAMergedArea) {
  G->MergeCells(1, 1, 2, 2);
  TCellInfo* Owner = G->PeekCell(1, 1);
  ASSERT_NE(Owner, nullptr);
  Owner->GetFont()->SetSize(20);
  Owner->GetFont()->SetStyle(plat::TFontStyles{plat::fsBold});
  Go(0, 0);
  Go(2, 2);
  D->Context().Modified = false;
  // The bar shows the owner's font, not that of the hidden cell.
  EXPECT_EQ(D->cbbFontSize->GetText(), u"20");
  EXPECT_TRUE(D->btnBold->GetDown());
  ClickSpeed(D->btnItalic);
  const plat::TFontStyles St = Owner->GetFont()->GetStyle();
  EXPECT_TRUE(St.Contains(plat::fsBold) && St.Contains(plat::fsItalic));
  for (auto [R, C] : {std::pair{1, 2}, std::pair{2, 1}, std::pair{2, 2}, std::pair{3, 3}}) {
    TCellInfo* Cell = G->PeekCell(R, C);
    EXPECT_TRUE(!Cell || !Cell->GetFont()->GetStyle().Contains(plat::fsItalic)) << R << "," << C;
  }
  EXPECT_EQ(Owner->GetRows(), 2);
  EXPECT_EQ(Owner->GetCols(), 2);
  EXPECT_TRUE(D->GetModified());
}

// Unmerge with the cursor on a hidden cell of the area undoes the area.
TEST_F(DesignerOddGrids, UnmergeOnACoveredPositionUndoesTheArea) {
  G->MergeCells(1, 1, 2, 2);
  G->MergeCells(3, 2, 4, 3);
  Go(2, 2);
  D->Context().Modified = false;
  D->menUnMerge->Click();
  HeadlessHost::RunUntilIdle();
  EXPECT_EQ(G->PeekCell(1, 1)->GetRows(), 1);
  EXPECT_EQ(G->PeekCell(1, 1)->GetCols(), 1);
  EXPECT_TRUE(G->PeekCell(2, 2)->GetNeedDraw());
  // The other area stays merged.
  EXPECT_EQ(G->PeekCell(3, 2)->GetRows(), 2);
  EXPECT_EQ(G->PeekCell(3, 2)->GetCols(), 2);
  for (int R = 0; R < 6; ++R) EXPECT_EQ(G->PeekCell(R, 0)->GetText(), plat::IntToStr(R));
  EXPECT_TRUE(D->GetModified());
}

// ---------------------------------------------------------------------------
// The designer's grid freed

// Freed before anything runs: no command, tool button, context-menu item,
// format control or page row touches it, none asks anything, the design
// stays unmodified, and the window still closes cleanly.
TEST_F(DesignerOddGrids, AFreedGridLeavesEveryCommandToolAndPageInert) {
  std::vector<TInspector*> Pages = {D->Context().CellInspector, D->Context().ColumnInspector,
                                          D->Context().GridInspector};
  delete G;
  G = nullptr;
  HeadlessHost::RunUntilIdle();
  ASSERT_EQ(D->VeltGrid1, nullptr);
  ASSERT_EQ(D->Context().Grid, nullptr);
  plat::ClearMessageBoxCalls();
  std::function<void(plat::TMenuItem*)> ClickAll = [&](plat::TMenuItem* Menu) {
    for (int K = 0; K < Menu->GetCount(); ++K) {
      plat::TMenuItem* Item = Menu->GetItem(K);
      if (Item->GetCount() > 0) ClickAll(Item);
      else if (Item != D->menAbout && Item != D->menInspector) Item->Click();
    }
  };
  for (plat::TMenuItem* Menu : {D->menFile, D->menEdit, D->menView, D->menInsert}) ClickAll(Menu);
  ClickAll(D->GridPopupMenu->GetItems());
  for (plat::TToolButton* B : {D->btnFileNew, D->btnOpen, D->btnSave, D->btnExport, D->btnImport, D->btnInsertRow,
                               D->btnAppendRow, D->btnDelRow, D->btnInsertCol, D->btnAppendCol, D->btnDelCol,
                               D->btnMerge, D->btnAllFrame, D->btnFrame, D->btnNoFrame, D->btnCopy, D->btnPaste,
                               D->btnCellStyle, D->btnColumnStyle, D->btnPrint, D->btnPageLine})
    B->Click();
  HeadlessHost::RunUntilIdle();
  WorkTheFormatBar();
  for (TInspector* I : Pages)
    for (int K = 0; K < I->GetCount(); ++K) {
      if (I->OnModify) I->OnModify(K);
      if (I->GetProp(K)->Editor) I->GetProp(K)->Editor(nullptr);
    }
  HeadlessHost::RunUntilIdle();
  EXPECT_TRUE(plat::MessageBoxCalls().empty());
  EXPECT_FALSE(D->GetModified());
  EXPECT_EQ(D->VeltGrid1, nullptr);
  // The report page still edits the window's printer, which has no grid
  // now.
  TInspector* Report = D->Context().ReportInspector;
  for (int K = 0; K < Report->GetCount(); ++K)
    if (Report->OnModify) Report->OnModify(K);
  const int Zoom = Row(Report, u"PrintZoom");
  ASSERT_GE(Zoom, 0);
  Report->SetPropValueByName(u"PrintZoom", plat::Variant(150));
  Report->OnModify(Zoom);
  EXPECT_EQ(D->GetPrint()->GetPrintZoom(), 150);
}

// Freed while a page's dialog is open: the page asks for the grid again
// when the dialog closes and writes nothing.
TEST_F(DesignerOddGrids, AGridFreedWhileAPageDialogIsOpenIsNotWritten) {
  struct TCase {
    const char* Name;
    std::function<TInspector*(TDesignContext&)> Page;
    const char16_t* Row;
  } Cases[] = {
      {"cell font", [](TDesignContext& C) { return C.CellInspector; }, u"Font"},
      {"grid font", [](TDesignContext& C) { return C.GridInspector; }, u"Font"},
      {"cell items", [](TDesignContext& C) { return C.CellInspector; }, u"Items"},
      {"column items", [](TDesignContext& C) { return C.ColumnInspector; }, u"Items"},
      {"grid background", [](TDesignContext& C) { return C.GridInspector; }, u"BackGround"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Make();
    Go(1, 1);
    D->Context().Modified = false;
    bool Asked = false;
    // The font rows go through the designer's font dialog, the others
    // through their own forms.
    D->Context().FontDialog = [&](plat::TFont* Font) {
      Asked = true;
      delete G;
      G = nullptr;
      Font->SetSize(30);
      return true;
    };
    TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      Asked = true;
      if (auto* E = dynamic_cast<TItemEditForm*>(F)) E->Memo->GetLines()->Add(u"one");
      delete G;
      G = nullptr;
      F->SetModalResult(plat::mrOk);
    });
    TInspector* I = Case.Page(D->Context());
    const int K = Row(I, Case.Row);
    ASSERT_GE(K, 0);
    ASSERT_TRUE(I->GetProp(K)->Editor);
    I->GetProp(K)->Editor(nullptr);
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(Asked);
    EXPECT_EQ(D->VeltGrid1, nullptr);
    EXPECT_FALSE(D->GetModified());
  }
}

// The grid freed while New's size dialog is open: no new grid, no change.
TEST_F(DesignerOddGrids, AGridFreedWhileACommandsDialogIsOpenEndsTheCommand) {
  struct TCase {
    const char* Name;
    plat::TMenuItem* (*Item)(TfrmDesign*);
  } Cases[] = {
      {"new", [](TfrmDesign* F) { return F->menFileNew; }},
      {"insert rows", [](TfrmDesign* F) { return F->menInsertMoreRow; }},
      {"append columns", [](TfrmDesign* F) { return F->menAddMoreCol; }},
      {"column style", [](TfrmDesign* F) { return F->menColumnStyle; }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Make();
    Go(1, 1);
    D->Context().Modified = false;
    bool Asked = false;
    TScriptedSession S;
    S.Answer([&](plat::TCustomForm* F) {
      Asked = true;
      delete G;
      G = nullptr;
      F->SetModalResult(plat::mrOk);
    });
    Case.Item(D)->Click();
    HeadlessHost::RunUntilIdle();
    EXPECT_TRUE(Asked);
    EXPECT_EQ(D->VeltGrid1, nullptr);
    EXPECT_FALSE(D->GetModified());
  }
}

// ---------------------------------------------------------------------------
// The pages alone over a merged area

class OddGridPages : public DesignPagesFixture {};

// A compound row opened on a covered position shows the owner's values,
// as the page's other rows do.
TEST_F(OddGridPages, ACompoundRowOnACoveredPositionShowsTheOwner) {
  Grid->MergeCells(1, 1, 2, 2);
  Grid->Cells(1, 1)->SetTextTMargin(7);
  Grid->Cells(1, 1)->SetTextLMargin(9);
  Go(2, 2);
  Toggle(Ctx.CellInspector, u"TextMargin");
  EXPECT_EQ(Shown(Ctx.CellInspector, u"TextTMargin"), u"7");
  EXPECT_EQ(Shown(Ctx.CellInspector, u"TextLMargin"), u"9");
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetTextTMargin(), 7);
  EXPECT_FALSE(Ctx.Modified);
}

// The field-name editor on a covered position names the owner's field.
TEST_F(OddGridPages, AFieldNameOnACoveredPositionGoesToTheOwner) {
  auto* Data = new plat::TMemDataSet(Form);
  Data->AddFieldDef(u"ID", plat::ftInteger);
  Data->AddFieldDef(u"名称", plat::ftString, 20);
  Data->Open();
  auto* Source = new plat::TDataSource(Form);
  Source->SetDataSet(Data);
  Grid->SetMasterDataSource(Source);
  Grid->MergeCells(1, 1, 2, 2);
  Go(2, 2);
  TScriptedSession S;
  S.Answer([](plat::TCustomForm* F) {
    auto* Names = dynamic_cast<TfrmFieldNames*>(F);
    ASSERT_NE(Names, nullptr);
    Names->ListBox1->SetItemIndex(1);
    Names->SetModalResult(plat::mrOk);
  });
  const int K = RowIndex(Ctx.CellInspector, u"FieldName");
  ASSERT_GE(K, 0);
  Ctx.CellInspector->GetProp(K)->Editor(nullptr);
  EXPECT_EQ(Grid->PeekCell(1, 1)->GetFieldName(), u"名称");
  EXPECT_EQ(Grid->PeekCell(2, 2)->GetFieldName(), u"");
  EXPECT_EQ(Shown(Ctx.CellInspector, u"FieldName"), u"名称");
  EXPECT_TRUE(Ctx.Modified);
}

}  // namespace
}  // namespace velt::testing
