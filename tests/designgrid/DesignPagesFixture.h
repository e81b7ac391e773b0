#pragma once
// The designer's four pages driven without the designer window: a grid
// and its report printer on a form, the inspector tool window with its four
// inspectors, the lists, the context and the pages, wired as the window
// wires them. Edits go through the inspector's own editor: the row is
// selected, its text typed and Enter pressed. Questions are answered from
// a queue; every message box is recorded.

#include <deque>
#include <string>
#include <vector>

#include "designer/DesignPages.h"
#include "designer/InspForm.h"
#include "grid/VeltGrid.h"
#include "print/PrintFixture.h"

namespace velt::testing {

class DesignPagesFixture : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    Resize(10, 8);
    Insp = new TfrmInspForm(Form, nullptr);
    Lists = std::make_unique<TInspectorLists>();
    Ctx.Grid = Grid;
    Ctx.Print = Print;
    Ctx.CellInspector = Insp->GetCellInspector();
    Ctx.ColumnInspector = Insp->GetColumnInspector();
    Ctx.GridInspector = Insp->GetGridInspector();
    Ctx.ReportInspector = Insp->GetReportInspector();
    Ctx.Lists = Lists.get();
    Ctx.MessageBox = [this](const plat::UnicodeString& Text, int Flags) {
      Messages.push_back(Text);
      if (Answers.empty()) return (Flags & 0x0F) == 0 ? 1 : 7;  // IDOK, or IDNO to a question
      const int A = Answers.front();
      Answers.pop_front();
      return A;
    };
    Ctx.FontDialog = [this](plat::TFont* Font) {
      if (!FontAnswer) return false;
      FontAnswer(Font);
      return true;
    };
    Pages = std::make_unique<TDesignPages>(Ctx);
    Pages->InspForm = Insp;
    Pages->FillPages();
    Grid->OnAfterEnterCell = [this](plat::TObject*, int Row, int Col) { Pages->AfterSelectCell(Row, Col); };
    Grid->OnUpdateData = [this](plat::TObject*, int Row, int Col) { Pages->UpdateData(Row, Col); };
    Insp->Show();
    plat::HeadlessHost::RunUntilIdle();
  }
  void TearDown() override {
    Grid->OnAfterEnterCell = nullptr;
    Grid->OnUpdateData = nullptr;
    delete Insp;
    Insp = nullptr;
    Pages.reset();
    PrintFixture::TearDown();
  }

  // Makes (Row, Col) current, as a click does, and reloads the pages.
  void Go(int Row, int Col) {
    Grid->SetRow(Row);
    Grid->SetCol(Col);
    Pages->AfterSelectCell(Row, Col);
  }
  // Selects the block Row1..Row2 x Col1..Col2 with the current cell at
  // (Row1, Col1).
  void Block(int Row1, int Col1, int Row2, int Col2) {
    Option(vgoMultiSelect, true);
    Go(Row1, Col1);
    Grid->SelectCells(Row1, Col1, Row2, Col2);
    plat::HeadlessHost::RunUntilIdle();
  }
  int RowIndex(TInspector* I, const plat::UnicodeString& Name) {
    for (int K = 0; K < I->GetCount(); ++K)
      if (DispatchKey(I->GetItems()->Get(K)) == DispatchKey(Name)) return K;
    return -1;
  }
  // Types Text into the row and presses Enter.
  void Edit(TInspector* I, const plat::UnicodeString& Name, const plat::UnicodeString& Text) {
    const int K = RowIndex(I, Name);
    ASSERT_GE(K, 0) << "no row " << plat::UnicodeToUtf8(Name);
    ShowPage(I);
    I->SetItemIndex(K);
    I->GetEditor()->SetFocus();
    I->GetEditor()->SelectAll();
    if (Text.empty()) plat::HeadlessHost::KeyPress(plat::VK_DELETE);
    else plat::HeadlessHost::TypeText(Text);
    // Enter runs an editor row's dialog; its typed text is committed when
    // the page loses the focus.
    if (I->GetProp(K)->DataType.Contains(dtHasEditor)) I->Deactivate();
    else plat::HeadlessHost::KeyPress(plat::VK_RETURN);
    plat::HeadlessHost::RunUntilIdle();
  }
  // Brings the page's tab to the front, as a click on it does.
  void ShowPage(TInspector* I) {
    plat::TTabSheet* Tab = I == Ctx.CellInspector     ? Insp->TabCell
                           : I == Ctx.ColumnInspector ? Insp->TabColumn
                           : I == Ctx.GridInspector   ? Insp->TabGrid
                                                      : Insp->TabReport;
    Insp->PageControl1->SetActivePage(Tab);
    plat::HeadlessHost::RunUntilIdle();
  }
  plat::UnicodeString Shown(TInspector* I, const plat::UnicodeString& Name) {
    const int K = RowIndex(I, Name);
    return K < 0 ? plat::UnicodeString(u"<none>") : I->GetItemValue(K);
  }
  // Opens or closes a compound row as a click on its glyph does.
  void Toggle(TInspector* I, const plat::UnicodeString& Name) {
    const int K = RowIndex(I, Name);
    ASSERT_GE(K, 0);
    TProp* P = I->GetProp(K);
    TSetsState S = P->State;
    Pages->OnClickSetsProp(I, K, I->GetItems()->Get(K), S);
    P = I->GetProp(RowIndex(I, Name));
    P->State = S;
  }

  TfrmInspForm* Insp = nullptr;
  std::unique_ptr<TInspectorLists> Lists;
  TDesignContext Ctx;
  std::unique_ptr<TDesignPages> Pages;
  std::deque<int> Answers;
  std::vector<plat::UnicodeString> Messages;
  std::function<void(plat::TFont*)> FontAnswer;
};

}  // namespace velt::testing
